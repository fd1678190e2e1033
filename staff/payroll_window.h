#pragma once
// 员工工资核算: one month's pay of every staff member on one sheet, filled by the
// start button, recomputed after typing, saved as the month's salary document.
// Opened modally by module code 4101.

#include "app_frame/wait_cursor.h"
#include "staff/payroll_sheet.h"
#include "storage/event_turn.h"

#include <QDialog>

#include <memory>

class BalloonTip;
class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// The order date column the last start chose; kept for the program run.
extern QString g_payroll_date_field;

class PayrollWindow : public QDialog {
    Q_OBJECT
public:
    explicit PayrollWindow(QWidget* parent = nullptr);
    ~PayrollWindow() override;

    void compute_pay_period();
    // The start button: the sheet emptied at once and built a step at a time
    // between events; meanwhile the start, recompute and save buttons are
    // disabled and do nothing.
    void start_payroll();
    // Whether a sheet is being built.
    bool building() const { return build_ != nullptr; }
    // The time a step of the building takes (below 0: the program's own; 0:
    // one row or person a step). For tests.
    static void set_build_step_ms(qint64 ms);
    void recompute_payroll_totals();
    // The save button; true when the document was saved (the window closes).
    // A sheet is saved under the month it was computed for: once the year or
    // month box names another month, the save is refused until the sheet is
    // computed again. Nothing is saved while the sheet is being built.
    bool save_payroll();

    PayPeriod period() const { return period_; }
    std::vector<PayrollRow> sheet_rows() const;
    DataGrid* grid() const { return grid_; }
    QLineEdit* year_box() const { return year_; }
    QLineEdit* month_box() const { return month_; }
    QLabel* period_label() const { return period_label_; }
    QLineEdit* total_box() const { return total_; }
    QLineEdit* without_box() const { return without_; }
    QLineEdit* remark_box() const { return remark_; }
    QComboBox* account_box() const { return account_; }
    BalloonTip* balloon() const { return balloon_; }

private:
    void set_up_sheet();
    void build_step();
    void stop_building();
    void show_rows(const std::vector<PayrollRow>& rows);
    void set_buttons_enabled(bool enabled);
    void show_balloon(QWidget* target, const QString& text);

    QString cutoff_day_;
    PayPeriod period_;
    // What the sheet shown was computed for: the month's key, its period and
    // the order date column.
    QString computed_key_;
    PayPeriod computed_period_;
    QString computed_date_field_;
    DataGrid* grid_ = nullptr;
    QLineEdit* year_ = nullptr;
    QLineEdit* month_ = nullptr;
    QLabel* period_label_ = nullptr;
    QLineEdit* total_ = nullptr;
    QLineEdit* without_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QComboBox* account_ = nullptr;
    BalloonTip* balloon_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* recompute_ = nullptr;
    QPushButton* save_ = nullptr;
    // The sheet being built, its steps run by the timer, and the wait cursor
    // shown meanwhile.
    std::unique_ptr<PayrollBuild> build_;
    std::unique_ptr<WaitCursor> build_cursor_;
    QTimer* build_timer_ = nullptr;
    TurnTaker build_turn_;  // a step takes a turn of its own
    int database_listener_ = 0;
};
