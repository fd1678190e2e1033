#include "app_frame/login_window.h"
#include "app_frame/quick_search_filler.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"
#include "storage/backup.h"
#include "storage/business_day_sums.h"
#include "storage/database.h"
#include "storage/id_high_water.h"
#include "storage/program_folder.h"
#include "storage/quick_search_index.h"
#include "storage/schema_upgrade.h"
#include "session_fixture.h"
#include "app_frame/backup_commands.h"
#include "app_frame/keeping_roads.h"
#include "app_frame/outcome_box.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTest>

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

// "name type default notnull" of every column of every table, and the name and
// text of every index, view and trigger: the schema of a database.
QStringList schema_of(const QString& path)
{
    Connection db;
    if (!db.open(path, true))
        return {QStringLiteral("<cannot open>")};
    QStringList out;
    RecordSet rs(db);
    rs.open(QStringLiteral("select m.type, m.name, coalesce(p.name || ' ' || p.type || ' ' || coalesce(p.dflt_value, '') "
                           "|| ' ' || p.\"notnull\", m.sql) from sqlite_master m left join pragma_table_info(m.name) p "
                           "on m.type = 'table' where m.name not like 'sqlite%' order by m.type, m.name, p.name"));
    while (rs.next())
        out << rs.text(0) + QLatin1Char(' ') + rs.text(1) + QLatin1Char(' ') + rs.text(2);
    return out;
}

QString value_in(const QString& path, const QString& sql)
{
    Connection db;
    if (!db.open(path, true))
        return QStringLiteral("<cannot open>");
    RecordSet rs(db);
    return rs.open(sql) && rs.next() ? rs.text(0) : QStringLiteral("<none>");
}

// The kept tables that differ from what filling them afresh gives (the stamp
// counters, which keep stamps of rows gone, left out): each fill runs in a
// savepoint that is then taken back.
QStringList kept_tables_unlike_a_fresh_fill(Connection& db)
{
    QStringList unlike;
    for (const auto& [table, fill] : kept_table_fills()) {
        if (table == QLatin1String(kStampCounterTable))
            continue;
        const auto differ = [&] {
            RecordSet rs(db);
            return rs.open(QStringLiteral("select (select count(*) from (select * from %1 except select * from "
                                          "temp.kept_before)) + (select count(*) from (select * from temp.kept_before "
                                          "except select * from %1))")
                               .arg(table))
                   && rs.next() && rs.number(0) != 0;
        };
        const bool ok = db.execute(QStringLiteral("SAVEPOINT kept")) && db.execute(QStringLiteral("DROP TABLE IF EXISTS temp.kept_before"))
                        && db.execute(QStringLiteral("CREATE TEMP TABLE kept_before AS SELECT * FROM %1").arg(table))
                        && fill_kept_table_afresh(db, table, fill);
        if (!ok || differ())
            unlike << table;
        db.execute(QStringLiteral("ROLLBACK TO kept"));
        db.execute(QStringLiteral("RELEASE kept"));
    }
    return unlike;
}

QStringList upgrade_backups()
{
    return QDir(program_folder()).entryList({QStringLiteral("数据库升级前*.wdb")}, QDir::Files);
}

class SchemaUpgradeTest : public SessionTest {
protected:
    // The program folder's database replaced by the file.
    void put_in_place(const QString& made)
    {
        g_database.close();
        ASSERT_TRUE(QFile::remove(database_file_path()));
        ASSERT_TRUE(QFile::rename(made, database_file_path()));
    }
    // The statements run on the program folder's database by another
    // program, the program's own connection closed meanwhile (left closed).
    void change_elsewhere(const char* sql)
    {
        g_database.close();
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(database_file_path()).constData(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(other);
    }
    // The login window's start-up on the program folder's database; true when
    // the database is open afterwards and the program goes on. The window goes
    // again (and with it the connection).
    bool start_up()
    {
        g_database.close();
        ended.reset();
        auto* w = new LoginWindow;
        w->connect_system_database();
        const bool running = g_database.is_open() && !ended.has_value();
        ended_by_start_up = ended;
        w->deleteLater();
        flush_deletes();
        ended.reset();
        return running;
    }
    std::optional<int> ended_by_start_up;

    void restore_from(const QString& file)
    {
        g_operator_rights = QStringLiteral("#1111=1#");
        set_module_opener([](const QString& code) {
            if (code == QLatin1String("1111"))
                restore_database_file();
        });
        prompts->accept();
        prompts->accept(QStringLiteral("947"));
        prompts->accept(file);
        confirm_restore_with_password();
    }
};

TEST_F(SchemaUpgradeTest, shipped_database_is_the_shipped_schema_and_carries_the_program_version)
{
    EXPECT_TRUE(compare_with_shipped_schema(g_database).up_to_date());
    QStringList business = shipped_business_tables();
    QStringList tables = database_tables(g_database);
    // Every table is a business table but the program's own bookkeeping: the ID
    // marks, the quick-search index with its notes, the count of each kind's
    // documents, the count and sums of each kind's documents per state and the
    // business summary's sums per day, the stock-value difference upgrades
    // recorded, and the rows another program's statement is about to overwrite.
    for (const QString& bookkeeping : {kIdHighWaterTable, QString::fromLatin1(kQuickSearchIndexTable),
                                       QString::fromLatin1(kQuickSearchPendingTable), QStringLiteral("wxsj_js"),
                                       QStringLiteral("wxsj_zt"), QString::fromLatin1(kBusinessDaySumsTable),
                                       QStringLiteral("kcjz_tz"), QStringLiteral("wxsj_th"), QStringLiteral("wxmx_th"),
                                       QString::fromLatin1(kStampCounterTable),
                                       QStringLiteral("sjjg"), QStringLiteral("jcwt"), QStringLiteral("wxsj_rhz_lm"),
                                       QString::fromLatin1(kQuickSearchFillingTable),
                                       QString::fromLatin1(kQuickSearchSetAsideTable),
                                       QString::fromLatin1(kBusinessDaySumsFillingTable)})
        EXPECT_EQ(tables.removeAll(bookkeeping), 1) << bookkeeping.toStdString();
    business.sort();
    tables.sort();
    EXPECT_EQ(business, tables);
    EXPECT_EQ(query_text(QStringLiteral("select XTBB from xt")), QString::fromLatin1(kProgramVersion));
    EXPECT_EQ(stored_generation(g_database).generation, kSchemaGeneration);
    EXPECT_TRUE(stored_generation(g_database).inherited_recorded);
}

// Another program drops and alters triggers of the kept tables and writes
// while they are gone; the next start puts them back and mends what was
// written without them: every kept table is what a fresh fill gives, and the
// quick search finds the order renamed meanwhile.
TEST_F(SchemaUpgradeTest, the_start_puts_back_triggers_another_program_dropped_and_mends_what_they_missed)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "insert into wxsj (ID, BH, KID, HHZT, HJJE, RQ, KHXM) values (801, 'WX801', '1', 'a', 100, '2026-03-05', 'x'), "
        "(802, 'XS802', '3', '', 50, '2026-03-05', 'y'), (803, 'TH803', '34', '', 30, '2026-03-05', 'z')")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxmx (ID, DJID, PJID, SL, CBDJ, ZT) values "
                                                  "(901, '803', '1', 2, 4, '')")));
    ASSERT_TRUE(sync_quick_search_index(g_database));
    g_database.close();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database_file_path()).constData(), &other), SQLITE_OK);
    const char* const statements[] = {
        "DROP TRIGGER wxsj_js_insert",
        "DROP TRIGGER wxsj_zt_update",
        "DROP TRIGGER wxsj_cx_update",
        "DROP TRIGGER wxsj_th_insert",
        "DROP TRIGGER wxsj_rhz_wxmx_insert",
        "DROP TRIGGER wxsj_rhz_insert",
        "CREATE TRIGGER wxsj_rhz_insert AFTER INSERT ON wxsj BEGIN SELECT 1; END",
        "INSERT INTO wxsj (ID, BH, KID, HHZT, HJJE, RQ) VALUES (804, 'TH804', '34', '', 70, '2026-03-06')",
        "INSERT INTO wxmx (ID, DJID, PJID, SL, CBDJ, ZT) VALUES (902, '804', '1', 3, 5, '')",
        "UPDATE wxsj SET HHZT = 'b', KHXM = 'renamed' WHERE ID = 801",
        "INSERT OR REPLACE INTO wxsj SELECT * FROM wxsj WHERE ID = 803",
    };
    for (const char* sql : statements)
        ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(other);
    ASSERT_TRUE(g_database.open(database_file_path()));
    ASSERT_FALSE(kept_tables_unlike_a_fresh_fill(g_database).isEmpty());

    EXPECT_TRUE(start_up());
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('/')).toStdString();
    ASSERT_TRUE(g_database.open(database_file_path()));
    EXPECT_TRUE(compare_with_shipped_schema(g_database).up_to_date());
    // The quick search's index is filled after the login.
    ASSERT_TRUE(finish_quick_search_filling(g_database));
    EXPECT_EQ(kept_tables_unlike_a_fresh_fill(g_database), QStringList());
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from wxsj_cx_dd")), QStringLiteral("0"));
    // The search's candidates for the new name hold the renamed order.
    const QString candidates = quick_search_candidates(g_database, QStringLiteral("renamed"));
    ASSERT_FALSE(candidates.isEmpty());
    EXPECT_EQ(query_text(QStringLiteral("select group_concat(ID) from wxsj where ") + candidates), QStringLiteral("801"));
}

