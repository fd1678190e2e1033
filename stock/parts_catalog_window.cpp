/*
 * A docked window that browses parts: a category tree on the left and a paged grid on the right.
 * Making a node current stores that category's condition in condition_ and shows page 0. The quick
 * and keyword searches replace condition_ the same way, and paging moves offset_ by the page size.
 * Context menus change categories in pjlbsj and reload the tree, or act on the selected part.
 * Editing hands the part ID to PartEditWindow through g_part_edit_id and the mode tag. A static
 * guarded pointer lets that editor find the open catalogue and refresh its row.
 */
#include "stock/parts_catalog_window.h"

#include "app_frame/category_tree_menu.h"
#include "app_frame/code_tree.h"
#include "app_frame/column_definition.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/move_to_dialog.h"
#include "app_frame/paged_list.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "stock/indexed_toolbar.h"
#include "stock/master_records.h"
#include "stock/part_records.h"
#include "storage/database.h"
#include "storage/record_update.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

// The shared print preview of list grids comes with the partner windows.
namespace {

const QString kParts = QStringLiteral("pjsj");
const QString kCategories = QStringLiteral("pjlbsj");
const QString kRootName = QStringLiteral("配件资料中心");

// The QPointer becomes null when the window is destroyed, so instance() never returns a dead
// window.
QPointer<PartsCatalogWindow>& open_catalogue()
{
    static QPointer<PartsCatalogWindow> window;
    return window;
}

// The header sort's direction: 0 at program start, flipped by every sort.
int g_part_sort_direction = 0;

// Only non-empty codes of 1 or more are stored categories; the root's -1 is not one.
bool is_category(const QString& code)
{
    return !code.isEmpty() && text_to_number(code) >= 1;
}

} // namespace

