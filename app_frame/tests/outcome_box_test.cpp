// What the keeping tells, walked to the box the operator sees: every kind of
// outcome shows one box with its text or none, and the keeping's real faults
// (no room, a damaged file, a copy that fails) reach that one box.

#include "app_frame/outcome_box.h"
#include "app_frame/tests/support/test_support.h"
#include "storage/backup.h"
#include "storage/database.h"
#include "storage/disk_space.h"
#include "storage/environment_faults.h"
#include "storage/outcome.h"
#include "storage/program_folder.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class OutcomeBoxTest : public KorvelTest {
protected:
    void TearDown() override
    {
        set_disk_free_bytes_for_tests(-1);
        KorvelTest::TearDown();
    }
    // The boxes one outcome shows, and whether the road went through.
    QStringList shown(const Outcome& o, bool* done = nullptr)
    {
        prompts->shown.clear();
        const bool went = show_outcome(o);
        if (done)
            *done = went;
        return prompts->texts();
    }
};

TEST_F(OutcomeBoxTest, every_kind_shows_its_one_box_or_none_and_says_whether_it_went_through)
{
    const struct {
        OutcomeKind kind;
        const char* text;
        bool done;
    } cases[] = {
        {OutcomeKind::Done, "", true},
        {OutcomeKind::Done, "恢复成功！", true},
        {OutcomeKind::UndoneCopiedAside, "未完成的修改已撤销，日志另存在旁边。", true},
        {OutcomeKind::Refused, "数据库正被其他电脑使用，请稍后再试！", false},
        {OutcomeKind::Damaged, "数据库文件已损坏。", false},
        {OutcomeKind::NoRoom, "磁盘空间不足", false},
        {OutcomeKind::Failed, "备份失败！请重新起动再试。", false},
        {OutcomeKind::Failed, "", false},  // told already by whoever refused
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        bool done = !c.done;
        EXPECT_EQ(shown(outcome(c.kind, text), &done), text.isEmpty() ? QStringList() : QStringList{text});
        EXPECT_EQ(done, c.done);
    }
    Outcome warning = outcome(OutcomeKind::Refused, QStringLiteral("升级失败"));
    warning.title = QStringLiteral("数据库升级");
    warning.tone = OutcomeTone::Warning;
    shown(warning);
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].title, QStringLiteral("数据库升级"));
    EXPECT_EQ(prompts->shown[0].icon, PromptIcon::Warning);
}

TEST_F(OutcomeBoxTest, the_keepings_faults_reach_one_box_naming_the_file_and_the_cause)
{
    ASSERT_TRUE(g_database.open(database_file_path()));
    const QString file = resolved_file_path(database_file_path());
    const QString target = home_path(QStringLiteral("copy.wak"));

    // The disk cannot hold what a write needs.
    set_disk_free_bytes_for_tests(4096);
    const Outcome room = database_room_outcome(g_database, 1 << 20);
    EXPECT_EQ(room.kind, OutcomeKind::NoRoom);
    EXPECT_EQ(room.bytes, quint64(1 << 20));
    EXPECT_EQ(shown(room), QStringList{disk_full_message(file, 1 << 20)});
    const Outcome backup_room = backup_failure_outcome(database_file_path(), target);
    EXPECT_EQ(backup_room.kind, OutcomeKind::NoRoom);
    EXPECT_EQ(shown(backup_room).size(), 1);
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("磁盘空间不足"))) << prompts->last_text().toStdString();
    set_disk_free_bytes_for_tests(-1);
    EXPECT_TRUE(database_room_outcome(g_database, 1 << 20).done());

    // A damaged source: the copy names it.
    const QString damaged = home_path(QStringLiteral("damaged.wdb"));
    QByteArray bytes = read_file(database_file_path());
    bytes.replace(bytes.size() / 2, 16384, QByteArray(16384, '\x5a'));  // pages in use overwritten
    write_file(damaged, bytes);
    const Outcome broken = backup_failure_outcome(damaged, target);
    EXPECT_EQ(broken.kind, OutcomeKind::Damaged);
    EXPECT_EQ(shown(broken), QStringList{damaged_database_message(resolved_file_path(damaged))});

    // Neither: the backup's own words.
    const Outcome failed = backup_failure_outcome(database_file_path(), target);
    EXPECT_EQ(failed.kind, OutcomeKind::Failed);
    EXPECT_EQ(shown(failed), QStringList{QStringLiteral("备份失败！请重新起动再试。")});
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
