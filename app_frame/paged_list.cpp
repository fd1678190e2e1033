#include "app_frame/paged_list.h"

#include "app_frame/column_definition.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "storage/codec.h"
#include "storage/database.h"
#include "storage/quick_search_index.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

#include <sqlite3.h>

#include <algorithm>
#include <limits>


namespace {

// Whole seconds between two date-times, by the wall clock.
qint64 seconds_between(DateTime from, DateTime to)
{
    // From 1899-12-30 on a date-time counts days and their fraction straight on.
    if (from >= 0 && to >= 0)
        return std::llround((to - from) * 86400.0);
    QDateTime a = datetime_to_qt(from);
    QDateTime b = datetime_to_qt(to);
    a.setTimeSpec(Qt::UTC);
    b.setTimeSpec(Qt::UTC);
    return a.secsTo(b);
}

// Where a word starts in the condition outside quotes and brackets, searching
// from the end; -1 when absent. Words are matched without regard to case and must
// stand alone.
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

// Reads the shown cells of list rows the way every list shows them.
class ListRowFormatter {
public:
    ListRowFormatter(Connection& db, const QString& table) : db_(db), table_(table) {}

    QString cell(const QString& field, const QString& value)
    {
        if (field.compare(QLatin1String("YGID"), Qt::CaseInsensitive) == 0)
            return staff_name(value);
        if (field.compare(QLatin1String("SH"), Qt::CaseInsensitive) == 0) {
            // "真", and the audited state of documents, show a yes mark.
            const bool yes = value == QStringLiteral("真")
                             || (table_ == QLatin1String("wxsj") && value == QLatin1String("3"));
            return yes ? QStringLiteral("√") : QString();
        }
        // A partner's categories are stored as names each followed by "#";
        // the list shows the names.
        if (table_ == QLatin1String("khsj") && field.compare(QLatin1String("LBMC"), Qt::CaseInsensitive) == 0)
            return value.split(QLatin1Char('#'), Qt::SkipEmptyParts).join(QStringLiteral("、"));
        return value;
    }

private:
    QString staff_name(const QString& id)
    {
        if (id.isEmpty())
            return {};
        auto it = staff_.constFind(id);
        if (it != staff_.constEnd())
            return *it;
        RecordSet rs(db_);
        QString name;
        if (rs.open(QStringLiteral("select MC from ygsj where ID=?"), {id}) && rs.next())
            name = rs.text(0);
        staff_.insert(id, name);
        return name;
    }

    Connection& db_;
    QString table_;
    QHash<QString, QString> staff_;
};

QColor state_colour(const StatusBoxes& boxes, const QString& state)
{
    for (const StatusBox& b : boxes)
        if (b.caption == state)
            return b.colour;
    return {};
}

QString column_text(sqlite3_stmt* stmt, int column)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return p ? from_gbk(p, sqlite3_column_bytes(stmt, column)) : QString();
}

// The columns of the table that hold amounts or quantities (declared NUMERIC,
// REAL or INTEGER, as every money and quantity column is), folded.
QSet<QString> numeric_columns(Connection& db, const QString& table)
{
    QSet<QString> numeric;
    if (sqlite3_stmt* stmt = db.prepare(QStringLiteral("select name, type from pragma_table_info(?)"), {table})) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString type = column_text(stmt, 1).toUpper();
            if (type.startsWith(QLatin1String("NUMERIC")) || type.startsWith(QLatin1String("REAL"))
                || type.startsWith(QLatin1String("INTEGER")) || type.startsWith(QLatin1String("DECIMAL"))
                || type.startsWith(QLatin1String("DOUBLE")))
                numeric.insert(column_text(stmt, 0).toCaseFolded());
        }
        sqlite3_finalize(stmt);
    }
    return numeric;
}

// One shown row: the texts of every grid column and the row's background.
struct ListRow {
    QStringList texts;
    QColor background;
};

// The statement counting a condition's rows, its order clause left aside: the
// key of the count in the connection's cache.
QString count_statement(const QString& table, const QString& unordered)
{
    return QStringLiteral("select count(*) from ") + table + QLatin1Char(' ') + unordered;
}

// The condition's test without its leading "where"; empty when it has none.
QString where_test(const QString& unordered)
{
    const QString trimmed = unordered.trimmed();
    if (trimmed.size() >= 5 && trimmed.left(5).compare(QLatin1String("where"), Qt::CaseInsensitive) == 0
        && (trimmed.size() == 5 || !is_sql_identifier(trimmed.mid(5, 1))))
        return trimmed.mid(5).trimmed();
    return trimmed;
}

