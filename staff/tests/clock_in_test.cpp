#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "storage/ini_file.h"
#include "attendance_fixture.h"
#include "staff/attendance_settings_window.h"
#include "staff/clock_in_rules.h"
#include "staff/clock_in_window.h"
#include "staff/staff_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

const QDate kMonday(2026, 3, 2);

class ClockInTest : public AttendanceTest {
protected:
    void SetUp() override
    {
        AttendanceTest::SetUp();
        g_business_date = make_datetime(kMonday);
        add_shift(QStringLiteral("早班"), QStringLiteral("07:00"), QStringLiteral("11:00"), QStringLiteral("10"));
    }
    std::vector<Shift> shifts() { return load_shift_rows().value_or(std::vector<Shift>{}); }
    PunchResult punch(const QString& employee, const QString& type, int hour, int minute,
                      const QString& shift = QStringLiteral("早班"))
    {
        return record_punch(employee, shift, type, shifts(), at(kMonday, hour, minute), g_business_date);
    }
    QString stored_deduction(const QString& employee, const QString& type)
    {
        return query_text(QStringLiteral("select JE from kqdk where YGID=? and LX=?"), {employee, type});
    }
};

TEST_F(ClockInTest, late_and_early_punches_take_the_bracket_they_fall_in)
{
    for (const char* reason : {"迟到", "早退"}) {
        add_bracket(QString::fromUtf8(reason), QStringLiteral("11"), QStringLiteral("30"), QStringLiteral("20"));
        add_bracket(QString::fromUtf8(reason), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("5"));
    }
    struct Case {
        const char* type;
        int hour, minute;
        const char* deduction;
    };
    const Case cases[] = {
        {"上班", 7, 10, ""},    // exactly at the end of the grace
        {"上班", 7, 20, "-5"},  // 10 minutes: the upper bound of the first bracket
        {"上班", 7, 25, "-20"},
        {"上班", 8, 0, "-20"},  // 50 minutes, above every bracket: the last one passed
        {"下班", 10, 55, ""},   // early leave of -5 minutes
        {"下班", 10, 30, "-20"},
        {"下班", 10, 45, "-5"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString employee = add_staff(QString::number(100 + n), QStringLiteral("员工%1").arg(n));
        ++n;
        const QString type = QString::fromUtf8(c.type);
        ASSERT_EQ(punch(employee, type, c.hour, c.minute), PunchResult::Stored);
        EXPECT_EQ(stored_deduction(employee, type), QString::fromUtf8(c.deduction)) << c.type << " " << c.hour << ":" << c.minute;
        EXPECT_EQ(query_text(QStringLiteral("select RQ || ' ' || SJ || ' ' || BC from kqdk where YGID=?"), {employee}),
                  QStringLiteral("2026-03-02 %1:%2 早班").arg(c.hour, 2, 10, QLatin1Char('0')).arg(c.minute, 2, 10, QLatin1Char('0')));
    }
    EXPECT_TRUE(prompts->shown.empty());
}

// A shift at 08:00 with 10 minutes' grace; a punch at 12:05 is 235 minutes late
// on a business date ahead of or far behind the computer's: 3 hours 55 falls in
// the 61..300 bracket, not in the one of a lateness measured across days. Only
// a business date of the day before (the program left running past midnight)
// puts the punch on the next day, where it is measured and filed.
TEST_F(ClockInTest, lateness_is_measured_on_the_business_date_unless_the_clock_passed_its_midnight)
{
    add_shift(QStringLiteral("白班"), QStringLiteral("08:00"), QStringLiteral("17:00"), QStringLiteral("10"));
    add_bracket(QStringLiteral("迟到"), QStringLiteral("1"), QStringLiteral("60"), QStringLiteral("5"));
    add_bracket(QStringLiteral("迟到"), QStringLiteral("61"), QStringLiteral("300"), QStringLiteral("20"));
    add_bracket(QStringLiteral("迟到"), QStringLiteral("301"), QStringLiteral("100000"), QStringLiteral("50"));
    add_bracket(QStringLiteral("早退"), QStringLiteral("1"), QStringLiteral("300"), QStringLiteral("10"));
    add_bracket(QStringLiteral("早退"), QStringLiteral("301"), QStringLiteral("100000"), QStringLiteral("30"));
    const DateTime punched = at(kMonday, 12, 5);

    struct Case {
        int days;  // business date minus the computer's date
        const char* type;
        const char* deduction;
    };
    const Case cases[] = {
        {0, "上班", "-20"},  {2, "上班", "-20"},  {-30, "上班", "-20"},
        {2, "下班", "-10"},  {-30, "下班", "-10"},  // 12:05 leaves 295 minutes before 17:00, 285 past the grace
        {-1, "上班", "-20"},  // on the next day, 235 minutes late for its shift
        {-1, "下班", "-10"},  // and 285 minutes early
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString employee = add_staff(QString::number(200 + n), QStringLiteral("员工%1").arg(n));
        ++n;
        const QDate day = kMonday.addDays(c.days);
        const QString type = QString::fromUtf8(c.type);
        ASSERT_EQ(record_punch(employee, QStringLiteral("白班"), type, shifts(), punched, make_datetime(day)),
                  PunchResult::Stored);
        EXPECT_EQ(stored_deduction(employee, type), QString::fromUtf8(c.deduction)) << c.days << " " << c.type;
        EXPECT_EQ(query_text(QStringLiteral("select RQ || ' ' || SJ from kqdk where YGID=?"), {employee}),
                  (c.days == -1 ? kMonday : day).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 12:05"));
    }
    // The time of day at 07:59 of a business date ahead: on time, no deduction.
    const QString early = add_staff(QStringLiteral("299"), QStringLiteral("早到"));
    ASSERT_EQ(record_punch(early, QStringLiteral("白班"), QStringLiteral("上班"), shifts(), at(kMonday, 7, 59),
                           make_datetime(kMonday.addDays(2))),
              PunchResult::Stored);
    EXPECT_EQ(stored_deduction(early, QStringLiteral("上班")), QString());
    EXPECT_TRUE(prompts->shown.empty());
}

// The program runs past midnight on Monday's business date: a punch after
// midnight happens on Tuesday, the night shift from 23:50 ends on Tuesday, an
// arrival after midnight is for the night shift begun on Monday, and a leave
// after midnight leaves Monday's day shift. Each punch is filed on the day its
// shift begins.
TEST_F(ClockInTest, punches_past_midnight_and_night_shifts_are_measured_at_their_true_moment)
{
    add_shift(QStringLiteral("白班"), QStringLiteral("08:00"), QStringLiteral("17:00"), QStringLiteral("10"));
    add_shift(QStringLiteral("夜班"), QStringLiteral("23:50"), QStringLiteral("07:50"), QStringLiteral("5"));
    // The 8..8 bracket shows a lateness of exactly 8 minutes.
    add_bracket(QStringLiteral("迟到"), QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("5"));
    add_bracket(QStringLiteral("迟到"), QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("8"));
    add_bracket(QStringLiteral("迟到"), QStringLiteral("9"), QStringLiteral("100000"), QStringLiteral("50"));
    add_bracket(QStringLiteral("早退"), QStringLiteral("1"), QStringLiteral("300"), QStringLiteral("10"));
    add_bracket(QStringLiteral("早退"), QStringLiteral("301"), QStringLiteral("100000"), QStringLiteral("40"));

    struct Case {
        const char* shift;
        const char* type;
        int day;  // the clock's date minus the business date
        int hour, minute;
        const char* deduction;
        int filed;  // the day the shift begins, minus the business date
    };
    const Case cases[] = {
        {"白班", "下班", 1, 0, 2, "", 0},      // leaves 7 hours after Monday's 17:00 end
        {"夜班", "上班", 1, 0, 3, "-8", 0},    // 8 minutes past Monday's 23:50 and its grace
        {"白班", "上班", 0, 8, 18, "-8", 0},   // the day shift as before
        {"白班", "下班", 0, 16, 0, "-10", 0},  // 50 minutes early
        {"夜班", "下班", 1, 7, 30, "-10", 0},  // 15 minutes before the end on Tuesday, grace off
        {"夜班", "下班", 0, 7, 30, "-10", -1}, // on Monday morning: the night shift begun on Sunday
        {"夜班", "下班", 0, 23, 55, "-40", 0}, // leaves the night just begun, 470 minutes early
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString employee = add_staff(QString::number(300 + n), QStringLiteral("员工%1").arg(n));
        ++n;
        const QString type = QString::fromUtf8(c.type);
        ASSERT_EQ(record_punch(employee, QString::fromUtf8(c.shift), type, shifts(),
                               at(kMonday.addDays(c.day), c.hour, c.minute), g_business_date),
                  PunchResult::Stored);
        EXPECT_EQ(stored_deduction(employee, type), QString::fromUtf8(c.deduction))
            << c.shift << " " << c.type << " +" << c.day << " " << c.hour << ":" << c.minute;
        EXPECT_EQ(query_text(QStringLiteral("select RQ || ' ' || SJ from kqdk where YGID=?"), {employee}),
                  kMonday.addDays(c.filed).toString(QStringLiteral("yyyy-MM-dd"))
                      + QStringLiteral(" %1:%2").arg(c.hour, 2, 10, QLatin1Char('0')).arg(c.minute, 2, 10, QLatin1Char('0')));
    }
    EXPECT_TRUE(prompts->shown.empty());
}

// 零点班 from 00:00 and a shift from 00:30, 5 minutes' grace: an arrival before
// midnight is early for the shift that starts after it and is filed on that
// shift's day; 00:20 is late for 00:00. Leaves go by the nearest end the same
// way: 中班 to 24:00 left at 23:58 is 2 minutes early, at 00:05 it is over.
TEST_F(ClockInTest, a_punch_goes_to_the_nearest_start_or_end_of_its_shift_across_midnight)
{
    add_shift(QStringLiteral("零点班"), QStringLiteral("00:00"), QStringLiteral("08:00"), QStringLiteral("5"));
    add_shift(QStringLiteral("半点班"), QStringLiteral("00:30"), QStringLiteral("08:30"), QStringLiteral("5"));
    add_shift(QStringLiteral("中班"), QStringLiteral("16:00"), QStringLiteral("24:00"), QStringLiteral("0"));
    for (const char* reason : {"迟到", "早退"}) {
        add_bracket(QString::fromUtf8(reason), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("5"));
        add_bracket(QString::fromUtf8(reason), QStringLiteral("11"), QStringLiteral("30"), QStringLiteral("10"));
        add_bracket(QString::fromUtf8(reason), QStringLiteral("31"), QStringLiteral("100000"), QStringLiteral("30"));
    }
    struct Case {
        const char* shift;
        const char* type;
        int day;  // the clock's date minus the business date (Monday)
        int hour, minute;
        const char* deduction;
        int filed;  // the shift's day minus Monday
    };
    const Case cases[] = {
        {"零点班", "上班", 0, 23, 56, "", 1},   // 4 minutes early for Tuesday's 00:00
        {"零点班", "上班", 0, 23, 58, "", 1},
        {"零点班", "上班", 1, 0, 0, "", 1},     // the program left on past midnight
        {"零点班", "上班", 1, 0, 20, "-10", 1}, // 20 minutes late, 15 past the grace
        {"零点班", "上班", 0, 0, 20, "-10", 0},
        {"半点班", "上班", 0, 23, 50, "", 1},   // 40 minutes early for Tuesday's 00:30
        {"零点班", "下班", 0, 7, 50, "-5", 0},
        {"中班", "下班", 0, 23, 58, "-5", 0},   // 2 minutes before the day's end
        {"中班", "下班", 1, 0, 5, "", 0},       // after the end of Monday's shift
        {"中班", "下班", 0, 17, 47, "-30", 0},  // 373 minutes early
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString employee = add_staff(QString::number(400 + n), QStringLiteral("员工%1").arg(n));
        ++n;
        const QString type = QString::fromUtf8(c.type);
        ASSERT_EQ(record_punch(employee, QString::fromUtf8(c.shift), type, shifts(),
                               at(kMonday.addDays(c.day), c.hour, c.minute), g_business_date),
                  PunchResult::Stored);
        EXPECT_EQ(query_text(QStringLiteral("select RQ || ' ' || SJ || ' ' || JE from kqdk where YGID=?"), {employee}),
                  kMonday.addDays(c.filed).toString(QStringLiteral("yyyy-MM-dd"))
                      + QStringLiteral(" %1:%2 ").arg(c.hour, 2, 10, QLatin1Char('0')).arg(c.minute, 2, 10, QLatin1Char('0'))
                      + QString::fromUtf8(c.deduction))
            << c.shift << " " << c.type << " +" << c.day << " " << c.hour << ":" << c.minute;
    }
    // Arriving twice for the one shift is refused, whichever side of midnight.
    const QString twice = add_staff(QStringLiteral("499"), QStringLiteral("两次"));
    ASSERT_EQ(record_punch(twice, QStringLiteral("零点班"), QStringLiteral("上班"), shifts(), at(kMonday, 23, 57),
                           g_business_date),
              PunchResult::Stored);
    EXPECT_EQ(record_punch(twice, QStringLiteral("零点班"), QStringLiteral("上班"), shifts(),
                           at(kMonday.addDays(1), 0, 1), g_business_date),
              PunchResult::AlreadyPunched);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此员工已打卡!")});

    // The clock's list of the day shows what was punched on it, wherever filed.
    const auto monday = punches_of_day(kMonday.toString(QStringLiteral("yyyy-MM-dd")));
    ASSERT_TRUE(monday);
    QStringList listed;
    for (const PunchLine& l : *monday)
        listed << l.time + QLatin1Char(' ') + l.shift;
    EXPECT_EQ(listed, (QStringList{"23:56 零点班", "23:58 零点班", "00:20 零点班", "23:50 半点班", "07:50 零点班",
                                   "23:58 中班", "17:47 中班", "23:57 零点班"}));
}

// A shift's times as the settings window stores them, and as older files may
// hold them: a full-width colon reads as a colon, "24:00" is the end of the
// day; a text that is no time charges nothing.
TEST_F(ClockInTest, stored_shift_times_are_read_as_times)
{
    const std::pair<const char*, std::optional<int>> texts[] = {
        {"08:00", 480}, {"8:05", 485},    {"08：00", 480}, {" ０８：３０ ", 510}, {"24:00", 1440}, {"00:00", 0},
        {"24:01", {}},  {"25:00", {}},    {"08:60", {}},   {"0800", {}},          {"", {}},         {"8点", {}},
    };
    for (const auto& [text, minutes] : texts)
        EXPECT_EQ(read_shift_time(QString::fromUtf8(text)), minutes) << text;
    EXPECT_EQ(shift_time_text(485), QStringLiteral("08:05"));
    EXPECT_EQ(shift_time_text(1440), QStringLiteral("24:00"));

    exec(QStringLiteral("delete from kqsz"));
    add_shift(QStringLiteral("早班"), QStringLiteral("08：00"), QStringLiteral("12:00"), QStringLiteral("10"));
    add_shift(QStringLiteral("中班"), QStringLiteral("16:00"), QStringLiteral("24:00"), QStringLiteral("10"));
    add_shift(QStringLiteral("坏班"), QStringLiteral("8点"), QStringLiteral("12:00"), QStringLiteral("10"));
    add_bracket(QStringLiteral("迟到"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("5"));
    add_bracket(QStringLiteral("迟到"), QStringLiteral("31"), QStringLiteral("100000"), QStringLiteral("30"));
    add_bracket(QStringLiteral("早退"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("5"));
    add_bracket(QStringLiteral("早退"), QStringLiteral("31"), QStringLiteral("100000"), QStringLiteral("30"));
    struct Case {
        const char* shift;
        const char* type;
        int hour, minute;
        const char* deduction;
    };
    const Case cases[] = {
        {"早班", "上班", 8, 5, ""},     {"早班", "上班", 8, 15, "-5"},
        {"中班", "下班", 17, 47, "-30"}, {"中班", "下班", 23, 45, "-5"},
        {"坏班", "上班", 9, 30, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString employee = add_staff(QString::number(500 + n), QStringLiteral("员工%1").arg(n));
        ++n;
        const QString type = QString::fromUtf8(c.type);
        ASSERT_EQ(punch(employee, type, c.hour, c.minute, QString::fromUtf8(c.shift)), PunchResult::Stored);
        EXPECT_EQ(stored_deduction(employee, type), QString::fromUtf8(c.deduction)) << c.shift << " " << c.hour << ":" << c.minute;
    }
    // The clock's preselection reads them alike.
    const std::vector<Shift> s = shifts();
    EXPECT_EQ(preselect_shift(s, QDateTime(kMonday, QTime(8, 5))).shift, 0);
    const ShiftChoice leaving = preselect_shift(s, QDateTime(kMonday, QTime(23, 55)));
    EXPECT_EQ(leaving.shift, 1);
    EXPECT_EQ(leaving.type, 1);
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(ClockInTest, brackets_are_walked_in_numeric_order_of_their_lower_bound)
{
    // As texts "10" comes before "2": the walk would end on the 2..9 bracket.
    add_bracket(QStringLiteral("迟到"), QStringLiteral("10"), QStringLiteral("30"), QStringLiteral("20"));
    add_bracket(QStringLiteral("迟到"), QStringLiteral("2"), QStringLiteral("9"), QStringLiteral("5"));
    const auto brackets = load_brackets(QStringLiteral("迟到"));
    ASSERT_TRUE(brackets);
    EXPECT_EQ(bracket_deduction(50, *brackets), QStringLiteral("-20"));
    EXPECT_EQ(bracket_deduction(1, *brackets), QString());  // below every bracket
    EXPECT_EQ(bracket_deduction(0, *brackets), QString());
    EXPECT_EQ(bracket_deduction(9, *brackets), QStringLiteral("-5"));
}

TEST_F(ClockInTest, without_late_brackets_no_punch_carries_a_deduction)
{
    add_bracket(QStringLiteral("事假"), QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("50"));
    const QString employee = add_staff(QStringLiteral("7"), QStringLiteral("张三"));
    ASSERT_EQ(punch(employee, QStringLiteral("上班"), 8, 0), PunchResult::Stored);
    EXPECT_EQ(stored_deduction(employee, QStringLiteral("上班")), QString());
}

TEST_F(ClockInTest, a_punch_is_refused_without_shift_or_employee_and_when_already_made)
{
    const QString employee = add_staff(QStringLiteral("7"), QStringLiteral("张三"));
    EXPECT_EQ(punch(employee, QStringLiteral("上班"), 7, 0, QString()), PunchResult::NoShift);
    EXPECT_EQ(punch(QString(), QStringLiteral("上班"), 7, 0), PunchResult::NoEmployee);
    EXPECT_EQ(punch(QStringLiteral("-1"), QStringLiteral("上班"), 7, 0), PunchResult::NoEmployee);
    EXPECT_EQ(punch(employee, QStringLiteral("上班"), 7, 0), PunchResult::Stored);
    EXPECT_EQ(punch(employee, QStringLiteral("上班"), 7, 5), PunchResult::AlreadyPunched);
    EXPECT_EQ(punch(employee, QStringLiteral("下班"), 11, 0), PunchResult::Stored);
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("请选择班次!"), QStringLiteral("没有找到此编号的员工!"),
                                             QStringLiteral("没有找到此编号的员工!"), QStringLiteral("此员工已打卡!")}));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from kqdk")), QStringLiteral("2"));
}

TEST_F(ClockInTest, a_failed_bracket_or_duplicate_query_stores_nothing)
{
    const QString employee = add_staff(QStringLiteral("7"), QStringLiteral("张三"));
    const std::vector<Shift> loaded = shifts();
    exec(QStringLiteral("alter table kqsz rename to kqsz_gone"));
    EXPECT_EQ(record_punch(employee, QStringLiteral("早班"), QStringLiteral("上班"), loaded, at(kMonday, 7, 30),
                           g_business_date),
              PunchResult::Failed);
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("[kqsz]")));
    exec(QStringLiteral("alter table kqsz_gone rename to kqsz"));

    exec(QStringLiteral("alter table kqdk rename column BC to BC_old"));
    EXPECT_EQ(punch(employee, QStringLiteral("上班"), 7, 0), PunchResult::Failed);
    ASSERT_EQ(prompts->shown.size(), 2u);  // the query's box only: no insert was tried
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("[kqdk]")));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from kqdk")), QStringLiteral("0"));
}

