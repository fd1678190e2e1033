#include "app_frame/backup_commands.h"

#include "app_frame/datetime.h"
#include "app_frame/keeping_roads.h"
#include "app_frame/operation_log.h"
#include "app_frame/operator_guard.h"
#include "app_frame/outcome_box.h"
#include "app_frame/password.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"
#include "app_frame/stored_records.h"
#include "app_frame/template_files.h"
#include "app_frame/wait_cursor.h"
#include "formats/zip_archive.h"
#include "storage/database.h"
#include "storage/environment_faults.h"
#include "storage/ini_file.h"
#include "storage/instance_lock.h"
#include "storage/program_folder.h"
#include "storage/schema_upgrade.h"
#include "storage/write_ahead_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// Start folder of the shared file dialog; a command that does not set it keeps
// the folder of the previous use.
QString g_dialog_folder;

QString with_default_suffix(const QString& path, const QString& suffix)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QLatin1Char('.') + suffix : path;
}

QString dialog_filter(const QString& name, const QString& suffix)
{
    return name + QStringLiteral("(*.") + suffix + QLatin1Char(')');
}

// Where the backup command puts the backups by default, and where the
// database's restore looks first: sys.ini [设置] bf, else the program's own
// backup folder.
QString default_backup_folder()
{
    const QString bf = read_ini(g_config_path, QStringLiteral("设置"), QStringLiteral("bf"));
    return bf.isEmpty() ? program_path(QStringLiteral("backup")) : bf;
}

// The folder the backup command offers: the program's own backup folder is
// made when missing; an archive's restore only looks there when it exists.
QString backup_dialog_folder(bool make)
{
    const QString folder = default_backup_folder();
    if (folder != program_path(QStringLiteral("backup")))
        return folder;
    if (make)
        QDir().mkpath(folder);
    else if (!QFileInfo(folder).isDir())
        return QString();
    return folder;
}

// The restore's dialog names where the backups are and where the password
// that let the operator in is set, for the operator of another computer.
QString restore_dialog_title(const QString& folder)
{
    return QString::fromUtf16(kRestoreDialogTitle) + QStringLiteral("（备份默认存放在：")
           + QDir::toNativeSeparators(folder)
           + QStringLiteral("；恢复密码在〔系统管理〕－〔系统设置〕－〔详细设置〕的“恢复密码”里设置）");
}

QString ask_backup_file(bool save, const QString& filter, const QString& caption = QString())
{
    const QString title =
        !caption.isEmpty() ? caption : QString::fromUtf16(save ? kBackupDialogTitle : kRestoreDialogTitle);
    // A start folder given without its closing separator would be offered as
    // the file name when it does not exist.
    QString start = g_dialog_folder;
    // An archive's restore looks first where the backups are made.
    if (start.isEmpty() && !save)
        start = backup_dialog_folder(false);
    if (!start.isEmpty() && !start.endsWith(QLatin1Char('/')))
        start += QLatin1Char('/');
    const QString path = save ? ask_save_file(title, start, filter) : ask_open_file(title, start, filter);
    if (!path.isEmpty())
        g_dialog_folder = QFileInfo(path).absolutePath();
    return path;
}

// The restore password of a database that has no row for it (the shipped value).
const QString kDefaultRestorePassword = QStringLiteral("947");
} // namespace

QString exit_backup_path(const QString& folder, const QDate& day)
{
    QString dir = QDir::toNativeSeparators(folder);
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    return dir + QLatin1Char('_') + standard_datetime_text(make_datetime(day)) + QStringLiteral("obrn.wak");
}

namespace {

// A backup folder named by a setting, relative to the program folder with "/"
// and lower case; empty when it lies outside it (or is not set).
QString backup_folder_inside_program(const QString& folder)
{
    if (folder.trimmed().isEmpty())
        return QString();
    const QDir home(program_folder());
    QString path = QDir::fromNativeSeparators(folder.trimmed());
    // Both sides as the file system resolves them, where they exist.
    const auto resolved = [](const QString& p) {
        const QString canonical = QFileInfo(p).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(p) : canonical;
    };
    const QString relative = QDir(resolved(home.absolutePath())).relativeFilePath(resolved(home.absoluteFilePath(path)));
    if (relative.isEmpty() || relative == QLatin1String(".") || relative.startsWith(QLatin1String("..")) ||
        QDir::isAbsolutePath(relative))
        return QString();
    return QDir::cleanPath(relative).toLower();
}

} // namespace

