// load_paged_grid on the repair-order list of a large shop, against the bare SQL
// the page needs: the count of the condition's rows and the page query, its
// rows shown in a grid as the list shows them (and, for comparison, the page
// query so shown alone). Printed as
// ratios at the end of the run. The routine counts a condition once and keeps
// the total while the database is unchanged, as a shop pages through its list;
// the bare side counts every time.

#include "app_frame/data_grid.h"
#include "app_frame/paged_list.h"
#include "app_frame/session.h"
#include "bench/bench_session.h"
#include "bench/large_shop.h"
#include "bench/ratio_reporter.h"
#include "storage/database.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>

namespace {

// The repair-order list as a search without text shows it: the kind, newest first.
const QString kCondition = QStringLiteral(" and KID = '1' ORDER BY ID DESC ");

int total_orders()
{
    RecordSet rs;
    return rs.open(QStringLiteral("select count(*) from wxsj where KID = '1'")) && rs.next()
               ? static_cast<int>(rs.number(0))
               : 0;
}

// Offset of the page: 0, or the last full page.
int page_offset(const benchmark::State& state)
{
    return state.range(0) == 0 ? 0 : (total_orders() / 500 - 1) * 500;
}

// The page query load_paged_grid runs for the list's columns.
QString page_sql()
{
    static QString sql;
    if (sql.isEmpty()) {
        DataGrid grid;
        QString condition = kCondition;
        QStringList fields;
        load_paged_grid(g_database, QStringLiteral("wxsj"), &grid, condition, fields, {}, 0, nullptr, nullptr, nullptr);
        QStringList columns;
        for (const QString& f : fields + QStringList{"HHZT", "RQ", "WGRQ", "QJRQ"})
            if (!columns.contains(f, Qt::CaseInsensitive))
                columns << QLatin1Char('"') + f + QLatin1Char('"');
        sql = QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from wxsj ")
              + normalize_condition(condition) + QStringLiteral(" limit ?,?");
    }
    return sql;
}

// Each iteration runs the routine, then the bare count and page query, then the
// bare page query alone, so that all three meet the same machine load.
void BM_repair_list_page(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const int offset = page_offset(state);
    const QString page = page_sql();
    DataGrid grid, bare_grid;
    QPushButton previous, next;
    QLabel label;
    Clock::duration load{}, bare{}, bare_page{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        QString condition = kCondition;
        QStringList fields;
        const int shown = load_paged_grid(g_database, QStringLiteral("wxsj"), &grid, condition, fields, {}, offset,
                                          &previous, &next, &label);
        const auto t1 = Clock::now();
        run_bare_sql(QStringLiteral("select count(*) from wxsj where KID = '1' "));
        show_bare_rows(bare_grid, page, {offset, 500});
        const auto t2 = Clock::now();
        show_bare_rows(bare_grid, page, {offset, 500});
        const auto t3 = Clock::now();
        load += t1 - t0;
        bare += t2 - t1;
        bare_page += t3 - t2;
        if (shown != offset || grid.rowCount() != 501)
            state.SkipWithError("the page was not shown");
    }
    state.counters["load_ms"] = ms_per_iteration(state, load);
    state.counters["bare_ms"] = ms_per_iteration(state, bare);
    state.counters["page_ms"] = ms_per_iteration(state, bare_page);
    state.counters["x_bare"] = ms_per_iteration(state, load) / ms_per_iteration(state, bare);
    state.counters["x_page"] = ms_per_iteration(state, load) / ms_per_iteration(state, bare_page);
}

BENCHMARK(BM_repair_list_page)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return run_shop_window_benchmarks(
        argc, argv, [] { std::printf("repair orders: %d\n", total_orders()); },
        [](const BenchCounters& counters) {
            for (const auto& [name, c] : counters)
                std::printf(
                    "load_paged_grid, 500 rows %s: %.2fx the bare count and page query (%.2fx the page query alone)\n",
                    name.back() == '0' ? "at offset 0" : "on the last page", c.at("x_bare").value,
                    c.at("x_page").value);
        });
}
