// The typing helpers of the repair order form: the customer look-up with its
// repair history, the helper lists of the appliance and phrase fields, the
// double-click pickers, the link balloon of an earlier order, its details box
// and the second toolbar.

#include "repair_intake/repair_order_window.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/data_grid.h"
#include "app_frame/module_registry.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "app_frame/window_rights.h"
#include "documents/document_rights.h"
#include "repair_intake/order_helpers.h"
#include "repair_intake/repair_order_form.h"
#include "storage/database.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QListView>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// The helper_popup_list value under which no text change opens a list; every handler puts it back
// after a change, so only the key routed just before a change can open one.
const QString kNoPopup = QStringLiteral("不弹");
// put_entries stores each record's full name here because the visible item text of a customer may
// be cut or padded; the customer matching compares against this role.
constexpr int kNameRole = Qt::UserRole + 1;  // the record's name of a helper item
// The popup key that route_helper_key records for the customer name field; open_customer_helper
// opens the list only while helper_popup_list holds it.
const QString kCustomerKey = QStringLiteral("khsj");
// The window tag of an order opened for editing; with a customer already set, customer typing is
// turned into hints under this tag.
const QString kEditTag = QStringLiteral("修改");

// Code boxes keep the chosen record's ID in the dynamic "tag" property (set_tag_text in
// take_helper_entry); a null widget reads as an empty string.
QString tag_text(const QWidget* w)
{
    return w ? w->property("tag").toString() : QString();
}

// A null widget is ignored, so a missing control does not stop the caller.
void set_tag_text(QWidget* w, const QString& text)
{
    if (w)
        w->setProperty("tag", text);
}

// Keys that do not count as typing: route_helper_key leaves the list open for these and closes it
// for any other key, since the text change that follows reopens it.
bool is_navigation_key(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter
           || key == Qt::Key_CapsLock || key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right
           || key == Qt::Key_Down;
}

bool is_enter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The entries as items with the record IDs; no entry gives one empty item of ID -1.
void put_entries(QComboBox* list, const QList<HelperEntry>& entries)
{
    // An ID that is not numeric becomes 0 here, and open_helper_list does not count it as an
    // offer, just like the placeholder.
    for (const HelperEntry& e : entries) {
        list->addItem(e.text, e.id.toLongLong());
        list->setItemData(list->count() - 1, e.name, kNameRole);
    }
    // Example: no entries gives one item "" with ID -1, so the combo is never empty while
    // open_helper_list still finds nothing to offer and shows no pop-up.
    if (list->count() == 0)
        list->addItem(QString(), -1);
}

} // namespace

// ---------------------------------------------------------------- helper lists

void RepairOrderWindow::build_helpers()
{
    // One list view serves every helper: it shows the model of whichever hidden combo open_helper_
    // points at, and the combo's current index is what the take routines read.
    helper_view_ = new QListView(this);
    helper_view_->setObjectName(QStringLiteral("助列表"));
    // Without focus the caret stays in the typing field, whose keys reach the window through its
    // event filter.
    helper_view_->setFocusPolicy(Qt::NoFocus);
    helper_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    helper_view_->setUniformItemSizes(true);
    // A Chinese character is two columns of the monospaced face, as it is two
    // bytes of the padded customer item: names and phones line up.
    QFont list_font(QStringLiteral("Noto Sans Mono CJK SC"), font().pointSize() > 0 ? font().pointSize() : 9);
    list_font.setStyleHint(QFont::Monospace);
    helper_view_->setFont(list_font);
    helper_view_->setStyleSheet(QStringLiteral(
        "QListView { border: 1px solid rgb(120, 140, 170); background: white; }"
        "QListView::item { padding: 2px 4px; }"
        "QListView::item:selected { background: rgb(51, 122, 204); color: white; }"));
    helper_view_->hide();
    // A click copies the row into the open combo's current index and takes it as Enter would: the
    // customer list through take_helper_customer, any other list through the member whose list
    // name matches.
    connect(helper_view_, &QListView::clicked, this, [this](const QModelIndex& index) {
        QComboBox* list = open_helper_;
        if (!list)
            return;
        list->setCurrentIndex(index.row());
        if (list->objectName() == QStringLiteral("组合框_助客户")) {
            take_helper_customer();
            return;
        }
        for (int i = 0; i < kHelperMembers.size(); ++i)
            if (list->objectName() == QString::fromUtf16(kHelperMembers[i].list))
                take_helper_entry(i);
    });

    // Each combo stays hidden and is registered in controls_ so combo(name) can find it;
    // list_width is the least pop-up width, with 0 meaning the field's width.
    auto make_list = [this](const QString& name, int width) {
        auto* list = new QComboBox(this);
        list->setObjectName(name);
        list->setProperty("list_width", width);
        list->hide();
        controls_.insert(name, list);
        return list;
    };
    make_list(QStringLiteral("组合框_助客户"), 260);
    QLineEdit* name = edit(QStringLiteral("客户名称编辑框1"));
    // The window filters this field's keys before the field sees them; textChanged then opens the
    // customer list only when that key marked it as typing.
    name->installEventFilter(this);
    connect(name, &QLineEdit::textChanged, this, [this] { open_customer_helper(); });
    for (const char16_t* phone : {u"电话编辑框", u"手机编辑框", u"机号编辑框", u"机号2编辑框"})
        edit(QString::fromUtf16(phone))->installEventFilter(this);

    // One hidden list per helper member; its field passes the member's index to
    // helper_text_changed, which works out the list, table and code box from it.
    for (int i = 0; i < kHelperMembers.size(); ++i) {
        const HelperMember& m = kHelperMembers[i];
        make_list(QString::fromUtf16(m.list), 0);
        QLineEdit* field = edit(QString::fromUtf16(m.field));
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this, i] { helper_text_changed(i); });
    }
    edit(QStringLiteral("报修故障编辑框"))->installEventFilter(this);
    edit(QStringLiteral("附件编辑框"))->installEventFilter(this);
}

