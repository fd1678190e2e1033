/*
 * Tests the attendance sheet: the builders that turn stored punches into per-day detail rows and
 * per-employee summary rows, and the window that drives them. The fixture seeds one shift, 早班 from
 * 07:00 to 11:00 with 10 minutes' grace, and three employees. Each test adds punches and then
 * checks either the returned rows, rendered as "MM-dd name type", or the window's grid. Window
 * tests first set dates, combo choices and type checks, then run the query or the context menu.
 * The fixture's prompt recorder answers confirmations and collects message texts.
 */
#include "app_frame/data_grid.h"
#include "app_frame/session.h"
#include "storage/ini_file.h"
#include "attendance_fixture.h"
#include "staff/attendance_sheet_rules.h"
#include "staff/attendance_sheet_window.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QTabBar>

namespace {

// The builders take a QDate while add_punch takes the date as text, so these two must name the
// same day.
const QDate kDay(2026, 3, 2);
const QString kDayText = QStringLiteral("2026-03-02");

class SheetTest : public AttendanceTest {
protected:
    // The base SetUp runs first, so the shift and staff are added to a freshly prepared store.
    // Each employee's number and name are the same text. Tests rely on this push order: index 0 is
    // 甲, 1 is 乙 and 2 is 丙.
    void SetUp() override
    {
        AttendanceTest::SetUp();
        add_shift(QStringLiteral("早班"), QStringLiteral("07:00"), QStringLiteral("11:00"), QStringLiteral("10"));
        for (const char* name : {"甲", "乙", "丙"}) {
            const QString n = QString::fromUtf8(name);
            staff.push_back({add_staff(n, n), n});
        }
    }
    // mid(5) drops the "yyyy-" prefix of the row's day text, so "2026-03-02" becomes "03-02". Each
    // line reads as the day, the name and the row's type.
    static QStringList describe(const std::vector<AttendanceDetailRow>& rows)
    {
        QStringList out;
        for (const AttendanceDetailRow& r : rows)
            out << r.day.mid(5) + QLatin1Char(' ') + r.name + QLatin1Char(' ') + r.type;
        return out;
    }
    // Pairs each stored employee ID with its name. The builders take this list as is, and rows for
    // one day follow its order.
    std::vector<SheetEmployee> staff;
};

TEST_F(SheetTest, detail_lists_records_and_missing_punches_day_by_day)
{
    const QString punch = add_punch(staff[1].id, kDayText, QStringLiteral("07:05"), QStringLiteral("上班"), QStringLiteral("早班"));
    // The checked types act as the filter. An empty shift text applies no shift filter.
    const auto rows = build_attendance_detail(staff, kDay, kDay, {QStringLiteral("上班"), QStringLiteral("未打卡")}, QString());
    EXPECT_EQ(describe(rows), (QStringList{QStringLiteral("03-02 甲 未打卡"), QStringLiteral("03-02 乙 上班"),
                                           QStringLiteral("03-02 丙 未打卡")}));
    // A row for an actual record carries that record's ID, as returned by add_punch.
    EXPECT_EQ(rows[1].id, punch);
    EXPECT_EQ(rows[1].time, QStringLiteral("07:05"));
    EXPECT_EQ(rows[0].id, staff[0].id);  // a missing punch carries the employee

    // A day with only a 事假 mark and only 上班 checked: no row at all.
    add_punch(staff[0].id, QStringLiteral("2026-03-03"), QStringLiteral("08:00"), QStringLiteral("事假"), QString());
    EXPECT_TRUE(build_attendance_detail({staff[0]}, QDate(2026, 3, 3), QDate(2026, 3, 3), {QStringLiteral("上班")}, QString()).empty());

    // Across a month end in calendar order; a reversed range lists nothing.
    const auto span = build_attendance_detail({staff[2]}, QDate(2026, 9, 30), QDate(2026, 10, 2), {QStringLiteral("未打卡")}, QString());
    EXPECT_EQ(describe(span), (QStringList{QStringLiteral("09-30 丙 未打卡"), QStringLiteral("10-01 丙 未打卡"),
                                           QStringLiteral("10-02 丙 未打卡")}));
    EXPECT_TRUE(build_attendance_detail(staff, QDate(2026, 10, 2), QDate(2026, 9, 30), {QStringLiteral("未打卡")}, QString()).empty());

    // A shift filter keeps that shift's records; the employee still counts as punched.
    EXPECT_EQ(describe(build_attendance_detail({staff[1]}, kDay, kDay, {QStringLiteral("上班"), QStringLiteral("未打卡")},
                                               QStringLiteral("午班"))),
              QStringList{});
}

// With 10 minutes' grace, 07:15 counts as late but 07:10 does not. Likewise 10:40 is 20 minutes
// before 11:00 and counts as early, while 10:55 is only 5 minutes early and does not.
TEST_F(SheetTest, late_and_early_items_list_the_punches_the_summary_counts)
{
    add_punch(staff[0].id, kDayText, QStringLiteral("07:15"), QStringLiteral("上班"), QStringLiteral("早班"));
    add_punch(staff[1].id, kDayText, QStringLiteral("07:10"), QStringLiteral("上班"), QStringLiteral("早班"));
    add_punch(staff[0].id, kDayText, QStringLiteral("10:40"), QStringLiteral("下班"), QStringLiteral("早班"));
    add_punch(staff[1].id, kDayText, QStringLiteral("10:55"), QStringLiteral("下班"), QStringLiteral("早班"));
    // This punch names a shift that is not defined, so it can never count as late.
    add_punch(staff[2].id, kDayText, QStringLiteral("09:00"), QStringLiteral("上班"), QStringLiteral("旧班"));
    EXPECT_EQ(describe(build_attendance_detail(staff, kDay, kDay, {QStringLiteral("迟到")}, QString())),
              QStringList{QStringLiteral("03-02 甲 上班")});
    EXPECT_EQ(describe(build_attendance_detail(staff, kDay, kDay, {QStringLiteral("早退")}, QString())),
              QStringList{QStringLiteral("03-02 甲 下班")});
    // Listed once when both its type and 迟到 are checked.
    EXPECT_EQ(build_attendance_detail(staff, kDay, kDay, {QStringLiteral("上班"), QStringLiteral("迟到")}, QString()).size(), 3u);
}

TEST_F(SheetTest, summary_counts_late_early_and_marks_per_employee)
{
    add_punch(staff[0].id, kDayText, QStringLiteral("07:15"), QStringLiteral("上班"), QStringLiteral("早班"));
    add_punch(staff[0].id, QStringLiteral("2026-03-03"), QStringLiteral("07:30"), QStringLiteral("上班"), QStringLiteral("早班"));
    add_punch(staff[0].id, kDayText, QStringLiteral("10:40"), QStringLiteral("下班"), QStringLiteral("早班"));
    add_punch(staff[1].id, kDayText, QStringLiteral("07:10"), QStringLiteral("上班"), QStringLiteral("早班"));
    add_punch(staff[1].id, kDayText, QStringLiteral("11:00"), QStringLiteral("事假"), QString());
    add_punch(staff[1].id, QStringLiteral("2026-03-03"), QStringLiteral("11:00"), QStringLiteral("旷工"), QStringLiteral("旧班"));
    add_punch(staff[2].id, kDayText, QStringLiteral("09:00"), QStringLiteral("上班"), QStringLiteral("旧班"));
    add_punch(staff[2].id, QStringLiteral("2026-03-10"), QStringLiteral("09:00"), QStringLiteral("病假"), QString());

    // The range includes both ends. The 03-10 punch falls outside it.
    const auto rows = build_attendance_summary(staff, kDay, QDate(2026, 3, 3));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].late_count, 2);
    // Minutes are counted past the grace: 07:15 gives 15 − 10 = 5 and 07:30 gives 30 − 10 = 20.
    EXPECT_EQ(rows[0].late_minutes, 5 + 20);
    EXPECT_EQ(rows[0].early_count, 1);
    // 10:40 is 20 minutes before the 11:00 end, and subtracting the 10-minute grace leaves 10.
    EXPECT_EQ(rows[0].early_minutes, 10);
    EXPECT_EQ(rows[1].late_count, 0);  // 07:10 is within the grace
    EXPECT_EQ(rows[1].personal_leave, 1);
    // A 旷工 mark counts even under a shift that no longer exists, unlike lateness.
    EXPECT_EQ(rows[1].absence, 1);
    // A punch of a shift that no longer exists counts nothing; the 病假 is outside the range.
    EXPECT_EQ(rows[2].late_count, 0);
    EXPECT_EQ(rows[2].sick_leave, 0);

    // A reversed range still gives one row per employee, with every counter at zero.
    const auto reversed = build_attendance_summary(staff, QDate(2026, 3, 3), kDay);
    ASSERT_EQ(reversed.size(), 3u);
    EXPECT_EQ(reversed[0].name, QStringLiteral("甲"));
    EXPECT_EQ(reversed[0].late_count + reversed[0].personal_leave, 0);
}

