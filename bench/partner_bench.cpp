// The quick search of the partner list over the 10 000 partners of a large shop
// (a name fragment, then a telephone fragment), first page, against the bare SQL
// the page needs: the count of the condition's rows and the page query, stepped
// with every column read. Printed as ratios at the end of the run.

#include "admin/partner_conditions.h"
#include "admin/partner_list_window.h"
#include "app_frame/data_grid.h"
#include "app_frame/session.h"
#include "bench/bench_session.h"
#include "bench/large_shop.h"
#include "bench/ratio_reporter.h"
#include "storage/database.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

const QStringList kFragments{QStringLiteral("王"), QStringLiteral("1391")};

// Made at the first run and destroyed before the application object.
std::unique_ptr<PartnerListWindow> g_window;

PartnerListWindow* list_window()
{
    if (!g_window)
        g_window = std::make_unique<PartnerListWindow>();
    return g_window.get();
}

// The page query of the list's columns for the condition.
QString page_sql(const QString& condition)
{
    QStringList columns;
    for (const QString& f : std::as_const(g_partner_list_fields))
        if (!columns.contains(QLatin1Char('"') + f + QLatin1Char('"'), Qt::CaseInsensitive))
            columns << QLatin1Char('"') + f + QLatin1Char('"');
    return QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from khsj where ") + condition
           + QStringLiteral(" limit ?,?");
}

// Each iteration runs the quick search, then the bare count and page query, so
// that both meet the same machine load.
void BM_partner_quick_search(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const QString fragment = kFragments[static_cast<int>(state.range(0))];
    PartnerListWindow* window = list_window();
    auto* box = window->findChild<QLineEdit*>(QStringLiteral("编辑框_快速查询"));
    box->setText(fragment);
    const QString condition = partner_quick_search_condition(fragment);
    window->quick_search_partners();
    const QString page = page_sql(condition);
    const QString count = QStringLiteral("select count(*) from khsj where ") + condition;
    Clock::duration search{}, bare{};
    int found = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        window->quick_search_partners();
        const auto t1 = Clock::now();
        run_bare_sql(count);
        found = run_bare_sql(page, {0, 500});
        const auto t2 = Clock::now();
        search += t1 - t0;
        bare += t2 - t1;
        if (window->grid()->rowCount() != found + 1 || found == 0)
            state.SkipWithError("the search did not show the rows of the bare query");
    }
    state.counters["rows"] = found;
    state.counters["search_ms"] = ms_per_iteration(state, search);
    state.counters["bare_ms"] = ms_per_iteration(state, bare);
    state.counters["x_bare"] = ms_per_iteration(state, search) / ms_per_iteration(state, bare);
}

BENCHMARK(BM_partner_quick_search)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const auto count_partners = [] {
        RecordSet partners;
        if (partners.open(QStringLiteral("select count(*) from khsj")) && partners.next())
            std::printf("partners: %d\n", static_cast<int>(partners.number(0)));
    };
    return run_shop_window_benchmarks(argc, argv, count_partners, [](const BenchCounters& counters) {
        g_window.reset();
        for (const auto& [name, c] : counters) {
            const bool phone = name.back() == '1';
            std::printf("quick search of partners for %s \"%s\", first page (%d rows): %.2fx the bare SQL\n",
                        phone ? "a telephone fragment" : "a name fragment",
                        kFragments[phone ? 1 : 0].toUtf8().constData(), static_cast<int>(c.at("rows").value),
                        c.at("x_bare").value);
        }
    });
}
