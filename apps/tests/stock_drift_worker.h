#pragma once
// A copy of the program that saves, saves again, audits, cancels the audit of
// and deletes goods documents of every kind and repair orders on the test
// shop's two empty parts, reading after every operation what the stock rows
// hold beyond the books ("V <difference>" on stdout). It stops after the given
// number of operations or seconds and exits 5 when the rows and the books
// ever stood apart. The stock-drift test runs several at once on one file.

#include <QString>

#include <functional>

int run_stock_drift_worker(unsigned seed, const QString& run, int operations, int seconds);

// The same steps in this process, for the given number of operations (or
// seconds): after each, after is told what the step did and stops the run by
// giving false. alone: no other copy writes the file, so a document saved
// again unchanged is checked to move no stock row, balance or ledger row
// (failures go to after as "unchanged save moved: ..."). False when after
// stopped it.
bool run_stock_steps(unsigned seed, const QString& run, int operations, int seconds, bool alone,
                     const std::function<bool(const QString& what)>& after);

// The parts the workers move: no stock, purchase price 25.
inline const QString kDriftParts[2] = {QStringLiteral("11"), QStringLiteral("12")};
inline const QString kDriftWarehouse = QStringLiteral("2");
// The maker whose loans (厂家借件) the steps take in.
inline const QString kDriftMaker = QStringLiteral("1");
