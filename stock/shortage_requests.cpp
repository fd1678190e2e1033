#include "stock/shortage_requests.h"

#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "documents/named_records.h"
#include "documents/posting_rules.h"
#include "stock/stock_document.h"
#include "stock/stock_views.h"
#include "storage/database.h"

#include <cmath>

namespace {

const QString kQueryFailed = QStringLiteral("数据查询出错啦！");

// The where-condition of the filter and its values.
QString shortage_condition(const ShortageFilter& filter, QVariantList& params)
{
    QString condition = QStringLiteral(" where m.RQ >= ? and m.RQ <= ? and m.KID = ?");
    params = {filter.from, filter.to, filter.kind_id};
    if (!filter.applicant_id.isEmpty()) {
        condition += QStringLiteral(" and m.TYGID = ?");
        params << filter.applicant_id;
    }
    return condition;
}

} // namespace

QString shortage_kind_id()
{
    QString condition = QStringLiteral("SHWL like '%{往来业务类别:2309%' order by PX, ID");
    const QString id = read_field_value(QStringLiteral("klb"), QStringLiteral("ID"), condition);
    return is_record_id(id) ? id : QString();
}

ShortagePage query_shortage_lines(const ShortageFilter& filter, int offset, int page_size)
{
    ShortagePage page;
    QVariantList params;
    const QString condition = shortage_condition(filter, params);
    RecordSet rs;
    if (!rs.open(QStringLiteral("select count(*) from wxmx m") + condition, params) || !rs.next()) {
        show_db_error(QStringLiteral("wxmx"), kQueryFailed);
        page.ok = false;
        return page;
    }
    page.count = static_cast<int>(rs.number(0));
    rs.close();

    params << page_size << offset;
    if (!rs.open(QStringLiteral("select y.MC, m.RQ, p.MC, p.XH, d.MC, m.XSL, m.GDBH, m.ID from wxmx m "
                                "left join ygsj y on y.ID = m.TYGID left join pjsj p on p.ID = m.PJID "
                                "left join dqpp d on d.ID = p.PPID")
                     + condition + QStringLiteral(" order by m.ID limit ? offset ?"),
                 params)) {
        show_db_error(QStringLiteral("wxmx"), kQueryFailed);
        page.ok = false;
        return page;
    }
    while (rs.next())
        page.rows << QStringList{rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4),
                                 quantity_text(std::fabs(rs.number(5))), rs.text(6), rs.text(7)};
    return page;
}

QString shortage_line_document(const QString& line_id)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select DJID, KID from wxmx where ID = ?"), {line_id}) || !rs.next())
        return {};
    const QString document = rs.text(0);
    const QString kind = rs.text(1);
    return is_record_id(document) && is_record_id(kind) ? document + QLatin1Char('|') + kind : QString();
}

QString shortage_request_taken_message(const QString& order_number)
{
    return QStringLiteral("维修单") + order_number + QStringLiteral("的缺件申请单已由其他电脑保存，请重新打开！");
}

bool shortage_request_order_free(const DocumentKind& kind, const QString& order_id)
{
    if (!is_record_id(order_id) || !has_business_category(kind, QStringLiteral("2309")))
        return true;
    // Another computer may have deleted the order, or raised its request,
    // since this form was made from it.
    if (!named_record_exists(QStringLiteral("wxsj"), order_id, QStringLiteral("维修单")))
        return false;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select o.BH from wxsj r join wxsj o on o.ID = ? where r.GDID = ? and r.KID = ? limit 1"),
                 {order_id, order_id, kind_id(kind)})) {
        show_db_error(QStringLiteral("wxsj"), kQueryFailed);
        return false;
    }
    if (rs.next()) {
        show_message(shortage_request_taken_message(rs.text(0)));
        return false;
    }
    return true;
}
