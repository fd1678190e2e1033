#pragma once
// The roads of the start-up and of a restore through the keeping of the
// database (storage/): the schema upgrade, the logs found beside the file, an
// interrupted system upgrade, a file that cannot be written or is damaged.
// Each shows the operator the one box of what happened.

#include "storage/environment_faults.h"
#include "storage/schema_upgrade.h"
#include "storage/upgrade_journal.h"
#include "storage/write_ahead_log.h"

#include <QString>

#include <memory>

class DatabaseStartLock;
class QWidget;
class WorkWindow;

// Held for all a start does to the database file and what lies beside it
// (DatabaseStartLock): while another copy starts on the same file, a window
// says so and this one waits for it. A lock that cannot be taken is shown in
// its box; then held() is false and the caller goes no further.
class DatabaseStartHold {
public:
    explicit DatabaseStartHold(QWidget* parent = nullptr);
    ~DatabaseStartHold();
    DatabaseStartHold(const DatabaseStartHold&) = delete;
    DatabaseStartHold& operator=(const DatabaseStartHold&) = delete;
    bool held() const;

private:
    std::unique_ptr<WorkWindow> waiting_;
    std::unique_ptr<DatabaseStartLock> lock_;
};

// Start-up: brings the open system database up to the shipped schema
// (bring_system_database_up), with the wait cursor while it works, then
// records what the file brought when that is still to be done
// (record_inherited_once), and shows the box of what went wrong; true when the
// program may go on.
bool upgrade_system_database(const UpgradeProgress& progress = {}, const std::function<void()>& meanwhile = {});
// The same at the login, where the recording is left for after it, beside the
// program (app_frame/inherited_recording.h), when a program for it is named.
// meanwhile: as bring_system_database_up takes it.
bool upgrade_system_database_at_login(const UpgradeProgress& progress, const std::function<void()>& meanwhile = {});

// Before the system database opens: the logs beside it are dealt with
// (take_in_foreign_logs) and the one message of what was done is shown; false
// when the database must not be opened.
bool set_aside_foreign_logs(const QString& database);

// At the start, before the database is opened: an upgrade ended while it put
// its files in place is finished (complete_interrupted_upgrade), with its one
// box. Finished: the operator was told that the upgrade is complete and the
// program must start again.
enum class UnfinishedUpgrade { None, Finished, Failed };
UnfinishedUpgrade finish_interrupted_upgrade();

// Before the login opens the system database: its files may be written and its
// disk has room (system_database_files_fault); false after the one message.
bool system_database_files_writable();

// At login, once the database is open: the file is whole
// (system_database_check); false after the damaged-file message.
bool system_database_whole();
