#include "storage/sliced_page.h"

#include "storage/database.h"
#include "storage/sliced_count.h"

#include <QDate>
#include <QElapsedTimer>

#include <algorithm>
#include <optional>

SlicedPage read_sliced_page(Connection& db, SlicedCount& counter, const QString& table, const QString& listed,
                            const QString& columns, qint64 offset, qint64 page_size, qint64 spent,
                            const QString& whole_sql)
{
    QElapsedTimer clock;
    clock.start();
    const auto turn_ms = [&] { return spent + clock.elapsed(); };
    SlicedPage page;
    page.offset = static_cast<int>(offset);
    const QString unordered = condition_without_order(listed);
    // The count's slices run in the list's order (newest first: from the
    // largest ID down), and the page's rows are found through them either way.
    const QString order = listed.mid(unordered.size());
    if (!counter.start(table, listed))
        return page;

    QList<QStringList> read;
    // Read (or waited for) through the count's slices, not in one statement.
    bool in_pieces = false;
    if (const auto range = counter.rows_range(table, listed, offset, page_size, SlicedCount::page_read_ms(turn_ms()))) {
        in_pieces = true;
        // Shown whole only: a page whose rows the count has not all found
        // yet waits for them, one not read whole in this turn is read on in
        // the next ones. Rows whose IDs the count noted are read by them.
        page.waiting = !range->complete;
        const auto ids = counter.page_ids(table, listed, offset, page_size);
        const qint64 ms = db.in_transaction() ? -1 : counter.page_cut_ms(turn_ms());
        switch (page.waiting ? SlicedCount::PageRead::Pending
                : ids && ids->complete
                    ? (read_rows_by_ids(db, table, columns, ids->ids, read) ? SlicedCount::PageRead::Whole
                                                                             : SlicedCount::PageRead::Failed)
                    : counter.read_page(columns, order, *range, page_size, ms, read)) {
        case SlicedCount::PageRead::Whole:
            break;
        case SlicedCount::PageRead::Pending:
            page.waiting = true;
            read.clear();
            break;
        case SlicedCount::PageRead::Failed:
            return page;
        }
    }
    if (!in_pieces) {
        RecordSet rs(db);
        const QString sql = whole_sql.isEmpty() ? QStringLiteral("select ") + columns + QStringLiteral(" from ") + table
                                                      + QLatin1Char(' ') + listed + QStringLiteral(" limit ?,?")
                                                : whole_sql;
        if (!rs.open(sql, {offset, page_size}))
            return page;
        while (rs.next()) {
            QStringList values;
            values.reserve(rs.column_count());
            for (int c = 0; c < rs.column_count(); ++c)
                values << rs.text(c);
            read << values;
        }
    }
    page.rows = std::move(read);
    page.total = counter.count();
    page.counted = counter.is_final() && !page.waiting;
    if (!page.counted)
        page.total = std::max<qint64>(page.total, offset + page.rows.size());
    page.ok = true;
    return page;
}

void follow_sliced_page(SlicedCount& counter, const SlicedPage& page, int shown, int page_size)
{
    if (page.counted)
        counter.leave_page();
    else
        counter.follow_page(page.offset, shown, page_size, page.waiting);
}

QStringList period_id_bounds(const QString& table, const QString& from, const QString& to)
{
    const QString bounds = QStringLiteral("select min(ID), max(ID) from ") + table + QStringLiteral(" where %1 and %2");
    QDate first = QDate::fromString(from.mid(1, 10), Qt::ISODate);
    QDate last = QDate::fromString(to.mid(1, 10), Qt::ISODate);
    // The months run from the first row of the period to its last (the date
    // index gives both at once): a period reaching far beyond the rows
    // stored reads no month of none.
    RecordSet held;
    if (first.isValid() && last.isValid()
        && held.open(QStringLiteral("select (select min(RQ) from %1 where RQ>=%2), (select max(RQ) from %1 where RQ<=%3)")
                         .arg(table, from, to))
        && held.next()) {
        const QDate earliest = QDate::fromString(held.text(0).left(10), Qt::ISODate);
        const QDate latest = QDate::fromString(held.text(1).left(10), Qt::ISODate);
        if (earliest.isValid() && earliest > first)
            first = earliest;
        if (latest.isValid() && latest < last)
            last = latest;
    }
    held.close();
    QStringList parts;
    QString lower = QStringLiteral("RQ>=") + from;
    if (first.isValid() && last.isValid())
        for (QDate month = first.addMonths(1); month <= last; month = month.addMonths(1)) {
            const QString start = sql_text(month.toString(Qt::ISODate));
            parts << bounds.arg(lower, QStringLiteral("RQ<") + start);
            lower = QStringLiteral("RQ>=") + start;
        }
    return parts << bounds.arg(lower, QStringLiteral("RQ<=") + to);
}

PeriodCondition period_condition(const QString& table, const QString& from, const QString& to,
                                 const QString& further)
{
    const QString first = sql_text(from);
    const QString last = sql_text(to);
    PeriodCondition c;
    c.test = QStringLiteral("RQ>=") + first + QStringLiteral(" and RQ<=") + last + further;
    c.sliced = QStringLiteral("+RQ>=") + first + QStringLiteral(" and +RQ<=") + last + further;
    c.id_bounds = period_id_bounds(table, first, last);
    return c;
}
