#include "app_frame/money.h"

#include <cmath>

double round_decimals(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // The figures come from decimal texts: a half such as 2.675 may sit a hair
    // below .5 in binary, so nudge by far less than the last decimal before
    // rounding.
    const double scaled = value * scale;
    const double nudge = std::fabs(scaled) * 1e-12 + 1e-9;
    const double r = std::round(scaled >= 0 ? scaled + nudge : scaled - nudge) / scale;
    return r == 0 ? 0.0 : r;
}

QString decimal_text(double value, int decimals)
{
    return QString::number(round_decimals(value, decimals), 'f', decimals);
}
