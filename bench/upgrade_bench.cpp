// The first start of this program on a large shop of an earlier release: the
// login's road (the system database opened, its version and wholeness checked)
// and then upgrade_system_database_at_login, its dated backup and every step of its
// upgrade, timed one by one through the progress the login window shows. The
// file of the earlier release is named by KORVEL_UPGRADE_FROM (a large shop
// built by that release's benchmarks); each run upgrades a fresh copy of it,
// dropped from the system's page cache first (a file not read lately), in a
// program folder of its own. Prints each step that took 50 ms or more, and
// the time of each table's steps; the backup against a plain cp of the same
// file not read lately, synced (usable_beyond_backup_ms: the time until the
// shop can work, the backup left out), and the longest the window went
// untold, so unpainted (longest_untold_ms). Then the filling after the login as the
// main window's filler runs it (KeptTablesFilling, its slices sized as the
// filler sizes them): the longest slice, the slices over 50 ms and which
// filling each belonged to (the day sums, the index, the keys set aside).
// KORVEL_UPGRADE_LOGIN_ONLY=1 leaves that out (minutes on the large shop).
// KORVEL_UPGRADE_KEEP names where the file of the last run goes once brought
// up and filled (a file of that name is never written over): a large shop
// cached for an earlier schema is made one of this schema by the program's
// own road, its schema's mark the program's, without building it anew.
//
// BM_start_up_backup holds the backup alone against that plain copy, fairly:
// each side reads a fresh copy of the earlier release's file, dropped from
// the system's page cache, on the same disk; both are synced to the disk
// within their time; the two take turns at going first, three runs each.

#include "app_frame/inherited_recording.h"
#include "app_frame/keeping_roads.h"
#include "app_frame/quick_search_filler.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "bench/bench_session.h"
#include "documents/posting_invariants.h"
#include "storage/backup.h"
#include "storage/business_day_sums.h"
#include "storage/database.h"
#include "storage/environment_faults.h"
#include "storage/program_folder.h"
#include "storage/quick_search_index.h"
#include "storage/schema_upgrade.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// A step of the upgrade as its window names it, with its wall and CPU time.
struct TimedStep {
    QString name;
    double ms = 0;
    double cpu_ms = 0;
};

// The backup's name, which the window follows with how much of it is copied.
const QString kBackingUp = QStringLiteral("正在备份数据库，请稍候……");

// The table a step's name ends with ("…（table）"), or the name itself.
QString step_table(const QString& name)
{
    const qsizetype open = name.lastIndexOf(QStringLiteral("（"));
    return open >= 0 && name.endsWith(QStringLiteral("）")) ? name.mid(open + 1, name.size() - open - 2) : name;
}

// A slice of the filling after the login: which filling, its size (orders;
// for the keys set aside the filler's measure of them), its time, and how
// far its filling had come.
struct FillSlice {
    KeptTablesFilling::Part part;
    qint64 size = 0;
    double ms = 0;
    int percent = 0;
    bool writing = false;  // the index's: writing a batch's keys rather than gathering them
    bool given_up = false; // the index's: past its time, rolled back
    // Where its time went: the pages it read from the file (or the system's
    // cache), the pages it wrote (its commit's, and any the cache spilled
    // before), the spills, and its commit from its start to its end.
    int pages_read = 0;
    int pages_written = 0;
    int spills = 0;
    double commit_ms = 0;
};

// A slice past this holds a turn the user notices.
constexpr double kLongSliceMs = 50;

const char* part_name(KeptTablesFilling::Part part)
{
    switch (part) {
    case KeptTablesFilling::Part::DaySums:
        return "day sums";
    case KeptTablesFilling::Part::Index:
        return "index";
    case KeptTablesFilling::Part::SetAsideKeys:
        return "set-aside keys";
    }
    return "?";
}

