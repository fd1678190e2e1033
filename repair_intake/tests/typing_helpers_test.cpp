/*
 * Tests, with GoogleTest on the RepairTest fixture and QTest events, how the repair order window's
 * typing helpers behave: the helper lists that open as the operator types, the history side list,
 * the balloon links, the details box and the second toolbar. Each test seeds tables with exec,
 * opens a RepairOrderWindow through open(), drives it by keys or direct calls, then checks boxes,
 * window state, balloon markup and the texts the fixture's prompts recorded. Windows other forms
 * would open are replaced by register_window callbacks that log into opened, and PickerAnswers
 * answers each PickerDialog from a queue. TearDown re-registers the five window names with empty
 * factories, dropping the callbacks that capture this fixture.
 */
#include "repair_fixture.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/column_definition.h"
#include "app_frame/data_grid.h"
#include "app_frame/module_registry.h"
#include "app_frame/operator_guard.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/session.h"
#include "repair_intake/order_helpers.h"
#include "repair_intake/repair_order_window.h"
#include "storage/database.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <memory>

namespace {


// One key event per character, as typed at the counter.
void type_keys(QWidget* box, const QString& text)
{
    // Each character goes out as a Click with Qt::Key_unknown and the character as text, so the
    // box sees typed input that passes through the window's key handling; setText skips that path,
    // which is why a program write never opens a helper list.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, ch, Qt::NoModifier);
}

void press(QWidget* box, Qt::Key key)
{
    // Sends a real key code with no text, for the navigation and commit keys (Down, Up, Return,
    // Escape, Tab, Backspace).
    QTest::keyClick(box, key);
}

} // namespace

class TypingHelpers : public RepairTest {
protected:
    void SetUp() override
    {
        RepairTest::SetUp();
        start_order_form_session();
        // Reset on every test because some tests overwrite g_settings[6]; without this the day
        // window of one test would reach the next.
        g_settings = kDefaultSettings;
        // Creates the RePort directory under the home path before any window is opened.
        QDir().mkpath(home_path(QStringLiteral("RePort")));
    }
    void TearDown() override
    {
        // Stops the guard before the windows are destroyed, then clears the rights and the picker
        // answerer so nothing from this test is seen by the next one.
        stop_operator_guard();
        windows.clear();
        g_operator_rights.clear();
        picker_timer.reset();
        // Replaces any recording or database-writing factory a test registered with an empty one,
        // since those lambdas capture this fixture.
        for (const char* name : {"FollowUpEditWindow", "PartnerEditWindow", "DictionaryWindow",
                                 "ContactCardEditWindow", "RepairAssistantWindow"})
            register_window(QString::fromLatin1(name), {});
        RepairTest::TearDown();
    }
    // The default tag with an empty id opens a new order; tag 修改 with an order ID opens that
    // stored order for editing.
    RepairOrderWindow* open(const QString& tag = QStringLiteral("新增"), const QString& id = QString())
    {
        // The hand-over id is set before the window is built, so the window constructed with tag
        // finds the id to load.
        repair_order_hand_over_id() = id;
        // The vector owns each window, so the returned pointer stays valid until TearDown clears
        // it; several windows can be open in one test.
        windows.push_back(std::make_unique<RepairOrderWindow>(tag));
        return windows.back().get();
    }
    // A stored order of a registered customer, opened for editing.
    RepairOrderWindow* open_saved_order_of_customer()
    {
        // The khsj row 40 is the customer the order's DWID '40' points to; tests expect
        // customer_id "40" and the name 老主顾 once order 30 is loaded.
        exec("insert into khsj (ID, BH, MC, GDDH, YDDH) values (40, 'K40', '老主顾', '021-1', '1391')");
        exec("insert into wxsj (ID, KID, BH, RQ, KHXM, DWID, GDDH, YDDH, SH, HHZT) values "
             "(30, '1', 'WX30', '2026-03-01 09:00', '老主顾', '40', '021-1', '1391', '2', '待修')");
        return open(QStringLiteral("修改"), QStringLiteral("30"));
    }
    // Records the windows opened by name, with the hand-over globals of the moment.
    void record(const QString& name)
    {
        // Returns nullptr so no window is shown; the logged line freezes the hand-over globals at
        // the moment of the request, e.g. "ContactCardEditWindow|新增||30|" means an empty assistant
        // search, contact card order 30 and no follow-up order.
        register_window(name, [this](const WindowRequest& r) -> QWidget* {
            opened << r.name + QLatin1Char('|') + r.tag + QLatin1Char('|') + g_assistant_search + QLatin1Char('|')
                          + g_contact_card_order_id + QLatin1Char('|') + g_followup_order_id;
            return nullptr;
        });
    }
    // Each record picker that opens answers with the next record.
    void picker_answers(const QStringList& ids)
    {
        // The queue sits behind a shared_ptr so every call of the stored lambda takes from the
        // same list; once it is empty a picker answers with an empty result.
        auto queue = std::make_shared<QStringList>(ids);
        picker_timer = std::make_unique<PickerAnswers>([this, queue](PickerDialog* picker) {
            // Logs the list key, the picker class and the first filter as the picker saw them,
            // before the answer is written and the picker is accepted.
            picker_seen << picker->list_key() + QLatin1Char('|') + g_picker_class + QLatin1Char('|') + g_picker_filter_1;
            g_picker_result = queue->isEmpty() ? QString() : queue->takeFirst();
            picker->accept();
        });
    }
    // Answers pickers only while set; reset in TearDown.
    std::unique_ptr<PickerAnswers> picker_timer;
    QStringList picker_seen;
    // Column 1 of each top-level side-list item; the tests compare it with the BH values they
    // inserted, in list order.
    static QStringList history_numbers(RepairOrderWindow* w)
    {
        QStringList out;
        for (int i = 0; i < w->side_list()->topLevelItemCount(); ++i)
            out << w->side_list()->topLevelItem(i)->text(1);
        return out;
    }

