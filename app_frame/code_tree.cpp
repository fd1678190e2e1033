/*
 * Loads category tables into trees and changes their order and content. read_code_tree queries the
 * table one level at a time, inserting each row right after its parent in a flat CodeTreeItem
 * list. fill_tree_items turns that list into tree items by level, and load_code_tree chains the
 * two under a wait cursor. Item codes and image indices live in two item data roles that the
 * lookup helpers read back. move_tree_item and add_tree_category write through checked
 * transactions and report failures with the database error box.
 */
#include "app_frame/code_tree.h"

#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "storage/database.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>


namespace {

const QString kQueryFailed = QStringLiteral("数据查询出错啦！");
const QString kUpdateFailed = QStringLiteral("数据更新出错啦！");

QString code_text(qint64 value)
{
    return QString::number(value);
}

// Table names reach SQL text: only a real table of the database.
bool tree_table_ok(const QString& table)
{
    if (g_database.table_exists(table))
        return true;
    // Records the reason as the database's error text before the caller shows its error box.
    g_database.set_error(QStringLiteral("no such table: ") + table);
    return false;
}

// "(col in ('a','b'))" for the codes of one level.
QString code_condition(const QString& column, const QStringList& codes)
{
    // Each code is quoted with sql_text; callers pass only non-empty lists.
    QStringList quoted;
    quoted.reserve(codes.size());
    for (const QString& c : codes)
        quoted << sql_text(c);
    return QStringLiteral("(") + column + QStringLiteral(" in (") + quoted.join(QLatin1Char(','))
           + QStringLiteral("))");
}

// 0 draws an empty box, 1 adds a tick and 2 a filled square; any other value gives an empty box.
QIcon box_icon(int marks)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    p.drawRect(2, 2, 11, 11);
    if (marks == 1) {
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawLine(4, 8, 7, 11);
        p.drawLine(7, 11, 12, 4);
    } else if (marks == 2) {
        p.fillRect(5, 5, 6, 6, QColor(0, 128, 0));
    }
    return QIcon(pm);
}

QIcon page_icon(bool folder)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(120, 90, 20));
    p.setBrush(folder ? QColor(240, 200, 90) : QColor(250, 250, 250));
    if (folder)
        p.drawRect(1, 4, 13, 9);
    else
        p.drawRect(3, 1, 9, 13);
    return QIcon(pm);
}

// Hands the edited text to the tree's end handler, which may keep the old text.
class LabelEditDelegate : public QStyledItemDelegate {
public:
    explicit LabelEditDelegate(CodeTreeWidget* tree) : QStyledItemDelegate(tree), tree_(tree) {}

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* item = tree_->itemFromIndex(index);
        // A refused text returns before writing, so the item keeps its old label; other editors,
        // or no handler, write as usual.
        if (line && item && tree_->end_label_edit && !tree_->end_label_edit(item, line->text()))
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    CodeTreeWidget* tree_;
};

}  // namespace

const QList<QIcon>& code_tree_icons()
{
    // Built once; the order gives the image indices used by the items' image role.
    static const QList<QIcon> icons{box_icon(0), box_icon(1), box_icon(2), page_icon(false), page_icon(true)};
    return icons;
}

QList<QTreeWidgetItem*> tree_items_in_order(QTreeWidget* tree)
{
    QList<QTreeWidgetItem*> items;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        items << *it;
    return items;
}

qint64 tree_item_data(const QTreeWidgetItem* item)
{
    // 0 for a null item or an item without data.
    return item ? item->data(0, kTreeDataRole).toLongLong() : 0;
}

QString tree_item_code(const QTreeWidgetItem* item)
{
    return code_text(tree_item_data(item));
}

QString current_tree_code(const QTreeWidget* tree)
{
    const QTreeWidgetItem* item = tree->currentItem();
    return item ? tree_item_code(item) : QString();
}

