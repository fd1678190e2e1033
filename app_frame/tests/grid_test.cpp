#include "app_frame/balloon_tip.h"
#include "app_frame/column_definition.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/paged_list.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "storage/database.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

class Lists : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        g_page_size = 500;
    }

    void add_partners(int n)
    {
        ASSERT_TRUE(g_database.begin_transaction());
        for (int i = 1; i <= n; ++i)
            ASSERT_TRUE(g_database.execute(QStringLiteral("insert into khsj (BH, MC) values (?, ?)"),
                                           {QString::number(i), QStringLiteral("单位%1").arg(i)}));
        ASSERT_TRUE(g_database.commit_transaction());
    }

    int load(const QString& table, QString condition, int offset = 0, const StatusBoxes& boxes = {})
    {
        return load_paged_grid(g_database, table, &grid, condition, fields, boxes, offset, &previous, &next, &label);
    }

    DataGrid grid;
    QStringList fields;
    QPushButton previous;
    QPushButton next;
    QLabel label;
};

QStringList column_texts(const DataGrid& grid, int column)
{
    QStringList out;
    for (int r = 1; r < grid.rowCount(); ++r)
        out << grid.cell_text(r, column);
    return out;
}

// A grid of a shown, active window whose cell (1, column) holds text, takes
// typing and is current, with the focus: where the operator types.
DataGrid* show_typing_cell(QDialog& window, const QList<int>& widths, const QStringList& titles, int column,
                           const QString& text)
{
    auto* grid = new DataGrid(&window);
    set_up_grid(grid, 22, 3, widths, titles, {}, false, true);
    grid->set_cell_text(1, column, text);
    grid->set_read_only(1, column, 1, column, false);
    window.show();
    QApplication::setActiveWindow(&window);
    grid->setFocus();
    grid->setCurrentCell(1, column);
    return grid;
}

} // namespace

// ---------------------------------------------------------------- the grid widget

TEST(DataGridWidget, header_row_hidden_id_amount_and_alternating_rows)
{
    DataGrid grid;
    set_up_grid(&grid, 22, 3, {25, 80, 60, 60, 60, 0}, {"No", "名称", "数量", "单价", "金额", "ID"}, {}, false, true);
    EXPECT_EQ(grid.cell_text(0, 1), QStringLiteral("名称"));
    EXPECT_EQ(grid.horizontalHeaderItem(1)->text(), QStringLiteral("名称"));  // the visible header mirrors row 0
    EXPECT_EQ(grid.column_width(5), 0);
    EXPECT_TRUE(grid.isColumnHidden(5));

    grid.set_number_column(2, 2);
    grid.set_number_column(3, 3);
    grid.set_number_column(4, 2);
    grid.set_amount_column(4, 2, 3);
    grid.set_cell_text(1, 2, QStringLiteral("2"));
    grid.set_cell_text(1, 3, QStringLiteral("1.5"));
    EXPECT_EQ(grid.cell_text(1, 3), QStringLiteral("1.500"));
    EXPECT_EQ(grid.cell_text(1, 4), QStringLiteral("3.00"));

    // Rows added later keep the alternation; data row 1 is white.
    const int added = grid.append_row();
    EXPECT_EQ(grid.cell_background(1, 0), QColor(255, 255, 255));
    EXPECT_EQ(grid.cell_background(2, 0), QColor(231, 239, 231));
    EXPECT_EQ(grid.cell_background(added, 1), QColor(255, 255, 255));

    // Cells are read-only until a range is opened for editing.
    EXPECT_TRUE(grid.is_read_only(1, 2));
    grid.set_read_only(1, 2, 2, 3, false);
    EXPECT_FALSE(grid.is_read_only(2, 3));
    EXPECT_TRUE(grid.is_read_only(2, 1));
}