// Prints the filling's slices by filling, and each slice over kLongSliceMs
// (the first 60); the longest slice.
double report_fill_slices(const std::vector<FillSlice>& slices, double fill_ms)
{
    double longest = 0;
    std::printf("the filling after the login: %.0f ms, %zu slices\n", fill_ms, slices.size());
    for (const auto part : {KeptTablesFilling::Part::DaySums, KeptTablesFilling::Part::Index,
                            KeptTablesFilling::Part::SetAsideKeys}) {
        int count = 0, over = 0;
        double ms = 0, most = 0;
        qint64 size = 0;
        for (const FillSlice& f : slices) {
            if (f.part != part)
                continue;
            ++count;
            ms += f.ms;
            most = std::max(most, f.ms);
            size += f.size;
            over += f.ms > kLongSliceMs;
        }
        if (count > 0)
            std::printf("  %-15s %6d slices, %8.0f ms, the longest %7.1f ms, %d over %.0f ms, %.0f a slice on average\n",
                        part_name(part), count, ms, most, over, kLongSliceMs, double(size) / count);
        longest = std::max(longest, most);
    }
    // The index's batches: their keys gathered, then written in key order.
    for (const bool writing : {false, true}) {
        int count = 0, over = 0, given_up = 0;
        double ms = 0, most = 0, commit_ms = 0;
        qint64 read = 0, written = 0, spills = 0;
        for (const FillSlice& f : slices)
            if (f.part == KeptTablesFilling::Part::Index && f.writing == writing) {
                ++count;
                given_up += f.given_up;
                ms += f.ms;
                most = std::max(most, f.ms);
                over += f.ms > kLongSliceMs;
                commit_ms += f.commit_ms;
                read += f.pages_read;
                written += f.pages_written;
                spills += f.spills;
            }
        if (count > 0)
            std::printf("    %-13s %6d slices (%d given up), %8.0f ms (commits %.0f ms), the longest %7.1f ms, %d "
                        "over %.0f ms; %lld pages read, %lld written, %lld spills\n",
                        writing ? "keys written" : "keys gathered", count, given_up, ms, commit_ms, most, over,
                        kLongSliceMs,
                        static_cast<long long>(read), static_cast<long long>(written), static_cast<long long>(spills));
    }
    int shown = 0;
    for (size_t i = 0; i < slices.size(); ++i) {
        const FillSlice& f = slices[i];
        if (f.ms <= kLongSliceMs)
            continue;
        if (++shown > 60)
            break;
        std::printf("  slice %6zu  %-15s%s%s size %6lld  %7.1f ms (commit %6.1f ms)  %5d pages read, %5d written, "
                    "%d spills  at %d%%\n",
                    i, part_name(f.part),
                    f.part == KeptTablesFilling::Part::Index ? (f.writing ? " (write)" : " (gather)") : "",
                    f.given_up ? " given up" : "",
                    static_cast<long long>(f.size), f.ms, f.commit_ms, f.pages_read, f.pages_written, f.spills,
                    f.percent);
    }
    return longest;
}

