/*
 * Decides whether a batch settlement holds a repair order. The SQL condition is checked for one
 * stored order, and a guard turns that answer into a go-ahead or a refusal with a message.
 */
#include "documents/settlement_hold.h"

#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"

// Each %1 is replaced by the alias, so both the JSBH and the self-exclusion test read the same
// row; an order whose JSBH names itself is not held.
QString held_by_settlement_condition(const QString& order)
{
    // JSBH is text and ID an integer: the comparison takes the text as a
    // number, so '' and NULL name nothing.
    return QStringLiteral("exists (select 1 from wxsj held_by where held_by.ID=%1.JSBH and held_by.ID<>%1.ID)")
        .arg(order);
}

std::optional<bool> order_held_by_settlement(const QString& order_id)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ") + held_by_settlement_condition(QStringLiteral("o"))
                     + QStringLiteral(" from wxsj o where o.ID=?"),
                 {order_id})) {
        show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询失败！"));
        return std::nullopt;
    }
    // A missing order gives no row and reads as not held.
    return rs.next() && rs.number(0) != 0;
}

bool outside_batch_settlement(const QString& order_id, const QString& message)
{
    const std::optional<bool> held = order_held_by_settlement(order_id);
    // A read failure refuses, with the database error box already shown.
    if (!held)
        return false;
    if (!*held)
        return true;
    show_message(message);
    return false;
}
