/*
 * Builds the voucher window frame shared by the money vouchers and, on top of it, the
 * income/expense window. The constructor lays out the toolbars, header boxes and lines grid. The
 * set-up (init_income_expense_window) resolves the kind, fills the combos and then either loads
 * the stored voucher or shows a blank one. A load goes through load_income_expense and
 * show_voucher; a save reads the form into an IncomeExpenseVoucher and hands it to
 * save_income_expense. The filling_ flag keeps grid edits made by the code itself from re-running
 * the totals, and change_stamp_ carries the stored XGBJ to the write guard of the next save or
 * cancel-audit.
 */
#include "finance/income_expense_window.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/document_accounts.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/module_registry.h"
#include "app_frame/money.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/document_rights.h"
#include "documents/document_window_parts.h"
#include "documents/numbering.h"
#include "documents/posting_rules.h"
#include "finance/account_books.h"
#include "storage/database.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The tag decides whether show_stored_or_new_voucher reads the stored voucher (修改) or shows a
// blank one; a successful audit or cancel-audit switches it to 修改.
const QString kNew = QStringLiteral("新增");
const QString kEdit = QStringLiteral("修改");
// The stored SH value compared with state_; only this value gives the audited look, locked grid
// and number box.
const QString kAudited = QStringLiteral("3");

// Every combo is 160 wide; only the settlement box is created editable, so typed amounts can go
// into it.
QComboBox* named_combo(const QString& name, QWidget* parent, bool editable = false)
{
    return make_document_combo(parent, name, 160, editable);
}

} // namespace

// ==================================================================== shared frame

// A kind handed over as a number; anything else is a KMC key.
bool kind_handed_as_id(const QString& text)
{
    // Any text whose id_value is 0, such as a kind name, is taken as a KMC key and looked up in
    // load_voucher_kind.
    return id_value(text) != 0;
}

std::optional<qint64> preselected_handler_id()
{
    // A non-numeric operator ID, or one of 0 or less, gives no preselection, so the handler combo
    // starts with nothing chosen.
    bool ok = false;
    const qint64 id = g_operator_id.toLongLong(&ok);
    return ok && id > 0 ? std::optional<qint64>(id) : std::nullopt;
}


