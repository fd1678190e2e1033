/*
 * Lists the service items of one phrase class and lets the user search, sort, add, edit, delete,
 * export and print them. The constructor builds the search row first, then records this window as
 * the open instance, and then fills the navigation, the grid and the combos. Choosing a navigation
 * row and pressing the search button both end in fill_service_items. That method reads the stored
 * order of the class and the current filter widgets, queries the rows and shows them. Add and edit
 * hand the item to the edit window through g_service_item_edit_id before opening it modally.
 */
#include "admin/service_item_window.h"

#include "admin/service_item_edit_window.h"
#include "admin/service_item_records.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_print.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/module_registry.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// One direction shared by every class's list, passed by reference to sort_and_store on each header
// click.
int g_service_item_sort_direction = 0;
// Must be set before open_window, because the edit window is created inside that call: add_item
// clears it, and edit_item sets it to the current row's ID.
QString g_service_item_edit_id;

namespace {

// Function-local static, so the pointer starts as nullptr on first use; it holds the most recently
// constructed window until that window's destructor clears it.
ServiceItemWindow*& instance()
{
    static ServiceItemWindow* window = nullptr;
    return window;
}

qint64 combo_data(const QComboBox* combo)
{
    // With no item chosen the value is -1. The blank item inserted at index 0 carries 0, so
    // picking the blank gives 0 rather than -1.
    return combo->currentIndex() < 0 ? -1 : combo->currentData().toLongLong();
}

} // namespace

// Captions and actions are parallel lists matched by index, so each empty caption has an empty
// action at the same place to keep the later pairs aligned.
ServiceItemWindow::ServiceItemWindow(QWidget* parent)
    : ApplianceListFrame(QStringLiteral("安装维修项目"),
                         {QString(), QStringLiteral(" 新增 "), QStringLiteral(" 编辑 "), QStringLiteral(" 删除"),
                          QString(), QStringLiteral("导出"), QStringLiteral("打印"), QString(),
                          QStringLiteral("关闭")},
                         {{}, [this] { add_item(); }, [this] { edit_item(); }, [this] { delete_item(); }, {},
                          [this] { export_list(); }, [this] { print_list(); }, {}, [this] { close(); }},
                         parent)
{
    // build must come first: selecting the first navigation row can refill the list, and
    // fill_service_items reads name_, brand_ and category_, which build creates.
    build();
    // Registered before the navigation is filled, so open_instance already returns this window
    // during the first fill.
    instance() = this;
    build_service_item_navigation();
}

ServiceItemWindow::~ServiceItemWindow()
{
    // Cleared only when this window is the registered one, so destroying an older window does not
    // drop the pointer to a newer one.
    if (instance() == this)
        instance() = nullptr;
}

ServiceItemWindow* ServiceItemWindow::open_instance()
{
    // nullptr when no window is registered.
    return instance();
}

void ServiceItemWindow::build()
{
    resize(760, 500);
    auto* search_panel = new QWidget(this);
    search_panel->setObjectName(QStringLiteral("外形框_搜索"));
    auto* row = new QHBoxLayout(search_panel);
    row->setContentsMargins(6, 3, 6, 3);
    name_ = new QLineEdit(search_panel);
    name_->setObjectName(QStringLiteral("编辑框_名称"));
    brand_ = new QComboBox(search_panel);
    brand_->setObjectName(QStringLiteral("组合框_品牌"));
    brand_->setMinimumWidth(120);
    category_ = new QComboBox(search_panel);
    category_->setObjectName(QStringLiteral("组合框_类别"));
    category_->setMinimumWidth(120);
    search_ = new QPushButton(QStringLiteral("搜索"), search_panel);
    search_->setObjectName(QStringLiteral("按钮_搜索"));
    search_->setAutoDefault(false);
    row->addWidget(new QLabel(QStringLiteral("名称："), search_panel));
    row->addWidget(name_, 1);
    row->addWidget(new QLabel(QStringLiteral("品牌："), search_panel));
    row->addWidget(brand_);
    row->addWidget(new QLabel(QStringLiteral("类别："), search_panel));
    row->addWidget(category_);
    row->addWidget(search_);
    // The panel goes to the frame above the list; name_, brand_ and category_ stay owned by it
    // through their Qt parent.
    set_search_panel(search_panel);
    // The print states the search the list was built with.
    set_list_condition(list(), [this] {
        return print_condition({{QStringLiteral("名称"), print_value(name_)},
                                {QStringLiteral("品牌"), print_value(brand_)},
                                {QStringLiteral("类别"), print_value(category_)}});
    });

    // Search refills the current class with whatever the three filter widgets hold at the moment
    // of the click.
    connect(search_, &QPushButton::clicked, this, &ServiceItemWindow::fill_service_items);
    // The clicked column index goes straight to sort_service_item_list.
    connect(list(), &DataGrid::header_clicked, this, &ServiceItemWindow::sort_service_item_list);
    // A double-click behaves like the edit button and does nothing when there is no current ID.
    connect(list(), &DataGrid::double_clicked, this, [this] { edit_item(); });
}

