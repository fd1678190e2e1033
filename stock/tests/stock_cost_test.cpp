// Goods documents move stock at cost and the ledger books what they moved:
// worked by hand on a one-warehouse shop.
#include "stock_fixture.h"

#include "app_frame/datetime.h"
#include "app_frame/session.h"
#include "documents/audit.h"
#include "documents/ledger.h"
#include "documents/posting_invariants.h"
#include "documents/stock_levels.h"
#include "stock/stock_document.h"

namespace {

// Kind ids as the tests put them into kind_id; each test picks the kind whose stock and ledger
// rules it exercises.
const QString kPurchase = QStringLiteral("2");
const QString kSale = QStringLiteral("3");
const QString kSalesReturn = QStringLiteral("34");
const QString kStocktake = QStringLiteral("10");
const QString kOldPartsIn = QStringLiteral("37");
const QString kOldPartsBack = QStringLiteral("27");

// SetUp builds one warehouse, a partner, a staff member, a maker and two parts; the helpers then
// save one-line documents with rising numbers.
class StockCostTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        g_business_date = make_datetime(QDate(2026, 3, 5));
        g_operator_name = QStringLiteral("张三");
        warehouse = add_warehouse(QStringLiteral("K1"), QStringLiteral("一号库"));
        exec(QStringLiteral("insert into khsj (BH, MC, XS, YE) values ('D1', '华强电子', '假', 0)"));
        // last_insert_id is read straight after each insert, so that order matters; the id is kept
        // as text because document fields are strings.
        partner = QString::number(g_database.last_insert_id());
        exec(QStringLiteral("insert into ygsj (MC, YWY, XS, QXZID) values ('李四', '真', '假', '真')"));
        staff = QString::number(g_database.last_insert_id());
        exec(QStringLiteral("insert into dqpp (MC) values ('海尔')"));
        maker = QString::number(g_database.last_insert_id());
        // The "P1" code given here is the code saved() puts on lines of this part.
        part = add_part(QStringLiteral("压缩机"), QString(), false, QStringLiteral("P1"));
        other = add_part(QStringLiteral("电容"), QString(), false, QStringLiteral("P2"));
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        // An ASSERT inside a void helper returns only from exec, so the calling test goes on after
        // a failed statement.
        ASSERT_TRUE(g_database.execute(sql, params)) << g_database.last_error().toStdString();
    }

    // A saved document of the kind with one line of the part.
    StockDocument saved(const QString& kind, const QString& quantity, const QString& price,
                        const QString& of = QString(), const QString& counterparty = QString())
    {
        StockDocument doc;
        doc.kind_id = kind;
        // The pre-increment gives D-1, D-2, ..., so no two documents of a test share a number.
        doc.number = QStringLiteral("D-%1").arg(++documents);
        doc.date = QStringLiteral("2026-03-05");
        // An empty counterparty falls back to the partner; the old-part tests pass the staff
        // member or the maker instead.
        doc.counterparty_id = counterparty.isEmpty() ? partner : counterparty;
        doc.warehouse_id = warehouse;
        doc.handler_id = staff;
        doc.account_id = QStringLiteral("-1");
        const QString which = of.isEmpty() ? part : of;
        // The code is chosen by comparing with part, so any other part id gets "P2", which matches
        // only other.
        doc.lines = {{which, which == part ? QStringLiteral("P1") : QStringLiteral("P2"), quantity, price}};
        // EXPECT rather than ASSERT, so a refused save still returns the document and the last
        // prompt explains the refusal.
        EXPECT_TRUE(save_stock_document(doc)) << prompts->last_text().toStdString();
        return doc;
    }

    StockDocument audited(const QString& kind, const QString& quantity, const QString& price,
                          const QString& of = QString())
    {
        StockDocument doc = saved(kind, quantity, price, of);
        // The audit runs on the stored id after the save, so the save's stock movement happens
        // before any ledger row.
        EXPECT_TRUE(audit_stored_stock_document(doc.id)) << prompts->last_text().toStdString();
        return doc;
    }

    // The stock row as "Qty@Price=Total".
    QString row(const QString& of = QString())
    {
        return field(QStringLiteral("select Qty||'@'||Price||'='||Total from pjkc where PJID=? and KFID=?"),
                     {of.isEmpty() ? part : of, warehouse});
    }

    // The document's ledger rows as "account amount", in the order written.
    QStringList ledger(const QString& document)
    {
        // Ordered by ID, so each expected list fixes the order in which the audit writes the rows
        // as well as the amounts.
        return column(QStringLiteral("select ZHID||' '||JE from djfygl where DJID=? order by ID"), {document});
    }

    QString warehouse, partner, staff, maker, part, other;
    int documents = 0;
};

