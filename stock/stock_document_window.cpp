/*
 * Runs the goods document window (stock in, out, transfer, lending and similar kinds): it builds
 * two toolbars, a header form and a detail grid, then loads or starts a document of the kind held
 * in g_stock_doc_kind. open_stock_document resolves the kind, checks rights, fills the header
 * lists for that kind and either loads the stored document or shows a blank one; if no kind
 * resolves, the kind chooser panel is shown instead. Grid edits flow through cellChanged into
 * edit_stock_line, which recomputes line amounts and the goods total, while the filling_ flag
 * keeps programmatic writes from counting as user edits. Saving reads the form into a
 * StockDocument through form_document, and auditing or unauditing reopens the document so the
 * shown state, stamp and write rights are read back from storage.
 */
#include "stock/stock_document_window.h"
#include "documents/document_routines.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/document_accounts.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/module_dispatcher.h"
#include "app_frame/module_registry.h"
#include "app_frame/money.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/detail_grid.h"
#include "documents/document_rights.h"
#include "documents/document_window_parts.h"
#include "documents/numbering.h"
#include "documents/open_document.h"
#include "documents/partner_types.h"
#include "documents/posting_rules.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDateEdit>
#include <QFrame>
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

// Values of tag_: kNew for a blank document, kEdit for one that is stored and shown.
const QString kNew = QStringLiteral("新增");
const QString kEdit = QStringLiteral("修改");
// A document whose state_ equals kAudited has a locked header and a read-only grid, and only
// reaudit or unaudit act on it.
const QString kAudited = QStringLiteral("3");
const QString kNoRecord = QStringLiteral("无记录了！");

// Finds the business-category marker in the kind's settings text and returns the second character
// after the colon, or an empty string when the marker is absent. For settings containing
// "{往来业务类别:13}", mid(at + 8, 2) gives "13" and right(1) gives "3".
QString second_digit(const DocumentKind& kind)
{
    const QString& settings = kind_settings(kind);
    const int at = settings.indexOf(QStringLiteral("{往来业务类别:"));
    return at < 0 ? QString() : settings.mid(at + 8, 2).right(1);
}

} // namespace

// The picker's stock target is handed three callbacks (this window, its grid and a part-insert
// function) so the part picker can write chosen parts into this grid; the document is opened only
// after build() has created every widget it fills.
StockDocumentWindow::StockDocumentWindow(const QString& tag, QWidget* parent) : DocumentWindowBase(tag, parent)
{
    setObjectName(QStringLiteral("StockDocumentWindow"));
    setWindowTitle(QStringLiteral("单据"));
    build();
    set_picker_stock_target({[this] { return static_cast<QWidget*>(this); }, [this] { return grid_; },
                             [this](const QString& id) { put_part_into_stock_grid(id); }});
    open_stock_document();
}

// Clearing the picker target stops the picker from calling back into a destroyed window, and
// clearing g_shortage_source_order_id keeps a later window from linking itself to the same repair
// order.
StockDocumentWindow::~StockDocumentWindow()
{
    set_picker_stock_target({});
    g_shortage_source_order_id.clear();
}