namespace {

// The file has more than one name (hard links).
bool has_other_names(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && st.st_nlink > 1;
}

// Writes the database at source into the database file at target itself, in
// one transaction of target (SQLite's online backup): the file keeps every
// name it has, and each of them holds the new data.
bool write_database_into(const QString& source, const QString& target)
{
    Connection from;
    if (!from.open(source, true))
        return false;
    sqlite3* to = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(target).constData(), &to, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(to, kBusyTimeoutMs);
        sqlite3_backup* b = sqlite3_backup_init(to, "main", from.handle(), "main");
        ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
        ok = sqlite3_backup_finish(b) == SQLITE_OK && ok;
    }
    sqlite3_close(to);
    return ok;
}

} // namespace

namespace {

std::function<bool(const QByteArray&)>& template_check()
{
    static std::function<bool(const QByteArray&)> check;
    return check;
}

} // namespace

void show_backup_failure(const QString& source, const QString& target)
{
    show_outcome(backup_failure_outcome(source, target));
}

void backup_database_command()
{
    g_dialog_folder = backup_dialog_folder(true);
    const QString path = ask_backup_file(true, dialog_filter(QStringLiteral("备份文件"), kBackupSuffix));
    if (path.isEmpty())
        return;
    // The operator chose where the whole database goes: he must still hold
    // the right now.
    const FileGate gate(QStringLiteral("1101"));
    if (gate.passed())
        backup_database_file(with_default_suffix(path, kBackupSuffix));
}

bool backup_database_file(const QString& target)
{
    const FileGate gate;
    if (!gate.passed())
        return false;
    WaitCursor wait;
    // A log of the backup's name (a stale one, left by an earlier file there)
    // would be taken for the new backup's own when it is opened or restored.
    QStringList moved;
    QString stuck;
    if (!set_aside_logs_beside(target, &moved, &stuck)) {
        show_message(QStringLiteral("备份文件旁有同名的日志文件 %1，无法移开，没有备份。\r\n\r\n请把它移走后再备份。")
                         .arg(stuck)
                     + (moved.isEmpty() ? QString()
                                        : QStringLiteral("\r\n\r\n已改名移开的：\r\n") + moved.join(QStringLiteral("\r\n"))));
        return false;
    }
    if (!copy_database_file(database_file_path(), target)) {
        show_backup_failure(database_file_path(), target);
        return false;
    }
    write_operation_log(QStringLiteral("系统数据备份：") + QDir::toNativeSeparators(target));
    write_ini(g_config_path, QStringLiteral("备份"), QStringLiteral("最新备份日期"),
              standard_datetime_text(current_datetime()));
    show_message(QStringLiteral("备份成功！")
                 + (moved.isEmpty() ? QString()
                                    : QStringLiteral("\r\n\r\n备份文件旁原有同名的日志文件，不属于这次的备份，已改名移开：\r\n\r\n")
                                          + moved.join(QStringLiteral("\r\n"))));
    return true;
}

QString exit_backup_folder()
{
    const QString chosen = g_settings[16];
    if (!chosen.isEmpty())
        return chosen;
    const QString own = program_path(QStringLiteral("backup"));
    QDir().mkpath(own);
    return own;
}

bool backup_to_exit_directory()
{
    const QString missing = QStringLiteral("备份目录不存在！请在〔系统管理〕－〔系统设置〕里设置备份目录");
    const QString folder = exit_backup_folder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        show_message(missing);
        return false;
    }
    // A failed backup has said why; the folder is there.
    return backup_database_file(exit_backup_path(folder, business_day()));
}

bool restore_password_matches(const QString& typed)
{
    const QString expected = read_setting(QStringLiteral("9997_90"), kDefaultRestorePassword);
    // An empty setting opens nothing: the commands it guards need a password.
    return !expected.isEmpty() && same_secret(typed, expected);
}

bool is_program_backup_name(const QString& relative)
{
    const QString name = QDir::cleanPath(QDir::fromNativeSeparators(relative)).toLower();
    const QString file = name.section(QLatin1Char('/'), -1);
    // Copies in progress and journals keep the backup's name in front.
    if (file.contains(QLatin1String(".wak")))
        return true;
    if (!name.contains(QLatin1Char('/')))
        for (const char16_t* prefix : {u"数据库升级前", u"系统升级前", u"系统重建前"})
            if (name.startsWith(QString::fromUtf16(prefix)))
                return true;
    QStringList folders{QStringLiteral("backup"), backup_folder_inside_program(g_settings[16]),
                        backup_folder_inside_program(read_ini(g_config_path, QStringLiteral("设置"), QStringLiteral("bf")))};
    for (const QString& folder : folders)
        if (!folder.isEmpty() && (name == folder || name.startsWith(folder + QLatin1Char('/'))))
            return true;
    return false;
}

