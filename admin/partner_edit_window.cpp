/*
 * Edits one khsj partner. The constructor builds the widgets, fills the combos and the category
 * tree, and loads either a new number or the row named by g_partner_edit_id. It then takes a
 * snapshot that reject() compares against. A save checks rights, name, categories and number
 * uniqueness, then inserts or updates in one transaction. After that it updates g_partner_edit_id,
 * refreshes the partner list's row when that list is open, and retakes the snapshot. 保存新增 clears
 * most fields, so the next save inserts another partner.
 */
#include "admin/partner_edit_window.h"

#include "admin/partner_conditions.h"
#include "admin/partner_list_window.h"
#include "app_frame/code_tree.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/module_registry.h"
#include "app_frame/paged_list.h"
#include "app_frame/pinyin.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/window_rights.h"
#include "documents/numbering.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kTable = QStringLiteral("khsj");
const QString kNew = QStringLiteral("新增");
// XT and XS hold these texts. Reading compares only with kYes, so any other stored value shows
// unchecked.
const QString kYes = QStringLiteral("真");
const QString kNo = QStringLiteral("假");

// Shows a stored name in a combo of names: the first item that equals it (or,
// with prefix, begins with it); a name the list lacks is added, so that saving
// keeps it. An empty name selects nothing.
void show_name_in_combo(QComboBox* combo, const QString& name, bool prefix)
{
    if (name.isEmpty()) {
        combo->setCurrentIndex(-1);
        return;
    }
    int index = combo->findText(name, Qt::MatchExactly);
    // The prefix match is tried only after an exact miss. A stored "批发" selects an item "批发商" when
    // no item is exactly "批发".
    if (index < 0 && prefix)
        index = combo->findText(name, Qt::MatchStartsWith);
    if (index < 0) {
        // The added item goes to the end, hence the index count() - 1.
        combo->addItem(name, 0);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

}  // namespace

PartnerEditWindow::PartnerEditWindow(const QString& tag, QWidget* parent) : QDialog(parent), tag_(tag)
{
    setObjectName(QStringLiteral("PartnerEditWindow"));
    setWindowTitle(QStringLiteral("单位信息编辑"));
    // The snapshot comes last, so the loaded values count as unchanged. Taken before loading,
    // every close would ask about unsaved changes.
    build();
    load_partner_form();
    snapshot_.take(this);
}

void PartnerEditWindow::reject()
{
    if (may_close_changed_form(snapshot_, this))
        QDialog::reject();
}

// The key must be a khsj column name: show_stored_partner fills every registered box from the
// column of the same name.
QLineEdit* PartnerEditWindow::add_box(const QString& column)
{
    auto* box = new QLineEdit;
    box->setObjectName(QStringLiteral("编辑框_") + column);
    boxes_.insert(column, box);
    return box;
}

void PartnerEditWindow::build()
{
    resize(760, 420);

    // Left: the categories the partner belongs to.
    auto* category_pages = new QTabWidget;
    auto* category_page = new QWidget;
    auto* category_layout = new QVBoxLayout(category_page);
    category_layout->setContentsMargins(2, 2, 2, 2);
    // The save refuses a partner without a ticked category: the caption says so.
    auto* category_caption =
        new QLabel(QStringLiteral("  分类设置 <span style=\"color: #c00000;\">*（必选：至少勾选一个分类）</span>"));
    category_caption->setObjectName(QStringLiteral("标签_分类设置"));
    category_caption->setTextFormat(Qt::RichText);
    category_layout->addWidget(category_caption);
    auto* tree = new CodeTreeWidget;
    // Every item refuses label editing; load_category_tree also clears ItemIsEditable.
    tree->begin_label_edit = [](QTreeWidgetItem*) { return false; };
    tree_ = tree;
    tree_->setObjectName(QStringLiteral("树型框单位编辑"));
    category_layout->addWidget(tree_);
    category_pages->addTab(category_page, QStringLiteral("单位分类"));

    // Right: 常规, 其它, 备注.
    auto* pages = new QTabWidget;
    pages->setObjectName(QStringLiteral("选择夹_单位"));
    auto* general = new QWidget;
    auto* g = new QGridLayout(general);
    const auto label = [](const char16_t* text) { return new QLabel(QString::fromUtf16(text)); };
    // A caption and, in the next cell, the box of a column spanning span cells.
    const auto field = [&](QGridLayout* grid, int row, int col, const char16_t* caption, const char* column,
                           int span = 1) {
        grid->addWidget(label(caption), row, col);
        grid->addWidget(add_box(QString::fromLatin1(column)), row, col + 1, 1, span);
    };
    field(g, 0, 0, u"单位名称：", "MC", 3);
    // The name is required too: the same star.
    if (auto* name_caption = qobject_cast<QLabel*>(g->itemAtPosition(0, 0)->widget())) {
        name_caption->setTextFormat(Qt::RichText);
        name_caption->setText(QStringLiteral("单位名称<span style=\"color: #c00000;\">*</span>："));
    }
    field(g, 1, 0, u"编  号：", "BH");
    field(g, 1, 2, u"联 系 人：", "LXR");
    g->addWidget(label(u"等  级："), 2, 0);
    grade_ = new QComboBox;
    grade_->setObjectName(QStringLiteral("组合框_等级"));
    g->addWidget(grade_, 2, 1);
    field(g, 2, 2, u"电    话：", "GDDH");
    field(g, 3, 0, u"手    机：", "YDDH");
    field(g, 3, 2, u"传    真：", "CZ");
    field(g, 4, 0, u"地    址：", "LXDZ", 3);
    field(g, 5, 0, u"邮    编：", "YZBM");
    field(g, 5, 2, u"拼 音 码：", "PYBM");
    g->addWidget(label(u"类  型："), 6, 0);
    kind_ = new QComboBox;
    kind_->setObjectName(QStringLiteral("组合框_类型"));
    g->addWidget(kind_, 6, 1);
    auto* hint = label(u"区分单据里的往来单位下拉内容");
    hint->setStyleSheet(QStringLiteral("color: #606060;"));
    g->addWidget(hint, 6, 2, 1, 2);
    locked_ = new QCheckBox(QStringLiteral("锁定（禁止删除）"));
    locked_->setObjectName(QStringLiteral("选择框_锁定"));
    stopped_ = new QCheckBox(QStringLiteral("停用"));
    stopped_->setObjectName(QStringLiteral("选择框_停用"));
    auto* checks = new QHBoxLayout;
    checks->addWidget(locked_);
    checks->addWidget(stopped_);
    checks->addStretch();
    g->addLayout(checks, 7, 1, 1, 3);
    // Row 8 is empty and takes the spare height, so the fields stay at the top. Columns 1 and 3,
    // the box columns, share the width.
    g->setRowStretch(8, 1);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    pages->addTab(general, QStringLiteral("常规"));

    auto* other = new QWidget;
    auto* o = new QVBoxLayout(other);
    auto* money = new QGroupBox(QStringLiteral("财务信息"));
    auto* m = new QGridLayout(money);
    field(m, 0, 0, u"开户银行：", "KHYH");
    field(m, 1, 0, u"银行帐户：", "YHZH");
    field(m, 2, 0, u"开户名称：", "ZH");
    auto* net = new QGroupBox(QStringLiteral("网络信息"));
    auto* n = new QGridLayout(net);
    field(n, 0, 0, u"QQ/MSN号：", "QQ");
    field(n, 1, 0, u"电子邮件：", "DZYJ");
    field(n, 2, 0, u"网    址：", "WZ");
    o->addWidget(money);
    o->addWidget(net);
    o->addStretch();
    pages->addTab(other, QStringLiteral("其它"));

    remark_ = new QPlainTextEdit;
    remark_->setObjectName(QStringLiteral("编辑框_BZ"));
    pages->addTab(remark_, QStringLiteral("备注"));

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("分隔条1"));
    splitter->addWidget(category_pages);
    splitter->addWidget(pages);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 540});

    auto* save_new = new QPushButton(QStringLiteral("保存新增"));
    save_new->setObjectName(QStringLiteral("按钮_保存新增"));
    auto* save = new QPushButton(QStringLiteral("保存"));
    save->setObjectName(QStringLiteral("按钮_保存"));
    auto* cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("按钮_取消"));
    for (QPushButton* b : {save_new, save, cancel})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_new);
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    // Every change of MC, whether typed or set by code, rewrites the pinyin box.
    connect(box(QStringLiteral("MC")), &QLineEdit::textChanged, this, &PartnerEditWindow::update_partner_pinyin);
    connect(save_new, &QPushButton::clicked, this, &PartnerEditWindow::save_partner_and_new);
    connect(save, &QPushButton::clicked, this, &PartnerEditWindow::save_partner_and_close);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void PartnerEditWindow::load_category_tree()
{
    // The roots carry codes -1 and -6, the same two roots that partner_category_condition lists.
    load_code_tree(QStringLiteral("khlbsj"), tree_, {QStringLiteral("所有分类"), QStringLiteral("维修自分类")},
                   {-1, -6}, {4});
    // The tree's item order is what the list's position and the save's ticked order are read in.
    for (QTreeWidgetItem* item : tree_items_in_order(tree_)) {
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        item->setCheckState(0, Qt::Unchecked);
    }
    tree_->expandAll();
}

