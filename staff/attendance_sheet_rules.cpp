/*
 * Computes the attendance sheet's data from the ygsj staff table and the kqdk punch table, and
 * writes marks back. sheet_employees supplies the staff list that both builders iterate.
 * build_attendance_detail loads every punch of the span in one query and walks day by day, while
 * build_attendance_summary runs one query per employee. On-duty and off-duty punches are judged
 * late or early against their shift, found by name through a ShiftsByName lookup.
 * store_attendance_mark and delete_attendance_row each change a single kqdk row and show an error
 * box on failure.
 */
#include "staff/attendance_sheet_rules.h"

#include "app_frame/datetime.h"
#include "app_frame/stored_records.h"
#include "documents/named_records.h"
#include "staff/clock_in_rules.h"
#include "storage/database.h"

#include <QHash>

namespace {

// Zero-padded year-month-day, so day texts sort in date order when compared as plain strings.
QString day_text(const QDate& day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

std::optional<std::vector<SheetEmployee>> sheet_employees(const QString& only_id)
{
    // Rows with XS '真' are left out; a non-empty only_id narrows the result to that one ID.
    QString sql = QStringLiteral("select ID,MC from ygsj where XS <> '真'");
    QVariantList params;
    if (!only_id.isEmpty()) {
        sql += QStringLiteral(" and ID = ?");
        params << only_id;
    }
    RecordSet rs;
    if (!rs.open(sql, params)) {
        show_db_error(QString(), QString());
        return std::nullopt;
    }
    std::vector<SheetEmployee> out;
    while (rs.next())
        out.push_back({rs.text(0), rs.text(1)});
    return out;
}

std::vector<AttendanceDetailRow> build_attendance_detail(const std::vector<SheetEmployee>& employees, const QDate& first,
                                               const QDate& last, const QStringList& types, const QString& shift)
{
    std::vector<AttendanceDetailRow> rows;
    const bool want_missing = types.contains(QString::fromUtf16(kNoPunch));
    const bool want_late = types.contains(QStringLiteral("迟到"));
    const bool want_early = types.contains(QStringLiteral("早退"));
    // The type flags are read first; an invalid or reversed span then returns no rows before any
    // query runs.
    if (!first.isValid() || !last.isValid() || first > last)
        return rows;
    // The punches of the whole span in one query, by day and employee.
    struct Punch {
        QString id, type, time, shift;
    };
    // Keyed by (RQ text, YGID), so a lookup finds only RQ values stored exactly as day_text writes
    // them. Because the query orders by ID, each group keeps its punches in insertion order.
    QHash<QPair<QString, QString>, std::vector<Punch>> punches;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID,LX,SJ,BC,RQ,YGID from kqdk where RQ >= ? and RQ <= ? order by ID"),
                 {day_text(first), day_text(last)})) {
        show_db_error(QStringLiteral("kqdk"), QStringLiteral("数据查询出错啦！"));
        return rows;
    }
    while (rs.next())
        punches[{rs.text(4), rs.text(5)}].push_back({rs.text(0), rs.text(1), rs.text(2), rs.text(3)});
    ShiftsByName shifts;
    // Days are the outer loop and employees the inner one: two days and three employees give six
    // lookups, with each day's rows in employee order.
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        const QString d = day_text(day);
        for (const SheetEmployee& e : employees) {
            const auto found = punches.constFind({d, e.id});
            // A missing-punch row means no kqdk row at all for that employee and day, whatever its
            // shift, so the shift filter does not apply to it.
            if (found == punches.cend()) {
                if (want_missing)
                    rows.push_back({d, e.name, QString::fromUtf16(kNoPunch), QString(), QString(), e.id});
                continue;
            }
            for (const Punch& p : *found) {
                if (!shift.isEmpty() && p.shift != shift)
                    continue;
                // A type checked by itself, such as 上班, keeps every punch of that type. Only
                // otherwise are 迟到 and 早退 tested, and a punch whose shift name does not resolve is
                // then dropped.
                bool wanted = types.contains(p.type);
                if (!wanted && (want_late || want_early)) {
                    const Shift* s = shifts.find(p.shift);
                    if (s && want_late && p.type == QString::fromUtf16(kOnDuty))
                        wanted = late_minutes(*s, time_on_day(d, p.time)) > 0;
                    else if (s && want_early && p.type == QString::fromUtf16(kOffDuty))
                        wanted = early_minutes(*s, time_on_day(d, p.time)) > 0;
                }
                if (wanted)
                    rows.push_back({d, e.name, p.type, p.time, p.shift, p.id});
            }
        }
    }
    return rows;
}

