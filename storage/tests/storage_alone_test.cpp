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

// The read-ahead hint names exactly the leaf pages that hold the rows of
// the runs (as SQLite's own page statistics lay the table out), and nothing
// for a page that is no table's root or runs that meet no row.
TEST_F(FreshFile, prefetch_names_the_leaf_pages_of_the_runs_rows)
{
    ASSERT_TRUE(db.execute(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
        "insert into t (ID, MC) select i, printf('%0*d', 40 + i % 60, i) from n")));
    ASSERT_TRUE(db.execute(QStringLiteral("create index t_MC on t(MC)")));
    const auto scalar = [&](const QString& sql) {
        sqlite3_stmt* stmt = db.prepare(sql, {});
        EXPECT_TRUE(stmt);
        qint64 value = -1;
        if (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    };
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
    EXPECT_EQ(prefetch_table_rows(path, page_size, root, {}), 0);
    EXPECT_EQ(prefetch_table_rows(path, page_size, index_root, {{1, 20000}}), 0);
    EXPECT_EQ(prefetch_table_rows(path, page_size, 1 << 30, {{1, 20000}}), 0);
    EXPECT_EQ(prefetch_table_rows(path, page_size + 1, root, {{1, 20000}}), 0);
    const std::atomic<bool> stopped = true;
    EXPECT_EQ(prefetch_table_rows(path, page_size, root, {{1, 20000}}, &stopped), 0);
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
