#pragma once
// Audit and cancel-audit of the repair order on the form: the right, the
// refusals in their order, then in one checked transaction the earlier
// postings taken back and the order posted (or only taken back).

#include "repair_intake/repair_order_form.h"

// What the form does after an audit or cancel-audit.
struct AuditOutcome {
    bool done = false;    // posted (or taken back) and committed: set mode "修改" and reload
    int page_to_show = -1;  // the page of 选择夹1 a refusal points at
};

AuditOutcome audit_repair_order(RepairOrderForm& form);
AuditOutcome unaudit_repair_order(RepairOrderForm& form);
