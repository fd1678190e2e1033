#include "storage/sliced_page.h"

#include "storage/database.h"
#include "storage/sliced_count.h"

#include <QDate>
#include <QElapsedTimer>

#include <algorithm>
#include <optional>

namespace {

// The texts of every row left in the statement.
QList<QStringList> all_rows(RecordSet& rs)
{
    QList<QStringList> rows;
    while (rs.next()) {
        QStringList values;
        values.reserve(rs.column_count());
        for (int c = 0; c < rs.column_count(); ++c)
            values << rs.text(c);
        rows << values;
    }
    return rows;
}

// The page read, with its total as the count has it: counted so far, the
// page's rows at least.
SlicedPage counted_page(SlicedPage page, const SlicedCount& counter)
{
    page.total = counter.count();
    page.counted = counter.is_final() && !page.waiting;
    if (!page.counted)
        page.total = std::max<qint64>(page.total, page.offset + page.rows.size());
    page.ok = true;
    return page;
}

}  // namespace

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
    const SlicedCount::PageTurn turn(counter, spent);
    if (!counter.start(table, listed))
        return page;

    QList<QStringList> read;
    // Read (or waited for) through the count's slices, not in one statement.
    bool in_pieces = false;
    // Inside a transaction (which the slices between events wait for the
    // end of) the page's slices are read whole at once.
    const bool whole = db.in_transaction();
    if (const auto range = counter.rows_range(table, listed, offset, page_size,
                                              whole ? -1 : SlicedCount::page_read_ms(turn_ms()))) {
        in_pieces = true;
        // Shown whole only: a page whose rows the count has not all found
        // yet waits for them, one not read whole in this turn is read on in
        // the next ones. Rows whose IDs the count noted are read by them.
        page.waiting = !range->complete;
        const auto ids = counter.page_ids(table, listed, offset, page_size);
        const qint64 ms = whole ? -1 : counter.page_cut_ms(turn_ms());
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
        read = all_rows(rs);
    }
    page.rows = std::move(read);
    return counted_page(std::move(page), counter);
}

SlicedPage read_grouped_page(Connection& db, SlicedCount& counter, const QString& table, const QString& condition,
                             const QString& head, const QString& tail, const QVariantList& values, qint64 offset,
                             qint64 page_size, qint64 spent)
{
    QElapsedTimer clock;
    clock.start();
    SlicedPage page;
    page.offset = static_cast<int>(offset);
    const SlicedCount::PageTurn turn(counter, spent);
    if (!counter.start(table, condition))
        return page;
    // Inside a transaction the page's slices are read whole at once.
    const std::optional<SlicedCount::KeysRange> range = counter.groups_range(
        table, condition, offset, page_size,
        db.in_transaction() ? -1 : SlicedCount::page_read_ms(spent + clock.elapsed()));
    page.waiting = range && !range->complete;
    if (!page.waiting) {
        RecordSet rs(db);
        const QVariantList params = range ? values + range->values + QVariantList{range->skip, page_size}
                                          : values + QVariantList{offset, page_size};
        if (!rs.open(head + (range ? range->test : QString()) + tail, params))
            return page;
        page.rows = all_rows(rs);
    }
    return counted_page(std::move(page), counter);
}

void follow_sliced_page(SlicedCount& counter, const SlicedPage& page, int shown, int page_size)
{
    if (page.counted)
        counter.leave_page();
    else
        counter.follow_page(page.offset, shown, page_size, page.waiting);
}

namespace {

// "a and b", either left out when empty.
QString both(const QString& a, const QString& b)
{
    return a.isEmpty() ? b : b.isEmpty() ? a : a + QStringLiteral(" and ") + b;
}

// The statement for each month of the dates from `first` to `last`, its %1
// the test of that month's dates: the first month's led by `lower`, the
// last's ended by `upper` (either empty: open), so that the parts together
// hold every date between those two tests.
QStringList month_parts(const QString& statement, const QString& lower, QDate first, QDate last, const QString& upper)
{
    QStringList parts;
    QString below = lower;
    if (first.isValid() && last.isValid())
        for (QDate month = first.addMonths(1); month <= last; month = month.addMonths(1)) {
            const QString start = sql_text(month.toString(Qt::ISODate));
            parts << statement.arg(both(below, QStringLiteral("RQ<") + start));
            below = QStringLiteral("RQ>=") + start;
        }
    return parts << statement.arg(both(below, upper));
}

QDate day_of(const QString& text)
{
    return QDate::fromString(text.left(10), Qt::ISODate);
}

}  // namespace

