#include "statistics/statistics_report_window.h"

#include "app_frame/code_tree.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/module_registry.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/wait_cursor.h"
#include "statistics/document_query.h"
#include "statistics/statistics_reports.h"
#include "stock/stock_panels.h"
#include "storage/database.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

QPushButton* named_button(const QString& name, const QString& text)
{
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    return b;
}

QComboBox* named_combo(const QString& name)
{
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->setMinimumWidth(180);
    return c;
}

}  // namespace

StatisticsReportWindow::StatisticsReportWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("StatisticsReportWindow"));
    setWindowTitle(QStringLiteral("统计报表"));
    resize(1000, 640);

    tree_ = new QTreeWidget;
    tree_->setObjectName(QStringLiteral("树型框列表"));
    tree_->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(tree_, {QStringLiteral("配件对帐相关报表")});
    for (const ReportKind& kind : report_kinds())
        new QTreeWidgetItem(root, {kind.name});
    root->setExpanded(true);

    from_ = make_list_date_box(QStringLiteral("日期框1"));
    to_ = make_list_date_box(QStringLiteral("日期框2"));
    warehouse_ = named_combo(QStringLiteral("组合框仓库"));
    category_ = new QLineEdit;
    category_->setObjectName(QStringLiteral("编辑框货品自分类"));
    category_->setReadOnly(true);
    auto* dropdown = new QToolButton;
    dropdown->setObjectName(QStringLiteral("图形按钮_下拉"));
    dropdown->setArrowType(Qt::DownArrow);
    class_ = named_combo(QStringLiteral("组合框系统分类"));
    part_ = named_combo(QStringLiteral("组合框货品"));
    auto* pick_part_button = named_button(QStringLiteral("超级按钮货品物料"), QStringLiteral("…"));
    customer_ = named_combo(QStringLiteral("组合框单位"));
    customer_label_ = new QLabel(QStringLiteral("往来单位："));
    pick_customer_ = named_button(QStringLiteral("超级按钮_客户选择"), QStringLiteral("查找单位"));
    pick_staff_ = named_button(QStringLiteral("超级按钮_员工选择"), QStringLiteral("查找员工"));
    pick_brand_ = named_button(QStringLiteral("超级按钮厂家品牌"), QStringLiteral("厂家品牌"));
    auto* view = named_button(QStringLiteral("按钮_查看"), QStringLiteral("查看"));
    auto* close = named_button(QStringLiteral("按钮4"), QStringLiteral("关闭"));

    panel_ = new QFrame;
    panel_->setObjectName(QStringLiteral("分布外形框5"));
    panel_->setFrameShape(QFrame::StyledPanel);
    auto* form = new QGridLayout(panel_);
    auto row = [form](int r, const QString& label, QList<QWidget*> widgets) {
        form->addWidget(new QLabel(label), r, 0, Qt::AlignRight);
        auto* line = new QHBoxLayout;
        for (QWidget* w : widgets)
            line->addWidget(w);
        line->addStretch();
        form->addLayout(line, r, 1);
    };
    auto* dash = new QLabel(QStringLiteral("－－"));
    row(0, QStringLiteral("报表其间："), {from_, dash, to_});
    row(1, QStringLiteral("仓库/分公司："), {warehouse_});
    row(2, QStringLiteral("货品自分类："), {category_, dropdown});
    row(3, QStringLiteral("货品系统分类："), {class_});
    row(4, QStringLiteral("货品物料："), {part_, pick_part_button});
    form->addWidget(customer_label_, 5, 0, Qt::AlignRight);
    auto* party_line = new QHBoxLayout;
    party_line->addWidget(customer_);
    party_line->addWidget(pick_customer_);
    party_line->addWidget(pick_staff_);
    party_line->addWidget(pick_brand_);
    party_line->addStretch();
    form->addLayout(party_line, 5, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(view);
    buttons->addWidget(close);
    form->addLayout(buttons, 6, 1);
    form->setRowStretch(7, 1);

    result_ = new QTabWidget;
    result_->setObjectName(QStringLiteral("高级选择夹1"));
    result_->addTab(new QWidget, QStringLiteral("条件"));
    auto* result_page = new QWidget;
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("透明标签1"));
    auto* back = named_button(QStringLiteral("按钮3"), QStringLiteral("<<"));
    grid_ = make_list_grid();
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    rows_ = new QLabel;
    rows_->setObjectName(QStringLiteral("标签1"));
    auto* top = new QHBoxLayout;
    top->addWidget(back);
    top->addWidget(summary_, 1);
    line_bar_ = new QScrollBar(Qt::Vertical);
    line_bar_->setObjectName(QStringLiteral("行滚动条"));
    line_bar_->hide();
    auto* lines = new QHBoxLayout;
    lines->setSpacing(0);
    lines->addWidget(grid_, 1);
    lines->addWidget(line_bar_);
    auto* result_layout = new QVBoxLayout(result_page);
    result_layout->addLayout(top);
    result_layout->addLayout(lines, 1);
    result_layout->addWidget(rows_);
    result_->addTab(result_page, QStringLiteral("结果"));
    result_->tabBar()->hide();

    auto* right = new QWidget;
    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->addWidget(panel_, 1);
    right_layout->addWidget(result_, 1);
    auto* splitter = new QSplitter;
    splitter->addWidget(tree_);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 800});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(splitter);

    // The category drop-down: a pop-up tree that closes on any click outside it.
    category_tree_ = new QTreeWidget(this);
    category_tree_->setObjectName(QStringLiteral("树型框1"));
    category_tree_->setWindowFlags(Qt::Popup);
    category_tree_->setHeaderHidden(true);

    auto* menu = new QMenu(QStringLiteral("右键"), this);
    menu->addAction(QStringLiteral("导出"), this, [this] {
        fill_all_rows();
        export_grid_to_excel(grid_, this);
    });
    menu->addAction(QStringLiteral("打印"), this, [this] {
        fill_all_rows();
        show_grid_print_preview(grid_, {windowTitle(), summary_->text().trimmed(), rows_->text()}, this);
    });

    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { select_report_kind(item); });
    connect(view, &QPushButton::clicked, this, [this] { run_statistics_report(); });
    connect(back, &QPushButton::clicked, this, [this] { back_to_conditions(); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(pick_customer_, &QPushButton::clicked, this, [this] { pick_customer(); });
    connect(pick_part_button, &QPushButton::clicked, this, [this] { pick_part(); });
    connect(dropdown, &QToolButton::clicked, this, [this] { show_category_tree(); });
    connect(category_tree_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { choose_category(item); });
    connect(grid_, &QWidget::customContextMenuRequested, this, [menu](const QPoint&) { menu->popup(QCursor::pos()); });
    reading_ = new QTimer(this);
    reading_->setInterval(0);
    connect(reading_, &QTimer::timeout, this, [this] {
        if (reading_turn_.takes_turn())
            read_more_lines(event_reading());
    });
    connect(line_bar_, &QScrollBar::valueChanged, this, [this] { show_lines(); });
    // The grid itself never scrolls while it holds the rows in view: where it
    // would (a part row clicked, a selection dragged), the lines move instead.
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int rows) {
        if (!lines_ || showing_lines_ || rows == 0)
            return;
        grid_->verticalScrollBar()->setValue(0);
        line_bar_->setValue(line_bar_->value() + rows);
    });
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (lines_ && !showing_lines_ && row >= 1)
            current_line_ = first_line_ + row - 1;
    });
    grid_->installEventFilter(this);
    grid_->viewport()->installEventFilter(this);
    connect(grid_, &DataGrid::header_clicked, this, [this](int column) {
        // A line report sorts its lines and keeps holding the rows in view.
        if (lines_)
            sort_lines(column, sort_direction_ == 0);
        else
            sort_grid_rows(grid_, column, grid_->column_type(column), false, sort_direction_ == 0, 1);
        sort_direction_ = sort_direction_ == 0 ? 1 : 0;
        grid_->setFocus();
    });

    // Created.
    result_->hide();
    panel_->hide();
    rows_->clear();
    to_->setDate(datetime_date(g_business_date));
    from_->setDate(to_->date().addDays(-30));
    fill_combo(QStringLiteral("kfsj"), warehouse_, QStringLiteral("MC"));
    warehouse_->insertItem(0, QStringLiteral("全部仓库"), 0);
    warehouse_->setCurrentIndex(0);
    fill_rights_filtered_combo(QStringLiteral("sysinfo"), class_, QStringLiteral("BH='9998'"));
    if (class_->count() >= 4)
        class_->insertItem(0, QStringLiteral("全部"), 0);
    class_->setCurrentIndex(class_->count() > 0 ? 0 : -1);
    part_->addItem(QString(), 0);
    customer_->addItem(QString(), 0);
}