// The fillings left on g_database run to their end as the main window's
// filler runs them (its slices' sizes, one after the other without its
// pauses), each slice recorded, how far they have come told now and then on
// stderr (minutes at 4x); false after a failed slice.
bool run_fillings(std::vector<FillSlice>& slices)
{
    QElapsedTimer filling;
    filling.start();
    KeptTablesFilling kept(g_database);
    // The commit begins when its hook is called; the slice ends with it.
    QElapsedTimer slice;
    qint64 commit_at = -1;
    sqlite3_commit_hook(
        g_database.handle(),
        [](void* at) {
            *static_cast<std::pair<QElapsedTimer*, qint64*>*>(at)->second =
                static_cast<std::pair<QElapsedTimer*, qint64*>*>(at)->first->nsecsElapsed();
            return 0;
        },
        new std::pair<QElapsedTimer*, qint64*>(&slice, &commit_at));
    const auto status = [](int op) {
        int now = 0, most = 0;
        sqlite3_db_status(g_database.handle(), op, &now, &most, 1);
        return now;
    };
    for (const int op : {SQLITE_DBSTATUS_CACHE_MISS, SQLITE_DBSTATUS_CACHE_WRITE, SQLITE_DBSTATUS_CACHE_SPILL})
        status(op);
    bool ok = true;
    while (ok && !kept.done()) {
        commit_at = -1;
        slice.start();
        const KeptTablesFilling::Slice filled = kept.fill_slice();
        if (filled.filling.failed) {
            ok = false;
            break;
        }
        const qint64 ended = slice.nsecsElapsed();
        FillSlice f{filled.part, filled.size, static_cast<double>(ended) / 1e6, filled.filling.percent, filled.writing,
                    filled.given_up};
        f.pages_read = status(SQLITE_DBSTATUS_CACHE_MISS);
        f.pages_written = status(SQLITE_DBSTATUS_CACHE_WRITE);
        f.spills = status(SQLITE_DBSTATUS_CACHE_SPILL);
        f.commit_ms = commit_at >= 0 ? static_cast<double>(ended - commit_at) / 1e6 : 0;
        slices.push_back(f);
        if (slices.size() % 1000 == 0)
            std::fprintf(stderr, "%s at %d%% after %.0f s, %zu slices, %lld over %.0f ms\n", part_name(filled.part),
                         filled.filling.percent, static_cast<double>(filling.elapsed()) / 1000, slices.size(),
                         static_cast<long long>(std::count_if(slices.begin(), slices.end(),
                                                              [](const FillSlice& f) { return f.ms > kLongSliceMs; })),
                         kLongSliceMs);
    }
    delete static_cast<std::pair<QElapsedTimer*, qint64*>*>(sqlite3_commit_hook(g_database.handle(), nullptr, nullptr));
    return ok;
}