void StockDocumentWindow::build()
{
    resize(980, 620);
    balloon_ = new BalloonTip(this);
    // A link clicked in the price balloon passes its text to reprice_all_lines, which either
    // reprices every line or reprices the current line by the named price.
    connect(balloon_, &BalloonTip::link_clicked, this, &StockDocumentWindow::reprice_all_lines);

    // Main toolbar: the buttons keep the indices the handler dispatches on.
    toolbar_ = make_document_toolbar(this, QStringLiteral("工具条_进销"));
    // Each toolbar button reports its index; run_main and run_lines route those indices to the two
    // toolbar handlers.
    auto run_main = [this](int i) { run_stock_doc_toolbar(i); };
    auto run_lines = [this](int i) { run_stock_doc_toolbar2(i); };

    // The shared document menus carry audit and unaudit commands bound to this window's own audit
    // methods.
    const DocumentMenus menus = make_document_menus(this, commands_, [this] { audit_stock_document(); },
                                                    [this] { unaudit_stock_document(); });
    QMenu* new_menu = menus.new_document;
    new_menu->addAction(QStringLiteral("读取其他单据转入"));
    QMenu* print_menu = menus.print;
    QMenu* save_menu = menus.save;
    habit_ = menus.habit;
    QMenu* audit_menu = menus.audit;
    QMenu* doc_menu = make_choose_document_menu(this);
    // Choosing another kind first settles unsaved changes, then clears the global kind so
    // open_stock_document finds no kind and shows the chooser panel.
    doc_menu->addAction(QStringLiteral("选择单据类型"), this, [this] {
        if (!settle_unsaved_changes())
            return;
        g_stock_doc_kind.clear();
        open_stock_document();
    });

    add_navigation_buttons(toolbar_, new_menu, run_main);
    add_document_toolbar_button(toolbar_, 5, QStringLiteral("打印"), QString(), print_menu, nullptr);
    toolbar_->addSeparator();
    add_document_toolbar_button(toolbar_, 12, QStringLiteral("保存"), QString(), save_menu, nullptr);
    add_document_toolbar_button(toolbar_, 13, QStringLiteral("审核"), QString(), audit_menu, nullptr);
    toolbar_->addSeparator();
    add_document_toolbar_button(toolbar_, 22, QStringLiteral("单据"), QString(), doc_menu, nullptr);
    add_document_toolbar_button(toolbar_, 23, QStringLiteral("关闭"), QString(), nullptr, run_main);

    // The second toolbar's menus reuse the same QAction objects as the first toolbar's, so
    // enabling or disabling a save or audit command affects both places at once.
    toolbar2_ = make_document_toolbar(this, QStringLiteral("工具条_进销1"));
    auto* print_menu2 = new QMenu(QStringLiteral("打印"), this);
    print_menu2->addActions(print_menu->actions());
    auto* save_menu2 = new QMenu(QStringLiteral("保存"), this);
    save_menu2->addActions(save_menu->actions());
    auto* audit_menu2 = new QMenu(QStringLiteral("审核"), this);
    audit_menu2->addActions(audit_menu->actions());
    add_print_save_buttons(toolbar2_, print_menu2, save_menu2, audit_menu2, QStringLiteral("审核确认"), run_lines);

    // Header.
    auto combo = [this](const QString& name, bool editable = false) {
        return make_document_combo(this, name, 150, editable);
    };
    number_ = make_document_line_edit(this, QStringLiteral("编辑框_单号"));
    date_ = make_document_date_box(this);
    counterparty_ = combo(QStringLiteral("往来单位组合框"));
    chooser_button_ = make_picker_button(this, QStringLiteral("按钮_选择往来单位"));
    warehouse_ = combo(QStringLiteral("仓库组合框"));
    handler_ = combo(QStringLiteral("业务员组合框"));
    method_ = combo(QStringLiteral("结算方式组合框"));
    account_ = combo(QStringLiteral("帐户组合框"));
    goods_total_ = make_document_line_edit(this, QStringLiteral("编辑框_合计金额"));
    // The settle-now box is editable and offers two shortcut items, and its index is set to -1 so
    // neither shortcut is selected at the start; the activated handler below replaces the chosen
    // shortcut with a number.
    settled_now_ = combo(QStringLiteral("本次结算组合框"), true);
    settled_now_->addItems({QStringLiteral("＝货款合计"), QStringLiteral("＝零")});
    settled_now_->setCurrentIndex(-1);
    discount_ = make_document_line_edit(this, QStringLiteral("编辑框_优惠"));
    remark_ = make_document_line_edit(this, QStringLiteral("编辑框_摘要"));
    link_ = combo(QStringLiteral("大类组合框"), true);
    template_ = combo(QStringLiteral("打印组合框"));
    audit_box_ = new QCheckBox(QStringLiteral("审核过帐（过帐后不能修改单据）"), this);
    audit_box_->setObjectName(QStringLiteral("审核过帐"));
    stamp_ = make_audit_stamp(this, QStringLiteral("图片框_审核"));
    reversed_label_ = new QLabel(QStringLiteral("已冲红"), this);
    reversed_label_->setObjectName(QStringLiteral("标签_已冲红"));
    reversed_label_->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    reversed_label_->hide();

    counterparty_label_ = make_caption_label(QStringLiteral("往来单位"), this);
    warehouse_label_ = make_caption_label(QStringLiteral("进出库房"), this);
    link_label_ = make_caption_label(QStringLiteral("备用"), this);
    auto* settled_label = make_caption_label(QStringLiteral("结算："), this);
    auto* account_label = make_caption_label(QStringLiteral("帐户："), this);
    auto* total_label = make_caption_label(QStringLiteral("合计金额"), this);
    auto* discount_label = make_caption_label(QStringLiteral("优惠："), this);
    // These labels and boxes are shown or hidden together, depending on whether the kind posts
    // account amounts.
    settlement_group_ = {settled_label, account_label, total_label, discount_label,
                         settled_now_,  account_,      goods_total_, discount_};

    auto* header = new QGridLayout;
    // Each header pair takes two grid columns, with the label at column and the box at column + 1,
    // so pairs placed at 0, 2 and 4 fill columns 0 to 5.
    auto place = [header](int row, int column, QWidget* label, QWidget* box, int span = 1) {
        header->addWidget(label, row, column);
        header->addWidget(box, row, column + 1, 1, span);
    };
    place(0, 0, make_caption_label(QStringLiteral("单据编号"), this), number_);
    place(0, 2, make_caption_label(QStringLiteral("单据日期"), this), date_);
    auto* party_row = new QHBoxLayout;
    party_row->setContentsMargins(0, 0, 0, 0);
    party_row->addWidget(counterparty_, 1);
    party_row->addWidget(chooser_button_);
    auto* party_box = new QWidget(this);
    party_box->setLayout(party_row);
    place(0, 4, counterparty_label_, party_box);
    place(1, 0, warehouse_label_, warehouse_);
    place(1, 2, make_caption_label(QStringLiteral("业 务 员"), this), handler_);
    place(1, 4, make_caption_label(QStringLiteral("    方式"), this), method_);
    place(2, 0, total_label, goods_total_);
    place(2, 2, settled_label, settled_now_);
    place(2, 4, account_label, account_);
    place(3, 0, discount_label, discount_);
    place(3, 2, link_label_, link_);
    place(3, 4, make_caption_label(QStringLiteral("摘要："), this), remark_);
    // The audit stamp spans header rows 0 and 1 in column 6, and the reversed label sits below it
    // in row 2.
    header->addWidget(stamp_, 0, 6, 2, 1);
    header->addWidget(reversed_label_, 2, 6);

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("高级表格1"));
    grid_->installEventFilter(this);
    // Row 0 is the grid's header row and is ignored, as are changes made while filling_ is set. A
    // change in column 1 is treated as a typed part code when that column is usable; any other
    // change recomputes the amounts and the total.
    connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (filling_ || row < 1)
            return;
        if (column == 1 && code_column_usable())
            take_typed_code(row);
        else
            edit_stock_line();
    });
    // Double-clicking a cell opens the part picker or the price chooser, depending on that
    // column's field.
    connect(grid_, &DataGrid::double_clicked, this, &StockDocumentWindow::pick_part_for_stock_line);

    auto* bottom = make_print_row(toolbar2_, make_caption_label(QStringLiteral("打印样式"), this), template_, audit_box_);

    // Kind chooser.
    chooser_panel_ = new QFrame(this);
    chooser_panel_->setObjectName(QStringLiteral("单据类型面板"));
    chooser_panel_->setFrameShape(QFrame::Box);
    chooser_panel_->setAutoFillBackground(true);
    kind_combo_ = new QComboBox(chooser_panel_);
    kind_combo_->setObjectName(QStringLiteral("单据类型组合框"));
    kind_combo_->setMinimumWidth(200);
    auto* ok = new QPushButton(QStringLiteral("确定"), chooser_panel_);
    ok->setObjectName(QStringLiteral("按钮_确定"));
    auto* close_button = new QPushButton(QStringLiteral("关闭"), chooser_panel_);
    close_button->setObjectName(QStringLiteral("按钮_关闭"));
    auto* chooser_layout = new QHBoxLayout(chooser_panel_);
    chooser_layout->addWidget(new QLabel(QStringLiteral("单据名称："), chooser_panel_));
    chooser_layout->addWidget(kind_combo_);
    chooser_layout->addWidget(ok);
    chooser_layout->addWidget(close_button);
    chooser_panel_->hide();
    // The module code is "913" followed by the chosen kind's id, the same prefix used for the
    // kind's right check. The window closes first and the module then opens a fresh window for
    // that kind.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (kind_combo_->currentIndex() < 0)
            return;
        const QString code = QStringLiteral("913") + kind_combo_->currentData().toString();
        close();
        open_module(code);
    });
    connect(close_button, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar_);
    layout->addLayout(header);
    finish_document_layout(layout, bottom);
    // The cover is made to catch mouse clicks rather than pass them through, so while it is shown
    // it blocks the form.
    cover_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    busy_ = new QLabel(this);
    busy_->setObjectName(QStringLiteral("透明标签_忙"));
    busy_->hide();

    // Small handlers: every change marks the form.
    for (QComboBox* box : {counterparty_, warehouse_, handler_, method_, link_})
        connect(box, qOverload<int>(&QComboBox::activated), this, [this] { mark_modified(); });
    connect(link_, &QComboBox::editTextChanged, this, [this] { mark_modified(); });
    for (QLineEdit* box : {discount_, goods_total_, remark_})
        connect(box, &QLineEdit::textEdited, this, [this] { mark_modified(); });
    // Choosing an account moves focus to the settle-now amount, the next value the user usually
    // enters.
    connect(account_, qOverload<int>(&QComboBox::activated), this, [this] {
        settled_now_->setFocus();
        mark_modified();
    });
    // The two shortcut items are replaced by a number: the current goods total, or 0. Text the
    // user types in is kept as it is.
    connect(settled_now_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const QString text = settled_now_->itemText(index);
        if (text == QStringLiteral("＝货款合计"))
            settled_now_->setEditText(goods_total_->text());
        else if (text == QStringLiteral("＝零"))
            settled_now_->setEditText(QStringLiteral("0"));
        mark_modified();
    });
    // The handler box is watched so that the Delete key can clear its choice (see eventFilter).
    handler_->installEventFilter(this);
    connect(chooser_button_, &QPushButton::clicked, this, &StockDocumentWindow::pick_stock_counterparty);
    header_boxes_ = {counterparty_, account_, handler_, method_, goods_total_, settled_now_,
                     discount_,     number_,  date_,    link_,   warehouse_,   chooser_button_};

    // The command set receives callbacks for the kind id, the document id, saving (true only when
    // save_stock_document returns 1), starting a new document and running toolbar index 1.
    configure_commands([] { return kind_id(g_stock_doc_kind_info); }, [this] { return id_; }, QStringLiteral("jxd"),
                       [this] { return save_stock_document() == 1; }, [this] { start_new_document(); },
                       [this] { run_stock_doc_toolbar(1); });
}

