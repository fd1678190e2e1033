#include "storage/outcome.h"

#include "storage/database.h"
#include "storage/disk_space.h"
#include "storage/environment_faults.h"
#include "storage/program_folder.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <utility>

namespace {

std::function<void(bool)>& busy_sign()
{
    static std::function<void(bool)> sign;
    return sign;
}

} // namespace

QString database_busy_message()
{
    return QStringLiteral("数据库正被其他电脑使用，请稍后再试！");
}

Outcome database_error_outcome(const Connection& db, const QString& context, const QString& message,
                               quint64 room_needed)
{
    Outcome o;
    o.kind = OutcomeKind::Failed;
    o.cause = db.last_error();
    o.file = resolved_file_path(db.path());
    // The write guard refused: it has told the operator why.
    if (db.write_refused()) {
        o.kind = OutcomeKind::Refused;
        return o;
    }
    // Another computer kept the database past the busy timeout: say so, not
    // SQLite's "database is locked".
    if (db.last_error_busy()) {
        o.text = database_busy_message();
        return o;
    }
    // A read-only file or folder, a full disk, a damaged file: what to do
    // about it, in place of SQLite's words.
    if ((db.last_error_code() & 0xff) == SQLITE_FULL) {
        o.kind = OutcomeKind::NoRoom;
        o.bytes = room_needed;
        o.text = disk_full_message(o.file, room_needed);
        return o;
    }
    if (const QString fault = environment_fault_message(db); !fault.isEmpty()) {
        const int code = db.last_error_code() & 0xff;
        if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
            o.kind = OutcomeKind::Damaged;
        o.text = fault;
        return o;
    }
    o.text = QStringLiteral("  [") + context + QStringLiteral("] ") + message
             + QStringLiteral("\r\n\r\n\r\n详细提示：\r\n\r\n") + db.last_error();
    return o;
}

Outcome database_room_outcome(const Connection& db, quint64 needed)
{
    const QString file = resolved_file_path(db.path());
    const qint64 free = disk_free_bytes(QFileInfo(file).absolutePath());
    if (free < 0 || quint64(free) >= needed)
        return done_outcome();
    Outcome o = outcome(OutcomeKind::NoRoom, disk_full_message(file, needed), file);
    o.bytes = needed;
    return o;
}

BusyWhile::BusyWhile()
{
    if (busy_sign())
        busy_sign()(true);
}

BusyWhile::~BusyWhile()
{
    if (busy_sign())
        busy_sign()(false);
}

void set_busy_sign(std::function<void(bool)> sign)
{
    busy_sign() = std::move(sign);
}
