#include "documents/posting_rules.h"

#include <QLocale>

#include <cmath>

bool is_purchase_posting(const DocumentKind& kind)
{
    return counts_cost(kind) && stock_direction(kind) == kDirectionIn
           && has_business_category(kind, QStringLiteral("2101")) && main_stock_table(kind) == kStockTable;
}

QString financial_direction(const DocumentKind& kind)
{
    return kind_settings(kind).contains(QStringLiteral("{财务方向:进")) ? kDirectionIn : kDirectionOut;
}

double round_two_decimals(double value)
{
    // The amounts come from decimal texts: a half such as 2.675 may sit a hair
    // below .5 in binary, so nudge by far less than a cent before rounding.
    const double scaled = value * 100.0;
    const double nudge = std::fabs(scaled) * 1e-12 + 1e-9;
    const double r = std::round(scaled >= 0 ? scaled + nudge : scaled - nudge) / 100.0;
    return r == 0 ? 0.0 : r;  // never "-0.00"
}

QString two_decimal_text(double value)
{
    return QString::number(round_two_decimals(value), 'f', 2);
}

QString plain_number_text(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
