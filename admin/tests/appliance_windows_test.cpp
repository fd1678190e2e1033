/*
 * Drives the appliance classification window and its brand, category and model editor through
 * their public widgets, and checks grid text, toolbar captions, sort keys in the configuration
 * file and rows read back from the database. The editor takes the table and record to edit from
 * module globals, so tests set them through the editor helper before constructing it. The tests
 * expect saving to write the new id back to the same global and to update a classification window
 * that is already open. Window factories, the print preview hook and the fixture's prompts are
 * replaced so each test captures what would be handed on without opening real windows.
 */
#include "appliance_fixture.h"

#include "admin/admin_windows.h"
#include "admin/appliance_category_window.h"
#include "admin/appliance_grid.h"
#include "admin/appliance_model_edit_window.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_print.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "storage/ini_file.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QApplication>
#include <QTest>
#include <QToolBar>

namespace {

// Reads one key from the configuration file's 排序 section, where the window keeps a sort clause per
// table name such as dqpp or dqlb.
QString sort_key(const QString& key)
{
    return read_ini(g_config_path, QStringLiteral("排序"), key);
}

// Separators become "|" so a whole toolbar layout, including where its groups break, compares in
// one expectation.
QStringList toolbar_texts(QToolBar* bar)
{
    QStringList out;
    for (QAction* a : bar->actions())
        out << (a->isSeparator() ? QStringLiteral("|") : a->text());
    return out;
}

} // namespace

class ApplianceWindowTest : public ApplianceTest {
protected:
    // These globals outlive every window, so a page number or edit id left by one case would
    // otherwise carry into the next.
    void SetUp() override
    {
        ApplianceTest::SetUp();
        g_appliance_start_page = 1;
        g_appliance_edit_id.clear();
        g_appliance_edit_table.clear();
    }

    // The editor as the list's toolbar would open it.
    static std::unique_ptr<ApplianceModelEditWindow> editor(const QString& table, const QString& mode,
                                                            const QString& id = QString())
    {
        // The editor constructor takes only the mode, so the table and record id must already be
        // in the globals when it is built.
        g_appliance_edit_table = table;
        g_appliance_edit_id = id;
        return std::make_unique<ApplianceModelEditWindow>(mode);
    }
};

TEST_F(ApplianceWindowTest, category_window_opens_on_the_page_of_its_module_code)
{
    struct Case {
        int page;
        const char16_t* label;
        QStringList titles;
    };
    // Brands carry a 售后 column, models 厂家 and 类别. Every header ends in a blank title for the
    // column that later tests read as column 6, the record id.
    const Case cases[] = {
        {1, u"品牌名称：", {u"No"_qs, u"编号"_qs, u"名称"_qs, u"首拼代码"_qs, u"备注"_qs, u"售后"_qs, QString()}},
        {2, u"类别名称：", {u"No"_qs, u"编号"_qs, u"名称"_qs, u"首拼代码"_qs, u"备注"_qs, QString()}},
        {3, u"型号名称：",
         {u"No"_qs, u"编号"_qs, u"名称"_qs, u"首拼代码"_qs, u"备注"_qs, u"厂家"_qs, u"类别"_qs, QString()}},
    };
    for (const Case& c : cases) {
        g_appliance_start_page = c.page;
        ApplianceCategoryWindow w;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("电器分类"));
        // The accessors must return the same widgets that are found by these object names.
        ASSERT_EQ(w.findChild<DataGrid*>(QStringLiteral("高级表格_导航")), w.navigation());
        ASSERT_EQ(w.findChild<DataGrid*>(QStringLiteral("高级表格2")), w.list());
        ASSERT_EQ(w.findChild<QLineEdit*>(QStringLiteral("编辑框1")), w.filter_box());
        EXPECT_EQ(column_texts(w.navigation(), 0),
                  (QStringList{u"  厂家品牌"_qs, u"  电器类别"_qs, u"  电器型号"_qs}));
        EXPECT_EQ(w.navigation()->cell_text(0, 0), QStringLiteral(" ★电器分类★"));
        // Navigation row 0 is the ★电器分类★ heading, so page 1 selects row 1 (厂家品牌) and page 3
        // selects row 3 (电器型号).
        EXPECT_EQ(w.navigation()->currentRow(), c.page);
        EXPECT_EQ(w.filter_label()->text(), QString::fromUtf16(c.label));
        EXPECT_EQ(row_texts(w.list(), 0), c.titles);
        EXPECT_EQ(toolbar_texts(w.toolbar()),
                  (QStringList{u"|"_qs, u" 新增 "_qs, u" 修改 "_qs, u" 删除"_qs, u"|"_qs, u"导出"_qs, u"打印"_qs,
                               u"|"_qs, u"退出"_qs}));
    }
}