bool RepairOrderWindow::helper_list_open(const QString& list_name) const
{
    return open_helper_ && open_helper_->objectName() == list_name && !helper_view_->isHidden();
}

// The combo is refilled on every opening: the customer list by the typed name, any other list from
// its member's table, using a condition built from the field text, the brand and category IDs kept
// in the code boxes' tags and settings 9997_01 and 9997_02.
void RepairOrderWindow::open_helper_list(QComboBox* list, QLineEdit* field)
{
    if (list->objectName() == QStringLiteral("组合框_助客户"))
        fill_customer_helper();
    else
        for (int i = 0; i < kHelperMembers.size(); ++i) {
            const HelperMember& m = kHelperMembers[i];
            if (list->objectName() != QString::fromUtf16(m.list))
                continue;
            fill_helper_list(QString::fromUtf16(m.table), list,
                             helper_condition(m, field->text(), tag_text(control(QStringLiteral("品牌号编辑框"))),
                                              tag_text(control(QStringLiteral("类别号编辑框"))),
                                              setting_is_on(QStringLiteral("9997_01")),
                                              setting_is_on(QStringLiteral("9997_02"))));
        }
    bool offers = false;  // a record to take, not just the empty placeholder row
    for (int i = 0; i < list->count() && !offers; ++i)
        offers = list->itemData(i).toLongLong() > 0;
    // Example: a query that finds nothing leaves only the -1 placeholder, so the view is hidden
    // and open_helper_ is cleared rather than showing an empty row.
    if (!offers) {  // nothing to offer: no empty pop-up
        helper_view_->hide();
        open_helper_ = nullptr;
        return;
    }
    open_helper_ = list;
    helper_view_->setModel(list->model());
    // Between 1 and 10 rows tall: 25 entries give a 10-row view that scrolls, and the row height
    // is at least the font height plus 4 for the item padding.
    const int rows = qBound(1, list->count(), 10);
    const int row_height = qMax(helper_view_->sizeHintForRow(0), fontMetrics().height() + 4);
    // The view is as wide as the field or the list's list_width, whichever is larger (260 for
    // customers), and is cut off at the window's right edge; it is placed just under the field in
    // window coordinates.
    const int width = qMax(field->width(), list->property("list_width").toInt());
    const QPoint at = field->mapTo(this, QPoint(0, field->height()));
    helper_view_->setGeometry(at.x(), at.y(), qMin(width, this->width() - at.x()), rows * row_height + 4);
    highlight_helper(list, list->currentIndex());
    helper_view_->show();
    helper_view_->raise();
}

