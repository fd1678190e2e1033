/*
 * Shows the 多项选择 dialog, with a condition frame above a DataGrid in which row 0 is never an order
 * row. 搜索 turns the boxes into an OrderSelection, order_selection_condition turns that into SQL,
 * and fill_selection_list runs it against wxsj, filling rows from 1 down with the order ID in
 * hidden column 14. 选择 or a double-click writes the outcome to g_multi_select_result and accepts.
 * The constructor clears that global first, so a cancel leaves it empty. The tag passed to the
 * constructor decides what is handed back.
 */
#include "finance/multi_select_dialog.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/customer_phone.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "finance/finance_ui.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>

namespace {
const QString kBatchTag = QStringLiteral("厂家结算");
const QString kHistoryTag = QStringLiteral("历史查询");
// The order ID column is set to width 0 in set_up_grid, so it stays hidden but can still be read.
constexpr int kIdColumn = 14;
}  // namespace

MultiSelectDialog::MultiSelectDialog(const QString& tag, QWidget* parent) : QDialog(parent), tag_(tag)
{
    setWindowTitle(QStringLiteral("多项选择"));
    setObjectName(QStringLiteral("MultiSelectDialog"));
    resize(1000, 560);
    g_multi_select_result.clear();

    frame_ = new QFrame(this);
    frame_->setObjectName(QStringLiteral("外形框2"));
    frame_->setFrameShape(QFrame::StyledPanel);
    auto* form = new QGridLayout(frame_);
    date_tick_ = new QCheckBox(QStringLiteral("完工日期"), frame_);
    date_tick_->setObjectName(QStringLiteral("选择框_完工日期"));
    date_tick_->setChecked(true);
    from_ = make_date_box(frame_, QStringLiteral("日期框1"));
    to_ = make_date_box(frame_, QStringLiteral("日期框2"));
    // Unticking disables both date boxes; selection() then sets by_finish_date false, and the
    // dates bind nothing.
    connect(date_tick_, &QCheckBox::toggled, this, [this](bool on) {
        from_->setEnabled(on);
        to_->setEnabled(on);
    });
    const QDate today = business_day();
    // The default range starts on the first of the business day's month and ends on the business
    // day.
    from_->setDate(QDate(today.year(), today.month(), 1));
    to_->setDate(business_day());
    auto edit = [this](const QString& name) {
        auto* e = new QLineEdit(frame_);
        e->setObjectName(name);
        return e;
    };
    auto combo = [this](const QString& name) {
        auto* c = new QComboBox(frame_);
        c->setObjectName(name);
        c->setEditable(true);
        c->setMinimumWidth(110);
        return c;
    };
    customer_ = edit(QStringLiteral("客户名称编辑框"));
    brand_ = edit(QStringLiteral("品牌编辑框"));
    model_ = edit(QStringLiteral("型号编辑框"));
    number_ = edit(QStringLiteral("维修单号编辑框"));
    factory_number_ = edit(QStringLiteral("厂派编号编辑框"));
    repairman_ = combo(QStringLiteral("维修员组合框"));
    warranty_ = combo(QStringLiteral("保修组合框"));
    warranty_->addItems({QStringLiteral("保内"), QStringLiteral("过保"), QStringLiteral("待查"), QStringLiteral("合约")});
    order_kind_ = combo(QStringLiteral("单据类型组合框"));
    status_ = combo(QStringLiteral("工单状态组合框"));
    shop_ = combo(QStringLiteral("购买商店组合框"));

    auto* dates = new QHBoxLayout;
    dates->addWidget(from_);
    dates->addWidget(new QLabel(QStringLiteral("－－"), frame_));
    dates->addWidget(to_);
    form->addWidget(date_tick_, 0, 0);
    form->addLayout(dates, 0, 1);
    const QList<QPair<QString, QWidget*>> fields = {
        {QStringLiteral("客户名称"), customer_},  {QStringLiteral("品牌"), brand_},
        {QStringLiteral("型号"), model_},         {QStringLiteral("维修单号"), number_},
        {QStringLiteral("厂编"), factory_number_}, {QStringLiteral("维修人员"), repairman_},
        {QStringLiteral("保    修"), warranty_},  {QStringLiteral("单据类型"), order_kind_},
        {QStringLiteral("工单状态"), status_},    {QStringLiteral("购买商店"), shop_},
    };
    for (int i = 0; i < fields.size(); ++i) {
        // The date tick and range fill slot 0 of row 0, so field i goes to slot i+1, with four
        // slots per row and each slot taking a label and a box. For example, i=0 lands at row 0,
        // column 2; i=3 at row 1, column 0; and i=9 at row 2, column 4. Row 3 is left for the
        // buttons.
        const int row = (i + 1) / 4, column = ((i + 1) % 4) * 2;
        form->addWidget(new QLabel(fields[i].first, frame_), row, column);
        form->addWidget(fields[i].second, row, column + 1);
    }
    auto* buttons = new QHBoxLayout;
    // Captures by reference because buttons is a local layout. The caption also serves as the
    // object name.
    auto button = [&](const QString& caption, const QString& tip, auto handler) {
        auto* b = new QPushButton(caption, frame_);
        b->setObjectName(caption);
        b->setToolTip(tip);
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
    };
    all_ = new QCheckBox(QStringLiteral("全选"), frame_);
    all_->setObjectName(QStringLiteral("全选"));
    connect(all_, &QCheckBox::clicked, this, [this](bool on) { tick_all(on); });
    buttons->addWidget(all_);
    buttons->addStretch();
    button(QStringLiteral("搜索"), QString(), [this] { search_orders_for_selection(); });
    button(QStringLiteral("清除"), QStringLiteral("清除搜索条件"), [this] { clear_conditions(); });
    button(QStringLiteral("移除"), QStringLiteral("移除一行数据"), [this] { remove_current_row(); });
    button(QStringLiteral("选择"), QStringLiteral("选择后关闭"), [this] { return_selected_orders(); });
    button(QStringLiteral("取消"), QStringLiteral("取消关闭"), [this] { reject(); });
    form->addLayout(buttons, 3, 0, 1, 8);

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("高级表格1"));
    // Fifteen columns: the tick, thirteen shown fields, and the ID column of width 0.
    set_up_grid(grid_, 22, 1, {50, 120, 120, 100, 80, 120, 150, 100, 80, 80, 110, 80, 60, 120, 0},
                {QString(), QStringLiteral("维修单号"), QStringLiteral("客户名称"), QStringLiteral("状态"),
                 QStringLiteral("单据类型"), QStringLiteral("故障现象"), QStringLiteral("用户地址"),
                 QStringLiteral("电话"), QStringLiteral("品牌"), QStringLiteral("型号"), QStringLiteral("完工日期"),
                 QStringLiteral("服务人员"), QStringLiteral("保修"), QStringLiteral("结算单位"), QString()});
    grid_->set_check_column(0);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row) { choose_row(row); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame_);
    layout->addWidget(grid_, 1);

    fill_combo(QStringLiteral("jcxx"), shop_, QStringLiteral("MC"), QStringLiteral("LBBM='2045'"));
    fill_combo(QStringLiteral("jcxx"), order_kind_, QStringLiteral("MC"), QStringLiteral("LBBM='2020'"));
    fill_combo(QStringLiteral("ztk"), status_, QStringLiteral("MC"), QStringLiteral("MC<>''"));
    fill_combo(QStringLiteral("ygsj"), repairman_, QStringLiteral("MC"), QStringLiteral("XT <>'真' and YWY ='真'"));
    // Index -1 leaves each combo blank, so an untouched combo yields an empty text and its like
    // test excludes only NULL.
    for (QComboBox* c : {shop_, order_kind_, status_, repairman_, warranty_})
        c->setCurrentIndex(-1);

    // A preset condition is the opener's own text, not typed input.
    if (!g_multi_select_filter.isEmpty())
        fill_selection_list({g_multi_select_filter, {}});
}

