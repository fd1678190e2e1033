#pragma once
// 安装维修项目: the repair phrases of the six classes. A navigation grid chooses
// the class, a search panel filters by name, brand and category, a header click
// sorts and stores the order of the class in sys.ini [排序], and the toolbar adds,
// edits, deletes, exports and prints. Registered as "ServiceItemWindow"; opened
// modally by the module code 5151.

#include "admin/appliance_list_frame.h"

#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

// The sort direction of the next header click of the phrase lists: 1 ascending,
// 0 descending; flipped by every click, kept for the program run.
extern int g_service_item_sort_direction;
// The item edited in ServiceItemEditWindow; "" for a new one.
extern QString g_service_item_edit_id;

class ServiceItemWindow : public ApplianceListFrame {
    Q_OBJECT
public:
    explicit ServiceItemWindow(QWidget* parent = nullptr);
    ~ServiceItemWindow() override;

    static ServiceItemWindow* open_instance();

    // Handlers, callable without exec().
    void build_service_item_navigation();
    void navigation_row_changed() override;
    void fill_service_items();
    void sort_service_item_list(int column);
    void add_item();
    void edit_item();
    bool delete_item();

    // The class code of the navigation row, or "".
    QString class_code() const { return navigation_key(); }
    QLineEdit* name_box() const { return name_; }
    QComboBox* brand_combo() const { return brand_; }
    QComboBox* category_combo() const { return category_; }

private:
    void build();

    QLineEdit* name_ = nullptr;
    QComboBox* brand_ = nullptr;
    QComboBox* category_ = nullptr;
    QPushButton* search_ = nullptr;
};

void register_service_item_windows();
