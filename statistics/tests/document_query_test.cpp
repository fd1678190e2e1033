/*
 * Tests of the document query: how a filter becomes a WHERE condition, how pages and totals are
 * read, how a SlicedCount counts a period slice by slice over the IDs, and how the query's delete
 * and cancel-audit check rights, settlement holds and follow-up operations before undoing what
 * each document wrote. Each test builds a condition with build_document_query, then reads it
 * through fill_document_query, either plainly or with a SlicedCount that may need several calls
 * before the page comes back counted. Delete and cancel-audit go through the routines that
 * register_all_document_routines installs in SetUp. They are judged by the rows, balances and
 * running figures left afterwards, compared with dump(), snapshots or posting invariants taken
 * before. QueryRoads adds helpers that read balances and count, table by table, the rows a
 * document wrote.
 */
#include "posting_fixture.h"

#include "app_frame/session.h"
#include "app_frame/tests/support/shop/new_repair_order.h"
#include "documents/audit.h"
#include "documents/document_routines.h"
#include "documents/posting_invariants.h"
#include "documents/settlement_hold.h"
#include "finance/batch_settlement_store.h"
#include "finance/multi_select_condition.h"
#include "finance/transfer_voucher.h"
#include "repair_intake/repair_order_save.h"
#include "statistics/all_document_routines.h"
#include "statistics/document_query.h"
#include "storage/database.h"
#include "storage/sliced_count.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QTest>

#include <sqlite3.h>

namespace {

// Adds to the posting fixture the query's rights, a dqpp record 7 that the page, combo and
// repair-order tests name, and the routine table that the delete and cancel-audit paths look up.
class DocumentQuery : public PostingTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base setup ends SetUp here, so no test body runs on a half-built
        // database.
        PostingTest::SetUp();
        if (HasFatalFailure())
            return;
        // These two boxes are the base that every later rights string keeps; tests that narrow
        // rights replace the whole string and add boxes after it.
        g_operator_rights = QStringLiteral("#899103=1#899104=1#");
        exec(QStringLiteral("insert into dqpp (ID, MC) values (7, '华联电器')"));
        // As the program does at start: every family's cancel-audit and delete.
        register_all_document_routines();
    }
    // Audits the document for the partner with nothing settled now, in a
    // transaction of its own.
    static void audit(const QString& document, const QString& due)
    {
        // ASSERT in a void helper returns only from the helper, so a failed begin, audit or commit
        // is reported but the calling test goes on.
        ASSERT_TRUE(g_database.begin_transaction());
        // Due amount as given, nothing settled now ("0"), and the last two request fields left
        // empty.
        ASSERT_TRUE(audit_document(audit_request(document, due, QStringLiteral("0"), QString(), QString())));
        ASSERT_TRUE(g_database.commit_transaction());
    }
    // A condition that fails to build turns into the text "<failed>", which is then used as SQL,
    // so the failure shows up as a wrong count or a query error instead of passing silently.
    static QString condition(const DocumentQueryFilter& f) { return build_document_query(f).value_or(QStringLiteral("<failed>")); }
    static int found(const DocumentQueryFilter& f)
    {
        // Offset 0 and page size 500 hold every row these tests make, so total is the count of the
        // whole condition.
        return fill_document_query(0, 500, condition(f)).total;
    }
    // From 1 to 5 March 2026; sale() dates its documents kDate unless told otherwise, and the
    // tests expect them inside this span.
    static DocumentQueryFilter march()
    {
        DocumentQueryFilter f;
        f.from_date = QStringLiteral("2026-03-01");
        f.to_date = QStringLiteral("2026-03-05");
        return f;
    }
    // Each sale totals 100 with 60 settled: three of them give the 300 and 180 totals checked in
    // the page test.
    QString sale(const QString& sh, const QString& rq = kDate, const QString& partner = kPartner)
    {
        const QString id = add_document(kSale, QStringLiteral("100"), QStringLiteral("60"), partner);
        // Only SH, RQ and BY2 change after add_document; BY2 'F' is set on every document these
        // query tests insert.
        exec(QStringLiteral("update wxsj set SH=?, RQ=?, BY2='F' where ID=?"), {sh, rq, id});
        return id;
    }
};

// The same rows, text for text, in the same order.
void expect_same_rows(const DocumentQueryPage& page, const DocumentQueryPage& plain)
{
    // Compares the sizes first, so the loop below never reads past the shorter page.
    ASSERT_EQ(page.rows.size(), plain.rows.size());
    for (qsizetype r = 0; r < page.rows.size(); ++r)
        EXPECT_EQ(page.rows[r].texts, plain.rows[r].texts) << r;
}

// Four sales with audit states 3, 1, 2 and empty. The counts below show that index 1 keeps only SH
// 3 and index 2 keeps the other three, the empty one included.
TEST_F(DocumentQuery, audit_state_and_end_of_day_and_collapsed_panel)
{
    // Dated 23:59 on the to-date: it is still counted, so the last day counts up to its end.
    sale(QStringLiteral("3"), QStringLiteral("2026-03-05 23:59"));
    sale(QStringLiteral("1"));
    sale(QStringLiteral("2"));
    sale(QString());
    DocumentQueryFilter f = march();
    EXPECT_EQ(found(f), 4);
    // With the panel collapsed (expanded false) the audit index is ignored, so all four are still
    // found.
    f.audit_index = 1;
    EXPECT_EQ(found(f), 4) << "collapsed panel ignores the audit field";
    f.expanded = true;
    EXPECT_EQ(found(f), 1);
    f.audit_index = 2;
    EXPECT_EQ(found(f), 3) << "unaudited is every state but audited, an empty one too";
    f.audit_index = 0;
    // A typed % or quote is matched literally; the quote must not break the statement, and neither
    // value matches any number.
    f.number = QStringLiteral("%");
    EXPECT_EQ(found(f), 0) << "a typed % is a character, not a wildcard";
    f.number = QStringLiteral("D0'");
    EXPECT_EQ(found(f), 0);
}

