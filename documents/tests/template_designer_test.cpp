/*
 * Drives the print-template designer window through its public methods, with every question
 * answered by scripted prompts, and checks both what the window shows and what ends up in the dylb
 * rows and in the RePort working copies. DesignerTest seeds two kinds, their fields and two
 * templates. It points the global template ID at row 10 and captures previews instead of showing a
 * dialog. Each test then calls open(), which builds a window reading that global. Save, save-as,
 * rename, delete and import are checked against the operator's rights, paths leaving RePort,
 * unwritable folders and rows changed underneath the open window. The backup and restore of the
 * print-settings archive must give every row back only its own layout.
 */
#include "app_frame/backup_commands.h"
#include "app_frame/module_registry.h"
#include "app_frame/operator_guard.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/tests/support/test_support.h"
#include "app_frame/window_rights.h"
#include "documents/print_engine.h"
#include "documents/print_template_window.h"
#include "documents/template_render.h"
#include "documents/template_table.h"
#include "formats/zip_archive.h"
#include "storage/database.h"
#include "storage/text_rules.h"

#include <QAction>
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTest>

#include <sys/stat.h>

#include <functional>
#include <memory>

namespace {

// Kind 80 owns the templates (its settings make the content-row fields include
// the shared set "9"); kind 90 is its detail kind. Template 10 is a 4 x 3 table
// of class "110", template 11 a system template of the same class.
class DesignerTest : public KorvelTest {
protected:
    // Runs after the base fixture's setup so the home path and the database are ready. Each test
    // starts with template 10 chosen, an empty rights string (which the rights test shows lets the
    // designer write) and a preview handler that records instead of opening a dialog.
    void SetUp() override
    {
        KorvelTest::SetUp();
        // Working copies are written under RePort in the home path; later checks look for files
        // such as RePort/xsdmb.frf, and the unwritable-folder test changes this folder's mode.
        QDir().mkpath(home_path(QStringLiteral("RePort")));
        // The rights string is a global shared by every test, so it is emptied here; tests that
        // need particular rights set it themselves before acting.
        g_operator_rights.clear();
        // Every print_preview call lands here: it bumps the count and copies the table, so a test
        // can compare what would be shown without a window. preview_closes_with_the_designer
        // clears the handler to get the real dialog.
        set_print_preview_handler([this](TemplateTable& t) {
            previews++;
            previewed = t;
        });
        // The fixture's own templates and shared line fields only.
        exec(QStringLiteral("delete from dylb"));
        // Shared set 9 keeps only field 520 added below, so its one entry in the content-row box
        // is known in advance.
        exec(QStringLiteral("delete from zdylm where KID='9'"));
        // Kind 80's SHWL setting is what brings set 9 into the content-row box. KMC names wxsj and
        // wxmx, the tables the content-row test fills with a document and its details before
        // printing.
        exec(QStringLiteral("insert into klb (ID, MC, SHWL, KMC) values (80, '销售单', '{往来业务类别:1}', 'wxsj'), "
                            "(90, '销售明细', '', 'wxmx')"));
        // DYXS '*' marks a field as offered: 502 lacks it and is missing from the free-row box,
        // which lists only 客户姓名 and 日期. Field 510 belongs to detail kind 90 and 520 to set 9; both
        // appear in the content-row box.
        exec(QStringLiteral("insert into zdylm (ID, KID, LM, SZMC, DYXS) values "
                            "(500, '80', 'KHXM', '客户姓名', '*'), (501, '80', 'RQ', '日期', '*'), "
                            "(502, '80', 'BZ', '不打印', ''), (510, '90', 'SL', '数量', '*'), "
                            "(520, '9', 'MC', '配件名称', '*')"));
        // A 4 x 3 layout. Cell (1,1) holds a placeholder without a field ID, and (2,1) one tied to
        // field 500. Cell (3,2) gets style 6, which the cell-state test reads as italic plus
        // underline, and (3,3) gets size 95, which the size box does not offer.
        TemplateTable t;
        t.resize(4, 3);
        t.set_text(1, 1, QStringLiteral("%单位名称%"));
        t.set_text(2, 1, QStringLiteral("%客户姓名_500%"));
        t.set_font_style(3, 2, 6);
        t.set_font_size(3, 3, 95);
        // Both rows get the same bytes. 10 is an ordinary template; 11 carries XT '1', which makes
        // deleting it refused as a system setting.
        add_template(10, QStringLiteral("销售单模板"), QStringLiteral("xsdmb.frf"), t.to_bytes(), QString());
        add_template(11, QStringLiteral("系统销售单"), QStringLiteral("xtxsd.frf"), t.to_bytes(), QStringLiteral("1"));
        // open() loads whichever ID this global names; tests that want 11 or 21 change it before
        // calling open().
        g_print_template_id = QStringLiteral("10");
    }
    // The window is destroyed first, while the preview handler and the base fixture still exist.
    // The handler is then emptied so the lambda capturing this cannot outlive the fixture.
    void TearDown() override
    {
        window.reset();
        set_print_preview_handler({});
        KorvelTest::TearDown();
    }
    // An ASSERT inside a void helper returns only from the helper. A failed statement is recorded
    // with the database's error text, but the calling test carries on.
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(g_database.execute(sql, params)) << g_database.last_error().toStdString();
    }
    // Every added row belongs to kind 80, class 110 and detail kind 90, starting with HLX 0. The
    // layout bytes go into BZ, the column that stored() and read_template_bytes read back.
    void add_template(int id, const QString& name, const QString& file, const QByteArray& bytes, const QString& xt)
    {
        exec(QStringLiteral("insert into dylb (ID, MC, KID, WJM, LBBM, HLX, FKID, BZ, XT) "
                            "values (?, ?, '80', ?, '110', '0', '90', ?, ?)"),
             {id, name, file, bytes, xt});
    }
    // Reads one column of the dylb row with that ID; tests compare it with an empty QString to
    // show the row is gone.
    QString field(const QString& id, const QString& column)
    {
        return read_field_by_key(QStringLiteral("dylb"), column, id);
    }
    // A failed decode is a non-fatal failure naming the ID, and the table is returned as
    // from_bytes left it, so later comparisons fail as well.
    TemplateTable stored(const QString& id)
    {
        TemplateTable t;
        EXPECT_TRUE(t.from_bytes(read_template_bytes(id))) << id.toStdString();
        return t;
    }
    // make_unique builds the new window before the assignment destroys the old one, so inside a
    // loop two windows briefly exist together.
    PrintTemplateWindow& open()
    {
        window = std::make_unique<PrintTemplateWindow>();
        return *window;
    }
    // Texts in box order, so comparing with a whole QStringList checks the order too.
    QStringList items(QComboBox* c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    // Owned by the fixture so that TearDown, and the preview test, can destroy the window at a
    // chosen moment.
    std::unique_ptr<PrintTemplateWindow> window;
    // previewed is also passed straight to print_document as its output table, besides being
    // filled by the preview handler.
    int previews = 0;
    TemplateTable previewed;
};

TEST_F(DesignerTest, opening_writes_the_working_copy_and_offers_the_kind_fields)
{
    PrintTemplateWindow& w = open();
    // Opening records row 10's WJM in a global that save, rename and the unwritable-folder checks
    // all go by.
    EXPECT_EQ(g_template_file_name, QStringLiteral("xsdmb.frf"));
    EXPECT_EQ(w.table().row_count(), 4);
    EXPECT_EQ(w.grid()->rowCount(), 4);
    // The working copy is written when the window opens, before any save.
    EXPECT_TRUE(QFile::exists(home_path(QStringLiteral("RePort/xsdmb.frf"))));
    EXPECT_TRUE(w.status_text(0).startsWith(QStringLiteral("您现在打开的是：")));
    EXPECT_EQ(items(w.combo(QStringLiteral("单元格组合框"))), (QStringList{QStringLiteral("客户姓名"), QStringLiteral("日期")}));
    const QStringList content = items(w.combo(QStringLiteral("内容行组合框")));
    EXPECT_TRUE(content.contains(QStringLiteral("数量")));
    EXPECT_TRUE(content.contains(QStringLiteral("配件名称")));  // the shared set "9"
    QComboBox* list = w.combo(QStringLiteral("报表列表组合框"));
    EXPECT_TRUE(items(list).contains(QStringLiteral("系统销售单")));
    EXPECT_EQ(list->currentText(), QStringLiteral("销售单模板"));
    EXPECT_EQ(w.combo(QStringLiteral("打印行数"))->currentText(), QStringLiteral("48"));
    EXPECT_EQ(items(w.combo(QStringLiteral("字段组合框1"))).size(), 9);
    // The cell (2,1) holds a field placeholder: the free-row box shows its caption.
    w.set_selection(2, 1);
    EXPECT_EQ(w.combo(QStringLiteral("单元格组合框"))->currentText(), QStringLiteral("客户姓名"));
}

TEST_F(DesignerTest, damaged_or_escaping_template_locks_the_designer)
{
    struct Case {
        QString file;
        QByteArray bytes;
        QString message;
    };
    // Two ways to fail. Bytes that do not decode give the message about renamed external data. A
    // valid layout whose file name leaves RePort gives the shorter message and is refused before
    // anything is written.
    const QList<Case> cases{
        {QStringLiteral("bad.frf"), QByteArray("not a template"), QStringLiteral("读取文件出错,可能外部数据被改名或删除！")},
        {QStringLiteral("../escape.frf"), stored(QStringLiteral("10")).to_bytes(), QStringLiteral("读取文件出错！")},
    };
    for (const Case& c : cases) {
        exec(QStringLiteral("update dylb set WJM=?, BZ=? where ID=10"), {c.file, c.bytes});
        PrintTemplateWindow& w = open();
        EXPECT_EQ(prompts->last_text(), c.message);
        EXPECT_EQ(w.status_text(0), QStringLiteral("您现在还没有打开任何文件"));
        EXPECT_FALSE(w.action(QStringLiteral("保存"))->isEnabled());
        // Only the save button and its toolbar being enabled together counts as a failure; either
        // one disabled is enough.
        EXPECT_FALSE(w.action(QStringLiteral("保存按钮"))->isEnabled() && w.findChild<QWidget*>(QStringLiteral("工具条1"))->isEnabled());
    }
    // A working copy written for '../escape.frf' would land in the home folder itself; its absence
    // shows the path was refused, not only the read.
    EXPECT_FALSE(QFile::exists(home_path(QStringLiteral("escape.frf"))));
}

TEST_F(DesignerTest, save_without_open_template_is_refused)
{
    PrintTemplateWindow& w = open();
    // An empty global file name is what the designer treats as nothing open, even while a table is
    // loaded.
    g_template_file_name.clear();
    EXPECT_FALSE(w.save_print_template());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("对不起,当前没有打开任何模板,不能进行保存,请打开后再执行"));
    EXPECT_EQ(prompts->shown.back().title, QStringLiteral("错误操作"));
}

