/*
 * Tests drive each finance window through its named child widgets, toolbar actions and public
 * slots against the fixture's database, then check grid rows, kjkm rows and the prompts shown.
 * Each test arranges data with add_subject, post, set_opening and the g_ globals before building
 * the window, because the windows read them while they are built or initialised. When
 * record_windows lists a window, opening it adds a "name:tag:..." line to opened, which the tests
 * compare. Confirmations are answered ahead of time with prompts->accept, and date range dialogs
 * with answer_date_range, where empty texts stand for a cancelled dialog.
 */
#include "finance_fixture.h"

#include "app_frame/code_tree.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_print.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "finance/account_books.h"
#include "finance/account_ledger_window.h"
#include "finance/account_list_window.h"
#include "finance/chart_of_accounts_window.h"
#include "finance/income_expense_category_window.h"
#include "finance/income_expense_list_window.h"
#include "finance/subject_edit_window.h"
#include "finance/subject_editing.h"
#include "storage/database.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <tuple>

namespace {

// The account boxes the rights editor writes for every account there is, the
// refused one unticked (the family limited, an account not carried is refused).
QString accounts_ticked_but(const QString& refused)
{
    RecordSet rs;
    QString rights = QStringLiteral("#");
    // If the query fails the result is only "#", which has no account boxes at all.
    if (rs.open(QStringLiteral("select ID from kjkm")))
        while (rs.next())
            rights += QStringLiteral("912") + rs.text(0) + (rs.text(0) == refused ? QStringLiteral("=0#") : QStringLiteral("=1#"));
    return rights;
}

// Collects column 0 of every item in the iterator's depth-first order, parents before their
// children, so one flat list mixes groups and accounts. The const_cast is needed because
// QTreeWidgetItemIterator only takes a non-const tree.
QStringList tree_texts(const QTreeWidget* tree)
{
    QStringList texts;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
        texts << (*it)->text(0);
    return texts;
}

void click_toolbar(QWidget* window, const char16_t* toolbar, const char16_t* action)
{
    // The toolbar is found by its object name, then the action by its own object name among the
    // toolbar's children.
    QAction* a = child<QToolBar>(window, toolbar)->findChild<QAction*>(QString::fromUtf16(action));
    // A missing action fails the test and names the action that was looked for.
    ASSERT_TRUE(a) << QString::fromUtf16(action).toStdString();
    a->trigger();
}

// ------------------------------------------------------------------ subject editor

using SubjectEditor = FinanceTest;

TEST_F(SubjectEditor, new_subject_typed_in_chinese_and_saved)
{
    // A negative edit ID names the parent of a new subject. With -3 the editor shows the parent's
    // code 6051 and the next free suffix 001, and the saved row carries FXMBH 3.
    g_subject_edit_id = QStringLiteral("-3");
    SubjectEditWindow editor(QStringLiteral("新增"));
    ASSERT_TRUE(editor.init_subject_editor());
    editor.show();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("科目编辑"));
    EXPECT_EQ(child<QLineEdit>(&editor, u"编号编辑框")->text(), QStringLiteral("6051"));
    EXPECT_EQ(child<QLineEdit>(&editor, u"编辑框1")->text(), QStringLiteral("001"));
    // Box 2 stays hidden here because no brand is set; the brand test shows when it appears.
    EXPECT_FALSE(child<QCheckBox>(&editor, u"选择框2")->isVisible());
    type_text(child<QLineEdit>(&editor, u"项目名编辑框"), QStringLiteral("上门维修费"));
    type_text(child<QLineEdit>(&editor, u"备注编辑框"), QStringLiteral("含税"));
    child<QCheckBox>(&editor, u"选择框1")->setChecked(true);
    child<QPushButton>(&editor, u"保存")->click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    // A successful save sets g_subject_saved to 1, which callers read to know they must refresh.
    EXPECT_EQ(g_subject_saved, 1);
    // The code is stored whole as parent code plus suffix, 6051 + 001, and the ticked box 1 is
    // stored in XS as 真.
    EXPECT_EQ(value(QStringLiteral("select BH||'|'||MC||'|'||BZ||'|'||XS||'|'||FXMBH from kjkm where ID>283")),
              QStringLiteral("6051001|上门维修费|含税|真|3"));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(SubjectEditor, save_and_new_after_an_edit_makes_a_sibling)
{
    const QString first = add_subject(QStringLiteral("6402001"), QStringLiteral("房租"), QStringLiteral("4"));
    g_subject_edit_id = first;
    SubjectEditWindow editor(QStringLiteral("修改"));
    ASSERT_TRUE(editor.init_subject_editor());
    editor.show();
    // In edit mode the code box holds the full code and the suffix box is hidden.
    EXPECT_EQ(child<QLineEdit>(&editor, u"编号编辑框")->text(), QStringLiteral("6402001"));
    EXPECT_FALSE(child<QLineEdit>(&editor, u"编辑框1")->isVisible());
    EXPECT_EQ(g_subject_record_id, first);

    child<QLineEdit>(&editor, u"项目名编辑框")->setText(QStringLiteral("房租水电"));
    // Save and new first updates the edited row. It then switches the editor to 新增 under the same
    // parent 4, showing code 6402 with the next suffix 002 and an empty name.
    child<QPushButton>(&editor, u"保存新增")->click();
    EXPECT_EQ(value(QStringLiteral("select MC from kjkm where ID=?"), {first}), QStringLiteral("房租水电"));
    EXPECT_EQ(editor.tag(), QStringLiteral("新增"));
    EXPECT_EQ(child<QLineEdit>(&editor, u"编号编辑框")->text(), QStringLiteral("6402"));
    EXPECT_EQ(child<QLineEdit>(&editor, u"编辑框1")->text(), QStringLiteral("002"));
    EXPECT_TRUE(child<QLineEdit>(&editor, u"项目名编辑框")->text().isEmpty());
    EXPECT_EQ(g_subject_saved, 1);

    type_text(child<QLineEdit>(&editor, u"项目名编辑框"), QStringLiteral("电话费"));
    child<QPushButton>(&editor, u"保存")->click();
    // The second subject takes suffix 002 and sort order 2 under parent 4.
    EXPECT_EQ(value(QStringLiteral("select BH||'|'||FXMBH||'|'||PX from kjkm where MC='电话费'")),
              QStringLiteral("6402002|4|2"));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(SubjectEditor, brand_subject_from_the_appliance_window_offers_the_shared_link)
{
    // Parent 219 is given together with a brand; only when a brand is set does the shared-link box
    // show.
    g_subject_edit_id = QStringLiteral("-219");
    g_subject_brand = QStringLiteral("<7>");
    {
        SubjectEditWindow editor(QStringLiteral("新增"));
        ASSERT_TRUE(editor.init_subject_editor());
        editor.show();
        EXPECT_EQ(child<QLineEdit>(&editor, u"编号编辑框")->text(), QStringLiteral("6052"));
        QCheckBox* shared = child<QCheckBox>(&editor, u"选择框2");
        EXPECT_TRUE(shared->isVisible());
        EXPECT_FALSE(shared->isChecked());
        child<QLineEdit>(&editor, u"项目名编辑框")->setText(QStringLiteral("海尔维修"));
        // With the shared box unticked, the subject's QC takes the brand text <7>.
        ASSERT_TRUE(editor.save_subject_and_new());
        shared->setChecked(true);
        child<QLineEdit>(&editor, u"项目名编辑框")->setText(QStringLiteral("通用维修"));
        // With the shared box ticked, QC takes the fixed shared text instead of the brand.
        ASSERT_TRUE(editor.save_subject_and_close());
    }
    EXPECT_TRUE(g_subject_brand.isEmpty());  // emptied when the editor goes
    EXPECT_EQ(value(QStringLiteral("select group_concat(BH||' '||QC, ', ') from kjkm where FXMBH='219'")),
              QStringLiteral("6052001 <7>, 6052002 <共用品牌会计科目>"));
}

TEST_F(SubjectEditor, a_full_parent_or_an_unknown_one_opens_nothing)
{
    // Fills parent 2 with 998 children. substr('00'||i, -3) pads each number to three digits, so
    // i=7 gives code 1002007, and the codes run from 1002001 to 1002998.
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<998) "
                        "insert into kjkm (BH, FXMBH, MC) select '1002'||substr('00'||i, -3), '2', 'x' from n"));
    g_subject_edit_id = QStringLiteral("-2");
    // An empty list records no window, so open_window really builds the editors and their refusals
    // can be seen.
    record_windows({});
    // open_window reports true even when the editor refuses to open; only the prompt shows the
    // refusal.
    EXPECT_TRUE(open_window(QStringLiteral("SubjectEditWindow"), WindowMode::Modal, QStringLiteral("新增")));
    // An ID that names no parent gives the second prompt, "无编号读出，失败！".
    g_subject_edit_id = QStringLiteral("-9999");
    EXPECT_TRUE(open_window(QStringLiteral("SubjectEditWindow"), WindowMode::Modal, QStringLiteral("新增")));
    EXPECT_EQ(prompts->texts(), (QStringList{"编号超过数量，请用子目录设置！", "无编号读出，失败！"}));
}

