#include "storage/sliced_count.h"

#include "storage/codec.h"
#include "storage/column_text.h"
#include "storage/database.h"
#include "storage/page_prefetch.h"
#include "storage/quick_search_index.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QRegularExpression>
#include <QScopedValueRollback>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <limits>

namespace {

// The IDs of a slice when its width is not set: the first slice, read before
// the page shows, and the time each later slice aims at.
constexpr qint64 kFirstSliceWidth = 2048;
// The orders of a quick search's driving key in the first slice.
constexpr qint64 kFirstSliceCandidates = 512;
constexpr qint64 kSliceMs = 20;
// The most a slice aims at, however long the first one took: a turn of the
// count holds the window no longer (a slice may take half as long again as
// it aims at, its rows further on costing more).
constexpr qint64 kSliceMostMs = 24;
// How long a page may read slices of its count, from the start of its
// loading, before it shows empty and waits for its rows between events: the
// page, its reading and showing included, then holds the window for a few
// tens of ms at most.
constexpr qint64 kPageReadMs = 10;
// How often the texts that follow a count show its progress.
constexpr qint64 kShowEveryMs = 200;
// How long a slice may run before it is given up and read again a quarter
// as wide in a later turn: a slice whose rows come from the disk (a file not
// read lately), or on a machine busy elsewhere, can take several times what
// the slices before it told; its turn, with the texts shown after it, then
// stays well inside 50 ms. The narrowest slices are read whole, so that a
// count always gets on.
constexpr qint64 kSliceCutMs = 32;
constexpr qint64 kLeastCutMs = 5;
// How long a turn may read a page's pieces, from the start of its loading:
// a piece runs past its time by up to a few of SQLite's steps (each a row
// read, from the disk when the file was not read lately), and the rows found
// are then shown and painted in the same turn.
constexpr qint64 kPageCutMs = 16;
constexpr qint64 kLeastWidth = 256;
// The first rows of a count whose IDs it notes, two pages' worth (or those
// of the pages asked for, if more).
constexpr qint64 kNotedRows = 1000;
constexpr qint64 kLeastCandidates = 64;
// The candidates whose rows one hint names (hint_rows_ahead).
constexpr qint64 kHintedOrders = 4096;
qint64 g_slice_width = 0;
bool g_rows_hinted_always = false;
// Whether the index pages of a quick search's keys are named ahead of a count.
bool g_index_hinted = true;
bool g_kind_index_hinted = true;
qint64 g_page_read_ms = -1;
qint64 g_slice_cut_ms = -1;
qint64 g_page_cut_ms = -1;
qint64 g_page_pieces = 0;
// A page's pieces no wider than that many IDs are read whole.
constexpr qint64 kLeastPieceWidth = 16;

// The time the slices aim at, after a first slice that took `ms`: twice that
// (a statement whose every run costs much whatever its width shows it in the
// first, narrow slice), within kSliceMs .. kSliceMostMs.
qint64 first_slice_aim(qint64 ms)
{
    return std::clamp(2 * std::max<qint64>(ms, 1), kSliceMs, kSliceMostMs);
}

// The width of the slice after one `width` wide that took `ms`, aiming at
// `slice_ms`: grown at most by half (the rows further on may cost more each,
// or sit closer together), shrunk at most to a quarter, never below `least`.
// In 128 bits: a range of IDs may be as wide as 2^64.
qint64 aimed_width(qint64 width, qint64 slice_ms, qint64 ms, qint64 least)
{
    const auto aimed = static_cast<__int128>(width) * slice_ms / std::max<qint64>(ms, 1);
    const qint64 most = width > std::numeric_limits<qint64>::max() / 3 * 2 ? std::numeric_limits<qint64>::max()
                                                                           : width / 2 * 3;
    return std::max(static_cast<qint64>(std::clamp<__int128>(aimed, width / 4, most)), least);
}

// The monotonic clock at its coarse resolution (a few ms), in ns: read
// without leaving the process, so it can be looked at every few steps of a
// statement.
qint64 coarse_clock_ns()
{
    timespec t{};
#ifdef CLOCK_MONOTONIC_COARSE
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &t) == 0)
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
#endif
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The index of the orders by kind and ID, which a count of a quick search
// looks each candidate's kind up in.
const QString kKindIndex = QString::fromLatin1(kKindOrderIndex);

// Whether the text ends with the word (standing alone), spaces aside.
bool ends_with_word(const QString& text, QLatin1String word)
{
    const QString trimmed = text.trimmed();
    return trimmed.endsWith(word, Qt::CaseInsensitive)
           && (trimmed.size() == word.size() || !is_sql_identifier(trimmed.mid(trimmed.size() - word.size() - 1, 1)));
}

// The thread's clock and CPU time over its timed statements lately, each
// earlier one weighing less (by kPaceFading at every later one).
struct PaceTrack {
    double wall_us = 0;
    double cpu_us = 0;
};
thread_local PaceTrack t_pace;
constexpr double kPaceFading = 0.75;
constexpr double kMostPace = 2.0;
// Statements shorter than that tell nothing of the pace: the clocks' ticks
// and a single wait would weigh as much as their work.
constexpr qint64 kLeastPacedUs = 2000;

} // namespace

qint64 thread_cpu_us()
{
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
#endif
    return 0;
}

double turn_pace()
{
    if (t_pace.cpu_us <= 0)
        return 1.0;
    return std::clamp(t_pace.wall_us / t_pace.cpu_us, 1.0, kMostPace);
}

qint64 paced_ms(qint64 ms)
{
    return std::max<qint64>(static_cast<qint64>(static_cast<double>(ms) / turn_pace()), 1);
}

void note_turn_pace(qint64 wall_us, qint64 cpu_us)
{
    if (wall_us < kLeastPacedUs)
        return;
    // A run spent waiting whole (its CPU time under the clock's grain).
    cpu_us = std::max<qint64>(cpu_us, 1);
    t_pace.wall_us = t_pace.wall_us * kPaceFading + static_cast<double>(wall_us);
    t_pace.cpu_us = t_pace.cpu_us * kPaceFading + static_cast<double>(cpu_us);
}

void forget_turn_pace()
{
    t_pace = PaceTrack();
}

SliceDeadline::SliceDeadline(sqlite3* db, qint64 ms) : db_(db), ms_(ms)
{
    cpu_us_ = thread_cpu_us();
    clock_.start();
    next_look_ns_ = coarse_clock_ns() + ms_ * 1000000;
    // Looked at every hundred steps of the statement, on a clock that costs
    // a few ns to read: a step reading a page from a cold file can wait some
    // ms, and a thousand such steps overran the time by hundreds of ms.
    sqlite3_progress_handler(db_, 100, &SliceDeadline::check, this);
}

SliceDeadline::~SliceDeadline()
{
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    if (cpu_us_ > 0)
        note_turn_pace(clock_.nsecsElapsed() / 1000, thread_cpu_us() - cpu_us_);
}

int SliceDeadline::check(void* self)
{
    auto* d = static_cast<SliceDeadline*>(self);
    if (d->cut_ || coarse_clock_ns() < d->next_look_ns_)
        return d->cut_ ? 1 : 0;
    const qint64 wall_us = d->clock_.nsecsElapsed() / 1000;
    if (wall_us < d->ms_ * 1000) {
        // The coarse clock lags the fine one by up to a tick, so its
        // deadline can come that much early: looked at again at the time.
        d->next_look_ns_ = coarse_clock_ns() + (d->ms_ * 1000 - wall_us) * 1000;
        return 0;
    }
    d->cut_ = true;
    return 1;
}

