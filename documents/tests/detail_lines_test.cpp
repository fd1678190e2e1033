/*
 * Tests the detail-line grid of documents. It covers laying out the columns a kind shows from
 * zdylm, loading stored wxmx lines into a DataGrid, and filling a row with a part, including the
 * duplicate and occupied-row questions. It also covers choosing a new line's price from price
 * sources and the ini-file choice, and writing the grid's lines back with the stock, staff holding
 * and price memory they move. The fixture registers seven columns for its test kinds; lay_out
 * builds the grid, put fills a row as the part putters do, and write calls write_detail_lines with
 * a fixed target. Writes run inside transactions that each test commits or rolls back itself.
 */
#include "posting_fixture.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/data_grid.h"
#include "app_frame/session.h"
#include "documents/detail_grid.h"
#include "documents/detail_lines.h"
#include "documents/posting_invariants.h"
#include "documents/posting_rules.h"
#include "documents/stock_levels.h"
#include "storage/database.h"
#include "storage/ini_file.h"

namespace {

// Foreground colours of the grid: black for open lines, grey for confirmed lines and for every
// line of an audited document.
const QColor kBlack(0, 0, 0);
const QColor kGrey(128, 128, 128);
constexpr int kStocktake = 910;     // category 2108: quantities shown signed
constexpr int kStaffHolding = 911;  // 出 from the staff member's holding (ygpjkc)
constexpr int kTransfer = 912;      // category 2506: 出 of one warehouse into another
// Each kind code is wrapped in commas, so a column listed for ",7," is not shown for kind 71, as
// the layout test checks.
const QString kTestKinds = QStringLiteral(",901,,902,,903,,904,,905,,906,,907,,908,,910,,911,,912,");

// Each test lays out a grid for one kind, fills rows with put and stores them with write. fields
// holds the field name of each grid column in order, with ID at both ends.
class DetailLines : public PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        if (HasFatalFailure())
            return;
        // Three extra kinds; the transfer is created without cost or money, so its lines move
        // stock only.
        add_kind(kStocktake, {.category = QStringLiteral("2108")});
        add_kind(kStaffHolding, {.category = QStringLiteral("2304"), .party = QStringLiteral("3"),
                                 .main_table = QStringLiteral("2")});
        add_kind(kTransfer, {.cost = false, .money = false, .category = QStringLiteral("2506"),
                             .party = QStringLiteral("5")});
        // Positions 1 to 7 fix the column order BH, MC, SL, DJ, JE, ZT, JJRK between the two ID
        // columns.
        int px = 1;
        for (const char* field : {"BH", "MC", "SL", "DJ", "JE", "ZT", "JJRK"})
            add_column(QLatin1String(field), kTestKinds, px++);
    }

    void add_column(const QString& field, const QString& kinds, int px, const QString& width = QStringLiteral("60"))
    {
        // Each column definition row stores the field twice and a header text made of the field
        // with 列 appended. It also stores the width as text (a non-number hides the column) and
        // the kinds in comma-wrapped form.
        exec(QStringLiteral("insert into zdylm (KID, YMC, LM, SZMC, LK, XS, PX, LPZXS) "
                            "values ('@', ?, ?, ?, ?, ?, ?, '*')"),
             {field, field, field + QStringLiteral("列"), width, kinds, px});
    }

    QString add_coded_part(const QString& code, const QString& purchase_price = QStringLiteral("8"))
    {
        const QString part = add_part(purchase_price);
        // XSJ 25 is the list price (销售价) that a sale's new line takes by default.
        exec(QStringLiteral("update pjsj set BH=?, XSJ=25 where ID=?"), {code, part});
        return part;
    }

    void lay_out(int kind) { set_up_detail_grid(QString::number(kind), grid, fields); }
    // col returns -1 for a field the layout does not contain.
    int col(const char* field) const { return static_cast<int>(fields.indexOf(QLatin1String(field))); }
    QString cell(int row, const char* field) const { return grid.cell_text(row, col(field)); }
    // The last, hidden column holds the line's part ID.
    QString key(int row) const { return grid.cell_text(row, grid.last_column()); }

    // A new line on a row as the part putters make it, then the operator's figures.
    void put(int row, const QString& part, const QString& quantity, const QString& price, int kind)
    {
        // A result of 1 means fill_part_row wrote the row. The ASSERT here ends only put, not the
        // calling test.
        ASSERT_EQ(fill_part_row(fields, grid, part, QString(), row, kPartner, QString::number(kind)), 1);
        grid.set_cell_text(row, col("SL"), quantity);
        grid.set_cell_text(row, col("DJ"), price);
    }

    // Every cell text of the grid, for "nothing changed" checks.
    QString snapshot() const
    {
        QString out;
        for (int r = 0; r < grid.rowCount(); ++r) {
            for (int c = 0; c < grid.columnCount(); ++c)
                out += grid.cell_text(r, c) + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
        return out;
    }

    QString add_line(const QString& document, int kind, const QString& part, const QString& sl, const QString& xsl,
                     const QString& je, const QString& state = QString(), const QString& mark = QString())
    {
        // Every line added this way has DJ 15. last_insert_id returns the new line's ID.
        exec(QStringLiteral("insert into wxmx (DJID, KID, PJID, SL, XSL, DJ, JE, ZT, JJRK) "
                            "values (?, ?, ?, ?, ?, 15, ?, ?, ?)"),
             {document, QString::number(kind), part, sl, xsl, je, state, mark});
        return QString::number(g_database.last_insert_id());
    }

    // parties has four slots separated by "|"; "1|2|", with three slots, is refused. With
    // state_from_grid 1, ZT and JJRK come from the grid. The marker and direction serve the
    // transfer's second write.
    bool write(int kind, const QString& parties = QStringLiteral("1|2||"), int state_from_grid = 0,
               const QString& warehouse = kWarehouse, const QString& marker = QString(),
               const QString& direction = QString())
    {
        // "77" and "WX-77" are written to GDID and GDBH of each line, as the sale test's common
        // fields show.
        const DetailLineTarget target{document, kDate, parties, kStaff, kAccount, warehouse,
                                      QStringLiteral("77"), QStringLiteral("WX-77"), QString::number(kind)};
        DocumentKind record;
        return write_detail_lines(grid, target, state_from_grid, fields, record, 0, marker, direction);
    }

    DataGrid grid;
    QStringList fields;
    QString document;
};

// --- layout

