/*
 * Builds the follow-up (回访) list of repair orders and the dialog that records one visit. The list
 * window turns its search form into a FollowupSearch, keeps the resulting condition in
 * g_followup_condition and reads the wxsj table a page at a time. A list counter counts the total
 * between events and updates the page label and the 下页 button as it goes. Opening a row sets
 * g_followup_order_id, runs FollowUpEditWindow modally, then re-reads that row. The dialog loads
 * the order's visit fields, encodes three graded answers into HFNR and writes everything back
 * through a guarded update.
 */
#include "repair_service/follow_up_windows.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/main_window.h"
#include "app_frame/masked_date_edit.h"
#include "app_frame/module_registry.h"
#include "app_frame/numbered_toolbar.h"
#include "app_frame/operator_guard.h"
#include "app_frame/paged_list.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "app_frame/window_rights.h"
#include "documents/document_rights.h"
#include "documents/write_guard.h"
#include "repair_service/repair_management_query.h"
#include "repair_service/repair_service_ui.h"
#include "storage/database.h"
#include "storage/ini_file.h"
#include "storage/sliced_count.h"
#include "storage/sliced_page.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

// Where condition of the last search. Paging buttons and the counter's page callback reuse it, so
// every page follows the same search until search_followups runs again.
QString g_followup_condition;
// Row offset of the page on screen. load_followup_page sets it, show_followup_total reads it, and
// a new search resets it to 0.
int g_followup_offset = 0;
// Order clause handed to followup_search_condition. set_up_followup_list picks descending when ini
// 排序/回访 is "真".
QString g_followup_order_by = QString::fromLatin1(kRepairOrderAscending);

namespace {

// Columns read for each list row, in the grid's column order (14 entries, matching the 14 widths
// and headers in set_up_followup_list). ID must stay last: run_followup_toolbar reads it from the
// grid's last column.
const QStringList kFields{QStringLiteral("BH"),   QStringLiteral("KHXM"), QStringLiteral("HFJG"),
                          QStringLiteral("RQ"),   QStringLiteral("WXCS"), QStringLiteral("LXDZ"),
                          QStringLiteral("GDDH"), QStringLiteral("YDDH"), QStringLiteral("DQXH"),
                          QStringLiteral("WGRQ"), QStringLiteral("WXYXM"), QStringLiteral("HFRY"),
                          QStringLiteral("HJJE"), QStringLiteral("ID")};

// Reads the window's settings from g_config_path, returning fallback when the key is absent.
QString ini(const QString& section, const QString& key, const QString& fallback = QString())
{
    return read_ini(g_config_path, section, key, fallback);
}

// A list row's texts from its order's values of kFields.
QStringList followup_row_texts(const QStringList& values)
{
    // values must follow kFields' order. Only HFJG is replaced by its shown text; every other
    // value is shown as read.
    QStringList texts = values;
    const qsizetype result = kFields.indexOf(QLatin1String("HFJG"));
    texts[result] = shown_followup_result(texts[result]);
    return texts;
}

// A list row's texts from its order's row.
QStringList followup_row_texts(const RecordSet& rs)
{
    // Reads each kFields column by name from the current record. Used to refresh a row after its
    // visit is saved.
    QStringList values;
    for (const QString& field : kFields)
        values << rs.text(field);
    return followup_row_texts(values);
}

// The columns of a list row, as the page's statement reads them.
QString followup_columns()
{
    // Quotes each field name and joins them with commas, e.g. BH and KHXM give "BH","KHXM".
    return QLatin1Char('"') + kFields.join(QStringLiteral("\",\"")) + QLatin1Char('"');
}

// Said in place of the page's total while no result is ticked: the list
// then holds no order.
const char16_t kNoResultTicked[] = u"请选择回访结果！";

} // namespace

