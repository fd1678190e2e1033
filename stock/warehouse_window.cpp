/*
 * A modal dialog that lists kfsj rows in a read-only grid beside an edit panel for one warehouse,
 * with a toolbar whose button index picks the action. The shared state is mode_:
 * load_warehouse_row sets 修改 and start_new_warehouse sets 新增. save_warehouse_form passes the
 * current row's ID only in 修改, so one save either updates or inserts. The ID sits in the grid's
 * hidden last column. Each successful save or delete calls list_warehouses, which rebuilds the
 * grid and then loads row 1 or starts a new warehouse.
 */
#include "stock/warehouse_window.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/module_registry.h"
#include "app_frame/prompt.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/stored_records.h"
#include "documents/numbering.h"
#include "stock/indexed_toolbar.h"
#include "stock/master_records.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>

// The shared print preview of list grids comes with the partner windows.
namespace {

const QString kWarehouses = QStringLiteral("kfsj");
const QString kNewMode = QStringLiteral("新增");
const QString kEditMode = QStringLiteral("修改");

} // namespace

WarehouseWindow::WarehouseWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WarehouseWindow"));
    setWindowTitle(QStringLiteral("仓库"));
    setModal(true);

    // Each entry's position is the index passed on, nulls included, so 新增 is 1, 删除 3 and 关闭 8.
    toolbar_ = make_indexed_toolbar(
        this, {nullptr, u" 新增 ", u" 保存 ", u" 删除", nullptr, u"导出", u"打印", nullptr, u"关闭"},
        [this](int index) { run_warehouse_toolbar(index); });

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("高级表格1"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->hide();
    show_stopped_ = new QCheckBox(QStringLiteral("显示已停用数据"), this);
    show_stopped_->setObjectName(QStringLiteral("显示已停用数据"));

    auto line = [this](const char* name) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromUtf8(name));
        return box;
    };
    number_ = line("编辑框_编号");
    name_ = line("编辑框_名称");
    keeper_ = new QComboBox(this);
    keeper_->setObjectName(QStringLiteral("组合框_管理员"));
    // The combo is editable, so a keeper who is no listed staff member can be typed and stored as
    // text.
    keeper_->setEditable(true);
    address_ = line("编辑框_地址");
    phone_ = line("编辑框_电话");
    remark_ = line("编辑框_备注");
    stopped_ = new QCheckBox(QStringLiteral("停用"), this);
    stopped_->setObjectName(QStringLiteral("停用"));
    for (QWidget* box : std::initializer_list<QWidget*>{number_, name_, keeper_, address_, phone_, remark_})
        box->setMinimumWidth(220);
    auto* panel = new QFormLayout;
    panel->addRow(QStringLiteral("编    号："), number_);
    panel->addRow(QStringLiteral("仓库名称："), name_);
    panel->addRow(QStringLiteral("管 理 员："), keeper_);
    panel->addRow(QStringLiteral("所在地址："), address_);
    panel->addRow(QStringLiteral("电话："), phone_);
    panel->addRow(QStringLiteral("备注："), remark_);
    panel->addRow(QString(), stopped_);

    auto* list = new QVBoxLayout;
    list->addWidget(grid_, 1);
    list->addWidget(show_stopped_);
    auto* body = new QHBoxLayout;
    body->addLayout(list, 1);
    body->addLayout(panel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar_);
    layout->addLayout(body, 1);
    resize(880, 420);

    // Created.
    set_up_grid(grid_, 22, 1, {80, 130, 70, 120, 120, 0},
                {QStringLiteral("编号"), QStringLiteral("仓库名称"), QStringLiteral("联系人"), QStringLiteral("电话"),
                 QStringLiteral("地址"), QStringLiteral("ID")});
    // Only staff who are not stopped and have YWY='真' are offered as keepers.
    fill_combo(QStringLiteral("ygsj"), keeper_, QStringLiteral("MC"), QStringLiteral("XS<>'真' and YWY='真'"));
    list_warehouses();
    connect(show_stopped_, &QCheckBox::clicked, this, [this] { list_warehouses(); });
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous_row) {
        // Row 0 is the header, and staying on the same row does not reload the panel.
        if (row >= 1 && row != previous_row)
            load_warehouse_row();
    });
}

void WarehouseWindow::list_warehouses()
{
    // The blocker keeps the cleared and refilled grid from firing currentCellChanged for
    // half-built rows, so the first row is loaded explicitly below. setRowCount(1) keeps only the
    // header row.
    const QSignalBlocker quiet(grid_);
    grid_->setRowCount(1);
    RecordSet rs;
    if (!rs.open(warehouse_list_sql(show_stopped_->isChecked()))) {
        show_db_error(kWarehouses, QStringLiteral("数据查询出错啦！"));
        return;
    }
    while (rs.next()) {
        const int row = grid_->append_row();
        QStringList texts;
        // These fields follow the grid's column order, with ID last, where current_row_id reads
        // it.
        for (const char* field : {"BH", "MC", "LXR", "DH", "LXDZ", "ID"})
            texts << rs.text(QLatin1String(field));
        grid_->set_row_texts(row, texts);
    }
    rs.close();
    if (grid_->last_row() >= 1) {
        grid_->setCurrentCell(1, 1);
        load_warehouse_row();
    } else {
        // An empty list leaves nothing to edit, so the panel starts a new warehouse.
        start_new_warehouse();
    }
}

