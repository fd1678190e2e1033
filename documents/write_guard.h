#pragma once
// The check every save, audit, cancel-audit and delete of a loaded record makes
// inside its write transaction: another window or computer may have changed or
// deleted the record since the form read it.
//
// A form remembers what it read when it loaded the record (read_loaded_record).
// Its write, inside run_checked_transaction, first asks record_unchanged: the row
// must still exist, with the audit state (SH) and the change stamp (XGBJ) the
// form read. If not, the write writes nothing, returns false (rolling back), and
// the operator reads "此单已被其他电脑修改或删除，请重新打开！" once the
// transaction has ended; the form keeps what was typed. After its own writes to
// the row, the write calls step_change_stamp, which moves the stamp on, so that
// every other form that read the record before is refused in turn.
//
// A table without SH (complaints) is checked for existence and stamp only; a
// table without XGBJ for existence and audit state only.
//
// Usage:
//     LoadedRecord next = loaded_;          // the form's copy
//     run_checked_transaction(ctx, msg, [&] {
//         return record_unchanged(next) && write_the_record() && step_change_stamp(next);
//     }) && (loaded_ = next, true);        // keep the new stamp only after COMMIT
// A new record (id empty) passes record_unchanged; after its insert, set
// next.id to the new ID before step_change_stamp (or read_loaded_record after
// the commit).

#include <QString>
#include <QtGlobal>

#include <functional>

struct LoadedRecord {
    QString table;        // wxsj, ts, ...
    QString id;           // the record's ID; empty for a record not saved yet
    QString audit_state;  // SH as read (empty when the table has none or it is empty)
    qint64 stamp = 0;     // XGBJ as read (0 when the table has none)
    bool found = false;   // the row existed when it was read
};

// A document (wxsj row) as a form holds it: its ID (empty for one not saved
// yet), the audit state and change stamp it read.
LoadedRecord loaded_document(const QString& id, const QString& audit_state, qint64 stamp);

// The record as it stands now (outside or inside a transaction): what a form
// keeps when it loads a record. An empty id gives a new record's LoadedRecord.
// A row that does not exist gives found = false. No box is shown (a failed read
// reads as not found).
LoadedRecord read_loaded_record(const QString& table, const QString& id);

// Inside the write transaction: true when the record is new (id empty), or when
// its row still exists with the audit state and change stamp it was loaded with.
// Otherwise shows record_changed_message(table) (held until the
// transaction ends; "此单已被其他电脑审核！" when the record was not audited as
// loaded and is audited now) and returns false; a failed read shows the database error
// box and returns false.
bool record_unchanged(const LoadedRecord& loaded);

// Inside the write transaction, after the record's own writes: moves the row's
// change stamp on by one and reads back its audit state and stamp into loaded.
// False (with a box) when the row is gone or the statement fails: an update that
// changes no row never passes as written. A table without XGBJ only reads the
// state back. Does nothing for an empty id.
bool step_change_stamp(LoadedRecord& loaded);

// "此单已被其他电脑修改或删除，请重新打开！"
QString record_changed_message();
// What record_unchanged and step_change_stamp say of a changed row of the
// table: record_changed_message() for a document (wxsj) or a complaint (ts),
// "此记录已被其他电脑修改或删除，请重新打开！" for any other record (a person).
QString record_changed_message(const QString& table);

// The usage above in one call: run_checked_transaction(context, message) of
// record_unchanged, the writes and step_change_stamp. loaded takes the new
// audit state and stamp only after COMMIT; on any refusal or failure it stays
// as it was. (For a new record, loaded.id is empty and nothing is checked or
// stepped.)
bool run_guarded_write(LoadedRecord& loaded, const QString& context, const QString& message,
                       const std::function<bool()>& writes);
