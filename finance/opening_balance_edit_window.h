#pragma once
// 期初设置 of one record: the opening stock of a part in a warehouse, the opening
// receivable or payable of a partner, or the opening balance of an account.
// OpeningBalanceWindow hands over the kind of record (its page index) and the
// record's ID.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

// Hand-over: 0 part, 1 partner, 2 account; the record's ID.
extern int g_opening_edit_mode;
extern QString g_opening_edit_id;

class OpeningBalanceEditWindow : public QDialog {
    Q_OBJECT
public:
    explicit OpeningBalanceEditWindow(QWidget* parent = nullptr);

    // Opening: false (after "数据传送错误！") when no record was handed over.
    bool init_opening_entry();
    // A warehouse chosen: the record's opening row there fills the boxes.
    void choose_warehouse();
    // 确定: saves and closes; the window stays open when the entry is refused.
    void save_opening_balance();

    QLabel* object_label() const { return object_; }
    QComboBox* warehouse_box() const { return warehouse_; }
    QLineEdit* new_quantity_box() const { return new_quantity_; }
    QLineEdit* old_quantity_box() const { return old_quantity_; }
    QLineEdit* cost_price_box() const { return cost_price_; }
    QLineEdit* receivable_box() const { return receivable_; }
    QLineEdit* payable_box() const { return payable_; }
    QLineEdit* amount_box() const { return amount_; }
    QTabWidget* pages() const { return pages_; }

private:
    QString warehouse_id() const;

    QTabWidget* pages_ = nullptr;
    QLabel* object_ = nullptr;
    QComboBox* warehouse_ = nullptr;
    QLineEdit* new_quantity_ = nullptr;
    QLineEdit* old_quantity_ = nullptr;
    QLineEdit* cost_price_ = nullptr;
    QLineEdit* receivable_ = nullptr;
    QLineEdit* payable_ = nullptr;
    QLineEdit* amount_ = nullptr;
    int mode_ = 0;
    QString id_;
};

void register_opening_balance_edit_window();
