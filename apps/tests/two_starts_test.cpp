// Two copies of the program started at once on one database with something
// beside it (two PCs switched on together): the binary starts itself again as
// each copy ("--start"), and both run the login's start-up at the same moment.
// Whatever the first finds and does, the second waits for it and sees what it
// left: the file ends as one start alone leaves it (that start runs on a copy
// of the same folder first), whole wherever a copy opened it, and every copy a
// box names is there.

#include "app_frame/login_window.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/test_support.h"
#include "storage/database.h"
#include "storage/instance_lock.h"

#include "app_frame/tests/support/shop/test_shop.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

QString self_path;

// ------------------------------------------------------------ a starting copy

// A copy started on the program folder: it says "ready", waits for a line on
// its input so that the copies start together, runs the login's start-up and
// writes every box it showed ("BOX " + the text, line breaks as "\n") and
// whether it has the database open. It writes "WAITING" as soon as it shows
// that it waits for another copy's start.
int run_start(const QString& home)
{
    qputenv("KORVEL_HOME", QFile::encodeName(home));
    init_globals();
    const auto prompts = std::make_shared<test_shop::YesPrompts>();
    set_prompt_backend(prompts);
    std::printf("ready\n");
    std::fflush(stdout);
    char buffer[16];
    if (!std::fgets(buffer, sizeof buffer, stdin))
        return 1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&watch] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QStringLiteral("打开数据库")) {
                std::printf("WAITING\n");
                std::fflush(stdout);
                watch.stop();
            }
    });
    watch.start(10);
    auto* login = new LoginWindow;
    login->connect_system_database();
    for (QString text : prompts->texts)
        std::printf("BOX %s\n", text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n")).toUtf8().constData());
    std::printf(g_database.is_open() ? "OPENED\n" : "REFUSED\n");
    std::fflush(stdout);
    g_database.close();
    delete login;
    return 0;
}

// ------------------------------------------------------------ the tests

// Fixed-length values, so that an update rewrites its rows in place.
constexpr const char* kRows =
    "insert into czjl (MC, SZ, RQ) values ('marker', 'older-----', '2026-01-01');"
    "with recursive n(i) as (select 1 union all select i+1 from n where i<300) "
    "insert into czjl (MC, SZ, RQ) select 'bulk', hex(randomblob(1500)), printf('2026-%05d', i) from n";
constexpr const char* kHalfWrite =
    "update czjl set SZ=hex(randomblob(1500)), RQ=printf('2027-%05d', 400 - ID) where MC='bulk'";

const QStringList kBeside = {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};

// What a start run alone left, or two together.
struct Left {
    bool process_ok = true;
    QStringList opened;     // "OPENED" or "REFUSED", one per copy
    QStringList boxes;
    int waited = 0;         // copies that showed that they waited for the lock held
    QString state;          // the file and what lies beside it
    bool whole = false;     // integrity_check of the file alone
    std::string trace;
};

// How copies are started: as another user of the computer (they may not
// write what this one made), and while this process holds the start lock
// (released once every copy shows that it waits for it).
struct StartHow {
    bool other_user = false;
    FileLock* holding = nullptr;
};

class TwoStarts : public KorvelTest {
public:
    void SetUp() override
    {
        KorvelTest::SetUp();
        g_database.close();
        database = home_path(QStringLiteral("qz_data.wdb"));
        ASSERT_TRUE(run_sql(database, kRows));
        shop = read_file(database);
    }

    static int rounds()
    {
        const QByteArray n = qgetenv("KORVEL_TWO_STARTS");
        return n.isEmpty() ? 2 : n.toInt();
    }

    // The folder back to the shop's file with the files given beside it.
    void lay_out(const QByteArray& file, const QList<std::pair<QString, QByteArray>>& beside) const
    {
        for (const QString& name : QDir(home_path()).entryList(QDir::Files))
            if (name.startsWith(QLatin1String("qz_data.wdb")))
                QFile::remove(home_path(name));
        write_file(database, file);
        for (const auto& [suffix, bytes] : beside)
            write_file(database + suffix, bytes);
    }

