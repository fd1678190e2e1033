/*
 * Exercises the column-layout dialog end to end against the test database. Each test sets the
 * session globals (key, kind id, active template) to one column set in zdylm, builds a fresh
 * ColumnLayoutDialog, and works its grid and template combo. It then checks what
 * save_column_layout wrote to zdylm and to sys.ini. The globals must be set before construction,
 * because the dialog reads and rewrites them when it is built ("khsj" comes back as "40").
 * Template names live as one comma-joined XS value on the set's ID row, each column's XS holds
 * ",name," tokens for the views that show it, and refusals are proven by the prompts recorder plus
 * set_dump snapshots taken before and after.
 */
#include "app_frame/column_definition.h"
#include "app_frame/column_layout_dialog.h"
#include "app_frame/data_grid.h"
#include "app_frame/session.h"
#include "app_frame/window_rights.h"
#include "storage/database.h"
#include "storage/ini_file.h"
#include "session_fixture.h"

#include <QComboBox>

namespace {

// Each test starts with only the column-layout right; tests that need the detail-set right, or no
// right, overwrite g_operator_rights themselves.
class ColumnLayoutTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        g_operator_rights = QStringLiteral("#5223=1#");  // 列调整
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        // An ASSERT inside a void helper returns only from the helper, so the calling test keeps
        // running after a failed statement; the database's last error is printed with the failure.
        ASSERT_TRUE(g_database.execute(sql, params)) << g_database.last_error().toStdString();
    }

    QString add_column(const QString& kid, const QString& field, const QString& xs, int px)
    {
        // Uses the field name as YMC, LM and SZMC, with width '80' and LPZXS '*'. xs is the raw
        // token string (",40," shows the column in view 40, empty shows it nowhere) and px its
        // position; the new ID is returned as text for xs_of.
        EXPECT_TRUE(g_database.execute(
            QStringLiteral("insert into zdylm (KID, YMC, LM, SZMC, LK, XS, PX, LPZXS) values (?,?,?,?,'80',?,?,'*')"),
            {kid, field, field, field, xs, px}));
        return QString::number(g_database.last_insert_id());
    }

    void open_list(const QString& key, const QString& kind)
    {
        // key may be a table name such as "khsj" or a set ID, and kind is the KID; clearing the
        // template opens the dialog outside template mode.
        g_column_layout_key = key;
        g_column_layout_kind_id = kind;
        g_column_layout_template.clear();
        dialog = std::make_unique<ColumnLayoutDialog>();
    }

    // Sets up the repair-order list with the given template names, the active one
    // in sys.ini, and opens the dialog on it.
    void open_templates(const QString& names, const QString& active)
    {
        // The ID row of set 1 carries the template names, so they must be written before the
        // dialog is built and fills its combo.
        exec(QStringLiteral("update zdylm set XS=? where YMC='ID' and KID='1'"), {names});
        write_ini(g_config_path, QStringLiteral("列调整模板"), QStringLiteral("维修模板"), active);
        // "wxsj" with kind "1" is the repair-order list, whose columns live in set 1.
        g_column_layout_key = QStringLiteral("wxsj");
        g_column_layout_kind_id = QStringLiteral("1");
        g_column_layout_template = active;
        dialog = std::make_unique<ColumnLayoutDialog>();
    }

    QString row_of(const QString& field) const
    {
        // Row 0 is the header, so the scan starts at 1. An absent field gives an empty string,
        // which select turns into row 0 through toInt.
        for (int r = 1; r <= grid()->last_row(); ++r)
            if (grid()->cell_text(r, 0) == field)
                return QString::number(r);
        return {};
    }
    // Column 0 holds the original display name, so rows are found by text such as "编号", not by LM.
    void select(const QString& field) { grid()->setCurrentCell(row_of(field).toInt(), 0); }

    QStringList shown_fields(const QString& set, const QString& view)
    {
        QList<ColumnDefinition> defs;
        // Reads back through read_column_definitions as the application does, so only columns
        // shown in that view come back, in stored order.
        EXPECT_TRUE(read_column_definitions(set, view, defs));
        QStringList out;
        for (const ColumnDefinition& d : defs)
            out << d.LM;
        return out;
    }
    QString set_dump(const QString& kid)
    {
        RecordSet rs;
        // One '|'-joined line per row in ID order; equal dumps prove a save changed no order,
        // caption, width or visibility in the set.
        EXPECT_TRUE(rs.open(QStringLiteral("select ID,YMC,SZMC,LK,XS,PX from zdylm where KID=? order by ID"), {kid}));
        QStringList out;
        while (rs.next())
            out << QStringList{rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(5)}.join('|');
        return out.join('\n');
    }
    QString xs_of(const QString& id) { return query_text(QStringLiteral("select XS from zdylm where ID=?"), {id}); }
    // Active template as stored in sys.ini under section 列调整模板, key 维修模板.
    QString active() { return read_ini(g_config_path, QStringLiteral("列调整模板"), QStringLiteral("维修模板")); }
    QString template_names() { return query_text(QStringLiteral("select XS from zdylm where YMC='ID' and KID='1'")); }

    DataGrid* grid() const { return dialog->grid(); }
    QComboBox* combo() const { return dialog->template_combo(); }

    // Replaced by each open_* call, which destroys the previous dialog.
    std::unique_ptr<ColumnLayoutDialog> dialog;
};

