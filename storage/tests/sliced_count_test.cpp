// The count behind the paged lists, driven without a window: its slices, its
// restarts and its failures, as its signals tell them.

#include "storage/database.h"
#include "storage/event_turn.h"
#include "storage/sliced_count.h"
#include "storage/sliced_page.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int kWait = 60000;

void ensure_event_loop()
{
    static int argc = 1;
    static char name[] = "storage_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// 3 000 rows, amounts 0 .. 6; slices 97 IDs wide.
class SlicedCountTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Connection db;

    void SetUp() override
    {
        ensure_event_loop();
        ASSERT_TRUE(dir.isValid());
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ASSERT_TRUE(db.open(path()));
        ASSERT_TRUE(db.execute(QStringLiteral("create table t (ID integer primary key, KID text, JE numeric)")));
        ASSERT_TRUE(db.execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                              "where i < 3000) insert into t (ID, KID, JE) "
                                              "select i, case when i % 3 = 0 then '2' else '1' end, i % 7 from n")));
        SlicedCount::set_slice_width(97);
    }
    void TearDown() override { SlicedCount::set_slice_width(0); }

    QString path() const { return dir.filePath(QStringLiteral("count.wdb")); }

    // What one plain query over the whole table reads: the count and the total of JE.
    std::pair<qint64, double> plain(const QString& condition)
    {
        RecordSet rs(db);
        EXPECT_TRUE(rs.open(QStringLiteral("select count(*), total(JE) from t ") + condition));
        EXPECT_TRUE(rs.next());
        return {static_cast<qint64>(rs.number(0)), rs.number(1)};
    }
    // The IDs of the `rows` rows at the offset of the condition, found
    // through the count's slices and read within them.
    static QStringList sliced_page_ids(SlicedCount& count, const QString& condition, const QString& order,
                                       qint64 offset, qint64 rows)
    {
        const auto range = count.rows_range(QStringLiteral("t"), condition, offset, rows);
        if (!range)
            return {QStringLiteral("<no range>")};
        EXPECT_TRUE(range->complete);
        QList<QStringList> read;
        EXPECT_EQ(count.read_page(QStringLiteral("ID"), order, *range, rows, -1, read), SlicedCount::PageRead::Whole);
        QStringList ids;
        for (const QStringList& row : std::as_const(read))
            ids << row.value(0);
        return ids;
    }
    QStringList plain_ids(const QString& sql, const QVariantList& params = {})
    {
        QStringList ids;
        RecordSet rs(db);
        EXPECT_TRUE(rs.open(sql, params)) << db.last_error().toStdString();
        while (rs.next())
            ids << rs.text(0);
        return ids;
    }
};

TEST_F(SlicedCountTest, count_of_thousands_of_rows_reaches_its_total_slice_by_slice)
{
    const QString condition = QStringLiteral("where KID = '1' ORDER BY ID");
    const auto [rows, amount] = plain(QStringLiteral("where KID = '1'"));
    ASSERT_EQ(rows, 2000);

    SlicedCount count(db);
    count.set_sum_columns({QStringLiteral("JE")});
    QSignalSpy progressed(&count, &SlicedCount::progressed);
    QSignalSpy totals(&count, &SlicedCount::page_total_changed);
    ASSERT_TRUE(count.start(QStringLiteral("t"), condition));
    // The first slice is read at once, the rest between events.
    EXPECT_TRUE(count.counting());
    EXPECT_FALSE(count.is_final());
    EXPECT_GT(count.count(), 0);
    EXPECT_LT(count.count(), rows);
    EXPECT_TRUE(count.counts(QStringLiteral("t"), condition));
    count.follow_page(0, 40, 40);

    qint64 before = count.count();
    bool grew_in_steps = true;
    QObject::connect(&count, &SlicedCount::progressed, [&] {
        grew_in_steps = grew_in_steps && count.count() >= before;
        before = count.count();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return count.is_final(); }, kWait));
    EXPECT_TRUE(grew_in_steps);
    EXPECT_FALSE(count.counting());
    EXPECT_EQ(count.count(), rows);
    ASSERT_EQ(count.sums().size(), 1);
    EXPECT_DOUBLE_EQ(count.sums()[0], amount);
    EXPECT_GE(progressed.size(), 1);
    // The page followed is told its final total last, and then left.
    ASSERT_FALSE(totals.isEmpty());
    EXPECT_EQ(totals.last()[0].toLongLong(), rows);
    EXPECT_TRUE(totals.last()[1].toBool());
    // The final count is kept with the connection for the unchanged database.
    qint64 kept = 0;
    EXPECT_TRUE(db.cached_count(count_statement(QStringLiteral("t"), QStringLiteral("where KID = '1' ")), kept));
    EXPECT_EQ(kept, rows);

    // A page deep in the list is read through the slices that hold its rows.
    const auto range = count.rows_range(QStringLiteral("t"), condition, 1000, 40);
    ASSERT_TRUE(range);
    EXPECT_TRUE(range->complete);
    EXPECT_LT(range->to - range->from, 3000 / 2);
    const QStringList page = plain_ids(QStringLiteral("select ID from t where KID = '1' and ID >= ? and ID < ? "
                                                      "order by ID limit ?, 40"),
                                       {range->from, id_range_end_value(range->to), range->skip});
    EXPECT_EQ(page, plain_ids(QStringLiteral("select ID from t where KID = '1' order by ID limit 1000, 40")));
}

