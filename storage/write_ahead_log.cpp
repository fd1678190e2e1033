#include "storage/write_ahead_log.h"

#include "storage/outcome.h"

#include "storage/database.h"
#include "storage/disk_space.h"
#include "storage/environment_faults.h"
#include "storage/program_folder.h"
#include "storage/rollback_journal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>

namespace {

const char* const kLogSuffixes[] = {"-wal", "-shm"};

bool exists_or_link(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

bool is_wal_mode_file(const QString& path)
{
    QFile file(path);
    if (!open_regular_to_read(file))
        return false;
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith(QByteArray("SQLite format 3", 16)) && header[18] == 2
           && header[19] == 2;
}

bool has_logs_beside(const QString& path)
{
    return is_wal_mode_file(path) || exists_or_link(path + QStringLiteral("-wal"))
           || exists_or_link(path + QStringLiteral("-journal"));
}

namespace {

QString file_name(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

quint64 size_of(const QString& path)
{
    return quint64(std::max<qint64>(0, QFileInfo(path).size()));
}

// Writes every byte of from into to, from the start.
bool copy_bytes(QFile& from, QFile& to)
{
    while (!from.atEnd()) {
        const QByteArray chunk = from.read(qint64(1) << 20);
        if (chunk.isEmpty() || to.write(chunk) != chunk.size())
            return false;
    }
    return true;
}

// Writes the bytes of copy into the file at path itself: every name the file
// has keeps pointing at it.
bool write_back(const QString& copy, const QString& path)
{
    QFile from(copy);
    QFile to(path);
    if (!open_regular_to_read(from) || !to.open(QIODevice::ReadWrite) || !copy_bytes(from, to)
        || !to.resize(from.size()) || !to.flush())
        return false;
    to.close();
    return sync_file(path);
}

// Copies the file from into the file to, which this program made for it
// (reserve_aside_name, create_new_file), and syncs it.
bool copy_into(const QString& from, const QString& to)
{
    QFile in(from);
    QFile out(to);
    if (!open_regular_to_read(in) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) || !copy_bytes(in, out)
        || !out.flush())
        return false;
    out.close();
    return sync_file(to);
}

// Copies from to a new file to: a file of that name already there is left
// as it is and the copy fails; a new one that could not be written whole
// goes again.
bool copy_to_new(const QString& from, const QString& to)
{
    if (!create_new_file(to))
        return false;
    if (copy_into(from, to))
        return true;
    QFile::remove(to);
    return false;
}

// Opens the database file at path so that SQLite takes in what lies beside
// it (writes a hot journal back, reads the log), and puts it in rollback
// mode, which writes every committed page of a log into the file and removes
// the log. False, with SQLite's words in *reason, when it cannot.
bool apply_logs(const QString& path, QString* reason)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok)
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_stmt* stmt = nullptr;
    ok = ok && sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_prepare_v2(db, "PRAGMA journal_mode=DELETE", -1, &stmt, nullptr) == SQLITE_OK
         && sqlite3_step(stmt) == SQLITE_ROW
         && qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "delete") == 0;
    sqlite3_finalize(stmt);
    if (reason)
        *reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
    sqlite3_close(db);
    return ok && !exists_or_link(path + QStringLiteral("-wal")) && !exists_or_link(path + QStringLiteral("-journal"));
}

// The database file at path, opened on its own, passes integrity_check.
bool file_passes_integrity_check(const QString& path, bool* busy = nullptr)
{
    Connection db;
    const bool whole = db.open(path) && database_passes_integrity_check(db);
    if (busy)
        *busy = !whole && db.last_error_busy();
    return whole;
}

// What is done with a log beside the database once the copies are made.
enum class Handling {
    // A journal SQLite would write back whole: written back.
    RollBack,
    // The log of a file in write-ahead-log mode: taken in.
    TakeIn,
    // A journal SQLite would write nothing from (empty, or no journal header:
    // a save ended before it wrote a page, or the journal another tool's
    // committed save left in PERSIST or TRUNCATE mode): renamed aside.
    NoHeader,
    // A journal SQLite would write back only in part: renamed aside unplayed.
    Unplayable,
};

