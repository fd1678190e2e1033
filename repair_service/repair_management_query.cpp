#include "repair_service/repair_management_query.h"

#include "app_frame/datetime.h"
#include "app_frame/operation_log.h"
#include "app_frame/operator_guard.h"
#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "documents/document_rights.h"
#include "documents/named_records.h"
#include "documents/settlement_hold.h"
#include "documents/write_guard.h"
#include "repair_intake/order_helpers.h"
#include "repair_intake/repair_order_audit.h"
#include "repair_intake/repair_order_save.h"
#include "storage/database.h"
#include "storage/id_high_water.h"
#include "storage/quick_search_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

QString g_repair_list_where;
QString g_repair_list_order = QString::fromLatin1(kRepairOrderAscending);
int g_repair_list_offset = 0;
QStringList g_repair_list_fields;
StatusBoxes g_repair_state_boxes;
int g_repair_list_sort_direction = 0;

namespace {

const QString kAnd = QStringLiteral(" and ");

// The like terms of a search's fields, and the texts of those on columns the
// quick-search index holds: the candidates of the text of fewest orders
// narrow the search (the like terms still decide).
struct LikeTerms {
    QStringList terms;
    QStringList indexed;
    // A text of a term that stands apart in the condition (and'ed with it).
    void index_text(const QStringList& columns, const QString& text)
    {
        const QStringList& held = quick_search_columns();
        if (!text.isEmpty()
            && std::all_of(columns.begin(), columns.end(), [&](const QString& c) { return held.contains(c); }))
            indexed << text;
    }
    // The terms joined by "and", narrowed.
    QString narrowed() const
    {
        return quick_search_narrowed(g_database, indexed, terms.join(kAnd));
    }
};

// " and COLUMN like '%text%' escape '\'" when the text is not empty.
void add_like(LikeTerms& terms, const QString& column, const QString& text)
{
    if (text.isEmpty())
        return;
    terms.terms << column + QStringLiteral(" like ") + like_contains(text);
    terms.index_text({column}, text);
}

// The text in any of the columns ("(A like .. or B like ..)").
void add_like_any(LikeTerms& terms, const QStringList& columns, const QString& text)
{
    if (text.isEmpty())
        return;
    terms.terms << any_column_contains(columns, text);
    terms.index_text(columns, text);
}

// The appliance, number, repairman and warranty terms both lists search.
void add_order_terms(LikeTerms& terms, const QString& brand, const QString& model, const QString& number,
                     const QString& repairman, const QString& warranty, const QString& serial, const QString& category)
{
    add_like(terms, QStringLiteral("DQPP"), brand);
    add_like(terms, QStringLiteral("DQXH"), model);
    add_like(terms, QStringLiteral("BH"), number);
    add_like(terms, QStringLiteral("WXYXM"), repairman);
    add_like(terms, QStringLiteral("BX"), warranty);
    add_like(terms, QStringLiteral("JH1"), serial);
    add_like(terms, QStringLiteral("DQLB"), category);
}

QString date_range_clause(const QString& column, DateTime from, DateTime to)
{
    return kAnd + column + QStringLiteral(">= ") + sql_text(date_to_text(from, 0)) + kAnd + column
           + QStringLiteral("<= ") + sql_text(date_to_text(to, 1));
}

// The date part of WGRQ, or of RQ when WGRQ is no date: the date of an order's
// staff rows.
QString order_line_date(const QString& order_id)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select RQ, WGRQ from wxsj where ID = ?"), {order_id}) || !rs.next())
        return {};
    DateTime day = text_to_datetime(rs.text(1));
    if (day == kZeroDate)
        day = text_to_datetime(rs.text(0));
    return day == kZeroDate ? QString() : date_to_text(day, 0);
}

QString minute_text(DateTime value)
{
    return datetime_to_qt(value).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

} // namespace

QString repair_quick_search_condition(const QString& text)
{
    // The candidates' test, made on each row a count reads, in one call.
    const QString at_once = any_column_contains_at_once(quick_search_columns(), text);
    return quick_search_narrowed(g_database, {text}, any_column_contains(quick_search_columns(), text),
                                 quick_search_candidate_test(text, at_once));
}

QString repair_state_clause(const QStringList& states)
{
    if (states.isEmpty())
        return {};
    QString clause = QStringLiteral(" and (HHZT = ") + sql_text(states.first());
    for (qsizetype i = 1; i < states.size(); ++i)
        clause += QStringLiteral(" or HHZT = ") + sql_text(states[i]);
    return clause + QStringLiteral(" )");
}

