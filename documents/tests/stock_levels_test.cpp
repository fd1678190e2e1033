/*
 * Tests the stock-level routines through the PostingTest fixture. Each test adds parts and opening
 * stock, saves or deletes document lines, and reads the stock row back with stock_text as quantity
 * / unit price / value. It then checks the posting invariants. Other tests cover the failure
 * paths: they install refusing triggers or rename columns and check the prompt texts. One test
 * reads query plans to check that the ledger is searched by key.
 */
#include "posting_fixture.h"

#include "documents/posting_invariants.h"
#include "documents/stock_levels.h"
#include "query_plans.h"
#include "storage/database.h"

using StockLevels = PostingTest;

TEST_F(StockLevels, purchase_averages_cost_and_deleting_it_restores_the_row)
{
    const QString part = add_part(QStringLiteral("3"));
    set_opening_stock(part, kWarehouse, QStringLiteral("10"), QStringLiteral("3"));
    const QString purchase = add_document(kPurchase);

    // 10 at 3 (30) plus 10 at 5 (50) gives 20 worth 80, an average of 4.
    ASSERT_TRUE(save_line(purchase, kPurchase, part, QStringLiteral("10"), QStringLiteral("5")));
    EXPECT_EQ(stock_text(part), QStringLiteral("20.00 / 4 / 80.00"));
    EXPECT_INVARIANTS_HOLD();

    ASSERT_TRUE(delete_document_lines(purchase));
    EXPECT_EQ(stock_text(part), QStringLiteral("10.00 / 3 / 30.00"));
    // The deletion removes the document's lines from wxmx as well as reversing their stock.
    EXPECT_EQ(count(QStringLiteral("select ID from wxmx where DJID=?"), {purchase}), 0);
    EXPECT_INVARIANTS_HOLD();
    // A clean save and delete raise no prompt, so the fixture's prompt recorder must stay empty.
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(StockLevels, first_movement_creates_the_row_at_the_cost_the_line_wrote)
{
    const QString sold = add_part(QStringLiteral("8"));
    const QString bought = add_part(QStringLiteral("8"));
    ASSERT_TRUE(save_line(add_document(kSale), kSale, sold, QStringLiteral("2"), QStringLiteral("15")));
    ASSERT_TRUE(save_line(add_document(kPurchase), kPurchase, bought, QStringLiteral("4"), QStringLiteral("2.5")));

    // The sale wrote the purchase price as its cost; the purchase its price.
    EXPECT_EQ(stock_text(sold), QStringLiteral("-2.00 / 8 / -16.00"));
    // The part had no stock row, so the sale's line cost is the part's own price of 8, and the row
    // starts at -2 x 8 = -16.
    EXPECT_EQ(value(QStringLiteral("select CBDJ from wxmx where PJID=?"), {sold}), QStringLiteral("8"));
    EXPECT_EQ(stock_text(bought), QStringLiteral("4.00 / 2.5 / 10.00"));
    // The quantity is stored with two decimals, the price as computed.
    EXPECT_EQ(value(QStringLiteral("select typeof(Qty) || ':' || Qty from pjkc where PJID=?"), {sold}),
              QStringLiteral("integer:-2"));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockLevels, purchase_cost_follows_the_moving_average)
{
    struct Case {
        const char* what;
        const char* stock_quantity;
        const char* stock_price;
        const char* quantity;
        const char* price;
        const char* expected;
    };
    // Case one traces as 30 + 0 over 20 = 1.5. Case two is 0 + 35 over 15, with the price shown to
    // nine decimals. In case four, -10 worth -30 plus 10 worth 50 leaves no quantity, so the row
    // drops to 0 and the 20 left over is booked apart.
    const Case cases[] = {
        {"free goods are averaged in", "10", "3", "10", "0", "20.00 / 1.5 / 30.00"},
        {"a row of free parts averages with what comes in", "10", "0", "5", "7", "15.00 / 2.333333333 / 35.00"},
        {"price 0 into an empty row enters at 0", "0", "3", "4", "0", "4.00 / 0 / 0.00"},
        {"a row below zero filled exactly holds nothing", "-10", "3", "10", "5", "0.00 / 0 / 0.00"},
        {"unrounded price", "1", "1", "2", "2", "3.00 / 1.666666667 / 5.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case takes a fresh part so the cases do not add into one another's stock row.
        const QString part = add_part(QStringLiteral("1"));
        set_opening_stock(part, kWarehouse, QString::fromLatin1(c.stock_quantity), QString::fromLatin1(c.stock_price));
        ASSERT_TRUE(save_line(add_document(kPurchase), kPurchase, part, QString::fromLatin1(c.quantity),
                              QString::fromLatin1(c.price)));
        EXPECT_EQ(stock_text(part), QString::fromLatin1(c.expected));
    }
    // The 10 below zero were worth 3 each; filled at 5, the 20 between is the
    // purchase's cost adjustment, booked on 6405 against the stock value.
    EXPECT_EQ(count(QStringLiteral("select ID from djfygl where BZ like ? and JE=-20"), {kStockAdjustmentNote + QStringLiteral("：%")}),
              2);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockLevels, sale_keeps_the_price_and_its_deletion_averages_in_the_line_cost)
{
    const QString part = add_part(QStringLiteral("9"));
    set_opening_stock(part, kWarehouse, QStringLiteral("10"), QStringLiteral("3"));
    const QString sale = add_document(kSale);
    // Selling leaves the average price alone: 10 at 3 less 4 is 6 worth 18, and the line keeps 3
    // as its cost.
    ASSERT_TRUE(save_line(sale, kSale, part, QStringLiteral("4"), QStringLiteral("9")));
    EXPECT_EQ(stock_text(part), QStringLiteral("6.00 / 3 / 18.00"));
    EXPECT_EQ(value(QStringLiteral("select CBDJ from wxmx where DJID=?"), {sale}), QStringLiteral("3"));

    ASSERT_TRUE(save_line(add_document(kPurchase), kPurchase, part, QStringLiteral("6"), QStringLiteral("5")));
    // Adding 6 at 5 gives (18 + 30) / 12 = 4.
    EXPECT_EQ(stock_text(part), QStringLiteral("12.00 / 4 / 48.00"));

    // The 4 sold at cost 3 come back: (12 x 4 + 4 x 3) / 16.
    ASSERT_TRUE(delete_document_lines(sale));
    EXPECT_EQ(stock_text(part), QStringLiteral("16.00 / 3.75 / 60.00"));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockLevels, deleting_a_purchase_whose_goods_are_gone_books_what_the_row_cannot_keep)
{
    const QString part = add_part(QStringLiteral("3"));
    set_opening_stock(part, kWarehouse, QStringLiteral("10"), QStringLiteral("3"));
    const QString purchase = add_document(kPurchase);
    ASSERT_TRUE(save_line(purchase, kPurchase, part, QStringLiteral("10"), QStringLiteral("5")));
    ASSERT_TRUE(save_line(add_document(kSale), kSale, part, QStringLiteral("10"), QStringLiteral("9")));
    // 20 at 4 less 10 sold leaves 10 worth 40, all of it still priced at the average.
    EXPECT_EQ(stock_text(part), QStringLiteral("10.00 / 4 / 40.00"));

    // The row holds nothing, so it cannot hold the -10 its movements leave:
    // the deletion books that apart, for the row, naming the deleted purchase.
    ASSERT_TRUE(delete_document_lines(purchase));
    // Taking back 10 at 5 (50) from 10 worth 40 leaves 0 units and -10. The row is set to zero and
    // the 10 goes to the ledger instead.
    EXPECT_EQ(stock_text(part), QStringLiteral("0.00 / 0 / 0.00"));
    // The deletion's ledger rows carry no document ID, so the note text is what ties them to the
    // deleted document and to this stock row.
    EXPECT_EQ(count(QStringLiteral("select ID from djfygl where DJID='' and BZ like ? and BZ like ? and JE=10"),
                    {QStringLiteral("已删除%"), QLatin1Char('%') + stock_row_note(kStockTable, {part, kWarehouse, QString()})}),
              2);
    EXPECT_INVARIANTS_HOLD();
}

// A deletion reads what its document booked by the document, not through the
// stock value account's rows (every stock document's): that walked them all.
TEST_F(StockLevels, a_deletion_reads_its_documents_booked_rows_by_the_document)
{
    const QString part = add_part(QStringLiteral("3"));
    set_opening_stock(part, kWarehouse, QStringLiteral("10"), QStringLiteral("3"));
    const QString purchase = add_document(kPurchase);
    ASSERT_TRUE(save_line(purchase, kPurchase, part, QStringLiteral("10"), QStringLiteral("5")));
    ASSERT_TRUE(save_line(add_document(kSale), kSale, part, QStringLiteral("10"), QStringLiteral("9")));
    // The sale leaves the row empty, so this deletion takes the booking path checked by the test
    // above, and its reads are the ones traced here.
    const QStringList plans = query_plans([&] { EXPECT_TRUE(delete_document_lines(purchase)); });
    int ledger_reads = 0;
    for (const QString& step : plans)
        if (step.contains(QLatin1String(" djfygl "))) {
            ++ledger_reads;
            // Each plan step on djfygl must be a keyed search by DJID or by rowid. A SCAN or a
            // search through another column fails here.
            EXPECT_TRUE(step.contains(QLatin1String("(DJID=?")) || step.contains(QLatin1String("(rowid=?)")))
                << step.toStdString();
        }
    // This guards against an empty plan list passing the loop without checking anything.
    EXPECT_GT(ledger_reads, 0);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockLevels, staff_loan_moves_warehouse_and_staff_stock_both_ways)
{
    const QString part = add_part(QStringLiteral("3"));
    set_opening_stock(part, kWarehouse, QStringLiteral("5"), QStringLiteral("3"));
    const QString loan = add_document(kStaffLoan);
    ASSERT_TRUE(save_line(loan, kStaffLoan, part, QStringLiteral("2"), QStringLiteral("3")));

    const auto staff_stock = [&] {
        return number(QStringLiteral("select Qty from ygpjkc where PJID=? and KFID=? and YGID=?"),
                      {part, kWarehouse, kStaff});
    };
    // The loan moves 2 of the 5 out of the warehouse row into the staff row, and the price of 3
    // goes with them.
    EXPECT_EQ(stock_text(part), QStringLiteral("3.00 / 3 / 9.00"));
    EXPECT_DOUBLE_EQ(staff_stock(), 2);
    EXPECT_INVARIANTS_HOLD();

    ASSERT_TRUE(delete_document_lines(loan));
    EXPECT_EQ(stock_text(part), QStringLiteral("5.00 / 3 / 15.00"));
    EXPECT_DOUBLE_EQ(staff_stock(), 0);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockLevels, lines_without_quantity_and_old_parts_move_only_their_own_figures)
{
    const QString part = add_part(QStringLiteral("3"));
    set_opening_stock(part, kWarehouse, QStringLiteral("5"), QStringLiteral("3"));
    const QString service = add_document(kNoQuantity);
    ASSERT_TRUE(save_line(service, kNoQuantity, part, QStringLiteral("2"), QStringLiteral("3")));
    const QString old_parts = add_document(kOldPartIn);
    ASSERT_TRUE(save_line(old_parts, kOldPartIn, part, QStringLiteral("3"), QStringLiteral("0")));

    // Old parts move their own count; the value stays the new parts' 5 at 3.
    EXPECT_EQ(stock_text(part), QStringLiteral("5.00 / 3 / 15.00"));
    EXPECT_DOUBLE_EQ(number(QStringLiteral("select JJSL from pjkc where PJID=?"), {part}), 3);
    // A no-quantity line records -2 in XSL and leaves SL null, which is why the stock row does not
    // move.
    EXPECT_EQ(value(QStringLiteral("select XSL || '|' || ifnull(SL, '') from wxmx where DJID=?"), {service}),
              QStringLiteral("-2|"));
    EXPECT_INVARIANTS_HOLD();

    ASSERT_TRUE(delete_document_lines(service));
    ASSERT_TRUE(delete_document_lines(old_parts));
    EXPECT_EQ(stock_text(part), QStringLiteral("5.00 / 3 / 15.00"));
    EXPECT_DOUBLE_EQ(number(QStringLiteral("select JJSL from pjkc where PJID=?"), {part}), 0);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockLevels, price_history_keeps_the_latest_price_per_part_partner_and_kind)
{
    const QString part = add_part(QStringLiteral("3"));
    ASSERT_TRUE(record_price_history(part, kPartner, QStringLiteral("902"), QStringLiteral("2026-03-01"),
                                     QStringLiteral("9")));
    ASSERT_TRUE(record_price_history(part, kPartner, QStringLiteral("902"), kDate, QStringLiteral("9.5")));
    ASSERT_TRUE(record_price_history(part, kPartner, QStringLiteral("901"), kDate, QStringLiteral("4")));
    // Two rows remain, one per kind. The second record for kind 902 replaces the first instead of
    // adding a row.
    EXPECT_EQ(count(QStringLiteral("select ID from jggl where PJID=?"), {part}), 2);
    EXPECT_EQ(value(QStringLiteral("select XJRQ || ' ' || XJHJ from jggl where PJID=? and DWID=? and KID='902'"),
                    {part, kPartner}),
              QStringLiteral("2026-03-05 9.5"));
}

TEST_F(StockLevels, failing_statement_stops_the_deletion_and_rollback_restores_everything)
{
    const QString part = add_part(QStringLiteral("3"));
    set_opening_stock(part, kWarehouse, QStringLiteral("10"), QStringLiteral("3"));
    const QString sale = add_document(kSale);
    ASSERT_TRUE(save_line(sale, kSale, part, QStringLiteral("1"), QStringLiteral("9")));
    // After the two lines the stock stands at 7. Deleting them returns 1 and then 2, so the first
    // update reaches 8 and the second reaches 10.
    ASSERT_TRUE(save_line(sale, kSale, part, QStringLiteral("2"), QStringLiteral("9")));
    // max(ID) picks the line saved second, which the first case's trigger refuses.
    const QString second_line =
        value(QStringLiteral("select max(ID) from wxmx where DJID=?"), {sale});

    struct Case {
        const char* what;
        QString trigger;
        const char* message;
    };
    const Case cases[] = {
        {"second line cannot be deleted",
         QStringLiteral("create trigger refuse before delete on wxmx when old.ID=%1 "
                        "begin select raise(abort, 'refused'); end")
             .arg(second_line),
         "数据删除出错啦！"},
        {"second stock update fails",
         QStringLiteral("create trigger refuse before update on pjkc when new.Qty > 8 "
                        "begin select raise(abort, 'refused'); end"),
         "数据更新出错啦！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(c.trigger);
        // The full dump taken before the deletion is compared after the rollback. Any write left
        // behind by the half-done deletion would show up there.
        const QString before = dump();
        ASSERT_TRUE(g_database.begin_transaction());
        EXPECT_FALSE(delete_document_lines(sale));
        EXPECT_TRUE(prompts->last_text().contains(QString::fromUtf8(c.message))) << prompts->last_text().toStdString();
        ASSERT_TRUE(g_database.rollback_transaction());
        EXPECT_EQ(dump(), before);
        // Dropping the trigger lets the next case, and the invariant check at the end, run without
        // the refusal.
        exec(QStringLiteral("drop trigger refuse"));
    }
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockLevels, stock_routines_fail_when_a_query_fails)
{
    const QString part = add_part(QStringLiteral("3"));
    set_opening_stock(part, kWarehouse, QStringLiteral("5"), QStringLiteral("3"));
    // Renaming the columns makes every query on them fail, so the routines reach their query-error
    // prompts.
    exec(QStringLiteral("alter table wxmx rename column DJID to DJID_gone"));
    exec(QStringLiteral("alter table jggl rename column KID to KID_gone"));

    // The document ID does not matter here, because the query on wxmx fails before any line is
    // read.
    EXPECT_FALSE(delete_document_lines(QStringLiteral("1")));
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [wxmx] 数据查询出错啦！")));
    EXPECT_FALSE(record_price_history(part, kPartner, QStringLiteral("902"), kDate, QStringLiteral("9")));
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [jggl] 数据查询出错啦！")));
    // Each failing routine leaves exactly one prompt, and nothing else is reported.
    EXPECT_EQ(prompts->texts().size(), 2);
}

TEST_F(StockLevels, checker_reports_stock_that_its_lines_do_not_explain)
{
    const QString part = add_part(QStringLiteral("3"));
    set_opening_stock(part, kWarehouse, QStringLiteral("10"), QStringLiteral("3"));
    ASSERT_TRUE(save_line(add_document(kStaffLoan), kStaffLoan, part, QStringLiteral("2"), QStringLiteral("3")));
    // The loan left 8 units. Forcing 9 makes the stored value 27 instead of 24, which is 3 apart
    // and is reported for the row and for the stock-value total.
    exec(QStringLiteral("update pjkc set Qty=9"));
    exec(QStringLiteral("delete from ygpjkc"));
    // The list is compared in full and in order, so the checker's report order is part of what is
    // tested. The staff row reports 2 units worth 2 x 3 = 6.
    EXPECT_EQ(check_posting_invariants(),
              QStringList({QStringLiteral("pjkc PJID=%1 KFID=1 Qty: stored 9, postings say 8").arg(part),
                           QStringLiteral("pjkc PJID=%1 KFID=1 value: 3.00 apart from what its lines and booked rows put in")
                               .arg(part),
                           QStringLiteral("stock value 27.00: the stock-value account books 0.00, with the opening stock "
                                          "30.00 and the movements not booked yet 0.00 it should be 30.00"),
                           QStringLiteral("ygpjkc PJID=%1 KFID=1 YGID=2 Qty: no row, postings say 2").arg(part),
                           QStringLiteral("ygpjkc PJID=%1 KFID=1 YGID=2 value: no row, its lines and booked rows put in 6.00")
                               .arg(part)}));
}
