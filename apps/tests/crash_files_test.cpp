// The crash test of the commands that replace files: a worker process installs
// upgrade packages (系统升级) or restores backups in a loop and is killed
// (SIGKILL) at random moments, and at moments inside the unpack and the rename
// step of the upgrade and inside the copy of the restore. After every kill the
// program folder holds one release whole (or the start-up finishes the one
// being installed), and the database is whole and holds one backup whole.
//
// KORVEL_CRASH_FILE_KILLS sets the number of kills of each test (12 by
// default), KORVEL_CRASH_SEED the seed of the random moments (printed on
// failure).

#include "admin/upgrade_package.h"
#include "app_frame/keeping_roads.h"
#include "app_frame/tests/support/test_support.h"
#include "formats/zip_archive.h"
#include "storage/backup.h"
#include "storage/database.h"
#include "storage/program_folder.h"
#include "storage/upgrade_journal.h"

#include "app_frame/tests/support/shop/test_shop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <functional>
#include <random>

namespace {

// What the worker said: the last run it finished, and the run it was in when
// it was killed (empty when it was between runs).
struct WorkerRuns {
    QString finished;
    QString in_flight;
    int done = 0;

    void take(const QByteArray& output)
    {
        for (const QByteArray& raw : output.split('\n')) {
            const QStringList f = QString::fromUtf8(raw).split(QLatin1Char(' '));
            if (f.size() < 3)
                continue;
            if (f[0] == QLatin1String("B")) {
                in_flight = f[2];
            } else if (f[0] == QLatin1String("D")) {
                finished = f[2];
                in_flight.clear();
                ++done;
            }
        }
    }
};

class FileCrashTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        g_database.close();
        seed_ = static_cast<unsigned>(
            test_shop::environment_number("KORVEL_CRASH_SEED", int(std::random_device{}() >> 1)));
        rng_.seed(seed_);
        kills_ = test_shop::environment_number("KORVEL_CRASH_FILE_KILLS", 12);
    }

    // Starts a worker in mode on the files, waits until it works, waits for
    // the moment (at most a few seconds; nothing: a random moment) and kills
    // it. Its stdout goes into runs; true when the moment came before the kill.
    // With after_a_finished_run the wait starts once the worker has finished
    // one run, so that a loaded machine, on which a run can outlast every
    // random moment, still sees runs finish.
    bool kill_worker(const QString& mode, const QStringList& files, const std::function<bool()>& moment,
                     WorkerRuns& runs, int kill, bool after_a_finished_run = false)
    {
        QProcess worker;
        // The restore's private copies go into the test's folder, not the
        // machine's temporary folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), home_path(QStringLiteral("tmp")));
        QDir().mkpath(home_path(QStringLiteral("tmp")));
        worker.setProcessEnvironment(env);
        worker.start(QStringLiteral(KORVEL_CRASH_WORKER),
                     QStringList{home_path(), QString::number(rng_()), QString::number(kill), mode} + files);
        EXPECT_TRUE(worker.waitForStarted());
        QByteArray output;
        while (!output.startsWith("R\n")) {
            if (!worker.waitForReadyRead(60000)) {
                ADD_FAILURE() << worker.readAllStandardError().toStdString();
                return false;
            }
            output += worker.readAllStandardOutput();
        }
        if (after_a_finished_run) {
            const QDeadlineTimer deadline(120000);
            while (!output.contains("\nD ")) {
                if (!worker.waitForReadyRead(int(deadline.remainingTime()))) {
                    ADD_FAILURE() << "no run finished within two minutes: " << output.right(2000).toStdString()
                                  << worker.readAllStandardError().right(2000).toStdString();
                    break;
                }
                output += worker.readAllStandardOutput();
            }
        }
        bool came = false;
        if (moment) {
            const QDeadlineTimer deadline(20000);
            while (!(came = moment()) && !deadline.hasExpired() && worker.state() == QProcess::Running)
                QThread::usleep(100);
            QThread::usleep(rng_() % 1500);
        } else {
            QThread::msleep(rng_() % 600);
        }
        worker.kill();
        EXPECT_TRUE(worker.waitForFinished(60000));
        output += worker.readAllStandardOutput();
        EXPECT_EQ(worker.exitStatus(), QProcess::CrashExit)
            << "the worker stopped by itself:\n"
            << output.right(2000).toStdString() << worker.readAllStandardError().right(2000).toStdString();
        runs.take(output);
        return came;
    }

    unsigned seed_ = 0;
    std::mt19937 rng_;
    int kills_ = 0;
};

// ------------------------------------------------------------------ upgrade

