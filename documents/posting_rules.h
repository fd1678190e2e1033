#pragma once
// What the posting routines read from a document kind, and how they write
// numbers. Shared by the stock, ledger and audit routines and their checker.

#include "app_frame/document_kind.h"
#include "app_frame/money.h"

#include <QString>

// Stock direction "进" (in) and "出" (out).
inline const QString kDirectionIn = QStringLiteral("进");
inline const QString kDirectionOut = QStringLiteral("出");

inline const QString kStockTable = QStringLiteral("pjkc");       // stock per part and warehouse
inline const QString kStaffStockTable = QStringLiteral("ygpjkc");  // stock held by staff

inline bool kind_switch_on(const DocumentKind& kind, int field)
{
    return kind[field] == QStringLiteral("真");
}

inline bool counts_quantity(const DocumentKind& kind) { return kind_switch_on(kind, 3); }
inline bool counts_cost(const DocumentKind& kind) { return kind_switch_on(kind, 4); }
inline bool posts_account_amounts(const DocumentKind& kind) { return kind_switch_on(kind, 8); }
inline bool is_old_part_kind(const DocumentKind& kind) { return kind[12] == QStringLiteral("旧"); }
inline const QString& stock_direction(const DocumentKind& kind) { return kind[1]; }
inline const QString& opposite_direction(const DocumentKind& kind) { return kind[2]; }
inline const QString& kind_id(const DocumentKind& kind) { return kind[11]; }
inline const QString& main_stock_table(const DocumentKind& kind) { return kind[13]; }
inline const QString& linked_stock_table(const DocumentKind& kind) { return kind[14]; }
inline const QString& kind_settings(const DocumentKind& kind) { return kind[16]; }

// True when a kind's settings text (klb SHWL) holds the business category, or a
// prefix of one ("2102", "41").
inline bool settings_have_business_category(const QString& settings, const QString& code)
{
    return settings.contains(QStringLiteral("{往来业务类别:") + code);
}

// The kind's settings hold the business category (settings_have_business_category).
inline bool has_business_category(const DocumentKind& kind, const QString& code)
{
    return settings_have_business_category(kind_settings(kind), code);
}

// A transfer between warehouses: its counterparty is the other warehouse, it
// moves goods only and posts no money whatever its kind's switches say.
inline bool is_warehouse_transfer(const DocumentKind& kind)
{
    return has_business_category(kind, QStringLiteral("25"));
}

// A kind whose audit posts money: its switch is on and it is no transfer.
inline bool posts_money(const DocumentKind& kind)
{
    return posts_account_amounts(kind) && !is_warehouse_transfer(kind);
}

// A purchase into warehouse stock with cost keeping: the lines of such a kind set
// the moving average cost of the stock row.
bool is_purchase_posting(const DocumentKind& kind);

// The money direction of the kind: "进" when its settings say {财务方向:进}, else "出".
QString financial_direction(const DocumentKind& kind);

// Quantities, totals and money: two decimals, by the one money rule ("5.00").
inline double round_two_decimals(double value)
{
    return round_money(value);
}
inline QString two_decimal_text(double value)
{
    return money_text(value);
}
