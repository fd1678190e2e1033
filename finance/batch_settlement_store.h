#pragma once
// 厂家结算 without widgets: a manufacturer settles many warranty repair orders in
// one money document. The settlement is a wxsj row of a kind of category 7; its
// lines are the repair orders themselves, which name it in JSBH (with JSLB
// '厂家结算' and the party in JSDWID). Saving stores the header and moves the
// membership of the orders; auditing posts the settlement (ledger rows, the
// settlement row, the party's balance) and stamps it and its orders audited.
// Being its lines, an order that joins or leaves a settlement moves the
// settlement's change stamp, whoever writes it (the schema's triggers), so a
// form that read the settlement before is refused by the write guard.

#include "documents/write_guard.h"

#include <QList>
#include <QString>
#include <QStringList>

inline const QString kBatchSettledMark = QStringLiteral("厂家结算");

// The three shop-wide switches (sysinfo 9995_01..03) that decide which fees of
// an order count towards the settlement total.
enum class SettlementFee { Inspection = 0, Material = 1, Other = 2 };
struct FeeSwitches {
    bool inspection = false;  // 检查费 JCF
    bool material = false;    // 材料费 CLF
    bool other = false;       // 其它费 QTF
};
FeeSwitches read_fee_switches();
// Stores one switch ('真' or '假'), creating its row the first time. False after
// the error box ("数据更新出错啦！" or "数据新增出错啦！", context sysinfo).
bool store_fee_switch(SettlementFee fee, bool on);

// The fees of one included order as the grid shows them.
struct OrderFees {
    QString inspection;  // JCF
    QString other;       // QTF
    QString material;    // CLF
};
// The total of the switched-on fees over the orders as plain number text; the
// empty text when no fee was added at all (no orders, or every switch off).
QString settlement_total(const QList<OrderFees>& orders, const FeeSwitches& switches);

// One settlement as the window holds it.
struct BatchSettlement {
    QString id;  // wxsj.ID; empty until the first save
    QString kind_id;
    QString number;       // BH
    QString date;         // RQ, yyyy-mm-dd
    QString party_id;     // DWID, khsj.ID
    QString handler_id;   // YGID
    QString method;       // JSFS
    QString account_id;   // ZHID; "-1" or empty when no account is chosen
    QString total;        // HJJE, the recomputed total (may be empty)
    QString settled_now;  // BCJS
    QString discount;     // YHJE
    QString remark;       // BZ
    QString state;        // SH as stored ("3" audited)
    qint64 stamp = 0;     // XGBJ as loaded or last written here
    QStringList order_ids;  // the included repair orders, in grid order
    QList<int> order_rows;  // the grid row of each of them; empty: 1, 2, 3 ...
};

// The stored settlement as the form holds it, for the write guard.
LoadedRecord loaded_settlement(const BatchSettlement& settlement);

// The stored settlement with the IDs of the orders that name it (ascending);
// false when there is no such row or the query failed (its box shown).
bool load_batch_settlement_record(const QString& id, BatchSettlement& settlement);

// Stores the settlement in one transaction: the header (a new one gets its ID
// and advances its kind's counter), the release of the orders it held before
// and the mark of the orders it holds now; with post true the same transaction
// audits it. Rights "913"+kind+"01" (new) or "02"; a settlement the form shows
// audited takes only its remark (after "此单已审核，只能修改[备注]栏，是否继续保存？").
// A stored settlement is written only while it is as the form loaded it (state
// and stamp, the write guard); settlement.state and settlement.stamp then
// take what was written.
// "无保存明细！" without orders; an order another settlement holds (audited or
// not) is refused with "第" + row + "行：工单【" + number + "】已在结算单【" +
// its number + "】中，请先从该结算单中移除！", one audited on its own with "第" +
// row + "行：工单【" + number + "】已审核或已在其它结算单中！", one whose 结算单位
// is another partner with "第" + row + "行：工单【" + number + "】的结算单位不是本结算单位，不能结算！",
// one another computer deleted with "第" + row + "行：工单（ID=" + id +
// "）已被其他电脑删除，请从结算单中移除！" (all checked again inside the write); "无合计金额，是否继续保存？" for a zero total of the listed
// orders. Amounts that are no money with two decimals are refused with
// "金额输入有误：" + the box's label. The stored total (HJJE) is what the orders
// it holds give under the shop's fee switches, worked out once inside the
// transaction (the posting uses the same figure); the switches are kept with it
// (HJFXX). settlement.total is set to the stored total. Writes one
// operation-log row. True when stored.
bool save_batch_settlement(BatchSettlement& settlement, bool post = false);

// Posts the settlement inside the caller's transaction, from the orders it holds
// (JSBH), not from settlement.total: '212' their total under the settlement's
// fee switches (stored again as HJJE), '228' the cost of their part lines that
// moved stock (Σ CBDJ × |SL|, pending 待用 lines left out) and '39' the same
// cost taken out of the stock value, the chosen account and
// one sfkmx row for the money received now, '19' what stays open (total −
// settled now − discount), '231' the discount; the party's YE moves by what
// stays open; the settlement and its orders are stamped audited. A settlement
// that holds no order is refused ("此结算单没有工单，不能审核！"). False after a
// refusal or a failed statement (its box shown); the caller rolls back.
bool post_batch_settlement(const BatchSettlement& settlement);

// 审核单据: stores the settlement first (without posting); a settlement that was
// not stored before the command only gets stored. A stored one is posted in
// one transaction; an audited one is first taken back (after "单据已经由" …
// "审核过 ， 确定重新审核吗？"). Right "913"+kind+"04". True when posted.
bool audit_batch_settlement(BatchSettlement& settlement);
// The posting step of 审核单据 for a stored settlement (the window has saved it
// itself), behind the write guard: the settlement must still be as the form
// loaded it; loaded then takes the audited state and the new stamp. The id
// form takes the settlement as it stands now.
bool audit_stored_batch_settlement(LoadedRecord& loaded);
bool audit_stored_batch_settlement(const QString& settlement_id);

// 取消审核 of an audited settlement (after "单据已经由【" … "】审核过 ，确定取消审核吗？"):
// the posting is taken back and its orders lose their audit stamps, in one
// transaction; they stay held by the settlement. Right "913"+kind+"04". Behind
// the write guard like the audit. True when taken back.
bool unaudit_batch_settlement(LoadedRecord& loaded);
bool unaudit_batch_settlement(const QString& settlement_id);

// The cancel-audit of a stored settlement inside the caller's write (the one
// its window and every other road use): an audited one has its posting taken
// back (unaudit_document) and its orders lose their audit stamps; one that is
// not audited is left as it is. Its orders stay held by it.
bool take_back_batch_settlement(const QString& settlement_id);
// The delete of a stored settlement inside the caller's write, audited or only
// saved: its cancel-audit, then its orders given back (JSBH, JSLB emptied: free
// for another settlement or a receipt; JSDWID back to what it was before the
// settlement took the order, kept in YJSDWID), then its rows and its header
// (delete_document_rows). A save lets go the same way of the orders it no
// longer lists.
bool delete_batch_settlement_rows(const QString& settlement_id);
