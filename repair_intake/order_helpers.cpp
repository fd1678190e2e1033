/*
 * Builds the queries behind the order-entry lookup helpers. Searches by text wrap the typed value
 * as % + like_escape(text) + % and add an escape clause. read_entries runs a query and fills
 * HelperEntry with a display text, ID and MC. kHelperMembers gives each lookup field its table and
 * phrase class, and helper_condition with helper_entries turns one into a query capped at 100
 * rows. The other functions read a model's brand and category, a category's parameter list and an
 * HTML summary of one order.
 */
#include "repair_intake/order_helpers.h"

#include "app_frame/column_definition.h"
#include "app_frame/datetime.h"
#include "app_frame/stored_records.h"
#include "storage/codec.h"
#include "storage/database.h"

namespace {

// Makes the backslash the LIKE escape character; it follows every "like ?" built here.
const QString kEscape = QStringLiteral(" escape '\\'");

QString contains_pattern(const QString& text)
{
    return QLatin1Char('%') + like_escape(text) + QLatin1Char('%');
}

bool read_entries(const QString& sql, const QVariantList& values, QList<HelperEntry>& entries,
                  const std::function<QString(const RecordSet&)>& text_of)
{
    entries.clear();
    RecordSet rs;
    if (!rs.open(sql, values))
        return false;
    while (rs.next())
        entries.append({text_of(rs), rs.text(QStringLiteral("ID")), rs.text(QStringLiteral("MC"))});
    return true;
}

} // namespace

const QList<HelperMember> kHelperMembers = {
    {u"编辑框品牌", u"组合框_助品牌", u"dqpp", u"dqpp", nullptr, false, u"品牌号编辑框", u"编辑框类别"},
    {u"编辑框类别", u"组合框_助类别", u"dqlb", u"dqlb", nullptr, false, u"类别号编辑框", u"编辑框型号"},
    {u"编辑框型号", u"组合框_助型号", u"dqxh", u"dqxh", nullptr, false, u"型号号编辑框", u"机号编辑框"},
    {u"编辑框故障现象", u"组合框_助现象", u"1030", u"wxxm", u"1030", true, u"故障现象号编辑框", u"编辑框故障原因"},
    {u"编辑框故障原因", u"组合框_助原因", u"1015", u"wxxm", u"1015", true, u"故障原因号编辑框", u"编辑框维修措施"},
    {u"编辑框维修措施", u"组合框_助措施", u"1020", u"wxxm", u"1020", true, u"维修措施号编辑框", u"元件位号编辑框"},
    {u"编辑框超期原因", u"组合框_助超期", u"1035", u"wxxm", u"1035", false, nullptr, u"维修保修组合框"},
};

QString customer_helper_text(const QString& name, const QString& landline, const QString& mobile)
{
    // The name is cut to 10 and padded to 10 by the gbk_ helpers, then two spaces and
    // "landline,mobile" follow.
    return gbk_pad_right(gbk_left(name, 10), 10) + QStringLiteral("  ") + landline + QLatin1Char(',') + mobile;
}

bool customer_helper_entries(const QString& typed, QList<HelperEntry>& entries)
{
    return read_entries(QStringLiteral("select ID, MC, GDDH, YDDH from khsj where MC like ?") + kEscape
                            + QStringLiteral(" order by ID limit 100"),
                        {contains_pattern(typed)}, entries, [](const RecordSet& rs) {
                            // Columns by position in the select list: 1 MC, 2 GDDH, 3 YDDH.
                            return customer_helper_text(rs.text(1), rs.text(2), rs.text(3));
                        });
}

SqlCondition history_by_name(const QString& name)
{
    return {QStringLiteral("KHXM like ?") + kEscape, {contains_pattern(name)}};
}

SqlCondition history_by_phone(const QString& number)
{
    const QString pattern = contains_pattern(number);
    // One pattern is bound twice, once for each placeholder, so a number matches either phone
    // column.
    return {QStringLiteral("(GDDH like ?") + kEscape + QStringLiteral(" or YDDH like ?") + kEscape + QLatin1Char(')'),
            {pattern, pattern}};
}

SqlCondition history_by_serial(bool second, const QString& serial, const QString& shown_number, const QString& start_date)
{
    // Same serial in JH1 or JH2, leaving out the order shown (BH) and anything dated before
    // start_date.
    return {QString::fromLatin1(second ? "JH2" : "JH1") + QStringLiteral(" = ? and BH <> ? and RQ >= ?"),
            {serial, shown_number, start_date}};
}

