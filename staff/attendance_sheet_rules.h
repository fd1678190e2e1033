#pragma once
// The attendance sheet without its window: the day-by-day detail of punches,
// marks and missing punches, the per-employee summary of late arrivals, early
// leaves and marks, and the storing and deleting of marks.

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

inline constexpr const char16_t* kNoPunch = u"未打卡";

// A staff member of the sheet.
struct SheetEmployee {
    QString id;
    QString name;
};
// Staff who have not left, in the database's order; only the one given when an
// ID is given. Nothing after a failed query (error box shown).
std::optional<std::vector<SheetEmployee>> sheet_employees(const QString& only_id = QString());

// One row of the detail: a stored punch or mark, or a missing punch (type
// 未打卡, no time or shift, id the employee's ygsj ID instead of a kqdk ID).
struct AttendanceDetailRow {
    QString day;
    QString name;
    QString type;
    QString time;
    QString shift;
    QString id;
};

// The detail over the days first..last (none when last lies before first), and
// within a day the employees in order. types are the checked items of the type
// list: 上班, 下班, 事假, 病假, 旷工 select stored rows of that type; 迟到 and 早退
// select the on-duty and off-duty punches that the summary counts as late or
// early; 未打卡 adds a row for an employee without any record on the day. A
// non-empty shift keeps only the records of that shift.
std::vector<AttendanceDetailRow> build_attendance_detail(const std::vector<SheetEmployee>& employees, const QDate& first,
                                               const QDate& last, const QStringList& types, const QString& shift);

// One employee's counters; a counter of 0 shows as an empty cell.
struct SummaryRow {
    QString name;
    int late_count = 0;
    int late_minutes = 0;
    int early_count = 0;
    int early_minutes = 0;
    int personal_leave = 0;
    int sick_leave = 0;
    int absence = 0;
};
// Every employee's counters over the days first..last, each punch judged
// against the present times of its shift; a punch whose shift no longer exists
// counts nothing.
std::vector<SummaryRow> build_attendance_summary(const std::vector<SheetEmployee>& employees, const QDate& first,
                                                 const QDate& last);

// Stores a mark (事假, 病假 or 旷工) of the employee on the day at the time
// ("hh:mm") for the shift text; the new kqdk ID, or nothing after a failed
// insert (error box shown).
std::optional<QString> store_attendance_mark(const QString& employee_id, const QString& day, const QString& time,
                                             const QString& mark, const QString& shift);
// Deletes the kqdk row; false after a failure (error box "数据删除出错啦！").
bool delete_attendance_row(const QString& id);