// Only the list that is open is closed; a call for another list leaves the shown one alone.
void RepairOrderWindow::close_helper_list(QComboBox* list)
{
    if (open_helper_ == list) {
        helper_view_->hide();
        open_helper_ = nullptr;
    }
}

// The combo's current index is always set, since that is the selection the take routines read; the
// view follows it only while this list is the open one, and -1 clears its selection.
void RepairOrderWindow::highlight_helper(QComboBox* list, int index)
{
    list->setCurrentIndex(index);
    if (open_helper_ == list) {
        if (index < 0)
            helper_view_->clearSelection();
        else {
            helper_view_->setCurrentIndex(list->model()->index(index, 0));
            helper_view_->scrollTo(helper_view_->currentIndex());
        }
    }
}

// Up and Down are always consumed. Example with 3 items: Up from 0 gives -1 and then stays at -1,
// Down from 2 wraps to -1, and Down from -1 goes to 0.
bool RepairOrderWindow::move_helper_highlight(QComboBox* list, int key)
{
    const int index = list->currentIndex();
    if (key == Qt::Key_Up) {
        if (index >= 0)
            highlight_helper(list, index - 1);
        return true;
    }
    if (key == Qt::Key_Down) {
        if (index <= list->count())
            highlight_helper(list, index + 1 < list->count() ? index + 1 : -1);
        return true;
    }
    return false;
}

// A failed query shows the error box but the list is still filled, possibly with only the
// placeholder; nothing is highlighted afterwards, so Enter takes no entry until a row is chosen.
void RepairOrderWindow::fill_helper_list(const QString& table, QComboBox* list, const SqlCondition& condition)
{
    list->clear();
    QList<HelperEntry> entries;
    if (!helper_entries(table, condition, entries))
        show_db_error(QString(), QString());
    put_entries(list, entries);
    list->setCurrentIndex(-1);
}

// The key of the field is recorded before the key takes effect, so the textChanged caused by a
// typed character sees it and opens the list; Enter clears it because taking an entry rewrites the
// field.
RepairOrderWindow::HelperKey RepairOrderWindow::route_helper_key(QComboBox* list, const QString& popup_key, int key)
{
    state_.helper_popup_list = popup_key;
    if (!is_navigation_key(key)) {
        close_helper_list(list);  // the change that follows opens it again
        return HelperKey::Typed;
    }
    if (move_helper_highlight(list, key))
        return HelperKey::Moved;
    if (is_enter(key)) {
        state_.helper_popup_list = kNoPopup;
        return HelperKey::Enter;
    }
    return HelperKey::Typed;
}

// True means the key was consumed (Enter, or Up and Down over the list); Tab and other keys still
// go on to the field.
bool RepairOrderWindow::handle_helper_key(int member, int key)
{
    const HelperMember& m = kHelperMembers[member];
    QComboBox* list = combo(QString::fromUtf16(m.list));
    const HelperKey routed = route_helper_key(list, QString::fromUtf16(m.key), key);
    if (routed == HelperKey::Enter) {
        take_helper_entry(member);
        close_helper_list(list);
        QLineEdit* field = edit(QString::fromUtf16(m.field));
        field->deselect();
        if (QWidget* next = control(QString::fromUtf16(m.next)))
            next->setFocus();
        return true;
    }
    return routed == HelperKey::Moved;
}

// A typed change clears the code box and its ID tag, because the text no longer names the chosen
// record; the list is closed and reopened so it is refilled by the new text.
void RepairOrderWindow::helper_text_changed(int member)
{
    const HelperMember& m = kHelperMembers[member];
    // Only typing opens the list; a value the program writes never does.
    if (state_.helper_popup_list == QString::fromUtf16(m.key) && !filling_) {
        if (m.code_box) {
            QLineEdit* code = edit(QString::fromUtf16(m.code_box));
            code->clear();
            set_tag_text(code, QString());
        }
        state_.modified = 1;
        QComboBox* list = combo(QString::fromUtf16(m.list));
        close_helper_list(list);
        open_helper_list(list, edit(QString::fromUtf16(m.field)));
    }
    state_.helper_popup_list = kNoPopup;
}

