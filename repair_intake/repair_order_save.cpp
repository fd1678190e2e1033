#include "repair_intake/repair_order_save.h"

#include "app_frame/datetime.h"
#include "app_frame/module_registry.h"
#include "app_frame/money.h"
#include "app_frame/operator_guard.h"
#include "app_frame/pinyin.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/audit.h"
#include "documents/detail_lines.h"
#include "documents/document_rights.h"
#include "documents/ledger.h"
#include "documents/named_records.h"
#include "documents/numbering.h"
#include "documents/posting_rules.h"
#include "documents/settlement_hold.h"
#include "documents/stock_levels.h"
#include "repair_intake/order_helpers.h"
#include "repair_intake/repair_change_log.h"
#include "repair_intake/repair_fees.h"
#include "storage/codec.h"
#include "storage/database.h"
#include "storage/quick_search_index.h"

#include <QHash>
#include <QLineEdit>
#include <QRegularExpression>

#include <cmath>

QString g_conflict_name;
QString g_conflict_customer_id;

namespace {

RepairListRefresh g_list_refresh;

const QString kError = QStringLiteral("错误");
const QString kOldPartKind = kOldPartReceiptKind;
const QString kRepairLineKind = QStringLiteral("1");
constexpr double kMoneyLimit = 999999999.99;

// An ID list's item data; "-1" when nothing is selected.
QString chosen_id(const RepairOrderForm& form, const char* column)
{
    const QString id = form.field(column);
    return id.isEmpty() ? QStringLiteral("-1") : id;
}

// A quantity or price of a part row: a number within the limit.
bool is_row_number(const QString& text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) && std::fabs(value) <= kMoneyLimit;
}

QString money_of(const QString& text)
{
    return money_text(text_to_number(text));
}

// Every money box of the form with the caption the message names.
bool check_money_boxes(const RepairOrderForm& form)
{
    const struct {
        const char* column;
        const char* caption;
    } boxes[] = {{"JCF", "检 查 费"}, {"HJJE", "收费金额"}, {"BCJS", "本次结算"}, {"YH", "优    惠"}};
    for (const auto& box : boxes) {
        const QString column = QLatin1String(box.column);
        if (!read_money_input(form.fields.value(column), form.labels.value(column, QString::fromUtf8(box.caption))))
            return false;
    }
    for (const OrderFeeRow& row : form.fee_rows)
        if (!read_money_input(row.amount, row.name))
            return false;
    for (const OrderOtherFee& fee : form.other_fees)
        if (!read_money_input(fee.amount, fee.name))
            return false;
    return true;
}

bool refuse_row(int row, const char* what)
{
    show_message(QStringLiteral("第") + QString::number(row) + QString::fromUtf8(what));
    return false;
}

// Checks the part rows and writes each checked row's amount.
bool check_part_rows(RepairOrderForm& form)
{
    for (int i = 0; i < form.parts.size(); ++i) {
        OrderPartRow& row = form.parts[i];
        if (row.part_id.isEmpty())
            continue;
        const int n = i + 1;
        if (row.cell("BH").isEmpty())
            return refuse_row(n, "行：配件编号不能为空，入库失败");
        if (row.cell("SL").trimmed().isEmpty())
            return refuse_row(n, "行：数量不能为空，入库失败");
        double quantity = 0;
        double price = 0;
        if (!is_row_number(row.cell("SL"), quantity) || quantity <= 0.0000001
            || !is_row_number(row.cell("DJ").isEmpty() ? QStringLiteral("0") : row.cell("DJ"), price))
            return refuse_row(n, "行：数量或单价有误，入库失败");
        if (!is_record_id(form.field("KFID"))) {
            show_message(QStringLiteral("必须选择库房信息！"), kError, PromptIcon::Critical);
            form.page_to_show = 1;
            return false;
        }
        if (!is_record_id(form.field("YJYGID"))) {
            show_message(QStringLiteral("必须选择用件员工！"), kError, PromptIcon::Critical);
            form.page_to_show = 1;
            return false;
        }
        row.cells.insert(QStringLiteral("JE"), money_text(quantity * price));
    }
    // The stock a used part may not empty is checked where the save moves it.
    return true;
}

