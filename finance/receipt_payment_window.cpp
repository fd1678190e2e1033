/*
 * The receipt/payment window builds the header boxes, a settlement grid and two toolbars, then
 * loads, saves, audits and cancels the audit of one document through the functions declared in
 * receipt_payment.h. Data goes out through form_document, which reads the boxes and grid rows into
 * a ReceiptPayment for save_receipt_payment_record, and comes back through load_receipt_payment,
 * which fills them again. The shared flag filling_ is set while the code itself writes boxes or
 * cells, so the change signals skip the allocation. Grid row 0 holds the captions, and settlement
 * rows start at row 1. set_up_window must run after build, and it runs again for a new document
 * and after a cancel-audit.
 */
#include "finance/receipt_payment_window.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/document_accounts.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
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
#include "storage/database.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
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

namespace {

const QString kNew = QStringLiteral("新增");
const QString kEdit = QStringLiteral("修改");
// The SH value of an audited document, compared with state_ to choose between read-only and
// editable handling.
const QString kAudited = QStringLiteral("3");
// Shown when a load finds no document, or finds one of another kind.
const QString kNoRecord = QStringLiteral("无记录了！");

// Grid column indices. kKey has width 0 and holds settled_id + '|' + settled_kind_id. kColumns is
// the count, 8.
enum Column { kNo, kNumber, kDate, kRemark, kTotal, kOpen, kSettled, kKey, kColumns };

} // namespace

// build creates the widgets. set_up_window may then set refused_ and close the window before
// anything is loaded.
ReceiptPaymentWindow::ReceiptPaymentWindow(const QString& tag, QWidget* parent) : DocumentWindowBase(tag, parent)
{
    setObjectName(QStringLiteral("ReceiptPaymentWindow"));
    setWindowTitle(QStringLiteral("单 据"));
    build();
    set_up_window();
}

