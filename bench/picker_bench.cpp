// The record picker's part search on a large shop (20 000 parts, each with stock
// in a warehouse), by code, by a name fragment and by pinyin initials, against
// the bare query it needs: the same SQL stepped with every column read. The
// search runs in the picker's stock mode, as a document window opens it.
// Printed as ratios at the end of the run.

#include "app_frame/picker_search.h"
#include "app_frame/session.h"
#include "bench/bench_session.h"
#include "bench/large_shop.h"
#include "bench/ratio_reporter.h"
#include "storage/database.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>

namespace {

using Clock = std::chrono::steady_clock;

struct Search {
    const char* label;
    const char* text;
};
// By code (BH), by a name fragment (MC) and by pinyin initials (PJCB).
constexpr Search kSearches[] = {
    {"by code", "P01234"},
    {"by name fragment", "压缩机1"},
    {"by pinyin initials", "ZY199"},
};

PickerSearchInput part_search(const char* text)
{
    PickerSearchInput in;
    in.list_key = QStringLiteral("pjsj");
    in.text = QString::fromUtf8(text);
    in.quantity_mode = QStringLiteral("新件数量");
    return in;
}

// The bare query: prepared, stepped up to the picker's row cap with every
// column read, finalized. Returns the rows read.
int bare(const QString& sql)
{
    sqlite3_stmt* stmt = g_database.prepare(sql, {});
    if (!stmt)
        return -1;
    const int columns = sqlite3_column_count(stmt);
    int rows = 0;
    while (rows < kPickerRowCap && sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
    }
    sqlite3_finalize(stmt);
    return rows;
}

// Each iteration runs the routine, then the bare query, so both meet the same
// machine load.
void BM_part_search(benchmark::State& state)
{
    const Search& search = kSearches[state.range(0)];
    const PickerSearchInput input = part_search(search.text);
    const QString sql = picker_query(input).sql;
    Clock::duration routine{}, bare_time{};
    qsizetype found = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const PickerSearchResult r = run_picker_search(input);
        const auto t1 = Clock::now();
        const int rows = bare(sql);
        const auto t2 = Clock::now();
        routine += t1 - t0;
        bare_time += t2 - t1;
        found = r.rows.size();
        if (!r.ok || rows < 0)
            state.SkipWithError("the search failed");
    }
    state.counters["rows"] = static_cast<double>(found);
    state.counters["search_ms"] = ms_per_iteration(state, routine);
    state.counters["bare_ms"] = ms_per_iteration(state, bare_time);
    state.counters["x_bare"] = ms_per_iteration(state, routine) / ms_per_iteration(state, bare_time);
}

BENCHMARK(BM_part_search)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir home;
    if (!open_large_shop_copy(home.path()))
        return 1;
    // Stock of every part in the first warehouse, so that the stock mode lists them.
    if (!g_database.execute(QStringLiteral("insert into pjkc (PJID, KFID, Qty, JJSL, Price, Total) "
                                           "select ID, (select min(ID) from kfsj), 5, 0, JHJ, JHJ * 5 from pjsj"))) {
        std::fprintf(stderr, "cannot stock the parts: %s\n", qPrintable(g_database.last_error()));
        return 1;
    }

    return run_and_report_benchmarks([](const BenchCounters& counters) {
        for (const auto& [name, c] : counters) {
            const int index = name.back() - '0';
            std::printf("picker part search %s (%d rows): %.2fx the bare SQL\n", kSearches[index].label,
                        static_cast<int>(c.at("rows").value), c.at("x_bare").value);
        }
    });
}
