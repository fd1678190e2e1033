#pragma once
// 多项选择: searches unaudited repair orders by finish date and ten texts, lists
// them with a tick box per row and hands the IDs of the ticked ones back in
// g_multi_select_result ("12#15#31"). Opened modal by the batch settlement
// (tag "厂家结算"); the tag "历史查询" returns the current row's ID instead.

#include "finance/multi_select_condition.h"

#include <QDialog>

class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLineEdit;

class MultiSelectDialog : public QDialog {
    Q_OBJECT
public:
    explicit MultiSelectDialog(const QString& tag, QWidget* parent = nullptr);

    // 搜索.
    void search_orders_for_selection();
    // Lists the orders of the condition (bound values) in the grid.
    void fill_selection_list(const BoundCondition& condition);
    // 选择: collects the result and closes.
    void return_selected_orders();
    // A double-click: ticks that row and chooses as 选择 does.
    void choose_row(int row);
    // 清除, 移除, 全选.
    void clear_conditions();
    void remove_current_row();
    void tick_all(bool on);

    // For a 厂家结算 of that partner: only its warranty orders and those of no
    // 结算单位 are offered.
    void set_settling_party(const QString& party_id) { settling_party_ = party_id; }

    OrderSelection selection() const;
    DataGrid* grid() const { return grid_; }

private:
    QString tag_;
    std::optional<QString> settling_party_;
    QFrame* frame_ = nullptr;
    QCheckBox* date_tick_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QLineEdit* customer_ = nullptr;
    QLineEdit* brand_ = nullptr;
    QLineEdit* model_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLineEdit* factory_number_ = nullptr;
    QComboBox* repairman_ = nullptr;
    QComboBox* warranty_ = nullptr;
    QComboBox* order_kind_ = nullptr;
    QComboBox* status_ = nullptr;
    QComboBox* shop_ = nullptr;
    QCheckBox* all_ = nullptr;
    DataGrid* grid_ = nullptr;
};