TEST_F(ColumnLayoutTest, table_name_key_lists_every_column_of_the_set_marking_the_shown_ones)
{
    open_list(QStringLiteral("khsj"), QStringLiteral("40"));
    EXPECT_EQ(g_column_layout_key, QStringLiteral("40"));
    // The token matched against each column's XS is the resolved set ID wrapped in commas.
    EXPECT_EQ(g_column_layout_token, QStringLiteral(",40,"));
    EXPECT_FALSE(dialog->template_mode());
    EXPECT_TRUE(combo()->isHidden());
    // The 16 columns of set 40, one per row below the header.
    ASSERT_EQ(grid()->last_row(), 16);
    EXPECT_EQ(grid()->cell_text(0, 0), QStringLiteral("原显示名称"));
    // Column 2 carries the √ visibility mark; column 4 is kept at width 0.
    EXPECT_EQ(grid()->column_width(2), 60);
    EXPECT_EQ(grid()->column_width(4), 0);
    EXPECT_EQ(grid()->cell_text(1, 0), QStringLiteral("编号"));
    EXPECT_EQ(grid()->cell_text(1, 2), QStringLiteral("√"));
    EXPECT_EQ(grid()->cell_text(row_of(QStringLiteral("拼音码")).toInt(), 2), QString());
}

TEST_F(ColumnLayoutTest, failed_grid_query_keeps_the_rows)
{
    open_list(QStringLiteral("khsj"), QStringLiteral("40"));
    // Renaming the table makes the refill query fail, yet the grid keeps the 16 rows from the
    // first fill.
    exec(QStringLiteral("alter table zdylm rename to zdylm_old"));
    EXPECT_FALSE(dialog->fill_column_layout_grid());
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [zdylm] 数据查询出错啦！")));
    EXPECT_EQ(grid()->last_row(), 16);
}

TEST_F(ColumnLayoutTest, moving_past_either_end_cannot_move)
{
    open_list(QStringLiteral("khsj"), QStringLiteral("40"));
    const QString before = set_dump(QStringLiteral("40"));
    // Row 1 is the top and last_row the bottom: both moves are refused with the same prompt, and a
    // save afterwards leaves the set identical.
    grid()->setCurrentCell(1, 1);
    dialog->move_column_up();
    grid()->setCurrentCell(grid()->last_row(), 1);
    dialog->move_column_down();
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("无法移动了！"), QStringLiteral("无法移动了！")}));
    EXPECT_EQ(grid()->cell_text(1, 0), QStringLiteral("编号"));
    EXPECT_EQ(grid()->cell_text(16, 0), QStringLiteral("备注"));
    ASSERT_TRUE(dialog->save_column_layout());
    EXPECT_EQ(set_dump(QStringLiteral("40")), before);
}

