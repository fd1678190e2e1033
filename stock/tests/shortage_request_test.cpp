/*
 * Tests the shortage request list: ShortageRequestWindow and query_shortage_lines read wxmx lines
 * of kind kShortage between two dates, optionally for one applicant, one page at a time. The
 * fixture sets the business date and adds a brand, a part P1 of that brand with model DB-20, and
 * two staff rows; add_line files lines for that part. The window counts and reads its page between
 * events, so each check waits in counted until the count label loses its "…". Grid columns 1, 6
 * and 8 show applicant, quantity and line ID. Page rows hold the same values one place earlier, at
 * rows[5] and rows[7].
 */
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/window_recorder.h"
#include "stock/shortage_request_window.h"
#include "stock/shortage_requests.h"
#include "storage/database.h"
#include "storage/sliced_count.h"
#include "stock_fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <memory>

namespace {

// The shipped shortage request kind (business category 2309).
const QString kShortage = QStringLiteral("12");

class ShortageRequestTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        // Fixed so the default date range is the same on every run.
        g_business_date = make_datetime(QDate(2026, 3, 10));
        exec(QStringLiteral("insert into dqpp (BH, MC) values ('B1', '美的')"));
        const QString brand = QString::number(g_database.last_insert_id());
        pump = add_part(QStringLiteral("排水泵"), QString(), false, QStringLiteral("P1"));
        exec(QStringLiteral("update pjsj set PPID=?, XH='DB-20' where ID=?"), {brand, pump});
        wang = insert(QStringLiteral("insert into ygsj (MC, XS) values ('王师傅', '假')"));
        li = insert(QStringLiteral("insert into ygsj (MC, XS) values ('李师傅', '假')"));
    }

    // ASSERT inside a void helper returns only from the helper, so the test goes on.
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(g_database.execute(sql, params)) << g_database.last_error().toStdString();
    }
    // Uses EXPECT because gtest's ASSERT needs a function that returns void.
    QString insert(const QString& sql, const QVariantList& params = {})
    {
        EXPECT_TRUE(g_database.execute(sql, params)) << g_database.last_error().toStdString();
        return QString::number(g_database.last_insert_id());
    }
    // Every line is for the pump and work order WX-0308. The document defaults to 7.
    QString add_line(const QString& date, const QString& staff, double quantity, const QString& kind = kShortage,
                     const QString& document = QStringLiteral("7"))
    {
        return insert(QStringLiteral("insert into wxmx (DJID, KID, PJID, TYGID, XSL, RQ, GDBH) values (?,?,?,?,?,?,?)"),
                      {document, kind, pump, staff, quantity, date, QStringLiteral("WX-0308")});
    }
    // The count and the page it reads go on between events: until both are done.
    static bool counted(const ShortageRequestWindow& w)
    {
        // Waits up to sixty seconds, and is true once the ellipsis is gone.
        return QTest::qWaitFor([&w] { return !w.count_label()->text().contains(QStringLiteral("…")); }, 60000);
    }
    QStringList column_texts(const ShortageRequestWindow& w, int column)
    {
        QStringList texts;
        for (int r = 1; r <= w.grid()->last_row(); ++r)
            texts << w.grid()->cell_text(r, column);
        return texts;
    }

    QString pump, wang, li;
};

