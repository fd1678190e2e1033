/*
 * Tests the monthly receptionist commission against the test database. Each test builds a tcgs
 * scheme with staff_with_lines, then writes wxsj orders or wxmx part lines dated inside and
 * outside March 2026, and compares the text that evaluate_receptionist_commission returns. The
 * scheme helper must run first, because order() and the part-line inserts need the staff ID it
 * returns. Results are compared as text: an empty string means no line applies, "0" means a line
 * applied but earned nothing, and a direct amount comes back exactly as stored. The last test runs
 * the same figures through build_payroll_rows.
 */
#include "app_frame/tests/support/test_support.h"
#include "staff/commission_evaluation.h"
#include "staff/payroll_sheet.h"
#include "storage/database.h"

namespace {

// Four condition slots hold the unused marker and a fifth holds 1. Appending a role tag and its
// terms gives a complete stored line, so the tests below vary only the role and the terms.
const QString kSlots = QStringLiteral("<不用此项目><不用此项目><不用此项目><不用此项目><1>");

class CommissionEvaluationTest : public KorvelTest {
protected:
    // A staff member whose scheme holds the lines, in this order.
    QString staff_with_lines(const QStringList& lines)
    {
        // The header row has BH '0'. Its new ID becomes the scheme number that each line's BH and
        // the staff's TCID point to.
        exec("insert into tcgs (BH, MC) values ('0', '柜台')");
        const QString scheme = QString::number(g_database.last_insert_id());
        // Lines are inserted in list order, so their IDs rise in that order. The first-line-by-ID
        // test depends on this.
        for (const QString& line : lines)
            EXPECT_TRUE(g_database.execute(QStringLiteral("insert into tcgs (BH, MC, GSMX) values (?, '柜台', ?)"),
                                           {scheme, line}));
        EXPECT_TRUE(g_database.execute(QStringLiteral("insert into ygsj (MC, TCID) values ('小王', ?)"), {scheme}));
        // Returns the new ygsj ID as text, ready to pass to order() and march().
        return QString::number(g_database.last_insert_id());
    }
    // Writes one wxsj document for the staff. kind goes to KID ("1" is a repair order and "3" a
    // sale in these tests). field picks the single date column written, RQ or WGRQ; the other
    // column is not given a value.
    void order(const QString& staff, const QString& kind, const QString& date, double collected, double inspection = 0,
               double material = 0, const QString& field = QStringLiteral("RQ"))
    {
        EXPECT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (KID, YGID, ") + field
                                           + QStringLiteral(", HJJE, JCF, CLF) values (?, ?, ?, ?, ?, ?)"),
                                       {kind, staff, date, collected, inspection, material}));
    }
    // ASSERT_TRUE in a void helper returns only from the helper, and the SQL text is printed when
    // it fails.
    void exec(const char* sql) { ASSERT_TRUE(g_database.execute(QString::fromUtf8(sql))) << sql; }
    // Evaluates March 2026 for the staff. field names the date column that decides whether an
    // order falls in the month.
    static QString march(const QString& staff, const QString& field = QStringLiteral("RQ"))
    {
        return evaluate_receptionist_commission(staff, field, QStringLiteral("2026"), QStringLiteral("3"));
    }
};

TEST_F(CommissionEvaluationTest, month_window_is_padded_text)
{
    // Month "3" is padded to "03". The window runs from midnight on the first to 23:59 on the last
    // day, here the 31st.
    const MonthWindow w = commission_month_window(QStringLiteral("2026"), QStringLiteral("3"));
    EXPECT_EQ(w.start, QStringLiteral("2026-03-01 00:00"));
    EXPECT_EQ(w.end, QStringLiteral("2026-03-31 23:59"));
    // A short year is zero-padded to four digits, so "26" becomes "0026".
    EXPECT_EQ(commission_month_window(QStringLiteral("26"), QStringLiteral("11")).start, QStringLiteral("0026-11-01 00:00"));
}

