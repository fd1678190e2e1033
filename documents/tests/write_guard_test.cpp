#include "app_frame/tests/support/test_support.h"
#include "documents/write_guard.h"
#include "storage/database.h"

namespace {

class WriteGuard : public KorvelTest {
protected:
    static void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(g_database.execute(sql, params)) << g_database.last_error().toStdString();
    }
    static QString add_order()
    {
        EXPECT_TRUE(g_database.execute(QStringLiteral("insert into wxsj(BH,KID,SH,BZ) values('W1','1','2','typed')")));
        return QString::number(g_database.last_insert_id());
    }
    // A guarded write of the record as a form makes it: check, write, step.
    bool guarded_write(LoadedRecord& loaded)
    {
        const QString id = loaded.id;
        return run_guarded_write(loaded, QStringLiteral("wxsj"), QStringLiteral("数据保存出错啦！"), [&] {
            return g_database.execute(QStringLiteral("update wxsj set BZ='saved' where ID=?"), {id});
        });
    }
};

TEST_F(WriteGuard, a_record_loaded_before_another_write_is_refused_and_nothing_is_written)
{
    const QString id = add_order();
    LoadedRecord first = read_loaded_record(QStringLiteral("wxsj"), id);
    LoadedRecord second = read_loaded_record(QStringLiteral("wxsj"), id);
    EXPECT_TRUE(first.found);
    EXPECT_EQ(first.audit_state, QStringLiteral("2"));
    // A new row takes its stamp from the table's counter, above every stamp given before.
    EXPECT_GT(first.stamp, 0);
    EXPECT_EQ(second.stamp, first.stamp);

    // The form keeps the stamp its write left (the row's own update moves it
    // too, by the trigger, besides the guard's step).
    const auto stored_stamp = [&] { return query_text(QStringLiteral("select XGBJ from wxsj where ID=?"), {id}); };
    const qint64 inserted = first.stamp;
    ASSERT_TRUE(guarded_write(first));
    EXPECT_GT(first.stamp, inserted);
    EXPECT_EQ(QString::number(first.stamp), stored_stamp());
    EXPECT_TRUE(prompts->texts().isEmpty());
    // The same form writes again with the stamp it kept.
    const qint64 before = first.stamp;
    ASSERT_TRUE(guarded_write(first));
    EXPECT_GT(first.stamp, before);
    EXPECT_EQ(QString::number(first.stamp), stored_stamp());

    exec(QStringLiteral("update wxsj set BZ='other' where ID=?"), {id});
    const QString after_other = stored_stamp();
    EXPECT_EQ(after_other, QString::number(first.stamp + 1));
    EXPECT_FALSE(guarded_write(second));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此单已被其他电脑修改或删除，请重新打开！")});
    EXPECT_EQ(query_text(QStringLiteral("select BZ||XGBJ from wxsj where ID=?"), {id}), QStringLiteral("other") + after_other);
}

TEST_F(WriteGuard, a_deleted_record_or_a_changed_audit_state_is_refused)
{
    struct Case {
        const char* change;
        bool refused;
    } cases[] = {
        {"delete from wxsj where ID=?", true},
        {"update wxsj set SH='3' where ID=?", true},
        {"update wxsj set XGBJ=7 where ID=?", true},
        // A write that does not go through the guard (a list command, another
        // program) moves the stamp all the same.
        {"update wxsj set BZ='not stamped' where ID=?", true},
    };
    for (const Case& c : cases) {
        prompts->shown.clear();
        const QString id = add_order();
        LoadedRecord loaded = read_loaded_record(QStringLiteral("wxsj"), id);
        exec(QString::fromLatin1(c.change), {id});
        EXPECT_EQ(guarded_write(loaded), !c.refused) << c.change;
        EXPECT_EQ(prompts->texts().size(), c.refused ? 1 : 0) << c.change;
    }
}

TEST_F(WriteGuard, a_new_record_passes_and_a_table_without_audit_state_checks_the_stamp)
{
    LoadedRecord fresh = read_loaded_record(QStringLiteral("ts"), QString());
    EXPECT_FALSE(fresh.found);
    EXPECT_TRUE(record_unchanged(fresh));
    EXPECT_TRUE(step_change_stamp(fresh));

    exec(QStringLiteral("insert into ts(BH,KID) values('T1','35')"));
    fresh.id = QString::number(g_database.last_insert_id());
    const qint64 inserted = read_loaded_record(QStringLiteral("ts"), fresh.id).stamp;
    ASSERT_TRUE(g_database.begin_transaction());
    EXPECT_TRUE(step_change_stamp(fresh));
    ASSERT_TRUE(g_database.commit_transaction());
    EXPECT_EQ(fresh.stamp, inserted + 1);
    EXPECT_TRUE(fresh.audit_state.isEmpty());

    LoadedRecord stale = fresh;
    stale.stamp = inserted;
    EXPECT_TRUE(record_unchanged(fresh));
    EXPECT_FALSE(record_unchanged(stale));
    // Gone: the step itself refuses, so an update of no row never passes as written.
    exec(QStringLiteral("delete from ts where ID=?"), {fresh.id});
    EXPECT_FALSE(step_change_stamp(fresh));
    EXPECT_EQ(prompts->texts().size(), 2);
}

}  // namespace
