// The repair history of the order form on a large shop (200 000 orders): the
// orders whose customer name holds a fragment, then those whose landline or
// mobile holds a number fragment, each capped at 1000 rows, against the bare
// query that fills those rows, stepped with every column read. Printed as
// ratios at the end of the run.

#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "bench/bench_session.h"
#include "bench/large_shop.h"
#include "bench/ratio_reporter.h"
#include "repair_intake/order_helpers.h"
#include "repair_intake/repair_order_window.h"
#include "storage/database.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

const QStringList kFragments{QStringLiteral("王"), QStringLiteral("1391")};

// Made at the first run and destroyed before the application object.
std::unique_ptr<RepairOrderWindow> g_window;

RepairOrderWindow* order_window()
{
    if (!g_window) {
        g_repair_order_kind = QStringLiteral("1");
        g_repair_order_id.clear();
        // A counter operator with every right: a window opened with none
        // says so in a box that waits for an answer.
        g_operator_rights = full_rights_text();
        g_window = std::make_unique<RepairOrderWindow>(QStringLiteral("新增"));
    }
    return g_window.get();
}

void BM_repair_history(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const bool by_phone = state.range(0) == 1;
    const QString fragment = kFragments[by_phone ? 1 : 0];
    const SqlCondition condition = by_phone ? history_by_phone(fragment) : history_by_name(fragment);
    const QString bare_sql = QStringLiteral("select ID, BH, KHXM, WXCS, DQLB, DQPP, DQXH, JH1, JH2, WXYXM, BXGZ from wxsj where ")
                             + condition.text + QStringLiteral(" limit 1000");
    RepairOrderWindow* window = order_window();
    window->show_repair_history(condition.text, condition.values);
    Clock::duration program{}, bare{};
    int found = 0;
    // The two take turns at going first, as in compare_with_bare.
    bool history_first = true;
    const auto show = [&] {
        const auto t0 = Clock::now();
        window->show_repair_history(condition.text, condition.values);
        program += Clock::now() - t0;
    };
    const auto query = [&] {
        const auto t0 = Clock::now();
        found = run_bare_sql(bare_sql, condition.values);
        bare += Clock::now() - t0;
    };
    run_bare_sql(bare_sql, condition.values);
    for (auto _ : state) {
        if (history_first) {
            show();
            query();
        } else {
            query();
            show();
        }
        history_first = !history_first;
        if (window->side_list()->topLevelItemCount() != found || found == 0)
            state.SkipWithError("the history did not show the rows of the bare query");
    }
    state.counters["rows"] = found;
    state.counters["history_ms"] = ms_per_iteration(state, program);
    state.counters["bare_ms"] = ms_per_iteration(state, bare);
    state.counters["x_bare"] = ms_per_iteration(state, program) / ms_per_iteration(state, bare);
}

BENCHMARK(BM_repair_history)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const auto count_orders = [] {
        RecordSet orders;
        if (orders.open(QStringLiteral("select count(*) from wxsj")) && orders.next())
            std::printf("repair orders: %d\n", static_cast<int>(orders.number(0)));
    };
    return run_shop_window_benchmarks(argc, argv, count_orders, [](const BenchCounters& counters) {
        g_window.reset();
        for (const auto& [name, c] : counters) {
            const bool phone = name.back() == '1';
            std::printf("repair history by %s \"%s\" (%d rows): %.2fx the bare SQL\n",
                        phone ? "a phone fragment" : "a customer-name fragment",
                        kFragments[phone ? 1 : 0].toUtf8().constData(), static_cast<int>(c.at("rows").value),
                        c.at("x_bare").value);
        }
    });
}
