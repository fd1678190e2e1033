/*
 * Turns the shift rows and deduction rows of kqsz into the time clock's decisions, and stores
 * punches in kqdk. Every timing question goes through nearest_shift_occurrence, which places a
 * moment against the nearest start or end of a shift built by shift_span from read_shift_time.
 * late_minutes, early_minutes, preselect_shift, filed_punch_moment and record_punch all measure
 * through it, so they agree on the day a punch belongs to. record_punch prices the lateness with
 * load_brackets and bracket_deduction and writes inside one checked transaction. punches_of_day
 * reads kqdk back through filed_punch_moment to list the punches of a day.
 */
#include "staff/clock_in_rules.h"

#include "app_frame/money.h"
#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "documents/named_records.h"
#include "storage/database.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Slack for comparing whole minutes with bracket bounds that are held as doubles, so that a bound
// that was meant to be whole still counts as reached.
constexpr double kTolerance = 0.0000001;

// The grace as whole seconds, so a fractional grace still cuts whole minutes.
long long grace_seconds(const Shift& shift)
{
    // Rounded to the nearest second: a grace read as 2.5 gives 150 seconds, so a punch 2 minutes
    // 40 seconds after the start is 10 seconds past it.
    return std::llround(text_to_number(shift.grace) * 60.0);
}

// Indexed by glyph, row (0..6) and character (0..4 here, columns 1..5 in glyph_dot_lit); an 'X' is
// a lit dot and any other character is an unlit one.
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

// Reads the five columns in the order that both load_shift_rows and find_shift select them (ID,
// MC, RQ, RQ1, YCSJ); those queries must keep this order.
Shift shift_from(const RecordSet& rs)
{
    return {rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4)};
}

} // namespace

DateTime time_on_day(const QString& day, const QString& time)
{
    return text_to_datetime(day + QLatin1Char(' ') + time);
}

// Only LX '0' rows are shifts; the brackets share kqsz as LX '1' rows. A failed query yields
// nothing rather than an empty list, so callers can tell "no shifts" from "could not read".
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
    // Ordered by ID, so the first row by ID order wins among rows of one name. A failed query also
    // returns nothing, and ShiftsByName then keeps that as a missing shift.
    if (!rs.open(QStringLiteral("select ID,MC,RQ,RQ1,YCSJ from kqsz where MC = ? and LX = '0' order by ID"), {name})) {
        show_db_error(QString(), QString());
        return std::nullopt;
    }
    if (!rs.next())
        return std::nullopt;
    return shift_from(rs);
}

