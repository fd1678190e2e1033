#pragma once
// The text of a result column as the program shows it.

#include <QString>

struct sqlite3_stmt;

// Stored text decoded from GBK; figures in plain decimal form, never SQLite's
// exponent form ("1.0e-07").
QString column_text(sqlite3_stmt* stmt, int column);
