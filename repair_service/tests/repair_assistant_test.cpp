/*
 * Tests the pin-table encoding, the attached-file opener and the repair-data assistant window
 * against a scratch database. The pin-table test calls encode_pin_table, decode_pin_table and
 * pin_row_with_marker directly. The file tests swap the viewer for a recorder, so nothing outside
 * the test is launched. The window tests fill wxzl, open RepairAssistantWindow and reach its
 * controls by object name. Prompts come back through the fixture's prompts recorder, and database
 * failures are forced with triggers that abort the write.
 */
#include "complaint_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/session.h"
#include "repair_service/repair_assistant_data.h"
#include "repair_service/repair_assistant_window.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSplitter>
#include <QTextEdit>
#include <QToolBox>
#include <QTreeWidget>

#include <memory>

TEST(PinTable, round_trip_keeps_gaps_and_drops_blank_rows)
{
    const QList<PinRow> grid = {{"9", "VCC", "5", QStringLiteral("供电")},
                                {"2", " ", QStringLiteral("　"), ""},  // blank: left out
                                {"3", "GND", "0", ""},
                                {"4", QStringLiteral("输 出"), "3 V", QStringLiteral("it's 100%🔧")}};
    const QString text = encode_pin_table(grid);
    // The pin written is the row's 1-based position, not its pin text, so the first row's "9" is
    // written as "1". The all-blank second row, where an ideographic space also counts as blank,
    // leaves no piece, and the last two rows keep 3 and 4. Each piece is the pin, " @" before
    // every field, and a closing " #"; spaces inside fields are kept.
    EXPECT_EQ(text, QStringLiteral("1 @VCC @5 @供电 #3 @GND @0 @ #4 @输 出 @3 V @it's 100%🔧 #"));
    const QList<PinRow> back = decode_pin_table(text);
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0].pin, "1");
    EXPECT_EQ(back[1].pin, "3");  // the gap stays
    // Decoding drops every whitespace character inside a field, so a round trip loses them, as the
    // next two checks also show.
    EXPECT_EQ(back[2].function, QStringLiteral("输出"));  // inner blanks are lost
    EXPECT_EQ(back[2].voltage, "3V");
    EXPECT_EQ(back[2].remark, QStringLiteral("it's100%🔧"));
    EXPECT_EQ(encode_pin_table({}), "");
    EXPECT_TRUE(decode_pin_table("").isEmpty());
    // Pieces are split on "#", so "1 @A #2" gives "1 @A " and "2", and each becomes a row.
    EXPECT_EQ(decode_pin_table("1 @A #2").size(), 2);  // a piece without its "#" still counts
    EXPECT_EQ(decode_pin_table("1 @A ##").size(), 2);  // an empty piece between two "#" counts

    // Returns 0 when no field holds "@" or "#", otherwise the 1-based row of the first field that
    // does, here 2 for "x#y".
    EXPECT_EQ(pin_row_with_marker(grid), 0);
    EXPECT_EQ(pin_row_with_marker({{"1", "A", "", ""}, {"2", "", "", "x#y"}}), 2);
}

class AttachedFileTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        // The recorder keeps every path handed to it and answers with viewer_works, so a test can
        // make the viewer fail.
        set_file_viewer([this](const QString& path) {
            viewed << path;
            return viewer_works;
        });
    }
    void TearDown() override
    {
        // Clears the recorder, since its lambda captures this fixture and must not outlive it.
        set_file_viewer({});
        KorvelTest::TearDown();
    }
    QStringList viewed;
    bool viewer_works = true;
};

TEST_F(AttachedFileTest, only_plain_existing_files_reach_the_viewer)
{
    const QString text = home_path("说明 书.txt");
    const QString program = home_path("run.sh");
    const QString launcher = home_path("x.desktop");
    write_file(text, "hello");
    write_file(program, "#!/bin/sh\ntouch started\n");
    write_file(launcher, "[Desktop Entry]\nExec=touch started\n");
    // With the owner execute bit set, run.sh counts as executable, while x.desktop is refused even
    // without that bit.
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);

    EXPECT_FALSE(open_attached_file(program));
    EXPECT_FALSE(open_attached_file(launcher));
    EXPECT_FALSE(open_attached_file(home_path("none.txt")));
    EXPECT_FALSE(open_attached_file(home_path()));  // a folder
    // No refused path reached the viewer, and each one gave one prompt, in call order.
    EXPECT_TRUE(viewed.isEmpty());
    EXPECT_EQ(prompts->texts(), QStringList({QStringLiteral("不能打开可执行文件：") + program,
                                             QStringLiteral("不能打开可执行文件：") + launcher,
                                             QStringLiteral("文件不存在：") + home_path("none.txt"),
                                             QStringLiteral("文件不存在：") + home_path()}));

    prompts->shown.clear();
    EXPECT_TRUE(open_attached_file(text));
    EXPECT_EQ(viewed, QStringList({text}));
    viewer_works = false;
    // A viewer returning false makes open_attached_file fail with its own message.
    EXPECT_FALSE(open_attached_file(text));
    EXPECT_EQ(prompts->texts(), QStringList({QStringLiteral("文件打开失败：") + text}));
}