QString current_tree_caption(const QTreeWidget* tree)
{
    const QTreeWidgetItem* item = tree->currentItem();
    return item ? item->text(0) : QString();
}

QTreeWidgetItem* find_tree_item(QTreeWidget* tree, const QString& code)
{
    // Walks the tree in display order, so the first match wins.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (tree_item_code(*it) == code)
            return *it;
    return nullptr;
}

int tree_item_image(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kTreeImageRole).toInt() : 0;
}

void set_tree_item_image(QTreeWidgetItem* item, int image)
{
    if (!item)
        return;
    item->setData(0, kTreeImageRole, image);
    const QList<QIcon>& icons = code_tree_icons();
    // An index outside the list is still stored, but the icon is cleared.
    item->setIcon(0, image >= 0 && image < icons.size() ? icons[image] : QIcon());
}

CodeTreeWidget::CodeTreeWidget(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setItemDelegate(new LabelEditDelegate(this));
}

bool CodeTreeWidget::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (trigger != NoEditTriggers && begin_label_edit && index.isValid()) {
        // Only a real start of an edit asks the handler (the view also calls
        // edit() for plain clicks to learn whether one begins).
        const bool starts = trigger == AllEditTriggers || (editTriggers() & trigger);
        // A refusal returns false, so no editor opens.
        if (starts && !begin_label_edit(itemFromIndex(index)))
            return false;
    }
    return QTreeWidget::edit(index, trigger, event);
}

std::optional<QList<CodeTreeItem>> read_code_tree(const QString& table, const QStringList& root_texts,
                                                  const QList<qint64>& root_data, const QList<int>& images,
                                                  const QString& extra_condition, int show_codes)
{
    const int image = images.isEmpty() ? 0 : images.first();
    const QString extra = extra_condition.isEmpty() ? QString() : QStringLiteral(" and ") + extra_condition;
    QList<CodeTreeItem> items;

    // The first level: the roots' children, or the siblings of the row with the
    // lowest ID. The level loop reads the rows of the condition.
    QString column = QStringLiteral("FXMBH");
    QStringList codes;
    // A bad table leaves codes empty, so the no-first-level message below follows as well.
    if (!tree_table_ok(table)) {
        show_db_error(table, kQueryFailed);
    } else if (!root_texts.isEmpty()) {
        // Roots go in at level 1; a root without data gets 0. Their codes make the loop read their
        // children by FXMBH.
        for (qsizetype i = 0; i < root_texts.size(); ++i) {
            const qint64 data = i < root_data.size() ? root_data[i] : 0;
            items.append({root_texts[i], image, data, 1});
            codes << code_text(data);
        }
    } else {
        QString condition = extra + QStringLiteral(" order by ID");
        const QString first_parent = read_field_value(table, QStringLiteral("FXMBH"), condition);
        RecordSet rs;
        if (!rs.open(QStringLiteral("select * from ") + table + QStringLiteral(" where FXMBH =?") + extra
                         + QStringLiteral(" order by PX"),
                     {first_parent})) {
            show_db_error(table, kQueryFailed);
        } else {
            // With XMBH, the loop's first query reads these first-level rows themselves rather
            // than their children.
            column = QStringLiteral("XMBH");
            while (rs.next())
                codes << rs.text(QStringLiteral("XMBH"));
        }
    }
    if (codes.isEmpty()) {
        show_message(QStringLiteral("没有找到主项目"));
        return std::nullopt;
    }

    QList<QStringList> earlier_levels;
    for (;;) {
        RecordSet rs;
        // Read in descending PX because each row is inserted right after its parent: siblings with
        // PX 3, 2, 1 each go in at the parent's position + 1 and end up as 1, 2, 3.
        if (!rs.open(QStringLiteral("select * from ") + table + QStringLiteral(" where ")
                     + code_condition(column, codes) + extra + QStringLiteral(" ORDER BY PX desc, ID desc"))) {
            show_db_error(table, kQueryFailed);
            return items;
        }
        QStringList next;
        while (rs.next()) {
            const QString name = rs.text(QStringLiteral("MC"));
            const QString text =
                show_codes == 1 ? rs.text(QStringLiteral("BH")) + QStringLiteral("     ") + name : name;
            const qint64 parent = id_value(rs.text(QStringLiteral("FXMBH")));
            const qint64 data = id_value(rs.text(QStringLiteral("XMBH")));
            qsizetype at = -1;
            for (qsizetype i = 0; i < items.size(); ++i)
                if (items[i].data == parent) {
                    at = i;
                    break;
                }
            // A row whose parent is not in the list goes to the front at level 0 with image 0.
            if (at >= 0)
                items.insert(at + 1, {text, image, data, items[at].level + 1});
            else
                items.prepend({text, 0, data, 0});
            next << rs.text(QStringLiteral("XMBH"));
        }
        if (next.isEmpty())
            break;
        // The same codes as the previous level mean the rows are their own parents.
        if (!earlier_levels.isEmpty() && next == earlier_levels.last()) {
            // A category that is its own parent: list the rows once at the end.
            RecordSet self;
            if (!self.open(QStringLiteral("select * from ") + table + QStringLiteral(" where ")
                           + code_condition(QStringLiteral("FXMBH"), next) + QStringLiteral(" ORDER BY ID"))) {
                show_db_error(table, kQueryFailed);
                return items;
            }
            while (self.next())
                items.append({self.text(QStringLiteral("MC")), image,
                              id_value(self.text(QStringLiteral("XMBH"))), 1});
            break;
        }
        // Parents that name each other in a ring would be read for ever.
        if (earlier_levels.contains(next))
            break;
        earlier_levels << next;
        column = QStringLiteral("FXMBH");
        codes = next;
    }
    return items;
}

