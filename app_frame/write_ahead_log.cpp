#include "app_frame/write_ahead_log.h"

#include "app_frame/database.h"
#include "app_frame/environment_faults.h"
#include "app_frame/program_folder.h"
#include "app_frame/prompt.h"
#include "app_frame/rollback_journal.h"
#include "app_frame/zip_archive.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

const char* const kLogSuffixes[] = {"-wal", "-shm"};

bool exists_or_link(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A free name for a log moved aside: the log's name, the moment, and a number
// when that is taken.
QString aside_name(const QString& log, const QString& stamp)
{
    QString name = log + QLatin1Char('.') + stamp;
    for (int n = 2; exists_or_link(name); ++n)
        name = log + QLatin1Char('.') + stamp + QLatin1Char('_') + QString::number(n);
    return name;
}

} // namespace

bool is_wal_mode_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith(QByteArray("SQLite format 3", 16)) && header[18] == 2
           && header[19] == 2;
}

bool has_write_ahead_log(const QString& path)
{
    return is_wal_mode_file(path) || exists_or_link(path + QStringLiteral("-wal"));
}

bool has_leftover_journal(const QString& path)
{
    const QString journal = path + QStringLiteral("-journal");
    return exists_or_link(journal) && journal_fit(path, journal) != JournalFit::Inert;
}

namespace {

QString file_name(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Writes the bytes of copy into the file at path itself: every name the file
// has keeps pointing at it.
bool write_back(const QString& copy, const QString& path)
{
    QFile from(copy);
    QFile to(path);
    if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::ReadWrite))
        return false;
    while (!from.atEnd()) {
        const QByteArray chunk = from.read(qint64(1) << 20);
        if (chunk.isEmpty() || to.write(chunk) != chunk.size())
            return false;
    }
    if (!to.resize(from.size()) || !to.flush())
        return false;
    to.close();
    return sync_file(path);
}

bool copy_synced(const QString& from, const QString& to)
{
    if (QFile::copy(from, to) && sync_file(to))
        return true;
    QFile::remove(to);
    return false;
}

// A journal that may be the database's own is written back as SQLite would,
// with the database and the journal copied aside first; when the database is
// damaged afterwards (or is no longer the program's), the copy goes back and
// the journal stays aside. False when the database must not be opened (the
// operator was told).
bool roll_back_journal(const QString& database, const QString& journal, const QString& stamp)
{
    const QString database_copy = aside_name(database, stamp);
    const QString journal_copy = aside_name(journal, stamp);
    const quint64 room = quint64(QFileInfo(database).size()) + quint64(QFileInfo(journal).size());
    if (!disk_can_hold(QFileInfo(database).absolutePath(), room)) {
        show_message(QStringLiteral("数据库旁有未完成的修改留下的日志文件 %1，按它撤销之前要先把数据库和日志复制一份，")
                         .arg(file_name(journal))
                     + disk_full_message(database, room));
        return false;
    }
    if (!copy_synced(database, database_copy) || !copy_synced(journal, journal_copy)) {
        QFile::remove(database_copy);
        show_message(QStringLiteral("数据库旁有未完成的修改留下的日志文件 %1，按它撤销之前无法先把数据库和日志复制一份，"
                                    "数据库没有打开。\r\n\r\n请检查数据库所在的文件夹是否可以写入，然后重新启动本程序。")
                         .arg(file_name(journal)));
        return false;
    }
    bool whole = false;
    {
        // SQLite writes the journal back at the first read of the file.
        Connection db;
        const bool opened = db.open(database);
        whole = opened && database_seems_whole(db) && database_version_ok(db);
        // Another computer held the file past the busy timeout: nothing is
        // known to be wrong, and the copies stay.
        if (!whole && db.last_error_busy())
            return true;
    }
    if (whole)
        return true;
    if (!write_back(database_copy, database)) {
        show_message(damaged_database_message(database)
                     + QStringLiteral("\r\n\r\n按日志文件 %1 撤销修改后数据库损坏了，撤销前的数据库复制在 %2。")
                           .arg(file_name(journal), QDir::toNativeSeparators(database_copy)));
        return false;
    }
    QFile::remove(journal);
    show_message(QStringLiteral("数据库旁的日志文件 %1 不属于这个数据库（可能是复制文件夹或其他程序留下的）：按它撤销修改后，数据库损坏了。"
                                "\r\n\r\n数据库已放回撤销前的样子，日志没有写进数据库，已改名移开：\r\n\r\n%1 → %2"
                                "\r\n\r\n撤销前的数据库另外复制了一份：%3")
                     .arg(file_name(journal), file_name(journal_copy), file_name(database_copy)));
    return true;
}

} // namespace

