#include "admin/operation_log_query.h"

#include "app_frame/code_tree.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"

#include <algorithm>

namespace {

const QString kTable = QStringLiteral("czjl");

QString day_text(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString end_of_day_text(const QDate& day)
{
    return day_text(day) + QStringLiteral(" 23:59");
}

QString anywhere(const QString& text)
{
    return QLatin1Char('%') + like_escape(text) + QLatin1Char('%');
}

} // namespace

LogCondition operation_log_condition(const QDate& from, const QDate& to, const QString& operator_text,
                                     const QString& action_text, const QString& order_id)
{
    LogCondition c;
    c.sql = QStringLiteral("RQ>=? and RQ<=? and MC like ? escape '\\' and SZ like ? escape '\\'");
    c.params = {day_text(from), end_of_day_text(to), anywhere(operator_text), anywhere(action_text)};
    if (!order_id.isEmpty()) {
        c.sql += QStringLiteral(" and DJID=?");
        c.params << order_id;
    }
    return c;
}

bool read_operation_log_page(const LogCondition& condition, int offset, int page_size, int& total,
                             QList<LogRow>& rows)
{
    rows.clear();
    total = 0;
    RecordSet count;
    if (!count.open(QStringLiteral("select count(*) from czjl where ") + condition.sql, condition.params) ||
        !count.next())
        return show_db_error(kTable, QStringLiteral("数据查询出错啦！"));
    total = static_cast<int>(count.number(0));
    count.close();

    RecordSet rs;
    QVariantList params = condition.params;
    params << std::max(offset, 0) << std::max(page_size, 1);
    if (!rs.open(QStringLiteral("select ID, RQ, MC, SZ from czjl where ") + condition.sql +
                     QStringLiteral(" order by ID desc limit ?, ?"),
                 params))
        return show_db_error(kTable, QStringLiteral("数据查询出错啦！"));
    while (rs.next())
        rows << LogRow{rs.text(0), rs.text(1), rs.text(2), rs.text(3)};
    return true;
}

int log_page_count(int total, int page_size)
{
    if (page_size <= 0)
        return 1;
    return std::max(1, (total + page_size - 1) / page_size);
}

QString log_page_label(int total, int offset, int page_size)
{
    const int page = page_size > 0 ? offset / page_size + 1 : 1;
    return QStringLiteral("共计： %1条  第 %2/%3页   每页显示： %4")
        .arg(total)
        .arg(page)
        .arg(log_page_count(total, page_size))
        .arg(page_size);
}

bool clean_operation_log(const QDate& from, const QDate& to, bool include_document_rows)
{
    QString sql = QStringLiteral("delete from czjl where RQ>=? and RQ<=?");
    if (!include_document_rows)
        sql += QStringLiteral(" and (DJID='' or DJID is null)");
    return write_in_transaction(kTable, QStringLiteral("数据删除出错啦！"), [&] {
        return g_database.execute(sql, {day_text(from), end_of_day_text(to)});
    });
}
