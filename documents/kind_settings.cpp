/*
 * Builds and reads the settings text of a document kind. KindSettings::text turns editor values
 * into fifteen "{key:value}" items in the order of kKeys, and derives 财务方向 through
 * money_direction. The static lists hold the codes and labels the kind editor offers.
 * counterparty_table and stock_table_name map those codes to table names. lowest_free_kind_id
 * scans klb for the first unused ID for a new kind.
 */
#include "documents/kind_settings.h"

#include "app_frame/rights.h"
#include "storage/database.h"

#include <array>

namespace {

// Indexed by KindSettingItem, so the order must match the enum and the values array in text().
// Both are walked by position.
const std::array<const char16_t*, kKindSettingCount> kKeys = {
    u"单据名称", u"保存表方向", u"财务方向",     u"核算数量", u"旧件",     u"核算成本",     u"核算账户金额", u"禁止零仓库出仓",
    u"往来业务类别", u"往来单位", u"保存表", u"联动表", u"启用单据", u"保存自动审核", u"单号不能修改",
};

QString flag(bool on)
{
    return on ? QStringLiteral("真") : QStringLiteral("假");
}

} // namespace

QString kind_setting_key(KindSettingItem item)
{
    // at() throws std::out_of_range for an item outside 0..14 rather than reading past the array.
    return QString::fromUtf16(kKeys.at(static_cast<size_t>(item)));
}

QString kind_setting_item(KindSettingItem item, const QString& value)
{
    return QLatin1Char('{') + kind_setting_key(item) + QLatin1Char(':') + value + QLatin1Char('}');
}

const QList<KindListEntry>& business_categories()
{
    static const QList<KindListEntry> list = {
        {1100, QStringLiteral("维修")},     {2101, QStringLiteral("进货")},     {2107, QStringLiteral("进货退货")},
        {2102, QStringLiteral("销售")},     {2103, QStringLiteral("销售退货")}, {2304, QStringLiteral("员工借还")},
        {2205, QStringLiteral("厂家借还")}, {2506, QStringLiteral("调拔")},     {3101, QStringLiteral("日常收支")},
        {4101, QStringLiteral("应收应付")}, {5401, QStringLiteral("转账")},     {2108, QStringLiteral("盘点单")},
        {2309, QStringLiteral("缺件申请单")}, {7101, QStringLiteral("厂家结算")}, {9020, QStringLiteral("其它")},
    };
    return list;
}

const QList<KindListEntry>& counterparty_kinds()
{
    static const QList<KindListEntry> list = {
        {1, QStringLiteral("往来单位")}, {2, QStringLiteral("厂家")}, {3, QStringLiteral("员工")},
        {4, QStringLiteral("其他")},     {5, QStringLiteral("仓库")},
    };
    return list;
}

const QList<KindListEntry>& stock_table_codes()
{
    static const QList<KindListEntry> list = {
        {0, QStringLiteral("无")},           {1, QStringLiteral("帐面库存")},         {2, QStringLiteral("员工借还库存")},
        {3, QStringLiteral("厂家借还库存")}, {4, QStringLiteral("往来单位借还库存")},
    };
    return list;
}

QString counterparty_table(int code)
{
    // Codes outside 1..5 match no case and fall to the empty result, just as 4 (Other) does.
    switch (static_cast<CounterpartyKind>(code)) {
    case CounterpartyKind::Partner: return QStringLiteral("khsj");
    case CounterpartyKind::Manufacturer: return QStringLiteral("dqpp");
    case CounterpartyKind::Staff: return QStringLiteral("ygsj");
    case CounterpartyKind::Warehouse: return QStringLiteral("kfsj");
    case CounterpartyKind::Other: break;
    }
    return {};
}

QString stock_table_name(int code)
{
    // Only codes 1 and 2 name a table. 0, 3, 4 and any other value, such as -1 from an unselected
    // list, give empty.
    switch (static_cast<StockTableCode>(code)) {
    case StockTableCode::Stock: return QStringLiteral("pjkc");
    case StockTableCode::StaffStock: return QStringLiteral("ygpjkc");
    case StockTableCode::None:
    case StockTableCode::ManufacturerLoan:
    case StockTableCode::PartnerLoan: break;
    }
    return {};
}

QString money_direction(const QString& business_category, const QString& stock_direction)
{
    // An empty category, or "-1" whose first character is '-', is outside the families 3, 4 and 7
    // and so takes the flipped direction. Anything that is not 进 flips to 进.
    const QChar family = business_category.isEmpty() ? QChar() : business_category.front();
    if (family == u'3' || family == u'4' || family == u'7')
        return stock_direction;
    return stock_direction == QStringLiteral("进") ? QStringLiteral("出") : QStringLiteral("进");
}

QString KindSettings::text() const
{
    // An unselected category is written as "-1". For example, 3101 with 进 gives 财务方向 进, and 2101
    // with 进 gives 出.
    const QString category = QString::number(business_category);
    const std::array<QString, kKindSettingCount> values = {
        name,
        stock_direction,
        money_direction(category, stock_direction),
        flag(counts_quantity),
        flag(old_part),
        flag(counts_cost),
        flag(posts_account_amounts),
        flag(no_issue_from_empty_warehouse),
        category,
        QString::number(counterparty),
        QString::number(stock_table),
        QString::number(linked_table),
        flag(enabled),
        flag(audit_on_save),
        flag(number_locked),
    };
    QString out;
    // Key i is paired with values[i], and the items are concatenated with no separator.
    for (int i = 0; i < kKindSettingCount; ++i)
        out += kind_setting_item(static_cast<KindSettingItem>(i), values.at(static_cast<size_t>(i)));
    return out;
}

bool lowest_free_kind_id(int& id)
{
    id = 0;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from klb where ID between 1 and ? order by ID"), {kHighestDocumentKindId}))
        return false;
    int candidate = 1;
    // IDs arrive sorted, so the loop stops at the first gap: rows 1, 2, 4 leave candidate at 3.
    // Gapless rows 1..N leave N+1, and if that exceeds kHighestDocumentKindId then id stays 0.
    while (rs.next() && static_cast<int>(rs.number(0)) == candidate)
        ++candidate;
    if (candidate <= kHighestDocumentKindId)
        id = candidate;
    return true;
}
