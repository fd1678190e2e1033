/*
 * Builds and runs the record picker's searches without any widget. run_picker_search first cleans
 * the search text and, for wxxm, reads two sysinfo switches. It then gets the list key's SQL from
 * picker_query, opens it, and turns each record into grid cells through row_cells, stopping at
 * kPickerRowCap for capped lists. picker_query hands the part list to part_query, which picks one
 * of four SQL shapes by the quantity mode. The part and customer lists share common_condition.
 * Callers usually start from picker_input_from_globals and show picker_count_text under the grid.
 */
#include "app_frame/picker_search.h"

#include "app_frame/customer_phone.h"
#include "app_frame/money.h"
#include "app_frame/operator_guard.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"
#include "storage/id_join.h"

#include <QHash>

#include <cmath>

namespace {

const QString kEscape = QStringLiteral(" escape '\\'");

// " and <column>='<value>'" when the value is positive.
QString equals_when_positive(const QString& column, const QString& value)
{
    // A value that does not read above 1e-7, such as 0 or -1, adds nothing, so such a filter means
    // "all".
    return is_positive_text(value) ? QStringLiteral(" and ") + column + QStringLiteral(" = ") + sql_text(value)
                                   : QString();
}

// The common condition of the part and partner lists; the part queries join
// stock tables, so their columns are qualified with the table.
QString common_condition(const PickerSearchInput& in, const QString& prefix)
{
    // Roots -1 and -6 give no condition. A real category has its LBBM column qualified by
    // rewriting the built text, so " and LBBM" becomes " and pjsj.LBBM" for the part queries.
    QString c = picker_category_condition(in.category);
    if (!c.isEmpty())
        c.replace(QStringLiteral(" and LBBM"), QStringLiteral(" and ") + prefix + QStringLiteral("LBBM"));
    // An empty class combo (index -1) filters nothing either.
    if (in.class_index > 0)
        c += QStringLiteral(" and ") + prefix + QStringLiteral("PJFL = ") + sql_text(in.class_text);
    // The class filter above needs an index above 0, because entry 0 and an empty combo (-1) both
    // mean every class. The brand filters PPID only when positive.
    c += equals_when_positive(prefix + QStringLiteral("PPID"), in.brand);
    // Rows whose XS is '真' are always left out. The khsj list uses this condition with an empty
    // prefix.
    c += QStringLiteral(" and ") + prefix + QStringLiteral("XS <> '真'");
    return c;
}

// The text may match in any of the four pjsj columns BH, MC, XH and PJCB.
QString part_columns_condition(const QString& text)
{
    return QStringLiteral(" and ")
           + any_column_contains({QStringLiteral("pjsj.BH"), QStringLiteral("pjsj.MC"), QStringLiteral("pjsj.XH"),
                                  QStringLiteral("pjsj.PJCB")},
                                 text);
}

// Every branch selects xs, the quantity shown, followed by BH, MC, XH and ID, so row_cells reads
// the same names whichever mode ran. Each part query is capped.
PickerQuery part_query(const PickerSearchInput& in)
{
    const QString select_tail =
        QStringLiteral("pjsj.BH as BH ,pjsj.MC as MC ,pjsj.XH as XH , pjsj.ID as ID ");
    QString condition = common_condition(in, QStringLiteral("pjsj.")) + part_columns_condition(in.text);
    PickerQuery q{{}, QStringLiteral("pjsj"), QStringLiteral("数据查询失败！"), true};
    // In '公布成本' mode, xs is pjsj's JHJ column and no stock table is joined, so parts without any
    // stock are listed too.
    if (in.quantity_mode == QStringLiteral("公布成本")) {
        q.sql = QStringLiteral("select JHJ as xs , ") + select_tail + QStringLiteral(" from pjsj")
                + normalize_condition(condition) + QStringLiteral(" order by ID");
    } else if (in.quantity_mode == kPickerOrderStockMode) {
        // Each part's own stock rows, found through their index on PJID.
        const QString of_part = QStringLiteral(".PJID = ") + id_as_text(QStringLiteral("pjsj.ID"));
        // held sums the part's ygpjkc rows for staff filter_1 over every warehouse. filter_1 is
        // compared as it stands, not only when positive.
        const QString held = QStringLiteral("from ygpjkc where ygpjkc") + of_part + QStringLiteral(" and ygpjkc.YGID = ")
                             + sql_text(in.filter_1);
        // stocked sums the part's pjkc rows, limited to warehouse filter_2 only when filter_2 is
        // positive.
        const QString stocked = QStringLiteral("from pjkc where pjkc") + of_part
                                + equals_when_positive(QStringLiteral("pjkc.KFID"), in.filter_2);
        // Listed as the plain part list lists them (stocked in any warehouse), or held.
        condition += QStringLiteral(" and (exists (select 1 from pjkc where pjkc") + of_part
                     + QStringLiteral(") or exists (select 1 ")
                     + held + QStringLiteral("))");
        // These are correlated subqueries per part, and ifnull turns a missing sum into 0. For
        // example, a part the staff member holds but warehouse filter_2 lacks shows xs 0 and its
        // held amount as yg.
        q.sql = QStringLiteral("select ifnull((select sum(pjkc.Qty) ") + stocked
                + QStringLiteral("), 0) as xs , ifnull((select sum(ygpjkc.Qty) ") + held + QStringLiteral("), 0) as yg , ")
                + select_tail + QStringLiteral(" from pjsj") + normalize_condition(condition)
                + QStringLiteral(" order by pjsj.ID");
    } else if (in.quantity_mode == QStringLiteral("未还数量")) {
        // '未还数量' mode starts from ygpjkc and applies each filter only when positive. The having
        // clause drops parts whose held rows sum to zero.
        condition += equals_when_positive(QStringLiteral("ygpjkc.KFID"), in.filter_2);
        condition += equals_when_positive(QStringLiteral("ygpjkc.YGID"), in.filter_1);
        q.sql = QStringLiteral("select sum(ygpjkc.Qty) as xs ,  ygpjkc.PJID , ") + select_tail
                + QStringLiteral(" from ygpjkc INNER JOIN pjsj on ")
                + id_join(QStringLiteral("ygpjkc.pjid"), QStringLiteral("pjsj.id")) + QLatin1Char(' ')
                + normalize_condition(condition) + QStringLiteral(" group by pjsj.id having sum(ygpjkc.qty) <> 0");
    } else {
        // Any other mode sums pjkc per part: JJSL for '旧件库存', otherwise Qty.
        condition += equals_when_positive(QStringLiteral("pjkc.KFID"), in.filter_2);
        const bool old_parts = in.quantity_mode == QStringLiteral("旧件库存");
        const QString field = old_parts ? QStringLiteral("JJSL") : QStringLiteral("Qty");
        q.sql = QStringLiteral("select sum(pjkc.") + field + QStringLiteral(") as xs ,  pjkc.PJID , ") + select_tail
                + QStringLiteral(" from pjkc INNER JOIN pjsj on ") + id_join(QStringLiteral("pjkc.pjid"), QStringLiteral("pjsj.id"))
                + QLatin1Char(' ') + normalize_condition(condition)
                + QStringLiteral(" group by pjsj.id");
        // Only the '旧件库存' sum must be nonzero. In the plain mode, a part whose stock rows sum to 0
        // is still listed.
        if (old_parts)
            q.sql += QStringLiteral(" having sum(pjkc.JJSL) <> 0");
    }
    return q;
}

QString code_and_name(const QString& text)
{
    return any_column_contains({QStringLiteral("BH"), QStringLiteral("MC")}, text);
}

const QString kOrderById = QStringLiteral(" order by ID");

}  // namespace