// The money of the order as stored against the form, for an order in a batch
// settlement: true when any amount, part row, fee row, the settlement party or
// the discount differs.
bool money_changed(const RepairOrderForm& form)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select JCF,CLF,QTF,HJJE,BCJS,HJFXX,JSDWID from wxsj where ID=?"), {form.order_id})
        || !rs.next())
        return true;
    for (int c = 0; c < 5; ++c) {
        const char* column = c == 0 ? "JCF" : c == 1 ? "CLF" : c == 2 ? "QTF" : c == 3 ? "HJJE" : "BCJS";
        if (money_text(rs.number(c)) != money_of(form.field(column)))
            return true;
    }
    if (rs.text(5) != form.field("HJFXX") || rs.text(6) != chosen_id(form, "JSDWID"))
        return true;
    if (money_of(form.loaded.value(QStringLiteral("YH"))) != money_of(form.field("YH")))
        return true;

    QStringList stored;
    if (!rs.open(QStringLiteral("select PJID,SL,DJ,ZT from wxmx where DJID=? and KID=?"),
                 {form.order_id, kRepairLineKind}))
        return true;
    while (rs.next())
        stored << rs.text(0) + QLatin1Char('|') + money_text(std::fabs(rs.number(1))) + QLatin1Char('|')
                      + money_text(rs.number(2)) + QLatin1Char('|') + rs.text(3);
    QStringList shown;
    for (const OrderPartRow& row : form.parts)
        if (!row.part_id.isEmpty() && (counts_as_material(row) || row.state() == QString::fromUtf16(kLinePending)))
            shown << row.part_id + QLatin1Char('|') + money_of(row.cell("SL")) + QLatin1Char('|')
                         + money_of(row.cell("DJ")) + QLatin1Char('|') + row.state();
    stored.sort();
    shown.sort();
    if (stored != shown)
        return true;

    for (const OrderFeeRow& row : form.fee_rows) {
        if (!rs.open(QStringLiteral("select total(JE) from djfygl where DJID=? and KID=? and ZHID=?"),
                     {form.order_id, kind_id(form.kind), row.subject_id})
            || !rs.next())
            return true;
        if (money_text(rs.number(0)) != money_of(row.amount))
            return true;
    }
    return false;
}

// The header columns every save writes, as the form holds them.
FieldValues header_values(const RepairOrderForm& form, const QString& customer_id)
{
    FieldValues values;
    const auto put = [&](const char* column, const QString& value) { values.append({QLatin1String(column), value}); };
    for (const char* column :
         {"BH", "RQ", "BZ", "KHXM", "KHLX", "GDDH", "YDDH", "LXDZ", "XXLY", "DJLX", "PPID", "PPBH", "DQPP", "LBID",
          "LBBH", "DQLB", "XHID", "XHBH", "DQXH", "JH1", "JH2", "GJRQ", "GMSD", "FPHM", "BX", "BXKH", "FJ", "JQWG",
          "CPBH", "BXGZ", "GZCXQK", "CLJG", "CLJGBH", "GZYY", "GZYYBH", "WXCS", "WXCSBH", "CQYY", "YYWH", "YSFY",
          "FWLX", "YHYJ", "HHZT", "YYRQ", "PGRQ", "WGRQ", "FJRQ", "FJPH", "JFFS", "JFSM", "WXBX", "HJFXX", "JSFS",
          "SYPJ", "DQCS", "ZDSX"})
        put(column, form.field(column));
    for (const char* column : {"YGID", "KFID", "ZHID", "YJYGID"})
        put(column, chosen_id(form, column));
    put("JSDWID", settlement_party_id(form, customer_id));
    for (const char* column : {"JCF", "CLF", "QTF", "HJJE", "BCJS"})
        put(column, money_of(form.field(column)));
    // The discount stays with the order, as the other kinds keep theirs: the
    // audit posts it, and a cancel-audit leaves it for the next audit.
    put("YHJE", money_of(form.field("YH")));
    const StaffLists lists = encode_staff_lists(form.staff);
    put("WXYID", lists.ids);
    put("WXYXM", lists.names);
    put("WXYTC", lists.commissions);
    put("WXYQTTC", lists.other_commissions);
    put("JH3", form.field("JH1"));
    put("DWID", customer_id);
    put("QJRQ", cancel_date_for_state(form.field("HHZT")));
    put("SH", QStringLiteral("2"));
    put("SHYG", QString());
    return values;
}

