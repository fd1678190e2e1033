/*
 * Tests the system rebuild that empties chosen groups of tables: the group-to-table mapping, the
 * log text, the confirm, password and backup sequence of rebuild_system, rollback when a statement
 * fails, and the RebuildWindow that drives it. RebuildTest replaces the program-ending handler and
 * the host address source, so an offered restart and the machine named in the log row can be
 * observed. Prompt answers are queued in the order rebuild_system asks: confirmation, password,
 * then any follow-up. Database state before and after is compared as a text dump of every row of
 * every table.
 */
#include "admin/admin_windows.h"
#include "admin/rebuild_window.h"
#include "admin/system_rebuild.h"
#include "app_frame/login_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/operation_log.h"
#include "app_frame/password.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"
#include "app_frame/tests/support/test_support.h"
#include "documents/posting_invariants.h"
#include "storage/backup.h"
#include "storage/database.h"
#include "storage/quick_search_index.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace {

// Prompt texts are compared verbatim, CR-LF line breaks included.
const QString kConfirmText =
    QStringLiteral("你确定进行系统初始化？\r\n初始化后所有曾录入的信息及单据的数据全部被清除。\r\n请小心操作!!");
const QString kPasswordText = QStringLiteral("请输入恢复密码");
const QString kRestartText = QStringLiteral("信息清理完成，建议退出本程序，重新开始\r\n重新开始吗？");
// A fixed time is passed in, so the backup file name can be known ahead.
const QDateTime kWhen(QDate(2026, 12, 12), QTime(9, 30, 5));

// Every row of every table, as text: what "the database is as before" compares.
QMap<QString, QStringList> database_dump(Connection& db)
{
    QMap<QString, QStringList> dump;
    for (const QString& table : database_tables(db)) {
        RecordSet rs(db);
        // A table WITHOUT ROWID has no rowid: its rows come in key order.
        EXPECT_TRUE(rs.open(QStringLiteral("select * from ") + table + QStringLiteral(" order by rowid"))
                    || rs.open(QStringLiteral("select * from ") + table))
            << table.toStdString();
        // Each table gets an entry even when empty, so a table appearing or disappearing also
        // changes the dump.
        QStringList& rows = dump[table];
        while (rs.next()) {
            QStringList cells;
            for (int c = 0; c < rs.column_count(); ++c)
                cells << rs.text(c);
            rows << cells.join(QLatin1Char('|'));
        }
    }
    return dump;
}

int row_count(const QString& table)
{
    return query_text(QStringLiteral("select count(*) from ") + table).toInt();
}

class RebuildTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        // The previous handler is kept for TearDown to restore; ended records the exit code in
        // place of ending the test process.
        previous_end_ = set_end_program_handler([this](int code) { ended = code; });
        // The address appears in parentheses after the operator name in the log row's MC.
        set_host_address_source([] { return QStringLiteral("10.0.0.7"); });
        g_operator_name = QStringLiteral("王店长");
        // The salary lines' table, for databases built before it was shipped.
        ASSERT_TRUE(g_database.execute(QStringLiteral(
            "create table if not exists gzmx(ID INTEGER PRIMARY KEY, YF TEXT, YGID TEXT, DJID TEXT, JBGZ TEXT, "
            "TC TEXT, QTTC TEXT, KQKK TEXT, GZBZ TEXT, JL TEXT, KC TEXT, BZ TEXT, HJ TEXT, WTCHJ TEXT, JSLX TEXT)")));
    }
    void TearDown() override
    {
        set_host_address_source(nullptr);
        set_end_program_handler(previous_end_);
        KorvelTest::TearDown();
    }

    // A row in every table some group empties, and in the tables none may empty.
    static void fill_every_table()
    {
        // Inserts ID 1000 into every group's tables and every kept table; insert or ignore lets
        // the call repeat across loop passes and over tables that more than one group lists.
        QStringList tables;
        for (RebuildGroup group : all_rebuild_groups())
            tables << rebuild_group_tables(group);
        tables << kept_tables();
        for (const QString& table : tables)
            ASSERT_TRUE(g_database.execute(QStringLiteral("insert or ignore into ") + table
                                           + QStringLiteral(" (ID) values (1000)")))
                << table.toStdString() << g_database.last_error().toStdString();
    }
    // Tables whose rows no group deletes; the per-group test checks that their row 1000 survives
    // every clear.
    static QStringList kept_tables()
    {
        return {QStringLiteral("klb"), QStringLiteral("kjkm"), QStringLiteral("sysinfo"), QStringLiteral("ztk"),
                QStringLiteral("zdylm"), QStringLiteral("dylb"), QStringLiteral("xt"), QStringLiteral("mdxx"),
                QStringLiteral("xx")};
    }
    static bool has_row_1000(const QString& table)
    {
        return query_text(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ID=1000"))
               == QStringLiteral("1");
    }

    // Answers the confirmation and the password box.
    void answer_confirmation_and_password(const QString& password = QStringLiteral("947"))
    {
        // The first answer accepts the OK/Cancel confirmation and the second fills the password
        // input box.
        prompts->accept();
        prompts->accept(password);
    }
    QString last_log_text() const
    {
        return query_text(QStringLiteral("select SZ from czjl order by ID desc limit 1"));
    }
    QStringList backups() const
    {
        // Only files count, so a folder with a matching name is not taken for a backup.
        return QDir(home_path()).entryList({QStringLiteral("系统重建前*.wdb")}, QDir::Files);
    }

    // Unset until the program-ending handler is called.
    std::optional<int> ended;
    EndProgramHandler previous_end_;
};

