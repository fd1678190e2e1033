/*
 * Edits one brand, category or model record in a three-tab dialog. Only the tab matching
 * g_appliance_edit_table is enabled, and tag_ selects new or edit mode, with g_appliance_edit_id
 * naming the record. set_up_appliance_editor fills the combos, picks the page and either clears
 * the form or loads the record through show_record. Saving builds an ApplianceRecord with
 * form_record and hands it to the free save_appliance_record with a duplicate-code check. It then
 * writes the saved record into the open ApplianceCategoryWindow's list. Save-and-new switches tag_
 * and the ID to new mode and runs the setup again.
 */
#include "admin/appliance_model_edit_window.h"

#include "admin/appliance_category_window.h"
#include "admin/appliance_grid.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/pinyin.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/window_rights.h"
#include "documents/numbering.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Brands are listed ordered by SH descending, so those with the highest SH value come first.
const QString kBrandCondition = QStringLiteral("MC like '%%' ORDER BY SH DESC ");
// The dialog heights: the tall one is used only for the category page, which shows the parameter
// grid.
constexpr int kShortHeight = 225;
constexpr int kTallHeight = 424;

QLineEdit* line_edit(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// The short code box beside a combo box.
QLineEdit* code_edit(const QString& name, QWidget* parent)
{
    auto* e = line_edit(name, parent);
    e->setFixedWidth(90);
    return e;
}

// Keeps the initials box at the pinyin initials of the name.
void follow_initials(QLineEdit* name, QLineEdit* initials)
{
    // Each change to the name overwrites the initials, so initials typed by hand last only until
    // the next edit of the name.
    QObject::connect(name, &QLineEdit::textChanged, initials,
                     [initials](const QString& text) { initials->setText(pinyin_initials(text)); });
}

QComboBox* combo_box(const QString& name, QWidget* parent)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setMinimumWidth(150);
    return c;
}

// A page of label / control rows.
QGridLayout* form_layout(QWidget* page)
{
    auto* g = new QGridLayout(page);
    g->setContentsMargins(12, 10, 12, 6);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(5);
    g->setColumnStretch(1, 1);
    return g;
}

// Without an extra widget, the field spans columns 1 and 2, so every row lines up to the right
// edge.
void add_row(QGridLayout* g, int row, const QString& caption, QWidget* field, QWidget* extra = nullptr)
{
    g->addWidget(new QLabel(caption), row, 0);
    if (extra) {
        g->addWidget(field, row, 1);
        g->addWidget(extra, row, 2);
    } else {
        g->addWidget(field, row, 1, 1, 2);
    }
}

} // namespace

ApplianceModelEditWindow::ApplianceModelEditWindow(const QString& tag, QWidget* parent) : QDialog(parent), tag_(tag)
{
    setWindowTitle(QStringLiteral("电器资料编辑"));
    build();
    set_up_appliance_editor();
}

QWidget* ApplianceModelEditWindow::build_brand_page()
{
    auto* page = new QWidget;
    auto* g = form_layout(page);
    brand_code = line_edit(QStringLiteral("品牌编辑框_编号"), page);
    brand_name = line_edit(QStringLiteral("品牌编辑框_名称"), page);
    brand_initials = line_edit(QStringLiteral("品牌编辑框_首拼"), page);
    after_sales = new QCheckBox(page);
    after_sales->setObjectName(QStringLiteral("品牌选择框_售后"));
    partner = combo_box(QStringLiteral("品牌组合框_结算单位"), page);
    // The filter implements the key rule in eventFilter: any typing clears the partner.
    partner->installEventFilter(this);
    partner_pick_ = new QToolButton(page);
    partner_pick_->setObjectName(QStringLiteral("品牌按钮_结算单位"));
    partner_pick_->setText(QStringLiteral("…"));
    brand_remark = line_edit(QStringLiteral("品牌编辑框_备注"), page);
    add_row(g, 0, QStringLiteral("网点编号："), brand_code);
    add_row(g, 1, QStringLiteral("品牌名称："), brand_name);
    add_row(g, 2, QStringLiteral("首拼代码："), brand_initials);
    add_row(g, 3, QStringLiteral("售后品牌："), after_sales);
    add_row(g, 4, QStringLiteral("结算单位："), partner, partner_pick_);
    add_row(g, 5, QStringLiteral("备    注："), brand_remark);
    g->setRowStretch(6, 1);
    follow_initials(brand_name, brand_initials);
    connect(partner_pick_, &QToolButton::clicked, this, &ApplianceModelEditWindow::pick_partner);
    return page;
}

