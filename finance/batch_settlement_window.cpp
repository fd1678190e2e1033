/*
 * Shows one manufacturer batch settlement for editing: header boxes, a grid of the repair orders
 * it holds and a 设置 menu of three fee switches. Grid rows are read straight from wxsj, and the
 * total is recomputed here with settlement_total from the grid's fees and the switch marks. Saving
 * hands settlement() to save_batch_settlement and then reloads the stored row, so state_ and
 * change_stamp_ always carry what the store last wrote. Auditing and cancelling go through the
 * store behind the write guard with those two values. The document ID and kind info live in shared
 * globals that set_up and the command callbacks both read.
 */
#include "finance/batch_settlement_window.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/document_accounts.h"
#include "app_frame/customer_phone.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/document_kind.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/module_registry.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "documents/document_rights.h"
#include "documents/document_window_parts.h"
#include "documents/ledger.h"
#include "documents/numbering.h"
#include "documents/posting_rules.h"
#include "finance/account_books.h"
#include "finance/finance_ui.h"
#include "finance/multi_select_condition.h"
#include "finance/multi_select_dialog.h"
#include "storage/database.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QMenu>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QToolBar>

namespace {

// Values of tag_: kEdit means the window shows a stored settlement; anything else is treated as
// new.
const QString kNew = QStringLiteral("新增");
const QString kEdit = QStringLiteral("修改");
// The SH value of an audited settlement; while state_ equals it, the grid refuses picks, row
// clears and total recomputation.
const QString kAudited = QStringLiteral("3");
// Hidden grid column (width 0) that holds each order's wxsj.ID; a row counts as an order only when
// this cell is non-empty.
constexpr int kIdColumn = 14;

// One chooser shared by every window of this type; while it is empty, ask_orders runs the picker
// dialog.
std::function<QString(const QString&)>& order_chooser()
{
    static std::function<QString(const QString&)> chooser;
    return chooser;
}

// The picker offers the orders the settlement's partner may settle.
QString ask_orders(const QString& party_id)
{
    // A set chooser answers in place of the dialog. Otherwise the shared filter is cleared, and
    // the result is read back from g_multi_select_result as the '#'-separated ID list that
    // take_chosen_orders splits.
    if (order_chooser())
        return order_chooser()(party_id);
    g_multi_select_filter.clear();
    MultiSelectDialog dialog(QStringLiteral("厂家结算"));
    dialog.set_settling_party(party_id);
    dialog.exec();
    return g_multi_select_result;
}

}  // namespace

// Replaces the picker for all windows of this type, since the holder is static.
void BatchSettlementWindow::set_order_chooser(std::function<QString(const QString&)> chooser)
{
    order_chooser() = std::move(chooser);
}

// build must run before configure_commands and set_up, because both reach the widgets it creates.
BatchSettlementWindow::BatchSettlementWindow(const QString& tag, QWidget* parent) : DocumentWindowBase(tag, parent)
{
    setObjectName(QStringLiteral("BatchSettlementWindow"));
    build();
    configure_commands([] { return kind_id(g_batch_settlement_kind_info); }, [] { return g_batch_settlement_doc_id; },
                       QStringLiteral("cjjsd"), [this] { return save(); },
                       [this] {
                           // Starting a new document: the grid shrinks to its header row and the
                           // shared ID is cleared, so set_up takes the new-document branch.
                           tag_ = kNew;
                           grid_->setRowCount(1);
                           g_batch_settlement_doc_id.clear();
                           set_up();
                       },
                       [this] { run_right_toolbar(1); });
    // The first set_up decides between loading the stored settlement and starting a new one, based
    // on tag_ and the shared ID.
    set_up();
}

