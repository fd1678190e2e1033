/*
 * Drives the parts catalogue window and the part editor against the fixture database. CatalogTest
 * adds three categories: two under the root and one under the first of them. It reads the grid
 * from row 1, because row 0 holds captions, column 0 holds the running number and the last column
 * holds each row's ID. A category is chosen by making its tree node current, and the grid then
 * lists that category. The editor reads g_part_edit_id to tell a new part from an edit, and its
 * saves refresh a catalogue that is already open, so tests keep both windows alive together.
 */
#include "app_frame/code_tree.h"
#include "app_frame/data_grid.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "stock/part_edit_window.h"
#include "stock/parts_catalog_window.h"
#include "stock/stock_windows.h"
#include "storage/ini_file.h"
#include "stock_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeWidgetItemIterator>

namespace {

class CatalogTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        // The third argument orders siblings. Motors comes first, which is why the catalogue opens
        // on it.
        motors = add_category(QStringLiteral("电机"), QStringLiteral("-1"), 1);
        boards = add_category(QStringLiteral("主板"), QStringLiteral("-1"), 2);
        small = add_category(QStringLiteral("小电机"), motors, 1);
    }

    // The names the grid lists, in order.
    static QStringList listed(const PartsCatalogWindow& w)
    {
        QStringList out;
        // Columns are looked up by field name because the column layout decides their positions.
        const int name_column = w.list_fields().indexOf(QStringLiteral("MC"));
        for (int r = 1; r <= w.grid()->last_row(); ++r)
            out << w.grid()->cell_text(r, name_column);
        return out;
    }
    static QTreeWidgetItem* node(const PartsCatalogWindow& w, const QString& code)
    {
        // Walks the whole tree, so child categories are found too. Returns nullptr when no node
        // carries the code.
        for (QTreeWidgetItemIterator it(w.tree()); *it; ++it)
            if (tree_item_code(*it) == code)
                return *it;
        return nullptr;
    }
    static void choose(PartsCatalogWindow& w, const QString& code) { w.tree()->setCurrentItem(node(w, code)); }
    static QString enabled_items(PartsCatalogWindow& w)
    {
        // prepare_category_menu sets the enabled states for the current node, so it must run
        // before they are read.
        w.prepare_category_menu();
        QStringList out;
        for (QAction* a : w.category_menu()->actions())
            if (!a->isSeparator() && a->isEnabled())
                out << a->text();
        return out.join(QLatin1Char(','));
    }

    QString motors, boards, small;
};

TEST_F(CatalogTest, the_first_category_is_listed_on_opening_and_the_root_lists_every_part)
{
    add_part(QStringLiteral("风扇电机"), part_key(motors));
    add_part(QStringLiteral("停用电机"), part_key(motors), true);
    add_part(QStringLiteral("电源板"), part_key(boards));
    PartsCatalogWindow w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("配件数据资料"));
    EXPECT_EQ(PartsCatalogWindow::instance(), &w);
    EXPECT_EQ(w.tree()->topLevelItem(0)->text(0), QStringLiteral("配件资料中心"));
    EXPECT_EQ(w.current_category_code(), motors);
    // Under a category, the stopped part is left out.
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("风扇电机")});
    choose(w, QStringLiteral("-1"));
    // The root lists all three parts, including the stopped one.
    EXPECT_EQ(listed(w).size(), 3);
    choose(w, boards);
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("电源板")});
    // The last grid column holds the row's pjsj ID.
    EXPECT_EQ(w.grid()->cell_text(1, w.grid()->last_column()), field("select ID from pjsj where MC='电源板'"));
}