QWidget* ApplianceModelEditWindow::build_category_page()
{
    auto* page = new QWidget;
    auto* g = form_layout(page);
    category_code = line_edit(QStringLiteral("类别编辑框_编号"), page);
    category_name = line_edit(QStringLiteral("类别编辑框_名称"), page);
    category_initials = line_edit(QStringLiteral("类别编辑框_首拼"), page);
    category_brand = combo_box(QStringLiteral("类别组合框_品牌名"), page);
    category_brand_code = code_edit(QStringLiteral("类别编辑框_品牌号"), page);
    category_remark = line_edit(QStringLiteral("类别编辑框_备注"), page);
    add_row(g, 0, QStringLiteral("类别编号："), category_code);
    add_row(g, 1, QStringLiteral("类别名称："), category_name);
    add_row(g, 2, QStringLiteral("首拼代码："), category_initials);
    add_row(g, 3, QStringLiteral("厂家品牌："), category_brand, category_brand_code);
    add_row(g, 4, QStringLiteral("备    注："), category_remark);
    g->setRowStretch(5, 1);
    follow_initials(category_name, category_initials);
    // activated fires only on a user's choice, not on setCurrentIndex, so loading a record does
    // not move focus.
    connect(category_brand, &QComboBox::activated, this, &ApplianceModelEditWindow::brand_chosen_for_category);
    // Pressing Enter in the brand code box looks the brand up by its code.
    connect(category_brand_code, &QLineEdit::returnPressed, this,
            &ApplianceModelEditWindow::category_brand_code_entered);
    return page;
}

QWidget* ApplianceModelEditWindow::build_model_page()
{
    auto* page = new QWidget;
    auto* g = form_layout(page);
    model_code = line_edit(QStringLiteral("型号编辑框_编号"), page);
    model_name = line_edit(QStringLiteral("型号编辑框_型号"), page);
    model_brand = combo_box(QStringLiteral("型号组合框_品牌名"), page);
    model_brand_code = code_edit(QStringLiteral("型号编辑框_品牌号"), page);
    model_category = combo_box(QStringLiteral("型号组合框_类别名"), page);
    model_category_code = code_edit(QStringLiteral("型号编辑框_类别号"), page);
    model_remark = line_edit(QStringLiteral("型号编辑框_备注"), page);
    add_row(g, 0, QStringLiteral("编    号："), model_code);
    add_row(g, 1, QStringLiteral("型    号："), model_name);
    add_row(g, 2, QStringLiteral("厂家品牌："), model_brand, model_brand_code);
    add_row(g, 3, QStringLiteral("电器类别："), model_category, model_category_code);
    add_row(g, 4, QStringLiteral("备    注："), model_remark);
    g->setRowStretch(5, 1);
    connect(model_brand, &QComboBox::activated, this, &ApplianceModelEditWindow::brand_chosen_for_model);
    connect(model_category, &QComboBox::activated, this, &ApplianceModelEditWindow::category_chosen_for_model);
    return page;
}