    using How = StartHow;

    // Copies started on the folder, together.
    static Left start_together(const QString& home, int copies, const How& how = {})
    {
        Left left;
        std::vector<std::unique_ptr<QProcess>> running;
        for (int n = 0; n < copies; ++n) {
            auto p = std::make_unique<QProcess>();
            p->setWorkingDirectory(home);
            const QStringList arguments{QStringLiteral("--start"), home};
            if (how.other_user) {
                const auto [program, as_other] = as_other_user(self_path, arguments);
                p->start(program, as_other);
            } else {
                p->start(self_path, arguments);
            }
            if (!p->waitForStarted(10000) || !p->waitForReadyRead(30000) || p->readLine().trimmed() != "ready") {
                left.process_ok = false;
                left.trace += "a copy did not start: " + p->readAllStandardError().toStdString();
            }
            running.push_back(std::move(p));
        }
        for (auto& p : running)
            p->write("go\n");
        std::vector<QByteArray> output(running.size());
        if (how.holding) {
            // Every copy waits for the lock this process holds, none gets past it.
            for (size_t n = 0; n < running.size(); ++n) {
                QProcess& p = *running[n];
                while (!output[n].contains("WAITING\n") && p.state() == QProcess::Running && p.waitForReadyRead(60000))
                    output[n] += p.readAllStandardOutput();
                if (output[n].contains("WAITING\n"))
                    ++left.waited;
            }
            how.holding->release();
        }
        for (size_t n = 0; n < running.size(); ++n) {
            QProcess& p = *running[n];
            p.closeWriteChannel();
            const bool finished = p.waitForFinished(120000);
            left.process_ok = left.process_ok && finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
            output[n] += p.readAllStandardOutput();
            const QList<QByteArray> lines = output[n].split('\n');
            left.trace += p.readAllStandardError().toStdString();
            for (const QByteArray& line : lines) {
                const QString text = QString::fromUtf8(line);
                if (text.startsWith(QLatin1String("BOX ")))
                    left.boxes << text.mid(4).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
                else if (text == QLatin1String("OPENED") || text == QLatin1String("REFUSED"))
                    left.opened << text;
            }
        }
        left.trace += "\nboxes:\n" + left.boxes.join(QStringLiteral("\n----\n")).toStdString();
        left.opened.sort();
        left.state = state_of(QDir(home).filePath(QStringLiteral("qz_data.wdb")), &left.whole);
        return left;
    }

