/*
 * Builds and drives the partner list: a category tree and a search page sit on the left of a
 * splitter, and a paged grid with a toolbar and a quick-search box sits on the right. Every way of
 * filling the grid ends in load_list: choosing a category, either search, paging and the column
 * layout. load_list keeps the filter and the first row shown in the file-scope globals, so paging
 * and reloads reuse them. The tree's menu edits the tree table through shared helpers and then
 * reloads the tree. While nodes are rebuilt or removed, loading_tree_ stops the tree from
 * reloading the list. The window constructed last is reachable through instance() until it is
 * destroyed.
 */
#include "admin/partner_list_window.h"

#include "admin/partner_conditions.h"
#include "app_frame/category_tree_menu.h"
#include "app_frame/code_tree.h"
#include "app_frame/column_definition.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/paged_list.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/stored_records.h"
#include "app_frame/unreferenced_delete.h"
#include "app_frame/wait_cursor.h"
#include "storage/database.h"
#include "storage/ini_file.h"
#include "storage/record_update.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

QString g_partner_list_condition;
// Only load_list writes this, and only when the page load returns zero or more; the previous and
// next buttons step from it by effective_page_size().
int g_partner_list_offset = 0;
QStringList g_partner_list_fields;
// Holds 0 or 1. sort_partner_list passes "equals 1" as the sort direction and then flips the
// value, so successive header clicks alternate.
int g_partner_sort_direction = 0;

namespace {

// Some queries below also name this table and the tree table literally, so changing these
// constants alone does not retarget those queries.
const QString kTable = QStringLiteral("khsj");
const QString kTreeTable = QStringLiteral("khlbsj");
// The ini section and key under which store_partner_splitter saves the tree's width and
// open_partner_list reads it back.
const QString kIniSection = QStringLiteral("khsj");
const QString kIniSplitter = QStringLiteral("fgt1");

// A function-local static, so the pointer exists before any window does. Being a QPointer, it also
// turns null if the widget is destroyed without the destructor's reset.
QPointer<PartnerListWindow>& open_instance()
{
    static QPointer<PartnerListWindow> window;
    return window;
}

// A code counts as a category only when it reads as a number above 1e-7, so zero and negative
// codes fail the test.
bool is_category(const QString& code)
{
    return text_to_number(code) > 1e-7;
}

}  // namespace

// The window registers itself before build and the first load, so anything reached from
// open_partner_list already finds it through instance().
PartnerListWindow::PartnerListWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PartnerListWindow"));
    setWindowTitle(QStringLiteral("企业往来对象"));
    open_instance() = this;
    build();
    open_partner_list();
}

PartnerListWindow::~PartnerListWindow()
{
    if (open_instance() == this)
        open_instance() = nullptr;
}

PartnerListWindow* PartnerListWindow::instance()
{
    return open_instance();
}

