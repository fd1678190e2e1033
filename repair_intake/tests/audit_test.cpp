/*
 * Tests for auditing and cancel-auditing saved repair orders, run against a fixture database with
 * a scripted prompt object that records and answers questions. A refused call is checked by
 * comparing a full dump of the database before and after it. Passing calls are checked through the
 * order's audit state SH, the partner balance in khsj, the ledger rows in djfygl and the czjl log
 * line. DiscountAudit and MultiFeeAudit build orders with a discount and with fees by subject. The
 * posting invariant checker is run after each scenario and is itself tested against broken ledger
 * rows.
 */
#include "repair_fixture.h"

#include "app_frame/session.h"
#include "documents/posting_invariants.h"
#include "documents/posting_rules.h"
#include "documents/write_guard.h"
#include "repair_intake/repair_fees.h"
#include "repair_intake/repair_order_audit.h"
#include "repair_intake/repair_order_load.h"
#include "repair_intake/repair_order_save.h"

class AuditOrder : public RepairTest {
protected:
    // A saved order that the audit accepts: finished, partner, account, one part.
    RepairOrderForm saved_order()
    {
        // The order charges 150 and settles 100 now. Its one part line is 2 × 50 = 100 of
        // material, so an audit leaves 50 owed by the partner.
        const QString part = add_part(QStringLiteral("A1"), QStringLiteral("10"), QStringLiteral("30"));
        RepairOrderForm form = parts_form();
        finish(form, QStringLiteral("2026-03-06 16:00"));
        form.set_field("HJJE", QStringLiteral("150"));
        form.set_field("BCJS", QStringLiteral("100"));
        form.parts = {part_row(part, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("50"))};
        EXPECT_TRUE(save_repair_order(form));
        reopen(form);
        return form;
    }
    // SH reads "2" for a saved, unaudited order, "3" once audited and "1" after a cancel-audit, as
    // the tests below assert.
    QString state(const RepairOrderForm& form) { return value("select SH from wxsj where ID=?", {form.order_id}); }
};

