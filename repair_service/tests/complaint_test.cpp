/*
 * Tests the complaint and rework record. `ComplaintWindow` is opened through the globals
 * `g_complaint_kind`, `g_complaint_order_id` and `g_complaint_id` plus a tag. It checks the
 * receiver, category and dates, writes a ts row, advances the kind's counter in klb and, for a
 * rework, opens a new repair order form and links the order it saved. The pure helpers
 * `build_penalty_columns` and `staff_penalty` turn the staff grid into space-ended ID and penalty
 * lists and read them back. Failing writes are expected to leave ts, the counter and the open
 * transaction as they were.
 */
#include "complaint_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/session.h"
#include "repair_service/complaint_record.h"
#include "repair_service/complaint_window.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include <memory>

namespace {

// A missing child fails the expectation with its name in the message and hands the caller a
// nullptr.
template <typename W>
W* child(QWidget* window, const char16_t* name)
{
    W* w = window->findChild<W*>(QString::fromUtf16(name));
    EXPECT_NE(w, nullptr) << QString::fromUtf16(name).toStdString();
    return w;
}

} // namespace

class ComplaintWindowTest : public ComplaintTest {
protected:
    // Opens the window as its openers do.
    std::unique_ptr<ComplaintWindow> open(const QString& kind, const QString& order, const QString& tag = QStringLiteral("新增"),
                                          const QString& id = QString())
    {
        // The globals are set before the window is built, so its constructor sees the kind, order
        // and record it is for.
        g_complaint_kind = kind;
        g_complaint_order_id = order;
        g_complaint_id = id;
        return std::make_unique<ComplaintWindow>(tag);
    }
    // The default category is a rework one. Complaint tests pass "态度差" instead, because the
    // complaint list does not offer the rework category.
    static void fill(ComplaintWindow* w, const QString& category = QStringLiteral("维修不彻底"))
    {
        auto* receiver = child<QComboBox>(w, u"经手人组合框");
        receiver->setCurrentIndex(receiver->findText(QStringLiteral("王五")));
        child<QComboBox>(w, u"返修类别组合框")->setEditText(category);
    }
    static DataGrid* staff(ComplaintWindow* w) { return child<DataGrid>(w, u"服务人员高级表格"); }
    // Reads one ts column of one record. The column name is joined into the SQL text and the ID is
    // bound.
    static QString column(const QString& name, const QString& id)
    {
        return value(QStringLiteral("select ") + name + QStringLiteral(" from ts where ID=?"), {id});
    }
};

// Worked case: rows {3,10} and {7,5.5} give "3 7 ", "10 5.5 " and 15.50. An empty penalty still
// takes its space, so positions stay aligned (" 50 " puts 50 second). " 3 " and " abc " are
// trimmed; abc is kept as text but adds 0. With no rows every column, the total included, is
// empty.
TEST(PenaltyColumns, built_position_by_position_with_a_two_decimal_total)
{
    struct Case {
        QList<PenaltyRow> rows;
        QString ids, penalties, total;
    } cases[] = {
        {{{"3", "10"}, {"7", "5.5"}}, "3 7 ", "10 5.5 ", "15.50"},
        {{{"3", ""}, {"7", ""}}, "3 7 ", "  ", "0.00"},
        {{}, "", "", ""},
        {{{" 3 ", " abc "}, {"7", "50"}}, "3 7 ", "abc 50 ", "50.00"},
        {{{"3", ""}, {"7", "50"}}, "3 7 ", " 50 ", "50.00"},
    };
    for (const Case& c : cases) {
        const PenaltyColumns p = build_penalty_columns(c.rows);
        EXPECT_EQ(p.staff_ids, c.ids);
        EXPECT_EQ(p.penalties, c.penalties);
        EXPECT_EQ(p.total, c.total);
    }
}

// The member's position in the ID list picks the penalty at the same position. In " 50 " position
// one is empty, so 7 gets 50 and 3 gets 0. "10 " has no second position, so 7 gets 0 but `named`
// is still true. IDs match whole, so 7 is not found in "3 17 ".
TEST(PenaltyColumns, staff_penalty_reads_only_the_members_positions)
{
    bool named = false;
    EXPECT_DOUBLE_EQ(staff_penalty("3 7 ", " 50 ", "7", &named), 50);
    EXPECT_TRUE(named);
    EXPECT_DOUBLE_EQ(staff_penalty("3 7 ", " 50 ", "3", &named), 0);
    EXPECT_TRUE(named);
    EXPECT_DOUBLE_EQ(staff_penalty("3 7 ", "10 ", "7", &named), 0);  // no penalty at that position
    EXPECT_TRUE(named);
    staff_penalty("3 17 ", "1 2 ", "7", &named);  // whole IDs only
    EXPECT_FALSE(named);
}

