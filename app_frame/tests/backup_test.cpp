#include "app_frame/datetime.h"
#include "app_frame/exit_dialog.h"
#include "app_frame/login_window.h"
#include "app_frame/main_window.h"
#include "app_frame/notice_marquee.h"
#include "app_frame/operation_log.h"
#include "app_frame/operator_guard.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/startup.h"
#include "formats/zip_archive.h"
#include "storage/backup.h"
#include "storage/codec.h"
#include "storage/database.h"
#include "storage/environment_faults.h"
#include "storage/ini_file.h"
#include "storage/instance_lock.h"
#include "storage/program_folder.h"
#include "storage/schema_upgrade.h"
#include "storage/upgrade_journal.h"
#include "session_fixture.h"
#include "app_frame/backup_commands.h"
#include "app_frame/keeping_roads.h"
#include "app_frame/stored_records.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QWidget>

#include <minizip/zip.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <string_view>


namespace {

// A write of the marker that changes enough pages for SQLite to write some
// of them to the file before its commit.
constexpr const char* kHalfWrittenMarker =
    "update czjl set SZ='half written' where MC='marker';"
    "with recursive n(i) as (select 1 union all select i+1 from n where i<300) "
    "insert into czjl (MC, SZ) select 'bulk', hex(randomblob(1500)) from n";

QString marker_in(const QString& database)
{
    Connection db;
    if (!db.open(database, true))
        return QStringLiteral("<not a database>");
    RecordSet rs(db);
    return rs.open(QStringLiteral("select SZ from czjl where MC='marker'")) && rs.next() ? rs.text(0)
                                                                                        : QStringLiteral("<none>");
}

bool add_marker(const QString& value)
{
    return g_database.execute(QStringLiteral("insert into czjl (MC, SZ) values ('marker', ?)"), {value});
}

// An archive holding the given entries; an entry named with a trailing "@" is
// stored as a link.
void write_zip(const QString& path, const QStringList& names)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (QString name : names) {
        zip_fileinfo zi{};
        if (name.endsWith(QLatin1Char('@'))) {
            name.chop(1);
            zi.external_fa = 0120777ul << 16;
        }
        const QByteArray n = name.toUtf8();
        ASSERT_EQ(zipOpenNewFileInZip(zf, n.constData(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zf, "data", 4), ZIP_OK);
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
}

// An archive with stored (uncompressed) entries, so that a test can spoil the
// bytes of one; name -> content, in order.
void write_stored_zip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (const auto& [name, content] : entries) {
        zip_fileinfo zi{};
        const QByteArray n = to_gbk(name);
        ASSERT_EQ(zipOpenNewFileInZip(zf, n.constData(), &zi, nullptr, 0, nullptr, 0, nullptr, 0, 0), ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zf, content.constData(), static_cast<unsigned>(content.size())), ZIP_OK);
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
}

// Every file below a folder (links as "-> target"), with its bytes; the
// program's lock files, which hold no data, left out.
QMap<QString, QByteArray> folder_snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString name = QDir(folder).relativeFilePath(path);
        if (is_program_lock_name(name))
            continue;
        if (info.isSymLink())
            files[name] = "-> " + QFile::encodeName(info.symLinkTarget());
        else if (info.isDir())
            files[name + QLatin1Char('/')] = {};
        else
            files[name] = read_file(path);
    }
    return files;
}

QString journal_mode_of(const QString& database)
{
    Connection db;
    if (!db.open(database, true))
        return QStringLiteral("<not a database>");
    RecordSet rs(db);
    return rs.open(QStringLiteral("pragma journal_mode")) && rs.next() ? rs.text(0) : QString();
}

// 3000 log rows, so that czjl and its indexes are trees of several levels.
bool fill_log(Connection& db)
{
    return db.execute(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
        "insert into czjl (MC, SZ, RQ, DJID) select 'row', printf('%0100d', i), printf('2026-%05d', i), i from n"));
}

// A leaf page of the named tree that is not its first.
qint64 leaf_page_of(const QString& database, const QString& tree)
{
    Connection db;
    if (!db.open(database, true))
        return 0;
    RecordSet rs(db);
    return rs.open(QStringLiteral("select pageno from dbstat where name=? and pagetype='leaf' order by pageno "
                                  "limit 1 offset 1"),
                   {tree})
                   && rs.next()
               ? static_cast<qint64>(rs.number(0))
               : 0;
}

constexpr qint64 kPageSize = 4096;

void write_at(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray big_endian(quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

// The whole-file quick_check as SQLite runs it in one statement.
bool whole_quick_check_ok(const QString& path, const QString& table = QString())
{
    Connection db;
    if (!db.open_unchanging(path))
        return false;
    RecordSet rs(db);
    const QString sql = table.isEmpty() ? QStringLiteral("pragma quick_check")
                                        : QStringLiteral("pragma quick_check(\"%1\")").arg(table);
    return rs.open(sql) && rs.next() && rs.text(0) == QLatin1String("ok");
}

class BackupTest : public SessionTest {};

// The check of a copy is split by table over threads, with one pass that
// accounts for every page of the file. It refuses what SQLite's whole-file
// quick_check refuses, also the faults no check of a single table sees.
TEST_F(BackupTest, split_check_refuses_what_the_whole_file_check_refuses)
{
    const QString fixture = home_path(QStringLiteral("fixture.wdb"));
    ASSERT_TRUE(copy_shipped_database(fixture));
    {
        Connection db;
        ASSERT_TRUE(db.open(fixture));
        ASSERT_TRUE(fill_log(db));
    }
    // Two tables of the same rows written alike: the second's leftmost leaf
    // can be replaced by the first's without either table's check seeing it.
    qint64 twin_leaf = 0, twin_b_leaf = 0, twin_b_root = 0;
    {
        Connection db;
        ASSERT_TRUE(db.open(fixture));
        for (const QString twin : {QStringLiteral("twin_a"), QStringLiteral("twin_b")}) {
            ASSERT_TRUE(db.execute(QStringLiteral("create table ") + twin + QStringLiteral(" (x)")));
            ASSERT_TRUE(db.execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                                  "where i < 2000) insert into ")
                                   + twin + QStringLiteral(" select printf('%0100d', i) from n")));
        }
        const auto number = [&](const QString& sql) {
            RecordSet rs(db);
            return rs.open(sql) && rs.next() ? static_cast<qint64>(rs.number(0)) : 0;
        };
        twin_leaf = number(QStringLiteral("select pageno from dbstat where name = 'twin_a' and path = '/000/'"));
        twin_b_leaf = number(QStringLiteral("select pageno from dbstat where name = 'twin_b' and path = '/000/'"));
        twin_b_root = number(QStringLiteral("select rootpage from sqlite_master where name = 'twin_b'"));
    }
    ASSERT_GT(twin_leaf, 1);
    ASSERT_GT(twin_b_leaf, 1);
    ASSERT_GT(twin_b_root, 1);
    const qint64 pages = QFileInfo(fixture).size() / kPageSize;
    const qint64 table_page = leaf_page_of(fixture, QStringLiteral("czjl"));
    const qint64 index_page = leaf_page_of(fixture, QStringLiteral("czjl_RQ"));
    ASSERT_GT(table_page, 1);
    ASSERT_GT(index_page, 1);
    // One page more at the end of the file, as the header counts it.
    const auto add_page = [&](const QString& file, const QByteArray& content) {
        write_at(file, pages * kPageSize, content + QByteArray(kPageSize - content.size(), '\0'));
        write_at(file, 28, big_endian(static_cast<quint32>(pages + 1)));
    };
    const struct {
        const char* fault;
        std::function<void(const QString&)> damage;
        bool each_table_checks;  // only the accounting of the pages finds it
    } cases[] = {
        {"none", [](const QString&) {}, true},
        {"a table page overwritten",
         [&](const QString& f) { write_at(f, (table_page - 1) * kPageSize, QByteArray(kPageSize, '\xa5')); }, false},
        {"an index page's cells overwritten",
         [&](const QString& f) { write_at(f, (index_page - 1) * kPageSize + 8, QByteArray(kPageSize - 8, '\x5a')); },
         false},
        {"a page no tree reaches", [&](const QString& f) { add_page(f, QByteArray()); }, true},
        {"a table's page also on the free list",
         [&](const QString& f) {
             // A trunk at the new last page, listing the table's page as free.
             add_page(f, big_endian(0) + big_endian(1) + big_endian(static_cast<quint32>(table_page)));
             write_at(f, 32, big_endian(static_cast<quint32>(pages + 1)) + big_endian(2));
         },
         true},
        {"the free list's count wrong", [&](const QString& f) { write_at(f, 36, big_endian(3)); }, false},
        {"a page in two tables' trees",
         [&](const QString& f) {
             const auto read_at = [&](qint64 offset, qint64 size) {
                 QFile file(f);
                 return file.open(QIODevice::ReadOnly) && file.seek(offset) ? file.read(size) : QByteArray();
             };
             const auto number_at = [&](qint64 offset, qint64 size) {
                 quint32 n = 0;
                 for (const char byte : read_at(offset, size))
                     n = (n << 8) | uchar(byte);
                 return n;
             };
             // The second table's root points at the first's leaf, and its
             // own leaf goes to the free list: no page is left out.
             const qint64 root = (twin_b_root - 1) * kPageSize;
             write_at(f, root + number_at(root + 12, 2), big_endian(static_cast<quint32>(twin_leaf)));
             write_at(f, (twin_b_leaf - 1) * kPageSize, big_endian(number_at(32, 4)) + big_endian(0));
             write_at(f, 32, big_endian(static_cast<quint32>(twin_b_leaf)) + big_endian(number_at(36, 4) + 1));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const QString file = home_path(QStringLiteral("damaged.wdb"));
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(fixture, file));
        c.damage(file);
        const bool intact = std::string_view(c.fault) == "none";
        EXPECT_EQ(whole_quick_check_ok(file), intact);
        EXPECT_EQ(check_database_file(file), intact ? DatabaseFileCheck::Ok : DatabaseFileCheck::NotDatabase);
        if (c.each_table_checks) {
            Connection db;
            ASSERT_TRUE(db.open_unchanging(file));
            for (const QString& table : database_tables(db))
                EXPECT_TRUE(whole_quick_check_ok(file, table)) << table.toStdString();
        }
    }
}

// sqlite3_backup copies pages as they are: a damaged page of the live
// database reaches the copy, whose check refuses it.
TEST_F(BackupTest, backup_of_a_damaged_database_fails_and_leaves_no_file)
{
    ASSERT_TRUE(fill_log(g_database));
    const qint64 page = leaf_page_of(database_file_path(), QStringLiteral("czjl_DJID"));
    ASSERT_GT(page, 1);
    write_at(database_file_path(), (page - 1) * kPageSize + 8, QByteArray(kPageSize - 8, '\x5a'));

    const QString target = home_path(QStringLiteral("damaged.wak"));
    EXPECT_FALSE(backup_database_file(target));
    // Said to be damaged, and what to do: not "restart and try again".
    EXPECT_EQ(prompts->texts(), QStringList{damaged_database_message(resolved_database_path())});
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("数据库文件已损坏：")));
    EXPECT_EQ(QDir(program_folder()).entryList({QStringLiteral("damaged.wak*")}, QDir::Files), QStringList());
}