QString picker_holding_title(const QString& staff_name)
{
    return staff_name + QStringLiteral("持有");
}

// Only the hand-over globals and g_store_id are copied. text, category, class_index, class_text
// and brand keep their defaults for the caller to fill. The phrase switches are set later by
// run_picker_search.
PickerSearchInput picker_input_from_globals(const QString& list_key)
{
    PickerSearchInput in;
    in.list_key = list_key;
    in.picker_class = g_picker_class;
    in.filter_1 = g_picker_filter_1;
    in.filter_2 = g_picker_filter_2;
    in.quantity_mode = g_picker_quantity_mode;
    in.store_id = g_store_id;
    return in;
}

bool is_positive_text(const QString& text)
{
    return text_to_number(text) > 1e-7;
}

QString picker_search_text(const QString& content)
{
    // Only the exact placeholder means no search text. Any other content is cut at its first NUL,
    // if it holds one.
    return content == kPickerPlaceholder ? QString() : text_before_nul(content);
}

QString picker_category_condition(const QString& category)
{
    if (!is_positive_text(category))
        return {};
    // The code is left-padded and its last 8 characters are kept. "123" becomes "0000000000123"
    // and then "00000123"; a code longer than 8 keeps only its last 8.
    const QString padded = (QStringLiteral("0000000000") + category).right(8);
    return QStringLiteral(" and LBBM like ") + like_contains(padded);
}

