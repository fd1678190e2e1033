#include "staff/clock_in_rules.h"

#include "app_frame/money.h"
#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "documents/named_records.h"
#include "storage/database.h"

#include <cmath>

namespace {

constexpr double kTolerance = 0.0000001;

// The grace as whole seconds, so a fractional grace still cuts whole minutes.
long long grace_seconds(const Shift& shift)
{
    return std::llround(text_to_number(shift.grace) * 60.0);
}

// Whole minutes (cut toward zero) from a moment plus some seconds to another
// moment; counted in seconds so that no rounding of the day fractions turns 15
// minutes into 14.
int minutes_after(DateTime from, long long extra_seconds, DateTime to)
{
    const long long seconds = std::llround((to - from) * 86400.0) - extra_seconds;
    return static_cast<int>(seconds / 60);
}

constexpr const char* kGlyphs[12][7] = {
    {"-XXX-", "XX-XX", "XX-XX", "XX-XX", "XX-XX", "XX-XX", "-XXX-"},
    {"--XX-", "-XXX-", "--XX-", "--XX-", "--XX-", "--XX-", "--XX-"},
    {"XXXX-", "---XX", "---XX", "-XXX-", "XX---", "XX---", "XXXXX"},
    {"XXXX-", "---XX", "---XX", "-XXX-", "---XX", "---XX", "XXXX-"},
    {"---XX", "--XXX", "-X-XX", "X--XX", "XXXXX", "---XX", "---XX"},
    {"XXXX-", "X----", "XXXX-", "---XX", "---XX", "---XX", "XXXX-"},
    {"-XXX-", "XX---", "XXXX-", "XX-XX", "XX-XX", "XX-XX", "-XXX-"},
    {"XXXXX", "---XX", "--XX-", "--XX-", "-XX--", "-XX--", "-XX--"},
    {"-XXX-", "XX-XX", "XX-XX", "-XXX-", "XX-XX", "XX-XX", "-XXX-"},
    {"-XXX-", "XX-XX", "XX-XX", "XX-XX", "-XXXX", "---XX", "-XXX-"},
    {"-----", "--X--", "--X--", "-----", "--X--", "--X--", "-----"},
    {"-----", "-----", "-----", "-XXX-", "-----", "-----", "-----"},
};

Shift shift_from(const RecordSet& rs)
{
    return {rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4)};
}

} // namespace

DateTime time_on_day(const QString& day, const QString& time)
{
    return text_to_datetime(day + QLatin1Char(' ') + time);
}

std::optional<std::vector<Shift>> load_shift_rows()
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID,MC,RQ,RQ1,YCSJ from kqsz where LX = '0'"))) {
        show_db_error(QStringLiteral("kqsz"), QStringLiteral("数据查询出错啦！"));
        return std::nullopt;
    }
    std::vector<Shift> shifts;
    while (rs.next())
        shifts.push_back(shift_from(rs));
    return shifts;
}

std::optional<Shift> find_shift(const QString& name)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID,MC,RQ,RQ1,YCSJ from kqsz where MC = ? and LX = '0' order by ID"), {name})) {
        show_db_error(QString(), QString());
        return std::nullopt;
    }
    if (!rs.next())
        return std::nullopt;
    return shift_from(rs);
}

ShiftChoice preselect_shift(const std::vector<Shift>& shifts, const QDateTime& now)
{
    ShiftChoice choice;
    const QString today = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    const DateTime moment = datetime_from_qt(now);
    for (int i = 0; i < static_cast<int>(shifts.size()); ++i) {
        const Shift& s = shifts[static_cast<size_t>(i)];
        const double grace = text_to_number(s.grace) / 1440.0;
        const DateTime start = time_on_day(today, s.start);
        const DateTime end = time_on_day(today, s.end);
        if (start - kTolerance <= moment && moment <= start + grace + kTolerance)
            choice = {i, 0};
        else if (end - grace - kTolerance <= moment && moment <= end + kTolerance)
            choice = {i, 1};
    }
    return choice;
}

namespace {

// The end of the shift begun on a day: the next day for a night shift (an end
// earlier than its start).
DateTime end_of_shift_begun(const Shift& shift, const QString& day)
{
    const DateTime start = time_on_day(day, shift.start);
    const DateTime end = time_on_day(day, shift.end);
    if (start == kZeroDate || end == kZeroDate || end >= start)
        return end;
    return datetime_from_qt(datetime_to_qt(end).addDays(1));
}

QString day_before(const QString& day)
{
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? date.addDays(-1).toString(QStringLiteral("yyyy-MM-dd")) : day;
}

} // namespace

int late_minutes(const Shift& shift, const QString& day, DateTime punch)
{
    // A night shift begun the evening before is still on: the arrival is for it.
    const QString before = day_before(day);
    const DateTime previous_end = end_of_shift_begun(shift, before);
    const bool previous = previous_end != kZeroDate && punch < previous_end && before != day;
    return minutes_after(time_on_day(previous ? before : day, shift.start), grace_seconds(shift), punch);
}

int early_minutes(const Shift& shift, const QString& day, DateTime punch)
{
    return minutes_after(punch, grace_seconds(shift), shift_end(shift, day, punch));
}

