/*
 * Keeps the money boxes of a repair order in step and works out each repairman's commission. In
 * the multi-fee state (保内 with switch 9997_08 on) the charge HJJE is the sum of 检查费, 材料费 and 其它费;
 * otherwise 检查费 is the charge less the other two. Every recalculation may copy the charge into
 * 本次结算 and then reruns the commission. For that it finds the first formula line of the repairman's
 * scheme whose condition slots match the order and evaluates its terms on the order's amounts. The
 * file also offers settlement parties and keeps the settle-in-full habit in the config file.
 */
#include "repair_intake/repair_fees.h"

#include "app_frame/datetime.h"
#include "app_frame/money.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "documents/posting_rules.h"
#include "repair_intake/order_helpers.h"
#include "staff/commission_formula.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kMultiFeeSwitch = QStringLiteral("9997_08");

double amount(const RepairOrderForm& form, const char* column)
{
    // The field's text read as a number, without rounding.
    return text_to_number(form.field(column));
}

// The commission switches and the order value each one takes.
struct ConditionSwitch {
    const char* key;
    const char* column;
};
constexpr ConditionSwitch kSwitches[] = {
    {"9996_01", "BX"}, {"9996_02", "XXLY"}, {"9996_03", "DJLX"}, {"9996_04", "DQLB"}};

// The month total of HJJE over the orders finished in the business date's
// month, each counted once per time the repairman stands in its WXYID; false
// when the query failed (the threshold is then not applied).
bool month_total(const QString& staff_id, double& total)
{
    const QDate date = datetime_date(g_business_date);
    const QString month = date.toString(QStringLiteral("yyyy-MM"));
    RecordSet rs;
    if (!rs.open(QStringLiteral("select HJJE,WXYID from wxsj where WGRQ>=? and WGRQ<=?"),
                 {month + QStringLiteral("-01"), month + QStringLiteral("-31 23:59")}))
        return false;
    total = 0;
    const qint64 own = id_value(staff_id);
    while (rs.next()) {
        // WXYID lists repairman IDs separated by blanks, compared as numbers. Example: HJJE 200
        // and WXYID "5 7 5" add 400 to the total of staff 5.
        const QStringList ids = rs.text(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const auto times =
            std::count_if(ids.begin(), ids.end(), [own](const QString& id) { return id_value(id) == own; });
        total += rs.number(0) * static_cast<double>(times);
    }
    return true;
}

// Part profit: (price - stock cost) x quantity over every part row whose part
// has a stock row with a cost in the order's warehouse.
double part_profit(const RepairOrderForm& form)
{
    double profit = 0;
    RecordSet rs;
    for (const OrderPartRow& row : form.parts) {
        if (row.part_id.isEmpty())
            continue;
        // Only the first stock row of the part in the order's warehouse is read; a part without
        // one adds nothing.
        if (!rs.open(QStringLiteral("select Price from pjkc where PJID=? and KFID=? limit 1"),
                     {row.part_id, form.field("KFID")})
            || !rs.next())
            continue;
        const double cost = rs.number(0);
        // A cost within 1e-7 of zero counts as no cost, so the row is left out rather than counted
        // as pure profit. Example: DJ 30, cost 20, SL 2 adds 20.
        if (std::fabs(cost) > 0.0000001)
            profit += (text_to_number(row.cell("DJ")) - cost) * text_to_number(row.cell("SL"));
    }
    return profit;
}

// The first six "<...>" values of a formula line (fewer when it has fewer).
QStringList condition_slots(const QString& line)
{
    QStringList values;
    qsizetype pos = 0;
    // Reads adjoining "<...>" groups from the start of the line; the first character that is not
    // "<" ends the reading, so "<a><b>c<d>" gives a and b. An unclosed "<" ends it too.
    while (values.size() < kCommissionSlotCount && pos < line.size() && line[pos] == QLatin1Char('<')) {
        const qsizetype end = line.indexOf(QLatin1Char('>'), pos + 1);
        if (end < 0)
            break;
        values << line.mid(pos + 1, end - pos - 1);
        pos = end + 1;
    }
    return values;
}

} // namespace

bool is_multi_fee_state(const RepairOrderForm& form)
{
    return form.field("BX") == QStringLiteral("保内") && setting_is_on(kMultiFeeSwitch);
}

double inspection_fee_left(const RepairOrderForm& form)
{
    return amount(form, "HJJE") - amount(form, "CLF") - amount(form, "QTF");
}

void balance_order_fees(RepairOrderForm& form)
{
    // Example outside the multi-fee state: HJJE 100, CLF 30, QTF 10 gives JCF 60.00; HJJE 20 with
    // CLF 30 gives 0.00.
    if (is_multi_fee_state(form))
        form.set_field("HJJE", money_text(amount(form, "JCF") + amount(form, "CLF") + amount(form, "QTF")));
    else
        // A charge not yet typed (or below the fees) leaves no inspection fee,
        // never a negative one; the audit still refuses such a charge.
        form.set_field("JCF", money_text(std::max(0.0, round_money(inspection_fee_left(form)))));
}