TEST_F(CatalogTest, columns_the_part_table_lacks_are_left_out_of_the_list)
{
    add_part(QStringLiteral("电源板"), part_key(motors));
    // Two column definitions for the list. One names a column pjsj lacks, and the other holds SQL
    // in its field text. Neither may reach the list's query.
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "insert into zdylm (KID, YMC, LM, SZMC, LK, XS, PX, LPZXS) values ('41', '甲', 'NOPE', '甲', '50', ',41,', 17, '*'),"
        " ('41', '乙', 'MC from pjsj; drop table pjsj; --', '乙', '50', ',41,', 18, '*')")));
    PartsCatalogWindow w;
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("电源板")});
    EXPECT_FALSE(w.list_fields().contains(QStringLiteral("NOPE")));
    EXPECT_EQ(w.list_fields().filter(QStringLiteral("drop")), QStringList{});
    // The table is untouched, so the drop never ran.
    EXPECT_EQ(field("select count(*) from pjsj"), QStringLiteral("1"));
}

TEST_F(CatalogTest, searches_typed_in_chinese_skip_stopped_parts_unless_the_keyword_search_asks)
{
    add_part(QStringLiteral("风扇电机"), part_key(motors));
    add_part(QStringLiteral("停用电机"), part_key(motors), true);
    add_part(QStringLiteral("电源板"), part_key(boards));
    PartsCatalogWindow w;
    // The widgets are found by their object names.
    auto* quick = w.findChild<QLineEdit*>(QStringLiteral("编辑框_搜索"));
    auto* keyword = w.findChild<QLineEdit*>(QStringLiteral("编辑框2"));
    ASSERT_TRUE(quick && keyword);
    // The quick search spans every category, even though motors is current, and drops the stopped
    // part.
    type_text(quick, QStringLiteral("电"));
    press_enter(quick);
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("风扇电机"), QStringLiteral("电源板")}));

    // The keyword search: within the current category only when asked; the root
    // is no category.
    type_text(keyword, QStringLiteral("电"));
    w.findChild<QCheckBox*>(QStringLiteral("选择框_当前类别"))->setChecked(true);
    press_enter(keyword);
    // Within motors, the stopped part stays hidden until the stopped box asks for it.
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("风扇电机")});
    w.findChild<QCheckBox*>(QStringLiteral("选择框_已停用"))->setChecked(true);
    press_enter(keyword);
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("风扇电机"), QStringLiteral("停用电机")}));
    // On the root, the category box has no effect, so all three parts match, including the stopped
    // one.
    choose(w, QStringLiteral("-1"));
    press_enter(keyword);
    EXPECT_EQ(listed(w).size(), 3);
    // The quick search ignores the stopped box.
    press_enter(quick);
    EXPECT_EQ(listed(w).size(), 2);
}

TEST_F(CatalogTest, the_category_menu_offers_what_the_node_allows)
{
    PartsCatalogWindow w;
    choose(w, QStringLiteral("-1"));
    // The root can only take a child and be refreshed.
    EXPECT_EQ(enabled_items(w), QStringLiteral("新增下级分类,刷新"));
    choose(w, motors);  // first sibling, has a child
    // Motors has a child, so it cannot be deleted, and as the first sibling it cannot move up.
    EXPECT_EQ(enabled_items(w), QStringLiteral("新增同级分类,新增下级分类,重命名,刷新,向下移动,移动..."));
    choose(w, boards);  // last sibling
    EXPECT_EQ(enabled_items(w), QStringLiteral("新增同级分类,新增下级分类,重命名,删除,刷新,向上移动,移动..."));
    choose(w, small);  // only child
    // An only child can move neither up nor down.
    EXPECT_EQ(enabled_items(w), QStringLiteral("新增同级分类,新增下级分类,重命名,删除,刷新,移动..."));

    // Moving up keeps the moved node current.
    choose(w, boards);
    // -1 moves the node one place up among its siblings.
    w.move_part_category_among_siblings(-1);
    EXPECT_EQ(w.current_category_code(), boards);
    EXPECT_EQ(w.tree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("主板"));
}

