#pragma once
// 员工考勤表: the punches and marks of a date range day by day with the missing
// punches (tab 0), and per employee the late arrivals, early leaves and marks
// (tab 1). A missing punch can be marked as 事假, 病假 or 旷工; a record can be
// deleted. Docked as the main window's page by module code 3111.

#include <QWidget>

class DataGrid;
class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QTabBar;

class AttendanceSheetWindow : public QWidget {
    Q_OBJECT
public:
    explicit AttendanceSheetWindow(QWidget* parent = nullptr);

    void show_attendance_sheet();
    void change_tab();
    // Enables the menu items for the current row; false when no menu is due
    // (tab 1, or no data row).
    bool prepare_attendance_menu();
    void open_attendance_menu();
    void mark_attendance_leave(const QString& mark);
    void delete_attendance_record();

    QTabBar* tabs() const { return tabs_; }
    QDateEdit* first_day() const { return first_; }
    QDateEdit* last_day() const { return last_; }
    QComboBox* staff_box() const { return staff_; }
    QComboBox* shift_box() const { return shift_; }
    QListWidget* type_list() const { return types_; }
    DataGrid* grid() const { return grid_; }
    QMenu* menu() const { return menu_; }
    // The menu's items: 事假, 病假, 旷工, 删除.
    QList<QAction*> menu_items() const { return items_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set_up_detail_grid();
    void set_up_summary_grid();
    void build_detail();
    void build_summary();
    void store_type_check(QListWidgetItem* item);

    QTabBar* tabs_ = nullptr;
    QDateEdit* first_ = nullptr;
    QDateEdit* last_ = nullptr;
    QComboBox* staff_ = nullptr;
    QComboBox* shift_ = nullptr;
    QLabel* shift_label_ = nullptr;
    QLabel* type_label_ = nullptr;
    QListWidget* types_ = nullptr;
    QPushButton* view_ = nullptr;
    DataGrid* grid_ = nullptr;
    QMenu* menu_ = nullptr;
    QList<QAction*> items_;
};
