/*
 * Drives the staff list window, the staff edit window and save_staff against a test database,
 * covering search filters, delete refusals, defaults for a new person, unique names and numbers,
 * rollback when a step fails, password resets, and how the editor and an open list stay in step.
 * StaffTest's SetUp lowers the password-hash cost, registers the staff windows and grants right
 * 5101, and its TearDown undoes the rights and registrations before the base fixture tears down.
 * Prompts are recorded rather than shown: a test queues accept or reject answers before the action
 * that asks, then reads shown, texts() or last_text().
 */
#include "app_frame/data_grid.h"
#include "app_frame/login_window.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/password.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"
#include "app_frame/stored_records.h"
#include "app_frame/tests/support/test_support.h"
#include "staff/staff_edit_window.h"
#include "staff/staff_list_window.h"
#include "staff/staff_records.h"
#include "staff/staff_windows.h"
#include "storage/database.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QDialog>

namespace {

// Fixture shared by every staff test; its helpers seed ygsj rows, save records the way the form
// does and read results back from the grid or the database.
class StaffTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        // Saves of new people, logins and password resets all hash passwords, so this runs before
        // any test body.
        use_minimal_password_hash_cost();
        // Registers the staff windows with the window registry; TearDown's clear_window_registry
        // also drops windows a test registers itself, such as CommissionSchemeWindow.
        register_staff_windows();
        g_operator_rights = QStringLiteral("#5101=1#");  // 员工信息, which the editor's save asks
    }
    void TearDown() override
    {
        // Cleared before the base TearDown so no later test starts with this test's rights.
        g_operator_rights.clear();
        clear_window_registry();
        KorvelTest::TearDown();
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        // ASSERT_TRUE inside a void helper returns only from the helper, so a failed statement is
        // reported but the calling test goes on.
        ASSERT_TRUE(g_database.execute(sql, params)) << g_database.last_error().toStdString();
    }
    // Inserts a person with XS defaulting to 假 (still employed), MM set to 'x' rather than a hash,
    // and CZY 真; returns the new ID as text, the key that other tables' YGID, DWID and similar
    // columns use.
    QString add_person(const QString& bh, const QString& mc, const QString& xs = QStringLiteral("假"))
    {
        // EXPECT rather than ASSERT, because this helper returns a value and ASSERT can only be
        // used where the function returns void.
        EXPECT_TRUE(g_database.execute(QStringLiteral("insert into ygsj (BH, MC, XS, MM, CZY) values (?, ?, ?, 'x', '真')"),
                                       {bh, mc, xs}));
        return QString::number(g_database.last_insert_id());
    }
    // Saves a record as the form would, the number from a box.
    bool save(const StaffRecord& r, const QString& mode, const QString& number, QString& id)
    {
        // save_staff reads the number from a widget, so a local QLineEdit holding the number is
        // passed; it is destroyed when save returns.
        QLineEdit box(number);
        return save_staff(r, mode, &box, id);
    }
    static StaffRecord named(const QString& name)
    {
        StaffRecord r;
        r.name = name;
        return r;
    }
    // Reads the ygsj row of klb; tests compare it before and after to check that only a successful
    // new save advances it.
    static QString counter() { return query_text(QStringLiteral("select NO from klb where KMC='ygsj'")); }
    static QStringList listed_names(const StaffListWindow& w)
    {
        QStringList names;
        const int name_column = 2;  // "No", 编号, 姓名, ...
        // Data rows run from 1 to last_row; sorting makes the comparison independent of the grid's
        // row order.
        for (int r = 1; r <= w.grid()->last_row(); ++r)
            names << w.grid()->cell_text(r, name_column);
        names.sort();
        return names;
    }
    static void type_text(QWidget* w, const QString& text)
    {
        // Each character goes in as its own key event with Key_unknown and the character as text,
        // so the widget handles it as typing, not as setText.
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, ch, Qt::NoModifier);
    }
};

