#include "admin/service_item_window.h"

#include "admin/appliance_grid.h"
#include "admin/service_item_edit_window.h"
#include "admin/service_item_records.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/module_registry.h"
#include "app_frame/prompt.h"
#include "app_frame/spreadsheet_export.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

int g_service_item_sort_direction = 0;
QString g_service_item_edit_id;

namespace {

ServiceItemWindow*& instance()
{
    static ServiceItemWindow* window = nullptr;
    return window;
}

constexpr int kNavigationWidth = 130;

qint64 combo_data(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? -1 : combo->currentData().toLongLong();
}

} // namespace

ServiceItemWindow::ServiceItemWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("安装维修项目"));
    build();
    instance() = this;
    build_service_item_navigation();
}

ServiceItemWindow::~ServiceItemWindow()
{
    if (instance() == this)
        instance() = nullptr;
}

ServiceItemWindow* ServiceItemWindow::open_instance()
{
    return instance();
}

void ServiceItemWindow::build()
{
    resize(760, 500);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSize(9);
    setFont(font);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("工具条1"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const QStringList captions = {QString(),        QStringLiteral(" 新增 "), QStringLiteral(" 编辑 "),
                                  QStringLiteral(" 删除"), QString(),         QStringLiteral("导出"),
                                  QStringLiteral("打印"), QString(),         QStringLiteral("关闭")};
    const std::function<void()> actions[] = {{},
                                             [this] { add_item(); },
                                             [this] { edit_item(); },
                                             [this] { delete_item(); },
                                             {},
                                             [this] { export_list(); },
                                             [this] { print_list(); },
                                             {},
                                             [this] { close(); }};
    for (int i = 0; i < captions.size(); ++i) {
        if (captions[i].isEmpty()) {
            toolbar_->addSeparator();
            continue;
        }
        QAction* a = toolbar_->addAction(captions[i]);
        connect(a, &QAction::triggered, this, actions[i]);
        if (i == 5)
            a->setToolTip(QStringLiteral("导出数据"));
    }
    outer->addWidget(toolbar_);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 4);
    body->setSpacing(4);
    navigation_ = new DataGrid(this);
    navigation_->setObjectName(QStringLiteral("高级表格_导航"));
    navigation_->setFixedWidth(kNavigationWidth);
    body->addWidget(navigation_);

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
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
    right->addWidget(search_panel);

    list_ = new DataGrid(this);
    list_->setObjectName(QStringLiteral("高级表格2"));
    right->addWidget(list_, 1);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    connect(navigation_, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previous_row, int) {
                if (row != previous_row)
                    navigation_row_changed();
            });
    connect(search_, &QPushButton::clicked, this, &ServiceItemWindow::fill_service_items);
    connect(list_, &DataGrid::header_clicked, this, &ServiceItemWindow::sort_service_item_list);
    connect(list_, &DataGrid::double_clicked, this, [this] { edit_item(); });
}

void ServiceItemWindow::build_service_item_navigation()
{
    set_up_grid(navigation_, 22, 1, {kNavigationWidth - 4, 0}, {QStringLiteral(" ★维修项目类别★"), QString()});
    navigation_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    set_up_grid(list_, 22, 1, {80, 140, 100, 150, 0},
                {QStringLiteral("代码"), QStringLiteral("项目名称"), QStringLiteral("类别"), QStringLiteral("备注"),
                 QString()});
    {
        const QSignalBlocker quiet(navigation_);
        for (const PhraseClass& c : phrase_classes())
            navigation_->set_row_texts(navigation_->append_row(), {c.caption, c.code});
    }
    navigation_->setCurrentCell(1, 0);
    // Filled after the first list, which is therefore unfiltered.
    fill_combo(QStringLiteral("dqpp"), brand_, QStringLiteral("MC"), QStringLiteral("MC like '%%' ORDER BY SH DESC "));
    fill_combo(QStringLiteral("dqlb"), category_, QStringLiteral("MC"), QString());
    for (QComboBox* c : {brand_, category_}) {
        c->insertItem(0, QString(), qint64(0));
        c->setCurrentIndex(-1);
    }
}

