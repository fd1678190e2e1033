#pragma once
// A transfer voucher (a wxsj row of a kind whose business category begins with
// 5): money taken out of the paying account of the header and put into the
// accounts of its lines. Every save posts and audits it: an out row of −amount
// on the paying account, one row per line, and the running balances kjkm.YE of
// those accounts moved by the same signed amounts. A cancel-audit takes every
// posted row and its balance change back and keeps the lines as draft rows.

#include "finance/income_expense_voucher.h"

#include <QList>
#include <QString>

struct TransferVoucher : VoucherHeader {
    QString amount;        // BCJS: the amount paid out, as typed
    QString spare_id;      // GDID
    QString spare_text;    // GDBH
    bool reversed = false;  // BY2 'T'
};

// Saves the voucher. Of an audited voucher only the remark, after the question
// "此单已审核，只能修改[摘要]栏，是否继续保存？"; that returns false. Otherwise
// rights, handler, paying account, lines, totals and number are checked (each
// refusal with its message, a missing header value left to the caller's balloon
// through `field`), then one transaction writes the header (a new voucher also
// raises the kind's counter; a draft loses its draft lines), the out row, the
// line rows and the balances, audited. On success v.id, v.state and v.total hold
// what was stored; on failure the database and v.id are as before.
bool save_transfer(TransferVoucher& v, VoucherField& field);
bool save_transfer(TransferVoucher& v);

// Reads the stored voucher and its lines (the rows with a positive amount: the
// posted ones of an audited voucher, the draft ones otherwise). False when there
// is no such voucher or a query failed (its box shown).
bool load_transfer(const QString& voucher_id, TransferVoucher& v);

// Right "913" + kind + "04", then for an audited voucher the question and in one
// transaction, behind the write guard against the form's loaded record,
// unaudit_document, every account balance moved back by the voucher's own
// rows, and the lines as draft rows. True after the commit. The id form takes
// the voucher as it stands now.
bool unaudit_transfer(const LoadedRecord& loaded);
bool unaudit_transfer(const QString& voucher_id);
// That cancel-audit inside the caller's write (the one the window and every
// other road use): an audited voucher is read as stored, its rows go, every
// account balance moves back by exactly what its rows moved, and its lines
// become draft rows; a voucher that is not audited is left as it is.
bool take_back_transfer(const QString& voucher_id);
