/*
 * Checks the stocktake workflow against the database that StockTest prepares: numbering of
 * stocktake headers, opening and closing them, the sign of an adjustment quantity, and the
 * StocktakeWindow that moves counts between its uncounted and counted pages and generates
 * adjustment documents. StocktakeTest seeds a fixed business date, an operator, two warehouses,
 * partners, a handler and three parts. StocktakeWindowTest books stock into them with real
 * purchase documents and builds one window per test. Its helpers drive that window as an operator
 * would: choose a warehouse, start, type counts, answer the confirmation and move. Several tests
 * play a second computer, through a second window or a separate connection, and check that stale
 * windows and held adjustments leave stock and kctz untouched.
 */
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/session.h"
#include "documents/document_routines.h"
#include "documents/numbering.h"
#include "documents/posting_invariants.h"
#include "stock/stock_document.h"
#include "stock/stock_document_window.h"
#include "stock/stock_views.h"
#include "stock/stocktake.h"
#include "stock/stocktake_window.h"
#include "storage/ini_file.h"
#include "stock_fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include <memory>

namespace {

// Shipped kinds: 2 进货单 (partners of type 进货单), 10 盘点单 (direction 进).
const QString kPurchase = QStringLiteral("2");
// The same id appears literally as klb ID=10 in the statements that blank, restore or copy this
// kind's direction, so those statements must change along with this constant.
const QString kStocktakeIn = QStringLiteral("10");

// Column indices in the stocktake window's grid, used with cell_text, set_cell_text and the check
// calls. Data rows start at 1, and a rowCount() of 1 means the grid lists nothing.
constexpr int kBook = 6, kCounted = 7, kDifference = 8, kCheck = 9, kPart = 10, kAdjustedBy = 11;

// Each test starts from the same business date, operator and master data, so the header numbers,
// dates and status texts asserted below are fixed values.
class StocktakeTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        // The business date is the default stocktake date: it appears in the status label and in
        // the headers opened without an explicit date.
        g_business_date = make_datetime(QDate(2026, 3, 5));
        // The operator name is written into the ZDYG column of each header this fixture opens.
        g_operator_name = QStringLiteral("张三");
        north = add_warehouse(QStringLiteral("K1"), QStringLiteral("北库"));
        south = add_warehouse(QStringLiteral("K2"), QStringLiteral("南库"));
        exec(QStringLiteral("insert into dqpp (BH, MC) values ('B1', '格力')"));
        // last_insert_id is read right after the brand insert, before anything else writes, so it
        // is the brand's id.
        const QString brand = QString::number(g_database.last_insert_id());
        // The partner type matches the name of the purchase kind. The counter partner below
        // matches the stocktake kind, and the issue-kind test renames its type when it adds a new
        // kind.
        supplier = insert(QStringLiteral("insert into khsj (BH, MC, DWLX, XS, YE) values ('D1', '华强电子', '进货单', '假', 0)"));
        counter = insert(QStringLiteral("insert into khsj (BH, MC, DWLX, XS, YE) values ('D2', '盘点调整', '盘点单', '假', 0)"));
        handler = insert(QStringLiteral("insert into ygsj (MC, YWY, XS, QXZID) values ('李四', '真', '假', '真')"));
        // Parts get ascending ids in this order, and the window lists parts by id, so the tests
        // expect compressor, capacitor, fan.
        compressor = add_part(QStringLiteral("压缩机"), QString(), false, QStringLiteral("P1"));
        capacitor = add_part(QStringLiteral("启动电容"), QString(), false, QStringLiteral("P2"));
        fan = add_part(QStringLiteral("风扇电机"), QString(), false, QStringLiteral("P3"));
        // There is no where clause, so every part that exists at this point gets the brand and
        // model. The grid shows the brand in column 0. Parts inserted later by a test keep no
        // brand.
        exec(QStringLiteral("update pjsj set PPID=?, XH='KFR-35'"), {brand});
    }

    // ASSERT_TRUE inside a helper only returns from the helper, so a failing statement stops the
    // setup step but not the calling test.
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(g_database.execute(sql, params)) << g_database.last_error().toStdString();
    }
    // This uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a
    // function that returns a value. A failed insert is reported and an id is still returned.
    QString insert(const QString& sql, const QVariantList& params = {})
    {
        EXPECT_TRUE(g_database.execute(sql, params)) << g_database.last_error().toStdString();
        return QString::number(g_database.last_insert_id());
    }

    // Books stock the way a purchase does, so that stock and lines agree.
    void purchase(const QString& warehouse, const QList<std::pair<QString, QString>>& parts_and_quantities,
                  const QString& price = QStringLiteral("20"))
    {
        // Dated 2026-03-01, before the business date, so the stock is already booked when a
        // stocktake on 2026-03-05 reads the book quantities.
        StockDocument doc;
        doc.kind_id = kPurchase;
        doc.number = next_document_number(kPurchase);
        doc.date = QStringLiteral("2026-03-01");
        doc.counterparty_id = supplier;
        doc.warehouse_id = warehouse;
        doc.handler_id = handler;
        doc.account_id = QStringLiteral("-1");
        for (const auto& [part, quantity] : parts_and_quantities)
            doc.lines << StockLine{part, field(QStringLiteral("select BH from pjsj where ID=?"), {part}), quantity, price};
        // On failure the collected prompt texts are joined into the message, to show why the save
        // was refused.
        ASSERT_TRUE(save_stock_document(doc)) << prompts->texts().join(QLatin1Char(';')).toStdString();
    }

    double stock(const QString& part, const QString& warehouse)
    {
        // The stock is the sum of Qty over the pjkc rows of that part and warehouse. ifnull turns
        // "no rows" into 0 rather than an empty field.
        return field(QStringLiteral("select ifnull(sum(Qty),0) from pjkc where PJID=? and KFID=?"), {part, warehouse})
            .toDouble();
    }

    // All ids are kept as strings because they are passed straight as query parameters and
    // compared with cell texts.
    QString north, south, supplier, counter, handler, compressor, capacitor, fan;
};

// ---------------------------------------------------------------- numbers and states

TEST_F(StocktakeTest, numbers_count_down_from_minus_100001_and_never_repeat)
{
    // With no headers at all, numbering starts at -100001.
    EXPECT_EQ(next_stocktake_number(), QStringLiteral("-100001"));
    // Three headers of any warehouses and dates: -100004, or the next free one.
    exec(QStringLiteral("insert into kctz (BH, RQ, KFID, PJID, ZDYGID) values ('-100001','2026-01-01',?,'','3'),"
                        "('-100002','2026-01-02',?,'','3'),('-100003','2026-01-01',?,'','0')"),
         {north, north, south});
    EXPECT_EQ(next_stocktake_number(), QStringLiteral("-100004"));
    // A count row (PJID set) with -100004 also uses up that number, so the next one is -100005.
    exec(QStringLiteral("insert into kctz (BH, KFID, PJID) values ('-100004', ?, ?)"), {north, fan});
    EXPECT_EQ(next_stocktake_number(), QStringLiteral("-100005"));

    // Past ten thousand headers numbering goes on.
    exec(QStringLiteral("delete from kctz"));
    // The recursive CTE writes 10001 headers, -100001 down to -110001. The next free number is
    // therefore -110002, which shows numbering has no cap at ten thousand.
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 10001) "
                        "insert into kctz (BH, RQ, KFID, PJID, ZDYGID) select -100000 - i, '2026-01-01', '1', '', '3' "
                        "from n"));
    EXPECT_EQ(next_stocktake_number(), QStringLiteral("-110002"));
}

