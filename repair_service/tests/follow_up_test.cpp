// The follow-up list and the visit record.

#include "repair_service_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/list_counts.h"
#include "documents/tests/query_plans.h"
#include "formats/xls_reader.h"
#include "repair_service/follow_up_windows.h"
#include "repair_service/repair_management_query.h"
#include "storage/database.h"
#include "storage/ini_file.h"
#include "storage/sliced_count.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

class FollowUpTest : public RepairServiceTest {
protected:
    void SetUp() override
    {
        RepairServiceTest::SetUp();
        // No date range: the orders here are dated in the past.
        write_ini(g_config_path, QStringLiteral("查询日期"), QStringLiteral("回访查询日期"), QStringLiteral("WGRQ"));
    }
    static QStringList listed_ids(const DataGrid* grid)
    {
        QStringList ids;
        for (int row = 1; row < grid->rowCount(); ++row)
            ids << grid->cell_text(row, grid->last_column());
        return ids;
    }
    static void tick_only(FollowUpListWindow& w, const QStringList& results)
    {
        w.findChild<QCheckBox*>(QStringLiteral("选择框5"))->setChecked(false);
        for (int i = 0; i < 5; ++i)
            w.result_box(i)->setChecked(results.contains(w.result_box(i)->text()));
        w.search_followups();
    }
};

// Three thousand finished orders, every third not visited yet and some of
// another kind or cancelled in between; the page small, the count read in
// narrow slices, and the page given no time of its own to read slices: it
// waits between events for those that hold its rows.
class FollowUpCountingTest : public FollowUpTest {
protected:
    void SetUp() override
    {
        FollowUpTest::SetUp();
        exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                            "insert into wxsj (KID, BH, KHXM, HHZT, HFJG) select "
                            "case when i % 10 = 0 then '2' else '1' end, 'WX' || i, '客户' || i, "
                            "case when i % 17 = 0 then '取消' else '已完工' end, "
                            "case when i % 3 = 0 then '' else '满意' end from n"));
        slices_.emplace();
    }
    void TearDown() override
    {
        slices_.reset();
        FollowUpTest::TearDown();
    }
    std::optional<CountingInSlices> slices_;
    // The IDs of the orders not visited yet, as one plain query lists them.
    static QStringList plain_ids(bool newest_first)
    {
        RecordSet rs;
        QStringList ids;
        if (rs.open(QStringLiteral("select ID from wxsj where KID = '1' and HHZT <> '取消' and HFJG = '' order by ID")
                    + (newest_first ? QStringLiteral(" desc") : QString())))
            while (rs.next())
                ids << rs.text(0);
        return ids;
    }
    static bool counting(const FollowUpListWindow& w) { return w.page_label()->text().contains(QStringLiteral("…")); }
    // Runs the event loop until the count is final and the page whole.
    static bool count_to_the_end(const FollowUpListWindow& w) { return wait_until_counted(&w); }
};

} // namespace

TEST(FollowupAnswerCode, digits_per_question_first_second_last)
{
    const std::vector<std::pair<QString, AnswerGrades>> cases = {
        {"000", {0, 0, 0}}, {"030", {0, 3, 0}}, {"140", {1, 4, 0}}, {"2", {2, 0, 2}},
        {"", {0, 0, 0}},    {"160", {1, 0, 0}}, {"5a9", {5, 0, 0}},
    };
    for (const auto& [code, grades] : cases)
        EXPECT_EQ(decode_answer_code(code), grades) << code.toStdString();
    EXPECT_EQ(encode_answer_code({0, 3, 0}), QStringLiteral("030"));
    EXPECT_EQ(encode_answer_code({0, 0, 0}), QStringLiteral("000"));
}

TEST(FollowupPages, the_page_count_is_rounded_up)
{
    EXPECT_EQ(followup_page_count(500, 500), 1);
    EXPECT_EQ(followup_page_count(501, 500), 2);
    EXPECT_EQ(followup_page_count(0, 500), 1);
    EXPECT_EQ(followup_page_text(500, 0, 500), QStringLiteral("共计： 500条  第 1/1页   每页显示： 500"));
}