TEST_F(StaffTest, search_shows_staff_who_have_left_or_those_who_have_not)
{
    // Three people: a current one, one who has left (XS 真), and one whose number and name contain
    // the LIKE wildcards % and _.
    add_person(QStringLiteral("A01"), QStringLiteral("张三"));
    add_person(QStringLiteral("A02"), QStringLiteral("李四"), QStringLiteral("真"));
    add_person(QStringLiteral("B%1"), QStringLiteral("王_五"));
    StaffListWindow w;
    EXPECT_EQ(w.grid()->objectName(), QStringLiteral("员工高级表格"));
    // Without the left box only staff with XS 假 show, and the administrator present in the
    // database before the test is among them.
    EXPECT_EQ(listed_names(w), (QStringList{QStringLiteral("张三"), QStringLiteral("王_五"), QStringLiteral("系统管理员")}));
    w.show_left_box()->setChecked(true);  // searches at once
    EXPECT_EQ(listed_names(w), QStringList{QStringLiteral("李四")});
    w.show_left_box()->setChecked(false);
    w.number_box()->setText(QStringLiteral("%"));  // a literal %, not "anything"
    w.search_staff();
    // Only B%1 contains a literal percent, so a search that treated % as a wildcard would list all
    // three current people.
    EXPECT_EQ(listed_names(w), QStringList{QStringLiteral("王_五")});
    w.number_box()->clear();
    // Typed rather than set, so the box's editing path runs; only 王_五 contains a literal
    // underscore.
    type_text(w.name_box(), QStringLiteral("_"));
    w.search_staff();
    EXPECT_EQ(listed_names(w), QStringList{QStringLiteral("王_五")});
    // A quote in the search text must neither break the query nor raise an error box; the last
    // check confirms no prompt was shown at all.
    w.name_box()->setText(QStringLiteral("张'"));
    w.search_staff();
    EXPECT_TRUE(listed_names(w).isEmpty());
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(StaffTest, delete_refuses_referenced_people_and_the_administrator)
{
    const QString referenced = add_person(QStringLiteral("A01"), QStringLiteral("张三"));
    const QString free = add_person(QStringLiteral("A02"), QStringLiteral("李四"));
    // A wxsj row whose YGID is this person makes him referenced, so he cannot be deleted.
    exec(QStringLiteral("insert into wxsj (KID, YGID) values ('1', ?)"), {referenced});
    StaffListWindow w;
    // Selects the row whose last column, the ID, matches; the current cell is put in column 1 of
    // that row.
    const auto select = [&](const QString& id) {
        for (int r = 1; r <= w.grid()->last_row(); ++r)
            if (w.grid()->cell_text(r, w.grid()->last_column()) == id)
                w.grid()->setCurrentCell(r, 1);
    };
    const int rows = w.grid()->last_row();
    select(referenced);
    w.run_staff_toolbar(QStringLiteral("删除"));
    // ID 1 is the system administrator, refused with its own message.
    select(QStringLiteral("1"));
    w.run_staff_toolbar(QStringLiteral("删除"));
    // Both refusals appear in order and neither asked for confirmation, so no row left the grid.
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("此记录还有相关数据，不能删除或设置期初！"),
                                             QStringLiteral("系统保留人员,不能删除")}));
    EXPECT_EQ(w.grid()->last_row(), rows);
    select(free);
    // Declining the confirmation must leave the grid as it was.
    prompts->reject();
    w.run_staff_toolbar(QStringLiteral("删除"));
    EXPECT_EQ(w.grid()->last_row(), rows);
    prompts->accept();
    w.run_staff_toolbar(QStringLiteral("删除"));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("是否确认删除数据？"));
    EXPECT_EQ(w.grid()->last_row(), rows - 1);
    // Of IDs referenced, free and 1, only free was deleted, so the count is 2.
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from ygsj where ID in (?, ?, 1)"), {referenced, free}),
              QStringLiteral("2"));
}

TEST_F(StaffTest, a_person_named_only_by_a_payroll_row_or_a_clock_in_is_not_deleted)
{
    const QString paid = add_person(QStringLiteral("A01"), QStringLiteral("张三"));
    const QString clocked = add_person(QStringLiteral("A02"), QStringLiteral("李四"));
    // A payroll row in gzmx naming the first person by YGID.
    exec(QStringLiteral("insert into gzmx (YF, YGID, DJID, HJ) values ('202603', ?, '', 3000)"), {paid});
    // A clock-in row in kqdk naming the second person by YGID.
    exec(QStringLiteral("insert into kqdk (YGID, RQ, SJ, LX) values (?, '2026-03-02', '08:00', '上班')"), {clocked});
    StaffListWindow w;
    const int rows = w.grid()->last_row();
    for (const QString& id : {paid, clocked}) {
        for (int r = 1; r <= w.grid()->last_row(); ++r)
            if (w.grid()->cell_text(r, w.grid()->last_column()) == id)
                w.grid()->setCurrentCell(r, 1);
        // Cleared for each person so each refusal is checked on its own.
        prompts->shown.clear();
        w.run_staff_toolbar(QStringLiteral("删除"));
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此记录还有相关数据，不能删除或设置期初！")});
    }
    EXPECT_EQ(w.grid()->last_row(), rows);
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from ygsj where ID in (?, ?)"), {paid, clocked}),
              QStringLiteral("2"));
}