    std::vector<std::unique_ptr<RepairOrderWindow>> windows;
    QStringList opened;
};

// ---------------------------------------------------------------- customer look-up

TEST_F(TypingHelpers, a_customer_list_with_nothing_to_offer_does_not_open)
{
    // The one stored name has no phones; typing 赵 matches nothing, so the list stays shut and the
    // typed text is kept, while 王 matches and opens it.
    exec("insert into khsj (MC, GDDH, YDDH) values ('王一', '', '')");
    RepairOrderWindow* w = open();
    w->show();
    QLineEdit* name = w->edit(QStringLiteral("客户名称编辑框1"));
    type_keys(name, QStringLiteral("赵"));
    EXPECT_FALSE(w->helper_list_open(QStringLiteral("组合框_助客户")));
    EXPECT_EQ(name->text(), QStringLiteral("赵"));
    press(name, Qt::Key_Backspace);
    type_keys(name, QStringLiteral("王"));
    EXPECT_TRUE(w->helper_list_open(QStringLiteral("组合框_助客户")));
}

TEST_F(TypingHelpers, escape_closes_the_customer_list_only_and_disabled_boxes_look_disabled)
{
    exec("insert into khsj (MC, GDDH, YDDH) values ('王一', '', ''), ('王二', '', '')");
    RepairOrderWindow* w = open();
    w->show();
    QLineEdit* name = w->edit(QStringLiteral("客户名称编辑框1"));
    type_keys(name, QStringLiteral("王"));
    ASSERT_TRUE(w->helper_list_open(QStringLiteral("组合框_助客户")));
    // Escape is taken by the helper list: the list shuts while the window stays visible and its
    // result stays 0.
    press(name, Qt::Key_Escape);
    EXPECT_FALSE(w->helper_list_open(QStringLiteral("组合框_助客户")));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->result(), 0);

    // The tint of a locked box never hides that a box is disabled.
    const QColor disabled = QApplication::palette().color(QPalette::Disabled, QPalette::Base);
    for (const char16_t* box : {u"客户名称编辑框1", u"电话编辑框", u"手机编辑框"})
        EXPECT_EQ(w->edit(QString::fromUtf16(box))->palette().color(QPalette::Disabled, QPalette::Base), disabled)
            << QString::fromUtf16(box).toStdString();
}

// A loaded order numbers the rows that hold its parts, not the free rows below.
TEST_F(TypingHelpers, a_loaded_order_numbers_only_its_part_rows)
{
    // The wxmx row with DJID '31' becomes the only part row of order 31.
    const QString part = add_part(QStringLiteral("P-1"));
    exec("insert into wxsj (ID, KID, BH, KHXM, SH) values (31, '1', 'WX31', '周', '2')");
    exec("insert into wxmx (DJID, KID, PJID, SL, DJ, ZT) values ('31', '1', ?, '-1', '50', '待用')", {part});
    RepairOrderWindow* w = open(QStringLiteral("修改"), QStringLiteral("31"));
    DataGrid* parts = w->parts_grid();
    // More than two rows means free rows follow the part row; row 1 carries the part ID in the
    // last column and the number 1, and every later row has an empty number cell.
    ASSERT_GT(parts->rowCount(), 2);
    EXPECT_EQ(parts->cell_text(1, parts->last_column()), part);
    EXPECT_EQ(parts->cell_text(1, 0), QStringLiteral("1"));
    for (int row = 2; row < parts->rowCount(); ++row)
        EXPECT_EQ(parts->cell_text(row, 0), QString()) << row;
}

