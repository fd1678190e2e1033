#pragma once
// Audit and cancel-audit of the repair order on the form: the right, the
// refusals in their order, then in one checked transaction the earlier
// postings taken back and the order posted (or only taken back).

#include "documents/settlement_hold.h"
#include "repair_intake/repair_order_form.h"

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

// The cancel-audit of a stored repair order inside the caller's write, the one
// its form, the document query and every list use: refused while a settlement
// holds the order, then its postings taken back (unaudit_document).
bool take_back_repair_order(const QString& order_id);
// The delete of a stored repair order inside the caller's write: refused while
// a settlement holds it; its postings taken back, its old-part receipt (kind
// 37, with the stock its lines moved) removed, then its lines, ledger, draft
// and service staff rows and its header (delete_document_rows).
bool delete_repair_order_rows(const QString& order_id);
// Fills the repair orders' row of the document routine table.
void register_repair_intake_document_routines();
