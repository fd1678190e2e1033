#pragma once
// sys.ini and the other INI files of the program folder, stored in the program's
// text encoding. Section and key names compare without regard to ASCII case.
// Writing changes only the line of the key (or adds lines): every other line
// keeps its bytes and line end, whatever they are, and a write that would leave
// the file as it is does not touch it.

#include <QString>

QString read_ini(const QString& path, const QString& section, const QString& key,
                 const QString& default_value = QString());
bool write_ini(const QString& path, const QString& section, const QString& key, const QString& value);
bool delete_ini_key(const QString& path, const QString& section, const QString& key);
