#include "repair_service/complaint_list.h"

#include "app_frame/database.h"
#include "repair_service/complaint_record.h"

ComplaintListResult query_complaint_list(const ComplaintListQuery& q)
{
    ComplaintListResult result;
    QString sql = QStringLiteral("select * from ts where RQ>=? and RQ<=?");
    QVariantList params{q.first_day, q.last_day + QStringLiteral(" 23:59")};
    if (q.complaints != q.reworks) {
        sql += QStringLiteral(" and KID=?");
        params << QString::fromLatin1(q.reworks ? kReworkKind : kComplaintKind);
    }
    RecordSet rs;
    if (!rs.open(sql + QStringLiteral(" order by ID"), params)) {
        show_db_error(QStringLiteral("fx"), QStringLiteral("数据查询出错啦！"));
        result.ok = false;
        return result;
    }
    QHash<QString, QString> staff_names, kind_names;
    const auto staff_name = [&](const QString& id) {
        auto it = staff_names.find(id);
        if (it == staff_names.end())
            it = staff_names.insert(id, read_field_by_key(QStringLiteral("ygsj"), QStringLiteral("MC"), id));
        return *it;
    };
    while (rs.next()) {
        const QString ids = rs.text(QStringLiteral("CHYGID"));
        const QString penalties = rs.text(QStringLiteral("CHMX"));
        bool named = true;
        double own = 0;
        if (!q.staff_id.isEmpty())
            own = staff_penalty(ids, penalties, q.staff_id, &named);
        if (!named)
            continue;
        result.penalty_total += own;

        QString repairmen;
        for (const QString& id : split_blank_list(ids))
            repairmen += QLatin1Char(' ') + staff_name(id.trimmed());
        const QString kid = rs.text(QStringLiteral("KID"));
        if (!kind_names.contains(kid))
            kind_names.insert(kid, read_field_by_key(QStringLiteral("klb"), QStringLiteral("MC"), kid));

        QString order_number, phone, appliance;
        RecordSet order;
        if (order.open(QStringLiteral("select BH, GDDH, DQPP, DQLB, DQXH from wxsj where ID=?"),
                       {rs.text(QStringLiteral("WXID"))})
            && order.next()) {
            order_number = order.text(0);
            phone = order.text(1);
            appliance = order.text(2) + order.text(3) + order.text(4);
        }
        result.rows.append({rs.text(QStringLiteral("BH")), rs.text(QStringLiteral("RQ")),
                            staff_name(rs.text(QStringLiteral("YGID"))), rs.text(QStringLiteral("LB")),
                            rs.text(QStringLiteral("CSYY")), kind_names.value(kid), repairmen, penalties,
                            rs.text(QStringLiteral("CLRQ")), rs.text(QStringLiteral("BZ")), order_number, phone,
                            appliance, rs.text(QStringLiteral("ID"))});
    }
    return result;
}