TEST_F(DesignerTest, save_stores_content_row_and_bytes_after_the_question)
{
    PrintTemplateWindow& w = open();
    // Marking row 3 as the content row and typing into it sets the modified flag to 1.
    w.set_selection(3, 1);
    w.choose_row_kind(1);
    w.type_text(QStringLiteral("合计"));
    EXPECT_EQ(g_template_modified, 1);

    // The overwrite question is answered No, so save returns false and HLX keeps 0.
    prompts->reject();  // 你要复盖…: No
    EXPECT_FALSE(w.save_print_template());
    EXPECT_EQ(field(QStringLiteral("10"), QStringLiteral("HLX")), QStringLiteral("0"));

    prompts->accept();
    // save_command is the menu path: it asks the overwrite question, which names the working copy
    // with native separators, and reports success.
    w.save_command();
    EXPECT_TRUE(prompts->texts().contains(QStringLiteral("你要复盖") + QDir::toNativeSeparators(
                                              home_path(QStringLiteral("RePort/xsdmb.frf")))
                                          + QStringLiteral(",如果复盖了是不可恢复的。")));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("保存成功！"));
    // HLX takes the content row's number, here 3; the content-row test sees the same after its
    // content row ends up on 3.
    EXPECT_EQ(field(QStringLiteral("10"), QStringLiteral("HLX")), QStringLiteral("3"));
    EXPECT_EQ(stored(QStringLiteral("10")), w.table());
    EXPECT_EQ(stored(QStringLiteral("10")).text(3, 1), QStringLiteral("合计"));
    // A successful save clears the modified flag, so closing afterwards asks nothing.
    EXPECT_EQ(g_template_modified, 0);
    EXPECT_TRUE(w.status_text(1).startsWith(QStringLiteral("您已经将修改好的表格保存到：")));
}

