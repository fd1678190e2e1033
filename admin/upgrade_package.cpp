#include "admin/upgrade_package.h"

#include "app_frame/backup_commands.h"
#include "app_frame/datetime.h"
#include "app_frame/operation_log.h"
#include "app_frame/operator_guard.h"
#include "app_frame/prompt.h"
#include "formats/zip_archive.h"
#include "storage/database.h"
#include "storage/ini_file.h"
#include "storage/instance_lock.h"
#include "storage/upgrade_journal.h"
#include "storage/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kFailedTitle = QStringLiteral("升级失败");


bool inside(const QString& root, const QString& path)
{
    return !root.isEmpty() && (path == root || path.startsWith(root + QLatin1Char('/')));
}

void fail(const QString& text)
{
    show_message(text, kFailedTitle);
}

// The part of an archive error after its colon: the entry it names.
QString named_entry(const QString& error)
{
    const int colon = error.indexOf(QStringLiteral(": "));
    return colon < 0 ? QString() : error.mid(colon + 2);
}

// The file that marks an unpack folder as the program's own, made in it
// before anything else.
const QString kUnpackMark = QStringLiteral(".korvel-unpack");
// Where the package's files go inside the unpack folder (the archive's
// scratch folder beside them then lies inside it too).
const QString kUnpackedFiles = QStringLiteral("files");

