/*
 * Exercises the upgrade path: the upgrade window, the package check behind upgrade_package_problem
 * and run_upgrade, installation, and recovery at start from the journal an interrupted rename step
 * leaves. Packages are built with minizip by write_package, or by a Python script that forges the
 * declared sizes. Each refusal expects one prompt titled 升级失败 that starts with 文件错误！ and gives the
 * reason, and a program folder byte-identical to its snapshot. The fixture swaps the end-program
 * handler so an install records its exit code in ended instead of ending the process, and seeds an
 * old updater, a report template and sys.ini. A good install leaves one 系统升级前 backup of the
 * database, sets sybz in UpdateMsg.ini, and leaves no staged file or journal.
 */
#include "admin/tests/appliance_fixture.h"
#include "admin/upgrade_package.h"
#include "admin/upgrade_window.h"
#include "app_frame/backup_commands.h"
#include "app_frame/login_window.h"
#include "app_frame/operation_log.h"
#include "app_frame/operator_guard.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"
#include "app_frame/tests/support/test_support.h"
#include "formats/zip_archive.h"
#include "storage/backup.h"
#include "storage/codec.h"
#include "storage/database.h"
#include "storage/ini_file.h"
#include "storage/instance_lock.h"
#include "storage/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <minizip/zip.h>

#include <functional>
#include <optional>