// Only an item with a record ID above 0 is taken. The flag is cleared first so that the setText
// calls below do not reopen the list through helper_text_changed.
void RepairOrderWindow::take_helper_entry(int member)
{
    const HelperMember& m = kHelperMembers[member];
    QComboBox* list = combo(QString::fromUtf16(m.list));
    state_.helper_popup_list = kNoPopup;
    const int index = list->currentIndex();
    if (index >= 0 && list->itemData(index).toLongLong() > 0) {
        const QString id = list->itemData(index).toString();
        QLineEdit* field = edit(QString::fromUtf16(m.field));
        field->setText(list->itemText(index));
        if (m.code_box) {
            QLineEdit* code = edit(QString::fromUtf16(m.code_box));
            const QString table = QString::fromUtf16(m.table);
            // The code box shows the record's BH and keeps its ID in the tag, which later helper
            // conditions and same-model checks read.
            code->setText(read_field_by_key(table, QStringLiteral("BH"), id));
            set_tag_text(code, id);
        }
        state_.modified = 1;
        const QString key = QString::fromUtf16(m.key);
        if (key == QStringLiteral("dqlb")) {
            // For a category, the parameter grid is cut back to its first row and gets one row per
            // parameter item of the category, with an empty value cell.
            DataGrid* grid = parameter_grid();
            grid->setRowCount(1);
            for (const QString& item : category_parameter_items(id)) {
                const int row = grid->append_row();
                grid->set_row_texts(row, {item, QString()});
                grid->set_read_only(row, 0, row, 1, false);
            }
        } else if (key == QStringLiteral("dqxh")) {
            fill_model_brand_category(id);
        }
    }
    close_helper_list(list);
}

// Leaving a field whose text equals the highlighted item takes that item, so a name typed out in
// full still records its ID; a model already recorded in the model code box's tag is not taken
// again.
void RepairOrderWindow::leave_helper_field(int member)
{
    state_.helper_popup_list = kNoPopup;
    const HelperMember& m = kHelperMembers[member];
    QComboBox* list = combo(QString::fromUtf16(m.list));
    const int index = list->currentIndex();
    if (index >= 0 && list->itemText(index) == edit(QString::fromUtf16(m.field))->text()) {
        const bool same_model = QString::fromUtf16(m.key) == QStringLiteral("dqxh")
                                && list->itemData(index).toString() == tag_text(control(QStringLiteral("型号号编辑框")));
        if (!same_model)
            take_helper_entry(member);
    }
    close_helper_list(list);
}

// The brand and category are offered only when neither is chosen yet (no ID above 0 in either tag
// and no brand code) and the model ID is a record ID; the operator is asked first.
void RepairOrderWindow::fill_model_brand_category(const QString& model_id)
{
    QLineEdit* brand_code = edit(QStringLiteral("品牌号编辑框"));
    QLineEdit* category_code = edit(QStringLiteral("类别号编辑框"));
    if (text_to_number(tag_text(brand_code)) > 0 || !brand_code->text().isEmpty()
        || text_to_number(tag_text(category_code)) > 0 || !is_record_id(model_id))
        return;
    if (!ask_question(QStringLiteral("是否显示 品牌 和 类别 ？"), QString(), QuestionButtons::YesNo, this))
        return;
    ModelOrigin origin;
    if (!model_origin(model_id, origin))
        return;
    // Cleared so that the brand and category writes below open no helper list; each side is filled
    // only when the model names it.
    state_.helper_popup_list = kNoPopup;
    if (!origin.brand_id.isEmpty()) {
        edit(QStringLiteral("编辑框品牌"))->setText(origin.brand_name);
        brand_code->setText(origin.brand_code);
        set_tag_text(brand_code, origin.brand_id);
    }
    if (!origin.category_id.isEmpty()) {
        edit(QStringLiteral("编辑框类别"))->setText(origin.category_name);
        category_code->setText(origin.category_code);
        set_tag_text(category_code, origin.category_id);
    }
}

namespace {

// Opens the picker on a list and appends the chosen record's name and "/" to the box.
bool append_picked(QLineEdit* box, const QString& list_key, const QString& picker_class, const QString& filter_1,
                   const QString& filter_2)
{
    // The picker gets its class and filters through the globals; the result is cleared first, so
    // an empty result afterwards means nothing was picked.
    g_picker_class = picker_class;
    g_picker_filter_1 = filter_1;
    g_picker_filter_2 = filter_2;
    g_picker_result.clear();
    run_picker(list_key);
    if (g_picker_result.isEmpty())
        return false;
    // Repeated picks add up: picking A and then B leaves "A/B/" after any earlier text.
    box->setText(box->text() + read_field_by_key(list_key, QStringLiteral("MC"), g_picker_result) + QLatin1Char('/'));
    return true;
}

} // namespace

