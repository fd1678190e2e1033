#include "app_frame/backup.h"

#include "app_frame/database.h"
#include "app_frame/datetime.h"
#include "app_frame/environment_faults.h"
#include "app_frame/ini_file.h"
#include "app_frame/instance_lock.h"
#include "app_frame/operation_log.h"
#include "app_frame/operator_guard.h"
#include "app_frame/password.h"
#include "app_frame/program_folder.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/schema_upgrade.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"
#include "app_frame/wait_cursor.h"
#include "app_frame/write_ahead_log.h"
#include "app_frame/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QThread>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Start folder of the shared file dialog; a command that does not set it keeps
// the folder of the previous use.
QString g_dialog_folder;

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}


QString with_default_suffix(const QString& path, const QString& suffix)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QLatin1Char('.') + suffix : path;
}

QString dialog_filter(const QString& name, const QString& suffix)
{
    return name + QStringLiteral("(*.") + suffix + QLatin1Char(')');
}

// The folder the backup command offers: sys.ini [设置] bf, else the program's
// own backup folder, which a backup makes when missing; a restore only looks
// there when it exists.
QString backup_dialog_folder(bool make)
{
    const QString bf = read_ini(g_config_path, QStringLiteral("设置"), QStringLiteral("bf"));
    if (!bf.isEmpty())
        return bf;
    const QString own = program_path(QStringLiteral("backup"));
    if (make)
        QDir().mkpath(own);
    else if (!QFileInfo(own).isDir())
        return QString();
    return own;
}

QString ask_backup_file(bool save, const QString& filter)
{
    const QString title = QString::fromUtf16(save ? kBackupDialogTitle : kRestoreDialogTitle);
    // A start folder given without its closing separator would be offered as
    // the file name when it does not exist.
    QString start = g_dialog_folder;
    // A restore looks first where the backups are made.
    if (start.isEmpty() && !save)
        start = backup_dialog_folder(false);
    if (!start.isEmpty() && !start.endsWith(QLatin1Char('/')))
        start += QLatin1Char('/');
    const QString path = save ? ask_save_file(title, start, filter) : ask_open_file(title, start, filter);
    if (!path.isEmpty())
        g_dialog_folder = QFileInfo(path).absolutePath();
    return path;
}

// The restore password of a database that has no row for it (the shipped value).
const QString kDefaultRestorePassword = QStringLiteral("947");
// Copies are written in the journal mode of the shipped database.
constexpr const char* kJournalModeSql = "PRAGMA journal_mode=DELETE";
// Files read whole (a copy's source, a check) are read page by page, never
// mapped: every mapped page read stays in the program's resident memory, which
// for a large shop would be the whole file, once per connection. Each page is
// read once, so such a connection keeps SQLite's own small page cache, not
// the larger one the program's connections keep for its reports (the check
// runs in up to four of them at once).
constexpr const char* kMapForReadingSql = "PRAGMA mmap_size=0; PRAGMA cache_size=-2000";
// A partial copy needs no journal: an interrupted one is thrown away whole.
// Nor does it wait for the disk while it is written: it goes there in one
// sync, alongside its check, before it takes the target's name.
constexpr const char* kNoJournalSql = "PRAGMA journal_mode=OFF";
constexpr const char* kNoSyncSql = "PRAGMA synchronous=OFF";
const QString kPartialSuffix = QStringLiteral(".part");
const QString kBackupSuffix = QStringLiteral("wak");
const char* const kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

// Journal files of a database that must not be applied to another file put in
// its place.
void remove_journals(const QString& database)
{
    for (const char* suffix : kJournalSuffixes)
        QFile::remove(database + QLatin1String(suffix));
}

bool remove_with_journals(const QString& database)
{
    remove_journals(database);
    return !QFileInfo::exists(database) || QFile::remove(database);
}

// True for a file an interrupted copy may have left: empty, or a database.
bool looks_like_partial_copy(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && (f.size() == 0 || f.read(16) == QByteArray("SQLite format 3", 16));
}

// True for a file nothing has written to for an hour.
bool left_for_a_while(const QString& path)
{
    constexpr qint64 kStaleSeconds = 3600;
    return QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) > kStaleSeconds;
}

