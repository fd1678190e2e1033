/*
 * Drives the partner (khsj) list and edit windows and the pure category helpers against a test
 * database, checking what they store, list and prompt. The PartnerTest fixture sets globals
 * (business date, page size, operator rights), seeds categories into khlbsj and partners into khsj
 * with raw SQL, then opens a PartnerListWindow and reads its grid back through the MC column index
 * taken from g_partner_list_fields. Prompt answers are queued ahead of each action and the shown
 * prompts are compared by text afterwards. An edit window the list opens by name is intercepted
 * through the window registry, so a test script runs on it in place of a modal wait.
 */
#include "admin/admin_windows.h"
#include "admin/partner_conditions.h"
#include "admin/partner_edit_window.h"
#include "admin/partner_list_window.h"
#include "app_frame/code_tree.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_print.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/test_support.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <memory>

namespace {

QString field(const QString& sql, const QVariantList& params = {})
{
    RecordSet rs;
    EXPECT_TRUE(rs.open(sql, params)) << sql.toStdString();
    return rs.next() ? rs.text(0) : QStringLiteral("<none>");
}

// Counts every khsj row, whatever its category or its stopped flag.
int partner_count()
{
    return field(QStringLiteral("select count(*) from khsj")).toInt();
}

// QTreeWidgetItemIterator visits children as well as top-level items, and the match is on
// tree_item_code rather than the visible text. A miss records a failure and returns null, so a
// caller that dereferences the result stops the test right after the message.
QTreeWidgetItem* item_of(QTreeWidget* tree, const QString& code)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (tree_item_code(*it) == code)
            return *it;
    ADD_FAILURE() << "no tree item " << code.toStdString();
    return nullptr;
}

// Each test starts with an empty window registry, a known business date and a known page size;
// TearDown undoes the globals a test may have changed.
class PartnerTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        // The business date is held as a day count from that base date, stored as a double; the
        // save test expects ZDRQ to be written from it.
        g_business_date = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2026, 7, 5)));
        // A page large enough that the list tests see every seeded row on one page; the paging
        // test lowers it.
        g_page_size = 500;
        // The list's operator holds 单位信息, which its editor asks too.
        g_operator_rights = QStringLiteral("#5181=1#");
        // Earlier tests may have registered script windows whose lambdas captured their own
        // locals; clearing stops a name such as PartnerEditWindow from resolving to one of them.
        clear_window_registry();
    }
    void TearDown() override
    {
        g_operator_rights.clear();
        // The list is destroyed here, while the database and the globals still exist, rather than
        // by the fixture's destructor, which runs after KorvelTest::TearDown.
        list.reset();
        clear_window_registry();
        // A test's preview lambda captures locals by reference; resetting the handler to null
        // keeps a later print from calling into a finished test.
        set_grid_preview_handler(nullptr);
        KorvelTest::TearDown();
    }

    // A category with a chosen ID (its code) under a parent code.
    static QString add_category(qint64 id, const QString& name, const QString& parent, double order)
    {
        // The code XMBH is the ID written as decimal text, so codes can be negative like the roots
        // -1 and -6; PX orders siblings within a parent.
        EXPECT_TRUE(g_database.execute(
            QStringLiteral("insert into khlbsj (ID, XMBH, FXMBH, PX, MC) values (?, ?, ?, ?, ?)"),
            {id, QString::number(id), parent, order, name}));
        return QString::number(id);
    }
    static QString add_partner(const QString& name, const QString& categories, const QString& stopped = "假",
                               const QString& remark = QString(), const QString& phone = QString(),
                               const QString& locked = "假")
    {
        // Each partner's number BH is "T" plus its name, so every seeded name gets a distinct
        // number. LBBM is the packed category-code text, XS the stopped flag and XT the locked
        // flag, both as 真/假 text. The returned ID is the new rowid, used as the partner's key in
        // later queries.
        EXPECT_TRUE(g_database.execute(
            QStringLiteral("insert into khsj (BH, MC, LBBM, XS, XT, BZ, GDDH) values (?, ?, ?, ?, ?, ?, ?)"),
            {QStringLiteral("T") + name, name, categories, stopped, locked, remark, phone}));
        return QString::number(g_database.last_insert_id());
    }

    PartnerListWindow& open_list()
    {
        // Replacing the pointer destroys a list opened earlier in the same test before the new one
        // is built, so a test can reopen the list to reread stored settings.
        list = std::make_unique<PartnerListWindow>();
        return *list;
    }
    // The names the list shows, in order.
    QStringList listed_names() const
    {
        // Row 0 is skipped as the header row, so data starts at row 1; the column is looked up in
        // g_partner_list_fields, so a change to the field order is followed.
        const int column = g_partner_list_fields.indexOf(QStringLiteral("MC"));
        QStringList names;
        for (int r = 1; r < list->grid()->rowCount(); ++r)
            names << list->grid()->cell_text(r, column);
        return names;
    }
    // Making a tree item current is enough for the list to reload its grid for that category; the
    // tests rely on this instead of clicking.
    void choose(const QString& code) { list->tree()->setCurrentItem(item_of(list->tree(), code)); }
    void select_partner_row(const QString& name)
    {
        const int column = g_partner_list_fields.indexOf(QStringLiteral("MC"));
        // The search stops at the first row with that name; column 1 is made current because
        // column 0 holds the running number.
        for (int r = 1; r < list->grid()->rowCount(); ++r)
            if (list->grid()->cell_text(r, column) == name)
                return list->grid()->setCurrentCell(r, 1);
        ADD_FAILURE() << "not listed: " << name.toStdString();
    }

    // The edit window opened by name runs the script instead of waiting modally.
    void on_edit_window(std::function<void(PartnerEditWindow&)> script)
    {
        // The factory builds the editor on the stack with the request's tag (新增 or 修改 in these
        // tests), runs the script on it and returns null, so the editor is gone once the script
        // ends and the list goes on from there.
        register_window(QStringLiteral("PartnerEditWindow"), [script](const WindowRequest& r) {
            PartnerEditWindow w(r.tag);
            script(w);
            return nullptr;
        });
    }

    static void tick(PartnerEditWindow& w, const QString& code)
    {
        // Ticking the item's checkbox in column 0 is how a category is chosen in the editor;
        // several ticks add up.
        item_of(w.tree(), code)->setCheckState(0, Qt::Checked);
    }

    std::unique_ptr<PartnerListWindow> list;
};

