/*
 * Exercises the part record functions against the fixture database: part_category_key, save_part
 * with its checks, its duplicate-number offer and its rollback, and the search condition builders,
 * whose SQL fragments run through names_for. Each save test starts from a_part, changes only what
 * the case needs, then checks the pjsj rows, the pjsj counter and the prompts the fixture records.
 * save_part takes the id by reference. An empty id means insert, and the id is then filled with
 * the new row's ID. A set id means an edit of that row.
 */
#include "stock/part_records.h"
#include "stock_fixture.h"

namespace {

using PartRecordsTest = StockTest;

// Builds a record that save_part accepts: a number, a name and one category key. Every amount is
// left empty, which the blank-name case shows is allowed.
PartRecord a_part(const QString& number, const QString& name)
{
    PartRecord p;
    p.number = number;
    p.name = name;
    // A category list is a run of keys, each closed by '#'. Code "3", padded to eight characters,
    // gives "00000003".
    p.categories = QStringLiteral("00000003#");
    return p;
}

TEST_F(PartRecordsTest, category_keys_are_the_last_eight_characters)
{
    // Codes shorter than eight characters are padded on the left with '0', so "-1" gives
    // "000000-1". Longer codes keep only their last eight, so "123456789" loses its leading 1.
    const std::pair<const char*, const char*> cases[] = {
        {"37", "00000037"}, {"-1", "000000-1"}, {"123456789", "23456789"}, {"1", "00000001"}};
    for (const auto& [code, key] : cases)
        EXPECT_EQ(part_category_key(QLatin1String(code)), QLatin1String(key)) << code;
}

TEST_F(PartRecordsTest, new_parts_store_every_column_and_raise_the_counter_once_proposed_or_typed)
{
    const int before = counter("pjsj").toInt();
    // The name mixes a quote, a percent sign, an underscore and an emoji outside the BMP, to show
    // that each is stored unchanged.
    PartRecord p = a_part(QStringLiteral("PJ00001"), QStringLiteral("压缩机'A' 100%_😀"));
    p.code = QStringLiteral("C-1");
    p.brand_id = QStringLiteral("-1");
    p.category_id = QStringLiteral("-1");
    p.unit = QStringLiteral("台");
    // Blanks around an amount are dropped before storing: " 12.5 " comes back as 12.5.
    p.purchase_price = QStringLiteral(" 12.5 ");
    // A large negative amount inside the limit is accepted. The bad-input cases refuse 1000000000
    // as too large.
    p.retail_price = QStringLiteral("-999999999.99");
    p.remark = QString(5000, QChar(0x6587));  // 10 kB of stored text
    p.part_class = QStringLiteral("空调配件");
    p.categories = QStringLiteral("00000012#00000037#");
    QString id;
    ASSERT_TRUE(save_part(p, id));
    EXPECT_EQ(counter("pjsj").toInt(), before + 1);
    // In SQLite, || with a NULL yields NULL. If the whole joined string matches, then no column
    // was stored as NULL, including the empty WXJ at the end. XS holds "假" for a part that is not
    // stopped.
    EXPECT_EQ(field("select BH||'|'||MC||'|'||PJCB||'|'||PPID||'|'||JLDW||'|'||JHJ||'|'||XSJ||'|'||LBBM||'|'||PJFL||'|'"
                    "||XS||'|'||WXJ from pjsj where ID=?",
                    {id}),
              QStringLiteral("PJ00001|压缩机'A' 100%_😀|C-1|-1|台|12.5|-999999999.99|00000012#00000037#|空调配件|假|"));
    // The long remark is compared on its own, character for character.
    EXPECT_EQ(field("select BZ from pjsj where ID=?", {id}), p.remark);

    // A number of the operator's own raises the counter just the same.
    PartRecord typed = a_part(QStringLiteral("自编-7"), QStringLiteral("遥控器"));
    QString typed_id;
    ASSERT_TRUE(save_part(typed, typed_id));
    EXPECT_EQ(counter("pjsj").toInt(), before + 2);
    EXPECT_NE(typed_id, id);

    // An edit changes the row and leaves the counter.
    typed.name = QStringLiteral("遥控器（新）");
    typed.stopped = true;
    // Because the id is set, save_part updates that row and leaves the id as it was.
    QString same = typed_id;
    ASSERT_TRUE(save_part(typed, same));
    EXPECT_EQ(same, typed_id);
    // XS turns to "真" once stopped is set.
    EXPECT_EQ(field("select MC||XS from pjsj where ID=?", {typed_id}), QStringLiteral("遥控器（新）真"));
    EXPECT_EQ(counter("pjsj").toInt(), before + 2);
    // The edit changed the row in place, so only the two inserted rows exist.
    EXPECT_EQ(field("select count(*) from pjsj"), QStringLiteral("2"));
    // None of the successful saves shows a prompt.
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(PartRecordsTest, bad_input_gets_its_message_and_writes_nothing)
{
    struct Case {
        const char* what;
        std::function<void(PartRecord&)> change;
        QString message;
    };
    // Ten thousand digits still read as a number, so they fail as too large rather than as not a
    // number.
    const QString huge = QString(10240, QLatin1Char('9'));
    // Each case changes one field of an otherwise valid record. The message names the amount's
    // label and says whether the value is not a number or is too large. "nan", "-inf", a quote and
    // a trailing emoji all count as not a number.
    const Case cases[] = {
        {"empty name", [](PartRecord& p) { p.name.clear(); }, QStringLiteral("请输入配件名称!")},
        {"no category", [](PartRecord& p) { p.categories.clear(); }, QStringLiteral("请选择配件类别!")},
        {"letters", [](PartRecord& p) { p.purchase_price = QStringLiteral("abc"); }, QStringLiteral("金额输入有误：采 购 价（不是数字）")},
        {"quote", [](PartRecord& p) { p.repair_price = QStringLiteral("1'2"); }, QStringLiteral("金额输入有误：维 修 价（不是数字）")},
        {"beyond the limit", [](PartRecord& p) { p.retail_price = QStringLiteral("1000000000"); },
         QStringLiteral("金额输入有误：零 售 价（数值过大）")},
        {"10 kB of digits", [huge](PartRecord& p) { p.maximum = huge; }, QStringLiteral("金额输入有误：最大存量（数值过大）")},
        {"emoji", [](PartRecord& p) { p.minimum = QStringLiteral("5😀"); }, QStringLiteral("金额输入有误：最小存量（不是数字）")},
        {"not a number", [](PartRecord& p) { p.minimum = QStringLiteral("nan"); }, QStringLiteral("金额输入有误：最小存量（不是数字）")},
        {"infinite", [](PartRecord& p) { p.minimum = QStringLiteral("-inf"); }, QStringLiteral("金额输入有误：最小存量（不是数字）")},
    };
    // Read before the loop, so the check after it covers all nine refused saves.
    const QString before = counter("pjsj");
    for (const Case& c : cases) {
        PartRecord p = a_part(QStringLiteral("X1"), QStringLiteral("皮带"));
        c.change(p);
        QString id;
        EXPECT_FALSE(save_part(p, id)) << c.what;
        EXPECT_EQ(prompts->last_text(), c.message) << c.what;
        // A refused insert leaves the caller's id empty.
        EXPECT_TRUE(id.isEmpty());
    }
    // The checks refuse before any write: there is no row, and the counter text is unchanged.
    EXPECT_EQ(field("select count(*) from pjsj"), QStringLiteral("0"));
    EXPECT_EQ(counter("pjsj"), before);

    // A name of blanks is a name; an amount may stay empty.
    PartRecord blanks = a_part(QStringLiteral("X2"), QStringLiteral("  "));
    QString id;
    EXPECT_TRUE(save_part(blanks, id));
}

TEST_F(PartRecordsTest, a_duplicate_number_is_refused_and_the_automatic_number_offered)
{
    // add_part(name, categories, stopped, number) puts a row holding PJ00001 in the way.
    add_part(QStringLiteral("旧件"), QStringLiteral("00000003#"), false, QStringLiteral("PJ00001"));
    PartRecord p = a_part(QStringLiteral("PJ00001"), QStringLiteral("新件"));
    QString id;
    // Declining the offer leaves the typed number in the record.
    prompts->reject();
    EXPECT_FALSE(save_part(p, id));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("编号不能重复，请重新输入唯一的编号！\r\n\r\n是否使用系统自动编号功能？"));
    EXPECT_EQ(p.number, QStringLiteral("PJ00001"));

    // Accepting the offer puts a free number in the record, but the save still returns false, so
    // the operator sees the number before saving again.
    prompts->accept();
    EXPECT_FALSE(save_part(p, id));  // the save stops; the record now holds a free number
    EXPECT_NE(p.number, QStringLiteral("PJ00001"));
    EXPECT_FALSE(p.number.isEmpty());
    EXPECT_EQ(field("select count(*) from pjsj"), QStringLiteral("1"));
    // Read after the refused attempts, so only the next successful insert is measured.
    const QString before_save = counter("pjsj");
    ASSERT_TRUE(save_part(p, id));
    EXPECT_EQ(counter("pjsj").toInt(), before_save.toInt() + 1);
    EXPECT_EQ(field("select BH from pjsj where ID=?", {id}), p.number);

    // PJ00001 is taken, so the number offered is the next one.
    EXPECT_EQ(p.number, QStringLiteral("PJ00002"));

    // A part keeps its own number when edited.
    EXPECT_TRUE(save_part(p, id));
    EXPECT_EQ(counter("pjsj").toInt(), before_save.toInt() + 1);
}

TEST_F(PartRecordsTest, a_statement_failing_midway_leaves_the_database_as_before)
{
    const QString existing = add_part(QStringLiteral("旧件"), QStringLiteral("00000003#"), false, QStringLiteral("A"));
    const QString before = counter("pjsj");
    // make_fail adds a trigger named fail_<table>_<operation>; the catalogue test drops
    // fail_pjsj_delete by that name. Here the trigger makes the klb update fail.
    make_fail(QStringLiteral("klb"), QStringLiteral("update"));
    PartRecord p = a_part(QStringLiteral("B"), QStringLiteral("新件"));
    QString id;
    EXPECT_FALSE(save_part(p, id));
    EXPECT_TRUE(id.isEmpty());
    // The whole save is undone. The message names the failing table in brackets, no pjsj row is
    // added, the counter is unchanged and no transaction is left open.
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("[klb]"))) << prompts->last_text().toStdString();
    EXPECT_EQ(field("select count(*) from pjsj"), QStringLiteral("1"));
    EXPECT_EQ(counter("pjsj"), before);
    EXPECT_FALSE(g_database.in_transaction());

    // On an edit, a failing pjsj update leaves the stored name as it was.
    make_fail(QStringLiteral("pjsj"), QStringLiteral("update"));
    PartRecord edit = a_part(QStringLiteral("A"), QStringLiteral("改名"));
    QString same = existing;
    EXPECT_FALSE(save_part(edit, same));
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据更新出错啦！")));
    EXPECT_EQ(field("select MC from pjsj where ID=?", {existing}), QStringLiteral("旧件"));
    EXPECT_FALSE(g_database.in_transaction());
}