// ------------------------------------------------------------------ category window

using CategoryWindow = FinanceTest;

TEST_F(CategoryWindow, lists_the_subjects_of_each_class_and_opens_the_editor)
{
    const QString repair = add_subject(QStringLiteral("6051001"), QStringLiteral("维修收入"), QStringLiteral("3"));
    add_subject(QStringLiteral("6402001"), QStringLiteral("房租"), QStringLiteral("4"));
    record_windows({QStringLiteral("SubjectEditWindow")});
    IncomeExpenseCategoryWindow window;
    window.show();
    // Both grids have a title row that grid_rows leaves out, so grid row 1 is the first listed
    // class. Each class row shows its indented name with its code.
    EXPECT_EQ(grid_rows(window.classes()), (QStringList{"  收入类|6051", "  支出类|6402"}));
    // A subject row reads code|name|remark|ID; the first class is selected when the window opens.
    EXPECT_EQ(grid_rows(window.subjects()), QStringList{QStringLiteral("6051001|维修收入||%1").arg(repair)});
    // Choosing grid row 2, the second class, refills the subjects grid with that class's subjects.
    window.classes()->setCurrentCell(2, 0);
    EXPECT_EQ(grid_rows(window.subjects(), 0, 1), QStringList{"6402001|房租"});

    // 新增 opens the editor under the current class: class 4 is still selected, hence the tag -4.
    click_toolbar(&window, u"工具条1", u"新增");
    window.classes()->setCurrentCell(1, 0);
    // A double click on a subject row opens the editor with that row's ID and the tag 修改.
    emit window.subjects()->double_clicked(1, 1);
    EXPECT_EQ(opened, (QStringList{"SubjectEditWindow:新增:-4", QStringLiteral("SubjectEditWindow:修改:%1").arg(repair)}));
}

