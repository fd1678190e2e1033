#pragma once
// Account books without widgets: the opening amounts in qc, the balance of an
// account or subject (opening amount + its ledger rows), the postings of a
// subject over a period, the rows of the account ledger, the accounts an
// operator may not see, and the checks the money windows share.
//
// Every balance the finance windows show is computed here from the ledger rows;
// the running total kjkm.YE is never shown.

#include "app_frame/document_kind.h"
#include "app_frame/money.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct LoadedRecord;

// Hand-over to the account ledger (besides g_ledger_condition and the date
// range of the date dialog): the account's kjkm.ID and its opening amount.
extern QString g_ledger_account_id;
extern QString g_ledger_opening_amount;

// The sum of one qc column over the rows whose key column holds the value, as a
// number text; empty when no row matches or the query fails (no message). Field
// and key must be columns of qc.
QString sum_opening_field(const QString& field, const QString& key_column, const QString& key_value);

// The opening figure of a subject (subject_opening_amount: what the opening
// entry typed for it, and for 39, 19 and 101 the opening stock at cost and the
// partners' opening receivables and payables) as a number text; empty when
// there is none (or it cannot be read), which counts 0.
QString subject_opening_text(const QString& id);

// Opening figure + every ledger row (djfygl.JE) of the kjkm row of that ID, no
// date limit, as a number text without fixed decimals. A failed ledger query
// shows the database error box and the opening amount stands alone.
QString subject_balance(const QString& id);
// The same for the account of that code (BH).
QString account_balance(const QString& code);

// The sum of the subject's ledger amounts from the start day (yyyy-mm-dd) to the
// end (yyyy-mm-dd 23:59), as the database returns it; empty without rows. A
// failed query shows the database error box and gives an empty text.
QString sum_subject_postings(const QString& subject_id, const QString& from, const QString& to);

// Sets the hand-over of the account ledger for one account and the date range
// the date dialog left (g_date_range_from, g_date_range_to).
void hand_over_ledger(const QString& account_id);

// One line of the account ledger.
struct LedgerLine {
    QString id;       // djfygl.ID
    QString date;     // RQ
    QString number;   // BH of the document; empty when it is missing
    QString kind;     // name of the document kind
    QString account;  // name of the account
    QString handler;  // name of the document's handler
    double amount = 0;
    QString note;     // the row's own note (BZ): what a cost adjustment is, the document a deleted one was
};

struct AccountLedger {
    double balance_before = 0;  // opening amount + the rows before the period
    QList<LedgerLine> lines;    // the rows of the period, oldest posting first
    double total = 0;           // net of the period's rows
};

// The ledger of an account from the start day (yyyy-mm-dd) to the end text
// (yyyy-mm-dd 23:59); the opening amount is a number text (empty counts 0).
// Failed queries show the database error box and leave their part empty. A row
// whose document is gone shows no kind (its note says what it was).
AccountLedger read_account_ledger(const QString& account_id, const QString& from, const QString& to,
                                  const QString& opening_amount);

// The kjkm IDs the operator is refused by "912" + ID + "=0".
QSet<QString> refused_account_ids();

// A money kind may be used by its window: a kind of category 4101 must post
// account amounts, else "收付类单据，必须核算帐户金额！" (title "单据设置出错").
bool validate_money_kind(const DocumentKind& kind);

// The remark (BZ) of an audited money document, the only column its form may
// still change, written behind the write guard on record (which then takes the
// new stamp). A failed update shows the error box "wxsj" with message.
bool write_audited_remark(LoadedRecord& record, const QString& remark, const QString& message = QString());
