#pragma once
// ZIP archives of a folder (the print-settings archive .dyj). Entry names are
// stored in the program's text encoding; names flagged UTF-8 are read as such.

#include <QString>
#include <QStringList>

#include "storage/disk_space.h"
#include "storage/program_folder.h"

// No archive unpacks to more than this (declared sizes of its entries, each and
// together), and the disk must keep kFreeSpaceMargin free after unpacking.
inline constexpr quint64 kMaxUnpackedBytes = quint64(1) << 30;

// Writes every file under folder (sub-folders included, names relative to it)
// into a new archive at zip_path, replacing a file there only once the archive
// is complete. A file whose name unzip_into_folder would refuse ("x:wxd.frf",
// read as a drive) is left out and named in left_out. False when the folder is
// missing or the archive cannot be written.
bool zip_folder(const QString& folder, const QString& zip_path, QString* error = nullptr,
                QStringList* left_out = nullptr);

// Unpacks the archive into folder (created when missing), replacing files of
// the same names; a link of such a name is replaced, never written through.
// Nothing in folder changes unless every entry unpacks whole: the entries go
// into a temporary folder beside it first, and only then take their places. An
// entry whose name is absolute, has an empty, "." or ".." part, a backslash or
// a drive letter, or that is a link, refuses the whole archive, as does a
// sub-folder of folder that is a link, entries declaring more than
// kMaxUnpackedBytes or more than the disk can hold, and an entry that grows past
// its declared size.
bool unzip_into_folder(const QString& zip_path, const QString& folder, QString* error = nullptr);



// The entry names of the archive (folders end in "/"), checked by the rules of
// unzip_into_folder, and the sum of their declared sizes; false when the file is
// no archive or an entry is refused. A refused entry is named after ": ".
bool list_zip_entries(const QString& zip_path, QStringList& names, QString* error = nullptr,
                      quint64* unpacked_size = nullptr);
