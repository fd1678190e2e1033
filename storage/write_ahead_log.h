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

#include "storage/outcome.h"

#include <memory>

class QTemporaryDir;

// The file's header says write-ahead-log mode (bytes 18 and 19 are 2).
bool is_wal_mode_file(const QString& path);
// The file is in write-ahead-log mode or has a -wal or -journal beside it:
// read alone it may not be what a read through SQLite gives, so it is read
// through a LogAppliedCopy.
bool has_logs_beside(const QString& path);

// Before the system database opens, nothing beside it reaches the file
// without a copy kept and a word to the operator:
// - a -wal or -shm beside a database that is not in write-ahead-log mode is
//   another file's: renamed aside (name + "." + date and time), never taken in;
// - a -journal whose header shows it cannot be the database's, and any
//   -journal beside a file in write-ahead-log mode (which keeps none), is
//   renamed aside the same way;
// - any other -journal (whatever its header holds) and the -wal of a file in
//   write-ahead-log mode are first copied aside with the database (same
//   names, beside the file). A journal SQLite would write back whole is
//   written back, a log taken in (the file then goes back to rollback mode);
//   a journal it would write back only in part or not at all is renamed aside
//   unplayed.
// A full integrity_check then decides: whole, one message names what was done
// and the copies kept; damaged, while the file as it was found passes the
// check by itself, the log was not the file's: the file goes back as it was
// and opens, the log stays aside and the message names it; damaged as it was
// found too, the files go back as they were found and the damaged-file
// message is shown. A log another process has in use is left
// alone. False, after one message, when the database must not be opened:
// damaged, or a log could not be moved or copied (then nothing was written
// back). The frame shows it (set_aside_foreign_logs, app_frame/keeping_roads.h).
Outcome take_in_foreign_logs(const QString& database);

// The logs (-journal, -wal, -shm) lying beside the file at path, each renamed
// aside (name + "." + date and time) so that nothing takes them for the
// file's own: "name → new name" of each in *moved. False when one cannot be
// moved (its name in *stuck); those before it stay moved.
bool set_aside_logs_beside(const QString& path, QStringList* moved, QString* stuck);

// A copy of a database file with its own logs applied: the file, its -wal
// when the file is in write-ahead-log mode, and its -journal copied into a
// private folder, opened there so that SQLite takes the log in (or rolls the
// journal back), and put in rollback mode. The source is only read; nothing
// appears beside it. A -wal beside a file not in write-ahead-log mode is
// another file's and is left out. A -journal that cannot be the file's own,
// or that SQLite would write back only in part, is not used: the copy is
// refused, saying so.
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
    // What the copy took in, rolled back or left out, for the operator; empty
    // when it is the source as it lies.
    QString note() const { return note_; }

private:
    std::unique_ptr<QTemporaryDir> folder_;
    QString path_;
    QString note_;
};
