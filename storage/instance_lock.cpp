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

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

namespace {

// Why the lock file at path could not be opened to write (errno), in the
// operator's words.
QString open_refusal_cause(const QString& path, int error)
{
    const QFileInfo info(path);
    if (info.isSymLink() && !info.exists())
        return QStringLiteral("同名的是一个链接，它指向的 %1 不存在，也无法建立")
            .arg(QDir::toNativeSeparators(info.symLinkTarget()));
    if (info.isDir())
        return QStringLiteral("同名的是一个文件夹，不是文件");
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("本机登录的用户没有写入它的权限（它可能是另一台电脑上的另一个用户建立的）");
    case EROFS:
        return QStringLiteral("它所在的磁盘是只读的");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

bool lock_busy(int error)
{
    return error == EAGAIN || error == EACCES || error == EWOULDBLOCK;
}

int set_file_lock(int fd, short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    // A lock of the open file, not of the process: two FileLocks of one process
    // exclude each other too, and closing another descriptor of the file does
    // not drop it.
#ifdef F_OFD_SETLK
    return ::fcntl(fd, F_OFD_SETLK, &fl);
#else
    return ::fcntl(fd, F_SETLK, &fl);
#endif
}

} // namespace

FileLock::FileLock(const QString& path, bool shared_too) : path_(path), shared_too_(shared_too) {}

FileLock::~FileLock()
{
    release();
}

bool FileLock::open_file()
{
    const QByteArray name = QFile::encodeName(path_);
    // Never waits: whatever lies at the name (a FIFO too) opens at once or not.
    fd_ = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    writable_ = fd_ >= 0;
    if (fd_ >= 0)
        return true;
    const int write_error = errno;
    fd_ = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ >= 0)
        return true;
    cannot_take_ = open_refusal_cause(path_, write_error);
    return false;
}

bool FileLock::lock(short type)
{
    cannot_take_.clear();
    if (fd_ < 0 && !open_file())
        return false;
    const auto fail = [this](const QString& cause) {
        cannot_take_ = cause;
        if (!held_)
            release();
        return false;
    };
    if (writable_) {
        if (set_file_lock(fd_, type) == 0) {
            held_ = true;
            return true;
        }
        const int error = errno;
        return fail(lock_busy(error) ? QString() : QString::fromLocal8Bit(std::strerror(error)));
    }
    // Read only: the read lock keeps every writer's lock out (and waits for
    // it); alone among readers, flock.
    if (type == F_WRLCK && shared_too_)
        return fail(open_refusal_cause(path_, EACCES) + QStringLiteral("：只能读取它的电脑不能独占它"));
    if (set_file_lock(fd_, F_RDLCK) != 0) {
        const int error = errno;
        return fail(lock_busy(error) ? QString() : QString::fromLocal8Bit(std::strerror(error)));
    }
    if (type == F_WRLCK && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        // The read lock goes with the file; a shared lock held before stays.
        if (!held_)
            release();
        if (error == EWOULDBLOCK)
            return false;
        // A network disk that cannot lock a file opened only to read.
        cannot_take_ = open_refusal_cause(path_, EACCES) + QStringLiteral("，而它所在的磁盘不能锁定只读的文件（")
                       + QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral("）");
        return false;
    }
    held_ = true;
    return true;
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
        ::close(fd_);  // closing the description gives its locks up
    fd_ = -1;
    held_ = false;
}

QString lock_refusal_message(const QString& path, const QString& cause, const QString& doing)
{
    return QStringLiteral("无法锁定文件 %1：%2。\r\n\r\n"
                          "没有这个锁，就不能保证别的电脑不会同时改动数据库，所以没有%3。"
                          "请让管理员把它改成本机可以写入的文件（或者删除它，程序会重新建立），然后再试。")
        .arg(QDir::toNativeSeparators(path), cause, doing);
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

bool hold_instance_lock(QString* refusal)
{
    const QString path = instance_lock_path();
    auto& held = instance_lock();
    if (held && held->path() == path && held->is_held())
        return true;
    auto lock = std::make_unique<FileLock>(path);
    if (!lock->try_exclusive()) {
        if (refusal && !lock->cannot_take().isEmpty())
            *refusal = lock_refusal_message(path, lock->cannot_take(), QStringLiteral("启动"));
        return false;
    }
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

namespace {

// The database file and its folder may be written: what the locks beside it
// keep safe. A file nobody here can write (a read-only disk) needs none.
bool database_writable()
{
    const QFileInfo database(resolved_database_path());
    const auto writable = [](const QString& path) {
        return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
    };
    return database.exists() && writable(database.absoluteFilePath()) && writable(database.absolutePath());
}

} // namespace

bool hold_database_use_lock(QString* refusal)
{
    const QString path = database_use_lock_path();
    auto& held = use_lock();
    if (held && held->path() == path && held->is_held())
        return true;
    auto lock = std::make_unique<FileLock>(path, true);
    // A restore on another computer holds it alone for the moment of its copy.
    const QDeadlineTimer deadline(kBusyTimeoutMs);
    while (!lock->try_shared()) {
        if (!lock->cannot_take().isEmpty()) {
            if (!database_writable())
                return true;
            if (refusal)
                *refusal = lock_refusal_message(path, lock->cannot_take(), QStringLiteral("打开数据库"));
            return false;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    held = std::move(lock);
    return true;
}

bool take_database_for_restore(QString* refusal)
{
    if (!hold_database_use_lock(refusal))
        return false;
    auto& held = use_lock();
    if (!held)
        return true;
    if (held->try_exclusive())
        return true;
    if (refusal && !held->cannot_take().isEmpty())
        *refusal = lock_refusal_message(held->path(), held->cannot_take(), QStringLiteral("恢复"));
    return false;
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
    auto lock = std::make_unique<FileLock>(path);
    while (!lock->try_exclusive()) {
        if (!lock->cannot_take().isEmpty()) {
            // Nobody can write the database here: there is nothing to keep
            // two starts from.
            if (!database_writable())
                return;
            refusal_ = lock_refusal_message(path, lock->cannot_take(), QStringLiteral("打开或恢复数据库"));
            return;
        }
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
