// The backup of a large shop's database (backup_database_file: the online copy,
// its check, the sync to the disk and putting it in place), against the bare
// work a verified backup needs, done one step after the other: SQLite's online
// backup of the file, fsync of the copy and of its folder, then PRAGMA
// quick_check of each table of the copy in as many threads as the program
// checks in; the two take turns at going first. A plain copy of the file, written and synced, and
// one left in the page cache (QFile::copy) are printed for information. All
// four run in every iteration, so that they meet the same machine load; printed
// as ratios of the median times at the end of the run.

#include "app_frame/backup_commands.h"
#include "app_frame/prompt.h"
#include "bench/bench_session.h"
#include "bench/ratio_reporter.h"
#include "storage/backup.h"
#include "storage/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QString g_home;

// "备份成功！" is expected; any other box means the backup failed.
class QuietOnSuccess : public PrintedPrompts {
public:
    PromptAnswer ask(const PromptRequest& request, QWidget* parent) override
    {
        return request.text == QStringLiteral("备份成功！") ? PromptAnswer{true, {}, {}, {}}
                                                        : PrintedPrompts::ask(request, parent);
    }
};

// The plain copy of a file that is to last: read, written and synced.
bool copy_and_sync(const QString& from, const QString& to)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 n; (n = in.read(chunk.data(), chunk.size())) > 0;)
        if (out.write(chunk.constData(), n) != n)
            return false;
    return out.flush() && ::fsync(out.handle()) == 0;
}