// A warranty order settled in a batch settlement and then un-audited there is back at SH 1 and is
// listed as unaudited.
TEST_F(DocumentQuery, an_order_of_a_cancel_audited_settlement_is_found_unaudited)
{
    g_operator_id = kStaff;
    exec(QStringLiteral("update khsj set DWLX='厂家结算', XS='' where ID=1"));
    ASSERT_TRUE(store_fee_switch(SettlementFee::Inspection, true));
    // An inspection fee of 40, audited (SH 2), 保内, with empty settlement fields, so that the
    // settlement can take it.
    exec(QStringLiteral("insert into wxsj (KID, BH, RQ, KHXM, WGRQ, JCF, HJJE, SH, BX, JSBH, JSLB, JSDWID) "
                        "values ('1', 'WX-1', ?, '王五', ?, 40, 40, '2', '保内', '', '', '')"),
         {kDate, kDate});
    const QString order = value(QStringLiteral("select max(ID) from wxsj"));
    BatchSettlement s;
    s.kind_id = QStringLiteral("8");
    s.number = QStringLiteral("JS-0001");
    s.date = kDate;
    s.party_id = kPartner;
    s.handler_id = kStaff;
    s.total = QStringLiteral("40");
    s.settled_now = QStringLiteral("0");
    s.order_ids = {order};
    // The second argument true saves the settlement audited.
    ASSERT_TRUE(save_batch_settlement(s, true)) << prompts->texts().join('|').toStdString();
    // Answers yes to the confirmation that the cancel-audit asks.
    prompts->accept();
    ASSERT_TRUE(unaudit_batch_settlement(s.id)) << prompts->texts().join('|').toStdString();
    // The order is back in the state its own cancel-audit leaves.
    EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {order}), QStringLiteral("1"));

    DocumentQueryFilter f = march();
    f.expanded = true;
    // Kind 1 is the repair order kind, as the delete calls with "1" on repair orders show
    // throughout.
    f.kind_id = QStringLiteral("1");
    f.audit_index = 2;
    EXPECT_EQ(found(f), 1);
    f.audit_index = 1;
    EXPECT_EQ(found(f), 0);
}

// The party filter matches DWID only together with the kinds whose SHWL names the chosen party
// kind; once no kind names that party kind, DWID alone decides.
TEST_F(DocumentQuery, counterparty_narrows_to_kinds_of_its_party_kind)
{
    sale(QStringLiteral("2"));
    // A staff-loan document (party kind 3) with the same DWID.
    const QString loan = add_document(kStaffLoan, QString(), QString(), kPartner);
    Q_UNUSED(loan);
    DocumentQueryFilter f = march();
    f.party_id = kPartner;
    f.party_kind = QueryPartyKind::Partner;
    EXPECT_EQ(found(f), 1);
    f.party_kind = QueryPartyKind::Staff;
    EXPECT_EQ(found(f), 1);
    // Rewrites every kind's SHWL so that none names party kind 3 any more; the condition then
    // carries no KID test and finds both documents by DWID.
    exec(QStringLiteral("update klb set SHWL = replace(SHWL, '{往来单位:3}', '{往来单位:1}')"));
    // No kind names party kind 3 any more: DWID alone.
    EXPECT_EQ(condition(f).contains(QStringLiteral("KID")), false);
    EXPECT_EQ(found(f), 2);
}

TEST_F(DocumentQuery, page_text_buttons_and_totals)
{
    for (int i = 0; i < 3; ++i)
        sale(QStringLiteral("2"));
    const QString c = condition(march());
    // The first argument is a row offset and the second the page size.
    DocumentQueryPage page = fill_document_query(0, 3, c);
    // The page text gives the total, the page number out of the page count, and the page size.
    EXPECT_EQ(page.page_text, QStringLiteral("共计： 3条  第 1/1页   每页显示： 3"));
    EXPECT_FALSE(page.previous_enabled);
    EXPECT_FALSE(page.next_enabled);
    EXPECT_DOUBLE_EQ(page.amount_total, 300);
    EXPECT_DOUBLE_EQ(page.settled_total, 180);
    ASSERT_EQ(page.rows.size(), 3);
    EXPECT_EQ(page.rows[0].texts[3], QStringLiteral("华联电器"));
    // Column 10 is expected to end in "|902".
    EXPECT_TRUE(page.rows[0].texts[10].endsWith(QStringLiteral("|902")));
    // Offset 2 with 2 rows a page: 3 rows make 2 pages, and row offset 2 falls on page 2, which
    // holds the one remaining row.
    page = fill_document_query(2, 2, c);
    EXPECT_EQ(page.page_text, QStringLiteral("共计： 3条  第 2/2页   每页显示： 2"));
    EXPECT_TRUE(page.previous_enabled);
    EXPECT_FALSE(page.next_enabled);
    EXPECT_EQ(page.rows.size(), 1);
    // 3 rows at 3 a page is one page, not two: the page count must not round up an exact fit.
    EXPECT_EQ(fill_document_query(0, 3, c).page_text, QStringLiteral("共计： 3条  第 1/1页   每页显示： 3"))
        << "exactly one full page";
}

// Counted in slices over the IDs of the period's dates, read a week of them
// at a time: a period whose documents lie out of date order in the IDs (its
// least ID dated in its last week, its largest on its first day) counts and
// lists them all, as the plain count and page do, whatever its length.
TEST_F(DocumentQuery, a_period_counted_in_slices_holds_its_documents_out_of_date_order)
{
    // Documents 5000 to 5040. ID 5000 is dated 20 Feb 10:00 and 5040 is dated 1 Feb, so the least
    // ID carries a late date and the largest the first day. IDs 5001 to 5009 are in January, and
    // the rest are dated 2 + i % 18 in February: for example i = 10 gives 2027-02-12 and i = 18
    // gives 2027-02-02.
    exec(QStringLiteral(
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 40) "
        "insert into wxsj (ID, KID, BH, RQ, BY2) select 5000 + i, '902', 'Q' || i, case "
        "when i = 0 then '2027-02-20 10:00' when i < 10 then '2027-01-15' when i = 37 then '2027-02-20 23:30' "
        "when i = 38 then '2027-02-21' when i = 39 then '2027-01-31 23:59' when i = 40 then '2027-02-01' "
        "else '2027-02-' || printf('%02d', 2 + i % 18) end, 'F' from n"));
    // A width of 5 forces several slices over 41 IDs; the guard puts width 0 back even when an
    // assertion ends the test early.
    SlicedCount::set_slice_width(5);
    const auto reset = qScopeGuard([] { SlicedCount::set_slice_width(0); });
    const struct {
        const char* from;
        const char* to;
    } periods[] = {{"2027-02-01", "2027-02-20"}, {"2027-02-20", "2027-02-20"}, {"2027-02-01", "2027-02-08"},
                   {"2027-01-01", "2027-12-31"}, {"2027-03-01", "2027-03-31"}};
    for (const auto& period : periods) {
        SCOPED_TRACE(std::string(period.from) + ".." + period.to);
        DocumentQueryFilter f;
        f.from_date = QString::fromLatin1(period.from);
        f.to_date = QString::fromLatin1(period.to);
        const QString c = condition(f);
        const DocumentQueryPage plain = fill_document_query(0, 500, c);
        SlicedCount counter(g_database);
        // The first call with a counter starts the sliced count; read_to_end then drives it to
        // completion.
        fill_document_query(0, 500, c, &counter);
        ASSERT_TRUE(counter.read_to_end());
        // The sliced count must equal a plain count(*) over the same condition.
        EXPECT_EQ(counter.count(), query_text(QStringLiteral("select count(*) from wxsj where ") + c).toLongLong());
        // The page is read in pieces within the count's slices, on in later
        // turns where a turn's time runs out first (a loaded machine).
        DocumentQueryPage page;
        // Polls for up to 60 seconds until a call returns the page marked counted, because each
        // call may do only part of the reading.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                page = fill_document_query(0, 500, c, &counter);
                return page.counted;
            },
            60000));
        EXPECT_EQ(page.total, plain.total);
        expect_same_rows(page, plain);
    }
}

