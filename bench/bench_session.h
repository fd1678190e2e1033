#pragma once
// What the benchmarks of the program's routines share: a session on a working
// copy of the large shop, prompts printed instead of shown, the bare SQL
// runner the routines are measured against, the arithmetic of their counters
// and the main() around them.

#include "app_frame/data_grid.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "bench/large_shop.h"
#include "bench/ratio_reporter.h"
#include "documents/posting_invariants.h"
#include "storage/codec.h"
#include "storage/database.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The calling thread's CPU time in milliseconds.
inline double thread_cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Writes the file out and drops it from the system's page cache, so that the
// next process to read it reads it from the disk: true when the system took
// the advice.
inline bool drop_from_page_cache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    const bool dropped = ::fsync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    ::close(fd);
    return dropped;
}

// Runs a statement as the bare SQL of a step: prepared, bound, stepped to the
// end with every column read, finalized. The number of rows, -1 when the
// statement failed.
inline int run_bare_sql(const QString& sql, const QVariantList& params = {})
{
    sqlite3_stmt* stmt = g_database.prepare(sql, params);
    if (!stmt) {
        std::fprintf(stderr, "bare statement failed: %s\n", qPrintable(g_database.last_error()));
        return -1;
    }
    int rows = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
    }
    sqlite3_finalize(stmt);
    return rows;
}

// Shows a statement's rows in a grid as a window shows them: every column
// read as text, the rows set below the grid's header row, each on the given
// colour (at most `most_shown` of them set, the others read alike, where the
// window's grid holds only the rows in view). The number of rows, -1 when the
// statement failed.
inline int show_bare_rows(DataGrid& grid, const QString& sql, const QVariantList& params = {},
                          const QColor& background = QColor(), qsizetype most_shown = -1)
{
    sqlite3_stmt* stmt = g_database.prepare(sql, params);
    if (!stmt)
        return -1;
    const int columns = sqlite3_column_count(stmt);
    QList<QStringList> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList texts;
        for (int c = 0; c < columns; ++c)
            texts << from_gbk(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)), sqlite3_column_bytes(stmt, c));
        rows << texts;
    }
    sqlite3_finalize(stmt);
    if (grid.columnCount() < columns)
        grid.reset_columns(columns);
    const qsizetype shown = most_shown < 0 ? rows.size() : std::min(most_shown, rows.size());
    grid.setUpdatesEnabled(false);
    grid.setRowCount(1 + static_cast<int>(shown));
    for (int r = 0; r < shown; ++r)
        grid.set_row_texts(r + 1, rows[r], background);
    grid.setUpdatesEnabled(true);
    return static_cast<int>(rows.size());
}

// The bare statement of the program's insert of a new record (insert_record):
// its ID drawn in the same statement above the table's highest ID and the
// highest it ever held, then the given columns, each bound.
inline QString bare_insert_sql(const QString& table, const QString& columns)
{
    const int count = static_cast<int>(columns.count(QLatin1Char(','))) + 1;
    return QStringLiteral("insert into %1 (ID,%2) values ((select max(ifnull((select ZDID from idgw where BM='%3'),0),"
                          "ifnull((select max(ID) from %1),0))+1),%4)")
        .arg(table, columns, table.toLower(), QStringList(count, QStringLiteral("?")).join(QLatin1Char(',')));
}

// A box a routine shows means it failed: print it instead of opening a window.
class PrintedPrompts : public PromptBackend {
public:
    PromptAnswer ask(const PromptRequest& request, QWidget*) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(request.text));
        return {};
    }
};

// A session of the system operator on 2026-01-01 over a fresh copy of the large
// shop in `home`, opened as g_database, with prompts printed. False when there
// is no large shop.
inline bool open_writable_bench_session(const QTemporaryDir& home)
{
    if (!open_large_shop_copy(home.path()))
        return false;
    set_prompt_backend(std::make_shared<PrintedPrompts>());
    g_operator_name = QStringLiteral("系统管理员");
    return true;
}

// Times the routine and its bare statements in turn, each in a transaction that
// is rolled back, so that both meet the same data and machine load. `prepare`
// runs first in each transaction, untimed. Both run once untimed before the
// first iteration: the first run of either would otherwise read what the run
// before it (the set-up, another benchmark) left in SQLite's page cache in
// place of the tables it needs, and with few iterations that one cold run sets
// the ratio. The two take turns at going first, so that neither always finds
// the cache as the other left it. Sets the counters program_us, bare_us and
// x_bare (the ratio). A routine that only reads, and reads between events as
// its window does (slices cut to their time outside a transaction alone), is
// run outside one: `in_transaction` false.
inline void compare_with_bare(benchmark::State& state, const std::function<bool()>& routine,
                              const std::function<void()>& statements, const std::function<void()>& prepare = {},
                              bool in_transaction = true)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration program{}, plain{};
    // The time of one step in its own transaction.
    const auto timed = [&prepare, in_transaction](const std::function<void()>& step) {
        if (in_transaction)
            g_database.begin_transaction();
        if (prepare)
            prepare();
        const auto t0 = Clock::now();
        step();
        const auto t1 = Clock::now();
        if (in_transaction)
            g_database.rollback_transaction();
        return t1 - t0;
    };
    bool ok = true;
    const auto run_routine = [&routine, &ok] { ok = routine(); };
    timed(run_routine);
    timed(statements);
    bool routine_first = true;
    for (auto _ : state) {
        if (routine_first) {
            program += timed(run_routine);
            plain += timed(statements);
        } else {
            plain += timed(statements);
            program += timed(run_routine);
        }
        routine_first = !routine_first;
        if (!ok) {
            state.SkipWithError("the routine failed");
            break;
        }
    }
    const double n = static_cast<double>(state.iterations());
    const auto us = [n](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / n; };
    state.counters["program_us"] = us(program);
    state.counters["bare_us"] = us(plain);
    state.counters["x_bare"] = us(program) / us(plain);
}

