// Opening the repair order form: the form set up blank for its kind, its lists
// filled, and the rights and locks of the order applied to its boxes.

#include "repair_intake/repair_order_window.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/document_accounts.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "documents/detail_grid.h"
#include "documents/numbering.h"
#include "documents/posting_rules.h"
#include "documents/settlement_hold.h"
#include "repair_intake/order_helpers.h"
#include "repair_intake/repair_order_window_internal.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolBar>

using namespace order_window_internal;

namespace {

// Base colour of customer boxes locked read-only by set_customer_lock.
const QColor kLockedTint(255, 255, 210);

} // namespace

// Resolves the kind and builds the blank form with its rights. A new order then gets the next
// number; an edited one is loaded. A pending rework or a caller's number turns the form into a new
// order seeded from them. The modified mark is cleared last, since earlier steps may set it.
void RepairOrderWindow::open_repair_order_form()
{
    WaitCursor wait;
    filling_ = true;
    // A kind that reads as zero as a number is taken as a kind name and replaced by the ID that
    // klb has for it.
    if (is_zero(text_to_number(state_.kind))) {
        QString condition = QStringLiteral("KMC =") + sql_text(state_.kind);
        state_.kind = read_field_value(QStringLiteral("klb"), QStringLiteral("ID"), condition);
    }
    state_.kind_info = load_document_kind(state_.kind, 1);
    set_up_repair_order_form();
    apply_label_captions(QStringLiteral("wxsj"), this);
    apply_repair_order_rights(QString());

    const QString kind = kind_id(state_.kind_info);
    if (tag_ == kNew) {
        check(QStringLiteral("选择框_自动提成"))->setChecked(true);
        edit(QStringLiteral("单号编辑框"))->setText(next_document_number(kind));
    } else {
        // The load runs with filling_ cleared, so the form reacts to the values it puts in as if
        // they were typed; filling_ is set again after.
        filling_ = false;
        load_repair_order(state_.order_id);
        filling_ = true;
        parts_->setCurrentCell(1, 1);
    }

    // Rework: the current order's customer fields are copied, and the order ID and audit state are
    // cleared so the save makes a new order. The rework note is appended to the remark.
    if (g_rework_pending == 1) {
        fill_customer_fields(QStringLiteral("wxsj"), state_.order_id, 1);
        show_order_id(QString());
        state_.audit_state.clear();
        tag_ = kNew;
        setWindowTitle(QStringLiteral("维修工单返修信息——") + edit(QStringLiteral("单号编辑框"))->text());
        edit(QStringLiteral("备注编辑框"))->setText(edit(QStringLiteral("备注编辑框"))->text() + g_rework_note);
    }
    if (!g_caller_customer_id.isEmpty()) {
        // A record ID fills the fields from the khsj customer. Any other text is split into a
        // mobile and a phone number, and only the parts found are written.
        if (is_record_id(g_caller_customer_id)) {
            fill_customer_fields(QStringLiteral("khsj"), g_caller_customer_id, 0);
        } else {
            const CallerNumber number = split_caller_number(g_caller_customer_id);
            if (!number.mobile.isEmpty())
                edit(QStringLiteral("手机编辑框"))->setText(number.mobile);
            if (!number.phone.isEmpty())
                edit(QStringLiteral("电话编辑框"))->setText(number.phone);
        }
        show_order_id(QString());
        state_.audit_state.clear();
    }
    // A rework or caller order starts with zero times and the first order state.
    if (g_rework_pending == 1 || !g_caller_customer_id.isEmpty()) {
        for (const char16_t* name : {u"派单时间编辑框", u"预约时间编辑框", u"完工时间编辑框", u"发件时间编辑框"})
            edit(QString::fromUtf16(name))->setText(kZeroTime);
        combo(QStringLiteral("工单状态组合框"))->setCurrentIndex(combo(QStringLiteral("工单状态组合框"))->count() ? 0 : -1);
    }

    fill_fee_subjects();
    filling_ = false;
    apply_warranty_choice(tag_ == kEdit);
    show_fee_boxes_for_tab(pages_->currentIndex());
    // The number box is disabled when kind_info[15] is "真". One already disabled stays disabled.
    edit(QStringLiteral("单号编辑框"))->setEnabled(state_.kind_info[15] != QStringLiteral("真")
                                                && edit(QStringLiteral("单号编辑框"))->isEnabled());

    edit(QStringLiteral("客户名称编辑框1"))->setToolTip(QStringLiteral("输入两个字符后不能直接修改。"));
    edit(QStringLiteral("电话编辑框"))->setToolTip(QStringLiteral("按下回车键，显示电话有相同信息的维修记录"));
    staff_->setToolTip(QStringLiteral("本单服务人员，双击选择服务人员"));
    for (const char16_t* name : {u"完工时间编辑框", u"发件时间编辑框", u"派工时间编辑框", u"购机时间编辑框"})
        edit(QString::fromUtf16(name))->setToolTip(QStringLiteral("请注意输入正确时间，双击显示现在时间!"));
    state_.modified = 0;
    edit(QStringLiteral("客户名称编辑框1"))->setFocus();
}