// The copy of a live file is checked while it is written, each part once it
// is there: a file of many parts is copied whole with its progress to 100 %,
// and a damaged page in its last part is still found.
TEST_F(BackupTest, a_copy_checked_while_it_is_written_sees_its_last_part)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 150000) "
        "insert into czjl (MC, SZ, RQ, DJID) select 'row', printf('%0100d', i), printf('2026-%06d', i), i from n")));
    const QString source = database_file_path();
    const qint64 size = QFileInfo(source).size();
    ASSERT_GT(size, qint64(16) << 20);

    const QString whole = home_path(QStringLiteral("whole.wak"));
    std::atomic<int> percent = 0;
    QString error;
    ASSERT_TRUE(copy_database_file(source, whole, CopySource::Live, &error, &percent)) << error.toStdString();
    EXPECT_EQ(percent.load(), 100);
    EXPECT_EQ(check_database_file(whole), DatabaseFileCheck::Ok);
    {
        QFile a(source);
        QFile b(whole);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_TRUE(a.readAll() == b.readAll());
    }

    qint64 last_leaf = 0;
    {
        Connection db;
        ASSERT_TRUE(db.open(source, true));
        RecordSet rs(db);
        ASSERT_TRUE(rs.open(QStringLiteral("select max(pageno) from dbstat where name='czjl' and pagetype='leaf'"))
                    && rs.next());
        last_leaf = static_cast<qint64>(rs.number(0));
    }
    ASSERT_GT(last_leaf * kPageSize, size - (qint64(4) << 20));
    write_at(source, (last_leaf - 1) * kPageSize + 8, QByteArray(kPageSize - 8, '\x5a'));
    const QString damaged = home_path(QStringLiteral("damaged.wak"));
    EXPECT_FALSE(copy_database_file(source, damaged, CopySource::Live, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("does not check"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(damaged));
    EXPECT_FALSE(QFile::exists(damaged + QStringLiteral(".part")));
}

// A file system over the system's own whose reads of whole blocks (the
// copier's and the check's, never SQLite's pages) fail on any thread but the
// one that armed it. That thread's block reads past the first wait until
// another thread has tried one, so that the check surely copies a block
// itself before the copier passes it.
class FailingBlockReads {
public:
    FailingBlockReads()
    {
        own_ = sqlite3_vfs_find(nullptr);
        vfs_ = *own_;
        vfs_.pNext = nullptr;
        vfs_.zName = "korvel-test-failing-block-reads";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + own_->szOsFile;
        vfs_.xOpen = &FailingBlockReads::open;
        methods_ = {3, &close, &read, &write, &truncate, &sync, &file_size, &lock, &unlock, &check_reserved_lock,
                    &file_control, &sector_size, &device_characteristics, &shm_map, &shm_lock, &shm_barrier,
                    &shm_unmap, &fetch, &unfetch};
        armed_ = this;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FailingBlockReads()
    {
        sqlite3_vfs_register(own_, 1);
        sqlite3_vfs_unregister(&vfs_);
        armed_ = nullptr;
    }
    bool another_thread_read_a_block() const { return other_read_; }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* own() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static sqlite3_file* own(sqlite3_file* f) { return reinterpret_cast<File*>(f)->own(); }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out)
    {
        f->pMethods = nullptr;
        own(f)->pMethods = nullptr;
        const int rc = armed_->own_->xOpen(armed_->own_, name, own(f), flags, out);
        if (own(f)->pMethods)
            f->pMethods = &armed_->methods_;
        return rc;
    }
    static int read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
    {
        FailingBlockReads* self = armed_;
        if (self && amount >= (64 << 10)) {
            std::unique_lock<std::mutex> lock(self->mutex_);
            if (std::this_thread::get_id() != self->thread_) {
                self->other_read_ = true;
                self->changed_.notify_all();
                return SQLITE_IOERR_READ;
            }
            if (offset > 0)
                self->changed_.wait_for(lock, std::chrono::seconds(30), [&] { return self->other_read_; });
        }
        return own(f)->pMethods->xRead(own(f), buffer, amount, offset);
    }
    static int close(sqlite3_file* f) { return own(f)->pMethods->xClose(own(f)); }
    static int write(sqlite3_file* f, const void* b, int n, sqlite3_int64 at) { return own(f)->pMethods->xWrite(own(f), b, n, at); }
    static int truncate(sqlite3_file* f, sqlite3_int64 n) { return own(f)->pMethods->xTruncate(own(f), n); }
    static int sync(sqlite3_file* f, int flags) { return own(f)->pMethods->xSync(own(f), flags); }
    static int file_size(sqlite3_file* f, sqlite3_int64* n) { return own(f)->pMethods->xFileSize(own(f), n); }
    static int lock(sqlite3_file* f, int level) { return own(f)->pMethods->xLock(own(f), level); }
    static int unlock(sqlite3_file* f, int level) { return own(f)->pMethods->xUnlock(own(f), level); }
    static int check_reserved_lock(sqlite3_file* f, int* r) { return own(f)->pMethods->xCheckReservedLock(own(f), r); }
    static int file_control(sqlite3_file* f, int op, void* arg) { return own(f)->pMethods->xFileControl(own(f), op, arg); }
    static int sector_size(sqlite3_file* f) { return own(f)->pMethods->xSectorSize(own(f)); }
    static int device_characteristics(sqlite3_file* f) { return own(f)->pMethods->xDeviceCharacteristics(own(f)); }
    static int shm_map(sqlite3_file* f, int r, int s, int e, void volatile** p) { return own(f)->pMethods->xShmMap(own(f), r, s, e, p); }
    static int shm_lock(sqlite3_file* f, int o, int n, int fl) { return own(f)->pMethods->xShmLock(own(f), o, n, fl); }
    static void shm_barrier(sqlite3_file* f) { own(f)->pMethods->xShmBarrier(own(f)); }
    static int shm_unmap(sqlite3_file* f, int d) { return own(f)->pMethods->xShmUnmap(own(f), d); }
    static int fetch(sqlite3_file* f, sqlite3_int64 at, int n, void** p) { return own(f)->pMethods->xFetch(own(f), at, n, p); }
    static int unfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return own(f)->pMethods->xUnfetch(own(f), at, p); }

    static inline FailingBlockReads* armed_ = nullptr;
    sqlite3_vfs* own_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};
    const std::thread::id thread_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable changed_;
    bool other_read_ = false;
};

// A thread of the check that copies a block of the source itself reads it
// on its own: when that read fails, the copy fails and leaves no file, and
// the database stays as it was.
TEST_F(BackupTest, a_block_the_check_cannot_read_fails_the_copy_and_leaves_no_file)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
        "insert into czjl (MC, SZ, RQ, DJID) select 'row', printf('%0100d', i), printf('2026-%06d', i), i from n")));
    const QString source = database_file_path();
    ASSERT_GT(QFileInfo(source).size(), qint64(8) << 20);

    const QString target = home_path(QStringLiteral("unread.wak"));
    QString error;
    // A first copy, before the fault is armed: the copy's own file layer
    // wraps the system's, whichever layer is the default when it comes in.
    ASSERT_TRUE(copy_database_file(source, target, CopySource::Live, &error)) << error.toStdString();
    ASSERT_TRUE(QFile::remove(target));
    {
        FailingBlockReads failing;
        EXPECT_FALSE(copy_database_file(source, target, CopySource::Live, &error));
        EXPECT_TRUE(failing.another_thread_read_a_block());
    }
    EXPECT_TRUE(error.contains(QStringLiteral("cannot write"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".part")));
    EXPECT_EQ(check_database_file(source), DatabaseFileCheck::Ok);
    // And a copy without the fault is whole.
    ASSERT_TRUE(copy_database_file(source, target, CopySource::Live, &error)) << error.toStdString();
    EXPECT_EQ(check_database_file(target), DatabaseFileCheck::Ok);
}

TEST_F(BackupTest, backup_replaces_an_existing_file_with_a_checked_copy)
{
    const QString target = home_path(QStringLiteral("old.wak"));
    write_file(target, "an older backup");
    ASSERT_TRUE(add_marker(QStringLiteral("saved")));
    EXPECT_TRUE(backup_database_file(target));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("备份成功！")});
    EXPECT_EQ(check_database_file(target), DatabaseFileCheck::Ok);
    EXPECT_EQ(marker_in(target), QStringLiteral("saved"));
    EXPECT_FALSE(read_ini(g_config_path, QStringLiteral("备份"), QStringLiteral("最新备份日期")).isEmpty());
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".part")));
}

TEST_F(BackupTest, backup_onto_the_database_itself_fails_and_later_saves_stay_in_it)
{
    EXPECT_FALSE(backup_database_file(database_file_path()));
    // One box that names the file and why.
    EXPECT_EQ(prompts->texts(), QStringList{file_write_fault_message(database_file_path(), 0, database_file_path())});
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("是数据库文件本身")));
    EXPECT_TRUE(prompts->last_text().contains(QDir::toNativeSeparators(database_file_path())));
    ASSERT_TRUE(add_marker(QStringLiteral("after")));
    EXPECT_EQ(marker_in(database_file_path()), QStringLiteral("after"));
}

TEST_F(BackupTest, backup_during_an_open_transaction_is_a_whole_database)
{
    ASSERT_TRUE(add_marker(QStringLiteral("committed")));
    ASSERT_TRUE(g_database.begin_transaction());
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='pending' where MC='marker'")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from ygsj")));

    const QString target = home_path(QStringLiteral("busy.wak"));
    EXPECT_TRUE(backup_database_file(target));
    ASSERT_TRUE(g_database.rollback_transaction());

    Connection copy;
    ASSERT_TRUE(copy.open(target, true));
    RecordSet rs(copy);
    ASSERT_TRUE(rs.open(QStringLiteral("pragma integrity_check")) && rs.next());
    EXPECT_EQ(rs.text(0), QStringLiteral("ok"));
    rs.close();
    copy.close();
    EXPECT_EQ(marker_in(target), QStringLiteral("committed"));
}

TEST_F(BackupTest, backup_command_asks_for_the_file_and_adds_the_extension)
{
    // Without a start folder setting: the program folder's backup folder, made
    // when missing, and no file name (the dialog would offer a missing
    // folder's name as one).
    prompts->reject();
    backup_database_command();
    EXPECT_TRUE(QFileInfo(home_path(QStringLiteral("backup"))).isDir());
    EXPECT_EQ(prompts->shown.back().initial, home_path(QStringLiteral("backup")) + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(prompts->shown.back().initial).fileName().isEmpty());

    // The setting names a folder that is not there: it is not made, and still
    // offers no file name.
    write_ini(g_config_path, QStringLiteral("设置"), QStringLiteral("bf"), home_path(QStringLiteral("bf")));
    prompts->accept(home_path(QStringLiteral("monday")));
    backup_database_command();
    const PromptRequest& dialog = prompts->shown[prompts->shown.size() - 2];
    EXPECT_EQ(dialog.kind, PromptKind::SaveFile);
    EXPECT_EQ(dialog.text, QStringLiteral("请选择备份文件存放的目录"));
    EXPECT_EQ(dialog.initial, home_path(QStringLiteral("bf/")));
    EXPECT_FALSE(QFileInfo::exists(home_path(QStringLiteral("bf"))));
    EXPECT_EQ(check_database_file(home_path(QStringLiteral("monday.wak"))), DatabaseFileCheck::Ok);
}

TEST_F(BackupTest, backup_waits_for_another_process_writing)
{
    const QString target = home_path(QStringLiteral("busy.wak"));
    bool saved = false;
    {
        OtherWriter writer(database_file_path(), "insert into czjl (MC, SZ) values ('marker', 'other process')", 300);
        ASSERT_TRUE(writer.holding());
        saved = backup_database_file(target);
    }
    EXPECT_TRUE(saved);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("备份成功！")});
    EXPECT_EQ(marker_in(target), QStringLiteral("other process"));
}

// Another computer writing the same day's backup into the folder just now:
// its working copy is its own, and both backups go through.
TEST_F(BackupTest, a_copy_another_computer_is_writing_under_the_same_name_is_left_to_it)
{
    const QString folder = home_path(QStringLiteral("bak"));
    const QString target = folder + QStringLiteral("/_2026年3月4日obrn.wak");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString others = target + QStringLiteral(".part");
    ASSERT_TRUE(copy_shipped_database(others));
    const QByteArray being_written = read_file(others);

    ASSERT_TRUE(add_marker(QStringLiteral("mine")));
    EXPECT_TRUE(backup_database_file(target));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("备份成功！"));
    EXPECT_EQ(marker_in(target), QStringLiteral("mine"));
    EXPECT_EQ(read_file(others), being_written);
    // It finishes: its copy takes the day's name, as a backup made a moment later.
    ASSERT_TRUE(replace_file(others, target));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QFileInfo(target).fileName()});
}

TEST_F(BackupTest, stale_partial_copies_in_the_folder_go_with_the_next_backup)
{
    const QString folder = home_path(QStringLiteral("bak"));
    const QString target = folder + QStringLiteral("/x.wak");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Left by interrupted backups: this target's partial with its journal, an
    // empty partial of another day, an orphaned journal. Not ours: a text file
    // that merely ends in .wak.part.
    ASSERT_TRUE(copy_shipped_database(target + QStringLiteral(".part")));
    write_file(target + QStringLiteral(".part-journal"), QByteArray(2048, '\x7f'));
    write_file(folder + QStringLiteral("/_2026年3月4日obrn.wak.part"), QByteArray());
    write_file(folder + QStringLiteral("/_2026年3月4日obrn.wak.part-journal"), "journal");
    write_file(folder + QStringLiteral("/gone.wak.part-wal"), "wal");
    write_file(folder + QStringLiteral("/notes.wak.part"), "a download");
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    for (const char* name : {"/x.wak.part", "/_2026年3月4日obrn.wak.part", "/notes.wak.part"}) {
        QFile old(folder + QString::fromUtf8(name));
        ASSERT_TRUE(old.open(QIODevice::ReadWrite) && old.setFileTime(yesterday, QFileDevice::FileModificationTime));
    }
    // Another computer's backup being written into the same folder just now.
    ASSERT_TRUE(copy_shipped_database(folder + QStringLiteral("/other.wak.part")));

    ASSERT_TRUE(add_marker(QStringLiteral("now")));
    EXPECT_TRUE(backup_database_file(target));
    EXPECT_EQ(marker_in(target), QStringLiteral("now"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files),
              (QStringList{QStringLiteral("notes.wak.part"), QStringLiteral("other.wak.part"), QStringLiteral("x.wak")}));
}

