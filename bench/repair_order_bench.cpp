// A repair order on a large shop against the bare SQL the same steps need:
// saving a new order with 5 part lines and 2 repairmen (checks, header, counter,
// staff rows, lines with stock and price memory, fee posting, change log), and
// auditing the saved order (refusal checks, un-posting, posting, stamps), and
// deleting an order without parts (its rows, the log row, the index). Each
// step runs inside a transaction that is rolled back afterwards, so every
// iteration meets the same data. Printed as ratios at the end of the run.

#include "app_frame/document_kind.h"
#include "app_frame/operation_log.h"
#include "app_frame/session.h"
#include "bench/bench_session.h"
#include "bench/ratio_reporter.h"
#include "documents/numbering.h"
#include "repair_intake/repair_change_log.h"
#include "repair_intake/repair_order_audit.h"
#include "repair_intake/repair_order_save.h"
#include "storage/database.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

const QString kKind = QStringLiteral("1");
const QString kWarehouse = QStringLiteral("1");
const QString kAccount = QStringLiteral("1");
const QString kDate = QStringLiteral("2026-01-01");
constexpr int kLines = 5;

struct Shop {
    QString customer, partner, subject;
    QStringList staff;
    QStringList parts;
    RepairOrderForm new_order;    // a new order as the counter typed it
    RepairOrderForm saved_order;  // the same saved, ready for its audit
    QString plain_order;          // a saved order without parts, for the delete
};
Shop g_shop;

RepairOrderForm order_form()
{
    RepairOrderForm form;
    form.kind = load_document_kind(kKind);
    form.customer_id = g_shop.customer;
    const auto set = [&](const char* column, const QString& value) { form.set_field(column, value); };
    set("BH", next_document_number(kKind));
    set("RQ", kDate + QStringLiteral(" 09:30"));
    set("WGRQ", kDate + QStringLiteral(" 16:00"));
    set("KHXM", QStringLiteral("基准客户"));
    set("HHZT", QStringLiteral("已完工"));
    set("BX", QStringLiteral("过保"));
    set("KFID", kWarehouse);
    set("YJYGID", g_shop.staff[0]);
    set("YGID", g_shop.staff[0]);
    set("JSDWID", g_shop.partner);
    set("ZHID", kAccount);
    set("HJJE", QStringLiteral("300"));
    set("BCJS", QStringLiteral("250"));
    set("ZDSX", QStringLiteral("假"));
    for (int i = 0; i < 2; ++i)
        form.staff.append({g_shop.staff[i], QStringLiteral("员工"), QStringLiteral("10"), QString()});
    for (int i = 0; i < kLines; ++i) {
        OrderPartRow row;
        row.part_id = g_shop.parts[i];
        row.cells = {{QStringLiteral("BH"), QStringLiteral("P") + QString::number(i)},
                     {QStringLiteral("MC"), QStringLiteral("配件")},
                     {QStringLiteral("SL"), QStringLiteral("1")},
                     {QStringLiteral("DJ"), QString::number(20 + i)},
                     {QStringLiteral("ZT"), QStringLiteral("已用")}};
        form.parts.append(row);
    }
    form.fee_rows = {{g_shop.subject, QStringLiteral("上门费"), QStringLiteral("30")}};
    return form;
}

// The program's save of the new order, without BEGIN and COMMIT.
bool save_new_order()
{
    RepairOrderForm form = g_shop.new_order;
    if (!prepare_repair_order(form))
        return false;
    CustomerChoice customer = find_or_create_customer(form);
    QString id;
    return write_repair_order(form, customer, id) && record_repair_order_changes(form, id);
}

// An insert as the program writes it (bare_insert_sql).
void insert_bare(const QString& table, const QStringList& columns, const QVariantList& values)
{
    run_bare_sql(bare_insert_sql(table, columns.join(QLatin1Char(','))), values);
}