void fill_tree_items(QTreeWidget* tree, const QList<CodeTreeItem>& items)
{
    QList<QTreeWidgetItem*> top;
    QList<QPair<QTreeWidgetItem*, int>> open;  // the chain of possible parents with their levels
    for (const CodeTreeItem& it : items) {
        auto* item = new QTreeWidgetItem(QStringList{it.text});
        item->setData(0, kTreeDataRole, it.data);
        set_tree_item_image(item, it.image);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // Drops open items at the new level or deeper: for levels 1, 2, 2, the second 2 pops the
        // first and joins the 1.
        while (!open.isEmpty() && open.last().second >= it.level)
            open.removeLast();
        if (open.isEmpty())
            top << item;
        else
            open.last().first->addChild(item);
        open.append({item, it.level});
    }
    // Cleared only after the new items are built; they are added in one call.
    tree->clear();
    tree->addTopLevelItems(top);
    if (tree->topLevelItemCount() > 0)
        tree->topLevelItem(0)->setExpanded(true);
}

void load_code_tree(const QString& table, QTreeWidget* tree, const QStringList& root_texts,
                    const QList<qint64>& root_data, const QList<int>& images, const QString& extra_condition,
                    int show_codes)
{
    WaitCursor wait;
    // On nothing, the tree keeps its content.
    if (const auto items = read_code_tree(table, root_texts, root_data, images, extra_condition, show_codes))
        fill_tree_items(tree, *items);
}

bool write_in_transaction(const QString& context, const QString& message, const std::function<bool()>& writes)
{
    // The writes show no box of their own: a failing one shows the context's.
    return run_checked_transaction(context, message, [&] { return writes() || show_db_error(context, message); });
}

