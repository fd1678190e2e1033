#include "app_frame/combo_helpers.h"
#include "app_frame/light_combo.h"
#include "app_frame/session.h"
#include "storage/database.h"
#include "support/test_support.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <limits>

namespace {

QStringList items(const QComboBox& combo)
{
    QStringList out;
    for (int i = 0; i < combo.count(); ++i)
        out << combo.itemText(i);
    return out;
}

qint64 add_row(const QString& table, const QString& code, const QString& name)
{
    EXPECT_TRUE(g_database.execute(QStringLiteral("insert into %1 (BH, MC, XS) values (?, ?, '假')").arg(table), {code, name}));
    return g_database.last_insert_id();
}

} // namespace

using Combos = KorvelTest;

TEST_F(Combos, account_combo_offers_permitted_leaf_accounts_only)
{
    // A chart of its own in place of the shipped one, numbered from 1.
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from kjkm")));
    add_row(QStringLiteral("kjkm"), QStringLiteral("1001"), QStringLiteral("现金"));
    add_row(QStringLiteral("kjkm"), QStringLiteral("1002"), QStringLiteral("银行存款"));
    add_row(QStringLiteral("kjkm"), QStringLiteral("1002001"), QStringLiteral("工商银行"));
    const qint64 refused = add_row(QStringLiteral("kjkm"), QStringLiteral("1002002"), QStringLiteral("建设银行"));
    add_row(QStringLiteral("kjkm"), QStringLiteral("6051"), QStringLiteral("收入类别"));
    // The refusal names this account only: the code of another account that
    // merely contains it must not hide it. The family limited, the others are
    // offered as ticked.
    g_operator_rights = QStringLiteral("#9121=1#9122=1#9123=1#912%1=0#9912%2=0#").arg(refused).arg(3);

    QComboBox combo;
    const QString cash_and_bank = QStringLiteral("(BH like '1001%' or BH like '1002%') and XS <> '真'");
    ASSERT_TRUE(fill_rights_filtered_combo(QStringLiteral("kjkm"), &combo, cash_and_bank));
    EXPECT_EQ(items(combo), (QStringList{"现金", "工商银行"}));
    EXPECT_EQ(combo.itemData(1).toLongLong(), 3);
    EXPECT_EQ(combo.currentIndex(), -1);

    ASSERT_TRUE(fill_rights_filtered_combo(QStringLiteral("kjkm"), &combo, cash_and_bank, QString(), 3));
    EXPECT_EQ(combo.currentText(), QStringLiteral("工商银行"));

    // A warehouse list with "--全部--" and no permitted warehouse (in place of
    // the shipped one).
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from kfsj")));
    const qint64 store = add_row(QStringLiteral("kfsj"), QStringLiteral("01"), QStringLiteral("总仓"));
    g_operator_rights = QStringLiteral("#911%1=0#").arg(store);
    ASSERT_TRUE(fill_rights_filtered_combo(QStringLiteral("kfsj"), &combo, QStringLiteral("XS <> '真'"),
                                           QStringLiteral("--全部--")));
    EXPECT_EQ(items(combo), QStringList{"--全部--"});
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.itemData(0).toLongLong(), 0);
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(Combos, single_row_is_selected_and_picked_record_is_shown)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from kfsj")));  // warehouses of its own
    const qint64 first = add_row(QStringLiteral("kfsj"), QStringLiteral("01"), QStringLiteral("总仓"));
    QComboBox combo;
    QString condition = QStringLiteral("and XS <> '真'");
    ASSERT_TRUE(fill_combo(QStringLiteral("kfsj"), &combo, QStringLiteral("MC"), condition));
    EXPECT_EQ(condition, QStringLiteral(" where  XS <> '真'"));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.itemData(0).toLongLong(), first);

    const qint64 second = add_row(QStringLiteral("kfsj"), QStringLiteral("02"), QStringLiteral("分仓"));
    ASSERT_TRUE(fill_combo(QStringLiteral("kfsj"), &combo, QStringLiteral("MC")));
    EXPECT_EQ(combo.currentIndex(), -1);

    ASSERT_TRUE(fill_combo(QStringLiteral("kfsj"), &combo, QStringLiteral("MC"), QStringLiteral("ID=") + sql_text(QString::number(first))));
    const qint64 third = add_row(QStringLiteral("kfsj"), QStringLiteral("03"), QStringLiteral("门店仓"));
    ASSERT_TRUE(show_record_in_combo(QStringLiteral("kfsj"), &combo, QString::number(first)));
    EXPECT_EQ(combo.currentText(), QStringLiteral("总仓"));
    ASSERT_TRUE(show_record_in_combo(QStringLiteral("kfsj"), &combo, QString::number(third)));
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.currentText(), QStringLiteral("门店仓"));
    EXPECT_EQ(combo.currentData().toLongLong(), third);
    ASSERT_TRUE(show_record_in_combo(QStringLiteral("kfsj"), &combo, QStringLiteral("999")));
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(second, first + 1);
    EXPECT_TRUE(prompts->texts().isEmpty());

    // A field the table lacks never reaches SQL.
    ASSERT_FALSE(fill_combo(QStringLiteral("kfsj"), &combo, QStringLiteral("MC from ygsj --")));
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据查询失败！")));
}

