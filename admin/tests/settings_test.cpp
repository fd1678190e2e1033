/*
 * Exercises the settings dialog against a test database. Each case builds a SettingsWindow from
 * the settings parsed out of the sysinfo row with ID 1, edits its controls found by object name,
 * then calls save_settings and compares the stored rows and the in-memory g_settings. SetUp resets
 * the global business date, settings, start tab and operator rights before any window exists,
 * because a window reads them when it is built. TearDown clears them again along with the window
 * registry. saved_state gathers every row a save writes, so a refused or failed save can be shown
 * to leave all of them untouched. Later cases cover page navigation, kind ordering, state rows,
 * option switches, setting keys, shipped rows and window registration.
 */
#include "admin/admin_windows.h"
#include "admin/setting_key.h"
#include "admin/settings_store.h"
#include "admin/settings_window.h"
#include "app_frame/data_grid.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/test_support.h"
#include "app_frame/tests/support/window_recorder.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>

#include <memory>

namespace {

QString first_text(const QString& sql, const QVariantList& params = {})
{
    RecordSet rs;
    EXPECT_TRUE(rs.open(sql, params)) << qPrintable(g_database.last_error());
    return rs.next() ? rs.text(0) : QStringLiteral("<none>");
}

// Gathers column 0 of every row in query order; no rows give an empty list.
QStringList column_texts(const QString& sql)
{
    RecordSet rs;
    EXPECT_TRUE(rs.open(sql)) << qPrintable(g_database.last_error());
    QStringList out;
    while (rs.next())
        out << rs.text(0);
    return out;
}

// Every row of the tables a save writes, to compare before and after.
QStringList saved_state()
{
    // Each row is joined into one '|'-separated line and ordered by ID, so two snapshots compare
    // line by line. A changed cell in any of the three tables makes the lists differ.
    QStringList all = column_texts(QStringLiteral("select ID || '|' || SZ from sysinfo order by ID"));
    all += column_texts(QStringLiteral("select ID || '|' || MC || '|' || YS || '|' || BZ || '|' || BJSJ || '|' || ZHSJ "
                                       "from ztk order by ID"));
    all += column_texts(QStringLiteral("select ID || '|' || PX from klb order by ID"));
    return all;
}

class SettingsTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        // Fixes the business date as a day count from the epoch the code counts from, so
        // date-dependent code sees the same day on every run.
        g_business_date = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2026, 7, 5)));
        // g_settings must agree with the stored row before a window is built, since the window
        // fills its controls from it; the first test re-parses for the same reason after changing
        // the row.
        g_settings = parse_settings_text(first_text(QStringLiteral("select SZ from sysinfo where ID='1'")));
        g_settings_start_tab = 0;
        g_operator_rights = QStringLiteral("#1121=1#");  // 单据设置, which the kind editor asks
    }
    void TearDown() override
    {
        g_operator_rights.clear();
        // Windows registered by one case must not stay visible to the next.
        clear_window_registry();
        KorvelTest::TearDown();
    }

    template <typename T>
    static T* control(QWidget& w, const QString& name)
    {
        // findChild searches all descendants by object name. A missing control is reported with
        // its name, but the null is still returned to the caller.
        T* c = w.findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    static QLineEdit* line(QWidget& w, const char16_t* name) { return control<QLineEdit>(w, QString::fromUtf16(name)); }

    // Saves and expects "保存完毕".
    static void save(SettingsWindow& w, std::shared_ptr<ScriptedPrompts>& prompts)
    {
        // On failure the message lists every prompt shown, which usually holds the reason. An
        // ASSERT in a helper ends only the helper, not the calling test.
        ASSERT_TRUE(w.save_settings()) << prompts->texts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(prompts->last_text(), QStringLiteral("保存完毕"));
    }
    static int row_of(DataGrid* grid, int column, const QString& text)
    {
        // Grid rows start at 1 (row 0 holds the heading, as the navigation grid shows), so the
        // scan runs 1..last_row; -1 means no row has the text.
        for (int r = 1; r <= grid->last_row(); ++r)
            if (grid->cell_text(r, column) == text)
                return r;
        return -1;
    }
};

// ---------------------------------------------------------------- the 26 settings