std::vector<SummaryRow> build_attendance_summary(const std::vector<SheetEmployee>& employees, const QDate& first,
                                                 const QDate& last)
{
    std::vector<SummaryRow> rows;
    ShiftsByName shifts;
    // As text, the day followed by " 23:59" sorts after the bare day and after that day with any
    // time up to 23:59, so rows on the last day are included.
    const QString from = day_text(first);
    const QString to = day_text(last) + QStringLiteral(" 23:59");
    for (const SheetEmployee& e : employees) {
        SummaryRow row;
        row.name = e.name;
        RecordSet rs;
        // One query per employee. A failure shows an error and still adds that employee's row with
        // zero counters.
        if (!rs.open(QStringLiteral("select RQ,SJ,LX,BC from kqdk where YGID = ? and RQ >= ? and RQ <= ?"),
                     {e.id, from, to})) {
            show_db_error(QString(), QString());
            rows.push_back(row);
            continue;
        }
        while (rs.next()) {
            const QString day = rs.text(0);
            const QString type = rs.text(2);
            // Each mark row adds one occurrence; rows of any type other than the five named here
            // count nothing.
            if (type == QStringLiteral("事假")) {
                ++row.personal_leave;
            } else if (type == QStringLiteral("病假")) {
                ++row.sick_leave;
            } else if (type == QStringLiteral("旷工")) {
                ++row.absence;
            } else if (type == QString::fromUtf16(kOnDuty) || type == QString::fromUtf16(kOffDuty)) {
                const Shift* s = shifts.find(rs.text(3));
                if (!s)
                    continue;
                // Measured against the nearest start or end: the day a punch is
                // filed on does not move it from its shift.
                const DateTime at = time_on_day(day, rs.text(1));
                if (type == QString::fromUtf16(kOnDuty)) {
                    // Only positive results count: a punch 0 minutes late adds to neither
                    // late_count nor late_minutes.
                    const int late = late_minutes(*s, at);
                    if (late > 0) {
                        ++row.late_count;
                        row.late_minutes += late;
                    }
                } else {
                    const int early = early_minutes(*s, at);
                    if (early > 0) {
                        ++row.early_count;
                        row.early_minutes += early;
                    }
                }
            }
        }
        rows.push_back(row);
    }
    return rows;
}

std::optional<QString> store_attendance_mark(const QString& employee_id, const QString& day, const QString& time,
                                             const QString& mark, const QString& shift)
{
    const FieldValues values{{QStringLiteral("RQ"), day},
                             {QStringLiteral("SJ"), time},
                             {QStringLiteral("LX"), mark},
                             {QStringLiteral("YGID"), employee_id},
                             {QStringLiteral("BC"), shift}};
    QString id;
    // The staff member the sheet lists may have been deleted on another computer since.
    if (!run_checked_transaction(QStringLiteral("kqdk"), QStringLiteral("数据新增出错啦！"), [&] {
            if (!named_record_exists(QStringLiteral("ygsj"), employee_id, QStringLiteral("员工"))
                || !save_record(QStringLiteral("kqdk"), values, QString()))
                return false;
            // Read right after the insert inside the transaction, so it is the new kqdk row's ID.
            id = QString::number(g_database.last_insert_id());
            return true;
        }))
        return std::nullopt;
    return id;
}

bool delete_attendance_row(const QString& id)
{
    // Shows the error box itself, so callers only act on the result.
    if (!g_database.execute(QStringLiteral("delete from kqdk where ID = ?"), {id})) {
        show_db_error(QStringLiteral("kqdk"), QStringLiteral("数据删除出错啦！"));
        return false;
    }
    return true;
}