std::optional<QByteArray> tested_kind(const QString& test)
{
    // A term "KID = '...'" of the test's top-level "and", outside quotes and
    // brackets, with no "or" beside it: every row the test selects is of
    // that kind.
    const qsizetype at = last_top_level_word(test, QLatin1String("KID"));
    if (at < 0 || last_top_level_word(test, QLatin1String("or")) >= 0)
        return std::nullopt;
    const QString before = test.left(at);
    if (!before.trimmed().isEmpty() && !ends_with_word(before, QLatin1String("and")))
        return std::nullopt;
    static const QRegularExpression term(QStringLiteral("^\\s*=\\s*'((?:[^']|'')*)'(.*)$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = term.match(QStringView(test).mid(at + 3));
    if (!match.hasMatch())
        return std::nullopt;
    const QString rest = match.captured(2).trimmed();
    if (!rest.isEmpty() && !(rest.startsWith(QLatin1String("and"), Qt::CaseInsensitive)
                             && (rest.size() == 3 || !is_sql_identifier(rest.mid(3, 1)))))
        return std::nullopt;
    // As the statement's text gives it to the database.
    return to_gbk(match.captured(1).replace(QStringLiteral("''"), QStringLiteral("'")));
}

qsizetype last_top_level_word(const QString& text, QLatin1String word)
{
    qsizetype found = -1;
    int depth = 0;
    QChar quote;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && QStringView(text).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0) {
            const bool starts = i == 0 || !is_sql_identifier(text.mid(i - 1, 1));
            const qsizetype end = i + word.size();
            const bool ends = end >= text.size() || !is_sql_identifier(text.mid(end, 1));
            if (starts && ends)
                found = i;
        }
    }
    return found;
}

QString count_statement(const QString& table, const QString& unordered)
{
    return QStringLiteral("select count(*) from ") + table + QLatin1Char(' ') + unordered;
}

QString where_test(const QString& unordered)
{
    const QString trimmed = unordered.trimmed();
    if (trimmed.size() >= 5 && trimmed.left(5).compare(QLatin1String("where"), Qt::CaseInsensitive) == 0
        && (trimmed.size() == 5 || !is_sql_identifier(trimmed.mid(5, 1))))
        return trimmed.mid(5).trimmed();
    return trimmed;
}

IdOrder id_order(const QString& condition)
{
    const QString order = condition.mid(condition_without_order(condition).size()).simplified().toUpper();
    if (order == QLatin1String("ORDER BY ID") || order == QLatin1String("ORDER BY ID ASC"))
        return IdOrder::Ascending;
    if (order == QLatin1String("ORDER BY ID DESC"))
        return IdOrder::Descending;
    return IdOrder::None;
}

QString condition_without_order(const QString& condition)
{
    const qsizetype order = last_top_level_word(condition, QLatin1String("order"));
    if (order < 0)
        return condition;
    const QString rest = condition.mid(order + 5).trimmed();
    if (!rest.startsWith(QLatin1String("by"), Qt::CaseInsensitive))
        return condition;
    return condition.left(order);
}

SlicedCount::SlicedCount(Connection& db, QObject* parent) : QObject(parent), db_(db)
{
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &SlicedCount::read_between_events);
    listener_ = db_.add_state_listener([this](bool open) {
        if (!open) {
            stop();
            forget_kept_slices();
        }
    });
}

SlicedCount::~SlicedCount()
{
    stop_hints();
    db_.remove_state_listener(listener_);
}

void SlicedCount::begin_page_turn(qint64 spent_ms)
{
    page_turn_.start();
    page_turn_spent_ms_ = std::max<qint64>(spent_ms, 0);
    page_turn_cpu_us_ = thread_cpu_us();
}

void SlicedCount::note_page_turn_pace() const
{
    if (page_turn_.isValid() && page_turn_cpu_us_ > 0)
        note_turn_pace(page_turn_.nsecsElapsed() / 1000, thread_cpu_us() - page_turn_cpu_us_);
}

qint64 SlicedCount::take_page_turn_ms()
{
    const qint64 ms = page_turn_ms();
    page_turn_.invalidate();
    return ms;
}

void SlicedCount::set_sum_columns(const QStringList& columns)
{
    sum_columns_ = columns;
}

void SlicedCount::set_id_bounds_sql(const QStringList& parts)
{
    id_bounds_sql_ = parts;
}

void SlicedCount::set_dated_edges(const DatedEdges& edges)
{
    dated_edges_ = edges;
}

void SlicedCount::set_grouping(const Grouping& grouping)
{
    grouping_ = grouping;
}

void SlicedCount::set_slice_width(qint64 ids)
{
    g_slice_width = std::max<qint64>(ids, 0);
}

qint64 SlicedCount::first_slice_width()
{
    return g_slice_width > 0 ? g_slice_width : kFirstSliceWidth;
}

void SlicedCount::set_rows_hinted_always(bool always)
{
    g_rows_hinted_always = always;
}

void SlicedCount::set_index_hinted(bool hinted)
{
    g_index_hinted = hinted;
}

void SlicedCount::set_kind_index_hinted(bool hinted)
{
    g_kind_index_hinted = hinted;
}

void SlicedCount::set_page_read_ms(qint64 ms)
{
    g_page_read_ms = ms;
}

void SlicedCount::set_page_cut_ms(qint64 ms)
{
    g_page_cut_ms = ms;
}

void SlicedCount::set_slice_cut_ms(qint64 ms)
{
    g_slice_cut_ms = ms;
}

qint64 SlicedCount::page_read_ms(qint64 spent)
{
    return g_page_read_ms >= 0 ? g_page_read_ms : std::max<qint64>(paced_ms(kPageReadMs) - spent, 0);
}

bool SlicedCount::counts(const QString& table, const QString& condition) const
{
    // A count under way reads its slices in one order; a final one serves both.
    return !table_.isEmpty() && table == table_ && condition_without_order(condition) == condition_
           && (final_ || grouped() || descending_ == (id_order(condition) == IdOrder::Descending));
}

QString SlicedCount::count_sql() const
{
    return count_statement(table_, condition_);
}

QString SlicedCount::counted_columns(const QString& from, bool ids) const
{
    QString sql = QStringLiteral("select count(*)");
    for (const QString& column : summed_)
        sql += QStringLiteral(", total(") + column + QLatin1Char(')');
    if (ids)
        sql += QStringLiteral(", group_concat(ID)");
    return sql + QStringLiteral(" from ") + (from.isEmpty() ? table_ : from);
}

QString SlicedCount::sums_sql() const
{
    return grouped() ? grouped_sql() : counted_columns() + QLatin1Char(' ') + condition_;
}

QString grouped_count_statement(const QString& table, const QString& unordered, const SlicedCount::Grouping& grouping,
                                const QString& range)
{
    QString sql = QStringLiteral("select count(*)");
    QStringList inner;
    for (int i = 0; i < grouping.sums.size(); ++i) {
        sql += QStringLiteral(", total(g") + QString::number(i) + QLatin1Char(')');
        inner << grouping.sums[i] + QStringLiteral(" as g") + QString::number(i);
    }
    const QString test = where_test(unordered);
    return sql + QStringLiteral(" from (select ") + (inner.isEmpty() ? QStringLiteral("1") : inner.join(QStringLiteral(", ")))
           + QStringLiteral(" from ") + grouping.from + QStringLiteral(" where (")
           + (test.isEmpty() ? QStringLiteral("1") : test) + QLatin1Char(')') + range + QStringLiteral(" group by ")
           + table + QLatin1Char('.') + grouping.key + grouping.by + grouping.having + QLatin1Char(')');
}

QString SlicedCount::grouped_sql(const QString& range) const
{
    return grouped_count_statement(table_, condition_, grouped_, range);
}

bool SlicedCount::start(const QString& table, const QString& condition)
{
    // The count under way, or done for the database as it is and still
    // kept by the connection (which forgets them all at times).
    const bool grouping = !grouping_.key.isEmpty();
    const QStringList& summing = grouping ? grouping_.sums : sum_columns_;
    // A count under way for a database changed since starts again here
    // rather than at its next slice: the count the connection may keep for
    // the database as it is now is taken.
    if (counts(table, condition) && summed_ == summing && grouped_ == grouping_ && db_.count_state() == state_
        && (counting() || (final_ && still_kept())))
        return true;
    stop();
    if (!is_sql_identifier(table)) {
        db_.set_error(QStringLiteral("invalid name: ") + table);
        return false;
    }
    for (const QString& column : grouping ? QStringList{grouping_.key} : sum_columns_)
        if (!is_sql_identifier(column)) {
            db_.set_error(QStringLiteral("invalid name: ") + column);
            return false;
        }
    table_ = table;
    condition_ = condition_without_order(condition);
    descending_ = !grouping && id_order(condition) == IdOrder::Descending;
    split_ = grouping ? std::nullopt : quick_search_split_parts(where_test(condition_));
    part_tables_[0].clear();
    part_tables_[1].clear();
    summed_ = summing;
    grouped_ = grouping_;
    // A count (and sums) read before, for the database as it is.
    QList<double> cached;
    qint64 cached_count = 0;
    if (!keeps_values() ? db_.cached_count(count_sql(), cached_count)
                        : db_.cached_values(sums_sql(), cached) && cached.size() == summed_.size() + 1) {
        state_ = db_.count_state();
        count_ = !keeps_values() ? cached_count : static_cast<qint64>(cached.takeFirst());
        sums_ = !keeps_values() ? QList<double>() : cached;
        final_ = true;
        slices_.clear();
        group_slices_.clear();
        // The slices of that count, when kept: a page of it is read through
        // them as before, rather than through every candidate before it.
        take_kept_slices();
        return true;
    }
    if (!begin_count() || !read_slice()) {
        stop();
        return false;
    }
    if (!final_)
        timer_.start();
    return true;
}

