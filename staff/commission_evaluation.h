#pragma once
// The monthly commission of counter staff (受理员): the first line of the
// person's commission scheme that names a counter role ("受理员_维修" for the
// repair orders the person took in, "受理员_销售" for the sales the person made)
// is evaluated over one calendar month. Repairmen's commissions are computed per
// order by the repair order and only added up by the payroll.

#include <QString>

// The calendar month of the payroll's year and month boxes as stored date-time
// texts: "yyyy-mm-01 00:00" .. "yyyy-mm-31 23:59" (text comparison ends every
// month correctly).
struct MonthWindow {
    QString start;
    QString end;
};
MonthWindow commission_month_window(const QString& year_text, const QString& month_text);

// The commission of one staff member for the month, as text: empty when the
// person has no scheme, no line names a counter role, the lines cannot be read
// (error box "数据查询出错啦！") or the date column is not RQ, WGRQ or FJRQ; "0"
// when a quota is not exceeded; a direct amount as written in the line;
// otherwise the sum of the percentage terms. date_field chooses the orders'
// date column (sales documents always go by RQ). Reads only.
QString evaluate_receptionist_commission(const QString& staff_id, const QString& date_field,
                                         const QString& year_text, const QString& month_text);