QString repair_date_column(const QString& stored)
{
    const QString upper = stored.trimmed().toUpper();
    for (const char* column : {"PGRQ", "WGRQ", "FJRQ", "GJRQ", "YYRQ"})
        if (upper == QLatin1String(column))
            return upper;
    return QStringLiteral("RQ");
}

QString repair_date_caption(const QString& stored)
{
    return repair_date_column_caption(repair_date_column(stored));
}

QString repair_search_condition(const RepairSearch& s)
{
    QString text_part;
    if (!s.advanced) {
        if (!s.quick_text.isEmpty())
            text_part = repair_quick_search_condition(s.quick_text);
    } else {
        LikeTerms terms;
        add_like(terms, QStringLiteral("KHXM"), s.customer);
        add_like_any(terms, {QStringLiteral("GDDH"), QStringLiteral("YDDH")}, s.phone);
        add_like(terms, QStringLiteral("LXDZ"), s.address);
        add_order_terms(terms, s.brand, s.model, s.number, s.repairman, s.warranty, s.serial, s.category);
        add_like(terms, QStringLiteral("XXLY"), s.source);
        add_like(terms, QStringLiteral("DJLX"), s.doc_type);
        add_like(terms, QStringLiteral("KHLX"), s.service_type);
        // The custom field's term keeps its place after the kind; its text
        // may narrow the search all the same.
        if (!s.custom_column.isEmpty() && !s.custom_text.trimmed().isEmpty())
            terms.index_text({s.custom_column}, s.custom_text);
        text_part = terms.narrowed();
    }
    QString where = text_part;
    if (s.own_orders_only)
        where += kAnd + own_orders_condition(s.operator_id, s.operator_name);
    if (is_record_id(s.partner_id))
        where += QStringLiteral(" and JSDWID = ") + sql_text(s.partner_id);
    if (s.date_range)
        where += date_range_clause(repair_date_column(s.date_field), s.from, s.to);
    where += QStringLiteral(" and KID = '1'");
    if (s.advanced && !s.custom_column.isEmpty() && !s.custom_text.trimmed().isEmpty())
        where += kAnd + s.custom_column + QStringLiteral(" like ") + like_contains(s.custom_text);
    return where + repair_state_clause(s.checked_states) + s.order;
}

bool repair_search_totals_kept(const RepairSearch& search, const QString& condition)
{
    RepairSearch states_only;
    states_only.checked_states = search.checked_states;
    states_only.order = search.order;
    return repair_search_condition(states_only) == condition;
}

std::optional<RepairTotals> kept_repair_totals(const QStringList& states)
{
    QString sql = QStringLiteral("select total(N), total(JCF), total(CLF), total(QTF), total(HJJE) from wxsj_zt "
                                 "where KID = '1'");
    QVariantList values;
    if (!states.isEmpty()) {
        sql += QStringLiteral(" and HHZT in (?") + QStringLiteral(", ?").repeated(states.size() - 1) + QLatin1Char(')');
        for (const QString& state : states)
            values << state;
    }
    RecordSet rs;
    if (!rs.open(sql, values) || !rs.next())
        return std::nullopt;
    RepairTotals totals;
    totals.count = static_cast<qint64>(rs.number(0));
    for (int i = 0; i < 4; ++i) {
        // Amounts added and taken away again leave a rounding dust where the
        // orders' own sum is nothing.
        const double sum = rs.number(i + 1);
        totals.sums[static_cast<size_t>(i)] = std::abs(sum) < 0.000001 ? 0.0 : sum;
    }
    return totals;
}

QString custom_search_column(const QString& zdylm_id)
{
    if (zdylm_id.isEmpty())
        return {};
    const QString column = read_field_by_key(QStringLiteral("zdylm"), QStringLiteral("LM"), zdylm_id).trimmed();
    if (!is_sql_identifier(column) || !g_database.table_has_column(QStringLiteral("wxsj"), column))
        return {};
    return column;
}

namespace {

// False, after the message, when the order has part lines.
bool order_without_parts(const QString& order_id)
{
    RecordSet lines;
    if (!lines.open(QStringLiteral("select ID from wxmx where GDID = ? limit 1"), {order_id})) {
        show_db_error(QStringLiteral("wxmx"), QStringLiteral("数据查询失败！"));
        return false;
    }
    if (lines.next()) {
        show_message(QStringLiteral("单据有配件信息，不能删除！"));
        return false;
    }
    return true;
}

}  // namespace

bool delete_repair_order(const QString& order_id)
{
    return delete_repair_order(read_loaded_record(QStringLiteral("wxsj"), order_id));
}