TEST_F(CatalogTest, category_delete_is_refused_with_children_or_parts_even_stopped_ones)
{
    // Boards holds only a stopped part, and that part still blocks the delete.
    add_part(QStringLiteral("停用板"), part_key(boards), true);
    // A fourth category with no child and no part: the only one that may be deleted.
    const QString empty = add_category(QStringLiteral("空类"), QStringLiteral("-1"), 3);
    PartsCatalogWindow w;
    choose(w, motors);
    w.delete_part_category();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("此类别下还有子类别,不能删除!"));
    choose(w, boards);
    w.delete_part_category();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("此类别下还有配件资料,不能删除!"));
    choose(w, empty);
    // Declining the confirmation leaves all four categories.
    prompts->reject();
    w.delete_part_category();
    EXPECT_EQ(field("select count(*) from pjlbsj"), QStringLiteral("4"));
    prompts->accept();
    w.delete_part_category();
    // The confirmation is the last prompt, so a successful delete shows nothing after it.
    EXPECT_EQ(prompts->shown.back().text, QStringLiteral("确定删除选定的类别名称吗？"));
    EXPECT_EQ(field("select count(*) from pjlbsj"), QStringLiteral("3"));
    // The node is gone from the tree without reopening the window.
    EXPECT_EQ(node(w, empty), nullptr);
}

TEST_F(CatalogTest, renaming_stores_the_label_as_typed_and_an_empty_label_keeps_the_name)
{
    PartsCatalogWindow w;
    QTreeWidgetItem* item = node(w, boards);
    // An empty label returns false and keeps the stored name.
    EXPECT_FALSE(w.rename_part_category(item, QString()));
    EXPECT_EQ(field("select MC from pjlbsj where ID=?", {boards}), QStringLiteral("主板"));
    // Quotes and the percent sign are stored exactly as typed.
    EXPECT_TRUE(w.rename_part_category(item, QStringLiteral("主板'电脑板' 100%")));
    EXPECT_EQ(field("select MC from pjlbsj where ID=?", {boards}), QStringLiteral("主板'电脑板' 100%"));
    // Renaming the root is refused.
    EXPECT_FALSE(w.rename_part_category(w.tree()->topLevelItem(0), QStringLiteral("根")));

    // A new child starts as "分类" under the current node.
    choose(w, boards);
    // With argument 2, the new category goes below the current node, whose ID becomes the new
    // row's FXMBH.
    w.add_part_category(2);
    EXPECT_EQ(field("select MC||'/'||FXMBH from pjlbsj order by ID desc limit 1"), QStringLiteral("分类/") + boards);
}

TEST_F(CatalogTest, a_part_that_a_stock_row_names_stays_and_a_failed_delete_shows_the_error_box)
{
    const QString stocked = add_part(QStringLiteral("有库存"), part_key(boards));
    add_part(QStringLiteral("无库存"), part_key(boards));
    // A pjkc row that names the part, even with zero quantity, keeps the part from being deleted.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into pjkc (PJID, KFID, Qty) values (?, '1', 0)"), {stocked}));
    PartsCatalogWindow w;
    choose(w, boards);
    // Row 1 is the stocked part: after row 2 is deleted, only it remains.
    w.grid()->setCurrentCell(1, 1);
    // Toolbar entry 3 deletes the current part, as the refusal and the shrinking list show.
    w.run_part_toolbar(3);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("此记录还有相关数据，不能删除或设置期初！"));

    w.grid()->setCurrentCell(2, 1);
    make_fail(QStringLiteral("pjsj"), QStringLiteral("delete"));
    // The next prompt is answered yes, so the delete goes on to the failing statement.
    prompts->accept();
    w.run_part_toolbar(3);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据删除出错啦！")));
    // The failed delete leaves both rows listed.
    EXPECT_EQ(listed(w).size(), 2);
    // Dropping the trigger that make_fail added lets the same delete succeed.
    ASSERT_TRUE(g_database.execute(QStringLiteral("drop trigger fail_pjsj_delete")));
    prompts->accept();
    w.run_part_toolbar(3);
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("有库存")});
}