void RepairOrderWindow::pick_reported_fault()
{
    // Faults are offered filtered by the brand and category IDs kept in the code boxes' tags.
    if (append_picked(edit(QStringLiteral("报修故障编辑框")), QStringLiteral("wxxm"), QStringLiteral("1010"),
                      tag_text(control(QStringLiteral("品牌号编辑框"))), tag_text(control(QStringLiteral("类别号编辑框")))))
        state_.modified = 1;
}

void RepairOrderWindow::pick_accessory()
{
    if (append_picked(edit(QStringLiteral("附件编辑框")), QStringLiteral("jcxx"), QStringLiteral("2035"), QString(), QString()))
        state_.modified = 1;
}

// ---------------------------------------------------------------- customer look-up

void RepairOrderWindow::show_hint(const QString& text)
{
    // The balloon appears 50 pixels right of and 40 pixels below the second toolbar's top-left
    // corner, in screen coordinates.
    const QPoint at = mapToGlobal(second_bar_->mapTo(this, QPoint(0, 0))) + QPoint(50, 40);
    balloon()->show_notice(text, at);
}

bool RepairOrderWindow::customer_is_set() const
{
    return is_record_id(state_.customer_id);
}

bool RepairOrderWindow::handle_customer_name_key(int key)
{
    // On an edited order that has a customer, an operator without right 21022 cannot change the
    // name here: every key is swallowed and the hint points to the toolbar instead.
    if (customer_is_set() && tag() == kEditTag && !check_right(QStringLiteral("21022"), false)) {
        show_hint(QStringLiteral("请从这里编辑客户信息"));
        return true;
    }
    const HelperKey routed = route_helper_key(combo(QStringLiteral("组合框_助客户")), kCustomerKey, key);
    if (routed == HelperKey::Enter) {
        take_helper_customer();
        QLineEdit* name = edit(QStringLiteral("客户名称编辑框1"));
        name->deselect();
        name->end(false);
        // After Enter takes a customer, a non-empty name lists that customer's earlier repairs,
        // and focus moves on to the phone box.
        if (!name->text().isEmpty()) {
            const SqlCondition c = history_by_name(name->text());
            show_repair_history(c.text, c.values);
        }
        edit(QStringLiteral("电话编辑框"))->setFocus();
        return true;
    }
    return routed == HelperKey::Moved;
}

void RepairOrderWindow::open_customer_helper()
{
    // Typing in the name unbinds the customer, because the text no longer names the chosen record;
    // the ID is recorded again only when a list entry is taken.
    if (state_.helper_popup_list == kCustomerKey && !filling_) {
        state_.customer_id.clear();
        state_.modified = 1;
        QComboBox* list = combo(QStringLiteral("组合框_助客户"));
        close_helper_list(list);
        open_helper_list(list, edit(QStringLiteral("客户名称编辑框1")));
    }
    state_.helper_popup_list = kNoPopup;
}

void RepairOrderWindow::fill_customer_helper()
{
    QComboBox* list = combo(QStringLiteral("组合框_助客户"));
    list->clear();
    // Here the list is left truly empty, without a placeholder, so open_helper_list shows no
    // pop-up and only the hint appears.
    if (customer_is_set() && tag() == kEditTag) {
        show_hint(QStringLiteral("请从这里编辑客户信息"));
        return;
    }
    const QString typed = edit(QStringLiteral("客户名称编辑框1"))->text();
    QList<HelperEntry> entries;
    if (!customer_helper_entries(typed, entries))
        show_db_error(QStringLiteral("khsj"), QString());
    put_entries(list, entries);
    // The first customer whose name begins with the typed text is highlighted;
    // a name cut short in its item counts by the whole name.
    int first = -1;
    for (int i = 0; i < list->count() && first < 0; ++i)
        if (!typed.isEmpty()
            && (list->itemText(i).startsWith(typed) || list->itemData(i, kNameRole).toString().startsWith(typed)))
            first = i;
    // An empty typed text highlights nothing, so Enter takes no customer until a row is chosen.
    list->setCurrentIndex(first);
}

