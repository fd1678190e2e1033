/*
 * Implements the windowless side of the appliance brand (dqpp), category (dqlb) and model (dqxh)
 * tables: list sort clauses kept in the ini file, list queries, and the load, save and delete of
 * one record. A save enters save_appliance_record, which picks save_brand, save_category or
 * save_model by record.table. Each one checks the name, settles the code and looks for duplicates,
 * then passes its field map to write_row, which inserts or updates inside run_checked_transaction.
 * Table names reach SQL text only as fixed literals or after is_appliance_table or table_exists
 * has accepted them.
 */
#include "admin/appliance_records.h"

#include "app_frame/pinyin.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"
#include "storage/ini_file.h"
#include "storage/text_rules.h"

#include <optional>

namespace {

// These marks are appended to a header caption; sort_field_of_header strips exactly one trailing
// character, so each mark must stay a single character.
const QString kAscending = QStringLiteral("△");
const QString kDescending = QStringLiteral("▽");
const QString kQueryError = QStringLiteral("数据查询出错啦！");

// The gate a table name must pass before it is concatenated into SQL text.
bool is_appliance_table(const QString& table)
{
    return table == QLatin1String("dqpp") || table == QLatin1String("dqlb") || table == QLatin1String("dqxh");
}

// Whether another row of the table than own_id holds the code; nothing after a
// failed query (the error box has been shown).
std::optional<bool> code_used_elsewhere(const QString& table, const QString& code, const QString& own_id)
{
    // ID<>? leaves out the record's own row, so re-saving an unchanged code in 修改 mode is not a
    // duplicate; limit 1 because only existence matters.
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from ") + table + QStringLiteral(" where BH=? and ID<>? limit 1"),
                 {code, own_id})) {
        show_db_error(table, kQueryError);
        return std::nullopt;
    }
    return rs.next();
}

// Inserts (new record: takes the new ID) or updates the row.
bool write_row(ApplianceRecord& record, const FieldValues& values)
{
    // The lambda's result decides the transaction; an edit updates by record.id, while a new
    // record is inserted with an empty id and then takes its ID.
    return run_checked_transaction(record.table, QStringLiteral("数据更新出错啦！"), [&] {
        if (record.mode == kModeEdit)
            return save_record(record.table, values, record.id);
        if (!save_record(record.table, values, QString()))
            return false;
        // Read straight after the insert, inside the same transaction, so the ID belongs to the
        // row just written.
        record.id = QString::number(g_database.last_insert_id());
        return true;
    });
}

bool save_brand(ApplianceRecord& r)
{
    if (r.name.isEmpty()) {
        show_message(QStringLiteral("品牌名称不能为空！"));
        return false;
    }
    // The code is derived before the uniqueness check, so the derived code is both the one checked
    // and the one written.
    r.code = code_or_initials(r.code, r.name);
    const std::optional<bool> used = code_used_elsewhere(QStringLiteral("dqpp"), r.code, r.id);
    if (!used)
        return false;
    if (*used) {
        show_message(QStringLiteral("网点编号不能重复！"));
        return false;
    }
    // SH is stored as text "1" or "0"; load_appliance_record and query_appliance_list compare it
    // with "1".
    const QString sh = r.after_sales ? QStringLiteral("1") : QStringLiteral("0");
    return write_row(r, {{QStringLiteral("BH"), r.code},
                         {QStringLiteral("MC"), r.name},
                         {QStringLiteral("SPYM"), r.initials},
                         {QStringLiteral("SH"), sh},
                         {QStringLiteral("DWID"), r.partner_id},
                         {QStringLiteral("BZ"), r.remark}});
}

bool save_category(ApplianceRecord& r)
{
    if (r.name.isEmpty()) {
        show_message(QStringLiteral("名称不能为空！"));
        return false;
    }
    // Blank grid rows are dropped here, e.g. {"电压", " ", "功率"} gives "电压|功率".
    const QString parameters = join_category_parameters(r.parameters);
    r.code = code_or_initials(r.code, r.name);
    const std::optional<bool> used = code_used_elsewhere(QStringLiteral("dqlb"), r.code, r.id);
    if (!used)
        return false;
    if (*used) {
        show_message(QStringLiteral("类别编号不能重复！"));
        return false;
    }
    return write_row(r, {{QStringLiteral("BH"), r.code},
                         {QStringLiteral("MC"), r.name},
                         {QStringLiteral("SPYM"), r.initials},
                         {QStringLiteral("BZ"), r.remark},
                         {QStringLiteral("PPID"), r.brand_id},
                         {QStringLiteral("DQCS"), parameters}});
}

