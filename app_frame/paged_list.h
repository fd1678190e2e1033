#pragma once
// Paged lists: the master-data lists and the repair-order lists show one page of
// a table at a time, laid out from the table's column set (column_definition.h).
//
// List grid: column 0 is "处理" (the time an order has taken) for wxsj and "No"
// (row number within the page) for every other table; then one column per shown
// column definition; then the hidden "ID" column. The field-name list handed
// back has one entry per grid column: "ID", the LM of each shown column, "ID".

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>
#include <vector>

#include "storage/database.h"

class DataGrid;
class QAbstractButton;
class QLabel;

// A state filter box of the repair management list: rows whose HHZT equals the
// caption take the colour as background.
struct StatusBox {
    QString caption;
    QColor colour;
};
using StatusBoxes = QList<StatusBox>;

inline constexpr int kDefaultPageSize = 500;

// g_page_size, or 500 when it is 0 or less (the setting is free text).
int effective_page_size();

// Which page buttons a page at that offset enables.
struct PageButtons {
    bool previous = false;
    bool next = false;
};
PageButtons page_buttons(int total, int offset, int page_size);
// "共计：1234条   第2页   每页显示： 500条"; while the total is still being
// counted, "共计：1234…条   第2页   每页显示： 500条".
QString page_label_text(qint64 total, int offset, int page_size, bool counted = true);

// The time a repair order has taken, "days/hours小时", up to QJRQ when it holds a
// date-time, else WGRQ, else now (days since 1899-12-30: the business date at the
// current clock time). Empty for a cancelled order ("取消") and for one whose
// intake time RQ is no date-time.
QString processing_time_text(const QString& state, const QString& intake, const QString& finished,
                             const QString& cancelled, double now);
// The business date at the current clock time, to the minute.
double business_now();

// A condition as the count of its rows needs it: without its order clause.
QString condition_without_order(const QString& condition);

// Counts the rows a list's condition selects, and the totals of chosen columns
// over them, in slices of the range of the table's integer ID, a slice each
// time the event loop is idle, so that the page shows at once however long the
// count takes. The first slice is read at once; a table no wider than it is
// counted at once. A
// count and sums already cached for the condition (Connection::cached_values)
// are taken as they are; a final one is cached. Any change of the database
// while counting (Connection::count_state) starts the count again, so that it
// ends with exactly what one count of the whole table reads. Closing the
// database stops it.
class SlicedCount : public QObject {
    Q_OBJECT
public:
    explicit SlicedCount(Connection& db, QObject* parent = nullptr);
    ~SlicedCount() override;

    // The turn that shows a page begins now (a search that works out its
    // condition first): the page's reading of slices counts from here, so
    // that the turn stays short however long the condition took.
    void begin_page_turn() { page_turn_.start(); }
    // The ms since begin_page_turn (0 without), which it then forgets.
    qint64 take_page_turn_ms();

    // The columns whose totals come with the count, from the next start on.
    void set_sum_columns(const QStringList& columns);
    // Counts the condition's rows (its order clause left aside), unless the
    // same count is under way or done for an unchanged database. False, with
    // the database's error, when a query fails.
    bool start(const QString& table, const QString& condition);
    void stop();
    // Whether the count is under way or done for the table and condition.
    bool counts(const QString& table, const QString& condition) const;
    bool counting() const { return timer_.isActive(); }
    bool is_final() const { return final_; }
    // The rows counted so far, and the column totals over them.
    qint64 count() const { return count_; }
    const QList<double>& sums() const { return sums_; }
    // Reads what is left at once, under the wait cursor. False after the
    // database error box when a query fails.
    bool finish();

    // The page shown of the condition: its label and its next-page button
    // follow the count until it is final. A page still waiting for its rows
    // (shown without them) is told by page_ready once the count has read them
    // all, or has ended.
    void follow_page(QLabel* label, QAbstractButton* next, int offset, int rows, int page_size,
                     bool waiting = false);
    void leave_page();

    // The rows offset .. offset + rows - 1 (in ID order) of the condition
    // counted: the range of IDs that holds them, and how many of the
    // condition's rows in the range come before them. Slices not read yet are
    // read at once up to the last of those rows, for at most `ms` (below 0:
    // however long it takes); when the time is up first, the range holds
    // those of the rows read so far and is not complete. Nothing when the
    // count holds no slices for the database as it is (a count taken as it
    // was cached, or one of another condition). A page read within the range
    // reads only its candidates (quick_search_in_range).
    struct RowsRange {
        qint64 from = 0;
        qint64 to = 0;
        qint64 skip = 0;
        bool complete = true;
    };
    std::optional<RowsRange> rows_range(const QString& table, const QString& condition, qint64 offset, qint64 rows,
                                        qint64 ms = -1);