// ---------------------------------------------------------------- set-up

bool StockDocumentWindow::chooser_shown() const
{
    // Reports the panel as shown when it is visible, or when it was not explicitly hidden even
    // though its window is not yet visible.
    return chooser_panel_->isVisible() || !chooser_panel_->isHidden();
}

// Searches fields_ from index 1, so column 0 (the row number) never matches. A match counts only
// if it lies strictly before the last column, which holds the part id. For example, with fields_ =
// ["", "BH", "SL", ..., "ID"], "SL" gives 2, while an absent field or a match in the last column
// gives -1.
int StockDocumentWindow::field_column(const QString& field) const
{
    const int c = static_cast<int>(fields_.indexOf(field, 1));
    return c > 0 && c < grid_->last_column() ? c : -1;
}

void StockDocumentWindow::show_settlement_group(bool shown)
{
    for (QWidget* w : settlement_group_)
        w->setVisible(shown);
}

// Clears the header and stocktake data for a blank document. The business date is applied only on
// the first reset, so later resets keep whatever date the user has chosen.
void StockDocumentWindow::reset_form()
{
    stocktake_ = {};
    clear_choices({counterparty_, account_, warehouse_, handler_, method_, link_});
    settled_now_->setCurrentIndex(-1);
    settled_now_->setEditText(QString());
    goods_total_->clear();
    remark_->clear();
    link_->setEditText(QString());
    state_.clear();
    set_header_enabled(true);
    enable_writes(true);
    show_audit_stamp(stamp_, false);
    if (!date_set_) {
        date_->setDate(datetime_date(g_business_date));
        date_set_ = true;
    }
}

// Finds the save and audit buttons by their text on both toolbars and switches each button
// together with every command in its menu.
void StockDocumentWindow::enable_writes(bool enabled)
{
    for (QToolBar* bar : {toolbar_, toolbar2_})
        for (QAction* action : bar->actions())
            if (action->text() == QStringLiteral("保存") || action->text() == QStringLiteral("审核")) {
                // The button, and every command of its menu.
                action->setEnabled(enabled);
                if (QMenu* menu = action->menu())
                    for (QAction* command : menu->actions())
                        command->setEnabled(enabled);
            }
}