// ---------------------------------------------------------------- widget-free

TEST(PartnerConditions, category_code_is_the_last_eight_characters_of_the_padded_code)
{
    // Each code is left-padded with zeros and the last eight characters kept: "3" becomes
    // 00000003, "-1" keeps its minus sign as 000000-1, and the nine-character 123456789 loses its
    // first digit to give 23456789.
    const QList<QPair<QString, QString>> cases{{"12", "00000012"},
                                               {"3", "00000003"},
                                               {"-1", "000000-1"},
                                               {"-6", "000000-6"},
                                               {"123456789", "23456789"}};
    for (const auto& [code, expected] : cases)
        EXPECT_EQ(partner_category_code(code), expected) << code.toStdString();
    // Membership is a substring test on the packed text: "-6" pads to 000000-6, which occurs
    // inside 0000000-6 even without a trailing #. The second case fails because "1" pads to
    // 00000001, which 00000012# does not hold.
    EXPECT_TRUE(partner_in_category(QStringLiteral("0000000-6"), QStringLiteral("-6")));
    EXPECT_FALSE(partner_in_category(QStringLiteral("00000012#"), QStringLiteral("1")));
}

TEST(PartnerConditions, ticked_categories_are_written_last_first)
{
    // Pairs are given as 3 then 12, and both texts come out reversed, each entry closed by #; an
    // empty list gives empty codes.
    const PartnerCategoryTexts t =
        partner_category_texts({{QStringLiteral("3"), QStringLiteral("商家")}, {QStringLiteral("12"), QStringLiteral("厂家")}});
    EXPECT_EQ(t.codes, QStringLiteral("00000012#00000003#"));
    EXPECT_EQ(t.names, QStringLiteral("厂家#商家#"));
    EXPECT_TRUE(partner_category_texts({}).codes.isEmpty());
}

TEST(PartnerConditions, only_categories_and_the_two_roots_have_a_list_condition)
{
    // A real category filters LBBM with a like on its padded code, escaped with a backslash, and
    // also hides stopped partners; "0", "-2" and an empty code give no condition, while the -6
    // root does.
    EXPECT_EQ(partner_category_condition(QStringLiteral("12")),
              QStringLiteral("LBBM like '%00000012%' escape '\\' and XS <> '真'"));
    EXPECT_FALSE(partner_category_condition(QStringLiteral("-6")).isEmpty());
    EXPECT_TRUE(partner_category_condition(QStringLiteral("0")).isEmpty());
    EXPECT_TRUE(partner_category_condition(QStringLiteral("-2")).isEmpty());
    EXPECT_TRUE(partner_category_condition(QString()).isEmpty());
}

// ---------------------------------------------------------------- list

TEST_F(PartnerTest, a_category_lists_only_the_partners_ticked_on_it)
{
    // Category 20 sits under 3, yet 乙, ticked only on 20, is not listed under 3: a category lists
    // the partners whose LBBM holds its own code, not those of its subcategories. 停 is stopped, so
    // it is never listed, and 丁's LBBM without a trailing # still lists it under -6.
    const QString a = add_category(3, QStringLiteral("商家"), "-1", 1);
    add_category(12, QStringLiteral("厂家"), "-1", 2);
    add_category(20, QStringLiteral("商家下级"), a, 1);
    add_partner(QStringLiteral("甲"), QStringLiteral("00000003#"));
    add_partner(QStringLiteral("乙"), QStringLiteral("00000020#"));
    add_partner(QStringLiteral("丙"), QStringLiteral("000000-1#"));
    add_partner(QStringLiteral("丁"), QStringLiteral("0000000-6"));
    add_partner(QStringLiteral("戊"), QStringLiteral("00000012#00000003#"));
    add_partner(QStringLiteral("停"), QStringLiteral("00000003#"), QStringLiteral("真"));
    open_list();

    const QList<QPair<QString, QStringList>> cases{
        {"3", {QStringLiteral("甲"), QStringLiteral("戊")}},
        {"12", {QStringLiteral("戊")}},
        {"20", {QStringLiteral("乙")}},
        {"-1", {QStringLiteral("丙")}},
        {"-6", {QStringLiteral("丁")}},
    };
    // 戊 is ticked on both 12 and 3, so it appears under each of them.
    for (const auto& [code, names] : cases) {
        choose(code);
        EXPECT_EQ(listed_names(), names) << code.toStdString();
    }
    // After switching between categories the page offset is back at zero.
    EXPECT_EQ(g_partner_list_offset, 0);
}

