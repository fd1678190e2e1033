/*
 * Start-up steps against the database files, each run through show_outcome so the operator sees
 * one box and the caller gets whether to go on. DatabaseStartHold builds a DatabaseStartLock whose
 * callback shows a waiting window, closes that window once the lock is settled, and shows the
 * refusal when it was not taken.
 */
#include "app_frame/keeping_roads.h"

#include "app_frame/inherited_recording.h"
#include "app_frame/outcome_box.h"
#include "app_frame/prompt.h"
#include "app_frame/work_window.h"
#include "storage/instance_lock.h"

DatabaseStartHold::DatabaseStartHold(QWidget* parent)
    : waiting_(std::make_unique<WorkWindow>(parent, QStringLiteral("打开数据库")))
{
    // The callback uses waiting_, which is declared before lock_, so it exists before the lock
    // calls it and is destroyed after it.
    lock_ = std::make_unique<DatabaseStartLock>(
        [this] { waiting_->show(QStringLiteral("另一台电脑正在打开数据库，请稍候…")); });
    waiting_->close();
    if (!lock_->held())
        show_message(lock_->refusal());
}

DatabaseStartHold::~DatabaseStartHold() = default;

bool DatabaseStartHold::held() const
{
    return lock_->held();
}

bool upgrade_system_database(const UpgradeProgress& progress, const std::function<void()>& meanwhile)
{
    show_keeping_work();
    // The && short-circuits: when the upgrade fails, record_inherited_once never runs.
    return show_outcome(bring_system_database_up(progress, meanwhile)) && show_outcome(record_inherited_once(progress));
}

bool upgrade_system_database_at_login(const UpgradeProgress& progress, const std::function<void()>& meanwhile)
{
    // With no recording program named, the recording is done here in this process.
    if (inherited_recording_program().isEmpty())
        return upgrade_system_database(progress, meanwhile);
    show_keeping_work();
    return show_outcome(bring_system_database_up(progress, meanwhile));
}

bool set_aside_foreign_logs(const QString& database)
{
    return show_outcome(take_in_foreign_logs(database));
}

UnfinishedUpgrade finish_interrupted_upgrade()
{
    const Outcome outcome = complete_interrupted_upgrade();
    show_outcome(outcome);
    // Finished needs both Done and a told outcome; any other completed outcome gives None.
    if (!outcome.done())
        return UnfinishedUpgrade::Failed;
    // A journal set aside unacted on: the start goes on as it found the files.
    return outcome.kind == OutcomeKind::Done && outcome.tells() ? UnfinishedUpgrade::Finished : UnfinishedUpgrade::None;
}

bool system_database_files_writable()
{
    return show_outcome(system_database_files_fault());
}

bool system_database_whole()
{
    return show_outcome(system_database_check());
}
