#pragma once
// A page of a list read through the count of its condition (SlicedCount): the
// count goes on in slices between events, and the page is read within the
// slices that hold its rows, in pieces for as long as the turn has time, the
// rest in later turns; oldest first (ID order) or newest first.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Connection;
class SlicedCount;

struct SlicedPage {
    bool ok = false;          // false: a query failed (the connection holds its error)
    QList<QStringList> rows;  // the page's rows, the values of the columns asked for, in the list's order
    qint64 total = 0;         // the rows counted so far, at least up to the page's end
    bool counted = true;      // the total is final and the page whole
    // The page is shown without its rows until the count has read them and
    // it is read again (SlicedCount::page_ready).
    bool waiting = false;
    // The offset the count follows the page at (SlicedCount::follow_page):
    // the page's own, or for a page newest first whose count is not final
    // yet (its rows then unknown), one the count reaches only at its end.
    int follow_offset = 0;
};

// The rows `offset` .. `offset + page_size - 1` of the table's rows that
// `listed` selects ("where <test> order by ID", or "... order by ID desc"
// for newest first), the `columns` (SQL the caller owns) of each. The count
// is the counter's (started for the condition unless under way); `spent` is
// the ms the turn had taken before. A count that holds no slices (one taken
// as it was kept) has its page read in one statement: `whole_sql` (with two
// parameters, offset and rows) or else the columns of `listed` with a limit.
SlicedPage read_sliced_page(Connection& db, SlicedCount& counter, const QString& table, const QString& listed,
                            const QString& columns, qint64 offset, qint64 page_size, qint64 spent,
                            const QString& whole_sql = {});
