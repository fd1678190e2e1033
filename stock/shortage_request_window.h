#pragma once
// 缺件申请管理: the parts staff asked for in shortage requests, line by line, for
// a date range and one applicant or all, a page at a time; a double click opens
// the request. Docks itself as the page of the main window.

#include "stock/shortage_requests.h"

#include <QWidget>

class DataGrid;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QToolBar;
class SlicedCount;

class ShortageRequestWindow : public QWidget {
    Q_OBJECT
public:
    explicit ShortageRequestWindow(QWidget* parent = nullptr);

    // The toolbar by button index: 1 查询, 3 打印, 4 导出.
    void run_shortage_toolbar(int index);
    // The page of lines at the offset for the condition of the last query.
    void query_shortage_lines(int offset);
    void show_previous_page();
    void show_next_page();
    // Double click on a data row: the request of that line.
    void open_shortage_line_document(int row);

    DataGrid* grid() const { return grid_; }
    QDateEdit* start_date() const { return from_; }
    QDateEdit* end_date() const { return to_; }
    QComboBox* applicant_combo() const { return applicant_; }
    QLabel* count_label() const { return count_; }
    QPushButton* previous_button() const { return previous_; }
    QPushButton* next_button() const { return next_; }
    QToolBar* toolbar() const { return toolbar_; }
    int page_offset() const { return offset_; }
    // The count of the last query, going on between events.
    SlicedCount* counter() const { return counter_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolBar* toolbar_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QComboBox* applicant_ = nullptr;
    DataGrid* grid_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    ShortageFilter filter_;  // the condition of the last query
    int offset_ = 0;
    SlicedCount* counter_ = nullptr;
};

void register_shortage_request_window();