// Unlike brands and categories, a model's blank code is not derived from its name and no SPYM is
// written; a repeated name within the same brand and category only raises a question.
bool save_model(ApplianceRecord& r, const ModelCodeCheck& code_taken)
{
    if (r.name.isEmpty()) {
        show_message(QStringLiteral("请输入型号！"));
        return false;
    }
    // An empty check function skips the code test; a set one may rewrite r.code before the insert.
    if (code_taken && code_taken(r.code))
        return false;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from dqxh where PPID=? and LBID=? and MC=? and ID<>? limit 1"),
                 {r.brand_id, r.category_id, r.name, r.id})) {
        show_db_error(QStringLiteral("dqxh"), kQueryError);
        return false;
    }
    const bool exists = rs.next();
    // Closed before the modal question so the result set is not held open while the user answers.
    rs.close();
    // Cancel ends the save; OK writes a second model with the same brand, category and name.
    if (exists && !ask_question(QStringLiteral("此型号已存在，是否继续添加"), QString(), QuestionButtons::OkCancel))
        return false;
    return write_row(r, {{QStringLiteral("BH"), r.code},
                         {QStringLiteral("PPID"), r.brand_id},
                         {QStringLiteral("LBID"), r.category_id},
                         {QStringLiteral("MC"), r.name},
                         {QStringLiteral("BZ"), r.remark}});
}

} // namespace

// --------------------------------------------------------------- sort clauses

ListOrder list_order_from_stored(const QString& stored, const QList<SortField>& fields,
                                 const QString& default_clause)
{
    // Example: stored "order by MC desc " becomes "orderbyMCdesc", which matches the MC descending
    // case and gives " order by MC desc" with the mark "名称▽".
    const QString compact = remove_blanks(stored);
    for (const SortField& f : fields) {
        const QString ascending = QStringLiteral("orderby") + f.field;
        if (compact == ascending)
            return {QStringLiteral(" order by ") + f.field, f.caption + kAscending};
        if (compact == ascending + QStringLiteral("desc"))
            return {QStringLiteral(" order by ") + f.field + QStringLiteral(" desc"), f.caption + kDescending};
    }
    // No field matched, including an empty stored text: the default clause and no header mark.
    return {default_clause, QString()};
}

QString stored_sort_clause(const QString& field, bool descending)
{
    if (field.isEmpty())
        return {};
    // The stored form has no leading blank and ends in " desc "; list_order_from_stored removes
    // all blanks before matching, so either spacing is read back. E.g. ("BH", true) gives "order
    // by BH desc ".
    return QStringLiteral("order by ") + field + (descending ? QStringLiteral(" desc ") : QString());
}

QString sort_field_of_header(const QString& header_text, const QList<SortField>& fields)
{
    // The mark is one character (two bytes in the stored encoding).
    const QString caption = header_text.left(header_text.size() - 1);
    // E.g. "名称▽" becomes "名称" and yields MC; a header without a mark, such as "名称", becomes "名",
    // matches nothing and yields an empty field.
    for (const SortField& f : fields)
        if (f.caption == caption)
            return f.field;
    return {};
}

ListOrder read_list_order(const QString& key, const QList<SortField>& fields, const QString& default_clause)
{
    // A missing key reads as empty text and so falls to the default clause.
    return list_order_from_stored(read_ini(g_config_path, kSortSection, key), fields, default_clause);
}

void write_list_order(const QString& key, const QString& clause)
{
    write_ini(g_config_path, kSortSection, key, clause);
}

const QList<SortField>& appliance_sort_fields()
{
    static const QList<SortField> fields = {{QStringLiteral("BH"), QStringLiteral("编号")},
                                            {QStringLiteral("MC"), QStringLiteral("名称")},
                                            {QStringLiteral("SPYM"), QStringLiteral("首拼代码")},
                                            {QStringLiteral("SH"), QStringLiteral("售后")}};
    return fields;
}

