// Showing a stored order in the repair order form, and stepping or finding
// another one of the kind.

#include "repair_intake/repair_order_window.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/operator_guard.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "documents/detail_grid.h"
#include "documents/document_rights.h"
#include "documents/posting_rules.h"
#include "repair_intake/order_helpers.h"
#include "repair_intake/repair_order_window_internal.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

using namespace order_window_internal;

// Loads into a fresh RepairOrderForm rather than the window, so any result other than Loaded
// returns false with the window still showing the order it had. Only a Missing result gets a
// message; any other failure returns quietly.
bool RepairOrderWindow::load_repair_order(const QString& order_id)
{
    RepairOrderForm form;
    // The form carries the kind's detail-line fields into load_stored_order along with the order
    // ID.
    form.line_fields = state_.line_fields;
    const OrderLoad result = load_stored_order(state_.kind_info, order_id, form);
    if (result == OrderLoad::Missing)
        show_message(QStringLiteral("无记录了！"));
    if (result != OrderLoad::Loaded)
        return false;
    show_loaded_form(form);
    return true;
}

void RepairOrderWindow::show_loaded_form(const RepairOrderForm& form)
{
    WaitCursor wait;
    // The caller's filling_ is kept and restored at the end rather than cleared, so step_order's
    // own setting is still in force when this returns.
    const bool was = filling_;
    filling_ = true;
    show_order_id(form.order_id);
    state_.customer_id = form.customer_id;
    state_.audit_state = form.audit_state;
    state_.stamp = form.stamp;
    // Each bound column is shown according to its control kind. Edit and Combo boxes take their
    // tag from form.loaded, which can differ from the text shown.
    for (const auto& b : kBound) {
        const QString column = QLatin1String(b.column);
        QWidget* w = control(QString::fromUtf16(b.control));
        const QString value = form.fields.value(column);
        switch (b.kind) {
        case Kind::Edit:
            static_cast<QLineEdit*>(w)->setText(value);
            set_tag_of(w, form.loaded.value(column));
            break;
        case Kind::Combo:
            set_combo_text(static_cast<QComboBox*>(w), value);
            set_tag_of(w, form.loaded.value(column));
            break;
        case Kind::Record: {
            auto* box = static_cast<QComboBox*>(w);
            // An order with no PDRQ value has its MDID left unshown: the box keeps whatever it
            // already showed, and its tag follows that text.
            if (column == QLatin1String("MDID") && form.fields.value(QStringLiteral("PDRQ")).isEmpty()) {
                set_tag_of(w, box->currentText());  // not dispatched to a store: the box keeps what it showed
                break;
            }
            // A usable ID is looked up and shown by name. The dispatch box reads mdxx; the other
            // boxes choose their source from the column, with ygsj for any column not listed. Any
            // other value clears the selection.
            if (is_record_id(value))
                show_record_in_combo(box->objectName() == QStringLiteral("派单组合框")
                                         ? QStringLiteral("mdxx")
                                         : QString::fromLatin1(column == QLatin1String("ZHID")     ? "kjkm"
                                                               : column == QLatin1String("KFID")   ? "kfsj"
                                                               : column == QLatin1String("JSDWID") ? "khsj"
                                                                                                   : "ygsj"),
                                     box, value);
            else
                box->setCurrentIndex(-1);
            // The tag records the name the box ended up showing, not the ID.
            set_tag_of(w, box->currentText());
            break;
        }
        case Kind::Check:
            // ZDSX counts as checked only on "真", the other checks only on "1"; any other value,
            // empty included, unchecks.
            static_cast<QCheckBox*>(w)->setChecked(column == QLatin1String("ZDSX") ? value == QStringLiteral("真")
                                                                                    : value == QLatin1String("1"));
            break;
        }
    }
    for (const auto& code : kCodeBoxes)
        set_tag_of(control(QString::fromUtf16(code.control)), form.fields.value(QLatin1String(code.id_column)));
    offer_settlement_parties();
    setWindowTitle(state_.kind_info[0] + QStringLiteral("   制单：") + form.field("ZDYG"));
    set_tag_of(combo(QStringLiteral("工单状态组合框")), form.field("HHZT"));

    // Setting the count to 1 keeps row 0 and drops the previous order's rows before this order's
    // staff are appended.
    staff_->setRowCount(1);
    for (const OrderStaffRow& s : form.staff) {
        const int row = staff_->append_row();
        staff_->set_row_texts(row, {read_field_by_key(QStringLiteral("ygsj"), QStringLiteral("BH"), s.staff_id), s.name,
                                    s.commission, s.other_commission, s.staff_id});
    }
    // This runs only when at least one staff row was added. Columns 0–1 of those rows are locked
    // and columns 2–3 stay editable.
    if (staff_->rowCount() > 1) {
        staff_->set_read_only(1, 0, staff_->last_row(), 1, true);
        staff_->set_read_only(1, 2, staff_->last_row(), 3, false);
    }
    state_.loaded_staff_text = form.loaded_staff_text;
    refill_staff_combo();
    show_record_in_combo(QStringLiteral("ygsj"), combo(QStringLiteral("员工组合框")), form.field("YJYGID"));

    other_fees_->setRowCount(1);
    for (const OrderOtherFee& fee : form.other_fees) {
        const int row = other_fees_->append_row();
        other_fees_->set_row_texts(row, {fee.name, fee.amount});
        other_fees_->set_read_only(row, 0, row, 1, false);
    }
    parameters_->setRowCount(1);
    for (const auto& [item, content] : form.parameters) {
        const int row = parameters_->append_row();
        parameters_->set_row_texts(row, {item, content});
        parameters_->set_read_only(row, 0, row, 1, false);
    }

    load_detail_lines(QStringLiteral("1"), *parts_, state_.order_id, 0, state_.line_fields, state_.audit_state);
    // Only the rows that hold parts are numbered, as in a new order.
    for (int row = 1; row < parts_->rowCount(); ++row)
        if (parts_->cell_text(row, parts_->last_column()).isEmpty())
            parts_->set_cell_text(row, 0, QString());
    // kEdit marks the form as holding a stored order; step_order steps from this order's ID rather
    // than from nothing.
    tag_ = kEdit;
    show_part_sources();

    // Locking cells fires the grids' change handlers: still filling, so that
    // showing an order runs no fee or commission rule.
    fill_fee_subjects();
    // Audit state "3" raises the stamp above the other widgets and applies the 审核 rights. Every
    // other state hides the stamp and applies the rights with an empty string.
    if (state_.audit_state == QLatin1String("3")) {
        audit_stamp_->show();
        audit_stamp_->raise();
        apply_repair_order_rights(QStringLiteral("审核"));
    } else {
        audit_stamp_->hide();
        apply_repair_order_rights(QString());
    }
    filling_ = was;
}