// Oldest first and newest first, a page read within the count's range is the
// plain page of that order: while the count (read from the page's end) is
// under way, once it is final, and turned round once it is final; a full
// page, a short last one, and none past the end.
TEST_F(SlicedCountTest, pages_either_way_round_are_the_plain_pages)
{
    const QString where = QStringLiteral("where KID = '1' ");
    const auto order_of = [](bool descending) {
        return descending ? QStringLiteral("ORDER BY ID DESC") : QStringLiteral("ORDER BY ID");
    };
    const auto page_of = [&](SlicedCount& count, bool descending, qint64 offset) {
        return sliced_page_ids(count, where + order_of(descending), order_of(descending), offset, 40);
    };
    const auto plain_page = [&](bool descending, qint64 offset) {
        return plain_ids(QStringLiteral("select ID from t ") + where + order_of(descending) + QStringLiteral(" limit ?, 40"),
                         {offset});
    };
    const qint64 offsets[] = {0, 37, 999, 1960, 1990, 2000, 2500};
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "newest first" : "oldest first");
        db.forget_counts();
        SlicedCount count(db);
        ASSERT_TRUE(count.start(QStringLiteral("t"), where + order_of(descending)));
        ASSERT_FALSE(count.is_final());
        // The count read the other way round serves no page until it is final.
        EXPECT_FALSE(count.counts(QStringLiteral("t"), where + order_of(!descending)));
        for (const qint64 offset : offsets)
            EXPECT_EQ(page_of(count, descending, offset), plain_page(descending, offset)) << offset;
        ASSERT_TRUE(count.read_to_end());
        ASSERT_TRUE(count.is_final());
        for (const bool page_descending : {false, true})
            for (const qint64 offset : offsets)
                EXPECT_EQ(page_of(count, page_descending, offset), plain_page(page_descending, offset))
                    << offset << (page_descending ? " newest first" : " oldest first");
    }
}

// A count the connection keeps without the slices it was read in (another
// road counted it, or they were not kept) reads its slices again for a page,
// the count and its finality those kept meanwhile, and the page is the plain
// one either way round.
TEST_F(SlicedCountTest, a_kept_count_without_slices_reads_them_again_for_a_page)
{
    const QString where = QStringLiteral("where KID = '1' ");
    ASSERT_TRUE(db.execute(QStringLiteral("create temp table elsewhere (x)")));
    for (const bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "newest first" : "oldest first");
        const QString condition = where + (descending ? QStringLiteral("ORDER BY ID DESC") : QStringLiteral("ORDER BY ID"));
        {
            SlicedCount first(db);
            ASSERT_TRUE(first.start(QStringLiteral("t"), condition));
            ASSERT_TRUE(first.read_to_end());
        }
        // The database changed since: the slices kept are of another state.
        ASSERT_TRUE(db.execute(QStringLiteral("insert into elsewhere values (1)")));
        db.remember_count(count_statement(QStringLiteral("t"), where), 2000);
        SlicedCount count(db);
        ASSERT_TRUE(count.start(QStringLiteral("t"), condition));
        EXPECT_TRUE(count.is_final());
        EXPECT_EQ(count.count(), 2000);
        EXPECT_FALSE(count.counting());
        const auto range = count.rows_range(QStringLiteral("t"), condition, 1000, 40, 0);
        ASSERT_TRUE(range);
        // Its slices read again between events, the count kept meanwhile.
        EXPECT_TRUE(count.counting());
        EXPECT_TRUE(count.is_final());
        EXPECT_EQ(count.count(), 2000);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !count.counting(); }, kWait));
        const auto whole = count.rows_range(QStringLiteral("t"), condition, 1000, 40);
        ASSERT_TRUE(whole);
        EXPECT_LT(whole->to - whole->from, 3000 / 2);
        QList<QStringList> read;
        ASSERT_EQ(count.read_page(QStringLiteral("ID"), condition.mid(where.size()), *whole, 40, -1, read),
                  SlicedCount::PageRead::Whole);
        QStringList ids;
        for (const QStringList& row : std::as_const(read))
            ids << row.value(0);
        EXPECT_EQ(ids, plain_ids(QStringLiteral("select ID from t ") + condition + QStringLiteral(" limit 1000, 40")));
        EXPECT_EQ(count.count(), 2000);
    }
}