// Counted without the dates where no document of the kind dated outside
// the period lies between (by ID): documents dated before it, after it and
// not dated at all, each among the period's own by ID, of the kind or of
// another, the period's first and last days. Every count and page, at every
// slice width (so that each of them falls at a slice's edge), is the plain
// one.
TEST_F(DocumentQuery, documents_dated_outside_the_period_among_its_own_are_left_out_at_every_slice_edge)
{
    // Documents 6000 to 6040, most of them dated within January to March 2027 by 1 + i % 3 and 1 +
    // i % 27 (for example i = 5 gives 2027-03-06). Among them lie one undated document, documents
    // dated before or after the period, one of kind 903, and ones on the periods' first and last
    // days.
    exec(QStringLiteral(
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 40) "
        "insert into wxsj (ID, KID, BH, RQ, BY2) select 6000 + i, case when i = 22 then '903' else '902' end, "
        "'E' || i, case when i = 0 then '2026-12-31 23:59' when i = 11 then '2027-04-01' "
        "when i = 3 then null when i = 17 then '2027-01-01' when i = 22 then '2026-06-01' "
        "when i = 29 then '2027-03-31 23:59' when i = 33 then '2026-12-01' when i = 35 then '2027-06-01' "
        "when i = 40 then '2027-05-02' "
        "else '2027-0' || (1 + i % 3) || '-' || printf('%02d', 1 + i % 27) end, 'F' from n"));
    // The guard resets the width after the loop, since each pass below sets a new one.
    const auto reset = qScopeGuard([] { SlicedCount::set_slice_width(0); });
    const struct {
        const char* kind;
        const char* from;
        const char* to;
    } periods[] = {{"902", "2027-01-01", "2027-03-31"}, {"902", "2026-12-01", "2027-04-30"},
                   {"902", "2026-12-31", "2027-05-02"}, {"902", "2027-02-01", "2027-03-31"},
                   {"903", "2026-01-01", "2026-12-31"}, {"", "2027-01-01", "2027-03-31"},
                   {"", "2000-01-01", "2030-12-31"}};
    // Widths from 1 to 1000 put each out-of-period document at the edge of a slice for at least
    // one width, and with 1000 everything falls in a single slice.
    for (const auto& period : periods)
        for (const qint64 width : {1, 2, 3, 5, 7, 1000}) {
            SCOPED_TRACE(std::string(period.kind) + " " + period.from + ".." + period.to + " width "
                         + std::to_string(width));
            SlicedCount::set_slice_width(width);
            DocumentQueryFilter f;
            f.kind_id = QString::fromLatin1(period.kind);
            f.from_date = QString::fromLatin1(period.from);
            f.to_date = QString::fromLatin1(period.to);
            const QString c = condition(f);
            const DocumentQueryPage plain = fill_document_query(0, 500, c);
            g_database.forget_counts();
            SlicedCount counter(g_database);
            fill_document_query(0, 500, c, &counter);
            ASSERT_TRUE(counter.read_to_end());
            EXPECT_EQ(counter.count(), query_text(QStringLiteral("select count(*) from wxsj where ") + c).toLongLong());
            // Once read_to_end has finished, a single call must return the counted page with the
            // plain total and rows.
            const DocumentQueryPage page = fill_document_query(0, 500, c, &counter);
            EXPECT_TRUE(page.counted);
            EXPECT_EQ(page.total, plain.total);
            expect_same_rows(page, plain);
            // A page further on, its place found through the slices.
            const DocumentQueryPage later = fill_document_query(7, 5, c, &counter);
            const DocumentQueryPage plain_later = fill_document_query(7, 5, c);
            expect_same_rows(later, plain_later);
        }
}

// A period that holds every document of the kind is counted through the
// kind's index, never reading the documents for their dates: the pages of a
// thousand wide documents are not looked at.
TEST_F(DocumentQuery, a_period_holding_every_document_of_its_kind_counts_without_reading_the_documents)
{
    // 1000 documents of kind 902, each with a 1500-character BZ, so that their rows fill many
    // database pages; every date lies inside the period that follows.
    exec(QStringLiteral(
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 999) "
        "insert into wxsj (KID, BH, RQ, BZ, BY2) select '902', 'W' || i, '2027-0' || (1 + i % 9) || '-15', "
        "printf('%.1500c', 'x'), 'F' from n"));
    DocumentQueryFilter f;
    f.kind_id = QStringLiteral("902");
    f.from_date = QStringLiteral("2000-01-01");
    f.to_date = QStringLiteral("2030-12-31");
    const QString c = condition(f);
    g_database.forget_counts();
    SlicedCount counter(g_database);
    int hits = 0, misses = 0, highest = 0;
    // The last argument 1 resets SQLite's cache hit and miss counters, so the reads with 0
    // afterwards count only the work of this sliced count.
    sqlite3_db_status(g_database.handle(), SQLITE_DBSTATUS_CACHE_HIT, &hits, &highest, 1);
    sqlite3_db_status(g_database.handle(), SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 1);
    // A page of one row keeps the page read itself small, so the counters mostly measure the
    // count.
    fill_document_query(0, 1, c, &counter);
    ASSERT_TRUE(counter.read_to_end());
    sqlite3_db_status(g_database.handle(), SQLITE_DBSTATUS_CACHE_HIT, &hits, &highest, 0);
    sqlite3_db_status(g_database.handle(), SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
    EXPECT_EQ(counter.count(), 1000);
    // Reading the documents for their dates looks at every page of them (some
    // five hundred).
    EXPECT_LT(hits + misses, 200);
}

