#pragma once
// PickerDialog ("请选择"): the one modal chooser of a master-table record. The
// opener writes a list key (khsj, pjsj, ygsj, kjkm, dqxh, dqpp, dqlb, wxxm, 6051,
// 6402, jcxx, ts) into the tag, sets g_picker_class, the filters,
// g_picker_quantity_mode and g_picker_fill_grid, runs the dialog and then reads
// g_picker_result (empty when nothing was chosen). For parts with
// g_picker_fill_grid 1 every pick goes straight into the parts grid of the open
// repair order or stock document window, through the targets those windows set.

#include "app_frame/picker_search.h"

#include <QDialog>

#include <functional>

class DataGrid;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// A window with a parts grid that picked parts are written into. The repair order
// and stock document windows set theirs while they are open.
struct PickerGridTarget {
    std::function<QWidget*()> window;                  // the open window, nullptr when none is open
    std::function<DataGrid*()> grid;                   // its parts grid
    std::function<void(const QString& part_id)> put_part;  // put_part_into_order_grid / _stock_grid
};
void set_picker_order_target(PickerGridTarget target);
void set_picker_stock_target(PickerGridTarget target);

class PickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit PickerDialog(const QString& list_key, QWidget* parent = nullptr);
    ~PickerDialog() override;

    QString list_key() const { return list_key_; }

    // Handlers, callable without exec().
    void set_up_picker();
    void search_picker_list();
    void return_picker_selection();
    void choose_picker_category();
    void save_close_after_pick();
    void toolbar_clicked(int index);  // 0 新增, 2 修改, 3 选择
    void header_clicked(int column);
    void toggle_tree();

    DataGrid* grid() const { return grid_; }
    QLineEdit* search_box() const { return search_box_; }
    QCheckBox* close_after_pick_box() const { return close_box_; }
    QComboBox* class_combo() const { return class_combo_; }
    QComboBox* brand_combo() const { return brand_combo_; }
    QLineEdit* category_box() const { return category_box_; }
    QTreeWidget* tree() const { return tree_; }
    QLabel* count_label() const { return count_label_; }
    QFrame* top_band() const { return top_band_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void lay_out_list(int top_band_height, const QList<int>& widths, const QStringList& titles);
    void load_tree(const QString& table, const QStringList& root_texts, const QList<qint64>& root_data);
    void add_record();
    bool pick_into(const PickerGridTarget& target);

    QString list_key_;
    QFrame* top_band_ = nullptr;
    QLineEdit* search_box_ = nullptr;
    QPushButton* search_button_ = nullptr;
    QLabel* category_label_ = nullptr;
    QLineEdit* category_box_ = nullptr;
    QToolButton* drop_button_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QLabel* class_label_ = nullptr;
    QComboBox* class_combo_ = nullptr;
    QLabel* brand_label_ = nullptr;
    QComboBox* brand_combo_ = nullptr;
    DataGrid* grid_ = nullptr;
    QCheckBox* close_box_ = nullptr;
    QLabel* count_label_ = nullptr;
    QToolBar* toolbar_ = nullptr;
};

// Runs the picker for a list key and returns g_picker_result.
QString run_picker(const QString& list_key);