// The bounds of the IDs a count reads, in parts between events: a part given
// up at its time (here every part, at once) is read whole in a later turn,
// and the count is the plain one.
TEST_F(SlicedCountTest, bounds_given_up_at_their_time_are_read_whole_later)
{
    SlicedCount::set_slice_cut_ms(0);
    const auto uncut = qScopeGuard([] { SlicedCount::set_slice_cut_ms(-1); });
    // Each part walks a thousand rows or so: far more steps than a look at
    // the time takes.
    const QString bounds = QStringLiteral("select min(ID), max(ID) from t where JE >= 0 and ID >= %1 and ID < %2");
    SlicedCount count(db);
    count.set_id_bounds_sql({bounds.arg(700).arg(1700), bounds.arg(1700).arg(2401)});
    const QString condition = QStringLiteral("where KID = '1' and ID between 700 and 2400 ORDER BY ID");
    ASSERT_TRUE(count.start(QStringLiteral("t"), condition));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count.is_final(); }, kWait));
    EXPECT_EQ(count.count(), plain(QStringLiteral("where KID = '1' and ID between 700 and 2400")).first);
}

// A period's rows between the last row of the kind dated before it (or not
// dated) and the first dated after it are counted without their dates; the
// rows of those edges are tested. Oldest and newest first, slices of every
// width: the count, and pages found through the slices on either side of
// each edge, are the plain ones. A row of another kind dated outside among
// them makes no edge.
TEST_F(SlicedCountTest, dated_edges_leave_out_the_rows_dated_outside_the_period)
{
    ASSERT_TRUE(db.execute(QStringLiteral("alter table t add column RQ text")));
    ASSERT_TRUE(db.execute(QStringLiteral(
        "update t set RQ = case ID when 500 then '2026-0500' when 1000 then null when 1500 then '2026-1500' "
        "when 2500 then '2028-2500' else printf('2027-%04d', ID) end")));
    const QString test = QStringLiteral("+RQ>='2027-0100' and +RQ<='2027-2900' and KID = '1'");
    const QString edge = QStringLiteral("select %1(+ID) from t where KID = '1' and %2");
    SlicedCount::DatedEdges edges;
    edges.below = QStringList{edge.arg(QStringLiteral("max"), QStringLiteral("RQ is null")),
                              edge.arg(QStringLiteral("max"), QStringLiteral("RQ < '2027-0100'"))};
    edges.above = QStringList{edge.arg(QStringLiteral("min"), QStringLiteral("RQ > '2027-2900'"))};
    edges.undated = QStringLiteral("KID = '1'");
    const auto [rows, amount] = plain(QStringLiteral("where ") + test);
    for (const bool bounded : {false, true})
        for (const char* order : {" ORDER BY ID", " ORDER BY ID DESC"})
            for (const qint64 width : {97, 1, 5}) {
                SCOPED_TRACE(std::string(order) + " width " + std::to_string(width) + (bounded ? " bounded" : ""));
                SlicedCount::set_slice_width(width);
                db.forget_counts();
                SlicedCount count(db);
                count.set_sum_columns({QStringLiteral("JE")});
                count.set_dated_edges(edges);
                count.set_id_bounds_sql(bounded ? QStringList{QStringLiteral(
                                                      "select min(ID), max(ID) from t where RQ>='2027-0100' and "
                                                      "RQ<='2027-2900'")}
                                                : QStringList());
                const QString condition = QStringLiteral("where ") + test + QLatin1String(order);
                ASSERT_TRUE(count.start(QStringLiteral("t"), condition));
                ASSERT_TRUE(count.read_to_end());
                EXPECT_EQ(count.count(), rows);
                EXPECT_DOUBLE_EQ(count.sums().value(0), amount);
                // Pages about each edge, as the list's order has them.
                for (const qint64 offset : {0, 260, 320, 600, 640, 900, 1520, 1600, 1880})
                    EXPECT_EQ(sliced_page_ids(count, condition, QLatin1String(order), offset, 30),
                              plain_ids(QStringLiteral("select ID from t ") + condition + QStringLiteral(" limit ?, 30"),
                                        {offset}))
                        << offset;
            }
}