void RepairOrderWindow::set_up_repair_order_form()
{
    state_.helper_popup_list = QStringLiteral("不弹");
    if (details_)
        details_->hide();
    if (open_helper_)
        close_helper_list(open_helper_);
    // Each bound control loses its tag and value. Editable combos get empty text, and the other
    // combos get no selection.
    for (const auto& b : kBound) {
        QWidget* w = control(QString::fromUtf16(b.control));
        set_tag_of(w, QString());
        if (b.kind == Kind::Edit)
            static_cast<QLineEdit*>(w)->clear();
        else if (b.kind == Kind::Combo && static_cast<QComboBox*>(w)->isEditable())
            static_cast<QComboBox*>(w)->setEditText(QString());
        else if (b.kind == Kind::Combo)
            static_cast<QComboBox*>(w)->setCurrentIndex(-1);
    }
    for (const auto& code : kCodeBoxes)
        set_tag_of(control(QString::fromUtf16(code.control)), QString());
    set_tag_of(staff_, QString());
    state_.customer_id.clear();
    state_.loaded_staff_text.clear();

    // Every control is enabled first; the complaint and rework checks, and the handler under
    // 9997_04, are then disabled again.
    for (QWidget* w : std::as_const(controls_))
        w->setEnabled(true);
    for (const char16_t* name : {u"是否投诉选择框", u"返修选择框"})
        check(QString::fromUtf16(name))->setEnabled(false);
    set_customer_lock(false, false);
    if (setting_is_on(QStringLiteral("9997_04")))
        combo(QStringLiteral("经手人组合框"))->setEnabled(false);

    audit_stamp_->hide();
    state_.modified = 0;
    for (const char16_t* name : {u"故障出现情况组合框", u"库房组合框", u"往来单位组合框"})
        combo(QString::fromUtf16(name))->setCurrentIndex(-1);
    combo(QStringLiteral("往来单位组合框"))->clear();
    combo(QStringLiteral("派单组合框"))->clear();
    fill_combo(QStringLiteral("mdxx"), combo(QStringLiteral("派单组合框")), QStringLiteral("MC"), QString());
    combo(QStringLiteral("派单组合框"))->setCurrentIndex(-1);

    setWindowTitle(QStringLiteral("工单信息－－新工单"));
    for (const char16_t* name : kTimeBoxes)
        edit(QString::fromUtf16(name))->setText(kZeroTime);
    edit(QStringLiteral("购机时间编辑框"))->setText(QStringLiteral("0000-00-00"));
    edit(QStringLiteral("接修时间编辑框"))->setText(now_text());
    for (const char16_t* name : {u"派单时间编辑框", u"接单时间编辑框"})
        edit(QString::fromUtf16(name))->setText(kZeroTime);

    // Habits of this PC.
    const bool settle_all = read_ini(g_config_path, QStringLiteral("安装维修"), QStringLiteral("结清")) == QStringLiteral("真");
    check(QStringLiteral("选择框_本次结算"))->setChecked(settle_all);
    edit(QStringLiteral("本次结算编辑框"))->setEnabled(!settle_all);
    actions_.value(QStringLiteral("打印时保存"))
        ->setChecked(read_ini(g_config_path, QStringLiteral("安装维修"), QStringLiteral("打印保存")) == QStringLiteral("真"));
    const QString habit = read_ini(g_config_path, QStringLiteral("单据操作_维修"), QStringLiteral("新增"));
    // The stored habit is compared with the kNew tag text itself.
    actions_.value(QStringLiteral("习惯:保存后新建"))->setChecked(habit == kNew);
    actions_.value(QStringLiteral("习惯:保存后关闭"))->setChecked(habit == QStringLiteral("关闭"));

    // Grids.
    set_up_grid(parameters_, 22, 1, {200, 340}, {QStringLiteral("参数项目"), QStringLiteral("参数内容")});
    set_up_grid(staff_, 22, 1, {0, 100, 60, 80, 0},
                {QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("提成"), QStringLiteral("其它提成"), QString()});
    show_repair_history(QStringLiteral("0"), {});
    state_.line_fields.clear();
    // line_fields are rebuilt from the kind's detail grid, which gets one extra column,
    // kLineSourceField, captioned 取自, placed after ZT.
    set_up_detail_grid(kind_id(state_.kind_info), *parts_, state_.line_fields,
                       {{kLineSourceField, QStringLiteral("取自"), 80, QStringLiteral("ZT")}});
    state_.audit_state.clear();
    set_up_grid(other_fees_, 22, 1, {160, 90}, {QStringLiteral("费用名称"), QStringLiteral("金额")});
    other_fees_->set_number_column(1, 2);
    set_up_grid(fee_total_, 22, 1, {20, 140, 80, 0},
                {QStringLiteral("No"), QStringLiteral("费用名称"), QStringLiteral("金额"), QString()});
    fee_total_->set_number_column(2, 2);

    fill_lists();
}

