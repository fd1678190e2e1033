#pragma once
// 流水帐: the ledger rows of one account or subject over a period, with the
// balance before it and the net of the period; a row opens its document.
// Opened modally after a date range by the account list, the chart and the
// income/expense list, with g_ledger_account_id, g_ledger_opening_amount and the
// range in g_date_range_from / g_date_range_to.

#include <QDialog>
#include <QString>

class DataGrid;
class QLabel;

class AccountLedgerWindow : public QDialog {
    Q_OBJECT
public:
    explicit AccountLedgerWindow(QWidget* parent = nullptr);

    void fill_account_ledger();
    // 查看单据.
    void open_ledger_row_document();

    DataGrid* grid() const { return grid_; }
    QLabel* balance_label() const { return balance_label_; }
    QLabel* total_label() const { return total_label_; }

private:
    DataGrid* grid_ = nullptr;
    QLabel* balance_label_ = nullptr;
    QLabel* total_label_ = nullptr;
};

void register_account_ledger_window();
