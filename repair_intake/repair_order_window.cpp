// The repair order form's window: its state, the wiring of its boxes and
// grids, the routing of their events and the time boxes. The rest of the class
// stands in repair_order_window_*.cpp, each file named after what it holds.

#include "repair_intake/repair_order_window.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/masked_date_edit.h"
#include "app_frame/missing_rights.h"
#include "app_frame/module_registry.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "repair_intake/order_helpers.h"
#include "repair_intake/ready_order_form.h"
#include "repair_intake/repair_fees.h"
#include "repair_intake/repair_order_window_internal.h"
#include "storage/database.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStandardItemModel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

using namespace order_window_internal;

namespace {

// Tracks the form that last ran open_as. Being a QPointer, it reads null once that window is
// destroyed, so the picker hooks below find no form instead of a dangling one.
QPointer<RepairOrderWindow> g_open_order_window;

} // namespace

namespace order_window_internal {

// Gives an empty string for a null widget or one that never had a "tag" property set.
QString tag_of(const QWidget* w)
{
    return w ? w->property("tag").toString() : QString();
}

// A null widget is skipped, so callers need not check the result of a lookup first.
void set_tag_of(QWidget* w, const QString& text)
{
    if (w)
        w->setProperty("tag", text);
}

// Gives "-1" when there is no box, nothing is selected, or the selected item carries no data.
// Otherwise it gives the item's data as text: an item added with data 42 gives "42".
QString item_id(const QComboBox* box)
{
    if (!box || box->currentIndex() < 0)
        return QStringLiteral("-1");
    const QVariant data = box->currentData();
    return data.isValid() ? data.toString() : QStringLiteral("-1");
}

// Picks the first item whose text starts with the given text. An empty text, or text that no item
// starts with, leaves nothing selected. With items "维修" and "维护", the text "维" selects index 0.
void select_item_beginning(QComboBox* box, const QString& text)
{
    int found = -1;
    if (text.isEmpty()) {
        box->setCurrentIndex(-1);
        return;
    }
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).startsWith(text)) {
            found = i;
            break;
        }
    }
    box->setCurrentIndex(found);
}

// Editable boxes take the text verbatim; fixed lists choose by prefix through
// select_item_beginning.
void set_combo_text(QComboBox* box, const QString& text)
{
    if (box->isEditable())
        box->setEditText(text);
    else
        select_item_beginning(box, text);
}

// Uses the same business date and format 2 that fill_order_time writes into every time box except
// the purchase date.
QString now_text()
{
    return date_to_text(g_business_date, 2);
}

} // namespace order_window_internal

// ---------------------------------------------------------------- controls

QLineEdit* RepairOrderWindow::edit(const QString& name) const
{
    // Gives null when the name is not in controls_ or names a widget of another type. The two
    // lookups below behave the same way.
    return qobject_cast<QLineEdit*>(controls_.value(name));
}

QComboBox* RepairOrderWindow::combo(const QString& name) const
{
    return qobject_cast<QComboBox*>(controls_.value(name));
}

QCheckBox* RepairOrderWindow::check(const QString& name) const
{
    return qobject_cast<QCheckBox*>(controls_.value(name));
}

// ---------------------------------------------------------------- the window and its events

RepairOrderWindow::RepairOrderWindow(const QString& tag, QWidget* parent) : RepairOrderWindow(BuiltAhead{}, parent)
{
    // Builds the bare dialog through the other constructor, then opens the handed-over order on
    // it.
    open_as(tag);
}

// Only titles the dialog; the form becomes usable once open_as has run on it, as the tag
// constructor and the registration both do.
RepairOrderWindow::RepairOrderWindow(BuiltAhead, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("接机登记"));
}

