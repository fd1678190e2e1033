// Saving the repair order form: the save itself, the save habits, save and
// copy, and the unsaved changes offered for saving before the form moves on or closes.

#include "repair_intake/repair_order_window.h"

#include "app_frame/data_grid.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "documents/numbering.h"
#include "documents/posting_rules.h"
#include "repair_intake/repair_order_save.h"
#include "repair_intake/repair_order_window_internal.h"

#include <QAction>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>

using namespace order_window_internal;

// Returns true when the form may move on. Audited or unchanged orders pass at once. Cancel returns
// false. No drops the modified mark and returns true. Yes returns whether the save succeeded, with
// the overlay hidden either way.
bool RepairOrderWindow::settle_unsaved_changes()
{
    if (state_.modified != 1 || state_.audit_state == QLatin1String("3"))
        return true;
    const std::optional<bool> answer = ask_yes_no_cancel(QStringLiteral("内容已改变，是否保存？"), QString(), this);
    if (!answer)
        return false;
    if (!*answer) {
        state_.modified = 0;
        return true;
    }
    const bool saved = save_order();
    hide_overlay();
    return saved;
}

void RepairOrderWindow::show_order_id(const QString& order_id)
{
    state_.order_id = order_id;
    // The ID is also kept in repair_order_hand_over_id(), not only in the form's state.
    repair_order_hand_over_id() = order_id;
}

void RepairOrderWindow::take_saved_ids(const RepairOrderForm& form)
{
    show_order_id(form.order_id);
    state_.customer_id = form.customer_id;
}

void RepairOrderWindow::keep_written_state(const RepairOrderForm& form)
{
    // What this form wrote last is what its next write compares with.
    if (!form.order_id.isEmpty() && form.order_id == state_.order_id) {
        state_.audit_state = form.audit_state;
        state_.stamp = form.stamp;
    }
}

void RepairOrderWindow::reopen_as(const QString& tag)
{
    tag_ = tag;
    // Rebuilds the whole form in the given mode; for an edit it loads state_.order_id again.
    open_repair_order_form();
}

void RepairOrderWindow::hide_overlay()
{
    overlay_->hide();
}

// Grid edits are committed first, so that a half-typed cell counts. A row with text but no part
// stops the save before the overlay appears. After that the overlay stays shown on either result,
// and the callers hide it; confirm_order_form_close refuses to close while it shows.
bool RepairOrderWindow::save_order()
{
    commit_grid_edits(this);
    QString typed;
    if (const int row = unfinished_part_row(&typed)) {
        parts_->setCurrentCell(row, 1);
        // Example: row 2 holding "AB12" gives 材料及备件第2行“AB12”没有选定配件, and the cursor is left on that
        // row's column 1.
        show_message(QStringLiteral("材料及备件第") + QString::number(row) + QStringLiteral("行“") + typed
                     + QStringLiteral("”没有选定配件，请选定配件或删除此行！"));
        return false;
    }
    overlay_->setGeometry(0, 0, width(), height());
    overlay_->show();
    overlay_->raise();
    RepairOrderForm form = collect_form();
    const bool saved = save_repair_order(form);
    if (saved)
        take_saved_ids(form);
    // The number saved, or offered: another copy may have taken the one shown.
    if (form.field("BH") != edit(QStringLiteral("单号编辑框"))->text())
        edit(QStringLiteral("单号编辑框"))->setText(form.field("BH"));
    // Kept even on failure, since the form may carry a newer audit state or stamp.
    keep_written_state(form);
    if (!saved) {
        // On failure the form's amounts are shown, and the page it names is brought forward.
        show_amounts(form);
        if (form.page_to_show >= 0)
            pages_->setCurrentIndex(form.page_to_show);
        return false;
    }
    state_.modified = 0;
    return true;
}

bool RepairOrderWindow::save_order_with_habits()
{
    if (!save_order()) {
        hide_overlay();
        return false;
    }
    // A pending rework closes the window as accepted, whatever the habits, and the flag is
    // cleared.
    if (g_rework_pending == 1) {
        g_rework_pending = 0;
        hide_overlay();
        done(QDialog::Accepted);
        return true;
    }
    // Habits: "保存后新建" reopens as a new order with no ID, "保存后关闭" closes the window, and otherwise
    // the saved order is reopened for editing.
    if (actions_.value(QStringLiteral("习惯:保存后新建"))->isChecked()) {
        show_order_id(QString());
        reopen_as(kNew);
    } else if (actions_.value(QStringLiteral("习惯:保存后关闭"))->isChecked()) {
        hide_overlay();
        done(QDialog::Accepted);
        return true;
    } else {
        reopen_as(kEdit);
    }
    hide_overlay();
    return true;
}

void RepairOrderWindow::save_then_new_order()
{
    // Unlike save_order_with_habits, a pending rework is cleared and a new order always follows.
    if (save_order()) {
        g_rework_pending = 0;
        show_order_id(QString());
        reopen_as(kNew);
    }
    hide_overlay();
}

// A blank machine number asks before saving. After saving, a new form takes the next number and
// the saved order's customer fields. Its state is set to the first entry beginning with 待修 and its
// machine numbers are cleared. If the saved order is not found by ID and kind, the window closes
// as rejected.
void RepairOrderWindow::save_and_copy_repair_order()
{
    if (without_blanks(edit(QStringLiteral("机号编辑框"))->text()).isEmpty()
        && !ask_question(QStringLiteral("机号为空，是否继续保存?"), QString(), QuestionButtons::YesNo, this))
        return;
    if (!save_order()) {
        hide_overlay();
        return;
    }
    g_rework_pending = 0;
    const QString saved = state_.order_id;
    show_order_id(QString());
    reopen_as(kNew);
    edit(QStringLiteral("单号编辑框"))->setText(next_document_number(kind_id(state_.kind_info)));
    // The saved order is looked up into the side list first, to prove it can be found before its
    // fields are copied.
    show_repair_history(QStringLiteral("ID = ? and KID = ?"), {saved, kind_id(state_.kind_info)});
    if (side_list_->topLevelItemCount() == 0) {
        show_message(QStringLiteral("复制失败！"));
        hide_overlay();
        done(QDialog::Rejected);
        return;
    }
    side_list_->setCurrentItem(side_list_->topLevelItem(0));
    fill_customer_fields(QStringLiteral("wxsj"), saved, 1);
    select_item_beginning(combo(QStringLiteral("工单状态组合框")), QStringLiteral("待修"));
    edit(QStringLiteral("机号编辑框"))->clear();
    edit(QStringLiteral("机号2编辑框"))->clear();
    side_list_->clear();
    hide_overlay();
}

bool RepairOrderWindow::confirm_order_form_close()
{
    // A visible overlay means a save is under way, so the window stays open.
    if (overlay_->isVisibleTo(this))
        return false;
    const bool audited = state_.audit_state == QLatin1String("3");
    // An audited order keeps only its remark: ask when that was changed.
    const bool remark_changed = audited && edit(QStringLiteral("备注编辑框"))->text() != tag_of(edit(QStringLiteral("备注编辑框")));
    // Yes saves and closes only if the save succeeded; No closes without saving.
    if ((state_.modified == 1 && !audited) || remark_changed) {
        const std::optional<bool> answer = ask_yes_no_cancel(QStringLiteral("内容已改变，是否保存？"), QString(), this);
        if (!answer)
            return false;
        if (*answer) {
            const bool saved = save_order();
            hide_overlay();
            return saved;
        }
    }
    return true;
}
