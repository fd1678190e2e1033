#pragma once
// OperationLogWindow (操作日志): the operation log page by page, newest first,
// searched by date range, operator and action text, and for one repair order
// when the opener set g_log_order_id; export, print and clean-up of a range.

#include "admin/operation_log_query.h"

#include <QDialog>

class DataGrid;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class SlicedCount;

class OperationLogWindow : public QDialog {
    Q_OBJECT
public:
    explicit OperationLogWindow(QWidget* parent = nullptr);
    ~OperationLogWindow() override;

    // Toolbar: 0 searches, 2 exports, 3 prints; other indices do nothing.
    void build_log_query(int index);
    // Shows the page of the condition at the offset, its total counted
    // between events and a page whose rows are not counted yet shown once
    // they are; false after a failed query.
    bool fill_operation_log(int offset, int page_size, const LogCondition& condition);
    void previous_page();
    void next_page();
    // 清除搜索条件: empties both edit boxes.
    void clear_search_texts();
    // 清理: shows the clean-up panel, or hides it when it is shown.
    void toggle_clean_panel();
    // The panel's 确定: asks, deletes the range and searches again.
    void run_clean_up();

    DataGrid* grid() const { return grid_; }
    QDateEdit* from_box() const { return from_; }
    QDateEdit* to_box() const { return to_; }
    QLineEdit* operator_box() const { return operator_; }
    QPlainTextEdit* action_box() const { return action_; }
    QPushButton* previous_button() const { return previous_; }
    QPushButton* next_button() const { return next_; }
    QLabel* page_label() const { return page_label_; }
    QGroupBox* clean_panel() const { return clean_panel_; }
    QDateEdit* clean_from_box() const { return clean_from_; }
    QDateEdit* clean_to_box() const { return clean_to_; }
    QCheckBox* include_orders_box() const { return include_orders_; }
    int page_offset() const { return page_offset_; }
    // The condition of the last search, which the page buttons page through.
    const LogCondition& condition() const { return condition_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The page label and the next-page button of the page shown, its total
    // counted so far (or final).
    void show_log_total(qint64 total, bool counted, int rows, int page_size);
    void show_row_detail(int row);
    void place_clean_panel();

    DataGrid* grid_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QLineEdit* operator_ = nullptr;
    QPlainTextEdit* action_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* page_label_ = nullptr;
    QPushButton* clean_ = nullptr;
    QGroupBox* clean_panel_ = nullptr;
    QDateEdit* clean_from_ = nullptr;
    QDateEdit* clean_to_ = nullptr;
    QCheckBox* include_orders_ = nullptr;

    LogCondition condition_;  // of the last search, for the page buttons
    int page_offset_ = 0;
    // The count of the search shown, read in slices between events.
    SlicedCount* counter_ = nullptr;
};

void register_operation_log_window();
