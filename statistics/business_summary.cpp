#include "statistics/business_summary.h"

#include "app_frame/database.h"
#include "app_frame/datetime.h"
#include "app_frame/money.h"
#include "app_frame/schema_upgrade.h"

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

// A period as the figures read it. Split, the documents of the whole days
// strictly between its first and last day (the first ten characters of the
// date) are read from the sums kept per day (wxsj_rhz), and those of the first
// and last day from the documents, tested against the period as stored: every
// stored date of a day in between lies inside the period (see split_period),
// so the figures are exactly the plain queries' whatever the stored form.
struct Period {
    QString from;
    QString to;
    bool split = false;
    QString first_day;
    QString after_first_day;  // above every text whose first ten characters are first_day or less
    QString last_day;
};

Period split_period(const QString& from, const QString& to)
{
    Period p{from, to};
    const QList<uint> first = from.toUcs4().mid(0, 10);
    const QList<uint> last = to.toUcs4().mid(0, 10);
    if (first.isEmpty() || first.last() >= 0x10FFFF
        || !g_database.table_exists(QString::fromLatin1(kBusinessDaySumsTable)))
        return p;
    p.first_day = QString::fromUcs4(first.constData(), first.size());
    p.last_day = QString::fromUcs4(last.constData(), last.size());
    // Compared as SQLite compares text: by the UTF-8 bytes.
    p.split = p.first_day.toUtf8() < p.last_day.toUtf8();
    QList<uint> after = first;
    after.last() = after.last() + 1 == 0xD800 ? 0xE000 : after.last() + 1;
    p.after_first_day = QString::fromUcs4(after.constData(), after.size());
    return p;
}

// The condition on the date column (with its table's alias) that picks the
// period's documents read from the documents themselves, with the period's
// values bound as ?1 (from), ?2 (to), ?4, ?5 and ?6 (the split's days).
QString read_documents(const Period& p, const QString& column)
{
    if (!p.split)
        return QStringLiteral("%1 >= ?1 and %1 <= ?2").arg(column);
    return QStringLiteral("((%1 >= ?1 and %1 < ?5 and %1 <= ?2 and substr(%1, 1, 10) <= ?4) "
                          "or (%1 >= ?6 and %1 >= ?1 and %1 <= ?2 and substr(%1, 1, 10) >= ?6))")
        .arg(column);
}

// The kept sums of the days in between, to add to the documents read.
QString read_kept_days(const Period& p, const QString& column, const QString& sums)
{
    if (!p.split)
        return {};
    return QStringLiteral(" union all select %1 from wxsj_rhz where KID = ?3 and LM = '%2' and RQ > ?4 and RQ < ?6")
        .arg(sums, column);
}

QVariantList period_params(const Period& p, const QString& kind)
{
    if (!p.split)
        return {p.from, p.to, kind};
    return {p.from, p.to, kind, p.first_day, p.after_first_day, p.last_day};
}

// HJJE (and QTF) of the documents of a kind in the period.
QList<double> header_totals(const QString& column, const QString& kind, const Period& p)
{
    return numbers(QStringLiteral("select total(h), total(q) from (select cast(HJJE as real) h, cast(QTF as real) q "
                                  "from wxsj where KID = ?3 and %1%2)")
                       .arg(read_documents(p, column), read_kept_days(p, column, QStringLiteral("HJJE, QTF"))),
                   period_params(p, kind), 2);
}

// Quantity times unit cost of every line of those documents: the line's own cost
// when above 1e-7, else the part's purchase price.
double parts_cost(const QString& column, const QString& kind, const Period& p)
{
    return numbers(QStringLiteral(
                       "select total(c) from (select cast(m.SL as real) * case when cast(m.CBDJ as real) > 0.0000001 "
                       "then cast(m.CBDJ as real) else ifnull(cast(p.JHJ as real), 0) end c "
                       "from wxsj s join wxmx m on m.DJID = cast(s.ID as text) left join pjsj p on p.ID = m.PJID "
                       "where s.KID = ?3 and %1 and ifnull(m.ZT, '') <> '待用'%2)")
                       .arg(read_documents(p, QStringLiteral("s.") + column),
                            read_kept_days(p, column, QStringLiteral("CBJE"))),
                   period_params(p, kind), 1)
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
    const Period period = split_period(from, to);
    const auto repair = header_totals(column, QStringLiteral("1"), period);
    f.repair_revenue = repair.at(0);
    f.repair_other_fees = repair.at(1);
    f.repair_parts_cost = parts_cost(column, QStringLiteral("1"), period);
    f.sales_revenue = header_totals(rq, QStringLiteral("3"), period).at(0);
    f.sales_parts_cost = parts_cost(rq, QStringLiteral("3"), period);
    f.complaint_penalties = penalties(QStringLiteral("35"), from, to);
    f.rework_penalties = penalties(QStringLiteral("36"), from, to);
    f.salary_expense = header_totals(rq, QStringLiteral("39"), period).at(0);
    f.other_income = header_totals(rq, QStringLiteral("7"), period).at(0);
    f.daily_expense = header_totals(rq, QStringLiteral("21"), period).at(0);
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
