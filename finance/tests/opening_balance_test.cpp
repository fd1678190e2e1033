/*
 * Tests the opening-balance list window, the entry window, and save_opening_balance for three
 * kinds of record. A part writes its stock to pjkc, a partner to khsj.YE, an account to kjkm.YE,
 * and each also writes a qc row. Modes and tab indexes 0, 1 and 2 select part, partner and
 * account. The list hands the chosen record to the entry window through g_opening_edit_mode and
 * g_opening_edit_id, and init_opening_entry reads them, so they must be set first. After a save,
 * the list's grid shows the new figures without being reopened. Refused input must leave qc, pjkc
 * and khsj.YE untouched, and a failing qc insert must undo the other writes.
 */
#include "finance_fixture.h"

#include "app_frame/document_accounts.h"
#include "app_frame/data_grid.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "documents/posting_invariants.h"
#include "finance/opening_balance_edit_window.h"
#include "finance/opening_balance_store.h"
#include "finance/opening_balance_window.h"
#include "storage/database.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

class Opening : public FinanceTest {
protected:
    void SetUp() override
    {
        FinanceTest::SetUp();
        // A page size of 50 keeps every row on one page until a test lowers it.
        g_page_size = 50;
        // Operator 2 is the ygsj row that SetUp inserts; the test expects its id in qc.ZDYGID.
        g_operator_id = QStringLiteral("2");
        // One part, ID 10, with 进货价 3.2.
        exec(QStringLiteral("insert into pjsj (ID, BH, PJCB, MC, XH, GG, JLDW, JHJ) values "
                            "(10, 'P001', 'ZY1', '压缩机', 'X-1', '1P', '个', 3.2)"));
        // insert or replace makes warehouse 1 read 01/总仓 whether or not a row with that ID already
        // exists.
        exec(QStringLiteral("insert or replace into kfsj (ID, BH, MC) values (1, '01', '总仓')"));
        exec(QStringLiteral("update khsj set BH='K001', GDDH='021-5555', LXDZ='南京路1号' where ID=1"));
    }

    // The entry window of a record, opened as the list opens it.
    std::unique_ptr<OpeningBalanceEditWindow> entry(int mode, const QString& id)
    {
        // Both globals are set before the window is constructed, because init_opening_entry reads
        // them.
        g_opening_edit_mode = mode;
        g_opening_edit_id = id;
        auto w = std::make_unique<OpeningBalanceEditWindow>();
        // EXPECT rather than ASSERT, so the window is still returned when init fails.
        EXPECT_TRUE(w->init_opening_entry());
        return w;
    }

    // What a refused save must leave: no qc row, no pjkc row, and YE 0 on partner 1.
    static void expect_nothing_written()
    {
        EXPECT_EQ(count(QStringLiteral("select ID from qc")), 0);
        EXPECT_EQ(count(QStringLiteral("select ID from pjkc")), 0);
        EXPECT_EQ(value(QStringLiteral("select YE from khsj where ID=1")), QStringLiteral("0"));
    }
};

