/*
 * Tests how an order's money fields are worked out. The multi-fee state adds subject amounts into
 * the inspection fee, while the single-charge path leaves what remains of the charge as the
 * inspection fee. The file also covers the repairmen's commission taken from a scheme of formula
 * lines, and the settlement parties offered on saving. The tests write the switches they need into
 * sysinfo themselves, and money_form adds two fee subjects for the multi-fee state to fill.
 * OrderCommission adds a scheme and two employees, and builds each line as six conditions followed
 * by its terms.
 */
#include "repair_fixture.h"

#include "app_frame/session.h"
#include "repair_intake/repair_fees.h"
#include "repair_intake/repair_order_save.h"
#include "staff/commission_evaluation.h"

#include <QDate>

class OrderFees : public RepairTest {
protected:
    // Deletes the key first so it holds a single row, then stores 真 or 假 as its value.
    static void set_switch(const QString& key, bool on)
    {
        exec("delete from sysinfo where BH=?", {key});
        exec("insert into sysinfo (BH, MC, SZ) values (?, '', ?)", {key, on ? QStringLiteral("真") : QStringLiteral("假")});
    }
    RepairOrderForm money_form() const
    {
        RepairOrderForm form = new_form();
        // The subject amounts start empty; apply_warranty_choice and total_fee_rows fill them.
        form.fee_rows = {{kSubjectA, QStringLiteral("上门费"), {}}, {kSubjectB, QStringLiteral("保内维修费"), {}}};
        return form;
    }
};

TEST_F(OrderFees, multi_fee_state_adds_the_subject_amounts_into_the_charge)
{
    set_switch(QStringLiteral("9997_08"), true);
    RepairOrderForm form = money_form();
    form.set_field("BX", QStringLiteral("保内"));
    form.set_field("PPID", QStringLiteral("7"));
    form.set_field("CLF", QStringLiteral("15.50"));
    form.set_field("QTF", QStringLiteral("10.00"));
    // The 9997_08 switch on, 保内 and a brand in PPID together put the form in the multi-fee state.
    ASSERT_TRUE(apply_warranty_choice(form, true));
    EXPECT_TRUE(is_multi_fee_state(form));
    form.fee_rows[0].amount = QStringLiteral("30");
    form.fee_rows[1].amount = QStringLiteral("20");
    // The subjects, 30 + 20, make the inspection fee 50.00, and the charge is 50 + 15.50 + 10.00 =
    // 75.50; BCJS is expected to equal the charge.
    total_fee_rows(form, true);
    EXPECT_EQ(form.field("JCF"), QStringLiteral("50.00"));
    EXPECT_EQ(form.field("HJJE"), QStringLiteral("75.50"));
    EXPECT_EQ(form.field("BCJS"), QStringLiteral("75.50"));

    // Back to 过保: amounts and the inspection fee emptied, the charge stays and
    // the inspection fee is what remains of it.
    form.set_field("BX", QStringLiteral("过保"));
    // 75.50 − 15.50 − 10.00 gives the 50.00 expected.
    ASSERT_TRUE(apply_warranty_choice(form, false));
    EXPECT_FALSE(is_multi_fee_state(form));
    EXPECT_EQ(form.fee_rows[0].amount, QString());
    EXPECT_EQ(form.field("JCF"), QStringLiteral("50.00"));
    EXPECT_EQ(form.field("HJJE"), QStringLiteral("75.50"));
}