    // The rows the cases change, read from the file alone, and the logs
    // beside it, byte for byte.
    static QString state_of(const QString& path, bool* whole)
    {
        QTemporaryDir scratch;
        const QString alone = scratch.filePath(QStringLiteral("alone.wdb"));
        QFile::copy(path, alone);
        QString state;
        sqlite3* db = nullptr;
        sqlite3_stmt* stmt = nullptr;
        *whole = false;
        if (sqlite3_open_v2(QFile::encodeName(alone).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK
                && sqlite3_step(stmt) == SQLITE_ROW)
                *whole = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok") == 0;
            sqlite3_finalize(stmt);
            if (sqlite3_prepare_v2(db, "select group_concat(MC||SZ||RQ, ',') from czjl where MC in ('marker', 'bulk')",
                                   -1, &stmt, nullptr) == SQLITE_OK
                && sqlite3_step(stmt) == SQLITE_ROW)
                state = QString::fromLatin1(
                    QCryptographicHash::hash(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))),
                                             QCryptographicHash::Sha1)
                        .toHex());
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        for (const QString& suffix : kBeside.mid(1))
            if (QFileInfo::exists(path + suffix))
                state += suffix + QLatin1Char('=')
                         + QString::fromLatin1(QCryptographicHash::hash(read_file(path + suffix), QCryptographicHash::Sha1).toHex());
        return state;
    }

    // Every copy a box names in the folder is there: a line that is a path in
    // it, or the new name after "→".
    static QStringList named_copies_missing(const QString& home, const QStringList& boxes)
    {
        QStringList missing;
        const QString folder = QDir::toNativeSeparators(QDir(home).absolutePath());
        for (const QString& box : boxes)
            for (QString line : box.split(QLatin1Char('\n'))) {
                line = line.trimmed();
                QString path;
                if (line.startsWith(folder))
                    path = line;
                else if (const qsizetype arrow = line.indexOf(QStringLiteral(" → ")); arrow >= 0)
                    path = QDir(home).filePath(line.mid(arrow + 3).trimmed());
                if (!path.isEmpty() && !QFileInfo::exists(QDir::fromNativeSeparators(path)))
                    missing << path;
            }
        return missing;
    }

    // What lies at the names of the locks beside the database.
    enum class Obstacle { None, OtherUsersFile, Folder, DanglingLink };

    // The locks' names as the obstacle makes them. Another user's lock files
    // are this process's, which the copies (started as another user) may
    // read and not write; the folder and the files beside the database are
    // theirs to write.
    void block_locks(Obstacle obstacle) const
    {
        for (const char* name : {"qz_data.start.lck", "qz_data.lck"}) {
            const QString path = home_path(QString::fromLatin1(name));
            QFile::remove(path);
            QDir().rmdir(path);
            switch (obstacle) {
            case Obstacle::None:
                break;
            case Obstacle::OtherUsersFile:
                write_file(path, {});
                break;
            case Obstacle::Folder:
                QDir().mkpath(path);
                break;
            case Obstacle::DanglingLink:
                QFile::link(QStringLiteral("no-such-folder/") + QString::fromLatin1(name), path);
                break;
            }
        }
        if (obstacle != Obstacle::OtherUsersFile)
            return;
        open_folder_to_other_users(home_path());
        // The locks are this process's own.
        for (const char* name : {"qz_data.start.lck", "qz_data.lck"})
            QFile::setPermissions(home_path(QString::fromLatin1(name)),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }

    // The case as it lies in the folder: one start alone on a copy of it, then
    // two at once on it (as how says).
    void expect_as_one_start_leaves_it(const char* what, int round, const How& how = {})
    {
        SCOPED_TRACE(std::string(what) + ", round " + std::to_string(round));
        QTemporaryDir alone_home;
        for (const QString& suffix : kBeside)
            if (QFileInfo::exists(database + suffix))
                ASSERT_TRUE(QFile::copy(database + suffix, alone_home.filePath(QStringLiteral("qz_data.wdb") + suffix)));
        const Left alone = start_together(alone_home.path(), 1);
        ASSERT_TRUE(alone.process_ok) << alone.trace;
        ASSERT_EQ(alone.opened.size(), 1) << alone.trace;

        const Left two = start_together(home_path(), 2, how);
        ASSERT_TRUE(two.process_ok) << two.trace;
        ASSERT_EQ(two.opened.size(), 2) << two.trace;
        EXPECT_EQ(two.state, alone.state) << two.trace << "\nalone:" << alone.trace;
        // The second sees what the first left: it opens where the first did.
        EXPECT_EQ(two.opened, (QStringList{alone.opened.first(), alone.opened.first()})) << two.trace;
        if (two.opened.contains(QStringLiteral("OPENED")))
            EXPECT_TRUE(two.whole) << two.trace;
        EXPECT_EQ(named_copies_missing(home_path(), two.boxes), QStringList()) << two.trace;
    }

    // The shop's file as a write cut off half way left it, and its journal.
    bool cut_half_way(QByteArray* half, QByteArray* journal) const
    {
        const QString mid = home_path(QStringLiteral("cut/mid.wdb"));
        QDir().mkpath(home_path(QStringLiteral("cut")));
        if (!copy_in_the_middle_of_a_transaction(database, kHalfWrite, mid))
            return false;
        *half = read_file(mid);
        *journal = read_file(mid + QStringLiteral("-journal"));
        return true;
    }

    QString database;
    QByteArray shop;
};