TEST(DataGridWidget, typing_is_kept_by_a_save_and_escape_leaves_only_the_cell)
{
    QDialog window;
    DataGrid* grid = show_typing_cell(window, {25, 80, 60, 0}, {"No", "名称", "数量", "ID"}, 2, QStringLiteral("1"));
    grid->set_number_column(2, 2);

    // One click, then "2": the editor holds it until something commits it; a
    // save that takes no focus (a toolbar button) commits it first.
    QTest::keyClick(grid, Qt::Key_2);
    ASSERT_TRUE(grid->is_editing());
    commit_grid_edits(&window);
    EXPECT_EQ(grid->cell_text(1, 2), QStringLiteral("2.00"));

    // Escape and Enter in a cell that takes typing leave the window as it
    // is: no button of the window is pressed by Enter (a picker's "…").
    auto* picker = new QPushButton(QStringLiteral("…"), &window);
    picker->setDefault(true);  // what a dialog makes of its first button when shown
    picker->show();
    int pressed = 0;
    QObject::connect(picker, &QPushButton::clicked, [&] { ++pressed; });
    grid->setFocus();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(grid, key);
    EXPECT_EQ(pressed, 0);
    EXPECT_TRUE(window.isVisible());
    // A read-only cell lets Enter and Escape reach the window, as everywhere else.
    grid->setCurrentCell(1, 1);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(pressed, 1);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

// A question asked while a cell is typed (a part already on the lines) gives
// the keyboard back to the grid, not to the window's first box: the answer
// moves the current cell while the window waits to be active again, which
// closes the cell's editor that had the keyboard.
TEST(DataGridWidget, a_question_asked_from_a_typed_cell_gives_the_grid_back_the_keyboard)
{
    QDialog window;
    auto* number = new QLineEdit(&window);  // first in the window's order
    DataGrid* grid = show_typing_cell(window, {25, 80, 60, 0}, {"No", "名称", "数量", "ID"}, 2, QStringLiteral("1"));
    grid->set_read_only(1, 1, 1, 1, false);
    QTest::keyClick(grid, Qt::Key_2);
    ASSERT_TRUE(grid->is_editing());
    const QPointer<QWidget> editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && editor != grid);

    // The box takes the keyboard, and is answered; the window is not yet
    // active again.
    struct BoxUp : PromptBackend {
        PromptAnswer ask(const PromptRequest&, QWidget*) override
        {
            QDialog box;
            auto* yes = new QPushButton(QStringLiteral("是"), &box);
            box.show();
            QApplication::setActiveWindow(&box);
            yes->setFocus();
            box.hide();
            return {true, {}, {}, {}};
        }
    };
    const auto before = set_prompt_backend(std::make_shared<BoxUp>());
    EXPECT_TRUE(ask_question(QStringLiteral("此配件信息已存在！\r\n\r\n是否移动到此配件位置？")));
    set_prompt_backend(before);
    grid->setCurrentCell(1, 1);  // "move to that part"
    // The closed editor is gone and the window's keyboard settled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor && window.focusWidget() && window.focusWidget()->isVisible(); },
                                10000));
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
    EXPECT_TRUE(number->text().isEmpty());
}

