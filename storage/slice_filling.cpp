/*
 * Fills a kept table one slice of orders at a time, each slice in its own transaction. A slice
 * reads the highest order ID filled from the progress table and finds in wxsj the ID that ends the
 * next slice. It then calls the fill for that range and either raises the progress ID or, past the
 * last order, deletes the progress row. Once that row is gone, after_whole does what is left.
 * SliceSizing tunes the slice size from each slice's time, and finish_filling repeats slices until
 * one is done or fails.
 */
#include "storage/slice_filling.h"

#include "storage/database.h"

#include <algorithm>
#include <limits>

SliceFilling fill_orders_slice(Connection& db, const QString& progress, qint64 orders, const FillOrders& fill,
                               const AfterWhole& after_whole)
{
    SliceFilling filling;
    if (!db.begin_transaction()) {
        filling.failed = true;
        return filling;
    }
    // Commits only when ok; any failure, or a failed commit, rolls back keeping the connection's
    // error and marks the filling failed.
    const auto finish = [&](bool ok) {
        if (ok && db.commit_transaction())
            return filling;
        db.rollback_keeping_error();
        filling.failed = true;
        return filling;
    };
    std::optional<qint64> filled;
    {
        RecordSet rs(db);
        if (!rs.open(QStringLiteral("select ID from %1 order by ID desc limit 1").arg(progress)))
            return finish(false);
        if (rs.next())
            filled = rs.integer(0);
    }
    // No progress row: the table is already whole, so only after_whole's work (if any) remains.
    if (!filled) {
        filling.percent = 100;
        if (!after_whole) {
            filling.done = true;
            return finish(true);
        }
        const std::optional<bool> left = after_whole();
        if (!left)
            return finish(false);
        filling.done = !*left;
        return finish(true);
    }
    // The slice ends at the ID of its last order; none that far: the rest.
    std::optional<qint64> end;
    {
        RecordSet rs(db);
        // Offset orders-1 picks the last of the next `orders` IDs; orders of 0 or less count as 1.
        // Example: filled 100, orders 8 gives the 8th ID above 100.
        if (!rs.open(QStringLiteral("select ID from wxsj where ID > ? order by ID limit 1 offset ?"),
                     {*filled, std::max<qint64>(orders, 1) - 1}))
            return finish(false);
        if (rs.next())
            end = rs.integer(0);
    }
    const qint64 to = end.value_or(std::numeric_limits<qint64>::max());
    if (!fill(*filled, to))
        return finish(false);
    if (!end) {
        if (!db.execute(QStringLiteral("DELETE FROM ") + progress))
            return finish(false);
        filling.percent = 100;
        if (!after_whole)
            filling.done = true;
    } else {
        // max keeps the ID from going down when another copy of the program is already further on.
        if (!db.execute(QStringLiteral("UPDATE %1 SET ID = max(ID, ?)").arg(progress), {to}))
            return finish(false);
        const std::optional<IdRange> ids = read_id_range(db.handle(), QStringLiteral("wxsj"));
        // Example: first 1, last 201, to 101 gives 50; the cap at 99 keeps 100 for the deleted
        // row.
        if (ids && ids->any && ids->last > ids->first)
            filling.percent = static_cast<int>(std::clamp(
                (double(to) - double(ids->first)) * 100.0 / (double(ids->last) - double(ids->first)), 0.0, 99.0));
    }
    return finish(true);
}

void SliceSizing::took(qint64 ms)
{
    // Example: size 100 taking 50 ms gives 40; taking 10 ms gives max(101, min(125, 200)) = 125.
    if (ms > kFillingSliceMostMs)
        size = std::max<qint64>(size * kFillingSliceMs / ms, 1);
    else if (ms < kFillingSliceMs)
        size = std::min(std::max(size + 1, std::min(size * 5 / 4, size * kFillingSliceMs / std::max<qint64>(ms, 1))),
                        kMost);
}

void SliceSizing::given_up(qint64 ms)
{
    // Example: size 100 given up after 70 ms gives min(50, 28) = 28.
    size = std::max<qint64>(std::min(size / 2, size * kFillingSliceMs / std::max<qint64>(ms, 1)), 1);
}

bool filling_under_way(Connection& db, const QString& progress)
{
    RecordSet rs(db);
    // A failed open or read counts as under way, so the slices report the error.
    return !rs.open(QStringLiteral("select exists (select 1 from %1)").arg(progress)) || !rs.next()
           || rs.number(0) != 0;
}

bool finish_filling(const std::function<SliceFilling()>& slice)
{
    for (;;) {
        const SliceFilling filling = slice();
        if (filling.failed || filling.done)
            return !filling.failed;
    }
}
