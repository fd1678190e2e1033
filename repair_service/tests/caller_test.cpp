/*
 * Tests the caller-number check, the caller display window and the call log window against the
 * test database. CallerTest sets the business date to today and registers the repair-service
 * windows. It then re-registers the order form and partner editor as factories that only record
 * the request and the session values they would read into opened, so each button's effect can be
 * checked without opening a window. CallLogTest waits for the count label to finish.
 * CallLogCountingTest fills three thousand calls and holds a CountingInSlices for its tests.
 */
#include "complaint_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "repair_service/call_log_window.h"
#include "repair_service/caller_display_window.h"
#include "repair_service/caller_number.h"
#include "repair_service/caller_number_source.h"
#include "repair_service/repair_service_windows.h"
#include "storage/database.h"
#include "storage/sliced_count.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

TEST(CallerNumber, only_digits_with_an_optional_plus_are_taken)
{
    // Each pair is the handed text and the expected result, and value_or turns a refusal into an
    // empty string. Blanks and hyphens are stripped and 20 digits pass. A 21st digit, a letter, a
    // lone or inner '+', or SQL text is refused.
    const std::pair<QString, QString> cases[] = {
        {"13800138000", "13800138000"},
        {" 138-0013 8000 ", "13800138000"},
        {"+86 138", "+86138"},
        {QString(20, '9'), QString(20, '9')},
        {QString(21, '9'), ""},
        {"12a45", ""},
        {"", ""},
        {"+", ""},
        {"1+2", ""},
        {"'; drop table ldrz; --", ""},
        {QStringLiteral("１２３"), ""},  // full-width digits are no calling number
    };
    for (const auto& [handed, taken] : cases)
        EXPECT_EQ(checked_caller_number(handed).value_or(QString()), taken) << handed.toStdString();
}

class CallerTest : public ComplaintTest {
protected:
    void SetUp() override
    {
        ComplaintTest::SetUp();
        // The handed number is global. Clearing it makes each test start like a menu opening
        // unless open_with sets one.
        g_caller_number.clear();
        today = QDate::currentDate().toString("yyyy-MM-dd");
        // The business date is kept as a day count from a fixed epoch, computed here for today, so
        // calls logged at opening fall on today.
        g_business_date = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate::currentDate()));
        // The real registrations come first, so the two register_window calls below replace the
        // order form and the partner editor for these tests.
        register_repair_service_windows();
        register_window(QStringLiteral("RepairOrderWindow"), [this](const WindowRequest& r) -> QWidget* {
            // Records the name, the tag and the kind and customer the form would read from the
            // session; returning nullptr opens nothing.
            opened << r.name + "|" + r.tag + "|" + g_repair_order_kind + "|" + g_caller_customer_id;
            return nullptr;
        });
        register_window(QStringLiteral("PartnerEditWindow"), [this](const WindowRequest& r) -> QWidget* {
            opened << r.name + "|" + r.tag + "|" + g_partner_edit_id;
            return nullptr;
        });
    }
    void TearDown() override
    {
        // A window opened through incoming_call has no owner in the test, so it is deleted here.
        // Deleting nullptr does nothing.
        delete CallerDisplayWindow::open_window_instance();
        ComplaintTest::TearDown();
    }
    QString add_call(const QString& number, const QString& date, const QString& message = QString())
    {
        exec("insert into ldrz (LDHM, RQ, SJ, LY) values (?, ?, '09:00', ?)", {number, date, message});
        return QString::number(g_database.last_insert_id());
    }
    std::unique_ptr<CallerDisplayWindow> open_with(const QString& number)
    {
        // The window takes the number from g_caller_number while it is constructed, so the global
        // is set before make_unique.
        g_caller_number = number;
        return std::make_unique<CallerDisplayWindow>();
    }
    template <typename W>
    static W* child(QWidget* w, const char16_t* name)
    {
        W* c = w->findChild<W*>(QString::fromUtf16(name));
        // A missing child is recorded as a non-fatal failure, and nullptr is still returned to the
        // caller.
        EXPECT_NE(c, nullptr);
        return c;
    }
    QStringList opened;
    QString today;
};

// Opening with no number adds no ldrz row. 高级表格2 lists only today's call, with date and time
// joined in column 1.
TEST_F(CallerTest, menu_opening_logs_nothing_and_lists_the_day)
{
    add_call("5550001", today);
    add_call("5550002", "2020-01-01");
    auto w = open_with("");
    EXPECT_EQ(count("select count(*) from ldrz"), 2);
    DataGrid* calls = child<DataGrid>(w.get(), u"高级表格2");
    ASSERT_EQ(calls->last_row(), 1);
    EXPECT_EQ(calls->cell_text(1, 0), "5550001");
    EXPECT_EQ(calls->cell_text(1, 1), today + " 09:00");
}

