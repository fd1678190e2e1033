#include "finance/batch_settlement_store.h"

#include "app_frame/datetime.h"
#include "app_frame/document_kind.h"
#include "app_frame/money.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/audit.h"
#include "documents/document_rights.h"
#include "documents/document_routines.h"
#include "documents/ledger.h"
#include "documents/named_records.h"
#include "documents/numbering.h"
#include "documents/open_document.h"
#include "documents/posting_rules.h"
#include "documents/settlement_hold.h"
#include "documents/stock_levels.h"
#include "documents/write_guard.h"
#include "finance/account_books.h"
#include "storage/database.h"
#include "storage/id_high_water.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <optional>

namespace {

const QString kSaveFailed = QStringLiteral("数据保存出错啦！");
const QString kUpdateFailed = QStringLiteral("数据更新出错啦！");
const QString kAudited = QStringLiteral("3");

struct FeeKey {
    const char* key;
    const char16_t* description;
};
const FeeKey kFeeKeys[] = {
    {"9995_01", u"是否计算<检查费>"},
    {"9995_02", u"是否计算<材料费>"},
    {"9995_03", u"是否计算<其它费>"},
};

// The order IDs as one bound JSON array of integers; IDs that are no whole
// number cannot name a wxsj row and are left out.
QString id_list(const QStringList& ids)
{
    QJsonArray array;
    for (const QString& id : ids) {
        bool ok = false;
        const qlonglong n = id.trimmed().toLongLong(&ok);
        if (ok)
            array.append(n);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}
const QString kInList = QStringLiteral("ID in (select value from json_each(?))");

QString business_day_text()
{
    return date_to_text(g_business_date, 0);
}

bool take_back_order_stamps(const QString& id)
{
    // The orders go back to the state their own cancel-audit leaves.
    return execute_or_show_error(QStringLiteral("update wxsj set SHYG='',SHRQ='',SH=? where JSBH=?"),
                          {audit_state_text(AuditState::Unaudited), id},
                          QStringLiteral("wxsj"), kUpdateFailed);
}

// The fee switches a settlement's total was built with, kept in its HJFXX as
// "检查费:真 材料费:假 其它费:真 ". Settlements stored before they were kept
// there take the shop's switches.
const char16_t* const kFeeNames[] = {u"检查费", u"材料费", u"其它费"};

QString fee_switches_text(const FeeSwitches& f)
{
    const bool on[] = {f.inspection, f.material, f.other};
    QString text;
    for (int i = 0; i < 3; ++i)
        text += QString::fromUtf16(kFeeNames[i]) + (on[i] ? QStringLiteral(":真 ") : QStringLiteral(":假 "));
    return text;
}

FeeSwitches settlement_fee_switches(const QString& stored)
{
    if (stored.trimmed().isEmpty())
        return read_fee_switches();
    const auto on = [&](int i) { return stored.contains(QString::fromUtf16(kFeeNames[i]) + QStringLiteral(":真")); };
    FeeSwitches f;
    f.inspection = on(0);
    f.material = on(1);
    f.other = on(2);
    return f;
}

// The total the orders chosen by the condition give under the switches, and
// how many orders there are.
bool orders_total(const QString& condition, const QVariantList& params, const FeeSwitches& switches, QString& total,
                  int* count = nullptr)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select JCF,QTF,CLF from wxsj where ") + condition + QStringLiteral(" order by ID"),
                 params))
        return show_db_error(QStringLiteral("wxsj"), QString());
    QList<OrderFees> fees;
    while (rs.next())
        fees << OrderFees{rs.text(0), rs.text(1), rs.text(2)};
    total = settlement_total(fees, switches);
    if (count)
        *count = static_cast<int>(fees.size());
    return true;
}

// What a settlement holds, worked out once per write: the total of its orders
// and how many there are.
struct HeldOrders {
    QString total;
    int count = 0;
};

// Works out and stores the total of the orders the settlement holds now, under
// its own fee switches, or under the given ones (which it then keeps).
bool store_held_total(const QString& id, const std::optional<FeeSwitches>& chosen, HeldOrders& held)
{
    FeeSwitches switches;
    if (chosen) {
        switches = *chosen;
    } else {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select HJFXX from wxsj where ID=?"), {id}))
            return show_db_error(QStringLiteral("wxsj"), QString());
        switches = settlement_fee_switches(rs.next() ? rs.text(0) : QString());
    }
    if (!orders_total(QStringLiteral("JSBH=?"), {id}, switches, held.total, &held.count))
        return false;
    return execute_or_show_error(QStringLiteral("update wxsj set HJJE=?,HJFXX=? where ID=?"),
                          {held.total, fee_switches_text(switches), id}, QStringLiteral("wxsj"), kSaveFailed);
}

