/*
 * Drives the rights window through its public calls against the test database. Each test adds
 * staff rows to ygsj with a CZY flag and a QX rights text of #code=value# pairs, builds the
 * window, and picks an operator in the grid by the ID held in its last column. It then reads,
 * changes and saves the tree's check states. The cases cover the tree's shape, how stored text
 * maps to ticks, group and member ticking, copy and paste, granting and revoking login, the right
 * behind the staff editor, saves for operators removed meanwhile, and the prompt about unsaved
 * ticks. Prompt answers are queued on the fixture's prompts object before the action that asks.
 */
#include "admin/rights_window.h"
#include "app_frame/data_grid.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/test_support.h"
#include "app_frame/tests/support/window_recorder.h"
#include "storage/database.h"

#include <QComboBox>
#include <QTreeWidget>

namespace {

// Fixture on KorvelTest with three helpers; every test works on g_database, so rows added here are
// seen by windows built afterwards.
class RightsWindowTest : public KorvelTest {
protected:
    // Inserts a staff row with an empty BH and returns its new ID as text, the same value the
    // operator grid shows in its last column and select_operator matches on.
    QString add_person(const QString& name, const QString& czy, const QString& qx = QString())
    {
        EXPECT_TRUE(g_database.execute(QStringLiteral("insert into ygsj (BH, MC, CZY, QX) values ('', ?, ?, ?)"),
                                       {name, czy, qx}));
        return QString::number(g_database.last_insert_id());
    }
    // Walks rows from 1 to last_row, since row 0 is the heading, and makes current each row whose
    // last column equals id; making a row current is what loads that operator's ticks and can
    // raise the unsaved-ticks prompt.
    static void select_operator(RightsWindow& w, const QString& id)
    {
        for (int r = 1; r <= w.operators()->last_row(); ++r)
            if (w.operators()->cell_text(r, w.operators()->last_column()) == id)
                w.operators()->setCurrentCell(r, 1);
    }
    // Returns a node's direct children as the integer codes kept in UserRole of column 0, turned
    // back into text; an unknown code gives an empty list because the loop tests item first.
    static QStringList children(RightsWindow& w, const QString& code)
    {
        QStringList out;
        QTreeWidgetItem* item = w.node(code);
        for (int i = 0; item && i < item->childCount(); ++i)
            out << QString::number(item->child(i)->data(0, Qt::UserRole).toInt());
        return out;
    }
};

// Under 913, kind 9131 comes first and 9132 is also present, each with seven action children coded
// kind + "0" + n; for example 9131 gives 913101 through 913107. Under 912 only leaf accounts
// appear: new account 70 is listed as 91270.
TEST_F(RightsWindowTest, tree_holds_kinds_with_actions_and_leaf_accounts_only)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into kjkm (ID, BH, MC) values (70, '1002001', '工商银行')")));
    // ID of account 1002; with 1002001 inserted it has a member, so neither 912 followed by this
    // ID nor any node with that code may exist.
    const QString bank_group = query_text(QStringLiteral("select ID from kjkm where BH='1002'"));
    RightsWindow w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("权限设置"));
    EXPECT_EQ(w.tree()->objectName(), QStringLiteral("树型框1"));
    EXPECT_EQ(w.operators()->objectName(), QStringLiteral("员工高级表格"));
    EXPECT_EQ(w.candidates()->objectName(), QStringLiteral("组合框1"));

    const QStringList kinds = children(w, QStringLiteral("913"));
    ASSERT_GE(kinds.indexOf(QStringLiteral("9132")), 0);
    EXPECT_EQ(kinds.indexOf(QStringLiteral("9131")), 0);
    for (const char* kind : {"9131", "9132"}) {
        QStringList actions;
        for (int a = 1; a <= 7; ++a)
            actions << QString::fromLatin1(kind) + QStringLiteral("0") + QString::number(a);
        EXPECT_EQ(children(w, QString::fromLatin1(kind)), actions) << kind;
    }
    EXPECT_EQ(w.node(QStringLiteral("913101"))->text(0), QStringLiteral("新增"));
    EXPECT_EQ(w.node(QStringLiteral("913207"))->text(0), QStringLiteral("样式设计"));
    EXPECT_TRUE(children(w, QStringLiteral("912")).contains(QStringLiteral("91270")));
    EXPECT_FALSE(children(w, QStringLiteral("912")).contains(QStringLiteral("912") + bank_group));
    EXPECT_EQ(w.node(QStringLiteral("912") + bank_group), nullptr);
    // Building the window must raise no prompt.
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(RightsWindowTest, boxes_follow_the_stored_rights_and_new_warehouses_show_ticked)
{
    // The stored text ticks 913101 and 5101 and writes 9131 as =0.
    const QString id = add_person(QStringLiteral("张三"), QStringLiteral("真"), QStringLiteral("#913101=1#5101=1#9131=0#"));
    // Warehouse 8 is added after that text was written, so the text holds no entry for its code
    // 9118.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into kfsj (ID, BH, MC) values (8, '008', '新仓库')")));
    RightsWindow w;
    select_operator(w, id);
    const QSet<QString> ticked = w.ticked_codes();
    EXPECT_TRUE(ticked.contains(QStringLiteral("9118")));     // no "=0" for the new warehouse
    EXPECT_TRUE(ticked.contains(QStringLiteral("5101")));
    EXPECT_TRUE(ticked.contains(QStringLiteral("913101")));
    EXPECT_FALSE(ticked.contains(QStringLiteral("9131")));
    EXPECT_FALSE(ticked.contains(QStringLiteral("3101")));    // whole codes: 913101 is not 3101
    EXPECT_FALSE(ticked.contains(QStringLiteral("1")));
    // 5111 has no entry either, yet unlike the warehouse it must show unticked.
    EXPECT_FALSE(ticked.contains(QStringLiteral("5111")));

    // Operator 1 always shows the full rights.
    select_operator(w, QStringLiteral("1"));
    EXPECT_TRUE(w.ticked_codes().contains(QStringLiteral("5111")));
}

