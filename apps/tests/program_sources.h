#pragma once
// The program's own source files (not its tests or benchmarks, not a build folder), read by
// the tests that walk what the code registers or opens by name.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QString>

#include <utility>

// Every .cpp file of the program: its path and its text.
inline QList<std::pair<QString, QString>> program_sources()
{
    QList<std::pair<QString, QString>> sources;
    QDirIterator it(QStringLiteral(KORVEL_SOURCE_DIR), {QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The tests' and the benchmarks' own files drive the program; they are none of it.
        if (path.contains(QLatin1String("/tests/")) || path.contains(QLatin1String("/build"))
            || path.startsWith(QStringLiteral(KORVEL_SOURCE_DIR "/bench/")))
            continue;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        sources.append({path, QString::fromUtf8(file.readAll())});
    }
    return sources;
}
