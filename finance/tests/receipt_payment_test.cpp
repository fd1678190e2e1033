/*
 * Tests for receipt and payment documents. They check what a save writes: the header in wxsj, the
 * settlement rows in sfkmx, the ledger postings in djfygl, the partner balance in khsj.YE, the
 * kind counter in klb and the log row in czjl. They check that cancelling the audit removes the
 * postings and keeps a copy of the settlement rows in cg_sfkmx, and that refusals and failing
 * statements change nothing. The fixture builds audited goods documents and draft receipts, and
 * reads rows back as strings in a fixed order so they can be compared whole. The later tests drive
 * ReceiptPaymentWindow through globals it reads when it is constructed.
 */
#include "finance_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/session.h"
#include "documents/audit.h"
#include "documents/posting_invariants.h"
#include "documents/template_render.h"
#include "documents/template_table.h"
#include "finance/receipt_payment.h"
#include "finance/receipt_payment_window.h"
#include "storage/database.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

namespace {

// Kind IDs as they appear in the KID columns. The parameterised cases pair a receipt (4) with the
// sales (3) it settles, and a payment (5) with purchases (2).
const QString kReceipt = QStringLiteral("4");
const QString kPayment = QStringLiteral("5");
const QString kSale = QStringLiteral("3");
const QString kPurchase = QStringLiteral("2");

class ReceiptPaymentTest : public FinanceTest {
protected:
    // Every document built here names staff "2" as handler, and the window tests expect that
    // record as the operator's own. The two globals are cleared because each window reads them in
    // its constructor, so one test's choice must not reach the next.
    void SetUp() override
    {
        FinanceTest::SetUp();
        exec(QStringLiteral("update ygsj set YWY='真', XS='' where ID=2"));
        g_operator_id = QStringLiteral("2");
        g_receipt_payment_doc_id.clear();
        g_receipt_payment_doc_kind.clear();
    }

    // An audited goods document of the partner, posted by the audit itself.
    static QString audited_document(const QString& kind, double total, const QString& number,
                                    const QString& partner = QStringLiteral("1"))
    {
        // The header is inserted with SH '2' and then posted by audit_document. With settled_now
        // "0" the whole total stays open on the partner: a sale of 200 leaves khsj.YE at +200 and
        // a purchase at -200, as the posting test asserts.
        exec(QStringLiteral("insert into wxsj (BH, KID, RQ, DWID, YGID, HJJE, BZ, SH) values (?, ?, '2026-03-10', ?, '2', ?, ?, '2')"),
             {number, kind, partner, total, QStringLiteral("备注") + number});
        // Read straight after the insert, before audit_document runs, so that it names this header
        // row.
        const QString id = QString::number(g_database.last_insert_id());
        AuditRequest request;
        request.document_id = id;
        request.date = QStringLiteral("2026-03-10");
        request.partner_id = partner;
        request.staff_id = QStringLiteral("2");
        request.amount_due = QString::number(total);
        request.settled_now = QStringLiteral("0");
        request.discount = QStringLiteral("0");
        request.party_table = QStringLiteral("khsj");
        EXPECT_TRUE(audit_document(request));
        return id;
    }

    // The number is one more than the count of wxsj rows. Two documents built before either is
    // saved therefore get the same number, which is why the allocation test numbers its own.
    static ReceiptPayment document(const QString& kind, const QString& amount, const QString& discount,
                                   const QList<SettlementLine>& lines = {})
    {
        ReceiptPayment doc;
        doc.kind_id = kind;
        doc.number = QStringLiteral("SK-") + QString::number(count(QStringLiteral("select ID from wxsj")) + 1);
        doc.date = QStringLiteral("2026-03-17");
        doc.partner_id = QStringLiteral("1");
        doc.handler_id = QStringLiteral("2");
        doc.account_id = kCash;
        doc.amount = amount;
        doc.discount = discount;
        doc.remark = QStringLiteral("收回货款");
        doc.lines = lines;
        return doc;
    }

    // Only the settled document's key, its kind and the amount settled now are set; open and
    // number stay empty, as a typed line would leave them.
    static SettlementLine line(const QString& id, const QString& kind, const QString& settled)
    {
        SettlementLine l;
        l.settled_id = id;
        l.settled_kind_id = kind;
        l.settled_now = settled;
        return l;
    }

    static QString balance() { return value(QStringLiteral("select YE from khsj where ID=1")); }

    // The postings of a document as "ZHID:JE" in a fixed order.
    static QStringList ledger_rows(const QString& id)
    {
        QStringList rows;
        RecordSet rs;
        // Ordered by ZHID so the list can be compared with a sorted expectation. QString::number
        // drops trailing zeros, so 100.00 reads as "100" and -100.02 as "-100.02".
        rs.open(QStringLiteral("select ZHID, JE from djfygl where DJID=? order by ZHID"), {id});
        while (rs.next())
            rows << rs.text(0) + QLatin1Char(':') + QString::number(rs.number(1));
        return rows;
    }
    static QStringList settlement_rows(const QString& table, const QString& id)
    {
        QStringList rows;
        RecordSet rs;
        // The table is a parameter so the same reader serves both sfkmx and cg_sfkmx; ordering by
        // ID keeps the lines in the order they were written.
        rs.open(QStringLiteral("select SFKDID, SFKDKID, JE, TYPE, KID from %1 where DJID=? order by ID").arg(table), {id});
        while (rs.next())
            rows << QStringList{rs.text(0), rs.text(1), QString::number(rs.number(2)), rs.text(3), rs.text(4)}.join(
                QLatin1Char('|'));
        return rows;
    }

