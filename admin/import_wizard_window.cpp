/*
 * A two-page dialog that leads the user through a spreadsheet import. Page 1 takes the .xls path,
 * the sheet and the target table. import_next_step reads that sheet into sheet_ once and lists its
 * columns; through prepare_import_targets it then loads the target's class choices, tree and
 * offered fields and clears any old pairs. On page 2, columns_ and fields_ are the model: the
 * right-click balloon links, the Delete key and 同名自动对应 change columns_, and show_columns redraws
 * the list from it. run_import turns the page's choices into an ImportPlan and leaves the checks
 * and the writing to import_sheet_rows.
 */
#include "admin/import_wizard_window.h"

#include "admin/service_item_records.h"
#include "app_frame/balloon_tip.h"
#include "app_frame/code_tree.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/module_registry.h"
#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// Shown when a workbook cannot be opened, and when a sheet cannot be read and no more specific
// message is given.
const QString kNotWorkbook = QStringLiteral("文件无法读取，不是有效的EXCEL文档！");
const QString kHiddenSheet = QStringLiteral("（隐藏）");
// Indexed by the target radio button's position, so this order must match the captions in the
// constructor.
const char* const kTables[] = {"wxsj", "wxxm", "pjsj"};
enum FieldListColumn { OriginalColumn, ArrowColumn, TargetColumn };
// The role that holds a field's ID, as a number, on column-list and field-list rows.
constexpr int kFieldIdRole = Qt::UserRole;

QPushButton* push_button(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    // Trimmed, so "<< 上一步 " is named without its trailing blank.
    b->setObjectName(caption.trimmed());
    return b;
}

QLineEdit* row_box(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // Typing accepts only whole numbers from 0 to 65536.
    e->setValidator(new QIntValidator(0, 65536, e));
    e->setMaximumWidth(70);
    return e;
}

QTreeWidget* list_view(const QString& name, const QStringList& titles, QWidget* parent)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setColumnCount(titles.size());
    list->setHeaderLabels(titles);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

int row_number(const QLineEdit* box)
{
    // Empty or non-numeric text gives 0, which run_import reads as "to the end" for the end row
    // and raises to 1 for the title row.
    return box->text().trimmed().toInt();
}

// A balloon shows its own line breaks only.
QString balloon_text(const QString& text)
{
    QString out = text;
    // Only CR LF pairs are replaced; a lone LF is left as it is.
    return out.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
}

} // namespace

