// load_paged_grid on the repair-order list of a large shop, as a list window
// runs it (its PagedCount counting between events, the page's rows written
// into its grid between events), against the bare SQL the page needs: the
// count of the condition's rows and the page query, every row shown in a grid
// as the list shows them (and, for comparison, the page query so shown
// alone). Printed as ratios at the end of the run. The first page is the
// first showing of its condition: its count is not known, on both sides. The
// last page is reached by paging, once the list has counted: neither side
// counts again.

#include "app_frame/data_grid.h"
#include "app_frame/paged_list.h"
#include "app_frame/session.h"
#include "bench/bench_session.h"
#include "bench/large_shop.h"
#include "bench/ratio_reporter.h"
#include "storage/database.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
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

// The page shown as the window shows it: until its count is final and every
// row of it is written into the grid, the events between handled.
int show_page(DataGrid& grid, PagedCount& counter, int offset, QAbstractButton* previous, QAbstractButton* next,
              QLabel* label)
{
    const auto load = [&] {
        QString condition = kCondition;
        QStringList fields;
        return load_paged_grid(g_database, QStringLiteral("wxsj"), &grid, condition, fields, {}, offset, previous,
                               next, label, -1, &counter);
    };
    int shown = load();
    // A page that waited for its rows (its pieces cut in a busy turn) is read
    // again when the count says it is ready, as the list window does.
    const QMetaObject::Connection again = QObject::connect(&counter, &SlicedCount::page_ready, [&] { shown = load(); });
    for (QDeadlineTimer deadline(60000);
         (grid.filling() || label->text().contains(QStringLiteral("…")) || grid.rowCount() <= 1)
         && !deadline.hasExpired();)
        QCoreApplication::processEvents();
    QObject::disconnect(again);
    return shown;
}

// Each iteration runs the routine, then the bare statements, then the bare
// page query alone, so that all three meet the same machine load. The first
// page is shown with its count forgotten (the first showing of its
// condition), its bare side counting too; the last with the count kept, its
// bare side reading the page alone.
void BM_repair_list_page(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const bool first = state.range(0) == 0;
    const int offset = page_offset(state);
    const QString page = page_sql();
    DataGrid grid, bare_grid;
    PagedCount counter(g_database);
    QPushButton previous, next;
    QLabel label;
    // Once untimed: the count the last page is reached with.
    show_page(grid, counter, 0, &previous, &next, &label);
    Clock::duration load{}, bare{}, bare_page{};
    for (auto _ : state) {
        if (first)
            g_database.forget_counts();
        const auto t0 = Clock::now();
        const int shown = show_page(grid, counter, offset, &previous, &next, &label);
        const auto t1 = Clock::now();
        if (first)
            run_bare_sql(QStringLiteral("select count(*) from wxsj where KID = '1' "));
        show_bare_rows(bare_grid, page, {offset, 500});
        const auto t2 = Clock::now();
        show_bare_rows(bare_grid, page, {offset, 500});
        const auto t3 = Clock::now();
        load += t1 - t0;
        bare += t2 - t1;
        bare_page += t3 - t2;
        if (shown != offset || grid.rowCount() != 501 || grid.filling())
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
                    "load_paged_grid, 500 rows %s: %.2fx the bare %s (%.2fx the page query alone)\n",
                    name.back() == '0' ? "at offset 0, first shown" : "on the last page, the count kept",
                    name.back() == '0' ? "count and page query" : "page query", c.at("x_bare").value,
                    c.at("x_page").value);
        });
}
