#pragma once
// The statistics reports over document lines (wxmx joined with pjsj): which
// kinds a report counts, the conditions every report shares, and its four
// query shapes. No widgets.

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3_stmt;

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

// Whether the shape's rows are read as they are shown (the line reports,
// whose rows are many), rather than all at once.
bool report_streams(ReportShape shape);

// A line report read as it is shown: the IDs of its lines in report order, a
// slice at a time, and the rows of any range of the lines known so far. Errors
// show the error box.
class ReportLineReader {
public:
    ReportLineReader(ReportShape shape, const ReportFilter& filter, const QString& kinds_condition);
    ~ReportLineReader();
    ReportLineReader(const ReportLineReader&) = delete;
    ReportLineReader& operator=(const ReportLineReader&) = delete;

    const ReportResult& layout() const { return layout_; }  // titles and widths
    bool failed() const { return failed_; }
    // Reads the first kFirstRows rows, shown at once; false after an error.
    bool read_first_rows();
    // Reads up to count more line IDs; false after an error.
    bool read_ids(qsizetype count);
    bool all_read() const { return all_read_; }
    // The lines known: those of the IDs read, or at first the first rows.
    qsizetype size() const
    {
        return std::max(static_cast<qsizetype>(ids_read_.size()), static_cast<qsizetype>(first_rows_.size()));
    }
    // The rows of the known lines first .. first + count - 1 (fewer at the end).
    bool read_rows(qsizetype first, qsizetype count, QList<QStringList>& rows);
    // Every line's place read, puts the lines in the order sort_grid_rows would
    // put the rows of a grid holding them all, by the texts of one column (as
    // numbers unless as_text); false after an error.
    bool sort_lines(int column, bool as_text, bool ascending);

    static constexpr qsizetype kFirstRows = 100;

private:
    struct Texts;
    class Parts;
    // Steps the rows' statement over the known lines first .. end - 1 (read
    // by their IDs), handing it to `row` at each; false after the error box.
    bool step_rows(qsizetype first, qsizetype end, const std::function<void(sqlite3_stmt*)>& row);
    // The texts of one column of the known lines: the i-th line's text is
    // texts[text_of[i]]; false after the error box.
    bool read_column_texts(int column, QStringList& texts, std::vector<int>& text_of);
    // The line's ID is the last shown column's.
    int id_column() const { return static_cast<int>(layout_.titles.size()) - 1; }

    QString report_sql_;
    ReportResult layout_;
    QList<QStringList> first_rows_;
    QString ids_sql_;              // the lines' IDs in report order (and their parts, with parts_)
    QString column_from_;           // the lines' statement from its from on, in no order
    QString runs_from_;             // the same over the lines of IDs ?1 to ?2, by their IDs
    std::unique_ptr<Parts> parts_;  // the parts the lines are tested against, when not joined
    sqlite3_stmt* ids_ = nullptr;  // open while lines remain unread
    bool all_read_ = false;
    bool failed_ = false;
    std::vector<qint64> ids_read_;
    QString rows_sql_;
    std::unique_ptr<Texts> texts_;
};