TEST_F(CategoryWindow, the_editor_refreshes_the_open_window_and_delete_removes_the_row)
{
    IncomeExpenseCategoryWindow window;
    window.show();
    EXPECT_TRUE(grid_rows(window.subjects()).isEmpty());
    // This editor is built while the category window is open; its save must refill that window's
    // subjects grid with nothing else called.
    g_subject_edit_id = QStringLiteral("-3");
    {
        SubjectEditWindow editor(QStringLiteral("新增"));
        ASSERT_TRUE(editor.init_subject_editor());
        editor.findChild<QLineEdit*>(QStringLiteral("项目名编辑框"))->setText(QStringLiteral("回收"));
        ASSERT_TRUE(editor.save_subject_and_close());
    }
    ASSERT_EQ(grid_rows(window.subjects(), 0, 1), QStringList{"6051001|回收"});

    window.subjects()->setCurrentCell(1, 1);
    // The confirmation is accepted before toolbar action 3 asks for it.
    prompts->accept();
    // Action 3 deletes the current subject after confirmation, both from the grid and from kjkm.
    window.run_category_toolbar(3);
    EXPECT_EQ(prompts->texts(), QStringList{"确定删除吗?"});
    EXPECT_TRUE(grid_rows(window.subjects()).isEmpty());
    EXPECT_EQ(count(QStringLiteral("select ID from kjkm where BH='6051001'")), 0);
}

// ------------------------------------------------------------------ account list

using AccountList = FinanceTest;

