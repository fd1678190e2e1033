#pragma once
// like(pattern, text [, escape]) for text stored in GBK/GB18030: SQLite's own LIKE
// reads bytes as UTF-8, and so both misses and invents matches on Chinese text.
// Characters are whole GBK characters; only ASCII letters ignore case.

#include <QByteArray>

struct sqlite3;

void register_gbk_like(sqlite3* db);

// The matcher itself, on encoded bytes; escape < 0 for none.
bool gbk_like_match(const QByteArray& pattern, const QByteArray& text, int escape = -1);
