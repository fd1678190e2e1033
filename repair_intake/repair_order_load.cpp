/*
 * Reads a stored repair order into a RepairOrderForm, and supplies the lookups and lock rules the
 * order form uses around it. load_stored_order fills a fresh form from the wxsj row: record names,
 * staff, other fees, parameters, the discount and the part lines. It replaces the caller's form
 * only once everything is read. The other functions each answer one question: an order ID by
 * number, caller digits split into phone and mobile, the states the user may pick, a state
 * advanced by a date box, and which widgets and pages an order leaves enabled.
 */
#include "repair_intake/repair_order_load.h"

#include "app_frame/datetime.h"
#include "app_frame/money.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/document_rights.h"
#include "documents/ledger.h"
#include "documents/posting_rules.h"
#include "storage/database.h"

#include <cmath>

namespace {

// Columns shown as typed text, with their loaded value.
constexpr const char* kLoadedColumns[] = {
    "BH",   "RQ",   "JSFS", "BZ",   "BCJS", "HJJE", "KHXM", "CPBH", "GDDH", "YDDH", "DJLX", "PDRQ", "JDRQ",
    "LXDZ", "DQLB", "DQPP", "DQXH", "JH1",  "JH2",  "BXGZ", "FJ",   "XXLY", "YSFY", "GJRQ", "GMSD", "BX",
    "BXKH", "FPHM", "YYRQ", "GZCXQK", "JQWG", "FJRQ", "PGRQ", "GZYY", "WXCS", "CQYY", "CLJG", "JCF", "YYWH",
    "KHLX", "WGRQ", "CLF",  "QTF",  "YHYJ", "FJPH", "JFFS", "JFSM", "WXBX", "HHZT",
};
// Columns shown as text without a loaded value.
constexpr const char* kPlainColumns[] = {
    "FWLX", "GZYYBH", "WXCSBH", "CLJGBH", "LBID", "PPID", "XHID", "LBBH", "PPBH", "XHBH", "SFTS", "SFFX", "ZDYG",
    "ZDSX", "HJFXX", "DQCS", "JSLB", "JSBH", "SYPJ",
};
// Columns of record lists: the item data and the name shown.
struct RecordColumn {
    const char* column;
    const char* table;
};
constexpr RecordColumn kRecordColumns[] = {
    {"YGID", "ygsj"}, {"ZHID", "kjkm"}, {"KFID", "kfsj"}, {"JDYID", "ygsj"}, {"YJYGID", "ygsj"}, {"JSDWID", "khsj"},
};

// Returns an empty name when the ID is not a record ID, the query fails or the row is missing. A
// lost record therefore shows as blank rather than as an error.
QString record_name(const QString& table, const QString& id)
{
    if (!is_record_id(id))
        return QString();
    RecordSet rs;
    if (!rs.open(QStringLiteral("select MC from %1 where ID=?").arg(table), {id}) || !rs.next())
        return QString();
    return rs.text(0);
}

// Strips half-width blanks, full-width blanks (U+3000) and tabs from both ends only; inner ones
// stay.
QString trimmed_all(QString text)
{
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QChar(0x3000) || c == QLatin1Char('\t'); };
    while (!text.isEmpty() && blank(text.front()))
        text.remove(0, 1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

QList<OrderPartRow> stored_part_rows(const QString& order_id)
{
    QList<OrderPartRow> rows;
    // The line's own fields come first (0-5), then whether its part exists (6)
    // and the part record's fields (7-).
    constexpr int kPartFields = 7;
    RecordSet lines;
    // The left join keeps lines whose part record is gone. Column 6 tells these apart, and such
    // rows get only the line's own cells.
    if (!lines.open(QStringLiteral("select wxmx.PJID, wxmx.SL, wxmx.JE, wxmx.DJ, wxmx.ZT, wxmx.JJRK, pjsj.ID is not null, "
                                   "pjsj.* from wxmx left join pjsj on pjsj.ID=wxmx.PJID "
                                   "where wxmx.DJID=? and wxmx.KID='1' order by wxmx.ID"),
                    {order_id}))
        return rows;
    while (lines.next()) {
        OrderPartRow row;
        row.part_id = lines.text(0);
        if (lines.number(6) != 0) {
            // Part columns are stored under upper-case names, so lookups such as cell("BH") and
            // cell("MC") find them.
            for (int c = kPartFields; c < lines.column_count(); ++c)
                row.cells.insert(lines.column_name(c).toUpper(), lines.text(c));
        }
        // Lines of an issuing kind store quantity and amount negative; the form shows them positive.
        row.cells.insert(QStringLiteral("SL"), plain_number_text(std::fabs(lines.number(1)), 15));
        row.cells.insert(QStringLiteral("JE"), plain_number_text(std::fabs(lines.number(2)), 15));
        // These inserts come after the part record's columns and overwrite any column of the same
        // name, so the grid shows the line's own values.
        row.cells.insert(QStringLiteral("DJ"), lines.text(3));
        row.cells.insert(QStringLiteral("ZT"), lines.text(4));
        // Only the exact text 真 marks an old part; the JJRK cell then holds 真, otherwise it stays
        // empty.
        row.old_part = lines.text(5) == QStringLiteral("真");
        row.cells.insert(QStringLiteral("JJRK"), row.old_part ? QStringLiteral("真") : QString());
        rows.append(row);
    }
    return rows;
}

QString plain_number(double value)
{
    return plain_number_text(value, 13);
}

} // namespace

OrderLoad load_stored_order(const DocumentKind& kind, const QString& order_id, RepairOrderForm& form)
{
    RecordSet rs;
    // A query failure returns Failed after the database message. No row, including a row of
    // another kind, returns Missing and leaves form untouched.
    if (!rs.open(QStringLiteral("select * from wxsj where ID=? and KID=?") + own_orders_clause(), {order_id, kind_id(kind)})) {
        show_db_error(QString(), QString());
        return OrderLoad::Failed;
    }
    if (!rs.next())
        return OrderLoad::Missing;

    // Everything is read into a separate form and assigned at the end, so the caller's form
    // changes only on Loaded. Only line_fields carries over from the old form.
    RepairOrderForm loaded;
    loaded.kind = kind;
    loaded.mode = QStringLiteral("修改");
    loaded.order_id = rs.text(QStringLiteral("ID"));
    loaded.customer_id = rs.text(QStringLiteral("DWID"));
    loaded.audit_state = rs.text(QStringLiteral("SH"));
    loaded.stamp = rs.text(QStringLiteral("XGBJ")).toLongLong();
    loaded.line_fields = form.line_fields;
    // These columns also record their value in loaded, the value each watched box was loaded with.
    for (const char* c : kLoadedColumns) {
        const QString column = QLatin1String(c);
        const QString value = rs.text(column);
        loaded.fields.insert(column, value);
        loaded.loaded.insert(column, value);
    }
    // Money is shown with two decimals, as the boxes write it.
    for (const char* c : {"JCF", "CLF", "QTF", "HJJE", "BCJS"}) {
        const QString column = QLatin1String(c);
        const QString value = loaded.fields.value(column);
        if (!value.isEmpty()) {
            loaded.fields.insert(column, money_text(text_to_number(value)));
            loaded.loaded.insert(column, loaded.fields.value(column));
        }
    }
    for (const char* c : kPlainColumns)
        loaded.fields.insert(QLatin1String(c), rs.text(QLatin1String(c)));
    // An ID that is not a record ID becomes -1, the form's value for none. loaded holds the shown
    // name rather than the ID.
    for (const RecordColumn& r : kRecordColumns) {
        const QString column = QLatin1String(r.column);
        const QString id = rs.text(column);
        const QString name = record_name(QLatin1String(r.table), id);
        loaded.fields.insert(column, is_record_id(id) ? id : QStringLiteral("-1"));
        loaded.shown.insert(column, name);
        loaded.loaded.insert(column, name);
    }
    // The store of a dispatch: only when it was dispatched to one.
    if (!rs.text(QStringLiteral("PDRQ")).isEmpty()) {
        QString store = rs.text(QStringLiteral("PDBMID"));
        if (store.isEmpty())
            store = rs.text(QStringLiteral("MDID"));
        loaded.fields.insert(QStringLiteral("MDID"), store);
        loaded.shown.insert(QStringLiteral("MDID"), record_name(QStringLiteral("mdxx"), store));
        loaded.loaded.insert(QStringLiteral("MDID"), loaded.shown.value(QStringLiteral("MDID")));
    }

    const StaffLists lists{rs.text(QStringLiteral("WXYID")), rs.text(QStringLiteral("WXYXM")),
                           rs.text(QStringLiteral("WXYTC")), rs.text(QStringLiteral("WXYQTTC"))};
    loaded.staff = decode_staff_lists(lists);
    // Joins the stored names and commissions with |. The text stays empty when WXYID is empty.
    if (!lists.ids.isEmpty())
        loaded.loaded_staff_text = lists.names + QLatin1Char('|') + lists.commissions;
    loaded.other_fees = decode_other_fees(rs.text(QStringLiteral("HJFXX")));
    loaded.parameters = stored_parameters(rs.text(QStringLiteral("DQCS")));
    const QString stored_discount = rs.text(QStringLiteral("YHJE")).trimmed();
    rs.close();

    // The discount as the save kept it; an order saved before it was kept
    // shows what its audit posted.
    double amount = std::fabs(text_to_number(stored_discount));
    if (stored_discount.isEmpty())
        amount = audited_discount(loaded.order_id, kind_id(kind)).value_or(0);
    loaded.fields.insert(QStringLiteral("YH"), plain_number(amount));
    loaded.loaded.insert(QStringLiteral("YH"), plain_number(amount));

    loaded.parts = stored_part_rows(loaded.order_id);
    // The fee rows are the subjects for the brand in PPID, each with an empty amount.
    loaded.fee_rows = fee_subject_rows(loaded.field("PPID"));
    form = loaded;
    return OrderLoad::Loaded;
}

// The appended blank keeps a trailing empty content as a member, so "a|" gives (a,"") after
// trimming. An odd last item such as b in "a|1|b" is dropped. Contents are trimmed; items are not.
QList<QPair<QString, QString>> stored_parameters(const QString& text)
{
    QList<QPair<QString, QString>> pairs;
    if (text.isEmpty())
        return pairs;
    const QStringList members = (text + QLatin1Char(' ')).split(QLatin1Char('|'));
    for (int i = 0; i + 1 < members.size(); i += 2)
        pairs.append({members[i], trimmed_all(members[i + 1])});
    return pairs;
}

QList<OrderFeeRow> fee_subject_rows(const QString& brand_id)
{
    QList<OrderFeeRow> rows;
    // Subjects tagged <共用品牌会计科目> are listed for every brand. A valid brand ID adds the subjects
    // tagged <brand ID>. All are ordered by ID.
    QString sql = QStringLiteral("select ID, MC from kjkm where QC='<共用品牌会计科目>'");
    QVariantList params;
    if (is_record_id(brand_id)) {
        sql += QStringLiteral(" or QC=?");
        params.append(QLatin1Char('<') + brand_id + QLatin1Char('>'));
    }
    RecordSet rs;
    if (!rs.open(sql + QStringLiteral(" order by ID"), params)) {
        show_db_error(QStringLiteral("kjkm"), QStringLiteral("数据查询出错啦！"));
        return rows;
    }
    while (rs.next())
        rows.append({rs.text(0), rs.text(1), QString()});
    return rows;
}

QString find_order_id_by_number(const QString& kind_id, const QString& number)
{
    RecordSet rs;
    // limit 2 is enough to tell one match from several. A number matching no order, or more than
    // one, gives an empty ID.
    if (!rs.open(QStringLiteral("select ID from wxsj where BH=? and KID=?") + own_orders_clause() + QStringLiteral(" limit 2"),
                 {number, kind_id})) {
        show_db_error(QStringLiteral("wxsj"), QStringLiteral("查询出错啦！"));
        return QString();
    }
    if (!rs.next())
        return QString();
    const QString id = rs.text(0);
    if (rs.next() || !is_record_id(id))
        return QString();
    return id;
}

CallerNumber split_caller_number(const QString& text)
{
    QString digits;
    // Only ASCII digits are kept, so separators and full-width digits drop out. Exactly 11 digits
    // count as a mobile number and any other non-empty count as a phone: "5555-1234" gives phone
    // 55551234.
    for (const QChar c : text) {
        if (c.isDigit() && c.unicode() < 128)
            digits += c;
    }
    CallerNumber number;
    if (digits.size() == 11)
        number.mobile = digits;
    else if (!digits.isEmpty())
        number.phone = digits;
    return number;
}

QStringList permitted_order_states(QStringList* ids)
{
    QStringList names;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID, MC from ztk where MC<>'' order by ID"))) {
        show_db_error(QStringLiteral("ztk"), QStringLiteral("数据查询出错啦！"));
        return names;
    }
    while (rs.next()) {
        // Each state needs its own right, 917 followed by the state's ID. When ids is given, it
        // stays parallel to the returned names.
        if (!check_right(QStringLiteral("917") + rs.text(0), false))
            continue;
        names.append(rs.text(1));
        if (ids)
            ids->append(rs.text(0));
    }
    return names;
}

