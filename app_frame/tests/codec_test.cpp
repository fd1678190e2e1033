#include "app_frame/codec.h"
#include "app_frame/gbk_like.h"

#include <gtest/gtest.h>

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

TEST(Codec, byte_lengths_and_cuts)
{
    EXPECT_EQ(gbk_length(QStringLiteral("张三AB")), 6);
    EXPECT_EQ(gbk_left(QStringLiteral("张三AB"), 3), QStringLiteral("张"));
    EXPECT_EQ(gbk_left(QStringLiteral("张三AB"), 5), QStringLiteral("张三A"));
    EXPECT_EQ(gbk_pad_right(QStringLiteral("张"), 4), QStringLiteral("张  "));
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(gbk_like_match(to_gbk(QString::fromUtf16(c.pattern)), to_gbk(QString::fromUtf16(c.text)), '\\'),
                  c.match)
            << QString::fromUtf16(c.pattern).toStdString() << " / " << QString::fromUtf16(c.text).toStdString();
}
