#include "statistics/repair_analysis.h"

#include "storage/database.h"

#include <QHash>

#include <algorithm>

namespace {

const QString kScope = QStringLiteral(" and KID = '1'");

QString checked_date_column(const QString& column)
{
    static const QStringList columns = {QStringLiteral("RQ"), QStringLiteral("PGRQ"), QStringLiteral("WGRQ"),
                                        QStringLiteral("FJRQ")};
    return columns.contains(column) ? column : QStringLiteral("RQ");
}

QString period_where(const AnalysisPeriod& period)
{
    const QString d = checked_date_column(period.date_column);
    return QStringLiteral(" where %1 >= ? and %1 <= ?").arg(d) + kScope;
}

double sum_of_numbers(const QString& list)
{
    double sum = 0;
    for (const QString& part : list.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        sum += text_to_number(part);
    return sum;
}

}  // namespace

QStringList analysis_month_list(const QDate& first, const QDate& last)
{
    QStringList months;
    int y = first.year(), m = first.month();
    const int y2 = last.year(), m2 = last.month();
    while (months.size() < kMaxTrendMonths) {
        months << QStringLiteral("%1-%2").arg(y).arg(m);
        if (y >= y2 && m >= m2)
            break;
        if (++m > 12) {
            m = 1;
            ++y;
        }
        // A later year with an earlier month still stops at the last month.
        if (y > y2)
            break;
    }
    return months;
}

MonthlyTrend repair_monthly_trend(const QDate& first, const QDate& last)
{
    MonthlyTrend trend;
    const QStringList labels = analysis_month_list(first, last);
    QHash<QString, int> index;
    for (int i = 0; i < labels.size(); ++i) {
        trend.months << qMakePair(labels.at(i), 0);
        index.insert(labels.at(i), i);
    }
    const QString from = QStringLiteral("%1-%2-01").arg(first.year()).arg(first.month(), 2, 10, QLatin1Char('0'));
    const QString to = QStringLiteral("%1-%2-32").arg(last.year()).arg(last.month(), 2, 10, QLatin1Char('0'));
    // Orders per month of their intake date; the database reads the month of
    // each stored date ("yyyy-MM-dd HH:mm").
    RecordSet rs;
    if (!rs.open(QStringLiteral("select strftime('%Y', RQ), strftime('%m', RQ), count(*) from wxsj "
                                "where RQ >= ? and RQ <= ?") +
                     kScope + QStringLiteral(" group by 1, 2"),
                 {from, to}))
        return trend;
    while (rs.next()) {
        const auto found = index.constFind(QString::number(rs.text(0).toInt()) + QLatin1Char('-') +
                                           QString::number(rs.text(1).toInt()));
        if (found != index.constEnd())
            trend.months[*found].second += rs.text(2).toInt();
    }
    trend.ok = true;
    return trend;
}

QString grouping_column_for(const QString& item_text)
{
    static const QHash<QString, QString> columns = {
        {QStringLiteral("按品牌"), QStringLiteral("DQPP")},   {QStringLiteral("按类别"), QStringLiteral("DQLB")},
        {QStringLiteral("按保修"), QStringLiteral("BX")},     {QStringLiteral("按信息来源"), QStringLiteral("XXLY")},
        {QStringLiteral("按服务类型"), QStringLiteral("KHLX")}, {QStringLiteral("按单据类型"), QStringLiteral("DJLX")},
    };
    return columns.value(item_text);
}

QList<AnalysisGroup> repair_grouped_statistics(const AnalysisPeriod& period, const QString& column)
{
    QList<AnalysisGroup> groups;
    static const QStringList allowed = {QStringLiteral("DQPP"), QStringLiteral("DQLB"), QStringLiteral("BX"),
                                        QStringLiteral("XXLY"), QStringLiteral("KHLX"), QStringLiteral("DJLX")};
    if (!allowed.contains(column))
        return groups;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select %1, HJJE, CLF, QTF, WXYTC, WXYQTTC from wxsj").arg(column) +
                     period_where(period) + QStringLiteral(" order by %1 desc").arg(column),
                 {period.from, period.to}))
        return groups;
    QHash<QString, int> index;
    while (rs.next()) {
        const QString value = rs.text(0);
        auto found = index.constFind(value);
        int at;
        if (found == index.constEnd()) {
            at = groups.size();
            index.insert(value, at);
            AnalysisGroup group;
            group.key = value + QLatin1Char(' ');
            groups << group;
        } else {
            at = *found;
        }
        AnalysisGroup& g = groups[at];
        ++g.count;
        g.amount += rs.number(1);
        g.materials += rs.number(2);
        g.other_fees += rs.number(3);
        g.commission += sum_of_numbers(rs.text(4)) + sum_of_numbers(rs.text(5));
    }
    return groups;
}