TEST_F(ComplaintWindowTest, complaint_opens_on_handling_page_with_its_own_category_list)
{
    auto w = open("35", "");
    EXPECT_EQ(w->windowTitle(), QStringLiteral("投诉"));
    EXPECT_EQ(child<QLabel>(w.get(), u"标签3")->text(), QStringLiteral("投述类别"));
    EXPECT_EQ(child<QTabWidget>(w.get(), u"高级选择夹1")->currentIndex(), 1);
    EXPECT_FALSE(child<QCheckBox>(w.get(), u"选择框_新建工单")->isChecked());
    auto* category = child<QComboBox>(w.get(), u"返修类别组合框");
    // Complaint kinds list complaint categories only; the next checks show a complaint category
    // present and a rework one absent.
    EXPECT_EQ(category->count(), 7) << "the five shipped complaint categories and the shop's two";
    EXPECT_GE(category->findText(QStringLiteral("服务态度")), 0);
    EXPECT_LT(category->findText(QStringLiteral("维修不彻底")), 0) << "a rework category";
    EXPECT_EQ(child<QComboBox>(w.get(), u"经手人组合框")->count(), 2);  // the staff member who left is not offered
    // Only the prefix TS, the date and a dash are checked; the suffix is left open.
    EXPECT_TRUE(child<QLineEdit>(w.get(), u"编辑框_单号")->text().startsWith(QStringLiteral("TS20260305-")));

    // Missing receiver, then missing category; nothing written.
    w->save_complaint();
    // The first save above had no receiver. This one has a receiver but a blank category, and
    // neither save writes a row.
    child<QComboBox>(w.get(), u"经手人组合框")->setCurrentIndex(0);
    category->setEditText(QStringLiteral("  "));
    w->save_complaint();
    EXPECT_EQ(prompts->texts(), QStringList({"受理员必须选择！", "返修类别组合框必须选择！"}));
    EXPECT_EQ(count("select count(*) from ts"), 0);

    // A complaint without an order saves with WXID and LSID empty.
    category->setEditText(QStringLiteral("态度差"));
    prompts->shown.clear();
    ASSERT_TRUE(w->save_complaint());
    EXPECT_EQ(prompts->texts(), QStringList({"保成完毕！"}));
    // A complaint with no order stores empty WXID, LSID and XID. With no handler chosen, CLYGID is
    // stored as -1.
    EXPECT_EQ(value("select WXID || '|' || LSID || '|' || XID || '|' || KID || '|' || CLYGID from ts"), "|||35|-1");
    // The first save takes number 1 from kind 35's counter.
    EXPECT_EQ(value("select NO from klb where ID=35"), "1");
    // The save is logged in czjl with the kind and the new record's number.
    EXPECT_EQ(value("select SZ from czjl order by ID desc limit 1"),
              QStringLiteral("保存单据 <投诉> 单号：") + column("BH", g_complaint_id));
}

// 受理日期 and 处理日期 holding text that is no date refuse the save; nothing is
// written and no number is taken.
TEST_F(ComplaintWindowTest, a_date_that_is_no_date_is_refused_and_nothing_is_stored)
{
    auto w = open("35", "");
    fill(w.get(), QStringLiteral("态度差"));
    // The counter is kept, to prove a refused date takes no number.
    const QString counter = value("select NO from klb where ID=35");
    const struct {
        const char16_t* box;
        const char* typed;
        const char* message;
    } cases[] = {
        {u"受理日期编辑框", "2026-02-30 10:00", "受理日期错误，不能保存！"},
        {u"受理日期编辑框", "2026-02-00 10:00", "受理日期错误，不能保存！"},
        {u"处理日期编辑框", "2026-02-31 02:32", "处理日期错误，不能保存！"},
    };
    for (const auto& c : cases) {
        // Each box's valid text is restored after its case, so the next case fails only on its own
        // box.
        const QString good = child<QLineEdit>(w.get(), c.box)->text();
        prompts->shown.clear();
        child<QLineEdit>(w.get(), c.box)->setText(QString::fromUtf8(c.typed));
        EXPECT_FALSE(w->save_complaint()) << c.typed;
        EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf8(c.message)}) << c.typed;
        EXPECT_EQ(count("select count(*) from ts"), 0);
        EXPECT_EQ(value("select NO from klb where ID=35"), counter);
        child<QLineEdit>(w.get(), c.box)->setText(good);
    }
    // A loose date such as "2026-3-6 8:05" is accepted and stored zero-padded as "2026-03-06
    // 08:05".
    child<QLineEdit>(w.get(), u"处理日期编辑框")->setText(QStringLiteral("2026-3-6 8:05"));
    ASSERT_TRUE(w->save_complaint());
    EXPECT_EQ(column("CLRQ", g_complaint_id), QStringLiteral("2026-03-06 08:05"));
}