TEST_F(AccountList, lists_accounts_with_balances_and_leaves_out_groups_stopped_and_refused)
{
    // The cash balance is the opening plus every posting: 500 + 200 − 50 = 650.
    set_opening(kCash, 500);
    post(kCash, 200, QStringLiteral("2026-03-01"));
    post(kCash, -50, QStringLiteral("2026-03-02"));
    // The last argument 真 marks the account as stopped, so it is listed only while stopped
    // accounts are shown.
    const QString stopped = add_subject(QStringLiteral("1001002"), QStringLiteral("旧钱箱"), QStringLiteral("1"),
                                        QStringLiteral("真"));
    const QString refused = add_subject(QStringLiteral("1002001"), QStringLiteral("老板卡"), QStringLiteral("2"));
    // Every account is ticked but the refused one, which the list must leave out.
    g_operator_rights = accounts_ticked_but(refused);

    AccountListWindow window;
    window.show();
    // 1002 has no child the operator may see... but it has one: a group is never listed.
    EXPECT_EQ(grid_rows(window.grid(), 0, 3), QStringList{"1001001|现金|0|650"});
    // Its print says, either way, whether the stopped accounts were listed.
    QStringList printed;
    // The handler takes the print heading in place of the preview, so the test can read it.
    set_grid_preview_handler([&](DataGrid*, const GridPrintHeading& h) { printed << h.title + "|" + h.condition; });
    // Action 6 prints; the heading's condition tells whether stopped accounts were shown.
    window.run_account_list_toolbar(6);
    child<QCheckBox>(&window, u"选择框_显示停用")->click();
    // A stopped account with no balance row shows an empty column 2 and a balance of 0.
    EXPECT_EQ(grid_rows(window.grid(), 0, 3), (QStringList{"1001001|现金|0|650", "1001002|旧钱箱||0"}));
    window.run_account_list_toolbar(6);
    set_grid_preview_handler({});
    EXPECT_EQ(printed, (QStringList{"帐户|显示已停用数据：否", "帐户|显示已停用数据：是"}));

    exec(QStringLiteral("delete from kjkm where ID=?"), {refused});
    // Once 1002's only child is deleted, 1002 has no children and is listed as an account.
    window.fill_account_list();
    EXPECT_EQ(grid_rows(window.grid(), 0, 1), (QStringList{"1001001|现金", "1001002|旧钱箱", "1002|银行存款"}));
    Q_UNUSED(stopped);
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(AccountList, shipped_accounts_stay_and_added_ones_can_be_deleted)
{
    record_windows({QStringLiteral("SubjectEditWindow"), QStringLiteral("AccountLedgerWindow")});
    const QString added = add_subject(QStringLiteral("1001002"), QStringLiteral("备用金"), QStringLiteral("1"));
    AccountListWindow window;
    window.show();
    // Grid row 1 is the account with ID 283 that came with the database.
    window.grid()->setCurrentCell(1, 0);  // 现金, ID 283
    click_toolbar(&window, u"工具条1", u"删除");
    EXPECT_TRUE(prompts->texts().isEmpty());
    // Deleting it does nothing: no prompt, and the title row plus three account rows remain.
    EXPECT_EQ(window.grid()->rowCount(), 4);

    // A new bank account opens the editor under parent 2, hence the tag -2.
    window.add_bank_account();
    window.grid()->setCurrentCell(2, 0);
    // Action 2 edits the current row's subject.
    window.run_account_list_toolbar(2);
    EXPECT_EQ(opened, (QStringList{"SubjectEditWindow:新增:-2", QStringLiteral("SubjectEditWindow:修改:%1").arg(added)}));

    window.grid()->setCurrentCell(2, 0);
    // A cancelled date range opens no ledger.
    answer_date_range(QString(), QString());
    window.open_account_ledger_from_list();
    answer_date_range(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31 23:59"));
    set_opening(added, 12);
    window.open_account_ledger_from_list();
    // The ledger request carries ID:opening:from:to, here with the opening amount 12 set just
    // before.
    EXPECT_EQ(opened.last(), QStringLiteral("AccountLedgerWindow:%1:12:2026-03-01:2026-03-31 23:59").arg(added));
    // Three lines: the two editor openings and the one ledger; the cancelled request added none.
    EXPECT_EQ(opened.size(), 3);

    // Its opening row still refers to it; without that row it goes.
    window.run_account_list_toolbar(3);
    exec(QStringLiteral("delete from qc where ZHID=?"), {added});
    prompts->accept();
    window.run_account_list_toolbar(3);
    EXPECT_EQ(prompts->texts(), (QStringList{"此记录还有相关数据，不能删除或设置期初！", "是否确认删除数据？"}));
    EXPECT_EQ(grid_rows(window.grid(), 0, 1), (QStringList{"1001001|现金", "1002|银行存款"}));
}

// ------------------------------------------------------------------ chart of accounts

using ChartOfAccounts = FinanceTest;

TEST_F(ChartOfAccounts, every_class_tab_has_a_tree_and_the_second_item_is_chosen)
{
    ChartOfAccountsWindow window;
    window.show();
    QTreeWidget* tree = child<QTreeWidget>(&window, u"树型框1");
    QTabBar* tabs = child<QTabBar>(&window, u"高级选择夹2");
    // Each of the six class tabs has its own tree, shown in the one tree widget.
    EXPECT_EQ(tabs->count(), 6);
    EXPECT_EQ(tabs->tabText(5), QStringLiteral("损益类"));
    // Item text is the code, five spaces, then the name; groups come before their children.
    EXPECT_EQ(tree_texts(tree).mid(0, 3), (QStringList{"1001     现金", "1001001     现金", "1002     银行存款"}));
    // The second item of the tree, the first child, is chosen when the window opens.
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("1001001     现金"));
    // Tab t lists only codes that start with the digit t+1, as tabs 1 through 5 are checked one by
    // one.
    for (int tab = 1; tab < 6; ++tab) {
        tabs->setCurrentIndex(tab);
        const QStringList texts = tree_texts(tree);
        ASSERT_FALSE(texts.isEmpty()) << tab;
        for (const QString& text : texts)
            EXPECT_TRUE(text.startsWith(QString::number(tab + 1))) << text.toStdString();
    }
    EXPECT_TRUE(tree_texts(tree).contains(QStringLiteral("6052     维修收费")));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(ChartOfAccounts, balance_delete_rules_and_refused_accounts)
{
    const QString bank = add_subject(QStringLiteral("1002001"), QStringLiteral("工商银行"), QStringLiteral("2"));
    // The bank balance shown is opening plus postings: 100 + 30 − 10 = 120.
    set_opening(bank, 100);
    post(bank, 30, QStringLiteral("2026-03-01"));
    post(bank, -10, QStringLiteral("2026-03-02"));
    const QString closed = add_subject(QStringLiteral("1002002"), QStringLiteral("已销户"), QStringLiteral("2"),
                                       QStringLiteral("真"));
    // Refusing ID 283 hides account 1001001 from the tree.
    g_operator_rights = accounts_ticked_but(QStringLiteral("283"));

    ChartOfAccountsWindow window;
    window.show();
    QTreeWidget* tree = window.tree();
    EXPECT_FALSE(tree_texts(tree).contains(QStringLiteral("1001001     现金")));
    tree->setCurrentItem(window.find_item(bank));
    EXPECT_EQ(child<QLineEdit>(&window, u"编辑框1")->text(), QStringLiteral("120"));

    // The group with ID 2 is refused as set by the system; the bank account is refused because it
    // has rows.
    tree->setCurrentItem(window.find_item(QStringLiteral("2")));
    child<QPushButton>(&window, u"删除按钮4")->click();
    tree->setCurrentItem(window.find_item(bank));
    child<QPushButton>(&window, u"删除按钮4")->click();
    EXPECT_EQ(prompts->texts(), (QStringList{"系统设定，不能删除！", "此记录还有相关数据，不能删除或设置期初！"}));

    // The prompts so far are cleared so that only the delete confirmation is checked next.
    prompts->shown.clear();
    prompts->accept();
    tree->setCurrentItem(window.find_item(closed));
    // The stopped account has no rows, so after the confirmation it leaves both the tree and kjkm.
    window.delete_subject();
    EXPECT_EQ(prompts->texts(), QStringList{"确定删除吗?"});
    EXPECT_FALSE(window.find_item(closed));
    EXPECT_EQ(count(QStringLiteral("select ID from kjkm where ID=?"), {closed}), 0);
}

// Accounts at the top of the 64-bit ID range, closer together than a double
// can tell: the one the operator may not use is hidden, its neighbour shown.
TEST_F(ChartOfAccounts, an_account_at_the_top_of_the_id_range_the_operator_may_not_use_is_hidden)
{
    // Both IDs become 9223372036854775808.0 as doubles, so any step that goes through a double
    // would confuse the two accounts.
    const QString top = QStringLiteral("9223372036854775807");
    const QString below = QStringLiteral("9223372036854775806");
    // XMBH is set to the same ID as the row, and both accounts sit under parent 2.
    for (const auto& [id, code, name] : {std::tuple{top, "1002008", "不可用银行"}, std::tuple{below, "1002009", "可用银行"}})
        exec(QStringLiteral("insert into kjkm (ID, BH, XMBH, FXMBH, PX, MC, XS, XT, QC) values (?, ?, ?, '2', 1, ?, '假', '', '')"),
             {id, QString::fromUtf8(code), id, QString::fromUtf8(name)});
    g_operator_rights = accounts_ticked_but(top);

    ChartOfAccountsWindow window;
    window.show();
    const QStringList texts = tree_texts(window.tree());
    EXPECT_FALSE(texts.contains(QStringLiteral("1002008     不可用银行")));
    EXPECT_TRUE(texts.contains(QStringLiteral("1002009     可用银行")));
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(';').toStdString();

    // The tree knows each item by its own ID: the shown one is found, chosen
    // and its balance read by its ID, never its neighbour's.
    g_operator_rights.clear();
    window.fill_chart_tree();
    // The opening is set after the fill, so the 70 in the box shows the balance is read when the
    // item is chosen.
    set_opening(below, 70);
    QTreeWidgetItem* shown = window.find_item(below);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(0), QStringLiteral("1002009     可用银行"));
    window.tree()->setCurrentItem(shown);
    EXPECT_EQ(child<QLineEdit>(&window, u"编辑框1")->text(), QStringLiteral("70"));
    QTreeWidgetItem* hidden_before = window.find_item(top);
    ASSERT_TRUE(hidden_before);
    EXPECT_EQ(hidden_before->text(0), QStringLiteral("1002008     不可用银行"));
}

TEST_F(ChartOfAccounts, stopped_view_and_adding_a_child_reselects_the_parent)
{
    add_subject(QStringLiteral("1001002"), QStringLiteral("旧钱箱"), QStringLiteral("1"), QStringLiteral("真"));
    ChartOfAccountsWindow window;
    window.show();
    // With stopped accounts shown, the tree lists only stopped accounts.
    window.show_stopped()->setChecked(true);
    window.fill_chart_tree();
    EXPECT_EQ(tree_texts(window.tree()), QStringList{"1001002     旧钱箱"});
    window.show_stopped()->setChecked(false);

    // The editor adds a child under 1001 and reports it saved.
    register_window(QStringLiteral("SubjectEditWindow"), [this](const WindowRequest& r) -> QWidget* {
        opened << r.tag + QLatin1Char(':') + g_subject_edit_id;
        exec(QStringLiteral("insert into kjkm (BH, XMBH, FXMBH, PX, MC) values ('1001003', '', '1', 3, '保险柜')"));
        exec(QStringLiteral("update kjkm set XMBH=ID where BH='1001003'"));
        g_subject_saved = 1;
        return nullptr;
    });
    window.fill_chart_tree();
    window.tree()->setCurrentItem(window.find_item(QStringLiteral("1")));
    // The parent is collapsed first, so the expansion checked later must come from the window.
    window.tree()->currentItem()->setExpanded(false);
    // The child button opens the editor with the current item's ID negated, then refills the tree.
    child<QPushButton>(&window, u"下级按钮2")->click();
    EXPECT_EQ(opened, QStringList{"新增:-1"});
    // After the refill the parent is chosen again and expanded, with the new child inside it.
    EXPECT_EQ(tree_item_code(window.tree()->currentItem()), QStringLiteral("1"));
    EXPECT_TRUE(window.tree()->currentItem()->isExpanded());
    EXPECT_TRUE(tree_texts(window.tree()).contains(QStringLiteral("1001003     保险柜")));
}

// ------------------------------------------------------------------ account ledger

class LedgerWindow : public FinanceTest {
protected:
    // The ledger of the cash account for March 2026, as the date range dialog leaves it.
    static void open_march_cash_ledger(const char* opening)
    {
        // These globals are what the ledger window reads when it is built, so they must be set
        // before it is constructed.
        g_ledger_account_id = kCash;
        g_ledger_opening_amount = QString::fromUtf8(opening);
        g_date_range_from = QStringLiteral("2026-03-01");
        g_date_range_to = QStringLiteral("2026-03-31 23:59");
    }
};

TEST_F(LedgerWindow, shows_balance_before_lines_and_net_to_the_cent)
{
    // Document 40 has number ZZ0001, kind 96 and employee 2, which the ledger shows as 李四.
    exec(QStringLiteral("insert into wxsj (ID, BH, KID, YGID) values (40, 'ZZ0001', '96', '2')"));
    exec(QStringLiteral("insert into klb (ID, MC, XT) values (96, '转帐单', '1')"));
    post(kCash, 200, QStringLiteral("2026-02-01"));
    post(kCash, -50, QStringLiteral("2026-02-02"));
    post(kCash, 300, QStringLiteral("2026-03-01"), QStringLiteral("40"), QStringLiteral("96"));
    post(kCash, -120, QStringLiteral("2026-03-05"));
    post(kCash, 0, QStringLiteral("2026-03-06"));
    post(kCash, 1234567.89, QStringLiteral("2026-03-07"));
    // The balance before the period is 1000 + 200 − 50 = 1150; February's postings count, March's
    // do not.
    open_march_cash_ledger("1000");

    record_windows({QStringLiteral("TransferWindow")});
    AccountLedgerWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("流水帐"));
    EXPECT_EQ(child<QLabel>(&window, u"标签1")->text(), QStringLiteral("此前余额：1150.00"));
    // The total is March's net: 300 − 120 + 0 + 1234567.89 = 1234747.89, kept to the cent.
    EXPECT_EQ(child<QLabel>(&window, u"标签2")->text(), QStringLiteral("合计金额：1234747.89"));
    // Positive amounts fill column 7 and negative ones column 8 as their absolute value; a zero
    // posting goes in column 7.
    EXPECT_EQ(grid_rows(window.grid(), 1, 8),
              (QStringList{"2026-03-01|ZZ0001|转帐单||现金|李四|300.00|", "2026-03-05||||现金|||120.00",
                           "2026-03-06||||现金||0.00|", "2026-03-07||||现金||1234567.89|"}));

    // 查看单据 opens the document of a line; the title row and lines without one do nothing.
    exec(QStringLiteral("update klb set SHWL='{往来业务类别:5101}' where ID=96"));
    // Grid row 2, the 2026-03-05 line, has no document, so button 3 opens nothing.
    window.grid()->setCurrentCell(2, 1);
    child<QPushButton>(&window, u"按钮3")->click();
    // Row 1 opens the transfer window as 修改 and leaves the document's ID in g_transfer_doc_id.
    window.grid()->setCurrentCell(1, 1);
    child<QPushButton>(&window, u"按钮3")->click();
    EXPECT_EQ(opened, QStringList{"TransferWindow:修改:"});
    EXPECT_EQ(g_transfer_doc_id, QStringLiteral("40"));
}