class SheetWindowTest : public SheetTest {
protected:
    void check_types(AttendanceSheetWindow& w, const QStringList& types)
    {
        for (int i = 0; i < w.type_list()->count(); ++i) {
            QListWidgetItem* item = w.type_list()->item(i);
            item->setCheckState(types.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
        }
    }
    // If the text is not found, findText returns -1, which leaves the combo with no selection.
    static void choose(QComboBox* combo, const QString& text) { combo->setCurrentIndex(combo->findText(text)); }
};

TEST_F(SheetWindowTest, window_controls_dates_and_stored_type_checks)
{
    // With a business date of 03-17, the range defaults to the first of that month through the
    // business date.
    g_business_date = make_datetime(QDate(2026, 3, 17));
    // Stored before the window is built, so the 下班 item, item 1, starts checked.
    write_ini(g_config_path, QStringLiteral("考勤"), QStringLiteral("下班"), QStringLiteral("1"));
    AttendanceSheetWindow w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("员工考勤表"));
    for (const char* name : {"高级选择夹1", "日期框1", "日期框2", "组合框_员工", "组合框_班次", "超级列表框1", "查看按钮3", "高级表格1"})
        EXPECT_TRUE(w.findChild<QWidget*>(QString::fromUtf8(name))) << name;
    EXPECT_EQ(w.first_day()->date(), QDate(2026, 3, 1));
    EXPECT_EQ(w.last_day()->date(), QDate(2026, 3, 17));
    EXPECT_EQ(w.type_list()->count(), 8);
    EXPECT_EQ(w.type_list()->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(w.type_list()->item(0)->checkState(), Qt::Unchecked);
    // Grid row 0 holds the column titles, so a count of 1 means no data rows.
    EXPECT_EQ(w.grid()->rowCount(), 1);
    EXPECT_EQ(w.staff_box()->currentIndex(), -1);
    EXPECT_EQ(w.shift_box()->count(), 1);

    w.type_list()->item(7)->setCheckState(Qt::Checked);
    w.type_list()->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("考勤"), QStringLiteral("未打卡")), QStringLiteral("1"));
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("考勤"), QStringLiteral("下班")), QStringLiteral("0"));

    check_types(w, {});
    w.show_attendance_sheet();
    // With no type checked, the query is refused with a prompt and the grid is left as it was.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("请选择考勤类型！")});
    EXPECT_EQ(w.grid()->rowCount(), 1);

    // The summary tab: one row per employee, empty counters.
    w.tabs()->setCurrentIndex(1);
    EXPECT_FALSE(w.type_list()->isVisibleTo(&w));
    w.show_attendance_sheet();
    ASSERT_EQ(w.grid()->rowCount(), 1 + 4);  // the system operator and the three
    EXPECT_EQ(w.grid()->cell_text(0, 2), QStringLiteral("迟到次数"));
    EXPECT_EQ(w.grid()->cell_text(2, 1), QStringLiteral("甲"));
    EXPECT_EQ(w.grid()->cell_text(2, 2), QString());
    // Summary cells are read-only.
    EXPECT_TRUE(w.grid()->is_read_only(2, 1));
}

