#pragma once
// The time clock without its window: shifts and their punch windows, lateness
// and early leave in whole minutes, the deduction brackets, and the storing of
// one punch in kqdk. Also the weekday text and the dot glyphs of the clock panel.

#include "app_frame/datetime.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

inline constexpr const char16_t* kOnDuty = u"上班";
inline constexpr const char16_t* kOffDuty = u"下班";

// A shift row of kqsz (LX '0') as stored.
struct Shift {
    QString id;
    QString name;   // MC
    QString start;  // RQ, "07:00"
    QString end;    // RQ1, "11:00"
    QString grace;  // YCSJ, minutes
};

// The shifts in the database's order; nothing after a failed query, which has
// shown the error box (kqsz, "数据查询出错啦！").
std::optional<std::vector<Shift>> load_shift_rows();
// The shift named so (the first such row); nothing when there is none.
std::optional<Shift> find_shift(const QString& name);

// The shift and punch type that fit a moment: the index of the last shift whose
// on-duty window (start .. start + grace) or else off-duty window (end - grace ..
// end) holds it, both bounds included; type 0 上班, 1 下班. Index -1 when none.
struct ShiftChoice {
    int shift = -1;
    int type = 0;
};
ShiftChoice preselect_shift(const std::vector<Shift>& shifts, const QDateTime& now);

// The moment of a time of day ("07:05") on a day ("2026-03-05").
DateTime time_on_day(const QString& day, const QString& time);

// Whole minutes (cut toward zero) by which a punch at that moment comes after
// the shift's start plus its grace on the day (negative when early enough); a
// punch while the night shift begun the day before is still on arrives for
// that one.
int late_minutes(const Shift& shift, const QString& day, DateTime punch);
// Whole minutes by which a punch leaves before the shift's end less its grace.
int early_minutes(const Shift& shift, const QString& day, DateTime punch);
// The end of the shift of a day that a punch leaves: that day at the end time,
// or the next day for a shift whose end is earlier than its start (a night
// shift), unless the punch comes before that day's shift has begun: it then
// leaves the shift begun the day before (a night shift ending on the day, a
// day shift left after midnight).
DateTime shift_end(const Shift& shift, const QString& day, DateTime punch);

// The moment a punch is measured at: the business date at the clock's time of
// day, or the next day when the clock has passed midnight on a business date
// that is the day before (the program left running overnight). Any other
// distance between the two keeps the business date.
DateTime punch_moment(DateTime now, DateTime business_date);

// A deduction bracket of kqsz (LX '1'): bounds in minutes, amount in yuan.
struct Bracket {
    double from = 0;
    double to = 0;
    double amount = 0;
};
// The brackets of a reason (迟到 or 早退) in the order of their lower bound;
// nothing after a failed query, which has shown the error box.
std::optional<std::vector<Bracket>> load_brackets(const QString& reason);
// The deduction of a number of minutes: minus the amount of the first bracket
// holding them, else of the last bracket passed, as text ("-20"); empty when the
// minutes are 0 or less or lie below every bracket.
QString bracket_deduction(int minutes, const std::vector<Bracket>& brackets);

enum class PunchResult { Stored, NoShift, NoEmployee, AlreadyPunched, Failed };

// One punch: the employee (ygsj ID as text), the chosen shift's name (empty:
// none chosen), the type 上班 or 下班, the moment of the punch and the business
// date of the program. The punch falls on the day of its moment
// (punch_moment): it is measured against that day's shift and stored on that
// day. Looks the shift's times up among the shifts given (the last of that
// name decides), takes the deduction of the brackets for the lateness or
// early leave and stores the row unless the employee already has that punch
// on that day. Shows the message of every
// refusal ("请选择班次!", "没有找到此编号的员工!", "此员工已打卡!") and the error
// box of every failed query or insert; nothing is stored then.
PunchResult record_punch(const QString& employee_id, const QString& shift_name, const QString& type,
                         const std::vector<Shift>& shifts, DateTime now, DateTime business_date);

// One punch of the day's list.
struct PunchLine {
    QString time;
    QString name;
    QString type;
    QString shift;
};
// The 上班 and 下班 punches of a day ("2026-03-05"), names looked up; nothing
// after a failed query (error box shown).
std::optional<std::vector<PunchLine>> punches_of_day(const QString& day);

// "星期" and the weekday: 一 .. 六 for Monday to Saturday, 七 for Sunday.
QString weekday_text(const QDate& date);

// The clock panel's glyphs: 0..9 the digits, 10 the colon, 11 the dash; each
// 5 dots wide and 7 high.
inline constexpr int kGlyphColon = 10;
inline constexpr int kGlyphDash = 11;
// True when the dot of glyph g in row r (0..6) and column k (1..5) is lit.
bool glyph_dot_lit(int glyph, int row, int column);