std::optional<int> read_shift_time(const QString& text)
{
    static const QRegularExpression time(QStringLiteral(R"(^([0-9]{1,2}):([0-9]{2})$)"));
    const QRegularExpressionMatch m = time.match(text.normalized(QString::NormalizationForm_KC).trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const int hours = m.captured(1).toInt();
    const int minutes = m.captured(2).toInt();
    // The pattern already limits minutes to two digits and hours to one or two. This check rejects
    // minutes 60..99, hours past 24 and any 24 other than "24:00": "7:05" gives 425, "24:00" gives
    // 1440, and "24:30" and "7:5" give nothing.
    if (minutes > 59 || hours > 24 || (hours == 24 && minutes != 0))
        return std::nullopt;
    return hours * 60 + minutes;
}

QString shift_time_text(int minutes)
{
    // Both parts are zero-padded to two digits, so 425 gives "07:05".
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

namespace {

constexpr long long kDaySeconds = 86400;

// A shift's start after midnight and its length, in seconds; nothing when a
// time is not a time. A start of "24:00" is the next day's 00:00; an end not
// after the start is on the next day.
struct ShiftSpan {
    long long start = 0;
    long long length = 0;
};
std::optional<ShiftSpan> shift_span(const Shift& shift)
{
    const auto start = read_shift_time(shift.start);
    const auto end = read_shift_time(shift.end);
    if (!start || !end)
        return std::nullopt;
    // Taking the start modulo 1440 turns "24:00" into 00:00, so every span starts inside its own
    // day.
    const int from = *start % 1440;
    // An end that is not after the start wraps to the next day. 22:00 to 06:00 gives 360 + 1440 -
    // 1320 = 480 minutes. An end equal to the start gives a full 1440-minute shift. An end of
    // "24:00" after 08:00 gives 960.
    const int length = *end > from ? *end - from : *end + 1440 - from;
    return ShiftSpan{from * 60LL, length * 60LL};
}

} // namespace

std::optional<ShiftOccurrence> nearest_shift_occurrence(const Shift& shift, bool on_duty, DateTime moment)
{
    const auto span = shift_span(shift);
    const QDateTime at = datetime_to_qt(moment);
    if (!span || !at.isValid())
        return std::nullopt;
    // Seconds after the moment's midnight; the shifts begun from two days
    // before to the day after hold the nearest start and the nearest end.
    const long long now = std::llround(at.time().msecsSinceStartOfDay() / 1000.0);
    std::optional<ShiftOccurrence> best;
    // Take a shift at 23:50 and a punch at 00:03. Day -1 gives 780 seconds and day 0 gives -85620,
    // so the punch is 13 minutes late for the shift begun the day before. Day -2 matters for ends.
    // With 23:00 to 23:00, an off-duty punch at 00:30 lies 5400 seconds after the end of the shift
    // begun two days earlier.
    for (int day = -2; day <= 1; ++day) {
        const long long begin = day * kDaySeconds + span->start;
        // Positive seconds mean after the start or end and negative mean before it; late_minutes,
        // early_minutes and preselect_shift read the sign this way.
        const long long seconds = now - (on_duty ? begin : begin + span->length);
        const bool nearer = !best || std::llabs(seconds) < std::llabs(best->seconds)
                            // As far from both: not late, not early.
                            || (std::llabs(seconds) == std::llabs(best->seconds) && (on_duty ? seconds < 0 : seconds > 0));
        if (nearer)
            best = ShiftOccurrence{at.date().addDays(day), seconds};
    }
    return best;
}

const Shift* ShiftsByName::find(const QString& name)
{
    // Each name is looked up once per ShiftsByName. Whatever find_shift returned is kept,
    // including nothing after a failed query, so a name without a shift costs one query and shows
    // at most one error box.
    auto it = shifts_.find(name);
    if (it == shifts_.end())
        it = shifts_.insert(name, find_shift(name));
    return it.value() ? &*it.value() : nullptr;
}

ShiftChoice preselect_shift(const std::vector<Shift>& shifts, const QDateTime& now)
{
    ShiftChoice choice;
    const DateTime moment = datetime_from_qt(now);
    // Every shift is tested and a later fit overwrites an earlier one. Within one shift the
    // on-duty window is tried first. Take start 08:00, grace 10 and now 08:04: the start seconds
    // are 240, which lies in 0..600, so the choice is that shift with type 0.
    for (int i = 0; i < static_cast<int>(shifts.size()); ++i) {
        const Shift& s = shifts[static_cast<size_t>(i)];
        const long long grace = grace_seconds(s);
        const auto start = nearest_shift_occurrence(s, true, moment);
        const auto end = nearest_shift_occurrence(s, false, moment);
        if (start && start->seconds >= 0 && start->seconds <= grace)
            choice = {i, 0};
        else if (end && end->seconds <= 0 && end->seconds >= -grace)
            choice = {i, 1};
    }
    return choice;
}

int late_minutes(const Shift& shift, DateTime punch)
{
    const auto occurrence = nearest_shift_occurrence(shift, true, punch);
    // Seconds past the start, less the grace, are divided with truncation toward zero. Start
    // 08:00, grace 5 and a punch at 08:12:30 give (750 - 300) / 60 = 7. A punch at 07:58 gives
    // (-120 - 300) / 60 = -7.
    return occurrence ? static_cast<int>((occurrence->seconds - grace_seconds(shift)) / 60) : 0;
}

int early_minutes(const Shift& shift, DateTime punch)
{
    const auto occurrence = nearest_shift_occurrence(shift, false, punch);
    // The sign is turned so that leaving before the end counts up: end 17:00, grace 5 and a punch
    // at 16:40 give (1200 - 300) / 60 = 15.
    return occurrence ? static_cast<int>((-occurrence->seconds - grace_seconds(shift)) / 60) : 0;
}

DateTime filed_punch_moment(const Shift& shift, bool on_duty, const QString& day, const QString& time)
{
    const QDate filed = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    // The days from one before to two after are tried in that order, and the first one whose
    // nearest occurrence begins on the filed day is kept. Take a 00:00 shift and an arrival filed
    // on day D at 23:56. On D-1, the nearest start is 00:00 of D, 240 seconds ahead, so the moment
    // D-1 23:56 is returned. An unreadable day skips the loop.
    for (int offset = -1; filed.isValid() && offset <= 2; ++offset) {
        const DateTime moment = time_on_day(filed.addDays(offset).toString(QStringLiteral("yyyy-MM-dd")), time);
        const auto occurrence = nearest_shift_occurrence(shift, on_duty, moment);
        if (occurrence && occurrence->day == filed)
            return moment;
    }
    return time_on_day(day, time);
}

DateTime punch_moment(DateTime now, DateTime business_date)
{
    const QDateTime clock = datetime_to_qt(now);
    QDate day = datetime_date(business_date);
    // Only a clock exactly one day after the business date moves the day. The clock's time of day
    // is kept either way, so a business date set several days back still files punches on that
    // date.
    if (clock.date() == day.addDays(1))
        day = clock.date();
    return make_datetime(day, clock.time());
}

std::optional<std::vector<Bracket>> load_brackets(const QString& reason)
{
    RecordSet rs;
    // The brackets are LX '1' rows named by reason. bracket_deduction relies on this order by RQ
    // when it keeps the last bracket passed.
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
    // Take brackets {1..10: 20} and {11..30: 50}. A lateness of 15 minutes passes the first
    // ("-20") and is held by the second, giving "-50". A lateness of 45 passes both and keeps
    // "-50". Zero or fewer minutes stop at once with empty text. A gap between brackets keeps the
    // amount of the last bracket passed.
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
    // The shift name is checked before anything is read. The employee is checked only after the
    // brackets, so a missing shift, a failed bracket query and an unknown employee are refused in
    // that order.
    if (shift_name.isEmpty()) {
        show_message(QStringLiteral("请选择班次!"));
        return PunchResult::NoShift;
    }
    // The punch is measured against the nearest start or end of its shift and
    // filed under the day that shift begins.
    const bool on_duty = type == QString::fromUtf16(kOnDuty);
    const DateTime punch = punch_moment(now, business_date);
    QString day = date_to_text(punch, 0);
    QString deduction;
    // Every shift of the chosen name runs the body and reloads the brackets, so the last of that
    // name decides the day and the deduction. When no shift in the list has the name, the punch
    // stays on the day of its moment with no deduction.
    for (const Shift& s : shifts) {
        if (s.name != shift_name)
            continue;
        const auto brackets = load_brackets(on_duty ? QStringLiteral("迟到") : QStringLiteral("早退"));
        if (!brackets)
            return PunchResult::Failed;
        const auto occurrence = nearest_shift_occurrence(s, on_duty, punch);
        // A shift whose times are not times files the punch on the day of its moment. late_minutes
        // and early_minutes then give 0, which bracket_deduction turns into empty text.
        day = occurrence ? occurrence->day.toString(QStringLiteral("yyyy-MM-dd")) : date_to_text(punch, 0);
        deduction = bracket_deduction(on_duty ? late_minutes(s, punch) : early_minutes(s, punch), *brackets);
    }
    if (!is_record_id(employee_id)) {
        show_message(QStringLiteral("没有找到此编号的员工!"));
        return PunchResult::NoEmployee;
    }
    // The stored time is the clock's time of day. punch_moment keeps that time, and only its day
    // may differ.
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
    // A false from the lambda ends the transaction without storing. punched_before tells the
    // duplicate refusal apart from a failed query or insert, since all of them leave stored false.
    const bool stored = run_checked_transaction(QStringLiteral("kqdk"), QStringLiteral("数据新增出错啦！"), [&] {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select ID from kqdk where LX=? and BC=? and RQ=? and YGID=?"),
                     {type, shift_name, day, employee_id}))
            return show_db_error(QStringLiteral("kqdk"), QStringLiteral("数据查询失败！"));
        // The duplicate test uses the filed day. Two arrivals for a 00:00 shift, one at 23:58 and
        // one just after midnight, are both filed on the shift's day and so still meet.
        if (rs.next() && !rs.text(0).isEmpty()) {
            punched_before = true;
            show_message(QStringLiteral("此员工已打卡!"));
            return false;
        }
        rs.close();
        // The insert runs only when named_record_exists passes for the employee in ygsj, inside
        // the same transaction as the test.
        return named_record_exists(QStringLiteral("ygsj"), employee_id, QStringLiteral("员工"))
               && save_record(QStringLiteral("kqdk"), values, QString());
    });
    if (stored)
        return PunchResult::Stored;
    return punched_before ? PunchResult::AlreadyPunched : PunchResult::Failed;
}

