// The reminder board: its nodes, and which orders and parts each list holds.

#include "repair_service_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "documents/tests/query_plans.h"
#include "repair_service/reminders_window.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <QAction>
#include <QMenuBar>
#include <QPointer>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Fixture for the reminder board; its helpers read the board's tree and grid so that each test
// compares captions and order IDs only.
class RemindersTest : public RepairServiceTest {
protected:
    // QTreeWidgetItemIterator walks the tree depth-first, so each node's caption comes right after
    // its parent's. The list therefore records both the nodes and their order.
    static QStringList node_captions(const RemindersWindow& w)
    {
        QStringList captions;
        for (QTreeWidgetItemIterator it(w.tree()); *it; ++it)
            captions << (*it)->text(0);
        return captions;
    }
    // Starts at row 1 and reads up to rowCount()-1. The last column is compared with the IDs that
    // add_order returns, so it holds the order ID.
    static QStringList listed_ids(const DataGrid* grid)
    {
        QStringList ids;
        for (int row = 1; row < grid->rowCount(); ++row)
            ids << grid->cell_text(row, grid->last_column());
        return ids;
    }
    // Chooses the node with the caption.
    static void choose(RemindersWindow& w, const QString& caption)
    {
        // Matches exactly and at every depth. Requiring one hit makes a missing or duplicated
        // caption fail here rather than pick the wrong node. A fatal ASSERT in this helper only
        // returns from the helper, so the calling test goes on.
        const auto found = w.tree()->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        // The tests read the grid right after this call, so changing the current item is expected
        // to refill the list.
        w.tree()->setCurrentItem(found.first());
    }
};

} // namespace

// Every existing state is zeroed first, so only the inserted states can get nodes. 零, 空 and 字 get
// none, while 报警 (1.5) and 百五 (2) do.
TEST_F(RemindersTest, only_states_with_an_alarm_time_get_nodes)
{
    exec(QStringLiteral("update ztk set BJSJ = 0"));
    exec(QStringLiteral("insert into ztk (MC, BJSJ) values ('零', '0'), ('空', ''), ('字', 'abc'), ('报警', '1.5')"));
    // The fixed ID 150 is what the remembered position points at. Counting nodes from 0 in tree
    // order gives 维修业务 0, 报警 1 and 百五 2.
    exec(QStringLiteral("insert into ztk (ID, MC, BJSJ) values (150, '百五', 2)"));
    // Dated eight days before the business date of 2024-05-10, this order is past 百五's two-day
    // alarm time.
    const QString old = add_order({{"HHZT", "百五"}, {"RQ", "2024-05-01 08:00"}});
    RemindersWindow w;
    EXPECT_EQ(node_captions(w), (QStringList{QStringLiteral("维修业务"), QStringLiteral("报警"), QStringLiteral("百五"),
                                             QStringLiteral("客户回访"), QStringLiteral("今天预约单"),
                                             QStringLiteral("库存报警")}));
    // The remembered position 2 is the state with ID 150: it lists its own
    // overdue orders.
    EXPECT_EQ(w.tree()->currentItem()->text(0), QStringLiteral("百五"));
    EXPECT_EQ(listed_ids(w.grid()), QStringList{old});
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("超期信息"), QStringLiteral("导航选中项")), QStringLiteral("2"));
}

// With no alarm states, the nodes are 维修业务 0, 客户回访 1 and 今天预约单 2. The default position 2 therefore
// falls on the appointments.
TEST_F(RemindersTest, the_default_position_two_without_alarm_states_is_the_appointments)
{
    exec(QStringLiteral("update ztk set BJSJ = 0"));
    RemindersWindow w;
    ASSERT_NE(w.tree()->currentItem(), nullptr);
    EXPECT_EQ(w.tree()->currentItem()->text(0), QStringLiteral("今天预约单"));
}

TEST_F(RemindersTest, overdue_counts_the_time_of_day_and_skips_audited_orders)
{
    exec(QStringLiteral("update ztk set BJSJ = 2 where MC = '待修'"));
    // Business date 2024-05-10 00:00.
    const QString late = add_order({{"HHZT", "待修"}, {"RQ", "2024-05-07 15:30"}});  // 2.35 days
    // This one is 1 day 23:59 old, one minute short of the alarm time, so it is not listed.
    add_order({{"HHZT", "待修"}, {"RQ", "2024-05-08 00:01"}});                         // just short
    // Although this order is far overdue, it is audited (SH set), so it is skipped.
    add_order({{"HHZT", "待修"}, {"RQ", "2024-05-01 08:00"}, {"SH", "3"}});            // audited
    // A date that cannot be read still lists the order as overdue.
    const QString undated = add_order({{"HHZT", "待修"}, {"RQ", "不详"}});
    const QString repairing = add_order({{"HHZT", "在修"}, {"RQ", "2024-04-01 08:00"}});
    RemindersWindow w;
    choose(w, QStringLiteral("待修"));
    EXPECT_EQ(listed_ids(w.grid()), (QStringList{late, undated}));
    EXPECT_EQ(w.grid()->cell_text(1, 0), QStringLiteral("3天"));
    // Two orders are overdue in 待修: late and undated.
    EXPECT_EQ(w.count_label()->text(), QStringLiteral("2/0"));
    // 维修业务 gathers the overdue orders of every alarm state.
    choose(w, QStringLiteral("维修业务"));
    // The in-repair order turns up only here, after the 待修 ones, because 维修业务 joins the overdue
    // lists of all the states.
    EXPECT_EQ(listed_ids(w.grid()), (QStringList{late, undated, repairing}));
}