void ApplianceModelEditWindow::build()
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSize(9);
    setFont(font);
    setMinimumWidth(470);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);

    auto* top = new QHBoxLayout;
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("选择夹1"));
    tabs_->addTab(build_brand_page(), QStringLiteral("品牌"));
    tabs_->addTab(build_category_page(), QStringLiteral("类别"));
    tabs_->addTab(build_model_page(), QStringLiteral("型号"));
    top->addWidget(tabs_, 1);
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 22, 0, 0);
    // The save buttons stand in a column to the right of the tabs.
    for (QPushButton* b : make_save_buttons(
             this, [this] { return save_and_close(); }, [this] { return save_and_new(); }))
        buttons->addWidget(b);
    buttons->addStretch(1);
    top->addLayout(buttons);
    outer->addLayout(top);

    // The parameter names of a category, seen only at the category's height.
    parameter_panel_ = new QWidget(this);
    parameter_panel_->setObjectName(QStringLiteral("外形框_参数"));
    auto* panel = new QHBoxLayout(parameter_panel_);
    panel->setContentsMargins(0, 0, 0, 0);
    parameters_ = new DataGrid(parameter_panel_);
    parameters_->setObjectName(QStringLiteral("高级表格_参数"));
    // The grid has a single editable column below the header row. The three empty rows give new
    // categories room to type names.
    set_up_grid(parameters_, 22, 1, {300}, {QStringLiteral("电器参数名称")});
    parameters_->horizontalHeader()->setStretchLastSection(true);
    parameters_->setSelectionBehavior(QAbstractItemView::SelectItems);
    for (int i = 0; i < 3; ++i)
        append_parameter_row();
    panel->addWidget(parameters_, 1);
    auto* row_buttons = new QVBoxLayout;
    // Each caption is paired with a member-function pointer, which is connected directly to the
    // button's clicked signal.
    const QList<QPair<QString, void (ApplianceModelEditWindow::*)()>> row_actions = {
        {QStringLiteral("新增行"), &ApplianceModelEditWindow::append_parameter_row},
        {QStringLiteral("插入行"), &ApplianceModelEditWindow::insert_parameter_row},
        {QStringLiteral("删除行"), &ApplianceModelEditWindow::delete_parameter_row}};
    for (const auto& [caption, handler] : row_actions) {
        auto* b = new QPushButton(caption, parameter_panel_);
        b->setObjectName(QStringLiteral("按钮_") + caption);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        row_buttons->addWidget(b);
    }
    row_buttons->addStretch(1);
    panel->addLayout(row_buttons);
    outer->addWidget(parameter_panel_, 1);

}

bool ApplianceModelEditWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Any key in the partner combo clears the partner; Tab still moves the
    // focus on.
    if (watched == partner && event->type() == QEvent::KeyPress) {
        // The partner is cleared even for Tab, before the key is checked.
        partner->setCurrentIndex(-1);
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true swallows the key so it never reaches the combo. Tab and Backtab return
        // false and still move the focus.
        return key != Qt::Key_Tab && key != Qt::Key_Backtab;
    }
    return QDialog::eventFilter(watched, event);
}

void ApplianceModelEditWindow::set_up_appliance_editor()
{
    fill_combo(QStringLiteral("dqpp"), category_brand, QStringLiteral("MC"), kBrandCondition);
    fill_combo(QStringLiteral("dqpp"), model_brand, QStringLiteral("MC"), kBrandCondition);
    fill_combo(QStringLiteral("dqlb"), model_category, QStringLiteral("MC"), QString());
    // The partners a factory settlement can settle with; each brand starts
    // with none chosen.
    fill_combo(QStringLiteral("khsj"), partner, QStringLiteral("MC"),
               QStringLiteral("ifnull(XS, '') <> '真' and DWLX in (select replace(MC, ' ', '') from klb "
                              "where SHWL like '%{往来业务类别:7%')"));
    // Every combo starts unselected, so a new record has no brand, category or partner until one
    // is chosen.
    for (QComboBox* c : {category_brand, model_brand, model_category, partner})
        c->setCurrentIndex(-1);

    const QString& table = g_appliance_edit_table;
    // "dqlb" selects page 1 and "dqxh" page 2. Anything else, including "dqpp" or an empty table,
    // selects the brand page 0.
    const int page = table == QLatin1String("dqlb") ? 1 : (table == QLatin1String("dqxh") ? 2 : 0);
    tabs_->setCurrentIndex(page);
    // Only the active page stays enabled, so the user cannot switch to another record type.
    for (int i = 0; i < tabs_->count(); ++i)
        tabs_->setTabEnabled(i, i == page);
    const QString captions[] = {QStringLiteral("厂家品牌"), QStringLiteral("电器类别"), QStringLiteral("电器型号")};
    setWindowTitle(captions[page]);
    parameter_panel_->setVisible(page == 1);
    setFixedHeight(page == 1 ? kTallHeight : kShortHeight);
    QLineEdit* code_boxes[] = {brand_code, category_code, model_code};
    code_boxes[page]->setFocus();

    // New mode clears the listed line edits and loads nothing from the database.
    if (tag_ == kModeNew) {
        for (QLineEdit* e : {brand_code, brand_name, category_code, category_name, model_code, model_name,
                             brand_initials, brand_remark, category_initials, category_remark})
            e->clear();
        return;
    }
    ApplianceRecord record;
    // When loading fails, an error box is shown and the fields stay as set above.
    if (!load_appliance_record(table, g_appliance_edit_id, record)) {
        show_db_error(QString(), QString());
        return;
    }
    show_record(record);
}