QString date_key_of_column(const QString& column)
{
    // Only PGRQ, WGRQ and FJRQ map to a state; their caption is matched against ztk.ZHSJ.
    if (column == QLatin1String("PGRQ") || column == QLatin1String("WGRQ") || column == QLatin1String("FJRQ"))
        return repair_date_column_caption(column);
    return QString();
}

// A date box only moves the state forward. The state ztk names for this date is found by prefix in
// states and chosen only when its index is beyond the current one. With states [A, B, C] and
// current B (1), a date mapped to C gives 2, and one mapped to A keeps 1. A failed lookup or an
// invalid date keeps current_index. An empty or unmatched current state gives from -1, so any
// found state is taken.
int status_from_date_field(const QString& column, const QString& box_text, const QStringList& states,
                           int current_index)
{
    const QString key = date_key_of_column(column);
    if (key.isEmpty() || !is_valid_date_text(box_text))
        return current_index;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select MC from ztk where ZHSJ=? order by ID limit 1"), {key}) || !rs.next())
        return current_index;
    const QString name = rs.text(0);
    if (name.isEmpty())
        return current_index;
    const auto first_beginning = [&](const QString& text) {
        for (int i = 0; i < states.size(); ++i) {
            if (states[i].startsWith(text))
                return i;
        }
        return -1;
    };
    const QString current = current_index >= 0 && current_index < states.size() ? states[current_index] : QString();
    const int from = current.isEmpty() ? -1 : first_beginning(current);
    const int to = first_beginning(name);
    return to > from ? to : current_index;
}