TEST_F(OrderFees, a_saved_order_shows_its_subject_postings_in_the_multi_fee_state)
{
    set_switch(QStringLiteral("9997_08"), true);
    // Two postings for order 40, one on each subject; entering the multi-fee state on a saved
    // order loads them into the rows as money text, 30 + 12.50 = 42.50, and with no other fees the
    // charge is that same 42.50.
    exec("insert into djfygl (DJID, KID, ZHID, JE) values ('40', '1', ?, 30), ('40', '1', ?, 12.5)",
         {kSubjectA, kSubjectB});
    RepairOrderForm form = money_form();
    form.order_id = QStringLiteral("40");
    form.set_field("BX", QStringLiteral("保内"));
    form.set_field("PPID", QStringLiteral("7"));
    ASSERT_TRUE(apply_warranty_choice(form, false));
    EXPECT_EQ(form.fee_rows[1].amount, QStringLiteral("12.50"));
    EXPECT_EQ(form.field("JCF"), QStringLiteral("42.50"));
    EXPECT_EQ(form.field("HJJE"), QStringLiteral("42.50"));
}

TEST_F(OrderFees, single_charge_leaves_the_remainder_as_inspection_fee_never_below_zero)
{
    RepairOrderForm form = money_form();
    // In each case the inspection fee is charge − material − other, floored at 0: 100 − 30 =
    // 70.00, 120 − 30 = 90.00, 20 − 30 − 5 is negative so 0.00, and an empty charge counts as 0.
    struct Case {
        const char* charge;
        const char* material;
        const char* other;
        const char* inspection;
    };
    // A charge below the fees (or none typed yet) leaves no inspection fee,
    // never a negative one.
    for (const Case& c : {Case{"100", "30", "0", "70.00"}, Case{"120", "30", "0", "90.00"},
                          Case{"20", "30", "5", "0.00"}, Case{"", "0", "15", "0.00"}, Case{"", "", "", "0.00"}}) {
        form.set_field("HJJE", QString::fromUtf8(c.charge));
        form.set_field("CLF", QString::fromUtf8(c.material));
        form.set_field("QTF", QString::fromUtf8(c.other));
        recalc_order_fees(form, false);
        EXPECT_EQ(form.field("JCF"), QString::fromUtf8(c.inspection)) << c.charge;
    }
    // The other fees, 5.5 + 4.5, put 10.00 into QTF, which leaves 100 − 30 − 10 = 60.00 as the
    // inspection fee while BCJS stays the charge text 100.
    form.other_fees = {{QStringLiteral("运费"), QStringLiteral("5.5")}, {QStringLiteral("包装"), QStringLiteral("4.5")}};
    form.set_field("HJJE", QStringLiteral("100"));
    form.set_field("CLF", QStringLiteral("30"));
    total_other_fees(form, true);
    EXPECT_EQ(form.field("QTF"), QStringLiteral("10.00"));
    EXPECT_EQ(form.field("JCF"), QStringLiteral("60.00"));
    EXPECT_EQ(form.field("BCJS"), QStringLiteral("100"));
}

TEST_F(OrderFees, in_warranty_without_a_brand_is_refused_only_in_the_multi_fee_setting)
{
    RepairOrderForm form = money_form();
    form.set_field("BX", QStringLiteral("保内"));
    form.set_field("HJJE", QStringLiteral("80"));
    // With the switch off, 保内 is accepted without a brand, and the single-charge path gives 80.00.
    set_switch(QStringLiteral("9997_08"), false);
    EXPECT_TRUE(apply_warranty_choice(form, false));
    EXPECT_EQ(form.field("BX"), QStringLiteral("保内"));
    EXPECT_FALSE(is_multi_fee_state(form));
    EXPECT_EQ(form.field("JCF"), QStringLiteral("80.00"));

    set_switch(QStringLiteral("9997_08"), true);
    // A marker value showing that a refused choice, which prompts and empties BX, leaves the
    // inspection fee untouched.
    form.set_field("JCF", QStringLiteral("kept"));
    EXPECT_FALSE(apply_warranty_choice(form, false));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("多费用状态下，厂家品牌没有选择不能设置为保内状态！"));
    EXPECT_EQ(form.field("BX"), QString());
    EXPECT_EQ(form.field("JCF"), QStringLiteral("kept"));
}

// --- commission of the repairmen