// check_posting_invariants returns its findings as a list; comparing with an empty list prints any
// finding on failure.
#define EXPECT_INVARIANTS_HOLD() EXPECT_EQ(check_posting_invariants(), QStringList())

} // namespace

TEST_F(StockCostTest, a_sale_audited_after_the_average_moved_books_the_cost_its_goods_left_at)
{
    // 10 at 10 puts 100 on the row; the unaudited sale then takes 2 out at 10, leaving 8 at 10 =
    // 80.
    audited(kPurchase, QStringLiteral("10"), QStringLiteral("10"));
    const StockDocument sale = saved(kSale, QStringLiteral("2"), QStringLiteral("30"));
    // The purchase moves the average: (8 x 10 + 8 x 25) / 16 = 17.5.
    audited(kPurchase, QStringLiteral("8"), QStringLiteral("25"));
    EXPECT_EQ(row(), QStringLiteral("16@17.5=280"));
    EXPECT_INVARIANTS_HOLD();

    ASSERT_TRUE(audit_stored_stock_document(sale.id));
    // 60 is 2 x 30 sold; 20 is 2 x 10, the cost at the sale's save, not 2 x 17.5 = 35 from the
    // moved average.
    const QStringList booked{"213 60", "229 20", "39 -20", "19 60"};
    EXPECT_EQ(ledger(sale.id), booked);
    // 39: 100 - 20 + 200 = 280, the 16 at 17.5 on hand.
    EXPECT_INVARIANTS_HOLD();

    // Un-audit removes every ledger row of the sale; the re-audit that follows must write the same
    // four again.
    ASSERT_TRUE(unaudit_stored_stock_document(sale.id));
    EXPECT_TRUE(ledger(sale.id).isEmpty());
    EXPECT_INVARIANTS_HOLD();
    ASSERT_TRUE(audit_stored_stock_document(sale.id));
    EXPECT_EQ(ledger(sale.id), booked);
    // Audited again while audited: the same rows once.
    ASSERT_TRUE(audit_stored_stock_document(sale.id));
    EXPECT_EQ(ledger(sale.id), booked);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockCostTest, a_sales_return_takes_its_goods_back_at_cost)
{
    // 10 at 10, less 2 sold at 10, plus 10 at 16 gives 18 holding 80 + 160 = 240, 13.3333 each.
    audited(kPurchase, QStringLiteral("10"), QStringLiteral("10"));
    const StockDocument sale = audited(kSale, QStringLiteral("2"), QStringLiteral("30"));
    audited(kPurchase, QStringLiteral("10"), QStringLiteral("16"));
    EXPECT_EQ(field(QStringLiteral("select Qty||'@'||round(Price,4) from pjkc where PJID=?"), {part}),
              QStringLiteral("18@13.3333"));

    // Naming the sale: the goods come back at the 10 they left at,
    // (18 x 13.3333 + 10) / 19, and the sale's revenue and cost go back.
    StockDocument named;
    named.kind_id = kSalesReturn;
    named.number = QStringLiteral("XT-1");
    named.date = QStringLiteral("2026-03-05");
    named.counterparty_id = partner;
    named.warehouse_id = warehouse;
    named.handler_id = staff;
    named.account_id = QStringLiteral("-1");
    named.link_text = sale.number;
    named.lines = {{part, QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("30")}};
    ASSERT_TRUE(save_stock_document(named)) << prompts->last_text().toStdString();
    // CBDJ 10 is the sale's cost, so the row becomes 240 + 10 = 250 over 19 pieces.
    EXPECT_EQ(field(QStringLiteral("select CBDJ from wxmx where DJID=?"), {named.id}), QStringLiteral("10"));
    EXPECT_EQ(field(QStringLiteral("select Qty||'@'||round(Price,4)||'='||Total from pjkc where PJID=?"), {part}),
              QStringLiteral("19@13.1579=250"));
    ASSERT_TRUE(audit_stored_stock_document(named.id));
    // Each amount mirrors the sale's posting with its sign flipped, with the cost side at the
    // return's 10.
    EXPECT_EQ(ledger(named.id), QStringList({"213 -30", "229 -10", "39 10", "101 30"}));
    EXPECT_INVARIANTS_HOLD();

    // No sale named: they come back at the average, which stays.
    const StockDocument plain = audited(kSalesReturn, QStringLiteral("1"), QStringLiteral("30"));
    EXPECT_EQ(field(QStringLiteral("select Qty||'@'||round(Price,4)||'='||Total from pjkc where PJID=?"), {part}),
              QStringLiteral("20@13.1579=263.16"));
    EXPECT_EQ(ledger(plain.id), QStringList({"213 -30", "229 -13.16", "39 13.16", "101 30"}));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockCostTest, removing_lines_undoes_exactly_what_they_did_to_the_stock_row)
{
    // 10 at 13 makes 130; the unnamed return enters at the average 13, giving 11 holding 143.
    saved(kPurchase, QStringLiteral("10"), QStringLiteral("13"));
    StockDocument back = saved(kSalesReturn, QStringLiteral("1"), QStringLiteral("20"));
    EXPECT_EQ(row(), QStringLiteral("11@13=143"));
    // 143 + 5 x 20 = 243 over 16.
    saved(kPurchase, QStringLiteral("5"), QStringLiteral("20"));
    EXPECT_EQ(row(), QStringLiteral("16@15.1875=243"));
    EXPECT_INVARIANTS_HOLD();

    // Saved again unchanged: the return goes out and comes back at its 13.
    ASSERT_TRUE(save_stock_document(back));
    EXPECT_EQ(row(), QStringLiteral("16@15.1875=243"));
    EXPECT_EQ(field(QStringLiteral("select CBDJ from wxmx where DJID=?"), {back.id}), QStringLiteral("13"));
    EXPECT_INVARIANTS_HOLD();

    // A sale saved again after the average moved leaves the row too.
    StockDocument sale = saved(kSale, QStringLiteral("4"), QStringLiteral("30"));
    saved(kPurchase, QStringLiteral("4"), QStringLiteral("40"));
    const QString before = row();
    ASSERT_TRUE(save_stock_document(sale));
    EXPECT_EQ(row(), before);
    EXPECT_INVARIANTS_HOLD();

    // Deleted, the return's one goes out at 13: 243 - 13 = 230 before the sale and purchase.
    ASSERT_TRUE(delete_document_lines(sale.id));
    ASSERT_TRUE(delete_document_lines(back.id));
    EXPECT_EQ(field(QStringLiteral("select Qty||'@'||round(Price,4)||'='||Total from pjkc where PJID=?"), {part}),
              QStringLiteral("19@20.5263=390"));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockCostTest, old_parts_change_the_old_part_count_only)
{
    // 7 at 56 is 392; each old-part document below must leave these three figures as they are.
    audited(kPurchase, QStringLiteral("7"), QStringLiteral("56"));
    EXPECT_EQ(row(), QStringLiteral("7@56=392"));

    StockDocument in = saved(kOldPartsIn, QStringLiteral("2"), QStringLiteral("0"), QString(), staff);
    EXPECT_EQ(row(), QStringLiteral("7@56=392"));
    const StockDocument back = saved(kOldPartsBack, QStringLiteral("1"), QStringLiteral("0"), QString(), maker);
    EXPECT_EQ(row(), QStringLiteral("7@56=392"));
    // JJSL counts 2 in less 1 back = 1; Qty, Price and Total stay untouched.
    EXPECT_EQ(field(QStringLiteral("select JJSL from pjkc where PJID=?"), {part}), QStringLiteral("1"));
    EXPECT_INVARIANTS_HOLD();

    // Re-saving the intake unchanged keeps its 2; deleting the back document's line returns its 1,
    // so JJSL is 2.
    ASSERT_TRUE(save_stock_document(in));
    ASSERT_TRUE(delete_document_lines(back.id));
    EXPECT_EQ(row(), QStringLiteral("7@56=392"));
    EXPECT_EQ(field(QStringLiteral("select JJSL from pjkc where PJID=?"), {part}), QStringLiteral("2"));
    // A part first met as an old part gets a row of old parts alone.
    saved(kOldPartsIn, QStringLiteral("3"), QStringLiteral("0"), other, staff);
    EXPECT_EQ(field(QStringLiteral("select Qty||'@'||Price||'='||Total||' old '||JJSL from pjkc where PJID=?"), {other}),
              QStringLiteral("0@0=0 old 3"));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockCostTest, a_stocktakes_gain_and_loss_reach_the_ledger)
{
    audited(kPurchase, QStringLiteral("10"), QStringLiteral("10"));
    audited(kPurchase, QStringLiteral("5"), QStringLiteral("4"), other);

    // Two found of the one (20), one missing of the other (-4).
    StockDocument count;
    count.kind_id = kStocktake;
    count.number = QStringLiteral("PD-1");
    count.date = QStringLiteral("2026-03-05");
    count.counterparty_id = partner;
    count.warehouse_id = warehouse;
    count.handler_id = staff;
    count.account_id = QStringLiteral("-1");
    // +2 at 10 found adds 20, -1 at 4 missing removes 4: rows 12 at 10 = 120 and 4 at 4 = 16.
    count.lines = {{part, QStringLiteral("P1"), QStringLiteral("2"), QStringLiteral("10")},
                   {other, QStringLiteral("P2"), QStringLiteral("-1"), QStringLiteral("4")}};
    ASSERT_TRUE(save_stock_document(count)) << prompts->last_text().toStdString();
    EXPECT_EQ(row(), QStringLiteral("12@10=120"));
    EXPECT_EQ(row(other), QStringLiteral("4@4=16"));
    EXPECT_INVARIANTS_HOLD();

    const QString subject = field(QStringLiteral("select ID from kjkm where BH='1901'"));
    ASSERT_FALSE(subject.isEmpty());
    const QString balance = field(QStringLiteral("select YE from khsj where ID=?"), {partner});
    ASSERT_TRUE(audit_stored_stock_document(count.id));
    // The audit books the net 16 once on each side, not one pair per line.
    EXPECT_EQ(ledger(count.id), QStringList({"39 16", subject + QStringLiteral(" 16")}));
    // Nobody owes anything for it.
    EXPECT_EQ(field(QStringLiteral("select YE from khsj where ID=?"), {partner}), balance);
    EXPECT_INVARIANTS_HOLD();

    ASSERT_TRUE(unaudit_stored_stock_document(count.id));
    EXPECT_TRUE(ledger(count.id).isEmpty());
    EXPECT_INVARIANTS_HOLD();

    // A chart of an older release lacks the subject: the audit adds it.
    exec(QStringLiteral("delete from kjkm where BH='1901'"));
    ASSERT_TRUE(audit_stored_stock_document(count.id));
    EXPECT_EQ(field(QStringLiteral("select MC||' '||XT from kjkm where BH='1901'")), QStringLiteral("盘盈盘亏 1"));
    const QString added = field(QStringLiteral("select ID from kjkm where BH='1901'"));
    EXPECT_EQ(ledger(count.id), QStringList({"39 16", added + QStringLiteral(" 16")}));
    EXPECT_INVARIANTS_HOLD();
}