TEST_F(ComplaintWindowTest, rework_save_links_the_new_order_and_notes_its_number)
{
    const QString order = add_order("W001", "3 7 ");
    // With true, the order form opened during the save ends with a saved order; it appears in wxsj
    // as R1.
    stand_in_order_form(true);
    auto w = open("36", order);
    EXPECT_EQ(child<QLabel>(w.get(), u"标签3")->text(), QStringLiteral("返修类别"));
    EXPECT_TRUE(child<QCheckBox>(w.get(), u"选择框_新建工单")->isChecked());
    EXPECT_EQ(child<QLineEdit>(w.get(), u"维修单号编辑框")->text(), "W001");
    DataGrid* grid = staff(w.get());
    // One grid row per staff ID of the order ("3 7 "). Names are read-only and column 4, the
    // penalty, is editable.
    ASSERT_EQ(grid->last_row(), 2);
    EXPECT_EQ(grid->cell_text(1, 1), QStringLiteral("王五"));
    EXPECT_TRUE(grid->is_read_only(1, 1));
    EXPECT_FALSE(grid->is_read_only(1, 4));
    grid->set_cell_text(1, 4, "10");
    grid->set_cell_text(2, 4, "5.5");
    fill(w.get());

    // Saving opens the order form once with 新增 and clears `g_rework_pending`. XID then points at
    // the new order R1, while WXID and LSID keep the original. CHHJ is 10 + 5.5 = 15.50.
    ASSERT_TRUE(w->save_complaint());
    EXPECT_EQ(order_forms_opened, 1);
    EXPECT_EQ(last_form_tag, QStringLiteral("新增"));
    EXPECT_EQ(g_rework_pending, 0);
    const QString id = g_complaint_id;
    const QString new_order = value("select ID from wxsj where BH='R1'");
    EXPECT_EQ(column("XID", id), new_order);
    EXPECT_EQ(column("LSID", id), order);
    EXPECT_EQ(column("WXID", id), order);
    EXPECT_EQ(column("BZ", id), QStringLiteral("返修产生新工单号为：R1"));
    EXPECT_EQ(column("CHYGID", id), "3 7 ");
    EXPECT_EQ(column("CHMX", id), "10 5.5 ");
    EXPECT_EQ(column("CHHJ", id), "15.50");
    // The new order's note names the original order's number and the rework category.
    EXPECT_EQ(value("select BZ from wxsj where ID=?", {new_order}), QStringLiteral("此单由W001维修不彻底"));
}

TEST_F(ComplaintWindowTest, unsaved_rework_order_asks_before_saving_the_record)
{
    const QString order = add_order("W001", "3 ");
    stand_in_order_form(false);
    {
        auto w = open("36", order);
        fill(w.get());
        // A declined question leaves ts empty and kind 36's counter at 0.
        prompts->reject();
        EXPECT_FALSE(w->save_complaint());
        EXPECT_EQ(prompts->last_text(), QStringLiteral("返修新工单未保存，是否继续保存返修信息？"));
        EXPECT_EQ(g_rework_pending, 0);
        EXPECT_EQ(count("select count(*) from ts"), 0);
        EXPECT_EQ(value("select NO from klb where ID=36"), "0");

        // Each save attempt opens the order form again, hence two openings. The accepted save
        // stores an empty XID, " " for the one staff row without a penalty, and 0.00.
        prompts->accept();
        ASSERT_TRUE(w->save_complaint());
    }
    EXPECT_EQ(order_forms_opened, 2);
    EXPECT_EQ(value("select XID || '|' || BZ || '|' || CHMX || '|' || CHHJ from ts"),
              QStringLiteral("|此单由W001维修不彻底| |0.00"));
    // The block has ended, so the window is gone and its globals are expected empty.
    EXPECT_EQ(g_complaint_order_id, "");  // emptied when the window went
    EXPECT_EQ(g_complaint_kind, "");
}