void ReceiptPaymentWindow::build()
{
    resize(900, 560);
    balloon_ = new BalloonTip(this);

    // The menu's audit and cancel-audit commands go to this window's handlers, the same as the
    // toolbar's.
    const DocumentMenus menus = make_document_menus(this, commands_, [this] { audit_receipt_payment(); },
                                                    [this] { unaudit_receipt_payment(); });
    habit_ = menus.habit;
    make_choose_document_menu(this);  // never popped up
    const auto navigate = [this](int index) { run_navigation_toolbar(index); };
    const auto document = [this](int index) { run_document_toolbar(index); };

    // Toolbar buttons keep the indices their handlers dispatch on.
    toolbar_ = make_document_toolbar(this, QStringLiteral("工具条_收付"));
    add_navigation_buttons(toolbar_, menus.new_document, navigate);
    toolbar_->addSeparator();
    add_document_toolbar_button(toolbar_, 23, QStringLiteral("关闭"), QString(), nullptr, navigate);

    toolbar1_ = make_document_toolbar(this, QStringLiteral("工具条_收付1"));
    add_print_save_buttons(toolbar1_, menus.print, menus.save, menus.audit, QStringLiteral("审核确认取消"), document);

    auto combo = [this](const QString& name) { return make_document_combo(this, name, 160); };
    auto line_edit = [this](const QString& name) { return make_document_line_edit(this, name); };
    number_ = line_edit(QStringLiteral("单号编辑框"));
    date_ = make_document_date_box(this);
    partner_ = combo(QStringLiteral("组合框_往来单位_收付"));
    picker_button_ = make_picker_button(this, QStringLiteral("客户选择超级按钮"));
    handler_ = combo(QStringLiteral("经手人组合框"));
    account_ = combo(QStringLiteral("帐户组合框"));
    method_ = combo(QStringLiteral("结算方式组合框"));
    amount_ = line_edit(QStringLiteral("收款金额编辑框"));
    discount_ = line_edit(QStringLiteral("优惠编辑框"));
    remark_ = line_edit(QStringLiteral("备注编辑框"));
    auto_box_ = new QCheckBox(QStringLiteral("自动分配"), this);
    auto_box_->setObjectName(QStringLiteral("选择框1"));
    // Checked on open, so typed money is spread over the open documents unless the user turns this
    // off.
    auto_box_->setChecked(true);
    // Every save audits: the box is kept checked and out of sight.
    audit_box_ = new QCheckBox(QStringLiteral("审核过帐（过帐后不能修改单据）"), this);
    audit_box_->setObjectName(QStringLiteral("选择框2"));
    audit_box_->setChecked(true);
    audit_box_->setEnabled(false);
    audit_box_->hide();
    amount_label_ = new QLabel(QStringLiteral("收款金额"), this);
    amount_label_->setObjectName(QStringLiteral("标签8"));
    available_ = new QLabel(this);
    available_->setObjectName(QStringLiteral("标签9"));
    available_->setMinimumWidth(220);
    template_ = combo(QStringLiteral("打印组合框"));
    stamp_ = make_audit_stamp(this, QStringLiteral("图片框1"));

    auto label = [this](const QString& text) { return new QLabel(text, this); };
    auto* header = new QGridLayout;
    header->addWidget(label(QStringLiteral("单据编号")), 0, 0);
    header->addWidget(number_, 0, 1);
    header->addWidget(label(QStringLiteral("单据日期")), 0, 2);
    header->addWidget(date_, 0, 3);
    header->addWidget(label(QStringLiteral("往来单位")), 0, 4);
    auto* party_row = new QHBoxLayout;
    party_row->setContentsMargins(0, 0, 0, 0);
    party_row->addWidget(partner_, 1);
    party_row->addWidget(picker_button_);
    header->addLayout(party_row, 0, 5);
    header->addWidget(label(QStringLiteral("业 务 员")), 1, 0);
    header->addWidget(handler_, 1, 1);
    header->addWidget(label(QStringLiteral("结算帐户")), 1, 2);
    header->addWidget(account_, 1, 3);
    header->addWidget(label(QStringLiteral("方式")), 1, 4);
    header->addWidget(method_, 1, 5);
    header->addWidget(amount_label_, 2, 0);
    header->addWidget(amount_, 2, 1);
    header->addWidget(label(QStringLiteral("优惠：")), 2, 2);
    header->addWidget(discount_, 2, 3);
    header->addWidget(label(QStringLiteral("摘要：")), 2, 4);
    header->addWidget(remark_, 2, 5);
    header->addWidget(stamp_, 0, 6, 2, 1);
    auto* allocation_row = new QHBoxLayout;
    allocation_row->addWidget(auto_box_);
    allocation_row->addSpacing(20);
    allocation_row->addWidget(available_);
    allocation_row->addStretch(1);

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("高级表格1"));
    grid_->installEventFilter(this);
    // Row 0 holds captions and is ignored. filling_ keeps the allocation's own writes to kSettled
    // from running the allocation again.
    connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int) {
        if (!filling_ && row > 0)
            allocate_settlement_amount();
    });

    auto* bottom = make_print_row(toolbar1_, label(QStringLiteral("打印样式")), template_, audit_box_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar_);
    layout->addLayout(header);
    layout->addLayout(allocation_row);
    finish_document_layout(layout, bottom);

    // activated fires only on a user choice, not when the code sets the index, so loading a
    // document does not replace its grid with the open list.
    connect(partner_, qOverload<int>(&QComboBox::activated), this, [this] { list_open_documents_of_party(); });
    connect(picker_button_, &QPushButton::clicked, this, &ReceiptPaymentWindow::pick_partner);
    // Each keystroke in the amount or the discount spreads the money again, except while the code
    // fills the boxes.
    for (QLineEdit* box : {amount_, discount_})
        connect(box, &QLineEdit::textChanged, this, [this] {
            if (!filling_)
                allocate_settlement_amount();
        });
    connect(auto_box_, &QCheckBox::clicked, this, [this] { allocate_settlement_amount(); });
    handler_->installEventFilter(this);
    header_boxes_ = {partner_, account_, handler_, method_, amount_, discount_, picker_button_, number_, date_, auto_box_};

    // The kind and the document id are passed as lambdas, so each call reads the current values
    // rather than those at build time.
    configure_commands([] { return kind_id(g_receipt_payment_kind_info); }, [this] { return id_; },
                       QStringLiteral("sfkd"), [this] { return save_receipt_payment(); },
                       [this] { start_new_document(); }, [this] { run_navigation_toolbar(1); });
    watch_operator_edits();
}

