#pragma once
// 员工工资查询: the salary documents or salary lines of a month; a chosen line
// shows the orders that earned the employee commission and the employee's
// attendance deductions. Docked as the main window's page by module code 4151.

#include <QWidget>

class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSplitter;
class QTabWidget;

class PayrollQueryWindow : public QWidget {
    Q_OBJECT
public:
    explicit PayrollQueryWindow(QWidget* parent = nullptr);

    void search_payroll();
    // Loads the orders and attendance of the current salary line.
    void fill_payroll_detail();
    void update_period_label();

    QLineEdit* year_box() const { return year_; }
    QLineEdit* month_box() const { return month_; }
    QLabel* period_label() const { return period_label_; }
    QLabel* field_label() const { return field_label_; }
    QRadioButton* all_button() const { return all_; }
    QRadioButton* one_button() const { return one_; }
    QRadioButton* summary_button() const { return summary_; }
    QRadioButton* detail_button() const { return detail_; }
    QComboBox* staff_box() const { return staff_; }
    DataGrid* staff_grid() const { return grid_; }
    DataGrid* order_grid() const { return orders_; }
    DataGrid* attendance_grid() const { return attendance_; }

private:
    // The year, month, period, scope and kind the print names.
    QString payroll_print_condition() const;
    void apply_scope();
    void set_up_staff_grid();
    void set_up_detail_grids();

    QString cutoff_day_;
    // The year and month the list was searched for: a row's detail is of that
    // month, whatever the boxes show by the time the row is chosen.
    QString searched_year_;
    QString searched_month_;
    QLineEdit* year_ = nullptr;
    QLineEdit* month_ = nullptr;
    QLabel* period_label_ = nullptr;
    QLabel* field_label_ = nullptr;
    QRadioButton* all_ = nullptr;
    QRadioButton* one_ = nullptr;
    QRadioButton* summary_ = nullptr;
    QRadioButton* detail_ = nullptr;
    QComboBox* staff_ = nullptr;
    DataGrid* grid_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    DataGrid* orders_ = nullptr;
    DataGrid* attendance_ = nullptr;
    QSplitter* splitter_ = nullptr;
};
