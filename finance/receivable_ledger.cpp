#include "finance/receivable_ledger.h"

#include "app_frame/stored_records.h"
#include "documents/ledger.h"
#include "documents/posting_rules.h"
#include "storage/database.h"

#include <cmath>

namespace {

constexpr double kTolerance = 0.0000001;

// "?,?,?" for n values.
QString placeholders(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

QString amount_text(double value)
{
    return two_decimal_text(std::fabs(value));
}

} // namespace

QString party_table(PartyKind kind)
{
    switch (kind) {
    case PartyKind::Manufacturer:
        return QStringLiteral("dqpp");
    case PartyKind::Staff:
        return QStringLiteral("ygsj");
    case PartyKind::Partner:
        break;
    }
    return QStringLiteral("khsj");
}

PartyQuery build_party_query(PartyKind kind, const QString& party_id, BalanceFilter filter)
{
    // A party whose flag was never written is not stopped.
    QString condition = QStringLiteral("XS is not '真'");
    if (!party_id.isEmpty())
        condition += QStringLiteral(" and ID =") + sql_text(party_id);
    // Balances within the tolerance count as settled.
    switch (filter) {
    case BalanceFilter::NonZero:
        condition += QStringLiteral(" and (YE >0.0000001 or YE <-0.0000001)");
        break;
    case BalanceFilter::ReceivableOnly:
        condition += QStringLiteral(" and YE >0.0000001");
        break;
    case BalanceFilter::PayableOnly:
        condition += QStringLiteral(" and YE <-0.0000001");
        break;
    case BalanceFilter::All:
        break;
    }
    return {party_table(kind), condition};
}

std::optional<QList<PartyRow>> read_party_rows(const PartyQuery& query, int offset, int count)
{
    QList<PartyRow> page;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select * from ") + query.table + QStringLiteral(" where ") + query.condition
                     + QStringLiteral(" limit ?,?"),
                 {std::max(offset, 0), count})) {
        show_db_error(QString(), QString());
        return std::nullopt;
    }
    // Columns a party table lacks stay empty.
    const int id = rs.column_index(QStringLiteral("ID"));
    const int code = rs.column_index(QStringLiteral("BH"));
    const int name = rs.column_index(QStringLiteral("MC"));
    const int balance = rs.column_index(QStringLiteral("YE"));
    const int phone = rs.column_index(QStringLiteral("GDDH"));
    const int mobile = rs.column_index(QStringLiteral("YDDH"));
    const int address = rs.column_index(QStringLiteral("LXDZ"));
    while (rs.next()) {
        PartyRow row{rs.text(id), rs.text(code), rs.text(name), {}, {}, rs.text(phone), rs.text(mobile),
                     rs.text(address)};
        const double ye = rs.number(balance);
        (ye > kTolerance ? row.receivable : row.payable) = plain_number_text(std::fabs(ye));
        page.append(row);
    }
    return page;
}

std::optional<QStringList> ledger_kind_ids(PartyKind kind)
{
    QStringList prefixes;
    switch (kind) {
    case PartyKind::Partner:
        prefixes = {QStringLiteral("11"), QStringLiteral("21"), QStringLiteral("41"), QStringLiteral("31"),
                    QStringLiteral("71")};
        break;
    case PartyKind::Manufacturer:
        prefixes = {QStringLiteral("22")};
        break;
    case PartyKind::Staff:
        prefixes = {QStringLiteral("23")};
        break;
    }
    QStringList tests;
    QVariantList patterns;
    for (const QString& p : prefixes) {
        tests << QStringLiteral("SHWL like ?");
        patterns << QStringLiteral("%{往来业务类别:") + p + QStringLiteral("%");
    }
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from klb where ") + tests.join(QStringLiteral(" or ")), patterns)) {
        show_db_error(QStringLiteral("klb"), QStringLiteral("数据查询出错啦！"));
        return std::nullopt;
    }
    QStringList ids;
    while (rs.next())
        ids << rs.text(0);
    return ids;
}

std::optional<PartyLedger> read_party_ledger(PartyKind kind, const QString& party_id, const QString& from,
                                             const QString& to, bool receivable_side)
{
    PartyLedger ledger;
    ledger.title = receivable_side ? QStringLiteral("应收金额") : QStringLiteral("应付金额");
    const std::optional<QStringList> kinds = ledger_kind_ids(kind);
    if (!kinds)
        return std::nullopt;
    if (kinds->isEmpty())
        return ledger;

    const QString owes = fixed_account_id(FixedAccount::PartnerIn);      // "19": the party owes
    const QString owed = fixed_account_id(FixedAccount::PartnerOut);     // "101": the shop owes
    const QString end = to + QStringLiteral(" 23:59");
    const QString kind_test = QStringLiteral(" and d.KID in (") + placeholders(kinds->size()) + QStringLiteral(")");
    QVariantList kind_ids;
    for (const QString& id : *kinds)
        kind_ids << id;

    const double balance = text_to_number(read_field_by_key(party_table(kind), QStringLiteral("YE"), party_id));

    // What was posted after the end day: the balance then was YE less it.
    double later = 0;
    {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select total(case when d.ZHID=? then d.JE else -d.JE end) from djfygl d "
                                    "where d.DWID=? and d.RQ>? and d.ZHID in (?,?)")
                         + kind_test,
                     QVariantList{owes, party_id, end, owes, owed} + kind_ids)
            || !rs.next()) {
            show_db_error(QStringLiteral("djfygl"), QStringLiteral("数据查询出错啦！"));
            return std::nullopt;
        }
        later = rs.number(0);
    }
    double e = round_two_decimals(receivable_side ? balance - later : later - balance);
    ledger.balance_at_end = e;

    RecordSet rs;
    if (!rs.open(QStringLiteral("select d.RQ, w.BH, d.BZ, y.MC, d.ZHID, d.JE, d.DJID, d.KID from djfygl d "
                                "inner join wxsj w on d.DJID=w.ID left join ygsj y on y.ID=d.YGID "
                                "where d.DWID=? and d.RQ>=? and d.RQ<=? and d.ZHID in (?,?)")
                     + kind_test + QStringLiteral(" order by d.ID desc"),
                 QVariantList{party_id, from, end, owes, owed} + kind_ids)) {
        show_db_error(QStringLiteral("djfygl"), QStringLiteral("数据查询出错啦！"));
        return std::nullopt;
    }
    // Newest first: each row shows the balance after itself, then the balance
    // is taken back across it.
    while (rs.next()) {
        PartyLedgerRow row;
        row.date = rs.text(0).left(10);
        row.number = rs.text(1);
        row.note = rs.text(2);
        row.handler = rs.text(3);
        row.balance = two_decimal_text(e);
        row.handover = rs.text(6) + QLatin1Char('|') + rs.text(7);
        const bool on_owes = rs.text(4) == owes;
        const double je = rs.number(5);
        // Seen from the side shown, the row moves the balance by `signed`.
        const double signed_amount = (on_owes == receivable_side) ? je : -je;
        (signed_amount > kTolerance ? row.increase : row.decrease) = amount_text(je);
        e = round_two_decimals(e - signed_amount);
        ledger.rows.prepend(row);
    }
    ledger.balance_before = e;
    return ledger;
}
