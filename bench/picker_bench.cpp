// The record picker's part search on a large shop (20 000 parts, each with stock
// in a warehouse, every tenth held by a staff member), by code, by a name
// fragment and by pinyin initials, in every quantity mode the windows open it
// in, against the bare query it needs: the same SQL stepped with every column
// read. Printed as ratios, with the search's own time, at the end of the run.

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
#include <iterator>
#include <map>
#include <string>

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

// The quantity modes: the goods documents' (new and old stock, held parts,
// published cost) and the repair order's for a staff member and his warehouse.
const char* const kModes[] = {"新件数量", "旧件库存", "未还数量", "公布成本", "库存数量"};

// The staff member and warehouse the modes that take them are opened for.
QString g_staff_id;
QString g_warehouse_id;

PickerSearchInput part_search(const char* text, const char* mode)
{
    PickerSearchInput in;
    in.list_key = QStringLiteral("pjsj");
    in.text = QString::fromUtf8(text);
    in.quantity_mode = QString::fromUtf8(mode);
    if (in.quantity_mode == QStringLiteral("未还数量") || in.quantity_mode == kPickerOrderStockMode) {
        in.filter_1 = g_staff_id;
        in.filter_2 = g_warehouse_id;
    }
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
    const PickerSearchInput input = part_search(search.text, kModes[state.range(1)]);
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

BENCHMARK(BM_part_search)
    ->ArgsProduct({benchmark::CreateDenseRange(0, std::size(kSearches) - 1, 1),
                   benchmark::CreateDenseRange(0, std::size(kModes) - 1, 1)})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir home;
    if (!open_large_shop_copy(home.path()))
        return 1;
    // Stock of every part in the first warehouse, so that the stock modes list
    // them, old parts among it, and every tenth part held by the first staff
    // member.
    RecordSet first;
    if (!first.open(QStringLiteral("select (select min(ID) from kfsj), (select min(ID) from ygsj)")) || !first.next()) {
        std::fprintf(stderr, "cannot read the shop: %s\n", qPrintable(g_database.last_error()));
        return 1;
    }
    g_warehouse_id = first.text(0);
    g_staff_id = first.text(1);
    if (!g_database.execute(QStringLiteral("insert into pjkc (PJID, KFID, Qty, JJSL, Price, Total) "
                                           "select ID, ?1, 5, ID % 3, JHJ, JHJ * 5 from pjsj"),
                            {g_warehouse_id})
        || !g_database.execute(QStringLiteral("insert into ygpjkc (YGID, PJID, KFID, Qty, JJSL, Price, Total) "
                                              "select ?1, ID, ?2, 2, 0, JHJ, JHJ * 2 from pjsj where ID % 10 = 0"),
                               {g_staff_id, g_warehouse_id})) {
        std::fprintf(stderr, "cannot stock the parts: %s\n", qPrintable(g_database.last_error()));
        return 1;
    }

    return run_and_report_benchmarks([](const BenchCounters& counters) {
        // Named BM_part_search/<search>/<mode>.
        for (const auto& [name, c] : counters) {
            const size_t mode_at = name.rfind('/');
            const size_t search_at = name.rfind('/', mode_at - 1);
            const int search = std::stoi(name.substr(search_at + 1, mode_at - search_at - 1));
            const int mode = std::stoi(name.substr(mode_at + 1));
            std::printf("picker part search %s in %s (%d rows, %.1f ms): %.2fx the bare SQL\n",
                        kSearches[search].label, kModes[mode], static_cast<int>(c.at("rows").value),
                        c.at("search_ms").value, c.at("x_bare").value);
        }
    });
}
