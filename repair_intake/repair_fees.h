#pragma once
// The money area of a repair order: the fee arithmetic that keeps inspection
// fee, material fee, other fees, the charge and the amount settled now in
// step, the warranty rule that switches to fees by subject, and the
// per-order commission of the repairmen from their commission schemes.
// Amounts are written as money with two decimals.

#include "repair_intake/repair_order_form.h"

// Multi-fee state: warranty "保内" while the shop switch 9997_08 is on. The
// charge is then read-only and the sum of the fees; otherwise the operator types
// the charge and the inspection fee is what remains.
bool is_multi_fee_state(const RepairOrderForm& form);

// Brings the fees into step: HJJE := JCF + CLF + QTF in the multi-fee state,
// otherwise JCF := HJJE - CLF - QTF, never below 0 (the charge the operator typed
// stands; one below the fees is refused at the audit).
void balance_order_fees(RepairOrderForm& form);

// An inspection fee the operator typed outside the multi-fee state: the charge
// follows it (HJJE := JCF + CLF + QTF), then recalc_order_fees.
void charge_from_inspection_fee(RepairOrderForm& form, bool settle_in_full);

// The inspection fee the charge leaves once material and other fees are taken
// out: HJJE - CLF - QTF.
double inspection_fee_left(const RepairOrderForm& form);

// Recomputes HJJE (multi-fee) or JCF (single charge) from the other amounts;
// with settle_in_full BCJS becomes the charge; then the commissions when the
// form refreshes them automatically (ZDSX '真').
void recalc_order_fees(RepairOrderForm& form, bool settle_in_full);

// After an edit of the fee-subject grid: JCF := the sum of its amounts, then
// recalc_order_fees.
void total_fee_rows(RepairOrderForm& form, bool settle_in_full);

// After an edit of the other-fee grid: QTF := the sum of its amounts, then
// recalc_order_fees.
void total_other_fees(RepairOrderForm& form, bool settle_in_full);

// Applies the warranty choice (BX): "保内" without a brand while 9997_08 is on
// is refused with "多费用状态下，厂家品牌没有选择不能设置为保内状态！" and BX is
// emptied (false, nothing recomputed). In the multi-fee state the fee rows take
// the order's stored subject postings and JCF their total; otherwise the row
// amounts and JCF are emptied. Then recalc_order_fees.
bool apply_warranty_choice(RepairOrderForm& form, bool settle_in_full);
// The fee rows of the order as stored: in the multi-fee state each takes the
// order's posting on its subject, otherwise all are empty. Nothing else changes:
// a stored order is shown with its stored amounts and commissions, and the fee
// rules run only when the operator edits.
void show_stored_fee_rows(RepairOrderForm& form);

// The settle-in-full habit of this PC: sys.ini [安装维修] 结清, "真" or "假"
// (missing reads as off).
bool settle_in_full_habit();
void set_settle_in_full_habit(bool on);

// A settlement party the 结算单位 list offers: partner ID and name.
struct SettlementParty {
    QString id;
    QString name;
};
// The parties to add to the 结算单位 list that it does not hold yet (present:
// the IDs it holds): for 保内 the brand's manufacturer (dqpp.DWID by the
// brand name DQPP), then the order's customer; each once. A 保内 order whose
// brand names no manufacturer gets, in the manufacturer's place, a party with
// no ID whose name says so. A customer the save has still to register is
// offered under his typed name with the ID kOrderCustomerParty.
QList<SettlementParty> settlement_parties_to_offer(const RepairOrderForm& form, const QStringList& present);

// The 结算单位 of an order whose customer is registered by its own save.
inline const QString kOrderCustomerParty = QStringLiteral("本单客户");

// The partner ID a save writes as JSDWID: the chosen one ('-1' for none), the
// order's customer where kOrderCustomerParty was chosen.
QString settlement_party_id(const RepairOrderForm& form, const QString& customer_id);

// --- commission

// The condition key of the order: one "<...>" per switch 9996_01..04 ("<空>"
// when off, "<不用此项目>" for an empty value), then "<n><维修员>".
QString commission_condition_key(const RepairOrderForm& form);

// The commission of one repairman for the order; 0 without a scheme or a
// matching line.
double evaluate_repairman_commission(const RepairOrderForm& form, const QString& staff_id);

// Writes every repairman's commission (money) when ZDSX is '真'.
void recalc_order_commission(RepairOrderForm& form);
