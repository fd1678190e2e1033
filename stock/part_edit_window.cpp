/*
 * A modal dialog that creates one part or changes one part: the left side is a tree of part
 * categories where each node can be ticked, and the right side is a grid of boxes and combos. The
 * registered factory builds it, then load_part_form fills it with a proposed number for a new
 * part, or with the stored pjsj row whose ID is in g_part_edit_id. It then calls remember_form, so
 * reject can tell whether anything has changed. Saving collects the widgets into a PartRecord
 * through form_record and hands it to save_part. The dialog then refreshes the open catalogue's
 * row and takes the snapshot again. tag_ holds the mode; lines_ and labels_ find boxes and
 * captions by column.
 */
#include "stock/part_edit_window.h"

#include "app_frame/code_tree.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/module_registry.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/window_rights.h"
#include "documents/numbering.h"
#include "stock/parts_catalog_window.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// The table the automatic document numbers are drawn for.
const QString kParts = QStringLiteral("pjsj");
// The tag value that means a new part; any other tag loads the stored row of g_part_edit_id.
const QString kNewMode = QStringLiteral("新增");
// The ini section and key under which the last chosen part class is kept between openings.
const QString kIniSection = QStringLiteral("新增配件");
const QString kIniKey = QStringLiteral("类别");

// The boxes "保存新增" empties (the number gets a new proposal).
const char* const kClearedAfterSave[] = {"PJCB", "MC", "XH", "GG", "SYJX", "PJDJ", "BXQ",
                                         "WXJ", "JHJ", "XSJ", "ZDKC", "ZXKC", "BZ"};

} // namespace