class OrderCommission : public OrderFees {
protected:
    // Scheme 100 goes to employee 2, while employee 3 (赵六) has none; add_line ties lines to the
    // scheme through BH = 100, and the four 9996 switches start off.
    void SetUp() override
    {
        OrderFees::SetUp();
        exec("insert into tcgs (ID, BH, MC) values (100, '0', '维修提成')");
        exec("update ygsj set TCID='100' where ID=2");
        exec("insert into ygsj (ID, MC, TCID) values (3, '赵六', '')");
        for (const char* key : {"9996_01", "9996_02", "9996_03", "9996_04"})
            set_switch(QLatin1String(key), false);
    }
    void add_line(const QString& formula)
    {
        exec("insert into tcgs (BH, MC, GSMX) values ('100', '', ?)", {formula});
    }
    // The conditions are the warranty, three unused items, the number of repairmen and the role
    // 维修员, followed by the terms.
    static QString line(const QString& warranty, const QString& helpers, const QString& terms)
    {
        return QLatin1Char('<') + warranty + QStringLiteral("><不用此项目><不用此项目><不用此项目><") + helpers
               + QStringLiteral("><维修员>") + terms;
    }
};

TEST_F(OrderCommission, the_first_matching_line_of_the_scheme_is_evaluated)
{
    const QString part = add_part(QStringLiteral("A1"), QStringLiteral("5"), QStringLiteral("30"));
    // Another order of employee 2, completed in February, supplies the month total that the 维修定额
    // terms are compared against.
    exec("insert into wxsj (KID, WGRQ, HJJE, WXYID) values ('1', '2026-02-28 23:00', 3000, '2 ')");
    const QString other_order = QString::number(g_database.last_insert_id());
    const QString shared = QStringLiteral("<收用户费>×10%+<检查费>×5%");

    struct Case {
        const char* what;
        QStringList lines;
        std::function<void(RepairOrderForm&)> order;
        QString expected;
    };
    const auto nothing = [](RepairOrderForm&) {};
    // 10% of the charge 200 plus 5% of the inspection fee 60 gives 20 + 3 = 23.00, and a 直提金额 term
    // replaces the sum with its fixed 50. A 维修定额 equal to the 3000 month total, or 5000 above it,
    // yields 0.00 even before a fixed amount, and the figure 1500.25 listed twice brings back 10%
    // of 200. The term ×10 without its % pays 1% of 200 = 2.00.
    const Case cases[] = {
        {"10% of 200 and 5% of 60", {line(QStringLiteral("保内"), QStringLiteral("1"), shared)}, nothing,
         QStringLiteral("23.00")},
        {"fixed amount ends it", {line(QStringLiteral("保内"), QStringLiteral("1"), shared + QStringLiteral("+<直提金额>×50"))},
         nothing, QStringLiteral("50.00")},
        {"threshold equal to the month total",
         {line(QStringLiteral("保内"), QStringLiteral("1"), QStringLiteral("<维修定额>×3000+<收用户费>×10%"))}, nothing,
         QStringLiteral("0.00")},
        {"threshold below the month total",
         {line(QStringLiteral("保内"), QStringLiteral("1"), QStringLiteral("<维修定额>×3000+<收用户费>×10%"))},
         [&](RepairOrderForm&) { exec("update wxsj set HJJE=1500.25, WXYID='2 2 ' where ID=?", {other_order}); },
         QStringLiteral("20.00")},
        {"threshold failing before a fixed amount",
         {line(QStringLiteral("保内"), QStringLiteral("1"), QStringLiteral("<维修定额>×5000+<直提金额>×50"))}, nothing,
         QStringLiteral("0.00")},
        {"part profit counts pending rows",
         {line(QStringLiteral("保内"), QStringLiteral("1"), QStringLiteral("<配件利润>×100%"))},
         [&](RepairOrderForm& f) {
             f.parts = {part_row(part, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("50"), QStringLiteral("待用")),
                        part_row(QStringLiteral("999"), QStringLiteral("X"), QStringLiteral("1"), QStringLiteral("80"))};
         },
         QStringLiteral("40.00")},
        {"percentage without its sign loses its last character, as every reader reads it",
         {line(QStringLiteral("保内"), QStringLiteral("1"), QStringLiteral("<收用户费>×10"))}, nothing,
         QStringLiteral("2.00")},
        {"two repairmen do not match a line for one",
         {line(QStringLiteral("保内"), QStringLiteral("1"), shared)},
         [](RepairOrderForm& f) { f.staff.append({QStringLiteral("3"), QStringLiteral("赵六"), {}, {}}); },
         QStringLiteral("0.00")},
        {"only the first matching line counts",
         {line(QStringLiteral("过保"), QStringLiteral("1"), QStringLiteral("<直提金额>×7")),
          line(QStringLiteral("保内"), QStringLiteral("1"), QStringLiteral("<直提金额>×9"))},
         nothing, QStringLiteral("7.00")},
        {"a line without terms never matches",
         {line(QStringLiteral("保内"), QStringLiteral("1"), QString()),
          line(QStringLiteral("保内"), QStringLiteral("1"), QStringLiteral("<直提金额>×9"))},
         nothing, QStringLiteral("9.00")},
        {"warranty switch on: 不用此项目 serves an order without warranty",
         {line(QStringLiteral("保内"), QStringLiteral("1"), QStringLiteral("<直提金额>×7")),
          line(QStringLiteral("不用此项目"), QStringLiteral("1"), QStringLiteral("<直提金额>×9"))},
         [](RepairOrderForm& f) {
             // With 9996_01 on, the warranty condition is compared, so an empty BX skips the 保内
             // line and takes the 不用此项目 one (9.00) while BX 保内 does not match 不用此项目 (0.00). With
             // the switch off, a 过保 line still matches, so the first line listed wins (7.00).
             set_switch(QStringLiteral("9996_01"), true);
             f.set_field("BX", QString());
         },
         QStringLiteral("9.00")},
        {"warranty switch on: 不用此项目 does not serve 保内",
         {line(QStringLiteral("不用此项目"), QStringLiteral("1"), QStringLiteral("<直提金额>×9"))},
         [](RepairOrderForm& f) {
             set_switch(QStringLiteral("9996_01"), true);
             f.set_field("BX", QStringLiteral("保内"));
         },
         QStringLiteral("0.00")},
    };
    for (const Case& c : cases) {
        // Cases change the scheme lines, the other order and the warranty switch, so each case
        // first puts all three back.
        exec("delete from tcgs where BH='100'");
        exec("update wxsj set HJJE=3000, WXYID='2 ' where ID=?", {other_order});
        set_switch(QStringLiteral("9996_01"), false);
        for (const QString& l : c.lines)
            add_line(l);
        // The business date is a day count from 1899-12-30, here 2026-02-03, so the other order,
        // completed on 2026-02-28, falls in the same month.
        g_business_date = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2026, 2, 3)));
        RepairOrderForm form = new_form();
        form.set_field("KFID", kWarehouse);
        form.set_field("HJJE", QStringLiteral("200"));
        form.set_field("JCF", QStringLiteral("60"));
        form.set_field("ZDSX", QStringLiteral("真"));
        // ZDSX 真 makes the commission automatic, so the typed value is replaced, while the other
        // commission 1 must come through unchanged.
        form.staff = {{kRepairman, QStringLiteral("李四"), QStringLiteral("typed"), QStringLiteral("1")}};
        c.order(form);
        recalc_order_commission(form);
        EXPECT_EQ(form.staff[0].commission, c.expected) << c.what;
        EXPECT_EQ(form.staff[0].other_commission, QStringLiteral("1")) << c.what;
    }
}

