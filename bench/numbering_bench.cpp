// next_document_number for the repair orders of a large shop, against the bare
// SQL it needs: the kind's numbering row, the kept count of the kind's orders
// and the probe of each candidate serial through the index of kind and number
// tail (its last six bytes, or four for a shorter serial), plus the counter
// update when serials were taken. Run once with the first candidate free and
// once with three candidates already taken by orders added (untimed) inside
// the transaction that each iteration rolls back.
// Printed as ratios at the end of the run.

#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "bench/bench_session.h"
#include "documents/numbering.h"
#include "storage/database.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>

namespace {

const QString kOrderKind = QStringLiteral("1");
qint64 g_orders = 0;  // orders of the kind in the large shop

// Orders whose numbers end with the next `taken` serials after the count; the
// count grows by as many, so the serials start one further on.
void take_serials(int taken)
{
    for (int i = 1; i <= taken; ++i)
        g_database.execute(QStringLiteral("insert into wxsj (BH, KID) values (?, ?)"),
                           {QStringLiteral("WX20251231-%1").arg(g_orders + taken + i), kOrderKind});
}

void draw_bare(int taken)
{
    run_bare_sql(QStringLiteral("select DM, ID, KMC, NO, XT, BMFS from klb where ID=?"), {kOrderKind});
    run_bare_sql(QStringLiteral("select N from wxsj_js where KID=?"), {kOrderKind});
    const qint64 first = g_orders + taken + 1;
    for (qint64 serial = first; serial <= first + taken; ++serial) {
        const QString text = QString::number(serial);
        const int tail = text.size() >= 6 ? 6 : 4;  // the longest indexed tail the serial fills
        run_bare_sql(QStringLiteral("select BH from wxsj where 1=1 and KID=? and substr(CAST(BH AS BLOB), -%1)=? "
                                    "and BH like ? limit 1").arg(tail),
                     {kOrderKind, text.right(tail).toLatin1(), QLatin1Char('%') + text});
    }
    if (taken > 0)
        run_bare_sql(QStringLiteral("update klb set NO=?,RQ=? where ID=?"),
                     {QString::number(first + taken - 1), QStringLiteral("2026-01-01"), kOrderKind});
}

void BM_next_document_number(benchmark::State& state)
{
    const int taken = static_cast<int>(state.range(0));
    const QString expected = QStringLiteral("WX20260101-%1").arg(g_orders + 2 * taken + 1);
    compare_with_bare(
        state,
        [&] {
            const QString number = next_document_number(kOrderKind);
            if (number != expected)
                std::fprintf(stderr, "drew %s, not %s\n", qPrintable(number), qPrintable(expected));
            return number == expected;
        },
        [&] { draw_bare(taken); }, [&] { take_serials(taken); });
}

BENCHMARK(BM_next_document_number)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    const auto count_orders = [] {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select count(*) from wxsj where KID=?"), {kOrderKind}) || !rs.next())
            return false;
        g_orders = static_cast<qint64>(rs.number(0));
        rs.close();
        std::printf("repair orders: %lld, numbers like %s\n", static_cast<long long>(g_orders),
                    qPrintable(next_document_number(kOrderKind)));
        return true;
    };
    return run_writable_shop_benchmarks(argc, argv, "count the orders", count_orders, [](const BenchCounters& counters) {
        for (const auto& [name, c] : counters)
            std::printf("next_document_number of the repair orders, %s: %.2fx the bare SQL\n",
                        name.back() == '0' ? "first serial free" : "three serials taken", c.at("x_bare").value);
    });
}