ImportWizardWindow::ImportWizardWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportWizardWindow"));
    setWindowTitle(QStringLiteral("导入操作向导"));
    resize(720, 520);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("选择夹1"));

    // Page 1: the file, the sheet and the target.
    auto* first = new QWidget(pages_);
    path_ = new QLineEdit(first);
    path_->setObjectName(QStringLiteral("编辑框1"));
    auto* open = push_button(QStringLiteral("打开EXCEL文档"), first);
    connect(open, &QPushButton::clicked, this, &ImportWizardWindow::open_workbook);
    sheets_ = new QComboBox(first);
    sheets_->setObjectName(QStringLiteral("组合框1"));
    auto* target_group = new QButtonGroup(this);
    const QString captions[] = {QStringLiteral("维修业务"), QStringLiteral("安装维修项目"), QStringLiteral("配件信息")};
    auto* options = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        targets_[i] = new QRadioButton(captions[i], first);
        targets_[i]->setObjectName(QStringLiteral("单选框%1").arg(i + 1));
        // The group ID equals the index into targets_ and kTables, and the group keeps the buttons
        // exclusive.
        target_group->addButton(targets_[i], i);
        options->addWidget(targets_[i]);
    }
    options->addStretch(1);
    auto* cancel = push_button(QStringLiteral("取消"), first);
    auto* next = push_button(QStringLiteral("下一步 >>"), first);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(next, &QPushButton::clicked, this, &ImportWizardWindow::import_next_step);
    auto* backup_note = new QLabel(QStringLiteral("导入数据以前，请先做好备份。"), first);
    backup_note->setStyleSheet(QStringLiteral("color: #c00000;"));

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("EXCEL文档:"), first), 0, 0);
    form->addWidget(path_, 0, 1);
    form->addWidget(open, 0, 2);
    form->addWidget(new QLabel(QStringLiteral("导入的数据表:"), first), 1, 0);
    form->addWidget(sheets_, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("导入数据选项:"), first), 2, 0);
    form->addLayout(options, 2, 1, 1, 2);
    auto* first_buttons = new QHBoxLayout;
    first_buttons->addWidget(backup_note);
    first_buttons->addStretch(1);
    first_buttons->addWidget(cancel);
    first_buttons->addWidget(next);
    auto* first_layout = new QVBoxLayout(first);
    first_layout->addLayout(form);
    first_layout->addStretch(1);
    first_layout->addLayout(first_buttons);
    pages_->addTab(first, QStringLiteral("选择文档"));

    // Page 2: pairs, choices and rows.
    auto* second = new QWidget(pages_);
    title_row_ = row_box(QStringLiteral("编辑框3"), second);
    start_row_ = row_box(QStringLiteral("编辑框2"), second);
    end_row_ = row_box(QStringLiteral("编辑框5"), second);
    // The start row follows the title row: typing 3 as the title row sets the start row to 4.
    connect(title_row_, &QLineEdit::textChanged, this,
            [this] { start_row_->setText(QString::number(row_number(title_row_) + 1)); });
    auto* read_columns = push_button(QStringLiteral("取列"), second);
    connect(read_columns, &QPushButton::clicked, this, &ImportWizardWindow::read_sheet_columns);

    columns_list_ = list_view(QStringLiteral("超级列表框1"),
                              {QStringLiteral("原条目名称"), QStringLiteral("对应"), QStringLiteral("新条目名称")}, second);
    columns_list_->header()->resizeSection(OriginalColumn, 150);
    columns_list_->header()->resizeSection(ArrowColumn, 40);
    columns_list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter catches the Delete key on the column list; see eventFilter.
    columns_list_->installEventFilter(this);
    // The row under the cursor becomes current first, so a link chosen in the balloon pairs that
    // row; a click on empty space keeps the old current row.
    connect(columns_list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QTreeWidgetItem* item = columns_list_->itemAt(pos))
            columns_list_->setCurrentItem(item);
        show_field_menu(columns_list_->viewport()->mapToGlobal(pos));
    });
    fields_list_ = list_view(QStringLiteral("超级列表框2"), {QStringLiteral("列设置名称"), QStringLiteral("字段名称")},
                             second);
    fields_list_->setMaximumHeight(110);

    tree_ = new QTreeWidget(second);
    tree_->setObjectName(QStringLiteral("树型框1"));
    tree_->setHeaderHidden(true);
    // Ticks go through tree_item_changed, which acts only for service items.
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { tree_item_changed(item); });
    class_label_ = new QLabel(second);
    class_label_->setObjectName(QStringLiteral("标签类别"));
    class_combo_ = new QComboBox(second);
    class_combo_->setObjectName(QStringLiteral("组合框类别"));
    class_combo_->setMinimumWidth(150);

    auto* same_names = push_button(QStringLiteral("同名自动对应"), second);
    auto* back = push_button(QStringLiteral("<< 上一步 "), second);
    auto* import = push_button(QStringLiteral("导　入"), second);
    connect(same_names, &QPushButton::clicked, this, &ImportWizardWindow::auto_pair);
    connect(back, &QPushButton::clicked, this, [this] { pages_->setCurrentIndex(0); });
    // The window closes only after an import that was written; a refused one leaves it open with
    // its pairs.
    connect(import, &QPushButton::clicked, this, [this] {
        if (run_import())
            close();
    });

    auto* rows = new QHBoxLayout;
    rows->addWidget(new QLabel(QStringLiteral("标题行:"), second));
    rows->addWidget(title_row_);
    rows->addWidget(new QLabel(QStringLiteral("转换起始行:"), second));
    rows->addWidget(start_row_);
    rows->addWidget(new QLabel(QStringLiteral("转换结束行:"), second));
    rows->addWidget(end_row_);
    rows->addWidget(read_columns);
    rows->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(columns_list_, 1);
    left->addWidget(new QLabel(QStringLiteral("点击右键，选择【新条目名称】"), second));
    left->addWidget(fields_list_);
    auto* right = new QVBoxLayout;
    auto* choice = new QHBoxLayout;
    choice->addWidget(class_label_);
    choice->addWidget(class_combo_, 1);
    right->addLayout(choice);
    right->addWidget(tree_, 1);
    right->addStretch(0);  // keeps the choice on top while the tree is hidden
    auto* middle = new QHBoxLayout;
    middle->addLayout(left, 3);
    middle->addLayout(right, 2);
    auto* second_buttons = new QHBoxLayout;
    second_buttons->addWidget(same_names);
    second_buttons->addStretch(1);
    second_buttons->addWidget(back);
    second_buttons->addWidget(import);
    auto* second_layout = new QVBoxLayout(second);
    second_layout->addLayout(rows);
    second_layout->addLayout(middle, 1);
    second_layout->addLayout(second_buttons);
    pages_->addTab(second, QStringLiteral("对应字段"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);

    balloon_ = new BalloonTip(this);
    // A clicked link gives the field ID from the menu's event attribute.
    connect(balloon_, &BalloonTip::link_clicked, this, &ImportWizardWindow::pair_current_column);
    // A second balloon for warnings, so a hint does not replace the field menu.
    hint_balloon_ = new BalloonTip(this);

    // Fires the textChanged handler above, so the start row opens at 2.
    title_row_->setText(QStringLiteral("1"));
    pages_->setCurrentIndex(0);
}

