/*
 * Tests the text codecs that pack an order's staff, parameters, other fees and used parts into
 * stored strings, the totals worked out from them, and the date helpers used on order lines. Most
 * cases encode, check the exact stored text, then decode it again and compare; the date cases run
 * under the RepairTest fixture.
 */
#include "repair_fixture.h"

#include "app_frame/session.h"

#include <QDate>

// --- stored lists of an order

TEST(OrderCodecs, staff_lists_end_every_entry_with_a_blank_and_read_back_row_by_row)
{
    // The first name holds an ASCII blank and the second a full-width one, and both are dropped on
    // encoding; an empty commission still gets its trailing blank, which gives 23.00 followed by
    // two blanks.
    const QList<OrderStaffRow> staff{{QStringLiteral("12"), QStringLiteral("李 四"), QStringLiteral("23.00"), {}},
                                     {QStringLiteral("15"), QStringLiteral("王　五"), {}, QStringLiteral("5")}};
    const StaffLists lists = encode_staff_lists(staff);
    EXPECT_EQ(lists.ids, QStringLiteral("12 15 "));
    EXPECT_EQ(lists.names, QStringLiteral("李四 王五 "));
    EXPECT_EQ(lists.commissions, QStringLiteral("23.00  "));
    EXPECT_EQ(lists.other_commissions, QStringLiteral(" 5 "));

    // Decoding splits the lists position by position, so row 1 takes the second id, name and other
    // commission.
    const QList<OrderStaffRow> back = decode_staff_lists(lists);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[1].staff_id, QStringLiteral("15"));
    EXPECT_EQ(back[1].name, QStringLiteral("王五"));
    EXPECT_EQ(back[1].other_commission, QStringLiteral("5"));
    // Empty lists decode to no rows, and no rows encode to empty text rather than a lone blank.
    EXPECT_TRUE(decode_staff_lists({}).isEmpty());
    EXPECT_EQ(encode_staff_lists({}).ids, QString());
}

TEST(OrderCodecs, parameters_pair_items_and_contents)
{
    const QList<QPair<QString, QString>> pairs{{QStringLiteral("功率"), QStringLiteral("1.5匹")},
                                               {QStringLiteral("电压"), QString()}};
    EXPECT_EQ(encode_parameters(pairs), QStringLiteral("功率|1.5匹|电压|"));
    EXPECT_EQ(decode_parameters(QStringLiteral("功率|1.5匹|电压|")),
              (QList<QPair<QString, QString>>{{QStringLiteral("功率"), QStringLiteral("1.5匹")},
                                              {QStringLiteral("电压"), QString()}}));
    EXPECT_EQ(decode_parameters(QStringLiteral("a|1|b")).size(), 2);  // odd count: last without content
    EXPECT_TRUE(decode_parameters(QString()).isEmpty());
}

TEST(OrderCodecs, other_fees_take_the_amount_after_the_last_dash)
{
    struct Case {
        QString text;
        QString name;
        QString amount;
    };
    // A doubled dash keeps the minus with the amount (退款--5 gives -5), dashes earlier in the name
    // stay part of the name, and text with no dash is all name with an empty amount.
    const Case cases[] = {
        {QStringLiteral("运费-12.50 "), QStringLiteral("运费"), QStringLiteral("12.50")},
        {QStringLiteral("上-门-费-30 "), QStringLiteral("上-门-费"), QStringLiteral("30")},
        {QStringLiteral("退款--5 "), QStringLiteral("退款"), QStringLiteral("-5")},
        {QStringLiteral("无金额 "), QStringLiteral("无金额"), QString()},
    };
    for (const Case& c : cases) {
        const QList<OrderOtherFee> fees = decode_other_fees(c.text);
        ASSERT_EQ(fees.size(), 1) << c.text.toStdString();
        EXPECT_EQ(fees[0].name, c.name);
        EXPECT_EQ(fees[0].amount, c.amount);
    }
    // Encoding drops the blank inside a name and writes each fee as name-amount followed by a
    // blank; decoded again, the fees total 30 + (−5) = 25.
    const QList<OrderOtherFee> fees{{QStringLiteral("上 门-费"), QStringLiteral("30")},
                                    {QStringLiteral("退款"), QStringLiteral("-5")}};
    EXPECT_EQ(encode_other_fees(fees), QStringLiteral("上门-费-30 退款--5 "));
    const QList<OrderOtherFee> back = decode_other_fees(encode_other_fees(fees));
    EXPECT_EQ(back[0].name, QStringLiteral("上门-费"));
    EXPECT_EQ(back[1].amount, QStringLiteral("-5"));
    EXPECT_DOUBLE_EQ(other_fee_total(back), 25);
}

TEST(OrderCodecs, used_parts_and_material_count_used_and_confirmed_rows_only)
{
    auto row = [](const QString& part, const QString& state) {
        OrderPartRow r;
        r.part_id = part;
        r.cells = {{QStringLiteral("BH"), QStringLiteral("B") + part},
                   {QStringLiteral("MC"), QStringLiteral("件") + part},
                   {QStringLiteral("SL"), QStringLiteral("2")},
                   {QStringLiteral("DJ"), QStringLiteral("12.5")},
                   {QStringLiteral("ZT"), state}};
        return r;
    };
    // Only rows in state 已用 or 已确认 that carry a part id count, which gives B1 and B3; each row is
    // 2 at 12.5, so the material is 2 × 2 × 12.5 = 50.
    const QList<OrderPartRow> rows{row("1", QStringLiteral("已用")), row("2", QStringLiteral("待用")),
                                   row("3", QStringLiteral("已确认")), row("", QStringLiteral("已用")),
                                   row("5", QStringLiteral("借件"))};
    EXPECT_EQ(encode_used_parts(rows), QStringLiteral("B1:件1 B3:件3 "));
    EXPECT_DOUBLE_EQ(material_total(rows), 50);
}

class OrderDates : public RepairTest {};

TEST_F(OrderDates, line_date_cancel_date_and_date_validity)
{
    // A real completion time gives its date part; the zero time falls back to the date of the
    // second argument.
    EXPECT_EQ(order_line_date(QStringLiteral("2026-03-07 15:20"), QStringLiteral("2026-03-01 09:00")),
              QStringLiteral("2026-03-07"));
    EXPECT_EQ(order_line_date(QStringLiteral("0000-00-00 00:00"), QStringLiteral("2026-03-01 09:00")),
              QStringLiteral("2026-03-01"));
    // Only the 取消 state gets a cancel date, the expected 2026-03-05; any other state gets empty
    // text.
    EXPECT_EQ(cancel_date_for_state(QStringLiteral("取消")), QStringLiteral("2026-03-05"));
    EXPECT_EQ(cancel_date_for_state(QStringLiteral("在修")), QString());
    // A month, day, hour or minute out of range, the zero date, empty text and a word are all
    // refused, while the leap day 2024-02-29 23:59 passes.
    for (const char* bad : {"2024-13-45 25:61", "0000-00-00 00:00", "", "明天"})
        EXPECT_FALSE(is_valid_date_text(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(is_valid_date_text(QStringLiteral("2024-02-29 23:59")));
}