TEST_F(ComplaintWindowTest, editing_rewrites_the_note_and_keeps_the_chain_and_maker)
{
    const QString order = add_order("W001", "3 7 ");
    // The stored record already has LSID 99, XID 98, maker 刘备 and an empty CLRQ. The edit must
    // keep the first three and show and keep CLRQ as 0000-00-00 00:00.
    exec("insert into ts (BH, RQ, WXID, LSID, XID, KID, LB, YGID, CLYGID, CHYGID, CHMX, CHHJ, BZ, ZDYG, ZDRQ, CLRQ) "
         "values ('FX1', '2026-03-02 08:00', ?, '99', '98', '36', '维修不彻底', '3', '7', '3 7 ', ' 20 ', '20.00', "
         "'返修产生新工单号为：X', '刘备', '2026-03-02 08:01', '')",
         {order});
    const QString id = QString::number(g_database.last_insert_id());
    auto w = open("36", "", QStringLiteral("修改"), id);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("返修   制单：刘备"));
    EXPECT_EQ(child<QLineEdit>(w.get(), u"处理日期编辑框")->text(), "0000-00-00 00:00");
    EXPECT_EQ(child<QLabel>(w.get(), u"标签_显示备注")->text(), QStringLiteral("返修产生新工单号为：X"));
    EXPECT_EQ(child<QComboBox>(w.get(), u"组合框_处理人")->currentText(), QStringLiteral("赵六"));
    EXPECT_FALSE(child<QWidget>(w.get(), u"客户选择超级按钮")->isEnabled());
    EXPECT_EQ(staff(w.get())->cell_text(2, 4), "20");
    // Only row 1's penalty changes, so CHMX becomes "5 20 " and CHHJ 5 + 20 = 25.00.
    staff(w.get())->set_cell_text(1, 4, "5");
    // A quote, a percent sign and an emoji must round-trip unchanged into CSYY.
    child<QLineEdit>(w.get(), u"产生原因编辑框")->setText(QStringLiteral("它's 100% 🔧"));

    ASSERT_TRUE(w->save_complaint());
    EXPECT_EQ(order_forms_opened, 0);  // an edit never opens an order
    EXPECT_EQ(value("select LSID || '|' || XID || '|' || ZDYG || '|' || ZDRQ || '|' || CLRQ from ts"),
              QStringLiteral("99|98|刘备|2026-03-02 08:01|0000-00-00 00:00"));
    // An edit writes the note again from the order's number and category, replacing the stored 新工单
    // note.
    EXPECT_EQ(column("BZ", id), QStringLiteral("此单由W001维修不彻底"));
    EXPECT_EQ(column("CHMX", id), "5 20 ");
    EXPECT_EQ(column("CHHJ", id), "25.00");
    EXPECT_EQ(column("CSYY", id), QStringLiteral("它's 100% 🔧"));
    EXPECT_EQ(count("select count(*) from ts"), 1);
}

TEST_F(ComplaintWindowTest, an_edit_of_a_record_another_copy_changed_or_deleted_writes_nothing)
{
    const QString order = add_order("W001", "3 7 ");
    int number = 0;
    // The first change bumps XGBJ, the second deletes the row. Both happen after the window read
    // the record, and both must make the edit write nothing.
    for (const char* change : {"update ts set XGBJ=XGBJ+1, BZ='别的电脑' where ID=?", "delete from ts where ID=?"}) {
        SCOPED_TRACE(change);
        exec("insert into ts (BH, RQ, WXID, KID, LB, YGID, BZ, ZDYG) "
             "values (?, '2026-03-02 08:00', ?, '36', '维修不彻底', '3', '', '刘备')",
             {QStringLiteral("FX%1").arg(++number), order});
        const QString id = QString::number(g_database.last_insert_id());
        auto w = open("36", "", QStringLiteral("修改"), id);
        child<QLineEdit>(w.get(), u"产生原因编辑框")->setText(QStringLiteral("这台电脑"));
        exec(change, {id});
        // A snapshot of every row's ID, note, cause and XGBJ, compared after the refused save.
        const QString before = value("select group_concat(ID || BZ || ifnull(CSYY, '') || XGBJ) from ts");
        prompts->shown.clear();
        EXPECT_FALSE(w->save_complaint());
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此单已被其他电脑修改或删除，请重新打开！")});
        EXPECT_EQ(value("select group_concat(ID || BZ || ifnull(CSYY, '') || XGBJ) from ts"), before);
        EXPECT_EQ(child<QLineEdit>(w.get(), u"产生原因编辑框")->text(), QStringLiteral("这台电脑"));
    }
}

