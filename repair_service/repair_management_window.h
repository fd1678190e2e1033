#pragma once
// 检测维修管理: the working list of repair orders, docked as the main window's
// page. State filter boxes, quick and advanced search, a date range on a chosen
// date column, paging, the totals line, and the actions on the orders (new,
// edit, delete, export, print, batch dispatch, contact cards, rework, column
// templates, totals and order switches).

#include "app_frame/grid_print.h"
#include "app_frame/paged_list.h"
#include "repair_service/repair_management_query.h"

#include <QWidget>

#include <optional>

class DataGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpacerItem;
class QStatusBar;
class QToolBar;

class RepairManagementWindow : public QWidget {
    Q_OBJECT
public:
    explicit RepairManagementWindow(QWidget* parent = nullptr);
    ~RepairManagementWindow() override;

    void open_repair_management();
    void create_status_filter_boxes();
    void save_status_filter_state(QCheckBox* box);
    void search_repair_orders();
    // The rows listed are within 90010 as stored now: a list filled before
    // the operator was limited to his own orders is searched again first.
    bool rows_within_own_limit();
    void show_repair_totals();
    void toggle_advanced_search();
    void choose_repair_date_field(const QString& code);
    void clear_repair_search();
    void previous_page();
    void next_page();
    void sort_by_column(int column);

    void run_repair_list_toolbar(int index);
    void new_repair_order_from_list();
    void edit_repair_order_from_list();
    void delete_repair_order_from_list();
    void export_repair_list();
    void print_repair_list();
    // What the print of the list shows around it: the states, date range and
    // search texts as set, the count and the fee totals.
    GridPrintHeading repair_list_print_heading() const;
    // Prepares the pop-up menu for the current row (without showing it).
    void prepare_repair_list_menu();
    void open_batch_dispatch();
    void open_contact_cards();
    void open_rework();
    void open_column_layout();
    void choose_column_template(int index);  // 1..6
    void toggle_totals();
    void toggle_descending_order();

    DataGrid* grid() const { return grid_; }
    // Whether the search's first page is still to come, in a turn of its own.
    bool page_to_come() const { return first_page_.pending(); }
    QMenu* menu() const { return menu_; }
    QAction* menu_action(const QString& name) const;
    QList<QCheckBox*> state_boxes() const { return boxes_; }
    QLabel* status_part(int index) const { return parts_.value(index); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_search_bar();
    void build_advanced_area();
    void build_menu();
    void update_selection_text();
    void after_page(int offset);
    // The page at its offset read again, the current row kept where it can be.
    void reload_page_keeping_row();
    // Shows the list's page at the offset, its total from wxsj_zt when the
    // search keeps it there, else counted between events when not cached.
    int load_page(int offset);
    // The first page of the search just made, shown with its totals, the
    // current row at `remembered` where the page has it.
    void show_searched_page(int remembered);
    // The fee sums in the status bar, marked while they are still counted.
    void show_fee_sums(const std::array<double, 4>& sums, bool counted);
    // What the counter has read so far, after each slice.
    void show_count_progress();
    QString current_order_id() const;
    bool current_row_has_order() const;
    void open_order_window(const QString& tag, const QString& id);

    // The states of the search shown, when its count and sums are kept.
    std::optional<QStringList> kept_states_;
    // Their count and sums as the page shown read them.
    std::optional<RepairTotals> kept_totals_;
    // Counts the shown search (and its fee sums) when nothing keeps them.
    PagedCount* counter_ = nullptr;
    // The search's first page, when left to a turn of its own.
    SearchPage first_page_;
    QToolBar* toolbar_ = nullptr;
    QFrame* strip_ = nullptr;
    QCheckBox* template_box_ = nullptr;
    QList<QCheckBox*> boxes_;
    QFrame* search_bar_ = nullptr;
    QCheckBox* date_box_ = nullptr;
    QPushButton* date_button_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QFrame* quick_frame_ = nullptr;
    QLineEdit* quick_ = nullptr;
    QFrame* custom_frame_ = nullptr;
    QComboBox* custom_combo_ = nullptr;
    QLineEdit* custom_edit_ = nullptr;
    QPushButton* search_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* advanced_button_ = nullptr;
    QFrame* advanced_ = nullptr;
    QLineEdit* customer_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* address_ = nullptr;
    QComboBox* repairman_ = nullptr;
    QComboBox* partner_ = nullptr;
    QComboBox* brand_ = nullptr;
    QComboBox* category_ = nullptr;
    QLineEdit* model_ = nullptr;
    QLineEdit* serial_ = nullptr;
    QLineEdit* number_ = nullptr;
    QComboBox* source_ = nullptr;
    QComboBox* warranty_ = nullptr;
    QComboBox* doc_type_ = nullptr;
    QComboBox* service_type_ = nullptr;
    DataGrid* grid_ = nullptr;
    QLabel* page_label_ = nullptr;
    QStatusBar* status_ = nullptr;
    QSpacerItem* status_space_ = nullptr;  // the bar's room, below the layout
    QList<QLabel*> parts_;
    QMenu* menu_ = nullptr;
    QList<QAction*> templates_;
    bool loading_ = false;
    bool listed_own_only_ = false;  // the rows listed were searched under 90010
};

void register_repair_management_windows();