// ---------------------------------------------------------------- set-up

void ReceiptPaymentWindow::reset_form()
{
    // filling_ keeps the clearing of the amount and the combos from starting an allocation.
    filling_ = true;
    set_header_enabled(true);
    clear_choices({partner_, handler_, account_});
    method_->setCurrentIndex(-1);
    amount_->clear();
    remark_->clear();
    // An empty state and a zero stamp mark the form as a new draft for the save and the write
    // guard.
    state_.clear();
    change_stamp_ = 0;
    show_audit_stamp(stamp_, false);
    // The business date is set only the first time. A later new document keeps the date last
    // shown, including a loaded document's date.
    if (!date_set_) {
        date_->setDate(datetime_date(g_business_date));
        date_set_ = true;
    }
    filling_ = false;
}

void ReceiptPaymentWindow::set_up_grid()
{
    filling_ = true;
    // Rows are emptied before the columns are reset, so row 0 is rebuilt as the caption row.
    grid_->setRowCount(0);
    grid_->reset_columns(kColumns);
    grid_->setRowCount(1);
    const QStringList captions{QStringLiteral("No"),     QStringLiteral("单据编号"),   QStringLiteral("单据日期"),
                               QStringLiteral("备注"),   QStringLiteral("开单金额"),   QStringLiteral("未结算金额"),
                               QStringLiteral("本次结算"), QString()};
    // Wide enough for a full document number and a date with its time (a repair
    // order's) in the CJK font.
    const QList<int> widths{30, 150, 130, 160, 90, 90, 90, 0};
    for (int c = 0; c < kColumns; ++c) {
        grid_->set_column_width(c, widths[c]);
        grid_->set_cell_text(0, c, captions[c]);
    }
    grid_->verticalHeader()->setDefaultSectionSize(22);
    grid_->set_alternating_colours(true);
    filling_ = false;
}

void ReceiptPaymentWindow::set_up_window()
{
    WaitCursor wait;
    reset_form();
    // A kind given by its KMC key instead of its ID.
    bool numeric = false;
    // The ok flag of toLongLong tells a numeric ID from a key. A non-empty, non-numeric value is
    // replaced by the klb ID whose KMC matches it.
    g_receipt_payment_doc_kind.trimmed().toLongLong(&numeric);
    if (!numeric && !g_receipt_payment_doc_kind.isEmpty())
        g_receipt_payment_doc_kind = read_field_by_key(QStringLiteral("klb"), QStringLiteral("ID"),
                                                       g_receipt_payment_doc_kind, QStringLiteral("KMC"));
    g_receipt_payment_kind_info = load_document_kind(g_receipt_payment_doc_kind);
    const QString kind = kind_id(g_receipt_payment_kind_info);
    // A kind with no name, no right "913" + kind, or a money kind that fails validation is
    // refused: the window closes and the rest of the set-up is skipped.
    if (g_receipt_payment_kind_info[0].isEmpty() || !check_right(QStringLiteral("913") + kind, true)
        || !validate_money_kind(g_receipt_payment_kind_info)) {
        refused_ = true;
        close();
        return;
    }
    set_up_grid();
    commands_.read_save_then_new();
    setWindowTitle(g_receipt_payment_kind_info[0]);

    filling_ = true;
    // The direction chooses the partner filter (YE>'0' for receipts, YE<'0' for payments) and the
    // amount caption, which the save later passes on as its error label.
    const bool receipt = stock_direction(g_receipt_payment_kind_info) == kDirectionIn;
    // Thousands of partners at a large shop: read between events.
    fill_combo_in_slices(QStringLiteral("khsj"), partner_, QStringLiteral("MC"),
                         receipt ? QStringLiteral("YE>'0'") : QStringLiteral("YE<'0'"), false);
    partner_->setCurrentIndex(-1);
    amount_label_->setText(receipt ? QStringLiteral("收款金额") : QStringLiteral("付款金额"));
    fill_document_account_combo(account_);
    fill_combo(QStringLiteral("ygsj"), handler_, QStringLiteral("MC"), QStringLiteral("YWY='真' and XS<>'真'"),
               is_account_chosen(g_operator_id) ? std::optional<qint64>(g_operator_id.toLongLong()) : std::nullopt);
    fill_combo(QStringLiteral("dylb"), template_, QStringLiteral("MC"), QStringLiteral("KID = ") + sql_text(kind));
    fill_combo(QStringLiteral("jcxx"), method_, QStringLiteral("MC"), QStringLiteral("LBBM = '3040'"));
    method_->setCurrentIndex(-1);
    // While the kind's switch 15 is on, the number cannot be typed.
    number_->setEnabled(!kind_switch_on(g_receipt_payment_kind_info, 15));
    filling_ = false;

    // When show_stored_or_blank returns false, the allocation still runs so the available-amount
    // label is set.
    if (!show_stored_or_blank(kind, tag_ == kEdit && !g_receipt_payment_doc_id.isEmpty(), g_receipt_payment_doc_id,
                              [this](const QString& id) { return load_receipt_payment(id); }))
        allocate_settlement_amount();
}