TEST_F(DetailLines, set_up_lays_out_the_columns_the_kind_shows)
{
    // "abc" is no number, so this column is hidden; "80.9" below gives a width of 80.
    add_column(QStringLiteral("XH"), QStringLiteral(",71,"), 1, QStringLiteral("abc"));
    add_column(QStringLiteral("GG"), QStringLiteral(",7,,71,"), 2, QStringLiteral("80.9"));
    add_column(QStringLiteral("JE"), QStringLiteral(",72,"), 1);
    add_column(QStringLiteral("SL"), QStringLiteral(",72,"), 2);
    add_column(QStringLiteral("DJ"), QStringLiteral(",72,"), 3);

    set_up_detail_grid(QStringLiteral("7"), grid, fields);
    // Kind 7 matches ",7,,71," but not ",71,", so only GG sits between the two ID columns.
    EXPECT_EQ(fields, QStringList({"ID", "GG", "ID"}));
    EXPECT_EQ(grid.column_width(1), 80);
    set_up_detail_grid(QStringLiteral("71"), grid, fields);
    EXPECT_EQ(fields, QStringList({"ID", "XH", "GG", "ID"}));
    EXPECT_TRUE(grid.isColumnHidden(1));  // a width that is no number hides the column
    // A kind with no columns still gets the number and key columns, and 16 rows.
    set_up_detail_grid(QStringLiteral("99"), grid, fields);
    EXPECT_EQ(fields, QStringList({"ID", "ID"}));
    EXPECT_EQ(grid.columnCount(), 2);
    EXPECT_EQ(grid.rowCount(), 16);

    // The amount is computed only when quantity and price come before it.
    set_up_detail_grid(QStringLiteral("72"), grid, fields);
    // Kind 72 lists JE before SL and DJ, so no column is taken as the computed amount.
    EXPECT_EQ(grid.amount_column(), -1);
    lay_out(kSale);
    EXPECT_EQ(fields, QStringList({"ID", "BH", "MC", "SL", "DJ", "JE", "ZT", "JJRK", "ID"}));
    EXPECT_EQ(grid.amount_column(), col("JE"));
    EXPECT_EQ(grid.cell_text(0, 0), QStringLiteral("No"));
    EXPECT_EQ(grid.cell_text(0, col("MC")), QStringLiteral("MC列"));
    // The row-number column is 25 wide, and the key column is hidden.
    EXPECT_EQ(grid.column_width(0), 25);
    EXPECT_TRUE(grid.isColumnHidden(grid.last_column()));
    EXPECT_EQ(grid.column_decimals(col("SL")), 2);
    EXPECT_EQ(grid.column_decimals(col("DJ")), 3);
    EXPECT_EQ(grid.column_kind(col("JJRK")), ColumnKind::Check);
    // Row 15 is editable in the typing and figure columns only.
    for (const char* field : {"BH", "SL", "DJ", "JE"})
        EXPECT_FALSE(grid.is_read_only(15, col(field))) << field;
    for (const char* field : {"MC", "ZT", "JJRK", "ID"})
        EXPECT_TRUE(grid.is_read_only(15, col(field))) << field;
    EXPECT_TRUE(grid.alternating_colours());
}

