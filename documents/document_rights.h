#pragma once
// The rights and questions before a document is saved, audited or un-audited,
// shared by the document windows and the stores behind them. The rights are
// "913" + kind ID + "01" (new), "02" (change) and "04" (audit and un-audit).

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
