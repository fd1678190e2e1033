#include "storage/quick_search_filling.h"

#include "storage/database.h"
#include "storage/quick_search_index.h"
#include "storage/sliced_count.h"

#include <QElapsedTimer>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// The batch under way on this connection: its keys gathered so far, and one
// row of where it stands, in a database of the connection's memory: a
// connection closed (the program ended or killed) takes them with it, and the
// next gathers the batch again from the mark. Its pages never go to a file:
// the keys are gathered in no order of theirs, so each slice changes pages all
// over them, and as temporary tables each slice's commit wrote them (and
// their journal) to the temporary file.
const QString kBatchStore = QStringLiteral("wxsj_cx_batch");
const QString kGatheredKeys = kBatchStore + QStringLiteral(".wxsj_cx_pk");
const QString kBatch = kBatchStore + QStringLiteral(".wxsj_cx_pz");

constexpr qint64 kLargest = std::numeric_limits<qint64>::max();

// Where a batch stands. `after`: the mark when it began; `gathered`: the
// highest ID gathered; `through`: the batch's last ID once gathered (nothing:
// the batch reaches the end of the table).
struct Batch {
    qint64 after = 0;
    qint64 gathered = 0;
    qint64 orders = 0;
    bool writing = false;
    std::optional<qint64> through;
    qint64 keys = 0;
    qint64 written = 0;
};

std::optional<Batch> read_batch(Connection& db, bool& failed)
{
    RecordSet rs(db);
    failed = !rs.open(QStringLiteral("select AFTER_ID, GATHERED, ORDERS, WRITING, THROUGH, KEYS, WRITTEN from ") + kBatch);
    if (failed || !rs.next())
        return std::nullopt;
    Batch batch{rs.integer(0), rs.integer(1), rs.integer(2), rs.integer(3) != 0, std::nullopt, rs.integer(5),
                rs.integer(6)};
    if (!rs.text(4).isEmpty())
        batch.through = rs.integer(4);
    return batch;
}

bool write_batch(Connection& db, const Batch& batch)
{
    return db.execute(QStringLiteral("DELETE FROM ") + kBatch)
           && db.execute(QStringLiteral("INSERT INTO %1 (AFTER_ID, GATHERED, ORDERS, WRITING, THROUGH, KEYS, WRITTEN) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?)")
                             .arg(kBatch),
                         {batch.after, batch.gathered, batch.orders, batch.writing ? 1 : 0,
                          batch.through ? QVariant(*batch.through) : QVariant(), batch.keys, batch.written});
}

bool forget_batch(Connection& db)
{
    return db.execute(QStringLiteral("DELETE FROM ") + kBatch) && db.execute(QStringLiteral("DELETE FROM ") + kGatheredKeys);
}

// How far the filling has come, roughly: the orders before the batch, and half
// the batch's for its gathering, the other half for its keys written.
int percent_of(Connection& db, const Batch& batch)
{
    const std::optional<IdRange> ids = read_id_range(db.handle(), QStringLiteral("wxsj"));
    if (!ids || !ids->any || ids->last <= ids->first)
        return 0;
    const auto part = [&](qint64 id) {
        return std::clamp((double(id) - double(ids->first)) / (double(ids->last) - double(ids->first)), 0.0, 1.0);
    };
    const double from = part(batch.after);
    const double to = part(batch.writing ? batch.through.value_or(kLargest) : batch.gathered);
    const double share = batch.writing && batch.keys > 0 ? 0.5 + 0.5 * double(batch.written) / double(batch.keys) : 0.5;
    return static_cast<int>(std::clamp((from + (to - from) * share) * 100.0, 0.0, 99.0));
}

} // namespace

QuickSearchIndexFilling::QuickSearchIndexFilling(Connection& db, qint64 batch_orders, qint64 slice_orders)
    : db_(db), batch_orders_(std::max<qint64>(batch_orders, 1)), slice_orders_(slice_orders)
{
}

void QuickSearchIndexFilling::set_slice_times(qint64 cut_ms, std::function<qint64(qint64)> told)
{
    cut_ms_ = cut_ms;
    told_ = std::move(told);
}