TEST_F(RebuildTest, each_group_empties_exactly_its_own_tables)
{
    for (RebuildGroup group : all_rebuild_groups()) {
        SCOPED_TRACE(rebuild_group_caption(group).toStdString());
        fill_every_table();
        // Each pass refills, clears one group, then checks every group's tables: row 1000 survives
        // exactly where the table is not in the cleared group, so tables shared with it count as
        // its own.
        ASSERT_TRUE(clear_rebuild_groups({group}));
        const QStringList own = rebuild_group_tables(group);
        for (RebuildGroup other : all_rebuild_groups())
            for (const QString& table : rebuild_group_tables(other))
                EXPECT_EQ(has_row_1000(table), !own.contains(table)) << table.toStdString();
        for (const QString& table : kept_tables())
            EXPECT_TRUE(has_row_1000(table)) << table.toStdString();
    }
    // Messages and Stores list no tables, so clearing them deletes nothing.
    EXPECT_TRUE(rebuild_group_tables(RebuildGroup::Messages).isEmpty());
    EXPECT_TRUE(rebuild_group_tables(RebuildGroup::Stores).isEmpty());
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(RebuildTest, log_text_names_the_ticked_groups_in_table_order_without_messages_and_stores)
{
    EXPECT_EQ(rebuild_log_text({}), QStringLiteral("系统重建："));
    // The text is the fixed prefix followed by each group caption in angle brackets, in the
    // groups' fixed order rather than the order given; Messages and Stores never appear.
    EXPECT_EQ(rebuild_log_text({RebuildGroup::Documents, RebuildGroup::Messages, RebuildGroup::Customers,
                                RebuildGroup::Stores}),
              QStringLiteral("系统重建：<客户资料><删除单据>"));
    EXPECT_EQ(rebuild_log_text(all_rebuild_groups()),
              QStringLiteral("系统重建：<客户资料><员工资料><配件资料><考勤信息><电器分类><数据字典><库房信息>"
                             "<电器项目库><维修资料><操作记录><删除单据>"));
}

TEST_F(RebuildTest, no_box_ticked_asks_all_the_same_backs_up_and_logs_the_bare_text)
{
    // The restore password is read from the sysinfo row whose BH is 9997_90; the password box must
    // receive what that row holds.
    ASSERT_TRUE(g_database.execute(QStringLiteral("update sysinfo set SZ='s3cret' where BH='9997_90'")));
    const auto before = database_dump(g_database);
    answer_confirmation_and_password(QStringLiteral("s3cret"));
    EXPECT_TRUE(rebuild_system({}, kWhen));

    // Even with nothing ticked both prompts are shown: a warning with OK/Cancel, then a masked
    // password input.
    ASSERT_EQ(prompts->shown.size(), 2u);
    const PromptRequest& confirm = prompts->shown[0];
    EXPECT_EQ(confirm.text, kConfirmText);
    EXPECT_EQ(confirm.title, QStringLiteral("小心从事"));
    EXPECT_EQ(confirm.icon, PromptIcon::Warning);
    EXPECT_EQ(confirm.buttons, QuestionButtons::OkCancel);
    EXPECT_EQ(prompts->shown[1].kind, PromptKind::Input);
    EXPECT_EQ(prompts->shown[1].text, kPasswordText);
    EXPECT_TRUE(prompts->shown[1].password);

    EXPECT_EQ(last_log_text(), QStringLiteral("系统重建："));
    EXPECT_EQ(query_text(QStringLiteral("select MC from czjl order by ID desc limit 1")),
              QStringLiteral("王店长(10.0.0.7)"));
    // Exactly one backup, named from the rebuild time, is written to the home folder.
    EXPECT_EQ(backups(), QStringList{QStringLiteral("系统重建前20261212_093005.wdb")});
    auto after = database_dump(g_database);
    // Apart from the new log row every table matches the dump taken before, so a rebuild of no
    // groups changes no data.
    after[QStringLiteral("czjl")].removeLast();
    EXPECT_EQ(after, before);
}

TEST_F(RebuildTest, staff_group_leaves_the_administrator_whom_the_login_accepts_with_full_rights)
{
    // A low hash cost keeps the password hashing in this test quick.
    use_minimal_password_hash_cost();
    ASSERT_TRUE(g_database.execute(QStringLiteral("update ygsj set MM=?, QX='#1=1#' where ID=1"),
                                   {hash_password(QStringLiteral("old"))}));
    // Two more operators and a commission rule in tcgs; the staff group removes both, leaving in
    // ygsj only ID 1 as the administrator with an empty password and a null QX.
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "insert into ygsj (ID, BH, MC, CZY, XS, TCID) values (2, '001', '李师傅', '真', '假', '1'), (3, '002', '赵会计', '真', '假', '')")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into tcgs (ID, MC) values (1, '维修提成')")));

    answer_confirmation_and_password();
    ASSERT_TRUE(rebuild_system({RebuildGroup::Staff}, kWhen));
    EXPECT_EQ(last_log_text(), QStringLiteral("系统重建：<员工资料>"));
    EXPECT_EQ(row_count(QStringLiteral("tcgs")), 0);
    ASSERT_EQ(row_count(QStringLiteral("ygsj")), 1);
    EXPECT_EQ(query_text(QStringLiteral("select ID||'/'||BH||'/'||MC||'/'||MM||'/'||CZY||'/'||XT||'/'||YWY||'/'||XS||'/'||PYBM from ygsj")),
              QStringLiteral("1/000/系统管理员//真/1/假/假/XTGLY"));
    EXPECT_EQ(query_text(QStringLiteral("select QX is null from ygsj")), QStringLiteral("1"));

    // The backup still holds the staff as they were.
    Connection backup;
    // The backup is opened as its own connection and still counts all three staff rows.
    ASSERT_TRUE(backup.open(home_path(backups().value(0)), true));
    RecordSet rs(backup);
    ASSERT_TRUE(rs.open(QStringLiteral("select count(*) from ygsj")));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), QStringLiteral("3"));
    backup.close();

    // The login takes the administrator with an empty password, and its operator rights come out
    // equal to the full rights text, under which right 1131 is held.
    auto* login = new LoginWindow;
    login->connect_system_database();
    login->operator_combo()->setEditText(QStringLiteral("系统管理员"));
    login->password_edit()->clear();
    login->log_in_operator();
    EXPECT_EQ(g_operator_id, QStringLiteral("1"));
    EXPECT_FALSE(g_full_rights_text.isEmpty());
    EXPECT_EQ(g_operator_rights, g_full_rights_text);
    EXPECT_TRUE(check_right(QStringLiteral("1131")));
    delete login;
}

