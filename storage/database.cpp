#include "storage/database.h"
#include "storage/column_text.h"

#include "storage/id_high_water.h"
#include "storage/record_update.h"
#include "storage/text_rules.h"

#include "storage/codec.h"
#include "storage/disk_space.h"
#include "storage/environment_faults.h"
#include "storage/file_gate.h"
#include "storage/gbk_like.h"
#include "storage/instance_lock.h"
#include "storage/program_folder.h"
#include "storage/quick_search_index.h"
#include "storage/write_ahead_log.h"

#include <QDir>
#include <QRegularExpression>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <sqlite3.h>

#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

Connection g_database;

namespace {
// SQLite's page cache takes its pages from one mapping made when the program
// starts instead of a heap block each: a first read of many pages (帐面库存's
// count over 240 000 stock rows) spent about a third of its CPU on the heap
// growing. SQLite threads its list of free slots through every slot as it
// starts, the first touch of some 4 600 pages; it starts on a thread of its
// own here, so that the main thread finds it started (or waits for it, at
// its first statement). Once the slots are taken (other connections, a
// larger page size) SQLite takes the heap as before. The mapping holds what
// the main connection's cache holds, and an eighth more.
constexpr int kCacheKib = 16384;
constexpr int kPooledPageSize = 4096;
constexpr int kPooledPages = kCacheKib / (kPooledPageSize / 1024) * 9 / 8;

class PageCachePool {
public:
    PageCachePool()
    {
        int header = 0;
        if (sqlite3_config(SQLITE_CONFIG_PCACHE_HDRSZ, &header) != SQLITE_OK)
            return;
        const int slot = kPooledPageSize + header;
        const size_t bytes = static_cast<size_t>(slot) * kPooledPages;
        void* pool = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pool == MAP_FAILED)
            return;
        // Refused once SQLite has started: the heap then serves, as before.
        if (sqlite3_config(SQLITE_CONFIG_PAGECACHE, pool, slot, kPooledPages) != SQLITE_OK) {
            ::munmap(pool, bytes);
            return;
        }
        starting_ = std::thread([] { sqlite3_initialize(); });
    }
    ~PageCachePool()
    {
        if (starting_.joinable())
            starting_.join();
    }
    PageCachePool(const PageCachePool&) = delete;
    PageCachePool& operator=(const PageCachePool&) = delete;

private:
    std::thread starting_;
};
const PageCachePool g_page_cache_pool;

// Device and inode: a file put in the place of the open one has others.
std::optional<std::pair<quint64, quint64>> file_identity(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return std::pair{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}
} // namespace

// ---------------------------------------------------------------- Connection

Connection::~Connection()
{
    close();
}

bool Connection::open(const QString& path, bool read_only)
{
    // SQLite would take the log in, whichever database it belongs to.
    if (!is_wal_mode_file(path) && QFileInfo::exists(path + QStringLiteral("-wal"))) {
        close();
        set_error(QStringLiteral("数据库旁的日志文件不是它的：") + path + QStringLiteral("-wal"));
        return false;
    }
    const int flags = read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    return open_file(path, QFile::encodeName(path), flags);
}

