// The backup of a large shop's database (backup_database_file: the online copy,
// its check and putting it in place), against a plain file copy of the same
// file. Both run in every iteration, so that they meet the same machine load;
// printed as a ratio at the end of the run.

#include "app_frame/backup.h"
#include "app_frame/database.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "bench/bench_session.h"
#include "bench/large_shop.h"
#include "bench/ratio_reporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

QString g_home;

// "备份成功！" is expected; any other box means the backup failed.
class CountedPrompts : public PromptBackend {
public:
    PromptAnswer ask(const PromptRequest& request, QWidget*) override
    {
        if (request.text != QStringLiteral("备份成功！"))
            std::fprintf(stderr, "%s\n", qPrintable(request.text));
        return {true, {}, {}, {}};
    }
};

void BM_backup_large_shop(benchmark::State& state)
{
    const QString source = database_file_path();
    const QString backup = QDir(g_home).filePath(QStringLiteral("backup.wak"));
    const QString plain = QDir(g_home).filePath(QStringLiteral("plain.wdb"));
    Clock::duration routine{}, copy{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool saved = backup_database_file(backup);
        const auto t1 = Clock::now();
        QFile::remove(plain);
        const bool copied = QFile::copy(source, plain);
        const auto t2 = Clock::now();
        routine += t1 - t0;
        copy += t2 - t1;
        if (!saved || !copied)
            state.SkipWithError("the backup or the copy failed");
    }
    state.counters["backup_ms"] = ms_per_iteration(state, routine);
    state.counters["copy_ms"] = ms_per_iteration(state, copy);
    state.counters["x_copy"] = ms_per_iteration(state, routine) / ms_per_iteration(state, copy);
}

BENCHMARK(BM_backup_large_shop)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QTemporaryDir home;
    g_home = home.path();
    qputenv("KORVEL_HOME", QFile::encodeName(g_home));
    init_globals();
    set_prompt_backend(std::make_shared<CountedPrompts>());
    g_config_path = QDir(g_home).filePath(QStringLiteral("sys.ini"));
    if (!copy_large_shop_database(database_file_path()) || !g_database.open(database_file_path())) {
        std::fprintf(stderr, "no large shop database\n");
        return 1;
    }
    std::printf("database: %.0f MB\n", static_cast<double>(QFile(database_file_path()).size()) / 1e6);

    return run_and_report_benchmarks([](const BenchCounters& counters) {
        for (const auto& [name, c] : counters)
            std::printf("backup of the large shop's database (online copy, check, rename): %.2fx the plain copy\n",
                        c.at("x_copy").value);
    });
}
