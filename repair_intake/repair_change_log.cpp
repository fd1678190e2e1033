/*
 * Builds and writes the change text of a repair order save. A fixed table lists the watched
 * columns with a default caption and a condition. watched_entries pairs each with the form's
 * label, loaded value and shown value, and repair_order_change_text keeps the entries that changed
 * and whose condition holds. These come after a heading of the mode and order number and before
 * the repairman names and commissions. record_repair_order_changes passes the whole text to the
 * operation log.
 */
#include "repair_intake/repair_change_log.h"

#include "app_frame/money.h"
#include "app_frame/operation_log.h"
#include "storage/database.h"

namespace {

// One watched column: the form column, the caption used when the form has no label for it, and
// when its change is logged.
struct Watched {
    const char* column;
    const char* label;  // default caption of the box's label
    ChangeCondition condition;
};

// One-letter aliases keep the table below to four entries a line.
constexpr ChangeCondition A = ChangeCondition::Always;
constexpr ChangeCondition D = ChangeCondition::ValidDate;
constexpr ChangeCondition M = ChangeCondition::Money;
constexpr ChangeCondition Z = ChangeCondition::MoneyNotZero;

// Columns of the boxes; YH, MDID and PDRQ are the discount and the store
// dispatch boxes, which the order's header does not store.
constexpr Watched kWatched[] = {
    {"CPBH", "厂派编号", A}, {"DJLX", "单据类型", A}, {"HHZT", "工单状态", A}, {"KHXM", "客户名称", A},
    {"GDDH", "固定电话", A}, {"YDDH", "移动电话", A}, {"XXLY", "信息来源", A}, {"LXDZ", "联系地址", A},
    {"KHLX", "客户类型", A}, {"DQPP", "厂家品牌", A}, {"DQLB", "类    别", A}, {"DQXH", "型    号", A},
    {"JH1", "机号1", A},     {"GJRQ", "购买时间", D}, {"GMSD", "购买商店", A}, {"FPHM", "发票号码", A},
    {"JH2", "机号2", A},     {"BX", "保    修", A},    {"BXKH", "保修卡号", A}, {"FJ", "附    件", A},
    {"JQWG", "机器外观", A}, {"BXGZ", "报修故障", A}, {"GZCXQK", "故障出现情况", A}, {"YSFY", "预算费用", A},
    {"RQ", "接修日期", D},   {"PGRQ", "派工时间", D}, {"YYRQ", "预约时间", D}, {"YGID", "受 理 员", A},
    {"CLJG", "故障现象", A}, {"GZYY", "故障原因", A}, {"WXCS", "维修措施", A}, {"YYWH", "元件位号", A},
    {"CQYY", "超期原因", A}, {"BZ", "维修备注", A},   {"HJJE", "收费金额", M}, {"WGRQ", "完工时间", D},
    {"YHYJ", "用户意见", A}, {"JCF", "检 查 费", Z},  {"FJRQ", "发件日期", D}, {"WXBX", "维修保修", A},
    {"JFFS", "交付方式", A}, {"JFSM", "交付说明", A}, {"MDID", "派单部门", A}, {"PDRQ", "派单时间", D},
    {"KFID", "库房", A},     {"YJYGID", "维修用件员工", A}, {"JSDWID", "结算单位", A}, {"FJPH", "发件票号", A},
    {"JSFS", "结算方式", A}, {"BCJS", "本次结算", M}, {"YH", "优    惠", Z},   {"ZHID", "操作帐户", A},
};

bool is_money(const ChangeEntry& entry)
{
    return entry.condition == ChangeCondition::Money || entry.condition == ChangeCondition::MoneyNotZero;
}

// An amount to the cent, however the box writes it ("" and "0.00" are both 0).
double cents(const QString& text)
{
    // Rounded to the cent, so "12.5" and "12.50" compare equal and "" counts as 0.
    return round_money(text_to_number(text));
}

// The new value differs from the loaded one: amounts as money, all else as text.
bool changed(const ChangeEntry& entry)
{
    // Example: loaded "" and new "0.00" both give 0 cents, so an amount box left at zero logs
    // nothing.
    if (is_money(entry))
        return cents(entry.value) != cents(entry.loaded);
    return entry.value != entry.loaded;
}

bool holds(const ChangeEntry& entry)
{
    switch (entry.condition) {
    case ChangeCondition::ValidDate:
        // A date box that was cleared, or holds text that is not a date, stays out of the log even
        // though it changed.
        return is_valid_date_text(entry.value);
    case ChangeCondition::MoneyNotZero:
        return cents(entry.value) != 0;
    case ChangeCondition::Money:
    case ChangeCondition::Always:
        break;
    }
    return true;
}

QString entry_text(const QString& label, const QString& old_value, const QString& new_value)
{
    // Example: label 保修, old 保外, new 保内 gives 保修:{保外>>保内}.
    return label + QStringLiteral(":{") + old_value + QStringLiteral(">>") + new_value + QLatin1Char('}');
}

QString names_text(const QList<OrderStaffRow>& staff, bool commissions)
{
    QString text;
    for (const OrderStaffRow& row : staff)
        text += without_blanks(commissions ? row.commission : row.name) + QLatin1Char(' ');
    return text;
}

} // namespace

QList<ChangeEntry> watched_entries(const RepairOrderForm& form)
{
    QList<ChangeEntry> entries;
    for (const Watched& w : kWatched) {
        const QString column = QLatin1String(w.column);
        // The label falls back to the table's caption when the form has none for the column; the
        // new value is the box's shown text, not its stored field.
        entries.append({form.labels.value(column, QString::fromUtf8(w.label)), form.loaded.value(column),
                        form.shown_text(column), w.condition});
    }
    return entries;
}

QString repair_order_change_text(const RepairOrderForm& form)
{
    QString text = form.mode + QStringLiteral("：");
    const QString label = without_blanks(form.labels.value(QStringLiteral("BH"), QStringLiteral("维修单号")));
    const QString old_number = form.loaded.value(QStringLiteral("BH"));
    const QString number = form.field("BH");
    // The number shows as old>>new only when a loaded number exists and differs; a new order logs
    // just its number.
    if (old_number != number && !old_number.isEmpty())
        text += label + QLatin1Char('{') + old_number + QStringLiteral(">>") + number + QLatin1Char('}');
    else
        text += label + QLatin1Char('{') + number + QLatin1Char('}');

    for (const ChangeEntry& entry : watched_entries(form))
        if (changed(entry) && holds(entry))
            text += entry_text(entry.label, entry.loaded, entry.value);

    // loaded_staff_text holds the names, "|", then the commissions; with no "|" the repairman
    // entries are left out.
    const QStringList old_staff = form.loaded_staff_text.split(QLatin1Char('|'));
    if (old_staff.size() >= 2) {
        const QString names = names_text(form.staff, false);
        const QString commissions = names_text(form.staff, true);
        // Compared without blanks so a change of spacing alone logs nothing; the entry still
        // writes both texts as they are.
        if (without_blanks(old_staff[0]) != without_blanks(names))
            text += entry_text(QStringLiteral("维修员姓名"), old_staff[0], names);
        if (without_blanks(old_staff[1]) != without_blanks(commissions))
            text += entry_text(QStringLiteral("维修员提成"), old_staff[1], commissions);
    }
    return text;
}

bool record_repair_order_changes(const RepairOrderForm& form, const QString& order_id)
{
    return write_operation_log(repair_order_change_text(form), order_id);
}