bool delete_repair_order(const LoadedRecord& loaded)
{
    const QString& order_id = loaded.id;
    if (!order_without_parts(order_id))
        return false;
    // Only an order nothing has posted or taken: unaudited and held by no settlement.
    const QString deletable = QStringLiteral("select BH from wxsj where ID = ? and KID = '1' and coalesce(SH, '') <> '3'"
                                             " and coalesce(SHYG, '') = '' and not ")
                              + held_by_settlement_condition();
    RecordSet order;
    if (!order.open(deletable, {order_id})) {
        show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询失败！"));
        return false;
    }
    if (!order.next()) {
        show_message(QStringLiteral("删除失败，此记录已过账不可删除！"));
        return false;
    }
    const QString number = order.text(0);
    order.close();
    const bool done = write_order_transaction([&] {
        // Another computer may have changed, audited or settled the order, or
        // given it parts, meanwhile.
        if (!record_unchanged(loaded) || !order_without_parts(order_id))
            return false;
        RecordSet again;
        if (!again.open(deletable, {order_id}))
            return show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询失败！"));
        if (!again.next()) {
            show_message(QStringLiteral("删除失败，此记录已过账不可删除！"));
            return false;
        }
        again.close();
        // The order's own delete, as every other road deletes it.
        return delete_repair_order_rows(order_id)
               && write_operation_log(QStringLiteral("单据{") + number + QStringLiteral("}被删除"), order_id);
    });
    return done;
}

bool dispatch_repair_order(const QString& order_id, const QString& staff_id, const QString& staff_name,
                           const QString& dispatch_time)
{
    return dispatch_repair_order(read_loaded_record(QStringLiteral("wxsj"), order_id), staff_id, staff_name,
                                 dispatch_time);
}

bool dispatch_repair_order(const LoadedRecord& loaded, const QString& staff_id, const QString& staff_name,
                           const QString& dispatch_time)
{
    const QString& order_id = loaded.id;
    // What the order's own save asks: its kind's change right and the rights
    // of its warehouse and account (read again as stored now by the write),
    // and, inside the write, 90010.
    if (!may_save_stored_document(order_id))
        return false;
    const QString line_date = order_line_date(order_id);
    return write_order_transaction([&] {
        // Another computer may have changed or deleted the order since the list
        // read it.
        if (!record_unchanged(loaded))
            return false;
        if (!own_order_allowed(order_id))
            return false;
        // The list offered the repairman when it opened; another computer may
        // have deleted him since.
        if (!named_record_exists(QStringLiteral("ygsj"), staff_id, QStringLiteral("维修员")))
            return false;
        if (!g_database.execute(QStringLiteral("update wxsj set HHZT = '在修', PGRQ = ?, WXYXM = ?, WXYID = ?,"
                                               " WXYTC = '', WXYQTTC = '' where ID = ? and KID = '1'"
                                               " and coalesce(SH, '') <> '3' and coalesce(SHYG, '') = ''"),
                                {dispatch_time, staff_name + QLatin1Char(' '), staff_id + QLatin1Char(' '), order_id}))
            return show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据更新出错啦！"));
        if (g_database.changes() != 1) {
            show_message(record_changed_message());
            return false;
        }
        if (!g_database.execute(QStringLiteral("delete from wxyg where DJID = ?"), {order_id})
            || !insert_record(QStringLiteral("wxyg"),
                              {{QStringLiteral("DJID"), order_id}, {QStringLiteral("YGID"), staff_id},
                               {QStringLiteral("WXYTC"), QString()}, {QStringLiteral("WXYQTTC"), QString()},
                               {QStringLiteral("RQ"), line_date}})) {
            show_db_error(QStringLiteral("wxyg"), QStringLiteral("数据更新出错啦！"));
            return false;
        }
        return true;
    });
}

QString waiting_orders_sql(bool all_brands, const QString& brand)
{
    QString sql = QStringLiteral("select * from wxsj where HHZT = '待修' and KID = '1'"
                                 " and coalesce(SH, '') <> '3' and coalesce(SHYG, '') = ''");
    if (!all_brands)
        sql += QStringLiteral(" and DQPP = ") + sql_text(brand);
    return sql + QStringLiteral(" order by ID");
}

AnswerGrades decode_answer_code(const QString& code)
{
    const auto grade = [](const QString& text, qsizetype at) {
        if (at < 0 || at >= text.size())
            return 0;
        const int digit = text[at].digitValue();
        return digit >= 1 && digit <= 5 ? digit : 0;
    };
    return {grade(code, 0), grade(code, 1), grade(code, code.size() - 1)};
}

QString encode_answer_code(const AnswerGrades& grades)
{
    QString code;
    for (int g : grades)
        code += QString::number(g >= 1 && g <= 5 ? g : 0);
    return code;
}