// A combo of every partner of a large shop is read between events. Whatever
// the slices, it ends with what fill_combo gives: the same items in the same
// order with their IDs, nothing chosen, and a record shown is found among
// every item, not added a second time.
TEST_F(Combos, combo_read_in_slices_ends_as_one_read)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from khsj")));
    // Partners with a balance on every third row, IDs with a gap no row holds,
    // and one more at the end, its ID far from the others.
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 150000) "
        "insert into khsj (ID, MC, YE, XS) select case when i > 100000 then i + 500000 else i end, "
        "'单位' || i, case when i % 3 = 0 then 10 else 0 end, '假' from n")));
    ASSERT_TRUE(g_database.execute(
        QStringLiteral("insert into khsj (ID, MC, YE, XS) values (90000000, '北京远方电器', 5, '假')")));
    const QString owing = QStringLiteral("YE>'0'");

    QComboBox whole;
    ASSERT_TRUE(fill_combo(QStringLiteral("khsj"), &whole, QStringLiteral("MC"), owing));

    QComboBox sliced;
    sliced.addItem(QStringLiteral("旧的"), qint64(7));  // what an earlier filling left
    ASSERT_TRUE(fill_combo_in_slices(QStringLiteral("khsj"), &sliced, QStringLiteral("MC"), owing, true));
    EXPECT_TRUE(combo_filling(&sliced));  // far more than a slice
    EXPECT_EQ(sliced.currentIndex(), -1);
    EXPECT_GT(sliced.count(), 0);
    EXPECT_EQ(sliced.itemText(0), QStringLiteral("单位3"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !combo_filling(&sliced); }, 60000));
    EXPECT_EQ(sliced.currentIndex(), -1);  // many items: none chosen
    ASSERT_EQ(sliced.count(), whole.count());
    for (int i = 0; i < whole.count(); ++i) {
        ASSERT_EQ(sliced.itemText(i), whole.itemText(i)) << i;
        ASSERT_EQ(sliced.itemData(i), whole.itemData(i)) << i;
    }
    EXPECT_EQ(sliced.findText(QStringLiteral("北京远方电器")), sliced.count() - 1);
    // Typing in the closed combo finds an item by its first characters.
    QTest::sendKeyEvent(QTest::Click, &sliced, Qt::Key_unknown, QStringLiteral("北"), Qt::NoModifier);
    EXPECT_EQ(sliced.currentText(), QStringLiteral("北京远方电器"));
    sliced.setCurrentIndex(-1);

    // Filled again and a record shown before the slices reach it: the rest is
    // read first, so the record's own item is chosen and none is added.
    ASSERT_TRUE(fill_combo_in_slices(QStringLiteral("khsj"), &sliced, QStringLiteral("MC"), owing, true));
    ASSERT_TRUE(combo_filling(&sliced));
    ASSERT_TRUE(show_record_in_combo(QStringLiteral("khsj"), &sliced, QStringLiteral("90000000")));
    EXPECT_FALSE(combo_filling(&sliced));
    EXPECT_EQ(sliced.count(), whole.count());
    EXPECT_EQ(sliced.currentText(), QStringLiteral("北京远方电器"));
    EXPECT_EQ(chosen_record_id(&sliced), QStringLiteral("90000000"));
    // An item added by hand is kept with its data, as in any combo.
    sliced.addItem(QStringLiteral("新单位"), qint64(95000000));
    EXPECT_EQ(sliced.itemData(sliced.count() - 1).toLongLong(), 95000000);
    // Cleared while filling: the filling ends and adds nothing more.
    ASSERT_TRUE(fill_combo_in_slices(QStringLiteral("khsj"), &sliced, QStringLiteral("MC"), owing, true));
    sliced.clear();
    EXPECT_FALSE(combo_filling(&sliced));
    EXPECT_EQ(sliced.count(), 0);

    // A single partner of the kind, found far into the table, is chosen once
    // the reading ends, as fill_combo chooses a single item.
    const QString kind = QStringLiteral("DWLX='费用支出' and XS <> '真'");
    ASSERT_TRUE(g_database.execute(QStringLiteral("update khsj set DWLX='费用支出' where ID = 90000000")));
    ASSERT_TRUE(fill_combo_in_slices(QStringLiteral("khsj"), &sliced, QStringLiteral("MC"), kind, true));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !combo_filling(&sliced); }, 60000));
    EXPECT_EQ(sliced.count(), 1);
    EXPECT_EQ(sliced.currentText(), QStringLiteral("北京远方电器"));
    ASSERT_TRUE(fill_combo_in_slices(QStringLiteral("khsj"), &sliced, QStringLiteral("MC"), kind, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !combo_filling(&sliced); }, 60000));
    EXPECT_EQ(sliced.currentIndex(), -1);
    EXPECT_TRUE(prompts->texts().isEmpty());
}