TEST_F(DocumentQuery, deleting_an_audited_sale_reverses_stock_and_postings)
{
    // A part costing 10 with 5 in stock; the sale of 2 at 40 totals 80 and is audited with 80 due.
    const QString part = add_part(QStringLiteral("10"));
    set_opening_stock(part, kWarehouse, QStringLiteral("5"), QStringLiteral("10"));
    const QString doc = add_document(kSale, QStringLiteral("80"), QStringLiteral("0"));
    ASSERT_TRUE(save_line(doc, kSale, part, QStringLiteral("2"), QStringLiteral("40")));
    audit(doc, QStringLiteral("80"));
    // A wxyg row added by hand, so the test also checks that the delete clears it.
    exec(QStringLiteral("insert into wxyg (DJID, YGID) values (?, '2')"), {doc});
    prompts->accept();
    EXPECT_TRUE(delete_document_from_query(doc, QString::number(kSale)));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("数据已删除！"));
    EXPECT_EQ(number(QStringLiteral("select count(*) from wxsj where ID=?"), {doc}), 0);
    EXPECT_EQ(number(QStringLiteral("select count(*) from wxmx where DJID=?"), {doc}), 0);
    EXPECT_EQ(number(QStringLiteral("select count(*) from djfygl where DJID=?"), {doc}), 0);
    EXPECT_EQ(number(QStringLiteral("select count(*) from wxyg where DJID=?"), {doc}), 0);
    // Stock back to the opening 5 at 10, total 50, and the partner balance back to 0.
    EXPECT_EQ(stock_text(part), QStringLiteral("5.00 / 10 / 50.00"));
    EXPECT_DOUBLE_EQ(partner_balance(), 0);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(DocumentQuery, deleting_a_salary_document_removes_lines_and_ledger_rows)
{
    // Kind 39 is given an SHWL naming 往来业务类别 6401; the document's salary line and its ledger pair
    // of -3000 and 3000 are what the delete must clear.
    exec(QStringLiteral("insert or replace into klb (ID, MC, SHWL) values (39, '工资单', '{往来业务类别:6401}')"));
    exec(QStringLiteral("insert into wxsj (ID, BH, KID, RQ, SH, HJJE) values (500, '202603', '39', '2026-03-31', '~202603~', 3000)"));
    exec(QStringLiteral("insert into gzmx (YF, YGID, DJID, HJ) values ('202603', '2', '500', '3000')"));
    exec(QStringLiteral("insert into djfygl (DJID, ZHID, JE) values ('500', '1', -3000), ('500', '257', 3000)"));
    prompts->accept();
    EXPECT_TRUE(delete_document_from_query(QStringLiteral("500"), QStringLiteral("39")));
    EXPECT_EQ(number(QStringLiteral("select count(*) from gzmx")), 0);
    EXPECT_EQ(number(QStringLiteral("select count(*) from djfygl where DJID='500'")), 0);
    EXPECT_EQ(number(QStringLiteral("select count(*) from wxsj where ID=500")), 0);
    // The delete leaves a czjl log entry naming the kind and the number.
    EXPECT_TRUE(value(QStringLiteral("select ifnull(MC,'') || '|' || ifnull(SZ,'') from czjl order by ID desc")).contains(QStringLiteral("删除【工资单】单据：单号{202603}")));
}

TEST_F(DocumentQuery, a_repair_order_keeps_its_fee_rows_through_an_unaudit_and_loses_them_when_deleted)
{
    // Saved with one fee of 30 on a subject shared by every brand, then audited.
    exec(QStringLiteral("insert into kjkm (ID, MC, QC) values (501, '上门费', '<共用品牌会计科目>')"));
    // An order of kind 1 with a 30 fee, audited by the helper below, after which the partner owes
    // 30.
    exec(QStringLiteral("insert into wxsj (ID, BH, KID, RQ, PPID, JSDWID, JCF, HJJE, BCJS, SH, BY2)"
                        " values (600, 'WX600', '1', ?, '7', ?, 30, 30, 0, '2', 'F')"),
         {kDate, kPartner});
    exec(QStringLiteral("insert into djfygl (DJID, KID, ZHID, DWID, RQ, JE) values ('600', '1', '501', '7', ?, 30)"),
         {kDate});
    audit(QStringLiteral("600"), QStringLiteral("30"));
    EXPECT_DOUBLE_EQ(partner_balance(), 30);

    prompts->accept();
    // The cancel-audit keeps the order's fee row (501:30) and brings the partner balance back to
    // 0; only the delete removes the row.
    EXPECT_TRUE(unaudit_document_from_query(QStringLiteral("600")));
    EXPECT_EQ(value(QStringLiteral("select group_concat(ZHID || ':' || JE) from djfygl where DJID='600'")),
              QStringLiteral("501:30"));
    EXPECT_DOUBLE_EQ(partner_balance(), 0);
    EXPECT_EQ(value(QStringLiteral("select SZ from czjl order by ID desc")), QStringLiteral("反审核单据：单号{WX600}"));
    EXPECT_INVARIANTS_HOLD();

    prompts->accept();
    EXPECT_TRUE(delete_document_from_query(QStringLiteral("600"), QStringLiteral("1")));
    EXPECT_EQ(number(QStringLiteral("select count(*) from djfygl where DJID='600'")), 0);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(DocumentQuery, a_repair_order_a_batch_settlement_holds_is_neither_unaudited_nor_deleted)
{
    // Document 700 exists, so a JSBH of "700" names a stored settlement, while "999" names none.
    exec(QStringLiteral("insert into wxsj (ID, BH, KID, RQ, SH, BY2, HJJE) values (700, 'JS700', '8', ?, '3', 'F', 200)"),
         {kDate});
    // Held while JSBH names a stored settlement, whatever the mark says; a mark
    // alone, or a JSBH naming nothing, holds nothing.
    const struct {
        const char* jsbh;
        const char* jslb;
        bool held;
    } holds[] = {{"700", "厂家结算", true}, {"700", "", true}, {"", "厂家结算", false}, {"999", "厂家结算", false}};
    // Order IDs start at 601 and go up by one per case.
    int order = 600;
    for (const auto& hold : holds) {
        SCOPED_TRACE(hold.jsbh + std::string("/") + hold.jslb);
        const QString id = QString::number(++order);
        exec(QStringLiteral("insert into wxsj (ID, BH, KID, RQ, JSDWID, HJJE, BCJS, SH, BY2, JSBH, JSLB)"
                            " values (?, ?, '1', ?, ?, 200, 0, '2', 'F', ?, ?)"),
             {id, QStringLiteral("WX") + id, kDate, kPartner, QLatin1String(hold.jsbh), QString::fromUtf8(hold.jslb)});
        audit(id, QStringLiteral("200"));
        // The hold follows JSBH alone: "700" holds with or without the 厂家结算 mark, and the mark
        // with an empty or dangling JSBH holds nothing.
        EXPECT_EQ(order_held_by_settlement(id), std::optional<bool>(hold.held));
        const QString before = dump();
        prompts->shown.clear();
        if (hold.held) {
            EXPECT_FALSE(unaudit_document_from_query(id));
            EXPECT_FALSE(delete_document_from_query(id, QStringLiteral("1")));
            // Cancel-audit is refused first and delete second, each with its own message, and
            // dump() shows that neither wrote anything.
            EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("此单批量结算，不能取消审核！"),
                                                     QStringLiteral("此单已进入批量结算，不能删除！")}));
            EXPECT_EQ(dump(), before);
        } else {
            // An unheld order goes through the normal cancel-audit once the confirmation is
            // answered yes.
            prompts->accept();
            EXPECT_TRUE(unaudit_document_from_query(id)) << prompts->texts().join('|').toStdString();
        }
    }
}

