#pragma once
// Receipts from and payments to a business partner, without any window: the
// partner's open documents, the amount already settled on a document, the
// spreading of the money over the open documents, and the save, load and
// cancel-audit of the receipt/payment record. Each write is one checked
// transaction.
//
// A receipt kind's direction is "进", a payment kind's "出". Every save posts
// and audits: the settlement rows (sfkmx, signed by the direction), the money
// on the chosen account, the discount on '231', the party row −(amount +
// discount) on '19' (receipt) or '101' (payment), and the partner's balance YE
// moved by that party row. A cancel-audit takes them back and keeps the
// settlement as draft rows (cg_sfkmx) for the next save.

#include "app_frame/document_kind.h"
#include "documents/write_guard.h"

#include <QList>
#include <QString>

// One row of the settlement grid: a document the money settles.
struct SettlementLine {
    QString settled_id;       // wxsj ID of the settled document
    QString settled_kind_id;  // its kind; both empty for a row blanked with Delete
    QString number;           // BH
    QString date;             // RQ
    QString remark;           // BZ
    QString total;            // HJJE, 开单金额
    QString open;             // 未结算金额; empty for the rows of an audited document
    QString settled_now;      // 本次结算 as typed or allocated
};

struct ReceiptPayment {
    QString id;       // wxsj ID; empty for a new document
    QString kind_id;  // klb ID
    QString number;   // BH
    QString date;     // yyyy-mm-dd
    // Item data of the combos; "-1" or "" when nothing is chosen.
    QString partner_id;
    QString handler_id;
    QString account_id;
    QString method;    // JSFS text
    QString amount;    // HJJE as typed
    QString discount;  // YHJE as typed
    QString remark;    // BZ
    QString state;     // SH as stored; "" for a new document
    qint64 stamp = 0;  // XGBJ as loaded or last written here
    QString maker;     // ZDYG
    QList<SettlementLine> lines;
};

// The stored document as the form loaded it, for the write guard.
LoadedRecord loaded_receipt_payment(const ReceiptPayment& doc);

// The header control a refused save points at with "此信息不能为空,请输入！".
enum class ReceiptField { None, Partner, Handler, Amount, Account };

// The kind's money direction for the open list: "进" when its settings hold
// "{财务方向:进", else "出".
QString receipt_list_direction(const DocumentKind& kind);

// The amount settled on a document so far: the sum of the settlement rows that
// point at it plus its own discount row on '231'. A failed query shows the
// database error box and counts its part as 0.
double settled_amount_of_document(const QString& document_id, const QString& kind_id);

// The partner's open documents for the receipt/payment kind, in table order:
// audited documents of the kinds of the same money direction whose business
// category begins with 11, 21 or 31, naming the partner as party or as
// settlement party (a repair order only as settlement party, and never one
// held by a batch settlement, order_held_by_settlement), with something
// left open (HJJE − |settled|). settled_now stays empty. Failed queries show the
// database error box; ok is then false and the list holds what was read.
QList<SettlementLine> list_open_documents(const DocumentKind& kind, const QString& partner_id, bool* ok = nullptr);

// Fills settled_now of the lines from the draft rows of the document (cg_sfkmx),
// as positive amounts; lines without a draft row are left as they are.
void fill_settled_from_drafts(QList<SettlementLine>& lines, const QString& document_id);

// Spreads amount + discount over the lines in order when automatic is set
// (each line takes its open amount while the money lasts, then the rest); off,
// the typed amounts are kept. Returns what is left unallocated (negative when
// the typed amounts exceed the money).
double allocate_settlement_amount(QList<SettlementLine>& lines, double amount, double discount, bool automatic);
// "可分配金额： " + the remaining money with two decimals.
QString available_amount_text(double remaining);

// Saves the document as the window's save button does: rights ("01" new, "02"
// existing), the remark only of an audited document (after the question), the
// required fields (left to the caller's balloon through field), the amounts
// ("金额输入有误：" + label), the allocation limit, the unique number; then in one
// transaction the write guard (a stored document must be as the form loaded it:
// not deleted, audited or saved elsewhere since), the header, the kind's
// counter, no line above what its document has open now ("第N行：本次结算超过
// 未结金额！"), the settlement and ledger rows and the partner's balance, and
// the operation-log row. True only when a full save committed; doc.id,
// doc.state and doc.stamp are then the stored ones (the remark of an audited
// document, written behind the same guard, moves doc.stamp and gives false).
// amount_label is the caption of the amount box ("收款金额" or "付款金额").
bool save_receipt_payment_record(ReceiptPayment& doc, ReceiptField& field,
                                 const QString& amount_label = QStringLiteral("收款金额"));

// Reads the header (discount from YHJE, else the '231' row) and the settlement
// rows: from sfkmx for an audited document (open left empty), else from the
// draft rows in cg_sfkmx with the open amount of each settled document. False
// when there is no such document or a query failed (its box shown).
bool load_receipt_payment_record(const QString& document_id, ReceiptPayment& doc);

// Cancels the audit of the stored document in one transaction: right "913" +
// kind + "04" ("对不起，你无权审核/取消单据！"), the write guard against the form's
// loaded record, unaudit_document (which refuses while another kind settles
// this document), then its settlement rows kept as draft rows in cg_sfkmx.
// False when refused or failed, with the database unchanged. The id form takes
// the document as it stands now.
bool unaudit_receipt_payment_record(const LoadedRecord& loaded);
bool unaudit_receipt_payment_record(const QString& document_id);
// That cancel-audit inside the caller's write (the one the window and every
// other road use); a document that is not audited is left as it is.
bool take_back_receipt_payment(const QString& document_id);