    // The ReceiptField names the input a refusal points at; the refusal tests show
    // ReceiptField::None wherever a message prompt is shown instead. The field is copied out only
    // when the caller asks for it.
    static bool save(ReceiptPayment& doc, ReceiptField* field = nullptr)
    {
        ReceiptField f;
        const bool saved = save_receipt_payment_record(doc, f);
        if (field)
            *field = f;
        return saved;
    }
};

// ------------------------------------------------------------------ posting

struct PostingCase {
    // Per-kind data. sign is +1 for a receipt and -1 for a payment. party_account is the ZHID the
    // partner-side row is posted under.
    const char* name;
    QString kind;
    QString settled_kind;
    QString party_account;
    double sign;
};

class ReceiptPosting : public ReceiptPaymentTest, public ::testing::WithParamInterface<PostingCase> {};

// Both kinds: a saved document is posted at once, cancelling the audit undoes every effect, and
// re-saving the loaded draft reproduces the same postings.
TEST_P(ReceiptPosting, save_posts_then_cancel_audit_restores_and_the_draft_posts_the_same_again)
{
    const PostingCase& c = GetParam();
    const QString settled = audited_document(c.settled_kind, 200, QStringLiteral("XS-1"));
    const double before_balance = balance().toDouble();
    // The audited 200 moves the balance by the sign: +200 for the sale, -200 for the purchase.
    EXPECT_DOUBLE_EQ(before_balance, 200 * c.sign);

    // An amount of 100 plus a discount of 5 makes 105 allocatable, and the one line settles
    // exactly 105.
    ReceiptPayment doc = document(c.kind, QStringLiteral("100"), QStringLiteral("5"),
                                  {line(settled, c.settled_kind, QStringLiteral("105"))});
    ASSERT_TRUE(save(doc)) << prompts->texts().join(QLatin1Char('/')).toStdString();
    // A saved receipt or payment comes back with state "3" on its own: there is no separate audit
    // step.
    EXPECT_EQ(doc.state, QStringLiteral("3"));
    EXPECT_EQ(value(QStringLiteral("select SH||'|'||ZHID||'|'||HJJE||'|'||YHJE||'|'||BY1||BY2 from wxsj where ID=?"),
                    {doc.id}),
              QStringLiteral("3|283|100|5|FF"));
    const QString direction = c.sign > 0 ? QStringLiteral("进") : QStringLiteral("出");
    // A single settlement row. Its amount carries the sign (105 for a receipt, -105 for a
    // payment), and its TYPE is 进 or 出 to match.
    EXPECT_EQ(settlement_rows(QStringLiteral("sfkmx"), doc.id),
              QStringList{settled + QStringLiteral("|") + c.settled_kind + QStringLiteral("|")
                          + QString::number(105 * c.sign) + QStringLiteral("|") + direction + QStringLiteral("|")
                          + c.kind});
    // The partner row is -105 for both kinds, while the discount and account rows follow the sign.
    // For a receipt this gives -105 + 5 + 100 = 0.
    QStringList expected{QStringLiteral("%1:%2").arg(c.party_account).arg(-105),
                         QStringLiteral("231:%1").arg(5 * c.sign), QStringLiteral("283:%1").arg(100 * c.sign)};
    // Sorted as strings so the list lines up with ledger_rows' ZHID order.
    std::sort(expected.begin(), expected.end());
    const QStringList posted = ledger_rows(doc.id);
    EXPECT_EQ(posted, expected);
    // Receipt: 200 - 105 = 95. Payment: -200 + 105 = -95.
    EXPECT_DOUBLE_EQ(balance().toDouble(), before_balance - 105 * c.sign);
    EXPECT_EQ(check_posting_invariants(), QStringList());
    // The kind's counter in klb has moved from its start to 1 after one save.
    EXPECT_EQ(value(QStringLiteral("select NO from klb where ID=?"), {c.kind}), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("select SZ from czjl order by ID desc limit 1")),
              QStringLiteral("保存单据 <%1> 单号：%2").arg(c.sign > 0 ? QStringLiteral("收款单") : QStringLiteral("付款单"),
                                                       doc.number));

    // The document it settled cannot be un-audited while this one stands.
    prompts->shown.clear();
    // The refused un-audit runs inside a transaction that is rolled back, so anything it wrote
    // before refusing is undone. Only its refusal and its message are checked.
    g_database.begin_transaction();
    EXPECT_FALSE(unaudit_document(settled));
    g_database.rollback_transaction();
    // The refusal names the document that settles this one, by its kind name and its number.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此记录已有跟进操作，不能删除或反审核！\r\n结算它的单据：")
                                            + (c.sign > 0 ? QStringLiteral("收款单") : QStringLiteral("付款单"))
                                            + QLatin1Char(' ') + doc.number});

    // Taken while audited, so that after the cancel and the re-save the figures can be shown to be
    // back exactly where they were.
    const RunningFigures figures = snapshot_running_figures();
    const QStringList audited_sfkmx = settlement_rows(QStringLiteral("sfkmx"), doc.id);
    // Cancelling sets SH back to 1 and clears SHYG. The postings are removed, and the settlement
    // rows are copied unchanged into cg_sfkmx, so the balance returns to its audited-only value.
    ASSERT_TRUE(unaudit_receipt_payment_record(doc.id));
    EXPECT_EQ(value(QStringLiteral("select SH||'/'||SHYG from wxsj where ID=?"), {doc.id}), QStringLiteral("1/"));
    EXPECT_EQ(ledger_rows(doc.id), QStringList());
    EXPECT_EQ(settlement_rows(QStringLiteral("cg_sfkmx"), doc.id), audited_sfkmx);
    EXPECT_DOUBLE_EQ(balance().toDouble(), before_balance);
    EXPECT_EQ(check_posting_invariants(), QStringList());

    // The draft shows the amounts it settled, positive, with the open amount back.
    ReceiptPayment draft;
    // The loaded draft shows the settled amount as a positive number even for a payment, whose
    // stored row is -105. The open amount is 200 again because this draft's own settlement no
    // longer counts against the sale.
    ASSERT_TRUE(load_receipt_payment_record(doc.id, draft));
    EXPECT_EQ(draft.discount, QStringLiteral("5.00"));
    ASSERT_EQ(draft.lines.size(), 1);
    EXPECT_EQ(draft.lines[0].settled_now, QStringLiteral("105.00"));
    EXPECT_EQ(draft.lines[0].open, QStringLiteral("200.00"));
    EXPECT_EQ(draft.lines[0].number, QStringLiteral("XS-1"));

    // Saving the unchanged draft posts exactly what the audit had posted.
    ASSERT_TRUE(save(draft));
    // The draft is saved under its existing ID rather than as a new document.
    EXPECT_EQ(draft.id, doc.id);
    EXPECT_EQ(ledger_rows(doc.id), posted);
    EXPECT_EQ(settlement_rows(QStringLiteral("sfkmx"), doc.id), audited_sfkmx);
    EXPECT_EQ(compare_running_figures(figures, snapshot_running_figures()), QStringList());
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