TEST_F(RemindersTest, unpadded_and_unreadable_dates_are_judged_by_the_day_test_alone)
{
    exec(QStringLiteral("update ztk set BJSJ = 2 where MC = '待修'"));
    // Business date 2024-05-10 00:00; the alarm time reaches back to 2024-05-08 00:00.
    const QString unpadded = add_order({{"HHZT", "待修"}, {"RQ", "2024-5-1 08:00"}});       // 8.67 days
    const QString late_hour = add_order({{"HHZT", "待修"}, {"RQ", "2024-05-7 9:00"}});      // 2.63 days
    add_order({{"HHZT", "待修"}, {"RQ", "2024-5-9 08:00"}});                                // 0.67 days
    // February 30th does not exist, so the date becomes a zero date, and the order is listed as
    // overdue like the unreadable one.
    const QString no_day = add_order({{"HHZT", "待修"}, {"RQ", "2999-02-30 08:00"}});      // no such day: zero date
    add_order({{"HHZT", "待修"}, {"RQ", "2024-05-09 08:00:30"}});                           // padded, too recent
    // The tests here show the effect of setting 7 at "10". A completion 10 or more days before the
    // business date makes a visit due; 2024-04-29 (11 days) is listed and 2024-05-03 (7 days) is
    // not.
    g_settings[7] = QStringLiteral("10");
    const QString visit = add_order({{"HHZT", "已完工"}, {"HFJG", "未回访"}, {"WGRQ", "2024-4-29 8:00"}});
    add_order({{"HHZT", "已完工"}, {"HFJG", "未回访"}, {"WGRQ", "2024-5-3 08:00"}});
    RemindersWindow w;
    choose(w, QStringLiteral("待修"));
    EXPECT_EQ(listed_ids(w.grid()), (QStringList{unpadded, late_hour, no_day}));
    EXPECT_EQ(w.grid()->cell_text(1, 0), QStringLiteral("9天"));
    choose(w, QStringLiteral("客户回访"));
    EXPECT_EQ(listed_ids(w.grid()), QStringList{visit});
}

// 未回访 alone decides. An empty HFJG 39 days old is not due, and an audited order still is, unlike
// overdue repairs.
TEST_F(RemindersTest, only_orders_marked_not_visited_become_due)
{
    g_settings[7] = QStringLiteral("10");
    const QString due = add_order({{"HHZT", "已完工"}, {"HFJG", "未回访"}, {"WGRQ", "2024-04-30 00:00"}, {"SH", "3"}});
    add_order({{"HHZT", "已完工"}, {"HFJG", ""}, {"WGRQ", "2024-04-01 00:00"}});
    add_order({{"HHZT", "已完工"}, {"HFJG", "未回访"}, {"WGRQ", "2024-05-01 00:00"}});
    RemindersWindow w;
    choose(w, QStringLiteral("客户回访"));
    EXPECT_EQ(listed_ids(w.grid()), QStringList{due});
}

// An operator 李 limited to his own orders (90010) is reminded of his own
// only: 李四's due visit, overdue order and appointment are not listed.
TEST_F(RemindersTest, an_own_orders_operator_is_reminded_of_his_own_orders_only)
{
    g_settings[7] = QStringLiteral("10");
    // The repairmen field holds space-ended names. "李 " matches the operator 李, but "李四 " must
    // not, so matching cannot be by prefix.
    const QString due = add_order({{"HHZT", "已完工"}, {"HFJG", "未回访"}, {"WGRQ", "2024-04-30 00:00"}, {"WXYXM", "李 "}});
    add_order({{"HHZT", "已完工"}, {"HFJG", "未回访"}, {"WGRQ", "2024-04-30 00:00"}, {"WXYXM", "李四 "}});
    // 李 is the second of two names here, so his name may stand anywhere in the field.
    const QString visit = add_order({{"YYRQ", "2024-05-10 10:00"}, {"SHYG", ""}, {"WXYXM", "王五 李 "}});
    add_order({{"YYRQ", "2024-05-10 10:00"}, {"SHYG", ""}, {"WXYXM", "李四 "}});
    g_operator_name = QStringLiteral("李");
    g_operator_rights += QStringLiteral("#90010=1#");
    RemindersWindow w;
    choose(w, QStringLiteral("客户回访"));
    EXPECT_EQ(listed_ids(w.grid()), QStringList{due});
    choose(w, QStringLiteral("今天预约单"));
    EXPECT_EQ(listed_ids(w.grid()), QStringList{visit});
}