// Creates and wires all the child widgets; it loads no data, which open_partner_list does
// afterwards.
void PartnerListWindow::build()
{
    resize(1000, 640);

    // Left: the category tree and the search form.
    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("选择夹1"));
    tree_ = new CodeTreeWidget;
    tree_->setObjectName(QStringLiteral("树型框1"));
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    pages_->addTab(tree_, QStringLiteral("客户浏览"));

    auto* search_page = new QWidget;
    auto* search_layout = new QVBoxLayout(search_page);
    search_layout->addWidget(new QLabel(QStringLiteral("关键字搜索:")));
    search_box_ = new QLineEdit;
    search_box_->setObjectName(QStringLiteral("编辑框_关键字"));
    search_layout->addWidget(search_box_);
    search_button_ = new QPushButton(QStringLiteral("查找"));
    search_button_->setObjectName(QStringLiteral("按钮_查找"));
    search_layout->addWidget(search_button_);
    in_category_ = new QCheckBox(QStringLiteral("在当前选中的类别中查询"));
    in_category_->setObjectName(QStringLiteral("选择框_当前类别"));
    with_stopped_ = new QCheckBox(QStringLiteral("包含已停用状态"));
    with_stopped_->setObjectName(QStringLiteral("选择框_包含停用"));
    search_layout->addWidget(in_category_);
    search_layout->addWidget(with_stopped_);
    search_layout->addStretch();
    pages_->addTab(search_page, QStringLiteral(" 搜索 "));

    // Right: quick search, toolbar, list and pages.
    auto* list_panel = new QWidget;
    auto* list_layout = new QVBoxLayout(list_panel);
    list_layout->setContentsMargins(0, 0, 0, 0);
    auto* top_row = new QHBoxLayout;
    toolbar_ = new QToolBar;
    toolbar_->setObjectName(QStringLiteral("工具条_单位"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each action hands its caption to run_partner_toolbar, so these captions must match the
    // strings compared there.
    for (const QString& caption : {QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("删除"),
                                   QStringLiteral("导出"), QStringLiteral("打印")}) {
        QAction* a = toolbar_->addAction(caption);
        connect(a, &QAction::triggered, this, [this, caption] { run_partner_toolbar(caption); });
    }
    top_row->addWidget(toolbar_);
    top_row->addStretch();
    quick_box_ = new QLineEdit;
    quick_box_->setObjectName(QStringLiteral("编辑框_快速查询"));
    quick_box_->setClearButtonEnabled(true);
    quick_box_->setMinimumWidth(220);
    top_row->addWidget(quick_box_);
    list_layout->addLayout(top_row);

    grid_ = new DataGrid;
    grid_->setObjectName(QStringLiteral("高级表格1"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_layout->addWidget(grid_, 1);

    auto* page_row = new QHBoxLayout;
    previous_ = new QPushButton(QStringLiteral("上页"));
    previous_->setObjectName(QStringLiteral("按钮_上页"));
    next_ = new QPushButton(QStringLiteral("下页"));
    next_->setObjectName(QStringLiteral("按钮_下页"));
    page_label_ = new QLabel;
    page_label_->setObjectName(QStringLiteral("标签_信息"));
    // The partners' count, read between events at a large shop.
    counter_ = new PagedCount(g_database, this);
    page_row->addWidget(page_label_, 1);
    page_row->addWidget(previous_);
    page_row->addWidget(next_);
    list_layout->addLayout(page_row);

    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->setObjectName(QStringLiteral("分隔条1"));
    splitter_->addWidget(pages_);
    splitter_->addWidget(list_panel);
    splitter_->setStretchFactor(1, 1);
    // Dragged narrower the tree stops at its least width instead of vanishing.
    splitter_->setChildrenCollapsible(false);
    // This minimum width holds the tree page at kPartnerSplitterMinimum, the same floor that
    // store_partner_splitter applies.
    pages_->setMinimumWidth(kPartnerSplitterMinimum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter_);

    // The menus of the tree and of the list.
    category_menu_ = new QMenu(QStringLiteral("类别"), this);
    // Handlers are paired with category_menu_captions() by index, so that list must keep this
    // order and have at most seven entries. A separator goes in before index 5, the move-up entry.
    const QList<std::function<void()>> category_handlers{
        [this] { add_partner_category(1); }, [this] { add_partner_category(2); },
        [this] { start_category_rename(); },  [this] { delete_partner_category(); },
        [this] { move_partner_category(); }, [this] { move_category_up(); },
        [this] { move_category_down(); }};
    for (int i = 0; i < category_menu_captions().size(); ++i) {
        if (i == 5)
            category_menu_->addSeparator();
        QAction* a = category_menu_->addAction(category_menu_captions()[i]);
        connect(a, &QAction::triggered, this, category_handlers[i]);
    }
    category_menu_->addSeparator();
    // 刷新 is added after the loop, so category_action can still find it by caption.
    connect(category_menu_->addAction(QStringLiteral("刷新")), &QAction::triggered, this,
            &PartnerListWindow::reload_partner_tree);
    list_menu_ = new QMenu(this);
    connect(list_menu_->addAction(QStringLiteral("列配置")), &QAction::triggered, this,
            &PartnerListWindow::open_column_layout);
    connect(list_menu_->addAction(QStringLiteral("移动到...")), &QAction::triggered, this,
            &PartnerListWindow::move_partners_to_category);

    // Events.
    tree_->begin_label_edit = [](QTreeWidgetItem* item) { return is_category(tree_item_code(item)); };
    tree_->end_label_edit = [this](QTreeWidgetItem* item, const QString& text) {
        return rename_partner_category(item, text);
    };
    // A press makes the node current first, which lists its partners and sets listing_category_.
    // The itemClicked handler then skips, so a click on a new node loads the list once. Changes
    // made during reload_partner_tree or a category delete are ignored by way of loading_tree_.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item && !loading_tree_)
            list_category_partners();
    });
    // After a search has replaced the list, listing_category_ is false, so clicking the node that
    // is already current lists its partners again, although currentItemChanged does not fire.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item && !listing_category_)
            list_category_partners();
    });
    // A right-click first makes the clicked node current, which also lists its partners, so the
    // menu's items are enabled for that node.
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QTreeWidgetItem* item = tree_->itemAt(at))
            tree_->setCurrentItem(item);
        prepare_category_menu();
        category_menu_->popup(tree_->viewport()->mapToGlobal(at));
    });
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { list_menu_->popup(grid_->viewport()->mapToGlobal(at)); });
    connect(grid_, &DataGrid::double_clicked, this, [this] { run_partner_toolbar(QStringLiteral("修改")); });
    connect(grid_, &DataGrid::header_clicked, this, &PartnerListWindow::sort_partner_list);
    connect(quick_box_, &QLineEdit::returnPressed, this, &PartnerListWindow::quick_search_partners);
    connect(search_box_, &QLineEdit::returnPressed, this, &PartnerListWindow::search_partners);
    connect(search_button_, &QPushButton::clicked, this, &PartnerListWindow::search_partners);
    connect(previous_, &QPushButton::clicked, this, &PartnerListWindow::show_previous_page);
    connect(next_, &QPushButton::clicked, this, &PartnerListWindow::show_next_page);
    // Every drag of the splitter is clamped and saved at once.
    connect(splitter_, &QSplitter::splitterMoved, this, [this](int position) { store_partner_splitter(position); });
}

