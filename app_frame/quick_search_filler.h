#pragma once
// The filling of the kept tables an upgrade left to be filled after the login
// (fill_orders_slice): the business summary's day sums, then the quick
// search's index. A slice at a time on the main thread's timer, each a short
// transaction, the slice sized so that it takes about 20 ms; a quiet note of
// how far each has come in a label of the status bar, cleared when the last is
// whole (the keys an upgrade set aside of the index are then deleted in
// slices, without a note). A slice that fails is tried again later; the
// filling goes on at the next start whatever ends it.

#include "storage/slice_filling.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

class QLabel;

class QuickSearchFiller : public QObject {
    Q_OBJECT
public:
    // Starts when one of the system database's kept tables is being filled;
    // note may be null.
    QuickSearchFiller(QLabel* note, QObject* parent);
    bool running() const { return timer_.isActive(); }

private:
    // One kept table's filling: its slice of so many orders, its note ("%1":
    // the percent), and the orders of its next slice.
    struct Filling {
        std::function<SliceFilling(qint64 orders)> slice;
        QString note;
        qint64 orders = 64;
    };

    void fill_slice();

    QTimer timer_;
    QPointer<QLabel> note_;
    std::deque<Filling> fillings_;
};
