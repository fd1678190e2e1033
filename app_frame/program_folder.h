#pragma once
// The program folder: KORVEL_HOME when set, otherwise the executable's folder. It
// holds qz_data.wdb, sys.ini, RePort/, Skins/ and the backups.

#include <QString>

QString program_folder();
// A path inside the program folder, with native separators.
QString program_path(const QString& relative);

// Renames from over to in one step, replacing a file of that name; a link of
// that name is replaced itself, never written through.
bool replace_file(const QString& from, const QString& to);
