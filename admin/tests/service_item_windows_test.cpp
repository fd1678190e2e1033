/*
 * Tests the service-item list window and its editor on the ApplianceTest fixture's database, using
 * items, brands and categories added through the fixture. The list window shows six item classes
 * in a navigation grid with their class codes, fills the list for the chosen class and the brand,
 * category and name filters, and stores a sort order per class in the config file. The editor
 * takes its mode in the constructor and its item from the global g_service_item_edit_id, which the
 * editor helper sets first and a new save writes back. A save from the editor also refreshes the
 * open list window.
 */
#include "appliance_fixture.h"

#include "admin/service_item_edit_window.h"
#include "admin/service_item_window.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_print.h"
#include "app_frame/session.h"
#include "storage/ini_file.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

class ServiceItemWindowTest : public ApplianceTest {
protected:
    // Sets the global ID before construction because the editor loads the item it names; an empty
    // id with mode 新增 gives a blank editor.
    static std::unique_ptr<ServiceItemEditWindow> editor(const QString& mode, const QString& id = QString())
    {
        g_service_item_edit_id = id;
        return std::make_unique<ServiceItemEditWindow>(mode);
    }
};

TEST_F(ServiceItemWindowTest, window_lists_the_six_classes_and_opens_on_the_first)
{
    add_item(QStringLiteral("1010"), QStringLiteral("不开机"), QStringLiteral("01"));
    add_item(QStringLiteral("1030"), QStringLiteral("有异响"));
    ServiceItemWindow w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("安装维修项目"));
    EXPECT_EQ(w.findChild<DataGrid*>(QStringLiteral("高级表格_导航")), w.navigation());
    EXPECT_EQ(w.findChild<DataGrid*>(QStringLiteral("高级表格2")), w.list());
    EXPECT_EQ(w.findChild<QComboBox*>(QStringLiteral("组合框_品牌")), w.brand_combo());
    EXPECT_EQ(w.findChild<QComboBox*>(QStringLiteral("组合框_类别")), w.category_combo());
    // Row 0 of the navigation grid is a heading; the six class rows follow with their class codes
    // in column 1.
    EXPECT_EQ(w.navigation()->cell_text(0, 0), QStringLiteral(" ★维修项目类别★"));
    EXPECT_EQ(column_texts(w.navigation(), 0),
              (QStringList{u"  报修故障"_qs, u"  故障现象"_qs, u"  故障原因"_qs, u"  维修措施"_qs, u"  故障部位"_qs,
                           u"  超期原因"_qs}));
    EXPECT_EQ(column_texts(w.navigation(), 1),
              (QStringList{u"1010"_qs, u"1030"_qs, u"1015"_qs, u"1020"_qs, u"1025"_qs, u"1035"_qs}));
    // Row 0 of the list is its heading; the fifth, untitled column holds the item ID, as the next
    // test's row shows.
    EXPECT_EQ(row_texts(w.list(), 0), (QStringList{u"代码"_qs, u"项目名称"_qs, u"类别"_qs, u"备注"_qs, QString()}));
    EXPECT_EQ(column_texts(w.list(), 1), QStringList{u"不开机"_qs});
    // On opening, the first class is chosen and its first data row is current.
    EXPECT_EQ(w.list()->currentRow(), 1);
    QStringList tools;
    for (QAction* a : w.toolbar()->actions())
        tools << (a->isSeparator() ? QStringLiteral("|") : a->text());
    EXPECT_EQ(tools, (QStringList{u"|"_qs, u" 新增 "_qs, u" 编辑 "_qs, u" 删除"_qs, u"|"_qs, u"导出"_qs, u"打印"_qs,
                                  u"|"_qs, u"关闭"_qs}));
    // Each combo begins with an empty item and nothing is chosen.
    EXPECT_EQ(w.brand_combo()->itemText(0), QString());
    // Index -1 means no brand filter, which is distinct from choosing the empty item 0.
    EXPECT_EQ(w.brand_combo()->currentIndex(), -1);

    // Row 2 is class 1030, so the list refills with its item alone.
    w.navigation()->setCurrentCell(2, 0);
    EXPECT_EQ(column_texts(w.list(), 1), QStringList{u"有异响"_qs});
}