// The window is docked first, so width() below is measured in the docked layout.
void PartnerListWindow::open_partner_list()
{
    dock_page(this);
    // A position never stored leaves the tree a readable width.
    const QString stored = read_ini(g_config_path, kIniSection, kIniSplitter);
    const int position = stored.isEmpty() ? kPartnerSplitterDefault : stored.toInt();
    // Clamped to the minimum: a stored "10" gives 33 and a stored "250" stays 250. A value that
    // toInt cannot read becomes 0 and therefore 33.
    const int left = position > kPartnerSplitterMinimum ? position : kPartnerSplitterMinimum;
    // The list pane takes the rest of the window's width, and never less than 1.
    splitter_->setSizes({left, std::max(1, width() - left)});
    quick_box_->setPlaceholderText(QStringLiteral("按下回车键开始查询"));
    reload_partner_tree();
    // Until a category is chosen the list shows every partner in use.
    load_list(QStringLiteral("XS <> '真'"), 0);
}

// The highlighted node's code is read before the tree is rebuilt. loading_tree_ stays set through
// the reselection as well, so neither the rebuild nor the reselection reloads the list. A code no
// longer in the tree selects nothing.
void PartnerListWindow::reload_partner_tree()
{
    const QString remembered = current_category_code();
    loading_tree_ = true;
    load_code_tree(kTreeTable, tree_, {QStringLiteral("所有分类"), QStringLiteral("维修自分类")}, {-1, -6}, {4});
    if (!remembered.isEmpty())
        select_category(remembered);
    loading_tree_ = false;
}

bool PartnerListWindow::select_category(const QString& code)
{
    QTreeWidgetItem* item = find_tree_item(tree_, code);
    if (item)
        tree_->setCurrentItem(item);
    return item != nullptr;
}

QString PartnerListWindow::current_category_code() const
{
    return current_tree_code(tree_);
}

int PartnerListWindow::current_category_position() const
{
    QTreeWidgetItem* current = tree_->currentItem();
    // This is the node's index among the tree's items in display order. It is -1 without a current
    // item, and -1 also when indexOf does not find it.
    return current ? static_cast<int>(tree_items_in_order(tree_).indexOf(current)) : -1;
}

