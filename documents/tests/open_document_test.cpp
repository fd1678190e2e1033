/*
 * Tests that open_document turns a "document ID|kind" handover into one recorded window, with its
 * name, mode, tag and IDs set by the kind's family, and that party_table_for_kind picks a party
 * table from a kind's category. The WindowRecorder built in SetUp captures each opened window, and
 * prompts records each message shown.
 */
#include "app_frame/document_kind.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/test_support.h"
#include "app_frame/tests/support/window_recorder.h"
#include "documents/open_document.h"
#include "storage/database.h"

namespace {

class OpenDocumentTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        recorder = std::make_unique<WindowRecorder>(WindowRecorder::dispatcher_windows());
        // Rights are cleared so that a right set by one test cannot leak into the next; a test
        // that needs one assigns it before calling open_document.
        g_operator_rights.clear();
    }
    void TearDown() override
    {
        recorder.reset();
        KorvelTest::TearDown();
    }
    std::unique_ptr<WindowRecorder> recorder;
};

TEST_F(OpenDocumentTest, stored_document_opens_in_its_family_window_for_editing)
{
    g_operator_rights = QStringLiteral("#9132=1#");
    open_document(QStringLiteral("15|2"));
    ASSERT_EQ(recorder->opened.size(), 1u);
    const OpenedWindow& w = recorder->opened.front();
    EXPECT_EQ(w.name, QStringLiteral("StockDocumentWindow"));
    EXPECT_EQ(w.mode, WindowMode::Modal);
    EXPECT_EQ(w.tag, QStringLiteral("修改"));
    // The handover "15|2" is split at '|' into the document ID and the kind, and both reach the
    // window unchanged.
    EXPECT_EQ(w.document_id, QStringLiteral("15"));
    EXPECT_EQ(w.document_kind, QStringLiteral("2"));

    // Kind 4 (receipt, 4101) goes to its own window and globals.
    open_document(QStringLiteral("9|4"));
    ASSERT_EQ(recorder->opened.size(), 2u);
    EXPECT_EQ(recorder->opened[1].name, QStringLiteral("ReceiptPaymentWindow"));
    EXPECT_EQ(g_receipt_payment_doc_id, QStringLiteral("9"));
    EXPECT_EQ(g_receipt_payment_doc_kind, QStringLiteral("4"));
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(OpenDocumentTest, switched_off_kind_still_opens)
{
    // Setting kind 1's enable flag to false in its stored settings text shows that open_document
    // does not check that flag.
    ASSERT_TRUE(g_database.execute(
        QStringLiteral("update klb set SHWL = replace(SHWL, '{启用单据:真}', '{启用单据:假}') where ID = 1")));
    open_document(QStringLiteral("3|1"));
    ASSERT_EQ(recorder->opened.size(), 1u);
    EXPECT_EQ(recorder->opened.front().name, QStringLiteral("RepairOrderWindow"));
}

TEST_F(OpenDocumentTest, refused_right_and_unusable_handovers_open_nothing)
{
    g_operator_rights = QStringLiteral("#9132=0#");
    open_document(QStringLiteral("15|2"));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("您无权操作此模块！")});

    g_operator_rights.clear();
    prompts->shown.clear();
    g_stock_doc_id = QStringLiteral("old");
    // The stale value shows that an empty ID still clears the stock document global, even though
    // nothing opens.
    open_document(QStringLiteral("|2"));  // empty document ID
    EXPECT_EQ(g_stock_doc_id, QString());
    open_document(QStringLiteral("15"));      // no "|"
    open_document(QStringLiteral("15|39"));   // salary sheet: family 6
    open_document(QStringLiteral("15|999"));  // no such kind
    EXPECT_TRUE(recorder->opened.empty());
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(OpenDocumentTest, party_table_follows_the_second_digit_of_the_category)
{
    const std::pair<const char*, const char*> cases[] = {
        {"2304", "ygsj"}, {"2309", "ygsj"}, {"2205", "dqpp"}, {"2506", "kfsj"},
        {"1100", "khsj"}, {"2101", "khsj"}, {"5401", ""},     {"", ""}, {"2", ""},
    };
    for (const auto& [category, table] : cases) {
        DocumentKind kind;
        // Only slot 9, the category, is filled. For example, "2304" has second digit 3 and gives
        // ygsj, "2205" gives dqpp, and both "5401" (digit 4) and "2" (no second digit) give an
        // empty table.
        kind[9] = QString::fromLatin1(category);
        EXPECT_EQ(party_table_for_kind(kind), QString::fromLatin1(table)) << category;
    }
}

} // namespace