// filling_ stays set while the lists are filled, so that the change signals fired by filling do
// not mark the form as modified.
void StockDocumentWindow::open_stock_document()
{
    filling_ = true;
    reset_form();
    fill_combo(QStringLiteral("klb"), kind_combo_, QStringLiteral("MC"),
               QStringLiteral("XT ='1' and SHWL like '%{启用单据:真}%' order by PX"));
    // The chooser offers the goods kinds this window keeps; money documents
    // and repair orders have windows of their own.
    for (int i = kind_combo_->count() - 1; i >= 0; --i)
        if (const DocumentFamily* family = document_family(load_document_kind(kind_combo_->itemData(i).toString())[9]);
            !family || QString::fromUtf16(family->window) != objectName())
            kind_combo_->removeItem(i);
    // A KMC key names a kind; no kind at all (and "-1") leaves the choice to the chooser.
    const QString handed = g_stock_doc_kind.trimmed();
    // A handed value that is neither a record id, empty nor "-1" is taken as a KMC key and
    // replaced by the matching kind ID; if nothing matches, the kind read back is whatever
    // read_field_value returns.
    if (!is_record_id(handed) && !handed.isEmpty() && handed != QStringLiteral("-1")) {
        QString condition = QStringLiteral("KMC =") + sql_text(g_stock_doc_kind);
        g_stock_doc_kind = read_field_value(QStringLiteral("klb"), QStringLiteral("ID"), condition);
    }
    g_stock_doc_kind_info = load_document_kind(g_stock_doc_kind);
    filling_ = false;
    // An empty kind name means no kind resolved, so the chooser panel is raised over the form's
    // top-left corner and the method stops there.
    if (g_stock_doc_kind_info[0].isEmpty()) {
        chooser_panel_->move(0, 0);
        chooser_panel_->adjustSize();
        chooser_panel_->raise();
        chooser_panel_->show();
        // The kind is what the clerk chooses next.
        kind_combo_->setFocus();
        return;
    }
    chooser_panel_->hide();
    const QString kind = kind_id(g_stock_doc_kind_info);
    // Without the kind's "913" right the window sets refused_ and closes without loading anything.
    if (!check_right(QStringLiteral("913") + kind, true)) {
        refused_ = true;
        close();
        return;
    }
    filling_ = true;
    // The category character chooses what the counterparty box lists and what the link box means;
    // characters other than "1", "2", "3" and "5" end in the incomplete-information message.
    const QString digit = second_digit(g_stock_doc_kind_info);
    link_->clear();
    link_->setEditable(true);
    if (digit == QLatin1String("1")) {
        counterparty_label_->setText(QStringLiteral("往来单位"));
        fill_combo(QStringLiteral("khsj"), counterparty_, QStringLiteral("MC"),
                   partner_list_condition(g_stock_doc_kind_info[0]));
        link_label_->setText(QStringLiteral("备用"));
    } else if (digit == QLatin1String("2")) {
        counterparty_label_->setText(QStringLiteral("品牌厂家"));
        fill_combo(QStringLiteral("dqpp"), counterparty_, QStringLiteral("MC"));
        fill_combo(QStringLiteral("dqlb"), link_, QStringLiteral("MC"));
        link_->setEditable(false);
        link_label_->setText(QStringLiteral("大类"));
    } else if (digit == QLatin1String("3")) {
        counterparty_label_->setText(QStringLiteral("借还员工"));
        // For category "3" the list holds employees, with the current operator preselected when
        // g_operator_id is a record id. The box is disabled when setting 9997_30 is on.
        fill_combo(QStringLiteral("ygsj"), counterparty_, QStringLiteral("MC"), QStringLiteral("QXZID='真' and XS<>'真'"),
                   is_record_id(g_operator_id) ? std::optional<qint64>(g_operator_id.toLongLong()) : std::nullopt);
        counterparty_->setEnabled(!setting_is_on(QStringLiteral("9997_30")));
        link_label_->setText(QStringLiteral("维修单号"));
        // When this window was opened from a repair order, the link shows that order's number and
        // keeps its id in the "tag" property. If a document of this kind already exists for the
        // order, the window switches to editing that document instead of creating a second one.
        if (is_record_id(g_shortage_source_order_id)) {
            link_->setEditText(read_field_by_key(QStringLiteral("wxsj"), QStringLiteral("BH"), g_shortage_source_order_id));
            link_->setProperty("tag", g_shortage_source_order_id);
            QString condition = QStringLiteral("GDID=") + sql_text(g_shortage_source_order_id) + QStringLiteral(" and KID=")
                                + sql_text(kind);
            const QString existing = read_field_value(QStringLiteral("wxsj"), QStringLiteral("ID"), condition);
            if (is_record_id(existing)) {
                tag_ = kEdit;
                g_stock_doc_id = existing;
            }
        }
    } else if (digit == QLatin1String("5")) {
        // For transfers the two house labels swap with the kind's direction: on an incoming kind
        // the counterparty is the source house and the warehouse is the target.
        const bool in = stock_direction(g_stock_doc_kind_info) == kDirectionIn;
        counterparty_label_->setText(in ? QStringLiteral("调出库房") : QStringLiteral("调入库房"));
        warehouse_label_->setText(in ? QStringLiteral("调入库房") : QStringLiteral("调出库房"));
        fill_rights_filtered_combo(QStringLiteral("kfsj"), counterparty_, QStringLiteral("XS <> '真'"));
    } else {
        // filling_ is cleared before the message and the close, so that the early return does not
        // leave the flag set.
        filling_ = false;
        show_message(QStringLiteral("单据信息不完整！"));
        refused_ = true;
        close();
        return;
    }
    if (digit != QLatin1String("5"))
        warehouse_label_->setText(QStringLiteral("进出库房"));
    show_settlement_group(posts_account_amounts(g_stock_doc_kind_info));
    // Kind switch 6 ticks the audit-on-save box and marks the window title with the auto-audit
    // note.
    const bool auto_audit = kind_switch_on(g_stock_doc_kind_info, 6);
    audit_box_->setChecked(auto_audit);
    setWindowTitle(auto_audit ? g_stock_doc_kind_info[0] + QStringLiteral(" [自动审核] ") : g_stock_doc_kind_info[0]);
    commands_.read_save_then_new();
    // Builds the grid columns for the kind and fills fields_, on which every later call to
    // field_column depends.
    set_up_detail_grid(kind, *grid_, fields_);
    fill_rights_filtered_combo(QStringLiteral("kfsj"), warehouse_, QStringLiteral("XS <> '真'"));
    fill_combo(QStringLiteral("ygsj"), handler_, QStringLiteral("MC"), QStringLiteral("YWY='真' and XS<>'真'"),
               is_record_id(g_operator_id) ? std::optional<qint64>(g_operator_id.toLongLong()) : std::nullopt);
    fill_combo(QStringLiteral("dylb"), template_, QStringLiteral("MC"), QStringLiteral("KID = ") + sql_text(kind));
    fill_combo(QStringLiteral("jcxx"), method_, QStringLiteral("MC"), QStringLiteral("LBBM = '3040'"));
    fill_document_account_combo(account_);
    // The audit box follows the audit right.
    audit_box_->setEnabled(check_right(kind_action_right(kind, KindAction::Audit)));
    // When kind switch 15 is on, the number box is disabled.
    number_->setEnabled(!kind_switch_on(g_stock_doc_kind_info, 15));
    filling_ = false;

    // In edit mode the navigation place is set to the stored id, so that previous and next move
    // relative to this document.
    if (tag_ == kEdit) {
        id_ = g_stock_doc_id;
        place_at(kind, g_stock_doc_id);
    }
    // If show_stored_or_blank returns false, edit_stock_line recomputes the total for the rows on
    // screen.
    if (!show_stored_or_blank(kind, tag_ == kEdit, g_stock_doc_id,
                              [this](const QString& id) { return load_stock_document(id); }))
        edit_stock_line();
    // Reset last, because the recomputation above, run with filling_ clear, sets modified_.
    modified_ = false;
}

