/*
 * Tests the commission line format without a database. build_commission_line turns window inputs
 * into text, is_commission_amount checks each amount, and parse_commission_line accepts only lines
 * in the exact layout. read_commission_terms reads stored lines leniently by their leading
 * numbers. evaluate_commission_terms walks the read terms in order and asks a caller-supplied
 * reader for each base amount.
 */
#include "staff/commission_formula.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using T = CommissionToken;

// Builds inputs whose six conditions match kHead, followed by the given role. Each map entry is
// ticked with its amount and stored at the token's integer index in fees.
CommissionInputs inputs(const QString& role, std::map<T, QString> fees)
{
    CommissionInputs in;
    in.conditions = {QStringLiteral("保内"), QStringLiteral("不用此项目"), QStringLiteral("不用此项目"),
                     QStringLiteral("不用此项目"), QStringLiteral("1"), role};
    for (const auto& [token, amount] : fees)
        in.fees[static_cast<int>(token)] = {true, amount};
    return in;
}

// The five condition slots as build_commission_line writes them for inputs(). Every expected line
// is this head, then the role tag, then the terms.
const QString kHead = QStringLiteral("<保内><不用此项目><不用此项目><不用此项目><1>");

TEST(CommissionFormula, window_inputs_build_the_documented_lines)
{
    struct Case {
        std::map<T, QString> fees;
        QString tail;
    };
    // Collected is written without a leading "+", and every other term gets one even when it comes
    // first. Quota and Direct carry no "%". Amounts are trimmed, so " 2.5 " becomes 2.5. A ticked
    // Collected with an empty amount is dropped, which makes Material start with "+".
    const Case cases[] = {
        {{}, QStringLiteral("<维修员>")},  // no fee ticked: the slots alone
        {{{T::Collected, QStringLiteral("10")}, {T::PartProfit, QStringLiteral("30")}},
         QStringLiteral("<维修员><收用户费>×10%+<配件利润>×30%")},
        {{{T::Inspection, QStringLiteral("5")}}, QStringLiteral("<维修员>+<检查费>×5%")},
        {{{T::Collected, QStringLiteral("10")}, {T::Quota, QStringLiteral("20000")}, {T::Direct, QStringLiteral("300")}},
         QStringLiteral("<维修员><收用户费>×10%+<维修定额>×20000+<直提金额>×300")},
        {{{T::Material, QStringLiteral(" 2.5 ")}, {T::Collected, QString()}}, QStringLiteral("<维修员>+<材料费>×2.5%")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(build_commission_line(inputs(QStringLiteral("维修员"), c.fees)), kHead + c.tail) << c.tail.toStdString();

    // A ticked box with an empty amount adds nothing; an unticked box with an amount neither.
    CommissionInputs in = inputs(QStringLiteral("维修员"), {{T::Collected, QString()}});
    // Direct is unticked but has an amount, showing that the tick decides whether a term is
    // written.
    in.fees[static_cast<int>(T::Direct)] = {false, QStringLiteral("50")};
    EXPECT_EQ(build_commission_line(in), kHead + QStringLiteral("<维修员>"));
}

TEST(CommissionFormula, amounts_must_be_plain_numbers)
{
    // Accepted forms: a leading minus, a leading dot, and spaces around the number.
    for (const char* ok : {"10", "2.5", "-3", "0", ".5", " 7 "})
        EXPECT_TRUE(is_commission_amount(QString::fromUtf8(ok))) << ok;
    // Rejected forms: an exponent, a leading "+", a percent sign or unit, full-width digits, a
    // second dot, an inner space, and the empty string.
    for (const char* bad : {"abc", "", "1e3", "+5", "10%", "1.2.3", "１０", "5元", "1 0"})
        EXPECT_FALSE(is_commission_amount(QString::fromUtf8(bad))) << bad;
}

TEST(CommissionFormula, built_lines_parse_into_slots_and_terms)
{
    const QString line = build_commission_line(inputs(
        QStringLiteral("受理员_维修"),
        {{T::Collected, QStringLiteral("5")}, {T::Material, QStringLiteral("2.5")}, {T::Quota, QStringLiteral("20000")}}));
    const std::optional<CommissionLine> parsed = parse_commission_line(line);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->conditions[0], QStringLiteral("保内"));
    EXPECT_EQ(parsed->conditions[4], QStringLiteral("1"));
    EXPECT_EQ(parsed->conditions[5], QStringLiteral("受理员_维修"));
    // Three terms come back in the order written. amount holds the parsed number and amount_text
    // the text as written.
    ASSERT_EQ(parsed->terms.size(), 3);
    EXPECT_EQ(parsed->terms[0].token, T::Collected);
    EXPECT_EQ(parsed->terms[1].token, T::Material);
    EXPECT_DOUBLE_EQ(parsed->terms[1].amount, 2.5);
    EXPECT_EQ(parsed->terms[2].token, T::Quota);
    EXPECT_EQ(parsed->terms[2].amount_text, QStringLiteral("20000"));

    // A line with no terms parses, and so does one whose first term is not Collected and therefore
    // starts with "+".
    EXPECT_TRUE(parse_commission_line(kHead + QStringLiteral("<维修员>")));
    EXPECT_TRUE(parse_commission_line(kHead + QStringLiteral("<维修员>+<检查费>×5%")));
}

TEST(CommissionFormula, lines_out_of_the_layout_do_not_parse)
{
    const char* const tails[] = {
        "<维修员><收用户费>×abc%",           // amount not a number
        "<维修员><收用户费>×10",             // percentage without %
        "<维修员>+<维修定额>×100%",          // quota with %
        "<维修员><检查费>×5%",               // a later term without "+"
        "<维修员>+<收用户费>×5%",            // the first term with "+"
        "<维修员>+<材料费>×1%+<检查费>×1%",  // out of order
        "<维修员>+<检查费>×1%+<检查费>×1%",  // twice
        "<维修员>+<工时费>×1%",              // unknown token
        "<维修员>+",                         // empty term
        "<维修员><收用户费>×5%;drop table tcgs",
        "<老板>",                            // unknown role
    };
    // Every tail is placed after a valid kHead, so only the tail can make the line fail.
    for (const char* tail : tails)
        EXPECT_FALSE(parse_commission_line(kHead + QString::fromUtf8(tail))) << tail;
    EXPECT_FALSE(parse_commission_line(QStringLiteral("<保内><1><维修员>")));                     // three slots
    EXPECT_FALSE(parse_commission_line(QStringLiteral("<保内><><不用此项目><不用此项目><1><维修员>")));  // empty slot
    EXPECT_FALSE(parse_commission_line(
        QStringLiteral("<保内><不用此项目><不用此项目><不用此项目><8><维修员>")));  // more than 7 repairmen
    // An empty string does not parse.
    EXPECT_FALSE(parse_commission_line(QString()));
}

// Stored lines keep the reading they always had, whatever they hold.
TEST(CommissionFormula, stored_lines_read_by_leading_number)
{
    // The lenient reader keeps all five terms even where the strict parser would refuse them.
    // "abc%" reads as 0, "12.5%" as 12.5, and "3000元" as 3000 from its leading digits. Direct
    // keeps "abc" as text.
    const QList<CommissionTerm> terms = read_commission_terms(
        kHead + QStringLiteral("<受理员_维修><收用户费>×abc%+<检查费>×12.5%+<材料费>×7+<维修定额>×3000元+<直提金额>×abc"));
    ASSERT_EQ(terms.size(), 5);
    EXPECT_EQ(terms[0].token, T::Collected);
    EXPECT_DOUBLE_EQ(terms[0].amount, 0);
    EXPECT_DOUBLE_EQ(terms[1].amount, 12.5);
    EXPECT_DOUBLE_EQ(terms[2].amount, 0);  // "7" loses its last character: a percentage ends in "%"
    EXPECT_DOUBLE_EQ(terms[3].amount, 3000);
    EXPECT_EQ(terms[4].token, T::Direct);
    EXPECT_EQ(terms[4].amount_text, QStringLiteral("abc"));
    // A line with only the slots and the role gives no terms.
    EXPECT_TRUE(read_commission_terms(kHead + QStringLiteral("<维修员>")).isEmpty());
}

TEST(CommissionFormula, evaluation_follows_the_terms_in_order)
{
    // Base amounts by token. The reader returns nullopt for any token not in the map, which here
    // means Direct.
    const std::map<T, double> bases{{T::Collected, 25000}, {T::Inspection, 60}, {T::Material, 0}, {T::PartProfit, 100},
                                    {T::Quota, 25000}};
    const auto reader = [&](T t) -> std::optional<double> {
        const auto it = bases.find(t);
        return it == bases.end() ? std::nullopt : std::optional<double>(it->second);
    };
    const auto run = [&](const char* tail) {
        return evaluate_commission_terms(read_commission_terms(kHead + QString::fromUtf8(tail)), reader);
    };
    CommissionOutcome o = run("<维修员><收用户费>×5%+<检查费>×5%+<配件利润>×20%");
    EXPECT_EQ(o.kind, CommissionOutcome::Accumulated);
    // 25000 × 5% + 60 × 5% + 100 × 20% = 1250 + 3 + 20.
    EXPECT_DOUBLE_EQ(o.amount, 1250 + 3 + 20);
    o = run("<维修员><收用户费>×5%+<维修定额>×25000");  // equal to the quota is not above it
    EXPECT_EQ(o.kind, CommissionOutcome::QuotaNotMet);
    // The Quota base 25000 is above 24999.5, so the quota is met. The direct 300 then replaces the
    // sum and is returned as text.
    o = run("<维修员><收用户费>×5%+<维修定额>×24999.5+<直提金额>×300");
    EXPECT_EQ(o.kind, CommissionOutcome::Direct);
    EXPECT_EQ(o.amount_text, QStringLiteral("300"));
    // No quota total (it could not be read): the quota is lifted.
    o = evaluate_commission_terms(read_commission_terms(kHead + QStringLiteral("<维修员><收用户费>×10%+<维修定额>×99999")),
                                  [](T t) -> std::optional<double> {
                                      return t == T::Collected ? std::optional<double>(200) : std::nullopt;
                                  });
    EXPECT_EQ(o.kind, CommissionOutcome::Accumulated);
    EXPECT_DOUBLE_EQ(o.amount, 20);
}

} // namespace
