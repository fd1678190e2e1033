/*
 * Converts between the order form's rows and the stored texts of an order, and computes the totals
 * the fee code reads. Staff lists, other fees and used parts are stored as blank-terminated lists;
 * parameters are stored as a |-joined list. Each decoder drops one trailing empty member. The
 * material and other-fee totals are rounded to money.
 */
#include "repair_intake/repair_order_form.h"

#include "app_frame/datetime.h"
#include "app_frame/money.h"
#include "app_frame/session.h"
#include "storage/database.h"

namespace {

// The members of a blank-terminated list: a trailing blank ends it.
QStringList list_members(const QString& text)
{
    // Only one trailing empty member is dropped; inner empties from doubled blanks remain. For
    // example, "a  b " gives a, empty, b.
    QStringList members = text.split(QLatin1Char(' '));
    if (!members.isEmpty() && members.last().isEmpty())
        members.removeLast();
    return members;
}

} // namespace

QString RepairOrderForm::shown_text(const QString& column) const
{
    // A column present in shown wins even when its shown text is empty.
    return shown.contains(column) ? shown.value(column) : fields.value(column);
}

QString without_blanks(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    out.remove(QChar(0x3000));
    return out;
}

StaffLists encode_staff_lists(const QList<OrderStaffRow>& staff)
{
    StaffLists lists;
    const QString blank = QStringLiteral(" ");
    // Blanks are stripped from each value because the blank is the separator. Every entry, the
    // last included, ends with one blank: IDs A1 and B2 give "A1 B2 ".
    for (const OrderStaffRow& row : staff) {
        lists.ids += without_blanks(row.staff_id) + blank;
        lists.names += without_blanks(row.name) + blank;
        lists.commissions += without_blanks(row.commission) + blank;
        lists.other_commissions += without_blanks(row.other_commission) + blank;
    }
    return lists;
}

QList<OrderStaffRow> decode_staff_lists(const StaffLists& lists)
{
    const QStringList ids = list_members(lists.ids);
    const QStringList names = list_members(lists.names);
    const QStringList commissions = list_members(lists.commissions);
    const QStringList others = list_members(lists.other_commissions);
    QList<OrderStaffRow> rows;
    // WXYID sets the row count; a shorter parallel list gives empty strings for the missing
    // entries.
    for (qsizetype i = 0; i < ids.size(); ++i)
        rows.append({ids[i], names.value(i), commissions.value(i), others.value(i)});
    return rows;
}

QString encode_parameters(const QList<QPair<QString, QString>>& parameters)
{
    QStringList parts;
    for (const auto& [item, content] : parameters)
        parts << item << content;
    return parts.join(QLatin1Char('|'));
}

QList<QPair<QString, QString>> decode_parameters(const QString& text)
{
    QStringList parts = text.split(QLatin1Char('|'));
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    QList<QPair<QString, QString>> pairs;
    // With an odd member count, the last item gets an empty content through value(): "a|1|b" gives
    // (a,1) and (b,"").
    for (qsizetype i = 0; i < parts.size(); i += 2)
        pairs.append({parts[i], parts.value(i + 1)});
    return pairs;
}

QString encode_other_fees(const QList<OrderOtherFee>& fees)
{
    QString text;
    for (const OrderOtherFee& fee : fees)
        text += without_blanks(fee.name) + QLatin1Char('-') + without_blanks(fee.amount) + QLatin1Char(' ');
    return text;
}

QList<OrderOtherFee> decode_other_fees(const QString& text)
{
    QList<OrderOtherFee> fees;
    for (const QString& entry : list_members(text)) {
        // The split is at the last dash, so "x-y-12" gives name x-y and amount 12. A doubled dash
        // carries the amount's sign: "x--5" gives name x and amount -5.
        const qsizetype dash = entry.lastIndexOf(QLatin1Char('-'));
        // An entry without a dash is a name with no amount.
        if (dash < 0) {
            fees.append({entry, QString()});
            continue;
        }
        QString amount = entry.mid(dash + 1);
        qsizetype name_end = dash;
        if (dash > 0 && entry[dash - 1] == QLatin1Char('-')) {
            amount.prepend(QLatin1Char('-'));
            name_end = dash - 1;
        }
        fees.append({entry.left(name_end), amount});
    }
    return fees;
}

bool counts_as_material(const OrderPartRow& row)
{
    const QString state = row.state();
    return state == QString::fromUtf16(kLineUsed) || state == QString::fromUtf16(kLineConfirmed);
}

QString encode_used_parts(const QList<OrderPartRow>& parts)
{
    QString text;
    for (const OrderPartRow& row : parts)
        if (!row.part_id.isEmpty() && counts_as_material(row))
            text += row.cell("BH") + QLatin1Char(':') + row.cell("MC") + QLatin1Char(' ');
    return text;
}

double other_fee_total(const QList<OrderOtherFee>& fees)
{
    double sum = 0;
    for (const OrderOtherFee& fee : fees)
        sum += text_to_number(fee.amount);
    return round_money(sum);
}

double material_total(const QList<OrderPartRow>& parts)
{
    double sum = 0;
    for (const OrderPartRow& row : parts)
        if (!row.part_id.isEmpty() && counts_as_material(row))
            sum += round_money(text_to_number(row.cell("SL")) * text_to_number(row.cell("DJ")));
    return round_money(sum);
}

bool is_valid_date_text(const QString& text)
{
    return is_storable_datetime(text_to_datetime(text));
}

QString order_line_date(const QString& finish_time, const QString& intake_time)
{
    const QString& source = is_valid_date_text(finish_time) ? finish_time : intake_time;
    return date_to_text(text_to_datetime(source), 0);
}

QString cancel_date_for_state(const QString& state)
{
    // The cancel date comes from the session's business date, not from the clock.
    return state == QStringLiteral("取消") ? date_to_text(g_business_date, 0) : QString();
}
