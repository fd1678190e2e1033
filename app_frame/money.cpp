#include "app_frame/money.h"

#include <algorithm>
#include <cmath>

double round_decimals(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // The figures come from decimal texts and products or sums of them: a half
    // such as 2.675 or 3 x 1.115 may sit a hair below .5 in binary, so nudge
    // away from zero before rounding. The nudge covers the error of a few binary
    // steps but stays far below a thousandth of the last decimal, which no
    // figure of the program's own (at most five decimals) comes that close to
    // without being a half.
    const double scaled = value * scale;
    const double nudge = std::min(std::fabs(scaled) * 1e-12 + 1e-9, 5e-4);
    const double r = std::round(scaled >= 0 ? scaled + nudge : scaled - nudge) / scale;
    return r == 0 ? 0.0 : r;
}

QString decimal_text(double value, int decimals)
{
    return QString::number(round_decimals(value, decimals), 'f', decimals);
}
