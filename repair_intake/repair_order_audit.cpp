/*
 * Carries out audit and cancel-audit of the repair order on the form, and supplies the
 * cancel-audit and delete routines for stored orders. audit_repair_order checks the right, saves
 * unsaved changes when the operator agrees, and runs repair_order_audit_allowed. Then, inside
 * write_loaded_order, it checks the batch settlement again, takes back earlier postings, posts the
 * order and writes the log row. unaudit_repair_order and the registered routines share
 * take_back_repair_order, which keeps an order's audited discount before its postings go.
 */
#include "repair_intake/repair_order_audit.h"

#include "app_frame/datetime.h"
#include "app_frame/money.h"
#include "app_frame/operation_log.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/stored_records.h"
#include "documents/audit.h"
#include "documents/document_rights.h"
#include "documents/document_routines.h"
#include "documents/ledger.h"
#include "documents/posting_rules.h"
#include "repair_intake/order_helpers.h"
#include "repair_intake/repair_fees.h"
#include "repair_intake/repair_order_save.h"
#include "storage/database.h"

namespace {

const QString kError = QStringLiteral("错误");

// The audit right of the order's kind covers both audit and cancel-audit. Without it the message
// is shown and the caller returns an outcome that is not done.
bool right_granted(const RepairOrderForm& form)
{
    if (check_right(kind_action_right(kind_id(form.kind), KindAction::Audit), false))
        return true;
    show_message(QStringLiteral("对不起，你无权审核/取消单据！"));
    return false;
}

// Shows the text as a critical error and records the page the form should turn to. It always
// returns false, so a check can end with return refuse(...).
bool refuse(AuditOutcome& outcome, const QString& text, int page)
{
    show_message(text, kError, PromptIcon::Critical);
    outcome.page_to_show = page;
    return false;
}

// The posting date is the date part of WGRQ. An empty ID column becomes "-1". The charge, the
// settled amount and the discount go as the texts the boxes hold.
AuditRequest audit_request(const RepairOrderForm& form)
{
    AuditRequest request;
    request.document_id = form.order_id;
    request.date = date_to_text(text_to_datetime(form.field("WGRQ")), 0);
    const auto id = [&](const char* column) {
        const QString value = form.field(column);
        return value.isEmpty() ? QStringLiteral("-1") : value;
    };
    request.partner_id = id("JSDWID");
    request.staff_id = id("YGID");
    request.account_id = id("ZHID");
    request.warehouse_id = id("KFID");
    request.amount_due = form.field("HJJE");
    request.settled_now = form.field("BCJS");
    request.discount = form.field("YH");
    request.party_table = QStringLiteral("khsj");
    return request;
}

} // namespace

bool repair_order_audit_allowed(RepairOrderForm& form, AuditOutcome& outcome)
{
    // The tolerance lets a settled amount equal to the charge pass despite binary rounding. For
    // example, BCJS 100.00 against HJJE 99.99 is over by 0.01 and is refused.
    if (text_to_number(form.field("BCJS")) - text_to_number(form.field("HJJE")) > 0.0000001) {
        show_message(QStringLiteral("本次结算金额大于应付金额，不能审核！"));
        return false;
    }
    // Only a stored order (mode 修改) is audited; on a new form this returns false with no message.
    if (form.mode != QStringLiteral("修改"))
        return false;
    if (!outside_batch_settlement(form.order_id, kSettledNoAudit))
        return false;
    // State 3 is the audited state, the same one unaudit_repair_order requires, so a repeated
    // audit needs the operator's confirmation.
    if (form.audit_state == QLatin1String("3")
        && !audited_by_confirmed(form.order_id, kReaudit, AuditedByWording::Plain))
        return false;
    if (form.field("HHZT") == QStringLiteral("取消")) {
        show_message(QStringLiteral("工单状态为取消时，不能审核/取消审核！"));
        return false;
    }
    // Any part line of this order still in state 待用 blocks the audit. limit 1 stops the query at
    // the first such line.
    RecordSet rs;
    if (rs.open(QStringLiteral("select ID from wxmx where KID='1' and ZT=? and GDID=? limit 1"),
                {QString::fromUtf16(kLinePending), form.order_id})
        && rs.next()) {
        show_message(QStringLiteral("还有配件未确认，不能审核/取消审核！"));
        return false;
    }
    rs.close();
    // From here on, each refusal also sets page_to_show, so the form can turn to the page that
    // holds the rejected box.
    if (!is_valid_date_text(form.field("WGRQ")))
        return refuse(outcome, QStringLiteral("完工日期输入有误！"), 0);
    // The 发件 date is checked only while switch 9997_05 is on.
    if (setting_is_on(QStringLiteral("9997_05")) && !is_valid_date_text(form.field("FJRQ")))
        return refuse(outcome, QStringLiteral("发件日期输入有误！"), 4);
    if (!is_account_chosen(form.field("JSDWID")))
        return refuse(outcome, QStringLiteral("必须输入结算单位！"), 5);
    if (!is_account_chosen(form.field("ZHID")))
        return refuse(outcome, QStringLiteral("必须输入帐户！"), 5);
    // The fees must add up to the charge: no negative inspection fee is posted.
    if (!is_multi_fee_state(form) && inspection_fee_left(form) < -0.005)
        return refuse(outcome, QStringLiteral("收费金额小于材料费与其它费之和，检查费不能为负数，不能审核！"), 5);
    return true;
}