TEST_F(StocktakeTest, confirming_twice_continues_the_open_stocktake_and_a_closed_one_gets_a_new_number)
{
    // open_stocktake returns the number of the header it uses. With nothing open for the warehouse
    // and date, a new header takes the first number.
    const QString first = open_stocktake(north, QStringLiteral("2026-03-05"));
    EXPECT_EQ(first, QStringLiteral("-100001"));
    // Opening the same warehouse and date while its header is open reuses that header: still one
    // row in kctz.
    EXPECT_EQ(open_stocktake(north, QStringLiteral("2026-03-05")), first);
    EXPECT_EQ(field(QStringLiteral("select count(*) from kctz")), QStringLiteral("1"));
    // A fresh header has an empty PJID, SL 0, the operator's name and ZDYGID '0'.
    EXPECT_EQ(field(QStringLiteral("select BH||'|'||RQ||'|'||KFID||'|'||PJID||'|'||SL||'|'||ZDYG||'|'||ZDYGID "
                                   "from kctz")),
              QStringLiteral("-100001|2026-03-05|") + north + QStringLiteral("||0|张三|0"));

    // Once the header is closed, the same warehouse and date get a new number instead of the
    // closed one.
    ASSERT_TRUE(close_stocktake(north, QStringLiteral("2026-03-05")));
    EXPECT_EQ(open_stocktake(north, QStringLiteral("2026-03-05")), QStringLiteral("-100002"));

    // A failed header insert starts nothing.
    make_fail(QStringLiteral("kctz"), QStringLiteral("insert"));
    EXPECT_EQ(open_stocktake(south, QStringLiteral("2026-03-05")), QString());
    EXPECT_EQ(prompts->last_text().left(8), QStringLiteral("  [kctz]"));
}