DateTime shift_end(const Shift& shift, const QString& day, DateTime punch)
{
    const DateTime start = time_on_day(day, shift.start);
    if (start == kZeroDate)
        return time_on_day(day, shift.end);
    // Leaving before the day's shift has begun leaves the one begun the day
    // before: a night shift ending that morning, or a day past midnight.
    return end_of_shift_begun(shift, punch < start ? day_before(day) : day);
}

DateTime punch_moment(DateTime now, DateTime business_date)
{
    const QDateTime clock = datetime_to_qt(now);
    QDate day = datetime_date(business_date);
    if (clock.date() == day.addDays(1))
        day = clock.date();
    return make_datetime(day, clock.time());
}

std::optional<std::vector<Bracket>> load_brackets(const QString& reason)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select RQ,RQ1,YCSJ from kqsz where LX = '1' and MC = ? order by RQ"), {reason})) {
        show_db_error(QStringLiteral("kqsz"), QStringLiteral("数据查询出错啦！"));
        return std::nullopt;
    }
    std::vector<Bracket> brackets;
    while (rs.next())
        brackets.push_back({text_to_number(rs.text(0)), text_to_number(rs.text(1)), text_to_number(rs.text(2))});
    return brackets;
}

QString bracket_deduction(int minutes, const std::vector<Bracket>& brackets)
{
    QString deduction;
    const double l = minutes;
    for (const Bracket& b : brackets) {
        if (l <= kTolerance)
            break;
        if (b.from - kTolerance <= l && l <= b.to + kTolerance) {
            deduction = plain_number_text(-b.amount);
            break;
        }
        if (l > b.to + kTolerance)
            deduction = plain_number_text(-b.amount);
    }
    return deduction;
}

PunchResult record_punch(const QString& employee_id, const QString& shift_name, const QString& type,
                         const std::vector<Shift>& shifts, DateTime now, DateTime business_date)
{
    if (shift_name.isEmpty()) {
        show_message(QStringLiteral("请选择班次!"));
        return PunchResult::NoShift;
    }
    // The punch is measured on, and filed under, the day it falls on.
    const bool on_duty = type == QString::fromUtf16(kOnDuty);
    const DateTime punch = punch_moment(now, business_date);
    const QString day = date_to_text(punch, 0);
    QString deduction;
    for (const Shift& s : shifts) {
        if (s.name != shift_name)
            continue;
        const auto brackets = load_brackets(on_duty ? QStringLiteral("迟到") : QStringLiteral("早退"));
        if (!brackets)
            return PunchResult::Failed;
        deduction = bracket_deduction(on_duty ? late_minutes(s, day, punch) : early_minutes(s, day, punch), *brackets);
    }
    if (text_to_number(employee_id) <= 0) {
        show_message(QStringLiteral("没有找到此编号的员工!"));
        return PunchResult::NoEmployee;
    }
    const QTime time = datetime_to_qt(now).time();
    const FieldValues values{{QStringLiteral("YGID"), employee_id},
                             {QStringLiteral("RQ"), day},
                             {QStringLiteral("LX"), type},
                             {QStringLiteral("SJ"), time.toString(QStringLiteral("HH:mm"))},
                             {QStringLiteral("BC"), shift_name},
                             {QStringLiteral("JE"), deduction}};
    // Another computer may punch the same card meanwhile: the test and the
    // punch are one write.
    bool punched_before = false;
    const bool stored = run_checked_transaction(QStringLiteral("kqdk"), QStringLiteral("数据新增出错啦！"), [&] {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select ID from kqdk where LX=? and BC=? and RQ=? and YGID=?"),
                     {type, shift_name, day, employee_id}))
            return show_db_error(QStringLiteral("kqdk"), QStringLiteral("数据查询失败！"));
        if (rs.next() && !rs.text(0).isEmpty()) {
            punched_before = true;
            show_message(QStringLiteral("此员工已打卡!"));
            return false;
        }
        rs.close();
        return named_record_exists(QStringLiteral("ygsj"), employee_id, QStringLiteral("员工"))
               && save_record(QStringLiteral("kqdk"), values, QString());
    });
    if (stored)
        return PunchResult::Stored;
    return punched_before ? PunchResult::AlreadyPunched : PunchResult::Failed;
}

std::optional<std::vector<PunchLine>> punches_of_day(const QString& day)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select k.SJ,y.MC,k.LX,k.BC from kqdk k left join ygsj y on y.ID = k.YGID "
                                "where k.RQ = ? and (k.LX = '上班' or k.LX = '下班') order by k.ID"),
                 {day})) {
        show_db_error(QStringLiteral("kqdk"), QStringLiteral("数据查询出错啦！"));
        return std::nullopt;
    }
    std::vector<PunchLine> lines;
    while (rs.next())
        lines.push_back({rs.text(0), rs.text(1), rs.text(2), rs.text(3)});
    return lines;
}

QString weekday_text(const QDate& date)
{
    static const QString kDays = QStringLiteral("一二三四五六七");
    const int day = date.isValid() ? date.dayOfWeek() : 1;  // 1 Monday .. 7 Sunday
    return QStringLiteral("星期") + kDays.at(day - 1);
}

bool glyph_dot_lit(int glyph, int row, int column)
{
    if (glyph < 0 || glyph > 11 || row < 0 || row > 6 || column < 1 || column > 5)
        return false;
    return kGlyphs[glyph][row][column - 1] == 'X';
}