PartEditWindow::PartEditWindow(const QString& tag, QWidget* parent) : QDialog(parent), tag_(tag)
{
    setObjectName(QStringLiteral("PartEditWindow"));
    setWindowTitle(QStringLiteral("配件信息编辑"));
    setModal(true);

    // Left: the category tree with a box per node.
    auto* tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("选择夹1"));
    auto* tree_page = new QWidget;
    auto* tree_layout = new QVBoxLayout(tree_page);
    tree_layout->setContentsMargins(2, 2, 2, 2);
    auto* tree_caption = new QLabel(QStringLiteral("  分类设置"));
    tree_caption->setObjectName(QStringLiteral("标签_分类设置"));
    tree_ = new QTreeWidget;
    tree_->setObjectName(QStringLiteral("树形框_类别"));
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_layout->addWidget(tree_caption);
    tree_layout->addWidget(tree_, 1);
    tabs->addTab(tree_page, QStringLiteral(" 配件分类 "));

    // Right: the fields, two to a row.
    auto* panel = new QWidget;
    form_ = new QGridLayout(panel);
    form_->setHorizontalSpacing(8);
    add_line(QStringLiteral("BH"), QStringLiteral("编号"), QStringLiteral("自编码"));
    add_line(QStringLiteral("PJCB"), QStringLiteral("专用号"), QStringLiteral("专用号"));
    add_line(QStringLiteral("MC"), QStringLiteral("配件名称"), QStringLiteral("配件名称"));

    // Places a label and combo in the next free cell, the same way add_line does. form_row_ counts
    // cells, two per grid row, so cell n sits on row n/2 at column (n%2)*2. For example, cell 7
    // goes to row 3, with the label in column 2 and the combo in column 3. The pair is returned so
    // the caller can keep both.
    auto add_combo = [this](const QString& label_name, const QString& caption, bool editable) {
        auto* label = new QLabel(caption);
        label->setObjectName(QStringLiteral("标签") + label_name + QLatin1Char('_'));
        auto* combo = new QComboBox;
        combo->setEditable(editable);
        combo->setMinimumWidth(150);
        const int row = form_row_ / 2;
        const int column = (form_row_ % 2) * 2;
        form_->addWidget(label, row, column);
        form_->addWidget(combo, row, column + 1);
        ++form_row_;
        return std::pair{label, combo};
    };
    auto [brand_label, brand] = add_combo(QStringLiteral("厂家"), QStringLiteral("厂家"), false);
    brand_ = brand;
    brand_->setObjectName(QStringLiteral("组合框_厂家"));
    auto [category_label, category] = add_combo(QStringLiteral("类别"), QStringLiteral("类别"), false);
    appliance_category_ = category;
    appliance_category_->setObjectName(QStringLiteral("组合框_类别"));
    add_line(QStringLiteral("XH"), QStringLiteral("型号"), QStringLiteral("型    号"));
    add_line(QStringLiteral("GG"), QStringLiteral("规格"), QStringLiteral("规    格"));
    auto [unit_label, unit] = add_combo(QStringLiteral("单位"), QStringLiteral("计量单位"), true);
    unit_ = unit;
    unit_->setObjectName(QStringLiteral("组合框_单位"));
    // Registered by column like the line boxes' labels, so the labels_ map covers these captions
    // too.
    labels_.insert(QStringLiteral("JLDW"), unit_label);
    auto [class_label, part_class] = add_combo(QStringLiteral("配件分类"), QStringLiteral("分    类"), false);
    class_ = part_class;
    class_->setObjectName(QStringLiteral("组合框_分类"));
    labels_.insert(QStringLiteral("PJFL"), class_label);
    add_line(QStringLiteral("SYJX"), QStringLiteral("适用机型"), QStringLiteral("适用机型"));
    add_line(QStringLiteral("PJDJ"), QStringLiteral("配件等级"), QStringLiteral("配件等级"));
    add_line(QStringLiteral("BXQ"), QStringLiteral("保修期"), QStringLiteral("保 修 期"));
    add_line(QStringLiteral("JHJ"), QStringLiteral("进货价"), QStringLiteral("采 购 价"));
    add_line(QStringLiteral("WXJ"), QStringLiteral("维修价"), QStringLiteral("维 修 价"));
    add_line(QStringLiteral("XSJ"), QStringLiteral("销售价"), QStringLiteral("零 售 价"));
    add_line(QStringLiteral("ZDKC"), QStringLiteral("最高库存"), QStringLiteral("最大存量"));
    add_line(QStringLiteral("ZXKC"), QStringLiteral("最低库存"), QStringLiteral("最小存量"));
    // Seventeen cells come before the remark, so form_row_ is 17 and rounds up to 18. The remark
    // then starts grid row 9 at column 0 instead of sharing a row.
    form_row_ += form_row_ % 2;  // the remark takes a row of its own
    add_line(QStringLiteral("BZ"), QStringLiteral("备注"), QStringLiteral("备    注"));
    stopped_ = new QCheckBox(QStringLiteral("停用"));
    stopped_->setObjectName(QStringLiteral("停用"));
    // After the wide remark, form_row_ is 20, so the stop box sits on row 10 under the boxes, and
    // the row below it takes the spare height.
    form_->addWidget(stopped_, form_row_ / 2, 1);
    form_->setRowStretch(form_row_ / 2 + 1, 1);

    auto* save_new = new QPushButton(QStringLiteral("保存新增"));
    save_new->setObjectName(QStringLiteral("保存新增"));
    auto* save = new QPushButton(QStringLiteral("保存"));
    save->setObjectName(QStringLiteral("保存"));
    auto* cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("取消"));
    // Enter saves: the dialog makes its first auto-default button its default
    // once shown, and a button's own setDefault counts only inside the dialog.
    save_new->setAutoDefault(false);
    cancel->setAutoDefault(false);
    save->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save_new);
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto* right = new QWidget;
    auto* right_layout = new QVBoxLayout(right);
    right_layout->addWidget(panel, 1);
    right_layout->addLayout(buttons);

    auto* splitter = new QSplitter;
    splitter->setObjectName(QStringLiteral("分割条1"));
    splitter->addWidget(tabs);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 560});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    resize(780, 460);

    connect(save_new, &QPushButton::clicked, this, [this] { save_and_start_new(); });
    connect(save, &QPushButton::clicked, this, [this] { save_and_close(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Every class the operator picks is written to the ini file, and load_part_form preselects it
    // the next time the dialog opens.
    connect(class_, &QComboBox::activated, this,
            [this] { write_ini(g_config_path, kIniSection, kIniKey, class_->currentText()); });
    // Lets Delete clear these two fixed-list combos, which have no editable text to erase.
    brand_->installEventFilter(this);
    appliance_category_->installEventFilter(this);
}

// Adds a captioned line box in the next free cell and files both under the column name, so loading
// and saving can reach them by column. The box's object name carries the column and the label's
// carries source_name.
QLineEdit* PartEditWindow::add_line(const QString& column, const QString& source_name, const QString& caption)
{
    auto* label = new QLabel(caption);
    label->setObjectName(QStringLiteral("标签") + source_name + QLatin1Char('_'));
    auto* box = new QLineEdit;
    box->setObjectName(QStringLiteral("编辑框_") + column);
    box->setMinimumWidth(150);
    const int row = form_row_ / 2;
    const int grid_column = (form_row_ % 2) * 2;
    form_->addWidget(label, row, grid_column);
    // The remark runs the full width of the form.
    const bool wide = column == QLatin1String("BZ");
    form_->addWidget(box, row, grid_column + 1, 1, wide ? 3 : 1);
    form_row_ += wide ? 2 : 1;
    lines_.insert(column, box);
    labels_.insert(column, label);
    return box;
}

// When Delete is released on the brand or appliance-category combo, the selection is set to index
// -1, and form_record then reads "no choice". The event is still passed to the base filter, so
// nothing is swallowed.
bool PartEditWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete
        && (watched == brand_ || watched == appliance_category_))
        static_cast<QComboBox*>(watched)->setCurrentIndex(-1);
    return QDialog::eventFilter(watched, event);
}