// The direction decides the sign: an out kind negates the counted difference, an in kind keeps it.
// Zero stays "0", never "-0", and a fraction such as -2.5 keeps its digits.
TEST_F(StocktakeTest, adjustment_quantity_follows_the_kind_direction)
{
    const struct {
        const char* direction;
        const char* difference;
        const char* quantity;
    } cases[] = {
        {"出", "2", "-2"}, {"出", "-2", "2"}, {"出", "0", "0"}, {"进", "2", "2"}, {"进", "-2.5", "-2.5"}, {"进", "0", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(adjustment_quantity(QString::fromUtf8(c.direction), QString::fromUtf8(c.difference)),
                  QString::fromUtf8(c.quantity))
            << c.direction << c.difference;
}

// ---------------------------------------------------------------- window

class StocktakeWindowTest : public StocktakeTest {
protected:
    // North holds compressor 5, capacitor 3 and fan 4; south holds compressor 9. Every line is
    // priced 20, and these book quantities are what later differences are measured against.
    void SetUp() override
    {
        StocktakeTest::SetUp();
        purchase(north, {{compressor, QStringLiteral("5")}, {capacitor, QStringLiteral("3")}, {fan, QStringLiteral("4")}});
        purchase(south, {{compressor, QStringLiteral("9")}});
        // The window is built after the purchases, so the stock it first loads already includes
        // them.
        window = std::make_unique<StocktakeWindow>();
    }
    void TearDown() override
    {
        // The window is destroyed before the base fixture's own teardown runs.
        window.reset();
        StocktakeTest::TearDown();
    }

    void choose(const QString& warehouse)
    {
        // The combo's item data holds the warehouse id as an integer, hence toLongLong. The
        // window's state update is then called directly, as it is after the operator's choice.
        window->warehouse_combo()->setCurrentIndex(window->warehouse_combo()->findData(warehouse.toLongLong()));
        window->show_warehouse_stocktake_state();
    }
    void start(const QString& warehouse, const QDate& date = QDate())
    {
        // The options panel has to be shown before a warehouse is chosen. Without a valid date the
        // date box keeps what the window put there, normally the business date.
        window->show_stocktake_options();
        choose(warehouse);
        if (date.isValid())
            window->date_box()->setDate(date);
        window->start_stocktake();
    }
    int row_of(const QString& part)
    {
        // This scans data rows only and returns -1 when the part is not listed, so callers assert
        // a positive row before using it.
        for (int r = 1; r <= window->grid()->last_row(); ++r)
            if (window->grid()->cell_text(r, kPart) == part)
                return r;
        return -1;
    }
    // Types the counted quantity as the operator does.
    void count(const QString& part, const QString& quantity)
    {
        const int row = row_of(part);
        ASSERT_GT(row, 0);
        // Setting the counted cell triggers the window's own handling: the difference column and
        // the check box follow, as the first window test shows.
        window->grid()->set_cell_text(row, kCounted, quantity);
    }
    void uncounted_page()
    {
        // Page 0 lists uncounted parts and page 1 the counted ones. The same move button moves
        // checked rows on page 0 and deletes the current row on page 1.
        window->tabs()->setCurrentIndex(0);
    }
    void move_checked()
    {
        // The accept is queued before the call because move_counted_rows asks for confirmation
        // first.
        prompts->accept();  // 确定进行盘点吗？
        window->move_counted_rows();
    }
    QStringList parts_listed()
    {
        QStringList parts;
        // The part id of every data row, in grid order, so assertions see both which parts are
        // listed and their order.
        for (int r = 1; r <= window->grid()->last_row(); ++r)
            parts << window->grid()->cell_text(r, kPart);
        return parts;
    }
    // The counterparty and handler of a generated adjustment, as the operator chooses them.
    void fill_header(StockDocumentWindow* doc)
    {
        // A generated adjustment leaves counterparty and handler for the operator. Without them
        // its save is not expected to succeed, so the tests that save call this first.
        doc->counterparty_combo()->setCurrentIndex(doc->counterparty_combo()->findData(counter.toLongLong()));
        doc->handler_combo()->setCurrentIndex(doc->handler_combo()->findData(handler.toLongLong()));
    }
    // Starts the north stocktake, stores the counts and shows the counted page.
    void counted(const QList<std::pair<QString, QString>>& parts_and_counts)
    {
        // This always uses north and the business date, so the counts land in a fresh header
        // numbered -100001 unless a test opened others first.
        start(north);
        uncounted_page();
        for (const auto& [part, quantity] : parts_and_counts)
            count(part, quantity);
        move_checked();
        window->tabs()->setCurrentIndex(1);
    }
    // Another computer's statement, on a connection of its own.
    void elsewhere(const QString& sql, const QVariantList& params = {})
    {
        // The statement runs on its own connection to the database file, so it changes data behind
        // the window's back, as another computer would.
        ASSERT_TRUE(execute_on_own_connection(home_path(QStringLiteral("qz_data.wdb")), sql, params)) << sql.toStdString();
    }
    // An adjustment generated from the compressor's count (book 5, counted 2)
    // and held open, its header filled in.
    std::unique_ptr<StockDocumentWindow> held_adjustment()
    {
        // Book 5 and counted 2 give a difference of -3, which is the single line the adjustment
        // holds.
        counted({{compressor, QStringLiteral("2")}});
        std::unique_ptr<StockDocumentWindow> doc(window->create_stocktake_document());
        // EXPECT rather than ASSERT, because a function returning a value cannot use ASSERT. A
        // null pointer is returned and the caller asserts on it.
        EXPECT_NE(doc, nullptr) << prompts->texts().join(QLatin1Char(';')).toStdString();
        if (doc)
            fill_header(doc.get());
        return doc;
    }
    // A refused save of the held adjustment: nothing booked or marked, the form as it was.
    void expect_refused(StockDocumentWindow& doc, const QString& message)
    {
        // The dump is taken before the save so that any insert, delete or change of a kctz row
        // during the refused save shows as a difference.
        const QString before = kctz_dump();
        // The shown prompts are cleared so the refusal must be the only message, with no question
        // or second error.
        prompts->shown.clear();
        EXPECT_EQ(doc.save_stock_document(), 0);
        EXPECT_EQ(prompts->texts(), QStringList{message});
        EXPECT_DOUBLE_EQ(stock(compressor, north), 5);
        // No document of the stocktake kind may exist, and no count may carry an adjustment id in
        // TZDJID.
        EXPECT_EQ(field(QStringLiteral("select count(*) from wxsj where KID=?"), {kStocktakeIn}), QStringLiteral("0"));
        EXPECT_EQ(field(QStringLiteral("select count(*) from kctz where TZDJID<>''")), QStringLiteral("0"));
        EXPECT_EQ(kctz_dump(), before);
        // The form stays modified with no document id, so the operator can still see and resend
        // it. Its one line still reads -3 for the compressor.
        EXPECT_TRUE(doc.modified());
        EXPECT_TRUE(doc.document_id().isEmpty());
        const StockDocument held = doc.form_document();
        ASSERT_EQ(held.lines.size(), 1);
        EXPECT_EQ(held.lines[0].part_id, compressor);
        EXPECT_DOUBLE_EQ(text_to_number(held.lines[0].quantity), -3);
        EXPECT_EQ(check_posting_invariants(), QStringList());
    }
    QString kctz_dump()
    {
        // The row id and the counted columns are concatenated without separators. That is enough
        // to notice whether anything changed, not to read the values back.
        return column(QStringLiteral("select ID||BH||RQ||KFID||PJID||SL||ZDYGID||DWID from kctz order by ID"))
            .join(QLatin1Char('\n'));
    }

    std::unique_ptr<StocktakeWindow> window;
};

TEST_F(StocktakeWindowTest, counting_moves_checked_rows_to_the_counted_page_with_their_differences)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("库存盘点"));
    EXPECT_EQ(window->findChild<DataGrid*>(QStringLiteral("高级表格1")), window->grid());
    // Before a stocktake is started, the pages, the move button, the kind choice and the generate
    // button are all disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{window->tabs(), window->move_button(), window->kind_combo(),
                                                      window->generate_button()})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(window->kind_combo()->currentText(), QStringLiteral("盘点单"));

    // Starting with no warehouse chosen only prompts 请选择库房.
    window->start_stocktake();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请选择库房"));
    start(north);
    EXPECT_TRUE(window->options_panel()->isHidden());
    EXPECT_EQ(g_stocktake_number, QStringLiteral("-100001"));
    // The chosen warehouse is remembered in the config file, and the options use it the next time
    // they are shown.
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("盘点仓库"), QStringLiteral("最后盘点仓库ID")), north);
    EXPECT_EQ(window->status_label()->text(), QStringLiteral("盘点仓库：北库      盘点日期：2026-03-05"));
    // The window opens on the counted page, which is empty at first (rowCount 1), yet generating
    // is already enabled.
    EXPECT_EQ(window->tabs()->currentIndex(), 1);
    EXPECT_EQ(window->grid()->rowCount(), 1);
    EXPECT_TRUE(window->generate_button()->isEnabled());

    uncounted_page();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("库存调整 - - 未盘点表"));
    EXPECT_EQ(window->move_button()->text(), QStringLiteral("未盘转已盘"));
    EXPECT_FALSE(window->kind_combo()->isEnabled());
    // Every part is listed in id order. Column 5 shows the purchase price 20, and the book column
    // is read-only while the counted column takes input.
    EXPECT_EQ(parts_listed(), QStringList({compressor, capacitor, fan}));
    const int first = row_of(compressor);
    EXPECT_EQ(window->grid()->cell_text(first, 0), QStringLiteral("格力"));
    EXPECT_EQ(window->grid()->cell_text(first, 3), QStringLiteral("压缩机"));
    EXPECT_EQ(window->grid()->cell_text(first, 5), QStringLiteral("20"));
    EXPECT_EQ(window->grid()->cell_text(first, kBook), QStringLiteral("5"));
    EXPECT_FALSE(window->grid()->is_read_only(first, kCounted));
    EXPECT_TRUE(window->grid()->is_read_only(first, kBook));

    // A count differing from the book checks the row; "5.0" differs as text.
    count(compressor, QStringLiteral("7"));
    // Counting 7 against a book of 5 gives a difference of 7 - 5 = 2, and the row becomes checked.
    EXPECT_EQ(window->grid()->cell_text(first, kDifference), QStringLiteral("2"));
    EXPECT_TRUE(window->grid()->is_checked(first, kCheck));
    // Counting "4.0" against a book of "4" gives a difference of 0, but the texts differ, so the
    // row is still checked.
    count(fan, QStringLiteral("4.0"));
    EXPECT_EQ(window->grid()->cell_text(row_of(fan), kDifference), QStringLiteral("0"));
    EXPECT_TRUE(window->grid()->is_checked(row_of(fan), kCheck));
    // Back to the book text: the check stays; toggling it says there is nothing to adjust.
    count(fan, QStringLiteral("4"));
    EXPECT_TRUE(window->grid()->is_checked(row_of(fan), kCheck));
    // Unchecking the fan prompts 无调整数据！. Checking the uncounted capacitor does not add a second
    // prompt, so the message is counted exactly once.
    window->grid()->set_checked(row_of(fan), kCheck, false);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("无调整数据！"));
    window->grid()->set_checked(row_of(capacitor), kCheck, true);
    EXPECT_EQ(prompts->texts().count(QStringLiteral("无调整数据！")), 1);
    count(capacitor, QStringLiteral("1"));

    // The fan is unchecked, so only the compressor (7) and the capacitor (1) move. Each gets a
    // count row under -100001 with ZDYGID '0', and DWID equal to its part id.
    move_checked();
    EXPECT_EQ(parts_listed(), QStringList({fan}));
    EXPECT_EQ(column(QStringLiteral("select BH||'|'||KFID||'|'||PJID||'|'||SL||'|'||ZDYGID||'|'||DWID from kctz "
                                    "where PJID<>'' order by ID")),
              QStringList({QStringLiteral("-100001|%1|%2|7|0|%2").arg(north, compressor),
                           QStringLiteral("-100001|%1|%2|1|0|%2").arg(north, capacitor)}));
    // The kctzmx log gets one row per stored count, with the number written without its minus
    // sign.
    EXPECT_EQ(column(QStringLiteral("select BH||'|'||PJID||'|'||SL from kctzmx order by ID")),
              QStringList({QStringLiteral("100001|%1|7").arg(compressor), QStringLiteral("100001|%1|1").arg(capacitor)}));

    // Nothing checked any more.
    move_checked();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请把需要转换的数据设置为选中状态！"));

    // On the counted page the move button becomes the delete action, and the check column is
    // hidden by giving it width 0.
    window->tabs()->setCurrentIndex(1);
    EXPECT_EQ(window->move_button()->text(), QStringLiteral("已盘删除"));
    EXPECT_EQ(parts_listed(), QStringList({compressor, capacitor}));
    EXPECT_EQ(window->grid()->cell_text(row_of(capacitor), kCounted), QStringLiteral("1"));
    // Counting 1 against a book of 3 gives a difference of 1 - 3 = -2.
    EXPECT_EQ(window->grid()->cell_text(row_of(capacitor), kDifference), QStringLiteral("-2"));
    EXPECT_EQ(window->grid()->column_width(kCheck), 0);

    // Deleting a counted row puts the part back among the uncounted, without a count.
    prompts->accept();
    // With the current cell on row 0, which is not a data row, deleting only prompts 请选择要删除数据！.
    window->grid()->setCurrentCell(0, 0);
    window->move_counted_rows();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请选择要删除数据！"));
    window->grid()->setCurrentCell(row_of(capacitor), 1);
    prompts->accept();
    window->move_counted_rows();
    EXPECT_EQ(parts_listed(), QStringList({compressor}));
    // Deleting the capacitor's count leaves both kctzmx rows in place: the log keeps what was
    // counted.
    EXPECT_EQ(field(QStringLiteral("select count(*) from kctzmx")), QStringLiteral("2"));
    uncounted_page();
    EXPECT_EQ(parts_listed(), QStringList({capacitor, fan}));
    // Back on the uncounted page the capacitor appears again with an empty count, not its former
    // 1.
    EXPECT_EQ(window->grid()->cell_text(row_of(capacitor), kCounted), QString());

    // Enter in the search box lists matching uncounted parts, also from the counted page.
    window->tabs()->setCurrentIndex(1);
    type_text(window->search_box(), QStringLiteral("电容"));
    press_enter(window->search_box());
    // Searching switches to the uncounted page and filters it by name, so only the capacitor
    // matches 电容.
    EXPECT_EQ(window->tabs()->currentIndex(), 0);
    EXPECT_EQ(parts_listed(), QStringList({capacitor}));
}

