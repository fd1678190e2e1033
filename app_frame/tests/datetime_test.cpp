/*
 * Tests the date-time helpers, in which a DateTime is a count of days from 1899-12-30 and the
 * fraction of a day is the time of day. The tests check how a value becomes text in the numbered
 * modes and in the standard Chinese form, and how text is parsed back, with invalid input giving
 * kZeroDate. They check how typed dates are normalised for storage and how the day count maps to
 * calendar values. The CurrentTime fixture checks that current_datetime reads the local clock or
 * the database clock, depending on a sysinfo switch row.
 */
#include "app_frame/datetime.h"
#include "app_frame/tests/support/test_support.h"
#include "storage/database.h"

#include <gtest/gtest.h>

namespace {

// Builds a DateTime from calendar parts, with the time defaulting to midnight, so each case reads
// as a plain date.
DateTime at(int y, int m, int d, int h = 0, int min = 0, int s = 0)
{
    return make_datetime(QDate(y, m, d), QTime(h, min, s));
}

// The local clock's time to the minute, as a date-time.
DateTime clock_minute()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Seconds and milliseconds are dropped, so two reads taken within the same minute compare
    // equal to a minute-truncated current_datetime.
    return make_datetime(now.date(), QTime(now.time().hour(), now.time().minute()));
}

} // namespace

