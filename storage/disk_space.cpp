// The room left on a disk: asked by the archive, backup and export roads, and
// by the spreadsheet writer, which builds on its own (the fuzz test's build).

#include "storage/disk_space.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace {
qint64 g_disk_free_for_tests = -1;
} // namespace

void set_disk_free_bytes_for_tests(qint64 bytes)
{
    g_disk_free_for_tests = bytes;
}

qint64 disk_free_bytes(const QString& folder)
{
    if (g_disk_free_for_tests >= 0)
        return g_disk_free_for_tests;
    QString existing = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo::exists(existing) && QFileInfo(existing).path() != existing)
        existing = QFileInfo(existing).path();
    const QStorageInfo disk(existing);
    return disk.isValid() ? std::max<qint64>(disk.bytesAvailable(), -1) : -1;
}

bool disk_can_hold(const QString& folder, quint64 bytes)
{
    const qint64 available = disk_free_bytes(folder);
    return available >= 0 && bytes + kFreeSpaceMargin <= quint64(available);
}

