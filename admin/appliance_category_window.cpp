/*
 * Shows the brand, category and model lists (tables "dqpp", "dqlb", "dqxh") in one dialog built on
 * ApplianceListFrame. The navigation row chosen at start-up fills the list through
 * navigation_row_changed. The filter box, the search button and Enter refill the list, and header
 * clicks sort it and store the order. Add and edit pass the table and ID to
 * ApplianceModelEditWindow through the g_appliance_edit_* globals. That editor then finds this
 * window through open_instance and updates the matching list row. A static pointer holds the open
 * window and is cleared only by that same window's destructor.
 */
#include "admin/appliance_category_window.h"

#include "admin/appliance_model_edit_window.h"
#include "admin/appliance_records.h"
#include "app_frame/column_definition.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_print.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

// Starts at 0, so the first header click of the run sorts descending.
int g_appliance_sort_direction = 0;

namespace {

// A function-local static, so the pointer is set up on first use.
ApplianceCategoryWindow*& instance()
{
    static ApplianceCategoryWindow* window = nullptr;
    return window;
}

} // namespace

// The captions and actions share indexes. An empty caption gets an empty function, which the
// toolbar callback skips, so separators do nothing.
ApplianceCategoryWindow::ApplianceCategoryWindow(QWidget* parent)
    : ApplianceListFrame(QStringLiteral("电器分类"),
                         {QString(), QStringLiteral(" 新增 "), QStringLiteral(" 修改 "), QStringLiteral(" 删除"),
                          QString(), QStringLiteral("导出"), QStringLiteral("打印"), QString(),
                          QStringLiteral("退出")},
                         {{}, [this] { add_record(); }, [this] { edit_record(); }, [this] { delete_record(); }, {},
                          [this] { export_list(); }, [this] { print_list(); }, {}, [this] { close(); }},
                         parent)
{
    // build must run before the navigation is built, because selecting a navigation row refills
    // the list through filter_ and filter_label_.
    build();
    instance() = this;
    // Selecting the start row fires currentCellChanged and fills the first list, since the
    // previous row was -1.
    build_appliance_navigation();
}

ApplianceCategoryWindow::~ApplianceCategoryWindow()
{
    // Another window may have replaced the pointer, so it is cleared only when it still points at
    // this one.
    if (instance() == this)
        instance() = nullptr;
}

ApplianceCategoryWindow* ApplianceCategoryWindow::open_instance()
{
    return instance();
}

