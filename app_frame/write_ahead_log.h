#pragma once
// Database files in write-ahead-log mode, and logs (-wal, -shm) beside a file
// that are not its own.
//
// The program writes its database in rollback mode only. SQLite, though, reads
// any "-wal" it finds beside a file it opens and copies its pages into the file
// when the last connection closes, whichever database the log belongs to. A
// backup made by another tool may hold committed rows in its -wal that a read
// of the file alone misses.

#include <QString>

#include <memory>

class QTemporaryDir;

// The file's header says write-ahead-log mode (bytes 18 and 19 are 2).
bool is_wal_mode_file(const QString& path);
// The file is in write-ahead-log mode or has a -wal beside it: what it holds
// is only read whole through its log.
bool has_write_ahead_log(const QString& path);

// The file has a rollback journal (-journal) beside it that SQLite would
// write back at the file's first read (rollback_journal.h).
bool has_leftover_journal(const QString& path);

// Before the system database opens: a -wal or -shm beside a database that is
// not in write-ahead-log mode is another file's; each is renamed aside (name +
// "." + date and time, never replayed) and the operator is told so. So is a
// -journal whose header shows it cannot be the database's. A -journal that may
// be its own (and that no other computer is writing with) is written back
// with the database and the journal copied aside (same names) first; then the
// file must pass quick_check and carry the version row, or the copy is
// written back into it, the journal stays aside and the operator is told. False when
// a log cannot be moved or copied: the database must not be opened then (the
// operator was told).
bool set_aside_foreign_logs(const QString& database);

// A copy of a database file with its logs applied: the file, its -wal and its
// -journal copied into a private folder, opened there so that SQLite takes
// the log in (or rolls the journal back), and put in rollback mode. The source
// is only read; nothing appears beside it. A -journal that cannot be the
// file's own is not used: the copy is refused, saying so.
class LogAppliedCopy {
public:
    LogAppliedCopy();
    ~LogAppliedCopy();
    LogAppliedCopy(const LogAppliedCopy&) = delete;
    LogAppliedCopy& operator=(const LogAppliedCopy&) = delete;

    // False, with the reason for the operator in *error, when the copy cannot
    // be made.
    bool make(const QString& source, QString* error);
    // The copy (removed with this object).
    QString path() const { return path_; }

private:
    std::unique_ptr<QTemporaryDir> folder_;
    QString path_;
};