TEST_F(Opening, part_stock_typed_in_the_entry_window)
{
    OpeningBalanceWindow list;
    // The list's current cell is on row 1, the row that the checks after the save read from the
    // list.
    list.grid()->setCurrentCell(1, 0);
    auto w = entry(0, QStringLiteral("10"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("配件期初设置"));
    EXPECT_EQ(w->object_label()->text(), QStringLiteral("调整对象：　压缩机"));
    EXPECT_EQ(w->warehouse_box()->currentText(), QStringLiteral("总仓"));  // the only one
    EXPECT_TRUE(w->new_quantity_box()->isEnabled());
    EXPECT_FALSE(w->pages()->isTabVisible(1));
    // With no opening stock, the cost box starts at the part's 进货价 3.2.
    EXPECT_EQ(w->cost_price_box()->text(), QStringLiteral("3.2"));  // no opening stock yet: the 进货价
    // 5 new and 1 old at 2.5. pjkc Total is 5 × 2.5 = 12.5, counting only the new quantity, while
    // the old quantity 1 goes to pjkc.JJSL and to qc.JE.
    type_text(w->new_quantity_box(), QStringLiteral("5"));
    type_text(w->old_quantity_box(), QStringLiteral("1"));
    w->cost_price_box()->clear();
    type_text(w->cost_price_box(), QStringLiteral("2.5"));
    w->save_opening_balance();

    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_EQ(value(QStringLiteral("select Qty||'/'||Price||'/'||Total||'/'||JJSL||'/'||KFID from pjkc where PJID='10'")),
              QStringLiteral("5/2.5/12.5/1/1"));
    EXPECT_EQ(value(QStringLiteral("select SL||'/'||JE||'/'||DJ||'/'||KFID||'/'||RQ||'/'||ZDYGID from qc where PJID='10'")),
              QStringLiteral("5/1/2.5/1/2026-03-17/2"));
    // The list row shows quantity 5 in column 6 and price 2.5 in column 7.
    EXPECT_EQ(list.grid()->cell_text(1, 6), QStringLiteral("5"));
    EXPECT_EQ(list.grid()->cell_text(1, 7), QStringLiteral("2.5"));
    EXPECT_EQ(check_posting_invariants(), QStringList());
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(Opening, part_boxes_wait_for_a_warehouse_when_there_are_several)
{
    exec(QStringLiteral("insert into kfsj (ID, BH, MC) values (2, '02', '门店仓')"));
    auto w = entry(0, QStringLiteral("10"));
    // With two warehouses, none is preselected and the quantity boxes stay disabled.
    EXPECT_EQ(w->warehouse_box()->currentIndex(), -1);
    EXPECT_FALSE(w->new_quantity_box()->isEnabled());
    w->save_opening_balance();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("请输入库房！")});
    // setCurrentIndex alone does not call choose_warehouse here, so the test calls it. Index 1
    // gives warehouse 2, as pjkc.KFID shows.
    w->warehouse_box()->setCurrentIndex(1);
    w->choose_warehouse();
    EXPECT_TRUE(w->cost_price_box()->isEnabled());
    w->new_quantity_box()->setText(QStringLiteral("3"));
    w->save_opening_balance();
    EXPECT_EQ(value(QStringLiteral("select KFID||':'||Qty from pjkc")), QStringLiteral("2:3"));
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

TEST_F(Opening, part_entries_checked_before_anything_is_written)
{
    // -0.00000001 is saved, but -0.0000002 is refused as negative, so the check lets through
    // negatives this close to zero. Text, a currency suffix and 1000000000 are each refused with
    // their own message.
    const struct {
        const char16_t* new_quantity;
        const char16_t* old_quantity;
        const char16_t* cost;
        const char16_t* message;  // empty: saved
    } cases[] = {
        {u"-0.00000001", u"", u"2", u""},
        {u"-0.0000002", u"", u"2", u"请输入库存数量,库存不能为负数！"},
        {u"1", u"-1", u"2", u"请输入库存数量,库存不能为负数！"},
        {u"abc", u"", u"2", u"金额输入有误：新件数量（不是数字）"},
        {u"1", u"", u"2元", u"金额输入有误：成本单价（不是数字）"},
        {u"1000000000", u"", u"2", u"金额输入有误：新件数量（数值过大）"},
    };
    for (const auto& c : cases) {
        // Each case starts from empty qc and pjkc tables and no prompts.
        exec(QStringLiteral("delete from qc"));
        exec(QStringLiteral("delete from pjkc"));
        prompts->shown.clear();
        OpeningEntry e;
        e.kind = OpeningKind::Part;
        e.record_id = QStringLiteral("10");
        e.warehouse_id = QStringLiteral("1");
        e.new_quantity = QString::fromUtf16(c.new_quantity);
        e.old_quantity = QString::fromUtf16(c.old_quantity);
        e.cost_price = QString::fromUtf16(c.cost);
        // Calls the store directly, without the window.
        const OpeningResult r = save_opening_balance(e);
        const QString message = QString::fromUtf16(c.message);
        if (message.isEmpty()) {
            EXPECT_EQ(r.outcome, OpeningOutcome::Saved) << e.new_quantity.toStdString();
            EXPECT_EQ(count(QStringLiteral("select ID from pjkc")), 1);
        } else {
            EXPECT_EQ(r.outcome, OpeningOutcome::Refused) << e.new_quantity.toStdString();
            EXPECT_EQ(prompts->texts(), QStringList{message});
            expect_nothing_written();
        }
    }
}

TEST_F(Opening, partner_receivable_or_payable)
{
    // A receivable is stored as a positive YE and a payable as a negative one: payable 80 gives YE
    // -80, and the list shows 0|80. Both boxes empty save YE 0 and show 0| with an empty payable
    // cell. -999999999.995 is reported as having too many decimals, so that check comes before the
    // negative and size checks.
    const struct {
        const char16_t* receivable;
        const char16_t* payable;
        const char16_t* message;  // empty: saved
        const char16_t* balance;  // khsj.YE and qc.SL
        const char16_t* list_cells;  // 期初应收款|期初应付款
    } cases[] = {
        {u"100", u"", u"", u"100", u"100|0"},
        {u"", u"80", u"", u"-80", u"0|80"},
        {u"", u"", u"", u"0", u"0|"},
        {u"50", u"50", u"［应收款］和［应付款］不能同时为非零值！", u"", u""},
        {u"-5", u"", u"［应收款］和［应付款］未通过检测！\r\n  应收款和应付款不能为负值！", u"", u""},
        {u"1,000", u"", u"金额输入有误：应收款（不是数字）", u"", u""},
        {u"", u"-999999999.995", u"金额输入有误：应付款（小数位数过多）", u"", u""},
        {u"100.005", u"", u"金额输入有误：应收款（小数位数过多）", u"", u""},
    };
    for (const auto& c : cases) {
        exec(QStringLiteral("delete from qc"));
        // Resets the qc rows and YE so each case starts from zero.
        exec(QStringLiteral("update khsj set YE=0"));
        prompts->shown.clear();
        OpeningBalanceWindow list;
        list.tabs()->setCurrentIndex(1);
        list.grid()->setCurrentCell(1, 0);
        auto w = entry(1, QStringLiteral("1"));
        EXPECT_EQ(w->object_label()->text(), QStringLiteral("调整对象：　华联电器"));
        w->receivable_box()->setText(QString::fromUtf16(c.receivable));
        w->payable_box()->setText(QString::fromUtf16(c.payable));
        w->save_opening_balance();
        const QString message = QString::fromUtf16(c.message);
        const QString label = QString::fromUtf16(c.receivable) + QLatin1Char('/') + QString::fromUtf16(c.payable);
        if (message.isEmpty()) {
            EXPECT_EQ(w->result(), QDialog::Accepted) << label.toStdString();
            const QString balance = QString::fromUtf16(c.balance);
            EXPECT_EQ(value(QStringLiteral("select YE from khsj where ID=1")), balance);
            // The qc row carries the balance in SL, with no JE and no DJ, and KFID 1.
            EXPECT_EQ(value(QStringLiteral("select SL||'|'||ifnull(JE,'')||'|'||ifnull(DJ,'')||'|'||KFID from qc where DWID='1'")),
                      balance + QStringLiteral("|||1"));
            EXPECT_EQ(list.grid()->cell_text(1, 4) + QLatin1Char('|') + list.grid()->cell_text(1, 5),
                      QString::fromUtf16(c.list_cells));
            EXPECT_EQ(check_posting_invariants(), QStringList()) << label.toStdString();
        } else {
            EXPECT_EQ(prompts->texts(), QStringList{message}) << label.toStdString();
            expect_nothing_written();
        }
    }
}

TEST_F(Opening, account_amount_stored_as_typed_and_entered_once)
{
    // Registers the recorder for the entry window, so opening it from the list only records the
    // request.
    record_windows({QStringLiteral("OpeningBalanceEditWindow")});
    OpeningBalanceWindow list;
    list.tabs()->setCurrentIndex(2);
    // The accounts the documents' 帐户 lists offer: the bank and the cash
    // leaf, not the cash group that no document books on.
    EXPECT_EQ(grid_rows(list.grid()),
              (QStringList{QStringLiteral("1002|银行存款|0|2"), QStringLiteral("1001001|现金|0|283")}));
    EXPECT_FALSE(list.previous_button()->isEnabled());
    EXPECT_FALSE(list.next_button()->isEnabled());
    // open_opening_entry sets mode 2 and the row's ID before asking for the window, so the
    // recorder sees an empty tag and subject id.
    list.open_opening_entry(2);
    EXPECT_EQ(opened, QStringList{QStringLiteral("OpeningBalanceEditWindow::")});
    EXPECT_EQ(g_opening_edit_mode, 2);
    EXPECT_EQ(g_opening_edit_id, kCash);

    // Opens the entry window directly, as the list would with those globals.
    auto w = entry(2, kCash);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("帐户期初设置"));
    type_text(w->amount_box(), QStringLiteral("1200.5"));
    w->save_opening_balance();
    EXPECT_EQ(value(QStringLiteral("select YE from kjkm where ID=283")), QStringLiteral("1200.5"));
    EXPECT_EQ(value(QStringLiteral("select SL from qc where ZHID='283'")), QStringLiteral("1200.5"));
    EXPECT_EQ(list.grid()->cell_text(2, 2), QStringLiteral("1200.5"));

    // The opening row now names the account: a second entry is refused.
    list.open_opening_entry(2);
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此记录还有相关数据，不能删除或设置期初！")});
}