// The third argument gives the instances readable names taken from PostingCase::name.
INSTANTIATE_TEST_SUITE_P(Kinds, ReceiptPosting,
                         ::testing::Values(PostingCase{"receipt", kReceipt, kSale, QStringLiteral("19"), 1},
                                           PostingCase{"payment", kPayment, kPurchase, QStringLiteral("101"), -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Partner 1 starts this test with a balance of 0.
TEST_F(ReceiptPaymentTest, amount_zero_needs_no_account_and_zero_discount_posts_no_discount_row)
{
    // An amount of 0 with only a discount may have no account (-1). It posts only the partner row
    // and the discount row.
    ReceiptPayment only_discount = document(kReceipt, QStringLiteral("0"), QStringLiteral("5"));
    only_discount.account_id = QStringLiteral("-1");
    ASSERT_TRUE(save(only_discount));
    EXPECT_EQ(value(QStringLiteral("select ZHID from wxsj where ID=?"), {only_discount.id}), QStringLiteral("-1"));
    EXPECT_EQ(ledger_rows(only_discount.id), (QStringList{QStringLiteral("19:-5"), QStringLiteral("231:5")}));
    // An amount left empty beside a discount counts as 0.
    ReceiptPayment blank_amount = document(kReceipt, QString(), QStringLiteral("5"));
    // This amount is empty, not blank. With a discount beside it, it is taken as 0 rather than
    // refused as in the refusal cases.
    blank_amount.account_id = QStringLiteral("-1");
    ASSERT_TRUE(save(blank_amount)) << prompts->texts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(ledger_rows(blank_amount.id), (QStringList{QStringLiteral("19:-5"), QStringLiteral("231:5")}));

    // With no discount, no 231 row is written at all.
    ReceiptPayment no_discount = document(kReceipt, QStringLiteral("50"), QString());
    ASSERT_TRUE(save(no_discount));
    EXPECT_EQ(ledger_rows(no_discount.id), (QStringList{QStringLiteral("19:-50"), QStringLiteral("283:50")}));
    // 0 - 5 - 5 - 50 = -60.
    EXPECT_DOUBLE_EQ(balance().toDouble(), -60);

    // A negative amount (settling a negative share) keeps the books and the
    // balance together.
    const QString sale = audited_document(kSale, 100, QStringLiteral("XS-1"));
    // The sale of 100 first moves the balance to 40. A receipt of -30 then raises it to 70.
    ReceiptPayment refund = document(kReceipt, QStringLiteral("-30"), QString(), {line(sale, kSale, QStringLiteral("-30"))});
    ASSERT_TRUE(save(refund)) << prompts->texts().join(QLatin1Char('/')).toStdString();
    EXPECT_DOUBLE_EQ(balance().toDouble(), 70);
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

TEST_F(ReceiptPaymentTest, empty_zero_and_blanked_rows_write_no_settlement_row)
{
    const QString sale = audited_document(kSale, 100, QStringLiteral("XS-1"));
    SettlementLine blanked;  // cleared with Delete: no key left
    blanked.settled_now = QStringLiteral("30");
    // Three lines that settle nothing: an empty amount, "0", and an amount with no settled key.
    // None of them may produce an sfkmx row.
    ReceiptPayment doc = document(kReceipt, QStringLiteral("100"), QString(),
                                  {line(sale, kSale, QString()), line(sale, kSale, QStringLiteral("0")), blanked});
    ASSERT_TRUE(save(doc));
    EXPECT_EQ(count(QStringLiteral("select ID from sfkmx where DJID=?"), {doc.id}), 0);
}

TEST_F(ReceiptPaymentTest, refusals_write_nothing)
{
    const QString sale = audited_document(kSale, 100, QStringLiteral("XS-1"));
    // Taken before the cases so the check after the loop shows that no refused save left a header
    // behind.
    const int documents = count(QStringLiteral("select ID from wxsj"));
    struct Case {
        const char* what;
        std::function<void(ReceiptPayment&)> change;
        ReceiptField field;
        QString message;
    };
    // The first four cases fail on a missing input: they return its field and show no prompt. The
    // rest fail on a number and show a message with field None. The blank amount is spaces and an
    // ideographic space only, and with no discount beside it the amount is refused.
    const QList<Case> cases{
        {"no partner", [](ReceiptPayment& d) { d.partner_id = QStringLiteral("-1"); }, ReceiptField::Partner, {}},
        {"no handler", [](ReceiptPayment& d) { d.handler_id.clear(); }, ReceiptField::Handler, {}},
        {"blank amount", [](ReceiptPayment& d) { d.amount = QStringLiteral(" \u3000 "); }, ReceiptField::Amount, {}},
        {"no account", [](ReceiptPayment& d) { d.account_id = QStringLiteral("-1"); }, ReceiptField::Account, {}},
        {"letters", [](ReceiptPayment& d) { d.amount = QStringLiteral("一百"); }, ReceiptField::None,
         QStringLiteral("金额输入有误：收款金额（不是数字）")},
        {"quote", [](ReceiptPayment& d) { d.amount = QStringLiteral("1'0"); }, ReceiptField::None,
         QStringLiteral("金额输入有误：收款金额（不是数字）")},
        {"too large", [](ReceiptPayment& d) { d.amount = QStringLiteral("1000000000"); }, ReceiptField::None,
         QStringLiteral("金额输入有误：收款金额（数值过大）")},
        {"emoji discount", [](ReceiptPayment& d) { d.discount = QStringLiteral("5😀"); }, ReceiptField::None,
         QStringLiteral("金额输入有误：优惠（不是数字）")},
        {"over-allocated", [&](ReceiptPayment& d) { d.lines = {line(sale, kSale, QStringLiteral("100.01"))}; },
         ReceiptField::None, QStringLiteral("本次结算金额超过了可分配的总金额！")},
    };
    // A fresh document for each case, and the prompt list is cleared so only this case's messages
    // are compared.
    for (const Case& c : cases) {
        prompts->shown.clear();
        ReceiptPayment doc = document(kReceipt, QStringLiteral("100"), QString());
        c.change(doc);
        ReceiptField field;
        EXPECT_FALSE(save(doc, &field)) << c.what;
        EXPECT_EQ(field, c.field) << c.what;
        EXPECT_EQ(prompts->texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.what;
    }
    // Exactly the allocatable total passes.
    ReceiptPayment exact = document(kReceipt, QStringLiteral("95"), QStringLiteral("5"),
                                    {line(sale, kSale, QStringLiteral("100"))});
    // Checked before the exact case is saved.
    EXPECT_EQ(count(QStringLiteral("select ID from wxsj")), documents);
    // 95 + 5 = 100, which equals the line exactly, so it passes.
    EXPECT_TRUE(save(exact));
    // A 10 kB remark and quotes are kept as typed.
    ReceiptPayment long_remark = document(kReceipt, QStringLiteral("1"), QString());
    // The quotes and SQL text must be stored as plain text. The select that follows needs wxsj to
    // still exist and to hold the remark verbatim.
    long_remark.remark = QString(5000, QChar(0x6536)) + QStringLiteral("'; drop table wxsj; --");
    ASSERT_TRUE(save(long_remark));
    EXPECT_EQ(value(QStringLiteral("select BZ from wxsj where ID=?"), {long_remark.id}), long_remark.remark);
}

TEST_F(ReceiptPaymentTest, money_with_more_than_two_decimals_is_refused)
{
    const QString sale = audited_document(kSale, 200, QStringLiteral("XS-1"));
    struct Case {
        const char* amount;
        const char* discount;
        const char* settled;
        QString message;
    };
    // The amount is checked before the discount: the third case, where both are wrong, reports
    // only the amount. A line error names the line by its number, counting from 1.
    const QList<Case> cases{
        {"100.005", "", "", QStringLiteral("金额输入有误：收款金额（小数位数过多）")},
        {"100", "0.005", "", QStringLiteral("金额输入有误：优惠（小数位数过多）")},
        {"100.005", "0.005", "", QStringLiteral("金额输入有误：收款金额（小数位数过多）")},
        {"100", "", "50.001", QStringLiteral("金额输入有误：第1行（小数位数过多）")},
    };
    // Every refused case must leave the running figures as this snapshot has them.
    const RunningFigures figures = snapshot_running_figures();
    for (const Case& c : cases) {
        prompts->shown.clear();
        ReceiptPayment doc = document(kReceipt, QLatin1String(c.amount), QLatin1String(c.discount),
                                      {line(sale, kSale, QLatin1String(c.settled))});
        EXPECT_FALSE(save(doc)) << c.amount;
        EXPECT_EQ(prompts->texts(), QStringList{c.message}) << c.amount;
    }
    // No receipt header was written by any refused case.
    EXPECT_EQ(count(QStringLiteral("select ID from wxsj where KID=?"), {kReceipt}), 0);
    EXPECT_EQ(compare_running_figures(figures, snapshot_running_figures()), QStringList());

    // Zeros after the second decimal change nothing: 100.01 and 0.01 net.
    ReceiptPayment doc = document(kReceipt, QStringLiteral("100.010"), QStringLiteral("0.0100"),
                                  {line(sale, kSale, QStringLiteral("100.02"))});
    // Trailing zeros are not extra decimals. 100.010 is 100.01 and 0.0100 is 0.01, and their sum
    // 100.02 is exactly what the line settles.
    ASSERT_TRUE(save(doc)) << prompts->texts().join(QLatin1Char('/')).toStdString();
    // -100.02 + 0.01 + 100.01 = 0.
    EXPECT_EQ(ledger_rows(doc.id), (QStringList{"19:-100.02", "231:0.01", "283:100.01"}));
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

TEST_F(ReceiptPaymentTest, the_checker_finds_receipt_and_payment_rows_that_do_not_net)
{
    ReceiptPayment receipt = document(kReceipt, QStringLiteral("100"), QStringLiteral("5"));
    ASSERT_TRUE(save(receipt));
    ReceiptPayment payment = document(kPayment, QStringLiteral("60"), QStringLiteral("2"));
    ASSERT_TRUE(save(payment));
    EXPECT_EQ(check_posting_invariants(), QStringList());

    // The rows a receipt of 100.005 with 0.005 off was once stored with.
    for (const QString& id : {receipt.id, payment.id}) {
        // A savepoint lets each document be tampered with and then restored, so the second pass
        // checks only its own fault.
        exec(QStringLiteral("savepoint fault"));
        // Adding 0.01 to the discount row leaves the document's rows 0.01 off. For the receipt:
        // -105 + 5.01 + 100 = 0.01.
        exec(QStringLiteral("update djfygl set JE=JE+0.01 where DJID=? and ZHID='231'"), {id});
        EXPECT_EQ(check_posting_invariants(),
                  QStringList{QStringLiteral("receipt/payment DJID=%1: rows net to 0.01").arg(id)});
        exec(QStringLiteral("rollback to fault"));
        exec(QStringLiteral("release fault"));
    }
}

TEST_F(ReceiptPaymentTest, an_audited_document_takes_only_its_remark)
{
    ReceiptPayment doc = document(kReceipt, QStringLiteral("100"), QString());
    ASSERT_TRUE(save(doc));
    // The amount and the remark are both edited, but only the remark may reach an audited
    // document.
    doc.amount = QStringLiteral("999");
    doc.remark = QStringLiteral("改过的摘要");
    prompts->shown.clear();
    // Accepts the confirmation that only the remark will be kept.
    prompts->accept();
    // The save reports false even though it shows a success message and writes the remark.
    EXPECT_FALSE(save(doc));
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("此单已审核，只能修改[摘要]栏，是否继续保存？"),
                                             QStringLiteral("保存成功！")}));
    // HJJE stays 100, so the changed amount was dropped.
    EXPECT_EQ(value(QStringLiteral("select HJJE||'|'||BZ from wxsj where ID=?"), {doc.id}),
              QStringLiteral("100|改过的摘要"));
    // The postings are untouched by the remark-only save.
    EXPECT_EQ(ledger_rows(doc.id), (QStringList{QStringLiteral("19:-100"), QStringLiteral("283:100")}));
}

TEST_F(ReceiptPaymentTest, a_statement_failing_midway_leaves_the_database_as_before)
{
    const QString sale = audited_document(kSale, 100, QStringLiteral("XS-1"));
    // Each trigger aborts a different step of the save: the counter update, the settlement insert,
    // the partner-side ledger insert and the balance update.
    const QStringList triggers{
        QStringLiteral("create trigger t before update on klb begin select raise(abort, 'klb'); end"),
        QStringLiteral("create trigger t before insert on sfkmx begin select raise(abort, 'sfkmx'); end"),
        QStringLiteral("create trigger t before insert on djfygl when new.ZHID='19' begin select raise(abort, 'x'); end"),
        QStringLiteral("create trigger t before update on khsj begin select raise(abort, 'khsj'); end"),
    };
    const RunningFigures figures = snapshot_running_figures();
    // Every trigger is named t, so the single drop in each pass clears it before the checks.
    for (const QString& trigger : triggers) {
        exec(trigger);
        ReceiptPayment doc = document(kReceipt, QStringLiteral("60"), QStringLiteral("5"),
                                      {line(sale, kSale, QStringLiteral("65"))});
        EXPECT_FALSE(save(doc)) << trigger.toStdString();
        exec(QStringLiteral("drop trigger t"));
        // Whichever step fails, there is no header, no settlement row, the counter is still "0"
        // and the figures are unchanged. The whole save is undone together.
        EXPECT_EQ(count(QStringLiteral("select ID from wxsj where KID=?"), {kReceipt}), 0) << trigger.toStdString();
        EXPECT_EQ(count(QStringLiteral("select ID from sfkmx")), 0);
        EXPECT_EQ(value(QStringLiteral("select NO from klb where ID=?"), {kReceipt}), QStringLiteral("0"));
        EXPECT_EQ(compare_running_figures(figures, snapshot_running_figures()), QStringList());
    }

    // The cancel-audit too: a failing draft row keeps the document audited.
    ReceiptPayment doc = document(kReceipt, QStringLiteral("60"), QStringLiteral("5"),
                                  {line(sale, kSale, QStringLiteral("65"))});
    ASSERT_TRUE(save(doc));
    const RunningFigures audited = snapshot_running_figures();
    // Failing the copy of settlement rows into cg_sfkmx makes the cancel fail.
    exec(QStringLiteral("create trigger t before insert on cg_sfkmx begin select raise(abort, 'cg'); end"));
    EXPECT_FALSE(unaudit_receipt_payment_record(doc.id));
    exec(QStringLiteral("drop trigger t"));
    // The document is still audited, with its three postings (account, discount and partner) and
    // its one settlement row.
    EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {doc.id}), QStringLiteral("3"));
    EXPECT_EQ(ledger_rows(doc.id).size(), 3);
    EXPECT_EQ(count(QStringLiteral("select ID from sfkmx where DJID=?"), {doc.id}), 1);
    EXPECT_EQ(compare_running_figures(audited, snapshot_running_figures()), QStringList());
}

TEST_F(ReceiptPaymentTest, cancel_audit_is_refused_while_another_kind_settles_the_document)
{
    ReceiptPayment doc = document(kReceipt, QStringLiteral("100"), QString());
    ASSERT_TRUE(save(doc));
    // An sfkmx row of another document, DJID '99', settles this receipt as a kind-4 document. Its
    // presence must block the cancel.
    exec(QStringLiteral("insert into sfkmx (DJID, SFKDID, SFKDKID, KID, JE) values ('99', ?, '4', '17', 10)"), {doc.id});
    const RunningFigures figures = snapshot_running_figures();
    EXPECT_FALSE(unaudit_receipt_payment_record(doc.id));
    // Only the bare message is shown here; the posting test's version went on to name the settling
    // document.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此记录已有跟进操作，不能删除或反审核！")});
    EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {doc.id}), QStringLiteral("3"));
    // Two rows because this receipt has no discount.
    EXPECT_EQ(ledger_rows(doc.id).size(), 2);
    EXPECT_EQ(compare_running_figures(figures, snapshot_running_figures()), QStringList());

    // Without the right "04" nothing happens either.
    exec(QStringLiteral("delete from sfkmx where DJID='99'"));
    // The rights string is replaced so that this operator lacks the right.
    g_operator_rights = QStringLiteral("#913404=0#");
    prompts->shown.clear();
    EXPECT_FALSE(unaudit_receipt_payment_record(doc.id));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("对不起，你无权审核/取消单据！")});
}