TEST_F(ApplianceWindowTest, header_clicks_sort_mark_and_store_the_order)
{
    add_brand(QStringLiteral("甲"), QStringLiteral("2"));
    // The third argument sets 乙's after-sales flag to "1", which is why the default order puts it
    // first.
    add_brand(QStringLiteral("乙"), QStringLiteral("1"), QStringLiteral("1"));
    add_brand(QStringLiteral("丙"), QStringLiteral("3"));
    ApplianceCategoryWindow w;
    // No stored clause: after-sales brands first.
    EXPECT_EQ(column_texts(w.list(), 2).first(), QStringLiteral("乙"));

    // The first click after program start sorts descending (GBK order: 乙 甲 丙).
    w.sort_appliance_list(2);
    EXPECT_EQ(column_texts(w.list(), 2), (QStringList{u"乙"_qs, u"甲"_qs, u"丙"_qs}));
    // Row 0 of the list is the header row. The sorted column gets ▽ for descending and △ for
    // ascending.
    EXPECT_EQ(w.list()->cell_text(0, 2), QStringLiteral("名称▽"));
    // The descending clause is stored with its trailing blank.
    EXPECT_TRUE(read_file(g_config_path).contains("dqpp=order by MC desc "));

    // The next fill uses the stored order and shows the same mark.
    w.navigation()->setCurrentCell(2, 0);
    // Moving to another page and back refills the list, so this checks that the stored clause is
    // read again instead of the grid keeping its order.
    w.navigation()->setCurrentCell(1, 0);
    EXPECT_EQ(column_texts(w.list(), 2), (QStringList{u"乙"_qs, u"甲"_qs, u"丙"_qs}));
    EXPECT_EQ(w.list()->cell_text(0, 2), QStringLiteral("名称▽"));

    // The direction alternates across columns: 编号 now sorts ascending.
    w.sort_appliance_list(1);
    EXPECT_EQ(column_texts(w.list(), 1), (QStringList{u"1"_qs, u"2"_qs, u"3"_qs}));
    EXPECT_EQ(w.list()->cell_text(0, 1), QStringLiteral("编号△"));
    EXPECT_EQ(w.list()->cell_text(0, 2), QStringLiteral("名称"));
    // The ascending clause is stored with no direction word and no trailing blank, unlike the
    // descending one.
    EXPECT_EQ(sort_key(QStringLiteral("dqpp")), QStringLiteral("order by BH"));

    // A column without a field sorts in memory and clears the stored order.
    w.sort_appliance_list(4);
    EXPECT_EQ(sort_key(QStringLiteral("dqpp")), QString());
    // dqlb was never written in this test, so it is empty here as well.
    EXPECT_EQ(sort_key(QStringLiteral("dqlb")), QString());
}

TEST_F(ApplianceWindowTest, new_record_is_the_first_row_and_an_edited_row_shows_its_id)
{
    add_brand(QStringLiteral("甲"), QStringLiteral("1"));
    ApplianceCategoryWindow w;
    type_text(w.filter_box(), QStringLiteral("甲"));
    w.fill_appliance_list();
    // The filter 甲 leaves the header row and one brand.
    ASSERT_EQ(w.list()->rowCount(), 2);

    auto e = editor(QStringLiteral("dqpp"), QStringLiteral("新增"));
    type_text(e->brand_name, QStringLiteral("乙牌"));
    // The initials are derived as the name is typed: 乙牌 gives "yp", which the saved row also uses
    // as its code.
    EXPECT_EQ(e->brand_initials->text(), QStringLiteral("yp"));
    ASSERT_TRUE(e->save_and_close());
    const QString id = g_appliance_edit_id;
    // The new brand is added as row 1 and made current even though 乙牌 does not match the active
    // filter 甲.
    ASSERT_EQ(w.list()->rowCount(), 3);
    // Layout: id, code, name, initials, remark, after-sales mark, then the id again in column 6.
    EXPECT_EQ(row_texts(w.list(), 1), (QStringList{id, u"yp"_qs, u"乙牌"_qs, u"yp"_qs, QString(), QString(), id}));
    EXPECT_EQ(w.list()->currentRow(), 1);

    // The next fill follows the filter again.
    w.fill_appliance_list();
    // A refill applies the filter, so 乙牌 drops out.
    EXPECT_EQ(column_texts(w.list(), 2), QStringList{u"甲"_qs});

    w.list()->setCurrentCell(1, 1);
    const QString first = w.list()->cell_text(1, 6);
    auto edit = editor(QStringLiteral("dqpp"), QStringLiteral("修改"), first);
    EXPECT_EQ(edit->brand_name->text(), QStringLiteral("甲"));
    edit->brand_remark->setText(QStringLiteral("老客户"));
    edit->after_sales->setChecked(true);
    ASSERT_TRUE(edit->save_and_close());
    // The edit replaces the row in place, shows after-sales as √, and keeps the row count at
    // header plus one.
    EXPECT_EQ(row_texts(w.list(), 1), (QStringList{first, u"1"_qs, u"甲"_qs, QString(), u"老客户"_qs, u"√"_qs, first}));
    EXPECT_EQ(w.list()->rowCount(), 2);
}

