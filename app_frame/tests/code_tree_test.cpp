/*
 * Tests the category tree over tables whose rows hold a name (MC), a display code (BH), an own
 * code (XMBH), a parent code (FXMBH) and a sibling order (PX). They cover reading those rows into
 * leveled items and into a CodeTreeWidget, reordering and adding categories, and label-edit
 * handlers. They also cover MoveToDialog, which files records or a category under chosen
 * categories. The helpers insert categories straight into g_database and read single values or the
 * tree's shape back. Every test shares `prompts`, which records the messages shown. The dialog
 * tests set g_operator_rights, g_move_tree_table, g_move_mode and g_move_ids before constructing
 * MoveToDialog.
 */
#include "app_frame/code_tree.h"
#include "app_frame/move_to_dialog.h"
#include "app_frame/session.h"
#include "storage/database.h"
#include "support/test_support.h"

#include <QLineEdit>
#include <QTreeWidgetItemIterator>

namespace {

// Adds a category under a parent code; its code is its ID.
QString add_category(const QString& table, const QString& name, const QString& parent, double order,
                     const QString& code = QString())
{
    // BH is "B" followed by the name, so the tests that show codes can tell BH apart from MC.
    EXPECT_TRUE(g_database.execute(QStringLiteral("insert into %1 (MC, BH, FXMBH, PX) values (?, ?, ?, ?)").arg(table),
                                   {name, QStringLiteral("B") + name, parent, order}));
    // XMBH is written in a second statement because the row's ID only exists after the insert. The
    // returned ID string can then be passed as the parent argument of a child category.
    const QString id = QString::number(g_database.last_insert_id());
    EXPECT_TRUE(g_database.execute(QStringLiteral("update %1 set XMBH=? where ID=?").arg(table),
                                   {code.isEmpty() ? id : code, id}));
    return id;
}

QString field(const QString& sql, const QVariantList& params = {})
{
    RecordSet rs;
    EXPECT_TRUE(rs.open(sql, params));
    return rs.next() ? rs.text(0) : QStringLiteral("<none>");
}

// The tree as "text@depth" in display order.
QStringList outline(QTreeWidget* tree)
{
    // The iterator walks the tree depth-first in display order, collapsed children included. The
    // depth is the number of parent hops, so top-level items are at depth 0.
    QStringList out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        int depth = 0;
        for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
            ++depth;
        out << QStringLiteral("%1@%2").arg((*it)->text(0)).arg(depth);
    }
    return out;
}

// Returns the first match in that same pre-order, or nullptr when no item has the text.
QTreeWidgetItem* find_item(QTreeWidget* tree, const QString& text)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

// Renders each item as "text@level/image" so one comparison checks the order, the nesting and the
// icons.
QStringList levels(const QList<CodeTreeItem>& items)
{
    QStringList out;
    for (const CodeTreeItem& it : items)
        out << QStringLiteral("%1@%2/%3").arg(it.text).arg(it.level).arg(it.image);
    return out;
}

// Table names as the code under test expects them: parts categories and partner categories.
const QString kParts = QStringLiteral("pjlbsj");
const QString kPartners = QStringLiteral("khlbsj");

}  // namespace

using CodeTrees = KorvelTest;

