/*
 * Tests the notice marquee and the query behind it. load_notice_texts returns, newest first, the
 * notices whose recipient list holds the operator id as a whole word and whose read marks do not
 * name that id. When nothing matches or the query fails, it returns only the default banner.
 * NoticeTest empties the shared g_notice_queue before and after each test so queued texts cannot
 * leak between tests. The marquee tests stop its timer and call scroll_notice_marquee by hand,
 * checking the label's position and the interval each tick sets.
 */
#include "app_frame/notice_marquee.h"
#include "app_frame/session.h"
#include "storage/database.h"
#include "support/test_support.h"

#include <QLabel>

namespace {

class NoticeTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        g_notice_queue.clear();
    }
    void TearDown() override
    {
        g_notice_queue.clear();
        KorvelTest::TearDown();
    }
    // MC holds the text, SYGID the space-separated recipient ids and YDBZ the read marks, each an
    // id followed by -@. YGID is fixed to '1'.
    void add_notice(const QString& text, const QString& recipients, const QString& read_marks = QString())
    {
        ASSERT_TRUE(g_database.execute(QStringLiteral("insert into xx (MC, YGID, SYGID, YDBZ) values (?, '1', ?, ?)"),
                                       {text, recipients, read_marks}))
            << g_database.last_error().toStdString();
    }
    const QString banner = QString::fromUtf16(kDefaultNoticeBanner);
};

TEST_F(NoticeTest, notices_addressed_and_unread_come_newest_first)
{
    add_notice(QStringLiteral("一号"), QStringLiteral("1 12 7"));
    add_notice(QStringLiteral("只给112"), QStringLiteral("112"));
    add_notice(QStringLiteral("已读"), QStringLiteral("12"), QStringLiteral("5-@12-@"));
    add_notice(QStringLiteral("112已读"), QStringLiteral("12"), QStringLiteral("112-@"));
    add_notice(QStringLiteral("给2"), QStringLiteral("2 3"), QStringLiteral("12-@"));
    add_notice(QStringLiteral("二号"), QStringLiteral("12"));

    // For operator 12, 一号 and 二号 list 12 among their recipients, and 112已读 carries only 112's
    // mark. 只给112 is addressed to 112 alone, and 已读 carries 12-@, so neither is listed.
    EXPECT_EQ(load_notice_texts(QStringLiteral("12")),
              (QStringList{QStringLiteral("二号"), QStringLiteral("112已读"), QStringLiteral("一号")}));
    // The read mark of 12 is not the mark of 2.
    EXPECT_EQ(load_notice_texts(QStringLiteral("2")), QStringList{QStringLiteral("给2")});
    // Nothing is addressed to 99, so only the banner comes back, and no prompt is shown.
    EXPECT_EQ(load_notice_texts(QStringLiteral("99")), QStringList{banner});
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(NoticeTest, read_marks_count_whole_operator_ids)
{
    EXPECT_TRUE(notice_read_by(QStringLiteral("12-@"), QStringLiteral("12")));
    EXPECT_TRUE(notice_read_by(QStringLiteral("3-@ 12-@"), QStringLiteral("12")));
    EXPECT_TRUE(notice_read_by(QStringLiteral("112-@12-@"), QStringLiteral("12")));
    EXPECT_FALSE(notice_read_by(QStringLiteral("112-@"), QStringLiteral("12")));
    EXPECT_FALSE(notice_read_by(QStringLiteral("12-@"), QStringLiteral("2")));
    EXPECT_FALSE(notice_read_by(QString(), QStringLiteral("12")));
    EXPECT_TRUE(notice_addressed_to(QStringLiteral("1 12 7"), QStringLiteral("12")));
    EXPECT_FALSE(notice_addressed_to(QStringLiteral("112"), QStringLiteral("12")));
}

TEST_F(NoticeTest, failed_query_shows_the_error_box_and_runs_the_banner)
{
    // Without the table the select fails; that must give exactly one prompt with the detail text
    // and still return the banner.
    ASSERT_TRUE(g_database.execute(QStringLiteral("drop table xx")));
    EXPECT_EQ(load_notice_texts(QStringLiteral("1")), QStringList{banner});
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("详细提示")));
}

TEST_F(NoticeTest, marquee_rises_holds_and_takes_the_next_notice)
{
    g_operator_id = QStringLiteral("12");
    add_notice(QStringLiteral("旧通知"), QStringLiteral("12"));
    add_notice(QStringLiteral("新通知"), QStringLiteral("12"));

    NoticeMarquee marquee;
    marquee.resize(300, 20);
    // Stopping the timer leaves the explicit scroll_notice_marquee calls as the only thing that
    // moves the label.
    marquee.timer()->stop();
    QLabel* label = marquee.label();
    EXPECT_EQ(label->text(), banner);

    // Runs ticks until the label's text changes; returns the ticks taken.
    auto run_until_new_text = [&] {
        const QString before = label->text();
        int ticks = 0;
        // The 200-tick cap stops a marquee whose text never changes from hanging the test.
        while (label->text() == before && ticks < 200) {
            marquee.scroll_notice_marquee();
            ++ticks;
        }
        return ticks;
    };
    run_until_new_text();
    EXPECT_EQ(label->text(), QStringLiteral("新通知"));
    EXPECT_EQ(label->y(), 20);  // just below the frame
    EXPECT_EQ(marquee.timer()->interval(), 20);

    // It rises to top 3, holds there four seconds, then goes on.
    while (label->y() != 3)
        marquee.scroll_notice_marquee();
    // One tick past top 3 moves the label to 2 and switches the timer to the 4000 ms hold.
    marquee.scroll_notice_marquee();
    EXPECT_EQ(marquee.timer()->interval(), 4000);
    EXPECT_EQ(label->y(), 2);

    run_until_new_text();
    EXPECT_EQ(label->text(), QStringLiteral("旧通知"));
    // The queue is empty again: the next text comes from a new reload.
    run_until_new_text();
    EXPECT_EQ(label->text(), QStringLiteral("新通知"));
}

TEST_F(NoticeTest, pointer_on_the_text_stops_it_until_it_leaves)
{
    NoticeMarquee marquee;
    // Hovering stops the timer, and leaving restarts it with a 100 ms interval.
    marquee.pause_marquee_on_hover(true);
    EXPECT_FALSE(marquee.timer()->isActive());
    marquee.pause_marquee_on_hover(false);
    EXPECT_TRUE(marquee.timer()->isActive());
    EXPECT_EQ(marquee.timer()->interval(), 100);
}

} // namespace