// A plain date and 23:59 of the business day are listed. 23:59:30, the next midnight and an
// appointment with SHYG filled in are not.
TEST_F(RemindersTest, appointments_of_the_business_day_up_to_23_59)
{
    const QString plain = add_order({{"YYRQ", "2024-05-10"}, {"SHYG", ""}});
    const QString last = add_order({{"YYRQ", "2024-05-10 23:59"}, {"SHYG", ""}});
    add_order({{"YYRQ", "2024-05-10 23:59:30"}, {"SHYG", ""}});
    add_order({{"YYRQ", "2024-05-11 00:00"}, {"SHYG", ""}});
    add_order({{"YYRQ", "2024-05-10 10:00"}, {"SHYG", "管理员"}});
    RemindersWindow w;
    choose(w, QStringLiteral("今天预约单"));
    EXPECT_EQ(listed_ids(w.grid()), (QStringList{plain, last}));
}

// The stock rows name their part by its ID as text; each part's rows are found
// through their index, never by reading every stock row for every part.
TEST_F(RemindersTest, stock_alarms_need_different_limits_and_find_each_parts_stock_by_index)
{
    // Worked cases, using the two limits as max and min: P1's stock of 2+1=3 is below its min of
    // 5, P3's 4 is above its max of 3, and P4 has none, so it shows 0. P5's 4 lies between its
    // limits, and P2's limits are both 0, so neither is listed.
    exec(QStringLiteral("insert into pjsj (ID, BH, MC, ZDKC, ZXKC) values (1, 'P1', '低', 10, 5), (2, 'P2', '等', 0, 0),"
                        " (3, 'P3', '高', 3, 1), (4, 'P4', '无库存', 9, 1), (5, 'P5', '正常', 9, 1)"));
    // PJID holds the part ID as text, as the stock rows store it.
    exec(QStringLiteral("insert into pjkc (PJID, KFID, Qty) values ('1', '1', 2), ('1', '2', 1), ('2', '1', 7),"
                        " ('3', '1', 4), ('5', '1', 4)"));
    RemindersWindow w;
    // query_plans collects the query plans of every statement run while the stock node is chosen.
    const QStringList plans = query_plans([&] { choose(w, QStringLiteral("库存报警")); });
    QStringList stock_steps;
    for (const QString& step : plans)
        if (step.contains(QLatin1String("pjkc")))
            stock_steps << step;
    // Without at least one pjkc step, the check below would pass on nothing.
    ASSERT_FALSE(stock_steps.isEmpty()) << plans.join(QLatin1Char('\n')).toStdString();
    for (const QString& step : stock_steps)
        EXPECT_TRUE(step.startsWith(QLatin1String("SEARCH")) && step.contains(QLatin1String("(PJID=?)")))
            << step.toStdString();
    QStringList listed;
    for (int row = 1; row < w.grid()->rowCount(); ++row)
        listed << w.grid()->cell_text(row, 0) + QLatin1Char('=') + w.grid()->cell_text(row, 4);
    // Column 4 shows the stock summed over all warehouses for each listed part.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("P1=3"), QStringLiteral("P3=4"), QStringLiteral("P4=0")}));
}

// On a main window with no page docked the board still shows itself, from the
// menu and at start; opened again it comes to the front instead of adding a tab.
TEST_F(RemindersTest, the_board_shows_on_an_empty_main_window_and_opens_once)
{
    register_reminders_window();
    // false opens the board from the menu entry; true relies on 超期弹出 showing it when the main
    // window starts.
    for (const bool at_start : {false, true}) {
        write_ini(g_config_path, QStringLiteral("其它设置"), QStringLiteral("超期弹出"),
                  at_start ? QStringLiteral("真") : QStringLiteral("假"));
        QPointer<MainWindow> main = new MainWindow;
        main->show();
        QAction* entry = nullptr;
        for (QAction* a : main->menuBar()->findChildren<QAction*>())
            if (a->text() == QStringLiteral("超期信息"))
                entry = a;
        ASSERT_NE(entry, nullptr);
        if (!at_start)
            entry->trigger();
        const auto boards = [&] { return main->page_host()->findChildren<RemindersWindow*>(); };
        ASSERT_EQ(boards().size(), 1) << at_start;
        RemindersWindow* board = boards().first();
        EXPECT_TRUE(board->isVisible()) << at_start;
        EXPECT_TRUE(main->page_host()->isVisible());
        EXPECT_EQ(main->page_host()->currentWidget(), board);
        // A second trigger must bring the same board forward; the page host's count staying at 1
        // proves no tab was added.
        entry->trigger();
        EXPECT_EQ(boards().size(), 1);
        EXPECT_EQ(main->page_host()->count(), 1);
        EXPECT_TRUE(board->isVisible());
        // The main window is deleted through the QPointer's target so that the next pass starts on
        // a fresh one.
        delete main.data();
        // The main window takes the connection with it.
        ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
    }
    // Registering an empty entry under the name undoes register_reminders_window for the tests
    // that follow.
    register_window(QStringLiteral("RemindersWindow"), {});
}