QString default_appliance_order(const QString& table)
{
    // Brands with SH "1" come first; the other tables keep insertion order by ID.
    return table == QLatin1String("dqpp") ? QStringLiteral(" order by SH DESC ") : QStringLiteral(" order by ID");
}

// ------------------------------------------------------------------ the lists

ListLayout appliance_list_layout(const QString& table)
{
    // Each layout has as many widths as titles; the last column has an empty title and width 0 and
    // holds the ID that query_appliance_list puts last in each row.
    if (table == QLatin1String("dqpp"))
        return {{QStringLiteral("No"), QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("首拼代码"),
                 QStringLiteral("备注"), QStringLiteral("售后"), QString()},
                {25, 80, 140, 60, 200, 60, 0},
                QStringLiteral("品牌名称：")};
    if (table == QLatin1String("dqlb"))
        return {{QStringLiteral("No"), QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("首拼代码"),
                 QStringLiteral("备注"), QString()},
                {25, 100, 140, 60, 200, 0},
                QStringLiteral("类别名称：")};
    if (table == QLatin1String("dqxh"))
        return {{QStringLiteral("No"), QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("首拼代码"),
                 QStringLiteral("备注"), QStringLiteral("厂家"), QStringLiteral("类别"), QString()},
                {25, 80, 140, 60, 160, 80, 80, 0},
                QStringLiteral("型号名称：")};
    return {};
}

NameLookup::NameLookup(const QString& table)
{
    RecordSet rs;
    // An unknown table or a failed query leaves the map empty, so every name() is empty and no
    // error box is shown.
    if (!is_appliance_table(table) || !rs.open(QStringLiteral("select ID, MC from ") + table))
        return;
    while (rs.next())
        names_.insert(rs.text(0), rs.text(1));
}

bool query_appliance_list(const QString& table, const QString& filter, const QString& order_clause,
                          QList<QStringList>& rows)
{
    rows.clear();
    RecordSet rs;
    // The filter is escaped and wrapped in %, making it a literal contains match on MC;
    // order_clause is appended as the caller gives it.
    if (!is_appliance_table(table)
        || !rs.open(QStringLiteral("select * from ") + table + QStringLiteral(" where MC like ? escape '\\'")
                        + order_clause,
                    {QLatin1Char('%') + like_escape(filter) + QLatin1Char('%')})) {
        show_db_error(table, kQueryError);
        return false;
    }
    const bool brands = table == QLatin1String("dqpp");
    const bool models = table == QLatin1String("dqxh");
    // Built only for models, once per query; each lookup reads the whole ID/MC table into memory.
    std::optional<NameLookup> brand_names, category_names;
    if (models) {
        brand_names.emplace(QStringLiteral("dqpp"));
        category_names.emplace(QStringLiteral("dqlb"));
    }
    while (rs.next()) {
        // No is rows.size() + 1, the 1-based position in result order.
        QStringList row = {QString::number(rows.size() + 1), rs.text(QStringLiteral("BH")),
                           rs.text(QStringLiteral("MC")), rs.text(QStringLiteral("SPYM")),
                           rs.text(QStringLiteral("BZ"))};
        if (brands)
            row << (rs.text(QStringLiteral("SH")) == QLatin1String("1") ? QStringLiteral("√") : QString());
        if (models)
            row << brand_names->name(rs.text(QStringLiteral("PPID")))
                << category_names->name(rs.text(QStringLiteral("LBID")));
        row << rs.text(QStringLiteral("ID"));
        rows << row;
    }
    return true;
}

// ------------------------------------------------------------ record values

QString join_category_parameters(const QStringList& texts)
{
    // Blankness is tested on the text with its blanks removed, but the text is kept as typed, so "
    // 功率 " is stored with its spaces.
    QStringList kept;
    for (const QString& t : texts)
        if (!remove_blanks(t).isEmpty())
            kept << t;
    return kept.join(QLatin1Char('|'));
}

QStringList split_category_parameters(const QString& stored)
{
    // Splitting an empty text would give one empty name, so it returns an empty list instead.
    if (stored.isEmpty())
        return {};
    return stored.split(QLatin1Char('|'));
}

QString id_or_no_choice(const QString& stored)
{
    return stored.isEmpty() ? kNoChoice : stored;
}