TEST_F(AuditOrder, refusals_come_in_their_order_and_change_nothing)
{
    RepairOrderForm form = saved_order();
    exec("delete from sysinfo where BH='9997_05'");
    exec("insert into sysinfo (BH, MC, SZ) values ('9997_05', '', '真')");
    // A part line of this order still 待用 produces the unconfirmed-parts refusal; its mend deletes
    // that line.
    exec("insert into wxmx (DJID, KID, GDID, PJID, SL, ZT) values ('77', '1', ?, '1', 0, '待用')", {form.order_id});
    const QString pending = QString::number(g_database.last_insert_id());
    // A KID '8' record linked through JSBH, with JSLB set, puts the order into a batch settlement.
    exec("insert into wxsj (KID, BH) values ('8', 'JS-HOLD')");
    exec("update wxsj set JSBH=(select max(ID) from wxsj where KID='8'), JSLB='厂家结算' where ID=?", {form.order_id});
    // With this rights string the first check refuses; clearing it is that step's mend.
    g_operator_rights = QStringLiteral("#913104=0");
    form.set_field("BCJS", QStringLiteral("150.0000002"));
    form.set_field("HHZT", QStringLiteral("取消"));
    form.set_field("WGRQ", QStringLiteral("0000-00-00 00:00"));
    form.set_field("JSDWID", QStringLiteral("-1"));
    form.set_field("ZHID", QStringLiteral("-1"));
    // Settling 151 against a charge of 150 is the overpayment refusal. The mend, 150.0000001, is
    // accepted, so a surplus that small counts as equal, and the balance later checks to 0 within
    // 0.001.
    form.set_field("BCJS", QStringLiteral("151"));

    struct Step {
        QString message;
        int page;
        std::function<void()> mend;
    };
    // The array order is the order in which the audit checks, and each step's mend removes only
    // its own cause. A page of -1 means the window stays on its page; 0, 4 and 5 name the page
    // holding the bad field. Only refusals that name a page are asserted to use the 错误 title and
    // Critical icon.
    const Step steps[] = {
        {QStringLiteral("对不起，你无权审核/取消单据！"), -1, [] { g_operator_rights.clear(); }},
        {QStringLiteral("本次结算金额大于应付金额，不能审核！"), -1,
         [&] { form.set_field("BCJS", QStringLiteral("150.0000001")); }},
        {QStringLiteral("此单已进入批量结算，不能审核/取消审核！"), -1,
         [&] { exec("update wxsj set JSBH='', JSLB='' where ID=?", {form.order_id}); }},
        {QStringLiteral("工单状态为取消时，不能审核/取消审核！"), -1, [&] { form.set_field("HHZT", QStringLiteral("已完工")); }},
        {QStringLiteral("还有配件未确认，不能审核/取消审核！"), -1, [&] { exec("delete from wxmx where ID=?", {pending}); }},
        {QStringLiteral("完工日期输入有误！"), 0, [&] { form.set_field("WGRQ", QStringLiteral("2026-03-06 16:00")); }},
        {QStringLiteral("发件日期输入有误！"), 4, [&] { form.set_field("FJRQ", QStringLiteral("2026-03-07 09:00")); }},
        {QStringLiteral("必须输入结算单位！"), 5, [&] { form.set_field("JSDWID", kPartner); }},
        {QStringLiteral("必须输入帐户！"), 5, [&] { form.set_field("ZHID", kAccount); }},
    };
    for (const Step& step : steps) {
        const QString before = dump();
        prompts->shown.clear();
        const AuditOutcome outcome = audit_repair_order(form);
        EXPECT_FALSE(outcome.done);
        ASSERT_EQ(prompts->texts(), QStringList{step.message});
        EXPECT_EQ(outcome.page_to_show, step.page) << step.message.toStdString();
        if (step.page >= 0) {
            EXPECT_EQ(prompts->shown.back().title, QStringLiteral("错误"));
            EXPECT_EQ(prompts->shown.back().icon, PromptIcon::Critical);
        }
        // The dump must not change: no refusal may write anything before it returns.
        EXPECT_EQ(dump(), before);
        step.mend();
    }
    // The mends were written past the form: it is opened again.
    const LoadedRecord now = read_loaded_record(QStringLiteral("wxsj"), form.order_id);
    // Only the stamp and audit state are taken from the fresh read, so the form keeps its mended
    // fields. Without the new stamp the audit would treat the form as changed elsewhere.
    form.stamp = now.stamp;
    form.audit_state = now.audit_state;
    const AuditOutcome outcome = audit_repair_order(form);
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(state(form), QStringLiteral("3"));
    // The auditor's name comes from the fixture's operator, and the log line names the order
    // number.
    EXPECT_EQ(value("select SHYG from wxsj where ID=?", {form.order_id}), QStringLiteral("张三"));
    EXPECT_EQ(value("select SZ from czjl where DJID=? order by ID desc", {form.order_id}),
              QStringLiteral("单据:{") + form.field("BH") + QStringLiteral("}被审核"));
    // Settled in full (within the tolerance): nothing left open for the partner.
    EXPECT_NEAR(number("select YE from khsj where ID=?", {kPartner}), 0, 0.001);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(AuditOrder, audit_and_cancel_audit_round_trip_and_a_followed_up_order_stays_as_it_is)
{
    RepairOrderForm form = saved_order();
    ASSERT_TRUE(audit_repair_order(form).done);
    reopen(form);
    EXPECT_EQ(form.audit_state, QStringLiteral("3"));

    // Re-audit: asked, then posted afresh; the balance moves once.
    prompts->accept();
    ASSERT_TRUE(audit_repair_order(form).done);
    EXPECT_EQ(prompts->texts().first(), QStringLiteral("单据已经由张三审核过 ， 确定重新审核吗？"));
    EXPECT_DOUBLE_EQ(number("select YE from khsj where ID=?", {kPartner}), 50);
    EXPECT_INVARIANTS_HOLD();

    // A later document settles the order: re-audit and cancel-audit are refused by the un-posting.
    exec("insert into sfkmx (DJID, SFKDID, KID, JE) values ('900', ?, '4', 20)", {form.order_id});
    const QString before = dump();
    prompts->shown.clear();
    prompts->accept();
    EXPECT_FALSE(audit_repair_order(form).done);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("此记录已有跟进操作，不能删除或反审核！"));
    prompts->accept();
    EXPECT_FALSE(unaudit_repair_order(form).done);
    EXPECT_EQ(dump(), before);
    exec("delete from sfkmx where DJID='900'");

    // Cancel-audit asks, takes the postings back and logs it.
    prompts->shown.clear();
    prompts->accept();
    ASSERT_TRUE(unaudit_repair_order(form).done);
    EXPECT_EQ(prompts->texts().first(), QStringLiteral("单据已经由【张三】审核过 ， 确定取消审核吗？"));
    // After the cancel-audit SH is 1, no KID '1' ledger rows remain for the order, and the
    // partner's 50 is gone.
    EXPECT_EQ(state(form), QStringLiteral("1"));
    EXPECT_EQ(count("select count(*) from djfygl where DJID=? and KID='1'", {form.order_id}), 0);
    EXPECT_DOUBLE_EQ(number("select YE from khsj where ID=?", {kPartner}), 0);
    EXPECT_EQ(value("select SZ from czjl where DJID=? order by ID desc", {form.order_id}),
              QStringLiteral("单据:{") + form.field("BH") + QStringLiteral("}被取消审核"));
    EXPECT_INVARIANTS_HOLD();

    // Not audited now: cancel-audit does nothing and asks nothing.
    reopen(form);
    prompts->shown.clear();
    EXPECT_FALSE(unaudit_repair_order(form).done);
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(AuditOrder, an_audit_or_cancel_audit_from_a_form_another_copy_changed_is_refused)
{
    RepairOrderForm form = saved_order();
    RepairOrderForm other = form;
    // Saving the copy moves the stored stamp, so the audit from the older form must be refused. SH
    // then stays 2.
    ASSERT_TRUE(save_repair_order(other));  // saved meanwhile on another computer
    const QString before = dump();
    EXPECT_FALSE(audit_repair_order(form).done);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此单已被其他电脑修改或删除，请重新打开！")});
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(state(form), QStringLiteral("2"));

    // Audited by the other copy: this form (reopened before) may not cancel it
    // once that copy has cancelled and audited it again.
    ASSERT_TRUE(audit_repair_order(other).done);
    reopen(form);
    prompts->accept();
    ASSERT_TRUE(unaudit_repair_order(other).done);
    ASSERT_TRUE(audit_repair_order(other).done);
    const QString audited = dump();
    prompts->shown.clear();
    prompts->accept();  // the cancel-audit's question
    EXPECT_FALSE(unaudit_repair_order(form).done);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("此单已被其他电脑修改或删除，请重新打开！"));
    EXPECT_EQ(dump(), audited);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(AuditOrder, an_order_in_a_batch_settlement_is_neither_audited_nor_cancel_audited)
{
    RepairOrderForm form = saved_order();
    ASSERT_TRUE(audit_repair_order(form).done);
    reopen(form);
    exec("insert into wxsj (KID, BH) values ('8', 'JS-HOLD')");
    exec("update wxsj set JSBH=(select max(ID) from wxsj where KID='8'), JSLB='厂家结算' where ID=?", {form.order_id});
    const QString before = dump();
    // Cancel-audit asks before checking the settlement and then gives its own message. The audit
    // refuses with the general batch message and asks nothing.
    prompts->accept();  // cancel-audit's question comes first
    EXPECT_FALSE(unaudit_repair_order(form).done);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("此单批量结算，不能取消审核！"));
    EXPECT_FALSE(audit_repair_order(form).done);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("此单已进入批量结算，不能审核/取消审核！"));
    EXPECT_EQ(dump(), before);
}