TEST_F(PartnerTest, stopped_partners_and_the_remark_in_the_two_searches)
{
    add_category(3, QStringLiteral("商家"), "-1", 1);
    add_partner(QStringLiteral("张家电"), QStringLiteral("00000003#"));
    add_partner(QStringLiteral("张停用"), QStringLiteral("00000003#"), QStringLiteral("真"));
    add_partner(QStringLiteral("李备注"), QStringLiteral("000000-1#"), QStringLiteral("假"), QStringLiteral("张老板介绍"));
    add_partner(QStringLiteral("王电话"), QStringLiteral("000000-1#"), QStringLiteral("假"), QString(),
                QStringLiteral("张-021"));
    open_list();
    auto* quick = list->findChild<QLineEdit*>(QStringLiteral("编辑框_快速查询"));
    auto* words = list->findChild<QLineEdit*>(QStringLiteral("编辑框_关键字"));
    auto* in_category = list->findChild<QCheckBox*>(QStringLiteral("选择框_当前类别"));
    auto* stopped = list->findChild<QCheckBox*>(QStringLiteral("选择框_包含停用"));
    ASSERT_TRUE(quick && words && in_category && stopped);
    EXPECT_EQ(quick->placeholderText(), QStringLiteral("按下回车键开始查询"));

    // The quick search finds 张 in the name and in the phone GDDH (王电话 holds it only there) but not
    // in the remark BZ, and it leaves out the stopped partner.
    quick->setText(QStringLiteral("张"));
    list->quick_search_partners();
    EXPECT_EQ(listed_names(), (QStringList{QStringLiteral("张家电"), QStringLiteral("王电话")}));

    // The keyword search also looks in BZ, so 李备注 is found; stopped partners stay out until their
    // box is ticked.
    words->setText(QStringLiteral("张"));
    list->search_partners();
    EXPECT_EQ(listed_names(),
              (QStringList{QStringLiteral("张家电"), QStringLiteral("李备注"), QStringLiteral("王电话")}));
    stopped->setChecked(true);
    list->search_partners();
    EXPECT_EQ(listed_names(), (QStringList{QStringLiteral("张家电"), QStringLiteral("张停用"),
                                           QStringLiteral("李备注"), QStringLiteral("王电话")}));
    // With the current-category box ticked only partners in category 3 are searched, and the
    // stopped one is included because that box is still ticked.
    choose("3");
    in_category->setChecked(true);
    list->search_partners();
    EXPECT_EQ(listed_names(), (QStringList{QStringLiteral("张家电"), QStringLiteral("张停用")}));
}

