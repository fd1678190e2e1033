/*
 * Shows ygsj staff in a paged, read-only grid filtered by the number and name boxes and the
 * left-staff tick, and runs the toolbar commands on it. The constructor builds the widgets,
 * registers the window as the open list and loads the first page. search_staff keeps the built
 * condition in condition_ and the shown offset in offset_, and the page buttons page from that
 * pair. The add and edit commands set g_staff_edit_id, then open StaffEditWindow modally by name
 * through the window registry. Delete runs several checks in turn before it removes the row.
 */
#include "staff/staff_list_window.h"

#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/module_registry.h"
#include "app_frame/paged_list.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/stored_records.h"
#include "app_frame/unreferenced_delete.h"
#include "staff/staff_records.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The list that is open, returned by instance(); it is set in the constructor and cleared in the
// destructor.
StaffListWindow* g_open_staff_list = nullptr;
const QString kTable = QStringLiteral("ygsj");

} // namespace

StaffListWindow::StaffListWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StaffListWindow"));
    setWindowTitle(QStringLiteral("员工信息"));
    setModal(true);

    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("编号编辑框"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("名称编辑框"));
    show_left_ = new QCheckBox(QStringLiteral("显示离职人员"), this);
    show_left_->setObjectName(QStringLiteral("显示离职人员"));
    auto* search = new QPushButton(QStringLiteral("搜索"), this);
    search->setObjectName(QStringLiteral("搜索"));
    auto* store = new QComboBox(this);  // kept for the shop's store column, not used
    store->setObjectName(QStringLiteral("门店"));
    store->hide();
    auto* search_bar = new QHBoxLayout;
    search_bar->addWidget(new QLabel(QStringLiteral("编号："), this));
    search_bar->addWidget(number_);
    search_bar->addWidget(new QLabel(QStringLiteral("名称："), this));
    search_bar->addWidget(name_);
    search_bar->addWidget(show_left_);
    search_bar->addWidget(search);
    search_bar->addStretch(1);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("工具条"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action's object name is the command without the spaces around the caption, and
    // run_staff_toolbar dispatches on that command, so " 新增 " arrives as "新增". Only 导出 gets a
    // tooltip.
    const auto add = [&](const QString& caption, const QString& command, const QString& tip = QString()) {
        QAction* a = toolbar->addAction(caption, this, [this, command] { run_staff_toolbar(command); });
        a->setObjectName(command);
        if (!tip.isEmpty())
            a->setToolTip(tip);
    };
    toolbar->addSeparator();
    add(QStringLiteral(" 新增 "), QStringLiteral("新增"));
    add(QStringLiteral(" 修改 "), QStringLiteral("修改"));
    add(QStringLiteral(" 删除"), QStringLiteral("删除"));
    toolbar->addSeparator();
    add(QStringLiteral("导出"), QStringLiteral("导出"), QStringLiteral("导出数据"));
    add(QStringLiteral("打印"), QStringLiteral("打印"));
    toolbar->addSeparator();
    add(QStringLiteral("关闭"), QStringLiteral("关闭"));

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("员工高级表格"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A double click acts as 修改, which does nothing when no data row is current.
    connect(grid_, &DataGrid::double_clicked, this, [this] { run_staff_toolbar(QStringLiteral("修改")); });
    connect(grid_, &QWidget::customContextMenuRequested, this, &StaffListWindow::show_column_menu);

    previous_ = new QPushButton(QStringLiteral("上页"), this);
    previous_->setObjectName(QStringLiteral("上页"));
    next_ = new QPushButton(QStringLiteral("下页"), this);
    next_->setObjectName(QStringLiteral("下页"));
    page_label_ = new QLabel(this);
    page_label_->setObjectName(QStringLiteral("信息标签"));
    auto* page_bar = new QHBoxLayout;
    page_bar->addWidget(page_label_, 1);
    page_bar->addWidget(previous_);
    page_bar->addWidget(next_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search_bar);
    layout->addWidget(toolbar);
    layout->addWidget(grid_, 1);
    layout->addLayout(page_bar);
    resize(860, 520);

    connect(search, &QPushButton::clicked, this, [this] { search_staff(); });
    connect(show_left_, &QCheckBox::toggled, this, [this] { search_staff(); });
    connect(previous_, &QPushButton::clicked, this, &StaffListWindow::show_previous_page);
    connect(next_, &QPushButton::clicked, this, &StaffListWindow::show_next_page);

    // The ninth, untitled column (width 0 here) is the grid's last column, and current_id reads it
    // as the row's ID.
    set_up_grid(grid_, 22, 1, {80, 80, 90, 70, 80, 90, 130, 90, 0},
                {QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("电话"), QStringLiteral("手机"),
                 QStringLiteral("地址"), QStringLiteral("部门"), QStringLiteral("职务"), QStringLiteral("基本工资"),
                 QString()});
    // Registered before the first search so that an editor opened later can find this list through
    // instance().
    g_open_staff_list = this;
    search_staff();
}

StaffListWindow::~StaffListWindow()
{
    // Cleared only while it still points here, so destroying an older list leaves a newer list's
    // entry in place.
    if (g_open_staff_list == this)
        g_open_staff_list = nullptr;
}

StaffListWindow* StaffListWindow::instance()
{
    return g_open_staff_list;
}

int StaffListWindow::search_staff()
{
    // With number "12", name empty and the tick off, this gives BH like '%12%' … and XS <> '真', so
    // only staff who have not left are shown.
    condition_ = staff_search_condition(number_->text(), name_->text(), show_left_->isChecked());
    keep_list_condition(grid_, print_condition({{QStringLiteral("编号"), number_->text()},
                                                {QStringLiteral("名称"), name_->text()},
                                                {QString(), print_value(show_left_)}}));
    // load_paged_grid gets a copy, so condition_ keeps the text as built for the page buttons to
    // reuse.
    QString condition = condition_;
    const int shown = load_paged_grid(g_database, kTable, grid_, condition, field_names_, {}, 0, previous_, next_,
                                      page_label_);
    // A negative result stores offset 0, so a failed load restarts paging from the first page.
    offset_ = qMax(shown, 0);
    // Starts at row 1: rows below 1 are not data rows (current_id treats them as none).
    grid_->set_read_only(1, 0, grid_->last_row(), grid_->last_column());
    return offset_;
}

void StaffListWindow::show_previous_page()
{
    QString condition = condition_;
    // The offset is clamped at 0; with offset 20 and a page size of 50 the previous page loads
    // from 0. A failed load (negative) keeps the old offset.
    const int shown = load_paged_grid(g_database, kTable, grid_, condition, field_names_, {},
                                      qMax(offset_ - effective_page_size(), 0), previous_, next_, page_label_);
    if (shown >= 0)
        offset_ = shown;
}

void StaffListWindow::show_next_page()
{
    QString condition = condition_;
    // No upper bound is applied here. The offset only moves when the load returns 0 or more.
    const int shown = load_paged_grid(g_database, kTable, grid_, condition, field_names_, {},
                                      offset_ + effective_page_size(), previous_, next_, page_label_);
    if (shown >= 0)
        offset_ = shown;
}

QString StaffListWindow::current_id() const
{
    const int row = grid_->currentRow();
    // Row 0 and no selection (-1) both give an empty ID, which callers treat as "no person".
    return row < 1 ? QString() : grid_->cell_text(row, grid_->last_column());
}

void StaffListWindow::run_staff_toolbar(const QString& button)
{
    if (button == QStringLiteral("新增"))
        open_editor(QStringLiteral("新增"));
    else if (button == QStringLiteral("修改")) {
        if (!current_id().isEmpty())
            open_editor(QStringLiteral("修改"));
    } else if (button == QStringLiteral("删除"))
        delete_current();
    else if (button == QStringLiteral("导出"))
        export_grid_to_excel(grid_, this);
    else if (button == QStringLiteral("打印")) {
        // The preview is titled by the window title, the search condition kept with the grid and
        // the page label's text.
        show_grid_print_preview(grid_, {windowTitle(), kept_list_condition(grid_), page_label_->text()}, this);
    } else if (button == QStringLiteral("关闭"))
        close();
}

void StaffListWindow::open_editor(const QString& mode)
{
    // StaffEditWindow reads g_staff_edit_id, so it must be set before the modal open; it is empty
    // for a new person.
    g_staff_edit_id = mode == QStringLiteral("新增") ? QString() : current_id();
    open_window(QStringLiteral("StaffEditWindow"), WindowMode::Modal, mode);
}

void StaffListWindow::refresh_staff_row(const QString& id, const QString& mode)
{
    refresh_grid_row(g_database, kTable, grid_, field_names_, id, mode, nullptr, page_label_);
    // The refreshed row is made read-only again so that it matches the rows loaded by
    // search_staff.
    const int row = grid_->currentRow();
    if (row >= 1)
        grid_->set_read_only(row, 0, row, grid_->last_column());
}

void StaffListWindow::delete_current()
{
    // The row is taken before the message boxes, and the row removed at the end is this one.
    const int row = grid_->currentRow();
    const QString id = current_id();
    if (id.isEmpty())
        return;
    // The checks run in this order: stored references by YGID, documents that name the person, the
    // system-reserved flag XT = "1", then the confirmation. Each refusal shows its own message and
    // stops the delete.
    if (!check_record_unreferenced(QStringLiteral("YGID"), id) || !staff_member_free_of_documents(id))
        return;
    if (read_field_by_key(kTable, QStringLiteral("XT"), id) == QLatin1String("1")) {
        show_message(QStringLiteral("系统保留人员,不能删除"));
        return;
    }
    if (!ask_question(QStringLiteral("是否确认删除数据？"), QString(), QuestionButtons::YesNo, this))
        return;
    // Asked again inside the delete: another computer may have used the staff
    // member since.
    if (!delete_unreferenced_record(kTable, QStringLiteral("YGID"), id,
                                    [&id] { return staff_member_free_of_documents(id); }))
        return;
    // The grid is only updated after the delete succeeds; a refused or failed delete leaves the
    // row in place.
    grid_->removeRow(row);
}

void StaffListWindow::show_column_menu(const QPoint& pos)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("列配置"), this, [] {
        // The column layout dialog reads these globals: the table key and the klb ID of the row
        // whose KMC is 'ygsj'.
        g_column_layout_key = kTable;
        QString condition = QStringLiteral("KMC='ygsj'");
        g_column_layout_kind_id = read_field_value(QStringLiteral("klb"), QStringLiteral("ID"), condition);
        open_window(QStringLiteral("ColumnLayoutDialog"), WindowMode::Modal);
    });
    menu.exec(grid_->viewport()->mapToGlobal(pos));
}