// The statements the save needs: the kind and its counter, the number's check
// (when the save claims it), the customer, the header, the counter, staff rows,
// lines with stock and price memory, the fee posting and the change log row.
void save_new_order_bare()
{
    const RepairOrderForm& form = g_shop.new_order;
    run_bare_sql(QStringLiteral("select * from klb where ID=?"), {kKind});
    run_bare_sql(QStringLiteral("select ID from wxsj where KID=? and BH=? and ID<>? limit 1"),
                 {kKind, form.field("BH"), QString()});
    run_bare_sql(QStringLiteral("select ID from khsj where ID=?"), {g_shop.customer});
    QStringList columns;
    QVariantList values;
    for (auto it = form.fields.cbegin(); it != form.fields.cend(); ++it) {
        columns << it.key();
        values << it.value();
    }
    for (const char* c : {"WXYID", "WXYXM", "WXYTC", "WXYQTTC", "DWID", "QJRQ", "SH", "SHYG", "ZDYG", "ZDRQ", "KID",
                          "BY1", "BY2", "HFJG", "JH3", "SYPJ", "DQCS", "HJFXX", "CLF", "QTF"}) {
        columns << QLatin1String(c);
        values << QStringLiteral("x");
    }
    columns.removeAll(QStringLiteral("YH"));
    values.resize(columns.size());
    insert_bare(QStringLiteral("wxsj"), columns, values);
    const QString id = QString::number(g_database.last_insert_id());
    run_bare_sql(QStringLiteral("update klb set NO=coalesce(NO,0)+1,RQ=? where ID=?"), {kDate, kKind});
    for (const OrderStaffRow& row : form.staff)
        insert_bare(QStringLiteral("wxyg"), {"YGID", "DJID", "WXYTC", "WXYQTTC", "RQ"},
                    {row.staff_id, id, row.commission, row.other_commission, kDate});
    for (const OrderPartRow& row : form.parts) {
        run_bare_sql(QStringLiteral("select Price from pjkc where PJID=? and KFID=? limit 1"), {row.part_id, kWarehouse});
        insert_bare(QStringLiteral("wxmx"),
                    {"DJID", "RQ", "BH", "DWID", "TDWID", "TYGID", "TPPID", "TDWJSID", "ZHID", "YGID", "KFID", "PJID",
                     "SH", "ZDYG", "ZDRQ", "KID", "GDID", "GDBH", "SL", "XSL", "DJ", "JE", "CBDJ", "ZT", "JJRK"},
                    {id, kDate, form.field("BH"), g_shop.customer, g_shop.customer, g_shop.staff[0], QString(),
                     g_shop.partner, kAccount, g_shop.staff[0], kWarehouse, row.part_id, QStringLiteral("2"),
                     QStringLiteral("系统管理员"), kDate, kKind, id, form.field("BH"), QStringLiteral("-1"), QString(),
                     row.cell("DJ"), row.cell("DJ"), QStringLiteral("10"), QStringLiteral("已用"), QStringLiteral("假")});
        run_bare_sql(QStringLiteral("select Qty,Price from pjkc where PJID=? and KFID=? limit 1"), {row.part_id, kWarehouse});
        run_bare_sql(QStringLiteral("update pjkc set Qty=?,Price=?,Total=? where PJID=? and KFID=?"),
                     {QStringLiteral("99.00"), QStringLiteral("10"), QStringLiteral("990.00"), row.part_id, kWarehouse});
        run_bare_sql(QStringLiteral("select ID from jggl where PJID=? and DWID=? and KID=? limit 1"),
                     {row.part_id, g_shop.customer, kKind});
        run_bare_sql(QStringLiteral("update jggl set XJRQ=?,XJHJ=? where PJID=? and DWID=? and KID=?"),
                     {kDate, row.cell("DJ"), row.part_id, g_shop.customer, kKind});
    }
    run_bare_sql(QStringLiteral("delete from djfygl where DJID=? and KID=? and ifnull(BZ,'') not like ?"),
                 {id, kKind, QStringLiteral("库存成本调整%")});
    insert_bare(QStringLiteral("djfygl"), {"DJID", "ZHID", "DWID", "YGID", "KFID", "KID", "RQ", "BZ", "JE"},
                {id, g_shop.subject, QString(), g_shop.staff[0], kWarehouse, kKind, kDate, QString(),
                 QStringLiteral("30.00")});
    insert_bare(QStringLiteral("czjl"), {"MC", "SZ", "RQ", "DJID"},
                {QStringLiteral("系统管理员"), QStringLiteral("新增：维修单号{x}"), kDate, id});
}

