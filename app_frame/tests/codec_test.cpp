#include "storage/codec.h"
#include "storage/gbk_like.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <random>

TEST(Codec, gbk_bytes_round_trip)
{
    const QString text = QStringLiteral("数据连接失败！abc");
    const QByteArray bytes = to_gbk(text);
    EXPECT_EQ(bytes.left(2), QByteArray("\xca\xfd"));  // 数 in GBK
    EXPECT_EQ(bytes.size(), 17);
    EXPECT_EQ(from_gbk(bytes), text);
}

TEST(Codec, text_outside_gbk_survives)
{
    for (const QString& t : {QStringLiteral("😀"), QStringLiteral("•"), QStringLiteral("a😀b•c")}) {
        const QByteArray b = to_gbk(t);
        EXPECT_FALSE(b.contains('?')) << t.toStdString();
        EXPECT_EQ(from_gbk(b), t) << t.toStdString();
    }
    EXPECT_EQ(gbk_length(QStringLiteral("😀")), 4);
}

TEST(Codec, bytes_that_are_no_character_read_and_write_back_unchanged)
{
    // Each stored text: what it reads as, and how many encoded bytes it counts.
    struct Case {
        QByteArray stored;
        QString read;
    } cases[] = {
        {QByteArray("\x80"), QString(QChar(kEscapedByteFirst))},
        {QByteArray("\xff"), QString(QChar(kEscapedByteLast))},
        // A stray lead byte keeps the ASCII character after it (one that cannot be a
        // trail byte: letters and "@[]" can).
        {QByteArray("\x81="), QString(QChar(0xF781)) + QLatin1Char('=')},
        {QByteArray("\xb0\r\n"), QString(QChar(0xF7B0)) + QStringLiteral("\r\n")},
        {QByteArray("\xd5\xc5\x80\xc8\xfd"), QStringLiteral("张") + QChar(0xF780) + QStringLiteral("三")},
        {QByteArray("\xd5" "1"), QString(QChar(0xF7D5)) + QLatin1Char('1')},
        // A lead byte at the very end, and a four-byte form broken after two bytes.
        {QByteArray("ab\xb0"), QStringLiteral("ab") + QChar(0xF7B0)},
        {QByteArray("\x81\x30" "x"), QString(QChar(0xF781)) + QStringLiteral("0x")},
        // The four-byte form GB18030 gives a reserved code point stays four bytes.
        {QByteArray("\x83\x39\xd8\x37"), QString(QChar(0xF783)) + QLatin1Char('9') + QChar(0xF7D8) + QLatin1Char('7')},
    };
    for (const Case& c : cases) {
        const QString text = from_gbk(c.stored);
        EXPECT_EQ(text, c.read) << c.stored.toHex().constData();
        EXPECT_EQ(to_gbk(text), c.stored) << c.stored.toHex().constData();
        EXPECT_EQ(gbk_length(text), c.stored.size()) << c.stored.toHex().constData();
    }
    // Every two-byte sequence survives a round trip.
    QByteArray all;
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (int trail = 0; trail <= 0xFF; ++trail)
            all.append(char(lead)).append(char(trail));
    EXPECT_EQ(to_gbk(from_gbk(all)), all);
}

TEST(Codec, byte_lengths_and_cuts)
{
    EXPECT_EQ(gbk_length(QStringLiteral("张三AB")), 6);
    EXPECT_EQ(gbk_left(QStringLiteral("张三AB"), 3), QStringLiteral("张"));
    EXPECT_EQ(gbk_left(QStringLiteral("张三AB"), 5), QStringLiteral("张三A"));
    EXPECT_EQ(gbk_pad_right(QStringLiteral("张"), 4), QStringLiteral("张  "));
    // A stray byte counts one byte and is never joined to the character after it.
    const QString stray = QString(QChar(0xF781)) + QStringLiteral("中b");
    EXPECT_EQ(gbk_length(stray), 4);
    EXPECT_EQ(gbk_left(stray, 2), QString(QChar(0xF781)));
    EXPECT_EQ(gbk_left(QStringLiteral("a😀b"), 4), QStringLiteral("a"));
    EXPECT_EQ(gbk_left(QStringLiteral("a😀b"), 5), QStringLiteral("a😀"));
}

