#pragma once
// The filling of the quick search's index after the login, when an upgrade
// left it to be filled (fill_quick_search_slice): a slice at a time on the
// main thread's timer, each a short transaction, the slice sized so that it
// takes about 20 ms; a quiet note of how far it has come in a label of the
// status bar, cleared when the index is whole (the keys an upgrade set aside
// are then deleted in slices, without a note). A slice that fails is tried
// again later; the filling goes on at the next start whatever ends it.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QLabel;

class QuickSearchFiller : public QObject {
    Q_OBJECT
public:
    // Starts when the system database's index is being filled; note may be null.
    QuickSearchFiller(QLabel* note, QObject* parent);
    bool running() const { return timer_.isActive(); }

private:
    void fill_slice();

    QTimer timer_;
    QPointer<QLabel> note_;
    qint64 orders_ = 64;  // the orders of the next slice
};
