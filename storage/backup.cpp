#include "storage/backup.h"

#include "storage/database.h"
#include "storage/disk_space.h"
#include "storage/environment_faults.h"
#include "storage/file_gate.h"
#include "storage/ini_file.h"
#include "storage/instance_lock.h"
#include "storage/program_folder.h"
#include "storage/schema_upgrade.h"
#include "storage/write_ahead_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QThread>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Copies are written in the journal mode of the shipped database.
constexpr const char* kJournalModeSql = "PRAGMA journal_mode=DELETE";
// Files read whole (a copy's source, a check) are read page by page, not
// mapped by SQLite: every mapped page read stays in the program's resident
// memory, which for a large shop would be the whole file, once per connection
// (a copy checked as it is written has one mapping of its own). Each page is
// read once, so such a connection keeps SQLite's own small page cache, not
// the larger one the program's connections keep for its reports (the check
// runs in up to four of them at once).
constexpr const char* kMapForReadingSql = "PRAGMA mmap_size=0; PRAGMA cache_size=-2000";
// The pages of a copy followed as it is written come from the copy's own
// mapping (see open_for_check); the limit only lets the pager use it.
constexpr const char* kMapFollowedCopySql = "PRAGMA mmap_size=2147418112; PRAGMA cache_size=-2000";
// A partial copy needs no journal: an interrupted one is thrown away whole.
// Nor does it wait for the disk while it is written: it goes there in one
// sync, alongside its check, before it takes the target's name.
constexpr const char* kNoJournalSql = "PRAGMA journal_mode=OFF";
constexpr const char* kNoSyncSql = "PRAGMA synchronous=OFF";
const QString kPartialSuffix = QStringLiteral(".part");
const char* const kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

} // namespace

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

namespace {

// True for a file an interrupted copy may have left: empty, or a database.
bool looks_like_partial_copy(const QString& path)
{
    QFile f(path);
    return open_regular_to_read(f) && (f.size() == 0 || f.read(16) == QByteArray("SQLite format 3", 16));
}

// True for a file nothing has written to for an hour.
bool left_for_a_while(const QString& path)
{
    constexpr qint64 kStaleSeconds = 3600;
    return QFileInfo(path).lastModified().secsTo(QDateTime::currentDateTime()) > kStaleSeconds;
}

// An interrupted copy leaves its partial (target + ".part", or a numbered
// one, claim_partial_name) and its journals. The backups' partials in the
// folder ("*.wak.part") go when nothing has written to them for a while and
// they are databases or empty: another computer may be writing its backup,
// of the same name too, just now.
void remove_stale_partials(const QString& target)
{
    const QDir folder = QFileInfo(target).absoluteDir();
    const QString pattern = QStringLiteral("*.") + kBackupSuffix + kPartialSuffix;
    for (const QString& name : folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = folder.filePath(name);
        if (left_for_a_while(path) && looks_like_partial_copy(path))
            remove_with_journals(path);
    }
    for (const char* suffix : kJournalSuffixes)
        for (const QString& name : folder.entryList({pattern + QLatin1String(suffix)}, QDir::Files | QDir::Hidden))
            if (!QFileInfo::exists(folder.filePath(name.chopped(static_cast<int>(strlen(suffix))))))
                QFile::remove(folder.filePath(name));
}

// The working name of a copy to target, made here by an exclusive create so
// that no other copy (another computer's backup of the same name) shares it:
// target + ".part", else "name~2.wak.part" and on. A name with anything but
// a regular file beside it is passed over. Empty when none can be made.
QString claim_partial_name(const QString& target)
{
    const QFileInfo info(target);
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? target : target.chopped(suffix.size() + 1);
    return claim_new_name(
        [&](int n) {
            return n == 1 ? target + kPartialSuffix
                          : stem + QLatin1Char('~') + QString::number(n)
                                + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix) + kPartialSuffix;
        },
        [](const QString& name) { return !irregular_file_among(name).isEmpty(); });
}

// ------------------------------------------------------------ a copy followed
//
// The check of a copy runs while the copy is written. Its connections open
// the copy through the file system below ("korvel-following", named with the
// copy in their URI), whose file has the size the copy will have; its own
// reads of the file go through copied_at. The copy is written a block at a
// time: by the copier in file order, or by a reader of the copy that needs a
// block the copier has not reached yet, which copies that block itself. Every
// tree of the file has pages all over it, so a check that waited for the
// copier to pass them would mostly run after the copy.

class FollowedCopy {
public:
    static constexpr qint64 kBlock = qint64(1) << 20;

    FollowedCopy()
    {
        const std::lock_guard<std::mutex> lock(registry_mutex());
        static qint64 last_id = 0;
        id_ = ++last_id;
        registry()[id_] = this;
    }
    ~FollowedCopy()
    {
        {
            const std::lock_guard<std::mutex> lock(registry_mutex());
            registry().erase(id_);
        }
        if (map_)
            unmap_in_pieces(map_, size_);
        // Every thread that copied has ended. A handle closed while the
        // program holds a lock on the file keeps its descriptor (so the lock)
        // until that lock goes: the system's file system sees to that.
        for (const auto& handle : source_handles_) {
            auto* file = reinterpret_cast<sqlite3_file*>(handle.get());
            if (file->pMethods)
                file->pMethods->xClose(file);
        }
    }
    FollowedCopy(const FollowedCopy&) = delete;
    FollowedCopy& operator=(const FollowedCopy&) = delete;