TEST_F(SettingsTest, a_shop_that_never_saved_sees_the_defaults_and_a_save_writes_all_26)
{
    // A row holding only two values counts as never saved: the checks below expect the defaults,
    // including the name, rather than the stored first value.
    ASSERT_TRUE(g_database.execute(QStringLiteral("update sysinfo set SZ='新店┞地址┞' where ID='1'")));
    g_settings = parse_settings_text(first_text(QStringLiteral("select SZ from sysinfo where ID='1'")));
    SettingsWindow w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("系统设置"));
    EXPECT_EQ(line(w, u"单位名称：")->text(), kDefaultSettings[0]);
    EXPECT_EQ(line(w, u"每页显示数")->text(), QStringLiteral("500"));
    EXPECT_EQ(control<QComboBox>(w, QStringLiteral("表格字号"))->currentText(), QStringLiteral("13"));
    EXPECT_TRUE(control<QCheckBox>(w, QStringLiteral("显示历史记录时模糊查询"))->isChecked());
    EXPECT_TRUE(control<QRadioButton>(w, QStringLiteral("完工日期"))->isChecked());
    EXPECT_TRUE(control<QRadioButton>(w, QStringLiteral("宽管理模式"))->isChecked());
    EXPECT_EQ(control<QComboBox>(w, QStringLiteral("工资结算日"))->currentIndex(), 0);

    // The apostrophe shows that quotes are stored as typed in this field.
    line(w, u"单位名称：")->setText(QStringLiteral("Dovrin's 维修部"));
    control<QRadioButton>(w, QStringLiteral("严管理模式"))->setChecked(true);
    control<QComboBox>(w, QStringLiteral("工资结算日"))->setCurrentText(QStringLiteral("25"));
    save(w, prompts);

    const QString stored = first_text(QStringLiteral("select SZ from sysinfo where ID='1'"));
    const QStringList parts = stored.split(QStringLiteral("┞"));
    ASSERT_EQ(parts.size(), 27) << stored.toStdString();  // 26 values, each followed by the separator
    EXPECT_TRUE(parts.last().isEmpty());
    EXPECT_EQ(parts[0], QStringLiteral("Dovrin's 维修部"));  // quotes outside 12 and 19 stay as typed
    // Choosing the strict radio stores 2 at index 14.
    EXPECT_EQ(parts[14], QStringLiteral("2"));
    // Switches are stored as the texts 真 and 假.
    EXPECT_EQ(parts[19], QStringLiteral("真"));
    EXPECT_EQ(parts[20], QStringLiteral("假"));
    EXPECT_EQ(parts[25], QStringLiteral("25"));
    // After a save, g_settings is replaced by the parse of the stored text, so memory and database
    // agree.
    EXPECT_EQ(g_settings, parse_settings_text(stored));
    // Only a successful save accepts the dialog.
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(SettingsTest, terms_with_quotes_are_stored_with_the_mark_and_shown_with_quotes)
{
    const QString terms = QStringLiteral("1. 保修'三个月'\n2. it's \"ok\"");
    {
        SettingsWindow w;
        control<QPlainTextEdit>(w, QStringLiteral("服务条款内容"))->setPlainText(terms);
        save(w, prompts);
    }
    const QStringList parts = first_text(QStringLiteral("select SZ from sysinfo where ID='1'")).split(QStringLiteral("┞"));
    // In the terms (index 11) each single quote is stored as ⊙, while double quotes and the
    // newline stay as typed.
    EXPECT_EQ(parts[11], QStringLiteral("1. 保修⊙三个月⊙\n2. it⊙s \"ok\""));
    EXPECT_EQ(g_settings[11], parts[11]);
    SettingsWindow again;
    // A fresh window turns ⊙ back into single quotes, so the user sees exactly what was typed.
    EXPECT_EQ(control<QPlainTextEdit>(again, QStringLiteral("服务条款内容"))->toPlainText(), terms);
}

