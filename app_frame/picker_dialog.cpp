/*
 * A modal dialog lists the records of the table named by a list key and returns the key of the
 * chosen row. The constructor builds the widgets and then set_up_picker lays out the columns,
 * titles and filters for that key and runs the first search. search_picker_list fills the grid
 * from run_picker_search, using both the session globals and the widgets. A choice is left in
 * g_picker_result. For parts in fill mode, each choice is also pushed into the order and stock
 * grids registered through set_picker_order_target and set_picker_stock_target. The destructor
 * clears the filter and class globals, so a caller sets them before each run_picker.
 */
#include "app_frame/picker_dialog.h"

#include "app_frame/code_tree.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/dictionary_entry.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/module_registry.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// A function-local static, filled by set_picker_order_target, that lives for the rest of the
// program.
PickerGridTarget& order_target()
{
    static PickerGridTarget target;
    return target;
}

PickerGridTarget& stock_target()
{
    static PickerGridTarget target;
    return target;
}

// A target without a window callback counts as not open.
QWidget* open_window_of(const PickerGridTarget& target)
{
    return target.window ? target.window() : nullptr;
}

// The ini section and key under which the close-after-pick choice is remembered.
const QString kSection = QStringLiteral("选择");
const QString kCloseKey = QStringLiteral("选择后关闭");

}  // namespace

void set_picker_order_target(PickerGridTarget target)
{
    order_target() = std::move(target);
}

void set_picker_stock_target(PickerGridTarget target)
{
    stock_target() = std::move(target);
}

PickerDialog::PickerDialog(const QString& list_key, QWidget* parent) : QDialog(parent), list_key_(list_key)
{
    setWindowTitle(QStringLiteral("请选择"));
    // run_picker keeps the dialog on the stack, so deleting it on close would delete it twice.
    setAttribute(Qt::WA_DeleteOnClose, false);
    build();
    set_up_picker();
}

PickerDialog::~PickerDialog()
{
    g_picker_filter_2.clear();
    g_picker_filter_1.clear();
    g_picker_class.clear();
}

