#include "staff/payroll_sheet.h"

#include "app_frame/datetime.h"
#include "app_frame/money.h"
#include "app_frame/stored_records.h"
#include "staff/commission_evaluation.h"
#include "storage/database.h"
#include "storage/text_rules.h"

#include <QDate>
#include <QHash>

namespace {

QString last_two(const QString& text)
{
    const QString padded = QStringLiteral("00") + text;
    return padded.right(2);
}

int days_in_month(int year, int month)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12)
        return 0;
    return QDate(year, month, 1).daysInMonth();
}

// The IDs of a list column cut at every single blank, empty pieces kept, so
// that entry j of each parallel list belongs to entry j of the IDs.
QStringList split_list(const QString& text)
{
    return text.split(QLatin1Char(' '));
}

} // namespace

QString PayPeriod::label() const
{
    return QStringLiteral("日期段：") + from + QStringLiteral(" 至 ") + to;
}

PayPeriod compute_pay_period(const QString& year_text, const QString& month_text, const QString& cutoff_text)
{
    const int year = static_cast<int>(text_to_number(year_text));
    const int month = static_cast<int>(text_to_number(month_text));
    const QString mm = last_two(month_text);
    const int cutoff = static_cast<int>(text_to_number(cutoff_text));
    PayPeriod period;
    if (cutoff <= 0 || cutoff > 27) {
        period.from = year_text + QLatin1Char('-') + mm + QStringLiteral("-01");
        period.to = year_text + QLatin1Char('-') + mm + QLatin1Char('-') +
                    last_two(QString::number(days_in_month(year, month)));
        return period;
    }
    const QString next_day = last_two(QString::number(cutoff + 1));
    if (month != 1)
        period.from = year_text + QLatin1Char('-') + last_two(QString::number(month - 1)) + QLatin1Char('-') + next_day;
    else
        period.from = QString::number(year - 1) + QStringLiteral("-12-") + next_day;
    period.to = year_text + QLatin1Char('-') + mm + QLatin1Char('-') + last_two(cutoff_text.trimmed());
    return period;
}

QString check_pay_period(const PayPeriod& period, double business_date)
{
    const QDate last = QDate::fromString(period.to, QStringLiteral("yyyy-MM-dd"));
    const QDate today = datetime_date(business_date);
    if (last.isValid() && today.isValid() &&
        (last.year() > today.year() || (last.year() == today.year() && last.month() > today.month())))
        return QStringLiteral("日期设置超过现在时间！");
    if (!last.isValid())
        return QStringLiteral("日期设置错误！");
    return QString();
}

bool is_payroll_date_field(const QString& field)
{
    return field == QLatin1String("RQ") || field == QLatin1String("WGRQ") || field == QLatin1String("FJRQ");
}

QString date_field_of_setting(const QString& setting)
{
    const QString s = setting.trimmed();
    if (s == QLatin1String("1"))
        return QStringLiteral("RQ");
    if (s == QLatin1String("2"))
        return QStringLiteral("WGRQ");
    if (s == QLatin1String("3"))
        return QStringLiteral("FJRQ");
    return QString();
}

QString choose_payroll_date_field(const QString& setting, const QString& previous)
{
    const QString field = date_field_of_setting(setting);
    if (!field.isEmpty())
        return field;
    return is_payroll_date_field(previous) ? previous : QStringLiteral("WGRQ");
}

QStringList PayrollRow::cells() const
{
    return {number, name,    base,    commission, other, attendance, allowance,
            bonus,  penalty, remark,  total,      without, staff_id};
}

PayrollRow PayrollRow::from_cells(const QStringList& c)
{
    PayrollRow r;
    QString* fields[kPayrollColumns] = {&r.number, &r.name,    &r.base,   &r.commission, &r.other,
                                        &r.attendance, &r.allowance, &r.bonus, &r.penalty, &r.remark,
                                        &r.total,  &r.without, &r.staff_id};
    for (int i = 0; i < kPayrollColumns && i < c.size(); ++i)
        *fields[i] = c[i];
    return r;
}

