#pragma once
// The lists of the payroll query, without its window: the salary documents or
// salary lines of a month, and for one salary line the repair orders that
// earned the employee commission in the calendar month and the employee's
// attendance deductions. Reads only.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

using PayrollQueryRows = std::vector<QStringList>;

// The month key of the query's boxes: the year as typed and the month padded
// to two digits.
QString payroll_query_key(const QString& year_text, const QString& month_text);

// 月份, 合计, 制单日期, 备注, ID of the month's salary documents. Nothing (after
// the error box) when the query fails.
std::optional<PayrollQueryRows> list_salary_sheets(const QString& key);
// 月份, 工号, 姓名, 基本工资 .. 扣除 (two decimals), 备注, 合计, 无提成合计 and the
// employee ID of the month's salary lines, of one employee when an ID is
// given. A person since deleted shows empty 工号 and 姓名.
std::optional<PayrollQueryRows> list_salary_lines(const QString& key, const QString& employee_id = QString());

// The order date column of the employee's salary line of the month (its
// JSLX), else the one the setting names ("1" RQ, "2" WGRQ, "3" FJRQ), else
// empty (nothing is loaded).
QString payroll_line_date_field(const QString& key, const QString& employee_id, const QString& setting);

// The repair orders of the calendar month by the date column on which the
// employee is a repairman, one row per position of the employee in the order:
// 维修单号, 客户名称, 电话, 品牌型号, 提成, 其它提成, 单据类型, 接修日期, 完工日期,
// 维修用时, 合作维修员. A failed query gives no rows, without a message.
PayrollQueryRows payroll_order_rows(const QString& employee_id, const QString& year_text, const QString& month_text,
                                    const QString& date_field);
// 日期, 时间, 班次, 类型, 金额, ID of the employee's attendance rows with an amount
// in the calendar month.
std::optional<PayrollQueryRows> payroll_attendance_rows(const QString& employee_id, const QString& year_text,
                                                        const QString& month_text);
