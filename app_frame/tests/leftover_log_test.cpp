// A journal or log found beside the database at start-up is never taken in
// without a copy of the files kept and a word to the operator, and never
// leaves a file in use that fails integrity_check.

#include "formats/zip_archive.h"
#include "storage/database.h"
#include "storage/environment_faults.h"
#include "storage/program_folder.h"
#include "session_fixture.h"
#include "app_frame/stored_records.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

namespace {

// Fixed-length values, so that an update rewrites its rows in place.
constexpr const char* kLogRows =
    "insert into czjl (MC, SZ, RQ) values ('marker', 'older-----', '2026-01-01');"
    "with recursive n(i) as (select 1 union all select i+1 from n where i<300) "
    "insert into czjl (MC, SZ, RQ) select 'bulk', hex(randomblob(1500)), printf('2026-%05d', i) from n";

class LeftoverLogTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        g_database.close();
        database = database_file_path();
        ASSERT_TRUE(run_sql(database, kLogRows));
    }

    // The start-up's road to the database; the connection is closed again.
    bool start()
    {
        prompts->shown.clear();
        const bool opened = open_system_database();
        g_database.close();
        return opened;
    }

    // The dated copies beside the database: of the file (suffix empty) or of
    // a log.
    QStringList copies(const QString& suffix = QString()) const
    {
        QStringList found;
        for (const QString& name :
             QDir(home_path()).entryList({QStringLiteral("qz_data.wdb") + suffix + QStringLiteral(".2*")}, QDir::Files))
            found << home_path(name);
        return found;
    }

    void remove_copies() const
    {
        for (const QString& suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")})
            for (const QString& path : copies(suffix))
                QFile::remove(path);
    }

    QString database;
};