// The bytes of the two database files are the same, but for those of the
// header that SQLite rewrites whenever it opens a file to write or changes
// its journal mode (the mode bytes, the change counter and the version that
// wrote it last).
bool same_database_content(const QString& a, const QString& b)
{
    QFile fa(a);
    QFile fb(b);
    if (!open_regular_to_read(fa) || !open_regular_to_read(fb) || fa.size() != fb.size())
        return false;
    bool first = true;
    while (!fa.atEnd()) {
        QByteArray ca = fa.read(qint64(1) << 20);
        QByteArray cb = fb.read(qint64(1) << 20);
        if (ca.size() != cb.size() || ca.isEmpty())
            return false;
        if (first && ca.size() >= 100) {
            for (const auto& [from, to] : {std::pair{18, 20}, std::pair{24, 28}, std::pair{92, 100}})
                for (int i = from; i < to; ++i)
                    ca[i] = cb[i] = 0;
        }
        first = false;
        if (ca != cb)
            return false;
    }
    return true;
}

struct LogOutcome {
    bool open = true;  // the database may be opened
    QString text;      // for the operator; empty when there is nothing to say
};

// Deals with the log beside the database as how says, with the database and
// the log copied aside first (an unplayed log is its own copy, renamed).
// integrity_check decides what is kept: damaged, both files go back as they
// were found.
LogOutcome deal_with_log(const QString& database, const QString& log, Handling how, const QString& stamp)
{
    const bool played = how == Handling::RollBack || how == Handling::TakeIn;
    const QString found = (how == Handling::TakeIn     ? QStringLiteral("数据库以WAL模式写成，旁边有它的日志文件 %1，")
                           : how == Handling::NoHeader ? QStringLiteral("数据库旁有日志文件 %1，")
                                                       : QStringLiteral("数据库旁有未完成的修改留下的日志文件 %1，"))
                              .arg(file_name(log));
    const quint64 room = size_of(database) + (played ? size_of(log) : 0);
    if (!disk_can_hold(QFileInfo(database).absolutePath(), room))
        return {false, found + QStringLiteral("处理它之前要先把数据库和日志复制一份，没有撤销或写入任何修改，数据库没有打开。")
                           + QStringLiteral("\r\n\r\n") + disk_full_message(database, room)};
    // Both names are this start's own from here: nothing else writes them.
    const QString database_copy = reserve_aside_name(database, stamp);
    const QString log_copy = database_copy.isEmpty() ? QString() : reserve_aside_name(log, stamp);
    const bool database_copied = !log_copy.isEmpty() && copy_into(database, database_copy);
    const bool log_kept = database_copied && (played ? copy_into(log, log_copy) : replace_file(log, log_copy));
    if (!log_kept) {
        if (!database_copy.isEmpty())
            QFile::remove(database_copy);
        if (!log_copy.isEmpty())
            QFile::remove(log_copy);
        return {false, found + QStringLiteral("处理它之前无法先把数据库和日志复制一份，没有撤销或写入任何修改，数据库没有打开。"
                                              "\r\n\r\n请检查数据库所在的文件夹是否可以写入，然后重新启动本程序。")};
    }
    bool busy = false;
    const bool whole = (!played || apply_logs(database, nullptr)) && file_passes_integrity_check(database, &busy);
    const QString copies = QStringLiteral("\r\n\r\n%1\r\n%2").arg(native(database_copy), native(log_copy));
    // Another computer held the file past the busy timeout: nothing is known
    // to be wrong, and the copies stay.
    if (busy)
        return {true, found + QStringLiteral("另一台电脑正在使用数据库，这次无法检查处理它之后的数据库是否完好。"
                                             "\r\n\r\n处理前的数据库和日志各复制了一份：")
                          + copies};
    // What SQLite did, from the file itself: the pages it wrote, if any.
    const bool changed = whole && played && !same_database_content(database_copy, database);
    if (whole) {
        switch (how) {
        case Handling::RollBack:
            if (!changed)
                return {true, found + QStringLiteral("SQLite按它检查后没有改动数据库：日志中没有要撤销的修改。数据库经检查完好。"
                                                     "\r\n\r\n处理前的数据库和日志各复制了一份：")
                                  + copies};
            return {true, found + QStringLiteral("程序已按它撤销了那次没有完成的修改，撤销后的数据库经检查完好。"
                                                 "\r\n\r\n撤销前的数据库和日志各复制了一份：")
                              + copies
                              + QStringLiteral("\r\n\r\n如果这个日志是从别处带来的（例如复制了旧的文件夹），撤销可能去掉了已经保存的修改："
                                               "它们仍在撤销前的那份数据库里。")};
        case Handling::TakeIn:
            if (!changed)
                return {true, found + QStringLiteral("但其中没有SQLite可以读入的修改，数据库的内容没有改动，经检查完好，"
                                                     "并改回了程序使用的日志方式。"
                                                     "\r\n\r\n处理前的数据库和日志各复制了一份：")
                                  + copies};
            return {true, found + QStringLiteral("其中的修改已写进数据库，写入后的数据库经检查完好，并改回了程序使用的日志方式。"
                                                 "\r\n\r\n写入前的数据库和日志各复制了一份：")
                              + copies
                              + QStringLiteral("\r\n\r\n如果这个日志是从别处带来的（例如复制了旧的文件夹），它可能改掉了已经保存的内容："
                                               "原来的内容仍在写入前的那份数据库里。")};
        case Handling::NoHeader:
            return {true, found + QStringLiteral("它没有日志头，SQLite不会按它改动数据库：这是一次没有完成的保存留下的痕迹"
                                                 "（或者另一个程序保存完后留下的空日志），其中没有任何内容写进数据库。"
                                                 "数据库保持原样，经检查完好。"
                                                 "\r\n\r\n日志已改名留作记录，数据库当时的样子也复制了一份：")
                              + copies};
        case Handling::Unplayable:
            return {true, found + QStringLiteral("但它不完整，SQLite只能按它撤销一部分，所以程序没有按它撤销：日志没有写进数据库。"
                                                 "数据库保持原样，经检查完好，但可能含有那次没有完成的修改的一部分，请核对最近的工作。"
                                                 "\r\n\r\n数据库当时的样子和日志各留了一份：")
                              + copies};
        }
    }
    // Damaged after the log, but whole as it was found: the log is not the
    // file's. The file goes back as it was and opens; the log stays aside.
    // What SQLite left of the log (one it would not touch) joins its copy.
    if (file_alone_passes_integrity_check(database_copy) && (!played || write_back(database_copy, database))
        && (!exists_or_link(log) || replace_file(log, log_copy))) {
        QFile::remove(database_copy);
        return {true, QStringLiteral("数据库旁的日志文件 %1 不是这个数据库的：%2而数据库本身经检查完好。"
                                     "日志没有写进数据库，已改名移开，数据库按原样打开：\r\n\r\n%3")
                          .arg(file_name(log),
                               played ? QStringLiteral("按它%1后数据库没有通过检查，")
                                            .arg(how == Handling::TakeIn ? QStringLiteral("写入")
                                                                         : QStringLiteral("撤销修改"))
                                      : QString(),
                               native(log_copy))};
    }
    // Damaged: the files as they were found, the log beside the database
    // again, so that the next start does not open the file without it.
    bool back = !played || write_back(database_copy, database);
    if (played) {
        QFile::remove(log);
        back = back && copy_to_new(log_copy, log);
    } else {
        back = back && replace_file(log_copy, log);
    }
    if (back) {
        QFile::remove(database_copy);
        QFile::remove(log_copy);
        return {false, damaged_database_message(database) + QStringLiteral("\r\n\r\n")
                           + (!played
                                  ? found + QStringLiteral("它没有写进数据库，仍在原处。")
                                  : found + (how == Handling::TakeIn ? QStringLiteral("写入它") : QStringLiteral("按它撤销修改"))
                                        + QStringLiteral("后数据库没有通过检查：数据库和日志已放回原来的样子，数据库没有打开。"))};
    }
    return {false, damaged_database_message(database) + QStringLiteral("\r\n\r\n") + found
                       + QStringLiteral("处理它后数据库没有通过检查，也无法放回原来的样子。处理前的数据库和日志复制在：")
                       + copies};
}

} // namespace

