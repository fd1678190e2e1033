#pragma once
// 经营状况总表: income, expenses and profit of a day, a month or a free range.

#include "statistics/business_summary.h"

#include <QDialog>

class BalloonTip;
class DataGrid;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class BusinessSummaryWindow : public QDialog {
    Q_OBJECT
public:
    explicit BusinessSummaryWindow(QWidget* parent = nullptr);

    // A balloon link: stores the repair-order date field; the next 刷新 uses it.
    void choose_summary_date_field(const QString& name);
    void refresh_business_summary();
    void compute_business_figures(const QString& from, const QString& to);
    void fill_business_summary();
    void show_date_balloon();
    void open_row_ledger();
    // 打印: the summary with the period and date field it was counted by.
    void print_business_summary();

    DataGrid* grid() const { return grid_; }
    QTabWidget* tabs() const { return tabs_; }
    QDateEdit* day() const { return day_; }
    QLineEdit* year() const { return year_; }
    QLineEdit* month() const { return month_; }
    QDateEdit* range_from() const { return from_; }
    QDateEdit* range_to() const { return to_; }
    QLabel* date_label() const { return date_label_; }
    BalloonTip* balloon() const { return balloon_; }

private:
    QTabWidget* tabs_ = nullptr;
    QDateEdit* day_ = nullptr;
    QLineEdit* year_ = nullptr;
    QLineEdit* month_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QLabel* date_label_ = nullptr;
    QPushButton* date_button_ = nullptr;
    BalloonTip* balloon_ = nullptr;
    DataGrid* grid_ = nullptr;
    BusinessFigures figures_;
};

void register_business_summary_window();
