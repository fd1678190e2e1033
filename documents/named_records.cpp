#include "documents/named_records.h"

#include "app_frame/document_kind.h"
#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "documents/open_document.h"
#include "storage/database.h"

#include <QHash>
#include <QSet>

namespace {

struct Named {
    const char* column;
    const char* master;  // empty: the table of the kind's counterparty
    const char* noun;
};

// The header's names; DWID names the kind's counterparty.
const Named kHeader[] = {{"DWID", "", "往来单位"},   {"JSDWID", "khsj", "结算单位"}, {"YGID", "ygsj", "经手人"},
                         {"KFID", "kfsj", "仓库"},   {"ZHID", "kjkm", "账户"}};
const Named kLines[] = {{"PJID", "pjsj", "配件"}, {"KFID", "kfsj", "仓库"}, {"TDWID", "khsj", "往来单位"},
                        {"TYGID", "ygsj", "员工"}};
const Named kLedger[] = {{"ZHID", "kjkm", "账户"}};
const Named kRepairmen[] = {{"YGID", "ygsj", "维修员"}};
const Named kPayroll[] = {{"YGID", "ygsj", "员工"}};

QString noun_of(const QString& master)
{
    if (master == QLatin1String("ygsj"))
        return QStringLiteral("员工");
    return QStringLiteral("往来单位");
}

// True when the record exists (or the value names none); false after the box.
bool record_exists(const QString& master, const QString& id, bool& exists)
{
    exists = true;
    if (!is_record_id(id))
        return true;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select 1 from %1 where ID=? limit 1").arg(master), {id.trimmed()}))
        return show_db_error(master, QStringLiteral("数据查询失败！"));
    exists = rs.next();
    return true;
}

bool refuse_missing(const QString& what, const QString& id)
{
    show_message(named_record_missing_message(what, id));
    return false;
}

// The rows of table that belong to the document (by DJID), in order; each
// named record must exist. Lines are named by their row number.
bool rows_name_existing(const QString& table, const QString& document_id, const Named* named, int count,
                        bool numbered)
{
    QStringList columns;
    for (int i = 0; i < count; ++i)
        columns << QString::fromLatin1(named[i].column);
    RecordSet rs;
    if (!rs.open(QStringLiteral("select %1 from %2 where DJID=? order by ID").arg(columns.join(','), table),
                 {document_id}))
        return show_db_error(table, QStringLiteral("数据查询失败！"));
    struct Row {
        QStringList values;
    };
    std::vector<Row> rows;
    while (rs.next()) {
        Row row;
        for (int i = 0; i < count; ++i)
            row.values << rs.text(i);
        rows.push_back(row);
    }
    rs.close();
    // Lines of one part or warehouse name it again: each record is looked up once.
    QSet<QString> found;
    for (size_t r = 0; r < rows.size(); ++r)
        for (int i = 0; i < count; ++i) {
            bool exists = true;
            const QString master = QString::fromLatin1(named[i].master);
            const QString key = master + QLatin1Char(':') + rows[r].values[i].trimmed();
            if (found.contains(key))
                continue;
            if (!record_exists(master, rows[r].values[i], exists))
                return false;
            if (exists)
                found.insert(key);
            if (!exists) {
                const QString noun = QString::fromUtf8(named[i].noun);
                return refuse_missing(numbered ? QStringLiteral("第%1行的%2").arg(r + 1).arg(noun) : noun,
                                      rows[r].values[i]);
            }
        }
    return true;
}

} // namespace

QString named_record_missing_message(const QString& noun, const QString& id)
{
    return QStringLiteral("%1（ID=%2）已被其他电脑删除，不能保存！").arg(noun, id.trimmed());
}

QString master_record_noun(const QString& master)
{
    static const QHash<QString, QString> nouns{{QStringLiteral("khsj"), QStringLiteral("往来单位")},
                                               {QStringLiteral("ygsj"), QStringLiteral("员工")},
                                               {QStringLiteral("pjsj"), QStringLiteral("配件")},
                                               {QStringLiteral("kfsj"), QStringLiteral("仓库")},
                                               {QStringLiteral("kjkm"), QStringLiteral("账户")}};
    return nouns.value(master.toLower(), master);
}

bool named_record_exists(const QString& master, const QString& id, const QString& noun)
{
    bool exists = true;
    if (!is_sql_identifier(master)) {
        g_database.set_error(QStringLiteral("invalid name: ") + master);
        return show_db_error(master, QStringLiteral("数据查询失败！"));
    }
    if (!record_exists(master, id, exists))
        return false;
    return exists || refuse_missing(noun, id);
}