// The base is built without a parent, and the parent is set only at the end with the current
// window flags kept, so the window stays a top-level dialog and does not become a child widget.
VoucherWindowBase::VoucherWindowBase(const QString& tag, QWidget* parent, const VoucherWindowKind& kind)
    : DocumentWindowBase(tag, nullptr), kind_(kind)
{
    const QString& toolbar_name = kind.toolbar_name;
    const QString& ini_section = kind.ini_section;
    resize(900, 560);
    balloon_ = new BalloonTip(this);
    const auto nav = [this](int i) { run_navigation_toolbar(i); };
    const auto doc = [this](int i) { run_document_toolbar(i); };

    auto* new_menu = new QMenu(QStringLiteral("新建"), this);
    new_menu->addAction(kind.new_caption, this, [this] { commands_.start_new_document(); });
    QMenu* print_menu = make_document_print_menu(this, commands_);
    auto* save_menu = new QMenu(QStringLiteral("保存"), this);
    save_menu->addAction(kind.save_new_caption, this, [this] { commands_.save_and_start_new(); });
    // Only the income/expense window (section szd) gets the 另存为草稿 item in its save menu.
    if (ini_section == QStringLiteral("szd"))
        save_menu->addAction(QStringLiteral("另存为草稿"));
    save_menu->addSeparator();
    // The save-then-new item whose checked state commands_.read_save_then_new restores in the
    // set-up.
    habit_ = add_save_then_new_item(save_menu, this, commands_);
    auto* audit_menu = new QMenu(QStringLiteral("审核"), this);
    audit_menu->addAction(QStringLiteral("审核单据"), this, [this] { audit_voucher(); });
    audit_menu->addAction(QStringLiteral("取消审核"), this, [this] { cancel_audit(); });

    nav_toolbar_ = make_document_toolbar(this, toolbar_name);
    nav_toolbar_->addSeparator();
    add_navigation_buttons(nav_toolbar_, new_menu, nav);
    nav_toolbar_->addSeparator();
    // Index 23 goes through run_navigation_toolbar like the other navigation buttons.
    add_document_toolbar_button(nav_toolbar_, 23, QStringLiteral("关闭"), QString(), nullptr, nav);

    doc_toolbar_ = make_document_toolbar(this, toolbar_name + QLatin1Char('1'));
    // The audit button's click does nothing: the menu opens.
    add_print_save_buttons(doc_toolbar_, print_menu, save_menu, audit_menu,
                           ini_section == QStringLiteral("szd") ? QStringLiteral("审核确认")
                                                                : QStringLiteral("审核确认取消"),
                           doc, nullptr);
    make_choose_document_menu(this);  // never popped up

    number_ = make_document_line_edit(this, QStringLiteral("单号编辑框"));
    date_ = make_document_date_box(this);
    // A new voucher starts on the business date; a direct new keeps the date shown.
    date_->setDate(datetime_date(g_business_date));
    handler_ = named_combo(QStringLiteral("经手人组合框"), this);
    method_ = named_combo(QStringLiteral("结算方式组合框"), this);
    account_ = named_combo(QStringLiteral("帐户组合框"), this);
    total_ = make_document_line_edit(this, QStringLiteral("应付金额编辑框"));
    remark_ = make_document_line_edit(this, QStringLiteral("备注编辑框"));
    template_ = named_combo(QStringLiteral("打印组合框"), this);
    // The box stays checked and hidden because every save posts and audits; the set-up only
    // enables or disables it by the audit right.
    audit_box_ = new QCheckBox(QStringLiteral("审核过帐（过帐后不能修改单据）"), this);
    audit_box_->setObjectName(QStringLiteral("选择框2"));
    audit_box_->setChecked(true);
    audit_box_->hide();
    stamp_ = make_audit_stamp(this, QStringLiteral("图片框1"));

    header_ = new QGridLayout;
    header_->addWidget(stamp_, 0, 6, 2, 1);

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("高级表格1"));
    grid_->installEventFilter(this);
    // Row 0 is the title row. Edits made while filling_ is up are ignored, so total_lines writing
    // the row numbers into column 0 does not call itself again through cell_edited.
    connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (!filling_ && row > 0)
            cell_edited(row, column);
    });
    connect(grid_, &DataGrid::double_clicked, this, [this](int row, int column) { pick_line(row, column); });
    // Watched so that releasing Delete on it clears the chosen handler (see eventFilter).
    handler_->installEventFilter(this);

    auto* bottom = make_print_row(doc_toolbar_, make_caption_label(QStringLiteral("打印样式"), this), template_,
                                  audit_box_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nav_toolbar_);
    layout->addLayout(header_);
    finish_document_layout(layout, bottom);

    // The save-then-new and navigation commands reach this window only through these callbacks;
    // the last one is navigation index 1, the new voucher.
    configure_commands([this] { return kind_id_shown(); }, [this] { return id_; }, ini_section, [this] { return save(); },
                       [this] { start_new_document(); }, [this] { run_navigation_toolbar(1); });
    if (parent)
        setParent(parent, windowFlags());
}

bool VoucherWindowBase::load_voucher_kind(QString& kind_text, DocumentKind& info, bool money_kind)
{
    // The global handed in is overwritten with the ID, so every later use of kind_text sees the
    // ID. For example "其它收入" becomes the ID read from klb where KMC matches.
    if (!kind_handed_as_id(kind_text)) {
        QString condition = QStringLiteral("KMC =") + sql_text(kind_text);
        kind_text = read_field_value(QStringLiteral("klb"), QStringLiteral("ID"), condition);
    }
    info = load_document_kind(kind_text);
    // A missing right, an incomplete money kind or an empty kind name all refuse the window;
    // refused_ records that the window was closed at set-up.
    if (!check_right(QStringLiteral("913") + kind_id(info), true) || (money_kind && !validate_money_kind(info))
        || info[0].isEmpty()) {
        refused_ = true;
        close();
        return false;
    }
    return true;
}

QString VoucherWindowBase::kind_id_shown() const
{
    return kind_id(*kind_.kind_info);
}

void VoucherWindowBase::show_stored_or_new_voucher(const QString& kind, const QString& new_suffix)
{
    // 修改 opens the voucher whose ID the global holds; any other tag shows a blank voucher of the
    // kind with the suffix on its caption.
    if (tag_ == kEdit) {
        id_ = *kind_.document_id;
        place_at(kind, id_);
        load(id_);
    } else {
        setWindowTitle(windowTitle() + new_suffix);
        show_blank_document(kind, *kind_.document_id);
    }
}

