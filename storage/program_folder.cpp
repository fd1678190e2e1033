#include "storage/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <QDateTime>

#include <cerrno>
#include <fcntl.h>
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
    return real.isEmpty() ? path : QDir::toNativeSeparators(real);
}

bool replace_file(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(to).toStdString()), ec);
    return !ec;
}

QString aside_stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
}

bool create_new_file(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

QString reserve_aside_name(const QString& path, const QString& stamp)
{
    for (int n = 1; n < 10000; ++n) {
        const QString name =
            path + QLatin1Char('.') + stamp + (n == 1 ? QString() : QLatin1Char('_') + QString::number(n));
        const QFileInfo taken(name);
        if (taken.exists() || taken.isSymLink())
            continue;
        if (create_new_file(name))
            return name;
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

QString move_file_aside(const QString& path, const QString& stamp)
{
    const QString aside = reserve_aside_name(path, stamp);
    if (aside.isEmpty())
        return QString();
    if (replace_file(path, aside))
        return aside;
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