// The file's own hot journal: a write of a table and its index cut off half way.
TEST_F(TwoStarts, the_file_s_own_hot_journal_is_rolled_back_once)
{
    QByteArray half, journal;
    ASSERT_TRUE(cut_half_way(&half, &journal));
    for (int round = 0; round < rounds(); ++round) {
        lay_out(half, {{QStringLiteral("-journal"), journal}});
        expect_as_one_start_leaves_it("own hot journal", round);
    }
    // Rolled back: the shop's file as it was before the cut write.
    bool whole = false;
    EXPECT_EQ(state_of(database, &whole), [&] {
        QTemporaryDir d;
        write_file(d.filePath(QStringLiteral("x.wdb")), shop);
        bool w = false;
        return state_of(d.filePath(QStringLiteral("x.wdb")), &w);
    }());
    EXPECT_TRUE(whole);
}

// A journal of another database beside the shop's whole file.
TEST_F(TwoStarts, a_foreign_journal_beside_a_whole_file_is_set_aside_once)
{
    const QString other = home_path(QStringLiteral("other/qz_data.wdb"));
    write_file(other, shop);
    ASSERT_TRUE(run_sql(other, "update czjl set SZ='other-----' where MC='marker';"
                               "insert into czjl (MC, SZ, RQ) select 'more', hex(randomblob(1500)), RQ from czjl where MC='bulk'"));
    ASSERT_TRUE(copy_in_the_middle_of_a_transaction(other, kHalfWrite, home_path(QStringLiteral("other/mid.wdb"))));
    const QByteArray journal = read_file(home_path(QStringLiteral("other/mid.wdb-journal")));
    for (int round = 0; round < rounds(); ++round) {
        lay_out(shop, {{QStringLiteral("-journal"), journal}});
        expect_as_one_start_leaves_it("foreign journal", round);
    }
    EXPECT_EQ(read_file(database), shop);
}

// The -wal of another file beside the shop's file, which another tool left in
// write-ahead-log mode.
TEST_F(TwoStarts, another_file_s_log_beside_a_file_in_wal_mode_is_dealt_with_once)
{
    ASSERT_TRUE(commit_into_write_ahead_log(database, "update czjl set SZ='in-log----' where MC='marker'"));
    const QByteArray wal_file = read_file(database);
    const QString other = home_path(QStringLiteral("other/qz_data.wdb"));
    write_file(other, shop);
    ASSERT_TRUE(commit_into_write_ahead_log(
        other, "update czjl set SZ='other-----' where MC='marker'; delete from czjl where MC='bulk' and ID % 3 = 0"));
    const QByteArray other_log = read_file(other + QStringLiteral("-wal"));
    for (int round = 0; round < rounds(); ++round) {
        lay_out(wal_file, {{QStringLiteral("-wal"), other_log}});
        expect_as_one_start_leaves_it("another file's log", round);
    }
}

// The journal fuzz of the start-up, each damaged journal met by two starts
// at once, with the locks beside the database as given. KORVEL_JOURNAL_FUZZ
// sets the number of variants.
void fuzz_journals(TwoStarts& test, TwoStarts::Obstacle obstacle, const TwoStarts::How& how)
{
    QByteArray half, journal;
    ASSERT_TRUE(test.cut_half_way(&half, &journal));
    const QByteArray count = qgetenv("KORVEL_JOURNAL_FUZZ");
    const int variants = count.isEmpty() ? 12 : count.toInt();
    const std::vector<JournalVariant> cases = damaged_journal_variants(journal, variants, 83);
    ASSERT_EQ(int(cases.size()), variants);
    for (int v = 0; v < variants; ++v) {
        test.lay_out(half, {{QStringLiteral("-journal"), cases[v].bytes}});
        test.block_locks(obstacle);
        test.expect_as_one_start_leaves_it(
            ("variant " + std::to_string(v) + ", kind " + std::to_string(cases[v].kind)).c_str(), 0, how);
    }
}

