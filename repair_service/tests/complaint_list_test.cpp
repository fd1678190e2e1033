/*
 * Tests the complaint and rework list. `query_complaint_list` filters ts records by an inclusive
 * day range, by kind and by staff member, and totals that member's penalties.
 * `ComplaintListWindow` shows the result in a grid, adds a total row and opens a record from a
 * selected row. SetUp adds one order and five records around a March range, two of them a minute
 * outside it, so each test can see both edges of the range.
 */
#include "complaint_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/window_recorder.h"
#include "repair_service/complaint_list.h"
#include "repair_service/complaint_list_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>

class ComplaintListTest : public ComplaintTest {
protected:
    void SetUp() override
    {
        ComplaintTest::SetUp();
        const QString order = add_order("W001", "3 7 ", "5550001");
        // Each call numbers its record N1, N2, … from `n`, so the order of the add calls fixes the
        // numbers the tests expect. Staff IDs and penalties are space-ended lists matched position
        // by position.
        const auto add = [&](const char* kid, const char* rq, const char* staff, const char* penalties) {
            exec("insert into ts (BH, KID, RQ, YGID, LB, CSYY, CHYGID, CHMX, WXID) values "
                 "(?, ?, ?, '3', '类', '因', ?, ?, ?)",
                 {QStringLiteral("N%1").arg(++n), kid, rq, staff, penalties, order});
        };
        add("35", "2026-02-28 23:59", "", "");         // the day before the range
        add("35", "2026-03-01 00:00", "3 7 ", "10 5.5 ");
        // The penalty "abc" is no number; the staff test shows it adds 0 to a total.
        add("36", "2026-03-05 23:59", "7 ", "abc ");
        add("36", "2026-03-06 00:00", "7 ", "100 ");   // the day after the range
        // A date without a time still falls inside the range.
        add("36", "2026-03-03", "3 ", "2 ");
    }
    // Both kinds stay switched on unless a test turns one off. The last day counts whole: the
    // first test expects 23:59 on the 5th in and 00:00 on the 6th out.
    static ComplaintListQuery range()
    {
        ComplaintListQuery q;
        q.first_day = "2026-03-01";
        q.last_day = "2026-03-05";
        return q;
    }
    // Column 0 of each row holds the record number (BH), kept in result order.
    static QStringList numbers(const ComplaintListResult& r)
    {
        QStringList out;
        for (const QStringList& row : r.rows)
            out << row[0];
        return out;
    }
    int n = 0;
};

TEST_F(ComplaintListTest, lists_the_whole_first_and_last_day_of_the_chosen_kinds)
{
    ComplaintListQuery q = range();
    ComplaintListResult r = query_complaint_list(q);
    // N5, dated the 3rd, is expected after N3, dated the 5th, so rows are not expected in date
    // order.
    EXPECT_EQ(numbers(r), QStringList({"N2", "N3", "N5"}));
    const QStringList& row = r.rows[0];
    EXPECT_EQ(row[5], QStringLiteral("投诉"));
    EXPECT_EQ(row[6], QStringLiteral(" 王五 赵六"));
    EXPECT_EQ(row[7], "10 5.5 ");
    EXPECT_EQ(row[10], "W001");
    EXPECT_EQ(row[11], "5550001");
    EXPECT_EQ(row[12], QStringLiteral("海鸥空调KF-25"));
    EXPECT_EQ(r.rows[1][5], QStringLiteral("返修"));

    // Switching off complaints leaves the KID 36 records; switching off reworks leaves only the
    // KID 35 one.
    q.complaints = false;
    EXPECT_EQ(numbers(query_complaint_list(q)), QStringList({"N3", "N5"}));
    q.complaints = true;
    q.reworks = false;
    EXPECT_EQ(numbers(query_complaint_list(q)), QStringList({"N2"}));
}

TEST_F(ComplaintListTest, staff_filter_lists_and_totals_only_that_members_penalties)
{
    ComplaintListQuery q = range();
    // Staff 7 appears in N2 ("3 7 ") and N3 ("7 ") but not N5 ("3 "). Its penalties are 5.5 at
    // position two of N2 and "abc" in N3, so the total is 5.5.
    q.staff_id = "7";
    ComplaintListResult r = query_complaint_list(q);
    EXPECT_EQ(numbers(r), QStringList({"N2", "N3"}));
    EXPECT_DOUBLE_EQ(r.penalty_total, 5.5);  // "abc" counts 0; the 10 is 王五's
}

TEST_F(ComplaintListTest, window_adds_a_total_row_only_for_matches_and_ignores_its_double_click)
{
    WindowRecorder recorder({QStringLiteral("ComplaintWindow")});
    g_operator_rights = QStringLiteral("#2151=1#");
    // The new member, 孙八, has no records, for the empty-result check further down.
    exec("insert into ygsj (ID, MC, XS) values (9, '孙八', '假')");
    ComplaintListWindow w;
    auto* first = w.findChild<QDateEdit*>(QStringLiteral("日期框1"));
    auto* last = w.findChild<QDateEdit*>(QStringLiteral("日期框2"));
    auto* staff = w.findChild<QComboBox*>(QStringLiteral("组合框1"));
    ASSERT_TRUE(first && last && staff);
    EXPECT_TRUE(w.findChild<QCheckBox*>(QStringLiteral("选择框_投诉"))->isChecked());
    EXPECT_TRUE(w.findChild<QCheckBox*>(QStringLiteral("选择框_返修"))->isChecked());
    EXPECT_EQ(staff->currentIndex(), -1);
    EXPECT_EQ(w.grid()->last_row(), 0);  // nothing listed before 查询
    first->setDate(QDate(2026, 3, 1));
    last->setDate(QDate(2026, 3, 5));

    staff->setCurrentIndex(staff->findText(QStringLiteral("王五")));
    // Toolbar action 1 runs the query with the window's dates, kinds and staff member.
    w.run_complaint_list_toolbar(1);
    DataGrid* grid = w.grid();
    // 王五 is staff 3, named in N2 and N5. That gives two rows plus the total row, and 10 + 2 =
    // 12.00 in it.
    ASSERT_EQ(grid->last_row(), 3);
    EXPECT_EQ(grid->cell_text(3, 4), QStringLiteral("合计:王五"));
    EXPECT_EQ(grid->cell_text(3, 5), "12.00");

    // The total row carries no record, so opening it records nothing. Row 1 opens N2 for editing
    // with its kind and ID.
    grid->setCurrentCell(3, 0);
    w.open_complaint_record();
    EXPECT_TRUE(recorder.opened.empty());
    grid->setCurrentCell(1, 0);
    w.open_complaint_record();
    ASSERT_EQ(recorder.opened.size(), 1u);
    EXPECT_EQ(recorder.opened[0].tag, QStringLiteral("修改"));
    EXPECT_EQ(recorder.opened[0].complaint_kind, "35");
    EXPECT_EQ(recorder.opened[0].complaint_id, value("select ID from ts where BH='N2'"));

    // A member without records: no rows, no total row.
    staff->setCurrentIndex(staff->findText(QStringLiteral("孙八")));
    // With no matching records the grid keeps only its header and no total row is added.
    w.run_complaint_list_toolbar(1);
    EXPECT_EQ(grid->last_row(), 0);

    // Neither kind: the message, and the list stays.
    w.findChild<QCheckBox*>(QStringLiteral("选择框_投诉"))->setChecked(false);
    w.findChild<QCheckBox*>(QStringLiteral("选择框_返修"))->setChecked(false);
    w.run_complaint_list_toolbar(1);
    EXPECT_EQ(prompts->texts(), QStringList({"请选择显示返修或投诉！"}));
}