TEST_F(DocumentQuery, a_failed_step_leaves_everything_as_before)
{
    const QString part = add_part(QStringLiteral("10"));
    set_opening_stock(part, kWarehouse, QStringLiteral("5"), QStringLiteral("10"));
    const QString doc = add_document(kSale, QStringLiteral("80"), QStringLiteral("0"));
    ASSERT_TRUE(save_line(doc, kSale, part, QStringLiteral("2"), QStringLiteral("40")));
    const QString before = dump();
    // A trigger aborts any delete of a wxsj row, so the query's delete fails at the header.
    exec(QStringLiteral("create trigger no_delete before delete on wxsj begin select raise(abort, 'refused'); end"));
    prompts->accept();
    EXPECT_FALSE(delete_document_from_query(doc, QString::number(kSale)));
    // The dump is unchanged and the line row is still there, so no part of the delete outlasts the
    // refusal.
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(number(QStringLiteral("select count(*) from wxmx where DJID=?"), {doc}), 1);
}

TEST_F(DocumentQuery, settled_document_is_refused_and_unaudit_needs_an_audit)
{
    const QString doc = sale(QStringLiteral("2"));
    // An unaudited document is refused a cancel-audit with its own message, before any
    // confirmation.
    EXPECT_FALSE(unaudit_document_from_query(doc));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("未审核单据，不需反审核！"));
    exec(QStringLiteral("update wxsj set SH='3' where ID=?"), {doc});
    // A sfkmx row whose SFKDID is this document counts as a follow-up operation, and the delete is
    // refused for it.
    exec(QStringLiteral("insert into sfkmx (SFKDID, DJID, JE, KID) values (?, '999', 10, '907')"), {doc});
    prompts->accept();
    EXPECT_FALSE(delete_document_from_query(doc, QString::number(kSale)));
    EXPECT_TRUE(prompts->texts().contains(QStringLiteral("此记录已有跟进操作，不能删除或反审核！")));
    EXPECT_EQ(number(QStringLiteral("select count(*) from wxsj where ID=?"), {doc}), 1);
}

// The query's boxes are not enough: an operator whose boxes refuse repair
// orders deletes and un-audits none through the query either.
TEST_F(DocumentQuery, delete_and_unaudit_also_need_the_document_kinds_own_box)
{
    exec(QStringLiteral("insert into wxsj (ID, BH, KID, RQ, SH, BY2) values (600, 'WX600', '1', ?, '3', 'F')"), {kDate});
    // 9131 is ticked but 913103 and 913104 are at 0: per the test's comments these are the kind's
    // own boxes, and they refuse both actions even though the query's boxes are ticked.
    g_operator_rights = QStringLiteral("#899103=1#899104=1#9131=1#913103=0#913104=0#");
    EXPECT_FALSE(delete_document_from_query(QStringLiteral("600"), QStringLiteral("1")));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("您无权操作此模块！"));
    EXPECT_FALSE(unaudit_document_from_query(QStringLiteral("600")));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("您无权操作此模块！"));
    EXPECT_EQ(number(QStringLiteral("select count(*) from wxsj where ID=600 and SH='3'")), 1);
    // The menu state gives the same answer as the actions themselves, so the refused actions are
    // not offered either.
    const QueryMenuState refused = query_menu_state(QStringLiteral("600"), QStringLiteral("1"));
    EXPECT_FALSE(refused.delete_enabled);
    EXPECT_FALSE(refused.unaudit_enabled);

    // The kind's boxes ticked: both are offered, and the delete goes through.
    g_operator_rights = QStringLiteral("#899103=1#899104=1#9131=1#913103=1#913104=1#");
    const QueryMenuState granted = query_menu_state(QStringLiteral("600"), QStringLiteral("1"));
    EXPECT_TRUE(granted.delete_enabled);
    EXPECT_TRUE(granted.unaudit_enabled);
    // The order is put back to SH 2 before the delete that is expected to go through.
    exec(QStringLiteral("update wxsj set SH='2' where ID=600"));
    prompts->accept();
    EXPECT_TRUE(delete_document_from_query(QStringLiteral("600"), QStringLiteral("1")));
    EXPECT_EQ(number(QStringLiteral("select count(*) from wxsj where ID=600")), 0);
}

