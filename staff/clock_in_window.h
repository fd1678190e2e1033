#pragma once
// 员工打卡: the shop's time clock. A dot-matrix panel shows the date and time;
// staff punch in and out against the shifts of 考勤设置, each punch stored in
// kqdk with its late or early deduction. Opened by module code 3101, owned by
// the main window.

#include <QDateTime>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <array>
#include <vector>

#include "staff/clock_in_rules.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// The dot-matrix clock panel: 100 by 11 dots of 4 pixels with a gap of 1.
class ClockPanel : public QWidget {
    Q_OBJECT
public:
    explicit ClockPanel(QWidget* parent = nullptr);

    // Paints the background and the fixed separators.
    void draw_clock_panel();
    // Clears the 5 x 7 cell at dot columns c + 1 .. c + 5, rows 2 .. 8, and lights
    // the glyph's dots.
    void draw_dot_glyph(int glyph, int column);
    // Shows the moment; only the fields that changed are redrawn.
    void draw_led_clock(const QDateTime& now);

    // True when the dot of grid column j (1..99) and row i (1..10) is lit.
    bool dot_lit(int column, int row) const;
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fill_dot(int column, int row, const QColor& colour);
    void draw_number(int value, int digits, std::initializer_list<int> columns, int& shown);

    QImage image_;
    int shown_year_ = -1, shown_month_ = -1, shown_day_ = -1;
    int shown_hour_ = -1, shown_minute_ = -1, shown_second_ = -1;
};

class ClockInWindow : public QWidget {
    Q_OBJECT
public:
    explicit ClockInWindow(QWidget* parent = nullptr);
    ~ClockInWindow() override;

    // The clock open at the moment, if any.
    static ClockInWindow* open_clock();

    // Fills the shift list and combo and preselects shift and type for the moment.
    void load_shifts(const QDateTime& now = QDateTime::currentDateTime());
    void find_punching_employee();
    void fill_today_punches();
    // The clock panel and the weekday label beside it for the moment.
    void show_clock(const QDateTime& now);
    void apply_punch_input_mode();
    void apply_makeup_punch_box();
    // The 考勤 button: the settings after a silent right check of 1141.
    void open_attendance_settings();

    ClockPanel* panel() const { return panel_; }
    QLabel* weekday_label() const { return weekday_; }
    QTreeWidget* shift_list() const { return shift_list_; }
    QTreeWidget* punch_list() const { return punch_list_; }
    QComboBox* shift_box() const { return shift_; }
    QComboBox* type_box() const { return type_; }
    QComboBox* employee_box() const { return employee_; }
    QCheckBox* makeup_box() const { return makeup_; }
    QCheckBox* input_mode_box() const { return input_mode_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch_employee_keys();

    ClockPanel* panel_ = nullptr;
    QLabel* weekday_ = nullptr;
    QTreeWidget* shift_list_ = nullptr;
    QTreeWidget* punch_list_ = nullptr;
    QComboBox* shift_ = nullptr;
    QComboBox* type_ = nullptr;
    QComboBox* employee_ = nullptr;
    QCheckBox* makeup_ = nullptr;
    QCheckBox* input_mode_ = nullptr;
    QPushButton* punch_button_ = nullptr;
    QTimer timer_;
    std::vector<Shift> shifts_;
};

// Reloads the shifts of the open clock, if one is open.
void refresh_open_clock_in_shifts();
