#include "app_frame/backup.h"
#include "app_frame/database.h"
#include "app_frame/ini_file.h"
#include "app_frame/program_folder.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"
#include "app_frame/zip_archive.h"
#include "session_fixture.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <minizip/zip.h>

namespace {

QString marker_in(const QString& database)
{
    Connection db;
    if (!db.open(database, true))
        return QStringLiteral("<not a database>");
    RecordSet rs(db);
    return rs.open(QStringLiteral("select SZ from czjl where MC='marker'")) && rs.next() ? rs.text(0)
                                                                                        : QStringLiteral("<none>");
}

bool add_marker(const QString& value)
{
    return g_database.execute(QStringLiteral("insert into czjl (MC, SZ) values ('marker', ?)"), {value});
}

// An archive holding the given entries; an entry named with a trailing "@" is
// stored as a link.
void write_zip(const QString& path, const QStringList& names)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    for (QString name : names) {
        zip_fileinfo zi{};
        if (name.endsWith(QLatin1Char('@'))) {
            name.chop(1);
            zi.external_fa = 0120777ul << 16;
        }
        const QByteArray n = name.toUtf8();
        ASSERT_EQ(zipOpenNewFileInZip(zf, n.constData(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zf, "data", 4), ZIP_OK);
        zipCloseFileInZip(zf);
    }
    zipClose(zf, nullptr);
}

class BackupTest : public SessionTest {};

TEST_F(BackupTest, backup_replaces_an_existing_file_with_a_checked_copy)
{
    const QString target = home_path(QStringLiteral("old.wak"));
    write_file(target, "an older backup");
    ASSERT_TRUE(add_marker(QStringLiteral("saved")));
    EXPECT_TRUE(backup_database_file(target));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("备份成功！")});
    EXPECT_EQ(check_database_file(target), DatabaseFileCheck::Ok);
    EXPECT_EQ(marker_in(target), QStringLiteral("saved"));
    EXPECT_FALSE(read_ini(g_config_path, QStringLiteral("备份"), QStringLiteral("最新备份日期")).isEmpty());
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".part")));
}

TEST_F(BackupTest, backup_onto_the_database_itself_fails_and_later_saves_stay_in_it)
{
    EXPECT_FALSE(backup_database_file(database_file_path()));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("备份失败！请重新起动再试。")});
    ASSERT_TRUE(add_marker(QStringLiteral("after")));
    EXPECT_EQ(marker_in(database_file_path()), QStringLiteral("after"));
}

TEST_F(BackupTest, backup_during_an_open_transaction_is_a_whole_database)
{
    ASSERT_TRUE(add_marker(QStringLiteral("committed")));
    ASSERT_TRUE(g_database.begin_transaction());
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='pending' where MC='marker'")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from ygsj")));

    const QString target = home_path(QStringLiteral("busy.wak"));
    EXPECT_TRUE(backup_database_file(target));
    ASSERT_TRUE(g_database.rollback_transaction());

    Connection copy;
    ASSERT_TRUE(copy.open(target, true));
    RecordSet rs(copy);
    ASSERT_TRUE(rs.open(QStringLiteral("pragma integrity_check")) && rs.next());
    EXPECT_EQ(rs.text(0), QStringLiteral("ok"));
    rs.close();
    copy.close();
    EXPECT_EQ(marker_in(target), QStringLiteral("committed"));
}

TEST_F(BackupTest, backup_command_asks_for_the_file_and_adds_the_extension)
{
    write_ini(g_config_path, QStringLiteral("设置"), QStringLiteral("bf"), home_path(QStringLiteral("bf")));
    prompts->accept(home_path(QStringLiteral("monday")));
    backup_database_command();
    EXPECT_EQ(prompts->shown.front().kind, PromptKind::SaveFile);
    EXPECT_EQ(prompts->shown.front().text, QStringLiteral("请选择备份文件存放的目录"));
    EXPECT_EQ(prompts->shown.front().initial, home_path(QStringLiteral("bf")));
    EXPECT_EQ(check_database_file(home_path(QStringLiteral("monday.wak"))), DatabaseFileCheck::Ok);

    prompts->reject();
    backup_database_command();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请选择备份文件存放的目录"));
}

class RestoreTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        set_module_opener([this](const QString& code) {
            opened << code;
            if (code == QLatin1String("1111"))
                restore_database_file();
        });
        ASSERT_TRUE(add_marker(QStringLiteral("current")));
    }

    // Password "947" accepted, then the chosen file.
    void restore_from(const QString& file)
    {
        prompts->accept();
        prompts->accept(QStringLiteral("947"));
        prompts->accept(file);
        confirm_restore_with_password();
    }

    QStringList opened;
};

TEST_F(RestoreTest, good_backup_replaces_the_database_and_ends_the_program)
{
    const QString backup = home_path(QStringLiteral("good.wak"));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='in backup' where MC='marker'")));
    ASSERT_TRUE(copy_database_file(database_file_path(), backup));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='after backup' where MC='marker'")));
    // Journals of the old file must not be applied to the restored one.
    write_file(database_file_path() + QStringLiteral("-wal"), "stale");
    write_file(database_file_path() + QStringLiteral("-shm"), "stale");

    auto* page = new QWidget;
    g_open_pages << page;
    restore_from(backup);

    EXPECT_EQ(opened, QStringList{QStringLiteral("1111")});
    EXPECT_TRUE(g_open_pages.isEmpty());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功！"));
    EXPECT_EQ(prompts->shown[1].password, true);
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(g_database.is_open());
    EXPECT_EQ(marker_in(database_file_path()), QStringLiteral("in backup"));
    EXPECT_FALSE(QFile::exists(database_file_path() + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(database_file_path() + QStringLiteral("-shm")));
    EXPECT_EQ(QDir(program_folder()).entryList({QStringLiteral("qz_data.wdb*")}, QDir::Files),
              QStringList{QStringLiteral("qz_data.wdb")});
    delete page;
}

TEST_F(RestoreTest, unusable_files_are_refused_and_the_program_goes_on)
{
    const QString other_build = home_path(QStringLiteral("other.wak"));
    ASSERT_TRUE(copy_shipped_database(other_build));
    {
        Connection db;
        ASSERT_TRUE(db.open(other_build));
        ASSERT_TRUE(db.execute(QStringLiteral("update xt set build='10.1119'")));
    }
    const QString text_file = home_path(QStringLiteral("notes.wak"));
    write_file(text_file, QByteArray(4096, 'x'));
    const QString truncated = home_path(QStringLiteral("cut.wak"));
    write_file(truncated, read_file(database_file_path()).left(3000));

    const QByteArray before = read_file(database_file_path());
    const struct {
        QString file;
        QString message;
    } cases[] = {
        {other_build, QStringLiteral("数据库版本错误！")},
        {text_file, QStringLiteral("数据库错误！")},
        {truncated, QStringLiteral("数据库错误！")},
    };
    for (const auto& c : cases) {
        restore_from(c.file);
        EXPECT_EQ(prompts->last_text(), c.message) << c.file.toStdString();
    }
    EXPECT_FALSE(ended.has_value());
    EXPECT_TRUE(g_database.is_open());
    EXPECT_EQ(read_file(database_file_path()), before);
    EXPECT_EQ(marker_in(database_file_path()), QStringLiteral("current"));
}

TEST_F(RestoreTest, wrong_or_cancelled_password_restores_nothing)
{
    prompts->accept();
    prompts->accept(QStringLiteral("948"));
    confirm_restore_with_password();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复不成功，密码错误！"));
    EXPECT_EQ(prompts->shown.back().title, QStringLiteral("恢复失败"));

    prompts->accept();
    prompts->reject();
    confirm_restore_with_password();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复不成功，密码错误！"));

    prompts->reject();  // not now
    confirm_restore_with_password();
    EXPECT_TRUE(opened.isEmpty());

    // The password is the shop's setting.
    ASSERT_TRUE(g_database.execute(QStringLiteral("update sysinfo set SZ='s3cret' where BH='9997_90'")));
    prompts->accept();
    prompts->accept(QStringLiteral("947"));
    confirm_restore_with_password();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复不成功，密码错误！"));
    prompts->accept();
    prompts->accept(QStringLiteral("s3cret"));
    prompts->reject();  // no file chosen
    confirm_restore_with_password();
    EXPECT_EQ(opened, QStringList{QStringLiteral("1111")});
    EXPECT_TRUE(g_database.is_open());
    EXPECT_FALSE(ended.has_value());
}

class TemplateArchiveTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        g_operator_rights = full_rights_text();
    }

    QString report(const QString& name = QString()) { return home_path(QStringLiteral("RePort/") + name); }
};

