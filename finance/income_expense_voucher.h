#pragma once
// An income or expense voucher (a wxsj row of a kind whose business category
// begins with 3) as its window hands it over: header values and lines as typed.
// Every save posts and audits the voucher; a cancel-audit takes the postings
// back and keeps the lines as draft rows in cg_djfygl. Each save and
// cancel-audit is one checked transaction; none needs a window.
//
// Also what the money vouchers (income/expense and transfers) share: the
// transaction runner, the duplicate-number check and the row messages.

#include "app_frame/document_kind.h"
#include "documents/write_guard.h"
#include "storage/database.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One grid row of a money voucher: a kjkm row (the subject of an income or
// expense line, the account of a transfer line) and an amount. A row with
// neither is empty.
struct VoucherLine {
    QString account_id;  // hidden column 5
    QString code;        // BH, column 1
    QString name;        // MC, column 2
    QString amount;      // column 3, as typed
    QString remark;      // column 4
};

// What every money voucher has: its header row and its lines.
struct VoucherHeader {
    QString id;       // wxsj ID; empty for a new voucher
    QString kind_id;  // klb ID
    QString number;   // BH
    QString date;     // yyyy-mm-dd
    // Item data of the combos; "-1" or "" when nothing is chosen.
    QString handler_id;
    QString account_id;         // the cash or bank account (of a transfer: the paying one)
    QString settlement_method;  // JSFS text
    QString total;              // HJJE: written by the save, two decimals
    QString remark;             // BZ
    QString state;              // SH as stored; "" for a new voucher
    qint64 stamp = 0;           // XGBJ as loaded or last written here
    QString maker;              // ZDYG
    QList<VoucherLine> lines;   // grid rows 1 .. n in order
};

struct IncomeExpenseVoucher : VoucherHeader {
    QString partner_id;  // khsj ID
    QString settled;     // BCJS as typed
};

// The header control a refused save points at with "此信息不能为空,请输入！".
enum class VoucherField { None, Partner, Handler, Account };

// Income kinds (stock direction "进") take subjects under 6051, the others under 6402.
bool is_income_kind(const DocumentKind& kind);
QString subject_class_code(const DocumentKind& kind);

// Saves the voucher. Of an audited voucher only the remark, after the question
// "此单已审核，只能修改[备注]栏，是否继续保存？" ("保存成功！", true). Otherwise
// rights, header, lines and number are checked (each refusal with its message,
// a missing header value left to the caller's balloon through `field`), then in
// one transaction: the header (a new voucher also raises the kind's counter;
// a draft loses its draft lines), one ledger row per line, the money row with
// its settlement row, the partner row and the partner balance; the voucher is
// audited. On success v.id, v.state and v.total hold what was stored; on
// failure the database and v.id are as before.
bool save_income_expense(IncomeExpenseVoucher& v, VoucherField& field);
bool save_income_expense(IncomeExpenseVoucher& v);

// Reads the stored voucher with its lines: the posted ones of an audited voucher,
// the draft ones otherwise; only rows on income and expense subjects are lines.
// False when there is no such voucher or a query failed (its box shown).
bool load_income_expense(const QString& voucher_id, IncomeExpenseVoucher& v);

// Right "913" + kind + "04", then for an audited voucher the question
// "单据已经由【auditor】审核过 ，确定取消审核吗？" and in one transaction, behind
// the write guard against the form's loaded record, unaudit_document and the
// lines as draft rows. True after the commit. The id form takes the voucher as
// it stands now.
bool cancel_audit_income_expense(const LoadedRecord& loaded);
bool cancel_audit_income_expense(const QString& voucher_id);
// The cancel-audit of a stored voucher inside the caller's write (the one its
// window and every other road use): an audited one is read as stored,
// unaudit_document takes its postings back and its lines become draft rows;
// one that is not audited is left as it is.
bool take_back_income_expense(const QString& voucher_id);

// ---- shared by the money vouchers

// True when another voucher of the kind holds the number; number_is_duplicate
// has asked, and on OK the number holds the automatic one. The save stops.
bool voucher_number_refused(const QString& kind_id, QString& number, const QString& own_id);

// "第" + row + "行：" + text.
QString voucher_row_message(int row, const QString& text);

// The amount settled or paid out in a header box: "金额输入有误：" + label for a
// bad number; a non-zero amount needs an account (field Account then).
bool read_header_amount(const QString& text, const QString& label, const QString& account_id, VoucherField& field,
                        double& value);
// The amount of a line, "金额输入有误：第" + row + "行" for a bad number.
std::optional<double> read_line_amount(const VoucherLine& line, int row);

// Loads the voucher's kind and checks the save right ("913" + kind + "01" for a
// new voucher, "02" otherwise), each refusal with its message.
bool voucher_save_allowed(const VoucherHeader& v, DocumentKind& kind);
// The stored voucher as the form loaded it, for the write guard.
LoadedRecord loaded_voucher(const VoucherHeader& v);
// The remark of an audited voucher, after the Yes/No question, behind the
// write guard: true when it was stored ("保存成功！", v.stamp moved on); a failed
// update shows the error box.
bool save_voucher_remark(VoucherHeader& v, const QString& question, const QString& title = QString());
// Inside the save's transaction: inserts the header of a new voucher (with its
// maker, kind and marks, under the number claimed there: the next free one when
// another copy has taken it) and raises the kind's counter, or, when the draft
// is still as the form loaded it (the write guard on record), updates its
// header and deletes its draft lines. record.id receives the voucher's ID.
bool write_voucher_header(FieldValues header, const DocumentKind& kind, LoadedRecord& record, QString& number);
// Posts a checked voucher in one transaction: its header through
// write_voucher_header (id receives the voucher's ID), then `rows` writes the
// rest, and the change stamp moves on. Once committed the voucher takes the ID,
// the number saved, the audited state and the stamp, and the save is logged.
bool post_voucher(VoucherHeader& v, const DocumentKind& kind, const FieldValues& header, QString& id,
                  const std::function<bool()>& rows);
// The header columns of a stored voucher, read from its wxsj row.
void read_voucher_header(const RecordSet& rs, VoucherHeader& v);
// Before a cancel-audit: the right "913" + kind + "04" ("对不起，你无权审核/
// 取消单据！"), a form showing the voucher audited, the voucher read by `load`
// still as the form loaded it (else "此单已被其他电脑修改或删除，请重新打开！"), and
// Yes to the question.
bool cancel_audit_wanted(const LoadedRecord& loaded, const std::function<bool()>& load, const VoucherHeader& v);
// The voucher's lines as draft rows in cg_djfygl.
bool write_draft_lines(const DocumentKind& kind, const VoucherHeader& v, const QString& partner_id);