void BatchSettlementWindow::build()
{
    resize(1100, 640);
    balloon_ = new BalloonTip(this);

    auto left = [this](int i) { run_left_toolbar(i); };
    auto right = [this](int i) { run_right_toolbar(i); };

    auto* print_menu = new QMenu(QStringLiteral("打印"), this);
    print_menu->addAction(QStringLiteral("打印预览"), this, [this] { print_preview(); });
    print_menu->addAction(QStringLiteral("样式设计"), this, [this] { commands_.open_template_designer(); });
    auto* new_menu = new QMenu(QStringLiteral("新建"), this);
    new_menu->addAction(QStringLiteral("直接输入单据"), this, [this] { commands_.start_new_document(); });
    auto* save_menu = new QMenu(QStringLiteral("保存"), this);
    save_menu->addAction(QStringLiteral("保存并新建"), this, [this] { commands_.save_and_start_new(); });
    save_menu->addAction(QStringLiteral("另存为草稿"));
    habit_ = add_save_then_new_item(save_menu, this, commands_);
    auto* audit_menu = new QMenu(QStringLiteral("审核"), this);
    audit_menu->addAction(QStringLiteral("审核单据"), this, [this] { audit(); });
    audit_menu->addAction(QStringLiteral("取消审核"), this, [this] { unaudit(); });
    make_choose_document_menu(this);  // never popped up
    auto* settings_menu = new QMenu(QStringLiteral("设置"), this);
    const QStringList fee_captions = {QStringLiteral("计算<检查费>"), QStringLiteral("计算<材料费>"),
                                      QStringLiteral("计算<其它费>")};
    // The three actions go into fee_actions_ in the order of SettlementFee (Inspection 0, Material
    // 1, Other 2), so an index serves as the enum value in toggle_settlement_fee_switch.
    for (int i = 0; i < 3; ++i) {
        QAction* item = settings_menu->addAction(fee_captions[i]);
        item->setObjectName(fee_captions[i]);
        item->setCheckable(true);
        fee_actions_[i] = item;
        connect(item, &QAction::triggered, this, [this, item] {
            // Qt has already flipped a checkable action before triggered fires; putting the old
            // mark back lets toggle_settlement_fee_switch do the flip together with the store
            // write.
            item->setChecked(!item->isChecked());  // the toggle flips it itself
            toggle_settlement_fee_switch(item);
            // Runs after the toggle so the total uses the marks as stored, including a mark
            // reverted by a failed write.
            recompute_settlement_totals();
        });
    }

    left_bar_ = make_document_toolbar(this, QStringLiteral("工具条_结算1"));
    // The indexes given to the buttons are the ones run_left_toolbar switches on: 0 print, 2 save,
    // 3 audit.
    add_document_toolbar_button(left_bar_, 0, QStringLiteral("打印"), QString(), print_menu, left);
    left_bar_->addSeparator();
    add_document_toolbar_button(left_bar_, 2, QStringLiteral("保存"), QString(), save_menu, left);
    add_document_toolbar_button(left_bar_, 3, QStringLiteral("审核"), QString(), audit_menu, left);

    right_bar_ = make_document_toolbar(this, QStringLiteral("工具条_结算"));
    right_bar_->addSeparator();  // 0
    add_navigation_buttons(right_bar_, new_menu, right);  // 1 新建, 2 separator, 3 上一张, 4 下一张
    right_bar_->addSeparator();
    // 设置 passes no handler, so pressing it only opens its menu; 23 is the close case in
    // run_right_toolbar.
    add_document_toolbar_button(right_bar_, 22, QStringLiteral("设置"), QString(), settings_menu, nullptr);
    add_document_toolbar_button(right_bar_, 23, QStringLiteral("关闭"), QString(), nullptr, right);

    auto combo = [this](const QString& name, bool editable = false) {
        return make_document_combo(this, name, 150, editable);
    };
    auto edit = [this](const QString& name) { return make_document_line_edit(this, name); };
    number_ = edit(QStringLiteral("单号编辑框"));
    date_ = make_document_date_box(this);
    party_ = combo(QStringLiteral("往来单位组合框"));
    picker_ = make_picker_button(this, QStringLiteral("客户选择超级按钮"));
    connect(picker_, &QPushButton::clicked, this, [this] {
        const QString chosen = run_picker(QStringLiteral("khsj"));
        // An empty result means the picker was left without a choice, and the window then stays
        // unmodified.
        if (!chosen.isEmpty()) {
            show_record_in_combo(QStringLiteral("khsj"), party_, chosen);
            mark_modified();
        }
    });
    handler_ = combo(QStringLiteral("经手人组合框"));
    // The Delete key on these two combos clears their choice (see eventFilter).
    party_->installEventFilter(this);
    handler_->installEventFilter(this);
    method_ = combo(QStringLiteral("结算方式组合框"));
    account_ = combo(QStringLiteral("帐户组合框"));
    total_ = edit(QStringLiteral("应付金额编辑框"));
    total_->setReadOnly(true);
    settled_now_ = combo(QStringLiteral("本次结算编辑框"), true);
    // These two items are shortcuts, not values. With no index chosen, the box starts as free
    // text, and choosing an item overwrites that text: with 合计金额 showing 350, ＝货款合计 puts 350 and
    // ＝零 puts 0.
    settled_now_->addItems({QStringLiteral("＝货款合计"), QStringLiteral("＝零")});
    settled_now_->setCurrentIndex(-1);
    connect(settled_now_, &QComboBox::activated, this, [this](int index) {
        const QString item = settled_now_->itemText(index);
        if (item == QStringLiteral("＝货款合计"))
            settled_now_->setEditText(total_->text());
        else if (item == QStringLiteral("＝零"))
            settled_now_->setEditText(QStringLiteral("0"));
    });
    discount_ = edit(QStringLiteral("优惠编辑框"));
    remark_ = edit(QStringLiteral("备注编辑框"));
    count_ = edit(QStringLiteral("编辑框_数量"));
    count_->setReadOnly(true);
    template_ = combo(QStringLiteral("打印组合框"));
    audit_box_ = new QCheckBox(QStringLiteral("审核过帐（过帐后不能修改单据）"), this);
    audit_box_->setObjectName(QStringLiteral("选择框2"));
    stamp_ = make_audit_stamp(this, QStringLiteral("图片框1"));

    auto* header = new QGridLayout;
    // Each caption goes in an even column and its box in the next odd one, so column 2 of the form
    // lands in grid columns 4 and 5. An extra widget shares the box's cell and the box takes the
    // stretch.
    auto put = [&](int row, int column, const QString& caption, QWidget* w, QWidget* extra = nullptr) {
        header->addWidget(new QLabel(caption, this), row, column * 2);
        if (extra) {
            auto* pair = new QHBoxLayout;
            pair->addWidget(w, 1);
            pair->addWidget(extra);
            header->addLayout(pair, row, column * 2 + 1);
        } else {
            header->addWidget(w, row, column * 2 + 1);
        }
    };
    put(0, 0, QStringLiteral("单据编号"), number_);
    put(0, 1, QStringLiteral("单据日期"), date_);
    put(0, 2, QStringLiteral("往来单位"), party_, picker_);
    put(1, 0, QStringLiteral("业 务 员"), handler_);
    put(1, 1, QStringLiteral("结算方式"), method_);
    put(1, 2, QStringLiteral("条数"), count_);
    // The audit stamp spans both header rows in column 6, to the right of the third caption/box
    // pair.
    header->addWidget(stamp_, 0, 6, 2, 1);

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("高级表格1"));
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { pick_orders_for_settlement(); });
    grid_->installEventFilter(this);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* context = new QMenu(QStringLiteral("右键"), this);
    // The inserted row sits above the current one. The whole grid is made read-only again so the
    // new row cannot be typed into, then the No column is renumbered.
    QAction* insert_row = context->addAction(QStringLiteral("插入行"), this, [this] {
        grid_->insertRow(grid_->currentRow());
        grid_->set_read_only(1, 0, grid_->last_row(), grid_->last_column(), true);
        renumber_settlement_rows();
        mark_modified();
    });
    // The total is recomputed before renumbering, because the removed row may have held an order.
    QAction* delete_row = context->addAction(QStringLiteral("删除行"), this, [this] {
        grid_->removeRow(grid_->currentRow());
        recompute_settlement_totals();
        renumber_settlement_rows();
        mark_modified();
    });
    context->addAction(QStringLiteral("导出"), this, [this] { run_master_list_command(5, grid_, this); });
    // Row 0 is the header row, so insert and delete are offered only on rows 1 and below; 导出 is
    // always available.
    connect(grid_, &QWidget::customContextMenuRequested, this, [=, this](const QPoint& at) {
        const bool data_row = grid_->currentRow() > 0;
        insert_row->setEnabled(data_row);
        delete_row->setEnabled(data_row);
        context->popup(grid_->viewport()->mapToGlobal(at));
    });

    auto* footer = new QGridLayout;
    auto put_footer = [&](int row, int column, const QString& caption, QWidget* w) {
        footer->addWidget(new QLabel(caption, this), row, column * 2);
        footer->addWidget(w, row, column * 2 + 1);
    };
    put_footer(0, 0, QStringLiteral("合计金额"), total_);
    put_footer(0, 1, QStringLiteral("本次结算："), settled_now_);
    put_footer(0, 2, QStringLiteral("优惠："), discount_);
    put_footer(0, 3, QStringLiteral("帐户："), account_);
    put_footer(1, 0, QStringLiteral("摘要："), remark_);
    footer->addWidget(audit_box_, 1, 2, 1, 3);
    footer->addWidget(template_, 1, 6, 1, 2);

    auto* bars = new QHBoxLayout;
    bars->addWidget(left_bar_);
    bars->addStretch();
    bars->addWidget(right_bar_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bars);
    layout->addLayout(header);
    finish_document_layout(layout, footer);
    cover_->setAttribute(Qt::WA_TranslucentBackground);
    header_boxes_ = {party_, account_, handler_, method_, total_, settled_now_, discount_, picker_, number_, date_};
    watch_operator_edits();
}

