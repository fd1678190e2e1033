#include "finance_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/tests/support/list_counts.h"
#include "documents/posting_invariants.h"
#include "finance/receivable_ledger.h"
#include "finance/receivable_payable_window.h"
#include "formats/xls_reader.h"
#include "storage/database.h"
#include "storage/sliced_count.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

class Receivables : public FinanceTest {
protected:
    void SetUp() override
    {
        FinanceTest::SetUp();
        g_page_size = 50;
        exec(QStringLiteral("update khsj set BH='K001', GDDH='021-5555' where ID=1"));
    }

    // A repair order (kind 1) of partner 1 and its row on a partner-side account;
    // the partner's balance follows the row as the postings keep it.
    void post_order(const QString& id, const QString& account, double amount, const QString& date,
                    const QString& partner = QStringLiteral("1"), const QString& kind = QStringLiteral("1"))
    {
        // Posted rows are an audit's: a repair order that carries them is audited.
        exec(QStringLiteral("insert or ignore into wxsj (ID, BH, KID, RQ, DWID, SH) values (?, ?, ?, ?, ?, ?)"),
             {id, QStringLiteral("WX") + id, kind, date, partner,
              kind == QStringLiteral("1") ? QStringLiteral("3") : QString()});
        exec(QStringLiteral("insert into djfygl (DJID, ZHID, DWID, YGID, KID, RQ, BZ, JE) "
                            "values (?, ?, ?, '2', ?, ?, '维修收入', ?)"),
             {id, account, partner, kind, date, amount});
        const double sign = account == QStringLiteral("19") ? 1 : -1;
        const QString table = kind == QStringLiteral("15") ? QStringLiteral("ygsj") : QStringLiteral("khsj");
        exec(QStringLiteral("update %1 set YE=ifnull(YE,0)+? where ID=?").arg(table), {sign * amount, partner});
    }

    // The window with its ledger over 2026-03-01 .. 2026-03-17, read.
    std::unique_ptr<ReceivablePayableWindow> open_window_on_march()
    {
        auto w = std::make_unique<ReceivablePayableWindow>();
        child<QDateEdit>(w.get(), u"日期框1")->setDate(QDate(2026, 3, 1));
        child<QDateEdit>(w.get(), u"日期框2")->setDate(QDate(2026, 3, 17));
        w->build_party_ledger();
        wait_for_ledger(*w);
        return w;
    }

    // The ledger is read between events.
    static void wait_for_ledger(const ReceivablePayableWindow& w)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.ledger_reading(); }, 10000));
    }
};

TEST_F(Receivables, dates_start_at_the_month_and_end_at_the_business_day)
{
    ReceivablePayableWindow w;
    EXPECT_EQ(child<QDateEdit>(&w, u"日期框1")->date(), QDate(2026, 3, 1));
    EXPECT_EQ(child<QDateEdit>(&w, u"日期框2")->date(), QDate(2026, 3, 17));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("应收应付"));
}