TEST(DataGridWidget, a_character_typed_over_a_balloon_goes_into_the_cell_it_was_opened_on)
{
    QDialog window;
    DataGrid* grid = show_typing_cell(window, {25, 80, 0}, {"No", "单价", "ID"}, 1, QStringLiteral("20"));

    BalloonTip balloon(&window);
    balloon.show_text(QStringLiteral("<a event=进货价>进货价</a>"), window.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(balloon.isVisible());
    QTest::keyClick(&balloon, Qt::Key_1, Qt::NoModifier);
    EXPECT_FALSE(balloon.isVisible());
    ASSERT_TRUE(grid->is_editing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_5);
    commit_grid_edits(&window);
    EXPECT_EQ(grid->cell_text(1, 1), QStringLiteral("15"));
}

// ---------------------------------------------------------------- sorting

TEST(GridSort, equal_keys_numbers_descending_and_colours)
{
    DataGrid grid;
    set_up_grid(&grid, 22, 6, {40, 40, 0}, {"键", "数", "ID"});
    const QStringList keys{"a", "a", "a", "z", "a"};
    const QStringList numbers{"10", "9", "100", "9.5", "-1"};
    for (int r = 1; r <= 5; ++r) {
        grid.set_cell_text(r, 0, keys[r - 1]);
        grid.set_cell_text(r, 1, numbers[r - 1]);
        grid.set_cell_text(r, 2, QString::number(r));
        grid.set_row_background(r, QColor(r * 10, 0, 0));
    }

    EXPECT_EQ(sort_grid_rows(&grid, 0, 1, false, true, 1), 0);
    EXPECT_EQ(column_texts(grid, 2), (QStringList{"1", "2", "5", "3", "4"}));
    for (int r = 1; r <= 5; ++r)  // each row kept its colour
        EXPECT_EQ(grid.cell_background(r, 1), QColor(grid.cell_text(r, 2).toInt() * 10, 0, 0));
    EXPECT_EQ(grid.cell_text(0, 0), QStringLiteral("键△"));

    EXPECT_EQ(sort_grid_rows(&grid, 0, 1, false, false, 1), 0);
    EXPECT_EQ(column_texts(grid, 2), (QStringList{"4", "3", "5", "2", "1"}));
    EXPECT_EQ(grid.cell_text(0, 0), QStringLiteral("键▽"));

    EXPECT_EQ(sort_grid_rows(&grid, 1, 2, false, true, 1), 0);
    EXPECT_EQ(column_texts(grid, 1), (QStringList{"-1", "9", "9.5", "10", "100"}));
    EXPECT_EQ(grid.cell_text(0, 0), QStringLiteral("键"));  // the other header lost its mark
    EXPECT_EQ(sort_grid_rows(&grid, 1, 1, false, true, 1), 0);
    EXPECT_EQ(column_texts(grid, 1), (QStringList{"-1", "10", "100", "9", "9.5"}));

    EXPECT_EQ(find_sorted_position({"a", "b", "b", "c"}, QStringLiteral("B"), true, false), 2);  // B and b are not the same text
    EXPECT_EQ(find_sorted_position({"a", "b", "b", "c"}, QStringLiteral("B"), true, true), 1);

    DataGrid header_only;
    set_up_grid(&header_only, 22, 1, {40}, {"键"});
    EXPECT_EQ(sort_grid_rows(&header_only, 0, 1, false, true, 1), 2);
    EXPECT_EQ(header_only.cell_text(0, 0), QStringLiteral("键"));
    EXPECT_EQ(sort_grid_rows(&grid, 0, 8), 1);
}

// Many rows sort as fast as n log n, into exactly the places the binary
// insertion of each text among those before it gives (equal texts, texts equal
// but for case, numbers within the tolerance, Chinese), both ways. Numbers
// without such neighbours and long runs of texts equal but for case sort as
// fast.
TEST(GridSort, many_rows_take_the_places_binary_insertion_gives_them)
{
    struct Case {
        QStringList pieces;
        int rows;
    };
    const Case cases[] = {
        {{"a", "A", "b", "B", "10", "9", "9.00000001", "-1", "王", "张", "", "ab", "aB", "王伟"}, 1500},
        {{"10", "9", "9.0", "-1", "0.5", "", "x", "王", "1e3"}, 1500},
        {{"a", "A", "b"}, 3000},
    };
    std::mt19937 random(7);
    for (const Case& c : cases)
        for (const bool as_text : {true, false})
            for (const bool case_sensitive : {false, true}) {
                const QStringList& pieces = c.pieces;
                QStringList texts;
                for (int i = 0; i < c.rows; ++i) {
                    QString text = pieces[static_cast<qsizetype>(random() % pieces.size())];
                    if (random() % 3 == 0)
                        text += pieces[static_cast<qsizetype>(random() % pieces.size())];
                    texts << text;
                }
                QStringList sorted;
                std::vector<int> expected;
                for (int i = 0; i < texts.size(); ++i) {
                    const int at = find_sorted_position(sorted, texts[i], as_text, case_sensitive) - 1;
                    sorted.insert(at, texts[i]);
                    expected.insert(expected.begin() + at, i);
                }
                const auto why = [&] {
                    return pieces.join(' ').toStdString() + (as_text ? " text" : " number")
                           + (case_sensitive ? " case" : "");
                };
                EXPECT_EQ(sorted_order(texts, as_text, case_sensitive, true), expected) << why();
                std::reverse(expected.begin(), expected.end());
                EXPECT_EQ(sorted_order(texts, as_text, case_sensitive, false), expected) << why();
            }
}

TEST(GridSort, alternating_list_loses_its_alternation)
{
    DataGrid grid;
    set_up_grid(&grid, 22, 3, {40, 0}, {"键", "ID"}, {}, false, true);
    grid.set_cell_text(1, 0, QStringLiteral("b"));
    grid.set_cell_text(2, 0, QStringLiteral("a"));
    ASSERT_EQ(sort_grid_rows(&grid, 0, 1, false, true, 1), 0);
    EXPECT_EQ(grid.cell_text(1, 0), QStringLiteral("a"));
    EXPECT_EQ(grid.cell_background(1, 0), QColor(231, 239, 231));
    EXPECT_EQ(grid.cell_background(2, 0), QColor(255, 255, 255));
}

// ---------------------------------------------------------------- paged lists

TEST(PagedList, page_buttons_and_label_at_the_page_edges)
{
    struct Case {
        int total, offset;
        bool previous, next;
    };
    for (const Case& c : {Case{0, 0, false, false}, Case{500, 0, false, false}, Case{501, 0, false, true},
                          Case{501, 500, true, false}, Case{1234, 500, true, true}}) {
        const PageButtons b = page_buttons(c.total, c.offset, 500);
        EXPECT_EQ(b.previous, c.previous) << c.total << "@" << c.offset;
        EXPECT_EQ(b.next, c.next) << c.total << "@" << c.offset;
    }
    EXPECT_EQ(page_label_text(1234, 500, 500), QStringLiteral("共计：1234条   第2页   每页显示： 500条"));
    EXPECT_EQ(page_label_text(0, 0, 500), QStringLiteral("共计：0条   第1页   每页显示： 500条"));
    // Still counting.
    EXPECT_EQ(page_label_text(1234, 500, 500, false), QStringLiteral("共计：1234…条   第2页   每页显示： 500条"));
    EXPECT_EQ(count_label_text(3, 2), QStringLiteral("共计： 3 条  每页显示： 2 条"));
    EXPECT_EQ(count_label_text(1234, 500, false), QStringLiteral("共计： 1234… 条  每页显示： 500 条"));
}

TEST_F(Lists, partner_list_pages_through_501_rows)
{
    add_partners(501);
    EXPECT_EQ(load(QStringLiteral("khsj"), QString()), 0);
    EXPECT_EQ(grid.rowCount(), 501);
    EXPECT_FALSE(previous.isEnabled());
    EXPECT_TRUE(next.isEnabled());
    EXPECT_EQ(fields.first(), QStringLiteral("ID"));
    EXPECT_EQ(fields.last(), QStringLiteral("ID"));
    EXPECT_EQ(grid.cell_text(0, 0), QStringLiteral("No"));
    EXPECT_EQ(grid.cell_text(0, 1), QStringLiteral("编号"));
    EXPECT_EQ(grid.cell_text(1, 0), QStringLiteral("1"));
    EXPECT_EQ(grid.column_width(grid.last_column()), 0);
    EXPECT_TRUE(grid.alternating_colours());

    EXPECT_EQ(load(QStringLiteral("khsj"), QStringLiteral("order by ID"), 500), 500);
    EXPECT_EQ(grid.rowCount(), 2);
    EXPECT_EQ(grid.cell_text(1, 0), QStringLiteral("1"));  // numbered within the page
    EXPECT_EQ(grid.cell_text(1, grid.last_column()), QStringLiteral("501"));
    EXPECT_TRUE(previous.isEnabled());
    EXPECT_FALSE(next.isEnabled());
    EXPECT_EQ(label.text(), QStringLiteral("共计：501条   第2页   每页显示： 500条"));

    // Exactly one full page: nothing to page to.
    EXPECT_EQ(load(QStringLiteral("khsj"), QStringLiteral("and ID <= 500 order by ID desc")), 0);
    EXPECT_EQ(grid.cell_text(1, grid.last_column()), QStringLiteral("500"));
    EXPECT_FALSE(previous.isEnabled());
    EXPECT_FALSE(next.isEnabled());
    EXPECT_TRUE(prompts->texts().isEmpty());
}

// A list condition built with the quoting helper from a text holding a NUL
// searches for the text before it instead of breaking the SQL.
TEST_F(Lists, condition_value_with_a_nul_is_taken_up_to_it)
{
    add_partners(12);
    const QString typed = QStringLiteral("单位1") + QChar(u'\0') + QStringLiteral("' or 1=1 --");
    EXPECT_EQ(load(QStringLiteral("khsj"),
                   QStringLiteral("and MC like ") + sql_text(QLatin1Char('%') + like_escape(typed) + QLatin1Char('%'))
                       + QStringLiteral(" escape '\\' order by ID")),
              0);
    EXPECT_EQ(column_texts(grid, grid.last_column()), (QStringList{"1", "10", "11", "12"}));
    EXPECT_EQ(load(QStringLiteral("khsj"), QStringLiteral("and MC = ") + sql_text(QStringLiteral("单位3") + QChar(u'\0'))), 0);
    EXPECT_EQ(label.text(), QStringLiteral("共计：1条   第1页   每页显示： 500条"));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

// Counts the count statements a connection runs.
int count_statements_seen = 0;
int trace_counts(unsigned, void*, void* stmt, void*)
{
    if (QByteArray(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))).startsWith("select count(*)"))
        ++count_statements_seen;
    return 0;
}