TEST_F(RebuildTest, warehouses_group_leaves_the_main_warehouse_and_the_stock_rows)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "insert into kfsj (ID, BH, MC, XS) values (4, '00004', '二号库', '假'), (5, '00005', '旧库', '真')")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into pjkc (PJID, KFID, Qty) values ('9', '4', 3)")));
    // Clearing the warehouses leaves one kfsj row, 00001 and not stopped, while the pjkc stock row
    // for warehouse 4 remains.
    ASSERT_TRUE(clear_rebuild_groups({RebuildGroup::Warehouses}));
    EXPECT_EQ(query_text(QStringLiteral("select count(*)||'/'||BH||'/'||MC||'/'||XS from kfsj")),
              QStringLiteral("1/00001/总仓库/假"));
    EXPECT_EQ(row_count(QStringLiteral("pjkc")), 1);
}

TEST_F(RebuildTest, documents_group_zeroes_counters_and_balances_and_the_postings_agree)
{
    // Partners, accounts, staff and brands carrying balances from documents and
    // opening entries; stock of a part; numbered documents.
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "insert into khsj (ID, BH, MC, YE) values (7, 'KH001', '张家电', 120.5), (8, 'KH002', '刘女士', -30)")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update kjkm set YE=500 where ID in (select ID from kjkm limit 2)")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update ygsj set YE=45 where ID=1")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into dqpp (ID, MC, YE) values (3, '海星', 80)")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into pjsj (ID, BH, MC) values (9, 'PJ9', '压缩机')")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into pjkc (PJID, KFID, Qty, Price) values ('9', '1', 5, 30)")));
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "insert into qc (PJID, KFID, SL, JE, DWID, ZHID) values ('9', '1', 2, 60, '', ''), ('', '', 100, 0, '7', ''),"
        " ('', '', 300, 0, '', (select ID from kjkm limit 1))")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (ID, KID, BH, RQ) values (50, '1', 'WX0007', '2026-12-01 10:00')")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxmx (DJID, KID, PJID, KFID, SL) values ('50', '1', '9', '1', 3)")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into djfygl (DJID, ZHID, DWID, KID, JE) values ('50', '1', '7', '1', 20.5)")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update klb set NO='7'")));
    // Builds the quick-search index from the seeded rows; wxsj_cx, wxsj_cx_dd and wxsj_rhz are
    // checked below as emptied along with the group's tables.
    ASSERT_TRUE(sync_quick_search_index(g_database));
    // Master-data counts are taken to show the group deletes documents but keeps partners,
    // accounts and parts.
    const int customers = row_count(QStringLiteral("khsj"));
    const int accounts = row_count(QStringLiteral("kjkm"));
    const int parts = row_count(QStringLiteral("pjsj"));

    ASSERT_TRUE(clear_rebuild_groups({RebuildGroup::Documents}));
    // Kept in a list of its own: a range over the temporary's operator<< would dangle.
    const QStringList emptied = rebuild_group_tables(RebuildGroup::Documents)
                                + QStringList{QStringLiteral("wxsj_cx"), QStringLiteral("wxsj_cx_dd"),
                                              QStringLiteral("wxsj_rhz")};
    for (const QString& table : emptied)
        EXPECT_EQ(row_count(table), 0) << table.toStdString();
    EXPECT_EQ(row_count(QStringLiteral("khsj")), customers);
    EXPECT_EQ(row_count(QStringLiteral("kjkm")), accounts);
    EXPECT_EQ(row_count(QStringLiteral("pjsj")), parts);
    // Counters in klb and the balances YE in khsj, kjkm, ygsj and dqpp are all zeroed; since "is
    // not 0" is also true for null, a null left behind fails as well.
    for (const char* sql : {"select count(*) from klb where NO is not 0", "select count(*) from khsj where YE is not 0",
                            "select count(*) from kjkm where YE is not 0", "select count(*) from ygsj where YE is not 0",
                            "select count(*) from dqpp where YE is not 0"})
        EXPECT_EQ(query_text(QString::fromLatin1(sql)), QStringLiteral("0")) << sql;
    // check_posting_invariants returns one description per problem; an empty list means balances
    // and postings agree after the clear.
    const QStringList problems = check_posting_invariants();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// A refusal before the rebuild leaves the database and the program folder as