void PartnerEditWindow::load_partner_form()
{
    // The combos are filled before a stored partner is shown, so its grade and kind are found
    // among the items rather than appended.
    fill_combo(QStringLiteral("jcxx"), grade_, QStringLiteral("MC"), QStringLiteral("LBBM='2010'"));
    fill_combo(QStringLiteral("klb"), kind_, QStringLiteral("MC"), QStringLiteral("XT ='1' and XS='真'order by PX"));
    load_category_tree();
    if (tag_ == kNew) {
        box(QStringLiteral("BH"))->setText(next_document_number(kTable));
        // The category highlighted in the list is ticked for a new partner.
        if (PartnerListWindow* list = PartnerListWindow::instance()) {
            const QList<QTreeWidgetItem*> items = tree_items_in_order(tree_);
            // The position is used as an index into this tree's items in order. A negative or
            // too-large position ticks nothing.
            const int position = list->current_category_position();
            if (position >= 0 && position < items.size())
                items[position]->setCheckState(0, Qt::Checked);
        }
    } else {
        show_stored_partner();
    }
}

void PartnerEditWindow::show_stored_partner()
{
    RecordSet rs;
    // On a failed query the form stays as built, with an empty name and no ticks. If no row is
    // found, it stays the same way.
    if (!rs.open(QStringLiteral("select * from khsj where ID=?"), {g_partner_edit_id})) {
        show_db_error(kTable, QStringLiteral("数据查询出错啦！"));
        return;
    }
    if (!rs.next())
        return;
    // The name first: its change fills the pinyin box, which the stored code then replaces.
    box(QStringLiteral("MC"))->setText(rs.text(QStringLiteral("MC")));
    for (auto it = boxes_.cbegin(); it != boxes_.cend(); ++it)
        if (it.key() != QLatin1String("MC"))
            it.value()->setText(rs.text(it.key()));
    remark_->setPlainText(rs.text(QStringLiteral("BZ")));
    show_name_in_combo(grade_, rs.text(QStringLiteral("DJ")), false);
    show_name_in_combo(kind_, rs.text(QStringLiteral("DWLX")), true);
    // Only an exact "真" ticks a box.
    locked_->setChecked(rs.text(QStringLiteral("XT")) == kYes);
    stopped_->setChecked(rs.text(QStringLiteral("XS")) == kYes);
    const QString categories = rs.text(QStringLiteral("LBBM"));
    // A stored LBBM of "00000012#000000-1#" ticks category 12 and the root -1.
    for (QTreeWidgetItem* item : tree_items_in_order(tree_))
        if (partner_in_category(categories, tree_item_code(item)))
            item->setCheckState(0, Qt::Checked);
}