// Delete on the grid clears the current data row's cells and keeps the row itself. The key is
// consumed even when nothing is cleared (header row or audited settlement), so the grid never
// handles it.
bool BatchSettlementWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && watched == grid_
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        const int row = grid_->currentRow();
        if (row > 0 && state_ != kAudited) {
            clear_grid_row(grid_, row);
            recompute_settlement_totals();
            mark_modified();
        }
        return true;
    }
    // On the party and handler combos, Delete is handled on release and still passed on.
    if (event->type() == QEvent::KeyRelease && (watched == party_ || watched == handler_)
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)
        static_cast<QComboBox*>(watched)->setCurrentIndex(-1);
    return QDialog::eventFilter(watched, event);
}

// Resets the form, checks the kind and fills the lists, then either loads the shared ID (tag_ 修改)
// or numbers a new settlement. The lists have to be filled before loading because load picks
// entries in them.
void BatchSettlementWindow::set_up()
{
    for (QComboBox* c : {party_, account_, handler_, method_})
        c->clear();
    settled_now_->setCurrentIndex(-1);
    settled_now_->setEditText(QString());
    total_->clear();
    remark_->clear();
    count_->clear();
    state_.clear();
    change_stamp_ = 0;
    modified_ = false;
    set_header_enabled(true);
    show_audit_stamp(stamp_, false);

    QString& kind = g_batch_settlement_doc_kind;
    // The shared kind may hold a kind name rather than an ID; it is then replaced in place by the
    // klb ID whose KMC matches, so later calls skip the lookup.
    if (id_value(kind) == 0) {
        QString condition = QStringLiteral("KMC =") + sql_text(kind);
        kind = read_field_value(QStringLiteral("klb"), QStringLiteral("ID"), condition);
    }
    g_batch_settlement_kind_info = load_document_kind(kind);
    const DocumentKind& info = g_batch_settlement_kind_info;
    // A missing 913+kind right, a kind that fails validate_money_kind or a kind with no name marks
    // the window refused and closes it before anything is filled.
    if (!check_right(QStringLiteral("913") + kind, true) || !validate_money_kind(info) || info[0].isEmpty()) {
        refused_ = true;
        close();
        return;
    }
    // The marks come from the stored shop switches, so every window starts from the same fee
    // choice.
    refresh_fee_switch_marks();

    set_up_grid(grid_, 22, 16, {25, 120, 80, 70, 120, 80, 80, 80, 80, 80, 80, 100, 150, 110, 0},
                {QStringLiteral("No"), QStringLiteral("编号"), QStringLiteral("单据类型"), QStringLiteral("保修卡号"),
                 QStringLiteral("牌名型号"), QStringLiteral("机号1"), QStringLiteral("机号2"), QStringLiteral("检查费"),
                 QStringLiteral("其它费"), QStringLiteral("材料费"), QStringLiteral("客户名称"), QStringLiteral("电话"),
                 QStringLiteral("地址"), QStringLiteral("完工日期"), QString()},
                {1, 1, 1, 1, 1, 1, 1, 2, 2, 2});
    // Every cell is read-only: orders enter only through the picker, and the fee columns are
    // shown, not typed.
    grid_->set_read_only(0, 0, grid_->last_row(), grid_->last_column(), true);
    setWindowTitle(info[0]);

    fill_document_account_combo(account_);
    fill_combo(QStringLiteral("ygsj"), handler_, QStringLiteral("MC"), QStringLiteral("YWY='真' and XS<>'真'"),
               g_operator_id.toLongLong());
    // Only khsj rows whose DWLX equals the kind's name (info[0]) and that are not hidden are
    // offered as parties.
    fill_combo(QStringLiteral("khsj"), party_, QStringLiteral("MC"),
               QStringLiteral("DWLX=") + sql_text(info[0]) + QStringLiteral(" and XS <> '真'"));
    template_->clear();
    fill_combo(QStringLiteral("dylb"), template_, QStringLiteral("MC"), QStringLiteral("KID = ") + sql_text(kind));
    // The built-in 结算单 template follows the stored ones, so index 0 selects the first stored
    // template when one exists.
    template_->addItem(QStringLiteral("结算单"));
    template_->setCurrentIndex(0);
    fill_combo(QStringLiteral("jcxx"), method_, QStringLiteral("MC"), QStringLiteral("LBBM = '3040'"));

    // When info[15] is 真, the number comes from numbering alone and the box is disabled; info[6] 真
    // ticks auto-audit on save.
    number_->setEnabled(info[15] != QStringLiteral("真"));
    const bool audit_on_save = info[6] == QStringLiteral("真");
    audit_box_->setChecked(audit_on_save);
    if (audit_on_save)
        setWindowTitle(info[0] + QStringLiteral(" [自动审核] "));
    commands_.read_save_then_new();

    place_.kind_id = kind;
    if (tag_ == kEdit && !g_batch_settlement_doc_id.isEmpty()) {
        load_batch_settlement(g_batch_settlement_doc_id);
    } else {
        tag_ = kNew;
        g_batch_settlement_doc_id.clear();
        setWindowTitle(windowTitle() + QStringLiteral(" -新建"));
        number_->setText(next_document_number(kind));
        date_->setDate(business_day());
        place_.document_id.clear();
    }
    renumber_settlement_rows();
}