TEST_F(SlicedCountTest, restart_mid_count_drops_the_old_result)
{
    SlicedCount count(db);
    ASSERT_TRUE(count.start(QStringLiteral("t"), QStringLiteral("where KID = '1'")));
    ASSERT_TRUE(count.counting());

    // Another condition: the count under way is dropped, the new one counted.
    ASSERT_TRUE(count.start(QStringLiteral("t"), QStringLiteral("where KID = '2'")));
    EXPECT_FALSE(count.counts(QStringLiteral("t"), QStringLiteral("where KID = '1'")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count.is_final(); }, kWait));
    EXPECT_EQ(count.count(), plain(QStringLiteral("where KID = '2'")).first);
    qint64 kept = 0;
    EXPECT_FALSE(db.cached_count(count_statement(QStringLiteral("t"), QStringLiteral("where KID = '1'")), kept));

    // Rows written by another connection while counting: the count starts
    // again and ends with what the table holds now, not a mix of both.
    db.forget_counts();
    ASSERT_TRUE(count.start(QStringLiteral("t"), QStringLiteral("where KID = '1'")));
    ASSERT_TRUE(count.counting());
    Connection other;
    ASSERT_TRUE(other.open(path()));
    ASSERT_TRUE(other.execute(QStringLiteral("delete from t where ID <= 300")));
    ASSERT_TRUE(other.execute(QStringLiteral("insert into t (ID, KID, JE) values (5000, '1', 1), (5001, '1', 1)")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count.is_final(); }, kWait));
    EXPECT_EQ(count.count(), plain(QStringLiteral("where KID = '1'")).first);
    EXPECT_EQ(count.count(), 2000 - 200 + 2);

    // Stopped, it reads no more and forgets what it counted.
    ASSERT_TRUE(count.start(QStringLiteral("t"), QStringLiteral("where JE > 2")));
    count.stop();
    EXPECT_FALSE(count.counting());
    EXPECT_EQ(count.count(), 0);
    EXPECT_FALSE(count.counts(QStringLiteral("t"), QStringLiteral("where JE > 2")));
}

// The program's own kept tables filled between the slices (nothing a count
// reads differently filled or not): the count goes on to its end and is kept.
// The same writes made as any other start it again at each slice.
TEST_F(SlicedCountTest, changes_no_count_sees_leave_a_count_under_way_going_on)
{
    ASSERT_TRUE(db.execute(QStringLiteral("create table k (ID integer primary key, N integer)")));
    const QString condition = QStringLiteral("where KID = '1'");
    for (const bool unseen : {true, false}) {
        SCOPED_TRACE(unseen);
        db.forget_counts();
        SlicedCount count(db);
        qint64 before = 0;
        int drops = 0;
        int writes = 0;
        // A write after each of the first slices, as the filler's timer
        // makes them between the count's.
        QTimer between;
        between.setInterval(0);
        QObject::connect(&between, &QTimer::timeout, [&] {
            if (count.count() == before || writes >= 8)
                return;
            drops += count.count() < before ? 1 : 0;
            before = count.count();
            ++writes;
            std::optional<Connection::ChangesNoCountSees> scope;
            if (unseen)
                scope.emplace(db);
            ASSERT_TRUE(db.execute(QStringLiteral("insert into k (N) values (1)")));
        });
        ASSERT_TRUE(count.start(QStringLiteral("t"), condition));
        between.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return count.is_final(); }, kWait));
        EXPECT_EQ(count.count(), 2000);
        EXPECT_EQ(writes, 8);
        qint64 kept = 0;
        EXPECT_TRUE(db.cached_count(count_statement(QStringLiteral("t"), condition), kept));
        if (unseen)
            EXPECT_EQ(drops, 0);
        else
            EXPECT_GE(drops, 1);
    }
}