void RepairOrderWindow::wire()
{
    // Time boxes: masked typing, double-click fills, leaving moves the state.
    for (const char16_t* name : kTimeBoxes) {
        // Every time box except the appointment and purchase boxes is guarded. The predicate given
        // to the masked keys is true for unguarded boxes always, and for guarded ones only while
        // setting 9997_05 is off.
        QLineEdit* box = edit(QString::fromUtf16(name));
        const bool guarded = name != std::u16string_view(u"预约时间编辑框") && name != std::u16string_view(u"购机时间编辑框");
        install_masked_date_keys(box, [guarded] { return !guarded || !setting_is_on(QStringLiteral("9997_05")); });
        // The filter lets eventFilter fill the box with the business date on a double-click.
        box->installEventFilter(this);
        // textEdited fires only on typing, so filling a box from code does not mark the form
        // modified.
        connect(box, &QLineEdit::textEdited, this, [this] { state_.modified = 1; });
    }
    // Only these three boxes move the order status, and only once editing ends, not at every
    // keystroke.
    for (QLineEdit* box : {edit(QStringLiteral("派工时间编辑框")), edit(QStringLiteral("完工时间编辑框")),
                           edit(QStringLiteral("发件时间编辑框"))})
        connect(box, &QLineEdit::editingFinished, this, [this, box] { apply_status_from_date_field(box); });

    // Plain changes that mark the form modified.
    for (const char16_t* name : {u"工单状态组合框", u"往来单位组合框", u"用户意见组合框1", u"结算方式组合框",
                                 u"交付方式组合框", u"维修保修组合框", u"帐户组合框", u"库房组合框", u"员工组合框",
                                 u"经手人组合框", u"组合框客户类型", u"地址组合框", u"购买商店组合框", u"机器外观组合框1",
                                 u"故障出现情况组合框", u"组合框服务类型"}) {
        QComboBox* box = combo(QString::fromUtf16(name));
        // activated fires only on a user's choice. editTextChanged also fires when code sets the
        // text, which is why both handlers check filling_.
        connect(box, &QComboBox::activated, this, [this] { if (!filling_) state_.modified = 1; });
        if (box->isEditable())
            connect(box, &QComboBox::editTextChanged, this, [this] { if (!filling_) state_.modified = 1; });
    }
    // The warehouse and the repairman decide which stock each parts row takes from.
    for (const char16_t* name : {u"库房组合框", u"员工组合框"})
        connect(combo(QString::fromUtf16(name)), &QComboBox::currentIndexChanged, this, [this] {
            if (!filling_)
                show_part_sources();
        });
    // Every bound line edit marks the form modified when typed into.
    for (const auto& b : kBound) {
        if (b.kind != Kind::Edit)
            continue;
        QLineEdit* box = edit(QString::fromUtf16(b.control));
        connect(box, &QLineEdit::textEdited, this, [this] { state_.modified = 1; });
    }
    for (const char16_t* name : {u"单据类型组合框", u"信息来源组合框"})
        connect(combo(QString::fromUtf16(name)), &QComboBox::activated, this, [this] {
            // The fees are recalculated before the form is marked modified, so a recalculation
            // that reads the flag sees the earlier state.
            recalc_order_fees();
            state_.modified = 1;
        });
    connect(combo(QStringLiteral("保修组合框")), &QComboBox::activated, this, [this] {
        state_.modified = 1;
        apply_warranty_choice();
    });
    for (const char16_t* name : {u"材料费编辑框", u"其它费编辑框"})
        connect(edit(QString::fromUtf16(name)), &QLineEdit::textChanged, this, [this](const QString& text) {
            // textChanged also fires on setText, hence the filling_ check; emptying a box does not
            // trigger a recalculation.
            if (!filling_ && !text.isEmpty())
                recalc_order_fees();
        });
    connect(edit(QStringLiteral("应付金额编辑框")), &QLineEdit::editingFinished, this, [this] {
        if (!edit(QStringLiteral("应付金额编辑框"))->text().isEmpty())
            recalc_order_fees();
    });
    // The filter lets a double-click toggle the fee panel. The flag records that the fee was
    // typed, and take_typed_inspection_fee handles it when editing ends.
    edit(QStringLiteral("检查费编辑框"))->installEventFilter(this);
    connect(edit(QStringLiteral("检查费编辑框")), &QLineEdit::textEdited, this, [this] { inspection_fee_typed_ = true; });
    connect(edit(QStringLiteral("检查费编辑框")), &QLineEdit::editingFinished, this, [this] { take_typed_inspection_fee(); });
    connect(check(QStringLiteral("选择框_本次结算")), &QCheckBox::clicked, this, [this] { settle_in_full_clicked(); });
    connect(check(QStringLiteral("选择框_自动提成")), &QCheckBox::clicked, this, [this] {
        state_.modified = 1;
        recalc_order_fees();
    });
    // The filter refills the party list on a mouse press and takes every key press. See
    // eventFilter.
    combo(QStringLiteral("往来单位组合框"))->installEventFilter(this);
    connect(qobject_cast<QToolButton*>(control(QStringLiteral("超级按钮选择单位"))), &QToolButton::clicked, this, [this] {
        // Clearing the result first means an empty result after the picker runs is taken as
        // nothing picked, rather than an earlier pick being reused.
        g_picker_result.clear();
        run_picker(QStringLiteral("khsj"));
        if (!g_picker_result.isEmpty()) {
            show_record_in_combo(QStringLiteral("khsj"), combo(QStringLiteral("往来单位组合框")), g_picker_result);
            state_.modified = 1;
        }
    });
    // Choosing a dispatch entry stamps the dispatch time box with the current business time.
    connect(combo(QStringLiteral("派单组合框")), &QComboBox::activated, this,
            [this] { edit(QStringLiteral("派单时间编辑框"))->setText(now_text()); });
    connect(combo(QStringLiteral("打印组合框")), &QComboBox::activated, this, [this] { remember_print_template(); });
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) { show_fee_boxes_for_tab(page); });
    connect(edit(QStringLiteral("单号编辑框")), &QLineEdit::returnPressed, this, [] {});
    // The filter turns a double-click on the order number into a search for that order.
    edit(QStringLiteral("单号编辑框"))->installEventFilter(this);

    // Grids.
    connect(parts_, &DataGrid::double_clicked, this, [this] { pick_part_for_order(); });
    // The cell typed into is looked up, wherever the cursor went to leave it.
    connect(parts_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // cellChanged also fires while rows are filled from code, hence filling_. Row 0 is never
        // treated as typed into.
        if (filling_ || row < 1)
            return;
        state_.modified = 1;
        // The row and column come from the signal, not the current cell, so the lookup hits the
        // changed cell even after the cursor has left it.
        look_up_typed_part(row, column, true);
    });
    // The menu stored under "查询" pops up at the pointer, wherever in the grid the right-click
    // fell.
    connect(parts_, &QWidget::customContextMenuRequested, this,
            [this] { menus_.value(QStringLiteral("查询"))->popup(QCursor::pos()); });
    // A double click anywhere on the staff grid, rows or none, offers the repairmen.
    staff_->viewport()->installEventFilter(this);
    // The cell the cursor moves to is recorded as it moves.
    connect(staff_, &QTableWidget::currentCellChanged, this, [this](int row, int column) { remember_staff_cell(row, column); });
    connect(staff_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // Commission edits are noted only when the user makes them, not while the grid is filled.
        if (!filling_)
            note_commission_edit(row, column);
    });
    // A click or a double-click takes one repairman: the rest of a double-click
    // lands on the row that moved up under the pointer and takes nobody.
    const auto choose = [this](QTreeWidgetItem* item) {
        // The guard works only while the first side tab reads 员工选择. Both itemActivated and
        // itemClicked lead here, so a second call arriving within the double-click interval after
        // a taken choice is dropped. The timer is not restarted on a drop: with a 400 ms interval
        // and a choice at 0 ms, a call at 200 ms is dropped and one at 450 ms is taken.
        if (side_pages_->tabText(0) == QStringLiteral("员工选择")) {
            if (last_side_choice_.isValid() && last_side_choice_.elapsed() < QApplication::doubleClickInterval())
                return;
            last_side_choice_.start();
        }
        choose_from_side_list(side_list_->indexOfTopLevelItem(item));
    };
    connect(side_list_, &QTreeWidget::itemActivated, this, choose);
    connect(side_list_, &QTreeWidget::itemClicked, this, choose);
    // Edits in column 1 retotal the other fees and show the new amounts; other columns only mark
    // the form modified.
    connect(other_fees_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (filling_ || row < 1)
            return;
        state_.modified = 1;
        if (column == 1) {
            RepairOrderForm form = collect_form();
            total_other_fees(form, check(QStringLiteral("选择框_本次结算"))->isChecked());
            show_amounts(form);
        }
    });
    // Any column of a row past the first retotals the fee rows, using the settle-in-full box.
    connect(fee_total_, &QTableWidget::cellChanged, this, [this](int row, int) {
        if (filling_ || row < 1)
            return;
        state_.modified = 1;
        RepairOrderForm form = collect_form();
        total_fee_rows(form, check(QStringLiteral("选择框_本次结算"))->isChecked());
        show_amounts(form);
    });
    connect(qobject_cast<QPushButton*>(control(QStringLiteral("其它费新增超级按钮"))), &QPushButton::clicked, this, [this] {
        // filling_ makes the cellChanged handler ignore the new row's setup; the form is then
        // marked modified explicitly.
        filling_ = true;
        const int row = other_fees_->append_row();
        // Columns 0 to 1 of the new row are made editable.
        other_fees_->set_read_only(row, 0, row, 1, false);
        filling_ = false;
        state_.modified = 1;
    });
    connect(qobject_cast<QPushButton*>(control(QStringLiteral("其它费删除超级按钮"))), &QPushButton::clicked, this, [this] {
        // Row 0 is never removed, and nothing happens when no row is current (-1).
        if (other_fees_->currentRow() >= 1) {
            other_fees_->removeRow(other_fees_->currentRow());
            state_.modified = 1;
        }
    });
}