void ImportWizardWindow::open_workbook()
{
    const QString path = ask_open_file(QStringLiteral("打开EXCEL文档"), QString(), QStringLiteral("*.xls"), this);
    // An empty path means the file dialog was cancelled; the old path and sheets stay.
    if (path.isEmpty())
        return;
    path_->setText(path);
    load_workbook(path);
}

bool ImportWizardWindow::load_workbook(const QString& path)
{
    // Cleared first, so a failed open leaves no sheet to choose, and import_next_step then
    // refuses.
    sheets_->clear();
    XlsReader reader;
    if (!reader.open(path)) {
        show_message(kNotWorkbook, QString(), PromptIcon::None, this);
        return false;
    }
    // Every sheet, a hidden one marked; the one the workbook opens on chosen.
    const QStringList names = reader.sheet_names();
    // Each item's data is the sheet's 1-based position; the hidden marker changes only the shown
    // name.
    for (int i = 0; i < names.size(); ++i)
        sheets_->addItem(reader.sheet_hidden(i) ? names[i] + kHiddenSheet : names[i], i + 1);
    // A negative active sheet falls back to the first sheet.
    if (sheets_->count() > 0)
        sheets_->setCurrentIndex(std::max(0, reader.active_sheet()));
    return true;
}

bool ImportWizardWindow::import_next_step()
{
    // Only the path text is checked, and the file is opened again from that text below, so a typed
    // path works without the open button.
    if (path_->text().trimmed().isEmpty()) {
        show_message(QStringLiteral("请选择：需要导入的Excel文档！"), QString(), PromptIcon::None, this);
        return false;
    }
    if (sheets_->currentText().isEmpty()) {
        show_message(QStringLiteral("请选择：导入的数据表！"), QString(), PromptIcon::None, this);
        return false;
    }
    {
        // The wait cursor lasts only for this block, which opens the file and reads the sheet.
        WaitCursor wait;
        sheet_.clear();
        XlsReader reader;
        QString too_large;
        // The combo's data is a 1-based position, hence the -1; a size message from read_sheet
        // wins over the generic one.
        if (!reader.open(path_->text().trimmed())
            || !reader.read_sheet(sheets_->currentData().toInt() - 1, sheet_, &too_large)) {
            sheet_.clear();
            show_message(too_large.isEmpty() ? kNotWorkbook : too_large, QString(), PromptIcon::None, this);
            return false;
        }
    }
    // Columns are listed before the targets are prepared, because prepare_import_targets clears
    // every pair and redraws the list.
    read_sheet_columns();
    if (!prepare_import_targets())
        return false;
    pages_->setCurrentIndex(1);
    return true;
}

