/*
 * Builds, for tests that save repair orders without opening the window, the session globals a
 * full-rights login would set and a repair-order form filled as the window fills a new one.
 * start_full_rights_session must run before new_repair_order, because drawing the order's number
 * and loading its kind go through the open database and session.
 */
#include "app_frame/tests/support/shop/new_repair_order.h"

#include "app_frame/datetime.h"
#include "app_frame/document_kind.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "documents/numbering.h"

void start_full_rights_session(const QString& staff, const QDate& business_day)
{
    // Writes the session globals directly. The rights text is computed once and serves as both the
    // full and the current rights. Unlike log_in_as, this does not start the operator guard.
    g_operator_name = QStringLiteral("张三");
    g_operator_id = staff;
    g_full_rights_text = full_rights_text();
    g_operator_rights = g_full_rights_text;
    g_business_date = make_datetime(business_day);
    g_settings = kDefaultSettings;
    g_repair_order_kind = QStringLiteral("1");
    g_rework_pending = 0;
}

RepairOrderForm new_repair_order(const QString& staff)
{
    const QString kind = QStringLiteral("1");
    RepairOrderForm form;
    form.kind = load_document_kind(kind);
    // Shorthand that writes each header value into the form by its column code.
    const auto set = [&](const char* column, const QString& value) { form.set_field(column, value); };
    // Drawn as the window draws it when it opens for a new order.
    set("BH", next_document_number(kind));
    set("RQ", QStringLiteral("2026-03-05 09:30"));
    set("KHXM", QStringLiteral("王小明"));
    set("YDDH", QStringLiteral("13800000000"));
    set("HHZT", QStringLiteral("待修"));
    set("BX", QStringLiteral("过保"));
    set("WGRQ", QStringLiteral("0000-00-00 00:00"));
    set("FJRQ", QStringLiteral("0000-00-00 00:00"));
    set("YGID", staff);
    set("ZDSX", QStringLiteral("假"));
    form.line_fields = {QStringLiteral("ID"), QStringLiteral("BH"), QStringLiteral("MC"), QStringLiteral("SL"),
                        QStringLiteral("DJ"), QStringLiteral("JE"), QStringLiteral("ZT"), QStringLiteral("JJRK"),
                        QStringLiteral("ID")};
    return form;
}

OrderPartRow used_part_row(const QString& part, const QString& code, const QString& name, const QString& quantity,
                           const QString& price)
{
    OrderPartRow row;
    row.part_id = part;
    // Only the code, name, quantity, price and state cells are filled. ID, JE and JJRK stay empty
    // for the saving code or the caller to supply.
    row.cells = {{QStringLiteral("BH"), code},
                 {QStringLiteral("MC"), name},
                 {QStringLiteral("SL"), quantity},
                 {QStringLiteral("DJ"), price},
                 {QStringLiteral("ZT"), QStringLiteral("已用")}};
    return row;
}
