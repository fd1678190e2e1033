#include "app_frame/paged_list.h"

#include "app_frame/column_definition.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "storage/codec.h"
#include "storage/column_text.h"
#include "storage/database.h"
#include "storage/quick_search_index.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

#include <cmath>

#include <sqlite3.h>

#include <algorithm>
#include <optional>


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

// Reads the shown cells of list rows the way every list shows them.
class ListRowFormatter {
public:
    ListRowFormatter(Connection& db, const QString& table) : db_(db), table_(table) {}

    // How a field's cells show: told once per column of a page.
    enum class Shown { Plain, Staff, Audited, Categories };
    Shown shown(const QString& field) const
    {
        if (field.compare(QLatin1String("YGID"), Qt::CaseInsensitive) == 0)
            return Shown::Staff;
        if (field.compare(QLatin1String("SH"), Qt::CaseInsensitive) == 0)
            return Shown::Audited;
        if (table_ == QLatin1String("khsj") && field.compare(QLatin1String("LBMC"), Qt::CaseInsensitive) == 0)
            return Shown::Categories;
        return Shown::Plain;
    }

    QString cell(const QString& field, const QString& value) { return cell(shown(field), value); }

    QString cell(Shown how, const QString& value)
    {
        switch (how) {
        case Shown::Staff:
            return staff_name(value);
        case Shown::Audited: {
            // "真", and the audited state of documents, show a yes mark.
            const bool yes = value == QStringLiteral("真")
                             || (table_ == QLatin1String("wxsj") && value == QLatin1String("3"));
            return yes ? QStringLiteral("√") : QString();
        }
        case Shown::Categories:
            // A partner's categories are stored as names each followed by
            // "#"; the list shows the names.
            return value.split(QLatin1Char('#'), Qt::SkipEmptyParts).join(QStringLiteral("、"));
        case Shown::Plain:
            break;
        }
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

// The columns of the table that hold amounts or quantities (declared NUMERIC,
// REAL or INTEGER, as every money and quantity column is), folded. The
// statement is kept: every page of every list asks.
QSet<QString> numeric_columns(Connection& db, const QString& table)
{
    QSet<QString> numeric;
    const QString sql = QStringLiteral("select name, type from pragma_table_info(?)");
    if (sqlite3_stmt* stmt = db.take_statement(sql, {table})) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QString type = column_text(stmt, 1).toUpper();
            if (type.startsWith(QLatin1String("NUMERIC")) || type.startsWith(QLatin1String("REAL"))
                || type.startsWith(QLatin1String("INTEGER")) || type.startsWith(QLatin1String("DECIMAL"))
                || type.startsWith(QLatin1String("DOUBLE")))
                numeric.insert(column_text(stmt, 0).toCaseFolded());
        }
        db.release_statement(sql, stmt);
    }
    return numeric;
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

// A search's turn this long (its condition worked out) leaves its page to a
// turn of its own: as long as a page may read its count's slices, from the
// start of its loading.
constexpr qint64 kOwnPageTurnMs = 10;
// On a file this large or larger (some ten thousand orders): a smaller one's
// page costs little after any condition.
constexpr qint64 kOwnPageTurnBytes = qint64(64) << 20;
qint64 g_own_page_turn_ms = -1;
qint64 g_own_page_turn_bytes = -1;

bool page_in_turn_of_its_own(Connection& db, const SlicedCount& counter)
{
    if (counter.page_turn_ms() < (g_own_page_turn_ms >= 0 ? g_own_page_turn_ms : kOwnPageTurnMs))
        return false;
    const qint64 bytes = g_own_page_turn_bytes >= 0 ? g_own_page_turn_bytes : kOwnPageTurnBytes;
    return bytes == 0 || database_file_bytes(db) >= quint64(bytes);
}

} // namespace

void set_page_turn_of_its_own(qint64 ms, qint64 bytes)
{
    g_own_page_turn_ms = ms;
    g_own_page_turn_bytes = bytes;
}

void SearchPage::show(QObject* context, Connection& db, SlicedCount& counter, const QString& table,
                      const QString& condition, std::function<void()> show)
{
    pending_ = nullptr;
    counter.note_page_turn_pace();
    if (!page_in_turn_of_its_own(db, counter)) {
        show();
        return;
    }
    if (!counter.counts(table, condition))
        counter.stop();
    pending_ = std::move(show);
    counter_ = &counter;
    // A later search's page, left to its own turn as well, is the one then
    // still to come.
    QTimer::singleShot(0, context, [this] { settle(); });
}

