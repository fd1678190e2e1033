#pragma once
// The backup and restore commands of the menus, and the archive of the print
// settings (.dyj, the RePort folder): the dialogs, the rights and the boxes
// around the copies that storage/backup.h makes and checks.

#include "storage/backup.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

// Captions of the backup commands' file dialogs: where a backup goes, and the
// backup a restore reads.
inline constexpr const char16_t* kBackupDialogTitle = u"请选择备份文件存放的目录";
inline constexpr const char16_t* kRestoreDialogTitle = u"请选择要恢复的备份文件";

// The one box of a failed backup: copy_failure_message, or "备份失败！请重新起动再试。".
void show_backup_failure(const QString& source, const QString& target);

// The backup command (module "1101"): asks for a target and backs up to it.
void backup_database_command();

// Backs up the system database to target; shows "备份成功！" or the failure.
bool backup_database_file(const QString& target);

// Where the exit backup goes: the folder the settings name, or, while none is
// set, the program folder's backup folder (made when missing).
QString exit_backup_folder();

// The backup at exit into the folder of setting 17 (called by finish_exit).
bool backup_to_exit_directory();

// True when the typed text is the restore password (setting 9997_90); an empty
// setting accepts nothing.
bool restore_password_matches(const QString& typed);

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
// written into it under its file name (dylb.WJM), and a list naming for each
// file the template it was written from (ID, name, kind); a restore unpacks it
// into RePort and gives each template of that list back to its own row only,
// saying so when the archive held none the prints use.
void backup_print_templates();

void restore_print_templates();

// Writes every stored template into folder under its file name, and the list
// of the templates written; false when one cannot be written.
bool write_stored_templates(const QString& folder);

// Stores the templates the archive holds (unpacked into folder) into their own
// dylb rows, in one transaction: the number stored, or nullopt when the
// archive (its list of templates too) or the database could not be read or
// written. With the archive's list, a file goes only to the row of the same
// ID, name and kind; without one (archives written before it), to the row of
// its file name. A file that is not a template the prints can read, or whose
// template was deleted, renamed or replaced since, leaves every row as it was
// and is named in left_out with the cause ("jhd.frf（进货单）：文件已损坏，…").
std::optional<int> store_archived_templates(const QString& archive, const QString& folder,
                                            QStringList* left_out = nullptr);

// Whether bytes hold a print template the prints can read: set by the print
// engine, which knows the format; until set, any bytes that are not empty.
void set_print_template_check(std::function<bool(const QByteArray&)> check);

// Name of the exit backup in folder for the given day.
QString exit_backup_path(const QString& folder, const QDate& day);