// A file of the previous release (no schema generation recorded) whose kind
// counts, state totals and day sums another program's REPLACE had doubled:
// the upgrade at its start fills every kept table afresh, records the
// generation, and the next start leaves the file as it is.
TEST_F(SchemaUpgradeTest, a_previous_release_file_with_doubled_kept_tables_is_refilled_at_its_upgrade)
{
    const QString previous = home_path(QStringLiteral("previous.wdb"));
    ASSERT_TRUE(QFile::copy(shipped_database_path(), previous));
    {
        Connection db;
        ASSERT_TRUE(db.open(previous));
        for (const char* sql :
             {"insert into wxsj (ID, BH, KID, HHZT, HJJE, RQ) values (801, 'WX801', '1', 'a', 100, '2026-03-05'), "
              "(802, 'TH802', '34', '', 30, '2026-03-05')",
              "insert into wxmx (ID, DJID, PJID, SL, CBDJ, ZT) values (901, '802', '1', 2, 4, '')",
              "update wxsj_js set N = 2 * N", "update wxsj_zt set N = 2 * N, HJJE = 2 * HJJE",
              "update wxsj_rhz set HJJE = 2 * HJJE, CBJE = 2 * CBJE", "drop table sjjg"})
            ASSERT_TRUE(db.execute(QString::fromLatin1(sql))) << sql;
        const QStringList doubled = kept_tables_unlike_a_fresh_fill(db);
        for (const char* table : {"wxsj_js", "wxsj_zt", "wxsj_rhz"})
            ASSERT_TRUE(doubled.contains(QLatin1String(table))) << table;
    }
    put_in_place(previous);
    EXPECT_TRUE(start_up());
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(upgrade_backups().size(), 1);
    ASSERT_TRUE(g_database.open(database_file_path()));
    ASSERT_TRUE(finish_quick_search_filling(g_database));
    EXPECT_EQ(kept_tables_unlike_a_fresh_fill(g_database), QStringList());
    EXPECT_EQ(stored_generation(g_database).generation, kSchemaGeneration);
    g_database.close();
    const QByteArray upgraded = read_file(database_file_path());
    EXPECT_TRUE(start_up());
    EXPECT_EQ(read_file(database_file_path()), upgraded);
}

// The starts that fill or compare the state totals and raise the orders'
// counter: a file of an earlier generation (every kept table filled afresh)
// and a file whose mark is lost (the kept tables compared). Wrong totals come
// back as the statement's fill gives them, row for row and to the last bit
// (charges stored as text or NULL, sums whose order matters, a NULL state, an
// order of no kind); totals that differ from a fresh fill only in rounding
// dust are left as they are; the counter stands at the orders' highest stamp,
// stored as text too.
TEST_F(SchemaUpgradeTest, the_state_totals_and_the_orders_counter_come_from_one_read_of_the_orders)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "insert into wxsj (ID, BH, KID, HHZT, JCF, CLF, QTF, HJJE, RQ) values "
        "(801, 'WX801', '1', 'a', 0.1, 1e16, NULL, '12.5x', '2026-03-05'), "
        "(802, 'WX802', '1', 'a', 0.2, 1, 2, 0.7, '2026-03-05'), "
        "(803, 'WX803', '1', 'a', 0.3, 1, '3abc', NULL, '2026-03-05'), "
        "(804, 'WX804', '1', NULL, '4.25', NULL, NULL, 0.005, '2026-03-05'), "
        "(805, 'TH805', '34', '', 30, 0, 0, 30.1, '2026-03-05'), "
        "(806, 'XX806', NULL, 'z', 5, 5, 5, 5, '2026-03-05')")));
    const QString state_totals = QStringLiteral("select KID, HHZT, N, JCF, CLF, QTF, HJJE from wxsj_zt order by 1, 2");
    const auto fill_rows = [&] {
        EXPECT_TRUE(g_database.execute(QStringLiteral("SAVEPOINT fill")));
        EXPECT_TRUE(fill_kept_table_afresh(g_database, QStringLiteral("wxsj_zt"),
                                           kept_table_fills()[2].second));
        const QStringList rows = query_rows(state_totals);
        g_database.execute(QStringLiteral("ROLLBACK TO fill"));
        g_database.execute(QStringLiteral("RELEASE fill"));
        return rows;
    };
    ASSERT_EQ(kept_table_fills()[2].first, QStringLiteral("wxsj_zt"));
    const struct {
        const char* road;
        const char* change;
        bool dust_only;
    } cases[] = {
        {"an earlier generation", "UPDATE wxsj_zt SET N = N + 1, HJJE = HJJE + 0.5 WHERE KID = '1'; DROP TABLE sjjg", false},
        {"the mark lost", "UPDATE wxsj_zt SET N = N + 1, HJJE = HJJE + 0.5 WHERE KID = '1'; PRAGMA user_version = 0",
         false},
        {"the mark lost, dust only", "UPDATE wxsj_zt SET HJJE = HJJE + 1e-9 WHERE KID = '34'; PRAGMA user_version = 0",
         true},
    };
    int stamp = 9000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.road);
        stamp += 100;
        ASSERT_TRUE(g_database.open(database_file_path()));
        const QStringList fresh = fill_rows();
        change_elsewhere(QStringLiteral("UPDATE wxsj SET XGBJ = '%1x' WHERE ID = 802; %2")
                             .arg(stamp)
                             .arg(QString::fromLatin1(c.change))
                             .toUtf8()
                             .constData());
        ASSERT_TRUE(g_database.open(database_file_path()));
        const QStringList changed = query_rows(state_totals);
        ASSERT_NE(changed, fresh);
        EXPECT_TRUE(start_up());
        ASSERT_TRUE(g_database.open(database_file_path()));
        EXPECT_TRUE(compare_with_shipped_schema(g_database).up_to_date());
        EXPECT_EQ(query_rows(state_totals), c.dust_only ? changed : fresh);
        EXPECT_EQ(query_text(QStringLiteral("select N from xgbj_gw where BM = 'wxsj'")), QString::number(stamp));
        for (const QString& backup : upgrade_backups())
            ASSERT_TRUE(QFile::remove(QDir(program_folder()).filePath(backup)));
    }
}

