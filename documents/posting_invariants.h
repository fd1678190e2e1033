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
//   counterparty table of its kind;
// - every stored transfer's second line set (ZT 'DB') mirrors its lines: per
//   part the same number of lines and the opposite quantity.
// - every account's running balance kjkm.YE equals its opening amount (qc.SL of
//   its ZHID) plus its ledger rows of transfer kinds: only transfers and the
//   opening entry move it;
// - the ledger rows of a transfer sum to 0;
// - an income/expense voucher, receipt, payment or transfer that is not audited
//   has no ledger (djfygl) or settlement (sfkmx) rows;
// - no order is held by a settlement that does not exist (a JSBH naming no
//   stored document, or the mark '厂家结算' without a JSBH);
// - a batch settlement's stored total equals what the repair orders it holds
//   give under its fee switches;
// - the ledger rows of a receipt or payment net to zero (its '101' rows counted
//   negated, as they move the partner's balance);
// - a repair order that is not audited has only the fee rows of its save: ledger
//   rows on the fee subjects of its brand, which total its inspection fee JCF
//   when it has any or is in the multi-fee state ('保内' while 9997_08 is on);
// - every line (wxmx), and so every stock movement, belongs to a document
//   whose header row (wxsj) is there.
// - no document that another document settles is settled beyond its amount
//   (its settlement rows and its discount row against |HJJE|);
// - a payroll month has one salary document;
// - every audited goods document's rows account for its amount: what the
//   accounts and the partner side took is its amount, and equals its revenue
//   (sales and sales returns, whose cost row is the stock value's negated) or
//   the cost of its goods plus the difference on the cost-adjustment subject;
// - the tables triggers keep from the orders (kind counts, state totals, the
//   business summary's day sums) hold what filling them afresh gives;
// - no document line, stock row or ledger row names a part, partner or account
//   that does not exist;
// - no staff member's holding (ygpjkc Qty) is below zero;
// - the stock rows at their value (Qty x Price, each to the cent) are the
//   opening stock plus the stock-value account plus the movements not booked
//   yet, to the cent; a document's cost-adjustment rows (what its stock rows
//   could not keep) stand on the stock-value account and on 成本调整 alike,
//   minus its lines' CBTZ, and so do the remainders booked for single rows;
//   no stock row holds parts at a price below zero;
// - every stock row and every holding holds at cost its opening value plus
//   what each stored line put into it plus the remainders booked for it (on
//   its document, or apart once that is deleted), to the cent.

#include <QMap>
#include <QStringList>

// The stock-value rule allows for the difference an older file brought, which
// the upgrade records (record_inherited_stock_value_at_upgrade); nothing else:
// rows hold cents and the books take the very cents a row moved.

// One text per mismatch; empty when everything agrees. A mismatch the file
// brought from an earlier release (recorded at the first start of this program
// on it) comes last, as "inherited from an older release: " and its text.
QStringList check_posting_invariants();

// What the stock rows hold at cost beyond what the opening stock, the
// stock-value account, the movements not booked yet and
// the recorded inherited difference explain.
double unexplained_stock_value_difference();
// Adds to the first start of this program on a file (once per process) the
// step that records what a database of the older program or of an earlier
// release brings: as an opening adjustment the checker allows for (table
// kcjz_tz), the stock-value difference; item by item (table jcwt), every other
// mismatch the checker then finds, which it names as inherited from then on.
void record_inherited_stock_value_at_upgrade();

// Every running figure the postings keep, by a readable row name ("khsj ID=1
// YE", "pjkc PJID=5 KFID=1 Qty"): YE of the counterparties (khsj, dqpp, ygsj,
// kfsj where they have one) and of the accounts (kjkm), and the figures of every
// stock row (pjkc Qty, Price, Total, JJSL; ygpjkc Qty, Price). A test takes one
// before an audit and compares it with one taken after the cancel-audit.
using RunningFigures = QMap<QString, double>;
RunningFigures snapshot_running_figures();
// One text per figure that differs (a row missing on one side counts as 0);
// empty when the two agree to the cent.
QStringList compare_running_figures(const RunningFigures& before, const RunningFigures& after);
