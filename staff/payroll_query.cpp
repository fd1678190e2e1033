/*
 * Reads the payroll query's lists and returns them as rows of display texts, one QStringList per
 * grid row, in the column order the query window's grids expect. Salary documents and salary lines
 * are matched on the key built by payroll_query_key. Order and attendance rows instead cover the
 * calendar month, from day 01 to day 32. Record and employee IDs go in the last column of a row,
 * so the window can hide them and read them back. The functions keep no shared state and may be
 * called in any order.
 */
#include "staff/payroll_query.h"

#include "app_frame/datetime.h"
#include "app_frame/money.h"
#include "app_frame/stored_records.h"
#include "staff/payroll_sheet.h"
#include "storage/database.h"
#include "storage/text_rules.h"

#include <cmath>

namespace {

// Prepends "00" and keeps the last two characters: "3" gives "03", "12" stays "12", an empty text
// gives "00" and "123" gives "23".
QString month_digits(const QString& month_text)
{
    return (QStringLiteral("00") + month_text).right(2);
}

// Converts the stored text to a number and formats it back as money, so every amount in a row
// shows in the same format.
QString money_cell(const RecordSet& rs, const QString& field)
{
    return money_text(text_to_number(rs.text(field)));
}

} // namespace

QString payroll_query_key(const QString& year_text, const QString& month_text)
{
    return year_text + month_digits(month_text);
}

std::optional<PayrollQueryRows> list_salary_sheets(const QString& key)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID,BH,HJJE,ZDRQ,BZ from wxsj where BH=? and KID='39'"), {key})) {
        show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询出错啦！"));
        return std::nullopt;
    }
    PayrollQueryRows rows;
    while (rs.next())
        rows.push_back({rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(0)});
    return rows;
}

std::optional<PayrollQueryRows> list_salary_lines(const QString& key, const QString& employee_id)
{
    RecordSet rs;
    const bool ok = employee_id.isEmpty()
                        ? rs.open(QStringLiteral("select * from gzmx where YF=? order by ID"), {key})
                        : rs.open(QStringLiteral("select * from gzmx where YF=? and YGID=? order by ID"), {key, employee_id});
    if (!ok) {
        show_db_error(QStringLiteral("gzmx"), QStringLiteral("数据查询出错啦！"));
        return std::nullopt;
    }
    PayrollQueryRows rows;
    while (rs.next()) {
        const QString staff = rs.text(QStringLiteral("YGID"));
        QString number, name;
        RecordSet person;
        // One lookup runs per salary line, matching the YGID with its blanks removed. A failed or
        // empty lookup leaves 工号 and 姓名 empty and still keeps the row.
        if (person.open(QStringLiteral("select BH,MC from ygsj where ID=?"), {remove_blanks(staff)}) &&
            person.next()) {
            number = person.text(0);
            name = person.text(1);
        }
        QStringList row{rs.text(QStringLiteral("YF")), number, name};
        for (const char* field : {"JBGZ", "TC", "QTTC", "KQKK", "GZBZ", "JL", "KC"})
            row << money_cell(rs, QString::fromLatin1(field));
        // The raw YGID goes last, where fill_payroll_detail reads the employee back from the
        // grid's last column.
        row << rs.text(QStringLiteral("BZ")) << money_cell(rs, QStringLiteral("HJ"))
            << money_cell(rs, QStringLiteral("WTCHJ")) << staff;
        rows.push_back(row);
    }
    return rows;
}

QString payroll_line_date_field(const QString& key, const QString& employee_id, const QString& setting)
{
    RecordSet rs;
    // Only the newest salary line (highest ID) is consulted, and its JSLX is used only if it names
    // a known date column; otherwise the setting decides.
    if (rs.open(QStringLiteral("select JSLX from gzmx where YF=? and YGID=? order by ID desc"), {key, employee_id}) &&
        rs.next() && is_payroll_date_field(rs.text(0)))
        return rs.text(0);
    return date_field_of_setting(setting);
}