TEST_F(FollowUpTest, results_filter_in_the_query_and_cancelled_orders_never_show)
{
    const QString pleased = add_order({{"HHZT", "已完工"}, {"HFJG", "满意"}});
    add_order({{"HHZT", "已完工"}, {"HFJG", "非常满意"}});
    add_order({{"HHZT", "已完工"}, {"HFJG", "不满意"}});
    const QString unvisited = add_order({{"HHZT", "已完工"}, {"HFJG", ""}});
    add_order({{"HHZT", "取消"}, {"HFJG", ""}});
    add_order({{"KID", "5"}, {"HFJG", ""}});
    FollowUpListWindow w;
    tick_only(w, {});
    EXPECT_TRUE(listed_ids(w.grid()).isEmpty());
    tick_only(w, {QStringLiteral("满意")});
    EXPECT_EQ(listed_ids(w.grid()), QStringList{pleased});
    tick_only(w, {QStringLiteral("未回访")});
    EXPECT_EQ(listed_ids(w.grid()), QStringList{unvisited});
    EXPECT_EQ(w.grid()->cell_text(1, 2), QStringLiteral("未回访"));
    // The ticked results are remembered per box when clicked.
    w.result_box(0)->click();
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("回访状态"), QStringLiteral("非常满意")), QStringLiteral("真"));
}

// Logged in on a business date two days after the computer's: the visits'
// range ends on the business date, so the week's orders are found.
TEST_F(FollowUpTest, the_range_ends_on_the_business_date_not_the_clock)
{
    const QDate business = QDate::currentDate().addDays(2);
    g_business_date = make_datetime(business);
    FollowUpListWindow w;
    EXPECT_EQ(w.findChild<QDateEdit*>(QStringLiteral("日期框2"))->date(), business);
    EXPECT_EQ(w.findChild<QDateEdit*>(QStringLiteral("日期框1"))->date(), business.addDays(-10));
}

TEST_F(FollowUpTest, a_full_page_is_one_page_and_clearing_empties_the_fields)
{
    ASSERT_TRUE(g_database.begin_transaction());
    for (int i = 0; i < 500; ++i)
        add_order({{"HHZT", "已完工"}, {"KHXM", "客户"}});
    ASSERT_TRUE(g_database.commit_transaction());
    FollowUpListWindow w;
    auto* customer = w.findChild<QLineEdit*>(QStringLiteral("客户名称编辑框"));
    customer->setText(QStringLiteral("没有"));
    tick_only(w, {QStringLiteral("未回访")});
    EXPECT_EQ(w.grid()->rowCount(), 1);
    w.findChild<QPushButton*>(QStringLiteral("清除条件1"))->click();
    EXPECT_TRUE(customer->text().isEmpty());
    w.search_followups();
    // A loaded machine may give the page's turn too little time for its count.
    ASSERT_TRUE(wait_until_counted(&w)) << w.page_label()->text().toStdString();
    EXPECT_EQ(w.grid()->rowCount(), 501);
    EXPECT_EQ(w.page_label()->text(), QStringLiteral("共计： 500条  第 1/1页   每页显示： 500"));
    EXPECT_FALSE(w.next_button()->isEnabled());
    EXPECT_FALSE(w.previous_button()->isEnabled());
}

