/*
 * Drives WarehouseWindow through its public methods and through child widgets found by object
 * name, on a database with every kfsj row removed first. Each test checks what the window shows
 * (mode, grid rows, panel fields) and what lands in kfsj and its counter. It uses the fixture's
 * prompts to answer questions and make_fail to make one statement fail.
 */
#include "app_frame/data_grid.h"
#include "stock/warehouse_window.h"
#include "storage/database.h"
#include "stock_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// The window's own list: the shipped warehouse is taken away first.
class WarehouseTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        // An assert here ends the test before any window opens if the rows cannot be removed.
        ASSERT_TRUE(g_database.execute(QStringLiteral("delete from kfsj")));
    }
};

// Row 0 is the header, so data rows run from 1 to last_row, and column 1 holds the name.
QStringList listed(const WarehouseWindow& w)
{
    QStringList out;
    for (int r = 1; r <= w.grid()->last_row(); ++r)
        out << w.grid()->cell_text(r, 1);
    return out;
}

template <typename T>
T* child(const QWidget& w, const char* name)
{
    T* found = w.findChild<T*>(QString::fromUtf8(name));
    // A missing widget is reported with its name.
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST_F(WarehouseTest, without_warehouses_the_panel_starts_a_new_one_whose_save_is_one_transaction)
{
    WarehouseWindow w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("仓库"));
    EXPECT_EQ(w.mode(), QStringLiteral("新增"));
    EXPECT_EQ(w.grid()->cell_text(0, 1), QStringLiteral("仓库名称"));
    // Column 5 is the ID column, kept at width 0.
    EXPECT_EQ(w.grid()->column_width(5), 0);
    auto* number = child<QLineEdit>(w, "编辑框_编号");
    EXPECT_EQ(number->text(), QStringLiteral("KF00001"));
    const QString before = counter("kfsj");

    // Empty name: refused, nothing written.
    EXPECT_FALSE(w.save_warehouse_form());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请添加名称！"));

    // The counter update fails: the insert is taken back too.
    make_fail(QStringLiteral("klb"), QStringLiteral("update"));
    // The name carries quotes, which must be stored as typed. The failing klb update rolls back
    // the insert made in the same transaction, so there is no row, the counter is unchanged and
    // the mode is still 新增.
    type_text(child<QLineEdit>(w, "编辑框_名称"), QStringLiteral("总仓'一'"));
    EXPECT_FALSE(w.save_warehouse_form());
    EXPECT_EQ(field("select count(*) from kfsj"), QStringLiteral("0"));
    EXPECT_EQ(counter("kfsj"), before);
    EXPECT_EQ(w.mode(), QStringLiteral("新增"));

    // With the trigger gone, the same form saves: the counter rises by one and the row is relisted
    // and loaded in mode 修改, with YGID -1 for no keeper and XS 假.
    ASSERT_TRUE(g_database.execute(QStringLiteral("drop trigger fail_klb_update")));
    ASSERT_TRUE(w.save_warehouse_form());
    EXPECT_EQ(counter("kfsj").toInt(), before.toInt() + 1);
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("总仓'一'")});
    EXPECT_EQ(w.mode(), QStringLiteral("修改"));
    EXPECT_EQ(field("select BH||'|'||YGID||'|'||XS from kfsj"), QStringLiteral("KF00001|-1|假"));

    // Editing leaves the counter.
    child<QLineEdit>(w, "编辑框_电话")->setText(QStringLiteral("0571-1234"));
    ASSERT_TRUE(w.save_warehouse_form());
    EXPECT_EQ(counter("kfsj").toInt(), before.toInt() + 1);
    EXPECT_EQ(field("select DH from kfsj"), QStringLiteral("0571-1234"));
}

TEST_F(WarehouseTest, a_new_number_equal_to_the_selected_warehouse_is_a_duplicate)
{
    add_warehouse(QStringLiteral("01"), QStringLiteral("总仓"));
    WarehouseWindow w;
    ASSERT_EQ(w.mode(), QStringLiteral("修改"));
    child<QAction>(w, "新增")->trigger();  // toolbar button 1
    EXPECT_EQ(w.mode(), QStringLiteral("新增"));
    auto* number = child<QLineEdit>(w, "编辑框_编号");
    number->setText(QStringLiteral("01"));
    child<QLineEdit>(w, "编辑框_名称")->setText(QStringLiteral("分仓"));
    // Cancelling the duplicate-number question refuses the save and writes no second row.
    prompts->reject();
    EXPECT_FALSE(w.save_warehouse_form());
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("编号不能重复")));
    EXPECT_EQ(field("select count(*) from kfsj"), QStringLiteral("1"));
    // With OK the save still fails, but the automatic number replaces 01 in the box, so the third
    // save succeeds; the list is in ID order.
    prompts->accept();
    EXPECT_FALSE(w.save_warehouse_form());
    EXPECT_NE(number->text(), QStringLiteral("01"));
    EXPECT_TRUE(w.save_warehouse_form());
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("总仓"), QStringLiteral("分仓")}));
}