QStringList names_for(StockTest& t, const QString& condition)
{
    // The query sets no order, so the names are sorted before they are compared.
    QStringList names = t.column(QStringLiteral("select MC from pjsj where ") + condition);
    names.sort();
    return names;
}

class PartSearchTest : public StockTest {
protected:
    void SetUp() override
    {
        // There are six parts whose names hold characters that a LIKE pattern or a quoted SQL
        // string treats specially. x_y sits in categories 4 and 3, 100 sits in 13, and the last
        // part is stopped.
        StockTest::SetUp();
        add_part(QStringLiteral("a'b"), QStringLiteral("00000003#"));
        add_part(QStringLiteral("100%"), QStringLiteral("00000003#"));
        add_part(QStringLiteral("x_y"), QStringLiteral("00000004#00000003#"));
        add_part(QStringLiteral("xay"), QStringLiteral("00000004#"));
        add_part(QStringLiteral("100"), QStringLiteral("00000013#"));
        add_part(QStringLiteral("停'用"), QStringLiteral("00000003#"), true);
    }
};

TEST_F(PartSearchTest, texts_holding_quote_percent_or_underscore_find_exactly_the_rows_that_contain_them)
{
    // Each text must match literally: "_" and "%" act as no wildcard, so "x_" finds x_y but not
    // xay. The stopped 停'用 is left out even though it holds a quote.
    const std::pair<const char*, QStringList> cases[] = {
        {"'", {QStringLiteral("a'b")}},
        {"%", {QStringLiteral("100%")}},
        {"_", {QStringLiteral("x_y")}},
        {"x_", {QStringLiteral("x_y")}},
        {"\\", {}},
        {"'; delete from pjsj; --", {}},
    };
    for (const auto& [text, expected] : cases) {
        const QString t = QString::fromUtf8(text);
        EXPECT_EQ(names_for(*this, quick_search_condition(t)), expected) << text;
        // Category -1 with the within-category flag set still searches every category.
        EXPECT_EQ(names_for(*this, keyword_search_condition(t, QStringLiteral("-1"), true, false)), expected) << text;
    }
    // The injected text was used only as a search value, so all six rows remain.
    EXPECT_EQ(field("select count(*) from pjsj"), QStringLiteral("6"));
}