bool post_held_orders(const BatchSettlement& s, const HeldOrders& held);

// The orders the settlement holds let go: free for another settlement or a
// receipt, each with the 结算单位 it had before the settlement took it.
bool release_held_orders(const QString& id)
{
    return execute_or_show_error(QStringLiteral("update wxsj set JSBH='',JSLB='',JSDWID=coalesce(YJSDWID,''),"
                                                "YJSDWID='' where JSBH=? and ID<>?"),
                                 {id, id}, QStringLiteral("wxsj"), kUpdateFailed);
}

// True when the order's 结算单位 is a partner other than the settlement's (an
// empty JSDWID, or one that is no record ID, names none).
bool names_other_party(const QString& order_party, const QString& party)
{
    return is_record_id(order_party) && order_party.trimmed() != party.trimmed();
}

// Refuses a list naming an order that is audited on its own or that another
// settlement holds (audited or not): the operator removes it there first. A
// settlement may hold only what it will audit itself.
bool listed_orders_free(const BatchSettlement& s)
{
    RecordSet rs;
    for (int i = 0; i < s.order_ids.size(); ++i) {
        const int row = i < s.order_rows.size() ? s.order_rows[i] : i + 1;
        // Held by a settlement, and that is not this one.
        if (!rs.open(QStringLiteral("select o.BH,o.SH,h.BH,") + held_by_settlement_condition(QStringLiteral("o"))
                         + QStringLiteral(" and o.JSBH<>?,coalesce(o.JSDWID,''),coalesce(o.JSBH,''),coalesce(o.YJSDWID,'') "
                                          "from wxsj o left join wxsj h on h.ID=o.JSBH where o.ID=? and o.ID<>?"),
                     {s.id, s.order_ids[i].trimmed(), s.id}))
            return show_db_error(QStringLiteral("wxsj"), QString());
        if (!rs.next()) {
            // Another computer deleted the order since it was listed.
            show_message(QStringLiteral("第%1行：工单（ID=%2）已被其他电脑删除，请从结算单中移除！")
                             .arg(row)
                             .arg(s.order_ids[i].trimmed()));
            return false;
        }
        // An order another partner settles is not this settlement's to take
        // (one it holds already goes by the 结算单位 it had before).
        const bool held_here = !s.id.isEmpty() && rs.text(5) == s.id;
        if (names_other_party(held_here ? rs.text(6) : rs.text(4), s.party_id)) {
            show_message(QStringLiteral("第%1行：工单【%2】的结算单位不是本结算单位，不能结算！").arg(row).arg(rs.text(0)));
            return false;
        }
        if (rs.number(3) != 0) {
            show_message(QStringLiteral("第%1行：工单【%2】已在结算单【%3】中，请先从该结算单中移除！")
                             .arg(row)
                             .arg(rs.text(0), rs.text(2)));
            return false;
        }
        if (rs.text(1) != kAudited)
            continue;
        show_message(QStringLiteral("第%1行：工单【%2】已审核或已在其它结算单中！").arg(row).arg(rs.text(0)));
        return false;
    }
    return true;
}

}  // namespace

FeeSwitches read_fee_switches()
{
    const auto on = [](const FeeKey& k) {
        return setting_is_on(QLatin1String(k.key));
    };
    FeeSwitches s;
    s.inspection = on(kFeeKeys[0]);
    s.material = on(kFeeKeys[1]);
    s.other = on(kFeeKeys[2]);
    return s;
}

bool store_fee_switch(SettlementFee fee, bool on)
{
    const FeeKey& k = kFeeKeys[static_cast<int>(fee)];
    const QString key = QLatin1String(k.key);
    const QString mark = on ? QStringLiteral("真") : QStringLiteral("假");
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from sysinfo where BH=? limit 1"), {key}))
        return show_db_error(QStringLiteral("sysinfo"), kUpdateFailed);
    if (rs.next())
        return execute_or_show_error(QStringLiteral("update sysinfo set SZ=? where BH=?"), {mark, key},
                              QStringLiteral("sysinfo"), kUpdateFailed);
    return insert_record(QStringLiteral("sysinfo"), {{QStringLiteral("BH"), key}, {QStringLiteral("SZ"), mark},
                                                     {QStringLiteral("MC"), QString::fromUtf16(k.description)}})
           || show_db_error(QStringLiteral("sysinfo"), QStringLiteral("数据新增出错啦！"));
}

