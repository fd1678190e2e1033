#include "app_frame/program_folder.h"

#include <QCoreApplication>
#include <QDir>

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