void StatisticsReportWindow::select_report_kind(QTreeWidgetItem* item)
{
    customer_->setCurrentIndex(-1);
    warehouse_->setCurrentIndex(-1);
    category_->clear();
    category_code_.clear();
    result_->setCurrentIndex(0);
    if (!item || item->childCount() > 0) {
        panel_->hide();
        result_->hide();
        setWindowTitle(QStringLiteral("统计报表  "));
        return;
    }
    setWindowTitle(QStringLiteral("统计报表  - ") + item->text(0));
    const ReportKind* kind = find_report_kind(item->text(0));
    const bool customer = kind && kind->customer_enabled;
    customer_label_->setEnabled(customer);
    customer_->setEnabled(customer);
    pick_customer_->setEnabled(customer);
    pick_staff_->setEnabled(false);
    pick_brand_->setEnabled(false);
    panel_->show();
    result_->hide();
}

namespace {

// A line report's rows are filled in blocks of this many; the lines' order is
// read this many at a time, as long as the time given to the reading lasts.
// A slice is small enough that one read from a file not read lately (the
// system reading its pages from the disk) stays well inside a turn: at a
// large shop a slice of 2 000 lines took up to 110 ms on a loaded machine,
// and one of 250 lines took a turn of 25 ms to 50–64 ms.
constexpr qsizetype kRowBlock = 100;
constexpr qsizetype kLinesPerSlice = 128;
// A summary's lines are read from the same index, each of their keys looked
// up among those found.
constexpr qsizetype kGroupLinesPerSlice = 128;
// A report of this many rows (lines or groups) or more holds memory worth
// giving back to the system when it goes.
constexpr qsizetype kRowsGivenBack = 10000;

}  // namespace

