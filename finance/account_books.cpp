/*
 * Computes account figures directly from the qc opening rows and the djfygl ledger rows.
 * ledger_sum gives the net of an account's rows, optionally before a day. subject_balance and
 * read_account_ledger add the opening amount to that net. hand_over_ledger fills the globals the
 * ledger window reads, so it must run before that window opens. The rest are checks the money
 * windows share and a guarded write of an audited document's remark.
 */
#include "finance/account_books.h"

#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/ledger.h"
#include "documents/posting_rules.h"
#include "documents/write_guard.h"
#include "storage/database.h"

#include <QRegularExpression>

#include <cmath>

// Written by hand_over_ledger and read by the ledger window when it fills; the opening amount is
// kept as number text, and empty counts as 0.
QString g_ledger_account_id;
QString g_ledger_opening_amount;

namespace {

const QString kOpeningTable = QStringLiteral("qc");

// The net of the ledger rows of an account, optionally before a day.
std::optional<double> ledger_sum(const QString& account_id, const QString& before = QString())
{
    // total() gives 0.0 rather than NULL for an account with no rows, so the query still yields a
    // number.
    QString sql = QStringLiteral("select total(JE) from djfygl where ZHID=?");
    QVariantList params{account_id};
    if (!before.isEmpty()) {
        // The bound is strict, so rows dated on the start day fall into the period, not into the
        // balance before it.
        sql += QStringLiteral(" and RQ<?");
        params << before;
    }
    RecordSet rs;
    // An aggregate returns one row, so a missing row is treated like a failed query; callers then
    // fall back to 0 through value_or.
    if (!rs.open(sql, params) || !rs.next()) {
        show_db_error(QStringLiteral("djfygl"), QStringLiteral("数据查询出错啦！"));
        return std::nullopt;
    }
    return rs.number(0);
}

// Money as a number text: to the cent, without trailing zeros.
QString money_number_text(double value)
{
    return plain_number_text(round_two_decimals(value));
}

} // namespace

QString sum_opening_field(const QString& field, const QString& key_column, const QString& key_value)
{
    // Both names are pasted into the SQL text, so each must be a column of qc; if either is
    // missing, the result is empty and no query runs.
    if (!g_database.table_has_column(kOpeningTable, field) || !g_database.table_has_column(kOpeningTable, key_column))
        return QString();
    RecordSet rs;
    // count(*) separates "no matching row", which gives an empty text, from matching rows that
    // total 0, which give a number text.
    if (!rs.open(QStringLiteral("select count(*), total(%1) from qc where %2=?").arg(field, key_column), {key_value})
        || !rs.next() || rs.number(0) < 1)
        return QString();
    return money_number_text(rs.number(1));
}

QString subject_opening_text(const QString& id)
{
    const std::optional<double> opening = subject_opening_amount(id);
    // An opening amount of zero gives an empty text, just as a missing or unreadable one does.
    return opening && !is_zero(*opening) ? money_number_text(*opening) : QString();
}

QString subject_balance(const QString& id)
{
    const double opening = subject_opening_amount(id).value_or(0);
    // A failed read of either part counts as 0, so the balance text is never empty; for example,
    // opening 100 with ledger rows netting -30 gives 70.
    return money_number_text(ledger_sum(id).value_or(0) + opening);
}

QString account_balance(const QString& code)
{
    const QString id = read_field_by_key(QStringLiteral("kjkm"), QStringLiteral("ID"), code, QStringLiteral("BH"));
    return subject_balance(id);
}

QString sum_subject_postings(const QString& subject_id, const QString& from, const QString& to)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select sum(JE) as xs from djfygl where RQ>=? and RQ<=? and ZHID=?"),
                 {from, to, subject_id})) {
        show_db_error(QString(), QString());
        return QString();
    }
    return rs.next() ? rs.text(0) : QString();
}

void hand_over_ledger(const QString& account_id)
{
    // The values are quoted by sql_text before they are pasted into the condition other code reads
    // from g_ledger_condition.
    g_ledger_condition = QStringLiteral("RQ>=%1 and RQ<=%2 and ZHID =%3")
                             .arg(sql_text(g_date_range_from), sql_text(g_date_range_to), sql_text(account_id));
    g_ledger_account_id = account_id;
    g_ledger_opening_amount = subject_opening_text(account_id);
}

AccountLedger read_account_ledger(const QString& account_id, const QString& from, const QString& to,
                                  const QString& opening_amount)
{
    AccountLedger ledger;
    // The balance before the period is the rows dated before from plus the opening text; for
    // example, rows netting 150 and an opening of "100" give 250.
    ledger.balance_before = ledger_sum(account_id, from).value_or(0) + text_to_number(opening_amount);

    // One statement for the rows and their names; a missing document, kind,
    // account or handler leaves its text empty.
    RecordSet rs;
    // Left joins keep ledger rows whose document, kind, account or handler row is gone. The case
    // leaves the kind empty when the document is missing, even though the kind row may still
    // exist.
    if (!rs.open(QStringLiteral("select d.ID, d.RQ, d.JE, w.BH, case when w.ID is null then '' else k.MC end, a.MC, "
                                "y.MC, d.BZ from djfygl d "
                                "left join wxsj w on w.ID=d.DJID left join klb k on k.ID=d.KID "
                                "left join kjkm a on a.ID=d.ZHID left join ygsj y on y.ID=w.YGID "
                                "where d.RQ>=? and d.RQ<=? and d.ZHID=? order by d.ID"),
                 {from, to, account_id})) {
        show_db_error(QStringLiteral("djfygl"), QStringLiteral("数据查询出错啦！"));
        return ledger;
    }
    while (rs.next()) {
        // The amount is read as a number from column 2; the other fields take the texts in the
        // struct's order.
        LedgerLine line{rs.text(0), rs.text(1), rs.text(3), rs.text(4), rs.text(5), rs.text(6), rs.number(2), rs.text(7)};
        ledger.total += line.amount;
        ledger.lines.append(line);
    }
    return ledger;
}

QSet<QString> refused_account_ids()
{
    QSet<QString> refused;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from kjkm")))
        return refused;
    while (rs.next())
        if (!check_right(QStringLiteral("912") + rs.text(0)))
            refused.insert(rs.text(0));
    return refused;
}

bool validate_money_kind(const DocumentKind& kind)
{
    // A kind is refused with a warning when its field 9 holds 4101 and its field 8 is not 真.
    if (kind[9] == QStringLiteral("4101") && kind[8] != QStringLiteral("真")) {
        show_message(QStringLiteral("收付类单据，必须核算帐户金额！"), QStringLiteral("单据设置出错"),
                     PromptIcon::Warning);
        return false;
    }
    return true;
}

bool write_audited_remark(LoadedRecord& record, const QString& remark, const QString& message)
{
    const QString id = record.id;
    // The update runs behind the write guard, so a row changed elsewhere is refused before BZ is
    // written; on failure, show_db_error's result becomes the writes' result.
    return run_guarded_write(record, QStringLiteral("wxsj"), QStringLiteral("数据保存出错啦！"), [&] {
        return g_database.execute(QStringLiteral("update wxsj set BZ=? where ID=?"), {remark, id})
               || show_db_error(QStringLiteral("wxsj"), message);
    });
}
