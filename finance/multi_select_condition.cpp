/*
 * Builds the where clause and its bound values for the 多项选择 search from an OrderSelection. The
 * pieces are added in this order: the date range, the ten like tests with their wildcards escaped,
 * the SH<>'3' test, the optional partner filter, and the exclusion of held orders. Each value is
 * appended to params in the same order as its placeholder in the SQL.
 */
#include "finance/multi_select_condition.h"

#include "documents/settlement_hold.h"
#include "storage/database.h"

namespace {

// A 结算单位 that names no partner: empty, 0 or -1.
const QString kNoParty = QStringLiteral("cast(coalesce(nullif(trim(JSDWID),''),'0') as integer) <= 0");

QString order_selection_party_sql(const OrderSelection& s)
{
    if (!s.settling_party)
        return {};
    // Two placeholders, BX first and then the partner ID, which order_selection_party_params
    // supplies in that order.
    return QStringLiteral(" and BX=? and (") + kNoParty + QStringLiteral(" or trim(JSDWID)=?)");
}

QVariantList order_selection_party_params(const OrderSelection& s)
{
    if (!s.settling_party)
        return {};
    return {QStringLiteral("保内"), s.settling_party->trimmed()};
}

}  // namespace

BoundCondition order_selection_condition(const OrderSelection& s)
{
    BoundCondition c;
    if (s.by_finish_date) {
        c.sql = QStringLiteral("WGRQ>=? and WGRQ<=?");
        // The last day is widened to 23:59, so an order finished at any time on that day still
        // matches; for example, a `to` of T binds 'T 23:59'.
        c.params << s.from << s.to + QStringLiteral(" 23:59");
    } else {
        c.sql = QStringLiteral("1=1");
    }
    const QList<QPair<const char*, const QString*>> texts = {
        {"KHXM", &s.customer},  {"DQPP", &s.brand},       {"DQXH", &s.model},       {"BH", &s.number},
        {"CPBH", &s.factory_number}, {"WXYXM", &s.repairman}, {"BX", &s.warranty}, {"DJLX", &s.order_kind},
        {"HHZT", &s.status},    {"GMSD", &s.shop},
    };
    for (const auto& [column, text] : texts) {
        c.sql += QStringLiteral(" and ") + QLatin1String(column) + QStringLiteral(" like ? escape '\\'");
        // An empty text gives '%%', which matches any non-NULL value, so an untouched box narrows
        // nothing except NULLs.
        c.params << QLatin1Char('%') + like_escape(*text) + QLatin1Char('%');
    }
    c.sql += QStringLiteral(" and SH<> '3'");
    c.params << order_selection_party_params(s);
    c.sql += order_selection_party_sql(s);
    // An order a settlement holds, audited or not, is that settlement's.
    c.sql += QStringLiteral(" and not ") + held_by_settlement_condition();
    return c;
}

