#pragma once
// Locks that tell running copies of the program from one another: an operating
// system lock on a file (fcntl), which the system gives up whenever its holder
// ends, however it ends (a crash, a kill; a file server drops the locks of a
// computer that went away). The file itself may stay: it is never what counts.

#include <QString>

#include <functional>

class FileLock {
public:
    explicit FileLock(const QString& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Take the lock without waiting; false when another holder (another
    // process, or another FileLock on the same file) keeps it. Taking the
    // exclusive lock while holding the shared one changes it in one step; when
    // that fails the shared lock stays.
    bool try_shared();
    bool try_exclusive();
    void release();
    bool is_held() const { return held_; }
    QString path() const { return path_; }

private:
    bool lock(short type);
    QString path_;
    int fd_ = -1;
    bool held_ = false;
};

// One running copy per computer (the switch 9997_60): the lock on a file of
// the program folder named after this computer, held for as long as the
// process runs. Copies on other computers that run from the same (shared)
// folder hold their own. True when this process holds it, taking it when it is
// free; false when another running copy on this computer holds it.
bool hold_instance_lock();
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
// replacing the database just then (it waits for that within the busy timeout).
// A folder where the lock file cannot be made is used without it.
bool hold_database_use_lock();
// For a restore: true when no other copy has the database (this copy then holds
// the lock alone until give_back_database_use_lock or the end of the process).
bool take_database_for_restore();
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
// process, the innermost hold does nothing. A folder where the lock file
// cannot be made is used without it.
class DatabaseStartLock {
public:
    explicit DatabaseStartLock(const std::function<void()>& waiting = {});
    ~DatabaseStartLock();
    DatabaseStartLock(const DatabaseStartLock&) = delete;
    DatabaseStartLock& operator=(const DatabaseStartLock&) = delete;
};
QString database_start_lock_path();