void SlicedCount::stop()
{
    stop_hints();
    timer_.stop();
    page_due_ = false;
    turn_taker_.stop();
    slices_.clear();
    noted_ids_.clear();
    noted_rows_ = 0;
    slice_sql_.clear();
    noting_sql_.clear();
    slice_table_.clear();
    split_.reset();
    part_tables_[0].clear();
    part_tables_[1].clear();
    page_reading_ = PageReading();
    bounds_left_.clear();
    bounds_.reset();
    below_edge_.reset();
    above_edge_.reset();
    undated_.reset();
    undated_sql_.clear();
    leave_page();
    recount_.reset();
    table_.clear();
    condition_.clear();
    summed_.clear();
    grouped_ = Grouping();
    after_key_.reset();
    group_slices_.clear();
    count_ = 0;
    sums_.clear();
    final_ = false;
}

void SlicedCount::stop_hints()
{
    if (hints_.valid() || index_hints_.valid()) {
        stop_hints_ = true;
        for (std::future<void>* hints : {&hints_, &index_hints_})
            if (hints->valid()) {
                hints->wait();
                *hints = {};
            }
        stop_hints_ = false;
    }
    hinting_ = false;
    hinted_to_ = 0;
}

void SlicedCount::hint_rows_ahead(bool slice_waited)
{
    // Named ahead in ID order: a count newest first reads without them.
    if (descending_ || candidates_ <= 0 || next_id_ >= end_id_ || (!hinting_ && !slice_waited && !g_rows_hinted_always))
        return;
    const QString& test = row_hints_.test;
    const bool reads_rows = row_hints_.reads_rows;
    // Set only where the test names a kind.
    const KindLookUp look_up = g_index_hinted && g_kind_index_hinted ? row_hints_.look_up : KindLookUp::None;
    if (!hinting_) {
        if (!reads_rows && look_up == KindLookUp::None)
            return;
        hinting_ = true;
    }
    // One hint at a time, each running ahead of the slices.
    if (hints_.valid() && hints_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    const qint64 from = std::max(hinted_to_, next_id_);
    if (from >= end_id_)
        return;
    const std::optional<std::vector<qint64>> ids = quick_search_driving_orders(db_, test, from, kHintedOrders);
    if (reads_rows && !row_hints_.rows)
        row_hints_.rows = table_pages(db_, table_);
    if (look_up != KindLookUp::None && !row_hints_.kinds)
        row_hints_.kinds = index_pages(db_, kKindIndex);
    const TablePages pages = reads_rows ? *row_hints_.rows : TablePages();
    const TablePages kind_pages = look_up != KindLookUp::None ? *row_hints_.kinds : TablePages();
    if (!ids || (reads_rows && pages.root <= 0) || (look_up != KindLookUp::None && kind_pages.root <= 0)) {
        // A hint: the count itself reads and fails where the file does.
        db_.take_error();
        hinted_to_ = end_id_;
        return;
    }
    hinted_to_ = static_cast<qint64>(ids->size()) < kHintedOrders ? end_id_ : id_add(ids->back(), 1);
    std::vector<std::pair<qint64, qint64>> runs = id_runs(*ids);
    if (runs.empty())
        return;
    std::vector<TextIndexRange> kinds;
    if (look_up == KindLookUp::Range)
        kinds.push_back({*row_hints_.kind, from, runs.back().second});
    else if (look_up == KindLookUp::Each)
        for (const auto& [first, last] : runs)
            kinds.push_back({*row_hints_.kind, first, last});
    if (!reads_rows)
        runs.clear();
    hints_ = std::async(std::launch::async,
                        [pages, runs = std::move(runs), kind_pages, kinds = std::move(kinds), this] {
                            if (!kinds.empty())
                                prefetch_index_ranges(kind_pages.path, kind_pages.page_size, kind_pages.root, kinds,
                                                      &stop_hints_);
                            if (!runs.empty())
                                prefetch_table_rows(pages.path, pages.page_size, pages.root, runs, &stop_hints_);
                        });
}

qint64 SlicedCount::page_cut_ms(qint64 spent) const
{
    if (page_wanted_whole_)
        return -1;
    return g_page_cut_ms >= 0 ? g_page_cut_ms : std::max(paced_ms(kPageCutMs) - spent, kLeastCutMs);
}

qint64 SlicedCount::page_pieces_read()
{
    return g_page_pieces;
}

SlicedCount::PageRead SlicedCount::read_page(const QString& columns, const QString& order, const RowsRange& range,
                                             qint64 rows, qint64 ms, QList<QStringList>& read)
{
    PageReading& p = page_reading_;
    const Connection::CountState state = db_.count_state();
    const bool descending = id_order(order) == IdOrder::Descending;
    // The end the page's pieces start from, and the one they read towards.
    const auto start_of = [descending](const RowsRange& r) { return descending ? r.to : r.from; };
    const bool same = p.active && p.columns == columns && p.order == order && start_of(p.range) == start_of(range)
                      && p.range.skip == range.skip && p.rows == rows && p.state == state;
    // The count gone on past more of the page's rows: read on from where the
    // page had come, its rows found so far kept.
    const bool grown = same && !p.range.complete
                       && (descending ? range.from <= p.range.from : range.to >= p.range.to);
    if (grown) {
        p.range = range;
    } else if (!same || p.range.to != range.to || p.range.from != range.from
               || p.range.complete != range.complete) {
        p = PageReading();
        p.active = true;
        p.descending = descending;
        p.columns = columns;
        p.order = order;
        p.range = range;
        p.rows = rows;
        p.state = state;
        p.next = start_of(range);
        p.skip_left = range.skip;
    }
    QElapsedTimer clock;
    clock.start();
    const auto pieces_left = [&p] { return p.descending ? p.next > p.range.from : p.next < p.range.to; };
    // At least one piece a turn, however little time is left.
    while (!p.whole() && pieces_left()) {
        if (!read_page_piece(ms < 0 ? -1 : std::max<qint64>(ms - clock.elapsed(), 0))) {
            p = PageReading();
            return PageRead::Failed;
        }
        if (ms >= 0 && clock.elapsed() >= ms)
            break;
    }
    if (!p.whole()) {
        // The rows found so far: the page's first ones, in its order.
        read = p.read;
        return PageRead::Pending;
    }
    read = std::move(p.read);
    p = PageReading();
    return PageRead::Whole;
}

bool SlicedCount::PageReading::whole() const
{
    // A range the count has not read to the page's end yet holds its first
    // rows only.
    return read.size() >= rows || (range.complete && (descending ? next <= range.from : next >= range.to));
}

bool SlicedCount::read_page_piece(qint64 ms)
{
    PageReading& p = page_reading_;
    ++g_page_pieces;
    // The piece ends where the count's slice holding its first ID ends (a
    // piece then costs about what the slice did), or sooner once a piece
    // has run past its time. Newest first it runs down from p.next (not
    // included) to where that slice starts.
    qint64 from = p.next;
    qint64 end = p.next;
    if (!p.descending) {
        const std::optional<qint64> above = slice_start_above(p.next);
        end = above ? std::min(p.range.to, *above) : p.range.to;
        end = std::min({end, id_add(p.next, p.width), part_end(p.next)});
    } else {
        const qint64 last = id_add(p.next, -1);
        const std::optional<qint64> below = slice_start_below(p.next);
        from = below ? std::max(p.range.from, *below) : p.range.from;
        from = std::max({from, id_add(p.next, -p.width), part_start(last)});
    }
    // The narrowest pieces are read whole, so that a page always gets on.
    const bool cuttable = ms >= 0 && id_span(from, end) > kLeastPieceWidth;
    std::optional<SliceDeadline> deadline;
    if (cuttable)
        deadline.emplace(db_.handle(), ms);
    // The range and the rows wanted are parameters: the pieces of a page,
    // and the pages after it, run the one statement prepared once.
    const QString sql = piece_sql(p.descending ? id_add(p.next, -1) : p.next);
    sqlite3_stmt* stmt =
        db_.take_statement(sql, {from, id_range_end_value(end), p.skip_left + p.rows - static_cast<qint64>(p.read.size())});
    if (!stmt)
        return false;
    const int columns = sqlite3_column_count(stmt);
    bool any = false;
    qint64 last = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        any = true;
        last = sqlite3_column_int64(stmt, 0);
        if (p.skip_left > 0) {
            --p.skip_left;
            continue;
        }
        QStringList values;
        values.reserve(columns - 1);
        for (int c = 1; c < columns; ++c)
            values << column_text(stmt, c);
        p.read << values;
    }
    const bool cut = rc != SQLITE_DONE && deadline && deadline->cut();
    if (rc != SQLITE_DONE && !cut)
        db_.take_error();
    db_.release_statement(sql, stmt);
    deadline.reset();
    if (rc != SQLITE_DONE && !cut)
        return false;
    if (!cut) {
        p.next = p.descending ? from : end;
        p.width = p.width > std::numeric_limits<qint64>::max() / 2 ? std::numeric_limits<qint64>::max() : p.width * 2;
    } else if (any) {
        // Its rows come in ID order: every ID up to the last row read (down
        // to it, newest first) is read.
        p.next = p.descending ? last : id_add(last, 1);
    } else {
        p.width = std::max<qint64>(id_span(from, end) / 4, 1);
    }
    return true;
}

