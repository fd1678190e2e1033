/*
 * Fills the database with the small shop the crash tests post into, and builds its documents.
 * prepare inserts, in one transaction, a warehouse, a partner, a staff member, an account, the
 * parts with stock and opening rows, and the warranty orders. start_session sets the session
 * globals to a full-rights operator. purchase and settlement return documents naming the shop's
 * parts, partner, staff and kinds. prepare needs g_database open.
 */
#include "crash_shop.h"

#include "app_frame/database.h"
#include "app_frame/datetime.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"

#include <QDate>

namespace crash_shop {

bool prepare()
{
    // Returns execute's result, so each step chains with && and the first failure skips the rest.
    const auto exec = [](const QString& sql, const QVariantList& params = {}) {
        return g_database.execute(sql, params);
    };
    // One transaction: any failed insert, or a failed commit, rolls everything back, so no
    // half-filled shop is left.
    if (!g_database.begin_transaction())
        return false;
    // insert or replace overwrites a warehouse row with ID 1 that is already there, instead of
    // failing the insert.
    bool ok = exec(QStringLiteral("insert or replace into kfsj (ID, BH, MC) values (1, 'K1', '总仓')"))
              && exec(QStringLiteral("insert into khsj (ID, BH, MC, DWLX, XS, YE) values (1, 'K0001', '华联电器', "
                                     "'厂家结算', '', 0)"))
              && exec(QStringLiteral("insert into ygsj (ID, BH, MC, YWY, XS, QXZID, JBGZ) values (2, '001', '李四', "
                                     "'真', '', '真', 3000)"))
              && exec(QStringLiteral("insert into kjkm (ID, MC, QC) values (501, '上门费', '<共用品牌会计科目>')"))
              // Settlements total the warranty orders' inspection fees.
              && store_fee_switch(SettlementFee::Inspection, true);
    // Each part gets a catalogue row at purchase price 30, a stock of 1000000 at 30 with Total
    // 30000000 (1000000 × 30), and a matching opening row.
    for (const QString& part : kParts) {
        ok = ok
             && exec(QStringLiteral("insert into pjsj (ID, BH, MC, JHJ) values (?, ?, ?, 30)"),
                     {part, QStringLiteral("P") + part, QStringLiteral("配件") + part})
             && exec(QStringLiteral("insert into pjkc (PJID, KFID, Qty, JJSL, Price, Total) values (?, ?, 1000000, 0, "
                                    "30, 30000000)"),
                     {part, kWarehouse})
             && exec(QStringLiteral("insert into qc (PJID, KFID, SL, JE, DJ) values (?, ?, 1000000, 0, 30)"),
                     {part, kWarehouse});
    }
    // Order numbers are padded to four digits (i = 7 gives BN0007); each order carries an
    // inspection fee of 100 for settlements to total.
    for (int i = 1; ok && i <= kWarrantyOrders; ++i)
        ok = exec(QStringLiteral("insert into wxsj (KID, BH, KHXM, WGRQ, JCF, CLF, QTF, SH, DQPP, DQXH, CPBH, WXYXM, BX, "
                                 "DJLX, HHZT, GMSD, JSBH, JSLB, JSDWID) values (?, ?, '王五', '2026-03-10', 100, 0, 0, "
                                 "'2', '海尔', 'KFR-35', '', '', '保内', '', '', '', '', '', '')"),
                  {kRepairKind, QStringLiteral("BN%1").arg(i, 4, 10, QLatin1Char('0'))});
    if (ok && g_database.commit_transaction())
        return true;
    g_database.rollback_transaction();
    return false;
}

void start_session()
{
    g_operator_name = QStringLiteral("张三");
    g_operator_id = kStaff;
    g_full_rights_text = full_rights_text();
    g_operator_rights = g_full_rights_text;
    // The business date is the settlement's date, which comes after the purchase's.
    g_business_date = make_datetime(QDate(2026, 3, 17));
    g_settings = kDefaultSettings;
    g_repair_order_kind = kRepairKind;
    g_rework_pending = 0;
}

StockDocument purchase(const QString& number)
{
    StockDocument doc;
    doc.kind_id = kPurchaseKind;
    doc.number = number;
    doc.date = QStringLiteral("2026-03-05");
    doc.counterparty_id = kPartner;
    doc.warehouse_id = kWarehouse;
    doc.handler_id = kStaff;
    doc.account_id = QStringLiteral("-1");
    // The line's part code is the P-prefixed code that prepare gave the part.
    doc.lines = {{kParts[0], QStringLiteral("P") + kParts[0], QStringLiteral("3"), QStringLiteral("20")}};
    return doc;
}

BatchSettlement settlement(const QString& number, const QStringList& orders)
{
    BatchSettlement s;
    s.kind_id = kSettlementKind;
    s.number = number;
    s.date = QStringLiteral("2026-03-17");
    s.party_id = kPartner;
    s.handler_id = kStaff;
    s.account_id = kCash;
    s.total = QStringLiteral("200");
    s.settled_now = QStringLiteral("150");
    s.order_ids = orders;
    return s;
}

} // namespace crash_shop
