/*
 * Builds and wires the widgets the stock list windows share: a read-only grid, date boxes, the
 * five bottom buttons and two overlay frames that start hidden. A window creates the buttons with
 * add_stock_list_buttons, places everything with lay_out_stock_list, then hands the same button
 * list to connect_stock_list, which finds each button by its position. The price panel reads and
 * writes the stored price setting through stock_price_setting and set_stock_price_setting. The
 * spread panel fills itself from pjsj and query_stock_spread each time show_part is called.
 */
#include "stock/stock_panels.h"

#include "app_frame/data_grid.h"
#include "app_frame/grid_print.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "stock/stock_views.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Event filter that calls the hide callback on each left-button press and still returns the base
// filter's answer, so the press goes on to the grid as usual.
class PressWatcher : public QObject {
public:
    PressWatcher(QObject* parent, std::function<void()> hide) : QObject(parent), hide_(std::move(hide)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            hide_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> hide_;
};

} // namespace

DataGrid* make_list_grid()
{
    auto* grid = new DataGrid;
    grid->setObjectName(QStringLiteral("高级表格1"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    return grid;
}

QDateEdit* make_list_date_box(const QString& name)
{
    auto* d = new QDateEdit;
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

// Only rows 1 through last_row count as data rows; with the current row at 0, at -1 (no current
// cell) or past last_row the result is empty.
QString current_row_id(const DataGrid* grid)
{
    const int row = grid->currentRow();
    return row >= 1 && row <= grid->last_row() ? grid->cell_text(row, grid->last_column()) : QString();
}

void on_grid_press(DataGrid* grid, std::function<void()> hide)
{
    // The filter goes on the viewport because presses over the cells are delivered there, not to
    // the grid itself; parenting it to the grid deletes it together with the grid.
    grid->viewport()->installEventFilter(new PressWatcher(grid, std::move(hide)));
}

QList<QPushButton*> add_stock_list_buttons(QHBoxLayout* bar)
{
    QList<QPushButton*> buttons;
    // The order of the captions is the order of the result, and connect_stock_list relies on it:
    // index 0 is 价格方式 and index 4 is 打印.
    for (const QString& caption : {QStringLiteral("价格方式"), QStringLiteral("分布情况"), QStringLiteral("明细帐本"),
                                   QStringLiteral("导出"), QStringLiteral("打印")}) {
        auto* b = new QPushButton(caption);
        b->setObjectName(caption);
        bar->addWidget(b);
        buttons << b;
    }
    return buttons;
}

void lay_out_stock_list(QWidget* window, QHBoxLayout* top, DataGrid* grid, QHBoxLayout* bar, StockPricePanel* price,
                        StockSpreadPanel* spread)
{
    // The spread panel gets stretch 1, so it takes the width the price panel leaves; the trailing
    // stretch keeps the price panel at the left while the spread panel is hidden.
    auto* panels = new QHBoxLayout;
    panels->addWidget(price);
    panels->addWidget(spread, 1);
    panels->addStretch();

    // Building the layout with window as its parent installs it on the window, and the grid's
    // stretch 1 gives it all the height the rows above and below leave.
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addLayout(bar);
    layout->addLayout(panels);
}

void connect_stock_list(QWidget* window, DataGrid* grid, const QList<QPushButton*>& buttons, StockPricePanel* price,
                        StockSpreadPanel* spread, const StockListActions& actions)
{
    // Each lambda captures its own copy of the std::function, so the actions struct may go out of
    // scope after this call; window as the context ends the connections when the window is
    // destroyed.
    QObject::connect(grid, &DataGrid::double_clicked, window, [ledger = actions.ledger] { ledger(); });
    // A row change refreshes the spread only while the panel is already showing; a hidden panel
    // stays hidden.
    QObject::connect(grid, &QTableWidget::currentCellChanged, window, [spread, show = actions.show_spread] {
        if (spread->isVisible())
            show();
    });
    QObject::connect(buttons[0], &QPushButton::clicked, price, &StockPricePanel::choose_price_mode);
    QObject::connect(buttons[1], &QPushButton::clicked, window, [run = actions.spread_button] { run(); });
    QObject::connect(buttons[2], &QPushButton::clicked, window, [ledger = actions.ledger] { ledger(); });
    QObject::connect(buttons[3], &QPushButton::clicked, window, [window, grid] { export_grid_to_excel(grid, window); });
    // With an empty print_heading the heading falls back to the window title at the moment of
    // printing.
    QObject::connect(buttons[4], &QPushButton::clicked, window,
                     [window, grid, heading = actions.print_heading] {
                         show_grid_print_preview(grid, heading ? heading() : GridPrintHeading(window->windowTitle()),
                                                 window);
                     });
}

StockPricePanel::StockPricePanel(bool with_newest, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("价格面板"));
    setFrameShape(QFrame::StyledPanel);
    auto* caption = new QLabel(QStringLiteral("请选择价格方式"));
    auto* close = new QToolButton;
    close->setText(QStringLiteral("×"));
    close->setObjectName(QStringLiteral("关闭"));
    auto* head = new QHBoxLayout;
    head->addWidget(caption, 1);
    head->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    QStringList captions{QStringLiteral("库存成本价"), QStringLiteral("预设销售价"), QStringLiteral("预设维修价"),
                         QStringLiteral("预设进货价")};
    // values_ runs parallel to captions and buttons_: the button at index i stores values_[i],
    // e.g. 预设维修价 at index 2 stores "WXJ".
    values_ = {QStringLiteral("Price"), QStringLiteral("XSJ"), QStringLiteral("WXJ"), QStringLiteral("JHJ")};
    if (with_newest) {
        captions << QStringLiteral("最近进货价");
        values_ << QStringLiteral("XJHJ");
    }
    for (const QString& c : captions) {
        auto* b = new QRadioButton(c);
        b->setObjectName(c);
        // Exclusivity is kept by hand in the toggled handler below; with auto-exclusive off,
        // choose_price_mode can also uncheck every button, which Qt refuses for the checked button
        // of an auto-exclusive set.
        b->setAutoExclusive(false);
        connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
            if (on)
                for (QRadioButton* other : buttons_)
                    if (other != b)
                        other->setChecked(false);
        });
        buttons_ << b;
        layout->addWidget(b);
    }
    auto* ok = new QPushButton(QStringLiteral("确定"));
    ok->setObjectName(QStringLiteral("确定"));
    auto* cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { apply_price_mode(); });
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
    // The panel starts hidden; choose_price_mode shows it.
    hide();
}