// One pass over jcxx, ordered by ID, fills each dictionary combo from the rows with its LBBM code,
// so items follow jcxx ID order. Code 2030 rows become the other fee names instead. Then staff,
// settlement, handler, warehouse, account, order state and print template lists are filled.
void RepairOrderWindow::fill_lists()
{
    const struct {
        const char* code;
        const char16_t* control;
    } dictionary[] = {{"2010", u"组合框客户类型"}, {"2015", u"信息来源组合框"}, {"2020", u"单据类型组合框"},
                      {"2025", u"交付方式组合框"}, {"2040", u"地址组合框"},     {"2045", u"购买商店组合框"},
                      {"2075", u"机器外观组合框1"}, {"3010", u"故障出现情况组合框"}, {"3045", u"组合框服务类型"}};
    for (const auto& d : dictionary) {
        QComboBox* box = combo(QString::fromUtf16(d.control));
        box->clear();
        box->setEditText(QString());
    }
    other_fee_names_.clear();
    RecordSet rs;
    if (rs.open(QStringLiteral("select MC, LBBM from jcxx order by ID"))) {
        while (rs.next()) {
            const QString code = rs.text(1);
            if (code == QLatin1String("2030")) {
                other_fee_names_.append(rs.text(0));
                continue;
            }
            for (const auto& d : dictionary) {
                if (code == QLatin1String(d.code))
                    combo(QString::fromUtf16(d.control))->addItem(rs.text(0));
            }
        }
    }
    for (const auto& d : dictionary) {
        QComboBox* box = combo(QString::fromUtf16(d.control));
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }

    QComboBox* taker = combo(QStringLiteral("接单组合框"));
    taker->clear();
    fill_combo(QStringLiteral("ygsj"), taker, QStringLiteral("MC"), QString());
    QComboBox* method = combo(QStringLiteral("结算方式组合框"));
    method->clear();
    fill_combo(QStringLiteral("jcxx"), method, QStringLiteral("MC"), QStringLiteral("LBBM = '3040'"));
    // Text is cleared unless there is exactly one settlement method.
    if (method->count() != 1)
        method->setEditText(QString());
    QComboBox* handler = combo(QStringLiteral("经手人组合框"));
    handler->clear();
    fill_combo(QStringLiteral("ygsj"), handler, QStringLiteral("MC"), QStringLiteral("YWY='真' and XS<>'真'"),
               g_operator_id.toLongLong());
    QComboBox* staff = combo(QStringLiteral("员工组合框"));
    staff->clear();
    QComboBox* warehouse = combo(QStringLiteral("库房组合框"));
    warehouse->clear();
    fill_rights_filtered_combo(QStringLiteral("kfsj"), warehouse, QStringLiteral("XS <> '真'"));
    QComboBox* account = combo(QStringLiteral("帐户组合框"));
    account->clear();
    fill_document_account_combo(account);

    QComboBox* states = combo(QStringLiteral("工单状态组合框"));
    states->clear();
    QStringList ids;
    // permitted_order_states fills ids in step with the names, so each state's ID is its item
    // data.
    state_names_ = permitted_order_states(&ids);
    for (int i = 0; i < state_names_.size(); ++i)
        states->addItem(state_names_[i], ids[i]);
    states->setCurrentIndex(states->count() ? 0 : -1);

    QComboBox* templates = combo(QStringLiteral("打印组合框"));
    templates->clear();
    const QString chosen = read_ini(g_config_path, QStringLiteral("打印选项"), QStringLiteral("维修打印"));
    RecordSet t;
    if (t.open(QStringLiteral("select ID, MC from dylb where KID=? and LBBM='110' order by ID"),
               {kind_id(state_.kind_info)})) {
        while (t.next())
            templates->addItem(t.text(1), t.text(0));
    }
    // The template is chosen by the ID stored in the ini file. Only when none is stored and the
    // kind has exactly one template is that one chosen; a stored ID not found leaves no choice.
    templates->setCurrentIndex(templates->findData(chosen));
    if (templates->currentIndex() < 0 && chosen.isEmpty() && templates->count() == 1)
        templates->setCurrentIndex(0);
}

