// The stock views on a large shop, against the bare SQL the same result needs:
// the stock ledger of the part with the most lines over all six years, and stock
// on hand for all parts (the totals over every part and the first page with its
// brand and staff-stock look-ups). Stock rows that agree with the lines are
// prepared first; printed as ratios at the end of the run.

#include "app_frame/paged_list.h"
#include "app_frame/session.h"
#include "bench/bench_session.h"
#include "bench/ratio_reporter.h"
#include "documents/posting_invariants.h"
#include "stock/shortage_requests.h"
#include "stock/stock_views.h"
#include "storage/database.h"
#include "storage/id_join.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

const QString kFrom = QStringLiteral("2020-01-01");
const QString kTo = QStringLiteral("2026-12-31 23:59");

QString g_busiest_part;
int g_busiest_lines = 0;
// The shortage requests' lines of the last 20 days of the shop.
ShortageFilter g_shortage;
qint64 g_shortage_lines = 0;

void BM_stock_ledger(benchmark::State& state)
{
    const StockLedgerQuery query{g_busiest_part, QStringLiteral("pjkc"), QString(), QString(), kFrom, kTo};
    compare_with_bare(
        state,
        [&] {
            const StockLedger ledger = query_stock_ledger(query);
            benchmark::DoNotOptimize(ledger.total);
            return ledger.ok && ledger.rows.size() == g_busiest_lines;
        },
        [&] {
            // The lines with their kind and the names they show (partner, staff
            // and brand, each joined only where the stored ID text is the
            // record's own, as a look-up by ID finds it) in one statement.
            run_bare_sql(QStringLiteral("select m.ID, m.KID, m.RQ, m.SL, m.TDWID, m.TYGID, m.TPPID, k.MC, k.ID, "
                                        "k.SHWL, c.MC, y.MC, p.MC, m.KCB from wxmx m left join klb k on k.ID = m.KID "
                                        "left join khsj c on c.ID = m.TDWID and cast(c.ID as text) = m.TDWID "
                                        "left join ygsj y on y.ID = m.TYGID and cast(y.ID as text) = m.TYGID "
                                        "left join dqpp p on p.ID = m.TPPID and cast(p.ID as text) = m.TPPID "
                                        "where m.PJID=? and m.RQ>=? and m.RQ<=? and ifnull(m.ZT,'')<>'待用' "
                                        "order by m.ID"),
                         {g_busiest_part, kFrom, kTo});
        });
}

void BM_stock_on_hand(benchmark::State& state)
{
    const StockListFilter filter;
    const QString condition = stock_list_condition(filter);
    const QString having = stock_list_having(filter.display);
    compare_with_bare(
        state,
        [&] {
            const StockListPage page =
                query_stock_list(condition, having, QString(), QStringLiteral("Price"), 0, effective_page_size());
            benchmark::DoNotOptimize(page.total_amount);
            return page.ok && page.count > 0 && page.rows.size() == std::min(page.count, effective_page_size());
        },
        [&] {
            // Every part's sum and cost for the totals, then the first page with its look-ups.
            const QString join = id_join(QStringLiteral("pjkc.pjid"), QStringLiteral("pjsj.id"));
            run_bare_sql(QStringLiteral("select sum(pjkc.Qty), avg(pjkc.Price) from pjkc INNER JOIN pjsj on ") + join
                         + QStringLiteral(" group by pjkc.pjid having sum(pjkc.qty) <> 0"));
            run_bare_sql(QStringLiteral("select sum(pjkc.Qty), sum(pjkc.JJSL), pjkc.PJID, avg(pjkc.Price), d.MC, "
                                        "pjsj.PJFL, pjsj.BH, pjsj.PJCB, pjsj.MC, pjsj.XH, pjsj.GG, pjsj.JLDW, "
                                        "(select sum(Qty) from ygpjkc where ygpjkc.PJID = pjkc.PJID) from pjkc "
                                        "INNER JOIN pjsj on ")
                             + join
                             + QStringLiteral(" left join dqpp d on d.ID = pjsj.PPID "
                                              "group by pjkc.pjid having sum(pjkc.qty) <> 0 limit 0, ?"),
                         {effective_page_size()});
        });
}

