#pragma once
// Saving a repair order: checks, derived columns, the customer, then in one
// checked transaction the header, the kind's counter, the repairmen, the part
// lines with their stock, the automatic old-part receipt, the fee postings and
// the change log row. After the commit the open repair list is refreshed.

#include "documents/detail_lines.h"
#include "documents/document_routines.h"
#include "documents/write_guard.h"
#include "repair_intake/repair_order_form.h"

#include <functional>

// The kind of the old-part receipt an order's save makes (its ZDYGID names
// the order).
inline const QString kOldPartReceiptKind = kOrderOldPartReceiptKind;

// Hand-over of CustomerConflictDialog: the typed name it lists the customers
// of, and the chosen customer's ID ("" for a new customer).
extern QString g_conflict_name;
extern QString g_conflict_customer_id;

// Set by the repair list while it is open: called after a committed save with
// the order ID and the mode of the save ("新增" adds a first row, "修改"
// rewrites the row that shows the order).
using RepairListRefresh = std::function<void(const QString& order_id, const QString& mode)>;
void set_repair_list_refresh_hook(RepairListRefresh hook);

// Saves the form. True when written and committed: form.order_id and
// form.customer_id hold the order's values, form.modified is false. False when the operator stopped it, a check
// refused (its message shown; form.page_to_show names a page to show, else -1)
// or a statement failed (rolled back, the database as before, the IDs as before).
// The form keeps the recomputed amounts (JE of the checked rows, CLF, QTF, JCF,
// HJJE, BCJS written as money) either way.
bool save_repair_order(RepairOrderForm& form);

// Where the save, run now, would take each part row of the form from: one
// source per row of form.parts, from the routine the line writer moves its
// lines by (plan_line_sources), over the lines the save would write (its used
// and pending rows) and the stored lines it would replace (all but the
// confirmed). A row without a moving line has an empty source. False after the
// error box of a failed query.
bool plan_order_part_sources(const RepairOrderForm& form, QList<LineSource>& sources);

// Rewrites the wxyg rows of the order (mode "修改" deletes the old ones first),
// one per staff row, dated with the line date. Runs inside the save's transaction.
bool save_order_staff(const QString& mode, const QString& order_id, const QList<OrderStaffRow>& staff,
                      const QString& line_date);

// The customer decision of a save, made before its transaction.
struct CustomerChoice {
    QString id;           // the order's customer; empty with create or for a short name
    bool create = false;  // register a new customer inside the transaction
};

// Settles the customer of the form: a name under three bytes keeps the form's
// customer; a known customer (khsj row still there) stays; a name that khsj
// already holds opens CustomerConflictDialog, whose choice is taken; otherwise
// (or with 新建) a new customer is to be registered.
CustomerChoice find_or_create_customer(const RepairOrderForm& form);

// Inserts the new customer of the form into khsj (inside the save's
// transaction); its ID goes into choice.id. False after the insert's error box.
bool register_order_customer(const RepairOrderForm& form, CustomerChoice& choice);

// Runs the writes of a save, audit or cancel-audit as one transaction: a failed
// BEGIN or COMMIT shows the database error box; any failure rolls back (a failed
// write has shown its own box). True only after COMMIT.
// The quick search's index brought up to date with them before COMMIT, so that
// the program's own writes leave no order noted for it.
bool write_order_transaction(const std::function<bool()>& writes);
// That step alone, inside an open transaction: false after the error box.
bool sync_order_search_index();

// The order as its form loaded it (ID, audit state, change stamp), for the write
// guard; a new order has no ID.
LoadedRecord loaded_order(const RepairOrderForm& form);
// Runs the writes of a save, audit or cancel-audit of the form's order as one
// checked transaction behind the write guard: first the order must still be as
// the form loaded it, else nothing is written and the operator is told; after
// the writes its change stamp moves on. After COMMIT the form holds the order's
// audit state and stamp as written; otherwise it keeps what it had. (The full
// save brings the quick-search index up to date in write_repair_order; an audit
// changes no searched column, and a remark left noted is still found.)
bool write_loaded_order(RepairOrderForm& form, const std::function<bool()>& writes);

// The statements of a save after its checks, inside an open transaction (behind
// the write guard of write_loaded_order), for the save and the benchmark, the
// quick search's index brought up to date last: false after a failure (the
// caller rolls back). order_id receives the order's ID.
bool write_repair_order(RepairOrderForm& form, CustomerChoice& customer, QString& order_id);

// The checks and derived values of a save before anything is written; false
// after the refusing message.
bool prepare_repair_order(RepairOrderForm& form);