TEST_F(CatalogTest, a_heading_click_sorts_and_the_next_one_turns_the_order)
{
    for (const char* name : {"b", "c", "a"})
        add_part(QString::fromLatin1(name), part_key(boards));
    PartsCatalogWindow w;
    choose(w, boards);
    const int column = w.list_fields().indexOf(QStringLiteral("MC"));
    w.sort_by_column(column);
    const QStringList first = listed(w);
    w.sort_by_column(column);
    QStringList second = listed(w);
    // The second click must give the first order reversed. Either direction is accepted for the
    // first click.
    std::reverse(second.begin(), second.end());
    EXPECT_EQ(first, second);
    EXPECT_TRUE(first == (QStringList{"a", "b", "c"}) || first == (QStringList{"c", "b", "a"}));
}

// --- the part form

class PartFormTest : public CatalogTest {
protected:
    static QLineEdit* box(const PartEditWindow& w, const char* column)
    {
        // Editor boxes are named "编辑框_" followed by the column they edit.
        return w.findChild<QLineEdit*>(QStringLiteral("编辑框_") + QLatin1String(column));
    }
};

TEST_F(PartFormTest, the_root_alone_stores_its_key_and_the_part_is_listed_only_under_the_root)
{
    PartsCatalogWindow catalogue;
    choose(catalogue, QStringLiteral("-1"));
    // An empty g_part_edit_id makes the editor open on a new part.
    g_part_edit_id.clear();
    PartEditWindow w(QStringLiteral("新增"));
    ASSERT_TRUE(w.load_part_form());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("配件信息编辑"));
    // With no parts stored yet, the proposed number is PJ00001.
    EXPECT_EQ(box(w, "BH")->text(), QStringLiteral("PJ00001"));
    // The catalogue's current node (the root) is ticked.
    EXPECT_EQ(w.category_tree()->topLevelItem(0)->checkState(0), Qt::Checked);
    type_text(box(w, "MC"), QStringLiteral("遥控器"));
    ASSERT_TRUE(w.save_part_form());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("保存成功！"));
    const QString id = g_part_edit_id;
    // The root's key is stored like any other: "-1" padded to eight characters and closed by '#'.
    EXPECT_EQ(field("select LBBM from pjsj where ID=?", {id}), QStringLiteral("000000-1#"));
    // The save refreshes the catalogue that is already open.
    EXPECT_EQ(listed(catalogue).first(), QStringLiteral("遥控器"));  // row 1 of the open list
    // A part filed only under the root shows under no real category.
    for (const QString& code : {motors, boards, small}) {
        choose(catalogue, code);
        EXPECT_FALSE(listed(catalogue).contains(QStringLiteral("遥控器"))) << code.toStdString();
    }
}

// The shipped database has no part category: the catalogue opens on the root
// with its captions, and a part saved from the editor is listed, numbered and
// counted at once.
TEST_F(StockTest, a_new_shop_catalogue_lists_the_root_and_counts_a_new_part)
{
    // A part filed under the root key, as a new shop's first part is.
    add_part(QStringLiteral("压缩机"), QStringLiteral("000000-1#"));
    PartsCatalogWindow catalogue;
    EXPECT_EQ(catalogue.current_category_code(), QStringLiteral("-1"));
    ASSERT_GT(catalogue.list_fields().indexOf(QStringLiteral("MC")), 0);
    // Row 0 holds the captions.
    EXPECT_FALSE(catalogue.grid()->cell_text(0, catalogue.list_fields().indexOf(QStringLiteral("MC"))).isEmpty());
    ASSERT_EQ(catalogue.grid()->last_row(), 1);
    auto* label = catalogue.findChild<QLabel*>(QStringLiteral("标签_信息"));
    ASSERT_TRUE(label);
    // The information label begins with the number of listed parts.
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("共计：1条"))) << label->text().toStdString();
    g_part_edit_id.clear();
    PartEditWindow w(QStringLiteral("新增"));
    ASSERT_TRUE(w.load_part_form());
    type_text(w.findChild<QLineEdit*>(QStringLiteral("编辑框_MC")), QStringLiteral("遥控器"));
    ASSERT_TRUE(w.save_part_form());
    const int name = catalogue.list_fields().indexOf(QStringLiteral("MC"));
    // The save added a row to the open catalogue without any category being chosen.
    ASSERT_EQ(catalogue.grid()->last_row(), 2);
    EXPECT_EQ(catalogue.grid()->cell_text(1, name), QStringLiteral("遥控器"));
    // Column 0 numbers the rows from 1, and the new part takes row 1.
    EXPECT_EQ(catalogue.grid()->cell_text(1, 0), QStringLiteral("1"));
    EXPECT_EQ(catalogue.grid()->cell_text(2, 0), QStringLiteral("2"));
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("共计：2条"))) << label->text().toStdString();
}

