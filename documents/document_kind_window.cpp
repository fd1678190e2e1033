/*
 * Edits one row of the klb table of document kinds: its prefix, name, stock direction, number
 * pattern with its counting period, and the flags kept in the SHWL settings text. The constructor
 * builds three panels and the advanced menu. load_document_kind_form then fills them from the row
 * g_document_kind_edit_id names, unless the tag is "新增". save_document_kind checks the name and
 * prefix against every other row and writes the row inside a checked transaction, a new row
 * getting the lowest free kind ID. It then refreshes the current row of the kind list grid
 * registered through set_document_kind_list.
 */
#include "documents/document_kind_window.h"

#include "app_frame/data_grid.h"
#include "app_frame/module_registry.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/kind_settings.h"
#include "documents/numbering.h"
#include "storage/database.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString kNew = QStringLiteral("新增");

// Set by set_document_kind_list; as a QPointer it reads null once the grid is destroyed, and save
// then skips the refresh.
QPointer<DataGrid>& kind_list()
{
    static QPointer<DataGrid> grid;
    return grid;
}

// The text the XS column stores for the enabled flag.
QString flag(bool on)
{
    return on ? QStringLiteral("真") : QStringLiteral("假");
}

// A control named after its caption, so tests and screenshots find it.
template <typename T>
T* named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QComboBox* list_box(const QString& name, const QStringList& items, bool editable, QWidget* parent)
{
    auto* box = named(new QComboBox(parent), name);
    box->setEditable(editable);
    box->addItems(items);
    // Starts with nothing selected; the caller chooses a default where it wants one.
    box->setCurrentIndex(-1);
    return box;
}

QComboBox* entry_list(const QString& name, const QList<KindListEntry>& entries, QWidget* parent)
{
    // Each entry keeps its code as item data, which selected_code and select_code read as an
    // integer.
    auto* box = named(new QComboBox(parent), name);
    for (const KindListEntry& e : entries)
        box->addItem(e.text, e.code);
    box->setCurrentIndex(-1);
    return box;
}

QStringList entry_texts(const QList<KindListEntry>& entries)
{
    QStringList texts;
    for (const KindListEntry& e : entries)
        texts << e.text;
    return texts;
}

// A numbering list shows a stored part: its entry when it has one, else the text.
void show_part(QComboBox* box, const QString& part)
{
    // The three pattern lists are editable, so a stored part that is not among the items is still
    // shown as typed text.
    const int i = box->findText(part);
    if (i >= 0)
        box->setCurrentIndex(i);
    else
        box->setEditText(part);
}

// The text right after "{key:" in the settings, at most `length` characters.
QString setting_after(const QString& settings, const QString& key, int length)
{
    // Example: settings containing "{保存表:2}" with key "保存表" and length 1 give "2"; a missing key
    // gives empty text.
    const QString head = QLatin1Char('{') + key + QLatin1Char(':');
    const int at = settings.indexOf(head);
    return at < 0 ? QString() : settings.mid(at + head.size(), length);
}

bool has_true_setting(const QString& settings, const QString& key)
{
    // Only the exact form "{key:真}" counts as on; any other value or a missing key reads as off.
    return settings.contains(QLatin1Char('{') + key + QStringLiteral(":真}"));
}

// The entry whose item data equals the code text; no match leaves no selection.
void select_code(QComboBox* box, const QString& code)
{
    for (int i = 0; i < box->count(); ++i)
        if (QString::number(box->itemData(i).toInt()) == code) {
            box->setCurrentIndex(i);
            return;
        }
    box->setCurrentIndex(-1);
}

void select_position(QComboBox* box, const QString& digit)
{
    bool ok = false;
    const int position = digit.toInt(&ok);
    // Example: "2" selects the third entry; text that is not a number, or a position past the end,
    // leaves no selection.
    box->setCurrentIndex(ok && position < box->count() ? position : -1);
}

int selected_code(const QComboBox* box)
{
    // -1 stands for no selection, whatever the item data holds.
    return box->currentIndex() < 0 ? -1 : box->currentData().toInt();
}

QFrame* panel(const QString& heading, QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    layout->addWidget(new QLabel(heading, frame));
    return frame;
}

} // namespace