QString settlement_total(const QList<OrderFees>& orders, const FeeSwitches& switches)
{
    bool added = false;
    double total = 0;
    for (const OrderFees& o : orders) {
        const auto add = [&](bool on, const QString& fee) {
            if (on) {
                total += text_to_number(fee);
                added = true;
            }
        };
        add(switches.inspection, o.inspection);
        add(switches.other, o.other);
        add(switches.material, o.material);
    }
    return added ? plain_number_text(round_money(total)) : QString();
}

bool load_batch_settlement_record(const QString& id, BatchSettlement& s)
{
    // The head and the documents it settles, of one state of the file.
    const Connection::ReadAsOne together(g_database);
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID,KID,BH,RQ,DWID,YGID,JSFS,ZHID,HJJE,BCJS,YHJE,BZ,SH,XGBJ from wxsj "
                                "where ID=?"),
                 {id}))
        return show_db_error(QStringLiteral("wxsj"), QString());
    if (!rs.next())
        return false;
    s = BatchSettlement{};
    s.id = rs.text(0);
    s.kind_id = rs.text(1);
    s.number = rs.text(2);
    s.date = rs.text(3).left(10);
    s.party_id = rs.text(4);
    s.handler_id = rs.text(5);
    s.method = rs.text(6);
    s.account_id = rs.text(7);
    s.total = rs.text(8);
    s.settled_now = rs.text(9);
    s.discount = rs.text(10);
    s.remark = rs.text(11);
    s.state = rs.text(12);
    s.stamp = rs.text(13).toLongLong();
    if (!rs.open(QStringLiteral("select ID from wxsj where JSBH=? order by ID"), {s.id}))
        return show_db_error(QStringLiteral("wxsj"), QString());
    while (rs.next())
        s.order_ids << rs.text(0);
    return true;
}

bool save_batch_settlement(BatchSettlement& s, bool post)
{
    const bool is_new = s.id.isEmpty();
    if (!may_save_document(s.kind_id, is_new, {{}, {s.account_id}}))
        return false;
    // The settlement as the form loaded it: the write guard refuses a save
    // once another window or PC has changed, audited or deleted it since.
    LoadedRecord record = loaded_settlement(s);
    if (!is_new && s.state == kAudited) {
        if (!ask_question(QStringLiteral("此单已审核，只能修改[备注]栏，是否继续保存？")))
            return false;
        if (!write_audited_remark(record, s.remark))
            return false;
        s.stamp = record.stamp;
        show_message(QStringLiteral("保存成功！"));
        return true;
    }

    const std::optional<double> settled = read_money_input(s.settled_now, QStringLiteral("本次结算"));
    if (!settled)
        return false;
    const std::optional<double> discount = read_money_input(s.discount, QStringLiteral("优惠"));
    if (!discount)
        return false;
    const QString ids = id_list(s.order_ids);
    if (ids == QStringLiteral("[]")) {
        show_message(QStringLiteral("无保存明细！"));
        return false;
    }
    if (!listed_orders_free(s))
        return false;
    // The question goes by what the listed orders give, whatever the window
    // shows; the stored total is worked out inside the write.
    const FeeSwitches switches = read_fee_switches();
    QString listed_total;
    if (!orders_total(kInList + QStringLiteral(" and ID<>?"), {ids, s.id}, switches, listed_total))
        return false;
    if (is_zero(text_to_number(listed_total)) && !ask_question(QStringLiteral("无合计金额，是否继续保存？")))
        return false;

    const DocumentKind kind = load_document_kind(s.kind_id);
    const QString account = is_account_chosen(s.account_id) ? s.account_id : QStringLiteral("-1");
    const QString settled_text = s.settled_now.trimmed().isEmpty() ? QString() : money_text(*settled);
    const QString discount_text = is_zero(*discount) ? QString() : money_text(*discount);
    const QString stored_id = s.id;
    HeldOrders held;
    const bool saved = run_document_transaction([&] {
        if (!record_unchanged(record))
            return false;
        const FieldValues header = {
            {QStringLiteral("BH"), s.number},      {QStringLiteral("RQ"), s.date},
            {QStringLiteral("DWID"), s.party_id},  {QStringLiteral("YGID"), s.handler_id},
            {QStringLiteral("JSFS"), s.method},    {QStringLiteral("ZHID"), account},
            {QStringLiteral("BCJS"), settled_text},
            {QStringLiteral("YHJE"), discount_text}, {QStringLiteral("BZ"), s.remark},
        };
        if (is_new) {
            FieldValues values = header;
            values << FieldValue{QStringLiteral("ZDYG"), g_operator_name}
                   << FieldValue{QStringLiteral("ZDRQ"), date_to_text(g_business_date, 2)}
                   << FieldValue{QStringLiteral("KID"), s.kind_id} << FieldValue{QStringLiteral("BY1"), "F"}
                   << FieldValue{QStringLiteral("BY2"), "F"};
            if (!insert_numbered_record(s.kind_id, QStringLiteral("wxsj"), values, s.id, kSaveFailed))
                return false;
            s.number = number_in(values);
        } else {
            QStringList sets;
            QVariantList params;
            for (const auto& [column, value] : header) {
                sets << column + QStringLiteral("=?");
                params << value;
            }
            params << s.id;
            if (!execute_or_show_error(QStringLiteral("update wxsj set ") + sets.join(QLatin1Char(','))
                                    + QStringLiteral(" where ID=?"),
                                params, QStringLiteral("wxsj"), kSaveFailed)
                || !execute_or_show_error(QStringLiteral("delete from djfygl where DJID=?"), {s.id}, QStringLiteral("djfygl"),
                                   QStringLiteral("数据删除出错啦！")))
                return false;
        }
        // Checked again where it counts: another PC may have audited one of
        // the orders or put it in a settlement since.
        if (!listed_orders_free(s))
            return false;
        if (!release_held_orders(s.id)
            || !execute_or_show_error(QStringLiteral("update wxsj set YJSDWID=coalesce(JSDWID,''),JSBH=?,JSLB=?,JSDWID=? "
                                                     "where ") + kInList + QStringLiteral(" and ID<>?"),
                               {s.id, kBatchSettledMark, s.party_id, ids, s.id}, QStringLiteral("wxsj"), kSaveFailed)
            || !store_held_total(s.id, switches, held))
            return false;
        record.id = s.id;
        if (!document_records_exist(s.id))
            return false;
        if (!post)
            return log_document_saved(kind, s.number) && step_change_stamp(record);
        BatchSettlement stored;
        return load_batch_settlement_record(s.id, stored) && post_held_orders(stored, held)
               && log_document_saved(kind, s.number) && step_change_stamp(record);
    });
    if (!saved) {
        s.id = stored_id;
        return false;
    }
    s.total = held.total;
    s.state = record.audit_state;
    s.stamp = record.stamp;
    return true;
}

