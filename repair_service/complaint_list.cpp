/*
 * Builds the rows of the complaint and rework list. A single query joins each ts row with its
 * order (wxsj) and kind (klb), limited by date range, by the operator's own orders and optionally
 * by kind. Each row is then checked against the chosen staff member's penalties and turned into 14
 * texts, while that member's total is summed.
 */
#include "repair_service/complaint_list.h"

#include "app_frame/customer_phone.h"
#include "app_frame/operator_guard.h"
#include "app_frame/stored_records.h"
#include "repair_service/complaint_record.h"
#include "storage/database.h"

ComplaintListResult query_complaint_list(const ComplaintListQuery& q)
{
    ComplaintListResult result;
    // The order and the kind come along in the one query: WBH, WDH, WDQ and KMC.
    QString sql = QStringLiteral("select ts.*, w.BH as WBH, ") + customer_phone_sql(QStringLiteral("w."))
                  + QStringLiteral(" as WDH, "
                                 "coalesce(w.DQPP,'')||coalesce(w.DQLB,'')||coalesce(w.DQXH,'') as WDQ, k.MC as KMC "
                                 "from ts left join wxsj w on w.ID=ts.WXID left join klb k on k.ID=ts.KID "
                                 "where ts.RQ>=? and ts.RQ<=?");
    // The last day is extended to " 23:59" so that records of that whole day are included.
    QVariantList params{q.first_day, q.last_day + QStringLiteral(" 23:59")};
    // The list shows each record's order, its phone and repairmen: an operator
    // limited to his own orders lists the records of his own orders (and those
    // about no order). The repairmen's columns are wxsj's alone in this join.
    const QString own = own_orders_clause();
    // Records tied to no order (WXID null or empty) always pass, while those with an order pass
    // only when the joined order meets the own-orders clause.
    if (!own.isEmpty())
        sql += QStringLiteral(" and (coalesce(ts.WXID,'')='' or (w.ID is not null") + own + QStringLiteral("))");
    // With both boxes checked there is no kind filter; with one checked only that kind is read.
    if (q.complaints != q.reworks) {
        sql += QStringLiteral(" and ts.KID=?");
        params << QString::fromLatin1(q.reworks ? kReworkKind : kComplaintKind);
    }
    RecordSet rs;
    if (!rs.open(sql + QStringLiteral(" order by ts.ID"), params)) {
        show_db_error(QStringLiteral("fx"), QStringLiteral("数据查询出错啦！"));
        result.ok = false;
        return result;
    }
    // Names are cached per query, so each ygsj ID is read once, however many rows name it.
    QHash<QString, QString> staff_names;
    const auto staff_name = [&](const QString& id) {
        auto it = staff_names.find(id);
        if (it == staff_names.end())
            it = staff_names.insert(id, read_field_by_key(QStringLiteral("ygsj"), QStringLiteral("MC"), id));
        return *it;
    };
    while (rs.next()) {
        const QString ids = rs.text(QStringLiteral("CHYGID"));
        const QString penalties = rs.text(QStringLiteral("CHMX"));
        // Without a chosen member every row is kept and the total stays 0. With one, staff_penalty
        // clears named for rows whose CHYGID lacks that member, and such rows are skipped: CHYGID
        // "7 9 " with CHMX "20 5 " and member "9" keeps the row and adds 5.
        bool named = true;
        double own = 0;
        if (!q.staff_id.isEmpty())
            own = staff_penalty(ids, penalties, q.staff_id, &named);
        if (!named)
            continue;
        result.penalty_total += own;

        QString repairmen;
        // Each name is preceded by a blank, so IDs 7 and 9 give " name7 name9".
        for (const QString& id : split_blank_list(ids))
            repairmen += QLatin1Char(' ') + staff_name(id.trimmed());
        // This order matches the grid's 14 columns, ending with the hidden ts.ID that
        // open_complaint_record reads.
        result.rows.append({rs.text(QStringLiteral("BH")), rs.text(QStringLiteral("RQ")),
                            staff_name(rs.text(QStringLiteral("YGID"))), rs.text(QStringLiteral("LB")),
                            rs.text(QStringLiteral("CSYY")), rs.text(QStringLiteral("KMC")), repairmen, penalties,
                            rs.text(QStringLiteral("CLRQ")), rs.text(QStringLiteral("BZ")), rs.text(QStringLiteral("WBH")),
                            rs.text(QStringLiteral("WDH")), rs.text(QStringLiteral("WDQ")), rs.text(QStringLiteral("ID"))});
    }
    return result;
}
