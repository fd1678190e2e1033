/*
 * Lists repair orders from wxsj, optionally by brand, in an upper grid with a tick column. Each
 * click of 派工 dispatches the first ticked order to the chosen repairman at a checked time. Each
 * dispatched order then moves to the lower grid. That grid prints either one document for the
 * selected row through a stored template or a preview of the whole list. Row 0 of both grids is
 * not data: loops and counts start at row 1, and setRowCount(1) empties a grid. Each waiting row's
 * loaded record is kept in waiting_read_ when it is listed and is later handed to
 * dispatch_repair_order.
 */
#include "repair_service/batch_dispatch_window.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/masked_date_edit.h"
#include "app_frame/module_registry.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/print_engine.h"
#include "documents/template_table.h"
#include "repair_service/repair_management_query.h"
#include "storage/database.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Both grids share these eleven columns. Column 0 is the tick, and the last column holds the wxsj
// ID that dispatch and print read through last_column(); its zero width keeps it out of sight.
const QList<int> kWidths{20, 120, 80, 75, 180, 150, 65, 80, 100, 110, 0};
const QStringList kTitles{QString(),          QStringLiteral("工单编号"), QStringLiteral("厂派编号"),
                          QStringLiteral("客户名称"), QStringLiteral("电话"), QStringLiteral("地址"),
                          QStringLiteral("品牌"), QStringLiteral("机型"), QStringLiteral("报修描述"),
                          QStringLiteral("接机日期"), QString()};

} // namespace