// Fills the form from the stored settlement. On failure it shows "无记录了！" and leaves the form as it
// was.
bool BatchSettlementWindow::load_batch_settlement(const QString& id)
{
    BatchSettlement s;
    if (!load_batch_settlement_record(id, s)) {
        show_message(QStringLiteral("无记录了！"));
        return false;
    }
    g_batch_settlement_doc_id = s.id;
    modified_ = false;
    number_->setText(s.number);
    date_->setDate(datetime_date(text_to_datetime(s.date)));
    show_record_in_combo(QStringLiteral("khsj"), party_, s.party_id);
    show_record_in_combo(QStringLiteral("ygsj"), handler_, s.handler_id);
    // An account ID of "-1" or empty is shown as no choice, not as a missing record.
    if (is_account_chosen(s.account_id))
        show_record_in_combo(QStringLiteral("kjkm"), account_, s.account_id);
    else
        account_->setCurrentIndex(-1);
    // A stored method missing from the list gives index -1, so the box shows nothing.
    method_->setCurrentIndex(method_->findText(s.method));
    remark_->setText(s.remark);
    settled_now_->setEditText(s.settled_now);
    discount_->setText(s.discount);
    total_->setText(s.total);
    state_ = s.state;
    change_stamp_ = s.stamp;
    setWindowTitle(g_batch_settlement_kind_info[0] + QStringLiteral("   制单：")
                   + read_field_by_key(QStringLiteral("wxsj"), QStringLiteral("ZDYG"), s.id));
    place_.document_id = s.id;
    tag_ = kEdit;

    // The grid goes back to its header row and add_orders_to_settlement fills from row 1
    // (start_row 0), keeping the store's ascending ID order.
    grid_->setRowCount(1);
    add_orders_to_settlement(s.order_ids, 0, false);
    const bool audited = state_ == kAudited;
    set_header_enabled(!audited);
    show_audit_stamp(stamp_, audited);
    // An audited settlement is greyed and gets no spare rows. An editable one is padded to 16 rows
    // so the picker can be opened on an empty row.
    if (audited) {
        if (grid_->rowCount() > 1)
            grid_->set_range_foreground(1, 1, grid_->last_row(), grid_->last_column(), QColor(128, 128, 128));
    } else {
        // Room below the orders, as in a new settlement, for adding more.
        while (grid_->rowCount() < 16)
            grid_->append_row();
    }
    grid_->set_read_only(0, 0, grid_->last_row(), grid_->last_column(), true);
    renumber_settlement_rows();
    // For an audited settlement this refreshes only the count; the total shown stays the stored
    // HJJE.
    recompute_settlement_totals();
    return true;
}