void ApplianceModelEditWindow::show_record(const ApplianceRecord& r)
{
    if (r.table == QLatin1String("dqpp")) {
        brand_code->setText(r.code);
        // The name is set before the initials, so the stored initials replace those
        // follow_initials derived from the name.
        brand_name->setText(r.name);
        brand_initials->setText(r.initials);
        after_sales->setChecked(r.after_sales);
        show_record_in_combo(QStringLiteral("khsj"), partner, r.partner_id);
        brand_remark->setText(r.remark);
    } else if (r.table == QLatin1String("dqlb")) {
        category_code->setText(r.code);
        category_name->setText(r.name);
        category_initials->setText(r.initials);
        category_remark->setText(r.remark);
        show_record_with_code(QStringLiteral("dqpp"), category_brand, category_brand_code, r.brand_id);
        // Only the header row is kept, then one editable row is added per stored name. Two names
        // give rows 1 and 2, and none leaves no data row.
        parameters_->setRowCount(1);
        for (const QString& name : r.parameters) {
            append_parameter_row();
            parameters_->set_cell_text(parameters_->last_row(), 0, name);
        }
    } else {
        model_code->setText(r.code);
        model_name->setText(r.name);
        model_remark->setText(r.remark);
        show_record_with_code(QStringLiteral("dqpp"), model_brand, model_brand_code, r.brand_id);
        show_record_with_code(QStringLiteral("dqlb"), model_category, model_category_code, r.category_id);
    }
}

ApplianceRecord ApplianceModelEditWindow::form_record() const
{
    ApplianceRecord r;
    r.table = g_appliance_edit_table;
    r.mode = tag_;
    r.id = g_appliance_edit_id;
    // Only the fields of the current table's page are read. The record's other fields keep their
    // defaults.
    if (r.table == QLatin1String("dqpp")) {
        r.code = brand_code->text();
        r.name = brand_name->text();
        r.initials = brand_initials->text();
        r.remark = brand_remark->text();
        r.after_sales = after_sales->isChecked();
        r.partner_id = chosen_record_id(partner);
    } else if (r.table == QLatin1String("dqlb")) {
        r.code = category_code->text();
        r.name = category_name->text();
        r.initials = category_initials->text();
        r.remark = category_remark->text();
        r.brand_id = chosen_record_id(category_brand);
        // Every data row goes in, in grid order, blank rows included.
        for (int row = 1; row < parameters_->rowCount(); ++row)
            r.parameters << parameters_->cell_text(row, 0);
    } else {
        r.code = model_code->text();
        r.name = model_name->text();
        r.remark = model_remark->text();
        r.brand_id = chosen_record_id(model_brand);
        r.category_id = chosen_record_id(model_category);
    }
    return r;
}

bool ApplianceModelEditWindow::save_appliance_record()
{
    // The editor's own right, whoever opened it; its write checks it again.
    if (!window_rights_granted(QStringLiteral("ApplianceModelEditWindow"), tag_))
        return false;
    ApplianceRecord record = form_record();
    // The candidate code is written into the model code box so number_is_duplicate can check, and
    // possibly change, the box. The box text is then passed back through the reference.
    const auto model_code_taken = [this](QString& code) {
        model_code->setText(code);
        const bool taken = number_is_duplicate(QStringLiteral("dqxh"), QStringLiteral("BH"), model_code,
                                               g_appliance_edit_id);
        code = model_code->text();
        return taken;
    };
    // The leading :: calls the free function of the same name, not this member.
    const bool saved = ::save_appliance_record(record, model_code_taken);
    // A derived code stays in the form, whether or not the save went through.
    if (record.table == QLatin1String("dqpp"))
        brand_code->setText(record.code);
    else if (record.table == QLatin1String("dqlb"))
        category_code->setText(record.code);
    if (!saved)
        return false;
    // The stored ID is updated so that refresh_list_row and any later save use the saved record's
    // ID.
    g_appliance_edit_id = record.id;
    refresh_list_row(record);
    return true;
}