    // The copy of source (size bytes) into the file open at to (for reading
    // and writing), before its first byte: the file takes its whole size at
    // once and is mapped for the check's reads. source is the copier's own
    // handle; a thread of the check that copies a block reads it through a
    // handle of its own, opened on the file named source_name through vfs (the
    // source connection's). percent (when given) follows the blocks copied.
    // False when the file cannot take its size.
    bool begin(qint64 size, sqlite3_file* source, sqlite3_vfs* vfs, sqlite3_filename source_name, int to,
               std::atomic<int>* percent)
    {
#ifdef __linux__
        // Its room taken in one piece where the file system can (no zeros
        // written where it cannot).
        if (size > 0)
            ::fallocate(to, 0, 0, size);
#endif
        if (::ftruncate(to, size) != 0)
            return false;
        void* map = size > 0 ? ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, to, 0) : MAP_FAILED;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            size_ = size;
            source_ = source;
            vfs_ = vfs;
            source_name_ = source_name;
            to_ = to;
            percent_ = percent;
            map_ = map == MAP_FAILED ? nullptr : static_cast<char*>(map);
            blocks_ = static_cast<size_t>((size + kBlock - 1) / kBlock);
            state_ = std::make_unique<std::atomic<Block>[]>(blocks_);
            for (size_t block = 0; block < blocks_; ++block)
                state_[block].store(Block::Waiting, std::memory_order_relaxed);
            begun_.store(true, std::memory_order_release);
        }
        changed_.notify_all();
        return true;
    }
    // The copier: every block not yet copied, in file order, then waits for
    // those the readers are copying. False when a block could not be copied;
    // then it returns once no thread is writing to the copy any more.
    bool copy_all()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (size_t block = 0; block < blocks_ && !failed_; ++block)
            if (state_[block] == Block::Waiting)
                copy_block(lock, block, source_);
            else if (state_[block] == Block::Copied)
                write_out(lock, block);
        // Blocks the readers were copying as the copier passed them are
        // written out by the sync at the end.
        changed_.wait(lock, [&] { return failed_ ? copying_ == 0 : done_ == blocks_; });
        return !failed_;
    }
    // Nothing more will be written (the copy is whole, or failed).
    void end()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
    }
    // The amount bytes at offset (those within the copy) are written: copied
    // here when nobody has begun them, waited for when another thread is
    // copying them. False when the copy ended or failed without them.
    bool copied_at(qint64 offset, qint64 amount)
    {
        // Most reads are of blocks already copied: those take no lock.
        if (begun_.load(std::memory_order_acquire) && offset >= 0 && amount > 0 && offset + amount <= size_
            && std::all_of(&state_[offset / kBlock], &state_[(offset + amount - 1) / kBlock] + 1,
                           [](const std::atomic<Block>& b) { return b.load(std::memory_order_acquire) == Block::Copied; }))
            return true;
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return ended_ || size_ >= 0; });
        if (size_ < 0 || offset < 0)
            return false;
        const qint64 end = std::min(offset + amount, size_);
        for (qint64 at = offset; at < end; at = (at / kBlock + 1) * kBlock) {
            const auto block = static_cast<size_t>(at / kBlock);
            while (state_[block] != Block::Copied) {
                if (failed_)
                    return false;
                if (state_[block] == Block::Waiting) {
                    if (ended_)
                        return false;
                    copy_block(lock, block, nullptr);
                } else {
                    changed_.wait(lock);
                }
            }
        }
        return true;
    }
    // The amount bytes at offset as the copy's mapping holds them, once they
    // are written; null when they cannot be (no mapping, beyond the copy, the
    // copy ended without them).
    const char* mapped_at(qint64 offset, qint64 amount)
    {
        // The mapping is set before any block is copied.
        if (!copied_at(offset, amount) || offset + amount > size_)
            return nullptr;
        return map_ ? map_ + offset : nullptr;
    }
    // The size of the copy once known; -1 when the copy ended before.
    qint64 size() const
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return ended_ || size_ >= 0; });
        return size_;
    }
    QByteArray uri_parameters() const { return "vfs=korvel-following&copy=" + QByteArray::number(id_); }

    static FollowedCopy* find(qint64 id)
    {
        const std::lock_guard<std::mutex> lock(registry_mutex());
        const auto it = registry().find(id);
        return it == registry().end() ? nullptr : it->second;
    }

