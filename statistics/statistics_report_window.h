#pragma once
// 统计报表: the report tree and its goods, sales, purchase and statement
// reports over document lines.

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
class QTabWidget;
class QTreeWidget;
class QTimer;
class QTreeWidgetItem;
class ReportLineReader;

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
    // A line report's rows come as they are shown: its first rows and the
    // lines' order are read at the search (what the search's time leaves
    // unread follows between events), and a row's texts when it comes into
    // view. Fills every row (before a sort, print or export).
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

private:
    // The time the search gives to reading the lines' order, and each event after.
    static constexpr std::chrono::milliseconds kSearchReading{250};
    static constexpr std::chrono::milliseconds kEventReading{50};
    // Reads the order of more lines for about that time.
    void read_more_lines(std::chrono::milliseconds time);
    void fill_shown_rows();
    void fill_rows(int first_row, int last_row);
    void show_line_count();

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
    std::unique_ptr<ReportLineReader> lines_;  // the line report shown, while it streams
    std::vector<bool> filled_blocks_;          // blocks of grid rows whose texts are in
    QTimer* reading_ = nullptr;
};

void register_statistics_report_window();
