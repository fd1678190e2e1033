#include "app_frame/write_ahead_log.h"

#include "app_frame/program_folder.h"
#include "app_frame/prompt.h"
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

bool set_aside_foreign_logs(const QString& database)
{
    // A database in write-ahead-log mode (another tool made it so) owns its log.
    if (is_wal_mode_file(database))
        return true;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    QStringList moved, stuck;
    for (const char* suffix : kLogSuffixes) {
        const QString log = database + QLatin1String(suffix);
        if (!exists_or_link(log))
            continue;
        const QString aside = aside_name(log, stamp);
        if (replace_file(log, aside))
            moved << QFileInfo(log).fileName() + QStringLiteral(" → ") + QFileInfo(aside).fileName();
        else
            stuck << QFileInfo(log).fileName();
    }
    if (!stuck.isEmpty()) {
        show_message(QStringLiteral("数据库旁有不属于它的日志文件，无法移开，数据库没有打开：\r\n\r\n") + stuck.join(QStringLiteral("\r\n"))
                     + QStringLiteral("\r\n\r\n请把它移走后再启动程序。"));
        return false;
    }
    if (!moved.isEmpty())
        show_message(QStringLiteral("数据库旁有不属于它的日志文件，已改名移开，没有写进数据库：\r\n\r\n")
                     + moved.join(QStringLiteral("\r\n")));
    return true;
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
    const quint64 size = quint64(QFileInfo(source).size()) + quint64(std::max<qint64>(0, QFileInfo(log).size()));
    folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/korvel-log-XXXXXX"));
    if (!folder_->isValid() || !disk_can_hold(folder_->path(), size))
        return refuse(QStringLiteral("临时文件夹没有足够的空间：") + QDir::toNativeSeparators(QDir::tempPath()));
    path_ = folder_->filePath(QStringLiteral("backup.wdb"));
    if (!QFile::copy(source, path_) || (exists_or_link(log) && !QFile::copy(log, path_ + QStringLiteral("-wal"))))
        return refuse(QStringLiteral("备份文件或它的日志无法读取。"));
    // Opened as a database, the copy takes its log in; leaving write-ahead-log
    // mode writes every committed page of the log into the file.
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path_).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_stmt* stmt = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "PRAGMA journal_mode=DELETE", -1, &stmt, nullptr) == SQLITE_OK
         && sqlite3_step(stmt) == SQLITE_ROW
         && qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "delete") == 0;
    sqlite3_finalize(stmt);
    const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    sqlite3_close(db);
    if (!ok || exists_or_link(path_ + QStringLiteral("-wal")))
        return refuse(QStringLiteral("备份文件和它的日志不能作为数据库读取：") + reason);
    return true;
}
