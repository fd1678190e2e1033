#pragma once
// Code trees: the category tables of parts (pjlbsj), partners (khlbsj) and the
// chart of accounts (kjkm). Every row names its parent by code (FXMBH), its own
// code is XMBH (= its ID) and PX orders it among its siblings.
//
// The loader reads the table level by level into one flat list in display order
// (text, image, data, indent level) and hands that list to the tree in one go.

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <functional>
#include <optional>

// One item of the flat list: the same image serves as image and selected image.
struct CodeTreeItem {
    QString text;
    int image = 0;
    qint64 data = 0;  // the code (XMBH): an ID, read as an integer
    int level = 0;
};

// Where a tree item keeps its data (the category code) and its image index.
inline constexpr int kTreeDataRole = Qt::UserRole;
inline constexpr int kTreeImageRole = Qt::UserRole + 1;

// The image list of code trees: 0 unmarked box, 1 marked box, 2 half-marked box,
// 3 leaf, 4 folder.
const QList<QIcon>& code_tree_icons();

qint64 tree_item_data(const QTreeWidgetItem* item);
// Every item of a tree in display order.
QList<QTreeWidgetItem*> tree_items_in_order(QTreeWidget* tree);
// The data as the code text it stands for ("12", "-1").
QString tree_item_code(const QTreeWidgetItem* item);
// The code of the tree's current item; "" when there is none.
QString current_tree_code(const QTreeWidget* tree);
// The caption of the tree's current item (a list's condition names it); "" when
// there is none.
QString current_tree_caption(const QTreeWidget* tree);
// The first item in display order with that code; nullptr when there is none.
QTreeWidgetItem* find_tree_item(QTreeWidget* tree, const QString& code);
int tree_item_image(const QTreeWidgetItem* item);
void set_tree_item_image(QTreeWidgetItem* item, int image);

// A tree whose in-place label editing goes through two handlers: begin_label_edit
// may refuse to start an edit, end_label_edit may refuse the new text (the old
// one stays). Without handlers every edit is allowed.
class CodeTreeWidget : public QTreeWidget {
public:
    explicit CodeTreeWidget(QWidget* parent = nullptr);

    std::function<bool(QTreeWidgetItem* item)> begin_label_edit;
    std::function<bool(QTreeWidgetItem* item, const QString& text)> end_label_edit;

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
};

// Reads the flat item list of a code tree. Roots are optional (texts and data
// values of equal count). Only the first image is used. The extra condition is an
// SQL condition without a leading "and". Codes are shown before the names when
// show_codes is 1. Nothing (std::nullopt) when there is no first level; the
// message "没有找到主项目" has then been shown.
std::optional<QList<CodeTreeItem>> read_code_tree(const QString& table, const QStringList& root_texts,
                                                  const QList<qint64>& root_data, const QList<int>& images,
                                                  const QString& extra_condition, int show_codes);

// Builds the tree from a flat list in display order: an item's parent is the
// nearest item before it with a lower level. Expands the first item.
void fill_tree_items(QTreeWidget* tree, const QList<CodeTreeItem>& items);

// Fills the tree from the table (read_code_tree, then fill_tree_items). When
// there is no first level the tree keeps its content.
void load_code_tree(const QString& table, QTreeWidget* tree, const QStringList& root_texts,
                    const QList<qint64>& root_data, const QList<int>& images,
                    const QString& extra_condition = QString(), int show_codes = 0);

// Moves the category one place down (+1) or up (-1) among its siblings; step 0
// asks whether to renumber the siblings 1, 2, 3 ... True when something was
// written. The changes of one call are one transaction.
bool move_tree_item(const QString& table, const QString& code, int step);

// Adds a category "分类" as a sibling (mode 1) or child (mode 2) of the
// highlighted item, highlights it and starts editing its label. The new row's
// ID, or nothing when no row was added.
std::optional<qint64> add_tree_category(const QString& table, QTreeWidget* tree, int mode);

// Runs the writes of one change as one transaction: BEGIN and COMMIT checked, a
// failed write (the body returns false) or COMMIT rolls back and shows the
// database error box with context and message. True only after COMMIT.
bool write_in_transaction(const QString& context, const QString& message, const std::function<bool()>& writes);
