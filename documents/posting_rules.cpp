/*
 * Reads a document kind's switches and settings text to decide whether its lines post as a
 * purchase and which way its money moves.
 */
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
    // A kind whose settings lack that mark, including empty settings, counts as "出".
    return kind_settings(kind).contains(QStringLiteral("{财务方向:进")) ? kDirectionIn : kDirectionOut;
}