TEST_F(StocktakeWindowTest, a_count_that_is_no_number_or_a_failing_write_stores_nothing)
{
    start(north);
    uncounted_page();
    count(compressor, QStringLiteral("7"));
    // The capacitor is row 2. Its text "abc" is no number, so the move is refused for the whole
    // batch and names that row.
    count(capacitor, QStringLiteral("abc"));
    const QString before = kctz_dump();
    move_checked();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("第2行：盘点数量有误"));
    EXPECT_EQ(kctz_dump(), before);
    // All three rows stay on the page. The valid compressor row was not stored either, because the
    // counts are checked before anything is written.
    EXPECT_EQ(window->grid()->last_row(), 3);

    // An empty count of a checked row would zero the stock as well.
    count(capacitor, QString());
    window->grid()->set_checked(row_of(capacitor), kCheck, true);
    move_checked();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("第2行：盘点数量有误"));

    // The log insert of the second row fails: the first row's writes go back too.
    count(capacitor, QStringLiteral("2"));
    // The trigger aborts only the capacitor's log insert. The compressor row, written first, must
    // disappear with it.
    exec(QStringLiteral("create trigger fail_second before insert on kctzmx when new.PJID = '%1' "
                        "begin select raise(abort, 'refused'); end")
             .arg(capacitor));
    move_checked();
    // The failure prompt begins with the table name in brackets, and kctz, kctzmx and the page all
    // read as before the move.
    EXPECT_EQ(prompts->last_text().left(10), QStringLiteral("  [kctzmx]"));
    EXPECT_EQ(kctz_dump(), before);
    EXPECT_EQ(field(QStringLiteral("select count(*) from kctzmx")), QStringLiteral("0"));
    EXPECT_EQ(parts_listed(), QStringList({compressor, capacitor, fan}));
}

TEST_F(StocktakeWindowTest, options_follow_the_newest_row_and_clearing_touches_only_its_warehouse_and_date)
{
    // Without stocktakes: no warehouse remembered, date free on the business date.
    window->show_stocktake_options();
    EXPECT_FALSE(window->options_panel()->isHidden());
    EXPECT_EQ(window->warehouse_combo()->currentIndex(), -1);
    EXPECT_TRUE(window->date_box()->isEnabled());
    EXPECT_FALSE(window->clear_button()->isEnabled());

    // The south stocktake gets -100001 and its compressor count. The north one, started on
    // 2026-03-04, gets -100002.
    start(south);
    uncounted_page();
    count(compressor, QStringLiteral("8"));
    move_checked();
    start(north, QDate(2026, 3, 4));
    EXPECT_EQ(g_stocktake_number, QStringLiteral("-100002"));
    uncounted_page();
    count(compressor, QStringLiteral("6"));
    move_checked();

    // The remembered warehouse holds the newest row: chosen again, date locked on it.
    window->show_stocktake_options();
    // The remembered warehouse is north, whose count is the newest row. The date box is locked on
    // that stocktake's date, and clearing is offered.
    EXPECT_EQ(window->warehouse_combo()->currentData().toString(), north);
    EXPECT_FALSE(window->date_box()->isEnabled());
    EXPECT_EQ(window->date_box()->date(), QDate(2026, 3, 4));
    EXPECT_TRUE(window->clear_button()->isEnabled());
    // The other warehouse's open stocktake is not the newest row: date free.
    choose(south);
    EXPECT_TRUE(window->date_box()->isEnabled());
    EXPECT_EQ(window->date_box()->date(), QDate(2026, 3, 5));
    EXPECT_FALSE(window->clear_button()->isEnabled());

    // North is chosen again, so clearing applies only to north on 2026-03-04.
    choose(north);
    prompts->accept();  // 请确认是否清除以前的盘点数据吗？
    window->clear_stocktake();
    // North's count row is gone and its header reads '3'. South keeps header and count, both '0'.
    EXPECT_EQ(field(QStringLiteral("select group_concat(ZDYGID) from kctz where KFID=?"), {north}),
              QStringLiteral("3"));
    EXPECT_EQ(field(QStringLiteral("select group_concat(ZDYGID) from kctz where KFID=?"), {south}),
              QStringLiteral("0,0"));
    // Clearing also forgets the remembered warehouse, so the options open with no warehouse
    // chosen.
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("盘点仓库"), QStringLiteral("最后盘点仓库ID")), QString());
    EXPECT_EQ(window->warehouse_combo()->currentIndex(), -1);
    // The stocktake on screen is closed: nothing more is counted into it.
    EXPECT_FALSE(window->move_button()->isEnabled());
    EXPECT_EQ(window->grid()->rowCount(), 1);

    // The same warehouse and date again: a new stocktake in which the part is uncounted.
    start(north, QDate(2026, 3, 4));
    EXPECT_EQ(g_stocktake_number, QStringLiteral("-100003"));
    EXPECT_EQ(parts_listed(), QStringList());
    uncounted_page();
    EXPECT_TRUE(parts_listed().contains(compressor));
    // The other warehouse goes on where it was.
    start(south);
    // Starting south reuses its open header -100001, and the count of 8 is still listed.
    EXPECT_EQ(g_stocktake_number, QStringLiteral("-100001"));
    EXPECT_EQ(parts_listed(), QStringList({compressor}));
}