namespace {

// An archive of (name, content) entries; a name ending in "@" is stored as a link.
void write_package(const QString& path, const QList<std::pair<QString, QByteArray>>& entries)
{
    // APPEND_STATUS_CREATE starts a new archive at path.
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    // Entries are taken by value so the name can be chopped.
    for (auto [name, content] : entries) {
        zip_fileinfo zi{};
        if (name.endsWith(QLatin1Char('@'))) {
            name.chop(1);
            // The high 16 bits of the external attributes carry a Unix mode; 0120777 is the link
            // type with all permissions, so the entry's content is read as the link target.
            zi.external_fa = 0120777ul << 16;
        }
        const QByteArray n = to_gbk(name);  // names without the UTF-8 flag are GBK
        // Each entry is deflated at level 6.
        ASSERT_EQ(zipOpenNewFileInZip(zf, n.constData(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zf, content.constData(), content.size()), ZIP_OK);
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
}

class UpgradeTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        // The handler only records the exit code; the old handler is kept so TearDown can restore
        // it.
        previous_ = set_end_program_handler([this](int code) { ended = code; });
        write_file(home_path(QStringLiteral("update.exe")), "old updater");
        write_file(home_path(QStringLiteral("RePort/repair.frf")), "old template");
        // sys.ini is seeded so the tests can show that no package changes it.
        write_file(home_path(QStringLiteral("sys.ini")), "[设置]\r\n高度=300\r\n");
        package = QDir(outside_.path()).filePath(QStringLiteral("v11.nnp"));
    }
    void TearDown() override
    {
        set_end_program_handler(previous_);
        KorvelTest::TearDown();
    }

    // Every file of the program folder (but the database and the unpack folders)
    // with its content.
    QMap<QString, QByteArray> program_files() const
    {
        QMap<QString, QByteArray> files;
        // Hidden is included so files whose names start with a dot count as program files too.
        QDirIterator it(home_path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        const QDir home(home_path());
        while (it.hasNext()) {
            const QString path = it.next();
            // The locks the copy running takes (its login window may have
            // connected meanwhile) are no program files.
            const QString name = home.relativeFilePath(path);
            // Names ending in .wdb (the database and its backups) and the TEMP unpack area are
            // left out, since an upgrade changes them by design.
            if (!path.endsWith(QLatin1String(".wdb")) && !name.startsWith(QLatin1String("TEMP/"))
                && !is_program_lock_name(name))
                files.insert(name, read_file(path));
        }
        return files;
    }
    QStringList backups() const
    {
        // Backups taken before an upgrade lie at the top of the program folder under this prefix.
        return QDir(home_path()).entryList({QStringLiteral("系统升级前*.wdb")}, QDir::Files);
    }

    // The package lives outside the program folder, so it is not itself one of the program files
    // compared.
    QTemporaryDir outside_;
    QString package;
    // Stays empty until the program asks to end; then holds the exit code.
    std::optional<int> ended;
    EndProgramHandler previous_;
};

TEST_F(UpgradeTest, the_window_shows_the_version_and_chooses_the_local_package)
{
    UpgradeWindow w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("系统升级"));
    EXPECT_EQ(w.version_box()->text(), QStringLiteral("10.1.10.1118"));
    EXPECT_EQ(w.date_box()->text(), QStringLiteral("2026-12-1"));
    // The address box shows the stored value of option 9997_92.
    EXPECT_EQ(w.address_box()->text(), value_of(QStringLiteral("select SZ from sysinfo where BH='9997_92'")));
    EXPECT_TRUE(w.local_option()->isChecked());
    EXPECT_TRUE(w.browse_button()->isEnabled());
    // Choosing the download option disables browsing for a local file.
    w.download_option()->setChecked(true);
    EXPECT_FALSE(w.browse_button()->isEnabled());
    // These object names must exist on the window.
    for (const char* name : {"编辑框1", "编辑框2", "编辑框3", "编辑框4", "单选框1", "单选框2"})
        EXPECT_NE(w.findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;

    // With the download option 立即升级 only removes the old note.
    write_file(home_path(QStringLiteral("updatemsg.INI")), "[升级]\r\nsybz=1\r\n");
    w.start_upgrade();
    EXPECT_FALSE(QFile::exists(home_path(QStringLiteral("updatemsg.INI"))));
    // No prompt is shown in the download case.
    EXPECT_TRUE(prompts->shown.empty());

    w.local_option()->setChecked(true);
    // Queues the path the file dialog will return.
    prompts->accept(package);
    w.browse_package();
    EXPECT_EQ(prompts->shown.back().filter, QStringLiteral("升级文件(*.nnp)"));
    EXPECT_EQ(w.path_box()->text(), package);
    w.start_upgrade();  // no file there
    EXPECT_EQ(prompts->last_text(), QStringLiteral("没有找到升级文件！"));
    // A missing file does not end the program.
    EXPECT_FALSE(ended);
}

TEST_F(UpgradeTest, unsafe_or_damaged_packages_are_refused_and_write_nothing)
{
    const QMap<QString, QByteArray> before = program_files();
    // One bad entry per package: a parent step, an absolute path, a backslash, a drive prefix, a
    // link, the database name, its journal in capitals, and sys.ini in other case.
    const QList<QList<std::pair<QString, QByteArray>>> packages = {
        {{QStringLiteral("update.exe"), "new"}, {QStringLiteral("../x"), "evil"}},
        {{QStringLiteral("/etc/x"), "evil"}},
        {{QStringLiteral("a\\b"), "evil"}},
        {{QStringLiteral("C:x"), "evil"}},
        {{QStringLiteral("update.exe"), "new"}, {QStringLiteral("link@"), "/etc/passwd"}},
        {{QStringLiteral("update.exe"), "new"}, {QStringLiteral("qz_data.wdb"), "not a database"}},
        {{QStringLiteral("QZ_DATA.WDB-journal"), "junk"}},
        {{QStringLiteral("Sys.ini"), "[设置]"}},
    };
    for (const auto& entries : packages) {
        QFile::remove(package);
        write_package(package, entries);
        // The message names the entry that makes the package fail.
        EXPECT_FALSE(run_upgrade(package)) << entries.back().first.toStdString();
        ASSERT_FALSE(prompts->shown.empty());
        EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("文件错误！"))) << prompts->last_text().toStdString();
        EXPECT_EQ(prompts->shown.back().title, QStringLiteral("升级失败"));
    }
    // 300 bytes that are no archive at all.
    write_file(package, QByteArray(300, 'x'));  // no archive at all
    EXPECT_FALSE(run_upgrade(package));
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("文件错误！")));

    // No refused package may have written, backed up, unpacked or escaped the folder.
    EXPECT_EQ(program_files(), before);
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_FALSE(QDir(home_path(QStringLiteral("TEMP"))).exists());
    EXPECT_FALSE(QFile::exists(home_path(QStringLiteral("x"))));
}

// Every file and folder under root with its content (folders as "/").
QMap<QString, QByteArray> snapshot(const QString& root)
{
    QMap<QString, QByteArray> all;
    const QDir dir(root);
    // System makes links, including broken ones, part of the listing, so a link left behind would
    // change the snapshot.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Folders are recorded as "/" so an added empty folder also changes the snapshot.
        all.insert(dir.relativeFilePath(path), QFileInfo(path).isDir() ? QByteArray("/") : read_file(path));
    }
    return all;
}

// A package written by Python's zipfile: one entry of size bytes of zeros whose
// declared size (local header and central directory) is then set to declared.
void write_python_package(const QString& path, const QString& name, qint64 size, qint64 declared)
{
    // The script writes one deflated entry of zeros, then overwrites its uncompressed size: offset
    // 22 of the local header, and offset 24 of the central entry found by its signature.
    const QString script = QStringLiteral(R"(
import struct, sys, zipfile
path, name, size, declared = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr(name, bytes(size))
data = bytearray(open(path, 'rb').read())
struct.pack_into('<I', data, 22, declared)
central = data.find(b'PK\x01\x02')
struct.pack_into('<I', data, central + 24, declared)
open(path, 'wb').write(data)
)");
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path, name, QString::number(size),
                                             QString::number(declared)});
    // Needs python3 on the path; one minute is allowed.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

