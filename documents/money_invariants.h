#pragma once
// The invariants of the money vouchers, part of check_posting_invariants:
// - every account's running balance kjkm.YE equals its opening amount (qc.SL of
//   its ZHID) plus the ledger rows of transfer kinds on it: only transfers and
//   the opening entry move it;
// - the ledger rows of a transfer sum to 0;
// - an income/expense voucher, receipt, payment or transfer that is not audited
//   has no ledger (djfygl) or settlement (sfkmx) rows.

#include <QStringList>

// Appends one text per mismatch.
void check_money_voucher_invariants(QStringList& problems);
