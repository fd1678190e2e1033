#pragma once
// A page of a list read through the count of its condition (SlicedCount): the
// count goes on in slices between events, and the page is read within the
// slices that hold its rows, in pieces for as long as the turn has time, the
// rest in later turns; oldest first (ID order) or newest first.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "storage/sliced_count.h"

#include <utility>

class Connection;

struct SlicedPage {
    bool ok = false;          // false: a query failed (the connection holds its error)
    QList<QStringList> rows;  // the page's rows, the values of the columns asked for, in the list's order
    qint64 total = 0;         // the rows counted so far, at least up to the page's end
    bool counted = true;      // the total is final and the page whole
    // The page is shown without its rows until the count has read them and
    // it is read again (SlicedCount::page_ready).
    bool waiting = false;
    int offset = 0;           // the page's first row
};

// The count follows the page shown (`shown` of its rows, of `page_size`)
// until it is final and the page whole; a page counted whole is left.
void follow_sliced_page(SlicedCount& counter, const SlicedPage& page, int shown, int page_size);

// The rows `offset` .. `offset + page_size - 1` of the table's rows that
// `listed` selects ("where <test> order by ID", or "... order by ID desc"
// for newest first), the `columns` (SQL the caller owns) of each. The count
// is the counter's (started for the condition unless under way), its slices
// run in the list's order; `spent` is the ms the turn had taken before. A
// count kept without its slices reads them again for the page. Where the
// count gives no range of the page's rows (a count given up, its error
// shown), the page is read in one statement: `whole_sql` (with two
// parameters, offset and rows) or else the columns of `listed` with a limit.
SlicedPage read_sliced_page(Connection& db, SlicedCount& counter, const QString& table, const QString& listed,
                            const QString& columns, qint64 offset, qint64 page_size, qint64 spent,
                            const QString& whole_sql = {});

// The groups `offset` .. `offset + page_size - 1` of a grouped count's
// condition (the grouping the caller gave the counter, started for the
// condition unless under way), read within the count's slices that hold
// them: the statement `head` + the range of the slices' keys + `tail`, with
// `values` (those of `head`) before the range's and, last, the groups to pass
// over and the rows to read ("limit ?,?" ends `tail`). `head` ends with the
// condition's test, `tail` groups the rows in the order of the key. A page
// whose groups the count has not all read within the turn's time (`spent`
// the ms it had taken before) waits for them (SlicedCount::page_ready);
// where the count gives no range (given up, its error shown) the page is
// read in one statement.
SlicedPage read_grouped_page(Connection& db, SlicedCount& counter, const QString& table, const QString& condition,
                             const QString& head, const QString& tail, const QVariantList& values, qint64 offset,
                             qint64 page_size, qint64 spent);

// A page as a routine without a window wants it, its count read to the end:
// `read` reads the page on the counter it is given (ok, counted), once more
// after the count has read what was left if the page came short of it;
// `failed` is called when that reading fails (the page then not ok).
template <class Read, class Failed>
auto read_page_counted(Connection& db, Read read, Failed failed) -> decltype(read(std::declval<SlicedCount&>()))
{
    SlicedCount counter(db);
    auto page = read(counter);
    if (page.ok && !page.counted) {
        if (!counter.read_to_end()) {
            failed();
            page.ok = false;
            return page;
        }
        page = read(counter);
    }
    return page;
}

// The statements of the least and the largest ID of a period's rows of the
// table, a month of its dates each from the period's first row to its last
// (SlicedCount::set_id_bounds_sql; each statement costs its own preparing),
// read through the index of its date column RQ: `from` and `to` the period's
// quoted texts, "yyyy-MM-dd..." within the quotes. The slices of a count of
// the period then run over those IDs alone, each reading its own by ID (with
// the date tested as "+RQ", so that a slice does not read the whole period
// through the date index).
QStringList period_id_bounds(const QString& table, const QString& from, const QString& to);

// Where the rows of the table dated outside a period lie (SlicedCount::
// set_dated_edges), for a condition that tests the period's dates (`from`
// and `to` its quoted texts, as period_id_bounds takes them) and `further`
// (SQL the caller owns, without a leading "and"; empty: none): the rows
// before and after it read through the date index a month each, only those
// of the kind when `kind` (quoted) is the kind every row of the condition
// is of. Nothing where those rows span more than a few times the period's
// days: reading them would cost more than the dates of the period's rows.
SlicedCount::DatedEdges period_edges(const QString& table, const QString& from, const QString& to, const QString& kind,
                                     const QString& further);

// A condition on the rows of a period (the table's date column RQ, `from` and
// `to` its first and last texts, unquoted) and further tests (`further`, SQL
// the caller owns, " and ..." or empty), as a list counted in slices reads it.
struct PeriodCondition {
    QString test;           // read through the date index (a page in one statement)
    QString sliced;         // the same, the date tested as "+RQ": the slices read their rows by ID
    QStringList id_bounds;  // period_id_bounds, for SlicedCount::set_id_bounds_sql
    bool operator==(const PeriodCondition&) const = default;
};
PeriodCondition period_condition(const QString& table, const QString& from, const QString& to,
                                 const QString& further);