void charge_from_inspection_fee(RepairOrderForm& form, bool settle_in_full)
{
    if (!is_multi_fee_state(form))
        form.set_field("HJJE", money_text(amount(form, "JCF") + amount(form, "CLF") + amount(form, "QTF")));
    recalc_order_fees(form, settle_in_full);
}

void recalc_order_fees(RepairOrderForm& form, bool settle_in_full)
{
    balance_order_fees(form);
    // Copied after the balance, so 本次结算 gets the charge as just recomputed.
    if (settle_in_full)
        form.set_field("BCJS", form.field("HJJE"));
    recalc_order_commission(form);
}

void total_fee_rows(RepairOrderForm& form, bool settle_in_full)
{
    double sum = 0;
    for (const OrderFeeRow& row : form.fee_rows)
        sum += text_to_number(row.amount);
    // Outside the multi-fee state balance_order_fees then replaces this 检查费 with the charge less
    // the other fees.
    form.set_field("JCF", money_text(sum));
    recalc_order_fees(form, settle_in_full);
}

void total_other_fees(RepairOrderForm& form, bool settle_in_full)
{
    form.set_field("QTF", money_text(other_fee_total(form.other_fees)));
    recalc_order_fees(form, settle_in_full);
}

bool apply_warranty_choice(RepairOrderForm& form, bool settle_in_full)
{
    // 保内 without a brand record is refused only with the multi-fee switch on; the warranty box is
    // cleared and no fee is recalculated.
    if (form.field("BX") == QStringLiteral("保内") && !is_record_id(form.field("PPID"))
        && setting_is_on(kMultiFeeSwitch)) {
        show_message(QStringLiteral("多费用状态下，厂家品牌没有选择不能设置为保内状态！"));
        form.set_field("BX", QString());
        return false;
    }
    // Fee rows are reloaded first; in the multi-fee state 检查费 becomes their stored sum, otherwise
    // it is cleared and balance_order_fees derives it.
    show_stored_fee_rows(form);
    if (is_multi_fee_state(form)) {
        double total = 0;
        for (const OrderFeeRow& row : form.fee_rows)
            total += text_to_number(row.amount);
        form.set_field("JCF", money_text(total));
    } else {
        form.set_field("JCF", QString());
    }
    recalc_order_fees(form, settle_in_full);
    return true;
}

void show_stored_fee_rows(RepairOrderForm& form)
{
    const bool multi_fee = is_multi_fee_state(form);
    RecordSet rs;
    for (OrderFeeRow& row : form.fee_rows) {
        row.amount.clear();
        // An amount comes back only for a saved order in the multi-fee state: the first djfygl row
        // of the order, the form's kind and the row's subject. Every other row stays empty.
        if (multi_fee && !form.order_id.isEmpty()
            && rs.open(QStringLiteral("select JE from djfygl where DJID=? and KID=? and ZHID=? limit 1"),
                       {form.order_id, kind_id(form.kind), row.subject_id})
            && rs.next())
            row.amount = money_text(rs.number(0));
    }
}

bool settle_in_full_habit()
{
    // Only "真" means on; a missing key reads as 假, so the habit starts off.
    return read_ini(g_config_path, QStringLiteral("安装维修"), QStringLiteral("结清"), QStringLiteral("假"))
           == QStringLiteral("真");
}

void set_settle_in_full_habit(bool on)
{
    write_ini(g_config_path, QStringLiteral("安装维修"), QStringLiteral("结清"),
              on ? QStringLiteral("真") : QStringLiteral("假"));
}

QList<SettlementParty> settlement_parties_to_offer(const RepairOrderForm& form, const QStringList& present)
{
    QStringList candidates;
    QList<SettlementParty> parties;
    // On a 保内 order the unit of the brand named in DQPP is a candidate; without a unit record, an
    // entry with an empty ID explains why, worded by whether a brand was typed.
    if (form.field("BX") == QStringLiteral("保内")) {
        RecordSet rs;
        QString manufacturer;
        if (rs.open(QStringLiteral("select DWID from dqpp where MC=? limit 1"), {form.field("DQPP")}) && rs.next())
            manufacturer = rs.text(0);
        candidates << manufacturer;
        if (!is_record_id(manufacturer))
            parties.append({QString(), form.field("DQPP").isEmpty()
                                           ? QStringLiteral("（保内：未选厂家品牌，无厂家可结算）")
                                           : QStringLiteral("（品牌“%1”未指定厂家，请在厂家品牌中设置）")
                                                 .arg(form.field("DQPP"))});
    }
    if (!form.customer_id.isEmpty())
        candidates << form.customer_id;
    else if (!form.field("KHXM").trimmed().isEmpty() && !present.contains(kOrderCustomerParty))
        parties.append({kOrderCustomerParty, form.field("KHXM").trimmed()});
    QList<qint64> held;
    for (const QString& id : present)
        held << id_value(id);
    for (const QString& id : candidates) {
        const qint64 number = id_value(id);
        // Empty IDs, IDs already present and IDs added before are skipped, comparing as numbers,
        // so a brand unit that is also the customer is offered once.
        if (id.isEmpty() || held.contains(number))
            continue;
        held << number;
        parties.append({id, read_field_by_key(QStringLiteral("khsj"), QStringLiteral("MC"), id)});
    }
    return parties;
}

