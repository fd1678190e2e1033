/*
 * Runs the time clock window. A dot-matrix ClockPanel is redrawn by a 500 ms timer, load_shifts
 * fills the shift list and the punch form, and fill_today_punches fills the list of the day's
 * punches. A punch starts from the button or from Return or Enter in the employee box. It goes
 * through find_punching_employee to record_punch, and the punch list is refilled only when the
 * punch is stored. The last window constructed is remembered in a static QPointer that turns null
 * when that window is destroyed, so refresh_open_clock_in_shifts reaches only a live window.
 */
#include "staff/clock_in_window.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/module_registry.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "staff/attendance_list_view.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QColor kBackground(1, 71, 31);
const QColor kLit(0, 255, 0);
constexpr int kDotSize = 4;
constexpr int kDotGap = 1;
constexpr int kPitch = kDotSize + kDotGap;

const QString kInputSection = QStringLiteral("员工打卡设置");
const QString kInputKey = QStringLiteral("打卡输入方式");

// A function-local static, so the pointer exists on first use. QPointer turns null when the window
// it holds is destroyed.
QPointer<ClockInWindow>& open_clock_pointer()
{
    static QPointer<ClockInWindow> clock;
    return clock;
}

} // namespace

ClockPanel::ClockPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("画板1"));
    // Room for 100 dot columns and 11 dot rows, with a gap before each dot and one after the last:
    // 4*100 + 101 = 501 by 4*11 + 12 = 56 pixels.
    const int width = kDotSize * 100 + kDotGap * 101;
    const int height = kDotSize * 11 + kDotGap * 12;
    setFixedSize(width, height);
    // The panel draws into this image and paintEvent only copies it, so each dot is painted once
    // when it changes rather than on every repaint.
    image_ = QImage(width, height, QImage::Format_RGB32);
    draw_clock_panel();
}

void ClockPanel::fill_dot(int column, int row, const QColor& colour)
{
    QPainter p(&image_);
    // A dot at column c and row r, both counted from 1, starts at kPitch*c - 4, which leaves a
    // one-pixel gap before it. Column 1 starts at x 1 and column 100 at x 496.
    p.fillRect(QRect(kPitch * column - 4, kPitch * row - 4, kDotSize, kDotSize), colour);
}

void ClockPanel::draw_clock_panel()
{
    image_.fill(kBackground);
    // Fixed separators between the fields of draw_led_clock: dashes after the year and the month,
    // colons after the hour and the minute. Each glyph fills the five columns after the column
    // given.
    draw_dot_glyph(kGlyphDash, 24);
    draw_dot_glyph(kGlyphDash, 40);
    draw_dot_glyph(kGlyphColon, 69);
    draw_dot_glyph(kGlyphColon, 83);
    update();
}

void ClockPanel::draw_dot_glyph(int glyph, int column)
{
    // Glyph rows 0..6 land on panel rows 2..8, which leaves row 1 and rows 9..11 as border. Every
    // dot of the 5x7 cell is painted, unlit ones in the background colour, so a new digit fully
    // covers the old one.
    for (int r = 0; r < 7; ++r)
        for (int k = 1; k <= 5; ++k)
            fill_dot(column + k, r + 2, glyph_dot_lit(glyph, r, k) ? kLit : kBackground);
    update();
}

bool ClockPanel::dot_lit(int column, int row) const
{
    // Samples the dot's top-left pixel, the same point where fill_dot starts.
    return image_.pixelColor(kPitch * column - 4, kPitch * row - 4) == kLit;
}

void ClockPanel::draw_number(int value, int digits, std::initializer_list<int> columns, int& shown)
{
    // Skips a field whose value has not changed since it was last drawn, so most 500 ms ticks
    // redraw only the seconds.
    if (value == shown)
        return;
    shown = value;
    // The value is padded to the width and cut to its last digits: month 3 gives "03", and 12345
    // with 4 digits gives "2345".
    const QString text = QString::number(value).rightJustified(digits, QLatin1Char('0')).right(digits);
    int i = 0;
    for (int column : columns)
        draw_dot_glyph(text.at(i++).digitValue(), column);
}

