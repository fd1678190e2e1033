#include "storage/upgrade_journal.h"

#include "storage/ini_file.h"
#include "storage/program_folder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <unistd.h>

namespace {

const QString kJournalName = QStringLiteral("upgrade.journal");
const QByteArray kJournalStart = "KORVEL-UPGRADE 1";
const QByteArray kJournalEnd = "END";
const QString kTitle = QStringLiteral("系统升级");

QString staged_suffix()
{
    return QString::fromUtf16(kStagedUpgradeSuffix);
}

// The targets the journal lists; false when it cannot be read whole or names a
// file outside the program folder.
bool read_journal(QStringList* targets)
{
    QFile file(upgrade_journal_path());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 3 || lines.first() != kJournalStart || !lines.last().isEmpty()
        || lines[lines.size() - 2] != kJournalEnd)
        return false;
    for (qsizetype i = 1; i + 2 < lines.size(); ++i) {
        const QString name = QString::fromUtf8(lines[i]);
        if (!is_safe_entry_name(name))
            return false;
        *targets << name;
    }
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

bool write_upgrade_journal(const QStringList& targets)
{
    QByteArray text = kJournalStart + '\n';
    for (const QString& name : targets)
        text += name.toUtf8() + '\n';
    text += kJournalEnd + '\n';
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
    if (!read_journal(&targets)) {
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
    if (!QFileInfo::exists(upgrade_journal_path()))
        return done_outcome();
    QString failed;
    Outcome o;
    o.title = kTitle;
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
