#include "storage/rollback_journal.h"

#include "storage/program_folder.h"

#include <QFile>
#include <QSet>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
// The header's fields up to the page size.
constexpr qint64 kHeaderFields = 28;
// Records to the end of the file (a journal written without syncs).
constexpr quint32 kRecordsToEnd = 0xffffffffu;
// SQLite's lock bytes in a database file: a writer holds the reserved one,
// a reader one of the shared bytes after it.
constexpr off_t kReservedByte = 0x40000001;
constexpr off_t kLockBytes = 1 + 510;

quint32 big_endian(const QByteArray& bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + at;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

bool power_of_two_between(quint32 value, quint32 low, quint32 high)
{
    return value >= low && value <= high && (value & (value - 1)) == 0;
}

// The checksum of a page record: the nonce plus every 200th byte of the page,
// counted back from 200 before its end.
quint32 record_checksum(quint32 nonce, const QByteArray& page)
{
    quint32 sum = nonce;
    for (qsizetype i = page.size() - 200; i > 0; i -= 200)
        sum += static_cast<unsigned char>(page[i]);
    return sum;
}

struct DatabaseHeader {
    quint32 page_size = 0;
    quint32 change_counter = 0;
    qint64 pages = 0;
};

bool read_database_header(const QString& path, DatabaseHeader& header)
{
    QFile file(path);
    if (!open_regular_to_read(file))
        return false;
    const QByteArray bytes = file.read(100);
    if (bytes.size() < 100 || !bytes.startsWith(QByteArray("SQLite format 3", 16)))
        return false;
    const quint32 size = (quint32(static_cast<unsigned char>(bytes[16])) << 8) | static_cast<unsigned char>(bytes[17]);
    header.page_size = size == 1 ? 65536 : size;
    if (!power_of_two_between(header.page_size, 512, 65536))
        return false;
    header.change_counter = big_endian(bytes, 24);
    header.pages = file.size() / header.page_size;
    return true;
}

} // namespace

JournalFit journal_fit(const QString& database, const QString& journal)
{
    QFile file(journal);
    if (!open_regular_to_read(file))
        return JournalFit::Inert;
    const qint64 size = file.size();
    DatabaseHeader db;
    // Beside a file that is not a database SQLite writes nothing either.
    if (!read_database_header(database, db))
        return JournalFit::Inert;

    quint32 page_size = 0;
    quint32 sector_size = 0;
    qint64 original_pages = 0;
    QSet<quint32> pages;
    QByteArray first_page;
    qint64 offset = 0;
    // The last segment read held records: what follows it is nothing, a
    // journal header, or the header of a segment SQLite had not yet synced
    // (its magic and record count still zero; neither it nor the records
    // after it are written back, as their pages never reached the file).
    bool after_records = false;
    for (bool first = true; offset < size; first = false) {
        file.seek(offset);
        const QByteArray header = file.read(kHeaderFields);
        if (header.size() < kHeaderFields || !header.startsWith(QByteArray(reinterpret_cast<const char*>(kJournalMagic), 8))) {
            if (first)
                return JournalFit::Inert;
            if (after_records && (header.size() < kHeaderFields || header.left(12) != QByteArray(12, '\0')))
                return JournalFit::Damaged;
            break;
        }
        quint32 records = big_endian(header, 8);
        const quint32 nonce = big_endian(header, 12);
        if (first) {
            original_pages = big_endian(header, 16);
            sector_size = big_endian(header, 20);
            page_size = big_endian(header, 24);
            // A header SQLite would not read as one of its own.
            if (!power_of_two_between(page_size, 512, 65536) || !power_of_two_between(sector_size, 32, 65536))
                return JournalFit::Foreign;
            if (page_size != db.page_size)
                return JournalFit::Foreign;
        }
        offset += sector_size;
        const qint64 record_size = qint64(page_size) + 8;
        if (records == kRecordsToEnd)
            records = quint32(std::max<qint64>(0, size - offset) / record_size);
        after_records = records > 0;
        for (quint32 r = 0; r < records; ++r) {
            file.seek(offset);
            const QByteArray record = file.read(record_size);
            // The records SQLite writes back end at the first one that is cut
            // short, has no page number or fails its checksum; a page it has
            // written back once it skips. A transaction keeps each page once.
            if (record.size() < record_size)
                return JournalFit::Damaged;
            const quint32 page = big_endian(record, 0);
            const QByteArray content = record.mid(4, page_size);
            if (page == 0 || record_checksum(nonce, content) != big_endian(record, 4 + page_size) || pages.contains(page))
                return JournalFit::Damaged;
            pages.insert(page);
            if (page == 1 && first_page.isEmpty())
                first_page = content;
            offset += record_size;
        }
        offset = (offset + sector_size - 1) / sector_size * sector_size;
    }
    if (page_size == 0)
        return JournalFit::Inert;
    // Written back, the journal cuts the file to its size before the
    // transaction: a size of nothing, or more pages than the file has without
    // the journal holding the missing ones, cannot be this file's.
    if (original_pages == 0)
        return JournalFit::Foreign;
    for (const quint32 page : std::as_const(pages))
        if (page > original_pages)
            return JournalFit::Foreign;
    if (original_pages - db.pages > pages.size())
        return JournalFit::Foreign;
    for (qint64 page = db.pages + 1; page <= original_pages; ++page)
        if (!pages.contains(quint32(page)))
            return JournalFit::Foreign;
    // The file's first page, once a transaction wrote it, counts one change
    // more than the page the journal kept; before that, the same.
    if (!first_page.isEmpty()) {
        const quint32 kept = big_endian(first_page, 24);
        if (db.change_counter != kept && db.change_counter != kept + 1)
            return JournalFit::Foreign;
    }
    return JournalFit::Fits;
}

bool journal_in_use(const QString& database)
{
    // Closing a descriptor gives up every lock this process holds on the
    // file: asked only while this process has no connection on it.
    const int fd = ::open(QFile::encodeName(database).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kReservedByte;
    lock.l_len = kLockBytes;
    const bool held = ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}
