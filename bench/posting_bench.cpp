// The posting chain of a 10-line sale on a large shop, against the bare SQL the
// same steps need: saving the lines with their stock movement and price memory,
// auditing the sale and un-auditing it. Each step runs inside a transaction that
// is rolled back afterwards (not timed), so every iteration meets the same data.
// Printed as ratios at the end of the run, with the posting invariants of the
// whole database before and after.

#include "app_frame/document_kind.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "bench/bench_session.h"
#include "bench/ratio_reporter.h"
#include "documents/audit.h"
#include "documents/posting_invariants.h"
#include "documents/stock_levels.h"
#include "storage/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>

namespace {

const QString kSaleKind = QStringLiteral("3");  // the shipped 销售单: 2102, cost and money kept
const QString kWarehouse = QStringLiteral("1");
const QString kAccount = QStringLiteral("1");
const QString kDate = QStringLiteral("2026-01-01");
constexpr int kLines = 10;

struct Shop {
    QString partner;
    QStringList parts;     // kLines parts, each with a stock row in the warehouse
    QString draft_sale;    // saved sale without lines (the save benchmark writes them)
    QString saved_sale;    // saved sale with its lines, not audited
    QString audited_sale;  // the same, audited
};
Shop g_shop;

QString sale_header(const QString& amount_due, const QString& settled)
{
    g_database.execute(QStringLiteral("insert into wxsj (BH, KID, RQ, SH, DWID, JSDWID, KFID, ZHID, HJJE, BCJS) "
                                      "values ('XS-BENCH', ?, ?, '2', ?, ?, ?, ?, ?, ?)"),
                       {kSaleKind, kDate, g_shop.partner, g_shop.partner, kWarehouse, kAccount, amount_due, settled});
    return QString::number(g_database.last_insert_id());
}

QString line_price(int i)
{
    return QString::number(20 + i);
}

// The program's steps for the lines of a sale: each line written with the
// cost it leaves stock at (the row's price, or the part's purchase price for a
// row the sale makes), its stock moved and its price remembered.
bool save_lines(const QString& document, const DocumentKind& kind)
{
    bool ok = true;
    for (int i = 0; i < kLines; ++i) {
        const QString& part = g_shop.parts[i];
        // The row's price, or the part's purchase price where the sale makes the row.
        RecordSet rs;
        ok = rs.open(QStringLiteral("select ifnull((select Price from pjkc where PJID=?1 and KFID=?2 limit 1), "
                                    "(select JHJ from pjsj where ID=?1))"),
                     {part, kWarehouse})
             && ok;
        const QString cost = rs.next() ? rs.text(0) : QString();
        rs.close();
        StockValuation moved;
        ok = save_record(QStringLiteral("wxmx"),
                         {{QStringLiteral("DJID"), document},
                          {QStringLiteral("RQ"), kDate},
                          {QStringLiteral("DWID"), g_shop.partner},
                          {QStringLiteral("TDWID"), g_shop.partner},
                          {QStringLiteral("KFID"), kWarehouse},
                          {QStringLiteral("PJID"), part},
                          {QStringLiteral("SH"), QStringLiteral("2")},
                          {QStringLiteral("KID"), kSaleKind},
                          {QStringLiteral("SL"), QStringLiteral("-1")},
                          {QStringLiteral("DJ"), line_price(i)},
                          {QStringLiteral("JE"), QString::number(-(20 + i))},
                          {QStringLiteral("CBDJ"), cost}},
                         QString())
             && move_stock(QStringLiteral("pjkc"), {part, kWarehouse, QString()}, kind, -1, std::nullopt, moved)
             && record_price_history(part, g_shop.partner, kSaleKind, kDate, line_price(i)) && ok;
    }
    return ok;
}

// The same steps as bare statements.
void save_lines_bare(const QString& document)
{
    for (int i = 0; i < kLines; ++i) {
        const QString& part = g_shop.parts[i];
        run_bare_sql(QStringLiteral("select Price from pjkc where PJID=? and KFID=? limit 1"), {part, kWarehouse});
        run_bare_sql(bare_insert_sql(QStringLiteral("wxmx"), QStringLiteral("DJID,RQ,DWID,TDWID,KFID,PJID,SH,KID,SL,DJ,JE,CBDJ")),
                     {document, kDate, g_shop.partner, g_shop.partner, kWarehouse, part, QStringLiteral("2"), kSaleKind,
                      QStringLiteral("-1"), line_price(i), QString::number(-(20 + i)), QStringLiteral("10")});
        run_bare_sql(QStringLiteral("select Qty,Price from pjkc where PJID=? and KFID=? limit 1"), {part, kWarehouse});
        run_bare_sql(QStringLiteral("update pjkc set Qty=?,Price=?,Total=? where PJID=? and KFID=?"),
                     {QStringLiteral("99.00"), QStringLiteral("10"), QStringLiteral("990.00"), part, kWarehouse});
        run_bare_sql(QStringLiteral("select ID from jggl where PJID=? and DWID=? and KID=? limit 1"),
                     {part, g_shop.partner, kSaleKind});
        run_bare_sql(bare_insert_sql(QStringLiteral("jggl"), QStringLiteral("PJID,DWID,KID,XJRQ,XJHJ")),
                     {part, g_shop.partner, kSaleKind, kDate, line_price(i)});
    }
}

AuditRequest audit_request(const QString& document)
{
    AuditRequest r;
    r.document_id = document;
    r.date = kDate;
    r.partner_id = g_shop.partner;
    r.staff_id = QStringLiteral("1");
    r.account_id = kAccount;
    r.warehouse_id = kWarehouse;
    r.amount_due = QStringLiteral("245");
    r.settled_now = QStringLiteral("200");
    r.discount = QStringLiteral("5");
    r.party_table = QStringLiteral("khsj");
    return r;
}

// What the audit of the sale needs: its kind, the cost its lines wrote, the
// account, settlement, discount, revenue, cost, stock and partner rows, the
// balance and the stamps.
void audit_bare(const QString& document)
{
    run_bare_sql(QStringLiteral("select KID from wxsj where ID=? limit 1"), {document});
    run_bare_sql(QStringLiteral("select * from klb where ID=?"), {kSaleKind});
    run_bare_sql(QStringLiteral("select total(SL*CBDJ) from wxmx where DJID=? and KID=?"), {document, kSaleKind});
    const QString ledger = bare_insert_sql(QStringLiteral("djfygl"), QStringLiteral("DJID,ZHID,DWID,YGID,KFID,KID,RQ,BZ,JE"));
    const auto row = [&](const char* account, const char* amount) {
        run_bare_sql(ledger, {document, QLatin1String(account), g_shop.partner, QStringLiteral("1"), kWarehouse,
                              kSaleKind, kDate, QString(), QLatin1String(amount)});
    };
    row("1", "200.00");
    run_bare_sql(bare_insert_sql(QStringLiteral("sfkmx"), QStringLiteral("DJID,RQ,JE,SFKDID,DWID,SFKDKID,TYPE,KID")),
                 {document, kDate, QStringLiteral("200.00"), document, g_shop.partner, kSaleKind, QStringLiteral("进"),
                  kSaleKind});
    row("231", "5.00");
    row("213", "245.00");
    row("229", "100.00");
    row("39", "-100.00");
    row("19", "40.00");
    run_bare_sql(QStringLiteral("select YE from khsj where ID=? limit 1"), {g_shop.partner});
    run_bare_sql(QStringLiteral("update khsj set YE=? where ID=?"), {QStringLiteral("40.00"), g_shop.partner});
    const QVariantList stamp{QStringLiteral("系统管理员"), kDate, QStringLiteral("3"), document};
    run_bare_sql(QStringLiteral("update wxsj set SHYG=?,SHRQ=?,SH=? where ID=?"), stamp);
    run_bare_sql(QStringLiteral("update wxmx set SHYG=?,SHRQ=?,SH=? where DJID=?"), stamp);
}

void unaudit_bare(const QString& document)
{
    run_bare_sql(QStringLiteral("select HJJE,BCJS,DWID,JSDWID,SH,KID from wxsj where ID=? limit 1"), {document});
    run_bare_sql(QStringLiteral("select ID from sfkmx where SFKDID=? and KID<>? limit 1"), {document, kSaleKind});
    run_bare_sql(QStringLiteral("select * from klb where ID=?"), {kSaleKind});
    run_bare_sql(QStringLiteral("select JE from djfygl where DJID=? and KID=? and ZHID=? limit 1"),
                 {document, kSaleKind, QStringLiteral("231")});
    run_bare_sql(QStringLiteral("delete from djfygl where DJID=?"), {document});
    run_bare_sql(QStringLiteral("delete from sfkmx where DJID=?"), {document});
    run_bare_sql(QStringLiteral("select YE from khsj where ID=? limit 1"), {g_shop.partner});
    run_bare_sql(QStringLiteral("update khsj set YE=? where ID=?"), {QStringLiteral("0.00"), g_shop.partner});
    run_bare_sql(QStringLiteral("update wxsj set SHYG='',SHRQ='',SH=? where ID=?"), {QStringLiteral("1"), document});
}

void BM_save_sale_lines(benchmark::State& state)
{
    const DocumentKind kind = load_document_kind(kSaleKind);
    compare_with_bare(
        state, [&] { return save_lines(g_shop.draft_sale, kind); }, [] { save_lines_bare(g_shop.draft_sale); });
}

void BM_audit_sale(benchmark::State& state)
{
    const AuditRequest request = audit_request(g_shop.saved_sale);
    compare_with_bare(
        state, [&] { return audit_document(request); }, [] { audit_bare(g_shop.saved_sale); });
}

void BM_unaudit_sale(benchmark::State& state)
{
    compare_with_bare(
        state, [] { return unaudit_document(g_shop.audited_sale); }, [] { unaudit_bare(g_shop.audited_sale); });
}

BENCHMARK(BM_save_sale_lines)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_audit_sale)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_unaudit_sale)->Unit(benchmark::kMicrosecond);

