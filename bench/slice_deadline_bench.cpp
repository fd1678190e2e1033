// How far a statement runs past the time a slice gives it (SliceDeadline),
// when each of its rows waits as a page read from a busy disk would, and what
// looking at the time costs a statement that only computes. Needs no shop: an
// in-memory database and a function that sleeps stand in for the cold file.

#include "storage/sliced_count.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

namespace {

constexpr qint64 kSliceMs = 40;

// Stands for a row whose page the disk gives after a while.
void waits(sqlite3_context* context, int, sqlite3_value**)
{
    std::this_thread::sleep_for(std::chrono::microseconds(sqlite3_user_data(context) ? 2000 : 500));
    sqlite3_result_int(context, 1);
}

sqlite3* open_database()
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_create_function(db, "waits", 1, SQLITE_UTF8, nullptr, &waits, nullptr, nullptr);
    sqlite3_create_function(db, "waits_long", 1, SQLITE_UTF8, reinterpret_cast<void*>(1), &waits, nullptr, nullptr);
    return db;
}

// Steps the statement to its end or until it is given up; its time in ms.
double run(sqlite3* db, const char* sql, std::optional<qint64> deadline_ms, bool* cut = nullptr)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    const auto start = std::chrono::steady_clock::now();
    {
        std::optional<SliceDeadline> deadline;
        if (deadline_ms)
            deadline.emplace(db, *deadline_ms);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
        }
        if (cut)
            *cut = deadline && deadline->cut();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    sqlite3_finalize(stmt);
    return ms;
}

// A count whose every row waits 0.5 ms (2 ms with the argument 1), given up at
// 40 ms: the counter overshoot_ms is how long it ran past that.
void BM_slice_past_its_time(benchmark::State& state)
{
    sqlite3* db = open_database();
    const QByteArray sql = QByteArrayLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where "
                                             "i < 100000) select count(*) from n where ")
                           + (state.range(0) == 0 ? "waits" : "waits_long") + "(i) > 0";
    double worst = 0;
    double sum = 0;
    for (auto _ : state) {
        bool cut = false;
        const double ms = run(db, sql.constData(), kSliceMs, &cut);
        if (!cut) {
            state.SkipWithError("the statement was not given up");
            break;
        }
        worst = std::max(worst, ms - kSliceMs);
        sum += ms - kSliceMs;
        state.SetIterationTime(ms / 1e3);
    }
    state.counters["overshoot_ms"] = state.iterations() ? sum / static_cast<double>(state.iterations()) : 0;
    state.counters["worst_overshoot_ms"] = worst;
    sqlite3_close(db);
}
BENCHMARK(BM_slice_past_its_time)->Arg(0)->Arg(1)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

// A count that only computes, with a deadline it never reaches against none:
// the counter x_none is what the looks at the time cost.
void BM_slice_looks_cost(benchmark::State& state)
{
    sqlite3* db = open_database();
    const char* sql = "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000000) "
                      "select count(*) from n where i % 7 <> 3";
    double with_looks = 0;
    double without = 0;
    for (auto _ : state) {
        const double a = run(db, sql, std::nullopt);
        const double b = run(db, sql, qint64(3600 * 1000));
        without += a;
        with_looks += b;
        state.SetIterationTime(b / 1e3);
    }
    state.counters["x_none"] = without > 0 ? with_looks / without : 0;
    sqlite3_close(db);
}
BENCHMARK(BM_slice_looks_cost)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
