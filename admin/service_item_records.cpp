/*
 * Reads and writes rows of table wxxm for the phrase and service item windows. It holds fixed
 * lists of the six phrase classes and the three sort fields, the filtered list query of one class,
 * and the load, save and delete of one item. Failed queries and writes show their message box
 * before returning false, so callers only test the result.
 */
#include "admin/service_item_records.h"

#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"

namespace {

const QString kTable = QStringLiteral("wxxm");

} // namespace

const QList<PhraseClass>& phrase_classes()
{
    // Both lists are built once, on first call. The captions keep their two leading spaces exactly
    // as shown.
    static const QList<PhraseClass> classes = {
        {QStringLiteral("  报修故障"), QStringLiteral("1010")}, {QStringLiteral("  故障现象"), QStringLiteral("1030")},
        {QStringLiteral("  故障原因"), QStringLiteral("1015")}, {QStringLiteral("  维修措施"), QStringLiteral("1020")},
        {QStringLiteral("  故障部位"), QStringLiteral("1025")}, {QStringLiteral("  超期原因"), QStringLiteral("1035")}};
    return classes;
}

const QList<SortField>& phrase_sort_fields()
{
    static const QList<SortField> fields = {{QStringLiteral("BH"), QStringLiteral("代码")},
                                            {QStringLiteral("MC"), QStringLiteral("项目名称")},
                                            {QStringLiteral("LBID"), QStringLiteral("类别")}};
    return fields;
}

bool query_service_items(const QString& class_code, const ServiceItemFilter& filter, const QString& order_clause,
                         QList<QStringList>& rows)
{
    rows.clear();
    // The name filter is always present. The user's text goes through like_escape and is wrapped
    // in % on both sides, so an empty name gives '%%'.
    QString sql = QStringLiteral("select * from wxxm where LBBM=? and MC like ? escape '\\'");
    QVariantList params = {class_code, QLatin1Char('%') + like_escape(filter.name) + QLatin1Char('%')};
    // The ID conditions are bound as parameters, never spliced into the SQL text.
    if (filter.category_id > 0) {
        sql += QStringLiteral(" and LBID = ?");
        params << QString::number(filter.category_id);
    }
    if (filter.brand_id > 0) {
        sql += QStringLiteral(" and PPID = ?");
        params << QString::number(filter.brand_id);
    }
    RecordSet rs;
    // The order clause is appended raw after the conditions, so it must be a whole clause with its
    // leading space, like kDefaultPhraseOrder.
    if (!rs.open(sql + order_clause, params)) {
        show_db_error(kTable, QStringLiteral("数据查询出错啦！"));
        return false;
    }
    // Category names come from one lookup built per query rather than per row.
    const NameLookup categories(QStringLiteral("dqlb"));
    while (rs.next())
        rows << QStringList{rs.text(QStringLiteral("BH")), rs.text(QStringLiteral("MC")),
                            categories.name(rs.text(QStringLiteral("LBID"))), rs.text(QStringLiteral("BZ")),
                            rs.text(QStringLiteral("ID"))};
    return true;
}

bool save_service_item(ServiceItemRecord& r)
{
    // The name is checked before any transaction is opened, so an empty name writes nothing.
    if (r.name.isEmpty()) {
        show_message(QStringLiteral("请添写名称！"));
        return false;
    }
    return run_checked_transaction(kTable, QStringLiteral("数据更新出错啦！"), [&] {
        // An update writes by r.id and leaves LBBM out, so an edited item never changes class.
        if (r.mode == kModeEdit)
            return save_record(kTable,
                               {{QStringLiteral("BH"), r.code},
                                {QStringLiteral("MC"), r.name},
                                {QStringLiteral("BZ"), r.remark},
                                {QStringLiteral("PPID"), r.brand_id},
                                {QStringLiteral("LBID"), r.category_id}},
                               r.id);
        if (!save_record(kTable,
                         {{QStringLiteral("BH"), r.code},
                          {QStringLiteral("LBBM"), r.class_code},
                          {QStringLiteral("MC"), r.name},
                          {QStringLiteral("BZ"), r.remark},
                          {QStringLiteral("PPID"), r.brand_id},
                          {QStringLiteral("LBID"), r.category_id}},
                         QString()))
            return false;
        // The new ID is read right after the insert, inside the same transaction. Without it,
        // save_and_close and the list refresh would get an empty ID.
        r.id = QString::number(g_database.last_insert_id());
        return true;
    });
}

bool load_service_item(const QString& id, ServiceItemRecord& r)
{
    RecordSet rs;
    // A failed query and a missing row both return false and leave r as it was.
    if (!rs.open(QStringLiteral("select * from wxxm where ID=?"), {id}) || !rs.next())
        return false;
    r.mode = kModeEdit;
    r.id = id;
    r.class_code = rs.text(QStringLiteral("LBBM"));
    r.code = rs.text(QStringLiteral("BH"));
    r.name = rs.text(QStringLiteral("MC"));
    r.remark = rs.text(QStringLiteral("BZ"));
    r.brand_id = id_or_no_choice(rs.text(QStringLiteral("PPID")));
    r.category_id = id_or_no_choice(rs.text(QStringLiteral("LBID")));
    return true;
}

bool delete_service_item(const QString& id)
{
    return delete_record_by_id(kTable, id);
}