void BM_start_up_upgrade(benchmark::State& state)
{
    const QString from = qEnvironmentVariable("KORVEL_UPGRADE_FROM");
    if (from.isEmpty() || !QFile::exists(from)) {
        state.SkipWithError("KORVEL_UPGRADE_FROM names no file of an earlier release");
        return;
    }
    // What the program records of a file at its first start on it (the
    // stock value it brought, the checker's findings as inherited) runs after
    // the login beside the program, as it does there: timed apart
    // (recording_ms), the shop's writes waiting for it meanwhile.
    record_inherited_stock_value_at_upgrade();
    set_inherited_recording_program(QCoreApplication::applicationFilePath());
    double recording_ms = 0;
    std::vector<TimedStep> steps;
    double total_ms = 0, total_cpu_ms = 0, open_ms = 0;
    // The filling after the login, slice by slice.
    std::vector<FillSlice> fill_slices;
    double fill_ms = 0;
    double plain_copy_ms = 0, plain_synced_ms = 0;
    double longest_untold_ms = 0;
    QString longest_untold_between;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home;
        qputenv("KORVEL_HOME", home.path().toLocal8Bit());
        init_globals();
        g_config_path = program_path(QStringLiteral("sys.ini"));
        if (!QFile::copy(from, database_file_path()) || !drop_from_page_cache(database_file_path())) {
            state.SkipWithError("cannot copy the file of the earlier release");
            return;
        }
        // What the backup is held against: a plain cp of the same file, not
        // read lately, on the same disk (and that copy synced to the disk).
        {
            const QString plain = home.filePath(QStringLiteral("plain-copy.wdb"));
            QElapsedTimer copying;
            copying.start();
            if (QProcess::execute(QStringLiteral("cp"), {database_file_path(), plain}) != 0) {
                state.SkipWithError("cp failed");
                return;
            }
            plain_copy_ms = static_cast<double>(copying.nsecsElapsed()) / 1e6;
            if (!drop_from_page_cache(plain))
                plain_synced_ms = -1;
            else
                plain_synced_ms = static_cast<double>(copying.nsecsElapsed()) / 1e6;
            if (!QFile::remove(plain) || !drop_from_page_cache(database_file_path())) {
                state.SkipWithError("cannot drop the plain copy");
                return;
            }
        }
        set_prompt_backend(std::make_shared<PrintedPrompts>());
        state.ResumeTiming();
        steps.clear();
        QElapsedTimer whole, step;
        whole.start();
        const double cpu0 = thread_cpu_ms();
        if (!open_system_database() || !database_version_ok(g_database) || !system_database_whole()) {
            state.SkipWithError("the login's checks refused the file");
            return;
        }
        open_ms = static_cast<double>(whole.nsecsElapsed()) / 1e6;
        double step_cpu = thread_cpu_ms();
        step.start();
        const auto close_step = [&] {
            if (steps.empty())
                return;
            steps.back().ms = static_cast<double>(step.nsecsElapsed()) / 1e6;
            steps.back().cpu_ms = thread_cpu_ms() - step_cpu;
        };
        // The longest the window went without being told (and so without a
        // paint), from the comparison of the schema (the login window painted) to
        // the upgrade's end.
        QElapsedTimer told;
        QString last_told;
        longest_untold_ms = 0;
        const auto untold = [&](const QString& next) {
            if (!told.isValid() || static_cast<double>(told.nsecsElapsed()) / 1e6 <= longest_untold_ms)
                return;
            longest_untold_ms = static_cast<double>(told.nsecsElapsed()) / 1e6;
            longest_untold_between = last_told + QStringLiteral(" → ") + next;
        };
        const bool ok = upgrade_system_database_at_login([&](const QString& shown) {
            untold(shown);
            told.start();
            last_told = shown;
            // The backup's percentages are one step.
            const QString name = shown.startsWith(kBackingUp) ? kBackingUp : shown;
            if (!steps.empty() && steps.back().name == name)
                return;
            close_step();
            steps.push_back({name});
            step.start();
            step_cpu = thread_cpu_ms();
        }, [&] {
            // The comparison of the schema, before the window first shows:
            // the login's window is painted meanwhile, and timed as the
            // upgrade's.
            const QString comparing = QStringLiteral("(the comparison of the schema)");
            untold(comparing);
            told.start();
            last_told = comparing;
        });
        close_step();
        untold(QStringLiteral("the end"));
        total_ms = static_cast<double>(whole.nsecsElapsed()) / 1e6;
        total_cpu_ms = thread_cpu_ms() - cpu0;
        if (!ok) {
            state.SkipWithError("the upgrade failed");
            return;
        }
        // The login is done and the shop can work. Beside it, the recording
        // (the program's process of its own does the same), before the
        // filling, which waits for it.
        QElapsedTimer recording;
        recording.start();
        if (!record_inherited_once().done()) {
            state.SkipWithError("the recording after the login failed");
            return;
        }
        recording_ms = static_cast<double>(recording.nsecsElapsed()) / 1e6;
        // Then the business summary's day sums, the quick search's index and
        // the deletion of the keys the upgrade set aside fill in slices on the
        // main thread, as the main window's filler runs them (its slices'
        // sizes, one after the other without its pauses).
        QElapsedTimer filling;
        filling.start();
        fill_slices.clear();
        if (qEnvironmentVariableIntValue("KORVEL_UPGRADE_LOGIN_ONLY") == 0 && !run_fillings(fill_slices)) {
            state.SkipWithError("the filling after the login failed");
            return;
        }
        fill_ms = static_cast<double>(filling.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        g_database.close();
        const QString keep = qEnvironmentVariable("KORVEL_UPGRADE_KEEP");
        if (!keep.isEmpty() && (QFile::exists(keep) || !QFile::rename(database_file_path(), keep))) {
            state.SkipWithError("cannot keep the file brought up where KORVEL_UPGRADE_KEEP names");
            return;
        }
        state.ResumeTiming();
    }
    std::map<QString, TimedStep> by_table;
    for (const TimedStep& s : steps) {
        if (s.ms >= 50)
            std::printf("  %8.0f ms (%6.0f ms CPU)  %s\n", s.ms, s.cpu_ms, qPrintable(s.name));
        TimedStep& t = by_table[step_table(s.name)];
        t.ms += s.ms;
        t.cpu_ms += s.cpu_ms;
    }
    std::printf("by table:\n");
    for (const auto& [table, t] : by_table)
        std::printf("  %8.0f ms (%6.0f ms CPU)  %s\n", t.ms, t.cpu_ms, qPrintable(table));
    std::printf("the login's checks %.0f ms; the start-up upgrade %.0f ms, %.0f ms of the main thread's CPU, "
                "%zu steps\n",
                open_ms, total_ms - open_ms, total_cpu_ms, steps.size());
    std::printf("the upgrade's window told at least every %.0f ms (a paint each time; the longest between %s)\n",
                longest_untold_ms, qPrintable(longest_untold_between));
    std::printf("what the file brought recorded after the login, beside the program, in %.0f ms\n", recording_ms);
    const double slice_max_ms = report_fill_slices(fill_slices, fill_ms);
    const auto long_slices = std::count_if(fill_slices.begin(), fill_slices.end(),
                                           [](const FillSlice& f) { return f.ms > kLongSliceMs; });
    const double backup_ms = by_table.count(kBackingUp) ? by_table[kBackingUp].ms : 0;
    const double backup_ratio = plain_synced_ms > 0 ? backup_ms / plain_synced_ms : 0.0;
    std::printf("the backup (synced) %.0f ms against a plain cp of the file synced %.0f ms (%.2fx; %.0f ms before "
                "the cp's sync); the shop can work %.0f ms after the login beyond the backup\n",
                backup_ms, plain_synced_ms, backup_ratio, plain_copy_ms, total_ms - backup_ms);
    // The login completes once the upgrade is done: the shop can work.
    state.counters["usable_ms"] = total_ms;
    state.counters["longest_untold_ms"] = longest_untold_ms;
    state.counters["usable_beyond_backup_ms"] = total_ms - backup_ms;
    state.counters["backup_ms"] = backup_ms;
    state.counters["plain_copy_ms"] = plain_synced_ms;
    state.counters["backup_vs_plain_copy"] = backup_ratio;
    state.counters["recording_ms"] = recording_ms;
    state.counters["fill_ms"] = fill_ms;
    state.counters["slice_max_ms"] = slice_max_ms;
    state.counters["slices"] = static_cast<double>(fill_slices.size());
    state.counters["slices_over_50ms"] = static_cast<double>(long_slices);
    state.counters["total_ms"] = total_ms;
    state.counters["cpu_ms"] = total_cpu_ms;
    state.counters["checks_ms"] = open_ms;
    state.counters["steps"] = static_cast<double>(steps.size());
}

