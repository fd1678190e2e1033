#include "staff/commission_evaluation.h"

#include "app_frame/money.h"
#include "app_frame/stored_records.h"
#include "staff/commission_formula.h"
#include "storage/database.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

const QString kRepairRole = QStringLiteral("受理员_维修");
const QString kSalesRole = QStringLiteral("受理员_销售");

struct MonthTotals {
    double collected = 0;
    double inspection = 0;
    double material = 0;
};

// A document's base for the month's sum: below zero it counts as 0, as it does
// for the document's own commission (a warranty order charged nothing stores
// 检查费 minus its parts).
double month_base(double value)
{
    return std::max(0.0, value);
}

// The person's orders (kind 1, by the chosen date column) or sales (kind 3, by RQ).
MonthTotals month_totals(const QString& staff_id, const QString& date_field, bool repair, const MonthWindow& month)
{
    MonthTotals totals;
    const QString field = repair ? date_field : QStringLiteral("RQ");
    RecordSet rs;
    if (!rs.open(QStringLiteral("select HJJE, JCF, CLF from wxsj where ") + field + QStringLiteral(">=? and ") + field
                     + QStringLiteral("<=? and YGID=? and KID=?"),
                 {month.start, month.end, staff_id, repair ? QStringLiteral("1") : QStringLiteral("3")}))
        return totals;
    while (rs.next()) {
        totals.collected += month_base(rs.number(0));
        if (repair) {
            totals.inspection += month_base(rs.number(1));
            totals.material += month_base(rs.number(2));
        }
    }
    return totals;
}

// Sale price minus stock cost, times the quantity sold, of every part line of
// the month, lines by their own date; a part without stock cost in its
// warehouse adds nothing. Goods going out are stored with a negative quantity:
// the quantity sold is its size, so a sale at a loss takes from the profit
// and never adds to it. Each document's profit is a base of its own.
double month_part_profit(const QString& staff_id, bool repair, const MonthWindow& month)
{
    QHash<QString, double> profits;
    RecordSet lines;
    if (!lines.open(QStringLiteral("select DJ, SL, (select Price from pjkc where pjkc.PJID=wxmx.PJID and "
                                   "pjkc.KFID=wxmx.KFID order by ID limit 1) as Cost, DJID "
                                   "from wxmx where RQ>=? and RQ<=? and YGID=? and KID=?"),
                    {month.start, month.end, staff_id, repair ? QStringLiteral("1") : QStringLiteral("3")}))
        return 0;
    while (lines.next()) {
        const double cost = lines.number(2);  // no stock row reads as 0
        if (!is_zero(cost))
            profits[lines.text(3)] += (lines.number(0) - cost) * std::fabs(lines.number(1));
    }
    double profit = 0;
    for (const double p : std::as_const(profits))
        profit += month_base(p);
    return profit;
}

QString number_text(double value)
{
    return plain_number_text(value, 15);
}

} // namespace

MonthWindow commission_month_window(const QString& year_text, const QString& month_text)
{
    const QString y4 = (QStringLiteral("0000") + year_text).right(4);
    const QString m2 = (QStringLiteral("000") + month_text).right(2);
    const QString month = y4 + QLatin1Char('-') + m2;
    return {month + QStringLiteral("-01 00:00"), month + QStringLiteral("-31 23:59")};
}

QString evaluate_receptionist_commission(const QString& staff_id, const QString& date_field,
                                         const QString& year_text, const QString& month_text)
{
    if (date_field != QLatin1String("RQ") && date_field != QLatin1String("WGRQ") && date_field != QLatin1String("FJRQ"))
        return QString();
    const QString scheme = read_field_by_key(QStringLiteral("ygsj"), QStringLiteral("TCID"), staff_id);
    if (!is_record_id(scheme))
        return QString();

    RecordSet rs;
    if (!rs.open(QStringLiteral("select GSMX from tcgs where BH=? and BH<>'0' order by ID"), {scheme})) {
        show_db_error(QStringLiteral("tcgs"), QStringLiteral("数据查询出错啦！"));
        return QString();
    }
    QString line;
    bool repair = false;
    while (rs.next()) {
        const QString text = rs.text(0);
        if (text.contains(kRepairRole) || text.contains(kSalesRole)) {
            line = text;
            repair = text.contains(kRepairRole);
            break;
        }
    }
    rs.close();
    if (line.isEmpty())
        return QString();

    const MonthWindow month = commission_month_window(year_text, month_text);
    const MonthTotals totals = month_totals(staff_id, date_field, repair, month);
    const CommissionOutcome outcome =
        evaluate_commission_terms(read_commission_terms(line), [&](CommissionToken token) -> std::optional<double> {
            switch (token) {
            case CommissionToken::Collected:
            case CommissionToken::Quota: return totals.collected;
            case CommissionToken::Inspection: return repair ? totals.inspection : 0.0;
            case CommissionToken::Material: return repair ? totals.material : 0.0;
            case CommissionToken::PartProfit: return month_part_profit(staff_id, repair, month);
            case CommissionToken::Direct: break;
            }
            return std::nullopt;
        });
    switch (outcome.kind) {
    case CommissionOutcome::QuotaNotMet: return QStringLiteral("0");
    case CommissionOutcome::Direct: return outcome.amount_text;
    case CommissionOutcome::Accumulated: break;
    }
    return number_text(outcome.amount);
}
