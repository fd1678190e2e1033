#include "documents/document_rights.h"

#include "app_frame/document_kind.h"
#include "app_frame/operator_guard.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/document_routines.h"
#include "documents/posting_rules.h"
#include "documents/write_guard.h"
#include "storage/database.h"

namespace {

bool refuse(const QString& message)
{
    show_message(message);
    return false;
}

const QString kOwnOrdersOnly = QStringLiteral("90010");

// The granted StoredDocumentAction scopes alive now.
int g_actions_granted = 0;

bool query_failed(const QString& table)
{
    return show_db_error(table, QStringLiteral("数据查询出错啦！"));
}

// What a stored document touches, as stored now.
struct StoredDocumentRecords {
    bool found = false;
    QString kind_id;
    bool audited = false;
    QStringList warehouses;
    QStringList accounts;
};

bool read_stored_records(const QString& document_id, StoredDocumentRecords& records)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select KID, coalesce(SH,''), coalesce(KFID,''), coalesce(DWID,''), coalesce(ZHID,'') "
                                "from wxsj where ID=?"),
                 {document_id}))
        return show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询失败！"));  // as the audit words it
    if (!rs.next())
        return true;
    records.found = true;
    records.kind_id = rs.text(0);
    records.audited = rs.text(1) == QLatin1String("3");
    records.warehouses << rs.text(2);
    if (is_warehouse_transfer(load_document_kind(records.kind_id)))
        records.warehouses << rs.text(3);
    records.accounts << rs.text(4);
    rs.close();
    // The warehouses its lines moved goods in.
    if (!rs.open(QStringLiteral("select distinct m.KFID from wxmx m join kfsj k on k.ID=m.KFID where m.DJID=?"),
                 {document_id}))
        return query_failed(QStringLiteral("wxmx"));
    while (rs.next())
        records.warehouses << rs.text(0);
    rs.close();
    // The cash and bank accounts (leaf subjects under 1001 and 1002, as the
    // rights tree offers them) of its ledger and draft rows.
    if (!rs.open(QStringLiteral("select distinct k.ID from kjkm k where k.ID in "
                                "(select ZHID from djfygl where DJID=? union select ZHID from cg_djfygl where DJID=?) "
                                "and (k.BH like '1001%' or k.BH like '1002%') "
                                "and not exists (select 1 from kjkm c where c.BH like k.BH || '%' and c.BH <> k.BH)"),
                 {document_id, document_id}))
        return query_failed(QStringLiteral("kjkm"));
    while (rs.next())
        records.accounts << rs.text(0);
    return true;
}

// The right of every record of the family ("911" warehouses, "912" accounts);
// empty and "-1" stand for none.
bool may_use_records(const QStringList& ids, const QString& family)
{
    for (const QString& id : ids)
        if (is_record_id(id) && !check_right(family + id.trimmed()))
            return false;
    return true;
}

bool may_use(const RecordsUsed& used)
{
    if (!may_use_records(used.warehouses, QStringLiteral("911")))
        return refuse(QStringLiteral("对不起，你无权使用该仓库！"));
    if (!may_use_records(used.accounts, QStringLiteral("912")))
        return refuse(QStringLiteral("对不起，你无权使用该帐户！"));
    return true;
}

bool kind_action_granted(const QString& kind_id, DocumentAction action)
{
    if (action == DocumentAction::Delete)
        return check_right(kind_action_right(kind_id, KindAction::Delete), true);
    if (check_right(kind_action_right(kind_id, KindAction::Audit)))
        return true;
    return refuse(QStringLiteral("对不起，你无权审核/取消单据！"));
}

} // namespace

bool may_act_on_stored_document(const QString& document_id, DocumentAction action)
{
    StoredDocumentRecords records;
    if (!read_stored_records(document_id, records))
        return false;
    if (!records.found || (action == DocumentAction::CancelAudit && !records.audited))
        return true;
    if (!kind_action_granted(records.kind_id, action) || !may_use({records.warehouses, records.accounts}))
        return false;
    if (!own_order_allowed(document_id))
        return false;
    // The rights just granted, as his rights are stored now.
    return operator_may_still_write();
}

StoredDocumentAction::StoredDocumentAction(const QString& document_id, DocumentAction action)
    : granted_(stored_document_action_allowed(document_id, action))
{
    if (granted_)
        ++g_actions_granted;
}

StoredDocumentAction::~StoredDocumentAction()
{
    if (granted_)
        --g_actions_granted;
}

bool stored_document_action_allowed(const QString& document_id, DocumentAction action)
{
    return g_actions_granted > 0 || may_act_on_stored_document(document_id, action);
}

QString own_orders_condition(const QString& operator_name)
{
    QString name = operator_name;
    name.remove(QLatin1Char(' '));
    name.remove(QChar(0x3000));
    if (name.isEmpty())
        return QStringLiteral("0");
    // Each stored name is followed by one blank: " " + list holds " name ".
    return QStringLiteral("(' ' || coalesce(WXYXM,'') || ' ') like ")
           + like_contains(QLatin1Char(' ') + name + QLatin1Char(' '));
}

bool limited_to_own_orders()
{
    return stored_rights_grant(kOwnOrdersOnly);
}

QString own_orders_clause()
{
    return limited_to_own_orders() ? QStringLiteral(" and ") + own_orders_condition(g_operator_name) : QString();
}

bool own_order_reachable(const QString& order_id)
{
    if (!limited_to_own_orders())
        return true;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select (select count(*) from wxsj where ID=?), "
                                "(select count(*) from wxsj where ID=? and ")
                     + own_orders_condition(g_operator_name) + QStringLiteral(")"),
                 {order_id, order_id}))
        return query_failed(QStringLiteral("wxsj"));
    return rs.next() && (rs.number(0) == 0 || rs.number(1) > 0);
}

bool own_order_allowed(const QString& document_id)
{
    if (document_family_of(document_id) == QLatin1Char('1') && !own_order_reachable(document_id))
        return refuse(QStringLiteral("对不起，你只能修改自己的单据！"));
    return true;
}

bool may_save_document(const QString& kind_id, bool is_new, const RecordsUsed& used)
{
    const QString right = QStringLiteral("913") + kind_id;
    if (is_new && !check_right(right + QStringLiteral("01")))
        return refuse(QStringLiteral("对不起，你无权新增单据！"));
    if (!is_new && !check_right(right + QStringLiteral("02")))
        return refuse(QStringLiteral("对不起，你无权修改单据！"));
    return may_use(used);
}

bool may_audit_documents(const QString& kind_id)
{
    return kind_action_granted(kind_id, DocumentAction::Audit);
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