// The first start on a file of the previous release lets the shop in before
// the quick search's index is filled: the search takes the plain road (no
// candidates from the index) until slices after the login have filled it.
// Orders written meanwhile (new, renamed, deleted, on either side of the
// place reached) end up indexed once, exactly as a fresh fill; a filling cut
// short by the connection closing goes on from where it stood at the next
// start; and the filler of the main window runs it to its end on its timer.
TEST_F(SchemaUpgradeTest, the_index_of_an_upgraded_file_is_filled_in_slices_after_the_login)
{
    const QString previous = home_path(QStringLiteral("previous.wdb"));
    ASSERT_TRUE(QFile::copy(shipped_database_path(), previous));
    {
        Connection db;
        ASSERT_TRUE(db.open(previous));
        for (int id = 801; id <= 830; ++id)
            ASSERT_TRUE(db.execute(QStringLiteral("insert into wxsj (ID, BH, KID, HHZT, RQ, KHXM, LXDZ) values "
                                                  "(?, ?, '1', 'a', '2026-03-05', ?, ?)"),
                                   {id, QStringLiteral("WX%1").arg(id), QStringLiteral("客户%1").arg(id),
                                    QStringLiteral("建设路%1号").arg(id % 7)}));
        ASSERT_TRUE(sync_quick_search_index(db));
        ASSERT_TRUE(db.execute(QStringLiteral("drop table sjjg")));
    }
    put_in_place(previous);
    ASSERT_TRUE(start_up());
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(upgrade_backups().size(), 1);
    ASSERT_TRUE(g_database.open(database_file_path()));
    EXPECT_EQ(stored_generation(g_database).generation, kSchemaGeneration);
    EXPECT_FALSE(quick_search_index_ready(g_database));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from wxsj_cx")), QStringLiteral("0"));
    EXPECT_TRUE(quick_search_candidates(g_database, QStringLiteral("建设路3")).isEmpty());
    EXPECT_EQ(kept_tables_unlike_a_fresh_fill(g_database), QStringList{QString::fromLatin1(kQuickSearchIndexTable)});

    // Ten orders filled, then writes on both sides of the place reached.
    QuickSearchFilling filling = fill_quick_search_slice(g_database, 10);
    ASSERT_FALSE(filling.failed) << g_database.last_error().toStdString();
    EXPECT_FALSE(filling.done);
    EXPECT_EQ(query_text(QStringLiteral("select ID from wxsj_cx_tc")), QStringLiteral("810"));
    for (const char* sql : {"insert into wxsj (ID, BH, KID, RQ, KHXM) values (900, 'WX900', '1', '2026-03-06', '新客户')",
                            "update wxsj set KHXM = '改名甲' where ID = 805",
                            "update wxsj set KHXM = '改名乙' where ID = 820", "delete from wxsj where ID = 806",
                            "delete from wxsj where ID = 825"})
        ASSERT_TRUE(g_database.execute(QString::fromUtf8(sql))) << sql;
    // A save brings its orders into the index; another write is noted only.
    ASSERT_TRUE(sync_quick_search_index(g_database));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update wxsj set KHXM = '改名丙' where ID = 820")));
    filling = fill_quick_search_slice(g_database, 5);
    ASSERT_FALSE(filling.failed) << g_database.last_error().toStdString();
    EXPECT_GT(filling.percent, 0);

    // The connection closes midway; the next start leaves the filling where it was.
    const QString reached = query_text(QStringLiteral("select ID from wxsj_cx_tc"));
    g_database.close();
    ASSERT_TRUE(start_up());
    ASSERT_TRUE(g_database.open(database_file_path()));
    EXPECT_EQ(upgrade_backups().size(), 1);
    EXPECT_EQ(query_text(QStringLiteral("select ID from wxsj_cx_tc")), reached);
    EXPECT_FALSE(quick_search_index_ready(g_database));

    // The main window's filler runs it to the end, its note cleared then.
    QLabel note;
    note.setText(QStringLiteral("x"));
    QuickSearchFiller filler(&note, nullptr);
    EXPECT_TRUE(filler.running());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !filler.running(); }, 60000));
    EXPECT_TRUE(note.text().isEmpty());
    EXPECT_TRUE(quick_search_index_ready(g_database));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from wxsj_cx_jj")), QStringLiteral("0"));
    ASSERT_TRUE(sync_quick_search_index(g_database));
    EXPECT_EQ(kept_tables_unlike_a_fresh_fill(g_database), QStringList());
    for (const auto& [text, ids] : std::initializer_list<std::pair<QString, QString>>{
             {QStringLiteral("新客户"), QStringLiteral("900")},
             {QStringLiteral("改名甲"), QStringLiteral("805")},
             {QStringLiteral("改名丙"), QStringLiteral("820")},
             {QStringLiteral("改名乙"), QString()},
             {QStringLiteral("客户806"), QString()},
             {QStringLiteral("客户811"), QStringLiteral("811")}}) {
        const QString candidates = quick_search_candidates(g_database, text);
        ASSERT_FALSE(candidates.isEmpty()) << text.toStdString();
        EXPECT_EQ(query_text(QStringLiteral("select group_concat(ID) from (select ID from wxsj where KHXM like ? and ")
                                 + candidates + QStringLiteral(" order by ID)"),
                             {QLatin1Char('%') + text + QLatin1Char('%')}),
                  ids)
            << text.toStdString();
    }
    // A filler with nothing to fill does not start.
    EXPECT_FALSE(QuickSearchFiller(nullptr, nullptr).running());
}

// The upgrade sets the old index's keys aside whole (no delete of every key in
// its transaction); once the new index is whole they go a slice at a time, a
// deletion cut short goes on at the next start, and nothing of it changes the
// file's schema (the next start compares nothing).
TEST_F(SchemaUpgradeTest, keys_an_upgrade_set_aside_go_in_slices_once_the_index_is_whole)
{
    const QString previous = home_path(QStringLiteral("previous.wdb"));
    ASSERT_TRUE(QFile::copy(shipped_database_path(), previous));
    QString keys;
    {
        Connection db;
        ASSERT_TRUE(db.open(previous));
        for (int id = 801; id <= 820; ++id)
            ASSERT_TRUE(db.execute(QStringLiteral("insert into wxsj (ID, BH, KID, RQ, KHXM) values (?, ?, '1', "
                                                  "'2026-03-05', ?)"),
                                   {id, QStringLiteral("WX%1").arg(id), QStringLiteral("客户%1").arg(id)}));
        ASSERT_TRUE(sync_quick_search_index(db));
        ASSERT_TRUE(db.execute(QStringLiteral("drop table sjjg")));
        RecordSet rs(db);
        ASSERT_TRUE(rs.open(QStringLiteral("select count(*) from wxsj_cx")) && rs.next());
        keys = rs.text(0);
    }
    ASSERT_NE(keys, QStringLiteral("0"));
    put_in_place(previous);
    ASSERT_TRUE(start_up());
    ASSERT_TRUE(g_database.open(database_file_path()));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from wxsj_cx")), QStringLiteral("0"));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from wxsj_cx_jj")), keys);
    EXPECT_TRUE(compare_with_shipped_schema(g_database).up_to_date());

    // The index filled whole; the keys set aside are still there.
    QuickSearchFilling filling;
    while (filling.percent < 100) {
        filling = fill_quick_search_slice(g_database, 8);
        ASSERT_FALSE(filling.failed) << g_database.last_error().toStdString();
    }
    EXPECT_TRUE(quick_search_index_ready(g_database));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from wxsj_cx_jj")), keys);
    // A slice of them goes, then the connection closes.
    filling = fill_quick_search_slice(g_database, 1);
    ASSERT_FALSE(filling.failed) << g_database.last_error().toStdString();
    EXPECT_FALSE(filling.done);
    const QString left = query_text(QStringLiteral("select count(*) from wxsj_cx_jj"));
    EXPECT_LT(left.toInt(), keys.toInt());
    EXPECT_GT(left.toInt(), 0);
    g_database.close();

    ASSERT_TRUE(start_up());
    ASSERT_TRUE(g_database.open(database_file_path()));
    EXPECT_TRUE(schema_marked_current(g_database));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from wxsj_cx_jj")), left);
    QLabel note;
    QuickSearchFiller filler(&note, nullptr);
    EXPECT_TRUE(filler.running());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !filler.running(); }, 60000));
    EXPECT_TRUE(note.text().isEmpty());
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from wxsj_cx_jj")), QStringLiteral("0"));
    EXPECT_TRUE(schema_marked_current(g_database));
    EXPECT_EQ(kept_tables_unlike_a_fresh_fill(g_database), QStringList());
    EXPECT_EQ(upgrade_backups().size(), 1);
}

// A previous release's file with many orders: the day sums and the search
// index are filled a slice of each by turns, so that the index does not wait
// for the whole of the day sums, and both end whole.
TEST_F(SchemaUpgradeTest, the_day_sums_and_the_search_index_are_filled_by_turns)
{
    const QString previous = home_path(QStringLiteral("previous.wdb"));
    ASSERT_TRUE(QFile::copy(shipped_database_path(), previous));
    {
        Connection db;
        ASSERT_TRUE(db.open(previous));
        for (int id = 801; id <= 900; ++id)
            ASSERT_TRUE(db.execute(QStringLiteral("insert into wxsj (ID, BH, KID, RQ, KHXM, HJJE) values (?, ?, '1', "
                                                  "'2026-03-05', ?, 10)"),
                                   {id, QStringLiteral("WX%1").arg(id), QStringLiteral("客户%1").arg(id)}));
        ASSERT_TRUE(db.execute(QStringLiteral("drop table sjjg")));
    }
    put_in_place(previous);
    ASSERT_TRUE(start_up());
    ASSERT_TRUE(g_database.open(database_file_path()));
    ASSERT_FALSE(business_day_sums_whole(g_database));
    ASSERT_FALSE(quick_search_index_ready(g_database));

    KeptTablesFilling filling(g_database);
    QList<KeptTablesFilling::Part> parts;
    int index_slices_with_day_sums_left = 0;
    while (!filling.done()) {
        const KeptTablesFilling::Slice slice = filling.fill_slice();
        ASSERT_FALSE(slice.filling.failed) << g_database.last_error().toStdString();
        parts << slice.part;
        if (slice.part == KeptTablesFilling::Part::Index && !business_day_sums_whole(g_database))
            ++index_slices_with_day_sums_left;
        ASSERT_LT(parts.size(), 10000);
    }
    ASSERT_GE(parts.size(), 2);
    EXPECT_EQ(parts[0], KeptTablesFilling::Part::DaySums);
    EXPECT_EQ(parts[1], KeptTablesFilling::Part::Index);
    EXPECT_GE(index_slices_with_day_sums_left, 2);
    EXPECT_TRUE(business_day_sums_whole(g_database));
    EXPECT_TRUE(quick_search_index_ready(g_database));
    ASSERT_TRUE(sync_quick_search_index(g_database));
    EXPECT_EQ(kept_tables_unlike_a_fresh_fill(g_database), QStringList());
}