TEST_F(TemplateArchiveTest, archive_round_trip_restores_the_template_files)
{
    write_file(report(QStringLiteral("维修单.frf")), "repair order");
    write_file(report(QStringLiteral("sub/b.frf")), "nested");
    prompts->accept(home_path(QStringLiteral("print")));
    backup_print_templates();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("备份成功!"));
    ASSERT_TRUE(QFile::exists(home_path(QStringLiteral("print.dyj"))));

    write_file(report(QStringLiteral("维修单.frf")), "changed");
    QFile::remove(report(QStringLiteral("sub/b.frf")));
    prompts->accept(home_path(QStringLiteral("print.dyj")));
    restore_print_templates();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功"));
    EXPECT_EQ(read_file(report(QStringLiteral("维修单.frf"))), "repair order");
    EXPECT_EQ(read_file(report(QStringLiteral("sub/b.frf"))), "nested");

    // An archive chosen under a name without the extension is read as chosen.
    ASSERT_TRUE(QFile::rename(home_path(QStringLiteral("print.dyj")), home_path(QStringLiteral("print"))));
    write_file(report(QStringLiteral("维修单.frf")), "changed again");
    prompts->accept(home_path(QStringLiteral("print")));
    restore_print_templates();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功"));
    EXPECT_EQ(read_file(report(QStringLiteral("维修单.frf"))), "repair order");
}

TEST_F(TemplateArchiveTest, archive_commands_need_their_rights)
{
    g_operator_rights = QStringLiteral("#1151=0#1161=0#");
    backup_print_templates();
    restore_print_templates();
    EXPECT_EQ(prompts->texts(), QStringList(2, QStringLiteral("您无权操作此模块！")));
}

TEST_F(TemplateArchiveTest, archive_of_a_missing_folder_fails)
{
    prompts->accept(home_path(QStringLiteral("print.dyj")));
    backup_print_templates();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请关闭系统重试"));
    EXPECT_EQ(prompts->shown.back().title, QStringLiteral("备份失败"));
    EXPECT_FALSE(QFile::exists(home_path(QStringLiteral("print.dyj"))));
}

TEST_F(TemplateArchiveTest, archive_with_an_entry_leaving_the_folder_writes_nothing)
{
    const QStringList bad = {QStringLiteral("../x"), QStringLiteral("a/../../x"), QStringLiteral("/tmp/x"),
                             QStringLiteral("a\\x"), QStringLiteral("C:x"), QStringLiteral("link@")};
    for (const QString& name : bad) {
        const QString zip = home_path(QStringLiteral("bad.dyj"));
        QFile::remove(zip);
        write_zip(zip, {QStringLiteral("ok.frf"), name});
        prompts->accept(zip);
        restore_print_templates();
        EXPECT_EQ(prompts->last_text(), QStringLiteral("请关闭系统重试")) << name.toStdString();
        EXPECT_EQ(prompts->shown.back().title, QStringLiteral("恢复失败"));
        EXPECT_FALSE(QFile::exists(report(QStringLiteral("ok.frf")))) << name.toStdString();
        EXPECT_FALSE(QFile::exists(home_path(QStringLiteral("x"))));
        EXPECT_FALSE(QFile::exists(report(QStringLiteral("link"))));
    }
    EXPECT_TRUE(is_safe_entry_name(QStringLiteral("sub/a..b.frf")));
}

} // namespace