// Stock rows for every part in every warehouse that agree with the generated
// lines (opening stock 100 each), then the three sales of the benchmarks.
bool prepare_shop()
{
    if (!g_database.begin_transaction())
        return false;
    RecordSet rs;
    bool ok = rs.open(QStringLiteral("select ID from khsj order by ID limit 1")) && rs.next();
    g_shop.partner = rs.text(0);
    ok = ok && rs.open(QStringLiteral("select ID from pjsj order by ID limit ?"), {kLines});
    while (ok && rs.next())
        g_shop.parts << rs.text(0);
    rs.close();
    const DocumentKind kind = load_document_kind(kSaleKind);
    g_shop.draft_sale = sale_header(QStringLiteral("245"), QStringLiteral("200"));
    g_shop.saved_sale = sale_header(QStringLiteral("245"), QStringLiteral("200"));
    g_shop.audited_sale = sale_header(QStringLiteral("245"), QStringLiteral("200"));
    ok = ok && g_shop.parts.size() == kLines && save_lines(g_shop.saved_sale, kind)
         && save_lines(g_shop.audited_sale, kind) && audit_document(audit_request(g_shop.audited_sale));
    return ok ? g_database.commit_transaction() : (g_database.rollback_transaction(), false);
}

} // namespace

int main(int argc, char** argv)
{
    return run_invariant_checked_shop_benchmarks(
        argc, argv, "prepare the shop", prepare_shop, [](const BenchCounters& counters) {
            print_bare_ratios(counters, {
                {"BM_save_sale_lines", "saving the 10 lines of a sale with stock and price memory"},
                {"BM_audit_sale", "auditing the 10-line sale"},
                {"BM_unaudit_sale", "un-auditing the 10-line sale"},
            });
        });
}