// 删除 and 反审核 from the query ask the rights of the warehouse and the account
// the stored document touches, inside the write: refused, nothing written.
TEST_F(DocumentQuery, delete_and_unaudit_ask_the_warehouse_and_account_of_the_document)
{
    // For each kind, whether it carries a warehouse or an account decides which refusals below
    // apply.
    const struct {
        int kind;
        bool warehouse;  // the kind carries a warehouse
        bool account;    // ... and an account
    } kinds[] = {{kPurchase, true, true}, {kSale, true, true},    {kStaffLoan, true, false},
                 {kRepair, true, true},   {kReceipt, false, true}, {kSaleNoMoney, true, false}};
    const QString part = add_part(QStringLiteral("10"));
    set_opening_stock(part, kWarehouse, QStringLiteral("50"), QStringLiteral("10"));
    const QString base = QStringLiteral("#899103=1#899104=1#");
    for (const auto& k : kinds) {
        const QString doc = add_document(k.kind, QStringLiteral("40"), QStringLiteral("40"));
        // ZHID and KFID are set only where the kind carries them, so each refusal tests a value
        // that the stored document really holds.
        exec(QStringLiteral("update wxsj set BY2='F', ZHID=?, KFID=? where ID=?"),
             {k.account ? kAccount : QString(), k.warehouse ? kWarehouse : QString(), doc});
        // The receipt kind has no stock line.
        if (k.kind != kReceipt)
            ASSERT_TRUE(save_line(doc, k.kind, part, QStringLiteral("1"), QStringLiteral("40"),
                                  k.warehouse ? kWarehouse : QString()));
        audit(doc, QStringLiteral("40"));
        struct Refusal {
            bool applies;
            QString right;
            QString message;
        };
        // Each refusal turns off one right: 9111 for the warehouse, or 912 followed by the account
        // ID for the account. The two are applied one at a time, each on top of the base rights.
        for (const Refusal& r : {Refusal{k.warehouse, QStringLiteral("9111=0#"), QStringLiteral("对不起，你无权使用该仓库！")},
                                 Refusal{k.account, QStringLiteral("912") + kAccount + QStringLiteral("=0#"),
                                         QStringLiteral("对不起，你无权使用该帐户！")}}) {
            if (!r.applies)
                continue;
            SCOPED_TRACE((QString::number(k.kind) + QLatin1Char(' ') + r.right).toStdString());
            g_operator_rights = base + r.right;
            const QString before = dump();
            prompts->accept();
            EXPECT_FALSE(unaudit_document_from_query(doc));
            EXPECT_EQ(prompts->last_text(), r.message);
            prompts->accept();
            EXPECT_FALSE(delete_document_from_query(doc, QString::number(k.kind)));
            EXPECT_EQ(prompts->last_text(), r.message);
            // Both refusals come from inside the write and are rolled back, so the dump matches
            // the one taken before.
            EXPECT_EQ(dump(), before);
        }
        // Granted, the same document goes.
        g_operator_rights = base;
        prompts->accept();
        EXPECT_TRUE(delete_document_from_query(doc, QString::number(k.kind))) << prompts->texts().join('|').toStdString();
    }
    EXPECT_INVARIANTS_HOLD();
}

// An operator limited to his own orders (90010) neither lists nor deletes nor
// un-audits another repairman's order from the query; 李's own orders are those
// that name 李, not 李四.
TEST_F(DocumentQuery, an_own_orders_operator_reaches_only_orders_naming_him_whole)
{
    g_operator_name = QStringLiteral("李");
    // 601 and 603 name 李四 and 602 names 李 as a whole word. The own-orders right must match 李 as a
    // whole name, not as the first character of 李四.
    exec(QStringLiteral("insert into wxsj (ID, BH, KID, RQ, SH, BY2, WXYXM) values "
                        "(601, 'WX601', '1', ?, '3', 'F', '李四 '), (602, 'WX602', '1', ?, '3', 'F', '王五 李 '), "
                        "(603, 'WX603', '1', ?, '2', 'F', '李四 ')"),
         {kDate, kDate, kDate});
    const QString sold = sale(QStringLiteral("2"));
    // 90010 limits the operator to his own repair orders; the sale is not a repair order and stays
    // listed.
    g_operator_rights = QStringLiteral("#899103=1#899104=1#90010=1#");
    DocumentQueryFilter f = march();
    const DocumentQueryPage page = fill_document_query(0, 500, condition(f));
    QStringList listed;
    for (const DocumentQueryRow& row : page.rows)
        listed << row.texts.last().section(QLatin1Char('|'), 0, 0);
    // Listed in the page's order: 602, then the sale; 601 and 603 are left out.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("602"), sold}));

    const QString before = dump();
    prompts->accept();
    EXPECT_FALSE(unaudit_document_from_query(QStringLiteral("601")));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("对不起，你只能修改自己的单据！"));
    prompts->accept();
    EXPECT_FALSE(delete_document_from_query(QStringLiteral("603"), QStringLiteral("1")));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("对不起，你只能修改自己的单据！"));
    // Both refusals leave the dump as it was.
    EXPECT_EQ(dump(), before);

    // His own order is his.
    prompts->accept();
    EXPECT_TRUE(unaudit_document_from_query(QStringLiteral("602"))) << prompts->texts().join('|').toStdString();
}

TEST_F(DocumentQuery, menu_offers_unaudit_only_for_stock_and_repair_kinds)
{
    const QString doc = sale(QStringLiteral("3"));
    // Cancel-audit is offered for the sale and repair kinds but not for the receipt kind, using
    // the same document ID in each case.
    EXPECT_TRUE(query_menu_state(doc, QString::number(kSale)).unaudit_visible);
    EXPECT_TRUE(query_menu_state(doc, QString::number(kRepair)).unaudit_visible);
    EXPECT_FALSE(query_menu_state(doc, QString::number(kReceipt)).unaudit_visible);
    EXPECT_TRUE(query_menu_state(doc, QString::number(kSale)).delete_enabled);
}

TEST_F(DocumentQuery, combo_selects_the_picked_record_not_a_namesake)
{
    QComboBox combo;
    // A partner and a dqpp record go into the same combo; the count of 2 shows that both are kept
    // as separate entries.
    show_record_in_combo_by_name(QStringLiteral("khsj"), &combo, kPartner, QueryPartyKind::Partner);
    show_record_in_combo_by_name(QStringLiteral("dqpp"), &combo, QStringLiteral("7"), QueryPartyKind::Manufacturer);
    ASSERT_EQ(combo.count(), 2);
    show_record_in_combo_by_name(QStringLiteral("khsj"), &combo, kPartner, QueryPartyKind::Partner);
    // Picking the partner again selects its own entry (UserRole + 1 holds ID 1), not a same-named
    // entry from the other table.
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(combo.currentData(Qt::UserRole + 1).toInt(), 1);
    // An ID with no record leaves no entry selected (index -1).
    show_record_in_combo_by_name(QStringLiteral("khsj"), &combo, QStringLiteral("404"), QueryPartyKind::Partner);
    EXPECT_EQ(combo.currentIndex(), -1);
}