// Saves a rework of A (giving R1) and a rework of R1 (giving R2). Both records keep A, the chain's
// origin, in LSID.
TEST_F(ComplaintWindowTest, a_three_order_chain_lists_its_history)
{
    const QString a = add_order("A", "3 ");
    stand_in_order_form(true);
    const auto save_rework = [&](const QString& order, const QString& received) {
        auto w = open("36", order);
        fill(w.get());
        child<QLineEdit>(w.get(), u"受理日期编辑框")->setText(received);
        ASSERT_TRUE(w->save_complaint());
    };
    save_rework(a, "2026-03-01 09:00");
    const QString b = value("select ID from wxsj where BH='R1'");
    save_rework(b, "2026-03-03 09:00");
    const QString c = value("select ID from wxsj where BH='R2'");
    EXPECT_EQ(value("select group_concat(LSID) from ts"), a + "," + a);

    // A complaint chain is separate from the rework chain.
    exec("insert into ts (KID, WXID, LSID, XID, RQ) values ('35', ?, ?, ?, '2026-03-04')", {a, a, c});

    auto w = open("36", c);
    DataGrid* history = child<DataGrid>(w.get(), u"高级表格1");
    ASSERT_EQ(history->last_row(), 3);
    EXPECT_EQ(QStringList({history->cell_text(1, 1), history->cell_text(2, 1), history->cell_text(3, 1)}),
              QStringList({"A", "R1", "R2"}));
    EXPECT_EQ(QStringList({history->cell_text(1, 0), history->cell_text(2, 0), history->cell_text(3, 0)}),
              QStringList({"2026-03-03 09:00", "2026-03-01 09:00", "2026-03-03 09:00"}));
    EXPECT_EQ(history->cell_text(1, 3), QStringLiteral("海鸥空调KF-25"));
    EXPECT_EQ(g_rework_origin_order_id, a);
}

TEST_F(ComplaintWindowTest, failed_insert_leaves_nothing_and_the_retry_links_the_saved_order)
{
    const QString order = add_order("W001", "3 ");
    stand_in_order_form(true);
    // The trigger aborts every ts insert, so the save fails after the new order was already saved.
    exec("create trigger refuse before insert on ts begin select raise(abort, 'refused'); end");
    auto w = open("36", order);
    fill(w.get());
    child<QLineEdit>(w.get(), u"反映内容编辑框")->setText(QString(10000, QChar(0x4e2d)));
    EXPECT_FALSE(w->save_complaint());
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据新增出错啦！")));
    EXPECT_EQ(count("select count(*) from ts"), 0);
    EXPECT_EQ(value("select NO from klb where ID=36"), "0");
    // The failure leaves no open transaction, no record and no counter number. The window still
    // holds the saved order, so the retry links it.
    EXPECT_FALSE(g_database.in_transaction());
    const QString saved = value("select ID from wxsj where BH='R1'");
    EXPECT_EQ(w->linked_new_order_id(), saved);

    exec("drop trigger refuse");
    ASSERT_TRUE(w->save_complaint());
    // The retry opens no second form; wxsj holds W001 and R1 only. The 10,000-character content is
    // stored whole, and the counter reaches 1 only now.
    EXPECT_EQ(order_forms_opened, 1);  // no second order
    EXPECT_EQ(count("select count(*) from wxsj"), 2);
    EXPECT_EQ(column("XID", g_complaint_id), saved);
    EXPECT_EQ(column("FYNR", g_complaint_id), QString(10000, QChar(0x4e2d)));
    EXPECT_EQ(value("select NO from klb where ID=36"), "1");
}

TEST_F(ComplaintWindowTest, counter_failure_rolls_back_the_insert)
{
    // Updating klb fails after the ts insert. The insert must be rolled back, and `g_complaint_id`
    // stays empty.
    exec("create trigger refuse before update on klb begin select raise(abort, 'refused'); end");
    auto w = open("35", "");
    fill(w.get(), QStringLiteral("态度差"));
    EXPECT_FALSE(w->save_complaint());
    EXPECT_EQ(count("select count(*) from ts"), 0);
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [klb] 数据更新出错啦！")));
    EXPECT_EQ(g_complaint_id, "");
}