// A save where the working copy cannot be written (RePort read-only, or
// missing in a read-only program folder): one box names the file or folder
// and the cause; nothing is half written there and the stored template keeps
// its content.
TEST_F(DesignerTest, save_into_an_unwritable_folder_names_the_file_and_the_cause)
{
    const QString report = home_path(QStringLiteral("RePort"));
    const QString copy = home_path(QStringLiteral("RePort/xsdmb.frf"));
    // encodeName gives the local 8-bit path that chmod takes.
    const QByteArray home = QFile::encodeName(home_path());
    const QByteArray folder = QFile::encodeName(report);
    struct Case {
        const char* name;
        bool report_missing;
        QString box;
    };
    const Case cases[] = {
        {"RePort read-only", false,
         QStringLiteral("文件保存失败！文件夹是只读的：") + QDir::toNativeSeparators(report) + QStringLiteral("\r\n\r\n")
             + QDir::toNativeSeparators(copy) + QStringLiteral(" 无法写入，这次没有写入任何内容。")},
        {"RePort missing, program folder read-only", true,
         QStringLiteral("文件保存失败！文件夹是只读的：") + QDir::toNativeSeparators(home_path())
             + QStringLiteral("\r\n\r\n") + QDir::toNativeSeparators(report) + QStringLiteral(" 无法写入，这次没有写入任何内容。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintTemplateWindow& w = open();
        const QByteArray before = read_file(copy);
        // open() must have written the working copy, or the later comparison with before would
        // prove nothing.
        ASSERT_FALSE(before.isEmpty());
        if (c.report_missing)
            ASSERT_TRUE(QDir(report).removeRecursively());
        w.set_selection(3, 1);
        w.type_text(QStringLiteral("合计"));
        // With RePort missing, the home folder itself becomes read-only (0555) so RePort cannot be
        // recreated. Otherwise home stays writable (0755) and only RePort is made read-only below.
        ASSERT_EQ(::chmod(home.constData(), c.report_missing ? 0555 : 0755), 0);
        if (!c.report_missing)
            ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
        prompts->shown.clear();
        prompts->accept();  // 你要复盖…
        {
            // The save runs inside an AsOrdinaryUser scope, which ends before the modes are
            // restored; mode bits do not stop root.
            AsOrdinaryUser user;
            ASSERT_TRUE(user.ok());
            EXPECT_FALSE(w.save_print_template());
        }
        // Modes are restored before the checks below, whose ASSERT could end the test, so TearDown
        // can still clean up the folders.
        ASSERT_EQ(::chmod(home.constData(), 0700), 0);
        if (!c.report_missing)
            ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
        // Exactly two boxes: the overwrite question and the single failure box, with no further
        // error shown.
        ASSERT_EQ(prompts->texts().size(), 2) << prompts->texts().join('|').toStdString();
        EXPECT_TRUE(prompts->last_text().startsWith(c.box)) << prompts->last_text().toStdString();
        if (c.report_missing)
            EXPECT_FALSE(QFileInfo::exists(report));
        else
            EXPECT_EQ(QDir(report).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("xsdmb.frf")});
        if (!c.report_missing)
            EXPECT_EQ(read_file(copy), before);
        // The stored layout is untouched and the modified flag stays 1, so the edit is still held
        // for a later save.
        EXPECT_EQ(stored(QStringLiteral("10")).text(3, 1), QString());
        EXPECT_EQ(g_template_modified, 1);
    }
}

TEST_F(DesignerTest, save_of_a_template_deleted_meanwhile_changes_nothing)
{
    PrintTemplateWindow& w = open();
    // The row disappears under the open window; the save must not create it again.
    exec(QStringLiteral("delete from dylb where ID=10"));
    prompts->accept();
    EXPECT_FALSE(w.save_print_template());
    EXPECT_EQ(field(QStringLiteral("10"), QStringLiteral("MC")), QString());
}

TEST_F(DesignerTest, save_as_names_sharing_initials_keep_their_own_bytes)
{
    PrintTemplateWindow& w = open();
    w.set_selection(4, 1);
    w.type_text(QStringLiteral("第一份"));
    prompts->accept(QStringLiteral("销售单"));  // xsd
    w.save_as();
    // save_as switches the window to the new row, so the global ID now names it.
    const QString first = g_print_template_id;
    w.set_selection(4, 1);
    w.type_text(QStringLiteral("第二份"));
    prompts->accept(QStringLiteral("小四单"));  // xsd too
    w.save_as();
    const QString second = g_print_template_id;

    ASSERT_NE(first, second);
    // Each has a file of its own: the second is numbered.
    EXPECT_EQ(field(first, QStringLiteral("WJM")), QStringLiteral("xsd.frf"));
    // The second name has the same initials as the first, so the file is numbered: xsd1.frf.
    EXPECT_EQ(field(second, QStringLiteral("WJM")), QStringLiteral("xsd1.frf"));
    TemplateTable copy;
    ASSERT_TRUE(copy.load_file(home_path(QStringLiteral("RePort/xsd.frf"))));
    EXPECT_EQ(copy.text(4, 1), QStringLiteral("第一份"));
    ASSERT_TRUE(copy.load_file(home_path(QStringLiteral("RePort/xsd1.frf"))));
    EXPECT_EQ(copy.text(4, 1), QStringLiteral("第二份"));
    // A save-as copy takes kind, class and detail kind from the template it was made from.
    for (const QString& id : {first, second}) {
        EXPECT_EQ(field(id, QStringLiteral("KID")), QStringLiteral("80"));
        EXPECT_EQ(field(id, QStringLiteral("LBBM")), QStringLiteral("110"));
        EXPECT_EQ(field(id, QStringLiteral("FKID")), QStringLiteral("90"));
    }
    EXPECT_EQ(stored(first).text(4, 1), QStringLiteral("第一份"));
    EXPECT_EQ(stored(second).text(4, 1), QStringLiteral("第二份"));
    EXPECT_EQ(w.combo(QStringLiteral("报表列表组合框"))->currentText(), QStringLiteral("小四单"));
    EXPECT_EQ(g_template_modified, 0);
    // The original keeps its own content.
    EXPECT_EQ(stored(QStringLiteral("10")).text(4, 1), QString());
}

// Templates whose names share their initials, or have none, each get a file
// of their own (through 另存为 and 改名); the print-settings archive holds each
// under it, and a restore gives every row back its own layout, which its print
// then shows.
TEST_F(DesignerTest, templates_of_one_initials_keep_their_own_layouts_through_the_archive)
{
    g_operator_rights = QStringLiteral("#1101=1#1111=1#");
    PrintTemplateWindow& w = open();
    // Each save_as first writes the template's name into cell (4,1), so every layout can be told
    // apart by that cell, and returns the new row's ID.
    const auto save_as = [&](const QString& name) {
        w.set_selection(4, 1);
        w.type_text(name);
        prompts->accept(name);
        w.save_as();
        return g_print_template_id;
    };
    struct Case {
        QString name, file, id;
    };
    // Colliding initials are numbered (jhd, jhd1, shd, shd1); the two names that yield no initials
    // get numbered files of their own, 1.frf and 2.frf.
    QList<Case> cases = {{QStringLiteral("进货单"), QStringLiteral("jhd.frf")},
                         {QStringLiteral("交货单"), QStringLiteral("jhd1.frf")},
                         {QStringLiteral("送货单"), QStringLiteral("shd.frf")},
                         {QStringLiteral("收货单"), QStringLiteral("shd1.frf")},
                         {QStringLiteral("𠀀𠀁"), QStringLiteral("1.frf")},
                         {QStringLiteral("𠀂"), QStringLiteral("2.frf")}};
    for (Case& c : cases)
        c.id = save_as(c.name);
    // 改名 of the first template to a name of taken initials.
    QComboBox* list = w.combo(QStringLiteral("报表列表组合框"));
    list->setCurrentIndex(list->findText(QStringLiteral("销售单模板")));
    // select_template_in_list loads the chosen entry and sets the global ID, which the ASSERT then
    // checks.
    w.select_template_in_list();
    ASSERT_EQ(g_print_template_id, QStringLiteral("10"));
    w.set_selection(4, 1);
    w.type_text(QStringLiteral("接货单"));
    // The save's overwrite question comes first, then the rename asks for a name; answers are used
    // in the order they are queued.
    prompts->accept();  // the save's question
    ASSERT_TRUE(w.save_print_template());
    prompts->accept(QStringLiteral("接货单"));
    w.rename_template();
    // Renaming row 10 to 接货单 finds jhd and jhd1 taken and gives it jhd2.
    cases.append({QStringLiteral("接货单"), QStringLiteral("jhd2.frf"), QStringLiteral("10")});
    for (const Case& c : cases) {
        EXPECT_EQ(field(c.id, QStringLiteral("MC")), c.name);
        EXPECT_EQ(field(c.id, QStringLiteral("WJM")), c.file) << c.name.toStdString();
    }

    const QString archive = home_path(QStringLiteral("print.dyj"));
    // The backup asks for the archive path, and every row's file must appear in the archive under
    // its own name.
    prompts->accept(archive);
    backup_print_templates();
    ASSERT_EQ(prompts->last_text(), QStringLiteral("备份成功!"));
    QStringList entries;
    ASSERT_TRUE(list_zip_entries(archive, entries));
    for (const Case& c : cases)
        EXPECT_TRUE(entries.contains(c.file)) << c.file.toStdString();

    // Every layout is changed afterwards; the restore brings each its own back.
    for (const Case& c : cases)
        exec(QStringLiteral("update dylb set BZ=? where ID=?"), {stored(QStringLiteral("11")).to_bytes(), c.id});
    prompts->accept(archive);
    restore_print_templates();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功"));
    for (const Case& c : cases) {
        EXPECT_EQ(stored(c.id).text(4, 1), c.name);
        previews = 0;
        // print_document renders the row for document ID '0' into previewed; the restored cell
        // (4,1) must survive printing.
        ASSERT_TRUE(print_document(g_database, c.id, QStringLiteral("0"), previewed));
        EXPECT_EQ(previewed.text(4, 1), c.name);
    }
}

// A file name two rows share (as older releases gave it) is split before the
// designer or the archive uses it: each row keeps its own layout.
TEST_F(DesignerTest, a_shared_file_name_is_split_and_each_row_keeps_its_layout)
{
    g_operator_rights = QStringLiteral("#1101=1#");
    TemplateTable t = stored(QStringLiteral("10"));
    t.set_text(4, 1, QStringLiteral("进货单"));
    // Rows 20 and 21 name the same file up to letter case, and row 22 has no file name at all.
    add_template(20, QStringLiteral("进货单"), QStringLiteral("jhd.frf"), t.to_bytes(), QString());
    t.set_text(4, 1, QStringLiteral("交货单"));
    add_template(21, QStringLiteral("交货单"), QStringLiteral("JHD.frf"), t.to_bytes(), QString());
    add_template(22, QStringLiteral("旧模板"), QString(), t.to_bytes(), QString());

    // The backup splits the shared names before writing the archive.
    prompts->accept(home_path(QStringLiteral("print.dyj")));
    backup_print_templates();
    ASSERT_EQ(prompts->last_text(), QStringLiteral("备份成功!"));
    EXPECT_EQ(field(QStringLiteral("20"), QStringLiteral("WJM")), QStringLiteral("jhd.frf"));
    // The case-only duplicate counts as the same file and is numbered: jhd1.frf.
    EXPECT_EQ(field(QStringLiteral("21"), QStringLiteral("WJM")), QStringLiteral("jhd1.frf"));
    // The empty file name is derived from the row's name: 旧模板 gives jmb.frf.
    EXPECT_EQ(field(QStringLiteral("22"), QStringLiteral("WJM")), QStringLiteral("jmb.frf"));
    EXPECT_EQ(stored(QStringLiteral("20")).text(4, 1), QStringLiteral("进货单"));
    EXPECT_EQ(stored(QStringLiteral("21")).text(4, 1), QStringLiteral("交货单"));
    QStringList entries;
    ASSERT_TRUE(list_zip_entries(home_path(QStringLiteral("print.dyj")), entries));
    EXPECT_TRUE(entries.contains(QStringLiteral("jhd.frf")) && entries.contains(QStringLiteral("jhd1.frf"))
                && entries.contains(QStringLiteral("jmb.frf")))
        << entries.join(' ').toStdString();

    // The designer splits as well, before it writes a working copy.
    exec(QStringLiteral("update dylb set WJM='jhd.frf' where ID=21"));
    g_print_template_id = QStringLiteral("21");
    open();
    // Opening row 21 gives it jhd1.frf and writes its own layout there, while row 20's stored
    // bytes stay as they were.
    EXPECT_EQ(g_template_file_name, QStringLiteral("jhd1.frf"));
    TemplateTable copy;
    ASSERT_TRUE(copy.load_file(home_path(QStringLiteral("RePort/jhd1.frf"))));
    EXPECT_EQ(copy.text(4, 1), QStringLiteral("交货单"));
    EXPECT_EQ(stored(QStringLiteral("20")).text(4, 1), QStringLiteral("进货单"));
}

// A name whose initials hold a colon ("新：维修单" gives "x:wxd", which an
// archive's reader takes for a drive) gets a file name the archive takes back,
// through 另存为 and 改名 and for a row an older release named so; a file left
// in RePort under such a name stays out of the archive and is said. The
// backup restores every template with the others.
TEST_F(DesignerTest, a_name_read_as_a_drive_letter_is_backed_up_and_restored_with_the_others)
{
    g_operator_rights = QStringLiteral("#1101=1#1111=1#");
    PrintTemplateWindow& w = open();
    w.set_selection(4, 1);
    // The colon that the initials of 新：维修单 would hold is left out, so the save-as file is
    // xwxd.frf.
    w.type_text(QStringLiteral("新：维修单"));
    prompts->accept(QStringLiteral("新：维修单"));
    w.save_as();
    const QString saved = g_print_template_id;
    EXPECT_EQ(field(saved, QStringLiteral("WJM")), QStringLiteral("xwxd.frf"));
    // 改名 of the first template to such a name.
    prompts->accept(QStringLiteral("旧：维修单"));
    QComboBox* list = w.combo(QStringLiteral("报表列表组合框"));
    list->setCurrentIndex(list->findText(QStringLiteral("销售单模板")));
    // Renaming row 10 to 旧：维修单 gives jwxd.frf in the same way.
    w.rename_template();
    EXPECT_EQ(field(QStringLiteral("10"), QStringLiteral("WJM")), QStringLiteral("jwxd.frf"));
    // A row an older release named, with its working copy left in RePort.
    TemplateTable t = stored(QStringLiteral("10"));
    t.set_text(4, 1, QStringLiteral("老：维修单"));
    // Row 30 stores a file name holding a colon, and a file of that name sits in RePort beside the
    // others.
    add_template(30, QStringLiteral("老：维修单"), QStringLiteral("l:wxd.frf"), t.to_bytes(), QString());
    write_file(home_path(QStringLiteral("RePort/l:wxd.frf")), t.to_bytes());

    const QString archive = home_path(QStringLiteral("print.dyj"));
    prompts->accept(archive);
    backup_print_templates();
    // The backup renames row 30's file to lwxd.frf. The stray RePort file l:wxd.frf cannot go into
    // the archive and is listed after the success line.
    EXPECT_EQ(prompts->last_text(), QStringLiteral("备份成功!\r\n\r\n模板文件夹中以下文件的名称不能放进备份，没有备份：\r\nl:wxd.frf"));
    EXPECT_EQ(field(QStringLiteral("30"), QStringLiteral("WJM")), QStringLiteral("lwxd.frf"));
    QStringList entries;
    ASSERT_TRUE(list_zip_entries(archive, entries));
    for (const QString& file : {QStringLiteral("xwxd.frf"), QStringLiteral("jwxd.frf"), QStringLiteral("lwxd.frf"),
                                QStringLiteral("xtxsd.frf")})
        EXPECT_TRUE(entries.contains(file)) << file.toStdString();

    // Each row's bytes are kept, then BZ is blanked, so the restore alone must give every row back
    // exactly, system template 11 included.
    const QStringList ids = {saved, QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("30")};
    QList<QByteArray> before;
    for (const QString& id : ids) {
        before << read_template_bytes(id);
        exec(QStringLiteral("update dylb set BZ=? where ID=?"), {QByteArray(), id});
    }
    prompts->accept(archive);
    restore_print_templates();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功"));
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(read_template_bytes(ids[i]), before[i]) << ids[i].toStdString();
}

// Between a backup and its restore a template is renamed (its file name is
// taken by another, renamed too) and another deleted and a new one made that
// takes its file name: the restore gives every row only its own layout and
// names each file it left out.
TEST_F(DesignerTest, a_restore_after_renames_and_a_delete_gives_each_row_its_own_layout)
{
    g_operator_rights = QStringLiteral("#1101=1#1111=1#");
    PrintTemplateWindow& w = open();
    const auto save_as = [&](const QString& name) {
        w.set_selection(4, 1);
        w.type_text(name);
        prompts->accept(name);
        w.save_as();
        return g_print_template_id;
    };
    const QString jin = save_as(QStringLiteral("进货单"));    // jhd.frf
    const QString jiao = save_as(QStringLiteral("交货单"));   // jhd1.frf
    const QString song = save_as(QStringLiteral("送货单"));   // shd.frf
    const QString last = save_as(QStringLiteral("最后一张")); // the highest ID stays in use
    const QString archive = home_path(QStringLiteral("print.dyj"));
    // The backup is taken before any of the renames and the delete below.
    prompts->accept(archive);
    backup_print_templates();
    ASSERT_EQ(prompts->last_text(), QStringLiteral("备份成功!"));

    const auto select = [&](const QString& name) {
        QComboBox* list = w.combo(QStringLiteral("报表列表组合框"));
        list->setCurrentIndex(list->findText(name));
        w.select_template_in_list();
    };
    // 进货单 becomes 收货单 (shd1.frf), 送货单 is deleted, a new 送货单 takes shd.frf.
    select(QStringLiteral("进货单"));
    prompts->accept(QStringLiteral("收货单"));
    w.rename_template();
    // Delete asks twice, for the row and then for its file. Both are accepted, so shd.frf is
    // freed.
    select(QStringLiteral("送货单"));
    prompts->accept();  // delete
    prompts->accept();  // its file too
    w.delete_template();
    // The new row is made as 新送货单, so its file comes from those initials (xshd.frf). It is renamed
    // to 送货单 by SQL and given shd.frf below, matching the deleted row's name and file.
    const QString new_song = save_as(QStringLiteral("新送货单"));
    exec(QStringLiteral("update dylb set MC='送货单' where ID=?"), {new_song});
    // 交货单 becomes 进货单 and takes jhd.frf.
    select(QStringLiteral("交货单"));
    prompts->accept(QStringLiteral("进货单"));
    w.rename_template();
    // Now that 进货单 holds shd1.frf, jhd.frf is free and 交货单 takes it.
    ASSERT_EQ(field(jiao, QStringLiteral("WJM")), QStringLiteral("jhd.frf"));
    ASSERT_EQ(field(new_song, QStringLiteral("WJM")), QStringLiteral("xshd.frf"));
    exec(QStringLiteral("update dylb set WJM='shd.frf' where ID=?"), {new_song});
    ASSERT_NE(new_song, song);

    // Each changed row's current bytes are what it must still hold after the restore.
    QMap<QString, QByteArray> now;
    for (const QString& id : {jin, jiao, new_song, last})
        now[id] = read_template_bytes(id);
    // last's name and file are the same as at backup time, so its layout is overwritten here and
    // the restore must bring its own back.
    exec(QStringLiteral("update dylb set BZ=? where ID=?"), {stored(QStringLiteral("11")).to_bytes(), last});
    prompts->accept(archive);
    restore_print_templates();
    EXPECT_EQ(prompts->shown.back().title, QStringLiteral("恢复未完成"));
    const QString box = prompts->last_text();
    // Three of the six backed-up rows come back. The three left out are the archive's jhd, jhd1
    // and shd entries, each named as it was at backup. jiao now has exactly the name and file of
    // one entry, yet keeps its bytes, so the restore does not match by name and file alone.
    EXPECT_TRUE(box.startsWith(QStringLiteral("恢复未完成：已恢复 3 个模板"))) << box.toStdString();
    for (const QString& named : {QStringLiteral("jhd.frf（进货单）"), QStringLiteral("jhd1.frf（交货单）"),
                                 QStringLiteral("shd.frf（送货单）")})
        EXPECT_TRUE(box.contains(named + QStringLiteral("：备份后这个模板已删除或改名，没有给别的模板")))
            << named.toStdString() << "\n" << box.toStdString();
    // Each row keeps or gets its own layout, never another's.
    EXPECT_EQ(read_template_bytes(jin), now[jin]);
    EXPECT_EQ(read_template_bytes(jiao), now[jiao]);
    EXPECT_EQ(read_template_bytes(new_song), now[new_song]);
    EXPECT_EQ(stored(last).text(4, 1), QStringLiteral("最后一张"));
    EXPECT_EQ(stored(jiao).text(4, 1), QStringLiteral("交货单"));
    EXPECT_EQ(stored(new_song).text(4, 1), QStringLiteral("新送货单"));
    // The files in RePort hold each row's own layout too, not the archive's of that name.
    TemplateTable copy;
    ASSERT_TRUE(copy.load_file(home_path(QStringLiteral("RePort/jhd.frf"))));
    EXPECT_EQ(copy.text(4, 1), QStringLiteral("交货单"));
    ASSERT_TRUE(copy.load_file(home_path(QStringLiteral("RePort/shd.frf"))));
    EXPECT_EQ(copy.text(4, 1), QStringLiteral("新送货单"));

    // An archive written before the list was carried restores by file name, as it did.
    const QString old_archive = home_path(QStringLiteral("old.dyj"));
    // The old-style archive is a zipped folder holding one file under last's current file name,
    // with cell (4,1) set to 旧备份.
    TemplateTable t = stored(last);
    t.set_text(4, 1, QStringLiteral("旧备份"));
    const QString old_folder = home_path(QStringLiteral("old"));
    write_file(old_folder + QStringLiteral("/") + field(last, QStringLiteral("WJM")), t.to_bytes());
    {
        const FileGate gate;
        ASSERT_TRUE(gate.passed());
        // zip_folder runs inside a FileGate scope, whose passed() must hold before the archive is
        // written.
        ASSERT_TRUE(zip_folder(old_folder, old_archive));
    }
    prompts->accept(old_archive);
    restore_print_templates();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功"));
    // Without a row list in the archive, the restore matches by file name and puts 旧备份 into last.
    EXPECT_EQ(stored(last).text(4, 1), QStringLiteral("旧备份"));
}

TEST_F(DesignerTest, save_as_name_that_leaves_report_is_refused)
{
    PrintTemplateWindow& w = open();
    // A save-as name holding ../ is refused with the save failure, and no row with that name is
    // created.
    prompts->accept(QStringLiteral("../外面"));
    w.save_as();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("文件保存失败！"));
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select count(*) as N from dylb where MC=?"), {QStringLiteral("../外面")}));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.number(QStringLiteral("N")), 0);
}