TEST_F(SettingsTest, a_value_holding_the_separator_is_refused_and_nothing_is_written)
{
    const QStringList before = saved_state();
    const Settings settings_before = g_settings;
    SettingsWindow w;
    // The separator inside a value would shift every later field when the row is split, so the
    // save must refuse it.
    line(w, u"单位地址：")->setText(QStringLiteral("上海┞浦东"));
    EXPECT_FALSE(w.save_settings());
    // The refusal is the only prompt; no "保存完毕" follows.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("设置内容不能包含“┞”！")});
    EXPECT_EQ(saved_state(), before);
    EXPECT_EQ(g_settings, settings_before);
    EXPECT_NE(w.result(), QDialog::Accepted);
}

TEST_F(SettingsTest, a_failing_statement_in_the_middle_rolls_everything_back)
{
    // The trigger aborts every update of klb, so the save fails at the kinds after earlier
    // statements have run.
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "create trigger refuse_px before update on klb begin select raise(abort, 'kinds are locked'); end")));
    const QStringList before = saved_state();
    const Settings settings_before = g_settings;
    SettingsWindow w;
    line(w, u"单位名称：")->setText(QStringLiteral("改过的名称"));
    // Changes a state colour so that the ztk table also has a write to roll back.
    w.set_state_colour(1, 0x123456);
    EXPECT_FALSE(w.save_settings());
    ASSERT_EQ(prompts->texts().size(), 1);
    // The error names the table and carries the database's own message.
    EXPECT_TRUE(prompts->texts()[0].startsWith(QStringLiteral("  [klb] 数据更新出错啦！"))) << prompts->texts()[0].toStdString();
    EXPECT_TRUE(prompts->texts()[0].contains(QStringLiteral("kinds are locked")));
    // The failed save must not leave a transaction open.
    EXPECT_FALSE(g_database.in_transaction());
    EXPECT_EQ(saved_state(), before);
    EXPECT_EQ(g_settings, settings_before);
    EXPECT_NE(w.result(), QDialog::Accepted);
}

// ---------------------------------------------------------------- pages

TEST_F(SettingsTest, the_start_tab_chooses_the_first_page)
{
    // Tabs 0 and 1 both open the first page. The caption repeats the page name after two spaces.
    const std::pair<int, const char16_t*> cases[] = {{0, u"单位信息"}, {1, u"单位信息"}, {5, u"其它设置"}, {8, u"详细设置"}};
    for (const auto& [tab, page] : cases) {
        g_settings_start_tab = tab;
        SettingsWindow w;
        EXPECT_EQ(w.pages()->currentWidget()->objectName(), QString::fromUtf16(page)) << tab;
        EXPECT_EQ(w.caption()->text(), QStringLiteral("  ") + QString::fromUtf16(page)) << tab;
    }
    SettingsWindow w;
    // Row 0 of the navigation grid is the heading; rows 1 to 8 are the pages.
    EXPECT_EQ(w.navigation()->cell_text(0, 0), QStringLiteral(" ★系统设置★"));
    EXPECT_EQ(w.navigation()->last_row(), 8);
    // Selecting a navigation row switches the stacked pages; row 7 is 单据设置.
    w.navigation()->setCurrentCell(7, 0);
    EXPECT_EQ(w.pages()->currentWidget()->objectName(), QStringLiteral("单据设置"));
}

TEST_F(SettingsTest, a_backup_folder_chosen_with_backslashes_is_stored_with_slashes)
{
    g_settings_start_tab = 5;
    SettingsWindow w;
    // An empty stored settlement day shows as the combo's first entry.
    EXPECT_EQ(control<QComboBox>(w, QStringLiteral("工资结算日"))->currentIndex(), 0);  // stored empty
    // Queues the answer the folder dialog will return.
    prompts->accept(QStringLiteral("D:\\备份\\维修"));
    w.choose_backup_folder();
    EXPECT_EQ(prompts->shown.back().text, QStringLiteral("选择备份路径"));
    EXPECT_EQ(line(w, u"路径：")->text(), QStringLiteral("D:/备份/维修"));
    save(w, prompts);
    // Index 16 of the settings holds the backup folder.
    EXPECT_EQ(g_settings[16], QStringLiteral("D:/备份/维修"));
}

// ---------------------------------------------------------------- kinds

