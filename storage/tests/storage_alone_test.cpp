// The keeping of the database built and run without the frame: this binary
// links storage alone, so a routine of storage that reached for a box (or any
// other part of app_frame) would not link.

#include "storage/database.h"
#include "storage/disk_space.h"
#include "storage/environment_faults.h"
#include "storage/outcome.h"
#include "storage/page_prefetch.h"

#include <sqlite3.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <type_traits>

namespace {

struct FreshFile : ::testing::Test {
    QTemporaryDir dir;
    Connection db;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile file(dir.filePath(QStringLiteral("kept.wdb")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ASSERT_TRUE(db.open(dir.filePath(QStringLiteral("kept.wdb"))));
        ASSERT_TRUE(db.execute(QStringLiteral("create table t (ID integer primary key, MC text)")));
    }
    void TearDown() override { set_disk_free_bytes_for_tests(-1); }
    // The leaves of the index (or table WITHOUT ROWID) `name` in key order,
    // each with its first and last entry (key, ID), as SQLite's page
    // statistics and the entries in order (`entries`: key, ID) lay it out.
    template <typename Key>
    struct Leaf {
        qint64 page;
        std::pair<Key, qint64> first, last;
    };
    template <typename Key>
    std::vector<Leaf<Key>> index_leaves(const QString& name, const QString& entries_sql)
    {
        std::vector<std::pair<qint64, qint64>> cells;  // page, cells
        sqlite3_stmt* stmt = db.prepare(
            QStringLiteral("select pageno, ncell from dbstat where name = ? and pagetype = 'leaf' order by path"), {name});
        EXPECT_TRUE(stmt);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            cells.emplace_back(sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1));
        sqlite3_finalize(stmt);
        std::vector<std::pair<Key, qint64>> entries;
        stmt = db.prepare(entries_sql, {});
        EXPECT_TRUE(stmt);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            if constexpr (std::is_same_v<Key, qint64>)
                entries.emplace_back(sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1));
            else
                entries.emplace_back(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                                                sqlite3_column_bytes(stmt, 0)),
                                     sqlite3_column_int64(stmt, 1));
        }
        sqlite3_finalize(stmt);
        // Interior cells hold entries of their own: the leaves' entries are
        // those of the index in order, less one between each two leaves.
        std::vector<Leaf<Key>> leaves;
        size_t at = 0;
        for (const auto& [page, n] : cells) {
            if (at + size_t(n) > entries.size())
                break;
            leaves.push_back({page, entries[at], entries[at + size_t(n) - 1]});
            at += size_t(n) + 1;
        }
        EXPECT_EQ(at, entries.size() + 1) << name.toStdString();
        return leaves;
    }
    // How many of the leaves hold an entry of the ranges.
    template <typename Key, typename Range>
    static qsizetype leaves_meeting_ranges(const std::vector<Leaf<Key>>& leaves, const std::vector<Range>& ranges)
    {
        qsizetype count = 0;
        for (const Leaf<Key>& leaf : leaves)
            count += std::any_of(ranges.begin(), ranges.end(), [&](const Range& r) {
                return std::pair(r.key, r.from) <= leaf.last && leaf.first <= std::pair(r.key, r.to);
            });
        return count;
    }
    // Writes over the cells of the page (as a damaged file holds it).
    void damage_page(qint64 page, int page_size)
    {
        db.close();
        QFile file(dir.filePath(QStringLiteral("kept.wdb")));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((page - 1) * page_size + 12));
        file.write(QByteArray(page_size - 12, '\xff'));
    }
    // The first column of the statement's first row (-1 without).
    qint64 scalar(const QString& sql)
    {
        sqlite3_stmt* stmt = db.prepare(sql, {});
        EXPECT_TRUE(stmt);
        qint64 value = -1;
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    }
};

TEST_F(FreshFile, failed_statement_tells_context_message_and_sqlite_words)
{
    ASSERT_FALSE(db.execute(QStringLiteral("insert into nowhere values (1)")));
    const Outcome o = database_error_outcome(db, QStringLiteral("t"), QStringLiteral("数据更新出错啦！"), 0);
    EXPECT_EQ(o.kind, OutcomeKind::Failed);
    EXPECT_EQ(o.text, QStringLiteral("  [t] 数据更新出错啦！\r\n\r\n\r\n详细提示：\r\n\r\n") + db.last_error());
    EXPECT_TRUE(o.cause.contains(QStringLiteral("nowhere")));
}