TEST_F(ReceiptPaymentTest, a_draft_saved_from_two_loaded_copies_posts_once_and_stale_forms_write_nothing)
{
    // The message shown whenever the stored document no longer matches the one a window loaded.
    const QString changed = QStringLiteral("此单已被其他电脑修改或删除，请重新打开！");
    const QString sale = audited_document(kSale, 200, QStringLiteral("XS-1"));
    ReceiptPayment doc = document(kReceipt, QStringLiteral("100"), QString(), {line(sale, kSale, QStringLiteral("100"))});
    ASSERT_TRUE(save(doc));
    // Turned back into a draft so that two copies of the draft can be loaded.
    ASSERT_TRUE(unaudit_receipt_payment_record(doc.id));

    // Two windows hold the draft; the first save posts, the second is refused.
    ReceiptPayment first;
    ReceiptPayment second;
    ASSERT_TRUE(load_receipt_payment_record(doc.id, first));
    ASSERT_TRUE(load_receipt_payment_record(doc.id, second));
    // The first copy posts and audits the document.
    ASSERT_TRUE(save(first));
    const RunningFigures posted = snapshot_running_figures();
    const QStringList rows = ledger_rows(doc.id);
    prompts->shown.clear();
    // The second copy still holds state "1" and is refused, so the draft is not posted a second
    // time.
    EXPECT_FALSE(save(second));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此单已被其他电脑审核！")});
    EXPECT_EQ(ledger_rows(doc.id), rows);
    EXPECT_EQ(count(QStringLiteral("select * from sfkmx where DJID=?"), {doc.id}), 1);
    EXPECT_EQ(compare_running_figures(posted, snapshot_running_figures()), QStringList());
    // The sale of 200 less the 100 settled once.
    EXPECT_DOUBLE_EQ(balance().toDouble(), 100);
    EXPECT_EQ(second.state, QStringLiteral("1"));

    // A window that shows it audited, after another cancel-audited and saved it
    // again: neither its cancel-audit nor its remark goes through.
    ReceiptPayment stale;
    // Loaded while audited, before another cancel and re-save change the stored document under it.
    ASSERT_TRUE(load_receipt_payment_record(doc.id, stale));
    ASSERT_TRUE(unaudit_receipt_payment_record(doc.id));
    ReceiptPayment again;
    ASSERT_TRUE(load_receipt_payment_record(doc.id, again));
    ASSERT_TRUE(save(again));
    const RunningFigures resaved = snapshot_running_figures();
    prompts->shown.clear();
    // loaded_receipt_payment supplies what the stale window holds, and the cancel is refused with
    // the changed message.
    EXPECT_FALSE(unaudit_receipt_payment_record(loaded_receipt_payment(stale)));
    EXPECT_EQ(prompts->texts(), QStringList{changed});
    stale.remark = QStringLiteral("改过的摘要");
    prompts->accept();
    // Even a remark-only save from the stale copy is refused after confirmation, and the stored
    // remark keeps its original text.
    EXPECT_FALSE(save(stale));
    EXPECT_EQ(prompts->last_text(), changed);
    EXPECT_EQ(value(QStringLiteral("select BZ from wxsj where ID=?"), {doc.id}), QStringLiteral("收回货款"));
    EXPECT_EQ(compare_running_figures(resaved, snapshot_running_figures()), QStringList());

    // Deleted on another PC: the draft's save writes neither header nor lines.
    ASSERT_TRUE(unaudit_receipt_payment_record(doc.id));
    ReceiptPayment gone;
    ASSERT_TRUE(load_receipt_payment_record(doc.id, gone));
    // The draft's cg_sfkmx rows and its header are deleted directly, as another computer deleting
    // it would leave things.
    exec(QStringLiteral("delete from cg_sfkmx where DJID=?"), {doc.id});
    exec(QStringLiteral("delete from wxsj where ID=?"), {doc.id});
    const RunningFigures deleted = snapshot_running_figures();
    prompts->shown.clear();
    // A save of the loaded draft must neither recreate the header nor write lines for it.
    EXPECT_FALSE(save(gone));
    EXPECT_EQ(prompts->texts(), QStringList{changed});
    EXPECT_EQ(count(QStringLiteral("select * from wxsj where ID=?"), {doc.id}), 0);
    EXPECT_EQ(count(QStringLiteral("select * from sfkmx where DJID=?"), {doc.id}), 0);
    EXPECT_EQ(ledger_rows(doc.id), QStringList());
    EXPECT_EQ(compare_running_figures(deleted, snapshot_running_figures()), QStringList());
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

TEST_F(ReceiptPaymentTest, a_line_settles_at_most_what_its_document_has_open_when_it_is_written)
{
    const QString sale = audited_document(kSale, 1000, QStringLiteral("XS-1"));
    const QString small = audited_document(kSale, 100, QStringLiteral("XS-2"));
    // Gives each receipt its own number, because documents built before a save would otherwise
    // share one.
    int numbered = 0;
    // The amount is the sum of the lines, so these receipts are never refused for over-allocation.
    // Only the open-amount check can reject them.
    const auto receipt = [&](const QList<SettlementLine>& lines) {
        double amount = 0;
        for (const SettlementLine& l : lines)
            amount += l.settled_now.toDouble();
        ReceiptPayment doc = document(kReceipt, QString::number(amount), QString(), lines);
        doc.number = QStringLiteral("SK-9%1").arg(++numbered);
        return doc;
    };
    // Two windows read the sale open at 1 000; the first saves 600.
    ReceiptPayment first = receipt({line(sale, kSale, QStringLiteral("600"))});
    // Built while the sale is still open at 1 000, then saved after the first has left only 400
    // open.
    ReceiptPayment second = receipt({line(sale, kSale, QStringLiteral("600"))});
    ASSERT_TRUE(save(first));
    const RunningFigures figures = snapshot_running_figures();
    // Row 4 of klb is the receipt kind's counter. No refused case may advance it.
    const QString counter = value(QStringLiteral("select NO from klb where ID=4"));

    struct Case {
        const char* name;
        ReceiptPayment doc;
        QString message;
    };
    const QList<Case> cases = {
        {"read before the other save", second, QStringLiteral("第1行：本次结算超过未结金额！")},
        {"typed above the open amount", receipt({line(small, kSale, QStringLiteral("100")),
                                                 line(sale, kSale, QStringLiteral("400.01"))}),
         QStringLiteral("第2行：本次结算超过未结金额！")},
        {"two rows of one document", receipt({line(sale, kSale, QStringLiteral("300")),
                                              line(sale, kSale, QStringLiteral("100.01"))}),
         QStringLiteral("第2行：本次结算超过未结金额！")},
    };
    // Taken by value because save writes into the document it is given.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        prompts->shown.clear();
        EXPECT_FALSE(save(c.doc));
        EXPECT_EQ(prompts->texts(), QStringList{c.message});
        // A refused save leaves the document without an ID.
        EXPECT_TRUE(c.doc.id.isEmpty());
        EXPECT_EQ(count(QStringLiteral("select * from wxsj where KID=?"), {kReceipt}), 1);
        EXPECT_EQ(value(QStringLiteral("select NO from klb where ID=4")), counter);
        EXPECT_EQ(compare_running_figures(figures, snapshot_running_figures()), QStringList());
    }
    // What is open now goes, to the cent; the sale is then settled once in full.
    ReceiptPayment rest = receipt({line(sale, kSale, QStringLiteral("400"))});
    // Exactly the 400 left open passes, and the sale is then settled to its full 1000.
    ASSERT_TRUE(save(rest)) << prompts->texts().join(QLatin1Char('/')).toStdString();
    EXPECT_DOUBLE_EQ(settled_amount_of_document(sale, kSale), 1000);
    EXPECT_EQ(check_posting_invariants(), QStringList());
    // The checker finds a sale settled beyond its amount.
    exec(QStringLiteral("update sfkmx set JE=JE+1 where DJID=?"), {rest.id});
    // Adding 1 to the row makes 1001 settled against a total of 1000, which the checker reports by
    // document and kind.
    EXPECT_EQ(check_posting_invariants(), QStringList{QStringLiteral("document ID=%1 KID=3: settled 1001 of its 1000")
                                                          .arg(sale)});
}

