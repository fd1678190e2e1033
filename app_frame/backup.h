#pragma once
// Backup and restore of the system database, and the archive of the print
// settings (.dyj, the RePort folder).
//
// Copies go through SQLite's online backup, so a copy taken while the program
// has a transaction open is still a whole database; every copy is checked
// (quick_check and the version row) before it is put in place.

#include <QDate>
#include <QString>

// Caption of the one file dialog the backup commands share.
inline constexpr const char16_t* kBackupDialogTitle = u"请选择备份文件存放的目录";

// Copies the database file at source into target: written beside target,
// checked, then renamed over it. On failure target is untouched and no partial
// file is left; a target that is the source itself is refused. The error text
// is for the log, not for the operator.
bool copy_database_file(const QString& source, const QString& target, QString* error = nullptr);
// Opens the file read-only: it must be a database that passes quick_check and
// carries the program's build in xt.
enum class DatabaseFileCheck { Ok, NotDatabase, WrongVersion };
DatabaseFileCheck check_database_file(const QString& path);

// The backup command (module "1101"): asks for a target and backs up to it.
void backup_database_command();
// Backs up the system database to target; shows "备份成功！" or the failure.
bool backup_database_file(const QString& target);
// Name of the exit backup in folder for the given day.
QString exit_backup_path(const QString& folder, const QDate& day);
// The backup at exit into the folder of setting 17 (called by finish_exit).
bool backup_to_exit_directory();

// Main-menu entry 系统数据恢复: confirmation and restore password, then module
// "1111".
void confirm_restore_with_password();
// Module "1111": replaces the system database by a chosen backup and ends the
// program. False when nothing was replaced and the program goes on.
bool restore_database_file();

// Main-menu entries 打印设置备份 and 打印设置恢复.
void backup_print_templates();
void restore_print_templates();