TEST_F(OrderCommission, a_warranty_order_charged_nothing_gives_its_repairman_no_negative_commission)
{
    // The charge 0 against 90 of parts claimed from the maker: 检查费 stays at
    // 0, never 0 - 90, and the 检查费 term earns nothing (once -9.00).
    add_line(line(QStringLiteral("保内"), QStringLiteral("1"), QStringLiteral("<检查费>×10%+<材料费>×0%")));
    RepairOrderForm form = new_form();
    form.set_field("BX", QStringLiteral("保内"));
    form.set_field("ZDSX", QStringLiteral("真"));
    form.staff = {{kRepairman, QStringLiteral("李四"), QString(), {}}};
    form.set_field("HJJE", QStringLiteral("0"));
    form.set_field("CLF", QStringLiteral("90"));
    recalc_order_fees(form, false);
    EXPECT_EQ(form.field("JCF"), QStringLiteral("0.00"));
    EXPECT_EQ(form.staff[0].commission, QStringLiteral("0.00"));
    // A charge above the parts still earns its share.
    form.set_field("HJJE", QStringLiteral("150"));
    // A charge of 150 gives an inspection fee of 150 − 90 = 60, and 10% of that is 6.00.
    recalc_order_fees(form, false);
    EXPECT_EQ(form.staff[0].commission, QStringLiteral("6.00"));
}

