#include "documents/document_rights.h"

#include "app_frame/database.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "documents/write_guard.h"

namespace {

bool refuse(const QString& message)
{
    show_message(message);
    return false;
}

} // namespace

bool may_save_document(const QString& kind_id, bool is_new, const RecordsUsed& used)
{
    const QString right = QStringLiteral("913") + kind_id;
    if (is_new && !check_right(right + QStringLiteral("01")))
        return refuse(QStringLiteral("对不起，你无权新增单据！"));
    if (!is_new && !check_right(right + QStringLiteral("02")))
        return refuse(QStringLiteral("对不起，你无权修改单据！"));
    const auto may_use = [](const QStringList& ids, const QString& family) {
        for (const QString& id : ids)
            if (is_record_id(id) && !check_right(family + id.trimmed()))
                return false;
        return true;
    };
    if (!may_use(used.warehouses, QStringLiteral("911")))
        return refuse(QStringLiteral("对不起，你无权使用该仓库！"));
    if (!may_use(used.accounts, QStringLiteral("912")))
        return refuse(QStringLiteral("对不起，你无权使用该帐户！"));
    return true;
}

bool may_audit_documents(const QString& kind_id)
{
    if (check_right(kind_action_right(kind_id, KindAction::Audit)))
        return true;
    return refuse(QStringLiteral("对不起，你无权审核/取消单据！"));
}

bool audited_by_confirmed(const QString& document_id, const QString& action, AuditedByWording wording)
{
    // Who audited, as stored now: a form that still shows the document
    // audited after another computer took the audit back asks nothing.
    RecordSet rs;
    if (!rs.open(QStringLiteral("select coalesce(SH,''), coalesce(SHYG,'') from wxsj where ID=?"), {document_id}))
        return show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询失败！"));
    if (!rs.next() || rs.text(0) != QLatin1String("3"))
        return refuse(record_changed_message());
    const QString auditor = rs.text(1);
    rs.close();
    const bool plain = wording == AuditedByWording::Plain;
    const QString comma = wording == AuditedByWording::BracketedTight ? QStringLiteral(" ，") : QStringLiteral(" ， ");
    return ask_question(QStringLiteral("单据已经由") + (plain ? auditor : QStringLiteral("【") + auditor + QStringLiteral("】"))
                        + QStringLiteral("审核过") + comma + QStringLiteral("确定") + action + QStringLiteral("吗？"));
}

bool cancel_audit_confirmed(const QString& document_id)
{
    return audited_by_confirmed(document_id, kCancelAudit, AuditedByWording::BracketedTight);
}
