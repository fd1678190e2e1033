#pragma once
// The operation log (czjl) as its viewer reads and clears it, without windows:
// the search condition, one page of rows, the page label and the clean-up of a
// date range.

#include "storage/sliced_page.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class SlicedCount;

// The condition of a search (values quoted). The operator and action texts
// match anywhere in MC and SZ, exactly as typed (% and _ are plain
// characters); an empty text matches every row. An order's rows are bounded
// by its own IDs (the slices read them through the order's index).
using LogCondition = PeriodCondition;
LogCondition operation_log_condition(const QDate& from, const QDate& to, const QString& operator_text,
                                     const QString& action_text, const QString& order_id);

// The columns of a row of the list's page, in the order read.
enum LogColumn { LogId, LogDate, LogOperator, LogAction };

// The rows of the condition (newest first) from the offset, at most page_size
// (ID, RQ, MC, SZ each), counted by `counter` in slices between events and
// read within them (read_sliced_page); `spent` the ms the turn had taken
// before. Not ok after a failed query (the error box "czjl" with
// "数据查询出错啦！" has been shown).
SlicedPage read_operation_log_page(SlicedCount& counter, const LogCondition& condition, int offset, int page_size,
                                   qint64 spent);

// Pages of a list of total rows: one page also when it is empty.
int log_page_count(int total, int page_size);
// "共计： 12条  第 1/1页   每页显示： 20"; while the total is still being
// counted, "共计： 12…条  第 1/1…页   每页显示： 20".
QString log_page_label(qint64 total, int offset, int page_size, bool counted = true);

// Deletes the rows dated from the first day to the whole last day (up to
// 23:59); without include_document_rows only the rows that belong to no
// document. One transaction; a failure shows the error box "czjl" with
// "数据删除出错啦！", deletes nothing and gives false.
bool clean_operation_log(const QDate& from, const QDate& to, bool include_document_rows);