TEST_F(UpgradeTest, hostile_packages_are_refused_with_the_reason_and_leave_the_folder_byte_identical)
{
    const QString good = QDir(outside_.path()).filePath(QStringLiteral("good.nnp"));
    QByteArray noise;  // does not deflate: the damage below lands in its data
    // A fixed recurrence keeping the top byte gives 40000 bytes that are the same on every run and
    // do not compress.
    for (quint32 x = 1; noise.size() < 40000;)
        noise.append(char((x = x * 1103515245u + 12345u) >> 24));
    write_package(good, {{QStringLiteral("update.exe"), noise}, {QStringLiteral("a.dll"), "dll"}});
    struct Case {
        QString label;
        std::function<void()> make;
        QString reason;
    };
    // Each maker writes a harmless update.exe plus the named entry, so any refusal comes from that
    // second entry.
    const auto entries = [this](const QString& name) {
        return [this, name] { write_package(package, {{QStringLiteral("update.exe"), "new"}, {name, "evil"}}); };
    };
    // Names with ./, .// or an empty or . part are refused as unsafe, even when they resolve to an
    // allowed place.
    const QString unsafe = QStringLiteral("升级包中的文件位置不安全：");
    QList<Case> cases = {
        {QStringLiteral("./qz_data.wdb"), entries(QStringLiteral("./qz_data.wdb")), unsafe + QStringLiteral("./qz_data.wdb")},
        {QStringLiteral(".//qz_data.wdb"), entries(QStringLiteral(".//qz_data.wdb")), unsafe + QStringLiteral(".//qz_data.wdb")},
        {QStringLiteral("./sys.ini"), entries(QStringLiteral("./sys.ini")), unsafe + QStringLiteral("./sys.ini")},
        {QStringLiteral(".//sys.ini"), entries(QStringLiteral(".//sys.ini")), unsafe + QStringLiteral(".//sys.ini")},
        {QStringLiteral("a/./b"), entries(QStringLiteral("a/./b")), unsafe + QStringLiteral("a/./b")},
        {QStringLiteral("a//b"), entries(QStringLiteral("a//b")), unsafe + QStringLiteral("a//b")},
        {QStringLiteral("QZ_DATA.WDB"), entries(QStringLiteral("QZ_DATA.WDB")),
         QStringLiteral("升级包不能替换数据库或sys.ini：QZ_DATA.WDB")},
        {QStringLiteral("Qz_Data.wdb-wal"), entries(QStringLiteral("Qz_Data.wdb-wal")),
         QStringLiteral("升级包不能替换数据库或sys.ini：Qz_Data.wdb-wal")},
        {QStringLiteral("SYS.INI/"), entries(QStringLiteral("SYS.INI/")),
         QStringLiteral("升级包不能替换数据库或sys.ini：SYS.INI/")},
        {QStringLiteral("declared 3 GiB"),
         [this] { write_python_package(package, QStringLiteral("big.dll"), 1 << 16, qint64(3) << 30); },
         QStringLiteral("升级包解压后超过1024 MB：big.dll")},
        {QStringLiteral("header says 1000 bytes, holds 4 MiB of zeros"),
         [this] { write_python_package(package, QStringLiteral("zeros.dll"), 4 << 20, 1000); },
         QStringLiteral("升级包中的文件无法解压：zeros.dll")},
        {QStringLiteral("truncated"),
         [this, &good] {
             // Half an archive loses the central directory, so it is not read as a package at all.
             QByteArray data = read_file(good);
             write_file(package, data.left(data.size() / 2));
         },
         QStringLiteral("不是有效的升级文件。")},
        {QStringLiteral("damaged data"),
         [this, &good] {
             QByteArray data = read_file(good);
             // Flipping bytes 100 to 400 lands in update.exe's stored data, which comes first, so
             // its unpack fails.
             for (int i = 100; i < 400; ++i)
                 data[i] = char(data[i] ^ 0x5A);
             write_file(package, data);
         },
         QStringLiteral("升级包中的文件无法解压：update.exe")},
    };
    // Files the running program holds locks on, or writes itself, whatever
    // the case of the name; the locks of other computers' copies too.
    ASSERT_TRUE(hold_database_use_lock());
    ASSERT_TRUE(hold_instance_lock());
    const QString own_lock = QFileInfo(instance_lock_path()).fileName();
    const QString in_use = QStringLiteral("升级包不能替换本程序运行时使用的文件：");
    // Covers the use lock in two cases, this copy's lock in both, another computer's lock, the
    // journal and a staged file.
    for (const QString& name : {QStringLiteral("qz_data.lck"), QStringLiteral("QZ_Data.LCK"), own_lock,
                                own_lock.toUpper(), QStringLiteral("korvel.lock"),
                                instance_lock_name(QStringLiteral("front-desk")), QStringLiteral("upgrade.journal"),
                                QStringLiteral("RePort/repair.frf.upgrade-new")})
        cases.append({name, entries(name), in_use + name});
    const QMap<QString, QByteArray> before = snapshot(home_path());
    ASSERT_TRUE(before.contains(QStringLiteral("qz_data.lck")) && before.contains(own_lock));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        QFile::remove(package);
        c.make();
        // Cleared per case so each refusal shows exactly one prompt.
        prompts->shown.clear();
        EXPECT_FALSE(run_upgrade(package));
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_EQ(prompts->last_text(), QStringLiteral("文件错误！\r\n\r\n") + c.reason);
        EXPECT_EQ(prompts->shown.back().title, QStringLiteral("升级失败"));
        EXPECT_EQ(snapshot(home_path()), before);
        EXPECT_FALSE(ended);
    }
    // The database must survive every refused package.
    EXPECT_EQ(value_of(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    release_instance_lock();

    // The room on the disk is asked of the folder, or of its nearest parent.
    EXPECT_TRUE(disk_can_hold(home_path(QStringLiteral("TEMP/#updata/x")), 1 << 20));
    EXPECT_FALSE(disk_can_hold(home_path(), quint64(1) << 60));
}

// A package made by zipping another shop's folder carries its backups: none
// may replace the shop's own, in whatever folder or case the package names them.
TEST_F(UpgradeTest, a_package_carrying_backup_names_is_refused_and_the_folder_stays_byte_identical)
{
    // Index 16 and the bf key of the config file each name a backup folder, seeded with the dated
    // files.
    g_settings[16] = home_path(QStringLiteral("退出备份"));
    write_ini(g_config_path, QStringLiteral("设置"), QStringLiteral("bf"), home_path(QStringLiteral("bf")));
    const QString exit_backup = QStringLiteral("退出备份/_2026年3月5日obrn.wak");
    const QStringList backups = {QStringLiteral("数据库升级前20260305_093000.wdb"), QStringLiteral("系统升级前20260305_093000.wdb"),
                                 QStringLiteral("系统重建前20260305_093000.wdb"), exit_backup,
                                 QStringLiteral("backup/周一.wak"), QStringLiteral("bf/any.txt")};
    for (const QString& name : backups)
        write_file(home_path(name), "the shop's backup " + name.toUtf8());
    const QMap<QString, QByteArray> before = snapshot(home_path());
    // Refused: dated names, even with another date; any file in a backup folder, in any case; .wak
    // files anywhere; and a file named like a backup plus a suffix.
    const QStringList carried = {QStringLiteral("数据库升级前20260305_093000.wdb"), QStringLiteral("系统升级前20260305_093000.wdb"),
                                 QStringLiteral("系统重建前20990101_000000.wdb"), exit_backup, QStringLiteral("退出备份/new.txt"),
                                 QStringLiteral("BACKUP/周一.WAK"), QStringLiteral("backup/readme.txt"),
                                 QStringLiteral("bf/any.txt"), QStringLiteral("other/x.wak"),
                                 QStringLiteral("backup/周一.wak.part")};
    for (const QString& name : carried) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(package);
        write_package(package, {{QStringLiteral("update.exe"), "new"}, {name, "12 bytes....."}});
        prompts->shown.clear();
        EXPECT_FALSE(run_upgrade(package));
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_EQ(prompts->last_text(), QStringLiteral("文件错误！\r\n\r\n升级包不能替换本程序的备份：") + name);
        EXPECT_EQ(snapshot(home_path()), before);
    }
    // Names that only look alike are program files as any other.
    for (const QString& name : {QStringLiteral("RePort/数据库升级前.frf"), QStringLiteral("backup.dll"), QStringLiteral("wak.txt")})
        EXPECT_FALSE(is_program_backup_name(name)) << name.toStdString();
    EXPECT_FALSE(ended);
}