// A file a later schema generation brought up: this release changes nothing
// of it (a trigger it lacks stays lacking) and says which release it needs,
// at the start and at a restore.
TEST_F(SchemaUpgradeTest, a_file_of_a_later_generation_is_left_as_it_is_and_names_the_release_it_needs)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("update sjjg set SD = %1, BB = '10.2'").arg(kSchemaGeneration + 1)));
    ASSERT_TRUE(g_database.execute(QStringLiteral("drop trigger wxsj_js_insert")));
    g_database.close();
    const QByteArray later = read_file(database_file_path());
    const QString message = later_generation_message(QStringLiteral("10.2，数据结构第%1代").arg(kSchemaGeneration + 1));
    EXPECT_FALSE(start_up());
    EXPECT_EQ(prompts->texts(), QStringList{message});
    EXPECT_EQ(read_file(database_file_path()), later);
    EXPECT_TRUE(upgrade_backups().isEmpty());

    const QString copy = home_path(QStringLiteral("later.wdb"));
    ASSERT_TRUE(QFile::copy(database_file_path(), copy));
    prompts->shown.clear();
    EXPECT_FALSE(show_outcome(upgrade_database_file(copy)));
    EXPECT_EQ(prompts->texts(), QStringList{message});
    EXPECT_EQ(read_file(copy), later);

    // Restored as a backup: its message is the one box after the file is
    // picked, and the database in use stays as it is, open.
    ASSERT_TRUE(copy_shipped_database(database_file_path()));
    ASSERT_TRUE(g_database.open(database_file_path()));
    const QByteArray current = read_file(database_file_path());
    const QString backup = home_path(QStringLiteral("chosen/later.wak"));
    QDir().mkpath(home_path(QStringLiteral("chosen")));
    ASSERT_TRUE(QFile::copy(copy, backup));
    prompts->shown.clear();
    restore_from(backup);
    EXPECT_EQ(prompts->texts().filter(QStringLiteral("恢复")).filter(QStringLiteral("失败")), QStringList());
    EXPECT_EQ(prompts->texts().count(message), 1);
    EXPECT_EQ(prompts->last_text(), message);
    EXPECT_FALSE(ended.has_value());
    EXPECT_TRUE(g_database.is_open());
    EXPECT_EQ(read_file(database_file_path()), current);
    EXPECT_EQ(read_file(backup), later);
}

// Another program drops the triggers that keep the kept tables, writes rows,
// and puts the very same triggers back with plain SQL: the schema is the
// shipped one again, but its cookie moved on. The next start compares every
// kept table with a fresh fill and refills those that differ, in the
// upgrade's transaction without a backup, and marks the file; the start after
// that compares nothing.
TEST_F(SchemaUpgradeTest, triggers_put_back_as_they_were_by_another_program_have_their_tables_refilled_at_the_start)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "insert into wxsj (ID, BH, KID, HHZT, HJJE, RQ, KHXM) values (801, 'WX801', '1', 'a', 100, '2026-03-05', 'x')")));
    ASSERT_TRUE(sync_quick_search_index(g_database));
    ASSERT_TRUE(schema_marked_current(g_database));
    QStringList triggers;
    {
        RecordSet rs;
        ASSERT_TRUE(rs.open(QStringLiteral("select sql from sqlite_master where type = 'trigger' and name in "
                                           "('wxsj_js_insert', 'wxsj_zt_update', 'wxsj_cx_insert', 'wxsj_rhz_insert', "
                                           "'wxsj_rhz_wxmx_insert', 'wxsj_xgbj_insert')")));
        while (rs.next())
            triggers << rs.text(0);
    }
    ASSERT_EQ(triggers.size(), 6);
    g_database.close();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database_file_path()).constData(), &other), SQLITE_OK);
    for (const char* sql : {"DROP TRIGGER wxsj_js_insert", "DROP TRIGGER wxsj_zt_update", "DROP TRIGGER wxsj_cx_insert",
                            "DROP TRIGGER wxsj_rhz_insert", "DROP TRIGGER wxsj_rhz_wxmx_insert",
                            "DROP TRIGGER wxsj_xgbj_insert",
                            "INSERT INTO wxsj (ID, BH, KID, HHZT, HJJE, RQ, KHXM) VALUES (802, 'XS802', '3', '', 50, "
                            "'2026-03-06', 'written meanwhile')",
                            "INSERT INTO wxmx (ID, DJID, PJID, SL, CBDJ, ZT) VALUES (902, '802', '1', 3, 5, '')",
                            "UPDATE wxsj SET HHZT = 'b', HJJE = 120 WHERE ID = 801"})
        ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    for (const QString& sql : std::as_const(triggers))
        ASSERT_EQ(sqlite3_exec(other, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sql.toStdString();
    sqlite3_close(other);
    ASSERT_TRUE(g_database.open(database_file_path()));
    EXPECT_TRUE(compare_with_shipped_schema(g_database).up_to_date());
    const QStringList stale = kept_tables_unlike_a_fresh_fill(g_database);
    for (const char* table : {"wxsj_js", "wxsj_zt", "wxsj_rhz", "wxsj_cx"})
        EXPECT_TRUE(stale.contains(QLatin1String(table))) << table;
    g_database.close();

    EXPECT_TRUE(start_up());
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('/')).toStdString();
    EXPECT_TRUE(upgrade_backups().isEmpty());
    ASSERT_TRUE(g_database.open(database_file_path()));
    ASSERT_TRUE(finish_quick_search_filling(g_database));
    EXPECT_EQ(kept_tables_unlike_a_fresh_fill(g_database), QStringList());
    EXPECT_TRUE(schema_marked_current(g_database));
    // The order written meanwhile is found by the quick search, and its stamp
    // counter is above its stamp.
    const QString candidates = quick_search_candidates(g_database, QStringLiteral("meanwhile"));
    ASSERT_FALSE(candidates.isEmpty());
    EXPECT_EQ(query_text(QStringLiteral("select group_concat(ID) from wxsj where ") + candidates), QStringLiteral("802"));
    EXPECT_EQ(query_text(QStringLiteral("select (select N from xgbj_gw where BM = 'wxsj') >= max(XGBJ) from wxsj")),
              QStringLiteral("1"));
    g_database.close();
    const QByteArray refilled = read_file(database_file_path());
    EXPECT_TRUE(start_up());
    EXPECT_EQ(read_file(database_file_path()), refilled);
}

// A file of the release whose day sums cost a line of cost 0 at its part's
// purchase price (the line triggers so written, triggers on the parts, their
// index) and whose lines did not stamp their document: the start drops what
// this release no longer keeps, puts in the line triggers of this one, and the
// day sums take the line's stored cost, 0.
TEST_F(SchemaUpgradeTest, a_file_whose_day_sums_cost_lines_by_the_parts_price_is_brought_up)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "insert into wxsj (ID, BH, KID, RQ, HJJE) values (801, 'XS801', '3', '2026-03-05', 50)")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into pjsj (ID, BH, MC, JHJ) values (1, 'P1', 'p', 20)")));
    QString line_trigger;
    {
        RecordSet rs;
        ASSERT_TRUE(rs.open(QStringLiteral("select sql from sqlite_master where name = 'wxsj_rhz_wxmx_insert'")));
        ASSERT_TRUE(rs.next());
        line_trigger = rs.text(0);
    }
    const QString stored_cost = QStringLiteral("ifnull(CAST(new.CBDJ AS REAL), 0)");
    ASSERT_TRUE(line_trigger.contains(stored_cost));
    line_trigger.replace(stored_cost, QStringLiteral("CASE WHEN CAST(new.CBDJ AS REAL) > 0.0000001 THEN CAST(new.CBDJ AS "
                                                     "REAL) ELSE ifnull((SELECT CAST(JHJ AS REAL) FROM pjsj WHERE ID = "
                                                     "new.PJID), 0) END"));
    g_database.close();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database_file_path()).constData(), &other), SQLITE_OK);
    const QByteArray earlier_line_trigger = line_trigger.toUtf8();
    for (const char* sql :
         {"DROP TRIGGER wxsj_rhz_wxmx_insert", earlier_line_trigger.constData(), "DROP TRIGGER wxmx_djxgbj_insert",
          "CREATE TRIGGER wxsj_rhz_pjsj_update AFTER UPDATE OF JHJ ON pjsj BEGIN "
          "UPDATE wxsj_rhz SET CBJE = CBJE + 1; END",
          "CREATE INDEX wxmx_PJID_odd ON wxmx(CAST(PJID AS REAL)) WHERE PJID <> CAST(CAST(PJID AS INTEGER) AS TEXT)",
          "INSERT INTO wxmx (ID, DJID, PJID, SL, CBDJ, ZT) VALUES (901, '801', '1', -2, 0, '')"})
        ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(other);
    ASSERT_TRUE(g_database.open(database_file_path()));
    ASSERT_EQ(query_text(QStringLiteral("select CBJE = -40 from wxsj_rhz where KID = '3' and LM = 'RQ'")), QStringLiteral("1"));
    g_database.close();

    EXPECT_TRUE(start_up());
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('/')).toStdString();
    ASSERT_TRUE(g_database.open(database_file_path()));
    ASSERT_TRUE(finish_quick_search_filling(g_database));
    EXPECT_TRUE(compare_with_shipped_schema(g_database).up_to_date());
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from sqlite_master where name in ('wxsj_rhz_pjsj_update', "
                                        "'wxmx_PJID_odd')")),
              QStringLiteral("0"));
    EXPECT_EQ(query_text(QStringLiteral("select total(CBJE) = 0 from wxsj_rhz where KID = '3'")), QStringLiteral("1"));
    EXPECT_EQ(kept_tables_unlike_a_fresh_fill(g_database), QStringList());
    // A line written now stamps its document.
    const QString stamp = query_text(QStringLiteral("select XGBJ from wxsj where ID = 801"));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxmx (DJID, PJID, SL, CBDJ) values ('801', '1', -1, 0)")));
    EXPECT_NE(query_text(QStringLiteral("select XGBJ from wxsj where ID = 801")), stamp);
    EXPECT_EQ(query_text(QStringLiteral("select total(CBJE) = 0 from wxsj_rhz where KID = '3'")), QStringLiteral("1"));
}

