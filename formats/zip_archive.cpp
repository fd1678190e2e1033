#include "formats/zip_archive.h"

#include "storage/codec.h"
#include "storage/file_gate.h"
#include "storage/program_folder.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <vector>

namespace {

constexpr unsigned long kUtf8NameFlag = 1u << 11;
constexpr unsigned long kModeTypeMask = 0170000;
constexpr unsigned long kModeLink = 0120000;

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

zip_fileinfo file_info(const QFileInfo& fi)
{
    zip_fileinfo zi{};
    const QDateTime t = fi.lastModified();
    zi.tmz_date.tm_sec = static_cast<uInt>(t.time().second());
    zi.tmz_date.tm_min = static_cast<uInt>(t.time().minute());
    zi.tmz_date.tm_hour = static_cast<uInt>(t.time().hour());
    zi.tmz_date.tm_mday = static_cast<uInt>(t.date().day());
    zi.tmz_date.tm_mon = static_cast<uInt>(t.date().month() - 1);
    zi.tmz_date.tm_year = static_cast<uInt>(t.date().year());
    return zi;
}

bool add_file(zipFile zf, const QString& path, const QString& name)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray entry = to_gbk(name);
    const QFileInfo info(path);
    const zip_fileinfo zi = file_info(info);
    // The ZIP64 fields only where the sizes need them: an entry written with
    // them has its sizes in the local header's extra field but not in the
    // central directory's, which 7-Zip reports as a damaged header.
    const int zip64 = quint64(info.size()) >= 0xFFFFFFFFull ? 1 : 0;
    if (zipOpenNewFileInZip64(zf, entry.constData(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, zip64)
        != ZIP_OK)
        return false;
    bool ok = true;
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 16);
        ok = !chunk.isEmpty() || in.atEnd();
        ok = ok && zipWriteInFileInZip(zf, chunk.constData(), static_cast<unsigned>(chunk.size())) == ZIP_OK;
    }
    return zipCloseFileInZip(zf) == ZIP_OK && ok;
}

struct Entry {
    QString name;
    bool folder = false;
    quint64 size = 0;  // as the archive declares it
};

// Reads the central directory; false when the file is not an archive, an entry
// is refused or the declared sizes go past kMaxUnpackedBytes.
bool list_entries(unzFile uf, std::vector<Entry>& entries, QString* error)
{
    quint64 total = 0;
    int rc = unzGoToFirstFile(uf);
    while (rc == UNZ_OK) {
        unz_file_info64 info{};
        char name[4096];
        if (unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return fail(error, QStringLiteral("bad archive entry"));
        const QByteArray raw(name);
        const QString text = (info.flag & kUtf8NameFlag) ? QString::fromUtf8(raw) : from_gbk(raw);
        if ((info.external_fa >> 16 & kModeTypeMask) == kModeLink)
            return fail(error, QStringLiteral("archive entry is a link: ") + text);
        if (!is_safe_entry_name(text))
            return fail(error, QStringLiteral("archive entry outside the folder: ") + text);
        if (info.uncompressed_size > kMaxUnpackedBytes || total + info.uncompressed_size > kMaxUnpackedBytes)
            return fail(error, QStringLiteral("archive too large: ") + text);
        total += info.uncompressed_size;
        entries.push_back({text, text.endsWith(QLatin1Char('/')), info.uncompressed_size});
        rc = unzGoToNextFile(uf);
    }
    if (rc != UNZ_END_OF_LIST_OF_FILE)
        return fail(error, QStringLiteral("cannot read the archive"));
    return true;
}

// Writes the current entry to target; an entry that grows past its declared
// size is cut off there and fails.
bool extract_current(unzFile uf, const QString& target, quint64 declared)
{
    if (unzOpenCurrentFile(uf) != UNZ_OK)
        return false;
    QFile out(target);
    bool ok = out.open(QIODevice::WriteOnly);
    char buffer[1 << 16];
    int n = 0;
    quint64 written = 0;
    while (ok && (n = unzReadCurrentFile(uf, buffer, sizeof buffer)) > 0) {
        written += quint64(n);
        ok = written <= declared && out.write(buffer, n) == n;
    }
    // A CRC mismatch shows up when the entry is closed.
    ok = unzCloseCurrentFile(uf) == UNZ_OK && ok && n == 0;
    return out.flush() && ok;
}

// True when every part of relative below root that exists is a real folder: a
// link there would lead the files elsewhere.
bool folders_are_real(const QString& root, const QString& relative)
{
    QString path = root;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            return false;
        if (!info.exists())
            return true;
    }
    return true;
}

} // namespace

