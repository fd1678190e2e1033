/*
 * Tests auditing and cancelling the audit (unaudit) of stored documents on top of PostingTest. A
 * typical test builds a document with saved lines and runs audit_document on an AuditRequest. It
 * then reads back the ledger rows (djfygl), the settlement rows (sfkmx), the partner balance (khsj
 * YE) and the audit stamps on the header (wxsj) and lines (wxmx). The static helpers flatten each
 * query into one string or list, so a single expectation compares a whole set of rows in write
 * order. Failure cases run audit or unaudit inside a transaction, roll it back and compare a dump
 * of the database taken before. Most tests end by checking the posting invariants over the whole
 * database.
 */
#include "posting_fixture.h"

#include "app_frame/session.h"
#include "documents/audit.h"
#include "documents/document_rights.h"
#include "documents/document_routines.h"
#include "documents/ledger.h"
#include "documents/posting_invariants.h"
#include "documents/stock_levels.h"
#include "storage/database.h"

namespace {

// In SetUp each part gets five in stock in kWarehouse, at stock prices 20 and 15. Every document
// from saved_document carries one of the first part and two of the second, so its goods cost 1×20
// + 2×15 = 50. That figure appears as the "229 50" and "39 -50" pair in the sale and repair
// postings below.
class Audit : public PostingTest {
protected:
    // A sale of two parts whose stock prices are 20 and 15, quantities 1 and 2,
    // saved with amount due 100 and 60 settled: its goods leave at 50.
    void SetUp() override
    {
        PostingTest::SetUp();
        // If the base fixture already failed fatally, no parts are added, so a broken database
        // reports its first failure instead of a cascade of follow-on ones.
        if (HasFatalFailure())
            return;
        priced = add_part(QStringLiteral("12"));
        unpriced = add_part(QStringLiteral("15"));
        // The stock price, not the number passed to add_part, is what the expectations below use
        // as the part's cost.
        set_opening_stock(priced, kWarehouse, QStringLiteral("5"), QStringLiteral("20"));
        set_opening_stock(unpriced, kWarehouse, QStringLiteral("5"), QStringLiteral("15"));
    }

    QString saved_document(int kind, const QString& due = QStringLiteral("100"),
                           const QString& settled = QStringLiteral("60"))
    {
        // The two lines are priced 40 and 30, so they total 1×40 + 2×30 = 100, the default amount
        // due. Callers that pass another due (80 for the repair order) keep the same lines, and
        // therefore the same goods cost of 50.
        const QString document = add_document(kind, due, settled);
        EXPECT_TRUE(save_line(document, kind, priced, QStringLiteral("1"), QStringLiteral("40")));
        EXPECT_TRUE(save_line(document, kind, unpriced, QStringLiteral("2"), QStringLiteral("30")));
        return document;
    }

    AuditRequest request(const QString& document, const QString& due = QStringLiteral("100"),
                         const QString& settled = QStringLiteral("60"), const QString& discount = QStringLiteral("10"),
                         const QString& account = kAccount)
    {
        // With the defaults the request leaves 100 - 60 - 10 = 30 open, the amount the sale tests
        // expect on the partner balance and on the "19" row.
        return audit_request(document, due, settled, discount, account);
    }

    // The document's ledger rows as "account amount", in the order written.
    static QStringList ledger_rows(const QString& document)
    {
        QStringList rows;
        RecordSet rs;
        // Ordering by ID returns the rows in the order the audit wrote them, and the expectations
        // compare ordered lists.
        EXPECT_TRUE(rs.open(QStringLiteral("select ZHID, JE from djfygl where DJID=? order by ID"), {document}));
        while (rs.next())
            rows << rs.text(0) + QLatin1Char(' ') + plain_number(rs.number(1));
        return rows;
    }

    // In 'g' form with twelve significant digits, whole amounts print without decimals, so -50.0
    // reads "-50" and a row compares as "39 -50".
    static QString plain_number(double v) { return QString::number(v, 'g', 12); }

    static QString settlement_rows(const QString& document)
    {
        // All settlement rows of the document become one string. Each row gives JE, SFKDID,
        // SFKDKID, TYPE, DWID and KID separated by spaces, and rows are joined with "; ".
        return value(QStringLiteral("select group_concat(JE||' '||SFKDID||' '||SFKDKID||' '||TYPE||' '||DWID||' '||KID, "
                                    "'; ') from sfkmx where DJID=?"),
                     {document});
    }