void ApplianceCategoryWindow::build()
{
    resize(860, 520);
    auto* filter_panel = new QWidget(this);
    // The object names are looked up by these strings, so renaming them breaks those lookups.
    filter_panel->setObjectName(QStringLiteral("外形框_条件"));
    auto* filter_row = new QHBoxLayout(filter_panel);
    filter_row->setContentsMargins(6, 3, 6, 3);
    filter_label_ = new QLabel(QStringLiteral("条件:"), filter_panel);
    filter_label_->setObjectName(QStringLiteral("标签_条件"));
    filter_ = new QLineEdit(filter_panel);
    filter_->setObjectName(QStringLiteral("编辑框1"));
    filter_->setFixedWidth(220);
    search_ = new QPushButton(QStringLiteral("搜索"), filter_panel);
    search_->setObjectName(QStringLiteral("按钮_搜索"));
    // Without autoDefault off, Enter in the dialog could press this button as the default.
    search_->setAutoDefault(false);
    filter_row->addWidget(filter_label_);
    filter_row->addWidget(filter_);
    filter_row->addWidget(search_);
    filter_row->addStretch(1);
    set_search_panel(filter_panel);
    // The custom policy sends right-clicks to customContextMenuRequested, which pops up list_menu.
    list()->setContextMenuPolicy(Qt::CustomContextMenu);

    menu_ = new QMenu(this);
    subject_action_ = menu_->addAction(QStringLiteral("科目设置"));
    menu_->addSeparator();
    QAction* layout_action = menu_->addAction(QStringLiteral("列配置"));
    connect(subject_action_, &QAction::triggered, this, &ApplianceCategoryWindow::open_subject_settings);
    connect(layout_action, &QAction::triggered, this, &ApplianceCategoryWindow::open_column_layout);

    connect(search_, &QPushButton::clicked, this, &ApplianceCategoryWindow::fill_appliance_list);
    connect(list(), &DataGrid::header_clicked, this, &ApplianceCategoryWindow::sort_appliance_list);
    connect(list(), &DataGrid::double_clicked, this, [this] { edit_record(); });
    // list_menu is asked at each popup so the 科目设置 entry matches the row under the cursor at that
    // moment.
    connect(list(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { list_menu()->popup(list()->viewport()->mapToGlobal(pos)); });
    filter_->installEventFilter(this);
    // The print states the search the list was built with ("品牌名称：海").
    set_list_condition(list(), [this] {
        // Trailing ASCII and full-width colons are stripped, for example "品牌名称：" becomes "品牌名称",
        // so the printed condition reads "品牌名称" with the filter text.
        QString caption = filter_label_->text().trimmed();
        while (caption.endsWith(QLatin1Char(':')) || caption.endsWith(QStringLiteral("：")))
            caption.chop(1);
        return print_condition({{caption, filter_->text()}});
    });
}

bool ApplianceCategoryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the filter box searches; it must not close the dialog.
    if (watched == filter_ && event->type() == QEvent::KeyPress) {
        // Return and Enter are consumed here so that the dialog's default handling never accepts
        // or closes it.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            fill_appliance_list();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ApplianceCategoryWindow::build_appliance_navigation()
{
    build_navigation(QStringLiteral(" ★电器分类★"), {{QStringLiteral("  厂家品牌"), QStringLiteral("dqpp")},
                                                     {QStringLiteral("  电器类别"), QStringLiteral("dqlb")},
                                                     {QStringLiteral("  电器型号"), QStringLiteral("dqxh")}});
    // The start page is forced into the data rows 1 to 3: a value of 0 opens brands, and 5 opens
    // models.
    navigation()->setCurrentCell(std::clamp(g_appliance_start_page, 1, 3), 0);
}

void ApplianceCategoryWindow::navigation_row_changed()
{
    // The old filter is cleared first so it does not narrow the newly chosen table.
    filter_->clear();
    fill_appliance_list();
}

void ApplianceCategoryWindow::fill_appliance_list()
{
    const QString key = table_key();
    // With no navigation row there is no table to query, so the grid is left as it is.
    if (key.isEmpty())
        return;
    // The stored order for this table is used if there is one, otherwise the table's default. It
    // supplies both the SQL order clause and the header mark.
    const ListOrder order = read_list_order(key, appliance_sort_fields(), default_appliance_order(key));
    const ListLayout layout = appliance_list_layout(key);
    filter_label_->setText(layout.filter_label);
    // Rebuilding the grid resets the headers to the layout's titles, so the sort mark is reapplied
    // afterwards.
    set_up_grid(list(), 22, 1, layout.widths, layout.titles, {}, false, true);
    show_header_mark(order.header_mark);
    QList<QStringList> rows;
    // On a failed query no rows are shown, and the condition is still recorded for printing.
    if (query_appliance_list(key, filter_->text(), order.clause, rows))
        show_list_rows(rows);
    keep_list_condition(list());
}

void ApplianceCategoryWindow::sort_appliance_list(int column)
{
    // The shared global direction means the three lists take turns flipping one direction value.
    sort_and_store(column, g_appliance_sort_direction, appliance_sort_fields());
}

void ApplianceCategoryWindow::open_editor(const QString& mode, const QString& id)
{
    // The editor reads these two globals while it sets itself up, so they must be set before
    // open_window.
    g_appliance_edit_table = table_key();
    g_appliance_edit_id = id;
    open_window(QStringLiteral("ApplianceModelEditWindow"), WindowMode::Modal, mode);
}

void ApplianceCategoryWindow::add_record()
{
    // A new record takes an empty ID. The editor clears its fields in new mode.
    if (!table_key().isEmpty())
        open_editor(kModeNew, QString());
}

void ApplianceCategoryWindow::edit_record()
{
    const QString id = current_id();
    // A double-click on the header row or on empty space gives an empty ID and opens nothing.
    if (!id.isEmpty() && !table_key().isEmpty())
        open_editor(kModeEdit, id);
}

bool ApplianceCategoryWindow::delete_record()
{
    const QString key = table_key();
    // The key is captured by reference and is only read while delete_current runs, within this
    // call.
    return delete_current([&key](const QString& id) { return delete_appliance_record(key, id); });
}

QMenu* ApplianceCategoryWindow::list_menu()
{
    // 科目设置 is shown only for a brand row that has an ID.
    subject_action_->setVisible(table_key() == QLatin1String("dqpp") && !current_id().isEmpty());
    return menu_;
}

void ApplianceCategoryWindow::open_subject_settings()
{
    const QString id = current_id();
    // The same check as list_menu is repeated, because the action may also be triggered when the
    // menu state is stale.
    if (table_key() != QLatin1String("dqpp") || id.isEmpty())
        return;
    // The brand ID is wrapped in angle brackets, so ID 12 is passed as "<12>".
    g_subject_brand = QLatin1Char('<') + id + QLatin1Char('>');
    g_subject_edit_id = QStringLiteral("-219");
    open_window(QStringLiteral("SubjectEditWindow"), WindowMode::Modal, kModeNew);
}

void ApplianceCategoryWindow::open_column_layout()
{
    // The column layout is always that of the model set, whichever list is showing.
    g_column_layout_key = QStringLiteral("dqxh");
    g_column_layout_kind_id = column_set_key(g_column_layout_key);
    open_window(QStringLiteral("ColumnLayoutDialog"), WindowMode::Modal);
}

void register_appliance_windows()
{
    // The list window ignores the request, while the editor takes the request's tag as its mode.
    register_window(QStringLiteral("ApplianceCategoryWindow"),
                    [](const WindowRequest&) { return new ApplianceCategoryWindow; });
    register_window(QStringLiteral("ApplianceModelEditWindow"),
                    [](const WindowRequest& r) { return new ApplianceModelEditWindow(r.tag); });
}
