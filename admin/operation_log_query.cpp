/*
 * Builds the search condition for the czjl log, reads one page of it through a sliced count,
 * formats the page label and deletes a date range. operation_log_condition produces the
 * LogCondition that read_operation_log_page then uses. Before each read, the condition's id_bounds
 * are handed to the counter, so the counter's slices follow the order's IDs when an order is
 * given.
 */
#include "admin/operation_log_query.h"

#include "app_frame/code_tree.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"
#include "storage/sliced_count.h"

#include <algorithm>
#include <limits>

namespace {

const QString kTable = QStringLiteral("czjl");

QString day_text(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QString end_of_day_text(const QDate& day)
{
    // The last day runs up to 23:59, so a range whose two dates are the same still takes in that
    // whole day's rows when RQ is compared as text.
    return day_text(day) + QStringLiteral(" 23:59");
}

QString anywhere(const QString& text)
{
    // The text is escaped and then wrapped in % at both ends, so it matches anywhere in the
    // column.
    return QLatin1Char('%') + like_escape(text) + QLatin1Char('%');
}

} // namespace

LogCondition operation_log_condition(const QDate& from, const QDate& to, const QString& operator_text,
                                     const QString& action_text, const QString& order_id)
{
    QString further = QStringLiteral(" and MC like %1 escape '\\' and SZ like %2 escape '\\'")
                          .arg(sql_text(anywhere(operator_text)), sql_text(anywhere(action_text)));
    if (!order_id.isEmpty())
        further += QStringLiteral(" and DJID=") + sql_text(order_id);
    LogCondition c = period_condition(kTable, day_text(from), end_of_day_text(to), further);
    // With an order, the counter is bounded by that order's lowest and highest ID instead of the
    // bounds it holds otherwise.
    if (!order_id.isEmpty())
        c.id_bounds = {QStringLiteral("select min(ID), max(ID) from czjl where DJID=") + sql_text(order_id)};
    return c;
}

SlicedPage read_operation_log_page(SlicedCount& counter, const LogCondition& condition, int offset, int page_size,
                                   qint64 spent)
{
    counter.set_id_bounds_sql(condition.id_bounds);
    // A count that holds no slices reads the page through the date index.
    const SlicedPage page = read_sliced_page(
        g_database, counter, kTable, QStringLiteral("where ") + condition.sliced + QStringLiteral(" order by ID desc"),
        QStringLiteral("ID, RQ, MC, SZ"), std::max(offset, 0), std::max(page_size, 1), spent,
        QStringLiteral("select ID, RQ, MC, SZ from czjl where ") + condition.test
            + QStringLiteral(" order by ID desc limit ?, ?"));
    if (!page.ok)
        show_db_error(kTable, QStringLiteral("数据查询出错啦！"));
    return page;
}

int log_page_count(int total, int page_size)
{
    if (page_size <= 0)
        return 1;
    // The division rounds up and gives at least one page: a total of 45 with size 20 gives
    // (45+19)/20 = 3, and a total of 0 gives 1.
    return std::max(1, (total + page_size - 1) / page_size);
}

QString log_page_label(qint64 total, int offset, int page_size, bool counted)
{
    // Offset 40 with page size 20 is page 3.
    const int page = page_size > 0 ? offset / page_size + 1 : 1;
    const QString more = counted ? QString() : QStringLiteral("…");
    return QStringLiteral("共计： %1%5条  第 %2/%3%5页   每页显示： %4")
        .arg(total)
        .arg(page)
        .arg(log_page_count(static_cast<int>(std::min<qint64>(total, std::numeric_limits<int>::max())), page_size))
        .arg(page_size)
        .arg(more);
}

bool clean_operation_log(const QDate& from, const QDate& to, bool include_document_rows)
{
    QString sql = QStringLiteral("delete from czjl where RQ>=? and RQ<=?");
    // Rows whose DJID is filled belong to a document and are kept unless include_document_rows is
    // set.
    if (!include_document_rows)
        sql += QStringLiteral(" and (DJID='' or DJID is null)");
    return write_in_transaction(kTable, QStringLiteral("数据删除出错啦！"), [&] {
        return g_database.execute(sql, {day_text(from), end_of_day_text(to)});
    });
}
