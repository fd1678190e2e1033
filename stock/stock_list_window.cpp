/*
 * Shows stock on hand as a docked page. build_stock_filter turns the filter boxes into a
 * condition, a having clause and a warehouse, keeps all three, and reads the first page.
 * query_stock reads one page at offset_ through totals_reading_, which counts the rows and sums
 * the totals in slices between events. show_totals runs after each page and after each step of the
 * count, refreshing the count label, the page buttons and, once the count is final, the totals.
 * Shared stock-list helpers supply the lower buttons, the price and spread panels and the layout.
 * The ledger opens for the current row's part with table pjkc.
 */
#include "stock/stock_list_window.h"

#include "app_frame/code_tree.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/money.h"
#include "app_frame/paged_list.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "stock/indexed_toolbar.h"
#include "stock/stock_ledger_window.h"
#include "stock/stock_panels.h"
#include "stock/stock_views.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {

QLineEdit* filter_box(const QString& name)
{
    auto* box = new QLineEdit;
    box->setObjectName(name);
    return box;
}

} // namespace

StockListWindow::StockListWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StockListWindow"));
    setWindowTitle(QStringLiteral("库存清单"));

    // A single toolbar button, 查询, which has index 0.
    toolbar_ = make_indexed_toolbar(this, {u"查询 "}, [this](int index) { build_stock_filter(index); });
    number_ = filter_box(QStringLiteral("配件编号"));
    name_ = filter_box(QStringLiteral("配件名称"));
    model_ = filter_box(QStringLiteral("配件型号"));
    maker_code_ = filter_box(QStringLiteral("厂家编号"));
    category_ = filter_box(QStringLiteral("配件类别"));
    // Read-only, so only a choice in the tree sets the text; choose_category sets category_code_
    // at the same moment, keeping the text and the code in step.
    category_->setReadOnly(true);
    auto* drop = new QToolButton;
    drop->setObjectName(QStringLiteral("类别下拉"));
    drop->setArrowType(Qt::DownArrow);
    warehouse_ = new QComboBox;
    warehouse_->setObjectName(QStringLiteral("库房名称"));
    class_ = new QComboBox;
    class_->setObjectName(QStringLiteral("货品分类"));
    display_ = new QComboBox;
    display_->setObjectName(QStringLiteral("显示方式"));
    // The order must match StockDisplay, because build_stock_filter casts the index to it and the
    // constructor selects NonZero by casting back.
    display_->addItems({QStringLiteral("显示全部"), QStringLiteral("显示库存为零"), QStringLiteral("显示库存不为零")});

    auto* filters = new QGridLayout;
    const auto label = [](const QString& text) { return new QLabel(text); };
    filters->addWidget(label(QStringLiteral("配件编号")), 0, 0);
    filters->addWidget(number_, 0, 1);
    filters->addWidget(label(QStringLiteral("配件名称")), 0, 2);
    filters->addWidget(name_, 0, 3);
    filters->addWidget(label(QStringLiteral("配件型号")), 0, 4);
    filters->addWidget(model_, 0, 5);
    filters->addWidget(label(QStringLiteral("厂家编号")), 0, 6);
    filters->addWidget(maker_code_, 0, 7);
    filters->addWidget(label(QStringLiteral("库房名称")), 1, 0);
    filters->addWidget(warehouse_, 1, 1);
    filters->addWidget(label(QStringLiteral("配件类别")), 1, 2);
    auto* category_row = new QHBoxLayout;
    category_row->setSpacing(0);
    category_row->addWidget(category_, 1);
    category_row->addWidget(drop);
    filters->addLayout(category_row, 1, 3);
    filters->addWidget(label(QStringLiteral("货品分类")), 1, 4);
    filters->addWidget(class_, 1, 5);
    filters->addWidget(display_, 1, 7);
    auto* top = new QHBoxLayout;
    top->addWidget(toolbar_);
    top->addLayout(filters, 1);

    tree_ = new CodeTreeWidget(this);
    tree_->setObjectName(QStringLiteral("类别树"));
    // As a popup the tree closes on an outside click and is placed in global coordinates.
    tree_->setWindowFlags(Qt::Popup);
    tree_->setHeaderHidden(true);
    tree_->resize(260, 320);

    grid_ = make_list_grid();

    info_ = new QLabel;
    info_->setObjectName(QStringLiteral("标签_信息"));
    totals_ = new QLabel;
    totals_->setObjectName(QStringLiteral("标签_合计"));
    previous_ = new QPushButton(QStringLiteral("上一页"));
    previous_->setObjectName(QStringLiteral("上一条按钮"));
    next_ = new QPushButton(QStringLiteral("下一页"));
    next_->setObjectName(QStringLiteral("下一条按钮"));
    auto* bar = new QHBoxLayout;
    const QList<QPushButton*> buttons = add_stock_list_buttons(bar);
    bar->addSpacing(12);
    bar->addWidget(info_);
    bar->addWidget(previous_);
    bar->addWidget(next_);
    bar->addStretch();
    bar->addWidget(totals_);

    price_panel_ = new StockPricePanel(false);
    spread_panel_ = new StockSpreadPanel(QStringLiteral("pjkc"));
    lay_out_stock_list(this, top, grid_, bar, price_panel_, spread_panel_);

    // Enter in the number, name and model boxes runs 查询.
    connect(number_, &QLineEdit::returnPressed, this, [this] { build_stock_filter(0); });
    connect(name_, &QLineEdit::returnPressed, this, [this] { build_stock_filter(0); });
    connect(model_, &QLineEdit::returnPressed, this, [this] { build_stock_filter(0); });
    connect(drop, &QToolButton::clicked, this, [this] { toggle_category_tree(); });
    connect(tree_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { choose_category(tree_item_code(item), item->text(0)); });
    connect(previous_, &QPushButton::clicked, this, [this] { show_previous_page(); });
    connect(next_, &QPushButton::clicked, this, [this] { show_next_page(); });
    // The grid gets a function that turns the current boxes into a print condition.
    // keep_list_condition in each 查询 keeps it, and the print heading reads the kept one, so it
    // shows the filter of the last query, not later edits.
    set_list_condition(grid_, [this] {
        return print_condition({{QStringLiteral("配件编号"), number_->text()},
                                {QStringLiteral("配件名称"), name_->text()},
                                {QStringLiteral("配件型号"), model_->text()},
                                {QStringLiteral("厂家编号"), maker_code_->text()},
                                {QStringLiteral("库房名称"), warehouse_->currentText()},
                                {QStringLiteral("配件类别"), category_->text()},
                                {QStringLiteral("货品分类"), class_->currentText()},
                                {QString(), display_->currentText()}});
    });
    connect_stock_list(this, grid_, buttons, price_panel_, spread_panel_,
                       {[this] { toggle_stock_by_warehouse(); }, [this] { show_stock_by_warehouse(); },
                        [this] { open_stock_ledger(); },
                        [this] {
                            // The heading's totals are final ones.
                            if (!totals_reading_->is_final()) {
                                WaitCursor wait;
                                totals_reading_->read_to_end();
                            }
                            return GridPrintHeading(windowTitle(), kept_list_condition(grid_), totals_->text());
                        }});

    // A press in the grid hides the price panel and the category tree; the spread panel is hidden
    // only when it does not stay.
    on_grid_press(grid_, [this] {
        price_panel_->hide();
        tree_->hide();
        if (!spread_panel_->stays())
            spread_panel_->hide();
    });

    // A page shown waiting for its parts is read once the count has them.
    totals_reading_ = make_list_counter(this, [this](qint64, bool, int, int, int) { show_totals(); },
                                        [this] { query_stock(offset_); });
    connect(totals_reading_, &SlicedCount::progressed, this, &StockListWindow::show_totals);

    // Created.
    dock_page(this);
    set_up_grid(grid_, 22, 1, stock_list_widths(), stock_list_titles(), {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 1});
    // The list opens showing only parts whose stock is not zero.
    display_->setCurrentIndex(static_cast<int>(StockDisplay::NonZero));
    load_code_tree(QStringLiteral("pjlbsj"), tree_, {QStringLiteral("配件资料中心")}, {-1}, {4});
    tree_->expandAll();
    // Only warehouses with XS not '真' are listed. warehouse_id() yields empty for any item whose
    // data is not a positive number, which means no warehouse filter.
    fill_rights_filtered_combo(QStringLiteral("kfsj"), warehouse_, QStringLiteral("XS <> '真'"),
                               QStringLiteral("--全部--"));
    warehouse_->setCurrentIndex(0);
    fill_rights_filtered_combo(QStringLiteral("sysinfo"), class_, QStringLiteral("BH='9998'"));
    // 全部 has data 0 and index 0; build_stock_filter sets part_class only for an index above 0, so
    // 全部 adds no class filter.
    class_->insertItem(0, QStringLiteral("全部"), 0);
    class_->setCurrentIndex(0);
    build_stock_filter(0);
}