class AssistantTest : public ComplaintTest {
protected:
    // BZ and FJ are stored empty, and pins go into YJ as given, so callers pass already-encoded
    // pin-table text.
    void add_entry(const QString& name, const QString& models, const QString& group, const QString& pins = QString())
    {
        exec("insert into wxzl (MC, XH, LBBM, BZ, FJ, YJ) values (?, ?, ?, '', '', ?)", {name, models, group, pins});
    }
    template <typename W>
    static W* child(QWidget* w, const char16_t* name)
    {
        // EXPECT_NE records a missing widget without stopping the test.
        W* c = w->findChild<W*>(QString::fromUtf16(name));
        EXPECT_NE(c, nullptr);
        return c;
    }
    static QStringList names(QWidget* w)
    {
        QStringList out;
        // Reads only top-level items, with the entry name in column 0.
        auto* list = child<QTreeWidget>(w, u"超级列表框资料");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0);
        return out;
    }
};

TEST_F(AssistantTest, handed_search_text_lists_the_first_group_at_once)
{
    add_entry(QStringLiteral("不制冷"), QStringLiteral("海鸥空调KF-25"), "1");
    add_entry(QStringLiteral("漏水"), QStringLiteral("美的空调"), "1");
    add_entry(QStringLiteral("100%_芯片"), QStringLiteral("海鸥空调KF-25"), "2");
    // A search text set before construction makes the window open in browse mode with matches from
    // the first page only. 漏水 is in group 1 but its model lacks the text, and 100%_芯片 is in group
    // 2.
    g_assistant_search = QStringLiteral("海鸥空调");
    {
        RepairAssistantWindow w;
        EXPECT_EQ(names(&w), QStringList({QStringLiteral("不制冷")}));
        EXPECT_EQ(child<QLineEdit>(&w, u"编辑框名称")->text(), QStringLiteral("不制冷"));
        EXPECT_EQ(w.windowTitle(), QStringLiteral("维修资料－－浏览"));
        EXPECT_TRUE(child<QLineEdit>(&w, u"编辑框名称")->isReadOnly());

        // "%" and "_" are matched as themselves.
        child<QLineEdit>(&w, u"编辑框搜索")->setText("0%_");
        // Changing the toolbox page lists that page with the box's text, and page 1 holds group
        // "2" here.
        child<QToolBox>(&w, u"卷帘式菜单1")->setCurrentIndex(1);
        EXPECT_EQ(names(&w), QStringList({QStringLiteral("100%_芯片")}));
        child<QLineEdit>(&w, u"编辑框搜索")->setText("%%");
        // No name or model holds "%%" literally, so the list empties.
        w.search_repair_data();
        EXPECT_TRUE(names(&w).isEmpty());
    }
    // The handed text is cleared by the time the window is gone, so the next window opens with the
    // hint.
    EXPECT_EQ(g_assistant_search, "");

    // From the menu: the hint, and the whole group.
    RepairAssistantWindow w;
    EXPECT_EQ(child<QLineEdit>(&w, u"编辑框搜索")->text(), QStringLiteral("输入搜索内容..."));
    // Without handed text, the whole first group lists: both group-1 entries.
    EXPECT_EQ(names(&w).size(), 2);
}

TEST_F(AssistantTest, a_whole_category_lists_at_most_3000)
{
    // Inserts 3001 rows into group 1 with a recursive count, one more than the list shows.
    exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3001) "
         "insert into wxzl (MC, XH, LBBM) select 'E' || i, '', '1' from n");
    RepairAssistantWindow w;
    EXPECT_EQ(names(&w).size(), 3000);
}

