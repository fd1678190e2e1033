#pragma once
// The quick search's index filled after an upgrade in batches: the keys of a
// batch of many orders past the highest filled (wxsj_cx_tc) are gathered a
// slice at a time into a table of the connection's own (lost with it), then
// written into wxsj_cx in key order, a range of keys a slice, so that each of
// the index's pages is read and written once for many keys rather than once
// for each; the slice that writes the batch's last keys moves the mark past
// it (or, the batch reaching the last order, deletes it: the index is whole).
//
// The keys written are those of the texts as gathered. An order written after
// it was gathered is noted in wxsj_cx_dd with those texts as its old ones, and
// sync_quick_search_index leaves the orders past the mark noted: once the mark
// has passed them, it takes the keys of the old texts out. So whatever is
// written meanwhile (this program's saves, another program's plain SQL,
// deletes, new orders), and wherever a filling is cut short (its gathered keys
// are gathered again at the next start), the index holds exactly the keys of
// every order not noted once it is whole.

#include "storage/slice_filling.h"

#include <functional>
#include <optional>
#include <utility>

class Connection;

class QuickSearchIndexFilling {
public:
    // A tenth of the orders of a large shop: each page of its index then
    // takes many keys of a batch at once. The batch's keys (about 1.6 million,
    // some 40 MB) are held in a database of the connection's memory, given
    // back when the index is whole.
    static constexpr qint64 kBatchOrders = 32768;
    // A slice gathering writes nothing of the file; a slice writing the keys
    // writes about this many for each order of its size.
    static constexpr qint64 kKeysPerOrder = 50;
    // About how many keys an index page of wxsj_cx holds.
    static constexpr qint64 kKeysPerPage = 200;
    // The most pages of the index a writing slice changes: its commit writes
    // them twice (the journal, then the file) before it ends, and its keys
    // (up to kKeysPerPage a page) cost about a microsecond each to write.
    static constexpr qint64 kMostPagesWritten = 128;

    // Batches of `batch_orders` orders; `slice_orders` above 0 fixes every
    // slice's size (a writing slice then writes kKeysPerOrder keys for each
    // order), otherwise each is sized by the last slice's time (SliceSizing,
    // one for gathering in orders, one for writing in the index's pages the
    // slice changes, which its statements read and change and its commit
    // writes twice, rather than in keys), and a sized slice of more than one
    // is given up past kFillingSliceCutMs of its statements: its transaction
    // rolled back, the next one at most half its size.
    explicit QuickSearchIndexFilling(Connection& db, qint64 batch_orders = kBatchOrders, qint64 slice_orders = 0);

    struct Slice {
        SliceFilling filling;  // percent 100: the index is whole
        qint64 size = 0;       // orders gathered, or written the keys of (sized: the index's pages, about)
        bool writing = false;  // the slice wrote keys into the index
        bool given_up = false; // past its time: it changed nothing (percent: as the last slice left it)
        qint64 ms = 0;
    };
    // One slice in a short transaction of its own. A failed or given-up slice
    // changes nothing; the next one goes on from where the batch stood.
    Slice fill_slice();

    // For tests: the time past which a slice is given up, and what the sizing
    // is told a slice took (given the time measured).
    void set_slice_times(qint64 cut_ms, std::function<qint64(qint64 measured_ms)> told);

private:
    // The batch's n-th key left in key order (none: it holds fewer).
    bool nth_key(qint64 n, std::optional<std::pair<qint64, qint64>>& key);
    // The last key of the next range that changes about `pages` of the
    // index's pages (none: the rest of the batch).
    bool keys_changing_pages(qint64 pages, std::optional<std::pair<qint64, qint64>>& last);
    // The connection's database in memory that holds the batch.
    bool attach_batch_store();

    Connection& db_;
    qint64 batch_orders_;
    qint64 slice_orders_;
    SliceSizing gathering_;
    SliceSizing writing_;
    int percent_ = 0;
    qint64 cut_ms_ = kFillingSliceCutMs;
    std::function<qint64(qint64)> told_;
};