// The quick search's index of a file of this release filled again after the
// login, as the main window's filler fills it: the file named by
// KORVEL_REFILL_IN_PLACE (a copy of one's own, written in place: a large
// shop's file is not copied again) has its index set aside as an upgrade sets
// it aside, then the fillings run to their end. Skipped without it.
void BM_filling_restarted(benchmark::State& state)
{
    const QString file = qEnvironmentVariable("KORVEL_REFILL_IN_PLACE");
    if (file.isEmpty() || !QFile::exists(file)) {
        state.SkipWithError("KORVEL_REFILL_IN_PLACE names no file");
        return;
    }
    std::vector<FillSlice> fill_slices;
    double fill_ms = 0;
    for (auto _ : state) {
        if (!g_database.open(file) || !g_database.begin_transaction()) {
            state.SkipWithError("cannot open the file");
            return;
        }
        for (const QString& sql : quick_search_fill_later_sql())
            if (!g_database.execute(sql)) {
                state.SkipWithError("cannot set the index aside");
                return;
            }
        if (!g_database.commit_transaction() || !drop_from_page_cache(file)) {
            state.SkipWithError("cannot set the index aside");
            return;
        }
        QElapsedTimer filling;
        filling.start();
        if (!run_fillings(fill_slices)) {
            state.SkipWithError("the filling failed");
            return;
        }
        fill_ms = static_cast<double>(filling.nsecsElapsed()) / 1e6;
        g_database.close();
    }
    state.counters["fill_ms"] = fill_ms;
    state.counters["slice_max_ms"] = report_fill_slices(fill_slices, fill_ms);
    state.counters["slices"] = static_cast<double>(fill_slices.size());
    state.counters["slices_over_50ms"] = static_cast<double>(std::count_if(
        fill_slices.begin(), fill_slices.end(), [](const FillSlice& f) { return f.ms > kLongSliceMs; }));
}

