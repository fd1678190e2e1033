/*
 * Tests for the document-kind editor. Each test opens a DocumentKindWindow on a klb row, drives
 * its child controls (found by their label text) and its advanced menu, and then checks the stored
 * klb row, the prompts shown and the kind-list grid. The fixture pins the business date so that
 * number previews are fixed. After each test it clears the kind list and the window registry, so a
 * grid or a registered window from one test cannot reach the next. klb_row reads the columns in
 * kRowFields order, so a row can be compared whole before and after a save.
 */
#include "app_frame/data_grid.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/test_support.h"
#include "documents/document_kind_window.h"
#include "storage/database.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

#include <memory>

namespace {

// The klb columns compared before and after a save, in this order; tests index into the result, so
// at(0) is MC, the name, and at(6) is SHWL, the brace-delimited settings text.
const QStringList kRowFields{QStringLiteral("MC"), QStringLiteral("DM"),   QStringLiteral("CD"),
                             QStringLiteral("BMFS"), QStringLiteral("FGF"), QStringLiteral("FX"),
                             QStringLiteral("SHWL"), QStringLiteral("XS"),  QStringLiteral("XT")};

class KindEditorTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        // The business date is kept as days counted from 1899-12-30, so this is the day number of
        // 2026-07-05. The previews expected below (JH20260705-0001, JH2675-0001) depend on it.
        g_business_date = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2026, 7, 5)));
    }
    void TearDown() override
    {
        // The grid set as the kind list in one test is a local of that test, so the pointer is
        // cleared before the grid is gone.
        set_document_kind_list(nullptr);
        clear_window_registry();
        KorvelTest::TearDown();
    }

    std::unique_ptr<DocumentKindWindow> open_editor(const QString& id)
    {
        // The id is set before the window is made, and the mode follows it: an empty id opens 新增,
        // any other id opens 修改.
        g_document_kind_edit_id = id;
        return std::make_unique<DocumentKindWindow>(id.isEmpty() ? QStringLiteral("新增") : QStringLiteral("修改"));
    }
    template <typename T>
    static T* control(DocumentKindWindow& w, const char* name)
    {
        // EXPECT rather than ASSERT: a missing control is reported by its name and the test goes
        // on.
        T* c = w.findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static void choose(DocumentKindWindow& w, const char* list, const QString& text)
    {
        QComboBox* box = control<QComboBox>(w, list);
        // findText gives -1 for text the list lacks, which leaves the box with nothing selected.
        box->setCurrentIndex(box->findText(text));
    }
    static void trigger(DocumentKindWindow& w, const QString& item)
    {
        // The first menu item whose text matches is triggered. With no match the test is marked
        // failed but keeps running.
        for (QAction* a : w.advanced_menu()->actions())
            if (a->text() == item)
                return a->trigger();
        ADD_FAILURE() << "no menu item " << item.toStdString();
    }

    QStringList klb_row(const QString& id)
    {
        RecordSet rs;
        EXPECT_TRUE(rs.open(QStringLiteral("select * from klb where ID=?"), {id}));
        QStringList values;
        // An id with no row gives an empty list, so comparing it with an expected row fails.
        if (rs.next())
            for (const QString& f : kRowFields)
                values << rs.text(f);
        return values;
    }
    int klb_count()
    {
        RecordSet rs;
        EXPECT_TRUE(rs.open(QStringLiteral("select count(*) from klb")));
        // -1 when the count query gives no row at all.
        return rs.next() ? rs.text(0).toInt() : -1;
    }
};

TEST_F(KindEditorTest, saving_an_unchanged_kind_writes_back_the_same_row_disabled_settings_included)
{
    RecordSet rs;
    // System kinds (XT='1') whose settings do not mention 6401. Each one is opened and saved
    // unchanged, and every column in kRowFields must come back as it was.
    ASSERT_TRUE(rs.open(QStringLiteral("select ID from klb where XT='1' and SHWL not like '%6401%'")));
    QStringList ids;
    while (rs.next())
        ids << rs.text(0);
    rs.close();
    ASSERT_GE(ids.size(), 10);
    for (const QString& id : ids) {
        const QStringList before = klb_row(id);
        auto w = open_editor(id);
        EXPECT_TRUE(w->save_document_kind()) << id.toStdString();
        EXPECT_EQ(klb_row(id), before) << id.toStdString();
    }
    // One 保存成功 per saved kind and no other prompt.
    EXPECT_EQ(prompts->texts(), QStringList(ids.size(), QStringLiteral("保存成功")));
}