// ------------------------------------------------------------------ open list and allocation

TEST_F(ReceiptPaymentTest, open_list_shows_what_is_left_open_for_the_partner)
{
    // Partner 3 serves as the other party for the documents that carry a separate settlement
    // partner in JSDWID.
    exec(QStringLiteral("insert into khsj (ID, MC, YE) values (3, '国美服务站', 0)"));
    // Inserted directly with SH '3' and the auditor's name in SHYG. D passes an empty SHYG, which
    // its note calls not audited.
    const auto add = [](const QString& kind, const QString& number, const QString& partner, const QString& settlement,
                        double total, const QString& auditor) {
        exec(QStringLiteral("insert into wxsj (BH, KID, RQ, DWID, JSDWID, HJJE, SHYG, SH) values (?, ?, '2026-03-01', ?, ?, ?, ?, '3')"),
             {number, kind, partner, settlement, total, auditor});
        return QString::number(g_database.last_insert_id());
    };
    // Settlement rows of an unrelated document '90' against the given document.
    const auto settle = [](const QString& id, const QString& kind, double amount) {
        exec(QStringLiteral("insert into sfkmx (DJID, SFKDID, SFKDKID, KID, JE) values ('90', ?, ?, '4', ?)"),
             {id, kind, amount});
    };
    const QString partly = add(kSale, QStringLiteral("A"), QStringLiteral("1"), QString(), 100, QStringLiteral("张三"));
    // A is 100 with 40 settled, so 60 stays open.
    settle(partly, kSale, 40);
    settle(add(kSale, QStringLiteral("B"), QStringLiteral("1"), QString(), 100, QStringLiteral("张三")), kSale, 100);
    // B is settled in full. C has -100 settled against it. Neither is in the expected list.
    settle(add(kSale, QStringLiteral("C"), QStringLiteral("1"), QString(), 100, QStringLiteral("张三")), kSale, -100);
    add(kSale, QStringLiteral("D"), QStringLiteral("1"), QString(), 100, QString());                 // not audited
    add(kPurchase, QStringLiteral("E"), QStringLiteral("1"), QString(), 100, QStringLiteral("张三"));  // other direction
    // F belongs to partner 1 but settles with partner 3, and is not listed. G belongs to partner 3
    // but settles with partner 1, and is listed with its 70.
    add(QStringLiteral("1"), QStringLiteral("F"), QStringLiteral("1"), QStringLiteral("3"), 80, QStringLiteral("张三"));
    add(QStringLiteral("1"), QStringLiteral("G"), QStringLiteral("3"), QStringLiteral("1"), 70, QStringLiteral("张三"));
    // An order the partner settles in a batch: its settlement document carries
    // what is owed on it.
    exec(QStringLiteral("insert into wxsj (ID, KID, BH) values (77, '8', 'JS77')"));
    // K would settle with partner 1, but it is tied by JSBH to the batch settlement document 77
    // and is not listed.
    exec(QStringLiteral("update wxsj set JSBH='77', JSLB='厂家结算' where ID=?"),
         {add(QStringLiteral("1"), QStringLiteral("K"), QString(), QStringLiteral("1"), 30, QStringLiteral("张三"))});
    // A discount row of the document counts as settled.
    const QString discounted = add(kSale, QStringLiteral("H"), QStringLiteral("1"), QString(), 50, QStringLiteral("张三"));
    // A discount posting of 5 on H counts as settled: 50 - 5 = 45.
    post(QStringLiteral("231"), 5, QStringLiteral("2026-03-01"), discounted, kSale);

    bool ok = false;
    // Only A, G and H are listed, with the open amount to two decimals and settled_now left empty.
    const QList<SettlementLine> lines = list_open_documents(load_document_kind(kReceipt), QStringLiteral("1"), &ok);
    ASSERT_TRUE(ok);
    QStringList shown;
    for (const SettlementLine& l : lines)
        shown << l.number + QLatin1Char(':') + l.open;
    EXPECT_EQ(shown, (QStringList{QStringLiteral("A:60.00"), QStringLiteral("G:70.00"), QStringLiteral("H:45.00")}));
    EXPECT_EQ(lines[0].settled_kind_id, kSale);
    EXPECT_TRUE(lines[0].settled_now.isEmpty());
    EXPECT_DOUBLE_EQ(settled_amount_of_document(discounted, kSale), 5);

    // The payment kind lists only E, the purchase.
    const QList<SettlementLine> payable = list_open_documents(load_document_kind(kPayment), QStringLiteral("1"), &ok);
    ASSERT_EQ(payable.size(), 1);
    EXPECT_EQ(payable[0].number, QStringLiteral("E"));
}