constexpr int kProgramFiles = 600;

QString program_file(int i)
{
    return QStringLiteral("lib/part%1/file%2.so").arg(i % 10).arg(i);
}

void write_release(const QString& folder, const QString& release)
{
    for (int i = 0; i < kProgramFiles; ++i)
        write_file(QDir(folder).filePath(program_file(i)), release.toUtf8() + ' ' + QByteArray::number(i));
}

// The release every program file of the folder is of, or "mixed".
QString release_in(const QString& folder)
{
    QString found;
    for (int i = 0; i < kProgramFiles; ++i) {
        const QByteArray bytes = read_file(QDir(folder).filePath(program_file(i)));
        const QString release = QString::fromUtf8(bytes.left(bytes.indexOf(' ')));
        if (bytes != release.toUtf8() + ' ' + QByteArray::number(i) || (!found.isEmpty() && release != found))
            return QStringLiteral("mixed");
        found = release;
    }
    return found;
}

// The unpack folders in TEMP, and the archive's scratch folders inside them
// ("folder/.files-…").
QStringList unpack_leftovers(const QString& home)
{
    const QDir temp(QDir(home).filePath(QStringLiteral("TEMP")));
    const auto flags = QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot;
    QStringList found;
    for (const QString& name : temp.entryList({QStringLiteral("#updata*")}, flags)) {
        found << name;
        for (const QString& scratch : QDir(temp.filePath(name)).entryList({QStringLiteral(".files-*")}, flags))
            found << name + QLatin1Char('/') + scratch;
    }
    return found;
}