namespace {

QStringList list_of(std::initializer_list<const char16_t*> names)
{
    QStringList list;
    for (const char16_t* name : names)
        list.append(QString::fromUtf16(name));
    return list;
}

const QStringList kHelpers = list_of({u"组合框_助超期", u"组合框_助原因", u"组合框_助现象", u"组合框_助品牌",
                                      u"组合框_助措施", u"组合框_助类别", u"组合框_助型号", u"组合框_助客户"});

QStringList with_helpers(QStringList list)
{
    return list + kHelpers;
}

// The intake fields: what the counter types when an appliance comes in.
const QStringList kIntakeFields = list_of({
    u"单号编辑框", u"客户名称编辑框1", u"选择客户超级按钮", u"厂派编号编辑框", u"单据类型组合框", u"工单状态组合框",
    u"电话编辑框", u"手机编辑框", u"信息来源组合框", u"地址组合框", u"组合框客户类型", u"品牌号编辑框", u"编辑框品牌",
    u"类别号编辑框", u"编辑框类别", u"型号号编辑框", u"编辑框型号", u"机号编辑框", u"购机时间编辑框", u"购买商店组合框",
    u"发件票号编辑框", u"机号2编辑框", u"保修组合框", u"保修卡号编辑框", u"附件编辑框", u"机器外观组合框1",
    u"报修故障编辑框", u"故障出现情况组合框", u"预算费用编辑框", u"接修时间编辑框", u"派工时间编辑框",
    u"预约时间编辑框", u"经手人组合框"});

} // namespace