bool list_zip_entries(const QString& zip_path, QStringList& names, QString* error, quint64* unpacked_size)
{
    names.clear();
    unzFile uf = unzOpen64(QFile::encodeName(zip_path).constData());
    if (!uf)
        return fail(error, QStringLiteral("not an archive: ") + zip_path);
    std::vector<Entry> entries;
    const bool ok = list_entries(uf, entries, error);
    unzClose(uf);
    quint64 total = 0;
    for (const Entry& e : entries) {
        names << e.name;
        total += e.size;
    }
    if (unpacked_size)
        *unpacked_size = total;
    return ok;
}

bool zip_folder(const QString& folder, const QString& zip_path, QString* error, QStringList* left_out)
{
    // For a logged-in operator, only a road that passed the file gate writes.
    if (!file_writes_allowed())
        return fail(error, QStringLiteral("refused: not through the operator's file gate: ") + zip_path);
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return fail(error, QStringLiteral("folder missing: ") + folder);
    const QString partial = zip_path + QStringLiteral(".part");
    QFile::remove(partial);
    zipFile zf = zipOpen64(QFile::encodeName(partial).constData(), APPEND_STATUS_CREATE);
    if (!zf)
        return fail(error, QStringLiteral("cannot write ") + zip_path);
    bool ok = true;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (ok && it.hasNext()) {
        const QString path = it.next();
        const QString name = dir.relativeFilePath(path);
        // The archive holds only names its own reader takes back: one more
        // would make the whole archive unrestorable.
        if (!is_safe_entry_name(name)) {
            if (left_out)
                *left_out << name;
            continue;
        }
        ok = add_file(zf, path, name);
    }
    ok = zipClose(zf, nullptr) == ZIP_OK && ok;
    if (ok) {
        QFile::remove(zip_path);
        ok = QFile::rename(partial, zip_path);
    }
    if (!ok) {
        QFile::remove(partial);
        return fail(error, QStringLiteral("cannot write ") + zip_path);
    }
    return true;
}

bool unzip_into_folder(const QString& zip_path, const QString& folder, QString* error)
{
    if (!file_writes_allowed())
        return fail(error, QStringLiteral("refused: not through the operator's file gate: ") + folder);
    unzFile uf = unzOpen64(QFile::encodeName(zip_path).constData());
    if (!uf)
        return fail(error, QStringLiteral("not an archive: ") + zip_path);
    std::vector<Entry> entries;
    bool ok = list_entries(uf, entries, error);
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    quint64 total = 0;
    for (const Entry& e : entries)
        total += e.size;
    if (ok && !disk_can_hold(root, total))
        ok = fail(error, QStringLiteral("archive too large for the disk: ") + zip_path);
    // Every entry is unpacked into a folder of its own beside the target first:
    // an entry that does not read back whole changes nothing.
    QTemporaryDir unpacked(QFileInfo(root).path() + QStringLiteral("/.") + QFileInfo(root).fileName()
                           + QStringLiteral("-XXXXXX"));
    if (ok && !unpacked.isValid())
        ok = fail(error, QStringLiteral("cannot unpack beside ") + folder);
    const QDir scratch(unpacked.path());
    int rc = ok ? unzGoToFirstFile(uf) : UNZ_OK;
    for (size_t i = 0; ok && i < entries.size(); ++i, rc = unzGoToNextFile(uf)) {
        const QString target = scratch.filePath(entries[i].name);
        if (rc != UNZ_OK)
            ok = fail(error, QStringLiteral("cannot read the archive"));
        else if (!scratch.mkpath(entries[i].folder ? target : QFileInfo(target).path())
                 || (!entries[i].folder && !extract_current(uf, target, entries[i].size)))
            ok = fail(error, QStringLiteral("cannot unpack: ") + entries[i].name);
    }
    unzClose(uf);
    if (!ok)
        return false;

    // Then they take their places, replacing files (and links) of the same
    // names, once nothing on the way can lead outside the folder.
    if (!QFileInfo(root).isDir() && !QDir().mkpath(root))
        return fail(error, QStringLiteral("cannot create ") + folder);
    for (const Entry& e : entries) {
        const QFileInfo there(root + QLatin1Char('/') + e.name);
        if (!folders_are_real(root, e.folder ? e.name : QFileInfo(e.name).path())
            || (!e.folder && there.isDir() && !there.isSymLink()))
            return fail(error, QStringLiteral("cannot unpack: ") + e.name);
    }
    for (const Entry& e : entries) {
        const QString target = root + QLatin1Char('/') + e.name;
        if (!QDir().mkpath(e.folder ? target : QFileInfo(target).path())
            || (!e.folder && !replace_file(scratch.filePath(e.name), target)))
            return fail(error, QStringLiteral("cannot unpack: ") + e.name);
    }
    return true;
}