TEST_F(DesignerTest, rename_updates_the_row_and_the_working_copy)
{
    PrintTemplateWindow& w = open();
    // A working copy holding the stored bytes is in place, so the rename has a file to move.
    write_file(home_path(QStringLiteral("RePort/xsdmb.frf")), stored(QStringLiteral("10")).to_bytes());
    prompts->accept(QStringLiteral("门店单"));
    w.rename_template();
    // The name prompt starts from the template's current name.
    EXPECT_EQ(prompts->shown.front().initial, QStringLiteral("销售单模板"));
    EXPECT_EQ(field(QStringLiteral("10"), QStringLiteral("MC")), QStringLiteral("门店单"));
    // 门店单 gives mdd.frf; the working copy moves to it, and the global file name and the list
    // follow.
    EXPECT_EQ(field(QStringLiteral("10"), QStringLiteral("WJM")), QStringLiteral("mdd.frf"));
    EXPECT_TRUE(QFile::exists(home_path(QStringLiteral("RePort/mdd.frf"))));
    EXPECT_EQ(g_template_file_name, QStringLiteral("mdd.frf"));
    EXPECT_EQ(w.combo(QStringLiteral("报表列表组合框"))->currentText(), QStringLiteral("门店单"));
}

TEST_F(DesignerTest, rename_or_delete_never_reaches_outside_report)
{
    PrintTemplateWindow& w = open();
    // A file one level above RePort that the delete below must leave as it is.
    write_file(home_path(QStringLiteral("wm.frf")), QByteArray("outside"));
    prompts->accept(QStringLiteral("../外面"));
    w.rename_template();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("文件保存失败！"));
    EXPECT_EQ(field(QStringLiteral("10"), QStringLiteral("MC")), QStringLiteral("销售单模板"));

    // Row 10's file is pointed outside RePort by SQL; the delete reports failure and the outside
    // file keeps its bytes.
    exec(QStringLiteral("update dylb set WJM='../wm.frf' where ID=10"));
    prompts->accept();  // confirm
    prompts->accept();  // 是否删除相关文件报表！
    w.delete_template();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("文件删除失败！"));
    EXPECT_EQ(read_file(home_path(QStringLiteral("wm.frf"))), QByteArray("outside"));
}