TEST_F(StocktakeWindowTest, more_than_5000_parts_are_cut_in_id_order)
{
    // This adds 5000 parts without stock in north, which makes 5003 parts in all. Parts without
    // stock are listed too.
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) "
                        "insert into pjsj (BH, MC) select 'X' || i, '配件' || i from n"));
    start(north);
    uncounted_page();
    // Rows 1 to 3 hold the fixture parts and row kStocktakeRowLimit holds 配件4997. So the limit
    // here is 3 + 4997 = 5000, and the parts past it in id order are dropped.
    EXPECT_EQ(window->grid()->last_row(), kStocktakeRowLimit);
    EXPECT_EQ(window->grid()->cell_text(1, kPart), compressor);
    EXPECT_EQ(window->grid()->cell_text(kStocktakeRowLimit, 3), QStringLiteral("配件4997"));
}

TEST_F(StocktakeWindowTest, adjustment_document_carries_the_differences_and_its_save_books_them)
{
    // The generate button is enabled by hand to reach the check for an empty counted page.
    window->generate_button()->setEnabled(true);
    EXPECT_EQ(window->create_stocktake_document(), nullptr);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("无保存数据！"));

    start(north);
    uncounted_page();
    count(compressor, QStringLiteral("7"));                                   // surplus 2
    count(capacitor, QStringLiteral("1"));                                    // shortage 2
    count(fan, QStringLiteral("4.0"));                                        // no difference
    move_checked();
    window->tabs()->setCurrentIndex(1);
    ASSERT_EQ(parts_listed(), QStringList({compressor, capacitor, fan}));

    // With no kind chosen, generating is refused.
    window->kind_combo()->setCurrentIndex(-1);
    EXPECT_EQ(window->create_stocktake_document(), nullptr);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请选择需要保存的单据！"));
    // A kind with a blank direction cannot serve as a stocktake document. The direction is
    // restored before the next attempt.
    exec(QStringLiteral("update klb set FX='' where ID=10"));
    window->kind_combo()->setCurrentIndex(0);
    EXPECT_EQ(window->create_stocktake_document(), nullptr);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("不能用此类单据作为盘点单据！"));
    exec(QStringLiteral("update klb set FX='进' where ID=10"));

    StockDocumentWindow* doc = window->create_stocktake_document();
    ASSERT_NE(doc, nullptr) << prompts->texts().join(QLatin1Char(';')).toStdString();
    std::unique_ptr<StockDocumentWindow> owned(doc);
    // The generated document opens as a new, unsaved document for the stocktake's warehouse.
    EXPECT_EQ(doc->tag(), QStringLiteral("新增"));
    EXPECT_EQ(doc->warehouse_combo()->currentData().toString(), north);
    const int quantity = doc->field_column(QStringLiteral("SL"));
    const int price = doc->field_column(QStringLiteral("DJ"));
    const int amount = doc->field_column(QStringLiteral("JE"));
    const int name = doc->field_column(QStringLiteral("MC"));
    QStringList lines;
    // Quantities are read back through text_to_number and quantity_text, so formatting differences
    // in the cells do not affect the comparison.
    const auto number = [&](int r, int c) { return quantity_text(text_to_number(doc->grid()->cell_text(r, c))); };
    for (int r = 1; r <= doc->grid()->last_row(); ++r)
        lines << doc->grid()->cell_text(r, name) + QLatin1Char(':') + number(r, quantity) + QLatin1Char('@')
                     + number(r, price) + QLatin1Char('=') + number(r, amount);
    // A zero difference still makes a line; the price is the stock price.
    EXPECT_EQ(lines, QStringList({QStringLiteral("压缩机:2@20=40"), QStringLiteral("启动电容:-2@20=-40"),
                                  QStringLiteral("风扇电机:0@20=0")}));
    EXPECT_TRUE(doc->modified());

    doc->counterparty_combo()->setCurrentIndex(doc->counterparty_combo()->findData(counter.toLongLong()));
    doc->handler_combo()->setCurrentIndex(doc->handler_combo()->findData(handler.toLongLong()));
    // Saving returns 1 and books each difference, so north now holds exactly the counted
    // quantities: 7, 1 and 4. South is left at 9.
    ASSERT_EQ(doc->save_stock_document(), 1) << prompts->texts().join(QLatin1Char(';')).toStdString();
    EXPECT_DOUBLE_EQ(stock(compressor, north), 7);
    EXPECT_DOUBLE_EQ(stock(capacitor, north), 1);
    EXPECT_DOUBLE_EQ(stock(fan, north), 4);
    EXPECT_DOUBLE_EQ(stock(compressor, south), 9);
    // check_posting_invariants returns no messages, meaning the booked stock and the document
    // lines agree.
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

// The counted page shows the adjustment's number as soon as the adjustment is
// saved, without turning the page.
TEST_F(StocktakeWindowTest, the_counted_page_shows_the_adjustment_number_once_it_is_saved)
{
    start(north);
    uncounted_page();
    count(compressor, QStringLiteral("6"));
    move_checked();
    window->tabs()->setCurrentIndex(1);
    std::unique_ptr<StockDocumentWindow> doc(window->create_stocktake_document());
    ASSERT_NE(doc, nullptr) << prompts->texts().join(QLatin1Char(';')).toStdString();
    fill_header(doc.get());
    // Before the save the counted row shows no adjustment number.
    ASSERT_EQ(window->grid()->cell_text(1, kAdjustedBy), QString());
    ASSERT_EQ(doc->save_stock_document(), 1) << prompts->texts().join(QLatin1Char(';')).toStdString();
    const QString number = doc->number_box()->text();
    ASSERT_FALSE(number.isEmpty());
    ASSERT_EQ(parts_listed(), QStringList{compressor});
    // The number typed into the saved document appears on the counted row without the page being
    // reloaded.
    EXPECT_EQ(window->grid()->cell_text(1, kAdjustedBy), number);
}

