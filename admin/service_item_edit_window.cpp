/*
 * The editor dialog for one service item or repair phrase. The constructor builds the form and
 * then fills it; in mode 修改 it also loads the item whose ID is in g_service_item_edit_id. Brand
 * and category each pair a combo with a code box, and the two are kept in step both ways: a combo
 * choice shows its code, and an entered code selects the combo item. Each save first checks the
 * editor's right, then gathers the form into a ServiceItemRecord, writes it through the records
 * layer and refreshes the matching row of an open ServiceItemWindow.
 */
#include "admin/service_item_edit_window.h"

#include "admin/appliance_grid.h"
#include "admin/service_item_window.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/stored_records.h"
#include "app_frame/window_rights.h"
#include "storage/database.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


ServiceItemEditWindow::ServiceItemEditWindow(const QString& tag, QWidget* parent) : QDialog(parent), tag_(tag)
{
    setWindowTitle(QStringLiteral("安装维修项目编辑"));
    // build must run before the setup, because the setup fills and reads the widgets that build
    // creates.
    build();
    set_up_service_item_editor();
}

void ServiceItemEditWindow::build()
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSize(9);
    setFont(font);
    setMinimumWidth(440);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 10);
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(6);
    auto edit = [this](const QString& object_name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(object_name);
        return e;
    };
    code = edit(QStringLiteral("编辑框_代码"));
    name = edit(QStringLiteral("编辑框_名称"));
    remark = edit(QStringLiteral("编辑框_备注"));
    brand = new QComboBox(this);
    brand->setObjectName(QStringLiteral("品牌组合框"));
    category = new QComboBox(this);
    category->setObjectName(QStringLiteral("类别组合框"));
    brand_code = edit(QStringLiteral("厂拼编辑框"));
    category_code = edit(QStringLiteral("编辑框2"));
    for (QLineEdit* e : {brand_code, category_code})
        e->setFixedWidth(90);
    g->addWidget(new QLabel(QStringLiteral("代    码：")), 0, 0);
    g->addWidget(code, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("项目名称：")), 1, 0);
    g->addWidget(name, 1, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("品牌厂家：")), 2, 0);
    g->addWidget(brand, 2, 1);
    g->addWidget(brand_code, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("类别名称：")), 3, 0);
    g->addWidget(category, 3, 1);
    g->addWidget(category_code, 3, 2);
    g->addWidget(new QLabel(QStringLiteral("备    注：")), 4, 0);
    g->addWidget(remark, 4, 1, 1, 2);
    g->setColumnStretch(1, 1);
    outer->addLayout(g);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Both buttons' callbacks return whether the save went through, and each save re-reads the
    // whole form.
    for (QPushButton* b : make_save_buttons(
             this, [this] { return save_and_close(); }, [this] { return save_and_new(); }))
        buttons->addWidget(b);
    outer->addLayout(buttons);

    connect(brand, &QComboBox::activated, this, &ServiceItemEditWindow::brand_chosen);
    connect(category, &QComboBox::activated, this, &ServiceItemEditWindow::category_chosen);
    connect(brand_code, &QLineEdit::returnPressed, this, &ServiceItemEditWindow::brand_code_entered);
    connect(category_code, &QLineEdit::returnPressed, this, &ServiceItemEditWindow::category_code_entered);
}