private:
    enum class Block : unsigned char { Waiting, Copying, Copied };

    // The check reads nearly every page of the copy through its mapping. Let
    // go at once, a mapping of a large shop's file (4 GB) holds the process's
    // memory map for as long as its pages take to let go, about half a
    // second here, and every other thread that maps or unmaps memory meanwhile
    // (the window that shows the backup, painting) waits for it: a piece at a
    // time, none of them waits for more than a piece.
    static void unmap_in_pieces(char* map, qint64 size)
    {
        constexpr qint64 kPiece = qint64(8) << 20;
        for (qint64 at = 0; at < size; at += kPiece)
            ::munmap(map + at, static_cast<size_t>(std::min(kPiece, size - at)));
    }

    // Copies a waiting block, the lock let go meanwhile: read through from
    // (the copier's handle), or when null through a handle of the source
    // this thread takes for the read alone, so that no read of the source
    // waits for another's.
    void copy_block(std::unique_lock<std::mutex>& lock, size_t block, sqlite3_file* from)
    {
        state_[block] = Block::Copying;
        ++copying_;
        const qint64 at = static_cast<qint64>(block) * kBlock;
        const int n = static_cast<int>(std::min(kBlock, size_ - at));
        lock.unlock();
        std::vector<char> buffer(static_cast<size_t>(n));
        sqlite3_file* handle = from ? from : take_source_handle();
        bool ok = handle && handle->pMethods->xRead(handle, buffer.data(), n, at) == SQLITE_OK;
        if (handle && !from)
            give_back_source_handle(handle);
        for (int done = 0; ok && done < n;) {
            const ssize_t w = ::pwrite(to_, buffer.data() + done, static_cast<size_t>(n - done), at + done);
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += ok ? static_cast<int>(w) : 0;
        }
        if (ok && from)
            start_writing_out(block);
        lock.lock();
        --copying_;
        if (ok) {
            state_[block] = Block::Copied;
            ++done_;
            if (percent_)
                *percent_ = static_cast<int>(done_ * 100 / blocks_);
        } else {
            state_[block] = Block::Waiting;
            failed_ = true;
        }
        changed_.notify_all();
    }

    // A copied block goes on to the disk behind the copying, so that the sync
    // at the end has little left to write. The copier starts it for every
    // block it passes, those a reader of the copy copied included: a reader
    // waits for nothing but its block.
    void start_writing_out(size_t block) const
    {
#ifdef __linux__
        const qint64 at = static_cast<qint64>(block) * kBlock;
        ::sync_file_range(to_, at, std::min(kBlock, size_ - at), SYNC_FILE_RANGE_WRITE);
#else
        (void)block;
#endif
    }
    void write_out(std::unique_lock<std::mutex>& lock, size_t block)
    {
        lock.unlock();
        start_writing_out(block);
        lock.lock();
    }

    // A handle of the source no thread is reading through, opened when
    // every one is in use; null when the file cannot be opened.
    sqlite3_file* take_source_handle()
    {
        const std::lock_guard<std::mutex> lock(handles_mutex_);
        if (!idle_handles_.empty()) {
            sqlite3_file* handle = idle_handles_.back();
            idle_handles_.pop_back();
            return handle;
        }
        auto memory = std::make_unique<char[]>(static_cast<size_t>(vfs_->szOsFile));
        auto* handle = reinterpret_cast<sqlite3_file*>(memory.get());
        int flags = 0;
        const int rc = vfs_->xOpen(vfs_, source_name_, handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags);
        // Kept whether or not it opened: a handle that failed may still need
        // its close.
        source_handles_.push_back(std::move(memory));
        return rc == SQLITE_OK && handle->pMethods ? handle : nullptr;
    }
    void give_back_source_handle(sqlite3_file* handle)
    {
        const std::lock_guard<std::mutex> lock(handles_mutex_);
        idle_handles_.push_back(handle);
    }

    static std::mutex& registry_mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::map<qint64, FollowedCopy*>& registry()
    {
        static std::map<qint64, FollowedCopy*> r;
        return r;
    }

    qint64 id_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    qint64 size_ = -1;
    sqlite3_file* source_ = nullptr;
    sqlite3_vfs* vfs_ = nullptr;
    sqlite3_filename source_name_ = nullptr;
    // The handles of the source the threads of the check read through.
    std::mutex handles_mutex_;
    std::vector<std::unique_ptr<char[]>> source_handles_;
    std::vector<sqlite3_file*> idle_handles_;
    int to_ = -1;
    std::atomic<int>* percent_ = nullptr;
    char* map_ = nullptr;
    size_t blocks_ = 0;
    // Written under mutex_; read without it once begun_.
    std::unique_ptr<std::atomic<Block>[]> state_;
    std::atomic<bool> begun_{false};
    size_t done_ = 0;
    size_t copying_ = 0;
    bool failed_ = false;
    bool ended_ = false;
};

// No copy followed, or the amount bytes at offset are written.
bool copied_at(FollowedCopy* copy, qint64 offset, qint64 amount)
{
    return !copy || copy->copied_at(offset, amount);
}