// The list is built once on first call. An audited order disables all of it: the intake fields,
// the helper boxes and the fee, settlement, staff and completion widgets.
const QStringList& order_lock_list()
{
    static const QStringList list = with_helpers(kIntakeFields + list_of({
        u"接单组合框", u"派单组合框", u"派单时间编辑框", u"接单时间编辑框", u"编辑框故障现象", u"故障现象号编辑框",
        u"编辑框故障原因", u"故障原因号编辑框", u"编辑框维修措施", u"维修措施号编辑框", u"元件位号编辑框",
        u"编辑框超期原因", u"应付金额编辑框", u"完工时间编辑框", u"用户意见组合框1", u"检查费编辑框", u"其它费高级表格",
        u"其它费新增超级按钮", u"其它费删除超级按钮", u"往来单位组合框", u"本次结算编辑框", u"优惠编辑框",
        u"结算方式组合框", u"发件时间编辑框", u"维修保修组合框", u"交付方式组合框", u"帐户组合框", u"交付说明编辑框",
        u"服务人员高级表格", u"库房组合框", u"员工组合框", u"选择框_本次结算", u"超级按钮选择单位", u"选择框_自动提成",
        u"工具条2"}));
    return list;
}

const QStringList& order_open_list()
{
    // The list an unaudited order enables is the lock list less 接单组合框, 派单时间编辑框, 接单时间编辑框 and the
    // staff grid; decide_order_locks sets the staff grid by its own right.
    static const QStringList list = [] {
        QStringList l = order_lock_list();
        for (const char16_t* name : {u"接单组合框", u"派单时间编辑框", u"接单时间编辑框", u"服务人员高级表格"})
            l.removeAll(QString::fromUtf16(name));
        return l;
    }();
    return list;
}

