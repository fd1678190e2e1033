/*
 * Turns a klb row into a DocumentKind. load_document_kind fetches the row by ID and passes its MC,
 * ID and SHWL to document_kind_from_row, which fills fixed positions from the brace-delimited
 * items in the SHWL settings text. Switch positions become "真" or stay empty, and positions 7 and
 * 10 are never filled.
 */
#include "app_frame/document_kind.h"

#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "storage/codec.h"
#include "storage/database.h"

namespace {

// The stock table a 保存表 / 联动表 value names; values 0, 3 and 4 name none.
// Of two items the one naming the staff table wins.
QString stock_table_of(const QString& settings, const QString& key)
{
    if (settings.contains(QStringLiteral("{") + key + QStringLiteral(":2}")))
        return QStringLiteral("ygpjkc");
    if (settings.contains(QStringLiteral("{") + key + QStringLiteral(":1}")))
        return QStringLiteral("pjkc");
    return {};
}

QString switch_on(const QString& settings, const char16_t* item)
{
    return settings.contains(QStringView(item)) ? QStringLiteral("真") : QString();
}

} // namespace

DocumentKind load_document_kind(const QString& kind_id, int report_missing)
{
    DocumentKind kind;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select MC, ID, SHWL from klb where ID=?"), {kind_id})) {
        show_db_error(QStringLiteral("klb"), QStringLiteral("数据查询出错啦！"));
        return kind;
    }
    if (!rs.next()) {
        if (report_missing > 0)
            show_message(QStringLiteral("传送数据出错!-单据类型"));
        return kind;
    }
    return document_kind_from_row(rs.text(0), rs.text(1), rs.text(2));
}

DocumentKind document_kind_from_row(const QString& name, const QString& id, const QString& settings)
{
    DocumentKind kind;
    kind[0] = name;
    kind[11] = id;
    kind[16] = settings;

    // Position 2 is always the opposite of position 1, so any text without this exact item, an
    // empty one included, gives 出 then 进.
    const bool in = settings.contains(QStringLiteral("{保存表方向:进}"));
    kind[1] = in ? QStringLiteral("进") : QStringLiteral("出");
    kind[2] = in ? QStringLiteral("出") : QStringLiteral("进");
    // A switch is on only for the exact item with 真; another value or a missing item leaves it
    // empty.
    kind[3] = switch_on(settings, u"{核算数量:真}");
    kind[4] = switch_on(settings, u"{核算成本:真}");
    kind[5] = switch_on(settings, u"{禁止零仓库出仓:真}");
    kind[6] = switch_on(settings, u"{保存自动审核:真}");
    kind[8] = switch_on(settings, u"{核算账户金额:真}");
    kind[15] = switch_on(settings, u"{单号不能修改:真}");

    // The four bytes after the key: a category written shorter brings the
    // braces that follow it along.
    const QString category_key = QStringLiteral("{往来业务类别:");
    const qsizetype at = settings.indexOf(category_key);
    if (at >= 0)
        kind[9] = gbk_left(settings.mid(at + category_key.size()), 4);

    if (settings.contains(QStringLiteral("{旧件:真}")))
        kind[12] = QStringLiteral("旧");
    kind[13] = stock_table_of(settings, QStringLiteral("保存表"));
    kind[14] = stock_table_of(settings, QStringLiteral("联动表"));
    return kind;
}
