/*
 * Edits one staff member of ygsj in a modal dialog. The member is named by the shared
 * g_staff_edit_id: a tag of "修改" loads that row, and any other tag opens an empty form marked "新增"
 * with the next number. Both save buttons go through save_staff_form, which writes with
 * save_staff, keeps the returned ID and change stamp for the next save, and refreshes the list
 * window's row. snapshot_ records the form after each load or save, and cancelling consults it. An
 * event filter lets Delete empty three of the lists and lets a double click on the password label
 * change the password.
 */
#include "staff/staff_edit_window.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/datetime.h"
#include "app_frame/form_snapshot.h"
#include "app_frame/module_dispatcher.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/window_rights.h"
#include "documents/numbering.h"
#include "staff/staff_list_window.h"
#include "staff/staff_records.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {

const QString kTable = QStringLiteral("ygsj");

} // namespace

StaffEditWindow::StaffEditWindow(const QString& tag, QWidget* parent) : QDialog(parent), tag_(tag)
{
    setObjectName(QStringLiteral("StaffEditWindow"));
    setWindowTitle(QStringLiteral("员工编辑"));
    setModal(true);

    const auto line = [this](const char* name) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromUtf8(name));
        return box;
    };
    // Every combo is filtered by this window, but eventFilter acts on Delete only for department,
    // post and scheme, so the category box keeps its normal editing.
    const auto combo = [this](const char* name, bool editable) {
        auto* box = new QComboBox(this);
        box->setObjectName(QString::fromUtf8(name));
        box->setEditable(editable);
        box->installEventFilter(this);
        return box;
    };
    const auto date = [this](const char* name) {
        // Dates start at the business day; set_date and the ticks decide whether they count.
        auto* box = new QDateEdit(business_day(), this);
        box->setObjectName(QString::fromUtf8(name));
        box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        box->setCalendarPopup(true);
        return box;
    };
    number_ = line("工号编辑框");
    name_ = line("姓名编辑框");
    // The box is editable, so a category outside the two listed can be typed; index -1 leaves a
    // new form without one.
    category_ = combo("职员类别组合框", true);
    category_->addItems({QStringLiteral("全职"), QStringLiteral("兼职")});
    category_->setCurrentIndex(-1);
    post_ = combo("职务组合框", false);
    department_ = combo("部门组合框", false);
    phone_ = line("电话编辑框");
    mobile_ = line("手机编辑框");
    address_ = line("家庭住址编辑框");
    email_ = line("EMAIL编辑框");
    education_ = line("学历编辑框");
    base_pay_ = line("基本工资编辑框");
    hire_tick_ = new QCheckBox(this);
    hire_tick_->setObjectName(QStringLiteral("到职日期选择框"));
    hire_date_ = date("到职日期");
    birth_tick_ = new QCheckBox(this);
    birth_tick_->setObjectName(QStringLiteral("出生日期选择框"));
    birth_date_ = date("出生日期");
    scheme_ = combo("提成方案组合框", false);
    auto* schemes_button = new QPushButton(QStringLiteral(".."), this);
    schemes_button->setObjectName(QStringLiteral("提成方案按钮"));
    schemes_button->setFixedWidth(28);
    auto* store = combo("所属门店组合框", false);  // kept for the shop's store column, not used
    auto* store_label = new QLabel(QStringLiteral("所属门店："), this);
    store->hide();
    store_label->hide();
    remark_ = new QPlainTextEdit(this);
    remark_->setObjectName(QStringLiteral("备注编辑框"));
    remark_->setFixedHeight(60);

    operator_ = new QCheckBox(QStringLiteral("系统操作员标志"), this);
    operator_->setObjectName(QStringLiteral("系统操作员标志"));
    handler_ = new QCheckBox(QStringLiteral("业务员标志"), this);
    handler_->setObjectName(QStringLiteral("业务员标志"));
    repairman_ = new QCheckBox(QStringLiteral("维修员标志"), this);
    repairman_->setObjectName(QStringLiteral("维修员标志"));
    has_left_ = new QCheckBox(QStringLiteral("离职标志"), this);
    has_left_->setObjectName(QStringLiteral("离职标志"));

    // The label shows the default password, and while visible a double click on it changes the
    // password; it follows the operator tick through the toggled connection below.
    password_label_ = new QLabel(QStringLiteral("初始登录密码：") + default_staff_password(), this);
    password_label_->setObjectName(QStringLiteral("初始登录密码"));
    password_label_->setToolTip(QStringLiteral("双击修改密码"));
    password_label_->installEventFilter(this);
    password_label_->hide();

    auto* form = new QGridLayout;
    const auto row = [&](int r, int c, const QString& label, QWidget* w) {
        form->addWidget(new QLabel(label, this), r, c);
        form->addWidget(w, r, c + 1);
    };
    row(0, 0, QStringLiteral("工    号："), number_);
    row(0, 2, QStringLiteral("姓    名："), name_);
    row(1, 0, QStringLiteral("职员类别："), category_);
    row(1, 2, QStringLiteral("职    务："), post_);
    row(2, 0, QStringLiteral("部    门："), department_);
    row(2, 2, QStringLiteral("基本工资："), base_pay_);
    row(3, 0, QStringLiteral("电    话："), phone_);
    row(3, 2, QStringLiteral("手    机："), mobile_);
    row(4, 0, QStringLiteral("E －MAIL："), email_);
    row(4, 2, QStringLiteral("学    历："), education_);
    const auto dated = [&](QCheckBox* tick, QDateEdit* box) {
        auto* w = new QWidget(this);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(tick);
        h->addWidget(box, 1);
        return w;
    };
    row(5, 0, QStringLiteral("到职日期："), dated(hire_tick_, hire_date_));
    row(5, 2, QStringLiteral("出生日期："), dated(birth_tick_, birth_date_));
    auto* scheme_row = new QWidget(this);
    auto* scheme_layout = new QHBoxLayout(scheme_row);
    scheme_layout->setContentsMargins(0, 0, 0, 0);
    scheme_layout->addWidget(scheme_, 1);
    scheme_layout->addWidget(schemes_button);
    row(6, 0, QStringLiteral("提成方案："), scheme_row);
    form->addWidget(store_label, 6, 2);
    form->addWidget(store, 6, 3);
    form->addWidget(new QLabel(QStringLiteral("家庭住址："), this), 7, 0);
    form->addWidget(address_, 7, 1, 1, 3);
    form->addWidget(new QLabel(QStringLiteral("备注："), this), 8, 0, Qt::AlignTop);
    form->addWidget(remark_, 8, 1, 1, 3);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);

    auto* flags = new QGroupBox(this);
    auto* flag_layout = new QHBoxLayout(flags);
    for (QCheckBox* box : {operator_, handler_, repairman_, has_left_})
        flag_layout->addWidget(box);

    auto* save_new = new QPushButton(QStringLiteral("保存新增"), this);
    save_new->setObjectName(QStringLiteral("保存新增"));
    auto* save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("保存"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(password_label_);
    buttons->addStretch(1);
    buttons->addWidget(save_new);
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(flags);
    layout->addLayout(buttons);
    resize(560, 400);

    // Each date box follows its tick, and form_record ignores the date of an unticked box.
    connect(hire_tick_, &QCheckBox::toggled, hire_date_, &QWidget::setEnabled);
    connect(birth_tick_, &QCheckBox::toggled, birth_date_, &QWidget::setEnabled);
    connect(operator_, &QCheckBox::toggled, password_label_, &QWidget::setVisible);
    connect(schemes_button, &QPushButton::clicked, this, &StaffEditWindow::edit_schemes);
    connect(save_new, &QPushButton::clicked, this, &StaffEditWindow::save_and_new);
    connect(save, &QPushButton::clicked, this, &StaffEditWindow::save_and_close);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The lists are filled before load_person, which selects in them by data and by text and would
    // find nothing in an empty list.
    fill_lists();
    // Any tag other than "修改" opens the form as new, and tag_ is set to "新增" so the rights check
    // and the save see that name.
    if (tag_ == QStringLiteral("修改")) {
        load_person();
    } else {
        tag_ = QStringLiteral("新增");
        number_->setText(next_document_number(kTable));
        set_date(hire_tick_, hire_date_, QString());
        set_date(birth_tick_, birth_date_, QString());
        // A new member starts with both the handler and the repairman ticks set.
        handler_->setChecked(true);
        repairman_->setChecked(true);
    }
    // When load_person ticks the operator box, toggled fires and would show the label; hiding it
    // here means it appears only once the box is ticked after opening.
    password_label_->setVisible(false);
    // The snapshot is taken last, so the loaded or default values count as unchanged.
    snapshot_.take(this);
}

