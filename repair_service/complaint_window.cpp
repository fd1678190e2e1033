/*
 * Edits one complaint or rework record about a repair order. The constructor builds a read-only
 * panel of the order's wxsj columns, the record's own fields, a staff grid where only the penalty
 * column is editable, and a history tab, then hands off to set_up_complaint_window. That set-up
 * resolves the kind, loads the stored record when editing, and only then calls
 * load_complaint_order, because the staff grid takes each penalty by position from the
 * g_complaint_penalties the record filled. save_complaint checks the input, may open
 * RepairOrderWindow modally for a new order (the g_rework_pending hand-shake), and writes through
 * insert_complaint or update_complaint.
 */
#include "repair_service/complaint_window.h"
#include "app_frame/stored_records.h"
#include "repair_service/complaint_widgets.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/document_kind.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/masked_date_edit.h"
#include "app_frame/module_registry.h"
#include "app_frame/operation_log.h"
#include "app_frame/operator_guard.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/window_rights.h"
#include "documents/document_rights.h"
#include "documents/numbering.h"
#include "repair_service/complaint_record.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A double-click writes the business date with the present clock time.
class DateDoubleClick : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only a double-click on a QLineEdit is consumed (returning true keeps the box's own
        // double-click handling from running); every other event and watched object passes on
        // unchanged.
        if (event->type() == QEvent::MouseButtonDblClick)
            if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
                edit->setText(date_to_text(g_business_date, 2));
                return true;
            }
        return false;
    }
};


} // namespace

void make_business_date_box(QLineEdit* box)
{
    install_masked_date_keys(box);
    // The filter is created with the box as its parent, so Qt deletes it together with the box.
    box->installEventFilter(new DateDoubleClick(box));
}

namespace {

// Order panel: box name, label, wxsj column.
struct PanelField {
    const char16_t* name;
    const char16_t* label;
    const char* column;
};
// The order of these entries is the order of panel_, and load_complaint_order fills panel_ by the
// same position. Entry 0 must stay the order number (BH): the chooser button sits beside it and
// save_complaint reads panel_[0] as the order number for the remark.
constexpr PanelField kPanel[] = {
    {u"维修单号编辑框", u"维修单号", "BH"},     {u"厂派编号编辑框", u"厂派编号", "CPBH"},
    {u"单据类型组合框", u"单据类型", "DJLX"},   {u"客户名称组合框", u"客户名称", "KHXM"},
    {u"联系电话编辑框", u"联系电话", "GDDH"},   {u"手机编辑框", u"手    机", "YDDH"},
    {u"区域组合框", u"联系地址", "LXDZ"},       {u"接机时间编辑框", u"接修日期", "RQ"},
    {u"电器名称组合框", u"品    牌", "DQPP"},   {u"电器类别组合框", u"类    别", "DQLB"},
    {u"型号组合框", u"型    号", "DQXH"},       {u"保修组合框", u"保    修", "BX"},
    {u"机号编辑框", u"机   号1", "JH1"},        {u"故障说明编辑框", u"报修故障", "BXGZ"},
};

// Grid columns as set_up_complaint_window lays them out: 4 is "处罚", the only editable one, and 5
// is the zero-width "ID" column holding the ygsj ID.
constexpr int kPenaltyColumn = 4;
constexpr int kStaffIdColumn = 5;

} // namespace