TEST_F(ReceiptPaymentTest, allocation_spreads_amount_and_discount_in_order)
{
    // Lines open at 60 and 80. An amount of 100 with a discount of 5 gives 105 to spread.
    QList<SettlementLine> lines(2);
    lines[0].open = QStringLiteral("60.00");
    lines[1].open = QStringLiteral("80.00");
    double remaining = allocate_settlement_amount(lines, 100, 5, true);
    EXPECT_EQ(lines[0].settled_now, QStringLiteral("60.00"));
    EXPECT_EQ(lines[1].settled_now, QStringLiteral("45.00"));
    EXPECT_EQ(available_amount_text(remaining), QStringLiteral("可分配金额： 0.00"));

    lines[0].settled_now = QStringLiteral("60");
    lines[1].settled_now = QStringLiteral("80");
    // With auto allocation off, the typed 60 and 80 stay as typed, and 105 - 140 = -35 is left.
    remaining = allocate_settlement_amount(lines, 100, 5, false);
    EXPECT_EQ(lines[1].settled_now, QStringLiteral("80"));
    EXPECT_EQ(available_amount_text(remaining), QStringLiteral("可分配金额： -35.00"));
}

// ------------------------------------------------------------------ the window

template <typename T>
T* named(QWidget* window, const char16_t* name)
{
    // Looks the child up by object name and records a failure naming any that is missing.
    T* w = window->findChild<T*>(QString::fromUtf16(name));
    EXPECT_TRUE(w) << QString::fromUtf16(name).toStdString();
    return w;
}

QAction* toolbar_action(QWidget* window, const char16_t* toolbar, const char16_t* caption)
{
    // Finds the action by its object name among the named toolbar's children.
    return named<QToolBar>(window, toolbar)->findChild<QAction*>(QString::fromUtf16(caption));
}

QStringList combo_items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

void choose(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // signal is emitted here to act as the user.
    combo->setCurrentIndex(index);
    // Emitted explicitly so that the window reacts as if the user had picked the item.
    emit combo->activated(index);
}

