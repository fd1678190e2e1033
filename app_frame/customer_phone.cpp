/*
 * Builds the SQL expression for a customer's phone: the telephone, else the mobile.
 */
#include "app_frame/customer_phone.h"

QString customer_phone_sql(const QString& prefix)
{
    return QStringLiteral("case when ifnull(%1GDDH,'')='' then %1YDDH else %1GDDH end").arg(prefix);
}