// The stamp triggers of the documents that hold other documents by a column
// of theirs (a settlement its orders, an order its 旧件入库单) come with the
// shipped database, and a file without them, the older program's or one of a
// release before them, gets them at its start with the shipped text: then
// another program's plain SQL that takes an order out of a settlement moves
// the settlement's stamp.
TEST_F(SchemaUpgradeTest, files_without_the_stamp_triggers_of_holding_documents_get_them_at_the_start)
{
    const QString triggers = QStringLiteral(
        "select group_concat(name) from (select name from sqlite_master where type = 'trigger' and name in "
        "('wxsj_xgbj_jsbh', 'wxsj_xgbj_jsbh_insert', 'wxsj_xgbj_jsbh_delete', 'wxsj_xgbj_owner_leave', "
        "'wxsj_xgbj_holder_overwrite', 'wxsj_xgbj_holder_renumber') order by name)");
    const QString all = QStringLiteral("wxsj_xgbj_holder_overwrite,wxsj_xgbj_holder_renumber,wxsj_xgbj_jsbh,"
                                       "wxsj_xgbj_jsbh_delete,wxsj_xgbj_jsbh_insert,wxsj_xgbj_owner_leave");
    EXPECT_EQ(query_text(triggers), all);
    for (const bool older_program : {true, false}) {
        SCOPED_TRACE(older_program ? "older program" : "earlier release");
        const QString made = home_path(QStringLiteral("made.wdb"));
        QFile::remove(made);
        ASSERT_TRUE(older_program ? make_older_database(made) : copy_shipped_database(made));
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(made).constData(), &other), SQLITE_OK);
        QStringList statements;
        if (!older_program)
            for (const QString& name : all.split(QLatin1Char(',')))
                statements << QStringLiteral("DROP TRIGGER ") + name;
        statements << QStringLiteral("INSERT INTO wxsj (ID, BH, KID, JSBH) VALUES (801, 'JS801', '8', ''), "
                                     "(802, 'WX802', '1', '801')");
        for (const QString& sql : std::as_const(statements))
            ASSERT_EQ(sqlite3_exec(other, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sql.toStdString();
        sqlite3_close(other);
        put_in_place(made);

        EXPECT_TRUE(start_up());
        EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('/')).toStdString();
        ASSERT_TRUE(g_database.open(database_file_path()));
        EXPECT_TRUE(compare_with_shipped_schema(g_database).up_to_date());
        EXPECT_EQ(query_text(triggers), all);
        const QString stamp = query_text(QStringLiteral("select XGBJ from wxsj where ID = 801"));
        ASSERT_TRUE(execute_on_own_connection(database_file_path(),
                                              QStringLiteral("update wxsj set JSBH = '' where ID = 802")));
        EXPECT_NE(query_text(QStringLiteral("select XGBJ from wxsj where ID = 801")), stamp);
    }
}

// The bookkeeping tables refuse every plain write that would take from them;
// the program's own writes (the upgrade's list put back, the counters raised)
// still go through.
TEST_F(SchemaUpgradeTest, bookkeeping_tables_refuse_deletes_and_lowering_writes)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (ID, KID, RQ) values (801, '1', '2026-03-05')")));
    const QString snapshot = QStringLiteral(
        "select (select group_concat(BM || N) from xgbj_gw) || '/' || (select group_concat(KID || LM || CB) from "
        "wxsj_rhz_lm) || '/' || (select group_concat(SD || BB || JC) from sjjg)");
    const QString before = query_text(snapshot);
    const int stamps = query_text(QStringLiteral("select N from xgbj_gw where BM = 'wxsj'")).toInt();
    ASSERT_GT(stamps, 0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database_file_path()).constData(), &other), SQLITE_OK);
    for (const char* sql :
         {"DELETE FROM xgbj_gw", "UPDATE xgbj_gw SET N = 0", "UPDATE xgbj_gw SET BM = 'x'",
          "INSERT OR REPLACE INTO xgbj_gw (BM, N) VALUES ('wxsj', 0)", "DELETE FROM wxsj_rhz_lm WHERE KID = '3'",
          "UPDATE wxsj_rhz_lm SET CB = 0", "REPLACE INTO wxsj_rhz_lm (KID, LM, CB) VALUES ('1', 'RQ', 0)",
          "DELETE FROM sjjg", "UPDATE sjjg SET SD = 0", "UPDATE sjjg SET JC = 0"}) {
        EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_CONSTRAINT) << sql;
        EXPECT_EQ(query_text(snapshot), before) << sql;
    }
    // Raising the counter and adding a kind are no loss.
    EXPECT_EQ(sqlite3_exec(other, "UPDATE xgbj_gw SET N = N + 5 WHERE BM = 'wxsj'", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO wxsj_rhz_lm (KID, LM, CB) VALUES ('2', 'RQ', 0)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    // The program's own: the counters raised, the list put back as shipped.
    ASSERT_TRUE(g_database.execute(raise_stamp_counters_sql()));
    const SchemaGap gap = compare_with_shipped_schema(g_database);
    ASSERT_FALSE(gap.up_to_date());
    ASSERT_TRUE(upgrade_database_schema(g_database, gap)) << g_database.last_error().toStdString();
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from wxsj_rhz_lm where KID = '2'")), QStringLiteral("0"));
    EXPECT_TRUE(compare_with_shipped_schema(g_database).up_to_date());
    EXPECT_EQ(kept_tables_unlike_a_fresh_fill(g_database), QStringList());
    EXPECT_EQ(query_text(QStringLiteral("select N from xgbj_gw where BM = 'wxsj'")),
              QString::number(stamps + 5));
}

// Another tool makes the index of the order numbers again under its name on
// another column: the next start makes it as the program has it, and a
// look-up by number goes through it again.
TEST_F(SchemaUpgradeTest, an_index_made_again_under_its_name_on_another_column_is_put_back_at_the_start)
{
    const QString index_sql = QStringLiteral("select sql from sqlite_master where type='index' and name='wxsj_BH'");
    const QString shipped = query_text(index_sql);
    ASSERT_EQ(shipped, QStringLiteral("CREATE INDEX wxsj_BH ON wxsj(BH)"));
    const auto plan = [] {
        RecordSet rs;
        QStringList details;
        if (rs.open(QStringLiteral("EXPLAIN QUERY PLAN select ID from wxsj where BH=?"), {QStringLiteral("WX1")}))
            while (rs.next())
                details << rs.text(3);
        return details.join(QLatin1Char('/'));
    };
    ASSERT_TRUE(plan().contains(QLatin1String("INDEX wxsj_BH"))) << plan().toStdString();
    ASSERT_NO_FATAL_FAILURE(change_elsewhere("DROP INDEX wxsj_BH; CREATE INDEX wxsj_BH ON wxsj(KHXM)"));

    EXPECT_TRUE(start_up());
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('/')).toStdString();
    ASSERT_TRUE(g_database.open(database_file_path()));
    EXPECT_EQ(query_text(index_sql), shipped);
    EXPECT_TRUE(plan().contains(QLatin1String("INDEX wxsj_BH"))) << plan().toStdString();
    EXPECT_TRUE(compare_with_shipped_schema(g_database).up_to_date());
}

// An index's build reads its table whole: the upgrade has the system read the
// rows of each table it makes an index on ahead of its steps, once a table,
// in the order the steps build on them; a table whose trigger alone is put
// back is not read ahead. The upgrade builds what it built without it.
TEST_F(SchemaUpgradeTest, the_tables_an_upgrade_indexes_are_read_ahead_once_each_in_the_order_it_builds_on_them)
{
    ASSERT_NO_FATAL_FAILURE(change_elsewhere("DROP INDEX wxmx_DJID; DROP INDEX wxsj_KID_BH_tail6; DROP INDEX wxsj_BH; "
                                             "DROP TRIGGER ts_xgbj_insert"));
    ASSERT_TRUE(g_database.open(database_file_path()));
    EXPECT_EQ(tables_read_ahead(compare_with_shipped_schema(g_database)),
              (QStringList{QStringLiteral("wxsj"), QStringLiteral("wxmx")}));

    EXPECT_TRUE(start_up());
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('/')).toStdString();
    ASSERT_TRUE(g_database.open(database_file_path()));
    EXPECT_TRUE(compare_with_shipped_schema(g_database).up_to_date());
    g_database.close();
    EXPECT_EQ(schema_of(database_file_path()), schema_of(shipped_database_path()));
}