TEST_F(StocktakeWindowTest, a_saved_adjustment_marks_its_counts_and_the_same_difference_is_never_booked_twice)
{
    start(north);
    uncounted_page();
    count(compressor, QStringLiteral("6"));  // surplus 1
    move_checked();
    window->tabs()->setCurrentIndex(1);
    // Two adjustments generated from the same counts (two windows, or two computers).
    std::unique_ptr<StockDocumentWindow> first(window->create_stocktake_document());
    ASSERT_NE(first, nullptr);
    // Both documents are generated before either is saved, so both carry the same count of 6
    // against a book of 5.
    std::unique_ptr<StockDocumentWindow> second(window->create_stocktake_document());
    ASSERT_NE(second, nullptr);
    fill_header(first.get());
    fill_header(second.get());
    // The first save books the surplus of 1 and marks the count with its document id in TZDJID.
    // The join reads that document's number.
    ASSERT_EQ(first->save_stock_document(), 1) << prompts->texts().join(QLatin1Char(';')).toStdString();
    ASSERT_DOUBLE_EQ(stock(compressor, north), 6);
    const QString first_number = field(QStringLiteral("select d.BH from kctz k join wxsj d on d.ID = k.TZDJID "
                                                       "where k.PJID = '%1'").arg(compressor));
    ASSERT_FALSE(first_number.isEmpty());

    // The other one is refused inside its save: the stock stays at the count.
    // (Both drew the same number: its question comes first and takes the next one.)
    prompts->accept();
    EXPECT_EQ(second->save_stock_document(), 0);
    // A second attempt is refused the same way. The last prompt names the first adjustment's
    // number, and the stock stays 6.
    EXPECT_EQ(second->save_stock_document(), 0);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("第1行：此配件的盘点已由调整单【") + first_number
                                        + QStringLiteral("】调整过，不能重复调整！"));
    EXPECT_DOUBLE_EQ(stock(compressor, north), 6);

    // The counted page shows the mark, and a further press adjusts nothing.
    window->tabs()->setCurrentIndex(0);
    window->tabs()->setCurrentIndex(1);
    ASSERT_EQ(parts_listed(), QStringList{compressor});
    EXPECT_EQ(window->grid()->cell_text(1, kAdjustedBy), first_number);
    prompts->shown.clear();
    // All counts are marked, so generating is refused as a whole with one message naming the
    // adjustment.
    EXPECT_EQ(window->create_stocktake_document(), nullptr);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("盘点数据已由调整单【") + first_number
                                            + QStringLiteral("】调整过，无需再次调整！")});
    EXPECT_DOUBLE_EQ(stock(compressor, north), 6);
    EXPECT_EQ(check_posting_invariants(), QStringList());

    // Deleting the adjustment takes its stock back and frees the counts again.
    first.reset();
    second.reset();
    prompts->shown.clear();
    finish_document_routine_registration();  // goods take the common routines
    // delete_document_whole takes back the +1 and clears TZDJID, so the count can be adjusted
    // again and yields one line.
    ASSERT_TRUE(delete_document_whole(field(QStringLiteral("select TZDJID from kctz where PJID = '%1'").arg(compressor))))
        << prompts->texts().join(QLatin1Char(';')).toStdString();
    EXPECT_DOUBLE_EQ(stock(compressor, north), 5);
    window->tabs()->setCurrentIndex(0);
    window->tabs()->setCurrentIndex(1);
    EXPECT_EQ(window->grid()->cell_text(1, kAdjustedBy), QString());
    std::unique_ptr<StockDocumentWindow> again(window->create_stocktake_document());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->form_document().lines.size(), 1);
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

TEST_F(StocktakeWindowTest, a_line_taken_out_of_a_saved_adjustment_frees_its_count_and_only_that_one)
{
    counted({{compressor, QStringLiteral("7")}, {capacitor, QStringLiteral("1")}});  // surplus 2, shortage 2
    // The helper fills in the header and returns save_stock_document's result: 1 on success, 0
    // when refused.
    const auto save_generated = [this](StockDocumentWindow* doc) {
        fill_header(doc);
        return doc->save_stock_document();
    };
    std::unique_ptr<StockDocumentWindow> first(window->create_stocktake_document());
    ASSERT_NE(first, nullptr);
    // One adjustment books both lines, +2 and -2, and marks both counts with its id.
    ASSERT_EQ(save_generated(first.get()), 1) << prompts->texts().join(QLatin1Char(';')).toStdString();
    ASSERT_DOUBLE_EQ(stock(capacitor, north), 1);
    const QString adjustment = field(QStringLiteral("select TZDJID from kctz where PJID=?"), {compressor});
    const QString first_number = field(QStringLiteral("select BH from wxsj where ID=?"), {adjustment});
    ASSERT_EQ(field(QStringLiteral("select TZDJID from kctz where PJID=?"), {capacitor}), adjustment);
    first.reset();

    // Saved again (as the document window loads it: no stocktake) without the capacitor's line.
    StockDocument again;
    // The record is loaded without a stocktake source, as the document window loads it. Removing
    // the capacitor's line and saving undoes its -2, so the capacitor goes back to the book 3.
    ASSERT_TRUE(load_stock_document_record(adjustment, again));
    ASSERT_EQ(again.lines.size(), 2);
    again.lines.removeIf([&](const StockLine& line) { return line.part_id == capacitor; });
    ASSERT_TRUE(save_stock_document(again)) << prompts->texts().join(QLatin1Char(';')).toStdString();
    EXPECT_DOUBLE_EQ(stock(capacitor, north), 3);
    EXPECT_DOUBLE_EQ(stock(compressor, north), 7);
    // Only the capacitor's mark is cleared. The compressor's count keeps the id of the adjustment
    // that still carries its line.
    EXPECT_EQ(field(QStringLiteral("select TZDJID from kctz where PJID=?"), {capacitor}), QString());
    EXPECT_EQ(field(QStringLiteral("select TZDJID from kctz where PJID=?"), {compressor}), adjustment);

    // The compressor's count is still booked: an adjustment of both is refused at its line.
    StockDocument both = again;
    // Clearing the id, state and stamp and taking a new number turns the copy into a new document,
    // rather than a resave of the loaded one.
    both.id.clear();
    both.state.clear();
    both.stamp = 0;
    both.number = next_document_number(kStocktakeIn);
    // The stocktake source is built from the counted rows of the open stocktake, as generation
    // from the window would build it.
    both.stocktake = stocktake_adjustment_source(
        g_stocktake_number, load_stocktake_rows(g_stocktake_number, north, StocktakePage::Counted, QString()));
    both.lines = {StockLine{compressor, QStringLiteral("P1"), QStringLiteral("2"), QStringLiteral("20")},
                  StockLine{capacitor, QStringLiteral("P2"), QStringLiteral("-2"), QStringLiteral("20")}};
    prompts->shown.clear();
    EXPECT_FALSE(save_stock_document(both));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("第1行：") + stocktake_adjusted_message(first_number)});
    EXPECT_DOUBLE_EQ(stock(capacitor, north), 3);

    // The freed count is offered again, alone, and its adjustment saves.
    window->tabs()->setCurrentIndex(0);
    window->tabs()->setCurrentIndex(1);
    EXPECT_EQ(window->grid()->cell_text(row_of(compressor), kAdjustedBy), first_number);
    EXPECT_EQ(window->grid()->cell_text(row_of(capacitor), kAdjustedBy), QString());
    std::unique_ptr<StockDocumentWindow> second(window->create_stocktake_document());
    ASSERT_NE(second, nullptr) << prompts->texts().join(QLatin1Char(';')).toStdString();
    // Only the freed capacitor count is offered. Its -2 brings the stock back to 1, and the
    // compressor stays at 7.
    const StockDocument offered = second->form_document();
    ASSERT_EQ(offered.lines.size(), 1);
    EXPECT_EQ(offered.lines[0].part_id, capacitor);
    ASSERT_EQ(save_generated(second.get()), 1) << prompts->texts().join(QLatin1Char(';')).toStdString();
    EXPECT_DOUBLE_EQ(stock(capacitor, north), 1);
    EXPECT_DOUBLE_EQ(stock(compressor, north), 7);
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

