#pragma once
// Subjects of the shipped chart (kjkm) that the postings find by their code
// (BH) rather than by a fixed ID: a file of an older release may lack them, and
// the start-up upgrade adds each one it lacks (a built-in row, XT '1', under
// no parent, its tree code its own ID).

#include <QList>
#include <QString>

struct ChartSubject {
    QString code;  // BH
    QString name;  // MC
    int order;     // PX
};

// Stock gains and losses: a stocktake's net change at cost.
inline const ChartSubject kStockGainLossSubject{QStringLiteral("1901"), QStringLiteral("盘盈盘亏"), 18};
// Cost adjustment: what a goods document's amount brings beyond the cost of the
// goods it moves (positive: more than their cost, a gain; negative: a loss).
inline const ChartSubject kCostAdjustmentSubject{QStringLiteral("6405"), QStringLiteral("成本调整"), 19};

inline QList<ChartSubject> subjects_found_by_code()
{
    return {kStockGainLossSubject, kCostAdjustmentSubject};
}