// Writes the given orders into consecutive grid rows starting at start_row + 1, overwriting those
// rows and appending rows past the end. Columns 0..12 of the query go to grid columns 1..13, and
// the ID goes to the hidden column.
void BatchSettlementWindow::add_orders_to_settlement(const QStringList& order_ids, int start_row, bool recompute)
{
    if (order_ids.isEmpty())
        return;
    RecordSet rs;
    // In the order chosen: the position of each ID in the bound list.
    QStringList numbers;
    // Each ID is cut to an integer (text that is not a number gives 0), and the list is bound as
    // one JSON array. For "12","7" that is [12,7]; json_each gives key 0 to 12 and key 1 to 7, so
    // ordering by key keeps the chosen order.
    for (const QString& id : order_ids)
        numbers << QString::number(id.toLongLong());
    const QString list = QLatin1Char('[') + numbers.join(QLatin1Char(',')) + QLatin1Char(']');
    // The inner join silently drops IDs that have no wxsj row, so fewer rows than IDs can come
    // back.
    if (!rs.open(QStringLiteral("select w.BH,w.DJLX,w.BXKH,coalesce(w.DQPP,'')||' '||coalesce(w.DQXH,''),w.JH1,w.JH2,"
                                "w.JCF,w.QTF,w.CLF,w.KHXM,")
                     + customer_phone_sql(QStringLiteral("w."))
                     + QStringLiteral(",w.LXDZ,w.WGRQ,w.ID from json_each(?) j "
                                      "join wxsj w on w.ID=j.value order by j.key"),
                 {list})) {
        // On a failed query no row is changed and the total is not recomputed.
        show_db_error(QStringLiteral("wxsj"), QString());
        renumber_settlement_rows();
        return;
    }
    int row = start_row;
    while (rs.next()) {
        ++row;
        if (row > grid_->last_row())
            grid_->append_row();
        for (int c = 0; c < 13; ++c)
            grid_->set_cell_text(row, c + 1, rs.text(c));
        grid_->set_cell_text(row, kIdColumn, rs.text(13));
    }
    grid_->set_read_only(0, 0, grid_->last_row(), grid_->last_column(), true);
    if (recompute)
        recompute_settlement_totals();
    renumber_settlement_rows();
}