TEST_F(AuditOrder, a_charge_below_material_and_other_fees_is_refused_as_a_negative_inspection_fee)
{
    RepairOrderForm form = saved_order();  // 150 charged, 100 of material
    // The inspection fee is derived as charge minus material and other fees: 80 − 100 − 0 = −20.
    // The audit refuses, SH stays 2 and no ledger rows are written.
    form.set_field("HJJE", QStringLiteral("80"));
    form.set_field("BCJS", QStringLiteral("80"));
    EXPECT_FALSE(audit_repair_order(form).done);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("收费金额小于材料费与其它费之和，检查费不能为负数，不能审核！"));
    EXPECT_EQ(state(form), QStringLiteral("2"));
    EXPECT_EQ(count("select count(*) from djfygl where DJID=?", {form.order_id}), 0);
}

TEST_F(AuditOrder, unsaved_orders_are_saved_first_or_silently_left)
{
    const QString part = add_part(QStringLiteral("A1"));
    RepairOrderForm form = new_form();
    finish(form, QStringLiteral("2026-03-06 16:00"));
    // A new, unchanged order is silently left unaudited.
    EXPECT_FALSE(audit_repair_order(form).done);  // new, unchanged
    EXPECT_TRUE(prompts->shown.empty());

    form.modified = true;
    // Declining the save question leaves the audit undone and nothing stored; accepting saves,
    // switches the form to 修改 and audits it.
    prompts->reject();
    EXPECT_FALSE(audit_repair_order(form).done);
    EXPECT_EQ(count("select count(*) from wxsj where KID='1'"), 0);

    prompts->accept();
    ASSERT_TRUE(audit_repair_order(form).done);
    EXPECT_EQ(form.mode, QStringLiteral("修改"));
    EXPECT_EQ(state(form), QStringLiteral("3"));
    EXPECT_INVARIANTS_HOLD();
}