void StockPricePanel::choose_price_mode()
{
    for (QRadioButton* b : buttons_)
        b->setChecked(false);
    // A setting not among values_ gives -1 and falls back to the first button: a stored "XJHJ" on
    // a panel built without with_newest ticks 库存成本价.
    const qsizetype at = values_.indexOf(stock_price_setting());
    buttons_[at > 0 ? at : 0]->setChecked(true);
    show();
    raise();
}

void StockPricePanel::apply_price_mode()
{
    QString value = values_.first();
    // If several buttons are checked the last one wins; with none checked the first value stays.
    for (qsizetype i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->isChecked())
            value = values_[i];
    set_stock_price_setting(value);
    hide();
}

// Looks a button up by its visible caption; nullptr when no caption matches.
QRadioButton* StockPricePanel::button(const QString& caption) const
{
    for (QRadioButton* b : buttons_)
        if (b->text() == caption)
            return b;
    return nullptr;
}

StockSpreadPanel::StockSpreadPanel(const QString& stock_table, QWidget* parent) : QFrame(parent), table_(stock_table)
{
    setObjectName(QStringLiteral("分布面板"));
    setFrameShape(QFrame::StyledPanel);
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("当前配件名称"));
    list_ = new QTreeWidget;
    list_->setObjectName(QStringLiteral("分布列表"));
    list_->setRootIsDecorated(false);
    // For ygpjkc the holders are staff members, for any other table warehouses, so only the first
    // header changes.
    list_->setHeaderLabels({stock_table == QLatin1String("ygpjkc") ? QStringLiteral("员工名称") : QStringLiteral("仓库名称"),
                            QStringLiteral("库存数量"), QStringLiteral("库存金额")});
    list_->setMinimumHeight(90);
    list_->setMaximumHeight(130);
    list_->setColumnWidth(0, 140);
    remark_ = new QLineEdit;
    remark_->setObjectName(QStringLiteral("备注"));
    remark_->setReadOnly(true);
    stay_ = new QCheckBox(QStringLiteral("停留"));
    stay_->setObjectName(QStringLiteral("停留"));
    auto* quit = new QPushButton(QStringLiteral("退出"));
    quit->setObjectName(QStringLiteral("退出"));
    auto* foot = new QHBoxLayout;
    foot->addWidget(remark_, 1);
    foot->addWidget(stay_);
    foot->addWidget(quit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(list_, 1);
    layout->addLayout(foot);
    connect(quit, &QPushButton::clicked, this, &QWidget::hide);
    hide();
}

void StockSpreadPanel::show_part(const QString& part_id)
{
    // The panel is shown and raised before the queries run, and the WaitCursor below lasts until
    // the function returns.
    show();
    raise();
    WaitCursor wait;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select BZ, MC from pjsj where ID = ?"), {part_id})) {
        show_db_error(QStringLiteral("pjsj"), QStringLiteral("数据查询出错啦！"));
    } else if (rs.next()) {
        remark_->setText(rs.text(0));
        title_->setText(QStringLiteral("当前配件名称 {  ") + rs.text(1) + QStringLiteral("  }"));
    }
    rs.close();
    // The list is cleared even when the name query failed, then filled with one item per holder in
    // the order query_stock_spread returns them.
    list_->clear();
    bool ok = true;
    for (const StockSpreadRow& r : query_stock_spread(table_, part_id, &ok))
        list_->addTopLevelItem(new QTreeWidgetItem(QStringList{r.owner, r.quantity, r.amount}));
    if (!ok)
        show_db_error(QString(), QString());
}

bool StockSpreadPanel::stays() const
{
    return stay_->isChecked();
}
