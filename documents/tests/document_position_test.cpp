#include "app_frame/tests/support/test_support.h"
#include "documents/document_position.h"
#include "storage/database.h"
#include "query_plans.h"

namespace {

class DocumentPositionTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        // Kind 2 holds 1, 3, 5, 8; kind 3 holds 2 and 7 in between.
        for (const auto& [id, kind] : {std::pair{1, "2"}, {2, "3"}, {3, "2"}, {5, "2"}, {7, "3"}, {8, "2"}})
            ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (ID, BH, KID) values (?, 'X', ?)"),
                                           {id, QLatin1String(kind)}));
    }
};

TEST_F(DocumentPositionTest, position_counts_the_kinds_documents_with_a_smaller_id)
{
    struct Case {
        const char* document;
        qint64 position;
    };
    const Case cases[] = {{"1", 0}, {"3", 1}, {"5", 2}, {"8", 3}, {"", 4}, {"4", 2}, {"x", 4}};
    for (const Case& c : cases)
        EXPECT_EQ(document_position(QStringLiteral("2"), QLatin1String(c.document)), c.position) << c.document;
    EXPECT_EQ(document_position(QStringLiteral("9"), QString()), 0);
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(DocumentPositionTest, neighbours_are_the_next_smaller_and_larger_id_of_the_kind)
{
    struct Case {
        const char* document;
        DocumentStep step;
        const char* neighbour;
    };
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
    DocumentPlace place{QStringLiteral("2"), QString(), 0};  // a new document
    ASSERT_TRUE(place.locate());
    EXPECT_EQ(place.position, 4);
    ASSERT_TRUE(place.step(DocumentStep::Previous));
    EXPECT_EQ(place.document_id, QStringLiteral("8"));
    EXPECT_EQ(place.position, 3);

    // A document deleted meanwhile moves the later ones up.
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from wxsj where ID=3")));
    ASSERT_TRUE(place.step(DocumentStep::Previous));
    EXPECT_EQ(place.document_id, QStringLiteral("5"));
    EXPECT_EQ(place.position, 1);
    ASSERT_TRUE(place.step(DocumentStep::Previous));
    EXPECT_EQ(place.position, 0);
    EXPECT_TRUE(prompts->shown.empty());

    EXPECT_FALSE(place.step(DocumentStep::Previous));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("无记录了！")});
    EXPECT_EQ(place.document_id, QStringLiteral("1"));
    EXPECT_EQ(place.position, 0);
}

TEST_F(DocumentPositionTest, positions_and_steps_read_the_index_not_the_rows)
{
    const QStringList plans = query_plans([] {
        DocumentPlace place{QStringLiteral("2"), QStringLiteral("5"), 0};
        place.locate();
        place.step(DocumentStep::Next);
        place.step(DocumentStep::Previous);
    });
    EXPECT_EQ(plans.size(), 5);
    // The kind's index, or the one of kind, ID and state the repair list pages by.
    for (const QString& step : plans)
        EXPECT_TRUE(step.startsWith(QLatin1String("SEARCH wxsj USING COVERING INDEX wxsj_KID (KID=? AND rowid"))
                    || step.startsWith(QLatin1String("SEARCH wxsj USING COVERING INDEX wxsj_KID_ID_HHZT_BH (KID=? AND ID")))
            << step.toStdString();
}

TEST_F(DocumentPositionTest, a_failed_query_shows_the_error_and_keeps_the_place)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("alter table wxsj rename to wxsj_gone")));
    DocumentPlace place{QStringLiteral("2"), QStringLiteral("5"), 2};
    EXPECT_EQ(document_position(place.kind_id, place.document_id), -1);
    EXPECT_FALSE(place.step(DocumentStep::Next));
    EXPECT_EQ(place.document_id, QStringLiteral("5"));
    EXPECT_EQ(place.position, 2);
    ASSERT_EQ(prompts->shown.size(), 2u);
    for (const QString& text : prompts->texts())
        EXPECT_TRUE(text.contains(QStringLiteral("数据查询出错啦！"))) << text.toStdString();
}

} // namespace