// A file of the following file system: the copy followed and the file as
// the system's own file system opened it, right behind.
struct FollowingFile {
    sqlite3_file base;
    FollowedCopy* copy;
    sqlite3_file* own() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
static_assert(sizeof(FollowingFile) % 8 == 0);

sqlite3_vfs* g_own_vfs = nullptr;

FollowingFile* following(sqlite3_file* f)
{
    return reinterpret_cast<FollowingFile*>(f);
}

int following_close(sqlite3_file* f)
{
    sqlite3_file* own = following(f)->own();
    return own->pMethods ? own->pMethods->xClose(own) : SQLITE_OK;
}

int following_read(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    if (!following(f)->copy->copied_at(offset, amount))
        return SQLITE_IOERR_READ;
    sqlite3_file* own = following(f)->own();
    return own->pMethods->xRead(own, buffer, amount, offset);
}

int following_write(sqlite3_file*, const void*, int, sqlite3_int64)
{
    return SQLITE_READONLY;
}

int following_truncate(sqlite3_file*, sqlite3_int64)
{
    return SQLITE_READONLY;
}

int following_sync(sqlite3_file*, int)
{
    return SQLITE_OK;
}

int following_file_size(sqlite3_file* f, sqlite3_int64* size)
{
    *size = following(f)->copy->size();
    return *size >= 0 ? SQLITE_OK : SQLITE_IOERR_FSTAT;
}

int following_lock(sqlite3_file* f, int level)
{
    sqlite3_file* own = following(f)->own();
    return own->pMethods->xLock(own, level);
}

int following_unlock(sqlite3_file* f, int level)
{
    sqlite3_file* own = following(f)->own();
    return own->pMethods->xUnlock(own, level);
}

int following_check_reserved_lock(sqlite3_file* f, int* reserved)
{
    sqlite3_file* own = following(f)->own();
    return own->pMethods->xCheckReservedLock(own, reserved);
}

int following_file_control(sqlite3_file* f, int op, void* arg)
{
    sqlite3_file* own = following(f)->own();
    return own->pMethods->xFileControl(own, op, arg);
}

int following_sector_size(sqlite3_file* f)
{
    sqlite3_file* own = following(f)->own();
    return own->pMethods->xSectorSize(own);
}

int following_device_characteristics(sqlite3_file* f)
{
    sqlite3_file* own = following(f)->own();
    return own->pMethods->xDeviceCharacteristics(own);
}

// The copy's pages are read through its mapping once they are written: one
// mapping for every connection of the check, let go with the copy. Nothing is
// to be let go page by page.
int following_fetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** at)
{
    *at = const_cast<char*>(following(f)->copy->mapped_at(offset, amount));
    return SQLITE_OK;
}

int following_unfetch(sqlite3_file*, sqlite3_int64, void*)
{
    return SQLITE_OK;
}

// A copy is read without a log: it has no shared memory.
int following_shm_map(sqlite3_file*, int, int, int, void volatile** at)
{
    *at = nullptr;
    return SQLITE_READONLY_CANTINIT;
}

int following_shm_lock(sqlite3_file*, int, int, int)
{
    return SQLITE_READONLY;
}

void following_shm_barrier(sqlite3_file*) {}

int following_shm_unmap(sqlite3_file*, int)
{
    return SQLITE_OK;
}

// The third version of the methods: a page the pager fetches rather than
// reads is waited for the same way.
const sqlite3_io_methods kFollowingMethods = {
    3,
    following_close,
    following_read,
    following_write,
    following_truncate,
    following_sync,
    following_file_size,
    following_lock,
    following_unlock,
    following_check_reserved_lock,
    following_file_control,
    following_sector_size,
    following_device_characteristics,
    following_shm_map,
    following_shm_lock,
    following_shm_barrier,
    following_shm_unmap,
    following_fetch,
    following_unfetch,
};

int following_open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out_flags)
{
    auto* file = following(f);
    file->base.pMethods = nullptr;
    file->own()->pMethods = nullptr;
    file->copy = (flags & SQLITE_OPEN_MAIN_DB) && name ? FollowedCopy::find(sqlite3_uri_int64(name, "copy", 0)) : nullptr;
    if (!file->copy || !(flags & SQLITE_OPEN_READONLY))
        return SQLITE_CANTOPEN;
    const int rc = g_own_vfs->xOpen(g_own_vfs, name, file->own(), flags, out_flags);
    if (rc == SQLITE_OK)
        file->base.pMethods = &kFollowingMethods;
    else if (file->own()->pMethods)
        file->own()->pMethods->xClose(file->own());
    return rc;
}

// Registered once, beside the system's own file system (not as the default).
void register_following_vfs()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_own_vfs = sqlite3_vfs_find(nullptr);
        static sqlite3_vfs vfs = *g_own_vfs;
        vfs.pNext = nullptr;
        vfs.zName = "korvel-following";
        vfs.szOsFile = static_cast<int>(sizeof(FollowingFile)) + g_own_vfs->szOsFile;
        vfs.xOpen = following_open;
        sqlite3_vfs_register(&vfs, 0);
    });
}

// ------------------------------------------------------------ the file check
//
// The quick_check of a copy is split over a few threads, each with its own
// read-only connection on the file. quick_check(TABLE) checks one table and
// its indexes as the whole-file check does, with two omissions: the free list
// (checked only when the table is the schema itself) and the accounting of the
// file's pages (a page no tree nor the free list reaches, a page two trees
// checked apart both claim). The checks of every table plus that of the schema
// (with the free list) plus the accounting of every page of the file (each
// tree's pages through dbstat, the free list read from the file, each a part
// of its own, the pages they took matched at the end) find what the
// whole-file check finds. A file they cannot be split for (a virtual table,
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

// A copy followed is read through the mapping its copier keeps (one for every
// connection of the check, let go with the copy).
bool open_for_check(Connection& db, const QString& path, FollowedCopy* copy)
{
    return db.open_unchanging(path, copy ? copy->uri_parameters() : QByteArray())
           && sqlite3_exec(db.handle(), copy ? kMapFollowedCopySql : kMapForReadingSql, nullptr, nullptr, nullptr)
                  == SQLITE_OK;
}