void StockListWindow::build_stock_filter(int index)
{
    // Any other toolbar index is ignored.
    if (index != 0)
        return;
    StockListFilter filter;
    filter.number = number_->text();
    filter.name = name_->text();
    filter.model = model_->text();
    filter.maker_code = maker_code_->text();
    filter.category_code = category_code_;
    if (class_->currentIndex() > 0)
        filter.part_class = class_->currentText();
    filter.warehouse_id = warehouse_id();
    filter.display = static_cast<StockDisplay>(display_->currentIndex());
    // All three are kept so that paging reuses them; edits in the boxes take effect only at the
    // next 查询.
    condition_ = stock_list_condition(filter);
    having_ = stock_list_having(filter.display);
    list_warehouse_ = filter.warehouse_id;
    keep_list_condition(grid_);
    query_stock(0);
}

bool StockListWindow::query_stock(int offset)
{
    WaitCursor wait;
    // The grid is cut back to row 0 and both page buttons are switched off; show_totals switches
    // them on again according to the result.
    grid_->setRowCount(1);
    previous_->setEnabled(false);
    next_->setEnabled(false);
    const int size = effective_page_size();
    // The count and totals: their first slice now, the rest between events,
    // and the page read within the slices that hold its parts (one whose
    // parts are not counted yet is read once they are). A reading under way
    // goes on; final totals are taken again as the connection keeps them, or
    // read again once the database has changed.
    offset_ = offset;
    const SlicedPage page = read_stock_list_page(*totals_reading_, condition_, having_, list_warehouse_,
                                                 stock_price_setting(), offset, size,
                                                 totals_reading_->take_page_turn_ms());
    // On a failed read the count is stopped and an error is shown; the grid stays empty and the
    // page buttons stay off.
    if (!page.ok) {
        totals_reading_->stop();
        show_db_error(QStringLiteral("pjkc"), QStringLiteral("数据查询出错啦！"));
        return false;
    }
    follow_sliced_page(*totals_reading_, page, static_cast<int>(page.rows.size()), size);
    for (const QStringList& cells : page.rows)
        grid_->set_row_texts(grid_->append_row(), cells);
    // Both values feed show_totals: the number of rows drives the count text, and a waiting page
    // keeps the totals from counting as final.
    shown_rows_ = static_cast<int>(page.rows.size());
    waiting_ = page.waiting;
    show_totals();
    return true;
}

