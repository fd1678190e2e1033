#include "statistics/business_summary.h"

#include "app_frame/database.h"
#include "app_frame/datetime.h"
#include "app_frame/money.h"

#include <QDate>
#include <cmath>

namespace {

const QStringList& date_columns()
{
    static const QStringList columns = {QStringLiteral("PGRQ"), QStringLiteral("WGRQ"), QStringLiteral("FJRQ"),
                                        QStringLiteral("GJRQ")};
    return columns;
}

// The first row's numbers of a query; zeros when it fails.
QList<double> numbers(const QString& sql, const QVariantList& params, int count)
{
    QList<double> values(count, 0.0);
    RecordSet rs;
    if (!rs.open(sql, params) || !rs.next())
        return values;
    for (int i = 0; i < count; ++i)
        values[i] = rs.number(i);
    return values;
}

// HJJE (and QTF) of the documents of a kind in the period.
QList<double> header_totals(const QString& column, const QString& kind, const QString& from, const QString& to)
{
    return numbers(QStringLiteral("select total(cast(HJJE as real)), total(cast(QTF as real)) from wxsj "
                                  "where %1 >= ? and %1 <= ? and KID = ?").arg(column),
                   {from, to, kind}, 2);
}

// Quantity times unit cost of every line of those documents: the line's own cost
// when above 1e-7, else the part's purchase price.
double parts_cost(const QString& column, const QString& kind, const QString& from, const QString& to)
{
    return numbers(QStringLiteral(
                       "select total(cast(m.SL as real) * case when cast(m.CBDJ as real) > 0.0000001 "
                       "then cast(m.CBDJ as real) else ifnull(cast(p.JHJ as real), 0) end) "
                       "from wxsj s join wxmx m on m.DJID = cast(s.ID as text) left join pjsj p on p.ID = m.PJID "
                       "where s.%1 >= ? and s.%1 <= ? and s.KID = ? and ifnull(m.ZT, '') <> '待用'").arg(column),
                   {from, to, kind}, 1)
        .at(0);
}

double penalties(const QString& kind, const QString& from, const QString& to)
{
    return numbers(QStringLiteral("select total(cast(CHHJ as real)) from ts where RQ >= ? and RQ <= ? and KID = ?"),
                   {from, to, kind}, 1)
        .at(0);
}

}  // namespace

QString summary_date_column(const QString& stored)
{
    const QString upper = stored.trimmed().toUpper();
    return date_columns().contains(upper) ? upper : QStringLiteral("RQ");
}

QString summary_date_caption(const QString& stored)
{
    return repair_date_column_caption(summary_date_column(stored));
}

QPair<QString, QString> month_period(const QString& year, const QString& month)
{
    const QString y = (QStringLiteral("0000") + year).right(4);
    const QString m = (QStringLiteral("00") + month).right(2);
    const int yn = year.trimmed().toInt();
    const int mn = month.trimmed().toInt();
    int days = 0;
    if (yn >= 100 && yn <= 9999 && mn >= 1 && mn <= 12)
        days = QDate(yn, mn, 1).daysInMonth();
    return {y + QLatin1Char('-') + m + QStringLiteral("-01"),
            y + QLatin1Char('-') + m + QLatin1Char('-') + QString::number(days) + QStringLiteral(" 23:59")};
}

BusinessFigures compute_business_figures(const QString& from, const QString& to, const QString& date_column)
{
    BusinessFigures f;
    const QString column = summary_date_column(date_column);
    const QString rq = QStringLiteral("RQ");
    const auto repair = header_totals(column, QStringLiteral("1"), from, to);
    f.repair_revenue = repair.at(0);
    f.repair_other_fees = repair.at(1);
    f.repair_parts_cost = parts_cost(column, QStringLiteral("1"), from, to);
    f.sales_revenue = header_totals(rq, QStringLiteral("3"), from, to).at(0);
    f.sales_parts_cost = parts_cost(rq, QStringLiteral("3"), from, to);
    f.complaint_penalties = penalties(QStringLiteral("35"), from, to);
    f.rework_penalties = penalties(QStringLiteral("36"), from, to);
    f.salary_expense = header_totals(rq, QStringLiteral("39"), from, to).at(0);
    f.other_income = header_totals(rq, QStringLiteral("7"), from, to).at(0);
    f.daily_expense = header_totals(rq, QStringLiteral("21"), from, to).at(0);
    return f;
}

QList<QPair<QString, QString>> business_summary_rows(const BusinessFigures& f)
{
    auto a = [](double v) { return round_money(std::fabs(v)); };
    // The penalties are shown, but the payroll has already taken them off the
    // salary expense: adding them to the income would count them twice.
    const double income = a(f.repair_revenue) + a(f.sales_revenue) + a(f.other_income);
    const double expense = a(f.repair_parts_cost) + a(f.repair_other_fees) + a(f.sales_parts_cost) +
                           a(f.salary_expense) + a(f.daily_expense);
    return {
        {QStringLiteral("【收入类】"), money_text(income)},
        {QStringLiteral("    [安装维修收入]"), money_text(a(f.repair_revenue))},
        {QStringLiteral("    [销售收入]"), money_text(a(f.sales_revenue))},
        {QStringLiteral("    [投诉员工罚款]"), money_text(a(f.complaint_penalties))},
        {QStringLiteral("    [多次维修员工罚款]"), money_text(a(f.rework_penalties))},
        {QStringLiteral("    [日常收入]"), money_text(a(f.other_income))},
        {QStringLiteral("【支出类】"), money_text(expense)},
        {QStringLiteral("    [维修配件成本]"), money_text(a(f.repair_parts_cost))},
        {QStringLiteral("    [维修其它支出]"), money_text(a(f.repair_other_fees))},
        {QStringLiteral("    [销售配件成本]"), money_text(a(f.sales_parts_cost))},
        {QStringLiteral("    [员工工资支出]"), money_text(a(f.salary_expense))},
        {QStringLiteral("    [日常支出]"), money_text(a(f.daily_expense))},
        {QStringLiteral("【利润】"), money_text(income - expense)},
    };
}
