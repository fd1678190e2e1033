/*
 * Builds and stores the salary document of a payroll month. The month key and the document date
 * are derived from the sheet's year and month texts. save_payroll checks the sheet and, outside
 * any transaction, asks whether to replace a month already saved. Inside one transaction it looks
 * the month up again, writes or rewrites the wxsj header, replaces the gzmx lines and djfygl
 * ledger rows, and logs the save. When the record found inside the write differs from the one
 * agreed to, the write rolls back and the question is asked again; delete_salary_document is also
 * registered as these documents' delete routine.
 */
#include "staff/salary_document.h"

#include "app_frame/datetime.h"
#include "app_frame/money.h"
#include "app_frame/operation_log.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/document_routines.h"
#include "documents/named_records.h"
#include "documents/posting_rules.h"
#include "documents/write_guard.h"
#include "storage/database.h"
#include "storage/text_rules.h"

#include <QDate>

namespace {

// The kind written into a new header's KID and into each ledger row's KID.
const QString kSalaryKind = QStringLiteral("39");
// The subject that takes the positive side of the two ledger rows.
const QString kSalaryExpense = QStringLiteral("257");

} // namespace

QString salary_period_key(const QString& year_text, const QString& month_text)
{
    // Blanks are removed from both texts and the month is padded to two digits: "2024 " and "3"
    // give "202403", while "12" stays "12"; a three-digit month text keeps only its last two
    // digits.
    return remove_blanks(year_text) + (QStringLiteral("00") + remove_blanks(month_text)).right(2);
}

QString salary_document_date(const QString& key, double business_date)
{
    // The key's last two characters are the month and everything before them is the year, so
    // "202402" splits into "2024" and "02".
    const QString year = key.left(key.size() - 2);
    const QString month = key.right(2);
    int day = datetime_date(business_date).day();
    const QDate first(year.toInt(), month.toInt(), 1);
    // A key that makes no valid date leaves the business day uncut. For example, key "202402" with
    // a business date on the 31st gives 29, the days of February 2024, and so "2024-02-29".
    if (first.isValid())
        day = std::min(day, first.daysInMonth());
    return year + QLatin1Char('-') + month + QLatin1Char('-') + (QStringLiteral("00") + QString::number(day)).right(2);
}

namespace {

// The IDs of the month's documents, lowest first; false after the error box.
bool month_documents(const QString& key, QStringList& ids)
{
    RecordSet rs;
    // The month is matched through SH, which save_payroll fills with the key between tildes;
    // sorting by ID puts the lowest first, and that is the document a resave keeps.
    if (!rs.open(QStringLiteral("select ID from wxsj where SH =? order by ID"),
                 {QStringLiteral("~") + key + QStringLiteral("~")}))
        return show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询失败！"));
    while (rs.next())
        ids << rs.text(0);
    return true;
}

bool execute_or_box(const QString& sql, const QString& id, const QString& table)
{
    return execute_or_show_error(sql, {id}, table, QStringLiteral("数据删除出错啦！"));
}

} // namespace

bool delete_salary_document(const QString& id)
{
    // Lines go first, then delete_document_rows removes the rest; a false from either leaves the
    // rollback to the caller's transaction.
    return execute_or_box(QStringLiteral("delete from gzmx where DJID =?"), id, QStringLiteral("gzmx"))
           && delete_document_rows(id);
}

void register_staff_document_routines()
{
    // Its SH holds its month: the common cancel-audit finds nothing audited.
    register_document_routines(QLatin1Char('6'), {{}, delete_salary_document});
}

QString salary_document_id(const QString& key)
{
    QStringList ids;
    // A failed lookup is not passed on: ids stays empty and the month reads as having no document.
    month_documents(key, ids);
    return ids.value(0);
}