TEST_F(DesignerTest, deleting_a_system_template_is_refused_before_anything_is_removed)
{
    g_print_template_id = QStringLiteral("11");
    PrintTemplateWindow& w = open();
    // One answer is queued. The system row and its working copy both remain, and the last box is
    // the refusal.
    prompts->accept();
    w.delete_template();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("系统设定，不能删除！"));
    EXPECT_EQ(field(QStringLiteral("11"), QStringLiteral("MC")), QStringLiteral("系统销售单"));
    EXPECT_TRUE(QFile::exists(home_path(QStringLiteral("RePort/xtxsd.frf"))));
}

TEST_F(DesignerTest, deleting_a_template_removes_row_file_and_list_entry)
{
    PrintTemplateWindow& w = open();
    prompts->accept();  // confirm
    prompts->accept();  // 是否删除相关文件报表！
    w.delete_template();
    EXPECT_EQ(field(QStringLiteral("10"), QStringLiteral("MC")), QString());
    EXPECT_FALSE(QFile::exists(home_path(QStringLiteral("RePort/xsdmb.frf"))));
    QComboBox* list = w.combo(QStringLiteral("报表列表组合框"));
    EXPECT_FALSE(items(list).contains(QStringLiteral("销售单模板")));
    // After the delete the list falls back to its first entry, and the global ID is that entry's
    // item data.
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(g_print_template_id, QString::number(list->itemData(0).toLongLong()));
}