// --- every road undoes what the document's own routine undoes

class QueryRoads : public DocumentQuery {
protected:
    static double balance(const QString& account)
    {
        // The YE column of kjkm is the account's running balance.
        return number(QStringLiteral("select YE from kjkm where ID=?"), {account});
    }
    // The rows a document wrote, by table.
    static QString rows_of(const QString& id)
    {
        // Counts of the document's rows in each ledger and line table, as "table:count" joined by
        // spaces, so that one string compares the whole footprint.
        QStringList counts;
        for (const char* table : {"djfygl", "cg_djfygl", "sfkmx", "cg_sfkmx", "wxmx"})
            counts << QStringLiteral("%1:%2").arg(QLatin1String(table)).arg(
                count(QStringLiteral("select ID from %1 where DJID=?").arg(QLatin1String(table)), {id}));
        return counts.join(QLatin1Char(' '));
    }
};

// 40 from the cash account into the safe: both balances move, and the query's
// cancel-audit and delete move them back, as the transfer's own cancel-audit
// does; the cancel-audit keeps the line as a draft.
TEST_F(QueryRoads, a_transfer_un_audited_or_deleted_from_the_query_moves_the_balances_back)
{
    // The transfer of 40 takes cash to -40 and the safe to +40 from their zeroed starting
    // balances.
    const QString cash = QStringLiteral("283");
    const QString safe = QStringLiteral("602");
    exec(QStringLiteral("insert into kjkm (ID, BH, MC, YE) values (602, '1001002', '保险柜', 0)"));
    exec(QStringLiteral("update kjkm set YE=0 where ID=283"));
    TransferVoucher v;
    v.kind_id = QStringLiteral("17");
    v.number = QStringLiteral("ZZ-1");
    v.date = kDate;
    v.handler_id = kStaff;
    v.account_id = cash;
    v.amount = QStringLiteral("40");
    v.lines = {{safe, QStringLiteral("1001002"), QStringLiteral("保险柜"), QStringLiteral("40"), QString()}};
    ASSERT_TRUE(save_transfer(v)) << prompts->texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(balance(cash), -40);
    EXPECT_DOUBLE_EQ(balance(safe), 40);

    prompts->accept();
    ASSERT_TRUE(unaudit_document_from_query(v.id)) << prompts->texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(balance(cash), 0);
    EXPECT_DOUBLE_EQ(balance(safe), 0);
    // After the cancel-audit only a cg_djfygl row remains: the transfer's line is kept as a draft,
    // and the posted rows are gone.
    EXPECT_EQ(rows_of(v.id), QStringLiteral("djfygl:0 cg_djfygl:1 sfkmx:0 cg_sfkmx:0 wxmx:0"));
    EXPECT_INVARIANTS_HOLD();

    // Saved again from its draft (posted and audited), then deleted.
    ASSERT_TRUE(load_transfer(v.id, v));
    ASSERT_TRUE(save_transfer(v)) << prompts->texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(balance(cash), -40);
    prompts->accept();
    ASSERT_TRUE(delete_document_from_query(v.id, v.kind_id)) << prompts->texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(balance(cash), 0);
    EXPECT_DOUBLE_EQ(balance(safe), 0);
    EXPECT_EQ(rows_of(v.id), QStringLiteral("djfygl:0 cg_djfygl:0 sfkmx:0 cg_sfkmx:0 wxmx:0"));
    EXPECT_EQ(count(QStringLiteral("select ID from wxsj where ID=?"), {v.id}), 0);
    EXPECT_INVARIANTS_HOLD();
}

