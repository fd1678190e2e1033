// Stand-in for the kind loader of app_frame until it lands on main.
#include "documents/kind_loader_standin.h"

#include "app_frame/database.h"

// Fills a DocumentKind from the klb row with this ID: its name, its ID and its settings text SHWL,
// then flags found by plain substring search in SHWL. A failed query (after the error box) or a
// missing row returns the kind untouched. The int argument is not used.
DocumentKind load_document_kind(const QString& kind_id, int)
{
    DocumentKind k;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select * from klb where ID=?"), {kind_id})) {
        show_db_error(QStringLiteral("klb"), QStringLiteral("数据查询出错啦！"));
        return k;
    }
    if (!rs.next())
        return k;
    k[0] = rs.text(QStringLiteral("MC"));
    k[11] = rs.text(QStringLiteral("ID"));
    const QString s = rs.text(QStringLiteral("SHWL"));
    k[16] = s;
    const auto has = [&](const char* t) { return s.contains(QString::fromUtf8(t)); };
    // k[2] always holds the opposite of k[1]. A SHWL without "{保存表方向:进}", the empty one included,
    // gives 出 and 进.
    k[1] = has("{保存表方向:进}") ? QStringLiteral("进") : QStringLiteral("出");
    k[2] = has("{保存表方向:进}") ? QStringLiteral("出") : QStringLiteral("进");
    if (has("{保存自动审核:真}")) k[6] = QStringLiteral("真");
    if (has("{核算数量:真}")) k[3] = QStringLiteral("真");
    if (has("{核算账户金额:真}")) k[8] = QStringLiteral("真");
    if (has("{核算成本:真}")) k[4] = QStringLiteral("真");
    if (has("{单号不能修改:真}")) k[15] = QStringLiteral("真");
    const qsizetype c = s.indexOf(QStringLiteral("{往来业务类别:"));
    // The key is 8 UTF-16 units long, so "{往来业务类别:2101}" yields "2101".
    if (c >= 0) k[9] = s.mid(c + 8, 4);
    if (has("{旧件:真}")) k[12] = QStringLiteral("旧");
    if (has("{保存表:1}")) k[13] = QStringLiteral("pjkc");
    if (has("{保存表:2}")) k[13] = QStringLiteral("ygpjkc");
    if (has("{联动表:1}")) k[14] = QStringLiteral("pjkc");
    if (has("{联动表:2}")) k[14] = QStringLiteral("ygpjkc");
    if (has("{禁止零仓库出仓:真}")) k[5] = QStringLiteral("真");
    return k;
}
