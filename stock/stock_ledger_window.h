#pragma once
// 库存流水帐: the lines that moved one part into or out of a stock table over a
// date range, with their net total; opened modally by the stock lists and the
// part statistics. Reads the hand-over globals of stock_views.h when created
// and empties the part, warehouse and staff globals when destroyed.

#include <QDialog>

#include <functional>

class DataGrid;
class QLabel;

class StockLedgerWindow : public QDialog {
    Q_OBJECT
public:
    explicit StockLedgerWindow(QWidget* parent = nullptr);
    ~StockLedgerWindow() override;

    void query_stock_ledger();
    // 查看单据 or a double click: the document of the current row.
    void open_ledger_line_document();
    void sort_by_column(int column);
    void print_ledger();
    void export_ledger();

    DataGrid* grid() const { return grid_; }
    QLabel* header_label() const { return header_; }
    QLabel* total_label() const { return total_; }

private:
    DataGrid* grid_ = nullptr;
    QLabel* header_ = nullptr;
    QLabel* total_ = nullptr;
};

// What an opener does: asks for the date range and, unless it was cancelled,
// hands the part, stock table, warehouse and staff member over and opens the
// ledger modally. False when the range was cancelled.
bool open_stock_ledger(const QString& part_id, const QString& stock_table, const QString& warehouse_id,
                       const QString& staff_id);

// The range question of open_stock_ledger (DateRangeDialog by default); tests
// put their own answer in. An empty function restores the dialog.
void set_ledger_range_asker(std::function<void()> asker);

// The hint "请选择配件信息！" at the mouse position, in the main window's balloon.
void show_choose_part_hint();

void register_stock_ledger_window();