bool document_records_exist(const QString& document_id)
{
    if (!is_record_id(document_id))
        return true;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select KID,DWID,JSDWID,YGID,KFID,ZHID from wxsj where ID=?"), {document_id}))
        return show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询失败！"));
    if (!rs.next())
        return true;  // the write's own checks speak for a row that is gone
    QStringList header;
    for (int i = 0; i < 6; ++i)
        header << rs.text(i);
    rs.close();
    const QString party_table = party_table_for_kind(load_document_kind(header[0]));
    for (int i = 0; i < 5; ++i) {
        QString master = QString::fromLatin1(kHeader[i].master);
        QString noun = QString::fromUtf8(kHeader[i].noun);
        if (master.isEmpty()) {
            // Only partners and staff: the other counterparty tables are no master records here.
            if (party_table != QLatin1String("khsj") && party_table != QLatin1String("ygsj"))
                continue;
            master = party_table;
            noun = noun_of(master);
        }
        bool exists = true;
        if (!record_exists(master, header[i + 1], exists))
            return false;
        if (!exists)
            return refuse_missing(noun, header[i + 1]);
    }
    return rows_name_existing(QStringLiteral("wxmx"), document_id, kLines, 4, true)
           && rows_name_existing(QStringLiteral("djfygl"), document_id, kLedger, 1, false)
           && rows_name_existing(QStringLiteral("cg_djfygl"), document_id, kLedger, 1, false)
           && rows_name_existing(QStringLiteral("wxyg"), document_id, kRepairmen, 1, false)
           && rows_name_existing(QStringLiteral("gzmx"), document_id, kPayroll, 1, true);
}

namespace {

// The kinds (klb IDs) whose counterparty, the DWID of their documents and
// lines, stands in that master table (party_table_for_kind). False after a
// failed query.
bool kinds_with_party(const QString& party_table, QStringList& kinds)
{
    kinds.clear();
    RecordSet rs;
    if (!rs.open(QStringLiteral("select MC, ID, SHWL from klb")))
        return false;
    while (rs.next())
        if (party_table_for_kind(document_kind_from_row(rs.text(0), rs.text(1), rs.text(2))) == party_table)
            kinds << rs.text(1);
    return true;
}

QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

} // namespace

bool documents_name_staff_member(const QString& staff_id)
{
    QStringList staff_kinds;
    // A failed query counts as a name: better to refuse a delete than to allow
    // one we could not check.
    if (!kinds_with_party(QStringLiteral("ygsj"), staff_kinds))
        return true;
    QList<QPair<QString, QVariantList>> queries = {
        // A line's staff member: the holder of a repair line's part, the staff
        // member a loan or a return is with.
        {QStringLiteral("select ID from wxmx where TYGID=?"), {staff_id}},
        // A repair order's parts staff member and its (store) receptionist.
        {QStringLiteral("select ID from wxsj where YJYGID=? or JDYID=?"), {staff_id, staff_id}},
    };
    if (!staff_kinds.isEmpty()) {
        QVariantList params{staff_id};
        for (const QString& kind : staff_kinds)
            params << kind;
        const QString condition = QStringLiteral(" where DWID=? and KID in (%1)").arg(placeholders(staff_kinds.size()));
        queries.append({QStringLiteral("select ID from wxsj") + condition, params});
        queries.append({QStringLiteral("select ID from wxmx") + condition, params});
    }
    for (const auto& [sql, params] : queries) {
        RecordSet rs;
        if (!rs.open(sql + QStringLiteral(" limit 1"), params) || rs.next())
            return true;
    }
    return false;
}

QStringList rows_naming_missing_records()
{
    QStringList problems;
    const auto scan = [&](const QString& table, const QString& column, const QString& master,
                          const QString& condition, const QVariantList& params) {
        RecordSet rs;
        const QString sql = QStringLiteral("select t.%2, count(*) from %1 t where cast(t.%2 as real) > 1e-7 %4 "
                                           "and not exists (select 1 from %3 m where m.ID = cast(t.%2 as integer)) "
                                           "group by t.%2")
                                .arg(table, column, master, condition);
        if (!rs.open(sql, params)) {
            problems << QStringLiteral("%1: query failed: %2").arg(table, g_database.last_error());
            return;
        }
        while (rs.next())
            problems << QStringLiteral("%1 %2=%3: %4 rows name a %5 row that does not exist")
                            .arg(table, column, rs.text(0), rs.text(1), master);
    };
    // Table, column, master table; the staff: a document's handler and parts
    // staff member, a line's staff member, repairmen, payroll rows, holdings.
    static const char* const kNamed[][3] = {
        {"wxmx", "PJID", "pjsj"},   {"wxmx", "TDWID", "khsj"}, {"pjkc", "PJID", "pjsj"},  {"ygpjkc", "PJID", "pjsj"},
        {"djfygl", "ZHID", "kjkm"}, {"wxsj", "ZHID", "kjkm"},  {"wxsj", "YGID", "ygsj"},  {"wxsj", "YJYGID", "ygsj"},
        {"wxmx", "TYGID", "ygsj"},  {"wxyg", "YGID", "ygsj"},  {"gzmx", "YGID", "ygsj"},  {"ygpjkc", "YGID", "ygsj"}};
    for (const auto& named : kNamed)
        scan(QLatin1String(named[0]), QLatin1String(named[1]), QLatin1String(named[2]), {}, {});
    // Partners and staff the headers name as their counterparty, by the kinds
    // whose counterparty stands in that table. (A ledger row's DWID is no such
    // name: a repair order's fee rows hold its brand there.)
    for (const QString& master : {QStringLiteral("khsj"), QStringLiteral("ygsj")}) {
        QStringList kinds;
        if (!kinds_with_party(master, kinds)) {
            problems << QStringLiteral("klb: query failed: ") + g_database.last_error();
            return problems;
        }
        if (kinds.isEmpty())
            continue;
        QVariantList params;
        for (const QString& kind : kinds)
            params << kind;
        scan(QStringLiteral("wxsj"), QStringLiteral("DWID"), master,
             QStringLiteral("and t.KID in (%1)").arg(placeholders(kinds.size())), params);
    }
    return problems;
}