bool write_payroll_lines(const QString& document_id, const QString& key, const SalarySheet& sheet, bool replacing)
{
    // On a resave the old lines are removed first, so the month never holds lines from both
    // computations.
    if (replacing && !execute_or_box(QStringLiteral("delete from gzmx where DJID =?"), document_id, QStringLiteral("gzmx")))
        return false;
    for (const PayrollRow& row : sheet.rows) {
        // Every line repeats the month key and the date column the sheet was computed with;
        // save_record is given an empty ID, as for the new header below.
        const FieldValues values{
            {QStringLiteral("YF"), key},          {QStringLiteral("YGID"), row.staff_id},
            {QStringLiteral("DJID"), document_id}, {QStringLiteral("JBGZ"), row.base},
            {QStringLiteral("TC"), row.commission}, {QStringLiteral("QTTC"), row.other},
            {QStringLiteral("KQKK"), row.attendance}, {QStringLiteral("GZBZ"), row.allowance},
            {QStringLiteral("JL"), row.bonus},     {QStringLiteral("KC"), row.penalty},
            {QStringLiteral("BZ"), row.remark},    {QStringLiteral("HJ"), row.total},
            {QStringLiteral("WTCHJ"), row.without}, {QStringLiteral("JSLX"), sheet.date_field},
        };
        if (!save_record(QStringLiteral("gzmx"), values, QString()))
            return false;
    }
    return true;
}

bool post_payroll(const QString& document_id, const QString& account_id, const QString& total_text,
                  const QString& document_date, bool replacing)
{
    if (replacing
        && !execute_or_box(QStringLiteral("delete from djfygl where DJID =?"), document_id, QStringLiteral("djfygl")))
        return false;
    // Both rows share the document, operator, kind and date, and differ only in account and
    // amount.
    const auto ledger_row = [&](const QString& account, const QString& amount) {
        return FieldValues{{QStringLiteral("DJID"), document_id}, {QStringLiteral("ZHID"), account},
                           {QStringLiteral("DWID"), QString()},   {QStringLiteral("YGID"), g_operator_name},
                           {QStringLiteral("KFID"), QString()},   {QStringLiteral("KID"), kSalaryKind},
                           {QStringLiteral("RQ"), document_date}, {QStringLiteral("JE"), amount}};
    };
    // The paying account gets the negated total, so the two rows sum to zero: a total text of
    // 1500.00 gives its negation on the account row and 1500.00 itself on the expense row.
    if (!save_record(QStringLiteral("djfygl"), ledger_row(account_id, plain_number_text(-text_to_number(total_text))),
                     QString()))
        return false;
    return save_record(QStringLiteral("djfygl"), ledger_row(kSalaryExpense, total_text), QString());
}

