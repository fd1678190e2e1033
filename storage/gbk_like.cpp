#include "storage/gbk_like.h"

#include "storage/codec.h"

#include <sqlite3.h>

#include <QList>

#include <algorithm>
#include <cstring>
#include <optional>

#include <string.h>

namespace {

enum class Token { Any, One, Literal };

struct PatternToken {
    Token kind;
    const char* bytes;
    int size;     // bytes of the literal character
    int advance;  // bytes the token takes in the pattern
};

PatternToken read_token(const char* p, qsizetype n, int escape)
{
    const auto c = static_cast<unsigned char>(p[0]);
    if (escape >= 0 && c == escape && n > 1) {
        const int size = gbk_char_size(p + 1, n - 1);
        return {Token::Literal, p + 1, size, size + 1};
    }
    if (c == '%')
        return {Token::Any, p, 1, 1};
    if (c == '_')
        return {Token::One, p, 1, 1};
    const int size = gbk_char_size(p, n);
    return {Token::Literal, p, size, size};
}

char fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_char(const char* a, int an, const char* b, int bn)
{
    if (an != bn)
        return false;
    if (an == 1)
        return fold(a[0]) == fold(b[0]);
    return std::memcmp(a, b, static_cast<size_t>(an)) == 0;
}

// A pattern "%literal%" (one "%" at each end, no wildcard between), the form of
// every "contains" search of the lists. Such a pattern is matched by a byte
// search for candidates, each then checked character by character from a
// character boundary of the text, which gives exactly the general matcher's
// answer far faster.
struct ContainsPattern {
    QByteArray literal;        // the literal's bytes, escapes removed
    QByteArray folded;         // the same with every byte of A-Z folded to a-z
    QList<int> char_sizes;     // the literal's characters, in bytes
    bool has_letters = false;  // whether any byte is an ASCII letter
};

// The literal of a "%literal%" pattern; nullopt for any other pattern.
std::optional<ContainsPattern> contains_pattern(const char* p, qsizetype pn, int escape)
{
    if (pn < 3 || p[0] != '%')
        return std::nullopt;
    ContainsPattern c;
    qsizetype pi = 1;
    bool closed = false;
    while (pi < pn) {
        const PatternToken t = read_token(p + pi, pn - pi, escape);
        if (t.kind == Token::One || closed)
            return std::nullopt;
        if (t.kind == Token::Any) {
            closed = true;
        } else {
            c.literal.append(t.bytes, t.size);
            c.char_sizes << t.size;
        }
        pi += t.advance;
    }
    if (!closed || c.literal.isEmpty())
        return std::nullopt;
    c.folded = c.literal;
    for (char& b : c.folded) {
        b = fold(b);
        c.has_letters = c.has_letters || (b >= 'a' && b <= 'z');
    }
    return c;
}

// The next position at or after from where the folded literal occurs in the
// folded text; -1 when none.
qsizetype find_candidate(const ContainsPattern& c, const char* s, qsizetype sn, qsizetype from)
{
    const qsizetype m = c.literal.size();
    if (!c.has_letters) {
        // No letter in the literal: its bytes must occur as they are, apart from
        // letters of the text that fold to them, which cannot happen here.
        if (from + m > sn)
            return -1;
        const void* hit = memmem(s + from, static_cast<size_t>(sn - from), c.literal.constData(), static_cast<size_t>(m));
        return hit ? static_cast<const char*>(hit) - s : -1;
    }
    const char* f = c.folded.constData();
    for (qsizetype i = from; i + m <= sn; ++i) {
        if (fold(s[i]) != f[0])
            continue;
        qsizetype k = 1;
        while (k < m && fold(s[i + k]) == f[k])
            ++k;
        if (k == m)
            return i;
    }
    return -1;
}

bool contains_match(const ContainsPattern& c, const char* s, qsizetype sn)
{
    qsizetype boundary = 0;  // a character boundary at or before the candidate
    for (qsizetype pos = find_candidate(c, s, sn, 0); pos >= 0; pos = find_candidate(c, s, sn, pos + 1)) {
        while (boundary < pos)
            boundary += gbk_char_size(s + boundary, sn - boundary);
        if (boundary != pos)
            continue;  // the candidate starts inside a character
        qsizetype si = pos, li = 0;
        bool same = true;
        for (const int size : c.char_sizes) {
            const int ssize = gbk_char_size(s + si, sn - si);
            if (si >= sn || !same_char(c.literal.constData() + li, size, s + si, ssize)) {
                same = false;
                break;
            }
            si += ssize;
            li += size;
        }
        if (same)
            return true;
    }
    return false;
}

// The compiled form of a pattern kept by SQLite beside the statement while the
// pattern argument stays the same.
struct CompiledPattern {
    QByteArray pattern;
    int escape;
    std::optional<ContainsPattern> contains;
    // like_any: the text that held the pattern last, tried first.
    int last_held = 0;
};

// The escape character of like's third argument; false after the error.
bool read_escape(sqlite3_context* ctx, sqlite3_value* value, int& escape)
{
    const auto* e = sqlite3_value_text(value);
    if (!e || sqlite3_value_bytes(value) != 1) {
        sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
        return false;
    }
    escape = e[0];
    return true;
}

// The pattern (the first argument, not NULL) compiled, as SQLite keeps it for
// the statement; null when SQLite keeps nothing (a pattern that is not a
// constant), the pattern then matched as it is.
CompiledPattern* compiled_pattern(sqlite3_context* ctx, sqlite3_value* pattern, int escape)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(pattern));
    const int size = sqlite3_value_bytes(pattern);
    auto* compiled = static_cast<CompiledPattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!compiled || compiled->escape != escape || compiled->pattern != QByteArray::fromRawData(p, size)) {
        compiled = new CompiledPattern{QByteArray(p, size), escape, contains_pattern(p, size, escape)};
        sqlite3_set_auxdata(ctx, 0, compiled, [](void* c) { delete static_cast<CompiledPattern*>(c); });
        // SQLite may have freed it at once (a pattern that is not a constant).
        compiled = static_cast<CompiledPattern*>(sqlite3_get_auxdata(ctx, 0));
    }
    return compiled;
}