// A row's note is shown beside its amounts; a row a deleted document left
// shows no kind (never the kind's name without a number), only its note.
TEST_F(LedgerWindow, shows_each_rows_note_and_no_kind_for_a_deleted_documents_row)
{
    exec(QStringLiteral("insert into wxsj (ID, BH, KID, YGID) values (41, 'JH0001', '2', '2')"));
    const QString kept = post(kCash, 6, QStringLiteral("2026-03-02"), QStringLiteral("41"), QStringLiteral("2"));
    // Document 42 is not in wxsj, so the row shows no number and no kind, only its note.
    const QString apart = post(kCash, -3, QStringLiteral("2026-03-03"), QStringLiteral("42"), QStringLiteral("2"));
    exec(QStringLiteral("update djfygl set BZ='库存成本调整' where ID=?"), {kept});
    exec(QStringLiteral("update djfygl set BZ='已删除 进货单 JH0002' where ID=?"), {apart});
    open_march_cash_ledger("0");
    AccountLedgerWindow window;
    // Column 9 of the title row holds the note heading.
    EXPECT_EQ(window.grid()->cell_text(0, 9), QStringLiteral("备注"));
    EXPECT_EQ(grid_rows(window.grid(), 1, 9),
              (QStringList{"2026-03-02|JH0001|进货单||现金|李四|6.00||库存成本调整",
                           "2026-03-03||||现金|||3.00|已删除 进货单 JH0002"}));
}

