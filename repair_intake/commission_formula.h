#pragma once
// A commission formula line (tcgs.GSMX) taken apart: six conditions, each
// "<value>" (保修, 信息来源, 单据类型, 电器类别, 协作人员, 人员类别), then terms
// joined by "+", each "<token>×value" (× the full-width sign). The payroll
// reads the same lines.

#include <QList>
#include <QString>
#include <QStringList>

inline constexpr int kFormulaConditionCount = 6;

struct CommissionTerm {
    QString token;  // between the angle brackets: 收用户费, 检查费, 材料费, 配件利润, 维修定额, 直提金额
    QString value;  // after "×": a percentage ("10%") or an amount
};

struct CommissionFormula {
    QStringList conditions;  // the six condition values, without brackets
    QList<CommissionTerm> terms;
    bool valid = false;      // six conditions found
};

CommissionFormula parse_commission_formula(const QString& text);

// A percentage term's value as a number: the text without its last character
// when that is "%", else the text itself.
double commission_percentage(const QString& value);