PartsCatalogWindow::PartsCatalogWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PartsCatalogWindow"));
    setWindowTitle(QStringLiteral("配件数据资料"));
    open_catalogue() = this;

    // Left: the category tree.
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("选择夹1"));
    tree_ = new CodeTreeWidget;
    tree_->setObjectName(QStringLiteral("树形框_类别"));
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    tree_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    tabs->addTab(tree_, QStringLiteral("配件浏览"));

    // Right: toolbar and quick search, keyword search, list, paging.
    toolbar_ = make_indexed_toolbar(this, {nullptr, u" 新增 ", u" 修改 ", u" 删除", nullptr, u"导出", u"打印"},
                                    [this](int index) { run_part_toolbar(index); });
    quick_search_ = new QLineEdit;
    quick_search_->setObjectName(QStringLiteral("编辑框_搜索"));
    quick_search_->setPlaceholderText(QStringLiteral("快速搜索"));
    quick_search_->setMaximumWidth(220);
    auto* top = new QHBoxLayout;
    top->addWidget(toolbar_, 1);
    top->addWidget(quick_search_);

    auto* keyword_label = new QLabel(QStringLiteral("关键字搜索:"));
    keyword_label->setObjectName(QStringLiteral("标签_关键字"));
    keyword_ = new QLineEdit;
    keyword_->setObjectName(QStringLiteral("编辑框2"));
    auto* find = new QPushButton(QStringLiteral("查找"));
    find->setObjectName(QStringLiteral("配件查找"));
    in_category_ = new QCheckBox(QStringLiteral("在当前选中的类别中查询"));
    in_category_->setObjectName(QStringLiteral("选择框_当前类别"));
    include_stopped_ = new QCheckBox(QStringLiteral("包含已停用状态"));
    include_stopped_->setObjectName(QStringLiteral("选择框_已停用"));
    auto* search_row = new QHBoxLayout;
    search_row->addWidget(keyword_label);
    search_row->addWidget(keyword_, 1);
    search_row->addWidget(find);
    search_row->addWidget(in_category_);
    search_row->addWidget(include_stopped_);

    grid_ = new DataGrid;
    grid_->setObjectName(QStringLiteral("高级表格1"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    grid_->verticalHeader()->hide();

    page_label_ = new QLabel;
    page_label_->setObjectName(QStringLiteral("标签_信息"));
    previous_ = new QPushButton(QStringLiteral("上页"));
    previous_->setObjectName(QStringLiteral("上页"));
    next_ = new QPushButton(QStringLiteral("下页"));
    next_->setObjectName(QStringLiteral("下页"));
    auto* paging = new QHBoxLayout;
    paging->addWidget(page_label_, 1);
    paging->addWidget(previous_);
    paging->addWidget(next_);

    auto* right = new QWidget;
    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->addLayout(top);
    right_layout->addLayout(search_row);
    right_layout->addWidget(grid_, 1);
    right_layout->addLayout(paging);

    auto* splitter = new QSplitter;
    splitter->setObjectName(QStringLiteral("分割条1"));
    splitter->addWidget(tabs);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 800});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter);

    // Menu "类别" of the tree.
    category_menu_ = new QMenu(QStringLiteral("类别"), this);
    auto add_item = [this](QMenu* menu, const QString& text, auto slot) {
        QAction* action = menu->addAction(text, this, slot);
        action->setObjectName(text);
        return action;
    };
    add_item(category_menu_, QStringLiteral("新增同级分类"), [this] { add_part_category(1); });
    add_item(category_menu_, QStringLiteral("新增下级分类"), [this] { add_part_category(2); });
    add_item(category_menu_, QStringLiteral("重命名"), [this] {
        if (QTreeWidgetItem* item = tree_->currentItem())
            tree_->editItem(item);
    });
    category_menu_->addSeparator();
    add_item(category_menu_, QStringLiteral("删除"), [this] { delete_part_category(); });
    category_menu_->addSeparator();
    add_item(category_menu_, QStringLiteral("刷新"), [this] { reload_part_category_tree(); });
    category_menu_->addSeparator();
    add_item(category_menu_, QStringLiteral("向上移动"), [this] { move_part_category_among_siblings(-1); });
    add_item(category_menu_, QStringLiteral("向下移动"), [this] { move_part_category_among_siblings(1); });
    add_item(category_menu_, QStringLiteral("移动..."), [this] { move_part_category(); });

    // Menu "配件" of the list.
    part_menu_ = new QMenu(QStringLiteral("配件"), this);
    add_item(part_menu_, QStringLiteral("添加配件"), [this] { add_part(); });
    add_item(part_menu_, QStringLiteral("修改属性"), [this] { edit_selected_part(); });
    add_item(part_menu_, QStringLiteral("删除配件"), [this] { delete_part(); });
    part_menu_->addSeparator();
    add_item(part_menu_, QStringLiteral("列配置"), [this] { open_column_layout(); });
    add_item(part_menu_, QStringLiteral("移动到..."), [this] { move_parts_to_categories(); });
    part_menu_->addSeparator();
    add_item(part_menu_, QStringLiteral("导出"), [this] { export_parts(); });
    add_item(part_menu_, QStringLiteral("打印"), [this] { print_parts(); });

    // Renaming from the tree is allowed only on stored categories; the root cannot be edited.
    tree_->begin_label_edit = [](QTreeWidgetItem* item) { return is_category(tree_item_code(item)); };
    tree_->end_label_edit = [this](QTreeWidgetItem* item, const QString& text) {
        return rename_part_category(item, text);
    };
    // Every change of the current node lists that node's parts.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { list_category_parts(); });
    connect(tree_, &QWidget::customContextMenuRequested, this, [this] {
        prepare_category_menu();
        category_menu_->popup(QCursor::pos());
    });
    connect(quick_search_, &QLineEdit::returnPressed, this, [this] { quick_search_parts(); });
    connect(keyword_, &QLineEdit::returnPressed, this, [this] { search_parts(); });
    connect(find, &QPushButton::clicked, this, [this] { search_parts(); });
    connect(previous_, &QPushButton::clicked, this, [this] { show_previous_page(); });
    connect(next_, &QPushButton::clicked, this, [this] { show_next_page(); });
    connect(grid_, &QWidget::customContextMenuRequested, this, [this] { part_menu_->popup(QCursor::pos()); });
    connect(grid_, &DataGrid::double_clicked, this, [this] { edit_selected_part(); });
    connect(grid_, &DataGrid::header_clicked, this, [this](int column) { sort_by_column(column); });

    // Created.
    dock_page(this);
    // Loading the tree makes a node current, which fills the grid for the first time.
    reload_part_category_tree();
}

