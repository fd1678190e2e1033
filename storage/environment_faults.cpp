/*
 * Turns the ways the computer blocks the database or a shop file into one Chinese message each: a
 * read-only file or folder, a missing folder, a full disk, or a damaged file. Rights are tested
 * with faccessat as the effective user, room with disk_free_bytes, and a connection's error by
 * SQLite's primary result code. Login calls system_database_files_fault before opening and
 * system_database_check once open. The integrity checks report progress through SQLite's progress
 * handler to one process-wide indicator.
 */
#include "storage/environment_faults.h"

#include "storage/outcome.h"

#include "storage/database.h"
#include "storage/disk_space.h"
#include "storage/program_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Writing there is refused by the file system (read-only mount, rights); a
// path that is not there is no such refusal.
bool write_refused(const QString& path)
{
    // As the process's effective user: the one that writes.
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) != 0
           && (errno == EROFS || errno == EACCES || errno == EPERM);
}

} // namespace

QString read_only_database_message(const QString& file)
{
    return QStringLiteral("数据库文件是只读的：%1\r\n\r\n在这里做的工作无法保存，所以不能登录。"
                          "请取消该文件的只读属性（或把它放到可以写入的磁盘上），然后重新启动本程序。")
        .arg(native(file));
}

QString read_only_folder_message(const QString& folder)
{
    return QStringLiteral("文件夹是只读的：%1\r\n\r\n数据库的日志、防止重复运行的锁文件和设置都无法写入，"
                          "在这里做的工作无法保存，所以不能登录。请让该文件夹可以写入（或把程序和数据库放到可以写入的文件夹），"
                          "然后重新启动本程序。")
        .arg(native(folder));
}

QString disk_full_message(const QString& file, quint64 needed_bytes)
{
    // Rounds up to whole MB: 1 byte gives 1 and 1048577 bytes give 2; 0 bytes give 0, which the
    // max with 1 below raises to 1.
    const quint64 mb = (needed_bytes + (quint64(1) << 20) - 1) >> 20;
    return QStringLiteral("磁盘空间不足：%1 所在的磁盘至少需要%2 MB 的空闲空间。\r\n\r\n"
                          "这次没有写入任何内容。请删除不用的文件腾出空间后再试。")
        .arg(native(file))
        .arg(std::max<quint64>(mb, 1));
}

QString damaged_database_message(const QString& file)
{
    return QStringLiteral("数据库文件已损坏：%1\r\n\r\n为免损坏扩大，程序不再向它写入任何内容。"
                          "请用最近的备份恢复：关闭本程序，把最近的备份文件（备份目录里的 .wak 文件，"
                          "或程序文件夹里“数据库升级前”“系统升级前”开头的文件）复制为该文件，然后重新启动本程序。"
                          "复制之前，先把该文件旁的 %2 和 %3（如果有）移到别的文件夹：它们是损坏前的修改留下的日志，"
                          "留在那里会在下次启动时被写进复制来的备份。")
        .arg(native(file), QFileInfo(file).fileName() + QStringLiteral("-journal"),
             QFileInfo(file).fileName() + QStringLiteral("-wal"));
}

QString file_write_fault_message(const QString& path, quint64 needed_bytes, const QString& source)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    // Comes first and compares canonical paths, so another spelling of the database's path is
    // caught. A missing target has an empty canonical path, hence the exists() test.
    if (!source.isEmpty() && target.exists() && target.canonicalFilePath() == QFileInfo(source).canonicalFilePath())
        return QStringLiteral("不能写入：%1 是数据库文件本身。\r\n\r\n"
                              "备份或导出的文件不能写在它上面，请另选一个文件名。")
            .arg(native(path));
    // Comes before write_refused, since faccessat on a missing folder fails with ENOENT, which
    // write_refused does not count as a refusal.
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("文件夹不存在：%1\r\n\r\n%2 无法写入，这次没有写入任何内容。请选择存在的文件夹后再试。")
            .arg(native(folder), native(path));
    if (write_refused(folder))
        return QStringLiteral("文件夹是只读的：%1\r\n\r\n%2 无法写入，这次没有写入任何内容。"
                              "请让该文件夹可以写入（或选择可以写入的文件夹）后再试。")
            .arg(native(folder), native(path));
    // A file that is not there yet cannot be refused; an existing one may be read-only inside a
    // writable folder.
    if (target.exists() && write_refused(path))
        return QStringLiteral("文件是只读的：%1\r\n\r\n无法写入，这次没有写入任何内容。"
                              "请取消该文件的只读属性（或另选一个文件名）后再试。")
            .arg(native(path));
    // A -1 (the disk cannot say) passes here. Only needed_bytes is compared, without the
    // kFreeSpaceMargin that disk_can_hold adds.
    const qint64 free = disk_free_bytes(folder);
    if (free >= 0 && quint64(free) < needed_bytes)
        return disk_full_message(path, needed_bytes);
    return QString();
}

QString file_not_written_message(const QString& path, quint64 bytes)
{
    // Judged against the database's path, so a file aimed at the database itself is named as such.
    const QString why = file_write_fault_message(path, bytes, resolved_database_path());
    if (!why.isEmpty())
        return why;
    return QStringLiteral("文件无法写入：%1\r\n\r\n磁盘拒绝了写入，这次没有留下任何文件。"
                          "请检查该磁盘的空闲空间（或选择别的文件夹）后再试。")
        .arg(native(path));
}

