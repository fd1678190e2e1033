#pragma once
// What the operator is told when the computer stands in the way of the
// database: a read-only file or folder, a full disk, a damaged file. Each gets
// one message in Chinese that names the file and says what to do; SQLite's own
// (English) text never reaches a box.

#include <functional>
#include <QString>

#include "storage/outcome.h"

class Connection;

// The texts. file and folder are shown with native separators.
QString read_only_database_message(const QString& file);
QString read_only_folder_message(const QString& folder);
// "磁盘空间不足：" as the upgrade package's check words it, with the room
// needed in MB (rounded up).
QString disk_full_message(const QString& file, quint64 needed_bytes);
QString damaged_database_message(const QString& file);

// Why a file the program writes for the shop (a backup, a restored database,
// an export) cannot be written at path: it is the database itself (source: the
// file being copied there, or the database an export must never overwrite),
// its folder is missing or read-only, the file is read-only, or its disk has
// less than needed_bytes of room. One message that names the file and the
// cause; empty when nothing of the computer stands in the way.
QString file_write_fault_message(const QString& path, quint64 needed_bytes, const QString& source = QString());
// Why a file of bytes (a print to a PDF file) could not be put at path: what
// file_write_fault_message finds against the database, else that the disk
// refused the write. Never empty.
QString file_not_written_message(const QString& path, quint64 bytes);

// The room a write transaction (a save, an audit, the log) is told it needs:
// its journal and the pages it adds.
inline constexpr quint64 kWriteRoomBytes = quint64(1) << 20;

// The message for the connection's last error when the computer caused it (a
// read-only file or folder, a full disk, a damaged or unreadable file);
// empty for any other error.
QString environment_fault_message(const Connection& db);

// Before the login opens the system database: its file and the folders the
// program writes (the file's own folder, where SQLite keeps its journal, and
// the program folder with the locks and sys.ini) may be written, and its disk
// has room for a save (kWriteRoomBytes). False after one message: work there
// could not be saved, and the single-copy lock could not be taken: Refused or
// NoRoom with that message.
Outcome system_database_files_fault();

// The database on db passes quick_check, or another process held it past the
// busy timeout (no sign of damage); false when the check found damage or
// failed otherwise.
bool database_seems_whole(Connection& db);

// The database on db passes the full integrity_check: every tree, and every
// index read against its table (which quick_check leaves out). False when
// the check found damage or could not run.
// A check that runs longer than after_ms tells indicator every 50 ms while it
// runs (done false), and once more at its end (done true), so that a window
// can show that the program is at work.
bool database_passes_integrity_check(Connection& db);
// The database file at path, read by itself (no log beside it taken in,
// nothing written), passes the full integrity_check. False too when a -wal
// lies beside it.
bool file_alone_passes_integrity_check(const QString& path);
using LongCheckIndicator = std::function<void(bool done)>;
void set_long_check_indicator(LongCheckIndicator indicator, int after_ms = 300);

// The database files up to this size are checked whole (quick_check) at
// login: a larger one would keep the operator waiting; its backups check it.
inline constexpr qint64 kStartCheckLimitBytes = qint64(128) << 20;
// At login, once the database is open: a file up to kStartCheckLimitBytes
// passes quick_check. Damaged otherwise: a damaged file is not written to.
Outcome system_database_check();