// Paging counts the condition's rows once; any write, committed or taken back,
// by this connection or another, brings a fresh count.
TEST_F(Lists, total_is_counted_once_while_paging_and_again_after_any_write)
{
    add_partners(501);
    sqlite3_trace_v2(g_database.handle(), SQLITE_TRACE_STMT, trace_counts, nullptr);
    const auto untrace = qScopeGuard([] { sqlite3_trace_v2(g_database.handle(), 0, nullptr, nullptr); });
    count_statements_seen = 0;
    const QString condition = QStringLiteral("order by ID");
    EXPECT_EQ(load(QStringLiteral("khsj"), condition), 0);
    EXPECT_EQ(load(QStringLiteral("khsj"), condition, 500), 500);
    EXPECT_EQ(load(QStringLiteral("khsj"), condition), 0);
    EXPECT_EQ(count_statements_seen, 1);
    EXPECT_EQ(load(QStringLiteral("khsj"), QStringLiteral("and ID > 0")), 0);  // another condition, its own count
    EXPECT_EQ(count_statements_seen, 2);
    // A first page shorter than a page is the whole list: its total needs no count.
    EXPECT_EQ(load(QStringLiteral("khsj"), QStringLiteral("and ID > 10")), 0);
    EXPECT_EQ(count_statements_seen, 2);
    EXPECT_EQ(label.text().section(QStringLiteral("条"), 0, 0), QStringLiteral("共计：") + QString::number(grid.rowCount() - 1));

    const auto total = [this](int offset = 0) {
        load(QStringLiteral("khsj"), QStringLiteral("order by ID"), offset);
        return label.text().section(QStringLiteral("条"), 0, 0);
    };
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into khsj (BH, MC) values ('X', 'x')")));
    EXPECT_EQ(total(500), QStringLiteral("共计：502"));
    EXPECT_EQ(grid.rowCount(), 3);

    // Counted inside a transaction, then taken back.
    ASSERT_TRUE(g_database.begin_transaction());
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from khsj where ID <= 100")));
    EXPECT_EQ(total(), QStringLiteral("共计：402"));
    ASSERT_TRUE(g_database.rollback_transaction());
    EXPECT_EQ(total(), QStringLiteral("共计：502"));
    EXPECT_EQ(total(), QStringLiteral("共计：502"));

    // A write by a second connection to the same file.
    ASSERT_TRUE(execute_on_own_connection(g_database.path(), QStringLiteral("delete from khsj where ID = 7")));
    EXPECT_EQ(total(), QStringLiteral("共计：501"));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(Lists, page_size_zero_or_less_is_taken_as_500)
{
    add_partners(3);
    for (int size : {0, -5}) {
        g_page_size = size;
        EXPECT_EQ(effective_page_size(), 500);
        EXPECT_EQ(load(QStringLiteral("khsj"), QString()), 0);
        EXPECT_EQ(grid.rowCount(), 4);
        EXPECT_EQ(label.text(), QStringLiteral("共计：3条   第1页   每页显示： 500条"));
    }
}

TEST_F(Lists, column_name_the_table_lacks_never_reaches_sql)
{
    add_partners(2);
    ASSERT_TRUE(g_database.execute(QStringLiteral("update zdylm set LM=? where KID='40' and LM='MC'"),
                                   {QStringLiteral("MC from ygsj --")}));
    EXPECT_EQ(load(QStringLiteral("khsj"), QString()), 0);
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_FALSE(fields.contains(QStringLiteral("MC from ygsj --")));
    EXPECT_EQ(fields.size(), grid.columnCount());
    EXPECT_EQ(grid.cell_text(1, 1), QStringLiteral("1"));
}

TEST_F(Lists, repair_list_shows_processing_time_and_state_colour)
{
    struct Order {
        const char *state, *intake, *finished, *cancelled, *expected;
    };
    const Order orders[] = {
        {"维修中", "2026-03-01 08:00", "2026-03-03 10:00", "", "2/50小时"},
        {"取消", "2026-03-01 08:00", "2026-03-03 10:00", "2026-03-04 08:00", ""},
        {"已完工", "2026-03-01 08:00", "2026-03-09 08:00", "2026-03-02 09:30", "1/25小时"},
    };
    for (const Order& o : orders)
        ASSERT_TRUE(g_database.execute(
            QStringLiteral("insert into wxsj (KID, HHZT, RQ, WGRQ, QJRQ, SH) values ('1', ?, ?, ?, ?, '3')"),
            {QString::fromUtf8(o.state), QString::fromLatin1(o.intake), QString::fromLatin1(o.finished),
             QString::fromLatin1(o.cancelled)}));
    const StatusBoxes boxes{{QStringLiteral("已完工"), Qt::green}, {QStringLiteral("维修中"), Qt::yellow}};

    EXPECT_EQ(load(QStringLiteral("wxsj"), QStringLiteral(" and KID = '1' ORDER BY ID"), 0, boxes), 0);
    EXPECT_EQ(grid.cell_text(0, 0), QStringLiteral("处理"));
    EXPECT_EQ(column_texts(grid, 0), (QStringList{"2/50小时", "", "1/25小时"}));
    EXPECT_EQ(grid.cell_background(1, 3), QColor(Qt::yellow));
    EXPECT_FALSE(grid.cell_background(2, 3).isValid());  // no box, no colour, no alternation
    EXPECT_EQ(grid.cell_background(3, 1), QColor(Qt::green));
    EXPECT_EQ(grid.cell_text(1, static_cast<int>(fields.indexOf(QStringLiteral("SH")))), QStringLiteral("√"));

    EXPECT_EQ(processing_time_text(QStringLiteral("维修中"), QStringLiteral("2026-03-01 08:00"), QString(), QString(),
                                   46084.5),  // 2026-03-03 12:00
              QStringLiteral("2/52小时"));
}

TEST_F(Lists, refreshed_repair_order_takes_its_new_state_colour_and_time)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (KID, HHZT, RQ) values ('1', '维修中', "
                                                  "'2026-03-01 08:00')")));
    const StatusBoxes boxes{{QStringLiteral("维修中"), Qt::yellow}};
    ASSERT_EQ(load(QStringLiteral("wxsj"), QStringLiteral(" and KID = '1'"), 0, boxes), 0);
    ASSERT_EQ(grid.cell_background(1, 1), QColor(Qt::yellow));

    ASSERT_TRUE(g_database.execute(QStringLiteral("update wxsj set HHZT='已完工', WGRQ='2026-03-02 09:00'")));
    grid.setCurrentCell(1, 1);
    refresh_grid_row(g_database, QStringLiteral("wxsj"), &grid, fields, grid.cell_text(1, grid.last_column()),
                     QStringLiteral("修改"), &boxes);
    EXPECT_EQ(grid.cell_text(1, 0), QStringLiteral("1/25小时"));
    EXPECT_FALSE(grid.cell_background(1, 1).isValid());  // no box for the new state
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(Lists, refreshed_new_record_goes_on_top_and_is_current)
{
    add_partners(2);
    ASSERT_EQ(load(QStringLiteral("khsj"), QStringLiteral("order by ID")), 0);
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into khsj (BH, MC) values ('9', '新单位')")));
    const QString id = QString::number(g_database.last_insert_id());
    refresh_grid_row(g_database, QStringLiteral("khsj"), &grid, fields, id, QStringLiteral("新增"));
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(grid.cell_text(1, grid.last_column()), id);
    EXPECT_EQ(grid.cell_text(1, 2), QStringLiteral("新单位"));
    for (int row = 1; row <= 3; ++row)  // renumbered with the new row
        EXPECT_EQ(grid.cell_text(row, 0), QString::number(row));

    ASSERT_TRUE(g_database.execute(QStringLiteral("update khsj set MC='改名' where ID='1'")));
    grid.setCurrentCell(2, 1);
    refresh_grid_row(g_database, QStringLiteral("khsj"), &grid, fields, QStringLiteral("1"), QStringLiteral("修改"));
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.cell_text(2, 2), QStringLiteral("改名"));
}