TEST_F(FreshFile, full_disk_is_no_room_with_the_figure_and_the_file)
{
    set_disk_free_bytes_for_tests(0);
    const Outcome o = database_room_outcome(db, quint64(5) << 20);
    EXPECT_EQ(o.kind, OutcomeKind::NoRoom);
    EXPECT_EQ(o.bytes, quint64(5) << 20);
    EXPECT_EQ(o.text, disk_full_message(o.file, quint64(5) << 20));
    EXPECT_TRUE(o.file.endsWith(QStringLiteral("kept.wdb")));
    set_disk_free_bytes_for_tests(quint64(1) << 40);
    EXPECT_TRUE(database_room_outcome(db, quint64(5) << 20).done());
}

// The pages a connection reads are kept in the page cache's own mapping,
// made when the program starts, not one heap block each.
TEST_F(FreshFile, read_pages_are_kept_in_the_mapping_made_at_start)
{
    ASSERT_TRUE(db.execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 400) "
                                          "insert into t (MC) select printf('%0500d', i) from n")));
    db.close();
    ASSERT_TRUE(db.open(dir.filePath(QStringLiteral("kept.wdb"))));
    sqlite3_int64 before = 0, after = 0, highest = 0;
    ASSERT_EQ(sqlite3_status64(SQLITE_STATUS_PAGECACHE_USED, &before, &highest, 0), SQLITE_OK);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from t where MC like '%9'")), 40);
    ASSERT_EQ(sqlite3_status64(SQLITE_STATUS_PAGECACHE_USED, &after, &highest, 0), SQLITE_OK);
    EXPECT_GE(after - before, 40);  // 400 rows of 500 bytes: fifty pages
}

// The read-ahead hint names exactly the leaf pages that hold the rows of
// the runs (as SQLite's own page statistics lay the table out), and nothing
// for a page that is no table's root or runs that meet no row.
TEST_F(FreshFile, prefetch_names_the_leaf_pages_of_the_runs_rows)
{
    ASSERT_TRUE(db.execute(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
        "insert into t (ID, MC) select i, printf('%0*d', 40 + i % 60, i) from n")));
    ASSERT_TRUE(db.execute(QStringLiteral("create index t_MC on t(MC)")));
    const int page_size = static_cast<int>(scalar(QStringLiteral("PRAGMA page_size")));
    const qint64 root = scalar(QStringLiteral("select rootpage from sqlite_master where name = 't'"));
    const qint64 index_root = scalar(QStringLiteral("select rootpage from sqlite_master where name = 't_MC'"));
    // The leaves in key order, each with the rows it holds (IDs 1 up, in turn).
    std::vector<std::pair<qint64, qint64>> leaf_rows;  // the first and last ID of each leaf
    sqlite3_stmt* stmt = db.prepare(
        QStringLiteral("select ncell from dbstat where name = 't' and pagetype = 'leaf' order by path"), {});
    ASSERT_TRUE(stmt);
    qint64 last = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        const qint64 first = last + 1;
        last += sqlite3_column_int64(stmt, 0);
        leaf_rows.emplace_back(first, last);
    }
    sqlite3_finalize(stmt);
    ASSERT_EQ(last, 20000);
    ASSERT_GT(leaf_rows.size(), 100u);
    const auto leaves_meeting = [&](const std::vector<std::pair<qint64, qint64>>& runs) {
        qsizetype count = 0;
        for (const auto& [first, end] : leaf_rows)
            count += std::any_of(runs.begin(), runs.end(),
                                 [&](const auto& run) { return run.first <= end && run.second >= first; });
        return count;
    };
    const QString path = dir.filePath(QStringLiteral("kept.wdb"));
    using Runs = std::vector<std::pair<qint64, qint64>>;
    for (const Runs& runs : {Runs{{1, 20000}}, Runs{{5000, 5010}}, Runs{{1, 1}, {9000, 9400}, {19990, 30000}}}) {
        EXPECT_EQ(prefetch_table_rows(path, page_size, root, runs), leaves_meeting(runs)) << runs.front().first;
    }
    // IDs in any order (a page read from its list's end) come as ascending runs.
    EXPECT_EQ(id_runs({9400, 9399, 5010, 1, 9000, 5009, 9401, 9401}), (Runs{{1, 1}, {5009, 5010}, {9000, 9000}, {9399, 9401}}));
    EXPECT_EQ(prefetch_table_rows(path, page_size, root, id_runs({19000, 12, 11, 3})),
              leaves_meeting(Runs{{3, 3}, {11, 12}, {19000, 19000}}));
    EXPECT_EQ(prefetch_table_rows(path, page_size, root, {}), 0);
    EXPECT_EQ(prefetch_table_rows(path, page_size, index_root, {{1, 20000}}), 0);
    EXPECT_EQ(prefetch_table_rows(path, page_size, 1 << 30, {{1, 20000}}), 0);
    EXPECT_EQ(prefetch_table_rows(path, page_size + 1, root, {{1, 20000}}), 0);
    const std::atomic<bool> stopped = true;
    EXPECT_EQ(prefetch_table_rows(path, page_size, root, {{1, 20000}}, &stopped), 0);
}