QStringList period_id_bounds(const QString& table, const QString& from, const QString& to)
{
    QDate first = day_of(from.mid(1));
    QDate last = day_of(to.mid(1));
    // The months run from the first row of the period to its last (the date
    // index gives both at once): a period reaching far beyond the rows
    // stored reads no month of none.
    RecordSet held;
    if (first.isValid() && last.isValid()
        && held.open(QStringLiteral("select (select min(RQ) from %1 where RQ>=%2), (select max(RQ) from %1 where RQ<=%3)")
                         .arg(table, from, to))
        && held.next()) {
        const QDate earliest = day_of(held.text(0));
        const QDate latest = day_of(held.text(1));
        if (earliest.isValid() && earliest > first)
            first = earliest;
        if (latest.isValid() && latest < last)
            last = latest;
    }
    held.close();
    return month_parts(QStringLiteral("select min(ID), max(ID) from ") + table + QStringLiteral(" where %1"),
                       QStringLiteral("RQ>=") + from, first, last, QStringLiteral("RQ<=") + to);
}

SlicedCount::DatedEdges period_edges(const QString& table, const QString& from, const QString& to, const QString& kind,
                                     const QString& further)
{
    const QString of_kind = kind.isEmpty() ? QString() : QStringLiteral("KID=") + kind + QStringLiteral(" and ");
    const QDate first = day_of(from.mid(1));
    const QDate last = day_of(to.mid(1));
    RecordSet held;
    // The first and last dates of the rows (of the kind), and of those of
    // the period: each at once through the date index.
    if (!first.isValid() || !last.isValid()
        || !held.open(QStringLiteral("select (select min(RQ) from %1 where %2RQ is not null), (select max(RQ) from %1 "
                                     "where %2RQ is not null), (select min(RQ) from %1 where %2RQ>=%3), "
                                     "(select max(RQ) from %1 where %2RQ<=%4)")
                          .arg(table, of_kind, from, to))
        || !held.next())
        return {};
    const QDate earliest = day_of(held.text(0));
    const QDate latest = day_of(held.text(1));
    const QDate period_first = day_of(held.text(2));
    const QDate period_last = day_of(held.text(3));
    held.close();
    if (!earliest.isValid() || !latest.isValid() || !period_first.isValid() || !period_last.isValid()
        || period_first > period_last)
        return {};
    // The rows outside the period are read through the date index, a
    // fraction of what reading the period's own rows for their dates costs;
    // where they span many times the period's days, they would cost more.
    constexpr qint64 kOutsideDaysPerDay = 4;
    const qint64 inside = period_first.daysTo(period_last) + 1;
    const qint64 outside = std::max<qint64>(earliest.daysTo(first), 0) + std::max<qint64>(last.daysTo(latest), 0);
    if (outside > kOutsideDaysPerDay * inside)
        return {};
    // The IDs as values, not through the integer key: a largest or least
    // ID would be looked for along the table rather than the date index.
    const QString statement = QStringLiteral("select %1(+ID) from ") + table + QStringLiteral(" where ") + of_kind
                              + QStringLiteral("%2");
    SlicedCount::DatedEdges edges;
    const QString largest = statement.arg(QStringLiteral("max"));
    edges.below << largest.arg(QStringLiteral("RQ is null"));
    edges.below << month_parts(largest, QString(), earliest, std::min(first, latest), QStringLiteral("RQ<") + from);
    edges.above << month_parts(statement.arg(QStringLiteral("min")), QStringLiteral("RQ>") + to,
                               std::max(last, earliest), latest, QString());
    edges.undated = further;
    return edges;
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