TEST_F(CodeTrees, tree_with_root_lists_siblings_by_order_with_each_subtree_under_its_parent)
{
    // Orders are given out of insertion order on purpose, so the expected lists prove that
    // siblings are sorted by PX and not by ID.
    const QString a = add_category(kParts, "电源", "-1", 2);
    const QString b = add_category(kParts, "主板", "-1", 1);
    add_category(kParts, "电容", a, 1);
    const QString chip = add_category(kParts, "芯片", b, 2);
    add_category(kParts, "电阻", b, 1);
    add_category(kParts, "存储", chip, 1);
    add_category(kParts, "孤儿", "999", 1);  // its parent is gone: not shown

    // The three lists are the root texts, the root codes and the images. The shown items all carry
    // image 7, and mode 0 shows names only. The row whose parent is 999 is unreachable from root
    // -1, so it does not appear.
    const auto items = read_code_tree(kParts, {"配件资料中心"}, {-1}, {7, 8}, QString(), 0);
    ASSERT_TRUE(items);
    EXPECT_EQ(levels(*items), (QStringList{"配件资料中心@1/7", "主板@2/7", "电阻@3/7", "芯片@3/7", "存储@4/7",
                                           "电源@2/7", "电容@3/7"}));
    // An item's data holds the category ID as a double.
    EXPECT_EQ((*items)[1].data, b.toDouble());

    CodeTreeWidget tree;
    // In the widget, levels become depths counted from 0. The root is expanded, the leaf 存储 gets
    // image 4, and the root's code is "-1".
    load_code_tree(kParts, &tree, {"配件资料中心"}, {-1}, {4});
    EXPECT_EQ(outline(&tree), (QStringList{"配件资料中心@0", "主板@1", "电阻@2", "芯片@2", "存储@3", "电源@1",
                                           "电容@2"}));
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    EXPECT_EQ(tree_item_image(find_item(&tree, "存储")), 4);
    EXPECT_EQ(tree_item_code(tree.topLevelItem(0)), "-1");
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(CodeTrees, partner_tree_has_two_roots_and_each_keeps_its_own_categories)
{
    add_category(kPartners, "供应商", "-6", 1);
    add_category(kPartners, "客户", "-1", 1);
    CodeTreeWidget tree;
    // Each root collects only the categories whose FXMBH equals its own code, so the -6 category
    // lands under the second root.
    load_code_tree(kPartners, &tree, {"所有分类", "维修自分类"}, {-1, -6}, {0});
    EXPECT_EQ(outline(&tree), (QStringList{"所有分类@0", "客户@1", "维修自分类@0", "供应商@1"}));
}

TEST_F(CodeTrees, tree_without_roots_starts_at_level_0_with_codes_and_the_extra_condition)
{
    const QString top1 = add_category(kParts, "甲", "0", 2);
    const QString top2 = add_category(kParts, "乙", "0", 1);
    add_category(kParts, "甲一", top1, 1);
    add_category(kParts, "乙一", top2, 1);
    add_category(kParts, "乙二", top2, 2);

    // Without roots, the top categories appear at level 0 with image 0, and their children use the
    // given image 3. The extra condition removes 乙二. Mode 1 shows BH, five spaces, then MC.
    const auto items = read_code_tree(kParts, {}, {}, {3}, QStringLiteral("MC <> '乙二'"), 1);
    ASSERT_TRUE(items);
    EXPECT_EQ(levels(*items), (QStringList{"B乙     乙@0/0", "B乙一     乙一@1/3", "B甲     甲@0/0",
                                           "B甲一     甲一@1/3"}));
}

TEST_F(CodeTrees, no_first_level_leaves_the_tree_as_it_was)
{
    CodeTreeWidget tree;
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{"旧"}));
    // With neither roots nor first-level rows, a prompt is shown and the existing items stay; the
    // tree is not cleared.
    load_code_tree(kParts, &tree, {}, {}, {0});
    EXPECT_EQ(prompts->texts(), QStringList{"没有找到主项目"});
    EXPECT_EQ(outline(&tree), QStringList{"旧@0"});

    // A table that does not exist never reaches SQL.
    load_code_tree(QStringLiteral("pjlbsj; drop table pjsj"), &tree, {"根"}, {-1}, {0});
    // The table name carrying a second statement is rejected before any SQL runs, so pjsj still
    // exists and the tree keeps its old item.
    EXPECT_TRUE(g_database.table_exists("pjsj"));
    EXPECT_EQ(outline(&tree), QStringList{"旧@0"});
}

TEST_F(CodeTrees, parents_in_a_ring_or_of_themselves_end_the_load)
{
    // Rows 1 and 2 name each other as parent; the lowest ID starts the first level.
    add_category(kParts, "环一", "2", 1);
    add_category(kParts, "环二", "1", 1);
    // Two rows that name each other as parent must not make the read loop forever. It returns a
    // finite, non-empty list.
    const auto ring = read_code_tree(kParts, {}, {}, {0}, QString(), 0);
    ASSERT_TRUE(ring);
    EXPECT_FALSE(ring->isEmpty());

    ASSERT_TRUE(g_database.execute("delete from pjlbsj"));
    const QString self = add_category(kParts, "自身", "-1", 1);
    ASSERT_TRUE(g_database.execute("update pjlbsj set FXMBH=XMBH where ID=?", {self}));
    // A self-parented row appears once, as the last item at level 1, instead of being nested under
    // itself again.
    const auto looped = read_code_tree(kParts, {}, {}, {0}, QString(), 0);
    ASSERT_TRUE(looped);
    EXPECT_EQ(looped->last().text, "自身");
    EXPECT_EQ(looped->last().level, 1);
}