TEST_F(WarehouseTest, a_stopped_warehouse_is_listed_on_request_and_can_be_started_again)
{
    add_warehouse(QStringLiteral("01"), QStringLiteral("总仓"));
    add_warehouse(QStringLiteral("02"), QStringLiteral("旧仓"), true);
    WarehouseWindow w;
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("总仓")});
    // 旧仓 is stored stopped, so it appears only once the box is ticked.
    child<QCheckBox>(w, "显示已停用数据")->click();
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("总仓"), QStringLiteral("旧仓")}));
    // Moving to row 2 fires currentCellChanged, which loads 旧仓 into the panel.
    w.grid()->setCurrentCell(2, 1);
    auto* stopped = child<QCheckBox>(w, "停用");
    EXPECT_TRUE(stopped->isChecked());
    stopped->setChecked(false);
    ASSERT_TRUE(w.save_warehouse_form());
    // Unticking still lists both, since 旧仓 is active now.
    child<QCheckBox>(w, "显示已停用数据")->click();
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("总仓"), QStringLiteral("旧仓")}));
}

TEST_F(WarehouseTest, the_keeper_is_a_salesman_and_a_cleared_keeper_stores_minus_one_with_its_text)
{
    // Only 张三 is an active salesman: 李四 is no salesman and 王五 is stopped.
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "insert into ygsj (ID, MC, YWY, XS) values (7, '张三', '真', '假'), (8, '李四', '假', '假'), (9, '王五', '真', '真')")));
    add_warehouse(QStringLiteral("01"), QStringLiteral("总仓"));
    WarehouseWindow w;
    auto* keeper = child<QComboBox>(w, "组合框_管理员");
    ASSERT_EQ(keeper->count(), 1);
    EXPECT_EQ(keeper->itemText(0), QStringLiteral("张三"));
    keeper->setCurrentIndex(0);
    ASSERT_TRUE(w.save_warehouse_form());
    EXPECT_EQ(field("select LXR||'|'||YGID from kfsj"), QStringLiteral("张三|7"));
    EXPECT_EQ(keeper->currentText(), QStringLiteral("张三"));

    // A typed name with no item selected stores its text with YGID -1.
    keeper->setCurrentIndex(-1);
    keeper->setEditText(QStringLiteral("临时工"));
    ASSERT_TRUE(w.save_warehouse_form());
    EXPECT_EQ(field("select LXR||'|'||YGID from kfsj"), QStringLiteral("临时工|-1"));
}

TEST_F(WarehouseTest, a_warehouse_that_anything_names_cannot_be_deleted)
{
    const QString kept = add_warehouse(QStringLiteral("01"), QStringLiteral("总仓"));
    add_warehouse(QStringLiteral("02"), QStringLiteral("分仓"));
    // A pjkc row naming the first warehouse through KFID blocks its delete; toolbar index 3
    // deletes.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into pjkc (PJID, KFID, Qty) values ('5', ?, 0)"), {kept}));
    WarehouseWindow w;
    w.grid()->setCurrentCell(1, 1);
    w.run_warehouse_toolbar(3);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("此记录还有相关数据，不能删除或设置期初！"));

    w.grid()->setCurrentCell(2, 1);
    prompts->reject();
    w.run_warehouse_toolbar(3);
    EXPECT_EQ(listed(w).size(), 2);
    // With the kfsj delete failing, the error is shown and both rows stay.
    make_fail(QStringLiteral("kfsj"), QStringLiteral("delete"));
    w.grid()->setCurrentCell(2, 1);
    prompts->accept();
    w.run_warehouse_toolbar(3);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据删除出错啦！")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("drop trigger fail_kfsj_delete")));
    // With the trigger dropped, the confirmed delete removes 分仓, and the confirmation was the last
    // prompt shown.
    prompts->accept();
    w.run_warehouse_toolbar(3);
    EXPECT_EQ(prompts->shown.back().text, QStringLiteral("是否确认删除数据？"));
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("总仓")});
    EXPECT_EQ(field("select count(*) from kfsj"), QStringLiteral("1"));
}

} // namespace
