/*
 * Checks the money-voucher invariants against the stored tables and appends one text per mismatch
 * to problems. check_money_voucher_invariants runs the three checks in turn with one shared Kinds
 * cache, so each kind ID met in djfygl or wxsj is loaded at most once. A failed query adds its SQL
 * and the database error to problems, and the checks go on where they can.
 */
#include "documents/money_invariants.h"

#include "app_frame/database.h"
#include "app_frame/document_kind.h"
#include "documents/posting_rules.h"

#include <QHash>

#include <cmath>

namespace {

// Stored balances carry two decimals.
bool agrees(double a, double b)
{
    // Half a cent of tolerance: 10.004 agrees with 10.00, but 10.006 does not.
    return std::fabs(a - b) <= 0.005;
}

// Kinds by ID, each read once.
class Kinds {
public:
    const DocumentKind& get(const QString& id)
    {
        auto it = kinds_.find(id);
        // A kind that fails to load is cached too, so its ID is not read again.
        if (it == kinds_.end())
            it = kinds_.insert(id, load_document_kind(id));
        return *it;
    }
    bool is_transfer(const QString& id) { return has_business_category(get(id), QStringLiteral("5")); }
    bool is_money_voucher(const QString& id)
    {
        const DocumentKind& kind = get(id);
        return has_business_category(kind, QStringLiteral("3")) || has_business_category(kind, QStringLiteral("4"))
               || has_business_category(kind, QStringLiteral("5"));
    }

private:
    QHash<QString, DocumentKind> kinds_;
};

bool open(RecordSet& rs, const QString& sql, QStringList& problems)
{
    if (rs.open(sql))
        return true;
    problems << QStringLiteral("query failed: ") + sql + QStringLiteral(": ") + g_database.last_error();
    return false;
}

void check_account_balances(Kinds& kinds, QStringList& problems)
{
    QHash<QString, double> expected;
    RecordSet rs;
    // Expected balances start from the opening amounts. A failure here still lets the ledger query
    // below run.
    if (open(rs, QStringLiteral("select ZHID,total(SL) from qc where ZHID<>'' group by ZHID"), problems))
        while (rs.next())
            expected[rs.text(0)] += rs.number(1);
    // Grouping by kind and account runs the kind test once per pair, and only the rows of transfer
    // kinds are added.
    if (open(rs, QStringLiteral("select KID,ZHID,total(JE) from djfygl group by KID,ZHID"), problems))
        while (rs.next())
            if (kinds.is_transfer(rs.text(0)))
                expected[rs.text(1)] += rs.number(2);
    if (!open(rs, QStringLiteral("select ID,YE from kjkm"), problems))
        return;
    while (rs.next()) {
        // take() removes each account it finds, so what remains afterwards has postings but no
        // kjkm row. An account with no postings expects 0.
        const double wanted = expected.take(rs.text(0));
        if (!agrees(rs.number(1), wanted))
            problems << QStringLiteral("kjkm ID=%1 YE: stored %2, postings say %3")
                            .arg(rs.text(0), plain_number_text(rs.number(1)), plain_number_text(wanted));
    }
    // Leftovers are reported only when nonzero, so postings that cancel out do not count as a
    // missing row.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (!agrees(it.value(), 0))
            problems << QStringLiteral("kjkm ID=%1 YE: no row, postings say %2").arg(it.key(), plain_number_text(it.value()));
}

void check_transfer_sums(Kinds& kinds, QStringList& problems)
{
    RecordSet rs;
    if (!open(rs, QStringLiteral("select DJID,KID,total(JE) from djfygl group by DJID,KID"), problems))
        return;
    // Grouping is by document and kind, so a document with rows under two kinds is summed per
    // kind.
    while (rs.next())
        if (kinds.is_transfer(rs.text(1)) && !agrees(rs.number(2), 0))
            problems << QStringLiteral("transfer DJID=%1: rows sum to %2").arg(rs.text(0), plain_number_text(rs.number(2)));
}

void check_unaudited_vouchers(Kinds& kinds, QStringList& problems)
{
    RecordSet rs;
    // SQL 'is not' also keeps rows whose SH is NULL. The IDs are cast to text to compare with
    // DJID.
    if (!open(rs,
              QStringLiteral("select w.ID,w.KID from wxsj w where w.SH is not '3' and ("
                             "exists (select 1 from djfygl d where d.DJID=cast(w.ID as text)) or "
                             "exists (select 1 from sfkmx s where s.DJID=cast(w.ID as text)))"),
              problems))
        return;
    while (rs.next())
        if (kinds.is_money_voucher(rs.text(1)))
            problems << QStringLiteral("voucher ID=%1: not audited but has ledger or settlement rows").arg(rs.text(0));
}

} // namespace

void check_money_voucher_invariants(QStringList& problems)
{
    Kinds kinds;
    check_account_balances(kinds, problems);
    check_transfer_sums(kinds, problems);
    check_unaudited_vouchers(kinds, problems);
}
