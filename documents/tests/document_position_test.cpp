/*
 * Tests neighbour_document and DocumentPlace::step against a wxsj table where kind 2 holds IDs 1,
 * 3, 5 and 8, interleaved with kind 3. A step moves to the next smaller or larger ID of the same
 * kind. An empty ID stands for a new document placed after the largest ID. A step off either end
 * returns false, keeps the place and shows a prompt. Other cases check that a step runs one
 * limited, non-counting, indexed statement, and that a query error keeps the place.
 */
#include "app_frame/tests/support/test_support.h"
#include "documents/document_position.h"
#include "storage/database.h"
#include "query_plans.h"

#include <tuple>

namespace {

class DocumentPositionTest : public KorvelTest {
protected:
    // Runs after the base SetUp, so each test starts from the same six rows, and a failed insert
    // aborts the test.
    void SetUp() override
    {
        KorvelTest::SetUp();
        // Kind 2 holds 1, 3, 5, 8; kind 3 holds 2 and 7 in between.
        for (const auto& [id, kind] : {std::pair{1, "2"}, {2, "3"}, {3, "2"}, {5, "2"}, {7, "3"}, {8, "2"}})
            ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (ID, BH, KID) values (?, 'X', ?)"),
                                           {id, QLatin1String(kind)}));
    }
};

TEST_F(DocumentPositionTest, neighbours_are_the_next_smaller_and_larger_id_of_the_kind)
{
    struct Case {
        const char* document;
        DocumentStep step;
        const char* neighbour;
    };
    // An empty neighbour means none exists. From an empty document, Previous gives 8 and Next
    // gives nothing. ID 6 has no row, yet Previous still finds 5, so the lookup compares IDs
    // rather than locating the shown row first.
    const Case cases[] = {
        {"3", DocumentStep::Previous, "1"}, {"3", DocumentStep::Next, "5"}, {"5", DocumentStep::Next, "8"},
        {"1", DocumentStep::Previous, ""},  {"8", DocumentStep::Next, ""},  {"", DocumentStep::Previous, "8"},
        {"", DocumentStep::Next, ""},       {"6", DocumentStep::Previous, "5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(neighbour_document(QStringLiteral("2"), QLatin1String(c.document), c.step),
                  QLatin1String(c.neighbour))
            << c.document << (c.step == DocumentStep::Next ? " next" : " previous");
}

TEST_F(DocumentPositionTest, a_window_steps_through_its_kind_and_stops_at_the_ends)
{
    DocumentPlace place{QStringLiteral("2"), QString()};  // a new document
    // Stepping back from a new document lands on the kind's largest ID.
    ASSERT_TRUE(place.step(DocumentStep::Previous));
    EXPECT_EQ(place.document_id, QStringLiteral("8"));

    // A document deleted meanwhile is passed over; kind 3's 7 and 2 are too.
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from wxsj where ID=3")));
    ASSERT_TRUE(place.step(DocumentStep::Previous));
    EXPECT_EQ(place.document_id, QStringLiteral("5"));
    ASSERT_TRUE(place.step(DocumentStep::Previous));
    EXPECT_EQ(place.document_id, QStringLiteral("1"));
    // Successful steps show no prompt.
    EXPECT_TRUE(prompts->shown.empty());

    // At the kind's smallest ID a further step fails, shows one prompt and leaves the place on 1.
    EXPECT_FALSE(place.step(DocumentStep::Previous));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("无记录了！")});
    EXPECT_EQ(place.document_id, QStringLiteral("1"));

    // The shown document itself deleted: the step goes on from its ID.
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from wxsj where ID=1")));
    ASSERT_TRUE(place.step(DocumentStep::Next));
    EXPECT_EQ(place.document_id, QStringLiteral("5"));
    ASSERT_TRUE(place.step(DocumentStep::Next));
    EXPECT_EQ(place.document_id, QStringLiteral("8"));
    EXPECT_FALSE(place.step(DocumentStep::Next));
    EXPECT_EQ(place.document_id, QStringLiteral("8"));
    // Prompts accumulate over the test, so hitting the other end adds a second identical entry.
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("无记录了！"), QStringLiteral("无记录了！")}));
}

TEST_F(DocumentPositionTest, a_step_reads_the_neighbour_by_id_and_counts_nothing)
{
    // Many documents of the kind before the shown one: a step that counted them
    // would read every one.
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "with recursive n(i) as (select 100 union all select i + 1 from n where i < 5099) "
        "insert into wxsj (ID, BH, KID) select i, 'X', '2' from n")));
    // Each tuple gives the start, the step and the expected target. An empty target means the step
    // fails and the place stays at its start, as the check below shows. Previous from 100 must
    // skip the bulk rows and reach 8.
    for (const auto& [from, step, to] : {std::tuple{"5099", DocumentStep::Previous, "5098"},
                                          {"5099", DocumentStep::Next, ""}, {"", DocumentStep::Previous, "5099"},
                                          {"100", DocumentStep::Previous, "8"}}) {
        DocumentPlace place{QStringLiteral("2"), QLatin1String(from)};
        const QList<QByteArray> statements = statements_run([&] { place.step(step); });
        EXPECT_EQ(place.document_id, QLatin1String(*to ? to : from)) << from;
        // Each measurement builds a fresh place at the same start, because step moves the place it
        // is called on.
        const QStringList plans = query_plans([&] {
            DocumentPlace again{QStringLiteral("2"), QLatin1String(from)};
            again.step(step);
        });
        ASSERT_EQ(statements.size(), 1) << from;
        EXPECT_FALSE(statements.front().contains("count(")) << statements.front().constData();
        EXPECT_TRUE(statements.front().contains("limit 1")) << statements.front().constData();
        // The kind's index, or the one of kind, ID and state the repair list pages by.
        for (const QString& plan : plans)
            EXPECT_TRUE(plan.startsWith(QLatin1String("SEARCH wxsj USING COVERING INDEX wxsj_KID (KID=? AND rowid"))
                        || plan.startsWith(QLatin1String("SEARCH wxsj USING COVERING INDEX wxsj_KID_ID_HHZT_BH_HFJG (KID=? AND ID")))
                << plan.toStdString();
        // With 5000 kind-2 rows (100 to 5099), staying under 200 statement steps shows the
        // neighbour is reached through the index rather than by scanning.
        EXPECT_LT(statement_steps([&] {
                      DocumentPlace again{QStringLiteral("2"), QLatin1String(from)};
                      again.step(step);
                  }),
                  200)
            << from;
    }
    // The failed steps from 5099 each left a prompt, and those prompts are discarded here.
    prompts->shown.clear();
}

TEST_F(DocumentPositionTest, a_failed_query_shows_the_error_and_keeps_the_place)
{
    // Renaming the table makes the step's query fail while the place's fields stay untouched.
    ASSERT_TRUE(g_database.execute(QStringLiteral("alter table wxsj rename to wxsj_gone")));
    DocumentPlace place{QStringLiteral("2"), QStringLiteral("5")};
    EXPECT_FALSE(place.step(DocumentStep::Next));
    EXPECT_EQ(place.document_id, QStringLiteral("5"));
    // The failure shows exactly one prompt, and that prompt carries the query-error text.
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据查询出错啦！"))) << prompts->last_text().toStdString();
}

} // namespace