    // Each slice that many IDs wide, or holding that many orders of the key
    // that drives a quick search's candidates (0: slices sized to a few tens
    // of ms).
    static void set_slice_width(qint64 ids);

    // The time a page may spend reading slices of the count before it shows
    // (below 0: the program's own). For tests.
    static void set_page_read_ms(qint64 ms);

    // How long a slice sized to its time may run before it is given up and
    // read again narrower in a later turn (below 0: the program's own). For
    // tests.
    static void set_slice_cut_ms(qint64 ms);

signals:
    // After each slice read between events; is_final() tells the last.
    void progressed();
    // The page followed, shown while waiting for its rows, can now be read
    // whole.
    void page_ready();

private:
    bool begin_count();
    bool read_slice();
    void read_between_events();
    // Stops after the database error box.
    void fail();
    void show_on_page();
    // Tells the page waiting for its rows once the count has read them.
    void show_page_when_read();
    bool page_rows_read() const;
    // The page due after the final slice, and the final count with it.
    void show_due_page();
    // The slices of a final count are kept with its connection, condition and
    // the state of the database they were read in, and taken again with the
    // count (by any list of the process).
    void keep_slices();
    bool take_kept_slices();
    // Those of the connection, which closes.
    void forget_kept_slices();
    // Whether the connection still keeps the final count (and sums).
    bool still_kept();
    QString count_sql() const;
    QString sums_sql() const;
    // "select count(*), total(..) from <table>" of the count under way, or
    // from `from` in the table's place.
    QString counted_columns(const QString& from = {}) const;

    Connection& db_;
    int listener_ = 0;
    QTimer timer_;
    QStringList sum_columns_;
    QString table_;
    QString condition_;  // without its order clause
    QStringList summed_;  // the columns of the count under way
    Connection::CountState state_;
    qint64 next_id_ = 0;
    qint64 end_id_ = 0;
    qint64 width_ = 0;
    // The orders of the driving key a slice holds, when the count reads a
    // quick search's candidates; 0 for slices of a width in IDs.
    qint64 candidates_ = 0;
    // Where each slice read starts and the rows counted before it, and where
    // the next one starts with the rows counted so far.
    std::vector<std::pair<qint64, qint64>> slices_;
    qint64 slice_ms_ = 0;  // the time a slice aims at; 0 before the first
    // The statement of a slice of the count (its range ?1, ?2), made when
    // the count begins.
    QString slice_sql_;
    QElapsedTimer shown_;  // since the progress was last shown
    QElapsedTimer page_turn_;
    // The turn of the event loop the last slice between events was read in,
    // and since when a slice has been put off for want of a turn of its own.
    quint64 slice_turn_ = 0;
    QElapsedTimer put_off_;
    qint64 count_ = 0;
    QList<double> sums_;
    bool final_ = false;
    QPointer<QLabel> label_;
    QPointer<QAbstractButton> next_;
    int offset_ = 0;
    int rows_ = 0;
    int page_size_ = 0;
    bool waiting_ = false;
    // The page's rows are read: the page is read in the next turn.
    bool page_due_ = false;
};

// Lays the grid out from the table's column set, shows the page of rows at the
// offset for the condition (normalised in place), writes the page label and
// enables the page buttons. Column names of the set that the table lacks are left
// out. Returns the offset, or -1 when nothing was shown (no klb row for the table;
// a failed query, reported in the database error box). Buttons and label may be
// null. The total of a condition is counted once and kept while paging, until a
// write reaches the database (Connection::cached_count); a caller that keeps the
// total of its condition elsewhere gives it as known_total instead. With a
// counter, a full page whose total is not cached shows at once, its total
// counted by the counter between events (next page enabled until it is final).
int load_paged_grid(Connection& db, const QString& table, DataGrid* grid, QString& condition,
                    QStringList& field_names, const StatusBoxes& status_boxes, int offset,
                    QAbstractButton* previous, QAbstractButton* next, QLabel* page_label, qint64 known_total = -1,
                    SlicedCount* counter = nullptr);

// Writes one record back into a list after its edit window saved it: mode
// "新增" puts it in a new row 1 and makes that row current; any other mode
// rewrites the row whose hidden last column holds the record's ID (none when
// the list does not show it), wherever the current row is. With status boxes the
// row takes its state colour and column 0 the processing time; without, a new
// row renumbers column 0. A new row also counts one more in the page label's
// "共计" when a label is given.
void refresh_grid_row(Connection& db, const QString& table, DataGrid* grid, const QStringList& field_names,
                      const QString& record_id, const QString& mode, const StatusBoxes* status_boxes = nullptr,
                      QLabel* page_label = nullptr);