TEST_F(OrderCommission, fees_recalculation_refreshes_commissions_only_while_automatic)
{
    add_line(line(QStringLiteral("保内"), QStringLiteral("2"), QStringLiteral("<收用户费>×10%")));
    RepairOrderForm form = new_form();
    form.staff = {{kRepairman, QStringLiteral("李四"), QStringLiteral("5"), {}},
                  {QStringLiteral("3"), QStringLiteral("赵六"), QStringLiteral("6"), {}}};
    form.set_field("HJJE", QStringLiteral("300"));
    form.set_field("ZDSX", QStringLiteral("假"));
    // With ZDSX 假 the commission stays as typed (5); switched to 真 it becomes 10% of 300 = 30.00.
    recalc_order_fees(form, false);
    EXPECT_EQ(form.staff[0].commission, QStringLiteral("5"));
    form.set_field("ZDSX", QStringLiteral("真"));
    recalc_order_fees(form, false);
    EXPECT_EQ(form.staff[0].commission, QStringLiteral("30.00"));
    EXPECT_EQ(form.staff[1].commission, QStringLiteral("0.00"));  // no scheme
    // Switches 9996_01 to 04 off give <空> for the first four conditions, and 2 is the number of
    // repairmen on the form.
    EXPECT_EQ(commission_condition_key(form), QStringLiteral("<空><空><空><空><2><维修员>"));
}

// The save works the fees out from the order's rows; the commissions it stores
// are those of the fees it stores: 20 % of an inspection fee of 300 once the
// other fee of 50 is gone, not of the 250 the form last worked out.
TEST_F(OrderCommission, the_save_stores_the_commission_of_the_fees_it_saves)
{
    add_line(line(QStringLiteral("保内"), QStringLiteral("1"), QStringLiteral("<检查费>×20%")));
    RepairOrderForm form = new_form();
    form.set_field("HJJE", QStringLiteral("300"));
    form.set_field("ZDSX", QStringLiteral("真"));
    form.staff = {{kRepairman, QStringLiteral("李四"), {}, {}}};
    form.other_fees = {{QStringLiteral("运费"), QStringLiteral("50")}};
    // On the form: 300 − 50 = 250 inspection fee, and 20% of that is 50.00.
    total_other_fees(form, false);
    EXPECT_EQ(form.field("JCF"), QStringLiteral("250.00"));
    EXPECT_EQ(form.staff[0].commission, QStringLiteral("50.00"));

    form.other_fees.clear();  // the row deleted, the save left to work the fees out
    ASSERT_TRUE(save_repair_order(form));
    // The save stores an inspection fee of 300 and a commission of 60 in wxyg, and writes the 60
    // back to the form.
    EXPECT_EQ(number("select JCF from wxsj where ID=?", {form.order_id}), 300);
    EXPECT_EQ(number("select WXYTC from wxyg where DJID=? and YGID=?", {form.order_id, kRepairman}), 60);
    EXPECT_EQ(form.staff[0].commission, QStringLiteral("60.00"));
}

