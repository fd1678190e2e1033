/*
 * Provides LIKE over GBK-encoded bytes for SQLite. like_function unpacks the SQL arguments and the
 * escape character, gbk_like_match walks the pattern and the text one whole character at a time
 * using gbk_char_size, and register_gbk_like installs both the two- and three-argument forms under
 * the name like.
 */
#include "app_frame/gbk_like.h"

#include "app_frame/codec.h"

#include <sqlite3.h>

#include <cstring>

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
    // An escape byte with nothing after it is read as an ordinary character.
    if (escape >= 0 && c == escape && n > 1) {
        const int size = gbk_char_size(p + 1, n - 1);
        // The escaped character is literal even when it is % or _, and the token spans the escape
        // byte plus that character.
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
    // Only single-byte characters fold case; a two-byte character is compared exactly, so its
    // second byte is never folded.
    if (an == 1)
        return fold(a[0]) == fold(b[0]);
    return std::memcmp(a, b, static_cast<size_t>(an)) == 0;
}

void like_function(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    int escape = -1;
    if (argc == 3) {
        const auto* e = sqlite3_value_text(argv[2]);
        if (!e || sqlite3_value_bytes(argv[2]) != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = e[0];
    }
    // When no result is set, SQLite reads the result as NULL.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;
    const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int pattern_size = sqlite3_value_bytes(argv[0]);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const int text_size = sqlite3_value_bytes(argv[1]);
    sqlite3_result_int(ctx, gbk_like_match(QByteArray::fromRawData(pattern, pattern_size),
                                           QByteArray::fromRawData(text, text_size), escape));
}

} // namespace

bool gbk_like_match(const QByteArray& pattern, const QByteArray& text, int escape)
{
    const char* p = pattern.constData();
    const char* s = text.constData();
    const qsizetype pn = pattern.size();
    const qsizetype sn = text.size();
    qsizetype pi = 0, si = 0;
    // star_pi is the pattern position just after the last %, and star_si is the text position that
    // % last resumed from; -1 means no % has been seen.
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
        // After a mismatch the last % swallows one more text character and matching restarts right
        // after it. For example, "%b" against "ab": "a" fails, % takes it, then "b" matches.
        star_si += gbk_char_size(s + star_si, sn - star_si);
        si = star_si;
        pi = star_pi;
    }
    // Once the text is used up, the rest of the pattern may hold only %, so "a%" matches "a" but
    // "a_" does not.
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
}