// The table of the highest IDs refuses another tool's deletes and every write
// that would lower a mark or make it other than an integer; raising a mark or
// adding one is no loss. The program's own delete triggers raise the marks as
// before, also after a start has put back one of them another tool made again
// as an earlier release had it.
TEST_F(SchemaUpgradeTest, the_id_marks_refuse_deletes_and_lowering_writes)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (ID, KID, RQ) values (801, '1', '2026-03-05'), "
                                                  "(802, '1', '2026-03-05'), (900, '1', '2026-03-05')")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from wxsj where ID = 802")));
    const QString mark = QStringLiteral("select ZDID from idgw where BM = 'wxsj'");
    ASSERT_EQ(query_text(mark), QStringLiteral("802"));
    const QString snapshot = QStringLiteral("select group_concat(BM || ':' || quote(ZDID), ' ') from idgw");
    const QString before = query_text(snapshot);
    g_database.close();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database_file_path()).constData(), &other), SQLITE_OK);
    for (const char* sql :
         {"DELETE FROM idgw", "DELETE FROM idgw WHERE BM = 'wxsj'", "UPDATE idgw SET ZDID = 0",
          "UPDATE idgw SET ZDID = ZDID - 1 WHERE BM = 'wxsj'", "UPDATE idgw SET ZDID = 'x' WHERE BM = 'wxsj'",
          "UPDATE idgw SET ZDID = 9999.5 WHERE BM = 'wxsj'", "UPDATE idgw SET BM = 'x' WHERE BM = 'wxsj'",
          "INSERT OR REPLACE INTO idgw (BM, ZDID) VALUES ('wxsj', 1)", "REPLACE INTO idgw (BM, ZDID) VALUES ('wxsj', 0)"}) {
        EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_CONSTRAINT) << sql;
        ASSERT_TRUE(g_database.open(database_file_path()));
        EXPECT_EQ(query_text(snapshot), before) << sql;
        g_database.close();
    }
    EXPECT_EQ(sqlite3_exec(other, "UPDATE idgw SET ZDID = ZDID + 5 WHERE BM = 'wxsj'", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO idgw (BM, ZDID) VALUES ('kept_elsewhere', 3)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The delete trigger as an earlier release made it, which would write
    // over a mark with 0.
    ASSERT_EQ(sqlite3_exec(other,
                           "DROP TRIGGER idgw_wxsj; CREATE TRIGGER idgw_wxsj AFTER DELETE ON wxsj BEGIN INSERT OR "
                           "IGNORE INTO idgw (BM, ZDID) VALUES ('wxsj', 0); UPDATE idgw SET ZDID = OLD.ID WHERE BM = "
                           "'wxsj' AND ZDID < OLD.ID; END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);

    EXPECT_TRUE(start_up());
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('/')).toStdString();
    ASSERT_TRUE(g_database.open(database_file_path()));
    EXPECT_TRUE(compare_with_shipped_schema(g_database).up_to_date());
    EXPECT_EQ(query_text(mark), QStringLiteral("807"));
    // A delete below the mark leaves it; one above raises it.
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from wxsj where ID = 801"))) << g_database.last_error().toStdString();
    EXPECT_EQ(query_text(mark), QStringLiteral("807"));
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from wxsj where ID = 900"))) << g_database.last_error().toStdString();
    EXPECT_EQ(query_text(mark), QStringLiteral("900"));
    EXPECT_EQ(new_record_id(g_database, QStringLiteral("wxsj")), std::optional<qint64>(901));
    // A table's first delete makes its mark.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into ts (ID, BH) values (55, 'T55')")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from ts where ID = 55")));
    EXPECT_EQ(query_text(QStringLiteral("select ZDID from idgw where BM = 'ts'")), QStringLiteral("55"));
}

TEST_F(SchemaUpgradeTest, older_database_gets_every_added_column_and_index_in_one_step)
{
    const QString older = home_path(QStringLiteral("older.wdb"));
    ASSERT_TRUE(make_older_database(older));
    Connection db;
    ASSERT_TRUE(db.open(older));
    ASSERT_TRUE(db.execute(QStringLiteral("insert into wxsj (BH) values ('旧单')")));
    ASSERT_TRUE(db.execute(QStringLiteral("insert into ts (BH) values ('旧投诉')")));
    // An index of an earlier release that a wider one replaces: made first,
    // dropped after it (the schema then equals the shipped one).
    ASSERT_TRUE(db.execute(QStringLiteral("create index wxsj_KID_ID_HHZT on wxsj(KID, ID, HHZT)")));
    const SchemaGap gap = compare_with_shipped_schema(db);
    EXPECT_TRUE(gap.missing_business_tables.isEmpty());
    QStringList indexes;
    for (const SchemaGap::Step& step : gap.steps)
        if (step.sql.contains(QLatin1String("wxsj_KID_ID_HHZT")))
            indexes << step.sql.section(QLatin1Char(' '), 0, 2);
    EXPECT_EQ(indexes, (QStringList{QStringLiteral("CREATE INDEX wxsj_KID_ID_HHZT_BH_HFJG"),
                                    QStringLiteral("DROP INDEX \"wxsj_KID_ID_HHZT\"")}));
    QStringList added;
    for (const SchemaGap::Step& step : gap.steps)
        if (step.sql.startsWith(QLatin1String("ALTER")) && step.sql.contains(QLatin1String(" ADD COLUMN ")))
            added << step.sql;
    EXPECT_EQ(added, (QStringList{QStringLiteral("ALTER TABLE \"ygsj\" ADD COLUMN \"YE\" NUMERIC DEFAULT 0"),
                                  QStringLiteral("ALTER TABLE \"dqpp\" ADD COLUMN \"YE\" NUMERIC DEFAULT 0"),
                                  QStringLiteral("ALTER TABLE \"dqpp\" ADD COLUMN \"XS\" TEXT DEFAULT ''"),
                                  QStringLiteral("ALTER TABLE \"wxsj\" ADD COLUMN \"YHJE\" NUMERIC"),
                                  QStringLiteral("ALTER TABLE \"wxsj\" ADD COLUMN \"XGBJ\" INTEGER DEFAULT 0"),
                                  QStringLiteral("ALTER TABLE \"ts\" ADD COLUMN \"XGBJ\" INTEGER DEFAULT 0")}));
    ASSERT_TRUE(upgrade_database_schema(db, gap));
    db.close();
    EXPECT_EQ(schema_of(older), schema_of(shipped_database_path()));
    EXPECT_EQ(value_in(older, QStringLiteral("select XTBB from xt")), QString::fromLatin1(kProgramVersion));
    // Rows that were there read the added columns' defaults.
    EXPECT_EQ(value_in(older, QStringLiteral("select count(*) from dqpp where YE=0 and XS=''")),
              value_in(older, QStringLiteral("select count(*) from dqpp")));
    // The change stamp of the write guard starts at 0 on every older record.
    EXPECT_EQ(value_in(older, QStringLiteral("select group_concat(XGBJ) from wxsj")), QStringLiteral("0"));
    EXPECT_EQ(value_in(older, QStringLiteral("select group_concat(XGBJ) from ts")), QStringLiteral("0"));
}

// A file of this generation with the index of the orders by kind and ID as
// an earlier build of this release made it (without the visit's result): the
// start makes the wider one and drops that one, one index built, and marks
// the file.
TEST_F(SchemaUpgradeTest, the_kinds_index_of_an_earlier_build_gives_way_to_the_wider_one_at_the_start)
{
    const QStringList shipped = schema_of(database_file_path());
    ASSERT_NO_FATAL_FAILURE(change_elsewhere("DROP INDEX wxsj_KID_ID_HHZT_BH_HFJG; "
                                             "CREATE INDEX wxsj_KID_ID_HHZT_BH ON wxsj(KID, ID, HHZT, BH)"));
    ASSERT_TRUE(g_database.open(database_file_path()));
    QStringList indexes;
    for (const SchemaGap::Step& step : compare_with_shipped_schema(g_database).steps)
        if (step.sql.contains(QLatin1String("INDEX")))
            indexes << step.sql;
    EXPECT_EQ(indexes, (QStringList{QStringLiteral("CREATE INDEX wxsj_KID_ID_HHZT_BH_HFJG ON wxsj(KID, ID, HHZT, BH, HFJG)"),
                                    QStringLiteral("DROP INDEX \"wxsj_KID_ID_HHZT_BH\"")}));

    EXPECT_TRUE(start_up());
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(schema_of(database_file_path()), shipped);
    ASSERT_TRUE(g_database.open(database_file_path()));
    EXPECT_TRUE(schema_marked_current(g_database));
    EXPECT_TRUE(compare_with_shipped_schema(g_database).up_to_date());
}

TEST_F(SchemaUpgradeTest, start_up_brings_an_older_database_up_after_a_dated_backup_once)
{
    const QString older = home_path(QStringLiteral("older.wdb"));
    ASSERT_TRUE(make_older_database(older));
    const QStringList older_schema = schema_of(older);
    put_in_place(older);

    EXPECT_TRUE(start_up());
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(schema_of(database_file_path()), schema_of(shipped_database_path()));
    const QStringList backups = upgrade_backups();
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(schema_of(QDir(program_folder()).filePath(backups[0])), older_schema);

    // The next start finds nothing to do: the file stays as it is, byte for byte.
    const QByteArray upgraded = read_file(database_file_path());
    EXPECT_TRUE(start_up());
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_EQ(read_file(database_file_path()), upgraded);
    EXPECT_EQ(upgrade_backups(), backups);
    // Only a file that needs the backup and upgrade has the caller show it:
    // the backup, then each step by its number and table.
    QStringList told;
    const auto tell = [&told](const QString& step) {
        if (told.isEmpty() || told.last() != step)
            told << step;
    };
    ASSERT_TRUE(g_database.open(database_file_path()));
    EXPECT_TRUE(upgrade_system_database(tell));
    EXPECT_TRUE(told.isEmpty());
    ASSERT_TRUE(make_older_database(older));
    put_in_place(older);
    ASSERT_TRUE(g_database.open(database_file_path()));
    EXPECT_TRUE(upgrade_system_database(tell));
    ASSERT_GE(told.size(), 3);
    // The backup, then how much of it is copied.
    const QString backing_up = QStringLiteral("正在备份数据库，请稍候……");
    EXPECT_EQ(told.first(), backing_up);
    qsizetype backup = 1;
    for (int percent = 0; backup < told.size() && told[backup].startsWith(backing_up); ++backup) {
        const QString shown = told[backup].mid(backing_up.size());
        EXPECT_TRUE(shown.endsWith(QLatin1Char('%'))) << shown.toStdString();
        const int now = shown.chopped(1).toInt();
        EXPECT_TRUE(now >= percent && now <= 100) << shown.toStdString();
        percent = now;
    }
    const qsizetype steps = told.size() - backup;
    for (qsizetype i = backup; i < told.size(); ++i)
        EXPECT_TRUE(told[i].startsWith(
            QStringLiteral("正在升级数据库：第%1步，共%2步（").arg(i - backup + 1).arg(steps)))
            << told[i].toStdString();
    EXPECT_TRUE(told.last().endsWith(QStringLiteral("（wxsj_cx）"))) << told.last().toStdString();
}

// The window that shows the upgrade is told the step under way every few
// milliseconds, whatever one statement holds: here another program holds the
// file for a while, and the upgrade's transaction waits for it. Once it is
// done, the program's connection reads the schema the upgrade left.
TEST_F(SchemaUpgradeTest, the_upgrade_window_is_told_its_step_while_a_statement_holds)
{
    const QString older = home_path(QStringLiteral("older.wdb"));
    ASSERT_TRUE(make_older_database(older));
    put_in_place(older);
    ASSERT_TRUE(g_database.open(database_file_path()));
    ASSERT_FALSE(g_database.table_has_column(QStringLiteral("wxsj"), QStringLiteral("YHJE")));

    constexpr auto kHeld = std::chrono::milliseconds(1500);
    std::promise<bool> holding;
    std::thread other([&holding, kHeld] {
        Connection db;
        const bool held = db.open(database_file_path()) && db.execute(QStringLiteral("BEGIN IMMEDIATE"));
        holding.set_value(held);
        if (!held)
            return;
        std::this_thread::sleep_for(kHeld);
        db.execute(QStringLiteral("ROLLBACK"));
    });
    const bool held = holding.get_future().get();
    QElapsedTimer upgrading;
    upgrading.start();
    std::vector<qint64> told_at;
    const bool upgraded = upgrade_system_database([&](const QString&) { told_at.push_back(upgrading.elapsed()); });
    const qint64 took = upgrading.elapsed();
    other.join();
    ASSERT_TRUE(held);
    ASSERT_TRUE(upgraded) << prompts->texts().join(QLatin1Char('/')).toStdString();
    ASSERT_FALSE(told_at.empty());
    EXPECT_GE(took, kHeld.count() / 2) << "the upgrade waited for the other program";
    qint64 longest_untold = told_at.front();
    for (size_t i = 1; i < told_at.size(); ++i)
        longest_untold = std::max(longest_untold, told_at[i] - told_at[i - 1]);
    longest_untold = std::max(longest_untold, took - told_at.back());
    // Told through the hold, not only around it: the bound is far from the
    // few milliseconds between tells, so that a loaded machine's late turns
    // pass, and well under the hold, which a window left untold would show.
    EXPECT_LT(longest_untold, kHeld.count() * 2 / 3) << told_at.size() << " times told in " << took << " ms";
    EXPECT_TRUE(g_database.table_has_column(QStringLiteral("wxsj"), QStringLiteral("YHJE")));
}

// The comparison of a file's schema, before the upgrade's window first shows,
// runs aside while the caller's windows are painted (meanwhile, called until
// the comparison is done); a file marked current is not compared, and
// meanwhile is not called.
TEST_F(SchemaUpgradeTest, the_comparison_of_the_schema_runs_aside_while_the_caller_paints)
{
    QString calls;  // m: meanwhile, p: the upgrade's window told
    const auto upgrade = [&] {
        calls.clear();
        return upgrade_system_database([&](const QString&) { calls += QLatin1Char('p'); },
                                       [&] { calls += QLatin1Char('m'); });
    };
    ASSERT_TRUE(schema_marked_current(g_database));
    ASSERT_TRUE(upgrade());
    EXPECT_EQ(calls, QString());
    ASSERT_TRUE(g_database.execute(QStringLiteral("drop index pjkc_KFID")));
    ASSERT_TRUE(upgrade());
    EXPECT_TRUE(calls.startsWith(QLatin1Char('m'))) << calls.toStdString();
    EXPECT_GT(calls.indexOf(QLatin1Char('p')), calls.lastIndexOf(QLatin1Char('m'))) << calls.toStdString();
    EXPECT_TRUE(schema_marked_current(g_database));
}

// A file marked as having this program's schema, unchanged since, is not
// compared at the start: the shipped database comes marked, an upgrade marks
// the file it brought up, and any change of the schema (or another schema's
// mark) voids the mark. The chart's coded subjects are rows: they are looked
// for whatever the mark says.
TEST_F(SchemaUpgradeTest, a_file_marked_with_its_schema_as_it_is_is_not_compared_at_the_start)
{
    EXPECT_TRUE(schema_marked_current(g_database));
    const QStringList shipped = schema_of(database_file_path());
    const QString index = QStringLiteral("select count(*) from sqlite_master where name='pjkc_KFID'");
    const auto cookie = [] { return query_text(QStringLiteral("PRAGMA schema_version")).toInt(); };
    enum class Mark { None, OtherSchema, ItsSchema };
    const struct {
        const char* what;
        Mark mark;
        bool compared;
    } cases[] = {
        {"the mark voided by the change", Mark::None, true},
        {"the mark of another schema", Mark::OtherSchema, true},
        {"the mark of its schema as it is", Mark::ItsSchema, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(g_database.open(database_file_path()));
        ASSERT_TRUE(g_database.execute(QStringLiteral("drop index if exists pjkc_KFID")));
        EXPECT_FALSE(schema_marked_current(g_database));
        if (c.mark != Mark::None) {
            const int mark = c.mark == Mark::ItsSchema ? schema_mark(cookie()) : schema_mark(cookie()) ^ 0x10;
            ASSERT_TRUE(g_database.execute(QStringLiteral("PRAGMA user_version = %1").arg(mark)));
        }
        EXPECT_TRUE(start_up());
        ASSERT_TRUE(g_database.open(database_file_path()));
        EXPECT_EQ(query_text(index), c.compared ? QStringLiteral("1") : QStringLiteral("0"));
        if (c.compared) {
            EXPECT_EQ(schema_of(database_file_path()), shipped);
            EXPECT_TRUE(schema_marked_current(g_database)) << "marked by the upgrade";
            EXPECT_EQ(upgrade_backups().size(), 1u);
            for (const QString& backup : upgrade_backups())
                ASSERT_TRUE(QFile::remove(QDir(program_folder()).filePath(backup)));
        }
    }

    // A coded subject gone from a marked file comes back at the start.
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from kjkm where BH='1901'")));
    ASSERT_TRUE(schema_marked_current(g_database));
    EXPECT_TRUE(start_up());
    ASSERT_TRUE(g_database.open(database_file_path()));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from kjkm where BH='1901'")), QStringLiteral("1"));
}

TEST_F(SchemaUpgradeTest, failed_upgrade_changes_nothing_and_ends_the_program)
{
    // A table of the older database wears the name of an index the program adds.
    const QString older = home_path(QStringLiteral("older.wdb"));
    ASSERT_TRUE(make_older_database(older));
    ASSERT_TRUE(execute_on_own_connection(older, QStringLiteral("create table wxsj_RQ (ID integer primary key)")));
    put_in_place(older);
    const QStringList before = schema_of(database_file_path());
    EXPECT_FALSE(start_up());
    EXPECT_EQ(ended_by_start_up, 0);
    ASSERT_EQ(prompts->texts().size(), 1);
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [wxsj] 数据更新出错啦！")))
        << prompts->last_text().toStdString();
    EXPECT_EQ(schema_of(database_file_path()), before);
    EXPECT_EQ(value_in(database_file_path(), QStringLiteral("select XTBB from xt")), QStringLiteral("9.6"));
}

TEST_F(SchemaUpgradeTest, database_lacking_a_business_table_is_refused_at_start_up_and_restore)
{
    const QString lacking = home_path(QStringLiteral("chosen/lacking.wak"));
    QDir().mkpath(home_path(QStringLiteral("chosen")));
    ASSERT_TRUE(make_older_database(lacking, {QStringLiteral("gzmx")}));
    const QByteArray chosen = read_file(lacking);

    const QByteArray current = read_file(database_file_path());
    restore_from(lacking);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("数据库错误！"));
    EXPECT_FALSE(ended.has_value());
    EXPECT_EQ(read_file(database_file_path()), current);
    EXPECT_EQ(read_file(lacking), chosen);

    ASSERT_TRUE(QFile::copy(lacking, home_path(QStringLiteral("lacking.wdb"))));
    put_in_place(home_path(QStringLiteral("lacking.wdb")));
    EXPECT_FALSE(start_up());
    EXPECT_EQ(ended_by_start_up, 0);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("连接数据库版本错误!"));
    EXPECT_EQ(read_file(database_file_path()), chosen);
    EXPECT_TRUE(upgrade_backups().isEmpty());
}

TEST_F(SchemaUpgradeTest, restore_of_an_older_backup_puts_the_upgraded_copy_in_place)
{
    const QString older = home_path(QStringLiteral("chosen/older.wak"));
    QDir().mkpath(home_path(QStringLiteral("chosen")));
    ASSERT_TRUE(make_older_database(older));
    const QByteArray chosen = read_file(older);
    restore_from(older);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功！"));
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(schema_of(database_file_path()), schema_of(shipped_database_path()));
    EXPECT_EQ(read_file(older), chosen);  // the chosen backup is only read
    EXPECT_EQ(QDir(program_folder()).entryList({QStringLiteral("qz_data.wdb*")}, QDir::Files),
              QStringList{QStringLiteral("qz_data.wdb")});
}

TEST_F(SchemaUpgradeTest, tables_of_the_programs_bookkeeping_and_triggers_come_along_business_tables_do_not)
{
    const std::vector<SchemaFile> files{
        {"a/schema.sql", "CREATE TABLE xt (ID INTEGER PRIMARY KEY, build TEXT, XTBB TEXT);\n"
                         "CREATE TABLE orders (ID INTEGER PRIMARY KEY, BH TEXT, JE NUMERIC DEFAULT 0);\n"
                         "CREATE INDEX orders_BH ON orders(BH);\n"},
        {"b/schema.sql", "-- The highest ID each table has given.\n/* kept by the program */\n"
                         "create table if not exists id_marks (TBL TEXT PRIMARY KEY, HIGH INTEGER NOT NULL DEFAULT 0);\n"
                         "CREATE TRIGGER orders_mark AFTER INSERT ON orders BEGIN\n"
                         "  INSERT OR REPLACE INTO id_marks VALUES ('orders', NEW.ID);\n"
                         "END;\n"},
    };
    const QString path = home_path(QStringLiteral("small.wdb"));
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE xt (ID INTEGER PRIMARY KEY, build TEXT, XTBB TEXT);"
                                    "INSERT INTO xt VALUES (1, '10.1118', '9.6');"
                                    "CREATE TABLE orders (ID INTEGER PRIMARY KEY, BH TEXT);"
                                    "INSERT INTO orders VALUES (7, 'A7');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    Connection db;
    ASSERT_TRUE(db.open(path));
    const SchemaGap gap = compare_with_schema(db, files);
    EXPECT_TRUE(gap.missing_business_tables.isEmpty());
    QStringList steps;
    for (const SchemaGap::Step& step : gap.steps)
        steps << step.table + QStringLiteral(": ") + step.sql.section(QLatin1Char(' '), 0, 2);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("id_marks: CREATE TABLE id_marks"),
                                  QStringLiteral("orders: ALTER TABLE \"orders\""),
                                  QStringLiteral("orders: CREATE INDEX orders_BH"),
                                  QStringLiteral("orders: CREATE TRIGGER orders_mark")}));
    ASSERT_TRUE(upgrade_database_schema(db, gap));
    EXPECT_TRUE(compare_with_schema(db, files).up_to_date());
    ASSERT_TRUE(db.execute(QStringLiteral("insert into orders (ID, BH) values (9, 'A9')")));
    RecordSet rs(db);
    ASSERT_TRUE(rs.open(QStringLiteral("select (select HIGH from id_marks where TBL='orders') || '|' || "
                                       "(select JE from orders where ID=7) || '|' || (select XTBB from xt)")));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), QStringLiteral("9|0|") + QString::fromLatin1(kProgramVersion));
    rs.close();

    // A business table the file lacks is never made: the file is refused as it is.
    ASSERT_TRUE(db.execute(QStringLiteral("drop table orders")));
    const SchemaGap lacking = compare_with_schema(db, files);
    EXPECT_EQ(lacking.missing_business_tables, QStringList{QStringLiteral("orders")});
    EXPECT_FALSE(upgrade_database_schema(db, lacking));
    EXPECT_FALSE(db.table_exists(QStringLiteral("orders")));
}

} // namespace