// they were.
TEST_F(RebuildTest, refusals_change_nothing)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList texts;
    };
    const QString wrong = QStringLiteral("密码错误！");
    const QString backup_failed = QStringLiteral("数据库备份失败，系统重建没有进行！");
    const std::vector<Case> cases = {
        {"cancelled confirmation", [this] { prompts->reject(); }, {kConfirmText}},
        {"cancelled password box",
         [this] {
             prompts->accept();
             prompts->reject();
         },
         {kConfirmText, kPasswordText}},
        {"wrong password", [this] { answer_confirmation_and_password(QStringLiteral("948")); },
         {kConfirmText, kPasswordText, wrong}},
        {"empty restore password setting",
         [this] {
             ASSERT_TRUE(g_database.execute(QStringLiteral("update sysinfo set SZ='' where BH='9997_90'")));
             // With the setting emptied, an empty typed answer is still refused with the same
             // wrong-password text.
             answer_confirmation_and_password(QString());
         },
         {kConfirmText, kPasswordText, wrong}},
        {"failed backup",
         [this] {
             // A folder in the backup's place, with a file in it: the copy cannot take its name.
             write_file(rebuild_backup_path(kWhen) + QStringLiteral("/keep.txt"), "x");
             answer_confirmation_and_password();
         },
         {kConfirmText, kPasswordText, backup_failed}},
    };
    // Rows in every table, so any unwanted delete would show in the dump.
    fill_every_table();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->shown.clear();
        // The setting is restored before each case because the empty-setting case changes it.
        ASSERT_TRUE(g_database.execute(QStringLiteral("update sysinfo set SZ='947' where BH='9997_90'")));
        c.arrange();
        // The dump is taken after arrange, since arrange may write to the database itself.
        const auto before = database_dump(g_database);
        EXPECT_FALSE(rebuild_system(all_rebuild_groups(), kWhen));
        EXPECT_EQ(prompts->texts(), c.texts);
        EXPECT_EQ(database_dump(g_database), before);
        // backups() lists files only, so the folder the failed-backup case places does not count;
        // no backup file may be left in any case.
        EXPECT_TRUE(backups().isEmpty());
    }
}