TEST_F(Opening, the_account_page_lists_exactly_what_a_documents_account_list_offers)
{
    // A bank account under 1002 makes 1002 a group; a stopped one is offered
    // nowhere.
    exec(QStringLiteral("insert into kjkm (ID, BH, XMBH, FXMBH, PX, MC, XS) values "
                        "(300, '1002001', '300', '2', 1, '工商银行', '假'), (301, '1002002', '301', '2', 2, '旧户', '真')"));
    OpeningBalanceWindow list;
    list.tabs()->setCurrentIndex(2);
    QComboBox documents_list;
    ASSERT_TRUE(fill_document_account_combo(&documents_list));
    QStringList offered;
    for (int i = 0; i < documents_list.count(); ++i)
        offered << documents_list.itemText(i) + QLatin1Char('|') + documents_list.itemData(i).toString();
    QStringList listed;
    // Compares column 1 (name) and column 3 (ID) of each list row with each combo item's text and
    // data.
    for (int r = 1; r < list.grid()->rowCount(); ++r)
        listed << list.grid()->cell_text(r, 1) + QLatin1Char('|') + list.grid()->cell_text(r, 3);
    EXPECT_EQ(listed, offered);
    EXPECT_EQ(listed, (QStringList{QStringLiteral("现金|283"), QStringLiteral("工商银行|300")}));
}

