/*
 * Builds the SQL condition texts for the partner list and the category strings kept in khsj. Every
 * category code is padded to eight characters before it is searched or stored, so a condition and
 * a stored LBBM match. Each non-empty condition that the list or the tree gets ends with the
 * not-stopped clause. Only the search form can leave it out, when asked.
 */
#include "admin/partner_conditions.h"

#include "storage/database.h"

#include <QStringList>

namespace {

// The edit window stores XS as "真" for a stopped partner, so this clause keeps stopped partners
// out.
const QString kNotStopped = QStringLiteral("XS <> '真'");

QStringList quick_search_columns()
{
    return {QStringLiteral("BH"),   QStringLiteral("MC"),   QStringLiteral("GDDH"),
            QStringLiteral("YDDH"), QStringLiteral("LXDZ"), QStringLiteral("YZBM")};
}

}  // namespace

// A code longer than eight characters is cut to its last eight: "123456789" gives "23456789".
QString partner_category_code(const QString& code)
{
    return (QStringLiteral("00000000") + code).right(8);
}

bool partner_in_category(const QString& lbbm, const QString& code)
{
    return lbbm.contains(partner_category_code(code));
}

QString partner_category_condition(const QString& code)
{
    // "12" gives 12, above 1e-7, and is listed. "-1" and "-6" are matched as literal texts. Any
    // other code, such as "0", gives an empty condition.
    const double value = text_to_number(code);
    const bool listed = value > 1e-7 || code == QLatin1String("-1") || code == QLatin1String("-6");
    if (!listed)
        return {};
    return QStringLiteral("LBBM like ") + like_contains(partner_category_code(code)) + QStringLiteral(" and ")
           + kNotStopped;
}

QString partner_quick_search_condition(const QString& text)
{
    return any_column_contains(quick_search_columns(), text) + QStringLiteral(" and ") + kNotStopped;
}

QString partner_search_condition(const QString& text, const QString& category_code, bool include_stopped)
{
    QString condition;
    if (!category_code.isEmpty())
        condition = QStringLiteral("LBBM like ") + like_contains(partner_category_code(category_code))
                    + QStringLiteral(" and ");
    // The << appends BZ to the returned list, so the search form looks at the six quick-search
    // columns plus the remark.
    condition += any_column_contains(quick_search_columns() << QStringLiteral("BZ"), text);
    if (!include_stopped)
        condition += QStringLiteral(" and ") + kNotStopped;
    return condition;
}

PartnerCategoryTexts partner_category_texts(const QList<TickedCategory>& ticked)
{
    PartnerCategoryTexts texts;
    for (const TickedCategory& t : ticked) {
        // Prepending reverses the order: ticking codes 1 then 2 gives codes "00000002#00000001#",
        // with the names in the same order.
        texts.codes.prepend(partner_category_code(t.code) + QLatin1Char('#'));
        texts.names.prepend(t.name + QLatin1Char('#'));
    }
    return texts;
}