QStringList staged_files(const QString& home)
{
    QStringList found;
    QDirIterator it(home, {QLatin1Char('*') + QString::fromUtf16(kStagedUpgradeSuffix)}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

TEST_F(FileCrashTest, killed_upgrade_leaves_one_release_whole_or_the_start_finishes_it)
{
    SCOPED_TRACE("KORVEL_CRASH_SEED=" + std::to_string(seed_));
    write_release(home_path(), QStringLiteral("v1"));
    QStringList packages;
    for (const QString& release : {QStringLiteral("v2"), QStringLiteral("v3")}) {
        const QString folder = home_path(QStringLiteral("releases/") + release);
        write_release(folder, release);
        packages << home_path(QStringLiteral("releases/") + release + QStringLiteral(".nnp"));
        ASSERT_TRUE(zip_folder(folder, packages.back()));
    }
    const QString journal = upgrade_journal_path();
    const QString home = home_path();
    // An unpack going on: a scratch folder that earlier unpacks did not leave.
    QStringList left_before;
    const auto unpacking = [&] {
        for (const QString& name : unpack_leftovers(home))
            if (name.contains(QStringLiteral("/.")) && !left_before.contains(name))
                return true;
        return false;
    };
    const std::function<bool()> moments[] = {nullptr, unpacking, [&] { return QFileInfo::exists(journal); }};
    QString release = QStringLiteral("v1");
    int in_unpack = 0, in_rename = 0, finished_at_start = 0;
    for (int kill = 1; kill <= kills_; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        left_before = unpack_leftovers(home);
        WorkerRuns runs;
        kill_worker(QStringLiteral("upgrade"), packages, moments[kill % 3], runs, kill);
        if (unpacking())
            ++in_unpack;
        // The start after the kill.
        if (QFileInfo::exists(journal)) {
            ++in_rename;
            prompts->shown.clear();
            ASSERT_EQ(finish_interrupted_upgrade(), UnfinishedUpgrade::Finished) << prompts->last_text().toStdString();
            ++finished_at_start;
        }
        EXPECT_FALSE(QFileInfo::exists(journal));
        QStringList allowed{runs.done > 0 ? QFileInfo(runs.finished).completeBaseName() : release};
        if (!runs.in_flight.isEmpty())
            allowed << QFileInfo(runs.in_flight).completeBaseName();
        const QString now = release_in(home);
        ASSERT_TRUE(allowed.contains(now)) << now.toStdString() << " not in " << allowed.join(',').toStdString();
        release = now;

        // The database is never touched; every backup taken before an install is whole.
        ASSERT_EQ(check_database_file(database_file_path()), DatabaseFileCheck::Ok);
        for (const QString& name : QDir(home).entryList({QStringLiteral("系统升级前*.wdb")}, QDir::Files)) {
            EXPECT_EQ(check_database_file(home_path(name)), DatabaseFileCheck::Ok) << name.toStdString();
            QFile::remove(home_path(name));
        }
    }
    // The next upgrade clears what the killed ones left.
    ASSERT_TRUE(run_upgrade(packages.first())) << prompts->last_text().toStdString();
    EXPECT_EQ(release_in(home), QStringLiteral("v2"));
    EXPECT_TRUE(unpack_leftovers(home).isEmpty()) << unpack_leftovers(home).join(' ').toStdString();
    EXPECT_TRUE(staged_files(home).isEmpty()) << staged_files(home).join(' ').toStdString();
    RecordProperty("kills_in_unpack", in_unpack);
    RecordProperty("kills_in_rename", in_rename);
    RecordProperty("finished_at_start", finished_at_start);
    // The aimed kills land in both steps.
    EXPECT_GT(in_unpack, 0);
    EXPECT_GT(in_rename, 0);
}

// ------------------------------------------------------------------ restore

QString marker_of(const QString& database)
{
    Connection db;
    if (!db.open(database, true))
        return QStringLiteral("<not a database: %1>").arg(db.last_error());
    RecordSet rs(db);
    return rs.open(QStringLiteral("select group_concat(SZ) from czjl where MC='marker'")) && rs.next() ? rs.text(0)
                                                                                                    : QStringLiteral("<none>");
}

TEST_F(FileCrashTest, killed_restore_leaves_the_database_whole_as_it_was_or_as_the_backup)
{
    SCOPED_TRACE("KORVEL_CRASH_SEED=" + std::to_string(seed_));
    // One backup in rollback mode, one in write-ahead-log mode whose marker is
    // in its -wal only: a restore that misses the log shows no marker.
    const QString plain = home_path(QStringLiteral("backups/plain.wak"));
    const QString logged = home_path(QStringLiteral("backups/logged.wak"));
    QDir().mkpath(home_path(QStringLiteral("backups")));
    for (const QString& backup : {plain, logged})
        ASSERT_TRUE(copy_shipped_database(backup));
    ASSERT_TRUE(execute_on_own_connection(plain, QStringLiteral("insert into czjl (MC, SZ) values ('marker', 'plain')")));
    ASSERT_TRUE(commit_into_write_ahead_log(logged, "insert into czjl (MC, SZ) values ('marker', 'logged')"));
    QMap<QString, QByteArray> backups_before;
    for (const QString& name : QDir(home_path(QStringLiteral("backups"))).entryList(QDir::Files))
        backups_before[name] = read_file(home_path(QStringLiteral("backups/") + name));
    ASSERT_TRUE(execute_on_own_connection(database_file_path(),
                                          QStringLiteral("insert into czjl (MC, SZ) values ('marker', 'shop')")));

    // The restore's staged copy is there (a fresh name each time; what
    // earlier killed restores left stays, and is not it).
    QStringList staged_before;
    const auto staged_names = [&] {
        QStringList names;
        for (const QString& name : QDir(home_path()).entryList({QStringLiteral("qz_data.wdb.restore-*")}, QDir::Files))
            if (!name.contains(QLatin1String(".part")) && !name.endsWith(QLatin1String("-journal")) && QFileInfo(home_path(name)).size() > 0)
                names << name;
        return names;
    };
    const auto staged = [&] {
        for (const QString& name : staged_names())
            if (!staged_before.contains(name))
                return true;
        return false;
    };
    const std::function<bool()> moments[] = {nullptr, staged};
    QString marker = QStringLiteral("shop");
    int in_copy = 0, restored = 0;
    for (int kill = 1; kill <= kills_; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        staged_before = staged_names();
        WorkerRuns runs;
        if (kill_worker(QStringLiteral("restore"), {plain, logged}, moments[kill % 2], runs, kill, kill == kills_))
            ++in_copy;
        restored += runs.done;
        QStringList allowed{runs.done > 0 ? QFileInfo(runs.finished).completeBaseName() : marker};
        if (!runs.in_flight.isEmpty())
            allowed << QFileInfo(runs.in_flight).completeBaseName();
        EXPECT_FALSE(QFileInfo::exists(database_file_path() + QStringLiteral("-wal")));
        ASSERT_EQ(check_database_file(database_file_path()), DatabaseFileCheck::Ok);
        const QString now = marker_of(database_file_path());
        ASSERT_TRUE(allowed.contains(now)) << now.toStdString() << " not in " << allowed.join(',').toStdString();
        marker = now;
    }
    for (auto it = backups_before.cbegin(); it != backups_before.cend(); ++it)
        EXPECT_EQ(read_file(home_path(QStringLiteral("backups/") + it.key())), it.value()) << it.key().toStdString();
    RecordProperty("kills_in_copy", in_copy);
    RecordProperty("restores", restored);
    EXPECT_GT(restored, 0);
}

} // namespace
