#pragma once
// The copies of the system database that backup and restore make, and their
// check. The commands around them are the frame's (app_frame/backup_commands.h).
//
// Copies go through SQLite's online backup, so a copy taken while the program
// has a transaction open is still a whole database; every copy is checked
// (quick_check and the version row) before it is put in place.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "storage/outcome.h"

#include <atomic>
#include <functional>
#include <optional>

class Connection;

// The suffix of the backup command's files.
inline const QString kBackupSuffix = QStringLiteral("wak");

// The journal files beside a database (-journal, -wal, -shm) go: they must not
// be applied to another file put in its place. remove_with_journals removes
// the file too; false when it is still there.
void remove_journals(const QString& database);
bool remove_with_journals(const QString& database);

// How the source of a copy is read: the live database under its locks, or a
// file nothing writes (a backup the operator chose) as it lies, leaving no
// -wal or -shm beside it.
enum class CopySource { Live, File };
// Copies the database file at source into target: written beside target as
// target + ".part", put in the program's journal mode, checked and synced to
// the disk (the two at once), then renamed over it. On failure target is untouched and no partial file is left; the
// stale partials an interrupted copy left in the target's folder go first. A
// target that is the source itself is refused. The error text is for the log,
// not for the operator. copied_percent, when given, follows how much of the
// file has been copied (another thread may read it meanwhile).
bool copy_database_file(const QString& source, const QString& target, CopySource from = CopySource::Live,
                        QString* error = nullptr, std::atomic<int>* copied_percent = nullptr);
// For tests: called in a copy of a file (CopySource::File) once its source
// is open, before its first page is read: another program may rewrite the
// file just then. An empty function removes it.
void set_copy_source_read_hook(std::function<void(const QString& source)> hook);
// Why a copy of the database at source into target failed, for the operator:
// the disk of target cannot hold it, or source is damaged (quick_check); empty
// for any other reason.
QString copy_failure_message(const QString& source, const QString& target);
// A failed backup: copy_failure_message (no room, damaged), or Failed with
// "备份失败！请重新起动再试。".
Outcome backup_failure_outcome(const QString& source, const QString& target);
// Opens the file without changing it: it must be a database that passes
// quick_check, carries the program's build in xt and holds every table named in
// required_tables. The quick_check runs a table at a time on a few threads of
// its own (joined before it returns), beside parts that account for every page
// of the file, a tree at a time: together they refuse what the whole-file
// check refuses.
enum class DatabaseFileCheck { Ok, NotDatabase, WrongVersion };
DatabaseFileCheck check_database_file(const QString& path, const QStringList& required_tables = {});
// The tables of a database (without SQLite's own).
QStringList database_tables(Connection& db);

// Where a restore writes its copy of the backup beside the database before
// it takes the database's place: database + ".restore-" + date and time (and
// a number), a name that neither a file nor a log of it nor of its partial
// has; made here (empty) so that it stays this restore's own. Nothing lying
// there is removed (what an interrupted restore left too: a file of such a
// name may be one the operator keeps). Empty when no name can be made.
QString fresh_staged_restore_path(const QString& database);

// A backup taken before a command that changes much (系统升级前, 系统重建前):
// prefix + date and time + .wdb in the program folder.
QString dated_backup_path(const QString& prefix, const QDateTime& when);
