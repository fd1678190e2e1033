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

#include "app_frame/tests/support/shop/test_shop.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace {

QString self_path;

// ------------------------------------------------------------ a starting copy

// A copy started on the program folder: it says "ready", waits for a line on
// its input so that the copies start together, runs the login's start-up and
// writes every box it showed ("BOX " + the text, line breaks as "\n") and
// whether it has the database open.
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
    QString state;          // the file and what lies beside it
    bool whole = false;     // integrity_check of the file alone
    std::string trace;
};

class TwoStarts : public KorvelTest {
protected:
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

    // Copies started on the folder, together.
    static Left start_together(const QString& home, int copies)
    {
        Left left;
        std::vector<std::unique_ptr<QProcess>> running;
        for (int n = 0; n < copies; ++n) {
            auto p = std::make_unique<QProcess>();
            p->setWorkingDirectory(home);
            p->start(self_path, {QStringLiteral("--start"), home});
            if (!p->waitForStarted(10000) || !p->waitForReadyRead(30000) || p->readLine().trimmed() != "ready") {
                left.process_ok = false;
                left.trace += "a copy did not start: " + p->readAllStandardError().toStdString();
            }
            running.push_back(std::move(p));
        }
        for (auto& p : running)
            p->write("go\n");
        for (auto& p : running) {
            p->closeWriteChannel();
            const bool finished = p->waitForFinished(120000);
            left.process_ok = left.process_ok && finished && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
            const QList<QByteArray> lines = p->readAllStandardOutput().split('\n');
            left.trace += p->readAllStandardError().toStdString();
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

    // The case as it lies in the folder: one start alone on a copy of it, then
    // two at once on it.
    void expect_as_one_start_leaves_it(const char* what, int round)
    {
        SCOPED_TRACE(std::string(what) + ", round " + std::to_string(round));
        QTemporaryDir alone_home;
        for (const QString& suffix : kBeside)
            if (QFileInfo::exists(database + suffix))
                ASSERT_TRUE(QFile::copy(database + suffix, alone_home.filePath(QStringLiteral("qz_data.wdb") + suffix)));
        const Left alone = start_together(alone_home.path(), 1);
        ASSERT_TRUE(alone.process_ok) << alone.trace;
        ASSERT_EQ(alone.opened.size(), 1) << alone.trace;

        const Left two = start_together(home_path(), 2);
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
// at once. KORVEL_JOURNAL_FUZZ sets the number of variants.
TEST_F(TwoStarts, damaged_journals_of_the_file_s_own_are_dealt_with_once)
{
    QByteArray half, journal;
    ASSERT_TRUE(cut_half_way(&half, &journal));
    const QByteArray count = qgetenv("KORVEL_JOURNAL_FUZZ");
    const int variants = count.isEmpty() ? 12 : count.toInt();
    const std::vector<JournalVariant> cases = damaged_journal_variants(journal, variants, 83);
    ASSERT_EQ(int(cases.size()), variants);
    for (int v = 0; v < variants; ++v) {
        lay_out(half, {{QStringLiteral("-journal"), cases[v].bytes}});
        expect_as_one_start_leaves_it(("variant " + std::to_string(v) + ", kind " + std::to_string(cases[v].kind)).c_str(),
                                      0);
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