bool RepairOrderWindow::step_order(DocumentStep step)
{
    // Returning false here means the unsaved changes were not settled, and the shown order stays.
    if (!settle_unsaved_changes())
        return false;
    // A step reads the neighbour by ID: the place needs no count of the
    // orders before the shown one (every order of the kind, for a recent one).
    DocumentPlace place{kind_id(state_.kind_info), tag_ == kNew ? QString() : state_.order_id};
    // An operator limited to his own orders steps through his own only.
    if (stored_rights_grant(QStringLiteral("90010")))
        place.only_where = own_orders_condition_now();
    // If the step fails, nothing is loaded and the current order stays shown.
    if (!place.step(step))
        return false;
    // filling_ is set to false afterwards, not restored, so it ends cleared whatever it was before
    // the step.
    filling_ = true;
    const bool loaded = load_repair_order(place.document_id);
    filling_ = false;
    if (loaded) {
        // The modified count is zeroed on both sides of apply_warranty_choice, so a freshly
        // stepped-to order never starts out as modified, whatever that call changes.
        state_.modified = 0;
        apply_warranty_choice(true);
        state_.modified = 0;
    }
    return loaded;
}

void RepairOrderWindow::find_order_by_number()
{
    const std::optional<QString> answer = ask_input(QStringLiteral("请输入唯一的编号"), QStringLiteral("查询"), QString(), false, this);
    // A cancelled prompt, or an answer that is empty or only blanks, does nothing.
    if (!answer || without_blanks(*answer).isEmpty())
        return;
    const QString id = find_order_id_by_number(kind_id(state_.kind_info), *answer);
    if (id.isEmpty()) {
        show_message(QStringLiteral("\r\n输入的不是唯一的编号信息！"), QStringLiteral("输入错误！"));
        return;
    }
    // Unsaved changes are settled only once the number has matched an order. A wrong number or a
    // refusal to settle therefore leaves the form untouched.
    if (!settle_unsaved_changes())
        return;
    show_order_id(id);
    reopen_as(kEdit);
}