TEST_F(Receivables, a_row_on_the_partner_account_walks_the_balance_back)
{
    exec(QStringLiteral("update khsj set YE=70 where ID=1"));
    exec(QStringLiteral("insert into qc (DWID, SL) values ('1', 70)"));
    post_order(QStringLiteral("50"), QStringLiteral("19"), 30, QStringLiteral("2026-03-10 10:00"));
    ASSERT_EQ(check_posting_invariants(), QStringList());

    auto w = open_window_on_march();
    EXPECT_EQ(grid_rows(w->party_grid(), 0, 3), QStringList{QStringLiteral("K001|华联电器|100.00|")});
    EXPECT_EQ(grid_rows(w->ledger_grid(), 0, 7),
              QStringList{QStringLiteral("2026-03-10|WX50|维修收入|李四|30.00||100.00|50|1")});
    EXPECT_EQ(w->ledger_grid()->cell_text(0, 6), QStringLiteral("应收金额"));
    EXPECT_EQ(w->summary_label()->text(),
              QStringLiteral("   类型：明细帐本   日期范围：2026-03-01 至 2026-03-17     此前余额：70.00"));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(Receivables, postings_after_the_end_day_are_taken_off_the_balance)
{
    post_order(QStringLiteral("50"), QStringLiteral("19"), 100, QStringLiteral("2026-02-20 09:00"));
    post_order(QStringLiteral("51"), QStringLiteral("19"), 30, QStringLiteral("2026-03-10 10:00"));
    post_order(QStringLiteral("52"), QStringLiteral("101"), 20, QStringLiteral("2026-03-17 18:00"));  // end day
    post_order(QStringLiteral("53"), QStringLiteral("19"), 50, QStringLiteral("2026-03-18 08:00"));
    post_order(QStringLiteral("54"), QStringLiteral("101"), 5, QStringLiteral("2026-04-02 08:00"));
    ASSERT_EQ(check_posting_invariants(), QStringList());
    // YE 155; after the end day +50 -5: the end day closed at 110.

    auto w = open_window_on_march();
    EXPECT_EQ(grid_rows(w->ledger_grid(), 0, 6),
              (QStringList{QStringLiteral("2026-03-10|WX51|维修收入|李四|30.00||130.00"),
                           QStringLiteral("2026-03-17|WX52|维修收入|李四||20.00|110.00")}));
    EXPECT_TRUE(w->summary_label()->text().endsWith(QStringLiteral("此前余额：100.00")));

    // The payable side shows the same walk negated.
    child<QRadioButton>(w.get(), u"单选框_应付款")->setChecked(true);
    w->build_party_ledger();
    wait_for_ledger(*w);
    EXPECT_EQ(grid_rows(w->ledger_grid(), 4, 6),
              (QStringList{QStringLiteral("|30.00|-130.00"), QStringLiteral("20.00||-110.00")}));
    EXPECT_EQ(w->ledger_grid()->cell_text(0, 6), QStringLiteral("应付金额"));
    EXPECT_TRUE(w->summary_label()->text().endsWith(QStringLiteral("此前余额：-100.00")));
}

// Another program wrote ledger rows under the ends of the 64-bit range of
// IDs: they are read like any other, and the balance before the range counts
// the one before it.
TEST_F(Receivables, ledger_rows_at_the_ends_of_the_id_range_are_counted)
{
    post_order(QStringLiteral("50"), QStringLiteral("19"), 100, QStringLiteral("2026-02-20 09:00"));
    post_order(QStringLiteral("51"), QStringLiteral("19"), 30, QStringLiteral("2026-03-10 10:00"));
    exec(QStringLiteral("update djfygl set ID = 9223372036854775807 where DJID = '51'"));
    exec(QStringLiteral("update djfygl set ID = -9223372036854775808 where DJID = '50'"));
    ASSERT_EQ(check_posting_invariants(), QStringList());
    const std::optional<PartyLedger> ledger = read_party_ledger(
        PartyKind::Partner, QStringLiteral("1"), QStringLiteral("2026-03-01"), QStringLiteral("2026-03-17"), true);
    ASSERT_TRUE(ledger);
    ASSERT_EQ(ledger->rows.size(), 1);
    EXPECT_EQ(ledger->rows[0].number, QStringLiteral("WX51"));
    EXPECT_EQ(ledger->rows[0].balance, QStringLiteral("130.00"));
    EXPECT_EQ(ledger->balance_before, 100.0);
}

// A partner of a busy shop has thousands of ledger entries: the page shows
// first and the ledger follows between events, read a stretch of the
// partner's entries at a time (entries of other accounts, other kinds and
// outside the range among them), the same rows and balances as read at once.
TEST_F(Receivables, the_ledger_is_read_between_events_after_the_page_shows)
{
    post_order(QStringLiteral("50"), QStringLiteral("19"), 100, QStringLiteral("2026-02-20 09:00"));
    post_order(QStringLiteral("51"), QStringLiteral("19"), 30, QStringLiteral("2026-03-10 10:00"));
    post_order(QStringLiteral("52"), QStringLiteral("101"), 20, QStringLiteral("2026-03-12 18:00"));
    post_order(QStringLiteral("53"), QStringLiteral("19"), 50, QStringLiteral("2026-03-18 08:00"));
    ASSERT_EQ(check_posting_invariants(), QStringList());
    // An entry of the partner on another account lies among them.
    exec(QStringLiteral("insert into djfygl (DJID, ZHID, DWID, YGID, KID, RQ, JE) "
                        "values ('51', '213', '1', '2', '1', '2026-03-10 10:00', 30)"));
    const std::optional<PartyLedger> at_once = read_party_ledger(
        PartyKind::Partner, QStringLiteral("1"), QStringLiteral("2026-03-01"), QStringLiteral("2026-03-17"), true);
    ASSERT_TRUE(at_once);
    ASSERT_EQ(at_once->rows.size(), 2);

    struct OneEntryAStretch {
        OneEntryAStretch() { PartyLedgerReading::set_stretch(1); }
        ~OneEntryAStretch() { PartyLedgerReading::set_stretch(0); }
    } one_entry_a_stretch;
    ReceivablePayableWindow w;
    EXPECT_EQ(grid_rows(w.party_grid(), 0, 3), QStringList{QStringLiteral("K001|华联电器|160.00|")});
    EXPECT_TRUE(w.ledger_reading());
    EXPECT_EQ(w.ledger_grid()->rowCount(), 1);
    wait_for_ledger(w);
    QStringList expected;
    for (const PartyLedgerRow& r : at_once->rows)
        expected << QStringList{r.date, r.number, r.note, r.handler, r.increase, r.decrease, r.balance, r.handover}
                        .join(QLatin1Char('|'));
    EXPECT_EQ(grid_rows(w.ledger_grid(), 0, 7), expected);
    EXPECT_EQ(expected, (QStringList{QStringLiteral("2026-03-10|WX51|维修收入|李四|30.00||130.00|51|1"),
                                     QStringLiteral("2026-03-12|WX52|维修收入|李四||20.00|110.00|52|1")}));
    EXPECT_TRUE(w.summary_label()->text().endsWith(QStringLiteral("此前余额：100.00")));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

// An entry deleted (its balance taken back) while the reading is under way:
// the reading starts again, so the balances are of the file after the write,
// not the balance read before it walked back across what is left.
TEST_F(Receivables, a_write_between_slices_starts_the_ledger_reading_again)
{
    post_order(QStringLiteral("50"), QStringLiteral("19"), 30, QStringLiteral("2026-03-05 10:00"));
    post_order(QStringLiteral("51"), QStringLiteral("19"), 20, QStringLiteral("2026-03-10 10:00"));
    struct OneEntryAStretch {
        OneEntryAStretch() { PartyLedgerReading::set_stretch(1); }
        ~OneEntryAStretch() { PartyLedgerReading::set_stretch(0); }
    } one_entry_a_stretch;
    PartyLedgerReading reading;
    reading.start(PartyKind::Partner, QStringLiteral("1"), QStringLiteral("2026-03-01"), QStringLiteral("2026-03-17"),
                  true);
    ASSERT_TRUE(reading.read(0));  // the balance, 50
    ASSERT_TRUE(reading.read(0));  // order 51's entry
    ASSERT_TRUE(reading.under_way());
    exec(QStringLiteral("delete from djfygl where DJID='50'"));
    exec(QStringLiteral("update khsj set YE=YE-30 where ID=1"));
    ASSERT_TRUE(reading.read(-1));
    ASSERT_TRUE(reading.done());
    ASSERT_EQ(reading.ledger().rows.size(), 1);
    EXPECT_EQ(reading.ledger().rows[0].number, QStringLiteral("WX51"));
    EXPECT_EQ(reading.ledger().rows[0].balance, QStringLiteral("20.00"));
    EXPECT_EQ(reading.ledger().balance_before, 0);
}

TEST_F(Receivables, balance_filter_lists_the_parties_it_names)
{
    exec(QStringLiteral("insert into khsj (ID, BH, MC, YE, XS) values "
                        "(2, 'K002', '美的维修点', 50, '假'), (3, 'K003', '王五', -30, ''), "
                        "(4, 'K004', '停用户', -10, '真'), (5, 'K005', '赵六', 0, NULL)"));
    ReceivablePayableWindow w;
    auto* filter = child<QComboBox>(&w, u"组合框_余额");
    const struct {
        int index;
        QStringList rows;
    } cases[] = {
        {0, {QStringLiteral("K002|50.00|"), QStringLiteral("K003||30.00")}},
        {1, {QStringLiteral("K002|50.00|")}},
        {2, {QStringLiteral("K003||30.00")}},
        {3,
         {QStringLiteral("K001||0.00"), QStringLiteral("K002|50.00|"),
          QStringLiteral("K003||30.00"), QStringLiteral("K005||0.00")}},
    };
    for (const auto& c : cases) {
        filter->setCurrentIndex(c.index);
        w.build_party_query();
        QStringList rows;
        for (const QString& row : grid_rows(w.party_grid(), 0, 3)) {
            QStringList cells = row.split(QLatin1Char('|'));
            cells.removeAt(1);
            rows << cells.join(QLatin1Char('|'));
        }
        EXPECT_EQ(rows, c.rows) << c.index;
    }
}

// A balance of a million is 1000000.00 on screen and a number in the file the
// grid is exported to (never "1e+06", which read as 1).
TEST_F(Receivables, a_million_balance_is_shown_and_exported_as_a_plain_number)
{
    exec(QStringLiteral("update khsj set YE=1000000 where ID=1"));
    ReceivablePayableWindow w;
    EXPECT_EQ(grid_rows(w.party_grid(), 0, 3), QStringList{QStringLiteral("K001|华联电器|1000000.00|")});
    const QString path = home_path(QStringLiteral("应收.xls"));
    prompts->accept(path);
    export_grid_to_excel(w.party_grid());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("导出成功"));
    XlsReader reader;
    XlsRows rows;
    ASSERT_TRUE(reader.open(path) && reader.read_sheet(0, rows));
    ASSERT_GE(rows.size(), 2u);
    bool found = false;
    for (const XlsValue& v : rows[1])
        found = found || (v.type == XlsValue::Type::Number && v.number == 1000000);
    EXPECT_TRUE(found);
}

TEST_F(Receivables, chosen_partner_narrows_the_list)
{
    exec(QStringLiteral("insert into khsj (ID, BH, MC, YE) values (2, 'K002', '美的维修点', 50), (3, 'K003', '王五', 8)"));
    ReceivablePayableWindow w;
    ASSERT_EQ(w.party_grid()->rowCount(), 3);
    w.choose_party(QStringLiteral("3"));
    EXPECT_EQ(grid_rows(w.party_grid(), 1, 1), QStringList{QStringLiteral("王五")});
    EXPECT_EQ(child<QComboBox>(&w, u"往来单位组合框")->currentText(), QStringLiteral("王五"));
}

TEST_F(Receivables, next_page_selects_its_first_party_and_shows_its_ledger)
{
    g_page_size = 2;
    exec(QStringLiteral("insert into khsj (ID, BH, MC, YE) values (2, 'K002', '乙', 0), (3, 'K003', '丙', 0)"));
    post_order(QStringLiteral("60"), QStringLiteral("19"), 12, QStringLiteral("2026-03-05 10:00"), QStringLiteral("3"));
    post_order(QStringLiteral("61"), QStringLiteral("19"), 7, QStringLiteral("2026-03-06 10:00"), QStringLiteral("1"));
    exec(QStringLiteral("update khsj set YE=1 where ID=2"));
    exec(QStringLiteral("insert into qc (DWID, SL) values ('2', 1)"));
    auto w = open_window_on_march();
    auto* previous = child<QPushButton>(w.get(), u"按钮_上页");
    auto* next = child<QPushButton>(w.get(), u"按钮_下页");
    EXPECT_EQ(grid_rows(w->ledger_grid(), 1, 1), QStringList{QStringLiteral("WX61")});
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());

    next->click();
    wait_for_ledger(*w);
    EXPECT_EQ(w->party_grid()->currentRow(), 1);
    EXPECT_EQ(grid_rows(w->party_grid(), 1, 1), QStringList{QStringLiteral("丙")});
    EXPECT_EQ(grid_rows(w->ledger_grid(), 1, 1), QStringList{QStringLiteral("WX60")});
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(child<QLabel>(w.get(), u"标签_分页")->text(), QStringLiteral("共计： 3 条  每页显示： 2 条"));
}

