#include "app_frame/backup.h"

#include "app_frame/database.h"
#include "app_frame/datetime.h"
#include "app_frame/ini_file.h"
#include "app_frame/password.h"
#include "app_frame/program_folder.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"
#include "app_frame/wait_cursor.h"
#include "app_frame/zip_archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstring>

namespace {

// Start folder of the shared file dialog; a command that does not set it keeps
// the folder of the previous use.
QString g_dialog_folder;

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}


QString with_default_suffix(const QString& path, const QString& suffix)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QLatin1Char('.') + suffix : path;
}

QString dialog_filter(const QString& name, const QString& suffix)
{
    return name + QStringLiteral("(*.") + suffix + QLatin1Char(')');
}

QString ask_backup_file(bool save, const QString& filter)
{
    const QString title = QString::fromUtf16(kBackupDialogTitle);
    // A start folder given without its closing separator would be offered as
    // the file name when it does not exist.
    QString start = g_dialog_folder;
    if (!start.isEmpty() && !start.endsWith(QLatin1Char('/')))
        start += QLatin1Char('/');
    const QString path = save ? ask_save_file(title, start, filter) : ask_open_file(title, start, filter);
    if (!path.isEmpty())
        g_dialog_folder = QFileInfo(path).absolutePath();
    return path;
}

// The restore password of a database that has no row for it (the shipped value).
const QString kDefaultRestorePassword = QStringLiteral("947");
// Copies are written in the journal mode of the shipped database.
constexpr const char* kJournalModeSql = "PRAGMA journal_mode=DELETE";
// Files read whole (a copy's source, a check) are mapped into memory rather
// than read page by page.
constexpr const char* kMapForReadingSql = "PRAGMA mmap_size=1073741824";
// A partial copy needs no journal: an interrupted one is thrown away whole.
constexpr const char* kNoJournalSql = "PRAGMA journal_mode=OFF";
const QString kPartialSuffix = QStringLiteral(".part");
const QString kBackupSuffix = QStringLiteral("wak");
const char* const kJournalSuffixes[] = {"-journal", "-wal", "-shm"};

QString restore_password()
{
    return read_setting(QStringLiteral("9997_90"), kDefaultRestorePassword);
}

// Journal files of a database that must not be applied to another file put in
// its place.
void remove_journals(const QString& database)
{
    for (const char* suffix : kJournalSuffixes)
        QFile::remove(database + QLatin1String(suffix));
}

bool remove_with_journals(const QString& database)
{
    remove_journals(database);
    return !QFileInfo::exists(database) || QFile::remove(database);
}

// True for a file an interrupted copy may have left: empty, or a database.
bool looks_like_partial_copy(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && (f.size() == 0 || f.read(16) == QByteArray("SQLite format 3", 16));
}

// An interrupted copy leaves target + ".part" and its journals. Those of the
// target go whatever they hold; the other backups' partials in the folder
// ("*.wak.part") go when they are databases or empty. False when the target's
// own partial cannot be removed.
bool remove_stale_partials(const QString& target)
{
    const QDir folder = QFileInfo(target).absoluteDir();
    const QString pattern = QStringLiteral("*.") + kBackupSuffix + kPartialSuffix;
    for (const QString& name : folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = folder.filePath(name);
        if (looks_like_partial_copy(path))
            remove_with_journals(path);
    }
    for (const char* suffix : kJournalSuffixes)
        for (const QString& name : folder.entryList({pattern + QLatin1String(suffix)}, QDir::Files | QDir::Hidden))
            if (!QFileInfo::exists(folder.filePath(name.chopped(static_cast<int>(strlen(suffix))))))
                QFile::remove(folder.filePath(name));
    return remove_with_journals(target + kPartialSuffix);
}

} // namespace