TEST_F(ColumnLayoutTest, reordering_then_saving_numbers_the_set_in_the_new_order)
{
    open_list(QStringLiteral("khsj"), QStringLiteral("40"));
    // The row at 2 moves to 1 and the cursor follows it, keeping column 3; 编号, now at row 2, then
    // moves down to row 3.
    grid()->setCurrentCell(2, 3);
    dialog->move_column_up();  // 单位名称 first
    EXPECT_EQ(grid()->currentRow(), 1);
    EXPECT_EQ(grid()->currentColumn(), 3);
    select(QStringLiteral("编号"));
    dialog->move_column_down();  // 编号 below 拼音码
    EXPECT_EQ(grid()->currentRow(), 3);
    ASSERT_TRUE(dialog->save_column_layout());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    // Saving renumbers PX 1 to 16 in grid order.
    EXPECT_EQ(query_text(QStringLiteral("select group_concat(PX) from (select PX from zdylm where KID='40' order by PX)")),
              QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"));
    // 拼音码, second in the grid, is hidden, so the first three shown are MC, BH and the next shown
    // field, LBMC.
    EXPECT_EQ(shown_fields(QStringLiteral("40"), QStringLiteral("40")).mid(0, 3),
              (QStringList{QStringLiteral("MC"), QStringLiteral("BH"), QStringLiteral("LBMC")}));
}

TEST_F(ColumnLayoutTest, columns_of_state_and_stock_flag_keep_their_visibility)
{
    // ZT is shown through ",40,", JJRK is hidden, and the third column has no field; its YMC is
    // then set to 空 so row_of can find it.
    const QString zt = add_column(QStringLiteral("40"), QStringLiteral("ZT"), QStringLiteral(",40,"), 17);
    const QString jjrk = add_column(QStringLiteral("40"), QStringLiteral("JJRK"), QString(), 18);
    const QString none = add_column(QStringLiteral("40"), QString(), QString(), 19);
    exec(QStringLiteral("update zdylm set YMC=? where ID=?"), {QStringLiteral("空"), none});
    open_list(QStringLiteral("40"), QStringLiteral("40"));

    struct Case { QString field; QString before; QString after; };
    // Each case toggles one row once: ZT, JJRK and the unnamed column keep their mark, while 编号
    // and 传真 flip.
    for (const Case& c : {Case{QStringLiteral("ZT"), QStringLiteral("√"), QStringLiteral("√")},
                          Case{QStringLiteral("JJRK"), QString(), QString()},
                          Case{QStringLiteral("空"), QString(), QString()},
                          Case{QStringLiteral("编号"), QStringLiteral("√"), QString()},
                          Case{QStringLiteral("传真"), QString(), QStringLiteral("√")}}) {
        select(c.field);
        const int row = grid()->currentRow();
        EXPECT_EQ(grid()->cell_text(row, 2), c.before) << c.field.toStdString();
        dialog->toggle_column_shown();
        EXPECT_EQ(grid()->cell_text(row, 2), c.after) << c.field.toStdString();
    }
    ASSERT_TRUE(dialog->save_column_layout());
    // The kept marks are also what is stored: ZT's token stays, and JJRK gets none.
    EXPECT_EQ(xs_of(zt), QStringLiteral(",40,"));
    EXPECT_EQ(xs_of(jjrk), QString());
    const QStringList shown = shown_fields(QStringLiteral("40"), QStringLiteral("40"));
    EXPECT_FALSE(shown.contains(QStringLiteral("BH")));
    EXPECT_TRUE(shown.contains(QStringLiteral("CZ")));
}

TEST_F(ColumnLayoutTest, entered_caption_and_width_are_stored_as_typed)
{
    open_list(QStringLiteral("khsj"), QStringLiteral("40"));
    select(QStringLiteral("联系人"));
    // accept queues the answer the next input prompt returns; the caption prompt starts from the
    // current caption.
    prompts->accept(QStringLiteral("O'Neil 的联系人"));
    dialog->edit_column_caption();
    EXPECT_EQ(prompts->shown.back().initial, QStringLiteral("联系人"));
    EXPECT_EQ(prompts->shown.back().text, QStringLiteral("请输入新的内容："));
    prompts->accept(QStringLiteral("宽"));
    // The width prompt starts from 联系人's stored width 70. The non-numeric "宽" is still stored as
    // LK, and width() reads it back as 0.
    dialog->edit_column_width();
    EXPECT_EQ(prompts->shown.back().initial, QStringLiteral("70"));
    select(QStringLiteral("编号"));
    // A rejected prompt leaves 编号's caption as it was.
    prompts->reject();
    dialog->edit_column_caption();
    EXPECT_EQ(grid()->cell_text(1, 1), QStringLiteral("编号"));
    ASSERT_TRUE(dialog->save_column_layout());

    QList<ColumnDefinition> defs;
    ASSERT_TRUE(read_column_definitions(QStringLiteral("40"), QStringLiteral("40"), defs));
    const auto it = std::find_if(defs.begin(), defs.end(), [](const auto& d) { return d.LM == QLatin1String("LXR"); });
    ASSERT_NE(it, defs.end());
    // The apostrophe reaches the database verbatim.
    EXPECT_EQ(it->SZMC, QStringLiteral("O'Neil 的联系人"));
    EXPECT_EQ(it->LK, QStringLiteral("宽"));
    EXPECT_EQ(it->width(), 0);
}

TEST_F(ColumnLayoutTest, detail_columns_of_one_kind_leave_the_other_kinds_alone)
{
    // Set "@" holds detail columns shared by document kinds; each XS lists the kinds that show a
    // column, and kind 5 is opened here through key "5".
    g_operator_rights = QStringLiteral("#5223=1#1121=1#");  // a kind's detail set is 系统设置's
    // Only the columns made here, not the shipped detail set.
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from zdylm where KID='@'")));
    // SL is shown in kinds 3 and 5, DJ in 3 only, JE in 5 only, and BZ carries ",5," twice around
    // ",15,".
    const QString both = add_column(QStringLiteral("@"), QStringLiteral("SL"), QStringLiteral(",3,,5,"), 1);
    const QString other = add_column(QStringLiteral("@"), QStringLiteral("DJ"), QStringLiteral(",3,"), 2);
    const QString own = add_column(QStringLiteral("@"), QStringLiteral("JE"), QStringLiteral(",5,"), 3);
    const QString twice = add_column(QStringLiteral("@"), QStringLiteral("BZ"), QStringLiteral(",5,,15,,5,"), 4);
    open_list(QStringLiteral("5"), QStringLiteral("@"));
    ASSERT_EQ(grid()->last_row(), 4);
    // Row 2 is DJ, which is hidden in kind 5.
    EXPECT_EQ(grid()->cell_text(2, 2), QString());
    // SL and BZ are turned off and DJ on, all for kind 5; JE is left alone.
    for (const QString& f : {QStringLiteral("SL"), QStringLiteral("DJ"), QStringLiteral("BZ")}) {
        select(f);
        dialog->toggle_column_shown();
    }
    ASSERT_TRUE(dialog->save_column_layout());
    // Turning off removes every ",5," (BZ keeps only ",15,"), turning on appends ",5," after the
    // existing tokens, and other kinds' tokens survive.
    EXPECT_EQ(xs_of(both), QStringLiteral(",3,"));
    EXPECT_EQ(xs_of(other), QStringLiteral(",3,,5,"));
    EXPECT_EQ(xs_of(own), QStringLiteral(",5,"));
    EXPECT_EQ(xs_of(twice), QStringLiteral(",15,"));
}

TEST_F(ColumnLayoutTest, empty_template_names_offer_six_empty_items_and_store_nothing)
{
    // With no names the combo still offers six slots, and the token is ",," because the first
    // slot's name is empty.
    open_templates(QString(), QString());
    EXPECT_TRUE(dialog->template_mode());
    EXPECT_FALSE(combo()->isHidden());
    EXPECT_EQ(combo()->count(), 6);
    EXPECT_EQ(combo()->currentIndex(), 0);
    EXPECT_EQ(g_column_layout_token, QStringLiteral(",,"));
    const QString before = set_dump(QStringLiteral("1"));
    // An ASCII space plus a full-width space counts as an empty name.
    combo()->setEditText(QStringLiteral(" 　"));
    EXPECT_FALSE(dialog->save_column_layout());
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("请输入模板名称！")});
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(set_dump(QStringLiteral("1")), before);
}