void ReceiptPaymentWindow::start_new_document()
{
    // Both the window's id and the global id are cleared, so set_up_window opens a blank form
    // instead of reloading.
    tag_ = kNew;
    id_.clear();
    g_receipt_payment_doc_id.clear();
    set_up_window();
}

// ---------------------------------------------------------------- grid

void ReceiptPaymentWindow::show_lines(const QList<SettlementLine>& lines, bool audited)
{
    // Only the caption row is kept before appending, so column No numbers the lines from 1. A line
    // with an empty settled_id gets an empty key cell.
    filling_ = true;
    grid_->setRowCount(1);
    for (const SettlementLine& line : lines) {
        const int row = grid_->append_row();
        grid_->set_row_texts(row, {QString::number(row), line.number, line.date, line.remark, line.total, line.open,
                                   line.settled_now,
                                   line.settled_id.isEmpty() ? QString()
                                                             : line.settled_id + QLatin1Char('|') + line.settled_kind_id});
    }
    if (grid_->last_row() > 0) {
        // The whole body is first locked. An audited document stays locked and greyed, while a
        // draft unlocks the columns from kOpen through kSettled.
        grid_->set_read_only(1, 0, grid_->last_row(), grid_->last_column(), true);
        if (audited)
            grid_->set_range_foreground(1, 1, grid_->last_row(), grid_->last_column(), QColor(128, 128, 128));
        else
            grid_->set_read_only(1, kOpen, grid_->last_row(), kSettled, false);
    }
    filling_ = false;
}

QList<SettlementLine> ReceiptPaymentWindow::grid_lines() const
{
    QList<SettlementLine> lines;
    for (int row = 1; row <= grid_->last_row(); ++row) {
        SettlementLine line;
        // An empty or malformed key splits into fewer than two parts and leaves both ids empty,
        // the same as a row blanked with Delete.
        const QStringList key = grid_->cell_text(row, kKey).split(QLatin1Char('|'));
        if (key.size() >= 2) {
            line.settled_id = key[0];
            line.settled_kind_id = key[1];
        }
        line.number = grid_->cell_text(row, kNumber);
        line.date = grid_->cell_text(row, kDate);
        line.remark = grid_->cell_text(row, kRemark);
        line.total = grid_->cell_text(row, kTotal);
        line.open = grid_->cell_text(row, kOpen);
        line.settled_now = grid_->cell_text(row, kSettled);
        lines.append(line);
    }
    return lines;
}

void ReceiptPaymentWindow::allocate_settlement_amount()
{
    QList<SettlementLine> lines = grid_lines();
    // An audited document shows what it settled; nothing is spread over it.
    const bool spread = auto_box_->isChecked() && state_ != kAudited;
    const double remaining = ::allocate_settlement_amount(lines, text_to_number(amount_->text()),
                                                          text_to_number(discount_->text()), spread);
    if (spread) {
        filling_ = true;
        // Grid row r holds lines[r - 1]. Only changed cells are written, under filling_, so
        // cellChanged does not start the allocation again.
        for (int row = 1; row <= grid_->last_row(); ++row)
            if (grid_->cell_text(row, kSettled) != lines[row - 1].settled_now)
                grid_->set_cell_text(row, kSettled, lines[row - 1].settled_now);
        filling_ = false;
    }
    // The label is set even when nothing is spread. With automatic off, it shows how far the typed
    // amounts fall short of, or exceed, the money.
    available_->setText(available_amount_text(remaining));
}