TEST_F(CodeTrees, moving_a_category_swaps_it_with_its_neighbour_only_where_one_exists)
{
    struct Case {
        const char* name;
        QList<double> orders;
        int moved;
        int step;
        QList<double> expected;
    };
    // Step -1 moves up and +1 moves down. The moved category's PX becomes its own PX plus the
    // step, and the neighbour takes the moved one's old PX. Down across a gap, {1,5}: the moved 1
    // becomes 2 and the neighbour 5 becomes 1. Up, the moved 5 becomes 4 and the neighbour 1
    // becomes 5. With no neighbour in that direction, nothing changes.
    const QList<Case> cases{
        {"first up", {1, 2, 3}, 0, -1, {1, 2, 3}},
        {"last down", {1, 2, 3}, 2, +1, {1, 2, 3}},
        {"middle up", {1, 2, 3}, 1, -1, {2, 1, 3}},
        {"down across a gap", {1, 5}, 0, +1, {2, 1}},
        {"up across a gap", {1, 5}, 1, -1, {5, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(g_database.execute("delete from pjlbsj"));
        QStringList ids;
        for (double order : c.orders)
            ids << add_category(kParts, "类", "-1", order);
        // A category under another parent (-6) is never taken as a neighbour.
        add_category(kParts, "别处", "-6", 1);
        move_tree_item(kParts, ids[c.moved], c.step);
        QList<double> after;
        for (const QString& id : ids)
            after << field("select PX from pjlbsj where ID=?", {id}).toDouble();
        EXPECT_EQ(after, c.expected);
    }
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(CodeTrees, renumbering_siblings_asks_first)
{
    const QString a = add_category(kParts, "甲", "-1", 7);
    const QString b = add_category(kParts, "乙", "-1", 3);
    const QString other = add_category(kParts, "丙", "-6", 9);
    prompts->reject();
    // Step 0 renumbers the siblings only after a confirmation. A refusal returns false and leaves
    // PX as it was.
    EXPECT_FALSE(move_tree_item(kParts, a, 0));
    EXPECT_EQ(field("select PX from pjlbsj where ID=?", {a}), "7");
    prompts->accept();
    EXPECT_TRUE(move_tree_item(kParts, a, 0));
    EXPECT_EQ(prompts->last_text(), "是否重新设置排序位置吗？");
    // Accepted, the siblings are renumbered from 1 in their old PX order: 乙 (3) becomes 1 and 甲
    // (7) becomes 2. The -6 category keeps 9.
    EXPECT_EQ(field("select PX from pjlbsj where ID=?", {b}), "1");
    EXPECT_EQ(field("select PX from pjlbsj where ID=?", {a}), "2");
    EXPECT_EQ(field("select PX from pjlbsj where ID=?", {other}), "9");
}

TEST_F(CodeTrees, a_failed_move_keeps_both_orders)
{
    const QString a = add_category(kParts, "甲", "-1", 1);
    const QString b = add_category(kParts, "乙", "-1", 2);
    // The trigger refuses any update of row a, the neighbour that moving b up must rewrite.
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "create trigger refuse before update on pjlbsj when old.ID = %1 begin select raise(abort, 'refused'); end")
                                       .arg(a)));
    EXPECT_FALSE(move_tree_item(kParts, b, -1));
    // Both PX values are unchanged and no transaction is left open, so the two updates run
    // together and roll back together. Exactly one error prompt is shown.
    EXPECT_EQ(field("select PX from pjlbsj where ID=?", {b}), "2");
    EXPECT_EQ(field("select PX from pjlbsj where ID=?", {a}), "1");
    ASSERT_EQ(prompts->texts().size(), 1);
    EXPECT_TRUE(prompts->last_text().contains("数据更新出错啦！"));
    EXPECT_FALSE(g_database.in_transaction());
}