TEST_F(TypingHelpers, typing_a_name_offers_customers_and_enter_takes_one_with_its_history)
{
    // 120 names share the prefix 王, more than the list keeps: typing 王 yields exactly 100 items.
    for (int i = 0; i < 120; ++i)
        exec("insert into khsj (MC, GDDH, YDDH) values (?, '', '')", {QStringLiteral("王客户%1").arg(i)});
    exec("insert into khsj (ID, MC, GDDH, YDDH, DJ, LXDZ) values (500, '欧阳建国平安', '0571-8', '13900', 'VIP', '西湖路1号')");
    exec("insert into wxsj (KID, BH, KHXM) values ('1', 'H1', '欧阳建国平安'), ('1', 'H2', '王五'), ('2', 'H3', '欧阳建国平安')");
    RepairOrderWindow* w = open();
    w->show();
    QLineEdit* name = w->edit(QStringLiteral("客户名称编辑框1"));
    QComboBox* helper = w->combo(QStringLiteral("组合框_助客户"));

    type_keys(name, QStringLiteral("王"));
    EXPECT_TRUE(w->helper_list_open(QStringLiteral("组合框_助客户")));
    EXPECT_EQ(helper->count(), 100);
    // Down moves the highlight from 0 to 1 to 2, and Up back to 1.
    EXPECT_EQ(helper->currentIndex(), 0);  // its text begins with the typed name
    press(name, Qt::Key_Down);
    press(name, Qt::Key_Down);
    EXPECT_EQ(helper->currentIndex(), 2);
    press(name, Qt::Key_Up);
    EXPECT_EQ(helper->currentIndex(), 1);

    name->clear();
    // The six-character name appears as its first five characters, two spaces, then the fixed and
    // mobile phones joined by a comma.
    type_keys(name, QStringLiteral("欧阳"));
    ASSERT_EQ(helper->count(), 1);
    EXPECT_EQ(helper->itemText(0), QStringLiteral("欧阳建国平  0571-8,13900"));
    // Only Return commits: customer_id stays empty while the list is merely highlighted.
    EXPECT_EQ(w->state().customer_id, QString());
    // Taking the item writes the full name, customer_id 500, mobile and address, shuts the list,
    // moves focus to the phone box and sets modified to 1.
    press(name, Qt::Key_Return);
    EXPECT_EQ(name->text(), QStringLiteral("欧阳建国平安"));
    EXPECT_EQ(w->state().customer_id, QStringLiteral("500"));
    EXPECT_EQ(w->edit(QStringLiteral("手机编辑框"))->text(), QStringLiteral("13900"));
    EXPECT_EQ(w->combo(QStringLiteral("地址组合框"))->currentText(), QStringLiteral("西湖路1号"));
    EXPECT_FALSE(w->helper_list_open(QStringLiteral("组合框_助客户")));
    EXPECT_EQ(w->side_pages()->tabText(0), QStringLiteral("维修历史"));
    // H1 and H3 carry the name with KID 1 and 2, so the history matches by name across kinds; H2
    // belongs to 王五 and is left out.
    EXPECT_EQ(history_numbers(w), (QStringList{"H1", "H3"}));  // orders of every kind
    EXPECT_EQ(w->focusWidget(), w->edit(QStringLiteral("电话编辑框")));
    EXPECT_EQ(w->state().modified, 1);

    // Typing again forgets the chosen customer; no match gives one empty item that takes nothing.
    type_keys(name, QStringLiteral("X"));
    // Any typed key after a take clears customer_id.
    EXPECT_EQ(w->state().customer_id, QString());
    ASSERT_EQ(helper->count(), 1);
    // The single no-match item carries -1 as data; taking it changes neither the name nor the
    // customer and raises no prompt.
    EXPECT_EQ(helper->itemData(0).toInt(), -1);
    helper->setCurrentIndex(0);
    w->take_helper_customer();
    EXPECT_EQ(name->text(), QStringLiteral("欧阳建国平安X"));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(TypingHelpers, a_name_typed_in_full_is_taken_on_leaving)
{
    // 张伟 is also the start of 张伟明, so the exact match must be told apart from the longer name.
    exec("insert into khsj (ID, MC, GDDH, YDDH) values (61, '张伟', '', '1381'), (62, '张伟明', '', '')");
    RepairOrderWindow* w = open();
    type_keys(w->edit(QStringLiteral("客户名称编辑框1")), QStringLiteral("张伟"));
    EXPECT_EQ(w->combo(QStringLiteral("组合框_助客户"))->currentIndex(), 0);
    // take_typed_customer takes the customer whose name equals the typed text exactly, filling its
    // mobile 1381.
    w->take_typed_customer();
    EXPECT_EQ(w->state().customer_id, QStringLiteral("61"));
    EXPECT_EQ(w->edit(QStringLiteral("手机编辑框"))->text(), QStringLiteral("1381"));
    // Also a name longer than its item shows.
    exec("insert into khsj (ID, MC, GDDH, YDDH) values (63, '欧阳建国平安', '', '1390')");
    QLineEdit* name = w->edit(QStringLiteral("客户名称编辑框1"));
    name->clear();
    // 欧阳建国平安 is longer than the five characters its item shows, yet the full typed name still
    // matches row 63.
    type_keys(name, QStringLiteral("欧阳建国平安"));
    w->take_typed_customer();
    EXPECT_EQ(w->state().customer_id, QStringLiteral("63"));
    // A part of the name is not taken.
    name->clear();
    type_keys(name, QStringLiteral("张"));
    // With only 张 typed, even a highlighted item is not taken: the text is no full name, so
    // customer_id stays empty.
    press(name, Qt::Key_Down);
    w->take_typed_customer();
    EXPECT_EQ(w->state().customer_id, QString());
}

TEST_F(TypingHelpers, a_saved_orders_customer_is_not_changed_by_typing_without_right_21022)
{
    RepairOrderWindow* w = open_saved_order_of_customer();
    QLineEdit* name = w->edit(QStringLiteral("客户名称编辑框1"));
    ASSERT_EQ(name->text(), QStringLiteral("老主顾"));
    // Clearing read-only shows that the key handler itself refuses typing on a saved order with a
    // customer: text and customer 40 stay.
    name->setReadOnly(false);  // whatever the lock, the key itself is refused
    type_keys(name, QStringLiteral("新"));
    EXPECT_EQ(name->text(), QStringLiteral("老主顾"));
    EXPECT_EQ(w->state().customer_id, QStringLiteral("40"));
    EXPECT_EQ(w->balloon()->markup(), QStringLiteral("请从这里编辑客户信息"));
    w->balloon()->hide();
    // Refilling the helper on such an order offers nothing and leaves the balloon hint in place.
    w->fill_customer_helper();
    EXPECT_EQ(w->combo(QStringLiteral("组合框_助客户"))->count(), 0);
    EXPECT_EQ(w->balloon()->markup(), QStringLiteral("请从这里编辑客户信息"));

    // The phone boxes hint where the customer is edited.
    w->handle_phone_key(w->edit(QStringLiteral("电话编辑框")), Qt::Key_1);
    EXPECT_EQ(w->balloon()->markup(), QStringLiteral("无权进行修改！"));
}

TEST_F(TypingHelpers, enter_in_a_phone_box_lists_orders_holding_the_number_in_either_phone)
{
    // Order A holds 8877 in its fixed phone and B in its mobile; C holds neither and D holds 8_77
    // in its fixed phone.
    exec("insert into wxsj (KID, BH, GDDH, YDDH) values ('1', 'A', '021-88776655', ''), ('1', 'B', '', '13988776655'),"
         " ('1', 'C', '021-1', '139'), ('1', 'D', '8_77', '')");
    RepairOrderWindow* w = open();
    w->show();
    QLineEdit* phone = w->edit(QStringLiteral("电话编辑框"));
    type_keys(phone, QStringLiteral("8877"));
    // Return lists A and B and moves focus on to the mobile box.
    press(phone, Qt::Key_Return);
    EXPECT_EQ(history_numbers(w), (QStringList{"A", "B"}));
    EXPECT_EQ(w->focusWidget(), w->edit(QStringLiteral("手机编辑框")));
    // 8_7 would also match A's 887 if the underscore were a LIKE wildcard; getting only D shows it
    // is matched literally.
    phone->setText(QStringLiteral("8_7"));
    press(phone, Qt::Key_Return);
    EXPECT_EQ(history_numbers(w), (QStringList{"D"}));
}

TEST_F(TypingHelpers, enter_in_the_serial_box_lists_repeat_repairs_of_the_setting_days)
{
    // With 30 days, OLD lies a month before NEW and falls outside the window, so only NEW is
    // listed.
    g_settings[6] = QStringLiteral("30");  // 机号天数
    exec("insert into wxsj (KID, BH, JH1, JH2, RQ) values ('1', 'OLD', 'SN-8', '', '2026-01-20 09:00'),"
         " ('1', 'NEW', 'SN-8', '', '2026-02-20 09:00'), ('3', 'JH2', 'X', 'SN-8', '2026-02-21 09:00')");
    RepairOrderWindow* w = open();
    QLineEdit* serial = w->edit(QStringLiteral("机号编辑框"));
    type_keys(serial, QStringLiteral("SN-8"));
    press(serial, Qt::Key_Return);
    EXPECT_EQ(history_numbers(w), (QStringList{"NEW"}));
    // Once the window shows NEW as its own number, that order is excluded and the list comes out
    // empty.
    w->edit(QStringLiteral("单号编辑框"))->setText(QStringLiteral("NEW"));  // the shown order is left out
    press(serial, Qt::Key_Return);
    EXPECT_TRUE(history_numbers(w).isEmpty());
    QLineEdit* serial2 = w->edit(QStringLiteral("机号2编辑框"));
    serial2->setText(QStringLiteral("SN-8"));
    // The second serial box finds order JH2 through its second serial column, with KID '3'.
    press(serial2, Qt::Key_Return);
    EXPECT_EQ(history_numbers(w), (QStringList{"JH2"}));
    // With 自定义 in the setting, the search covers today only, so none of the seeded dates match.
    g_settings[6] = QStringLiteral("自定义");  // the shipped value: today only
    press(serial, Qt::Key_Return);
    EXPECT_TRUE(history_numbers(w).isEmpty());
}

TEST_F(TypingHelpers, history_shows_the_first_1000_of_more_matches)
{
    // A recursive CTE inserts 1500 orders B1 to B1500 under one customer name.
    exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1500) "
         "insert into wxsj (KID, BH, KHXM) select '1', 'B' || i, '批量客户' from n");
    RepairOrderWindow* w = open();
    const SqlCondition c = history_by_name(QStringLiteral("批量"));
    // history_by_name builds the condition text and its bound values from the name prefix 批量.
    w->show_repair_history(c.text, c.values);
    // Only the first 1000 of the 1500 matches are listed.
    EXPECT_EQ(w->side_list()->topLevelItemCount(), 1000);
    // Column 11 shows the same value stored as UserRole data in column 0 of the item.
    EXPECT_EQ(w->side_list()->topLevelItem(0)->text(11), w->side_list()->topLevelItem(0)->data(0, Qt::UserRole).toString());
}