void PartnerListWindow::load_list(const QString& condition, int offset)
{
    // The condition is stored before the load is attempted, so paging and column reloads reuse it
    // even when this load shows nothing.
    g_partner_list_condition = condition;
    QString c = condition;
    // A local copy is passed, so the global keeps the condition exactly as the caller gave it.
    const int shown = load_paged_grid(g_database, kTable, grid_, c, g_partner_list_fields, {}, offset, previous_,
                                      next_, page_label_, -1, counter_);
    // On a negative result the previous offset stays, so the page buttons keep stepping from the
    // last page that loaded.
    if (shown >= 0)
        g_partner_list_offset = shown;
}

void PartnerListWindow::list_category_partners()
{
    listing_category_ = true;
    // The caption text kept here is what the print preview later shows as the list's condition.
    keep_list_condition(grid_, print_condition({{QStringLiteral("类别"), current_tree_caption(tree_)}}));
    load_list(partner_category_condition(current_category_code()), 0);
}

void PartnerListWindow::quick_search_partners()
{
    // Clearing the flag lets the next click on the current node list its partners again.
    listing_category_ = false;
    keep_list_condition(grid_, print_condition({{QStringLiteral("快速查询"), quick_box_->text()}}));
    load_list(partner_quick_search_condition(quick_box_->text()), 0);
    quick_box_->setFocus();
}

void PartnerListWindow::search_partners()
{
    listing_category_ = false;
    // The search stays inside the highlighted category only when the box is ticked; otherwise the
    // code is empty and 类别 is printed blank.
    const QString code = in_category_->isChecked() ? current_category_code() : QString();
    keep_list_condition(grid_, print_condition({{QStringLiteral("类别"), code.isEmpty() ? QString() : current_tree_caption(tree_)},
                                                {QStringLiteral("关键字"), search_box_->text()},
                                                {QString(), print_value(with_stopped_)}}));
    load_list(partner_search_condition(search_box_->text(), code, with_stopped_->isChecked()), 0);
}

void PartnerListWindow::show_previous_page()
{
    // Clamped at the first row: from offset 30 with a page of 50, the window shows offset 0.
    load_list(g_partner_list_condition, std::max(0, g_partner_list_offset - effective_page_size()));
}

void PartnerListWindow::show_next_page()
{
    // From offset 50 with a page of 50, the next page asks for offset 100.
    load_list(g_partner_list_condition, g_partner_list_offset + effective_page_size());
}

void PartnerListWindow::sort_partner_list(int column)
{
    // Column 0 is the running number, and a grid without data rows has nothing to sort, because
    // row 0 is not a partner.
    if (column <= 0 || grid_->rowCount() < 2)
        return;
    // The running number stays in place; the partners' cells move.
    sort_grid_rows(grid_, column, grid_->column_type(column), false, g_partner_sort_direction == 1, 1, std::nullopt,
                   1);
    g_partner_sort_direction = g_partner_sort_direction == 0 ? 1 : 0;
    grid_->setFocus();
}

QString PartnerListWindow::selected_partner_id() const
{
    // The partner's ID sits in the last column of data rows, which start at 1. No current row (-1)
    // and row 0 both give an empty ID.
    const int row = grid_->currentRow();
    return row >= 1 ? grid_->cell_text(row, grid_->last_column()) : QString();
}

void PartnerListWindow::run_partner_toolbar(const QString& button)
{
    if (button == QStringLiteral("新增")) {
        // An empty ID tells the edit window to start a new record.
        g_partner_edit_id.clear();
        open_window(QStringLiteral("PartnerEditWindow"), WindowMode::Modal, QStringLiteral("新增"));
    } else if (button == QStringLiteral("修改")) {
        edit_current_partner();
    } else if (button == QStringLiteral("删除")) {
        delete_current_partner();
    } else if (button == QStringLiteral("导出")) {
        export_grid_to_excel(grid_, this);
    } else if (button == QStringLiteral("打印")) {
        // The print states the list's count: counted to the end first.
        if (counter_->finish())
            show_grid_print_preview(grid_, {windowTitle(), kept_list_condition(grid_), page_label_->text()}, this);
    }
}

