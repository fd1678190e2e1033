#pragma once
// Which stock each part row of a repair order takes its part from: the
// warehouse of the order or the parts staff member's holding. The save decides
// it line by line (holding_table_for); the form shows the same decision before
// the save, so that no line changes its stock unseen.

#include "repair_intake/repair_order_form.h"

#include <QHash>
#include <QStringList>

// Walks the used rows (已用) of an order in their order and tells, as the line
// writer decides it, whether each takes from the parts staff member's holding:
// per part, what the stored order's lines took from his holding (a save gives
// that back first) counts as held beside the holding row, less what the rows
// before take from it. The stock check and the form's sources walk alike.
class HoldingWalk {
public:
    // stored_order_id: the order whose stored lines a save gives back; empty
    // for an order not yet stored.
    HoldingWalk(const RepairOrderForm& form, const QString& stored_order_id);
    // False after the error box of a failed query.
    bool takes_from_holding(const OrderPartRow& row, bool& from_holding);

private:
    const RepairOrderForm& form_;
    QString stored_order_id_;
    QHash<QString, double> held_beside_;
};

// The source shown for a row taking from the warehouse: its name; from a
// staff member's holding: his name and "持有".
QString warehouse_source_text(const QString& warehouse_name);
QString holding_source_text(const QString& staff_name);

// One text per row of form.parts. An audited order (audit_state 3): each row as
// its stored line moved it. Otherwise a used row (已用) as the save will write it,
// the rows in order (a row takes from the holding when what the staff member
// holds, with what the stored order's lines took from it and a save gives back,
// less what the rows before it take, covers its quantity; else from the
// warehouse); a confirmed row (已确认) as its stored line moved it; empty for a
// row without part or pending (待用: it takes nothing yet), and for every row
// while no warehouse or staff member is chosen. Names come from form.shown
// (KFID, YJYGID), else from the records. False after the error box of a failed
// query.
bool part_row_sources(const RepairOrderForm& form, QStringList& sources);
