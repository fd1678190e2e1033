#pragma once
// The change log of a repair order save: one operation-log row that names the
// order number and every watched box whose value differs from the value it was
// loaded with, as label:{old>>new}, then the repairmen and their commissions.

#include "repair_intake/repair_order_form.h"

// When a watched box's change is written.
enum class ChangeCondition {
    Always,
    ValidDate,  // the new value is a date
    Money,         // an amount: compared as money, not as text
    MoneyNotZero,  // an amount, written only when the new one is not zero
};

// One watched box: its label, loaded (tag) value, new value, condition.
struct ChangeEntry {
    QString label;
    QString loaded;
    QString value;
    ChangeCondition condition = ChangeCondition::Always;
};

// The watched boxes of the form, in the order the log writes them (the order
// number first is not among them).
QList<ChangeEntry> watched_entries(const RepairOrderForm& form);

// The log text: the mode, "：", the number entry, the changed entries, the
// repairmen entries.
QString repair_order_change_text(const RepairOrderForm& form);

// Writes the text to the operation log for the order, inside the save's
// transaction; false when the row could not be written (the save rolls back).
bool record_repair_order_changes(const RepairOrderForm& form, const QString& order_id);