DetailRow detail_row(const OrderPartRow& row, const QString& state, int grid_row)
{
    return {row.part_id, row.cell("SL"), row.cell("DJ"), state, row.old_part, grid_row};
}

// The order's part lines as the save writes them: one per used or pending
// row, in row order; indexes (when given) receives each line's place in
// form.parts.
QList<DetailRow> order_line_rows(const RepairOrderForm& form, QList<int>* indexes = nullptr)
{
    QList<DetailRow> lines;
    for (int i = 0; i < form.parts.size(); ++i) {
        const OrderPartRow& row = form.parts[i];
        const QString state = row.state();
        if (row.part_id.isEmpty()
            || (state != QString::fromUtf16(kLineUsed) && state != QString::fromUtf16(kLinePending)))
            continue;
        lines << detail_row(row, state, i + 1);
        if (indexes)
            *indexes << i;
    }
    return lines;
}

// Where the order's part lines go: the parts staff member is the parties'
// second slot, the warehouse the order's.
DetailLineTarget order_line_target(const RepairOrderForm& form, const QString& order_id, const QString& line_date,
                                   const QString& customer_id, const QString& number)
{
    return {order_id,
            line_date,
            customer_id + QLatin1Char('|') + chosen_id(form, "YJYGID") + QStringLiteral("||")
                + settlement_party_id(form, customer_id) + QLatin1Char('|'),
            chosen_id(form, "YGID"),
            chosen_id(form, "ZHID"),
            chosen_id(form, "KFID"),
            order_id,
            number,
            kRepairLineKind};
}

// The kind the line writer writes the lines in: the order's own when it is
// the lines' kind, else loaded.
DocumentKind line_kind(const DetailLineTarget& target, const DocumentKind& order_kind)
{
    return kind_id(order_kind) == target.kind_id ? order_kind : load_document_kind(target.kind_id);
}

bool write_lines(const QList<DetailRow>& rows, const DetailLineTarget& target, const DocumentKind& order_kind)
{
    DocumentKind kind = line_kind(target, order_kind);
    return write_detail_rows(rows, target, kind, 1);
}

bool fail_update(const QString& table, const QString& message = QStringLiteral("数据更新出错啦！"))
{
    return show_db_error(table, message);
}

// An operator limited to his own orders (90010) changes only the orders that
// name him among their repairmen, as stored now; read inside the write.
bool own_order_limit_kept(const QString& order_id)
{
    if (own_order_reachable(order_id))
        return true;
    show_message(QStringLiteral("对不起，你只能修改自己的单据！"));
    return false;
}

// The audited order: only the remark, in a transaction of its own.
bool save_remark_only(RepairOrderForm& form)
{
    if (!ask_question(QStringLiteral("此单已审核，只能修改[备注]栏，是否继续保存？")))
        return false;
    const bool written = write_loaded_order(form, [&] {
        return own_order_limit_kept(form.order_id)
               && (g_database.execute(QStringLiteral("update wxsj set BZ=? where ID=?"), {form.field("BZ"), form.order_id})
                   || fail_update(QStringLiteral("wxsj")));
    });
    if (!written)
        return false;
    form.modified = false;
    return true;
}

// False, after the message, when a batch settlement holds the stored order and
// the save would change its money. Checked again inside the transaction: a
// settlement saved on another computer may take the order in between.
bool settled_money_kept(const RepairOrderForm& form)
{
    if (form.mode != QStringLiteral("修改"))
        return true;
    const std::optional<bool> held = order_held_by_settlement(form.order_id);
    if (!held)
        return false;
    if (!*held || !money_changed(form))
        return true;
    show_message(QStringLiteral("此单已进入批量结算，不能修改金额！"));
    return false;
}

} // namespace

bool write_order_transaction(const std::function<bool()>& writes)
{
    return run_checked_transaction(QStringLiteral("wxsj"), QStringLiteral("数据更新出错啦！"),
                                   [&] { return writes() && sync_order_search_index(); });
}