OrderSelection MultiSelectDialog::selection() const
{
    OrderSelection s;
    s.by_finish_date = date_tick_->isChecked();
    s.from = from_->date().toString(QStringLiteral("yyyy-MM-dd"));
    s.to = to_->date().toString(QStringLiteral("yyyy-MM-dd"));
    s.customer = customer_->text();
    s.brand = brand_->text();
    s.model = model_->text();
    s.number = number_->text();
    s.factory_number = factory_number_->text();
    s.repairman = repairman_->currentText();
    s.warranty = warranty_->currentText();
    s.order_kind = order_kind_->currentText();
    s.status = status_->currentText();
    s.shop = shop_->currentText();
    // The optional is passed through as it is; when unset, no partner filter is added to the
    // condition.
    s.settling_party = settling_party_;
    return s;
}

void MultiSelectDialog::search_orders_for_selection()
{
    fill_selection_list(order_selection_condition(selection()));
}

void MultiSelectDialog::fill_selection_list(const BoundCondition& condition)
{
    // Drops every order row of the previous search and keeps only row 0.
    grid_->setRowCount(1);
    RecordSet rs;
    // 电话: the telephone, or the mobile when the customer gave no telephone.
    if (!rs.open(QStringLiteral("select BH,KHXM,HHZT,DJLX,CLJG,LXDZ,") + customer_phone_sql()
                     + QStringLiteral(",DQPP,DQXH,WGRQ,BX,(select MC from khsj where ID=cast(wxsj.JSDWID as integer)),"
                                      "ID from wxsj where ")
                     + condition.sql,
                 condition.params)) {
        // When the query fails, the grid stays emptied.
        show_db_error(QStringLiteral("wxsj"), QString());
        return;
    }
    // Query columns 0 to 9 fill grid columns 1 to 10; BX, the 结算单位 name and the ID go to columns
    // 12, 13 and kIdColumn.
    while (rs.next()) {
        const int row = grid_->append_row();
        for (int c = 0; c < 10; ++c)
            grid_->set_cell_text(row, c + 1, rs.text(c));
        grid_->set_cell_text(row, 12, rs.text(10));
        grid_->set_cell_text(row, 13, rs.text(11));
        grid_->set_cell_text(row, kIdColumn, rs.text(12));
        // Each new row takes the current 全选 state, so a search made after 全选 lists its rows
        // already ticked.
        grid_->set_checked(row, 0, all_->isChecked());
        grid_->set_read_only(row, 0, row, 0, false);  // the tick takes a click and the space bar
    }
}