TEST_F(CallerTest, unknown_number_is_logged_with_an_empty_card)
{
    add_call("5559999", today, QStringLiteral("上次的留言"));
    // The hyphen is stripped and the call is logged under today, so the number now has two rows.
    // With no matching partner, the card is empty, the history grid holds only its header, and
    // editing is disabled.
    auto w = open_with("555-9999");
    EXPECT_EQ(count("select count(*) from ldrz where LDHM='5559999' and RQ=?", {today}), 2);
    EXPECT_EQ(child<QPlainTextEdit>(w.get(), u"编辑框1")->toPlainText(), "");
    EXPECT_EQ(child<DataGrid>(w.get(), u"高级表格1")->last_row(), 0);
    EXPECT_FALSE(child<QPushButton>(w.get(), u"按钮_修改客户")->isEnabled());

    // Earlier calls of the number, newest first, numbered from 0; the new call selected.
    auto* list = child<QTreeWidget>(w.get(), u"超级列表框1");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "0");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "1");
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("上次的留言"));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));

    w->start_repair_order();
    w->edit_partner();  // nothing without a partner
    // Without a partner, the form gets kind wxsj and the number with a leading minus as its
    // customer ID, and edit_partner opens nothing.
    EXPECT_EQ(opened, QStringList({QStringLiteral("RepairOrderWindow|新增|wxsj|-5559999")}));
}

TEST_F(CallerTest, partner_found_by_mobile_number_shows_card_and_history)
{
    // The match comes through YDDH although GDDH is empty.
    exec("insert into khsj (ID, BH, MC, GDDH, YDDH, LXDZ, ZDRQ) values (5, 'K5', '关羽', '', '13900001111', '荆州', "
         "'2025-01-02')");
    exec("insert into wxsj (BH, KID, DWID, DQPP, WXYXM) values ('W9', '1', '5', '海鸥', '王五')");
    auto w = open_with("13900001111");
    EXPECT_EQ(child<QPlainTextEdit>(w.get(), u"编辑框1")->toPlainText(),
              QStringLiteral("姓名：关羽\n手机：13900001111\n地址：荆州\n日期：2025-01-02\n"));
    DataGrid* history = child<DataGrid>(w.get(), u"高级表格1");
    ASSERT_EQ(history->last_row(), 1);
    EXPECT_EQ(history->cell_text(1, 0), "W9");
    EXPECT_TRUE(child<QPushButton>(w.get(), u"按钮_修改客户")->isEnabled());
    w->start_repair_order();
    w->edit_partner();
    w->new_partner();
    // Three requests in order: a new order for partner 5, an edit of partner 5, and a new partner
    // with an empty g_partner_edit_id.
    EXPECT_EQ(opened, QStringList({QStringLiteral("RepairOrderWindow|新增|wxsj|5"),
                                   QStringLiteral("PartnerEditWindow|修改|5"),
                                   QStringLiteral("PartnerEditWindow|新增|")}));
}

// The caller's repair history of an operator 李 limited to his own orders
// (90010) holds his orders only, not 李四's.
TEST_F(CallerTest, the_history_of_an_own_orders_operator_holds_his_orders_only)
{
    exec("insert into khsj (ID, BH, MC, GDDH, YDDH) values (5, 'K5', '关羽', '', '13900001111')");
    // W1's WXYXM only begins with the operator's name, while W2 holds it as a whole blank-ended
    // entry. The history therefore matches whole names.
    exec("insert into wxsj (BH, KID, DWID, WXYXM) values ('W1', '1', '5', '李四 '), ('W2', '1', '5', '王五 李 ')");
    g_operator_name = QStringLiteral("李");
    g_operator_rights += QStringLiteral("#90010=1#");
    auto w = open_with("13900001111");
    DataGrid* history = child<DataGrid>(w.get(), u"高级表格1");
    ASSERT_EQ(history->last_row(), 1);
    EXPECT_EQ(history->cell_text(1, 0), "W2");
}