void RepairOrderWindow::set_customer_lock(bool name_locked, bool phones_locked)
{
    // Locking only makes the box read-only, so it can still be focused and copied.
    const auto lock = [](QLineEdit* box, bool locked) {
        box->setReadOnly(locked);
        // The tint marks a read-only box; a disabled one keeps the disabled look.
        QPalette p = box->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            p.setColor(group, QPalette::Base, locked ? kLockedTint : QColor(255, 255, 255));
        // The disabled base comes from the application palette, so this box's tint never reaches
        // its disabled look.
        p.setColor(QPalette::Disabled, QPalette::Base, QApplication::palette().color(QPalette::Disabled, QPalette::Base));
        box->setPalette(p);
    };
    lock(edit(QStringLiteral("客户名称编辑框1")), name_locked);
    lock(edit(QStringLiteral("电话编辑框")), phones_locked);
    lock(edit(QStringLiteral("手机编辑框")), phones_locked);
}

// Gathers the order's facts into OrderLockInput. decide_order_locks turns them, checked against
// the user's rights, into locks_, which are then applied to pages, controls, grids and customer
// boxes. Passing "审核" as mode marks the order as audited.
void RepairOrderWindow::apply_repair_order_rights(const QString& mode)
{
    OrderLockInput input;
    input.audited = mode == QStringLiteral("审核");
    input.tag = tag_;
    input.customer_id = state_.customer_id;
    input.finish_time = edit(QStringLiteral("完工时间编辑框"))->text();
    input.handler_locked = setting_is_on(QStringLiteral("9997_04"));
    input.kind_id = kind_id(state_.kind_info);
    // Only saved orders are checked for settlement holds, and a lookup without an answer counts as
    // not held.
    input.batch_settled = !state_.order_id.isEmpty() && order_held_by_settlement(state_.order_id).value_or(false);
    locks_ = decide_order_locks(input, [](const QString& code) { return check_right(code, false); });

    // Exactly six pages take their enabled state from locks_.page_enabled.
    for (int page = 0; page < 6; ++page)
        pages_->setTabEnabled(page, locks_.page_enabled[page]);
    dispatch_pages_->setTabVisible(0, false);
    dispatch_pages_->setCurrentIndex(1);
    // Example: kind ID 5 gives " where KID ='5'".
    state_.list_condition = QStringLiteral(" where KID ='") + kind_id(state_.kind_info) + QLatin1Char('\'');
    if (locks_.current_page >= 0)
        pages_->setCurrentIndex(locks_.current_page);
    for (auto it = locks_.enabled.cbegin(); it != locks_.enabled.cend(); ++it) {
        // Names that match no control are skipped.
        if (QWidget* w = control(it.key()))
            w->setEnabled(it.value());
    }
    actions_.value(QStringLiteral("缺件申请"))->setEnabled(locks_.shortage_request);
    // Runs after locks_ is set, so the parts cells follow the new parts input.
    lock_parts_cells();
    if (other_fees_->rowCount() > 1)
        other_fees_->set_read_only(1, 0, other_fees_->last_row(), 1, !locks_.other_fees_editable);
    if (fee_total_->rowCount() > 1)
        fee_total_->set_read_only(1, 2, fee_total_->last_row(), 2,
                                  !locks_.enabled.value(QStringLiteral("高级表格_合计"), !input.audited));
    set_customer_lock(locks_.customer_name_locked, locks_.phones_locked);
    control(QStringLiteral("选择客户超级按钮"))->setVisible(locks_.customer_picker_visible);
    // The third action of the second toolbar follows whether the customer may be edited.
    second_bar_->actions().at(2)->setEnabled(locks_.customer_edit_enabled);
}