TEST_F(SlicedCountTest, count_whose_statement_fails_tells_and_stops)
{
    SlicedCount count(db);
    QSignalSpy failed(&count, &SlicedCount::failed);
    // Refused at the start: the connection holds the error.
    for (const auto& [table, condition] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("nowhere"), QStringLiteral("where KID = '1'")},
             {QStringLiteral("t"), QStringLiteral("where NOPE = '1'")},
             {QStringLiteral("t; drop table t"), QString()},
         }) {
        EXPECT_FALSE(count.start(table, condition)) << table.toStdString() << condition.toStdString();
        EXPECT_FALSE(db.last_error().isEmpty());
        EXPECT_FALSE(count.counting());
        EXPECT_FALSE(count.is_final());
    }
    EXPECT_TRUE(failed.isEmpty());  // the caller was told by the result

    // Failing between events: told once, with the table, then progressed.
    ASSERT_TRUE(count.start(QStringLiteral("t"), QStringLiteral("where KID = '1'")));
    ASSERT_TRUE(count.counting());
    QStringList told;
    QObject::connect(&count, &SlicedCount::failed, [&](const QString& table) { told << table; });
    QObject::connect(&count, &SlicedCount::progressed, [&] { told << QStringLiteral("progressed"); });
    ASSERT_TRUE(db.execute(QStringLiteral("alter table t rename to gone")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !count.counting(); }, kWait));
    EXPECT_EQ(told, (QStringList{QStringLiteral("t"), QStringLiteral("progressed")}));
    EXPECT_FALSE(count.is_final());
    EXPECT_FALSE(count.counts(QStringLiteral("t"), QStringLiteral("where KID = '1'")));

    // Read to the end at once, the failure is told the same way.
    ASSERT_TRUE(db.execute(QStringLiteral("alter table gone rename to t")));
    ASSERT_TRUE(count.start(QStringLiteral("t"), QStringLiteral("where KID = '2'")));
    ASSERT_TRUE(db.execute(QStringLiteral("alter table t rename to gone")));
    told.clear();
    EXPECT_FALSE(count.read_to_end());
    EXPECT_EQ(told, (QStringList{QStringLiteral("t"), QStringLiteral("progressed")}));
}

// The thread's pace: statements that spend most of their time waiting (for a
// core or for the disk) halve the times a turn's reading is given; runs of
// work with a core to spare bring the pace back; a statement of a few steps
// tells nothing.
TEST(SliceDeadlineTest, statements_that_wait_share_a_turns_time_out_at_the_threads_pace)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    // Each row works about 0.2 ms, then waits 1 ms (or not).
    static bool waiting = false;
    auto row = [](sqlite3_context* context, int, sqlite3_value**) {
        const qint64 from = thread_cpu_us();
        while (thread_cpu_us() - from < 200) {
        }
        if (waiting)
            QThread::usleep(1000);
        sqlite3_result_int(context, 1);
    };
    ASSERT_EQ(sqlite3_create_function(db, "row", 1, SQLITE_UTF8, nullptr, row, nullptr, nullptr), SQLITE_OK);
    const auto run = [&](int rows) {
        sqlite3_stmt* stmt = nullptr;
        const QByteArray sql = "with recursive n(i) as (select 1 union all select i + 1 from n where i < "
                               + QByteArray::number(rows) + ") select count(*) from n where row(i) > 0";
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK);
        SliceDeadline deadline(db, 60000);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
        }
        sqlite3_finalize(stmt);
    };
    forget_turn_pace();
    EXPECT_EQ(turn_pace(), 1.0);
    EXPECT_EQ(paced_ms(32), 32);

    waiting = true;
    run(20);
    EXPECT_EQ(turn_pace(), 2.0);
    EXPECT_EQ(paced_ms(32), 16);
    EXPECT_EQ(SlicedCount::page_read_ms(0), 5);
    EXPECT_EQ(SlicedCount::page_read_ms(6), 0);
    EXPECT_EQ(paced_ms(1), 1);
    // One row: too short to tell.
    waiting = false;
    run(1);
    EXPECT_EQ(turn_pace(), 2.0);

    // Forty runs of work with a core to spare: the waiting statement weighs
    // next to nothing then (0.75^40 of itself, however long its waits took on
    // a loaded machine); a run of under 2 ms tells nothing.
    for (int i = 0; i < 40; ++i)
        note_turn_pace(10000, 10000);
    EXPECT_NEAR(turn_pace(), 1.0, 0.01);
    note_turn_pace(1500, 100);
    EXPECT_NEAR(turn_pace(), 1.0, 0.01);
    note_turn_pace(30000, 10000);
    EXPECT_NEAR(turn_pace(), 1.5, 0.02);

    forget_turn_pace();
    EXPECT_EQ(turn_pace(), 1.0);
    sqlite3_close(db);
}

