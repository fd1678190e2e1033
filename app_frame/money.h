#pragma once
// Money and the other figures the program writes with a fixed number of
// decimals (quantities, stock totals, unit prices in the grids). One rounding
// rule for what is shown and what is stored, so that the screen and the books
// agree: halves away from zero, read as the decimal text the figure came from
// (2.675 gives 2.68 although the nearest double lies a hair below it).

#include "formats/number_text.h"

#include <QString>

#include <optional>

// The value rounded to that many decimals; never -0.
double round_decimals(double value, int decimals);
// The rounded value padded with zeros to that many decimals ("5.00"), no
// thousands separator, never "-0.00".
QString decimal_text(double value, int decimals);

// Money: two decimals.
inline double round_money(double value)
{
    return round_decimals(value, 2);
}
inline QString money_text(double value)
{
    return decimal_text(value, 2);
}

// What an operator types into a money or number box. One rule for every window,
// so that what is stored is what the books post.
// The largest figure the boxes take, either sign.
inline constexpr double kLargestAmount = 999999999.99;
// A number typed into a box: empty is 0; anything but a plain decimal number
// ("12", "-3.5", ".5") within ±kLargestAmount gives nothing. Quantities and
// unit prices take any number of decimals.
std::optional<double> parse_number_input(const QString& text);
// Money typed into a box: as above, and at most two decimals that count
// ("100.005" gives nothing, "100.010" is 100.01).
std::optional<double> parse_money_input(const QString& text);
// Why those refuse a text: "不是数字", "小数位数过多" (money only), "数值过大";
// empty when the text is taken.
QString number_input_fault(const QString& text);
QString money_input_fault(const QString& text);
// The box of a refused figure: "金额输入有误：" + label + "（" + fault + "）".
QString amount_refused_message(const QString& label, const QString& fault);
// parse_number_input and parse_money_input, showing amount_refused_message when
// the text is refused.
std::optional<double> read_number_input(const QString& text, const QString& label);
std::optional<double> read_money_input(const QString& text, const QString& label);