QString followup_search_condition(const FollowupSearch& s)
{
    LikeTerms terms;
    add_like(terms, QStringLiteral("KHXM"), s.customer);
    add_like(terms, QStringLiteral("GDDH"), s.phone);
    add_like(terms, QStringLiteral("YDDH"), s.mobile);
    add_order_terms(terms, s.brand, s.model, s.number, s.repairman, s.warranty, s.serial, s.category);
    if (!s.custom_column.isEmpty())
        add_like(terms, s.custom_column, s.custom_text);
    QString where = QStringLiteral("KID = '1' and coalesce(HHZT, '') <> '取消'");
    if (!terms.terms.isEmpty())
        where += kAnd + terms.narrowed();
    if (s.own_orders_only)
        where += kAnd + own_orders_condition(s.operator_id, s.operator_name);
    if (s.date_range)
        where += date_range_clause(s.date_column == QLatin1String("FJRQ") ? QStringLiteral("FJRQ")
                                                                          : QStringLiteral("WGRQ"),
                                   s.from, s.to);
    QStringList shown;
    for (const QString& result : s.results)
        shown << sql_text(result);
    if (shown.isEmpty())
        where += QStringLiteral(" and 0");
    else
        where += QStringLiteral(" and (case when coalesce(HFJG, '') = '' then '未回访' else HFJG end) in (")
                 + shown.join(QLatin1Char(',')) + QLatin1Char(')');
    return where + s.order;
}

int followup_page_count(int total, int page_size)
{
    if (page_size <= 0 || total <= 0)
        return 1;
    return (total + page_size - 1) / page_size;
}

QString followup_page_text(qint64 total, int offset, int page_size, bool counted)
{
    const int size = page_size > 0 ? page_size : 1;
    const QString more = counted ? QString() : QStringLiteral("…");
    return QStringLiteral("共计： %1%5条  第 %2/%3%5页   每页显示： %4")
        .arg(total)
        .arg(offset / size + 1)
        .arg(followup_page_count(static_cast<int>(std::min<qint64>(total, std::numeric_limits<int>::max())), page_size))
        .arg(page_size)
        .arg(more);
}

QString shown_followup_result(const QString& stored)
{
    return stored.isEmpty() ? QStringLiteral("未回访") : stored;
}

bool order_is_overdue(const QString& intake, const QString& audit_state, double alarm_days, DateTime now)
{
    return audit_state != QLatin1String("3") && now - text_to_datetime(intake) - alarm_days >= -0.0000001;
}

bool followup_is_due(const QString& finished, double limit_days, DateTime now)
{
    return now - text_to_datetime(finished) - limit_days >= -0.0000001;
}

QString reminder_days_text(const QString& intake, DateTime now)
{
    const DateTime start = text_to_datetime(intake);
    const qint64 days = static_cast<qint64>(std::floor(now) - std::floor(start));
    return QString::number(days) + QStringLiteral("天");
}

QString reminder_bound(DateTime now, double days)
{
    return minute_text(now - days + 1.0 / 1440.0);
}

namespace {

// Leaves out only the rows whose date column certainly lies after the bound:
// a valid date written in the zero-padded form ("2024-05-01", "2024-05-01
// 08:00", with or without seconds; the "+0 days" step turns a day that does
// not exist into another text), where text order is time order. Every
// other text (unpadded "2024-5-1 8:00" from older data, an invalid date that
// the exact test reads as the zero date, no date) stays for the exact test.
QString after_bound_left_out(const char* column)
{
    return QStringLiteral(" and not coalesce(%1 > ? and (date(%1, '+0 days') = %1"
                          " or strftime('%Y-%m-%d %H:%M', %1, '+0 days') = %1 or datetime(%1, '+0 days') = %1), 0)")
        .arg(QLatin1String(column));
}

} // namespace

QString overdue_orders_sql()
{
    return QStringLiteral("select * from wxsj where HHZT = ? and coalesce(SH, '') <> '3'") + after_bound_left_out("RQ")
           + own_orders_clause() + QStringLiteral(" order by ID");
}

QString due_followups_sql()
{
    return QStringLiteral("select * from wxsj where HHZT = '已完工' and HFJG = '未回访'") + after_bound_left_out("WGRQ")
           + own_orders_clause() + QStringLiteral(" order by ID");
}

QString appointments_condition(DateTime business_date)
{
    return QStringLiteral(" and YYRQ>=") + sql_text(date_to_text(business_date, 0)) + QStringLiteral(" and YYRQ<=")
           + sql_text(date_to_text(business_date, 1)) + QStringLiteral(" and SHYG=''") + own_orders_clause();
}

bool listed_rows_within_own_limit(bool listed_own_only)
{
    if (listed_own_only || !limited_to_own_orders())
        return true;
    show_message(QStringLiteral("对不起，你只能修改自己的单据！"));
    return false;
}