TEST_F(TypingHelpers, filling_from_an_earlier_order_and_from_the_picker)
{
    exec("insert into wxsj (ID, KID, BH, KHXM, DJLX, DQPP, PPID, GJRQ, JH1) values (70, '1', 'E70', '周', '保内', '海鸥', '7', '', 'S1')");
    RepairOrderWindow* w = open();
    // Copies from wxsj row 70: the empty GJRQ is shown as 0000-00-00 00:00 and DJLX 保内 goes into
    // the type combo.
    w->fill_customer_fields(QStringLiteral("wxsj"), QStringLiteral("70"), 1);
    EXPECT_EQ(w->edit(QStringLiteral("购机时间编辑框"))->text(), QStringLiteral("0000-00-00 00:00"));
    EXPECT_EQ(w->combo(QStringLiteral("单据类型组合框"))->currentText(), QStringLiteral("保内"));
    picker_answers({kPartner});
    // The customer picker is answered with kPartner; taking that customer writes the name 华联电器 and
    // clears the order type copied a step earlier.
    qobject_cast<QAbstractButton*>(w->control(QStringLiteral("选择客户超级按钮")))->click();
    EXPECT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("华联电器"));
    EXPECT_EQ(w->combo(QStringLiteral("单据类型组合框"))->currentText(), QString());
    EXPECT_EQ(w->state().customer_id, kPartner);
}

// ---------------------------------------------------------------- appliance and phrase helpers

