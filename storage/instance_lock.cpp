#include "storage/instance_lock.h"

#include "storage/database.h"
#include "storage/program_folder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

FileLock::FileLock(const QString& path) : path_(path) {}

FileLock::~FileLock()
{
    release();
}

bool FileLock::lock(short type)
{
    if (fd_ < 0) {
        fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0)
            return false;
    }
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    // A lock of the open file, not of the process: two FileLocks of one process
    // exclude each other too, and closing another descriptor of the file does
    // not drop it.
#ifdef F_OFD_SETLK
    const int rc = ::fcntl(fd_, F_OFD_SETLK, &fl);
#else
    const int rc = ::fcntl(fd_, F_SETLK, &fl);
#endif
    if (rc == 0) {
        held_ = true;
        return true;
    }
    if (!held_) {
        ::close(fd_);
        fd_ = -1;
    }
    return false;
}

bool FileLock::try_shared()
{
    return lock(F_RDLCK);
}

bool FileLock::try_exclusive()
{
    return lock(F_WRLCK);
}

void FileLock::release()
{
    if (fd_ >= 0)
        ::close(fd_);  // closing the description gives its lock up
    fd_ = -1;
    held_ = false;
}

namespace {

constexpr const char* kDatabaseUseLockName = "qz_data.lck";
constexpr const char* kDatabaseStartLockName = "qz_data.start.lck";

std::unique_ptr<FileLock>& instance_lock()
{
    static std::unique_ptr<FileLock> lock;
    return lock;
}

std::unique_ptr<FileLock>& use_lock()
{
    static std::unique_ptr<FileLock> lock;
    return lock;
}

} // namespace

QString instance_lock_name(const QString& host_name)
{
    const QByteArray safe = QUrl::toPercentEncoding(host_name.toLower(), "-_.");
    return QStringLiteral("korvel-") + (safe.isEmpty() ? QStringLiteral("unnamed") : QString::fromLatin1(safe))
           + QStringLiteral(".lock");
}

QString instance_lock_path()
{
    return program_path(instance_lock_name(QSysInfo::machineHostName()));
}

bool is_program_lock_name(const QString& name)
{
    const QString plain = QDir::cleanPath(name).toLower();
    return plain == QLatin1String(kDatabaseUseLockName) || plain == QLatin1String(kDatabaseStartLockName)
           || (plain.startsWith(QLatin1String("korvel")) && plain.endsWith(QLatin1String(".lock"))
               && !plain.contains(QLatin1Char('/')));
}

bool hold_instance_lock()
{
    const QString path = instance_lock_path();
    auto& held = instance_lock();
    if (held && held->path() == path && held->is_held())
        return true;
    auto lock = std::make_unique<FileLock>(path);
    if (!lock->try_exclusive())
        return false;
    held = std::move(lock);
    return true;
}

void release_instance_lock()
{
    instance_lock().reset();
}

struct StartLockState {
    std::unique_ptr<FileLock> lock;
    int depth = 0;
};

StartLockState& start_lock()
{
    static StartLockState state;
    return state;
}

QString database_use_lock_path()
{
    // Beside the file itself: copies that reach it through links in other
    // folders share the one lock.
    const QFileInfo database(resolved_database_path());
    return database.absoluteDir().filePath(QLatin1String(kDatabaseUseLockName));
}

bool hold_database_use_lock()
{
    const QString path = database_use_lock_path();
    auto& held = use_lock();
    if (held && held->path() == path && held->is_held())
        return true;
    // A folder where no lock file can be made (read-only) is used without.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return true;
    ::close(fd);
    auto lock = std::make_unique<FileLock>(path);
    // A restore on another computer holds it alone for the moment of its copy.
    const QDeadlineTimer deadline(kBusyTimeoutMs);
    while (!lock->try_shared()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    held = std::move(lock);
    return true;
}

bool take_database_for_restore()
{
    if (!hold_database_use_lock())
        return false;
    auto& held = use_lock();
    return !held || held->try_exclusive();
}

void give_back_database_use_lock()
{
    if (auto& held = use_lock(); held && held->is_held())
        held->try_shared();
}

void release_database_use_lock()
{
    use_lock().reset();
}

QString database_start_lock_path()
{
    const QFileInfo database(resolved_database_path());
    return database.absoluteDir().filePath(QLatin1String(kDatabaseStartLockName));
}

DatabaseStartLock::DatabaseStartLock(const std::function<void()>& waiting)
{
    StartLockState& state = start_lock();
    if (state.depth++ > 0)
        return;
    const QString path = database_start_lock_path();
    // No lock file can be made or opened here (a read-only folder): nobody
    // can hold it either.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    ::close(fd);
    auto lock = std::make_unique<FileLock>(path);
    while (!lock->try_exclusive()) {
        if (waiting)
            waiting();
        QThread::msleep(50);
    }
    state.lock = std::move(lock);
}

DatabaseStartLock::~DatabaseStartLock()
{
    StartLockState& state = start_lock();
    if (--state.depth == 0)
        state.lock.reset();
}