bool post_batch_settlement(const BatchSettlement& s)
{
    // Income and cost come from the orders the settlement holds now.
    HeldOrders held;
    return store_held_total(s.id, std::nullopt, held) && post_held_orders(s, held);
}

namespace {

// Posts the settlement with what store_held_total worked out in the same write.
bool post_held_orders(const BatchSettlement& s, const HeldOrders& held)
{
    // The audit of the settlement, whichever road posts it.
    if (!stored_document_action_allowed(s.id, DocumentAction::Audit))
        return false;
    if (held.count == 0) {
        show_message(QStringLiteral("此结算单没有工单，不能审核！"));
        return false;
    }
    const DocumentKind kind = load_document_kind(s.kind_id);
    const double total = text_to_number(held.total);
    const double settled = text_to_number(s.settled_now);
    const double discount = text_to_number(s.discount);

    // Lines still pending (待用) took nothing from stock and cost nothing.
    RecordSet rs;
    if (!rs.open(QStringLiteral("select coalesce(sum(coalesce(CBDJ,0)*abs(coalesce(SL,0))),0) from wxmx "
                                "where DJID in (select cast(ID as text) from wxsj where JSBH=?) "
                                "and ifnull(ZT,'')<>?"),
                 {s.id, QString::fromUtf16(kPendingLineState)}))
        return show_db_error(QStringLiteral("wxmx"), QString());
    rs.next();
    const double cost = round_money(rs.number(0));
    rs.close();

    const auto ledger = [&](const QString& account, double amount) {
        return add_ledger_row(kind, s.id, s.date, s.party_id, s.handler_id, account, QString(), money_text(amount),
                              QString());
    };
    // The cost leaves the stock value, as an order's own audit books it.
    if (!ledger(fixed_account_id(FixedAccount::RepairRevenue), total)
        || !ledger(fixed_account_id(FixedAccount::RepairCost), cost)
        || !ledger(fixed_account_id(FixedAccount::StockValue), -cost))
        return false;
    if (is_account_chosen(s.account_id) && !is_zero(settled)) {
        if (!ledger(s.account_id, settled))
            return false;
        const FieldValues row = {
            {QStringLiteral("DJID"), s.id},     {QStringLiteral("RQ"), s.date},
            {QStringLiteral("JE"), money_text(settled)}, {QStringLiteral("SFKDID"), s.id},
            {QStringLiteral("SFKDKID"), s.kind_id}, {QStringLiteral("TYPE"), stock_direction(kind)},
            {QStringLiteral("DWID"), s.party_id}, {QStringLiteral("KID"), s.kind_id},
        };
        if (!save_record(QStringLiteral("sfkmx"), row, QString()))
            return false;
    }
    // The discount counts as settled: only the rest stays open with the party.
    const double open = round_money(total - settled - discount);
    if (!is_zero(open) && !ledger(fixed_account_id(FixedAccount::PartnerIn), open))
        return false;
    if (!is_zero(discount) && !ledger(fixed_account_id(FixedAccount::Discount), discount))
        return false;
    const QString party_table = party_table_for_kind(kind);
    if (!is_zero(open) && !party_table.isEmpty()
        && !adjust_balance(party_table, s.party_id, QStringLiteral("YE"), money_text(open), stock_direction(kind)))
        return false;

    return execute_or_show_error(QStringLiteral("update wxsj set JSDWID=?,SHYG=?,SHRQ=?,SH='3',JSLB=? where JSBH=? and ID<>?"),
                          {s.party_id, g_operator_name, business_day_text(), kBatchSettledMark, s.id,
                           s.id},
                          QStringLiteral("wxsj"), kSaveFailed)
           && execute_or_show_error(QStringLiteral("update wxsj set SHYG=?,SHRQ=?,SH='3' where ID=?"),
                             {g_operator_name, business_day_text(), s.id}, QStringLiteral("wxsj"), kUpdateFailed);
}

// The stored settlement as a form that loaded it; false after the box when it
// is gone.
bool read_stored(const QString& id, BatchSettlement& stored)
{
    if (load_batch_settlement_record(id, stored))
        return true;
    if (!id.isEmpty() && !read_loaded_record(QStringLiteral("wxsj"), id).found)
        show_message(record_changed_message());
    return false;
}

}  // namespace

