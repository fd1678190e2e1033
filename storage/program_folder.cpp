/*
 * Finds the program's folder (the KORVEL_HOME environment variable, else the executable's folder)
 * and builds native paths from it, then moves, reserves, syncs and checks files with POSIX calls
 * beside Qt. move_file_aside relies on reserve_aside_name, which through claim_new_name creates an
 * empty file under the first free stamped name; replace_file then renames the real file over that
 * file. The irregular-file checks look at a path and its -journal, -wal and -shm companions.
 */
#include "storage/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <QDateTime>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

QString program_folder()
{
    const QByteArray home = qgetenv("KORVEL_HOME");
    if (!home.isEmpty())
        return QDir(QString::fromLocal8Bit(home)).absolutePath();
    return QCoreApplication::applicationDirPath();
}

QString program_path(const QString& relative)
{
    return QDir::toNativeSeparators(QDir(program_folder()).filePath(relative));
}

QString resolved_file_path(const QString& path)
{
    const QString real = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so such a path comes back as
    // given, without converting its separators.
    return real.isEmpty() ? path : QDir::toNativeSeparators(real);
}

bool replace_file(const QString& from, const QString& to)
{
    std::error_code ec;
    // rename replaces an existing target, which is what lets it land on the reserved empty file;
    // errors go into ec instead of throwing.
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(to).toStdString()), ec);
    return !ec;
}

QString aside_stamp()
{
    // Local time to the second, so two calls in the same second give the same stamp;
    // claim_new_name's numbered suffix tells them apart.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
}

bool create_new_file(const QString& path)
{
    // O_EXCL fails with EEXIST when the name exists, even as a link, so checking the name and
    // claiming it are one step.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QString claim_new_name(const std::function<QString(int n)>& name_of, const std::function<bool(const QString&)>& passed_over)
{
    // Tries n from 1 to 9999. For example, if path.S exists, path.S_2 is tried next. Any error
    // other than EEXIST ends the search with an empty name.
    for (int n = 1; n < 10000; ++n) {
        const QString name = name_of(n);
        if (passed_over(name))
            continue;
        if (create_new_file(name))
            return name;
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

QString reserve_aside_name(const QString& path, const QString& stamp)
{
    return claim_new_name(
        [&](int n) { return path + QLatin1Char('.') + stamp + (n == 1 ? QString() : QLatin1Char('_') + QString::number(n)); },
        [](const QString& name) {
            const QFileInfo taken(name);
            // isSymLink also counts a dangling link as taken, which exists() reports as missing.
            return taken.exists() || taken.isSymLink();
        });
}

QString move_file_aside(const QString& path, const QString& stamp)
{
    const QString aside = reserve_aside_name(path, stamp);
    if (aside.isEmpty())
        return QString();
    if (replace_file(path, aside))
        return aside;
    // The rename failed, so the empty file that reserved the name is removed.
    QFile::remove(aside);
    return QString();
}

bool sync_file(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && ::fsync(f.handle()) == 0;
}

void sync_folder(const QString& folder, bool whole_file_system)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    // syncfs flushes the whole file system holding the folder; fsync flushes only the folder's own
    // entries, such as a rename made in it.
    if (whole_file_system)
        ::syncfs(fd);
    else
        ::fsync(fd);
    ::close(fd);
}

bool is_safe_entry_name(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(name).hasMatch())
        return false;
    // A folder's name ends in one "/"; no other part may be empty, "." or "..".
    const QString path = name.endsWith(QLatin1Char('/')) ? name.chopped(1) : name;
    for (const QString& p : path.split(QLatin1Char('/')))
        if (p.isEmpty() || p == QLatin1String(".") || p == QLatin1String(".."))
            return false;
    return true;
}

bool is_irregular_file(const QString& path)
{
    struct stat st {};
    // A path stat cannot reach counts as not irregular; stat follows links, so a link to a regular
    // file passes.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode);
}

QString irregular_log_beside(const QString& path)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (const QString file = path + QLatin1String(suffix); is_irregular_file(file))
            return file;
    return QString();
}

QString irregular_file_among(const QString& path)
{
    return is_irregular_file(path) ? path : irregular_log_beside(path);
}

QString irregular_file_message(const QString& path)
{
    return QStringLiteral("%1 不是普通的文件（它是管道、设备或文件夹），不能当作数据库、备份或日志使用，程序没有打开它。"
                          "\r\n\r\n请把它移到别的地方，然后再试。")
        .arg(QDir::toNativeSeparators(path));
}

bool open_regular_to_read(QFile& file)
{
    // O_NONBLOCK keeps open from waiting on a pipe with no writer; fstat then checks the very file
    // opened, and blocking is restored before QFile takes the handle.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
}