// Which pages of the file the trees and the free list take, filled by the
// parts of the check on their threads: every page belongs to exactly one tree
// or the free list (or is the lock-byte page, which nothing uses).
class PageAccount {
public:
    explicit PageAccount(qint64 pages) : pages_(pages), taken_(static_cast<size_t>(pages / 64 + 1)) {}

    // False when the page is beyond the file or something took it before.
    bool take(qint64 page)
    {
        if (page < 1 || page > pages_)
            return false;
        const quint64 bit = quint64(1) << (page % 64);
        return !(taken_[static_cast<size_t>(page / 64)].fetch_or(bit, std::memory_order_relaxed) & bit);
    }
    // Once every part has ended: no page is left that nothing took.
    bool all_taken() const
    {
        for (qint64 page = 1; page <= pages_; ++page)
            if (!(taken_[static_cast<size_t>(page / 64)].load(std::memory_order_relaxed) & (quint64(1) << (page % 64))))
                return false;
        return true;
    }

private:
    qint64 pages_;
    std::vector<std::atomic<quint64>> taken_;
};

// The free list's pages and the lock-byte page, read from the file; the
// count of free pages must be the header's.
bool free_pages_accounted_for(PageAccount& account, const QString& path, FollowedCopy* copy, qint64 pages,
                              qint64 page_size)
{
    QFile file(path);
    if (pages <= 0 || page_size < 512 || !open_regular_to_read(file) || !copied_at(copy, 0, 100))
        return false;
    const QByteArray header = file.read(100);
    if (header.size() < 100)
        return false;
    const auto* h = reinterpret_cast<const uchar*>(header.constData());
    const qint64 usable = page_size - h[20];
    const qint64 lock_byte_page = 0x40000000 / page_size + 1;
    if (lock_byte_page <= pages && !account.take(lock_byte_page))
        return false;

    qint64 free_pages = 0;
    for (qint64 trunk = big_endian_32(h + 32); trunk != 0;) {
        if (!account.take(trunk) || !copied_at(copy, (trunk - 1) * page_size, page_size)
            || !file.seek((trunk - 1) * page_size))
            return false;
        const QByteArray page = file.read(page_size);
        if (page.size() != page_size)
            return false;
        const auto* t = reinterpret_cast<const uchar*>(page.constData());
        const qint64 leaves = big_endian_32(t + 4);
        if (leaves > usable / 4 - 2)
            return false;
        for (qint64 i = 0; i < leaves; ++i)
            if (!account.take(big_endian_32(t + 8 + 4 * i)))
                return false;
        free_pages += 1 + leaves;
        trunk = big_endian_32(t);
    }
    return free_pages == big_endian_32(h + 36);
}

// The pages of the tree (or trees) of that name, as dbstat walks them; the
// number of pages taken, or -1 when a page was taken before or the walk failed.
qint64 tree_pages_accounted_for(sqlite3* db, PageAccount& account, const QByteArray& name)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "select pageno from dbstat where name = ?", -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    sqlite3_bind_text(stmt, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    qint64 taken = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW && account.take(sqlite3_column_int64(stmt, 0)))
        ++taken;
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE ? taken : -1;
}

// The schema's own tree, under the name dbstat gives it (older versions of
// SQLite call it sqlite_master).
bool schema_pages_accounted_for(sqlite3* db, PageAccount& account)
{
    const qint64 taken = tree_pages_accounted_for(db, account, "sqlite_schema");
    return taken > 0 || (taken == 0 && tree_pages_accounted_for(db, account, "sqlite_master") > 0);
}

// Pages of a tree, estimated from the fan-out along its leftmost path (the
// file is a database that nothing writes; a page that is no tree page ends the
// estimate).
qint64 estimated_tree_pages(QFile& file, FollowedCopy* copy, qint64 page_size, qint64 root)
{
    qint64 pages = 1;
    for (qint64 page = root, depth = 0; depth < 32 && page > 0; ++depth) {
        QByteArray data;
        if (copied_at(copy, (page - 1) * page_size, page_size) && file.seek((page - 1) * page_size))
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

// The pages a walk of the copy's trees (copy_trees_ahead) has read a few at
// once: kReadsAtOnce - 1 threads of its own beside the walking one, started
// with the walk and joined at its end, each taking the next page of the
// batch in order.
constexpr int kReadsAtOnce = 4;
class AheadReaders {
public:
    AheadReaders(FollowedCopy& copy, qint64 page_size, const std::atomic<bool>& stop)
        : copy_(copy), page_size_(page_size), stop_(stop)
    {
        for (int i = 1; i < kReadsAtOnce; ++i)
            helpers_.emplace_back([this] { help(); });
    }
    ~AheadReaders()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        work_.notify_all();
        for (std::thread& helper : helpers_)
            helper.join();
    }
    AheadReaders(const AheadReaders&) = delete;
    AheadReaders& operator=(const AheadReaders&) = delete;

    // Has the blocks of pages[first ..] copied, the calling thread taking its
    // share; returns once every page taken is done (the walk stopping, those
    // not taken are left).
    void copy(const std::vector<qint64>& pages, size_t first)
    {
        next_ = first;
        if (pages.size() - first <= 1) {
            take(pages);
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            batch_ = &pages;
            ++generation_;
        }
        work_.notify_all();
        take(pages);
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
        batch_ = nullptr;
    }

private:
    void take(const std::vector<qint64>& pages)
    {
        for (size_t i; (i = next_++) < pages.size() && !stop_;)
            copy_.copied_at((pages[i] - 1) * page_size_, page_size_);
    }
    void help()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (quint64 seen = 0;;) {
            work_.wait(lock, [&] { return quit_ || (batch_ && generation_ != seen); });
            if (quit_)
                return;
            seen = generation_;
            ++busy_;
            const std::vector<qint64>& pages = *batch_;
            lock.unlock();
            take(pages);
            lock.lock();
            if (--busy_ == 0)
                done_.notify_all();
        }
    }

    FollowedCopy& copy_;
    const qint64 page_size_;
    const std::atomic<bool>& stop_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    // The batch being read (null between batches), and how many helpers
    // are reading it.
    const std::vector<qint64>* batch_ = nullptr;
    quint64 generation_ = 0;
    int busy_ = 0;
    bool quit_ = false;
    std::atomic<size_t> next_{0};
    std::vector<std::thread> helpers_;
};