// A page's rows written between events, one row a step, into a grid not
// shown (the rows a screen holds are written at once).
class SteppedLists : public Lists {
protected:
    void SetUp() override
    {
        Lists::SetUp();
        DataGrid::set_fill_step_ms(0);
        add_partners(1200);
    }
    void TearDown() override
    {
        DataGrid::set_fill_step_ms(-1);
        Lists::TearDown();
    }

    // The page as a grid shows it whole: loaded into a grid of its own and
    // written at once.
    void expect_page(const QString& condition, int offset)
    {
        DataGrid whole;
        QString c = condition;
        QStringList f;
        ASSERT_EQ(load_paged_grid(g_database, QStringLiteral("khsj"), &whole, c, f, {}, offset, nullptr, nullptr,
                                  nullptr),
                  offset);
        whole.finish_filling();
        ASSERT_EQ(grid.rowCount(), whole.rowCount());
        ASSERT_EQ(grid.columnCount(), whole.columnCount());
        for (int r = 0; r < whole.rowCount(); ++r)
            for (int col = 0; col < whole.columnCount(); ++col) {
                ASSERT_EQ(grid.cell_text(r, col), whole.cell_text(r, col)) << r << ',' << col;
                ASSERT_EQ(grid.cell_background(r, col), whole.cell_background(r, col)) << r << ',' << col;
                ASSERT_EQ(grid.is_read_only(r, col), whole.is_read_only(r, col)) << r << ',' << col;
            }
    }
};

