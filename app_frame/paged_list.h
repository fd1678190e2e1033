#pragma once
// Paged lists: the master-data lists and the repair-order lists show one page of
// a table at a time, laid out from the table's column set (column_definition.h).
//
// List grid: column 0 is "处理" (the time an order has taken) for wxsj and "No"
// (row number within the page) for every other table; then one column per shown
// column definition; then the hidden "ID" column. The field-name list handed
// back has one entry per grid column: "ID", the LM of each shown column, "ID".

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "storage/database.h"
#include "storage/sliced_count.h"

#include <functional>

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
// "共计： 1234 条  每页显示： 500 条", the label of the lists without a page
// number; while the total is still being counted, "共计： 1234… 条  每页显示： 500 条".
QString count_label_text(qint64 total, int page_size, bool counted = true);

// The time a repair order has taken, "days/hours小时", up to QJRQ when it holds a
// date-time, else WGRQ, else now (days since 1899-12-30: the business date at the
// current clock time). Empty for a cancelled order ("取消") and for one whose
// intake time RQ is no date-time.
QString processing_time_text(const QString& state, const QString& intake, const QString& finished,
                             const QString& cancelled, double now);
// The business date at the current clock time, to the minute.
double business_now();

// A search's first page, shown in the search's turn or, when its condition
// took as long as a page may spend reading its count's slices (the counter's
// page turn so far) on a large file (64 MB or more), in the next one, so
// that neither turn holds the window for long. A small file's page costs
// little after any condition, and is shown in the search's own turn.
class SearchPage {
public:
    // Runs `show` now, or in the next turn under the wait cursor with the
    // counter's page turn begun afresh, while `context` lives. A count of
    // another search than the table's condition stops meanwhile, so that
    // nothing of it follows the search's page.
    void show(QObject* context, Connection& db, SlicedCount& counter, const QString& table, const QString& condition,
              std::function<void()> show);
    // A first page still to come is shown now: another page asked for
    // meanwhile (下页) follows it, and what prints, exports or checks the
    // rows listed reads those of the search made.
    void settle();
    // Whether a first page is still to come.
    bool pending() const { return static_cast<bool>(pending_); }

private:
    std::function<void()> pending_;
    SlicedCount* counter_ = nullptr;
};
// For tests: the ms of the search's turn and the file's bytes from which the
// page has a turn of its own (below 0: the program's own; 0 bytes: any file).
void set_page_turn_of_its_own(qint64 ms, qint64 bytes);

// A count shown on a list's page: the label and the next-page button of the
// page it follows show its total as it grows, and a failed query shows the
// database error box ("数据查询失败！").
class PagedCount : public SlicedCount {
    Q_OBJECT
public:
    explicit PagedCount(Connection& db, QObject* parent = nullptr);

    // The page shown of the condition: its label and its next-page button
    // follow the count until it is final (SlicedCount::follow_page).
    void follow_page_on(QLabel* label, QAbstractButton* next, int offset, int rows, int page_size,
                        bool waiting = false);
    // Reads what is left at once, under the wait cursor. False after the
    // database error box when a query fails.
    bool finish();

private:
    QPointer<QLabel> label_;
    QPointer<QAbstractButton> next_;
};

// The "共计" label of a list without a page number (count_label_text) and its
// next-page button, for a page of `rows` rows at the offset: counted so far,
// the total holds the page at least and a full page leaves the next one open.
void show_list_count(QLabel* label, QAbstractButton* next, qint64 total, bool counted, int offset, int rows,
                     int page_size);

// The count of a list window that reads its pages itself (read_sliced_page),
// going on between events and owned by the window: `total` is told its total
// as it goes (SlicedCount::page_total_changed), `ready` when a page shown
// waiting for its rows can be read again; a query that fails is shown.
SlicedCount* make_list_counter(QObject* window,
                               std::function<void(qint64 total, bool final, int offset, int rows, int page_size)> total,
                               std::function<void()> ready);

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
                    PagedCount* counter = nullptr);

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