void StatisticsReportWindow::run_statistics_report()
{
    WaitCursor wait;
    grid_->setRowCount(1);
    summary_->clear();
    QTreeWidgetItem* item = tree_->currentItem();
    const ReportKind* kind = item ? find_report_kind(item->text(0)) : nullptr;
    if (!kind)
        return;
    if (kind->needs_customer && customer_->currentIndex() < 1) {
        show_message(QStringLiteral("请选择往来单位！"));
        return;
    }
    ReportFilter filter;
    filter.from_date = date_to_text(make_datetime(from_->date()), 0);
    filter.to_date = date_to_text(make_datetime(to_->date()), 0);
    if (customer_->isEnabled() && customer_->currentIndex() >= 0)
        filter.customer_id = customer_->currentData().toString();
    filter.category_code = category_code_;
    // A real class filters at any index; the "全部" item (data 0) does not.
    if (class_->currentIndex() >= 0 && class_->currentData().toLongLong() != 0)
        filter.system_class = class_->currentText();
    if (part_->currentIndex() >= 0)
        filter.part_id = part_->currentData().toString();
    QString kinds = kinds_filter_for_report(kind->kinds_condition, QStringLiteral("wxmx"));
    stop_reading();
    view_pending_ = false;
    // A large report's rows and keys go back to the system before the next
    // is read (as they do when the window closes); a small one's room (the
    // trim walks the whole heap, a millisecond) stays for the next.
    if (lines_) {
        [[maybe_unused]] const bool large = lines_->size() >= kRowsGivenBack;
        lines_.reset();
#if defined(__GLIBC__)
        if (large)
            malloc_trim(0);
#endif
    }
    show_all_rows();
    const auto set_up = [this](const ReportResult& layout) {
        QList<int> types;
        for (const QString& title : layout.titles)
            types << (title == QStringLiteral("数量") || title == QStringLiteral("金额") || title == QStringLiteral("单价") ? 2 : 1);
        set_up_grid(grid_, 22, 1, layout.widths, layout.titles, types);
    };
    lines_ = make_report_reader(kind->shape, filter, kinds);
    lines_per_slice_ = is_line_report(kind->shape) ? kLinesPerSlice : kGroupLinesPerSlice;
    set_up(lines_->layout());
    // The first rows, shown at once; the place of every line (a summary's
    // groups) follows between events, from the next turn on. A summary's
    // sums are read a view at a time. The first rows take half the turn's
    // reading: the rest of the turn lays out the result page.
    first_line_ = 0;
    current_line_ = -1;
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    line_bar_->show();
    if (lines_->read_first_rows(event_reading() / 2) && !lines_->all_read())
        reading_->start();
    show_line_count();
    panel_->hide();
    result_->show();

    QString text = QStringLiteral("  日期： 从") + filter.from_date + QStringLiteral("到") + filter.to_date;
    if (!category_code_.isEmpty())
        text += QStringLiteral("    货品自分类：") + category_->text();
    if (!filter.system_class.isEmpty())
        text += QStringLiteral("    货品系统分类：") + class_->currentText();
    if (part_->currentData().toLongLong() >= 1)
        text += QStringLiteral("    货品名称：") + part_->currentText();
    if (customer_->isEnabled() && customer_->currentData().toLongLong() >= 1)
        text += QStringLiteral("    往来单位：") + customer_->currentText();
    summary_->setText(text);
    result_->setCurrentIndex(1);
    show_lines();
}