TEST_F(KindEditorTest, form_shows_the_kind_and_keeps_stock_and_money_settings_locked)
{
    // CD='2' stores numbering by month, which the 按月 radio must show. The new kind below stores 按年
    // as CD='1'.
    ASSERT_TRUE(g_database.execute(QStringLiteral("update klb set CD='2' where ID='2'")));
    auto w = open_editor(QStringLiteral("2"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("单据类型设置"));
    EXPECT_EQ(control<QLineEdit>(*w, "单据前缀")->text(), QStringLiteral("JH"));
    EXPECT_EQ(control<QLineEdit>(*w, "单据名称")->text(), QStringLiteral("进货单"));
    EXPECT_TRUE(control<QRadioButton>(*w, "按月")->isChecked());
    EXPECT_EQ(control<QComboBox>(*w, "往来单据类型")->currentText(), QStringLiteral("进货"));
    // The business-kind list holds 15 entries.
    EXPECT_EQ(control<QComboBox>(*w, "往来单据类型")->count(), 15);
    EXPECT_EQ(control<QComboBox>(*w, "保存表")->currentText(), QStringLiteral("帐面库存"));
    EXPECT_EQ(control<QComboBox>(*w, "联动表")->currentText(), QStringLiteral("无"));
    EXPECT_TRUE(control<QRadioButton>(*w, "新件")->isChecked());
    EXPECT_TRUE(control<QCheckBox>(*w, "计算库存数量")->isChecked());
    EXPECT_EQ(control<QLineEdit>(*w, "显示例子")->text(), QStringLiteral("JH20260705-0001"));
    // Stock, money and linked-table settings are shown but cannot be changed; the naming and
    // numbering fields stay editable.
    for (const char* locked : {"计算库存数量", "计算库存成本", "核算帐户金额", "新件", "旧件", "往来单据类型",
                               "往来单位", "保存表", "联动表", "进出方向"})
        EXPECT_FALSE(w->findChild<QWidget*>(QString::fromUtf8(locked))->isEnabled()) << locked;
    for (const char* open : {"单据前缀", "单据名称", "编码方式", "禁止零仓库出仓", "启用这种单据"})
        EXPECT_TRUE(w->findChild<QWidget*>(QString::fromUtf8(open))->isEnabled()) << open;
}

TEST_F(KindEditorTest, stock_direction_comes_from_FX_and_money_direction_is_recomputed)
{
    // Repair orders: category 1100, settings say 出; the row's FX says 进.
    ASSERT_TRUE(g_database.execute(QStringLiteral("update klb set FX='进' where ID='1'")));
    auto w = open_editor(QStringLiteral("1"));
    ASSERT_TRUE(w->save_document_kind());
    // at(6) is SHWL. 保存表方向 is taken from the row's FX (进), while 财务方向 comes out as 出 rather than
    // following FX.
    const QString settings = klb_row(QStringLiteral("1")).at(6);
    EXPECT_TRUE(settings.contains(QStringLiteral("{保存表方向:进}{财务方向:出}"))) << settings.toStdString();

    // Receipts (4101) keep the chosen direction as money direction.
    ASSERT_TRUE(g_database.execute(QStringLiteral("update klb set FX='出' where ID='4'")));
    auto receipt = open_editor(QStringLiteral("4"));
    ASSERT_TRUE(receipt->save_document_kind());
    // For kind 4, FX 出 gives 出 for both directions.
    EXPECT_TRUE(klb_row(QStringLiteral("4")).at(6).contains(QStringLiteral("{保存表方向:出}{财务方向:出}")));
}

TEST_F(KindEditorTest, duplicate_name_or_prefix_is_refused_but_a_kind_keeps_its_own)
{
    const int rows = klb_count();
    struct Case {
        const char* name;
        const char* prefix;
        const char* message;
    } const cases[] = {
        {"进货单", "NEW", "单据名称不能重复！"},
        {"新类型", "JH", "单据前缀不能重复！"},
        {"it's", "O'K", nullptr},  // quotes are plain text, not SQL
    };
    for (const Case& c : cases) {
        prompts->shown.clear();
        auto w = open_editor(QString());
        control<QLineEdit>(*w, "单据名称")->setText(QString::fromUtf8(c.name));
        control<QLineEdit>(*w, "单据前缀")->setText(QString::fromUtf8(c.prefix));
        // A save succeeds only when the case expects no message. The third case shows that quotes
        // in the name and prefix are stored as plain text.
        EXPECT_EQ(w->save_document_kind(), c.message == nullptr) << c.name;
        EXPECT_EQ(prompts->last_text(), c.message ? QString::fromUtf8(c.message) : QStringLiteral("保存成功"));
    }
    // Only the third case saves, so the table grows by exactly one row.
    EXPECT_EQ(klb_count(), rows + 1);

    // Edit: its own unchanged name and prefix pass; another kind's name does not.
    auto w = open_editor(QStringLiteral("2"));
    // Saving kind 2 under its own unchanged name and prefix does not count as a duplicate.
    EXPECT_TRUE(w->save_document_kind());
    auto other = open_editor(QStringLiteral("2"));
    control<QLineEdit>(*other, "单据名称")->setText(QStringLiteral("销售单"));
    // 销售单 is another kind's name, so the save is refused and kind 2 keeps 进货单.
    EXPECT_FALSE(other->save_document_kind());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("单据名称不能重复！"));
    EXPECT_EQ(klb_row(QStringLiteral("2")).at(0), QStringLiteral("进货单"));
}