TEST_F(PartnerTest, a_quote_percent_or_underscore_finds_exactly_the_partners_holding_it)
{
    // _ and % are like wildcards: the near-miss names 50Xoff and xzy would also match an unescaped
    // pattern, and A'B exercises quoting. Each text must find exactly one partner in both
    // searches, and no prompt may be shown along the way.
    for (const char* name : {"A'B", "50%off", "50Xoff", "x_y", "xzy", "plain"})
        add_partner(QString::fromUtf8(name), QStringLiteral("000000-1#"));
    open_list();
    auto* quick = list->findChild<QLineEdit*>(QStringLiteral("编辑框_快速查询"));
    auto* words = list->findChild<QLineEdit*>(QStringLiteral("编辑框_关键字"));
    const QList<QPair<QString, QString>> cases{{"'", "A'B"}, {"%", "50%off"}, {"_", "x_y"}};
    for (const auto& [text, name] : cases) {
        quick->setText(text);
        list->quick_search_partners();
        EXPECT_EQ(listed_names(), QStringList{name}) << text.toStdString();
        words->setText(text);
        list->search_partners();
        EXPECT_EQ(listed_names(), QStringList{name}) << text.toStdString();
    }
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(PartnerTest, the_category_menu_offers_what_each_kind_of_node_allows)
{
    const QString a = add_category(3, QStringLiteral("甲"), "-1", 1);
    add_category(4, QStringLiteral("乙"), "-1", 5);
    add_category(5, QStringLiteral("丙"), "-1", 9);
    add_category(6, QStringLiteral("甲下"), a, 1);
    open_list();
    const QStringList all{"新增同级分类", "新增下级分类", "重命名", "删除", "移动...", "向上移动", "向下移动"};
    // The -1 root allows only adding a child and the -6 root allows nothing; delete needs a
    // category without children, moving up needs a previous sibling and moving down a next one.
    const QList<QPair<QString, QStringList>> cases{
        {"-1", {"新增下级分类"}},
        {"-6", {}},
        {"3", {"新增同级分类", "新增下级分类", "重命名", "移动...", "向下移动"}},  // first, with a child
        {"4", {"新增同级分类", "新增下级分类", "重命名", "删除", "移动...", "向上移动", "向下移动"}},
        {"5", {"新增同级分类", "新增下级分类", "重命名", "删除", "移动...", "向上移动"}},  // last
        {"6", {"新增同级分类", "新增下级分类", "重命名", "删除", "移动..."}},  // an only child
    };
    for (const auto& [code, enabled] : cases) {
        choose(code);
        // prepare_category_menu sets each action's enabled state for the current node without
        // showing the menu; actions are then looked up by their captions.
        list->prepare_category_menu();
        QStringList shown;
        for (const QString& caption : all)
            if (list->category_action(caption)->isEnabled())
                shown << caption;
        EXPECT_EQ(shown, enabled) << code.toStdString();
    }
}

TEST_F(PartnerTest, categories_are_renamed_moved_and_deleted_only_when_empty)
{
    const QString a = add_category(3, QStringLiteral("甲"), "-1", 1);
    const QString b = add_category(4, QStringLiteral("乙"), "-1", 2);
    add_category(6, QStringLiteral("甲下"), a, 1);
    add_category(7, QStringLiteral("空"), "-1", 3);
    add_partner(QStringLiteral("停用的"), QStringLiteral("00000004#"), QStringLiteral("真"));
    open_list();

    // Rename: an empty label changes nothing; a quote is stored as typed.
    EXPECT_FALSE(list->rename_partner_category(item_of(list->tree(), a), QString()));
    // Renaming returns false for an empty label and leaves the name as it was; a real name is
    // stored in MC exactly as typed, quote included.
    EXPECT_TRUE(list->rename_partner_category(item_of(list->tree(), a), QStringLiteral("O'甲")));
    EXPECT_EQ(field(QStringLiteral("select MC from khlbsj where XMBH='3'")), QStringLiteral("O'甲"));

    // Down: 甲 goes below 乙 and stays highlighted.
    choose(a);
    // 甲 and 乙 swap places, so 乙 becomes the first child of the first top-level node, and 甲 stays
    // the current node.
    list->move_category_down();
    EXPECT_EQ(list->current_category_code(), a);
    EXPECT_EQ(list->tree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("乙"));

    // Three deletes in turn: 甲 has the child 甲下, 乙 is held by a partner that is stopped (stopped
    // partners still count), and 空 is empty, so only the last reaches the confirmation accepted
    // just before it.
    choose(a);
    list->delete_partner_category();
    choose(b);
    list->delete_partner_category();  // a stopped partner still holds it
    choose("7");
    prompts->accept();
    list->delete_partner_category();
    EXPECT_EQ(prompts->texts(), (QStringList{"此类别下还有子类别,不能删除!", "此类别下还有客户资料,不能删除!",
                                             "确定删除选定的类别名称吗？"}));
    // Only category 7 is gone, and -1 keeps two children, 甲下 remaining under 甲.
    EXPECT_EQ(field(QStringLiteral("select group_concat(XMBH) from (select XMBH from khlbsj order by ID)")),
              QStringLiteral("3,4,6"));
    EXPECT_EQ(item_of(list->tree(), "-1")->childCount(), 2);
}

TEST_F(PartnerTest, a_referenced_or_locked_partner_is_not_deleted)
{
    const QString used = add_partner(QStringLiteral("有单据"), QStringLiteral("000000-1#"));
    add_partner(QStringLiteral("锁定的"), QStringLiteral("000000-1#"), "假", {}, {}, QStringLiteral("真"));
    add_partner(QStringLiteral("可删除"), QStringLiteral("000000-1#"));
    // A wxsj row whose JSDWID names the partner is related data that blocks its deletion.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (KID, BH, JSDWID) values ('1', 'W1', ?)"), {used}));
    open_list();
    choose("-1");
    for (const char* name : {"有单据", "锁定的", "可删除"}) {
        select_partner_row(QString::fromUtf8(name));
        // An accept is queued only for the deletable partner, whose deletion asks for
        // confirmation; the other two are refused with a message.
        if (QString::fromUtf8(name) == QStringLiteral("可删除"))
            prompts->accept();
        list->run_partner_toolbar(QStringLiteral("删除"));
    }
    EXPECT_EQ(prompts->texts(), (QStringList{"此记录还有相关数据，不能删除或设置期初！",
                                             "删除失败，此记录设置为不可删除！", "是否确认删除数据？"}));
    // The refused rows stay in the grid and only the deleted row leaves both the grid and the
    // table.
    EXPECT_EQ(listed_names(), (QStringList{QStringLiteral("有单据"), QStringLiteral("锁定的")}));
    EXPECT_EQ(partner_count(), 2);
}

TEST_F(PartnerTest, pages_follow_the_condition_shown_and_a_header_click_sorts_both_ways)
{
    for (const char* name : {"c", "a", "e", "b", "d"})
        add_partner(QString::fromLatin1(name), QStringLiteral("000000-1#"));
    // Two rows per page over five partners: the next page moves the offset from 0 to 2.
    g_page_size = 2;
    open_list();
    choose("-1");
    list->show_next_page();
    EXPECT_EQ(g_partner_list_offset, 2);
    // The second page shows e and b, the third and fourth inserted, so rows here follow insertion
    // order, not the name.
    EXPECT_EQ(listed_names(), (QStringList{"e", "b"}));
    list->show_next_page();
    // The last page holds just d; stepping back returns the offset to 2 and shows the same two
    // rows.
    EXPECT_EQ(listed_names(), QStringList{"d"});
    list->show_previous_page();
    EXPECT_EQ(g_partner_list_offset, 2);
    EXPECT_EQ(listed_names(), (QStringList{"e", "b"}));

    const int name_column = static_cast<int>(g_partner_list_fields.indexOf(QStringLiteral("MC")));
    // With the direction set to 1 beforehand, a header click sorts the shown page ascending (b
    // before e) and flips the direction to 0; a second click sorts it descending. Only the rows of
    // the current page are reordered: a sort over all five would have shown other names at offset
    // 2.
    g_partner_sort_direction = 1;
    list->sort_partner_list(name_column);
    EXPECT_EQ(listed_names(), (QStringList{"b", "e"}));
    EXPECT_EQ(g_partner_sort_direction, 0);
    list->sort_partner_list(name_column);
    EXPECT_EQ(listed_names(), (QStringList{"e", "b"}));
    EXPECT_EQ(list->grid()->cell_text(1, 0), QStringLiteral("1"));  // the running number stays
}

TEST_F(PartnerTest, the_splitter_snaps_to_33_and_keeps_its_place)
{
    // A stored width of 10 under section khsj, key fgt1, comes up as 33 when the list is shown.
    write_ini(g_config_path, QStringLiteral("khsj"), QStringLiteral("fgt1"), QStringLiteral("10"));
    open_list().show();
    EXPECT_EQ(list->splitter()->sizes().first(), 33);
    // Storing 10 also ends at 33, and 33 is what is written back to the ini file; a width of 180
    // is kept and restored when a new list opens.
    list->store_partner_splitter(10);
    EXPECT_EQ(list->splitter()->sizes().first(), 33);
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("khsj"), QStringLiteral("fgt1")), QStringLiteral("33"));
    list->store_partner_splitter(180);
    list.reset();
    open_list().show();
    EXPECT_EQ(list->splitter()->sizes().first(), 180);
}