// The window's buttons ask what the menu roads to the windows they open ask;
// refused, nothing opens and nothing is saved.
TEST_F(CallerTest, buttons_ask_the_rights_of_the_windows_they_open)
{
    exec("insert into khsj (ID, BH, MC, GDDH) values (5, 'K5', '关羽', '5550005')");
    const int partners = count("select count(*) from khsj");
    // The partner editor as it would save on opening.
    register_window(QStringLiteral("PartnerEditWindow"), [this](const WindowRequest& r) -> QWidget* {
        opened << r.name;
        exec("insert into khsj (BH, MC) values ('K9', '新单位')");
        return nullptr;
    });
    register_window(QStringLiteral("ComplaintWindow"), [this](const WindowRequest& r) -> QWidget* {
        opened << r.name;
        return nullptr;
    });
    const auto refused = QStringLiteral("您无权操作此模块！");
    const auto document_refused = QStringLiteral("无权操作此单据！");
    // Each case replaces the whole rights string and calls one button through a member pointer. It
    // expects no window to open and exactly the given prompt.
    const struct {
        const char* rights;
        void (CallerDisplayWindow::*button)();
        QString message;
    } cases[] = {
        {"#2141=1#", &CallerDisplayWindow::new_partner, refused},  // 5181 missing
        {"#5181=0#2141=1#", &CallerDisplayWindow::edit_partner, refused},
        {"#5181=1#2141=1#9131=0#", &CallerDisplayWindow::start_repair_order, document_refused},
        {"#5181=1#2141=1#9131=1#913101=0#", &CallerDisplayWindow::start_repair_order, document_refused},
        {"#5181=1#2151=1#", &CallerDisplayWindow::start_complaint, refused},  // 2141 missing
    };
    auto w = open_with("5550005");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rights);
        g_operator_rights = QString::fromUtf8(c.rights);
        opened.clear();
        prompts->shown.clear();
        (w.get()->*c.button)();
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(prompts->texts(), QStringList{c.message});
    }
    // No refused press saved a partner, so the partner count is unchanged.
    EXPECT_EQ(count("select count(*) from khsj"), partners);

    // With the rights each opens its window.
    g_operator_rights = QStringLiteral("#5181=1#2141=1#");
    opened.clear();
    w->new_partner();
    w->start_repair_order();
    w->start_complaint();
    EXPECT_EQ(opened.size(), 3);
    // The recording partner editor inserted its one row.
    EXPECT_EQ(count("select count(*) from khsj"), partners + 1);
}

// Row 2 is the earlier call, since the new call is listed first. The order form gets the selected
// call's number, not the one the window opened with.
TEST_F(CallerTest, business_hands_the_selected_calls_number)
{
    add_call("5550001", today);
    auto w = open_with("5550002");
    DataGrid* calls = child<DataGrid>(w.get(), u"高级表格2");
    ASSERT_EQ(calls->last_row(), 2);
    calls->setCurrentCell(2, 1);
    w->start_repair_order();
    EXPECT_EQ(opened, QStringList({QStringLiteral("RepairOrderWindow|新增|wxsj|-5550001")}));
}

TEST_F(CallerTest, call_of_a_business_date_other_than_today_is_listed)
{
    g_business_date -= 3;
    // The call is logged under the business date three days back, not under today's calendar date.
    auto w = open_with("5550003");
    DataGrid* calls = child<DataGrid>(w.get(), u"高级表格2");
    ASSERT_EQ(calls->last_row(), 1);
    EXPECT_TRUE(calls->cell_text(1, 1).startsWith(QDate::currentDate().addDays(-3).toString("yyyy-MM-dd")));
}

TEST_F(CallerTest, messages_save_and_delete_only_with_a_selected_call)
{
    // Toolbar action 4 saves the message to the selected call and action 2 deletes it after a
    // confirmation. The quote, percent sign and emoji show the text is stored as typed.
    auto w = open_with("5550004");
    const QString id = value("select ID from ldrz");
    auto* edit = child<QLineEdit>(w.get(), u"留言编辑框");
    edit->setText(QStringLiteral("请回电 it's 100% 📞"));
    w->run_message_toolbar(4);
    EXPECT_EQ(value("select LY from ldrz where ID=?", {id}), QStringLiteral("请回电 it's 100% 📞"));
    auto* list = child<QTreeWidget>(w.get(), u"超级列表框1");
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("请回电 it's 100% 📞"));

    // A rejected confirmation leaves the message. The accepted one empties both the ldrz column
    // and the edit box.
    prompts->reject();
    w->run_message_toolbar(2);
    EXPECT_EQ(value("select LY from ldrz where ID=?", {id}), QStringLiteral("请回电 it's 100% 📞"));
    prompts->accept();
    w->run_message_toolbar(2);
    EXPECT_EQ(value("select LY from ldrz where ID=?", {id}), "");
    EXPECT_EQ(edit->text(), "");
    // The prompts in order: the save notice, the rejected confirmation, the accepted one, then the
    // delete notice.
    EXPECT_EQ(prompts->texts(), QStringList({"数据保成成功！", "确定要删除留言吗？", "确定要删除留言吗？",
                                             "数据删除成功！"}));

    // With no call selected in the list, a save writes nothing.
    list->setCurrentItem(nullptr);
    edit->setText("x");
    w->run_message_toolbar(4);
    EXPECT_EQ(value("select LY from ldrz where ID=?", {id}), "");
}