// A page's turn that had taken most of its time before the count began (a
// search's condition, the page tried in one statement first) leaves the
// count's first slice what is left of it, not a slice's whole time: the
// slice, whose every row waits 2 ms, is given up within a few rows. The
// count then goes on between events, its own time each, to the plain count.
TEST_F(SlicedCountTest, a_count_begun_late_in_a_page_turn_reads_its_first_slice_in_what_is_left)
{
    forget_turn_pace();
    static int visited = 0;
    auto waits = [](sqlite3_context* context, int argc, sqlite3_value** argv) {
        ++visited;
        QThread::usleep(2000);
        sqlite3_result_int(context, argc > 0 ? sqlite3_value_int(argv[0]) : 0);
    };
    ASSERT_EQ(sqlite3_create_function(db.handle(), "waits", 1, SQLITE_UTF8, nullptr, waits, nullptr, nullptr),
              SQLITE_OK);
    const QString condition = QStringLiteral("where ID <= 200 and waits(KID = '1') ORDER BY ID");
    const qint64 rows = plain(QStringLiteral("where ID <= 200 and KID = '1'")).first;
    // Slices sized by their time (a set width reads them whole).
    SlicedCount::set_slice_width(0);
    SlicedCount count(db);
    // The turn began 40 ms ago: the least a slice is given (5 ms) is left.
    count.begin_page_turn(40);
    EXPECT_GE(count.page_turn_ms(), 40);
    visited = 0;
    ASSERT_TRUE(count.start(QStringLiteral("t"), condition));
    EXPECT_GT(visited, 0);
    EXPECT_LE(visited, 12);
    EXPECT_FALSE(count.is_final());
    count.take_page_turn_ms();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count.is_final(); }, kWait));
    EXPECT_EQ(count.count(), rows);
    forget_turn_pace();
}

// A search's own turn that spent its time waiting tells the pace before any
// slice does: the page read after it is given half its time; a turn of no
// length tells nothing, and the pace is the thread's own.
TEST_F(SlicedCountTest, a_search_turn_that_waited_tells_the_pace)
{
    forget_turn_pace();
    SlicedCount count(db);
    count.note_page_turn_pace();
    EXPECT_EQ(turn_pace(), 1.0);
    count.begin_page_turn();
    QThread::msleep(10);
    count.note_page_turn_pace();
    EXPECT_EQ(turn_pace(), 2.0);
    EXPECT_EQ(SlicedCount::page_read_ms(0), 5);
    double pace_elsewhere = 0;
    std::thread([&] { pace_elsewhere = turn_pace(); }).join();
    EXPECT_EQ(pace_elsewhere, 1.0);
    forget_turn_pace();
}

// A statement whose every row waits (as a page read from a busy disk does)
// is given up within a few rows of its time, not a thousand steps later; a
// statement that ends in time is not marked given up. Each row takes at
// least 2 ms, so a load on the machine only shortens the run.
TEST(SliceDeadlineTest, a_statement_whose_rows_wait_is_given_up_within_a_few_rows_of_its_time)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    static int rows = 0;
    auto waits = [](sqlite3_context* context, int, sqlite3_value**) {
        ++rows;
        QThread::usleep(2000);
        sqlite3_result_int(context, 1);
    };
    ASSERT_EQ(sqlite3_create_function(db, "waits", 1, SQLITE_UTF8, nullptr, waits, nullptr, nullptr), SQLITE_OK);
    const auto run = [&](int last, qint64 ms) {
        rows = 0;
        sqlite3_stmt* stmt = nullptr;
        const QByteArray sql = "with recursive n(i) as (select 1 union all select i + 1 from n where i < "
                               + QByteArray::number(last) + ") select count(*) from n where waits(i) > 0";
        EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK);
        SliceDeadline deadline(db, ms);
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW)
            rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        return std::pair(rc, deadline.cut());
    };

    // 20 ms is at most 10 rows; the coarse clock's lag and a hundred steps
    // (a few rows of this statement) come on top. A thousand steps were
    // about 40 rows more.
    const auto [rc, cut] = run(100000, 20);
    EXPECT_EQ(rc, SQLITE_INTERRUPT);
    EXPECT_TRUE(cut);
    EXPECT_GT(rows, 0);
    EXPECT_LE(rows, 20);

    const auto [rc_in_time, cut_in_time] = run(3, 60000);
    EXPECT_EQ(rc_in_time, SQLITE_DONE);
    EXPECT_FALSE(cut_in_time);
    EXPECT_EQ(rows, 3);
    sqlite3_close(db);
}