// The backup rule holds for the file an entry lands on: an entry through a
// folder link already in the program folder reaches a dated backup, the
// database or a backup folder under another spelling, and is refused.
TEST_F(UpgradeTest, an_entry_through_a_folder_link_onto_a_protected_file_is_refused)
{
    const QString dated = QStringLiteral("数据库升级前20260305_093000.wdb");
    write_file(home_path(dated), "the shop's backup");
    write_file(home_path(QStringLiteral("backup/周一.wak")), "monday");
    // lnk points back at the program folder, docs at the backup folder, and away outside.
    ASSERT_TRUE(QFile::link(home_path(), home_path(QStringLiteral("lnk"))));
    ASSERT_TRUE(QFile::link(home_path(QStringLiteral("backup")), home_path(QStringLiteral("docs"))));
    ASSERT_TRUE(QFile::link(outside_.path(), home_path(QStringLiteral("away"))));
    const QMap<QString, QByteArray> before = snapshot(home_path());
    const QString backup_rule = QStringLiteral("升级包不能替换本程序的备份：");
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("lnk/") + dated, backup_rule},
        {QStringLiteral("LNK/../lnk/") + dated, QStringLiteral("升级包中的文件位置不安全：")},
        {QStringLiteral("docs/readme.txt"), backup_rule},
        {QStringLiteral("lnk/lnk/系统重建前20990101_000000.wdb"), backup_rule},
        {QStringLiteral("lnk/qz_data.wdb"), QStringLiteral("升级包不能替换数据库或sys.ini：")},
        {QStringLiteral("lnk/SYS.INI"), QStringLiteral("升级包不能替换数据库或sys.ini：")},
        {QStringLiteral("away/a.dll"), QStringLiteral("升级包中的文件位置不安全：")},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(package);
        write_package(package, {{QStringLiteral("update.exe"), "new"}, {name, "package bytes"}});
        prompts->shown.clear();
        EXPECT_FALSE(run_upgrade(package));
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_EQ(prompts->last_text(), QStringLiteral("文件错误！\r\n\r\n") + reason + name);
        EXPECT_EQ(snapshot(home_path()), before);
        // The dated backup keeps its content and no upgrade backup was made.
        EXPECT_EQ(read_file(home_path(dated)), "the shop's backup");
        EXPECT_TRUE(backups().isEmpty());
    }
    // A link to an ordinary folder of the program is a way in as any other.
    ASSERT_TRUE(QFile::link(home_path(QStringLiteral("RePort")), home_path(QStringLiteral("templates"))));
    // The package still on disk is the away/a.dll case, which stays refused; a package through a
    // link to an ordinary folder passes.
    EXPECT_EQ(upgrade_package_problem(package), QStringLiteral("升级包中的文件位置不安全：") + cases[6].first);
    write_package(package, {{QStringLiteral("templates/new.frf"), "new"}});
    EXPECT_EQ(upgrade_package_problem(package), QString());
    EXPECT_FALSE(ended);
}