bool audit_saved_order()
{
    RepairOrderForm form = g_shop.saved_order;
    AuditOutcome outcome;
    LoadedRecord written = loaded_order(form);
    return repair_order_audit_allowed(form, outcome) && record_unchanged(written) && post_repair_order_audit(form)
           && step_change_stamp(written);
}

// The statements the audit needs: the refusal reads, the un-posting's reads,
// the postings of the audit (IDs drawn as for the save), the stamps and the
// change stamp checked and moved on.
void audit_saved_order_bare()
{
    const QString& id = g_shop.saved_order.order_id;
    run_bare_sql(QStringLiteral("select SH,XGBJ from wxsj where ID=?"), {id});
    run_bare_sql(QStringLiteral("select JSLB from wxsj where ID=?"), {id});
    run_bare_sql(QStringLiteral("select ID from wxmx where KID='1' and ZT=? and GDID=? limit 1"),
                 {QStringLiteral("待用"), id});
    run_bare_sql(QStringLiteral("select SZ from sysinfo where BH=?"), {QStringLiteral("9997_05")});
    run_bare_sql(QStringLiteral("select HJJE,BCJS,DWID,JSDWID,SH,KID from wxsj where ID=? limit 1"), {id});
    run_bare_sql(QStringLiteral("select ID from sfkmx where SFKDID=? and KID<>? limit 1"), {id, kKind});
    run_bare_sql(QStringLiteral("select * from klb where ID=?"), {kKind});
    run_bare_sql(QStringLiteral("select KID from wxsj where ID=? limit 1"), {id});
    for (const QString& part : g_shop.parts.mid(0, kLines))
        run_bare_sql(QStringLiteral("select Price from pjkc where PJID=? and KFID=? limit 1"), {part, kWarehouse});
    for (const char* account : {"1", "212", "228", "39", "19"})
        insert_bare(QStringLiteral("djfygl"), {"DJID", "ZHID", "DWID", "YGID", "KFID", "KID", "RQ", "BZ", "JE"},
                    {id, QLatin1String(account), g_shop.partner, g_shop.staff[0], kWarehouse, kKind, kDate, QString(),
                     QStringLiteral("50.00")});
    insert_bare(QStringLiteral("sfkmx"), {"DJID", "RQ", "JE", "SFKDID", "DWID", "SFKDKID", "TYPE", "KID"},
                {id, kDate, QStringLiteral("250.00"), id, g_shop.partner, kKind, QStringLiteral("出"), kKind});
    run_bare_sql(QStringLiteral("select YE from khsj where ID=? limit 1"), {g_shop.partner});
    run_bare_sql(QStringLiteral("update khsj set YE=? where ID=?"), {QStringLiteral("50.00"), g_shop.partner});
    const QVariantList stamp{QStringLiteral("系统管理员"), kDate, QStringLiteral("3"), id};
    run_bare_sql(QStringLiteral("update wxsj set SHYG=?,SHRQ=?,SH=? where ID=?"), stamp);
    run_bare_sql(QStringLiteral("update wxmx set SHYG=?,SHRQ=?,SH=? where DJID=?"), stamp);
    run_bare_sql(QStringLiteral("update wxsj set XGBJ=XGBJ+1 where ID=?"), {id});
}

// The program's delete of an order without parts, without BEGIN and COMMIT:
// the rights and settlement checks, its rows, the log row and the index.
bool delete_plain_order()
{
    return delete_repair_order_rows(g_shop.plain_order)
           && write_operation_log(QStringLiteral("单据{x}被删除"), g_shop.plain_order) && sync_order_search_index();
}