// Has the blocks of the trees of the copy copied, one after the other, depth
// first as SQLite's check walks them: each interior page's rightmost child
// first, then the others from the last to the first. A page met before (a
// damaged file may loop) and what is no interior page end the walk there;
// the check itself says what is wrong. The children of a page are read
// kReadsAtOnce at a time.
void copy_trees_ahead(FollowedCopy& copy, qint64 page_size, const std::vector<qint64>& roots, qint64 pages,
                      const std::atomic<bool>& stop)
{
    std::vector<bool> seen(static_cast<size_t>(std::max<qint64>(pages, 0)) + 1);
    AheadReaders readers(copy, page_size, stop);
    for (const qint64 root : roots) {
        std::vector<qint64> pending{root};
        while (!pending.empty() && !stop) {
            const qint64 page = pending.back();
            pending.pop_back();
            if (page < 1 || page >= static_cast<qint64>(seen.size()) || seen[static_cast<size_t>(page)])
                continue;
            seen[static_cast<size_t>(page)] = true;
            const auto* p = reinterpret_cast<const uchar*>(copy.mapped_at((page - 1) * page_size, page_size));
            if (!p)
                break;
            const qint64 header = page == 1 ? 100 : 0;
            // Interior pages of tables (5) and of indexes (2) only.
            if (p[header] != 2 && p[header] != 5)
                continue;
            const qint64 cells = (p[header + 3] << 8) | p[header + 4];
            if (header + 12 + 2 * cells > page_size)
                continue;
            // Pushed in the opposite order, so that the rightmost is walked first.
            const size_t first_child = pending.size();
            for (qint64 cell = 0; cell < cells; ++cell) {
                const qint64 at = (p[header + 12 + 2 * cell] << 8) | p[header + 13 + 2 * cell];
                if (at + 4 <= page_size)
                    pending.push_back(big_endian_32(p + at));
            }
            pending.push_back(big_endian_32(p + header + 8));
            // The children's blocks, read from the source's disk a few at
            // once: one at a time, the walk would go no faster than the check.
            readers.copy(pending, first_child);
        }
    }
}

// The threads of a check: a few, also on a machine (or a process held to
// cores) of two.
size_t check_threads()
{
    return static_cast<size_t>(std::clamp(QThread::idealThreadCount(), 2, 4));
}