TEST_F(FollowUpTest, a_saved_visit_reopens_as_saved)
{
    g_settings[8] = QStringLiteral("问题一");
    g_followup_order_id = add_order({{"HHZT", "已完工"}});
    {
        FollowUpEditWindow w;
        EXPECT_EQ(w.visit_time()->text(), QStringLiteral("0000-00-00 00:00"));
        EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("编辑框6"))->text(), QStringLiteral("问题一"));
        w.answer_button(2, 3)->click();
        w.visit_form()->setEditText(QStringLiteral("电话回访"));
        w.visitor()->setEditText(QStringLiteral("小李"));
        w.result()->setEditText(QStringLiteral("满意"));
        w.person()->setText(QStringLiteral("王'五"));
        w.note()->setText(QStringLiteral("好"));
        ASSERT_TRUE(w.save_followup());
    }
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("数据已保存")});
    EXPECT_EQ(query_text(QStringLiteral("select HFNR||'|'||HFSJ||'|'||HFJG||'|'||BFHR from wxsj where ID = ?"),
                         {g_followup_order_id}),
              QStringLiteral("030|0000-00-00 00:00|满意|王'五"));
    FollowUpEditWindow again;
    EXPECT_EQ(again.answer(1), 0);
    EXPECT_EQ(again.answer(2), 3);
    EXPECT_TRUE(again.answer_button(2, 3)->isChecked());
    EXPECT_EQ(again.visitor()->currentText(), QStringLiteral("小李"));
    EXPECT_EQ(again.visit_form()->currentText(), QStringLiteral("电话回访"));
    EXPECT_EQ(again.result()->currentText(), QStringLiteral("满意"));
    EXPECT_EQ(again.person()->text(), QStringLiteral("王'五"));
    EXPECT_EQ(again.note()->text(), QStringLiteral("好"));
}

TEST_F(FollowUpTest, the_list_row_shows_the_visit_just_saved_from_it)
{
    const QString id = add_order({{"HHZT", "已完工"}, {"KHXM", "客户"}});
    register_follow_up_windows();
    g_operator_rights += QStringLiteral("#2131=1#");  // the visit window's own right
    FollowUpListWindow w;
    tick_only(w, {QStringLiteral("未回访")});
    ASSERT_EQ(listed_ids(w.grid()), QStringList{id});
    const int result_column = 2;  // 回访结果
    EXPECT_EQ(w.grid()->cell_text(1, result_column), QStringLiteral("未回访"));

    bool saved = false;
    QTimer::singleShot(0, [&saved] {
        auto* visit = qobject_cast<FollowUpEditWindow*>(QApplication::activeModalWidget());
        if (!visit)
            return;
        visit->result()->setEditText(QStringLiteral("满意"));
        saved = visit->save_followup();
        visit->close();
    });
    w.grid()->setCurrentCell(1, 1);
    w.run_followup_toolbar(1);
    ASSERT_TRUE(saved);
    EXPECT_EQ(w.grid()->cell_text(1, result_column), QStringLiteral("满意"));
}

TEST_F(FollowUpTest, stored_codes_tick_their_grades_and_a_failed_save_keeps_the_input)
{
    g_followup_order_id = add_order({{"HHZT", "已完工"}, {"HFNR", "2"}});
    FollowUpEditWindow w;
    EXPECT_TRUE(w.answer_button(1, 2)->isChecked());
    EXPECT_TRUE(w.answer_button(3, 2)->isChecked());
    for (int g = 1; g <= 5; ++g)
        EXPECT_FALSE(w.answer_button(2, g)->isChecked());
    exec(QStringLiteral("create trigger fail_update before update on wxsj begin select raise(abort, 'no'); end"));
    w.note()->setText(QStringLiteral("保留"));
    EXPECT_FALSE(w.save_followup());
    EXPECT_EQ(w.note()->text(), QStringLiteral("保留"));
    EXPECT_EQ(prompts->shown.size(), 1u);
}

