#pragma once
// The program folder: KORVEL_HOME when set, otherwise the executable's folder. It
// holds qz_data.wdb, sys.ini, RePort/, Skins/ and the backups.

#include <QString>

QString program_folder();
// A path inside the program folder, with native separators.
QString program_path(const QString& relative);

// The file a path names with every link followed (native separators); the
// path itself when nothing is there.
QString resolved_file_path(const QString& path);

// Renames from over to in one step, replacing a file of that name; a link of
// that name is replaced itself, never written through.
bool replace_file(const QString& from, const QString& to);

// True when a relative name (an archive's entry, a file an upgrade places)
// may be put below a folder: not absolute, no empty, "." or ".." part, no
// backslash and no drive letter; a folder's name ends in one "/".
bool is_safe_entry_name(const QString& name);

// Writes what the system holds of a file to the disk.
bool sync_file(const QString& path);
// Makes a rename in the folder last (the name is part of the folder). Some
// file systems (network shares among them) cannot sync a folder; there the
// rename lasts as that file system keeps it. With whole_file_system, all that
// was written on the folder's file system reaches the disk (many files at once).
void sync_folder(const QString& folder, bool whole_file_system = false);