TEST_F(TwoStarts, damaged_journals_of_the_file_s_own_are_dealt_with_once)
{
    fuzz_journals(*this, Obstacle::None, {});
}

// The same with lock files the copies cannot write: another user's where the
// copies can be started as another user, else folders at their names.
TEST_F(TwoStarts, damaged_journals_are_dealt_with_once_where_the_lock_files_cannot_be_written)
{
    const bool other_user = can_start_as_other_user();
    fuzz_journals(*this, other_user ? Obstacle::OtherUsersFile : Obstacle::Folder, {other_user, nullptr});
}

// Lock files the copies cannot write (another user's, where the copies can be
// started as another user; a folder or a dangling link at their names): two
// and three starts at once on the file's own hot journal take turns with one
// another and with a start that holds the lock, and leave the file as one
// start alone does; or where no lock can be taken every copy is refused with
// the box naming the lock file, and nothing beside the file is touched.
TEST_F(TwoStarts, a_lock_file_that_cannot_be_written_is_taken_another_way_or_every_start_refused)
{
    QByteArray half, journal;
    ASSERT_TRUE(cut_half_way(&half, &journal));
    lay_out(half, {{QStringLiteral("-journal"), journal}});
    QTemporaryDir alone_home;
    for (const QString& suffix : {QString(), QStringLiteral("-journal")})
        ASSERT_TRUE(QFile::copy(database + suffix, alone_home.filePath(QStringLiteral("qz_data.wdb") + suffix)));
    const Left alone = start_together(alone_home.path(), 1);
    ASSERT_EQ(alone.opened, QStringList{QStringLiteral("OPENED")}) << alone.trace;

    struct Case {
        const char* what;
        Obstacle obstacle;
        bool taken;  // the lock can be taken another way
    };
    std::vector<Case> cases = {{"a folder at the locks' names", Obstacle::Folder, true},
                               {"a dangling link at the locks' names", Obstacle::DanglingLink, false}};
    if (can_start_as_other_user())
        cases.push_back({"another user's lock files", Obstacle::OtherUsersFile, true});
    else
        std::fprintf(stderr, "copies cannot be started as another user here: another user's lock files not tried\n");
    const QString start_lock = home_path(QStringLiteral("qz_data.start.lck"));
    for (const Case& c : cases)
        for (int copies : {2, 3}) {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(copies) + " copies");
            lay_out(half, {{QStringLiteral("-journal"), journal}});
            block_locks(c.obstacle);
            if (c.taken) {
                // A start holding the lock: every copy waits for it.
                FileLock held(start_lock);
                ASSERT_TRUE(held.try_exclusive()) << held.cannot_take().toStdString();
                const Left left = start_together(home_path(), copies, {c.obstacle == Obstacle::OtherUsersFile, &held});
                ASSERT_TRUE(left.process_ok) << left.trace;
                EXPECT_EQ(left.waited, copies) << left.trace;
                EXPECT_EQ(left.opened, QStringList(copies, QStringLiteral("OPENED"))) << left.trace;
                EXPECT_EQ(left.state, alone.state) << left.trace;
                EXPECT_TRUE(left.whole) << left.trace;
                EXPECT_EQ(named_copies_missing(home_path(), left.boxes), QStringList()) << left.trace;
            } else {
                const Left left = start_together(home_path(), copies);
                ASSERT_TRUE(left.process_ok) << left.trace;
                EXPECT_EQ(left.opened, QStringList(copies, QStringLiteral("REFUSED"))) << left.trace;
                ASSERT_EQ(left.boxes.size(), copies) << left.trace;
                for (const QString& box : left.boxes)
                    EXPECT_TRUE(box.startsWith(QStringLiteral("无法锁定文件 ") + QDir::toNativeSeparators(start_lock)))
                        << box.toStdString();
                EXPECT_EQ(read_file(database), half);
                EXPECT_EQ(read_file(database + QStringLiteral("-journal")), journal);
            }
        }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    self_path = QCoreApplication::applicationFilePath();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("--start"))
        return run_start(args[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