// An interrupted copy leaves target + ".part" and its journals. Those of the
// target go whatever they hold; the other backups' partials in the folder
// ("*.wak.part") go when they are databases or empty. False when the target's
// own partial cannot be removed.
bool remove_stale_partials(const QString& target)
{
    const QDir folder = QFileInfo(target).absoluteDir();
    const QString pattern = QStringLiteral("*.") + kBackupSuffix + kPartialSuffix;
    for (const QString& name : folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = folder.filePath(name);
        // Another computer may be writing its backup into the same folder
        // just now: only a partial nothing has written to for a while is stale.
        if (path != target + kPartialSuffix && !left_for_a_while(path))
            continue;
        if (looks_like_partial_copy(path))
            remove_with_journals(path);
    }
    for (const char* suffix : kJournalSuffixes)
        for (const QString& name : folder.entryList({pattern + QLatin1String(suffix)}, QDir::Files | QDir::Hidden))
            if (!QFileInfo::exists(folder.filePath(name.chopped(static_cast<int>(strlen(suffix))))))
                QFile::remove(folder.filePath(name));
    return remove_with_journals(target + kPartialSuffix);
}

// ------------------------------------------------------------ the file check
//
// The quick_check of a copy is split over a few threads, each with its own
// read-only connection on the file. quick_check(TABLE) checks one table and
// its indexes as the whole-file check does, with two omissions: the free list
// (checked only when the table is the schema itself) and the accounting of the
// file's pages (a page no tree nor the free list reaches, a page two trees
// checked apart both claim). The checks of every table plus that of the schema
// (with the free list) plus one pass that accounts for every page of the file
// (dbstat for the trees' pages, the free list read from the file) find what
// the whole-file check finds. A file they cannot be split for (a virtual table,
// auto-vacuum pointer maps, no dbstat) gets the whole-file check.