bool set_aside_foreign_logs(const QString& database)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    QStringList moved, stuck;
    const auto move_aside = [&](const QString& log) {
        const QString aside = aside_name(log, stamp);
        if (replace_file(log, aside))
            moved << file_name(log) + QStringLiteral(" → ") + file_name(aside);
        else
            stuck << file_name(log);
    };
    // A database in write-ahead-log mode (another tool made it so) owns its log.
    if (!is_wal_mode_file(database))
        for (const char* suffix : kLogSuffixes)
            if (const QString log = database + QLatin1String(suffix); exists_or_link(log))
                move_aside(log);
    // A rollback journal is written back at the file's first read, unless
    // another computer is writing with it just now.
    const QString journal = database + QStringLiteral("-journal");
    bool roll_back = false;
    if (stuck.isEmpty() && exists_or_link(journal) && !journal_in_use(database)) {
        switch (journal_fit(database, journal)) {
        case JournalFit::Foreign:
            move_aside(journal);
            break;
        case JournalFit::Fits:
            roll_back = true;
            break;
        case JournalFit::Inert:
            break;
        }
    }
    if (!stuck.isEmpty()) {
        show_message(QStringLiteral("数据库旁有不属于它的日志文件，无法移开，数据库没有打开：\r\n\r\n") + stuck.join(QStringLiteral("\r\n"))
                     + QStringLiteral("\r\n\r\n请把它移走后再启动程序。"));
        return false;
    }
    if (!moved.isEmpty())
        show_message(QStringLiteral("数据库旁有不属于它的日志文件，已改名移开，没有写进数据库：\r\n\r\n")
                     + moved.join(QStringLiteral("\r\n")));
    return !roll_back || roll_back_journal(database, journal, stamp);
}

LogAppliedCopy::LogAppliedCopy() = default;

LogAppliedCopy::~LogAppliedCopy() = default;

bool LogAppliedCopy::make(const QString& source, QString* error)
{
    const auto refuse = [&](const QString& why) {
        *error = why;
        folder_.reset();
        path_.clear();
        return false;
    };
    const QString log = source + QStringLiteral("-wal");
    const QString journal = source + QStringLiteral("-journal");
    const bool with_journal = has_leftover_journal(source);
    if (with_journal && journal_fit(source, journal) == JournalFit::Foreign)
        return refuse(QStringLiteral("它旁边的日志文件 %1 不属于它（日志的页大小或数据库大小与它不符），不能用来撤销它里面未完成的修改。"
                                     "\r\n\r\n请确认这个备份是否完整；如果要按它本身恢复，先把该日志文件移到别的文件夹。")
                          .arg(QFileInfo(journal).fileName()));
    const auto size_of = [](const QString& path) { return quint64(std::max<qint64>(0, QFileInfo(path).size())); };
    const quint64 size = size_of(source) + size_of(log) + (with_journal ? size_of(journal) : 0);
    folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/korvel-log-XXXXXX"));
    if (!folder_->isValid() || !disk_can_hold(folder_->path(), size))
        return refuse(QStringLiteral("临时文件夹没有足够的空间：") + QDir::toNativeSeparators(QDir::tempPath()));
    path_ = folder_->filePath(QStringLiteral("backup.wdb"));
    if (!QFile::copy(source, path_) || (exists_or_link(log) && !QFile::copy(log, path_ + QStringLiteral("-wal")))
        || (with_journal && !QFile::copy(journal, path_ + QStringLiteral("-journal"))))
        return refuse(QStringLiteral("备份文件或它的日志无法读取。"));
    // Opened as a database, the copy takes its log in (or rolls its journal
    // back); leaving write-ahead-log mode writes every committed page of the
    // log into the file.
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path_).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_stmt* stmt = nullptr;
    ok = ok && sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_prepare_v2(db, "PRAGMA journal_mode=DELETE", -1, &stmt, nullptr) == SQLITE_OK
         && sqlite3_step(stmt) == SQLITE_ROW
         && qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "delete") == 0;
    sqlite3_finalize(stmt);
    const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    sqlite3_close(db);
    if (!ok || exists_or_link(path_ + QStringLiteral("-wal")) || exists_or_link(path_ + QStringLiteral("-journal")))
        return refuse(QStringLiteral("备份文件和它的日志不能作为数据库读取：") + reason);
    return true;
}