StatisticsReportWindow::~StatisticsReportWindow() = default;

namespace {
std::chrono::milliseconds g_event_reading{-1};
}  // namespace

void StatisticsReportWindow::set_event_reading(std::chrono::milliseconds time)
{
    g_event_reading = time;
}

std::chrono::milliseconds StatisticsReportWindow::event_reading()
{
    return g_event_reading.count() >= 0 ? g_event_reading : kEventReading;
}

void StatisticsReportWindow::stop_reading()
{
    reading_->stop();
    reading_turn_.stop();
}

void StatisticsReportWindow::read_more_lines(std::chrono::milliseconds time)
{
    if (!lines_)
        return;
    QElapsedTimer clock;
    clock.start();
    // A sort reads what it needs in the same slices, and shows the lines in
    // their new order from the first once it is done. While its order is
    // worked out in another thread, a turn waits for it a moment only.
    // A turn that reads the rows in view (a summary's from a file not read
    // lately) reads nothing else; once a sort of every line has begun, the
    // rows of the view it replaces are no longer read.
    const bool was_sorting = lines_->sorting();
    bool ok = !lines_->failed();
    // A sort of the lines all read goes on while rows in view wait: the
    // view is read again once the sort has put them in order.
    if (!view_pending_ || (lines_->sorting() && lines_->all_read()))
        do
            ok = lines_->sorting() ? lines_->sort_step(lines_per_slice_) : lines_->read_ids(lines_per_slice_);
        while (ok && (lines_->sorting() || !lines_->all_read()) && !lines_->ordering() && !clock.hasExpired(time.count()));
    if (was_sorting && !lines_->sorting() && ok) {
        mark_sorted_column(grid_, sort_column_, sort_ascending_);
        current_line_ = -1;
        line_bar_->setValue(0);
    }
    show_line_count();
    // While a sort of the lines all read goes on, the lines in view stay.
    // Rows still to be read for the view take what the turn has left.
    if (!lines_->sorting() || !lines_->all_read())
        show_lines(std::max(std::chrono::milliseconds(0),
                            time - std::chrono::milliseconds(clock.elapsed())));
    if (!ok || (!lines_->sorting() && lines_->all_read() && !view_pending_)) {
        stop_reading();
    } else if (!reading_->isActive())
        reading_->start();
}

