#pragma once
// The two overlays of the stock lists: the price panel ("请选择价格方式"), which
// stores the price kind the lists show, and the spread panel, which shows how
// one part is spread over the warehouses or the staff.

#include <QFrame>
#include <QList>

#include "app_frame/grid_print.h"

#include <functional>

class DataGrid;
class QCheckBox;
class QDateEdit;
class QHBoxLayout;
class QPushButton;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

// The read-only list grid of the stock views: "高级表格1", whole rows selected,
// no row numbers.
DataGrid* make_list_grid();
// A date box of the lists: yyyy-mm-dd with a calendar.
QDateEdit* make_list_date_box(const QString& name);
// The part ID (last column) of the grid's current data row; empty without one.
QString current_row_id(const DataGrid* grid);
// Runs hide whenever the left mouse button goes down on the grid's cells.
void on_grid_press(DataGrid* grid, std::function<void()> hide);
// The bottom buttons of the stock lists, added to the bar: 价格方式, 分布情况,
// 明细帐本, 导出, 打印 (in this order in the result).
QList<QPushButton*> add_stock_list_buttons(QHBoxLayout* bar);

class StockPricePanel;
class StockSpreadPanel;

// Lays a stock list window out: the filter row on top, the grid taking the
// room, the bottom bar, then the price panel and the spread panel (taking the
// width that is left) side by side.
void lay_out_stock_list(QWidget* window, QHBoxLayout* top, DataGrid* grid, QHBoxLayout* bar, StockPricePanel* price,
                        StockSpreadPanel* spread);

// What a stock list does on its own: 分布情况 (spread_button), showing the
// spread of a newly current row while the spread panel is up (show_spread) and
// the ledger of the current row (明细帐本 and a double click).
struct StockListActions {
    std::function<void()> spread_button;
    std::function<void()> show_spread;
    std::function<void()> ledger;
    // What the print shows around the grid; the window's title when empty.
    std::function<GridPrintHeading()> print_heading;
};

// Wires the grid and the bottom buttons (as add_stock_list_buttons made them)
// of a stock list window: 价格方式 opens the price panel, 导出 exports the grid
// to Excel and 打印 previews it with the window's heading; the rest runs the
// window's actions.
void connect_stock_list(QWidget* window, DataGrid* grid, const QList<QPushButton*>& buttons, StockPricePanel* price,
                        StockSpreadPanel* spread, const StockListActions& actions);

class StockPricePanel : public QFrame {
    Q_OBJECT
public:
    // with_newest adds "最近进货价" (XJHJ).
    explicit StockPricePanel(bool with_newest, QWidget* parent = nullptr);

    // 价格方式: ticks the button of the stored setting and shows the panel.
    void choose_price_mode();
    // 确定: stores the ticked kind ("Price" when none) and hides the panel.
    void apply_price_mode();
    QRadioButton* button(const QString& caption) const;

private:
    QList<QRadioButton*> buttons_;
    QStringList values_;
};

class StockSpreadPanel : public QFrame {
    Q_OBJECT
public:
    // The stock table it shows the spread of: "pjkc" (warehouses) or "ygpjkc" (staff).
    StockSpreadPanel(const QString& stock_table, QWidget* parent = nullptr);

    // Shows the panel with the part's name, remark and spread.
    void show_part(const QString& part_id);
    bool stays() const;

    QLabel* title() const { return title_; }
    QTreeWidget* list() const { return list_; }
    QLineEdit* remark() const { return remark_; }
    QCheckBox* stay_box() const { return stay_; }

private:
    QString table_;
    QLabel* title_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QCheckBox* stay_ = nullptr;
};
