/*
 * Builds the 超期信息 board and fills its grid from the node chosen in the tree. Each tree node
 * carries its list kind, and state nodes also carry a ztk ID. A change of the current node
 * disables the paging buttons and calls one of four fillers, each of which rebuilds the grid. The
 * overdue and follow-up lists share a column set taken from the user-defined columns of wxsj. They
 * are filled row by row by fill_order_rows, and a per-row test refines what the SQL bound lets
 * through. Only appointments are paged. The chosen node's position and the popup choice are kept
 * in the ini file.
 */
#include "repair_service/reminders_window.h"

#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/paged_list.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "repair_service/repair_management_query.h"
#include "storage/database.h"
#include "storage/id_join.h"
#include "storage/ini_file.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// kListRole holds the ReminderList value as an int. kStateRole holds a ztk row ID, and it is empty
// on every node that is not a state.
constexpr int kListRole = Qt::UserRole;
constexpr int kStateRole = Qt::UserRole + 1;
// Caps the stock alarm list at 1000 data rows. The loop appends only while rowCount(), which
// includes the fixed row, is at most 1000.
constexpr int kMaxAlarmRows = 1000;

// The empty default state is what list_overdue_orders reads as the 维修业务 node, which stands for all
// of its children.
QTreeWidgetItem* node(const QString& caption, RemindersWindow::ReminderList list, const QString& state = QString())
{
    auto* item = new QTreeWidgetItem({caption});
    item->setData(0, kListRole, static_cast<int>(list));
    item->setData(0, kStateRole, state);
    return item;
}

} // namespace

RemindersWindow::RemindersWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RemindersWindow"));
    setWindowTitle(QStringLiteral("超期信息"));
    setAttribute(Qt::WA_DeleteOnClose);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("树型框1"));
    tree_->setHeaderHidden(true);
    tree_->setMinimumWidth(150);
    // The current-item signal drives every list. build_reminder_tree blocks it while refilling, so
    // one list is shown, for the restored node.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { show_reminder_list(); });

    auto* right = new QWidget(this);
    auto* top = new QFrame(right);
    top->setObjectName(QStringLiteral("外形框1"));
    auto* top_layout = new QHBoxLayout(top);
    top_layout->setContentsMargins(4, 2, 4, 2);
    auto* print = new QPushButton(QStringLiteral("打印"), top);
    print->setObjectName(QStringLiteral("打印"));
    auto* export_button = new QPushButton(QStringLiteral("导出"), top);
    export_button->setObjectName(QStringLiteral("导出"));
    popup_ = new QCheckBox(QStringLiteral("打开系统时自动弹出本窗口"), top);
    popup_->setObjectName(QStringLiteral("选择框1"));
    top_layout->addWidget(print);
    top_layout->addWidget(export_button);
    top_layout->addStretch(1);
    top_layout->addWidget(popup_);
    grid_ = new DataGrid(right);
    grid_->setObjectName(QStringLiteral("高级表格1"));
    auto* bottom = new QFrame(right);
    bottom->setObjectName(QStringLiteral("外形框2"));
    auto* bottom_layout = new QHBoxLayout(bottom);
    bottom_layout->setContentsMargins(4, 2, 4, 2);
    label_ = new QLabel(bottom);
    label_->setObjectName(QStringLiteral("显示标签"));
    previous_ = new QPushButton(QStringLiteral("上页"), bottom);
    previous_->setObjectName(QStringLiteral("超级按钮_上页"));
    next_ = new QPushButton(QStringLiteral("下页"), bottom);
    next_->setObjectName(QStringLiteral("超级按钮_下页"));
    bottom_layout->addWidget(label_, 1);
    bottom_layout->addWidget(previous_);
    bottom_layout->addWidget(next_);
    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->addWidget(top);
    right_layout->addWidget(grid_, 1);
    right_layout->addWidget(bottom);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(tree_);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    // The total is rowCount() - 1 because the grid keeps one fixed row above the data.
    connect(print, &QPushButton::clicked, this, [this] {
        const QTreeWidgetItem* item = tree_->currentItem();
        show_grid_print_preview(
            grid_,
            {windowTitle() + (item ? QStringLiteral(" - ") + item->text(0) : QString()), QString(),
             print_condition({{QStringLiteral("共计"), QString::number(grid_->rowCount() - 1)}})},
            this);
    });
    connect(export_button, &QPushButton::clicked, this, [this] { export_grid_to_excel(grid_, this); });
    // The choice is written to the ini file as soon as it is clicked. build_reminder_tree reads it
    // back, and it defaults to 假.
    connect(popup_, &QCheckBox::clicked, this, [](bool on) {
        write_ini(g_config_path, QStringLiteral("其它设置"), QStringLiteral("超期弹出"),
                  on ? QStringLiteral("真") : QStringLiteral("假"));
    });
    // Only the appointment list pages. show_reminder_list disables both buttons on each node
    // change, and only load_paged_grid, which is given them, turns them back on. Going back clamps
    // at 0: for example, offset 10 with page 20 gives 0 rather than -10.
    connect(previous_, &QPushButton::clicked, this,
            [this] { list_today_appointments(std::max(0, appointment_offset_ - effective_page_size())); });
    connect(next_, &QPushButton::clicked, this,
            [this] { list_today_appointments(appointment_offset_ + effective_page_size()); });
    // Keeps the "rows/current row" text in step with the cursor. update_count_label ignores this
    // for the lists it does not own.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { update_count_label(); });
    build_reminder_tree();
}

