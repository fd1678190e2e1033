/*
 * Exercises the operation-log window against the czjl table. It covers page arithmetic and labels,
 * listing one order's rows through g_log_order_id, and search boxes that take the first or chosen
 * row and narrow the next search. It also covers literal matching of typed text, clean-up by date
 * range behind a confirmation, control names, export, print, and a count that finishes between
 * events over thousands of rows. Each test starts from an empty table with the page size and order
 * id reset, writes rows with log, searches the year, then waits for the label to lose its "…" and
 * the grid to stop filling before checking the page.
 */
#include "admin/operation_log_query.h"
#include "admin/operation_log_window.h"
#include "admin/tests/appliance_fixture.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_print.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/test_support.h"
#include "storage/database.h"
#include "storage/sliced_count.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>


namespace {

class OperationLogTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        // Empties the log so each test counts only the rows it writes.
        ASSERT_TRUE(g_database.execute(QStringLiteral("delete from czjl")));
        g_page_size = 20;
        // An order id left set would restrict every window to that order's rows.
        g_log_order_id.clear();
    }

    // Writes one log row: when goes to RQ, who to MC, what to SZ, and the optional order to DJID.
    // A failed insert fails the test through ASSERT_TRUE.
    static void log(const QString& when, const QString& who, const QString& what, const QString& order = QString())
    {
        ASSERT_TRUE(g_database.execute(QStringLiteral("insert into czjl (RQ, MC, SZ, DJID) values (?, ?, ?, ?)"),
                                       {when, who, what, order}));
    }
    // Searches the whole year with the window's edit boxes as they are, and
    // waits for its count (read between events) and its page.
    static void search_year(OperationLogWindow& w)
    {
        w.from_box()->setDate(QDate(2026, 1, 1));
        w.to_box()->setDate(QDate(2026, 12, 31));
        // Argument 0 runs the search; the tests below also use 2 to export and 3 to print.
        w.build_log_query(0);
        ASSERT_TRUE(count_to_the_end(w)) << w.page_label()->text().toStdString();
    }
    // The page label carries "…" while the count is still running.
    static bool counting(const OperationLogWindow& w) { return w.page_label()->text().contains(QStringLiteral("…")); }
    static bool count_to_the_end(const OperationLogWindow& w)
    {
        // Both the count and the grid fill must be over. It returns false after 60 seconds, so a
        // stuck count fails the calling assertion instead of hanging.
        return QTest::qWaitFor([&w] { return !counting(w) && !w.grid()->filling(); }, 60000);
    }
    // Column 3 holds the action text, under the heading 登录日志.
    static QStringList actions(const OperationLogWindow& w) { return column_texts(w.grid(), 3); }
    static int log_rows() { return value_of(QStringLiteral("select count(*) from czjl")).toInt(); }
};

// Three thousand rows over the year, some of another operator, some of an
// order; the count read in narrow slices and the page given no time of its
// own to read slices: it waits between events for the count's end (newest
// first, its rows are the last counted).
class OperationLogCountingTest : public OperationLogTest {
protected:
    void SetUp() override
    {
        OperationLogTest::SetUp();
        // i * 7 / 60 is integer division, so each date holds eight or nine rows. i = 1..8 fall on
        // 2026-01-01, and i = 3000 falls on day 350, 2026-12-17, inside the searched year. Every
        // fifth row is by 李四 and the rest by 张三. Every third row (1000 in all) belongs to order 7;
        // the others have an empty order.
        ASSERT_TRUE(g_database.execute(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
            "insert into czjl (RQ, MC, SZ, DJID) select date('2026-01-01', '+' || (i * 7 / 60) || ' days') "
            "|| ' 09:00', case when i % 5 = 0 then '李四' else '张三' end, '保存 ' || i, "
            "case when i % 3 = 0 then '7' else '' end from n")));
        // The slice counter lives from after the rows are written until just before the base
        // teardown.
        slices_.emplace();
    }
    void TearDown() override
    {
        slices_.reset();
        OperationLogTest::TearDown();
    }
    std::optional<CountingInSlices> slices_;
    // Same checks as the base helpers, declared again in this fixture.
    static bool counting(const OperationLogWindow& w) { return w.page_label()->text().contains(QStringLiteral("…")); }
    static bool count_to_the_end(const OperationLogWindow& w)
    {
        return QTest::qWaitFor([&w] { return !counting(w) && !w.grid()->filling(); }, 60000);
    }
};