// Whether the text (not NULL) is like the pattern.
bool text_is_like(const CompiledPattern* compiled, sqlite3_value* pattern, int escape, sqlite3_value* text)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(text));
    const int size = sqlite3_value_bytes(text);
    if (compiled && compiled->contains)
        return contains_match(*compiled->contains, t, size);
    return gbk_like_match(QByteArray::fromRawData(reinterpret_cast<const char*>(sqlite3_value_text(pattern)),
                                                  sqlite3_value_bytes(pattern)),
                          QByteArray::fromRawData(t, size), escape);
}

void like_function(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    int escape = -1;
    if (argc == 3 && !read_escape(ctx, argv[2], escape))
        return;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;
    sqlite3_result_int(ctx, text_is_like(compiled_pattern(ctx, argv[0], escape), argv[0], escape, argv[1]));
}

// like_any(pattern, escape, text, ...): what "text like pattern escape e or
// ..." gives over the texts (1 when one is like it; else NULL when a text is
// NULL; else 0), in one call: the text that held the pattern last is tried
// first, so that a search whose matches hold it in one column tests that
// column alone.
void like_any_function(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 2) {
        sqlite3_result_error(ctx, "like_any: a pattern and an escape character come first", -1);
        return;
    }
    int escape = -1;
    if (!read_escape(ctx, argv[1], escape))
        return;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return;
    CompiledPattern* compiled = compiled_pattern(ctx, argv[0], escape);
    const int texts = argc - 2;
    const int first = compiled && compiled->last_held < texts ? compiled->last_held : 0;
    bool null = false;
    for (int i = 0; i < texts; ++i) {
        const int at = (first + i) % texts;
        sqlite3_value* text = argv[2 + at];
        if (sqlite3_value_type(text) == SQLITE_NULL) {
            null = true;
        } else if (text_is_like(compiled, argv[0], escape, text)) {
            if (compiled)
                compiled->last_held = at;
            sqlite3_result_int(ctx, 1);
            return;
        }
    }
    if (!null)
        sqlite3_result_int(ctx, 0);
}

// The number of a character of the given size (as gbk_char_size reads it).
qint64 character_number(const char* c, int size)
{
    const auto b = [c](int i) { return static_cast<unsigned char>(c[i]); };
    if (size == 2)
        return 257 + (b(0) - 0x81) * 191 + (b(1) - 0x40);
    if (size == 4)
        return 257 + 126 * 191 + ((b(0) - 0x81) * 10 + (b(1) - 0x30)) * 1260 + (b(2) - 0x81) * 10 + (b(3) - 0x30);
    return 1 + static_cast<unsigned char>(fold(c[0]));
}

// text_grams(text, ...): the distinct keys of every argument's text, as a JSON
// array, for json_each in the index's triggers.
void text_grams_function(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    std::vector<qint64> grams;
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            continue;
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
        add_text_grams(text, sqlite3_value_bytes(argv[i]), grams);
    }
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
    QByteArray json("[");
    for (const qint64 g : grams) {
        if (json.size() > 1)
            json += ',';
        json += QByteArray::number(g);
    }
    json += ']';
    sqlite3_result_text(ctx, json.constData(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
}

} // namespace

