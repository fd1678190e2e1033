#pragma once
// Which stock each part row of a repair order takes its part from: the
// warehouse of the order or the parts staff member's holding. The form shows
// what the save decides: both ask the line writer's one routine
// (plan_order_part_sources), so that no line changes its stock unseen.

#include "repair_intake/repair_order_form.h"

#include <QStringList>

// The source shown for a row taking from the warehouse: its name; from a
// staff member's holding: his name and "持有".
QString warehouse_source_text(const QString& warehouse_name);
QString holding_source_text(const QString& staff_name);

// One text per row of form.parts. An audited order (audit_state 3): each row as
// its stored line moved it. Otherwise a used row (已用) as the save, run now,
// would take it (plan_order_part_sources); a confirmed row (已确认) as its stored
// line moved it; empty for a row without part or pending (待用: it takes nothing
// yet), and for every row while no warehouse or staff member is chosen. Names
// come from form.shown (KFID, YJYGID), else from the records. False after the
// error box of a failed query.
bool part_row_sources(const RepairOrderForm& form, QStringList& sources);