// One value of a database file, read from a scratch copy of it alone (a copy
// of a file in write-ahead-log mode is read as it lies).
QString value_in(const QString& path, const char* sql)
{
    const QString scratch = QFileInfo(path).absolutePath() + QStringLiteral("/scratch/read.wdb");
    QDir().mkpath(QFileInfo(scratch).absolutePath());
    QFile::remove(scratch);
    if (!QFile::copy(path, scratch))
        return QStringLiteral("<no file>");
    sqlite3* db = nullptr;
    QString value = QStringLiteral("<none>");
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(scratch).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

constexpr const char* kMarker = "select SZ from czjl where MC='marker'";

bool whole(const QString& path)
{
    Connection db;
    return db.open_unchanging(path) && database_passes_integrity_check(db);
}

// A journal left by an older copy of the same shop: the copy was taken, a
// write on it was cut off half way, and the shop committed more since. The
// journal fits the file (page size and sizes agree; page 1 is not in it, or
// is one commit behind). Written back it undoes committed work: that is said,
// and the file from before is kept. Where it leaves an index out of step
// with its table while the file as found is whole, it was not the file's:
// the file goes back as it was found and opens, the journal stays aside.
TEST_F(LeftoverLogTest, an_older_copy_s_journal_is_rolled_back_only_with_the_file_kept_and_a_word)
{
    // The older write changes enough pages for SQLite to write some of them
    // to the file before the commit: the journal's records up to then are
    // synced, and SQLite writes them back.
    const auto older_write = [](const char* more) {
        return QByteArray("update czjl set SZ='half------' where MC='marker';") + more
               + "update czjl set SZ=hex(randomblob(1500)) where MC='bulk'";
    };
    const struct {
        const char* what;
        QByteArray older_write;  // cut off half way on the older copy
        const char* committed;   // committed on the shop's file since
        bool rolled_back;  // else set aside unplayed
    } cases[] = {
        {"without page 1", older_write(""), "update czjl set SZ='committed' where MC='marker'", true},
        {"with page 1 one commit behind",
         older_write("insert into czjl (MC, SZ) select 'more', hex(randomblob(1500)) from czjl where MC='bulk' limit 20;"),
         "update czjl set SZ='committed' where MC='marker'", true},
        {"an indexed column changed since", older_write(""),
         "update czjl set SZ='committed', RQ='2027-01-01' where MC='marker'", false},
    };
    const QString older = home_path(QStringLiteral("older/qz_data.wdb"));
    const QString mid = home_path(QStringLiteral("older/mid.wdb"));
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("older"))));
    const QByteArray shop = read_file(database);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        remove_copies();
        write_file(database, shop);
        write_file(older, shop);
        ASSERT_TRUE(copy_in_the_middle_of_a_transaction(older, c.older_write.constData(), mid));
        ASSERT_TRUE(run_sql(database, c.committed));
        const QByteArray found = read_file(database);
        const QByteArray journal = read_file(mid + QStringLiteral("-journal"));
        write_file(database + QStringLiteral("-journal"), journal);

        ASSERT_TRUE(start());
        ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join(QStringLiteral(" | ")).toStdString();
        const QString text = prompts->last_text();
        if (c.rolled_back) {
            // Written back: the committed change is undone, and said to be.
            EXPECT_TRUE(whole(database));
            EXPECT_EQ(value_in(database, kMarker), QStringLiteral("older-----"));
            EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-journal")));
            ASSERT_EQ(copies().size(), 1);
            ASSERT_EQ(copies(QStringLiteral("-journal")).size(), 1);
            EXPECT_TRUE(text.startsWith(QStringLiteral("数据库旁有未完成的修改留下的日志文件 qz_data.wdb-journal，程序已按它撤销了")))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(copies().first()))) << text.toStdString();
            // The file from before holds the committed change.
            EXPECT_EQ(read_file(copies().first()), found);
            EXPECT_EQ(value_in(copies().first(), kMarker), QStringLiteral("committed"));
            EXPECT_EQ(read_file(copies(QStringLiteral("-journal")).first()), journal);
        } else {
            // quick_check would pass; integrity_check does not, though the
            // file as found passes it: the file goes back as it was found and
            // opens, the journal aside and named.
            EXPECT_TRUE(text.startsWith(QStringLiteral("数据库旁的日志文件 qz_data.wdb-journal 不是这个数据库的：")))
                << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("损坏")));
            EXPECT_EQ(read_file(database), found);
            EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-journal")));
            EXPECT_TRUE(copies().isEmpty());
            ASSERT_EQ(copies(QStringLiteral("-journal")).size(), 1);
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(copies(QStringLiteral("-journal")).first())));
            EXPECT_EQ(read_file(copies(QStringLiteral("-journal")).first()), journal);
        }
    }
}

// A -wal of an older copy beside a file another tool left in write-ahead-log
// mode: taken in, it sets back what was committed since. It is taken in only
// with the file and the log copied first, and said.
TEST_F(LeftoverLogTest, an_older_log_beside_a_file_in_wal_mode_is_taken_in_with_the_files_kept_and_a_word)
{
    const QString wal = database + QStringLiteral("-wal");
    ASSERT_TRUE(commit_into_write_ahead_log(database, "update czjl set SZ='from log--' where MC='marker'"));
    const QByteArray older_log = read_file(wal);
    // The shop goes on: the log is taken in and a change committed.
    ASSERT_TRUE(run_sql(database, "update czjl set SZ='committed' where MC='marker'"));
    ASSERT_FALSE(QFileInfo::exists(wal));
    const QByteArray found = read_file(database);
    write_file(wal, older_log);

    ASSERT_TRUE(start());
    ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join(QStringLiteral(" | ")).toStdString();
    const QString text = prompts->last_text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("数据库以WAL模式写成，旁边有它的日志文件 qz_data.wdb-wal，其中的修改已写进数据库")))
        << text.toStdString();
    EXPECT_EQ(value_in(database, kMarker), QStringLiteral("from log--"));
    EXPECT_TRUE(whole(database));
    EXPECT_FALSE(QFileInfo::exists(wal));
    EXPECT_EQ(value_in(database, "pragma journal_mode"), QStringLiteral("delete"));
    ASSERT_EQ(copies().size(), 1);
    ASSERT_EQ(copies(QStringLiteral("-wal")).size(), 1);
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(copies().first())));
    EXPECT_EQ(read_file(copies().first()), found);
    EXPECT_EQ(value_in(copies().first(), kMarker), QStringLiteral("committed"));
    EXPECT_EQ(read_file(copies(QStringLiteral("-wal")).first()), older_log);
}

