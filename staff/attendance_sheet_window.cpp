/*
 * Shows the attendance sheet as a docked page with two tabs over one DataGrid: the detail of
 * punches, marks and missing punches, and a per-employee summary. The condition panel (date span,
 * staff member, shift and checked types) is read only when the view button is pressed, and the
 * current tab picks which builder from attendance_sheet_rules fills the grid. Switching tabs only
 * resets the grid to the other tab's header. On the detail tab, a context menu marks a
 * missing-punch row as leave or absence, or deletes a stored row, updating that grid row in place.
 * Type check states persist in the config file under the 考勤 section.
 */
#include "staff/attendance_sheet_window.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/main_window.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/wait_cursor.h"
#include "staff/attendance_sheet_rules.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("考勤");
// Each text is both a check item and its config key, and this order fixes the layout of the type
// strip.
const QStringList kTypes{QStringLiteral("上班"), QStringLiteral("下班"), QStringLiteral("早退"), QStringLiteral("迟到"),
                         QStringLiteral("事假"), QStringLiteral("病假"), QStringLiteral("旷工"), QStringLiteral("未打卡")};
// Column of the detail grid that holds the kqdk ID, or the employee's ygsj ID on a missing-punch
// row; it is set up with width 0.
constexpr int kIdColumn = 6;
// The running row number: wide enough for three digits.
constexpr int kNumberWidth = 30;

QDateEdit* date_box(const QString& name, QWidget* parent)
{
    auto* box = new QDateEdit(parent);
    box->setObjectName(name);
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    box->setMinimumWidth(110);
    return box;
}

// Summary counters of 0 show as empty cells.
QString count_text(int count)
{
    return count > 0 ? QString::number(count) : QString();
}

} // namespace