void RepairOrderWindow::take_helper_customer()
{
    state_.helper_popup_list = kNoPopup;
    QComboBox* list = combo(QStringLiteral("组合框_助客户"));
    const int index = list->currentIndex();
    if (index >= 0 && list->itemData(index).toLongLong() > 0) {
        // The customer's fields are filled from its khsj row by the record ID stored in the item.
        fill_customer_fields(QStringLiteral("khsj"), list->itemData(index).toString(), 0);
        state_.modified = 1;
    }
    close_helper_list(list);
}

void RepairOrderWindow::take_typed_customer()
{
    state_.helper_popup_list = kNoPopup;
    QComboBox* list = combo(QStringLiteral("组合框_助客户"));
    const int index = list->currentIndex();
    // The item shows the name cut or padded and the phones: the customer's
    // whole name is compared.
    if (index >= 0 && list->itemData(index).toLongLong() > 0) {
        const QString typed = edit(QStringLiteral("客户名称编辑框1"))->text();
        // Only an exact whole-name match that is not already the form's customer is taken; any
        // other text leaves the customer unset.
        if (list->itemData(index, kNameRole).toString() == typed && list->itemData(index).toString() != state_.customer_id)
            take_helper_customer();
    }
    close_helper_list(list);
}

void RepairOrderWindow::pick_order_customer()
{
    g_picker_result.clear();
    run_picker(QStringLiteral("khsj"));
    if (!g_picker_result.isEmpty()) {
        fill_customer_fields(QStringLiteral("khsj"), g_picker_result, 0);
        state_.modified = 1;
    }
}

bool RepairOrderWindow::handle_phone_key(QLineEdit* box, int key)
{
    // Any key, even a navigation key, marks the form as changed.
    state_.modified = 1;
    // Enter is always consumed; with a number it lists the repairs under that phone, and focus
    // moves from the mobile box to the information source and from any other box to the mobile
    // box.
    if (is_enter(key)) {
        if (!box->text().isEmpty()) {
            const SqlCondition c = history_by_phone(box->text());
            show_repair_history(c.text, c.values);
            const bool mobile = box->objectName() == QStringLiteral("手机编辑框");
            control(mobile ? QStringLiteral("信息来源组合框") : QStringLiteral("手机编辑框"))->setFocus();
        }
        return true;
    }
    // The hint says whether the toolbar's customer button (action 2, handled in
    // run_second_toolbar) can be used; false lets the key still reach the field.
    if (customer_is_set() && tag() == kEditTag) {
        const QList<QAction*> buttons = second_bar_->actions();
        const bool may_edit = buttons.size() > 2 && buttons[2]->isEnabled() && second_bar_->isEnabled();
        show_hint(may_edit ? QStringLiteral("建议从这里编辑客户信息！") : QStringLiteral("无权进行修改！"));
    }
    return false;
}

bool RepairOrderWindow::show_repeat_repairs(QLineEdit* box, int key)
{
    state_.modified = 1;
    if (!is_enter(key) || box->text().isEmpty())
        return false;
    // The earlier repairs of a serial number are searched back to a start date worked out from the
    // business date and setting 6, together with the shown order number; the second serial box has
    // its own flag.
    const QString start = serial_history_start(g_business_date, g_settings[6]);
    const SqlCondition c = history_by_serial(box->objectName() == QStringLiteral("机号2编辑框"), box->text(),
                                             edit(QStringLiteral("单号编辑框"))->text(), start);
    show_repair_history(c.text, c.values);
    return true;
}

// ---------------------------------------------------------------- balloon, details and second toolbar