// The database is a link to a file inside the program folder under another
// name: a package entry or a journal line naming that file (or its log, or a
// lock beside it) reaches the shop's data all the same, and is refused.
TEST_F(UpgradeTest, a_package_or_journal_reaching_the_database_through_its_link_is_refused)
{
    // Closes the database so its file can be moved and replaced by a link.
    g_database.close();
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("data"))));
    ASSERT_TRUE(QFile::rename(database_file_path(), home_path(QStringLiteral("data/shop.wdb"))));
    ASSERT_TRUE(QFile::link(home_path(QStringLiteral("data/shop.wdb")), database_file_path()));
    const QByteArray shop = read_file(home_path(QStringLiteral("data/shop.wdb")));
    const QString data_rule = QStringLiteral("升级包不能替换数据库或sys.ini：");
    // The real name through the link, its journal in other case, and a lock beside it.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("data/shop.wdb"), data_rule},
        {QStringLiteral("DATA/Shop.wdb-journal"), data_rule},
        {QStringLiteral("data/qz_data.start.lck"), QStringLiteral("升级包不能替换本程序运行时使用的文件：")},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name.toStdString());
        QFile::remove(package);
        write_package(package, {{QStringLiteral("update.exe"), "new"}, {name, "package bytes"}});
        EXPECT_EQ(upgrade_package_problem(package), reason + name);
    }
    // The last package is refused and the shop's data stays intact.
    EXPECT_FALSE(run_upgrade(package));
    EXPECT_EQ(read_file(home_path(QStringLiteral("data/shop.wdb"))), shop);
    EXPECT_TRUE(backups().isEmpty());

    // The same name in a journal found at the start: set aside unacted on.
    write_file(home_path(QStringLiteral("data/shop.wdb")) + QString::fromUtf16(kStagedUpgradeSuffix), "package bytes");
    ASSERT_TRUE(write_upgrade_journal({QStringLiteral("data/shop.wdb")}));
    prompts->shown.clear();
    auto* start = new LoginWindow;
    start->connect_system_database();
    ASSERT_FALSE(prompts->texts().isEmpty());
    EXPECT_TRUE(prompts->texts().first().startsWith(
        QStringLiteral("程序文件夹里的 upgrade.journal 不是本程序的升级写下的，没有按它替换任何文件。")))
        << prompts->texts().first().toStdString();
    // The journal is set aside, the database path is still a link, and the data is unchanged.
    EXPECT_FALSE(QFile::exists(upgrade_journal_path()));
    EXPECT_TRUE(QFileInfo(database_file_path()).isSymLink());
    g_database.close();
    EXPECT_EQ(read_file(home_path(QStringLiteral("data/shop.wdb"))), shop);
    delete start;
}