TEST_F(StaffTest, a_person_named_only_as_a_documents_counterparty_or_a_lines_staff_member_is_not_deleted)
{
    // Shipped kinds: 37 旧件入库单 and 15 员工借出 are with a staff member, 2 进货单 with a partner.
    struct Case {
        const char* what;
        const char* sql;  // ? is the person's ID
    };
    // Each case links the person through a different column; the checks that follow expect every
    // one of them to block deletion.
    const Case named[] = {
        {"旧件入库单's counterparty", "insert into wxsj (KID, DWID, YGID) values ('37', ?, '1')"},
        {"员工借出 line's counterparty", "insert into wxmx (KID, DWID, DJID) values ('15', ?, '')"},
        {"line's staff member", "insert into wxmx (KID, TYGID, DJID) values ('1', ?, '')"},
        {"repair order's parts staff member", "insert into wxsj (KID, YJYGID, YGID) values ('1', ?, '1')"},
    };
    StaffListWindow w;
    const auto select = [&](const QString& id) {
        for (int r = 1; r <= w.grid()->last_row(); ++r)
            if (w.grid()->cell_text(r, w.grid()->last_column()) == id)
                w.grid()->setCurrentCell(r, 1);
    };
    int n = 0;
    for (const Case& c : named) {
        SCOPED_TRACE(c.what);
        // Numbers and names run A1, A2, ... and 员工1, 员工2, ... so each case adds a distinct person.
        const QString id = add_person(QStringLiteral("A%1").arg(++n), QStringLiteral("员工%1").arg(n));
        exec(QString::fromUtf8(c.sql), {id});
        // Reloads the grid so the person just added can be selected.
        w.search_staff();
        const int rows = w.grid()->last_row();
        select(id);
        // Cleared so only this case's single refusal is compared.
        prompts->shown.clear();
        w.run_staff_toolbar(QStringLiteral("删除"));
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此记录还有相关数据，不能删除或设置期初！")});
        EXPECT_EQ(w.grid()->last_row(), rows);
        EXPECT_EQ(query_text(QStringLiteral("select count(*) from ygsj where ID=?"), {id}), QStringLiteral("1"));
    }

    // The same number as the partner of a purchase (its header and line) names nobody on the staff.
    const QString free = add_person(QStringLiteral("B1"), QStringLiteral("赵六"));
    // KID 2 here uses DWID for a partner, so the same number names nobody on the staff.
    exec(QStringLiteral("insert into wxsj (KID, DWID, YGID) values ('2', ?, '1')"), {free});
    exec(QStringLiteral("insert into wxmx (KID, DWID, DJID) values ('2', ?, '')"), {free});
    w.search_staff();
    const int rows = w.grid()->last_row();
    select(free);
    prompts->shown.clear();
    // The confirmation is answered yes in advance, so the delete goes through.
    prompts->accept();
    w.run_staff_toolbar(QStringLiteral("删除"));
    // Only the confirmation appears; no related-data refusal was raised.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("是否确认删除数据？")});
    EXPECT_EQ(w.grid()->last_row(), rows - 1);
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from ygsj where ID=?"), {free}), QStringLiteral("0"));
}

