#pragma once
// 日常收支列表: the postings of every income subject (under 6051) and expense
// subject (under 6402) over a date range, in two groups with their totals; a
// subject opens its ledger. Docked as the main window's page by module code 4161.

#include <QWidget>

class DataGrid;
class QDateEdit;
class QToolBar;

class IncomeExpenseListWindow : public QWidget {
    Q_OBJECT
public:
    explicit IncomeExpenseListWindow(QWidget* parent = nullptr);

    void init_income_expense_list();
    // 1 查询, 3 打印, 4 导出.
    void fill_income_expense_list(int index);
    // Grid double-click.
    void open_subject_ledger();

    DataGrid* grid() const { return grid_; }
    QDateEdit* start_date() const { return from_; }
    QDateEdit* end_date() const { return to_; }

private:
    void query();

    QToolBar* toolbar_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    DataGrid* grid_ = nullptr;
};

void register_income_expense_list_window();