// Another computer deleted the order, or wrote its visit, since this window
// read it: the save is refused and writes nothing.
TEST_F(FollowUpTest, a_visit_for_an_order_deleted_or_visited_elsewhere_is_refused)
{
    g_followup_order_id = add_order({{"HHZT", "已完工"}});
    {
        FollowUpEditWindow deleted_meanwhile;
        exec(QStringLiteral("delete from wxsj where ID = ?"), {g_followup_order_id});
        deleted_meanwhile.note()->setText(QStringLiteral("好"));
        EXPECT_FALSE(deleted_meanwhile.save_followup());
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此单已被其他电脑修改或删除，请重新打开！")});
    }
    // Opened here and on another computer; the other saves first.
    g_followup_order_id = add_order({{"HHZT", "已完工"}});
    FollowUpEditWindow stale;
    FollowUpEditWindow other;
    other.result()->setEditText(QStringLiteral("满意"));
    ASSERT_TRUE(other.save_followup());
    prompts->shown.clear();
    stale.result()->setEditText(QStringLiteral("不满意"));
    EXPECT_FALSE(stale.save_followup());
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此单已被其他电脑修改或删除，请重新打开！")});
    EXPECT_EQ(query_text(QStringLiteral("select HFJG from wxsj where ID = ?"), {g_followup_order_id}),
              QStringLiteral("满意"));
    // Read again, it saves.
    FollowUpEditWindow again;
    again.result()->setEditText(QStringLiteral("不满意"));
    EXPECT_TRUE(again.save_followup());
}

// A visit time that is no date is refused and nothing is written; an empty box
// stays allowed.
TEST_F(FollowUpTest, a_visit_time_that_is_no_date_is_refused_and_nothing_is_stored)
{
    g_followup_order_id = add_order({{"HHZT", "已完工"}});
    const QString before = dump();
    FollowUpEditWindow w;
    for (const char* typed : {"2026-02-30 10:00", "2026-02-00 10:00", "2026-02-31 02:32"}) {
        prompts->shown.clear();
        w.visit_time()->setText(QString::fromUtf8(typed));
        EXPECT_FALSE(w.save_followup()) << typed;
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("回访日期错误，不能保存！")}) << typed;
        EXPECT_EQ(dump(), before) << typed;
    }
    prompts->shown.clear();
    w.visit_time()->setText(QStringLiteral("2026-2-28 9:05"));
    ASSERT_TRUE(w.save_followup());
    EXPECT_EQ(query_text(QStringLiteral("select HFSJ from wxsj where ID = ?"), {g_followup_order_id}),
              QStringLiteral("2026-02-28 09:05"));
}

// An operator 李 limited to his own orders (90010): the follow-up list and its
// export hold his orders only, never 李四's (李 is no part of 李四), and a
// visit of another's order is refused inside the write.
TEST_F(FollowUpTest, an_own_orders_operator_lists_exports_and_visits_only_his_own)
{
    const QString his = add_order({{"HHZT", "已完工"}, {"WXYXM", "王五 李 "}, {"BH", "MINE"}});
    const QString other = add_order({{"HHZT", "已完工"}, {"WXYXM", "李四 "}, {"BH", "OTHER"}});
    g_operator_name = QStringLiteral("李");
    g_operator_rights += QStringLiteral("#90010=1#");
    FollowUpListWindow w;
    tick_only(w, {QStringLiteral("未回访")});
    EXPECT_EQ(listed_ids(w.grid()), QStringList{his});
    const QString path = home_path(QStringLiteral("回访.xls"));
    prompts->accept(path);
    w.run_followup_toolbar(3);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("导出成功"));
    XlsReader reader;
    XlsRows rows;
    ASSERT_TRUE(reader.open(path) && reader.read_sheet(0, rows));
    ASSERT_EQ(rows.size(), 2u);  // the heading and his order
    EXPECT_EQ(rows[1][0].to_text(), QStringLiteral("MINE"));

    g_followup_order_id = other;
    FollowUpEditWindow visit;
    visit.result()->setEditText(QStringLiteral("满意"));
    const QString before = dump();
    EXPECT_FALSE(visit.save_followup());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("对不起，你只能修改自己的单据！"));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(count(QStringLiteral("select count(*) from wxsj where HFJG = '满意'")), 0);
}