TEST_F(StaffTest, new_person_gets_the_default_password_hash_and_unset_values)
{
    // This sysinfo row is set to 135, and the hash stored for the new person is expected to check
    // against 135 below.
    exec(QStringLiteral("update sysinfo set SZ='135' where BH='9997_93'"));
    const QString before = counter();
    StaffRecord r = named(QStringLiteral("赵六"));
    // With the operator flag set, the new person can log in later in this test.
    r.operator_flag = true;
    QString id;
    // A new save advances the klb counter by exactly one.
    ASSERT_TRUE(save(r, QStringLiteral("新增"), QStringLiteral("YG00007"), id));
    EXPECT_EQ(counter().toInt(), before.toInt() + 1);
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select * from ygsj where ID=?"), {id}));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(QStringLiteral("BH")), QStringLiteral("YG00007"));
    // A new person with no department or commission scheme chosen stores -1 in BMid and TCID, and
    // empty text in BMMC and DZRQ.
    EXPECT_EQ(rs.text(QStringLiteral("BMid")), QStringLiteral("-1"));
    EXPECT_EQ(rs.text(QStringLiteral("TCID")), QStringLiteral("-1"));
    EXPECT_EQ(rs.text(QStringLiteral("BMMC")), QString());
    EXPECT_EQ(rs.text(QStringLiteral("DZRQ")), QString());
    EXPECT_EQ(rs.text(QStringLiteral("YWY")), QStringLiteral("真"));
    const QString mm = rs.text(QStringLiteral("MM"));
    rs.close();
    // MM is replaced by a real password hash, not a plain value.
    EXPECT_TRUE(is_password_hash(mm));
    EXPECT_TRUE(check_password(mm, QStringLiteral("135")).match);

    // An edit leaves the password alone.
    r.phone = QStringLiteral("123'456");
    ASSERT_TRUE(save(r, QStringLiteral("修改"), QStringLiteral("YG00007"), id));
    EXPECT_EQ(query_text(QStringLiteral("select MM from ygsj where ID=?"), {id}), mm);
    EXPECT_EQ(query_text(QStringLiteral("select DH from ygsj where ID=?"), {id}), QStringLiteral("123'456"));
    // An edit leaves the counter where the new save put it.
    EXPECT_EQ(counter().toInt(), before.toInt() + 1);

    // The login lets the new operator in with that password.
    set_end_program_handler([](int) {});
    auto* login = new LoginWindow;
    login->connect_system_database();
    login->operator_combo()->setEditText(QStringLiteral("赵六"));
    login->password_edit()->setText(QStringLiteral("135"));
    // The login finds the operator by the stored name and accepts the password that was hashed at
    // save time.
    login->log_in_operator();
    EXPECT_EQ(g_operator_id, id);
    // Windows the login left open are scheduled for deletion, and the posted DeferredDelete events
    // are run at once so they are gone before the test ends.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<LoginWindow*>(w) || qobject_cast<MainWindow*>(w))
            w->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    set_end_program_handler(nullptr);
}

TEST_F(StaffTest, equal_names_or_numbers_write_nothing_but_own_ones_are_kept)
{
    add_person(QStringLiteral("A01"), QStringLiteral("张三"));
    const QString li = add_person(QStringLiteral("A02"), QStringLiteral("李四"));
    const QString rows = query_text(QStringLiteral("select count(*) from ygsj"));
    QString id;
    // An empty name is refused before anything else is checked.
    EXPECT_FALSE(save(named(QString()), QStringLiteral("新增"), QStringLiteral("A09"), id));
    // 张三 already exists, so a new person with that name is refused.
    EXPECT_FALSE(save(named(QStringLiteral("张三")), QStringLiteral("新增"), QStringLiteral("A09"), id));
    prompts->reject();  // no automatic number
    // A01 is taken; the prompt offers an automatic number, and the queued reject declines it, so
    // the save fails.
    EXPECT_FALSE(save(named(QStringLiteral("王五")), QStringLiteral("新增"), QStringLiteral("A01"), id));
    EXPECT_EQ(prompts->texts(),
              (QStringList{QStringLiteral("名称不能为空！"), QStringLiteral("相同的名称已存在！\r\n\r\n名称不能重复，请修改。"),
                           QStringLiteral("编号不能重复，请重新输入唯一的编号！\r\n\r\n是否使用系统自动编号功能？")}));
    // None of the three refused saves wrote a row.
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from ygsj")), rows);
    id = li;
    // Editing 李四 with his own name and number is not taken as a duplicate of himself, and the ID
    // stays the same.
    EXPECT_TRUE(save(named(QStringLiteral("李四")), QStringLiteral("修改"), QStringLiteral("A02"), id));
    EXPECT_EQ(id, li);
}

// Names are stored as the login finds them: without blanks at their ends (the
// full-width one too), and never equal to another's once those are set aside.
// The login matches case, so "abc" beside "Abc" is another name.
TEST_F(StaffTest, blanks_at_a_names_ends_are_not_stored_and_make_no_new_name)
{
    add_person(QStringLiteral("A01"), QStringLiteral("张三 "));  // stored before names were trimmed
    add_person(QStringLiteral("A02"), QStringLiteral("Abc"));
    QString id;
    // The trailing space is dropped before storing, so MC reads 王.
    ASSERT_TRUE(save(named(QStringLiteral("王 ")), QStringLiteral("新增"), QStringLiteral("A03"), id));
    EXPECT_EQ(read_field_by_key(QStringLiteral("ygsj"), QStringLiteral("MC"), id), QStringLiteral("王"));
    const QString rows = query_text(QStringLiteral("select count(*) from ygsj"));
    prompts->shown.clear();
    // A leading full-width space, the name itself, 张三 matching the stored 张三 with its space, and
    // 张三 with a tab and a full-width space each trim to a name already taken.
    for (const QString& name : {QStringLiteral("\u3000王"), QStringLiteral("王"), QStringLiteral("张三"),
                                QStringLiteral("\t张三\u3000")}) {
        QString other;
        EXPECT_FALSE(save(named(name), QStringLiteral("新增"), QStringLiteral("A09"), other)) << name.toStdString();
    }
    // Four refusals, one per name, all with the duplicate-name message.
    EXPECT_EQ(prompts->texts(), QStringList(4, QStringLiteral("相同的名称已存在！\r\n\r\n名称不能重复，请修改。")));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from ygsj")), rows);
    // A name made only of blanks trims to empty and gets the empty-name message, not the duplicate
    // one.
    EXPECT_FALSE(save(named(QStringLiteral(" \u3000 ")), QStringLiteral("新增"), QStringLiteral("A09"), id));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("名称不能为空！"));
    // His own name, blanks added, saves as it was.
    EXPECT_TRUE(save(named(QStringLiteral("王\u3000")), QStringLiteral("修改"), QStringLiteral("A03"), id));
    EXPECT_EQ(read_field_by_key(QStringLiteral("ygsj"), QStringLiteral("MC"), id), QStringLiteral("王"));
    QString lower;
    // Abc exists but abc differs by case, so the save succeeds.
    EXPECT_TRUE(save(named(QStringLiteral("abc")), QStringLiteral("新增"), QStringLiteral("A04"), lower));
}