TEST_F(LedgerWindow, the_print_names_the_account_and_the_period)
{
    post(kCash, 200, QStringLiteral("2026-02-01"));
    post(kCash, 250, QStringLiteral("2026-03-02"));
    open_march_cash_ledger("0");
    AccountLedgerWindow window;
    GridPrintHeading printed;
    set_grid_preview_handler([&](DataGrid*, const GridPrintHeading& heading) { printed = heading; });
    child<QPushButton>(&window, u"按钮_打印")->click();
    set_grid_preview_handler({});
    EXPECT_EQ(printed.title, QStringLiteral("流水帐"));
    // The condition cuts the time from the end date and shows the balance before, which is the
    // February 200.
    EXPECT_EQ(printed.condition, QStringLiteral("帐户：现金  日期：2026-03-01 至 2026-03-31  此前余额：200.00"));
    EXPECT_EQ(printed.total, QStringLiteral("合计金额：250.00"));

    const QString pdf = home_path(QStringLiteral("ledger.pdf"));
    // The PDF render is asked for with the same heading the preview received.
    ASSERT_TRUE(render_grid_pdf(*window.grid(), pdf, printed));
    // The text check runs only when text can be extracted; the extracted text has no spaces.
    if (const std::optional<QString> text = pdf_text(pdf))
        EXPECT_TRUE(text->contains(QStringLiteral("帐户：现金日期：2026-03-01至2026-03-31此前余额：200.00")))
            << text->toStdString();
}