PartsCatalogWindow::~PartsCatalogWindow() = default;

PartsCatalogWindow* PartsCatalogWindow::instance()
{
    return open_catalogue();
}

QAction* PartsCatalogWindow::category_action(const QString& text) const
{
    return category_menu_->findChild<QAction*>(text);
}

QString PartsCatalogWindow::current_category_code() const
{
    return current_tree_code(tree_);
}

void PartsCatalogWindow::reload_part_category_tree()
{
    // The current code is kept so that the same node can be selected again after the tree is
    // rebuilt.
    const QString remembered = current_category_code();
    {
        const QSignalBlocker quiet(tree_);
        load_code_tree(kCategories, tree_, {kRootName}, {-1}, {4});
        tree_->expandAll();
        // Clearing the current item while the signals are blocked makes the later setCurrentItem a
        // real change, so it emits and lists exactly once.
        tree_->setCurrentItem(nullptr);
    }
    QTreeWidgetItem* item = remembered.isEmpty() ? nullptr : find_tree_item(tree_, remembered);
    if (!item) {
        QTreeWidgetItem* root = tree_->topLevelItem(0);
        // The first category, or the root (every part) while there is none.
        item = root && root->childCount() > 0 ? root->child(0) : root;
    }
    if (item)
        tree_->setCurrentItem(item);  // lists its parts
}

void PartsCatalogWindow::list_category_parts()
{
    const QString code = current_category_code();
    // Nothing is listed when no node is current.
    if (code.isEmpty())
        return;
    condition_ = category_parts_condition(code);
    // The caption kept here is the condition line print_parts later prints.
    keep_list_condition(grid_, print_condition({{QStringLiteral("类别"), current_tree_caption(tree_)}}));
    show_page(0);
}

void PartsCatalogWindow::show_page(int offset)
{
    WaitCursor wait;
    QString condition = condition_;
    // A negative result leaves offset_ at the last page that loaded.
    const int shown = load_paged_grid(g_database, kParts, grid_, condition, fields_, {}, offset, previous_, next_,
                                      page_label_);
    if (shown >= 0)
        offset_ = shown;
    widen_column_to_texts(grid_, static_cast<int>(fields_.indexOf(QStringLiteral("MC"))));  // names shown whole
}

void PartsCatalogWindow::quick_search_parts()
{
    condition_ = quick_search_condition(quick_search_->text());
    keep_list_condition(grid_, print_condition({{QStringLiteral("快速搜索"), quick_search_->text()}}));
    show_page(0);
    // Focus returns to the box so the next search can be typed at once.
    quick_search_->setFocus();
}

void PartsCatalogWindow::search_parts()
{
    condition_ = keyword_search_condition(keyword_->text(), current_category_code(), in_category_->isChecked(),
                                          include_stopped_->isChecked());
    keep_list_condition(grid_, print_condition({{QStringLiteral("类别"), in_category_->isChecked()
                                                                         ? current_tree_caption(tree_)
                                                                         : QString()},
                                                {QStringLiteral("关键字"), keyword_->text()},
                                                {QString(), print_value(include_stopped_)}}));
    show_page(0);
}

void PartsCatalogWindow::show_previous_page()
{
    // Paging moves by the effective page size from the offset of the page currently shown.
    show_page(offset_ - effective_page_size());
}

void PartsCatalogWindow::show_next_page()
{
    show_page(offset_ + effective_page_size());
}