// The names are one comma-joined row: a "," inside a name would shift every later name.
TEST_F(ColumnLayoutTest, template_name_with_a_comma_is_refused_and_nothing_stored)
{
    // Each name is tried on a fresh dialog. The refusal comes before any write and leaves no
    // transaction open.
    for (const QString& name : {QStringLiteral("前台,后台"), QStringLiteral(","), QStringLiteral("外修,")}) {
        prompts->shown.clear();
        open_templates(QStringLiteral("前台,后台,外修"), QStringLiteral("后台"));
        const QString before = set_dump(QStringLiteral("1"));
        combo()->setEditText(name);
        EXPECT_FALSE(dialog->save_column_layout()) << name.toStdString();
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("模板名称不能包含“,”！")});
        EXPECT_EQ(set_dump(QStringLiteral("1")), before);
        EXPECT_EQ(template_names(), QStringLiteral("前台,后台,外修"));
        EXPECT_EQ(active(), QStringLiteral("后台"));
        EXPECT_FALSE(g_database.in_transaction());
    }
    // The full-width comma is an ordinary character of a name.
    prompts->shown.clear();
    open_templates(QStringLiteral("前台,后台,外修"), QStringLiteral("后台"));
    combo()->setEditText(QStringLiteral("前台，后台"));
    EXPECT_TRUE(dialog->save_column_layout());
    // Renaming slot 1 and saving pads the stored list out to six entries.
    EXPECT_EQ(template_names(), QStringLiteral("前台,前台，后台,外修,,,"));
}

