#include "statistics/repair_analysis.h"

#include "storage/codec.h"
#include "storage/database.h"

#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <string_view>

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
    return QStringLiteral("%1 >= ? and %1 <= ?").arg(d) + kScope;
}

double sum_of_numbers(const QString& list)
{
    double sum = 0;
    for (const QString& part : list.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        sum += text_to_number(part);
    return sum;
}

// Reads every row of the statement into `add`: false when it failed (the
// connection holds its error), also at a later row, rather than reaching the
// end.
template <typename Add>
bool read_rows(const QString& sql, const QVariantList& values, Add add)
{
    RecordSet rs;
    if (!rs.open(sql, values))
        return false;
    g_database.set_error(QString());
    while (rs.next())
        add(rs);
    return g_database.last_error().isEmpty();
}

// The statistics' selections of the period's orders (the where clause's test
// and its values), of one statement or of a slice.
const QString kTrendSql = QStringLiteral(
    "select strftime('%Y', RQ), strftime('%m', RQ), count(*) from wxsj where %1 group by 1, 2");
const QString kGroupedSql =
    QStringLiteral("select %1, HJJE, CLF, QTF, WXYTC, WXYQTTC, %1 is null from wxsj where %2");
const QString kStatesSql = QStringLiteral("select count(*) as sl, HHZT, HHZT is null from wxsj where %1 group by HHZT");
// The order's state (0 in repair, 1 not finished, 2 repaired) and the time to
// repair, in whole hours (truncated) of minutes rounded, are worked out by
// SQLite; a dispatch date that is no date counts from day zero.
const QString kRepairmenSql = QStringLiteral(
    "select WXYID, WXYTC, WXYQTTC, case when HHZT = '在修' then 0 when julianday(WGRQ) is null then 1 else 2 end, "
    "cast(round((julianday(WGRQ) - ifnull(julianday(PGRQ), julianday('1899-12-30'))) * 1440) as integer) / 60 "
    "from wxsj where %1");

const QStringList& grouping_columns()
{
    static const QStringList allowed = {QStringLiteral("DQPP"), QStringLiteral("DQLB"), QStringLiteral("BX"),
                                        QStringLiteral("XXLY"), QStringLiteral("KHLX"), QStringLiteral("DJLX")};
    return allowed;
}

// The trend's months, "2024-3", each at its place in the trend.
QHash<QString, int> set_up_months(MonthlyTrend& trend, const QDate& first, const QDate& last)
{
    trend = MonthlyTrend();
    QHash<QString, int> index;
    const QStringList labels = analysis_month_list(first, last);
    for (int i = 0; i < labels.size(); ++i) {
        trend.months << qMakePair(labels.at(i), 0);
        index.insert(labels.at(i), i);
    }
    return index;
}

QString trend_from(const QDate& first)
{
    return QStringLiteral("%1-%2-01").arg(first.year()).arg(first.month(), 2, 10, QLatin1Char('0'));
}

QString trend_to(const QDate& last)
{
    return QStringLiteral("%1-%2-32").arg(last.year()).arg(last.month(), 2, 10, QLatin1Char('0'));
}

// Adds the orders per month of the selection to the trend's months; false
// (nothing added) when it failed.
bool add_trend_months(MonthlyTrend& trend, const QHash<QString, int>& index, const QString& where,
                      const QVariantList& values)
{
    // The database reads the month of each stored date ("yyyy-MM-dd HH:mm").
    QList<QPair<int, int>> counts;
    if (!read_rows(kTrendSql.arg(where), values, [&](const RecordSet& row) {
            const auto found = index.constFind(QString::number(row.text(0).toInt()) + QLatin1Char('-')
                                               + QString::number(row.text(1).toInt()));
            if (found != index.constEnd())
                counts << qMakePair(*found, row.text(2).toInt());
        }))
        return false;
    for (const auto& [at, count] : counts)
        trend.months[at].second += count;
    return true;
}

// An order of the grouped statistics (the selection's row) added to its group.
void add_order(AnalysisGroup& g, const RecordSet& rs)
{
    ++g.count;
    g.amount += rs.number(1);
    g.materials += rs.number(2);
    g.other_fees += rs.number(3);
    g.commission += sum_of_numbers(rs.text(4)) + sum_of_numbers(rs.text(5));
}

void add_group(AnalysisGroup& into, const AnalysisGroup& g)
{
    into.count += g.count;
    into.amount += g.amount;
    into.materials += g.materials;
    into.other_fees += g.other_fees;
    into.commission += g.commission;
}

// The work-order statistics' selection: grouped by brand and/or warranty,
// the column not grouped by given as its largest value in the group.
QString work_order_sql(bool by_brand, bool by_warranty)
{
    QString grouping = by_brand ? QStringLiteral("DQPP") : QString();
    if (by_warranty)
        grouping = grouping.isEmpty() ? QStringLiteral("BX") : grouping + QStringLiteral(",BX");
    const QString warranty = by_warranty ? QStringLiteral("BX") : QStringLiteral("max(BX)");
    const QString brand = by_brand ? QStringLiteral("DQPP") : QStringLiteral("max(DQPP)");
    return QStringLiteral("select count(*) as sl, %1 as BX, %2 as DQPP, sum(HJJE) as je, sum(CLF) as cl, "
                          "sum(QTF) as qt, %2 is null, %1 is null from wxsj where %3 group by %4")
        .arg(warranty, brand, QStringLiteral("%1"), grouping);
}

WorkOrderRow work_order_row(const RecordSet& rs)
{
    WorkOrderRow row;
    row.count = rs.text(0).toInt();
    row.warranty = rs.text(1);
    row.brand = rs.text(2);
    row.amount = rs.number(3);
    row.materials = rs.number(4);
    row.other_fees = rs.number(5);
    return row;
}

// The value of a column of the row, whether it is NULL told by another.
StoredKey stored_key(const RecordSet& rs, int column, int null_column)
{
    const QString text = rs.text(column);
    return rs.integer(null_column) != 0 ? StoredKey{true, {}, text} : StoredKey{false, to_gbk(text), text};
}

// Every row of the statement given to `add` as SQLite holds it: false when it
// failed (the connection holds its error), also at a later row.
template <typename Add>
bool read_statement_rows(const QString& sql, const QVariantList& values, Add add)
{
    sqlite3_stmt* stmt = g_database.take_statement(sql, values);
    if (!stmt)
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        add(stmt);
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        g_database.take_error();
    g_database.release_statement(sql, stmt);
    return ok;
}

// The parts of a list separated by blanks, one at a time, empty ones
// skipped; an empty part past the last.
class Parts {
public:
    explicit Parts(std::string_view list) : list_(list) {}
    std::string_view next()
    {
        while (at_ < list_.size() && list_[at_] == ' ')
            ++at_;
        const std::size_t end = std::min(list_.find(' ', at_), list_.size());
        const std::string_view part = list_.substr(at_, end - at_);
        at_ = end;
        return part;
    }

private:
    std::string_view list_;
    std::size_t at_ = 0;
};

// A figure of ASCII text as the program reads numbers: plain digits with an
// optional minus and decimals straight from the bytes, any other text the
// long way.
double ascii_number(std::string_view text)
{
    const std::size_t digits = text.starts_with('-') ? 1 : 0;
    std::size_t i = digits;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    bool plain = i > digits;
    if (plain && i < text.size()) {
        const std::size_t point = i;
        if (text[i++] != '.')
            plain = false;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        plain = plain && i > point + 1 && i == text.size();
    }
    double value = 0;
    if (plain && std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc())
        return value;
    return text_to_number(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

bool is_ascii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// An order of the repairman statistics (the selection's row: the repairmen,
// their commissions and other commissions, the state and the hours to
// repair) added to the tallies of its repairmen.
void add_repairman_order(RepairmanTallies& tallies, sqlite3_stmt* row)
{
    // The repairmen of an order, its commissions and other commissions are
    // lists parallel to one another, separated by blanks.
    const std::string_view ids = column_view(row, 0);
    const std::string_view tc = column_view(row, 1);
    const std::string_view qt = column_view(row, 2);
    const int state = sqlite3_column_int(row, 3);
    const bool in_repair = state == 0;
    const bool repaired = state == 2;
    const qint64 hours = repaired ? sqlite3_column_int64(row, 4) : 0;
    const auto count = [&](RepairmanTally& t) {
        ++t.orders;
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
    };
    if (is_ascii(ids) && is_ascii(tc) && is_ascii(qt)) {
        // Read from the stored bytes, which are the texts themselves (and
        // the IDs' UTF-8).
        Parts id_parts(ids), tc_parts(tc), qt_parts(qt);
        for (std::string_view id = id_parts.next(); !id.empty(); id = id_parts.next()) {
            RepairmanTally& t = tallies.of(id);
            if (const std::string_view c = tc_parts.next(); !c.empty())
                t.commission += ascii_number(c);
            if (const std::string_view c = qt_parts.next(); !c.empty())
                t.commission += ascii_number(c);
            count(t);
        }
        return;
    }
    const auto text = [](std::string_view bytes) { return from_gbk(bytes.data(), static_cast<qsizetype>(bytes.size())); };
    const QString id_list = text(ids);
    const QStringList tcs = text(tc).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList qts = text(qt).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    qsizetype j = 0;
    for (const QStringView id : QStringView(id_list).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        RepairmanTally& t = tallies.of(id.toUtf8().toStdString());
        if (j < tcs.size())
            t.commission += text_to_number(tcs.at(j));
        if (j < qts.size())
            t.commission += text_to_number(qts.at(j));
        count(t);
        ++j;
    }
}

// The tallies of the repairmen with a staff record, named.
QList<RepairmanTally> named_repairmen(QList<RepairmanTally> tallies)
{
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

// The orders of the period, as the analysis selects them.
SlicedRange::Range period_range(const AnalysisPeriod& period)
{
    const QString d = checked_date_column(period.date_column);
    SlicedRange::Range range{QStringLiteral("wxsj"), QStringLiteral("KID = '1'"), d, period.from, period.to, {}, {}};
    if (d == QLatin1String("RQ") || d == QLatin1String("WGRQ"))
        return range;
    // The orders by a date with no index are read as one statement reads
    // them, through the index of the orders by number, each tested.
    range.key = QStringLiteral("BH");
    range.from.reset();
    range.to.reset();
    range.filter = QStringLiteral("%1 >= ? and %1 <= ?").arg(d);
    range.filter_values = {period.from, period.to};
    return range;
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
    const QHash<QString, int> index = set_up_months(trend, first, last);
    trend.ok = add_trend_months(trend, index, QStringLiteral("RQ >= ? and RQ <= ?") + kScope,
                                {trend_from(first), trend_to(last)});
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
    if (!grouping_columns().contains(column))
        return groups;
    RecordSet rs;
    if (!rs.open(kGroupedSql.arg(column, period_where(period)) + QStringLiteral(" order by %1 desc").arg(column),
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
        add_order(groups[at], rs);
    }
    return groups;
}

std::optional<QList<WorkOrderRow>> work_order_statistics(const AnalysisPeriod& period, bool by_brand,
                                                         bool by_warranty)
{
    if (!by_brand && !by_warranty)
        return QList<WorkOrderRow>();
    RecordSet rs;
    if (!rs.open(work_order_sql(by_brand, by_warranty).arg(period_where(period))
                     + QStringLiteral(" order by DQPP desc, BX"),
                 {period.from, period.to}))
        return std::nullopt;
    QList<WorkOrderRow> rows;
    while (rs.next())
        rows << work_order_row(rs);
    return rows;
}

QList<QPair<QString, int>> repair_state_statistics(const AnalysisPeriod& period)
{
    QList<QPair<QString, int>> states;
    RecordSet rs;
    if (!rs.open(kStatesSql.arg(period_where(period)) + QStringLiteral(" order by HHZT desc"),
                 {period.from, period.to}))
        return states;
    while (rs.next())
        states << qMakePair(rs.text(1), rs.text(0).toInt());
    return states;
}

std::optional<QList<RepairmanTally>> repairman_statistics(const AnalysisPeriod& period)
{
    RepairmanTallies tallies;
    if (!read_statement_rows(kRepairmenSql.arg(period_where(period)), {period.from, period.to},
                             [&](sqlite3_stmt* row) { add_repairman_order(tallies, row); }))
        return std::nullopt;
    return named_repairmen(tallies.list());
}

SlicedAnalysis::SlicedAnalysis(QObject* parent) : QObject(parent), slices_(g_database)
{
    connect(&slices_, &SlicedRange::finished, this, [this] { emit finished(true); });
    connect(&slices_, &SlicedRange::failed, this, [this] { emit finished(false); });
}

SlicedAnalysis::~SlicedAnalysis() = default;

void SlicedAnalysis::start(const SlicedRange::Range& range, std::function<void()> begin, SlicedRange::Reader read)
{
    const bool ok = slices_.start(range, std::move(begin), std::move(read));
    if (!ok || slices_.is_final())
        emit finished(ok);
}

void SlicedAnalysis::stop()
{
    slices_.stop();
}

void SlicedAnalysis::start_trend(const QDate& first, const QDate& last)
{
    // By RQ always, whatever the date column of the other statistics.
    start({QStringLiteral("wxsj"), QStringLiteral("KID = '1'"), QStringLiteral("RQ"), trend_from(first),
           trend_to(last), {}, {}},
          [this, first, last] {
              month_index_ = set_up_months(trend_, first, last);
              trend_.ok = true;
          },
          [this, first, last](const QString& where, const QVariantList& values) {
              if (add_trend_months(trend_, month_index_, where, values))
                  return true;
              // A failed selection shows the months with no orders.
              month_index_ = set_up_months(trend_, first, last);
              return false;
          });
}

void SlicedAnalysis::start_grouped(const AnalysisPeriod& period, const QString& column)
{
    if (!grouping_columns().contains(column)) {
        stop();
        groups_.clear();
        emit finished(true);
        return;
    }
    start(period_range(period), [this] { groups_.clear(); },
          [this, column](const QString& where, const QVariantList& values) {
              std::map<StoredKey, AnalysisGroup> slice;
              if (!read_rows(kGroupedSql.arg(column, where), values,
                             [&](const RecordSet& row) { add_order(slice[stored_key(row, 0, 6)], row); }))
                  return false;
              for (const auto& [key, g] : slice)
                  add_group(groups_[key], g);
              return true;
          });
}

QList<AnalysisGroup> SlicedAnalysis::groups() const
{
    // In the order of the column descending, the values that read as the
    // same text (no value and an empty one) in one group.
    QList<AnalysisGroup> groups;
    QHash<QString, int> index;
    for (auto it = groups_.crbegin(); it != groups_.crend(); ++it) {
        const QString& value = it->first.text;
        const auto found = index.constFind(value);
        if (found != index.constEnd()) {
            add_group(groups[*found], it->second);
            continue;
        }
        index.insert(value, groups.size());
        AnalysisGroup g = it->second;
        g.key = value + QLatin1Char(' ');
        groups << g;
    }
    return groups;
}

void SlicedAnalysis::start_work_orders(const AnalysisPeriod& period, bool by_brand, bool by_warranty)
{
    by_brand_ = by_brand;
    by_warranty_ = by_warranty;
    const QString sql = work_order_sql(by_brand, by_warranty);
    start(period_range(period), [this] { work_orders_.clear(); },
          [this, sql](const QString& where, const QVariantList& values) {
              QList<WorkOrderGroup> slice;
              if (!read_rows(sql.arg(where), values, [&](const RecordSet& row) {
                      slice << WorkOrderGroup{stored_key(row, 2, 6), stored_key(row, 1, 7), work_order_row(row)};
                  }))
                  return false;
              for (const WorkOrderGroup& g : slice) {
                  // Grouped by brand and/or warranty; the other as the
                  // largest value of its group.
                  const auto [it, added] = work_orders_.try_emplace(
                      {by_brand_ ? g.brand : StoredKey(), by_warranty_ ? g.warranty : StoredKey()}, g);
                  if (added)
                      continue;
                  WorkOrderGroup& into = it->second;
                  into.row.count += g.row.count;
                  into.row.amount += g.row.amount;
                  into.row.materials += g.row.materials;
                  into.row.other_fees += g.row.other_fees;
                  if (into.brand < g.brand) {
                      into.brand = g.brand;
                      into.row.brand = g.row.brand;
                  }
                  if (into.warranty < g.warranty) {
                      into.warranty = g.warranty;
                      into.row.warranty = g.row.warranty;
                  }
              }
              return true;
          });
}

QList<WorkOrderRow> SlicedAnalysis::work_orders() const
{
    // By brand descending, then warranty.
    std::vector<const WorkOrderGroup*> sorted;
    for (const auto& [key, g] : work_orders_)
        sorted.push_back(&g);
    std::stable_sort(sorted.begin(), sorted.end(), [](const WorkOrderGroup* a, const WorkOrderGroup* b) {
        return b->brand < a->brand || (a->brand == b->brand && a->warranty < b->warranty);
    });
    QList<WorkOrderRow> rows;
    for (const WorkOrderGroup* g : sorted)
        rows << g->row;
    return rows;
}

void SlicedAnalysis::start_states(const AnalysisPeriod& period)
{
    start(period_range(period), [this] { states_.clear(); },
          [this](const QString& where, const QVariantList& values) {
              QList<QPair<StoredKey, int>> slice;
              if (!read_rows(kStatesSql.arg(where), values, [&](const RecordSet& row) {
                      slice << qMakePair(stored_key(row, 1, 2), row.text(0).toInt());
                  }))
                  return false;
              for (const auto& [state, count] : slice)
                  states_[state] += count;
              return true;
          });
}

QList<QPair<QString, int>> SlicedAnalysis::states() const
{
    QList<QPair<QString, int>> states;
    for (auto it = states_.crbegin(); it != states_.crend(); ++it)
        states << qMakePair(it->first.text, it->second);
    return states;
}

void SlicedAnalysis::start_repairmen(const AnalysisPeriod& period)
{
    start(period_range(period), [this] { repairmen_.clear(); },
          [this](const QString& where, const QVariantList& values) {
              RepairmanTallies slice;
              if (!read_statement_rows(kRepairmenSql.arg(where), values,
                                       [&](sqlite3_stmt* row) { add_repairman_order(slice, row); }))
                  return false;
              for (const RepairmanTally& t : slice.list())
                  repairmen_.add(t);
              return true;
          });
}

QList<RepairmanTally> SlicedAnalysis::repairmen() const
{
    return named_repairmen(repairmen_.list());
}

RepairmanTally& RepairmanTallies::of(std::string_view id)
{
    const auto [it, added] = at_.try_emplace(std::string(id), list_.size());
    if (added) {
        RepairmanTally t;
        t.staff_id = QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size()));
        list_ << t;
    }
    return list_[it->second];
}

void RepairmanTallies::add(const RepairmanTally& t)
{
    RepairmanTally& into = of(t.staff_id.toUtf8().toStdString());
    into.commission += t.commission;
    into.orders += t.orders;
    into.in_repair += t.in_repair;
    into.repaired += t.repaired;
    into.within_12 += t.within_12;
    into.within_24 += t.within_24;
    into.over_24 += t.over_24;
}

void RepairmanTallies::clear()
{
    list_.clear();
    at_.clear();
}
