#pragma once
// The system database: the one connection, record sets, the editable table object
// for byte fields, and the small query routines the whole program shares.
//
// SQL texts and bound text values travel in the stored encoding (see codec.h).
// Values never enter SQL raw: bind them, or put them in through sql_text().

#include <string_view>
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The build a database file must carry in xt.build.
inline constexpr const char* kDatabaseBuild = "10.1118";
// The program's version, as the shipped database's xt row holds it (XTBB); an
// older database brought up to the program's schema is marked with it.
inline constexpr const char* kProgramVersion = "10.1";
// How long a statement waits for another process that holds the file.
inline constexpr int kBusyTimeoutMs = 5000;

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens an existing database file (never creates one) and checks that it reads
    // as a database. Registers the GBK-aware like(). A file not in
    // write-ahead-log mode with a -wal beside it is refused: the log is
    // another file's.
    bool open(const QString& path, bool read_only = false);
    // Opens, read-only and without locks, a file that nothing writes while it is
    // read (a backup the operator chose): nothing (-wal, -shm) is created beside
    // it, whatever journal mode it was written in. A file with a -wal beside it
    // is refused: read alone it lacks what the log holds (write_ahead_log.h).
    // uri_parameters ("name=value&…"), when given, are added to the file's URI.
    bool open_unchanging(const QString& path, const QByteArray& uri_parameters = {});
    // Closing a closed connection does nothing.
    void close();
    bool is_open() const { return db_ != nullptr; }
    QString path() const { return path_; }

    // Runs one statement. With a write guard set, an insert, update or delete
    // outside a transaction runs in a transaction of its own, behind the guard.
    bool execute(const QString& sql, const QVariantList& params = {});
    // How long a statement waits for another process (kBusyTimeoutMs when opened).
    void set_busy_timeout(int ms);
    QString last_error() const { return error_; }
    // SQLite's code of the last error (0 for an error the program set).
    int last_error_code() const { return error_code_; }
    // The last error was another process holding the database past the busy
    // timeout.
    bool last_error_busy() const;
    // The file at path() is no longer the one this connection opened (another
    // copy restored a backup over it, or it was moved away).
    bool file_replaced() const;
    qint64 last_insert_id() const;
    int changes() const;

    // BEGIN IMMEDIATE, then the write guard (when one is set): a guard that
    // refuses rolls back at once, and the begin fails with write_refused() true.
    bool begin_transaction();
    bool commit_transaction();
    bool rollback_transaction();
    // Rolls back after a failure, keeping that failure as the last error.
    void rollback_keeping_error();
    bool in_transaction() const;
    bool compact();

    // Column names of a table as the database has them (cached); empty when the
    // table does not exist.
    QStringList table_columns(const QString& table);
    bool table_has_column(const QString& table, const QString& column);
    bool table_exists(const QString& table);

    // Row counts of count queries (the paged lists' totals), kept while the
    // database is unchanged. Any insert, update or delete by this connection
    // (sqlite3_total_changes) and any commit by another connection or process
    // (PRAGMA data_version) drops them all; so do close and open. A count read
    // inside a transaction is not kept, since the transaction may be taken back.
    bool cached_count(const QString& sql, qint64& count);
    void remember_count(const QString& sql, qint64 count);
    // The same for a query's row of numbers (a count and the sums beside it).
    bool cached_values(const QString& sql, QList<double>& values);
    void remember_values(const QString& sql, const QList<double>& values);
    // Drops every kept count, as a change of the database would.
    void forget_counts() { counts_.clear(); }
    // What tells that the database changed: this connection's changes and the
    // commits of every other connection. Equal states, no change in between.
    struct CountState {
        qint64 changes = -1;
        qint64 data_version = -1;
        bool operator==(const CountState&) const = default;
    };
    CountState count_state();
    // Changes made while one is alive leave count_state as it was: the
    // program's own kept tables filled after the login (the day sums, the
    // quick search's index), which no count or sum reads differently filled
    // or not. Without it every list's count under way would start again at
    // each slice of the filling, and never end while it runs.
    class ChangesNoCountSees {
    public:
        explicit ChangesNoCountSees(Connection& db);
        ~ChangesNoCountSees();
        ChangesNoCountSees(const ChangesNoCountSees&) = delete;
        ChangesNoCountSees& operator=(const ChangesNoCountSees&) = delete;

    private:
        Connection& db_;
        qint64 changes_before_;
    };

    // Reads that must see one state of the file (a document's head, then its
    // lines): while one is alive they run in one read transaction, so that
    // another computer's save cannot fall between them. Inside a transaction
    // already under way it does nothing.
    class ReadAsOne {
    public:
        explicit ReadAsOne(Connection& db);
        ~ReadAsOne();
        ReadAsOne(const ReadAsOne&) = delete;
        ReadAsOne& operator=(const ReadAsOne&) = delete;

    private:
        Connection& db_;
        bool began_ = false;
    };

    sqlite3* handle() const { return db_; }

    // A check that every write transaction passes just after BEGIN, inside the
    // transaction (the logged-in operator may still write). Refusing, it has
    // told the operator itself. An empty function removes it.
    void set_write_guard(std::function<bool()> guard) { write_guard_ = std::move(guard); }
    // The last begin_transaction was refused by the write guard.
    bool write_refused() const { return write_refused_; }
    // Called before this connection begins to write (a transaction, or a
    // change written on its own): while something else holds the file for a
    // while, the caller waits for it here rather than past the busy timeout.
    // An empty function removes it.
    void set_write_wait(std::function<void()> wait) { write_wait_ = std::move(wait); }

    // Runs just after the connection opens (true) and just before it closes
    // (false). Whatever reads the database on a timer stops and starts here, so
    // that nothing queries a closed connection (a restore, the exit, a log-off).
    // The returned ID removes the listener.
    int add_state_listener(std::function<void(bool open)> listener);
    void remove_state_listener(int id);

    // Used by RecordSet and TableObject.
    sqlite3_stmt* prepare(const QString& sql, const QVariantList& params);
    // A statement of the text with the values bound, prepared once and kept for the
    // next run of the same text; the caller gives it back with
    // release_statement (which resets it) and never finalizes it. Null, with the
    // error taken, when the text does not prepare or a value does not bind.
    sqlite3_stmt* take_statement(const QString& sql, const QVariantList& params);
    void release_statement(const QString& sql, sqlite3_stmt* stmt);
    // The statements kept for their next run, and whether one of the text is.
    qsizetype kept_statement_count() const;
    bool keeps_statement(const QString& sql) const;
    void set_error(const QString& text) { error_ = text; error_code_ = 0; }
    // An error taken before, put back as it was (SQLite's code with it).
    void set_error(const QString& text, int code) { error_ = text; error_code_ = code; }
    void take_error();