// 系统数据备份, 打印设置备份 and 收缩数据库 for an operator whose login, standing
// or right another computer took away after he logged in: nothing is copied
// or compacted, he is told and sent back to the login window. With his
// standing intact the backups write and log the file.
TEST_F(BackupTest, file_roads_pass_the_operator_gate_just_before_they_write)
{
    const QString target = home_path(QStringLiteral("chosen/taken.wak"));
    const QString archive = home_path(QStringLiteral("chosen/print.dyj"));
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("chosen"))));
    write_file(home_path(QStringLiteral("RePort/维修单.frf")), "repair order");
    const QString gone = QStringLiteral("当前操作员已不存在或已无登录系统的权力，请重新登录！");
    const QString changed = QStringLiteral("当前操作员的权限已被修改，请重新登录！");
    const struct {
        const char* taken;
        const char* sql;  // run by another connection
        QString backup_message;
        QString compact_message;  // the compact needs no right of its own
    } cases[] = {
        {"nothing", "select 1 where ? is not null", QStringLiteral("备份成功！"), QStringLiteral("完成！")},
        {"the login", "update ygsj set CZY='假' where ID=?", gone, gone},
        {"his standing (left the shop)", "update ygsj set XS='真' where ID=?", gone, gone},
        {"the operator", "delete from ygsj where ID=?", gone, gone},
        {"the right 1101", "update ygsj set QX='#1=1#' where ID=?", changed, QStringLiteral("完成！")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.taken);
        if (!g_database.is_open())
            ASSERT_TRUE(g_database.open(database_file_path()));
        // Room for the compact to take back.
        ASSERT_TRUE(g_database.execute(QStringLiteral("insert into czjl (MC, SZ) values ('bulk', hex(randomblob(50000)))")));
        ASSERT_TRUE(g_database.execute(QStringLiteral("delete from czjl where MC='bulk'")));
        const QString id = add_operator(QStringLiteral("张三"), QStringLiteral("a"), QStringLiteral("真"),
                                        QStringLiteral("假"), QString(), QStringLiteral("#1101=1#"));
        // Logged in with the right (the login window a refusal opens forgets him).
        const auto log_in = [&] { log_in_as(id, QStringLiteral("张三"), QStringLiteral("#1101=1#")); };
        log_in();
        ASSERT_TRUE(execute_on_own_connection(database_file_path(), QString::fromUtf8(c.sql), {id}));
        const bool refused = c.backup_message != QStringLiteral("备份成功！");
        const auto expect_refused_or = [&](const QString& message) {
            // A refusal goes back to the login window from the event loop: wait for it.
            if (message == gone || message == changed)
                ASSERT_TRUE(QTest::qWaitFor([] { return LoginWindow::instance() != nullptr; }, 30000)) << message.toStdString();
            EXPECT_EQ(prompts->last_text(), message);
            if (message == gone || message == changed) {
                EXPECT_NE(LoginWindow::instance(), nullptr);
                if (LoginWindow* w = LoginWindow::instance())
                    delete w;
                if (!g_database.is_open())
                    EXPECT_TRUE(g_database.open(database_file_path()));
            }
        };

        prompts->accept(target);
        backup_database_command();
        expect_refused_or(c.backup_message);
        EXPECT_EQ(QFileInfo::exists(target), !refused);
        EXPECT_EQ(QDir(home_path(QStringLiteral("chosen"))).entryList({QStringLiteral("taken*")}, QDir::Files).size(),
                  refused ? 0 : 1);
        log_in();

        prompts->accept(archive);
        backup_print_templates();
        expect_refused_or(refused ? c.backup_message : QStringLiteral("备份成功!"));
        EXPECT_EQ(QFileInfo::exists(archive), !refused);
        log_in();

        if (!g_database.is_open())
            ASSERT_TRUE(g_database.open(database_file_path()));
        const qint64 size = QFileInfo(database_file_path()).size();
        compact_database();
        expect_refused_or(c.compact_message);
        EXPECT_EQ(QFileInfo(database_file_path()).size() < size, c.compact_message == QStringLiteral("完成！"));
        stop_operator_guard();

        if (!g_database.is_open())
            ASSERT_TRUE(g_database.open(database_file_path()));
        // Each backup names the operator and the file in the log.
        g_operator_id = id;
        const QString logged = query_text(QStringLiteral("select count(*) from czjl where MC like '张三(%' and (SZ=? or SZ=?)"),
                                          {QStringLiteral("系统数据备份：") + QDir::toNativeSeparators(target),
                                           QStringLiteral("打印设置备份：") + QDir::toNativeSeparators(archive)});
        EXPECT_EQ(logged, refused ? QStringLiteral("0") : QStringLiteral("2"));
        ASSERT_TRUE(g_database.execute(QStringLiteral("delete from czjl where MC like '张三(%'")));
        ASSERT_TRUE(g_database.execute(QStringLiteral("delete from ygsj where MC='张三'")));
        QFile::remove(target);
        QFile::remove(archive);
        prompts->shown.clear();
    }
}

// A file road that forgot the gate writes nothing for a logged-in operator.
TEST_F(BackupTest, file_writes_outside_a_gate_are_refused_for_a_logged_in_operator)
{
    const QString target = home_path(QStringLiteral("forgot.wak"));
    g_operator_id = add_operator(QStringLiteral("张三"), QStringLiteral("a"));
    start_operator_guard();
    EXPECT_FALSE(copy_database_file(database_file_path(), target));
    EXPECT_FALSE(zip_folder(home_path(QStringLiteral("RePort")), home_path(QStringLiteral("forgot.dyj"))));
    EXPECT_FALSE(g_database.compact());
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo::exists(home_path(QStringLiteral("forgot.dyj"))));
    {
        const FileGate gate;
        ASSERT_TRUE(gate.passed());
        EXPECT_TRUE(copy_database_file(database_file_path(), target));
    }
    stop_operator_guard();
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->last_text().toStdString();
}

class RestoreTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        g_operator_rights = QStringLiteral("#1111=1#");
        set_module_opener([this](const QString& code) {
            opened << code;
            if (code == QLatin1String("1111"))
                restore_database_file();
        });
        ASSERT_TRUE(add_marker(QStringLiteral("current")));
    }

    // Password "947" accepted, then the chosen file.
    void restore_from(const QString& file)
    {
        prompts->accept();
        prompts->accept(QStringLiteral("947"));
        prompts->accept(file);
        confirm_restore_with_password();
    }

    QStringList opened;
};

// Another computer's operator restores: the dialog opens where the backup
// command puts the backups (not where another dialog of this run was left),
// names that folder and says where the restore password is set.
TEST_F(RestoreTest, the_restore_opens_where_backups_are_made_and_names_where_its_password_is_set)
{
    g_operator_rights = QStringLiteral("#1101=1#1111=1#");
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("elsewhere"))));
    prompts->accept(home_path(QStringLiteral("elsewhere/templates.dyj")));
    backup_print_templates();
    prompts->shown.clear();
    prompts->accept();
    prompts->accept(QStringLiteral("947"));
    prompts->reject();
    confirm_restore_with_password();
    const auto dialog = std::find_if(prompts->shown.begin(), prompts->shown.end(),
                                     [](const PromptRequest& r) { return r.kind == PromptKind::OpenFile; });
    ASSERT_NE(dialog, prompts->shown.end()) << prompts->texts().join(';').toStdString();
    EXPECT_EQ(dialog->initial, home_path(QStringLiteral("backup/")));
    EXPECT_TRUE(dialog->text.contains(QDir::toNativeSeparators(home_path(QStringLiteral("backup")))))
        << dialog->text.toStdString();
    EXPECT_TRUE(dialog->text.contains(QStringLiteral("恢复密码在〔系统管理〕－〔系统设置〕－〔详细设置〕")))
        << dialog->text.toStdString();
}

TEST_F(RestoreTest, good_backup_replaces_the_database_and_ends_the_program)
{
    const QString backup = home_path(QStringLiteral("good.wak"));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='in backup' where MC='marker'")));
    ASSERT_TRUE(copy_database_file(database_file_path(), backup));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='after backup' where MC='marker'")));
    // Journals of the old file must not be applied to the restored one.
    write_file(database_file_path() + QStringLiteral("-wal"), "stale");
    write_file(database_file_path() + QStringLiteral("-shm"), "stale");

    auto* page = new QWidget;
    g_open_pages << page;
    g_operator_name = QStringLiteral("张三");
    restore_from(backup);

    EXPECT_EQ(opened, QStringList{QStringLiteral("1111")});
    EXPECT_TRUE(g_open_pages.isEmpty());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功！"));
    EXPECT_EQ(prompts->shown[1].password, true);
    // The file dialog asks for the backup to restore, not for a folder to back up into.
    const auto dialog = std::find_if(prompts->shown.begin(), prompts->shown.end(),
                                     [](const PromptRequest& r) { return r.kind == PromptKind::OpenFile; });
    ASSERT_NE(dialog, prompts->shown.end());
    EXPECT_TRUE(dialog->text.startsWith(QStringLiteral("请选择要恢复的备份文件"))) << dialog->text.toStdString();
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(g_database.is_open());
    EXPECT_EQ(marker_in(database_file_path()), QStringLiteral("in backup"));
    EXPECT_FALSE(QFile::exists(database_file_path() + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(database_file_path() + QStringLiteral("-shm")));
    EXPECT_EQ(QDir(program_folder()).entryList({QStringLiteral("qz_data.wdb*")}, QDir::Files),
              QStringList{QStringLiteral("qz_data.wdb")});
    // The restored database names who restored which backup, and when.
    ASSERT_TRUE(g_database.open(database_file_path()));
    EXPECT_EQ(query_text(QStringLiteral("select MC || '|' || SZ from czjl order by ID desc")),
              QStringLiteral("张三(") + host_address() + QStringLiteral(")|系统数据恢复：") + QDir::toNativeSeparators(backup));
    EXPECT_EQ(query_text(QStringLiteral("select RQ from czjl order by ID desc")), date_to_text(g_business_date, 2));
    delete page;
}

// Another computer takes the operator's login away while he restores: he is
// refused as any write of his is, back to the login window, and the database
// stays byte for byte as it was.
TEST_F(RestoreTest, an_operator_whose_login_was_taken_away_meanwhile_restores_nothing)
{
    const QString backup = home_path(QStringLiteral("good.wak"));
    ASSERT_TRUE(copy_database_file(database_file_path(), backup));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='after backup' where MC='marker'")));
    log_in_new_operator(QStringLiteral("张三"), QStringLiteral("#1111=1#"));
    ASSERT_TRUE(execute_on_own_connection(database_file_path(), QStringLiteral("update ygsj set CZY='假' where ID=?"),
                                          {g_operator_id}));
    const QByteArray before = read_file(database_file_path());
    restore_from(backup);
    EXPECT_FALSE(ended.has_value());
    EXPECT_FALSE(prompts->texts().contains(QStringLiteral("恢复成功！")));
    // The way back to the login runs from the event loop: wait for it.
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginWindow::instance() != nullptr; }, 30000));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("当前操作员已不存在或已无登录系统的权力，请重新登录！"));
    EXPECT_NE(LoginWindow::instance(), nullptr);
    EXPECT_EQ(read_file(database_file_path()), before);
    EXPECT_EQ(marker_in(database_file_path()), QStringLiteral("after backup"));
    stop_operator_guard();
}

// The program folder's database is a link to the file other program folders
// use too: that file is restored, and the link stays a link to it.
TEST_F(RestoreTest, a_linked_database_is_restored_where_it_lives_and_the_link_stays)
{
    const QString backup = home_path(QStringLiteral("good.wak"));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='in backup' where MC='marker'")));
    ASSERT_TRUE(copy_database_file(database_file_path(), backup));
    g_database.close();
    const QString shared = home_path(QStringLiteral("shared/qz_data.wdb"));
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("shared"))));
    ASSERT_TRUE(QFile::rename(database_file_path(), shared));
    ASSERT_TRUE(QFile::link(shared, database_file_path()));
    ASSERT_TRUE(g_database.open(database_file_path()));

    // The file the link names is gone: refused, saying why, and no second
    // database appears in its place.
    const QString moved = home_path(QStringLiteral("shared/elsewhere.wdb"));
    ASSERT_TRUE(QFile::rename(shared, moved));
    restore_from(backup);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("是一个链接，它指向的"))) << prompts->last_text().toStdString();
    EXPECT_TRUE(prompts->last_text().contains(QDir::toNativeSeparators(shared)));
    EXPECT_FALSE(ended.has_value());
    EXPECT_FALSE(QFileInfo::exists(shared));
    EXPECT_TRUE(QFileInfo(database_file_path()).isSymLink());
    ASSERT_TRUE(QFile::rename(moved, shared));

    restore_from(backup);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功！"));
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(QFileInfo(database_file_path()).isSymLink());
    EXPECT_EQ(QFileInfo(database_file_path()).symLinkTarget(), shared);
    EXPECT_EQ(marker_in(shared), QStringLiteral("in backup"));
    // One database: nothing beside the link, the file and its locks beside it.
    const auto data_files = [](const QString& folder) {
        QStringList names = QDir(folder).entryList({QStringLiteral("qz_data.*")}, QDir::Files | QDir::System);
        names.removeIf([](const QString& name) { return is_program_lock_name(name); });
        return names;
    };
    EXPECT_EQ(data_files(program_folder()), QStringList{QStringLiteral("qz_data.wdb")});
    EXPECT_EQ(data_files(home_path(QStringLiteral("shared"))), QStringList{QStringLiteral("qz_data.wdb")});
    EXPECT_TRUE(QFileInfo::exists(home_path(QStringLiteral("shared/qz_data.lck"))));
    EXPECT_TRUE(QFileInfo::exists(home_path(QStringLiteral("shared/qz_data.start.lck"))));
}

