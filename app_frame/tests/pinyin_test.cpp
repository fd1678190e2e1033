/*
 * Tests pinyin_initials: a table of mixed texts checked against their expected search codes, then
 * a sweep over every two-byte code in the GB2312 hanzi rows, checking that each assigned character
 * gives exactly one lowercase letter.
 */
#include "app_frame/pinyin.h"
#include "storage/codec.h"

#include <gtest/gtest.h>

TEST(PinyinInitials, search_codes_of_names)
{
    struct Case {
        const char16_t* text;
        const char16_t* code;
    } cases[] = {
        {u"张三ABC", u"zsABC"},
        {u"重庆 A1", u"zq A1"},
        {u"α型", u"αx"},
        {u"β", u"β"},
        {u"", u""},
        {u"长", u"c"},
        {u"长虹电视", u"chds"},
        {u"茄", u"q"},        // filed under qie, not jia
        {u"鑫达", u"xd"},     // second-level hanzi
        {u"ＡＢｃ１２", u"ABc12"},  // full width turned half width
        {u"海尔　冰箱", u"he bx"},  // full-width blank
        {u"a~$_-x", u"a~$_-x"},
        {u"，", u","},
        {u"。、【】“”《》…", u""},  // no half-width form: nothing
        {u"a\tb", u"ab"},
        {u"a😀b", u"ab"},      // outside GBK: nothing
        {u"ü", u""},
        {u"Ⅳ型", u"x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pinyin_initials(QString::fromUtf16(c.text)), QString::fromUtf16(c.code))
            << QString::fromUtf16(c.text).toStdString();
}

TEST(PinyinInitials, every_gb2312_hanzi_gives_one_letter)
{
    int hanzi = 0;
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            const QString ch = from_gbk(bytes, 2);
            const QString code = pinyin_initials(ch);
            // Row 0xD7 stops at trail 0xF9, so codes 0xD7FA to 0xD7FE give no character and must
            // give no code.
            const bool unassigned = lead == 0xD7 && trail >= 0xFA;
            if (unassigned) {
                EXPECT_TRUE(code.isEmpty());
                continue;
            }
            ++hanzi;
            // This is an ASSERT, so an empty code stops the test before the next line reads
            // code.at(0).
            ASSERT_EQ(code.size(), 1) << std::hex << lead << trail;
            EXPECT_TRUE(code.at(0) >= QLatin1Char('a') && code.at(0) <= QLatin1Char('z'));
        }
    }
    EXPECT_EQ(hanzi, 6763);
}