void RemindersWindow::build_reminder_tree()
{
    // Inside the main window's page area, beside (not as) its docked page, and
    // in front even when no page is docked.
    if (MainWindow* main = MainWindow::instance())
        main->host_page(this);
    // Without the blocker, clearing the tree and adding nodes could fire show_reminder_list and
    // run queries for passing nodes.
    QSignalBlocker block(tree_);
    tree_->clear();
    QTreeWidgetItem* business = node(QStringLiteral("维修业务"), ReminderList::Overdue);
    tree_->addTopLevelItem(business);
    RecordSet rs;
    // A state becomes a child node only when its BJSJ alarm value differs from zero by more than
    // 1e-7, in either sign. States with a zero alarm are not listed at all.
    if (rs.open(QStringLiteral("select ID, MC, BJSJ from ztk where MC<>'' order by ID")))
        while (rs.next())
            if (std::fabs(text_to_number(rs.text(2))) > 0.0000001)
                business->addChild(node(rs.text(1), ReminderList::Overdue, rs.text(0)));
    business->setExpanded(true);
    tree_->addTopLevelItem(node(QStringLiteral("客户回访"), ReminderList::DueFollowups));
    tree_->addTopLevelItem(node(QStringLiteral("今天预约单"), ReminderList::Appointments));
    tree_->addTopLevelItem(node(QStringLiteral("库存报警"), ReminderList::StockAlarms));
    // The signals are unblocked before choose_position, so selecting the saved node fills the
    // grid.
    block.unblock();
    popup_->setChecked(read_ini(g_config_path, QStringLiteral("其它设置"), QStringLiteral("超期弹出"),
                                QStringLiteral("假")) == QStringLiteral("真"));
    // The saved position indexes nodes_in_order. Take the default 2: with no state children, the
    // order is 维修业务, 客户回访, 今天预约单, 库存报警, so 2 opens appointments. With one state child, 2 opens
    // 客户回访. A stored position past the end selects nothing.
    choose_position(static_cast<int>(
        text_to_number(read_ini(g_config_path, QStringLiteral("超期信息"), QStringLiteral("导航选中项"), QStringLiteral("2")))));
}

// Walks two levels only, top nodes and their direct children, which matches the tree as built. The
// index in this list is the position stored in the ini file.
QList<QTreeWidgetItem*> RemindersWindow::nodes_in_order() const
{
    QList<QTreeWidgetItem*> nodes;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree_->topLevelItem(i);
        nodes << top;
        for (int c = 0; c < top->childCount(); ++c)
            nodes << top->child(c);
    }
    return nodes;
}

void RemindersWindow::choose_position(int position)
{
    const QList<QTreeWidgetItem*> nodes = nodes_in_order();
    if (position >= 0 && position < nodes.size())
        tree_->setCurrentItem(nodes[position]);
}

int RemindersWindow::current_position() const
{
    // This is -1 when no node is current.
    return static_cast<int>(nodes_in_order().indexOf(tree_->currentItem()));
}

void RemindersWindow::show_reminder_list()
{
    // Both buttons start disabled for every list. Only the appointment list can enable them again.
    previous_->setEnabled(false);
    next_->setEnabled(false);
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item)
        return;
    switch (static_cast<ReminderList>(item->data(0, kListRole).toInt())) {
    case ReminderList::Overdue: list_overdue_orders(); break;
    case ReminderList::DueFollowups: list_due_followups(); break;
    case ReminderList::Appointments: list_today_appointments(); break;
    case ReminderList::StockAlarms: list_stock_alarms(); break;
    }
    // The position is saved after every list is shown, so the next opening returns to the same
    // node.
    write_ini(g_config_path, QStringLiteral("超期信息"), QStringLiteral("导航选中项"), QString::number(current_position()));
}