void StatisticsReportWindow::show_line_count()
{
    const QString count = QString::number(lines_ ? lines_->size() : 0);
    rows_->setText(QStringLiteral("总行数：") + count
                   + (lines_ && (!lines_->all_read() || lines_->sorting()) && !lines_->failed() ? QStringLiteral("…")
                                                                                                 : QString()));
}

void StatisticsReportWindow::show_lines(std::chrono::milliseconds time)
{
    if (!lines_ || showing_lines_)
        return;
    showing_lines_ = true;
    // The rows the grid shows whole; below them a part row when lines remain.
    const int row_height = std::max(1, grid_->verticalHeader()->defaultSectionSize());
    full_rows_ = std::max(1, grid_->viewport()->height() / row_height);
    line_bar_->setRange(0, static_cast<int>(std::max<qsizetype>(0, lines_->size() - full_rows_)));
    line_bar_->setPageStep(full_rows_);
    first_line_ = line_bar_->value();
    const int shown = static_cast<int>(std::min<qsizetype>(full_rows_ + 1, lines_->size() - first_line_));
    // Rows that take longer than a turn to read are read over the next
    // turns, the grid showing what it showed meanwhile.
    if (!lines_->prepare_rows(first_line_, shown, time)) {
        view_pending_ = !lines_->failed();
        if (view_pending_ && !reading_->isActive())
            reading_->start();
        showing_lines_ = false;
        return;
    }
    view_pending_ = false;
    if (grid_->rowCount() != 1 + shown)
        grid_->setRowCount(1 + shown);
    grid_->verticalScrollBar()->setValue(0);
    QList<QStringList> rows;
    if (lines_->read_rows(first_line_, shown, rows)) {
        // Lines deleted or moved since the search are left out: the grid and
        // the count go by what was found.
        if (rows.size() < shown) {
            grid_->setRowCount(1 + static_cast<int>(rows.size()));
            line_bar_->setRange(0, static_cast<int>(std::max<qsizetype>(0, lines_->size() - full_rows_)));
            show_line_count();
        }
        for (int i = 0; i < rows.size(); ++i)
            grid_->set_row_texts(i + 1, rows.at(i));
    }
    // The chosen line keeps its mark while it is in view.
    const qsizetype row = current_line_ - first_line_ + 1;
    if (current_line_ >= 0 && row >= 1 && row <= shown)
        grid_->setCurrentCell(static_cast<int>(row), std::max(grid_->currentColumn(), 0));
    else {
        grid_->setCurrentItem(nullptr);
        grid_->clearSelection();
    }
    showing_lines_ = false;
}