bool StockDocumentWindow::load_stock_document(const QString& document_id)
{
    StockDocument doc;
    // A document that fails to load, or that belongs to another kind, is refused with the
    // no-record message and leaves the form unchanged.
    if (!load_stock_document_header(document_id, doc) || doc.kind_id != kind_id(g_stock_doc_kind_info)) {
        show_message(kNoRecord);
        return false;
    }
    filling_ = true;
    stocktake_ = {};
    show_stored_header(doc, g_stock_doc_id);
    date_set_ = true;
    const QString party_table = party_table_for_kind(g_stock_doc_kind_info);
    if (!party_table.isEmpty())
        show_record_in_combo(party_table, counterparty_, doc.counterparty_id);
    show_record_in_combo(QStringLiteral("ygsj"), handler_, doc.handler_id);
    show_record_in_combo(QStringLiteral("kjkm"), account_, doc.account_id);
    show_record_in_combo(QStringLiteral("kfsj"), warehouse_, doc.warehouse_id);
    method_->setCurrentIndex(method_->findText(doc.settlement_method));
    remark_->setText(doc.remark);
    settled_now_->setEditText(doc.settled_now);
    goods_total_->setText(doc.goods_total);
    discount_->setText(doc.discount);
    // A linked record shows its number; free text or a category shows as typed.
    if (is_record_id(doc.link_id)) {
        const QString linked = read_field_by_key(QStringLiteral("wxsj"), QStringLiteral("BH"), doc.link_id);
        link_->setEditText(linked.isEmpty() ? doc.link_text : linked);
        link_->setProperty("tag", doc.link_id);
    } else {
        link_->setEditText(doc.link_text.isEmpty() ? doc.link_id : doc.link_text);
        link_->setProperty("tag", doc.link_id);
    }
    // A non-editable link box (the category list) must select the matching item, since edit text
    // alone would not show.
    if (!link_->isEditable())
        link_->setCurrentIndex(link_->findText(doc.link_text));
    setWindowTitle(g_stock_doc_kind_info[0] + QStringLiteral("   制单：") + doc.maker);
    state_ = doc.state;
    change_stamp_ = doc.stamp;
    // A reversed document shows the red label, and both toolbars are disabled, so neither
    // navigation nor saving is offered from it.
    reversed_label_->setVisible(doc.reversed);
    toolbar_->setEnabled(!doc.reversed);
    toolbar2_->setEnabled(!doc.reversed);
    load_detail_lines(kind_id(g_stock_doc_kind_info), *grid_, doc.id, 0, fields_, state_);
    place_.document_id = doc.id;
    tag_ = kEdit;
    const bool audited = state_ == kAudited;
    set_header_enabled(!audited);
    show_audit_stamp(stamp_, audited);
    // A repair order's 旧件入库单 belongs to the order: shown, never written here.
    const bool owned = owning_order_number(doc.id).has_value();
    if (owned)
        set_header_enabled(false);
    enable_writes(!owned);
    // Locks every line cell, from row 1 and column 0 through the last row and column.
    if (audited || owned)
        grid_->set_read_only(1, 0, grid_->last_row(), grid_->last_column(), true);
    filling_ = false;
    // Runs with filling_ clear so the total is recomputed from the loaded lines. It also sets
    // modified_, which the next line resets.
    edit_stock_line();
    modified_ = false;
    return true;
}

// Cuts the grid back to the header row and forgets both ids before reopening, so the document is
// built blank under the same kind.
void StockDocumentWindow::start_new_document()
{
    tag_ = kNew;
    grid_->setRowCount(1);
    stocktake_ = {};
    g_stock_doc_id.clear();
    id_.clear();
    open_stock_document();
}