TEST_F(StaffTest, failing_checks_and_counter_leave_everything_as_before)
{
    const QString rows = query_text(QStringLiteral("select count(*) from ygsj"));
    const QString before = counter();
    // The trigger aborts any update of klb, so the counter step of a new save fails.
    exec(QStringLiteral("create trigger klb_fails before update on klb begin select raise(abort, 'klb locked'); end"));
    QString id;
    EXPECT_FALSE(save(named(QStringLiteral("赵六")), QStringLiteral("新增"), QStringLiteral("YG09"), id));
    // The failure is reported once, carrying the database's own error text.
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("klb locked")));
    // No ygsj row remains, the counter is unchanged and no ID is handed back, so the insert and
    // the counter update fail together.
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from ygsj")), rows);
    EXPECT_EQ(counter(), before);
    EXPECT_TRUE(id.isEmpty());

    // A name check that cannot run refuses the save with its error box.
    exec(QStringLiteral("drop trigger klb_fails"));
    // Renaming MC makes the duplicate-name query fail.
    exec(QStringLiteral("alter table ygsj rename column MC to MC_old"));
    EXPECT_FALSE(save(named(QStringLiteral("赵六")), QStringLiteral("新增"), QStringLiteral("YG09"), id));
    // The failed query shows the query-error box, and the save is refused.
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据查询出错啦！")));
    // The column is restored before the final row count is read.
    exec(QStringLiteral("alter table ygsj rename column MC_old to MC"));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from ygsj")), rows);
}

TEST_F(StaffTest, only_operator_one_resets_a_saved_persons_password_typed_twice)
{
    const QString id = add_person(QStringLiteral("A01"), QStringLiteral("张三"));
    const QString stored = query_text(QStringLiteral("select MM from ygsj where ID=?"), {id});
    // g_staff_edit_id chooses the person the editor loads.
    g_staff_edit_id = id;
    g_operator_id = QStringLiteral("5");
    StaffEditWindow w(QStringLiteral("修改"));
    // With operator 5 logged in, change_password returns without asking anything.
    w.change_password();  // not operator 1: nothing asked
    EXPECT_TRUE(prompts->shown.empty());

    g_operator_id = QStringLiteral("1");
    // First pair: blanks only, so just one answer is queued because that entry ends the reset;
    // second pair: two entries that do not match.
    for (const auto& [first, second] : {std::pair{"  ", "  "}, std::pair{"abc", "abd"}}) {
        prompts->accept(QString::fromUtf8(first));
        if (QString::fromUtf8(first).trimmed().size() > 0) {
            prompts->accept(QString::fromUtf8(second));
        }
        w.change_password();
    }
    // Neither attempt changed the stored hash.
    EXPECT_EQ(query_text(QStringLiteral("select MM from ygsj where ID=?"), {id}), stored);
    // Every input prompt asked masks its entry and starts empty, so no old value is shown.
    for (const PromptRequest& p : prompts->shown)
        if (p.kind == PromptKind::Input) {
            EXPECT_TRUE(p.password);
            EXPECT_TRUE(p.initial.isEmpty());
        }
    prompts->accept(QStringLiteral("新密码1"));
    prompts->accept(QStringLiteral("新密码1"));
    // Two matching entries store a new hash, which checks against the new password.
    w.change_password();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("密码修改成功！"));
    EXPECT_TRUE(check_password(query_text(QStringLiteral("select MM from ygsj where ID=?"), {id}), QStringLiteral("新密码1")).match);

    // A person not saved yet has no password to reset.
    g_staff_edit_id.clear();
    StaffEditWindow fresh(QStringLiteral("新增"));
    const size_t shown = prompts->shown.size();
    // With no saved ID the editor asks nothing, so the count of prompts is unchanged.
    fresh.change_password();
    EXPECT_EQ(prompts->shown.size(), shown);
    g_operator_id.clear();
}