// A file of an earlier release: its chart lacks the subjects the postings find
// by code, and its day-sum triggers kept no sales returns. The upgrade adds the
// subjects as the shipped chart holds them (IDs above any the table held) and,
// with the new triggers, leaves the day sums to be filled afresh in slices.
TEST_F(SchemaUpgradeTest, earlier_chart_gets_its_coded_subjects_and_day_sums_take_in_returns)
{
    const QString earlier = home_path(QStringLiteral("earlier.wdb"));
    ASSERT_TRUE(QFile::copy(shipped_database_path(), earlier));
    {
        Connection db;
        ASSERT_TRUE(db.open(earlier));
        ASSERT_TRUE(db.execute(QStringLiteral("delete from kjkm where BH in ('1901', '6405')")));
        RecordSet rs(db);
        ASSERT_TRUE(rs.open(QStringLiteral("select sql from sqlite_master where name='wxsj_rhz_insert'")) && rs.next());
        QString older_trigger = rs.text(0);
        rs.close();
        ASSERT_TRUE(older_trigger.contains(QStringLiteral("WHERE c.KID = new.KID")));
        older_trigger.replace(QStringLiteral("WHERE c.KID = new.KID"), QStringLiteral("WHERE c.KID = new.KID AND new.KID <> '34'"));
        ASSERT_TRUE(db.execute(QStringLiteral("drop trigger wxsj_rhz_insert")));
        ASSERT_TRUE(db.execute(older_trigger));
        ASSERT_TRUE(db.execute(QStringLiteral("insert into wxsj (KID, RQ, HJJE) values ('34', '2026-03-13 10:00', 100)")));
        const SchemaGap gap = compare_with_shipped_schema(db);
        ASSERT_FALSE(gap.up_to_date());
        ASSERT_TRUE(upgrade_database_schema(db, gap));
        EXPECT_TRUE(compare_with_shipped_schema(db).up_to_date());
        EXPECT_FALSE(business_day_sums_whole(db));
        ASSERT_TRUE(finish_filling([&] { return fill_business_day_sums_slice(db, 64); }));
        EXPECT_TRUE(business_day_sums_whole(db));
    }
    EXPECT_EQ(value_in(earlier, QStringLiteral("select group_concat(BH||' '||MC||' '||XT||' '||XS||' '||(XMBH=cast(ID as "
                                               "text))||' '||(ID>283), '; ') from (select * from kjkm where BH in "
                                               "('1901', '6405') order by BH)")),
              QStringLiteral("1901 盘盈盘亏 1 假 1 1; 6405 成本调整 1 假 1 1"));
    EXPECT_EQ(value_in(earlier, QStringLiteral("select HJJE=100 from wxsj_rhz where KID='34' and LM='RQ' and "
                                               "RQ='2026-03-13'")),
              QStringLiteral("1"));
}