// ---------------------------------------------------------------- toolbars

void StockDocumentWindow::run_stock_doc_toolbar(int index)
{
    // Shared navigation handles the index; documents it moves to are loaded in edit mode.
    run_document_navigation(index, commands_, place_, this, [this](const QString& id) {
        tag_ = kEdit;
        load_stock_document(id);
    });
}

// The busy label is shown while the command runs. A successful save from index 2 hides it and
// accepts the dialog, which closes the window; indices other than 0, 2 and 3 only flash the label.
void StockDocumentWindow::run_stock_doc_toolbar2(int index)
{
    busy_->show();
    if (index == 0) {
        commands_.preview_document_print();
    } else if (index == 2) {
        if (commands_.save_from_toolbar()) {
            busy_->hide();
            accept();
            return;
        }
    } else if (index == 3) {
        audit_stock_document();
    }
    busy_->hide();
}

// ---------------------------------------------------------------- save and audit

StockDocument StockDocumentWindow::form_document() const
{
    StockDocument doc;
    read_header(doc, kind_id(g_stock_doc_kind_info));
    doc.counterparty_id = chosen_record_id(counterparty_);
    doc.warehouse_id = chosen_record_id(warehouse_);
    doc.settlement_method = method_->currentText();
    doc.goods_total = goods_total_->text();
    doc.settled_now = settled_now_->currentText().trimmed();
    doc.discount = discount_->text().trimmed();
    doc.link_id = link_->property("tag").toString();
    doc.link_text = link_->currentText();
    doc.audit_on_save = audit_box_->isChecked();
    doc.stamp = change_stamp_;
    doc.stocktake = stocktake_;
    const int code = field_column(QStringLiteral("BH")) > 0 ? field_column(QStringLiteral("BH")) : 1;
    const int quantity = field_column(QStringLiteral("SL"));
    const int price = field_column(QStringLiteral("DJ"));
    const int state = field_column(QStringLiteral("ZT"));
    const int old = field_column(QStringLiteral("JJRK"));
    for (int row = 1; row <= grid_->last_row(); ++row) {
        StockLine line;
        line.part_id = grid_->cell_text(row, grid_->last_column());
        line.code = grid_->cell_text(row, code);
        line.quantity = quantity > 0 ? grid_->cell_text(row, quantity) : QString();
        line.price = price > 0 ? grid_->cell_text(row, price) : QString();
        line.state = state > 0 ? grid_->cell_text(row, state) : QString();
        line.old_part = old > 0 && grid_->is_checked(row, old);
        doc.lines.append(line);
    }
    return doc;
}

// Maps the field named by a failed save to its header box and shows the balloon under that box.
void StockDocumentWindow::show_field_balloon(StockDocumentField field)
{
    using F = StockDocumentField;
    QWidget* box = box_of_field(field, {{F::Counterparty, counterparty_}, {F::Handler, handler_},
                                        {F::Warehouse, warehouse_}, {F::Account, account_}});
    show_box_balloon(box, -1);  // under the box
}

int StockDocumentWindow::save_stock_document()
{
    // begin_document_save prepares the audit box, the cover and the last balloon before the form
    // is read.
    begin_document_save(audit_box_, cover_, last_balloon_);

    StockDocument doc = form_document();
    StockDocumentField field = StockDocumentField::None;
    // The free function validates and stores doc in place. On failure it names the offending
    // field, and on success it fills in the id, number, state and stamp read below.
    const bool saved = ::save_stock_document(doc, field);
    // The save recomputed the amounts and the total; show them either way.
    filling_ = true;
    // Amounts are rewritten under filling_ so the cellChanged handler does not recompute over
    // them. For example, quantity "2" and price "3.5" give money_text(7). Rows beyond doc.lines or
    // without a part are left untouched.
    const int amount = field_column(QStringLiteral("JE"));
    if (amount > 0)
        for (int row = 1; row <= grid_->last_row() && row <= doc.lines.size(); ++row)
            if (!doc.lines[row - 1].part_id.isEmpty())
                grid_->set_cell_text(row, amount,
                                     money_text(text_to_number(doc.lines[row - 1].quantity)
                                                * text_to_number(doc.lines[row - 1].price)));
    if (!doc.goods_total.isEmpty())
        goods_total_->setText(doc.goods_total);
    number_->setText(doc.number);
    filling_ = false;
    // A failed save still shows the recomputed figures, then points a balloon at the offending
    // field and returns 0.
    if (!saved) {
        show_field_balloon(field);
        return 0;
    }
    show_saved_document(doc.id, doc.state, g_stock_doc_id);
    change_stamp_ = doc.stamp;
    // Returns 1 only after the stored id, state and stamp are shown, the value the command set's
    // save callback compares against.
    emit stock_document_saved();
    return 1;
}

void StockDocumentWindow::audit_stock_document()
{
    // Moving focus away from the grid, then processing queued non-input events, lets events from
    // the focus change run before the form is read.
    audit_box_->setFocus();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!may_audit_documents(kind_id(g_stock_doc_kind_info)))
        return;
    if (modified_) {
        if (!ask_question(QStringLiteral("数据已改变，是否保存？")))
            return;
        // The save before an audit never audits: the audit below posts once.
        const bool box = audit_box_->isChecked();
        audit_box_->setChecked(false);
        const int saved = save_stock_document();
        audit_box_->setChecked(box);
        cover_->hide();
        if (saved != 1)
            return;
        tag_ = kEdit;
    }
    // Only a stored document can be audited; a blank one that was not saved above stops here.
    if (tag_ != kEdit)
        return;
    // Auditing an already audited document requires the reaudit confirmation.
    if (state_ == kAudited && !audited_by_confirmed(id_, kReaudit))
        return;
    if (audit_stored_stock_document(shown_record()))
        after_audit();
}