TEST_F(PartnerTest, moving_selected_partners_hands_their_ids_and_the_category_to_the_move_dialog)
{
    add_category(3, QStringLiteral("甲"), "-1", 1);
    const QString p1 = add_partner(QStringLiteral("一"), QStringLiteral("00000003#"));
    add_partner(QStringLiteral("二"), QStringLiteral("00000003#"));
    const QString p3 = add_partner(QStringLiteral("三"), QStringLiteral("00000003#"));
    QStringList ids;
    QString mode, table;
    // The registered MoveToDialog copies the globals the list sets before opening it, then retags
    // partners 1 and 3 to category -1 and returns null, so the list's reload after the dialog can
    // be checked.
    register_window(QStringLiteral("MoveToDialog"), [&](const WindowRequest&) {
        ids = g_move_ids;
        mode = g_move_mode;
        table = g_move_tree_table;
        g_database.execute(QStringLiteral("update khsj set LBBM='000000-1#' where ID in (?, ?)"), {p1, p3});
        return nullptr;
    });
    open_list();
    choose("3");
    // Grid rows 1 and 3 are selected together (row 0 is the header), which are the first and third
    // partners.
    list->grid()->selectRow(1);
    list->grid()->selectionModel()->select(list->grid()->model()->index(3, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->move_partners_to_category();
    // The dialog gets the selected IDs in row order, the current category code as the mode and the
    // category table name; after it returns the list is reloaded, leaving only 二 under category 3.
    EXPECT_EQ(ids, (QStringList{p1, p3}));
    EXPECT_EQ(mode, QStringLiteral("3"));
    EXPECT_EQ(table, QStringLiteral("khlbsj"));
    EXPECT_EQ(listed_names(), QStringList{QStringLiteral("二")});
}

TEST_F(PartnerTest, print_previews_the_list_as_shown)
{
    add_partner(QStringLiteral("张三"), QStringLiteral("000000-1#"));
    open_list();
    DataGrid* printed = nullptr;
    QString title;
    // The preview handler receives the list's grid itself and the window caption as its title.
    set_grid_preview_handler([&](DataGrid* grid, const QString& t) {
        printed = grid;
        title = t;
    });
    list->run_partner_toolbar(QStringLiteral("打印"));
    EXPECT_EQ(printed, list->grid());
    EXPECT_EQ(title, QStringLiteral("企业往来对象"));
}

// ---------------------------------------------------------------- edit window

TEST_F(PartnerTest, windows_show_their_captions_and_control_names)
{
    // register_admin_windows adds both window names to the registry, which is what lets the list
    // open its editor by name.
    register_admin_windows();
    for (const char* name : {"PartnerListWindow", "PartnerEditWindow"})
        EXPECT_TRUE(window_registered(QString::fromUtf8(name))) << name;
    open_list().show();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("企业往来对象"));
    auto* pages = list->findChild<QTabWidget*>(QStringLiteral("选择夹1"));
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->tabText(0), QStringLiteral("客户浏览"));
    EXPECT_EQ(pages->tabText(1), QStringLiteral(" 搜索 "));
    EXPECT_TRUE(list->findChild<DataGrid*>(QStringLiteral("高级表格1")));
    EXPECT_EQ(list->tree()->topLevelItem(0)->text(0), QStringLiteral("所有分类"));
    EXPECT_EQ(list->tree()->topLevelItem(1)->text(0), QStringLiteral("维修自分类"));

    PartnerEditWindow w(QStringLiteral("新增"));
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("单位信息编辑"));
    EXPECT_EQ(w.tree(), w.findChild<QTreeWidget*>(QStringLiteral("树型框单位编辑")));
    // A new partner's number is proposed before anything is typed; with no partners saved yet it
    // is KH00001.
    EXPECT_EQ(w.box(QStringLiteral("BH"))->text(), QStringLiteral("KH00001"));
    QStringList tabs;
    for (QTabWidget* t : w.findChildren<QTabWidget*>())
        for (int i = 0; i < t->count(); ++i)
            tabs << t->tabText(i);
    // Tab texts are gathered from every tab widget and sorted, so the check does not depend on how
    // the pages are nested.
    tabs.sort();
    EXPECT_EQ(tabs, (QStringList{"其它", "单位分类", "备注", "常规"}));
    QStringList buttons;
    for (QPushButton* b : w.findChildren<QPushButton*>())
        buttons << b->text();
    EXPECT_EQ(buttons, (QStringList{"保存新增", "保存", "取消"}));
}

