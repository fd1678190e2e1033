#pragma once
// The invariants the posting routines keep, checked against the whole database
// (tests and benchmarks):
// - every pjkc and ygpjkc quantity (Qty, and JJSL of old-part kinds) equals the
//   opening stock (qc) plus the net of the stored lines (wxmx) of the kinds that
//   count quantity, each line moving its kind's main table by SL and its linked
//   table by -SL; pending repair lines ("待用") move nothing and are left out;
// - every counterparty balance YE (khsj, and dqpp, ygsj, kfsj where they have
//   one) equals its opening balance (qc) plus its audit rows on the partner-side
//   accounts: + the "19" rows, - the "101" rows, each row counted for the
//   counterparty table of its kind.

#include <QStringList>

// One text per mismatch; empty when everything agrees.
QStringList check_posting_invariants();