TEST_F(PartSearchTest, stopped_parts_show_only_under_the_root_and_in_a_keyword_search_that_asks)
{
    // The quick search never shows a stopped part.
    EXPECT_EQ(names_for(*this, quick_search_condition(QStringLiteral("用"))), QStringList{});
    // In keyword_search_condition, the fourth argument adds stopped parts and the third limits the
    // search to the given category.
    EXPECT_EQ(names_for(*this, keyword_search_condition(QStringLiteral("用"), QString(), false, false)), QStringList{});
    EXPECT_EQ(names_for(*this, keyword_search_condition(QStringLiteral("用"), QString(), false, true)),
              QStringList{QStringLiteral("停'用")});

    // Categories: a part of two categories is listed under both; 13 is not 3.
    EXPECT_EQ(names_for(*this, category_parts_condition(QStringLiteral("3"))),
              (QStringList{QStringLiteral("100%"), QStringLiteral("a'b"), QStringLiteral("x_y")}));
    EXPECT_EQ(names_for(*this, category_parts_condition(QStringLiteral("4"))),
              (QStringList{QStringLiteral("x_y"), QStringLiteral("xay")}));
    // The root gives an empty condition rather than a category filter.
    EXPECT_EQ(category_parts_condition(QStringLiteral("-1")), QString());

    // Within the category only when asked and a category is current.
    EXPECT_EQ(names_for(*this, keyword_search_condition(QStringLiteral("x"), QStringLiteral("4"), true, false)),
              (QStringList{QStringLiteral("x_y"), QStringLiteral("xay")}));
    // Within category 3, "100" matches only 100%. The part named 100 is in 13, and keys match as
    // whole eight-character keys.
    EXPECT_EQ(names_for(*this, keyword_search_condition(QStringLiteral("100"), QStringLiteral("3"), true, false)),
              QStringList{QStringLiteral("100%")});
    // With the box unchecked, the same search spans every category.
    EXPECT_EQ(names_for(*this, keyword_search_condition(QStringLiteral("100"), QStringLiteral("3"), false, false)),
              (QStringList{QStringLiteral("100"), QStringLiteral("100%")}));
}

} // namespace