void PartsCatalogWindow::prepare_category_menu()
{
    WaitCursor wait;
    const auto action = [this](const QString& text) { return category_action(text); };
    QTreeWidgetItem* item = tree_->currentItem();
    const QString code = item ? tree_item_code(item) : QString();
    const bool category = is_category(code);  // false without a node
    enable_category_menu(action, item, category);
    // Sibling moves need a stored category that has a parent. category is only true for a
    // non-empty code, so item is never null here.
    if (!category || !item->parent())
        return;
    // The node's sort order PX is read from its pjlbsj row and decides which sibling moves
    // enable_sibling_moves allows.
    const double order = text_to_number(read_field_by_key(kCategories, QStringLiteral("PX"), code, QStringLiteral("XMBH")));
    enable_sibling_moves(action, kCategories, order, tree_item_code(item->parent()), QStringLiteral("数据查询出错啦！"));
}

bool PartsCatalogWindow::rename_part_category(QTreeWidgetItem* item, const QString& name)
{
    // An empty name, or a node that is not a stored category, is refused without touching the
    // database.
    if (!item || name.isEmpty() || !is_category(tree_item_code(item)))
        return false;
    return update_stored_record(QStringLiteral("update pjlbsj set MC=? where XMBH=?"), {name, tree_item_code(item)},
                                QString(), QString());
}

void PartsCatalogWindow::add_part_category(int mode)
{
    add_tree_category(kCategories, tree_, mode);
}

// A category is deleted only when it exists, is not the root, has no child categories and has no
// part filed under it. The operator must also confirm.
void PartsCatalogWindow::delete_part_category()
{
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item) {
        show_message(QStringLiteral("请先选择类别名称"));
        return;
    }
    const QString code = tree_item_code(item);
    if (!is_category(code))
        return;  // the root is no stored category
    if (item->childCount() > 0) {
        show_message(QStringLiteral("此类别下还有子类别,不能删除!"));
        return;
    }
    RecordSet rs;
    // The key is escaped for LIKE and searched anywhere in LBBM; limit 1 is enough, because only
    // whether any part exists matters.
    if (!rs.open(QStringLiteral("select ID from pjsj where LBBM like ? escape '\\' limit 1"),
                 {QLatin1Char('%') + like_escape(part_category_key(code)) + QLatin1Char('%')})) {
        show_db_error(kParts, QStringLiteral("数据查询出错啦！"));
        return;
    }
    if (rs.next()) {
        show_message(QStringLiteral("此类别下还有配件资料,不能删除!"));
        return;
    }
    rs.close();
    if (!ask_question(QStringLiteral("确定删除选定的类别名称吗？"), QString(), QuestionButtons::YesNo, this))
        return;
    if (!g_database.execute(QStringLiteral("delete from pjlbsj where XMBH=?"), {code})) {
        show_db_error(kCategories, QStringLiteral("数据删除出错啦！"));
        return;
    }
    // The node is removed locally instead of reloading the tree.
    delete item;
}

void PartsCatalogWindow::move_part_category_among_siblings(int step)
{
    const QString code = current_category_code();
    if (!is_category(code))
        return;
    // The tree is reloaded afterwards; because the code is remembered, the moved node stays
    // current.
    move_tree_item(kCategories, code, step);
    reload_part_category_tree();  // the moved node stays current
}

void PartsCatalogWindow::move_part_category()
{
    const QString code = current_category_code();
    if (!is_category(code))
        return;
    // The move dialog is given its mode, the node's code and the tree table through globals set
    // before it opens.
    g_move_mode = QStringLiteral("树");
    g_move_ids = QStringList{code};
    g_move_tree_table = kCategories;
    {
        MoveToDialog dialog(this);
        dialog.exec();
    }
    reload_part_category_tree();
}