// A fresh copy of the file, written out and dropped from the system's page
// cache: its next reader reads it from the disk.
bool fresh_cold_copy(const QString& from, const QString& to)
{
    return QFile::copy(from, to) && drop_from_page_cache(to);
}

double ms_since(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_start_up_backup(benchmark::State& state)
{
    const QString from = qEnvironmentVariable("KORVEL_UPGRADE_FROM");
    if (from.isEmpty() || !QFile::exists(from)) {
        state.SkipWithError("KORVEL_UPGRADE_FROM names no file of an earlier release");
        return;
    }
    std::vector<double> plain_ms, backup_ms;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home;
        const QString plain_source = home.filePath(QStringLiteral("plain.wdb"));
        const QString backup_source = home.filePath(QStringLiteral("backed-up.wdb"));
        const QString plain_copy = home.filePath(QStringLiteral("plain-copy.wdb"));
        const QString backup = home.filePath(QStringLiteral("backup.wdb"));
        if (!fresh_cold_copy(from, plain_source) || !fresh_cold_copy(from, backup_source)) {
            state.SkipWithError("cannot copy the file of the earlier release");
            return;
        }
        const auto plain = [&] {
            QElapsedTimer timer;
            timer.start();
            if (QProcess::execute(QStringLiteral("cp"), {plain_source, plain_copy}) != 0 || !sync_file(plain_copy))
                return false;
            plain_ms.push_back(ms_since(timer));
            return drop_from_page_cache(plain_copy);
        };
        const auto backed_up = [&] {
            QElapsedTimer timer;
            timer.start();
            std::atomic<int> percent = 0;
            QString error;
            if (!copy_database_file(backup_source, backup, CopySource::Live, &error, &percent)) {
                std::fprintf(stderr, "the backup failed: %s\n", qPrintable(error));
                return false;
            }
            backup_ms.push_back(ms_since(timer));
            return drop_from_page_cache(backup);
        };
        const bool plain_first = plain_ms.size() % 2 == 0;
        const bool ok = plain_first ? plain() && backed_up() : backed_up() && plain();
        if (!ok) {
            state.SkipWithError("a copy failed");
            return;
        }
        std::printf("run %zu (%s first): the backup %.0f ms, the plain copy synced %.0f ms: %.2fx\n",
                    backup_ms.size(), plain_first ? "the plain copy" : "the backup", backup_ms.back(),
                    plain_ms.back(), backup_ms.back() / plain_ms.back());
        state.ResumeTiming();
    }
    double worst = 0;
    for (size_t i = 0; i < backup_ms.size(); ++i)
        worst = std::max(worst, backup_ms[i] / plain_ms[i]);
    state.counters["backup_ms"] = median(backup_ms);
    state.counters["plain_copy_ms"] = median(plain_ms);
    state.counters["backup_vs_plain_copy"] = median(plain_ms) > 0 ? median(backup_ms) / median(plain_ms) : 0.0;
    state.counters["worst_run_ratio"] = worst;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_start_up_upgrade", BM_start_up_upgrade)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_filling_restarted", BM_filling_restarted)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_start_up_backup", BM_start_up_backup)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