TEST_F(CodeTrees, new_category_is_named_and_ordered_after_its_siblings)
{
    const QString parent = add_category(kParts, "主板", "-1", 1);
    add_category(kParts, "电阻", parent, 4);
    CodeTreeWidget tree;
    load_code_tree(kParts, &tree, {"配件资料中心"}, {-1}, {4});

    // A child of a category without children comes first.
    QTreeWidgetItem* resistor = find_item(&tree, "电阻");
    tree.setCurrentItem(resistor);
    // Mode 2 adds a child under the current item. The new row is named 分类, its XMBH is its own ID
    // and its FXMBH is the parent item's data; PX is 1 because the parent had no children. The new
    // item becomes current.
    const auto child = add_tree_category(kParts, &tree, 2);
    ASSERT_TRUE(child);
    EXPECT_EQ(field("select MC || '/' || XMBH || '/' || FXMBH || '/' || PX from pjlbsj where ID=?", {*child}),
              QStringLiteral("分类/%1/%2/1").arg(*child).arg(resistor->data(0, kTreeDataRole).toLongLong()));
    EXPECT_EQ(tree.currentItem()->parent(), resistor);
    EXPECT_EQ(tree.currentItem()->text(0), "分类");
    EXPECT_EQ(tree_item_data(tree.currentItem()), *child);

    // A sibling of 电阻 follows it.
    tree.setCurrentItem(resistor);
    // Mode 1 adds a sibling with PX one above the highest sibling: 电阻 has 4, so the new one gets
    // 5.
    const auto sibling = add_tree_category(kParts, &tree, 1);
    ASSERT_TRUE(sibling);
    EXPECT_EQ(field("select FXMBH || '/' || PX from pjlbsj where ID=?", {*sibling}), parent + "/5");

    // A top-level item has no parent to add a sibling under.
    tree.setCurrentItem(tree.topLevelItem(0));
    // A top-level item has no parent for a sibling, so nothing is added and no prompt is shown.
    EXPECT_FALSE(add_tree_category(kParts, &tree, 1));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(CodeTrees, label_edits_go_through_the_handlers)
{
    CodeTreeWidget tree;
    fill_tree_items(&tree, {{"甲", 0, 1, 0}});
    QTreeWidgetItem* item = tree.topLevelItem(0);
    QString refused_text;
    // A begin handler that returns false stops the tree from opening an editor at all.
    tree.begin_label_edit = [](QTreeWidgetItem*) { return false; };
    tree.editItem(item);
    EXPECT_EQ(tree.findChild<QLineEdit*>(), nullptr);

    tree.begin_label_edit = [](QTreeWidgetItem*) { return true; };
    tree.end_label_edit = [&](QTreeWidgetItem*, const QString& text) {
        refused_text = text;
        return text != "坏名";
    };
    tree.editItem(item);
    auto* editor = tree.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    const QModelIndex index = tree.model()->index(0, 0);
    editor->setText("坏名");
    // Committing through the delegate stands in for the user finishing the edit. The end handler
    // sees the typed text, and when it returns false the item keeps 甲.
    tree.itemDelegate()->setModelData(editor, tree.model(), index);
    EXPECT_EQ(refused_text, "坏名");
    EXPECT_EQ(item->text(0), "甲");
    editor->setText("好名");
    tree.itemDelegate()->setModelData(editor, tree.model(), index);
    EXPECT_EQ(item->text(0), "好名");
}

namespace {

qint64 add_partner(const QString& lbbm)
{
    // LBBM holds the category codes filed for a partner record in khsj.
    EXPECT_TRUE(g_database.execute("insert into khsj (MC, LBBM) values ('客户', ?)", {lbbm}));
    return g_database.last_insert_id();
}

void click(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // The item is made current first and then itemClicked is emitted by hand, because the dialog
    // marks categories in response to that signal.
    tree->setCurrentItem(item);
    emit tree->itemClicked(item, 0);
}

}  // namespace

class MoveTo : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        // Rights are "#code=value#" entries. The fixture grants both trees' lists by default, and
        // the first dialog test overrides them per case.
        g_operator_rights = QStringLiteral("#5171=1#5181=1#");  // 货品物料, 单位信息
    }
};