// quick_check of the whole file, split as described above when it can be;
// of a copy being written when copy is given.
bool quick_check_file(const QString& path, FollowedCopy* copy)
{
    Connection plan;
    QFile file(path);
    if (!open_for_check(plan, path, copy) || !open_regular_to_read(file))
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

    // The parts, the longest first: a table's check takes as long as its
    // trees' pages; dbstat walks a tree's pages in about a third of that. Each
    // tree's pages are taken by a part of their own, so that the accounting
    // ends with the longest table's check, not after a pass over the file.
    const qint64 page_size = single_number(db, "PRAGMA page_size", 0);
    struct Task {
        enum class Kind { Check, Tree, Schema, FreeList } kind;
        QByteArray what;  // a check's statement, a tree's name
        qint64 size = 0;
        std::vector<qint64> roots;  // a check's trees
    };
    std::vector<Task> tasks{{Task::Kind::Check, "PRAGMA quick_check(sqlite_master)", 1},
                            {Task::Kind::Schema, QByteArray(), 1},
                            {Task::Kind::FreeList, QByteArray(), 1}};
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db,
                               "select t.name, t.rootpage, i.name, i.rootpage from sqlite_master t "
                               "left join sqlite_master i on i.tbl_name = t.name and i.type = 'index' "
                               "and i.rootpage != 0 where t.type = 'table' order by t.name",
                               -1, &stmt, nullptr)
            != SQLITE_OK)
            return false;
        const auto text = [&](int column) {
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                              sqlite3_column_bytes(stmt, column));
        };
        bool split = true;
        size_t table_check = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const QByteArray name = text(0);
            // A virtual table has no tree; its own check belongs to the whole-file one.
            if (sqlite3_column_int64(stmt, 1) <= 0)
                split = false;
            const QByteArray sql = "PRAGMA quick_check(\"" + QByteArray(name).replace('"', "\"\"") + "\")";
            if (tasks[table_check].what != sql) {
                const qint64 pages = estimated_tree_pages(file, copy, page_size, sqlite3_column_int64(stmt, 1));
                table_check = tasks.size();
                tasks.push_back({Task::Kind::Check, sql, pages, {sqlite3_column_int64(stmt, 1)}});
                tasks.push_back({Task::Kind::Tree, name, pages / 3 + 1});
            }
            if (sqlite3_column_type(stmt, 3) != SQLITE_NULL) {
                const qint64 pages = estimated_tree_pages(file, copy, page_size, sqlite3_column_int64(stmt, 3));
                tasks[table_check].size += pages;
                tasks[table_check].roots.push_back(sqlite3_column_int64(stmt, 3));
                tasks.push_back({Task::Kind::Tree, text(2), pages / 3 + 1});
            }
        }
        sqlite3_finalize(stmt);
        if (!split)
            return reports_ok(db, whole);
    }
    std::stable_sort(tasks.begin(), tasks.end(), [](const Task& a, const Task& b) { return a.size > b.size; });
    const qint64 pages = single_number(db, "PRAGMA page_count", -1);
    plan.close();

    PageAccount account(std::max<qint64>(pages, 0));
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    const auto run = [&](sqlite3* own, const Task& task) {
        switch (task.kind) {
        case Task::Kind::Check:
            return reports_ok(own, task.what);
        case Task::Kind::Tree:
            return tree_pages_accounted_for(own, account, task.what) >= 0;
        case Task::Kind::Schema:
            return schema_pages_accounted_for(own, account);
        case Task::Kind::FreeList:
            return free_pages_accounted_for(account, path, copy, pages, page_size);
        }
        return false;
    };
    const auto work = [&] {
        Connection own;
        if (!open_for_check(own, path, copy)) {
            failed = true;
            return;
        }
        for (size_t i; !failed && (i = next++) < tasks.size();) {
            if (!run(own.handle(), tasks[i]))
                failed = true;
        }
    };
    std::vector<std::thread> threads;
    // The longest checks end last: the blocks of their trees are copied ahead
    // of them, in the order they read them, so that they seldom wait for one.
    // The estimates of their lengths are rough (the longest by CPU may rank
    // second or third), so more than the first is followed.
    constexpr int kChecksCopiedAhead = 3;
    for (int i = 0, ahead = 0; copy && i < static_cast<int>(tasks.size()) && ahead < kChecksCopiedAhead; ++i) {
        if (tasks[i].kind != Task::Kind::Check)
            continue;
        ++ahead;
        threads.emplace_back(
            [&, roots = tasks[i].roots] { copy_trees_ahead(*copy, page_size, roots, pages, failed); });
    }
    // Following a copy, many of the threads wait at any time for blocks read
    // from the source's disk: twice as many keep the cores busy.
    const size_t thread_count = check_threads() * (copy ? 2 : 1);
    for (size_t i = 1; i < std::min(thread_count, tasks.size()); ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    // Every part has ended: a page none of them took is in no tree.
    return !failed && account.all_taken();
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

namespace {

DatabaseFileCheck check_file(const QString& path, const QStringList& required_tables, FollowedCopy* copy)
{
    Connection db;
    if (!db.open_unchanging(path, copy ? copy->uri_parameters() : QByteArray())
        || !db.table_exists(QStringLiteral("xt")) || !quick_check_file(path, copy))
        return DatabaseFileCheck::NotDatabase;
    const QStringList tables = database_tables(db);
    for (const QString& table : required_tables)
        if (!tables.contains(table, Qt::CaseInsensitive))
            return DatabaseFileCheck::NotDatabase;
    return database_version_ok(db) ? DatabaseFileCheck::Ok : DatabaseFileCheck::WrongVersion;
}

} // namespace

DatabaseFileCheck check_database_file(const QString& path, const QStringList& required_tables)
{
    return check_file(path, required_tables, nullptr);
}

namespace {

// Copies the main file the connection has open into the file open at to
// (created empty) byte for byte, a block at a time, read through the
// connection's own handle of it: a handle of the file opened and closed here
// would take every lock of the program on the file with it. The blocks go
// through copy, so that the check's reads may copy those they need first.
// What is written goes on to the disk behind the copying; at the end the copy
// is synced and to closed. percent (when given) follows the blocks copied.
// False when a read, write or the sync failed.
bool copy_database_bytes(sqlite3* db, int to, FollowedCopy& copy, std::atomic<int>* percent)
{
    sqlite3_file* file = nullptr;
    sqlite3_vfs* vfs = nullptr;
    sqlite3_int64 size = 0;
    sqlite3_filename name = sqlite3_db_filename(db, "main");
    bool ok = sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file
              && file->pMethods && file->pMethods->xFileSize(file, &size) == SQLITE_OK
              && sqlite3_file_control(db, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) == SQLITE_OK && vfs && name;
    ok = ok && copy.begin(size, file, vfs, name, to, percent) && copy.copy_all();
    copy.end();
    ok = ok && ::fsync(to) == 0;
    return ::close(to) == 0 && ok;
}

std::function<void(const QString&)>& copy_source_read_hook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

// The disk of target says it has less room than the database at source takes.
bool disk_cannot_hold_copy(const QString& source, const QString& target)
{
    const qint64 free = disk_free_bytes(QFileInfo(target).absolutePath());
    return free >= 0 && free < QFileInfo(source).size();
}

} // namespace

void set_copy_source_read_hook(std::function<void(const QString& source)> hook)
{
    copy_source_read_hook() = std::move(hook);
}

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
    remove_stale_partials(target);
    const QString partial = claim_partial_name(target);
    if (partial.isEmpty())
        return fail(error, QStringLiteral("cannot create ") + target + kPartialSuffix);
    bool ok = false;
    // A live database with a rollback journal is copied as its file while a
    // read transaction holds it (no connection may write the file meanwhile),
    // megabytes at a time, where SQLite's backup reads and writes a page at
    // a time (4.3 s for a file of 1 GB, against 0.3 s), and checked as it is
    // written: the check reads each part of the copy once it is there, and
    // copies first a part it needs that the copier has not reached, so that
    // little of it is left when the copy ends. A file in WAL mode
    // holds commits in its log: SQLite's backup copies them with it.
    bool copied_whole = false;
    bool checked = false;
    bool synced = false;
    FollowedCopy followed;
    std::thread checking;
    if (from_kind == CopySource::Live) {
        RecordSet mode(from);
        const bool rollback_journal = mode.open(QStringLiteral("PRAGMA journal_mode")) && mode.next()
                                      && mode.text(0).compare(QStringLiteral("wal"), Qt::CaseInsensitive) != 0;
        mode.close();
        if (rollback_journal && from.execute(QStringLiteral("BEGIN"))) {
            RecordSet held(from);
            if (held.open(QStringLiteral("select count(*) from sqlite_master")) && held.next()) {
                copied_whole = true;
                const int to = ::open(QFile::encodeName(partial).constData(), O_RDWR | O_TRUNC | O_CLOEXEC);
                if (to >= 0) {
                    register_following_vfs();
                    checking = std::thread([&] { checked = check_file(partial, {}, &followed) == DatabaseFileCheck::Ok; });
                    ok = copy_database_bytes(from.handle(), to, followed, copied_percent);
                    synced = ok;
                }
            }
            held.close();
            from.execute(QStringLiteral("COMMIT"));
        }
        if (copied_whole && !ok)
            fail(error, QStringLiteral("cannot write ") + partial);
    }
    // The check of the copy ends after the source's read transaction.
    followed.end();
    if (checking.joinable())
        checking.join();
    if (!copied_whole) {
        sqlite3* to = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(partial).constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr)
            != SQLITE_OK) {
            sqlite3_close(to);
            remove_with_journals(partial);
            return fail(error, QStringLiteral("cannot create ") + partial);
        }
        sqlite3_busy_timeout(to, kBusyTimeoutMs);
        sqlite3_exec(to, kNoJournalSql, nullptr, nullptr, nullptr);
        sqlite3_exec(to, kNoSyncSql, nullptr, nullptr, nullptr);
        if (sqlite3_backup* b = sqlite3_backup_init(to, "main", from.handle(), "main")) {
            if (from_kind == CopySource::File && copy_source_read_hook())
                copy_source_read_hook()(source);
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
    if (ok && !copied_whole) {
        // The check reads what the sync writes out, each at its own pace.
        std::thread sync([&] { synced = sync_file(partial); });
        checked = check_database_file(partial) == DatabaseFileCheck::Ok;
        sync.join();
    }
    if (ok) {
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
    if (const QString odd = irregular_file_among(resolved_file_path(source)); !odd.isEmpty())
        return irregular_file_message(odd);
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

Outcome backup_failure_outcome(const QString& source, const QString& target)
{
    const QString why = copy_failure_message(source, target);
    if (why.isEmpty())
        return outcome(OutcomeKind::Failed, QStringLiteral("备份失败！请重新起动再试。"), target);
    // The source is damaged, the disk of target cannot hold the copy, or
    // target cannot be written.
    if (why == damaged_database_message(resolved_file_path(source)))
        return outcome(OutcomeKind::Damaged, why, source);
    Outcome o = outcome(OutcomeKind::Refused, why, target);
    if (why.startsWith(QStringLiteral("磁盘空间不足"))) {
        o.kind = OutcomeKind::NoRoom;
        o.bytes = quint64(QFileInfo(source).size());
    }
    return o;
}

QString fresh_staged_restore_path(const QString& database)
{
    // Nothing already there is removed, whatever its name: a backup the
    // operator keeps beside the database may carry this very prefix.
    const QString stamp = aside_stamp();
    for (int n = 1; n < 10000; ++n) {
        const QString name = database + QStringLiteral(".restore-") + stamp
                             + (n == 1 ? QString() : QLatin1Char('_') + QString::number(n));
        bool used = false;
        for (const QString& of : {name, name + kPartialSuffix})
            for (const char* suffix : {"", "-journal", "-wal", "-shm"})
                used = used || QFileInfo::exists(of + QLatin1String(suffix)) || QFileInfo(of + QLatin1String(suffix)).isSymLink();
        if (!used && create_new_file(name))
            return name;
    }
    return QString();
}

QString dated_backup_path(const QString& prefix, const QDateTime& when)
{
    return program_path(prefix + when.toString(QStringLiteral("yyyyMMdd_hhmmss")) + QStringLiteral(".wdb"));
}