    static QString stamp(const QString& table, const QString& key, const QString& document)
    {
        // Each row of the named table whose key column equals the document, as SH|SHYG|SHRQ, with
        // a missing auditor or date shown as empty. A header taken back to state 1 therefore reads
        // "1||". Table and key are literal test arguments spliced into the SQL text.
        return value(QStringLiteral("select group_concat(SH||'|'||ifnull(SHYG,'')||'|'||ifnull(SHRQ,''), '; ') "
                                    "from %1 where %2=?")
                         .arg(table, key),
                     {document});
    }

    // IDs of the two parts; SetUp creates both before any test body runs.
    QString priced, unpriced;
};

} // namespace

TEST_F(Audit, sale_posts_settlement_discount_revenue_cost_and_open_amount)
{
    const QString sale = saved_document(kSale);
    ASSERT_TRUE(audit_document(request(sale)));

    // Trace of the defaults: 60 settled and 10 discount come off the 100 due, and the 30 left is
    // the last row. The goods cost of 50 appears once positive and once negative.
    EXPECT_EQ(ledger_rows(sale), QStringList({"1 60", "231 10", "213 100", "229 50", "39 -50", "19 30"}));
    // A single settlement row carries the 60 settled and names the sale itself as the document
    // settled.
    EXPECT_EQ(settlement_rows(sale), QStringLiteral("60 %1 902 进 1 902").arg(sale));
    EXPECT_DOUBLE_EQ(partner_balance(), 30);
    // The audit puts state 3, the auditor and the date on the header and on each of the two lines.
    EXPECT_EQ(stamp(QStringLiteral("wxsj"), QStringLiteral("ID"), sale), QStringLiteral("3|张三|2026-03-05"));
    EXPECT_EQ(stamp(QStringLiteral("wxmx"), QStringLiteral("DJID"), sale),
              QStringLiteral("3|张三|2026-03-05; 3|张三|2026-03-05"));
    EXPECT_INVARIANTS_HOLD();
    // A successful audit shows no prompt at all.
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(Audit, purchase_posts_the_mirror_without_revenue_or_cost)
{
    const QString purchase = saved_document(kPurchase);
    ASSERT_TRUE(audit_document(request(purchase)));

    // The mirror of the sale: the 60 settled and the 10 discount are posted negative, the 100 due
    // goes on "39" and the open 30 on "101". No revenue or cost pair is written, and the open
    // amount counts against the partner, giving -30.
    EXPECT_EQ(ledger_rows(purchase), QStringList({"1 -60", "231 -10", "39 100", "101 30"}));
    EXPECT_EQ(settlement_rows(purchase), QStringLiteral("-60 %1 901 出 1 901").arg(purchase));
    EXPECT_DOUBLE_EQ(partner_balance(), -30);
    EXPECT_INVARIANTS_HOLD();

    // Unaudit brings the negative balance back to zero, just as it does for a sale's positive one.
    ASSERT_TRUE(unaudit_document(purchase));
    EXPECT_DOUBLE_EQ(partner_balance(), 0);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(Audit, repair_order_posts_repair_revenue_and_cost)
{
    const QString order = saved_document(kRepair, QStringLiteral("80"), QStringLiteral("80"));
    // Settled in full with no discount, nothing stays open. No party row is written and the
    // balance stays 0, while the goods cost of 50 is still posted on its two rows.
    ASSERT_TRUE(audit_document(request(order, QStringLiteral("80"), QStringLiteral("80"), QStringLiteral("0"))));
    EXPECT_EQ(ledger_rows(order), QStringList({"1 80", "212 80", "228 50", "39 -50"}));
    EXPECT_DOUBLE_EQ(partner_balance(), 0);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(Audit, amounts_decide_which_rows_are_written)
{
    struct Case {
        const char* what;
        const char* settled;
        const char* discount;
        const char* account;
        QStringList rows;
        double balance;
        int settlements;
    };
    // Case by case. With nothing settled there is no cash row and all 100 stays open. An account
    // of "-1" or "" drops the cash row and the settlement row, yet the 60 still comes off the open
    // amount (100 - 60 = 40). With 60 settled and 40 discount the 100 is closed, so no "19" row is
    // written and the balance is 0.
    const Case cases[] = {
        {"nothing settled", "0", "0", "1", {"213 100", "229 50", "39 -50", "19 100"}, 100, 0},
        {"no account chosen", "60", "0", "-1", {"213 100", "229 50", "39 -50", "19 40"}, 40, 0},
        {"an empty account is none chosen", "60", "0", "", {"213 100", "229 50", "39 -50", "19 40"}, 40, 0},
        {"settled in full", "60", "40", "1", {"1 60", "231 40", "213 100", "229 50", "39 -50"}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every partner balance restarts at zero, because each case's expected balance is counted
        // from nothing.
        exec(QStringLiteral("update khsj set YE=0"));
        const QString sale = saved_document(kSale, QStringLiteral("100"), QString::fromLatin1(c.settled));
        ASSERT_TRUE(audit_document(request(sale, QStringLiteral("100"), QString::fromLatin1(c.settled),
                                           QString::fromLatin1(c.discount), QString::fromLatin1(c.account))));
        EXPECT_EQ(ledger_rows(sale), c.rows);
        EXPECT_DOUBLE_EQ(partner_balance(), c.balance);
        EXPECT_EQ(count(QStringLiteral("select ID from sfkmx where DJID=?"), {sale}), c.settlements);
        EXPECT_INVARIANTS_HOLD();
        // The next case starts from the same stock and an empty ledger.
        ASSERT_TRUE(delete_document_lines(sale));
        // These deletes clear the rows of every document, earlier sales included, so no case
        // inherits ledger or settlement rows from the one before.
        exec(QStringLiteral("delete from djfygl"));
        exec(QStringLiteral("delete from sfkmx"));
    }
}

TEST_F(Audit, unaudit_removes_the_postings_and_reaudit_writes_them_again)
{
    const QString sale = saved_document(kSale);
    ASSERT_TRUE(audit_document(request(sale)));

    ASSERT_TRUE(unaudit_document(sale));
    // Unaudit deletes every ledger row of the document, and the next line checks the same for
    // settlement rows.
    EXPECT_EQ(count(QStringLiteral("select ID from djfygl where DJID=?"), {sale}), 0);
    EXPECT_EQ(count(QStringLiteral("select ID from sfkmx where DJID=?"), {sale}), 0);
    EXPECT_DOUBLE_EQ(partner_balance(), 0);  // 30 back: |100| - |10| - |60|
    // The header goes back to state 1, with the auditor and the date cleared.
    EXPECT_EQ(stamp(QStringLiteral("wxsj"), QStringLiteral("ID"), sale), QStringLiteral("1||"));
    // The lines keep the audit's stamp.
    EXPECT_EQ(stamp(QStringLiteral("wxmx"), QStringLiteral("DJID"), sale),
              QStringLiteral("3|张三|2026-03-05; 3|张三|2026-03-05"));
    EXPECT_INVARIANTS_HOLD();

    // Auditing again writes the same six rows once, not on top of leftovers from the first audit.
    ASSERT_TRUE(audit_document(request(sale)));
    EXPECT_EQ(ledger_rows(sale), QStringList({"1 60", "231 10", "213 100", "229 50", "39 -50", "19 30"}));
    EXPECT_DOUBLE_EQ(partner_balance(), 30);
    EXPECT_INVARIANTS_HOLD();
    EXPECT_TRUE(prompts->texts().isEmpty());
}

// A program that never filled the table of document routines (a tool, a test
// binary) refuses instead of running the common routine, which would leave
// undone what a family's own routine undoes.
TEST_F(Audit, an_unfilled_routine_table_refuses_cancel_audit_and_delete)
{
    // This test binary never filled the routine table, which is what the refusal below depends on.
    ASSERT_FALSE(document_routines_complete());
    const QString sale = saved_document(kSale);
    ASSERT_TRUE(audit_document(request(sale)));
    const QStringList before = ledger_rows(sale);
    // Cancel-audit and delete are each expected to refuse with the same message. Each must leave
    // the ledger rows as they were and keep the header row in wxsj.
    for (const auto& road : {cancel_audit_stored_document, delete_stored_document}) {
        prompts->shown.clear();
        EXPECT_FALSE(road(sale));
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("单据处理程序没有登记，不能取消审核或删除单据！")});
        EXPECT_EQ(ledger_rows(sale), before);
        EXPECT_EQ(count(QStringLiteral("select ID from wxsj where ID=?"), {sale}), 1);
    }
}

// The cash and bank accounts of a stored document's ledger and draft rows are
// asked as the rights tree offers them: leaf codes under 1001 and 1002, a code
// with "_" or "%" in it no pattern, a parent no account.
TEST_F(Audit, an_action_asks_the_leaf_cash_and_bank_accounts_of_the_ledger_rows)
{
    const QString sale = saved_document(kSale);
    ASSERT_TRUE(audit_document(request(sale)));
    // Each new account gets its code as both BH and MC, and the lambda returns the ID the database
    // gave it.
    const auto add_account = [](const QString& code) {
        exec(QStringLiteral("insert into kjkm (BH, MC) values (?, ?)"), {code, code});
        return value(QStringLiteral("select ID from kjkm where BH=?"), {code});
    };
    const struct {
        const char* code;
        const char* other;  // another code beside it ("" for none)
        const char* table;  // the row naming it
        bool asked;
    } cases[] = {
        {"1001_9", "100199", "djfygl", true},      // 100199 is no sub-account of it
        {"10018%", "1001889", "cg_djfygl", true},  // nor is 1001889
        {"100277", "", "cg_djfygl", true},
        {"100188", "10018801", "djfygl", false},   // a parent
        {"2201", "", "djfygl", false},             // neither cash nor bank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const QString id = add_account(QString::fromLatin1(c.code));
        if (*c.other)
            add_account(QString::fromLatin1(c.other));
        // A row of 5 on the new account in the named table, so that the stored document refers to
        // that account.
        exec(QStringLiteral("insert into %1 (DJID, ZHID, JE) values (?, ?, 5)").arg(QLatin1String(c.table)), {sale, id});
        // Every account ticked but this one.
        g_operator_rights = value(QStringLiteral("select '#' || group_concat('912' || ID || iif(ID=?, '=0', '=1'), '#') "
                                                 "|| '#' from kjkm"),
                                  {id});
        prompts->shown.clear();
        // Every other account is ticked, so the action passes exactly when this account is not
        // asked. When it is asked, the only prompt is the no-right message. For example, "100188"
        // has "10018801" below it, so it is a parent and is not asked.
        EXPECT_EQ(may_act_on_stored_document(sale, DocumentAction::CancelAudit), !c.asked);
        EXPECT_EQ(prompts->texts(), c.asked ? QStringList{QStringLiteral("对不起，你无权使用该帐户！")} : QStringList{});
        // Only the row is removed. The account stays in kjkm and is ticked in the next case's
        // rights string, which is rebuilt from every kjkm row.
        exec(QStringLiteral("delete from %1 where DJID=? and ZHID=?").arg(QLatin1String(c.table)), {sale, id});
    }
}

TEST_F(Audit, the_audit_question_names_the_auditor_stored_when_it_is_asked)
{
    const QString sale = saved_document(kSale);
    ASSERT_TRUE(audit_document(request(sale)));
    // The auditor name is changed after the audit, so the question must show whatever is stored at
    // the moment it asks.
    exec(QStringLiteral("update wxsj set SHYG='李四' where ID=?"), {sale});
    // Answering no makes audited_by_confirmed return false.
    prompts->reject();
    EXPECT_FALSE(audited_by_confirmed(sale, kCancelAudit));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("单据已经由【李四】审核过 ， 确定取消审核吗？")});

    // Another computer took the audit back: the stale form asks nothing.
    ASSERT_TRUE(unaudit_document(sale));
    prompts->shown.clear();
    // Once the document is no longer audited, the question is not asked. The reopen message is
    // shown instead and the call returns false.
    EXPECT_FALSE(audited_by_confirmed(sale, kReaudit, AuditedByWording::Plain));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此单已被其他电脑修改或删除，请重新打开！")});
}

