/*
 * Checks document numbering driven by the klb row of a kind: its BMFS pattern, its NO counter and
 * its RQ date. expand_number_pattern fills date parts from g_business_date and writes the first
 * serial into the bracketed placeholder. next_document_number starts from the larger of the kind's
 * record count and its counter. It then skips serials already ending an existing number and
 * records the last skipped serial in NO. advance_number_counter raises NO, and number_is_duplicate
 * checks a typed number against the kind's records.
 */
#include "app_frame/session.h"
#include "app_frame/tests/support/test_support.h"
#include "documents/numbering.h"
#include "storage/database.h"
#include "query_plans.h"
#include "app_frame/stored_records.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>

namespace {

// Business dates are day counts from 1899-12-30, so 1899-12-31 is 1 and 1900-01-01 is 2.
double day(int y, int m, int d)
{
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(y, m, d)));
}

class NumberingTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        // Only the columns numbering reads, where the shipped database lacks the tables.
        for (const char* sql : {"CREATE TABLE IF NOT EXISTS wxsj (ID INTEGER PRIMARY KEY, BH TEXT, KID TEXT)",
                                "CREATE TABLE IF NOT EXISTS ts (ID INTEGER PRIMARY KEY, BH TEXT, KID TEXT)",
                                "CREATE TABLE IF NOT EXISTS khsj (ID INTEGER PRIMARY KEY, BH TEXT, MC TEXT)"})
            ASSERT_TRUE(g_database.execute(QString::fromLatin1(sql))) << g_database.last_error().toStdString();
        // Every expected number below uses this date unless a case sets its own.
        g_business_date = day(2026, 12, 11);
        // Kind 2 prints with the prefix JH, which set_kind does not write.
        set_kind(QStringLiteral("2"), QStringLiteral("YYYY-MM-DD-[0000]"), QStringLiteral("0"));
    }

    void set_kind(const QString& id, const QString& pattern, const QString& counter)
    {
        ASSERT_TRUE(g_database.execute(QStringLiteral("update klb set BMFS=?, NO=? where ID=?"), {pattern, counter, id}));
    }
    // Returns the new row's ID as text, so tests can pass it as the record's own ID.
    QString add_document(const QString& kind, const QString& number)
    {
        EXPECT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (BH, KID) values (?, ?)"), {number, kind}));
        return QString::number(g_database.last_insert_id());
    }
    QString klb_value(const QString& id, const QString& field)
    {
        return read_field_by_key(QStringLiteral("klb"), field, id);
    }
};

TEST_F(NumberingTest, expand_fills_date_parts_and_first_serial)
{
    struct Case {
        const char* pattern;
        const char* prefix;
        int mode;
        QDate date;
        const char* expected;
    } const cases[] = {
        {"YYYY-MM-DD-[0000]", "JH", 0, {2026, 12, 11}, "JH2026-12-11-0001"},
        {"YYYY-MM-DD/[OOO]", "JH", 0, {2026, 12, 11}, "JH2026-12-11/001"},
        {"YYMD-[0000]", "JH", 0, {2026, 7, 5}, "JH2675-0001"},
        {"YYMD", "", 0, {2026, 7, 5}, "2675"},
        {"YYMMDD", "", 0, {2026, 7, 5}, "260705"},
        {"YY-MM-DD", "", 0, {2026, 7, 5}, "26-07-05"},
        {"yyyymd:[00]", "", 0, {2026, 11, 25}, "20261125:01"},
        {"yyyymmdd-[0000]", "", 1, {2026, 7, 5}, "20260705-[0000]"},
        {"YYYYMMDD", "KH", 0, {2026, 7, 5}, "KH20260705"},
        {"[00000]", "KH", 0, {2026, 7, 5}, "KH00001"},
    };
    for (const Case& c : cases) {
        g_business_date = day(c.date.year(), c.date.month(), c.date.day());
        QString pattern = QString::fromUtf8(c.pattern);
        const QString prefix = QString::fromUtf8(c.prefix);
        const QString number = expand_number_pattern(pattern, prefix, c.mode);
        EXPECT_EQ(number, QString::fromUtf8(c.expected)) << c.pattern;
        // The pattern is passed by reference and is overwritten with the expansion, without the
        // prefix.
        EXPECT_EQ(prefix + pattern, number) << "the pattern receives the expansion";
    }
}

