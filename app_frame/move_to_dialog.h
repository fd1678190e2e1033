#pragma once
// "移动到...": files a category under another category of the same code tree
// (g_move_mode "树"), or files records (parts, partners) under the categories
// marked in the tree. The opener fills g_move_ids, g_move_mode and
// g_move_tree_table ("pjlbsj" or "khlbsj") first; the dialog empties them when
// it is destroyed.

#include <QDialog>

class CodeTreeWidget;
class QTreeWidgetItem;

class MoveToDialog : public QDialog {
public:
    explicit MoveToDialog(QWidget* parent = nullptr);
    ~MoveToDialog() override;

    // Loads the tree of g_move_tree_table and highlights its first item.
    void fill_move_tree();
    // OK: writes the move and closes the dialog, or keeps it open after a
    // refusal or a failed write.
    void apply_move();

    // The LBBM text of the marked items: each code padded to 8 characters and
    // followed by "#", the item lowest in the tree first.
    QString marked_codes() const;

    CodeTreeWidget* tree() const { return tree_; }

private:
    bool node_mode() const;
    void toggle_mark(QTreeWidgetItem* item);
    void reapply_mark(QTreeWidgetItem* item);

    CodeTreeWidget* tree_ = nullptr;
};