// The same for an index of (key, ID) kept as a table WITHOUT ROWID: the
// leaves holding each key's entries from an ID on, as SQLite's page
// statistics lay the index out; nothing for a page of another kind, a record
// the walk does not expect or a damaged interior page.
TEST_F(FreshFile, prefetch_names_the_leaf_pages_of_an_index_key_range)
{
    // Keys of every width a record may hold them in (one byte to eight,
    // negative ones too), many orders to each.
    ASSERT_TRUE(db.execute(QStringLiteral(
        "create table k (GRAM integer not null, ID integer not null, primary key (GRAM, ID)) without rowid")));
    ASSERT_TRUE(db.execute(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 60000) "
        "insert into k select case i % 6 when 0 then 7 when 1 then 300 when 2 then 70000 when 3 then 1 << 40 "
        "when 4 then -5 else 9223372036854775807 end, i * 3 from n")));
    const int page_size = static_cast<int>(scalar(QStringLiteral("PRAGMA page_size")));
    const qint64 root = scalar(QStringLiteral("select rootpage from sqlite_master where name = 'k'"));
    const qint64 table_root = scalar(QStringLiteral("select rootpage from sqlite_master where name = 't'"));
    const auto leaves = index_leaves<qint64>(QStringLiteral("k"), QStringLiteral("select GRAM, ID from k order by GRAM, ID"));
    ASSERT_GT(leaves.size(), 50u);
    const auto leaves_meeting = [&](const std::vector<IndexRange>& ranges) { return leaves_meeting_ranges(leaves, ranges); };
    const QString path = dir.filePath(QStringLiteral("kept.wdb"));
    constexpr qint64 kEnd = std::numeric_limits<qint64>::max();
    using Ranges = std::vector<IndexRange>;
    for (const Ranges& ranges :
         {Ranges{{7, 0, kEnd}}, Ranges{{-5, 90000, 90300}}, Ranges{{300, 0, kEnd}, {qint64(1) << 40, 150000, kEnd}},
          Ranges{{-5, 0, kEnd}, {1, 0, kEnd}, {7, 0, kEnd}, {300, 0, kEnd}, {70000, 0, kEnd}, {kEnd, 0, kEnd}},
          Ranges{{8, 0, kEnd}}}) {
        EXPECT_EQ(prefetch_index_ranges(path, page_size, root, ranges), leaves_meeting(ranges)) << ranges.front().key;
    }
    EXPECT_GT(leaves_meeting({{7, 0, kEnd}}), 5);
    // A table's tree, ranges out of order, no ranges: nothing.
    EXPECT_EQ(prefetch_index_ranges(path, page_size, table_root, {{7, 0, kEnd}}), 0);
    EXPECT_EQ(prefetch_index_ranges(path, page_size, root, {{300, 0, kEnd}, {7, 0, kEnd}}), 0);
    EXPECT_EQ(prefetch_index_ranges(path, page_size, root, std::vector<IndexRange>{}), 0);
    // Entries holding a text: not what the walk knows.
    ASSERT_TRUE(db.execute(QStringLiteral(
        "create table x (GRAM text not null, ID integer not null, primary key (GRAM, ID)) without rowid")));
    ASSERT_TRUE(db.execute(QStringLiteral("insert into x select printf('%d', GRAM), ID from k")));
    EXPECT_EQ(prefetch_index_ranges(path, page_size, scalar(QStringLiteral("select rootpage from sqlite_master where name = 'x'")),
                                    {{7, 0, kEnd}}),
              0);
    // The root's cells written over: the walk gives up.
    damage_page(root, page_size);
    EXPECT_EQ(prefetch_index_ranges(path, page_size, root, {{7, 0, kEnd}}), 0);
}

