#pragma once
// Calling numbers and the call table ldrz: the check every handed number passes,
// the call row, and the condition of the call log. No widgets.

#include "storage/sliced_page.h"

#include <QString>
#include <QVariantList>

#include <optional>

// The calling number handed to CallerDisplayWindow before it opens; emptied
// when the window goes.
extern QString g_caller_number;
// khsj.ID of the partner on the caller card; "" when none.
extern QString g_caller_card_customer_id;

// A calling number comes from outside: blanks and "-" are dropped, and what is
// left must be 1 to 20 digits with an optional leading "+". Nothing otherwise.
std::optional<QString> checked_caller_number(const QString& handed);

// Writes the call row (number, business date, clock time HH:mm) outside any
// transaction; the new ID, or -1 after the insert failed (error box shown).
qint64 log_incoming_call(const QString& number);

// The calls of a date range whose number contains a fragment (values
// quoted); the list reads them newest first.
PeriodCondition call_log_condition(const QString& first_day, const QString& last_day, const QString& fragment);
