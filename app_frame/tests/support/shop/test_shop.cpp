/*
 * Sets up the small shop shared by the program-wide tests. prepare fills an already open
 * g_database once, in a single transaction. open_copy starts each program copy on the shop's
 * folder and ends by calling start_session. The form builders then produce orders, goods
 * documents, settlements and payroll sheets that use the ids prepare inserted: the warehouse, the
 * customer, the manufacturer, the staff member and parts "1" to "3", with codes "P"+id.
 */
#include "app_frame/tests/support/shop/test_shop.h"
#include "app_frame/tests/support/shop/new_repair_order.h"

#include "app_frame/document_kind.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"
#include "app_frame/stored_records.h"
#include "documents/numbering.h"
#include "statistics/all_document_routines.h"
#include "storage/database.h"
#include "storage/program_folder.h"

#include <QDate>
#include <QFile>

#include <cstdio>

namespace test_shop {

int environment_number(const char* name, int fallback)
{
    // The ok flag is false when the variable is unset or not a number. Zero and negative values
    // also fall back: "0" gives the fallback and "12" gives 12.
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

bool prepare(const Size& size)
{
    const auto exec = [](const QString& sql, const QVariantList& params = {}) {
        return g_database.execute(sql, params);
    };
    if (!g_database.begin_transaction())
        return false;
    // Each insert runs only while ok holds, so the first failure skips all later statements and
    // the rollback below undoes the rest. The warehouse row uses insert-or-replace, so an existing
    // row with ID 1 is overwritten rather than failing.
    bool ok = exec(QStringLiteral("insert or replace into kfsj (ID, BH, MC) values (1, 'K1', '总仓')"))
              && exec(QStringLiteral("insert into khsj (ID, BH, MC, DWLX, XS, YE) values (1, 'K0001', '王小明', "
                                     "'进货单', '', 0)"))
              && exec(QStringLiteral("insert into khsj (ID, BH, MC, DWLX, XS, YE) values (2, 'K0002', '海鸥厂', "
                                     "'厂家结算', '', 0)"))
              && exec(QStringLiteral("insert into ygsj (ID, BH, MC, YWY, XS, QXZID, JBGZ) values (2, '001', '李四', "
                                     "'真', '', '真', 3000)"))
              && exec(QStringLiteral("insert into kjkm (ID, MC, QC) values (501, '上门费', '<共用品牌会计科目>')"))
              && store_fee_switch(SettlementFee::Inspection, true);
    for (const QString& part : kParts) {
        // The stock line is valued at the part's cost of 30, so the default 1000000 units give a
        // Total of 30000000. The opening-balance row repeats the same quantity.
        const double stock = size.stock_per_part;
        ok = ok
             && exec(QStringLiteral("insert into pjsj (ID, BH, MC, JHJ) values (?, ?, ?, 30)"),
                     {part, QStringLiteral("P") + part, QStringLiteral("配件") + part})
             && exec(QStringLiteral("insert into pjkc (PJID, KFID, Qty, JJSL, Price, Total) values (?, ?, ?, 0, 30, ?)"),
                     {part, kWarehouse, stock, stock * 30})
             && exec(QStringLiteral("insert into qc (PJID, KFID, SL, JE, DJ) values (?, ?, ?, 0, 30)"),
                     {part, kWarehouse, stock});
    }
    // Numbers are padded to at least four digits: i = 7 gives "BN0007", while 12345 gives
    // "BN12345". The loop stops at the first failed insert.
    for (int i = 1; ok && i <= size.warranty_orders; ++i)
        ok = exec(QStringLiteral("insert into wxsj (KID, BH, KHXM, WGRQ, JCF, CLF, QTF, SH, DQPP, DQXH, CPBH, WXYXM, BX, "
                                 "DJLX, HHZT, GMSD, JSBH, JSLB, JSDWID) values (?, ?, '王五', '2026-03-10', 100, 0, 0, "
                                 "'2', '海尔', 'KFR-35', '', '', '保内', '', '', '', '', '', '')"),
                  {kRepairKind, QStringLiteral("BN%1").arg(i, 4, 10, QLatin1Char('0'))});
    // A failed commit also ends in the rollback, so the database never keeps half a shop.
    if (ok && g_database.commit_transaction())
        return true;
    g_database.rollback_transaction();
    return false;
}

void start_session()
{
    start_full_rights_session(kStaff, QDate(2026, 3, 17));
    // Registers every document routine after the session globals are set.
    register_all_document_routines();
}

PromptAnswer YesPrompts::ask(const PromptRequest& request, QWidget*)
{
    // Messages and questions alike are recorded and accepted, and no answer text is supplied.
    texts << request.text;
    if (echo_)
        std::fprintf(stderr, "prompt: %s\n", request.text.toUtf8().constData());
    PromptAnswer answer;
    answer.accepted = true;
    return answer;
}

bool open_copy(const QString& home, const std::shared_ptr<PromptBackend>& prompts)
{
    // The home folder goes into the environment before the globals are initialised and sys.ini's
    // path is built. When the database fails to open, the prompt backend stays set and the session
    // is not started.
    qputenv("KORVEL_HOME", QFile::encodeName(home));
    init_globals();
    g_config_path = program_path(QStringLiteral("sys.ini"));
    set_prompt_backend(prompts);
    if (!open_system_database())
        return false;
    start_session();
    return true;
}

RepairOrderForm repair_order(const QString& customer_name, const QString& part, const QString& quantity)
{
    // Replaces the default customer and adds the warehouse and parts staff. The single row uses
    // the code and name that prepare gave the part, at used_part_row's default price of 50.
    RepairOrderForm form = new_repair_order(kStaff);
    form.set_field("KHXM", customer_name);
    form.set_field("KFID", kWarehouse);
    form.set_field("YJYGID", kStaff);
    form.parts = {used_part_row(part, QStringLiteral("P") + part, QStringLiteral("配件") + part, quantity)};
    return form;
}

StockDocument goods_document(const QString& kind, const QString& part, const QString& quantity, const QString& price)
{
    StockDocument doc;
    doc.kind_id = kind;
    // Each call draws a fresh number of the kind, so two documents built in a row get different
    // numbers.
    doc.number = next_document_number(kind);
    doc.date = QStringLiteral("2026-03-05");
    doc.counterparty_id = kCustomer;
    doc.warehouse_id = kWarehouse;
    doc.handler_id = kStaff;
    doc.account_id = QStringLiteral("-1");
    doc.lines = {{part, QStringLiteral("P") + part, quantity, price}};
    return doc;
}

BatchSettlement settlement(const QString& number, const QStringList& orders)
{
    BatchSettlement s;
    s.kind_id = kSettlementKind;
    s.number = number;
    s.date = QStringLiteral("2026-03-17");
    s.party_id = kManufacturer;
    s.handler_id = kStaff;
    s.account_id = kCash;
    s.total = QStringLiteral("200");
    s.settled_now = QStringLiteral("150");
    s.order_ids = orders;
    return s;
}

SalarySheet salary_sheet(const QString& month, int commission)
{
    QStringList cells{QStringLiteral("001"), QStringLiteral("李四"), QStringLiteral("3000"), QString::number(commission),
                      QStringLiteral("0")};
    // Pads with empty cells so the staff id lands in the last payroll column. For example, with
    // ten columns the five fixed cells get four empty ones and then the id.
    while (cells.size() < kPayrollColumns - 1)
        cells << QString();
    cells << kStaff;
    return SalarySheet{QStringLiteral("2025"), month, kCash, QStringLiteral("工资"), QStringLiteral("WGRQ"),
                       {PayrollRow::from_cells(cells)}};
}

} // namespace test_shop