QString WarehouseWindow::current_row_id() const
{
    const int row = grid_->currentRow();
    return row < 1 ? QString() : grid_->cell_text(row, grid_->last_column());
}

void WarehouseWindow::load_warehouse_row()
{
    mode_ = kEditMode;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select * from kfsj where ID=?"), {current_row_id()})) {
        show_db_error(kWarehouses, QStringLiteral("数据查询出错啦！"));
        return;
    }
    if (!rs.next())
        return;
    number_->setText(rs.text(QStringLiteral("BH")));
    name_->setText(rs.text(QStringLiteral("MC")));
    phone_->setText(rs.text(QStringLiteral("DH")));
    address_->setText(rs.text(QStringLiteral("LXDZ")));
    remark_->setText(rs.text(QStringLiteral("BZ")));
    stopped_->setChecked(rs.text(QStringLiteral("XS")) == QStringLiteral("真"));
    const QString keeper_id = rs.text(QStringLiteral("YGID"));
    const QString keeper = rs.text(QStringLiteral("LXR"));
    rs.close();
    // The index is reset first so that, when show_record_in_combo selects no item for YGID (a
    // typed keeper stored with -1), the stored LXR text is shown instead.
    keeper_->setCurrentIndex(-1);
    show_record_in_combo(QStringLiteral("ygsj"), keeper_, keeper_id);
    if (keeper_->currentIndex() < 0)
        keeper_->setEditText(keeper);
}

void WarehouseWindow::start_new_warehouse()
{
    mode_ = kNewMode;
    for (QLineEdit* box : {number_, name_, phone_, remark_, address_})
        box->clear();
    keeper_->setCurrentIndex(-1);
    keeper_->setEditText(QString());
    // This is the next automatic number for kfsj, such as KF00001 on an empty table.
    number_->setText(next_document_number(kWarehouses));
}

WarehouseRecord WarehouseWindow::panel_record() const
{
    WarehouseRecord w;
    w.number = number_->text();
    w.name = name_->text();
    w.keeper = keeper_->currentText();
    // A typed name that is no item of the combo names no staff member.
    const bool chosen = keeper_->currentIndex() >= 0 && keeper_->itemText(keeper_->currentIndex()) == w.keeper;
    // The item's data is the staff ID, for example 7 for 张三.
    w.keeper_id = chosen ? QString::number(keeper_->currentData().toLongLong()) : QStringLiteral("-1");
    w.address = address_->text();
    w.phone = phone_->text();
    w.remark = remark_->text();
    w.stopped = stopped_->isChecked();
    return w;
}

bool WarehouseWindow::save_warehouse_form()
{
    WarehouseRecord warehouse = panel_record();
    // An empty ID makes save_warehouse insert and hand back the new ID.
    QString id = mode_ == kEditMode ? current_row_id() : QString();
    const bool saved = save_warehouse(warehouse, id);
    // After a duplicate, save_warehouse may have replaced the number with the automatic one. It is
    // shown even when the save fails, so the next save uses it.
    if (number_->text() != warehouse.number)
        number_->setText(warehouse.number);
    if (!saved) {
        (warehouse.name.isEmpty() ? name_ : number_)->setFocus();
        return false;
    }
    // After a save the panel shows row 1, which is not necessarily the saved warehouse.
    list_warehouses();
    return true;
}

void WarehouseWindow::delete_warehouse()
{
    const QString id = current_row_id();
    if (id.isEmpty())
        return;
    // KFID is the column through which other tables name a warehouse, as pjkc does. The list is
    // rebuilt only when the delete went through.
    if (delete_master_record(kWarehouses, QStringLiteral("KFID"), id))
        list_warehouses();
}

void WarehouseWindow::run_warehouse_toolbar(int index)
{
    switch (index) {
    case 1: start_new_warehouse(); break;
    case 2: save_warehouse_form(); break;
    case 3: delete_warehouse(); break;
    case 5: export_grid_to_excel(grid_, this); break;
    case 6:
        show_grid_print_preview(grid_, windowTitle(), this);
        break;
    case 8: close(); break;
    default: break;
    }
}

void register_warehouse_window()
{
    // The request is ignored, and every open makes a new window.
    register_window(QStringLiteral("WarehouseWindow"), [](const WindowRequest&) { return new WarehouseWindow; });
}
