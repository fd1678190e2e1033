// A figure as the program writes it: plain decimal form, never an exponent.
// A unit of its own so that the spreadsheet reader builds without the money
// helpers of the frame (app_frame/money.h; the fuzz test's build).

#include "formats/number_text.h"

#include <QLocale>

#include <cmath>

QString plain_number_text(double value, int significant)
{
    if (significant > 0 && std::isfinite(value))
        value = QString::number(value, 'g', significant).toDouble();
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}