void ImportWizardWindow::read_sheet_columns()
{
    columns_ = sheet_columns(sheet_, std::max(1, row_number(title_row_)));
    show_columns();
}

void ImportWizardWindow::show_columns()
{
    // Signals are blocked while the list is rebuilt; the current row index is kept and restored if
    // the new list still has that row.
    const QSignalBlocker quiet(columns_list_);
    const int current = columns_list_->indexOfTopLevelItem(columns_list_->currentItem());
    columns_list_->clear();
    for (const SheetColumn& c : columns_) {
        QString caption;
        // The caption of the field holding the ID; a stale ID from another target shows no
        // caption.
        for (const ImportField& f : fields_)
            if (f.id == c.field_id)
                caption = f.caption;
        auto* item = new QTreeWidgetItem(columns_list_, {c.title, QStringLiteral("==>"), caption});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(OriginalColumn, c.field_id.isEmpty() ? Qt::Unchecked : Qt::Checked);
        // The ID is stored as a number, 0 when the column is unpaired.
        item->setData(OriginalColumn, kFieldIdRole, c.field_id.isEmpty() ? 0 : c.field_id.toLongLong());
    }
    if (current >= 0 && current < columns_list_->topLevelItemCount())
        columns_list_->setCurrentItem(columns_list_->topLevelItem(current));
}

bool ImportWizardWindow::prepare_import_targets()
{
    int target = -1;
    // The exclusive button group allows at most one checked button.
    for (int i = 0; i < 3; ++i)
        if (targets_[i]->isChecked())
            target = i;
    if (target < 0) {
        show_message(QStringLiteral("请选择：导入数据选项！"), QString(), PromptIcon::None, this);
        return false;
    }
    table_ = QString::fromLatin1(kTables[target]);
    // The combo and the tree are rebuilt for each target; the tree is cleared under a signal
    // blocker so tree_item_changed does not run for removed items.
    class_combo_->clear();
    {
        const QSignalBlocker quiet(tree_);
        tree_->clear();
    }
    if (table_ == QLatin1String("wxsj")) {
        class_label_->setText(QStringLiteral("工单状态"));
        if (!fill_combo(QStringLiteral("ztk"), class_combo_, QStringLiteral("MC"), QStringLiteral("ifnull(MC,'')<>''")))
            return false;
        // No class is preselected, so run_import asks for one.
        class_combo_->setCurrentIndex(-1);
        tree_->hide();
    } else if (table_ == QLatin1String("wxxm")) {
        class_label_->setText(QStringLiteral("项目类别"));
        // Every phrase class but the one coded 1025, shown with a leading blank and with its
        // numeric code as item data; run_import passes that code as the choice for wxxm.
        for (const PhraseClass& c : phrase_classes())
            if (c.code != QLatin1String("1025"))
                class_combo_->addItem(QLatin1Char(' ') + c.caption.trimmed(), c.code.toInt());
        class_combo_->setCurrentIndex(-1);
        const QSignalBlocker quiet(tree_);
        // The table names formatted into the query below come only from this fixed pair.
        const std::pair<QString, QString> roots[] = {{QStringLiteral("厂家品牌"), QStringLiteral("dqpp")},
                                                     {QStringLiteral("电器类别"), QStringLiteral("dqlb")}};
        for (const auto& [caption, table] : roots) {
            // Roots are tickable, but tree_item_changed unticks them; only leaves carry an ID in
            // kTreeDataRole.
            auto* root = new QTreeWidgetItem(tree_, {caption});
            root->setFlags(root->flags() | Qt::ItemIsUserCheckable);
            root->setCheckState(0, Qt::Unchecked);
            RecordSet rs;
            if (!rs.open(QStringLiteral("select ID, MC from %1 ORDER BY ID").arg(table)))
                return show_db_error(table, QStringLiteral("数据查询出错啦！"));
            while (rs.next()) {
                auto* leaf = new QTreeWidgetItem(root, {rs.text(1)});
                leaf->setData(0, kTreeDataRole, rs.number(0));
                leaf->setFlags(leaf->flags() | Qt::ItemIsUserCheckable);
                leaf->setCheckState(0, Qt::Unchecked);
            }
            root->setExpanded(true);
        }
        tree_->show();
    } else {
        class_label_->setText(QStringLiteral("配件类别"));
        if (!fill_combo(QStringLiteral("sysinfo"), class_combo_, QStringLiteral("MC"), QStringLiteral("BH='9998'")))
            return false;
        class_combo_->setCurrentIndex(-1);
        const QSignalBlocker quiet(tree_);
        // The root "所有配件" gets the data -1, the code part_category_list pads for the root.
        load_code_tree(QStringLiteral("pjlbsj"), tree_, {QStringLiteral("所有配件")}, {-1}, {4});
        // Every item, the root included, can be ticked; for parts any number of ticks is allowed.
        for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
            (*it)->setFlags((*it)->flags() | Qt::ItemIsUserCheckable);
            (*it)->setCheckState(0, Qt::Unchecked);
        }
        tree_->expandAll();
        tree_->show();
    }

    int set_rows = 0;
    // Fields are read again for each target; the menu is built once here and shown unchanged on
    // every right click.
    if (!read_import_fields(table_, fields_, &set_rows))
        return false;
    menu_ = import_field_menu(fields_, set_rows);
    fields_list_->clear();
    for (const ImportField& f : fields_) {
        auto* item = new QTreeWidgetItem(fields_list_, {f.caption, f.column});
        item->setData(0, kFieldIdRole, f.id.toLongLong());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    // Pairs made for another target mean nothing here.
    for (SheetColumn& c : columns_)
        c.field_id.clear();
    show_columns();
    return true;
}

