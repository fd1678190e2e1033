#pragma once
// The time clock without its window: shifts and their punch windows, lateness
// and early leave in whole minutes, the deduction brackets, and the storing of
// one punch in kqdk. Also the weekday text and the dot glyphs of the clock panel.

#include "app_frame/datetime.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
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
// The shifts by name, each looked up once (find_shift); a missing shift is
// remembered as missing. A shift found holds until the next find.
class ShiftsByName {
public:
    const Shift* find(const QString& name);

private:
    QHash<QString, std::optional<Shift>> shifts_;
};

// A shift's time of day as minutes after midnight: hours and minutes joined by
// a colon ("7:05", "07:05"), full-width characters (the input method's "："
// and digits) read as their plain forms, blanks around ignored; "24:00" is the
// end of the day (1440). Nothing for any other text.
std::optional<int> read_shift_time(const QString& text);
// A time of day as stored: two-digit hours, ":" and two-digit minutes
// ("07:05"; 1440 gives "24:00").
QString shift_time_text(int minutes);

// The shift and punch type that fit a moment: the index of the last shift whose
// on-duty window (start .. start + grace) or else off-duty window (end - grace ..
// end) holds it, both bounds included, each window around the start or end
// nearest to the moment (a window may reach over midnight); type 0 上班, 1 下班.
// Index -1 when none.
struct ShiftChoice {
    int shift = -1;
    int type = 0;
};
ShiftChoice preselect_shift(const std::vector<Shift>& shifts, const QDateTime& now);

// The moment of a time of day ("07:05") on a day ("2026-03-05").
DateTime time_on_day(const QString& day, const QString& time);

// The one measurement of a punch against its shift. A shift runs from its
// start to its end, over midnight when the end is not after the start; it
// begins every day. A punch belongs to the shift whose start (on duty) or end
// (off duty) lies nearest to it, before or after midnight: 23:56 arrives 4
// minutes early for a shift at 00:00, 00:03 arrives 13 minutes after a night
// shift begun at 23:50 the evening before, 00:02 leaves a day shift that ended
// at 17:00. A moment as far from two of them goes to the one it is neither
// late for nor early from. The punch is filed on the day its shift begins, so
// that what the clock, the attendance sheet and the payroll read of it agree.
struct ShiftOccurrence {
    QDate day;              // the day this shift begins
    long long seconds = 0;  // from its start (on duty) or end (off duty) to the moment
};
// Nothing when the shift's times are not times (read_shift_time).
std::optional<ShiftOccurrence> nearest_shift_occurrence(const Shift& shift, bool on_duty, DateTime moment);

// Whole minutes (cut toward zero) by which a punch comes after the start of its
// shift plus the grace (negative when early enough); 0 for a shift whose times
// are not times.
int late_minutes(const Shift& shift, DateTime punch);
// Whole minutes by which a punch leaves before the end of its shift less the
// grace; 0 for a shift whose times are not times.
int early_minutes(const Shift& shift, DateTime punch);
// The moment of a punch filed on a day ("2026-03-05") at a time ("23:56"): the
// one of that time on the days around it whose shift begins on that day (the
// evening before for an early arrival, the morning after for a leave after
// midnight). The time on the day itself when the shift's times are not times.
DateTime filed_punch_moment(const Shift& shift, bool on_duty, const QString& day, const QString& time);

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
// date of the program. The punch is taken at its moment (punch_moment),
// measured against the nearest start or end of the shift and stored on the
// day that shift begins (nearest_shift_occurrence; the day of its moment when
// the shift's times are not times, which charges nothing). Looks the shift's
// times up among the shifts given (the last of that name decides), takes the
// deduction of the brackets for the lateness or early leave and stores the
// row unless the employee already has that punch of that shift on that day.
// Shows the message of every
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
// The 上班 and 下班 punches made on a day ("2026-03-05"), in the order they
// were made, names looked up: those filed on the day and those filed on the
// day before or after whose moment (filed_punch_moment) falls on it. Nothing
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