TEST_F(PartnerTest, saving_without_a_name_or_category_or_with_a_taken_number_stores_nothing)
{
    add_category(3, QStringLiteral("甲"), "-1", 1);
    add_partner(QStringLiteral("已有"), QStringLiteral("00000003#"));  // number T已有
    // The klb row for khsj holds the numbering counter; a refused save must leave it as it was.
    const QString counter = field(QStringLiteral("select NO from klb where KMC='khsj'"));
    PartnerEditWindow w(QStringLiteral("新增"));
    // What the save refuses to leave empty is marked as required beforehand.
    const QLabel* category_caption = w.findChild<QLabel*>(QStringLiteral("标签_分类设置"));
    ASSERT_TRUE(category_caption);
    EXPECT_TRUE(category_caption->text().contains(QStringLiteral("必选"))) << category_caption->text().toStdString();
    // The refusals come in order: no name, then no category, then a number another partner already
    // has; rejecting that last prompt declines automatic numbering, so nothing is saved.
    EXPECT_FALSE(w.save_partner());
    w.box(QStringLiteral("MC"))->setText(QStringLiteral("无分类"));
    EXPECT_FALSE(w.save_partner());
    tick(w, "3");
    w.box(QStringLiteral("BH"))->setText(QStringLiteral("T已有"));
    prompts->reject();
    EXPECT_FALSE(w.save_partner());
    EXPECT_EQ(prompts->texts(), (QStringList{"姓名必须输入!", "请选择分类！",
                                             "编号不能重复，请重新输入唯一的编号！\r\n\r\n是否使用系统自动编号功能？"}));
    EXPECT_EQ(partner_count(), 1);
    EXPECT_EQ(field(QStringLiteral("select NO from klb where KMC='khsj'")), counter);
    EXPECT_TRUE(g_partner_edit_id.isEmpty());
}

TEST_F(PartnerTest, a_failing_counter_update_leaves_no_new_partner)
{
    // The trigger makes every update of klb abort, so the counter step of the save fails with the
    // message counter locked.
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "create trigger klb_fails before update on klb begin select raise(abort, 'counter locked'); end")));
    PartnerEditWindow w(QStringLiteral("新增"));
    w.box(QStringLiteral("MC"))->setText(QStringLiteral("计数失败"));
    tick(w, "-1");
    EXPECT_FALSE(w.save_partner_and_close());
    // Whatever the order of the save's steps, no partner row, no edit id and no open transaction
    // may remain, and exactly one prompt names the table and carries the database's message.
    EXPECT_EQ(partner_count(), 0);
    EXPECT_TRUE(g_partner_edit_id.isEmpty());
    EXPECT_FALSE(g_database.in_transaction());
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("[klb] 数据保存出错啦！")));
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("counter locked")));
    EXPECT_NE(w.result(), QDialog::Accepted);
}