Outcome take_in_foreign_logs(const QString& database)
{
    // No log but a regular file is read here, and nothing waits; the file
    // itself is the open's to report.
    if (const QString odd = irregular_log_beside(database); !odd.isEmpty())
        return ::outcome(OutcomeKind::Refused, irregular_file_message(odd), odd);
    const QString stamp = aside_stamp();
    QStringList moved, stuck;
    // The name the log now has; empty when it could not be moved.
    const auto move_aside = [&](const QString& log) {
        const QString aside = move_file_aside(log, stamp);
        if (!aside.isEmpty()) {
            moved << file_name(log) + QStringLiteral(" → ") + file_name(aside);
            return aside;
        }
        stuck << file_name(log);
        return QString();
    };
    const bool wal_mode = is_wal_mode_file(database);
    // A database in write-ahead-log mode (another tool made it so) owns its log.
    if (!wal_mode)
        for (const char* suffix : kLogSuffixes)
            if (const QString log = database + QLatin1String(suffix); exists_or_link(log))
                move_aside(log);
    // A rollback journal, unless another computer is writing with it just now.
    const QString journal = database + QStringLiteral("-journal");
    std::optional<Handling> journal_handling;
    QString foreign_journal;
    if (stuck.isEmpty() && exists_or_link(journal) && !journal_in_use(database)) {
        // A file in write-ahead-log mode keeps no rollback journal: SQLite
        // would still play one back, then take the -wal in uncopied.
        switch (wal_mode ? JournalFit::Foreign : journal_fit(database, journal)) {
        case JournalFit::Foreign:
            foreign_journal = move_aside(journal);
            break;
        case JournalFit::Fits:
            journal_handling = Handling::RollBack;
            break;
        case JournalFit::Inert:
            journal_handling = Handling::NoHeader;
            break;
        case JournalFit::Damaged:
            journal_handling = Handling::Unplayable;
            break;
        }
    }
    if (!stuck.isEmpty()) {
        Outcome refused = ::outcome(OutcomeKind::Refused,
                                    QStringLiteral("数据库旁有不属于它的日志文件，无法移开，数据库没有打开：\r\n\r\n")
                                        + stuck.join(QStringLiteral("\r\n"))
                                        + QStringLiteral("\r\n\r\n请把它移走后再启动程序。"),
                                    database);
        refused.copies = moved;
        return refused;
    }
    const QString wal = database + QStringLiteral("-wal");
    // The file as it lies, its log (if any) not taken in: that log's own
    // handling checks a file in write-ahead-log mode with one.
    const auto whole_as_it_lies = [&] { return (wal_mode && size_of(wal) > 0) || file_passes_integrity_check(database); };
    LogOutcome outcome;
    if (journal_handling) {
        outcome = deal_with_log(database, journal, *journal_handling, stamp);
    } else if (!foreign_journal.isEmpty() && !whole_as_it_lies()) {
        // The file was damaged before: the journal goes back beside it, so
        // that the next start does not open it without a word either.
        if (replace_file(foreign_journal, journal))
            moved.removeLast();
        outcome = {false, damaged_database_message(database)};
    }
    QStringList texts;
    if (!moved.isEmpty())
        texts << QStringLiteral("数据库旁有不属于它的日志文件，已改名移开，没有写进数据库：\r\n\r\n")
                     + moved.join(QStringLiteral("\r\n"));
    // An empty log holds nothing to take in.
    if (outcome.open && wal_mode && size_of(wal) > 0 && !journal_in_use(database)) {
        const LogOutcome taken = deal_with_log(database, wal, Handling::TakeIn, stamp);
        if (!outcome.text.isEmpty() && !taken.text.isEmpty())
            outcome.text += QStringLiteral("\r\n\r\n");
        outcome = {taken.open, outcome.text + taken.text};
    }
    // A file another tool left in write-ahead-log mode, its log taken in or
    // none left, goes back to the program's rollback mode (several computers
    // on a shared folder cannot share a log); not while another computer has
    // it open.
    if (outcome.open && is_wal_mode_file(database) && size_of(wal) == 0 && !journal_in_use(database))
        apply_logs(database, nullptr);
    if (!outcome.text.isEmpty())
        texts << outcome.text;
    // Open: whole, after what was set aside or taken in; else damaged (the
    // files went back as they were found) or a log that could not be copied.
    Outcome told = ::outcome(outcome.open ? (texts.isEmpty() ? OutcomeKind::Done : OutcomeKind::UndoneCopiedAside)
                                          : OutcomeKind::Damaged,
                             texts.join(QStringLiteral("\r\n\r\n")), database);
    told.copies = moved;
    return told;
}