quint32 big_endian_32(const uchar* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// The first row of a statement is "ok".
bool reports_ok(sqlite3* db, const QByteArray& sql)
{
    sqlite3_stmt* stmt = nullptr;
    bool ok = false;
    if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        ok = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ok") == 0;
    sqlite3_finalize(stmt);
    return ok;
}

// The first column of a one-value statement; fallback when it gives none.
qint64 single_number(sqlite3* db, const QByteArray& sql, qint64 fallback)
{
    sqlite3_stmt* stmt = nullptr;
    qint64 value = fallback;
    if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

bool open_for_check(Connection& db, const QString& path)
{
    return db.open_unchanging(path)
           && sqlite3_exec(db.handle(), kMapForReadingSql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Every page of the file belongs to exactly one tree or the free list (or is
// the lock-byte page, which nothing uses).
bool every_page_accounted_for(sqlite3* db, const QString& path)
{
    const qint64 pages = single_number(db, "PRAGMA page_count", -1);
    const qint64 page_size = single_number(db, "PRAGMA page_size", -1);
    QFile file(path);
    if (pages <= 0 || page_size < 512 || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(100);
    if (header.size() < 100)
        return false;
    const auto* h = reinterpret_cast<const uchar*>(header.constData());
    const qint64 usable = page_size - h[20];
    std::vector<bool> used(static_cast<size_t>(pages) + 1);
    const auto take = [&](qint64 page) {
        if (page < 1 || page > pages || used[static_cast<size_t>(page)])
            return false;
        used[static_cast<size_t>(page)] = true;
        return true;
    };
    const qint64 lock_byte_page = 0x40000000 / page_size + 1;
    if (lock_byte_page <= pages)
        take(lock_byte_page);

    qint64 free_pages = 0;
    for (qint64 trunk = big_endian_32(h + 32); trunk != 0;) {
        if (!take(trunk) || !file.seek((trunk - 1) * page_size))
            return false;
        const QByteArray page = file.read(page_size);
        if (page.size() != page_size)
            return false;
        const auto* t = reinterpret_cast<const uchar*>(page.constData());
        const qint64 leaves = big_endian_32(t + 4);
        if (leaves > usable / 4 - 2)
            return false;
        for (qint64 i = 0; i < leaves; ++i)
            if (!take(big_endian_32(t + 8 + 4 * i)))
                return false;
        free_pages += 1 + leaves;
        trunk = big_endian_32(t);
    }
    if (free_pages != big_endian_32(h + 36))
        return false;

    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "select pageno from dbstat", -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    int rc;
    bool ok = true;
    while (ok && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
        ok = take(sqlite3_column_int64(stmt, 0));
    sqlite3_finalize(stmt);
    return ok && rc == SQLITE_DONE && std::all_of(used.begin() + 1, used.end(), [](bool u) { return u; });
}

// Pages of a tree, estimated from the fan-out along its leftmost path (the
// file is a database that nothing writes; a page that is no tree page ends the
// estimate).
qint64 estimated_tree_pages(QFile& file, qint64 page_size, qint64 root)
{
    qint64 pages = 1;
    for (qint64 page = root, depth = 0; depth < 32 && page > 0; ++depth) {
        QByteArray data;
        if (file.seek((page - 1) * page_size))
            data = file.read(page_size);
        if (data.size() != page_size)
            break;
        const auto* p = reinterpret_cast<const uchar*>(data.constData());
        const qint64 header = page == 1 ? 100 : 0;
        // Interior pages of tables (5) and of indexes (2) only.
        if (p[header] != 2 && p[header] != 5)
            break;
        const qint64 cells = (p[header + 3] << 8) | p[header + 4];
        const qint64 first_cell = (p[header + 12] << 8) | p[header + 13];
        if (cells == 0 || first_cell + 4 > page_size)
            break;
        pages = std::min(pages * (cells + 1), qint64(1) << 40);
        page = big_endian_32(p + first_cell);
    }
    return pages;
}

// The threads of a check: a few, also on a machine (or a process held to
// cores) of two.
size_t check_threads()
{
    return static_cast<size_t>(std::clamp(QThread::idealThreadCount(), 2, 4));
}

// quick_check of the whole file, split as described above when it can be.
bool quick_check_file(const QString& path)
{
    Connection plan;
    QFile file(path);
    if (!open_for_check(plan, path) || !file.open(QIODevice::ReadOnly))
        return false;
    sqlite3* db = plan.handle();
    const QByteArray whole = "PRAGMA quick_check";
    // Pointer maps are pages of their own the accounting does not know.
    if (single_number(db, "PRAGMA auto_vacuum", -1) != 0)
        return reports_ok(db, whole);
    {
        sqlite3_stmt* probe = nullptr;
        const bool have_dbstat =
            sqlite3_prepare_v2(db, "select pageno from dbstat limit 0", -1, &probe, nullptr) == SQLITE_OK;
        sqlite3_finalize(probe);
        if (!have_dbstat)
            return reports_ok(db, whole);
    }

    // The checks, the longest first: a table's takes as long as its trees'
    // pages; dbstat reads a page of the accounting in about a third of that.
    const qint64 page_size = single_number(db, "PRAGMA page_size", 0);
    struct Task {
        QByteArray sql;  // empty: the page accounting
        qint64 size = 0;
    };
    std::vector<Task> tasks{{QByteArray(), single_number(db, "PRAGMA page_count", 0) / 3},
                            {"PRAGMA quick_check(sqlite_master)", 1}};
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db,
                               "select t.name, t.rootpage, i.rootpage from sqlite_master t "
                               "left join sqlite_master i on i.tbl_name = t.name and i.type = 'index' "
                               "where t.type = 'table' order by t.name",
                               -1, &stmt, nullptr)
            != SQLITE_OK)
            return false;
        bool split = true;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QByteArray name(reinterpret_cast<const char*>(sqlite3_column_blob(stmt, 0)), sqlite3_column_bytes(stmt, 0));
            // A virtual table has no tree; its own check belongs to the whole-file one.
            if (sqlite3_column_int64(stmt, 1) <= 0)
                split = false;
            const QByteArray sql = "PRAGMA quick_check(\"" + name.replace('"', "\"\"") + "\")";
            if (tasks.back().sql != sql)
                tasks.push_back({sql, estimated_tree_pages(file, page_size, sqlite3_column_int64(stmt, 1))});
            if (sqlite3_column_type(stmt, 2) != SQLITE_NULL)
                tasks.back().size += estimated_tree_pages(file, page_size, sqlite3_column_int64(stmt, 2));
        }
        sqlite3_finalize(stmt);
        if (!split)
            return reports_ok(db, whole);
    }
    std::stable_sort(tasks.begin(), tasks.end(), [](const Task& a, const Task& b) { return a.size > b.size; });
    plan.close();

    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        Connection own;
        if (!open_for_check(own, path)) {
            failed = true;
            return;
        }
        for (size_t i; !failed && (i = next++) < tasks.size();) {
            const bool ok = tasks[i].sql.isEmpty() ? every_page_accounted_for(own.handle(), path)
                                                   : reports_ok(own.handle(), tasks[i].sql);
            if (!ok)
                failed = true;
        }
    };
    std::vector<std::thread> threads;
    for (size_t i = 1; i < std::min(check_threads(), tasks.size()); ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    return !failed;
}

} // namespace

QStringList database_tables(Connection& db)
{
    QStringList names;
    RecordSet rs(db);
    if (rs.open(QStringLiteral("select name from sqlite_master where type = 'table'")))
        while (rs.next())
            if (!rs.text(0).startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                names << rs.text(0);
    return names;
}

DatabaseFileCheck check_database_file(const QString& path, const QStringList& required_tables)
{
    Connection db;
    if (!db.open_unchanging(path) || !db.table_exists(QStringLiteral("xt")) || !quick_check_file(path))
        return DatabaseFileCheck::NotDatabase;
    const QStringList tables = database_tables(db);
    for (const QString& table : required_tables)
        if (!tables.contains(table, Qt::CaseInsensitive))
            return DatabaseFileCheck::NotDatabase;
    return database_version_ok(db) ? DatabaseFileCheck::Ok : DatabaseFileCheck::WrongVersion;
}

namespace {

// Copies the main file the connection has open to target (created, or
// emptied) byte for byte, a megabyte at a time, read through the
// connection's own handle of it: a handle of the file opened and closed here
// would take every lock of the program on the file with it. False when a
// read or write failed. percent, when given, follows the bytes copied.
bool copy_database_bytes(sqlite3* db, const QString& target, std::atomic<int>* percent)
{
    sqlite3_file* file = nullptr;
    sqlite3_int64 size = 0;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods
        || file->pMethods->xFileSize(file, &size) != SQLITE_OK)
        return false;
    const int to = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (to < 0)
        return false;
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    for (sqlite3_int64 at = 0; ok && at < size;) {
        const int n = static_cast<int>(std::min<sqlite3_int64>(static_cast<sqlite3_int64>(buffer.size()), size - at));
        ok = file->pMethods->xRead(file, buffer.data(), n, at) == SQLITE_OK;
        for (int done = 0; ok && done < n;) {
            const ssize_t w = ::write(to, buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += ok ? static_cast<int>(w) : 0;
        }
        at += n;
        if (percent)
            *percent = static_cast<int>(at * 100 / size);
    }
    return ::close(to) == 0 && ok;
}

// The disk of target says it has less room than the database at source takes.
bool disk_cannot_hold_copy(const QString& source, const QString& target)
{
    const qint64 free = disk_free_bytes(QFileInfo(target).absolutePath());
    return free >= 0 && free < QFileInfo(source).size();
}

} // namespace

bool copy_database_file(const QString& source, const QString& target, CopySource from_kind, QString* error,
                        std::atomic<int>* copied_percent)
{
    // For a logged-in operator, only a road that passed the file gate copies.
    if (!file_writes_allowed())
        return fail(error, QStringLiteral("refused: the copy has not passed the operator's file gate"));
    // Renamed over the file a connection has open, the copy would leave that
    // connection writing to a file that no longer has a name.
    const QFileInfo target_info(target);
    if (target_info.exists() && target_info.canonicalFilePath() == QFileInfo(source).canonicalFilePath())
        return fail(error, QStringLiteral("the target is the database itself: ") + target);
    // A copy the disk cannot hold is not begun.
    if (disk_cannot_hold_copy(source, target))
        return fail(error, QStringLiteral("database or disk is full: ") + target);
    Connection from;
    if (!(from_kind == CopySource::File ? from.open_unchanging(source) : from.open(source, true)))
        return fail(error, from.last_error());
    sqlite3_exec(from.handle(), kMapForReadingSql, nullptr, nullptr, nullptr);
    const QString partial = target + kPartialSuffix;
    if (!remove_stale_partials(target))
        return fail(error, QStringLiteral("cannot remove ") + partial);
    bool ok = false;
    // A live database with a rollback journal is copied as its file while a
    // read transaction holds it (no connection may write the file meanwhile),
    // a megabyte at a time, where SQLite's backup reads and writes a page at
    // a time (4.3 s for a file of 1 GB, against 0.3 s). A file in WAL mode
    // holds commits in its log: SQLite's backup copies them with it.
    bool copied_whole = false;
    if (from_kind == CopySource::Live) {
        RecordSet mode(from);
        const bool rollback_journal = mode.open(QStringLiteral("PRAGMA journal_mode")) && mode.next()
                                      && mode.text(0).compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0;
        mode.close();
        if (rollback_journal && from.execute(QStringLiteral("BEGIN"))) {
            RecordSet held(from);
            if (held.open(QStringLiteral("select count(*) from sqlite_master")) && held.next()) {
                copied_whole = true;
                ok = copy_database_bytes(from.handle(), partial, copied_percent);
            }
            held.close();
            from.execute(QStringLiteral("COMMIT"));
        }
        if (copied_whole && !ok)
            fail(error, QStringLiteral("cannot write ") + partial);
    }
    if (!copied_whole) {
        sqlite3* to = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(partial).constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr)
            != SQLITE_OK) {
            sqlite3_close(to);
            return fail(error, QStringLiteral("cannot create ") + partial);
        }
        sqlite3_busy_timeout(to, kBusyTimeoutMs);
        sqlite3_exec(to, kNoJournalSql, nullptr, nullptr, nullptr);
        sqlite3_exec(to, kNoSyncSql, nullptr, nullptr, nullptr);
        if (sqlite3_backup* b = sqlite3_backup_init(to, "main", from.handle(), "main")) {
            int rc;
            // The connections wait for a writer themselves; a copy that still
            // finds the file busy tries again a few times.
            for (int tries = 0; (rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED; ++tries) {
                if (tries == 5)
                    break;
                sqlite3_sleep(100);
            }
            ok = sqlite3_backup_finish(b) == SQLITE_OK && rc == SQLITE_DONE;
        }
        // A database written in WAL mode is copied with it; the copy takes the
        // program's own mode (and leaves no -wal or -shm).
        ok = ok && sqlite3_exec(to, kJournalModeSql, nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok)
            fail(error, QString::fromUtf8(sqlite3_errmsg(to)));
        sqlite3_close(to);
    }
    from.close();
    if (ok) {
        // The check reads what the sync writes out, each at its own pace.
        bool synced = false;
        std::thread sync([&] { synced = sync_file(partial); });
        const bool checked = check_database_file(partial) == DatabaseFileCheck::Ok;
        sync.join();
        if (!checked)
            ok = fail(error, QStringLiteral("the copy does not check: ") + partial);
        else if (!synced)
            ok = fail(error, QStringLiteral("cannot write to the disk: ") + partial);
    }
    if (ok && !replace_file(partial, target))
        ok = fail(error, QStringLiteral("cannot replace ") + target);
    if (ok)
        sync_folder(target_info.absolutePath());
    if (!ok)
        remove_with_journals(partial);
    return ok;
}

QString copy_failure_message(const QString& source, const QString& target)
{
    if (const QString why = file_write_fault_message(target, quint64(QFileInfo(source).size()), source); !why.isEmpty())
        return why;
    // A damaged page reaches the copy as it is, and the copy's check refuses it.
    Connection db;
    if (db.open(source, true)) {
        if (database_seems_whole(db))
            return QString();
    } else if (const int code = db.last_error_code() & 0xff; code != SQLITE_CORRUPT && code != SQLITE_NOTADB) {
        return QString();
    }
    return damaged_database_message(resolved_file_path(source));
}

void show_backup_failure(const QString& source, const QString& target)
{
    const QString why = copy_failure_message(source, target);
    show_message(why.isEmpty() ? QStringLiteral("备份失败！请重新起动再试。") : why);
}

void backup_database_command()
{
    g_dialog_folder = backup_dialog_folder(true);
    const QString path = ask_backup_file(true, dialog_filter(QStringLiteral("备份文件"), kBackupSuffix));
    if (path.isEmpty())
        return;
    // The operator chose where the whole database goes: he must still hold
    // the right now.
    const FileGate gate(QStringLiteral("1101"));
    if (gate.passed())
        backup_database_file(with_default_suffix(path, kBackupSuffix));
}

bool backup_database_file(const QString& target)
{
    const FileGate gate;
    if (!gate.passed())
        return false;
    WaitCursor wait;
    if (!copy_database_file(database_file_path(), target)) {
        show_backup_failure(database_file_path(), target);
        return false;
    }
    write_operation_log(QStringLiteral("系统数据备份：") + QDir::toNativeSeparators(target));
    write_ini(g_config_path, QStringLiteral("备份"), QStringLiteral("最新备份日期"),
              standard_datetime_text(current_datetime()));
    show_message(QStringLiteral("备份成功！"));
    return true;
}

QString exit_backup_path(const QString& folder, const QDate& day)
{
    QString dir = QDir::toNativeSeparators(folder);
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir + QLatin1Char('_') + standard_datetime_text(make_datetime(day)) + QStringLiteral("obrn.wak");
}

QString exit_backup_folder()
{
    const QString chosen = g_settings[16];
    if (!chosen.isEmpty())
        return chosen;
    const QString own = program_path(QStringLiteral("backup"));
    QDir().mkpath(own);
    return own;
}

bool backup_to_exit_directory()
{
    const QString missing = QStringLiteral("备份目录不存在！请在〔系统管理〕－〔系统设置〕里设置备份目录");
    const QString folder = exit_backup_folder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        show_message(missing);
        return false;
    }
    // A failed backup has said why; the folder is there.
    return backup_database_file(exit_backup_path(folder, business_day()));
}

bool restore_password_matches(const QString& typed)
{
    const QString expected = read_setting(QStringLiteral("9997_90"), kDefaultRestorePassword);
    // An empty setting opens nothing: the commands it guards need a password.
    return !expected.isEmpty() && same_secret(typed, expected);
}

QString dated_backup_path(const QString& prefix, const QDateTime& when)
{
    return program_path(prefix + when.toString(QStringLiteral("yyyyMMdd_hhmmss")) + QStringLiteral(".wdb"));
}

namespace {

// A backup folder named by a setting, relative to the program folder with "/"
// and lower case; empty when it lies outside it (or is not set).
QString backup_folder_inside_program(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return QString();
    const QDir home(program_folder());
    QString path = QDir::fromNativeSeparators(folder.trimmed());
    // Both sides as the file system resolves them, where they exist.
    const auto resolved = [](const QString& p) {
        const QString canonical = QFileInfo(p).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(p) : canonical;
    };
    const QString relative = QDir(resolved(home.absolutePath())).relativeFilePath(resolved(home.absoluteFilePath(path)));
    if (relative.isEmpty() || relative == QLatin1String(".") || relative.startsWith(QLatin1String("..")) ||
        QDir::isAbsolutePath(relative))
        return QString();
    return QDir::cleanPath(relative).toLower();
}

} // namespace

bool is_program_backup_name(const QString& relative)
{
    const QString name = QDir::cleanPath(QDir::fromNativeSeparators(relative)).toLower();
    const QString file = name.section(QLatin1Char('/'), -1);
    // Copies in progress and journals keep the backup's name in front.
    if (file.contains(QLatin1String(".wak")))
        return true;
    if (!name.contains(QLatin1Char('/')))
        for (const char16_t* prefix : {u"数据库升级前", u"系统升级前", u"系统重建前"})
            if (name.startsWith(QString::fromUtf16(prefix)))
                return true;
    QStringList folders{QStringLiteral("backup"), backup_folder_inside_program(g_settings[16]),
                        backup_folder_inside_program(read_ini(g_config_path, QStringLiteral("设置"), QStringLiteral("bf")))};
    for (const QString& folder : folders)
        if (!folder.isEmpty() && (name == folder || name.startsWith(folder + QLatin1Char('/'))))
            return true;
    return false;
}

void confirm_restore_with_password()
{
    // The right first: an operator without it is never asked for the password.
    if (!check_right(QStringLiteral("1111"), true))
        return;
    if (!ask_question(QStringLiteral("现在进行数据恢复，恢复前请先做好备份工作！\r\n\r\n是否现在进行恢复操作？")))
        return;
    const QString typed =
        ask_input(QStringLiteral("请输入恢复密码"), QStringLiteral("恢复数据"), QString(), true).value_or(QString());
    if (!restore_password_matches(typed)) {
        show_message(QStringLiteral("恢复不成功，密码错误！"), QStringLiteral("恢复失败"), PromptIcon::Warning);
        return;
    }
    if (g_open_pages.size() == 1) {
        if (QWidget* page = g_open_pages.takeFirst())
            page->close();
    }
    request_module(QStringLiteral("1111"));
}

bool restore_refused_while_in_use()
{
    if (take_database_for_restore())
        return false;
    show_message(QStringLiteral("其他电脑正在使用数据库，不能恢复！\r\n\r\n请先退出其他电脑上正在运行的本程序，再进行恢复。"));
    return true;
}

namespace {

// The file has more than one name (hard links).
bool has_other_names(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_nlink > 1;
}

// Writes the database at source into the database file at target itself, in
// one transaction of target (SQLite's online backup): the file keeps every
// name it has, and each of them holds the new data.
bool write_database_into(const QString& source, const QString& target)
{
    Connection from;
    if (!from.open(source, true))
        return false;
    sqlite3* to = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(target).constData(), &to, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(to, kBusyTimeoutMs);
        sqlite3_backup* b = sqlite3_backup_init(to, "main", from.handle(), "main");
        ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
        ok = sqlite3_backup_finish(b) == SQLITE_OK && ok;
    }
    sqlite3_close(to);
    return ok;
}

} // namespace

