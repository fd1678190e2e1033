#pragma once
// Ledger rows (djfygl, drafts in cg_djfygl), settlement rows (sfkmx, drafts in
// cg_sfkmx) and the running balances YE of counterparties and accounts. The
// routines run inside their caller's transaction and neither begin nor end one;
// false means a statement failed and the caller must roll back.

#include "app_frame/document_kind.h"
#include "storage/chart_subjects.h"

#include <QString>

#include <functional>
#include <optional>

// The kjkm rows that postings name directly; the value is the row's ID.
enum class FixedAccount {
    PartnerIn = 19,        // open amount of a document whose money comes in
    PartnerOut = 101,      // open amount of a document whose money goes out
    Discount = 231,        // discount granted: counted as settled without money
    RepairRevenue = 212,
    RepairCost = 228,
    SalesRevenue = 213,
    SalesCost = 229,
    StockValue = 39,
    SalaryExpense = 257,   // posted by the payroll
};

QString fixed_account_id(FixedAccount account);

// The opening figure of a subject (kjkm ID) as the opening entry (qc) sets it,
// without ledger rows: the opening amount typed for an account (SL of its ZHID
// rows); for the stock-value account (39) also the opening stock at cost (each
// part row's quantity x cost price, as the stock row it set holds them); for
// the partner-side accounts the partners' openings: their receivables (positive
// SL) on 19, their payables (negative SL, as a positive amount) on 101. A
// subject's balance is this plus its ledger rows. nullopt when qc cannot be read.
std::optional<double> subject_opening_amount(const QString& subject_id);

// The fee subjects of a repair order: the kjkm rows shared by every brand (QC
// '<共用品牌会计科目>') and those of the order's brand (QC '<' + brand ID + '>').
// The order's save posts the fees the operator typed on them; they are the
// order's own rows, which its audit neither writes nor takes back.
inline const QString kSharedFeeSubjectMark = QStringLiteral("<共用品牌会计科目>");
QString brand_fee_subject_mark(const QString& brand_id);
// The condition on djfygl.ZHID that picks the fee subjects of a brand; binds
// kSharedFeeSubjectMark and brand_fee_subject_mark(brand) in this order.
inline const QString kFeeSubjectCondition =
    QStringLiteral("ZHID in (select cast(ID as text) from kjkm where QC=? or QC=?)");
// A repair-order kind (business category 11..), whose save writes fee rows.
bool is_repair_order_kind(const DocumentKind& kind);

// False for the account ID of a box where none is chosen: -1 (what an
// unselected combo gives) or the empty text.
bool is_account_chosen(const QString& account_id);

// The discount an audit posted for a document stored before its save kept the
// discount (wxsj.YHJE empty): the amount of its first row on the discount
// account, as a positive number; 0 when there is none. nullopt when the rows
// could not be read (the error box shown).
std::optional<double> audited_discount(const QString& document_id, const QString& kind_id);

// Adds one ledger row (DJID, ZHID, DWID, YGID, KFID, KID, RQ, BZ, JE) to
// djfygl, or to the draft table cg_djfygl. Only the kind's ID is used.
bool add_ledger_row(const DocumentKind& kind, const QString& document_id, const QString& date,
                    const QString& partner_id, const QString& staff_id, const QString& account_id,
                    const QString& warehouse_id, const QString& amount, const QString& note,
                    const QString& table = QStringLiteral("djfygl"));

// Moves a balance column of one row: adds the amount for direction "进",
// subtracts it otherwise. A row that does not exist, like a failed statement,
// shows the error box and gives false.
bool adjust_balance(const QString& table, const QString& row_id, const QString& column, const QString& amount,
                    const QString& direction);

// Runs the writes of a document save, audit or cancel-audit as one
// transaction: BEGIN and COMMIT checked, and any failure rolled back. A failing
// step has shown its own box; a failed BEGIN or COMMIT shows the database error
// box (wxsj, "数据保存出错啦！"). True only after COMMIT.
bool run_document_transaction(const std::function<bool()>& step);

// The operation log row of a saved document: "保存单据 <kind name> 单号：number".
// Written inside the save's transaction; false when it failed (roll back).
bool log_document_saved(const DocumentKind& kind, const QString& number);

// The chart's row of a subject found by its code (kjkm ID in subject). A chart
// that lacks it (a database of an older release not upgraded yet) gets it
// here, as the shipped chart holds it. False after the error box.
bool chart_subject(const ChartSubject& wanted, QString& subject);