TEST_F(DesignerTest, import_stores_only_our_template_files)
{
    PrintTemplateWindow& w = open();
    const QByteArray before = read_template_bytes(QStringLiteral("10"));
    // Unsaved text in the current cell: neither it nor an emptied table may end up stored over row
    // 10.
    w.type_text(QStringLiteral("未保存"));
    // A foreign file: refused, nothing stored, the designer locks with nothing
    // open, so closing cannot save the emptied table over the template.
    write_file(home_path(QStringLiteral("foreign.frf")), QByteArray("FRF\x01 foreign report"));
    // Import asks for a confirmation and then for the file path.
    prompts->accept();
    prompts->accept(home_path(QStringLiteral("foreign.frf")));
    w.import_template();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("读取文件出错！"));
    EXPECT_EQ(read_template_bytes(QStringLiteral("10")), before);
    EXPECT_FALSE(w.action(QStringLiteral("保存"))->isEnabled());
    // With nothing open, closing returns true without saving, and row 10's bytes stay the same.
    EXPECT_TRUE(w.confirm_close());
    EXPECT_EQ(read_template_bytes(QStringLiteral("10")), before);

    // One of ours: stored and opened.
    TemplateTable imported;
    imported.resize(2, 2);
    imported.set_text(1, 2, QStringLiteral("导入的"));
    // A file in the designer's own format is stored into row 10 and opened, and saving is enabled
    // again.
    write_file(home_path(QStringLiteral("ours.frf")), imported.to_bytes());
    prompts->accept();
    prompts->accept(home_path(QStringLiteral("ours.frf")));
    w.import_template();
    EXPECT_EQ(stored(QStringLiteral("10")), imported);
    EXPECT_EQ(w.table(), imported);
    EXPECT_TRUE(w.action(QStringLiteral("保存"))->isEnabled());

    // Declined: nothing asked further.
    prompts->reject();
    w.import_template();
    EXPECT_EQ(stored(QStringLiteral("10")), imported);
}

// Every file of a folder with its bytes.
QMap<QString, QByteArray> folder_snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Recurses into subfolders and includes hidden files, so a file written anywhere under the
    // folder shows up as a difference.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, read_file(path));
    }
    return files;
}

// A template file whose header claims a grid far larger than the file: the
// import refuses it from the header and leaves the program folder as it was.
TEST_F(DesignerTest, import_refuses_a_file_claiming_a_huge_grid)
{
    // The file lives outside the home folder, so the home snapshot can only change through what
    // the import writes.
    QTemporaryDir elsewhere;
    const QString bomb = elsewhere.filePath(QStringLiteral("bomb.frf"));
    // A magic text followed by nine 32-bit integers, written big-endian by QDataStream's default
    // byte order.
    QByteArray bytes("KVFRF");
    {
        QDataStream s(&bytes, QIODevice::WriteOnly | QIODevice::Append);
        s << qint32(1) << qint32(0) << qint32(0) << qint32(100) << qint32(100) << qint32(100) << qint32(100)
          << qint32(2000) << qint32(2000);
    }
    // One byte per claimed cell: far too few for the cells, enough to pass a byte count.
    bytes.append(QByteArray(2000 * 2000 + 16, '\0'));
    write_file(bomb, bytes);

    PrintTemplateWindow& w = open();
    const auto before = folder_snapshot(home_path());
    prompts->accept();
    prompts->accept(bomb);
    w.import_template();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("读取文件出错！"));
    // The whole home tree, RePort included, is byte for byte unchanged: the refusal came before
    // any working copy was written.
    EXPECT_TRUE(folder_snapshot(home_path()) == before);
}

TEST_F(DesignerTest, content_row_moves_only_upward)
{
    PrintTemplateWindow& w = open();
    // The table is grown directly, so refresh_grid must be called before the grid has rows 5 to 8
    // to select.
    w.table().resize(8, 3);
    w.refresh_grid();
    struct Step {
        int row, kind, expected;
    };
    // Row 4 content; 内容行 on 7 keeps 4; on 2 moves to 2; 自由行 on 4 (not content) keeps 2;
    // 自由行 on 2 leaves none.
    const QList<Step> steps{{4, 1, 4}, {7, 1, 4}, {2, 1, 2}, {4, 0, 2}, {2, 0, 0}};
    for (const Step& s : steps) {
        w.set_selection(s.row, 1);
        w.choose_row_kind(s.kind);
        EXPECT_EQ(g_template_content_row, s.expected) << s.row << " " << s.kind;
    }
    // Each change of the content row counts as a modification.
    EXPECT_EQ(g_template_modified, 1);
}

// Rows inserted or deleted above the content row carry its mark along; the
// saved template still prints one row per line.
TEST_F(DesignerTest, content_row_mark_moves_with_its_row)
{
    PrintTemplateWindow& w = open();
    // Row 2 gets a plain caption and row 3 the field placeholder, so the printout can show the
    // heading once above the expanded content row.
    w.set_selection(2, 1);
    w.type_text(QStringLiteral("数量"));
    w.set_selection(3, 1);
    w.type_text(QStringLiteral("%数量_510%"));
    w.choose_row_kind(1);
    ASSERT_EQ(g_template_content_row, 3);

    struct Step {
        const char* what;
        std::function<void()> act;
        int expected;
    };
    // Button 7 inserts a row below the current one and button 4 deletes the current row. add_rows
    // asks how many, and the two-row selection of delete_rows removes rows 2 and 3. Inserting or
    // deleting above the content row shifts its mark; inserting below it leaves the mark alone.
    const QList<Step> steps{
        {"button: row below row 1", [&] { w.set_selection(1, 1); w.table_button(7); }, 4},
        {"menu: two rows below row 1", [&] { prompts->accept(QStringLiteral("2")); w.set_selection(1, 1); w.add_rows(); }, 6},
        {"row below the content row", [&] { w.set_selection(6, 1); w.table_button(7); }, 6},
        {"menu: delete rows 2 and 3", [&] { w.set_selection(2, 1, 2, 1); w.delete_rows(); }, 4},
        {"button: delete row 1", [&] { w.set_selection(1, 1); w.table_button(4); }, 3},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(g_template_content_row, step.expected) << step.what;
        // The text is compared after remove_blanks, so only its non-blank characters have to
        // match.
        EXPECT_EQ(remove_blanks(w.table().text(g_template_content_row, 1)), QStringLiteral("%数量_510%")) << step.what;
    }

    prompts->accept();
    ASSERT_TRUE(w.save_print_template());
    EXPECT_EQ(field(QStringLiteral("10"), QStringLiteral("HLX")), QStringLiteral("3"));

    // Document 300 of kind 80 with three detail rows whose quantities are 2, 3 and 4.
    exec(QStringLiteral("insert into wxsj (ID, BH, KID) values (300, 'XS-1', '80')"));
    exec(QStringLiteral("insert into wxmx (ID, DJID, KID, SL) values (1, '300', '80', 2), (2, '300', '80', 3), "
                         "(3, '300', '80', 4)"));
    ASSERT_TRUE(print_document(g_database, QStringLiteral("10"), QStringLiteral("300"), previewed));
    QStringList column;
    for (int r = 1; r <= previewed.row_count(); ++r)
        column << previewed.text(r, 1);
    EXPECT_EQ(column.count(QStringLiteral("数量")), 1) << column.join(QLatin1Char('|')).toStdString();
    // Printed rows 2 to 5 are the heading and one line per detail row. So the content row is
    // expanded once, and the heading is not repeated.
    EXPECT_EQ(column.mid(1, 4), (QStringList{QStringLiteral("数量"), QStringLiteral("2"), QStringLiteral("3"),
                                             QStringLiteral("4")}));

    // Deleting the content row itself leaves the template without one.
    w.set_selection(3, 1);
    w.delete_rows();
    EXPECT_EQ(g_template_content_row, 0);
}