void SearchPage::settle()
{
    if (!pending_)
        return;
    const std::function<void()> show = std::move(pending_);
    pending_ = nullptr;
    WaitCursor wait;
    counter_->begin_page_turn();
    show();
}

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

QString count_label_text(qint64 total, int page_size, bool counted)
{
    return QStringLiteral("共计： ") + QString::number(total) + (counted ? QString() : QStringLiteral("…"))
           + QStringLiteral(" 条  每页显示： ") + QString::number(page_size) + QStringLiteral(" 条");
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

int load_paged_grid(Connection& db, const QString& table, DataGrid* grid, QString& condition,
                    QStringList& field_names, const StatusBoxes& status_boxes, int offset,
                    QAbstractButton* previous, QAbstractButton* next, QLabel* page_label, qint64 known_total,
                    PagedCount* counter)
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
    QString page_from = from;
    qint64 page_offset = offset;
    qint64 page_rows = page_size;
    // The range of IDs of a page read through a count's slices (?1, ?2).
    QVariantList page_range;
    qint64 range_to = 0;
    bool range_complete = true;
    QString page_order;
    // The ms the turn had taken before this loading began.
    qint64 turn_before = 0;
    // The turn as the count's slices read in it take it (SlicedCount::PageTurn).
    std::optional<SlicedCount::PageTurn> page_turn;
    // Whether the page waits for its count to read its rows between events.
    bool waiting = false;
    bool from_end = false;
    if (known_total >= 0 && offset < known_total && offset > known_total / 2) {
        const QString unordered = condition_without_order(condition);
        const IdOrder order = id_order(condition);
        const bool ascending = order == IdOrder::Ascending;
        if (order != IdOrder::None) {
            from_end = true;
            page_condition = unordered + (ascending ? QStringLiteral(" ORDER BY ID DESC") : QStringLiteral(" ORDER BY ID"));
            page_rows = std::min<qint64>(page_size, known_total - offset);
            page_offset = known_total - offset - page_rows;
        }
    }
    // A search of the orders in ID order (either way round) reads its page
    // through the count's slices: one the quick-search index narrows reads
    // only the candidates of the IDs that hold the page's rows, rather than
    // every candidate before them; one the index cannot serve (before it is
    // whole, or a condition of columns it does not hold) reads the orders of
    // those IDs alone, rather than every order before them in one turn.
    // The page read in one statement, for at most `ms` (below 0: however
    // long it takes): false when it was given up or failed (`failed`).
    QList<QStringList> read;
    // A page read by the IDs its count noted, in the list's order.
    QList<qint64> page_ids;
    bool by_ids = false;
    const auto read_at_once = [&](qint64 ms, bool& failed) {
        read.clear();
        failed = false;
        std::optional<SliceDeadline> deadline;
        if (ms >= 0)
            deadline.emplace(db.handle(), ms);
        // Kept for the next page of the same list.
        const QString sql =
            QStringLiteral("select ") + quoted.join(QLatin1Char(',')) + page_from + page_condition + QStringLiteral(" limit ?,?");
        sqlite3_stmt* stmt = db.take_statement(sql, page_range + QVariantList{page_offset, page_rows});
        int rc = stmt ? SQLITE_ROW : SQLITE_ERROR;
        if (stmt) {
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
                QStringList values;
                values.reserve(select.size());
                for (int i = 0; i < select.size(); ++i)
                    values << column_text(stmt, i);
                read << values;
            }
            if (rc != SQLITE_DONE && !(deadline && deadline->cut()))
                db.take_error();
        }
        db.release_statement(sql, stmt);
        failed = rc != SQLITE_DONE && !(deadline && deadline->cut());
        if (rc != SQLITE_DONE)
            read.clear();
        return rc == SQLITE_DONE;
    };
    bool read_whole = false;
    if (counter && !grouped && !from_end && known_total < 0) {
        const QString unordered = condition_without_order(condition);
        const QString test = where_test(unordered);
        // Oldest first or newest first: the count's slices run from the end
        // the list begins at.
        const bool id_ordered = id_order(condition) != IdOrder::None;
        qint64 cached = 0;
        bool failed = false;
        // The ms the turn had taken before this loading began (a search that
        // works its condition out first).
        turn_before = std::max<qint64>(counter->take_page_turn_ms() - loading.elapsed(), 0);
        // The count's slices read in this turn count the turn so far, the
        // page's try in one statement included.
        page_turn.emplace(*counter, turn_before + loading.elapsed());
        // A first page whose count is not known is tried in one statement
        // for a few ms first: a search of few matches is then read once, its
        // page short and its total with it, rather than counted and read
        // again within the count's slices.
        if (id_ordered && !test.isEmpty() && (quick_search_in_range(test) != test || repair_list) && offset == 0
            && !db.in_transaction()
            && !counter->counts(table, condition) && !db.cached_count(count_sql, cached)) {
            const qint64 spent = turn_before + loading.elapsed();
            // Twice the time the page may read its count's slices (reckoned
            // from half the turn so far), within what the turn has left.
            read_whole = read_at_once(std::min(counter->page_cut_ms(spent), 2 * SlicedCount::page_read_ms(spent / 2)),
                                      failed);
            if (failed) {
                show_db_error(table, QStringLiteral("数据查询失败！"));
                return -1;
            }
        }
        if (!read_whole && id_ordered && !test.isEmpty() && (quick_search_in_range(test) != test || repair_list)) {
            // A page shown growing, read on as the count finds its rows,
            // reads what the count has found: its slices are read in turns
            // of their own.
            const bool growing = counter->page_rows_shown(table, condition, offset) > 0;
            // A count begun by this page has read its first slices in this
            // turn: the rows they found are read in the next one.
            const bool begun = !counter->counts(table, condition);
            if (!counter->start(table, condition)) {
                show_db_error(table, QStringLiteral("数据查询失败！"));
                return -1;
            }
            const qint64 spent = turn_before + loading.elapsed();
            const qint64 ms = growing ? 0 : SlicedCount::page_read_ms(spent);
            const auto range = counter->rows_range(table, condition, offset, page_size, ms);
            // The rows whose IDs the count noted are read by their IDs: a
            // search of few matches spread over the table reads none of its
            // slices again. (A page of a count begun here and not whole yet
            // waits for a later turn, as below.)
            const auto ids = range ? counter->page_ids(table, condition, offset, page_size) : std::nullopt;
            if (ids && (ids->complete || !begun)) {
                page_ids = ids->ids;
                by_ids = true;
                waiting = !ids->complete;
            } else if (range) {
                // Read as the count's slices read the range, it finds their
                // pages in the cache rather than others on the disk.
                page_order = condition.mid(unordered.size());
                page_range = {range->from, id_range_end_value(range->to)};
                range_to = range->to;
                page_offset = range->skip;
                // A page whose rows the count has not all found yet shows
                // those found so far, waiting for the rest.
                range_complete = range->complete;
                waiting = !range->complete;
                if (waiting && begun)
                    page_range.clear();
            }
        }
    }
    QList<GridRow> rows;
    int kept = 0;
    // A page read within its count's range is read in pieces, as many as
    // the turn has time for: one whose candidates cost long to test, or whose
    // rows come from a file not read lately, or whose rows the count has not
    // all found yet, is read on in later turns, showing the rows found so far
    // (the page's first ones) meanwhile, waiting for the rest.
    const bool through_range = counter && !page_range.isEmpty();
    {
        // The values of every row are read before any is shown: the shown
        // cells' own look-ups come after.
        if (by_ids) {
            if (!read_rows_by_ids(db, table, quoted.join(QLatin1Char(',')), page_ids, read)) {
                show_db_error(table, QStringLiteral("数据查询失败！"));
                return -1;
            }
        } else if (through_range) {
            // Never inside a transaction (as the count's slices): it is read whole.
            const qint64 ms =
                db.in_transaction() ? -1 : counter->page_cut_ms(turn_before + loading.elapsed());
            const SlicedCount::RowsRange range{page_range[0].toLongLong(), range_to, page_offset, range_complete};
            switch (counter->read_page(quoted.join(QLatin1Char(',')), page_order, range, page_rows, ms, read)) {
            case SlicedCount::PageRead::Whole:
                break;
            case SlicedCount::PageRead::Pending:
                waiting = true;
                break;
            case SlicedCount::PageRead::Failed:
                show_db_error(table, QStringLiteral("数据查询失败！"));
                return -1;
            }
        } else if (!waiting && !read_whole) {
            bool failed = false;
            if (!read_at_once(-1, failed)) {
                show_db_error(table, QStringLiteral("数据查询失败！"));
                return -1;
            }
        }
        // The rows of the page shown already (its first ones, shown while it
        // waited for the rest) stay as the grid shows them: the rows found
        // since are added after them, the current row left where it was.
        const int shown = through_range ? counter->page_rows_shown(table, condition, offset) : 0;
        bool same_columns = grid->columnCount() == titles.size();
        for (int c = 0; same_columns && c < titles.size(); ++c)
            same_columns = grid->cell_text(0, c) == titles[c];
        if (shown > 0 && shown <= read.size() && grid->rowCount() == 1 + shown && same_columns)
            kept = shown;
        ListRowFormatter format(db, table);
        QList<ListRowFormatter::Shown> shown_as;
        shown_as.reserve(field_names.size());
        for (const QString& field : std::as_const(field_names))
            shown_as << format.shown(field);
        const double now = business_now();
        for (const QStringList& values : std::as_const(read)) {
            if (rows.size() < kept) {
                rows << GridRow();
                continue;
            }
            const auto value = [&](int i) { return i >= 0 ? values[i] : QString(); };
            GridRow row;
            row.texts.reserve(field_names.size());
            row.texts << (repair_list ? processing_time_text(value(state_index), value(intake_index),
                                                             value(finished_index), value(cancelled_index), now)
                                      : QString::number(rows.size() + 1));
            for (int c = 1; c < field_names.size(); ++c)
                row.texts << format.cell(shown_as[c], value(field_index[c]));
            if (!status_boxes.isEmpty())
                row.background = state_colour(status_boxes, value(state_index));
            rows << row;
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
    // A page waiting for its rows shows its total final only once it is read.
    counted = counted && !waiting;
    if (page_label)
        page_label->setText(page_label_text(total, offset, page_size, counted));

    if (previous)
        previous->setEnabled(false);
    if (next)
        next->setEnabled(false);
    const int shown = static_cast<int>(rows.size());
    if (kept > 0) {
        // The rows shown already stay; those found since follow them.
        grid->set_rows(1 + kept, rows.mid(kept));
    } else {
        // The rows of a page still being written are written anew.
        grid->cancel_filling();
        grid->setUpdatesEnabled(false);
        // The rows of the last page are written over rather than made anew.
        grid->setRowCount(std::max(1, std::min(grid->rowCount(), 1 + shown)));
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
        grid->set_rows(1, std::move(rows));
        grid->setUpdatesEnabled(true);
    }

    if (previous)
        previous->setEnabled(page_buttons(static_cast<int>(total), offset, page_size).previous);
    show_page_total(page_label, next, total, counted, offset, shown, page_size);
    if (counter && !counted)
        counter->follow_page_on(page_label, next, offset, shown, page_size, waiting);
    else if (counter)
        counter->leave_page();
    return offset;
}

void show_list_count(QLabel* label, QAbstractButton* next, qint64 total, bool counted, int offset, int rows,
                     int page_size)
{
    if (!counted)
        total = std::max<qint64>(total, static_cast<qint64>(offset) + rows);
    label->setText(count_label_text(total, page_size, counted));
    next->setEnabled(counted ? offset + page_size < total : rows >= page_size);
}

SlicedCount* make_list_counter(QObject* window,
                               std::function<void(qint64 total, bool final, int offset, int rows, int page_size)> total,
                               std::function<void()> ready)
{
    auto* counter = new SlicedCount(g_database, window);
    QObject::connect(counter, &SlicedCount::page_total_changed, window, std::move(total));
    QObject::connect(counter, &SlicedCount::page_ready, window, std::move(ready));
    QObject::connect(counter, &SlicedCount::failed, window,
                     [](const QString& table) { show_db_error(table, QStringLiteral("数据查询出错啦！")); });
    return counter;
}

PagedCount::PagedCount(Connection& db, QObject* parent) : SlicedCount(db, parent)
{
    connect(this, &SlicedCount::page_total_changed, this,
            [this](qint64 total, bool final, int offset, int rows, int page_size) {
                show_page_total(label_, next_, total, final, offset, rows, page_size);
            });
    connect(this, &SlicedCount::failed, this,
            [](const QString& table) { show_db_error(table, QStringLiteral("数据查询失败！")); });
}

void PagedCount::follow_page_on(QLabel* label, QAbstractButton* next, int offset, int rows, int page_size,
                                bool waiting)
{
    label_ = label;
    next_ = next;
    // A list shows the rows of its page found so far.
    follow_page(offset, rows, page_size, waiting, true);
}

bool PagedCount::finish()
{
    std::optional<WaitCursor> wait;
    if (counting())
        wait.emplace();
    return read_to_end();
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
    // The page's rows all written first: the row is looked for among them.
    grid->finish_filling();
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
