#pragma once
// The salary document of a payroll month: one wxsj header of kind 39 (its BH
// and SH mark the month), one gzmx line per staff member and two djfygl rows
// that move the month's total from the paying account to the salary-expense
// subject 257. A salary document changes no account or partner balance.

#include "staff/payroll_sheet.h"

#include <QString>

#include <functional>
#include <vector>

// The year-and-month key: the year text without blanks, then the last two
// characters of "00" + the month text without blanks ("202403").
QString salary_period_key(const QString& year_text, const QString& month_text);

// The document date: the key's year and month with the business date's day,
// cut to the month's last day (a business date on the 31st saves February on
// its 28th or 29th).
QString salary_document_date(const QString& key, double business_date);

// What the payroll window hands to the save.
struct SalarySheet {
    QString year_text;
    QString month_text;
    QString account_id;     // the paying account chosen in 操作帐户; empty or "-1" when none
    QString remark;         // the 备注 box
    QString date_field;     // RQ, WGRQ or FJRQ
    std::vector<PayrollRow> rows;
};

enum class SalarySaveResult {
    Saved,
    NoAccount,  // balloon "请选择帐户！"
    BadYear,    // balloon "年份错误！"
    BadMonth,   // balloon "月份错误！"
    NoRows,     // "无保存工资信息！" shown
    Declined,   // the month was saved before and the operator kept it
    Failed,     // a write failed and was rolled back; its error box was shown
};

// Saves the sheet (its totals recomputed first) as the month's document in one
// transaction: a new header, or after confirm_resave ("本月工资已核算，是否需要重新
// 核算？") the month's header rewritten in place with its lines and ledger rows
// replaced (and any second document of the month removed); logged; "数据保存成功！"
// after COMMIT. A month has one document: it is looked up again inside the
// write, and when another window or PC saved it (anew or in place: its change
// stamp moved) or removed it since the question, nothing is written and the
// question is asked anew about what is there now. Any failure
// rolls everything back after its error box. The sheet's rows come back with
// their totals.
SalarySaveResult save_payroll(SalarySheet& sheet, const std::function<bool()>& confirm_resave);

// Inside the save's transaction: replaces (when replacing) and writes the lines
// of the document, one per sheet row in order.
bool write_payroll_lines(const QString& document_id, const QString& key, const SalarySheet& sheet, bool replacing);
// Inside the save's transaction: replaces (when replacing) and writes the two
// ledger rows, minus the total on the account and the total on 257.
bool post_payroll(const QString& document_id, const QString& account_id, const QString& total_text,
                  const QString& document_date, bool replacing);

// The ID of the month's document, empty when the month has none.
QString salary_document_id(const QString& key);

// Deletes a salary document inside the caller's write: its lines (gzmx), its
// ledger rows (it moved no balance) and its header (delete_document_rows).
bool delete_salary_document(const QString& id);
// Fills the salary documents' row of the document routine table.
void register_staff_document_routines();