// Escape in a combo whose list is not open (an empty one never opens) leaves
// the window open; elsewhere, and in a grid's cell editor, it does as before.
// Another program wrote partners under the ends of the 64-bit range of IDs:
// the list read in slices (the partner lists of the money documents) shows
// them among the others, and its reading ends.
TEST_F(Combos, rows_at_the_ends_of_the_id_range_are_listed_and_the_reading_ends)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into khsj (ID, BH, MC, XS) values "
                                                  "(9223372036854775807, 'K9', '最大', '假'), "
                                                  "(-9223372036854775808, 'K0', '最小', '假'), "
                                                  "(9223372036854775000, 'K8', '近最大', '假')")));
    const int partners = query_text(QStringLiteral("select count(*) from khsj where XS <> '真'")).toInt();
    for (const bool at_once : {false, true}) {
        SCOPED_TRACE(at_once ? "read at once" : "read between events");
        QComboBox combo;
        ASSERT_TRUE(fill_combo_in_slices(QStringLiteral("khsj"), &combo, QStringLiteral("MC"), QStringLiteral("XS <> '真'"), false));
        if (at_once)
            ASSERT_TRUE(finish_combo_filling(&combo));
        else
            ASSERT_TRUE(QTest::qWaitFor([&] { return !combo_filling(&combo); }, 20000));
        EXPECT_EQ(combo.count(), partners);
        EXPECT_EQ(combo.itemText(0), QStringLiteral("最小"));
        EXPECT_EQ(combo.itemData(0).toLongLong(), std::numeric_limits<qint64>::min());
        EXPECT_EQ(combo.itemText(combo.count() - 1), QStringLiteral("最大"));
        EXPECT_EQ(combo.itemData(combo.count() - 1).toLongLong(), std::numeric_limits<qint64>::max());
    }
}

