#include "statistics/business_summary.h"

#include "app_frame/datetime.h"
#include "app_frame/money.h"
#include "app_frame/stored_records.h"
#include "documents/ledger.h"
#include "storage/chart_subjects.h"
#include "storage/business_day_sums.h"
#include "storage/codec.h"
#include "storage/database.h"
#include "storage/schema_upgrade.h"

#include <QDate>
#include <cmath>

namespace {

const QString kSale = QStringLiteral("3");
const QString kSalesReturn = QStringLiteral("34");

const QStringList& date_columns()
{
    static const QStringList columns = {QStringLiteral("PGRQ"), QStringLiteral("WGRQ"), QStringLiteral("FJRQ"),
                                        QStringLiteral("GJRQ")};
    return columns;
}

// Whether every read of the computation under way went through: after the
// first that failed nothing more is read (so that the connection's error is
// still that one's when its box is shown).
struct Reading {
    bool failed = false;
    QString context;
};
Reading* g_reading = nullptr;

// The first row's numbers of a query; zeros when it fails (noted in the
// reading under way) or when one before it failed.
QList<double> numbers(const QString& sql, const QVariantList& params, int count, const QString& context)
{
    QList<double> values(count, 0.0);
    if (g_reading && g_reading->failed)
        return values;
    RecordSet rs;
    if (!rs.open(sql, params)) {
        if (g_reading)
            *g_reading = {true, context};
        return values;
    }
    if (!rs.next())
        return values;
    for (int i = 0; i < count; ++i)
        values[i] = rs.number(i);
    return values;
}

// A period as the figures read it. Split, the documents of the whole days
// strictly between its first and last day are read from the sums kept per day
// (wxsj_rhz), and those of the first and last day from the documents, tested
// against the period as stored. A day is the first ten bytes of the date as
// the file holds it; every text whose day lies strictly between the period's
// first and last day lies inside the period, and every other text of the
// period is one of the first day's or less (below after_first_day) or of the
// last day's or more (from last_day on). So the figures are exactly the plain
// queries', whatever the stored form of the dates.
struct Period {
    QString from;
    QString to;
    bool split = false;
    QByteArray first_day;
    QByteArray after_first_day;  // first_day with its last byte one up
    QByteArray last_day;
};

Period split_period(const QString& from, const QString& to)
{
    Period p{from, to};
    p.first_day = to_gbk(from).left(10);
    p.last_day = to_gbk(to).left(10);
    p.after_first_day = p.first_day;
    while (p.after_first_day.endsWith('\xff'))
        p.after_first_day.chop(1);
    // Day sums still being filled after an upgrade are not read: every
    // document is, until they are whole.
    if (p.after_first_day.isEmpty() || p.first_day >= p.last_day || !business_day_sums_whole(g_database))
        return p;
    p.after_first_day.back() = static_cast<char>(static_cast<unsigned char>(p.after_first_day.back()) + 1);
    p.split = true;
    return p;
}

// The period's documents read from the documents themselves: the statement
// (with %1 for a condition on the date column) for each condition that picks
// some of them, joined by "union all", with the period's values bound as ?1
// (from), ?2 (to), ?4, ?5 and ?6 (the split's days, as blobs). The alias is the
// date column's table's.
QString read_documents(const Period& p, const QString& column, const QString& alias, const QString& statement)
{
    const QString c = alias + column;
    if (!p.split)
        return statement.arg(QStringLiteral("%1 >= ?1 and %1 <= ?2").arg(c));
    const QString first =
        QStringLiteral("%1 >= ?1 and %1 < cast(?5 as text) and %1 <= ?2 and substr(cast(%1 as blob), 1, 10) <= ?4")
            .arg(c);
    const QString last =
        QStringLiteral("%1 >= cast(?6 as text) and %1 >= ?1 and %1 <= ?2 and substr(cast(%1 as blob), 1, 10) >= ?6")
            .arg(c);
    // Through the kind's index of the column each end is a range of its own;
    // without one, a single pass over the kind's documents tests both.
    static const QStringList indexed = {QStringLiteral("RQ"), QStringLiteral("WGRQ")};
    if (indexed.contains(column))
        return statement.arg(first) + QStringLiteral(" union all ") + statement.arg(last);
    return statement.arg(QStringLiteral("((%1) or (%2))").arg(first, last));
}

// The kept sums of the days in between, to add to the documents read.
QString read_kept_days(const Period& p, const QString& column, const QString& sums)
{
    if (!p.split)
        return {};
    return QStringLiteral(" union all select %1 from wxsj_rhz where KID = ?3 and LM = '%2' "
                          "and RQ > cast(?4 as text) and RQ < cast(?6 as text)")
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
    const QString documents = read_documents(
        p, column, QString(),
        QStringLiteral("select cast(HJJE as real) h, cast(QTF as real) q from wxsj where KID = ?3 and %1"));
    return numbers(QStringLiteral("select total(h), total(q) from (%1%2)")
                       .arg(documents, read_kept_days(p, column, QStringLiteral("HJJE, QTF"))),
                   period_params(p, kind), 2, p.split ? QStringLiteral("wxsj_rhz") : QStringLiteral("wxsj"));
}

// Quantity times unit cost of every line of those documents: the line's stored
// cost, a cost of 0 (or none) counting 0, never the part's purchase price.
double parts_cost(const QString& column, const QString& kind, const Period& p)
{
    const QString documents =
        read_documents(p, column, QStringLiteral("s."),
                       QStringLiteral("select cast(m.SL as real) * ifnull(cast(m.CBDJ as real), 0) c "
                                      "from wxsj s join wxmx m on m.DJID = cast(s.ID as text) "
                                      "where s.KID = ?3 and %1 and ifnull(m.ZT, '') <> '待用'"));
    return numbers(QStringLiteral("select total(c) from (%1%2)")
                       .arg(documents, read_kept_days(p, column, QStringLiteral("CBJE"))),
                   period_params(p, kind), 1, p.split ? QStringLiteral("wxsj_rhz") : QStringLiteral("wxmx"))
        .at(0);
}

double penalties(const QString& kind, const QString& from, const QString& to)
{
    return numbers(QStringLiteral("select total(cast(CHHJ as real)) from ts where RQ >= ? and RQ <= ? and KID = ?"),
                   {from, to, kind}, 1, QStringLiteral("ts"))
        .at(0);
}

// The net of the period's ledger rows on a subject (its kjkm ID, or its code
// when by_code), as the account ledger sums them.
double subject_net(const QString& subject, bool by_code, const QString& from, const QString& to)
{
    const QString subject_ids = by_code ? QStringLiteral("(select cast(ID as text) from kjkm where BH = ?3)")
                                        : QStringLiteral("(?3)");
    return numbers(QStringLiteral("select total(cast(JE as real)) from djfygl where RQ >= ?1 and RQ <= ?2 and ZHID in ")
                       + subject_ids,
                   {from, to, subject}, 1, QStringLiteral("djfygl"))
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
    Reading reading;
    g_reading = &reading;
    const QString column = summary_date_column(date_column);
    const QString rq = QStringLiteral("RQ");
    const Period period = split_period(from, to);
    const auto repair = header_totals(column, QStringLiteral("1"), period);
    f.repair_revenue = repair.at(0);
    f.repair_other_fees = repair.at(1);
    f.repair_parts_cost = parts_cost(column, QStringLiteral("1"), period);
    // Sales net of the period's sales returns, as the sales revenue and cost
    // subjects hold them: a return takes back its amount and brings its goods
    // back at the cost its lines came back at (lines out are negative, lines
    // in positive).
    f.sales_revenue = header_totals(rq, kSale, period).at(0) - header_totals(rq, kSalesReturn, period).at(0);
    f.sales_parts_cost = -(parts_cost(rq, kSale, period) + parts_cost(rq, kSalesReturn, period));
    f.complaint_penalties = penalties(QStringLiteral("35"), from, to);
    f.rework_penalties = penalties(QStringLiteral("36"), from, to);
    f.salary_expense = header_totals(rq, QStringLiteral("39"), period).at(0);
    f.other_income = header_totals(rq, QStringLiteral("7"), period).at(0);
    f.daily_expense = header_totals(rq, QStringLiteral("21"), period).at(0);
    f.cost_adjustment = subject_net(kCostAdjustmentSubject.code, true, from, to);
    f.stock_gain_loss = subject_net(kStockGainLossSubject.code, true, from, to);
    f.discounts = subject_net(fixed_account_id(FixedAccount::Discount), false, from, to);
    g_reading = nullptr;
    if (reading.failed) {
        show_db_error(reading.context, QStringLiteral("数据查询出错啦！"));
        return BusinessFigures{.complete = false};
    }
    return f;
}

QList<QPair<QString, QString>> business_summary_rows(const BusinessFigures& f)
{
    auto a = [](double v) { return round_money(std::fabs(v)); };
    // The sales keep their sign: a period whose returns outweigh its sales
    // takes income and cost back.
    auto net = [](double v) { return round_money(v); };
    // The penalties are shown, but the payroll has already taken them off the
    // salary expense: adding them to the income would count them twice.
    // What only the books hold keeps its sign too: a cost adjustment or a
    // stocktake is a gain or a loss, the discounts given or received.
    const double income = a(f.repair_revenue) + net(f.sales_revenue) + a(f.other_income) + net(f.cost_adjustment)
                          + net(f.stock_gain_loss);
    const double expense = a(f.repair_parts_cost) + a(f.repair_other_fees) + net(f.sales_parts_cost) +
                           a(f.salary_expense) + a(f.daily_expense) + net(f.discounts);
    QList<QPair<QString, QString>> rows{
        {QStringLiteral("【收入类】"), money_text(income)},
        {QStringLiteral("    [安装维修收入]"), money_text(a(f.repair_revenue))},
        {QStringLiteral("    [销售收入]"), money_text(net(f.sales_revenue))},
        {QStringLiteral("    [投诉员工罚款]"), money_text(a(f.complaint_penalties))},
        {QStringLiteral("    [多次维修员工罚款]"), money_text(a(f.rework_penalties))},
        {QStringLiteral("    [日常收入]"), money_text(a(f.other_income))},
        {QStringLiteral("    [成本调整]"), money_text(net(f.cost_adjustment))},
        {QStringLiteral("    [盘盈盘亏]"), money_text(net(f.stock_gain_loss))},
        {QStringLiteral("【支出类】"), money_text(expense)},
        {QStringLiteral("    [维修配件成本]"), money_text(a(f.repair_parts_cost))},
        {QStringLiteral("    [维修其它支出]"), money_text(a(f.repair_other_fees))},
        {QStringLiteral("    [销售配件成本]"), money_text(net(f.sales_parts_cost))},
        {QStringLiteral("    [员工工资支出]"), money_text(a(f.salary_expense))},
        {QStringLiteral("    [日常支出]"), money_text(a(f.daily_expense))},
        {QStringLiteral("    [优惠]"), money_text(net(f.discounts))},
        {QStringLiteral("【利润】"), money_text(income - expense)},
    };
    if (!f.complete)
        for (auto& row : rows)
            row.second.clear();
    return rows;
}
