#pragma once
// The program folder: KORVEL_HOME when set, otherwise the executable's folder. It
// holds qz_data.wdb, sys.ini, RePort/, Skins/ and the backups.

#include <QString>

#include <functional>

QString program_folder();
// A path inside the program folder, with native separators.
QString program_path(const QString& relative);

// The file a path names with every link followed (native separators); the
// path itself when nothing is there.
QString resolved_file_path(const QString& path);

// Renames from over to in one step, replacing a file of that name; a link of
// that name is replaced itself, never written through.
bool replace_file(const QString& from, const QString& to);

// Files set aside (a log, a copy of the database before a log is dealt
// with) are named after the file, the moment (aside_stamp) and a number when
// that is taken. reserve_aside_name makes the name (an empty file), so that
// nobody else, another copy of the program in the same second included,
// picks it too; empty when no name can be made.
QString aside_stamp();
// The first name_of(1), name_of(2) … not passed over that this call makes
// (create_new_file); empty when one cannot be made for another cause than
// that it is there.
QString claim_new_name(const std::function<QString(int n)>& name_of,
                       const std::function<bool(const QString&)>& passed_over);
QString reserve_aside_name(const QString& path, const QString& stamp);
// Renames the file at path to a reserved aside name: that name, or empty when
// it cannot be moved (then nothing is left of the reservation).
QString move_file_aside(const QString& path, const QString& stamp);
// Makes the file at path, which must not be there yet: true when this call
// made it.
bool create_new_file(const QString& path);

// True when a relative name (an archive's entry, a file an upgrade places)
// may be put below a folder: not absolute, no empty, "." or ".." part, no
// backslash and no drive letter; a folder's name ends in one "/".
bool is_safe_entry_name(const QString& name);

// A database, backup or log is a regular file. Something else at its name
// (a FIFO, a device, a socket, a folder), links followed, is none, and is
// never opened: opening a FIFO to read waits for a writer.
bool is_irregular_file(const QString& path);
// The first of the logs SQLite looks for beside the file at path (-journal,
// -wal, -shm) that is irregular; empty when none is.
QString irregular_log_beside(const QString& path);
// The same of the file at path itself and those logs.
QString irregular_file_among(const QString& path);
// What the operator is told of one: its name, and that nothing was opened.
QString irregular_file_message(const QString& path);
// Opens the regular file at path to read, never waiting: false for anything
// else at the name.
class QFile;
bool open_regular_to_read(QFile& file);

// Writes what the system holds of a file to the disk.
bool sync_file(const QString& path);
// Makes a rename in the folder last (the name is part of the folder). Some
// file systems (network shares among them) cannot sync a folder; there the
// rename lasts as that file system keeps it. With whole_file_system, all that
// was written on the folder's file system reaches the disk (many files at once).
void sync_folder(const QString& folder, bool whole_file_system = false);