// The database has a second name (a hard link another program folder uses):
// the restore writes into the file itself, so both names hold the restored
// data and no second database is left.
TEST_F(RestoreTest, a_database_with_a_second_name_is_restored_into_the_file_both_names_share)
{
    const QString backup = home_path(QStringLiteral("good.wak"));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='in backup' where MC='marker'")));
    ASSERT_TRUE(copy_database_file(database_file_path(), backup));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='after backup' where MC='marker'")));
    const QString second = home_path(QStringLiteral("other folder/qz_data.wdb"));
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("other folder"))));
    ASSERT_EQ(::link(QFile::encodeName(database_file_path()).constData(), QFile::encodeName(second).constData()), 0);

    restore_from(backup);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功！"));
    EXPECT_EQ(ended, 0);
    struct stat first_name {}, second_name {};
    ASSERT_EQ(::stat(QFile::encodeName(database_file_path()).constData(), &first_name), 0);
    ASSERT_EQ(::stat(QFile::encodeName(second).constData(), &second_name), 0);
    EXPECT_EQ(first_name.st_ino, second_name.st_ino);
    EXPECT_EQ(first_name.st_nlink, 2u);
    for (const QString& name : {database_file_path(), second}) {
        EXPECT_EQ(marker_in(name), QStringLiteral("in backup"));
        EXPECT_EQ(check_database_file(name), DatabaseFileCheck::Ok);
    }
    EXPECT_EQ(QDir(program_folder()).entryList({QStringLiteral("qz_data.wdb*")}, QDir::Files),
              QStringList{QStringLiteral("qz_data.wdb")});
}

// A backup with a leftover journal beside it (a copy taken while a write was
// half done) is restored as the journal rolls it back, on a copy of its own;
// a journal that cannot be the backup's is refused, saying why.
TEST_F(RestoreTest, a_backup_with_a_leftover_journal_is_rolled_back_on_its_own_copy_or_refused_saying_why)
{
    const QString made = home_path(QStringLiteral("made.wak"));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='in backup' where MC='marker'")));
    ASSERT_TRUE(copy_database_file(database_file_path(), made));
    const QString cut = home_path(QStringLiteral("chosen/cut.wak"));
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("chosen"))));
    ASSERT_TRUE(copy_in_the_middle_of_a_transaction(made, kHalfWrittenMarker, cut));
    const QByteArray cut_bytes = read_file(cut);
    const QByteArray journal = read_file(cut + QStringLiteral("-journal"));

    // The backup's own journal: restored as it was before the half-done
    // write, which is said, naming the backup that still holds it.
    restore_from(cut);
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("恢复成功！\r\n\r\n备份旁有未完成的修改留下的日志文件 cut.wak-journal：")))
        << prompts->last_text().toStdString();
    EXPECT_TRUE(prompts->last_text().contains(QDir::toNativeSeparators(cut)));
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(marker_in(database_file_path()), QStringLiteral("in backup"));
    EXPECT_EQ(check_database_file(database_file_path()), DatabaseFileCheck::Ok);
    // The chosen backup is only read.
    EXPECT_EQ(read_file(cut), cut_bytes);
    EXPECT_EQ(read_file(cut + QStringLiteral("-journal")), journal);

    // Another database's journal (another page size) beside the backup.
    ended.reset();
    prompts->shown.clear();
    ASSERT_TRUE(g_database.open(database_file_path()));
    const QString other = home_path(QStringLiteral("other.wdb"));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &db), SQLITE_OK);
        const int page_size = query_text(QStringLiteral("pragma page_size")).toInt();
        const QByteArray sql = "PRAGMA page_size=" + QByteArray::number(page_size == 1024 ? 4096 : 1024)
                               + "; create table t (x); insert into t values (randomblob(50000));";
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const QString mid = home_path(QStringLiteral("mid.wdb"));
    ASSERT_TRUE(copy_in_the_middle_of_a_transaction(other, "update t set x = randomblob(50000)", mid));
    write_file(made + QStringLiteral("-journal"), read_file(mid + QStringLiteral("-journal")));
    const QByteArray before = read_file(database_file_path());
    restore_from(made);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("made.wak-journal 不属于它"))) << prompts->last_text().toStdString();
    EXPECT_FALSE(ended.has_value());
    EXPECT_TRUE(g_database.is_open());
    EXPECT_EQ(read_file(database_file_path()), before);

    // The backup's own journal with its first record's checksum damaged:
    // SQLite would write back none of the records from there on and take the
    // journal for done. It is not used.
    const auto word_at = [&](qsizetype at) {
        return (quint32(uchar(journal[at])) << 24) | (quint32(uchar(journal[at + 1])) << 16)
               | (quint32(uchar(journal[at + 2])) << 8) | quint32(uchar(journal[at + 3]));
    };
    ASSERT_GT(word_at(8), 0u);
    QByteArray damaged = journal;
    const qsizetype checksum = word_at(20) + word_at(24) + 4;
    damaged[checksum] = char(damaged[checksum] ^ 1);
    write_file(cut + QStringLiteral("-journal"), damaged);
    restore_from(cut);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("cut.wak-journal 已损坏或不完整"))) << prompts->last_text().toStdString();
    EXPECT_FALSE(ended.has_value());
    EXPECT_TRUE(g_database.is_open());
    g_database.close();
    EXPECT_EQ(read_file(database_file_path()), before);
    EXPECT_EQ(read_file(cut), cut_bytes);
}

// A backup chosen through a link is the file behind it: the journal or log
// beside that file is what the restore rolls back or takes in, as beside any
// backup, and says so; the link and the file stay as they were.
TEST_F(RestoreTest, a_backup_chosen_through_a_link_restores_with_the_logs_beside_its_real_file)
{
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("real"))));
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("chosen"))));
    // In write-ahead-log mode, the last commit in its -wal only.
    const QString logged = home_path(QStringLiteral("real/logged.wak"));
    ASSERT_TRUE(copy_shipped_database(logged));
    ASSERT_TRUE(commit_into_write_ahead_log(logged, "insert into czjl (MC, SZ) values ('marker', 'in the log')"));
    // A write cut off half way, its journal beside the file.
    const QString made = home_path(QStringLiteral("made.wak"));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='in backup' where MC='marker'")));
    ASSERT_TRUE(copy_database_file(database_file_path(), made));
    const QString cut = home_path(QStringLiteral("real/cut.wak"));
    ASSERT_TRUE(copy_in_the_middle_of_a_transaction(made, kHalfWrittenMarker, cut));
    const struct {
        QString real;
        QString note;
        QString marker;
    } cases[] = {
        {logged, QStringLiteral("它旁边的日志文件 logged.wak-wal"), QStringLiteral("in the log")},
        {cut, QStringLiteral("备份旁有未完成的修改留下的日志文件 cut.wak-journal"), QStringLiteral("in backup")},
    };
    for (const auto& [real, note, marker] : cases) {
        SCOPED_TRACE(real.toStdString());
        const QString link = home_path(QStringLiteral("chosen/") + QFileInfo(real).fileName());
        ASSERT_TRUE(QFile::link(real, link));
        const auto real_before = folder_snapshot(home_path(QStringLiteral("real")));
        ended.reset();
        if (!g_database.is_open())
            ASSERT_TRUE(open_system_database());
        restore_from(link);
        EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("恢复成功！"))) << prompts->last_text().toStdString();
        EXPECT_TRUE(prompts->last_text().contains(note)) << prompts->last_text().toStdString();
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(marker_in(database_file_path()), marker);
        EXPECT_EQ(check_database_file(database_file_path()), DatabaseFileCheck::Ok);
        EXPECT_EQ(folder_snapshot(home_path(QStringLiteral("real"))), real_before);
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        release_database_use_lock();
    }
}

// An earlier restore ended half way left its staged copy and that copy's
// journal beside the database: the next restore writes its own copy under a
// fresh name, nothing of them is rolled into it, and they stay as they are
// (the program cannot tell them from files someone keeps there).
TEST_F(RestoreTest, what_an_interrupted_restore_left_is_never_taken_into_the_next)
{
    const QString backup = home_path(QStringLiteral("good.wak"));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='in backup' where MC='marker'")));
    ASSERT_TRUE(copy_database_file(database_file_path(), backup));
    // A journal that, rolled into a copy of the backup, brings an older
    // marker back.
    const QString older = home_path(QStringLiteral("older/older.wdb"));
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("older"))));
    write_file(older, read_file(backup));
    ASSERT_TRUE(run_sql(older, "update czjl set SZ='older' where MC='marker'"));
    ASSERT_TRUE(copy_in_the_middle_of_a_transaction(older, "update czjl set SZ='in backup' where MC='marker'",
                                                    home_path(QStringLiteral("older/mid.wdb"))));
    const QString staged = database_file_path() + QStringLiteral(".restore");
    write_file(staged, read_file(home_path(QStringLiteral("older/mid.wdb"))));
    write_file(staged + QStringLiteral("-journal"), read_file(home_path(QStringLiteral("older/mid.wdb-journal"))));
    const QByteArray left = read_file(staged);
    const QByteArray left_journal = read_file(staged + QStringLiteral("-journal"));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='after backup' where MC='marker'")));

    restore_from(backup);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功！"));
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(marker_in(database_file_path()), QStringLiteral("in backup"));
    EXPECT_EQ(QDir(program_folder()).entryList({QStringLiteral("qz_data.wdb*")}, QDir::Files),
              (QStringList{QStringLiteral("qz_data.wdb"), QStringLiteral("qz_data.wdb.restore"),
                           QStringLiteral("qz_data.wdb.restore-journal")}));
    EXPECT_EQ(read_file(staged), left);
    EXPECT_EQ(read_file(staged + QStringLiteral("-journal")), left_journal);
}

// A restore writes its copy under a name of its own and removes nothing
// else beside the database, whatever its name: the backup picked may itself
// carry the staged copy's prefix, in any case.
TEST_F(RestoreTest, a_backup_named_like_the_staged_copy_is_restored_and_nothing_beside_the_database_is_removed)
{
    const QString backup = home_path(QStringLiteral("qz_data.wdb.restore-保留.wak"));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='in backup' where MC='marker'")));
    ASSERT_TRUE(copy_database_file(database_file_path(), backup));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='after backup' where MC='marker'")));
    const QMap<QString, QByteArray> kept{{backup, read_file(backup)},
                                         {home_path(QStringLiteral("qz_data.wdb.restore-旧")), "an older copy"},
                                         {home_path(QStringLiteral("QZ_DATA.WDB.RESTORE.txt")), "notes"}};
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        if (it.key() != backup)
            write_file(it.key(), it.value());

    restore_from(backup);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功！"));
    EXPECT_EQ(marker_in(database_file_path()), QStringLiteral("in backup"));
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        EXPECT_EQ(read_file(it.key()), it.value()) << it.key().toStdString();
    // Nor did the restore leave a copy of its own.
    QStringList beside = QDir(program_folder()).entryList({QStringLiteral("qz_data.wdb*")}, QDir::Files);
    for (const QString& path : kept.keys())
        beside.removeOne(QFileInfo(path).fileName());
    EXPECT_EQ(beside, QStringList{QStringLiteral("qz_data.wdb")});
}