TEST_F(ShortageRequestTest, opening_lists_the_last_20_days_of_requests_for_every_applicant)
{
    add_line(QStringLiteral("2026-02-17 18:00"), wang, -1);  // a day too early
    const QString first = add_line(QStringLiteral("2026-02-18 08:00"), wang, -3);
    // The last minute of the end day is inside the range.
    const QString last = add_line(QStringLiteral("2026-03-10 23:59"), li, 2);
    add_line(QStringLiteral("2026-03-11 08:00"), li, 1);            // after the end
    add_line(QStringLiteral("2026-03-01 08:00"), li, 1, QStringLiteral("3"));  // a sale

    ShortageRequestWindow w;
    ASSERT_TRUE(counted(w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("缺件申请管理"));
    EXPECT_EQ(w.findChild<QToolBar*>(QStringLiteral("工具条_缺件")), w.toolbar());
    EXPECT_EQ(w.findChild<DataGrid*>(QStringLiteral("高级表格1")), w.grid());
    // The range starts twenty days before the business date and ends on it.
    EXPECT_EQ(w.start_date()->date(), QDate(2026, 2, 18));
    EXPECT_EQ(w.end_date()->date(), QDate(2026, 3, 10));
    // Index -1 means no applicant is chosen, so everyone is listed.
    EXPECT_EQ(w.applicant_combo()->currentIndex(), -1);
    EXPECT_EQ(w.count_label()->text(), QStringLiteral("共计： 2 条  每页显示： 500 条"));
    // Only the two lines that are inside the range and of the shortage kind.
    ASSERT_EQ(w.grid()->last_row(), 2);
    QStringList row;
    for (int c = 1; c < w.grid()->columnCount(); ++c)
        row << w.grid()->cell_text(1, c);
    // A negative quantity shows without its sign.
    EXPECT_EQ(row, QStringList({QStringLiteral("王师傅"), QStringLiteral("2026-02-18 08:00"), QStringLiteral("排水泵"),
                                QStringLiteral("DB-20"), QStringLiteral("美的"), QStringLiteral("3"),
                                QStringLiteral("WX-0308"), first}));
    EXPECT_EQ(w.grid()->cell_text(2, 8), last);
    // There is only one page, so both buttons are off.
    EXPECT_FALSE(w.previous_button()->isEnabled());
    EXPECT_FALSE(w.next_button()->isEnabled());
}

TEST_F(ShortageRequestTest, an_applicant_narrows_the_list_and_any_key_goes_back_to_all)
{
    add_line(QStringLiteral("2026-03-02 08:00"), wang, -1);
    add_line(QStringLiteral("2026-03-03 08:00"), li, -2);
    ShortageRequestWindow w;
    w.applicant_combo()->setCurrentIndex(w.applicant_combo()->findText(QStringLiteral("李师傅")));
    // Toolbar entry 1 runs the query again for the chosen applicant.
    w.run_shortage_toolbar(1);
    ASSERT_TRUE(counted(w));
    EXPECT_EQ(column_texts(w, 1), QStringList({QStringLiteral("李师傅")}));

    // Any key typed in the combo clears the choice back to -1.
    QTest::keyClick(w.applicant_combo(), Qt::Key_A);
    EXPECT_EQ(w.applicant_combo()->currentIndex(), -1);
    w.run_shortage_toolbar(1);
    ASSERT_TRUE(counted(w));
    EXPECT_EQ(column_texts(w, 1), QStringList({QStringLiteral("王师傅"), QStringLiteral("李师傅")}));
}

// Every page and its total as a plain scan reads them, whether the kind's
// lines lie within one slice (read with their count at once) or span several
// (counted in slices), for every applicant or one, up to a page past the end.
TEST_F(ShortageRequestTest, each_page_and_total_are_those_of_a_plain_scan_however_wide_the_kind)
{
    // Adds 120 lines. Every third is kind 3 and the rest are shortage lines. Applicants alternate,
    // quantities run from -1 to -120 and dates cycle over twelve days, so the filter keeps only
    // part of each group.
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 120) "
                        "insert into wxmx (DJID, KID, PJID, TYGID, XSL, RQ, GDBH) select 7, case when i % 3 = 0 "
                        "then '3' else ? end, ?, case when i % 2 = 0 then ? else ? end, -i, "
                        "printf('2026-03-%02d 10:00', 1 + i % 12), 'WX-' || i from n"),
         {kShortage, pump, wang, li});
    struct Width {
        const char* name;
        qint64 ids;  // 0: the count's own
    };
    struct WidthReset {
        // The destructor restores the default width, so SlicedCount is reset for later tests even
        // when a failed ASSERT leaves this test early.
        ~WidthReset() { SlicedCount::set_slice_width(0); }
    } reset;
    for (const Width& width : {Width{"within one slice", 0}, Width{"over several slices", 8}}) {
        // A width of 8 IDs makes the 120 lines span many slices.
        SlicedCount::set_slice_width(width.ids);
        for (const QString& applicant : {QString(), li}) {
            SCOPED_TRACE(std::string(width.name) + " applicant " + applicant.toStdString());
            // An empty applicant means all applicants, as (?='' or TYGID=?) in the reference SQL
            // mirrors.
            const ShortageFilter filter{kShortage, QStringLiteral("2026-03-03"), QStringLiteral("2026-03-10 23:59"),
                                        applicant};
            const QString test = QStringLiteral(" from wxmx where KID=? and RQ>=? and RQ<=? and (?='' or TYGID=?)");
            const QVariantList params{kShortage, filter.from, filter.to, applicant, applicant};
            RecordSet count;
            ASSERT_TRUE(count.open(QStringLiteral("select count(*)") + test, params) && count.next());
            const qint64 total = count.integer(0);
            // More than 14 lines, so offsets 7 and 14 fall inside the data.
            ASSERT_GT(total, 14);
            // The offsets cover the first page, two middle pages, the last line on its own, and a
            // page past the end, which must be empty and still carry the total.
            for (const int offset : {0, 7, 14, static_cast<int>(total) - 1, static_cast<int>(total) + 7}) {
                g_database.forget_counts();
                const ShortagePage page = query_shortage_lines(filter, offset, 7);
                ASSERT_TRUE(page.ok) << offset;
                // The page must report a count at every offset, including past the end.
                EXPECT_TRUE(page.counted) << offset;
                EXPECT_EQ(page.total, total) << offset;
                RecordSet plain;
                ASSERT_TRUE(plain.open(QStringLiteral("select ID, cast(abs(XSL) as integer)") + test
                                           + QStringLiteral(" order by ID limit ?, 7"),
                                       params + QVariantList{offset}));
                QStringList expected, read;
                while (plain.next())
                    expected << plain.text(0) + QLatin1Char('/') + plain.text(1);
                for (const QStringList& row : page.rows)
                    read << row[7] + QLatin1Char('/') + row[5];
                EXPECT_EQ(read, expected) << offset;
            }
        }
    }
}