void RepairOrderWindow::open_as(const QString& tag)
{
    tag_ = tag;
    opened_ = true;
    // The order and kind the opener handed over.
    state_.order_id = repair_order_hand_over_id();
    state_.kind = repair_order_hand_over_kind();
    // A form built ahead and not yet whole is finished now.
    while (build_next_piece()) {
    }
    // The pointer is set before the picker hooks are installed. Each hook reads it again on every
    // call, so the hooks follow whichever form opened last and give null once it is gone.
    g_open_order_window = this;
    set_picker_order_target({[] { return static_cast<QWidget*>(g_open_order_window.data()); },
                             [] { return g_open_order_window ? g_open_order_window->parts_grid() : nullptr; },
                             [](const QString& part) {
                                 if (g_open_order_window)
                                     g_open_order_window->put_part_into_order_grid(part);
                             }});
    // The order is loaded only after the form is whole and the picker points at it.
    open_repair_order_form();
    // Without any of these the whole form opens greyed: the operator is told why.
    tell_when_every_right_is_missing({{QStringLiteral("2109"), QStringLiteral("接机登记")},
                                      {QStringLiteral("21010"), QStringLiteral("派工权限")},
                                      {QStringLiteral("21011"), QStringLiteral("服务反馈")},
                                      {QStringLiteral("21012"), QStringLiteral("备件材料")},
                                      {QStringLiteral("21013"), QStringLiteral("其它费用")},
                                      {QStringLiteral("21014"), QStringLiteral("发件信息")},
                                      {QStringLiteral("21019"), QStringLiteral("财务结算")}},
                                     this);
}

