/*
 * Converts between the program's DateTime (a day count from 1899-12-30 with the time of day as its
 * fraction) and Qt dates, and reads and writes the texts dates take: the stored form 2026-03-05
 * 09:30 and the 年月日 form. make_datetime builds every value and split, through datetime_to_qt,
 * takes it apart, so both keep the same range of 0100-01-01 to 9999-12-31. Outside it a value
 * becomes kZeroDate, or 0100-01-01 00:00 when read back. Text is read by the hand-written
 * stored-form reader first, then by two regular expressions. The current time comes from the
 * database when its switch asks for it, else from the local clock, both to the minute.
 */
#include "app_frame/datetime.h"

#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

constexpr qint64 kMsecPerDay = 24LL * 60 * 60 * 1000;

QDate epoch()
{
    return QDate(1899, 12, 30);
}

QDate zero_qdate()
{
    return QDate(100, 1, 1);
}

// Whole days and milliseconds into the day of a date-time, or false when it
// lies outside the dates the program knows.
bool split(DateTime value, qint64& days, qint64& msecs)
{
    if (!std::isfinite(value))
        return false;
    double whole = std::trunc(value);
    msecs = std::llround(std::fabs(value - whole) * kMsecPerDay);
    // Example: 2.9999999999 rounds to a full day of milliseconds and becomes day 3 at 00:00
    // instead of an invalid time.
    if (msecs >= kMsecPerDay) {  // rounded up to the next midnight
        msecs = 0;
        whole += 1;
    }
    // A value between -1 and 0 is a time on 1899-12-30 itself.
    days = static_cast<qint64>(whole);
    const QDate date = epoch().addDays(days);
    // The bounds match make_datetime's, so any value it returns splits back into the date it came
    // from.
    return date.isValid() && date >= zero_qdate() && date <= QDate(9999, 12, 31);
}

QString two_digits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The time read from the database, when the switch asks for it; empty otherwise
// or on any failure. Before the connection is open there is nothing to ask.
QString database_time_text()
{
    if (!g_database.is_open())
        return {};
    // The switch is the sysinfo row whose SZ field must read 真; any other value, or no row, uses
    // the local clock.
    QString condition = QStringLiteral("BH = '9997_61'");
    if (read_field_value(QStringLiteral("sysinfo"), QStringLiteral("SZ"), condition) != QStringLiteral("真"))
        return {};
    // SQLite has no now(): its local time to the minute serves.
    RecordSet rs;
    if (!rs.open(QStringLiteral("select strftime('%Y-%m-%d %H:%M','now','localtime') as s1 ")) || !rs.next())
        return {};
    return rs.text(QStringLiteral("s1"));
}

// The stored form "2026-03-05[ 09:30[:12]]" read by hand: the lists read three
// dates per row. Digits may go without their leading zeros, and "/" may
// stand for both "-" (2026/3/5 9:30). Fills the six parts; false for any
// other text.
bool parse_stored_form(const QString& text, int (&part)[6])
{
    const QChar* p = text.constData();
    const QChar* const end = p + text.size();
    const auto number = [&](int min_digits, int max_digits, int& out) {
        int n = 0;
        out = 0;
        while (p < end && n < max_digits && p->unicode() >= '0' && p->unicode() <= '9') {
            out = out * 10 + (p->unicode() - '0');
            ++p;
            ++n;
        }
        // Reading stops at max_digits, and a digit left right after that fails the part:
        // "20261-3-5" is rejected rather than read as year 2026.
        return n >= min_digits && !(p < end && p->unicode() >= '0' && p->unicode() <= '9');
    };
    const auto skip_blanks = [&] {
        const QChar* start = p;
        while (p < end && p->isSpace())
            ++p;
        return p != start;
    };
    const auto take = [&](char c) {
        if (p < end && p->unicode() == c) {
            ++p;
            return true;
        }
        return false;
    };
    std::fill(std::begin(part), std::end(part), 0);
    skip_blanks();
    if (!number(1, 4, part[0]))
        return false;
    char separator = 0;
    // Whichever of '-' or '/' follows the year must also follow the month, so "2026-3/5" fails.
    for (char c : {'-', '/'})
        if (!separator && take(c))
            separator = c;
    if (!separator || !number(1, 2, part[1]) || !take(separator) || !number(1, 2, part[2]))
        return false;
    const QChar* date_end = p;
    // Blanks followed by more text must be H:M with an optional :S. Blanks alone at the end are
    // trailing and go back to the date's end for the final skip. Hours and minutes are only
    // checked for range later, by QTime.
    if (skip_blanks() && p < end) {
        if (number(1, 2, part[3]) && take(':') && number(1, 2, part[4])) {
            if (take(':') && !number(1, 2, part[5]))
                return false;
        } else {
            return false;
        }
    } else {
        p = date_end;
    }
    skip_blanks();
    return p == end;
}

} // namespace