// Another program (a sync tool) rewrites the backup after its check, while
// it is copied: the copy is checked whole itself, and refused, so the
// database stays as it was and opens again.
TEST_F(RestoreTest, a_backup_rewritten_while_it_is_copied_is_not_restored)
{
    const QString backup = home_path(QStringLiteral("sync/good.wak"));
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("sync"))));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='in backup' where MC='marker'")));
    ASSERT_TRUE(copy_database_file(database_file_path(), backup));
    // What the sync tool writes: the same schema and size, an index out of
    // step with its table, which the copy's own quick_check passes.
    const QString rewritten = home_path(QStringLiteral("rewritten.wdb"));
    ASSERT_TRUE(copy_database_file(backup, rewritten, CopySource::File));
    const char* const steps[] = {
        "PRAGMA writable_schema=ON; update sqlite_master set sql='CREATE INDEX czjl_RQ ON czjl(DJID)' where name='czjl_RQ'",
        "PRAGMA writable_schema=ON; update czjl set DJID='7' where MC='marker'",
        "PRAGMA writable_schema=ON; update sqlite_master set sql='CREATE INDEX czjl_RQ ON czjl(RQ)' where name='czjl_RQ'",
    };
    for (const char* sql : steps)
        ASSERT_TRUE(run_sql(rewritten, sql)) << sql;
    const QByteArray rewritten_bytes = read_file(rewritten);
    ASSERT_EQ(rewritten_bytes.size(), read_file(backup).size());
    ASSERT_EQ(check_database_file(rewritten), DatabaseFileCheck::Ok);
    ASSERT_FALSE(file_alone_passes_integrity_check(rewritten));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='after backup' where MC='marker'")));
    const QByteArray before = read_file(database_file_path());

    int rewrites = 0;
    set_copy_source_read_hook([&](const QString& source) {
        if (QFileInfo(source).fileName() == QLatin1String("good.wak") && rewrites++ == 0)
            write_file(source, rewritten_bytes);
    });
    restore_from(backup);
    set_copy_source_read_hook({});

    EXPECT_EQ(rewrites, 1);
    EXPECT_FALSE(prompts->texts().contains(QStringLiteral("恢复成功！")));
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("复制出来的备份没有通过完整性检查，没有恢复")))
        << prompts->last_text().toStdString();
    EXPECT_FALSE(ended.has_value());
    EXPECT_TRUE(g_database.is_open());
    EXPECT_EQ(read_file(database_file_path()), before);
    EXPECT_EQ(marker_in(database_file_path()), QStringLiteral("after backup"));
    EXPECT_EQ(QDir(program_folder()).entryList({QStringLiteral("qz_data.wdb*")}, QDir::Files),
              QStringList{QStringLiteral("qz_data.wdb")});
}

// A backup is written only where no log of its name lies: a stale journal
// there is moved aside first and named, and a restore of the new backup
// later brings back what it holds, not what the journal would roll in.
TEST_F(RestoreTest, a_backup_beside_a_stale_journal_of_its_name_moves_the_journal_aside_first)
{
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("bak"))));
    const QString target = home_path(QStringLiteral("bak/x.wak"));
    // A journal of an older file of that name, cut half way.
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='older' where MC='marker'")));
    ASSERT_TRUE(copy_database_file(database_file_path(), home_path(QStringLiteral("older.wdb"))));
    ASSERT_TRUE(copy_in_the_middle_of_a_transaction(home_path(QStringLiteral("older.wdb")),
                                                    "update czjl set SZ='newer' where MC='marker'",
                                                    home_path(QStringLiteral("mid.wdb"))));
    const QByteArray stale = read_file(home_path(QStringLiteral("mid.wdb-journal")));
    write_file(target + QStringLiteral("-journal"), stale);
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='in backup' where MC='marker'")));

    g_operator_rights = QStringLiteral("#1101=1#1111=1#");
    ASSERT_TRUE(backup_database_file(target));
    const QString text = prompts->last_text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("备份成功！\r\n\r\n备份文件旁原有同名的日志文件"))) << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("-journal")));
    const QStringList aside = QDir(home_path(QStringLiteral("bak"))).entryList({QStringLiteral("x.wak-journal.*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(text.contains(aside.first())) << text.toStdString();
    EXPECT_EQ(read_file(home_path(QStringLiteral("bak/") + aside.first())), stale);

    restore_from(target);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功！"));
    EXPECT_EQ(marker_in(database_file_path()), QStringLiteral("in backup"));
}

// An upgrade journal the program did not write (another form, or one that
// names the database, which no upgrade places) is moved aside and said, and
// nothing is put in place after it.
TEST_F(RestoreTest, an_upgrade_journal_the_program_did_not_write_is_set_aside_unacted_on)
{
    g_database.close();
    const QByteArray before = read_file(database_file_path());
    const QString staged = database_file_path() + QStringLiteral(".upgrade-new");
    const QByteArray other_form = "KORVEL-UPGRADE 1\nqz_data.wdb\nEND\n";
    ASSERT_TRUE(write_upgrade_journal({QStringLiteral("qz_data.wdb")}));
    const QByteArray naming_the_database = read_file(upgrade_journal_path());
    for (const QByteArray& journal : {other_form, naming_the_database}) {
        SCOPED_TRACE(journal.left(40).toStdString());
        prompts->shown.clear();
        for (const QString& name : QDir(program_folder()).entryList({QStringLiteral("upgrade.journal*")}, QDir::Files))
            QFile::remove(program_path(name));
        write_file(staged, "staged, not a database");
        write_file(upgrade_journal_path(), journal);

        EXPECT_EQ(finish_interrupted_upgrade(), UnfinishedUpgrade::None);
        ASSERT_EQ(prompts->texts().size(), 1);
        EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("程序文件夹里的 upgrade.journal 不是本程序的升级写下的，没有按它替换任何文件。")))
            << prompts->last_text().toStdString();
        EXPECT_EQ(read_file(database_file_path()), before);
        EXPECT_FALSE(QFileInfo::exists(upgrade_journal_path()));
        const QStringList aside = QDir(program_folder()).entryList({QStringLiteral("upgrade.journal.*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(read_file(program_path(aside.first())), journal);
        EXPECT_TRUE(prompts->last_text().contains(aside.first()));
    }
    QFile::remove(staged);
}

// A backup in write-ahead-log mode whose log SQLite takes nothing from (its
// first frame damaged) is restored as the file itself, and the note says so
// rather than that the log's changes came with it.
TEST_F(RestoreTest, a_log_sqlite_takes_nothing_from_is_not_said_to_be_restored_with_the_backup)
{
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("chosen"))));
    const QString backup = home_path(QStringLiteral("chosen/wal.wak"));
    ASSERT_TRUE(copy_shipped_database(backup));
    ASSERT_TRUE(execute_on_own_connection(backup, QStringLiteral("insert into czjl (MC, SZ) values ('marker', 'in file')")));
    ASSERT_TRUE(commit_into_write_ahead_log(backup, "update czjl set SZ='in the log' where MC='marker'"));
    QByteArray log = read_file(backup + QStringLiteral("-wal"));
    log[32 + 16] = char(log[32 + 16] ^ 0x01);
    write_file(backup + QStringLiteral("-wal"), log);

    restore_from(backup);
    const QString text = prompts->last_text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("恢复成功！"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("中没有SQLite可以读入的修改，恢复的是备份文件本身"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("已一起恢复"))) << text.toStdString();
    EXPECT_EQ(marker_in(database_file_path()), QStringLiteral("in file"));
}

// A FIFO made for a test: whatever opens it to read and waits for a writer
// is let go (reads nothing) once the test has waited long enough, so that a
// road that blocks on it fails the test instead of hanging it.
class Fifo {
public:
    explicit Fifo(const QString& path) : path_(path)
    {
        made_ = ::mkfifo(QFile::encodeName(path).constData(), 0666) == 0;
        guard_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (done_cv_.wait_for(lock, std::chrono::seconds(30), [this] { return done_; }))
                return;
            while (!done_) {
                blocked_ = true;
                const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
                done_cv_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; });
            }
        });
    }
    ~Fifo()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        guard_.join();
        QFile::remove(path_);
    }
    bool made() const { return made_; }
    // Something waited on it until the guard let it go.
    bool blocked() const { return blocked_; }

private:
    QString path_;
    bool made_ = false;
    std::atomic<bool> blocked_{false};
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread guard_;
};

// A FIFO picked as the backup, or lying beside the backup: refused at once
// with its name, nothing read from it, the program going on with its file.
TEST_F(RestoreTest, a_fifo_picked_as_a_backup_or_beside_it_is_refused_with_its_name)
{
    const QString backup = home_path(QStringLiteral("good.wak"));
    ASSERT_TRUE(copy_database_file(database_file_path(), backup));
    const QByteArray before = read_file(database_file_path());
    for (const QString& fifo_path :
         {home_path(QStringLiteral("pipe.wak")), backup + QStringLiteral("-journal"), backup + QStringLiteral("-wal")}) {
        SCOPED_TRACE(fifo_path.toStdString());
        const Fifo fifo(fifo_path);
        ASSERT_TRUE(fifo.made());
        restore_from(fifo_path.endsWith(QLatin1String(".wak")) ? fifo_path : backup);
        EXPECT_FALSE(fifo.blocked());
        EXPECT_EQ(prompts->last_text(), irregular_file_message(fifo_path));
        EXPECT_TRUE(prompts->last_text().contains(QDir::toNativeSeparators(fifo_path)));
    }
    EXPECT_FALSE(ended.has_value());
    EXPECT_TRUE(g_database.is_open());
    EXPECT_EQ(read_file(database_file_path()), before);
}

// A FIFO beside the database: the start is refused at once with its name,
// and holds nothing another start would wait for.
TEST_F(RestoreTest, a_fifo_beside_the_database_refuses_the_start_at_once_and_holds_no_lock)
{
    g_database.close();
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString fifo_path = database_file_path() + QLatin1String(suffix);
        SCOPED_TRACE(fifo_path.toStdString());
        const Fifo fifo(fifo_path);
        ASSERT_TRUE(fifo.made());
        EXPECT_FALSE(open_system_database());
        EXPECT_FALSE(fifo.blocked());
        EXPECT_EQ(prompts->last_text(), irregular_file_message(fifo_path));
        EXPECT_FALSE(g_database.is_open());
        FileLock another_start(database_start_lock_path());
        EXPECT_TRUE(another_start.try_exclusive());
    }
}

TEST_F(RestoreTest, unusable_files_are_refused_and_the_program_goes_on)
{
    const QString other_build = home_path(QStringLiteral("other.wak"));
    ASSERT_TRUE(copy_shipped_database(other_build));
    ASSERT_TRUE(execute_on_own_connection(other_build, QStringLiteral("update xt set build='10.1119'")));
    const QString text_file = home_path(QStringLiteral("notes.wak"));
    write_file(text_file, QByteArray(4096, 'x'));
    const QString truncated = home_path(QStringLiteral("cut.wak"));
    write_file(truncated, read_file(database_file_path()).left(3000));
    // An index out of step with its table: quick_check passes, integrity_check
    // does not.
    const QString out_of_step = home_path(QStringLiteral("index.wak"));
    ASSERT_TRUE(copy_database_file(database_file_path(), out_of_step));
    ASSERT_TRUE(run_sql(out_of_step, "insert into czjl (MC, RQ, DJID) values ('row', '2026-03-01', '7');"
                                     "PRAGMA writable_schema=ON;"
                                     "update sqlite_master set sql='CREATE INDEX czjl_RQ ON czjl(DJID)' where name='czjl_RQ'"));
    ASSERT_EQ(check_database_file(out_of_step), DatabaseFileCheck::Ok);

    const QByteArray before = read_file(database_file_path());
    const struct {
        QString file;
        QString message;
    } cases[] = {
        {other_build, QStringLiteral("数据库版本错误！")},
        {text_file, QStringLiteral("数据库错误！")},
        {truncated, QStringLiteral("数据库错误！")},
        {out_of_step, QStringLiteral("数据库错误！")},
    };
    for (const auto& c : cases) {
        restore_from(c.file);
        EXPECT_EQ(prompts->last_text(), c.message) << c.file.toStdString();
    }
    EXPECT_FALSE(ended.has_value());
    EXPECT_TRUE(g_database.is_open());
    EXPECT_EQ(read_file(database_file_path()), before);
    EXPECT_EQ(marker_in(database_file_path()), QStringLiteral("current"));
}

TEST_F(RestoreTest, hostile_files_are_refused_and_leave_the_program_folder_as_it_was)
{
    // A database holding an xt row of the right build and nothing else of the
    // program; another program's database that happens to have one too.
    const QString only_xt = home_path(QStringLiteral("chosen/only_xt.wak"));
    const QString foreign = home_path(QStringLiteral("chosen/foreign.wak"));
    QDir().mkpath(home_path(QStringLiteral("chosen")));
    for (const QString& path : {only_xt, foreign}) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "create table xt (XTBB text, build text, YXRQ text);"
                                   "insert into xt values ('x', '10.1118', '')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        if (path == foreign)
            ASSERT_EQ(sqlite3_exec(db, "create table invoices (id integer primary key, total numeric);"
                                       "create table ygsj (ID integer primary key, MC text)",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
        sqlite3_close(db);
    }
    const auto before = folder_snapshot(home_path());
    for (const QString& file : {only_xt, foreign}) {
        restore_from(file);
        EXPECT_EQ(prompts->last_text(), QStringLiteral("数据库错误！")) << file.toStdString();
    }
    EXPECT_FALSE(ended.has_value());
    EXPECT_TRUE(g_database.is_open());
    EXPECT_EQ(folder_snapshot(home_path()), before);
}

TEST_F(RestoreTest, backup_in_wal_mode_restores_in_the_program_journal_mode)
{
    const QString backup = home_path(QStringLiteral("chosen/wal.wak"));
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("chosen"))));
    ASSERT_TRUE(copy_shipped_database(backup));
    {
        Connection db;
        ASSERT_TRUE(db.open(backup));
        ASSERT_TRUE(db.execute(QStringLiteral("pragma journal_mode=WAL")));
        ASSERT_TRUE(db.execute(QStringLiteral("insert into czjl (MC, SZ) values ('marker', 'from wal')")));
    }
    ASSERT_EQ(journal_mode_of(backup), QStringLiteral("wal"));
    const auto chosen_before = folder_snapshot(home_path(QStringLiteral("chosen")));

    restore_from(backup);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功！"));
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(marker_in(database_file_path()), QStringLiteral("from wal"));
    EXPECT_EQ(journal_mode_of(database_file_path()), QStringLiteral("delete"));
    EXPECT_EQ(QDir(program_folder()).entryList({QStringLiteral("qz_data.wdb*")}, QDir::Files),
              QStringList{QStringLiteral("qz_data.wdb")});
    // The chosen backup is read, not changed: no -wal or -shm beside it.
    EXPECT_EQ(folder_snapshot(home_path(QStringLiteral("chosen"))), chosen_before);
}