TEST_F(SheetWindowTest, a_mark_then_delete_removes_the_mark_only)
{
    // A punch whose kqdk ID equals the employee's ID: deleting by the employee
    // ID would take it.
    exec(QStringLiteral("insert into kqdk (ID, YGID, RQ, SJ, LX, BC) values (?, ?, '2026-01-05', '07:00', '上班', '早班')"),
         {staff[0].id, staff[1].id});
    AttendanceSheetWindow w;
    w.first_day()->setDate(kDay);
    w.last_day()->setDate(kDay);
    choose(w.staff_box(), QStringLiteral("甲"));
    choose(w.shift_box(), QStringLiteral("早班"));
    check_types(w, {QStringLiteral("未打卡")});
    w.show_attendance_sheet();
    // One title row plus 甲's single 未打卡 row for 03-02 under 早班.
    ASSERT_EQ(w.grid()->rowCount(), 2);
    EXPECT_EQ(w.grid()->cell_text(1, 3), QStringLiteral("未打卡"));
    w.grid()->setCurrentCell(1, 2);
    ASSERT_TRUE(w.prepare_attendance_menu());
    const QList<QAction*> items = w.menu_items();
    EXPECT_TRUE(items[0]->isEnabled() && items[1]->isEnabled() && items[2]->isEnabled());
    // The fourth menu item stays disabled while the row stands for a missing punch, which has no
    // stored record.
    EXPECT_FALSE(items[3]->isEnabled());

    // Declining the confirmation stores nothing, so the count stays at the one seeded row.
    prompts->reject();
    w.mark_attendance_leave(QStringLiteral("病假"));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from kqdk")), QStringLiteral("1"));
    prompts->accept();
    w.mark_attendance_leave(QStringLiteral("病假"));
    EXPECT_EQ(prompts->texts().last(), QStringLiteral("是否把员工： 甲 设置为[病假]吗？"));
    const QString mark = query_text(QStringLiteral("select ID from kqdk where LX='病假' and YGID=? and RQ=? and BC='早班'"),
                                    {staff[0].id, kDayText});
    // After the mark, the row shows the new type, its time in column 4 and the new record's ID in
    // column 6.
    EXPECT_EQ(w.grid()->cell_text(1, 3), QStringLiteral("病假"));
    EXPECT_EQ(w.grid()->cell_text(1, 6), mark);
    EXPECT_FALSE(w.grid()->cell_text(1, 4).isEmpty());
    ASSERT_TRUE(w.prepare_attendance_menu());
    EXPECT_FALSE(items[0]->isEnabled());
    EXPECT_TRUE(items[3]->isEnabled());

    prompts->accept();
    // The delete goes by the record ID in column 6, so the seeded row with 甲's ID survives and the
    // grid drops its one data row.
    w.delete_attendance_record();
    EXPECT_EQ(w.grid()->rowCount(), 1);
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from kqdk where ID=?"), {mark}), QStringLiteral("0"));
    EXPECT_EQ(query_text(QStringLiteral("select LX from kqdk where ID=?"), {staff[0].id}), QStringLiteral("上班"));

    // No menu on the summary tab.
    w.tabs()->setCurrentIndex(1);
    // On the summary tab the menu is not prepared at all.
    EXPECT_FALSE(w.prepare_attendance_menu());
}

} // namespace