void ClockPanel::draw_led_clock(const QDateTime& now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    // Glyphs sit 6 columns apart (5 dots and a gap) and fit around the separators. The year uses
    // 1..19, month 29 and 35, day 45 and 51, hour 59 and 65, minute 73 and 79, and second 87 and
    // 93, whose last dot is column 98 of 100.
    draw_number(d.year(), 4, {1, 7, 13, 19}, shown_year_);
    draw_number(d.month(), 2, {29, 35}, shown_month_);
    draw_number(d.day(), 2, {45, 51}, shown_day_);
    draw_number(t.hour(), 2, {59, 65}, shown_hour_);
    draw_number(t.minute(), 2, {73, 79}, shown_minute_);
    draw_number(t.second(), 2, {87, 93}, shown_second_);
}

void ClockPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, image_);
}

ClockInWindow::ClockInWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ClockInWindow"));
    setWindowTitle(QStringLiteral("员工打卡"));
    setWindowFlag(Qt::Window);
    // The newest window replaces any earlier one as the one that refresh_open_clock_in_shifts
    // reloads.
    open_clock_pointer() = this;

    panel_ = new ClockPanel(this);
    weekday_ = new QLabel(this);
    weekday_->setObjectName(QStringLiteral("标签4"));
    weekday_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* settings_button = new QPushButton(QStringLiteral("考勤"), this);
    settings_button->setObjectName(QStringLiteral("按钮3"));
    connect(settings_button, &QPushButton::clicked, this, [this] { open_attendance_settings(); });
    auto* close_button = new QPushButton(QStringLiteral("关闭"), this);
    close_button->setObjectName(QStringLiteral("按钮1"));
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);

    auto* shifts_group = new QGroupBox(QStringLiteral("班次"), this);
    shift_list_ = make_attendance_list(shifts_group, QStringLiteral("超级列表框1"));
    set_attendance_list_columns(shift_list_, {QStringLiteral("名称"), QStringLiteral("上班"), QStringLiteral("下班"),
                                              QStringLiteral("延迟")},
                                60);
    (new QVBoxLayout(shifts_group))->addWidget(shift_list_);

    auto* punch_group = new QGroupBox(QStringLiteral("打卡"), this);
    shift_ = new QComboBox(punch_group);
    shift_->setObjectName(QStringLiteral("组合框_班次"));
    type_ = new QComboBox(punch_group);
    type_->setObjectName(QStringLiteral("组合框_类型"));
    type_->addItems({QString::fromUtf16(kOnDuty), QString::fromUtf16(kOffDuty)});
    shift_->setMinimumWidth(90);
    type_->setMinimumWidth(90);
    makeup_ = new QCheckBox(QStringLiteral("补签"), punch_group);
    makeup_->setObjectName(QStringLiteral("选择框_补签"));
    connect(makeup_, &QCheckBox::clicked, this, [this] { apply_makeup_punch_box(); });
    input_mode_ = new QCheckBox(QStringLiteral("下拉选择员工"), punch_group);
    input_mode_->setObjectName(QStringLiteral("选择框_员工输入方式"));
    connect(input_mode_, &QCheckBox::clicked, this, [this] { apply_punch_input_mode(); });
    employee_ = new QComboBox(punch_group);
    employee_->setObjectName(QStringLiteral("组合框_员工编号"));
    employee_->setInsertPolicy(QComboBox::NoInsert);
    employee_->setMinimumWidth(140);
    // Catches Return and Enter on the combo itself. In number mode the keys reach its line edit
    // instead, which watch_employee_keys also filters.
    employee_->installEventFilter(this);
    punch_button_ = new QPushButton(QStringLiteral("打卡"), punch_group);
    punch_button_->setObjectName(QStringLiteral("打卡按钮2"));
    connect(punch_button_, &QPushButton::clicked, this, [this] { find_punching_employee(); });
    auto* form = new QGridLayout(punch_group);
    form->addWidget(new QLabel(QStringLiteral("班次"), punch_group), 0, 0);
    form->addWidget(shift_, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("打卡类型"), punch_group), 1, 0);
    form->addWidget(type_, 1, 1);
    form->addWidget(makeup_, 2, 1);
    form->addWidget(input_mode_, 3, 0, 1, 2);
    form->addWidget(employee_, 4, 0, 1, 2);
    form->addWidget(punch_button_, 5, 0, 1, 2);
    form->setRowStretch(6, 1);

    auto* punches_group = new QGroupBox(QStringLiteral("打卡情况"), this);
    punch_list_ = make_attendance_list(punches_group, QStringLiteral("超级列表框2"));
    set_attendance_list_columns(punch_list_, {QStringLiteral("时间"), QStringLiteral("姓名"), QStringLiteral("打卡类型"),
                                              QStringLiteral("班次")},
                                100);
    (new QVBoxLayout(punches_group))->addWidget(punch_list_);

    auto* below_panel = new QHBoxLayout;
    below_panel->addWidget(settings_button);
    below_panel->addStretch(1);
    below_panel->addWidget(close_button);
    auto* middle = new QHBoxLayout;
    middle->addWidget(shifts_group, 1);
    middle->addWidget(punch_group);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->addWidget(panel_);
    layout->addWidget(weekday_);
    layout->addLayout(below_panel);
    layout->addLayout(middle, 1);
    layout->addWidget(punches_group, 1);
    setFixedWidth(panel_->width() + 8);
    resize(width(), 520);

    // With setting 24 set to 真, the employee cannot be chosen. The drop-down mode is forced, the
    // box shows the ygsj record of g_operator_id, and both the box and the mode box stay disabled.
    // Otherwise the mode saved in the ini file is restored.
    if (g_settings[24] == QStringLiteral("真")) {
        employee_->setEnabled(false);
        input_mode_->setEnabled(false);
        input_mode_->setChecked(false);
        apply_punch_input_mode();
        show_record_in_combo(QStringLiteral("ygsj"), employee_, g_operator_id);
    } else {
        input_mode_->setChecked(read_ini(g_config_path, kInputSection, kInputKey) == QStringLiteral("真"));
        apply_punch_input_mode();
    }
    fill_today_punches();
    load_shifts();

    timer_.setObjectName(QStringLiteral("时钟1"));
    // Half a second keeps the displayed second within 500 ms of the clock. The first show_clock
    // runs before the timer starts, so the panel is filled before the first tick.
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, [this] { show_clock(QDateTime::currentDateTime()); });
    show_clock(QDateTime::currentDateTime());
    timer_.start();
}

