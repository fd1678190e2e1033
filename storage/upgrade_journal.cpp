#include "storage/upgrade_journal.h"

#include "storage/database.h"
#include "storage/ini_file.h"
#include "storage/instance_lock.h"
#include "storage/program_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <unistd.h>

#include <algorithm>

namespace {

const QString kJournalName = QStringLiteral("upgrade.journal");
// The journal's own form: this start line, one line per target, and the end
// line with the SHA-256 of every line before it. A file in any other form (an
// earlier form, another tool's) is not acted on.
const QByteArray kJournalStart = "KORVEL-UPGRADE 2";
const QByteArray kJournalEnd = "END ";
const QString kTitle = QStringLiteral("系统升级");

QString staged_suffix()
{
    return QString::fromUtf16(kStagedUpgradeSuffix);
}

QByteArray end_line(const QByteArray& lines_before)
{
    return kJournalEnd + QCryptographicHash::hash(lines_before, QCryptographicHash::Sha256).toHex();
}

// The path as the file system resolves it: the deepest part of it that is
// there with every link followed, the rest as spelled.
QString resolved_landing(const QString& path)
{
    QString existing = QDir::cleanPath(path);
    QStringList rest;
    while (!QFileInfo::exists(existing) && existing != QFileInfo(existing).path()) {
        rest.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    if (resolved.isEmpty())
        return QDir::cleanPath(path);
    return rest.isEmpty() ? resolved : QDir::cleanPath(resolved + QLatin1Char('/') + rest.join(QLatin1Char('/')));
}

// The name lands on one of the files, each resolved (whatever the case).
bool lands_on_any(const QString& name, const QStringList& files)
{
    const QString landing = resolved_landing(QDir(program_folder()).absoluteFilePath(name));
    return std::any_of(files.begin(), files.end(), [&](const QString& file) {
        return landing.compare(resolved_landing(file), Qt::CaseInsensitive) == 0;
    });
}

// The journal's text is in the program's own form (start line, targets, end
// line whose digest matches) and names only files an upgrade may place.
// The list of targets an upgrade is about to stage, in the journal's form:
// the mark that staged files of those names are the program's own.
// Its own start line: it never passes for a journal.
const QString kStagedListName = kJournalName + QStringLiteral(".staged");
const QByteArray kStagedListStart = "KORVEL-UPGRADE-STAGED 1";

enum class JournalRead { Ours, NotOurs, Unreadable };
JournalRead read_target_list(const QString& path, const QByteArray& start, QStringList* targets)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return JournalRead::Unreadable;
    const QByteArray text = file.readAll();
    const qsizetype end = text.lastIndexOf('\n', text.size() - 2);
    if (!text.endsWith('\n') || end < 0 || !text.startsWith(start + '\n')
        || text.mid(end + 1).chopped(1) != end_line(text.left(end + 1)))
        return JournalRead::NotOurs;
    const QList<QByteArray> lines = text.left(end).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString name = QString::fromUtf8(lines[i]);
        if (!is_safe_entry_name(name) || never_upgraded_name(name) || lands_on_shop_data(name)
            || lands_on_program_lock(name))
            return JournalRead::NotOurs;
        *targets << name;
    }
    return JournalRead::Ours;
}

JournalRead read_journal(QStringList* targets)
{
    return read_target_list(upgrade_journal_path(), kJournalStart, targets);
}

// Writes the list of targets at path in the journal's form: it and what was
// written before it reach the disk before it counts.
bool write_target_list(const QString& path, const QByteArray& start, const QStringList& targets)
{
    QByteArray text = start + '\n';
    for (const QString& name : targets)
        text += name.toUtf8() + '\n';
    text += end_line(text) + '\n';
    const QString partial = path + QStringLiteral(".part");
    // The staged files, however many, first.
    sync_folder(program_folder(), true);
    QFile file(partial);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size() && file.flush()
              && ::fsync(file.handle()) == 0;
    file.close();
    ok = ok && replace_file(partial, path);
    if (!ok) {
        QFile::remove(partial);
        return false;
    }
    sync_folder(program_folder());
    return true;
}

} // namespace

QString upgrade_journal_path()
{
    return program_path(kJournalName);
}

bool is_upgrade_work_name(const QString& name)
{
    const QString plain = QDir::cleanPath(name).toLower();
    return plain.startsWith(kJournalName) || plain.endsWith(staged_suffix());
}

bool is_shop_data_name(const QString& name)
{
    const QString plain = QDir::cleanPath(name).toLower();
    return plain.startsWith(QStringLiteral("qz_data.wdb")) || plain == QStringLiteral("sys.ini");
}

bool is_program_run_name(const QString& name)
{
    return is_program_lock_name(name) || is_upgrade_work_name(name);
}

bool never_upgraded_name(const QString& name)
{
    return is_shop_data_name(name) || is_program_run_name(name);
}