// A statement that fails mid-way, whatever its kind, takes the whole rebuild
// back; the backup taken before it is a whole database with the old data.
TEST_F(RebuildTest, a_statement_failing_midway_leaves_every_table_as_before)
{
    struct Case {
        const char* trigger;
        const char* context;
    };
    // Each trigger aborts one kind of statement on one table, delete on wxmx, insert on kfsj and
    // update on kjkm; the third prompt must name that table and kind and end with the abort
    // message.
    const Case cases[] = {
        {"create trigger stop before delete on wxmx begin select raise(abort, 'blocked'); end", "[wxmx] 数据删除出错啦！"},
        {"create trigger stop before insert on kfsj begin select raise(abort, 'blocked'); end", "[kfsj] 数据新增出错啦！"},
        {"create trigger stop before update on kjkm begin select raise(abort, 'blocked'); end", "[kjkm] 数据更新出错啦！"},
    };
    fill_every_table();
    // Nonzero balances in kjkm, so an update there, such as the zeroing of YE, has rows to touch
    // and trips its trigger.
    ASSERT_TRUE(g_database.execute(QStringLiteral("update kjkm set YE=12")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        // Backups from the previous case are removed because each case's backup takes the same
        // time-based name.
        for (const QString& old : backups())
            QFile::remove(home_path(old));
        prompts->shown.clear();
        ASSERT_TRUE(g_database.execute(QString::fromLatin1(c.trigger)));
        const auto before = database_dump(g_database);

        answer_confirmation_and_password();
        EXPECT_FALSE(rebuild_system(all_rebuild_groups(), kWhen));
        ASSERT_EQ(prompts->shown.size(), 3u);
        // The error prompt starts with two spaces before the table and kind.
        EXPECT_TRUE(prompts->shown[2].text.startsWith(QStringLiteral("  ") + QString::fromUtf8(c.context)))
            << prompts->shown[2].text.toStdString();
        EXPECT_TRUE(prompts->shown[2].text.endsWith(QStringLiteral("blocked")));
        EXPECT_FALSE(g_database.in_transaction());
        EXPECT_EQ(database_dump(g_database), before);

        const QString backup = rebuild_backup_path(kWhen);
        // The backup passes the file check against the live table list and holds exactly the rows
        // from before the failed rebuild.
        EXPECT_EQ(check_database_file(backup, database_tables(g_database)), DatabaseFileCheck::Ok);
        Connection copy;
        ASSERT_TRUE(copy.open(backup, true));
        EXPECT_EQ(database_dump(copy), before);
        copy.close();
        // The trigger is dropped so the next case can create one under the same name.
        ASSERT_TRUE(g_database.execute(QStringLiteral("drop trigger stop")));
    }
}

TEST_F(RebuildTest, operation_log_group_makes_the_rebuild_row_the_first_of_the_new_log)
{
    write_operation_log(QStringLiteral("older action"));
    answer_confirmation_and_password();
    // The operation log is emptied along with the customers, and the rebuild's own row is written
    // afterwards, leaving one row whose text names both groups.
    ASSERT_TRUE(rebuild_system({RebuildGroup::OperationLog, RebuildGroup::Customers}, kWhen));
    EXPECT_EQ(row_count(QStringLiteral("czjl")), 1);
    EXPECT_EQ(last_log_text(), QStringLiteral("系统重建：<客户资料><操作记录>"));
}

class RebuildWindowTest : public RebuildTest {};

TEST_F(RebuildWindowTest, window_shows_its_boxes_and_the_caption_less_box_ticks_the_twelve)
{
    clear_window_registry();
    register_admin_windows();
    EXPECT_TRUE(window_registered(QStringLiteral("RebuildWindow")));

    RebuildWindow w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("系统重建"));
    // Each group box, the select-all box and both buttons are found by object name.
    for (const char* name : {"客户资料", "员工资料", "配件资料", "考勤信息", "电器分类", "数据字典", "库房信息",
                             "电器项目库", "维修资料", "消息信息", "门店信息", "操作记录", "删除单据", "全选选择框",
                             "确定", "取消"})
        EXPECT_NE(w.findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;
    EXPECT_TRUE(w.ticked_groups().isEmpty());

    // Ticking the select-all box ticks every group except Documents, Messages included; unticking
    // it clears those twelve and leaves Documents as it was set.
    w.all_box()->setChecked(true);
    QList<RebuildGroup> twelve = all_rebuild_groups();
    twelve.removeAll(RebuildGroup::Documents);
    EXPECT_EQ(w.ticked_groups(), twelve);
    EXPECT_TRUE(w.group_box(RebuildGroup::Messages)->isChecked());
    w.group_box(RebuildGroup::Documents)->setChecked(true);
    w.all_box()->setChecked(false);
    EXPECT_EQ(w.ticked_groups(), QList<RebuildGroup>{RebuildGroup::Documents});
}

TEST_F(RebuildWindowTest, ok_rebuilds_and_offers_to_end_the_program)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into khsj (ID, BH, MC) values (7, 'KH001', '张家电')")));
    RebuildWindow w;
    w.show();
    w.group_box(RebuildGroup::Customers)->setChecked(true);

    // A wrong password: the window stays open.
    answer_confirmation_and_password(QStringLiteral("x"));
    // Clicking OK runs the rebuild; with a wrong password the customer row stays.
    w.findChild<QPushButton*>(QStringLiteral("确定"))->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(row_count(QStringLiteral("khsj")), 1);

    // Done, and No: the window closes, the program goes on.
    answer_confirmation_and_password();
    // The third answer declines the restart offer.
    prompts->reject();
    w.rebuild_system();
    EXPECT_EQ(prompts->shown.back().text, kRestartText);
    EXPECT_EQ(prompts->shown.back().title, QStringLiteral("提醒"));
    EXPECT_EQ(row_count(QStringLiteral("khsj")), 0);
    EXPECT_FALSE(w.isVisible());
    // Declining leaves ended unset: the end handler was not called.
    EXPECT_FALSE(ended);

    // Yes ends the program.
    w.show();
    answer_confirmation_and_password();
    // Accepting the offer closes the window and calls the end handler with exit code 0.
    prompts->accept();
    w.rebuild_system();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(ended, 0);
}

} // namespace
