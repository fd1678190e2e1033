#pragma once
// The menu "类别" of a category tree (parts, partners): the items that depend on
// the highlighted node and which of them that node allows.

#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QTreeWidgetItem;

// The node-dependent items in menu order: 新增同级分类, 新增下级分类, 重命名, 删除,
// 移动..., 向上移动, 向下移动.
const QStringList& category_menu_captions();

// Finds a menu item by its caption.
using CategoryMenuAction = std::function<QAction*(const QString& caption)>;

// Enables the items for the highlighted node; without one they are all off. A
// stored category may get a sibling or a child, be renamed, deleted or moved
// elsewhere; the root "-1" only gets a child; a node with children in the tree
// is never deleted. 向上移动 and 向下移动 stay off (enable_sibling_moves).
void enable_category_menu(const CategoryMenuAction& action, const QTreeWidgetItem* item, bool stored_category);

// Enables 向下移动 below the highest and 向上移动 above the lowest order (PX) of
// the siblings under parent_code in the category table. A failed read shows the
// database error box with the table and message.
void enable_sibling_moves(const CategoryMenuAction& action, const QString& table, double order,
                          const QString& parent_code, const QString& error_message);

// "移动...": opens the dialog "MoveToDialog" (modal) to file the category under
// another category of the same tree (g_move_mode "树").
void open_category_move(const QString& table, const QString& code);