TEST_F(DesignerTest, field_boxes_follow_the_row_kind)
{
    PrintTemplateWindow& w = open();
    QComboBox* free = w.combo(QStringLiteral("单元格组合框"));
    QComboBox* content = w.combo(QStringLiteral("内容行组合框"));
    w.set_selection(3, 2);
    w.choose_row_kind(1);
    EXPECT_EQ(w.combo(QStringLiteral("行类型组合框"))->currentText(), QStringLiteral("内容行"));
    EXPECT_FALSE(free->isEnabled());
    EXPECT_TRUE(content->isEnabled());
    // A choice in the disabled free-row box writes nothing into the cell.
    w.choose_free_field(0);  // disabled: nothing
    EXPECT_EQ(w.table().text(3, 2), QString());
    w.choose_content_field(content->findText(QStringLiteral("数量")));
    // A content field is written as %caption_ID%, here %数量_510%.
    EXPECT_EQ(w.table().text(3, 2), QStringLiteral("%数量_510%"));

    w.set_selection(4, 2);
    EXPECT_EQ(w.combo(QStringLiteral("行类型组合框"))->currentText(), QStringLiteral("自由行"));
    EXPECT_TRUE(free->isEnabled());
    EXPECT_FALSE(content->isEnabled());
    w.choose_free_field(free->findText(QStringLiteral("日期")));
    EXPECT_EQ(w.table().text(4, 2), QStringLiteral("%日期_501%"));
    w.choose_system_field(4);
    EXPECT_EQ(w.table().text(4, 2), QStringLiteral("%系统时间%"));
}

TEST_F(DesignerTest, cell_state_shows_style_alignment_and_size)
{
    PrintTemplateWindow& w = open();
    w.set_selection(3, 2);  // italic + underline
    EXPECT_FALSE(w.action(QStringLiteral("字体加粗"))->isChecked());
    EXPECT_TRUE(w.action(QStringLiteral("字体倾斜"))->isChecked());
    EXPECT_TRUE(w.action(QStringLiteral("字体加下划线"))->isChecked());
    // Size 95 is not offered, so the size box falls back to its first entry.
    w.set_selection(3, 3);  // size 95 is not offered: the first entry
    EXPECT_EQ(w.combo(QStringLiteral("字号组合框"))->currentText(), QStringLiteral("16"));

    // Sizes map to box positions unevenly: 50 and 60 are neighbours at 17 and 18, 700 is at 34. A
    // size not offered, such as 17, falls to index 0.
    for (const auto& [size, index] : QList<QPair<int, int>>{{16, 0}, {18, 1}, {50, 17}, {60, 18}, {700, 34}, {17, 0}})
        EXPECT_EQ(font_size_index(size), index) << size;

    // Bold through the toolbar over a range, then right alignment.
    w.set_selection(1, 1, 2, 2);
    w.action(QStringLiteral("字体加粗"))->trigger();
    w.format_button(18);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c) {
            // Style 1 is bold; earlier the style 6 cell showed italic and underline but not bold.
            EXPECT_EQ(w.table().font_style(r, c), 1);
            EXPECT_EQ(w.table().alignment(r, c), kAlignRight);
        }
    EXPECT_TRUE(w.action(QStringLiteral("右对齐"))->isChecked());
    EXPECT_FALSE(w.action(QStringLiteral("左对齐"))->isChecked());
}

TEST_F(DesignerTest, clicking_a_cell_shows_that_cells_state)
{
    PrintTemplateWindow& w = open();
    // A real mouse click needs a shown window that has been exposed; the wait allows up to 30
    // seconds.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 30000));
    QTableWidget* grid = w.grid();
    // Grid items are 0-based while the window's methods are 1-based, hence the minus one.
    const auto click = [grid](int row, int column) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                          grid->visualItemRect(grid->item(row - 1, column - 1)).center());
    };
    click(3, 2);  // italic + underline
    EXPECT_TRUE(w.action(QStringLiteral("字体倾斜"))->isChecked());
    EXPECT_TRUE(w.action(QStringLiteral("字体加下划线"))->isChecked());
    click(2, 1);  // a plain cell holding a free-row field
    EXPECT_FALSE(w.action(QStringLiteral("字体倾斜"))->isChecked());
    EXPECT_EQ(w.combo(QStringLiteral("单元格组合框"))->currentText(), QStringLiteral("客户姓名"));
}

TEST_F(DesignerTest, deleting_the_last_row_or_column_is_refused)
{
    PrintTemplateWindow& w = open();
    // Shrunk to two rows and one column, so one delete succeeds and every later one is refused.
    w.table().resize(2, 1);
    w.refresh_grid();
    w.set_selection(1, 1);
    w.table_button(4);
    EXPECT_EQ(w.table().row_count(), 1);
    // The flag is reset so the check at the end shows that refusals mark nothing as modified.
    g_template_modified = 0;
    w.table_button(4);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("只有一行了，不能再删除行了"));
    EXPECT_EQ(prompts->shown.back().title, QStringLiteral("操作失败"));
    w.table_button(5);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("只有一列了，不能再删除列了"));
    w.delete_rows();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("最少保留一行"));
    EXPECT_EQ(prompts->shown.back().title, QStringLiteral("出错"));
    w.delete_columns();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("最少保留一列"));
    EXPECT_EQ(prompts->shown.back().title, QStringLiteral("出错了"));
    EXPECT_EQ(g_template_modified, 0);
}

TEST_F(DesignerTest, table_menus_size_insert_and_clear)
{
    PrintTemplateWindow& w = open();
    // Two rows from row 2 and one column: rows 2 and 3 get height 120, and row 1 does not.
    w.set_selection(2, 2, 2, 1);
    prompts->accept(QStringLiteral("120"));
    w.set_row_height();
    EXPECT_EQ(w.table().row_height(2), 120);
    EXPECT_EQ(w.table().row_height(3), 120);
    EXPECT_NE(w.table().row_height(1), 120);
    prompts->accept(QStringLiteral("400"));
    w.set_column_width();
    EXPECT_EQ(w.table().column_width(2), 400);

    w.set_selection(2, 2);
    // A rejected count prompt adds no rows.
    prompts->reject();
    w.add_rows();
    EXPECT_EQ(w.table().row_count(), 4);
    prompts->accept(QStringLiteral("2"));
    w.add_rows();
    EXPECT_EQ(w.table().row_count(), 6);
    // The new rows went in below row 2, so row 2 still holds the customer field.
    EXPECT_EQ(w.table().text(2, 1), QStringLiteral("%客户姓名_500%"));  // rows went in below row 2
    prompts->accept(QStringLiteral("1"));
    w.add_columns();
    EXPECT_EQ(w.table().column_count(), 4);

    // Borders over a range: the outer frame only.
    w.set_selection(1, 1, 2, 2);
    w.table_button(11);
    EXPECT_TRUE(w.table().has_border(1, 1, BorderLeft | BorderTop));
    EXPECT_TRUE(w.table().has_border(2, 2, BorderRight));
    EXPECT_FALSE(w.table().has_border(1, 1, BorderRight));
    w.table_button(12);
    EXPECT_FALSE(w.table().has_border(1, 1, BorderLeft));

    // Merge and split at the current cell.
    w.table_button(1);
    ASSERT_EQ(w.table().merged_ranges().size(), 1);
    EXPECT_EQ(w.grid()->columnSpan(0, 0), 2);
    w.table_button(2);
    EXPECT_TRUE(w.table().merged_ranges().isEmpty());
}

TEST_F(DesignerTest, picture_cells_and_the_delete_key)
{
    PrintTemplateWindow& w = open();
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = home_path(QStringLiteral("logo.bmp"));
    ASSERT_TRUE(image.save(path));
    // Selection of one row and two columns: both cells in row 4 become pictures holding the file's
    // raw bytes.
    w.set_selection(4, 1, 1, 2);
    prompts->accept(path);
    w.insert_picture();
    EXPECT_EQ(w.table().cell_kind(4, 1), CellKind::Picture);
    EXPECT_EQ(w.table().cell_kind(4, 2), CellKind::Picture);
    EXPECT_EQ(w.table().alignment(4, 2), kAlignPicture);
    EXPECT_EQ(w.table().cell(4, 1).picture, read_file(path));

    // The Delete key on the grid turns picture cells back into text cells.
    w.set_selection(4, 1, 1, 2);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(w.grid(), &del);
    EXPECT_EQ(w.table().cell_kind(4, 1), CellKind::Text);
    EXPECT_EQ(w.table().cell_kind(4, 2), CellKind::Text);

    // On a text cell the same key clears its text.
    w.set_selection(1, 1);
    QCoreApplication::sendEvent(w.grid(), &del);
    EXPECT_EQ(w.table().text(1, 1), QString());
}