// fsync of a file or folder; false when it cannot be opened or synced.
bool fsync_path(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The bare verified backup, one step after the other: the online backup of the
// file into a new one (written without journal or syncs of its own), fsync of
// the copy and of its folder, then PRAGMA quick_check of each table of the copy.
bool verified_backup(const QString& from, const QString& to)
{
    sqlite3* source = nullptr;
    sqlite3* copy = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(from).constData(), &source, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
              && sqlite3_open_v2(QFile::encodeName(to).constData(), &copy,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK
              && sqlite3_exec(copy, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr)
                     == SQLITE_OK;
    if (sqlite3_backup* b = ok ? sqlite3_backup_init(copy, "main", source, "main") : nullptr) {
        const int rc = sqlite3_backup_step(b, -1);
        ok = sqlite3_backup_finish(b) == SQLITE_OK && rc == SQLITE_DONE;
    } else {
        ok = false;
    }
    sqlite3_close(copy);
    sqlite3_close(source);
    ok = ok && fsync_path(to, O_RDONLY) && fsync_path(QFileInfo(to).absolutePath(), O_RDONLY | O_DIRECTORY);
    if (!ok || sqlite3_open_v2(QFile::encodeName(to).constData(), &copy, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return false;
    // The check in as many threads as the program's (two to four), each with
    // its own connection taking the next table's quick_check.
    std::vector<QByteArray> checks;
    sqlite3_stmt* tables = nullptr;
    ok = sqlite3_prepare_v2(copy, "select name from sqlite_master where type = 'table'", -1, &tables, nullptr)
         == SQLITE_OK;
    while (ok && sqlite3_step(tables) == SQLITE_ROW)
        checks.push_back("PRAGMA quick_check(\"" + QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(tables, 0)))
                             .replace('"', "\"\"")
                         + "\")");
    sqlite3_finalize(tables);
    sqlite3_close(copy);
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{!ok};
    const auto work = [&] {
        sqlite3* own = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(to).constData(), &own, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            failed = true;
        for (size_t i; !failed && (i = next++) < checks.size();) {
            sqlite3_stmt* check = nullptr;
            if (sqlite3_prepare_v2(own, checks[i].constData(), -1, &check, nullptr) != SQLITE_OK
                || sqlite3_step(check) != SQLITE_ROW
                || std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") != 0)
                failed = true;
            sqlite3_finalize(check);
        }
        sqlite3_close(own);
    };
    std::vector<std::thread> threads;
    for (int i = 1; i < std::clamp(QThread::idealThreadCount(), 2, 4); ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    return !failed;
}

// The middle one of the times, in milliseconds: one iteration that meets
// another program's burst of disk writes moves it little.
double median_ms(std::vector<Clock::duration> times)
{
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return std::chrono::duration<double, std::milli>(times[times.size() / 2]).count();
}

// The process's peak resident memory since the last reset_peak_memory, in MB
// (Linux: VmHWM); 0 when it cannot be read.
double peak_memory_mb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void reset_peak_memory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void BM_backup_large_shop(benchmark::State& state)
{
    double peak_mb = 0;
    const QString source = database_file_path();
    const QString backup = QDir(g_home).filePath(QStringLiteral("backup.wak"));
    const QString verified = QDir(g_home).filePath(QStringLiteral("verified.wdb"));
    const QString synced = QDir(g_home).filePath(QStringLiteral("synced.wdb"));
    const QString plain = QDir(g_home).filePath(QStringLiteral("plain.wdb"));
    std::vector<Clock::duration> routine, bare, synced_copy, copy;
    bool bare_first = false;
    for (auto _ : state) {
        // Each writes a file of its own: no time goes to freeing the
        // previous one's blocks.
        QFile::remove(backup);
        QFile::remove(verified);
        QFile::remove(synced);
        // The program and the bare backup take turns at going first.
        bool checked = true;
        Clock::duration bare_time{};
        const auto run_bare = [&] {
            const auto b0 = Clock::now();
            checked = verified_backup(source, verified);
            bare_time = Clock::now() - b0;
        };
        if (bare_first)
            run_bare();
        reset_peak_memory();
        const auto t0 = Clock::now();
        const bool saved = backup_database_file(backup);
        const auto t1 = Clock::now();
        peak_mb = std::max(peak_mb, peak_memory_mb());
        if (!bare_first)
            run_bare();
        bare_first = !bare_first;
        const auto tb = Clock::now();
        const bool written = copy_and_sync(source, synced);
        const auto t2 = Clock::now();
        const bool copied = QFile::copy(source, plain);
        const auto t3 = Clock::now();
        // Gone before the kernel writes it out in the middle of the next
        // iteration's syncs.
        QFile::remove(plain);
        routine.push_back(t1 - t0);
        bare.push_back(bare_time);
        synced_copy.push_back(t2 - tb);
        copy.push_back(t3 - t2);
        if (!saved || !checked || !written || !copied) {
            state.SkipWithError("the backup, the bare verified backup or a copy failed");
            return;
        }
    }
    state.counters["backup_ms"] = median_ms(routine);
    state.counters["bare_ms"] = median_ms(bare);
    state.counters["synced_ms"] = median_ms(synced_copy);
    state.counters["copy_ms"] = median_ms(copy);
    state.counters["x_bare"] = median_ms(routine) / median_ms(bare);
    state.counters["x_synced"] = median_ms(routine) / median_ms(synced_copy);
    state.counters["x_copy"] = median_ms(routine) / median_ms(copy);
    state.counters["peak_mb"] = peak_mb;
}

BENCHMARK(BM_backup_large_shop)->Unit(benchmark::kMillisecond)->MinTime(10);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    // The session's folder is the program folder: the backup reads the
    // database the session opened.
    QTemporaryDir home;
    g_home = home.path();
    qputenv("KORVEL_HOME", QFile::encodeName(g_home));
    if (!open_writable_bench_session(home) || g_database.path() != database_file_path())
        return 1;
    set_prompt_backend(std::make_shared<QuietOnSuccess>());
    std::printf("database: %.0f MB\n", static_cast<double>(QFile(database_file_path()).size()) / 1e6);

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, c] : reporter.counters) {
        std::printf("backup: %.2fx the bare verified backup (online backup, fsync, quick_check)\n",
                    c.at("x_bare").value);
        std::printf("backup: %.2fx the plain copy (synced, for information)\n", c.at("x_synced").value);
        std::printf("backup: %.2fx the plain copy (not synced, for information)\n", c.at("x_copy").value);
        std::printf("backup: peak resident memory of the program during a backup %.0f MB\n", c.at("peak_mb").value);
    }
    g_database.close();
    return 0;
}