PickerQuery picker_query(const PickerSearchInput& in)
{
    const QString& key = in.list_key;
    const QString& t = in.text;
    // b is PPID = filter_1 and l is LBID = filter_2. dqxh always uses both, wxxm uses them only
    // when its sysinfo switches are on, and the other lists ignore them.
    const QString b = equals_when_positive(QStringLiteral("PPID"), in.filter_1);
    const QString l = equals_when_positive(QStringLiteral("LBID"), in.filter_2);
    if (key == QStringLiteral("pjsj"))
        return part_query(in);
    // Customers are searched in five columns, take common_condition with no prefix, and are
    // limited to store g_store_id when it is positive. This list is capped.
    if (key == QStringLiteral("khsj"))
        return {QStringLiteral("select *, ") + customer_phone_sql() + QStringLiteral(" as SHOWN_PHONE from khsj where ")
                    + any_column_contains({QStringLiteral("BH"), QStringLiteral("MC"), QStringLiteral("GDDH"),
                                           QStringLiteral("YDDH"), QStringLiteral("LXDZ")},
                                          t)
                    + common_condition(in, QString()) + equals_when_positive(QStringLiteral("MDID"), in.store_id)
                    + kOrderById,
                QStringLiteral("khsj"), {}, true};
    if (key == QStringLiteral("dqxh"))
        return {QStringLiteral("select * from dqxh where ") + code_and_name(t) + b + l + kOrderById,
                QStringLiteral("dqxh")};
    // The key itself is the account code prefix: 6051 gives the pattern '6051%'. row_cells later
    // drops the row whose BH is exactly the key, leaving the codes under it.
    if (key == QStringLiteral("6051") || key == QStringLiteral("6402"))
        return {QStringLiteral("select * from kjkm where BH like ") + sql_text(like_escape(key) + QLatin1Char('%'))
                    + kEscape + QStringLiteral(" and MC like ") + like_contains(t) + QStringLiteral(" and XS <> '真'")
                    + kOrderById,
                QStringLiteral("kjkm")};
    if (key == QStringLiteral("jcxx"))
        return {QStringLiteral("select * from jcxx where MC like ") + like_contains(t) + QStringLiteral(" and LBBM like ")
                    + like_contains(in.picker_class) + kOrderById,
                QStringLiteral("jcxx")};
    if (key == QStringLiteral("ygsj"))
        return {QStringLiteral("select * from ygsj where ") + code_and_name(t) + QStringLiteral(" and XS <> '真'")
                    + kOrderById,
                QStringLiteral("ygsj")};
    // Here the key names the table, and it can only be one of the two literals compared on this
    // line.
    if (key == QStringLiteral("dqpp") || key == QStringLiteral("dqlb"))
        return {QStringLiteral("select * from ") + key + QStringLiteral(" where ") + code_and_name(t) + kOrderById,
                key};
    if (key == QStringLiteral("wxxm"))
        return {QStringLiteral("select * from wxxm where ") + code_and_name(t) + QStringLiteral(" and LBBM like ")
                    + like_contains(in.picker_class) + (in.phrase_brand_filter ? b : QString())
                    + (in.phrase_category_filter ? l : QString()) + kOrderById,
                QStringLiteral("wxxm")};
    // Matches wxsj rows with KID '1' by code or customer name, narrowed further by
    // own_orders_clause(). This list is capped.
    if (key == QStringLiteral("ts"))
        return {QStringLiteral("select *, ") + customer_phone_sql() + QStringLiteral(" as SHOWN_PHONE from wxsj where ")
                    + any_column_contains({QStringLiteral("BH"), QStringLiteral("KHXM")}, t)
                    + QStringLiteral(" and KID = '1'") + own_orders_clause() + kOrderById,
                QStringLiteral("wxsj"), {}, true};
    // Takes codes starting 1001 or 1002. row_cells drops any that have child codes, so only leaf
    // accounts can be picked.
    if (key == QStringLiteral("kjkm"))
        return {QStringLiteral("select * from kjkm where (BH like '1002%' or BH like '1001%') and XS <> '真' and MC like ")
                    + like_contains(t) + kOrderById,
                QStringLiteral("kjkm")};
    // An unknown key gives an empty sql. run_picker_search turns that into an ok result with no
    // rows.
    return {};
}