void SlicedCount::hint_index_ahead()
{
    if (!g_index_hinted || descending_)
        return;
    std::vector<IndexRange> ranges;
    for (const qint64 key : quick_search_index_keys(part_test(next_id_)))
        ranges.push_back({key, next_id_, std::numeric_limits<qint64>::max()});
    if (ranges.empty())
        return;
    const TablePages pages = table_pages(db_, QString::fromLatin1(kQuickSearchIndexTable));
    if (pages.root <= 0) {
        db_.take_error();
        return;
    }
    index_hints_ = std::async(std::launch::async, [pages, ranges = std::move(ranges), this] {
        prefetch_index_ranges(pages.path, pages.page_size, pages.root, ranges, &stop_hints_);
    });
}

bool SlicedCount::begin_count()
{
    stop_hints();
    recount_.reset();
    state_ = db_.count_state();
    shown_.start();
    count_ = 0;
    sums_ = QList<double>(summed_.size(), 0.0);
    final_ = false;
    width_ = g_slice_width > 0 ? g_slice_width : kFirstSliceWidth;
    slice_ms_ = 0;
    slices_.clear();
    noted_ids_.clear();
    noted_rows_ = std::max<qint64>(noted_rows_, kNotedRows);
    candidates_ = 0;
    row_hints_ = RowHints();
    slice_table_.clear();
    bounds_left_.clear();
    // A grouped count's slices run in the order of its key: they are
    // bounded by the keys read from its index as they go.
    after_key_.reset();
    group_slices_.clear();
    if (grouped()) {
        group_slices_.emplace_back(std::nullopt, 0);
        return true;
    }
    const bool edges = !dated_edges_.below.isEmpty() || !dated_edges_.above.isEmpty();
    bool any = true;
    if (!id_bounds_sql_.isEmpty() && !edges) {
        // The bounds read next hold the condition's rows within the table's
        // own: the table's range need not be read first.
        first_id_ = std::numeric_limits<qint64>::min();
        end_id_ = std::numeric_limits<qint64>::max();
    } else {
        // The table's range, through a statement kept for the next count.
        RecordSet range(db_);
        if (!range.open(QStringLiteral("select (select min(ID) from %1), (select max(ID) from %1)").arg(table_))
            || !range.next())
            return false;
        IdRange ids;
        any = ids.any = !range.text(0).isEmpty();
        if (any) {
            ids.first = range.integer(0);
            ids.last = range.integer(1);
        }
        first_id_ = ids.first;
        end_id_ = any ? ids.end() : first_id_;
    }
    next_id_ = descending_ ? end_id_ : first_id_;
    bounds_left_.clear();
    bounds_cut_ = false;
    bounds_.reset();
    below_edge_.reset();
    above_edge_.reset();
    undated_.reset();
    last_slice_undated_ = false;
    if (any) {
        if (edges) {
            for (const QString& sql : dated_edges_.below)
                bounds_left_.append({BoundKind::Below, sql});
            for (const QString& sql : dated_edges_.above)
                bounds_left_.append({BoundKind::Above, sql});
            // Without bounds of its own, the count runs over the table.
            if (id_bounds_sql_.isEmpty())
                bounds_ = std::pair(first_id_, id_add(end_id_, -1));
        }
        for (const QString& sql : id_bounds_sql_)
            bounds_left_.append({BoundKind::Range, sql});
    }
    if (!bounding())
        begin_slices();
    return true;
}

void SlicedCount::begin_slices()
{
    slices_.emplace_back(next_id_, 0);
    begin_part();
}

bool SlicedCount::read_id_bounds()
{
    QElapsedTimer clock;
    clock.start();
    do {
        // A part whose index pages come from the disk (a file not read
        // lately) is given up at a slice's time and read whole in a later
        // turn, its pages read by then as far as it came.
        RecordSet rs(db_);
        bool cut = false;
        const BoundPart part = bounds_left_.first();
        const bool read = read_slice_row(rs, part.sql, {}, !bounds_cut_ && !db_.in_transaction(), cut);
        bounds_cut_ = !read && cut;
        if (bounds_cut_)
            return true;
        if (!read)
            return false;
        bounds_left_.removeFirst();
        if (part.kind == BoundKind::Range && !rs.text(0).isEmpty() && !rs.text(1).isEmpty()) {
            const qint64 least = rs.integer(0);
            const qint64 largest = rs.integer(1);
            bounds_ = bounds_ ? std::pair(std::min(bounds_->first, least), std::max(bounds_->second, largest))
                              : std::pair(least, largest);
        } else if (part.kind == BoundKind::Below && !rs.text(0).isEmpty()) {
            below_edge_ = below_edge_ ? std::max(*below_edge_, rs.integer(0)) : rs.integer(0);
        } else if (part.kind == BoundKind::Above && !rs.text(0).isEmpty()) {
            above_edge_ = above_edge_ ? std::min(*above_edge_, rs.integer(0)) : rs.integer(0);
        }
        if (part.kind != BoundKind::Range && (!bounding() || bounds_left_.first().kind == BoundKind::Range)) {
            // The edges read: the rows between them need no test of their
            // dates; with none outside the period, nor bounds of the period.
            undated_ = std::pair(below_edge_ ? id_add(*below_edge_, 1) : std::numeric_limits<qint64>::min(),
                                 above_edge_ ? *above_edge_ : std::numeric_limits<qint64>::max());
            if (!below_edge_ && !above_edge_ && bounding()) {
                bounds_left_.clear();
                bounds_ = std::pair(first_id_, id_add(end_id_, -1));
            }
        }
    } while (bounding() && clock.elapsed() < kSliceMs / 2);
    if (bounding())
        return true;
    if (!bounds_) {
        end_id_ = first_id_;  // no row within the bounds
    } else {
        first_id_ = std::max(first_id_, bounds_->first);
        end_id_ = std::max(first_id_, std::min(end_id_, id_add(bounds_->second, 1)));
    }
    next_id_ = descending_ ? end_id_ : first_id_;
    begin_slices();
    return slices_left() || end_count();
}

int SlicedCount::part_of(qint64 id) const
{
    return split_ && id >= split_->first_scanned ? 1 : 0;
}

QString SlicedCount::part_test(qint64 id) const
{
    if (!split_)
        return where_test(condition_);
    return part_of(id) == 0 ? split_->below : split_->above;
}

