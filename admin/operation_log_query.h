#pragma once
// The operation log (czjl) as its viewer reads and clears it, without windows:
// the search condition, one page of rows, the page label and the clean-up of a
// date range.

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

// The condition of a search: a where-clause text with ? places and their values.
// The operator and action texts match anywhere in MC and SZ, exactly as typed
// (% and _ are plain characters); an empty text matches every row.
struct LogCondition {
    QString sql;
    QVariantList params;
};
LogCondition operation_log_condition(const QDate& from, const QDate& to, const QString& operator_text,
                                     const QString& action_text, const QString& order_id);

// One row of the list.
struct LogRow {
    QString id;
    QString date;      // RQ
    QString operator_; // MC
    QString action;    // SZ
};

// The rows of the condition (newest first) from the offset, at most page_size,
// and their total. False after a failed query (the error box "czjl" with
// "数据查询出错啦！" has been shown).
bool read_operation_log_page(const LogCondition& condition, int offset, int page_size, int& total,
                             QList<LogRow>& rows);

// Pages of a list of total rows: one page also when it is empty.
int log_page_count(int total, int page_size);
// "共计： 12条  第 1/1页   每页显示： 20".
QString log_page_label(int total, int offset, int page_size);

// Deletes the rows dated from the first day to the whole last day (up to
// 23:59); without include_document_rows only the rows that belong to no
// document. One transaction; a failure shows the error box "czjl" with
// "数据删除出错啦！", deletes nothing and gives false.
bool clean_operation_log(const QDate& from, const QDate& to, bool include_document_rows);