void ReceiptPaymentWindow::list_open_documents_of_party()
{
    WaitCursor wait;
    // The grid is emptied first, so a partner combo with no choice leaves no stale documents.
    show_lines({}, false);
    if (partner_->currentIndex() < 0)
        return;
    // The ok flag is not asked for. After a failed query, whose box has been shown, the grid holds
    // what was read.
    show_lines(list_open_documents(g_receipt_payment_kind_info, chosen_record_id(partner_)), false);
    allocate_settlement_amount();
}

void ReceiptPaymentWindow::handle_grid_key(int key)
{
    const int row = grid_->currentRow();
    // Delete acts only on a settlement row of a draft. The caption row and audited documents are
    // left as they are.
    if (key != Qt::Key_Delete || row < 1 || state_ == kAudited)
        return;
    filling_ = true;
    // The cells are cleared under filling_, so one allocation follows instead of one per cell.
    clear_grid_row(grid_, row);
    filling_ = false;
    allocate_settlement_amount();
}

void ReceiptPaymentWindow::pick_partner()
{
    const QString chosen = run_picker(QStringLiteral("khsj"));
    if (chosen.isEmpty())
        return;
    show_record_in_combo(QStringLiteral("khsj"), partner_, chosen);
    mark_modified();
    // Pending non-input events are handled before the possibly slow list query, while user input
    // stays queued.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    list_open_documents_of_party();
}

// ---------------------------------------------------------------- load and navigation

bool ReceiptPaymentWindow::load_receipt_payment(const QString& document_id)
{
    ReceiptPayment doc;
    // A document of another kind counts as missing. The form keeps what it showed, and only the
    // available label is refreshed.
    if (!load_receipt_payment_record(document_id, doc) || doc.kind_id != kind_id(g_receipt_payment_kind_info)) {
        show_message(kNoRecord);
        allocate_settlement_amount();
        return false;
    }
    filling_ = true;
    show_stored_header(doc, g_receipt_payment_doc_id);
    date_set_ = true;
    show_record_in_combo(QStringLiteral("khsj"), partner_, doc.partner_id);
    show_record_in_combo(QStringLiteral("kjkm"), account_, doc.account_id);
    show_record_in_combo(QStringLiteral("ygsj"), handler_, doc.handler_id);
    // A stored account that is_account_chosen rejects leaves the combo blank.
    if (!is_account_chosen(doc.account_id))
        account_->setCurrentIndex(-1);
    amount_->setText(doc.amount);
    method_->setCurrentIndex(method_->findText(doc.method));
    remark_->setText(doc.remark);
    discount_->setText(doc.discount);
    state_ = doc.state;
    change_stamp_ = doc.stamp;
    filling_ = false;
    const QString caption = g_receipt_payment_kind_info[0] + QStringLiteral("   制单：") + doc.maker;
    const bool audited = state_ == kAudited;
    show_audit_stamp(stamp_, audited);
    // A draft's title carries the "<草稿单>" marker, while an audited one shows its stamp picture
    // instead.
    setWindowTitle(audited ? caption : caption + QStringLiteral("        <草稿单>"));
    set_header_enabled(!audited);
    show_lines(doc.lines, audited);
    // Navigation starts from this id.
    place_.document_id = doc.id;
    tag_ = kEdit;
    // The stored settlement is shown as it was kept; only the remainder is worked out.
    available_->setText(available_amount_text(::allocate_settlement_amount(
        doc.lines, text_to_number(doc.amount), text_to_number(doc.discount), false)));
    return true;
}

void ReceiptPaymentWindow::run_navigation_toolbar(int index)
{
    run_document_navigation(index, commands_, place_, this,
                            [this](const QString& id) { load_receipt_payment(id); });
}