QString restore_target_path()
{
    const QString real = resolved_database_path();
    if (QFileInfo(real).isFile())
        return real;
    const QFileInfo link(database_file_path());
    QString why = QStringLiteral("数据库文件不存在：") + QDir::toNativeSeparators(database_file_path());
    if (link.isSymLink())
        why = QStringLiteral("数据库文件 %1 是一个链接，它指向的 %2 不存在。")
                  .arg(QDir::toNativeSeparators(database_file_path()), QDir::toNativeSeparators(link.symLinkTarget()));
    show_message(why + QStringLiteral("\r\n\r\n没有恢复：恢复只写进数据库文件本身，不另建一个数据库。"));
    return QString();
}

bool restore_database_file()
{
    WaitCursor wait;
    const QString picked = ask_backup_file(false, dialog_filter(QStringLiteral("恢复文件"), kBackupSuffix));
    if (picked.isEmpty())
        return true;
    // A backup in write-ahead-log mode is restored with what its log holds,
    // one with a leftover journal as the journal rolls it back: from a copy
    // that has taken the log in or been rolled back. A -wal beside a backup
    // in rollback mode is another file's and is left out.
    LogAppliedCopy applied;
    QString chosen = picked;
    const bool wal = is_wal_mode_file(picked);
    const bool journal = QFileInfo::exists(picked + QStringLiteral("-journal"));
    const QString journal_name = QFileInfo(picked).fileName() + QStringLiteral("-journal");
    if (has_logs_beside(picked)) {
        QString why;
        if (!applied.make(picked, &why)) {
            show_message((journal ? QStringLiteral("这个备份旁有未完成的修改留下的日志 %1，无法用它撤销那些修改，没有恢复：\r\n\r\n")
                                        .arg(journal_name)
                          : wal   ? QStringLiteral("这个备份以WAL模式写成，它的日志（-wal）无法读入，没有恢复：\r\n\r\n")
                                  : QStringLiteral("这个备份无法读取，没有恢复：\r\n\r\n"))
                         + why);
            return false;
        }
        chosen = applied.path();
    }
    // The backup must hold every business table of the program: a file with an
    // xt row alone, or another program's database, is no backup. What is
    // restored passes the full integrity_check (its indexes read against
    // their tables).
    DatabaseFileCheck check = check_database_file(chosen, shipped_business_tables());
    if (check == DatabaseFileCheck::Ok) {
        Connection db;
        if (!db.open_unchanging(chosen) || !database_passes_integrity_check(db))
            check = DatabaseFileCheck::NotDatabase;
    }
    switch (check) {
    case DatabaseFileCheck::NotDatabase:
        show_message(journal ? QStringLiteral("这个备份旁有未完成的修改留下的日志 %1，按它撤销那些修改后，备份仍然不完整"
                                              "（不是完好的数据库），没有恢复。请选择另一个备份。")
                                   .arg(journal_name)
                             : QStringLiteral("数据库错误！"));
        return false;
    case DatabaseFileCheck::WrongVersion:
        show_message(QStringLiteral("数据库版本错误！"));
        return false;
    case DatabaseFileCheck::Ok:
        break;
    }
    // A backup a later generation brought up is refused before anything is
    // touched: its own message is the one box.
    if (const QString later = later_generation_refusal(chosen); !later.isEmpty()) {
        show_message(later);
        return false;
    }
    const QString database = restore_target_path();
    if (database.isEmpty())
        return false;
    if (restore_refused_while_in_use())
        return false;
    // Another computer may have taken the operator's login or right away since
    // he chose the file: he is refused as any write of his would be.
    const FileGate gate(QStringLiteral("1111"));
    if (!gate.passed()) {
        give_back_database_use_lock();
        return false;
    }
    g_database.close();
    QDir::setCurrent(program_folder());
    // Written beside the database and checked first; the stale journals of the
    // old file go before the new one takes its name.
    const QString staged = database + QStringLiteral(".restore");
    bool ok = copy_database_file(chosen, staged, CopySource::File);
    // A backup of the older program or of an earlier release gets what this
    // program added to the schema before it takes the database's place.
    ok = ok && upgrade_database_file(staged);
    // The restored database tells who put it in place, when, and from which backup.
    ok = ok && write_operation_log_into(staged, QStringLiteral("系统数据恢复：") + QDir::toNativeSeparators(picked));
    if (ok && has_other_names(database)) {
        // Renamed over one name, the restore would leave the old database
        // under the others: it is written into the file itself.
        ok = write_database_into(staged, database);
    } else if (ok) {
        remove_journals(database);
        ok = replace_file(staged, database);
    }
    remove_with_journals(staged);
    if (ok) {
        const QString note = applied.note();
        show_message(QStringLiteral("恢复成功！") + (note.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + note));
        close_main_window();
        end_program(0);
        return true;
    }
    const QString why = file_write_fault_message(database, quint64(QFileInfo(chosen).size()));
    show_message(why.isEmpty() ? QStringLiteral("恢复文件失败，请重起后再试") : why);
    give_back_database_use_lock();
    if (!g_database.open(database_file_path())) {
        close_main_window();
        end_program(0);
    }
    return false;
}