std::optional<QList<WorkOrderRow>> work_order_statistics(const AnalysisPeriod& period, bool by_brand,
                                                         bool by_warranty)
{
    QString grouping = by_brand ? QStringLiteral("DQPP") : QString();
    if (by_warranty)
        grouping = grouping.isEmpty() ? QStringLiteral("BX") : grouping + QStringLiteral(",BX");
    if (grouping.isEmpty())
        return QList<WorkOrderRow>();
    RecordSet rs;
    if (!rs.open(QStringLiteral("select count(*) as sl, BX, DQPP, sum(HJJE) as je, sum(CLF) as cl, sum(QTF) as qt "
                                "from wxsj") +
                     period_where(period) + QStringLiteral(" group by ") + grouping +
                     QStringLiteral(" order by DQPP desc"),
                 {period.from, period.to}))
        return std::nullopt;
    QList<WorkOrderRow> rows;
    while (rs.next()) {
        WorkOrderRow row;
        row.count = rs.text(0).toInt();
        row.warranty = rs.text(1);
        row.brand = rs.text(2);
        row.amount = rs.number(3);
        row.materials = rs.number(4);
        row.other_fees = rs.number(5);
        rows << row;
    }
    return rows;
}

QList<QPair<QString, int>> repair_state_statistics(const AnalysisPeriod& period)
{
    QList<QPair<QString, int>> states;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select count(*) as sl, HHZT from wxsj") + period_where(period) +
                     QStringLiteral(" group by HHZT order by HHZT desc"),
                 {period.from, period.to}))
        return states;
    while (rs.next())
        states << qMakePair(rs.text(1), rs.text(0).toInt());
    return states;
}

std::optional<QList<RepairmanTally>> repairman_statistics(const AnalysisPeriod& period)
{
    RecordSet rs;
    // The order's state (0 in repair, 1 not finished, 2 repaired) and the time
    // to repair, in whole hours (truncated) of minutes rounded, are worked out
    // by SQLite; a dispatch date that is no date counts from day zero.
    if (!rs.open(QStringLiteral("select WXYID, WXYTC, WXYQTTC, case when HHZT = '在修' then 0 "
                                "when julianday(WGRQ) is null then 1 else 2 end, cast(round((julianday(WGRQ) - "
                                "ifnull(julianday(PGRQ), julianday('1899-12-30'))) * 1440) as integer) / 60 "
                                "from wxsj") + period_where(period),
                 {period.from, period.to}))
        return std::nullopt;
    QList<RepairmanTally> tallies;
    while (rs.next()) {
        // The repairmen of an order, its commissions and other commissions are
        // lists parallel to one another, separated by blanks.
        const QString id_list = rs.text(0);
        const QList<QStringView> ids = QStringView(id_list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (ids.isEmpty())
            continue;
        const QStringList tc = rs.text(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QStringList qt = rs.text(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const int state = static_cast<int>(rs.number(3));
        const bool in_repair = state == 0;
        const bool repaired = state == 2;
        const qint64 hours = repaired ? static_cast<qint64>(rs.number(4)) : 0;
        for (int j = 0; j < ids.size(); ++j) {
            // A shop has a few dozen repairmen: found by a look along the list.
            const auto found = std::find_if(tallies.cbegin(), tallies.cend(),
                                            [&](const RepairmanTally& t) { return t.staff_id == ids.at(j); });
            const qsizetype at = found - tallies.cbegin();
            if (found == tallies.cend()) {
                RepairmanTally tally;
                tally.staff_id = ids.at(j).toString();
                tallies << tally;
            }
            RepairmanTally& t = tallies[at];
            ++t.orders;
            if (j < tc.size())
                t.commission += text_to_number(tc.at(j));
            if (j < qt.size())
                t.commission += text_to_number(qt.at(j));
            if (in_repair) {
                ++t.in_repair;
            } else if (repaired) {
                ++t.repaired;
                if (hours <= 12)
                    ++t.within_12;
                else if (hours <= 24)
                    ++t.within_24;
                else
                    ++t.over_24;
            }
        }
    }
    QList<RepairmanTally> shown;
    for (RepairmanTally& t : tallies) {
        RecordSet staff;
        if (!staff.open(QStringLiteral("select MC from ygsj where ID = ?"), {t.staff_id}) || !staff.next())
            continue;
        t.name = staff.text(0);
        shown << t;
    }
    return shown;
}