ClockInWindow::~ClockInWindow() = default;

void ClockInWindow::show_clock(const QDateTime& now)
{
    panel_->draw_led_clock(now);
    // The weekday of the clock beside it, whatever the business date.
    const QString weekday = weekday_text(now.date());
    // The label is set only when its text changes, so most ticks leave it alone.
    if (weekday_->text() != weekday)
        weekday_->setText(weekday);
}

ClockInWindow* ClockInWindow::open_clock()
{
    return open_clock_pointer().data();
}

void ClockInWindow::load_shifts(const QDateTime& now)
{
    // The list, the combo and shifts_ are cleared and refilled together, so they hold the same
    // shifts in the same order. A failed load leaves all three empty. record_punch later reads
    // shifts_ for the times of the chosen name.
    shift_list_->clear();
    shift_->clear();
    shifts_.clear();
    if (auto rows = load_shift_rows()) {
        shifts_ = std::move(*rows);
        for (const Shift& s : shifts_) {
            add_attendance_list_line(shift_list_, {s.name, s.start, s.end, s.grace});
            // The combo's item data is the shift ID as a number, but the punch reads the shift by
            // its text.
            shift_->addItem(s.name, s.id.toLongLong());
        }
    }
    // Nothing is selected unless preselect_shift finds a shift whose window holds the moment. Then
    // that shift and type are chosen and 补签 stays unchecked, which locks both boxes on the choice.
    // Without a fit, 补签 is checked so the user must choose.
    shift_->setCurrentIndex(-1);
    const ShiftChoice choice = preselect_shift(shifts_, now);
    if (choice.shift >= 0) {
        shift_->setCurrentIndex(shift_->findText(shifts_[static_cast<size_t>(choice.shift)].name, Qt::MatchExactly));
        type_->setCurrentIndex(choice.type);
    }
    makeup_->setChecked(shift_->currentIndex() < 0);
    apply_makeup_punch_box();
}