qint64 SlicedCount::part_end(qint64 id) const
{
    return split_ && part_of(id) == 0 ? std::min(end_id_, split_->first_scanned) : end_id_;
}

qint64 SlicedCount::part_start(qint64 id) const
{
    return split_ && part_of(id) == 1 ? std::max(first_id_, split_->first_scanned) : first_id_;
}

std::optional<qint64> SlicedCount::slice_start_above(qint64 id) const
{
    const auto starts_above = [id](const std::pair<qint64, qint64>& slice) { return slice.first > id; };
    if (!descending_) {
        const auto it = std::partition_point(slices_.begin(), slices_.end(), std::not_fn(starts_above));
        return it == slices_.end() ? std::nullopt : std::optional<qint64>(it->first);
    }
    // Read newest first, the starts go down: the last of those above.
    const auto it = std::partition_point(slices_.begin(), slices_.end(), starts_above);
    return it == slices_.begin() ? std::nullopt : std::optional<qint64>(std::prev(it)->first);
}

std::optional<qint64> SlicedCount::slice_start_below(qint64 id) const
{
    if (descending_) {
        const auto it = std::partition_point(slices_.begin(), slices_.end(),
                                             [id](const std::pair<qint64, qint64>& slice) { return slice.first >= id; });
        return it == slices_.end() ? std::nullopt : std::optional<qint64>(it->first);
    }
    const auto it = std::lower_bound(slices_.begin(), slices_.end(), id,
                                     [](const std::pair<qint64, qint64>& slice, qint64 i) { return slice.first < i; });
    return it == slices_.begin() ? std::nullopt : std::optional<qint64>(std::prev(it)->first);
}

QString SlicedCount::piece_sql(qint64 id) const
{
    const QString test = part_test(id);
    const QString narrowed = quick_search_in_range(test);
    const QString& table = part_tables_[part_of(id)];
    return QStringLiteral("select ID,") + page_reading_.columns + QStringLiteral(" from ")
           + (table.isEmpty() ? table_ : table) + QStringLiteral(" where (") + narrowed + QStringLiteral(") and ")
           + quick_search_id_bounds(narrowed) + QLatin1Char(' ') + page_reading_.order + QStringLiteral(" limit ?3");
}

void SlicedCount::begin_part()
{
    stop_hints();
    const qint64 at = cursor();
    const QString test = part_test(at);
    width_ = g_slice_width > 0 ? g_slice_width : kFirstSliceWidth;
    slice_ms_ = 0;
    row_hints_ = RowHints();
    // A quick search's slices each hold about as many of its candidates
    // (those of its driving key), wherever they sit in the table; the few
    // candidates of a walk through every key are read in one.
    candidates_ = 0;
    if (quick_search_range_end(db_, test, at, 1))
        candidates_ = g_slice_width > 0 ? g_slice_width : kFirstSliceCandidates;
    else if (g_slice_width <= 0 && quick_search_walks(test))
        width_ = std::max<qint64>(id_span(part_start(at), part_end(at)), 1);
    // The range goes inside the candidates too, so that a slice reads only
    // those of its own range (quick_search_id_bounds: a list of them drives
    // the read, tested ones are read through the range). The bounds are the
    // statement's parameters: one statement serves every slice.
    const QString narrowed = quick_search_in_range(test);
    slice_table_ = quick_search_slice_table(db_, table_, test);
    part_tables_[part_of(at)] = slice_table_;
    const QString where = QStringLiteral(" where ")
                          + (test.isEmpty() ? QString() : QLatin1Char('(') + narrowed + QStringLiteral(") and "))
                          + (narrowed != test ? quick_search_id_bounds(narrowed) : QStringLiteral("ID >= ?1 and ID < ?2"));
    slice_sql_ = counted_columns(slice_table_) + where;
    noting_sql_ = counted_columns(slice_table_, true) + where;
    const QString undated = dated_edges_.undated.trimmed();
    const QString undated_where = QStringLiteral(" where ")
                                  + (undated.isEmpty() ? QString() : QLatin1Char('(') + undated + QStringLiteral(") and "))
                                  + QStringLiteral("ID >= ?1 and ID < ?2");
    undated_sql_ = counted_columns() + undated_where;
    undated_noting_sql_ = counted_columns({}, true) + undated_where;
    if (candidates_ > 0) {
        // The rows of the candidates are hinted only where the count reads
        // them (not for a text the index tells alone); the pages of the index
        // of the orders by kind and ID, which it looks each candidate's kind
        // up in (before the row), wherever the statement does that look-up:
        // one by one for listed candidates, every order from where the hint
        // starts for those tested order by order and read through that index
        // (those read through another are left).
        row_hints_.test = test;
        row_hints_.reads_rows = quick_search_reads_rows(test);
        row_hints_.kind = tested_kind(test);
        if (row_hints_.kind)
            row_hints_.look_up = slice_sql_.contains(QStringLiteral("INDEXED BY ") + kKindIndex) ? KindLookUp::Range
                                 : slice_sql_.contains(QStringLiteral("quick_search_keys(")) ? KindLookUp::None
                                                                                             : KindLookUp::Each;
    }
    hint_index_ahead();
}

bool SlicedCount::read_slice()
{
    if (!(db_.count_state() == state_) && !begin_count())
        return false;
    if (grouped())
        return read_group_slice();
    if (bounding())
        return read_id_bounds();
    if (slices_left()) {
        // Newest first, the slice runs down from next_id_ (not included).
        const qint64 at = cursor();
        const QString test = part_test(at);
        const qint64 part_ends = part_end(at);
        const qint64 part_starts = part_start(at);
        // Within the range between the dated edges a slice counts through
        // the undated test; none runs across that range's ends. A slice
        // coming out of it, where the dates are read, starts narrower.
        const bool undated = undated_ && !split_ && candidates_ == 0 && at >= undated_->first && at < undated_->second;
        if (!undated && last_slice_undated_ && g_slice_width <= 0)
            width_ = std::max(width_ / 8, kLeastWidth);
        qint64 from = next_id_;
        qint64 to = next_id_;
        if (!descending_)
            to = std::min(part_ends, id_add(next_id_, width_));
        else
            from = std::max(part_starts, id_add(next_id_, -width_));
        if (undated_ && !split_ && candidates_ == 0) {
            if (!descending_)
                to = std::min(to, at < undated_->first ? undated_->first : undated ? undated_->second : to);
            else
                from = std::max(from, at >= undated_->second ? undated_->second : undated ? undated_->first : from);
        }
        if (candidates_ > 0) {
            const std::optional<qint64> bound = descending_
                                                    ? quick_search_range_start(db_, test, next_id_, candidates_)
                                                    : quick_search_range_end(db_, test, next_id_, candidates_);
            if (!bound)
                return false;
            if (descending_)
                from = std::clamp(*bound, part_starts, at);
            else
                to = std::clamp(*bound, id_add(next_id_, 1), part_ends);
        }
        QElapsedTimer clock;
        clock.start();
        const qint64 cpu_before = thread_cpu_us();
        // Slices of a set width (tests) and those inside a transaction (which
        // a statement given up might end) are read whole.
        const bool cuttable = g_slice_width <= 0 && !db_.in_transaction()
                              && (candidates_ > 0 ? candidates_ > kLeastCandidates : width_ > kLeastWidth);
        bool cut = false;
        RecordSet rs(db_);
        // The IDs of the first rows are noted while every row before them is.
        const bool noting = !recount_ && noted_ids_.size() == count_ && count_ < noted_rows_;
        const QString& sql = undated ? (noting ? undated_noting_sql_ : undated_sql_) : noting ? noting_sql_ : slice_sql_;
        const bool read = read_slice_row(rs, sql, {from, id_range_end_value(to)}, cuttable, cut);
        if (!read && cut) {
            // Read again, a quarter as wide, in a later turn (its pages are
            // now read, as far as it came).
            if (candidates_ > 0)
                candidates_ = std::max(candidates_ / 4, kLeastCandidates);
            else
                width_ = std::max(width_ / 4, kLeastWidth);
            return true;
        }
        if (!read)
            return false;
        add_slice(rs);
        last_slice_undated_ = undated;
        if (noting) {
            // In the count's order: newest first, the largest ID first.
            QList<qint64> ids;
            const QString listed = rs.text(1 + summed_.size());
            for (const QStringView id : QStringView(listed).split(QLatin1Char(','), Qt::SkipEmptyParts))
                ids << id.toLongLong();
            std::sort(ids.begin(), ids.end());
            if (descending_)
                std::reverse(ids.begin(), ids.end());
            noted_ids_ += ids;
        }
        next_id_ = descending_ ? from : to;
        slices_.emplace_back(next_id_, count_);
        // A slice that spent a good part of its time waiting (on the disk,
        // or for the CPU on a busy machine, where the hints cost little) has
        // the rows of those after it named ahead.
        const qint64 wall_us = clock.nsecsElapsed() / 1000;
        const qint64 waited_us = wall_us - (thread_cpu_us() - cpu_before);
        rs.close();
        hint_rows_ahead(waited_us >= std::max<qint64>(3000, wall_us / 3));
        if (g_slice_width <= 0)
            aim_width(clock.elapsed());
        // A split search's scanned part comes after its indexed one (before
        // it, newest first).
        if (next_id_ == (descending_ ? part_starts : part_ends) && slices_left())
            begin_part();
    }
    if (slices_left())
        return true;
    return end_count();
}