void ApplianceModelEditWindow::refresh_list_row(const ApplianceRecord& record)
{
    ApplianceCategoryWindow* window = ApplianceCategoryWindow::open_instance();
    // The row is written only while the list window is open and showing this same table. Otherwise
    // the list keeps its rows.
    if (!window || window->table_key() != record.table)
        return;
    QStringList fields;
    // The leading ID fills the "No" column and the trailing ID fills the hidden column current_id
    // reads. Models also show their brand and category names.
    if (record.table == QLatin1String("dqpp"))
        fields = {QStringLiteral("ID"), QStringLiteral("BH"), QStringLiteral("MC"), QStringLiteral("SPYM"),
                  QStringLiteral("BZ"), QStringLiteral("SH"), QStringLiteral("ID")};
    else if (record.table == QLatin1String("dqlb"))
        fields = {QStringLiteral("ID"), QStringLiteral("BH"), QStringLiteral("MC"), QStringLiteral("SPYM"),
                  QStringLiteral("BZ"), QStringLiteral("ID")};
    else
        fields = {QStringLiteral("ID"),   QStringLiteral("BH"),   QStringLiteral("MC"),
                  QStringLiteral("SPYM"), QStringLiteral("BZ"),   QStringLiteral("PPID"),
                  QStringLiteral("LBID"), QStringLiteral("ID")};
    // tag_ is still the mode of this save: a new record is inserted at the top, and an edited one
    // overwrites the current row.
    put_record_into_grid_row(record.table, window->list(), fields, record.id, tag_);
}

bool ApplianceModelEditWindow::save_and_close()
{
    if (!save_appliance_record())
        return false;
    // The dialog closes only after a successful save. A failed save leaves it open with its
    // fields.
    accept();
    return true;
}

bool ApplianceModelEditWindow::save_and_new()
{
    if (!save_appliance_record())
        return false;
    // Switching to new mode comes after the save, so refresh_list_row has already used the old
    // mode.
    tag_ = kModeNew;
    g_appliance_edit_id.clear();
    set_up_appliance_editor();
    return true;
}

void ApplianceModelEditWindow::brand_chosen_for_category()
{
    // After a brand is chosen its code is shown, and focus moves to the next field to fill.
    show_code_of_choice(QStringLiteral("dqpp"), category_brand, category_brand_code);
    category_code->setFocus();
}

void ApplianceModelEditWindow::brand_chosen_for_model()
{
    show_code_of_choice(QStringLiteral("dqpp"), model_brand, model_brand_code);
    model_category_code->setFocus();
}

void ApplianceModelEditWindow::category_chosen_for_model()
{
    show_code_of_choice(QStringLiteral("dqlb"), model_category, model_category_code);
    model_code->setFocus();
}

void ApplianceModelEditWindow::category_brand_code_entered()
{
    // A code matching no brand or several brands leaves the combo empty.
    select_record_by_code(QStringLiteral("dqpp"), category_brand, category_brand_code->text());
    category_code->setFocus();
}

void ApplianceModelEditWindow::pick_partner()
{
    const QString id = run_picker(QStringLiteral("khsj"));
    // An empty ID from the picker leaves the partner as it was.
    if (!id.isEmpty())
        show_record_in_combo(QStringLiteral("khsj"), partner, id);
}

void ApplianceModelEditWindow::append_parameter_row()
{
    const int row = parameters_->append_row();
    // A new row's only cell is made editable. Rows added any other way follow the grid's own
    // read-only state.
    parameters_->set_read_only(row, 0, row, 0, false);
}

void ApplianceModelEditWindow::insert_parameter_row()
{
    const int current = parameters_->currentRow();
    // The new row takes the index of the row above the current one; where that
    // is the header row it is appended instead.
    if (current < 1 || current - 1 < 1) {
        append_parameter_row();
        return;
    }
    parameters_->insertRow(current - 1);
    parameters_->set_read_only(current - 1, 0, current - 1, 0, false);
}

void ApplianceModelEditWindow::delete_parameter_row()
{
    const int current = parameters_->currentRow();
    // The header row 0 and the no-row case -1 are never removed.
    if (current >= 1)
        parameters_->removeRow(current);
}