// Returns field names parallel to the grid's columns. Column 0 (处理) is paired with ID, but
// fill_order_rows puts computed text there and reads fields only from index 1. For example, two
// defined columns a and b give the fields ID, a, b, ID. The last ID column has width 0 and stays
// hidden.
QStringList RemindersWindow::set_up_reminder_columns()
{
    // Dropping back to the fixed row clears the previous list before new rows are appended.
    grid_->setRowCount(1);
    QList<int> widths{50};
    QStringList captions{QStringLiteral("处理")};
    QStringList fields{QStringLiteral("ID")};
    RecordSet rs;
    if (rs.open(QStringLiteral("select z.SZMC, z.LK, z.LM from zdylm z join klb k on ")
                + id_join(QStringLiteral("z.KID"), QStringLiteral("k.ID"))
                + QStringLiteral(" where k.KMC = 'wxsj' and z.LPZXS = '*' order by z.PX"))) {
        while (rs.next()) {
            // Defined columns that wxsj does not have are skipped, so a column definition without
            // a matching table column adds no column.
            if (!g_database.table_has_column(QStringLiteral("wxsj"), rs.text(2)))
                continue;
            captions << rs.text(0);
            widths << static_cast<int>(text_to_number(rs.text(1)));
            fields << rs.text(2);
        }
    }
    captions << QStringLiteral("ID");
    widths << 0;
    fields << QStringLiteral("ID");
    set_up_grid(grid_, 22, 1, widths, captions);
    return fields;
}

// Returns false only when the query fails; rows rejected by keep are just skipped. Each kept row
// gets reminder_days_text of its RQ date in column 0, then the texts of fields[1..], and it is
// made read-only.
bool RemindersWindow::fill_order_rows(const QString& sql, const QVariantList& params, const QStringList& fields,
                                      const std::function<bool(const RecordSet&)>& keep)
{
    RecordSet rs;
    if (!rs.open(sql, params))
        return false;
    // The business date is read once, so every row is measured against the same day.
    const DateTime now = g_business_date;
    while (rs.next()) {
        if (!keep(rs))
            continue;
        QStringList texts{reminder_days_text(rs.text(QStringLiteral("RQ")), now)};
        for (int i = 1; i < fields.size(); ++i)
            texts << rs.text(fields[i]);
        const int row = grid_->append_row();
        grid_->set_row_texts(row, texts);
        grid_->set_read_only(row, 0, row, grid_->last_column());
    }
    return true;
}

void RemindersWindow::list_overdue_orders()
{
    WaitCursor wait;
    const QStringList fields = set_up_reminder_columns();
    QTreeWidgetItem* item = tree_->currentItem();
    // A state node lists its own orders; 维修业务 those of every state below it.
    QList<QTreeWidgetItem*> states;
    // An empty state role means the 维修业务 node, so all of its child states are listed together. If
    // it has no children, nothing is listed.
    if (item->data(0, kStateRole).toString().isEmpty())
        for (int c = 0; c < item->childCount(); ++c)
            states << item->child(c);
    else
        states << item;
    // Columns were set up once before the loop, so the rows of every state are appended into one
    // grid, one state after another.
    for (QTreeWidgetItem* state : states) {
        const QString alarm_text = read_field_by_key(QStringLiteral("ztk"), QStringLiteral("BJSJ"),
                                                     state->data(0, kStateRole).toString());
        const double alarm = text_to_number(alarm_text);
        const DateTime now = g_business_date;
        // The state's caption and the bound built from its own BJSJ alarm go into the SQL.
        // order_is_overdue then rechecks each row from its RQ and SH texts against the same alarm
        // and date.
        fill_order_rows(overdue_orders_sql(), {state->text(0), reminder_bound(now, alarm)}, fields,
                        [&](const RecordSet& rs) {
                            return order_is_overdue(rs.text(QStringLiteral("RQ")), rs.text(QStringLiteral("SH")), alarm, now);
                        });
    }
    update_count_label();
}