BatchDispatchWindow::BatchDispatchWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BatchDispatchWindow"));
    setWindowTitle(QStringLiteral("批量派工"));
    resize(1020, 600);  // every column of the two lists in sight

    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("外形框1"));
    auto* top_layout = new QHBoxLayout(top);
    auto* brand_label = new QLabel(QStringLiteral("品牌"), top);
    brand_label->setObjectName(QStringLiteral("标签3"));
    brand_ = new QComboBox(top);
    brand_->setObjectName(QStringLiteral("品牌组合框"));
    brand_->setMinimumWidth(160);
    auto* list = new QPushButton(QStringLiteral("列出"), top);
    list->setObjectName(QStringLiteral("按钮1"));
    connect(list, &QPushButton::clicked, this, &BatchDispatchWindow::list_waiting_orders);
    top_layout->addWidget(brand_label);
    top_layout->addWidget(brand_);
    top_layout->addWidget(list);
    top_layout->addStretch(1);

    waiting_ = new DataGrid(this);
    waiting_->setObjectName(QStringLiteral("高级表格_上"));

    auto* middle = new QFrame(this);
    middle->setObjectName(QStringLiteral("外形框2"));
    auto* middle_layout = new QHBoxLayout(middle);
    auto* staff_label = new QLabel(QStringLiteral("员工信息"), middle);
    staff_label->setObjectName(QStringLiteral("标签1"));
    repairman_ = new QComboBox(middle);
    repairman_->setObjectName(QStringLiteral("组合框1"));
    repairman_->setMinimumWidth(120);
    auto* time_label = new QLabel(QStringLiteral("派工日期"), middle);
    time_label->setObjectName(QStringLiteral("标签2"));
    time_ = new QLineEdit(middle);
    time_->setObjectName(QStringLiteral("派工时间编辑框"));
    time_->setMinimumWidth(130);
    time_->installEventFilter(this);
    // The masked date keys apply only while setting 9997_05 is off. While it is on, eventFilter
    // swallows every key press, so the box changes only by double-click.
    install_masked_date_keys(time_, [] {
        return !setting_is_on(QStringLiteral("9997_05"));
    });
    auto* go = new QPushButton(QStringLiteral("派工"), middle);
    go->setObjectName(QStringLiteral("按钮2"));
    connect(go, &QPushButton::clicked, this, &BatchDispatchWindow::dispatch_checked_orders);
    print_ = new QComboBox(middle);
    print_->setObjectName(QStringLiteral("打印组合框"));
    print_->setMinimumWidth(120);
    auto* tools = new QToolBar(middle);
    tools->setObjectName(QStringLiteral("工具条2"));
    auto* print_menu = new QMenu(QStringLiteral("打印"), this);
    print_menu->addAction(QStringLiteral("打印预览"), this, &BatchDispatchWindow::print_dispatched_orders);
    print_menu->addAction(QStringLiteral("样式设计"), this, &BatchDispatchWindow::design_dispatch_print_template);
    auto* print_button = new QToolButton(tools);
    print_button->setText(QStringLiteral("打印"));
    print_button->setMenu(print_menu);
    print_button->setPopupMode(QToolButton::MenuButtonPopup);
    connect(print_button, &QToolButton::clicked, this, &BatchDispatchWindow::print_dispatched_orders);
    tools->addWidget(print_button);
    for (QWidget* w : {static_cast<QWidget*>(staff_label), static_cast<QWidget*>(repairman_),
                       static_cast<QWidget*>(time_label), static_cast<QWidget*>(time_), static_cast<QWidget*>(go),
                       static_cast<QWidget*>(print_), static_cast<QWidget*>(tools)})
        middle_layout->addWidget(w);
    middle_layout->addStretch(1);

    dispatched_ = new DataGrid(this);
    dispatched_->setObjectName(QStringLiteral("高级表格2"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(waiting_, 1);
    layout->addWidget(middle);
    layout->addWidget(dispatched_, 1);

    set_up_grid(waiting_, 22, 1, kWidths, kTitles);
    waiting_->set_check_column(0);
    set_up_grid(dispatched_, 22, 1, kWidths, kTitles);
    // Repairman choices are the MC values of ygsj rows that meet the condition; dispatch sends
    // both the item data and the shown text.
    fill_combo(QStringLiteral("ygsj"), repairman_, QStringLiteral("MC"), QStringLiteral("XS <>'真' and QXZID ='真'"));
    fill_combo(QStringLiteral("dylb"), print_, QStringLiteral("MC"), QStringLiteral("LBBM='250'"));
    // The list entry goes first, with data 0. With exactly one template besides it, count is 2 and
    // that template at index 1 is preselected. With none or several, nothing is selected and
    // printing asks for a choice.
    print_->insertItem(0, QStringLiteral("列表打印"), QStringLiteral("0"));
    if (print_->count() != 2)
        print_->setCurrentIndex(-1);
    else
        print_->setCurrentIndex(1);
    reset_dispatch_time();
    fill_combo(QStringLiteral("dqpp"), brand_, QStringLiteral("MC"));
    // The show-all entry sits first, but nothing is selected at start, so the first listing passes
    // an empty brand text and all as false to waiting_orders_sql.
    brand_->insertItem(0, QStringLiteral("_显示全部"), QStringLiteral("0"));
    brand_->setCurrentIndex(-1);
    list_waiting_orders();
}

void BatchDispatchWindow::reset_dispatch_time()
{
    time_->setText(date_to_text(g_business_date, 2));
}

bool BatchDispatchWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == time_) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            reset_dispatch_time();
            // The double-click is consumed here, so it never reaches the line edit's own handling.
            return true;
        }
        if (event->type() == QEvent::KeyPress && setting_is_on(QStringLiteral("9997_05")))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void BatchDispatchWindow::append_order_row(DataGrid* grid, const QString& order_id, bool waiting)
{
    // The loaded record is read first. If the select then finds no row, that record is dropped and
    // neither the grid nor waiting_read_ changes.
    const LoadedRecord read = read_loaded_record(QStringLiteral("wxsj"), order_id);
    RecordSet rs;
    if (!rs.open(QStringLiteral("select * from wxsj where ID = ?"), {order_id}) || !rs.next())
        return;
    if (waiting)
        waiting_read_.insert(order_id, read);
    const int row = grid->append_row();
    // Cells follow the order of kTitles. The phone cell joins GDDH and YDDH with two spaces, and
    // the ID goes last.
    grid->set_row_texts(row, {QString(), rs.text(QStringLiteral("BH")), rs.text(QStringLiteral("CPBH")),
                              rs.text(QStringLiteral("KHXM")),
                              rs.text(QStringLiteral("GDDH")) + QStringLiteral("  ") + rs.text(QStringLiteral("YDDH")),
                              rs.text(QStringLiteral("LXDZ")), rs.text(QStringLiteral("DQPP")),
                              rs.text(QStringLiteral("DQLB")),
                              rs.text(QStringLiteral("BXGZ")),
                              rs.text(QStringLiteral("RQ")), rs.text(QStringLiteral("ID"))});
    // Every cell but the tick is locked. Only waiting rows reopen column 0, so dispatched rows
    // cannot be ticked.
    grid->set_read_only(row, 1, row, grid->last_column());
    if (waiting)
        grid->set_read_only(row, 0, row, 0, false);
}