void add_text_grams(const char* text, qsizetype size, std::vector<qint64>& grams)
{
    qint64 previous[2] = {0, 0};  // the two characters before, the nearer last
    int seen = 0;
    for (qsizetype i = 0; i < size;) {
        const int n = gbk_char_size(text + i, size - i);
        const qint64 c = character_number(text + i, n);
        if (seen >= 2)
            grams.push_back((previous[0] << (2 * kTextGramBits)) | (previous[1] << kTextGramBits) | c);
        previous[0] = previous[1];
        previous[1] = c;
        ++seen;
        i += n;
    }
    // The runs that reach past the end.
    if (seen >= 2)
        grams.push_back((previous[0] << (2 * kTextGramBits)) | (previous[1] << kTextGramBits));
    if (seen >= 1)
        grams.push_back(previous[1] << (2 * kTextGramBits));
}

std::optional<std::vector<qint64>> contains_literal_characters(const QByteArray& pattern, int escape)
{
    const std::optional<ContainsPattern> c = contains_pattern(pattern.constData(), pattern.size(), escape);
    if (!c)
        return std::nullopt;
    std::vector<qint64> characters;
    qsizetype at = 0;
    for (const int size : c->char_sizes) {
        characters.push_back(character_number(c->literal.constData() + at, size));
        at += size;
    }
    return characters;
}

namespace {

// Whether the list of blank-terminated entries holds the member as one whole
// entry (or, for a member with blanks, a run of whole entries), byte for byte.
// A blank is never part of a multi-byte character, so the blanks around a match
// lie on character boundaries.
bool list_holds(const QByteArray& list, const QByteArray& member)
{
    if (member.isEmpty())
        return false;
    QByteArray listed(" ");
    listed.append(list);
    if (!listed.endsWith(' '))
        listed.append(' ');
    return listed.contains(" " + member + " ");
}

QByteArray value_bytes(sqlite3_value* value)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? QByteArray(text, sqlite3_value_bytes(value)) : QByteArray();
}

bool has_entry(const QByteArray& list)
{
    for (const char c : list)
        if (c != ' ')
            return true;
    return false;
}

// names_person(ids, names, id, name): whether an order whose repairmen are the
// ID list and the name list names the person. An order that lists IDs is
// judged by them alone; one that names its repairmen only by text, by the name
// matched whole, Latin case and blanks as they are.
void names_person_function(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    const QByteArray ids = value_bytes(argv[0]);
    const bool found = has_entry(ids) ? list_holds(ids, value_bytes(argv[2]))
                                      : list_holds(value_bytes(argv[1]), value_bytes(argv[3]));
    sqlite3_result_int(ctx, found ? 1 : 0);
}

}  // namespace

bool gbk_like_match(const QByteArray& pattern, const QByteArray& text, int escape)
{
    const char* p = pattern.constData();
    const char* s = text.constData();
    const qsizetype pn = pattern.size();
    const qsizetype sn = text.size();
    qsizetype pi = 0, si = 0;
    qsizetype star_pi = -1, star_si = 0;
    while (si < sn) {
        const int ssize = gbk_char_size(s + si, sn - si);
        if (pi < pn) {
            const PatternToken t = read_token(p + pi, pn - pi, escape);
            if (t.kind == Token::Any) {
                star_pi = pi + t.advance;
                star_si = si;
                pi = star_pi;
                continue;
            }
            if (t.kind == Token::One || same_char(t.bytes, t.size, s + si, ssize)) {
                pi += t.advance;
                si += ssize;
                continue;
            }
        }
        if (star_pi < 0)
            return false;
        star_si += gbk_char_size(s + star_si, sn - star_si);
        si = star_si;
        pi = star_pi;
    }
    while (pi < pn) {
        const PatternToken t = read_token(p + pi, pn - pi, escape);
        if (t.kind != Token::Any)
            return false;
        pi += t.advance;
    }
    return true;
}

void register_gbk_like(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "like", 2, flags, nullptr, like_function, nullptr, nullptr);
    sqlite3_create_function(db, "like", 3, flags, nullptr, like_function, nullptr, nullptr);
    sqlite3_create_function(db, "like_any", -1, flags, nullptr, like_any_function, nullptr, nullptr);
    sqlite3_create_function(db, "text_grams", -1, flags, nullptr, text_grams_function, nullptr, nullptr);
    sqlite3_create_function(db, "names_person", 4, flags, nullptr, names_person_function, nullptr, nullptr);
}
