#pragma once
// CallLogWindow "来电日志": the logged calls of a date range whose number holds
// a fragment, a page at a time, with the caller's partner; ticked rows delete.

#include <QVariantList>
#include <QWidget>

class DataGrid;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class CallLogWindow : public QWidget {
    Q_OBJECT
public:
    explicit CallLogWindow(QWidget* parent = nullptr);

    // 1 query from the first page, 3 print, 4 export.
    void query_call_log(int button);
    bool fill_call_log_page(int offset, int size);
    void next_page();
    void previous_page();
    void delete_call_log_rows();

    DataGrid* grid() const { return grid_; }

private:
    QDateEdit* first_ = nullptr;
    QDateEdit* last_ = nullptr;
    QLineEdit* fragment_ = nullptr;
    DataGrid* grid_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* count_label_ = nullptr;
    // The query the paging buttons repeat.
    QString condition_;
    QVariantList params_;
    int offset_ = 0;
};