void confirm_restore_with_password()
{
    // The right first: an operator without it is never asked for the password.
    if (!check_right(QStringLiteral("1111"), true))
        return;
    if (!ask_question(QStringLiteral("现在进行数据恢复，恢复前请先做好备份工作！\r\n\r\n是否现在进行恢复操作？")))
        return;
    const QString typed =
        ask_input(QStringLiteral("请输入恢复密码"), QStringLiteral("恢复数据"), QString(), true).value_or(QString());
    if (!restore_password_matches(typed)) {
        show_message(QStringLiteral("恢复不成功，密码错误！"), QStringLiteral("恢复失败"), PromptIcon::Warning);
        return;
    }
    if (g_open_pages.size() == 1) {
        if (QWidget* page = g_open_pages.takeFirst())
            page->close();
    }
    request_module(QStringLiteral("1111"));
}

bool restore_refused_while_in_use()
{
    QString refusal;
    if (take_database_for_restore(&refusal))
        return false;
    if (!refusal.isEmpty()) {
        show_message(refusal);
        return true;
    }
    show_message(QStringLiteral("其他电脑正在使用数据库，不能恢复！\r\n\r\n请先退出其他电脑上正在运行的本程序，再进行恢复。"));
    return true;
}

QString restore_target_path()
{
    const QString real = resolved_database_path();
    if (QFileInfo(real).isFile())
        return real;
    const QFileInfo link(database_file_path());
    QString why = QStringLiteral("数据库文件不存在：") + QDir::toNativeSeparators(database_file_path());
    if (link.isSymLink())
        why = QStringLiteral("数据库文件 %1 是一个链接，它指向的 %2 不存在。")
                  .arg(QDir::toNativeSeparators(database_file_path()), QDir::toNativeSeparators(link.symLinkTarget()));
    show_message(why + QStringLiteral("\r\n\r\n没有恢复：恢复只写进数据库文件本身，不另建一个数据库。"));
    return QString();
}