TEST_F(ReceiptPaymentTest, window_lists_partners_by_balance_and_labels_the_amount)
{
    // Partners with balances of 50, -20 and 0.
    exec(QStringLiteral("insert into khsj (ID, MC, YE) values (3, '欠款客户', 50), (4, '预付厂家', -20), (5, '结清客户', 0)"));
    g_receipt_payment_doc_kind = QStringLiteral("4");
    ReceiptPaymentWindow receipt(QStringLiteral("新增"));
    // The receipt window lists only 欠款客户 (balance 50) of these three, and the payment window only
    // 预付厂家 (balance -20). The one at 0 is in neither.
    EXPECT_EQ(combo_items(named<QComboBox>(&receipt, u"组合框_往来单位_收付")), QStringList{QStringLiteral("欠款客户")});
    // Even a single partner is not chosen for the operator.
    EXPECT_EQ(named<QComboBox>(&receipt, u"组合框_往来单位_收付")->currentIndex(), -1);
    EXPECT_EQ(named<QLabel>(&receipt, u"标签8")->text(), QStringLiteral("收款金额"));
    EXPECT_EQ(receipt.windowTitle(), QStringLiteral("收款单"));
    EXPECT_EQ(named<QLabel>(&receipt, u"标签9")->text(), QStringLiteral("可分配金额： 0.00"));
    EXPECT_FALSE(receipt.number_box()->text().isEmpty());
    // The operator's own staff record is the handler until Delete clears it.
    EXPECT_EQ(receipt.handler_combo()->currentText(), QStringLiteral("李四"));
    QTest::keyClick(receipt.handler_combo(), Qt::Key_Delete);
    EXPECT_EQ(receipt.handler_combo()->currentIndex(), -1);

    g_receipt_payment_doc_kind = QStringLiteral("5");
    ReceiptPaymentWindow payment(QStringLiteral("新增"));
    EXPECT_EQ(combo_items(named<QComboBox>(&payment, u"组合框_往来单位_收付")), QStringList{QStringLiteral("预付厂家")});
    EXPECT_EQ(named<QLabel>(&payment, u"标签8")->text(), QStringLiteral("付款金额"));

    // A receipt kind that does not post account amounts is refused.
    exec(QStringLiteral("update klb set SHWL=replace(SHWL, '{核算账户金额:真}', '{核算账户金额:假}') where ID=4"));
    // The kind's SHWL no longer posts account amounts, so the window refuses to open.
    g_receipt_payment_doc_kind = QStringLiteral("4");
    ReceiptPaymentWindow refused(QStringLiteral("新增"));
    EXPECT_TRUE(refused.refused());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("收付类单据，必须核算帐户金额！"));
}

TEST_F(ReceiptPaymentTest, escape_on_a_changed_receipt_asks_whether_to_save)
{
    // Escape on an unchanged window closes it without asking anything.
    g_receipt_payment_doc_kind = QStringLiteral("4");
    auto window = std::make_unique<ReceiptPaymentWindow>(QStringLiteral("新增"));
    window->show();
    // Unchanged: Escape closes without a question.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // Closed with no prompt shown.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(prompts->shown.empty());

    window->show();
    QLineEdit* amount = named<QLineEdit>(window.get(), u"收款金额编辑框");
    type_text(amount, QStringLiteral("100"));
    // An empty answer stands for Cancel: the window stays open and what was typed is kept.
    prompts->answers.push_back({});  // Cancel
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("内容已改变，是否保存？"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(amount->text(), QStringLiteral("100"));
    // Yes with no partner chosen: the save is refused and the window stays.
    prompts->accept();
    // Yes tries to save, which fails because no partner is chosen, so the window stays open.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(amount->text(), QStringLiteral("100"));
    // No drops what was typed.
    prompts->answers.push_back({false, QStringLiteral("No")});
    // No closes the window and writes no receipt.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(count(QStringLiteral("select ID from wxsj where KID='4'")), 0);
}

TEST_F(ReceiptPaymentTest, window_enters_saves_cancels_the_audit_and_saves_the_draft_again)
{
    // A partner name with full-width brackets, so choosing it and printing it are checked on such
    // text.
    exec(QStringLiteral("update khsj set MC='华联电器（东门店）' where ID=1"));
    const QString first = audited_document(kSale, 60, QStringLiteral("XS-1"));
    const QString second = audited_document(kSale, 80, QStringLiteral("XS-2"));
    const RunningFigures before = snapshot_running_figures();

    g_receipt_payment_doc_kind = QStringLiteral("4");
    auto window = std::make_unique<ReceiptPaymentWindow>(QStringLiteral("新增"));
    window->show();
    choose(named<QComboBox>(window.get(), u"组合框_往来单位_收付"), QStringLiteral("华联电器（东门店）"));
    choose(window->account_combo(), QStringLiteral("现金"));
    DataGrid* grid = named<DataGrid>(window.get(), u"高级表格1");
    // Sales of 60 and 80 for the partner fill two data rows in the grid.
    ASSERT_EQ(grid->rowCount(), 3);
    // Column 5 holds the open amount and column 6 the amount settled now. Only column 6 can be
    // edited.
    EXPECT_EQ(grid->cell_text(1, 5), QStringLiteral("60.00"));
    EXPECT_TRUE(grid->is_read_only(1, 4));
    EXPECT_FALSE(grid->is_read_only(1, 6));
    type_text(named<QLineEdit>(window.get(), u"收款金额编辑框"), QStringLiteral("100"));
    type_text(named<QLineEdit>(window.get(), u"优惠编辑框"), QStringLiteral("5"));
    // Typing 100 and 5 allocates 60 and 45, as in the allocation test.
    EXPECT_EQ(grid->cell_text(1, 6), QStringLiteral("60.00"));
    EXPECT_EQ(grid->cell_text(2, 6), QStringLiteral("45.00"));
    QLabel* available = named<QLabel>(window.get(), u"标签9");
    EXPECT_EQ(available->text(), QStringLiteral("可分配金额： 0.00"));

    // Typed by hand with "自动分配" off: too much is shown and refused.
    named<QCheckBox>(window.get(), u"选择框1")->click();
    // The cell is set directly and cellChanged is emitted by hand, since set_cell_text is not a
    // user edit.
    grid->set_cell_text(2, 6, QStringLiteral("80"));
    emit grid->cellChanged(2, 6);
    EXPECT_EQ(available->text(), QStringLiteral("可分配金额： -35.00"));
    // With auto allocation off, 60 + 80 exceeds the 105 allocatable, so the save is refused and no
    // receipt is written.
    toolbar_action(window.get(), u"工具条_收付1", u"保存")->trigger();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("本次结算金额超过了可分配的总金额！"));
    EXPECT_EQ(count(QStringLiteral("select ID from wxsj where KID='4'")), 0);
    // After the refusal the cover over the window is hidden again.
    EXPECT_TRUE(window->cover()->isHidden());

    grid->set_cell_text(2, 6, QStringLiteral("45"));
    emit grid->cellChanged(2, 6);
    type_text(window->remark_box(), QStringLiteral("收回两张销售单"));
    toolbar_action(window.get(), u"工具条_收付1", u"保存")->trigger();
    // The successful save accepts the dialog and assigns a document ID.
    EXPECT_EQ(window->result(), QDialog::Accepted);
    const QString id = window->document_id();
    ASSERT_FALSE(id.isEmpty());
    // 60 + 80 - 105 = 35.
    EXPECT_DOUBLE_EQ(balance().toDouble(), 35);
    const QStringList posted = ledger_rows(id);
    const QStringList settled = settlement_rows(QStringLiteral("sfkmx"), id);
    EXPECT_EQ(settled.size(), 2);

    // Printed through the kind's template: the partner and the amount on the page.
    g_receipt_payment_doc_id = id;
    // Opening an existing document in 修改 mode reads the document ID from g_receipt_payment_doc_id.
    window = std::make_unique<ReceiptPaymentWindow>(QStringLiteral("修改"));
    QStringList printed;
    QDir().mkpath(home_path(QStringLiteral("RePort")));
    const QString pdf = home_path(QStringLiteral("收款单.pdf"));
    // The preview handler collects every non-empty cell of the filled template and renders it to a
    // PDF.
    set_print_preview_handler([&](TemplateTable& table) {
        for (int r = 1; r <= table.row_count(); ++r)
            for (int c = 1; c <= table.column_count(); ++c)
                if (!table.text(r, c).isEmpty())
                    printed << table.text(r, c);
        EXPECT_TRUE(render_template_pdf(table, pdf));
    });
    ASSERT_GE(window->template_combo()->currentIndex(), 0);
    toolbar_action(window.get(), u"工具条_收付1", u"打印")->trigger();
    // Cleared so later tests print without this handler.
    set_print_preview_handler({});
    EXPECT_TRUE(printed.contains(QStringLiteral("华联电器（东门店）"))) << printed.join(QLatin1Char('/')).toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("收回两张销售单"))) << printed.join(QLatin1Char('/')).toStdString();
    EXPECT_GT(QFileInfo(pdf).size(), 0);

    // Reopened: audited, read-only, grey.
    g_receipt_payment_doc_id = id;
    // Reopened fresh, so what is checked is the state read from the database.
    window = std::make_unique<ReceiptPaymentWindow>(QStringLiteral("修改"));
    grid = named<DataGrid>(window.get(), u"高级表格1");
    EXPECT_EQ(window->state(), QStringLiteral("3"));
    EXPECT_EQ(window->stamp()->text(), QStringLiteral("审核"));
    EXPECT_FALSE(window->amount_box()->isEnabled());
    EXPECT_EQ(window->discount_box()->text(), QStringLiteral("5.00"));
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->cell_text(2, 6), QStringLiteral("45.00"));
    EXPECT_TRUE(grid->is_read_only(2, 6));
    // Rows of an audited document are drawn in grey.
    EXPECT_EQ(grid->cell_foreground(1, 1), QColor(128, 128, 128));
    EXPECT_EQ(window->partner_combo()->currentText(), QStringLiteral("华联电器（东门店）"));

    // Cancel the audit: the open documents come back with what this document settled.
    prompts->shown.clear();
    prompts->accept();
    // Cancelling from the window asks to confirm, naming the auditor.
    window->unaudit_receipt_payment();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("单据已经由【张三】审核过 ，确定取消审核吗？")});
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("<草稿单>")));
    EXPECT_TRUE(window->amount_box()->isEnabled());
    // The running figures are back to where they were before anything was received.
    EXPECT_EQ(compare_running_figures(before, snapshot_running_figures()), QStringList());
    ASSERT_EQ(grid->rowCount(), 3);
    // The open amount is back to 60, with this draft's own 60 and 45 shown again and editable.
    EXPECT_EQ(grid->cell_text(1, 5), QStringLiteral("60.00"));
    EXPECT_EQ(grid->cell_text(1, 6), QStringLiteral("60.00"));
    EXPECT_EQ(grid->cell_text(2, 6), QStringLiteral("45.00"));
    EXPECT_FALSE(grid->is_read_only(2, 6));
    EXPECT_EQ(window->discount_box()->text(), QStringLiteral("5.00"));

    // "审核单据" saves the unchanged draft: the same postings as before.
    toolbar_action(window.get(), u"工具条_收付1", u"审核")->trigger();
    // The 审核 action saves the unchanged draft, and the postings and settlement rows match the
    // first save.
    EXPECT_EQ(ledger_rows(id), posted);
    EXPECT_EQ(settlement_rows(QStringLiteral("sfkmx"), id), settled);
    EXPECT_DOUBLE_EQ(balance().toDouble(), 35);
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