// The kind every selected row is of, as the database holds its text: only a
// term of the test's top-level "and", never one an "or", a "not", a bracket
// or a qualifier takes it out of, nor another comparison.
TEST(TestedKind, is_a_kid_term_of_the_top_level_and)
{
    const struct {
        const char* test;
        std::optional<QByteArray> kind;
    } cases[] = {
        {"(ID in (select ID from wxsj_cx where GRAM = 5) and (BH like '%KID = ''9''%')) and KID = '1'", "1"},
        {"KID = '1' and (HHZT = '在修' or HHZT = '待修')", "1"},
        {"x = 1 and kid='it''s' and y = 2", "it's"},
        {"KID = '维修'", QByteArray("\xce\xac\xd0\xde")},
        {"x = 1 or KID = '1'", std::nullopt},
        {"not KID = '1'", std::nullopt},
        {"(x = 1 and KID = '1')", std::nullopt},
        {"a.KID = '1'", std::nullopt},
        {"KID <> '1'", std::nullopt},
        {"KID = '1' || 'x'", std::nullopt},
        {"KID = 1", std::nullopt},
        {"x like '%KID = ''1''%'", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tested_kind(QString::fromUtf8(c.test)), c.kind) << c.test;
}

// The work done a step at a time between events (the counts, a grid's rows
// written, the index's filling) shares the turns of the event loop: two steps
// due together never run in one turn, and none is kept waiting for long.
// A job of `steps` steps on a timer due at every turn, as the counts, a
// grid's writing and the index's filling run.
struct Job {
    QTimer timer;
    TurnTaker taker;
    int left = 0;
    std::vector<quint64> turns;  // the turn of each step
};

TEST(EventTurns, steps_due_together_take_a_turn_each_and_take_turns_about)
{
    ensure_event_loop();
    quint64 turn = 0;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    ASSERT_NE(dispatcher, nullptr);
    const auto next = [&] { ++turn; };
    const QMetaObject::Connection blocking = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, next);
    const QMetaObject::Connection awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, next);

    constexpr int kJobs = 3;
    constexpr int kSteps = 40;
    std::vector<std::unique_ptr<Job>> jobs;
    for (int j = 0; j < kJobs; ++j) {
        auto job = std::make_unique<Job>();
        job->left = kSteps;
        job->timer.setInterval(0);
        Job* p = job.get();
        QObject::connect(&job->timer, &QTimer::timeout, [p, &turn] {
            if (!p->taker.takes_turn())
                return;
            p->turns.push_back(turn);
            if (--p->left == 0) {
                p->timer.stop();
                p->taker.stop();
            }
        });
        jobs.push_back(std::move(job));
    }
    for (auto& job : jobs)
        job->timer.start();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        for (const auto& job : jobs)
            if (job->left > 0)
                return false;
        return true;
    }, 60000));
    QObject::disconnect(blocking);
    QObject::disconnect(awake);

    std::map<quint64, int> steps_in_turn;
    for (const auto& job : jobs)
        for (const quint64 t : job->turns)
            ++steps_in_turn[t];
    for (const auto& [t, n] : steps_in_turn)
        EXPECT_EQ(n, 1) << "turn " << t;
    // Taking turns about: by the time any job has done half its steps, each
    // of the others has done nearly as many.
    const quint64 half = jobs.front()->turns[kSteps / 2];
    for (const auto& job : jobs) {
        const auto before = std::count_if(job->turns.begin(), job->turns.end(), [&](quint64 t) { return t <= half; });
        EXPECT_GE(before, kSteps / 2 - 2);
    }
}

// 3 000 rows of 600 keys, five each (every seventh key's rows summing to 0),
// each of a kind 0 .. 3: the groups of a key, or of a key and a kind, counted
// in slices along the key's index and paged within them.
class GroupedPageTest : public SlicedCountTest {
protected:
    void SetUp() override
    {
        SlicedCountTest::SetUp();
        ASSERT_TRUE(db.execute(QStringLiteral("create table g (ID integer primary key, K text, S text, Q numeric)")));
        ASSERT_TRUE(db.execute(QStringLiteral("create index g_K on g(K)")));
        ASSERT_TRUE(db.execute(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
            "insert into g (K, S, Q) select printf('k%04d', i % 600), i % 4, "
            "case when (i % 600) % 7 = 0 then 0 else i % 5 end from n")));
        SlicedCount::set_page_read_ms(0);
    }
    void TearDown() override
    {
        SlicedCount::set_page_read_ms(-1);
        SlicedCountTest::TearDown();
    }
    static SlicedCount::Grouping grouping(bool by_kind)
    {
        return {QStringLiteral("g"), QStringLiteral("K"), QStringLiteral(" having sum(g.Q) <> 0"),
                {QStringLiteral("sum(g.Q)")}, by_kind ? QStringLiteral(", g.S") : QString()};
    }
    static QString order(bool by_kind) { return QStringLiteral(" group by g.K") + grouping(by_kind).by; }
    SlicedPage page_of(SlicedCount& count, bool by_kind, qint64 offset)
    {
        return read_grouped_page(db, count, QStringLiteral("g"), kCondition,
                                 QStringLiteral("select g.K, g.S, sum(g.Q) from g where (") + kTest + QLatin1Char(')'),
                                 order(by_kind) + grouping(by_kind).having + QStringLiteral(" order by g.K")
                                     + grouping(by_kind).by + QStringLiteral(" limit ?,?"),
                                 {}, offset, 40, 0);
    }
    QList<QStringList> plain_page(bool by_kind, qint64 offset)
    {
        QList<QStringList> rows;
        RecordSet rs(db);
        EXPECT_TRUE(rs.open(QStringLiteral("select g.K, g.S, sum(g.Q) from g where ") + kTest + order(by_kind)
                                + grouping(by_kind).having + QStringLiteral(" limit ?, 40"),
                            {offset}));
        while (rs.next())
            rows << QStringList{rs.text(0), rs.text(1), rs.text(2)};
        return rows;
    }
    std::pair<qint64, double> plain_groups(bool by_kind)
    {
        RecordSet rs(db);
        EXPECT_TRUE(rs.open(QStringLiteral("select count(*), total(q) from (select sum(g.Q) as q from g where ") + kTest
                            + order(by_kind) + grouping(by_kind).having + QLatin1Char(')')));
        EXPECT_TRUE(rs.next());
        return {static_cast<qint64>(rs.number(0)), rs.number(1)};
    }
    const QString kTest = QStringLiteral("g.ID % 11 <> 0");
    const QString kCondition = QStringLiteral("where ") + kTest;
};

