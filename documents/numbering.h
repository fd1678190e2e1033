#pragma once
// Numbers of documents and of the numbered master tables, made from the klb row
// of their kind: prefix DM, NumberPattern BMFS (date part, separator, counter
// placeholder such as "[0000]") and counter NO. The date is always the business
// date of the session, never the clock.
//
// A key is a kind ID (a number above 0) or the KMC of a numbered master table
// ("khsj", "pjsj", "kfsj", "ygsj", "dqxh"). Kinds of XT "1" number their wxsj
// rows, XT "3" their ts rows, any other XT the whole table named by KMC.

#include "storage/database.h"

#include <QString>

class QLineEdit;

// Fills the date tokens of the pattern (yyyy, yy, mm, m, dd, d; any letter case)
// with the business date and upper-cases its Latin letters; mode 0 also puts
// serial 1 into the counter placeholder, other modes keep it. The pattern
// receives the result; returns prefix + pattern.
QString expand_number_pattern(QString& pattern, const QString& prefix, int mode);

// The next free number of the kind, prefix included; "" after a database error
// (the error box has been shown). A serial is taken when any record of the scope
// ends with it, whatever its date part; skipping taken serials raises NO.
QString next_document_number(const QString& key);

// True when the number is the last one next_document_number gave this copy for
// the key: a new record showing it is not asked about a taken number, since
// another copy may have saved it meanwhile; its save claims the next free one.
bool number_drawn_here(const QString& key, const QString& number);

// The number check of a new record inside the save's write transaction, just
// before the insert: when a record of the scope already holds the number
// (another copy saved it since it was drawn or checked), the number becomes the
// next free one. False after a database error box.
bool claim_document_number(const QString& key, QString& number);

// True when another record of the kind's scope than own_id ("" for a new record)
// holds the number in the box in the given column (normally "BH"); a new
// record's number drawn here (number_drawn_here) is left to the save. It then has
// asked "编号不能重复，…" and, on OK, put a generated number into the box; either
// way the box has the focus and the caller abandons the save.
// The check of number_is_duplicate without a box: true when another record of
// the kind's scope than own_id holds the number in the column. Asks nothing.
bool number_taken(const QString& key, const QString& field, const QString& number, const QString& own_id);

bool number_is_duplicate(const QString& key, const QString& field, QLineEdit* number_box, const QString& own_id);

// The counter step of every save of a new numbered record, run inside the
// saver's transaction after the insert: NO + 1 and RQ = business date on the
// kind's row. On failure shows the error box (context klb, the given message)
// and returns false; the caller rolls back.
bool advance_number_counter(const QString& key, const QString& message = QStringLiteral("数据更新出错啦！"));

// The insert of a new numbered record inside the save's write transaction: its
// number (the BH value) claimed with claim_document_number and put back into
// values, the row inserted, new_id set, and the counter step. False after an
// error box; the caller rolls back.
bool insert_numbered_record(const QString& key, const QString& table, FieldValues& values, QString& new_id,
                            const QString& message = QStringLiteral("数据更新出错啦！"));
// The BH value of the values; empty when they hold none.
QString number_in(const FieldValues& values);