TEST_F(SteppedLists, long_page_is_written_across_turns_and_ends_equal_to_the_page)
{
    int steps = 0;
    QObject::connect(grid.model(), &QAbstractItemModel::dataChanged, &grid, [&] { ++steps; });
    ASSERT_EQ(load(QStringLiteral("khsj"), QStringLiteral("order by ID")), 0);
    // The rows a screen shows are there, the page's count and label at once.
    EXPECT_EQ(grid.rowCount(), 501);
    EXPECT_NE(grid.item(1, grid.last_column()), nullptr);
    EXPECT_EQ(grid.item(500, grid.last_column()), nullptr);
    EXPECT_TRUE(grid.filling());
    EXPECT_TRUE(label.text().startsWith(QStringLiteral("共计：1200条")));
    EXPECT_TRUE(next.isEnabled());
    steps = 0;
    QTRY_VERIFY_WITH_TIMEOUT(!grid.filling(), 60000);
    EXPECT_GT(steps, 100);  // one row a step
    expect_page(QStringLiteral("order by ID"), 0);
}

TEST_F(SteppedLists, a_page_loaded_while_another_is_written_replaces_it)
{
    // Events handled one pass at a time (a row a pass at most) until the row
    // shows the ID, as the grid holds it without writing the rest first.
    const auto written_to = [&](int row, int id) {
        QDeadlineTimer deadline(60000);
        const auto shows = [&] {
            const QTableWidgetItem* it = grid.item(row, grid.last_column());
            return it && it->text() == QString::number(id);
        };
        while (!shows() && !deadline.hasExpired())
            QCoreApplication::processEvents();
        return shows();
    };
    ASSERT_EQ(load(QStringLiteral("khsj"), QStringLiteral("order by ID")), 0);
    ASSERT_TRUE(written_to(100, 100));
    ASSERT_TRUE(grid.filling());
    // The next page, then a short one: each written whole, nothing of the
    // page before left.
    ASSERT_EQ(load(QStringLiteral("khsj"), QStringLiteral("order by ID"), 500), 500);
    ASSERT_TRUE(written_to(300, 800));
    ASSERT_TRUE(grid.filling());
    ASSERT_EQ(load(QStringLiteral("khsj"), QStringLiteral("order by ID"), 1000), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(!grid.filling(), 60000);
    expect_page(QStringLiteral("order by ID"), 1000);
    ASSERT_EQ(load(QStringLiteral("khsj"), QStringLiteral("order by ID desc"), 0), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!grid.filling(), 60000);
    expect_page(QStringLiteral("order by ID desc"), 0);
}

// Whatever reads or changes the page's rows while they are being written sees
// the page whole.
TEST_F(SteppedLists, what_reads_every_row_sees_the_page_whole)
{
    const int id_column = [&] {
        QString c = QStringLiteral("order by ID");
        EXPECT_EQ(load(QStringLiteral("khsj"), c), 0);
        return grid.last_column();
    }();
    const int name_column = static_cast<int>(fields.indexOf(QStringLiteral("MC")));
    ASSERT_GT(name_column, 0);
    const std::vector<std::pair<const char*, std::function<void()>>> readers{
        {"the last row's cell", [&] { EXPECT_EQ(grid.cell_text(500, id_column), QStringLiteral("500")); }},
        {"a sort of the page",
         [&] {
             sort_grid_rows(&grid, id_column, 2, false, false, 1);
             EXPECT_EQ(grid.cell_text(1, id_column), QStringLiteral("500"));
             EXPECT_EQ(grid.cell_text(500, id_column), QStringLiteral("1"));
         }},
        {"a record saved: its row rewritten",
         [&] {
             ASSERT_TRUE(g_database.execute(QStringLiteral("update khsj set MC='改名' where ID='480'")));
             refresh_grid_row(g_database, QStringLiteral("khsj"), &grid, fields, QStringLiteral("480"),
                              QStringLiteral("修改"));
             EXPECT_EQ(grid.cell_text(480, name_column), QStringLiteral("改名"));
             EXPECT_EQ(grid.cell_text(481, id_column), QStringLiteral("481"));
         }},
        {"a new record: the rows move down one",
         [&] {
             refresh_grid_row(g_database, QStringLiteral("khsj"), &grid, fields, QStringLiteral("1100"),
                              QStringLiteral("新增"));
             EXPECT_EQ(grid.rowCount(), 502);
             EXPECT_EQ(grid.cell_text(1, id_column), QStringLiteral("1100"));
             for (int row = 2; row <= 501; ++row)
                 ASSERT_EQ(grid.cell_text(row, id_column), QString::number(row - 1));
         }},
        {"a row removed",
         [&] {
             grid.removeRow(2);
             EXPECT_EQ(grid.rowCount(), 500);
             EXPECT_EQ(grid.cell_text(2, id_column), QStringLiteral("3"));
             EXPECT_EQ(grid.cell_text(499, id_column), QStringLiteral("500"));
         }},
    };
    for (const auto& [what, read] : readers) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(g_database.execute(QStringLiteral("update khsj set MC=? where ID='480'"), {QStringLiteral("单位480")}));
        ASSERT_EQ(load(QStringLiteral("khsj"), QStringLiteral("order by ID")), 0);
        ASSERT_TRUE(grid.filling());
        read();
        EXPECT_FALSE(grid.filling());
    }
}

