/*
 * Builds a one-tab dialog that holds a code tree and OK/Cancel buttons, and fills the tree from
 * the category table named by g_move_tree_table. In node mode every item shows image 4, and OK
 * hangs the first category in g_move_ids under the current item. Otherwise a click flips an item's
 * image between 0 and 1 as a mark, and OK writes the marked codes into LBBM for every record in
 * g_move_ids. Each write runs inside run_checked_transaction, and the dialog is accepted only when
 * the write succeeds. The constructor reads the globals and the destructor empties them, so the
 * opener sets them before construction.
 */
#include "app_frame/move_to_dialog.h"

#include "app_frame/code_tree.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "app_frame/window_rights.h"
#include "storage/database.h"
#include "storage/record_update.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// The value of g_move_mode that selects moving a category instead of filing records.
const QString kNodeMode = QStringLiteral("树");
const QString kChooseCategory = QStringLiteral("请选择一个分类");

// The records filed under a category table.
QString record_table(const QString& tree_table)
{
    // Any table other than "khlbsj" maps to "pjsj". apply_move calls this only after
    // known_tree_table has limited the table to the two category tables.
    return tree_table == QLatin1String("khlbsj") ? QStringLiteral("khsj") : QStringLiteral("pjsj");
}

// The table name is pasted into the update statements, so apply_move accepts only these two names.
bool known_tree_table(const QString& table)
{
    return table == QLatin1String("pjlbsj") || table == QLatin1String("khlbsj");
}

}  // namespace

MoveToDialog::MoveToDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("移动到..."));
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget;
    tree_ = new CodeTreeWidget(page);
    tree_->setObjectName(QStringLiteral("树型框1"));
    auto* page_layout = new QVBoxLayout(page);
    page_layout->addWidget(tree_);
    tabs->addTab(page, QStringLiteral("分类信息"));

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("按钮1"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("按钮2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    resize(320, 420);

    connect(ok, &QPushButton::clicked, this, &MoveToDialog::apply_move);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The tree gets a callback that answers false for every item.
    tree_->begin_label_edit = [](QTreeWidgetItem*) { return false; };
    // A click flips the mark. A change of current item, for example by keyboard, runs reapply_mark
    // instead of flipping.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { toggle_mark(item); });
    connect(tree_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { reapply_mark(item); });

    // This runs inside the constructor, so g_move_mode and g_move_tree_table must already be
    // filled.
    fill_move_tree();
}

// After destruction the globals are empty, so each opening needs them filled again.
MoveToDialog::~MoveToDialog()
{
    g_move_ids.clear();
    g_move_mode.clear();
    g_move_tree_table.clear();
}

bool MoveToDialog::node_mode() const
{
    return g_move_mode == kNodeMode;
}

void MoveToDialog::fill_move_tree()
{
    tree_->clear();
    // In node mode every level gets image 4; otherwise the levels get 0, 1 and 2.
    const QList<int> images = node_mode() ? QList<int>{4, 4, 4} : QList<int>{0, 1, 2};
    // The partner table gets two roots, with codes -1 and -6; any other table gets one root, -1.
    if (g_move_tree_table == QLatin1String("khlbsj"))
        load_code_tree(g_move_tree_table, tree_, {QStringLiteral("所有分类"), QStringLiteral("维修自分类")},
                       {-1, -6}, images);
    else
        load_code_tree(g_move_tree_table, tree_, {QStringLiteral("配件资料中心")}, {-1}, images);
    if (node_mode()) {
        // Every item of a category move carries the folder image.
        for (QTreeWidgetItemIterator it(tree_); *it; ++it)
            set_tree_item_image(*it, 4);
    }
    // The first root becomes current, so node mode has a target before any click.
    if (tree_->topLevelItemCount() > 0)
        tree_->setCurrentItem(tree_->topLevelItem(0));
}

void MoveToDialog::toggle_mark(QTreeWidgetItem* item)
{
    // Image 0 becomes 1, and any other image (1 or 2) becomes 0.
    if (item && !node_mode())
        set_tree_item_image(item, tree_item_image(item) == 0 ? 1 : 0);
}

void MoveToDialog::reapply_mark(QTreeWidgetItem* item)
{
    // Image 0 stays 0, and any other image becomes 1, so an item showing 2 that becomes current is
    // counted as marked by marked_codes.
    if (item && !node_mode())
        set_tree_item_image(item, tree_item_image(item) == 0 ? 0 : 1);
}

QString MoveToDialog::marked_codes() const
{
    QString codes;
    // The walk is in tree order and each code is prepended, so the last item in order comes first.
    // Code "12" gives "00000012#"; a code longer than 8 keeps its last 8 characters.
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (tree_item_image(*it) == 1)
            codes.prepend((QStringLiteral("00000000") + tree_item_code(*it)).right(8) + QLatin1Char('#'));
    return codes;
}

void MoveToDialog::apply_move()
{
    // The right of the list of the tree, whoever opened the dialog.
    if (!window_rights_granted(QStringLiteral("MoveToDialog"), QString()))
        return;
    // The cursor is held in an optional so it can be dropped before accept(); on every early
    // return it ends with the scope.
    std::optional<WaitCursor> wait(std::in_place);
    if (!known_tree_table(g_move_tree_table)) {
        // The error text is set on g_database before show_db_error reports the table.
        g_database.set_error(QStringLiteral("no such category table: ") + g_move_tree_table);
        show_db_error(g_move_tree_table, QStringLiteral("数据更新出错啦！"));
        return;
    }
    if (node_mode()) {
        QTreeWidgetItem* target = tree_->currentItem();
        if (!target) {
            show_message(kChooseCategory);
            return;
        }
        // With no id, nothing is written and the dialog is still accepted.
        if (!g_move_ids.isEmpty()) {
            // Only the first id is moved; any further ids are ignored in this mode.
            const QString code = g_move_ids.first();
            // Under itself or under one of its own categories the moved branch
            // would hang from nothing the roots reach.
            for (QTreeWidgetItem* up = target; up; up = up->parent())
                if (tree_item_code(up) == code) {
                    show_message(QStringLiteral("不能移动到自身或其下级分类"));
                    return;
                }
            // A category another computer deleted meanwhile moves nowhere, and says so.
            if (!run_checked_transaction(g_move_tree_table, QStringLiteral("数据更新出错啦！"), [&] {
                    // The moved category's FXMBH becomes the target's code.
                    return update_stored_record(QStringLiteral("update ") + g_move_tree_table
                                                    + QStringLiteral(" set FXMBH =? where XMBH =?"),
                                                {tree_item_code(target), code}, g_move_tree_table,
                                                QStringLiteral("数据更新出错啦！"));
                }))
                return;
        }
    } else {
        const QString codes = marked_codes();
        // An empty text means no item has image 1.
        if (codes.isEmpty()) {
            show_message(kChooseCategory);
            return;
        }
        const QString table = record_table(g_move_tree_table);
        if (!run_checked_transaction(table, QStringLiteral("数据更新出错啦！"), [&] {
                // Every record gets the same codes text. The first update that fails returns
                // false, which run_checked_transaction then sees as a failure.
                for (const QString& id : g_move_ids)
                    if (!update_stored_record(QStringLiteral("update ") + table
                                                  + QStringLiteral(" set LBBM =? where ID =?"),
                                              {codes, id}, table, QStringLiteral("数据更新出错啦！")))
                        return false;
                return true;
            }))
            return;
    }
    // The normal cursor comes back before the dialog closes.
    wait.reset();
    accept();
}