TEST_F(RightsWindowTest, save_writes_every_node_and_refuses_operator_one)
{
    const QString id = add_person(QStringLiteral("张三"), QStringLiteral("真"));
    RightsWindow w;
    select_operator(w, id);
    // Unticks group 1, its member 1121 and kind 9131; group 1 is then ticked again on the next
    // line.
    for (const char* code : {"1", "1121", "9131"})
        w.node(QString::fromLatin1(code))->setCheckState(0, Qt::Unchecked);
    w.node(QStringLiteral("1"))->setCheckState(0, Qt::Checked);
    // Save writes every tree node in tree order as code=1 or code=0 between # marks, so the count
    // of = signs equals the tree's size.
    w.save_operator_rights();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("数据保存成功，需要重新登录才有效！"));
    const QString saved = query_text(QStringLiteral("select QX from ygsj where ID=?"), {id});
    // Ticking the group ticked its members again.
    EXPECT_TRUE(saved.startsWith(QStringLiteral("#1=1#1121=1#1141=1#")));
    EXPECT_TRUE(saved.endsWith(QLatin1Char('#')));
    // rights_text_from_ticked over rights_tree and the ticked set reproduces exactly the text the
    // save wrote.
    EXPECT_EQ(saved, rights_text_from_ticked(rights_tree(), w.ticked_codes()));
    EXPECT_EQ(saved.count(QLatin1Char('=')), rights_tree().size());
    // Unticking 9131 took its action 913101 off too, while its parent 913 is still written =1.
    EXPECT_TRUE(saved.contains(QStringLiteral("#9131=0#913101=0#")));
    EXPECT_TRUE(saved.contains(QStringLiteral("#913=1#")));

    // A small tree, exactly.
    const QList<RightsTreeEntry> two{{QStringLiteral("1"), QString(), QString()},
                                     {QStringLiteral("1121"), QString(), QStringLiteral("1")}};
    // Worked case: nodes 1 and 1121 with only 1 ticked give #1=1#1121=0#, so an unticked member is
    // written =0 even under a ticked group.
    EXPECT_EQ(rights_text_from_ticked(two, {QStringLiteral("1")}), QStringLiteral("#1=1#1121=0#"));

    // Operator 1 refuses both a rights save and a login revoke; mid(1) skips the success prompt
    // from the earlier save.
    select_operator(w, QStringLiteral("1"));
    const QString full_before = query_text(QStringLiteral("select QX from ygsj where ID=1"));
    w.save_operator_rights();
    w.revoke_login();
    EXPECT_EQ(prompts->texts().mid(1),
              (QStringList{QStringLiteral("系统设定，权限不能更改！"), QStringLiteral("系统设定，不能设置权限！")}));
    // Concatenating QX and CZY checks both at once: the rights text unchanged with CZY still 真
    // after it.
    EXPECT_EQ(query_text(QStringLiteral("select QX||CZY from ygsj where ID=1")), full_before + QStringLiteral("真"));
}