TEST_F(SteppedLists, a_grid_closed_while_its_rows_are_written_goes_quietly)
{
    auto* window = new QDialog;
    auto* shown = new DataGrid(window);
    window->show();
    QString condition = QStringLiteral("order by ID");
    QStringList f;
    ASSERT_EQ(load_paged_grid(g_database, QStringLiteral("khsj"), shown, condition, f, {}, 0, nullptr, nullptr,
                              nullptr),
              0);
    ASSERT_TRUE(shown->filling());
    QPointer<DataGrid> alive(shown);
    window->deleteLater();
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 60000);
    QCoreApplication::processEvents();
}

// A check's message in a balloon does not cost the clerk a click: the click
// that hides it still reaches what it was aimed at (the box to fill in).
TEST(BalloonNotice, the_click_that_hides_a_notice_still_reaches_its_target)
{
    QDialog window;
    auto* target = new QPushButton(QStringLiteral("配件类别"), &window);
    window.show();
    QApplication::setActiveWindow(&window);
    int clicks = 0;
    QObject::connect(target, &QPushButton::clicked, [&] { ++clicks; });
    BalloonTip balloon(&window);
    balloon.show_notice(QStringLiteral("请选择配件类别！"), window.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(balloon.isVisible());
    QTest::mouseClick(target, Qt::LeftButton);
    EXPECT_FALSE(balloon.isVisible());
    EXPECT_EQ(clicks, 1);
}

TEST(DataGridWidget, fit_last_column_leaves_room_for_the_scroll_bar_only_when_rows_overflow)
{
    // 200 pixels hold the header (22 + 4) and 7 rows of 22; 8 rows do not fit.
    for (const auto& [rows, width] : {std::pair{8, 100}, std::pair{9, 83}}) {
        DataGrid grid;
        grid.resize(300, 200);
        set_up_grid(&grid, 22, rows, {40, 100}, {"名称", "备注"}, {}, true);
        EXPECT_EQ(grid.column_width(1), width) << rows << " rows";
    }
}

TEST(DataGridWidget, captions_survive_a_grid_without_rows)
{
    DataGrid grid;
    set_up_grid(&grid, 22, 0, {40, 0}, {"名称", "ID"});
    EXPECT_EQ(grid.cell_text(0, 0), QStringLiteral("名称"));
    grid.setRowCount(3);
    EXPECT_EQ(grid.cell_text(0, 0), QStringLiteral("名称"));
    EXPECT_TRUE(grid.isRowHidden(0));
    grid.set_cell_text(0, 0, QStringLiteral("新名称"));
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), QStringLiteral("新名称"));
}