// The statements the delete needs: the order's state read, its lines,
// postings and staff rows and the order itself deleted, the log row written.
void delete_plain_order_bare()
{
    const QString& id = g_shop.plain_order;
    run_bare_sql(QStringLiteral("select SH,SHYG,KID from wxsj where ID=?"), {id});
    run_bare_sql(QStringLiteral("select ID from wxsj where ZDYGID=? and KID=?"), {id, kOldPartReceiptKind});
    for (const char* table : {"wxmx", "djfygl", "cg_djfygl", "cg_sfkmx", "wxyg"})
        run_bare_sql(QStringLiteral("delete from %1 where DJID=?").arg(QLatin1String(table)), {id});
    run_bare_sql(QStringLiteral("delete from wxsj where ID=?"), {id});
    insert_bare(QStringLiteral("czjl"), {"MC", "SZ", "RQ", "DJID"},
                {QStringLiteral("系统管理员"), QStringLiteral("单据{x}被删除"), kDate, id});
}

void BM_delete_order(benchmark::State& state)
{
    compare_with_bare(state, delete_plain_order, delete_plain_order_bare);
}

void BM_save_new_order(benchmark::State& state)
{
    compare_with_bare(state, save_new_order, save_new_order_bare);
}

void BM_audit_order(benchmark::State& state)
{
    compare_with_bare(state, audit_saved_order, audit_saved_order_bare);
}

BENCHMARK(BM_save_new_order)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_audit_order)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_delete_order)->Unit(benchmark::kMicrosecond);

// Stock rows for the parts, a fee subject, and the saved order the audit takes.
bool prepare_shop()
{
    RecordSet rs;
    bool ok = rs.open(QStringLiteral("select ID from khsj order by ID limit 2")) && rs.next();
    g_shop.customer = rs.text(0);
    ok = ok && rs.next();
    g_shop.partner = rs.text(0);
    ok = ok && rs.open(QStringLiteral("select ID from ygsj order by ID limit 2"));
    while (ok && rs.next())
        g_shop.staff << rs.text(0);
    ok = ok && rs.open(QStringLiteral("select ID from pjsj order by ID limit ?"), {kLines});
    while (ok && rs.next())
        g_shop.parts << rs.text(0);
    rs.close();
    if (!ok || g_shop.staff.size() < 2 || g_shop.parts.size() < kLines || !g_database.begin_transaction())
        return false;
    ok = g_database.execute(QStringLiteral("insert into kjkm (MC, QC) values ('基准上门费', '<共用品牌会计科目>')"));
    g_shop.subject = QString::number(g_database.last_insert_id());
    for (const QString& part : g_shop.parts)
        ok = ok && g_database.execute(QStringLiteral("insert into pjkc (PJID, KFID, Qty, JJSL, Price, Total) "
                                                     "values (?, ?, 1000, 0, 10, 10000)"),
                                      {part, kWarehouse})
             && g_database.execute(QStringLiteral("insert into qc (PJID, KFID, SL, JE, DJ) values (?, ?, 1000, 0, 10)"),
                                   {part, kWarehouse});
    if (!ok || !g_database.commit_transaction())
        return g_database.rollback_transaction(), false;
    g_shop.new_order = order_form();
    g_shop.saved_order = order_form();
    if (!save_repair_order(g_shop.saved_order))
        return false;
    RepairOrderForm plain = order_form();
    plain.parts.clear();
    if (!save_repair_order(plain))
        return false;
    g_shop.plain_order = plain.order_id;
    g_shop.saved_order.mode = QStringLiteral("修改");
    g_shop.saved_order.audit_state = QStringLiteral("2");
    g_shop.new_order.set_field("BH", next_document_number(kKind));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return run_writable_shop_window_benchmarks(argc, argv, "prepare the shop", prepare_shop,
                                               [](const BenchCounters& counters) {
                                                   print_bare_ratios(counters, {
                                                       {"BM_save_new_order", "saving a new repair order with 5 part lines and 2 repairmen"},
                                                       {"BM_audit_order", "auditing the repair order"},
                                                       {"BM_delete_order", "deleting a repair order without parts"},
                                                   });
                                               });
}