TEST_F(ClockInTest, preselection_windows_include_both_bounds)
{
    add_shift(QStringLiteral("午班"), QStringLiteral("13:00"), QStringLiteral("17:00"), QStringLiteral("10"));
    const std::vector<Shift> s = shifts();
    struct Case {
        int hour, minute, shift, type;
    };
    const Case cases[] = {{7, 0, 0, 0},   {7, 10, 0, 0},  {7, 11, -1, 0}, {6, 59, -1, 0}, {10, 50, 0, 1},
                          {11, 0, 0, 1},  {10, 49, -1, 0}, {12, 0, -1, 0}, {13, 5, 1, 0},  {16, 55, 1, 1}};
    for (const Case& c : cases) {
        const ShiftChoice choice = preselect_shift(s, QDateTime(kMonday, QTime(c.hour, c.minute)));
        EXPECT_EQ(choice.shift, c.shift) << c.hour << ":" << c.minute;
        if (c.shift >= 0)
            EXPECT_EQ(choice.type, c.type) << c.hour << ":" << c.minute;
    }
}

TEST_F(ClockInTest, weekday_and_clock_glyphs)
{
    EXPECT_EQ(weekday_text(QDate(2026, 3, 1)), QStringLiteral("星期七"));
    EXPECT_EQ(weekday_text(kMonday), QStringLiteral("星期一"));
    EXPECT_EQ(weekday_text(QDate(2026, 3, 7)), QStringLiteral("星期六"));

    ClockPanel panel;
    EXPECT_EQ(panel.size(), QSize(501, 56));
    panel.draw_led_clock(QDateTime(QDate(2026, 3, 1), QTime(0, 0, 0)));
    // Each digit cell shows its glyph; at midnight hour, minute and second read 00.
    const auto shows = [&](int glyph, int column) {
        for (int r = 0; r < 7; ++r)
            for (int k = 1; k <= 5; ++k)
                if (panel.dot_lit(column + k, r + 2) != glyph_dot_lit(glyph, r, k))
                    return false;
        return true;
    };
    const std::pair<int, int> expected[] = {{2, 1},  {0, 7},  {2, 13}, {6, 19}, {0, 29}, {3, 35}, {0, 45},
                                            {1, 51}, {0, 59}, {0, 65}, {0, 73}, {0, 79}, {0, 87}, {0, 93}};
    for (const auto& [glyph, column] : expected)
        EXPECT_TRUE(shows(glyph, column)) << glyph << " at " << column;
    EXPECT_TRUE(shows(kGlyphDash, 24));
    // The colons light their middle column only, which no digit touches.
    for (int row : {3, 4, 6, 7})
        EXPECT_TRUE(panel.dot_lit(72, row) && panel.dot_lit(86, row));
    EXPECT_FALSE(panel.dot_lit(72, 5));
    // Only changed fields are redrawn; the second ticks.
    panel.draw_led_clock(QDateTime(QDate(2026, 3, 1), QTime(0, 0, 8)));
    EXPECT_TRUE(shows(0, 87));
    EXPECT_TRUE(shows(8, 93));
    EXPECT_TRUE(shows(0, 59));
}

