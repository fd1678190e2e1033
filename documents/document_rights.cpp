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
const QString kOwnOrdersRefusal = QStringLiteral("对不起，你只能修改自己的单据！");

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
    QChar family;  // the kind's category: '1' for a repair order
    bool audited = false;
    QStringList warehouses;
    QStringList accounts;
};

// The reads below build no temporary tables (no distinct, union or in-list):
// SQLite would open and close one in every read, which cost more than the
// reads themselves. A record read twice is simply asked twice.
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
    const DocumentKind kind = load_document_kind(records.kind_id);
    const QString category = kind[9];
    if (!category.isEmpty())
        records.family = category.at(0);
    records.warehouses << rs.text(2);
    if (is_warehouse_transfer(kind))
        records.warehouses << rs.text(3);
    records.accounts << rs.text(4);
    rs.close();
    // The warehouses its lines moved goods in.
    if (!rs.open(QStringLiteral("select m.KFID from wxmx m join kfsj k on k.ID=m.KFID where m.DJID=?"), {document_id}))
        return query_failed(QStringLiteral("wxmx"));
    while (rs.next())
        records.warehouses << rs.text(0);
    rs.close();
    // The cash and bank accounts of its ledger and draft rows: leaf subjects
    // under 1001 and 1002, as the rights tree offers them (has_child_codes
    // tells a leaf there too).
    const QString cash_or_bank = QStringLiteral(" f join kjkm k on k.ID=f.ZHID where f.DJID=? "
                                                "and (k.BH like '1001%' or k.BH like '1002%')");
    if (!rs.open(QStringLiteral("select k.ID, k.BH from djfygl") + cash_or_bank
                     + QStringLiteral(" union all select k.ID, k.BH from cg_djfygl") + cash_or_bank,
                 {document_id, document_id}))
        return query_failed(QStringLiteral("kjkm"));
    QStringList codes;
    QStringList ids;
    while (rs.next()) {
        if (ids.contains(rs.text(0)))
            continue;
        ids << rs.text(0);
        codes << rs.text(1);
    }
    rs.close();
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (!has_child_codes(QStringLiteral("kjkm"), codes[i]))
            records.accounts << ids[i];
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

// Whether the order names the operator (as stored now) among its repairmen; a
// missing order counts as his (its road finds it gone).
bool order_names_operator(const QString& order_id, const StoredOperator& stored)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select (select count(*) from wxsj where ID=?), "
                                "(select count(*) from wxsj where ID=? and ")
                     + own_orders_condition(g_operator_id, stored.name()) + QStringLiteral(")"),
                 {order_id, order_id}))
        return query_failed(QStringLiteral("wxsj"));
    return rs.next() && (rs.number(0) == 0 || rs.number(1) > 0);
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
    // One read of his rights as stored now serves 90010 and the rights just
    // granted.
    const StoredOperator stored;
    if (records.family == QLatin1Char('1') && stored.grants(kOwnOrdersOnly) && !order_names_operator(document_id, stored))
        return refuse(kOwnOrdersRefusal);
    return stored.may_still_write();
}

bool may_print_stored_document(const QString& document_id)
{
    StoredDocumentRecords records;
    if (!read_stored_records(document_id, records))
        return false;
    if (records.found && !may_use({records.warehouses, records.accounts}))
        return false;
    const StoredOperator stored;
    if (records.found && records.family == QLatin1Char('1') && stored.grants(kOwnOrdersOnly)
        && !order_names_operator(document_id, stored))
        return refuse(kOwnOrdersRefusal);
    return stored.may_still_write();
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

bool own_order_reachable(const QString& order_id)
{
    const StoredOperator stored(false);
    return !stored.grants(kOwnOrdersOnly) || order_names_operator(order_id, stored);
}

bool own_order_allowed(const QString& document_id)
{
    if (document_family_of(document_id) == QLatin1Char('1') && !own_order_reachable(document_id))
        return refuse(kOwnOrdersRefusal);
    return true;
}

bool may_reach_stored_order(const QString& order_id)
{
    // One read of his row serves his standing and 90010.
    const StoredOperator stored;
    if (!stored.may_still_write())
        return false;
    if (stored.grants(kOwnOrdersOnly) && document_family_of(order_id) == QLatin1Char('1')
        && !order_names_operator(order_id, stored))
        return refuse(kOwnOrdersRefusal);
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

bool may_use_warehouses_and_accounts(const RecordsUsed& used)
{
    return may_use(used);
}

bool may_save_stored_document(const QString& document_id)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select KID, coalesce(KFID,''), coalesce(ZHID,'') from wxsj where ID=?"), {document_id}))
        return query_failed(QStringLiteral("wxsj"));
    if (!rs.next())
        return true;
    return may_save_document(rs.text(0), false, {{rs.text(1)}, {rs.text(2)}});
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