TEST_F(StocktakeWindowTest, a_count_from_a_stale_window_is_refused_and_a_cleared_stocktake_stays_closed)
{
    start(north);
    uncounted_page();
    // The other computer's window on the same stocktake counts the compressor first.
    StocktakeWindow other;
    other.show_stocktake_options();
    other.warehouse_combo()->setCurrentIndex(other.warehouse_combo()->findData(north.toLongLong()));
    other.show_warehouse_stocktake_state();
    other.start_stocktake();
    other.tabs()->setCurrentIndex(0);
    for (int r = 1; r <= other.grid()->last_row(); ++r)
        if (other.grid()->cell_text(r, kPart) == compressor)
            other.grid()->set_cell_text(r, kCounted, QStringLiteral("3"));
    prompts->accept();
    other.move_counted_rows();
    // Its count of 3 is stored as the only compressor count row.
    ASSERT_EQ(field(QStringLiteral("select group_concat(SL) from kctz where PJID=?"), {compressor}), QStringLiteral("3"));

    // This window still lists it: its count is refused and the page shows what is stored.
    count(compressor, QStringLiteral("4"));
    prompts->shown.clear();
    move_checked();
    // The confirmation comes first, then the refusal for row 1. The stored count stays 3, and this
    // window's page is reloaded without the compressor.
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("确定进行盘点吗？"), QStringLiteral("第1行：此配件已由其他电脑盘点")}));
    EXPECT_EQ(field(QStringLiteral("select group_concat(SL) from kctz where PJID=?"), {compressor}), QStringLiteral("3"));
    EXPECT_FALSE(parts_listed().contains(compressor));

    // The other computer clears the stocktake; a count from this window is refused.
    other.warehouse_combo()->setCurrentIndex(other.warehouse_combo()->findData(north.toLongLong()));
    prompts->accept();
    other.clear_stocktake();
    // The number is taken right after the other window's clear, so the checks below can show that
    // the header it names stays closed.
    const QString number = g_stocktake_number;
    count(fan, QStringLiteral("6"));
    prompts->shown.clear();
    move_checked();
    // The move is refused once the stocktake was cleared elsewhere. No count is written, the
    // header stays '3', and this window disables moving and empties its grid.
    EXPECT_EQ(prompts->texts(),
              (QStringList{QStringLiteral("确定进行盘点吗？"), QStringLiteral("此盘点已被其他电脑重新开始，请重新打开！")}));
    EXPECT_EQ(field(QStringLiteral("select count(*) from kctz where PJID<>''")), QStringLiteral("0"));
    EXPECT_EQ(field(QStringLiteral("select group_concat(ZDYGID) from kctz where BH=?"), {number}), QStringLiteral("3"));
    EXPECT_FALSE(window->move_button()->isEnabled());
    EXPECT_EQ(window->grid()->rowCount(), 1);

    // 确定 for that warehouse and date starts a new stocktake.
    start(north);
    // Starting again gets a new number instead of reopening the cleared header.
    EXPECT_NE(g_stocktake_number, number);
    EXPECT_EQ(field(QStringLiteral("select group_concat(ZDYGID) from kctz where BH=?"), {number}), QStringLiteral("3"));
}