QString settlement_party_id(const RepairOrderForm& form, const QString& customer_id)
{
    const QString chosen = form.field("JSDWID");
    // The order-customer choice resolves to the caller's customer ID; no choice gives "-1".
    if (chosen == kOrderCustomerParty)
        return customer_id;
    return chosen.isEmpty() ? QStringLiteral("-1") : chosen;
}

QString commission_condition_key(const RepairOrderForm& form)
{
    QString key;
    for (const ConditionSwitch& s : kSwitches) {
        // Example: switches 01 and 03 on, BX 保内, DJLX empty, two repairmen give
        // "<保内><空><不用此项目><空><2><维修员>".
        if (!setting_is_on(QLatin1String(s.key))) {
            key += QStringLiteral("<空>");
            continue;
        }
        const QString value = form.field(s.column);
        key += QLatin1Char('<') + (value.isEmpty() ? QStringLiteral("不用此项目") : value) + QLatin1Char('>');
    }
    return key + QLatin1Char('<') + QString::number(form.staff.size()) + QStringLiteral("><维修员>");
}

double evaluate_repairman_commission(const RepairOrderForm& form, const QString& staff_id)
{
    const WaitCursor wait;
    RecordSet rs;
    // A failed query shows an error box and gives 0; a repairman without a scheme ID gives 0 with
    // no box.
    if (!rs.open(QStringLiteral("select TCID from ygsj where ID=? limit 1"), {staff_id})) {
        show_db_error(QStringLiteral("ygsj"), QStringLiteral("数据查询失败！"));
        return 0;
    }
    const QString scheme = rs.next() ? rs.text(0) : QString();
    if (!is_record_id(scheme))
        return 0;
    // The scheme's formula lines are read in ID order; the first whose slots match decides, and
    // later ones are never tried.
    if (!rs.open(QStringLiteral("select GSMX from tcgs where BH=? and BH<>'0' order by ID"), {scheme})) {
        show_db_error(QStringLiteral("tcgs"), QStringLiteral("数据查询出错啦！"));
        return 0;
    }
    const QStringList key = condition_slots(commission_condition_key(form));
    bool on[4];
    for (int i = 0; i < 4; ++i)
        on[i] = setting_is_on(QLatin1String(kSwitches[i].key));

    while (rs.next()) {
        const QString text = rs.text(0);
        const QStringList conditions = condition_slots(text);
        const QList<CommissionTerm> terms = read_commission_terms(text);
        // Lines with too few condition slots or no terms are skipped.
        if (conditions.size() < kCommissionSlotCount || terms.isEmpty())
            continue;
        bool matches = true;
        for (int i = 0; i < kCommissionSlotCount && matches; ++i)
            matches = (i < 4 && !on[i]) || conditions[i] == key[i];
        if (!matches)
            continue;

        const CommissionOutcome outcome =
            evaluate_commission_terms(terms, [&](CommissionToken token) -> std::optional<double> {
                switch (token) {
                case CommissionToken::Quota: {
                    double total = 0;
                    // A failed month query gives the quota no value, and evaluate_commission_terms
                    // gets nullopt.
                    return month_total(staff_id, total) ? std::optional<double>(total) : std::nullopt;
                }
                case CommissionToken::Collected:
                    return amount(form, "HJJE");
                case CommissionToken::Inspection:
                    // The 检查费 an order derives from its charge (应付 less 材料费
                    // and 其它费) falls below zero when the charge is less than
                    // the parts, as on a warranty order the customer pays
                    // nothing for: no labour was charged, so the term counts 0.
                    return amount(form, "JCF");
                case CommissionToken::Material:
                    return amount(form, "CLF");
                case CommissionToken::PartProfit:
                    return part_profit(form);
                case CommissionToken::Direct:
                    break;
                }
                // Direct and any token not handled above take no value from the order.
                return std::nullopt;
            });
        // The first matching line ends the search: an unmet quota gives 0, any other outcome its
        // amount.
        return outcome.kind == CommissionOutcome::QuotaNotMet ? 0 : outcome.amount;
    }
    return 0;
}

void recalc_order_commission(RepairOrderForm& form)
{
    // Commissions are recomputed only when ZDSX is 真; otherwise the typed commissions stay as they
    // are.
    if (form.field("ZDSX") != QStringLiteral("真"))
        return;
    for (OrderStaffRow& row : form.staff)
        row.commission = money_text(evaluate_repairman_commission(form, row.staff_id));
}