// A package on a disk with too little room: the figure named is the room the
// check asked for (the files twice and the margin the disk keeps), never one
// that the disk already has free.
TEST_F(UpgradeTest, a_package_on_a_full_disk_names_the_room_it_needs)
{
    const QString package = home_path(QStringLiteral("full.zip"));
    const QByteArray bytes(3 << 20, 'x');
    write_package(package, {{QStringLiteral("update.exe"), bytes}});
    // For a 3 MiB file: 6 MiB plus kFreeSpaceMargin, rounded up to whole MB for the message.
    const quint64 needed = 2 * quint64(bytes.size()) + kFreeSpaceMargin;
    const quint64 mb = (needed + (1 << 20) - 1) >> 20;
    // One byte short is refused; exactly the figure passes.
    set_disk_free_bytes_for_tests(qint64(needed) - 1);
    EXPECT_EQ(upgrade_package_problem(package), QStringLiteral("磁盘空间不足：升级包解压后需要%1 MB。").arg(mb));
    set_disk_free_bytes_for_tests(qint64(needed));
    EXPECT_EQ(upgrade_package_problem(package), QString());
    // Resets the test figure before the case ends.
    set_disk_free_bytes_for_tests(-1);
}

// 系统升级 for an operator whose login or right 1181 another computer took away
// after he logged in: nothing is unpacked, backed up or installed, he is told
// and sent back to the login window. With his standing intact the package is
// installed and the log names him and the package.
TEST_F(UpgradeTest, an_operator_whose_login_or_right_was_taken_away_installs_nothing)
{
    write_package(package, {{QStringLiteral("update.exe"), "new updater"}, {QStringLiteral("RePort/repair.frf"), "new"}});
    const QString gone = QStringLiteral("当前操作员已不存在或已无登录系统的权力，请重新登录！");
    const struct {
        const char* taken;
        const char* sql;
        QString message;
    } cases[] = {
        {"the login", "update ygsj set CZY='假' where ID=?", gone},
        {"his standing (left the shop)", "update ygsj set XS='真' where ID=?", gone},
        {"the right 1181", "update ygsj set QX='#1=1#' where ID=?", QStringLiteral("当前操作员的权限已被修改，请重新登录！")},
        {"nothing", "select 1 where ? is not null", QStringLiteral("升级已安装，请重新启动程序！")},
    };
    // sybz starts at 0 so the install can be seen to set it.
    write_file(home_path(QStringLiteral("UpdateMsg.ini")), "[升级]\r\nsybz=0\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.taken);
        ended.reset();  // closing the login window ends the program
        if (!g_database.is_open())
            ASSERT_TRUE(g_database.open(database_file_path()));
        log_in_new_operator(QStringLiteral("张三"), QStringLiteral("#1181=1#"));
        // Changes the row on a second connection, as another computer would.
        ASSERT_TRUE(execute_on_own_connection(database_file_path(), QString::fromUtf8(c.sql), {g_operator_id}));
        const QMap<QString, QByteArray> before = program_files();
        prompts->shown.clear();
        {
            UpgradeWindow w;
            w.path_box()->setText(package);
            w.start_upgrade();
        }
        // A refusal goes back to the login window from the event loop: wait for it.
        if (c.message != QStringLiteral("升级已安装，请重新启动程序！"))
            ASSERT_TRUE(QTest::qWaitFor([] { return LoginWindow::instance() != nullptr; }, 30000));
        EXPECT_EQ(prompts->last_text(), c.message);
        // Stops the guard so it does not act during the next case.
        stop_operator_guard();
        if (c.message != QStringLiteral("升级已安装，请重新启动程序！")) {
            EXPECT_EQ(program_files(), before);
            EXPECT_TRUE(backups().isEmpty());
            EXPECT_FALSE(QDir(home_path(QStringLiteral("TEMP"))).exists());
            EXPECT_FALSE(ended);
            EXPECT_NE(LoginWindow::instance(), nullptr);
            // Deletes the login window the refusal opened, so the next case waits for a new one.
            delete LoginWindow::instance();
        } else {
            EXPECT_EQ(read_file(home_path(QStringLiteral("update.exe"))), "new updater");
            EXPECT_EQ(backups().size(), 1);
            EXPECT_EQ(ended, 0);
            if (!g_database.is_open())
                ASSERT_TRUE(g_database.open(database_file_path()));
            // The log entry names the operator and the package in native separators.
            EXPECT_EQ(value_of(QStringLiteral("select SZ from czjl where MC like '张三(%' order by ID desc")),
                      QStringLiteral("系统升级：") + QDir::toNativeSeparators(package));
        }
        if (!g_database.is_open())
            ASSERT_TRUE(g_database.open(database_file_path()));
        // Removes the operator so the next case logs in a fresh one.
        ASSERT_TRUE(g_database.execute(QStringLiteral("delete from ygsj where MC='张三'")));
    }
}