// What earlier unpacks into TEMP left: the unpack folders the program marked
// as its own (an unpack killed before its mark leaves an empty folder). A
// folder someone else keeps there under such a name stays.
void remove_earlier_unpacks(const QString& temp)
{
    const QDir folder(temp);
    for (const QString& name : folder.entryList({QStringLiteral("#updata*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir unpack(folder.filePath(name));
        if (QFileInfo(unpack.filePath(kUnpackMark)).isFile() && !QFileInfo(unpack.path()).isSymLink())
            QDir(unpack).removeRecursively();
        else
            folder.rmdir(name);
    }
}

// The unpack folder of this upgrade: the day's name, or that name and a
// number when a folder of it is there, made by this call and marked as the
// program's own. Empty when none can be made.
QString make_unpack_folder(const QString& name)
{
    for (int n = 1; n < 100; ++n) {
        const QString path = n == 1 ? name : name + QLatin1Char('_') + QString::number(n);
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        if (!QDir().mkpath(QFileInfo(path).path()) || !QDir().mkdir(path))
            return QString();
        return create_new_file(QDir(path).filePath(kUnpackMark)) ? path : QString();
    }
    return QString();
}

// Removes the unpack folder, and TEMP when the upgrade made it and it is empty.
void remove_unpack_folder(const QString& unpacked, bool temp_existed)
{
    QDir(unpacked).removeRecursively();
    if (!temp_existed)
        QDir().rmdir(QFileInfo(unpacked).path());
}

// Backs the database up and puts the unpacked files in place.
bool install_unpacked(const QString& unpacked, const QStringList& files)
{
    if (!copy_database_file(database_file_path(), upgrade_backup_path(QDateTime::currentDateTime()))) {
        fail(QStringLiteral("数据库备份失败，升级没有进行！"));
        return false;
    }
    remove_upgrade_work_files();
    if (!note_staged_upgrade_targets(files)) {
        fail(QStringLiteral("升级失败"));
        return false;
    }

    // Every file is first written beside its target; only when all are there
    // (and the journal says so) are they renamed over their targets.
    const QDir home(program_folder());
    const QString root = QFileInfo(home.absolutePath()).canonicalFilePath();
    QStringList staged;
    QStringList new_folders;  // made for the install, deepest last
    bool ok = true;
    for (const QString& name : files) {
        const QString target = QDir::cleanPath(home.absoluteFilePath(name));
        const QString parent = QFileInfo(target).path();
        QStringList missing;
        for (QString p = parent; !QFileInfo::exists(p) && p.startsWith(home.absolutePath()); p = QFileInfo(p).path())
            missing.prepend(p);
        new_folders << missing;
        ok = home.mkpath(parent) && inside(root, QFileInfo(parent).canonicalFilePath()) &&
             !QFileInfo(target).isDir() && !QFileInfo(target).isSymLink();
        // A file already of that name is not this upgrade's: it stays, and
        // the copy (which never overwrites) fails.
        const QString temporary = target + QString::fromUtf16(kStagedUpgradeSuffix);
        ok = ok && QFile::copy(QDir(unpacked).filePath(name), temporary);
        if (ok)
            staged << target;
        else
            break;
    }
    ok = ok && write_upgrade_journal(files);
    if (!ok) {
        for (const QString& target : staged)
            QFile::remove(target + QString::fromUtf16(kStagedUpgradeSuffix));
        for (auto it = new_folders.crbegin(); it != new_folders.crend(); ++it)
            QDir().rmdir(*it);
        forget_staged_upgrade_targets();
        fail(QStringLiteral("升级失败"));
        return false;
    }
    // From here the journal finishes what a failure or the end of the process
    // leaves undone, at the next start.
    QString failed;
    if (!complete_journaled_upgrade(&failed)) {
        fail(QStringLiteral("升级没有完成：%1 无法替换。\r\n\r\n请关闭程序后重新启动，余下的文件在启动时放好。")
                 .arg(failed));
        return false;
    }
    return true;
}

} // namespace

void remove_upgrade_note()
{
    const QDir folder(program_folder());
    const QString note = QString::fromUtf16(kUpgradeNoteName);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        if (name.compare(note, Qt::CaseInsensitive) == 0)
            QFile::remove(folder.filePath(name));
}

QString upgrade_unpack_folder(const QDate& day)
{
    return program_path(QStringLiteral("TEMP/#updata") + standard_datetime_text(make_datetime(day)));
}

QString upgrade_backup_path(const QDateTime& when)
{
    return dated_backup_path(QStringLiteral("系统升级前"), when);
}

namespace {

// Where an entry lands, relative to the program folder as the file system
// resolves it: the folder links already on its way are followed (a link that
// is the file itself is refused when it is installed). Empty when it lands
// outside the program folder.
QString landing_name(const QString& entry)
{
    const QString home = QFileInfo(program_folder()).canonicalFilePath();
    const QString target = QDir::cleanPath(QDir(program_folder()).absoluteFilePath(entry));
    // The deepest folder on the way that is there, resolved; the rest as spelled.
    QString existing = QFileInfo(target).path();
    QStringList rest{QFileInfo(target).fileName()};
    while (!QFileInfo(existing).exists() && existing != QFileInfo(existing).path()) {
        rest.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    if (home.isEmpty() || resolved.isEmpty())
        return QString();
    const QString landing = QDir::cleanPath(resolved + QLatin1Char('/') + rest.join(QLatin1Char('/')));
    if (!inside(home, landing) || landing == home)
        return QString();
    return QDir(home).relativeFilePath(landing);
}

} // namespace

QString upgrade_package_problem(const QString& path, QStringList* files)
{
    QStringList names;
    QString error;
    quint64 size = 0;
    if (!list_zip_entries(path, names, &error, &size)) {
        if (error.startsWith(QStringLiteral("archive too large")))
            return QStringLiteral("升级包解压后超过%1 MB：").arg(kMaxUnpackedBytes >> 20) + named_entry(error);
        if (error.startsWith(QStringLiteral("archive entry")))
            return QStringLiteral("升级包中的文件位置不安全：") + named_entry(error);
        return QStringLiteral("不是有效的升级文件。");
    }
    // The files are written twice: into the unpack folder and beside their
    // targets, and the disk keeps its margin; the message names all of it.
    if (!disk_can_hold(program_folder(), 2 * size)) {
        const quint64 needed = 2 * size + kFreeSpaceMargin;
        return QStringLiteral("磁盘空间不足：升级包解压后需要%1 MB。").arg((needed + (quint64(1) << 20) - 1) >> 20);
    }
    QStringList plain;
    for (const QString& name : names) {
        // The rules hold for the entry as spelled and for the file it lands
        // on through folder links already in the program folder.
        const QString landing = landing_name(name);
        if (landing.isEmpty())
            return QStringLiteral("升级包中的文件位置不安全：") + name;
        const QStringList spellings{name, landing};
        const auto any = [&](bool (*rule)(const QString&)) {
            return std::any_of(spellings.begin(), spellings.end(), rule);
        };
        // By name, and by the file it reaches: the database may be a link
        // to a file of the program folder under another name.
        if (any(is_shop_data_name) || lands_on_shop_data(name))
            return QStringLiteral("升级包不能替换数据库或sys.ini：") + name;
        if (any(is_program_run_name) || lands_on_program_lock(name))
            return QStringLiteral("升级包不能替换本程序运行时使用的文件：") + name;
        if (any(is_program_backup_name))
            return QStringLiteral("升级包不能替换本程序的备份：") + name;
        if (!name.endsWith(QLatin1Char('/')))
            plain << name;
    }
    if (files)
        *files = plain;
    return QString();
}

bool run_upgrade(const QString& package_path)
{
    if (package_path.isEmpty() || !QFileInfo(package_path).isFile()) {
        show_message(QStringLiteral("没有找到升级文件！"));
        return false;
    }
    QStringList files;
    const QString problem = upgrade_package_problem(package_path, &files);
    if (!problem.isEmpty()) {
        fail(QStringLiteral("文件错误！\r\n\r\n") + problem);
        return false;
    }

    // The operator must still hold the right to install, now that the package
    // is known; refused, nothing is unpacked or installed.
    const FileGate gate(QStringLiteral("1181"));
    if (!gate.passed())
        return false;
    // The unpack folder goes whatever happens: the files that matter are in place.
    const QString day_folder = upgrade_unpack_folder(QDate::currentDate());
    const QString temp = QFileInfo(day_folder).path();
    const bool temp_existed = QFileInfo::exists(temp);
    remove_earlier_unpacks(temp);
    const QString unpacked = make_unpack_folder(day_folder);
    if (unpacked.isEmpty()) {
        if (!temp_existed)
            QDir().rmdir(temp);
        fail(QStringLiteral("文件错误！\r\n\r\n无法建立解压文件夹：") + QDir::toNativeSeparators(day_folder));
        return false;
    }
    const QString files_folder = QDir(unpacked).filePath(kUnpackedFiles);
    QString error;
    if (!unzip_into_folder(package_path, files_folder, &error)) {
        remove_unpack_folder(unpacked, temp_existed);
        fail(QStringLiteral("文件错误！\r\n\r\n升级包中的文件无法解压：") + named_entry(error));
        return false;
    }
    const bool installed = install_unpacked(files_folder, files);
    remove_unpack_folder(unpacked, temp_existed);
    if (installed)
        write_operation_log(QStringLiteral("系统升级：") + QDir::toNativeSeparators(package_path));
    return installed;
}