// A stored term without its "%" (older or imported lines) is read alike by the
// order and by the payroll's counter-staff commission: the last character cut,
// so "×20" is 2 % of the inspection fee in both.
TEST_F(OrderCommission, a_term_without_its_percent_sign_gives_the_order_and_the_payroll_one_amount)
{
    add_line(line(QStringLiteral("保内"), QStringLiteral("1"), QStringLiteral("<检查费>×20")));
    add_line(QStringLiteral("<不用此项目><不用此项目><不用此项目><不用此项目><1><受理员_维修><检查费>×20"));
    RepairOrderForm form = new_form();
    form.set_field("HJJE", QStringLiteral("300"));
    form.set_field("ZDSX", QStringLiteral("真"));
    form.staff = {{kRepairman, QStringLiteral("李四"), {}, {}}};
    ASSERT_TRUE(save_repair_order(form));
    const double order_commission = number("select WXYTC from wxyg where DJID=?", {form.order_id});
    // ×20 is read as 2% of 300 = 6, and the payroll's evaluation of the 受理员_维修 line must give the
    // same figure.
    EXPECT_DOUBLE_EQ(order_commission, 6);
    const QString counter =
        evaluate_receptionist_commission(kRepairman, QStringLiteral("RQ"), QStringLiteral("2026"), QStringLiteral("3"));
    EXPECT_DOUBLE_EQ(text_to_number(counter), order_commission);
}

TEST_F(OrderFees, settlement_parties_offer_manufacturer_and_customer_once)
{
    exec("insert into khsj (ID, BH, MC) values (30, 'K30', '王小明')");
    RepairOrderForm form = new_form();
    form.set_field("BX", QStringLiteral("保内"));
    form.set_field("DQPP", QStringLiteral("海鸥"));  // made by partner 1
    form.customer_id = QStringLiteral("30");
    // In warranty with a customer id, the maker of the brand (华联电器) is offered first and customer
    // 30 second.
    QList<SettlementParty> parties = settlement_parties_to_offer(form, {});
    ASSERT_EQ(parties.size(), 2);
    EXPECT_EQ(parties[0].name, QStringLiteral("华联电器"));
    EXPECT_EQ(parties[1].id, QStringLiteral("30"));
    // Parties already chosen are not offered again; 30.0 counts as customer 30, so ids are
    // compared as numbers.
    EXPECT_TRUE(settlement_parties_to_offer(form, {QStringLiteral("1"), QStringLiteral("30.0")}).isEmpty());
    // The customer is the manufacturer: offered once; out of warranty no manufacturer.
    form.customer_id = kPartner;
    EXPECT_EQ(settlement_parties_to_offer(form, {}).size(), 1);
    form.set_field("BX", QStringLiteral("过保"));
    form.customer_id.clear();
    // A customer still to be registered by the save is offered by his name.
    parties = settlement_parties_to_offer(form, {});
    ASSERT_EQ(parties.size(), 1);
    // Without a customer id, the typed name is offered under the kOrderCustomerParty id; an empty
    // name offers nobody.
    EXPECT_EQ(parties[0].id, kOrderCustomerParty);
    EXPECT_EQ(parties[0].name, QStringLiteral("王小明"));
    EXPECT_TRUE(settlement_parties_to_offer(form, {kOrderCustomerParty}).isEmpty());
    form.set_field("KHXM", QString());
    EXPECT_TRUE(settlement_parties_to_offer(form, {}).isEmpty());

    // The settle-in-full habit starts false and keeps the value it is set to.
    EXPECT_FALSE(settle_in_full_habit());
    set_settle_in_full_habit(true);
    EXPECT_TRUE(settle_in_full_habit());
}