bool sync_order_search_index()
{
    return sync_quick_search_index(g_database)
           || show_db_error(QString::fromLatin1(kQuickSearchIndexTable), QStringLiteral("数据更新出错啦！"));
}

LoadedRecord loaded_order(const RepairOrderForm& form)
{
    const bool stored = form.mode == QStringLiteral("修改") && !form.order_id.isEmpty();
    return loaded_document(stored ? form.order_id : QString(), form.audit_state, form.stamp);
}

bool write_loaded_order(RepairOrderForm& form, const std::function<bool()>& writes)
{
    LoadedRecord written = loaded_order(form);
    if (!run_guarded_write(written, QStringLiteral("wxsj"), QStringLiteral("数据更新出错啦！"), writes))
        return false;
    if (!written.id.isEmpty()) {
        form.audit_state = written.audit_state;
        form.stamp = written.stamp;
    }
    return true;
}

void set_repair_list_refresh_hook(RepairListRefresh hook)
{
    g_list_refresh = std::move(hook);
}

bool save_order_staff(const QString& mode, const QString& order_id, const QList<OrderStaffRow>& staff,
                      const QString& line_date)
{
    if (mode == QStringLiteral("修改")
        && !g_database.execute(QStringLiteral("delete from wxyg where DJID=?"), {order_id}))
        return show_db_error(QStringLiteral("wxyg"), QStringLiteral("数据删除出错啦！"));
    for (const OrderStaffRow& row : staff)
        if (!save_record(QStringLiteral("wxyg"),
                         {{QStringLiteral("YGID"), row.staff_id},
                          {QStringLiteral("DJID"), order_id},
                          {QStringLiteral("WXYTC"), row.commission},
                          {QStringLiteral("WXYQTTC"), row.other_commission},
                          {QStringLiteral("RQ"), line_date}},
                         QString()))
            return false;
    return true;
}

CustomerChoice find_or_create_customer(const RepairOrderForm& form)
{
    const QString name = form.field("KHXM");
    CustomerChoice choice;
    if (to_gbk(name).size() < 3) {
        choice.id = form.customer_id;
        return choice;
    }
    if (is_record_id(form.customer_id)) {
        const QString id = read_field_by_key(QStringLiteral("khsj"), QStringLiteral("ID"), form.customer_id);
        if (is_record_id(id)) {
            choice.id = id;
            return choice;
        }
    }
    const QString same_name = read_field_by_key(QStringLiteral("khsj"), QStringLiteral("ID"), name,
                                                QStringLiteral("MC"));
    if (is_record_id(same_name)) {
        g_conflict_name = name;
        g_conflict_customer_id.clear();
        open_window(QStringLiteral("CustomerConflictDialog"), WindowMode::Modal);
        if (is_record_id(g_conflict_customer_id)) {
            choice.id = g_conflict_customer_id;
            return choice;
        }
    }
    choice.create = true;
    return choice;
}

bool register_order_customer(const RepairOrderForm& form, CustomerChoice& choice)
{
    const QString name = form.field("KHXM");
    const FieldValues values{
        {QStringLiteral("MC"), name},
        {QStringLiteral("PYBM"), pinyin_initials(name)},
        {QStringLiteral("GDDH"), form.field("GDDH")},
        {QStringLiteral("BH"), next_document_number(QStringLiteral("khsj"))},
        {QStringLiteral("YDDH"), form.field("YDDH")},
        {QStringLiteral("LXDZ"), form.field("LXDZ")},
        {QStringLiteral("LXR"), form.field("BXKH")},
        {QStringLiteral("LBBM"), QStringLiteral("0000000-6")},
        {QStringLiteral("DJ"), QStringLiteral("客户")},
        {QStringLiteral("ZDRQ"), date_to_text(g_business_date, 0)},
        {QStringLiteral("XT"), QStringLiteral("假")},
        {QStringLiteral("XS"), QStringLiteral("假")},
    };
    if (!save_record(QStringLiteral("khsj"), values, QString()))
        return false;
    choice.id = QString::number(g_database.last_insert_id());
    return true;
}