// The "0" the window puts in 应收款 is replaced by what is typed, whether
// the clerk clicks into the box or reaches it by the keyboard.
TEST_F(Opening, a_figure_the_window_put_in_a_box_is_replaced_by_the_typing)
{
    auto w = entry(1, QStringLiteral("1"));
    w->show();
    w->activateWindow();
    // Waits up to 30 seconds for activation, because the focus checks below need an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 30000));
    QLineEdit* receivable = w->receivable_box();
    ASSERT_EQ(receivable->text(), QStringLiteral("0"));
    w->payable_box()->setFocus();
    // The click lands near the right edge, past the text, and typing must still replace the 0
    // rather than append to it.
    QTest::mouseClick(receivable, Qt::LeftButton, {}, QPoint(receivable->width() - 4, receivable->height() / 2));
    ASSERT_TRUE(receivable->hasFocus());
    QTest::keyClicks(receivable, QStringLiteral("200"));
    EXPECT_EQ(receivable->text(), QStringLiteral("200"));

    receivable->setText(QStringLiteral("0"));
    w->payable_box()->setFocus();
    // The keyboard path: Tab focus must select the 0 before typing, and the wait gives that
    // selection up to 10 seconds to appear.
    receivable->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receivable->selectedText() == QStringLiteral("0"); }, 10000));
    QTest::keyClicks(receivable, QStringLiteral("300"));
    EXPECT_EQ(receivable->text(), QStringLiteral("300"));
    w->hide();
}