// A journal whose header's magic is damaged is one SQLite deletes at the
// first read without writing anything back: it is copied aside first, and
// the file, left holding part of the cut-off write, is said to be.
TEST_F(LeftoverLogTest, a_journal_with_damaged_magic_is_kept_aside_before_sqlite_can_delete_it)
{
    const QString mid = home_path(QStringLiteral("mid.wdb"));
    ASSERT_TRUE(copy_in_the_middle_of_a_transaction(database, "update czjl set SZ=hex(randomblob(1500)) where MC='bulk'", mid));
    const QByteArray half = read_file(mid);
    QByteArray journal = read_file(mid + QStringLiteral("-journal"));
    journal[0] = char(journal[0] ^ 0x10);
    write_file(database, half);
    write_file(database + QStringLiteral("-journal"), journal);

    ASSERT_TRUE(start());
    ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join(QStringLiteral(" | ")).toStdString();
    const QString text = prompts->last_text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("数据库旁有日志文件 qz_data.wdb-journal，它没有日志头，SQLite不会按它改动数据库")))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("损坏"))) << text.toStdString();
    EXPECT_EQ(read_file(database), half);
    EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-journal")));
    ASSERT_EQ(copies(QStringLiteral("-journal")).size(), 1);
    EXPECT_EQ(read_file(copies(QStringLiteral("-journal")).first()), journal);
    ASSERT_EQ(copies().size(), 1);
    EXPECT_EQ(read_file(copies().first()), half);
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(copies().first())));
}

// Each text says what SQLite did and what the check found. A journal with no
// header (a save ended before it wrote a page, or what another tool's
// committed save leaves in PERSIST or TRUNCATE mode) is kept aside as such,
// nothing of it written; a log of a file in write-ahead-log mode whose frames
// SQLite does not take (a damaged first frame) is not said to be taken in.
TEST_F(LeftoverLogTest, each_text_says_what_was_done_with_the_log)
{
    const QByteArray shop = read_file(database);
    // What another tool's commit in PERSIST and TRUNCATE mode leaves.
    const auto left_by = [&](const char* mode) {
        const QString other = home_path(QStringLiteral("other/") + QLatin1String(mode) + QStringLiteral(".wdb"));
        write_file(other, shop);
        const QByteArray sql = QByteArray("PRAGMA journal_mode=") + mode + "; update czjl set SZ='committed' where MC='marker'";
        EXPECT_TRUE(run_sql(other, sql.constData()));
        EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("-journal")));
        return read_file(other + QStringLiteral("-journal"));
    };
    const QByteArray persist = left_by("PERSIST");
    const QByteArray truncate = left_by("TRUNCATE");
    ASSERT_TRUE(truncate.isEmpty());
    ASSERT_FALSE(persist.isEmpty());
    // A -wal whose first frame's checksum is damaged: SQLite reads no frame.
    ASSERT_TRUE(commit_into_write_ahead_log(database, "update czjl set SZ='from log--' where MC='marker'"));
    const QByteArray wal_file = read_file(database);
    QByteArray damaged_log = read_file(database + QStringLiteral("-wal"));
    ASSERT_GT(damaged_log.size(), 32 + 24);
    damaged_log[32 + 16] = char(damaged_log[32 + 16] ^ 0x01);
    QFile::remove(database + QStringLiteral("-wal"));
    QFile::remove(database + QStringLiteral("-shm"));

    const struct {
        const char* what;
        QByteArray file;
        const char* suffix;
        QByteArray log;
        const char* says;
    } cases[] = {
        {"PERSIST", shop, "-journal", persist, "没有任何内容写进数据库"},
        {"TRUNCATE", shop, "-journal", truncate, "没有任何内容写进数据库"},
        {"damaged log", wal_file, "-wal", damaged_log, "没有SQLite可以读入的修改"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        remove_copies();
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(database + QLatin1String(suffix));
        write_file(database, c.file);
        write_file(database + QLatin1String(c.suffix), c.log);
        const QString before = value_in(database, kMarker);

        ASSERT_TRUE(start());
        ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join(QStringLiteral(" | ")).toStdString();
        const QString text = prompts->last_text();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        for (const char* untrue : {"损坏", "已写进数据库", "已按它撤销"})
            EXPECT_FALSE(text.contains(QString::fromUtf8(untrue))) << untrue << ": " << text.toStdString();
        EXPECT_EQ(value_in(database, kMarker), before);
        EXPECT_TRUE(whole(database));
        EXPECT_EQ(value_in(database, "pragma journal_mode"), QStringLiteral("delete"));
        const QStringList kept = copies(QLatin1String(c.suffix));
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(read_file(kept.first()), c.log);
        EXPECT_TRUE(text.contains(QFileInfo(kept.first()).fileName())) << text.toStdString();
    }
}