// Runs this benchmark program again as a child process, KORVEL_BENCH_CHILD
// telling it what to do (its main() looks first), so that what it times is
// the first of its kind in a process: SQLite's cache empty, the program's
// kept statements and counts none. The figures the child prints on its last
// line after "RESULT"; none when it fails or takes over two minutes.
inline std::vector<double> run_bench_child(const QString& what)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVEL_BENCH_CHILD"), what);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return {};
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    std::vector<double> figures;
    if (!lines.isEmpty() && lines.last().startsWith(QLatin1String("RESULT ")))
        for (const QString& f : lines.last().mid(7).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            figures.push_back(f.toDouble());
    return figures;
}

// The state's counters named, in order, after the first figures (of a child
// run, say).
inline void set_bench_counters(benchmark::State& state, const std::vector<double>& figures,
                               std::initializer_list<const char*> names)
{
    size_t i = 0;
    for (const char* name : names)
        state.counters[name] = figures.at(i++);
}

// Milliseconds per iteration of a time summed over all iterations of a run.
inline double ms_per_iteration(const benchmark::State& state, std::chrono::steady_clock::duration total)
{
    return std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
}

// The end of a benchmark's main(): the benchmarks, `report` with their
// counters, and the database closed.
inline int run_and_report_benchmarks(const std::function<void(const BenchCounters&)>& report)
{
    report(run_benchmarks_for_ratios());
    g_database.close();
    return 0;
}

// The main() of a benchmark on a writable copy of the large shop, after the
// application: benchmark's flags and the session
// (open_writable_bench_session), then `prepare` (false ends with 1 after
// printing "cannot <preparing>: <database error>") and
// run_and_report_benchmarks.
inline int run_prepared_shop_benchmarks(int& argc, char** argv, const char* preparing,
                                        const std::function<bool()>& prepare,
                                        const std::function<void(const BenchCounters&)>& report)
{
    benchmark::Initialize(&argc, argv);

    QTemporaryDir home;
    if (!open_writable_bench_session(home))
        return 1;
    if (!prepare()) {
        std::fprintf(stderr, "cannot %s: %s\n", preparing, qPrintable(g_database.last_error()));
        return 1;
    }
    return run_and_report_benchmarks(report);
}

// run_prepared_shop_benchmarks in a core application.
inline int run_writable_shop_benchmarks(int argc, char** argv, const char* preparing,
                                        const std::function<bool()>& prepare,
                                        const std::function<void(const BenchCounters&)>& report)
{
    QCoreApplication app(argc, argv);
    return run_prepared_shop_benchmarks(argc, argv, preparing, prepare, report);
}

// run_prepared_shop_benchmarks in an offscreen widget application, for
// routines that build windows.
inline int run_writable_shop_window_benchmarks(int argc, char** argv, const char* preparing,
                                               const std::function<bool()>& prepare,
                                               const std::function<void(const BenchCounters&)>& report)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return run_prepared_shop_benchmarks(argc, argv, preparing, prepare, report);
}

// Checks the posting invariants of the shop and prints "posting invariants
// <when>: <n> mismatches (checked in <ms> ms)" and the first five mismatches.
inline void report_invariants(const char* when)
{
    const auto t0 = std::chrono::steady_clock::now();
    const QStringList problems = check_posting_invariants();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("posting invariants %s: %lld mismatches (checked in %.0f ms)\n", when,
                static_cast<long long>(problems.size()), ms);
    for (qsizetype i = 0; i < problems.size() && i < 5; ++i)
        std::printf("  %s\n", qPrintable(problems[i]));
}

// run_writable_shop_benchmarks with the posting invariants reported after
// `prepare` ("before") and after `report` ("after").
inline int run_invariant_checked_shop_benchmarks(int argc, char** argv, const char* preparing,
                                                 const std::function<bool()>& prepare,
                                                 const std::function<void(const BenchCounters&)>& report)
{
    return run_writable_shop_benchmarks(
        argc, argv, preparing,
        [&prepare] {
            if (!prepare())
                return false;
            report_invariants("before");
            return true;
        },
        [&report](const BenchCounters& counters) {
            report(counters);
            report_invariants("after");
        });
}

// The main() of a benchmark of windows on the large shop opened read-only: an
// offscreen widget application, benchmark's flags and the session
// (open_large_shop_session), then `introduce` (it prints what the shop holds)
// and run_and_report_benchmarks.
inline int run_shop_window_benchmarks(int argc, char** argv, const std::function<void()>& introduce,
                                      const std::function<void(const BenchCounters&)>& report)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir home;
    if (!open_large_shop_session(home.path()))
        return 1;
    introduce();
    return run_and_report_benchmarks(report);
}