std::optional<std::vector<PunchLine>> punches_of_day(const QString& day)
{
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    // The query reads the filed days from the day before to the day after, because a punch made on
    // the day may be filed on either neighbour. An unreadable day leaves both bounds at the day
    // itself.
    const auto near = [&](int days) {
        return date.isValid() ? date.addDays(days).toString(QStringLiteral("yyyy-MM-dd")) : day;
    };
    RecordSet rs;
    if (!rs.open(QStringLiteral("select k.SJ,y.MC,k.LX,k.BC,k.RQ from kqdk k left join ygsj y on y.ID = k.YGID "
                                "where k.RQ >= ? and k.RQ <= ? and (k.LX = '上班' or k.LX = '下班') order by k.ID"),
                 {near(-1), near(1)})) {
        show_db_error(QStringLiteral("kqdk"), QStringLiteral("数据查询出错啦！"));
        return std::nullopt;
    }
    // Caches the lookup of each shift name for this call, so a day with many punches of one shift
    // queries kqsz only once for it.
    ShiftsByName shifts;
    std::vector<PunchLine> lines;
    while (rs.next()) {
        const PunchLine line{rs.text(0), rs.text(1), rs.text(2), rs.text(3)};
        const QString filed = rs.text(4);
        const Shift* shift = shifts.find(line.shift);
        // Recomputes each punch's moment from its filed day and time, and keeps the punch when
        // that moment's date is the day. A 23:56 arrival for a 00:00 shift is filed on D+1 but has
        // its moment on D, so it is listed for D and not for D+1. Without a shift of that name,
        // only the filed day counts.
        const bool made_that_day =
            shift ? date_to_text(filed_punch_moment(*shift, line.type == QString::fromUtf16(kOnDuty), filed, line.time),
                                 0) == day
                  : filed == day;
        if (made_that_day)
            lines.push_back(line);
    }
    return lines;
}

QString weekday_text(const QDate& date)
{
    static const QString kDays = QStringLiteral("一二三四五六七");
    // An invalid date is shown as Monday. dayOfWeek's 1..7 index the seven characters from 0.
    const int day = date.isValid() ? date.dayOfWeek() : 1;  // 1 Monday .. 7 Sunday
    return QStringLiteral("星期") + kDays.at(day - 1);
}

bool glyph_dot_lit(int glyph, int row, int column)
{
    // Glyphs and dots out of range are unlit. So a character without a digit value (digitValue -1)
    // draws as a blank glyph in draw_number.
    if (glyph < 0 || glyph > 11 || row < 0 || row > 6 || column < 1 || column > 5)
        return false;
    return kGlyphs[glyph][row][column - 1] == 'X';
}