// The page label and the next-page button of a page of rows at the offset:
// while the total is still being counted it reads at least the rows up to the
// page's end, and a full page leaves the next page open.
void show_page_total(QLabel* label, QAbstractButton* next, qint64 total, bool counted, int offset, int rows,
                     int page_size)
{
    if (!counted)
        total = std::max<qint64>(total, static_cast<qint64>(offset) + rows);
    if (label)
        label->setText(page_label_text(total, offset, page_size, counted));
    if (next)
        next->setEnabled(counted ? page_buttons(static_cast<int>(total), offset, page_size).next : rows >= page_size);
}

// The IDs of a slice when its width is not set: the first slice, read before
// the page shows, and the time each later slice aims at.
constexpr qint64 kFirstSliceWidth = 2048;
// The orders of a quick search's driving key in the first slice.
constexpr qint64 kFirstSliceCandidates = 512;
constexpr qint64 kSliceMs = 20;
// The most a slice aims at, however long the first one took: a turn of the
// count holds the window no longer (a slice may take half as long again as
// it aims at, its rows further on costing more).
constexpr qint64 kSliceMostMs = 28;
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
// the slices before it told. The narrowest slices are read whole, so that a
// count always gets on.
constexpr qint64 kSliceCutMs = 40;
constexpr qint64 kLeastCutMs = 5;
constexpr qint64 kLeastWidth = 256;
constexpr qint64 kLeastCandidates = 64;
qint64 g_slice_width = 0;
qint64 g_page_read_ms = -1;
qint64 g_slice_cut_ms = -1;

// The turns of the main thread's event loop, and the turn a widget last
// painted in. The dispatcher tells when a turn begins (and, when it waited,
// when it ends); every widget's paint passes the filter. A turn runs all the
// events, timers and posted paints that are due together, so a slice read in
// the turn the page was painted in would hold the window for both.
class TurnClock : public QObject {
public:
    TurnClock() : QObject(QCoreApplication::instance())
    {
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { ++turn_; });
            connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] { ++turn_; });
        }
        QCoreApplication::instance()->installEventFilter(this);
    }
    quint64 turn() const { return turn_; }
    bool painted_this_turn() const { return painted_ == turn_; }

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
};

TurnClock* turn_clock()
{
    static QPointer<TurnClock> clock;
    if (!clock && QCoreApplication::instance())
        clock = new TurnClock;
    return clock;
}

// Gives up the statement running on a connection once its time is out.
class SliceDeadline {
public:
    SliceDeadline(sqlite3* db, qint64 ms) : db_(db), ms_(ms)
    {
        clock_.start();
        // Every thousand steps of the statement: a few tens of microseconds.
        sqlite3_progress_handler(db_, 1000, &SliceDeadline::check, this);
    }
    ~SliceDeadline() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }
    SliceDeadline(const SliceDeadline&) = delete;
    SliceDeadline& operator=(const SliceDeadline&) = delete;
    bool cut() const { return cut_; }

private:
    static int check(void* self)
    {
        auto* d = static_cast<SliceDeadline*>(self);
        d->cut_ = d->cut_ || d->clock_.elapsed() >= d->ms_;
        return d->cut_ ? 1 : 0;
    }
    sqlite3* db_;
    qint64 ms_;
    QElapsedTimer clock_;
    bool cut_ = false;
};

} // namespace

int effective_page_size()
{
    return g_page_size > 0 ? g_page_size : kDefaultPageSize;
}

PageButtons page_buttons(int total, int offset, int page_size)
{
    return {offset >= page_size, offset + page_size < total};
}

QString page_label_text(qint64 total, int offset, int page_size, bool counted)
{
    const double page = static_cast<double>(offset) / page_size + 1;
    return QStringLiteral("共计：") + QString::number(total) + (counted ? QString() : QStringLiteral("…"))
           + QStringLiteral("条   第") + QString::number(page) + QStringLiteral("页   每页显示： ")
           + QString::number(page_size) + QStringLiteral("条");
}

double business_now()
{
    return text_to_datetime(date_to_text(g_business_date, 2));
}

