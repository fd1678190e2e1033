#pragma once
// The statistics reports over document lines (wxmx joined with pjsj): which
// kinds a report counts, the conditions every report shares, and its four
// query shapes. No widgets.

#include <QList>
#include <QString>
#include <QStringList>

enum class ReportShape { LineDetail, PartSummary, PartySummary, PartyDetail };

// A report of the tree: name, condition on klb, query shape, whether a customer
// must be chosen, whether the customer controls are usable.
struct ReportKind {
    QString name;
    QString kinds_condition;
    ReportShape shape;
    bool needs_customer = false;
    bool customer_enabled = false;
};
const QList<ReportKind>& report_kinds();
const ReportKind* find_report_kind(const QString& name);

// " and (prefix.KID = '1' or ...)" over the kinds the condition selects; when no
// kind matches, a condition that matches no line. A failed lookup shows the error
// box and gives the empty text.
QString kinds_filter_for_report(const QString& condition, const QString& prefix);

// The conditions of the report controls.
struct ReportFilter {
    QString from_date;      // yyyy-MM-dd
    QString to_date;        // yyyy-MM-dd, whole day
    QString customer_id;    // empty or "0": none
    QString category_code;  // XMBH of pjlbsj without leading zeros; empty: none
    QString system_class;   // PJFL; empty: none
    QString part_id;        // empty or "0": none
};
QString report_common_conditions(const ReportFilter& filter, ReportShape shape);

struct ReportResult {
    bool ok = false;
    QStringList titles;
    QList<int> widths;
    QList<QStringList> rows;  // one text per column, the last one hidden
};
// The report's statement: the shape's columns over the period, the common
// conditions and the kinds condition, grouped and ordered.
QString report_query_sql(ReportShape shape, const ReportFilter& filter, const QString& kinds_condition);
ReportResult run_report_query(ReportShape shape, const ReportFilter& filter, QString& kinds_condition);