QuickSearchIndexFilling::Slice QuickSearchIndexFilling::fill_slice()
{
    Slice slice;
    QElapsedTimer took;
    took.start();
    if (!attach_batch_store() || !db_.begin_transaction()) {
        slice.filling.failed = true;
        return slice;
    }
    // A slice sized by its time is given up at its time: what it did rolled
    // back with its transaction (the batch's keys in memory as well), it
    // leaves the batch as it stood. A slice of one is not: it could not be
    // given a smaller one.
    const bool sized = slice_orders_ <= 0;
    std::optional<SliceDeadline> deadline;
    const auto give_up_at_time = [&] {
        if (sized && slice.size > 1)
            deadline.emplace(db_.handle(), std::max<qint64>(cut_ms_ - took.elapsed(), 0));
    };
    const auto finish = [&](bool ok) {
        // A writing slice is sized by its time before the commit and at most
        // kFillingSliceMostMs of its commit: a commit's syncs take what the
        // disk makes them take, for a few pages as for hundreds (a busy disk:
        // 0.1-0.8 s now and then), and slices cut to a few keys after such a
        // wait would each wait for them again; a disk slow at every commit
        // still shrinks the slices to what it allows.
        const bool cut = deadline && deadline->cut();
        deadline.reset();
        const qint64 before_commit = took.elapsed();
        SliceSizing& sizing = slice.writing ? writing_ : gathering_;
        const auto told = [&](qint64 ms) { return told_ ? told_(ms) : ms; };
        if (cut) {
            slice.filling = SliceFilling{};
            slice.filling.failed = !db_.rollback_transaction();
            slice.filling.percent = percent_;
            slice.given_up = true;
            slice.ms = took.elapsed();
            sizing.given_up(told(slice.ms));
            return slice;
        }
        if (!ok || !db_.commit_transaction()) {
            db_.rollback_keeping_error();
            slice.filling.failed = true;
            return slice;
        }
        slice.ms = took.elapsed();
        if (sized)
            sizing.took(told(slice.writing ? before_commit + std::min(slice.ms - before_commit, kFillingSliceMostMs)
                                           : slice.ms));
        percent_ = slice.filling.percent;
        // The index whole: the batches' memory given back.
        if (slice.filling.percent >= 100)
            db_.execute(QStringLiteral("DETACH DATABASE ") + kBatchStore);
        return slice;
    };
    if (!db_.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (GRAM INTEGER NOT NULL, ID INTEGER NOT NULL, "
                                    "PRIMARY KEY (GRAM, ID)) WITHOUT ROWID")
                         .arg(kGatheredKeys))
        || !db_.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (AFTER_ID, GATHERED, ORDERS, WRITING, THROUGH, "
                                       "KEYS, WRITTEN)")
                            .arg(kBatch)))
        return finish(false);
    std::optional<qint64> filled;
    {
        RecordSet rs(db_);
        if (!rs.open(QStringLiteral("select ID from wxsj_cx_tc order by ID desc limit 1")))
            return finish(false);
        if (rs.next())
            filled = rs.integer(0);
    }
    bool failed = false;
    std::optional<Batch> batch = read_batch(db_, failed);
    if (failed)
        return finish(false);
    if (!filled) {
        // The index is whole (filled by another copy of the program, say).
        slice.filling.percent = 100;
        return finish(!batch || forget_batch(db_));
    }
    // A batch begins at the mark. Should the mark have moved on meanwhile
    // (another copy of the program filled past it), the orders gathered may
    // be in the index's regular keeping already, where keys of texts gathered
    // before a write could stay: the batch is left and begun again there.
    if (!batch || batch->after != *filled) {
        if (batch && !forget_batch(db_))
            return finish(false);
        batch = Batch{*filled, *filled};
    }
    if (!batch->writing) {
        slice.size = slice_orders_ > 0 ? slice_orders_ : gathering_.size;
        give_up_at_time();
        std::optional<qint64> end;
        {
            RecordSet rs(db_);
            if (!rs.open(QStringLiteral("select ID from wxsj where ID > ? order by ID limit 1 offset ?"),
                         {batch->gathered, slice.size - 1}))
                return finish(false);
            if (rs.next())
                end = rs.integer(0);
        }
        if (!db_.execute(quick_search_fill_orders_sql(kGatheredKeys), {batch->gathered, end.value_or(kLargest)}))
            return finish(false);
        batch->keys += db_.changes();
        batch->orders += slice.size;
        batch->gathered = end.value_or(kLargest);
        if (!end || batch->orders >= batch_orders_) {
            batch->writing = true;
            batch->through = end;
        }
    } else {
        // The next range of keys in key order, then the batch's end.
        slice.writing = true;
        writing_.size = std::min(writing_.size, kMostPagesWritten);
        slice.size = slice_orders_ > 0 ? slice_orders_ : writing_.size;
        give_up_at_time();
        std::optional<std::pair<qint64, qint64>> last;
        if (!(slice_orders_ > 0 ? nth_key(slice.size * kKeysPerOrder, last) : keys_changing_pages(slice.size, last)))
            return finish(false);
        const QString range = last ? QStringLiteral(" WHERE (GRAM, ID) <= (?, ?)") : QString();
        const QVariantList bounds = last ? QVariantList{last->first, last->second} : QVariantList{};
        if (!db_.execute(QStringLiteral("INSERT OR IGNORE INTO wxsj_cx (GRAM, ID) SELECT GRAM, ID FROM ") + kGatheredKeys
                             + range + QStringLiteral(" ORDER BY GRAM, ID"),
                         bounds)
            || !db_.execute(QStringLiteral("DELETE FROM ") + kGatheredKeys + range, bounds))
            return finish(false);
        batch->written += db_.changes();
        if (!last) {
            // Every key of the batch is in: the mark moves past it (never
            // back: another copy may be ahead), or goes with the last order.
            const bool moved = batch->through
                                   ? db_.execute(QStringLiteral("UPDATE wxsj_cx_tc SET ID = max(ID, ?)"), {*batch->through})
                                   : db_.execute(QStringLiteral("DELETE FROM wxsj_cx_tc"));
            if (!moved || !forget_batch(db_))
                return finish(false);
            slice.filling.percent = batch->through ? percent_of(db_, Batch{*batch->through, *batch->through}) : 100;
            return finish(true);
        }
    }
    slice.filling.percent = percent_of(db_, *batch);
    return finish(write_batch(db_, *batch));
}