private:
    bool open_file(const QString& path, const QByteArray& name, int flags);
    bool execute_in_own_transaction(const QString& sql, const QVariantList& params);
    void notify_listeners(bool open);

    sqlite3* db_ = nullptr;
    QString path_;
    QString error_;
    int error_code_ = 0;
    std::optional<std::pair<quint64, quint64>> identity_;  // device and inode at open
    // A table's column names, and the same case-folded for the membership test.
    struct TableColumns {
        QStringList names;
        QSet<QString> folded;
    };
    QHash<QString, TableColumns> columns_;
    // Prepared statements by their text, each reset and unbound while it
    // waits, with the turn it was last given back in (the least recently run
    // goes first when the cache is full).
    struct KeptStatement {
        sqlite3_stmt* stmt = nullptr;
        quint64 used = 0;
    };
    QHash<QString, KeptStatement> statements_;
    void drop_statements();
    // The statement with the values bound; null (finalized, the error taken) when one does not bind.
    sqlite3_stmt* bound(sqlite3_stmt* stmt, const QVariantList& params);
    int schema_version();
    // The counts and the state of the database they were read in.
    QHash<QString, QList<double>> counts_;
    CountState counts_state_;
    // The changes made inside ChangesNoCountSees, left out of count_state.
    qint64 changes_no_count_sees_ = 0;
    std::vector<std::pair<int, std::function<void(bool)>>> listeners_;
    int last_listener_id_ = 0;
    std::function<bool()> write_guard_;
    std::function<void()> write_wait_;
    bool write_refused_ = false;
};

// Binds a value: QString as stored text, integers and doubles as numbers,
// QByteArray as a blob, a null QVariant as NULL. Returns false on a bind error.
bool bind_value(sqlite3_stmt* stmt, int index, const QVariant& value);
// The column's stored bytes as SQLite holds them (empty for NULL), valid
// until the statement steps on.
std::string_view column_view(sqlite3_stmt* stmt, int column);

// The IDs a table's rows lie between, read as integers: exact for any ID
// SQLite can hold (a double holds them to 2^53 only). A range over them is
// half open, [first, end()); its end past the largest ID there is stays at
// that ID and stands for "no end" (id_range_end_value).
struct IdRange {
    bool any = false;  // the table has rows
    qint64 first = 0;
    qint64 last = 0;
    qint64 end() const;
};
// min(ID) and max(ID) of the table (a name the caller owns); nullopt when the
// query fails.
std::optional<IdRange> read_id_range(sqlite3* db, const QString& table);
// The value bound for the end of a range of IDs ("ID < ?"): the end itself,
// or, for the end that stands for "no end", 2^63 as a real, which every
// integer ID lies below (and which reads back as the largest ID).
QVariant id_range_end_value(qint64 end);
// a + b, and to - from, for IDs: held to the 64-bit range rather than wrapping.
qint64 id_add(qint64 a, qint64 b);
qint64 id_span(qint64 from, qint64 to);

// A query's rows, read one by one.
class RecordSet {
public:
    explicit RecordSet(Connection& db);
    RecordSet();  // on g_database
    ~RecordSet();
    RecordSet(const RecordSet&) = delete;
    RecordSet& operator=(const RecordSet&) = delete;