TEST_F(Opening, list_pages_show_the_opening_values)
{
    // Partner 3 is stopped and is missing from the partner page. 王五's qc SL of -80 shows as 80 in
    // the payable column.
    exec(QStringLiteral("insert into khsj (ID, BH, MC, XS) values (2, 'K002', '王五', ''), (3, 'K003', '停用户', '真')"));
    exec(QStringLiteral("insert into qc (DWID, SL) values ('2', -80)"));
    exec(QStringLiteral("insert into qc (PJID, KFID, SL) values ('10', '1', 5)"));
    exec(QStringLiteral("insert into pjsj (ID, BH, MC, JHJ) values (11, 'P002', '电容', 1.5)"));
    OpeningBalanceWindow list;
    // Part P002 has no qc row, so its opening quantity shows 0; each part row ends with its ID.
    EXPECT_EQ(grid_rows(list.grid()), (QStringList{QStringLiteral("P001|ZY1|压缩机|X-1|1P|个|5|3.2|10"),
                                                 QStringLiteral("P002||电容||||0|1.5|11")}));
    list.tabs()->setCurrentIndex(1);
    EXPECT_EQ(grid_rows(list.grid()), (QStringList{QStringLiteral("K001|华联电器|021-5555|南京路1号||0|1"),
                                                 QStringLiteral("K002|王五||||80|2")}));

    // Pages: the second of two parts.
    g_page_size = 1;
    list.tabs()->setCurrentIndex(0);
    list.change_opening_page(0);
    EXPECT_FALSE(list.previous_button()->isEnabled());
    EXPECT_TRUE(list.next_button()->isEnabled());
    list.next_button()->click();
    EXPECT_EQ(list.grid()->cell_text(1, 0), QStringLiteral("P002"));
    EXPECT_TRUE(list.previous_button()->isEnabled());
    EXPECT_FALSE(list.next_button()->isEnabled());

    // A part with an opening row is in use.
    record_windows({QStringLiteral("OpeningBalanceEditWindow")});
    list.previous_button()->click();
    // P001 has a qc row, so it counts as in use and nothing opens.
    list.open_opening_entry(1);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此记录还有相关数据，不能删除或设置期初！")});
}

TEST_F(Opening, entry_without_a_record_is_refused)
{
    // With no record id, init refuses and shows one prompt.
    g_opening_edit_id.clear();
    OpeningBalanceEditWindow w;
    EXPECT_FALSE(w.init_opening_entry());
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("数据传送错误！")});
}

TEST_F(Opening, failing_opening_row_leaves_the_running_figure_as_before)
{
    // A trigger aborts every qc insert, for every kind.
    exec(QStringLiteral("create trigger no_opening before insert on qc begin select raise(abort, 'disk full'); end"));
    OpeningEntry part{OpeningKind::Part, QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("5"),
                      QString(), QStringLiteral("2.5")};
    OpeningEntry partner{OpeningKind::Partner, QStringLiteral("1")};
    partner.receivable = QStringLiteral("100");
    OpeningEntry account{OpeningKind::Account, kCash};
    account.amount = QStringLiteral("1200.5");
    // Each kind reports Failed with a single prompt naming qc and carrying the trigger's text.
    for (const OpeningEntry& e : {part, partner, account}) {
        prompts->shown.clear();
        EXPECT_EQ(save_opening_balance(e).outcome, OpeningOutcome::Failed);
        ASSERT_EQ(prompts->texts().size(), 1);
        EXPECT_TRUE(prompts->texts()[0].startsWith(QStringLiteral("  [qc] 数据新增出错啦！"))) << prompts->texts()[0].toStdString();
        EXPECT_TRUE(prompts->texts()[0].contains(QStringLiteral("disk full")));
    }
    // The YE, pjkc and kjkm writes are undone as well, and no transaction is left open.
    expect_nothing_written();
    EXPECT_EQ(value(QStringLiteral("select YE from kjkm where ID=283")), QStringLiteral("0"));
    EXPECT_FALSE(g_database.in_transaction());
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

} // namespace