// An ID is handed to the edit window only through g_partner_edit_id, set just before it opens.
void PartnerListWindow::edit_current_partner()
{
    const QString id = selected_partner_id();
    if (id.isEmpty())
        return;
    g_partner_edit_id = id;
    open_window(QStringLiteral("PartnerEditWindow"), WindowMode::Modal, QStringLiteral("修改"));
}

void PartnerListWindow::delete_current_partner()
{
    // The row is taken before the modal questions, so it is the row removed after a successful
    // delete.
    const int row = grid_->currentRow();
    const QString id = selected_partner_id();
    if (id.isEmpty())
        return;
    // The first check refuses partners that are already referenced through DWID, before anything
    // else is asked.
    if (!check_record_unreferenced(QStringLiteral("DWID"), id))
        return;
    // A non-empty ID read back under this condition means the row has XT = '真'.
    QString locked = QStringLiteral("ID=") + sql_text(id) + QStringLiteral(" and XT = '真'");
    if (!read_field_value(kTable, QStringLiteral("ID"), locked).isEmpty()) {
        show_message(QStringLiteral("删除失败，此记录设置为不可删除！"));
        return;
    }
    if (!ask_question(QStringLiteral("是否确认删除数据？")))
        return;
    // Asked again inside the delete: another computer may have saved a
    // document with the partner since.
    int deleted = 0;
    if (!delete_unreferenced_record(kTable, QStringLiteral("DWID"), id, QStringLiteral(" and ifnull(XT,'') <> '真'"),
                                    &deleted))
        return;
    // The grid row is removed only when a record was really deleted.
    if (deleted > 0)
        grid_->removeRow(row);
}

