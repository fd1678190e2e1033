#include "app_frame/quick_search_filler.h"

#include "app_frame/inherited_recording.h"
#include "storage/business_day_sums.h"
#include "storage/database.h"
#include "storage/quick_search_index.h"

#include <QLabel>

#include <algorithm>

namespace {

// What a slice aims at: well inside a turn the user would notice.
constexpr qint64 kSliceMs = 20;
constexpr qint64 kMostOrders = 8192;

} // namespace

QuickSearchFiller::QuickSearchFiller(QLabel* note, QObject* parent) : QObject(parent), note_(note)
{
    // A pause between slices leaves the turns to the user's input and painting.
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &QuickSearchFiller::fill_slice);
    if (!g_database.is_open())
        return;
    // The day sums first: the business summary reads every document until they are whole.
    if (g_database.table_exists(QString::fromLatin1(kBusinessDaySumsFillingTable))
        && filling_under_way(g_database, QString::fromLatin1(kBusinessDaySumsFillingTable)))
        fillings_.push_back({[](qint64 orders) { return fill_business_day_sums_slice(g_database, orders); },
                             QStringLiteral("营业汇总整理中：%1%")});
    if (g_database.table_exists(QString::fromLatin1(kQuickSearchFillingTable))
        && g_database.table_exists(QString::fromLatin1(kQuickSearchSetAsideTable))
        && quick_search_filling_left(g_database))
        fillings_.push_back({[](qint64 orders) { return fill_quick_search_slice(g_database, orders); },
                             QStringLiteral("快速搜索索引整理中：%1%")});
    if (!fillings_.empty())
        timer_.start();
}

void QuickSearchFiller::fill_slice()
{
    // Not inside another's transaction (a dialog of a save waiting for an answer).
    if (!g_database.is_open() || g_database.in_transaction() || fillings_.empty())
        return;
    // Nor while the first start's check holds the file (it would wait for it).
    if (inherited_recording_running())
        return;
    Filling& current = fillings_.front();
    QElapsedTimer took;
    took.start();
    const SliceFilling filling = current.slice(current.orders);
    const qint64 ms = took.elapsed();
    if (filling.failed) {
        // Another computer writing, say: tried again a while later.
        timer_.setInterval(1000);
        return;
    }
    timer_.setInterval(10);
    if (filling.done) {
        fillings_.pop_front();
        if (fillings_.empty()) {
            timer_.stop();
            if (note_)
                note_->clear();
        }
        return;
    }
    if (ms < kSliceMs / 2)
        current.orders = std::min(current.orders * 2, kMostOrders);
    else if (ms > kSliceMs)
        current.orders = std::max<qint64>(current.orders * kSliceMs / std::max<qint64>(ms, 1), 1);
    // The keys set aside go quietly: the index is whole.
    if (note_ && filling.percent >= 100)
        note_->clear();
    else if (note_)
        note_->setText(current.note.arg(filling.percent));
}