void ClockInWindow::find_punching_employee()
{
    QString employee;
    // In number mode the typed text is matched against ygsj's BH, and the first row by ID gives
    // the employee. No match or a failed query leaves the ID empty. In drop-down mode the chosen
    // item's data is used, or "-1" when nothing is chosen. record_punch shows 没有找到此编号的员工! when
    // is_record_id rejects the ID.
    if (input_mode_->isChecked()) {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select ID from ygsj where BH = ? order by ID"), {employee_->currentText()}))
            show_db_error(QStringLiteral("ygsj"), QStringLiteral("数据查询失败！"));
        else if (rs.next())
            employee = rs.text(0);
    } else {
        employee = employee_->currentIndex() < 0 ? QStringLiteral("-1") : employee_->currentData().toString();
    }
    // An unselected shift is sent as empty text, which record_punch refuses with 请选择班次!.
    const QString shift = shift_->currentIndex() < 0 ? QString() : shift_->currentText();
    // The punch is measured at current_datetime against g_business_date. Only a stored punch
    // refreshes the list; refusals and failures leave it as it is.
    if (record_punch(employee, shift, type_->currentText(), shifts_, current_datetime(), g_business_date)
        == PunchResult::Stored)
        fill_today_punches();
}

void ClockInWindow::fill_today_punches()
{
    punch_list_->clear();
    // The punches made on the day punches now fall on (the business date, or
    // the next day once the clock has passed its midnight), wherever their
    // shift files them.
    if (const auto lines = punches_of_day(date_to_text(punch_moment(current_datetime(), g_business_date), 0)))
        for (const PunchLine& l : *lines)
            add_attendance_list_line(punch_list_, {l.time, l.name, l.type, l.shift});
}

void ClockInWindow::apply_punch_input_mode()
{
    const bool number_mode = input_mode_->isChecked();
    // Switching modes clears the combo, so any typed number or selection is dropped. The drop-down
    // mode refills it from ygsj with XS <> '真'.
    employee_->clear();
    if (number_mode) {
        input_mode_->setText(QStringLiteral("输入员工编号"));
        employee_->setEditable(true);
        employee_->setEditText(QString());
    } else {
        input_mode_->setText(QStringLiteral("下拉选择员工"));
        employee_->setEditable(false);
        fill_combo(QStringLiteral("ygsj"), employee_, QStringLiteral("MC"), QStringLiteral("XS <> '真'"));
    }
    // Making the combo editable gives it a line edit, so the key filter is installed again after
    // every switch.
    watch_employee_keys();
    // Written on every call, including the one the constructor makes.
    write_ini(g_config_path, kInputSection, kInputKey, number_mode ? QStringLiteral("真") : QStringLiteral("假"));
}

void ClockInWindow::watch_employee_keys()
{
    // A combo that is not editable has no line edit, and then only the filter on the combo itself
    // catches the keys.
    if (employee_->lineEdit())
        employee_->lineEdit()->installEventFilter(this);
}

void ClockInWindow::apply_makeup_punch_box()
{
    // Shift and type can be changed only while 补签 is checked. Otherwise the punch uses what
    // load_shifts preselected.
    const bool free = makeup_->isChecked();
    type_->setEnabled(free);
    shift_->setEnabled(free);
}

void ClockInWindow::open_attendance_settings()
{
    // The settings window opens modally only when check_right grants right 1141.
    if (check_right(QStringLiteral("1141"), false))
        open_window(QStringLiteral("AttendanceSettingsWindow"), WindowMode::Modal);
}

bool ClockInWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Return or Enter in the employee box punches at once. Returning true keeps the combo from
    // also handling the key.
    if (event->type() == QEvent::KeyPress && (watched == employee_ || watched == employee_->lineEdit())) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            find_punching_employee();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void refresh_open_clock_in_shifts()
{
    // Does nothing when no clock window is open. Otherwise load_shifts rebuilds the shift list,
    // the combo and the preselection.
    if (ClockInWindow* clock = ClockInWindow::open_clock())
        clock->load_shifts();
}