QString ServiceItemWindow::class_code() const
{
    const int row = navigation_->currentRow();
    return row >= 1 ? navigation_->cell_text(row, navigation_->last_column()) : QString();
}

void ServiceItemWindow::navigation_row_changed()
{
    if (navigation_->currentRow() < 1)
        return;
    list_->setRowCount(1);
    fill_service_items();
    if (list_->rowCount() > 1)
        list_->setCurrentCell(1, 1);
}

void ServiceItemWindow::fill_service_items()
{
    const QString code = class_code();
    if (code.isEmpty())
        return;
    const ListOrder order = read_list_order(code, phrase_sort_fields(), kDefaultPhraseOrder);
    list_->setRowCount(1);
    // Marks already shown stay until the next header click.
    for (int c = 0; c < list_->columnCount(); ++c) {
        const QString title = list_->cell_text(0, c);
        if (!order.header_mark.isEmpty()
            && (title + QStringLiteral("△") == order.header_mark || title + QStringLiteral("▽") == order.header_mark))
            list_->set_cell_text(0, c, order.header_mark);
    }
    ServiceItemFilter filter;
    filter.name = name_->text();
    filter.brand_id = combo_data(brand_);
    filter.category_id = combo_data(category_);
    QList<QStringList> rows;
    if (!query_service_items(code, filter, order.clause, rows))
        return;
    list_->setRowCount(1 + static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        list_->set_row_texts(i + 1, rows[i]);
}

void ServiceItemWindow::sort_service_item_list(int column)
{
    if (column < 0 || column >= list_->columnCount())
        return;
    sort_grid_rows(list_, column, list_->column_type(column), false, g_service_item_sort_direction == 1, 1);
    QCoreApplication::processEvents();
    g_service_item_sort_direction = g_service_item_sort_direction == 0 ? 1 : 0;
    list_->setFocus();
    const QString field = sort_field_of_header(list_->cell_text(0, column), phrase_sort_fields());
    const QString code = class_code();
    if (!code.isEmpty())
        write_list_order(code, stored_sort_clause(field, g_service_item_sort_direction == 1));
}

QString ServiceItemWindow::current_id() const
{
    const int row = list_->currentRow();
    return row >= 1 ? list_->cell_text(row, list_->last_column()) : QString();
}

void ServiceItemWindow::add_item()
{
    g_service_item_edit_id.clear();
    open_window(QStringLiteral("ServiceItemEditWindow"), WindowMode::Modal, kModeNew);
}

void ServiceItemWindow::edit_item()
{
    const QString id = current_id();
    if (id.isEmpty())
        return;
    g_service_item_edit_id = id;
    open_window(QStringLiteral("ServiceItemEditWindow"), WindowMode::Modal, kModeEdit);
}

bool ServiceItemWindow::delete_item()
{
    const QString id = current_id();
    if (id.isEmpty())
        return false;
    if (!ask_question(QStringLiteral("确定删除吗?"), QString(), QuestionButtons::OkCancel, this))
        return false;
    if (!delete_service_item(id))
        return false;
    list_->removeRow(list_->currentRow());
    return true;
}

void ServiceItemWindow::export_list()
{
    export_grid_to_excel(list_, this);
}

void ServiceItemWindow::print_list()
{
    const int row = navigation_->currentRow();
    preview_grid_print(list_, row >= 1 ? navigation_->cell_text(row, 0).trimmed() : windowTitle(), this);
}

void register_service_item_windows()
{
    register_window(QStringLiteral("ServiceItemWindow"), [](const WindowRequest&) { return new ServiceItemWindow; });
    register_window(QStringLiteral("ServiceItemEditWindow"),
                    [](const WindowRequest& r) { return new ServiceItemEditWindow(r.tag); });
}