bool move_tree_item(const QString& table, const QString& code, int step)
{
    if (!tree_table_ok(table))
        return show_db_error(table, kQueryFailed);
    const QString parent = read_field_by_key(table, QStringLiteral("FXMBH"), code, QStringLiteral("XMBH"));
    RecordSet rs;
    // Siblings in display order, with ID breaking ties; the read is closed before any write.
    if (!rs.open(QStringLiteral("select ID, PX from ") + table + QStringLiteral(" where FXMBH=? ORDER BY PX, ID"),
                 {parent}))
        return show_db_error(table, kQueryFailed);
    QStringList ids;
    QList<double> orders;
    while (rs.next()) {
        ids << rs.text(0);
        orders << rs.number(1);
    }
    rs.close();

    const QString set_order = QStringLiteral("update ") + table + QStringLiteral(" set PX=? where ID=?");
    // Step 0 renumbers every sibling 1, 2, 3 ... in the current order, after confirmation.
    if (step == 0) {
        if (!ask_question(QStringLiteral("是否重新设置排序位置吗？")))
            return false;
        return write_in_transaction(table, kUpdateFailed, [&] {
            for (qsizetype i = 0; i < ids.size(); ++i)
                if (!g_database.execute(set_order, {qint64(i + 1), ids[i]}))
                    return false;
            return true;
        });
    }
    qsizetype at = -1;
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (same_record_id(ids[i], code))
            at = i;
    const qsizetype other = at + step;
    // No match or a neighbour outside the list: nothing is written and false is returned.
    if (at < 0 || other < 0 || other >= ids.size())
        return false;
    return write_in_transaction(table, kUpdateFailed, [&] {
        // The item gets its order plus the step and the neighbour the item's old order: with
        // orders 1 and 5 and step +1, the item becomes 2 and the neighbour 1, so they trade
        // places.
        return g_database.execute(set_order, {orders[at] + step, ids[at]})
               && g_database.execute(set_order, {orders[at], ids[other]});
    });
}

std::optional<qint64> add_tree_category(const QString& table, QTreeWidget* tree, int mode)
{
    QTreeWidgetItem* current = tree ? tree->currentItem() : nullptr;
    // Mode 1 uses the highlighted item's parent, so a top-level item gets no sibling; mode 2 uses
    // the item itself.
    QTreeWidgetItem* parent = current && mode == 1 ? current->parent() : current;
    if (!parent || (mode != 1 && mode != 2))
        return std::nullopt;
    if (!tree_table_ok(table)) {
        show_db_error(table, kQueryFailed);
        return std::nullopt;
    }
    const QString parent_code = tree_item_code(parent);
    RecordSet rs;
    if (!rs.open(QStringLiteral("select max(PX) as max from ") + table + QStringLiteral(" where FXMBH=?"),
                 {parent_code})) {
        show_db_error(table, kQueryFailed);
        return std::nullopt;
    }
    // One past the highest sibling order, or 1 without a result row.
    const double order = (rs.next() ? rs.number(QStringLiteral("max")) : 0) + 1;
    rs.close();

    const QString name = QStringLiteral("分类");
    qint64 id = 0;
    const bool added = run_checked_transaction(table, QStringLiteral("数据新增出错啦！"), [&] {
        // save_record shows its own box.
        if (!save_record(table, {{QStringLiteral("MC"), name}, {QStringLiteral("FXMBH"), parent_code},
                                 {QStringLiteral("PX"), order}},
                         QString()))
            return false;
        // XMBH is set to the new ID, so the category's code equals its ID.
        id = g_database.last_insert_id();
        return g_database.execute(QStringLiteral("update ") + table + QStringLiteral(" set XMBH=? where ID=?"),
                                  {QString::number(id), id})
               || show_db_error(table, kUpdateFailed);
    });
    if (!added)
        return std::nullopt;

    auto* item = new QTreeWidgetItem(QStringList{name});
    item->setData(0, kTreeDataRole, id);
    // The new item takes its parent's image.
    set_tree_item_image(item, tree_item_image(parent));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    parent->addChild(item);
    parent->setExpanded(true);
    tree->setCurrentItem(item);
    tree->setFocus();
    // On a CodeTreeWidget this edit goes through begin_label_edit too, which may refuse it.
    tree->editItem(item);
    return id;
}