LoadedRecord loaded_settlement(const BatchSettlement& s)
{
    return loaded_document(s.id, s.state, s.stamp);
}

bool audit_batch_settlement(BatchSettlement& s)
{
    if (!may_audit_documents(s.kind_id))
        return false;
    const bool was_stored = !s.id.isEmpty();
    if (!save_batch_settlement(s, false) || !was_stored)
        return false;
    LoadedRecord record = loaded_settlement(s);
    if (!audit_stored_batch_settlement(record))
        return false;
    s.state = record.audit_state;
    s.stamp = record.stamp;
    return true;
}

bool audit_stored_batch_settlement(const QString& id)
{
    LoadedRecord record = read_loaded_record(QStringLiteral("wxsj"), id);
    return audit_stored_batch_settlement(record);
}

bool audit_stored_batch_settlement(LoadedRecord& record)
{
    const QString id = record.id;
    BatchSettlement stored;
    if (!read_stored(id, stored) || !may_audit_documents(stored.kind_id))
        return false;
    const bool audited = record.audit_state == kAudited;
    if (audited && !audited_by_confirmed(id, kReaudit, AuditedByWording::Plain))
        return false;
    // The settlement and its orders are read again inside: another copy may
    // have changed, audited or deleted it since the form loaded it.
    return run_guarded_write(record, QStringLiteral("wxsj"), QStringLiteral("数据保存出错啦！"), [&] {
        BatchSettlement current;
        return load_batch_settlement_record(id, current) && (!audited || unaudit_document(id))
               && post_batch_settlement(current);
    });
}

bool unaudit_batch_settlement(const QString& id)
{
    LoadedRecord record = read_loaded_record(QStringLiteral("wxsj"), id);
    return unaudit_batch_settlement(record);
}

bool unaudit_batch_settlement(LoadedRecord& record)
{
    const QString id = record.id;
    BatchSettlement stored;
    if (id.isEmpty() || !read_stored(id, stored) || !may_audit_documents(stored.kind_id)
        || record.audit_state != kAudited)
        return false;
    if (!cancel_audit_confirmed(id))
        return false;
    return run_guarded_write(record, QStringLiteral("wxsj"), QStringLiteral("数据保存出错啦！"),
                             [&] { return take_back_batch_settlement(id); });
}

bool take_back_batch_settlement(const QString& id)
{
    const bool audited = read_field_by_key(QStringLiteral("wxsj"), QStringLiteral("SH"), id) == kAudited;
    return unaudit_document(id) && (!audited || take_back_order_stamps(id));
}

bool delete_batch_settlement_rows(const QString& id)
{
    return take_back_batch_settlement(id) && release_held_orders(id) && delete_document_rows(id);
}