bool PartEditWindow::load_part_form()
{
    // Builds the tree from pjlbsj under a single root caption. The root is given code -1, which
    // part_category_key turns into a key no stored category uses.
    load_code_tree(QStringLiteral("pjlbsj"), tree_, {QStringLiteral("配件资料中心")}, {-1}, {4});
    for (QTreeWidgetItemIterator it(tree_); *it; ++it) {
        (*it)->setFlags(((*it)->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        (*it)->setCheckState(0, Qt::Unchecked);
    }
    tree_->expandAll();
    apply_label_captions(kParts, this);

    fill_combo(QStringLiteral("jcxx"), unit_, QStringLiteral("MC"), QStringLiteral("LBBM='2050'"));
    fill_combo(QStringLiteral("dqpp"), brand_, QStringLiteral("MC"), QStringLiteral("MC like '%%' ORDER BY SH DESC "));
    fill_combo(QStringLiteral("dqlb"), appliance_category_, QStringLiteral("MC"));
    fill_combo(QStringLiteral("sysinfo"), class_, QStringLiteral("MC"), QStringLiteral("BH='9998'"));
    unit_->setCurrentIndex(-1);
    // Preselects the class last chosen in this dialog. If the stored text no longer starts any
    // entry, findText gives -1 and the combo stays empty.
    class_->setCurrentIndex(class_->findText(read_ini(g_config_path, kIniSection, kIniKey), Qt::MatchStartsWith));

    // A new part starts with no brand or appliance category, a fresh number, and nothing ticked
    // unless the catalogue supplies its current category.
    if (tag_ == kNewMode) {
        brand_->setCurrentIndex(-1);
        appliance_category_->setCurrentIndex(-1);
        lines_.value(QStringLiteral("BH"))->setText(next_document_number(kParts));
        // A new part starts in the category being browsed in the catalogue.
        if (PartsCatalogWindow* catalogue = PartsCatalogWindow::instance()) {
            tick_category(catalogue->current_category_code());
            if (tree_->currentItem())
                tree_->scrollToItem(tree_->currentItem());
        }
        return true;
    }

    RecordSet rs;
    if (!rs.open(QStringLiteral("select * from pjsj where ID=?"), {g_part_edit_id}))
        return true;  // a failed query leaves the form empty
    // No row for the ID means the part is gone. Returning false makes the factory delete the
    // window instead of showing it.
    if (!rs.next()) {
        show_message(QStringLiteral("数据读取失败"));
        return false;
    }
    for (const char* column : {"BH", "PJCB", "MC", "XH", "GG", "SYJX", "PJDJ", "BXQ", "WXJ", "JHJ", "XSJ", "ZDKC",
                               "ZXKC", "BZ"})
        lines_.value(QLatin1String(column))->setText(rs.text(QLatin1String(column)));
    unit_->setCurrentText(rs.text(QStringLiteral("JLDW")));
    const QString part_class = rs.text(QStringLiteral("PJFL"));
    // An empty stored class is mapped to -1 directly, because under MatchStartsWith an empty
    // prefix would match the first entry.
    class_->setCurrentIndex(part_class.isEmpty() ? -1 : class_->findText(part_class, Qt::MatchStartsWith));
    stopped_->setChecked(rs.text(QStringLiteral("XS")) == QStringLiteral("真"));
    const QString categories = rs.text(QStringLiteral("LBBM"));
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (categories.contains(part_category_key(tree_item_code(*it))))
            (*it)->setCheckState(0, Qt::Checked);
    const QString brand_id = rs.text(QStringLiteral("PPID"));
    const QString category_id = rs.text(QStringLiteral("LBID"));
    rs.close();
    // Both combos are reset first, so a brand or category that show_record_in_combo does not
    // select is left blank.
    brand_->setCurrentIndex(-1);
    appliance_category_->setCurrentIndex(-1);
    show_record_in_combo(QStringLiteral("dqpp"), brand_, brand_id);
    show_record_in_combo(QStringLiteral("dqlb"), appliance_category_, category_id);
    return true;
}

// Ticks or unticks the node with that code and makes it current. If no node has the code, nothing
// changes.
void PartEditWindow::tick_category(const QString& code, bool ticked)
{
    if (QTreeWidgetItem* item = find_tree_item(tree_, code)) {
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
        tree_->setCurrentItem(item);
    }
}

PartRecord PartEditWindow::form_record() const
{
    PartRecord p;
    // Every value is the raw text of its box; checking and trimming happen in save_part.
    auto text = [this](const char* column) { return lines_.value(QLatin1String(column))->text(); };
    p.number = text("BH");
    p.code = text("PJCB");
    p.brand_id = chosen_record_id(brand_);
    p.category_id = chosen_record_id(appliance_category_);
    p.name = text("MC");
    p.model = text("XH");
    p.spec = text("GG");
    p.unit = unit_->currentText();
    p.models = text("SYJX");
    p.grade = text("PJDJ");
    p.warranty = text("BXQ");
    p.purchase_price = text("JHJ");
    p.repair_price = text("WXJ");
    p.retail_price = text("XSJ");
    p.maximum = text("ZDKC");
    p.minimum = text("ZXKC");
    p.remark = text("BZ");
    // Each ticked node goes in front of those before it in the tree.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if ((*it)->checkState(0) == Qt::Checked)
            p.categories.prepend(part_category_key(tree_item_code(*it)) + QLatin1Char('#'));
    // With no class chosen, the field is stored empty even if the combo shows text.
    p.part_class = class_->currentIndex() < 0 ? QString() : class_->currentText();
    p.stopped = stopped_->isChecked();
    return p;
}

bool PartEditWindow::save_part_form()
{
    // The editor's own right, whoever opened it; its write checks it again.
    if (!window_rights_granted(QStringLiteral("PartEditWindow"), tag_))
        return false;
    PartRecord part = form_record();
    // The messages about bad amounts use the form's current captions rather than the defaults.
    QHash<QString, QString> amount_labels;
    for (const char* column : {"JHJ", "WXJ", "XSJ", "ZDKC", "ZXKC"})
        amount_labels.insert(QLatin1String(column), labels_.value(QLatin1String(column))->text());
    // A new part passes an empty ID, which save_part fills with the new row's ID.
    QString id = tag_ == kNewMode ? QString() : g_part_edit_id;
    const bool saved = save_part(part, id, amount_labels);
    QLineEdit* number = lines_.value(QStringLiteral("BH"));
    // save_part can replace the number with an automatic one; the box shows whatever was actually
    // stored or proposed.
    if (number->text() != part.number)
        number->setText(part.number);
    // After a refused save, focus goes to the missing name if it was empty, and otherwise to the
    // number box.
    if (!saved) {
        if (part.name.isEmpty())
            lines_.value(QStringLiteral("MC"))->setFocus();
        else
            number->setFocus();
        return false;
    }
    // The saved row's ID is published so the catalogue's refresh and later callers see which part
    // was written.
    g_part_edit_id = id;
    if (PartsCatalogWindow* catalogue = PartsCatalogWindow::instance())
        catalogue->refresh_part_row(id, tag_);
    // The saved state becomes the baseline, so closing right after a save does not ask about
    // unsaved changes.
    snapshot_.take(this);
    show_message(QStringLiteral("保存成功！"), QString(), PromptIcon::None, this);
    return true;
}

bool PartEditWindow::save_and_start_new()
{
    if (!save_part_form())
        return false;
    start_next_part();
    return true;
}

bool PartEditWindow::save_and_close()
{
    if (!save_part_form())
        return false;
    accept();
    return true;
}

// Keeps the ticked categories, brand, appliance category, class and stop box for the next part. It
// empties the typed boxes and the unit, proposes a new number and switches to new mode, so the
// next save inserts instead of updating.
void PartEditWindow::start_next_part()
{
    for (const char* column : kClearedAfterSave)
        lines_.value(QLatin1String(column))->clear();
    unit_->setCurrentIndex(-1);
    // Clearing the index alone would leave typed text in the editable unit combo.
    unit_->setEditText(QString());
    lines_.value(QStringLiteral("BH"))->setText(next_document_number(kParts));
    g_part_edit_id.clear();
    tag_ = kNewMode;
    snapshot_.take(this);
    lines_.value(QStringLiteral("MC"))->setFocus();
}

void PartEditWindow::remember_form()
{
    snapshot_.take(this);
}

// Escape and 取消 close only when may_close_changed_form agrees, either because nothing differs from
// the snapshot or because the operator confirmed.
void PartEditWindow::reject()
{
    if (may_close_changed_form(snapshot_, this))
        QDialog::reject();
}

void register_part_edit_window()
{
    // Each request builds a fresh dialog with the requested tag. A failed load yields nullptr and
    // no window.
    register_window(QStringLiteral("PartEditWindow"), [](const WindowRequest& request) -> QWidget* {
        auto* window = new PartEditWindow(request.tag);
        if (!window->load_part_form()) {
            delete window;
            return nullptr;
        }
        // The snapshot is taken after loading, so the loaded values count as unchanged.
        window->remember_form();
        return window;
    });
}
