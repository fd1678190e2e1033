#pragma once
// The rights and questions before a document is saved, audited or un-audited,
// shared by the document windows and the stores behind them. The rights are
// "913" + kind ID + "01" (new), "02" (change) and "04" (audit and un-audit).

#include "app_frame/operator_guard.h"

#include <QString>
#include <QStringList>

// The warehouses and accounts a document is saved with: each needs its box
// ("911" + warehouse ID, "912" + account ID). Empty and "-1" stand for none.
struct RecordsUsed {
    QStringList warehouses;
    QStringList accounts;
};

// The right to save the document: "01" for a new one ("对不起，你无权新增单据！"
// without it), "02" for a stored one ("对不起，你无权修改单据！"), then the
// right to each warehouse ("对不起，你无权使用该仓库！") and account
// ("对不起，你无权使用该帐户！") it is saved with. False after the refusal box.
bool may_save_document(const QString& kind_id, bool is_new, const RecordsUsed& used = {});

// The right to each warehouse ("对不起，你无权使用该仓库！") and account
// ("对不起，你无权使用该帐户！") that a write sets (an opening balance): as
// may_save_document asks them, without a kind. Asked before the write's
// transaction, whose check reads them again as stored now.
bool may_use_warehouses_and_accounts(const RecordsUsed& used);

// What a change of a stored document's header asks that does not go through
// its form (a dispatch from a list): the kind's "02" and the rights of the
// warehouse and account it is stored with, as may_save_document asks them. A
// missing document asks nothing (the write finds it gone). False after the
// refusal box.
bool may_save_stored_document(const QString& document_id);

// What is done to a stored document besides saving it.
enum class DocumentAction { Audit, CancelAudit, Delete };

// Inside the write transaction, before a stored document is audited, its audit
// taken back or it is deleted, read from the document as stored now:
// - the right of its kind: "913" + kind + "04" to audit and cancel the audit
//   ("对不起，你无权审核/取消单据！"), "03" to delete ("您无权操作此模块！");
// - the right ("911" + ID, "对不起，你无权使用该仓库！") of every warehouse it
//   touches: its own (KFID), the receiving one of a transfer (DWID), those of
//   its lines;
// - the right ("912" + ID, "对不起，你无权使用该帐户！") of every account it
//   touches: its own (ZHID) and every cash or bank account of its ledger and
//   draft rows (the receiving accounts of a money transfer);
// - for a repair order, an operator limited to his own orders (90010) must be
//   one of its repairmen ("对不起，你只能修改自己的单据！").
// The rights granted are then checked against the operator's rights as stored
// now (operator_may_still_write). The cancel-audit of a document that is not
// audited asks nothing; nor does a document that is gone (the write that
// follows finds it gone). False after the refusal box.
//
// audit_document, unaudit_document and delete_document_rows ask it
// themselves, so every road that audits, un-audits or deletes passes it.
bool may_act_on_stored_document(const QString& document_id, DocumentAction action);

// Asks may_act_on_stored_document once for a whole action: while it lives
// (and was granted), the audits, cancel-audits and deletes that the action's
// routine runs inside (a delete's cancel-audit, a repair order's old-part
// receipt, a re-audit's cancel-audit) ask nothing more. Nested inside another
// granted one it asks nothing itself.
class StoredDocumentAction {
public:
    StoredDocumentAction(const QString& document_id, DocumentAction action);
    ~StoredDocumentAction();
    StoredDocumentAction(const StoredDocumentAction&) = delete;
    StoredDocumentAction& operator=(const StoredDocumentAction&) = delete;

    bool granted() const { return granted_; }

private:
    bool granted_ = false;
};

// True when the operator may act on the stored document: inside a granted
// StoredDocumentAction, else may_act_on_stored_document.
bool stored_document_action_allowed(const QString& document_id, DocumentAction action);

// Whether the logged-in operator may reach the order: not limited, or one of
// its repairmen. A missing order counts as reachable (its road finds it gone).
bool own_order_reachable(const QString& order_id);

// False after the box "对不起，你只能修改自己的单据！" when the document is a
// repair order that the operator, limited to his own orders, does not reach;
// true otherwise. Asked by the writes of a follow-up visit.
bool own_order_allowed(const QString& document_id);

// Asked at the act, before a window is opened onto a stored order from a listed
// row, a menu or a balloon, or a form takes data from it (the order may have
// been listed before another computer changed the operator): the operator as
// stored now with every right the command was granted (operator_may_still_write:
// refused, on the way back to the login window), then, for a repair order that
// the operator, limited to his own orders (90010), does not reach, the box
// "对不起，你只能修改自己的单据！". A missing order asks only the first. False
// after the refusal: nothing may be opened, shown or copied then.
bool may_reach_stored_order(const QString& order_id);

// Before a stored document is printed, read from the document as stored now:
// the right of every warehouse and account it touches (as
// may_act_on_stored_document reads them), for a repair order 90010, and then
// the operator as stored now with every right the print was granted
// (may_print_now). A missing document asks only the last. False after the
// refusal box; nothing may be rendered then.
bool may_print_stored_document(const QString& document_id);

// The right to audit and un-audit documents of the kind; without it the box
// "对不起，你无权审核/取消单据！" is shown and false returned.
bool may_audit_documents(const QString& kind_id);

// How a window words the question before it audits an audited document again
// or cancels its audit; the windows word it three ways.
enum class AuditedByWording {
    Bracketed,       // "单据已经由【auditor】审核过 ， 确定<action>吗？" (goods documents, repair orders)
    Plain,           // "单据已经由auditor审核过 ， 确定<action>吗？" (re-audit of repair orders, batch settlements)
    BracketedTight,  // "单据已经由【auditor】审核过 ，确定<action>吗？" (money documents)
};
inline const QString kReaudit = QStringLiteral("重新审核");
inline const QString kCancelAudit = QStringLiteral("取消审核");

// Yes to the question, action kReaudit or kCancelAudit, the auditor (SHYG) read
// from the stored document at the moment of asking. A document that is no
// longer audited as stored (another computer took the audit back, or deleted
// it) is not asked about: record_changed_message() and false.
bool audited_by_confirmed(const QString& document_id, const QString& action,
                          AuditedByWording wording = AuditedByWording::Bracketed);

// audited_by_confirmed(document_id, kCancelAudit, AuditedByWording::BracketedTight).
bool cancel_audit_confirmed(const QString& document_id);