TEST_F(CommissionEvaluationTest, terms_give_the_documented_figures)
{
    struct Case {
        const char* terms;
        double collected;
        const char* expected;
    };
    // Every case gets a fresh staff and one repair order with 120 inspection and 200 material.
    // With a 20000 quota, 25000 gives 25000 × 5% = 1250 and 19000 gives 0. Once no quota blocks
    // it, a direct 300 replaces the percentage sum. A direct amount comes back as written even
    // when it is "abc", while a percentage of "abc" reads as 0.
    const Case cases[] = {
        {"<收用户费>×5%+<维修定额>×20000", 19000, "0"},
        {"<收用户费>×5%+<维修定额>×20000", 25000, "1250"},
        {"<收用户费>×5%+<维修定额>×20000", 20000, "0"},  // equal is not above
        {"+<直提金额>×300", 0, "300"},
        {"+<直提金额>×300", 5000, "300"},
        {"<收用户费>×10%+<直提金额>×300", 25000, "300"},
        {"<收用户费>×10%+<维修定额>×20000+<直提金额>×300", 19000, "0"},
        {"<收用户费>×10%+<维修定额>×20000+<直提金额>×300", 25000, "300"},
        {"<收用户费>×10%+<检查费>×50%+<材料费>×10%", 1000, "180"},  // 100 + 60 + 20
        {"+<直提金额>×abc", 1000, "abc"},
        {"<收用户费>×abc%", 1000, "0"},
    };
    for (const Case& c : cases) {
        // A fresh staff for each case keeps each evaluation limited to its own single order.
        const QString staff = staff_with_lines({kSlots + QStringLiteral("<受理员_维修>") + QString::fromUtf8(c.terms)});
        order(staff, QStringLiteral("1"), QStringLiteral("2026-03-10 09:00"), c.collected, 120, 200);
        EXPECT_EQ(march(staff), QString::fromUtf8(c.expected)) << c.terms << " at " << c.collected;
    }
}