TEST_F(PartFormTest, two_ticked_categories_store_the_later_node_first_and_list_the_part_under_both)
{
    PartsCatalogWindow catalogue;
    // Small is current, so the editor opens with it ticked. Boards is then ticked as well.
    choose(catalogue, small);
    PartEditWindow w(QStringLiteral("新增"));
    ASSERT_TRUE(w.load_part_form());
    w.tick_category(boards);
    box(w, "MC")->setText(QStringLiteral("轴承"));
    // The class chosen is remembered for the next form.
    auto* part_class = w.findChild<QComboBox*>(QStringLiteral("组合框_分类"));
    part_class->setCurrentIndex(2);
    // setCurrentIndex does not emit QComboBox::activated, which Qt sends only for a user's choice.
    // The test emits it so the form remembers the class.
    emit part_class->activated(2);
    // Saves, then resets the form for another new part.
    ASSERT_TRUE(w.save_and_start_new());
    const QString id = field("select ID from pjsj where MC='轴承'");
    // The later ticked node, boards, comes first in LBBM, ahead of small.
    EXPECT_EQ(field("select LBBM||PJFL from pjsj where ID=?", {id}),
              part_key(boards) + part_key(small) + QStringLiteral("空调配件"));
    for (const QString& code : {small, boards}) {
        choose(catalogue, code);
        EXPECT_EQ(listed(catalogue), QStringList{QStringLiteral("轴承")});
    }

    // The next new part keeps categories and class, gets the next number.
    EXPECT_EQ(w.mode(), QStringLiteral("新增"));
    // The form is back in new mode with no part id.
    EXPECT_TRUE(g_part_edit_id.isEmpty());
    EXPECT_EQ(box(w, "BH")->text(), QStringLiteral("PJ00002"));
    EXPECT_TRUE(box(w, "MC")->text().isEmpty());
    EXPECT_EQ(part_class->currentText(), QStringLiteral("空调配件"));
    box(w, "MC")->setText(QStringLiteral("轴承二"));
    ASSERT_TRUE(w.save_part_form());
    EXPECT_EQ(field("select LBBM from pjsj where MC='轴承二'"), part_key(boards) + part_key(small));
    // The class is written to the config file under section 新增配件, key 类别, so a fresh editor starts
    // with it.
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("新增配件"), QStringLiteral("类别")), QStringLiteral("空调配件"));
    PartEditWindow again(QStringLiteral("新增"));
    ASSERT_TRUE(again.load_part_form());
    EXPECT_EQ(again.findChild<QComboBox*>(QStringLiteral("组合框_分类"))->currentText(), QStringLiteral("空调配件"));
}