QStringList database_tables(Connection& db)
{
    QStringList names;
    RecordSet rs(db);
    if (rs.open(QStringLiteral("select name from sqlite_master where type = 'table'")))
        while (rs.next())
            if (!rs.text(0).startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                names << rs.text(0);
    return names;
}

DatabaseFileCheck check_database_file(const QString& path, const QStringList& required_tables)
{
    Connection db;
    if (!db.open_unchanging(path) || !db.table_exists(QStringLiteral("xt")))
        return DatabaseFileCheck::NotDatabase;
    sqlite3_exec(db.handle(), kMapForReadingSql, nullptr, nullptr, nullptr);
    RecordSet rs(db);
    if (!rs.open(QStringLiteral("pragma quick_check")) || !rs.next() || rs.text(0) != QLatin1String("ok"))
        return DatabaseFileCheck::NotDatabase;
    rs.close();
    const QStringList tables = database_tables(db);
    for (const QString& table : required_tables)
        if (!tables.contains(table, Qt::CaseInsensitive))
            return DatabaseFileCheck::NotDatabase;
    return database_version_ok(db) ? DatabaseFileCheck::Ok : DatabaseFileCheck::WrongVersion;
}

bool copy_database_file(const QString& source, const QString& target, CopySource from_kind, QString* error)
{
    // Renamed over the file a connection has open, the copy would leave that
    // connection writing to a file that no longer has a name.
    const QFileInfo target_info(target);
    if (target_info.exists() && target_info.canonicalFilePath() == QFileInfo(source).canonicalFilePath())
        return fail(error, QStringLiteral("the target is the database itself: ") + target);
    Connection from;
    if (!(from_kind == CopySource::File ? from.open_unchanging(source) : from.open(source, true)))
        return fail(error, from.last_error());
    sqlite3_exec(from.handle(), kMapForReadingSql, nullptr, nullptr, nullptr);
    const QString partial = target + kPartialSuffix;
    if (!remove_stale_partials(target))
        return fail(error, QStringLiteral("cannot remove ") + partial);
    sqlite3* to = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(partial).constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK) {
        sqlite3_close(to);
        return fail(error, QStringLiteral("cannot create ") + partial);
    }
    sqlite3_busy_timeout(to, kBusyTimeoutMs);
    bool ok = false;
    sqlite3_exec(to, kNoJournalSql, nullptr, nullptr, nullptr);
    if (sqlite3_backup* b = sqlite3_backup_init(to, "main", from.handle(), "main")) {
        int rc;
        // The connections wait for a writer themselves; a copy that still
        // finds the file busy tries again a few times.
        for (int tries = 0; (rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED; ++tries) {
            if (tries == 5)
                break;
            sqlite3_sleep(100);
        }
        ok = sqlite3_backup_finish(b) == SQLITE_OK && rc == SQLITE_DONE;
    }
    // A database written in WAL mode is copied with it; the copy takes the
    // program's own mode (and leaves no -wal or -shm).
    ok = ok && sqlite3_exec(to, kJournalModeSql, nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        fail(error, QString::fromUtf8(sqlite3_errmsg(to)));
    sqlite3_close(to);
    from.close();
    if (ok && check_database_file(partial) != DatabaseFileCheck::Ok)
        ok = fail(error, QStringLiteral("the copy does not check: ") + partial);
    if (ok && !replace_file(partial, target))
        ok = fail(error, QStringLiteral("cannot replace ") + target);
    if (!ok)
        remove_with_journals(partial);
    return ok;
}

void backup_database_command()
{
    const QString bf = read_ini(g_config_path, QStringLiteral("设置"), QStringLiteral("bf"));
    g_dialog_folder = bf.isEmpty() ? program_path(QStringLiteral("backup")) : bf;
    if (bf.isEmpty())
        QDir().mkpath(g_dialog_folder);
    const QString path = ask_backup_file(true, dialog_filter(QStringLiteral("备份文件"), kBackupSuffix));
    if (!path.isEmpty())
        backup_database_file(with_default_suffix(path, kBackupSuffix));
}

bool backup_database_file(const QString& target)
{
    WaitCursor wait;
    if (!copy_database_file(database_file_path(), target)) {
        show_message(QStringLiteral("备份失败！请重新起动再试。"));
        return false;
    }
    write_ini(g_config_path, QStringLiteral("备份"), QStringLiteral("最新备份日期"),
              standard_datetime_text(current_datetime()));
    show_message(QStringLiteral("备份成功！"));
    return true;
}

QString exit_backup_path(const QString& folder, const QDate& day)
{
    QString dir = QDir::toNativeSeparators(folder);
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir + QLatin1Char('_') + standard_datetime_text(make_datetime(day)) + QStringLiteral("obrn.wak");
}

bool backup_to_exit_directory()
{
    const QString missing = QStringLiteral("备份目录不存在！请在〔系统管理〕－〔系统设置〕里设置备份目录");
    const QString folder = g_settings[16];
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        show_message(missing);
        return false;
    }
    if (backup_database_file(exit_backup_path(folder, datetime_date(current_datetime()))))
        return true;
    show_message(missing);
    return false;
}

void confirm_restore_with_password()
{
    if (!ask_question(QStringLiteral("现在进行数据恢复，恢复前请先做好备份工作！\r\n\r\n是否现在进行恢复操作？")))
        return;
    const QString typed =
        ask_input(QStringLiteral("请输入恢复密码"), QStringLiteral("恢复数据"), QString(), true).value_or(QString());
    const QString expected = restore_password();
    // An empty setting opens nothing: the restore needs a password.
    if (expected.isEmpty() || !same_secret(typed, expected)) {
        show_message(QStringLiteral("恢复不成功，密码错误！"), QStringLiteral("恢复失败"), PromptIcon::Warning);
        return;
    }
    if (g_open_pages.size() == 1) {
        if (QWidget* page = g_open_pages.takeFirst())
            page->close();
    }
    request_module(QStringLiteral("1111"));
}

bool restore_database_file()
{
    WaitCursor wait;
    const QString chosen = ask_backup_file(false, dialog_filter(QStringLiteral("恢复文件"), kBackupSuffix));
    if (chosen.isEmpty())
        return true;
    // The backup must hold every table the program's database holds: a file
    // with an xt row alone, or another program's database, is no backup.
    switch (check_database_file(chosen, database_tables(g_database))) {
    case DatabaseFileCheck::NotDatabase:
        show_message(QStringLiteral("数据库错误！"));
        return false;
    case DatabaseFileCheck::WrongVersion:
        show_message(QStringLiteral("数据库版本错误！"));
        return false;
    case DatabaseFileCheck::Ok:
        break;
    }
    g_database.close();
    QDir::setCurrent(program_folder());
    const QString database = database_file_path();
    // Written beside the database and checked first; the stale journals of the
    // old file go before the new one takes its name.
    const QString staged = database + QStringLiteral(".restore");
    bool ok = copy_database_file(chosen, staged, CopySource::File);
    if (ok) {
        remove_journals(database);
        ok = replace_file(staged, database);
    }
    remove_with_journals(staged);
    if (ok) {
        show_message(QStringLiteral("恢复成功！"));
        close_main_window();
        end_program(0);
        return true;
    }
    show_message(QStringLiteral("恢复文件失败，请重起后再试"));
    if (!g_database.open(database)) {
        close_main_window();
        end_program(0);
    }
    return false;
}

void backup_print_templates()
{
    if (!check_right(QStringLiteral("1151"), true))
        return;
    const QString path = ask_backup_file(true, dialog_filter(QStringLiteral("备份文件"), QStringLiteral("dyj")));
    if (path.isEmpty())
        return;
    if (zip_folder(program_path(QStringLiteral("RePort")), with_default_suffix(path, QStringLiteral("dyj"))))
        show_message(QStringLiteral("备份成功!"));
    else
        show_message(QStringLiteral("请关闭系统重试"), QStringLiteral("备份失败"), PromptIcon::Warning);
}

void restore_print_templates()
{
    if (!check_right(QStringLiteral("1161"), true))
        return;
    const QString path = ask_backup_file(false, dialog_filter(QStringLiteral("恢复文件"), QStringLiteral("dyj")));
    if (path.isEmpty())
        return;
    WaitCursor wait;
    // The default extension only completes a typed name; a file chosen as it is
    // is read as it is.
    const QString archive = QFileInfo::exists(path) ? path : with_default_suffix(path, QStringLiteral("dyj"));
    if (unzip_into_folder(archive, program_path(QStringLiteral("RePort"))))
        show_message(QStringLiteral("恢复成功"));
    else
        show_message(QStringLiteral("请关闭系统重试"), QStringLiteral("恢复失败"), PromptIcon::Warning);
}