DocumentKindWindow::DocumentKindWindow(const QString& tag, QWidget* parent) : QDialog(parent), tag_(tag)
{
    setObjectName(QStringLiteral("DocumentKindWindow"));
    setWindowTitle(QStringLiteral("单据类型设置"));

    // Basic properties.
    auto* basic = panel(QStringLiteral("  基本属性"), this);
    prefix_ = named(new QLineEdit(basic), QStringLiteral("单据前缀"));
    name_ = named(new QLineEdit(basic), QStringLiteral("单据名称"));
    direction_ = list_box(QStringLiteral("进出方向"), {QStringLiteral("进"), QStringLiteral("出")}, false, basic);
    // A new kind defaults to "进"; loading an existing row sets it from FX.
    direction_->setCurrentIndex(0);
    auto* basic_grid = new QGridLayout;
    basic_grid->addWidget(new QLabel(QStringLiteral("单据前缀"), basic), 0, 0);
    basic_grid->addWidget(prefix_, 0, 1);
    basic_grid->addWidget(new QLabel(QStringLiteral("单据名称"), basic), 0, 2);
    basic_grid->addWidget(name_, 0, 3);
    basic_grid->addWidget(new QLabel(QStringLiteral("进出方向"), basic), 0, 4);
    basic_grid->addWidget(direction_, 0, 5);
    static_cast<QVBoxLayout*>(basic->layout())->addLayout(basic_grid);

    // Numbering.
    auto* numbering = panel(QStringLiteral("  自定义单据编号(单据生成后就不要修改，防止单据混乱)"), this);
    // The empty last item lets a pattern leave this part out.
    date_part_ = list_box(QStringLiteral("编码方式"),
                          {QStringLiteral("YYYY-MM-DD"), QStringLiteral("YYYYMMDD"), QStringLiteral("YY-MM-DD"),
                           QStringLiteral("YYMMDD"), QStringLiteral("YYYYMD"), QStringLiteral("YYMD"), QString()},
                          true, numbering);
    separator_ = list_box(QStringLiteral("分割符号"),
                          {QStringLiteral("-"), QStringLiteral("/"), QStringLiteral(":"), QString(), QString()}, true,
                          numbering);
    counter_ = list_box(QStringLiteral("显示位数"),
                        {QStringLiteral("[00]"), QStringLiteral("[OOO]"), QStringLiteral("[0000]"),
                         QStringLiteral("[OOOOO]"), QStringLiteral("[000000]"), QStringLiteral("[0000000]"), QString()},
                        true, numbering);
    period_single_ = named(new QRadioButton(QStringLiteral("统一编号"), numbering), QStringLiteral("统一编号"));
    period_year_ = named(new QRadioButton(QStringLiteral("按年"), numbering), QStringLiteral("按年"));
    period_month_ = named(new QRadioButton(QStringLiteral("按月"), numbering), QStringLiteral("按月"));
    period_day_ = named(new QRadioButton(QStringLiteral("按日"), numbering), QStringLiteral("按日"));
    // The button groups keep the period choice, and the new/old part choice, to one checked button
    // each.
    auto* periods = new QButtonGroup(this);
    for (QRadioButton* b : {period_single_, period_year_, period_month_, period_day_})
        periods->addButton(b);
    preview_ = named(new QLineEdit(numbering), QStringLiteral("显示例子"));
    number_locked_ = named(new QCheckBox(QStringLiteral("自动生成单号，单号不允许更改"), numbering),
                           QStringLiteral("自动生成单号，单号不允许更改"));
    advanced_ = named(new QPushButton(QStringLiteral("高级"), numbering), QStringLiteral("高级"));
    auto* numbering_grid = new QGridLayout;
    numbering_grid->addWidget(new QLabel(QStringLiteral("编码方式"), numbering), 0, 0);
    numbering_grid->addWidget(date_part_, 0, 1);
    numbering_grid->addWidget(new QLabel(QStringLiteral("分割符号"), numbering), 0, 2);
    numbering_grid->addWidget(separator_, 0, 3);
    numbering_grid->addWidget(new QLabel(QStringLiteral("显示位数"), numbering), 0, 4);
    numbering_grid->addWidget(counter_, 0, 5);
    auto* period_row = new QHBoxLayout;
    for (QRadioButton* b : {period_single_, period_year_, period_month_, period_day_})
        period_row->addWidget(b);
    numbering_grid->addLayout(period_row, 1, 0, 1, 6);
    numbering_grid->addWidget(new QLabel(QStringLiteral("显示例子"), numbering), 2, 0);
    numbering_grid->addWidget(preview_, 2, 1, 1, 3);
    numbering_grid->addWidget(advanced_, 2, 5);
    numbering_grid->addWidget(number_locked_, 3, 0, 1, 6);
    static_cast<QVBoxLayout*>(numbering->layout())->addLayout(numbering_grid);

    // Other settings.
    auto* other = panel(QStringLiteral("  其它设置(生成单据后不能再修改。)"), this);
    counts_quantity_ = named(new QCheckBox(QStringLiteral("计算库存数量"), other), QStringLiteral("计算库存数量"));
    counts_cost_ = named(new QCheckBox(QStringLiteral("计算库存成本"), other), QStringLiteral("计算库存成本"));
    posts_account_ = named(new QCheckBox(QStringLiteral("核算帐户金额"), other), QStringLiteral("核算帐户金额"));
    empty_warehouse_ = named(new QCheckBox(QStringLiteral("禁止零仓库出仓"), other), QStringLiteral("禁止零仓库出仓"));
    new_part_ = named(new QRadioButton(QStringLiteral("新件"), other), QStringLiteral("新件"));
    old_part_ = named(new QRadioButton(QStringLiteral("旧件"), other), QStringLiteral("旧件"));
    auto* ages = new QButtonGroup(this);
    ages->addButton(new_part_);
    ages->addButton(old_part_);
    auto* party_group = named(new QGroupBox(QStringLiteral("往来应收应付"), other), QStringLiteral("往来应收应付"));
    category_ = entry_list(QStringLiteral("往来单据类型"), {}, party_group);
    counterparty_ = entry_list(QStringLiteral("往来单位"), counterparty_kinds(), party_group);
    auto* party_row = new QHBoxLayout(party_group);
    party_row->addWidget(new QLabel(QStringLiteral("往来单据类型："), party_group));
    party_row->addWidget(category_);
    party_row->addWidget(counterparty_);
    auto* stock_group = named(new QGroupBox(QStringLiteral("更新库存"), other), QStringLiteral("更新库存"));
    stock_table_ = list_box(QStringLiteral("保存表"), entry_texts(stock_table_codes()), false, stock_group);
    linked_table_ = list_box(QStringLiteral("联动表"), entry_texts(stock_table_codes()), false, stock_group);
    auto* stock_row = new QHBoxLayout(stock_group);
    stock_row->addWidget(new QLabel(QStringLiteral("保存表"), stock_group));
    stock_row->addWidget(stock_table_);
    stock_row->addWidget(new QLabel(QStringLiteral("联动表"), stock_group));
    stock_row->addWidget(linked_table_);
    auto* other_grid = new QGridLayout;
    other_grid->addWidget(counts_quantity_, 0, 0);
    other_grid->addWidget(counts_cost_, 0, 1);
    other_grid->addWidget(posts_account_, 0, 2);
    other_grid->addWidget(empty_warehouse_, 0, 3);
    other_grid->addWidget(new_part_, 1, 0);
    other_grid->addWidget(old_part_, 1, 1);
    other_grid->addWidget(party_group, 2, 0, 1, 4);
    other_grid->addWidget(stock_group, 3, 0, 1, 4);
    static_cast<QVBoxLayout*>(other->layout())->addLayout(other_grid);

    enabled_ = named(new QCheckBox(QStringLiteral("启用这种单据"), this), QStringLiteral("启用这种单据"));
    audit_on_save_ = named(new QCheckBox(QStringLiteral("保存时，默认自动审核"), this),
                           QStringLiteral("保存时，默认自动审核"));
    auto* ok = named(new QPushButton(QStringLiteral("确定"), this), QStringLiteral("确定"));
    auto* cancel = named(new QPushButton(QStringLiteral("取消"), this), QStringLiteral("取消"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(enabled_);
    bottom->addWidget(audit_on_save_);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(basic);
    layout->addWidget(numbering);
    layout->addWidget(other);
    layout->addLayout(bottom);

    // The advanced menu holds the counter reset, the apply-to-all prompt and the two column layout
    // entries.
    advanced_menu_ = named(new QMenu(this), QStringLiteral("高级菜单"));
    connect(advanced_menu_->addAction(QStringLiteral("编号计数器复位")), &QAction::triggered, this,
            &DocumentKindWindow::reset_number_counter);
    connect(advanced_menu_->addAction(QStringLiteral("将规则应用到所有单据")), &QAction::triggered, this,
            &DocumentKindWindow::apply_numbering_to_all_kinds);
    advanced_menu_->addSeparator();
    // "@" and "$" are handed to the column layout dialog as the set marker, one per menu entry:
    // detail grid columns and price display.
    connect(advanced_menu_->addAction(QStringLiteral("明细表格显示列设置")), &QAction::triggered, this,
            [this] { open_column_layout(QStringLiteral("@")); });
    connect(advanced_menu_->addAction(QStringLiteral("单价显示方式设置")), &QAction::triggered, this,
            [this] { open_column_layout(QStringLiteral("$")); });

    connect(ok, &QPushButton::clicked, this, &DocumentKindWindow::save_document_kind);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(advanced_, &QPushButton::clicked, this, [this] { advanced_menu_->popup(QCursor::pos()); });

    // Loading runs before the pattern lists are connected, so filling them does not refresh the
    // preview once per change; the load refreshes it once at its end.
    load_document_kind_form();

    for (QComboBox* box : {date_part_, separator_, counter_})
        connect(box, &QComboBox::currentTextChanged, this, &DocumentKindWindow::refresh_number_preview);
}

void DocumentKindWindow::load_document_kind_form()
{
    category_->clear();
    for (const KindListEntry& e : business_categories())
        category_->addItem(e.text, e.code);
    category_->setCurrentIndex(-1);

    // These controls stay disabled for new and existing kinds alike; the values loaded into them
    // are the ones save writes back.
    for (QWidget* w : std::initializer_list<QWidget*>{counts_quantity_, counts_cost_, posts_account_, new_part_,
                                                      old_part_, category_, counterparty_, stock_table_,
                                                      linked_table_, direction_})
        w->setEnabled(false);

    RecordSet rs;
    // A new kind skips the read and keeps the empty form; an edit whose ID finds no row does the
    // same.
    if (tag_ != kNew && rs.open(QStringLiteral("select * from klb where ID=?"), {g_document_kind_edit_id})
        && rs.next()) {
        prefix_->setText(rs.text(QStringLiteral("DM")));
        name_->setText(rs.text(QStringLiteral("MC")));
        // A stored direction that is neither entry leaves the list empty.
        direction_->setCurrentIndex(direction_->findText(rs.text(QStringLiteral("FX"))));

        const QString period = rs.text(QStringLiteral("CD"));
        // CD: "1" yearly, "2" monthly, "3" daily. Anything else, including the empty text save
        // writes for a single sequence, checks 统一编号.
        if (period == QStringLiteral("1"))
            period_year_->setChecked(true);
        else if (period == QStringLiteral("2"))
            period_month_->setChecked(true);
        else if (period == QStringLiteral("3"))
            period_day_->setChecked(true);
        else
            period_single_->setChecked(true);

        // FGF holds the three pattern parts joined by "|", e.g. "YYYYMMDD|-|[0000]"; with fewer
        // than three parts, the lists keep their empty selection.
        const QStringList parts = rs.text(QStringLiteral("FGF")).split(QLatin1Char('|'));
        if (parts.size() >= 3) {
            show_part(date_part_, parts.at(0));
            show_part(separator_, parts.at(1));
            show_part(counter_, parts.at(2));
        }

        // SHWL is read as "{key:value}" entries. Having no 旧件 flag checks 新件, so after a load one
        // of the two is always checked.
        const QString settings = rs.text(QStringLiteral("SHWL"));
        audit_on_save_->setChecked(has_true_setting(settings, QStringLiteral("保存自动审核")));
        counts_quantity_->setChecked(has_true_setting(settings, QStringLiteral("核算数量")));
        posts_account_->setChecked(has_true_setting(settings, QStringLiteral("核算账户金额")));
        counts_cost_->setChecked(has_true_setting(settings, QStringLiteral("核算成本")));
        number_locked_->setChecked(has_true_setting(settings, QStringLiteral("单号不能修改")));
        enabled_->setChecked(has_true_setting(settings, QStringLiteral("启用单据")));
        empty_warehouse_->setChecked(has_true_setting(settings, QStringLiteral("禁止零仓库出仓")));
        (has_true_setting(settings, QStringLiteral("旧件")) ? old_part_ : new_part_)->setChecked(true);

        // Both stock tables are stored as a one-digit position into the stock_table_codes list.
        // The partner settings are codes matched against the lists' item data: four characters for
        // the category and one for the counterparty.
        select_position(stock_table_, setting_after(settings, QStringLiteral("保存表"), 1));
        select_position(linked_table_, setting_after(settings, QStringLiteral("联动表"), 1));
        select_code(category_, setting_after(settings, QStringLiteral("往来业务类别"), 4));
        select_code(counterparty_, setting_after(settings, QStringLiteral("往来单位"), 1));
    }
    refresh_number_preview();
}

void DocumentKindWindow::refresh_number_preview()
{
    QString pattern = date_part_->currentText() + separator_->currentText() + counter_->currentText();
    // The preview expands the joined pattern with the current prefix and a counter of 0.
    preview_->setText(expand_number_pattern(pattern, prefix_->text(), 0));
}

bool DocumentKindWindow::save_document_kind()
{
    // own_id excludes the edited row itself, so saving a kind with its name and prefix unchanged
    // does not clash with itself.
    const QString own_id = sql_text(g_document_kind_edit_id);
    // The ID column: any other row found counts, whatever its name holds.
    QString condition = QStringLiteral("MC =") + sql_text(name_->text()) + QStringLiteral(" and ID <>") + own_id;
    // Any other row with the same name blocks the save before anything is written; the prefix
    // check below works the same way.
    if (!read_field_value(QStringLiteral("klb"), QStringLiteral("ID"), condition).isEmpty()) {
        show_message(QStringLiteral("单据名称不能重复！"));
        return false;
    }
    condition = QStringLiteral("DM =") + sql_text(prefix_->text()) + QStringLiteral(" and ID <>") + own_id;
    if (!read_field_value(QStringLiteral("klb"), QStringLiteral("ID"), condition).isEmpty()) {
        show_message(QStringLiteral("单据前缀不能重复！"));
        return false;
    }

    // When no period button is checked, or when 统一编号 is, CD is written as empty text, which load
    // reads back as 统一编号.
    QString period;
    if (period_year_->isChecked())
        period = QStringLiteral("1");
    else if (period_month_->isChecked())
        period = QStringLiteral("2");
    else if (period_day_->isChecked())
        period = QStringLiteral("3");
    const QString date_part = date_part_->currentText();
    const QString separator = separator_->currentText();
    const QString counter = counter_->currentText();

    KindSettings settings;
    settings.name = name_->text();
    settings.stock_direction = direction_->currentText();
    settings.counts_quantity = counts_quantity_->isChecked();
    settings.old_part = old_part_->isChecked();
    settings.counts_cost = counts_cost_->isChecked();
    settings.posts_account_amounts = posts_account_->isChecked();
    settings.no_issue_from_empty_warehouse = empty_warehouse_->isChecked();
    settings.business_category = selected_code(category_);
    settings.counterparty = selected_code(counterparty_);
    settings.stock_table = stock_table_->currentIndex();
    settings.linked_table = linked_table_->currentIndex();
    settings.enabled = enabled_->isChecked();
    settings.audit_on_save = audit_on_save_->isChecked();
    settings.number_locked = number_locked_->isChecked();

    const bool is_new = tag_ == kNew;
    // BMFS keeps the joined pattern for expansion, and FGF keeps the same parts separated so load
    // can restore each list. For example, "YYYYMMDD", "-" and "[0000]" give "YYYYMMDD-[0000]" and
    // "YYYYMMDD|-|[0000]".
    FieldValues values{
        {QStringLiteral("MC"), name_->text()},
        {QStringLiteral("DM"), prefix_->text()},
        {QStringLiteral("CD"), period},
        {QStringLiteral("BMFS"), date_part + separator + counter},
        {QStringLiteral("FGF"), date_part + QLatin1Char('|') + separator + QLatin1Char('|') + counter},
        {QStringLiteral("FX"), direction_->currentText()},
        {QStringLiteral("SHWL"), settings.text()},
        {QStringLiteral("XS"), flag(enabled_->isChecked())},
    };
    // XT is set only on insert; an update leaves the stored value untouched.
    if (is_new)
        values.append({QStringLiteral("XT"), QStringLiteral("1")});

    const QString failure = is_new ? QStringLiteral("数据新增出错啦！") : QStringLiteral("数据更新出错啦！");
    // A false return from the callback fails the transaction with the insert or update message
    // chosen above.
    const bool saved = run_checked_transaction(QStringLiteral("klb"), failure, [&] {
        if (is_new) {
            // The rights of a kind are built from its ID, which must stay below 100.
            int free_id = 0;
            // The free ID is looked up inside the same transaction as the insert that uses it.
            if (!lowest_free_kind_id(free_id))
                return show_db_error(QStringLiteral("klb"), QStringLiteral("数据查询出错啦！"));
            // Zero means every ID up to kHighestDocumentKindId is taken.
            if (free_id == 0) {
                show_message(QStringLiteral("单据类型已满（最多") + QString::number(kHighestDocumentKindId)
                             + QStringLiteral("种），不能再新增！"));
                return false;
            }
            // ID goes first in the column list of an insert; an update passes the edited ID as the
            // key instead.
            values.prepend({QStringLiteral("ID"), free_id});
        }
        return save_record(QStringLiteral("klb"), values, is_new ? QString() : g_document_kind_edit_id);
    });
    if (!saved)
        return false;

    show_message(QStringLiteral("保存成功"));
    // The list grid's row is refreshed only while that grid still exists.
    if (DataGrid* grid = kind_list())
        refresh_document_kind_list_row(grid);
    accept();
    return true;
}

void DocumentKindWindow::reset_number_counter()
{
    if (!ask_question(QStringLiteral("将单据的编号计数器设置为  0，确定继续吗？"), QString(),
                      QuestionButtons::OkCancel, this))
        return;
    // Runs only after a confirmed OK, and sets the stored counter NO of the edited kind to '0'.
    if (g_database.execute(QStringLiteral("update klb set NO='0' where ID=?"), {g_document_kind_edit_id}))
        show_message(QStringLiteral("完成！"));
    else
        show_db_error(QStringLiteral("klb"), QStringLiteral("数据更新出错啦！"));
}

void DocumentKindWindow::apply_numbering_to_all_kinds()
{
    ask_question(QStringLiteral("确定要把当前编号样式应用到所有单据吗？"), QString(), QuestionButtons::OkCancel, this);
}

void DocumentKindWindow::open_column_layout(const QString& set_marker)
{
    // The dialog reads its target from these globals, so they must be set before it opens.
    g_column_layout_key = g_document_kind_edit_id;
    g_column_layout_kind_id = set_marker;
    open_window(QStringLiteral("ColumnLayoutDialog"), WindowMode::Modal);
}

void set_document_kind_list(DataGrid* grid)
{
    kind_list() = grid;
}

bool refresh_document_kind_list_row(DataGrid* grid)
{
    const int row = grid->currentRow();
    // Row 0 is the header row, and a grid with fewer than five columns has no room for the four
    // shown fields plus the ID; either case is left alone and still counts as success.
    if (row < 1 || grid->columnCount() < 5)
        return true;
    RecordSet rs;
    // The last column of the list holds the kind's ID.
    if (!rs.open(QStringLiteral("select * from klb where ID=?"), {grid->cell_text(row, grid->columnCount() - 1)}))
        return show_db_error(QStringLiteral("klb"), QStringLiteral("数据查询出错啦！"));
    // A row whose ID is no longer in klb is left unchanged.
    if (!rs.next())
        return true;
    const QString prefix = rs.text(QStringLiteral("DM"));
    QString pattern = rs.text(QStringLiteral("BMFS"));
    // Columns 1 to 4 show the prefix, name, direction and the pattern expanded with counter 0, as
    // the dialog's preview shows it.
    grid->set_cell_text(row, 1, prefix);
    grid->set_cell_text(row, 2, rs.text(QStringLiteral("MC")));
    grid->set_cell_text(row, 3, rs.text(QStringLiteral("FX")));
    grid->set_cell_text(row, 4, expand_number_pattern(pattern, prefix, 0));
    return true;
}

void register_document_kind_window()
{
    // Each request builds a new dialog with the request's tag; "新增" opens it for a new kind.
    register_window(QStringLiteral("DocumentKindWindow"),
                    [](const WindowRequest& request) { return new DocumentKindWindow(request.tag); });
}