TEST_F(ServiceItemWindowTest, new_item_goes_under_the_shown_class_as_first_row_and_edits_keep_the_class)
{
    add_item(QStringLiteral("1015"), QStringLiteral("电源坏"));
    ServiceItemWindow w;
    w.navigation()->setCurrentCell(3, 0);  // 故障原因 1015
    type_text(w.name_box(), QStringLiteral("电源"));
    // The name filter 电源 leaves only 电源坏 in the list before the editor saves.
    w.fill_service_items();

    auto e = editor(QStringLiteral("新增"));
    EXPECT_EQ(e->windowTitle(), QStringLiteral("安装维修项目编辑"));
    for (const char16_t* name : {u"品牌组合框", u"类别组合框"})
        EXPECT_NE(e->findChild<QComboBox*>(QString::fromUtf16(name)), nullptr);
    for (const char16_t* name : {u"厂拼编辑框", u"编辑框2"})
        EXPECT_NE(e->findChild<QLineEdit*>(QString::fromUtf16(name)), nullptr);
    type_text(e->name, QStringLiteral("主板烧"));
    ASSERT_TRUE(e->save_and_close());
    const QString id = g_service_item_edit_id;
    EXPECT_EQ(value_of(u"select LBBM from wxxm where ID=?"_qs, {id}), QStringLiteral("1015"));
    // Three rows are the heading, the new item put first, and 电源坏; the new item is shown though it
    // does not match the 电源 name filter.
    ASSERT_EQ(w.list()->rowCount(), 3);
    EXPECT_EQ(row_texts(w.list(), 1), (QStringList{QString(), u"主板烧"_qs, QString(), QString(), id}));

    // Edited from another class shown, the item stays where it was filed.
    w.navigation()->setCurrentCell(1, 0);
    auto edit = editor(QStringLiteral("修改"), id);
    EXPECT_EQ(edit->name->text(), QStringLiteral("主板烧"));
    edit->code->setText(QStringLiteral("Z1"));
    ASSERT_TRUE(edit->save_and_close());
    // Saved while class 1010 was shown, the item keeps LBBM 1015 and takes the new code.
    EXPECT_EQ(value_of(u"select LBBM||'/'||BH from wxxm where ID=?"_qs, {id}), QStringLiteral("1015/Z1"));
}

TEST_F(ServiceItemWindowTest, save_new_keeps_code_boxes_and_unchosen_items_vanish_under_a_filter)
{
    const QString brand = add_brand(QStringLiteral("海尔"), QStringLiteral("HE"));
    const QString category = add_category(QStringLiteral("空调"), QStringLiteral("KT"));
    ServiceItemWindow w;
    auto e = editor(QStringLiteral("新增"));
    type_text(e->brand_code, QStringLiteral("HE"));
    // Return in the brand code box picks the brand with that code in the combo.
    QTest::keyClick(e->brand_code, Qt::Key_Return);
    e->category->setCurrentIndex(e->category->findData(category.toLongLong()));
    // setCurrentIndex alone does not fill the category code box here, so category_chosen is called
    // directly.
    e->category_chosen();
    EXPECT_EQ(e->brand->currentText(), QStringLiteral("海尔"));
    EXPECT_EQ(e->category_code->text(), QStringLiteral("KT"));
    type_text(e->name, QStringLiteral("不制冷"));
    // save_and_new empties the name and resets both combos to -1 but keeps both code boxes.
    ASSERT_TRUE(e->save_and_new());
    EXPECT_EQ(e->brand_code->text(), QStringLiteral("HE"));
    EXPECT_EQ(e->category_code->text(), QStringLiteral("KT"));
    EXPECT_EQ(e->brand->currentIndex(), -1);
    EXPECT_EQ(e->category->currentIndex(), -1);
    EXPECT_TRUE(e->name->text().isEmpty());
    type_text(e->name, QStringLiteral("漏水"));
    ASSERT_TRUE(e->save_and_close());
    // The second item was saved with its code boxes still filled but no combo chosen, and gets -1
    // for both PPID and LBID.
    EXPECT_EQ(value_of(u"select group_concat(MC||'/'||PPID||'/'||LBID, ' ') from wxxm"_qs),
              QStringLiteral("不制冷/") + brand + u'/' + category + QStringLiteral(" 漏水/-1/-1"));

    w.brand_combo()->setCurrentIndex(w.brand_combo()->findData(brand.toLongLong()));
    w.fill_service_items();
    EXPECT_EQ(column_texts(w.list(), 1), QStringList{u"不制冷"_qs});
    // Its print states the search.
    GridPrintHeading printed;
    set_grid_preview_handler([&](DataGrid*, const GridPrintHeading& h) { printed = h; });
    w.print_list();
    set_grid_preview_handler({});
    // The print heading's condition names the brand filter in force.
    EXPECT_EQ(printed.condition, QStringLiteral("品牌：海尔"));
    // The empty top item means no brand filter, so both items show again.
    w.brand_combo()->setCurrentIndex(0);  // the empty top item
    w.fill_service_items();
    EXPECT_EQ(column_texts(w.list(), 1), (QStringList{u"不制冷"_qs, u"漏水"_qs}));
}