QString serial_history_start(double business_date, const QString& days_setting)
{
    // The setting is cut to whole days: a business_date of 45000 with "30.7" gives day 44970.
    return date_to_text(business_date - static_cast<int>(text_to_number(days_setting)), 0);
}

SqlCondition helper_condition(const HelperMember& member, const QString& typed, const QString& brand_id,
                              const QString& category_id, bool by_brand, bool by_category)
{
    SqlCondition c{QStringLiteral("MC like ?") + kEscape, {contains_pattern(typed)}};
    // Without a phrase class, only the name is matched. Brand and category filters apply only to
    // brand_filter members, each only when asked for and when its ID passes is_record_id.
    if (!member.phrase_class)
        return c;
    c.text += QStringLiteral(" and LBBM = ?");
    c.values.append(QString::fromUtf16(member.phrase_class));
    if (!member.brand_filter)
        return c;
    if (by_brand && is_record_id(brand_id)) {
        c.text += QStringLiteral(" and PPID = ?");
        c.values.append(brand_id);
    }
    if (by_category && is_record_id(category_id)) {
        c.text += QStringLiteral(" and LBID = ?");
        c.values.append(category_id);
    }
    return c;
}

bool helper_entries(const QString& table, const SqlCondition& condition, QList<HelperEntry>& entries)
{
    // The table name goes into the SQL text itself, so it must pass is_sql_identifier; otherwise
    // the result is false and entries stay as they were.
    if (!is_sql_identifier(table))
        return false;
    return read_entries(QStringLiteral("select ID, MC from ") + table + QStringLiteral(" where ") + condition.text
                            + QStringLiteral(" order by ID limit 100"),
                        condition.values, entries, [](const RecordSet& rs) { return rs.text(1); });
}

bool model_origin(const QString& model_id, ModelOrigin& origin)
{
    origin = {};
    RecordSet model;
    // False only when the model row cannot be read. A missing brand or category row leaves those
    // fields empty and still returns true.
    if (!model.open(QStringLiteral("select PPID, LBID from dqxh where ID = ?"), {model_id}) || !model.next())
        return false;
    const QString brand = model.text(0);
    const QString category = model.text(1);
    RecordSet rs;
    if (rs.open(QStringLiteral("select MC, BH from dqpp where ID = ?"), {brand}) && rs.next())
        origin.brand_id = brand, origin.brand_name = rs.text(0), origin.brand_code = rs.text(1);
    RecordSet rc;
    if (rc.open(QStringLiteral("select MC, BH from dqlb where ID = ?"), {category}) && rc.next())
        origin.category_id = category, origin.category_name = rc.text(0), origin.category_code = rc.text(1);
    return true;
}

QStringList category_parameter_items(const QString& category_id)
{
    const QString parameters = read_field_by_key(QStringLiteral("dqlb"), QStringLiteral("DQCS"), category_id);
    // An empty DQCS gives no items, not the single empty item that split would produce.
    if (parameters.isEmpty())
        return {};
    return parameters.split(QLatin1Char('|'));
}

bool order_details_text(const QString& order_id, QString& text)
{
    text = QStringLiteral("单据详细信息（双击退出）：<br><br><hr color=red><br>");
    QList<QPair<QString, QString>> layout;  // caption, column
    RecordSet rs;
    // The columns of the order list; its template-names row is no column.
    if (rs.open(QStringLiteral("select SZMC, LM from zdylm where KID = ? and LPZXS = '*' order by PX"),
                {column_set_key(QStringLiteral("wxsj"))})) {
        while (rs.next())
            layout.append({rs.text(0), rs.text(1)});
    }
    RecordSet order;
    // A column list that fails to load only leaves the summary without fields. The order failing
    // to open reports an error and returns false, while a missing order returns true with just the
    // heading.
    if (!order.open(QStringLiteral("select * from wxsj where ID = ?"), {order_id})) {
        show_db_error(QStringLiteral("wxsj"), QString());
        return false;
    }
    if (!order.next())
        return true;
    int shown = 0;
    for (const auto& [caption, column] : layout) {
        QString value = order.has_field(column) ? order.text(column) : QString();
        // YGID is a ygsj key, shown as that row's MC.
        if (column.compare(QLatin1String("YGID"), Qt::CaseInsensitive) == 0)
            value = read_field_by_key(QStringLiteral("ygsj"), QStringLiteral("MC"), value);
        // Both parts are HTML-escaped, and a blank line follows every fifth field (after fields 5,
        // 10, …).
        text += caption.toHtmlEscaped() + QStringLiteral("：<b>") + value.toHtmlEscaped() + QStringLiteral("</b>    ");
        if (++shown % 5 == 0)
            text += QStringLiteral("<br><br>");
    }
    return true;
}