QString processing_time_text(const QString& state, const QString& intake, const QString& finished,
                             const QString& cancelled, double now)
{
    if (state == QStringLiteral("取消"))
        return {};
    const DateTime start = text_to_datetime(intake);
    if (start == kZeroDate)
        return {};
    DateTime end = text_to_datetime(cancelled);
    if (end == kZeroDate)
        end = text_to_datetime(finished);
    if (end == kZeroDate)
        end = now;
    const qint64 hours = seconds_between(start, end) / 3600;  // truncated towards zero
    const qint64 days = hours >= 0 ? hours / 24 : -((-hours + 23) / 24);  // rounded down
    return QString::number(days) + QLatin1Char('/') + QString::number(hours) + QStringLiteral("小时");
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

int load_paged_grid(Connection& db, const QString& table, DataGrid* grid, QString& condition,
                    QStringList& field_names, const StatusBoxes& status_boxes, int offset,
                    QAbstractButton* previous, QAbstractButton* next, QLabel* page_label, qint64 known_total,
                    SlicedCount* counter)
{
    QElapsedTimer loading;
    loading.start();
    const QString set_key = column_set_key(table);
    if (set_key.isEmpty())
        return -1;
    if (!is_sql_identifier(table)) {
        db.set_error(QStringLiteral("invalid name: ") + table);
        show_db_error(table, QStringLiteral("数据查询失败！"));
        return -1;
    }
    const bool repair_list = table == QLatin1String("wxsj");

    QList<ColumnDefinition> columns;
    if (!read_column_definitions(set_key, list_view(table, set_key), columns))
        return -1;
    // Only columns the table has become part of the list (and of its SQL).
    QStringList titles{repair_list ? QStringLiteral("处理") : QStringLiteral("No")};
    QList<int> widths{repair_list ? 100 : 60};
    field_names = QStringList{QStringLiteral("ID")};
    for (const ColumnDefinition& d : std::as_const(columns)) {
        if (!db.table_has_column(table, d.LM))
            continue;
        titles << d.SZMC;
        widths << d.width();
        field_names << d.LM;
    }
    titles << QStringLiteral("ID");
    widths << 0;
    field_names << QStringLiteral("ID");
    normalize_condition(condition);

    const int page_size = effective_page_size();

    // The count query: the condition without its order clause.
    const QString from = QStringLiteral(" from ") + table + QLatin1Char(' ');
    const bool grouped = last_top_level_word(condition, QLatin1String("group")) >= 0
                         || last_top_level_word(condition, QLatin1String("limit")) >= 0;
    const QString count_sql = grouped ? QStringLiteral("select count(*) from (select *") + from + condition + QLatin1Char(')')
                                      : count_statement(table, condition_without_order(condition));
    // The page: the fields the grid shows and those the first column and the
    // state colour need, each read once.
    QStringList select;
    const auto select_index = [&](const QString& field) -> int {
        if (!db.table_has_column(table, field))
            return -1;
        for (int i = 0; i < select.size(); ++i)
            if (select[i].compare(field, Qt::CaseInsensitive) == 0)
                return i;
        select << field;
        return static_cast<int>(select.size()) - 1;
    };
    QList<int> field_index;
    for (const QString& f : std::as_const(field_names))
        field_index << select_index(f);
    const int state_index = repair_list || !status_boxes.isEmpty() ? select_index(QStringLiteral("HHZT")) : -1;
    const int intake_index = repair_list ? select_index(QStringLiteral("RQ")) : -1;
    const int finished_index = repair_list ? select_index(QStringLiteral("WGRQ")) : -1;
    const int cancelled_index = repair_list ? select_index(QStringLiteral("QJRQ")) : -1;
    QStringList quoted;
    for (const QString& f : std::as_const(select))
        quoted << QLatin1Char('"') + f + QLatin1Char('"');

    // A page past the middle of a list in ID order, whose total the caller
    // knows, is read from the list's other end: the query then steps over the
    // rows after the page rather than all those before it.
    QString page_condition = condition;
    qint64 page_offset = offset;
    qint64 page_rows = page_size;
    // The range of IDs of a page read through a count's slices (?1, ?2).
    QVariantList page_range;
    // Whether the page waits for its count to read its rows between events.
    bool waiting = false;
    bool from_end = false;
    if (known_total >= 0 && offset < known_total && offset > known_total / 2) {
        const QString unordered = condition_without_order(condition);
        const QString order = condition.mid(unordered.size()).simplified().toUpper();
        const bool ascending = order == QLatin1String("ORDER BY ID") || order == QLatin1String("ORDER BY ID ASC");
        if (ascending || order == QLatin1String("ORDER BY ID DESC")) {
            from_end = true;
            page_condition = unordered + (ascending ? QStringLiteral(" ORDER BY ID DESC") : QStringLiteral(" ORDER BY ID"));
            page_rows = std::min<qint64>(page_size, known_total - offset);
            page_offset = known_total - offset - page_rows;
        }
    }
    // A search the quick-search index narrows, in ID order, reads its page
    // through the count's slices: only the candidates of the IDs that hold
    // the page's rows, rather than every candidate before them.
    if (counter && !grouped && !from_end && known_total < 0) {
        const QString unordered = condition_without_order(condition);
        const QString test = where_test(unordered);
        const QString order = condition.mid(unordered.size()).simplified().toUpper();
        if ((order == QLatin1String("ORDER BY ID") || order == QLatin1String("ORDER BY ID ASC"))
            && quick_search_in_range(test) != test) {
            if (!counter->start(table, condition)) {
                show_db_error(table, QStringLiteral("数据查询失败！"));
                return -1;
            }
            const qint64 spent = std::max(loading.elapsed(), counter->take_page_turn_ms());
            const qint64 ms = g_page_read_ms >= 0 ? g_page_read_ms : std::max<qint64>(kPageReadMs - spent, 0);
            if (const auto range = counter->rows_range(table, condition, offset, page_size, ms)) {
                const QString narrowed = quick_search_in_range(test);
                page_condition = QStringLiteral("where (") + narrowed + QStringLiteral(") and ")
                                 + quick_search_id_bounds(narrowed) + QLatin1Char(' ') + condition.mid(unordered.size());
                page_range = {range->from, id_range_end_value(range->to)};
                page_offset = range->skip;
                // A page still waiting reads none of its rows yet: they are
                // read once, when all are there.
                waiting = !range->complete;
                if (waiting)
                    page_rows = 0;
            }
        }
    }
    QList<ListRow> rows;
    {
        sqlite3_stmt* stmt = db.prepare(QStringLiteral("select ") + quoted.join(QLatin1Char(',')) + from
                                            + page_condition + QStringLiteral(" limit ?,?"),
                                        page_range + QVariantList{page_offset, page_rows});
        int rc = stmt ? SQLITE_ROW : SQLITE_ERROR;
        if (stmt) {
            ListRowFormatter format(db, table);
            const double now = business_now();
            QStringList values;
            const auto value = [&](int i) { return i >= 0 ? values[i] : QString(); };
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                values.clear();
                for (int i = 0; i < select.size(); ++i)
                    values << column_text(stmt, i);
                ListRow row;
                row.texts.reserve(field_names.size());
                row.texts << (repair_list ? processing_time_text(value(state_index), value(intake_index),
                                                                 value(finished_index), value(cancelled_index), now)
                                          : QString::number(rows.size() + 1));
                for (int c = 1; c < field_names.size(); ++c)
                    row.texts << format.cell(field_names[c], value(field_index[c]));
                if (!status_boxes.isEmpty())
                    row.background = state_colour(status_boxes, value(state_index));
                rows << row;
            }
            if (rc != SQLITE_DONE)
                db.take_error();
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) {
            show_db_error(table, QStringLiteral("数据查询失败！"));
            return -1;
        }
        if (from_end) {
            std::reverse(rows.begin(), rows.end());
            if (!repair_list)
                for (qsizetype r = 0; r < rows.size(); ++r)
                    rows[r].texts[0] = QString::number(r + 1);
        }
    }

    // The total: the caller's when it keeps it. A page that comes back short
    // ends the list, so it gives the total without a count; otherwise the
    // database counts, once per condition until the database changes.
    // With a counter, a full page whose count is not cached leaves the count
    // to it, as does a page still waiting for its rows.
    if (counter && (grouped || !counter->counts(table, condition)))
        counter->stop();
    qint64 total = 0;
    bool counted = true;
    if (known_total >= 0) {
        total = known_total;
    } else if (!waiting && rows.size() < page_size && (offset == 0 || !rows.isEmpty())) {
        total = offset + rows.size();
        db.remember_count(count_sql, total);
    } else if (db.cached_count(count_sql, total)) {
        // Counted before, the database unchanged since.
    } else if (counter && !grouped) {
        if (!counter->start(table, condition)) {
            show_db_error(table, QStringLiteral("数据查询失败！"));
            return -1;
        }
        total = counter->count();
        counted = counter->is_final();
    } else {
        sqlite3_stmt* stmt = db.prepare(count_sql, {});
        const int rc = stmt ? sqlite3_step(stmt) : SQLITE_ERROR;
        if (rc == SQLITE_ROW)
            total = sqlite3_column_int64(stmt, 0);
        else if (stmt)
            db.take_error();
        sqlite3_finalize(stmt);
        if (rc != SQLITE_ROW) {
            show_db_error(table, QStringLiteral("数据查询失败！"));
            return -1;
        }
        db.remember_count(count_sql, total);
    }
    if (page_label)
        page_label->setText(page_label_text(total, offset, page_size, counted));

    if (previous)
        previous->setEnabled(false);
    if (next)
        next->setEnabled(false);
    grid->setUpdatesEnabled(false);
    // The rows of the last page are written over rather than made anew.
    grid->setRowCount(std::max(1, std::min(grid->rowCount(), 1 + static_cast<int>(rows.size()))));
    grid->reset_columns(static_cast<int>(titles.size()));
    grid->set_alternating_colours(set_key != QLatin1String(kRepairListSet));
    for (int c = 0; c < titles.size(); ++c) {
        grid->set_column_width(c, widths[c]);
        grid->set_cell_text(0, c, titles[c]);
    }
    // Amounts and quantities sort as numbers and print right-aligned.
    const QSet<QString> numeric = numeric_columns(db, table);
    for (int c = 1; c + 1 < field_names.size(); ++c)
        if (numeric.contains(field_names[c].toCaseFolded()))
            grid->set_column_type(c, 2);
    grid->setRowCount(1 + static_cast<int>(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        grid->set_row_texts(r + 1, rows[r].texts, rows[r].background);
    grid->setUpdatesEnabled(true);

    if (previous)
        previous->setEnabled(page_buttons(static_cast<int>(total), offset, page_size).previous);
    show_page_total(page_label, next, total, counted, offset, static_cast<int>(rows.size()), page_size);
    if (counter && !counted)
        counter->follow_page(page_label, next, offset, static_cast<int>(rows.size()), page_size, waiting);
    else if (counter)
        counter->leave_page();
    return offset;
}

SlicedCount::SlicedCount(Connection& db, QObject* parent) : QObject(parent), db_(db)
{
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &SlicedCount::read_between_events);
    turn_clock();  // follows the turns from now on
    listener_ = db_.add_state_listener([this](bool open) {
        if (!open) {
            stop();
            forget_kept_slices();
        }
    });
}

SlicedCount::~SlicedCount()
{
    db_.remove_state_listener(listener_);
}

qint64 SlicedCount::take_page_turn_ms()
{
    const qint64 ms = page_turn_.isValid() ? page_turn_.elapsed() : 0;
    page_turn_.invalidate();
    return ms;
}

void SlicedCount::set_sum_columns(const QStringList& columns)
{
    sum_columns_ = columns;
}

void SlicedCount::set_slice_width(qint64 ids)
{
    g_slice_width = std::max<qint64>(ids, 0);
}

void SlicedCount::set_page_read_ms(qint64 ms)
{
    g_page_read_ms = ms;
}

void SlicedCount::set_slice_cut_ms(qint64 ms)
{
    g_slice_cut_ms = ms;
}

bool SlicedCount::counts(const QString& table, const QString& condition) const
{
    return !table_.isEmpty() && table == table_ && condition_without_order(condition) == condition_;
}

QString SlicedCount::count_sql() const
{
    return count_statement(table_, condition_);
}

QString SlicedCount::counted_columns(const QString& from) const
{
    QString sql = QStringLiteral("select count(*)");
    for (const QString& column : summed_)
        sql += QStringLiteral(", total(") + column + QLatin1Char(')');
    return sql + QStringLiteral(" from ") + (from.isEmpty() ? table_ : from);
}

QString SlicedCount::sums_sql() const
{
    return counted_columns() + QLatin1Char(' ') + condition_;
}

bool SlicedCount::start(const QString& table, const QString& condition)
{
    // The count under way, or done for the database as it is and still
    // kept by the connection (which forgets them all at times).
    if (counts(table, condition) && summed_ == sum_columns_
        && (counting() || (final_ && db_.count_state() == state_ && still_kept())))
        return true;
    stop();
    if (!is_sql_identifier(table)) {
        db_.set_error(QStringLiteral("invalid name: ") + table);
        return false;
    }
    for (const QString& column : sum_columns_)
        if (!is_sql_identifier(column)) {
            db_.set_error(QStringLiteral("invalid name: ") + column);
            return false;
        }
    table_ = table;
    condition_ = condition_without_order(condition);
    summed_ = sum_columns_;
    // A count (and sums) read before, for the database as it is.
    QList<double> cached;
    qint64 cached_count = 0;
    if (summed_.isEmpty() ? db_.cached_count(count_sql(), cached_count)
                          : db_.cached_values(sums_sql(), cached) && cached.size() == summed_.size() + 1) {
        state_ = db_.count_state();
        count_ = summed_.isEmpty() ? cached_count : static_cast<qint64>(cached.takeFirst());
        sums_ = summed_.isEmpty() ? QList<double>() : cached;
        final_ = true;
        slices_.clear();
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
    timer_.stop();
    page_due_ = false;
    put_off_.invalidate();
    slices_.clear();
    slice_sql_.clear();
    leave_page();
    table_.clear();
    condition_.clear();
    summed_.clear();
    count_ = 0;
    sums_.clear();
    final_ = false;
}

bool SlicedCount::begin_count()
{
    state_ = db_.count_state();
    shown_.start();
    count_ = 0;
    sums_ = QList<double>(summed_.size(), 0.0);
    final_ = false;
    width_ = g_slice_width > 0 ? g_slice_width : kFirstSliceWidth;
    slice_ms_ = 0;
    slices_.clear();
    const std::optional<IdRange> ids = read_id_range(db_.handle(), table_);
    if (!ids) {
        db_.take_error();
        return false;
    }
    next_id_ = ids->first;
    end_id_ = ids->any ? ids->end() : next_id_;
    // A quick search's slices each hold about as many of its candidates
    // (those of its driving key), wherever they sit in the table; the few
    // candidates of a walk through every key are read in one.
    candidates_ = 0;
    if (quick_search_range_end(db_, where_test(condition_), next_id_, 1))
        candidates_ = g_slice_width > 0 ? g_slice_width : kFirstSliceCandidates;
    else if (g_slice_width <= 0 && quick_search_walks(where_test(condition_)))
        width_ = std::max<qint64>(id_span(next_id_, end_id_), 1);
    slices_.emplace_back(next_id_, 0);
    // The range goes inside the candidates too, so that a slice reads only
    // those of its own range (quick_search_id_bounds: a list of them drives
    // the read, tested ones are read through the range). The bounds are the
    // statement's parameters: one statement serves every slice.
    const QString test = where_test(condition_);
    const QString narrowed = quick_search_in_range(test);
    slice_sql_ = counted_columns(quick_search_slice_table(db_, table_, test)) + QStringLiteral(" where ")
                 + (test.isEmpty() ? QString() : QLatin1Char('(') + narrowed + QStringLiteral(") and "))
                 + (narrowed != test ? quick_search_id_bounds(narrowed) : QStringLiteral("ID >= ?1 and ID < ?2"));
    return true;
}

bool SlicedCount::read_slice()
{
    if (!(db_.count_state() == state_) && !begin_count())
        return false;
    if (next_id_ < end_id_) {
        const QString test = where_test(condition_);
        qint64 to = std::min(end_id_, id_add(next_id_, width_));
        if (candidates_ > 0) {
            const std::optional<qint64> end = quick_search_range_end(db_, test, next_id_, candidates_);
            if (!end)
                return false;
            to = std::clamp(*end, id_add(next_id_, 1), end_id_);
        }
        QElapsedTimer clock;
        clock.start();
        // Slices of a set width (tests) and those inside a transaction (which
        // a statement given up might end) are read whole.
        const bool cuttable = g_slice_width <= 0 && !db_.in_transaction()
                              && (candidates_ > 0 ? candidates_ > kLeastCandidates : width_ > kLeastWidth);
        bool read = false;
        bool cut = false;
        RecordSet rs(db_);
        {
            // In a search's own turn, the time its candidates took counts.
            const qint64 cut_ms = g_slice_cut_ms >= 0 ? g_slice_cut_ms
                                  : page_turn_.isValid() ? std::max<qint64>(kSliceCutMs - page_turn_.elapsed(), kLeastCutMs)
                                                         : kSliceCutMs;
            std::optional<SliceDeadline> deadline;
            if (cuttable)
                deadline.emplace(db_.handle(), cut_ms);
            read = rs.open(slice_sql_, {next_id_, id_range_end_value(to)}) && rs.next();
            cut = deadline && deadline->cut();
        }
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
        count_ += static_cast<qint64>(rs.number(0));
        for (int i = 0; i < summed_.size(); ++i)
            sums_[i] += rs.number(i + 1);
        next_id_ = to;
        slices_.emplace_back(next_id_, count_);
        if (g_slice_width <= 0) {
            // Each slice aims at a few tens of ms; a condition whose every
            // run costs much whatever its width (a list of IDs it builds
            // first) shows it in the first, narrow slice, and the slices
            // then aim at twice that, up to kSliceMostMs, so that the
            // building does not take most of the time. The width shrinks at
            // most four times.
            const qint64 ms = std::max<qint64>(clock.elapsed(), 1);
            if (slice_ms_ == 0)
                slice_ms_ = std::clamp(2 * ms, kSliceMs, kSliceMostMs);
            // Grown at most by half, as the rows further on may cost more
            // each (or sit closer together).
            if (candidates_ > 0) {
                candidates_ = std::clamp(candidates_ * slice_ms_ / ms, candidates_ / 4, candidates_ * 3 / 2);
                candidates_ = std::max(candidates_, kLeastCandidates);
            } else {
                // In 128 bits: a range of IDs may be as wide as 2^64.
                const auto aimed = static_cast<__int128>(width_) * slice_ms_ / ms;
                const qint64 most = width_ > std::numeric_limits<qint64>::max() / 3 * 2 ? std::numeric_limits<qint64>::max()
                                                                                       : width_ / 2 * 3;
                width_ = static_cast<qint64>(std::clamp<__int128>(aimed, width_ / 4, most));
                width_ = std::max(width_, kLeastWidth);
            }
        }
    }
    if (next_id_ < end_id_)
        return true;
    // A change while the last slice was read counts the table again.
    if (!(db_.count_state() == state_))
        return begin_count();
    final_ = true;
    timer_.stop();
    db_.remember_count(count_sql(), count_);
    if (!summed_.isEmpty())
        db_.remember_values(sums_sql(), QList<double>{static_cast<double>(count_)} + sums_);
    keep_slices();
    return true;
}

bool SlicedCount::still_kept()
{
    qint64 count = 0;
    QList<double> values;
    return summed_.isEmpty() ? db_.cached_count(count_sql(), count) : db_.cached_values(sums_sql(), values);
}

namespace {

// The slices of the final counts of every list of the process, with the
// connection, condition and state of the database they were read in: a list
// window opened again takes the count its connection kept, with its slices.
struct KeptSlices {
    const Connection* db = nullptr;
    QString table;
    QString condition;
    Connection::CountState state;
    std::vector<std::pair<qint64, qint64>> slices;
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
    // A few conditions back are enough for the searches a user goes back to.
    constexpr qsizetype kKeptConditions = 8;
    QList<KeptSlices>& kept = kept_slices();
    kept.removeIf([this](const KeptSlices& k) { return k.db == &db_ && k.table == table_ && k.condition == condition_; });
    if (kept.size() >= kKeptConditions)
        kept.removeFirst();
    kept.append({&db_, table_, condition_, state_, slices_, end_id_});
}

void SlicedCount::forget_kept_slices()
{
    kept_slices().removeIf([this](const KeptSlices& k) { return k.db == &db_; });
}

bool SlicedCount::take_kept_slices()
{
    for (const KeptSlices& k : std::as_const(kept_slices()))
        if (k.db == &db_ && k.table == table_ && k.condition == condition_ && k.state == state_) {
            slices_ = k.slices;
            end_id_ = k.end_id;
            next_id_ = end_id_;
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
    // A slice takes a turn of its own: not one a widget painted in (the page
    // just filled, the count's texts, a scroll), nor another slice's. Put off
    // for a while (a widget painting in every turn), it is read all the same.
    const TurnClock* clock = turn_clock();
    if (clock && (clock->painted_this_turn() || clock->turn() == slice_turn_)
        && (!put_off_.isValid() || put_off_.elapsed() < kShowEveryMs)) {
        if (!put_off_.isValid())
            put_off_.start();
        return;
    }
    put_off_.invalidate();
    if (clock)
        slice_turn_ = clock->turn();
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
    show_db_error(table, QStringLiteral("数据查询失败！"));
    emit progressed();
}

bool SlicedCount::finish()
{
    if (!counting()) {
        show_due_page();
        return true;
    }
    WaitCursor wait;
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

std::optional<SlicedCount::RowsRange> SlicedCount::rows_range(const QString& table, const QString& condition,
                                                             qint64 offset, qint64 rows, qint64 ms)
{
    if (!counts(table, condition) || slices_.empty())
        return std::nullopt;
    const bool was_final = final_;
    QElapsedTimer clock;
    clock.start();
    while (!final_ && count_ < offset + rows && (ms < 0 || clock.elapsed() < ms))
        if (!read_slice())
            return std::nullopt;
    // Ended here, the count has no more turn of its own to show it.
    if (final_ && !was_final) {
        show_on_page();
        emit progressed();
    }
    if (!(db_.count_state() == state_) || slices_.empty())
        return std::nullopt;
    // The last slice that starts at or before the first row, and the first
    // that starts after the last row.
    const auto first = std::prev(std::upper_bound(slices_.begin(), slices_.end(), offset,
                                                  [](qint64 rows_before, const std::pair<qint64, qint64>& slice) {
                                                      return rows_before < slice.second;
                                                  }));
    if (!final_ && count_ < offset + rows)
        return RowsRange{first->first, slices_.back().first, offset - first->second, false};
    const auto after = std::lower_bound(first, slices_.end(), offset + rows,
                                        [](const std::pair<qint64, qint64>& slice, qint64 rows_before) {
                                            return slice.second < rows_before;
                                        });
    return RowsRange{first->first, after == slices_.end() ? end_id_ : after->first, offset - first->second};
}

void SlicedCount::follow_page(QLabel* label, QAbstractButton* next, int offset, int rows, int page_size,
                              bool waiting)
{
    label_ = label;
    next_ = next;
    offset_ = offset;
    rows_ = rows;
    page_size_ = page_size;
    waiting_ = waiting;
    page_due_ = false;
}

void SlicedCount::leave_page()
{
    label_ = nullptr;
    next_ = nullptr;
    waiting_ = false;
}

bool SlicedCount::page_rows_read() const
{
    return waiting_ && (final_ || count_ >= static_cast<qint64>(offset_) + page_size_);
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
    if (label_ || next_)
        show_page_total(label_, next_, count_, final_, offset_, rows_, page_size_);
    if (final_)
        leave_page();
}

void refresh_grid_row(Connection& db, const QString& table, DataGrid* grid, const QStringList& field_names,
                      const QString& record_id, const QString& mode, const StatusBoxes* status_boxes,
                      QLabel* page_label)
{
    WaitCursor wait;
    RecordSet rs(db);
    if (!is_sql_identifier(table) || !rs.open(QStringLiteral("select * from ") + table + QStringLiteral(" where ID=?"), {record_id})) {
        show_db_error(table, QStringLiteral("数据查询出错啦！"));
        return;
    }
    if (!rs.next())
        return;
    int row = -1;
    const bool added = mode == QStringLiteral("新增");
    if (added) {
        grid->insertRow(1);
        grid->setCurrentCell(1, 1);
        row = 1;
    } else {
        // The row that shows the record, whichever row is current; a record
        // the list does not show changes no row.
        for (int r = 1; r < grid->rowCount() && row < 0; ++r)
            if (grid->cell_text(r, grid->last_column()) == record_id)
                row = r;
    }
    if (row <= 0)
        return;
    if (status_boxes)
        grid->set_row_background(row, state_colour(*status_boxes, rs.text(QStringLiteral("HHZT"))));
    ListRowFormatter format(db, table);
    for (int c = 0; c < field_names.size() && c < grid->columnCount(); ++c) {
        if (c == 0) {
            if (status_boxes)
                grid->set_cell_text(row, 0,
                                    processing_time_text(rs.text(QStringLiteral("HHZT")), rs.text(QStringLiteral("RQ")),
                                                         rs.text(QStringLiteral("WGRQ")), rs.text(QStringLiteral("QJRQ")),
                                                         business_now()));
            continue;
        }
        grid->set_cell_text(row, c, format.cell(field_names[c], rs.text(field_names[c])));
    }
    if (!added)
        return;
    // The list has one row more: its numbers and its total say so.
    if (!status_boxes)
        for (int r = 1; r < grid->rowCount(); ++r)
            grid->set_cell_text(r, 0, QString::number(r));
    if (page_label) {
        static const QRegularExpression total(QStringLiteral("^共计：(\\d+)条"));
        const QRegularExpressionMatch m = total.match(page_label->text());
        if (m.hasMatch())
            page_label->setText(page_label->text().replace(
                m.capturedStart(1), m.capturedLength(1), QString::number(m.captured(1).toInt() + 1)));
    }
}
