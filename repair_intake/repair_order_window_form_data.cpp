// The repair order form as data: its boxes and grids read into the form the
// engine works on, and the amounts the engine computed written back.

#include "repair_intake/repair_order_window.h"

#include "app_frame/data_grid.h"
#include "app_frame/session.h"
#include "repair_intake/repair_order_window_internal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

using namespace order_window_internal;

// This reads the boxes, grids and state_ into the engine's form. A kNew form carries no order ID
// even if state_ still holds one.
RepairOrderForm RepairOrderWindow::collect_form() const
{
    RepairOrderForm form;
    form.mode = tag_;
    form.order_id = tag_ == kNew ? QString() : state_.order_id;
    form.kind = state_.kind_info;
    form.audit_state = state_.audit_state;
    form.stamp = state_.stamp;
    form.customer_id = state_.customer_id;
    // state_.modified is an int, and only the value 1 counts as modified.
    form.modified = state_.modified == 1;
    form.loaded_staff_text = state_.loaded_staff_text;
    form.line_fields = state_.line_fields;
    for (const auto& b : kBound) {
        const QString column = QLatin1String(b.column);
        QWidget* w = control(QString::fromUtf16(b.control));
        switch (b.kind) {
        case Kind::Edit:
            form.fields.insert(column, static_cast<QLineEdit*>(w)->text());
            break;
        case Kind::Combo: {
            auto* box = static_cast<QComboBox*>(w);
            // A combo that is not editable and has no item chosen gives empty text. An editable
            // combo gives whatever has been typed.
            form.fields.insert(column, box->isEditable() ? box->currentText()
                                                         : (box->currentIndex() < 0 ? QString() : box->currentText()));
            break;
        }
        case Kind::Record: {
            auto* box = static_cast<QComboBox*>(w);
            form.fields.insert(column, item_id(box));
            // For a Record combo the field holds the item ID, while form.shown keeps the text the
            // operator sees, or empty text when nothing is chosen.
            form.shown.insert(column, box->currentIndex() < 0 ? QString() : box->currentText());
            break;
        }
        case Kind::Check:
            // Of the check boxes only ZDSX is put into the fields, as 真 or 假. SFTS and SFFX are
            // not read here.
            if (column == QLatin1String("ZDSX"))
                form.fields.insert(column, static_cast<QCheckBox*>(w)->isChecked() ? QStringLiteral("真") : QStringLiteral("假"));
            break;
        }
        if (b.kind != Kind::Check)
            form.loaded.insert(column, tag_of(w));
    }
    for (const auto& code : kCodeBoxes)
        form.fields.insert(QLatin1String(code.id_column), tag_of(control(QString::fromUtf16(code.control))));

    // Parts rows start at row 1, and a row with no part ID in the last column is skipped. Columns
    // 1 up to last−1 are keyed by line_fields at the same index, stopping at whichever list ends
    // first. The JJRK check marks an old part, and only when JJRK is found at an index above 0.
    const int last = parts_->last_column();
    const int jj = state_.line_fields.indexOf(QStringLiteral("JJRK"));
    for (int row = 1; row < parts_->rowCount(); ++row) {
        const QString part = parts_->cell_text(row, last);
        if (part.isEmpty())
            continue;
        OrderPartRow r;
        r.part_id = part;
        for (int c = 1; c < last && c < state_.line_fields.size(); ++c)
            r.cells.insert(state_.line_fields[c], parts_->cell_text(row, c));
        r.old_part = jj > 0 && parts_->is_checked(row, jj);
        form.parts.append(r);
    }
    // Staff rows are read as columns 4, 1, 2, 3 and fee rows as columns 3 (subject ID), 1, 2.
    // Other fees and parameters are read as columns 0 and 1, each starting at row 1.
    for (int row = 1; row < staff_->rowCount(); ++row)
        form.staff.append({staff_->cell_text(row, 4), staff_->cell_text(row, 1), staff_->cell_text(row, 2),
                           staff_->cell_text(row, 3)});
    for (int row = 1; row < fee_total_->rowCount(); ++row)
        form.fee_rows.append({fee_total_->cell_text(row, 3), fee_total_->cell_text(row, 1), fee_total_->cell_text(row, 2)});
    for (int row = 1; row < other_fees_->rowCount(); ++row)
        form.other_fees.append({other_fees_->cell_text(row, 0), other_fees_->cell_text(row, 1)});
    for (int row = 1; row < parameters_->rowCount(); ++row)
        form.parameters.append({parameters_->cell_text(row, 0), parameters_->cell_text(row, 1)});
    return form;
}

// Only the engine's amounts are written back: JCF, CLF, QTF, HJJE, BCJS, the warranty, the staff
// commissions, the fee amounts and each part's JE. A box is only set when its text differs, and
// filling_ is held on throughout.
void RepairOrderWindow::show_amounts(const RepairOrderForm& form)
{
    const bool was = filling_;
    filling_ = true;
    for (const char* column : {"JCF", "CLF", "QTF", "HJJE", "BCJS"}) {
        // kBound is searched once for each of the five columns. Each of those columns is bound to
        // exactly one Edit box.
        for (const auto& b : kBound) {
            if (QLatin1String(b.column) == QLatin1String(column)) {
                QLineEdit* box = edit(QString::fromUtf16(b.control));
                const QString value = form.field(column);
                if (box->text() != value)
                    box->setText(value);
            }
        }
    }
    if (form.field("BX") != combo(QStringLiteral("保修组合框"))->currentText())
        set_combo_text(combo(QStringLiteral("保修组合框")), form.field("BX"));
    // Grid row i+1 takes form.staff[i]. Rows beyond the shorter of the form's list or the grid are
    // left alone.
    for (int i = 0; i < form.staff.size() && i + 1 < staff_->rowCount(); ++i) {
        staff_->set_cell_text(i + 1, 2, form.staff[i].commission);
        staff_->set_cell_text(i + 1, 3, form.staff[i].other_commission);
    }
    for (int i = 0; i < form.fee_rows.size() && i + 1 < fee_total_->rowCount(); ++i)
        fee_total_->set_cell_text(i + 1, 2, form.fee_rows[i].amount);
    // The amounts of the parts rows the save recomputed.
    const int je = field_column(QStringLiteral("JE"));
    // index follows form.parts in the same order collect_form added them, skipping the same rows
    // without a part. For example, if rows 1 and 3 hold parts and row 2 does not, row 1 gets
    // parts[0] and row 3 gets parts[1]. An empty JE leaves the cell as it was.
    if (je > 0) {
        int index = 0;
        for (int row = 1; row < parts_->rowCount() && index < form.parts.size(); ++row) {
            if (parts_->cell_text(row, parts_->last_column()).isEmpty())
                continue;
            const QString amount = form.parts[index++].cell("JE");
            if (!amount.isEmpty() && parts_->cell_text(row, je) != amount)
                parts_->set_cell_text(row, je, amount);
        }
    }
    filling_ = was;
}