void StaffEditWindow::reject()
{
    // The cancel button and Esc both reach this override; the dialog closes only when
    // may_close_changed_form, given the snapshot, allows it.
    if (may_close_changed_form(snapshot_, this))
        QDialog::reject();
}

void StaffEditWindow::fill_lists()
{
    // Each list is read from its table with the given filter, then its index is cleared so nothing
    // is chosen until it is loaded or picked.
    fill_combo(QStringLiteral("jcxx"), department_, QStringLiteral("MC"), QStringLiteral("LBBM='2055'"));
    fill_combo(QStringLiteral("jcxx"), post_, QStringLiteral("MC"), QStringLiteral("LBBM='2060'"));
    fill_combo(QStringLiteral("tcgs"), scheme_, QStringLiteral("MC"), QStringLiteral("BH='0'"));
    department_->setCurrentIndex(-1);
    post_->setCurrentIndex(-1);
    scheme_->setCurrentIndex(-1);
}

void StaffEditWindow::set_date(QCheckBox* tick, QDateEdit* box, const QString& stored)
{
    // An empty stored text leaves the box unticked and disabled, keeping its previous date; a
    // non-empty text that staff_date_from_text cannot read is ticked but also keeps the previous
    // date.
    const QDate date = staff_date_from_text(stored);
    tick->setChecked(!stored.isEmpty());
    if (date.isValid())
        box->setDate(date);
    box->setEnabled(!stored.isEmpty());
}