class ClockInWindowTest : public ClockInTest {
protected:
    void SetUp() override
    {
        ClockInTest::SetUp();
        register_staff_windows();
    }
    void TearDown() override
    {
        clear_window_registry();
        ClockInTest::TearDown();
    }
    static void type_text(QWidget* w, const QString& text)
    {
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, ch, Qt::NoModifier);
    }
};

TEST_F(ClockInWindowTest, window_controls_and_punch_by_number)
{
    const QString employee = add_staff(QStringLiteral("A01"), QStringLiteral("李四"));
    write_ini(g_config_path, QStringLiteral("员工打卡设置"), QStringLiteral("打卡输入方式"), QStringLiteral("真"));
    ClockInWindow w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("员工打卡"));
    for (const char* name : {"画板1", "标签4", "超级列表框1", "超级列表框2", "组合框_班次", "组合框_类型", "选择框_补签",
                             "组合框_员工编号", "选择框_员工输入方式", "打卡按钮2", "按钮3", "按钮1"})
        EXPECT_TRUE(w.findChild<QWidget*>(QString::fromUtf8(name))) << name;
    // The weekday of the clock shown, not of the business date.
    EXPECT_EQ(w.weekday_label()->text(), weekday_text(QDate::currentDate()));
    w.show_clock(QDateTime(kMonday.addDays(2), QTime(0, 0, 1)));
    EXPECT_EQ(w.weekday_label()->text(), QStringLiteral("星期三"));
    EXPECT_TRUE(w.input_mode_box()->isChecked());
    EXPECT_EQ(w.input_mode_box()->text(), QStringLiteral("输入员工编号"));
    ASSERT_EQ(w.shift_list()->topLevelItemCount(), 1);
    EXPECT_EQ(w.shift_list()->topLevelItem(0)->text(1), QStringLiteral("07:00"));

    // Outside every window the operator chooses; here the shift is chosen by hand.
    w.load_shifts(QDateTime(kMonday, QTime(12, 0)));
    EXPECT_TRUE(w.makeup_box()->isChecked());
    EXPECT_TRUE(w.shift_box()->isEnabled());
    EXPECT_EQ(w.shift_box()->currentIndex(), -1);
    w.load_shifts(QDateTime(kMonday, QTime(10, 55)));
    EXPECT_FALSE(w.makeup_box()->isChecked());
    EXPECT_FALSE(w.shift_box()->isEnabled());
    EXPECT_EQ(w.shift_box()->currentText(), QStringLiteral("早班"));
    EXPECT_EQ(w.type_box()->currentText(), QStringLiteral("下班"));

    type_text(w.employee_box()->lineEdit(), QStringLiteral("A01"));
    QTest::keyClick(w.employee_box()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(prompts->shown.empty()) << prompts->last_text().toStdString();
    EXPECT_EQ(query_text(QStringLiteral("select LX || BC from kqdk where YGID=?"), {employee}), QStringLiteral("下班早班"));
    ASSERT_EQ(w.punch_list()->topLevelItemCount(), 1);
    EXPECT_EQ(w.punch_list()->topLevelItem(0)->text(1), QStringLiteral("李四"));

    w.employee_box()->setEditText(QStringLiteral("B99"));
    w.find_punching_employee();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("没有找到此编号的员工!"));
}