// Filing under categories belongs to the list of the tree: the parts' asks
// 货品物料 (5171), the partners' 单位信息 (5181), whoever opened the dialog;
// refused, nothing moves and the dialog stays open.
TEST_F(MoveTo, a_move_without_the_right_of_the_trees_list_is_refused_and_writes_nothing)
{
    add_category(kParts, "电源", "-1", 1);
    const QString child = add_category(kParts, "开关", "-1", 2);
    ASSERT_TRUE(g_database.execute("insert into pjsj (MC, LBBM) values ('甲', 'old#')"));
    const qint64 part = g_database.last_insert_id();
    const QString partner = QString::number(add_partner("old#"));
    struct Case {
        const char* table;
        QString mode;
        QStringList ids;
        const char* rights;  // the other tree's right only
    };
    // The modes are 格 for part records, 树 for moving a category and 3 for partner records. Each
    // case holds only the other tree's right, or the own right set to 0.
    const Case cases[] = {{"pjlbsj", "格", {QString::number(part)}, "#5181=1#5171=0#"},
                          {"pjlbsj", "树", {child}, "#5181=1#"},
                          {"khlbsj", "3", {partner}, "#5171=1#"}};
    for (const Case& c : cases) {
        g_operator_rights = QString::fromLatin1(c.rights);
        g_move_tree_table = QString::fromLatin1(c.table);
        g_move_mode = c.mode;
        g_move_ids = c.ids;
        // A snapshot of every LBBM and FXMBH, so any write in either table shows up as a
        // difference.
        const QString before = field("select group_concat(LBBM) from (select LBBM from pjsj union all select LBBM from khsj)")
                               + field("select group_concat(FXMBH) from pjlbsj");
        MoveToDialog dialog;
        // Every item is clicked so that something is marked, and the refusal cannot come from an
        // empty selection.
        for (QTreeWidgetItemIterator it(dialog.tree()); *it; ++it)
            click(dialog.tree(), *it);
        // Clearing the prompts leaves the refusal as the only message to check.
        prompts->shown.clear();
        dialog.apply_move();
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("您无权操作此模块！")}) << c.table << c.mode.toStdString();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(field("select group_concat(LBBM) from (select LBBM from pjsj union all select LBBM from khsj)")
                      + field("select group_concat(FXMBH) from pjlbsj"),
                  before);
    }
}

TEST_F(MoveTo, marked_categories_replace_the_records_codes_lowest_first)
{
    // Explicit codes let the expected LBBM show how a code is padded: 12 becomes 00000012 and -6
    // becomes 000000-6, zero-filled on the left to eight characters and followed by #.
    const QString five = add_category(kPartners, "五", "-1", 1, "5");
    add_category(kPartners, "十二", "5", 1, "12");
    add_category(kPartners, "其它", "-6", 1);
    const qint64 p1 = add_partner("00000099#");
    const qint64 p2 = add_partner("");
    const qint64 untouched = add_partner("00000099#");

    struct Case {
        const char* name;
        QStringList marked;
        QString expected;
    };
    // Marked codes replace the whole old LBBM, whether it was 00000099# or empty. The category
    // lower in the tree comes first, and a category clicked twice is unmarked.
    const QList<Case> cases{
        {"two categories", {"五", "十二"}, "00000012#00000005#"},
        {"a root", {"所有分类", "维修自分类"}, "000000-6#000000-1#"},
        {"marked twice is unmarked", {"五", "五", "十二"}, "00000012#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_move_ids = {QString::number(p1), QString::number(p2)};
        g_move_mode = "";
        g_move_tree_table = kPartners;
        {
            MoveToDialog dialog;
            EXPECT_EQ(dialog.windowTitle(), "移动到...");
            EXPECT_EQ(dialog.tree()->currentItem(), dialog.tree()->topLevelItem(0));
            EXPECT_EQ(tree_item_image(dialog.tree()->topLevelItem(0)), 0);
            for (const QString& name : c.marked)
                click(dialog.tree(), find_item(dialog.tree(), name));
            dialog.apply_move();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
        // After a successful move, the ids and the table name are cleared.
        EXPECT_TRUE(g_move_ids.isEmpty());
        EXPECT_TRUE(g_move_tree_table.isEmpty());
        for (qint64 id : {p1, p2})
            EXPECT_EQ(field("select LBBM from khsj where ID=?", {id}), c.expected);
    }
    // A record absent from g_move_ids keeps its old codes through all three cases.
    EXPECT_EQ(field("select LBBM from khsj where ID=?", {untouched}), "00000099#");
    EXPECT_FALSE(five.isEmpty());
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(MoveTo, nothing_marked_or_a_failed_update_writes_nothing_and_stays_open)
{
    add_category(kParts, "电源", "-1", 1);
    ASSERT_TRUE(g_database.execute("insert into pjsj (MC, LBBM) values ('甲', 'old#')"));
    const qint64 first = g_database.last_insert_id();
    ASSERT_TRUE(g_database.execute("insert into pjsj (MC, LBBM) values ('乙', 'old#')"));
    const qint64 second = g_database.last_insert_id();
    g_move_ids = {QString::number(first), QString::number(second)};
    g_move_mode = "格";
    g_move_tree_table = kParts;
    MoveToDialog dialog;
    // With nothing marked, the dialog shows a prompt, writes nothing and is not accepted.
    dialog.apply_move();
    EXPECT_EQ(prompts->texts(), QStringList{"请选择一个分类"});
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "create trigger refuse before update on pjsj when old.ID = %1 begin select raise(abort, 'refused'); end")
                                       .arg(second)));
    // The same dialog is reused, so the prompts and the marking carry over between the three
    // attempts.
    click(dialog.tree(), find_item(dialog.tree(), "电源"));
    dialog.apply_move();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(prompts->last_text().contains("数据更新出错啦！"));
    // The first record is unchanged although only the second one's update was refused, so all
    // records are updated in one transaction.
    EXPECT_EQ(field("select LBBM from pjsj where ID=?", {first}), "old#");
    EXPECT_FALSE(g_database.in_transaction());

    // A record another computer deleted meanwhile: nothing moves, and it says so.
    ASSERT_TRUE(g_database.execute("drop trigger refuse"));
    ASSERT_TRUE(g_database.execute("delete from pjsj where ID=?", {second}));
    dialog.apply_move();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Once the second record is deleted, apply_move finds it gone. It writes nothing, even to the
    // first record, and says so.
    EXPECT_EQ(prompts->last_text(), QStringLiteral("此记录已被其他电脑删除，不能保存！"));
    EXPECT_EQ(field("select LBBM from pjsj where ID=?", {first}), "old#");
}

