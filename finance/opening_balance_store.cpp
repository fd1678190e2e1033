/*
 * Validates and writes one opening entry. save_opening_balance dispatches on the kind. Each saver
 * checks the typed figures, then that the record is not yet referenced, and, for parts and
 * accounts, the user's right, all before writing. The writes run in write_all as one transaction:
 * first a check that the record still exists, then the update of the master or stock row, and last
 * upsert_opening_row on the record's qc row. The result carries the list cells that the edit
 * window refreshes.
 */
#include "finance/opening_balance_store.h"

#include "app_frame/datetime.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/document_rights.h"
#include "documents/named_records.h"
#include "documents/posting_rules.h"
#include "finance/account_books.h"
#include "storage/database.h"
#include "storage/id_high_water.h"

#include <cmath>
#include <functional>
#include <optional>

namespace {

// A figure within this distance of zero counts as zero; a negative figure beyond it is refused.
constexpr double kTolerance = 0.0000001;
const QString kUpdateFailed = QStringLiteral("数据更新出错啦！");

// The step that failed, for the error box after the rollback.
struct Failure {
    QString context;
    QString message;
    bool shown = false;  // a refusal that has shown its own box
};

// Inside the write: the record the opening balance is for is still there.
std::optional<Failure> missing_record(const QString& master, const QString& id)
{
    if (named_record_exists(master, id, master_record_noun(master)))
        return std::nullopt;
    // The failure is marked shown, so write_all adds no database error box of its own for it.
    return Failure{QString(), QString(), true};
}

bool is_chosen(const QString& warehouse_id)
{
    // Empty and "-1" both mean no warehouse; "-1" is what the edit window sends when none is
    // chosen.
    return !warehouse_id.isEmpty() && warehouse_id != QStringLiteral("-1");
}

// Runs the writes in one transaction; a failed step rolls everything back and
// shows the error box of that step.
bool write_all(const std::function<std::optional<Failure>()>& writes)
{
    return run_checked_transaction(QStringLiteral("qc"), kUpdateFailed, [&] {
        const std::optional<Failure> failed = writes();
        // The lambda's result decides between commit and rollback; a failure already marked shown
        // skips show_db_error.
        return !failed || (!failed->shown && show_db_error(failed->context, failed->message));
    });
}

// The qc row of the record: the row found is updated, otherwise one is added.
// The part's row is the one of its warehouse.
std::optional<Failure> upsert_opening_row(const QString& field, const OpeningEntry& entry, const QString& value,
                                          const QString& old_quantity, const QString& cost_price)
{
    const bool part = entry.kind == OpeningKind::Part;
    // field is the key column for the kind: PJID, DWID or ZHID.
    QString where = field + QStringLiteral("=?");
    QVariantList key{entry.record_id};
    if (part) {
        where += QStringLiteral(" and KFID=?");
        key << entry.warehouse_id;
    }
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from qc where ") + where, key))
        return Failure{QStringLiteral("qc"), QStringLiteral("数据查询出错啦！")};
    const bool found = rs.next();
    const QString id = found ? rs.text(0) : QString();
    rs.close();
    // Only an inserted row stores the warehouse: an update leaves KFID as it was, and partner and
    // account rows get "-1".
    const QString warehouse = is_chosen(entry.warehouse_id) ? entry.warehouse_id : QStringLiteral("-1");
    bool ok;
    // An update rewrites only SL, JE and DJ; RQ and ZDYGID keep the values written at insert.
    if (found)
        ok = g_database.execute(QStringLiteral("update qc set SL=?, JE=?, DJ=? where ID=?"),
                                {value, old_quantity, cost_price, id});
    else
        ok = insert_record(QStringLiteral("qc"),
                           {{field, entry.record_id}, {QStringLiteral("SL"), value}, {QStringLiteral("JE"), old_quantity},
                            {QStringLiteral("KFID"), warehouse}, {QStringLiteral("DJ"), cost_price},
                            {QStringLiteral("RQ"), date_to_text(g_business_date, 0)},
                            {QStringLiteral("ZDYGID"), g_operator_id}});
    if (!ok)
        return Failure{QStringLiteral("qc"), found ? kUpdateFailed : QStringLiteral("数据新增出错啦！")};
    return std::nullopt;
}

OpeningResult refused()
{
    return {OpeningOutcome::Refused, {}};
}

OpeningResult failed()
{
    return {OpeningOutcome::Failed, {}};
}

OpeningResult save_part(const OpeningEntry& e)
{
    const QString new_text = e.new_quantity.trimmed();
    const QString old_text = e.old_quantity.trimmed();
    const QString cost_text = e.cost_price.trimmed();
    // Each figure is checked in box order, and the first bad one refuses the whole entry.
    const std::optional<double> q = read_number_input(new_text, QStringLiteral("新件数量"));
    if (!q)
        return refused();
    const std::optional<double> o = read_number_input(old_text, QStringLiteral("旧件数量"));
    if (!o)
        return refused();
    const std::optional<double> p = read_number_input(cost_text, QStringLiteral("成本单价"));
    if (!p)
        return refused();
    if (*q < -kTolerance || *o < -kTolerance) {
        show_message(QStringLiteral("请输入库存数量,库存不能为负数！"));
        return refused();
    }
    if (!is_chosen(e.warehouse_id)) {
        show_message(QStringLiteral("请输入库房！"));
        return refused();
    }
    // A referenced part yields Referenced, which closes the edit window rather than leaving it
    // open.
    if (!check_record_unreferenced(QStringLiteral("PJID"), e.record_id))
        return {OpeningOutcome::Referenced, {}};
    // The stock set is the warehouse's: its right, as stored now in the write.
    if (!may_use_warehouses_and_accounts({{e.warehouse_id}, {}}))
        return refused();

    const double quantity = round_two_decimals(*q);
    const double price = round_two_decimals(*p);
    // The total is computed from the unrounded inputs, not from the rounded quantity and price.
    const double total = round_two_decimals(*q * *p);
    const double old_parts = round_two_decimals(*o);
    const bool ok = write_all([&]() -> std::optional<Failure> {
        // The part and the warehouse are looked up again inside the transaction, so a record
        // deleted after the checks above stops the write.
        if (const auto gone = missing_record(QStringLiteral("pjsj"), e.record_id))
            return gone;
        if (const auto gone = missing_record(QStringLiteral("kfsj"), e.warehouse_id))
            return gone;
        RecordSet rs;
        if (!rs.open(QStringLiteral("select ID from pjkc where PJID=? and KFID=?"), {e.record_id, e.warehouse_id}))
            return Failure{QString(), QString()};
        const bool found = rs.next();
        const QString id = found ? rs.text(0) : QString();
        rs.close();
        // pjkc receives the rounded numbers, while the qc row written below keeps the typed texts.
        const bool written =
            found ? g_database.execute(QStringLiteral("update pjkc set Qty=?, Price=?, Total=?, JJSL=? where ID=?"),
                                       {quantity, price, total, old_parts, id})
                  : insert_record(QStringLiteral("pjkc"),
                                  {{QStringLiteral("PJID"), e.record_id}, {QStringLiteral("KFID"), e.warehouse_id},
                                   {QStringLiteral("Qty"), quantity}, {QStringLiteral("Price"), price},
                                   {QStringLiteral("Total"), total}, {QStringLiteral("JJSL"), old_parts}});
        if (!written)
            return Failure{QString(), QString()};
        return upsert_opening_row(QStringLiteral("PJID"), e, new_text, old_text, cost_text);
    });
    if (!ok)
        return failed();
    // Fills cells 6 and 7 of the list row with the new quantity and the cost, as typed.
    return {OpeningOutcome::Saved, {{6, new_text}, {7, cost_text}}};
}

OpeningResult save_partner(const OpeningEntry& e)
{
    const QString receivable_text = e.receivable.trimmed();
    const QString payable_text = e.payable.trimmed();
    const std::optional<double> r = read_money_input(receivable_text, QStringLiteral("应收款"));
    if (!r)
        return refused();
    const std::optional<double> p = read_money_input(payable_text, QStringLiteral("应付款"));
    if (!p)
        return refused();
    if (*r < -kTolerance || *p < -kTolerance) {
        show_message(QStringLiteral("［应收款］和［应付款］未通过检测！\r\n  应收款和应付款不能为负值！"));
        return refused();
    }
    // Only one side may be nonzero; for example, 100 and 50 is refused, while 100 and 0 passes.
    if (std::fabs(*r) > kTolerance && std::fabs(*p) > kTolerance) {
        show_message(QStringLiteral("［应收款］和［应付款］不能同时为非零值！"));
        return refused();
    }
    // The signed balance: the receivable as typed, else the payable negated.
    const bool receivable = std::fabs(*r) > kTolerance;
    // For example, 应收款 0 and 应付款 150 give a balance of -150; when both are zero the balance is 0
    // rather than -0.
    const double balance = receivable ? *r : (is_zero(*p) ? 0.0 : -*p);
    // A receivable keeps its typed text, while a payable is stored as the formatted negative
    // balance.
    const QString balance_text = receivable ? receivable_text : plain_number_text(balance);
    // A referenced partner, unlike a part, is only Refused, so the edit window stays open.
    if (!check_record_unreferenced(QStringLiteral("DWID"), e.record_id))
        return refused();

    const bool ok = write_all([&]() -> std::optional<Failure> {
        if (const auto gone = missing_record(QStringLiteral("khsj"), e.record_id))
            return gone;
        if (!g_database.execute(QStringLiteral("update khsj set YE=? where ID=?"), {balance, e.record_id}))
            return Failure{QStringLiteral("khsj"), kUpdateFailed};
        return upsert_opening_row(QStringLiteral("DWID"), e, balance_text, QString(), QString());
    });
    if (!ok)
        return failed();
    // A balance of -150 fills cell 5 with the typed 应付款 and sets cell 4 to 0; a zero balance also
    // takes this second branch.
    if (balance > kTolerance)
        return {OpeningOutcome::Saved, {{4, receivable_text}, {5, QStringLiteral("0")}}};
    return {OpeningOutcome::Saved, {{5, payable_text}, {4, QStringLiteral("0")}}};
}

OpeningResult save_account(const OpeningEntry& e)
{
    const QString text = e.amount.trimmed();
    // There is no sign check, so an account's opening amount may be negative.
    const std::optional<double> amount = read_money_input(text, QStringLiteral("期初金额"));
    if (!amount)
        return refused();
    if (!check_record_unreferenced(QStringLiteral("ZHID"), e.record_id))
        return refused();
    // The account's right, as stored now in the write.
    if (!may_use_warehouses_and_accounts({{}, {e.record_id}}))
        return refused();
    const bool ok = write_all([&]() -> std::optional<Failure> {
        if (const auto gone = missing_record(QStringLiteral("kjkm"), e.record_id))
            return gone;
        if (!g_database.execute(QStringLiteral("update kjkm set YE=? where ID=?"), {*amount, e.record_id}))
            return Failure{QStringLiteral("kjkm"), kUpdateFailed};
        return upsert_opening_row(QStringLiteral("ZHID"), e, text, QString(), QString());
    });
    if (!ok)
        return failed();
    // Fills cell 2 of the list row with the amount as typed.
    return {OpeningOutcome::Saved, {{2, text}}};
}

} // namespace

OpeningResult save_opening_balance(const OpeningEntry& entry)
{
    switch (entry.kind) {
    case OpeningKind::Part:
        return save_part(entry);
    case OpeningKind::Partner:
        return save_partner(entry);
    case OpeningKind::Account:
        return save_account(entry);
    }
    // Reached only for a kind value outside the three cases above.
    return refused();
}