FollowUpListWindow::FollowUpListWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FollowUpListWindow"));
    setWindowTitle(QStringLiteral("回访"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The count goes on between events: its total follows on the page
    // label, and a page shown waiting for its rows is read once they are
    // counted.
    counter_ = make_list_counter(
        this,
        [this](qint64 total, bool final, int, int rows, int page_size) {
            show_followup_total(total, final, rows, page_size);
        },
        [this] { load_followup_page(g_followup_offset, effective_page_size(), g_followup_condition); });

    // Entries 0 and 2 are empty and only hold positions, so run_followup_toolbar receives 1 for
    // 回访, 3 for 导出 and 4 for 打印.
    QToolBar* toolbar = make_numbered_toolbar(
        this, QStringLiteral("工具条1"),
        {{}, {QStringLiteral(" 回访 "), {}}, {}, {QStringLiteral("导出"), QStringLiteral("导出数据")}, {QStringLiteral("打印"), {}}},
        [this](int index) { run_followup_toolbar(index); });

    auto* form = new QFrame(this);
    form->setObjectName(QStringLiteral("外形框2"));
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(2);
    auto edit = [form](const QString& name) {
        auto* e = new QLineEdit(form);
        e->setObjectName(name);
        return e;
    };
    // Combos are editable, so a typed text that is not in the list still becomes a search value.
    auto combo = [form](const QString& name) {
        auto* c = new QComboBox(form);
        c->setObjectName(name);
        c->setEditable(true);
        return c;
    };
    customer_ = edit(QStringLiteral("客户名称编辑框"));
    phone_ = edit(QStringLiteral("电话编辑框"));
    mobile_ = edit(QStringLiteral("手机编辑框"));
    brand_ = combo(QStringLiteral("品牌编辑框"));
    model_ = edit(QStringLiteral("型号编辑框"));
    number_ = edit(QStringLiteral("维修单号编辑框"));
    repairman_ = combo(QStringLiteral("维修员组合框"));
    warranty_ = combo(QStringLiteral("保修组合框"));
    warranty_->addItems({QStringLiteral("保内"), QStringLiteral("过保"), QStringLiteral("待查"), QStringLiteral("合约")});
    serial_ = edit(QStringLiteral("机号编辑框"));
    category_ = combo(QStringLiteral("类别组合框"));
    // Not editable, unlike the other combos: only a listed entry can be chosen. An index of -1
    // means no custom search applies in search_followups and in the printed condition.
    custom_combo_ = new QComboBox(form);
    custom_combo_->setObjectName(QStringLiteral("自定义组合框"));
    custom_edit_ = edit(QStringLiteral("联系人编辑框"));
    store_ = combo(QStringLiteral("门店组合框"));
    // Checked by default. choose_followup_date_basis later switches its text and its "tag"
    // property between WGRQ and FJRQ.
    date_box_ = new QCheckBox(QStringLiteral("完工日期"), form);
    date_box_->setObjectName(QStringLiteral("选择框5"));
    date_box_->setChecked(true);
    auto* basis = new QPushButton(QStringLiteral("▼"), form);
    basis->setObjectName(QStringLiteral("选择日期超级按钮"));
    basis->setFixedWidth(22);
    from_ = make_service_date_box(form, QStringLiteral("日期框1"));
    to_ = make_service_date_box(form, QStringLiteral("日期框2"));
    auto* search = new QPushButton(QStringLiteral("查询"), form);
    search->setObjectName(QStringLiteral("超级按钮_搜索_回访"));
    auto* clear = new QPushButton(QStringLiteral("清除搜索条件"), form);
    clear->setObjectName(QStringLiteral("清除条件1"));

    // Each label goes in column c*2 and its widget in c*2+1. The third row has three pairs and
    // fills columns 0–5, which leaves columns 6–9 for the date range placed at row 2, column 6.
    const QList<QList<QPair<QString, QWidget*>>> rows = {
        {{QStringLiteral("客户名称"), customer_}, {QStringLiteral("电话"), phone_}, {QStringLiteral("手机"), mobile_},
         {QStringLiteral("品    牌"), brand_}, {QStringLiteral("型号"), model_}},
        {{QStringLiteral("单号"), number_}, {QStringLiteral("维修人员"), repairman_}, {QStringLiteral("保修"), warranty_},
         {QStringLiteral("机号"), serial_}, {QStringLiteral("类别"), category_}},
        {{QStringLiteral("自定查询项"), custom_combo_}, {QStringLiteral("内容"), custom_edit_}, {QStringLiteral("门店"), store_}},
    };
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            grid->addWidget(new QLabel(rows[r][c].first, form), r, c * 2);
            grid->addWidget(rows[r][c].second, r, c * 2 + 1);
        }
    auto* dates = new QHBoxLayout;
    dates->addWidget(date_box_);
    dates->addWidget(basis);
    dates->addWidget(from_);
    dates->addWidget(new QLabel(QStringLiteral("至"), form));
    dates->addWidget(to_);
    grid->addLayout(dates, 2, 6, 1, 4);
    auto* results = new QHBoxLayout;
    // One box per kFollowupResults entry. Only a user click writes its state to section 回访状态,
    // keyed by the box's text. clicked is not emitted by setChecked, so restoring the boxes in
    // set_up_followup_list writes nothing back.
    for (int i = 0; i < 5; ++i) {
        results_[i] = new QCheckBox(QString::fromUtf8(kFollowupResults[i]), form);
        results_[i]->setObjectName(QStringLiteral("选择框%1").arg(i));
        results->addWidget(results_[i]);
        connect(results_[i], &QCheckBox::clicked, this, [this, i](bool on) {
            write_ini(g_config_path, QStringLiteral("回访状态"), results_[i]->text(),
                      on ? QStringLiteral("真") : QStringLiteral("假"));
        });
    }
    results->addStretch(1);
    results->addWidget(clear);
    results->addWidget(search);
    grid->addLayout(results, 3, 0, 1, 10);
    // Only the widget columns (1, 3, 5, 7, 9) stretch; label columns keep their natural width.
    for (int c = 1; c < 10; c += 2)
        grid->setColumnStretch(c, 1);

    connect(search, &QPushButton::clicked, this, &FollowUpListWindow::search_followups);
    connect(clear, &QPushButton::clicked, this, &FollowUpListWindow::clear_followup_search);
    connect(date_box_, &QCheckBox::toggled, this, [this](bool on) {
        from_->setEnabled(on);
        to_->setEnabled(on);
    });
    // Stores the span in days between the two dates, e.g. 10 when from_ lies ten days before to_.
    // set_up_followup_list restores from_ as to_ minus that span. loading_ blocks the write while
    // setup sets the dates. A change to to_ alone is not stored.
    connect(from_, &QDateEdit::dateChanged, this, [this] {
        if (!loading_)
            write_ini(g_config_path, QStringLiteral("日期"), QStringLiteral("回访日期"),
                      QString::number(from_->date().daysTo(to_->date())));
    });
    // The balloon offers two links whose event names, WGRQ and FJRQ, reach
    // choose_followup_date_basis through link_clicked. It is anchored at the button's lower-right
    // corner.
    connect(basis, &QPushButton::clicked, this, [this, basis] {
        auto* balloon = new BalloonTip(this);
        balloon->setObjectName(QStringLiteral("气球提示框1"));
        balloon->setAttribute(Qt::WA_DeleteOnClose);
        connect(balloon, &BalloonTip::link_clicked, this, &FollowUpListWindow::choose_followup_date_basis);
        balloon->show_text(QStringLiteral("日期选择：<br><br><hr color=red><br><a event=WGRQ>→  完工日期</a><br><br>"
                                          "<a event=FJRQ>→  发件日期</a><br><br>"),
                           basis->mapToGlobal(QPoint(basis->width(), basis->height())));
    });

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("高级表格1"));
    connect(grid_, &DataGrid::double_clicked, this, [this] { run_followup_toolbar(1); });

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("外形框1"));
    auto* bar_layout = new QHBoxLayout(bar);
    bar_layout->setContentsMargins(4, 2, 4, 2);
    page_label_ = new QLabel(bar);
    page_label_->setObjectName(QStringLiteral("显示标签"));
    previous_ = new QPushButton(QStringLiteral("上页"), bar);
    previous_->setObjectName(QStringLiteral("超级按钮_上页"));
    next_ = new QPushButton(QStringLiteral("下页"), bar);
    next_->setObjectName(QStringLiteral("超级按钮_下页"));
    bar_layout->addWidget(page_label_, 1);
    bar_layout->addWidget(previous_);
    bar_layout->addWidget(next_);
    // Steps back one page. A result below 0 is clamped to 0 by load_followup_page.
    connect(previous_, &QPushButton::clicked, this, [this] {
        load_followup_page(g_followup_offset - effective_page_size(), effective_page_size(), g_followup_condition);
    });
    connect(next_, &QPushButton::clicked, this, [this] {
        load_followup_page(g_followup_offset + effective_page_size(), effective_page_size(), g_followup_condition);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(form);
    layout->addWidget(grid_, 1);
    layout->addWidget(bar);
    set_up_followup_list();
}

void FollowUpListWindow::set_up_followup_list()
{
    // Set while dates are restored, so from_'s dateChanged handler does not overwrite the stored
    // span.
    loading_ = true;
    dock_page(this);
    to_->setDate(business_day());
    // Worked example: with no stored span the fallback "10" puts from_ ten days before the
    // business day.
    from_->setDate(to_->date().addDays(
        -static_cast<qint64>(text_to_number(ini(QStringLiteral("日期"), QStringLiteral("回访日期"), QStringLiteral("10"))))));
    set_up_grid(grid_, 22, 1, {120, 100, 70, 110, 70, 120, 100, 100, 80, 110, 80, 80, 60, 0},
                {QStringLiteral("维修编号"), QStringLiteral("客户名称"), QStringLiteral("回访结果"),
                 QStringLiteral("接机日期"), QStringLiteral("维护措施"), QStringLiteral("用户地址"),
                 QStringLiteral("电话"), QStringLiteral("移动电话"), QStringLiteral("型号"), QStringLiteral("完工日期"),
                 QStringLiteral("服务人员"), QStringLiteral("回访人员"), QStringLiteral("收用户费"), QStringLiteral("ID")},
                {}, false, true);
    g_followup_order_by = QString::fromLatin1(ini(QStringLiteral("排序"), QStringLiteral("回访")) == QStringLiteral("真")
                                                  ? kRepairOrderDescending
                                                  : kRepairOrderAscending);
    from_->setEnabled(date_box_->isChecked());
    to_->setEnabled(date_box_->isChecked());
    choose_followup_date_basis(ini(QStringLiteral("查询日期"), QStringLiteral("回访查询日期"), QStringLiteral("WGRQ")));
    // Fills a combo, then clears both its selection and its text, so no brand, repairman or
    // category filter applies at start.
    const auto fill = [](const QString& table, QComboBox* combo, const QString& condition) {
        fill_combo(table, combo, QStringLiteral("MC"), condition);
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    };
    fill(QStringLiteral("dqpp"), brand_, QStringLiteral("MC like '%%' ORDER BY SH DESC "));
    fill(QStringLiteral("ygsj"), repairman_, QStringLiteral("YWY='真'"));
    fill(QStringLiteral("dqlb"), category_, QString());
    fill_combo(QStringLiteral("zdylm"), custom_combo_, QStringLiteral("SZMC"), QStringLiteral("LPZXS='*' and KID='1'"));
    custom_combo_->setCurrentIndex(-1);
    warranty_->setCurrentIndex(-1);
    // Unless chosen otherwise, the orders not visited yet are listed.
    for (QCheckBox* box : results_)
        box->setChecked(ini(QStringLiteral("回访状态"), box->text(),
                            box->text() == QStringLiteral("未回访") ? QStringLiteral("真") : QStringLiteral("假"))
                        == QStringLiteral("真"));
    // Builds the printable description of the search. keep_list_condition snapshots it at each
    // search, and printing uses that snapshot. The custom item's value is included only when an
    // entry is chosen. Empty texts from the result boxes are dropped before they are joined with
    // commas.
    set_list_condition(grid_, [this] {
        QList<std::pair<QString, QString>> parts;
        for (const auto& [caption, box] : std::initializer_list<std::pair<const char16_t*, QWidget*>>{
                 {u"客户名称", customer_}, {u"电话", phone_}, {u"手机", mobile_}, {u"品牌", brand_}, {u"型号", model_},
                 {u"单号", number_}, {u"维修人员", repairman_}, {u"保修", warranty_}, {u"机号", serial_},
                 {u"类别", category_}, {u"门店", store_}})
            parts.append({QString::fromUtf16(caption), print_value(box)});
        parts.append({custom_combo_->currentText(), custom_combo_->currentIndex() >= 0 ? custom_edit_->text() : QString()});
        if (date_box_->isChecked())
            parts.append({date_box_->text(), print_period(print_value(from_), print_value(to_))});
        QStringList results;
        for (const QCheckBox* box : results_)
            results << print_value(box);
        results.removeAll(QString());
        parts.append({QStringLiteral("回访结果"), results.join(QLatin1Char(','))});
        return print_condition(parts);
    });
    // Cleared before the first search so later edits of from_ are stored again.
    loading_ = false;
    search_followups();
}

// Stores the event first, then derives the label from the stored value. Any value other than FJRQ
// shows 完工日期 with tag WGRQ, and search_followups uses that tag as the date column.
void FollowUpListWindow::choose_followup_date_basis(const QString& event)
{
    write_ini(g_config_path, QStringLiteral("查询日期"), QStringLiteral("回访查询日期"), event);
    const bool handed_back = ini(QStringLiteral("查询日期"), QStringLiteral("回访查询日期")) == QStringLiteral("FJRQ");
    date_box_->setText(handed_back ? QStringLiteral("发件日期") : QStringLiteral("完工日期"));
    date_box_->setProperty("tag", handed_back ? QStringLiteral("FJRQ") : QStringLiteral("WGRQ"));
}

void FollowUpListWindow::search_followups()
{
    // The page's reading within the turn counts the condition's working out.
    counter_->begin_page_turn();
    WaitCursor wait;
    // Keeps only row 0, which holds no order; data rows start at 1.
    grid_->setRowCount(1);
    FollowupSearch s;
    // Recorded so export and print can tell later whether this list already applied the own-orders
    // limit.
    s.own_orders_only = limited_to_own_orders();
    listed_own_only_ = s.own_orders_only;
    s.operator_id = g_operator_id;
    s.operator_name = StoredOperator(false).name();
    s.customer = customer_->text();
    s.phone = phone_->text();
    s.mobile = mobile_->text();
    s.brand = brand_->currentText();
    s.model = model_->text();
    s.number = number_->text();
    s.repairman = repairman_->currentText();
    s.warranty = warranty_->currentText();
    s.serial = serial_->text();
    s.category = category_->currentText();
    // The custom column and text count only when an entry of the custom combo is chosen.
    if (custom_combo_->currentIndex() >= 0) {
        s.custom_column = custom_search_column(custom_combo_->currentData().toString());
        s.custom_text = custom_edit_->text();
    }
    s.date_range = date_box_->isChecked();
    s.date_column = date_box_->property("tag").toString();
    s.from = make_datetime(from_->date());
    s.to = make_datetime(to_->date());
    for (QCheckBox* box : results_)
        if (box->isChecked())
            s.results << box->text();
    s.order = g_followup_order_by;
    g_followup_condition = followup_search_condition(s);
    keep_list_condition(grid_);
    // Returns before anything is read, leaving both paging buttons disabled.
    if (s.results.isEmpty()) {
        // No result ticked lists no order: the label says what to tick.
        counter_->stop();
        grid_->cancel_filling();
        grid_->setRowCount(1);
        previous_->setEnabled(false);
        next_->setEnabled(false);
        page_label_->setText(QString::fromUtf16(kNoResultTicked));
        return;
    }
    // A condition that took the turn's share (the index asked for a text's
    // candidates) leaves the page to the next turn.
    g_followup_offset = 0;
    // Counting runs over wxsj with the same condition. The callback reads page 0 once first_page_
    // lets it.
    first_page_.show(this, g_database, *counter_, QStringLiteral("wxsj"), QStringLiteral("where ") + g_followup_condition,
                     [this] { load_followup_page(0, effective_page_size(), g_followup_condition); });
}

bool FollowUpListWindow::load_followup_page(int offset, int page_size, const QString& condition)
{
    // Settles the pending first page before reading, so a direct call and first_page_'s own
    // callback do not both fill the grid.
    first_page_.settle();
    WaitCursor wait;
    // Both buttons stay disabled while reading and after a failure. On success they are set again
    // from the offset and the total.
    previous_->setEnabled(false);
    next_->setEnabled(false);
    // A 上页 press on the first page would ask for a negative offset; it is read as 0.
    offset = std::max(offset, 0);
    g_followup_offset = offset;
    const SlicedPage page = read_sliced_page(g_database, *counter_, QStringLiteral("wxsj"),
                                             QStringLiteral("where ") + condition, followup_columns(), offset,
                                             page_size, counter_->take_page_turn_ms());
    // On failure counting stops, the grid keeps only row 0, an error is shown and false is
    // returned.
    if (!page.ok) {
        counter_->stop();
        grid_->cancel_filling();
        grid_->setRowCount(1);
        show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询出错啦！"));
        return false;
    }
    // Passes the page's row count and total to the counter, which keeps counting from there.
    follow_sliced_page(*counter_, page, static_cast<int>(page.rows.size()), page_size);
    // The rows on screen at once, the others a step at a time between events.
    QList<GridRow> rows;
    rows.reserve(page.rows.size());
    for (const QStringList& values : page.rows)
        rows.append({followup_row_texts(values), QColor()});
    grid_->cancel_filling();
    grid_->setRowCount(1);
    grid_->set_rows(1, std::move(rows));
    show_followup_total(page.total, page.counted, static_cast<int>(page.rows.size()), page_size);
    // 上页 opens only when rows lie before this page.
    previous_->setEnabled(offset > 0);
    if (grid_->rowCount() > 1)
        grid_->setCurrentCell(1, 1);
    return true;
}

// Worked example: offset 40, page size 20, 20 rows read, 30 counted so far gives a shown total of
// 60, with 下页 open because the page is full. Once the count ends at 55, 40 + 20 < 55 is false and
// 下页 closes.
void FollowUpListWindow::show_followup_total(qint64 total, bool counted, int rows, int page_size)
{
    // Counted so far, the total holds the page at least; a full page leaves
    // the next one open.
    if (!counted)
        total = std::max<qint64>(total, static_cast<qint64>(g_followup_offset) + rows);
    page_label_->setText(followup_page_text(total, g_followup_offset, page_size, counted));
    next_->setEnabled(counted ? g_followup_offset + page_size < total : rows >= page_size);
}

void FollowUpListWindow::clear_followup_search()
{
    // Dates, date basis and result boxes are left as they are, and the list is not searched again.
    for (QLineEdit* e : {customer_, phone_, mobile_, model_, number_, serial_, custom_edit_})
        e->clear();
    for (QComboBox* c : {brand_, repairman_, warranty_, category_, store_}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    custom_combo_->setCurrentIndex(-1);
}

void FollowUpListWindow::run_followup_toolbar(int index)
{
    if (index == 1) {
        const int row = grid_->currentRow();
        // Row 0 or no current row: nothing to open.
        if (row <= 0)
            return;
        // The ID column is last (see kFields).
        const QString id = grid_->cell_text(row, grid_->last_column());
        // The row may have been listed before another computer changed the
        // operator: asked again now, with the visit window's right.
        if (!window_rights_granted(QStringLiteral("FollowUpEditWindow"), QString()) || !may_reach_stored_order(id))
            return;
        // Read by FollowUpEditWindow::load_followup_record when the dialog is built.
        g_followup_order_id = id;
        // Modal, so the row refresh below runs only after the dialog closes.
        open_window(QStringLiteral("FollowUpEditWindow"), WindowMode::Modal);
        // The row shows what the visit just saved.
        RecordSet rs;
        // The row is rewritten only if it still holds the same ID and the order is still found;
        // otherwise it is left as shown.
        if (grid_->cell_text(row, grid_->last_column()) == id
            && rs.open(QStringLiteral("select * from wxsj where ID=?"), {id}) && rs.next())
            grid_->set_row_texts(row, followup_row_texts(rs));
    } else if (index == 3) {
        // Exports only rows listed under the operator's current own-orders limit.
        if (rows_within_own_limit())
            export_grid_to_excel(grid_, this);
    } else if (index == 4) {
        if (!rows_within_own_limit())
            return;
        // Passes title, kept condition and page label for the print header. The callback re-checks
        // the limit when printing starts.
        show_grid_print_preview(grid_, {windowTitle(), kept_list_condition(grid_), page_label_->text()}, this, [this] {
            // Shown, it prints only rows listed within 90010 as stored at its print.
            return listed_rows_within_own_limit(listed_own_only_);
        });
    }
}

// Returns true when the rows on screen already respect the own-orders limit, or when no limit
// applies now. If the operator became limited after listing, the list is searched again, which
// sets listed_own_only_ to the current limit. The result is then returned, so export and print act
// on the re-listed rows.
bool FollowUpListWindow::rows_within_own_limit()
{
    first_page_.settle();
    if (listed_own_only_ || !limited_to_own_orders())
        return true;
    search_followups();
    first_page_.settle();
    return listed_own_only_;
}

// --- visit record

FollowUpEditWindow::FollowUpEditWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FollowUpEditWindow"));
    setWindowTitle(QStringLiteral("信息回访"));
    resize(720, 360);
    auto* layout = new QVBoxLayout(this);
    auto* points = new QLabel(QStringLiteral("用户回访要点"), this);
    points->setObjectName(QStringLiteral("标签61"));
    layout->addWidget(points);
    // Grade captions 优 to 劣 sit above the five radio buttons of each question; each is 28 wide to
    // line up with them.
    auto* grades = new QHBoxLayout;
    grades->addStretch(1);
    const QStringList grade_names{QStringLiteral("优"), QStringLiteral("良"), QStringLiteral("中"), QStringLiteral("差"),
                                  QStringLiteral("劣")};
    for (int g = 0; g < 5; ++g) {
        auto* label = new QLabel(grade_names[g], this);
        label->setObjectName(QStringLiteral("标签%1").arg(62 + g));
        label->setFixedWidth(28);
        grades->addWidget(label);
    }
    layout->addLayout(grades);
    // Each question row holds a read-only question text and a group box. set_up_followup_form
    // later adds the five radio buttons to the box and to buttons_[q].
    for (int q = 0; q < 3; ++q) {
        auto* row = new QHBoxLayout;
        questions_[q] = new QLineEdit(this);
        questions_[q]->setObjectName(QStringLiteral("编辑框%1").arg(6 + q));
        questions_[q]->setReadOnly(true);
        questions_[q]->setMinimumWidth(320);
        groups_[q] = new QGroupBox(this);
        groups_[q]->setObjectName(QStringLiteral("分组框%1").arg(q + 1));
        auto* group_layout = new QHBoxLayout(groups_[q]);
        group_layout->setContentsMargins(2, 2, 2, 2);
        buttons_[q] = new QButtonGroup(this);
        row->addWidget(questions_[q], 1);
        row->addWidget(groups_[q]);
        layout->addLayout(row);
    }
    auto* form = new QGridLayout;
    form_ = new QComboBox(this);
    form_->setObjectName(QStringLiteral("回访形式组合框"));
    form_->setEditable(true);
    form_->addItems({QStringLiteral("电话回访"), QStringLiteral("上门回访"), QStringLiteral("邮件回访"),
                     QStringLiteral("传真回访")});
    visitor_ = new QComboBox(this);
    visitor_->setObjectName(QStringLiteral("回访人员组合框"));
    visitor_->setEditable(true);
    time_ = new QLineEdit(this);
    time_->setObjectName(QStringLiteral("回访时间编辑框"));
    time_->installEventFilter(this);
    install_masked_date_keys(time_);
    person_ = new QLineEdit(this);
    person_->setObjectName(QStringLiteral("被回访人编辑框"));
    note_ = new QLineEdit(this);
    note_->setObjectName(QStringLiteral("回访说明编辑框"));
    result_ = new QComboBox(this);
    result_->setObjectName(QStringLiteral("回访结果组合框1"));
    result_->setEditable(true);
    for (const char* r : kFollowupResults)
        result_->addItem(QString::fromUtf8(r));
    const QList<QPair<QPair<QString, QString>, QWidget*>> fields = {
        {{QStringLiteral("标签56"), QStringLiteral("回访形式")}, form_},
        {{QStringLiteral("标签57"), QStringLiteral("回访人员")}, visitor_},
        {{QStringLiteral("标签59"), QStringLiteral("回访日期")}, time_},
        {{QStringLiteral("标签58"), QStringLiteral("被回访人")}, person_},
        {{QStringLiteral("标签60"), QStringLiteral("回访说明")}, note_},
        {{QStringLiteral("标签21"), QStringLiteral("回访结果")}, result_},
    };
    // Two fields per grid row. E.g. i = 3 (被回访人) goes to row 1, label column 2, widget column 3.
    for (int i = 0; i < fields.size(); ++i) {
        auto* label = new QLabel(fields[i].first.second, this);
        label->setObjectName(fields[i].first.first);
        form->addWidget(label, i / 2, (i % 2) * 2);
        form->addWidget(fields[i].second, i / 2, (i % 2) * 2 + 1);
    }
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("保存按钮1"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("取消按钮2"));
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Closes the dialog only when the write succeeded, so a refused or invalid save keeps the
    // entries.
    connect(save, &QPushButton::clicked, this, [this] {
        if (save_followup())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    set_up_followup_form();
}

void FollowUpEditWindow::set_up_followup_form()
{
    for (int q = 0; q < 3; ++q) {
        // Button ids 1–5 are the grades, matching choose_answer, answer_button and the captions 优
        // to 劣.
        for (int n = 1; n <= 5; ++n) {
            auto* b = new QRadioButton(groups_[q]);
            b->setObjectName(QStringLiteral("单选框%1_%2").arg(q + 1).arg(n));
            b->setFixedWidth(28);
            groups_[q]->layout()->addWidget(b);
            buttons_[q]->addButton(b, n);
        }
        // A click stores the grade in the group box's "tag", which answer() reads. setChecked
        // emits no idClicked, so choose_answer sets the tag itself.
        connect(buttons_[q], &QButtonGroup::idClicked, this,
                [this, q](int n) { groups_[q]->setProperty("tag", QString::number(n)); });
        // Question texts come from g_settings entries 8, 9 and 10.
        questions_[q]->setText(g_settings[8 + q]);
    }
    // Placeholder shown until load_followup_record puts in a stored time.
    time_->setText(QStringLiteral("0000-00-00 00:00"));
    fill_combo(QStringLiteral("ygsj"), visitor_, QStringLiteral("MC"));
    visitor_->setCurrentIndex(-1);
    form_->setCurrentIndex(-1);
    result_->setCurrentIndex(-1);
    load_followup_record();
}

void FollowUpEditWindow::load_followup_record()
{
    // Snapshot taken before the fields are read. run_guarded_write compares against it to refuse a
    // write after another computer's change.
    loaded_ = read_loaded_record(QStringLiteral("wxsj"), g_followup_order_id);
    RecordSet rs;
    // If the order cannot be read, the form keeps its blank defaults.
    if (!rs.open(QStringLiteral("select * from wxsj where ID = ?"), {g_followup_order_id}) || !rs.next())
        return;
    form_->setEditText(rs.text(QStringLiteral("HFXS")));
    visitor_->setEditText(rs.text(QStringLiteral("HFRY")));
    const QString time = rs.text(QStringLiteral("HFSJ"));
    time_->setText(time.isEmpty() ? QStringLiteral("0000-00-00 00:00") : time);
    person_->setText(rs.text(QStringLiteral("BFHR")));
    note_->setText(rs.text(QStringLiteral("HFSM")));
    result_->setEditText(rs.text(QStringLiteral("HFJG")));
    // Decodes the three grades. A grade outside 1–5 clears that question in choose_answer.
    const AnswerGrades grades = decode_answer_code(rs.text(QStringLiteral("HFNR")));
    for (int q = 0; q < 3; ++q)
        choose_answer(q + 1, grades[q]);
}

QRadioButton* FollowUpEditWindow::answer_button(int question, int grade) const
{
    // question is 1-based and grade is the button id (1–5). Returns null when the group has no
    // button with that id.
    return qobject_cast<QRadioButton*>(buttons_[question - 1]->button(grade));
}

int FollowUpEditWindow::answer(int question) const
{
    // An empty tag converts to 0, so an unanswered question reads as 0.
    return groups_[question - 1]->property("tag").toString().toInt();
}

void FollowUpEditWindow::choose_answer(int question, int grade)
{
    QButtonGroup* group = buttons_[question - 1];
    // An exclusive group does not let its checked button be unchecked, so exclusivity is dropped
    // while all buttons are cleared. The tag is emptied so answer() returns 0.
    if (grade < 1 || grade > 5) {
        group->setExclusive(false);
        for (QAbstractButton* b : group->buttons())
            b->setChecked(false);
        group->setExclusive(true);
        groups_[question - 1]->setProperty("tag", QString());
        return;
    }
    group->button(grade)->setChecked(true);
    groups_[question - 1]->setProperty("tag", QString::number(grade));
}

bool FollowUpEditWindow::save_followup()
{
    // Unanswered questions enter the code as 0.
    const QString code = encode_answer_code({answer(1), answer(2), answer(3)});
    // Checks the time text to minute precision, e.g. the pattern of 0000-00-00 00:00. An empty
    // optional aborts the save before any write.
    const std::optional<QString> time = checked_date_text(time_->text(), StoredDate::Minute, QStringLiteral("回访日期"));
    if (!time)
        return false;
    // Another computer may have deleted the order or written its follow-up
    // since this window read it: the write is refused then.
    // An operator limited to his own orders writes the visit of his own only.
    if (!run_guarded_write(loaded_, QStringLiteral("wxsj"), QStringLiteral("数据更新出错啦！"), [&] {
            if (!own_order_allowed(loaded_.id))
                return false;
            return execute_or_show_error(QStringLiteral("update wxsj set HFNR = ?, HFSJ = ?, HFRY = ?, HFXS = ?, HFSM = ?,"
                                                        " BFHR = ?, HFJG = ? where ID = ?"),
                                         {code, *time, visitor_->currentText(), form_->currentText(),
                                          note_->text(), person_->text(), result_->currentText(), loaded_.id},
                                         QStringLiteral("wxsj"), QStringLiteral("数据更新出错啦！"));
        }))
        return false;
    // Reached only after the guarded update succeeded; returning true lets the dialog close.
    show_message(QStringLiteral("数据已保存"));
    return true;
}

bool FollowUpEditWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click fills the current business date into the time field. The event is consumed,
    // so the line edit's own double-click handling does not follow.
    if (watched == time_ && event->type() == QEvent::MouseButtonDblClick) {
        time_->setText(date_to_text(g_business_date, 2));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void register_follow_up_windows()
{
    // These names are the ones open_window and window_rights_granted use. Both factories ignore
    // the request's contents.
    register_window(QStringLiteral("FollowUpListWindow"), [](const WindowRequest&) { return new FollowUpListWindow; });
    register_window(QStringLiteral("FollowUpEditWindow"), [](const WindowRequest&) { return new FollowUpEditWindow; });
}