void ServiceItemEditWindow::set_up_service_item_editor()
{
    // The brand list's clause orders brands by SH descending; the category list is filled with no
    // condition.
    fill_combo(QStringLiteral("dqpp"), brand, QStringLiteral("MC"), QStringLiteral("MC like '%%' ORDER BY SH DESC "));
    fill_combo(QStringLiteral("dqlb"), category, QStringLiteral("MC"), QString());
    // Index -1 leaves no brand or category chosen, so a new item has neither unless the user picks
    // one.
    brand->setCurrentIndex(-1);
    category->setCurrentIndex(-1);
    for (QLineEdit* e : {code, name, remark})
        e->clear();
    code->setFocus();
    // Only mode 修改 reads a stored item; a new item stops here with empty fields and the focus on
    // the code box.
    if (tag_ != kModeEdit)
        return;
    ServiceItemRecord r;
    // On a failed read the error box is shown and the form keeps the empty values set above.
    if (!load_service_item(g_service_item_edit_id, r)) {
        show_db_error(QStringLiteral("wxxm"), QStringLiteral("数据查询出错啦！"));
        return;
    }
    code->setText(r.code);
    name->setText(r.name);
    remark->setText(r.remark);
    // Each call selects the stored ID in the combo and writes that record's code into the box
    // beside it.
    show_record_with_code(QStringLiteral("dqpp"), brand, brand_code, r.brand_id);
    show_record_with_code(QStringLiteral("dqlb"), category, category_code, r.category_id);
}

ServiceItemRecord ServiceItemEditWindow::form_record() const
{
    ServiceItemRecord r;
    r.mode = tag_;
    r.id = g_service_item_edit_id;
    // The class comes from the list window when one is open and is otherwise left empty; only an
    // insert writes it.
    if (ServiceItemWindow* window = ServiceItemWindow::open_instance())
        r.class_code = window->class_code();
    r.code = code->text();
    r.name = name->text();
    r.remark = remark->text();
    r.brand_id = chosen_record_id(brand);
    r.category_id = chosen_record_id(category);
    return r;
}

bool ServiceItemEditWindow::save_service_item()
{
    // The editor's own right, whoever opened it; its write checks it again.
    if (!window_rights_granted(QStringLiteral("ServiceItemEditWindow"), tag_))
        return false;
    // The form is read only after the rights check has passed.
    ServiceItemRecord r = form_record();
    // This is the free function of the records layer. It shows its own message on failure, and for
    // an insert it stores the new row's ID in r.id.
    if (!::save_service_item(r))
        return false;
    // After an insert the global now holds the new row's ID, not the empty one it had before.
    g_service_item_edit_id = r.id;
    // The columns match the order query_service_items gives the list rows. The mode is passed
    // along together with the row's ID.
    if (ServiceItemWindow* window = ServiceItemWindow::open_instance())
        put_record_into_grid_row(QStringLiteral("wxxm"), window->list(),
                                 {QStringLiteral("BH"), QStringLiteral("MC"), QStringLiteral("LBID"),
                                  QStringLiteral("BZ"), QStringLiteral("ID")},
                                 r.id, tag_);
    return true;
}

bool ServiceItemEditWindow::save_and_close()
{
    if (!save_service_item())
        return false;
    // The dialog closes only after a successful save; on failure it stays open and keeps what was
    // typed.
    accept();
    return true;
}

bool ServiceItemEditWindow::save_and_new()
{
    if (!save_service_item())
        return false;
    // The ID is cleared and the mode set to 新增 before the refill, because the setup reads tag_. In
    // mode 修改 it would load the saved item again, and a later save would overwrite it.
    g_service_item_edit_id.clear();
    tag_ = kModeNew;
    set_up_service_item_editor();
    return true;
}

void ServiceItemEditWindow::brand_chosen()
{
    show_code_of_choice(QStringLiteral("dqpp"), brand, brand_code);
    // Focus moves from brand to category code to item code, so keyboard entry goes around the form
    // in order.
    category_code->setFocus();
}

void ServiceItemEditWindow::category_chosen()
{
    show_code_of_choice(QStringLiteral("dqlb"), category, category_code);
    code->setFocus();
}

void ServiceItemEditWindow::brand_code_entered()
{
    // Typing a code and pressing Enter selects the matching record in the combo.
    select_record_by_code(QStringLiteral("dqpp"), brand, brand_code->text());
    category_code->setFocus();
}

void ServiceItemEditWindow::category_code_entered()
{
    select_record_by_code(QStringLiteral("dqlb"), category, category_code->text());
    code->setFocus();
}