// The discount stays with the order. Charge 150 (one part: 2 x 50 at a cost
// of 30), settled now 140, 优惠 10: the audit posts cash 140, repair revenue
// 150 and 6603 (kjkm 231) 10; nothing is left open for the partner.
class DiscountAudit : public AuditOrder {
protected:
    // The form as the window shows the stored order after a save, an audit or
    // a cancel-audit: read afresh from the database.
    static RepairOrderForm reloaded(const RepairOrderForm& form)
    {
        RepairOrderForm loaded;
        loaded.line_fields = form.line_fields;
        EXPECT_EQ(load_stored_order(form.kind, form.order_id, loaded), OrderLoad::Loaded);
        return loaded;
    }
    // The audit's rows by account (fee rows of the save left out), and what the
    // partner owes.
    static QString audit_rows(const RepairOrderForm& form)
    {
        QStringList rows;
        RecordSet rs;
        // ZHID is cast to an integer so accounts sort by number: 39 comes before 212, whereas text
        // order would put 212 first. The partner balance is appended after the account totals.
        EXPECT_TRUE(rs.open(QStringLiteral("select ZHID, total(JE) from djfygl where DJID=? and KID='1' "
                                           "group by ZHID order by cast(ZHID as integer)"),
                            {form.order_id}));
        while (rs.next())
            rows << rs.text(0) + QLatin1Char('=') + plain_number_text(rs.number(1));
        return rows.join(QLatin1Char(' ')) + QStringLiteral(" owes=")
               + plain_number_text(number("select YE from khsj where ID=?", {kPartner}));
    }
    RepairOrderForm discounted_form(const QString& settled, const QString& discount)
    {
        const QString part = add_part(QStringLiteral("A1"), QStringLiteral("10"), QStringLiteral("30"));
        RepairOrderForm form = parts_form();
        finish(form, QStringLiteral("2026-03-06 16:00"));
        form.set_field("HJJE", QStringLiteral("150"));
        form.set_field("BCJS", settled);
        form.set_field("YH", discount);
        form.parts = {part_row(part, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("50"))};
        return form;
    }
};

