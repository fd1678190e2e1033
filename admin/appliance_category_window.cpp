#include "admin/appliance_category_window.h"

#include "admin/appliance_grid.h"
#include "admin/appliance_model_edit_window.h"
#include "admin/appliance_records.h"
#include "app_frame/column_definition.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/module_registry.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

int g_appliance_sort_direction = 0;

namespace {

ApplianceCategoryWindow*& instance()
{
    static ApplianceCategoryWindow* window = nullptr;
    return window;
}

constexpr int kNavigationWidth = 130;

} // namespace

ApplianceCategoryWindow::ApplianceCategoryWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("电器分类"));
    build();
    instance() = this;
    build_appliance_navigation();
}

ApplianceCategoryWindow::~ApplianceCategoryWindow()
{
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
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSize(9);
    setFont(font);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("工具条1"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const QStringList captions = {QString(),        QStringLiteral(" 新增 "), QStringLiteral(" 修改 "),
                                  QStringLiteral(" 删除"), QString(),         QStringLiteral("导出"),
                                  QStringLiteral("打印"), QString(),         QStringLiteral("退出")};
    const std::function<void()> actions[] = {{},
                                             [this] { add_record(); },
                                             [this] { edit_record(); },
                                             [this] { delete_record(); },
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
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(2);
    navigation_ = new DataGrid(this);
    navigation_->setObjectName(QStringLiteral("高级表格_导航"));
    navigation_->setFixedWidth(kNavigationWidth);
    body->addWidget(navigation_);

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    auto* filter_panel = new QWidget(this);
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
    search_->setAutoDefault(false);
    filter_row->addWidget(filter_label_);
    filter_row->addWidget(filter_);
    filter_row->addWidget(search_);
    filter_row->addStretch(1);
    right->addWidget(filter_panel);

    list_ = new DataGrid(this);
    list_->setObjectName(QStringLiteral("高级表格2"));
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    right->addWidget(list_, 1);
    body->addLayout(right, 1);
    outer->addLayout(body, 1);

    menu_ = new QMenu(this);
    subject_action_ = menu_->addAction(QStringLiteral("科目设置"));
    menu_->addSeparator();
    QAction* layout_action = menu_->addAction(QStringLiteral("列配置"));
    connect(subject_action_, &QAction::triggered, this, &ApplianceCategoryWindow::open_subject_settings);
    connect(layout_action, &QAction::triggered, this, &ApplianceCategoryWindow::open_column_layout);

    connect(navigation_, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previous_row, int) {
                if (row != previous_row)
                    navigation_row_changed();
            });
    connect(search_, &QPushButton::clicked, this, &ApplianceCategoryWindow::fill_appliance_list);
    connect(filter_, &QLineEdit::returnPressed, this, &ApplianceCategoryWindow::fill_appliance_list);
    connect(list_, &DataGrid::header_clicked, this, &ApplianceCategoryWindow::sort_appliance_list);
    connect(list_, &DataGrid::double_clicked, this, [this] { edit_record(); });
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { list_menu()->popup(list_->viewport()->mapToGlobal(pos)); });
    filter_->installEventFilter(this);
}

bool ApplianceCategoryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the filter box searches; it must not close the dialog.
    if (watched == filter_ && event->type() == QEvent::KeyPress) {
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
    set_up_grid(navigation_, 22, 1, {kNavigationWidth - 4, 0}, {QStringLiteral(" ★电器分类★"), QString()});
    navigation_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    const QList<QPair<QString, QString>> rows = {{QStringLiteral("  厂家品牌"), QStringLiteral("dqpp")},
                                                 {QStringLiteral("  电器类别"), QStringLiteral("dqlb")},
                                                 {QStringLiteral("  电器型号"), QStringLiteral("dqxh")}};
    for (const auto& [caption, key] : rows)
        navigation_->set_row_texts(navigation_->append_row(), {caption, key});
    const int start = std::clamp(g_appliance_start_page, 1, 3);
    navigation_->setCurrentCell(start, 0);
}

QString ApplianceCategoryWindow::table_key() const
{
    const int row = navigation_->currentRow();
    return row >= 1 ? navigation_->cell_text(row, navigation_->last_column()) : QString();
}

void ApplianceCategoryWindow::navigation_row_changed()
{
    if (navigation_->currentRow() < 1)
        return;
    filter_->clear();
    fill_appliance_list();
}