TEST_F(RestoreTest, backup_restores_its_own_log_only_or_is_refused_saying_why)
{
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("chosen"))));
    // A backup in write-ahead-log mode whose last commit is in its -wal only;
    // the same with a header that says rollback mode and the -wal beside it.
    const QString in_wal_mode = home_path(QStringLiteral("chosen/wal.wak"));
    const QString log_beside = home_path(QStringLiteral("chosen/beside.wak"));
    for (const QString& backup : {in_wal_mode, log_beside}) {
        ASSERT_TRUE(copy_shipped_database(backup));
        ASSERT_TRUE(commit_into_write_ahead_log(backup, "insert into czjl (MC, SZ) values ('marker', 'in the log')"));
        // Read alone, the file lacks the row: nothing reads it that way.
        EXPECT_EQ(check_database_file(backup), DatabaseFileCheck::NotDatabase);
    }
    write_at(log_beside, 18, QByteArray("\x01\x01", 2));
    // A backup in write-ahead-log mode with its -wal and a -journal whose
    // header fits it (written while it was in rollback mode).
    const QString both = home_path(QStringLiteral("chosen/both.wak"));
    ASSERT_TRUE(copy_shipped_database(both));
    ASSERT_TRUE(copy_in_the_middle_of_a_transaction(both, kHalfWrittenMarker, home_path(QStringLiteral("mid.wdb"))));
    write_at(both, 18, QByteArray("\x02\x02", 2));
    ASSERT_TRUE(commit_into_write_ahead_log(both, "insert into czjl (MC, SZ) values ('marker', 'in the log')"));
    write_file(both + QStringLiteral("-journal"), read_file(home_path(QStringLiteral("mid.wdb-journal"))));
    // The log of a backup in write-ahead-log mode that is no log (a folder in
    // its place): refused with its name.
    const QString unreadable = home_path(QStringLiteral("chosen/unreadable.wak"));
    ASSERT_TRUE(copy_shipped_database(unreadable));
    ASSERT_TRUE(commit_into_write_ahead_log(unreadable, "insert into czjl (MC, SZ) values ('marker', 'in the log')"));
    ASSERT_TRUE(QFile::remove(unreadable + QStringLiteral("-wal")));
    ASSERT_TRUE(QDir().mkpath(unreadable + QStringLiteral("-wal")));
    const auto chosen_before = folder_snapshot(home_path(QStringLiteral("chosen")));

    const QByteArray before = read_file(database_file_path());
    restore_from(unreadable);
    EXPECT_EQ(prompts->last_text(), irregular_file_message(unreadable + QStringLiteral("-wal")));
    EXPECT_FALSE(ended.has_value());
    EXPECT_TRUE(g_database.is_open());
    EXPECT_EQ(read_file(database_file_path()), before);

    // The backup in write-ahead-log mode is restored with its log; the one in
    // rollback mode restores only itself, and the log beside it is named.
    const struct {
        QString backup;
        QString note;
        QString marker;
    } cases[] = {
        {in_wal_mode, QStringLiteral("备份以WAL模式写成，它旁边的日志文件 wal.wak-wal 中的修改已一起恢复。"),
         QStringLiteral("in the log")},
        {log_beside, QStringLiteral("备份旁的日志文件 beside.wak-wal 不属于这个备份（备份不是WAL模式），没有写进恢复的数据库。"),
         QStringLiteral("<none>")},
        {both,
         QStringLiteral("备份以WAL模式写成，它旁边的日志文件 both.wak-wal 中的修改已一起恢复。\r\n\r\n"
                        "备份旁的日志文件 both.wak-journal 不属于这个备份（备份以WAL模式写成，不用这种日志），没有按它撤销任何修改。"),
         QStringLiteral("in the log")},
    };
    for (const auto& [backup, note, marker] : cases) {
        SCOPED_TRACE(backup.toStdString());
        ended.reset();
        if (!g_database.is_open())
            ASSERT_TRUE(open_system_database());
        restore_from(backup);
        EXPECT_EQ(prompts->last_text(),
                  QStringLiteral("恢复成功！\r\n\r\n") + note + QStringLiteral("\r\n\r\n备份文件和它旁边的日志都没有改动。"));
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(marker_in(database_file_path()), marker);
        EXPECT_EQ(journal_mode_of(database_file_path()), QStringLiteral("delete"));
        EXPECT_EQ(check_database_file(database_file_path()), DatabaseFileCheck::Ok);
        EXPECT_EQ(QDir(program_folder()).entryList({QStringLiteral("qz_data.wdb*")}, QDir::Files),
                  QStringList{QStringLiteral("qz_data.wdb")});
        release_database_use_lock();
        ASSERT_TRUE(copy_shipped_database(database_file_path()));
    }
    // The chosen backups are read, not changed.
    EXPECT_EQ(folder_snapshot(home_path(QStringLiteral("chosen"))), chosen_before);
}

TEST_F(RestoreTest, database_of_the_older_program_restores_with_the_shipped_password)
{
    const QString backup = home_path(QStringLiteral("good.wak"));
    ASSERT_TRUE(copy_database_file(database_file_path(), backup));
    // The older program's databases have neither settings row.
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from sysinfo where BH in ('9997_90', '9997_91')")));
    restore_from(backup);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功！"));
    EXPECT_EQ(ended, 0);
}

// A prompt answerer whose message boxes let the event loop run, as a real
// modal box does, until what the test waits for has had its chance: the
// condition that settled gives when a box opens.
class ModalMessages : public PromptBackend {
public:
    ModalMessages(std::shared_ptr<ScriptedPrompts> inner, std::function<std::function<bool()>()> settled)
        : inner_(std::move(inner)), settled_(std::move(settled))
    {
    }
    PromptAnswer ask(const PromptRequest& request, QWidget* parent) override
    {
        const PromptAnswer answer = inner_->ask(request, parent);
        if (request.kind == PromptKind::Message)
            EXPECT_TRUE(QTest::qWaitFor(settled_(), 30000)) << request.text.toStdString();
        return answer;
    }

private:
    std::shared_ptr<ScriptedPrompts> inner_;
    std::function<std::function<bool()>()> settled_;
};

TEST_F(RestoreTest, running_notice_marquee_queries_nothing_once_the_database_closes)
{
    const QString backup = home_path(QStringLiteral("good.wak"));
    ASSERT_TRUE(copy_database_file(database_file_path(), backup));
    g_operator_id = QStringLiteral("1");
    g_notice_queue.clear();
    g_operator_rights = full_rights_text();
    QPointer<MainWindow> main = new MainWindow;  // restores through the real dispatcher
    // The text is about to leave the frame: the next step reloads the notices.
    main->marquee()->label()->move(0, -main->marquee()->label()->height());
    ASSERT_TRUE(main->marquee()->timer()->isActive());
    // From now on the marquee has had its chance once its timer has stopped or ticked.
    QPointer<QTimer> timer = main->marquee()->timer();
    int ticks = 0;
    QObject counting;  // ends the count with the test
    QObject::connect(timer, &QTimer::timeout, &counting, [&ticks] { ++ticks; });
    const auto marquee_had_its_chance = [&] {
        return std::function<bool()>([&, from = ticks] { return !timer || !timer->isActive() || ticks > from; });
    };
    set_prompt_backend(std::make_shared<ModalMessages>(prompts, marquee_had_its_chance));

    restore_from(backup);
    ASSERT_TRUE(QTest::qWaitFor(marquee_had_its_chance(), 30000));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功！"));
    EXPECT_EQ(ended, 0);
    flush_deletes();
    EXPECT_TRUE(main.isNull());
    set_prompt_backend(prompts);
}

TEST_F(RestoreTest, failed_restore_starts_the_marquee_again)
{
    g_operator_id = QStringLiteral("1");
    NoticeMarquee marquee;
    const QString backup = home_path(QStringLiteral("good.wak"));
    ASSERT_TRUE(copy_database_file(database_file_path(), backup));
    // The staged copy cannot be written: the disk has no room for it.
    set_disk_free_bytes_for_tests(4096);
    bool stopped_while_closed = false;
    const int id = g_database.add_state_listener([&](bool open) {
        if (!open)
            stopped_while_closed = !marquee.timer()->isActive();
    });
    restore_from(backup);
    set_disk_free_bytes_for_tests(-1);
    g_database.remove_state_listener(id);
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("磁盘空间不足"))) << prompts->last_text().toStdString();
    EXPECT_TRUE(g_database.is_open());
    EXPECT_TRUE(stopped_while_closed);
    EXPECT_TRUE(marquee.timer()->isActive());
}

TEST_F(RestoreTest, an_operator_without_the_right_is_refused_before_any_question)
{
    g_operator_rights = QStringLiteral("#1101=1#1111=0#");
    confirm_restore_with_password();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("您无权操作此模块！")});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(RestoreTest, wrong_or_cancelled_password_restores_nothing)
{
    prompts->accept();
    prompts->accept(QStringLiteral("948"));
    confirm_restore_with_password();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复不成功，密码错误！"));
    EXPECT_EQ(prompts->shown.back().title, QStringLiteral("恢复失败"));

    prompts->accept();
    prompts->reject();
    confirm_restore_with_password();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复不成功，密码错误！"));

    prompts->reject();  // not now
    confirm_restore_with_password();
    EXPECT_TRUE(opened.isEmpty());

    // The password is the shop's setting.
    ASSERT_TRUE(g_database.execute(QStringLiteral("update sysinfo set SZ='s3cret' where BH='9997_90'")));
    prompts->accept();
    prompts->accept(QStringLiteral("947"));
    confirm_restore_with_password();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复不成功，密码错误！"));
    prompts->accept();
    prompts->accept(QStringLiteral("s3cret"));
    prompts->reject();  // no file chosen
    confirm_restore_with_password();
    EXPECT_EQ(opened, QStringList{QStringLiteral("1111")});
    EXPECT_TRUE(g_database.is_open());
    EXPECT_FALSE(ended.has_value());
}

class TemplateArchiveTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        g_operator_rights = full_rights_text();
    }

    QString report(const QString& name = QString()) { return home_path(QStringLiteral("RePort/") + name); }
    static QByteArray template_bytes(const QString& id)
    {
        RecordSet rs;
        return rs.open(QStringLiteral("select BZ from dylb where ID=?"), {id}) && rs.next()
                   ? rs.bytes(QStringLiteral("BZ"))
                   : QByteArray();
    }
};

TEST_F(TemplateArchiveTest, archive_round_trip_restores_the_template_files)
{
    write_file(report(QStringLiteral("维修单.frf")), "repair order");
    write_file(report(QStringLiteral("sub/b.frf")), "nested");
    prompts->accept(home_path(QStringLiteral("print")));
    backup_print_templates();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("备份成功!"));
    ASSERT_TRUE(QFile::exists(home_path(QStringLiteral("print.dyj"))));

    write_file(report(QStringLiteral("维修单.frf")), "changed");
    QFile::remove(report(QStringLiteral("sub/b.frf")));
    prompts->accept(home_path(QStringLiteral("print.dyj")));
    restore_print_templates();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功"));
    EXPECT_EQ(read_file(report(QStringLiteral("维修单.frf"))), "repair order");
    EXPECT_EQ(read_file(report(QStringLiteral("sub/b.frf"))), "nested");

    // An archive chosen under a name without the extension is read as chosen.
    ASSERT_TRUE(QFile::rename(home_path(QStringLiteral("print.dyj")), home_path(QStringLiteral("print"))));
    write_file(report(QStringLiteral("维修单.frf")), "changed again");
    prompts->accept(home_path(QStringLiteral("print")));
    restore_print_templates();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功"));
    EXPECT_EQ(read_file(report(QStringLiteral("维修单.frf"))), "repair order");
}