bool SlicedCount::read_slice_row(RecordSet& rs, const QString& sql, const QVariantList& params, bool cuttable,
                                 bool& cut)
{
    std::optional<SliceDeadline> deadline;
    if (cuttable)
        deadline.emplace(db_.handle(), cut_ms());
    const bool read = rs.open(sql, params) && rs.next();
    cut = deadline && deadline->cut();
    return read;
}

void SlicedCount::add_slice(const RecordSet& rs)
{
    count_ += static_cast<qint64>(rs.number(0));
    for (int i = 0; i < summed_.size(); ++i)
        sums_[i] += rs.number(i + 1);
}

qint64 SlicedCount::cut_ms() const
{
    // In a page's turn, what the turn took before counts (a search's
    // candidates, the page tried in one statement).
    return g_slice_cut_ms >= 0 ? g_slice_cut_ms
           : page_turn_.isValid() ? std::max<qint64>(paced_ms(kSliceCutMs) - page_turn_ms(), kLeastCutMs)
                                  : paced_ms(kSliceCutMs);
}

void SlicedCount::aim_width(qint64 elapsed)
{
    // Each slice aims at a few tens of ms; a condition whose every run costs
    // much whatever its width (a list of IDs it builds first) shows it in the
    // first, narrow slice, and the slices then aim at twice that, up to
    // kSliceMostMs, so that the building does not take most of the time.
    if (slice_ms_ == 0)
        slice_ms_ = first_slice_aim(elapsed);
    // At the thread's pace: on a busy machine a slice's time is shared with
    // the showing after it, which takes longer there too.
    if (candidates_ > 0)
        candidates_ = aimed_width(candidates_, paced_ms(slice_ms_), elapsed, kLeastCandidates);
    else
        width_ = aimed_width(width_, paced_ms(slice_ms_), elapsed, kLeastWidth);
}

bool SlicedCount::read_group_slice()
{
    // The slice ends with the group of the key `width_` entries of its index
    // on (or, with fewer left, at the end), and holds every row of its groups.
    const QString& key = grouped_.key;
    std::optional<QString> until;
    {
        RecordSet rs(db_);
        const QString after = after_key_ ? QStringLiteral(" and ") + key + QStringLiteral(" > ?1") : QString();
        if (!rs.open(QStringLiteral("select ") + key + QStringLiteral(" from ") + table_ + QStringLiteral(" where ")
                         + key + QStringLiteral(" is not null") + after + QStringLiteral(" order by ") + key
                         + QStringLiteral(" limit 1 offset ") + (after_key_ ? QStringLiteral("?2") : QStringLiteral("?1")),
                     after_key_ ? QVariantList{*after_key_, width_ - 1} : QVariantList{width_ - 1}))
            return false;
        if (rs.next())
            until = rs.text(0);
    }
    const QString column = table_ + QLatin1Char('.') + key;
    QString range;
    QVariantList bounds;
    if (after_key_) {
        range += QStringLiteral(" and ") + column + QStringLiteral(" > ?");
        bounds << *after_key_;
    }
    if (until) {
        range += QStringLiteral(" and ") + column + QStringLiteral(" <= ?");
        bounds << *until;
    }
    QElapsedTimer clock;
    clock.start();
    const bool cuttable = g_slice_width <= 0 && !db_.in_transaction() && width_ > kLeastWidth;
    bool cut = false;
    RecordSet rs(db_);
    const bool read = read_slice_row(rs, grouped_sql(range), bounds, cuttable, cut);
    if (!read && cut) {
        // Read again, a quarter as wide, in a later turn.
        width_ = std::max(width_ / 4, kLeastWidth);
        return true;
    }
    if (!read)
        return false;
    add_slice(rs);
    if (!until)
        return end_count();
    after_key_ = until;
    group_slices_.emplace_back(until, count_);
    if (g_slice_width <= 0)
        aim_width(clock.elapsed());
    return true;
}

bool SlicedCount::end_count()
{
    // A change while the last slice was read counts the table again.
    if (!(db_.count_state() == state_))
        return begin_count();
    final_ = true;
    recount_.reset();
    timer_.stop();
    if (!grouped())
        db_.remember_count(count_sql(), count_);
    if (keeps_values())
        db_.remember_values(sums_sql(), QList<double>{static_cast<double>(count_)} + sums_);
    keep_slices();
    return true;
}

bool SlicedCount::still_kept()
{
    qint64 count = 0;
    QList<double> values;
    return !keeps_values() ? db_.cached_count(count_sql(), count) : db_.cached_values(sums_sql(), values);
}

namespace {

// The slices of the final counts of every list of the process, with the
// connection, condition and state of the database they were read in: a list
// window opened again takes the count its connection kept, with its slices.
struct KeptSlices {
    const Connection* db = nullptr;
    QString table;
    QString condition;
    SlicedCount::Grouping grouping;
    Connection::CountState state;
    std::vector<std::pair<qint64, qint64>> slices;
    std::vector<std::pair<std::optional<QString>, qint64>> group_slices;
    bool descending = false;
    qint64 first_id = 0;
    qint64 end_id = 0;
};

QList<KeptSlices>& kept_slices()
{
    static QList<KeptSlices> kept;
    return kept;
}

} // namespace

void SlicedCount::keep_slices()
{
    // As many conditions as the connection keeps counts of: a count it
    // keeps is kept with its slices (a few kB a condition).
    constexpr qsizetype kKeptConditions = 64;
    QList<KeptSlices>& kept = kept_slices();
    kept.removeIf([this](const KeptSlices& k) {
        return k.db == &db_ && k.table == table_ && k.condition == condition_ && k.grouping == grouped_;
    });
    if (kept.size() >= kKeptConditions)
        kept.removeFirst();
    kept.append({&db_, table_, condition_, grouped_, state_, slices_, group_slices_, descending_, first_id_, end_id_});
}

void SlicedCount::forget_kept_slices()
{
    kept_slices().removeIf([this](const KeptSlices& k) { return k.db == &db_; });
}

bool SlicedCount::take_kept_slices()
{
    for (const KeptSlices& k : std::as_const(kept_slices()))
        if (k.db == &db_ && k.table == table_ && k.condition == condition_ && k.grouping == grouped_
            && k.state == state_) {
            slices_ = k.slices;
            group_slices_ = k.group_slices;
            descending_ = k.descending;
            first_id_ = k.first_id;
            end_id_ = k.end_id;
            next_id_ = descending_ ? first_id_ : end_id_;
            return true;
        }
    return false;
}

void SlicedCount::read_between_events()
{
    // A transaction open in a window's event loop may yet be taken back: its
    // rows are counted once it has ended.
    if (!sqlite3_get_autocommit(db_.handle()))
        return;
    // The page the last slice read the rows of is read in a turn of its own:
    // with a slice, the one turn would hold the window for both.
    if (page_due_) {
        show_page_when_read();
        return;
    }
    if (!turn_taker_.takes_turn())
        return;
    if (!read_slice()) {
        fail();
        return;
    }
    if (page_rows_read()) {
        page_due_ = true;
        // The count is final and reads no more slices: the page's turn shows
        // it final too, so that "共计" is final only with the page read.
        if (final_) {
            QTimer::singleShot(0, this, [this] { show_due_page(); });
            return;
        }
    }
    // The texts that follow the count change a few times a second: redrawn
    // after every slice, they would take as long as the slices.
    if (!final_ && shown_.isValid() && shown_.elapsed() < kShowEveryMs)
        return;
    shown_.start();
    show_on_page();
    emit progressed();
}

