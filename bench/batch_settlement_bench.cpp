// Manufacturer batch settlement on a large shop: the multi-condition selection
// of 多项选择 over the 200 000 repair orders, and the audit posting of a
// settlement of 1 000 orders (rolled back after each run), against the bare SQL
// the same steps need. Stock rows agree with the shop's lines; the posting
// invariants are checked before and after. Printed as ratios at the end.

#include "app_frame/session.h"
#include "bench/bench_session.h"
#include "bench/ratio_reporter.h"
#include "documents/posting_invariants.h"
#include "finance/batch_settlement_store.h"
#include "finance/multi_select_condition.h"
#include "storage/database.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

// The KID written on the settlement header and on the bare path's posting rows; the settled orders
// themselves are the ones with KID '1'.
const QString kKind = QStringLiteral("8");
// prepare_shop fails unless it finds exactly this many open orders, and the program's audit fails
// unless the loaded settlement holds this many.
constexpr int kOrders = 1000;
QString g_party;
QStringList g_order_ids;

bool prepare_shop()
{
    // The NULL-to-empty update is committed before any benchmark runs; when the update or the
    // commit fails, it is rolled back and preparation stops.
    if (!g_database.begin_transaction())
        return false;
    // The newest orders of the shop are still open: a settlement takes 1 000 of
    // them. The generated orders never wrote these columns; the order form
    // stores them empty, and NULL would match no search.
    bool ok = g_database.execute(QStringLiteral(
                  "update wxsj set CPBH=ifnull(CPBH,''),GMSD=ifnull(GMSD,''),WXYXM=ifnull(WXYXM,''),"
                  "BX=ifnull(BX,''),DJLX=ifnull(DJLX,''),HHZT=ifnull(HHZT,''),KHXM=ifnull(KHXM,''),"
                  "DQPP=ifnull(DQPP,''),DQXH=ifnull(DQXH,''),BH=ifnull(BH,'') where KID='1'"))
              && g_database.commit_transaction();
    if (!ok) {
        g_database.rollback_transaction();
        return false;
    }
    RecordSet rs;
    // The party is the khsj row with the lowest ID; an empty khsj table fails the preparation.
    if (!rs.open(QStringLiteral("select ID from khsj order by ID limit 1")) || !rs.next())
        return false;
    g_party = rs.text(0);
    // Open orders are those with KID '1' whose SH is not '3', the value the audit writes; the
    // lowest IDs are taken first.
    if (!rs.open(QStringLiteral("select ID from wxsj where KID='1' and SH<>'3' order by ID limit ?"), {kOrders}))
        return false;
    while (rs.next())
        g_order_ids << rs.text(0);
    return g_order_ids.size() == kOrders;
}


// Only the date range is set; the bare side searches every other field as like '%%', which matches
// any non-NULL text.
OrderSelection wide_selection()
{
    OrderSelection s;
    s.from = QStringLiteral("2020-01-01");
    s.to = QStringLiteral("2026-01-31");
    return s;
}

void BM_selection(benchmark::State& state)
{
    const OrderSelection s = wide_selection();
    const QString columns = QStringLiteral("select BH,KHXM,HHZT,DJLX,CLJG,LXDZ,GDDH,DQPP,DQXH,WGRQ,ID from wxsj where ");
    compare_with_bare(
        state,
        [&] {
            const BoundCondition c = order_selection_condition(s);
            RecordSet rs;
            // Every row is read column by column, and DoNotOptimize keeps the reads from being
            // dropped; finding no rows counts as a failure.
            if (!rs.open(columns + c.sql, c.params))
                return false;
            int found = 0;
            while (rs.next()) {
                // 11 is the number of columns listed in columns.
                for (int col = 0; col < 11; ++col)
                    benchmark::DoNotOptimize(rs.text(col));
                ++found;
            }
            // The counter holds the row count of the last run.
            state.counters["orders"] = found;
            return found > 0;
        },
        [&] {
            // The upper bound gets " 23:59" so that the last day is included as text: '2026-01-31
            // 12:00' <= '2026-01-31 23:59', but it is greater than '2026-01-31'.
            QVariantList params{s.from, s.to + QStringLiteral(" 23:59")};
            QString sql = QStringLiteral("WGRQ>=? and WGRQ<=?");
            // Ten LIKE tests with an escape clause, each given the pattern '%%'; a NULL in any of
            // these columns would drop the row, which is why prepare_shop filled them with ''.
            for (const char* column : {"KHXM", "DQPP", "DQXH", "BH", "CPBH", "WXYXM", "BX", "DJLX", "HHZT", "GMSD"}) {
                sql += QStringLiteral(" and ") + QLatin1String(column) + QStringLiteral(" like ? escape '\\'");
                params << QStringLiteral("%%");
            }
            run_bare_sql(columns + sql + QStringLiteral(" and SH<> '3'"), params);
        });
}

