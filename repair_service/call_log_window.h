#pragma once
// CallLogWindow "来电日志": the logged calls of a date range whose number holds
// a fragment, a page at a time, with the caller's partner; ticked rows delete.

#include "storage/sliced_page.h"

#include <QWidget>

class DataGrid;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class SlicedCount;

class CallLogWindow : public QWidget {
    Q_OBJECT
public:
    explicit CallLogWindow(QWidget* parent = nullptr);

    // 1 query from the first page, 3 print, 4 export.
    void query_call_log(int button);
    // Shows the page at the offset, its total counted between events and a
    // page whose rows are not counted yet shown once they are.
    bool fill_call_log_page(int offset, int size);
    void next_page();
    void previous_page();
    void delete_call_log_rows();

    DataGrid* grid() const { return grid_; }

private:
    // The label and the next-page button of the page shown, its total
    // counted so far (or final).
    void show_call_total(qint64 total, bool counted, int rows, int page_size);

    QDateEdit* first_ = nullptr;
    QDateEdit* last_ = nullptr;
    QLineEdit* fragment_ = nullptr;
    DataGrid* grid_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* count_label_ = nullptr;
    // The query the paging buttons repeat.
    PeriodCondition condition_;
    int offset_ = 0;
    // The count of the query shown, read in slices between events.
    SlicedCount* counter_ = nullptr;
};