void ServiceItemWindow::build_service_item_navigation()
{
    QList<QPair<QString, QString>> rows;
    // One navigation row per phrase class: the caption is shown and the code becomes the key that
    // class_code returns.
    for (const PhraseClass& c : phrase_classes())
        rows.append({c.caption, c.code});
    build_navigation(QStringLiteral(" ★维修项目类别★"), rows);
    set_up_grid(list(), 22, 1, {80, 140, 100, 150, 0},
                {QStringLiteral("代码"), QStringLiteral("项目名称"), QStringLiteral("类别"), QStringLiteral("备注"),
                 QString()});
    // Row 1 is the first class. The existing comment says the first list is filled here, before
    // the combos have items, so combo_data gives -1 for both at that point.
    navigation()->setCurrentCell(1, 0);
    // Filled after the first list, which is therefore unfiltered.
    fill_combo(QStringLiteral("dqpp"), brand_, QStringLiteral("MC"), QStringLiteral("MC like '%%' ORDER BY SH DESC "));
    fill_combo(QStringLiteral("dqlb"), category_, QStringLiteral("MC"), QString());
    // Each combo gets a blank item with data 0 at the top. Its index is then set to -1, so no item
    // shows until the user chooses one.
    for (QComboBox* c : {brand_, category_}) {
        c->insertItem(0, QString(), qint64(0));
        c->setCurrentIndex(-1);
    }
}

void ServiceItemWindow::navigation_row_changed()
{
    // Cuts the list back to its first row before refilling. fill_service_items returns early for a
    // row without a class code, and this keeps the previous class's rows from staying on screen in
    // that case.
    list()->setRowCount(1);
    fill_service_items();
    // When rows arrived, the first data row is selected at column 1, which has the caption "项目名称".
    if (list()->rowCount() > 1)
        list()->setCurrentCell(1, 1);
}

void ServiceItemWindow::fill_service_items()
{
    const QString code = class_code();
    // With no class there is nothing to query, and the list keeps whatever rows it already holds.
    if (code.isEmpty())
        return;
    // The stored order of this class, with kDefaultPhraseOrder when none is stored; its clause
    // goes into the query and its mark onto the header.
    const ListOrder order = read_list_order(code, phrase_sort_fields(), kDefaultPhraseOrder);
    list()->setRowCount(1);
    // Marks already shown stay until the next header click.
    show_header_mark(order.header_mark);
    ServiceItemFilter filter;
    filter.name = name_->text();
    filter.brand_id = combo_data(brand_);
    filter.category_id = combo_data(category_);
    QList<QStringList> rows;
    // Rows are shown only when the query succeeds; after a failure the list keeps only its first
    // row.
    if (query_service_items(code, filter, order.clause, rows))
        show_list_rows(rows);
    // Runs after every fill, including a failed one, so the printed condition matches the filter
    // of the last search.
    keep_list_condition(list());
}

void ServiceItemWindow::sort_service_item_list(int column)
{
    // The sort direction is passed by reference, so each click in any class reads and can change
    // the same value.
    sort_and_store(column, g_service_item_sort_direction, phrase_sort_fields());
}

void ServiceItemWindow::add_item()
{
    g_service_item_edit_id.clear();
    // The empty ID together with kModeNew marks a new item for the edit window.
    open_window(QStringLiteral("ServiceItemEditWindow"), WindowMode::Modal, kModeNew);
}

void ServiceItemWindow::edit_item()
{
    const QString id = current_id();
    // Without a current row there is no ID, and no window opens.
    if (id.isEmpty())
        return;
    g_service_item_edit_id = id;
    open_window(QStringLiteral("ServiceItemEditWindow"), WindowMode::Modal, kModeEdit);
}

bool ServiceItemWindow::delete_item()
{
    // delete_current is given delete_service_item as the action for the current row, and its
    // result is returned unchanged.
    return delete_current(delete_service_item);
}

void register_service_item_windows()
{
    // Each name maps to a factory. The edit window is constructed with the request's tag.
    register_window(QStringLiteral("ServiceItemWindow"), [](const WindowRequest&) { return new ServiceItemWindow; });
    register_window(QStringLiteral("ServiceItemEditWindow"),
                    [](const WindowRequest& r) { return new ServiceItemEditWindow(r.tag); });
}