bool restore_database_file()
{
    WaitCursor wait;
    // The database's restore opens where the backup command puts the backups
    // by default, whatever folder another dialog of this run was left in.
    g_dialog_folder = default_backup_folder();
    const QString picked = ask_backup_file(false, dialog_filter(QStringLiteral("恢复文件"), kBackupSuffix),
                                           restore_dialog_title(g_dialog_folder));
    if (picked.isEmpty())
        return true;
    // A FIFO (or anything but a regular file) picked, or beside the backup,
    // is refused before anything reads it.
    if (const QString odd = irregular_file_among(resolved_file_path(picked)); !odd.isEmpty()) {
        show_message(irregular_file_message(odd));
        return false;
    }
    // Nothing beside the database is looked at or replaced while a copy
    // starts on it.
    const DatabaseStartHold hold;
    if (!hold.held())
        return false;
    // The backup is the file behind every link: its logs lie beside that
    // file, not beside the link.
    const QString real = resolved_file_path(picked);
    // A backup in write-ahead-log mode is restored with what its log holds,
    // one with a leftover journal as the journal rolls it back: from a copy
    // that has taken the log in or been rolled back. A -wal beside a backup
    // in rollback mode is another file's and is left out.
    LogAppliedCopy applied;
    QString chosen = real;
    const bool wal = is_wal_mode_file(real);
    // A file in write-ahead-log mode keeps no rollback journal: one beside it
    // is left out.
    const bool journal = !wal && QFileInfo::exists(real + QStringLiteral("-journal"));
    const QString journal_name = QFileInfo(real).fileName() + QStringLiteral("-journal");
    if (has_logs_beside(real)) {
        QString why;
        if (!applied.make(real, &why)) {
            show_message((journal ? QStringLiteral("这个备份旁有未完成的修改留下的日志 %1，无法用它撤销那些修改，没有恢复：\r\n\r\n")
                                        .arg(journal_name)
                          : wal   ? QStringLiteral("这个备份以WAL模式写成，它的日志（-wal）无法读入，没有恢复：\r\n\r\n")
                                  : QStringLiteral("这个备份无法读取，没有恢复：\r\n\r\n"))
                         + why);
            return false;
        }
        chosen = applied.path();
    }
    // The backup must hold every business table of the program: a file with an
    // xt row alone, or another program's database, is no backup. What is
    // restored passes the full integrity_check (its indexes read against
    // their tables).
    DatabaseFileCheck check = check_database_file(chosen, shipped_business_tables());
    if (check == DatabaseFileCheck::Ok) {
        Connection db;
        if (!db.open_unchanging(chosen) || !database_passes_integrity_check(db))
            check = DatabaseFileCheck::NotDatabase;
    }
    switch (check) {
    case DatabaseFileCheck::NotDatabase:
        show_message(journal ? QStringLiteral("这个备份旁有未完成的修改留下的日志 %1，按它撤销那些修改后，备份仍然不完整"
                                              "（不是完好的数据库），没有恢复。请选择另一个备份。")
                                   .arg(journal_name)
                             : QStringLiteral("数据库错误！"));
        return false;
    case DatabaseFileCheck::WrongVersion:
        show_message(QStringLiteral("数据库版本错误！"));
        return false;
    case DatabaseFileCheck::Ok:
        break;
    }
    // A backup a later generation brought up is refused before anything is
    // touched: its own message is the one box.
    if (const QString later = later_generation_refusal(chosen); !later.isEmpty()) {
        show_message(later);
        return false;
    }
    const QString database = restore_target_path();
    if (database.isEmpty())
        return false;
    if (restore_refused_while_in_use())
        return false;
    // Another computer may have taken the operator's login or right away since
    // he chose the file: he is refused as any write of his would be.
    const FileGate gate(QStringLiteral("1111"));
    if (!gate.passed()) {
        give_back_database_use_lock();
        return false;
    }
    g_database.close();
    QDir::setCurrent(program_folder());
    // Written beside the database under a name nothing has used (no log of
    // an earlier, interrupted restore lies beside it) and checked first; the
    // stale journals of the old file go before the new one takes its name.
    const QString staged = fresh_staged_restore_path(database);
    bool ok = !staged.isEmpty() && copy_database_file(chosen, staged, CopySource::File);
    // A backup of the older program or of an earlier release gets what this
    // program added to the schema before it takes the database's place. An
    // upgrade that refused it has told why: that is the restore's one box.
    bool told = false;
    if (ok) {
        const Outcome upgraded = upgrade_database_file(staged);
        ok = show_outcome(upgraded);
        told = !ok && upgraded.tells();
    }
    // The restored database tells who put it in place, when, and from which backup.
    ok = ok && write_operation_log_into(staged, QStringLiteral("系统数据恢复：") + QDir::toNativeSeparators(picked));
    // What was checked is the backup as it lay then: another program (a sync
    // tool) may have rewritten it while it was copied. The copy itself must
    // pass the full check before it takes the database's place.
    if (ok && !file_alone_passes_integrity_check(staged)) {
        ok = false;
        told = true;
        show_message(QStringLiteral("复制出来的备份没有通过完整性检查，没有恢复，数据库保持原样。\r\n\r\n"
                                    "备份文件 %1 可能在复制时被其他程序（例如同步软件）改写了。"
                                    "请等它写完（或关掉那个程序）后再恢复一次。")
                         .arg(QDir::toNativeSeparators(picked)));
    }
    if (ok && has_other_names(database)) {
        // Renamed over one name, the restore would leave the old database
        // under the others: it is written into the file itself.
        ok = write_database_into(staged, database);
    } else if (ok) {
        remove_journals(database);
        ok = replace_file(staged, database);
    }
    if (!staged.isEmpty())
        remove_with_journals(staged);
    if (ok) {
        const QString note = applied.note();
        show_message(QStringLiteral("恢复成功！") + (note.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + note));
        close_main_window();
        end_program(0);
        return true;
    }
    if (!told) {
        const QString why = file_write_fault_message(database, quint64(QFileInfo(chosen).size()));
        show_message(why.isEmpty() ? QStringLiteral("恢复文件失败，请重起后再试") : why);
    }
    give_back_database_use_lock();
    if (!g_database.open(database_file_path())) {
        close_main_window();
        end_program(0);
    }
    return false;
}

void set_print_template_check(std::function<bool(const QByteArray&)> check)
{
    template_check() = std::move(check);
}