// A file another tool switched to write-ahead-log mode and closed cleanly
// (no log beside it) goes back to rollback mode at the start, its rows as
// they were.
TEST_F(LeftoverLogTest, a_file_left_in_wal_mode_goes_back_to_rollback_mode_at_the_start)
{
    ASSERT_TRUE(run_sql(database, "PRAGMA journal_mode=WAL; update czjl set SZ='in wal----' where MC='marker'"));
    ASSERT_FALSE(QFileInfo::exists(database + QStringLiteral("-wal")));
    ASSERT_EQ(value_in(database, "pragma journal_mode"), QStringLiteral("wal"));

    ASSERT_TRUE(start());
    EXPECT_EQ(value_in(database, "pragma journal_mode"), QStringLiteral("delete"));
    EXPECT_EQ(value_in(database, kMarker), QStringLiteral("in wal----"));
    EXPECT_TRUE(whole(database));
    EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-wal")));
}

// Where the files cannot be copied first, nothing is written back: the file
// is not opened, and the message says why.
TEST_F(LeftoverLogTest, a_journal_is_not_written_back_where_the_files_cannot_be_copied_first)
{
    const QString mid = home_path(QStringLiteral("mid.wdb"));
    ASSERT_TRUE(copy_in_the_middle_of_a_transaction(database, "update czjl set SZ=hex(randomblob(1500)) where MC='bulk'", mid));
    const QByteArray half = read_file(mid);
    const QByteArray journal = read_file(mid + QStringLiteral("-journal"));
    write_file(database, half);
    write_file(database + QStringLiteral("-journal"), journal);

    set_disk_free_bytes_for_tests(4096);
    const bool opened = start();
    set_disk_free_bytes_for_tests(-1);
    EXPECT_FALSE(opened);
    ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(prompts->last_text().startsWith(
        QStringLiteral("数据库旁有未完成的修改留下的日志文件 qz_data.wdb-journal，处理它之前要先把数据库和日志复制一份，")))
        << prompts->last_text().toStdString();
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("磁盘空间不足")));
    EXPECT_EQ(read_file(database), half);
    EXPECT_EQ(read_file(database + QStringLiteral("-journal")), journal);
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_TRUE(copies(QStringLiteral("-journal")).isEmpty());
}