TEST_F(NumberingTest, first_number_of_an_empty_kind)
{
    EXPECT_EQ(next_document_number(QStringLiteral("2")), QStringLiteral("JH2026-12-11-0001"));
    // Computing a number leaves the counter at 0, because no serial was skipped.
    EXPECT_EQ(klb_value(QStringLiteral("2"), QStringLiteral("NO")), QStringLiteral("0"));
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(NumberingTest, start_is_the_larger_of_record_count_and_counter)
{
    for (int i = 1; i <= 5; ++i)
        add_document(QStringLiteral("2"), QStringLiteral("OLD-%1").arg(i));
    add_document(QStringLiteral("3"), QStringLiteral("XS-other"));  // another kind does not count
    set_kind(QStringLiteral("2"), QStringLiteral("YYYY-MM-DD-[0000]"), QStringLiteral("3"));
    // Five records of kind 2 against a counter of 3 give a start of 5, so the serial is 0006. With
    // a counter of 9, the larger value gives 0010.
    EXPECT_EQ(next_document_number(QStringLiteral("2")), QStringLiteral("JH2026-12-11-0006"));
    set_kind(QStringLiteral("2"), QStringLiteral("YYYY-MM-DD-[0000]"), QStringLiteral("9"));
    EXPECT_EQ(next_document_number(QStringLiteral("2")), QStringLiteral("JH2026-12-11-0010"));
    // The counter stays 9, because nothing was skipped.
    EXPECT_EQ(klb_value(QStringLiteral("2"), QStringLiteral("NO")), QStringLiteral("9"));
}

TEST_F(NumberingTest, taken_serial_of_another_date_is_skipped_and_counted)
{
    for (int i = 1; i <= 4; ++i)
        add_document(QStringLiteral("2"), QStringLiteral("OLD-%1").arg(i));
    add_document(QStringLiteral("2"), QStringLiteral("JH2026-12-10-0006"));
    add_document(QStringLiteral("3"), QStringLiteral("XS2026-12-10-0007"));  // another kind's serial is free here
    // Four old numbers plus one taken serial make five records, so the start is serial 0006. That
    // serial already ends a kind-2 number of another date, so 0007 is given. NO records 6 and RQ
    // takes today.
    EXPECT_EQ(next_document_number(QStringLiteral("2")), QStringLiteral("JH2026-12-11-0007"));
    EXPECT_EQ(klb_value(QStringLiteral("2"), QStringLiteral("NO")), QStringLiteral("6"));
    EXPECT_EQ(klb_value(QStringLiteral("2"), QStringLiteral("RQ")), QStringLiteral("2026-12-11"));
}

TEST_F(NumberingTest, a_serial_is_taken_only_by_a_number_ending_with_all_of_it)
{
    // Numbers that share the serial's last four bytes but not the whole serial
    // leave it free; the characters before it do not matter.
    set_kind(QStringLiteral("2"), QStringLiteral("[00000]"), QStringLiteral("20006"));
    add_document(QStringLiteral("2"), QStringLiteral("A-10007"));
    // "A-10007" ends with "0007" but not with "20007", so 20007 stays free and NO is left at
    // 20006.
    EXPECT_EQ(next_document_number(QStringLiteral("2")), QStringLiteral("JH20007"));
    EXPECT_EQ(klb_value(QStringLiteral("2"), QStringLiteral("NO")), QStringLiteral("20006"));
    add_document(QStringLiteral("2"), QStringLiteral("B-120007"));
    add_document(QStringLiteral("2"), QStringLiteral("单20008"));
    // Serials 20007 and 20008 are both taken, so 20009 is given and NO records 20008, the last one
    // skipped.
    EXPECT_EQ(next_document_number(QStringLiteral("2")), QStringLiteral("JH20009"));
    EXPECT_EQ(klb_value(QStringLiteral("2"), QStringLiteral("NO")), QStringLiteral("20008"));

    // The last four bytes "0009" of this number end in a four-byte character:
    // as text it does not end with 0009.
    set_kind(QStringLiteral("2"), QStringLiteral("[0000]"), QStringLiteral("8"));
    add_document(QStringLiteral("2"), QStringLiteral("\u0080009"));
    EXPECT_EQ(next_document_number(QStringLiteral("2")), QStringLiteral("JH0009"));
    add_document(QStringLiteral("2"), QStringLiteral("C0009"));
    // Five records against a counter of 8 start at 0009. "C0009" now takes 0009, so 0010 is given.
    EXPECT_EQ(next_document_number(QStringLiteral("2")), QStringLiteral("JH0010"));
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(NumberingTest, a_serial_is_probed_through_the_index_of_kind_and_number_tail)
{
    for (int i = 1; i <= 5; ++i)
        add_document(QStringLiteral("2"), QStringLiteral("JH2026-12-10-%1").arg(i, 4, 10, QLatin1Char('0')));
    add_document(QStringLiteral("3"), QStringLiteral("XS2026-12-10-0006"));
    const auto plans_of_next_number = [] { return query_plans([] { next_document_number(QStringLiteral("2")); }); };
    const QStringList plans = plans_of_next_number();
    // The serial lookup must use the covering index on kind and number tail, and no plan step may
    // scan a whole table.
    EXPECT_TRUE(plans.contains(QStringLiteral("SEARCH wxsj USING COVERING INDEX wxsj_KID_BH_tail (KID=? AND <expr>=?)")))
        << plans.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(table_scans(plans), QStringList());
    // A serial shorter than the indexed tail reads the kind's numbers only.
    set_kind(QStringLiteral("2"), QStringLiteral("YYYY-[00]"), QStringLiteral("0"));
    EXPECT_EQ(table_scans(plans_of_next_number()), QStringList());
}

TEST_F(NumberingTest, serial_wider_than_placeholder_is_kept_whole)
{
    set_kind(QStringLiteral("2"), QStringLiteral("YYYY-[00]"), QStringLiteral("99"));
    // Serial 100 overflows the two-zero placeholder and is printed in full rather than cut.
    EXPECT_EQ(next_document_number(QStringLiteral("2")), QStringLiteral("JH2026-100"));
}

TEST_F(NumberingTest, pattern_without_counter_gives_prefix_and_date)
{
    set_kind(QStringLiteral("2"), QStringLiteral("YYYYMMDD"), QStringLiteral("0"));
    EXPECT_EQ(next_document_number(QStringLiteral("2")), QStringLiteral("JH20261211"));
}

TEST_F(NumberingTest, master_table_numbers_over_the_whole_table)
{
    for (const char* bh : {"KH00001", "KH00002", "KH00004"})
        ASSERT_TRUE(g_database.execute(QStringLiteral("insert into khsj (BH) values (?)"), {QString::fromLatin1(bh)}));
    // A key that is not an ID is looked up through KMC and numbers across all of khsj. Three rows
    // give a start of 3, so KH00004 is taken and KH00005 is given. NO records 4.
    EXPECT_EQ(next_document_number(QStringLiteral("khsj")), QStringLiteral("KH00005"));
    EXPECT_EQ(read_field_by_key(QStringLiteral("klb"), QStringLiteral("NO"), QStringLiteral("khsj"), QStringLiteral("KMC")),
              QStringLiteral("4"));
}

TEST_F(NumberingTest, unknown_key_gives_empty_number_and_error_box)
{
    EXPECT_TRUE(next_document_number(QStringLiteral("nosuch")).isEmpty());
    // An unknown key raises exactly one query-error box, with an empty table name in the brackets.
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [] 数据查询出错啦！")));
}

TEST_F(NumberingTest, counter_step_advances_by_key)
{
    set_kind(QStringLiteral("2"), QStringLiteral("YYYY-[0000]"), QStringLiteral("5"));
    // The counter steps run inside a transaction. NO goes from 5 to 6 and RQ takes today.
    ASSERT_TRUE(g_database.begin_transaction());
    EXPECT_TRUE(advance_number_counter(QStringLiteral("2")));
    EXPECT_TRUE(advance_number_counter(QStringLiteral("khsj")));
    ASSERT_TRUE(g_database.commit_transaction());
    EXPECT_EQ(klb_value(QStringLiteral("2"), QStringLiteral("NO")), QStringLiteral("6"));
    EXPECT_EQ(klb_value(QStringLiteral("2"), QStringLiteral("RQ")), QStringLiteral("2026-12-11"));
    EXPECT_EQ(read_field_by_key(QStringLiteral("klb"), QStringLiteral("NO"), QStringLiteral("khsj"), QStringLiteral("KMC")),
              QStringLiteral("1"));
    // Stepping kinds 2 and khsj leaves kind 3's counter untouched.
    EXPECT_EQ(klb_value(QStringLiteral("3"), QStringLiteral("NO")), QStringLiteral("0"));
}

class DuplicateNumberTest : public NumberingTest {
protected:
    void SetUp() override
    {
        NumberingTest::SetUp();
        // The line edit is shown and made the active window, so the hasFocus checks after a
        // duplicate can pass.
        box.show();
        QApplication::setActiveWindow(&box);
    }
    QLineEdit box;
};

TEST_F(DuplicateNumberTest, own_number_and_free_numbers_pass)
{
    const QString own = add_document(QStringLiteral("2"), QStringLiteral("JH2026-12-11-0001"));
    add_document(QStringLiteral("3"), QStringLiteral("JH2026-12-11-0002"));
    add_document(QStringLiteral("2"), QStringLiteral("JH'0003"));
    // The record's own number, another kind's number, a free number containing a quote, and text
    // built of quotes and an always-true condition are all expected to pass as not duplicate.
    for (const char* typed : {"JH2026-12-11-0001", "JH2026-12-11-0002", "JH'0004", "x' or '1'='1"}) {
        box.setText(QString::fromUtf8(typed));
        EXPECT_FALSE(number_is_duplicate(QStringLiteral("2"), QStringLiteral("BH"), &box, own)) << typed;
    }
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(DuplicateNumberTest, duplicate_cancelled_keeps_typed_number)
{
    add_document(QStringLiteral("2"), QStringLiteral("JH'0003"));
    box.setText(QStringLiteral("JH'0003"));
    prompts->reject();
    // Cancel still reports a duplicate. It keeps the typed text and returns focus to the box.
    EXPECT_TRUE(number_is_duplicate(QStringLiteral("2"), QStringLiteral("BH"), &box, QString()));
    EXPECT_EQ(prompts->texts(),
              QStringList{QStringLiteral("编号不能重复，请重新输入唯一的编号！\r\n\r\n是否使用系统自动编号功能？")});
    EXPECT_EQ(prompts->shown.back().buttons, QuestionButtons::OkCancel);
    EXPECT_EQ(box.text(), QStringLiteral("JH'0003"));
    EXPECT_TRUE(box.hasFocus());
}

TEST_F(DuplicateNumberTest, duplicate_accepted_takes_generated_number)
{
    const QString first = add_document(QStringLiteral("2"), QStringLiteral("JH2026-12-11-0001"));
    box.setText(QStringLiteral("JH2026-12-11-0001"));
    prompts->accept();
    EXPECT_TRUE(number_is_duplicate(QStringLiteral("2"), QStringLiteral("BH"), &box, QString()));
    // Accepting replaces the text with the kind's next number. One kind-2 record gives serial
    // 0002.
    EXPECT_EQ(box.text(), QStringLiteral("JH2026-12-11-0002"));
    EXPECT_TRUE(box.hasFocus());
    // Another record holding the number is a duplicate on edit too.
    add_document(QStringLiteral("2"), QStringLiteral("JH2026-12-11-0002"));
    prompts->reject();
    // Passing first as the own record does not excuse a number held by a different record.
    EXPECT_TRUE(number_is_duplicate(QStringLiteral("2"), QStringLiteral("BH"), &box, first));
}

} // namespace
