/*
 * Holds the behaviour all document windows share. It wires the commands object to this window's
 * controls and tracks whether the operator changed the form. Every way of closing goes through
 * settle_unsaved_changes, and keys on grid lines are handled here. modified_ is set by
 * mark_modified, which operator-only signals trigger, and by deleting a row. It is cleared
 * whenever a document is shown, saved or its changes are dropped. filling_ stops marking while the
 * window itself changes controls. The show_* methods set id_, state_ and place_ together and copy
 * the ID into a global the caller holds. The cover is made by finish_document_layout and kept at
 * the window's size.
 */
#include "documents/document_window_base.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/prompt.h"
#include "documents/document_window_parts.h"
#include "documents/numbering.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The tag a window takes once it shows a saved document.
const QString kEdit = QStringLiteral("修改");
// The state on which handle_line_key adds no new row.
const QString kAudited = QStringLiteral("3");

} // namespace

DocumentWindowBase::DocumentWindowBase(const QString& tag, QWidget* parent) : QDialog(parent), tag_(tag) {}

void DocumentWindowBase::configure_commands(std::function<QString()> kind_id, std::function<QString()> document_id,
                                            const QString& ini_section, std::function<bool()> save,
                                            std::function<void()> reset_for_new,
                                            std::function<void()> press_new_button)
{
    // Kept here as well, because settle_unsaved_changes calls it directly when the operator
    // answers Yes on closing.
    save_ = save;
    // The number and tag go in as lambdas, so the commands read their values at each use.
    // template_, cover_ and habit_ are read at this call, so the window builds them before
    // calling.
    commands_.configure({std::move(kind_id),
                         std::move(document_id),
                         [this] { return number_->text(); },
                         [this] { return tag_; },
                         template_,
                         cover_,
                         habit_,
                         ini_section,
                         std::move(save),
                         std::move(reset_for_new),
                         std::move(press_new_button)});
}

void DocumentWindowBase::run_print_save_button(int index)
{
    // Only 0 and 2 are handled; any other index, such as the audit button's 3, does nothing here.
    if (index == 0) {
        commands_.preview_document_print();
    } else if (index == 2) {
        // The window closes only when the toolbar save reports success.
        if (commands_.save_from_toolbar())
            accept();
    }
}

void DocumentWindowBase::watch_operator_edits()
{
    // A box's textEdited, a combo's activated and a tick's clicked come from the
    // operator only; the boxes inside combos and date boxes are line edits too.
    for (QLineEdit* box : findChildren<QLineEdit*>())
        connect(box, &QLineEdit::textEdited, this, [this] { mark_modified(); });
    // The print-template combo is left out: choosing a template does not mark the document
    // changed.
    for (QComboBox* box : findChildren<QComboBox*>())
        if (box != template_)
            connect(box, qOverload<int>(&QComboBox::activated), this, [this] { mark_modified(); });
    // dateChanged also fires on setDate from code, so it marks the form only while the box has
    // focus or a popup such as its calendar is open.
    for (QDateEdit* box : findChildren<QDateEdit*>())
        connect(box, &QDateEdit::dateChanged, this, [this, box] {
            if (box->hasFocus() || QApplication::activePopupWidget())
                mark_modified();
        });
    // The audit box is left out of the ticks that mark the form.
    for (QCheckBox* box : findChildren<QCheckBox*>())
        if (box != audit_box_)
            connect(box, &QCheckBox::clicked, this, [this] { mark_modified(); });
    // commitData fires when a cell editor hands its value to the grid, which is an operator's edit
    // of a cell.
    if (grid_)
        connect(grid_->itemDelegate(), &QAbstractItemDelegate::commitData, this, [this] { mark_modified(); });
}

bool DocumentWindowBase::settle_unsaved_changes()
{
    // Asked first, so a running command blocks closing even with nothing changed.
    if (!may_close())
        return false;
    if (has_unsaved_changes()) {
        const std::optional<bool> answer = ask_yes_no_cancel(QStringLiteral("内容已改变，是否保存？"), QString(), this);
        // nullopt is Cancel: the form stays as it is.
        if (!answer)
            return false;
        if (*answer) {
            // With no save function set, Yes counts as a failed save and keeps the form.
            const bool saved = save_ && save_();
            // The cover is hidden whether or not the save succeeded, since a save raises it over
            // the window.
            if (cover_)
                cover_->hide();
            if (!saved)
                return false;
        }
    }
    // Reached on No, after a good save or with nothing changed; clearing the flag stops a later
    // close from asking again.
    modified_ = false;
    return true;
}