bool prepare_repair_order(RepairOrderForm& form)
{
    form.page_to_show = -1;
    if (form.field("KHXM").trimmed().isEmpty()) {
        show_message(QStringLiteral("姓名未输入！"), kError, PromptIcon::Critical);
        return false;
    }
    // Dates as every date range and index compares them. The intake date is
    // required; the others may stay empty ("0000-00-00 00:00"), anything else
    // they hold is a date, never text kept without a word.
    for (const char* column : {"RQ", "YYRQ", "PGRQ", "WGRQ", "FJRQ", "GJRQ"}) {
        const QLatin1String name(column);
        const std::optional<QString> stored =
            checked_date_text(form.field(column), name == QLatin1String("GJRQ") ? StoredDate::Day : StoredDate::Minute,
                              repair_date_column_caption(name), name == QLatin1String("RQ"));
        if (!stored)
            return false;
        form.set_field(column, *stored);
    }
    // A hand-back typed as a day alone is taken as any time of that day.
    const DateTime finished = text_to_datetime(form.field("WGRQ"));
    const DateTime handed_back = text_to_datetime(form.field("FJRQ"));
    const bool day_alone = handed_back == std::floor(handed_back);
    if (finished != kZeroDate && handed_back != kZeroDate && handed_back < finished
        && !(day_alone && handed_back == std::floor(finished))
        && !ask_question(QStringLiteral("发件时间早于完工时间，确定要保存吗？"), QString(), QuestionButtons::YesNo))
        return false;
    if (!check_money_boxes(form) || !check_part_rows(form))
        return false;

    const auto fees = [&] {
        QList<double> values;
        for (const char* column : {"JCF", "CLF", "QTF", "HJJE"})
            values << round_money(text_to_number(form.field(column)));
        return values;
    };
    const QList<double> fees_shown = fees();
    form.set_field("CLF", money_text(material_total(form.parts)));
    form.set_field("SYPJ", encode_used_parts(form.parts));
    form.set_field("DQCS", encode_parameters(form.parameters));
    form.set_field("HJFXX", encode_other_fees(form.other_fees));
    form.set_field("QTF", money_text(other_fee_total(form.other_fees)));
    for (const char* column : {"JCF", "HJJE", "BCJS"})
        form.set_field(column, money_of(form.field(column)));
    balance_order_fees(form);  // the fees add up to the charge whatever the boxes showed
    // Fees worked out anew here (a row deleted without the form working them
    // out) take the commissions with them, as every fee recalculation does.
    if (fees() != fees_shown)
        recalc_order_commission(form);

    if (!settled_money_kept(form))
        return false;

    // The question of a taken number (and its offer of a new one) needs a box.
    const QString own_id = form.mode == QStringLiteral("修改") ? form.order_id : QString();
    if ((!own_id.isEmpty() || !number_drawn_here(kind_id(form.kind), form.field("BH")))
        && number_taken(kind_id(form.kind), QStringLiteral("BH"), form.field("BH"), own_id)) {
        QLineEdit number_box(form.field("BH"));
        if (number_is_duplicate(kind_id(form.kind), QStringLiteral("BH"), &number_box, own_id)) {
            form.set_field("BH", number_box.text());
            return false;
        }
    }
    if (form.field("HHZT").isEmpty()) {
        show_message(QStringLiteral("请选择工单状态"));
        return false;
    }
    return true;
}