void StaffEditWindow::load_person()
{
    RecordSet rs;
    // The row comes from the shared g_staff_edit_id. A query error shows its box and leaves the
    // form as built, and a missing row leaves it blank with no message.
    if (!rs.open(QStringLiteral("select * from ygsj where ID=?"), {g_staff_edit_id})) {
        show_db_error(kTable, QStringLiteral("数据查询出错啦！"));
        return;
    }
    if (!rs.next())
        return;
    const auto text = [&rs](const char* field) { return rs.text(QString::fromLatin1(field)); };
    // The change stamp is kept for save_staff and reset_staff_password, which both receive its
    // address.
    stamp_ = text("XGBJ").toLongLong();
    number_->setText(text("BH"));
    name_->setText(text("MC"));
    phone_->setText(text("DH"));
    mobile_->setText(text("SJ"));
    address_->setText(text("DZ"));
    email_->setText(text("EMAIL"));
    education_->setText(text("XL"));
    remark_->setPlainText(text("BZ"));
    base_pay_->setText(text("JBGZ"));
    // The category is set as edit text, so a stored category that is not in the list is still
    // shown.
    category_->setEditText(text("LB"));
    show_record_in_combo(QStringLiteral("jcxx"), department_, text("BMid"));
    // The scheme is matched on its ID in the item data and the post on its exact name; a value not
    // in the list gives index -1, meaning nothing is chosen.
    scheme_->setCurrentIndex(scheme_->findData(QVariant::fromValue<qint64>(id_value(text("TCID")))));
    post_->setCurrentIndex(post_->findText(text("ZW"), Qt::MatchExactly));
    set_date(birth_tick_, birth_date_, text("CSRQ"));
    set_date(hire_tick_, hire_date_, text("DZRQ"));
    const QString yes = QStringLiteral("真");
    // Each flag is ticked only for the stored text "真"; any other value, empty included, leaves it
    // unticked.
    has_left_->setChecked(text("XS") == yes);
    operator_->setChecked(text("CZY") == yes);
    handler_->setChecked(text("YWY") == yes);
    repairman_->setChecked(text("QXZID") == yes);
    // For a row with XT "1", the operator and left flags can't be changed.
    const bool system_person = text("XT") == QLatin1String("1");
    operator_->setEnabled(!system_person);
    has_left_->setEnabled(!system_person);
}

StaffRecord StaffEditWindow::form_record() const
{
    StaffRecord r;
    r.name = name_->text();
    r.category = category_->currentText();
    // An index of -1 gives an empty post, and likewise an empty department below, even if some
    // text shows, as after Delete.
    r.post = post_->currentIndex() < 0 ? QString() : post_->currentText();
    r.phone = phone_->text();
    r.mobile = mobile_->text();
    r.address = address_->text();
    r.email = email_->text();
    r.education = education_->text();
    r.remark = remark_->toPlainText();
    r.base_pay = base_pay_->text();
    // An unticked date is saved as empty text, whatever its box shows.
    r.hire_date = hire_tick_->isChecked() ? staff_date_text(hire_date_->date()) : QString();
    r.birth_date = birth_tick_->isChecked() ? staff_date_text(birth_date_->date()) : QString();
    r.department_id = chosen_record_id(department_);
    r.department_name = department_->currentIndex() < 0 ? QString() : department_->currentText();
    r.scheme_id = chosen_record_id(scheme_);
    r.operator_flag = operator_->isChecked();
    r.handler = handler_->isChecked();
    r.repairman = repairman_->isChecked();
    r.has_left = has_left_->isChecked();
    return r;
}