TEST_F(ColumnLayoutTest, renaming_the_active_template_keeps_the_repair_list_columns)
{
    const QString bh = query_text(QStringLiteral("select ID from zdylm where KID='1' and LM='BH'"));
    const QString rq = query_text(QStringLiteral("select ID from zdylm where KID='1' and LM='RQ'"));
    const QString bz = query_text(QStringLiteral("select ID from zdylm where KID='1' and LM='BZ'"));
    exec(QStringLiteral("update zdylm set XS=',1,,前台,,后台,' where ID=?"), {bh});
    exec(QStringLiteral("update zdylm set XS=',后台,' where ID=?"), {rq});
    // Spaces inside stored names are dropped in the combo, and the ini's "后" selects the first
    // name that starts with it, at index 1.
    open_templates(QStringLiteral("前 台,后台"), QStringLiteral("后"));  // the prefix finds 后台
    EXPECT_EQ(combo()->currentIndex(), 1);
    EXPECT_EQ(combo()->itemText(0), QStringLiteral("前台"));
    // RQ and BH both carry ",后台,", so both are marked in the active view.
    EXPECT_EQ(grid()->cell_text(row_of(QStringLiteral("接机日期")).toInt(), 2), QStringLiteral("√"));
    EXPECT_EQ(grid()->cell_text(row_of(QStringLiteral("单号")).toInt(), 2), QStringLiteral("√"));

    // The ini now holds the full name, and the rename below is carried into it.
    write_ini(g_config_path, QStringLiteral("列调整模板"), QStringLiteral("维修模板"), QStringLiteral("后台"));
    select(QStringLiteral("备注"));
    dialog->toggle_column_shown();
    // "后台 2" is saved as "后台2", because spaces are dropped on save as well.
    combo()->setEditText(QStringLiteral("后台 2"));
    ASSERT_TRUE(dialog->save_column_layout());
    EXPECT_EQ(template_names(), QStringLiteral("前台,后台2,,,,"));
    EXPECT_EQ(active(), QStringLiteral("后台2"));
    // The rename rewrites the token in every column of the set: BH keeps its 1 and 前台 tokens, and
    // BZ, just turned on, gets the new name.
    EXPECT_EQ(xs_of(bh), QStringLiteral(",1,,前台,,后台2,"));
    EXPECT_EQ(xs_of(rq), QStringLiteral(",后台2,"));
    EXPECT_EQ(xs_of(bz), QStringLiteral(",后台2,"));
    // list_view resolves the repair list's view, which now shows exactly the three columns of 后台2.
    EXPECT_EQ(shown_fields(QStringLiteral("1"), list_view(QStringLiteral("wxsj"), QStringLiteral("1"))),
              (QStringList{QStringLiteral("BH"), QStringLiteral("RQ"), QStringLiteral("BZ")}));

    // Renaming another template leaves the active one alone.
    open_templates(template_names(), QStringLiteral("后台2"));
    // choose_layout_template switches the token to the chosen slot's name.
    combo()->setCurrentIndex(0);
    dialog->choose_layout_template();
    EXPECT_EQ(g_column_layout_token, QStringLiteral(",前台,"));
    combo()->setEditText(QStringLiteral("柜台"));
    ASSERT_TRUE(dialog->save_column_layout());
    EXPECT_EQ(template_names(), QStringLiteral("柜台,后台2,,,,"));
    EXPECT_EQ(active(), QStringLiteral("后台2"));
    EXPECT_EQ(xs_of(bh), QStringLiteral(",1,,柜台,,后台2,"));
}

