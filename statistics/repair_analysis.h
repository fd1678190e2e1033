#pragma once
// The repair analysis: five statistics of the repair orders (kind 1) of a
// period. No widgets: each gives its rows; the window draws grid and charts.

#include "storage/sliced_count.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <QHash>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

inline constexpr int kMaxTrendMonths = 100;

// The period texts of the analysis: "from" a day, "to" the whole day.
struct AnalysisPeriod {
    QString from;
    QString to;
    QString date_column = QStringLiteral("RQ");  // RQ, PGRQ, WGRQ or FJRQ
};

// Months from the first date's month to the last date's, labelled "2024-3", at
// most 100; a reversed range gives the first month alone.
QStringList analysis_month_list(const QDate& first, const QDate& last);

// Orders per month by RQ (the date menu plays no part). Nothing when the
// selection failed (the month list is still shown, with zeros).
struct MonthlyTrend {
    bool ok = false;
    QList<QPair<QString, int>> months;
};
MonthlyTrend repair_monthly_trend(const QDate& first, const QDate& last);

// Grouping columns of the grouped statistics, by the combo item's text.
QString grouping_column_for(const QString& item_text);

struct AnalysisGroup {
    QString key;  // the value followed by one blank
    int count = 0;
    double amount = 0;      // HJJE
    double materials = 0;   // CLF
    double other_fees = 0;  // QTF
    double commission = 0;
};
// Groups in order of first appearance, the orders sorted by the column
// descending; an empty list when the selection failed.
QList<AnalysisGroup> repair_grouped_statistics(const AnalysisPeriod& period, const QString& column);

struct WorkOrderRow {
    QString brand, warranty;
    int count = 0;
    double amount = 0, materials = 0, other_fees = 0;
};
// Grouped by brand and/or warranty; nothing when the selection failed.
std::optional<QList<WorkOrderRow>> work_order_statistics(const AnalysisPeriod& period, bool by_brand,
                                                         bool by_warranty);

// (state, count) by HHZT descending; empty when the selection failed.
QList<QPair<QString, int>> repair_state_statistics(const AnalysisPeriod& period);

struct RepairmanTally {
    QString staff_id;
    QString name;
    double commission = 0;
    int orders = 0;
    int in_repair = 0;
    int repaired = 0;
    int within_12 = 0;
    int within_24 = 0;
    int over_24 = 0;
};
// Repairmen's tallies in order of first appearance, each found by its
// repairman's ID (as UTF-8).
class RepairmanTallies {
public:
    RepairmanTally& of(std::string_view id);
    // Adds a tally to its repairman's.
    void add(const RepairmanTally& t);
    const QList<RepairmanTally>& list() const { return list_; }
    void clear();

private:
    QList<RepairmanTally> list_;
    std::unordered_map<std::string, qsizetype> at_;
};
// Tallies of the repairmen that have a staff record, in order of first
// appearance; nothing when the selection failed.
std::optional<QList<RepairmanTally>> repairman_statistics(const AnalysisPeriod& period);

// A column's value as the database orders it: NULL before every text, texts
// by their stored bytes.
struct StoredKey {
    bool null = true;
    QByteArray bytes;
    QString text;
    bool operator<(const StoredKey& other) const
    {
        return null != other.null ? null : bytes < other.bytes;
    }
    bool operator==(const StoredKey& other) const { return null == other.null && bytes == other.bytes; }
};

// The five statistics computed between events, over slices of the period
// (SlicedRange) read through the index one statement over the whole period
// reads them by: each slice's orders are added to what the slices before
// gave, and the result once final is what that one statement gives. Starting
// one stops the one under way.
class SlicedAnalysis : public QObject {
    Q_OBJECT
public:
    explicit SlicedAnalysis(QObject* parent = nullptr);
    ~SlicedAnalysis() override;

    void start_trend(const QDate& first, const QDate& last);
    void start_grouped(const AnalysisPeriod& period, const QString& column);
    void start_work_orders(const AnalysisPeriod& period, bool by_brand, bool by_warranty);
    void start_states(const AnalysisPeriod& period);
    void start_repairmen(const AnalysisPeriod& period);
    void stop();
    bool computing() const { return slices_.reading(); }

    // The results, once final.
    const MonthlyTrend& trend() const { return trend_; }
    QList<AnalysisGroup> groups() const;
    QList<WorkOrderRow> work_orders() const;
    QList<QPair<QString, int>> states() const;
    // The tallies of the repairmen with a staff record, their names read.
    QList<RepairmanTally> repairmen() const;

signals:
    // The statistic is final; false when a selection failed (the database's
    // error taken).
    void finished(bool ok);

private:
    void start(const SlicedRange::Range& range, std::function<void()> begin, SlicedRange::Reader read);

    SlicedRange slices_;
    MonthlyTrend trend_;
    QHash<QString, int> month_index_;
    std::map<StoredKey, AnalysisGroup> groups_;
    struct WorkOrderGroup {
        StoredKey brand, warranty;
        WorkOrderRow row;
    };
    bool by_brand_ = false;
    bool by_warranty_ = false;
    std::map<std::pair<StoredKey, StoredKey>, WorkOrderGroup> work_orders_;
    std::map<StoredKey, int> states_;
    RepairmanTallies repairmen_;
};