TEST(ComboEscape, escape_in_a_combo_without_its_list_closes_no_window)
{
    keep_escape_in_combos();
    QDialog dialog;
    auto* empty = new QComboBox(&dialog);
    auto* editable = new QComboBox(&dialog);
    editable->setEditable(true);
    editable->addItem(QStringLiteral("甲"));
    auto* line = new QLineEdit(&dialog);
    auto* layout = new QVBoxLayout(&dialog);
    for (QWidget* w : {static_cast<QWidget*>(empty), static_cast<QWidget*>(editable), static_cast<QWidget*>(line)})
        layout->addWidget(w);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 30000));

    for (QWidget* focus : {static_cast<QWidget*>(empty), static_cast<QWidget*>(editable->lineEdit())}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible()) << focus->metaObject()->className();
    }
    // An open list takes the Escape and closes; the window stays.
    editable->showPopup();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(dialog.isVisible());

    line->setFocus();
    QTest::keyClick(line, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

namespace {

bool has_popup(const QComboBox* combo)
{
    for (const QObject* child : combo->children())
        if (qstrcmp(child->metaObject()->className(), "QComboBoxPrivateContainer") == 0)
            return true;
    return false;
}

} // namespace

// A light combo lays out as a combo sized by its minimum contents length, its
// items and typed text work from the start, and its pop-up is built only when
// it is opened: then it lists the items as any editable or plain combo's.
TEST(LightCombos, size_as_sized_combos_and_build_the_popup_when_opened)
{
    keep_escape_in_combos();
    QDialog dialog;
    dialog.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
    auto* layout = new QVBoxLayout(&dialog);
    QList<QComboBox*> sized;
    QList<LightCombo*> light;
    for (const bool editable : {true, false}) {
        auto* plain = new QComboBox(&dialog);
        plain->setEditable(editable);
        plain->setMinimumContentsLength(6);
        plain->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        auto* combo = new LightCombo(editable, 6, &dialog);
        EXPECT_EQ(combo->isEditable(), editable);
        for (QComboBox* box : {plain, static_cast<QComboBox*>(combo)}) {
            box->setInsertPolicy(QComboBox::NoInsert);
            box->addItems({QStringLiteral("电话报修"), QStringLiteral("电视广告"), QStringLiteral("一个很长很长很长很长很长的来源")});
            box->setCurrentIndex(-1);
            layout->addWidget(box);
        }
        sized << plain;
        light << combo;
    }
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 30000));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(light[i]->sizeHint(), sized[i]->sizeHint());
        EXPECT_EQ(light[i]->minimumSizeHint(), sized[i]->minimumSizeHint());
        EXPECT_EQ(light[i]->size(), sized[i]->size());
        EXPECT_FALSE(has_popup(light[i]));
    }

    // Typed text completes from the items, with no pop-up built for it.
    LightCombo* editable = light[0];
    editable->lineEdit()->setFocus();
    for (const QChar ch : QStringLiteral("电视"))
        QTest::sendKeyEvent(QTest::Click, editable->lineEdit(), Qt::Key_unknown, ch, Qt::NoModifier);
    EXPECT_EQ(editable->lineEdit()->text(), QStringLiteral("电视广告"));
    editable->setEditText(QString());

    // Opened, each lists its items as the sized combo of its kind does.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        light[i]->showPopup();
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        EXPECT_TRUE(has_popup(light[i]));
        EXPECT_EQ(light[i]->view()->model()->rowCount(), 3);
        EXPECT_EQ(light[i]->view()->verticalScrollBarPolicy(), sized[i]->view()->verticalScrollBarPolicy());
        EXPECT_STREQ(light[i]->view()->itemDelegate()->metaObject()->className(),
                     sized[i]->view()->itemDelegate()->metaObject()->className());
        light[i]->view()->setCurrentIndex(light[i]->model()->index(0, 0));
        QTest::keyClick(light[i]->view(), Qt::Key_Return);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(light[i]->currentIndex(), 0);
        EXPECT_EQ(light[i]->currentText(), QStringLiteral("电话报修"));
    }
}