TEST_F(StaffTest, edit_window_round_trip_without_the_list_and_no_password_in_sight)
{
    exec(QStringLiteral("insert into jcxx (MC, LBBM) values ('维修部', '2055'), ('技师', '2060')"));
    exec(QStringLiteral("insert into tcgs (BH, MC) values ('0', '甲'), ('0', '乙')"));
    // After the two-row insert this is the ID of 乙, the second row, which the stored TCID is
    // expected to match.
    const QString scheme = QString::number(g_database.last_insert_id());
    g_staff_edit_id.clear();
    const QString before = counter();
    StaffEditWindow w(QStringLiteral("新增"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("员工编辑"));
    auto* name = w.findChild<QLineEdit*>(QStringLiteral("姓名编辑框"));
    auto* number = w.findChild<QLineEdit*>(QStringLiteral("工号编辑框"));
    ASSERT_TRUE(name && number);
    // A new editor opens with a number already filled in.
    EXPECT_FALSE(number->text().isEmpty());
    // The start-date editor stays disabled until its tick box is checked.
    EXPECT_FALSE(w.findChild<QDateEdit*>(QStringLiteral("到职日期"))->isEnabled());
    type_text(name, QStringLiteral("钱七"));
    // The stored ZW below is 技师, so index 0 of this combo holds 技师.
    w.findChild<QComboBox*>(QStringLiteral("职务组合框"))->setCurrentIndex(0);
    auto* schemes = w.findChild<QComboBox*>(QStringLiteral("提成方案组合框"));
    schemes->setCurrentIndex(schemes->findText(QStringLiteral("乙")));
    w.findChild<QCheckBox*>(QStringLiteral("出生日期选择框"))->setChecked(true);
    w.findChild<QDateEdit*>(QStringLiteral("出生日期"))->setDate(QDate(1990, 5, 1));
    w.findChild<QCheckBox*>(QStringLiteral("系统操作员标志"))->setChecked(true);
    // Ticking the operator box shows the label with the initial login password.
    EXPECT_FALSE(w.password_label()->isHidden());
    EXPECT_EQ(w.password_label()->text(), QStringLiteral("初始登录密码：123"));

    // However the editor was opened, its save asks 员工信息.
    g_operator_rights = QStringLiteral("#5101=0#");
    // With right 5101 set to 0 the save is refused, and nothing is written.
    w.save_and_new();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("您无权操作此模块！"));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from ygsj where MC='钱七'")), QStringLiteral("0"));
    g_operator_rights = QStringLiteral("#5101=1#");

    w.save_and_new();  // no staff list open
    EXPECT_EQ(prompts->last_text(), QStringLiteral("保存成功"));
    const QString id = query_text(QStringLiteral("select ID from ygsj where MC='钱七'"));
    // Worked example: birth date 1990-05-01 is stored as 1990年5月1日, the unticked start date as
    // empty, ZW as 技师, TCID as 乙's ID and BMid as -1.
    EXPECT_EQ(query_text(QStringLiteral("select CSRQ||'|'||DZRQ||'|'||ZW||'|'||TCID||'|'||BMid from ygsj where ID=?"), {id}),
              QStringLiteral("1990年5月1日||技师|") + scheme + QStringLiteral("|-1"));
    EXPECT_EQ(counter().toInt(), before.toInt() + 1);
    // After 保存新增 the name is cleared, no edit ID is kept, the mode stays 新增, and the number box
    // already holds a number other than the one just saved.
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(g_staff_edit_id.isEmpty());
    EXPECT_EQ(w.tag(), QStringLiteral("新增"));
    EXPECT_NE(number->text(), query_text(QStringLiteral("select BH from ygsj where ID=?"), {id}));

    // Opened again: the stored values, dates ticked only where stored.
    g_staff_edit_id = id;
    StaffEditWindow edit(QStringLiteral("修改"));
    // Reopened for editing, the editor fills each box from the stored row, choosing the scheme by
    // the stored TCID.
    EXPECT_EQ(edit.findChild<QLineEdit*>(QStringLiteral("姓名编辑框"))->text(), QStringLiteral("钱七"));
    EXPECT_EQ(edit.findChild<QComboBox*>(QStringLiteral("提成方案组合框"))->currentText(), QStringLiteral("乙"));
    EXPECT_EQ(edit.findChild<QDateEdit*>(QStringLiteral("出生日期"))->date(), QDate(1990, 5, 1));
    EXPECT_TRUE(edit.findChild<QCheckBox*>(QStringLiteral("出生日期选择框"))->isChecked());
    EXPECT_FALSE(edit.findChild<QCheckBox*>(QStringLiteral("到职日期选择框"))->isChecked());
    EXPECT_FALSE(edit.findChild<QDateEdit*>(QStringLiteral("到职日期"))->isEnabled());
    const QString mm = query_text(QStringLiteral("select MM from ygsj where ID=?"), {id});
    // No line edit, label, combo or plain-text box shows the stored hash.
    for (QWidget* child : edit.findChildren<QWidget*>()) {
        QString text;
        if (auto* l = qobject_cast<QLineEdit*>(child))
            text = l->text();
        else if (auto* l = qobject_cast<QLabel*>(child))
            text = l->text();
        else if (auto* c = qobject_cast<QComboBox*>(child))
            text = c->currentText();
        else if (auto* p = qobject_cast<QPlainTextEdit*>(child))
            text = p->toPlainText();
        EXPECT_FALSE(!text.isEmpty() && text.contains(mm)) << child->objectName().toStdString();
    }

    // The administrator's operator and left flags cannot be changed in the form.
    g_staff_edit_id = QStringLiteral("1");
    StaffEditWindow admin(QStringLiteral("修改"));
    // For ID 1 both the operator flag and the left flag are disabled.
    EXPECT_FALSE(admin.findChild<QCheckBox*>(QStringLiteral("系统操作员标志"))->isEnabled());
    EXPECT_FALSE(admin.findChild<QCheckBox*>(QStringLiteral("离职标志"))->isEnabled());
}