void MultiSelectDialog::choose_row(int row)
{
    // Row 0 is not an order, so a double-click there does nothing.
    if (row < 1)
        return;
    grid_->set_checked(row, 0, true);
    // Making the row current lets the 历史查询 tag return this row's ID.
    grid_->setCurrentCell(row, 1);
    return_selected_orders();
}

void MultiSelectDialog::return_selected_orders()
{
    QStringList ids;
    // Only the 厂家结算 tag collects the ticked IDs, joined by '#', for example "12#15#31"; every
    // other tag starts from an empty string.
    if (tag_ == kBatchTag)
        for (int r = 1; r < grid_->rowCount(); ++r)
            if (grid_->is_checked(r, 0))
                ids << grid_->cell_text(r, kIdColumn);
    g_multi_select_result = ids.join(QLatin1Char('#'));
    // 历史查询 replaces the result with the current row's ID; when no order row is current, the empty
    // string stays.
    if (tag_ == kHistoryTag && grid_->currentRow() > 0)
        g_multi_select_result = grid_->cell_text(grid_->currentRow(), kIdColumn);
    accept();
}

void MultiSelectDialog::clear_conditions()
{
    for (QLineEdit* e : {customer_, brand_, model_, number_, factory_number_})
        e->clear();
    for (QComboBox* c : {repairman_, warranty_, order_kind_, status_, shop_}) {
        c->setCurrentIndex(-1);
        // An editable combo keeps its typed text after setCurrentIndex(-1), so the edit text is
        // cleared as well. The dates and the date tick are left untouched.
        c->setEditText(QString());
    }
}

void MultiSelectDialog::remove_current_row()
{
    // Row 0 is never removed; with no current row, currentRow() is -1 and nothing happens.
    if (grid_->currentRow() > 0)
        grid_->removeRow(grid_->currentRow());
}

void MultiSelectDialog::tick_all(bool on)
{
    // Sets the box itself too, so a call from code matches what is shown, and later searches tick
    // their new rows the same way.
    all_->setChecked(on);
    for (int r = 1; r < grid_->rowCount(); ++r)
        grid_->set_checked(r, 0, on);
}
