#include "app_frame/quick_search_filler.h"

#include "app_frame/inherited_recording.h"
#include "storage/business_day_sums.h"
#include "storage/database.h"
#include "storage/quick_search_index.h"

#include <QElapsedTimer>
#include <QLabel>

KeptTablesFilling::KeptTablesFilling(Connection& db) : db_(db), index_(db)
{
    if (!db_.is_open())
        return;
    // The day sums first: the business summary reads every document until they are whole.
    if (db_.table_exists(QString::fromLatin1(kBusinessDaySumsFillingTable))
        && filling_under_way(db_, QString::fromLatin1(kBusinessDaySumsFillingTable)))
        parts_.push_back({Part::DaySums, {}});
    if (db_.table_exists(QString::fromLatin1(kQuickSearchFillingTable))
        && db_.table_exists(QString::fromLatin1(kQuickSearchSetAsideTable)) && quick_search_filling_left(db_)) {
        if (!quick_search_index_ready(db_))
            parts_.push_back({Part::Index, {}});
        parts_.push_back({Part::SetAsideKeys, {}});
    }
}

KeptTablesFilling::Slice KeptTablesFilling::fill_slice()
{
    Slice slice;
    if (parts_.empty()) {
        slice.filling.done = true;
        return slice;
    }
    // The day sums and the index take their slices by turns, so that
    // neither holds the other back for long on a large file.
    const size_t at = parts_.size() > 1 && parts_.front().part == Part::DaySums && day_sums_last_ ? 1 : 0;
    Filling& current = parts_[at];
    day_sums_last_ = current.part == Part::DaySums;
    slice.part = current.part;
    // The lists' counts under way go on through it: it changes nothing they read.
    const Connection::ChangesNoCountSees unseen(db_);
    if (current.part == Part::Index) {
        const QuickSearchIndexFilling::Slice filled = index_.fill_slice();
        slice.size = filled.size;
        slice.ms = filled.ms;
        slice.writing = filled.writing;
        slice.given_up = filled.given_up;
        slice.filling = filled.filling;
    } else {
        slice.size = current.sizing.size;
        QElapsedTimer took;
        took.start();
        slice.filling = current.part == Part::DaySums ? fill_business_day_sums_slice(db_, slice.size)
                                                      : fill_quick_search_slice(db_, slice.size);
        slice.ms = took.elapsed();
        if (!slice.filling.failed)
            current.sizing.took(slice.ms);
    }
    if (slice.filling.failed)
        return slice;
    // The index's last slice makes it whole (percent 100); the deletion of
    // the keys set aside then follows with a sizing of its own.
    // (Done: nothing of the quick search is left, the keys set aside included.)
    const Part part = current.part;
    const auto drop = [this](Part gone) {
        for (auto it = parts_.begin(); it != parts_.end(); ++it)
            if (it->part == gone) {
                parts_.erase(it);
                return;
            }
    };
    if (slice.filling.done || (part == Part::Index && slice.filling.percent >= 100))
        drop(part);
    if (slice.filling.done && part == Part::Index)
        drop(Part::SetAsideKeys);
    return slice;
}

QuickSearchFiller::QuickSearchFiller(QLabel* note, QObject* parent)
    : QObject(parent), note_(note), filling_(g_database)
{
    // A pause between slices leaves the turns to the user's input and painting.
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &QuickSearchFiller::fill_slice);
    if (!filling_.done())
        timer_.start();
}

void QuickSearchFiller::fill_slice()
{
    // Not inside another's transaction (a dialog of a save waiting for an answer).
    if (!g_database.is_open() || g_database.in_transaction() || filling_.done())
        return;
    // Nor while the first start's check holds the file (it would wait for it).
    if (inherited_recording_running())
        return;
    if (!turn_.takes_turn())
        return;
    const KeptTablesFilling::Slice slice = filling_.fill_slice();
    if (slice.filling.failed) {
        // Another computer writing, say: tried again a while later.
        timer_.setInterval(1000);
        return;
    }
    timer_.setInterval(10);
    if (filling_.done()) {
        timer_.stop();
        if (note_)
            note_->clear();
        return;
    }
    // The keys set aside go quietly: the index is whole.
    if (!note_)
        return;
    // Each filling's note stays until it is whole, the two side by side
    // while both go on.
    if (slice.part == KeptTablesFilling::Part::DaySums)
        day_sums_note_ = slice.filling.done ? QString() : QStringLiteral("营业汇总整理中：%1%").arg(slice.filling.percent);
    else if (slice.part == KeptTablesFilling::Part::Index)
        index_note_ = slice.filling.percent >= 100 ? QString() : QStringLiteral("快速搜索索引整理中：%1%").arg(slice.filling.percent);
    else
        index_note_.clear();
    QStringList notes;
    for (const QString& n : {day_sums_note_, index_note_})
        if (!n.isEmpty())
            notes << n;
    note_->setText(notes.join(QStringLiteral("  ")));
}
