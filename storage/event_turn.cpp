#include "storage/event_turn.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>

namespace {

// The dispatcher tells when a turn begins (and, when it waited, when it
// ends); every widget's paint passes the filter.
class TurnClock : public QObject {
public:
    TurnClock() : QObject(QCoreApplication::instance())
    {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ++turn_; });
            connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { ++turn_; });
        }
        QCoreApplication::instance()->installEventFilter(this);
        clock_.start();
    }

    bool may_take(const TurnTaker* taker)
    {
        const qint64 now = clock_.nsecsElapsed();
        const auto own = waiting_.find(taker);
        const qint64 since = own != waiting_.end() ? own->since_ns : now;
        // The turn is free, and no other step has been put off for longer
        // (one put off a while ago and not since has stopped).
        bool free = painted_ != turn_ && taken_ != turn_;
        for (auto it = waiting_.cbegin(); free && it != waiting_.cend(); ++it)
            free = it.key() == taker || now - it->seen_ns > kStoppedNs || it->since_ns >= since;
        if (!free) {
            if (own != waiting_.end())
                own->seen_ns = now;
            else
                waiting_.insert(taker, {now, now});
        }
        return free;
    }
    void take(const TurnTaker* taker)
    {
        taken_ = turn_;
        waiting_.remove(taker);
    }
    void forget(const TurnTaker* taker) { waiting_.remove(taker); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted_ = turn_;
        return false;
    }

private:
    quint64 turn_ = 1;
    quint64 painted_ = 0;
    quint64 taken_ = 0;
    // The steps put off: since when, and when last (on the clock's ns).
    struct Waiting {
        qint64 since_ns = 0;
        qint64 seen_ns = 0;
    };
    QHash<const TurnTaker*, Waiting> waiting_;
    QElapsedTimer clock_;
    // A step put off no more for this long has stopped.
    static constexpr qint64 kStoppedNs = 100'000'000;
};

QPointer<TurnClock>& kept_clock()
{
    static QPointer<TurnClock> clock;
    return clock;
}

// The clock, made when first asked for while the application runs.
TurnClock* turn_clock()
{
    QPointer<TurnClock>& clock = kept_clock();
    if (!clock && QCoreApplication::instance())
        clock = new TurnClock;
    return clock;
}

} // namespace

TurnTaker::TurnTaker()
{
    turn_clock();
}

TurnTaker::~TurnTaker()
{
    // Never makes a clock: the application may be going.
    if (TurnClock* clock = kept_clock())
        clock->forget(this);
}

void TurnTaker::stop()
{
    put_off_.invalidate();
    if (TurnClock* clock = kept_clock())
        clock->forget(this);
}

bool TurnTaker::takes_turn()
{
    TurnClock* clock = turn_clock();
    if (clock && !clock->may_take(this) && (!put_off_.isValid() || put_off_.elapsed() < kMostPutOffMs)) {
        if (!put_off_.isValid())
            put_off_.start();
        return false;
    }
    put_off_.invalidate();
    if (clock)
        clock->take(this);
    return true;
}