RepairOrderWindow::~RepairOrderWindow()
{
    // The caller hand-over is taken once, by a form that opened.
    if (opened_)
        g_caller_customer_id.clear();
    // The QPointer is still set to this window here, because QObject's destructor, which nulls it,
    // runs later. A window that is no longer the open one leaves the hooks of the newer form in
    // place.
    if (g_open_order_window == this)
        set_picker_order_target({});
}

BalloonTip* RepairOrderWindow::balloon() const
{
    // The tip is created on first use and parented to the window, so it is freed with it. The
    // const_cast lets this const getter connect the link signal to the window.
    if (!balloon_) {
        auto* self = const_cast<RepairOrderWindow*>(this);
        balloon_ = new BalloonTip(self);
        balloon_->setObjectName(QStringLiteral("气球提示框1"));
        connect(balloon_, &BalloonTip::link_clicked, self, [self](const QString& link) { self->run_balloon_link(link); });
    }
    return balloon_;
}

void RepairOrderWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open when the close is not confirmed.
    if (confirm_order_form_close())
        event->accept();
    else
        event->ignore();
}

void RepairOrderWindow::reject()
{
    // Escape and the dialog's own rejection pass through here, so they need the same confirmation
    // as closing the window.
    if (confirm_order_form_close())
        done(QDialog::Rejected);
}

void RepairOrderWindow::setVisible(bool visible)
{
    // The base class runs first, so the events flushed below are those that showing posted.
    QDialog::setVisible(visible);
    if (!visible)
        return;
    // Showing the form posts a layout request and an update for each of its
    // widgets, and its lists and grids place their headers and scroll bars in
    // calls queued for later. Taken now, before the window's first paint, they
    // lay the form out once and leave nothing to paint it a second time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
        QCoreApplication::sendPostedEvents(view, QEvent::MetaCall);
    // Runs a second time because the calls just delivered can post new layout requests.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

void RepairOrderWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The overlay always covers the whole window. The audit stamp keeps 30 pixels from the right
    // edge, 60 from the top: a 1000-wide window and a 120-wide stamp put it at x 850.
    overlay_->setGeometry(0, 0, width(), height());
    audit_stamp_->move(width() - audit_stamp_->width() - 30, 60);
}