TEST_F(CallerTest, handed_numbers_open_one_window_and_bad_ones_are_ignored)
{
    // Numbers from caller_number_source pass the same check. A refused one opens nothing and logs
    // nothing. Valid ones share the one open window, each logs a call, and the newest is listed
    // first.
    caller_number_source().incoming_call("12a45");
    EXPECT_EQ(CallerDisplayWindow::open_window_instance(), nullptr);
    EXPECT_EQ(count("select count(*) from ldrz"), 0);

    caller_number_source().incoming_call("5550005");
    CallerDisplayWindow* w = CallerDisplayWindow::open_window_instance();
    ASSERT_NE(w, nullptr);
    caller_number_source().incoming_call("5550006");
    EXPECT_EQ(CallerDisplayWindow::open_window_instance(), w);
    EXPECT_EQ(count("select count(*) from ldrz"), 2);
    DataGrid* calls = child<DataGrid>(w, u"高级表格2");
    ASSERT_EQ(calls->last_row(), 2);
    EXPECT_EQ(calls->cell_text(1, 0), "5550006");

    // The menu entry while it is open shows the same window and logs nothing.
    open_window(QStringLiteral("CallerDisplayWindow"), WindowMode::ModelessOwned);
    EXPECT_EQ(CallerDisplayWindow::open_window_instance(), w);
    EXPECT_EQ(count("select count(*) from ldrz"), 2);
}

class CallLogTest : public CallerTest {
protected:
    // Waits for the count of the list shown (read between events) and its page.
    static bool count_to_the_end(CallLogWindow& w)
    {
        auto* label = w.findChild<QLabel*>(QStringLiteral("显示标签"));
        // Polls for up to sixty seconds until the label loses its ellipsis; false means the count
        // never finished.
        return QTest::qWaitFor([label] { return !label->text().contains(QStringLiteral("…")); }, 60000);
    }
};

// Three thousand calls over the last forty days; the count read in narrow
// slices and the page given no time of its own to read slices: newest first,
// it waits between events for the count's end.
class CallLogCountingTest : public CallLogTest {
protected:
    void SetUp() override
    {
        CallLogTest::SetUp();
        // The recursive query makes 3000 rows with 997 distinct numbers, 5551000 to 5551996. Row i
        // is dated 40 - i*40/3000 days before today, so i=1 gives 40 days back and i=3000 gives
        // today.
        exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
             "insert into ldrz (LDHM, RQ, SJ, LY) select '555' || (1000 + i % 997), "
             "date(?, '-' || (40 - i * 40 / 3000) || ' days'), '09:00', '' from n",
             {today});
        // The counter is built after the rows exist and reset before the base teardown.
        slices_.emplace();
    }
    void TearDown() override
    {
        slices_.reset();
        CallLogTest::TearDown();
    }
    std::optional<CountingInSlices> slices_;
    static QStringList listed_ids(const DataGrid* grid)
    {
        QStringList ids;
        // Column 9 holds the ldrz ID.
        for (int r = 1; r <= grid->last_row(); ++r)
            ids << grid->cell_text(r, 9);
        return ids;
    }
};

