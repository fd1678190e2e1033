#pragma once
// Asks for a date range for a list or report; leaves it in g_date_range_from and
// g_date_range_to (both empty when cancelled) and remembers it on request.

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QString;

// A date box of today with its calendar pop-up, showing yyyy-MM-dd.
QDateEdit* new_date_box(const QString& name, QWidget* parent);
// A date box reached by the keyboard takes the digits typed as its day.
void take_typed_day(QDateEdit* box);
// A date box that takes a whole date typed (2025-06-01 or 20250601): reached by
// the keyboard the digits typed begin with the year.
void take_typed_date(QDateEdit* box);

class DateRangeDialog : public QDialog {
    Q_OBJECT
public:
    explicit DateRangeDialog(QWidget* parent = nullptr);

    // 按钮1.
    void accept_range();

    QDateEdit* start_date() const { return from_; }
    QDateEdit* end_date() const { return to_; }
    QCheckBox* remember() const { return remember_; }

private:
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QCheckBox* remember_ = nullptr;
};