TEST_F(KindEditorTest, new_kind_is_stored_with_its_pattern_and_unselected_settings)
{
    auto w = open_editor(QString());
    EXPECT_EQ(control<QComboBox>(*w, "进出方向")->currentText(), QStringLiteral("进"));
    EXPECT_EQ(control<QComboBox>(*w, "往来单据类型")->currentIndex(), -1);
    control<QLineEdit>(*w, "单据名称")->setText(QStringLiteral("样品单"));
    control<QLineEdit>(*w, "单据前缀")->setText(QStringLiteral("YP"));
    choose(*w, "编码方式", QStringLiteral("YYMMDD"));
    choose(*w, "分割符号", QStringLiteral("/"));
    choose(*w, "显示位数", QStringLiteral("[OOO]"));
    control<QRadioButton>(*w, "按年")->setChecked(true);
    control<QCheckBox>(*w, "启用这种单据")->setChecked(true);
    control<QCheckBox>(*w, "自动生成单号，单号不允许更改")->setChecked(true);
    ASSERT_TRUE(w->save_document_kind());

    // Traced from the choices: CD '1' for 按年; BMFS is 编码方式, 分割符号 and 显示位数 run together
    // (YYMMDD/[OOO]); FGF holds the same three parts joined by '|'. The settings store every
    // unselected list as -1, matching the index -1 checked above.
    EXPECT_EQ(klb_row(QString::number(g_database.last_insert_id())),
              (QStringList{QStringLiteral("样品单"), QStringLiteral("YP"), QStringLiteral("1"),
                           QStringLiteral("YYMMDD/[OOO]"), QStringLiteral("YYMMDD|/|[OOO]"), QStringLiteral("进"),
                           QStringLiteral("{单据名称:样品单}{保存表方向:进}{财务方向:出}{核算数量:假}{旧件:假}"
                                          "{核算成本:假}{核算账户金额:假}{禁止零仓库出仓:假}{往来业务类别:-1}"
                                          "{往来单位:-1}{保存表:-1}{联动表:-1}{启用单据:真}{保存自动审核:假}"
                                          "{单号不能修改:真}"),
                           QStringLiteral("真"), QStringLiteral("1")}));
}

// Rights of a kind are "913" + ID + action: a new kind takes the lowest free ID
// below 100 and is refused once none is left (kind 101 would share 913101 with
// kind 1's 新增).
TEST_F(KindEditorTest, new_kind_takes_the_lowest_free_id_below_100_and_is_refused_when_none_is_left)
{
    auto save_new = [this](const QString& name, const QString& prefix) {
        auto w = open_editor(QString());
        control<QLineEdit>(*w, "单据名称")->setText(name);
        control<QLineEdit>(*w, "单据前缀")->setText(prefix);
        return w->save_document_kind();
    };
    ASSERT_TRUE(save_new(QStringLiteral("样品单"), QStringLiteral("YP")));
    // IDs 1 to 5 are taken, so the lowest free ID is 6.
    EXPECT_EQ(klb_row(QStringLiteral("6")).value(0), QStringLiteral("样品单"));  // 1-5 are shipped

    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from klb where ID=5")));
    ASSERT_TRUE(save_new(QStringLiteral("借用单"), QStringLiteral("JY")));
    // Deleting 5 frees it, and the next new kind takes it before any higher ID.
    EXPECT_EQ(klb_row(QStringLiteral("5")).value(0), QStringLiteral("借用单"));

    // A row far above the range does not count; every ID from 1 to 99 taken does.
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 99) "
        "insert into klb (ID, MC, DM, XT) select i, 'K' || i, 'P' || i, '1' from n where i not in (select ID from klb)")));
    // With 1 to 99 all taken, this row at 500 shows that an ID above the range neither counts as
    // free nor lets the save go on.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into klb (ID, MC, DM, XT) values (500, 'far', 'FAR', '1')")));
    const int before = klb_count();
    prompts->shown.clear();
    EXPECT_FALSE(save_new(QStringLiteral("满额单"), QStringLiteral("MM")));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("单据类型已满（最多99种），不能再新增！")});
    EXPECT_EQ(klb_count(), before);
    // The refused save leaves no transaction open and no row added.
    EXPECT_FALSE(g_database.in_transaction());
}