void PickerDialog::build()
{
    resize(720, 460);  // a partner list shows every column
    auto* base = new QFrame(this);
    base->setObjectName(QStringLiteral("外形框底"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(base);
    auto* column = new QVBoxLayout(base);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    top_band_ = new QFrame(base);
    top_band_->setObjectName(QStringLiteral("外形框1"));
    // A click on the band hides the floating tree (see eventFilter).
    top_band_->installEventFilter(this);
    auto* band = new QGridLayout(top_band_);
    band->setContentsMargins(2, 2, 2, 2);
    search_box_ = new QLineEdit(top_band_);
    search_box_->setObjectName(QStringLiteral("编辑框_搜索选择"));
    search_box_->setPlaceholderText(kPickerPlaceholder);
    search_box_->installEventFilter(this);
    search_button_ = new QPushButton(QStringLiteral("搜索数据"), top_band_);
    search_button_->setObjectName(QStringLiteral("超级按钮_搜索选择"));
    search_button_->setAutoDefault(false);
    // The search box spans columns 0 to 6 and the button sits in column 7; the second row uses
    // columns 0 to 6.
    band->addWidget(search_box_, 0, 0, 1, 7);
    band->addWidget(search_button_, 0, 7);
    category_label_ = new QLabel(QStringLiteral("自分类："), top_band_);
    category_box_ = new QLineEdit(top_band_);
    category_box_->setObjectName(QStringLiteral("类别编辑框"));
    category_box_->setReadOnly(true);
    drop_button_ = new QToolButton(top_band_);
    drop_button_->setObjectName(QStringLiteral("图形按钮_下拉"));
    drop_button_->setArrowType(Qt::DownArrow);
    class_label_ = new QLabel(QStringLiteral("分类："), top_band_);
    class_combo_ = new QComboBox(top_band_);
    class_combo_->setObjectName(QStringLiteral("组合框_类别"));
    brand_label_ = new QLabel(QStringLiteral("品牌："), top_band_);
    brand_combo_ = new QComboBox(top_band_);
    brand_combo_->setObjectName(QStringLiteral("组合框_品牌"));
    band->addWidget(category_label_, 1, 0);
    band->addWidget(category_box_, 1, 1);
    band->addWidget(drop_button_, 1, 2);
    band->addWidget(class_label_, 1, 3);
    band->addWidget(class_combo_, 1, 4);
    band->addWidget(brand_label_, 1, 5);
    band->addWidget(brand_combo_, 1, 6);
    column->addWidget(top_band_);

    auto* list_frame = new QFrame(base);
    list_frame->setObjectName(QStringLiteral("外形框列表"));
    auto* list_layout = new QVBoxLayout(list_frame);
    list_layout->setContentsMargins(1, 0, 1, 0);
    grid_ = new DataGrid(list_frame);
    grid_->setObjectName(QStringLiteral("高级表格1"));
    list_layout->addWidget(grid_);
    column->addWidget(list_frame, 1);

    auto* bottom = new QHBoxLayout;
    close_box_ = new QCheckBox(QStringLiteral("选择后关闭"), base);
    close_box_->setObjectName(QStringLiteral("选择框1"));
    count_label_ = new QLabel(base);
    count_label_->setObjectName(QStringLiteral("标签5"));
    toolbar_ = new QToolBar(base);
    toolbar_->setObjectName(QStringLiteral("工具条选择"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The empty caption becomes a separator, so each index passed to toolbar_clicked is the
    // position in this list: 0 is 新增 and 3 is 选择.
    const QStringList captions = {QStringLiteral(" 新增 "), QString(), QStringLiteral(" 修改 "), QStringLiteral(" 选择")};
    for (int i = 0; i < captions.size(); ++i) {
        QAction* action = captions[i].isEmpty() ? toolbar_->addSeparator() : toolbar_->addAction(captions[i]);
        if (!captions[i].isEmpty())
            connect(action, &QAction::triggered, this, [this, i] { toolbar_clicked(i); });
    }
    bottom->addWidget(close_box_);
    bottom->addWidget(count_label_, 1);
    bottom->addWidget(toolbar_);
    column->addLayout(bottom);
    column->addSpacing(10);

    // The drop-down tree floats over the list under the category box.
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("树型框_下拉"));
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);  // the tree only chooses
    tree_->hide();
    tree_->installEventFilter(this);

    connect(search_button_, &QPushButton::clicked, this, &PickerDialog::search_picker_list);
    connect(search_box_, &QLineEdit::returnPressed, this, &PickerDialog::search_picker_list);
    connect(drop_button_, &QToolButton::clicked, this, &PickerDialog::toggle_tree);
    connect(tree_, &QTreeWidget::itemClicked, this, [this] { choose_picker_category(); });
    connect(grid_, &DataGrid::double_clicked, this, [this] { return_picker_selection(); });
    connect(grid_, &DataGrid::header_clicked, this, &PickerDialog::header_clicked);
    // clicked fires only on a user click, so the settings made in code with setChecked do not
    // rewrite the ini file.
    connect(close_box_, &QCheckBox::clicked, this, [this] { save_close_after_pick(); });
}

// A zero-width, untitled last column is added. It holds each row's key, which
// return_picker_selection reads as the result and pick_into tests for an empty row. A band taller
// than 28, such as 56, shows the category row; class and brand visibility are left to the caller.
void PickerDialog::lay_out_list(int top_band_height, const QList<int>& widths, const QStringList& titles)
{
    set_up_grid(grid_, 22, 1, QList<int>(widths) << 0, QStringList(titles) << QString());
    top_band_->setFixedHeight(top_band_height);
    const bool second_row = top_band_height > 28;
    for (QWidget* w : {static_cast<QWidget*>(category_label_), static_cast<QWidget*>(category_box_),
                       static_cast<QWidget*>(drop_button_)})
        w->setVisible(second_row);
}

// The item chosen last time is found again by its position in g_picker_tree_item. An index out of
// range leaves no item, and choose_picker_category then clears the category box.
void PickerDialog::load_tree(const QString& table, const QStringList& root_texts, const QList<qint64>& root_data)
{
    tree_->clear();
    load_code_tree(table, tree_, root_texts, root_data, {4});
    const QList<QTreeWidgetItem*> items = tree_items_in_order(tree_);
    tree_->setCurrentItem(g_picker_tree_item >= 0 && g_picker_tree_item < items.size() ? items[g_picker_tree_item]
                                                                                       : nullptr);
    choose_picker_category();
}

// The result is cleared first, so a dialog closed without a pick returns empty. The optional
// widgets are hidden and both combos are filled before the branch for the key shows or sizes what
// that list needs.
void PickerDialog::set_up_picker()
{
    g_picker_result.clear();
    top_band_->setFixedHeight(28);
    search_box_->clear();
    for (QWidget* w : {static_cast<QWidget*>(category_label_), static_cast<QWidget*>(class_combo_),
                       static_cast<QWidget*>(class_label_), static_cast<QWidget*>(close_box_),
                       static_cast<QWidget*>(brand_label_), static_cast<QWidget*>(brand_combo_)})
        w->hide();
    {
        // The box defaults to checked without emitting signals.
        const QSignalBlocker block(close_box_);
        close_box_->setChecked(true);
    }

    fill_rights_filtered_combo(QStringLiteral("sysinfo"), class_combo_, QStringLiteral("BH='9998'"));
    // The 全部 entry, with data 0, is added only when there are at least four classes; the first
    // entry is then selected.
    if (class_combo_->count() >= 4)
        class_combo_->insertItem(0, QStringLiteral("全部"), 0);
    class_combo_->setCurrentIndex(class_combo_->count() > 0 ? 0 : -1);
    fill_combo(QStringLiteral("dqpp"), brand_combo_, QStringLiteral("MC"),
               QStringLiteral("MC like '%%' ORDER BY SH DESC "));
    // A blank first brand with data 0 is selected by default.
    brand_combo_->insertItem(0, QString(), 0);
    brand_combo_->setCurrentIndex(0);

    // This text becomes the title of the fourth column of the part list.
    if (g_picker_quantity_mode.isEmpty())
        g_picker_quantity_mode = QStringLiteral("新件数量");

    const QString& key = list_key_;
    const QList<int> code_name = {70, 140};
    const QStringList code_name_titles = {QStringLiteral("编号"), QStringLiteral("名称")};
    if (key == QStringLiteral("khsj")) {
        setWindowTitle(QStringLiteral("请选择－可以按编号，名称，电话，地址模糊查找"));
        lay_out_list(56, {90, 180, 70, 70, 100, 172},
                     {QStringLiteral("编号"), QStringLiteral("单位名称"), QStringLiteral("应收金额"),
                      QStringLiteral("应付金额"), QStringLiteral("电话"), QStringLiteral("地址")});
        load_tree(QStringLiteral("khlbsj"), {QStringLiteral("所有分类"), QStringLiteral("维修自分类")}, {-1, -6});
    } else if (key == QStringLiteral("ygsj")) {
        lay_out_list(28, {70, 150}, {QStringLiteral("编号"), QStringLiteral("姓名")});
        category_box_->setEnabled(false);
        drop_button_->setEnabled(false);
    } else if (key == QStringLiteral("pjsj")) {
        QString caption = QStringLiteral("请选择－可以按编号，专用号，名称，型号模糊查找");
        // When the staff and warehouse filters pass is_positive_text, their names are appended,
        // giving for example "…查找<staff name><warehouse name>".
        if (is_positive_text(g_picker_filter_1))
            caption += QLatin1Char('<')
                       + read_field_by_key(QStringLiteral("ygsj"), QStringLiteral("MC"), g_picker_filter_1)
                       + QLatin1Char('>');
        if (is_positive_text(g_picker_filter_2))
            caption += QLatin1Char('<')
                       + read_field_by_key(QStringLiteral("kfsj"), QStringLiteral("MC"), g_picker_filter_2)
                       + QLatin1Char('>');
        setWindowTitle(caption);
        QList<int> widths{100, 180, 150, 70};
        QStringList titles{QStringLiteral("编号"), QStringLiteral("配件名称"), QStringLiteral("型号"),
                           g_picker_quantity_mode};
        // In this mode a fifth column, 90 wide, shows the staff member's holding beside the stock.
        if (g_picker_quantity_mode == kPickerOrderStockMode) {
            // The staff member's holding beside the warehouse's stock, named.
            widths << 90;
            titles << picker_holding_title(
                read_field_by_key(QStringLiteral("ygsj"), QStringLiteral("MC"), g_picker_filter_1));
        }
        lay_out_list(56, widths, titles);
        for (QWidget* w : {static_cast<QWidget*>(class_label_), static_cast<QWidget*>(class_combo_),
                           static_cast<QWidget*>(brand_label_), static_cast<QWidget*>(brand_combo_)})
            w->show();
        load_tree(QStringLiteral("pjlbsj"), {QStringLiteral("配件资料中心")}, {-1});
        // Only in fill mode is the box shown and reloaded from the ini, where 真 means checked;
        // otherwise it stays hidden and checked.
        if (g_picker_fill_grid == 1) {
            close_box_->show();
            const QSignalBlocker block(close_box_);
            close_box_->setChecked(read_ini(g_config_path, kSection, kCloseKey) == QStringLiteral("真"));
        }
        // The dialog sits 300 pixels right of the open stock window and keeps its own height on
        // screen.
        if (QWidget* stock = open_window_of(stock_target()))
            move(stock->x() + 300, y());
        // The current check state is written back to the ini even when the box is hidden.
        save_close_after_pick();
    } else if (key == QStringLiteral("kjkm")) {
        setWindowTitle(QStringLiteral("请选择...帐户信息"));
        lay_out_list(28, {70, 210}, {QStringLiteral("编号"), QStringLiteral("帐户名")});
        // Action 0 is 新增, so accounts cannot be added from here.
        toolbar_->actions().at(0)->setEnabled(false);
    } else if (key == QStringLiteral("dqxh")) {
        setWindowTitle(QStringLiteral("请选择...电器型号"));
        lay_out_list(28, {70, 110, 110, 78},
                     {QStringLiteral("编号"), QStringLiteral("品牌"), QStringLiteral("类别"), QStringLiteral("型号")});
    } else if (key == QStringLiteral("dqpp")) {
        setWindowTitle(QStringLiteral("请选择...厂家品牌"));
        lay_out_list(28, code_name, code_name_titles);
    } else if (key == QStringLiteral("dqlb")) {
        setWindowTitle(QStringLiteral("请选择...电器类别"));
        lay_out_list(28, code_name, code_name_titles);
    } else if (key == QStringLiteral("wxxm") || key == QStringLiteral("6402") || key == QStringLiteral("6051")
               || key == QStringLiteral("jcxx")) {
        static const QHash<QString, QString> captions = {
            {QStringLiteral("wxxm1010"), QStringLiteral("请选择...报修故障")},
            {QStringLiteral("wxxm1015"), QStringLiteral("请选择...故障原因")},
            {QStringLiteral("wxxm1030"), QStringLiteral("请选择...故障现象")},
            {QStringLiteral("wxxm1020"), QStringLiteral("请选择...维修措施")},
            {QStringLiteral("6402"), QStringLiteral("请选择...支出类别")},
            {QStringLiteral("6051"), QStringLiteral("请选择...收入类别")},
            {QStringLiteral("jcxx2035"), QStringLiteral("请选择...附件信息")}};
        // The key itself is tried first, then the key joined with g_picker_class: wxxm with class
        // 1010 looks up wxxm1010 and gives 请选择...报修故障. With no match the title stays 请选择.
        const QString caption =
            captions.value(key, captions.value(key + g_picker_class));
        if (!caption.isEmpty())
            setWindowTitle(caption);
        lay_out_list(28, {100, 300},
                     {key == QStringLiteral("jcxx") ? QStringLiteral("No") : QStringLiteral("编号"),
                      QStringLiteral("名称")});
    } else if (key == QStringLiteral("ts")) {
        lay_out_list(28, {120, 150, 100}, {QStringLiteral("单号"), QStringLiteral("姓名"), QStringLiteral("电话")});
    }
    // Every key, including one matched by no branch (which gets no layout), ends with a search.
    search_picker_list();
}

void PickerDialog::search_picker_list()
{
    WaitCursor wait;
    // Only row 0 is kept before the new rows are appended after it.
    grid_->setRowCount(1);
    count_label_->clear();
    // The global inputs are taken first, then the widget values override the text, category, class
    // and brand. The category comes from the tag property set by choose_picker_category.
    PickerSearchInput input = picker_input_from_globals(list_key_);
    input.text = search_box_->text();
    input.category = category_box_->property("tag").toString();
    input.class_index = class_combo_->currentIndex();
    input.class_text = class_combo_->currentText();
    input.brand = brand_combo_->currentData().toString();
    const PickerSearchResult result = run_picker_search(input);
    for (const QStringList& cells : result.rows)
        grid_->set_row_texts(grid_->append_row(), cells);
    grid_->set_read_only(0, 0, grid_->last_row(), grid_->last_column());
    // The count uses the grid's row count, row 0 included, and whether the search reported more
    // rows.
    count_label_->setText(picker_count_text(grid_->rowCount(), result.more));
}

// This needs an open window plus both the grid and put_part callbacks; otherwise it returns false.
// It moves to column 1 of the current row, hands over the result, and stops if the box is checked
// or put_part moved the current row. Otherwise it moves to the first row from 1 whose key column
// is empty. A row is appended when no row is free or the free row is one of the last two. For
// example, with last row 10 and free row 9, a row is added and row 9 stays current.
bool PickerDialog::pick_into(const PickerGridTarget& target)
{
    if (!open_window_of(target) || !target.grid || !target.put_part)
        return false;
    DataGrid* grid = target.grid();
    if (!grid)
        return false;
    const int row = grid->currentRow();
    grid->setCurrentCell(row, 1);
    target.put_part(g_picker_result);
    if (close_box_->isChecked() || grid->currentRow() != row)
        return true;
    // The next pick goes onto the first data row that holds no part yet.
    int free_row = -1;
    for (int k = 1; k <= grid->last_row(); ++k) {
        if (grid->cell_text(k, grid->last_column()).isEmpty()) {
            free_row = k;
            break;
        }
    }
    if (free_row >= 0)
        grid->setCurrentCell(free_row, 1);
    if (free_row < 0 || free_row >= grid->last_row() - 1) {
        const int added = grid->append_row();
        if (free_row < 0)
            grid->setCurrentCell(added, 1);
    }
    return true;
}

void PickerDialog::return_picker_selection()
{
    const int row = grid_->currentRow();
    // Row 0 and no selection (-1) are ignored.
    if (row <= 0)
        return;
    g_picker_result = grid_->cell_text(row, grid_->last_column());
    // Fill mode tries both grids. It closes only when the box is checked and visible; unchecked,
    // the dialog stays open for further picks.
    if (list_key_ == QStringLiteral("pjsj") && g_picker_fill_grid == 1) {
        pick_into(order_target());
        pick_into(stock_target());
        if (close_box_->isChecked() && !close_box_->isHidden())
            accept();
        return;
    }
    accept();
}

void PickerDialog::choose_picker_category()
{
    QTreeWidgetItem* item = tree_->currentItem();
    category_box_->setText(item ? item->text(0) : QString());
    // The tag holds the item's code, which search_picker_list sends as the category.
    category_box_->setProperty("tag", item ? tree_item_code(item) : QString());
    tree_->hide();
    // Pending events, such as the repaint after hiding the tree, are handled before focus moves.
    QCoreApplication::processEvents();
    // The item's position is saved so that load_tree restores it in the next picker; this does not
    // search again.
    if (item)
        g_picker_tree_item = static_cast<int>(tree_items_in_order(tree_).indexOf(item));
    search_box_->setFocus();
}

void PickerDialog::save_close_after_pick()
{
    write_ini(g_config_path, kSection, kCloseKey,
              close_box_->isChecked() ? QStringLiteral("真") : QStringLiteral("假"));
}

void PickerDialog::toggle_tree()
{
    if (tree_->isVisible()) {
        tree_->hide();
        return;
    }
    const QPoint below = category_box_->mapTo(this, QPoint(0, category_box_->height()));
    // The tree opens under the category box, at least 220 wide and 240 high. Focus moves to it so
    // that losing focus hides it.
    tree_->setGeometry(below.x(), below.y(), std::max(category_box_->width(), 220), 240);
    tree_->show();
    tree_->raise();
    tree_->setFocus();
}

void PickerDialog::header_clicked(int column)
{
    // Column 0 and a grid with only row 0 are not sorted.
    if (column <= 0 || grid_->rowCount() < 2)
        return;
    // The running number of the dictionary list stays in place; in the other
    // lists column 0 is the record's code and moves with its row.
    const int first_column = list_key_ == QStringLiteral("jcxx") ? 1 : 0;
    sort_grid_rows(grid_, column, grid_->column_type(column), false, g_picker_sort_direction == 1, 1, std::nullopt,
                   first_column);
    QCoreApplication::processEvents();
    // The direction alternates on each click and is held in a global, so it carries over to the
    // next picker.
    g_picker_sort_direction = g_picker_sort_direction == 0 ? 1 : 0;
    grid_->setFocus();
}

// For each key, the editor's id is cleared and the editor opens modally tagged 新增; keys with no
// branch do nothing.
void PickerDialog::add_record()
{
    const QString& key = list_key_;
    const QString tag = QStringLiteral("新增");
    if (key == QStringLiteral("pjsj")) {
        g_part_edit_id.clear();
        open_window(QStringLiteral("PartEditWindow"), WindowMode::Modal, tag);
    } else if (key == QStringLiteral("khsj")) {
        g_partner_edit_id.clear();
        open_window(QStringLiteral("PartnerEditWindow"), WindowMode::Modal, tag);
    } else if (key == QStringLiteral("dqxh") || key == QStringLiteral("dqpp") || key == QStringLiteral("dqlb")) {
        g_appliance_edit_table = key;
        g_appliance_edit_id.clear();
        open_window(QStringLiteral("ApplianceModelEditWindow"), WindowMode::Modal, tag);
    } else if (key == QStringLiteral("6402") || key == QStringLiteral("6051")) {
        QString condition = QStringLiteral("BH =") + sql_text(key);
        const QString id = read_field_value(QStringLiteral("kjkm"), QStringLiteral("ID"), condition);
        if (id.isEmpty())
            return;  // the class row is missing; nothing to add a child to
        // The editor receives the class row's ID with a leading minus sign.
        g_subject_edit_id = QLatin1Char('-') + id;
        open_window(QStringLiteral("SubjectEditWindow"), WindowMode::Modal, tag);
    } else if (key == QStringLiteral("jcxx")) {
        add_dictionary_entry(g_picker_class, this);
    }
}

void PickerDialog::toolbar_clicked(int index)
{
    if (index == 0) {
        add_record();
        search_picker_list();  // the record just saved is listed at once
    } else if (index == 3) {
        {
            const QSignalBlocker block(close_box_);
            close_box_->setChecked(true);
        }
        QCoreApplication::processEvents();
        return_picker_selection();
    }
}

bool PickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == search_box_ && event->type() == QEvent::FocusIn
        && search_box_->text() == kPickerPlaceholder)
        search_box_->clear();
    if (watched == tree_ && event->type() == QEvent::FocusOut)
        tree_->hide();
    if (watched == top_band_ && event->type() == QEvent::MouseButtonPress)
        tree_->hide();
    // The base result is returned, so the watched widgets still receive every event.
    return QDialog::eventFilter(watched, event);
}

// exec blocks until the dialog closes. The result is the last row picked, or empty if nothing was
// picked.
QString run_picker(const QString& list_key)
{
    PickerDialog picker(list_key);
    picker.exec();
    return g_picker_result;
}