void ImportWizardWindow::show_field_menu(const QPoint& global_pos)
{
    balloon_->show_text(menu_, global_pos);
}

void ImportWizardWindow::pair_current_column(const QString& field_id)
{
    // -1 when no row is current, which pair_column ignores.
    const int position = columns_list_->indexOfTopLevelItem(columns_list_->currentItem());
    if (!is_record_id(field_id))
        return;
    switch (pair_column(columns_, position, field_id, fields_)) {
    case PairResult::AlreadyUsed:
        // The menu balloon is hidden before the message box; after a successful pair it stays up
        // while the list is redrawn.
        balloon_->hide();
        show_message(QStringLiteral("当前字段已使用！"), QString(), PromptIcon::None, this);
        return;
    case PairResult::Paired:
        show_columns();
        return;
    case PairResult::Ignored:
        return;
    }
}

void ImportWizardWindow::clear_current_pair()
{
    const int position = columns_list_->indexOfTopLevelItem(columns_list_->currentItem());
    // Delete does nothing when no row is current.
    if (position < 0 || position >= columns_.size())
        return;
    columns_[position].field_id.clear();
    show_columns();
}

void ImportWizardWindow::auto_pair()
{
    auto_pair_columns(columns_, fields_);
    show_columns();
}

bool ImportWizardWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == columns_list_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        clear_current_pair();
        // Returning true keeps the Delete key from reaching the list itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ImportWizardWindow::tree_item_changed(QTreeWidgetItem* item)
{
    // Only service items restrict ticks, and only a tick is handled, not an untick; the flag stops
    // the setCheckState calls below from re-entering through itemChanged.
    if (tree_updating_ || table_ != QLatin1String("wxxm") || item->checkState(0) != Qt::Checked)
        return;
    tree_updating_ = true;
    QTreeWidgetItem* root = item->parent();
    if (!root) {
        item->setCheckState(0, Qt::Unchecked);  // a root cannot be ticked
    } else {
        // A ticked leaf unticks its siblings, so each root keeps at most one ticked leaf: one
        // brand and one category.
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i) != item)
                root->child(i)->setCheckState(0, Qt::Unchecked);
    }
    tree_updating_ = false;
}