PayrollQueryRows payroll_order_rows(const QString& employee_id, const QString& year_text, const QString& month_text,
                                    const QString& date_field)
{
    PayrollQueryRows rows;
    // date_field is inserted into the query text below, so only names that is_payroll_date_field
    // accepts are ever placed there.
    if (!is_payroll_date_field(date_field))
        return rows;
    const QString from = year_text + QLatin1Char('-') + month_digits(month_text) + QStringLiteral("-01");
    // Day 32 lets the text range cover the whole month whatever its length: "-31", and "-31"
    // followed by a time, both still compare below "-32".
    const QString to = year_text + QLatin1Char('-') + month_digits(month_text) + QStringLiteral("-32");
    RecordSet rs;
    if (!rs.open(QStringLiteral("select BH,KHXM,GDDH,DQXH,DJLX,RQ,PGRQ,WGRQ,WXYID,WXYXM,WXYTC,WXYQTTC from wxsj "
                                "where %1>=? and %1<=? and KID ='1'")
                     .arg(date_field),
                 {from, to}))
        return rows;
    while (rs.next()) {
        // Repairmen are stored as space-separated lists whose positions line up, so the employee's
        // ID at position j pairs with the commission and other commission at the same j.
        const QStringList ids = rs.text(8).split(QLatin1Char(' '));
        const QStringList names = rs.text(9).split(QLatin1Char(' '));
        const QStringList commissions = rs.text(10).split(QLatin1Char(' '));
        const QStringList others = rs.text(11).split(QLatin1Char(' '));
        QString hours;
        const DateTime dispatched = text_to_datetime(rs.text(6));
        const DateTime finished = text_to_datetime(rs.text(7));
        // Hours run from dispatch (PGRQ) to finish (WGRQ): the difference of the two values times
        // 24, truncated to a whole number. An unset date on either side leaves the cell empty.
        if (dispatched != kZeroDate && finished != kZeroDate)
            hours = QString::number(static_cast<qint64>(std::trunc((finished - dispatched) * 24 + 0.5 / 3600))) +
                    QStringLiteral(" 小时");
        // An employee listed at two positions in one order gives two rows, each with its own
        // commission; a missing commission entry shows empty.
        for (int j = 0; j < ids.size(); ++j) {
            if (ids[j] != employee_id)
                continue;
            QString partners;
            // Partners are the names at other positions with a different ID, each preceded by a
            // space. The loop stops at the shorter of the ID and name lists.
            for (int k = 0; k < ids.size() && k < names.size(); ++k)
                if (ids[k] != employee_id)
                    partners += QLatin1Char(' ') + names[k];
            rows.push_back({rs.text(0), rs.text(1), rs.text(2), rs.text(3),
                            j < commissions.size() ? commissions[j] : QString(), j < others.size() ? others[j] : QString(),
                            rs.text(4), rs.text(5), rs.text(7), hours, partners});
        }
    }
    return rows;
}

std::optional<PayrollQueryRows> payroll_attendance_rows(const QString& employee_id, const QString& year_text,
                                                        const QString& month_text)
{
    const QString from = year_text + QLatin1Char('-') + month_digits(month_text) + QStringLiteral("-01");
    const QString to = year_text + QLatin1Char('-') + month_digits(month_text) + QStringLiteral("-32");
    RecordSet rs;
    // JE<>'' keeps only punches that carry an amount, and ordering by date, time and then ID keeps
    // the list in a stable order.
    if (!rs.open(QStringLiteral("select RQ,SJ,BC,LX,JE,ID from kqdk where RQ>=? and RQ<=? and JE<>'' and YGID=? "
                                "order by RQ,SJ,ID"),
                 {from, to, employee_id})) {
        show_db_error(QStringLiteral("kqdk"), QStringLiteral("数据查询出错啦！"));
        return std::nullopt;
    }
    PayrollQueryRows rows;
    while (rs.next())
        rows.push_back({rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(5)});
    return rows;
}