void PartnerEditWindow::update_partner_pinyin()
{
    // pinyin_initials of the whole name replaces whatever was typed into PYBM by hand.
    box(QStringLiteral("PYBM"))->setText(pinyin_initials(box(QStringLiteral("MC"))->text()));
}

bool PartnerEditWindow::save_partner()
{
    // The editor's own right, whoever opened it; its write checks it again.
    if (!window_rights_granted(QStringLiteral("PartnerEditWindow"), tag_))
        return false;
    // A name of spaces only is refused as empty.
    if (box(QStringLiteral("MC"))->text().trimmed().isEmpty()) {
        show_message(QStringLiteral("姓名必须输入!"));
        return false;
    }
    QList<TickedCategory> ticked;
    for (QTreeWidgetItem* item : tree_items_in_order(tree_))
        if (item->checkState(0) == Qt::Checked)
            ticked.append({tree_item_code(item), item->text(0)});
    if (ticked.isEmpty()) {
        show_message(QStringLiteral("请选择分类！"));
        return false;
    }
    const PartnerCategoryTexts categories = partner_category_texts(ticked);
    const bool adding = tag_ == kNew;
    // own_id is empty for a new partner and the edited ID otherwise. The same ID is what
    // save_record updates.
    const QString own_id = adding ? QString() : g_partner_edit_id;
    if (number_is_duplicate(kTable, QStringLiteral("BH"), box(QStringLiteral("BH")), own_id))
        return false;

    const auto text = [this](const char* column) { return box(QString::fromLatin1(column))->text(); };
    // DJ and DWLX store the combo's current text, so a combo left at index -1 stores an empty
    // text.
    FieldValues values{{QStringLiteral("BH"), text("BH")},       {QStringLiteral("MC"), text("MC")},
                       {QStringLiteral("GDDH"), text("GDDH")},   {QStringLiteral("YDDH"), text("YDDH")},
                       {QStringLiteral("LXDZ"), text("LXDZ")},   {QStringLiteral("CZ"), text("CZ")},
                       {QStringLiteral("YZBM"), text("YZBM")},   {QStringLiteral("DZYJ"), text("DZYJ")},
                       {QStringLiteral("KHYH"), text("KHYH")},   {QStringLiteral("YHZH"), text("YHZH")},
                       {QStringLiteral("ZH"), text("ZH")},       {QStringLiteral("WZ"), text("WZ")},
                       {QStringLiteral("QQ"), text("QQ")},       {QStringLiteral("DJ"), grade_->currentText()},
                       {QStringLiteral("DWLX"), kind_->currentText()}, {QStringLiteral("LXR"), text("LXR")},
                       {QStringLiteral("PYBM"), text("PYBM")},   {QStringLiteral("BZ"), remark_->toPlainText()},
                       {QStringLiteral("LBBM"), categories.codes}, {QStringLiteral("LBMC"), categories.names},
                       {QStringLiteral("XT"), locked_->isChecked() ? kYes : kNo},
                       {QStringLiteral("XS"), stopped_->isChecked() ? kYes : kNo}};
    if (adding)
        values.append({QStringLiteral("ZDRQ"), date_to_text(g_business_date, 0)});

    QString saved_id = own_id;
    // The lambda's result decides the transaction. saved_id starts as own_id and is handed to
    // insert_numbered_record; its value afterwards becomes g_partner_edit_id.
    const bool saved = run_checked_transaction(kTable, QStringLiteral("数据保存出错啦！"), [&] {
        if (!adding)
            return save_record(kTable, values, own_id);
        return insert_numbered_record(kTable, kTable, values, saved_id, QStringLiteral("数据保存出错啦！"));
    });
    if (!saved)
        return false;  // nothing of this save stays
    if (adding)
        box(QStringLiteral("BH"))->setText(number_in(values));
    g_partner_edit_id = saved_id;

    PartnerListWindow* list = PartnerListWindow::instance();
    // The list row is refreshed only while the list window exists and has its field list. saved_id
    // and the tag tell refresh_grid_row which row to refresh.
    if (list && !g_partner_list_fields.isEmpty())
        refresh_grid_row(g_database, kTable, list->grid(), g_partner_list_fields, saved_id, tag_, nullptr,
                         list->page_label());
    // Retaking the snapshot means the saved values no longer count as changes when the window is
    // closed.
    snapshot_.take(this);
    show_message(QStringLiteral("保存成功"), QString(), PromptIcon::None, this);
    return true;
}

