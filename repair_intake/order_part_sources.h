#pragma once
// Which stock each part row of a repair order takes its part from: the
// warehouse of the order or the parts staff member's holding. The save decides
// it line by line (pick_holding_row, in the line writer); the form shows the
// same decision before the save, so that no line changes its stock unseen.

#include "documents/stock_levels.h"
#include "repair_intake/repair_order_form.h"

#include <QHash>
#include <QList>
#include <QStringList>

// Walks the used rows (已用) of an order in their order and tells, as the line
// writer decides it, whether each takes from the parts staff member's holding.
// A row written again unchanged keeps the source its stored line moved (the
// save pairs them: pair_stored_lines); the stored lines no row keeps give
// their parts back first, to the holding rows they left, wherever those are;
// every other row takes from the holding row pick_holding_row picks out of
// what he holds then, less what the rows before it took.
class HoldingWalk {
public:
    // stored_order_id: the order whose stored lines a save gives back; empty
    // for an order not yet stored.
    HoldingWalk(const RepairOrderForm& form, const QString& stored_order_id);
    // row_index: the row's place in form.parts. False after the error box of a
    // failed query.
    bool takes_from_holding(int row_index, bool& from_holding);

private:
    bool prepare();

    const RepairOrderForm& form_;
    QString stored_order_id_;
    bool prepared_ = false;
    QList<StoredLine> stored_;
    QHash<int, int> paired_;                        // form row -> stored line
    QHash<QString, QList<HeldRow>> held_;           // per part: his rows as the walk leaves them
    QHash<QString, QHash<QString, double>> given_back_;  // per part and warehouse
};

// The source shown for a row taking from the warehouse: its name; from a
// staff member's holding: his name and "持有".
QString warehouse_source_text(const QString& warehouse_name);
QString holding_source_text(const QString& staff_name);

// One text per row of form.parts. An audited order (audit_state 3): each row as
// its stored line moved it. Otherwise a used row (已用) as the save will write it
// (HoldingWalk); a confirmed row (已确认) as its stored line moved it; empty for
// a row without part or pending (待用: it takes nothing yet), and for every row
// while no warehouse or staff member is chosen. Names come from form.shown
// (KFID, YJYGID), else from the records. False after the error box of a failed
// query.
bool part_row_sources(const RepairOrderForm& form, QStringList& sources);