void StockDocumentWindow::unaudit_stock_document()
{
    if (!may_audit_documents(kind_id(g_stock_doc_kind_info)))
        return;
    // Unauditing applies only to a stored document that is audited and only after the cancel-audit
    // confirmation.
    if (tag_ != kEdit || state_ != kAudited || !audited_by_confirmed(id_, kCancelAudit))
        return;
    if (unaudit_stored_stock_document(shown_record()))
        after_audit();
}

// Describes the shown document to the audit routines: its table, id, state and change stamp, so
// the stored record can be checked against what is on screen.
LoadedRecord StockDocumentWindow::shown_record() const
{
    return {QStringLiteral("wxsj"), id_, state_, change_stamp_, true};
}

// Reopens the same document in edit mode so that the new state, stamp, lock and audit stamp come
// from storage.
void StockDocumentWindow::after_audit()
{
    tag_ = kEdit;
    g_stock_doc_id = id_;
    open_stock_document();
}

// The picker table follows the kind's category character: "1", "2" and "3" each have a table,
// while transfers ("5") and other categories open no picker. Audited documents are skipped.
void StockDocumentWindow::pick_stock_counterparty()
{
    if (state_ == kAudited)
        return;
    const QString digit = second_digit(g_stock_doc_kind_info);
    const QString table = digit == QLatin1String("1")   ? QStringLiteral("khsj")
                          : digit == QLatin1String("2") ? QStringLiteral("dqpp")
                          : digit == QLatin1String("3") ? QStringLiteral("ygsj")
                                                        : QString();
    if (table.isEmpty())
        return;
    const QString chosen = run_picker(table);
    if (!chosen.isEmpty()) {
        show_record_in_combo(table, counterparty_, chosen);
        mark_modified();
    }
}

// ---------------------------------------------------------------- lines

bool StockDocumentWindow::code_column_usable() const
{
    // Column 1 counts as a code column only when the grid has at least three columns and fields_
    // names a field for column 1.
    return grid_->columnCount() >= 3 && fields_.size() > 1;
}

// The typed value is bound as a parameter. The field name, which must be pasted into the SQL text,
// is first checked against the part table's columns, and when the table has no such column the
// typed text is left as it is.
void StockDocumentWindow::take_typed_code(int row)
{
    modified_ = true;
    const QString field = fields_.value(1);
    // The column's field reaches SQL only when the part table has it.
    if (!g_database.table_has_column(QStringLiteral("pjsj"), field))
        return;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from pjsj where %1=? limit 1").arg(field), {grid_->cell_text(row, 1)})) {
        show_db_error(QStringLiteral("pjsj"), QStringLiteral("数据查询失败！"));
        return;
    }
    if (rs.next() && is_record_id(rs.text(0))) {
        const QString id = rs.text(0);
        // The record set is closed before the part is written, since filling the row runs queries
        // of its own.
        rs.close();
        grid_->setCurrentCell(row, 1);
        put_part_into_stock_grid(id);
    }
}

// Sets modified_ only for user edits. It saves and restores filling_, so a caller that is already
// filling keeps its flag.
void StockDocumentWindow::edit_stock_line()
{
    if (!filling_)
        modified_ = true;
    const int quantity = field_column(QStringLiteral("SL"));
    const int price = field_column(QStringLiteral("DJ"));
    const int amount = field_column(QStringLiteral("JE"));
    const bool was_filling = filling_;
    filling_ = true;
    double total = 0;
    for (int row = 1; row <= grid_->last_row(); ++row) {
        // Rows without a part id in the last column are skipped: they get no amount, no row number
        // and add nothing to the total.
        if (grid_->cell_text(row, grid_->last_column()).isEmpty())
            continue;
        const QString q = quantity > 0 ? grid_->cell_text(row, quantity) : QString();
        const QString p = price > 0 ? grid_->cell_text(row, price) : QString();
        if (amount > 0)
            grid_->set_cell_text(row, amount, line_amount_text(q, p));
        // Each line's product is rounded before it is added, so the total equals the sum of the
        // rounded line amounts. For example, quantity "2" and price "1.5" add 3 to the total.
        total += round_money(text_to_number(q) * text_to_number(p));
        grid_->set_cell_text(row, 0, QString::number(row));
    }
    goods_total_->setText(money_text(total));
    filling_ = was_filling;
}

// Writes into the current row, using row 1 when the header row or no row is current, and appends a
// new row when the current row lies past the last one.
void StockDocumentWindow::put_part_into_stock_grid(const QString& part_id)
{
    int row = grid_->currentRow();
    if (row < 1)
        row = 1;
    if (row > grid_->last_row())
        row = grid_->append_row();
    filling_ = true;
    const bool written = fill_part_row(fields_, *grid_, part_id, QString(), row, chosen_record_id(counterparty_),
                                       kind_id(g_stock_doc_kind_info));
    filling_ = false;
    if (written) {
        // After a successful write, the cursor moves to the rightmost visible column before the
        // part-id column, skipping zero-width columns but never going left of column 1. With
        // last_column 8 and columns 7 and 6 hidden, it lands on column 5.
        int column = grid_->last_column() - 1;
        while (column > 1 && grid_->columnWidth(column) == 0)
            --column;
        grid_->setCurrentCell(row, column);
        grid_->setFocus();
    }
    // Every row with a part counts, whatever its state.
    edit_stock_line();
}