TEST_F(ClockInWindowTest, locked_employee_box_shows_the_operator)
{
    add_staff(QStringLiteral("A01"), QStringLiteral("李四"));
    g_operator_id = add_staff(QStringLiteral("A02"), QStringLiteral("王五"));
    write_ini(g_config_path, QStringLiteral("员工打卡设置"), QStringLiteral("打卡输入方式"), QStringLiteral("真"));
    g_settings[24] = QStringLiteral("真");
    ClockInWindow w;
    EXPECT_FALSE(w.employee_box()->isEnabled());
    EXPECT_FALSE(w.input_mode_box()->isEnabled());
    EXPECT_FALSE(w.input_mode_box()->isChecked());
    EXPECT_EQ(w.employee_box()->currentText(), QStringLiteral("王五"));
    EXPECT_EQ(w.employee_box()->currentData().toString(), g_operator_id);
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("员工打卡设置"), QStringLiteral("打卡输入方式")), QStringLiteral("假"));
}

TEST_F(ClockInWindowTest, a_settings_save_refreshes_the_open_clock)
{
    ClockInWindow clock;
    ASSERT_EQ(clock.shift_box()->count(), 1);
    AttendanceSettingsWindow settings;
    settings.run_attendance_settings_command(1);
    type_text(settings.name_box()->lineEdit(), QStringLiteral("晚班"));
    settings.from_box()->setText(QStringLiteral("18:00"));
    settings.to_box()->setText(QStringLiteral("22:00"));
    settings.third_box()->setText(QStringLiteral("5"));
    settings.run_attendance_settings_command(2);
    EXPECT_TRUE(prompts->shown.empty()) << prompts->last_text().toStdString();
    ASSERT_EQ(clock.shift_box()->count(), 2);
    EXPECT_EQ(clock.shift_box()->itemText(1), QStringLiteral("晚班"));
    EXPECT_EQ(clock.shift_list()->topLevelItem(1)->text(2), QStringLiteral("22:00"));

    prompts->accept();
    settings.run_attendance_settings_command(3);  // deletes the first row, 早班
    ASSERT_EQ(clock.shift_box()->count(), 1);
    EXPECT_EQ(clock.shift_box()->itemText(0), QStringLiteral("晚班"));
}

TEST_F(ClockInWindowTest, the_settings_button_checks_right_1141_silently)
{
    std::vector<QString> opened;
    register_window(QStringLiteral("AttendanceSettingsWindow"), [&](const WindowRequest& r) {
        opened.push_back(r.name);
        return nullptr;
    });
    ClockInWindow clock;
    g_operator_rights = QStringLiteral("#3101=1#");
    clock.open_attendance_settings();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(prompts->shown.empty());
    g_operator_rights = QStringLiteral("#3101=1#1141=1#");
    clock.open_attendance_settings();
    EXPECT_EQ(opened.size(), 1u);
}

} // namespace
