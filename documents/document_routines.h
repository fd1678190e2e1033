#pragma once
// The cancel-audit and the delete of every family of document kinds (the first
// digit of a kind's business category: 1 repair orders, 2 goods, 3 income and
// expense, 4 receipts and payments, 5 transfers, 6 salary, 7 batch
// settlements), in one table. The subsystem that owns a family fills its row
// when the program starts; the document's own window and every other road (the
// document query, a list that deletes) call through the table, so that each
// undoes exactly what the family's own routine undoes.
//
// Every routine runs inside its caller's write transaction, neither begins nor
// ends one, and gives false after a refusal or a failed statement (its box
// shown); the caller then rolls back.

#include <QChar>
#include <QString>

#include <functional>
#include <optional>

using DocumentRoutine = std::function<bool(const QString& document_id)>;

struct DocumentRoutines {
    // Takes an audited document back to unaudited; a document that is not
    // audited passes unchanged (its follow-up refusal still applies).
    // Unset: unaudit_document.
    DocumentRoutine cancel_audit;
    // Removes the document and undoes everything it wrote. Unset:
    // delete_document_whole (cancel-audit through the table, then
    // delete_document_rows).
    DocumentRoutine remove;
};

// Fills (or replaces) the row of a family.
void register_document_routines(QChar family, const DocumentRoutines& routines);
// Says every family's row is filled: the program (register_all_document_routines)
// calls it once all subsystems have registered. Until then the table is taken
// as unfilled.
void finish_document_routine_registration();
bool document_routines_complete();
// Whether the family's row holds a routine of its own for each action.
bool has_cancel_audit_routine(QChar family);
bool has_remove_routine(QChar family);

// The family of a stored document (first digit of its kind's business
// category); a null QChar when the document or its kind has none.
QChar document_family_of(const QString& document_id);

// The cancel-audit and the delete of a stored document, through the row of its
// family. While the table is unfilled (document_routines_complete false) both
// refuse with an error box rather than run the common routine, which would
// leave undone what a family's own routine undoes.
bool cancel_audit_stored_document(const QString& document_id);
bool delete_stored_document(const QString& document_id);

// The kind of the 旧件入库单 a repair order's save makes for its old parts
// (its ZDYGID holds the order's ID). It belongs to the order: nothing but the
// order's own save and delete writes it while the order exists.
inline const QString kOrderOldPartReceiptKind = QStringLiteral("37");
// The number (BH) of the repair order the stored document belongs to, while
// that order exists; nullopt for a document of its own (and when the read
// fails: no box).
std::optional<QString> owning_order_number(const QString& document_id);
// True when the document belongs to no order; else shows "此单是维修单<BH>的
// 旧件入库单，不能<action>！" (action: 修改, 删除) and gives false. For use inside
// the write transaction too.
bool document_outside_order(const QString& document_id, const QString& action);

// The common delete: the cancel-audit of the document's family, then
// delete_document_rows.
bool delete_document_whole(const QString& document_id);
// What every delete ends with: the lines with their stock reversed
// (delete_document_lines), the ledger rows, the drafts (cg_djfygl, cg_sfkmx)
// and the service staff rows (wxyg) of the document, then its header. A header
// that is gone already refuses with record_changed_message().
bool delete_document_rows(const QString& document_id);