void StatisticsReportWindow::show_all_rows()
{
    line_bar_->hide();
    line_bar_->setValue(0);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

bool StatisticsReportWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (!lines_ || (watched != grid_ && watched != grid_->viewport()))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == grid_->viewport())
            QTimer::singleShot(0, this, [this] { show_lines(); });
        break;
    case QEvent::Wheel:
        // The wheel turned up or down moves the lines; sideways it scrolls the grid.
        if (const QPoint turn = static_cast<QWheelEvent*>(event)->angleDelta();
            watched == grid_->viewport() && std::abs(turn.y()) >= std::abs(turn.x())) {
            QCoreApplication::sendEvent(line_bar_, event);
            return true;
        }
        break;
    case QEvent::KeyPress: {
        if (watched != grid_)
            break;
        const auto* key = static_cast<QKeyEvent*>(event);
        const int row = grid_->currentRow();
        const qsizetype every = lines_->size();
        qsizetype step = 0;
        if (key->key() == Qt::Key_Down && row >= full_rows_)
            step = 1;
        else if (key->key() == Qt::Key_Up && row == 1)
            step = -1;
        else if (key->key() == Qt::Key_PageDown)
            step = full_rows_;
        else if (key->key() == Qt::Key_PageUp)
            step = -full_rows_;
        else if ((key->key() == Qt::Key_End || key->key() == Qt::Key_Home) && key->modifiers() & Qt::ControlModifier)
            step = key->key() == Qt::Key_End ? every : -every;
        if (step == 0)
            break;
        // The mark moves by the step, the lines under it as far as they go.
        if (row >= 1)
            current_line_ = std::clamp<qsizetype>(first_line_ + row - 1 + step, 0, lines_->size() - 1);
        line_bar_->setValue(static_cast<int>(std::clamp<qsizetype>(line_bar_->value() + step, 0, line_bar_->maximum())));
        show_lines();
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void StatisticsReportWindow::sort_lines(int column, bool ascending)
{
    lines_->begin_sort(column, grid_->column_type(column) != 2, ascending);
    sort_column_ = column;
    sort_ascending_ = ascending;
    read_more_lines(event_reading());
}

void StatisticsReportWindow::fill_all_rows()
{
    if (!lines_)
        return;
    WaitCursor wait;
    while ((!lines_->all_read() || lines_->sorting()) && !lines_->failed())
        read_more_lines(event_reading());
    grid_->setRowCount(1 + static_cast<int>(lines_->size()));
    qsizetype first = 0;
    while (first < lines_->size()) {
        QList<QStringList> rows;
        if (!lines_->read_rows(first, kRowBlock, rows) || rows.isEmpty())
            break;
        for (qsizetype i = 0; i < rows.size(); ++i)
            grid_->set_row_texts(static_cast<int>(first + i + 1), rows.at(i));
        first += rows.size();
    }
    // Lines deleted or moved since the search are left out and counted out.
    grid_->setRowCount(1 + static_cast<int>(first));
    show_line_count();
    // The grid now holds the whole report: sorting and printing read it there.
    stop_reading();
    lines_.reset();
    show_all_rows();
}

void StatisticsReportWindow::back_to_conditions()
{
    result_->setCurrentIndex(0);
    result_->hide();
    panel_->show();
}

void StatisticsReportWindow::show_category_tree()
{
    if (category_tree_->isVisible()) {
        category_tree_->hide();
        return;
    }
    load_code_tree(QStringLiteral("pjlbsj"), category_tree_, {}, {}, {});
    if (category_tree_->topLevelItemCount() == 0)
        return;
    category_tree_->setGeometry(QRect(category_->mapToGlobal(QPoint(0, category_->height() + 1)),
                                      QSize(category_->width() + 40, 300)));
    category_tree_->show();
    category_tree_->setFocus();
}

void StatisticsReportWindow::choose_category(QTreeWidgetItem* item)
{
    category_->setText(item->text(0));
    category_code_ = QString::number(tree_item_data(item));
    category_tree_->hide();
}

void StatisticsReportWindow::pick_customer()
{
    const QString id = run_picker(QStringLiteral("khsj"));
    if (!id.isEmpty())
        show_record_in_combo_by_name(QStringLiteral("khsj"), customer_, id);
}

void StatisticsReportWindow::pick_part()
{
    g_picker_fill_grid = 0;
    const QString id = run_picker(QStringLiteral("pjsj"));
    if (!id.isEmpty())
        show_record_in_combo(QStringLiteral("pjsj"), part_, id);
}

void register_statistics_report_window()
{
    register_window(QStringLiteral("StatisticsReportWindow"), [](const WindowRequest& request) {
        return new StatisticsReportWindow(request.owner);
    });
}