TEST_F(ColumnLayoutTest, naming_an_empty_template_slot_leaves_the_other_templates_columns_alone)
{
    const QString bh = query_text(QStringLiteral("select ID from zdylm where KID='1' and LM='BH'"));
    const QString rq = query_text(QStringLiteral("select ID from zdylm where KID='1' and LM='RQ'"));
    exec(QStringLiteral("update zdylm set XS=',前台,,后台,' where ID=?"), {bh});
    exec(QStringLiteral("update zdylm set XS=',前台,,后台,' where ID=?"), {rq});
    open_templates(QStringLiteral("前台,后台"), QStringLiteral("前台"));
    // Index 2 lies past the two names, so it is an empty slot.
    combo()->setCurrentIndex(2);
    dialog->choose_layout_template();
    // The empty slot is no view yet: the seam between two tokens does not show a column in it.
    EXPECT_TRUE(grid()->cell_text(row_of(QStringLiteral("单号")).toInt(), 2).isEmpty());
    // RQ is turned on in the empty slot. On save it gets ",外修," appended, and BH is untouched.
    select(QStringLiteral("接机日期"));
    dialog->toggle_column_shown();
    combo()->setEditText(QStringLiteral("外修"));
    ASSERT_TRUE(dialog->save_column_layout());
    EXPECT_EQ(template_names(), QStringLiteral("前台,后台,外修,,,"));
    EXPECT_EQ(xs_of(bh), QStringLiteral(",前台,,后台,"));
    EXPECT_EQ(xs_of(rq), QStringLiteral(",前台,,后台,,外修,"));
}

TEST_F(ColumnLayoutTest, failed_row_update_rolls_back_names_and_columns_and_keeps_the_dialog_open)
{
    const QString bh = query_text(QStringLiteral("select ID from zdylm where KID='1' and LM='BH'"));
    const QString bz = query_text(QStringLiteral("select ID from zdylm where KID='1' and LM='BZ'"));
    // Every column of set 1 with LPZXS '*' starts out shown only in 前台.
    exec(QStringLiteral("update zdylm set XS=',前台,' where KID='1' and LPZXS='*'"));
    // The trigger aborts any update of the BZ row, so the save meets a failing row update.
    exec(QStringLiteral("create trigger refuse before update on zdylm when NEW.ID=") + bz
         + QStringLiteral(" begin select raise(abort, 'refused'); end"));
    open_templates(QStringLiteral("前台"), QStringLiteral("前台"));
    const QString before = set_dump(QStringLiteral("1"));
    combo()->setEditText(QStringLiteral("柜台"));
    select(QStringLiteral("单号"));
    dialog->toggle_column_shown();

    // Everything is rolled back (set rows, names, ini and BH's token), and the dialog is not
    // accepted.
    EXPECT_FALSE(dialog->save_column_layout());
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [zdylm] 数据更新出错啦！")));
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("refused")));
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(g_database.in_transaction());
    EXPECT_EQ(set_dump(QStringLiteral("1")), before);
    EXPECT_EQ(active(), QStringLiteral("前台"));
    EXPECT_EQ(xs_of(bh), QStringLiteral(",前台,"));

    // With the fault gone, the same edits save.
    exec(QStringLiteral("drop trigger refuse"));
    // The same dialog still holds its edits and saves once the trigger is gone: BH loses its only
    // token, and BZ's token is renamed.
    ASSERT_TRUE(dialog->save_column_layout());
    EXPECT_EQ(template_names(), QStringLiteral("柜台,,,,,"));
    EXPECT_EQ(active(), QStringLiteral("柜台"));
    EXPECT_EQ(xs_of(bh), QString());
    EXPECT_EQ(xs_of(bz), QStringLiteral(",柜台,"));
}

} // namespace

// The column sets are the shop's: 确定 asks 列调整 (5223) itself, whoever
// opened the dialog, and a document kind's detail set ("@") the kind editor's
// 系统设置 (1121); refused, nothing is written and the dialog stays open.
TEST_F(ColumnLayoutTest, a_save_without_the_sets_right_is_refused_and_writes_nothing)
{
    open_list(QStringLiteral("khsj"), QStringLiteral("40"));
    const QString before = set_dump(QStringLiteral("40"));
    // A pending move gives the refused save something it could have written.
    grid()->setCurrentCell(2, 3);
    dialog->move_column_up();
    // Holding only 1121 is not enough for set 40, so the save is refused before any write.
    g_operator_rights = QStringLiteral("#1121=1#");
    EXPECT_FALSE(dialog->save_column_layout());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("您无权操作此模块！"));
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(set_dump(QStringLiteral("40")), before);
    g_operator_rights = QStringLiteral("#5223=1#");
    // Granting 5223 again lets the same dialog save its move.
    EXPECT_TRUE(dialog->save_column_layout());
    EXPECT_NE(set_dump(QStringLiteral("40")), before);

    g_column_layout_kind_id = QStringLiteral("@");
    // For the detail set "@", opening the dialog asks for 1121 instead.
    EXPECT_EQ(window_opening_rights(QStringLiteral("ColumnLayoutDialog"), QString()), QStringList{QStringLiteral("1121")});
}