// Set by store_settlement and read by both sides of BM_audit.
QString g_settlement_id;

// The stored settlement of the 1 000 orders, as a save leaves it (untimed).
void store_settlement()
{
    g_database.execute(QStringLiteral("insert into wxsj (BH,RQ,DWID,YGID,JSFS,ZHID,HJJE,BCJS,YHJE,BZ,ZDYG,KID) "
                                      "values ('JS-1','2026-01-01',?,'1','','283','300000','200000','20','', "
                                      "'系统管理员',?)"),
                       {g_party, kKind});
    // The header's row ID becomes the JSBH of every order below.
    g_settlement_id = QString::number(g_database.last_insert_id());
    // One placeholder per order; the IDs are bound after the two values for JSBH and JSDWID.
    QStringList marks(g_order_ids.size(), QStringLiteral("?"));
    QVariantList params{g_settlement_id, g_party};
    for (const QString& id : g_order_ids)
        params << id;
    g_database.execute(QStringLiteral("update wxsj set JSBH=?,JSLB='厂家结算',JSDWID=? where ID in (")
                           + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                       params);
}

void BM_audit(benchmark::State& state)
{
    compare_with_bare(
        state,
        [&] {
            BatchSettlement s;
            // The && chain posts only when the loaded settlement holds all 1 000 orders.
            return load_batch_settlement_record(g_settlement_id, s) && s.order_ids.size() == kOrders
                   && post_batch_settlement(s);
        },
        [&] {
            const QString id = g_settlement_id;
            QStringList marks(g_order_ids.size(), QStringLiteral("?"));
            QVariantList ids;
            for (const QString& o : g_order_ids)
                ids << o;
            const QString in = QStringLiteral(" in (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
            // Reads of the header, of its orders by JSBH, and of the cost total over the orders'
            // lines come before any write.
            run_bare_sql(QStringLiteral("select * from wxsj where ID=?"), {id});
            run_bare_sql(QStringLiteral("select ID from wxsj where JSBH=? order by ID"), {id});
            run_bare_sql(QStringLiteral("select total(CBDJ*abs(SL)) from wxmx where DJID") + in, ids);
            // Five posting rows, one per account, each for 100.00.
            for (const char* account : {"212", "228", "283", "19", "231"})
                g_database.execute(QStringLiteral("insert into djfygl (DJID,ZHID,DWID,YGID,KFID,KID,RQ,BZ,JE) "
                                                  "values (?,?,?,'1','',?,'2026-01-01','','100.00')"),
                                   {id, QLatin1String(account), g_party, kKind});
            g_database.execute(QStringLiteral("insert into sfkmx (DJID,RQ,JE,SFKDID,SFKDKID,TYPE,DWID,KID) "
                                              "values (?,'2026-01-01','200000.00',?,?,'进',?,?)"),
                               {id, id, kKind, g_party, kKind});
            run_bare_sql(QStringLiteral("select YE from khsj where ID=?"), {g_party});
            g_database.execute(QStringLiteral("update khsj set YE=YE+99980 where ID=?"), {g_party});
            // The bound values start with the settlement ID and the party, followed by the order
            // IDs that fill the IN list.
            g_database.execute(QStringLiteral("update wxsj set JSBH=?,JSDWID=?,SHYG='a',SHRQ='2026-01-01',SH='3',"
                                              "JSLB='厂家结算' where ID") + in,
                               QVariantList{id, g_party} + ids);
            // The settlement header is marked audited separately from its orders.
            g_database.execute(QStringLiteral("update wxsj set SHYG='a',SHRQ='2026-01-01',SH='3' where ID=?"), {id});
        },
        store_settlement);
}

BENCHMARK(BM_selection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_audit)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return run_invariant_checked_shop_benchmarks(
        argc, argv, "prepare the shop", prepare_shop, [](const BenchCounters& counters) {
            // These names must match the BENCHMARK registrations above, or their ratios are not
            // found.
            print_bare_ratios(counters, {
                {"BM_selection", "multi-condition selection over the 200 000 orders"},
                {"BM_audit", "auditing a settlement of 1 000 orders"},
            });
        });
}