TEST_F(UpgradeTest, a_good_package_replaces_its_files_leaves_backup_and_note_and_ends_the_program)
{
    // A marker row that the upgrade backup must contain.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into czjl (MC, SZ) values ('marker', 'before upgrade')")));
    write_file(home_path(QStringLiteral("UpdateMsg.ini")), "[升级]\r\nsybz=0\r\n");
    // Left by an upgrade that was killed before its renames (its list names
    // them), and by unpacks killed on earlier days; a file of someone else's
    // that only ends like a staged one.
    write_file(home_path(QStringLiteral("old.dll.upgrade-new")), "half");
    write_file(home_path(QStringLiteral("RePort/x.frf.upgrade-new")), "half");
    // Lists the staged targets as the journal of the killed upgrade.
    ASSERT_TRUE(note_staged_upgrade_targets({QStringLiteral("old.dll"), QStringLiteral("RePort/x.frf")}));
    write_file(home_path(QStringLiteral("notes.upgrade-new")), "someone's notes");
    write_file(home_path(QStringLiteral("TEMP/#updata2026年3月4日/.korvel-unpack")), "");
    write_file(home_path(QStringLiteral("TEMP/#updata2026年3月4日/.files-a1B2c3/update.exe")), "half");
    write_file(home_path(QStringLiteral("TEMP/#updata2026年3月4日/files/RePort/repair.frf")), "old unpack");
    // A folder of that name someone keeps there, and today's name taken.
    const QString unpacked = upgrade_unpack_folder(QDate::currentDate());
    write_file(home_path(QStringLiteral("TEMP/#updata旧/keep.txt")), "kept");
    write_file(unpacked + QStringLiteral("/keep.txt"), "kept too");
    write_package(package, {{QStringLiteral("update.exe"), "#!/bin/sh\ntouch started\n"},
                            {QStringLiteral("RePort/repair.frf"), "new template"},
                            {QStringLiteral("help/说明.txt"), "新的说明"}});
    UpgradeWindow w;
    w.path_box()->setText(package);
    w.start_upgrade();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("升级已安装，请重新启动程序！")});
    EXPECT_EQ(ended, 0);

    EXPECT_EQ(read_file(home_path(QStringLiteral("update.exe"))), "#!/bin/sh\ntouch started\n");
    EXPECT_EQ(read_file(home_path(QStringLiteral("RePort/repair.frf"))), "new template");
    EXPECT_EQ(read_file(home_path(QStringLiteral("help/说明.txt"))), "新的说明");
    EXPECT_EQ(read_file(home_path(QStringLiteral("sys.ini"))), "[设置]\r\n高度=300\r\n");
    EXPECT_FALSE(QFile::exists(home_path(QStringLiteral("started"))));  // nothing was run
    EXPECT_EQ(read_ini(home_path(QStringLiteral("UpdateMsg.ini")), QStringLiteral("升级"), QStringLiteral("sybz")),
              QStringLiteral("1"));
    // The unpack folder's name holds today's year, month and day.
    EXPECT_TRUE(unpacked.contains(QStringLiteral("#updata%1年%2月%3日")
                                      .arg(QDate::currentDate().year())
                                      .arg(QDate::currentDate().month())
                                      .arg(QDate::currentDate().day())));
    // Folders without the unpack marker are kept; the marked folder of an earlier day is removed,
    // and TEMP holds nothing else.
    EXPECT_EQ(read_file(unpacked + QStringLiteral("/keep.txt")), "kept too");
    EXPECT_EQ(read_file(home_path(QStringLiteral("TEMP/#updata旧/keep.txt"))), "kept");
    EXPECT_EQ(QDir(home_path(QStringLiteral("TEMP"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QFileInfo(unpacked).fileName(), QStringLiteral("#updata旧")}));
    // Staged files of the killed upgrade are gone; a file that only ends like one is kept.
    for (const QString& name : program_files().keys())
        EXPECT_TRUE(!name.endsWith(QLatin1String(".upgrade-new")) || name == QLatin1String("notes.upgrade-new"))
            << name.toStdString();
    EXPECT_EQ(read_file(home_path(QStringLiteral("notes.upgrade-new"))), "someone's notes");
    EXPECT_FALSE(QFile::exists(upgrade_journal_path()));
    // No journal, and no file whose name starts with it, is left.
    EXPECT_EQ(QDir(home_path()).entryList({QStringLiteral("upgrade.journal*")}, QDir::Files | QDir::Hidden), QStringList());

    const QStringList saved = backups();
    ASSERT_EQ(saved.size(), 1);
    const QString backup = home_path(saved.first());
    // The backup is a sound database that holds the data from before the install.
    EXPECT_EQ(check_database_file(backup), DatabaseFileCheck::Ok);
    Connection copy;
    ASSERT_TRUE(copy.open(backup, true));
    RecordSet rs(copy);
    ASSERT_TRUE(rs.open(QStringLiteral("select SZ from czjl where MC='marker'")) && rs.next());
    EXPECT_EQ(rs.text(0), QStringLiteral("before upgrade"));
}

