// The keeping of the database built and run without the frame: this binary
// links storage alone, so a routine of storage that reached for a box (or any
// other part of app_frame) would not link.

#include "storage/database.h"
#include "storage/disk_space.h"
#include "storage/environment_faults.h"
#include "storage/outcome.h"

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