TEST_F(ServiceItemWindowTest, each_class_keeps_its_own_stored_order)
{
    add_item(QStringLiteral("1010"), QStringLiteral("甲"), QStringLiteral("1"));
    add_item(QStringLiteral("1010"), QStringLiteral("乙"), QStringLiteral("3"));
    add_item(QStringLiteral("1010"), QStringLiteral("丙"), QStringLiteral("2"));
    add_item(QStringLiteral("1030"), QStringLiteral("丁"), QStringLiteral("9"));
    add_item(QStringLiteral("1030"), QStringLiteral("戊"), QStringLiteral("8"));
    ServiceItemWindow w;
    // Without a stored order a class lists items by ID, not by code.
    EXPECT_EQ(column_texts(w.list(), 0), (QStringList{u"1"_qs, u"3"_qs, u"2"_qs}));  // ID order

    // One sort on column 0 gives descending BH, marks the heading with ▽ and writes the order
    // under key 1010 of the config.
    w.sort_service_item_list(0);
    EXPECT_EQ(column_texts(w.list(), 0), (QStringList{u"3"_qs, u"2"_qs, u"1"_qs}));
    EXPECT_EQ(w.list()->cell_text(0, 0), QStringLiteral("代码▽"));
    EXPECT_TRUE(read_file(g_config_path).contains("1010=order by BH desc "));

    w.navigation()->setCurrentCell(2, 0);
    EXPECT_EQ(column_texts(w.list(), 0), (QStringList{u"9"_qs, u"8"_qs}));  // its own (default) order
    // Class 1030 has no entry in section 排序, so it keeps its default order.
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("排序"), QStringLiteral("1030")), QString());

    w.navigation()->setCurrentCell(1, 0);
    // Back on class 1010, its stored order and heading mark come back.
    EXPECT_EQ(column_texts(w.list(), 0), (QStringList{u"3"_qs, u"2"_qs, u"1"_qs}));
    EXPECT_EQ(w.list()->cell_text(0, 0), QStringLiteral("代码▽"));
}

TEST_F(ServiceItemWindowTest, delete_asks_first_and_removes_the_row)
{
    const QString id = add_item(QStringLiteral("1010"), QStringLiteral("甲"));
    ServiceItemWindow w;
    prompts->reject();
    // With the confirmation rejected nothing is deleted and the call returns false.
    EXPECT_FALSE(w.delete_item());
    prompts->accept();
    EXPECT_TRUE(w.delete_item());
    EXPECT_EQ(prompts->texts(), (QStringList{u"确定删除吗?"_qs, u"确定删除吗?"_qs}));
    // Only the heading row remains.
    EXPECT_EQ(w.list()->rowCount(), 1);
    EXPECT_EQ(value_of(u"select count(*) from wxxm where ID=?"_qs, {id}), QStringLiteral("0"));
}