TEST_F(TypingHelpers, typing_opens_a_helper_list_and_loading_or_taking_never_does)
{
    // Together with the brand 海鸥 (7, P07), which the tests take as already stored, 海 matches two
    // brands.
    exec("insert into dqpp (ID, BH, MC) values (8, 'P08', '海尔'), (9, 'P09', '美的')");
    RepairOrderWindow* w = open();
    QLineEdit* brand = w->edit(QStringLiteral("编辑框品牌"));
    QLineEdit* code = w->edit(QStringLiteral("品牌号编辑框"));
    QComboBox* list = w->combo(QStringLiteral("组合框_助品牌"));
    // A program write does not open the list.
    brand->setText(QStringLiteral("海"));  // written by the program
    EXPECT_FALSE(w->helper_list_open(list->objectName()));
    brand->clear();

    type_keys(brand, QStringLiteral("海"));
    EXPECT_TRUE(w->helper_list_open(list->objectName()));
    EXPECT_EQ(list->count(), 2);
    // Unlike the customer list, the brand list opens with nothing highlighted.
    EXPECT_EQ(list->currentIndex(), -1);
    press(brand, Qt::Key_Down);
    press(brand, Qt::Key_Down);
    // Down goes from none to index 0 (海鸥) and then index 1 (海尔); one more Down goes past the last
    // entry back to none.
    EXPECT_EQ(list->currentText(), QStringLiteral("海尔"));
    press(brand, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex(), -1);  // past the last
    press(brand, Qt::Key_Down);
    // The fourth Down highlights 海鸥 again; Return writes the name, the code P07 into the code box
    // and the ID 7 into its tag property.
    press(brand, Qt::Key_Return);
    EXPECT_EQ(brand->text(), QStringLiteral("海鸥"));
    EXPECT_EQ(code->text(), QStringLiteral("P07"));
    EXPECT_EQ(code->property("tag").toString(), QStringLiteral("7"));
    EXPECT_FALSE(w->helper_list_open(list->objectName()));

    // A further key empties the code at once; Enter with nothing highlighted keeps the text.
    type_keys(brand, QStringLiteral("X"));
    EXPECT_EQ(code->text(), QString());
    EXPECT_EQ(code->property("tag").toString(), QString());
    ASSERT_EQ(list->count(), 1);  // no match: one empty entry
    EXPECT_EQ(list->itemText(0), QString());
    // Return with nothing highlighted keeps the typed text and writes no code.
    press(brand, Qt::Key_Return);
    EXPECT_EQ(brand->text(), QStringLiteral("海鸥X"));
    EXPECT_EQ(code->text(), QString());

    // A name typed in full with its entry highlighted is taken on leaving.
    brand->clear();
    type_keys(brand, QStringLiteral("美的"));
    press(brand, Qt::Key_Down);
    // Leaving the brand field with its exact name highlighted takes 美的 and writes P09 without any
    // prompt.
    w->leave_helper_field(0);
    EXPECT_EQ(code->text(), QStringLiteral("P09"));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(TypingHelpers, a_chosen_model_offers_its_brand_and_category)
{
    // Category 3 carries its parameter names in DQCS separated by |; model 5 points to brand 7 and
    // category 3.
    exec("insert into dqlb (ID, BH, MC, DQCS) values (3, 'L03', '冰箱', '功率|容量')");
    exec("insert into dqxh (ID, BH, MC, PPID, LBID) values (5, 'X05', 'BCD-100', '7', '3')");
    RepairOrderWindow* w = open();
    QLineEdit* model = w->edit(QStringLiteral("编辑框型号"));
    QComboBox* list = w->combo(QStringLiteral("组合框_助型号"));

    // Declining the question still takes the model code X05 but leaves the brand empty.
    prompts->reject();
    type_keys(model, QStringLiteral("BCD"));
    press(model, Qt::Key_Down);
    press(model, Qt::Key_Return);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("是否显示 品牌 和 类别 ？"));
    EXPECT_EQ(w->edit(QStringLiteral("型号号编辑框"))->text(), QStringLiteral("X05"));
    EXPECT_EQ(w->edit(QStringLiteral("编辑框品牌"))->text(), QString());

    // Leaving the unchanged model asks nothing again.
    w->leave_helper_field(2);
    // Leaving an unchanged model field does not ask again: still one prompt.
    EXPECT_EQ(prompts->shown.size(), 1u);

    // Accepting the question fills brand 海鸥 with P07 and category 冰箱 with tag 3, without opening
    // the brand list.
    prompts->accept();
    model->clear();
    type_keys(model, QStringLiteral("BCD"));
    press(model, Qt::Key_Down);
    press(model, Qt::Key_Return);
    EXPECT_EQ(w->edit(QStringLiteral("编辑框品牌"))->text(), QStringLiteral("海鸥"));
    EXPECT_EQ(w->edit(QStringLiteral("品牌号编辑框"))->text(), QStringLiteral("P07"));
    EXPECT_EQ(w->edit(QStringLiteral("编辑框类别"))->text(), QStringLiteral("冰箱"));
    EXPECT_EQ(w->edit(QStringLiteral("类别号编辑框"))->property("tag").toString(), QStringLiteral("3"));
    EXPECT_FALSE(w->helper_list_open(QStringLiteral("组合框_助品牌")));

    // With a brand chosen there is no question.
    model->clear();
    type_keys(model, QStringLiteral("BCD"));
    press(model, Qt::Key_Down);
    press(model, Qt::Key_Return);
    // With brand 7 now chosen, taking the model asks nothing, so the prompt count stays at 2.
    EXPECT_EQ(prompts->shown.size(), 2u);
    EXPECT_FALSE(w->helper_list_open(list->objectName()));

    // A chosen category lays out its parameters.
    QLineEdit* category = w->edit(QStringLiteral("编辑框类别"));
    category->clear();
    type_keys(category, QStringLiteral("冰"));
    press(category, Qt::Key_Down);
    press(category, Qt::Key_Return);
    DataGrid* parameters = w->parameter_grid();
    // 功率|容量 splits into two parameter rows below row 0, each with an empty value cell.
    ASSERT_EQ(parameters->rowCount(), 3);
    EXPECT_EQ(parameters->cell_text(1, 0), QStringLiteral("功率"));
    EXPECT_EQ(parameters->cell_text(2, 0), QStringLiteral("容量"));
    EXPECT_EQ(parameters->cell_text(2, 1), QString());
}