// Every widget is created before set_up_complaint_window runs at the end, because that set-up
// fills and reads them.
ComplaintWindow::ComplaintWindow(const QString& tag, QWidget* parent) : QDialog(parent), tag_(tag)
{
    setObjectName(QStringLiteral("ComplaintWindow"));
    setWindowTitle(QStringLiteral("返修投诉"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    // Order panel.
    auto* order_panel = new QWidget(this);
    auto* grid = new QGridLayout(order_panel);
    grid->setContentsMargins(0, 0, 0, 0);
    int i = 0;
    for (const PanelField& f : kPanel) {
        QLineEdit* box = panel_box(QString::fromUtf16(f.name));
        box->setReadOnly(true);
        // Two fields per row, each taking three grid columns: label, box, and a third column used
        // only by the chooser. For example, i=5 gives row 2, column 3, so its box lands in column
        // 4.
        const int row = i / 2, col = (i % 2) * 3;
        grid->addWidget(new QLabel(QString::fromUtf16(f.label), order_panel), row, col);
        grid->addWidget(box, row, col + 1);
        if (i == 0) {
            chooser_ = named(new QPushButton(QStringLiteral("…"), order_panel), QStringLiteral("客户选择超级按钮"));
            chooser_->setFixedWidth(28);
            grid->addWidget(chooser_, row, col + 2);
            connect(chooser_, &QPushButton::clicked, this, &ComplaintWindow::choose_complaint_order);
        }
        ++i;
    }
    remark_label_ = named(new QLabel(this), QStringLiteral("标签_显示备注"));
    remark_label_->setStyleSheet(QStringLiteral("color: blue;"));

    // Record.
    auto* record = new QWidget(this);
    auto* form = new QGridLayout(record);
    form->setContentsMargins(0, 0, 0, 0);
    number_ = named(new QLineEdit(record), QStringLiteral("编辑框_单号"));
    category_ = named(new QComboBox(record), QStringLiteral("返修类别组合框"));
    category_->setEditable(true);
    category_label_ = named(new QLabel(QStringLiteral("返修类别"), record), QStringLiteral("标签3"));
    received_ = named(new QLineEdit(record), QStringLiteral("受理日期编辑框"));
    receiver_ = named(new QComboBox(record), QStringLiteral("经手人组合框"));
    cause_ = named(new QLineEdit(record), QStringLiteral("产生原因编辑框"));
    report_ = named(new QLineEdit(record), QStringLiteral("反映内容编辑框"));
    make_business_date_box(received_);
    form->addWidget(new QLabel(QStringLiteral("单据编号"), record), 0, 0);
    form->addWidget(number_, 0, 1);
    form->addWidget(category_label_, 0, 2);
    form->addWidget(category_, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("受理日期"), record), 1, 0);
    form->addWidget(received_, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("受 理 人"), record), 1, 2);
    form->addWidget(receiver_, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("产生原因"), record), 2, 0);
    form->addWidget(cause_, 2, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("反映内容"), record), 3, 0);
    form->addWidget(report_, 3, 1, 1, 3);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);

    staff_grid_ = named(new DataGrid(this), QStringLiteral("服务人员高级表格"));
    staff_grid_->setMinimumHeight(110);
    new_order_box_ = named(new QCheckBox(QStringLiteral("新建维修工单"), this), QStringLiteral("选择框_新建工单"));
    auto* save = named(new QPushButton(QStringLiteral("保存"), this), QStringLiteral("按钮_保存"));
    auto* cancel = named(new QPushButton(QStringLiteral("取消"), this), QStringLiteral("按钮_取消"));
    connect(save, &QPushButton::clicked, this, [this] { save_complaint(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Pages: rework history and handling.
    pages_ = named(new QTabWidget(this), QStringLiteral("高级选择夹1"));
    history_ = named(new DataGrid(pages_), QStringLiteral("高级表格1"));
    pages_->addTab(history_, QStringLiteral(" 历史返修记录 "));
    auto* handling_page = new QWidget(pages_);
    auto* hp = new QGridLayout(handling_page);
    handling_ = named(new QLineEdit(handling_page), QStringLiteral("处理编辑框"));
    handled_ = named(new QLineEdit(handling_page), QStringLiteral("处理日期编辑框"));
    handler_ = named(new QComboBox(handling_page), QStringLiteral("组合框_处理人"));
    make_business_date_box(handled_);
    hp->addWidget(new QLabel(QStringLiteral("处理方法"), handling_page), 0, 0);
    hp->addWidget(handling_, 0, 1, 1, 3);
    hp->addWidget(new QLabel(QStringLiteral("处理日期"), handling_page), 1, 0);
    hp->addWidget(handled_, 1, 1);
    hp->addWidget(new QLabel(QStringLiteral("处理人员"), handling_page), 1, 2);
    hp->addWidget(handler_, 1, 3);
    hp->setRowStretch(2, 1);
    hp->setColumnStretch(1, 1);
    hp->setColumnStretch(3, 1);
    pages_->addTab(handling_page, QStringLiteral("处理"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new_order_box_);
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(order_panel);
    layout->addWidget(remark_label_);
    layout->addWidget(record);
    layout->addWidget(staff_grid_);
    layout->addLayout(buttons);
    layout->addWidget(pages_, 1);
    resize(760, 640);

    set_up_complaint_window();
}

// Resets the hand-over, so that a later window starts without this window's order or kind and with
// no rework order pending.
ComplaintWindow::~ComplaintWindow()
{
    // reset_complaint_globals
    g_rework_pending = 0;
    g_complaint_order_id.clear();
    g_complaint_kind.clear();
}

QLineEdit* ComplaintWindow::panel_box(const QString& name)
{
    auto* box = named(new QLineEdit(this), name);
    // Boxes are appended in creation order, which is kPanel order; load_complaint_order relies on
    // that when it fills them by index.
    panel_ << box;
    return box;
}

void ComplaintWindow::set_up_complaint_window()
{
    set_up_grid(staff_grid_, 22, 1, {60, 60, 60, 60, 60, 0},
                {QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("提成"), QStringLiteral("其它提成"),
                 QStringLiteral("处罚"), QStringLiteral("ID")});
    // Dates with their time, full order numbers, brand and model, whole.
    set_up_grid(history_, 22, 1, {110, 120, 110, 130, 120, 120, 80, 80, 80, 80, 0},
                {QStringLiteral("上次返修日期"), QStringLiteral("维修单号"), QStringLiteral("完工日期"),
                 QStringLiteral("牌名型号"), QStringLiteral("机号"), QStringLiteral("维修措施"),
                 QStringLiteral("故障现象"), QStringLiteral("服务人员"), QStringLiteral("提成"),
                 QStringLiteral("单据类型"), QStringLiteral("ID")});
    history_->setToolTip(QStringLiteral("当前单据的历史返修记录"));

    // The kind: an ID, or a KMC key turned into its ID.
    if (text_to_number(g_complaint_kind) <= 0.0000001 && !g_complaint_kind.isEmpty())
        g_complaint_kind = read_field_by_key(QStringLiteral("klb"), QStringLiteral("ID"), g_complaint_kind,
                                             QStringLiteral("KMC"));
    kind_id_ = g_complaint_kind;
    g_complaint_kind_info = load_document_kind(kind_id_);

    // This is only the proposed number: the insert may take the next free one if another computer
    // has used it.
    number_->setText(next_document_number(kind_id_));
    setWindowTitle(g_complaint_kind_info[0]);

    // Kind 35 opens on the handling tab with the new-order box cleared. Any other kind opens on
    // the history tab with the box checked, so a rework save opens a new repair order by default.
    const bool complaint = kind_id_ == QLatin1String(kComplaintKind);
    pages_->setCurrentIndex(complaint ? 1 : 0);
    new_order_box_->setChecked(!complaint);
    fill_combo(QStringLiteral("jcxx"), category_, QStringLiteral("MC"),
               complaint ? QStringLiteral("LBBM='3030'") : QStringLiteral("LBBM='3020'"));
    category_label_->setText(complaint ? QStringLiteral("投述类别") : QStringLiteral("返修类别"));

    const QString salesmen = QStringLiteral("YWY='真' and XS<>'真'");
    fill_combo(QStringLiteral("ygsj"), receiver_, QStringLiteral("MC"), salesmen);
    fill_combo(QStringLiteral("ygsj"), handler_, QStringLiteral("MC"), salesmen);
    // The handler starts unselected. save_complaint insists on a receiver, but never on a handler.
    handler_->setCurrentIndex(-1);
    received_->setText(date_to_text(g_business_date, 2));
    // The all-zero text means no handling date yet. The same text replaces an empty stored CLRQ
    // when a record is loaded.
    handled_->setText(QStringLiteral("0000-00-00 00:00"));

    if (tag_ == QStringLiteral("修改")) {
        // While editing, the record's order cannot be changed.
        chooser_->setEnabled(false);
        RecordSet rs;
        // A failed query or a missing row leaves the defaults set above, including the proposed
        // number.
        if (!rs.open(QStringLiteral("select * from ts where ID=?"), {g_complaint_id}))
            show_db_error(QStringLiteral("ts"), QStringLiteral("数据查询出错啦！"));
        else if (rs.next()) {
            g_complaint_order_id = rs.text(QStringLiteral("WXID"));
            remark_label_->setText(rs.text(QStringLiteral("BZ")));
            g_rework_note = rs.text(QStringLiteral("BZ"));
            number_->setText(rs.text(QStringLiteral("BH")));
            received_->setText(rs.text(QStringLiteral("RQ")));
            // findText gives -1 for a category that is no longer in the list. Because the box is
            // editable, setEditText still shows the stored text, and the save writes it back.
            category_->setCurrentIndex(category_->findText(rs.text(QStringLiteral("LB"))));
            category_->setEditText(rs.text(QStringLiteral("LB")));
            show_record_in_combo(QStringLiteral("ygsj"), receiver_, rs.text(QStringLiteral("YGID")));
            show_record_in_combo(QStringLiteral("ygsj"), handler_, rs.text(QStringLiteral("CLYGID")));
            cause_->setText(rs.text(QStringLiteral("CSYY")));
            report_->setText(rs.text(QStringLiteral("FYNR")));
            handling_->setText(rs.text(QStringLiteral("CLFF")));
            const QString handled = rs.text(QStringLiteral("CLRQ"));
            handled_->setText(handled.isEmpty() ? QStringLiteral("0000-00-00 00:00") : handled);
            // CHMX is written with a trailing blank, so "5 0 " splits into "5", "0", "" and the
            // last entry is never matched to a staff row.
            g_complaint_penalties = rs.text(QStringLiteral("CHMX")).split(QLatin1Char(' '));
            // Kept for update_complaint, which writes nothing when the stored XGBJ no longer
            // matches this value.
            loaded_stamp_ = rs.text(QStringLiteral("XGBJ")).toLongLong();
            setWindowTitle(g_complaint_kind_info[0] + QStringLiteral("   制单：") + rs.text(QStringLiteral("ZDYG")));
        }
    } else {
        g_complaint_penalties.clear();
    }
    // Must come after the record is read, because the staff grid takes its penalties from
    // g_complaint_penalties.
    load_complaint_order();
    category_->setFocus();
}

void ComplaintWindow::choose_complaint_order()
{
    // Cancelling the picker keeps the current order. Choosing one reloads the grid, so penalties
    // typed so far are replaced by the loaded record's values, matched by position.
    const QString id = run_picker(QStringLiteral("ts"));
    if (id.isEmpty())
        return;
    g_complaint_order_id = id;
    load_complaint_order();
}

void ComplaintWindow::load_complaint_order()
{
    for (QLineEdit* box : panel_)
        box->clear();
    // Row 0 is the grid's header row; data rows start at 1. A failed or empty query therefore
    // leaves both grids without data rows.
    staff_grid_->setRowCount(1);
    history_->setRowCount(1);
    // Cleared first; rework_chain sets it again, and insert_complaint stores it as LSID.
    g_rework_origin_order_id.clear();
    const QString order = g_complaint_order_id;
    if (order.isEmpty())
        return;

    // An operator limited to his own orders is shown his own only: another
    // repairman's order leaves the panel, its staff and its history empty.
    own_orders_ = own_orders_clause();
    QStringList staff, commission, other;
    {
        RecordSet rs;
        // A failed query shows its box and still goes on to list the chain. An order that is
        // simply not found is also listed through its chain, unless the own-orders limit is set.
        if (!rs.open(QStringLiteral("select * from wxsj where ID=?") + own_orders_, {order})) {
            show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询出错啦！"));
        } else if (!rs.next()) {
            // Not his: not the chain of its reworks either.
            if (!own_orders_.isEmpty())
                return;
        } else {
            int i = 0;
            for (const PanelField& f : kPanel)
                panel_[i++]->setText(rs.text(QString::fromLatin1(f.column)));
            staff = rs.text(QStringLiteral("WXYID")).split(QLatin1Char(' '));
            commission = rs.text(QStringLiteral("WXYTC")).split(QLatin1Char(' '));
            other = rs.text(QStringLiteral("WXYQTTC")).split(QLatin1Char(' '));
        }
    }
    // Rejoining and splitting with split_blank_list drops the piece after the trailing blank: "12
    // 15 " splits into "12", "15", "", and that becomes "12", "15". Commissions keep their empty
    // tail, which is harmless because rows stop at the number of staff.
    staff = split_blank_list(staff.join(QLatin1Char(' ')));
    for (qsizetype i = 0; i < staff.size(); ++i) {
        const int row = staff_grid_->append_row();
        const QString id = staff[i].trimmed();
        RecordSet rs;
        // A staff member who is no longer in ygsj still gets a row with an empty ID column. That
        // keeps every later penalty at the same position as its member in CHYGID.
        if (!rs.open(QStringLiteral("select * from ygsj where ID=?"), {id}))
            show_db_error(QStringLiteral("ygsj"), QStringLiteral("数据查询出错啦！"));
        else if (rs.next()) {
            staff_grid_->set_cell_text(row, 0, rs.text(QStringLiteral("BH")));
            staff_grid_->set_cell_text(row, 1, rs.text(QStringLiteral("MC")));
            staff_grid_->set_cell_text(row, kStaffIdColumn, id);
        }
        if (i < commission.size())
            staff_grid_->set_cell_text(row, 2, commission[i].trimmed());
        if (i < other.size())
            staff_grid_->set_cell_text(row, 3, other[i].trimmed());
        staff_grid_->set_cell_text(row, kPenaltyColumn,
                                   i < g_complaint_penalties.size() ? g_complaint_penalties[i].trimmed() : QString());
    }
    if (staff_grid_->last_row() >= 1) {
        // Columns 0–3 (number, name, both commissions) become read-only, and the penalty column is
        // then reopened, so only penalties can be typed.
        staff_grid_->set_read_only(1, 0, staff_grid_->last_row(), 3, true);
        staff_grid_->set_read_only(1, kPenaltyColumn, staff_grid_->last_row(), kPenaltyColumn, false);
    }

    QList<ReworkHistoryEntry> entries;
    // The result is ignored: after a failed query its box has already been shown, and the entries
    // read so far are still listed.
    rework_chain(order, kind_id_, g_rework_origin_order_id, entries);
    for (const ReworkHistoryEntry& e : entries)
        add_rework_history_row(e.order_id, e.date);
}

void ComplaintWindow::add_rework_history_row(const QString& order_id, const QString& date)
{
    // Of the chain's orders, those the operator reaches (load_complaint_order).
    RecordSet rs;
    // An order of the chain the operator cannot reach is skipped silently, so the history can have
    // fewer rows than the chain has entries.
    if (!rs.open(QStringLiteral("select * from wxsj where ID=?") + own_orders_, {order_id})) {
        show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询出错啦！"));
        return;
    }
    if (!rs.next())
        return;
    const int row = history_->append_row();
    const auto t = [&](const char* f) { return rs.text(QString::fromLatin1(f)); };
    // The date comes from the chain entry, not from wxsj. Brand, category and model are joined
    // with no separator into one column.
    history_->set_row_texts(row, {date, t("BH"), t("WGRQ"), t("DQPP") + t("DQLB") + t("DQXH"), t("JH1"), t("WXCS"),
                                  t("CLJG"), t("WXYXM"), t("WXYTC"), t("DJLX"), t("ID")});
}

bool ComplaintWindow::save_complaint()
{
    // The checks run in order: receiver, category, then both dates. The first failure stops the
    // save, and each failure except the dates moves the focus to the box at fault.
    if (receiver_->currentIndex() < 0) {
        show_message(QStringLiteral("受理员必须选择！"));
        receiver_->setFocus();
        return false;
    }
    if (category_->currentText().remove(QLatin1Char(' ')).isEmpty()) {
        show_message(QStringLiteral("返修类别组合框必须选择！"));
        category_->setFocus();
        return false;
    }
    const std::optional<QString> received =
        checked_date_text(received_->text(), StoredDate::Minute, QStringLiteral("受理日期"));
    // An empty optional from checked_date_text ends the save; nothing has been written yet.
    if (!received)
        return false;
    const std::optional<QString> handled =
        checked_date_text(handled_->text(), StoredDate::Minute, QStringLiteral("处理日期"));
    if (!handled)
        return false;

    QList<PenaltyRow> rows;
    // Penalty rows are read from row 1 to the last row, so their order matches the staff order of
    // the order's WXYID.
    for (int r = 1; r <= staff_grid_->last_row(); ++r)
        rows.append({staff_grid_->cell_text(r, kStaffIdColumn), staff_grid_->cell_text(r, kPenaltyColumn)});
    ComplaintRecord record;
    record.penalties = build_penalty_columns(rows);
    const QString order_number = panel_[0]->text();
    // Each save, including an update, rewrites the remark from the current values. It is replaced
    // below when a new order is linked.
    g_rework_note = QStringLiteral("此单由") + order_number + category_->currentText();

    // The record's own right, whoever opened the form; its write checks it again.
    if (!check_right(complaint_kind_right(kind_id_), true))
        return false;
    if (number_is_duplicate(kind_id_, QStringLiteral("BH"), number_, g_complaint_id))
        return false;

    const bool is_new = tag_ == QStringLiteral("新增");
    // A new order is only made for an insert with the box checked and no order yet. new_order_id_
    // survives a failed insert, so a retry does not open a second repair order.
    if (is_new && new_order_box_->isChecked() && new_order_id_.isEmpty()) {
        // The new order is made from the record's order: asked now whether
        // the operator still reaches it.
        if (!may_reach_stored_order(g_complaint_order_id))
            return false;
        g_repair_order_id = g_complaint_order_id;
        g_repair_order_kind = QStringLiteral("wxsj");
        // The order window is expected to clear this flag when it saves and to leave the new ID in
        // g_repair_order_id. If the flag is still 1, no order was saved.
        g_rework_pending = 1;
        open_window(QStringLiteral("RepairOrderWindow"), WindowMode::Modal, QStringLiteral("新增"));
        if (g_rework_pending == 1) {
            g_rework_pending = 0;
            // "No" ends the save with nothing written. "Yes" saves the record without a new order.
            if (!ask_question(QStringLiteral("返修新工单未保存，是否继续保存返修信息？")))
                return false;
        } else {
            // The order form saved the new order and left its ID behind.
            new_order_id_ = g_repair_order_id;
        }
    }
    if (!new_order_id_.isEmpty()) {
        // The remark then names the new order by its BH, read from wxsj.
        QString condition = QStringLiteral("ID=") + sql_text(new_order_id_);
        g_rework_note = QStringLiteral("返修产生新工单号为：")
                        + read_field_value(QStringLiteral("wxsj"), QStringLiteral("BH"), condition);
    }

    record.number = number_->text();
    record.received = *received;
    record.order_id = g_complaint_order_id;
    record.origin_order_id = g_rework_origin_order_id;
    record.new_order_id = new_order_id_;
    record.kind_id = kind_id_;
    record.category = category_->currentText();
    record.receiver_id = receiver_->currentData().toString();
    record.handler_id = chosen_record_id(handler_);
    record.cause = cause_->text();
    record.report = report_->text();
    record.handling = handling_->text();
    record.handled = *handled;
    record.remark = g_rework_note;
    record.maker = g_operator_name;
    record.made = date_to_text(g_business_date, 2);
    record.stamp = loaded_stamp_;

    const QString log_prefix = QStringLiteral("保存单据 <") + g_complaint_kind_info[0] + QStringLiteral("> 单号：");
    if (is_new) {
        // On success the row ID is written into g_complaint_id. On failure the window stays open
        // with its input, and new_order_id_ keeps the new order for a retry.
        if (!insert_complaint(record, g_complaint_id, log_prefix))
            return false;
    } else if (!update_complaint(record, g_complaint_id, log_prefix)) {
        return false;
    }
    show_message(QStringLiteral("保成完毕！"));
    accept();
    return true;
}