bool StaffEditWindow::save_staff_form()
{
    // The editor's own right, whoever opened it; its write checks it again.
    if (!window_rights_granted(QStringLiteral("StaffEditWindow"), tag_))
        return false;
    QString id = g_staff_edit_id;
    // id goes in as the edited row's ID, empty for a new one, and comes back as the saved row's
    // ID; save_staff also gets the number box and the stamp's address.
    if (!save_staff(form_record(), tag_, number_, id, &stamp_))
        return false;
    g_staff_edit_id = id;
    // The list window's row is refreshed only when that window is open, and the tag passed is the
    // one used for this save.
    if (StaffListWindow* list = StaffListWindow::instance())
        list->refresh_staff_row(id, tag_);
    show_message(QStringLiteral("保存成功"), QString(), PromptIcon::None, this);
    if (tag_ == QStringLiteral("新增"))
        tag_ = QStringLiteral("修改");  // a second 保存 edits the row just added
    // The saved values become the new baseline for cancelling.
    snapshot_.take(this);
    return true;
}

void StaffEditWindow::save_and_close()
{
    if (save_staff_form())
        accept();
}

void StaffEditWindow::save_and_new()
{
    if (!save_staff_form())
        return;
    clear_for_new();
    // The cleared form becomes the baseline, so it counts as unchanged until something is typed.
    snapshot_.take(this);
    name_->setFocus();  // the next member's name goes straight in
}

void StaffEditWindow::clear_for_new()
{
    // The scheme and the four flags stay as the last member had them; everything else is emptied
    // and a fresh number is drawn.
    set_date(hire_tick_, hire_date_, QString());
    set_date(birth_tick_, birth_date_, QString());
    for (QLineEdit* box : {name_, number_, phone_, mobile_, education_, email_, base_pay_, address_})
        box->clear();
    category_->setEditText(QString());
    remark_->clear();
    department_->setCurrentIndex(-1);
    post_->setCurrentIndex(-1);
    // With the ID cleared, the next save adds a new row instead of overwriting the one just saved.
    g_staff_edit_id.clear();
    number_->setText(next_document_number(kTable));
    tag_ = QStringLiteral("新增");
}

void StaffEditWindow::change_password()
{
    // Only the operator with ID "1" may change a password, and only for a row already saved.
    if (g_operator_id != QLatin1String("1") || !is_record_id(g_staff_edit_id))
        return;
    const std::optional<QString> typed = ask_input(QStringLiteral("修改密码！"), QStringLiteral("修改密码"), QString(), true, this);
    // Cancelling or leaving the first entry empty stops here; both entries then go to
    // reset_staff_password, and the success message shows only when it returns true.
    if (!typed || typed->trimmed().isEmpty())
        return;
    const std::optional<QString> again =
        ask_input(QStringLiteral("请再次输入新密码："), QStringLiteral("修改密码"), QString(), true, this);
    if (!again)
        return;
    if (reset_staff_password(g_staff_edit_id, *typed, *again, &stamp_))
        show_message(QStringLiteral("密码修改成功！"));
}

void StaffEditWindow::edit_schemes()
{
    // The current choice and every listed ID are remembered before module 1151 opens, because the
    // list is read again afterwards.
    const QVariant remembered = scheme_->currentData();
    QSet<qint64> before;
    for (int i = 0; i < scheme_->count(); ++i)
        before.insert(scheme_->itemData(i).toLongLong());
    open_module(QStringLiteral("1151"));
    fill_combo(QStringLiteral("tcgs"), scheme_, QStringLiteral("MC"), QStringLiteral("BH='0'"));
    // The remembered scheme is chosen again if it is still listed. Otherwise the new scheme found
    // last in the list wins: with IDs 1 and 2 before and 1, 2 and 5 after, 5 is chosen; with
    // nothing new, the box stays empty.
    int chosen = remembered.isValid() ? scheme_->findData(remembered) : -1;
    // Nothing chosen yet: the scheme just created is the one meant.
    if (chosen < 0)
        for (int i = scheme_->count() - 1; i >= 0; --i)
            if (!before.contains(scheme_->itemData(i).toLongLong())) {
                chosen = i;
                break;
            }
    scheme_->setCurrentIndex(chosen);
}

bool StaffEditWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The double click is consumed here and goes no further.
    if (watched == password_label_ && event->type() == QEvent::MouseButtonDblClick) {
        change_password();
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete
        && (watched == department_ || watched == post_ || watched == scheme_)) {
        // Delete empties the choice of department, post or scheme, which form_record then saves as
        // empty; the key goes no further.
        static_cast<QComboBox*>(watched)->setCurrentIndex(-1);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