TEST_F(ApplianceWindowTest, brand_partner_list_offers_the_factory_partners_and_each_new_brand_starts_without_one)
{
    const QString partner = add_partner(QStringLiteral("售后结算中心"));
    const QString other = add_partner(QStringLiteral("美的售后"));
    // Only partners whose DWLX is 厂家结算 are offered in the brand's partner combo.
    ASSERT_TRUE(g_database.execute(u"update khsj set DWLX='厂家结算' where ID in (?, ?)"_qs, {partner, other}));
    add_partner(QStringLiteral("散客"));  // a customer: not offered
    auto e = editor(QStringLiteral("dqpp"), QStringLiteral("新增"));
    // The brand page is short and hides the parameter panel. The category page is 424 high and
    // shows it.
    EXPECT_EQ(e->height(), 225);
    EXPECT_FALSE(e->parameter_panel()->isVisibleTo(e.get()));
    EXPECT_EQ(e->windowTitle(), QStringLiteral("厂家品牌"));
    QStringList offered;
    for (int i = 0; i < e->partner->count(); ++i)
        offered << e->partner->itemText(i);
    EXPECT_EQ(offered, (QStringList{QStringLiteral("售后结算中心"), QStringLiteral("美的售后")}));
    EXPECT_EQ(e->partner->currentIndex(), -1);

    type_text(e->brand_name, QStringLiteral("海尔"));
    e->after_sales->setChecked(true);
    e->partner->setCurrentIndex(0);
    ASSERT_TRUE(e->save_and_new());
    EXPECT_EQ(e->mode(), QStringLiteral("新增"));
    // save_and_new stays in 新增 and clears the edit id, the name, the code and the partner, but
    // leaves the after-sales box checked.
    EXPECT_TRUE(g_appliance_edit_id.isEmpty());
    EXPECT_TRUE(e->brand_name->text().isEmpty());
    EXPECT_TRUE(e->brand_code->text().isEmpty());
    EXPECT_EQ(e->partner->currentIndex(), -1);  // the next brand's partner is its own
    EXPECT_TRUE(e->after_sales->isChecked());

    type_text(e->brand_name, QStringLiteral("美的"));
    e->partner->setCurrentIndex(1);
    ASSERT_TRUE(e->save_and_new());
    type_text(e->brand_name, QStringLiteral("格力"));
    ASSERT_TRUE(e->save_and_new());
    // Codes come from the name initials, SH is 1 for all three because the box stayed checked, and
    // a brand saved with no partner stores -1 in DWID.
    EXPECT_EQ(value_of(u"select group_concat(BH||'/'||SH||'/'||DWID, ' ') from dqpp"_qs),
              QStringLiteral("he/1/") + partner + QStringLiteral(" md/1/") + other + QStringLiteral(" gl/1/-1"));

    // Any key clears the partner chosen.
    type_text(e->brand_name, QStringLiteral("TCL"));
    e->partner->setCurrentIndex(0);
    // Delete is one of the keys that clear the chosen partner.
    QTest::keyClick(e->partner, Qt::Key_Delete);
    EXPECT_EQ(e->partner->currentIndex(), -1);
    ASSERT_TRUE(e->save_and_close());
    EXPECT_EQ(value_of(u"select DWID from dqpp where MC='TCL'"_qs), QStringLiteral("-1"));
}

