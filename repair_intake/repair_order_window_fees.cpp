// The fees of the repair order form: the fee subjects of the panel beside 检查费,
// where the fee boxes stand, and the fee rules run on the form's changes.

#include "repair_intake/repair_order_window.h"

#include "app_frame/data_grid.h"
#include "app_frame/stored_records.h"
#include "repair_intake/order_helpers.h"
#include "repair_intake/repair_fees.h"
#include "repair_intake/repair_order_window_internal.h"
#include "storage/database.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QLineEdit>

using namespace order_window_internal;

// This refills the fee total grid with the subjects for the brand whose record ID sits in the tag
// of 品牌号编辑框. setRowCount(1) keeps only row 0, since all grid reads start at row 1. Each new row
// holds its own row number, the name, an empty amount and the subject ID in column 3, which
// collect_form reads back.
void RepairOrderWindow::fill_fee_subjects()
{
    const QList<OrderFeeRow> rows = fee_subject_rows(tag_of(control(QStringLiteral("品牌号编辑框"))));
    const bool was = filling_;
    filling_ = true;
    fee_total_->setRowCount(1);
    for (const OrderFeeRow& r : rows) {
        const int row = fee_total_->append_row();
        fee_total_->set_row_texts(row, {QString::number(row), r.name, QString(), r.subject_id});
    }
    // These locks are only set when at least one subject was added. Columns 0–1 become read-only
    // and column 2, the amount, becomes editable.
    if (fee_total_->rowCount() > 1) {
        fee_total_->set_read_only(1, 0, fee_total_->last_row(), 1, true);
        fee_total_->set_read_only(1, 2, fee_total_->last_row(), 2, false);
    }
    filling_ = was;
}

// The fee boxes stay hidden unless the page shown is their page: the feedback page when setting
// 9997_09 is on, otherwise the settlement page. On that page, fee_boxes_ is added to that page's
// fee row and shown there.
void RepairOrderWindow::show_fee_boxes_for_tab(int page)
{
    const bool on_first = setting_is_on(QStringLiteral("9997_09"));
    fee_boxes_->hide();
    for (const char16_t* name : {u"应付金额编辑框", u"检查费编辑框", u"标签33", u"标签53"})
        control(QString::fromUtf16(name))->hide();
    const bool show = (on_first && page == PageFeedback) || (!on_first && page == PageSettlement);
    if (!show)
        return;
    QBoxLayout* target = on_first ? feedback_fee_row_ : money_fee_row_;
    target->addWidget(fee_boxes_);
    for (const char16_t* name : {u"应付金额编辑框", u"检查费编辑框", u"标签33", u"标签53"})
        control(QString::fromUtf16(name))->show();
    fee_boxes_->show();
}

bool RepairOrderWindow::multi_fee_state() const
{
    return is_multi_fee_state(collect_form());
}

void RepairOrderWindow::recalc_order_fees()
{
    RepairOrderForm form = collect_form();
    ::recalc_order_fees(form, check(QStringLiteral("选择框_本次结算"))->isChecked());
    show_amounts(form);
}

void RepairOrderWindow::take_typed_inspection_fee()
{
    // inspection_fee_typed_ is cleared before the charge is recomputed. Leaving the box again
    // without typing in it therefore changes nothing.
    if (!inspection_fee_typed_)
        return;
    inspection_fee_typed_ = false;
    RepairOrderForm form = collect_form();
    charge_from_inspection_fee(form, check(QStringLiteral("选择框_本次结算"))->isChecked());
    show_amounts(form);
}

// A stored order only gets its stored fee rows. Otherwise the warranty's fee rules run, with the
// settle-in-full box passed along.
void RepairOrderWindow::apply_warranty_choice(bool shown_as_stored)
{
    RepairOrderForm form = collect_form();
    if (shown_as_stored)
        show_stored_fee_rows(form);
    else
        ::apply_warranty_choice(form, check(QStringLiteral("选择框_本次结算"))->isChecked());
    show_amounts(form);
    QLineEdit* charge = edit(QStringLiteral("应付金额编辑框"));
    // In the multi-fee state the charge box is read-only and has no validator. Otherwise it gets
    // one QDoubleValidator, created only if the box has none yet.
    const bool multi = is_multi_fee_state(form);
    charge->setReadOnly(multi);
    if (multi)
        charge->setValidator(nullptr);
    else if (!charge->validator())
        charge->setValidator(new QDoubleValidator(charge));
}

void RepairOrderWindow::settle_in_full_clicked()
{
    // The choice is remembered as a habit. When it is checked, the amount settled now is locked
    // and copied from 应付金额编辑框. When it is unchecked, the copied text stays but becomes editable
    // again.
    const bool on = check(QStringLiteral("选择框_本次结算"))->isChecked();
    set_settle_in_full_habit(on);
    edit(QStringLiteral("本次结算编辑框"))->setEnabled(!on);
    if (on)
        edit(QStringLiteral("本次结算编辑框"))->setText(edit(QStringLiteral("应付金额编辑框"))->text());
}