bool VoucherWindowBase::show_found_voucher(bool loaded, const VoucherHeader& v)
{
    // A voucher of another kind is treated as missing, so a window never shows a voucher of a kind
    // it was not set up for.
    if (!loaded || v.kind_id != kind_id_shown()) {
        show_message(QStringLiteral("无记录了！"));
        return false;
    }
    // filling_ is left up on success; the caller fills its own boxes and then lowers it.
    filling_ = true;
    show_voucher(v);
    return true;
}

void VoucherWindowBase::clear_voucher_form(std::initializer_list<QComboBox*> combos)
{
    filling_ = true;
    clear_choices(combos);
    total_->clear();
    remark_->clear();
    // A blank form has no state and stamp 0, so it looks like a draft and the save treats it as
    // new.
    state_.clear();
    change_stamp_ = 0;
    filling_ = false;
}

void VoucherWindowBase::place_box(int row, int column, const QString& caption, QWidget* box)
{
    header_->addWidget(make_caption_label(caption, this), row, column);
    header_->addWidget(box, row, column + 1);
}

void VoucherWindowBase::place_shared_boxes(const QString& method_caption, const QString& total_caption,
                                           const QString& remark_caption)
{
    place_box(0, 0, QStringLiteral("单据编号"), number_);
    place_box(0, 2, QStringLiteral("单据日期"), date_);
    place_box(1, 0, QStringLiteral("业 务 员"), handler_);
    place_box(1, 2, method_caption, method_);
    place_box(2, 0, total_caption, total_);
    place_box(2, 4, remark_caption, remark_);
}

void VoucherWindowBase::show_voucher_state()
{
    const bool audited = state_ == kAudited;
    show_audited(audited);
    // The number box is also locked when the kind's switch 15 is on.
    number_->setEnabled(!audited && !kind_switch_on(*kind_.kind_info, 15));
}

void VoucherWindowBase::total_lines()
{
    // The flag is restored, not lowered, so a call made during a fill does not end that fill
    // early.
    const bool was_filling = filling_;
    filling_ = true;
    double total = 0;
    for (int row = 1; row <= grid_->last_row(); ++row) {
        // For example, amounts "10" and "2.5" on rows 1 and 2 give money_text(12.5) in the total
        // box, and those rows are renumbered 1 and 2.
        total += text_to_number(grid_->cell_text(row, 3));
        grid_->set_cell_text(row, 0, QString::number(row));
    }
    total_->setText(money_text(total));
    lock_name_columns();
    filling_ = was_filling;
}

bool VoucherWindowBase::line_pickable(int row, int column) const
{
    // Only code and name (and No) open the picker on double-click; amount and remark are typed
    // into directly.
    return state_ != kAudited && row >= 1 && column < 3;
}

void VoucherWindowBase::show_voucher_balloon(VoucherField field, QWidget* partner_box)
{
    // Under the box it asks for.
    show_box_balloon(box_of_field(field, {{VoucherField::Account, account_},
                                          {VoucherField::Partner, partner_box},
                                          {VoucherField::Handler, handler_}}),
                     -1);
}

void VoucherWindowBase::audit_voucher()
{
    if (!may_audit_documents(kind_id_shown()))
        return;
    // Auditing again an audited stored voucher only shows the message; a new voucher is always
    // saved.
    if (tag_ == kEdit && state_ == kAudited) {
        show_message(QStringLiteral("此单已审核！"));
        return;
    }
    // A voucher is audited as it is saved; then it shows as the other
    // document windows show an audited document: read back, stamped, its
    // caption without the draft mark, its boxes locked.
    const bool saved = save();
    // The cover that cover_form put up during the save comes down whether or not the save
    // succeeded.
    cover_->hide();
    if (!saved)
        return;
    show_message(QStringLiteral("数据保存成功！"));
    show_stored_again();
}

void VoucherWindowBase::show_stored_again()
{
    // The set-up reads the voucher again through the kind's global ID, as an opened 修改 window
    // does.
    tag_ = kEdit;
    *kind_.document_id = id_;
    set_up();
}

void VoucherWindowBase::cancel_audit()
{
    if (!may_audit_documents(kind_id_shown()))
        return;
    // Only a stored, audited voucher can be taken back; any other case returns silently.
    if (tag_ != kEdit || state_ != kAudited)
        return;
    // The state and stamp as shown let the write guard refuse a voucher that another computer
    // changed since it was loaded.
    if (kind_.unaudit(loaded_document(id_, state_, change_stamp_)))
        show_stored_again();
}