TEST_F(OperationLogTest, pages_count_up_from_one_and_never_show_an_empty_last_page)
{
    // Zero rows still count as one page. A total that fills its last page exactly, such as 20 or
    // 40 at 20 a page, adds no empty page after it.
    const struct {
        int total, size, pages;
    } cases[] = {{0, 20, 1}, {1, 20, 1}, {20, 20, 1}, {21, 20, 2}, {40, 20, 2}, {41, 20, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(log_page_count(c.total, c.size), c.pages) << c.total << "/" << c.size;
    // For 41 rows starting at offset 40 with 20 a page, the single leftover row makes page 3 of 3.
    EXPECT_EQ(log_page_label(41, 40, 20), QStringLiteral("共计： 41条  第 3/3页   每页显示： 20"));

    // A window over an empty table opens on page 1 of 1, with both page buttons off and only the
    // heading row.
    OperationLogWindow empty;
    ASSERT_TRUE(count_to_the_end(empty));
    EXPECT_EQ(empty.windowTitle(), QStringLiteral("操作日志"));
    EXPECT_EQ(empty.page_label()->text(), QStringLiteral("共计： 0条  第 1/1页   每页显示： 20"));
    EXPECT_FALSE(empty.previous_button()->isEnabled());
    EXPECT_FALSE(empty.next_button()->isEnabled());
    EXPECT_EQ(empty.grid()->last_row(), 0);

    for (int i = 1; i <= 21; ++i)
        log(QStringLiteral("2026-03-05 10:%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("张三(10.0.0.1)"),
            QStringLiteral("登录 %1").arg(i));
    // Deleting 登录 1 leaves exactly 20 rows, one full page, so the next button stays off.
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from czjl where SZ='登录 1'")));
    OperationLogWindow w;
    w.clear_search_texts();
    search_year(w);
    EXPECT_EQ(w.page_label()->text(), QStringLiteral("共计： 20条  第 1/1页   每页显示： 20"));
    EXPECT_FALSE(w.next_button()->isEnabled());
    EXPECT_EQ(w.grid()->cell_text(1, 0), QStringLiteral("1"));
    EXPECT_EQ(w.grid()->cell_text(1, 3), QStringLiteral("登录 21"));  // newest first

    // One more row makes 21, so a second page appears holding the oldest row.
    log(QStringLiteral("2026-03-05 11:00"), QStringLiteral("李四(10.0.0.2)"), QStringLiteral("登录 22"));
    w.clear_search_texts();
    search_year(w);
    EXPECT_EQ(w.page_label()->text(), QStringLiteral("共计： 21条  第 1/2页   每页显示： 20"));
    EXPECT_TRUE(w.next_button()->isEnabled());
    EXPECT_FALSE(w.previous_button()->isEnabled());
    w.next_page();
    ASSERT_TRUE(count_to_the_end(w));
    EXPECT_EQ(w.page_label()->text(), QStringLiteral("共计： 21条  第 2/2页   每页显示： 20"));
    // Only 登录 2 is left for page 2, because 登录 1 was deleted.
    EXPECT_EQ(actions(w), QStringList{QStringLiteral("登录 2")});
    EXPECT_FALSE(w.next_button()->isEnabled());
    EXPECT_TRUE(w.previous_button()->isEnabled());
    // The page buttons keep the last search, whatever the boxes hold now.
    EXPECT_EQ(w.operator_box()->text(), QStringLiteral("张三(10.0.0.1)"));
    // The boxes now hold page 2's row (张三 and 登录 2). Going back still lists 20 rows, 李四's newest
    // among them, because paging reuses the search's condition.
    w.previous_page();
    ASSERT_TRUE(count_to_the_end(w));
    EXPECT_EQ(w.grid()->last_row(), 20);
}

TEST_F(OperationLogTest, an_order_lists_its_own_rows_and_the_menu_afterwards_all_rows)
{
    log(QStringLiteral("2026-03-05 09:00"), QStringLiteral("张三"), QStringLiteral("保存维修单"), QStringLiteral("7"));
    log(QStringLiteral("2026-03-05 09:10"), QStringLiteral("张三"), QStringLiteral("保存维修单"), QStringLiteral("17"));
    log(QStringLiteral("2026-03-05 09:20"), QStringLiteral("张三"), QStringLiteral("审核维修单"), QStringLiteral("7"));
    log(QStringLiteral("2026-03-05 09:30"), QStringLiteral("张三"), QStringLiteral("登录"));
    {
        // Set before the window is built. Only order 7's two rows are expected, newest first;
        // order 17's row must not match.
        g_log_order_id = QStringLiteral("7");
        OperationLogWindow w;
        w.clear_search_texts();
        search_year(w);
        EXPECT_EQ(actions(w), (QStringList{QStringLiteral("审核维修单"), QStringLiteral("保存维修单")}));
    }
    // Once that window is gone the id is empty, so the next window lists all four rows.
    EXPECT_TRUE(g_log_order_id.isEmpty());
    OperationLogWindow w;
    w.clear_search_texts();
    search_year(w);
    EXPECT_EQ(w.grid()->last_row(), 4);
}

TEST_F(OperationLogTest, the_boxes_hold_the_first_row_and_narrow_the_next_search)
{
    log(QStringLiteral("2026-03-05 09:00"), QStringLiteral("张三(10.0.0.1)"), QStringLiteral("登录系统"));
    log(QStringLiteral("2026-03-05 09:10"), QStringLiteral("李四(10.0.0.2)"), QStringLiteral("登录系统"));
    log(QStringLiteral("2026-03-05 09:20"), QStringLiteral("张三(10.0.0.1)"), QStringLiteral("保存进货单"));
    OperationLogWindow w;
    w.clear_search_texts();
    search_year(w);
    ASSERT_EQ(w.grid()->last_row(), 3);
    // A search with empty boxes fills them from the newest row (张三, 保存进货单), so the second search
    // lists that row alone.
    EXPECT_EQ(w.operator_box()->text(), QStringLiteral("张三(10.0.0.1)"));
    EXPECT_EQ(w.action_box()->toPlainText(), QStringLiteral("保存进货单"));
    search_year(w);
    EXPECT_EQ(actions(w), QStringList{QStringLiteral("保存进货单")});

    // Choosing another row shows it in the boxes.
    w.clear_search_texts();
    search_year(w);
    // Row 3 is the oldest row, since row 0 is the heading.
    w.grid()->setCurrentCell(3, 1);
    EXPECT_EQ(w.operator_box()->text(), QStringLiteral("张三(10.0.0.1)"));
    EXPECT_EQ(w.action_box()->toPlainText(), QStringLiteral("登录系统"));
    w.clear_search_texts();
    type_text(w.operator_box(), QStringLiteral("李四"));
    search_year(w);
    EXPECT_EQ(column_texts(w.grid(), 2), QStringList{QStringLiteral("李四(10.0.0.2)")});
}

TEST_F(OperationLogTest, quote_percent_and_underscore_are_searched_as_typed)
{
    const QStringList texts{QStringLiteral("客户'王'"), QStringLiteral("打折50%"), QStringLiteral("编号A_1"),
                            QStringLiteral("编号AB1"), QStringLiteral("打折500")};
    for (const QString& t : texts)
        log(QStringLiteral("2026-03-05 09:00"), QStringLiteral("张三"), t);
    // Each typed character must match only itself. % must not take 打折500 and _ must not take
    // 编号AB1, as the wildcards of SQL LIKE would.
    const std::pair<const char*, const char*> cases[] = {{"'", "客户'王'"}, {"%", "打折50%"}, {"_", "编号A_1"}};
    OperationLogWindow w;
    for (const auto& [typed, found] : cases) {
        w.clear_search_texts();
        type_text(w.action_box(), QString::fromUtf8(typed));
        search_year(w);
        EXPECT_EQ(actions(w), QStringList{QString::fromUtf8(found)}) << typed;
    }
}

TEST_F(OperationLogTest, clean_up_reaches_the_last_minute_and_keeps_order_rows_without_the_tick)
{
    // The range 2026-03-01 to 2026-03-02 must reach from 00:00 on the first day to 23:59 on the
    // last. The rows at 23:59 on the 28th and 00:00 on the 3rd lie just outside it.
    log(QStringLiteral("2026-02-28 23:59"), QStringLiteral("张三"), QStringLiteral("before"));
    log(QStringLiteral("2026-03-01 00:00"), QStringLiteral("张三"), QStringLiteral("first"));
    log(QStringLiteral("2026-03-02 12:00"), QStringLiteral("张三"), QStringLiteral("order"), QStringLiteral("9"));
    log(QStringLiteral("2026-03-02 23:59"), QStringLiteral("张三"), QStringLiteral("last"));
    log(QStringLiteral("2026-03-03 00:00"), QStringLiteral("张三"), QStringLiteral("after"));
    OperationLogWindow w;
    w.show();
    EXPECT_FALSE(w.clean_panel()->isVisible());
    w.toggle_clean_panel();
    ASSERT_TRUE(w.clean_panel()->isVisible());
    // The opened panel ends level with the grid's bottom edge.
    EXPECT_EQ(w.clean_panel()->geometry().bottom(), w.grid()->geometry().bottom());
    w.clean_from_box()->setDate(QDate(2026, 3, 1));
    w.clean_to_box()->setDate(QDate(2026, 3, 2));

    // A declined prompt still hides the panel but deletes nothing.
    prompts->reject();
    w.run_clean_up();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("确定进行清理操作吗？\r\n\r\n数据删除后不能再恢复，请慎重操作！"));
    EXPECT_FALSE(w.clean_panel()->isVisible());
    EXPECT_EQ(log_rows(), 5);

    // Accepted with the box unticked, first and last are deleted while the order-9 row stays.
    prompts->accept();
    w.run_clean_up();
    EXPECT_EQ(value_of(QStringLiteral("select group_concat(SZ, ',') from (select SZ from czjl order by ID)")),
              QStringLiteral("before,order,after"));

    // With the box ticked, the order row in range is deleted too.
    w.include_orders_box()->setChecked(true);
    prompts->accept();
    w.run_clean_up();
    EXPECT_EQ(value_of(QStringLiteral("select group_concat(SZ, ',') from (select SZ from czjl order by ID)")),
              QStringLiteral("before,after"));
    // One prompt per run, whether accepted or declined.
    EXPECT_EQ(prompts->shown.size(), 3u);
}

TEST_F(OperationLogTest, the_window_names_its_controls)
{
    OperationLogWindow w;
    for (const char* name : {"高级表格1", "日期框1", "日期框2", "名称编辑框", "备注编辑框", "清除条件", "工具条_日志",
                             "显示标签", "价格外形框3", "日期框3", "日期框4", "选择框1"})
        EXPECT_NE(w.findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;
    // Row 0 of the grid holds the headings, and the ID column is kept at width 0.
    EXPECT_EQ(row_texts(w.grid(), 0),
              (QStringList{QStringLiteral("NO"), QStringLiteral("日期"), QStringLiteral("员工"),
                           QStringLiteral("登录日志"), QStringLiteral("ID")}));
    EXPECT_EQ(w.grid()->column_width(4), 0);

    // 导出 asks for the file; 打印 previews the grid under the window's caption.
    prompts->reject();
    // The save prompt is declined, so nothing is written.
    w.build_log_query(2);
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown.back().kind, PromptKind::SaveFile);
    QString printed;
    set_grid_preview_handler([&](auto* grid, const QString& title) {
        EXPECT_EQ(static_cast<QWidget*>(grid), static_cast<QWidget*>(w.grid()));
        printed = title;
    });
    w.build_log_query(3);
    set_grid_preview_handler({});
    EXPECT_EQ(printed, QStringLiteral("操作日志"));
    // Argument 1 adds no prompt, so the count stays at one.
    w.build_log_query(1);
    EXPECT_EQ(prompts->shown.size(), 1u);
}

TEST_F(OperationLogTest, the_print_states_the_search_the_list_was_built_with_not_the_current_row)
{
    log(QStringLiteral("2026-03-01 09:00"), QStringLiteral("张三"), QStringLiteral("登录系统"));
    log(QStringLiteral("2026-03-02 09:00"), QStringLiteral("李四"), QStringLiteral("修改单据WX-7"));
    log(QStringLiteral("2026-03-03 09:00"), QStringLiteral("张三"), QStringLiteral("删除单据WX-9"));
    OperationLogWindow w;
    GridPrintHeading printed;
    // Keeps each preview's heading so its condition can be checked.
    set_grid_preview_handler([&](DataGrid*, const GridPrintHeading& heading) { printed = heading; });

    // Each case gives the operator typed, the heading condition expected and the rows listed. The
    // condition names the operator only when one was typed.
    struct Case {
        const char* operator_text;
        const char* condition;
        int rows;
    } cases[] = {
        {"", "日期范围：2026-01-01 至 2026-12-31", 3},
        {"张三", "日期范围：2026-01-01 至 2026-12-31  执行员工：张三", 2},
    };
    for (const Case& c : cases) {
        w.clear_search_texts();
        w.operator_box()->setText(QString::fromUtf8(c.operator_text));
        search_year(w);
        ASSERT_EQ(w.grid()->rowCount(), c.rows + 1) << w.page_label()->text().toStdString();
        // Choosing a row shows its operator and text in the search boxes.
        w.grid()->setCurrentCell(c.rows, 1);
        // The chosen row's text is now in the action box, but the heading must not carry it.
        ASSERT_FALSE(w.action_box()->toPlainText().isEmpty());
        w.build_log_query(3);
        EXPECT_EQ(printed.condition, QString::fromUtf8(c.condition));

        const QString pdf = home_path(QStringLiteral("log.pdf"));
        ASSERT_TRUE(render_grid_pdf(*w.grid(), pdf, printed));
        // When the PDF's text can be read, the condition must appear in it with spaces removed and
        // 详细内容 must not. Otherwise these checks are skipped.
        if (const std::optional<QString> text = pdf_text(pdf)) {
            QString condition = QString::fromUtf8(c.condition);
            condition.remove(QLatin1Char(' '));
            EXPECT_TRUE(text->contains(condition)) << text->toStdString();
            EXPECT_FALSE(text->contains(QStringLiteral("详细内容"))) << text->toStdString();
        }
    }
    set_grid_preview_handler({});
}

// Of every operator or of one, for the year or for one order: the search
// shows "…" while its count goes on between events, and ends with the plain
// query's total and pages, newest first.
TEST_F(OperationLogCountingTest, the_count_goes_on_between_events_and_pages_as_the_plain_query)
{
    const struct {
        const char* order;
        const char* operator_text;
        const char* plain;  // the rows listed, as one query finds them
    } cases[] = {
        {"", "", "RQ >= '2026-01-01' and RQ <= '2026-12-31 23:59'"},
        {"", "张三", "MC = '张三' and RQ >= '2026-01-01' and RQ <= '2026-12-31 23:59'"},
        {"7", "", "DJID = '7' and RQ >= '2026-01-01' and RQ <= '2026-12-31 23:59'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.order) + "/" + c.operator_text);
        g_database.forget_counts();
        // Set before the window is built; it is empty for the year-wide cases.
        g_log_order_id = QString::fromUtf8(c.order);
        QStringList all;
        RecordSet rs;
        // One plain query gives the expected IDs, newest first, to compare against the window's
        // pages.
        ASSERT_TRUE(rs.open(QStringLiteral("select ID from czjl where ") + QString::fromUtf8(c.plain)
                            + QStringLiteral(" order by ID desc")));
        while (rs.next())
            all << rs.text(0);
        // Over 100 rows means at least three pages of 40 (101 rows give 3). This lets next,
        // previous and a separate last page all be exercised.
        ASSERT_GT(all.size(), 100);
        // Ceiling division: the 1000 rows of order 7 give (1000 + 39) / 40 = 25 pages.
        const int pages = static_cast<int>((all.size() + 39) / 40);
        OperationLogWindow w;
        w.clear_search_texts();
        w.operator_box()->setText(QString::fromUtf8(c.operator_text));
        w.from_box()->setDate(QDate(2026, 1, 1));
        w.to_box()->setDate(QDate(2026, 12, 31));
        w.build_log_query(0);
        // The count is still going when the search returns, so the label already shows "…".
        EXPECT_TRUE(counting(w)) << w.page_label()->text().toStdString();
        ASSERT_TRUE(count_to_the_end(w)) << w.page_label()->text().toStdString();
        EXPECT_EQ(w.page_label()->text(),
                  QStringLiteral("共计： %1条  第 1/%2页   每页显示： 40").arg(all.size()).arg(pages));
        // Column 4 holds the ID.
        EXPECT_EQ(column_texts(w.grid(), 4), all.mid(0, 40));
        EXPECT_EQ(w.grid()->cell_text(1, 0), QStringLiteral("1"));
        ASSERT_TRUE(w.next_button()->isEnabled());
        w.next_page();
        ASSERT_TRUE(count_to_the_end(w));
        EXPECT_EQ(column_texts(w.grid(), 4), all.mid(40, 40));
        EXPECT_TRUE(w.previous_button()->isEnabled());
        // The last page, short or full.
        w.fill_operation_log((pages - 1) * 40, 40, w.condition());
        ASSERT_TRUE(count_to_the_end(w));
        EXPECT_EQ(column_texts(w.grid(), 4), all.mid((pages - 1) * 40));
        EXPECT_EQ(w.page_label()->text(),
                  QStringLiteral("共计： %1条  第 %2/%2页   每页显示： 40").arg(all.size()).arg(pages));
        EXPECT_FALSE(w.next_button()->isEnabled());
    }
    // Leaves no order id behind for the tests that follow.
    g_log_order_id.clear();
}

} // namespace
