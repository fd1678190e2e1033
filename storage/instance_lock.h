#pragma once
// Locks that tell running copies of the program from one another: an operating
// system lock on a file (fcntl), which the system gives up whenever its holder
// ends, however it ends (a crash, a kill; a file server drops the locks of a
// computer that went away). The file itself may stay: it is never what counts.
//
// A lock file this process may not write (another user's, on a folder shared
// by computers with different accounts; a folder at its name) is opened to
// read, and the lock taken on that: a read lock, which every writer's lock
// excludes, and a flock(2) lock, which excludes every other reader's. A lock
// that cannot be taken either way is no lock: the caller is told why
// (refusal), never that it holds it.

#include <QString>

#include <functional>

class FileLock {
public:
    // shared_too: the file is also locked shared (the database use lock). A
    // copy that can only read such a file may hold it shared, never alone: a
    // reader's exclusive lock would not exclude a writer's shared one.
    explicit FileLock(const QString& path, bool shared_too = false);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Take the lock without waiting; false when another holder (another
    // process, or another FileLock on the same file) keeps it. Taking the
    // exclusive lock while holding the shared one changes it in one step; when
    // that fails the shared lock stays. False with a cause (cannot_take) when
    // the lock cannot be taken at all, whoever holds it.
    bool try_shared();
    bool try_exclusive();
    void release();
    bool is_held() const { return held_; }
    QString path() const { return path_; }
    // Why the last attempt could not take the lock, in the operator's words;
    // empty when it was taken or another holder keeps it.
    QString cannot_take() const { return cannot_take_; }

private:
    bool open_file();
    bool lock(short type);
    QString path_;
    bool shared_too_ = false;
    int fd_ = -1;
    bool writable_ = false;
    bool held_ = false;
    QString cannot_take_;
};

// The one box of a lock that cannot be taken: the lock file, the cause and
// what was not done (doing: "启动", "恢复" …).
QString lock_refusal_message(const QString& path, const QString& cause, const QString& doing);

// One running copy per computer (the switch 9997_60): the lock on a file of
// the program folder named after this computer, held for as long as the
// process runs. Copies on other computers that run from the same (shared)
// folder hold their own. True when this process holds it, taking it when it is
// free; false when another running copy on this computer holds it, or when
// the lock cannot be taken (then *refusal is its box).
bool hold_instance_lock(QString* refusal = nullptr);
// "korvel-" + the computer's host name + ".lock": the name in lower case, every
// character but ASCII letters, digits, "-", "_" and "." written as %XX of its
// UTF-8 bytes (so two names never share a file); an empty name as "unnamed".
QString instance_lock_name(const QString& host_name);
// The lock file of this computer in the program folder.
QString instance_lock_path();
// The files of the program folder that running copies hold locks on: the
// database use lock and the single-copy lock of any computer (an earlier
// release's "korvel.lock" too), whatever the case of the name. name is
// relative to the program folder.
bool is_program_lock_name(const QString& name);
// Gives the lock up (tests, and the end of the process).
void release_instance_lock();

// Every copy that has the system database open holds a shared lock on
// "qz_data.lck" beside it, from its login for the rest of its life; a restore
// needs it alone. Taken when the connection opens: false when a restore is
// replacing the database just then (it waits for that within the busy timeout),
// or when the lock cannot be taken where the database can be written (then
// *refusal is its box). Where neither the lock file nor the database can be
// written, nothing can be written or replaced, and the lock is not needed.
bool hold_database_use_lock(QString* refusal = nullptr);
// For a restore: true when no other copy has the database (this copy then holds
// the lock alone until give_back_database_use_lock or the end of the process).
// False with *refusal set when this copy cannot take the lock alone (a lock
// file it can only read).
bool take_database_for_restore(QString* refusal = nullptr);
// After a restore that did not happen: back to the shared lock.
void give_back_database_use_lock();
void release_database_use_lock();
QString database_use_lock_path();

// One start at a time on the database file: everything a start (or a restore)
// does to the file and what lies beside it (its logs copied aside, rolled back
// or taken in, the integrity check, a staged upgrade, the kept tables'
// comparison) runs while this process holds the lock on "qz_data.start.lck"
// beside the file itself, whatever link names it. Another copy holding it is
// waited for, however long its start takes (the system gives the lock up when
// that copy ends, however it ends); waiting is called now and then meanwhile
// (the first call: this copy begins to wait). Held more than once by one
// process, the innermost hold does nothing. When the lock cannot be taken
// where the database can be written, nothing is held: refusal() is the box,
// and the caller must not go on.
class DatabaseStartLock {
public:
    explicit DatabaseStartLock(const std::function<void()>& waiting = {});
    ~DatabaseStartLock();
    DatabaseStartLock(const DatabaseStartLock&) = delete;
    DatabaseStartLock& operator=(const DatabaseStartLock&) = delete;
    bool held() const { return refusal_.isEmpty(); }
    QString refusal() const { return refusal_; }

private:
    QString refusal_;
};
QString database_start_lock_path();