// 缺件申请管理's first search (its count not kept): the window's count read to
// the end in slices and its first page read within them, against the count
// and the page it read in one statement each before.
void BM_shortage_list(benchmark::State& state)
{
    const int size = effective_page_size();
    const QString lines = QStringLiteral(" from wxmx m left join ygsj y on y.ID = m.TYGID left join pjsj p on p.ID = m.PJID "
                                         "left join dqpp d on d.ID = p.PPID where m.RQ >= ? and m.RQ <= ? and m.KID = ?");
    const QVariantList params{g_shortage.from, g_shortage.to, g_shortage.kind_id};
    compare_with_bare(
        state,
        [&] {
            g_database.forget_counts();
            const ShortagePage page = query_shortage_lines(g_shortage, 0, size);
            return page.ok && page.counted && page.total == g_shortage_lines
                   && page.rows.size() == std::min<qint64>(g_shortage_lines, size);
        },
        [&] {
            run_bare_sql(QStringLiteral("select count(*) from wxmx m where m.RQ >= ? and m.RQ <= ? and m.KID = ?"),
                         params);
            // The page's texts, as the list's grid takes them.
            RecordSet rs;
            if (!rs.open(QStringLiteral("select y.MC, m.RQ, p.MC, p.XH, d.MC, m.XSL, m.GDBH, m.ID") + lines
                             + QStringLiteral(" order by m.ID limit ? offset ?"),
                         params + QVariantList{size, 0}))
                return;
            while (rs.next())
                for (int c = 0; c < rs.column_count(); ++c)
                    benchmark::DoNotOptimize(rs.text(c));
        });
}

BENCHMARK(BM_stock_ledger)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_stock_on_hand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_shortage_list)->Unit(benchmark::kMillisecond);

bool prepare_shop()
{
    if (!g_database.begin_transaction())
        return false;
    RecordSet rs;
    bool ok = rs.open(QStringLiteral("select PJID, count(*) from wxmx where ifnull(ZT,'')<>'待用' group by PJID "
                                      "order by count(*) desc limit 1"))
         && rs.next();
    if (ok) {
        g_busiest_part = rs.text(0);
        g_busiest_lines = static_cast<int>(rs.number(1));
    }
    rs.close();
    // Shortage requests for half the lines of one kind of the last two months.
    g_shortage.kind_id = shortage_kind_id();
    ok = ok && !g_shortage.kind_id.isEmpty()
         && rs.open(QStringLiteral("select date(max(RQ), '-20 days'), date(max(RQ)) || ' 23:59' from wxmx")) && rs.next();
    if (ok) {
        g_shortage.from = rs.text(0);
        g_shortage.to = rs.text(1);
    }
    rs.close();
    ok = ok
         && g_database.execute(QStringLiteral("insert into wxmx (DJID, KID, PJID, TYGID, XSL, RQ, GDBH) select DJID, ?, "
                                              "PJID, TYGID, -abs(SL), RQ, 'QJ' || ID from wxmx where KID = '2' and "
                                              "ID % 2 = 0 and RQ >= date((select max(RQ) from wxmx), '-60 days')"),
                               {g_shortage.kind_id})
         && rs.open(QStringLiteral("select count(*) from wxmx where RQ >= ? and RQ <= ? and KID = ?"),
                    {g_shortage.from, g_shortage.to, g_shortage.kind_id})
         && rs.next();
    if (ok)
        g_shortage_lines = rs.integer(0);
    rs.close();
    return ok ? g_database.commit_transaction() : (g_database.rollback_transaction(), false);
}

} // namespace

int main(int argc, char** argv)
{
    return run_writable_shop_benchmarks(
        argc, argv, "prepare the shop",
        [] {
            if (!prepare_shop())
                return false;
            const QStringList problems = check_posting_invariants();
            std::printf("posting invariants: %lld mismatches; busiest part %s with %d lines; %lld shortage lines "
                        "from %s\n",
                        static_cast<long long>(problems.size()), qPrintable(g_busiest_part), g_busiest_lines,
                        static_cast<long long>(g_shortage_lines), qPrintable(g_shortage.from));
            for (const QString& problem : problems.mid(0, 5))
                std::printf("  %s\n", qPrintable(problem));
            return true;
        },
        [](const BenchCounters& counters) {
            print_bare_ratios(counters, {
                {"BM_stock_ledger", "stock ledger of the busiest part over six years"},
                {"BM_stock_on_hand", "stock on hand of all parts, totals and first page"},
                {"BM_shortage_list", "shortage requests of 20 days, first search's count and page"},
            });
        });
}