// Works out the count of orders and, unless the settlement is audited, the total under the current
// menu marks.
void BatchSettlementWindow::recompute_settlement_totals()
{
    QList<OrderFees> orders;
    int count = 0;
    // The orders list has one entry per grid row below the header; row r is entry r - 1, which is
    // how the filter below picks entries.
    for (int r = 1; r < grid_->rowCount(); ++r) {
        orders << OrderFees{grid_->cell_text(r, 7), grid_->cell_text(r, 8), grid_->cell_text(r, 9)};
        if (!grid_->cell_text(r, kIdColumn).isEmpty())
            ++count;
    }
    FeeSwitches switches;
    switches.inspection = fee_actions_[0]->isChecked();
    switches.material = fee_actions_[1]->isChecked();
    switches.other = fee_actions_[2]->isChecked();
    if (state_ != kAudited) {
        // Rows without an order add nothing but do not make a total either.
        QList<OrderFees> counted;
        // Only rows with an order ID are summed. With none, or with every switch off,
        // settlement_total gives the empty text, not 0.
        for (int r = 1; r < grid_->rowCount(); ++r)
            if (!grid_->cell_text(r, kIdColumn).isEmpty())
                counted << orders[r - 1];
        total_->setText(settlement_total(counted, switches));
        // With no fee counted the total stays empty; it says where to turn them on.
        total_->setPlaceholderText(switches.inspection || switches.material || switches.other
                                       ? QString()
                                       : QStringLiteral("请在〔设置〕中勾选要计算的费用"));
    }
    count_->setText(QString::number(count));
}

// Numbers every row below the header 1, 2, 3 … in column 0, empty rows included.
void BatchSettlementWindow::renumber_settlement_rows()
{
    for (int r = 1; r < grid_->rowCount(); ++r)
        grid_->set_cell_text(r, 0, QString::number(r));
}

// The marks are reread from the store, so they show what is stored rather than what was clicked.
void BatchSettlementWindow::refresh_fee_switch_marks()
{
    const FeeSwitches s = read_fee_switches();
    fee_actions_[0]->setChecked(s.inspection);
    fee_actions_[1]->setChecked(s.material);
    fee_actions_[2]->setChecked(s.other);
}