TEST_F(SettingsTest, kinds_move_one_row_at_a_time_and_stop_at_either_end)
{
    SettingsWindow w;
    DataGrid* kinds = w.kind_list();
    ASSERT_GE(kinds->last_row(), 3);
    // The grid lists the kinds whose XT is '1' or '2', in PX order, one row per kind.
    const QStringList ids = column_texts(QStringLiteral("select ID from klb where XT='1' or XT='2' order by PX"));
    ASSERT_EQ(kinds->last_row(), ids.size());
    // Column 5 holds the kind's ID, compared with ids below.
    EXPECT_FALSE(kinds->cell_text(1, 4).isEmpty());  // example number

    // Moving the first row up, or the last row down, only prompts "无法移动了！", so two prompts follow
    // and the order is unchanged.
    kinds->setCurrentCell(1, 2);
    w.move_kind_up();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("无法移动了！"));
    kinds->setCurrentCell(kinds->last_row(), 2);
    w.move_kind_down();
    EXPECT_EQ(prompts->texts().size(), 2);
    EXPECT_EQ(kinds->cell_text(1, 5), ids[0]);

    // A move keeps the selection on the moved row and in the same column. Two moves down take the
    // first kind to row 3.
    kinds->setCurrentCell(1, 2);
    w.move_kind_down();
    EXPECT_EQ(kinds->currentRow(), 2);
    EXPECT_EQ(kinds->currentColumn(), 2);
    w.move_kind_down();
    kinds->setCurrentCell(kinds->last_row(), 1);
    w.move_kind_up();
    // Moves that stay within the list prompt nothing.
    EXPECT_EQ(prompts->texts().size(), 2);  // no further message

    // Applies the same moves to the ID list: first to third place, last up by one.
    QStringList expected = ids;
    expected.move(0, 2);
    expected.move(expected.size() - 1, expected.size() - 2);
    save(w, prompts);
    EXPECT_EQ(column_texts(QStringLiteral("select ID from klb where XT='1' or XT='2' order by PX")), expected);
    // The save renumbers PX from 1 in the grid's order.
    EXPECT_EQ(first_text(QStringLiteral("select PX from klb where ID=?"), {expected[0]}), QStringLiteral("1"));
}

TEST_F(SettingsTest, new_and_edit_open_the_kind_editor_with_its_tag_and_kind)
{
    SettingsWindow w;
    // Records each DocumentKindWindow that is opened, with its tag and mode.
    WindowRecorder recorder({QStringLiteral("DocumentKindWindow")});
    // A stale ID shows that editing overwrites the shared edit ID.
    g_document_kind_edit_id = QStringLiteral("stale");
    w.new_document_kind();
    w.kind_list()->setCurrentCell(2, 1);
    w.edit_document_kind();
    ASSERT_EQ(recorder.opened.size(), 2u);
    EXPECT_EQ(recorder.opened[0].tag, QStringLiteral("新增"));
    EXPECT_EQ(recorder.opened[1].tag, QStringLiteral("修改"));
    EXPECT_EQ(recorder.opened[1].mode, WindowMode::Modal);
    // Editing passes the ID from column 5 of the selected row through g_document_kind_edit_id.
    EXPECT_EQ(g_document_kind_edit_id, w.kind_list()->cell_text(2, 5));
}

// ---------------------------------------------------------------- states