TEST_F(ShortageRequestTest, pages_of_500_enable_the_buttons_at_both_ends)
{
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 501) "
                        "insert into wxmx (DJID, KID, PJID, TYGID, XSL, RQ) select 7, ?, ?, ?, -i, '2026-03-05 10:00' "
                        "from n"),
         {kShortage, pump, wang});
    // Each page holds 500 lines.
    g_page_size = 500;
    ShortageRequestWindow w;
    ASSERT_TRUE(counted(w));
    // The first page is full, and one line is left for the next page.
    EXPECT_EQ(w.grid()->last_row(), 500);
    EXPECT_FALSE(w.previous_button()->isEnabled());
    EXPECT_TRUE(w.next_button()->isEnabled());
    w.next_button()->click();
    ASSERT_TRUE(counted(w));
    EXPECT_EQ(w.page_offset(), 500);
    // The second page holds only the last line, whose quantity is 501.
    EXPECT_EQ(column_texts(w, 6), QStringList({QStringLiteral("501")}));
    EXPECT_TRUE(w.previous_button()->isEnabled());
    EXPECT_FALSE(w.next_button()->isEnabled());
    w.previous_button()->click();
    ASSERT_TRUE(counted(w));
    EXPECT_EQ(w.page_offset(), 0);
    EXPECT_EQ(w.grid()->cell_text(1, 6), QStringLiteral("1"));
}

TEST_F(ShortageRequestTest, a_double_click_opens_the_request_of_the_line)
{
    // The first line belongs to document 42. The second has no document.
    add_line(QStringLiteral("2026-03-02 08:00"), wang, -1, kShortage, QStringLiteral("42"));
    add_line(QStringLiteral("2026-03-03 08:00"), wang, -1, kShortage, QString());
    ShortageRequestWindow w;
    ASSERT_TRUE(counted(w));
    WindowRecorder recorder({QStringLiteral("StockDocumentWindow")});
    // Row 0 holds the captions, so nothing opens.
    w.open_shortage_line_document(0);
    EXPECT_TRUE(recorder.opened.empty());
    w.open_shortage_line_document(1);
    ASSERT_EQ(recorder.opened.size(), 1u);
    // The document window opens modally in 修改 mode with the line's document ID and kind.
    EXPECT_EQ(recorder.opened[0].tag, QStringLiteral("修改"));
    EXPECT_EQ(recorder.opened[0].mode, WindowMode::Modal);
    EXPECT_EQ(recorder.opened[0].stock_doc_id, QStringLiteral("42"));
    EXPECT_EQ(recorder.opened[0].stock_doc_kind, kShortage);
    w.open_shortage_line_document(2);
    // A line with no document shows the message and opens nothing.
    EXPECT_EQ(prompts->last_text(), QStringLiteral("数据显示失败！"));
    EXPECT_EQ(recorder.opened.size(), 1u);
}

TEST_F(ShortageRequestTest, without_a_shortage_kind_the_list_says_so)
{
    // Replacing 2309 in klb's SHWL leaves no kind for shortage requests.
    exec(QStringLiteral("update klb set SHWL = replace(SHWL, '2309', '2301')"));
    ShortageRequestWindow w;
    EXPECT_EQ(prompts->last_text(), QStringLiteral("数据库未找到！"));
    // Only the caption row remains.
    EXPECT_EQ(w.grid()->rowCount(), 1);
}

} // namespace