TEST_F(KindEditorTest, preview_follows_the_numbering_lists_not_the_prefix)
{
    auto w = open_editor(QString());
    QLineEdit* preview = control<QLineEdit>(*w, "显示例子");
    control<QLineEdit>(*w, "单据前缀")->setText(QStringLiteral("JH"));
    // A prefix alone gives no preview until the numbering lists are chosen.
    EXPECT_EQ(preview->text(), QString());
    choose(*w, "编码方式", QStringLiteral("YYMD"));
    choose(*w, "分割符号", QStringLiteral("-"));
    choose(*w, "显示位数", QStringLiteral("[0000]"));
    // YYMD on 2026-07-05 gives 26, 7 and 5, so "2675"; then the "-" separator and [0000] as 0001.
    EXPECT_EQ(preview->text(), QStringLiteral("JH2675-0001"));

    control<QLineEdit>(*w, "单据前缀")->setText(QStringLiteral("XS"));
    // Changing the prefix does not refresh the preview, which keeps JH.
    EXPECT_EQ(preview->text(), QStringLiteral("JH2675-0001"));
    // A typed date part counts as well.
    control<QComboBox>(*w, "编码方式")->setEditText(QStringLiteral("YY-MM-DD"));
    // Editing the 编码方式 text does refresh it, and then the current prefix XS is picked up.
    EXPECT_EQ(preview->text(), QStringLiteral("XS26-07-05-0001"));
}

TEST_F(KindEditorTest, counter_reset_writes_at_once_and_only_after_ok)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("update klb set NO=7")));
    auto w = open_editor(QStringLiteral("2"));
    // A rejected confirmation writes nothing; an accepted one sets kind 2's counter to 0 and shows
    // 完成！.
    prompts->reject();
    trigger(*w, QStringLiteral("编号计数器复位"));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("将单据的编号计数器设置为  0，确定继续吗？"));
    prompts->accept();
    trigger(*w, QStringLiteral("编号计数器复位"));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("完成！"));

    // In mode 新增 no row is touched, and the message still comes.
    auto fresh = open_editor(QString());
    prompts->accept();
    fresh->reset_number_counter();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("完成！"));

    RecordSet rs;
    // Every kind started at NO=7, so only kind 2 differs afterwards: the 新增 reset touched no row.
    ASSERT_TRUE(rs.open(QStringLiteral("select ID from klb where NO <> 7")));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), QStringLiteral("2"));
    EXPECT_FALSE(rs.next());
}

TEST_F(KindEditorTest, failed_update_rolls_back_and_keeps_the_window_open)
{
    // Any update of klb now aborts, so the save's update fails.
    ASSERT_TRUE(g_database.execute(
        QStringLiteral("create trigger klb_locked before update on klb begin select raise(abort, 'locked'); end")));
    const QStringList before = klb_row(QStringLiteral("3"));
    auto w = open_editor(QStringLiteral("3"));
    w->show();
    control<QLineEdit>(*w, "单据名称")->setText(QStringLiteral("零售单"));
    EXPECT_FALSE(w->save_document_kind());
    // The error prompt names the table in brackets, and no success prompt follows.
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [klb] 数据更新出错啦！")));
    EXPECT_FALSE(prompts->texts().contains(QStringLiteral("保存成功")));
    // A failed save leaves the window open and the row unchanged.
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(klb_row(QStringLiteral("3")), before);
    // No transaction was left open.
    EXPECT_TRUE(g_database.begin_transaction());
    EXPECT_TRUE(g_database.rollback_transaction());
}