// A group box sets all of its members; a group with some members on shows
// partly ticked; the save writes every member as the tree shows it.
TEST_F(RightsWindowTest, a_group_box_ticks_and_unticks_all_its_members)
{
    // A receptionist whose accounts were all granted (family codes: no "=0").
    const QString id = add_person(QStringLiteral("前台"), QStringLiteral("真"), QStringLiteral("#2=0#5=1#5101=1#"));
    RightsWindow w;
    select_operator(w, id);
    QTreeWidgetItem* accounts = w.node(QStringLiteral("912"));
    ASSERT_TRUE(accounts);
    ASSERT_GE(accounts->childCount(), 1);
    // cash is the first account under 912, read from its UserRole code.
    const QString cash = QString::number(accounts->child(0)->data(0, Qt::UserRole).toInt());
    EXPECT_EQ(accounts->checkState(0), Qt::Checked);
    // Master data: the group on and some members: partly ticked.
    EXPECT_EQ(w.node(QStringLiteral("5"))->checkState(0), Qt::PartiallyChecked);

    // Unticking 912 clears every account below it, and ticking 2, stored as =0, ticks all its
    // members, nested ones included.
    accounts->setCheckState(0, Qt::Unchecked);
    w.node(QStringLiteral("2"))->setCheckState(0, Qt::Checked);
    for (const char* member : {"2101", "2109", "21010", "2131", "2201", "2207"})
        EXPECT_EQ(w.node(QString::fromLatin1(member))->checkState(0), Qt::Checked) << member;
    for (int i = 0; i < accounts->childCount(); ++i)
        EXPECT_EQ(accounts->child(i)->checkState(0), Qt::Unchecked);
    w.save_operator_rights();
    const QString saved = query_text(QStringLiteral("select QX from ygsj where ID=?"), {id});
    EXPECT_TRUE(saved.contains(QStringLiteral("#912=0#")));
    EXPECT_TRUE(saved.contains(QStringLiteral("#") + cash + QStringLiteral("=0#")));
    for (const char* member : {"2", "2101", "2109", "21010", "21019", "2131", "2201", "2202"})
        EXPECT_TRUE(saved.contains(QStringLiteral("#") + QString::fromLatin1(member) + QStringLiteral("=1#"))) << member;
    // What the receptionist may then choose and open.
    EXPECT_FALSE(check_right(cash, false, saved));
    EXPECT_TRUE(check_right(QStringLiteral("2109"), false, saved));

    // A member unticked leaves its groups partly ticked; the groups stay on.
    w.node(QStringLiteral("2109"))->setCheckState(0, Qt::Unchecked);
    // 2109 sits under 2101, which in turn sits under 2, so both groups go partly ticked.
    EXPECT_EQ(w.node(QStringLiteral("2101"))->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(w.node(QStringLiteral("2"))->checkState(0), Qt::PartiallyChecked);
    // A member ticked under a group that is off shows the group partly ticked.
    w.node(cash)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(accounts->checkState(0), Qt::PartiallyChecked);
    w.save_operator_rights();
    const QString again = query_text(QStringLiteral("select QX from ygsj where ID=?"), {id});
    // A partly ticked group that was on is still written =1.
    EXPECT_TRUE(again.contains(QStringLiteral("#2=1#2101=1#2109=0#")));
    // 912 was off, so partly ticked through cash alone it is still written =0.
    EXPECT_TRUE(again.contains(QStringLiteral("#912=0#")));
    EXPECT_TRUE(again.contains(QStringLiteral("#") + cash + QStringLiteral("=1#")));
    // Clicking a partly ticked group ticks all of it.
    accounts->setCheckState(0, Qt::Checked);
    // The ticked set now holds 912 itself, not only its members.
    EXPECT_TRUE(w.ticked_codes().contains(QStringLiteral("912")));
    for (int i = 0; i < accounts->childCount(); ++i)
        EXPECT_EQ(accounts->child(i)->checkState(0), Qt::Checked);

    // Loaded again (the last click dropped), the tree shows what was saved.
    prompts->answers.push_back({false, QStringLiteral("No")});  // 内容已改变，是否保存？
    // Moving to operator 1 with the last click unsaved asks; the queued No drops it, and picking
    // the receptionist again loads the saved text.
    select_operator(w, QStringLiteral("1"));
    select_operator(w, id);
    EXPECT_EQ(w.node(QStringLiteral("2101"))->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(w.node(QStringLiteral("2109"))->checkState(0), Qt::Unchecked);
    // The reloaded ticks rebuild exactly the text saved before.
    EXPECT_EQ(rights_text_from_ticked(rights_tree(), w.ticked_codes()), again);
}

TEST_F(RightsWindowTest, pasted_rights_are_saved_for_the_current_operator)
{
    const QString source = add_person(QStringLiteral("张三"), QStringLiteral("真"), QStringLiteral("#5101=1#2111=1#"));
    const QString target = add_person(QStringLiteral("李四"), QStringLiteral("真"), QStringLiteral("#1171=1#"));
    RightsWindow w;
    select_operator(w, source);
    // The copy is taken from the source operator's shown ticks; the target is then selected and
    // receives them on paste.
    w.copy_rights();
    select_operator(w, target);
    w.paste_rights();
    // Paste uses up the copy, leaving copied_operator empty.
    EXPECT_TRUE(w.copied_operator().isEmpty());
    w.save_operator_rights();
    const QString saved = query_text(QStringLiteral("select QX from ygsj where ID=?"), {target});
    EXPECT_TRUE(saved.contains(QStringLiteral("#5101=1#")));
    // The target's own 1171, absent from the source's ticks, is written =0 after the paste.
    EXPECT_TRUE(saved.contains(QStringLiteral("#1171=0#")));
    // The source row is untouched by copying.
    EXPECT_EQ(query_text(QStringLiteral("select QX from ygsj where ID=?"), {source}), QStringLiteral("#5101=1#2111=1#"));
}

TEST_F(RightsWindowTest, grant_and_revoke_move_people_between_grid_and_combo)
{
    const QString id = add_person(QStringLiteral("王五"), QStringLiteral("假"), QStringLiteral("#5101=1#"));
    RightsWindow w;
    const int operators = w.operators()->last_row();
    // 王五 has CZY 假, so he starts in the candidate combo and not in the operator grid.
    w.candidates()->setCurrentIndex(w.candidates()->findText(QStringLiteral("王五")));
    // Granting moves him to the grid, takes him out of the combo and sets CZY to 真.
    w.grant_login();
    EXPECT_EQ(w.operators()->last_row(), operators + 1);
    EXPECT_EQ(w.candidates()->findText(QStringLiteral("王五")), -1);
    EXPECT_EQ(query_text(QStringLiteral("select CZY from ygsj where ID=?"), {id}), QStringLiteral("真"));

    select_operator(w, id);
    // With the confirmation rejected, revoke leaves the row in the grid.
    prompts->reject();
    w.revoke_login();
    EXPECT_EQ(w.operators()->last_row(), operators + 1);
    select_operator(w, id);
    prompts->accept();
    w.revoke_login();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("确定取消此员工的登录权限吗？"));
    EXPECT_EQ(w.operators()->last_row(), operators);
    // At least 1 because index 0 is the combo's empty item.
    EXPECT_GE(w.candidates()->findText(QStringLiteral("王五")), 1);
    // Revoke sets CZY back to 假 and keeps QX as it was.
    EXPECT_EQ(query_text(QStringLiteral("select CZY||QX from ygsj where ID=?"), {id}), QStringLiteral("假#5101=1#"));

    // The empty first item grants nothing.
    w.candidates()->setCurrentIndex(0);
    w.grant_login();
    EXPECT_EQ(w.operators()->last_row(), operators);
}

TEST_F(RightsWindowTest, new_staff_opens_the_staff_editor_by_name_behind_its_right)
{
    // Records each StaffEditWindow opened during the test, with its tag.
    WindowRecorder recorder({QStringLiteral("StaffEditWindow")});
    RightsWindow w;
    // The current operator holds 5111 only, not the editor's right, so add_staff must refuse with
    // a prompt and open nothing.
    g_operator_rights = QStringLiteral("#5111=1#");
    w.add_staff();  // the staff editor's own right: 5101
    EXPECT_EQ(prompts->last_text(), QStringLiteral("您无权操作此模块！"));
    EXPECT_TRUE(recorder.opened.empty());
    g_operator_rights = QStringLiteral("#5101=1#");
    // A leftover edit id; add_staff must clear it so the editor opens tagged 新增.
    g_staff_edit_id = QStringLiteral("7");
    w.add_staff();
    ASSERT_EQ(recorder.opened.size(), 1u);
    EXPECT_EQ(recorder.opened[0].tag, QStringLiteral("新增"));
    EXPECT_TRUE(g_staff_edit_id.isEmpty());
    // Resets the global so later tests start with no rights text.
    g_operator_rights.clear();
}

// Another computer deleted the operator, or took his login away, while his
// rights were open: the save writes nothing and says so.
TEST_F(RightsWindowTest, save_for_an_operator_gone_meanwhile_is_refused)
{
    const QString gone = add_person(QStringLiteral("张三"), QStringLiteral("真"), QStringLiteral("#5101=1#"));
    const QString stopped = add_person(QStringLiteral("李四"), QStringLiteral("真"), QStringLiteral("#5101=1#"));
    RightsWindow w;
    // A second connection to the same database file changes rows while the window still shows
    // them.
    Connection other;
    ASSERT_TRUE(other.open(home_path(QStringLiteral("qz_data.wdb"))));
    ASSERT_TRUE(other.execute(QStringLiteral("delete from ygsj where ID=?"), {gone}));
    ASSERT_TRUE(other.execute(QStringLiteral("update ygsj set CZY='假' where ID=?"), {stopped}));
    for (const QString& id : {gone, stopped}) {
        if (id == stopped)
            prompts->answers.push_back({false, QStringLiteral("No")});  // 张三's unsaved ticks, asked about: dropped
        select_operator(w, id);
        w.node(QStringLiteral("1171"))->setCheckState(0, Qt::Checked);
        // Clears earlier prompts so only the save's refusal is compared.
        prompts->shown.clear();
        EXPECT_FALSE(w.save_operator_rights());
        EXPECT_EQ(prompts->texts(),
                  QStringList{QStringLiteral("该操作员已不存在或已无登录系统的权力，权限没有保存！")});
    }
    // Neither save wrote anything: the deleted row stays gone and the stopped operator keeps his
    // old QX.
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from ygsj where ID=?"), {gone}), QStringLiteral("0"));
    EXPECT_EQ(query_text(QStringLiteral("select QX from ygsj where ID=?"), {stopped}), QStringLiteral("#5101=1#"));
}

// Unsaved ticks are asked about before they go: another row, Escape, closing.
// Yes saves them, No drops them, Cancel stays with them.
TEST_F(RightsWindowTest, unsaved_ticks_are_asked_about_before_they_are_dropped)
{
    const QString a = add_person(QStringLiteral("张三"), QStringLiteral("真"), QStringLiteral("#5101=1#"));
    const QString b = add_person(QStringLiteral("李四"), QStringLiteral("真"), QStringLiteral("#5101=1#"));
    RightsWindow w;
    // Shown so that isVisible can tell whether Escape or close really closed it.
    w.show();
    select_operator(w, a);
    w.node(QStringLiteral("1171"))->setCheckState(0, Qt::Checked);
    const QString ask = QStringLiteral("内容已改变，是否保存？");

    // An empty answer stands for Cancel.
    prompts->answers.push_back({});  // Cancel: the row and the ticks stay
    select_operator(w, b);
    EXPECT_EQ(prompts->last_text(), ask);
    EXPECT_EQ(w.current_operator(), a);
    EXPECT_TRUE(w.ticked_codes().contains(QStringLiteral("1171")));
    prompts->answers.push_back({});
    // Escape with ticks still unsaved asks again; Cancel keeps the window open.
    w.reject();  // Escape
    EXPECT_TRUE(w.isVisible());

    prompts->accept();  // Yes: saved for 张三, then 李四 shown
    select_operator(w, b);
    EXPECT_EQ(w.current_operator(), b);
    EXPECT_TRUE(query_text(QStringLiteral("select QX from ygsj where ID=?"), {a}).contains(QStringLiteral("#1171=1#")));
    // 李四's stored text has no 1171, so after loading it shows unticked.
    EXPECT_FALSE(w.ticked_codes().contains(QStringLiteral("1171")));

    w.node(QStringLiteral("1171"))->setCheckState(0, Qt::Checked);
    prompts->answers.push_back({false, QStringLiteral("No")});  // dropped, the window closes
    const int shown = static_cast<int>(prompts->shown.size());
    w.close();
    // Closing asks exactly once before the window goes.
    EXPECT_EQ(static_cast<int>(prompts->shown.size()), shown + 1);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(query_text(QStringLiteral("select QX from ygsj where ID=?"), {b}), QStringLiteral("#5101=1#"));
}

} // namespace