QList<qint64> ImportWizardWindow::ticked_leaves(QTreeWidgetItem* root) const
{
    // Every ticked item below the root, in tree order.
    QList<qint64> out;
    // std::function lets the lambda call itself; the walk is depth-first, a parent before its
    // children, and leaves out the root itself.
    const std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            if (child->checkState(0) == Qt::Checked)
                out << tree_item_data(child);
            walk(child);
        }
    };
    if (root)
        walk(root);
    return out;
}

void ImportWizardWindow::hint(QWidget* beside, const QString& text)
{
    // last_hint_ keeps the plain text with CR LF breaks, while the balloon gets the <br> form,
    // anchored at the bottom centre of the widget.
    last_hint_ = text;
    hint_balloon_->show_notice(balloon_text(text), beside->mapToGlobal(QPoint(beside->width() / 2, beside->height())));
}

bool ImportWizardWindow::run_import()
{
    last_hint_.clear();
    // Checks run in this order: class, then a pair, then the tree; each failure shows one hint and
    // writes nothing.
    if (class_combo_->currentIndex() < 0) {
        hint(class_combo_, QStringLiteral("请选择") + class_label_->text() + QStringLiteral("！"));
        return false;
    }
    const bool any_pair =
        std::any_of(columns_.begin(), columns_.end(), [](const SheetColumn& c) { return !c.field_id.isEmpty(); });
    if (!any_pair) {
        hint(columns_list_, QStringLiteral("无对应的新条目字段名称。\r\n\r\n请在表格中 点击右键！"));
        return false;
    }
    QString brand, category, part_categories;
    if (table_ == QLatin1String("wxxm")) {
        // Only the first ticked leaf of each root is used; with none ticked, brand or category
        // stays empty, which is not refused.
        const QList<qint64> brands = ticked_leaves(tree_->topLevelItem(0));
        const QList<qint64> categories = ticked_leaves(tree_->topLevelItem(1));
        if (!brands.isEmpty())
            brand = QString::number(brands.first());
        if (!categories.isEmpty())
            category = QString::number(categories.first());
    } else if (table_ == QLatin1String("pjsj")) {
        // A tick on the root files the parts under the root itself.
        QTreeWidgetItem* root = tree_->topLevelItem(0);
        QList<qint64> ticked = ticked_leaves(root);
        // With the root and category 12 ticked the list is {-1, 12}, written "00000012#000000-1#";
        // with nothing ticked the list is empty and the hint is shown.
        if (root && root->checkState(0) == Qt::Checked)
            ticked.prepend(tree_item_data(root));
        part_categories = part_category_list(ticked);
        if (part_categories.isEmpty()) {
            hint(tree_, QStringLiteral("请选择自定义类别！"));
            return false;
        }
    }
    // For wxxm the class code from the item data, for the other targets the shown name.
    const QString choice = table_ == QLatin1String("wxxm") ? class_combo_->currentData().toString()
                                                            : class_combo_->currentText();

    ImportPlan plan;
    plan.table = table_;
    plan.fields = fields_;
    plan.columns = columns_;
    plan.fixed = import_fixed_fields(table_, choice, brand, category, part_categories);
    // The title row is at least 1; build_import_rows raises a start row of 0, or one not past the
    // title row, and an end row of 0 imports to the sheet's end.
    plan.title_row = std::max(1, row_number(title_row_));
    plan.start_row = row_number(start_row_);
    plan.end_row = row_number(end_row_);
    // The target rows a pair uses are ticked, and stay ticked.
    for (const SheetColumn& c : columns_)
        for (int i = 0; i < fields_list_->topLevelItemCount(); ++i)
            if (!c.field_id.isEmpty() &&
                fields_list_->topLevelItem(i)->data(0, kFieldIdRole).toString() == c.field_id)
                fields_list_->topLevelItem(i)->setCheckState(0, Qt::Checked);
    // Checking the rows, writing them and every message from here on are left to
    // import_sheet_rows.
    return import_sheet_rows(sheet_, plan);
}

void register_import_wizard_window()
{
    // Registered without a tag; the request is not used.
    register_window(QStringLiteral("ImportWizardWindow"), [](const WindowRequest&) { return new ImportWizardWindow; });
}