bool QuickSearchIndexFilling::nth_key(qint64 n, std::optional<std::pair<qint64, qint64>>& key)
{
    key.reset();
    RecordSet rs(db_);
    if (!rs.open(QStringLiteral("select GRAM, ID from %1 order by GRAM, ID limit 1 offset ?").arg(kGatheredKeys),
                 {std::max<qint64>(n, 1) - 1}))
        return false;
    if (rs.next())
        key = std::pair(rs.integer(0), rs.integer(1));
    return true;
}

bool QuickSearchIndexFilling::keys_changing_pages(qint64 pages, std::optional<std::pair<qint64, qint64>>& last)
{
    // The batch's IDs lie past every ID the index holds of a gram (but for
    // the few orders kept meanwhile): a gram's keys go at the end of its run,
    // into the page that holds its last key and as many new ones as they fill.
    // So the pages a range of keys changes are about its grams and its keys
    // over a page's worth of them, each read, journalled, written and synced
    // by the slice's commit. Whole grams, as many as the pages allow; the
    // first gram's keys alone if it takes more.
    last.reset();
    bool first_gram_alone = false;
    qint64 taken = 0;
    {
        RecordSet rs(db_);
        if (!rs.open(QStringLiteral("select GRAM, count(*) from %1 group by GRAM order by GRAM").arg(kGatheredKeys)))
            return false;
        while (rs.next()) {
            const qint64 gram = rs.integer(0);
            const qint64 cost = 1 + rs.integer(1) / kKeysPerPage;
            if (taken + cost > pages) {
                if (taken == 0)
                    first_gram_alone = true;
                else
                    last = std::pair(gram - 1, kLargest);
                break;
            }
            taken += cost;
        }
    }
    return !first_gram_alone || nth_key(pages * kKeysPerPage, last);
}

bool QuickSearchIndexFilling::attach_batch_store()
{
    // Asked each time: the connection may have been opened again since (a
    // restore), or another filling on it have left it with a batch.
    {
        RecordSet rs(db_);
        if (!rs.open(QStringLiteral("select 1 from pragma_database_list where name = ?"), {kBatchStore}))
            return false;
        if (rs.next())
            return true;
    }
    // Keys deleted from memory need no wiping.
    return db_.execute(QStringLiteral("ATTACH DATABASE ':memory:' AS ") + kBatchStore)
           && db_.execute(QStringLiteral("PRAGMA %1.secure_delete = OFF").arg(kBatchStore));
}

bool finish_quick_search_filling(Connection& db, qint64 orders)
{
    QuickSearchIndexFilling index(db, orders, orders);
    for (;;) {
        const QuickSearchIndexFilling::Slice slice = index.fill_slice();
        if (slice.filling.failed)
            return false;
        if (slice.filling.percent >= 100)
            break;
    }
    // The keys an upgrade set aside.
    return finish_filling([&] { return fill_quick_search_slice(db, orders); });
}
