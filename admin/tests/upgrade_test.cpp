#include "admin/upgrade_package.h"
#include "admin/upgrade_window.h"
#include "admin/tests/appliance_fixture.h"
#include "app_frame/backup.h"
#include "app_frame/codec.h"
#include "app_frame/database.h"
#include "app_frame/ini_file.h"
#include "app_frame/program_folder.h"
#include "app_frame/startup.h"
#include "app_frame/tests/support/test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <minizip/zip.h>

#include <optional>

namespace {

// An archive of (name, content) entries; a name ending in "@" is stored as a link.
void write_package(const QString& path, const QList<std::pair<QString, QByteArray>>& entries)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (auto [name, content] : entries) {
        zip_fileinfo zi{};
        if (name.endsWith(QLatin1Char('@'))) {
            name.chop(1);
            zi.external_fa = 0120777ul << 16;
        }
        const QByteArray n = to_gbk(name);  // names without the UTF-8 flag are GBK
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
        previous_ = set_end_program_handler([this](int code) { ended = code; });
        write_file(home_path(QStringLiteral("update.exe")), "old updater");
        write_file(home_path(QStringLiteral("RePort/repair.frf")), "old template");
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
        QDirIterator it(home_path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        const QDir home(home_path());
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.endsWith(QLatin1String(".wdb")) && !home.relativeFilePath(path).startsWith(QLatin1String("TEMP/")))
                files.insert(home.relativeFilePath(path), read_file(path));
        }
        return files;
    }
    QStringList backups() const
    {
        return QDir(home_path()).entryList({QStringLiteral("系统升级前*.wdb")}, QDir::Files);
    }

    QTemporaryDir outside_;
    QString package;
    std::optional<int> ended;
    EndProgramHandler previous_;
};

TEST_F(UpgradeTest, the_window_shows_the_version_and_chooses_the_local_package)
{
    UpgradeWindow w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("系统升级"));
    EXPECT_EQ(w.version_box()->text(), QStringLiteral("10.1.10.1118"));
    EXPECT_EQ(w.date_box()->text(), QStringLiteral("2026-12-1"));
    EXPECT_EQ(w.address_box()->text(), value_of(QStringLiteral("select SZ from sysinfo where BH='9997_92'")));
    EXPECT_TRUE(w.local_option()->isChecked());
    EXPECT_TRUE(w.browse_button()->isEnabled());
    w.download_option()->setChecked(true);
    EXPECT_FALSE(w.browse_button()->isEnabled());
    for (const char* name : {"编辑框1", "编辑框2", "编辑框3", "编辑框4", "单选框1", "单选框2"})
        EXPECT_NE(w.findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;

    // With the download option 立即升级 only removes the old note.
    write_file(home_path(QStringLiteral("updatemsg.INI")), "[升级]\r\nsybz=1\r\n");
    w.start_upgrade();
    EXPECT_FALSE(QFile::exists(home_path(QStringLiteral("updatemsg.INI"))));
    EXPECT_TRUE(prompts->shown.empty());

    w.local_option()->setChecked(true);
    prompts->accept(package);
    w.browse_package();
    EXPECT_EQ(prompts->shown.back().filter, QStringLiteral("升级文件(*.nnp)"));
    EXPECT_EQ(w.path_box()->text(), package);
    w.start_upgrade();  // no file there
    EXPECT_EQ(prompts->last_text(), QStringLiteral("没有找到升级文件！"));
    EXPECT_FALSE(ended);
}

TEST_F(UpgradeTest, unsafe_or_damaged_packages_are_refused_and_write_nothing)
{
    const QMap<QString, QByteArray> before = program_files();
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
        EXPECT_FALSE(run_upgrade(package)) << entries.back().first.toStdString();
        ASSERT_FALSE(prompts->shown.empty());
        EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("文件错误！"))) << prompts->last_text().toStdString();
        EXPECT_EQ(prompts->shown.back().title, QStringLiteral("升级失败"));
    }
    write_file(package, QByteArray(300, 'x'));  // no archive at all
    EXPECT_FALSE(run_upgrade(package));
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("文件错误！")));

    EXPECT_EQ(program_files(), before);
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_FALSE(QDir(home_path(QStringLiteral("TEMP"))).exists());
    EXPECT_FALSE(QFile::exists(home_path(QStringLiteral("x"))));
}

TEST_F(UpgradeTest, a_good_package_replaces_its_files_leaves_backup_and_note_and_ends_the_program)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into czjl (MC, SZ) values ('marker', 'before upgrade')")));
    write_file(home_path(QStringLiteral("UpdateMsg.ini")), "[升级]\r\nsybz=0\r\n");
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
    const QString unpacked = upgrade_unpack_folder(QDate::currentDate());
    EXPECT_TRUE(unpacked.contains(QStringLiteral("#updata%1年%2月%3日")
                                      .arg(QDate::currentDate().year())
                                      .arg(QDate::currentDate().month())
                                      .arg(QDate::currentDate().day())));
    EXPECT_EQ(read_file(QDir(unpacked).filePath(QStringLiteral("RePort/repair.frf"))), "new template");
    for (const QString& name : program_files().keys())
        EXPECT_FALSE(name.endsWith(QLatin1String(".upgrade-new"))) << name.toStdString();

    const QStringList saved = backups();
    ASSERT_EQ(saved.size(), 1);
    const QString backup = home_path(saved.first());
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
    EXPECT_EQ(prompts->last_text(), QStringLiteral("升级失败"));
    EXPECT_EQ(program_files(), before);
    EXPECT_FALSE(QFileInfo::exists(home_path(QStringLiteral("help"))));
    EXPECT_FALSE(QFile::exists(home_path(QStringLiteral("UpdateMsg.ini"))));
}

} // namespace
