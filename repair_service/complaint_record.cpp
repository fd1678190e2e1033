/*
 * Shared logic of complaint and rework records in ts. It splits the blank-separated lists of
 * penalised staff and amounts, builds those lists from rows, sums one member's penalties, traces a
 * rework's chain of orders, and inserts or updates a record inside a checked transaction or a
 * guarded write. CHYGID and CHMX hold parallel lists, each item followed by a blank, so an ID and
 * its amount are matched by position.
 */
#include "repair_service/complaint_record.h"

#include "app_frame/money.h"
#include "app_frame/operation_log.h"
#include "app_frame/stored_records.h"
#include "documents/document_rights.h"
#include "documents/numbering.h"
#include "documents/write_guard.h"
#include "storage/database.h"

QString g_rework_origin_order_id;
QStringList g_complaint_penalties;

namespace {

const QString kQueryFailed = QStringLiteral("数据查询出错啦！");

} // namespace

QStringList split_blank_list(const QString& text)
{
    // Only one trailing empty part is dropped: "7 9 " gives ["7","9"], "" gives an empty list, and
    // "7  9" keeps an empty middle item.
    QStringList parts = text.split(QLatin1Char(' '));
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    return parts;
}

PenaltyColumns build_penalty_columns(const QList<PenaltyRow>& rows)
{
    PenaltyColumns out;
    // No rows leaves the IDs, amounts and total all empty.
    if (rows.isEmpty())
        return out;
    double total = 0;
    // Rows (7,"20") and (9," 5") give IDs "7 9 ", amounts "20 5 " and total money_text(25).
    for (const PenaltyRow& row : rows) {
        const QString penalty = row.penalty.trimmed();
        out.staff_ids += row.staff_id.trimmed() + QLatin1Char(' ');
        out.penalties += penalty + QLatin1Char(' ');
        total += text_to_number(penalty);
    }
    out.total = money_text(total);
    return out;
}

double staff_penalty(const QString& staff_ids, const QString& penalties, const QString& staff_id,
                     bool* names_member)
{
    const QStringList ids = split_blank_list(staff_ids);
    const QStringList amounts = split_blank_list(penalties);
    const QString wanted = staff_id.trimmed();
    double sum = 0;
    bool named = false;
    for (qsizetype j = 0; j < ids.size(); ++j) {
        // An empty wanted ID never matches, so it yields 0 and not named. A repeated ID is summed
        // each time, and an ID without an amount at its position counts as named but adds nothing.
        if (wanted.isEmpty() || ids[j].trimmed() != wanted)
            continue;
        named = true;
        if (j < amounts.size())
            sum += text_to_number(amounts[j].trimmed());
    }
    if (names_member)
        *names_member = named;
    return sum;
}

// If order C is the new order of a rework whose original is A, the first query finds that row and
// sets origin to A; the second then lists every new order made from A. For example, from A to B
// and then C, the result is [A, B, C], each with the date of its ts row. If C was never a rework's
// new order, origin stays C.
bool rework_chain(const QString& order_id, const QString& kind_id, QString& origin,
                  QList<ReworkHistoryEntry>& entries)
{
    entries.clear();
    origin = order_id;
    bool ok = true;
    {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select LSID, RQ from ts where XID=? and KID=? order by ID"), {order_id, kind_id})) {
            show_db_error(QStringLiteral("ts"), kQueryFailed);
            // The chain is still read from order_id after this failure, but false is returned.
            ok = false;
        } else if (rs.next()) {
            origin = rs.text(0);
            entries.append({origin, rs.text(1)});
        }
    }
    RecordSet rs;
    if (!rs.open(QStringLiteral("select XID, RQ from ts where LSID=? and KID=? order by ID"), {origin, kind_id})) {
        show_db_error(QStringLiteral("ts"), kQueryFailed);
        return false;
    }
    // Rows without a new order are left out of the chain.
    while (rs.next())
        if (!rs.text(0).trimmed().isEmpty())
            entries.append({rs.text(0), rs.text(1)});
    return ok;
}

namespace {

// The columns written by both insert and update; KID, maker, make date, LSID and XID are set only
// on insert.
FieldValues editable_columns(const ComplaintRecord& r)
{
    return {{QStringLiteral("BH"), r.number},
            {QStringLiteral("RQ"), r.received},
            {QStringLiteral("WXID"), r.order_id},
            {QStringLiteral("YGID"), r.receiver_id},
            {QStringLiteral("LB"), r.category},
            {QStringLiteral("CSYY"), r.cause},
            {QStringLiteral("FYNR"), r.report},
            {QStringLiteral("CLFF"), r.handling},
            {QStringLiteral("CLRQ"), r.handled},
            {QStringLiteral("CLYGID"), r.handler_id},
            {QStringLiteral("CHYGID"), r.penalties.staff_ids},
            {QStringLiteral("CHMX"), r.penalties.penalties},
            {QStringLiteral("CHHJ"), r.penalties.total},
            {QStringLiteral("BZ"), r.remark}};
}

} // namespace

bool insert_complaint(const ComplaintRecord& record, QString& new_id, const QString& log_prefix)
{
    FieldValues values = editable_columns(record);
    values << FieldValue{QStringLiteral("KID"), record.kind_id} << FieldValue{QStringLiteral("ZDYG"), record.maker}
           << FieldValue{QStringLiteral("ZDRQ"), record.made}
           << FieldValue{QStringLiteral("LSID"), record.origin_order_id}
           << FieldValue{QStringLiteral("XID"), record.new_order_id};
    QString id;
    // The own-order check, the numbered insert and the log all run inside one transaction, so if
    // any step fails no record is kept.
    if (!run_checked_transaction(QStringLiteral("ts"), QStringLiteral("数据新增出错啦！"), [&] {
            return own_order_allowed(record.order_id)
                   && insert_numbered_record(record.kind_id, QStringLiteral("ts"), values, id)
                   && (log_prefix.isEmpty() || write_operation_log(log_prefix + number_in(values)));
        }))
        return false;
    // new_id is changed only after success.
    new_id = id;
    return true;
}

bool update_complaint(const ComplaintRecord& record, const QString& id, const QString& log_prefix)
{
    // The record's stamp goes with the loaded record into run_guarded_write; the log uses
    // record.number, because update keeps the number given.
    LoadedRecord loaded{QStringLiteral("ts"), id, QString(), record.stamp, true};
    return run_guarded_write(loaded, QStringLiteral("ts"), QStringLiteral("数据更新出错啦！"), [&] {
        return own_order_allowed(record.order_id) && save_record(QStringLiteral("ts"), editable_columns(record), id)
               && (log_prefix.isEmpty() || write_operation_log(log_prefix + record.number));
    });
}
