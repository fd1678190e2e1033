#pragma once
// Complaint and rework records (table ts, kinds 35 and 36): the penalty columns,
// the rework chain of an order, the penalty total of one staff member, and the
// insert/update of a record. No widgets.

#include <QList>
#include <QString>
#include <QStringList>

// Hand-over and state of ComplaintWindow that only this subsystem shares.
extern QString g_complaint_order_id;      // wxsj.ID the record is about
extern QString g_rework_origin_order_id;  // first order of the rework chain (LSID)
extern QStringList g_complaint_penalties; // CHMX of the loaded record split at " "

inline constexpr const char* kComplaintKind = "35";
inline constexpr const char* kReworkKind = "36";

// One row of the service-staff grid: the staff ID and the penalty as typed.
struct PenaltyRow {
    QString staff_id;
    QString penalty;
};

// CHYGID, CHMX and CHHJ of a record.
struct PenaltyColumns {
    QString staff_ids;  // every trimmed ID followed by one blank
    QString penalties;  // every trimmed penalty, as typed, followed by one blank
    QString total;      // sum of the penalties (non-numbers count 0), two decimals; "" without rows
};
PenaltyColumns build_penalty_columns(const QList<PenaltyRow>& rows);

// Splits a blank-separated list written with a trailing blank: the members
// between blanks, empty ones included; nothing after the last blank.
QStringList split_blank_list(const QString& text);

// The penalties a record gives the staff member: the sum of the CHMX entries at
// the positions where CHYGID names the member (non-numbers count 0). names_member
// tells whether the member is named at all.
double staff_penalty(const QString& staff_ids, const QString& penalties, const QString& staff_id,
                     bool* names_member = nullptr);

// One row of the rework history: the order and the date of the record that
// created it (for the chain's first order: the date of the record that created
// the current order).
struct ReworkHistoryEntry {
    QString order_id;
    QString date;
};

// The rework chain of an order within one kind. origin receives the chain's
// first order: the LSID of the record whose save created the order, else the
// order itself. The entries are that first order (only when the order was
// created by a record) followed by the XID of every record of the chain, in
// table order; records without a new order add nothing. False after a failed
// query (the database error box "ts" has been shown); what was read is kept.
bool rework_chain(const QString& order_id, const QString& kind_id, QString& origin,
                  QList<ReworkHistoryEntry>& entries);

// The columns of a record as the window writes them.
struct ComplaintRecord {
    QString number;          // BH
    QString received;        // RQ
    QString order_id;        // WXID
    QString origin_order_id; // LSID (insert only)
    QString new_order_id;    // XID (insert only)
    QString kind_id;         // KID (insert only)
    QString category;        // LB
    QString receiver_id;     // YGID
    QString handler_id;      // CLYGID
    QString cause;           // CSYY
    QString report;          // FYNR
    QString handling;        // CLFF
    QString handled;         // CLRQ
    PenaltyColumns penalties;
    QString remark;          // BZ
    QString maker;           // ZDYG (insert only)
    QString made;            // ZDRQ (insert only)
    qint64 stamp = 0;        // XGBJ as the window loaded it (update only)
};

// Inserts the record, steps the kind's number counter and writes the operation
// log row (log_prefix and the number the record was saved under, when the
// prefix is not empty; another computer may have taken the number shown, so the
// save takes the next free one) in one transaction. An operator limited to his
// own orders (90010) writes records about his own orders only (asked inside
// the write, own_order_allowed). On success new_id holds the row ID. On any
// failure the transaction is rolled back, the box has been shown and nothing
// is written.
bool insert_complaint(const ComplaintRecord& record, QString& new_id, const QString& log_prefix = QString());
// Rewrites the editable columns of the row, with the operation log row
// (log_prefix and the record's number, when the prefix is not empty) in the same
// transaction; KID, ZDYG, ZDRQ, LSID and
// XID keep their stored values; 90010 is asked as the insert asks it. False
// after the error box "ts", and, writing
// nothing, when the record was deleted or saved elsewhere since the window
// loaded it (record.stamp; write_guard.h).
bool update_complaint(const ComplaintRecord& record, const QString& id, const QString& log_prefix = QString());