TEST_F(LedgerWindow, a_period_without_postings_shows_balance_and_zero_total)
{
    set_opening(kCash, 80);
    post(kCash, 20, QStringLiteral("2026-01-01"));
    open_march_cash_ledger("80");
    AccountLedgerWindow window;
    // Opening 80 plus January's 20 gives 100 before March; with no March postings only the title
    // row is left.
    EXPECT_EQ(window.balance_label()->text(), QStringLiteral("此前余额：100.00"));
    EXPECT_EQ(window.total_label()->text(), QStringLiteral("合计金额：0.00"));
    EXPECT_EQ(window.grid()->rowCount(), 1);
}

// ------------------------------------------------------------------ income/expense list

using IncomeExpenseList = FinanceTest;

TEST_F(IncomeExpenseList, groups_sum_their_subjects_and_zero_sums_are_left_out)
{
    const QString repair = add_subject(QStringLiteral("6051001"), QStringLiteral("维修收入"), QStringLiteral("3"));
    const QString parts = add_subject(QStringLiteral("6051002"), QStringLiteral("配件收入"), QStringLiteral("3"));
    const QString even = add_subject(QStringLiteral("6051003"), QStringLiteral("相抵"), QStringLiteral("3"));
    const QString rent = add_subject(QStringLiteral("6402001"), QStringLiteral("房租"), QStringLiteral("4"));
    post(repair, 100, QStringLiteral("2026-03-02"));
    post(repair, 20.5, QStringLiteral("2026-03-17 23:59"));
    post(parts, 30, QStringLiteral("2026-03-10"));
    post(parts, 99, QStringLiteral("2026-02-28"));  // before the month
    post(even, 50, QStringLiteral("2026-03-03"));
    post(even, -50, QStringLiteral("2026-03-04"));
    post(rent, -800, QStringLiteral("2026-03-01"));

    IncomeExpenseListWindow window;
    window.show();
    // The dates open on the first of the business date's month and end on the business date
    // itself.
    EXPECT_EQ(window.start_date()->date(), QDate(2026, 3, 1));
    EXPECT_EQ(window.end_date()->date(), QDate(2026, 3, 17));
    // Repair sums 100 + 20.5, counting the posting at 23:59 on the end day, while parts counts
    // only March's 30. The posts that net to zero are left out, so group rows sum to 150.50 with
    // two decimals.
    EXPECT_EQ(grid_rows(window.grid()),
              (QStringList{"收  入||150.50|", QStringLiteral("|维修收入|120.5|%1").arg(repair),
                           QStringLiteral("|配件收入|30|%1").arg(parts), "支  出||-800.00|",
                           QStringLiteral("|房租|-800|%1").arg(rent)}));
    // Cell (1, 0) is drawn red.
    EXPECT_EQ(window.grid()->cell_foreground(1, 0), QColor(Qt::red));

    window.start_date()->setDate(QDate(2025, 1, 1));
    window.end_date()->setDate(QDate(2025, 1, 31));
    click_toolbar(&window, u"工具条1", u"查询");
    // With no postings in the range, only the two group rows remain, each at 0.00.
    EXPECT_EQ(grid_rows(window.grid()), (QStringList{"收  入||0.00|", "支  出||0.00|"}));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(IncomeExpenseList, a_subject_row_opens_its_ledger_and_group_rows_do_nothing)
{
    const QString repair = add_subject(QStringLiteral("6051001"), QStringLiteral("维修收入"), QStringLiteral("3"));
    post(repair, 100, QStringLiteral("2026-03-02"));
    record_windows({QStringLiteral("AccountLedgerWindow")});
    IncomeExpenseListWindow window;
    answer_date_range(QStringLiteral("2026-01-01"), QStringLiteral("2026-03-31 23:59"));
    // Of the three requests below only one opens a ledger: the group row and the cancelled date
    // range open nothing.
    window.grid()->setCurrentCell(1, 1);
    window.open_subject_ledger();
    window.grid()->setCurrentCell(2, 1);
    emit window.grid()->double_clicked(2, 1);
    answer_date_range(QString(), QString());
    window.open_subject_ledger();
    // The subject ledger is opened with no opening amount, and with the range that was answered.
    EXPECT_EQ(opened, QStringList{QStringLiteral("AccountLedgerWindow:%1::2026-01-01:2026-03-31 23:59").arg(repair)});
}

} // namespace

namespace {

TEST_F(SubjectEditor, a_pasted_ten_kilobyte_name_is_cut_to_the_box)
{
    g_subject_edit_id = QStringLiteral("-4");
    SubjectEditWindow editor(QStringLiteral("新增"));
    ASSERT_TRUE(editor.init_subject_editor());
    auto* name = editor.findChild<QLineEdit*>(QStringLiteral("项目名编辑框"));
    // Each box gets 10240 characters pasted at once.
    name->insert(QString(10240, QChar(0x8D39)));
    editor.findChild<QLineEdit*>(QStringLiteral("备注编辑框"))->insert(QString(10240, QLatin1Char('x')));
    ASSERT_TRUE(editor.save_subject_and_close());
    // Parent -4 gives code 6402001. The saved name is cut to 100 characters and the remark to 200.
    EXPECT_EQ(value(QStringLiteral("select MC from kjkm where BH='6402001'")), QString(100, QChar(0x8D39)));
    EXPECT_EQ(value(QStringLiteral("select BZ from kjkm where BH='6402001'")), QString(200, QLatin1Char('x')));
}

} // namespace