bool Connection::open_unchanging(const QString& path, const QByteArray& uri_parameters)
{
    // Read this way, the file would be missing what its log holds.
    if (QFileInfo::exists(path + QStringLiteral("-wal"))) {
        close();
        set_error(QStringLiteral("数据库有日志文件，不能只读它本身：") + path + QStringLiteral("-wal"));
        return false;
    }
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded()
                           + QByteArrayLiteral("?immutable=1")
                           + (uri_parameters.isEmpty() ? QByteArray() : '&' + uri_parameters);
    return open_file(path, uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
}

bool Connection::open_file(const QString& path, const QByteArray& name, int flags)
{
    close();
    error_.clear();
    write_refused_ = false;
    if (!QFileInfo(path).isFile()) {
        set_error(QStringLiteral("数据库文件不存在：") + path);
        return false;
    }
    // SQLite would wait on a FIFO at a log's name (beside the file every link
    // leads to) for a writer.
    if (const QString odd = irregular_file_among(resolved_file_path(path)); !odd.isEmpty()) {
        set_error(irregular_file_message(odd));
        return false;
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.constData(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        set_error(db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory"));
        sqlite3_close(db);
        return false;
    }
    // Another process writing holds the file for a moment: every statement,
    // the first one included, waits for it instead of failing at once.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A file that is not a database opens; its first read fails. Deleted rows
    // and replaced values are overwritten in the file, not left readable.
    // The page cache holds a year's date index of a shop's lines (2 000
    // pages, 8 MB, for 200 000 orders) between a line report's search and
    // its sorts, so that a sort by a column the index holds reads none of it
    // again; SQLite's default (2 MB) held a quarter of it.
    if (sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(db, "PRAGMA secure_delete = ON", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(db, ("PRAGMA cache_size = -" + QByteArray::number(kCacheKib)).constData(), nullptr, nullptr,
                        nullptr) != SQLITE_OK) {
        set_error(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
        return false;
    }
    register_gbk_like(db);
    register_quick_search_functions(db);
    db_ = db;
    path_ = path;
    identity_ = file_identity(path);
    notify_listeners(true);
    return true;
}

void Connection::close()
{
    if (!db_)
        return;
    identity_.reset();
    notify_listeners(false);
    columns_.clear();
    counts_.clear();
    changes_no_count_sees_ = 0;
    drop_statements();
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

int Connection::add_state_listener(std::function<void(bool)> listener)
{
    listeners_.push_back({++last_listener_id_, std::move(listener)});
    return last_listener_id_;
}

void Connection::remove_state_listener(int id)
{
    std::erase_if(listeners_, [id](const auto& l) { return l.first == id; });
}

void Connection::notify_listeners(bool open)
{
    // A listener may remove itself (or another) while it runs.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        if (std::any_of(listeners_.begin(), listeners_.end(), [id = id](const auto& l) { return l.first == id; }))
            listener(open);
}

void Connection::take_error()
{
    if (!db_)
        return;
    error_ = from_gbk(QByteArray(sqlite3_errmsg(db_)));
    error_code_ = sqlite3_errcode(db_);
}

void Connection::set_busy_timeout(int ms)
{
    if (db_)
        sqlite3_busy_timeout(db_, ms);
}

bool Connection::last_error_busy() const
{
    return (error_code_ & 0xff) == SQLITE_BUSY || (error_code_ & 0xff) == SQLITE_LOCKED;
}

bool Connection::file_replaced() const
{
    if (!db_ || !identity_)
        return false;
    return file_identity(path_) != identity_;
}

sqlite3_stmt* Connection::prepare(const QString& sql, const QVariantList& params)
{
    if (!db_) {
        set_error(QStringLiteral("数据库未连接"));
        return nullptr;
    }
    const QByteArray text = to_gbk(sql);
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, text.constData(), static_cast<int>(text.size()), &stmt, &tail) != SQLITE_OK) {
        take_error();
        sqlite3_finalize(stmt);
        return nullptr;
    }
    if (!stmt) {  // an empty statement
        set_error(QStringLiteral("空的SQL语句"));
        return nullptr;
    }
    // Only the first statement of a text would run; refuse the rest rather than
    // report success for work that was never done.
    if (tail && QByteArray(tail, text.constData() + text.size() - tail).replace(';', ' ').trimmed().size() > 0) {
        set_error(QStringLiteral("一次只能执行一条SQL语句"));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return bound(stmt, params);
}

sqlite3_stmt* Connection::bound(sqlite3_stmt* stmt, const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i) {
        if (!bind_value(stmt, i + 1, params[i])) {
            take_error();
            sqlite3_finalize(stmt);
            return nullptr;
        }
    }
    return stmt;
}

// Enough for the statements of a save or a report; beyond it a kept text makes
// room for the new one.
constexpr int kCachedStatements = 200;
namespace {
// The turns statements are given back in, on every connection: a later one
// was run more recently.
quint64 g_statement_turn = 0;
} // namespace

sqlite3_stmt* Connection::take_statement(const QString& sql, const QVariantList& params)
{
    sqlite3_stmt* stmt = statements_.take(sql).stmt;
    if (!stmt)
        return prepare(sql, params);
    return bound(stmt, params);
}

void Connection::release_statement(const QString& sql, sqlite3_stmt* stmt)
{
    if (!stmt)
        return;
    // A statement of a connection closed meanwhile, or a second one of a text
    // already kept, goes.
    if (!db_ || sqlite3_db_handle(stmt) != db_ || statements_.contains(sql)) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // Full: the statement least recently run makes room, so the texts run all
    // the time stay.
    if (statements_.size() >= kCachedStatements) {
        auto oldest = statements_.begin();
        for (auto it = statements_.begin(); it != statements_.end(); ++it)
            if (it->used < oldest->used)
                oldest = it;
        sqlite3_finalize(oldest->stmt);
        statements_.erase(oldest);
    }
    statements_.insert(sql, {stmt, ++g_statement_turn});
}

qsizetype Connection::kept_statement_count() const
{
    return statements_.size();
}

bool Connection::keeps_statement(const QString& sql) const
{
    return statements_.contains(sql);
}

void Connection::drop_statements()
{
    for (const KeptStatement& kept : std::as_const(statements_))
        sqlite3_finalize(kept.stmt);
    statements_.clear();
}

bool Connection::execute(const QString& sql, const QVariantList& params)
{
    // A change written on its own, outside a transaction, passes the write
    // guard too: it runs as a transaction of its own.
    static const QRegularExpression data_change(QStringLiteral("^\\s*(insert|update|delete|replace)\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
    if ((write_guard_ || write_wait_) && db_ && !in_transaction() && data_change.match(sql).hasMatch()) {
        if (write_guard_)
            return execute_in_own_transaction(sql, params);
        // A copy: the wait may remove itself.
        const std::function<void()> wait = write_wait_;
        wait();
    }
    sqlite3_stmt* stmt = take_statement(sql, params);
    if (!stmt)
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        take_error();
    release_statement(sql, stmt);
    // A statement that changes the schema makes the cached column lists and
    // statements stale.
    static const QRegularExpression schema_change(QStringLiteral("^\\s*(create|alter|drop)\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
    if (rc == SQLITE_DONE && schema_change.match(sql).hasMatch()) {
        columns_.clear();
        drop_statements();
    }
    return rc == SQLITE_DONE;
}

bool Connection::execute_in_own_transaction(const QString& sql, const QVariantList& params)
{
    if (!begin_transaction())
        return false;
    if (execute(sql, params) && commit_transaction())
        return true;
    rollback_keeping_error();
    return false;
}

void Connection::rollback_keeping_error()
{
    const QString error = error_;
    const int code = error_code_;
    rollback_transaction();
    error_ = error;
    error_code_ = code;
}

qint64 Connection::last_insert_id() const
{
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

int Connection::changes() const
{
    return db_ ? sqlite3_changes(db_) : 0;
}

bool Connection::begin_transaction()
{
    // A write transaction takes the database at once: a save that read first
    // and wrote later could not wait for another computer's write and would
    // fail, where waiting at BEGIN (within the busy timeout) lets it go on.
    write_refused_ = false;
    if (write_wait_ && db_ && !in_transaction()) {
        const std::function<void()> wait = write_wait_;
        wait();
    }
    if (!execute(QStringLiteral("BEGIN IMMEDIATE TRANSACTION")))
        return false;
    if (!write_guard_ || write_guard_())
        return true;
    const QString refusal = QStringLiteral("write refused: the operator may no longer write");
    rollback_transaction();
    write_refused_ = true;
    set_error(refusal);
    return false;
}

Connection::ReadAsOne::ReadAsOne(Connection& db)
    : db_(db)
{
    // A deferred BEGIN: the first read takes the shared lock and keeps it to
    // the end; no write is waited for or guarded here.
    began_ = db_.is_open() && !db_.in_transaction() && sqlite3_exec(db_.handle(), "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
}

Connection::ReadAsOne::~ReadAsOne()
{
    // Nothing was written: the end of a read only lets the lock go.
    if (began_ && db_.in_transaction())
        sqlite3_exec(db_.handle(), "COMMIT", nullptr, nullptr, nullptr);
}

bool Connection::commit_transaction()
{
    return execute(QStringLiteral("COMMIT TRANSACTION"));
}

bool Connection::rollback_transaction()
{
    if (!in_transaction())
        return true;
    // The cached column lists stay unless the rollback takes back a schema change.
    const int before = schema_version();
    const bool ok = execute(QStringLiteral("ROLLBACK TRANSACTION"));
    if (!ok || before < 0 || schema_version() != before)
        columns_.clear();
    return ok;
}

int Connection::schema_version()
{
    sqlite3_stmt* stmt = nullptr;
    int version = -1;
    if (db_ && sqlite3_prepare_v2(db_, "PRAGMA schema_version", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}

bool Connection::in_transaction() const
{
    return db_ && !sqlite3_get_autocommit(db_);
}

bool Connection::compact()
{
    // VACUUM rewrites the whole file: on the system database, only through
    // the operator's file gate.
    if (write_guard_ && !file_writes_allowed()) {
        set_error(QStringLiteral("write refused: the compact has not passed the operator's file gate"));
        write_refused_ = true;
        return false;
    }
    return execute(QStringLiteral("VACUUM"));
}

QStringList Connection::table_columns(const QString& table)
{
    if (!db_ || !is_sql_identifier(table))
        return {};
    const QString key = table.toLower();
    auto it = columns_.constFind(key);
    if (it != columns_.constEnd())
        return it->names;
    QStringList names;
    if (sqlite3_stmt* stmt = prepare(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table), {})) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            names << from_gbk(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))));
        sqlite3_finalize(stmt);
    }
    if (!names.isEmpty()) {
        TableColumns cached{names, {}};
        for (const QString& name : names)
            cached.folded.insert(name.toCaseFolded());
        columns_.insert(key, cached);
    }
    return names;
}

bool Connection::table_has_column(const QString& table, const QString& column)
{
    if (table_columns(table).isEmpty())
        return false;
    const auto it = columns_.constFind(table.toLower());
    return it != columns_.constEnd() && it->folded.contains(column.toCaseFolded());
}

bool Connection::table_exists(const QString& table)
{
    return !table_columns(table).isEmpty();
}

qint64 IdRange::end() const
{
    return id_add(last, 1);
}

std::optional<IdRange> read_id_range(sqlite3* db, const QString& table)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = QStringLiteral("select (select min(ID) from %1), (select max(ID) from %1)").arg(table).toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    std::optional<IdRange> range;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        range.emplace();
        range->any = sqlite3_column_type(stmt, 0) != SQLITE_NULL;
        if (range->any) {
            range->first = sqlite3_column_int64(stmt, 0);
            range->last = sqlite3_column_int64(stmt, 1);
        }
    }
    sqlite3_finalize(stmt);
    return range;
}

QVariant id_range_end_value(qint64 end)
{
    if (end == std::numeric_limits<qint64>::max())
        return QVariant(9223372036854775808.0);
    return QVariant(end);
}

qint64 id_add(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

qint64 id_span(qint64 from, qint64 to)
{
    qint64 span = 0;
    if (!__builtin_sub_overflow(to, from, &span))
        return span;
    return to > from ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

bool bind_value(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    int rc;
    if (value.isNull() && value.typeId() != QMetaType::QString) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob(stmt, index, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray b = to_gbk(value.toString());
            rc = sqlite3_bind_text(stmt, index, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    return rc == SQLITE_OK;
}

// ---------------------------------------------------------------- RecordSet

RecordSet::RecordSet(Connection& db) : db_(db) {}
RecordSet::RecordSet() : db_(g_database) {}

RecordSet::~RecordSet()
{
    close();
}

bool RecordSet::open(const QString& sql, const QVariantList& params)
{
    close();
    stmt_ = db_.take_statement(sql, params);
    if (!stmt_)
        return false;
    sql_ = sql;
    // Run the statement once so that a failing query fails here, like an open.
    // The first row it reached is the one the first next() hands out: stepping
    // again from the start would run the whole query (a sort, a sum) twice.
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        db_.take_error();
        close();
        return false;
    }
    first_row_ready_ = rc == SQLITE_ROW;
    at_end_ = rc == SQLITE_DONE;
    return true;
}

int RecordSet::rewind_and_count()
{
    count_ = 0;
    on_row_ = false;
    at_end_ = false;
    first_row_ready_ = false;
    if (!stmt_)
        return 0;
    sqlite3_reset(stmt_);
    while (sqlite3_step(stmt_) == SQLITE_ROW)
        ++count_;
    sqlite3_reset(stmt_);
    return count_;
}

bool RecordSet::next()
{
    // Past the last row the statement would start again; stay at the end.
    if (!stmt_ || at_end_)
        return false;
    if (first_row_ready_) {
        first_row_ready_ = false;
        on_row_ = true;
        return true;
    }
    const int rc = sqlite3_step(stmt_);
    on_row_ = rc == SQLITE_ROW;
    at_end_ = !on_row_;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        db_.take_error();
    return on_row_;
}

void RecordSet::close()
{
    db_.release_statement(sql_, stmt_);
    stmt_ = nullptr;
    sql_.clear();
    names_.clear();
    count_ = 0;
    on_row_ = false;
    at_end_ = false;
    first_row_ready_ = false;
}

int RecordSet::column_count() const
{
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

QString RecordSet::column_name(int column) const
{
    return stmt_ ? from_gbk(QByteArray(sqlite3_column_name(stmt_, column))) : QString();
}

int RecordSet::column_index(const QString& field) const
{
    // The names are read at the first lookup by name: most queries are read by
    // column number only, and the short ones would spend more on the names than
    // on the query. Each name is kept as the statement writes it too, for
    // the same column as its lower case: a row read field by field under
    // those names finds them without folding each.
    if (names_.isEmpty() && stmt_) {
        const int n = sqlite3_column_count(stmt_);
        for (int i = 0; i < n; ++i) {
            const QString given = from_gbk(QByteArray(sqlite3_column_name(stmt_, i)));
            const QString name = given.toLower();
            if (!names_.contains(name)) {
                names_.insert(name, i);
                if (given != name)
                    names_.insert(given, i);
            }
        }
    }
    if (const auto it = names_.constFind(field); it != names_.cend())
        return *it;
    return names_.value(field.toLower(), -1);
}

QString RecordSet::text(int column) const
{
    if (!on_row_ || column < 0 || column >= column_count())
        return {};
    return column_text(stmt_, column);
}

std::string_view column_view(sqlite3_stmt* stmt, int column)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string_view();
}

QString column_text(sqlite3_stmt* stmt, int column)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (!p)
        return {};
    // The text looked at first: the type is asked (the connection's lock
    // taken) only of a text with an exponent's letter.
    if (std::strpbrk(p, "eE") && sqlite3_column_type(stmt, column) == SQLITE_FLOAT) {
        // SQLite writes very small and very large figures with an exponent.
        const double value = sqlite3_column_double(stmt, column);
        if (std::isfinite(value))
            return QString::number(value, 'f', QLocale::FloatingPointShortest);
    }
    return from_gbk(p, sqlite3_column_bytes(stmt, column));
}

QString RecordSet::text(const QString& field) const
{
    return text(column_index(field));
}

qint64 RecordSet::integer(int column) const
{
    if (!on_row_ || column < 0 || column >= column_count())
        return 0;
    return sqlite3_column_int64(stmt_, column);
}

double RecordSet::number(int column) const
{
    if (!on_row_ || column < 0 || column >= column_count())
        return 0;
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt_, column);
    case SQLITE_NULL:
        return 0;
    default:
        return text_to_number(text(column));
    }
}

double RecordSet::number(const QString& field) const
{
    return number(column_index(field));
}

QByteArray RecordSet::bytes(const QString& field) const
{
    const int c = column_index(field);
    if (!on_row_ || c < 0)
        return {};
    const void* p = sqlite3_column_blob(stmt_, c);
    return QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt_, c));
}

bool RecordSet::is_null(const QString& field) const
{
    const int c = column_index(field);
    return !on_row_ || c < 0 || sqlite3_column_type(stmt_, c) == SQLITE_NULL;
}

bool RecordSet::read(const QString& field, QString& out) const
{
    if (!on_row_ || !has_field(field))
        return false;
    out = text(field);
    return true;
}

bool RecordSet::read(const QString& field, double& out) const
{
    if (!on_row_ || !has_field(field))
        return false;
    out = number(field);
    return true;
}

bool RecordSet::read(const QString& field, QByteArray& out) const
{
    if (!on_row_ || !has_field(field))
        return false;
    out = bytes(field);
    return true;
}

// ---------------------------------------------------------------- TableObject

TableObject::TableObject(Connection& db) : db_(db) {}

bool TableObject::open(const QString& table)
{
    close();
    if (!db_.table_exists(table)) {
        db_.set_error(QStringLiteral("no such table: ") + table);
        return false;
    }
    table_ = table;
    return true;
}

bool TableObject::move_to(const QString& id)
{
    pending_.clear();
    id_.clear();
    RecordSet rs(db_);
    if (table_.isEmpty() || !rs.open(QStringLiteral("select ID from \"%1\" where ID=?").arg(table_), {id}))
        return false;
    if (!rs.next())
        return false;
    id_ = rs.text(0);
    return true;
}

bool TableObject::move_first()
{
    pending_.clear();
    id_.clear();
    RecordSet rs(db_);
    if (table_.isEmpty() || !rs.open(QStringLiteral("select ID from \"%1\" order by ID limit 1").arg(table_)))
        return false;
    if (!rs.next())
        return false;
    id_ = rs.text(0);
    return true;
}

QVariant TableObject::read(const QString& field)
{
    if (id_.isEmpty() || !db_.table_has_column(table_, field))
        return {};
    RecordSet rs(db_);
    if (!rs.open(QStringLiteral("select \"%1\" from \"%2\" where ID=?").arg(field, table_), {id_}) || !rs.next())
        return {};
    return QVariant::fromValue(rs.bytes(field));
}

QString TableObject::read_text(const QString& field)
{
    return from_gbk(read(field).toByteArray());
}

QByteArray TableObject::read_bytes(const QString& field)
{
    return read(field).toByteArray();
}

bool TableObject::set_field(const QString& field, const QVariant& value)
{
    if (id_.isEmpty() || !db_.table_has_column(table_, field)) {
        db_.set_error(QStringLiteral("no such column: ") + field);
        return false;
    }
    pending_.emplace_back(field, value);
    return true;
}

bool TableObject::post()
{
    if (pending_.empty())
        return true;
    QStringList sets;
    QVariantList params;
    for (const auto& [field, value] : pending_) {
        sets << QStringLiteral("\"%1\"=?").arg(field);
        params << value;
    }
    params << id_;
    bool ok = db_.execute(
        QStringLiteral("update \"%1\" set %2 where ID=?").arg(table_, sets.join(QLatin1Char(','))), params);
    // A row another computer deleted meanwhile took nothing: never done.
    if (ok && db_.changes() == 0) {
        db_.set_error(QStringLiteral("no %1 row %2").arg(table_, id_));
        ok = false;
    }
    pending_.clear();
    return ok;
}

void TableObject::close()
{
    table_.clear();
    id_.clear();
    pending_.clear();
}

// ---------------------------------------------------------------- helpers

Connection::CountState Connection::count_state()
{
    CountState state;
    if (!db_)
        return state;
    state.changes = sqlite3_total_changes64(db_) - changes_no_count_sees_;
    // Asked before every slice of every count: the statement is kept, and a
    // failure leaves the connection's last error as it was.
    static const QString sql = QStringLiteral("PRAGMA data_version");
    sqlite3_stmt* stmt = statements_.take(sql).stmt;
    if (!stmt && sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return state;
    }
    if (sqlite3_step(stmt) == SQLITE_ROW)
        state.data_version = sqlite3_column_int64(stmt, 0);
    release_statement(sql, stmt);
    return state;
}

Connection::ChangesNoCountSees::ChangesNoCountSees(Connection& db)
    : db_(db), changes_before_(db.db_ ? sqlite3_total_changes64(db.db_) : 0)
{
}

Connection::ChangesNoCountSees::~ChangesNoCountSees()
{
    if (db_.db_)
        db_.changes_no_count_sees_ += sqlite3_total_changes64(db_.db_) - changes_before_;
}

bool Connection::cached_count(const QString& sql, qint64& count)
{
    QList<double> values;
    if (!cached_values(sql, values) || values.size() != 1)
        return false;
    count = static_cast<qint64>(values.first());
    return true;
}

void Connection::remember_count(const QString& sql, qint64 count)
{
    remember_values(sql, {static_cast<double>(count)});
}

bool Connection::cached_values(const QString& sql, QList<double>& values)
{
    if (counts_.isEmpty())
        return false;
    const CountState now = count_state();
    if (now.data_version < 0 || !(now == counts_state_)) {
        counts_.clear();
        return false;
    }
    const auto it = counts_.constFind(sql);
    if (it == counts_.constEnd())
        return false;
    values = *it;
    return true;
}

void Connection::remember_values(const QString& sql, const QList<double>& values)
{
    if (!db_ || !sqlite3_get_autocommit(db_))
        return;
    const CountState now = count_state();
    if (now.data_version < 0)
        return;
    // Searches typed one after another each leave a count: keep a handful.
    constexpr qsizetype kMostCounts = 64;
    if (!(now == counts_state_) || counts_.size() >= kMostCounts) {
        counts_.clear();
        counts_state_ = now;
    }
    counts_.insert(sql, values);
}

QString text_before_nul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

QString sql_text(const QString& value)
{
    QString v = text_before_nul(value);
    v.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString like_escape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : text_before_nul(value)) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

namespace {

// "'%text%'", the text's % and _ escaped with "\".
QString contains_pattern_text(const QString& text)
{
    return sql_text(QLatin1Char('%') + like_escape(text) + QLatin1Char('%'));
}

} // namespace

QString like_contains(const QString& text)
{
    return contains_pattern_text(text) + QStringLiteral(" escape '\\'");
}

QString any_column_contains(const QStringList& columns, const QString& text)
{
    QStringList parts;
    parts.reserve(columns.size());
    for (const QString& column : columns)
        parts << column + QStringLiteral(" like ") + like_contains(text);
    return QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

QString any_column_contains_at_once(const QStringList& columns, const QString& text)
{
    return QStringLiteral("like_any(") + contains_pattern_text(text) + QStringLiteral(", '\\'")
           + (columns.isEmpty() ? QString() : QStringLiteral(", ") + columns.join(QStringLiteral(", ")))
           + QLatin1Char(')');
}

bool is_sql_identifier(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
                        || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

double text_to_number(const QString& text)
{
    // Leading number of the text, as the program has always read numbers.
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    const qsizetype digits_start = i;
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 0x80)
        ++i;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < t.size() && t[i].isDigit() && t[i].unicode() < 0x80)
            ++i;
    }
    if (i == digits_start || (i == digits_start + 1 && t[digits_start] == QLatin1Char('.')))
        return 0;
    qsizetype end = i;
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < t.size() && (t[j] == QLatin1Char('+') || t[j] == QLatin1Char('-')))
            ++j;
        if (j < t.size() && t[j].isDigit()) {
            while (j < t.size() && t[j].isDigit())
                ++j;
            end = j;
        }
    }
    bool ok = false;
    const double v = t.left(end).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

bool is_zero(double value)
{
    return std::fabs(value) <= 1e-7;
}

qint64 id_value(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    const bool negative = i < t.size() && t[i] == QLatin1Char('-');
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        ++i;
    const qsizetype digits_start = i;
    while (i < t.size() && t[i].unicode() >= '0' && t[i].unicode() <= '9')
        ++i;
    // A number written with an exponent is read as the program reads numbers.
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E')) && i > digits_start) {
        const double v = text_to_number(t);
        if (v >= 9223372036854775807.0)
            return std::numeric_limits<qint64>::max();
        if (v <= -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(v);
    }
    bool ok = false;
    const qint64 v = QStringView(t).mid(digits_start, i - digits_start).toLongLong(&ok);
    if (ok)
        return negative ? -v : v;
    if (i == digits_start)
        return 0;
    return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

bool is_record_id(const QString& text)
{
    return id_value(text) > 0;
}

qint64 id_value_unsigned(const QString& text)
{
    const qint64 value = id_value(text);
    if (value >= 0)
        return value;
    return value == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : -value;
}

bool same_record_id(const QString& a, const QString& b)
{
    return id_value(a) == id_value(b);
}

QString database_file_path()
{
    return program_path(QStringLiteral("qz_data.wdb"));
}

QString resolved_database_path()
{
    return resolved_file_path(database_file_path());
}

bool database_version_ok(Connection& db)
{
    RecordSet rs(db);
    if (!rs.open(QStringLiteral("select build from xt limit 1")) || !rs.next())
        return false;
    return rs.text(0) == QLatin1String(kDatabaseBuild);
}

QString normalize_condition(QString& condition)
{
    const qsizetype d = condition.indexOf(QLatin1Char('d'));
    if (d >= 0) {
        const QString head = condition.left(d + 1);
        if (remove_blanks(head) == QLatin1String("and"))
            condition = QStringLiteral(" where ") + condition.mid(head.size());
    }
    if (!condition.isEmpty()) {
        const QString first5 = gbk_left(remove_blanks(condition), 5);
        if (first5 != QLatin1String("where") && first5 != QLatin1String("order"))
            condition = QStringLiteral(" where ") + condition;
    }
    return condition;
}

std::optional<qint64> new_record_id(Connection& db, const QString& table)
{
    // Above the highest ID held and the mark; at the end of the 64-bit range
    // (another program wrote a row there), the lowest ID above the mark that
    // no row holds: none of those was ever held, or the mark would lie above
    // it. A row of 2^63 - 1 is never passed by + 1 (which SQLite turns into a
    // real).
    RecordSet rs(db);
    const QString sql = QStringLiteral(
        "select case when m < 9223372036854775807 then m + 1 else "
        "(select min(c) from (select z + 1 as c where z < 9223372036854775807 and not exists "
        "(select 1 from %1 where ID = z + 1) "
        "union all select t.ID + 1 from %1 t where t.ID >= z and t.ID < 9223372036854775807 and not exists "
        "(select 1 from %1 u where u.ID = t.ID + 1))) end "
        "from (select max(z, ifnull((select max(ID) from %1), 0)) as m, z "
        "from (select ifnull((select CAST(ZDID AS INTEGER) from idgw where BM = ?), 0) as z))")
                            .arg(table);
    if (!rs.open(sql, {table.toLower()}) || !rs.next())
        return std::nullopt;
    if (rs.text(0).isEmpty()) {
        db.set_error(QStringLiteral("表 %1 已没有可用的新ID（ID已用到最大值），不能再新增记录。").arg(table));
        return std::nullopt;
    }
    return rs.integer(0);
}

bool insert_record(const QString& table, const FieldValues& values)
{
    QStringList names;
    QStringList marks;
    QVariantList params;
    bool has_id = false;
    for (const auto& [name, value] : values) {
        has_id = has_id || name.compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0;
        names << name;
        marks << QStringLiteral("?");
        params << (value.isNull() ? QVariant(QString()) : value);
    }
    if (!is_sql_identifier(table)) {
        g_database.set_error(QStringLiteral("no such table: ") + table);
        return false;
    }
    // The new row's ID lies above every ID the table holds and ever held (id_high_water.h).
    if (!has_id && g_database.table_has_column(table, QStringLiteral("ID"))
        && g_database.table_exists(kIdHighWaterTable)) {
        const std::optional<qint64> id = new_record_id(g_database, table);
        if (!id)
            return false;
        names.prepend(QStringLiteral("ID"));
        marks.prepend(QStringLiteral("?"));
        params.prepend(*id);
    }
    return g_database.execute(QStringLiteral("insert into ") + table + QStringLiteral(" (")
                                  + names.join(QLatin1Char(',')) + QStringLiteral(") values (")
                                  + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                              params);
}

QString record_deleted_message()
{
    return QStringLiteral("此记录已被其他电脑删除，不能保存！");
}

namespace {

quint64 pragma_count(Connection& db, const char* name)
{
    RecordSet rs(db);
    return rs.open(QStringLiteral("PRAGMA ") + QLatin1String(name)) && rs.next() ? quint64(std::max(rs.integer(0), qint64(0)))
                                                                                 : quint64(0);
}

} // namespace

quint64 database_file_bytes(Connection& db)
{
    return std::max(pragma_count(db, "page_count") * pragma_count(db, "page_size"),
                    quint64(std::max<qint64>(QFileInfo(resolved_file_path(db.path())).size(), 0)));
}

quint64 compact_room_needed(Connection& db)
{
    const quint64 pages = pragma_count(db, "page_count");
    const quint64 compacted = (pages - std::min(pages, pragma_count(db, "freelist_count"))) * pragma_count(db, "page_size");
    return database_file_bytes(db) + compacted + kWriteRoomBytes;
}