SalarySaveResult save_payroll(SalarySheet& sheet, const std::function<bool()>& confirm_resave)
{
    // The checks run in this order and stop at the first failure, so the operator sees one
    // complaint at a time; only the empty-sheet case shows its own message here.
    const QString account = remove_blanks(sheet.account_id);
    if (!is_record_id(account))
        return SalarySaveResult::NoAccount;
    // Only the last four characters of the year count: "2024" passes, while "98" is read as 98 and
    // refused.
    if (text_to_number(sheet.year_text.right(4)) < 1999)
        return SalarySaveResult::BadYear;
    // The last two characters of the month text are used: "3" and "03" pass, "0" and "13" do not.
    const double month = text_to_number(sheet.month_text.right(2));
    if (month > 12 || month <= 0)
        return SalarySaveResult::BadMonth;
    if (sheet.rows.empty()) {
        show_message(QStringLiteral("无保存工资信息！"));
        return SalarySaveResult::NoRows;
    }
    // The totals are taken again from the rows, not from the window's boxes, and the header's HJJE
    // and WXF carry them.
    const PayrollTotals totals = recompute_payroll_totals(sheet.rows);
    const QString total = money_text(totals.total);
    const QString without = money_text(totals.without);
    const QString key = salary_period_key(sheet.year_text, sheet.month_text);
    const QString date = salary_document_date(key, g_business_date);
    const FieldValues header{
        {QStringLiteral("BH"), key},           {QStringLiteral("HJJE"), total},
        {QStringLiteral("WXF"), without},      {QStringLiteral("BZ"), sheet.remark},
        {QStringLiteral("ZHID"), account},     {QStringLiteral("YGID"), g_operator_id},
        {QStringLiteral("JSFS"), sheet.date_field}, {QStringLiteral("RQ"), date},
        {QStringLiteral("SH"), QStringLiteral("~") + key + QStringLiteral("~")},
    };

    // The month's document the operator agreed to replace, as it stood when
    // asked: its ID and change stamp (a save in place keeps the ID and moves
    // the stamp); none for a new month. Asked before the transaction opens:
    // nothing is held while the operator thinks, and No changes nothing.
    LoadedRecord agreed = read_loaded_record(QStringLiteral("wxsj"), salary_document_id(key));
    if (!agreed.id.isEmpty() && !confirm_resave())
        return SalarySaveResult::Declined;
    // Each pass is one transaction. The loop ends when the write commits, when it fails for
    // another reason, or when the operator declines the changed month.
    for (;;) {
        LoadedRecord found;
        bool month_changed = false;
        const bool saved = run_checked_transaction(QStringLiteral("wxsj"), QStringLiteral("数据保存出错啦！"), [&] {
            // Looked up again inside the write: another window or PC may have
            // saved the month, anew or in place, or removed it since the
            // question.
            QStringList documents;
            if (!month_documents(key, documents))
                return false;
            found = read_loaded_record(QStringLiteral("wxsj"), documents.value(0));
            // Both ID and stamp must match: a document saved anew changes the ID, one saved in
            // place changes only the stamp, and a removed one empties found.id.
            if (found.id != agreed.id || found.stamp != agreed.stamp) {
                // Returning false rolls the transaction back; the flag tells the loop this was not
                // a write error.
                month_changed = true;
                return false;
            }
            QString id = found.id;
            const bool replacing = !id.isEmpty();
            if (replacing) {
                // The header is rewritten under its old ID, so KID and the maker fields set by the
                // first save stay as they were.
                if (!save_record(QStringLiteral("wxsj"), header, id))
                    return false;
                // A month saved twice by an older program keeps one document.
                for (const QString& extra : documents.mid(1))
                    if (!delete_salary_document(extra))
                        return false;
            } else {
                FieldValues first = header;
                first << FieldValue{QStringLiteral("KID"), kSalaryKind}
                      << FieldValue{QStringLiteral("ZDYG"), g_operator_name}
                      << FieldValue{QStringLiteral("ZDRQ"), date_to_text(g_business_date, 2)}
                      << FieldValue{QStringLiteral("BY1"), QStringLiteral("F")}
                      << FieldValue{QStringLiteral("BY2"), QStringLiteral("F")};
                if (!save_record(QStringLiteral("wxsj"), first, QString()))
                    return false;
                // The new header's ID, read before any line is written, because the lines and
                // ledger rows carry it as DJID.
                id = QString::number(g_database.last_insert_id());
            }
            // The steps run in order and stop at the first false, which rolls back the whole
            // transaction, header included.
            return write_payroll_lines(id, key, sheet, replacing) && post_payroll(id, account, total, date, replacing)
                   && document_records_exist(id)
                   && write_operation_log(QStringLiteral("保存工资核算单据 <") + sheet.year_text + QStringLiteral("年")
                                          + sheet.month_text + QStringLiteral("月> "));
        });
        if (saved)
            break;
        // A failed write has already shown its error box, so nothing more is shown.
        if (!month_changed)
            return SalarySaveResult::Failed;
        // Saved or deleted by another window or PC meanwhile: the operator
        // decides again on what is there now.
        agreed = found;
        if (!agreed.id.isEmpty() && !confirm_resave())
            return SalarySaveResult::Declined;
    }
    show_message(QStringLiteral("数据保存成功！"));
    return SalarySaveResult::Saved;
}
