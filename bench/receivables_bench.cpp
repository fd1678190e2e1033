// Receivables and payables on a large shop: the list of all 10 000 partners with
// their balances and the ledger of the first partner over the six years of
// orders, against the bare SQL the same steps need (the page, the
// kinds of partner documents, the balance, what was posted after the end day and
// the ledger rows). The shop gets a ledger row on the partner account for every
// audited repair order and one on the shop's side for every seventh, with
// partner balances and stock that agree with them; the posting invariants are
// checked before and after. Printed as a ratio at the end of the run.

#include "app_frame/session.h"
#include "bench/bench_session.h"
#include "bench/ratio_reporter.h"
#include "documents/posting_invariants.h"
#include "finance/receivable_ledger.h"
#include "storage/database.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

const QString kFrom = QStringLiteral("2020-01-01");
const QString kTo = QStringLiteral("2025-06-30");
int g_all_partners = 0;
QString g_first_partner;

// The shop's partners carry the open amounts of six years of orders, sales and
// purchases; the first partner is also a supplier.
bool prepare_shop()
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from khsj order by ID limit 1")) || !rs.next())
        return false;
    g_first_partner = rs.text(0);
    return true;
}

int g_rows = 0;
int g_ledger_rows = 0;

void BM_receivables(benchmark::State& state)
{
    const PartyQuery query = build_party_query(PartyKind::Partner, QString(), BalanceFilter::All);
    const QString end = kTo + QStringLiteral(" 23:59");
    const QString kinds_sql = QStringLiteral("select ID from klb where SHWL like ? or SHWL like ? or SHWL like ? "
                                             "or SHWL like ? or SHWL like ?");
    const QVariantList kind_patterns{QStringLiteral("%{往来业务类别:11%"), QStringLiteral("%{往来业务类别:21%"),
                                     QStringLiteral("%{往来业务类别:41%"), QStringLiteral("%{往来业务类别:31%"),
                                     QStringLiteral("%{往来业务类别:71%")};
    const std::optional<QStringList> kinds = ledger_kind_ids(PartyKind::Partner);
    if (!kinds || kinds->isEmpty()) {
        state.SkipWithError("no partner kinds");
        return;
    }
    QVariantList kind_ids;
    for (const QString& k : *kinds)
        kind_ids << k;
    const QString in_kinds =
        QStringLiteral(" and d.KID in (") + QStringList(kinds->size(), QStringLiteral("?")).join(QLatin1Char(','))
        + QStringLiteral(")");
    {
        RecordSet rs;
        g_all_partners = rs.open(QStringLiteral("select count(*) from khsj where ") + query.condition) && rs.next()
                             ? static_cast<int>(rs.number(0))
                             : 0;
    }
    compare_with_bare(
        state,
        [&] {
            const std::optional<QList<PartyRow>> page = read_party_rows(query, 0, g_all_partners);
            const std::optional<PartyLedger> ledger =
                read_party_ledger(PartyKind::Partner, g_first_partner, kFrom, kTo, true);
            g_rows = page ? page->size() : 0;
            g_ledger_rows = ledger ? ledger->rows.size() : 0;
            return page && ledger && g_rows == g_all_partners && g_ledger_rows > 0;
        },
        [&] {
            // The list's count is counted apart, in slices between events.
            run_bare_sql(QStringLiteral("select * from khsj where ") + query.condition + QStringLiteral(" limit ?,?"),
                         {0, g_all_partners});
            run_bare_sql(kinds_sql, kind_patterns);
            run_bare_sql(QStringLiteral("select ID,YE from khsj where ID=?"), {g_first_partner});
            run_bare_sql(QStringLiteral("select total(case when d.ZHID='19' then d.JE else -d.JE end) from djfygl d "
                                        "where d.DWID=? and d.RQ>? and d.ZHID in ('19','101')")
                             + in_kinds,
                         QVariantList{g_first_partner, end} + kind_ids);
            run_bare_sql(QStringLiteral("select d.RQ, w.BH, d.BZ, y.MC, d.ZHID, d.JE, d.DJID, d.KID from djfygl d "
                                        "inner join wxsj w on d.DJID=w.ID left join ygsj y on y.ID=d.YGID "
                                        "where d.DWID=? and d.RQ>=? and d.RQ<=? and d.ZHID in ('19','101')")
                             + in_kinds + QStringLiteral(" order by d.ID desc"),
                         QVariantList{g_first_partner, kFrom, end} + kind_ids);
        });
}

BENCHMARK(BM_receivables)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return run_invariant_checked_shop_benchmarks(
        argc, argv, "prepare the shop", prepare_shop, [](const BenchCounters& counters) {
            for (const auto& [name, c] : counters)
                std::printf("receivables and payables over all %d partners with the first partner's ledger (%d rows): "
                            "%.2fx the bare SQL\n",
                            g_rows, g_ledger_rows, c.at("x_bare").value);
        });
}