void VoucherWindowBase::set_up_lines_grid(int row_count, const QList<int>& widths, const QStringList& titles)
{
    filling_ = true;
    // Rows are dropped first so the set-up builds the grid fresh, without lines left from the
    // previous voucher.
    grid_->setRowCount(0);
    set_up_grid(grid_, 22, row_count, widths, titles);
    lock_name_columns();
    filling_ = false;
}

void VoucherWindowBase::lock_name_columns()
{
    // Everything is locked first; then, for a draft, only the amount and remark columns (3 and 4)
    // reopen, so code and name change only through the picker.
    grid_->set_read_only(1, 0, grid_->last_row(), grid_->last_column(), true);
    if (state_ != kAudited)
        grid_->set_read_only(1, 3, grid_->last_row(), 4, false);
}

void VoucherWindowBase::show_audited(bool audited)
{
    set_header_enabled(!audited);
    filling_ = true;
    show_audit_stamp(stamp_, audited);
    // An audited voucher's lines are greyed with RGB 128 and fully locked; a draft goes back to
    // the palette text colour.
    if (audited) {
        grid_->set_read_only(1, 0, grid_->last_row(), grid_->last_column(), true);
        grid_->set_range_foreground(1, 0, grid_->last_row(), grid_->last_column(), QColor(128, 128, 128));
    } else {
        grid_->set_range_foreground(1, 0, grid_->last_row(), grid_->last_column(), palette().text().color());
        lock_name_columns();
    }
    filling_ = false;
}

void VoucherWindowBase::cover_form()
{
    begin_document_save(audit_box_, cover_, last_balloon_);
}

void VoucherWindowBase::read_form(VoucherHeader& v) const
{
    read_header(v, kind_id_shown());
    // The stamp read back from the form goes to the write guard of the save.
    v.stamp = change_stamp_;
    v.settlement_method = method_->currentText();
    v.total = total_->text();
    // Each grid row from 1 becomes a line, with the hidden ID in column 5 as its account_id,
    // including blank rows.
    for (int row = 1; row <= grid_->last_row(); ++row)
        v.lines.append({grid_->cell_text(row, 5), grid_->cell_text(row, 1), grid_->cell_text(row, 2),
                        grid_->cell_text(row, 3), grid_->cell_text(row, 4)});
}

void VoucherWindowBase::show_voucher(const VoucherHeader& v)
{
    const QString& kind_name = (*kind_.kind_info)[0];
    show_stored_header(v, *kind_.document_id);
    show_record_in_combo(QStringLiteral("kjkm"), account_, v.account_id);
    show_record_in_combo(QStringLiteral("ygsj"), handler_, v.handler_id);
    remark_->setText(v.remark);
    state_ = v.state;
    change_stamp_ = v.stamp;
    // Only a voucher whose state is not the audited one gets the <草稿单> mark in its caption.
    setWindowTitle(kind_name + QStringLiteral("   制单：") + v.maker
                   + (state_ == kAudited ? QString() : QStringLiteral("        <草稿单>")));
    // One row keeps the title row; each line is then appended below it, numbered by its grid row.
    grid_->setRowCount(1);
    for (const VoucherLine& line : v.lines) {
        const int row = grid_->append_row();
        grid_->set_row_texts(row, {QString::number(row), line.code, line.name, line.amount, line.remark, line.account_id});
    }
    // After a load the next save updates this voucher instead of inserting a new one.
    tag_ = kEdit;
    place_at(v.kind_id, id_);
}

bool VoucherWindowBase::put_record_into_row(int row, const QString& id)
{
    RecordSet rs;
    // An empty ID, such as a cancelled picker, a failed query or an unknown kjkm row leaves the
    // row unchanged.
    if (id.isEmpty() || !rs.open(QStringLiteral("select ID,BH,MC from kjkm where ID=?"), {id}) || !rs.next())
        return false;
    // The three cells are written with filling_ up so no total runs halfway; the change is then
    // marked and the cursor moves to the amount cell.
    filling_ = true;
    grid_->set_cell_text(row, 1, rs.text(1));
    grid_->set_cell_text(row, 2, rs.text(2));
    grid_->set_cell_text(row, 5, rs.text(0));
    filling_ = false;
    mark_modified();
    grid_->setCurrentCell(row, 3);
    return true;
}

