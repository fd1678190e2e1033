#pragma once
// The one way lists and pickers show a customer's phone.

#include <QString>

// The phone of a row of a table with GDDH (telephone) and YDDH (mobile), as
// every list and picker shows it: the telephone, or the mobile when the
// customer gave no telephone. prefix is the table's alias with its dot, or empty.
QString customer_phone_sql(const QString& prefix = QString());