TEST_F(ApplianceWindowTest, model_save_new_keeps_codes_and_remark_while_combos_are_empty)
{
    const QString brand = add_brand(QStringLiteral("海尔"), QStringLiteral("HE"));
    const QString category = add_category(QStringLiteral("冰箱"), QStringLiteral("BX"));
    auto e = editor(QStringLiteral("dqxh"), QStringLiteral("新增"));
    // Opening on dqxh selects tab index 2, the model page.
    EXPECT_EQ(e->tabs()->currentIndex(), 2);
    for (const char16_t* name : {u"型号组合框_品牌名", u"型号组合框_类别名"})
        ASSERT_NE(e->findChild<QComboBox*>(QString::fromUtf16(name)), nullptr);
    for (const char16_t* name : {u"型号编辑框_品牌号", u"型号编辑框_类别号"})
        ASSERT_NE(e->findChild<QLineEdit*>(QString::fromUtf16(name)), nullptr);
    EXPECT_EQ(e->model_brand->currentIndex(), -1);

    // The combos hold record ids as integer item data, so the lookup converts the id string to a
    // number.
    e->model_brand->setCurrentIndex(e->model_brand->findData(brand.toLongLong()));
    // The handlers are called directly to copy the chosen brand's and category's codes into the
    // code boxes.
    e->brand_chosen_for_model();
    e->model_category->setCurrentIndex(e->model_category->findData(category.toLongLong()));
    e->category_chosen_for_model();
    EXPECT_EQ(e->model_brand_code->text(), QStringLiteral("HE"));
    EXPECT_EQ(e->model_category_code->text(), QStringLiteral("BX"));
    e->model_code->setText(QStringLiteral("X1"));
    type_text(e->model_name, QStringLiteral("BCD-100"));
    e->model_remark->setText(QStringLiteral("双门"));
    ASSERT_TRUE(e->save_and_new());

    // After save_and_new the code boxes and the remark are kept, while both combos and the model
    // code are cleared.
    EXPECT_EQ(e->model_brand_code->text(), QStringLiteral("HE"));
    EXPECT_EQ(e->model_category_code->text(), QStringLiteral("BX"));
    EXPECT_EQ(e->model_remark->text(), QStringLiteral("双门"));
    EXPECT_EQ(e->model_brand->currentIndex(), -1);
    EXPECT_EQ(e->model_category->currentIndex(), -1);
    EXPECT_TRUE(e->model_code->text().isEmpty());
    e->model_code->setText(QStringLiteral("X2"));
    type_text(e->model_name, QStringLiteral("BCD-200"));
    ASSERT_TRUE(e->save_and_close());
    // The second model was saved with empty combos, so it stores -1 for PPID and LBID even though
    // the code boxes still showed HE and BX. It inherits the remark 双门.
    EXPECT_EQ(value_of(u"select group_concat(MC||'/'||PPID||'/'||LBID||'/'||BZ, ' ') from dqxh"_qs),
              QStringLiteral("BCD-100/") + brand + u'/' + category + QStringLiteral("/双门 BCD-200/-1/-1/双门"));
}

// Keys as a user without the mouse presses them: a brand chosen in the category
// dialog shows its code; Tab leaves the brand editor's partner combo, which a
// key still clears.
TEST_F(ApplianceWindowTest, keys_choose_a_category_brand_and_tab_leaves_the_partner_combo)
{
    const QString brand = add_brand(QStringLiteral("海尔"), QStringLiteral("HE01"));
    {
        auto e = editor(QStringLiteral("dqlb"), QStringLiteral("新增"));
        e->show();
        e->category_brand->setFocus();
        // With focus on the combo, a single Down arrow selects the only brand and fills in its
        // code.
        QTest::keyClick(e->category_brand, Qt::Key_Down);
        EXPECT_EQ(e->category_brand->currentData().toString(), brand);
        EXPECT_EQ(e->category_brand_code->text(), QStringLiteral("HE01"));
    }
    const QString partner = add_partner(QStringLiteral("售后结算中心"));
    auto e = editor(QStringLiteral("dqpp"), QStringLiteral("新增"));
    e->show();
    // Qt delivers focus changes only inside the active window, so without this the Tab below could
    // not move focus.
    QApplication::setActiveWindow(e.get());
    show_record_in_combo(QStringLiteral("khsj"), e->partner, partner);
    e->partner->setFocus();
    ASSERT_TRUE(e->partner->hasFocus());
    // Tab both clears the partner and passes focus on, so the key-clearing rule does not trap the
    // cursor.
    QTest::keyClick(e->partner, Qt::Key_Tab);
    EXPECT_EQ(e->partner->currentIndex(), -1);  // cleared, as any key clears it
    EXPECT_FALSE(e->partner->hasFocus());       // and the focus moved on
}