// The same for an index of (text, ID, more columns), as the orders' index by
// kind and ID: texts ordered by their bytes (a byte above 0x7f after every
// letter and digit, a text after its own start), each kind's entries from
// an ID on; nothing for a first column of another type, a second that is no
// integer, a record running on to other pages or a damaged interior page.
TEST_F(FreshFile, prefetch_names_the_leaf_pages_of_a_text_and_id_key_range)
{
    ASSERT_TRUE(db.execute(QStringLiteral("create table w (ID integer primary key, KID text, HHZT text, BH text)")));
    ASSERT_TRUE(db.execute(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 30000) "
        "insert into w select i, case i % 5 when 0 then '1' when 1 then '10' when 2 then cast(x'3180' as text) "
        "when 3 then '' else '2' end, '在修', printf('WX%0*d', i % 30, i) from n")));
    ASSERT_TRUE(db.execute(QStringLiteral("create index w_KID_ID on w(KID, ID, HHZT, BH)")));
    const int page_size = static_cast<int>(scalar(QStringLiteral("PRAGMA page_size")));
    const qint64 root = scalar(QStringLiteral("select rootpage from sqlite_master where name = 'w_KID_ID'"));
    const auto leaves = index_leaves<QByteArray>(
        QStringLiteral("w_KID_ID"), QStringLiteral("select KID, ID from w indexed by w_KID_ID order by KID, ID"));
    ASSERT_GT(leaves.size(), 50u);
    const QString path = dir.filePath(QStringLiteral("kept.wdb"));
    constexpr qint64 kEnd = std::numeric_limits<qint64>::max();
    const QByteArray high("1\x80");
    using Ranges = std::vector<TextIndexRange>;
    for (const Ranges& ranges :
         {Ranges{{"1", 0, kEnd}}, Ranges{{"10", 9000, 9400}}, Ranges{{"", 0, 100}, {"1", 5, 5}, {high, 20000, kEnd}},
          Ranges{{"", 0, kEnd}, {"1", 0, kEnd}, {"10", 0, kEnd}, {high, 0, kEnd}, {"2", 0, kEnd}},
          Ranges{{"1", 10, 10}, {"1", 2000, 2000}, {"1", 2005, 2900}, {"2", 29999, 29999}}}) {
        EXPECT_EQ(prefetch_index_ranges(path, page_size, root, ranges), leaves_meeting_ranges(leaves, ranges))
            << ranges.front().key.toStdString() << " " << ranges.front().from;
    }
    EXPECT_GT(leaves_meeting_ranges(leaves, Ranges{{"1", 0, kEnd}}), 5);
    EXPECT_LT(leaves_meeting_ranges(leaves, Ranges{{"1", 0, kEnd}}), qsizetype(leaves.size()) / 3);
    // Ranges out of order (by their bytes): nothing.
    EXPECT_EQ(prefetch_index_ranges(path, page_size, root, Ranges{{high, 0, kEnd}, {"10", 0, kEnd}}), 0);
    // Indexes whose entries are not (text, integer) as far as the walk needs
    // them, or whose records run on to other pages.
    ASSERT_TRUE(db.execute(QStringLiteral("create index w_ID_KID on w(ID, KID)")));
    ASSERT_TRUE(db.execute(QStringLiteral("create index w_KID_BH on w(KID, BH)")));
    ASSERT_TRUE(db.execute(QStringLiteral("create table long (ID integer primary key, MC text)")));
    ASSERT_TRUE(db.execute(QStringLiteral("insert into long select ID, printf('%0*d', 3000, ID) from w where ID < 2000")));
    ASSERT_TRUE(db.execute(QStringLiteral("create index long_MC_ID on long(MC, ID)")));
    for (const char* index : {"w_ID_KID", "w_KID_BH", "long_MC_ID"}) {
        const qint64 other = scalar(QStringLiteral("select rootpage from sqlite_master where name = '%1'")
                                        .arg(QLatin1String(index)));
        EXPECT_EQ(prefetch_index_ranges(path, page_size, other, Ranges{{"1", 0, kEnd}}), 0) << index;
    }
    // The root's cells written over: the walk gives up.
    damage_page(root, page_size);
    EXPECT_EQ(prefetch_index_ranges(path, page_size, root, Ranges{{"1", 0, kEnd}}), 0);
}

TEST(BusyWhile, tells_the_sign_as_work_begins_and_ends)
{
    QList<bool> signs;
    set_busy_sign([&](bool busy) { signs << busy; });
    {
        const BusyWhile busy;
        EXPECT_EQ(signs, QList<bool>{true});
    }
    EXPECT_EQ(signs, (QList<bool>{true, false}));
    set_busy_sign({});
}

} // namespace