// The parties are counted between events: the page shows at once, 共计 the
// parties counted so far with "…" and the next page offered while the count
// goes on, then the final count.
TEST_F(Receivables, the_parties_are_counted_between_events_after_the_page_shows)
{
    g_page_size = 2;
    exec(QStringLiteral("insert into khsj (ID, BH, MC, YE) values (2, 'K002', '乙', 0), (3, 'K003', '丙', 0)"));
    exec(QStringLiteral("update khsj set YE=1"));
    struct OneIdASlice {
        OneIdASlice() { SlicedCount::set_slice_width(1); }
        ~OneIdASlice() { SlicedCount::set_slice_width(0); }
    } one_id_a_slice;
    g_database.forget_counts();
    // Checked before any event: the page has read as many slices as its
    // rows needed, however long they took, the rest are read between events.
    const PagesReadWhole whole;
    auto w = std::make_unique<ReceivablePayableWindow>();
    auto* next = child<QPushButton>(w.get(), u"按钮_下页");
    auto* label = child<QLabel>(w.get(), u"标签_分页");
    EXPECT_TRUE(label->text().contains(QStringLiteral("…"))) << label->text().toStdString();
    EXPECT_TRUE(next->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !label->text().contains(QStringLiteral("…")); }, 10000));
    EXPECT_EQ(label->text(), QStringLiteral("共计： 3 条  每页显示： 2 条"));
    EXPECT_TRUE(next->isEnabled());
}