bool lands_on_shop_data(const QString& name)
{
    QStringList files{program_path(QStringLiteral("sys.ini"))};
    // The link's own name and the file it leads to, each with its logs.
    for (const QString& database : {database_file_path(), resolved_database_path()})
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            files << database + QLatin1String(suffix);
    return lands_on_any(name, files);
}

bool lands_on_program_lock(const QString& name)
{
    return lands_on_any(name, {instance_lock_path(), database_use_lock_path(), database_start_lock_path()});
}

bool write_upgrade_journal(const QStringList& targets)
{
    return write_target_list(upgrade_journal_path(), kJournalStart, targets);
}

bool note_staged_upgrade_targets(const QStringList& targets)
{
    return write_target_list(program_path(kStagedListName), kStagedListStart, targets);
}

bool complete_journaled_upgrade(QString* failed)
{
    QStringList targets;
    if (read_journal(&targets) != JournalRead::Ours) {
        if (failed)
            *failed = kJournalName;
        return false;
    }
    const QDir home(program_folder());
    QSet<QString> folders;
    for (const QString& name : targets) {
        const QString target = home.filePath(name);
        const QFileInfo staged(target + staged_suffix());
        // A staged file that is gone was renamed before: the renames go in the
        // journal's order, and none is staged without its target in the list.
        const bool in_place = staged.exists() || staged.isSymLink() ? replace_file(staged.filePath(), target)
                                                                    : QFileInfo::exists(target);
        if (!in_place) {
            if (failed)
                *failed = name;
            return false;
        }
        folders << QFileInfo(target).path();
    }
    for (const QString& folder : folders)
        sync_folder(folder);
    if (!write_ini(home.filePath(QString::fromUtf16(kUpgradeNoteName)), QStringLiteral("升级"), QStringLiteral("sybz"),
                   QStringLiteral("1"))) {
        if (failed)
            *failed = QString::fromUtf16(kUpgradeNoteName);
        return false;
    }
    QFile::remove(upgrade_journal_path());
    QFile::remove(program_path(kStagedListName));
    sync_folder(home.path());
    return true;
}

void forget_staged_upgrade_targets()
{
    QFile::remove(program_path(kStagedListName));
    QFile::remove(program_path(kStagedListName) + QStringLiteral(".part"));
}

void remove_upgrade_work_files()
{
    // Staged files go by the names the program's own lists give them; a
    // file that only ends like one is someone else's.
    QStringList targets;
    const std::pair<QString, QByteArray> lists[] = {{program_path(kStagedListName), kStagedListStart},
                                                    {upgrade_journal_path(), kJournalStart}};
    for (const auto& [list, start] : lists) {
        QStringList named;
        if (read_target_list(list, start, &named) == JournalRead::Ours)
            targets << named;
    }
    const QDir home(program_folder());
    for (const QString& name : targets)
        QFile::remove(home.filePath(name) + staged_suffix());
    QFile::remove(upgrade_journal_path());
    QFile::remove(upgrade_journal_path() + QStringLiteral(".part"));
    forget_staged_upgrade_targets();
}

Outcome complete_interrupted_upgrade()
{
    const QString journal = upgrade_journal_path();
    if (!QFileInfo::exists(journal) && !QFileInfo(journal).isSymLink())
        return done_outcome();
    QString failed;
    Outcome o;
    o.title = kTitle;
    QStringList targets;
    if (read_journal(&targets) == JournalRead::NotOurs) {
        // Not written by the program: nothing is put in place after it.
        const QString aside = move_file_aside(journal, aside_stamp());
        o.kind = aside.isEmpty() ? OutcomeKind::Refused : OutcomeKind::UndoneCopiedAside;
        o.file = journal;
        o.tone = OutcomeTone::Warning;
        o.text = QStringLiteral("程序文件夹里的 %1 不是本程序的升级写下的，没有按它替换任何文件。").arg(kJournalName)
                 + (aside.isEmpty() ? QStringLiteral("\r\n\r\n它无法移开，请把它移走后再启动程序。")
                                    : QStringLiteral("\r\n\r\n它已改名移开：\r\n\r\n")
                                          + QDir::toNativeSeparators(aside));
        if (!aside.isEmpty())
            o.copies << aside;
        return o;
    }
    if (complete_journaled_upgrade(&failed)) {
        o.text = QStringLiteral("上次系统升级在放置新文件时中断，余下的文件现已放好，升级已完成。\r\n\r\n"
                                "请重新启动程序！");
        o.tone = OutcomeTone::Information;
        return o;
    }
    o.kind = OutcomeKind::Failed;
    o.file = failed;
    o.text = QStringLiteral("上次系统升级没有完成，程序文件新旧混杂（%1 无法放好）。\r\n\r\n"
                            "请重新安装升级包！")
                 .arg(failed);
    o.tone = OutcomeTone::Warning;
    return o;
}
