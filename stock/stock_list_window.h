#pragma once
// 库存清单: stock on hand per part, a page at a time, with the totals of the
// whole result, the stock held by staff, the price kind chosen per PC, the spread
// of a part over the warehouses and the stock ledger of a part. Docks itself as
// the page of the main window; writes nothing but the price setting.

#include "stock/stock_views.h"

#include <QString>
#include <QWidget>

class CodeTreeWidget;
class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class StockPricePanel;
class StockSpreadPanel;

class StockListWindow : public QWidget {
    Q_OBJECT
public:
    explicit StockListWindow(QWidget* parent = nullptr);

    // 查询 (index 0 only): a new condition from the filter boxes, first page.
    void build_stock_filter(int index = 0);
    // One page at the offset for the kept condition; false when the totals
    // could not be read.
    bool query_stock(int offset);
    void show_previous_page();
    void show_next_page();
    // 明细帐本 or a double click.
    void open_stock_ledger();
    // 分布情况: hides the panel when shown, else shows the current part.
    void toggle_stock_by_warehouse();
    void show_stock_by_warehouse();
    void toggle_category_tree();
    void choose_category(const QString& code, const QString& text);

    DataGrid* grid() const { return grid_; }
    QLineEdit* number_box() const { return number_; }
    QLineEdit* name_box() const { return name_; }
    QLineEdit* model_box() const { return model_; }
    QLineEdit* maker_code_box() const { return maker_code_; }
    QLineEdit* category_box() const { return category_; }
    QComboBox* warehouse_combo() const { return warehouse_; }
    QComboBox* class_combo() const { return class_; }
    QComboBox* display_combo() const { return display_; }
    CodeTreeWidget* category_tree() const { return tree_; }
    QPushButton* previous_button() const { return previous_; }
    QPushButton* next_button() const { return next_; }
    QLabel* info_label() const { return info_; }
    QLabel* totals_label() const { return totals_; }
    StockPricePanel* price_panel() const { return price_panel_; }
    StockSpreadPanel* spread_panel() const { return spread_panel_; }
    QString condition() const { return condition_; }
    QString having() const { return having_; }
    int offset() const { return offset_; }

    // The count and totals of the condition (start_stock_list_count), read in
    // slices between events after the first; final once read to the end.
    const SlicedCount& totals() const { return *totals_reading_; }

private:
    QString warehouse_id() const;
    // The count, the page buttons and, once final, the totals.
    void show_totals();

    QToolBar* toolbar_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* model_ = nullptr;
    QLineEdit* maker_code_ = nullptr;
    QLineEdit* category_ = nullptr;
    QString category_code_;  // the category box's tag
    QComboBox* warehouse_ = nullptr;
    QComboBox* class_ = nullptr;
    QComboBox* display_ = nullptr;
    CodeTreeWidget* tree_ = nullptr;
    DataGrid* grid_ = nullptr;
    QLabel* info_ = nullptr;
    QLabel* totals_ = nullptr;
    SlicedCount* totals_reading_ = nullptr;
    int shown_rows_ = 0;
    bool waiting_ = false;  // the page shown waits for its parts
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    StockPricePanel* price_panel_ = nullptr;
    StockSpreadPanel* spread_panel_ = nullptr;

    QString condition_;
    QString having_;
    QString list_warehouse_;  // the warehouse of the kept condition
    int offset_ = 0;
};

void register_stock_list_window();
