/*
 * Decides which node-dependent category menu items are on, through a caller-supplied lookup from
 * caption to action, and opens the move dialog for a category. enable_category_menu handles the
 * first five captions from the node alone, while enable_sibling_moves sets the last two from a
 * query of the siblings' orders.
 */
#include "app_frame/category_tree_menu.h"

#include "app_frame/code_tree.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"

#include <QAction>
#include <QTreeWidgetItem>

const QStringList& category_menu_captions()
{
    static const QStringList captions{QStringLiteral("新增同级分类"), QStringLiteral("新增下级分类"),
                                      QStringLiteral("重命名"),       QStringLiteral("删除"),
                                      QStringLiteral("移动..."),      QStringLiteral("向上移动"),
                                      QStringLiteral("向下移动")};
    return captions;
}

void enable_category_menu(const CategoryMenuAction& action, const QTreeWidgetItem* item, bool stored_category)
{
    // Everything off first, so nothing stays on from the previously highlighted node.
    for (const QString& caption : category_menu_captions())
        action(caption)->setEnabled(false);
    if (!item)
        return;
    if (stored_category) {
        // The first five captions: all but the two one-step moves.
        for (int i = 0; i < 5; ++i)
            action(category_menu_captions()[i])->setEnabled(true);
    } else if (tree_item_code(item) == QLatin1String("-1")) {
        action(QStringLiteral("新增下级分类"))->setEnabled(true);
    }
    // Checked last, so it overrides the deletion enabled for a stored category.
    if (item->childCount() > 0)
        action(QStringLiteral("删除"))->setEnabled(false);
}

void enable_sibling_moves(const CategoryMenuAction& action, const QString& table, double order,
                          const QString& parent_code, const QString& error_message)
{
    RecordSet range;
    if (!range.open(QStringLiteral("select max(PX) as max, min(PX) as min from ") + table
                        + QStringLiteral(" where FXMBH=?"),
                    {parent_code})) {
        show_db_error(table, error_message);
        return;
    }
    // With no result row both moves keep their earlier state.
    if (!range.next())
        return;
    action(QStringLiteral("向下移动"))->setEnabled(order < range.number(QStringLiteral("max")));
    action(QStringLiteral("向上移动"))->setEnabled(order > range.number(QStringLiteral("min")));
}

void open_category_move(const QString& table, const QString& code)
{
    // The dialog reads these globals, so they are set before it opens.
    g_move_mode = QStringLiteral("树");
    g_move_ids = QStringList{code};
    g_move_tree_table = table;
    open_window(QStringLiteral("MoveToDialog"), WindowMode::Modal);
}