QString environment_fault_message(const Connection& db)
{
    const QString file = resolved_file_path(db.path());
    // Extended codes keep the primary code in the low byte: SQLITE_IOERR_WRITE (778) masks to
    // SQLITE_IOERR (10).
    switch (db.last_error_code() & 0xff) {
    case SQLITE_READONLY:
        // A read-only folder is named first: the journal beside the file cannot be made even when
        // the file itself is writable.
        return write_refused(QFileInfo(file).absolutePath()) ? read_only_folder_message(QFileInfo(file).absolutePath())
                                                             : read_only_database_message(file);
    case SQLITE_FULL:
        // SQLite does not say how much room it lacked, so the message asks for kWriteRoomBytes.
        return disk_full_message(file, kWriteRoomBytes);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return damaged_database_message(file);
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        // The journal could not be made beside the file, or the disk refused.
        if (write_refused(QFileInfo(file).absolutePath()))
            return read_only_folder_message(QFileInfo(file).absolutePath());
        if (write_refused(file))
            return read_only_database_message(file);
        // No refusal was found, so this error is not taken for the computer's.
        return QString();
    default:
        return QString();
    }
}

Outcome system_database_files_fault()
{
    const QString file = resolved_database_path();
    // A missing file is the open's to report.
    if (!QFileInfo::exists(file))
        return done_outcome();
    // Checked in order: the file, its folder, the program folder, then room. Only the room check
    // changes kind to NoRoom.
    QString message;
    OutcomeKind kind = OutcomeKind::Refused;
    if (write_refused(file))
        message = read_only_database_message(file);
    else if (write_refused(QFileInfo(file).absolutePath()))
        message = read_only_folder_message(QFileInfo(file).absolutePath());
    else if (write_refused(program_folder()))
        message = read_only_folder_message(program_folder());
    else if (const qint64 free = disk_free_bytes(QFileInfo(file).absolutePath()); free >= 0 && quint64(free) < kWriteRoomBytes)
        message = disk_full_message(file, kWriteRoomBytes), kind = OutcomeKind::NoRoom;
    if (message.isEmpty())
        return done_outcome();
    Outcome o = outcome(kind, message, file);
    // The needed bytes are attached only to a NoRoom outcome.
    if (kind == OutcomeKind::NoRoom)
        o.bytes = kWriteRoomBytes;
    return o;
}

bool database_seems_whole(Connection& db)
{
    RecordSet rs(db);
    // quick_check(1) stops at the first problem; a whole database gives the single row "ok".
    if (rs.open(QStringLiteral("PRAGMA quick_check(1)")) && rs.next() && rs.text(0) == QLatin1String("ok"))
        return true;
    // Another computer writing just then is no damage; the backups check.
    return db.last_error_busy();
}

namespace {

// One indicator and delay for the process, replaced together by set_long_check_indicator; an empty
// indicator leaves the progress handler uninstalled.
struct LongCheck {
    LongCheckIndicator indicator;
    int after_ms = 300;
};

LongCheck& long_check()
{
    static LongCheck check;
    return check;
}

// Tells the indicator while a statement on the connection runs past the
// moment, through SQLite's progress handler.
class CheckUnderWay {
public:
    explicit CheckUnderWay(Connection& db) : db_(db)
    {
        if (!long_check().indicator)
            return;
        clock_.start();
        // Called about every 10000 virtual machine steps; this replaces any progress handler
        // already set on the connection until the destructor clears it.
        sqlite3_progress_handler(db_.handle(), 10000, &CheckUnderWay::tick, this);
    }
    ~CheckUnderWay()
    {
        if (!long_check().indicator)
            return;
        sqlite3_progress_handler(db_.handle(), 0, nullptr, nullptr);
        // The closing true is sent only after a false was sent, so a short check tells the
        // indicator nothing.
        if (told_)
            long_check().indicator(true);
    }

private:
    static int tick(void* self)
    {
        auto* c = static_cast<CheckUnderWay*>(self);
        // The first tick past after_ms tells at once, then at most once per 50 ms: ticks at 310,
        // 330 and 365 ms tell at 310 and 365.
        if (c->clock_.elapsed() >= long_check().after_ms && (!c->told_ || c->last_.elapsed() >= 50)) {
            c->told_ = true;
            c->last_.start();
            long_check().indicator(false);
        }
        // Zero lets the statement go on; a nonzero return would interrupt it.
        return 0;
    }

    Connection& db_;
    QElapsedTimer clock_, last_;
    bool told_ = false;
};

} // namespace

void set_long_check_indicator(LongCheckIndicator indicator, int after_ms)
{
    long_check() = {std::move(indicator), after_ms};
}

bool database_passes_integrity_check(Connection& db)
{
    // Built before the RecordSet, so the handler is in place before the statement runs and is
    // removed only after the record set is destroyed.
    const CheckUnderWay under_way(db);
    RecordSet rs(db);
    return rs.open(QStringLiteral("PRAGMA integrity_check(1)")) && rs.next() && rs.text(0) == QLatin1String("ok");
}

bool file_alone_passes_integrity_check(const QString& path)
{
    Connection db;
    return db.open_unchanging(path) && database_passes_integrity_check(db);
}

Outcome system_database_check()
{
    // A missing file has size 0 and is still checked. A file over the limit passes without any
    // check.
    if (QFileInfo(resolved_database_path()).size() > kStartCheckLimitBytes)
        return done_outcome();
    // A busy result counts as whole here, as database_seems_whole decides.
    if (database_seems_whole(g_database))
        return done_outcome();
    return outcome(OutcomeKind::Damaged, damaged_database_message(resolved_database_path()), resolved_database_path());
}