TEST_F(TypingHelpers, phrase_lists_keep_to_the_chosen_brand_when_the_switch_is_on)
{
    // Only the two seeded phrases remain; they differ in PPID, 7 and 8.
    exec("delete from wxxm");
    exec("insert into wxxm (ID, MC, LBBM, PPID) values (1, '不制冷', '1030', '7'), (2, '不制热', '1030', '8')");
    // Turns on the 9997_01 switch that makes the phrase list follow the brand tag.
    exec("update sysinfo set SZ='真' where BH='9997_01'");
    RepairOrderWindow* w = open();
    QLineEdit* code = w->edit(QStringLiteral("品牌号编辑框"));
    code->setProperty("tag", QStringLiteral("7"));
    QLineEdit* symptom = w->edit(QStringLiteral("编辑框故障现象"));
    type_keys(symptom, QStringLiteral("不"));
    QComboBox* list = w->combo(QStringLiteral("组合框_助现象"));
    // With tag 7 only the PPID 7 phrase is offered.
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), QStringLiteral("不制冷"));
    code->setProperty("tag", QString());
    // With the tag cleared, the text 不制 matches both phrases.
    type_keys(symptom, QStringLiteral("制"));
    EXPECT_EQ(list->count(), 2);
}

TEST_F(TypingHelpers, double_click_pickers_append_names_with_slashes)
{
    exec("insert into wxxm (ID, MC, LBBM) values (901, '不制冷', '1010'), (902, '有异响', '1010')");
    exec("insert into jcxx (ID, MC, LBBM) values (903, '遥控器', '2035')");
    RepairOrderWindow* w = open();
    w->edit(QStringLiteral("品牌号编辑框"))->setProperty("tag", QStringLiteral("7"));
    // The three queued answers are taken in order by the two fault pickers and then the accessory
    // picker.
    picker_answers({"901", "902", "903"});
    QLineEdit* fault = w->edit(QStringLiteral("报修故障编辑框"));
    // The double-click opens the first fault picker (901); pick_reported_fault opens the second
    // (902); each taken name is appended with a trailing slash.
    QTest::mouseDClick(fault, Qt::LeftButton);
    w->pick_reported_fault();
    EXPECT_EQ(fault->text(), QStringLiteral("不制冷/有异响/"));
    w->pick_accessory();
    EXPECT_EQ(w->edit(QStringLiteral("附件编辑框"))->text(), QStringLiteral("遥控器/"));
    // The picker opened on the list and filters the form handed over.
    EXPECT_EQ(picker_seen, (QStringList{"wxxm|1010|7", "wxxm|1010|7", "jcxx|2035|"}));
}

// ---------------------------------------------------------------- balloon, details and second toolbar

TEST_F(TypingHelpers, a_history_item_offers_copying_unless_the_saved_order_has_a_customer)
{
    // Order 80 has an empty DWID, so it is not tied to a customer record and the new order may
    // copy from it.
    exec("insert into wxsj (ID, KID, BH, KHXM, DWID, DQPP, DQLB, DQXH, JH1, YGID) values"
         " (80, '1', 'E80', '旧客户', '', '海鸥', '冰箱', 'X1', 'S80', '2')");
    // Registers KHXM, captioned 客户, in the wxsj column set so the details box shows the customer
    // line.
    exec("insert into zdylm (KID, YMC, LM, SZMC, LK, XS, PX, LPZXS) values (?, 'KHXM', 'KHXM', '客户', '80', '', -1, '*')",
         {column_set_key(QStringLiteral("wxsj"))});
    RepairOrderWindow* w = open();
    w->show_repair_history(QStringLiteral("ID = ?"), {80});
    w->choose_from_side_list(0);
    EXPECT_TRUE(w->balloon()->markup().contains(QStringLiteral("<a event=填写接机信息>")));
    // 填写客户信息 copies the customer name only; the serial stays empty.
    w->run_balloon_link(QStringLiteral("填写客户信息"));
    EXPECT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("旧客户"));
    EXPECT_EQ(w->edit(QStringLiteral("机号编辑框"))->text(), QString());
    // A Tab out of a field leaves its list shut when the program writes it later.
    press(w->edit(QStringLiteral("编辑框品牌")), Qt::Key_Tab);
    // 填写接机信息 copies the serial and the brand name, but not the brand ID, and the later write does
    // not reopen the brand list.
    w->run_balloon_link(QStringLiteral("填写接机信息"));
    EXPECT_EQ(w->edit(QStringLiteral("机号编辑框"))->text(), QStringLiteral("S80"));
    EXPECT_EQ(w->edit(QStringLiteral("品牌号编辑框"))->property("tag").toString(), QString());
    EXPECT_EQ(w->edit(QStringLiteral("编辑框品牌"))->text(), QStringLiteral("海鸥"));
    EXPECT_FALSE(w->helper_list_open(QStringLiteral("组合框_助品牌")));

    // Details: shown on the link, hidden by a double-click, fresh on the next link.
    w->run_balloon_link(QStringLiteral("显示详细信息"));
    QLabel* details = w->details_box();
    EXPECT_EQ(details->objectName(), QStringLiteral("简单超文本框1"));
    EXPECT_FALSE(details->isHidden());
    EXPECT_TRUE(details->text().contains(QStringLiteral("单据详细信息（双击退出）：<br>")));
    QTest::mouseDClick(details, Qt::LeftButton);
    EXPECT_TRUE(details->isHidden());
    // The changed name appears on the next link, so details are read from the database at each
    // press rather than kept.
    exec("update wxsj set KHXM='改过' where ID=80");
    w->run_balloon_link(QStringLiteral("显示详细信息"));
    EXPECT_FALSE(details->isHidden());
    EXPECT_TRUE(details->text().contains(QStringLiteral("客户：<b>改过</b>")));

    // On a saved order that has a customer, the balloon offers only the details link.
    RepairOrderWindow* saved = open_saved_order_of_customer();
    saved->show_repair_history(QStringLiteral("ID = ?"), {80});
    saved->choose_from_side_list(0);
    EXPECT_EQ(saved->balloon()->markup(),
              QStringLiteral("请选择：<br><br><hr color=red><br><a event=显示详细信息>显示详细信息</a>      "));
}