const QStringList& order_intake_list()
{
    static const QStringList list = with_helpers(kIntakeFields);
    return list;
}

const QStringList& order_completion_list()
{
    static const QStringList list = list_of({u"服务人员高级表格", u"应付金额编辑框", u"其它费高级表格", u"完工时间编辑框",
                                             u"用户意见组合框1", u"库房组合框", u"员工组合框", u"其它费新增超级按钮",
                                             u"其它费删除超级按钮", u"工单状态组合框", u"品牌号编辑框", u"保修组合框"});
    return list;
}

const QStringList& order_settlement_list()
{
    static const QStringList list = list_of({u"应付金额编辑框", u"检查费编辑框", u"本次结算编辑框", u"优惠编辑框",
                                             u"结算方式组合框", u"帐户组合框", u"选择框_本次结算", u"往来单位组合框",
                                             u"超级按钮选择单位", u"其它费高级表格", u"其它费新增超级按钮",
                                             u"其它费删除超级按钮", u"高级表格_合计"});
    return list;
}

OrderLocks decide_order_locks(const OrderLockInput& input, const std::function<bool(const QString&)>& has_right)
{
    OrderLocks locks;
    const auto set = [&](const QStringList& names, bool on) {
        for (const QString& name : names)
            locks.enabled.insert(name, on);
    };
    const QString staff_grid = QStringLiteral("服务人员高级表格");
    locks.enabled.insert(staff_grid, has_right(QStringLiteral("21010")));
    const int pages[] = {PageFeedback, PageParts, PageOtherFees, PageDispatch, PageSettlement};
    const char* codes[] = {"21011", "21012", "21013", "21014", "21019"};
    // Rights 21011–21014 and 21019 open the feedback, parts, other-fee, dispatch and settlement
    // pages, in that order.
    for (int i = 0; i < 5; ++i)
        locks.page_enabled[pages[i]] = has_right(QLatin1String(codes[i]));
    locks.enabled.insert(QStringLiteral("选择框2"), has_right(kind_action_right(input.kind_id, KindAction::Audit)));
    // Without the feedback page, the first enabled page among parts, other fees, dispatch and
    // settlement becomes current; if none is enabled, the parameters page does.
    if (!locks.page_enabled[PageFeedback]) {
        locks.current_page = PageParameters;
        for (int page : {PageParts, PageOtherFees, PageDispatch, PageSettlement}) {
            if (locks.page_enabled[page]) {
                locks.current_page = page;
                break;
            }
        }
    }

    // An audited order freezes the whole lock list. Otherwise the open list is enabled, and
    // without right 2109 the intake fields are disabled again.
    if (input.audited) {
        set(order_lock_list(), false);
        locks.shortage_request = false;
        locks.parts = PartsInput::None;
        locks.other_fees_editable = false;
    } else {
        set(order_open_list(), true);
        locks.shortage_request = true;
        if (!has_right(QStringLiteral("2109")))
            set(order_intake_list(), false);
        if (input.handler_locked)
            locks.enabled.insert(QStringLiteral("经手人组合框"), false);
        locks.enabled.insert(QStringLiteral("选择框_自动提成"), has_right(QStringLiteral("21021")));
    }
    // The staff grid follows its right again, unless the order is frozen.
    if (!input.audited)
        locks.enabled.insert(staff_grid, has_right(QStringLiteral("21010")));
    else
        locks.enabled.insert(staff_grid, false);

    // Steps from here only disable. With right 21017, a valid finish time locks the completion
    // widgets and the parts input. A batch-settled order locks the settlement widgets.
    if (has_right(QStringLiteral("21017")) && is_valid_date_text(input.finish_time)) {
        set(order_completion_list(), false);
        locks.parts = PartsInput::None;
    }
    if (input.batch_settled) {
        set(order_settlement_list(), false);
        locks.parts = PartsInput::None;
        locks.other_fees_editable = false;
    }
    // Other fees stay editable only while their grid is enabled; a grid never entered in enabled
    // counts as enabled.
    if (!locks.enabled.value(QStringLiteral("其它费高级表格"), true))
        locks.other_fees_editable = false;

    // A stored order of a registered customer locks the customer name. Right 21022 decides whether
    // the phones stay editable and the customer picker shows.
    if (is_record_id(input.customer_id) && input.tag == QStringLiteral("修改")) {
        locks.customer_name_locked = true;
        const bool may_edit = has_right(QStringLiteral("21022"));
        locks.phones_locked = !may_edit;
        locks.customer_picker_visible = may_edit;
        locks.customer_edit_enabled = may_edit;
    }
    return locks;
}