TEST_F(DesignerTest, closing_asks_only_about_changes)
{
    PrintTemplateWindow& w = open();
    // Nothing changed: closing is allowed without a single question.
    EXPECT_TRUE(w.confirm_close());
    EXPECT_TRUE(prompts->shown.empty());

    w.set_selection(1, 2);
    w.choose_system_field(0);  // a change of the table: asks on closing
    // An answer whose text is No closes without saving.
    PromptAnswer no;
    no.text = QStringLiteral("No");
    prompts->answers.push_back(no);
    EXPECT_TRUE(w.confirm_close());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("内容被修改，是否保存？"));

    // Cancel keeps the window open.
    prompts->reject();  // Cancel
    EXPECT_FALSE(w.confirm_close());

    prompts->accept();  // Yes
    prompts->reject();  // but not overwriting: the window stays
    EXPECT_FALSE(w.confirm_close());
    prompts->accept();
    prompts->accept();
    EXPECT_TRUE(w.confirm_close());
    // The Yes path saved before closing: cell (1,2) holds %单位名称%, the placeholder of system field
    // 0.
    EXPECT_EQ(stored(QStringLiteral("10")).text(1, 2), QStringLiteral("%单位名称%"));
}

TEST_F(DesignerTest, picking_another_template_discards_changes_without_asking)
{
    PrintTemplateWindow& w = open();
    w.set_selection(4, 3);
    w.type_text(QStringLiteral("未保存"));
    QComboBox* list = w.combo(QStringLiteral("报表列表组合框"));
    list->setCurrentIndex(list->findText(QStringLiteral("系统销售单")));
    // Switching templates drops the unsaved text without asking, and row 10 stays as it was
    // stored.
    w.select_template_in_list();
    EXPECT_TRUE(prompts->shown.empty());
    EXPECT_EQ(g_print_template_id, QStringLiteral("11"));
    EXPECT_EQ(w.table().text(4, 3), QString());
    EXPECT_EQ(stored(QStringLiteral("10")).text(4, 3), QString());
}

TEST_F(DesignerTest, picking_a_template_that_fails_to_open_leaves_nothing_to_save)
{
    PrintTemplateWindow& w = open();
    w.set_selection(4, 3);
    w.type_text(QStringLiteral("未保存"));
    // Row 11's bytes no longer decode, so picking it fails to open.
    exec(QStringLiteral("update dylb set BZ=? where ID=11"), {QByteArray("not a template")});
    QComboBox* list = w.combo(QStringLiteral("报表列表组合框"));
    list->setCurrentIndex(list->findText(QStringLiteral("系统销售单")));
    w.select_template_in_list();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("读取文件出错,可能外部数据被改名或删除！"));
    // The window is left with nothing open: closing asks nothing, and save is refused, so row 11's
    // bad bytes are not replaced.
    EXPECT_TRUE(w.confirm_close());  // the discarded changes are not asked about
    EXPECT_FALSE(w.save_print_template());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("对不起,当前没有打开任何模板,不能进行保存,请打开后再执行"));
    EXPECT_EQ(read_template_bytes(QStringLiteral("11")), QByteArray("not a template"));
}

// Every write of the designer asks the 样式设计 box of the template's kind
// (kind 80 here: 9138007) itself, whoever opened it: refused, it asks nothing further and
// nothing is written.
TEST_F(DesignerTest, every_write_without_the_kinds_design_box_is_refused_and_writes_nothing)
{
    PrintTemplateWindow& w = open();
    w.set_selection(3, 1);
    w.type_text(QStringLiteral("改过"));
    // Joins every column a write could touch into one string, with BZ in hex, to compare before
    // and after.
    const auto stored_templates = [this] {
        return query_text(QStringLiteral("select group_concat(ID || MC || KID || WJM || HLX || hex(BZ), ';') from dylb"));
    };
    const QString before = stored_templates();
    // The rights string now denies 9138007, the design right of kind 80.
    g_operator_rights = QStringLiteral("#9138007=0#");
    prompts->shown.clear();
    EXPECT_FALSE(w.save_print_template());
    w.save_as();
    w.rename_template();
    w.delete_template();
    w.import_template();
    // Five commands, five refusals, and no other box: each command checks the right before asking
    // anything.
    EXPECT_EQ(prompts->texts(), QStringList(5, QStringLiteral("您无权操作此模块！")));
    EXPECT_EQ(stored_templates(), before);
    // The window's opening rights name only that one right.
    EXPECT_EQ(window_opening_rights(QStringLiteral("PrintTemplateWindow"), QString()), QStringList{QStringLiteral("9138007")});

    // With the rights emptied again, the same save goes through and changes the stored rows.
    g_operator_rights.clear();
    prompts->accept();  // 你要复盖…
    EXPECT_TRUE(w.save_print_template());
    EXPECT_NE(stored_templates(), before);
}

TEST_F(DesignerTest, opener_checks_the_right_and_the_chosen_template)
{
    QString opened;
    // The factory records the global template ID at the moment the window is built and returns no
    // widget.
    register_window(QStringLiteral("PrintTemplateWindow"), [&](const WindowRequest&) -> QWidget* {
        opened = g_print_template_id;
        return nullptr;
    });
    // A rights string denying 913807 stops the opener before it looks at the template.
    g_operator_rights = QStringLiteral("#913807=0#");
    EXPECT_FALSE(open_print_template_designer(QStringLiteral("913807"), QStringLiteral("10")));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("您无权操作此模块！"));
    g_operator_rights.clear();
    // With the right allowed, an empty template ID asks the user to choose a report.
    EXPECT_FALSE(open_print_template_designer(QStringLiteral("913807"), QString()));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("选择报表名称！"));
    // The opener sets the global ID to the chosen template before building the window.
    EXPECT_TRUE(open_print_template_designer(QStringLiteral("913807"), QStringLiteral("10")));
    EXPECT_EQ(opened, QStringLiteral("10"));
    // The factory is unregistered so later tests build the real window.
    register_window(QStringLiteral("PrintTemplateWindow"), {});
}

TEST_F(DesignerTest, edited_template_renders_to_pdf)
{
    PrintTemplateWindow& w = open();
    // A merged, centred title row over all three columns, with every line drawn, and text in cell
    // (2,2).
    w.set_selection(1, 1, 1, 3);
    w.table_button(1);   // merge the title row
    w.format_button(17); // centred
    w.table_button(10);  // all lines
    w.set_selection(2, 2);
    w.type_text(QStringLiteral("维修单"));
    prompts->accept();
    ASSERT_TRUE(w.save_print_template());

    const QString pdf = home_path(QStringLiteral("edited.pdf"));
    // The stored layout renders to a PDF whose bytes start with %PDF and exceed 500.
    ASSERT_TRUE(render_template_pdf(stored(QStringLiteral("10")), pdf));
    const QByteArray bytes = read_file(pdf);
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_GT(bytes.size(), 500);

    // The preview reaches the handler once with the window's current table.
    w.print_preview();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(previewed, w.table());
}

TEST_F(DesignerTest, preview_closes_with_the_designer)
{
    // The handler is emptied, so print_preview opens a real QPrintPreviewDialog.
    set_print_preview_handler({});
    PrintTemplateWindow& w = open();
    w.print_preview();
    const auto previews_open = [] {
        int n = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            n += qobject_cast<QPrintPreviewDialog*>(top) != nullptr;
        return n;
    };
    // The dialog can appear later, so the test waits up to 30 seconds for exactly one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return previews_open() == 1; }, 30000));
    EXPECT_EQ(previews_open(), 1);
    window.reset();  // the preview must not outlive the table it draws
    EXPECT_TRUE(QTest::qWaitFor([&] { return previews_open() == 0; }, 30000));
    EXPECT_EQ(previews_open(), 0);
}

}  // namespace