TEST_F(AssistantTest, new_entry_takes_the_open_group_with_models_and_pins)
{
    exec("insert into dqpp (ID, MC) values (7, '海鸥')");
    exec("insert into dqlb (ID, MC) values (4, '空调')");
    exec("insert into dqxh (ID, MC, PPID, LBID) values (11, 'KF-25', '7', '4'), (12, 'KF-35', '7', '4')");
    RepairAssistantWindow w;
    child<QToolBox>(&w, u"卷帘式菜单1")->setCurrentIndex(1);
    auto* models = child<QComboBox>(&w, u"组合框1");
    // choose_model does nothing while browsing.
    w.choose_model(0);  // browse: nothing
    EXPECT_EQ(child<QLineEdit>(&w, u"编辑框机型")->text(), "");
    // Toolbar button 1 starts a new entry in mode 新增.
    w.run_data_toolbar(1);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("维修资料－－编辑"));
    w.choose_model(models->findText("KF-25"));
    w.choose_model(models->findText("KF-35"));
    // Each chosen model appends brand, category and model name from dqpp, dqlb and dqxh, separated
    // by commas.
    EXPECT_EQ(child<QLineEdit>(&w, u"编辑框机型")->text(), QStringLiteral("海鸥空调KF-25,海鸥空调KF-35"));
    child<QLineEdit>(&w, u"编辑框名称")->setText(QStringLiteral("LA4440"));
    // Grid rows 1 to 3 are pins 1 to 3, and the pin count follows the rows even though row 2 stays
    // blank.
    w.insert_pin_rows(3);
    DataGrid* pins = child<DataGrid>(&w, u"高级表格1");
    pins->set_cell_text(1, 1, "VCC");
    pins->set_cell_text(3, 1, "GND");
    EXPECT_EQ(child<QLineEdit>(&w, u"脚数编辑框")->text(), "3");

    pins->set_cell_text(3, 3, "a@b");
    // A field holding "@" or "#" would break the encoding, so the save is refused, the message
    // names the row, and the mode stays 新增.
    EXPECT_FALSE(w.save_repair_data());
    EXPECT_EQ(prompts->texts(), QStringList({QStringLiteral("引脚表第3行不能含有@或#！")}));
    EXPECT_EQ(w.mode(), QStringLiteral("新增"));
    pins->set_cell_text(3, 3, "");
    ASSERT_TRUE(w.save_repair_data());
    // LBBM takes "2" from the open toolbox page. Blank row 2 is left out of YJ, and empty fields
    // still get their " @".
    EXPECT_EQ(value("select LBBM || '|' || YJ from wxzl"), QStringLiteral("2|1 @VCC @ @ #3 @GND @ @ #"));
    EXPECT_EQ(w.mode(), "");
    EXPECT_EQ(names(&w), QStringList({"LA4440"}));
    // After reloading from YJ, the decoded rows are packed, so grid row 2 holds pin 3, shown in
    // column 0.
    ASSERT_EQ(pins->last_row(), 2);
    EXPECT_EQ(pins->cell_text(2, 0), "3");
}

TEST_F(AssistantTest, failed_save_stays_in_edit_and_failed_delete_reports)
{
    add_entry(QStringLiteral("不制冷"), "", "1");
    RepairAssistantWindow w;
    w.run_data_toolbar(2);
    child<QLineEdit>(&w, u"编辑框名称")->setText(QStringLiteral("不制冷改"));
    // The trigger aborts every update, so the save's write fails.
    exec("create trigger refuse_update before update on wxzl begin select raise(abort, 'refused'); end");
    EXPECT_FALSE(w.save_repair_data());
    // A failed save keeps the edit mode and the typed text.
    EXPECT_EQ(w.mode(), QStringLiteral("修改"));
    EXPECT_EQ(child<QLineEdit>(&w, u"编辑框名称")->text(), QStringLiteral("不制冷改"));
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据更新出错啦！")));
    // Button 6 leaves editing and puts back the stored name.
    w.run_data_toolbar(6);
    EXPECT_EQ(child<QLineEdit>(&w, u"编辑框名称")->text(), QStringLiteral("不制冷"));

    exec("create trigger refuse_delete before delete on wxzl begin select raise(abort, 'refused'); end");
    prompts->shown.clear();
    // With the question accepted, the delete runs, hits the trigger and adds an error prompt after
    // the question, and the row stays listed.
    prompts->accept();
    w.run_data_toolbar(3);
    EXPECT_EQ(prompts->texts().size(), 2);
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [wxzl] 数据删除出错啦！")));
    EXPECT_EQ(names(&w).size(), 1);

    exec("drop trigger refuse_delete");
    // A rejected question deletes nothing.
    prompts->reject();
    w.run_data_toolbar(3);
    EXPECT_EQ(count("select count(*) from wxzl"), 1);
    prompts->accept();
    w.run_data_toolbar(3);
    EXPECT_EQ(count("select count(*) from wxzl"), 0);
    EXPECT_TRUE(names(&w).isEmpty());
}

TEST_F(AssistantTest, splitter_position_beyond_the_window_falls_back)
{
    // A stored 250 fits the shown window and is used as given.
    write_ini(g_config_path, QStringLiteral("维修资料"), QStringLiteral("分隔条1"), "250");
    {
        RepairAssistantWindow w;
        w.show();
        EXPECT_EQ(child<QSplitter>(&w, u"分隔条1")->sizes().first(), 250);
    }
    write_ini(g_config_path, QStringLiteral("维修资料"), QStringLiteral("分隔条1"), "5000");
    RepairAssistantWindow w;
    w.show();
    // A stored 5000 does not fit the window, so the splitter falls back to 300.
    EXPECT_EQ(child<QSplitter>(&w, u"分隔条1")->sizes().first(), 300);
}
