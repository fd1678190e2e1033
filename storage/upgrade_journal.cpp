#include "storage/upgrade_journal.h"

#include "storage/ini_file.h"
#include "storage/instance_lock.h"
#include "storage/program_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <unistd.h>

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

// The journal's text is in the program's own form (start line, targets, end
// line whose digest matches) and names only files an upgrade may place.
enum class JournalRead { Ours, NotOurs, Unreadable };
JournalRead read_journal(QStringList* targets)
{
    QFile file(upgrade_journal_path());
    if (!file.open(QIODevice::ReadOnly))
        return JournalRead::Unreadable;
    const QByteArray text = file.readAll();
    const qsizetype end = text.lastIndexOf('\n', text.size() - 2);
    if (!text.endsWith('\n') || end < 0 || !text.startsWith(kJournalStart + '\n')
        || text.mid(end + 1).chopped(1) != end_line(text.left(end + 1)))
        return JournalRead::NotOurs;
    const QList<QByteArray> lines = text.left(end).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString name = QString::fromUtf8(lines[i]);
        if (!is_safe_entry_name(name) || never_upgraded_name(name))
            return JournalRead::NotOurs;
        *targets << name;
    }
    return JournalRead::Ours;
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

bool write_upgrade_journal(const QStringList& targets)
{
    QByteArray text = kJournalStart + '\n';
    for (const QString& name : targets)
        text += name.toUtf8() + '\n';
    text += end_line(text) + '\n';
    const QString journal = upgrade_journal_path();
    const QString partial = journal + QStringLiteral(".part");
    // The staged files, however many, first.
    sync_folder(program_folder(), true);
    QFile file(partial);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size() && file.flush()
              && ::fsync(file.handle()) == 0;
    file.close();
    ok = ok && replace_file(partial, journal);
    if (!ok) {
        QFile::remove(partial);
        return false;
    }
    sync_folder(program_folder());
    return true;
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
    sync_folder(home.path());
    return true;
}

void remove_upgrade_work_files()
{
    QFile::remove(upgrade_journal_path());
    QFile::remove(upgrade_journal_path() + QStringLiteral(".part"));
    QDirIterator it(program_folder(), {QLatin1Char('*') + staged_suffix()}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::remove(it.next());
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