// Each entry's local header says what the central directory says of it
// (version, flags, method, CRC, sizes, name), and neither holds ZIP64 fields
// that the sizes do not need: 7-Zip reports any difference as a damaged header.
TEST_F(TemplateArchiveTest, archive_headers_agree_with_the_central_directory)
{
    write_file(report(QStringLiteral("维修单.frf")), QByteArray(70000, 'r'));
    write_file(report(QStringLiteral("sub/b.frf")), "nested");
    write_file(report(QStringLiteral("empty.frf")), QByteArray());
    prompts->accept(home_path(QStringLiteral("print.dyj")));
    backup_print_templates();
    ASSERT_EQ(prompts->last_text(), QStringLiteral("备份成功!"));
    const QByteArray zip = read_file(home_path(QStringLiteral("print.dyj")));
    const auto u16 = [&](qsizetype at) { return quint32(quint8(zip[at])) | quint32(quint8(zip[at + 1])) << 8; };
    const auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    const auto has_zip64 = [&](qsizetype at, quint32 length) {
        for (qsizetype p = at; p + 4 <= at + qsizetype(length); p += 4 + u16(p + 2))
            if (u16(p) == 0x0001)
                return true;
        return false;
    };
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    ASSERT_GE(end, 0);
    const quint32 count = u16(end + 10);
    qsizetype central = u32(end + 16);
    EXPECT_EQ(central + qsizetype(u32(end + 12)), end);
    QStringList names;
    qsizetype next_local = 0;
    for (quint32 i = 0; i < count; ++i) {
        ASSERT_EQ(u32(central), 0x02014b50u);
        const qsizetype local = u32(central + 42);
        EXPECT_EQ(local, next_local) << "entries follow each other";
        ASSERT_EQ(u32(local), 0x04034b50u);
        const QByteArray name = zip.mid(central + 46, u16(central + 28));
        names << QString::fromLatin1(name);
        EXPECT_EQ(u16(local + 4), u16(central + 6)) << name.constData();    // version needed
        EXPECT_EQ(u16(local + 6), u16(central + 8)) << name.constData();    // flags
        EXPECT_EQ(u16(local + 6) & 8u, 0u) << name.constData();             // sizes in the header itself
        EXPECT_EQ(u16(local + 8), u16(central + 10)) << name.constData();   // method
        EXPECT_EQ(u32(local + 14), u32(central + 16)) << name.constData();  // CRC
        EXPECT_EQ(u32(local + 18), u32(central + 20)) << name.constData();  // compressed size
        EXPECT_EQ(u32(local + 22), u32(central + 24)) << name.constData();  // size
        EXPECT_NE(u32(central + 20), 0xFFFFFFFFu);
        EXPECT_EQ(zip.mid(local + 30, u16(local + 26)), name);
        EXPECT_FALSE(has_zip64(local + 30 + u16(local + 26), u16(local + 28))) << name.constData();
        EXPECT_FALSE(has_zip64(central + 46 + u16(central + 28), u16(central + 30))) << name.constData();
        next_local = local + 30 + u16(local + 26) + u16(local + 28) + u32(central + 20);
        central += 46 + u16(central + 28) + u16(central + 30) + u16(central + 32);
    }
    EXPECT_EQ(next_local, qsizetype(u32(end + 16)));
    EXPECT_GE(names.size(), 3);

    // It still reads back whole.
    QFile::remove(report(QStringLiteral("sub/b.frf")));
    prompts->accept(home_path(QStringLiteral("print.dyj")));
    restore_print_templates();
    EXPECT_EQ(read_file(report(QStringLiteral("sub/b.frf"))), "nested");
    EXPECT_EQ(read_file(report(QStringLiteral("维修单.frf"))), QByteArray(70000, 'r'));
}

TEST_F(TemplateArchiveTest, archive_commands_need_their_rights)
{
    // The boxes of the database backup and restore; the staff commission box
    // (1151) and a code no box sets (1161) no longer decide.
    g_operator_rights = QStringLiteral("#1101=0#1111=0#1151=1#1161=1#");
    backup_print_templates();
    restore_print_templates();
    EXPECT_EQ(prompts->texts(), QStringList(2, QStringLiteral("您无权操作此模块！")));
}

// The templates are replaced only for an operator who still holds the right
// when the archive has been chosen.
TEST_F(TemplateArchiveTest, templates_stay_when_the_right_was_taken_away_meanwhile)
{
    write_file(report(QStringLiteral("维修单.frf")), "repair order");
    prompts->accept(home_path(QStringLiteral("print.dyj")));
    backup_print_templates();
    write_file(report(QStringLiteral("维修单.frf")), "changed");
    g_operator_id = add_operator(QStringLiteral("张三"), QStringLiteral("a"), QStringLiteral("真"), QStringLiteral("假"),
                                 QString(), QStringLiteral("#1101=1#1111=1#"));
    g_operator_rights = QStringLiteral("#1101=1#1111=1#");
    // Another computer takes the right away; this one still has it from the login.
    ASSERT_TRUE(g_database.execute(QStringLiteral("update ygsj set QX='#1101=1#1111=0#' where ID=?"), {g_operator_id}));
    start_operator_guard();
    prompts->accept(home_path(QStringLiteral("print.dyj")));
    restore_print_templates();
    // The way back to the login runs from the event loop: wait for it.
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginWindow::instance() != nullptr; }, 30000));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("当前操作员的权限已被修改，请重新登录！"));
    EXPECT_EQ(read_file(report(QStringLiteral("维修单.frf"))), "changed");
    stop_operator_guard();
}

TEST_F(TemplateArchiveTest, archive_that_cannot_be_written_fails)
{
    prompts->accept(home_path(QStringLiteral("missing-folder/print.dyj")));
    backup_print_templates();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请关闭系统重试"));
    EXPECT_EQ(prompts->shown.back().title, QStringLiteral("备份失败"));
    EXPECT_FALSE(QFile::exists(home_path(QStringLiteral("missing-folder/print.dyj"))));
}

// The prints read the templates stored in dylb: the archive holds those, and a
// restore puts them back where the prints read them.
TEST_F(TemplateArchiveTest, a_restore_brings_back_the_stored_templates_the_backup_held)
{
    set_print_template_check([](const QByteArray& bytes) { return bytes.startsWith("KVFRF"); });
    const QString id = query_text(QStringLiteral("select min(ID) from dylb where length(BZ) > 0"));
    const QString file = query_text(QStringLiteral("select WJM from dylb where ID=?"), {id});
    const QByteArray stored = template_bytes(id);
    ASSERT_TRUE(stored.startsWith("KVFRF"));
    ASSERT_FALSE(QFile::exists(report(file)));  // no working copy: the stored one is backed up

    prompts->accept(home_path(QStringLiteral("print.dyj")));
    backup_print_templates();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("备份成功!"));
    QStringList entries;
    ASSERT_TRUE(list_zip_entries(home_path(QStringLiteral("print.dyj")), entries));
    EXPECT_TRUE(entries.contains(file)) << entries.join(' ').toStdString();

    // The designer changes the template afterwards; the restore brings the backup's back.
    ASSERT_TRUE(g_database.execute(QStringLiteral("update dylb set BZ=? where ID=?"),
                                   {QByteArray("KVFRF changed"), id}));
    prompts->accept(home_path(QStringLiteral("print.dyj")));
    restore_print_templates();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功"));
    EXPECT_EQ(template_bytes(id), stored);

    // An archive without a template the prints use says so.
    const QString other = home_path(QStringLiteral("other.dyj"));
    write_stored_zip(other, {{QStringLiteral("维修单.frf"), "template"}});
    prompts->accept(other);
    restore_print_templates();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功，但备份中没有打印使用的模板，打印不变。"));
    EXPECT_EQ(template_bytes(id), stored);
    set_print_template_check({});
}

// A template of the archive that cannot be taken in (a damaged entry, an empty
// one) keeps the stored one and is named with its cause; the rest is restored,
// and the box never says the restore succeeded.
TEST_F(TemplateArchiveTest, a_restore_that_leaves_out_a_damaged_template_names_it_and_why)
{
    set_print_template_check([](const QByteArray& bytes) { return bytes.startsWith("KVFRF"); });
    const QStringList ids = query_rows(QStringLiteral("select ID from dylb where length(BZ) > 0 order by ID limit 3"));
    ASSERT_EQ(ids.size(), 3);
    QStringList files, names;
    for (const QString& id : ids) {
        files << query_text(QStringLiteral("select WJM from dylb where ID=?"), {id});
        names << query_text(QStringLiteral("select MC from dylb where ID=?"), {id});
    }
    const QByteArray second = template_bytes(ids[1]), third = template_bytes(ids[2]);
    const QString zip = home_path(QStringLiteral("damaged.dyj"));
    write_stored_zip(zip, {{files[0], "KVFRF restored"}, {files[1], "KVFRX cut off"}, {files[2], ""}});
    prompts->accept(zip);
    restore_print_templates();
    EXPECT_EQ(prompts->last_text(),
              QStringLiteral("恢复未完成：已恢复 1 个模板，以下模板没有恢复，打印仍用原来的模板：\r\n") + files[1]
                  + QStringLiteral("（") + names[1] + QStringLiteral("）：文件已损坏，不是能打印的模板\r\n")
                  + files[2] + QStringLiteral("（") + names[2] + QStringLiteral("）：文件是空的"));
    EXPECT_EQ(prompts->shown.back().title, QStringLiteral("恢复未完成"));
    EXPECT_FALSE(prompts->texts().join(' ').contains(QStringLiteral("恢复成功")));
    EXPECT_EQ(template_bytes(ids[0]), QByteArray("KVFRF restored"));
    EXPECT_EQ(template_bytes(ids[1]), second);
    EXPECT_EQ(template_bytes(ids[2]), third);
    set_print_template_check({});
}

TEST_F(TemplateArchiveTest, archive_with_an_entry_leaving_the_folder_writes_nothing)
{
    const QStringList bad = {QStringLiteral("../x"), QStringLiteral("a/../../x"), QStringLiteral("/tmp/x"),
                             QStringLiteral("a\\x"), QStringLiteral("C:x"), QStringLiteral("link@")};
    for (const QString& name : bad) {
        const QString zip = home_path(QStringLiteral("bad.dyj"));
        QFile::remove(zip);
        write_zip(zip, {QStringLiteral("ok.frf"), name});
        prompts->accept(zip);
        restore_print_templates();
        EXPECT_EQ(prompts->last_text(), QStringLiteral("请关闭系统重试")) << name.toStdString();
        EXPECT_EQ(prompts->shown.back().title, QStringLiteral("恢复失败"));
        EXPECT_FALSE(QFile::exists(report(QStringLiteral("ok.frf")))) << name.toStdString();
        EXPECT_FALSE(QFile::exists(home_path(QStringLiteral("x"))));
        EXPECT_FALSE(QFile::exists(report(QStringLiteral("link"))));
    }
    EXPECT_TRUE(is_safe_entry_name(QStringLiteral("sub/a..b.frf")));
}

TEST_F(TemplateArchiveTest, archive_with_a_bad_last_entry_changes_nothing)
{
    write_file(report(QStringLiteral("a.frf")), "old a");
    write_file(report(QStringLiteral("b.frf")), "old b");
    const QString zip = home_path(QStringLiteral("bad_crc.dyj"));
    write_stored_zip(zip, {{QStringLiteral("a.frf"), "new a"},
                           {QStringLiteral("c.frf"), "new c"},
                           {QStringLiteral("b.frf"), "LAST ENTRY BYTES"}});
    QByteArray bytes = read_file(zip);
    ASSERT_EQ(bytes.count("LAST ENTRY BYTES"), 1);
    bytes.replace("LAST ENTRY BYTES", "LAST ENTRY BYTE!");
    write_file(zip, bytes);

    const auto before = folder_snapshot(home_path());
    prompts->accept(zip);
    restore_print_templates();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请关闭系统重试"));
    EXPECT_EQ(prompts->shown.back().title, QStringLiteral("恢复失败"));
    EXPECT_EQ(folder_snapshot(home_path()), before);
}

TEST_F(TemplateArchiveTest, links_in_the_report_folder_are_never_followed)
{
    write_file(home_path(QStringLiteral("outside/secret.txt")), "keep me");
    ASSERT_TRUE(QDir().mkpath(report()));
    ASSERT_TRUE(QFile::link(home_path(QStringLiteral("outside/secret.txt")), report(QStringLiteral("维修单.frf"))));
    ASSERT_TRUE(QFile::link(home_path(QStringLiteral("outside")), report(QStringLiteral("sub"))));

    // A linked file is replaced by the archive's file.
    const QString zip = home_path(QStringLiteral("print.dyj"));
    write_stored_zip(zip, {{QStringLiteral("维修单.frf"), "template"}});
    prompts->accept(zip);
    restore_print_templates();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功，但备份中没有打印使用的模板，打印不变。"));
    EXPECT_FALSE(QFileInfo(report(QStringLiteral("维修单.frf"))).isSymLink());
    EXPECT_EQ(read_file(report(QStringLiteral("维修单.frf"))), "template");
    EXPECT_EQ(read_file(home_path(QStringLiteral("outside/secret.txt"))), "keep me");

    // A linked sub-folder refuses the archive before any file is replaced.
    QFile::remove(zip);
    write_stored_zip(zip, {{QStringLiteral("维修单.frf"), "second"}, {QStringLiteral("sub/secret.txt"), "written"}});
    const auto before = folder_snapshot(home_path());
    prompts->accept(zip);
    restore_print_templates();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请关闭系统重试"));
    EXPECT_EQ(folder_snapshot(home_path()), before);
}


