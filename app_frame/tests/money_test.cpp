/*
 * Checks the money text helpers against the decimal text a person would write. decimal_text and
 * round_decimals must round halves away from zero even where the stored double sits just below the
 * half. plain_number_text must never fall back to exponent notation.
 */
#include "app_frame/money.h"

#include <gtest/gtest.h>

namespace {

TEST(Money, rounds_halves_away_from_zero_as_their_decimal_text)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {2.675, 2, "2.68"},    {-2.675, 2, "-2.68"},  {1.005, 2, "1.01"},     {0.005, 2, "0.01"},
        {3 * 0.1, 2, "0.30"},  {5, 2, "5.00"},        {-0.004, 2, "0.00"},    {2.6755, 3, "2.676"},
        {1234567.891, 2, "1234567.89"},               {2.674999, 2, "2.67"},
        {3 * 1.115, 2, "3.35"},                       {1000000000.004, 2, "1000000000.00"},
        {9999999999999.0, 2, "9999999999999.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(decimal_text(c.value, c.decimals).toStdString(), c.text);
        EXPECT_EQ(round_decimals(c.value, c.decimals), QString::fromLatin1(c.text).toDouble());
    }
    EXPECT_EQ(money_text(-2.675), QStringLiteral("-2.68"));
}

} // namespace

// Every figure the program writes is in plain decimal form: a round million is
// 1000000, never 1e+06 (a spreadsheet takes such a cell for text).
TEST(Money, plain_number_text_never_uses_the_exponent_form)
{
    struct Case {
        double value;
        int significant;
        const char* text;
    } cases[] = {
        {1000000, 0, "1000000"},      {3e6, 0, "3000000"},   {-1e6, 0, "-1000000"},
        {1234567.5, 0, "1234567.5"},  {0.0001, 0, "0.0001"}, {-0.0, 0, "0"},
        {1.5, 0, "1.5"},              {4, 0, "4"},           {0.1 + 0.2, 15, "0.3"},
        {1e15, 15, "1000000000000000"}, {1e13, 13, "10000000000000"}, {-1e6, 13, "-1000000"},
    };
    // With 15 significant digits, 0.1 + 0.2 must show as 0.3 rather than its binary tail, while
    // 1e15 still prints all its zeros.
    for (const Case& c : cases)
        EXPECT_EQ(plain_number_text(c.value, c.significant), QString::fromLatin1(c.text)) << c.text;
}