TEST_F(Audit, cash_sale_settled_in_full_without_partner_audits_and_unaudits)
{
    const QString sale = saved_document(kSale);
    // The header names no partner at all.
    exec(QStringLiteral("update wxsj set DWID='' where ID=%1").arg(sale));
    // 60 settled plus 40 discount covers the 100 due, so no open amount needs a partner to stand
    // against.
    AuditRequest r = request(sale, QStringLiteral("100"), QStringLiteral("60"), QStringLiteral("40"));
    r.partner_id.clear();
    ASSERT_TRUE(audit_document(r));
    ASSERT_TRUE(unaudit_document(sale));
    EXPECT_EQ(count(QStringLiteral("select ID from djfygl where DJID=?"), {sale}), 0);
    // The header is back at state 1, with no auditor and no date.
    EXPECT_EQ(stamp(QStringLiteral("wxsj"), QStringLiteral("ID"), sale), QStringLiteral("1||"));
    EXPECT_DOUBLE_EQ(partner_balance(), 0);
    EXPECT_INVARIANTS_HOLD();
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(Audit, kind_without_account_amounts_only_stamps_and_clears)
{
    const QString sale = saved_document(kSaleNoMoney);
    // For this kind the audit writes no ledger or settlement row in either table, yet it still
    // stamps the header as audited.
    ASSERT_TRUE(audit_document(request(sale)));
    EXPECT_EQ(count(QStringLiteral("select ID from djfygl")), 0);
    EXPECT_EQ(count(QStringLiteral("select ID from sfkmx")), 0);
    EXPECT_DOUBLE_EQ(partner_balance(), 0);
    EXPECT_EQ(stamp(QStringLiteral("wxsj"), QStringLiteral("ID"), sale), QStringLiteral("3|张三|2026-03-05"));

    ASSERT_TRUE(unaudit_document(sale));
    // Unaudit clears the stamp just as it does for a kind with amounts.
    EXPECT_EQ(stamp(QStringLiteral("wxsj"), QStringLiteral("ID"), sale), QStringLiteral("1||"));
    EXPECT_DOUBLE_EQ(partner_balance(), 0);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(Audit, unaudit_of_an_unaudited_document_changes_nothing)
{
    const QString sale = saved_document(kSale);
    // dump captures the whole database as text, so the comparison catches a write anywhere.
    const QString before = dump();
    EXPECT_TRUE(unaudit_document(sale));
    // An ID with no document is also reported as success rather than as an error.
    EXPECT_TRUE(unaudit_document(QStringLiteral("999")));
    EXPECT_EQ(dump(), before);
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(Audit, unaudit_is_refused_while_a_receipt_settles_the_document)
{
    const QString sale = saved_document(kSale);
    ASSERT_TRUE(audit_document(request(sale)));
    const QString receipt = add_document(kReceipt, QStringLiteral("30"));
    // A settlement row of the receipt paying 30 of the sale, with KID 907.
    exec(QStringLiteral("insert into sfkmx (DJID, RQ, JE, SFKDID, SFKDKID, TYPE, DWID, KID) "
                        "values (?, ?, 30, ?, '902', '进', ?, '907')"),
         {receipt, kDate, sale, kPartner});
    exec(QStringLiteral("update wxsj set SH='3', BH='SK-0007' where ID=?"), {receipt});  // a receipt settles once audited

    const QString before = dump();
    // While that settling row exists, unaudit refuses and writes nothing.
    EXPECT_FALSE(unaudit_document(sale));
    // The refusal names the receipt in the way.
    EXPECT_EQ(prompts->texts(), QStringList({QStringLiteral("此记录已有跟进操作，不能删除或反审核！\r\n结算它的单据：")
                                             + value(QStringLiteral("select MC from klb where ID=907"))
                                             + QStringLiteral(" SK-0007")}));
    EXPECT_EQ(dump(), before);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(Audit, unaudit_takes_back_exactly_what_the_audit_wrote)
{
    // The balance is read before the sale exists, so the final check is against this value rather
    // than zero.
    const double before = partner_balance();
    const QString sale = saved_document(kSale);
    ASSERT_TRUE(audit_document(request(sale)));
    // Rows other routines wrote for the document go too: a fee row of the
    // save and a settlement the document made as payer.
    const DocumentKind kind = load_document_kind(QString::number(kSale));
    // A fee row of 15 on account "3", written through add_ledger_row as a save would write it.
    ASSERT_TRUE(add_ledger_row(kind, sale, kDate, kPartner, kStaff, QStringLiteral("3"), kWarehouse,
                               QStringLiteral("15"), QStringLiteral("上门费")));
    // A settlement row whose DJID is the sale itself, paying another document.
    exec(QStringLiteral("insert into sfkmx (DJID, JE, SFKDID, SFKDKID, KID) values (?, 5, '77', '902', '902')"),
         {sale});
    // The header was changed after the audit (120 due instead of 100) and the
    // kind's money direction turned round: neither changes what goes back.
    exec(QStringLiteral("update wxsj set HJJE=120 where ID=?"), {sale});
    // The kind's money direction in SHWL is turned from 进 to 出.
    exec(QStringLiteral("update klb set SHWL=replace(SHWL, '{财务方向:进}', '{财务方向:出}') where ID=?"), {kSale});

    ASSERT_TRUE(unaudit_document(sale));
    EXPECT_EQ(count(QStringLiteral("select ID from djfygl where DJID=?"), {sale}), 0);
    EXPECT_EQ(count(QStringLiteral("select ID from sfkmx where DJID=?"), {sale}), 0);
    // Unaudit removes the two extra rows along with the audit's own. Neither the changed header
    // total nor the turned direction changes what goes back, so the balance returns to its
    // starting value.
    EXPECT_DOUBLE_EQ(partner_balance(), before);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(Audit, unaudit_takes_partner_rows_back_19_subtracted_101_added)
{
    // A receipt's own rows: the party row on '19' and a '101' row naming a
    // second partner, each balance moved by its row when it was posted.
    const QString receipt = add_document(kReceipt, QStringLiteral("50"), QStringLiteral("50"));
    const DocumentKind kind = load_document_kind(QString::number(kReceipt));
    // The receipt's own party row: -55 on "19" for kPartner.
    ASSERT_TRUE(add_ledger_row(kind, receipt, kDate, kPartner, kStaff, QStringLiteral("19"), QString(),
                               QStringLiteral("-55"), QString()));
    // A second partner, "5", gets a row of -20 on "101".
    ASSERT_TRUE(add_ledger_row(kind, receipt, kDate, QStringLiteral("5"), kStaff, QStringLiteral("101"), QString(),
                               QStringLiteral("-20"), QString()));
    ASSERT_TRUE(add_ledger_row(kind, receipt, kDate, kPartner, kStaff, QStringLiteral("231"), QString(),
                               QStringLiteral("5"), QString()));
    // The money, so that the receipt's own rows net: 30 + 5 - 55 + 20.
    ASSERT_TRUE(add_ledger_row(kind, receipt, kDate, kPartner, kStaff, QStringLiteral("283"), QString(),
                               QStringLiteral("30"), QString()));
    // The balances are moved by hand as posting would move them: kPartner by -55 and partner 5 by
    // +20.
    exec(QStringLiteral("update khsj set YE=YE-55 where ID=?"), {kPartner});
    exec(QStringLiteral("update khsj set YE=YE+20 where ID='5'"));
    exec(QStringLiteral("update wxsj set SH='3' where ID=?"), {receipt});
    EXPECT_INVARIANTS_HOLD();

    ASSERT_TRUE(unaudit_document(receipt));
    // Unaudit adds the 55 back for the "19" row and takes the 20 off for the "101" row, leaving
    // both balances at 0.
    EXPECT_DOUBLE_EQ(partner_balance(), 0);
    EXPECT_DOUBLE_EQ(partner_balance(QStringLiteral("5")), 0);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(Audit, unaudit_of_a_repair_order_moves_the_settlement_partner)
{
    // The shipped repair-order kind.
    const QString order = saved_document(1, QStringLiteral("80"), QStringLiteral("0"));
    // Kind 1 names its settlement partner in JSDWID, and the request names the same partner, so
    // the open 80 lands on partner 5.
    exec(QStringLiteral("update wxsj set JSDWID='5' where ID=?"), {order});
    AuditRequest r = request(order, QStringLiteral("80"), QStringLiteral("0"), QStringLiteral("0"));
    r.partner_id = QStringLiteral("5");
    ASSERT_TRUE(audit_document(r));
    EXPECT_DOUBLE_EQ(partner_balance(QStringLiteral("5")), 80);

    ASSERT_TRUE(unaudit_document(order));
    // Unaudit moves partner 5 back to zero, and kPartner was never touched.
    EXPECT_DOUBLE_EQ(partner_balance(QStringLiteral("5")), 0);
    EXPECT_DOUBLE_EQ(partner_balance(), 0);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(Audit, failure_in_the_middle_leaves_the_database_as_before_after_rollback)
{
    const QString sale = saved_document(kSale);
    struct Case {
        const char* what;
        QString partner;
        QString trigger;
        const char* message;
        // The default undo drops the trigger named refuse; the column-rename case brings its own
        // undo.
        QString undo = QStringLiteral("drop trigger refuse");
    };
    const Case cases[] = {
        {"partner without a row", QStringLiteral("999"), QString(), "往来单位（ID=999）已被其他电脑删除，不能保存！"},
        {"kind of the document unreadable", kPartner, QStringLiteral("alter table wxsj rename column KID to KIND"),
         "[wxsj] 数据查询失败！", QStringLiteral("alter table wxsj rename column KIND to KID")},
        {"stock value row refused", kPartner,
         QStringLiteral("create trigger refuse before insert on djfygl when new.ZHID='39' "
                        "begin select raise(abort, 'refused'); end"),
         "[djfygl] 数据新增出错啦！"},
        {"line stamp refused", kPartner,
         QStringLiteral("create trigger refuse before update on wxmx begin select raise(abort, 'refused'); end"),
         "[wxmx] 数据保存出错啦！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts->shown.clear();
        if (!c.trigger.isEmpty())
            exec(c.trigger);
        // The dump is taken after the trigger or rename, so it differs from the later one only by
        // what audit_document wrote.
        const QString before = dump();
        AuditRequest r = request(sale);
        r.partner_id = c.partner;
        // The audit runs inside a transaction, and the rollback must undo every row it wrote
        // before it failed.
        ASSERT_TRUE(g_database.begin_transaction());
        EXPECT_FALSE(audit_document(r));
        ASSERT_TRUE(g_database.rollback_transaction());
        EXPECT_EQ(dump(), before);
        // The last prompt names the table and the operation that failed; the stream shows the
        // actual text on a mismatch.
        EXPECT_TRUE(prompts->last_text().contains(QString::fromUtf8(c.message))) << prompts->last_text().toStdString();
        if (!c.trigger.isEmpty())
            exec(c.undo);
    }
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(Audit, failed_unaudit_leaves_the_database_as_before_after_rollback)
{
    const QString sale = saved_document(kSale);
    ASSERT_TRUE(audit_document(request(sale)));
    // The trigger refuses every balance update, so unaudit fails when it moves the partner balance
    // back.
    exec(QStringLiteral("create trigger refuse before update on khsj begin select raise(abort, 'refused'); end"));
    const QString before = dump();
    ASSERT_TRUE(g_database.begin_transaction());
    EXPECT_FALSE(unaudit_document(sale));
    ASSERT_TRUE(g_database.rollback_transaction());
    exec(QStringLiteral("drop trigger refuse"));
    EXPECT_EQ(dump(), before);
    // Exactly one prompt is shown, the update error.
    ASSERT_EQ(prompts->texts().size(), 1);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据更新出错啦！")));
    EXPECT_INVARIANTS_HOLD();
}

// A return to the supplier at a price other than the average cost: 20 in stock
// at 23, 2 go back. The stock gives up their cost (46) and the difference to
// what the supplier owes the shop goes to the cost-adjustment subject, so that
// the rows account for the whole amount; the cancel-audit takes all of it back.
TEST_F(Audit, purchase_return_books_the_difference_to_its_cost_and_unaudit_takes_it_back)
{
    constexpr int kPurchaseReturn = 931;
    // Kind 931 is a goods kind of category 2107. Its part is kept in kWarehouse2, apart from the
    // fixture's stock in kWarehouse.
    add_kind(kPurchaseReturn, {.category = QStringLiteral("2107")});
    const QString part = add_part(QStringLiteral("23"));
    set_opening_stock(part, kWarehouse2, QStringLiteral("20"), QStringLiteral("23"));
    // The adjustment account is found by its code, and its name and XT are checked before the
    // expected rows rely on its ID.
    const QString adjustment = value(QStringLiteral("select ID from kjkm where BH='6405'"));
    ASSERT_EQ(value(QStringLiteral("select MC||' '||XT from kjkm where ID=?"), {adjustment}),
              QStringLiteral("成本调整 1"));
    struct Case {
        const char* what;
        const char* price;
        const char* due;
        QStringList rows;
    };
    // Two at 26 give 52 due against a cost of 2×23 = 46, so +6 goes to the adjustment. Two at 20
    // give 40, so -6. At 23 the due equals the cost, and no adjustment row is written.
    const Case cases[] = {
        {"above the cost", "26", "52", {"39 -46", adjustment + " 6", "19 52"}},
        {"below the cost", "20", "40", {"39 -46", adjustment + " -6", "19 40"}},
        {"at the cost", "23", "46", {"39 -46", "19 46"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString due = QString::fromLatin1(c.due);
        const QString document = add_document(kPurchaseReturn, due, QStringLiteral("0"));
        // The header's warehouse is set to kWarehouse2, to match the line.
        exec(QStringLiteral("update wxsj set KFID=? where ID=?"), {kWarehouse2, document});
        ASSERT_TRUE(save_line(document, kPurchaseReturn, part, QStringLiteral("2"), QString::fromLatin1(c.price),
                              kWarehouse2));
        // The running figures are taken before the audit, and compared after the unaudit; an empty
        // list means nothing was left changed.
        const RunningFigures before = snapshot_running_figures();
        AuditRequest r = request(document, due, QStringLiteral("0"), QStringLiteral("0"));
        r.warehouse_id = kWarehouse2;
        ASSERT_TRUE(audit_document(r));
        EXPECT_EQ(ledger_rows(document), c.rows);
        EXPECT_DOUBLE_EQ(partner_balance(), text_to_number(due));
        EXPECT_INVARIANTS_HOLD();

        ASSERT_TRUE(unaudit_document(document));
        EXPECT_EQ(count(QStringLiteral("select ID from djfygl where DJID=?"), {document}), 0);
        EXPECT_EQ(compare_running_figures(before, snapshot_running_figures()), QStringList());
        EXPECT_INVARIANTS_HOLD();
        // Removing the lines takes their stock movement back, so each case starts from the same 20
        // at 23.
        ASSERT_TRUE(delete_document_lines(document));
    }
    // After all three cases, no ledger row remains anywhere.
    EXPECT_EQ(count(QStringLiteral("select ID from djfygl")), 0);
    EXPECT_TRUE(prompts->texts().isEmpty());
}

// A goods document whose rows no longer add up to its amount is named by the
// checker: the difference taken off a return above cost, and a sale whose
// revenue row was changed.
TEST_F(Audit, checker_names_a_goods_document_whose_rows_miss_its_amount)
{
    constexpr int kPurchaseReturn = 931;
    add_kind(kPurchaseReturn, {.category = QStringLiteral("2107")});
    const QString back = add_document(kPurchaseReturn, QStringLiteral("52"), QStringLiteral("0"));
    ASSERT_TRUE(save_line(back, kPurchaseReturn, priced, QStringLiteral("2"), QStringLiteral("26")));
    // A return above cost is audited, so its rows include one on the adjustment account.
    ASSERT_TRUE(audit_document(request(back, QStringLiteral("52"), QStringLiteral("0"), QStringLiteral("0"))));
    const QString sale = saved_document(kSale);
    ASSERT_TRUE(audit_document(request(sale)));
    EXPECT_INVARIANTS_HOLD();

    // Deleting the adjustment row leaves the return's rows short of its 52.
    exec(QStringLiteral("delete from djfygl where DJID=? and ZHID=(select ID from kjkm where BH='6405')"), {back});
    // The sale's "213" row is changed from 100 to 90.
    exec(QStringLiteral("update djfygl set JE=90 where DJID=? and ZHID='213'"), {sale});
    const QStringList problems = check_posting_invariants();
    // Exactly two problems are expected, the return first and then the sale; all problems are
    // joined into the failure output.
    ASSERT_EQ(problems.size(), 2) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("goods document DJID=%1 ").arg(back))) << problems[0].toStdString();
    EXPECT_TRUE(problems[1].startsWith(QStringLiteral("goods document DJID=%1 ").arg(sale))) << problems[1].toStdString();
}
