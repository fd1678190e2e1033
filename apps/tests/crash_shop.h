#pragma once
// The small shop the crash test works in: what the test puts into a fresh
// database before the first worker starts, and the session every worker runs.

#include "finance/batch_settlement_store.h"
#include "stock/stock_document.h"

#include <QString>
#include <QStringList>

namespace crash_shop {

inline const QString kRepairKind = QStringLiteral("1");
inline const QString kPurchaseKind = QStringLiteral("2");
inline const QString kSettlementKind = QStringLiteral("8");
inline const QString kWarehouse = QStringLiteral("1");
inline const QString kPartner = QStringLiteral("1");     // settles repair orders, the manufacturer of warranty work
inline const QString kStaff = QStringLiteral("2");       // repairman and handler
inline const QString kCash = QStringLiteral("283");      // the shipped cash account
inline const QString kParts[3] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
// Warranty orders ("BN" numbers) waiting for a batch settlement.
inline constexpr int kWarrantyOrders = 400;

// Writes the shop into the open g_database; false with its error.
bool prepare();
// The operator, rights, business date and settings of a worker.
void start_session();

// A purchase of three of the first part from the partner into the warehouse,
// paid later.
StockDocument purchase(const QString& number);
// A batch settlement of the orders with the partner: 200 due, 150 paid in cash.
BatchSettlement settlement(const QString& number, const QStringList& orders);

} // namespace crash_shop
