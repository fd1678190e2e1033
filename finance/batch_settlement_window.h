#pragma once
// 批量结算: the document window of a manufacturer's batch settlement. The grid
// lists the repair orders of the settlement with their fees; the total counts
// the fees the shop switched on (menu 设置). Opened modal by the dispatcher
// ("913" + kind ID, tag "新增") and by open_document (tag "修改") with
// g_batch_settlement_doc_id and g_batch_settlement_doc_kind.

#include "documents/document_window_base.h"
#include "finance/batch_settlement_store.h"

class BatchSettlementWindow : public DocumentWindowBase {
    Q_OBJECT
public:
    explicit BatchSettlementWindow(const QString& tag, QWidget* parent = nullptr);

    // Created handler: sets the window up for g_batch_settlement_doc_kind and
    // shows a new settlement or loads g_batch_settlement_doc_id.
    void set_up();
    // Shows the stored settlement; false when there is none ("无记录了！").
    bool load_batch_settlement(const QString& id);
    // Puts the orders into the grid from row start_row + 1 on, overwriting.
    void add_orders_to_settlement(const QStringList& order_ids, int start_row, bool recompute);
    void recompute_settlement_totals();
    void renumber_settlement_rows();
    void refresh_fee_switch_marks();
    bool toggle_settlement_fee_switch(QAction* item);
    // The grid's double-click: asks the orders with 多项选择.
    void pick_orders_for_settlement();
    // What the double-click does with the dialog's result ("12#15") at a row.
    void take_chosen_orders(const QString& result, int row);

    // Left toolbar: 0 print, 2 save, 3 audit. Right toolbar: 1 new, 3 previous,
    // 4 next, 23 close.
    void run_left_toolbar(int index);
    void run_right_toolbar(int index);
    bool save();
    void audit();
    void unaudit();
    void print_preview();

    // The settlement as the window holds it.
    BatchSettlement settlement() const;

    // Replaces the way 多项选择 is asked (tests): given the settlement's partner,
    // returns g_multi_select_result.
    static void set_order_chooser(std::function<QString(const QString&)> chooser);

    QComboBox* party_combo() const { return party_; }
    QComboBox* settled_now_combo() const { return settled_now_; }
    QLineEdit* total_box() const { return total_; }
    QLineEdit* discount_box() const { return discount_; }
    QLineEdit* count_box() const { return count_; }
    QAction* fee_action(SettlementFee fee) const { return fee_actions_[static_cast<int>(fee)]; }

protected:
    // Delete in the grid empties the current order row; released in the party
    // or handler combo it clears the choice.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void balloon(QWidget* control);

    qint64 change_stamp_ = 0;  // XGBJ of the shown settlement as loaded or last written here
    QToolBar* left_bar_ = nullptr;
    QToolBar* right_bar_ = nullptr;
    QComboBox* party_ = nullptr;
    QPushButton* picker_ = nullptr;
    QLineEdit* total_ = nullptr;
    QComboBox* settled_now_ = nullptr;
    QLineEdit* discount_ = nullptr;
    QLineEdit* count_ = nullptr;
    QAction* fee_actions_[3] = {nullptr, nullptr, nullptr};
};

void register_batch_settlement_window();