TEST_F(DetailLines, loading_shows_stored_lines_then_free_rows)
{
    const QString a = add_coded_part(QStringLiteral("A-1"));
    const QString b = add_coded_part(QStringLiteral("B-2"));
    const QString c = add_coded_part(QStringLiteral("C-3"));
    document = add_document(kSale);
    // A sale stores quantity and amount negative, and the grid shows them positive. The JJRK value
    // 真 shows as checked.
    add_line(document, kSale, a, QStringLiteral("-2"), QString(), QStringLiteral("-30"), QString(),
             QStringLiteral("真"));
    // With SL 0 the quantity shown is XSL's 5.
    add_line(document, kSale, b, QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("75"));
    add_line(document, kSale, c, QStringLiteral("-1"), QString(), QStringLiteral("-15"), QStringLiteral("已确认"));
    // A purchase line on the same document is not loaded for a sale.
    add_line(document, kPurchase, c, QStringLiteral("9"), QString(), QStringLiteral("9"));  // another kind

    lay_out(kSale);
    load_detail_lines(QString::number(kSale), grid, document, 0, fields, QStringLiteral("2"));
    ASSERT_EQ(grid.rowCount(), 15);
    EXPECT_EQ(QStringList({key(1), key(2), key(3), key(4)}), QStringList({a, b, c, QString()}));
    EXPECT_EQ(QStringList({cell(1, "BH"), cell(1, "SL"), cell(1, "DJ"), cell(1, "JE")}),
              QStringList({"A-1", "2.00", "15.000", "30.00"}));
    EXPECT_EQ(cell(2, "SL"), QStringLiteral("5.00"));
    EXPECT_TRUE(grid.is_checked(1, col("JJRK")));
    EXPECT_FALSE(grid.is_checked(2, col("JJRK")));
    for (int r = 1; r < 15; ++r)
        EXPECT_EQ(grid.cell_text(r, 0), QString::number(r));

    // Open lines: black, editable in the typing, figure and old-part columns.
    EXPECT_EQ(grid.cell_foreground(1, col("MC")), kBlack);
    for (const char* field : {"BH", "SL", "DJ", "JE", "JJRK"})
        EXPECT_FALSE(grid.is_read_only(1, col(field))) << field;
    EXPECT_TRUE(grid.is_read_only(1, col("MC")));
    // A confirmed line: grey and read-only everywhere.
    for (int column = 0; column < grid.columnCount(); ++column) {
        EXPECT_EQ(grid.cell_foreground(3, column), kGrey) << column;
        EXPECT_TRUE(grid.is_read_only(3, column)) << column;
    }
    // Free rows: the old-part box cannot be changed.
    EXPECT_TRUE(grid.is_read_only(4, col("JJRK")));
    // A free row's quantity stays editable.
    EXPECT_FALSE(grid.is_read_only(4, col("SL")));

    // An audited document is grey throughout; editability stays.
    load_detail_lines(QString::number(kSale), grid, document, 0, fields, QStringLiteral("3"));
    // Loading with state "3" greys every line, the key column included.
    EXPECT_EQ(grid.cell_foreground(1, col("MC")), kGrey);
    EXPECT_EQ(grid.cell_foreground(2, grid.last_column()), kGrey);
    EXPECT_EQ(grid.cell_foreground(3, 0), kGrey);  // a confirmed line stays grey in every column
    EXPECT_FALSE(grid.is_read_only(1, col("SL")));

    // A stocktake shows the signed figures.
    const QString count_document = add_document(kStocktake);
    // A stocktake line stored at -2 and -30, shown signed below.
    add_line(count_document, kStocktake, a, QStringLiteral("-2"), QString(), QStringLiteral("-30"));
    lay_out(kStocktake);
    load_detail_lines(QString::number(kStocktake), grid, count_document, 0, fields, QStringLiteral("2"));
    EXPECT_EQ(QStringList({cell(1, "SL"), cell(1, "JE")}), QStringList({"-2.00", "-30.00"}));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(DetailLines, loading_many_or_repeated_lines_keeps_every_line)
{
    const QString a = add_coded_part(QStringLiteral("A-1"));
    document = add_document(kSale);
    // Twenty lines of one part load without the duplicate question that fill_part_row would ask.
    for (int i = 0; i < 20; ++i)
        add_line(document, kSale, a, QStringLiteral("-1"), QString(), QStringLiteral("-15"));
    lay_out(kSale);
    load_detail_lines(QString::number(kSale), grid, document, 0, fields, QStringLiteral("2"));
    // 21 rows: the header and 20 lines, with no free rows added.
    EXPECT_EQ(grid.rowCount(), 21);
    EXPECT_EQ(key(20), a);
    EXPECT_EQ(grid.cell_text(20, 0), QStringLiteral("20"));
    EXPECT_TRUE(prompts->texts().isEmpty());  // no duplicate question while loading

    // Appending (rebuild -1) adds below and pads nothing.
    const QString other = add_document(kSale);
    add_line(other, kSale, a, QStringLiteral("-1"), QString(), QStringLiteral("-15"));
    // Rebuild -1 appends one more line, numbered 21, and pads nothing, for 22 rows.
    load_detail_lines(QString::number(kSale), grid, other, -1, fields, QStringLiteral("2"));
    EXPECT_EQ(grid.rowCount(), 22);
    EXPECT_EQ(grid.cell_text(21, 0), QStringLiteral("21"));

    // A failed query shows its box and leaves the header only.
    exec(QStringLiteral("alter table wxmx rename to wxmx_gone"));
    // The query runs on the renamed table and fails.
    load_detail_lines(QString::number(kSale), grid, document, 0, fields, QStringLiteral("2"));
    // Only the header row is left, and a single error prompt is shown.
    EXPECT_EQ(grid.rowCount(), 1);
    ASSERT_EQ(prompts->texts().size(), 1);
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [wxmx] 数据查询出错啦！")));
}

// --- part rows

TEST_F(DetailLines, a_part_already_in_the_grid_is_refused_and_the_cursor_may_jump_to_it)
{
    const QString part = add_coded_part(QStringLiteral("A-1"));
    lay_out(kSale);
    // The part goes on row 5.
    put(5, part, QStringLiteral("1"), QStringLiteral("10"), kSale);
    const QString before = snapshot();
    for (const bool jump : {true, false}) {
        SCOPED_TRACE(jump);
        // The cursor starts at row 9, column 3.
        grid.setCurrentCell(9, 3);
        jump ? prompts->accept() : prompts->reject();
        // Returning 0 means the duplicate was refused after the move question was asked.
        EXPECT_EQ(fill_part_row(fields, grid, part, QString(), 9, kPartner, QString::number(kSale)), 0);
        EXPECT_EQ(prompts->last_text(), QStringLiteral("此配件信息已存在！\r\n\r\n是否移动到此配件位置？"));
        // Accepting moves the cursor to the existing line (row 5, column 1); refusing leaves it
        // where it was.
        EXPECT_EQ(grid.currentRow(), jump ? 5 : 9);
        EXPECT_EQ(grid.currentColumn(), jump ? 1 : 3);
        // Whatever the answer, no cell changed.
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(DetailLines, an_occupied_row_is_replaced_only_when_agreed)
{
    struct Case {
        const char* what;
        int filled;  // rows 1..filled hold parts
        bool replace;
        int written_row;
        int rows_after;
    };
    // With two rows filled, yes overwrites row 1 and no takes the first free row, 3. With 13
    // filled, free row 14 is among the last two rows, so a row is added (17). With 15 filled, the
    // part goes on new row 16, giving 17 rows.
    const Case cases[] = {
        {"yes replaces the row", 2, true, 1, 16},
        {"no takes the first free row", 2, false, 3, 16},
        {"a free row among the last two adds a row", 13, false, 14, 17},
        {"no free row: a new row", 15, false, 16, 17},
    };
    QStringList parts;
    // parts[0] is the part put on row 1; parts[1] to parts[15] fill the occupied rows.
    for (int i = 0; i <= 15; ++i)
        parts << add_coded_part(QStringLiteral("P-%1").arg(i));
    const QString kind = QString::number(kSale);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Laying out again empties the grid for each case.
        lay_out(kSale);
        for (int r = 1; r <= c.filled; ++r)
            ASSERT_EQ(fill_part_row(fields, grid, parts[r], QString(), r, kPartner, kind), 1);
        c.replace ? prompts->accept() : prompts->reject();
        EXPECT_EQ(fill_part_row(fields, grid, parts[0], QString(), 1, kPartner, kind), 1);
        EXPECT_EQ(prompts->last_text(), QStringLiteral("此位置已存在配件信息，是否复盖？"));
        EXPECT_EQ(key(c.written_row), parts[0]);
        // The written row carries its number in column 0.
        EXPECT_EQ(grid.cell_text(c.written_row, 0), QString::number(c.written_row));
        EXPECT_EQ(key(1), c.replace ? parts[0] : parts[1]);
        EXPECT_EQ(grid.rowCount(), c.rows_after);
    }
}

TEST_F(DetailLines, a_new_line_takes_quantity_one_and_the_kinds_chosen_price)
{
    const QString part = add_coded_part(QStringLiteral("A-1"));
    const QString kind = QString::number(kSale);
    // Before a price kind was ever chosen, a sale takes its default, the 销售价.
    lay_out(kSale);
    ASSERT_EQ(fill_part_row(fields, grid, part, QString(), 1, kPartner, kind), 1);
    // A sale's new line: quantity 1, the list price 25 from 销售价, amount 1×25 and state 借件.
    EXPECT_EQ(QStringList({cell(1, "BH"), cell(1, "MC"), cell(1, "SL"), cell(1, "DJ"), cell(1, "JE"), cell(1, "ZT")}),
              QStringList({"A-1", "压缩机", "1.00", "25.000", "25.00", "借件"}));

    // write_ini stores the chosen price name for the kind under 单价名称, and chosen_price_name reads
    // it back.
    ASSERT_TRUE(write_ini(g_config_path, QStringLiteral("单价名称"), kind, QStringLiteral("进货价")));
    EXPECT_EQ(chosen_price_name(kind), QStringLiteral("进货价"));
    prompts->accept();  // replace the row
    // The part is still in row 1, so the fill is refused as a duplicate (0) even though the answer
    // is yes.
    ASSERT_EQ(fill_part_row(fields, grid, part, QString(), 1, kPartner, kind), 0);  // still a duplicate
    lay_out(kSale);
    // After a fresh layout the line takes the purchase price 8, giving an amount of 8.00.
    ASSERT_EQ(fill_part_row(fields, grid, part, QString(), 1, kPartner, kind), 1);
    EXPECT_EQ(QStringList({cell(1, "SL"), cell(1, "DJ"), cell(1, "JE")}), QStringList({"1.00", "8.000", "8.00"}));
}

TEST_F(DetailLines, every_shipped_goods_kind_and_the_repair_order_have_a_default_price_kind)
{
    const struct {
        const char* kind;
        const char* price;
    } cases[] = {{"1", "维修价"},  {"2", "进货价"},     {"33", "相同单位最近进货价"},    {"3", "销售价"},     {"34", "相同单位最近销售价"},
                 {"11", "库存成本价"}, {"15", "库存成本价"}, {"13", "库存成本价"}, {"37", "库存成本价"}};
    for (const auto& c : cases) {
        // With no choice in the ini file, each listed kind falls back to its default price name,
        // and that name must be one zdylm row with KID '$' and LPZXS '*'.
        EXPECT_EQ(chosen_price_name(QString::fromLatin1(c.kind)), QString::fromUtf8(c.price)) << c.kind;
        // The default is a price kind the kind offers in its 价格选择.
        EXPECT_EQ(count(QStringLiteral("select * from zdylm where LPZXS='*' and KID='$' and YMC=?"),
                        {QString::fromUtf8(c.price)}),
                  1)
            << c.kind;
    }
}

// --- prices

TEST_F(DetailLines, a_purchase_return_is_priced_at_what_its_supplier_was_paid_else_at_stock_cost)
{
    const QString part = add_coded_part(QStringLiteral("R-1"), QStringLiteral("8"));  // preset 进货价 8
    // Kind 2 lines from supplier 5 at 6.5 and from supplier 6 at 7.
    exec(QStringLiteral("insert into wxmx (PJID, KID, TDWID, RQ, DJ) values (?, '2', '5', '2026-03-01', 6.5), "
                        "(?, '2', '6', '2026-03-02', 7)"),
         {part, part});
    // Stock in warehouse 1 at 6.75, the fallback when the supplier never sold the part.
    exec(QStringLiteral("insert into pjkc (PJID, KFID, Qty, Price) values (?, '1', 2, 6.75)"), {part});
    const QString purchase_return = QStringLiteral("33");
    // Supplier 5 is priced at its own line, 6.5.
    EXPECT_EQ(new_line_price(purchase_return, QStringLiteral("5"), part), QStringLiteral("6.5"));
    EXPECT_EQ(new_line_price(purchase_return, QStringLiteral("9"), part), QStringLiteral("6.75"));  // never bought from 9
    // With no partner, the stock cost is used.
    EXPECT_EQ(new_line_price(purchase_return, QString(), part), QStringLiteral("6.75"));
    // A price the operator chose holds, without the fallback.
    ASSERT_TRUE(write_ini(g_config_path, QStringLiteral("单价名称"), purchase_return, QStringLiteral("进货价")));
    // The chosen 进货价 gives 8 for supplier 9, not the stock cost.
    EXPECT_EQ(new_line_price(purchase_return, QStringLiteral("9"), part), QStringLiteral("8"));
}

TEST_F(DetailLines, a_sales_return_is_priced_at_what_its_customer_paid_else_at_the_list_price)
{
    const QString part = add_coded_part(QStringLiteral("S-1"));  // list price (销售价) 25
    // The customer 5 bought it at 18, then at 15; customer 6 at 22. A purchase
    // from 5 (kind 2) is no sale.
    exec(QStringLiteral("insert into wxmx (PJID, KID, TDWID, RQ, DJ) values (?, '3', '5', '2026-03-01', 18), "
                        "(?, '3', '5', '2026-03-04', 15), (?, '3', '6', '2026-03-05', 22), "
                        "(?, '2', '5', '2026-03-06', 9)"),
         {part, part, part, part});
    const QString sales_return = QStringLiteral("34");
    // Customer 5's later sale is at 15, so it wins over the earlier 18, and the kind 2 line at 9
    // is ignored.
    EXPECT_EQ(new_line_price(sales_return, QStringLiteral("5"), part), QStringLiteral("15"));
    EXPECT_EQ(new_line_price(sales_return, QStringLiteral("6"), part), QStringLiteral("22"));
    EXPECT_EQ(new_line_price(sales_return, QStringLiteral("9"), part), QStringLiteral("25"));  // never bought it
    // With no customer, the list price 25 is used.
    EXPECT_EQ(new_line_price(sales_return, QString(), part), QStringLiteral("25"));
    // A sale keeps the list price.
    EXPECT_EQ(new_line_price(QStringLiteral("3"), QStringLiteral("5"), part), QStringLiteral("25"));
}

TEST_F(DetailLines, price_sources_read_parts_stock_and_earlier_lines)
{
    const QString part = add_coded_part(QStringLiteral("A-1"), QStringLiteral("8"));
    // Three lines for partner 5: the 902 line at 20 is the newest, and the 901 line at 12 is newer
    // than the 901 line at 11.
    exec(QStringLiteral("insert into wxmx (PJID, KID, TDWID, RQ, DJ) values (?, '901', '5', '2026-03-01', 12), "
                        "(?, '902', '5', '2026-03-04', 20), (?, '901', '5', '2026-02-01', 11)"),
         {part, part, part});
    // Two stock rows: warehouse 2 at 7 is inserted first, then warehouse 1 at 9.
    exec(QStringLiteral("insert into pjkc (PJID, KFID, Qty, Price) values (?, '2', 1, 7), (?, '1', 1, 9)"),
         {part, part});
    // Two extra price sources: one whose LM ' 7 777 ' is padded, and one whose LM is SQL text
    // rather than a column name.
    exec(QStringLiteral("insert into zdylm (KID, YMC, LM, LPZXS) values ('$', '任意类别价', ' 7 777 ', '*'), "
                        "('$', '坏列价', 'JHJ from pjsj;--', '*')"));
    exec(QStringLiteral("update zdylm set YMC='最近销售价' where YMC='任意类别价'"));
    // With the row named 最近销售价 whose LM is 2102 deleted, that name now resolves to the padded row.
    exec(QStringLiteral("delete from zdylm where KID='$' and YMC='最近销售价' and LM='2102'"));

    struct Case {
        const char* name;
        const char* partner;
        const char* warehouse;
        const char* expected;
    };
    const Case cases[] = {
        {"进货价", "1", "", "8"},
        {"最近进货价", "1", "", "12"},
        {"相同单位最近进货价", "5", "", "12"},
        {"相同单位最近进货价", "1", "", ""},  // only another partner sold it
        {"最近销售价", "1", "", "20"},        // a category of no kind: any kind's newest line
        {"库存成本价", "1", "", "7"},         // no warehouse: the first stock row
        {"库存成本价", "1", "1", "9"},
        {"没有的价", "1", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.partner + " " + c.warehouse);
        // Without a balloon, choose_part_price returns the price as text. An unknown name, or no
        // matching line, gives an empty string.
        EXPECT_EQ(choose_part_price(QString::fromUtf8(c.name), nullptr, 0, QLatin1String(c.partner), part,
                                    QString::number(kSale), QLatin1String(c.warehouse)),
                  QString::fromUtf8(c.expected));
    }
    EXPECT_TRUE(prompts->texts().isEmpty());

    // A source that is no column of the table never reaches SQL.
    EXPECT_EQ(choose_part_price(QStringLiteral("坏列价"), nullptr, 0, kPartner, part, QString::number(kSale), {}),
              QString());
    // The bad source gives no price and a single query-failed prompt.
    ASSERT_EQ(prompts->texts().size(), 1);
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [pjsj] 数据查询失败！")));
}

TEST_F(DetailLines, price_menu_offers_the_kinds_prices_and_marks_the_chosen_one)
{
    ASSERT_TRUE(write_ini(g_config_path, QStringLiteral("单价名称"), QStringLiteral("2"), QStringLiteral("销售价")));
    BalloonTip balloon;
    // With a balloon and 1, the call fills the balloon with the price menu and returns no price.
    EXPECT_EQ(choose_part_price(QString(), &balloon, 1, kPartner, QString(), QStringLiteral("2"), QString()),
              QString());
    const QString menu = balloon.markup();
    // The chosen price is marked √ and the others indented. The menu opens with its 价格选择 heading
    // and ends with a refresh-all link.
    EXPECT_TRUE(menu.startsWith(QStringLiteral(
        "价格选择：<br><br><hr color=red><br><a event=进货价>    进货价</a><br><br><a event=销售价>√  销售价</a>")))
        << menu.toStdString();
    EXPECT_TRUE(menu.endsWith(QStringLiteral(
        "相同单位最近维修价</a><br><br><hr color=red><br><a event=刷新全部单价>   刷新全部单价</a><br>")));
    // Eleven links: ten price names plus the refresh entry.
    EXPECT_EQ(menu.count(QStringLiteral("<a event=")), 11);
}

// --- writing lines

TEST_F(DetailLines, a_sale_writes_signed_lines_in_grid_order_with_stock_and_prices)
{
    const QString a = add_coded_part(QStringLiteral("A-1"), QStringLiteral("8"));
    const QString b = add_coded_part(QStringLiteral("B-2"), QStringLiteral("6"));
    set_opening_stock(b, kWarehouse, QStringLiteral("5"), QStringLiteral("4.5"));
    document = add_document(kSale);
    lay_out(kSale);
    put(3, a, QStringLiteral("2"), QStringLiteral("15"), kSale);
    // Lines are written in grid order, row 3 before row 7, whatever rows lie empty between them.
    put(7, b, QStringLiteral("1"), QStringLiteral("40"), kSale);
    grid.set_cell_text(3, col("JE"), QStringLiteral("1"));  // stale amount, recomputed on writing

    ASSERT_TRUE(g_database.begin_transaction());
    // On failure the last prompt is printed.
    ASSERT_TRUE(write(kSale)) << prompts->last_text().toStdString();
    ASSERT_TRUE(g_database.commit_transaction());

    // The amount is recomputed as 2×15 = 30.00.
    EXPECT_EQ(cell(3, "JE"), QStringLiteral("30.00"));
    const QStringList lines = query_rows(QStringLiteral("select PJID,SL,XSL,DJ,JE,CBDJ,DJID,BH,DWID,TDWID,TYGID,KFID,"
                                                        "ZHID,YGID,SH,ZDYG,KID,GDID,GDBH,ZT,JJRK,RQ from wxmx order by ID"));
    // The fields after each line's own, in select order from DJID to RQ: the document, D0001,
    // parties 1, 1 and 2, warehouse 1, account 1, staff 2, state 2, the operator, kind 902, the
    // two GD values, empty ZT and JJRK, and the date.
    const QString common = QStringLiteral("|%1|D0001|1|1|2|1|1|2|2|张三|902|77|WX-77|||2026-03-05").arg(document);
    // a goes out as -2 at 15 = -30, costed at 8 (its purchase price, since it has no stock row). b
    // goes out as -1 at 40 = -40, costed at 4.5 from its stock row.
    EXPECT_EQ(lines, QStringList({a + QStringLiteral("|-2||15|-30|8") + common,
                                  b + QStringLiteral("|-1||40|-40|4.5") + common}));
    EXPECT_TRUE(value(QStringLiteral("select ZDRQ from wxmx limit 1")).startsWith(QStringLiteral("2026-03-05 ")));
    // The new row holds what left it at the cost the line wrote (the purchase price).
    EXPECT_EQ(stock_text(a), QStringLiteral("-2.00 / 8 / -16.00"));
    // b's stock is 5 - 1 = 4 at 4.5, a value of 18.00.
    EXPECT_EQ(stock_text(b), QStringLiteral("4.00 / 4.5 / 18.00"));
    // The sale price 15 is remembered in jggl for partner 1 and kind 902.
    EXPECT_EQ(value(QStringLiteral("select XJHJ from jggl where PJID=? and DWID='1' and KID='902'"), {a}),
              QStringLiteral("15"));
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(DetailLines, line_amount_is_stored_as_money_with_two_decimals)
{
    const QString a = add_coded_part(QStringLiteral("A-1"), QStringLiteral("8"));
    document = add_document(kSale);
    lay_out(kSale);
    put(1, a, QStringLiteral("3"), QStringLiteral("0.1"), kSale);
    ASSERT_TRUE(g_database.begin_transaction());
    ASSERT_TRUE(write(kSale));
    ASSERT_TRUE(g_database.commit_transaction());
    // 3 x 0.1 is 0.30000000000000004 in binary; the stored amount is -0.3.
    EXPECT_EQ(value(QStringLiteral("select JE from wxmx where DJID=?"), {document}), QStringLiteral("-0.3"));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(DetailLines, grid_amount_shows_the_stored_money)
{
    // Halves that sit a hair below .5 in binary round like their decimal text,
    // on screen and in the books alike; a sale stores its amount negative.
    struct Case {
        int kind;
        const char* price;
        const char* shown;
        double stored;
    };
    const Case cases[] = {
        {kPurchase, "2.675", "2.68", 2.68},
        {kPurchase, "0.005", "0.01", 0.01},
        {kPurchase, "1.005", "1.01", 1.01},
        {kSale, "2.675", "2.68", -2.68},
    };
    const QString part = add_coded_part(QStringLiteral("A-1"));
    set_opening_stock(part, kWarehouse, QStringLiteral("9"), QStringLiteral("1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        document = add_document(c.kind);
        lay_out(c.kind);
        put(1, part, QStringLiteral("1"), QLatin1String(c.price), c.kind);
        EXPECT_EQ(cell(1, "JE"), QLatin1String(c.shown));  // computed by the grid
        ASSERT_TRUE(g_database.begin_transaction());
        // Four empty party slots still count as four.
        ASSERT_TRUE(write(c.kind, QStringLiteral("|||")));
        ASSERT_TRUE(g_database.commit_transaction());
        EXPECT_EQ(cell(1, "JE"), QLatin1String(c.shown));  // recomputed on writing
        // A purchase stores its amount positive and a sale negative.
        EXPECT_EQ(number(QStringLiteral("select JE from wxmx where DJID=?"), {document}), c.stored);
        // Reloading the stored line shows the same amount text.
        load_detail_lines(QString::number(c.kind), grid, document, 0, fields, QStringLiteral("2"));
        EXPECT_EQ(cell(1, "JE"), QLatin1String(c.shown));  // the stored line shown again
    }
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(DetailLines, a_transfer_moves_stock_out_of_one_warehouse_and_into_the_other)
{
    const QString part = add_coded_part(QStringLiteral("A-1"));
    set_opening_stock(part, kWarehouse, QStringLiteral("5"), QStringLiteral("3"));
    document = add_document(kTransfer);
    lay_out(kTransfer);
    put(1, part, QStringLiteral("2"), QStringLiteral("3"), kTransfer);

    // Issuing warehouse in the kind's direction, receiving warehouse the other way.
    ASSERT_TRUE(g_database.begin_transaction());
    // The first write takes the goods out of warehouse 1 in the kind's own direction, with
    // quantity -2.
    ASSERT_TRUE(write(kTransfer, QStringLiteral("|||"), 0, kWarehouse));
    const DocumentKind kind = load_document_kind(QString::number(kTransfer));
    // The second write puts them into warehouse 2 in the opposite direction, with ZT set to DB, as
    // +2.
    ASSERT_TRUE(write(kTransfer, QStringLiteral("|||"), 0, kWarehouse2, QStringLiteral("DB"), opposite_direction(kind)));
    ASSERT_TRUE(g_database.commit_transaction());
    QStringList lines;
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select KFID||' '||SL||' '||ZT from wxmx where DJID=? order by ID"), {document}));
    while (rs.next())
        lines << rs.text(0);
    EXPECT_EQ(lines, QStringList({"1 -2 ", "2 2 DB"}));
    // Warehouse 1 is left with 5 - 2 = 3 at 3, a value of 9.00.
    EXPECT_EQ(stock_text(part, kWarehouse), QStringLiteral("3.00 / 3 / 9.00"));
    // The goods come in at the 3 they left at: no value is made on the way.
    EXPECT_EQ(stock_text(part, kWarehouse2), QStringLiteral("2.00 / 3 / 6.00"));
    EXPECT_INVARIANTS_HOLD();

    // Removing the document's lines takes both movements back.
    ASSERT_TRUE(g_database.begin_transaction());
    // Deleting the document's lines reverses both movements.
    ASSERT_TRUE(delete_document_lines(document));
    ASSERT_TRUE(g_database.commit_transaction());
    EXPECT_EQ(stock_text(part, kWarehouse), QStringLiteral("5.00 / 3 / 15.00"));
    // A row that holds nothing has no price.
    EXPECT_EQ(stock_text(part, kWarehouse2), QStringLiteral("0.00 / 0 / 0.00"));
    EXPECT_INVARIANTS_HOLD();

    // A direction that is neither 进 nor 出 writes nothing.
    const QString before = dump();
    // A 入 direction returns false, with an insert-error prompt and no change.
    EXPECT_FALSE(write(kTransfer, QStringLiteral("|||"), 0, kWarehouse2, QStringLiteral("DB"), QStringLiteral("入")));
    EXPECT_EQ(dump(), before);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据新增出错啦！")));
}

TEST_F(DetailLines, kinds_decide_quantity_column_cost_stock_table_and_price_memory)
{
    const QString part = add_coded_part(QStringLiteral("A-1"), QStringLiteral("8"));
    struct Case {
        const char* what;
        int kind;
        const char* parties;
        const char* line;     // SL|XSL|JE|CBDJ
        const char* pjkc;     // stock_text of warehouse 1
        const char* ygpjkc;   // Qty of staff 2's row
        int price_rows;
    };
    // The cases share one database. The purchase makes the stock row 3 at 5. The no-quantity kind
    // writes -3 to XSL with amount 0, leaving stock alone. The staff loan moves 3 into staff 2's
    // ygpjkc row, emptying the warehouse. The staff-holding kind takes the 3 back out of ygpjkc.
    const Case cases[] = {
        {"a purchase without stock row costs its price", kPurchase, "|||", "3||15|5", "3.00 / 5 / 15.00", "<none>", 0},
        {"a kind without quantity moves nothing", kNoQuantity, "1|2||", "|-3|0|5", "3.00 / 5 / 15.00", "<none>", 1},
        {"a staff loan moves stock to the staff member", kStaffLoan, "|2||", "-3||-15|5", "0.00 / 0 / 0.00", "3", 1},
        {"the staff holding is the main table", kStaffHolding, "|2||", "-3||-15|5", "0.00 / 0 / 0.00", "0", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        document = add_document(c.kind);
        lay_out(c.kind);
        // Each case puts 3 at 5 on row 1.
        put(1, part, QStringLiteral("3"), QStringLiteral("5"), c.kind);
        ASSERT_TRUE(g_database.begin_transaction());
        ASSERT_TRUE(write(c.kind, QLatin1String(c.parties)));
        ASSERT_TRUE(g_database.commit_transaction());
        EXPECT_EQ(value(QStringLiteral("select SL||'|'||XSL||'|'||JE||'|'||CBDJ from wxmx where DJID=?"),
                        {document}),
                  QLatin1String(c.line));
        EXPECT_EQ(stock_text(part), QLatin1String(c.pjkc));
        EXPECT_EQ(value(QStringLiteral("select Qty from ygpjkc where PJID=? and YGID='2'"), {part}),
                  QLatin1String(c.ygpjkc));
        // The count covers the whole jggl table, so it carries across cases.
        EXPECT_EQ(count(QStringLiteral("select ID from jggl")), c.price_rows);
        EXPECT_INVARIANTS_HOLD();
    }
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(DetailLines, line_state_comes_from_the_grid_or_the_transfer_marker)
{
    const QString a = add_coded_part(QStringLiteral("A-1"));
    const QString b = add_coded_part(QStringLiteral("B-2"));
    document = add_document(kRepair);
    lay_out(kRepair);
    put(1, a, QStringLiteral("1"), QStringLiteral("10"), kRepair);
    put(2, b, QStringLiteral("1"), QStringLiteral("10"), kRepair);
    // Row 1 gets state 已用 with JJRK checked; row 2 keeps its default 借件, unchecked.
    grid.set_cell_text(1, col("ZT"), QStringLiteral("已用"));
    grid.set_checked(1, col("JJRK"), true);

    ASSERT_TRUE(g_database.begin_transaction());
    // With state_from_grid 1, ZT and JJRK come from the grid.
    ASSERT_TRUE(write(kRepair, QStringLiteral("1|2||"), 1));
    // The DB marker replaces the state, goes to warehouse 2 and leaves JJRK empty.
    ASSERT_TRUE(write(kRepair, QStringLiteral("1|2||"), 0, kWarehouse2, QStringLiteral("DB")));
    // With state 0 and no marker, ZT is written empty.
    ASSERT_TRUE(write(kRepair, QStringLiteral("1|2||"), 0));
    ASSERT_TRUE(g_database.commit_transaction());
    QStringList states;
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select ZT, JJRK, KFID from wxmx order by ID")));
    while (rs.next())
        states << rs.text(0) + QLatin1Char('/') + rs.text(1) + QLatin1Char('/') + rs.text(2);
    // Each write appends its two lines and none replaces an earlier one, giving six rows.
    EXPECT_EQ(states, QStringList({"已用/真/1", "借件/假/1", "DB//2", "DB//2", "//1", "//1"}));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(DetailLines, a_refused_write_leaves_the_database_as_before_after_rollback)
{
    const QString a = add_coded_part(QStringLiteral("A-1"));
    const QString b = add_coded_part(QStringLiteral("B-2"));
    set_opening_stock(a, kWarehouse, QStringLiteral("5"), QStringLiteral("3"));
    document = add_document(kSale);
    lay_out(kSale);
    put(1, a, QStringLiteral("2"), QStringLiteral("15"), kSale);
    put(2, b, QStringLiteral("1"), QStringLiteral("40"), kSale);
    const QString before = dump();

    // Too few party slots: nothing is written.
    EXPECT_FALSE(write(kSale, QStringLiteral("1|2|")));
    // "1|2|" has only three party slots.
    EXPECT_EQ(prompts->last_text(), QStringLiteral("往来单位检测出错！"));
    // A grid without a quantity column is refused before any row.
    QStringList no_quantity = fields;
    // SL is renamed XH, so the grid has no quantity column.
    no_quantity[col("SL")] = QStringLiteral("XH");
    DocumentKind record;
    // The write is refused before any row is written; the dump check covers both refusals.
    EXPECT_FALSE(write_detail_lines(grid, {document, kDate, QStringLiteral("1|2||"), {}, {}, kWarehouse, {}, {},
                                           QString::number(kSale)},
                                    0, no_quantity, record, 0, {}));
    EXPECT_EQ(dump(), before);

    // The second line's insert fails after the first line moved stock.
    exec(QStringLiteral("create trigger refuse_b before insert on wxmx when new.PJID = '%1' "
                        "begin select raise(abort, 'refused'); end")
             .arg(b));
    // The trigger refuses b's insert after a's line has already moved stock, and the rollback must
    // restore both.
    ASSERT_TRUE(g_database.begin_transaction());
    EXPECT_FALSE(write(kSale));
    ASSERT_TRUE(g_database.rollback_transaction());
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [wxmx] 数据新增出错啦！")));
    EXPECT_EQ(dump(), before);
    EXPECT_INVARIANTS_HOLD();
}

} // namespace

// --- pending (待用) and confirmed (已确认) repair lines

TEST_F(DetailLines, a_pending_line_moves_no_stock_records_no_price_and_is_left_out_of_checks)
{
    const QString a = add_coded_part(QStringLiteral("A-1"));
    set_opening_stock(a, kWarehouse, QStringLiteral("5"), QStringLiteral("8"));
    document = add_document(kRepair);
    lay_out(kRepair);
    put(1, a, QStringLiteral("2"), QStringLiteral("30"), kRepair);
    // The line is marked 待用 before it is written.
    grid.set_cell_text(1, col("ZT"), QStringLiteral("待用"));
    const QString stock_before = stock_text(a);
    const int prices_before = count("select count(*) from jggl");

    ASSERT_TRUE(g_database.begin_transaction());
    // The state is taken from the grid, so the line is stored as 待用.
    ASSERT_TRUE(write(kRepair, QStringLiteral("1|2||"), 1));
    ASSERT_TRUE(g_database.commit_transaction());
    EXPECT_EQ(value("select ZT from wxmx where DJID=?", {document}), QStringLiteral("待用"));
    // Neither the stock nor the jggl count changed.
    EXPECT_EQ(stock_text(a), stock_before);
    EXPECT_EQ(count("select count(*) from jggl"), prices_before);
    EXPECT_INVARIANTS_HOLD();
    // The pending line is no recent price and no stock already taken by the document.
    EXPECT_EQ(choose_part_price(QStringLiteral("最近维修价"), nullptr, 0, kPartner, a, QString::number(kRepair),
                                kWarehouse),
              QString());
    prompts->shown.clear();

    // Deleting it reverses nothing; saved again as used it moves the stock once.
    ASSERT_TRUE(g_database.begin_transaction());
    // Deleting the pending line reverses nothing, since it moved nothing.
    ASSERT_TRUE(delete_document_lines(document));
    EXPECT_EQ(stock_text(a), stock_before);
    // The same grid line is now marked 已用.
    grid.set_cell_text(1, col("ZT"), QStringLiteral("已用"));
    ASSERT_TRUE(write(kRepair, QStringLiteral("1|2||"), 1));
    ASSERT_TRUE(g_database.commit_transaction());
    // Used, the line takes 2 out: 5 - 2 = 3.
    EXPECT_DOUBLE_EQ(number("select Qty from pjkc where PJID=? and KFID=?", {a, kWarehouse}), 3);
    // The used line's 30 now counts as the recent repair price.
    EXPECT_EQ(choose_part_price(QStringLiteral("最近维修价"), nullptr, 0, kPartner, a, QString::number(kRepair),
                                kWarehouse),
              QStringLiteral("30"));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(DetailLines, deleting_lines_spares_the_confirmed_ones_with_their_stock)
{
    const QString a = add_coded_part(QStringLiteral("A-1"));
    const QString b = add_coded_part(QStringLiteral("B-2"));
    set_opening_stock(a, kWarehouse, QStringLiteral("5"), QStringLiteral("8"));
    set_opening_stock(b, kWarehouse, QStringLiteral("5"), QStringLiteral("8"));
    document = add_document(kRepair);
    lay_out(kRepair);
    put(1, a, QStringLiteral("1"), QStringLiteral("30"), kRepair);
    put(2, b, QStringLiteral("2"), QStringLiteral("30"), kRepair);
    grid.set_cell_text(1, col("ZT"), QStringLiteral("已用"));
    grid.set_cell_text(2, col("ZT"), QStringLiteral("已用"));
    ASSERT_TRUE(g_database.begin_transaction());
    ASSERT_TRUE(write(kRepair, QStringLiteral("1|2||"), 1));
    ASSERT_TRUE(g_database.commit_transaction());
    // a's line is marked 已确认 directly in the table.
    exec("update wxmx set ZT='已确认' where PJID=?", {a});

    ASSERT_TRUE(g_database.begin_transaction());
    // Lines whose state is 已确认 are spared by the delete.
    ASSERT_TRUE(delete_document_lines(document, QStringLiteral("已确认")));
    ASSERT_TRUE(g_database.commit_transaction());
    EXPECT_EQ(count("select count(*) from wxmx where DJID=?", {document}), 1);
    // a keeps its movement (5 - 1 = 4), while b gets its 2 back (5).
    EXPECT_DOUBLE_EQ(number("select Qty from pjkc where PJID=? and KFID=?", {a, kWarehouse}), 4);
    EXPECT_DOUBLE_EQ(number("select Qty from pjkc where PJID=? and KFID=?", {b, kWarehouse}), 5);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(DetailLines, a_repair_part_the_staff_member_holds_leaves_his_holding)
{
    const QString a = add_coded_part(QStringLiteral("A-1"));
    set_opening_stock(a, kWarehouse, QStringLiteral("10"), QStringLiteral("8"));
    // He borrowed two at 8.
    ASSERT_TRUE(save_line(add_document(kStaffLoan), kStaffLoan, a, QStringLiteral("2"), QStringLiteral("8")));
    const auto holding = [&] {
        return value("select Qty||'@'||Price from ygpjkc where PJID=? and KFID=? and YGID=?", {a, kWarehouse, kStaff});
    };
    // The staff member holds 2 at 8, and the warehouse has 10 - 2 = 8, a value of 64.00.
    ASSERT_EQ(holding(), QStringLiteral("2@8"));
    ASSERT_EQ(stock_text(a), QStringLiteral("8.00 / 8 / 64.00"));

    document = add_document(kRepair);
    lay_out(kRepair);
    put(1, a, QStringLiteral("1"), QStringLiteral("30"), kRepair);
    grid.set_cell_text(1, col("ZT"), QStringLiteral("已用"));
    ASSERT_TRUE(g_database.begin_transaction());
    ASSERT_TRUE(write(kRepair, QStringLiteral("1|2||"), 1));
    ASSERT_TRUE(g_database.commit_transaction());
    // The repair line takes its 1 out of the holding and leaves the warehouse as it was.
    EXPECT_EQ(holding(), QStringLiteral("1@8"));
    EXPECT_EQ(stock_text(a), QStringLiteral("8.00 / 8 / 64.00"));
    // KCB names ygpjkc, and the line's cost is the holding price, 8.
    EXPECT_EQ(value("select KCB||' '||CBDJ from wxmx where DJID=?", {document}), QStringLiteral("ygpjkc 8"));
    EXPECT_INVARIANTS_HOLD();

    // Saved again it takes the same one; more than he holds comes from the warehouse.
    ASSERT_TRUE(g_database.begin_transaction());
    ASSERT_TRUE(delete_document_lines(document));
    // Deleting the line returns the 1 to the holding.
    EXPECT_EQ(holding(), QStringLiteral("2@8"));
    grid.set_cell_text(1, col("SL"), QStringLiteral("3"));
    // 3 is more than the 2 held, so the whole 3 comes from the warehouse: 8 - 3 = 5 at 8, a value
    // of 40.00. The holding is untouched and KCB stays empty.
    ASSERT_TRUE(write(kRepair, QStringLiteral("1|2||"), 1));
    ASSERT_TRUE(g_database.commit_transaction());
    EXPECT_EQ(holding(), QStringLiteral("2@8"));
    EXPECT_EQ(stock_text(a), QStringLiteral("5.00 / 8 / 40.00"));
    EXPECT_EQ(value("select ifnull(KCB,'') from wxmx where DJID=?", {document}), QString());
    EXPECT_INVARIANTS_HOLD();
}