TEST_F(ReceiptPaymentTest, window_navigation_delete_key_and_a_payment_shown_positive)
{
    // A purchase of 100, with an audited payment of 60 and a draft of 10 against it.
    const QString purchase = audited_document(kPurchase, 100, QStringLiteral("JH-1"));
    ReceiptPayment audited = document(kPayment, QStringLiteral("60"), QString(), {line(purchase, kPurchase, QStringLiteral("60"))});
    ASSERT_TRUE(save(audited));
    ReceiptPayment draft = document(kPayment, QStringLiteral("10"), QString(), {line(purchase, kPurchase, QStringLiteral("10"))});
    ASSERT_TRUE(save(draft));
    ASSERT_TRUE(unaudit_receipt_payment_record(draft.id));
    // The draft's stored row is -10: payment amounts are kept negative.
    EXPECT_EQ(settlement_rows(QStringLiteral("cg_sfkmx"), draft.id).value(0).section(QLatin1Char('|'), 2, 2),
              QStringLiteral("-10"));

    g_receipt_payment_doc_kind = QStringLiteral("5");
    g_receipt_payment_doc_id = audited.id;
    ReceiptPaymentWindow window(QStringLiteral("修改"));
    DataGrid* grid = window.grid();
    // The window shows the same amount as positive: 60.00.
    EXPECT_EQ(grid->cell_text(1, 6), QStringLiteral("60.00"));
    EXPECT_FALSE(window.partner_combo()->isEnabled());

    prompts->shown.clear();
    // Already at the first document: the prompt is shown and the window stays on it.
    toolbar_action(&window, u"工具条_收付", u"上一张")->trigger();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("无记录了！")});
    EXPECT_EQ(window.document_id(), audited.id);

    toolbar_action(&window, u"工具条_收付", u"下一张")->trigger();
    // The draft is editable, including its partner.
    EXPECT_EQ(window.document_id(), draft.id);
    EXPECT_TRUE(window.partner_combo()->isEnabled());
    EXPECT_FALSE(grid->is_read_only(1, 6));
    EXPECT_EQ(grid->cell_text(1, 6), QStringLiteral("10.00"));
    // Open is 100 - 60 = 40. The audited payment counts, but the draft's own 10 does not.
    EXPECT_EQ(grid->cell_text(1, 5), QStringLiteral("40.00"));

    prompts->shown.clear();
    toolbar_action(&window, u"工具条_收付", u"下一张")->trigger();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("无记录了！")});
    EXPECT_EQ(window.document_id(), draft.id);

    // Delete blanks the row, which then settles nothing.
    grid->setCurrentCell(1, 6);
    // Delete on the settled-now cell blanks the row's key column 7 while keeping its row number.
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(grid->cell_text(1, 7), QString());
    EXPECT_EQ(grid->cell_text(1, 0), QStringLiteral("1"));
    // With the row blank nothing is settled, so all 10 of the amount is available again.
    EXPECT_EQ(window.available_label()->text(), QStringLiteral("可分配金额： 10.00"));
}

} // namespace