void RemindersWindow::list_due_followups()
{
    WaitCursor wait;
    const QStringList fields = set_up_reminder_columns();
    // The number in g_settings[7] serves both as the SQL bound and as the per-row test on WGRQ.
    const double limit = text_to_number(g_settings[7]);
    const DateTime now = g_business_date;
    if (!fill_order_rows(due_followups_sql(), {reminder_bound(now, limit)}, fields, [&](const RecordSet& rs) {
            return followup_is_due(rs.text(QStringLiteral("WGRQ")), limit, now);
        }))
        show_db_error(QString(), QString());
    update_count_label();
}

void RemindersWindow::list_today_appointments(int offset)
{
    // The condition is built from the business date, not the clock. The columns and the label are
    // left to load_paged_grid.
    QString condition = appointments_condition(g_business_date);
    QStringList fields;
    const int shown = load_paged_grid(g_database, QStringLiteral("wxsj"), grid_, condition, fields, {}, offset, previous_,
                                      next_, label_);
    // The returned offset is kept for the paging buttons. A negative return is stored as 0, so the
    // next step starts from the top.
    appointment_offset_ = std::max(shown, 0);
}

void RemindersWindow::list_stock_alarms()
{
    WaitCursor wait;
    // The last column has width 0 and holds the part ID.
    set_up_grid(grid_, 22, 1, {80, 150, 100, 70, 80, 90, 80, 0},
                {QStringLiteral("配件编号"), QStringLiteral("配件名称"), QStringLiteral("型号"), QStringLiteral("单位"),
                 QStringLiteral("库存"), QStringLiteral("高报警"), QStringLiteral("低报警"), QString()});
    RecordSet rs;
    // Each part's stock rows, found through their index on PJID.
    if (!rs.open(QStringLiteral("select p.ID, p.BH, p.MC, p.XH, p.JLDW, p.ZDKC, p.ZXKC, (select sum(k.Qty) from pjkc k where k.PJID = ")
                 + id_as_text(QStringLiteral("p.ID")) + QStringLiteral(") from pjsj p order by p.ID"))) {
        show_db_error(QString(), QString());
        return;
    }
    while (rs.next() && grid_->rowCount() <= kMaxAlarmRows) {
        const double upper = text_to_number(rs.text(5));
        const double lower = text_to_number(rs.text(6));
        // A part whose high and low alarms are equal, for example both 0, has no alarm range and
        // is skipped.
        if (std::fabs(upper - lower) <= 0.0000001)
            continue;
        const double quantity = text_to_number(rs.text(7));
        // A part is listed only when its stock is below the low alarm or above the high alarm by
        // more than 1e-7. For example, with low 5 and high 50, a stock of 3 is listed and a stock
        // of 20 is not.
        if (!(lower - quantity > 0.0000001 || quantity - upper > 0.0000001))
            continue;
        const int row = grid_->append_row();
        // A part with no stock rows has a null sum, and it is shown as 0.
        grid_->set_row_texts(row, {rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(7).isEmpty() ? QStringLiteral("0") : rs.text(7),
                                   rs.text(5), rs.text(6), rs.text(0)});
        grid_->set_read_only(row, 0, row, grid_->last_column());
    }
}

void RemindersWindow::update_count_label()
{
    QTreeWidgetItem* item = tree_->currentItem();
    // The label is left alone for appointments, whose label load_paged_grid sets, and for stock
    // alarms. With no current node, it is still written.
    if (item && static_cast<ReminderList>(item->data(0, kListRole).toInt()) != ReminderList::Overdue
        && static_cast<ReminderList>(item->data(0, kListRole).toInt()) != ReminderList::DueFollowups)
        return;
    // The current row is clamped at 0 when there is none. For example, 5 data rows with row 3
    // current shows "5/3".
    label_->setText(QString::number(grid_->rowCount() - 1) + QLatin1Char('/')
                    + QString::number(std::max(grid_->currentRow(), 0)));
}

void register_reminders_window()
{
    register_window(QStringLiteral("RemindersWindow"), [](const WindowRequest&) -> QWidget* {
        // One board: opening it again brings the open one to the front.
        if (MainWindow* main = MainWindow::instance()) {
            // The search covers only the tabs of the main window's page host. Without a main
            // window, a new board is always made.
            QTabWidget* host = main->page_host();
            for (int i = 0; i < host->count(); ++i)
                if (auto* open = qobject_cast<RemindersWindow*>(host->widget(i))) {
                    main->host_page(open);
                    return nullptr;
                }
        }
        return new RemindersWindow;
    });
}
