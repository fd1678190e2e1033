#pragma once
// Locks that tell running copies of the program from one another: an operating
// system lock on a file (fcntl), which the system gives up whenever its holder
// ends, however it ends (a crash, a kill; a file server drops the locks of a
// computer that went away). The file itself may stay: it is never what counts.

#include <QString>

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

// One running copy per program folder (the switch 9997_60): the lock on
// "korvel.lock" in the program folder, held for as long as the process runs.
// True when this process holds it, taking it when it is free; false when
// another running copy holds it.
bool hold_instance_lock();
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