// Flips the matching action, stores it as its SettlementFee and reverts the mark if the store
// refuses. Returns false also for an action that is not one of the three.
bool BatchSettlementWindow::toggle_settlement_fee_switch(QAction* item)
{
    for (int i = 0; i < 3; ++i) {
        if (fee_actions_[i] != item)
            continue;
        const bool on = !item->isChecked();
        item->setChecked(on);
        if (!store_fee_switch(static_cast<SettlementFee>(i), on)) {
            item->setChecked(!on);  // not stored: the mark goes back
            return false;
        }
        // On success all three marks are reread, in case the stored switches differ from the
        // window's marks.
        refresh_fee_switch_marks();
        return true;
    }
    return false;
}

// Only a double click on a data row, in columns 0 to 4, of an unaudited settlement opens the
// picker. The picker gets the chosen party's ID, which is empty when no party is chosen.
void BatchSettlementWindow::pick_orders_for_settlement()
{
    if (state_ == kAudited || grid_->currentRow() < 1 || grid_->currentColumn() >= 5)
        return;
    const int row = grid_->currentRow();
    take_chosen_orders(ask_orders(chosen_record_id(party_)), row);
}

// Drops IDs already in the grid and repeats within the result, then writes the rest from the
// clicked row downwards. With row 3 and "5#9#5" where 9 is already shown, only 5 is added, into
// row 3. The window is marked modified even when nothing was added.
void BatchSettlementWindow::take_chosen_orders(const QString& result, int row)
{
    if (result.isEmpty() || state_ == kAudited)
        return;
    WaitCursor wait;
    QSet<QString> shown;
    for (int r = 1; r < grid_->rowCount(); ++r)
        shown.insert(grid_->cell_text(r, kIdColumn));
    QStringList ids;
    for (const QString& id : result.split(QLatin1Char('#'), Qt::SkipEmptyParts))
        if (!shown.contains(id) && !ids.contains(id))
            ids << id;
    add_orders_to_settlement(ids, row - 1, true);
    mark_modified();
    grid_->setFocus();
}

// Builds the store's view of the form. order_rows keeps each order's grid row so the store's
// refusals name the row the user sees; rows without an ID are skipped.
BatchSettlement BatchSettlementWindow::settlement() const
{
    BatchSettlement s;
    s.id = g_batch_settlement_doc_id;
    s.kind_id = kind_id(g_batch_settlement_kind_info);
    s.number = number_->text();
    s.date = date_->date().toString(QStringLiteral("yyyy-MM-dd"));
    s.party_id = chosen_record_id(party_);
    s.handler_id = chosen_record_id(handler_);
    s.method = method_->currentText();
    s.account_id = chosen_record_id(account_);
    s.total = total_->text();
    // The editable combo's text is read, so a typed amount and a shortcut's result are taken the
    // same way.
    s.settled_now = settled_now_->currentText();
    s.discount = discount_->text();
    s.remark = remark_->text();
    s.state = state_;
    s.stamp = change_stamp_;
    for (int r = 1; r < grid_->rowCount(); ++r) {
        if (grid_->cell_text(r, kIdColumn).isEmpty())
            continue;
        s.order_ids << grid_->cell_text(r, kIdColumn);
        s.order_rows << r;
    }
    return s;
}

void BatchSettlementWindow::balloon(QWidget* control)
{
    show_box_balloon(control, -1);
}

// For an unaudited settlement, checks the party, the handler and (for a nonzero 本次结算) the account,
// each refused with a balloon on its box. It then recomputes and checks the number, stores, and
// reloads. An audited one skips these checks, since the store keeps only its remark. The cover
// stays up on every return; callers hide it.
bool BatchSettlementWindow::save()
{
    audit_box_->setFocus();
    cover_document_window(cover_);
    if (state_ != kAudited) {
        if (party_->currentIndex() < 0) {
            balloon(party_);
            return false;
        }
        if (handler_->currentIndex() < 0) {
            balloon(handler_);
            return false;
        }
        if (account_->currentIndex() < 0 && !is_zero(text_to_number(settled_now_->currentText()))) {
            balloon(account_);
            return false;
        }
        // The total is recomputed before storing so settlement().total matches the grid, though
        // the store works out the stored total again.
        recompute_settlement_totals();
        if (number_is_duplicate(kind_id(g_batch_settlement_kind_info), QStringLiteral("BH"), number_,
                                g_batch_settlement_doc_id))
            return false;
    }
    BatchSettlement s = settlement();
    if (!save_batch_settlement(s, audit_box_->isChecked()))
        return false;
    // From now on the window shows the stored settlement: a further save
    // updates it.
    g_batch_settlement_doc_id = s.id;
    number_->setText(s.number);
    tag_ = kEdit;
    // The reload brings state_ and change_stamp_ to what was written, which is what the next save
    // or audit hands to the write guard.
    load_batch_settlement(s.id);
    return true;
}

