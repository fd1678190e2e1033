#pragma once
// 综合单据查询: the header rows of every kind of document, page by page, with
// open, delete, un-audit, print and export.

#include "statistics/document_query.h"

#include "app_frame/paged_list.h"

#include <QWidget>

class DataGrid;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QAction;
class SlicedCount;

class DocumentQueryWindow : public QWidget {
    Q_OBJECT
public:
    explicit DocumentQueryWindow(QWidget* parent = nullptr);

    void build_document_query();
    bool fill_document_query(int offset, int count, const QString& condition);
    void previous_page();
    void next_page();
    void pick_party(QueryPartyKind kind);
    void clear_conditions();
    void toggle_search_panel();
    void delete_current_document();
    void unaudit_current_document();
    void open_current_document();
    // Reads the shown page again (after a document was opened, audited or
    // un-audited from here), keeping the current row.
    void refresh_shown_page();
    void enable_query_menu();
    bool panel_expanded() const;

    DataGrid* grid() const { return grid_; }
    QComboBox* kinds() const { return kinds_; }
    QComboBox* party() const { return party_; }
    QLabel* page_label() const { return page_label_; }
    // The status bar's first part: the page text and the selection.
    QLabel* selection_label() const { return status_rows_; }
    QPushButton* previous_button() const { return previous_; }
    QPushButton* next_button() const { return next_; }
    // The count of the condition shown, read in slices between events.
    SlicedCount* counter() const { return counter_; }
    // Whether the query's first page is still to come, in a turn of its own.
    bool page_to_come() const { return first_page_.pending(); }
    QMenu* row_menu() const { return row_menu_; }
    QString condition() const { return condition_; }
    QDateEdit* from_date() const { return from_; }
    QDateEdit* to_date() const { return to_; }
    QLineEdit* number_box() const { return number_; }
    QComboBox* audit_box() const { return audit_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList current_key() const;
    // The status bar repeats the page text with the rows shown and the current
    // row; the count's progress and the selection both write it.
    void show_selection();
    void set_panel_height(int height);

    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QComboBox* kinds_ = nullptr;
    QComboBox* party_ = nullptr;
    QComboBox* salesman_ = nullptr;
    QComboBox* audit_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QFrame* panel_ = nullptr;
    QWidget* more_ = nullptr;
    QAction* toggle_ = nullptr;
    DataGrid* grid_ = nullptr;
    QLabel* page_label_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QStatusBar* status_ = nullptr;
    QLabel* status_rows_ = nullptr;
    QLabel* status_amount_ = nullptr;
    QLabel* status_settled_ = nullptr;
    QMenu* row_menu_ = nullptr;
    QAction* delete_action_ = nullptr;
    QAction* unaudit_action_ = nullptr;
    SlicedCount* counter_ = nullptr;
    // The search's first page, when left to a turn of its own.
    SearchPage first_page_;
    QString condition_;
    int offset_ = 0;
    int sort_direction_ = 0;
};

void register_document_query_window();