TEST_F(Receivables, manufacturers_and_staff_read_their_own_tables_and_kinds)
{
    // A staff loan kind (15, category 2304) posts to the staff member.
    post_order(QStringLiteral("70"), QStringLiteral("19"), 40, QStringLiteral("2026-03-08 10:00"),
               QStringLiteral("2"), QStringLiteral("15"));
    exec(QStringLiteral("insert into dqpp (ID, BH, MC, YE) values (7, 'C01', '海尔厂家', 25)"));
    auto w = open_window_on_march();

    child<QRadioButton>(w.get(), u"单选框_员工")->click();
    wait_for_ledger(*w);
    EXPECT_EQ(grid_rows(w->party_grid(), 1, 2), QStringList{QStringLiteral("李四|40.00")});
    EXPECT_EQ(grid_rows(w->ledger_grid(), 1, 6), QStringList{QStringLiteral("WX70|维修收入|李四|40.00||40.00")});

    // Manufacturers without any document kind of theirs: an empty ledger, no box.
    exec(QStringLiteral("delete from klb where SHWL like '%{往来业务类别:22%'"));
    child<QRadioButton>(w.get(), u"单选框_厂家")->click();
    wait_for_ledger(*w);
    EXPECT_EQ(grid_rows(w->party_grid(), 1, 2), QStringList{QStringLiteral("海尔厂家|25.00")});
    EXPECT_EQ(w->ledger_grid()->rowCount(), 1);
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(Receivables, statement_view_leaves_the_ledger_empty)
{
    post_order(QStringLiteral("50"), QStringLiteral("19"), 30, QStringLiteral("2026-03-10 10:00"));
    auto w = open_window_on_march();
    const QString summary = w->summary_label()->text();
    w->show_search_panel();
    child<QRadioButton>(w.get(), u"单选框_往来对帐")->click();
    child<QPushButton>(w.get(), u"按钮_查询")->click();
    EXPECT_EQ(w->ledger_grid()->rowCount(), 1);
    EXPECT_EQ(w->summary_label()->text(), summary);
    EXPECT_FALSE(w->search_panel()->isVisibleTo(w.get()));

    // A party kind without listed parties leaves the panel closed too.
    child<QRadioButton>(w.get(), u"单选框_厂家")->click();
    EXPECT_EQ(w->party_grid()->rowCount(), 1);
    EXPECT_FALSE(w->search_panel()->isVisibleTo(w.get()));
}

TEST_F(Receivables, double_click_opens_the_document_of_the_row)
{
    record_windows({QStringLiteral("RepairOrderWindow")});
    post_order(QStringLiteral("50"), QStringLiteral("19"), 30, QStringLiteral("2026-03-10 10:00"));
    auto w = open_window_on_march();
    w->open_ledger_document(0);
    EXPECT_TRUE(opened.isEmpty());
    w->open_ledger_document(1);
    EXPECT_EQ(opened, QStringList{QStringLiteral("RepairOrderWindow:修改:")});
    EXPECT_EQ(g_repair_order_id, QStringLiteral("50"));
}

} // namespace