// A manufacturer settles one warranty order of 40 (inspection fee), 10 paid in
// cash. Deleting the settlement from the query, audited or only saved, gives
// the order back free, unstamped, offered again by 多项选择, with the income
// and the balances as before the settlement; the query's cancel-audit takes
// the stamps and the income back as the settlement's own does and leaves the
// order held.
TEST_F(QueryRoads, a_settlement_deleted_or_un_audited_from_the_query_gives_its_orders_back)
{
    g_operator_id = kStaff;
    exec(QStringLiteral("update khsj set DWLX='厂家结算', XS='' where ID=1"));
    ASSERT_TRUE(store_fee_switch(SettlementFee::Inspection, true));
    // Each case deletes the settlement from the query. The third case first un-audits it from the
    // query, which is why an un-audited settlement is deleted at the end too.
    const struct {
        const char* name;
        bool audited;
        bool delete_it;
    } cases[] = {{"audited, deleted", true, true}, {"only saved, deleted", false, true},
                 {"audited, un-audited, then deleted", true, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        // An audited warranty order of 40 with every settlement and audit field empty, so that
        // order_before reads as "2|||||".
        exec(QStringLiteral("insert into wxsj (KID, BH, RQ, KHXM, WGRQ, JCF, HJJE, SH, SHYG, SHRQ, BX, JSBH, JSLB, "
                            "JSDWID, DQPP, DQXH, CPBH, WXYXM, DJLX, HHZT, GMSD, BY2) values ('1', ?, ?, '王五', ?, 40, "
                            "40, '2', '', '', '保内', '', '', '', '', '', '', '', '', '已修', '', 'F')"),
             {QStringLiteral("WX-%1").arg(n), kDate, kDate});
        const QString order = value(QStringLiteral("select max(ID) from wxsj"));
        const QString order_state = QStringLiteral("select SH||'|'||SHYG||'|'||SHRQ||'|'||JSBH||'|'||JSLB||'|'||JSDWID "
                                                   "from wxsj where ID=?");
        const QString order_before = value(order_state, {order});
        // Income is the sum of the djfygl amounts on account 212; only an audited settlement adds
        // the order's 40 to it.
        const QString income = QStringLiteral("select total(JE) from djfygl where ZHID='212'");
        const double income_before = number(income);
        const RunningFigures figures_before = snapshot_running_figures();
        OrderSelection offered_in_march;
        offered_in_march.from = QStringLiteral("2026-03-01");
        offered_in_march.to = QStringLiteral("2026-03-31");
        // The order is offered while the 多项选择 condition for March, with its bound parameters,
        // matches its ID.
        const auto offered = [&] {
            const BoundCondition bound = order_selection_condition(offered_in_march);
            return count(QStringLiteral("select ID from wxsj where ID=? and ") + bound.sql,
                         QVariantList{order} + bound.params) == 1;
        };
        ASSERT_TRUE(offered());

        BatchSettlement s;
        s.kind_id = QStringLiteral("8");
        s.number = QStringLiteral("JS-%1").arg(n);
        s.date = kDate;
        s.party_id = kPartner;
        s.handler_id = kStaff;
        s.account_id = QStringLiteral("283");
        s.settled_now = QStringLiteral("10");
        s.order_ids = {order};
        ASSERT_TRUE(save_batch_settlement(s, c.audited)) << prompts->texts().join('|').toStdString();
        EXPECT_FALSE(offered());
        EXPECT_DOUBLE_EQ(number(income), income_before + (c.audited ? 40 : 0));

        if (!c.delete_it) {
            prompts->accept();
            ASSERT_TRUE(unaudit_document_from_query(s.id)) << prompts->texts().join('|').toStdString();
            // After the cancel-audit the order is at SH 1 with the audit stamps cleared but still
            // carries the settlement's ID, its mark and its party, so it is still held.
            EXPECT_EQ(value(order_state, {order}),
                      QStringLiteral("1|||%1|厂家结算|%2").arg(s.id, kPartner));
            EXPECT_DOUBLE_EQ(number(income), income_before);
            EXPECT_EQ(compare_running_figures(figures_before, snapshot_running_figures()), QStringList());
            EXPECT_INVARIANTS_HOLD();
        }
        prompts->accept();
        ASSERT_TRUE(delete_document_from_query(s.id, s.kind_id)) << prompts->texts().join('|').toStdString();
        EXPECT_EQ(count(QStringLiteral("select ID from wxsj where ID=?"), {s.id}), 0);
        EXPECT_EQ(rows_of(s.id), QStringLiteral("djfygl:0 cg_djfygl:0 sfkmx:0 cg_sfkmx:0 wxmx:0"));
        // Free again: unstamped (an audited one as its cancel-audit leaves it),
        // offered to the next settlement, the income and every balance as before.
        EXPECT_EQ(value(order_state, {order}), c.audited ? QStringLiteral("1|||||") : order_before);
        EXPECT_EQ(order_held_by_settlement(order), std::optional<bool>(false));
        EXPECT_TRUE(offered());
        EXPECT_DOUBLE_EQ(number(income), income_before);
        EXPECT_EQ(compare_running_figures(figures_before, snapshot_running_figures()), QStringList());
        EXPECT_INVARIANTS_HOLD();
    }
}

// An order whose two used parts (at cost 10) come back as old parts: its save
// makes the old-part receipt (kind 37) that takes them into the warehouse's
// old-part stock. Deleted from the query, the order takes its receipt and that
// stock with it, and its parts go back on the shelf.
TEST_F(QueryRoads, a_repair_order_deleted_from_the_query_takes_its_old_part_receipt_and_stock_with_it)
{
    // A part costing 10 with 5 in stock, of which the order uses 2 and returns both as old parts.
    const QString part = add_part(QStringLiteral("10"));
    exec(QStringLiteral("update pjsj set BH='A1' where ID=?"), {part});
    set_opening_stock(part, kWarehouse, QStringLiteral("5"), QStringLiteral("10"));
    const RunningFigures before = snapshot_running_figures();

    RepairOrderForm form = new_repair_order(kStaff);
    form.set_field("BH", QStringLiteral("WX-OLD"));
    form.set_field("KFID", kWarehouse);
    form.set_field("YJYGID", kStaff);
    OrderPartRow row = used_part_row(part, QStringLiteral("A1"), QStringLiteral("压缩机"), QStringLiteral("2"));
    row.old_part = true;
    form.parts = {row};
    ASSERT_TRUE(save_repair_order(form)) << prompts->texts().join('|').toStdString();
    const QString receipt = value(QStringLiteral("select ID from wxsj where ZDYGID=? and KID=?"),
                                  {form.order_id, kOldPartReceiptKind});
    ASSERT_NE(receipt, QStringLiteral("<none>"));
    EXPECT_EQ(count(QStringLiteral("select ID from wxmx where DJID=?"), {receipt}), 1);
    // After the save: 5 − 2 = 3 on the shelf and 2 in old-part stock (JJSL).
    EXPECT_EQ(value(QStringLiteral("select Qty||'/'||JJSL from pjkc where PJID=? and KFID=?"), {part, kWarehouse}),
              QStringLiteral("3/2"));

    prompts->accept();
    ASSERT_TRUE(delete_document_from_query(form.order_id, QStringLiteral("1")))
        << prompts->texts().join('|').toStdString();
    // Both the order and its receipt must be gone, along with every row either of them wrote.
    for (const QString& id : {form.order_id, receipt}) {
        EXPECT_EQ(count(QStringLiteral("select ID from wxsj where ID=?"), {id}), 0);
        EXPECT_EQ(rows_of(id), QStringLiteral("djfygl:0 cg_djfygl:0 sfkmx:0 cg_sfkmx:0 wxmx:0"));
    }
    // The shelf is back to 5 with no old-part stock, and the running figures match the snapshot
    // taken before the order.
    EXPECT_EQ(value(QStringLiteral("select Qty||'/'||JJSL from pjkc where PJID=? and KFID=?"), {part, kWarehouse}),
              QStringLiteral("5/0"));
    EXPECT_EQ(compare_running_figures(before, snapshot_running_figures()), QStringList());
    EXPECT_INVARIANTS_HOLD();
}

// Every family whose own window undoes more than the common routines has its
// row once the program has started.
TEST_F(QueryRoads, the_program_fills_the_routine_table_of_every_family_that_needs_its_own)
{
    // The families '1', '3', '4', '5' and '7' need their own cancel-audit routine, and '1', '6'
    // and '7' their own remove routine.
    for (const char family : {'1', '3', '4', '5', '7'})
        EXPECT_TRUE(has_cancel_audit_routine(QLatin1Char(family))) << family;
    for (const char family : {'1', '6', '7'})
        EXPECT_TRUE(has_remove_routine(QLatin1Char(family))) << family;
}

}  // namespace