QString code_or_initials(const QString& code, const QString& name)
{
    // A code made only of spaces also counts as blank.
    return remove_blanks(code).isEmpty() ? pinyin_initials(name) : code;
}

bool save_appliance_record(ApplianceRecord& record, const ModelCodeCheck& model_code_taken)
{
    if (record.table == QLatin1String("dqpp"))
        return save_brand(record);
    if (record.table == QLatin1String("dqlb"))
        return save_category(record);
    if (record.table == QLatin1String("dqxh"))
        return save_model(record, model_code_taken);
    // An unknown table gives false with no message.
    return false;
}

bool load_appliance_record(const QString& table, const QString& id, ApplianceRecord& record)
{
    RecordSet rs;
    // In each failure case (unknown table, failed query or no row) false is returned before any
    // field of record is changed.
    if (!is_appliance_table(table) || !rs.open(QStringLiteral("select * from ") + table + QStringLiteral(" where ID=?"), {id})
        || !rs.next())
        return false;
    record.table = table;
    record.mode = kModeEdit;
    record.id = id;
    record.code = rs.text(QStringLiteral("BH"));
    record.name = rs.text(QStringLiteral("MC"));
    record.initials = rs.text(QStringLiteral("SPYM"));
    record.remark = rs.text(QStringLiteral("BZ"));
    // Brands read SH and DWID; categories and models both read PPID.
    if (table == QLatin1String("dqpp")) {
        record.after_sales = rs.text(QStringLiteral("SH")) == QLatin1String("1");
        record.partner_id = id_or_no_choice(rs.text(QStringLiteral("DWID")));
    } else {
        record.brand_id = id_or_no_choice(rs.text(QStringLiteral("PPID")));
    }
    if (table == QLatin1String("dqlb"))
        record.parameters = split_category_parameters(rs.text(QStringLiteral("DQCS")));
    if (table == QLatin1String("dqxh"))
        record.category_id = id_or_no_choice(rs.text(QStringLiteral("LBID")));
    return true;
}

bool brand_named_by_documents(const QString& brand_id)
{
    // Kinds whose party is the manufacturer, by the plain search of their settings.
    const QString kinds = QStringLiteral("(select ID from klb where SHWL like ? escape '\\')");
    // like_escape makes the characters of "{往来单位:2" match literally, anywhere in SHWL.
    const QString pattern = QLatin1Char('%') + like_escape(QStringLiteral("{往来单位:2")) + QLatin1Char('%');
    const QList<QPair<QString, QVariantList>> queries = {
        {QStringLiteral("select ID from wxsj where KID in ") + kinds + QStringLiteral(" and (DWID=? or JSDWID=?)"),
         {pattern, brand_id, brand_id}},
        {QStringLiteral("select ID from djfygl where KID in ") + kinds + QStringLiteral(" and DWID=?"),
         {pattern, brand_id}},
        {QStringLiteral("select ID from sfkmx where KID in ") + kinds + QStringLiteral(" and DWID=?"),
         {pattern, brand_id}},
    };
    // The three tables are checked in turn; the first hit ends the search.
    for (const auto& [sql, params] : queries) {
        RecordSet rs;
        // A failed open also returns true, so a brand whose references cannot be checked is not
        // deleted.
        if (!rs.open(sql + QStringLiteral(" limit 1"), params) || rs.next())
            return true;
    }
    return false;
}

bool delete_appliance_record(const QString& table, const QString& id)
{
    if (!is_appliance_table(table) || id.isEmpty())
        return false;
    // Only brands are checked for references before deletion.
    if (table == QLatin1String("dqpp") && brand_named_by_documents(id)) {
        show_message(QStringLiteral("此记录还有相关数据，不能删除或设置期初！"));
        return false;
    }
    return delete_record_by_id(table, id);
}

bool delete_record_by_id(const QString& table, const QString& id)
{
    // The table name is concatenated below, so it must name an existing table; an empty id returns
    // false without a query.
    if (id.isEmpty() || !g_database.table_exists(table))
        return false;
    return run_checked_transaction(table, QStringLiteral("数据删除出错啦！"), [&] {
        // The transaction's outcome follows execute's result.
        return g_database.execute(QStringLiteral("delete from ") + table + QStringLiteral(" where ID =?"), {id});
    });
}