    bool open(const QString& sql, const QVariantList& params = {});
    // Steps through the whole result to learn its size, then stands before the
    // first row again.
    int rewind_and_count();
    int row_count() const { return count_; }
    // The first call reaches the first row.
    bool next();
    void close();

    int column_count() const;
    QString column_name(int column) const;
    int column_index(const QString& field) const;  // -1 when absent; case-insensitive
    bool has_field(const QString& field) const { return column_index(field) >= 0; }

    QString text(const QString& field) const;
    QString text(int column) const;
    double number(const QString& field) const;
    double number(int column) const;
    // The column as a 64-bit integer (SQLite's own conversion), exact for any
    // ID; 0 when NULL.
    qint64 integer(int column) const;
    QByteArray bytes(const QString& field) const;
    bool is_null(const QString& field) const;

    // Reads a field into a variable of the matching type; false when the field
    // does not exist or no row is current.
    bool read(const QString& field, QString& out) const;
    bool read(const QString& field, double& out) const;
    bool read(const QString& field, QByteArray& out) const;

private:
    Connection& db_;
    sqlite3_stmt* stmt_ = nullptr;
    QString sql_;  // the text stmt_ was taken for
    mutable QHash<QString, int> names_;  // lower-case column name -> index, filled on demand
    int count_ = 0;
    bool on_row_ = false;
    bool at_end_ = false;
    bool first_row_ready_ = false;  // open() already stepped onto the first row
};

// An editable table: move to a row by ID, read fields, set fields and post them.
// Serves byte fields (template bytes) inside the caller's transaction.
class TableObject {
public:
    explicit TableObject(Connection& db);
    bool open(const QString& table);
    bool move_to(const QString& id);
    bool move_first();
    QString id() const { return id_; }
    QString read_text(const QString& field);
    QByteArray read_bytes(const QString& field);
    bool set_field(const QString& field, const QVariant& value);
    bool post();
    void close();

private:
    QVariant read(const QString& field);
    Connection& db_;
    QString table_;
    QString id_;
    std::vector<QPair<QString, QVariant>> pending_;
};

// One column assignment of save_record.
using FieldValue = QPair<QString, QVariant>;
using FieldValues = QList<FieldValue>;

extern Connection g_database;

// The text up to its first NUL character (all of it when it holds none). SQL text
// ends at a NUL, so a value typed or pasted with one is taken up to it.
QString text_before_nul(const QString& text);
// A value written as an SQL literal: between single quotes, quotes doubled; the
// value is cut at a NUL (text_before_nul).
QString sql_text(const QString& value);
// A LIKE pattern piece with % and _ escaped, cut at a NUL like sql_text; use
// with " escape '\'".
QString like_escape(const QString& value);
// True when the name is a plain identifier (letters, digits, _, non-ASCII).
bool is_sql_identifier(const QString& name);
// "'%text%' escape '\'": the text sought anywhere in a column, as itself.
QString like_contains(const QString& text);
// "(A like '%text%' escape '\' or B like ...)" over the columns.
QString any_column_contains(const QStringList& columns, const QString& text);
// The same test in one call, "like_any('%text%', '\', A, B, ...)": every
// column read, the one that last held the text tried first. For a test made
// on many rows.
QString any_column_contains_at_once(const QStringList& columns, const QString& text);

QString database_file_path();
// The file database_file_path() resolves to, every link followed: where SQLite
// keeps its journal and looks for a log, and what every rule on the database's
// files (the log guard, the use lock, a restore) works on. The path itself
// when no file is there.
QString resolved_database_path();
bool database_version_ok(Connection& db);

QString normalize_condition(QString& condition);
// The size of the database's file: its pages, or the file on the disk where
// that is larger.
quint64 database_file_bytes(Connection& db);
// The room a compact (VACUUM) needs on the database's disk, from what it
// writes: the compacted copy (the pages in use) and the journal of the file
// it then writes over (the whole file), with a write's room besides.
quint64 compact_room_needed(Connection& db);

// Reads a number from a text as the program does everywhere: empty or
// non-numeric is 0.
double text_to_number(const QString& text);
// A number counts as zero when its absolute value is at most 1e-7.
bool is_zero(double value);
// True when the text names a record: an ID above zero. What a box where nothing
// is chosen gives (-1), 0 and the empty text name none.
bool is_record_id(const QString& text);
// The ID a text names, read as a 64-bit integer: exact for every ID SQLite
// holds, where a double is exact to 2^53 only. The text's leading whole number
// (a fraction cut off, a number past the range held to its end); 0 for a text
// without one. IDs are compared and bound as these, never as doubles.
qint64 id_value(const QString& text);
// The size of the ID a text names, whatever its sign (where a negative one
// names the parent a new record goes under).
qint64 id_value_unsigned(const QString& text);
// True when the two texts name the same ID, compared as integers.
bool same_record_id(const QString& a, const QString& b);
