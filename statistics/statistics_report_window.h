#pragma once
// 统计报表: the report tree and its goods, sales, purchase and statement
// reports over document lines.

#include "storage/event_turn.h"

#include <QWidget>

#include <chrono>
#include <memory>
#include <vector>

class DataGrid;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTreeWidget;
class QTimer;
class QTreeWidgetItem;
class ReportReader;

class StatisticsReportWindow : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsReportWindow(QWidget* parent = nullptr);
    ~StatisticsReportWindow() override;

    void select_report_kind(QTreeWidgetItem* item);
    void run_statistics_report();
    void back_to_conditions();
    void show_category_tree();
    void choose_category(QTreeWidgetItem* item);
    void pick_customer();
    void pick_part();
    // A report's first rows and the order of its lines are read at the
    // search (what the search's time leaves unread follows between events;
    // a summary's groups, found a slice of lines at a time, all between them).
    // The grid then holds the rows in view, filled from the lines a scroll bar
    // beside it chooses, so that a report of any length keeps a few rows.
    // Fills the grid with every row (before a sort, print or export).
    void fill_all_rows();

    QTreeWidget* report_tree() const { return tree_; }
    QFrame* condition_panel() const { return panel_; }
    QTabWidget* result_page() const { return result_; }
    DataGrid* grid() const { return grid_; }
    QLabel* row_count_label() const { return rows_; }
    QLabel* summary_label() const { return summary_; }
    QComboBox* customer() const { return customer_; }
    QComboBox* system_class() const { return class_; }
    QComboBox* part() const { return part_; }
    QLineEdit* category() const { return category_; }
    QTreeWidget* category_tree() const { return category_tree_; }
    QDateEdit* from_date() const { return from_; }
    QDateEdit* to_date() const { return to_; }
    QPushButton* customer_button() const { return pick_customer_; }
    QScrollBar* line_scroll_bar() const { return line_bar_; }

    // The time a turn gives to reading the lines' order, a sort or the rows
    // in view (below 0: the window's own). For tests.
    static void set_event_reading(std::chrono::milliseconds time);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The time a turn gives to reading the lines' order (or a sort): it also
    // shows the rows in view (a summary's read by their sums), well inside
    // a turn the user would notice.
    static constexpr std::chrono::milliseconds kEventReading{16};
    static std::chrono::milliseconds event_reading();
    // Reads the order of more lines for about that time.
    // Sorts a report's lines by a column, as a click on its header sorts a
    // grid, and shows them from the first: begun at the click, read between
    // events as the search's reading is.
    void sort_lines(int column, bool ascending);
    void read_more_lines(std::chrono::milliseconds time);
    // The reading between events stops.
    void stop_reading();
    void show_line_count();
    // Fills the grid with the lines from the scroll bar's on (rows that take
    // longer than the time to read, over the turns that follow).
    void show_lines(std::chrono::milliseconds time = event_reading());
    // The grid shows its own rows again (a summary, or every line filled).
    void show_all_rows();

    QTreeWidget* tree_ = nullptr;
    QFrame* panel_ = nullptr;
    QTabWidget* result_ = nullptr;
    DataGrid* grid_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* rows_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QComboBox* warehouse_ = nullptr;
    QLineEdit* category_ = nullptr;
    QTreeWidget* category_tree_ = nullptr;
    QComboBox* class_ = nullptr;
    QComboBox* part_ = nullptr;
    QComboBox* customer_ = nullptr;
    QLabel* customer_label_ = nullptr;
    QPushButton* pick_customer_ = nullptr;
    QPushButton* pick_staff_ = nullptr;
    QPushButton* pick_brand_ = nullptr;
    QString category_code_;
    int sort_direction_ = 0;
    int sort_column_ = 0;  // of the sort under way
    bool sort_ascending_ = true;
    std::unique_ptr<ReportReader> lines_;  // the report shown, while the grid holds the rows in view
    QScrollBar* line_bar_ = nullptr;
    qsizetype first_line_ = 0;     // the line in the grid's first row
    qsizetype current_line_ = -1;  // the line chosen, -1 none
    int full_rows_ = 1;            // the rows the grid shows whole
    bool showing_lines_ = false;
    bool view_pending_ = false;  // the rows in view not all read yet
    qsizetype lines_per_slice_ = 0;  // the lines whose order one reading step reads
    QTimer* reading_ = nullptr;
    TurnTaker reading_turn_;  // a turn of the reading takes a turn of its own
};

void register_statistics_report_window();