TEST_F(CallLogTest, pages_filter_and_delete_only_the_ticked_rows_shown)
{
    // At two rows a page, the call dated 2000-01-01 falls outside the listed range, leaving three.
    // Each page numbers its rows from 1.
    g_page_size = 2;
    exec("insert into khsj (ID, MC, GDDH, LXDZ) values (5, '关羽', '5550001', '荆州')");
    add_call("5550001", today);
    add_call("55%01", today);
    add_call("5550003", today);
    add_call("5550004", "2000-01-01");
    CallLogWindow w;
    ASSERT_TRUE(count_to_the_end(w));
    DataGrid* grid = w.grid();
    auto* previous = child<QPushButton>(&w, u"超级按钮_上页");
    auto* next = child<QPushButton>(&w, u"超级按钮_下页");
    ASSERT_EQ(grid->last_row(), 2);
    EXPECT_EQ(grid->cell_text(1, 1), "5550003");
    EXPECT_EQ(grid->cell_text(1, 0), "1");
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(child<QLabel>(&w, u"显示标签")->text(), QStringLiteral("共计： 3 条  每页显示： 2 条"));

    grid->set_checked(1, 8, true);  // a tick on page 1 ...
    w.next_page();
    ASSERT_TRUE(count_to_the_end(w));
    ASSERT_EQ(grid->last_row(), 1);
    EXPECT_EQ(grid->cell_text(1, 0), "1");
    EXPECT_EQ(grid->cell_text(1, 4), QStringLiteral("关羽"));
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());

    w.delete_call_log_rows();  // ... is gone with its page
    EXPECT_EQ(prompts->texts(), QStringList({"请选择要删除的信息！"}));
    grid->set_checked(1, 8, true);
    prompts->reject();
    // A rejected confirmation deletes nothing. Accepting deletes only the ticked row, and its
    // number is logged to czjl.
    w.delete_call_log_rows();
    EXPECT_EQ(count("select count(*) from ldrz"), 4);
    prompts->accept();
    w.delete_call_log_rows();
    EXPECT_EQ(count("select count(*) from ldrz"), 3);
    EXPECT_EQ(count("select count(*) from ldrz where LDHM='5550003'"), 1);
    EXPECT_EQ(value("select SZ from czjl order by ID desc limit 1"),
              QStringLiteral("删除【来电日志数据】电话号码为：{5550001}"));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("数据已删除！"));
    ASSERT_TRUE(count_to_the_end(w));
    EXPECT_EQ(grid->last_row(), 2);  // back on page 1, one full page
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());

    // The fragment matches itself: "%" is no wildcard.
    child<QLineEdit>(&w, u"编辑框3")->setText("%");
    w.query_call_log(1);
    ASSERT_TRUE(count_to_the_end(w));
    ASSERT_EQ(grid->last_row(), 1);
    EXPECT_EQ(grid->cell_text(1, 1), "55%01");
}

// Every number or those holding a fragment: the total shows "…" while the
// count goes on between events, and ends with the plain query's total and
// pages, newest first.
TEST_F(CallLogCountingTest, the_count_goes_on_between_events_and_pages_as_the_plain_query)
{
    for (const char* fragment : {"", "7"}) {
        SCOPED_TRACE(fragment);
        g_database.forget_counts();
        QStringList all;
        RecordSet rs;
        // The expected IDs come from the plain query: the last 30 days up to today 23:59, the
        // fragment anywhere in LDHM, and the newest ID first.
        ASSERT_TRUE(rs.open(QStringLiteral("select ID from ldrz where RQ >= date(?, '-30 days') and RQ <= ? || ' 23:59' "
                                           "and LDHM like '%' || ? || '%' order by ID desc"),
                            {today, today, QString::fromUtf8(fragment)}));
        while (rs.next())
            all << rs.text(0);
        ASSERT_GT(all.size(), 200);
        CallLogWindow w;
        auto* label = child<QLabel>(&w, u"显示标签");
        auto* next = child<QPushButton>(&w, u"超级按钮_下页");
        const auto counting = [label] { return label->text().contains(QStringLiteral("…")); };
        const auto to_the_end = [&] { return count_to_the_end(w); };
        child<QLineEdit>(&w, u"编辑框3")->setText(QString::fromUtf8(fragment));
        w.query_call_log(1);
        // Right after the query the count is still running, so the label shows the ellipsis.
        EXPECT_TRUE(counting()) << label->text().toStdString();
        ASSERT_TRUE(to_the_end()) << label->text().toStdString();
        EXPECT_EQ(label->text(), QStringLiteral("共计： %1 条  每页显示： 40 条").arg(all.size()));
        EXPECT_EQ(listed_ids(w.grid()), all.mid(0, 40));
        ASSERT_TRUE(next->isEnabled());
        w.next_page();
        ASSERT_TRUE(to_the_end());
        EXPECT_EQ(listed_ids(w.grid()), all.mid(40, 40));
        // The start of the last page. For example, 750 rows give (749 / 40) * 40 = 720, so the
        // last page holds rows 720 to 749.
        const int last = static_cast<int>((all.size() - 1) / 40 * 40);
        w.fill_call_log_page(last, 40);
        ASSERT_TRUE(to_the_end());
        EXPECT_EQ(listed_ids(w.grid()), all.mid(last));
        EXPECT_FALSE(next->isEnabled());
    }
}