std::optional<std::vector<PayrollRow>> build_payroll_rows(const PayPeriod& period, const QString& date_field,
                                                          const QString& year_text, const QString& month_text)
{
    struct Sums {
        double commission = 0, other = 0, penalty = 0, attendance = 0;
    };
    std::vector<PayrollRow> rows;
    std::vector<Sums> sums;
    // A staff ID may in old data belong to more than one row; each gets it.
    QMultiHash<QString, int> row_of;
    {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select ID,BH,MC,JBGZ from ygsj where XS<>'真'"))) {
            show_db_error(QStringLiteral("ygsj"), QStringLiteral("数据查询出错啦！"));
            return std::nullopt;
        }
        while (rs.next()) {
            PayrollRow row;
            row.number = rs.text(1);
            row.name = rs.text(2);
            row.base = money_text(text_to_number(rs.text(3)));
            row.staff_id = rs.text(0);
            row_of.insert(row.staff_id, static_cast<int>(rows.size()));
            rows.push_back(row);
        }
        sums.resize(rows.size());
    }
    const QString start = period.from + QStringLiteral(" 00:00");
    const QString end = period.to + QStringLiteral(" 23:59");

    // Repairmen's commissions stored on the orders.
    {
        RecordSet rs;
        const bool ok = is_payroll_date_field(date_field) &&
                        rs.open(QStringLiteral("select WXYID,WXYTC,WXYQTTC from wxsj where %1>=? and %1<=? and KID ='1'")
                                    .arg(date_field),
                                {start, end});
        if (!ok) {
            show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询出错啦！"));
        } else {
            while (rs.next()) {
                const QStringList ids = split_list(rs.text(0));
                const QStringList commissions = split_list(rs.text(1));
                const QStringList others = split_list(rs.text(2));
                const bool has_commissions = !rs.text(1).isEmpty();
                const bool has_others = !rs.text(2).isEmpty();
                for (int j = 0; j < ids.size(); ++j) {
                    const auto targets = row_of.values(remove_blanks(ids[j]));
                    for (int r : targets) {
                        if (has_commissions && j < commissions.size())
                            sums[r].commission += text_to_number(commissions[j]);
                        if (has_others && j < others.size())
                            sums[r].other += text_to_number(others[j]);
                    }
                }
            }
        }
    }
    // Penalties of complaints and reworks.
    {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select CHYGID,CHMX from ts where RQ>=? and RQ<=?"), {start, end})) {
            show_db_error(QStringLiteral("ts"), QStringLiteral("数据查询出错啦！"));
        } else {
            while (rs.next()) {
                const QStringList ids = split_list(rs.text(0));
                const QStringList amounts = split_list(rs.text(1));
                for (int j = 0; j < ids.size(); ++j)
                    for (int r : row_of.values(ids[j]))
                        if (j < amounts.size())
                            sums[r].penalty += text_to_number(amounts[j]);
            }
        }
    }
    // Attendance amounts (deductions are negative). kqdk.RQ holds the day alone,
    // which sorts before the day with a time: the first day is compared as a day.
    {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select YGID,JE from kqdk where RQ>=? and RQ<=?"), {period.from, end})) {
            show_db_error(QStringLiteral("kqdk"), QStringLiteral("数据查询出错啦！"));
        } else {
            while (rs.next())
                for (int r : row_of.values(rs.text(0)))
                    sums[r].attendance += text_to_number(rs.text(1));
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const double counter = text_to_number(
            evaluate_receptionist_commission(rows[i].staff_id, date_field, year_text, month_text));
        rows[i].commission = money_text(sums[i].commission + counter);
        rows[i].other = money_text(sums[i].other);
        rows[i].attendance = money_text(sums[i].attendance);
        if (!is_zero(sums[i].penalty))
            rows[i].penalty = money_text(sums[i].penalty);
    }
    recompute_payroll_totals(rows);
    return rows;
}

PayrollTotals recompute_payroll_totals(std::vector<PayrollRow>& rows)
{
    PayrollTotals totals;
    for (PayrollRow& row : rows) {
        const double base = text_to_number(row.base);
        const double attendance = text_to_number(row.attendance);
        const double allowance = text_to_number(row.allowance);
        const double bonus = text_to_number(row.bonus);
        const double penalty = text_to_number(row.penalty);
        const double without = base + attendance + allowance + bonus - penalty;
        const double total = without + text_to_number(row.commission) + text_to_number(row.other);
        row.total = money_text(total);
        row.without = money_text(without);
        totals.total += round_money(total);
        totals.without += round_money(without);
    }
    totals.total = round_money(totals.total);
    totals.without = round_money(totals.without);
    return totals;
}