bool write_repair_order(RepairOrderForm& form, CustomerChoice& customer, QString& order_id)
{
    // The settlement that may hold the order is read again where nothing can
    // change it; the line writer checks the stock a used part may not empty.
    if (!settled_money_kept(form))
        return false;
    if (customer.create && !register_order_customer(form, customer))
        return false;
    const bool is_new = form.mode != QStringLiteral("修改");
    FieldValues header = header_values(form, customer.id);
    QString receipt_id;
    if (is_new) {
        header.append({QStringLiteral("ZDYG"), g_operator_name});
        header.append({QStringLiteral("ZDRQ"), date_to_text(g_business_date, 2)});
        header.append({QStringLiteral("KID"), kind_id(form.kind)});
        header.append({QStringLiteral("BY1"), QStringLiteral("F")});
        header.append({QStringLiteral("BY2"), QStringLiteral("F")});
        header.append({QStringLiteral("HFJG"), QStringLiteral("未回访")});
        if (!insert_numbered_record(kind_id(form.kind), QStringLiteral("wxsj"), header, order_id))
            return false;
        form.set_field("BH", number_in(header));
    } else {
        order_id = form.order_id;
        if (!own_order_limit_kept(order_id) || !save_record(QStringLiteral("wxsj"), header, order_id))
            return false;
        // Confirmed lines stay with their stock; the grid writes none for them.
        if (!delete_document_lines(order_id, QString::fromUtf16(kLineConfirmed), true))
            return false;
        RecordSet rs;
        if (!rs.open(QStringLiteral("select ID from wxsj where ZDYGID=? and KID=? limit 1"), {order_id, kOldPartKind}))
            return show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询失败！"));
        if (rs.next())
            receipt_id = rs.text(0);
        rs.close();
        if (is_record_id(receipt_id) && !delete_document_lines(receipt_id, QString(), true))
            return false;
    }

    const QString line_date = order_line_date(form.field("WGRQ"), form.field("RQ"));
    if (!save_order_staff(form.mode, order_id, form.staff, line_date))
        return false;

    const QList<DetailRow> lines = order_line_rows(form);
    QList<DetailRow> old_parts;
    for (int i = 0; i < form.parts.size(); ++i) {
        const OrderPartRow& row = form.parts[i];
        if (!row.part_id.isEmpty() && row.old_part && counts_as_material(row))
            old_parts << detail_row(row, QString::fromUtf16(kLineOldPart), i + 1);
    }
    const QString number = form.field("BH");
    const QString customer_id = customer.id;
    const QString parts_staff = chosen_id(form, "YJYGID");
    const QString settlement = settlement_party_id(form, customer_id);
    const DetailLineTarget target = order_line_target(form, order_id, line_date, customer_id, number);
    if (!lines.isEmpty() && !write_lines(lines, target, form.kind))
        return false;

    if (!old_parts.isEmpty()) {
        if (!is_record_id(receipt_id)) {
            const QString stamp = date_to_text(g_business_date, 2);
            const FieldValues receipt{
                {QStringLiteral("BH"), next_document_number(kOldPartKind)},
                {QStringLiteral("RQ"), date_to_text(g_business_date, 0)},
                {QStringLiteral("DWID"), parts_staff},
                {QStringLiteral("KFID"), chosen_id(form, "KFID")},
                {QStringLiteral("YGID"), g_operator_id},
                {QStringLiteral("JSFS"), QString()},
                {QStringLiteral("ZHID"), QString()},
                {QStringLiteral("HJJE"), QString()},
                {QStringLiteral("BCJS"), QString()},
                {QStringLiteral("BZ"), QStringLiteral("维修单自动建旧件入库单")},
                {QStringLiteral("ZDYG"), g_operator_name},
                {QStringLiteral("ZDRQ"), stamp},
                {QStringLiteral("SHYG"), g_operator_name},
                {QStringLiteral("SHRQ"), stamp},
                {QStringLiteral("KID"), kOldPartKind},
                {QStringLiteral("GDID"), order_id},
                {QStringLiteral("GDBH"), number},
                {QStringLiteral("BY1"), QStringLiteral("F")},
                {QStringLiteral("BY2"), QStringLiteral("F")},
                {QStringLiteral("ZDYGID"), order_id},
            };
            if (!save_record(QStringLiteral("wxsj"), receipt, QString()))
                return false;
            receipt_id = QString::number(g_database.last_insert_id());
        }
        DetailLineTarget receipt_target = target;
        receipt_target.document_id = receipt_id;
        receipt_target.party_ids = customer_id + QLatin1Char('|') + parts_staff + QLatin1Char('|')
                                   + form.field("PPID") + QLatin1Char('|') + settlement + QLatin1Char('|');
        receipt_target.kind_id = kOldPartKind;
        if (!write_lines(old_parts, receipt_target, form.kind))
            return false;
        if (!g_database.execute(QStringLiteral("update wxmx set SHYG=?,SHRQ=?,SH='3' where DJID=?"),
                                {g_operator_name, date_to_text(g_business_date, 0), receipt_id}))
            return false;
    }

    // Every posting of the order goes, so that a changed brand leaves none
    // behind; what the order booked for its stock rows stays with it until
    // its delete (the line writer and finish_document_lines keep it).
    if (!g_database.execute(QStringLiteral("delete from djfygl where DJID=? and KID=? and ifnull(BZ,'') not like ?"),
                            {order_id, kind_id(form.kind), kStockAdjustmentNote + QLatin1Char('%')}))
        return show_db_error(QStringLiteral("djfygl"), QStringLiteral("数据删除出错啦！"));
    for (const OrderFeeRow& row : form.fee_rows) {
        const double amount = text_to_number(row.amount);
        if (amount > 0.0000001
            && !add_ledger_row(form.kind, order_id, line_date, form.field("PPID"), chosen_id(form, "YGID"),
                               row.subject_id, chosen_id(form, "KFID"), money_text(amount), QString()))
            return false;
    }
    // The stored lines no line took back give their goods back, and what the
    // rows could not keep is booked with the order (after its postings went).
    if (!finish_document_lines(order_id) || (is_record_id(receipt_id) && !finish_document_lines(receipt_id)))
        return false;
    return sync_order_search_index();
}

