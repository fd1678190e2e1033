#pragma once
// Money and the other figures the program writes with a fixed number of
// decimals (quantities, stock totals, unit prices in the grids). One rounding
// rule for what is shown and what is stored, so that the screen and the books
// agree: halves away from zero, read as the decimal text the figure came from
// (2.675 gives 2.68 although the nearest double lies a hair below it).

#include <QString>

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