// A page is read within the slices that hold its groups: one the count has
// not reached in the turn's time waits for it, and every page, read while
// counting or after, is the plain statement's, as the count and sums are.
TEST_F(GroupedPageTest, groups_are_counted_and_paged_within_their_slices_as_one_statement_reads_them)
{
    for (const bool by_kind : {false, true}) {
        SCOPED_TRACE(by_kind ? "by key and kind" : "by key");
        const auto [groups, total] = plain_groups(by_kind);
        ASSERT_GT(groups, 400);
        const qint64 last = (groups - 1) / 40 * 40;
        SlicedCount count(db);
        count.set_grouping(grouping(by_kind));
        SlicedPage page = page_of(count, by_kind, 400);
        ASSERT_TRUE(page.ok);
        EXPECT_TRUE(page.waiting);
        EXPECT_TRUE(page.rows.isEmpty());
        EXPECT_FALSE(page.counted);
        // Given the time, a page reads the slices up to its groups.
        SlicedCount::set_page_read_ms(kWait);
        for (const qint64 offset : {qint64(0), qint64(40), qint64(400), last}) {
            page = page_of(count, by_kind, offset);
            EXPECT_FALSE(page.waiting) << offset;
            EXPECT_EQ(page.rows, plain_page(by_kind, offset)) << offset;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return count.is_final(); }, kWait));
        EXPECT_EQ(count.count(), groups);
        EXPECT_DOUBLE_EQ(count.sums().value(0), total);
        for (const qint64 offset : {qint64(0), qint64(400), last}) {
            page = page_of(count, by_kind, offset);
            EXPECT_TRUE(page.counted) << offset;
            EXPECT_EQ(page.rows, plain_page(by_kind, offset)) << offset;
        }
        SlicedCount::set_page_read_ms(0);
    }
}

// A grouped count the connection keeps without its slices reads them again
// for a page rather than reading the page at once; its count and sums are
// those kept meanwhile. One whose slices are kept pages through them at once.
TEST_F(GroupedPageTest, a_kept_grouped_count_reads_its_slices_again_or_pages_through_those_kept)
{
    ASSERT_TRUE(db.execute(QStringLiteral("create temp table elsewhere (x)")));
    const auto [groups, total] = plain_groups(false);
    {
        SlicedCount first(db);
        first.set_grouping(grouping(false));
        ASSERT_TRUE(first.start(QStringLiteral("g"), kCondition));
        ASSERT_TRUE(first.read_to_end());
    }
    {
        SlicedCount again(db);
        again.set_grouping(grouping(false));
        const SlicedPage page = page_of(again, false, 400);
        EXPECT_FALSE(page.waiting);
        EXPECT_TRUE(page.counted);
        EXPECT_EQ(page.rows, plain_page(false, 400));
    }
    // The database changed since: the slices kept are of another state.
    ASSERT_TRUE(db.execute(QStringLiteral("insert into elsewhere values (1)")));
    db.remember_values(grouped_count_statement(QStringLiteral("g"), kCondition, grouping(false)),
                       {static_cast<double>(groups), total});
    SlicedCount count(db);
    count.set_grouping(grouping(false));
    SlicedPage page = page_of(count, false, 400);
    EXPECT_TRUE(page.waiting);
    EXPECT_TRUE(page.rows.isEmpty());
    EXPECT_TRUE(count.counting());
    EXPECT_TRUE(count.is_final());
    EXPECT_EQ(count.count(), groups);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !count.counting(); }, kWait));
    page = page_of(count, false, 400);
    EXPECT_FALSE(page.waiting);
    EXPECT_EQ(page.rows, plain_page(false, 400));
    EXPECT_EQ(count.count(), groups);
}

} // namespace