// Mode 0 keeps only the date and drops any time. Mode 1 appends 23:59 whatever the stored time is.
// An unknown mode such as 7 falls back to the date only. Years below 1000 are not zero-padded, and
// kZeroDate prints as 100-01-01.
TEST(DateText, date_to_text_modes)
{
    struct Case {
        DateTime value;
        int mode;
        const char* text;
    } cases[] = {
        {at(2026, 3, 5), 0, "2026-03-05"},
        {at(2026, 3, 5, 9, 30), 0, "2026-03-05"},
        {at(2026, 3, 5), 1, "2026-03-05 23:59"},
        {at(2026, 3, 5, 17, 5), 1, "2026-03-05 23:59"},
        {at(2026, 3, 5), 7, "2026-03-05"},
        {at(999, 1, 2), 0, "999-01-02"},
        {kZeroDate, 0, "100-01-01"},
        {kZeroDate, 1, "100-01-01 23:59"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(date_to_text(c.value, c.mode), QString::fromUtf8(c.text)) << c.text;
}

TEST(DateText, mode_2_takes_the_present_time_not_the_dates)
{
    // The clock is read before and after the call, so that a minute boundary passing during the
    // call still matches one of the two expected texts.
    const DateTime before = clock_minute();
    const QString text = date_to_text(at(2026, 3, 5, 1, 2), 2);
    const DateTime after = clock_minute();
    const auto expected = [](DateTime now) {
        return QStringLiteral("2026-03-05 ") + datetime_to_qt(now).time().toString(QStringLiteral("HH:mm"));
    };
    EXPECT_TRUE(text == expected(before) || text == expected(after)) << text.toStdString();
}

// Hours, minutes and seconds are shown only up to the last nonzero part. A zero hour is still
// written when a later part is not zero, as in 0时5分.
TEST(DateText, standard_text_shows_time_only_as_far_as_it_is_not_zero)
{
    struct Case {
        DateTime value;
        const char* text;
    } cases[] = {
        {at(2026, 3, 5), "2026年3月5日"},
        {at(2026, 3, 5, 9), "2026年3月5日9时"},
        {at(2026, 3, 5, 9, 30), "2026年3月5日9时30分"},
        {at(2026, 3, 5, 9, 30, 12), "2026年3月5日9时30分12秒"},
        {at(2026, 3, 5, 0, 5), "2026年3月5日0时5分"},
        {at(2026, 3, 5, 0, 0, 12), "2026年3月5日0时0分12秒"},
        {at(2026, 12, 31, 23, 59, 59), "2026年12月31日23时59分59秒"},
        {kZeroDate, "100年1月1日"},
        {at(1899, 12, 29, 6), "1899年12月29日6时"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(standard_datetime_text(c.value), QString::fromUtf8(c.text)) << c.text;
}

// Parsing accepts yyyy-MM-dd with an optional time, unpadded parts, and the standard Chinese form.
// Empty text, words, Feb 30, hour 25 and trailing junk all give kZeroDate, which prints as
// 100年1月1日.
TEST(DateText, stored_and_standard_texts_convert_back)
{
    struct Case {
        const char* text;
        const char* standard;
    } cases[] = {
        {"2026-03-05", "2026年3月5日"},
        {"2026-03-05 09:30", "2026年3月5日9时30分"},
        {"2026-03-05 09:30:12", "2026年3月5日9时30分12秒"},
        {"2026-3-5", "2026年3月5日"},
        {"2026年3月5日9时30分", "2026年3月5日9时30分"},
        {"100年1月1日", "100年1月1日"},
        {"", "100年1月1日"},
        {"abc", "100年1月1日"},
        {"2026-02-30", "100年1月1日"},
        {"2026-03-05 25:00", "100年1月1日"},
        {"2026-03-05abc", "100年1月1日"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(standard_datetime_text(text_to_datetime(QString::fromUtf8(c.text))), QString::fromUtf8(c.standard))
            << c.text;
    EXPECT_EQ(text_to_datetime(QStringLiteral("garbage")), kZeroDate);
}

// Separators -, / and 年月日, and surrounding blanks, are all normalised to zero-padded text. Minute
// keeps hours and minutes and drops seconds, so 09:30:45 becomes 09:30. Day keeps only the date.
TEST(DateText, a_typed_date_is_saved_in_the_form_every_query_compares)
{
    struct Case {
        const char* typed;
        StoredDate form;
        const char* stored;
    } cases[] = {
        {"2026-3-5 9:30", StoredDate::Minute, "2026-03-05 09:30"},
        {"2026年3月5日", StoredDate::Minute, "2026-03-05 00:00"},
        {"2026年3月5日9时30分", StoredDate::Minute, "2026-03-05 09:30"},
        {"2026年3月5日 9:30", StoredDate::Minute, "2026-03-05 09:30"},
        {"2026/03/05", StoredDate::Minute, "2026-03-05 00:00"},
        {"2026/3/5 09:30:45", StoredDate::Minute, "2026-03-05 09:30"},
        {" 2026-03-05 09:30 ", StoredDate::Minute, "2026-03-05 09:30"},
        {"2026-3-5 9:30", StoredDate::Day, "2026-03-05"},
        {"2026年3月5日", StoredDate::Day, "2026-03-05"},
        // No date: left as typed for checked_date_text to take or refuse.
        {"0000-00-00 00:00", StoredDate::Minute, "0000-00-00 00:00"},
        {"", StoredDate::Minute, ""},
        {"2026-13-45 99:99", StoredDate::Minute, "2026-13-45 99:99"},
        {"2026/03-05", StoredDate::Minute, "2026/03-05"},
        {"明天", StoredDate::Day, "明天"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stored_date_text(QString::fromUtf8(c.typed), c.form), QString::fromUtf8(c.stored)) << c.typed;
}

// Worked values: 1900-01-01 12:00 is 2 whole days past the base plus half a day, so 2.5. For
// -1.25, the whole part goes one day back to 12-29 while the 0.25 fraction adds 06:00 forward.
TEST(DateText, days_count_from_1899_12_30)
{
    EXPECT_EQ(at(1899, 12, 30), 0.0);
    EXPECT_EQ(at(1900, 1, 1, 12), 2.5);
    EXPECT_EQ(at(1899, 12, 29, 6), -1.25);  // days back, time forward
    EXPECT_EQ(at(100, 1, 1), kZeroDate);
    EXPECT_EQ(datetime_to_qt(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
    EXPECT_EQ(datetime_to_qt(at(2026, 3, 5, 9, 30)), QDateTime(QDate(2026, 3, 5), QTime(9, 30)));
    // A hair before midnight reads as the next day, not 23:59:59.
    EXPECT_EQ(datetime_to_qt(at(2026, 3, 6) - 1e-10), QDateTime(QDate(2026, 3, 6), QTime(0, 0)));
    // A value five days before kZeroDate still reads as 100-01-01.
    EXPECT_EQ(datetime_date(kZeroDate - 5), QDate(100, 1, 1));
}

// The switch is the sysinfo row with BH 9997_61. Any earlier row is deleted first so that at most
// one exists, and a null value leaves the row missing.
class CurrentTime : public KorvelTest {
protected:
    void set_switch(const QString& value)
    {
        ASSERT_TRUE(g_database.execute(QStringLiteral("delete from sysinfo where BH='9997_61'")));
        if (!value.isNull()) {
            ASSERT_TRUE(g_database.execute(QStringLiteral("insert into sysinfo (BH, MC, SZ) values ('9997_61', ?, ?)"),
                                           {QStringLiteral("使用数据库时间"), value}));
        }
    }

    // Whichever clock is used, the result must match the local clock's minute, carry zero seconds,
    // and raise no prompt.
    void expect_now_to_the_minute()
    {
        const DateTime before = clock_minute();
        const DateTime now = current_datetime();
        const DateTime after = clock_minute();
        EXPECT_TRUE(now == before || now == after) << standard_datetime_text(now).toStdString();
        EXPECT_EQ(datetime_to_qt(now).time().second(), 0);
        EXPECT_TRUE(prompts->shown.empty()) << prompts->last_text().toStdString();
    }
};

// Both a missing row and the value 假 select the local clock.
TEST_F(CurrentTime, switch_off_or_missing_reads_the_local_clock)
{
    set_switch(QString());
    expect_now_to_the_minute();
    set_switch(QStringLiteral("假"));
    expect_now_to_the_minute();
}

TEST_F(CurrentTime, switch_on_reads_the_database_time_to_the_minute)
{
    // With 真 the database time is read, and the same checks require it to be truncated to the
    // minute and to agree with the local clock's minute.
    set_switch(QStringLiteral("真"));
    expect_now_to_the_minute();
}