void BatchDispatchWindow::list_waiting_orders()
{
    const bool all = brand_->currentText() == QStringLiteral("_显示全部");
    // Rows and kept records are cleared together, so waiting_read_ holds only the orders of this
    // listing.
    waiting_->setRowCount(1);
    waiting_read_.clear();
    RecordSet rs;
    if (!rs.open(waiting_orders_sql(all, brand_->currentText()))) {
        show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询出错啦！"));
        return;
    }
    // IDs are gathered and the result closed before append_order_row runs its own two reads for
    // each order.
    QStringList ids;
    while (rs.next())
        ids << rs.text(QStringLiteral("ID"));
    rs.close();
    for (const QString& id : ids)
        append_order_row(waiting_, id, true);
}

void BatchDispatchWindow::dispatch_checked_orders()
{
    if (repairman_->currentIndex() < 0) {
        show_message(QStringLiteral("请选择维修员工！"));
        repairman_->setFocus();
        return;
    }
    // Finds the first ticked row from row 1, and one click dispatches only that row. For example,
    // with rows 2 and 5 ticked it takes row 2, and row 5 waits for the next click.
    int row = 1;
    while (row < waiting_->rowCount() && !waiting_->is_checked(row, 0))
        ++row;
    if (row >= waiting_->rowCount()) {
        show_message(QStringLiteral("请选择工单信息！"));
        return;
    }
    // The text is checked to the minute, with 派工日期 as the field name; on failure focus returns to
    // the box.
    const std::optional<QString> time =
        checked_date_text(time_->text(), StoredDate::Minute, QStringLiteral("派工日期"), true);
    if (!time) {
        time_->setFocus();
        return;
    }
    const QString order_id = waiting_->cell_text(row, waiting_->last_column());
    // The record kept at listing time is preferred; a fresh read is used when the order is not in
    // waiting_read_.
    const LoadedRecord read = waiting_read_.value(order_id, read_loaded_record(QStringLiteral("wxsj"), order_id));
    // If the dispatch fails, the order stays in the upper grid, still ticked.
    if (!dispatch_repair_order(read, repairman_->currentData().toString(), repairman_->currentText(), *time))
        return;
    // The lower grid gets a row read after the dispatch. Clearing the repairman makes the next
    // dispatch ask for one again.
    append_order_row(dispatched_, order_id, false);
    waiting_->removeRow(row);
    repairman_->setCurrentIndex(-1);
}

void BatchDispatchWindow::print_dispatched_orders()
{
    // Printing needs the print right of the repair intake kind.
    if (!check_right(kind_action_right(QString::fromUtf16(kRepairIntakeKindId), KindAction::Print)))
        return;
    if (print_->currentIndex() < 0) {
        show_message(QStringLiteral("选择报表名称！"));
        return;
    }
    const QString template_id = print_->currentData().toString();
    // A template record prints one document for the dispatched row under the cursor; with row 0 or
    // no current row it stops with a message.
    if (is_record_id(template_id)) {
        const int row = dispatched_->currentRow();
        if (row <= 0) {
            show_message(QStringLiteral("请先选择需要打印工单条目！"));
            return;
        }
        // The preview stays open after this returns and keeps drawing the table.
        static TemplateTable table;
        print_document(g_database, template_id, dispatched_->cell_text(row, dispatched_->last_column()), table);
        return;
    }
    // Any other choice previews the whole lower grid. The total is rowCount() less row 0, so three
    // dispatched orders give 3.
    show_grid_print_preview(dispatched_,
                            {windowTitle(), QString(),
                             print_condition({{QStringLiteral("共计"), QString::number(dispatched_->rowCount() - 1)}})},
                            this);
}

void BatchDispatchWindow::design_dispatch_print_template()
{
    if (!check_right(kind_action_right(QString::fromUtf16(kRepairIntakeKindId), KindAction::Design)))
        return;
    // The chosen template reaches the designer through g_print_template_id, set before the
    // designer opens modally.
    g_print_template_id = chosen_record_id(print_);
    open_window(QStringLiteral("PrintTemplateWindow"), WindowMode::Modal);
}

void register_batch_dispatch_window()
{
    // The factory ignores the request and builds a window with no parent.
    register_window(QStringLiteral("BatchDispatchWindow"), [](const WindowRequest&) { return new BatchDispatchWindow; });
}