TEST_F(StaffTest, saving_from_the_editor_refreshes_the_open_list)
{
    // The list is open before the editor, so the editor's save must reach it.
    StaffListWindow list;
    const int rows = list.grid()->last_row();
    g_staff_edit_id.clear();
    StaffEditWindow w(QStringLiteral("新增"));
    w.findChild<QLineEdit*>(QStringLiteral("姓名编辑框"))->setText(QStringLiteral("孙八"));
    w.save_and_close();
    EXPECT_EQ(list.grid()->last_row(), rows + 1);
    EXPECT_TRUE(listed_names(list).contains(QStringLiteral("孙八")));
    // After save_and_close the list selects the new row, and g_staff_edit_id holds the new
    // person's ID.
    EXPECT_EQ(list.current_id(), g_staff_edit_id);
    const QString mm = query_text(QStringLiteral("select MM from ygsj where ID=?"), {g_staff_edit_id});
    ASSERT_FALSE(mm.isEmpty());
    // Row 0 is included, so the hash appears nowhere in the grid.
    for (int r = 0; r <= list.grid()->last_row(); ++r)
        for (int c = 0; c <= list.grid()->last_column(); ++c)
            EXPECT_FALSE(list.grid()->cell_text(r, c).contains(mm)) << r << "," << c;
}

TEST_F(StaffTest, save_and_new_numbers_the_new_rows_and_counts_them)
{
    StaffListWindow list;
    const int rows = list.grid()->last_row();
    auto* label = list.findChild<QLabel*>(QStringLiteral("信息标签"));
    ASSERT_TRUE(label);
    // The info label begins with the row count.
    ASSERT_TRUE(label->text().startsWith(QStringLiteral("共计：%1条").arg(rows))) << label->text().toStdString();
    g_staff_edit_id.clear();
    StaffEditWindow w(QStringLiteral("新增"));
    for (const QString& name : {QStringLiteral("孙八"), QStringLiteral("周九")}) {
        w.findChild<QLineEdit*>(QStringLiteral("姓名编辑框"))->setText(name);
        // Each save_and_new adds one row to the open list.
        w.save_and_new();
    }
    ASSERT_EQ(list.grid()->last_row(), rows + 2);
    // Column 0 numbers the rows 1 to last_row again after the additions.
    for (int r = 1; r <= list.grid()->last_row(); ++r)
        EXPECT_EQ(list.grid()->cell_text(r, 0), QString::number(r));
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("共计：%1条").arg(rows + 2))) << label->text().toStdString();
}

