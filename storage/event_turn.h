#pragma once
// The turns of the main thread's event loop, shared by the work done a step
// at a time between events: a count's slices, a page's rows written into its
// grid, the index filled after an upgrade, the main window built after the
// login. A turn runs every timer that is due at once, and the paints posted
// before it, so two steps falling due together would hold the window for
// both: each step takes a turn of its own.

#include <QElapsedTimer>
#include <QtGlobal>

class TurnTaker {
public:
    // Follows the turns from now on.
    TurnTaker();
    ~TurnTaker();
    TurnTaker(const TurnTaker&) = delete;
    TurnTaker& operator=(const TurnTaker&) = delete;

    // Whether the step may run in this turn, which it then takes: not in one
    // a widget painted in, nor in one another step took, nor while another
    // step has been kept waiting longer (it goes first). Put off for longer
    // than kMostPutOffMs (a widget painting in every turn), it runs all the
    // same, so that every step gets on.
    bool takes_turn();
    // The steps have stopped: their putting off is forgotten, and they keep
    // none waiting.
    void stop();

    static constexpr qint64 kMostPutOffMs = 200;

private:
    QElapsedTimer put_off_;
};