TEST_F(ApplianceWindowTest, category_page_is_tall_with_the_parameter_grid)
{
    const QString brand = add_brand(QStringLiteral("海尔"), QStringLiteral("HE"));
    auto e = editor(QStringLiteral("dqlb"), QStringLiteral("新增"));
    EXPECT_EQ(e->height(), 424);
    EXPECT_TRUE(e->parameter_panel()->isVisibleTo(e.get()));
    EXPECT_EQ(e->windowTitle(), QStringLiteral("电器类别"));
    ASSERT_NE(e->findChild<QComboBox*>(QStringLiteral("类别组合框_品牌名")), nullptr);
    ASSERT_NE(e->findChild<QLineEdit*>(QStringLiteral("类别编辑框_品牌号")), nullptr);

    // A brand code and Enter choose the brand.
    type_text(e->category_brand_code, QStringLiteral("HE"));
    // Typing a brand code and pressing Return selects the brand that has that code.
    QTest::keyClick(e->category_brand_code, Qt::Key_Return);
    EXPECT_EQ(e->category_brand->currentData().toString(), brand);

    DataGrid* grid = e->parameter_grid();
    ASSERT_EQ(grid->rowCount(), 4);  // header and three empty rows
    grid->set_cell_text(1, 0, QStringLiteral("A"));
    grid->set_cell_text(3, 0, QStringLiteral("B"));
    // Blank rows between filled ones stay editable.
    EXPECT_TRUE(grid->item(2, 0)->flags() & Qt::ItemIsEditable);
    // 插入行 on the first data row appends.
    grid->setCurrentCell(1, 0);
    // On the first data row, inserting appends a row at the end, so row 1 keeps "A".
    e->insert_parameter_row();
    EXPECT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->cell_text(1, 0), QStringLiteral("A"));
    type_text(e->category_name, QStringLiteral("空调"));
    ASSERT_TRUE(e->save_and_new());
    const QString first = value_of(u"select ID from dqlb"_qs);
    // 空调 gives "kd" for both the code and the initials. DQCS joins only the filled parameter rows
    // with "|", skipping blank rows 2 and 4.
    EXPECT_EQ(value_of(u"select BH||'/'||SPYM||'/'||PPID||'/'||DQCS from dqlb"_qs),
              QStringLiteral("kd/kd/") + brand + QStringLiteral("/A|B"));

    // The rows carry over to the next category.
    type_text(e->category_name, QStringLiteral("冰箱"));
    ASSERT_TRUE(e->save_and_close());
    // The parameter rows carry over to the next category, but the brand does not, so PPID is -1.
    EXPECT_EQ(value_of(u"select DQCS||'/'||PPID from dqlb where MC='冰箱'"_qs), QStringLiteral("A|B/-1"));

    auto reopened = editor(QStringLiteral("dqlb"), QStringLiteral("修改"), first);
    // Reopening splits DQCS back into one row per parameter and restores the brand's code and
    // name.
    EXPECT_EQ(column_texts(reopened->parameter_grid(), 0), (QStringList{u"A"_qs, u"B"_qs}));
    EXPECT_EQ(reopened->category_brand_code->text(), QStringLiteral("HE"));
    EXPECT_EQ(reopened->category_brand->currentText(), QStringLiteral("海尔"));
}

TEST_F(ApplianceWindowTest, delete_asks_and_refuses_a_brand_of_manufacturer_documents)
{
    const QString named = add_brand(QStringLiteral("厂家甲"), QStringLiteral("A"));
    add_brand(QStringLiteral("厂家乙"), QStringLiteral("B"));
    // A wxsj row whose DWID points at this brand is the related data that blocks deletion.
    ASSERT_TRUE(g_database.execute(u"insert into wxsj (KID, DWID) values ('8', ?)"_qs, {named}));
    ApplianceCategoryWindow w;
    ASSERT_EQ(w.list()->rowCount(), 3);
    // The data row is found by id in column 6. The +1 skips the header row.
    const int row = column_texts(w.list(), 6).indexOf(named) + 1;
    w.list()->setCurrentCell(row, 1);
    // A rejected confirmation returns false without a second message. The accepted one then
    // reaches the related-data refusal.
    prompts->reject();
    EXPECT_FALSE(w.delete_record());
    prompts->accept();
    EXPECT_FALSE(w.delete_record());
    EXPECT_EQ(prompts->texts(), (QStringList{u"确定删除吗?"_qs, u"确定删除吗?"_qs,
                                            u"此记录还有相关数据，不能删除或设置期初！"_qs}));
    EXPECT_EQ(w.list()->rowCount(), 3);

    // Picks whichever data row holds the other brand, which has no related rows.
    w.list()->setCurrentCell(row == 1 ? 2 : 1, 1);
    prompts->accept();
    EXPECT_TRUE(w.delete_record());
    EXPECT_EQ(column_texts(w.list(), 6), QStringList{named});
}