// ---------------------------------------------------------------- save and audit

ReceiptPayment ReceiptPaymentWindow::form_document() const
{
    ReceiptPayment doc;
    read_header(doc, kind_id(g_receipt_payment_kind_info));
    doc.partner_id = chosen_record_id(partner_);
    doc.method = method_->currentText();
    doc.amount = amount_->text();
    doc.discount = discount_->text();
    doc.lines = grid_lines();
    // The stamp from the last load or save lets the write guard refuse the save if the stored
    // document changed since.
    doc.stamp = change_stamp_;
    return doc;
}

void ReceiptPaymentWindow::show_field_balloon(ReceiptField field)
{
    using F = ReceiptField;
    show_box_balloon(
        box_of_field(field, {{F::Partner, partner_}, {F::Handler, handler_}, {F::Amount, amount_}, {F::Account, account_}}),
        -1);  // under the box
}

bool ReceiptPaymentWindow::save_receipt_payment()
{
    begin_document_save(audit_box_, cover_, last_balloon_);

    ReceiptPayment doc = form_document();
    ReceiptField field = ReceiptField::None;
    bool saved = false;
    {
        WaitCursor wait;
        // The label text passed here names the amount box in the error ("收款金额" or "付款金额"), as the
        // window shows it.
        saved = save_receipt_payment_record(doc, field, amount_label_->text());
    }
    // The number and stamp are copied back even when the save fails. Writing the remark of an
    // audited document moves the stamp and returns false, and the next write must carry the new
    // stamp to pass the guard.
    number_->setText(doc.number);
    change_stamp_ = doc.stamp;
    if (!saved) {
        show_field_balloon(field);
        return false;
    }
    show_saved_document(doc.id, doc.state, g_receipt_payment_doc_id);
    return true;
}

void ReceiptPaymentWindow::run_document_toolbar(int index)
{
    // Index 3 is the audit button. Every other index goes to the shared print and save handling.
    if (index == 3)
        audit_receipt_payment();
    else
        run_print_save_button(index);
}

void ReceiptPaymentWindow::audit_receipt_payment()
{
    // Every save audits; an audited document is left alone.
    if (state_ != kAudited)
        run_document_toolbar(2);
}

void ReceiptPaymentWindow::unaudit_receipt_payment()
{
    // The checks run in order: the audit right, a stored audited document, the user's
    // confirmation, then the guarded cancel against the id, state and stamp that were loaded. Any
    // refusal leaves the form as it is.
    if (!may_audit_documents(kind_id(g_receipt_payment_kind_info)))
        return;
    if (tag_ != kEdit || state_ != kAudited)
        return;
    if (!cancel_audit_confirmed(id_))
        return;
    if (!unaudit_receipt_payment_record(loaded_document(id_, state_, change_stamp_)))
        return;
    // Setting the global id makes set_up_window reload this document, which is now a draft, in
    // edit mode.
    tag_ = kEdit;
    g_receipt_payment_doc_id = id_;
    set_up_window();
    // The partner's open documents again, with the amounts this document settled.
    QList<SettlementLine> lines = list_open_documents(g_receipt_payment_kind_info, chosen_record_id(partner_));
    fill_settled_from_drafts(lines, id_);
    show_lines(lines, false);
    available_->setText(available_amount_text(::allocate_settlement_amount(
        lines, text_to_number(amount_->text()), text_to_number(discount_->text()), false)));
}

// ---------------------------------------------------------------- events

bool ReceiptPaymentWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Delete on the grid is handled on key press. Delete on the handler combo is handled on key
    // release and clears the handler choice.
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        handle_grid_key(static_cast<QKeyEvent*>(event)->key());
    } else if (watched == handler_ && event->type() == QEvent::KeyRelease
               && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        handler_->setCurrentIndex(-1);
    }
    // The event is always passed on, so the grid and the combo keep their normal key handling.
    return QDialog::eventFilter(watched, event);
}

void register_receipt_payment_window()
{
    // Registered under the same name the constructor sets as the object name.
    register_document_window<ReceiptPaymentWindow>(QStringLiteral("ReceiptPaymentWindow"));
}
