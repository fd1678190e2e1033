#pragma once
// 员工借还库存清单: the parts staff members hold on loan (ygpjkc), per part or
// per part and staff member, a page at a time; the spread of a part over the
// staff, the stock ledger of the staff stock, and the price kind of the stock
// lists. Docks itself as the page of the main window.

#include "stock/stock_views.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class DataGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SlicedCount;
class StockPricePanel;
class StockSpreadPanel;

class StaffLoanStockWindow : public QWidget {
    Q_OBJECT
public:
    explicit StaffLoanStockWindow(QWidget* parent = nullptr);

    // A query from the boxes as they are now, the page at the offset.
    void query_staff_stock(int offset);
    // The page at the offset of the last query.
    void show_staff_stock_page(int offset);
    void show_previous_page();
    void show_next_page();
    void show_part_distribution();
    // 明细帐本 or a double click: the staff stock ledger of the row's part, for
    // the row's staff member when the row is one member's.
    void open_staff_stock_ledger();

    DataGrid* grid() const { return grid_; }
    QComboBox* staff_combo() const { return staff_; }
    QLineEdit* name_box() const { return name_; }
    QLineEdit* model_box() const { return model_; }
    QLineEdit* code_box() const { return code_; }
    QCheckBox* group_box() const { return group_; }
    QComboBox* display_combo() const { return display_; }
    QLabel* page_label() const { return page_label_; }
    QPushButton* previous_button() const { return previous_; }
    QPushButton* next_button() const { return next_; }
    StockPricePanel* price_panel() const { return price_panel_; }
    StockSpreadPanel* spread_panel() const { return spread_panel_; }
    // The staff member of each data row (empty for a row of all staff).
    QStringList row_staff() const { return row_staff_; }
    // The count of the last query, going on between events.
    SlicedCount* counter() const { return counter_; }

private:
    QComboBox* staff_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* model_ = nullptr;
    QLineEdit* code_ = nullptr;
    QCheckBox* group_ = nullptr;
    QComboBox* display_ = nullptr;
    QLabel* page_label_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    DataGrid* grid_ = nullptr;
    StockPricePanel* price_panel_ = nullptr;
    StockSpreadPanel* spread_panel_ = nullptr;
    QStringList row_staff_;
    int offset_ = 0;
    StaffStockFilter filter_;  // the last query's
    SlicedCount* counter_ = nullptr;
};

void register_staff_loan_stock_window();