TEST_F(SettingsTest, used_and_built_in_states_keep_their_name_but_not_their_colour_alarm_or_date)
{
    // Adds two user states; the next line makes a repair record use 待料.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into ztk (MC, YS, BZ, BJSJ, ZHSJ, XT) values "
                                                  "('待料', '255', '等配件', 5, '', ''), ('外修', '0', '', 2, '', '')")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (KID, BH, HHZT) values ('1', 'WX1', '待料')")));
    SettingsWindow w;
    DataGrid* states = w.state_list();
    // 在修 is shipped with the program, 待料 is in use, and 外修 is neither.
    const int builtin = row_of(states, 1, QStringLiteral("在修"));
    const int used = row_of(states, 1, QStringLiteral("待料"));
    const int free = row_of(states, 1, QStringLiteral("外修"));
    ASSERT_GT(builtin, 0);
    ASSERT_GT(used, 0);
    ASSERT_GT(free, 0);
    EXPECT_EQ(w.state_switch_date(builtin)->currentText(), QStringLiteral("派工日期"));
    // The colour comes from the stored YS value.
    EXPECT_EQ(w.state_colour(used), 255);
    // Built-in and used states lock columns 0, 1 and 3 and grey the name, but column 4 (BJSJ
    // below) stays editable.
    for (int row : {builtin, used}) {
        for (int column : {0, 1, 3})
            EXPECT_TRUE(states->is_read_only(row, column)) << row << "," << column;
        EXPECT_EQ(states->cell_background(row, 1), windows_colour(0xECECEC));
        EXPECT_FALSE(states->is_read_only(row, 4));
    }
    EXPECT_FALSE(states->is_read_only(free, 1));
    EXPECT_FALSE(states->is_read_only(free, 3));

    // Changes the alarm, colour and switch date of the used state, and the name and note of the
    // free one.
    states->set_cell_text(used, 4, QStringLiteral("9"));
    w.set_state_colour(used, 0x00FF00);
    w.state_switch_date(used)->setCurrentText(QStringLiteral("完工日期"));
    states->set_cell_text(free, 1, QStringLiteral("外送维修"));
    states->set_cell_text(free, 3, QStringLiteral("送厂家'修'"));
    save(w, prompts);

    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select * from ztk where MC in ('待料', '外送维修') order by ID")));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text("BJSJ"), QStringLiteral("9"));
    // 0x00FF00 is stored in decimal: 65280.
    EXPECT_EQ(rs.text("YS"), QStringLiteral("65280"));
    EXPECT_EQ(rs.text("ZHSJ"), QStringLiteral("完工日期"));
    ASSERT_TRUE(rs.next());
    // Unlike the terms, a single quote in a state note is stored as typed.
    EXPECT_EQ(rs.text("BZ"), QStringLiteral("送厂家'修'"));
}

// ---------------------------------------------------------------- options

TEST_F(SettingsTest, option_rows_switches_texts_and_rows_without_a_name)
{
    // A row with an empty MC is not listed, but the save must leave its value alone.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into sysinfo (BH, MC, SZ) values ('9997_77', '', '真')")));
    SettingsWindow w;
    DataGrid* options = w.option_list();
    EXPECT_EQ(row_of(options, 2, first_text(QStringLiteral("select ID from sysinfo where BH='9997_77'"))), -1);
    const int single_copy = row_of(options, 0, QStringLiteral("禁止重复运行程序"));
    ASSERT_GT(single_copy, 0);
    // A switch row has no text box: option_text returns nullptr.
    EXPECT_EQ(w.option_text(single_copy), nullptr);
    options->set_checked(single_copy, 1, true);

    // 10 KiB of text plus a quote and a character outside the basic plane, to show long and
    // unusual values survive a save unchanged.
    const QString long_text = QString(10 * 1024, QLatin1Char('x')) + QStringLiteral("'尾'😀");
    const std::pair<const char*, QString> texts[] = {
        {"9997_90", QStringLiteral("pa'ss%_😀")},
        {"9997_91", long_text},
        {"9997_92", QStringLiteral("http://example.com/?a='1'")},
        {"9997_93", QStringLiteral("007")},
    };
    for (const auto& [key, text] : texts) {
        const int row = row_of(options, 2, first_text(QStringLiteral("select ID from sysinfo where BH=?"),
                                                      {QString::fromLatin1(key)}));
        ASSERT_GT(row, 0) << key;
        QLineEdit* edit = w.option_text(row);
        ASSERT_NE(edit, nullptr) << key;
        // Every text option is a password box except 9997_92.
        EXPECT_EQ(edit->echoMode() == QLineEdit::Password, QLatin1String(key) != QLatin1String("9997_92")) << key;
        edit->setText(text);
    }
    save(w, prompts);
    // Switch rows read back as 真 or 假; the unlisted 9997_77 keeps the 真 it was inserted with.
    EXPECT_EQ(read_setting_key(QStringLiteral("9997_60")), QStringLiteral("真"));
    EXPECT_EQ(read_setting_key(QStringLiteral("9997_77")), QStringLiteral("真"));
    EXPECT_EQ(read_setting_key(QStringLiteral("9997_01")), QStringLiteral("假"));
    for (const auto& [key, text] : texts)
        EXPECT_EQ(read_setting_key(QString::fromLatin1(key)), text) << key;
}