TEST_F(UpgradeTest, a_file_that_cannot_be_put_in_place_leaves_every_file_as_it_was)
{
    // A folder stands where the package puts a file.
    ASSERT_TRUE(QDir(home_path()).mkpath(QStringLiteral("notes/readme.txt")));
    const QMap<QString, QByteArray> before = program_files();
    write_package(package, {{QStringLiteral("update.exe"), "new updater"},
                            {QStringLiteral("RePort/repair.frf"), "new template"},
                            {QStringLiteral("help/zh/manual.txt"), "new folder"},
                            {QStringLiteral("notes/readme.txt"), "text"}});
    EXPECT_FALSE(run_upgrade(package));
    // The only prompt is the bare failure.
    EXPECT_EQ(prompts->last_text(), QStringLiteral("升级失败"));
    EXPECT_EQ(program_files(), before);
    // Folders made for new files are removed too.
    EXPECT_FALSE(QFileInfo::exists(home_path(QStringLiteral("help"))));
    EXPECT_FALSE(QFile::exists(home_path(QStringLiteral("UpdateMsg.ini"))));
}

TEST_F(UpgradeTest, a_start_after_a_kill_in_the_rename_step_finishes_it_or_says_to_install_again)
{
    // What a kill between two renames leaves: every new file staged beside its
    // target and journaled, the first two already in place.
    const QStringList names = {QStringLiteral("update.exe"), QStringLiteral("RePort/repair.frf"),
                               QStringLiteral("help/说明.txt"), QStringLiteral("korvel")};
    write_file(home_path(QStringLiteral("korvel")), "old program");
    const auto staged = [this](const QString& name) {
        return home_path(name) + QString::fromUtf16(kStagedUpgradeSuffix);
    };
    for (const QString& name : names)
        write_file(staged(name), "new " + name.toUtf8());
    ASSERT_TRUE(write_upgrade_journal(names));
    // Puts the first two in place, as a kill after the second rename would leave them.
    for (const QString& name : names.mid(0, 2))
        ASSERT_TRUE(replace_file(staged(name), home_path(name)));

    auto* start = new LoginWindow;
    // The start finds the journal, puts the rest in place, and ends the program with code 0.
    start->connect_system_database();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("上次系统升级在放置新文件时中断，余下的文件现已放好，升级已完成。"
                                                           "\r\n\r\n请重新启动程序！")});
    EXPECT_EQ(ended, 0);
    for (const QString& name : names) {
        EXPECT_EQ(read_file(home_path(name)), "new " + name.toUtf8()) << name.toStdString();
        EXPECT_FALSE(QFile::exists(staged(name))) << name.toStdString();
    }
    EXPECT_FALSE(QFile::exists(upgrade_journal_path()));
    EXPECT_EQ(read_ini(home_path(QStringLiteral("UpdateMsg.ini")), QStringLiteral("升级"), QStringLiteral("sybz")),
              QStringLiteral("1"));
    delete start;

    // A journaled file whose staged copy and target are both gone cannot be
    // put in place: the start says so, keeps the journal and goes on.
    ended.reset();
    prompts->shown.clear();
    write_file(staged(QStringLiteral("update.exe")), "newer");
    ASSERT_TRUE(write_upgrade_journal({QStringLiteral("update.exe"), QStringLiteral("gone.dll")}));
    start = new LoginWindow;
    start->connect_system_database();
    EXPECT_EQ(prompts->texts().value(0),
              QStringLiteral("上次系统升级没有完成，程序文件新旧混杂（gone.dll 无法放好）。\r\n\r\n请重新安装升级包！"));
    // The start does not end: the database is open, the journal is kept, and the file that could
    // be placed is in place.
    EXPECT_FALSE(ended.has_value());
    EXPECT_TRUE(g_database.is_open());
    EXPECT_TRUE(QFile::exists(upgrade_journal_path()));
    EXPECT_EQ(read_file(home_path(QStringLiteral("update.exe"))), "newer");
    delete start;
}

} // namespace