namespace {

// The list of the templates an archive holds, beside their files: for each
// file the template (ID, name, kind) it was written from.
const QString kTemplateListName = QStringLiteral("模板清单.json");

struct ArchivedTemplate {
    QString id, name, kind, file;
};

// The archive's list of templates, unpacked into folder: nullopt when the
// archive has none (written before it carried one); an empty list when it
// cannot be read.
std::optional<QList<ArchivedTemplate>> read_template_list(const QSet<QString>& archived, const QString& folder,
                                                          bool* readable)
{
    *readable = true;
    if (!archived.contains(kTemplateListName))
        return std::nullopt;
    QFile file(QDir(folder).filePath(kTemplateListName));
    QJsonParseError parsed{};
    const QJsonDocument doc = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll(), &parsed)
                                                              : QJsonDocument();
    QList<ArchivedTemplate> list;
    if (parsed.error != QJsonParseError::NoError || !doc.isObject()) {
        *readable = false;
        return list;
    }
    for (const QJsonValue& v : doc.object().value(QStringLiteral("templates")).toArray()) {
        const QJsonObject o = v.toObject();
        list.append({o.value(QStringLiteral("id")).toString(), o.value(QStringLiteral("name")).toString(),
                     o.value(QStringLiteral("kind")).toString(), o.value(QStringLiteral("file")).toString()});
    }
    return list;
}

} // namespace

bool write_stored_templates(const QString& folder)
{
    // Each template goes under a file of its own: none overwrites another's.
    if (!give_templates_their_own_files())
        return false;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID, MC, KID, WJM, BZ from dylb order by ID")) || !QDir().mkpath(folder))
        return false;
    QJsonArray list;
    while (rs.next()) {
        const QString name = rs.text(QStringLiteral("WJM"));
        const QByteArray bytes = rs.bytes(QStringLiteral("BZ"));
        if (bytes.isEmpty() || !is_template_file_name(name))
            continue;
        QSaveFile out(QDir(folder).filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            return false;
        list.append(QJsonObject{{QStringLiteral("id"), rs.text(QStringLiteral("ID"))},
                                {QStringLiteral("name"), rs.text(QStringLiteral("MC"))},
                                {QStringLiteral("kind"), rs.text(QStringLiteral("KID"))},
                                {QStringLiteral("file"), name}});
    }
    QSaveFile out(QDir(folder).filePath(kTemplateListName));
    const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("templates"), list}}).toJson();
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit();
}

std::optional<int> store_archived_templates(const QString& archive, const QString& folder, QStringList* left_out)
{
    QStringList refused;
    QStringList entries;
    if (!list_zip_entries(archive, entries))
        return std::nullopt;
    const QSet<QString> archived(entries.begin(), entries.end());
    bool readable = true;
    const std::optional<QList<ArchivedTemplate>> listed = read_template_list(archived, folder, &readable);
    if (!readable)
        return std::nullopt;
    int stored = 0;
    const bool written = run_checked_transaction(QStringLiteral("dylb"), QStringLiteral("数据更新出错啦！"), [&] {
        stored = 0;
        refused.clear();
        if (!split_shared_template_files())
            return false;
        RecordSet rs;
        if (!rs.open(QStringLiteral("select ID, WJM, MC, KID from dylb order by ID")))
            return false;
        QList<ArchivedTemplate> rows;
        while (rs.next())
            rows.append({rs.text(0), rs.text(2), rs.text(3), rs.text(1)});
        rs.close();
        // What each row takes: with the archive's list, the file written from
        // that very template (same ID, name and kind); a file of a template
        // deleted, renamed or replaced since is named, never given to the row
        // that holds its file name now. Without a list (an older archive),
        // the file of the row's name.
        QList<std::pair<QString, ArchivedTemplate>> taken;  // row ID, the archive's file
        if (listed) {
            for (const ArchivedTemplate& a : *listed) {
                const auto own = std::find_if(rows.cbegin(), rows.cend(), [&](const ArchivedTemplate& row) {
                    return row.id == a.id && row.name == a.name && row.kind == a.kind;
                });
                if (!is_template_file_name(a.file) || !archived.contains(a.file))
                    refused << a.file + QStringLiteral("（") + a.name + QStringLiteral("）：备份中没有这个文件");
                else if (own == rows.cend())
                    refused << a.file + QStringLiteral("（") + a.name
                                   + QStringLiteral("）：备份后这个模板已删除或改名，没有给别的模板");
                else
                    taken.append({own->id, a});
            }
        } else {
            for (const ArchivedTemplate& row : rows)
                if (is_template_file_name(row.file) && archived.contains(row.file))
                    taken.append({row.id, row});
        }
        for (const auto& [id, a] : taken) {
            QFile file(QDir(folder).filePath(a.file));
            if (!file.open(QIODevice::ReadOnly))
                return false;
            const QByteArray bytes = file.readAll();
            if (bytes.isEmpty() || (template_check() && !template_check()(bytes))) {
                // Not a template the prints can read: the stored one stays.
                refused << a.file + QStringLiteral("（") + a.name + QStringLiteral("）：")
                               + (bytes.isEmpty() ? QStringLiteral("文件是空的") : QStringLiteral("文件已损坏，不是能打印的模板"));
                continue;
            }
            if (!g_database.execute(QStringLiteral("update dylb set BZ=? where ID=?"), {bytes, id}))
                return false;
            ++stored;
        }
        return true;
    });
    if (!written)
        return std::nullopt;
    if (left_out)
        *left_out = refused;
    return stored;
}

