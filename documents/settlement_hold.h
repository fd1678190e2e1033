#pragma once
// Whether a factory batch settlement (厂家结算) holds a repair order: the one
// answer every window, list and check asks for. An order is held while its
// JSBH names a stored document other than the order itself; the mark JSLB
// '厂家结算' and the party in JSDWID go with it, but neither alone holds the
// order (a settlement's delete empties all three).

#include <QString>

#include <optional>

// The refusals of an order a settlement holds.
inline const QString kSettledNoAudit = QStringLiteral("此单已进入批量结算，不能审核/取消审核！");
inline const QString kSettledNoUnaudit = QStringLiteral("此单批量结算，不能取消审核！");
inline const QString kSettledNoDelete = QStringLiteral("此单已进入批量结算，不能删除！");

// The SQL condition "this order row is held by a settlement", on the row of
// wxsj named order (the table's name or an alias of it in the statement).
QString held_by_settlement_condition(const QString& order = QStringLiteral("wxsj"));

// Whether a settlement holds the stored order (false for no such order);
// nothing after the database error box when it cannot be read.
std::optional<bool> order_held_by_settlement(const QString& order_id);

// False, after the message, when a settlement holds the order (or the
// question failed, after its box). Run again inside the write: a settlement
// saved on another computer may take the order in between.
bool outside_batch_settlement(const QString& order_id, const QString& message);
