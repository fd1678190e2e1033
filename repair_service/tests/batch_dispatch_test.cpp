// Batch dispatch: the waiting list, one order per press, the order's single
// repairman, and a dispatch that fails midway.

#include "repair_service_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/grid_print.h"
#include "repair_service/batch_dispatch_window.h"
#include "repair_service/repair_management_query.h"
#include "storage/database.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

// Row 0 holds the header texts, as the column-8 check below shows, so the rows start at 1. The
// last column holds the order ID, which gives the IDs in display order. A grid with only a header
// gives an empty list.
QStringList listed_ids(const DataGrid* grid)
{
    QStringList ids;
    for (int row = 1; row < grid->rowCount(); ++row)
        ids << grid->cell_text(row, grid->last_column());
    return ids;
}

// Adds nothing to RepairServiceTest; its database helpers and the prompts recorder are used as
// they are.
class BatchDispatchTest : public RepairServiceTest {};

} // namespace

// Of the five orders, only the first is listed at opening. The others are kept out by a non-empty
// DQPP, an HHZT other than 待修, a set SH, or a set KID. Choosing the show-all entry and refreshing
// lifts only the DQPP filter, so the branded order joins the list after the first.
TEST_F(BatchDispatchTest, opening_lists_unaudited_waiting_orders_without_a_brand)
{
    const QString plain = add_order({{"HHZT", "待修"}, {"DQPP", ""}, {"BXGZ", "不制冷"}, {"DQXH", "KF-35"}});
    const QString branded = add_order({{"HHZT", "待修"}, {"DQPP", "海尔"}});
    add_order({{"HHZT", "在修"}, {"DQPP", ""}});
    add_order({{"HHZT", "待修"}, {"DQPP", ""}, {"SH", "3"}});
    add_order({{"HHZT", "待修"}, {"DQPP", ""}, {"KID", "5"}});
    BatchDispatchWindow window;
    EXPECT_EQ(listed_ids(window.waiting()), QStringList{plain});
    EXPECT_EQ(window.waiting()->cell_text(0, 8), QStringLiteral("报修描述"));
    EXPECT_EQ(window.waiting()->cell_text(1, 8), QStringLiteral("不制冷"));
    window.brand()->setCurrentIndex(0);
    ASSERT_EQ(window.brand()->currentText(), QStringLiteral("_显示全部"));
    window.list_waiting_orders();
    EXPECT_EQ(listed_ids(window.waiting()), (QStringList{plain, branded}));
}

// All three rows are ticked, but one press dispatches only the topmost. The checks then trace the
// writes: HHZT becomes 在修, PGRQ takes the typed time, and WXYID and WXYXM hold only the chosen
// repairman, each with a trailing blank. The two commission columns are emptied. The order's wxyg
// rows are replaced by a single row for that repairman, dated by the day part of the order's RQ.
TEST_F(BatchDispatchTest, one_press_dispatches_the_topmost_ticked_order_to_one_repairman)
{
    const QString staff = add_staff(QStringLiteral("王师傅"));
    const QString first = add_order({{"HHZT", "待修"}, {"DQPP", ""}, {"WXYID", "1 2 "}, {"WXYXM", "甲 乙 "},
                                     {"WXYTC", "5 6 "}, {"WXYQTTC", "1 1 "}, {"RQ", "2024-05-01 09:00"}});
    exec(QStringLiteral("insert into wxyg (DJID, YGID, WXYTC) values (?, '1', 5), (?, '2', 6)"), {first, first});
    const QString second = add_order({{"HHZT", "待修"}, {"DQPP", ""}});
    const QString third = add_order({{"HHZT", "待修"}, {"DQPP", ""}});
    BatchDispatchWindow window;
    // Only column 0, the tick, is editable; the other cells are read-only.
    EXPECT_FALSE(window.waiting()->is_read_only(1, 0));
    EXPECT_TRUE(window.waiting()->is_read_only(1, 1));
    // The only repairman is chosen at opening.
    ASSERT_EQ(window.repairman()->currentText(), QStringLiteral("王师傅"));
    for (int row = 1; row <= 3; ++row)
        window.waiting()->set_checked(row, 0, true);
    window.dispatch_time()->setText(QStringLiteral("2024-05-10 08:30"));
    window.dispatch_checked_orders();

    EXPECT_EQ(listed_ids(window.dispatched()), QStringList{first});
    EXPECT_EQ(listed_ids(window.waiting()), (QStringList{second, third}));
    // The remaining rows keep their ticks. The repairman combo drops to index -1, which is why the
    // next press below is refused.
    EXPECT_TRUE(window.waiting()->is_checked(1, 0));
    EXPECT_TRUE(window.waiting()->is_checked(2, 0));
    EXPECT_EQ(window.repairman()->currentIndex(), -1);
    EXPECT_EQ(query_text(QStringLiteral("select HHZT||'|'||PGRQ||'|'||WXYID||'|'||WXYXM||'|'||WXYTC||'|'||WXYQTTC"
                                        " from wxsj where ID = ?"), {first}),
              QStringLiteral("在修|2024-05-10 08:30|") + staff + QStringLiteral(" |王师傅 ||"));
    EXPECT_EQ(query_text(QStringLiteral("select group_concat(YGID||'/'||RQ) from wxyg where DJID = ?"), {first}),
              staff + QStringLiteral("/2024-05-01"));
    // A ticked order that was not the topmost stays 待修.
    EXPECT_EQ(query_text(QStringLiteral("select HHZT from wxsj where ID = ?"), {second}), QStringLiteral("待修"));

    // The next press needs the repairman again.
    window.dispatch_checked_orders();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("请选择维修员工！")});
}