TEST_F(PartnerTest, categories_3_and_12_give_lbbm_12_then_3_and_list_under_both)
{
    add_category(3, QStringLiteral("商家"), "-1", 1);
    add_category(12, QStringLiteral("厂家"), "-1", 2);
    PartnerEditWindow w(QStringLiteral("新增"));
    w.box(QStringLiteral("MC"))->setText(QStringLiteral("张三电器"));
    // Typing the name fills PYBM with the initials of its pinyin.
    EXPECT_EQ(w.box(QStringLiteral("PYBM"))->text(), QStringLiteral("zsdq"));
    tick(w, "12");
    tick(w, "3");
    ASSERT_TRUE(w.save_partner());
    // LBBM lists 12 before 3 and LBMC the names in the same order, ZDRQ is the business date and
    // the number is the proposed KH00001; the counter then stands at 1.
    EXPECT_EQ(field(QStringLiteral("select LBBM || '|' || LBMC || '|' || ZDRQ || '|' || BH from khsj where ID=?"),
                    {g_partner_edit_id}),
              QStringLiteral("00000012#00000003#|厂家#商家#|2026-07-05|KH00001"));
    EXPECT_EQ(field(QStringLiteral("select NO from klb where KMC='khsj'")), QStringLiteral("1"));
    open_list();
    for (const char* code : {"3", "12"}) {
        choose(QString::fromLatin1(code));
        EXPECT_EQ(listed_names(), QStringList{QStringLiteral("张三电器")}) << code;
    }
}

TEST_F(PartnerTest, save_and_new_twice_keeps_categories_lock_stop_and_account_holder)
{
    add_category(3, QStringLiteral("商家"), "-1", 1);
    PartnerEditWindow w(QStringLiteral("新增"));
    w.box(QStringLiteral("MC"))->setText(QStringLiteral("第一家"));
    w.box(QStringLiteral("LXR"))->setText(QStringLiteral("王五"));
    w.box(QStringLiteral("ZH"))->setText(QStringLiteral("户名"));
    tick(w, "3");
    // Locked and stopped are set on the first partner; after save-and-new these, the ticked
    // category and the account holder ZH carry over to the second, while the name and the contact
    // LXR are cleared.
    w.locked_box()->setChecked(true);
    w.stopped_box()->setChecked(true);
    ASSERT_TRUE(w.save_partner_and_new());
    EXPECT_EQ(w.tag(), QStringLiteral("新增"));
    EXPECT_TRUE(g_partner_edit_id.isEmpty());
    // The number moves on to KH00002 because the counter advanced with the first save.
    EXPECT_EQ(w.box(QStringLiteral("BH"))->text(), QStringLiteral("KH00002"));
    EXPECT_TRUE(w.box(QStringLiteral("MC"))->text().isEmpty());
    EXPECT_TRUE(w.box(QStringLiteral("LXR"))->text().isEmpty());
    w.box(QStringLiteral("MC"))->setText(QStringLiteral("第二家"));
    ASSERT_TRUE(w.save_partner_and_new());

    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select BH, MC, LXR, ZH, LBBM, XT, XS from khsj order by ID")));
    QStringList rows;
    while (rs.next())
        rows << QStringList{rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(5), rs.text(6)}.join('|');
    // The second row has an empty LXR but every carried field matches the first; each save shows
    // one 保存成功 prompt.
    EXPECT_EQ(rows, (QStringList{"KH00001|第一家|王五|户名|00000003#|真|真", "KH00002|第二家||户名|00000003#|真|真"}));
    EXPECT_EQ(prompts->texts(), (QStringList{"保存成功", "保存成功"}));
}

TEST_F(PartnerTest, the_open_list_numbers_counts_and_names_the_category_of_new_partners)
{
    add_category(3, QStringLiteral("商家"), "-1", 1);
    add_category(12, QStringLiteral("厂家"), "-1", 2);
    add_partner(QStringLiteral("老客户"), QStringLiteral("00000003#"));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update khsj set LBMC='商家#' where MC='老客户'")));
    open_list();
    choose("3");
    // last_row is the last data row, which here equals the number of partners listed under 3.
    const int rows = list->grid()->last_row();
    auto* label = list->findChild<QLabel*>(QStringLiteral("标签_信息"));
    ASSERT_TRUE(label);
    ASSERT_TRUE(label->text().startsWith(QStringLiteral("共计：%1条").arg(rows))) << label->text().toStdString();
    PartnerEditWindow w(QStringLiteral("新增"));
    // The editor is opened directly, not from the list, yet each save-and-new adds a row to the
    // open list.
    for (const QString& name : {QStringLiteral("第一家"), QStringLiteral("第二家")}) {
        w.box(QStringLiteral("MC"))->setText(name);
        tick(w, "12");
        tick(w, "3");
        ASSERT_TRUE(w.save_partner_and_new());
    }
    // New rows go to the top: the old partner ends on the last row, the running numbers in column
    // 0 are renumbered 1..n, and the label's count grows by two.
    ASSERT_EQ(list->grid()->last_row(), rows + 2);
    for (int r = 1; r <= list->grid()->last_row(); ++r)
        EXPECT_EQ(list->grid()->cell_text(r, 0), QString::number(r));
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("共计：%1条").arg(rows + 2))) << label->text().toStdString();
    const int category = g_partner_list_fields.indexOf(QStringLiteral("LBMC"));
    ASSERT_GT(category, 0);
    // The category column shows LBMC with each # turned into 、 and the trailing one dropped:
    // 厂家#商家# shows as 厂家、商家, 商家# as 商家.
    EXPECT_EQ(list->grid()->cell_text(1, category), QStringLiteral("厂家、商家"));
    EXPECT_EQ(list->grid()->cell_text(rows + 2, category), QStringLiteral("商家"));
}