bool plan_order_part_sources(const RepairOrderForm& form, QList<LineSource>& sources)
{
    sources = QList<LineSource>(form.parts.size());
    // The stored lines the save replaces: every line of the stored order but
    // the confirmed ones, as its save removes them.
    const bool stored = form.mode == QStringLiteral("修改") && is_record_id(form.order_id);
    QList<StoredLine> replaced;
    if (stored && !read_stored_lines(form.order_id, replaced, QString::fromUtf16(kLineConfirmed)))
        return false;
    QList<int> indexes;
    const QList<DetailRow> lines = order_line_rows(form, &indexes);
    const DetailLineTarget target = order_line_target(form, stored ? form.order_id : QString(), QString(),
                                                      form.customer_id, form.field("BH"));
    QList<LineSource> planned;
    if (!plan_line_sources(lines, target, line_kind(target, form.kind), replaced, planned))
        return false;
    for (int k = 0; k < planned.size(); ++k)
        sources[indexes[k]] = planned[k];
    return true;
}

bool save_repair_order(RepairOrderForm& form)
{
    form.page_to_show = -1;
    // The form saves what its operator may save, whoever opened it: a new order
    // needs the kind's 新增, a stored one its 编辑, and each the warehouse and
    // account it is saved with (an audited order changes its remark only).
    const bool audited = form.audit_state == QLatin1String("3");
    const RecordsUsed used = audited ? RecordsUsed{} : RecordsUsed{{form.field("KFID")}, {form.field("ZHID")}};
    if (!may_save_document(kind_id(form.kind), form.mode != QStringLiteral("修改"), used))
        return false;
    if (audited)
        return save_remark_only(form);
    if (!prepare_repair_order(form))
        return false;

    CustomerChoice customer = find_or_create_customer(form);
    QString order_id;
    // The change log row goes with the order: both or neither are committed.
    const bool is_new = form.mode != QStringLiteral("修改");
    // A new order's row as its save left it, read inside the write: another
    // computer's change after the commit is not taken for this form's own.
    LoadedRecord written;
    if (!write_loaded_order(
            form, [&] {
                return write_repair_order(form, customer, order_id) && document_records_exist(order_id)
                       && record_repair_order_changes(form, order_id)
                       && (!is_new || (written = read_loaded_record(QStringLiteral("wxsj"), order_id)).found);
            }))
        return false;
    if (is_new) {
        form.audit_state = written.audit_state;
        form.stamp = written.stamp;
    }

    const QString mode = form.mode;
    form.order_id = order_id;
    form.customer_id = customer.id;
    for (OrderPartRow& row : form.parts)
        if (!row.part_id.isEmpty())
            row.cells.insert(QStringLiteral("JE"),
                             money_text(text_to_number(row.cell("SL")) * text_to_number(row.cell("DJ"))));
    if (g_list_refresh)
        g_list_refresh(order_id, mode);
    form.modified = false;
    return true;
}
