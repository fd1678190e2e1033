#pragma once
// The filling of the kept tables an upgrade left to be filled after the login
// (fill_orders_slice): the business summary's day sums and the quick
// search's index, a slice of each by turns, then the deletion of the keys the
// upgrade set aside of the index. A slice at a time on the main thread's timer, each a short
// transaction, the slice sized so that it takes about 20 ms (SliceSizing); a
// quiet note of how far each has come in a label of the status bar, cleared
// when the index is whole (the keys set aside go without a note). The index
// is filled a batch of many orders at a time (QuickSearchIndexFilling). A slice
// that fails is tried again later; the filling goes on at the next start
// whatever ends it.

#include "storage/quick_search_filling.h"
#include "storage/event_turn.h"
#include "storage/slice_filling.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>

class Connection;
class QLabel;

// The fillings left on a connection and their slices, without widgets: what
// the filler runs on its timer, and a benchmark runs one after the other.
class KeptTablesFilling {
public:
    enum class Part { DaySums, Index, SetAsideKeys };
    // What one slice did.
    struct Slice {
        Part part = Part::DaySums;
        qint64 size = 0;  // the orders (keys set aside: about 50 keys for each) it was given
        qint64 ms = 0;
        bool writing = false;  // the index's: writing the keys of a batch gathered
        bool given_up = false; // the index's: past its time, it changed nothing
        SliceFilling filling;
    };

    // The fillings under way on the connection, in their order.
    explicit KeptTablesFilling(Connection& db);
    bool done() const { return parts_.empty(); }
    // One slice of a filling left (the day sums and the index by turns), the
    // next one sized by its time.
    // A failed slice leaves the filling as it was.
    Slice fill_slice();

private:
    struct Filling {
        Part part;
        SliceSizing sizing;
    };
    Connection& db_;
    std::deque<Filling> parts_;
    bool day_sums_last_ = false;
    // The index's batches, sized by their own slices' times.
    QuickSearchIndexFilling index_;
};

class QuickSearchFiller : public QObject {
    Q_OBJECT
public:
    // Starts when one of the system database's kept tables is being filled;
    // note may be null.
    QuickSearchFiller(QLabel* note, QObject* parent);
    bool running() const { return timer_.isActive(); }

private:
    void fill_slice();

    QTimer timer_;
    TurnTaker turn_;  // a slice takes a turn of its own
    QString day_sums_note_;
    QString index_note_;
    QPointer<QLabel> note_;
    KeptTablesFilling filling_;
};