void StockListWindow::show_totals()
{
    const int size = effective_page_size();
    // The totals count as final only when the count has finished and the page shown is not still
    // waiting.
    const bool final = totals_reading_->is_final() && !waiting_;
    show_list_count(info_, next_, totals_reading_->count(), final, offset_, shown_rows_, size);
    // For example, with a page size of 50 the button is enabled at offset 50 and disabled at
    // offset 0.
    previous_->setEnabled(offset_ >= size);
    const QList<double>& sums = totals_reading_->sums();
    // Shown only when the totals are final and there are exactly two sums: the first is the
    // quantity and the second the amount. Otherwise the label is emptied.
    totals_->setText(final && sums.size() == 2 ? QStringLiteral("合计新件：") + quantity_text(sums[0])
                                                     + QStringLiteral(" 条      总金额：") + money_text(sums[1])
                                               : QString());
}

void StockListWindow::show_previous_page()
{
    // Clamped at 0: offset 30 with a page size of 50 goes back to 0.
    query_stock(std::max(0, offset_ - effective_page_size()));
}

void StockListWindow::show_next_page()
{
    // There is no upper bound here; the next button's state, set by show_list_count, decides
    // whether this can be reached.
    query_stock(offset_ + effective_page_size());
}

QString StockListWindow::warehouse_id() const
{
    // A zero, negative or non-numeric value gives an empty id, meaning all warehouses.
    const qint64 id = warehouse_->currentData().toLongLong();
    return id > 0 ? QString::number(id) : QString();
}

void StockListWindow::open_stock_ledger()
{
    // The ledger gets the warehouse selected in the combo now, which may differ from
    // list_warehouse_ of the kept condition, and no staff member.
    const QString part = current_row_id(grid_);
    if (part.isEmpty()) {
        show_choose_part_hint();
        return;
    }
    ::open_stock_ledger(part, QStringLiteral("pjkc"), warehouse_id(), QString());
}

void StockListWindow::toggle_stock_by_warehouse()
{
    if (spread_panel_->isVisible())
        spread_panel_->hide();
    else
        show_stock_by_warehouse();
}

void StockListWindow::show_stock_by_warehouse()
{
    const QString part = current_row_id(grid_);
    if (part.isEmpty()) {
        show_choose_part_hint();
        return;
    }
    spread_panel_->show_part(part);
}

void StockListWindow::toggle_category_tree()
{
    if (tree_->isVisible()) {
        tree_->hide();
        return;
    }
    // The tree is placed just below the category box, in global coordinates because it is a popup.
    tree_->move(category_->mapToGlobal(QPoint(0, category_->height())));
    tree_->show();
    tree_->raise();
    tree_->setFocus();
}

void StockListWindow::choose_category(const QString& code, const QString& text)
{
    category_->setText(text);
    category_code_ = code;
    tree_->hide();
}

void register_stock_list_window()
{
    register_window(QStringLiteral("StockListWindow"), [](const WindowRequest&) { return new StockListWindow; });
}