TEST_F(SettingsTest, setting_keys_are_updated_or_inserted_with_their_description)
{
    // An unknown key reads as empty text and counts as off.
    EXPECT_EQ(read_setting_key(QStringLiteral("9996_01")), QString());
    EXPECT_FALSE(setting_key_on(QStringLiteral("9996_01")));
    ASSERT_TRUE(write_setting_key(QStringLiteral("9996_01"), QStringLiteral("真"), QStringLiteral("是否启用保修提成方案")));
    EXPECT_TRUE(setting_key_on(QStringLiteral("9996_01")));
    // A second write updates the existing row: one row remains, its description stays the first
    // one, and only SZ changes.
    ASSERT_TRUE(write_setting_key(QStringLiteral("9996_01"), QStringLiteral("假"), QStringLiteral("另一说明")));
    EXPECT_EQ(first_text(QStringLiteral("select count(*) || MC || SZ from sysinfo where BH='9996_01'")),
              QStringLiteral("1是否启用保修提成方案假"));
    // Quotes and angle brackets are stored as given.
    ASSERT_TRUE(write_setting_key(QStringLiteral("9995_01"), QStringLiteral("it's"), QStringLiteral("是否计算<检查费>")));
    EXPECT_EQ(read_setting_key(QStringLiteral("9995_01")), QStringLiteral("it's"));
    // Writing setting keys shows no prompt.
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(SettingsTest, shipped_rows_carry_the_switches_states_classes_and_customer_type)
{
    // Each of these keys has a shipped row.
    for (const char* key : {"9997_04", "9997_05", "9997_08", "9997_09", "9997_30", "9997_93"})
        EXPECT_NE(first_text(QStringLiteral("select MC from sysinfo where BH=?"), {QString::fromLatin1(key)}),
                  QStringLiteral("<none>"))
            << key;
    // The shipped 9997_93 value is three characters long.
    EXPECT_EQ(read_setting_key(QStringLiteral("9997_93")).size(), 3);
    // The built-in states (XT='真') in ID order; three of them carry a switch date.
    EXPECT_EQ(column_texts(QStringLiteral("select MC || ZHSJ from ztk where XT='真' order by ID")),
              (QStringList{QStringLiteral("待修"), QStringLiteral("在修派工日期"), QStringLiteral("已完工完工日期"),
                           QStringLiteral("已发件发件日期"), QStringLiteral("取消")}));
    // At least three rows are shipped under BH 9998.
    EXPECT_GE(first_text(QStringLiteral("select count(*) from sysinfo where BH='9998'")).toInt(), 3);
    EXPECT_EQ(first_text(QStringLiteral("select MC from jcxx where LBBM='2010'")), QStringLiteral("客户"));
    // The order form's drop-downs start with entries: 服务类型, 信息来源, 客户类型, 单据类型.
    const std::pair<const char*, const char16_t*> lists[] = {
        {"3045", u"送修,上门,寄修"}, {"2015", u"老客户,电话,网络,介绍"}, {"2010", u"客户,个人,单位"}, {"2020", u"维修,安装,移机,保养"}};
    for (const auto& [code, names] : lists)
        EXPECT_EQ(column_texts(QStringLiteral("select MC from jcxx where LBBM='%1' order by ID").arg(QLatin1String(code))),
                  QString::fromUtf16(names).split(QLatin1Char(',')))
            << code;
    // A new shop's 厂家结算 counts 检查费, 材料费 and 其它费.
    EXPECT_EQ(column_texts(QStringLiteral("select SZ from sysinfo where BH in ('9995_01','9995_02','9995_03') order by BH")),
              (QStringList{QStringLiteral("真"), QStringLiteral("真"), QStringLiteral("真")}));
}

TEST_F(SettingsTest, the_program_registers_the_settings_and_dictionary_windows)
{
    // Starts from an empty registry so only register_admin_windows can have added the names.
    clear_window_registry();
    register_admin_windows();
    EXPECT_TRUE(window_registered(QStringLiteral("SettingsWindow")));
    EXPECT_TRUE(window_registered(QStringLiteral("DictionaryWindow")));
}

} // namespace
