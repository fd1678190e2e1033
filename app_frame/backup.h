#pragma once
// Backup and restore of the system database, and the archive of the print
// settings (.dyj, the RePort folder).
//
// Copies go through SQLite's online backup, so a copy taken while the program
// has a transaction open is still a whole database; every copy is checked
// (quick_check and the version row) before it is put in place.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

class Connection;

// Captions of the backup commands' file dialogs: where a backup goes, and the
// backup a restore reads.
inline constexpr const char16_t* kBackupDialogTitle = u"请选择备份文件存放的目录";
inline constexpr const char16_t* kRestoreDialogTitle = u"请选择要恢复的备份文件";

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
// Why a copy of the database at source into target failed, for the operator:
// the disk of target cannot hold it, or source is damaged (quick_check); empty
// for any other reason.
QString copy_failure_message(const QString& source, const QString& target);
// The one box of a failed backup: copy_failure_message, or "备份失败！请重新起动再试。".
void show_backup_failure(const QString& source, const QString& target);
// Opens the file without changing it: it must be a database that passes
// quick_check, carries the program's build in xt and holds every table named in
// required_tables. The quick_check runs a table at a time on a few threads of
// its own (joined before it returns), with one pass that accounts for every
// page of the file: together they refuse what the whole-file check refuses.
enum class DatabaseFileCheck { Ok, NotDatabase, WrongVersion };
DatabaseFileCheck check_database_file(const QString& path, const QStringList& required_tables = {});
// The tables of a database (without SQLite's own).
QStringList database_tables(Connection& db);

// The backup command (module "1101"): asks for a target and backs up to it.
void backup_database_command();
// Backs up the system database to target; shows "备份成功！" or the failure.
bool backup_database_file(const QString& target);
// Name of the exit backup in folder for the given day.
QString exit_backup_path(const QString& folder, const QDate& day);
// Where the exit backup goes: the folder the settings name, or, while none is
// set, the program folder's backup folder (made when missing).
QString exit_backup_folder();
// The backup at exit into the folder of setting 17 (called by finish_exit).
bool backup_to_exit_directory();

// True when the typed text is the restore password (setting 9997_90); an empty
// setting accepts nothing.
bool restore_password_matches(const QString& typed);
// A backup taken before a command that changes much (系统升级前, 系统重建前):
// prefix + date and time + .wdb in the program folder.
QString dated_backup_path(const QString& prefix, const QDateTime& when);

// The program's own backups, by a name relative to the program folder (any
// case): whatever lies under a backup folder inside the program folder (its
// "backup" folder, the exit-backup folder of the settings, the backup
// command's folder of sys.ini), the dated backups beside the database
// (数据库升级前…, 系统升级前…, 系统重建前…) and every .wak file, with the partial
// copies and journals a copy leaves beside them.
bool is_program_backup_name(const QString& relative);

// Main-menu entry 系统数据恢复: confirmation and restore password, then module
// "1111".
void confirm_restore_with_password();
// Module "1111": replaces the system database by a chosen backup (a backup of
// the older program or of an earlier release brought up to the program's
// schema first), closes the main window without asking and ends the program. False when nothing was
// replaced and the program goes on. The connection's listeners stop whatever
// reads the database on a timer before it closes.
bool restore_database_file();
// Where a restore writes: the file the database path resolves to, so that a
// linked database is restored where it lives and the link stays. Empty, after
// saying why, when no file is there (a link to a file that is gone): a
// restore never makes a second database beside the one the link names.
QString restore_target_path();
// The step of a restore before it closes the database: true, after saying so,
// when another running copy has the database open (its shared lock); the
// restore then stops and changes nothing. Otherwise this copy holds the
// database alone from here on.
bool restore_refused_while_in_use();

// Main-menu entries 打印设置备份 and 打印设置恢复. The archive holds the
// RePort folder with every stored template (dylb.BZ, what the prints read)
// written into it under its file name (dylb.WJM); a restore unpacks it into
// RePort and stores each template of the archive back into its dylb row,
// saying so when the archive held none the prints use.
void backup_print_templates();
void restore_print_templates();
// Writes every stored template into folder under its file name; false when
// one cannot be written.
bool write_stored_templates(const QString& folder);
// Stores the templates the archive holds (unpacked into folder) into the dylb
// rows of their file names, in one transaction: the number stored, or nullopt
// when the archive or the database could not be read or written. A file that
// is not a template the prints can read leaves its row as it was.
std::optional<int> store_archived_templates(const QString& archive, const QString& folder);
// Whether bytes hold a print template the prints can read: set by the print
// engine, which knows the format; until set, any bytes that are not empty.
void set_print_template_check(std::function<bool(const QByteArray&)> check);