TEST_F(StocktakeWindowTest, an_issue_kind_negates_the_difference_and_its_save_books_the_same_change)
{
    // Kind 60 is copied from kind 10 with the direction 出, and its SHWL text is rewritten to the
    // new name and direction.
    exec(QStringLiteral("insert into klb (ID, MC, DM, BMFS, FGF, FX, SHWL, XS, XT, KMC, NO, PX) select 60, '盘亏单', "
                        "'PK', BMFS, FGF, '出', replace(replace(SHWL, '{保存表方向:进}', '{保存表方向:出}'), "
                        "'{单据名称:盘点单}', '{单据名称:盘亏单}'), XS, XT, '', 0, 99 from klb where ID=10"));
    // '60,' is appended to the XS of zdylm rows with KID '@' whose XS contains ',10,', so that
    // kind 60 gets the same entries as kind 10.
    exec(QStringLiteral("update zdylm set XS = XS || '60,' where KID='@' and XS like '%,10,%'"));
    // The counterparty's type is renamed to the new kind's name.
    exec(QStringLiteral("update khsj set DWLX='盘亏单' where ID=?"), {counter});
    // A new window is built, so its kind combo lists the new kind.
    window = std::make_unique<StocktakeWindow>();
    start(north);
    uncounted_page();
    count(compressor, QStringLiteral("7"));
    count(capacitor, QStringLiteral("1"));
    move_checked();
    window->tabs()->setCurrentIndex(1);
    window->kind_combo()->setCurrentIndex(window->kind_combo()->findText(QStringLiteral("盘亏单")));
    std::unique_ptr<StockDocumentWindow> doc(window->create_stocktake_document());
    ASSERT_NE(doc, nullptr);
    const int quantity = doc->field_column(QStringLiteral("SL"));
    ASSERT_GT(quantity, 0);
    // Under an out kind the compressor's surplus of 2 is written as -2, and the capacitor's
    // shortage of 2 as +2.
    EXPECT_DOUBLE_EQ(text_to_number(doc->grid()->cell_text(1, quantity)), -2);
    EXPECT_DOUBLE_EQ(text_to_number(doc->grid()->cell_text(2, quantity)), 2);
    // The amount is the written quantity times the price.
    EXPECT_DOUBLE_EQ(text_to_number(doc->grid()->cell_text(1, doc->field_column(QStringLiteral("JE")))), -40);
    doc->counterparty_combo()->setCurrentIndex(doc->counterparty_combo()->findData(counter.toLongLong()));
    doc->handler_combo()->setCurrentIndex(doc->handler_combo()->findData(handler.toLongLong()));
    ASSERT_EQ(doc->save_stock_document(), 1) << prompts->texts().join(QLatin1Char(';')).toStdString();
    // Saved with the out direction, the written quantities book the same changes as an in document
    // would: stock 7 and 1.
    EXPECT_DOUBLE_EQ(stock(compressor, north), 7);
    EXPECT_DOUBLE_EQ(stock(capacitor, north), 1);
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

TEST_F(StocktakeWindowTest, a_held_adjustment_saves_nothing_once_another_computer_cleared_the_stocktake)
{
    std::unique_ptr<StockDocumentWindow> doc = held_adjustment();
    ASSERT_NE(doc, nullptr);
    // 重新盘点 on the other computer, as its clear writes it.
    elsewhere(QStringLiteral("update kctz set ZDYGID='3' where ZDYGID='0' and KFID=? and RQ='2026-03-05'"), {north});
    elsewhere(QStringLiteral("delete from kctz where KFID=? and RQ='2026-03-05' and PJID<>''"), {north});
    expect_refused(*doc, QStringLiteral("此盘点已被其他电脑重新开始，请重新打开！"));
    // Asked again, it is refused again.
    expect_refused(*doc, QStringLiteral("此盘点已被其他电脑重新开始，请重新打开！"));
}

TEST_F(StocktakeWindowTest, a_held_adjustment_saves_nothing_once_another_computer_counted_the_part_again)
{
    std::unique_ptr<StockDocumentWindow> doc = held_adjustment();
    ASSERT_NE(doc, nullptr);
    const QString first_count = field(QStringLiteral("select ID from kctz where PJID=?"), {compressor});
    // The other computer deletes the count (已盘删除) and counts 4.
    elsewhere(QStringLiteral("delete from kctz where ID=?"), {first_count});
    elsewhere(QStringLiteral("insert into kctz (BH, RQ, KFID, PJID, SL, ZDYG, ZDRQ, ZDYGID, DWID) "
                             "values (?, '2026-03-05', ?, ?, '4', '王五', '2026-03-05 10:00', '0', ?)"),
              {g_stocktake_number, north, compressor, compressor});
    expect_refused(*doc, QStringLiteral("第1行：此配件已由其他电脑盘点"));

    // Only the count changed (the same row counted 3 instead of 2): refused the same way.
    const QString recount = field(QStringLiteral("select ID from kctz where PJID=?"), {compressor});
    // This adjustment is generated from the count of 4 against a book of 5, a line of -1. The
    // count is then changed to 3 before the save.
    std::unique_ptr<StockDocumentWindow> second(window->create_stocktake_document());
    ASSERT_NE(second, nullptr);
    fill_header(second.get());
    elsewhere(QStringLiteral("update kctz set SL='3' where ID=?"), {recount});
    prompts->shown.clear();
    EXPECT_EQ(second->save_stock_document(), 0);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("第1行：此配件已由其他电脑盘点")});
    EXPECT_DOUBLE_EQ(stock(compressor, north), 5);

    // The count as it stands now is adjusted by a new adjustment: book 5 to 3, that count marked.
    std::unique_ptr<StockDocumentWindow> third(window->create_stocktake_document());
    ASSERT_NE(third, nullptr);
    fill_header(third.get());
    ASSERT_EQ(third->save_stock_document(), 1) << prompts->texts().join(QLatin1Char(';')).toStdString();
    EXPECT_DOUBLE_EQ(stock(compressor, north), 3);
    EXPECT_EQ(field(QStringLiteral("select TZDJID from kctz where ID=?"), {recount}), third->document_id());
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

TEST_F(StocktakeWindowTest, an_adjustment_marks_the_counts_it_was_made_from_and_no_other)
{
    counted({{compressor, QStringLiteral("2")}, {capacitor, QStringLiteral("1")}});  // shortages 3 and 2
    std::unique_ptr<StockDocumentWindow> doc(window->create_stocktake_document());
    ASSERT_NE(doc, nullptr);
    fill_header(doc.get());
    // Meanwhile the other computer counts the fan (book 4, counted 6), and the
    // operator adds a fan line of his own to the adjustment.
    elsewhere(QStringLiteral("insert into kctz (BH, RQ, KFID, PJID, SL, ZDYG, ZDRQ, ZDYGID, DWID) "
                             "values (?, '2026-03-05', ?, ?, '6', '王五', '2026-03-05 10:00', '0', ?)"),
              {g_stocktake_number, north, fan, fan});
    // The form's two lines are -3 and -2. A fan line of +1 is added by hand before saving through
    // save_stock_document.
    StockDocument held = doc->form_document();
    ASSERT_EQ(held.lines.size(), 2);
    held.lines << StockLine{fan, QStringLiteral("P3"), QStringLiteral("1"), QStringLiteral("20")};
    ASSERT_TRUE(save_stock_document(held)) << prompts->texts().join(QLatin1Char(';')).toStdString();
    // The three lines are booked as written: 5 - 3 = 2, 3 - 2 = 1 and 4 + 1 = 5.
    EXPECT_DOUBLE_EQ(stock(compressor, north), 2);
    EXPECT_DOUBLE_EQ(stock(capacitor, north), 1);
    EXPECT_DOUBLE_EQ(stock(fan, north), 5);
    // The two counts the document was generated from are marked. The fan's count, stored after
    // generation, is not, even though the document has a fan line.
    EXPECT_EQ(column(QStringLiteral("select PJID||':'||TZDJID from kctz where PJID<>'' order by ID")),
              (QStringList{compressor + QLatin1Char(':') + held.id, capacitor + QLatin1Char(':') + held.id,
                           fan + QLatin1Char(':')}));

    // The fan's count is still open to its own adjustment, against the book as it stands.
    window->tabs()->setCurrentIndex(0);
    window->tabs()->setCurrentIndex(1);
    // The fan's own adjustment is measured against the current book of 5, so its one line is +1
    // and brings the stock to the count of 6.
    std::unique_ptr<StockDocumentWindow> fans(window->create_stocktake_document());
    ASSERT_NE(fans, nullptr) << prompts->texts().join(QLatin1Char(';')).toStdString();
    ASSERT_EQ(fans->form_document().lines.size(), 1);
    fill_header(fans.get());
    ASSERT_EQ(fans->save_stock_document(), 1) << prompts->texts().join(QLatin1Char(';')).toStdString();
    EXPECT_DOUBLE_EQ(stock(fan, north), 6);
    EXPECT_EQ(field(QStringLiteral("select TZDJID from kctz where PJID=?"), {fan}), fans->document_id());
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

} // namespace