TEST_F(CommissionEvaluationTest, first_counter_line_by_id_decides_and_sales_ignore_fees)
{
    // The sales line comes first: only it counts, over the sales documents.
    const QString staff = staff_with_lines({kSlots + QStringLiteral("<维修员><收用户费>×50%"),
                                            kSlots + QStringLiteral("<受理员_销售><收用户费>×10%+<检查费>×100%"),
                                            kSlots + QStringLiteral("<受理员_维修><收用户费>×1%")});
    // Kind 1 is a repair order, so the sales line ignores it. Only the 800 sale counts: 800 × 10%
    // = 80. The sale's 500 inspection adds nothing.
    order(staff, QStringLiteral("1"), QStringLiteral("2026-03-10 09:00"), 9000, 500);
    order(staff, QStringLiteral("3"), QStringLiteral("2026-03-11 10:00"), 800, 500);
    EXPECT_EQ(march(staff), QStringLiteral("80"));

    // No scheme, a deleted scheme, or only repairman lines: nothing.
    const QString repairman = staff_with_lines({kSlots + QStringLiteral("<维修员><收用户费>×50%")});
    order(repairman, QStringLiteral("1"), QStringLiteral("2026-03-10 09:00"), 9000);
    // A scheme with only repairman lines gives an empty result, not "0".
    EXPECT_EQ(march(repairman), QString());
    exec("insert into ygsj (MC, TCID) values ('无方案', '-1')");
    EXPECT_EQ(march(QString::number(g_database.last_insert_id())), QString());
    exec("insert into ygsj (MC, TCID) values ('旧方案', '999')");
    EXPECT_EQ(march(QString::number(g_database.last_insert_id())), QString());
    // A date column that is not a plain column name also gives an empty result. None of these
    // cases shows a prompt.
    EXPECT_EQ(evaluate_receptionist_commission(staff, QStringLiteral("RQ) or (1=1"), QStringLiteral("2026"),
                                               QStringLiteral("3")),
              QString());
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(CommissionEvaluationTest, month_bounds_and_date_column)
{
    const QString staff = staff_with_lines({kSlots + QStringLiteral("<受理员_维修><收用户费>×10%")});
    order(staff, QStringLiteral("1"), QStringLiteral("2026-03-01 00:00"), 100);
    order(staff, QStringLiteral("1"), QStringLiteral("2026-03-31 23:59"), 200);
    order(staff, QStringLiteral("1"), QStringLiteral("2026-04-01 00:00"), 400);
    order(staff, QStringLiteral("1"), QStringLiteral("2026-02-28 23:59"), 800);
    order(staff, QStringLiteral("2"), QStringLiteral("2026-03-05 10:00"), 1600);  // not a repair order
    // Both bounds are inclusive. 100 at the first minute plus 200 at the last minute gives 300 ×
    // 10% = 30. The April order, the February order and the kind 2 order are left out.
    EXPECT_EQ(march(staff), QStringLiteral("30"));
    // Finished in March, taken in in February: counted by WGRQ only.
    order(staff, QStringLiteral("1"), QStringLiteral("2026-03-20 12:00"), 1000, 0, 0, QStringLiteral("WGRQ"));
    // The earlier orders have no WGRQ, so only the 1000 counts: 1000 × 10% = 100. By RQ the new
    // order has no date, so the figure stays 30.
    EXPECT_EQ(march(staff, QStringLiteral("WGRQ")), QStringLiteral("100"));
    EXPECT_EQ(march(staff), QStringLiteral("30"));
}

// A warranty order the customer pays nothing for, with 90 of parts, is stored
// with 检查费 -90: it earns nothing and takes nothing from the month's other orders.
TEST_F(CommissionEvaluationTest, an_order_below_zero_counts_zero_in_the_month)
{
    const QString staff = staff_with_lines({kSlots + QStringLiteral("<受理员_维修><检查费>×10%")});
    order(staff, QStringLiteral("1"), QStringLiteral("2026-03-05 10:00"), 0, -90, 90);
    // -90 × 10% is counted as 0, not as a negative commission.
    EXPECT_EQ(march(staff), QStringLiteral("0"));
    order(staff, QStringLiteral("1"), QStringLiteral("2026-03-12 10:00"), 100, 100, 0);
    // The 100 order alone gives 10, not (100 − 90) × 10% = 1.
    EXPECT_EQ(march(staff), QStringLiteral("10"));

    // Part profit likewise, document by document: a sale below cost (-20) beside
    // one with 100 of profit gives 20 % of 100.
    const QString seller = staff_with_lines({kSlots + QStringLiteral("<受理员_销售><配件利润>×20%")});
    exec("insert into pjkc (PJID, KFID, Price) values ('7', '1', 100)");
    // Two documents, 51 and 52, each sell 2 of part 7 from store 1, where the stock cost is 100.
    for (const auto& [document, price] : {std::pair{"51", 90.0}, std::pair{"52", 150.0}})
        EXPECT_TRUE(g_database.execute(QStringLiteral("insert into wxmx (DJID, RQ, YGID, KID, PJID, KFID, DJ, SL) "
                                                      "values (?, '2026-03-06 10:00', ?, '3', '7', '1', ?, 2)"),
                                       {QString::fromUtf8(document), seller, price}));
    // (90 − 100) × 2 = −20 counts as 0, and (150 − 100) × 2 = 100 gives 20. The result is not 20%
    // of the net 80.
    EXPECT_EQ(march(seller), QStringLiteral("20"));
}

TEST_F(CommissionEvaluationTest, part_profit_uses_stock_cost_and_skips_zero_cost)
{
    const QString staff = staff_with_lines({kSlots + QStringLiteral("<受理员_销售><配件利润>×20%")});
    // Stock cost is looked up in pjkc by part and store. Part 7 costs 100, part 8 costs 0, and
    // part 9 has no row.
    exec("insert into pjkc (PJID, KFID, Price) values ('7', '1', 100), ('8', '1', 0)");
    // Writes a kind 3 part line for the staff with no DJID. The cost it is judged against comes
    // only from pjkc.
    const auto line = [&](const char* part, double price, double qty, const char* date) {
        EXPECT_TRUE(g_database.execute(
            QStringLiteral("insert into wxmx (RQ, YGID, KID, PJID, KFID, DJ, SL) values (?, ?, '3', ?, '1', ?, ?)"),
            {QString::fromUtf8(date), staff, QString::fromUtf8(part), price, qty}));
    };
    line("7", 150, 2, "2026-03-03 10:00");  // profit 100
    EXPECT_EQ(march(staff), QStringLiteral("20"));
    line("8", 500, 1, "2026-03-04 10:00");  // stock cost 0: no profit
    line("9", 500, 1, "2026-03-04 10:00");  // no stock row
    line("7", 150, 2, "2026-04-01 00:00");  // next month
    // The zero-cost part, the part with no stock row and the April line each add nothing, so the
    // result stays 20.
    EXPECT_EQ(march(staff), QStringLiteral("20"));
}

// Goods going out are stored with a negative quantity, as a sale or a repair
// order writes its lines: 2 sold at 150 against a stock cost of 100 is a profit
// of 100, 20 % of it 20; the same 2 sold at 90 lose 20 and earn nothing.
TEST_F(CommissionEvaluationTest, part_profit_takes_the_quantity_sold_whatever_its_stored_sign)
{
    // One stock row is shared by every case and by the payroll check.
    exec("insert into pjkc (PJID, KFID, Price) values ('7', '1', 100)");
    struct Case {
        const char* role;
        const char* kind;  // 3 a sale, 1 a repair order
        double price;
        double quantity;
        const char* expected;
    };
    // The repair role earns from part lines on kind 1 documents just as the sales role does on
    // kind 3. A stored quantity of -2 and one of 2 give the same profit.
    const Case cases[] = {
        {"受理员_销售", "3", 150, -2, "20"}, {"受理员_销售", "3", 90, -2, "0"},
        {"受理员_维修", "1", 150, -2, "20"}, {"受理员_维修", "1", 90, -2, "0"},
        {"受理员_销售", "3", 150, 2, "20"},  // a line an older program stored positive
    };
    for (const Case& c : cases) {
        const QString staff = staff_with_lines(
            {kSlots + QLatin1Char('<') + QString::fromUtf8(c.role) + QStringLiteral("><配件利润>×20%")});
        EXPECT_TRUE(g_database.execute(QStringLiteral("insert into wxmx (DJID, RQ, YGID, KID, PJID, KFID, DJ, SL) "
                                                      "values ('60', '2026-03-06 10:00', ?, ?, '7', '1', ?, ?)"),
                                       {staff, QString::fromUtf8(c.kind), c.price, c.quantity}));
        EXPECT_EQ(march(staff), QString::fromUtf8(c.expected)) << c.role << " " << c.price << " x " << c.quantity;
        // Clearing wxmx between cases leaves each case with only its own line.
        exec("delete from wxmx");
    }

    // The payroll's 提成 of the counter who sold the two at 150.
    const QString seller = staff_with_lines({kSlots + QStringLiteral("<受理员_销售><配件利润>×20%")});
    EXPECT_TRUE(g_database.execute(QStringLiteral("update ygsj set XS='假' where ID=?"), {seller}));
    EXPECT_TRUE(g_database.execute(QStringLiteral("insert into wxmx (DJID, RQ, YGID, KID, PJID, KFID, DJ, SL) "
                                                  "values ('61', '2026-03-06 10:00', ?, '3', '7', '1', 150, -2)"),
                                   {seller}));
    // Builds the March 2026 payroll with WGRQ as the date column. The seller's row carries the
    // same 20, formatted with two decimals.
    const auto rows = build_payroll_rows(compute_pay_period(QStringLiteral("2026"), QStringLiteral("03"), QString()),
                                         QStringLiteral("WGRQ"), QStringLiteral("2026"), QStringLiteral("03"));
    ASSERT_TRUE(rows);
    const auto row = std::find_if(rows->begin(), rows->end(), [&](const PayrollRow& r) { return r.staff_id == seller; });
    ASSERT_NE(row, rows->end());
    EXPECT_EQ(row->commission, QStringLiteral("20.00"));
    // Neither the payroll run nor the evaluations show a prompt.
    EXPECT_TRUE(prompts->shown.empty());
}

} // namespace