TEST_F(DiscountAudit, a_discount_typed_before_the_save_is_kept_and_posted_by_the_audit)
{
    RepairOrderForm form = discounted_form(QStringLiteral("140"), QStringLiteral("10"));
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(number("select YHJE from wxsj where ID=?", {form.order_id}), 10);
    RepairOrderForm shown = reloaded(form);
    EXPECT_EQ(shown.field("YH"), QStringLiteral("10"));

    ASSERT_TRUE(audit_repair_order(shown).done) << prompts->texts().join('|').toStdString();
    // Cash 140, cost 60 out of stock value, repair revenue 150, cost 60, 6603 10.
    EXPECT_EQ(audit_rows(form), QStringLiteral("1=140 39=-60 212=150 228=60 231=10 owes=0"));
    EXPECT_EQ(reloaded(form).field("YH"), QStringLiteral("10"));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(DiscountAudit, cancel_audit_and_audit_again_post_the_same_discount)
{
    // Here 130 settled plus 20 discount again meets the charge of 150.
    RepairOrderForm form = discounted_form(QStringLiteral("130"), QStringLiteral("20"));
    form.modified = true;
    prompts->accept();  // "数据已改变，是否保存？"
    ASSERT_TRUE(audit_repair_order(form).done) << prompts->texts().join('|').toStdString();
    const QString audited = QStringLiteral("1=130 39=-60 212=150 228=60 231=20 owes=0");
    EXPECT_EQ(audit_rows(form), audited);
    EXPECT_EQ(number("select YHJE from wxsj where ID=?", {form.order_id}), 20);

    RepairOrderForm shown = reloaded(form);
    prompts->accept();
    ASSERT_TRUE(unaudit_repair_order(shown).done);
    // With the audit's rows gone nothing is joined, so only " owes=0" remains.
    EXPECT_EQ(audit_rows(form), QStringLiteral(" owes=0"));
    shown = reloaded(form);
    EXPECT_EQ(shown.field("YH"), QStringLiteral("20"));
    ASSERT_TRUE(audit_repair_order(shown).done) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(audit_rows(form), audited);

    // Audited again from the audited form (重新审核): still the same rows.
    shown = reloaded(form);
    prompts->accept();
    ASSERT_TRUE(audit_repair_order(shown).done);
    EXPECT_EQ(audit_rows(form), audited);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(DiscountAudit, an_order_stored_before_its_discount_was_kept_shows_what_its_audit_posted)
{
    RepairOrderForm form = discounted_form(QStringLiteral("130"), QStringLiteral("20"));
    form.modified = true;
    prompts->accept();
    ASSERT_TRUE(audit_repair_order(form).done);
    // Both a NULL and an empty stored discount load as 20, the discount the audit posted.
    exec("update wxsj set YHJE=NULL where ID=?", {form.order_id});
    EXPECT_EQ(reloaded(form).field("YH"), QStringLiteral("20"));
    exec("update wxsj set YHJE='' where ID=?", {form.order_id});
    EXPECT_EQ(reloaded(form).field("YH"), QStringLiteral("20"));
    // Cancel-audited, it keeps that discount for the next audit.
    RepairOrderForm shown = reloaded(form);
    prompts->accept();
    ASSERT_TRUE(unaudit_repair_order(shown).done);
    EXPECT_EQ(number("select YHJE from wxsj where ID=?", {form.order_id}), 20);
    shown = reloaded(form);
    EXPECT_EQ(shown.field("YH"), QStringLiteral("20"));
    ASSERT_TRUE(audit_repair_order(shown).done);
    EXPECT_EQ(audit_rows(form), QStringLiteral("1=130 39=-60 212=150 228=60 231=20 owes=0"));
    EXPECT_INVARIANTS_HOLD();

    // A stored 0 is the order's own: no discount, whatever a row says.
    exec("update wxsj set YHJE=0 where ID=?", {form.order_id});
    // A stored 0 loads as 0 even though the audit's rows hold 20.
    EXPECT_EQ(reloaded(form).field("YH"), QStringLiteral("0"));
}

// Fees by subject (9997_08 on, warranty 保内, brand 海鸥 with its own subject):
// 上门费 30 + 保内维修费 20 = 检查费 50, one part of 25.50, charge 75.50,
// nothing settled now.
class MultiFeeAudit : public AuditOrder {
protected:
    RepairOrderForm multi_fee_order()
    {
        // The MultiFeeAudit class comment names 9997_08 as the switch for fees by subject; it is
        // turned on for this order.
        exec("update sysinfo set SZ='真' where BH='9997_08'");
        const QString part = add_part(QStringLiteral("A1"), QStringLiteral("10"), QStringLiteral("15"));
        RepairOrderForm form = parts_form();
        finish(form, QStringLiteral("2026-03-06 16:00"));
        form.set_field("BX", QStringLiteral("保内"));
        form.set_field("PPID", QStringLiteral("7"));
        form.set_field("DQPP", QStringLiteral("海鸥"));
        // The fees 30 + 20 make the inspection fee 50, and the one part at 25.50 brings the charge
        // to 75.50. BCJS is left unset, so the whole charge stays open after the audit.
        form.fee_rows = {{kSubjectA, QStringLiteral("上门费"), QStringLiteral("30")},
                         {kSubjectB, QStringLiteral("保内维修费"), QStringLiteral("20")}};
        form.parts = {part_row(part, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("25.50"))};
        form.set_field("JCF", QStringLiteral("50"));
        form.set_field("HJJE", QStringLiteral("75.50"));
        EXPECT_TRUE(save_repair_order(form));
        reopen(form);
        return form;
    }
    // The order's ledger rows, without their IDs.
    QStringList ledger_rows(const RepairOrderForm& form)
    {
        // Rows are joined with '|' in the column order of the select. ZHID sorts as text, so 39
        // falls after 228 in the expected lists.
        return query_rows(QStringLiteral("select KID,ZHID,DWID,YGID,KFID,RQ,BZ,JE from djfygl where DJID=?"
                                         " order by KID,ZHID,JE"),
                          {form.order_id});
    }
};

TEST_F(MultiFeeAudit, cancel_audit_and_re_audit_keep_the_fee_rows_and_the_charge)
{
    RepairOrderForm form = multi_fee_order();
    const QStringList after_save = ledger_rows(form);
    // The save writes only the two fee rows, carrying the brand's 7 as DWID and the operator's
    // date.
    EXPECT_EQ(after_save, (QStringList{QStringLiteral("1|501|7|2|1|2026-03-06||30"),
                                       QStringLiteral("1|502|7|2|1|2026-03-06||20")}));
    EXPECT_INVARIANTS_HOLD();

    ASSERT_TRUE(audit_repair_order(form).done);
    reopen(form);
    const QStringList after_audit = ledger_rows(form);
    // Repair revenue 75.50, cost and stock value 15, the open 75.50 on '19'.
    EXPECT_EQ(after_audit, (QStringList{QStringLiteral("1|19|1|2|1|2026-03-06||75.5"),
                                        QStringLiteral("1|212|1|2|1|2026-03-06||75.5"),
                                        QStringLiteral("1|228|1|2|1|2026-03-06||15"),
                                        QStringLiteral("1|39|1|2|1|2026-03-06||-15"),
                                        QStringLiteral("1|501|7|2|1|2026-03-06||30"),
                                        QStringLiteral("1|502|7|2|1|2026-03-06||20")}));
    EXPECT_DOUBLE_EQ(number("select YE from khsj where ID=?", {kPartner}), 75.5);
    EXPECT_INVARIANTS_HOLD();

    // Re-audit: the same rows again, the balance moved once.
    prompts->accept();
    ASSERT_TRUE(audit_repair_order(form).done);
    reopen(form);
    EXPECT_EQ(ledger_rows(form), after_audit);
    EXPECT_DOUBLE_EQ(number("select YE from khsj where ID=?", {kPartner}), 75.5);

    // Cancel-audit: back to the rows of the save.
    prompts->accept();
    ASSERT_TRUE(unaudit_repair_order(form).done);
    // Cancel-audit removes only the audit's rows; the save's fee rows stay exactly as they were.
    EXPECT_EQ(ledger_rows(form), after_save);
    EXPECT_DOUBLE_EQ(number("select YE from khsj where ID=?", {kPartner}), 0);
    EXPECT_INVARIANTS_HOLD();

    // The form reloads the order with its fees and charge as stored.
    RepairOrderForm loaded;
    ASSERT_EQ(load_stored_order(form.kind, form.order_id, loaded), OrderLoad::Loaded);
    loaded.line_fields = form.line_fields;
    // The reloaded fee amounts come back as two-decimal text, and the charge and inspection fee
    // equal what was saved.
    show_stored_fee_rows(loaded);
    EXPECT_EQ(text_to_number(loaded.field("HJJE")), 75.5);
    EXPECT_EQ(text_to_number(loaded.field("JCF")), 50);
    ASSERT_EQ(loaded.fee_rows.size(), 2);
    EXPECT_EQ(loaded.fee_rows[0].amount, QStringLiteral("30.00"));
    EXPECT_EQ(loaded.fee_rows[1].amount, QStringLiteral("20.00"));

    // Saved unchanged and audited again: the same charge and postings.
    ASSERT_TRUE(save_repair_order(loaded));
    EXPECT_EQ(number("select HJJE from wxsj where ID=?", {form.order_id}), 75.5);
    EXPECT_EQ(ledger_rows(form), after_save);
    // The mode and audit state are set by hand so that the loaded form is audited as a stored
    // order in its current state.
    loaded.mode = QStringLiteral("修改");
    loaded.audit_state = value("select SH from wxsj where ID=?", {form.order_id});
    prompts->shown.clear();
    ASSERT_TRUE(audit_repair_order(loaded).done) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(ledger_rows(form), after_audit);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(MultiFeeAudit, the_checker_holds_an_unaudited_order_to_the_fee_rows_of_its_save)
{
    RepairOrderForm form = multi_fee_order();
    EXPECT_INVARIANTS_HOLD();
    const QString id = form.order_id;
    // Each case breaks the order's rows, expects exactly one problem naming the order, then mends
    // and expects the checker to pass again.
    const auto broken = [&](const QString& breaking, const QString& mending, const QString& problem) {
        exec(breaking, {id});
        EXPECT_EQ(check_posting_invariants(), QStringList{problem.arg(id)}) << breaking.toStdString();
        exec(mending, {id});
        EXPECT_INVARIANTS_HOLD();
    };
    // The rows a cancel-audit used to take: the order still says 检查费 50.
    broken(QStringLiteral("update djfygl set DJID=DJID || '-moved' where DJID=?"),
           QStringLiteral("update djfygl set DJID=?1 where DJID=?1 || '-moved'"),
           QStringLiteral("repair order ID=%1: fee rows total 0, its inspection fee is 50"));
    broken(QStringLiteral("update djfygl set JE=25 where DJID=? and ZHID='502'"),
           QStringLiteral("update djfygl set JE=20 where DJID=? and ZHID='502'"),
           QStringLiteral("repair order ID=%1: fee rows total 55, its inspection fee is 50"));
    // A row an audit posted, left on an order that is not audited.
    broken(QStringLiteral("insert into djfygl (DJID, KID, ZHID, DWID, JE) values (?, '1', '212', '1', 75.5)"),
           QStringLiteral("delete from djfygl where DJID=? and ZHID='212'"),
           QStringLiteral("repair order ID=%1: not audited but has 1 ledger rows besides its fee rows"));

    // Audited, the order's rows are the audit's business; the switch off, an
    // order without fee rows is no multi-fee order. (The rows written above
    // moved the order's stamp: the form reads it again.)
    reopen(form);
    ASSERT_TRUE(audit_repair_order(form).done);
    EXPECT_INVARIANTS_HOLD();
    exec("update sysinfo set SZ='假' where BH='9997_08'");
    // This order matches the multi-fee one in warranty and brand, with an inspection fee of 40 and
    // no fee rows; with the switch off, the checker accepts it.
    exec("insert into wxsj (KID, SH, BX, PPID, JCF) values ('1', '2', '保内', '7', 40)");
    EXPECT_INVARIANTS_HOLD();
}