// None of the typed values is a calendar date: day 30 of February, day 0, and all zeros. The
// refusal comes before any write, so the dump and the waiting list stay as they were.
TEST_F(BatchDispatchTest, a_dispatch_time_that_is_no_date_is_refused_and_the_order_stays_waiting)
{
    add_staff(QStringLiteral("王师傅"));
    const QString id = add_order({{"HHZT", "待修"}, {"DQPP", ""}});
    const QString before = dump();
    BatchDispatchWindow window;
    window.waiting()->set_checked(1, 0, true);
    for (const char* typed : {"2026-02-30 10:00", "2026-02-00 10:00", "0000-00-00 00:00"}) {
        // Cleared each round, so the check sees only this round's prompt.
        prompts->shown.clear();
        window.dispatch_time()->setText(QString::fromUtf8(typed));
        window.dispatch_checked_orders();
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("派工日期错误，不能保存！")}) << typed;
        EXPECT_EQ(dump(), before) << typed;
        EXPECT_EQ(listed_ids(window.waiting()), QStringList{id}) << typed;
    }
}

TEST_F(BatchDispatchTest, nothing_ticked_is_refused)
{
    add_staff(QStringLiteral("王师傅"));
    add_order({{"HHZT", "待修"}, {"DQPP", ""}});
    BatchDispatchWindow window;
    window.dispatch_checked_orders();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("请选择工单信息！")});
}

// The trigger makes every wxyg insert abort. An unchanged dump shows that whatever the dispatch
// wrote before the failure is undone, and a single prompt carries the error.
TEST_F(BatchDispatchTest, a_dispatch_failing_midway_leaves_every_table_as_before)
{
    const QString staff = add_staff(QStringLiteral("王师傅"));
    const QString id = add_order({{"HHZT", "待修"}, {"WXYID", "1 "}});
    exec(QStringLiteral("insert into wxyg (DJID, YGID) values (?, '1')"), {id});
    exec(QStringLiteral("create trigger fail_insert before insert on wxyg begin select raise(abort, 'no'); end"));
    const QString before = dump();
    EXPECT_FALSE(dispatch_repair_order(id, staff, QStringLiteral("王师傅"), QStringLiteral("2024-05-10 08:30")));
    EXPECT_EQ(dump(), before);
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据更新出错啦！")));
}

// The combo still lists the repairman after the row is deleted, so the refusal must come from the
// dispatch checking ygsj itself. The message names the missing ID.
TEST_F(BatchDispatchTest, a_repairman_another_computer_deleted_is_refused_and_the_order_stays_waiting)
{
    const QString staff = add_staff(QStringLiteral("王师傅"));
    const QString id = add_order({{"HHZT", "待修"}, {"DQPP", ""}});
    BatchDispatchWindow window;
    ASSERT_EQ(window.repairman()->currentText(), QStringLiteral("王师傅"));
    // The other computer deletes him while the window still lists him.
    exec(QStringLiteral("delete from ygsj where ID = ?"), {staff});
    const QString before = dump();
    window.waiting()->set_checked(1, 0, true);
    window.dispatch_checked_orders();
    EXPECT_EQ(prompts->texts(),
              QStringList{QStringLiteral("维修员（ID=%1）已被其他电脑删除，不能保存！").arg(staff)});
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(listed_ids(window.waiting()), QStringList{id});
    // A row count of 1 is the header row alone, so nothing reached the dispatched grid.
    EXPECT_EQ(window.dispatched()->rowCount(), 1);
}

TEST_F(BatchDispatchTest, the_time_box_refuses_typing_when_switched_off_and_the_empty_list_prints)
{
    // Once this sysinfo row holds 真, a typed key leaves the time box's text unchanged.
    exec(QStringLiteral("update sysinfo set SZ = '真' where BH = '9997_05'"));
    BatchDispatchWindow window;
    const QString shown = window.dispatch_time()->text();
    QTest::keyClick(window.dispatch_time(), Qt::Key_5);
    EXPECT_EQ(window.dispatch_time()->text(), shown);

    DataGrid* printed = nullptr;
    // The handler only records which grid it was given, so no preview opens. Print choice 0 sends
    // the dispatched grid even when it holds only its header.
    set_grid_preview_handler([&](DataGrid* grid, const QString&) { printed = grid; });
    window.print_choice()->setCurrentIndex(0);
    window.print_dispatched_orders();
    EXPECT_EQ(printed, window.dispatched());
    EXPECT_EQ(window.dispatched()->rowCount(), 1);
}

// The window must be shown and sized for the cell rectangles to be real. A click on column 0 ticks
// the order, and a click on another cell of the row leaves the tick set.
TEST_F(BatchDispatchTest, a_click_on_the_check_box_ticks_the_order)
{
    add_order({{"HHZT", "待修"}, {"DQPP", ""}});
    BatchDispatchWindow window;
    window.resize(900, 600);
    window.show();
    DataGrid* grid = window.waiting();
    const QRect cell = grid->visualItemRect(grid->item(1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(grid->is_checked(1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(1, 2)).center());
    EXPECT_TRUE(grid->is_checked(1, 0));
}
