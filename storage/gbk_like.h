#pragma once
// like(pattern, text [, escape]) for text stored in GBK/GB18030: SQLite's own LIKE
// reads bytes as UTF-8, and so both misses and invents matches on Chinese text.
// Characters are whole GBK characters; only ASCII letters ignore case.
// like_any(pattern, escape, text, ...) answers as "text like pattern escape
// ... or ..." over its texts, in one call.
// names_person(ids, names, id, name) tells whether a repair order's blank-
// terminated repairmen lists name the person: by the ID list when it holds
// any, else by the name list, the name matched whole and byte for byte.

#include <QByteArray>

#include <optional>
#include <vector>

struct sqlite3;

void register_gbk_like(sqlite3* db);

// The matcher itself, on encoded bytes; escape < 0 for none.
bool gbk_like_match(const QByteArray& pattern, const QByteArray& text, int escape = -1);

// The quick-search index's keys of a text. A character is numbered as like
// reads it (a GBK character, a four-byte GB18030 one, or a single byte; ASCII
// letters folded), 1 and up in kTextGramBits bits; each character of the text
// gives the key of the run of three that starts there, 0 standing for a
// character past the text's end. A text contains a literal of one or two
// characters exactly when it has a key that starts with them, and one of three
// or more only when it has the key of every run of three of the literal.
inline constexpr int kTextGramBits = 21;
void add_text_grams(const char* text, qsizetype size, std::vector<qint64>& grams);
// The numbered characters of the literal of a "%literal%" pattern (the form
// like_contains makes); nullopt for a pattern of any other form.
std::optional<std::vector<qint64>> contains_literal_characters(const QByteArray& pattern, int escape);