TEST_F(StaffTest, return_closes_the_saved_box_of_save_and_new_and_the_next_name_typed_is_kept)
{
    // The box itself: shown, it holds the keyboard on its button; Return answers it.
    PromptRequest saved;
    saved.text = QStringLiteral("保存成功");
    // Return, Space and Escape each close the saved box.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
        std::unique_ptr<QDialog> box = prompt_box(saved);
        box->show();
        // The focus widget is only known once the box is active; the wait allows up to 30 seconds.
        ASSERT_TRUE(QTest::qWaitForWindowActive(box.get(), 30000));
        QWidget* focus = QApplication::focusWidget();
        // The keyboard is on a widget inside the box, so the key goes to the box.
        ASSERT_TRUE(focus && box->isAncestorOf(focus));
        QTest::keyClick(focus, key);
        EXPECT_FALSE(box->isVisible()) << key;
    }

    // The editor: after 保存新增 the name box has the keyboard again.
    g_staff_edit_id.clear();
    StaffEditWindow w(QStringLiteral("新增"));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 30000));
    auto* name = w.findChild<QLineEdit*>(QStringLiteral("姓名编辑框"));
    name->setFocus();
    type_text(QApplication::focusWidget(), QStringLiteral("孙八"));
    // Clicking 保存新增 saves and shows the saved box.
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("保存新增")), Qt::LeftButton);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("保存成功"));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from ygsj where MC='孙八'")), QStringLiteral("1"));
    // The next typing goes to whatever has focus, which must be the name box again.
    type_text(QApplication::focusWidget(), QStringLiteral("周九"));
    EXPECT_EQ(name->text(), QStringLiteral("周九"));
}

TEST_F(StaffTest, scheme_button_keeps_the_chosen_scheme_by_id)
{
    // Fixed IDs 5 and 6, so the scheme inserted later with ID 2 comes before both.
    exec(QStringLiteral("insert into tcgs (ID, BH, MC) values (5, '0', '甲'), (6, '0', '乙')"));
    g_operator_rights = QStringLiteral("#5101=1#1151=1#");
    // The scheme window, as the operator uses it: adds a scheme before the chosen one.
    register_window(QStringLiteral("CommissionSchemeWindow"), [](const WindowRequest&) {
        g_database.execute(QStringLiteral("insert into tcgs (ID, BH, MC) values (2, '0', '丙')"));
        return nullptr;
    });
    g_staff_edit_id.clear();
    StaffEditWindow w(QStringLiteral("新增"));
    auto* schemes = w.findChild<QComboBox*>(QStringLiteral("提成方案组合框"));
    schemes->setCurrentIndex(schemes->findText(QStringLiteral("乙")));
    w.edit_schemes();
    // Worked example: before, the list is 甲 and 乙 with 乙 at index 1; after, 丙 comes first, so
    // index 1 holds 甲, and 乙 stays chosen only if the choice is kept by ID.
    EXPECT_EQ(schemes->count(), 3);
    EXPECT_EQ(schemes->currentText(), QStringLiteral("乙"));
    g_operator_rights.clear();
}

TEST_F(StaffTest, a_scheme_created_from_the_button_is_chosen_and_no_list_stays_open_over_the_editor)
{
    exec(QStringLiteral("insert into tcgs (ID, BH, MC) values (5, '0', '甲')"));
    g_operator_rights = QStringLiteral("#5101=1#1151=1#");
    register_window(QStringLiteral("CommissionSchemeWindow"), [](const WindowRequest&) {
        // Opened over a list left open, the scheme window has the keyboard.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // A new scheme with ID 9, higher than any other, made while the scheme window is open.
        g_database.execute(QStringLiteral("insert into tcgs (ID, BH, MC) values (9, '0', '新方案')"));
        return nullptr;
    });
    g_staff_edit_id.clear();
    StaffEditWindow w(QStringLiteral("新增"));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 30000));
    auto* schemes = w.findChild<QComboBox*>(QStringLiteral("提成方案组合框"));
    // The combo's popup list is opened, and it is still open when edit_schemes is called.
    schemes->showPopup();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    w.edit_schemes();
    // edit_schemes closed the popup before opening the scheme window, as the check inside the
    // handler also confirms.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The scheme created from the button becomes the chosen one.
    EXPECT_EQ(schemes->currentText(), QStringLiteral("新方案"));

    // The next name typed goes into the name box.
    auto* name = w.findChild<QLineEdit*>(QStringLiteral("姓名编辑框"));
    // Clicking the name box gives it the keyboard, so the characters typed next land in it.
    QTest::mouseClick(name, Qt::LeftButton);
    type_text(QApplication::focusWidget(), QStringLiteral("吴十"));
    EXPECT_EQ(name->text(), QStringLiteral("吴十"));
    g_operator_rights.clear();
}

} // namespace