void SlicedCount::show_due_page()
{
    if (!page_due_)
        return;
    show_page_when_read();
    show_on_page();
    emit progressed();
}

void SlicedCount::fail()
{
    const QString table = table_;
    stop();
    emit failed(table);
    emit progressed();
}

bool SlicedCount::read_to_end()
{
    // The page is wanted now, whole, however long it takes.
    const QScopedValueRollback<bool> whole(page_wanted_whole_, true);
    if (!counting()) {
        show_due_page();
        return true;
    }
    while (!final_)
        if (!read_slice()) {
            fail();
            return false;
        }
    show_page_when_read();
    show_on_page();
    emit progressed();
    return true;
}

bool SlicedCount::read_slices_up_to(qint64 counted, qint64 ms)
{
    const bool was_final = final_;
    QElapsedTimer clock;
    clock.start();
    while (!final_ && count_ < counted && (ms < 0 || clock.elapsed() < ms))
        if (!read_slice())
            return false;
    if (!final_ && !timer_.isActive())
        timer_.start();
    // Ended here, the count has no more turn of its own to show it.
    if (final_ && !was_final) {
        show_on_page();
        emit progressed();
    }
    return true;
}

std::optional<SlicedCount::RowsRange> SlicedCount::rows_range(const QString& table, const QString& condition,
                                                             qint64 offset, qint64 rows, qint64 ms)
{
    if (!counts(table, condition))
        return std::nullopt;
    const bool descending = id_order(condition) == IdOrder::Descending;
    // A count under way for a database changed since begins again: its
    // slices so far hold none of the rows as they are now.
    if (!final_ && !(db_.count_state() == state_) && !begin_count())
        return std::nullopt;
    if (final_ && slices_.empty() && !bounding() && !grouped()) {
        // Taken as the connection kept it, its slices no longer kept (or
        // never read: a count of a page that came back short): read again,
        // from the page's end on, the count and sums meanwhile those kept.
        Recount kept{count_, sums_};
        descending_ = descending;
        if (!begin_count())
            return std::nullopt;
        recount_ = std::move(kept);
    }
    if (slices_.empty() && !bounding())
        return std::nullopt;
    noted_rows_ = std::max(noted_rows_, offset + rows);
    if (!read_slices_up_to(offset + rows, ms))
        return std::nullopt;
    if (!(db_.count_state() == state_))
        return std::nullopt;
    // Its bounds not read yet, the count holds none of the rows so far.
    if (bounding())
        return RowsRange{next_id_, next_id_, 0, false};
    if (slices_.empty())
        return std::nullopt;
    if (!final_ && count_ < offset + rows) {
        // The last slice that starts at or before the first row: the rows
        // found so far from there on.
        const auto first = std::prev(std::upper_bound(slices_.begin(), slices_.end(), offset,
                                                      [](qint64 rows_before, const std::pair<qint64, qint64>& slice) {
                                                          return rows_before < slice.second;
                                                      }));
        const qint64 skip = offset - first->second;
        return descending_ ? RowsRange{slices_.back().first, first->first, skip, false}
                           : RowsRange{first->first, slices_.back().first, skip, false};
    }
    qint64 in_range = 0;
    if (descending == descending_)
        return counted_range(offset, rows, in_range);
    // Counted the other way round (final): the page's rows are those as
    // many from the other end, the skip counted from the range's other end.
    const qint64 page = std::clamp<qint64>(count_ - offset, 0, rows);
    RowsRange range = counted_range(std::max<qint64>(count_ - offset - page, 0), page, in_range);
    range.skip = std::max<qint64>(in_range - range.skip - page, 0);
    return range;
}

// The `columns` (SQL the caller owns) of the table's rows of those IDs, in
// the order given; false when the query fails (its error taken).
bool read_rows_by_ids(Connection& db, const QString& table, const QString& columns, const QList<qint64>& ids,
                 QList<QStringList>& read)
{
    read.clear();
    if (ids.isEmpty())
        return true;
    // The IDs bound as one list: one statement, kept, serves every page of
    // the list.
    QByteArray listed = "[";
    for (const qint64 id : ids)
        listed.append(QByteArray::number(id)).append(',');
    listed.back() = ']';
    const QString sql = QStringLiteral("select ID,") + columns + QStringLiteral(" from ") + table
                        + QStringLiteral(" where ID in (select value from json_each(?))");
    sqlite3_stmt* stmt = db.take_statement(sql, {QString::fromLatin1(listed)});
    if (!stmt)
        return false;
    QHash<qint64, QStringList> rows;
    rows.reserve(ids.size());
    const int count = sqlite3_column_count(stmt);
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList values;
        values.reserve(count - 1);
        for (int c = 1; c < count; ++c)
            values << column_text(stmt, c);
        rows.insert(sqlite3_column_int64(stmt, 0), values);
    }
    if (rc != SQLITE_DONE)
        db.take_error();
    db.release_statement(sql, stmt);
    if (rc != SQLITE_DONE)
        return false;
    // The count noted them in an unchanged database: each is there.
    for (const qint64 id : ids)
        if (const auto row = rows.constFind(id); row != rows.cend())
            read << *row;
    return true;
}


std::optional<SlicedCount::PageIds> SlicedCount::page_ids(const QString& table, const QString& condition,
                                                         qint64 offset, qint64 rows)
{
    // A test's page time (set_page_cut_ms) reads its pages in pieces.
    if (g_page_cut_ms >= 0 || !counts(table, condition) || grouped() || recount_ || !(db_.count_state() == state_)
        || offset < 0 || rows <= 0)
        return std::nullopt;
    const qint64 noted = noted_ids_.size();
    // Every row counted so far noted, or the page within those noted.
    const bool all = noted == count_;
    if (!all && offset + rows > noted)
        return std::nullopt;
    PageIds page;
    if ((id_order(condition) == IdOrder::Descending) == descending_) {
        for (qint64 i = offset; i < std::min(noted, offset + rows); ++i)
            page.ids << noted_ids_[i];
        page.complete = final_ || noted >= offset + rows;
        return page;
    }
    // Counted the other way round: the page from the other end, once final.
    if (!final_ || !all)
        return std::nullopt;
    for (qint64 i = count_ - 1 - offset; i >= 0 && i > count_ - 1 - offset - rows; --i)
        page.ids << noted_ids_[i];
    page.complete = true;
    return page;
}

SlicedCount::RowsRange SlicedCount::counted_range(qint64 offset, qint64 rows, qint64& in_range) const
{
    // The last slice that starts at or before the first row, and the first
    // that starts after the last row.
    const auto first = std::prev(std::upper_bound(slices_.begin(), slices_.end(), offset,
                                                  [](qint64 rows_before, const std::pair<qint64, qint64>& slice) {
                                                      return rows_before < slice.second;
                                                  }));
    const auto after = std::lower_bound(first, slices_.end(), offset + rows,
                                        [](const std::pair<qint64, qint64>& slice, qint64 rows_before) {
                                            return slice.second < rows_before;
                                        });
    const bool to_end = after == slices_.end();
    in_range = (to_end ? count_ : after->second) - first->second;
    const qint64 skip = offset - first->second;
    if (descending_)
        return RowsRange{to_end ? first_id_ : after->first, first->first, skip};
    return RowsRange{first->first, to_end ? end_id_ : after->first, skip};
}