namespace {

std::function<bool(const QByteArray&)>& template_check()
{
    static std::function<bool(const QByteArray&)> check;
    return check;
}

// A stored template's file name (dylb.WJM) that stays a plain name inside RePort.
bool is_plain_template_name(const QString& name)
{
    return is_safe_entry_name(name) && !name.contains(QLatin1Char('/'));
}

} // namespace

void set_print_template_check(std::function<bool(const QByteArray&)> check)
{
    template_check() = std::move(check);
}

bool write_stored_templates(const QString& folder)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select WJM, BZ from dylb order by ID")) || !QDir().mkpath(folder))
        return false;
    while (rs.next()) {
        const QString name = rs.text(0);
        const QByteArray bytes = rs.bytes(QStringLiteral("BZ"));
        if (bytes.isEmpty() || !is_plain_template_name(name))
            continue;
        QSaveFile out(QDir(folder).filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            return false;
    }
    return true;
}

std::optional<int> store_archived_templates(const QString& archive, const QString& folder)
{
    QStringList entries;
    if (!list_zip_entries(archive, entries))
        return std::nullopt;
    const QSet<QString> archived(entries.begin(), entries.end());
    int stored = 0;
    const bool written = run_checked_transaction(QStringLiteral("dylb"), QStringLiteral("数据更新出错啦！"), [&] {
        stored = 0;
        RecordSet rs;
        if (!rs.open(QStringLiteral("select ID, WJM from dylb order by ID")))
            return false;
        QList<std::pair<QString, QString>> rows;
        while (rs.next())
            rows.append({rs.text(0), rs.text(1)});
        rs.close();
        for (const auto& [id, name] : rows) {
            if (!is_plain_template_name(name) || !archived.contains(name))
                continue;
            QFile file(QDir(folder).filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                return false;
            const QByteArray bytes = file.readAll();
            if (bytes.isEmpty() || (template_check() && !template_check()(bytes)))
                continue;  // not a template the prints can read: the stored one stays
            if (!g_database.execute(QStringLiteral("update dylb set BZ=? where ID=?"), {bytes, id}))
                return false;
            ++stored;
        }
        return true;
    });
    if (!written)
        return std::nullopt;
    return stored;
}

void backup_print_templates()
{
    // The archive goes with the database: the boxes of its backup and restore.
    if (!check_right(QStringLiteral("1101"), true))
        return;
    const QString path = ask_backup_file(true, dialog_filter(QStringLiteral("备份文件"), QStringLiteral("dyj")));
    if (path.isEmpty())
        return;
    const FileGate gate(QStringLiteral("1101"));
    if (!gate.passed())
        return;
    // The archive holds the templates the prints read (stored in the
    // database), each under its file name, beside the rest of RePort.
    const QString archive = with_default_suffix(path, QStringLiteral("dyj"));
    if (write_stored_templates(program_path(QStringLiteral("RePort")))
        && zip_folder(program_path(QStringLiteral("RePort")), archive)) {
        write_operation_log(QStringLiteral("打印设置备份：") + QDir::toNativeSeparators(archive));
        show_message(QStringLiteral("备份成功!"));
    } else
        show_message(QStringLiteral("请关闭系统重试"), QStringLiteral("备份失败"), PromptIcon::Warning);
}

void restore_print_templates()
{
    if (!check_right(QStringLiteral("1111"), true))
        return;
    const QString path = ask_backup_file(false, dialog_filter(QStringLiteral("恢复文件"), QStringLiteral("dyj")));
    if (path.isEmpty())
        return;
    // The templates are replaced only for an operator who still holds the right.
    const FileGate gate(QStringLiteral("1111"));
    if (!gate.passed())
        return;
    WaitCursor wait;
    // The default extension only completes a typed name; a file chosen as it is
    // is read as it is.
    const QString archive = QFileInfo::exists(path) ? path : with_default_suffix(path, QStringLiteral("dyj"));
    if (!unzip_into_folder(archive, program_path(QStringLiteral("RePort")))) {
        show_message(QStringLiteral("请关闭系统重试"), QStringLiteral("恢复失败"), PromptIcon::Warning);
        return;
    }
    // The prints read the stored templates: those the archive holds replace them.
    const std::optional<int> stored = store_archived_templates(archive, program_path(QStringLiteral("RePort")));
    if (!stored)
        show_message(QStringLiteral("请关闭系统重试"), QStringLiteral("恢复失败"), PromptIcon::Warning);
    else if (*stored == 0)
        show_message(QStringLiteral("恢复成功，但备份中没有打印使用的模板，打印不变。"));
    else
        show_message(QStringLiteral("恢复成功"));
}