QString RepairOrderWindow::history_order_id() const
{
    // The earlier order's ID is kept in the UserRole of the side list's current row; with no
    // current row the ID is empty and no link goes on.
    QTreeWidgetItem* item = side_list_->currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void RepairOrderWindow::run_balloon_link(const QString& link)
{
    const QString order = history_order_id();
    // The history may have been listed before another computer changed the
    // operator: each link asks again, at its press, before it shows or copies
    // the earlier order.
    const auto reached = [&order] { return !order.isEmpty() && may_reach_stored_order(order); };
    // The two fill links copy from the earlier order's wxsj row and differ only in the mode passed
    // (1 or 0); any link not named here goes to run_price_link.
    if (link == QStringLiteral("填写接机信息")) {
        if (reached()) {
            fill_customer_fields(QStringLiteral("wxsj"), order, 1);
            state_.modified = 1;
        }
    } else if (link == QStringLiteral("填写客户信息")) {
        if (reached()) {
            fill_customer_fields(QStringLiteral("wxsj"), order, 0);
            state_.modified = 1;
        }
    } else if (link == QStringLiteral("显示详细信息")) {
        if (reached())
            show_order_details(order);
    } else {
        run_price_link(link);
    }
}

void RepairOrderWindow::show_order_details(const QString& order_id)
{
    // processEvents lets the raised box repaint before the details query runs.
    details_->raise();
    QApplication::processEvents();
    QString text;
    order_details_text(order_id, text);
    // The blanks between the fields are kept as written.
    details_->setText(QStringLiteral("<div style=\"white-space: pre-wrap;\">") + text + QStringLiteral("</div>"));
    // The box covers the window but leaves 20 pixels at the left, 50 at the top and margins at the
    // right and bottom.
    details_->setGeometry(20, 50, width() - 50, height() - 100);
    details_->show();
    details_->raise();
}

void RepairOrderWindow::hide_details_box()
{
    details_->hide();
}

void RepairOrderWindow::run_second_toolbar(int index)
{
    // Notices appear at the mouse, where the button was pressed; indexes 1 and 4 and any others do
    // nothing.
    const QPoint at = QCursor::pos();
    switch (index) {
    case 0:
        // A new order has no saved ID yet, so no follow-up visit can be attached to it.
        if (tag() == QStringLiteral("新增")) {
            balloon()->show_notice(QStringLiteral("先保存数据！"), at);
            return;
        }
        // The form shows an order without finish date as the empty date placeholder.
        if (!is_valid_date_text(edit(QStringLiteral("完工时间编辑框"))->text())) {
            balloon()->show_notice(QStringLiteral("未完工单据不能回访！"), at);
            return;
        }
        // The shown order may have been loaded before another computer
        // changed the operator: asked again now, with the visit window's
        // right, as for the contact card.
        if (!window_rights_granted(QStringLiteral("FollowUpEditWindow"), QString())
            || !may_reach_stored_order(state_.order_id))
            return;
        g_followup_order_id = state_.order_id;
        open_window(QStringLiteral("FollowUpEditWindow"), WindowMode::Modal);
        return;
    case 2:
        // The customer window opens only when the name box is read-only; afterwards the fields are
        // reloaded from khsj so that edits made there are shown.
        if (!edit(QStringLiteral("客户名称编辑框1"))->isReadOnly()) {
            balloon()->show_notice(QStringLiteral("该客户信息可以直接在单据中输入！"), at);
            return;
        }
        // Disabled phone or warranty controls end this silently, without a notice.
        if (!edit(QStringLiteral("电话编辑框"))->isEnabled() || !combo(QStringLiteral("保修组合框"))->isEnabled())
            return;
        g_partner_edit_id = state_.customer_id;
        open_window(QStringLiteral("PartnerEditWindow"), WindowMode::Modal, kEditTag);
        fill_customer_fields(QStringLiteral("khsj"), state_.customer_id, 0);
        return;
    case 3:
        if (check_right(QStringLiteral("5121"), true))
            open_window(QStringLiteral("DictionaryWindow"), WindowMode::Modal);
        return;
    case 5:
        if (tag() == QStringLiteral("新增")) {
            balloon()->show_notice(QStringLiteral("必须先保存数据，才能使用客户联系卡！"), at);
            return;
        }
        if (!check_right(QStringLiteral("2202"), true) || !may_reach_stored_order(state_.order_id))
            return;
        // A new contact card is opened for the shown order; the card ID is cleared so the card
        // window starts with none.
        g_contact_card_id.clear();
        g_contact_card_order_id = state_.order_id;
        open_window(QStringLiteral("ContactCardEditWindow"), WindowMode::Modal, QStringLiteral("新增"));
        return;
    case 6:
        // Brand, category and model are run together without separators as the assistant's search
        // text, and its window stays open, owned by this one.
        g_assistant_search = edit(QStringLiteral("编辑框品牌"))->text() + edit(QStringLiteral("编辑框类别"))->text()
                             + edit(QStringLiteral("编辑框型号"))->text();
        open_window(QStringLiteral("RepairAssistantWindow"), WindowMode::ModelessOwned);
        return;
    default:
        return;
    }
}