namespace {

bool switch_on(const QString& code)
{
    QString condition = QStringLiteral("BH = ") + sql_text(code);
    // A switch is on only when SZ for that BH is exactly '真'.
    return read_field_value(QStringLiteral("sysinfo"), QStringLiteral("SZ"), condition) == QStringLiteral("真");
}

// Names of the brands and categories the model rows name, each read once per
// search: many models share a few brands and categories.
struct ModelNames {
    QHash<QString, QString> brands;
    QHash<QString, QString> categories;
};

QString cached_name(QHash<QString, QString>& names, const QString& table, const QString& id)
{
    const auto found = names.constFind(id);
    if (found != names.cend())
        return *found;
    // The name is read once per ID and cached whatever comes back, so a missing name is not read
    // again in the same search.
    return names.insert(id, read_field_by_key(table, QStringLiteral("MC"), id)).value();
}

// The cells of one result row, the ID last; an empty list skips the row.
QStringList row_cells(const PickerSearchInput& in, const RecordSet& rs, int row_index, ModelNames& model_names)
{
    const QString& key = in.list_key;
    const QString id = rs.text(QStringLiteral("ID"));
    if (key == QStringLiteral("pjsj")) {
        QStringList cells{rs.text(QStringLiteral("BH")), rs.text(QStringLiteral("MC")), rs.text(QStringLiteral("XH")),
                          rs.text(QStringLiteral("xs"))};
        // The holding cell yg is added only in kPickerOrderStockMode, so the grid's column count
        // depends on the mode.
        if (in.quantity_mode == kPickerOrderStockMode)
            cells << rs.text(QStringLiteral("yg"));
        return cells << id;
    }
    if (key == QStringLiteral("khsj")) {
        const double balance = rs.number(QStringLiteral("YE"));
        const QString shown = money_text(std::fabs(balance));
        const bool receivable = balance > 1e-7;
        // The absolute balance goes in the third cell when YE is above 1e-7 and in the fourth
        // otherwise. YE -35.5 shows money_text(35.5) in the fourth cell, and YE 0 also fills the
        // fourth cell.
        return {rs.text(QStringLiteral("BH")), rs.text(QStringLiteral("MC")), receivable ? shown : QString(),
                receivable ? QString() : shown, rs.text(QStringLiteral("SHOWN_PHONE")), rs.text(QStringLiteral("LXDZ")), id};
    }
    if (key == QStringLiteral("dqxh"))
        return {rs.text(QStringLiteral("BH")),
                cached_name(model_names.brands, QStringLiteral("dqpp"), rs.text(QStringLiteral("PPID"))),
                cached_name(model_names.categories, QStringLiteral("dqlb"), rs.text(QStringLiteral("LBID"))),
                rs.text(QStringLiteral("MC")), id};
    if (key == QStringLiteral("6051") || key == QStringLiteral("6402")) {
        if (rs.text(QStringLiteral("BH")) == key)
            return {};
    } else if (key == QStringLiteral("jcxx")) {
        // row_index is the number of kept rows plus one, so the numbers run 1, 2, 3 over the rows
        // actually shown.
        return {QString::number(row_index), rs.text(QStringLiteral("MC")), id};
    } else if (key == QStringLiteral("ts")) {
        return {rs.text(QStringLiteral("BH")), rs.text(QStringLiteral("KHXM")), rs.text(QStringLiteral("SHOWN_PHONE")), id};
    } else if (key == QStringLiteral("kjkm")) {
        if (has_child_codes(QStringLiteral("kjkm"), rs.text(QStringLiteral("BH"))))
            return {};
    }
    return {rs.text(QStringLiteral("BH")), rs.text(QStringLiteral("MC")), id};
}

}  // namespace

PickerSearchResult run_picker_search(PickerSearchInput input)
{
    PickerSearchResult result;
    input.text = picker_search_text(input.text);
    if (input.list_key == QStringLiteral("wxxm")) {
        input.phrase_brand_filter = switch_on(QStringLiteral("9997_01"));
        input.phrase_category_filter = switch_on(QStringLiteral("9997_02"));
    }
    const PickerQuery query = picker_query(input);
    if (query.sql.isEmpty())
        return result;
    RecordSet rs;
    if (!rs.open(query.sql)) {
        show_db_error(query.context, query.message);
        result.ok = false;
        return result;
    }
    ModelNames model_names;
    while (rs.next()) {
        // The header row counts toward the cap. With 2999 rows kept, 2999 + 1 reaches 3000, so the
        // next record read sets more, even one row_cells would have skipped.
        if (query.capped && result.rows.size() + 1 >= kPickerRowCap) {
            result.more = true;  // a further row exists that the cap leaves out
            break;
        }
        QStringList cells = row_cells(input, rs, int(result.rows.size()) + 1, model_names);
        if (!cells.isEmpty())
            result.rows << cells;
    }
    return result;
}

QString picker_count_text(int grid_rows, bool more)
{
    // grid_rows includes the header, so 3000 grid rows report 2999.
    const QString shown = QStringLiteral("数据显示") + QString::number(grid_rows - 1) + QStringLiteral("条");
    return more ? shown + QStringLiteral("，还有更多未显示，请用查找功能搜索！") : shown;
}