// ------------------------------------------------------------ faults of the computer

class EnvironmentFaultTest : public SessionTest {
protected:
    void TearDown() override
    {
        set_disk_free_bytes_for_tests(-1);
        ::chmod(QFile::encodeName(home_path()).constData(), 0700);
        SessionTest::TearDown();
    }
    // The login window's start-up, as at the start of the program.
    void start_login()
    {
        g_database.close();
        (new LoginWindow)->connect_system_database();
    }
    void expect_one_box_and_no_login(const QString& text)
    {
        EXPECT_EQ(prompts->texts(), QStringList{text});
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(MainWindow::instance(), nullptr);
        EXPECT_FALSE(g_database.is_open());
    }
    QString database() const { return resolved_database_path(); }
    // The database's file may grow no further on this connection: a disk
    // that has run out of room.
    static bool the_file_grows_no_further()
    {
        RecordSet rs;
        if (!rs.open(QStringLiteral("PRAGMA page_count")) || !rs.next())
            return false;
        const QString pages = rs.text(0);
        rs.close();
        return rs.open(QStringLiteral("PRAGMA max_page_count=") + pages) && rs.next();
    }
};

// Said at login, before anything is written: no lock file, no journal, no
// log row; the program ends.
TEST_F(EnvironmentFaultTest, a_read_only_database_file_or_folder_is_said_at_login_and_nothing_is_written)
{
    const QByteArray home = QFile::encodeName(home_path());
    const QByteArray file = QFile::encodeName(database_file_path());
    const struct {
        const char* what;
        mode_t folder_mode;
        mode_t file_mode;
        QString message;
    } cases[] = {
        {"read-only file", 0777, 0444, read_only_database_message(database())},
        {"read-only folder", 0555, 0666, read_only_folder_message(QFileInfo(database()).absolutePath())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts->shown.clear();
        ended.reset();
        g_database.close();
        const QMap<QString, QByteArray> before = folder_snapshot(home_path());
        ASSERT_EQ(::chmod(home.constData(), c.folder_mode), 0);
        ASSERT_EQ(::chmod(file.constData(), c.file_mode), 0);
        {
            AsOrdinaryUser user;
            ASSERT_TRUE(user.ok());
            start_login();
        }
        ASSERT_EQ(::chmod(home.constData(), 0700), 0);
        ASSERT_EQ(::chmod(file.constData(), 0644), 0);
        expect_one_box_and_no_login(c.message);
        EXPECT_TRUE(prompts->last_text().contains(QDir::toNativeSeparators(c.folder_mode == 0555 ? home_path() : database())));
        EXPECT_EQ(folder_snapshot(home_path()), before);
        SessionTest::flush_deletes();
    }
    // The single-copy lock could not be taken there either: the folder's
    // message says so.
    EXPECT_TRUE(cases[1].message.contains(QStringLiteral("防止重复运行的锁文件")));
}

TEST_F(EnvironmentFaultTest, a_damaged_database_is_said_at_login_and_takes_no_write)
{
    ASSERT_TRUE(fill_log(g_database));
    g_database.close();
    const qint64 page = leaf_page_of(database_file_path(), QStringLiteral("czjl_DJID"));
    ASSERT_GT(page, 1);
    write_at(database_file_path(), (page - 1) * kPageSize + 8, QByteArray(kPageSize - 8, '\x5a'));
    const QMap<QString, QByteArray> before = folder_snapshot(home_path());
    start_login();
    expect_one_box_and_no_login(damaged_database_message(database()));
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("备份")));
    // The shared lock beside the file is all there is new.
    QMap<QString, QByteArray> after = folder_snapshot(home_path());
    after.remove(QStringLiteral("qz_data.lck"));
    EXPECT_EQ(after, before);
}

// The disk is full: the save says so with the file and the room needed, the
// form keeps what was typed, and nothing is written.
TEST_F(EnvironmentFaultTest, a_save_on_a_full_disk_says_so_and_writes_nothing)
{
    const QString rows = query_text(QStringLiteral("select count(*) from czjl"));
    ASSERT_TRUE(the_file_grows_no_further());
    EXPECT_FALSE(run_checked_transaction(QStringLiteral("czjl"), QStringLiteral("数据新增出错啦！"),
                                         [] { return execute_or_show_error(
                                                  QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                                                                 "insert into czjl (MC, SZ) select 'row', printf('%0100d', i) from n"),
                                                  {}, QStringLiteral("czjl"), QStringLiteral("数据新增出错啦！")); }));
    EXPECT_EQ(prompts->texts(), QStringList{disk_full_message(database(), kWriteRoomBytes)});
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("磁盘空间不足：") + QDir::toNativeSeparators(database())));
    EXPECT_FALSE(prompts->last_text().contains(QStringLiteral("disk")));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from czjl")), rows);
}

// A backup, the exit backup and the start-up upgrade on a disk without room
// for the copy: one box each with the room needed, and no file.
TEST_F(EnvironmentFaultTest, backups_and_the_start_up_upgrade_on_a_full_disk_say_how_much_is_needed)
{
    const quint64 size = quint64(QFileInfo(database()).size());
    set_disk_free_bytes_for_tests(4096);
    const QString target = home_path(QStringLiteral("full.wak"));
    EXPECT_FALSE(backup_database_file(target));
    EXPECT_EQ(prompts->texts(), QStringList{disk_full_message(target, size)});
    EXPECT_FALSE(QFileInfo::exists(target));

    prompts->shown.clear();
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("bak"))));
    g_settings[16] = home_path(QStringLiteral("bak"));
    g_exit_choice = 1;
    EXPECT_FALSE(finish_exit());
    // The folder is there: no "备份目录不存在" after the disk's message.
    EXPECT_EQ(prompts->texts(),
              QStringList{disk_full_message(exit_backup_path(g_settings[16], business_day()), size)});
    EXPECT_TRUE(QDir(home_path(QStringLiteral("bak"))).isEmpty());

    prompts->shown.clear();
    g_database.close();
    ASSERT_TRUE(make_older_database(database_file_path()));
    const QMap<QString, QByteArray> before = folder_snapshot(home_path());
    ASSERT_TRUE(g_database.open(database_file_path()));
    // The backup, the journal and the quick search's keys of every order the
    // upgrade of an older file makes: about three times the file.
    const quint64 needed = upgrade_room_needed(g_database, compare_with_shipped_schema(g_database), true);
    EXPECT_GE(needed, 3 * quint64(QFileInfo(database()).size()));
    EXPECT_FALSE(upgrade_system_database());
    g_database.close();
    EXPECT_EQ(prompts->texts(), QStringList{disk_full_message(database(), needed)});
    EXPECT_EQ(folder_snapshot(home_path()), before);
}

// The compact and the start-up upgrade name the room they need, whether the
// check before them finds too little or the disk runs out on the way (the
// file may grow no further): never a write's 1 MB.
TEST_F(EnvironmentFaultTest, the_compact_and_the_upgrade_name_the_room_they_need)
{
    // A file of some size, most of it free pages.
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 20000) "
        "insert into czjl (MC, SZ) select 'row', printf('%0200d', i) from n")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from czjl where ID % 2 = 0")));
    const quint64 size = quint64(QFileInfo(database()).size());
    ASSERT_GT(size, quint64(4) << 20);
    const QByteArray file = read_file(database());
    const quint64 compact = compact_room_needed(g_database);
    // The journal of the whole file and the compacted copy of the pages in use.
    EXPECT_GT(compact, size + size / 4);
    EXPECT_LT(compact, 2 * size + kWriteRoomBytes);
    set_disk_free_bytes_for_tests(qint64(compact) - 1);
    compact_database();
    EXPECT_EQ(prompts->texts(), QStringList{disk_full_message(database(), compact)});
    EXPECT_EQ(read_file(database()), file);

    prompts->shown.clear();
    set_disk_free_bytes_for_tests(-1);
    g_database.close();
    ASSERT_TRUE(make_older_database(database_file_path()));
    ASSERT_TRUE(g_database.open(database_file_path()));
    const quint64 needed = upgrade_room_needed(g_database, compare_with_shipped_schema(g_database), true);
    ASSERT_TRUE(the_file_grows_no_further());
    EXPECT_FALSE(upgrade_system_database());
    EXPECT_EQ(prompts->texts(), QStringList{disk_full_message(database(), needed)});
    EXPECT_FALSE(prompts->last_text().contains(QStringLiteral("至少需要1 MB")));
}

// A backup, a restore and an export where the computer stands in the way: one
// box each that names the file and the cause (the room needed on a full disk,
// the folder that is read-only), and nothing written.
TEST_F(EnvironmentFaultTest, backup_restore_and_export_name_the_file_and_the_cause)
{
    g_operator_rights = QStringLiteral("#1111=1#");
    const quint64 size = quint64(QFileInfo(database()).size());
    const QString kept = home_path(QStringLiteral("kept"));
    const QString backup = kept + QStringLiteral("/good.wak");
    ASSERT_TRUE(QDir().mkpath(kept));
    ASSERT_TRUE(copy_database_file(database_file_path(), backup));
    const QString locked = home_path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    QTableWidget grid(2, 1);
    grid.setItem(0, 0, new QTableWidgetItem(QStringLiteral("名称")));
    grid.setItem(1, 0, new QTableWidgetItem(QStringLiteral("甲")));
    const auto restore = [&] {
        prompts->accept(backup);
        EXPECT_FALSE(restore_database_file());
    };
    const auto in_locked_folder = [&](const std::function<void()>& run) {
        const QByteArray home = QFile::encodeName(home_path());
        ASSERT_EQ(::chmod(home.constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
        {
            AsOrdinaryUser user;
            ASSERT_TRUE(user.ok());
            run();
        }
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0755), 0);
        ASSERT_EQ(::chmod(home.constData(), 0700), 0);
    };

    // Full disk: how much is needed.
    set_disk_free_bytes_for_tests(4096);
    const QString full_target = kept + QStringLiteral("/full.wak");
    EXPECT_FALSE(backup_database_file(full_target));
    EXPECT_EQ(prompts->texts(), QStringList{disk_full_message(full_target, size)});
    prompts->shown.clear();
    restore();
    // The file dialog, then one box.
    EXPECT_EQ(prompts->texts().size(), 2);
    EXPECT_EQ(prompts->last_text(), disk_full_message(database(), quint64(QFileInfo(backup).size())));
    EXPECT_TRUE(g_database.is_open());
    prompts->shown.clear();
    const QString full_export = kept + QStringLiteral("/list.xls");
    prompts->accept(full_export);
    export_grid_to_excel(&grid);
    ASSERT_EQ(prompts->texts().size(), 2);
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("导出失败！磁盘空间不足：") + QDir::toNativeSeparators(full_export)))
        << prompts->last_text().toStdString();
    EXPECT_FALSE(QFileInfo::exists(full_target) || QFileInfo::exists(full_export));
    set_disk_free_bytes_for_tests(-1);

    // A read-only folder: the folder and the file.
    prompts->shown.clear();
    const QString locked_target = locked + QStringLiteral("/x.wak");
    in_locked_folder([&] { EXPECT_FALSE(backup_database_file(locked_target)); });
    ASSERT_EQ(prompts->texts().size(), 1);
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("文件夹是只读的：") + QDir::toNativeSeparators(locked)))
        << prompts->last_text().toStdString();
    EXPECT_TRUE(prompts->last_text().contains(QDir::toNativeSeparators(locked_target)));
    prompts->shown.clear();
    const QString locked_export = locked + QStringLiteral("/list.xls");
    prompts->accept(locked_export);
    in_locked_folder([&] { export_grid_to_excel(&grid); });
    EXPECT_EQ(prompts->texts().size(), 2);
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("导出失败！文件夹是只读的：") + QDir::toNativeSeparators(locked)));
    EXPECT_TRUE(prompts->last_text().contains(QDir::toNativeSeparators(locked_export)));
    EXPECT_TRUE(QDir(locked).entryList(QDir::Files).isEmpty());

    // A restore into the database's own folder made read-only.
    prompts->shown.clear();
    const QByteArray home = QFile::encodeName(home_path());
    ASSERT_EQ(::chmod(home.constData(), 0555), 0);
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.ok());
        restore();
    }
    ASSERT_EQ(::chmod(home.constData(), 0700), 0);
    EXPECT_EQ(prompts->texts().size(), 2);
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("文件夹是只读的：")
                                                    + QDir::toNativeSeparators(QFileInfo(database()).absolutePath())))
        << prompts->texts().join('|').toStdString();
}

// Login on a disk without room for a save: refused as a read-only database
// is, with one box that says how much is needed; nothing is written.
TEST_F(EnvironmentFaultTest, login_on_a_full_disk_is_refused_with_one_box)
{
    set_disk_free_bytes_for_tests(4096);
    const QMap<QString, QByteArray> before = folder_snapshot(home_path());
    start_login();
    expect_one_box_and_no_login(disk_full_message(database(), kWriteRoomBytes));
    EXPECT_EQ(folder_snapshot(home_path()), before);
}

} // namespace
