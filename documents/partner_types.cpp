/*
 * Builds the khsj filter for a kind's partner list, folding returns into the kind they take back.
 */
#include "documents/partner_types.h"

#include "storage/database.h"

QString mirrored_partner_kind(const QString& kind_name)
{
    const QString name = QString(kind_name).remove(QLatin1Char(' '));
    if (name == QStringLiteral("进货退货单"))
        return QStringLiteral("进货单");
    if (name == QStringLiteral("销售退货单"))
        return QStringLiteral("销售单");
    return {};
}

QString partner_list_condition(const QString& kind_name)
{
    const QString name = QString(kind_name).remove(QLatin1Char(' '));
    const QString mirrored = mirrored_partner_kind(name);
    // The type tests are or-ed inside parentheses so that the stopped test (XS) below holds for
    // each of them; for 销售退货单 that is its own type, 销售单 and the untyped.
    QString types = QStringLiteral("DWLX=") + sql_text(name);
    if (!mirrored.isEmpty())
        types += QStringLiteral(" or DWLX=") + sql_text(mirrored);
    // A customer the repair counter registered has no type; the sales side
    // offers him too.
    if (name == QStringLiteral("销售单") || mirrored == QStringLiteral("销售单"))
        types += QStringLiteral(" or ifnull(DWLX,'')=''");
    return QStringLiteral("(") + types + QStringLiteral(") and XS <> '真'");
}