namespace {

// The print-settings archive goes with the database: the boxes of its backup
// and restore. work runs on the file the operator chose, while he still holds
// the right (checked again once the file is chosen).
void with_chosen_print_archive(const QString& right, bool saving, const QString& caption,
                               void (*work)(const QString& path))
{
    if (!check_right(right, true))
        return;
    const QString path = ask_backup_file(saving, dialog_filter(caption, QStringLiteral("dyj")));
    if (path.isEmpty())
        return;
    const FileGate gate(right);
    if (gate.passed())
        work(path);
}

void write_print_archive(const QString& path)
{
    // The archive holds the templates the prints read (stored in the
    // database), each under its file name, beside the rest of RePort.
    const QString archive = with_default_suffix(path, QStringLiteral("dyj"));
    QStringList left_out;
    if (write_stored_templates(program_path(QStringLiteral("RePort")))
        && zip_folder(program_path(QStringLiteral("RePort")), archive, nullptr, &left_out)) {
        write_operation_log(QStringLiteral("打印设置备份：") + QDir::toNativeSeparators(archive));
        // Files left in RePort under a name no archive takes back (no template
        // has it: each template's file passed that test) are said, not kept.
        show_message(QStringLiteral("备份成功!")
                     + (left_out.isEmpty() ? QString()
                                           : QStringLiteral("\r\n\r\n模板文件夹中以下文件的名称不能放进备份，没有备份：\r\n")
                                                 + left_out.join(QStringLiteral("\r\n"))));
    } else
        show_message(QStringLiteral("请关闭系统重试"), QStringLiteral("备份失败"), PromptIcon::Warning);
}

void read_print_archive(const QString& path)
{
    WaitCursor wait;
    // The default extension only completes a typed name; a file chosen as it is
    // is read as it is.
    const QString archive = QFileInfo::exists(path) ? path : with_default_suffix(path, QStringLiteral("dyj"));
    if (!unzip_into_folder(archive, program_path(QStringLiteral("RePort")))) {
        show_message(QStringLiteral("请关闭系统重试"), QStringLiteral("恢复失败"), PromptIcon::Warning);
        return;
    }
    // The prints read the stored templates: those the archive holds replace them.
    QStringList left_out;
    const std::optional<int> stored =
        store_archived_templates(archive, program_path(QStringLiteral("RePort")), &left_out);
    // The archive's files landed under their names, which other templates may
    // hold now: every template's file in RePort is written again from its row.
    if (stored)
        write_stored_templates(program_path(QStringLiteral("RePort")));
    if (!stored)
        show_message(QStringLiteral("请关闭系统重试"), QStringLiteral("恢复失败"), PromptIcon::Warning);
    else if (!left_out.isEmpty())
        show_message(QStringLiteral("恢复未完成：已恢复 %1 个模板，以下模板没有恢复，打印仍用原来的模板：\r\n").arg(*stored)
                         + left_out.join(QStringLiteral("\r\n")),
                     QStringLiteral("恢复未完成"), PromptIcon::Warning);
    else if (*stored == 0)
        show_message(QStringLiteral("恢复成功，但备份中没有打印使用的模板，打印不变。"));
    else
        show_message(QStringLiteral("恢复成功"));
}

} // namespace

void backup_print_templates()
{
    with_chosen_print_archive(QStringLiteral("1101"), true, QStringLiteral("备份文件"), write_print_archive);
}

void restore_print_templates()
{
    // The templates are replaced only for an operator who still holds the right.
    with_chosen_print_archive(QStringLiteral("1111"), false, QStringLiteral("恢复文件"), read_print_archive);
}