TEST_F(ApplianceWindowTest, menu_opens_subject_editor_for_a_brand_and_the_column_layout)
{
    QString brand_link, subject_id, layout_key, layout_kind, tag;
    // Each factory records the globals as they are when the window is requested, and returns
    // nullptr so nothing opens.
    register_window(u"SubjectEditWindow"_qs, [&](const WindowRequest& r) -> QWidget* {
        brand_link = g_subject_brand;
        subject_id = g_subject_edit_id;
        tag = r.tag;
        return nullptr;
    });
    register_window(u"ColumnLayoutDialog"_qs, [&](const WindowRequest&) -> QWidget* {
        layout_key = g_column_layout_key;
        layout_kind = g_column_layout_kind_id;
        return nullptr;
    });
    const QString brand = add_brand(QStringLiteral("海尔"), QStringLiteral("HE"));
    g_operator_rights += QStringLiteral("5223=1#");  // 列调整
    ApplianceCategoryWindow w;
    QMenu* menu = w.list_menu();
    QList<QAction*> actions = menu->actions();
    // The menu has three entries; the test checks the captions of the first and the last.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("科目设置"));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("列配置"));
    EXPECT_FALSE(actions[0]->isVisible());  // no row current yet
    w.list()->setCurrentCell(1, 1);
    EXPECT_TRUE(w.list_menu()->actions()[0]->isVisible());
    actions[0]->trigger();
    // The subject editor receives the brand id wrapped in angle brackets, a subject id of -219 and
    // the tag 新增.
    EXPECT_EQ(brand_link, u'<' + brand + u'>');
    EXPECT_EQ(subject_id, QStringLiteral("-219"));
    EXPECT_EQ(tag, QStringLiteral("新增"));
    actions[2]->trigger();
    EXPECT_EQ(layout_key, QStringLiteral("dqxh"));
    EXPECT_EQ(layout_kind, QStringLiteral("44"));  // the set of the klb row of 'dqxh'


    w.navigation()->setCurrentCell(3, 0);
    // On the model page the 科目设置 entry is hidden again.
    EXPECT_FALSE(w.list_menu()->actions()[0]->isVisible());
}

TEST_F(ApplianceWindowTest, admin_registration_offers_the_four_windows)
{
    // Registration is checked by name only; none of the four windows is created.
    register_admin_windows();
    for (const char16_t* name : {u"ApplianceCategoryWindow", u"ApplianceModelEditWindow", u"ServiceItemWindow",
                                 u"ServiceItemEditWindow"})
        EXPECT_TRUE(window_registered(QString::fromUtf16(name)));
}

// The print states the search the list was built with: the filter as it was
// when the list was built, not as the box shows it at 打印.
TEST_F(ApplianceWindowTest, print_hands_the_list_to_the_preview_with_its_search)
{
    add_brand(QStringLiteral("海尔"), QStringLiteral("HE"));
    add_brand(QStringLiteral("美的"), QStringLiteral("MD"));
    GridPrintHeading heading;
    int rows = 0;
    // The captured row count includes the header row.
    set_grid_preview_handler([&](DataGrid* grid, const GridPrintHeading& h) {
        heading = h;
        rows = grid->rowCount();
    });
    ApplianceCategoryWindow w;
    w.print_list();
    EXPECT_EQ(heading.title, QStringLiteral("厂家品牌"));
    // With an empty filter the heading carries no condition.
    EXPECT_EQ(heading.condition, QString());
    EXPECT_EQ(rows, 3);
    w.filter_box()->setText(QStringLiteral("海"));
    w.fill_appliance_list();
    w.filter_box()->setText(QStringLiteral("美"));  // typed, not searched
    w.print_list();
    // The handler captures local variables by reference, so it is cleared before they go out of
    // scope.
    set_grid_preview_handler({});
    EXPECT_EQ(heading.title, QStringLiteral("厂家品牌"));
    EXPECT_EQ(heading.condition, QStringLiteral("品牌名称：海"));
    // Header plus 海尔: the printed rows match the search that built the list, not the text typed
    // afterwards.
    EXPECT_EQ(rows, 2);
}