bool post_repair_order_audit(const RepairOrderForm& form)
{
    return unaudit_document(form.order_id) && audit_document(audit_request(form));
}

AuditOutcome audit_repair_order(RepairOrderForm& form)
{
    AuditOutcome outcome;
    if (!right_granted(form))
        return outcome;
    // Unsaved changes are saved before posting. A failed save passes its page on to the outcome; a
    // successful one turns the form into a stored order.
    if (form.modified) {
        if (!ask_question(QStringLiteral("数据已改变，是否保存？")))
            return outcome;
        if (!save_repair_order(form)) {
            outcome.page_to_show = form.page_to_show;
            return outcome;
        }
        form.mode = QStringLiteral("修改");
    }
    if (!repair_order_audit_allowed(form, outcome))
        return outcome;
    // The batch-settlement check runs again inside the write, so a settlement made since the first
    // check still stops the posting. The first false in the chain ends it, and the outcome is
    // returned not done.
    if (!write_loaded_order(form, [&] {
            return outside_batch_settlement(form.order_id, kSettledNoAudit) && post_repair_order_audit(form)
                   && write_operation_log(QStringLiteral("单据:{") + form.field("BH") + QStringLiteral("}被审核"),
                                          form.order_id);
        }))
        return outcome;
    form.mode = QStringLiteral("修改");
    outcome.done = true;
    return outcome;
}

AuditOutcome unaudit_repair_order(RepairOrderForm& form)
{
    AuditOutcome outcome;
    if (!right_granted(form))
        return outcome;
    if (form.mode != QStringLiteral("修改") || form.audit_state != QLatin1String("3"))
        return outcome;
    if (!audited_by_confirmed(form.order_id, kCancelAudit))
        return outcome;
    if (!outside_batch_settlement(form.order_id, kSettledNoUnaudit))
        return outcome;
    if (!write_loaded_order(form, [&] {
            return take_back_repair_order(form.order_id)
                   && write_operation_log(QStringLiteral("单据:{") + form.field("BH") + QStringLiteral("}被取消审核"),
                                          form.order_id);
        }))
        return outcome;
    form.mode = QStringLiteral("修改");
    outcome.done = true;
    return outcome;
}

// An order stored before its save kept the discount (YHJE empty) keeps the one
// its audit posted before that row goes, so that the next audit posts it again.
bool keep_audited_discount(const QString& order_id)
{
    RecordSet rs;
    // Returns true with nothing changed when the order row is missing or YHJE already holds a
    // value. When audited_discount finds no discount, the result is false.
    if (!rs.open(QStringLiteral("select KID, YHJE from wxsj where ID=?"), {order_id}))
        return show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询失败！"));
    if (!rs.next() || !rs.text(1).trimmed().isEmpty())
        return true;
    const std::optional<double> discount = audited_discount(order_id, rs.text(0));
    rs.close();
    return discount
           && (g_database.execute(QStringLiteral("update wxsj set YHJE=? where ID=?"),
                                  {money_text(*discount), order_id})
               || show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据更新出错啦！")));
}

bool take_back_repair_order(const QString& order_id)
{
    return outside_batch_settlement(order_id, kSettledNoUnaudit) && keep_audited_discount(order_id)
           && unaudit_document(order_id);
}

bool delete_repair_order_rows(const QString& order_id)
{
    // One delete with its old-part receipt: the order's rights decide.
    const StoredDocumentAction asked(order_id, DocumentAction::Delete);
    if (!asked.granted() || !outside_batch_settlement(order_id, kSettledNoDelete) || !unaudit_document(order_id))
        return false;
    // The old-part receipt its save made goes with the order, its stock with it.
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from wxsj where ZDYGID=? and KID=? order by ID"),
                 {order_id, kOldPartReceiptKind}))
        return show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询失败！"));
    // The receipt IDs are gathered and the record set closed before any delete. Each receipt is
    // deleted ahead of the order, and the first failure stops the rest.
    QStringList receipts;
    while (rs.next())
        receipts << rs.text(0);
    rs.close();
    for (const QString& receipt : receipts)
        if (!delete_document_rows(receipt))
            return false;
    return delete_document_rows(order_id);
}

void register_repair_intake_document_routines()
{
    register_document_routines(QLatin1Char('1'), {take_back_repair_order, delete_repair_order_rows});
}
