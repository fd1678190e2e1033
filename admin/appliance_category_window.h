#pragma once
// 电器分类: the brand, category and model lists. A navigation grid on the left
// chooses the list (row 1 brands, 2 categories, 3 models; the window opens on
// g_appliance_start_page), a filter box searches the names, a header click sorts
// and stores the order in sys.ini [排序], and the toolbar adds, edits, deletes,
// exports and prints. Registered as "ApplianceCategoryWindow"; opened modally by
// the module codes 5222, 5131 and 5161.

#include "admin/appliance_list_frame.h"

#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

// The sort direction of the next header click of the three lists: 1 ascending,
// 0 descending; flipped by every click, kept for the program run.
extern int g_appliance_sort_direction;

class ApplianceCategoryWindow : public ApplianceListFrame {
    Q_OBJECT
public:
    explicit ApplianceCategoryWindow(QWidget* parent = nullptr);
    ~ApplianceCategoryWindow() override;

    // The window while it is open (the editor refreshes its list row), else nullptr.
    static ApplianceCategoryWindow* open_instance();

    // Handlers, callable without exec().
    void build_appliance_navigation();
    // The navigation row changed: empties the filter and fills the list.
    void navigation_row_changed() override;
    // Refills the list for the navigation row, the filter and the stored order.
    void fill_appliance_list();
    // A click on a header cell: sorts in memory, flips the direction and stores
    // the clause of the column.
    void sort_appliance_list(int column);
    void add_record();
    void edit_record();
    // "确定删除吗?" then deletes the current row's record; false when nothing was deleted.
    bool delete_record();
    // 科目设置 (brands only): SubjectEditWindow for the current brand.
    void open_subject_settings();
    // 列配置: the column layout of the model set 'dqxh'.
    void open_column_layout();
    // The pop-up menu as it would show now (科目设置 visible only for a brand row).
    QMenu* list_menu();

    // The table key of the navigation row ("dqpp", "dqlb", "dqxh"), or "".
    QString table_key() const { return navigation_key(); }
    QLineEdit* filter_box() const { return filter_; }
    QLabel* filter_label() const { return filter_label_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void open_editor(const QString& mode, const QString& id);

    QLineEdit* filter_ = nullptr;
    QLabel* filter_label_ = nullptr;
    QPushButton* search_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* subject_action_ = nullptr;
};

void register_appliance_windows();