TEST_F(TypingHelpers, second_toolbar_checks_then_opens_its_windows)
{
    // All five toolbar windows are stubbed, so each request shows up in opened.
    for (const char* name : {"FollowUpEditWindow", "PartnerEditWindow", "DictionaryWindow", "ContactCardEditWindow",
                             "RepairAssistantWindow"})
        record(QString::fromLatin1(name));
    g_assistant_search.clear();
    RepairOrderWindow* w = open();
    QToolBar* bar = w->second_toolbar();
    ASSERT_EQ(bar->actions().size(), 7);
    EXPECT_EQ(bar->actions()[5]->text(), QStringLiteral("客户联系卡"));

    // On an unsaved new order, buttons 0, 5 and 2 only show balloon hints and open nothing.
    w->run_second_toolbar(0);
    EXPECT_EQ(w->balloon()->markup(), QStringLiteral("先保存数据！"));
    w->run_second_toolbar(5);
    EXPECT_EQ(w->balloon()->markup(), QStringLiteral("必须先保存数据，才能使用客户联系卡！"));
    w->run_second_toolbar(2);
    EXPECT_EQ(w->balloon()->markup(), QStringLiteral("该客户信息可以直接在单据中输入！"));
    w->edit(QStringLiteral("编辑框品牌"))->setText(QStringLiteral("海鸥"));
    w->edit(QStringLiteral("编辑框类别"))->setText(QStringLiteral("冰箱"));
    w->edit(QStringLiteral("编辑框型号"))->setText(QStringLiteral("BCD-100"));
    // Button 6 joins brand, category and model into g_assistant_search and opens the assistant
    // with an empty tag.
    w->run_second_toolbar(6);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith(QStringLiteral("RepairAssistantWindow||海鸥冰箱BCD-100|")));

    w->run_second_toolbar(3);  // no right 5121
    EXPECT_EQ(prompts->last_text(), QStringLiteral("您无权操作此模块！"));
    EXPECT_EQ(opened.size(), 1);

    // Order 30 has no completion time, so the follow-up button refuses.
    RepairOrderWindow* saved = open_saved_order_of_customer();
    saved->run_second_toolbar(0);
    EXPECT_EQ(saved->balloon()->markup(), QStringLiteral("未完工单据不能回访！"));
    g_operator_rights += QStringLiteral("2202=1#2131=1#5181=1#");
    g_assistant_search.clear();
    // The contact card opens with tag 新增 and hands over order 30.
    saved->run_second_toolbar(5);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], QStringLiteral("ContactCardEditWindow|新增||30|"));
    saved->edit(QStringLiteral("完工时间编辑框"))->setText(QStringLiteral("2026-03-02 10:00"));
    // With a completion time the follow-up opens, handing over order 30 in both the contact card
    // and follow-up globals.
    saved->run_second_toolbar(0);
    EXPECT_EQ(opened.value(2), QStringLiteral("FollowUpEditWindow|||30|30"));

    // The customer fields locked (no right 21022): the customer edit opens nothing.
    saved->edit(QStringLiteral("客户名称编辑框1"))->setReadOnly(true);
    saved->edit(QStringLiteral("电话编辑框"))->setEnabled(false);
    // With the name read-only and the phone box disabled, button 2 opens nothing: opened stays at
    // 3 entries.
    saved->run_second_toolbar(2);
    EXPECT_EQ(opened.size(), 3);
    saved->edit(QStringLiteral("电话编辑框"))->setEnabled(true);
    saved->combo(QStringLiteral("保修组合框"))->setEnabled(true);
    exec("update khsj set YDDH='1500' where ID=40");
    // With the boxes enabled again, button 2 opens the partner editor for customer 40 and refills
    // the mobile from khsj, hence 1500.
    saved->run_second_toolbar(2);
    ASSERT_EQ(opened.size(), 4);
    EXPECT_TRUE(opened[3].startsWith(QStringLiteral("PartnerEditWindow|修改|")));
    EXPECT_EQ(g_partner_edit_id, QStringLiteral("40"));
    EXPECT_EQ(saved->edit(QStringLiteral("手机编辑框"))->text(), QStringLiteral("1500"));  // refilled afterwards
}

