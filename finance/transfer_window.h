#pragma once
// 转账: the window of the transfer vouchers (kinds of business category 5),
// opened modal by the dispatcher ("913" + kind ID, tag "新增") and by
// open_document (tag "修改") with g_transfer_doc_id and g_transfer_doc_kind.

#include "finance/income_expense_window.h"
#include "finance/transfer_voucher.h"

class TransferWindow : public VoucherWindowBase {
    Q_OBJECT
public:
    explicit TransferWindow(const QString& tag, QWidget* parent = nullptr);

    // Created handler; run again by a new voucher and after a cancel-audit.
    void set_up_transfer_window();
    // Renumbers the rows, writes the total and copies it to the amount box.
    void total_transfer_lines();
    bool load(const QString& id) override;
    bool save() override;
    void pick_line(int row, int column) override;
    TransferVoucher form_voucher() const;

    QLineEdit* amount_box() const { return amount_; }
    QComboBox* spare_combo() const { return spare_; }
    QLabel* reversed_label() const { return reversed_; }

protected:
    void set_up() override { set_up_transfer_window(); }
    void cell_edited(int row, int column) override;

private:
    QLineEdit* amount_ = nullptr;
    QComboBox* spare_ = nullptr;
    QLabel* reversed_ = nullptr;
};

void register_transfer_window();