TEST_F(PartnerTest, an_edited_partner_round_trips_its_texts_and_refreshes_the_list_row)
{
    add_category(3, QStringLiteral("商家"), "-1", 1);
    add_category(12, QStringLiteral("厂家"), "-1", 2);
    const QString id = add_partner(QStringLiteral("旧名"), QStringLiteral("00000012#"));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update khsj set DJ='老客户', DWLX='进货', BZ='备注' where ID=?"), {id}));
    open_list();
    choose("12");
    select_partner_row(QStringLiteral("旧名"));
    // A quote, a percent sign and a character outside the Basic Multilingual Plane check that name
    // and remark are stored and read back unchanged.
    const QString tricky = QStringLiteral("O'Brien 100% 😀");
    on_edit_window([&](PartnerEditWindow& w) {
        EXPECT_EQ(w.tag(), QStringLiteral("修改"));
        EXPECT_EQ(w.box(QStringLiteral("MC"))->text(), QStringLiteral("旧名"));
        EXPECT_EQ(w.grade_combo()->currentText(), QStringLiteral("老客户"));  // not in the list: kept
        EXPECT_EQ(w.kind_combo()->currentText(), QStringLiteral("进货单"));  // the first kind beginning with it
        EXPECT_EQ(w.remark_box()->toPlainText(), QStringLiteral("备注"));
        EXPECT_EQ(item_of(w.tree(), "12")->checkState(0), Qt::Checked);
        EXPECT_EQ(item_of(w.tree(), "3")->checkState(0), Qt::Unchecked);
        w.box(QStringLiteral("MC"))->setText(tricky);
        w.remark_box()->setPlainText(tricky);
        EXPECT_TRUE(w.save_partner_and_close());
    });
    // The toolbar's 修改 opens the registered editor for the selected row, so the script runs inside
    // this call.
    list->run_partner_toolbar(QStringLiteral("修改"));
    // DJ keeps its value and ZDRQ stays null, since an edit does not set it.
    EXPECT_EQ(field(QStringLiteral("select MC || '|' || BZ || '|' || DJ || '|' || ifnull(ZDRQ,'-') from khsj where ID=?"), {id}),
              tricky + QLatin1Char('|') + tricky + QStringLiteral("|老客户|-"));
    EXPECT_EQ(listed_names(), QStringList{tricky});
    EXPECT_EQ(partner_count(), 1);
}

TEST_F(PartnerTest, an_edit_of_a_partner_another_computer_deleted_is_refused_and_keeps_the_typing)
{
    add_category(12, QStringLiteral("厂家"), "-1", 2);
    const QString id = add_partner(QStringLiteral("旧名"), QStringLiteral("00000012#"));
    open_list();
    choose("12");
    select_partner_row(QStringLiteral("旧名"));
    on_edit_window([&](PartnerEditWindow& w) {
        w.box(QStringLiteral("MC"))->setText(QStringLiteral("新名"));
        // The other computer deletes the partner while the editor is open.
        ASSERT_TRUE(g_database.execute(QStringLiteral("delete from khsj where ID=?"), {id}));
        // Prompts from opening the editor are dropped, so only the save's refusal is compared.
        prompts->shown.clear();
        EXPECT_FALSE(w.save_partner_and_close());
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此记录已被其他电脑删除，不能保存！")});
        EXPECT_EQ(w.box(QStringLiteral("MC"))->text(), QStringLiteral("新名"));
    });
    list->run_partner_toolbar(QStringLiteral("修改"));
    // The refused save does not bring the deleted row back: khsj stays empty.
    EXPECT_EQ(partner_count(), 0);
}

TEST_F(PartnerTest, a_new_partner_from_the_list_is_ticked_on_its_category_and_listed_first)
{
    add_category(3, QStringLiteral("商家"), "-1", 1);
    add_partner(QStringLiteral("老的"), QStringLiteral("00000003#"));
    open_list();
    choose("3");
    on_edit_window([&](PartnerEditWindow& w) {
        EXPECT_EQ(w.tag(), QStringLiteral("新增"));
        // A new partner's editor comes with the list's current category ticked and the -1 root
        // unticked.
        EXPECT_EQ(item_of(w.tree(), "3")->checkState(0), Qt::Checked);
        EXPECT_EQ(item_of(w.tree(), "-1")->checkState(0), Qt::Unchecked);
        w.box(QStringLiteral("MC"))->setText(QStringLiteral("新的"));
        EXPECT_TRUE(w.save_partner_and_close());
    });
    list->run_partner_toolbar(QStringLiteral("新增"));
    // The new partner is listed first and made the current row.
    EXPECT_EQ(listed_names(), (QStringList{QStringLiteral("新的"), QStringLiteral("老的")}));
    EXPECT_EQ(list->grid()->currentRow(), 1);
}

}  // namespace