bool set_aside_logs_beside(const QString& path, QStringList* moved, QString* stuck)
{
    const QString stamp = aside_stamp();
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString log = path + QLatin1String(suffix);
        if (!exists_or_link(log))
            continue;
        const QString aside = move_file_aside(log, stamp);
        if (aside.isEmpty()) {
            *stuck = file_name(log);
            return false;
        }
        *moved << file_name(log) + QStringLiteral(" → ") + file_name(aside);
    }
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
        note_.clear();
        return false;
    };
    if (const QString odd = irregular_file_among(source); !odd.isEmpty())
        return refuse(irregular_file_message(odd));
    const QString log = source + QStringLiteral("-wal");
    const QString journal = source + QStringLiteral("-journal");
    const bool wal_mode = is_wal_mode_file(source);
    const bool with_log = wal_mode && exists_or_link(log);
    // A file in write-ahead-log mode keeps no rollback journal: one beside
    // it is another file's, left out.
    const bool journal_of_another = wal_mode && exists_or_link(journal);
    bool with_journal = !wal_mode && exists_or_link(journal);
    // A journal SQLite would write nothing from is the trace of a save that
    // wrote nothing into the backup (or of another tool's finished save): the
    // backup is restored as it is.
    const bool inert_journal = with_journal && journal_fit(source, journal) == JournalFit::Inert;
    if (inert_journal)
        with_journal = false;
    if (with_journal) {
        switch (journal_fit(source, journal)) {
        case JournalFit::Foreign:
            return refuse(QStringLiteral("它旁边的日志文件 %1 不属于它（日志的页大小或数据库大小与它不符），不能用来撤销它里面未完成的修改。"
                                         "\r\n\r\n请确认这个备份是否完整；如果要按它本身恢复，先把该日志文件移到别的文件夹。")
                              .arg(file_name(journal)));
        case JournalFit::Inert:
        case JournalFit::Damaged:
            return refuse(QStringLiteral("它旁边的日志文件 %1 已损坏或不完整，无法按它撤销备份里未完成的修改。"
                                         "\r\n\r\n请确认这个备份是否完整；如果要按它本身恢复，先把该日志文件移到别的文件夹。")
                              .arg(file_name(journal)));
        case JournalFit::Fits:
            break;
        }
    }
    const quint64 size = size_of(source) + (with_log ? size_of(log) : 0) + (with_journal ? size_of(journal) : 0);
    folder_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/korvel-log-XXXXXX"));
    if (!folder_->isValid() || !disk_can_hold(folder_->path(), size))
        return refuse(QStringLiteral("临时文件夹没有足够的空间：") + native(QDir::tempPath()));
    path_ = folder_->filePath(QStringLiteral("backup.wdb"));
    if (!QFile::copy(source, path_) || (with_log && !QFile::copy(log, path_ + QStringLiteral("-wal")))
        || (with_journal && !QFile::copy(journal, path_ + QStringLiteral("-journal"))))
        return refuse(QStringLiteral("备份文件或它的日志无法读取。"));
    // Opened as a database, the copy takes its log in (or rolls its journal
    // back); leaving write-ahead-log mode writes every committed page of the
    // log into the file.
    QString reason;
    if (!apply_logs(path_, &reason))
        return refuse(QStringLiteral("备份文件和它的日志不能作为数据库读取：") + reason);
    QStringList notes;
    // What SQLite took from the log or the journal: the pages the copy has
    // that the backup file has not.
    const bool changed = (with_log || with_journal) && !same_database_content(source, path_);
    // An empty log holds nothing to take in.
    if (with_log && size_of(log) > 0)
        notes << (changed ? QStringLiteral("备份以WAL模式写成，它旁边的日志文件 %1 中的修改已一起恢复。")
                          : QStringLiteral("备份以WAL模式写成，它旁边的日志文件 %1 中没有SQLite可以读入的修改，恢复的是备份文件本身。"))
                     .arg(file_name(log));
    else if (!wal_mode && exists_or_link(log))
        notes << QStringLiteral("备份旁的日志文件 %1 不属于这个备份（备份不是WAL模式），没有写进恢复的数据库。").arg(file_name(log));
    if (journal_of_another)
        notes << QStringLiteral("备份旁的日志文件 %1 不属于这个备份（备份以WAL模式写成，不用这种日志），没有按它撤销任何修改。")
                     .arg(file_name(journal));
    if (with_journal && changed)
        notes << QStringLiteral("备份旁有未完成的修改留下的日志文件 %1：恢复的是按它撤销那次修改后的样子。"
                                "如果那次修改其实已经保存过，它仍在备份文件本身里：%2")
                     .arg(file_name(journal), native(source));
    else if (with_journal)
        notes << QStringLiteral("备份旁有日志文件 %1，SQLite按它检查后没有改动备份：恢复的是备份文件本身。").arg(file_name(journal));
    if (inert_journal)
        notes << QStringLiteral("备份旁的日志文件 %1 没有日志头，是一次没有完成的保存留下的痕迹（或者另一个程序保存完后留下的空日志），"
                                "其中没有任何内容写进过备份：恢复的是备份文件本身。")
                     .arg(file_name(journal));
    if (!notes.isEmpty())
        note_ = notes.join(QStringLiteral("\r\n\r\n")) + QStringLiteral("\r\n\r\n备份文件和它旁边的日志都没有改动。");
    return true;
}