TEST_F(MoveTo, node_mode_moves_the_first_category_under_the_highlighted_one)
{
    const QString a = add_category(kParts, "甲", "-1", 1);
    const QString b = add_category(kParts, "乙", "-1", 2);
    const QString a1 = add_category(kParts, "甲一", a, 1);
    const QString a11 = add_category(kParts, "甲一一", a1, 1);

    struct Case {
        const char* name;
        QStringList ids;
        QString target;  // empty: nothing highlighted
        QString expected_parent_of_first;
        QString message;
    };
    // The cases run in order on the same rows. Case 1 moves 甲一 under 乙, and case 2 moves it back
    // to -1, which is what case 4 then expects. Only the first id moves, so 乙 keeps -1 even when
    // it is listed.
    const QList<Case> cases{
        {"under another category", {a1, b}, "乙", b, ""},
        {"to the root, only the first id", {a1, b}, "配件资料中心", "-1", ""},
        {"under itself", {a}, "甲", "-1", "不能移动到自身或其下级分类"},
        {"under its own descendant", {a1}, "甲一一", "-1", "不能移动到自身或其下级分类"},
        {"nothing highlighted", {a}, "", "-1", "请选择一个分类"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_move_ids = c.ids;
        g_move_mode = "树";
        g_move_tree_table = kParts;
        MoveToDialog dialog;
        EXPECT_EQ(tree_item_image(find_item(dialog.tree(), "甲一一")), 4);
        // In tree mode a click marks nothing: the top item keeps image 4, like the leaf.
        click(dialog.tree(), dialog.tree()->topLevelItem(0));  // clicks mark nothing here
        EXPECT_EQ(tree_item_image(dialog.tree()->topLevelItem(0)), 4);
        dialog.tree()->setCurrentItem(c.target.isEmpty() ? nullptr : find_item(dialog.tree(), c.target));
        dialog.apply_move();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.message.isEmpty());
        EXPECT_EQ(prompts->texts().isEmpty() ? QString() : prompts->last_text(), c.message);
        EXPECT_EQ(field("select FXMBH from pjlbsj where ID=?", {c.ids.first()}), c.expected_parent_of_first);
        EXPECT_EQ(field("select FXMBH from pjlbsj where ID=?", {b}), "-1");
        // 甲一一 still names 甲一 as parent, so a subtree moves with its top category.
        EXPECT_EQ(field("select FXMBH from pjlbsj where ID=?", {a11}), a1);
    }
}

TEST_F(MoveTo, labels_cannot_be_edited)
{
    add_category(kParts, "甲", "-1", 1);
    g_move_mode = "格";
    g_move_tree_table = kParts;
    MoveToDialog dialog;
    // The dialog's tree refuses label edits, so no editor is created.
    dialog.tree()->editItem(find_item(dialog.tree(), "甲"));
    EXPECT_EQ(dialog.tree()->findChild<QLineEdit*>(), nullptr);
}