void PartsCatalogWindow::move_parts_to_categories()
{
    const QList<QTableWidgetSelectionRange> ranges = grid_->selectedRanges();
    // Row 0 is never taken as a part, the same as in current_part_id.
    if (grid_->currentRow() < 1 || ranges.isEmpty())
        return;
    int first = ranges.first().topRow();
    int last = ranges.first().bottomRow();
    // The IDs span from the lowest selected top row to the highest bottom row. With ranges 3–5 and
    // 7–8, rows 3 to 8 are taken.
    for (const QTableWidgetSelectionRange& r : ranges) {
        first = std::min(first, r.topRow());
        last = std::max(last, r.bottomRow());
    }
    if (first < 1)
        return;
    g_move_ids.clear();
    for (int row = first; row <= last; ++row)
        g_move_ids << grid_->cell_text(row, grid_->last_column());
    g_move_tree_table = kCategories;
    g_move_mode = QStringLiteral("格");
    {
        MoveToDialog dialog(this);
        dialog.exec();
    }
    // The list is rebuilt so that moved parts leave or join the current category.
    list_category_parts();
}

QString PartsCatalogWindow::current_part_id() const
{
    const int row = grid_->currentRow();
    // The ID lives in the last column; row 0 or no current row gives an empty ID.
    return row < 1 ? QString() : grid_->cell_text(row, grid_->last_column());
}

void PartsCatalogWindow::add_part()
{
    // The editor treats an empty global ID as a new part.
    g_part_edit_id.clear();
    open_window(QStringLiteral("PartEditWindow"), WindowMode::Modal, QStringLiteral("新增"));
}

void PartsCatalogWindow::edit_selected_part()
{
    const QString id = current_part_id();
    if (id.isEmpty())
        return;
    g_part_edit_id = id;
    open_window(QStringLiteral("PartEditWindow"), WindowMode::Modal, QStringLiteral("修改"));
}

void PartsCatalogWindow::delete_part()
{
    const QString id = current_part_id();
    if (id.isEmpty())
        return;
    // The list is only refreshed when delete_master_record reports success.
    if (delete_master_record(kParts, QStringLiteral("PJID"), id))
        list_category_parts();
}

void PartsCatalogWindow::open_column_layout()
{
    // The column dialog learns which list to configure through these globals.
    g_column_layout_key = kParts;
    g_column_layout_kind_id = column_set_key(kParts);
    open_window(QStringLiteral("ColumnLayoutDialog"), WindowMode::Modal);
}

void PartsCatalogWindow::export_parts()
{
    export_grid_to_excel(grid_, this);
}

void PartsCatalogWindow::print_parts()
{
    show_grid_print_preview(grid_, {windowTitle(), kept_list_condition(grid_), page_label_->text()}, this);
}

void PartsCatalogWindow::sort_by_column(int column)
{
    // Column 0, and a grid with fewer than two rows, are not sorted.
    if (column <= 0 || grid_->rowCount() < 2)
        return;
    // The direction comes from the shared flag: the first sort passes false, the next true, and so
    // on, alternating on every sort whatever column is clicked.
    sort_grid_rows(grid_, column, grid_->column_type(column), false, g_part_sort_direction == 1, 1);
    g_part_sort_direction = g_part_sort_direction == 0 ? 1 : 0;
    grid_->setFocus();
}

void PartsCatalogWindow::run_part_toolbar(int index)
{
    switch (index) {
    case 1: add_part(); break;
    case 2: edit_selected_part(); break;
    case 3: delete_part(); break;
    case 5: export_parts(); break;
    case 6: print_parts(); break;
    default: break;
    }
}

void PartsCatalogWindow::refresh_part_row(const QString& id, const QString& mode)
{
    // Before the first page has loaded, fields_ is empty and there is no row to refresh.
    if (fields_.isEmpty())
        return;  // no list laid out yet
    // The mode tells refresh_grid_row whether to treat the part as a new row or a changed one.
    refresh_grid_row(g_database, kParts, grid_, fields_, id, mode, nullptr, page_label_);
}

void register_parts_catalog_window()
{
    // Each request builds a new window, which becomes the one instance() returns.
    register_window(QStringLiteral("PartsCatalogWindow"), [](const WindowRequest&) { return new PartsCatalogWindow; });
}