void BatchSettlementWindow::audit()
{
    // The tick is cleared during the save so save_batch_settlement does not post; the audit itself
    // is done by audit_stored_batch_settlement below.
    const bool ticked = audit_box_->isChecked();
    audit_box_->setChecked(false);
    if (!may_audit_documents(kind_id(g_batch_settlement_kind_info))) {
        audit_box_->setChecked(ticked);
        return;
    }
    const bool saved = save();
    cover_->hide();
    if (!saved)
        return;
    audit_box_->setChecked(ticked);
    // A settlement not stored before is saved first, then audited as well.
    LoadedRecord shown = loaded_document(g_batch_settlement_doc_id, state_, change_stamp_);
    if (audit_stored_batch_settlement(shown))
        load_batch_settlement(g_batch_settlement_doc_id);
}

void BatchSettlementWindow::unaudit()
{
    // Only a settlement shown from the store can be taken back; a new form does nothing.
    if (tag_ != kEdit)
        return;
    LoadedRecord shown = loaded_document(g_batch_settlement_doc_id, state_, change_stamp_);
    if (unaudit_batch_settlement(shown))
        load_batch_settlement(g_batch_settlement_doc_id);
}

void BatchSettlementWindow::print_preview()
{
    if (!check_right(kind_action_right(kind_id(g_batch_settlement_kind_info), KindAction::Print), true))
        return;
    // A stored settlement prints with the rights of the accounts it touches,
    // at this press and again when its preview prints.
    const QString document_id = g_batch_settlement_doc_id;
    // The check captures the ID at this press and is passed to the preview, so it runs again when
    // the preview prints. An unsaved settlement always passes.
    const auto document_check = [document_id] {
        return document_id.isEmpty() || may_print_stored_document(document_id);
    };
    if (!document_check())
        return;
    show_grid_print_preview(
        grid_,
        {windowTitle(),
         print_condition({{QStringLiteral("单据编号"), number_->text()},
                          {QStringLiteral("单据日期"), print_value(date_)},
                          {QStringLiteral("往来单位"), party_->currentText()},
                          {QStringLiteral("业务员"), handler_->currentText()},
                          {QStringLiteral("结算方式"), method_->currentText()}}),
         print_condition({{QStringLiteral("条数"), count_->text()},
                          {QStringLiteral("合计金额"), total_->text()},
                          {QStringLiteral("本次结算"), settled_now_->currentText()},
                          {QStringLiteral("优惠"), discount_->text()}})},
        this, document_check);
}

void BatchSettlementWindow::run_left_toolbar(int index)
{
    switch (index) {
    case 0:
        print_preview();
        break;
    // After a successful save, the 保存并新建 habit decides between a new document and closing the
    // window. The cover is hidden whether or not the save succeeded.
    case 2: {
        const bool saved = save();
        cover_->hide();
        if (saved) {
            if (habit_->isChecked())
                commands_.start_new_document();
            else
                close();
        }
        break;
    }
    case 3:
        audit();
        break;
    default:
        break;
    }
}

void BatchSettlementWindow::run_right_toolbar(int index)
{
    switch (index) {
    case 1:
        commands_.start_new_document();
        break;
    case 3:
    case 4:
        // place_.step moves within the kind; only when it found a settlement is the window
        // switched to edit and loaded.
        if (place_.step(index == 3 ? DocumentStep::Previous : DocumentStep::Next)) {
            tag_ = kEdit;
            load_batch_settlement(place_.document_id);
        }
        break;
    case 23:
        close();
        break;
    default:
        break;
    }
}

// Registers the window under the name its constructor gives as object name.
void register_batch_settlement_window()
{
    register_document_window<BatchSettlementWindow>(QStringLiteral("BatchSettlementWindow"));
}