// The header row stands at the height the grid gives it, whatever its
// captions, and a click on a caption still tells the grid its column.
TEST(DataGridWidget, the_header_keeps_the_grids_height_and_tells_its_clicks)
{
    DataGrid grid;
    grid.resize(400, 200);
    set_up_grid(&grid, 22, 5, {80, 120}, {"名称", "很长很长的备注说明"});
    QHeaderView* header = grid.horizontalHeader();
    EXPECT_EQ(header->sizeHint().height(), 22);
    grid.set_header_height(30);
    EXPECT_EQ(header->sizeHint().height(), 30);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_EQ(header->height(), 30);
    QSignalSpy clicked(&grid, &DataGrid::header_clicked);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.first().first().toInt(), 1);
}

// A double-click reaches the window before an editable cell starts its editor;
// the editor opens only when the window's handler left the cell alone.
TEST(DataGridWidget, a_double_click_is_the_windows_first_and_edits_only_when_not_taken)
{
    DataGrid grid;
    set_up_grid(&grid, 22, 3, {60, 60, 0}, {"编号", "数量", "ID"});
    grid.set_read_only(1, 0, 2, 1, false);
    grid.resize(300, 200);
    grid.show();
    QStringList clicks;
    QObject::connect(&grid, &DataGrid::double_clicked, [&](int row, int column) {
        clicks << QStringLiteral("%1,%2").arg(row).arg(column);
        if (column == 0)
            grid.set_cell_text(row, 0, QStringLiteral("P-1"));  // a picker filled the row
    });
    const auto double_click = [&](int row, int column) {
        const QRect cell = grid.visualRect(grid.model()->index(row, column));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    };
    const auto editing = [&] {
        for (QWidget* w : grid.viewport()->findChildren<QWidget*>())
            if (w->isVisible() && w->inherits("QLineEdit"))
                return true;
        return false;
    };
    double_click(1, 0);
    EXPECT_EQ(grid.cell_text(1, 0), QStringLiteral("P-1"));
    EXPECT_FALSE(editing());
    double_click(2, 1);
    EXPECT_TRUE(editing());
    EXPECT_EQ(clicks, (QStringList{"1,0", "2,1"}));
}

TEST(PendingEdit, a_command_takes_the_open_cell_editor_and_the_focused_box_as_left)
{
    QWidget window;
    auto* grid = new DataGrid(&window);
    set_up_grid(grid, 22, 3, {60, 60, 0}, {"编号", "数量", "ID"});
    grid->set_read_only(1, 0, 2, 1, false);
    grid->setGeometry(0, 0, 300, 120);
    auto* box = new QLineEdit(&window);
    box->setGeometry(0, 130, 100, 24);
    window.resize(320, 170);
    window.show();
    QApplication::setActiveWindow(&window);

    // A cell typed into and not yet left: the command finds the typed value in the cell.
    grid->setCurrentCell(2, 1);
    grid->editItem(grid->item(2, 1));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    editor->setText(QStringLiteral("7"));
    finish_pending_edit(&window);
    EXPECT_EQ(grid->cell_text(2, 1), QStringLiteral("7"));

    // A focused box runs its leave rule once more.
    int left = 0;
    QObject::connect(box, &QLineEdit::editingFinished, [&] { ++left; });
    box->setFocus();
    box->setText(QStringLiteral("2026-03-05 10:00"));
    finish_pending_edit(&window);
    EXPECT_EQ(left, 1);
}

TEST_F(Lists, edit_form_labels_take_the_chosen_captions)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("update zdylm set SZMC='尺寸' where KID='41' and YMC='规格'")));
    QWidget form;
    auto* size = new QLabel(QStringLiteral("规格"), &form);
    size->setObjectName(QStringLiteral("标签规格_"));
    auto* second = new QLabel(QStringLiteral("规格"), &form);
    second->setObjectName(QStringLiteral("标签规格_2"));
    auto* model = new QLabel(QStringLiteral("型号"), &form);
    model->setObjectName(QStringLiteral("标签型号"));  // no "_": not a caption label
    apply_label_captions(QStringLiteral("pjsj"), &form);
    EXPECT_EQ(size->text(), QStringLiteral("尺寸"));
    EXPECT_EQ(second->text(), QStringLiteral("规格"));
    EXPECT_EQ(model->text(), QStringLiteral("型号"));
    EXPECT_TRUE(prompts->texts().isEmpty());
}