// Returns the first menu action whose text equals the caption, or nullptr when none does.
QAction* PartnerListWindow::category_action(const QString& caption) const
{
    for (QAction* a : category_menu_->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// The general enabling always runs. For category nodes, the node's PX order and its FXMBH parent
// are then read so that up and down can be judged against its siblings. When no row is found, the
// moves keep the state the general enabling gave them.
void PartnerListWindow::prepare_category_menu()
{
    const auto action = [this](const QString& caption) { return category_action(caption); };
    QTreeWidgetItem* item = tree_->currentItem();
    const QString code = item ? tree_item_code(item) : QString();
    const bool category = is_category(code);  // false without a node
    enable_category_menu(action, item, category);
    if (!category)
        return;

    // Up and down by the node's place among its siblings.
    RecordSet own;
    if (!own.open(QStringLiteral("select PX, FXMBH from khlbsj where XMBH=?"), {code})) {
        show_db_error(kTreeTable, QString());
        return;
    }
    if (!own.next())
        return;
    const double order = own.number(QStringLiteral("PX"));
    const QString parent = own.text(QStringLiteral("FXMBH"));
    own.close();
    enable_sibling_moves(action, kTreeTable, order, parent, QString());
}

void PartnerListWindow::add_partner_category(int mode)
{
    // The mode comes from the menu's first two entries, 1 and 2.
    add_tree_category(kTreeTable, tree_, mode);
}

void PartnerListWindow::start_category_rename()
{
    if (QTreeWidgetItem* item = tree_->currentItem())
        tree_->editItem(item);
}

bool PartnerListWindow::rename_partner_category(QTreeWidgetItem* item, const QString& name)
{
    // Returning false for a missing item or a blank name leaves the label at its old text.
    if (!item || name.trimmed().isEmpty())
        return false;
    const QString code = tree_item_code(item);
    // The new name reaches the tree only if the transaction succeeds.
    return run_checked_transaction(QString(), QString(), [&] {
        return update_stored_record(QStringLiteral("update khlbsj set MC=? where XMBH=?"), {name, code}, QString(),
                                    QString());
    });
}

void PartnerListWindow::delete_partner_category()
{
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item) {
        show_message(QStringLiteral("请先选择类别名称"));
        return;
    }
    const QString code = tree_item_code(item);
    if (!is_category(code))
        return;  // the roots are no rows
    RecordSet children;
    if (!children.open(QStringLiteral("select ID from khlbsj where FXMBH=? limit 1"), {code})) {
        show_db_error(kTreeTable, QStringLiteral("数据查询出错啦！"));
        return;
    }
    // Both the loaded children and the table are checked, because the tree may lag behind rows
    // added from elsewhere.
    if (item->childCount() > 0 || children.next()) {
        show_message(QStringLiteral("此类别下还有子类别,不能删除!"));
        return;
    }
    children.close();
    // Stopped partners count too.
    RecordSet partners;
    // A single matching row is enough to refuse the delete, so the query stops at one.
    if (!partners.open(QStringLiteral("select ID from khsj where LBBM like ") + like_contains(partner_category_code(code))
                       + QStringLiteral(" limit 1"))) {
        show_db_error(kTable, QStringLiteral("数据查询出错啦！"));
        return;
    }
    if (partners.next()) {
        show_message(QStringLiteral("此类别下还有客户资料,不能删除!"));
        return;
    }
    partners.close();
    if (!ask_question(QStringLiteral("确定删除选定的类别名称吗？")))
        return;
    if (!write_in_transaction(kTreeTable, QStringLiteral("数据删除出错啦！"), [&] {
            return g_database.execute(QStringLiteral("delete from khlbsj where XMBH=?"), {code});
        }))
        return;
    // loading_tree_ is set so that a current-item change caused by removing the node does not
    // reload the list.
    loading_tree_ = true;
    delete item;
    loading_tree_ = false;
}

void PartnerListWindow::move_category_up()
{
    move_category(-1);
}

void PartnerListWindow::move_category_down()
{
    move_category(1);
}

void PartnerListWindow::move_category(int step)
{
    const QString code = current_category_code();
    if (!is_category(code))
        return;
    move_tree_item(kTreeTable, code, step);
    // The moved category stays highlighted because reload_partner_tree reselects it by code.
    reload_partner_tree();  // the moved category stays highlighted
}

void PartnerListWindow::move_partner_category()
{
    const QString code = current_category_code();
    if (!is_category(code))
        return;
    // The tree is reloaded after the dialog whatever was chosen there.
    open_category_move(kTreeTable, code);
    reload_partner_tree();
}

void PartnerListWindow::move_partners_to_category()
{
    QStringList ids;
    {
        // The wait cursor covers only the gathering of IDs, not the dialog.
        WaitCursor wait;
        QList<int> rows;
        for (const QModelIndex& index : grid_->selectionModel()->selectedRows())
            if (index.row() >= 1)
                rows << index.row();
        // Rows are sorted so the IDs follow display order, not the order they were selected in;
        // row 0 is skipped.
        std::sort(rows.begin(), rows.end());
        for (int row : rows)
            ids << grid_->cell_text(row, grid_->last_column());
    }
    if (ids.isEmpty())
        return;
    // The dialog reads its input from these globals, so they are set before it opens.
    g_move_ids = ids;
    g_move_tree_table = kTreeTable;
    g_move_mode = current_category_code();
    open_window(QStringLiteral("MoveToDialog"), WindowMode::Modal);
    // The current category is listed again afterwards, so moved partners leave it or appear in it.
    list_category_partners();
}

void PartnerListWindow::open_column_layout()
{
    // The dialog reads which column set to edit from these globals.
    g_column_layout_key = kTable;
    g_column_layout_kind_id = column_set_key(kTable);
    open_window(QStringLiteral("ColumnLayoutDialog"), WindowMode::Modal);
    // The same condition and page are reloaded, so the new columns show without losing the page.
    load_list(g_partner_list_condition, g_partner_list_offset);
}

void PartnerListWindow::store_partner_splitter(int position)
{
    // Clamped and applied: a drag to 20 is saved as 33. With panes of 200 and 780, the sizes
    // become 33 and 947.
    const int left = std::max(position, kPartnerSplitterMinimum);
    write_ini(g_config_path, kIniSection, kIniSplitter, QString::number(left));
    const QList<int> sizes = splitter_->sizes();
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : width();
    splitter_->setSizes({left, std::max(1, total - left)});
}

void register_partner_list_window()
{
    // Each request builds a new window; the constructor then makes it the open instance.
    register_window(QStringLiteral("PartnerListWindow"),
                    [](const WindowRequest&) { return new PartnerListWindow; });
}