// Oldest or newest first: the search shows "…" while its count goes on
// between events (no turn counts every order), and ends with the plain
// query's total and pages.
TEST_F(FollowUpCountingTest, the_count_goes_on_between_events_and_pages_as_the_plain_query)
{
    for (const bool newest_first : {false, true}) {
        SCOPED_TRACE(newest_first ? "newest first" : "oldest first");
        write_ini(g_config_path, QStringLiteral("排序"), QStringLiteral("回访"),
                  newest_first ? QStringLiteral("真") : QStringLiteral("假"));
        g_database.forget_counts();
        const QStringList all = plain_ids(newest_first);
        ASSERT_EQ(all.size(), 847);
        FollowUpListWindow w;
        tick_only(w, {QStringLiteral("未回访")});
        EXPECT_TRUE(counting(w)) << w.page_label()->text().toStdString();
        ASSERT_TRUE(count_to_the_end(w)) << w.page_label()->text().toStdString();
        EXPECT_EQ(w.page_label()->text(), QStringLiteral("共计： 847条  第 1/22页   每页显示： 40"));
        EXPECT_EQ(listed_ids(w.grid()), all.mid(0, 40));
        EXPECT_EQ(w.grid()->cell_text(1, 0), QStringLiteral("WX") + all.first());
        EXPECT_TRUE(w.next_button()->isEnabled());
        w.next_button()->click();
        ASSERT_TRUE(count_to_the_end(w));
        EXPECT_EQ(listed_ids(w.grid()), all.mid(40, 40));
        EXPECT_TRUE(w.previous_button()->isEnabled());
        // The last page, short.
        w.load_followup_page(840, 40, g_followup_condition);
        ASSERT_TRUE(count_to_the_end(w));
        EXPECT_EQ(listed_ids(w.grid()), all.mid(840));
        EXPECT_EQ(w.page_label()->text(), QStringLiteral("共计： 847条  第 22/22页   每页显示： 40"));
        EXPECT_FALSE(w.next_button()->isEnabled());
    }
}

// A search whose condition took the turn's share on a large file lists its
// page in the turn after, as the plain query's; a page asked for in between
// is the one shown, not written over by the search's first.
TEST_F(FollowUpCountingTest, a_slow_condition_leaves_the_page_to_a_turn_of_its_own)
{
    const QStringList all = plain_ids(false);
    FollowUpListWindow w;
    set_page_turn_of_its_own(0, 0);
    const auto reset = qScopeGuard([] { set_page_turn_of_its_own(-1, -1); });
    tick_only(w, {QStringLiteral("未回访")});
    EXPECT_TRUE(listed_ids(w.grid()).isEmpty());
    ASSERT_TRUE(w.page_to_come());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.page_to_come(); }, 60000));
    ASSERT_TRUE(count_to_the_end(w));
    EXPECT_EQ(listed_ids(w.grid()), all.mid(0, 40));
    EXPECT_EQ(w.page_label()->text(), QStringLiteral("共计： 847条  第 1/22页   每页显示： 40"));

    tick_only(w, {QStringLiteral("未回访")});
    w.load_followup_page(40, 40, g_followup_condition);
    EXPECT_FALSE(w.page_to_come());
    ASSERT_TRUE(count_to_the_end(w));
    EXPECT_EQ(listed_ids(w.grid()), all.mid(40, 40));
    EXPECT_EQ(w.page_label()->text(), QStringLiteral("共计： 847条  第 2/22页   每页显示： 40"));
}

// A change while the count goes on counts again: the total ends as the plain
// query's.
TEST_F(FollowUpCountingTest, a_visit_saved_while_counting_counts_again)
{
    const QStringList before = plain_ids(false);
    FollowUpListWindow w;
    tick_only(w, {QStringLiteral("未回访")});
    ASSERT_TRUE(counting(w));
    exec(QStringLiteral("update wxsj set HFJG = '满意' where ID in (?, ?, ?)"), {before[0], before[1], before.last()});
    ASSERT_TRUE(count_to_the_end(w));
    EXPECT_EQ(w.page_label()->text(), QStringLiteral("共计： 844条  第 1/22页   每页显示： 40"));
    EXPECT_EQ(listed_ids(w.grid()), plain_ids(false).mid(0, 40));
}

