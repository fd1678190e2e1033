#pragma once
// The business summary: the shop's income, expenses and profit of one period,
// from repair orders, sales, complaints and rework records, salary sheets and
// the other-income and expense documents. No widgets.

#include <QList>
#include <QPair>
#include <QString>

struct BusinessFigures {
    double repair_revenue = 0;
    double repair_other_fees = 0;
    double repair_parts_cost = 0;
    // Net of the period's sales returns (kind 34): their amounts taken off the
    // revenue, the cost their lines came back at off the cost of the goods sold
    // (positive while more goes out than comes back).
    double sales_revenue = 0;
    double sales_parts_cost = 0;
    double complaint_penalties = 0;
    double rework_penalties = 0;
    double salary_expense = 0;
    double other_income = 0;
    double daily_expense = 0;
    // What the books hold of the period beyond the documents' figures, each
    // net as its subject holds it: 成本调整 (6405: a gain positive), the
    // stocktakes' gains and losses (1901: a gain positive) and the discounts
    // (优惠 6603: given positive, received negative).
    double cost_adjustment = 0;
    double stock_gain_loss = 0;
    double discounts = 0;
    // False when a figure could not be read (a damaged file): the table then
    // shows no amount at all rather than a 0 for what was not read.
    bool complete = true;
};

// The repair-order date column a stored choice names: PGRQ, WGRQ, FJRQ or GJRQ
// (any case), anything else RQ.
QString summary_date_column(const QString& stored);
// The caption of the date-field label for a stored choice.
QString summary_date_caption(const QString& stored);

// The period of a month typed as year and month texts: "Y-M-01" to
// "Y-M-D 23:59", D 0 for an invalid year or month.
QPair<QString, QString> month_period(const QString& year, const QString& month);

// The figures of the period (date texts compared as stored), repair orders
// chosen by date_column. A read that fails stops the computation: its one
// database error box is shown and the figures come back not complete.
BusinessFigures compute_business_figures(const QString& from, const QString& to, const QString& date_column);

// The rows (caption, amount text) of the table: income, its items (with the
// books' 成本调整 and 盘盈盘亏), expense, its items (with the discounts), profit.
// Of figures not complete, the captions with empty amounts.
QList<QPair<QString, QString>> business_summary_rows(const BusinessFigures& figures);