// Does nothing on audited documents, on the header row, and on columns that fields_ does not name.
void StockDocumentWindow::pick_part_for_stock_line(int row, int column)
{
    if (state_ == kAudited || row < 1 || column < 0 || column >= fields_.size())
        return;
    const QString field = fields_[column];
    if (field == QLatin1String("BH") || field == QLatin1String("MC") || field == QLatin1String("XH")
        || field == QLatin1String("PJCB")) {
        // The picker reads its filters from globals: the counterparty is passed only in the
        // unreturned-quantity mode, and the warehouse always. g_picker_fill_grid is set to 1 only
        // while the picker runs, so the picker writes its choices into this grid.
        g_picker_quantity_mode = picker_quantity_mode(g_stock_doc_kind_info);
        if (g_picker_quantity_mode == QStringLiteral("未还数量"))
            g_picker_filter_1 = chosen_record_id(counterparty_);
        g_picker_filter_2 = chosen_record_id(warehouse_);
        g_picker_fill_grid = 1;
        grid_->setCurrentCell(row, column);
        run_picker(QStringLiteral("pjsj"));
        g_picker_fill_grid = 0;
        edit_stock_line();
    } else if (field == QLatin1String("DJ")) {
        // The price chooser shows its choices in the balloon; clicking one of its links reaches
        // reprice_all_lines.
        grid_->setCurrentCell(row, column);
        choose_part_price(chosen_price_name(kind_id(g_stock_doc_kind_info)), balloon_, 1, chosen_record_id(counterparty_),
                          grid_->cell_text(row, grid_->last_column()), kind_id(g_stock_doc_kind_info),
                          chosen_record_id(warehouse_));
    }
}

void StockDocumentWindow::reprice_all_lines(const QString& link)
{
    const int price = field_column(QStringLiteral("DJ"));
    if (price < 0)
        return;
    grid_->setFocus();
    const QString kind = kind_id(g_stock_doc_kind_info);
    // The refresh-all link reprices every row with the kind's chosen price name. Any other link
    // names a price that is applied to the current row only and is then stored in the config file
    // under the kind as that kind's price name.
    const bool all = link == QStringLiteral("刷新全部单价");
    const QString name = all ? chosen_price_name(kind) : link;
    const int first = all ? 1 : grid_->currentRow();
    const int last = all ? grid_->last_row() : grid_->currentRow();
    filling_ = true;
    // Starting from row 1 at least keeps the header row out, even when no row or the header row is
    // current; rows without a part are skipped.
    for (int row = std::max(first, 1); row <= last; ++row) {
        const QString part = grid_->cell_text(row, grid_->last_column());
        if (part.isEmpty())
            continue;
        grid_->set_cell_text(row, price,
                             choose_part_price(name, nullptr, 0, chosen_record_id(counterparty_), part, kind, chosen_record_id(warehouse_)));
    }
    filling_ = false;
    if (!all)
        write_ini(g_config_path, QStringLiteral("单价名称"), kind, link);
    modified_ = true;
}

void StockDocumentWindow::handle_stock_grid_key(int key)
{
    // A handled line key numbers the added row and locks the grid again, leaving only the entry
    // columns open.
    const bool line = handle_line_key(key, true, [this](int added) {
        grid_->set_cell_text(added, 0, QString::number(added));
        protect_lines();
    });
    // Deleting a line marks the form and recomputes the total without that line.
    if (line && key == Qt::Key_Delete) {
        modified_ = true;
        edit_stock_line();
    }
}

// Locks every line cell, then unlocks column 1 and the old-part, quantity, price and amount
// columns wherever fields_ has them; a missing field gives -1 and is skipped.
void StockDocumentWindow::protect_lines()
{
    grid_->set_read_only(1, 0, grid_->last_row(), grid_->last_column(), true);
    QList<int> editable{1};
    for (const char* f : {"JJRK", "SL", "DJ", "JE"})
        editable << field_column(QLatin1String(f));
    for (int c : editable)
        if (c > 0)
            grid_->set_read_only(1, c, grid_->last_row(), c, false);
}

// Replaces every line with the generated ones. The stocktake source is kept so form_document sends
// it with the next save.
void StockDocumentWindow::put_generated_lines(const QList<StockLine>& lines, const StocktakeSource& stocktake)
{
    stocktake_ = stocktake;
    const int quantity = field_column(QStringLiteral("SL"));
    const int price = field_column(QStringLiteral("DJ"));
    const int amount = field_column(QStringLiteral("JE"));
    filling_ = true;
    // Cutting back to the header row drops all existing lines before the generated ones are
    // appended.
    grid_->setRowCount(1);
    for (const StockLine& line : lines) {
        const int row = grid_->append_row();
        grid_->setCurrentCell(row, quantity > 0 ? quantity : 1);
        // Rows are filled without a counterparty or kind, and the generated quantity and price
        // then overwrite what fill_part_row wrote.
        fill_part_row(fields_, *grid_, line.part_id, QString(), row, QString(), QString());
        if (quantity > 0)
            grid_->set_cell_text(row, quantity, line.quantity);
        if (price > 0)
            grid_->set_cell_text(row, price, line.price);
        if (amount > 0)
            grid_->set_cell_text(row, amount, line_amount_text(line.quantity, line.price));
    }
    // Lines are locked before filling_ is cleared, and the final edit_stock_line recomputes the
    // total and marks the form as modified.
    protect_lines();
    filling_ = false;
    edit_stock_line();
}

// ---------------------------------------------------------------- events

bool StockDocumentWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses are only observed here, never consumed: every event still goes on to
    // QDialog::eventFilter.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == grid_)
            handle_stock_grid_key(key->key());
        else if (watched == handler_ && key->key() == Qt::Key_Delete)
            handler_->setCurrentIndex(-1);
    }
    return QDialog::eventFilter(watched, event);
}

// Closing is allowed only while the busy label is hidden, that is, when no toolbar command is
// running.
bool StockDocumentWindow::may_close() const
{
    return busy_->isHidden();
}

// Registers the window under the same name that open_stock_document compares kind families
// against, through objectName().
void register_stock_document_window()
{
    register_document_window<StockDocumentWindow>(QStringLiteral("StockDocumentWindow"));
}