TEST_F(PartFormTest, an_edit_shows_the_record_and_delete_clears_the_brand)
{
    // A brand row with ID 4, which the part's PPID refers to.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into dqpp (ID, MC, SH) values (4, '格力', 1)")));
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "insert into pjsj (BH, MC, PPID, LBID, LBBM, JHJ, PJFL, XS) values ('P9', '风扇', '4', '-1', ?, 12.5, '电视配件', '真')"),
        {part_key(boards)}));
    // In 修改 mode, the editor loads the row whose ID is in g_part_edit_id.
    g_part_edit_id = QString::number(g_database.last_insert_id());
    PartEditWindow w(QStringLiteral("修改"));
    ASSERT_TRUE(w.load_part_form());
    EXPECT_EQ(box(w, "BH")->text(), QStringLiteral("P9"));
    EXPECT_EQ(box(w, "JHJ")->text(), QStringLiteral("12.5"));
    auto* brand = w.findChild<QComboBox*>(QStringLiteral("组合框_厂家"));
    EXPECT_EQ(brand->currentText(), QStringLiteral("格力"));
    // An XS of "真" ticks the stop box.
    EXPECT_TRUE(w.findChild<QCheckBox*>(QStringLiteral("停用"))->isChecked());
    // form_record reads the form back as a PartRecord.
    const PartRecord shown = w.form_record();
    EXPECT_EQ(shown.categories, part_key(boards));
    EXPECT_EQ(shown.part_class, QStringLiteral("电视配件"));

    const QString before = counter("pjsj");
    // Delete on the brand combo clears the brand, which is stored as -1 while the other fields
    // keep their values.
    QTest::keyClick(brand, Qt::Key_Delete);
    ASSERT_TRUE(w.save_part_form());
    EXPECT_EQ(field("select PPID||'|'||XS from pjsj where ID=?", {g_part_edit_id}), QStringLiteral("-1|真"));
    // An edit leaves the counter as it was.
    EXPECT_EQ(counter("pjsj"), before);

    // An amount is named by the label the column layout gives it.
    box(w, "JHJ")->setText(QStringLiteral("十二"));
    EXPECT_FALSE(w.save_part_form());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("金额输入有误：进货价（不是数字）"));
    // The refused save left the stored price unchanged.
    EXPECT_EQ(field("select JHJ from pjsj where ID=?", {g_part_edit_id}), QStringLiteral("12.5"));
}

TEST_F(PartFormTest, an_edit_of_a_part_another_computer_deleted_is_refused_and_keeps_the_typing)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into pjsj (BH, MC, LBBM) values ('P9', '风扇', ?)"),
                                   {part_key(boards)}));
    g_part_edit_id = QString::number(g_database.last_insert_id());
    PartEditWindow w(QStringLiteral("修改"));
    ASSERT_TRUE(w.load_part_form());
    box(w, "MC")->setText(QStringLiteral("吊扇"));
    // The row vanishes between load and save, as it does when another computer deletes it.
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from pjsj where ID=?"), {g_part_edit_id}));
    prompts->shown.clear();
    EXPECT_FALSE(w.save_part_form());
    // Exactly one prompt is shown, and the typed name stays in its box.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此记录已被其他电脑删除，不能保存！")});
    EXPECT_EQ(box(w, "MC")->text(), QStringLiteral("吊扇"));
    // The save does not insert the row again.
    EXPECT_EQ(field("select count(*) from pjsj"), QStringLiteral("0"));
}

TEST_F(PartFormTest, a_vanished_part_is_not_shown_and_the_windows_open_by_name)
{
    // No part has ID 999.
    g_part_edit_id = QStringLiteral("999");
    PartEditWindow gone(QStringLiteral("修改"));
    EXPECT_FALSE(gone.load_part_form());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("数据读取失败"));

    // register_stock_windows makes the three windows openable by class name.
    register_stock_windows();
    for (const char* name : {"PartsCatalogWindow", "PartEditWindow", "WarehouseWindow"})
        EXPECT_TRUE(window_registered(QLatin1String(name))) << name;
    // Opening the editor of a vanished part shows nothing (the editor asks 货品物料).
    g_operator_rights = QStringLiteral("#5171=1#");
    // The call still reports success.
    EXPECT_TRUE(open_window(QStringLiteral("PartEditWindow"), WindowMode::Modal, QStringLiteral("修改")));
    g_operator_rights.clear();
    EXPECT_TRUE(open_window(QStringLiteral("PartsCatalogWindow"), WindowMode::Modeless));
    ASSERT_NE(PartsCatalogWindow::instance(), nullptr);
    // Deleting the catalogue clears its instance pointer.
    delete PartsCatalogWindow::instance();
    EXPECT_EQ(PartsCatalogWindow::instance(), nullptr);
    // The registry is emptied so these registrations do not reach later tests.
    clear_window_registry();
}

} // namespace