TEST(GbkLike, matches_whole_characters)
{
    struct Case {
        const char16_t* pattern;
        const char16_t* text;
        bool match;
    } cases[] = {
        {u"%失败%", u"数据连接失败！", true},
        {u"%数%", u"中", false},
        {u"_接%", u"连接", true},
        {u"ab%", u"ABC", true},
        {u"%", u"", true},
        {u"a_c", u"a中c", true},
        {u"a\\%", u"a%", true},
        {u"a\\%", u"ab", false},
        {u"%=", u"\uF781=", true},  // a stray lead byte does not take the "=" with it
        {u"_=", u"\uF781=", true},  // and counts as one character
    };
    for (const Case& c : cases)
        EXPECT_EQ(gbk_like_match(to_gbk(QString::fromUtf16(c.pattern)), to_gbk(QString::fromUtf16(c.text)), '\\'),
                  c.match)
            << QString::fromUtf16(c.pattern).toStdString() << " / " << QString::fromUtf16(c.text).toStdString();
}

// The database's like (which takes a quicker road for "%text%") answers as the
// matcher does, over random GBK texts: letters of either case, trail bytes that
// look like ASCII letters or "\", stray lead bytes, escapes.
TEST(GbkLike, contains_patterns_in_sql_answer_as_the_matcher)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    register_gbk_like(db);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select ?2 like ?1 escape '\\'", -1, &stmt, nullptr), SQLITE_OK);

    // Pieces whose bytes overlap: 0x95 0x5C and 0x81 0x41 hold "\" and "A" as trail bytes.
    const QByteArray pieces[] = {"a", "A", "b", "\\", "%", "_", "\x95\x5c", "\x81\x41", "\x81", "\xd6\xd0",
                                 "\xca\xfd", "1", "\x81\x30\x81\x30", "\x41\x81"};
    std::mt19937 rng(7);
    const auto random_text = [&](int max) {
        QByteArray t;
        for (int n = std::uniform_int_distribution<int>(0, max)(rng); n > 0; --n)
            t += pieces[std::uniform_int_distribution<int>(0, std::size(pieces) - 1)(rng)];
        return t;
    };
    int matches = 0;
    for (int i = 0; i < 20000; ++i) {
        QByteArray literal = random_text(3);
        literal.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_");
        const QByteArray pattern = (i % 7 == 0) ? random_text(4) : "%" + literal + "%";
        const QByteArray text = random_text(8);
        sqlite3_bind_text(stmt, 1, pattern.constData(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        const bool in_sql = sqlite3_column_int(stmt, 0) != 0;
        sqlite3_reset(stmt);
        ASSERT_EQ(in_sql, gbk_like_match(pattern, text, '\\'))
            << pattern.toHex().toStdString() << " / " << text.toHex().toStdString();
        matches += in_sql;
    }
    EXPECT_GT(matches, 1000);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// like_any over a table's rows answers as the like terms joined by "or" do,
// NULLs included, whichever text held the pattern in the row before: texts
// whose trail bytes look like letters, "%", "_" or "\", patterns of every
// form, escapes.
TEST(GbkLike, like_any_answers_as_the_like_terms_joined_by_or)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    register_gbk_like(db);
    ASSERT_EQ(sqlite3_exec(db, "create table t (a, b, c)", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto statement = [db](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        return stmt;
    };
    const auto bind = [](sqlite3_stmt* stmt, int at, const QByteArray& value) {
        if (value.isNull())
            sqlite3_bind_null(stmt, at);
        else
            sqlite3_bind_text(stmt, at, value.constData(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    };

    // A few rows by hand: "A" (0x41) and "_" (0x5F) as trail bytes; "%" (0x25)
    // is none, so stands for itself after a stray lead byte.
    struct Case {
        QByteArray pattern;
        QByteArray a, b, c;
        int answer;  // -1: NULL
    } cases[] = {
        {"%a%", "\x81\x41", "\x81\x25", "xA", 1},
        {"%a%", "\x81\x41", "\x81\x25", QByteArray(), -1},
        {"%a%", "\x81\x41", "b", "c", 0},
        {"%\\%%", "\x81\x5f", "b", "\x81\x41", 0},
        {"%\\%%", "\x81\x25", "b", "c", 1},
        {"%\\%%", QByteArray(), "b%", "\x81\x5f", 1},
        {"%\\_", "\x81\x5f", "\x81\x5f_", "c", 1},
        {"\xd6\xd0%", "a\xd6\xd0", "\xd6\xd0\xb9\xfa", "c", 1},  // 中 at the start
        {"%\xb9\xfa", "\xb9\xfa" "a", "\xd6\xd0", "\xd6\xd0\xb9\xfa", 1},  // 国 at the end
        {"%\xb9\xfa", QByteArray(), QByteArray(), QByteArray(), -1},
        {QByteArray(), "a", "b", "c", -1},
    };
    sqlite3_stmt* one = statement("select like_any(?1, '\\', ?2, ?3, ?4)");
    for (const Case& c : cases) {
        bind(one, 1, c.pattern);
        bind(one, 2, c.a);
        bind(one, 3, c.b);
        bind(one, 4, c.c);
        ASSERT_EQ(sqlite3_step(one), SQLITE_ROW);
        const int answer = sqlite3_column_type(one, 0) == SQLITE_NULL ? -1 : sqlite3_column_int(one, 0);
        sqlite3_reset(one);
        EXPECT_EQ(answer, c.answer) << c.pattern.toHex().toStdString() << " / " << c.a.toHex().toStdString() << " "
                                    << c.b.toHex().toStdString() << " " << c.c.toHex().toStdString();
    }
    sqlite3_finalize(one);
    sqlite3_stmt* no_escape = statement("select like_any('%a%', '', 'a')");
    EXPECT_EQ(sqlite3_step(no_escape), SQLITE_ERROR);
    sqlite3_finalize(no_escape);

    // Random rows, each pattern tested over all of them in one run (the
    // pattern then kept compiled, the text that held it last tried first).
    const QByteArray pieces[] = {"a", "A", "b", "\\", "%", "_", "\x95\x5c", "\x81\x41", "\x81", "\xd6\xd0",
                                 "\xca\xfd", "1", "\x81\x30\x81\x30", "\x41\x81", "\x81\x25", "\x81\x5f"};
    std::mt19937 rng(11);
    const auto random_text = [&](int max) {
        QByteArray t("");
        for (int n = std::uniform_int_distribution<int>(0, max)(rng); n > 0; --n)
            t += pieces[std::uniform_int_distribution<int>(0, std::size(pieces) - 1)(rng)];
        return t;
    };
    sqlite3_stmt* insert = statement("insert into t values (?1, ?2, ?3)");
    for (int i = 0; i < 3000; ++i) {
        for (int column = 1; column <= 3; ++column)
            bind(insert, column, std::uniform_int_distribution<int>(0, 9)(rng) == 0 ? QByteArray() : random_text(6));
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_stmt* differ = statement(
        "select count(*) from t where like_any(?1, '\\', a, b, c) is not "
        "(a like ?1 escape '\\' or b like ?1 escape '\\' or c like ?1 escape '\\')");
    double matched = 0;
    sqlite3_stmt* count = statement("select count(*) from t where like_any(?1, '\\', a, b, c)");
    for (int i = 0; i < 400; ++i) {
        QByteArray literal = random_text(2);
        literal.replace("\\", "\\\\").replace("%", "\\%").replace("_", "\\_");
        const QByteArray pattern = (i % 5 == 0) ? random_text(3) : "%" + literal + "%";
        bind(differ, 1, pattern);
        ASSERT_EQ(sqlite3_step(differ), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(differ, 0), 0) << pattern.toHex().toStdString();
        sqlite3_reset(differ);
        bind(count, 1, pattern);
        ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
        matched += sqlite3_column_int(count, 0);
        sqlite3_reset(count);
    }
    EXPECT_GT(matched, 50000);  // the patterns found something to compare
    sqlite3_finalize(differ);
    sqlite3_finalize(count);
    sqlite3_close(db);
}