void VoucherWindowBase::start_new_document()
{
    tag_ = kNew;
    filling_ = true;
    // The grid is cut back to its title row before the set-up builds the blank form.
    grid_->setRowCount(1);
    filling_ = false;
    id_.clear();
    set_up();
}

void VoucherWindowBase::run_navigation_toolbar(int index)
{
    run_document_navigation(index, commands_, place_, this, [this](const QString& id) { load(id); });
}

void VoucherWindowBase::run_document_toolbar(int index)
{
    run_print_save_button(index);
}

void VoucherWindowBase::handle_grid_key(int key)
{
    handle_line_key(key, false, [this](int) { lock_name_columns(); });
}

bool VoucherWindowBase::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses on the grid go to the line-key handling, which also relocks the name columns.
    if (event->type() == QEvent::KeyPress && watched == grid_)
        handle_grid_key(static_cast<QKeyEvent*>(event)->key());
    // Releasing Delete on any watched combo (handler, partner) clears its choice.
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)
        if (auto* combo = qobject_cast<QComboBox*>(watched))
            combo->setCurrentIndex(-1);
    return QDialog::eventFilter(watched, event);
}

// ==================================================================== 收 支 单

IncomeExpenseWindow::IncomeExpenseWindow(const QString& tag, QWidget* parent)
    : VoucherWindowBase(tag, parent,
                        {QStringLiteral("工具条_收支"), QStringLiteral("szd"), QStringLiteral("保存并新建"),
                         QStringLiteral("直接输入单据"), &g_income_expense_kind_info, &g_income_expense_doc_id,
                         cancel_audit_income_expense})
{
    setObjectName(QStringLiteral("IncomeExpenseWindow"));
    setWindowTitle(QStringLiteral("收 支 单"));

    partner_ = named_combo(QStringLiteral("往来单位组合框"), this);
    partner_->installEventFilter(this);
    partner_button_ = make_picker_button(this, QStringLiteral("客户选择超级按钮"));
    // Editable, so an amount can be typed as well as picked from the quick items added in the
    // set-up.
    settled_ = named_combo(QStringLiteral("本次结算编辑框"), this, true);
    connect(partner_button_, &QPushButton::clicked, this, &IncomeExpenseWindow::pick_income_expense_party);
    connect(settled_, qOverload<int>(&QComboBox::activated), this, &IncomeExpenseWindow::apply_settled_quick_value);
    // Read-only, because the total is always recomputed from the line amounts.
    total_->setReadOnly(true);

    auto* party = new QWidget(this);
    auto* party_row = new QHBoxLayout(party);
    party_row->setContentsMargins(0, 0, 0, 0);
    party_row->addWidget(partner_, 1);
    party_row->addWidget(partner_button_);
    place_shared_boxes(QStringLiteral("结算方式"), QStringLiteral("应付金额"), QStringLiteral("摘要："));
    place_box(0, 4, QStringLiteral("付款单位"), party);
    place_box(1, 4, QStringLiteral("帐户："), account_);
    place_box(2, 2, QStringLiteral("本次结算："), settled_);
    header_boxes_ = {partner_, account_, handler_, method_, total_, settled_, partner_button_, number_, date_};
    watch_operator_edits();

    init_income_expense_window();
}