TEST_F(KindEditorTest, missing_kind_leaves_the_form_empty_without_a_message)
{
    // ID 999 has no row. The form keeps its defaults (进, no 保存表 chosen, 统一编号 unchecked) and no
    // prompt is shown.
    auto w = open_editor(QStringLiteral("999"));
    EXPECT_EQ(control<QLineEdit>(*w, "单据名称")->text(), QString());
    EXPECT_EQ(control<QComboBox>(*w, "进出方向")->currentText(), QStringLiteral("进"));
    EXPECT_EQ(control<QComboBox>(*w, "保存表")->currentIndex(), -1);
    EXPECT_FALSE(control<QRadioButton>(*w, "统一编号")->isChecked());
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(KindEditorTest, save_refreshes_the_current_row_of_the_open_kind_list)
{
    DataGrid grid;
    // Six columns: 1 prefix, 2 name, 3 direction, 4 preview, 5 kind ID. Row 0 is left empty.
    grid.reset_columns(6);
    grid.setRowCount(3);
    grid.set_row_texts(1, {QString(), QStringLiteral("JH"), QStringLiteral("进货单"), QStringLiteral("进"),
                           QString(), QStringLiteral("2")});
    grid.set_row_texts(2, {QString(), QStringLiteral("XS"), QStringLiteral("销售单"), QStringLiteral("出"),
                           QString(), QStringLiteral("3")});
    grid.setCurrentCell(1, 1);
    set_document_kind_list(&grid);

    auto w = open_editor(QStringLiteral("2"));
    control<QLineEdit>(*w, "单据名称")->setText(QStringLiteral("采购单"));
    control<QLineEdit>(*w, "单据前缀")->setText(QStringLiteral("CG"));
    choose(*w, "编码方式", QStringLiteral("YYMD"));
    ASSERT_TRUE(w->save_document_kind());
    EXPECT_EQ(grid.cell_text(1, 1), QStringLiteral("CG"));
    EXPECT_EQ(grid.cell_text(1, 2), QStringLiteral("采购单"));
    // The saved kind's current row gets the new prefix, name and preview; row 2 is left as it was.
    EXPECT_EQ(grid.cell_text(1, 4), QStringLiteral("CG2675-0001"));
    EXPECT_EQ(grid.cell_text(2, 2), QStringLiteral("销售单"));

    // A new kind re-reads the current row only: the list does not show the new kind.
    grid.setCurrentCell(2, 1);
    auto fresh = open_editor(QString());
    control<QLineEdit>(*fresh, "单据名称")->setText(QStringLiteral("样品单"));
    control<QLineEdit>(*fresh, "单据前缀")->setText(QStringLiteral("YP"));
    ASSERT_TRUE(fresh->save_document_kind());
    EXPECT_EQ(grid.rowCount(), 3);
    // Saving a new kind re-reads the current row (kind 3), which fills its preview, but adds no
    // row for the new kind.
    EXPECT_EQ(grid.cell_text(2, 4), QStringLiteral("XS20260705-0001"));
}

TEST_F(KindEditorTest, layout_menus_open_the_column_layout_dialog_by_name_with_the_kind_and_set)
{
    // Grants the kind editor's own right.
    g_operator_rights = QStringLiteral("#1121=1#");  // the kind editor's own right
    auto w = open_editor(QStringLiteral("2"));
    // Nothing is registered under ColumnLayoutDialog yet, so the item opens nothing.
    trigger(*w, QStringLiteral("明细表格显示列设置"));  // nothing registered: nothing opens

    QStringList opened;
    register_window(QStringLiteral("ColumnLayoutDialog"), [&](const WindowRequest& r) {
        EXPECT_EQ(r.mode, WindowMode::Modal);
        // The two globals are read at the moment the dialog opens and joined, giving one entry per
        // menu item.
        opened << g_column_layout_key + g_column_layout_kind_id;
        return nullptr;
    });
    trigger(*w, QStringLiteral("明细表格显示列设置"));
    trigger(*w, QStringLiteral("单价显示方式设置"));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("2@"), QStringLiteral("2$")}));
    // Opening the layout dialogs leaves the edited kind's id in place.
    EXPECT_EQ(g_document_kind_edit_id, QStringLiteral("2"));

    // Applying the rule to every kind asks and changes nothing.
    const QStringList before = klb_row(QStringLiteral("3"));
    prompts->accept();
    // Even when accepted, applying the rule to every kind leaves kind 3's row unchanged.
    trigger(*w, QStringLiteral("将规则应用到所有单据"));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("确定要把当前编号样式应用到所有单据吗？"));
    EXPECT_EQ(klb_row(QStringLiteral("3")), before);
}

TEST_F(KindEditorTest, registry_opens_the_editor_by_name)
{
    // After registration the editor can be opened by its class name.
    register_document_kind_window();
    ASSERT_TRUE(window_registered(QStringLiteral("DocumentKindWindow")));
}

} // namespace