AttendanceSheetWindow::AttendanceSheetWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AttendanceSheetWindow"));
    setWindowTitle(QStringLiteral("员工考勤表"));

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("高级选择夹1"));
    tabs_->addTab(QStringLiteral(" 打卡流水显示 "));
    tabs_->addTab(QStringLiteral(" 综合统计显示 "));
    tabs_->setExpanding(false);
    connect(tabs_, &QTabBar::currentChanged, this, [this] { change_tab(); });

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("条件面板"));
    first_ = date_box(QStringLiteral("日期框1"), panel);
    last_ = date_box(QStringLiteral("日期框2"), panel);
    staff_ = new QComboBox(panel);
    staff_->setObjectName(QStringLiteral("组合框_员工"));
    staff_->setMinimumWidth(110);
    // The filter lets the Delete key clear either combo, which removes that condition from the
    // next view.
    staff_->installEventFilter(this);
    shift_ = new QComboBox(panel);
    shift_->setObjectName(QStringLiteral("组合框_班次"));
    shift_->setMinimumWidth(90);
    shift_->installEventFilter(this);
    shift_label_ = new QLabel(QStringLiteral("班次"), panel);
    type_label_ = new QLabel(QStringLiteral("考勤类型"), panel);
    types_ = new QListWidget(panel);
    types_->setObjectName(QStringLiteral("超级列表框1"));
    // One row of check boxes that keeps its place when an item is ticked.
    types_->setFlow(QListView::LeftToRight);
    types_->setWrapping(false);
    types_->setGridSize(QSize(62, 24));
    // Fixed width: 8 items of 62 pixels plus 6 gives 502, one cell per type with no scrolling.
    types_->setFixedSize(62 * static_cast<int>(kTypes.size()) + 6, 30);
    types_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    types_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (const QString& type : kTypes) {
        auto* item = new QListWidgetItem(type, types_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // States are loaded before itemChanged is connected, so loading does not write them back
        // to the file.
        item->setCheckState(read_ini(g_config_path, kSection, type) == QStringLiteral("1") ? Qt::Checked
                                                                                           : Qt::Unchecked);
    }
    connect(types_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) { store_type_check(item); });
    view_ = new QPushButton(panel);
    view_->setObjectName(QStringLiteral("查看按钮3"));
    view_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    view_->setToolTip(QStringLiteral("查看"));
    view_->setFixedSize(32, 28);
    connect(view_, &QPushButton::clicked, this, [this] { show_attendance_sheet(); });

    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(new QLabel(QStringLiteral("日期"), panel));
    row->addWidget(first_);
    row->addWidget(new QLabel(QStringLiteral("－"), panel));
    row->addWidget(last_);
    row->addWidget(new QLabel(QStringLiteral("员工姓名"), panel));
    row->addWidget(staff_);
    row->addWidget(shift_label_);
    row->addWidget(shift_);
    row->addWidget(type_label_);
    row->addWidget(types_);
    row->addWidget(view_);
    row->addStretch(1);

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("高级表格1"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QWidget::customContextMenuRequested, this, [this] { open_attendance_menu(); });

    menu_ = new QMenu(QStringLiteral("设置"), this);
    menu_->setObjectName(QStringLiteral("设置"));
    // The three mark actions become items_[0] to items_[2] and 删除 becomes items_[3]. The separator
    // is not added to items_, and prepare_attendance_menu relies on these positions.
    for (const QString& mark : {QStringLiteral("事假"), QStringLiteral("病假"), QStringLiteral("旷工")})
        items_ << menu_->addAction(mark, this, [this, mark] { mark_attendance_leave(mark); });
    menu_->addSeparator();
    items_ << menu_->addAction(QStringLiteral("删除"), this, [this] { delete_attendance_record(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabs_);
    layout->addWidget(panel);
    layout->addWidget(grid_, 1);

    dock_page(this);
    // build_detail reads the staff combo's item data as the employee ID. The shift combo lists the
    // names of LX '0' rows.
    fill_combo(QStringLiteral("ygsj"), staff_, QStringLiteral("MC"), QStringLiteral("XS <> '真'"));
    fill_combo(QStringLiteral("kqsz"), shift_, QStringLiteral("MC"), QStringLiteral("LX = '0'"));
    // Both combos start unselected, which means all staff and all shifts.
    staff_->setCurrentIndex(-1);
    shift_->setCurrentIndex(-1);
    const QDate day = business_day();
    // The default span runs from the first of the business day's month through the business day.
    first_->setDate(QDate(day.year(), day.month(), 1));
    last_->setDate(day);
    set_up_detail_grid();
}

void AttendanceSheetWindow::store_type_check(QListWidgetItem* item)
{
    // Every tick immediately writes 1 or 0, keyed by the item's text.
    write_ini(g_config_path, kSection, item->text(),
              item->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"));
}

void AttendanceSheetWindow::change_tab()
{
    const bool detail = tabs_->currentIndex() == 0;
    // The shift and type conditions apply only to the detail, so they are hidden on the summary
    // tab.
    for (QWidget* w : std::initializer_list<QWidget*>{types_, type_label_, shift_, shift_label_})
        w->setVisible(detail);
    // The sheet of the other tab is cleared: its header row only.
    if (detail)
        set_up_detail_grid();
    else
        set_up_summary_grid();
}

void AttendanceSheetWindow::show_attendance_sheet()
{
    WaitCursor wait;
    if (tabs_->currentIndex() == 0)
        build_detail();
    else
        build_summary();
    // After filling, every cell from row 0 to the last is made read-only; this step is skipped
    // while the grid has no columns.
    if (grid_->columnCount() > 0)
        grid_->set_read_only(0, 0, grid_->last_row(), grid_->last_column());
}

void AttendanceSheetWindow::set_up_detail_grid()
{
    // Seven columns whose titles match the order of set_row_texts in build_detail, with ID last at
    // kIdColumn.
    set_up_grid(grid_, 22, 1, {kNumberWidth, 100, 100, 100, 70, 80, 0},
                {QString(), QStringLiteral("日期"), QStringLiteral("员工"), QStringLiteral("考勤类型"),
                 QStringLiteral("时间"), QStringLiteral("班次"), QStringLiteral("ID")});
}

void AttendanceSheetWindow::build_detail()
{
    // The grid is reset first, so a missing type choice or a failed staff query leaves an empty
    // grid with its header.
    set_up_detail_grid();
    // Index -1 means every listed staff member; otherwise only the chosen member's ID is used.
    const auto employees = sheet_employees(staff_->currentIndex() < 0 ? QString() : staff_->currentData().toString());
    QStringList types;
    for (int i = 0; i < types_->count(); ++i)
        if (types_->item(i)->checkState() == Qt::Checked)
            types << types_->item(i)->text();
    if (types.isEmpty()) {
        show_message(QStringLiteral("请选择考勤类型！"));
        return;
    }
    if (!employees)
        return;
    // An unselected shift combo gives empty text, which build_attendance_detail treats as every
    // shift.
    const auto rows = build_attendance_detail(*employees, first_->date(), last_->date(), types, shift_->currentText());
    // Running numbers in column 0 start at 1.
    int number = 0;
    for (const AttendanceDetailRow& r : rows)
        grid_->set_row_texts(grid_->append_row(),
                             {QString::number(++number), r.day, r.name, r.type, r.time, r.shift, r.id});
}

void AttendanceSheetWindow::set_up_summary_grid()
{
    set_up_grid(grid_, 22, 1, {kNumberWidth, 90, 70, 70, 70, 70, 70, 70, 70},
                {QString(), QStringLiteral("员工"), QStringLiteral("迟到次数"), QStringLiteral("迟到分钟"),
                 QStringLiteral("早退次数"), QStringLiteral("早退分钟"), QStringLiteral("事假次数"),
                 QStringLiteral("病假次数"), QStringLiteral("旷工次数")});
}

void AttendanceSheetWindow::build_summary()
{
    set_up_summary_grid();
    const auto employees = sheet_employees(staff_->currentIndex() < 0 ? QString() : staff_->currentData().toString());
    if (!employees)
        return;
    int number = 0;
    // One line per employee, including those with no records, whose counters all show as empty
    // cells.
    for (const SummaryRow& r : build_attendance_summary(*employees, first_->date(), last_->date()))
        grid_->set_row_texts(grid_->append_row(),
                             {QString::number(++number), r.name, count_text(r.late_count), count_text(r.late_minutes),
                              count_text(r.early_count), count_text(r.early_minutes), count_text(r.personal_leave),
                              count_text(r.sick_leave), count_text(r.absence)});
}

bool AttendanceSheetWindow::prepare_attendance_menu()
{
    const int row = grid_->currentRow();
    // The menu serves only data rows of the detail tab (row 0 is the header), and only once the ID
    // column exists; returning false keeps the menu closed.
    if (tabs_->currentIndex() != 0 || row < 1 || grid_->columnCount() <= kIdColumn)
        return false;
    for (QAction* a : items_)
        a->setEnabled(false);
    // A missing-punch row can only be marked, and only when its date cell parses to a real date;
    // any stored row can only be deleted.
    if (grid_->cell_text(row, 3) == QString::fromUtf16(kNoPunch)) {
        const bool dated = text_to_datetime(grid_->cell_text(row, 1)) != kZeroDate;
        for (int i = 0; i < 3; ++i)
            items_[i]->setEnabled(dated);
    } else {
        items_[3]->setEnabled(true);
    }
    return true;
}

void AttendanceSheetWindow::open_attendance_menu()
{
    if (prepare_attendance_menu())
        menu_->popup(QCursor::pos());
}

void AttendanceSheetWindow::mark_attendance_leave(const QString& mark)
{
    const int row = grid_->currentRow();
    // The row is checked again because the action applies to whatever row is current when it is
    // chosen.
    if (row < 1 || grid_->cell_text(row, 3) != QString::fromUtf16(kNoPunch))
        return;
    if (!ask_question(QStringLiteral("是否把员工： ") + grid_->cell_text(row, 2) + QStringLiteral(" 设置为[") + mark
                          + QStringLiteral("]吗？"),
                      QString(), QuestionButtons::YesNo, this))
        return;
    // The mark is stored with the current clock time as HH:mm, such as 14:05 at five past two, and
    // with the shift combo's text, which is empty when no shift is chosen.
    const QTime now = datetime_to_qt(current_datetime()).time();
    const QString time = now.toString(QStringLiteral("HH:mm"));
    // On a missing-punch row, column kIdColumn holds the employee ID. After storing, it holds the
    // new kqdk ID, so the row becomes a stored record that 删除 can remove.
    const auto id = store_attendance_mark(grid_->cell_text(row, kIdColumn), grid_->cell_text(row, 1), time, mark,
                                          shift_->currentText());
    if (!id)
        return;
    grid_->set_cell_text(row, 4, time);
    grid_->set_cell_text(row, 3, mark);
    grid_->set_cell_text(row, kIdColumn, *id);
    // The rewritten cells are made read-only again across the row.
    grid_->set_read_only(row, 0, row, kIdColumn);
}

void AttendanceSheetWindow::delete_attendance_record()
{
    const int row = grid_->currentRow();
    // Missing-punch rows have no kqdk row to delete.
    if (row < 1 || grid_->cell_text(row, 3) == QString::fromUtf16(kNoPunch))
        return;
    if (!ask_question(QStringLiteral("确定要删除这条考勤记录吗？删除后将无法恢复！"), QString(), QuestionButtons::YesNo,
                      this))
        return;
    // The grid row is removed only after the database delete succeeds.
    if (delete_attendance_row(grid_->cell_text(row, kIdColumn)))
        grid_->removeRow(row);
}

bool AttendanceSheetWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Delete on a watched combo clears its selection and consumes the key; other keys and other
    // widgets pass through unchanged.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (auto* combo = qobject_cast<QComboBox*>(watched)) {
            combo->setCurrentIndex(-1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