void ApplianceCategoryWindow::fill_appliance_list()
{
    const QString key = table_key();
    if (key.isEmpty())
        return;
    const ListOrder order = read_list_order(key, appliance_sort_fields(), default_appliance_order(key));
    const ListLayout layout = appliance_list_layout(key);
    filter_label_->setText(layout.filter_label);
    set_up_grid(list_, 22, 1, layout.widths, layout.titles, {}, false, true);
    for (int c = 0; c < layout.titles.size(); ++c) {
        const QString& title = layout.titles[c];
        if (!order.header_mark.isEmpty()
            && (title + QStringLiteral("△") == order.header_mark || title + QStringLiteral("▽") == order.header_mark))
            list_->set_cell_text(0, c, order.header_mark);
    }
    QList<QStringList> rows;
    if (!query_appliance_list(key, filter_->text(), order.clause, rows))
        return;
    list_->setRowCount(1 + static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        list_->set_row_texts(i + 1, rows[i]);
}

void ApplianceCategoryWindow::sort_appliance_list(int column)
{
    if (column < 0 || column >= list_->columnCount())
        return;
    sort_grid_rows(list_, column, list_->column_type(column), false, g_appliance_sort_direction == 1, 1);
    QCoreApplication::processEvents();
    g_appliance_sort_direction = g_appliance_sort_direction == 0 ? 1 : 0;
    list_->setFocus();
    const QString field = sort_field_of_header(list_->cell_text(0, column), appliance_sort_fields());
    const QString key = table_key();
    if (!key.isEmpty())
        write_list_order(key, stored_sort_clause(field, g_appliance_sort_direction == 1));
}

QString ApplianceCategoryWindow::current_id() const
{
    const int row = list_->currentRow();
    return row >= 1 ? list_->cell_text(row, list_->last_column()) : QString();
}

void ApplianceCategoryWindow::open_editor(const QString& mode, const QString& id)
{
    g_appliance_edit_table = table_key();
    g_appliance_edit_id = id;
    open_window(QStringLiteral("ApplianceModelEditWindow"), WindowMode::Modal, mode);
}

void ApplianceCategoryWindow::add_record()
{
    if (!table_key().isEmpty())
        open_editor(kModeNew, QString());
}

void ApplianceCategoryWindow::edit_record()
{
    const QString id = current_id();
    if (!id.isEmpty() && !table_key().isEmpty())
        open_editor(kModeEdit, id);
}

bool ApplianceCategoryWindow::delete_record()
{
    const QString id = current_id();
    const QString key = table_key();
    if (id.isEmpty() || key.isEmpty())
        return false;
    if (!ask_question(QStringLiteral("确定删除吗?"), QString(), QuestionButtons::OkCancel, this))
        return false;
    if (!delete_appliance_record(key, id))
        return false;
    list_->removeRow(list_->currentRow());
    return true;
}

void ApplianceCategoryWindow::export_list()
{
    export_grid_to_excel(list_, this);
}

void ApplianceCategoryWindow::print_list()
{
    const int row = navigation_->currentRow();
    preview_grid_print(list_, row >= 1 ? navigation_->cell_text(row, 0).trimmed() : windowTitle(), this);
}

QMenu* ApplianceCategoryWindow::list_menu()
{
    subject_action_->setVisible(table_key() == QLatin1String("dqpp") && !current_id().isEmpty());
    return menu_;
}

void ApplianceCategoryWindow::open_subject_settings()
{
    const QString id = current_id();
    if (table_key() != QLatin1String("dqpp") || id.isEmpty())
        return;
    g_subject_brand = QLatin1Char('<') + id + QLatin1Char('>');
    g_subject_edit_id = QStringLiteral("-219");
    open_window(QStringLiteral("SubjectEditWindow"), WindowMode::Modal, kModeNew);
}

void ApplianceCategoryWindow::open_column_layout()
{
    g_column_layout_key = QStringLiteral("dqxh");
    g_column_layout_kind_id = column_set_key(g_column_layout_key);
    open_window(QStringLiteral("ColumnLayoutDialog"), WindowMode::Modal);
}

void register_appliance_windows()
{
    register_window(QStringLiteral("ApplianceCategoryWindow"),
                    [](const WindowRequest&) { return new ApplianceCategoryWindow; });
    register_window(QStringLiteral("ApplianceModelEditWindow"),
                    [](const WindowRequest& r) { return new ApplianceModelEditWindow(r.tag); });
}