// 客户回访 and 客户编辑 ask what their menu roads ask (2131, 5181): refused,
// neither window opens and nothing of the order or its customer is written.
TEST_F(TypingHelpers, follow_up_and_customer_edit_need_their_menu_rights)
{
    // The two editors as they would save on opening.
    register_window(QStringLiteral("FollowUpEditWindow"), [this](const WindowRequest& r) -> QWidget* {
        // Each stub writes what its editor would save on opening, so a refused button would leave
        // a visible trace in the tables.
        opened << r.name;
        exec("update wxsj set HFJG='已回访' where ID=30");
        return nullptr;
    });
    register_window(QStringLiteral("PartnerEditWindow"), [this](const WindowRequest& r) -> QWidget* {
        opened << r.name;
        exec("update khsj set MC='改名' where ID=40");
        return nullptr;
    });
    RepairOrderWindow* saved = open_saved_order_of_customer();
    saved->edit(QStringLiteral("完工时间编辑框"))->setText(QStringLiteral("2026-03-02 10:00"));
    saved->edit(QStringLiteral("客户名称编辑框1"))->setReadOnly(true);
    saved->edit(QStringLiteral("电话编辑框"))->setEnabled(true);
    saved->combo(QStringLiteral("保修组合框"))->setEnabled(true);
    const QString rights = g_operator_rights;
    // An explicit 2131=0#5181=0# and no entry at all are each checked; both must refuse.
    for (const char* refused : {"2131=0#5181=0#", ""}) {
        SCOPED_TRACE(refused);
        g_operator_rights = rights + QString::fromUtf8(refused);
        prompts->shown.clear();
        saved->run_second_toolbar(0);
        saved->run_second_toolbar(2);
        EXPECT_TRUE(opened.isEmpty());
        // Buttons 0 and 2 each show the refusal once, and neither table row changes.
        EXPECT_EQ(prompts->texts(), QStringList(2, QStringLiteral("您无权操作此模块！")));
        EXPECT_EQ(value("select HFJG from wxsj where ID=30"), QString());
        EXPECT_EQ(value("select MC from khsj where ID=40"), QStringLiteral("老主顾"));
    }
    // Once both rights are granted, both editors open and the stub's write to khsj lands.
    g_operator_rights = rights + QStringLiteral("2131=1#5181=1#");
    saved->run_second_toolbar(0);
    saved->run_second_toolbar(2);
    EXPECT_EQ(opened, QStringList({QStringLiteral("FollowUpEditWindow"), QStringLiteral("PartnerEditWindow")}));
    EXPECT_EQ(value("select MC from khsj where ID=40"), QStringLiteral("改名"));
}

// The history listed and an order shown before another computer limited the
// operator to his own orders (90010): each link and button asks at its press.
// 李四's earlier order is neither shown in the details box nor copied into the
// new order, and no visit or contact card form opens onto his order; the
// operator's own order still is.
TEST_F(TypingHelpers, a_history_and_an_order_shown_before_the_limit_show_and_copy_no_other_repairmans_order)
{
    for (const char* name : {"FollowUpEditWindow", "ContactCardEditWindow"})
        record(QString::fromLatin1(name));
    // Operator 9's rights, written to ygsj and used for log_in_as.
    const QString rights = kOrderFormRights + QStringLiteral("2131=1#2202=1#");
    exec("update ygsj set CZY='真', XS='假', QX=? where ID=9", {rights});
    log_in_as(QStringLiteral("9"), QStringLiteral("张三"), rights);
    // Order 81 belongs to repairman '2 ' and is finished; order 82 belongs to '9 ', the logged-in
    // operator, and is open.
    exec("insert into wxsj (ID, KID, BH, RQ, KHXM, LXDZ, JH1, WXYID, WGRQ, SH, HHZT) values "
         "(81, '1', 'E81', '2026-03-01 09:00', '李四的客户', '别处', 'S81', '2 ', '2026-03-02 10:00', '2', '已修'),"
         "(82, '1', 'E82', '2026-03-01 09:00', '自己的客户', '这里', 'S82', '9 ', '', '2', '待修')");
    RepairOrderWindow* w = open();
    w->show_repair_history(QStringLiteral("ID in (81, 82)"), {});
    ASSERT_EQ(history_numbers(w), (QStringList{"E81", "E82"}));
    RepairOrderWindow* shown = open(QStringLiteral("修改"), QStringLiteral("81"));
    ASSERT_EQ(shown->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("李四的客户"));
    // The 90010 limit is written on a separate connection after the history is listed and order 81
    // is shown.
    ASSERT_TRUE(execute_on_own_connection(home_path(QStringLiteral("qz_data.wdb")),
                                          QStringLiteral("update ygsj set QX=QX||'90010=1#' where ID=9")));

    const QString refused = QStringLiteral("对不起，你只能修改自己的单据！");
    w->choose_from_side_list(0);
    // Each link on 李四's order shows the refusal once, opens no details and copies neither the name
    // nor the serial.
    for (const char* link : {"显示详细信息", "填写接机信息", "填写客户信息"}) {
        SCOPED_TRACE(link);
        prompts->shown.clear();
        w->run_balloon_link(QString::fromUtf8(link));
        EXPECT_EQ(prompts->texts(), QStringList{refused});
        EXPECT_TRUE(w->details_box()->isHidden());
        EXPECT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QString());
        EXPECT_EQ(w->edit(QStringLiteral("机号编辑框"))->text(), QString());
    }
    // Neither the follow-up nor the contact card opens for order 81.
    shown->run_second_toolbar(0);  // 客户回访
    shown->run_second_toolbar(5);  // 客户联系卡
    EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();

    // The operator's own order, whose WXYID is '9 ' with its trailing space, still copies and
    // shows its details.
    w->choose_from_side_list(1);
    w->run_balloon_link(QStringLiteral("填写接机信息"));
    EXPECT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("自己的客户"));
    EXPECT_EQ(w->edit(QStringLiteral("机号编辑框"))->text(), QStringLiteral("S82"));
    w->run_balloon_link(QStringLiteral("显示详细信息"));
    EXPECT_FALSE(w->details_box()->isHidden());
}
