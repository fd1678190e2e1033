#pragma once
// A repair order as its window holds it when it opens for a new order, for the
// tests that save orders without the window: the repair tests, the statistics
// tests and the small shop of the program-wide tests; and the session they
// save in.

#include "repair_intake/repair_order_form.h"

#include <QDate>
#include <QString>

// The session a login with every right leaves (the operator guard aside):
// operator 张三 as the staff member, the business day, the default settings,
// the repair kind (1) as the repair order's and no rework pending.
void start_full_rights_session(const QString& staff, const QDate& business_day);

// The header a new order opens with: the next number of the repair kind (1),
// taken in on 2026-03-05 09:30 for 王小明 (13800000000), waiting for repair
// (待修), out of warranty, nothing finished or handed back, no typed
// commission, taken in by the staff member; and the part grid's columns.
// Callers set the warehouse, the parts staff, fees and part rows.
RepairOrderForm new_repair_order(const QString& staff);

// A part row in use (已用): the part with its code and name, the quantity at
// the price.
OrderPartRow used_part_row(const QString& part, const QString& code, const QString& name, const QString& quantity,
                           const QString& price = QStringLiteral("50"));