std::optional<SlicedCount::KeysRange> SlicedCount::groups_range(const QString& table, const QString& condition,
                                                                 qint64 offset, qint64 rows, qint64 ms)
{
    if (!grouped() || !counts(table, condition))
        return std::nullopt;
    if (!final_ && !(db_.count_state() == state_) && !begin_count())
        return std::nullopt;
    if (final_ && group_slices_.empty()) {
        // Taken as the connection kept it, its slices no longer kept: read
        // again, the count and sums meanwhile those kept.
        Recount kept{count_, sums_};
        if (!begin_count())
            return std::nullopt;
        recount_ = std::move(kept);
    }
    if (!read_slices_up_to(offset + rows, ms))
        return std::nullopt;
    if (!(db_.count_state() == state_) || group_slices_.empty())
        return std::nullopt;
    // The last slice that starts at or before the first group, and the first
    // that starts after the last one (read so far, while counting).
    const auto first = std::prev(std::upper_bound(
        group_slices_.begin(), group_slices_.end(), offset,
        [](qint64 before, const std::pair<std::optional<QString>, qint64>& slice) { return before < slice.second; }));
    const bool complete = final_ || count_ >= offset + rows;
    const auto after = complete ? std::lower_bound(first, group_slices_.end(), offset + rows,
                                                   [](const std::pair<std::optional<QString>, qint64>& slice,
                                                      qint64 before) { return slice.second < before; })
                                : group_slices_.end();
    const QString column = table_ + QLatin1Char('.') + grouped_.key;
    KeysRange range;
    range.skip = offset - first->second;
    range.complete = complete;
    if (first->first) {
        range.test += QStringLiteral(" and ") + column + QStringLiteral(" > ?");
        range.values << *first->first;
    }
    if (after != group_slices_.end() || !complete) {
        // Up to the key the next slice starts after; while counting, those
        // of the rows read so far.
        const std::optional<QString> until = after != group_slices_.end() ? after->first : after_key_;
        if (until) {
            range.test += QStringLiteral(" and ") + column + QStringLiteral(" <= ?");
            range.values << *until;
        } else if (!complete) {
            range.test += QStringLiteral(" and 0");
        }
    }
    return range;
}

void SlicedCount::follow_page(int offset, int rows, int page_size, bool waiting, bool grows)
{
    following_ = true;
    grows_ = grows;
    offset_ = offset;
    rows_ = rows;
    shown_state_ = db_.count_state();
    page_size_ = page_size;
    waiting_ = waiting;
    page_due_ = false;
    // A page given up whose rows the count has read is read again in a
    // later turn: the next slice's, or one of its own once the count is done.
    if (page_rows_read()) {
        page_due_ = true;
        if (!timer_.isActive())
            QTimer::singleShot(0, this, [this] { show_due_page(); });
    }
}

int SlicedCount::page_rows_shown(const QString& table, const QString& condition, int offset)
{
    // Still followed while it is read again (page_ready), its waiting over.
    return following_ && counts(table, condition) && offset == offset_ && db_.count_state() == shown_state_ ? rows_
                                                                                                              : 0;
}

void SlicedCount::leave_page()
{
    following_ = false;
    waiting_ = false;
}

bool SlicedCount::page_rows_read() const
{
    // A page that shows the rows found so far is read again too once the
    // count has found more of them. (One shown only whole would be read
    // again at every slice, and its count never go on.)
    return waiting_
           && (final_ || count_ >= static_cast<qint64>(offset_) + page_size_
               || (grows_ && count_ > static_cast<qint64>(offset_) + rows_));
}

void SlicedCount::show_page_when_read()
{
    page_due_ = false;
    if (!page_rows_read())
        return;
    waiting_ = false;
    emit page_ready();
}

void SlicedCount::show_on_page()
{
    // "共计" is final only with the page read.
    if (following_)
        emit page_total_changed(count(), is_final() && !waiting_, offset_, rows_, page_size_);
    if (is_final() && !waiting_)
        leave_page();
}


namespace {

// The rows of a range's first slice; the fewest a slice narrowed by its cut
// holds.
constexpr qint64 kFirstSliceRows = 1024;
constexpr qint64 kLeastRows = 64;

}  // namespace

SlicedRange::SlicedRange(Connection& db, QObject* parent) : QObject(parent), db_(db)
{
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &SlicedRange::read_between_events);
    listener_ = db_.add_state_listener([this](bool open) {
        if (!open)
            stop();
    });
}

SlicedRange::~SlicedRange()
{
    db_.remove_state_listener(listener_);
}

bool SlicedRange::start(const Range& range, std::function<void()> begin, Reader read)
{
    stop();
    range_ = range;
    begin_ = std::move(begin);
    read_ = std::move(read);
    begin_range();
    if (!read_slice()) {
        stop();
        return false;
    }
    if (!final_)
        timer_.start();
    return true;
}

void SlicedRange::stop()
{
    timer_.stop();
    turn_taker_.stop();
    final_ = false;
}

void SlicedRange::begin_range()
{
    state_ = db_.count_state();
    nulls_read_ = range_.from.has_value();
    after_.reset();
    width_ = g_slice_width > 0 ? g_slice_width : kFirstSliceRows;
    slice_ms_ = 0;
    final_ = false;
    begin_();
}

bool SlicedRange::read_slice()
{
    if (!(db_.count_state() == state_))
        begin_range();
    const QString& key = range_.key;
    QString where = range_.test;
    QVariantList values;
    std::optional<QString> until;
    if (!nulls_read_) {
        // From the first row on: those with no key first, as the index
        // holds them.
        where += QStringLiteral(" and ") + key + QStringLiteral(" is null");
    } else {
        // The slice ends with the key `width_` rows of the index on (with
        // fewer left, at the range's end).
        QString lower;
        if (after_) {
            lower = QStringLiteral(" and ") + key + QStringLiteral(" > ?");
            values << *after_;
        } else if (range_.from) {
            lower = QStringLiteral(" and ") + key + QStringLiteral(" >= ?");
            values << *range_.from;
        } else {
            lower = QStringLiteral(" and ") + key + QStringLiteral(" is not null");
        }
        QString upper;
        QVariantList upper_values;
        if (range_.to) {
            upper = QStringLiteral(" and ") + key + QStringLiteral(" <= ?");
            upper_values << *range_.to;
        }
        RecordSet bound(db_);
        if (!bound.open(QStringLiteral("select ") + key + QStringLiteral(" from ") + range_.table + QStringLiteral(" where ")
                            + range_.test + lower + upper + QStringLiteral(" order by ") + key
                            + QStringLiteral(" limit 1 offset ?"),
                        values + upper_values + QVariantList{width_ - 1}))
            return false;
        if (bound.next()) {
            until = bound.text(0);
            upper = QStringLiteral(" and ") + key + QStringLiteral(" <= ?");
            upper_values = {*until};
        }
        where += lower + upper;
        values += upper_values;
    }
    if (!range_.filter.isEmpty()) {
        where += QStringLiteral(" and (") + range_.filter + QLatin1Char(')');
        values += range_.filter_values;
    }
    QElapsedTimer clock;
    clock.start();
    // Slices of a set width (tests) and those inside a transaction (which a
    // statement given up might end) are read whole.
    const bool cuttable = g_slice_width <= 0 && !db_.in_transaction() && width_ > kLeastRows;
    bool read = false;
    bool cut = false;
    {
        std::optional<SliceDeadline> deadline;
        if (cuttable)
            deadline.emplace(db_.handle(), g_slice_cut_ms >= 0 ? g_slice_cut_ms : paced_ms(kSliceCutMs));
        read = read_(where, values);
        cut = deadline && deadline->cut();
    }
    if (cut) {
        // Read again, a quarter as wide, in a later turn (its pages are now
        // read, as far as it came).
        width_ = std::max(width_ / 4, kLeastRows);
        return true;
    }
    if (!read)
        return false;
    if (!nulls_read_) {
        nulls_read_ = true;
        return true;
    }
    if (g_slice_width <= 0) {
        if (slice_ms_ == 0)
            slice_ms_ = first_slice_aim(clock.elapsed());
        width_ = aimed_width(width_, paced_ms(slice_ms_), clock.elapsed(), kLeastRows);
    }
    if (until && !(range_.to && *until == *range_.to)) {
        after_ = until;
        return true;
    }
    // A change while the last slice was read reads the range again.
    if (!(db_.count_state() == state_)) {
        begin_range();
        return true;
    }
    final_ = true;
    timer_.stop();
    return true;
}

void SlicedRange::read_between_events()
{
    if (!turn_taker_.takes_turn())
        return;
    if (!read_slice()) {
        stop();
        emit failed();
        return;
    }
    if (final_)
        emit finished();
}
