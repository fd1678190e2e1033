#pragma once
// Audit and cancel-audit of the repair order on the form: the right, the
// refusals in their order, then in one checked transaction the earlier
// postings taken back and the order posted (or only taken back).

#include "repair_intake/repair_order_form.h"

// The refusals of an order a factory batch settlement holds.
inline const QString kSettledNoAudit = QStringLiteral("此单已进入批量结算，不能审核/取消审核！");
inline const QString kSettledNoUnaudit = QStringLiteral("此单批量结算，不能取消审核！");
inline const QString kSettledNoDelete = QStringLiteral("此单已进入批量结算，不能删除！");

// False, after the message, when a factory batch settlement holds the order
// (JSLB "厂家结算", or JSBH naming a settlement). Run again inside the write: a
// settlement saved on another computer may take the order in between.
bool outside_batch_settlement(const QString& order_id, const QString& message);

// What the form does after an audit or cancel-audit.
struct AuditOutcome {
    bool done = false;    // posted (or taken back) and committed: set mode "修改" and reload
    int page_to_show = -1;  // the page of 选择夹1 a refusal points at
};

// Audit: the right, the save of unsaved changes when agreed, the refusals, then
// in one checked transaction the earlier postings taken back and the order
// posted, and the log row written.
AuditOutcome audit_repair_order(RepairOrderForm& form);
// Cancel-audit: the right, the question, the batch-settlement refusal, then the
// postings taken back and the log row written in one checked transaction.
AuditOutcome unaudit_repair_order(RepairOrderForm& form);

// The refusals of the audit of a saved order, in their order (the settled
// amount, the mode, the batch settlement, the re-audit question, the state, the
// pending lines, the dates, the partner, the account); false after the refusing
// message, with the page to show in the outcome.
bool repair_order_audit_allowed(RepairOrderForm& form, AuditOutcome& outcome);
// The postings of the audit inside an open transaction: earlier postings taken
// back, the order posted and stamped audited. False after a refusal or failure.
bool post_repair_order_audit(const RepairOrderForm& form);