void IncomeExpenseWindow::init_income_expense_window()
{
    // Each set-up starts from a blank form, before the kind check can close the window.
    clear_voucher_form({partner_, account_, handler_, method_});
    settled_->clear();
    // The quick items are added again on every set-up because clear() removes them.
    settled_->addItems({QStringLiteral("＝货款合计"), QStringLiteral("＝零")});
    settled_->setCurrentIndex(-1);
    settled_->setEditText(QString());
    show_audited(false);

    // On a refused kind the window is already closing, so nothing else is set up.
    if (!load_voucher_kind(g_income_expense_doc_kind, g_income_expense_kind_info, true))
        return;
    const DocumentKind& kind = g_income_expense_kind_info;

    // Sixteen rows; the last column has width 0 and holds the hidden kjkm ID.
    set_up_lines_grid(16, {25, 80, 200, 70, 200, 0},
                      {QStringLiteral("No"), QStringLiteral("编号"), QStringLiteral("收支名称"), QStringLiteral("金额"),
                       QStringLiteral("备注"), QString()});
    setWindowTitle(kind[0]);
    filling_ = true;
    fill_document_account_combo(account_);
    // The handler list preselects the logged-in operator when their ID is numeric and positive.
    fill_combo(QStringLiteral("ygsj"), handler_, QStringLiteral("MC"), QStringLiteral("YWY='真' and XS<>'真'"),
               preselected_handler_id());
    // Every partner's row is read for the few of the kind: between events.
    fill_combo_in_slices(QStringLiteral("khsj"), partner_, QStringLiteral("MC"),
                         QStringLiteral("DWLX=") + sql_text(kind[0]) + QStringLiteral(" and XS <> '真'"), true);
    // Only the print templates of this kind are offered.
    fill_combo(QStringLiteral("dylb"), template_, QStringLiteral("MC"), QStringLiteral("KID = ") + sql_text(kind_id(kind)));
    fill_combo(QStringLiteral("jcxx"), method_, QStringLiteral("MC"), QStringLiteral("LBBM = '3040'"));
    filling_ = false;
    // The audit box can only be ticked by an operator who holds the kind's audit right.
    audit_box_->setEnabled(check_right(kind_action_right(kind_id(kind), KindAction::Audit)));
    number_->setEnabled(!kind_switch_on(kind, 15));
    commands_.read_save_then_new();

    // The last step of the set-up; the totals run after it so the total box and row numbers match
    // the lines shown.
    show_stored_or_new_voucher(kind_id(kind), QStringLiteral(" -新建"));
    total_income_expense_lines();
}

bool IncomeExpenseWindow::load(const QString& id)
{
    IncomeExpenseVoucher v;
    // The partner, method and settlement boxes are filled while filling_ is still up; it is
    // lowered only after them.
    if (!show_found_voucher(load_income_expense(id, v), v))
        return false;
    show_record_in_combo(QStringLiteral("khsj"), partner_, v.partner_id);
    // A method name that is no longer in the list gives index -1, so nothing is chosen.
    method_->setCurrentIndex(method_->findText(v.settlement_method));
    settled_->setEditText(v.settled);
    filling_ = false;
    show_voucher_state();
    total_income_expense_lines();
    return true;
}

void IncomeExpenseWindow::total_income_expense_lines()
{
    total_lines();
}

void IncomeExpenseWindow::cell_edited(int, int)
{
    total_income_expense_lines();
}

IncomeExpenseVoucher IncomeExpenseWindow::form_voucher() const
{
    IncomeExpenseVoucher v;
    read_form(v);
    v.partner_id = chosen_record_id(partner_);
    v.settled = settled_->currentText().trimmed();
    return v;
}

bool IncomeExpenseWindow::save()
{
    cover_form();
    IncomeExpenseVoucher v = form_voucher();
    // The number and stamp the store wrote back are shown even on a refusal; partner_ is the box
    // the balloon points at when the partner is missing.
    const bool saved = store_voucher(v, save_income_expense, partner_);
    // The total the save worked out shows even when it refused.
    if (!v.total.isEmpty())
        total_->setText(v.total);
    if (saved)
        show_saved_document(v.id, v.state, g_income_expense_doc_id);
    return saved;
}

void IncomeExpenseWindow::pick_line(int row, int column)
{
    // The picker offers subjects under 6051 for income kinds and under 6402 for the others; a
    // locked or cancelled pick changes nothing.
    if (!line_pickable(row, column)
        || !put_record_into_row(row, run_picker(subject_class_code(g_income_expense_kind_info))))
        return;
    lock_name_columns();
    grid_->setFocus();
}

void IncomeExpenseWindow::pick_income_expense_party()
{
    const QString id = run_picker(QStringLiteral("khsj"));
    // A cancelled picker returns an empty ID and leaves the chosen partner unchanged.
    if (!id.isEmpty()) {
        show_record_in_combo(QStringLiteral("khsj"), partner_, id);
        mark_modified();
    }
}

void IncomeExpenseWindow::apply_settled_quick_value(int index)
{
    // ＝货款合计 copies the total box, for example "12.50"; ＝零 writes "0". Any other item keeps what
    // the combo already shows.
    const QString item = settled_->itemText(index);
    if (item == QStringLiteral("＝货款合计"))
        settled_->setEditText(total_->text());
    else if (item == QStringLiteral("＝零"))
        settled_->setEditText(QStringLiteral("0"));
}

void register_income_expense_window()
{
    // Registered under the same object name the constructor gives the window.
    register_document_window<IncomeExpenseWindow>(QStringLiteral("IncomeExpenseWindow"));
}