bool RepairOrderWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The cell under the pointer, if any, becomes current before pick_repairman runs. The event is
    // consumed so the grid does not open an editor.
    if (event->type() == QEvent::MouseButtonDblClick && watched == staff_->viewport()) {
        const QModelIndex index = staff_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid())
            staff_->setCurrentCell(index.row(), index.column());
        pick_repairman();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        const QString name = watched->objectName();
        if (name == QStringLiteral("单号编辑框")) {
            find_order_by_number();
            return true;
        }
        if (name == QStringLiteral("检查费编辑框")) {
            // A double-click hides an open fee panel, and opens it only when multi_fee_state()
            // holds.
            if (fee_panel_->isVisible()) {
                fee_panel_->hide();
            } else if (multi_fee_state()) {
                QWidget* box = edit(name);
                const QPoint at = box->mapTo(this, QPoint(0, 0));
                // The panel's right edge meets the box's right edge and its bottom overlaps the
                // box's top by one pixel. A box at (300, 200), 80 wide, with a 200 by 150 panel,
                // puts the panel at (180, 51).
                fee_panel_->move(at.x() + box->width() - fee_panel_->width(), at.y() - fee_panel_->height() + 1);
                fee_panel_->show();
                fee_panel_->raise();
            }
            return true;
        }
        // Double-clicking 画板6 hides the panel and sends focus back to the fee box.
        if (name == QStringLiteral("画板6")) {
            fee_panel_->hide();
            edit(QStringLiteral("检查费编辑框"))->setFocus();
            return true;
        }
        if (auto* box = qobject_cast<QLineEdit*>(watched)) {
            for (const char16_t* time_box : kTimeBoxes) {
                if (name == QString::fromUtf16(time_box)) {
                    fill_order_time(box);
                    return true;
                }
            }
        }
    }
    if (watched == control(QStringLiteral("往来单位组合框"))) {
        // A press refills the list and is not consumed, so the drop-down still opens. Every key
        // press is consumed: it marks the form modified and, for Delete only, clears the choice.
        if (event->type() == QEvent::MouseButtonPress) {
            offer_settlement_parties();
        } else if (event->type() == QEvent::KeyPress) {
            state_.modified = 1;
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)
                combo(QStringLiteral("往来单位组合框"))->setCurrentIndex(-1);
            return true;
        }
    }
    // Line edits are left to their default handling while the form is being filled.
    if (auto* box = qobject_cast<QLineEdit*>(watched); box && !filling_) {
        int key = -1;
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            // Escape with a helper list open closes the list, not the form.
            if (k->key() == Qt::Key_Escape && open_helper_ && !helper_view_->isHidden()) {
                close_helper_list(open_helper_);
                return true;
            }
            // key stays -1 for keys that produce no text and are not listed, such as Tab or the
            // arrows left and right. Those never reach the field handlers below.
            if (!k->text().isEmpty() || k->key() == Qt::Key_Up || k->key() == Qt::Key_Down || k->key() == Qt::Key_Return
                || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete)
                key = k->key();
        } else if (event->type() == QEvent::InputMethod
                   && !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty()) {
            // An input method commit counts as a key, so text entered through one reaches the same
            // handlers.
            key = 0;  // typed through an input method
        }
        const QString name = box->objectName();
        if (key >= 0) {
            // Each handler's return value decides whether the edit still receives the key.
            if (name == QStringLiteral("客户名称编辑框1"))
                return handle_customer_name_key(key);
            if (name == QStringLiteral("电话编辑框") || name == QStringLiteral("手机编辑框"))
                return handle_phone_key(box, key);
            if (name == QStringLiteral("机号编辑框") || name == QStringLiteral("机号2编辑框"))
                return show_repeat_repairs(box, key);
            for (int i = 0; i < kHelperMembers.size(); ++i)
                if (name == QString::fromUtf16(kHelperMembers[i].field))
                    return handle_helper_key(i, key);
        } else if (event->type() == QEvent::FocusOut) {
            if (name == QStringLiteral("客户名称编辑框1"))
                take_typed_customer();
            for (int i = 0; i < kHelperMembers.size(); ++i)
                if (name == QString::fromUtf16(kHelperMembers[i].field))
                    leave_helper_field(i);
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // These two boxes open a picker on a double-click instead of selecting a word.
            if (name == QStringLiteral("报修故障编辑框")) {
                pick_reported_fault();
                return true;
            }
            if (name == QStringLiteral("附件编辑框")) {
                pick_accessory();
                return true;
            }
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == parts_) {
            if (key->key() == Qt::Key_Delete) {
                // Delete is passed on as 46 and consumed, so the grid does nothing more with it.
                handle_parts_grid_key(46);
                return true;
            }
            // A typed character or Down on the last row adds a row; Escape adds none.
            if ((!key->text().isEmpty() && key->text().at(0).isPrint()) || key->key() == Qt::Key_Down)
                handle_parts_grid_key(key->key());
        }
        // Delete in the staff grid removes a repairman and is consumed.
        if (watched == staff_ && key->key() == Qt::Key_Delete) {
            remove_repairman(46);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RepairOrderWindow::offer_settlement_parties()
{
    // Filled afresh: this order's manufacturer (保内) and customer, and the party
    // chosen, never what an order shown before left in the list.
    QComboBox* box = combo(QStringLiteral("往来单位组合框"));
    // The current choice is read before clear() empties the list, so it can be selected again
    // afterwards.
    const QString chosen = item_id(box);
    box->clear();
    for (const SettlementParty& party : settlement_parties_to_offer(collect_form(), {})) {
        box->addItem(party.name, party.id);
        // An entry without an id is disabled in the list model, so it can be shown but not chosen.
        if (party.id.isEmpty())  // the notice that the brand names no manufacturer
            if (auto* model = qobject_cast<QStandardItemModel*>(box->model()))
                model->item(box->count() - 1)->setEnabled(false);
    }
    // A record id is shown again through show_record_in_combo. Otherwise only the order's customer
    // entry is selected again; anything else leaves the box empty.
    if (is_record_id(chosen))
        show_record_in_combo(QStringLiteral("khsj"), box, chosen);
    else
        box->setCurrentIndex(chosen == kOrderCustomerParty ? box->findData(chosen) : -1);
}

// ---------------------------------------------------------------- time boxes

void RepairOrderWindow::fill_order_time(QLineEdit* box)
{
    // Only the purchase box gets a date alone (format 0); the rest get format 2. Only completion
    // and shipping stamps mark the form modified.
    const bool date_only = box->objectName() == QStringLiteral("购机时间编辑框");
    box->setText(date_to_text(g_business_date, date_only ? 0 : 2));
    if (box->objectName() == QStringLiteral("完工时间编辑框") || box->objectName() == QStringLiteral("发件时间编辑框"))
        state_.modified = 1;
}

void RepairOrderWindow::apply_status_from_date_field(QLineEdit* box)
{
    // For any box other than these three the column stays empty; wire connects only the three.
    QString column;
    if (box->objectName() == QStringLiteral("派工时间编辑框"))
        column = QStringLiteral("PGRQ");
    else if (box->objectName() == QStringLiteral("完工时间编辑框"))
        column = QStringLiteral("WGRQ");
    else if (box->objectName() == QStringLiteral("发件时间编辑框"))
        column = QStringLiteral("FJRQ");
    QComboBox* states = combo(QStringLiteral("工单状态组合框"));
    QStringList items;
    for (int i = 0; i < states->count(); ++i)
        items.append(states->itemText(i));
    // status_from_date_field gets the column, the typed date, every status text and the current
    // index, and its result becomes the selected status.
    states->setCurrentIndex(status_from_date_field(column, box->text(), items, states->currentIndex()));
}

// ---------------------------------------------------------------- registration

void register_repair_order_window()
{
    register_window(QStringLiteral("RepairOrderWindow"),
                    [](const WindowRequest& request) -> QWidget* {
                        // A request with no owner takes a form prepared ahead, if one is ready.
                        // Otherwise a new form is built, owned by the request's owner.
                        if (!request.owner)
                            if (RepairOrderWindow* ready = take_ready_order_form()) {
                                ready->open_as(request.tag);
                                return ready;
                            }
                        return new RepairOrderWindow(request.tag, request.owner);
                    });
}
