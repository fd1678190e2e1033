#pragma once
// The repair analysis: five statistics of the repair orders (kind 1) of a
// period. No widgets: each gives its rows; the window draws grid and charts.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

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
// Tallies of the repairmen that have a staff record, in order of first
// appearance; nothing when the selection failed.
std::optional<QList<RepairmanTally>> repairman_statistics(const AnalysisPeriod& period);