// The count of a result, oldest or newest first, reads the index of the
// orders by kind and ID alone (the state and the visit's result are in it):
// no slice reads an order's row. Its total is the plain scan's.
TEST_F(FollowUpCountingTest, a_results_count_equals_the_plain_scan_and_its_slices_read_no_row)
{
    exec(QStringLiteral("update wxsj set HFJG = null where ID % 7 = 0 and HFJG = ''"));
    for (const bool newest_first : {false, true})
        for (const QString& result : {QStringLiteral("未回访"), QStringLiteral("满意")}) {
            SCOPED_TRACE(result.toStdString() + (newest_first ? " newest first" : " oldest first"));
            write_ini(g_config_path, QStringLiteral("排序"), QStringLiteral("回访"),
                      newest_first ? QStringLiteral("真") : QStringLiteral("假"));
            g_database.forget_counts();
            const int plain = count(QStringLiteral("select count(*) from wxsj where KID = '1' and "
                                                   "coalesce(HHZT, '') <> '取消' and (case when coalesce(HFJG, '') = '' "
                                                   "then '未回访' else HFJG end) = ?"),
                                    {result});
            ASSERT_GT(plain, 40);
            FollowUpListWindow w;
            bool counted = false;
            const QList<QByteArray> statements = statements_run([&] {
                tick_only(w, {result});
                counted = count_to_the_end(w);
            });
            ASSERT_TRUE(counted) << w.page_label()->text().toStdString();
            EXPECT_TRUE(w.page_label()->text().startsWith(QStringLiteral("共计： %1条").arg(plain)))
                << w.page_label()->text().toStdString();
            int slices = 0;
            for (const QByteArray& sql : statements) {
                if (!sql.startsWith("select count(*)") || !sql.contains(" from wxsj "))
                    continue;
                ++slices;
                RecordSet plan;
                ASSERT_TRUE(plan.open(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromUtf8(sql),
                                      {qint64(1), qint64(1000)}));
                while (plan.next())
                    EXPECT_TRUE(plan.text(3).startsWith(
                        QLatin1String("SEARCH wxsj USING COVERING INDEX wxsj_KID_ID_HHZT_BH_HFJG (KID=? AND ID>? AND ID<?)")))
                        << plan.text(3).toStdString() << "\n" << sql.constData();
            }
            EXPECT_GT(slices, 1);
        }
}

// Opened for the first time, the list shows the orders not visited yet; with
// no result ticked it says what to tick.
TEST_F(FollowUpTest, the_list_opens_on_the_orders_not_visited_and_asks_for_a_result_when_none_is_ticked)
{
    // Finished today: within the list's date range as it opens.
    const QString today = date_to_text(g_business_date, 0);
    add_order({{"HHZT", "已完工"}, {"HFJG", "满意"}, {"WGRQ", today}});
    const QString unvisited = add_order({{"HHZT", "已完工"}, {"HFJG", ""}, {"WGRQ", today}});
    FollowUpListWindow w;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(w.result_box(i)->isChecked(), w.result_box(i)->text() == QStringLiteral("未回访"))
            << w.result_box(i)->text().toStdString();
    EXPECT_EQ(listed_ids(w.grid()), QStringList{unvisited});
    // Unticked by a click, it stays unticked at the next opening.
    w.result_box(4)->click();
    FollowUpListWindow again;
    EXPECT_FALSE(again.result_box(4)->isChecked());
    EXPECT_TRUE(listed_ids(again.grid()).isEmpty());
    EXPECT_EQ(again.page_label()->text(), QStringLiteral("请选择回访结果！"));
    EXPECT_FALSE(again.next_button()->isEnabled());
}