bool PartnerEditWindow::save_partner_and_new()
{
    if (!save_partner())
        return false;
    // The next number is fetched only after the save, so it follows the number just stored.
    box(QStringLiteral("BH"))->setText(next_document_number(kTable));
    tag_ = kNew;
    for (const char* column : {"MC", "LXR", "GDDH", "YDDH", "LXDZ", "CZ", "YZBM", "KHYH", "YHZH", "QQ", "DZYJ", "WZ"})
        box(QString::fromLatin1(column))->clear();
    remark_->clear();
    grade_->setCurrentIndex(-1);
    kind_->setCurrentIndex(-1);
    // With the ID empty and the tag "新增", the next save inserts a new row and checks the number
    // against every row.
    g_partner_edit_id.clear();
    snapshot_.take(this);
    box(QStringLiteral("MC"))->setFocus();
    return true;
}

bool PartnerEditWindow::save_partner_and_close()
{
    if (!save_partner())
        return false;
    // accept() skips reject(), so no unsaved-changes question follows a successful save.
    accept();
    return true;
}

void register_partner_edit_window()
{
    // The registered name is the same one save_partner checks rights under. Each request builds a
    // new window with the request's tag.
    register_window(QStringLiteral("PartnerEditWindow"),
                    [](const WindowRequest& request) { return new PartnerEditWindow(request.tag); });
}