DateTime make_datetime(const QDate& date, const QTime& time)
{
    if (!date.isValid() || date < zero_qdate() || date > QDate(9999, 12, 31))
        return kZeroDate;
    const qint64 days = epoch().daysTo(date);
    const double fraction = (time.isValid() ? time.msecsSinceStartOfDay() : 0) / double(kMsecPerDay);
    // Negative days subtract the fraction, so 1899-12-29 06:00 is -1.25, the form split reads
    // back.
    return days >= 0 ? days + fraction : days - fraction;
}

DateTime datetime_from_qt(const QDateTime& value)
{
    return make_datetime(value.date(), value.time());
}

QDateTime datetime_to_qt(DateTime value)
{
    qint64 days = 0;
    qint64 msecs = 0;
    if (!split(value, days, msecs))
        return QDateTime(zero_qdate(), QTime(0, 0));
    return QDateTime(epoch().addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}

QDate datetime_date(DateTime value)
{
    return datetime_to_qt(value).date();
}

DateTime text_to_datetime(const QString& text)
{
    // 2026-03-05[ 09:30[:12]] (read by hand) or 2026年3月5日[9时[30分[12秒]]],
    // the latter also with a time of the stored form (2026年3月5日 9:30).
    static const QRegularExpression standard(QStringLiteral(
        R"(^\s*([0-9]{1,4})年([0-9]{1,2})月([0-9]{1,2})日\s*(?:([0-9]{1,2})时(?:([0-9]{1,2})分(?:([0-9]{1,2})秒)?)?)?\s*$)"));
    static const QRegularExpression standard_with_clock(QStringLiteral(
        R"(^\s*([0-9]{1,4})年([0-9]{1,2})月([0-9]{1,2})日\s*([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?\s*$)"));
    if (text.isEmpty())
        return kZeroDate;
    // A text in the stored form never falls through to the regular expressions: a bad date such as
    // 2026-02-30 gives kZeroDate at once.
    if (int part[6]; parse_stored_form(text, part)) {
        const QDate date(part[0], part[1], part[2]);
        const QTime time(part[3], part[4], part[5]);
        return date.isValid() && time.isValid() ? make_datetime(date, time) : kZeroDate;
    }
    QRegularExpressionMatch m = standard.match(text);
    if (!m.hasMatch())
        m = standard_with_clock.match(text);
    if (!m.hasMatch())
        return kZeroDate;
    // Parts left out capture nothing, and toInt gives 0 for them, so "2026年3月5日9时" is 09:00:00.
    const auto part = [&m](int i) { return m.captured(i).toInt(); };
    const QDate date(part(1), part(2), part(3));
    const QTime time(part(4), part(5), part(6));
    if (!date.isValid() || !time.isValid())
        return kZeroDate;
    return make_datetime(date, time);
}

QString standard_datetime_text(DateTime value)
{
    const QDateTime dt = datetime_to_qt(value);
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out = QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
    // Only the parts up to the last non-zero one are written, unpadded: 09:30:00 gives 9时30分,
    // 00:00:05 gives 0时0分5秒, and midnight adds nothing.
    if (t.second() != 0)
        out += QStringLiteral("%1时%2分%3秒").arg(t.hour()).arg(t.minute()).arg(t.second());
    else if (t.minute() != 0)
        out += QStringLiteral("%1时%2分").arg(t.hour()).arg(t.minute());
    else if (t.hour() != 0)
        out += QStringLiteral("%1时").arg(t.hour());
    return out;
}

DateTime current_datetime()
{
    DateTime now = text_to_datetime(database_time_text());
    if (now == kZeroDate) {
        const QDateTime clock = QDateTime::currentDateTime();
        // Seconds are dropped so the local time has the minute precision of the database's.
        now = make_datetime(clock.date(), QTime(clock.time().hour(), clock.time().minute()));
    }
    return now;
}

QDate business_day()
{
    const QDate day = datetime_date(g_business_date);
    // A business date of year 1900 or before, or an invalid one, counts as unset and today is
    // used.
    return day.isValid() && day.year() > 1900 ? day : QDate::currentDate();
}

QString date_to_text(DateTime value, int mode)
{
    QString suffix;
    // Mode 1 makes the end of a day (the date range dialog's upper bound) and mode 2 appends the
    // current time. Any other mode gives the date alone.
    if (mode == 1) {
        suffix = QStringLiteral(" 23:59");
    } else if (mode == 2) {
        const QTime now = datetime_to_qt(current_datetime()).time();
        suffix = QLatin1Char(' ') + two_digits(now.hour()) + QLatin1Char(':') + two_digits(now.minute());
    }
    const QDate d = datetime_date(value);
    // The year is not padded: a year below 1000 is written with fewer digits.
    return QString::number(d.year()) + QLatin1Char('-') + two_digits(d.month()) + QLatin1Char('-')
           + two_digits(d.day()) + suffix;
}

bool is_storable_datetime(DateTime value)
{
    const int year = datetime_date(value).year();
    // The lower bound is 1900, stricter than the 0100 lower bound make_datetime accepts.
    return value != kZeroDate && year >= 1900 && year <= 9999;
}

QString stored_date_text(const QString& typed, StoredDate form)
{
    const DateTime value = text_to_datetime(typed);
    // Text that is unreadable or outside 1900 to 9999 is kept exactly as typed.
    if (!is_storable_datetime(value))
        return typed;
    const QTime time = datetime_to_qt(value).time();
    // Seconds are never stored: StoredDate::Minute appends " HH:mm", any other form stores the
    // date alone.
    return date_to_text(value, 0)
           + (form == StoredDate::Minute ? QLatin1Char(' ') + two_digits(time.hour()) + QLatin1Char(':')
                                                + two_digits(time.minute())
                                         : QString());
}

bool is_empty_date_text(const QString& text)
{
    // Text made only of zeros, blanks, ':', '/' and '-', such as 0000-00-00 00:00, counts as no
    // date.
    static const QRegularExpression empty_date(QStringLiteral("^[0\\s:/-]*$"));
    return empty_date.match(text).hasMatch();
}

std::optional<QString> checked_date_text(const QString& typed, StoredDate form, const QString& caption, bool required)
{
    // An optional field left blank, or filled with zeros, is passed through unchanged and shows no
    // message.
    if (!required && is_empty_date_text(typed))
        return typed;
    if (!is_storable_datetime(text_to_datetime(typed))) {
        show_message(caption + QStringLiteral("错误，不能保存！"), QStringLiteral("错误"), PromptIcon::Critical);
        return std::nullopt;
    }
    return stored_date_text(typed, form);
}

QString repair_date_column_caption(const QString& column)
{
    if (column == QLatin1String("PGRQ"))
        return QStringLiteral("派工日期");
    if (column == QLatin1String("WGRQ"))
        return QStringLiteral("完工日期");
    if (column == QLatin1String("FJRQ"))
        return QStringLiteral("发件日期");
    if (column == QLatin1String("GJRQ"))
        return QStringLiteral("购买日期");
    if (column == QLatin1String("YYRQ"))
        return QStringLiteral("预约日期");
    // Any column code not listed above, including an unknown one, gets this caption.
    return QStringLiteral("接机日期");
}
