#pragma once
// Dates and times: the date-time value, its text forms, the present time.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

// Days since 1899-12-30, the fraction being the time of day. Before that day
// the whole days count back and the fraction still counts forward from
// midnight (-1.25 is 1899-12-29 06:00).
using DateTime = double;

// 1 January of the year 100: the earliest date-time, and what a text that is
// not a date converts to. Its standard text "100年1月1日" means no date.
inline constexpr DateTime kZeroDate = -657434.0;

DateTime make_datetime(const QDate& date, const QTime& time = QTime(0, 0));
DateTime datetime_from_qt(const QDateTime& value);
// The local date and time of a date-time, to the millisecond; a value outside
// 100-01-01 .. 9999-12-31 gives the zero date.
QDateTime datetime_to_qt(DateTime value);
QDate datetime_date(DateTime value);

// A stored date text ("2026-03-05", "2026-03-05 09:30", with or without
// seconds, leading zeros or with "/" between the date's parts) or a
// standard text ("2026年3月5日9时30分", "2026年3月5日 9:30"); anything else is the
// zero date.
DateTime text_to_datetime(const QString& text);

// The standard text: 2026年3月5日, then 9时, 9时30分 or 9时30分12秒 only as far
// as the time is not zero.
QString standard_datetime_text(DateTime value);

// The present local time to the minute. With the sysinfo switch 9997_61 set
// ("真") the database's local time is used; any failure falls back to the
// local clock.
DateTime current_datetime();

// "Today" for everything the program proposes, stamps or names: the business
// date chosen at login (g_business_date); the computer's date only while no
// business date is set (before login).
QDate business_day();

// The stored text of a date: year (as many digits as it has), two-digit month
// and day, "-" between; then for mode 1 " 23:59" (end of that day), for mode 2
// a blank and the present hour and minute; other modes the date only.
QString date_to_text(DateTime value, int mode);

// Whether a date-time can be stored: its year written with four digits, from
// 1900 on. A date before that ("226-3-5", 2026 with a digit dropped) is a typing
// error, never a shop's date.
bool is_storable_datetime(DateTime value);

// How a date column holds its dates: the day alone, or the day with the hour
// and minute.
enum class StoredDate { Day, Minute };

// The text a date box saves: every date the program reads ("2026-3-5 9:30",
// "2026年3月5日", "2026/03/05") in the one form every query compares,
// "2026-03-05 09:30" (Minute) or "2026-03-05" (Day); seconds are dropped. A
// text that is no date (empty, "0000-00-00 00:00", a typing error, a year
// before 1900) comes back unchanged; checked_date_text takes or refuses it.
QString stored_date_text(const QString& typed, StoredDate form);

// An empty date box: no text, or zeros and separators only ("0000-00-00 00:00").
bool is_empty_date_text(const QString& text);

// The text a date box saves, through stored_date_text, or nothing when the box
// holds text that is no date ("2026-02-30 10:00", a year before 1900): the box
// is refused with "<caption>错误，不能保存！" and the caller writes nothing. An
// empty box passes as typed unless a date is required. Every date box of every
// window saves through this.
std::optional<QString> checked_date_text(const QString& typed, StoredDate form, const QString& caption,
                                         bool required = false);

// The caption of a repair order's date column: PGRQ 派工日期, WGRQ 完工日期, FJRQ
// 发件日期, GJRQ 购买日期, YYRQ 预约日期; any other column (RQ) 接机日期.
QString repair_date_column_caption(const QString& column);
