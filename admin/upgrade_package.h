#pragma once
// Installing an upgrade package (.nnp, a ZIP archive of program files) without
// a window. Nothing from the package is started: the files are checked, the
// package is unpacked into TEMP/#updata<date>, the database is backed up and
// the files are put in place (the unpack folder is removed again); then the
// hand-over note UpdateMsg.ini says an upgrade happened and the program ends.

#include "storage/upgrade_journal.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Deletes the note from the program folder, whatever the case of its name; a
// missing note is no error.
void remove_upgrade_note();

// The folder a package of that day is unpacked into: TEMP/#updata2009年3月7日
// under the program folder (with "_2", "_3"… when a folder of that name is
// there already: the upgrade unpacks only into a folder it made).
QString upgrade_unpack_folder(const QDate& day);
// The backup of the database taken before the install: 系统升级前 + date and
// time + .wdb in the program folder.
QString upgrade_backup_path(const QDateTime& when);

// The reason the package at path cannot be installed, or the empty text when
// every entry may be: a file that is no archive, an entry outside the program
// folder (absolute, an empty, "." or ".." part, backslash, drive letter, link),
// one that would replace the database or sys.ini or one of the program's backups
// (is_program_backup_name), a file that running copies
// hold locks on or one the upgrade itself writes (whatever the case), entries
// declaring more than kMaxUnpackedBytes, or more than the disk can hold twice.
QString upgrade_package_problem(const QString& path, QStringList* files = nullptr);

// The whole install of the package (after the note was removed): checks it,
// removes what earlier unpacks left in TEMP, unpacks it, backs the database up,
// removes the staged files and journal an interrupted upgrade left, writes
// every file beside its target, journals them and renames them over their
// targets, then writes the note (upgrade_journal.h); the unpack folder is
// removed in the end, whatever happened. Each failure shows its message
// ("没有找到升级文件！", "文件错误！" with the reason and the title "升级失败",
// ...) and gives false; a failure before the renames leaves the program
// folder's files as they were, one during them leaves the journal for the next
// start. True when the files are in place and the note is written.
bool run_upgrade(const QString& package_path);
