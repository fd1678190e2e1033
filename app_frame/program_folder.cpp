/*
 * Finds the program folder: KORVEL_HOME when it is set and non-empty, else the executable's
 * folder. Builds paths inside that folder and renames files in one step.
 */
#include "app_frame/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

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

bool replace_file(const QString& from, const QString& to)
{
    std::error_code ec;
    // Errors land in ec instead of throwing. Both names are encoded with QFile::encodeName.
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(from).toStdString()),
                            std::filesystem::path(QFile::encodeName(to).toStdString()), ec);
    return !ec;
}