// Damaged copies of the file's own hot journal (a write of a table and its
// index cut off half way): bits flipped in the header and the records,
// truncations, odd sizes. Each start ends with the write undone (the file as
// it was before it) or not (the file as the cut left it), the files from
// before kept and one message; or, where the file would fail
// integrity_check, with the files as they were found and the damaged-file
// message. No file that fails integrity_check is opened. KORVEL_JOURNAL_FUZZ
// sets the number of variants.
TEST_F(LeftoverLogTest, damaged_journals_of_the_file_s_own_never_leave_a_damaged_file_in_use)
{
    const QString mid = home_path(QStringLiteral("mid.wdb"));
    const QByteArray committed = read_file(database);
    ASSERT_TRUE(copy_in_the_middle_of_a_transaction(
        database, "update czjl set SZ=hex(randomblob(1500)), RQ=printf('2027-%05d', 400 - ID) where MC='bulk'", mid));
    const QByteArray half = read_file(mid);
    const QByteArray journal = read_file(mid + QStringLiteral("-journal"));
    ASSERT_NE(half, committed);
    // The journal as it is rolls the write back.
    write_file(database, half);
    write_file(database + QStringLiteral("-journal"), journal);
    ASSERT_TRUE(start());
    ASSERT_EQ(read_file(database), committed);

    const QByteArray count = qgetenv("KORVEL_JOURNAL_FUZZ");
    const int variants = count.isEmpty() ? 40 : count.toInt();
    const std::vector<JournalVariant> cases = damaged_journal_variants(journal, variants, 67);
    ASSERT_EQ(int(cases.size()), variants);
    int rolled_back = 0, left_half = 0, refused = 0;
    for (int v = 0; v < variants; ++v) {
        const auto kind = cases[v].kind;
        const QByteArray& bytes = cases[v].bytes;
        SCOPED_TRACE("variant " + std::to_string(v) + ", kind " + std::to_string(kind));
        remove_copies();
        write_file(database, half);
        write_file(database + QStringLiteral("-journal"), bytes);

        const bool opened = start();
        ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join(QStringLiteral(" | ")).toStdString();
        const QString text = prompts->last_text();
        if (!opened) {
            ++refused;
            EXPECT_TRUE(text.startsWith(damaged_database_message(database))) << text.toStdString();
            EXPECT_EQ(read_file(database), half);
            EXPECT_EQ(read_file(database + QStringLiteral("-journal")), bytes);
            continue;
        }
        ASSERT_TRUE(whole(database));
        EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-journal")));
        // The journal as it was found is kept, and named.
        const QStringList journal_copy = copies(QStringLiteral("-journal"));
        ASSERT_EQ(journal_copy.size(), 1);
        EXPECT_EQ(read_file(journal_copy.first()), bytes);
        EXPECT_TRUE(text.contains(QFileInfo(journal_copy.first()).fileName())) << text.toStdString();
        const QByteArray now = read_file(database);
        if (now == half) {
            ++left_half;
            EXPECT_TRUE(text.contains(QStringLiteral("没有写进数据库")) || text.contains(QStringLiteral("没有任何内容写进数据库"))
                        || text.contains(QStringLiteral("没有改动数据库")))
                << text.toStdString();
        } else {
            // Written back whole; a flip inside a page's bytes that the
            // record's checksum does not cover is written back with it.
            EXPECT_TRUE(kind == JournalVariant::Anywhere || now == committed);
            ++rolled_back;
            EXPECT_TRUE(text.contains(QStringLiteral("程序已按它撤销了"))) << text.toStdString();
            ASSERT_EQ(copies().size(), 1);
            EXPECT_EQ(read_file(copies().first()), half);
        }
    }
    RecordProperty("rolled_back", rolled_back);
    RecordProperty("left_half", left_half);
    RecordProperty("refused_damaged", refused);
}

} // namespace

// A whole-file check that runs past the moment says so while it runs and
// once at its end; one within the moment says nothing.
TEST(LongCheck, a_check_past_the_moment_tells_its_indicator_while_it_runs_and_at_its_end)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("check.db"));
    ASSERT_TRUE(run_sql(path, "create table t (a integer primary key, b text); create index t_b on t(b); "
                              "with recursive n(i) as (select 1 union all select i+1 from n where i<20000) "
                              "insert into t (b) select hex(randomblob(16)) from n;"));
    Connection db;
    ASSERT_TRUE(db.open(path)) << db.last_error().toStdString();
    int running = 0;
    int done = 0;
    set_long_check_indicator([&](bool end) { ++(end ? done : running); }, 0);
    EXPECT_TRUE(database_passes_integrity_check(db));
    EXPECT_GE(running, 1);
    EXPECT_EQ(done, 1);
    running = done = 0;
    set_long_check_indicator([&](bool end) { ++(end ? done : running); }, 60000);
    EXPECT_TRUE(database_passes_integrity_check(db));
    EXPECT_EQ(running + done, 0);
    set_long_check_indicator({});
}