void DocumentWindowBase::closeEvent(QCloseEvent* event)
{
    if (settle_unsaved_changes())
        event->accept();
    else
        event->ignore();
}

void DocumentWindowBase::reject()
{
    // Escape and 关闭 come through reject, so they meet the same question as the window frame's
    // close.
    if (settle_unsaved_changes())
        QDialog::reject();
}

bool DocumentWindowBase::handle_line_key(int key, bool delete_adds_row, const std::function<void(int)>& row_added)
{
    const int row = grid_->currentRow();
    // Row 0 is the grid's header row; the key is left to the caller there.
    if (row < 1)
        return false;
    // filling_ keeps the clearing and appending from marking the form through the watched signals;
    // Delete sets modified_ directly instead.
    filling_ = true;
    const bool deleting = key == Qt::Key_Delete;
    if (deleting) {
        clear_grid_row(grid_, row);
        modified_ = true;
    }
    // Example: Enter on the last row of an unaudited document appends a row. Delete there appends
    // only with delete_adds_row. On an audited document no row is added.
    if ((!deleting || delete_adds_row) && row == grid_->last_row() && state_ != kAudited)
        row_added(grid_->append_row());
    filling_ = false;
    return true;
}

void DocumentWindowBase::finish_document_layout(QVBoxLayout* column, QLayout* bottom)
{
    column->addWidget(grid_, 1);
    column->addLayout(bottom);
    cover_ = make_document_cover(this);
}

void DocumentWindowBase::show_blank_document(const QString& kind, QString& global_id)
{
    id_.clear();
    global_id.clear();
    // The document number comes next from next_document_number. The place gets an empty document
    // ID, which leaves the window at the end of its kind.
    modified_ = false;
    number_->setText(next_document_number(kind));
    place_at(kind, QString());
}

void DocumentWindowBase::show_saved_document(const QString& id, const QString& state, QString& global_id)
{
    id_ = id;
    global_id = id;
    state_ = state;
    modified_ = false;
    place_.document_id = id;
    // From here on the window carries kEdit as its tag.
    tag_ = kEdit;
}

void DocumentWindowBase::place_at(const QString& kind, const QString& id)
{
    place_.kind_id = kind;
    place_.document_id = id;
}

bool DocumentWindowBase::show_stored_or_blank(const QString& kind, bool stored, QString& global_id,
                                              const std::function<bool(const QString&)>& load)
{
    // The kind is set before branching, so both roads place the window in it.
    place_.kind_id = kind;
    if (!stored) {
        show_blank_document(kind, global_id);
        return false;
    }
    // A load that fails leaves the window at the end of the kind; true is still returned, because
    // a stored document was asked for.
    if (!load(global_id))
        place_.document_id.clear();
    return true;
}

void DocumentWindowBase::set_header_enabled(bool enabled)
{
    for (QWidget* w : header_boxes_)
        w->setEnabled(enabled);
}

void DocumentWindowBase::show_box_balloon(QWidget* box, int down)
{
    if (!box)
        return;
    // The balloon sits 20 pixels in from the box's left edge. Its height is the box's height when
    // down is negative, e.g. -1 on a 24-pixel box gives 24, just under it.
    show_empty_field_balloon(balloon_, last_balloon_, box,
                             mapToGlobal(box->mapTo(this, QPoint(20, down < 0 ? box->height() : down))));
}

DocumentWindowBase::HeaderValues DocumentWindowBase::header_values() const
{
    // The handler and account give the chosen records' IDs, not their shown text.
    return {number_->text().trimmed(), date_->date().toString(QStringLiteral("yyyy-MM-dd")),
            chosen_record_id(handler_), chosen_record_id(account_), remark_->text()};
}

void DocumentWindowBase::show_number_and_date(const QString& id, const QString& number, const QString& date,
                                              QString& global_id)
{
    id_ = id;
    global_id = id;
    modified_ = false;
    number_->setText(number);
    // Parsed with the same yyyy-MM-dd pattern header_values writes, so a stored date comes back as
    // it was saved.
    date_->setDate(QDate::fromString(date, QStringLiteral("yyyy-MM-dd")));
}

void DocumentWindowBase::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // cover_ is null until finish_document_layout, and resize events can arrive before that.
    if (cover_)
        cover_->setGeometry(rect());
}
