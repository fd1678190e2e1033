/*
 * Keeps a table from document family to that family's cancel-audit and remove routines, and sends
 * the stored-document cancel-audit and delete through it. Each entry point first refuses while the
 * table is not marked complete. It then asks StoredDocumentAction for the right and finds the
 * family from the document's kind. It runs the family's routine, or the common one when the
 * family's row has none. The delete also refuses a document that a repair order owns, found by a
 * query on wxsj. delete_document_rows is where the common delete ends: lines, ledger, drafts and
 * staff rows first, the header last.
 */
#include "documents/document_routines.h"

#include "app_frame/document_kind.h"
#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "documents/audit.h"
#include "documents/document_rights.h"
#include "documents/stock_levels.h"
#include "documents/write_guard.h"
#include "storage/database.h"

#include <QHash>

namespace {

// A function-local static is built on its first use, so registration works whichever subsystem
// registers first.
QHash<QChar, DocumentRoutines>& routine_table()
{
    static QHash<QChar, DocumentRoutines> table;
    return table;
}

// Starts false; only finish_document_routine_registration sets it, and nothing sets it back.
bool& table_complete()
{
    static bool complete = false;
    return complete;
}

// False after the error box while the table is unfilled.
bool routines_ready()
{
    if (table_complete())
        return true;
    show_message(QStringLiteral("单据处理程序没有登记，不能取消审核或删除单据！"), QString(), PromptIcon::Critical);
    return false;
}

const DocumentRoutines* routines_of(QChar family)
{
    // Null when the family has no row. The pointer is read at once by the callers, before the
    // table can change again.
    const auto it = routine_table().constFind(family);
    return it == routine_table().cend() ? nullptr : &*it;
}

} // namespace

namespace {

// Reads into order the number of the order the document belongs to (nullopt:
// none); false when the query fails.
bool read_owning_order(const QString& document_id, std::optional<QString>& order)
{
    // Reset first, so the early return for an empty ID and the failed-query return both leave
    // nullopt.
    order.reset();
    if (document_id.isEmpty())
        return true;
    RecordSet rs;
    // Matches only documents of the old-part receipt kind whose ZDYGID names another wxsj row.
    // With no such row, order stays nullopt. coalesce turns a missing number into an empty string,
    // so an owned document still sets order.
    if (!rs.open(QStringLiteral("select coalesce(o.BH,'') from wxsj d join wxsj o on o.ID = d.ZDYGID "
                                "and CAST(o.ID AS TEXT) = d.ZDYGID and o.ID <> d.ID where d.ID=? and d.KID=? limit 1"),
                 {document_id, kOrderOldPartReceiptKind}))
        return false;
    if (rs.next())
        order = rs.text(0);
    return true;
}

} // namespace

std::optional<QString> owning_order_number(const QString& document_id)
{
    std::optional<QString> order;
    // The query's result is ignored here: order was reset before the query, so a failed read gives
    // nullopt, the same as a document of its own.
    read_owning_order(document_id, order);
    return order;
}

bool document_outside_order(const QString& document_id, const QString& action)
{
    std::optional<QString> order;
    if (!read_owning_order(document_id, order))
        return show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询失败！"));
    if (!order)
        return true;
    show_message(QStringLiteral("此单是维修单%1的旧件入库单，不能%2！").arg(*order, action));
    return false;
}

void register_document_routines(QChar family, const DocumentRoutines& routines)
{
    routine_table().insert(family, routines);
}

void finish_document_routine_registration()
{
    table_complete() = true;
}

bool document_routines_complete()
{
    return table_complete();
}

bool has_cancel_audit_routine(QChar family)
{
    const DocumentRoutines* r = routines_of(family);
    return r && r->cancel_audit;
}

bool has_remove_routine(QChar family)
{
    const DocumentRoutines* r = routines_of(family);
    return r && r->remove;
}

QChar document_family_of(const QString& document_id)
{
    // An unknown document, or one without a kind, reads as empty and gives a null family.
    const QString kind = read_field_by_key(QStringLiteral("wxsj"), QStringLiteral("KID"), document_id);
    if (kind.isEmpty())
        return {};
    // Field 9 of the loaded kind is its business category; the family is its first character, e.g.
    // a category beginning "2" gives family '2'.
    const QString category = load_document_kind(kind)[9];
    return category.isEmpty() ? QChar() : category.at(0);
}

bool cancel_audit_stored_document(const QString& document_id)
{
    // The table check comes first, so no right is asked for and nothing is read while registration
    // is unfinished.
    if (!routines_ready())
        return false;
    const StoredDocumentAction asked(document_id, DocumentAction::CancelAudit);
    if (!asked.granted())
        return false;
    const DocumentRoutines* r = routines_of(document_family_of(document_id));
    // With no row for the family, or no cancel_audit in it, the common unaudit_document runs.
    return r && r->cancel_audit ? r->cancel_audit(document_id) : unaudit_document(document_id);
}

bool delete_stored_document(const QString& document_id)
{
    // The order check runs before the right is asked, so an order's old-part receipt is refused
    // with its own message.
    if (!routines_ready() || !document_outside_order(document_id, QStringLiteral("删除")))
        return false;
    const StoredDocumentAction asked(document_id, DocumentAction::Delete);
    if (!asked.granted())
        return false;
    const DocumentRoutines* r = routines_of(document_family_of(document_id));
    return r && r->remove ? r->remove(document_id) : delete_document_whole(document_id);
}

bool delete_document_whole(const QString& document_id)
{
    const StoredDocumentAction asked(document_id, DocumentAction::Delete);
    // It asks for the Delete right itself, since callers can reach it without
    // delete_stored_document. The cancel-audit goes through the family's row, and so is refused
    // while the table is unfilled. Through short-circuiting, any refusal stops it before a row is
    // deleted.
    return asked.granted() && cancel_audit_stored_document(document_id) && delete_document_rows(document_id);
}

bool delete_document_rows(const QString& document_id)
{
    // Checked again here, so a family's own remove that ends in this routine still meets the
    // right.
    if (!stored_document_action_allowed(document_id, DocumentAction::Delete))
        return false;
    if (!delete_document_lines(document_id))
        return false;
    // Child rows keyed by DJID go before the header. The first failing statement returns false
    // with its box shown, and the caller rolls back.
    for (const char* table : {"djfygl", "cg_djfygl", "cg_sfkmx", "wxyg"}) {
        const QString name = QString::fromLatin1(table);
        if (!execute_or_show_error(QStringLiteral("delete from %1 where DJID = ?").arg(name), {document_id}, name,
                                   QStringLiteral("数据删除出错啦！")))
            return false;
    }
    if (!execute_or_show_error(QStringLiteral("delete from wxsj where ID = ?"), {document_id}, QStringLiteral("wxsj"),
                               QStringLiteral("数据删除出错啦！")))
        return false;
    // changes() counts the rows the header delete just touched. 0 means another hand removed the
    // header already, so the delete is refused.
    if (g_database.changes() != 1) {
        show_message(record_changed_message());
        return false;
    }
    return true;
}
