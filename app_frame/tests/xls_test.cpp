/*
 * Tests the program's .xls writer and reader, and the grid export built on them. Workbooks are
 * made in three ways: through XlsWorkbook, through export_grid_to_excel or write_grid_to_xls from
 * a QTableWidget, and as hand-built BIFF records that write_workbook_stream puts into an OLE2
 * file. Each one is read back with XlsReader and compared cell by cell through expect_rows. Every
 * XlsFiles test installs its own ScriptedPrompts backend, so a save dialog takes a queued path and
 * each message box is recorded instead of shown. Some tests also open the written file's Workbook
 * stream with libgsf, to check which raw records the writer chose.
 */
#include "app_frame/spreadsheet_export.h"
#include "formats/xls_reader.h"
#include "formats/xls_writer.h"
#include "storage/environment_faults.h"
#include "support/biff_records.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

// A text cell carries number 0, because expect_rows compares the number of every cell, text cells
// included.
XlsValue text(const QString& t)
{
    return {XlsValue::Type::Text, t, 0};
}

// A number cell carries an empty text, for the same reason: expect_rows compares both fields of
// every cell.
XlsValue number(double n)
{
    return {XlsValue::Type::Number, QString(), n};
}

// A default-constructed value. The tests use it for a cell the reader gives back with nothing in
// it, such as a gap inside a row or an empty text the writer stored.
XlsValue empty()
{
    return {};
}

// Row counts, and each row's cell count, must match exactly before values are compared, so a
// reader that pads or drops trailing cells fails here. An ASSERT in this void helper returns from
// the helper only, and the calling test runs on. Types are compared as ints so gtest can print
// them.
void expect_rows(const XlsRows& actual, const std::vector<std::vector<XlsValue>>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        ASSERT_EQ(actual[r].size(), expected[r].size()) << "row " << r;
        for (std::size_t c = 0; c < expected[r].size(); ++c) {
            const XlsValue& a = actual[r][c];
            const XlsValue& e = expected[r][c];
            EXPECT_EQ(int(a.type), int(e.type)) << "cell " << r << "," << c;
            EXPECT_EQ(a.text, e.text) << "cell " << r << "," << c;
            EXPECT_DOUBLE_EQ(a.number, e.number) << "cell " << r << "," << c;
        }
    }
}

class XlsFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A temporary folder that could not be made would leave path() pointing nowhere, so the
        // test stops at once.
        ASSERT_TRUE(dir_.isValid());
        // Every prompt goes to this backend, so the save dialog takes the path queued by accept()
        // and each message box lands in shown.
        prompts = std::make_shared<ScriptedPrompts>();
        set_prompt_backend(prompts);
    }
    void TearDown() override
    {
        // Every queued answer must have been used. A test that queues a path for a dialog that
        // never came fails here.
        EXPECT_TRUE(prompts->answers.empty());
        // The backend is removed so that no later test sees this test's prompts.
        set_prompt_backend(nullptr);
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Plain files only. The export tests use it to prove that a refused or cancelled export left
    // nothing behind.
    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files); }
    // The one sheet of a workbook of the records (sheet_book) as the reader reads it.
    XlsRows read_back(const QString& name, const std::vector<std::pair<int, QByteArray>>& records) const
    {
        // EXPECT is used instead of ASSERT because the helper returns a value. On a failure rows
        // stays empty, and the caller's expect_rows then fails on the row count.
        XlsRows rows;
        XlsReader reader;
        EXPECT_TRUE(write_workbook_stream(path(name), sheet_book(records)));
        EXPECT_TRUE(reader.open(path(name)));
        EXPECT_TRUE(reader.read_sheet(0, rows));
        return rows;
    }

    std::shared_ptr<ScriptedPrompts> prompts;

private:
    QTemporaryDir dir_;
};

// A list grid: row 0 the captions, a hidden ID column last; "" leaves a cell without item.
std::unique_ptr<QTableWidget> make_grid(const std::vector<QStringList>& rows)
{
    // The column count comes from the first row, so each later row needs at least as many entries.
    auto grid = std::make_unique<QTableWidget>(int(rows.size()), int(rows.front().size()));
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            // An empty string leaves the cell with no item at all. The export must treat that null
            // item as an empty cell.
            if (!rows[r][c].isEmpty())
                grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
        }
    }
    grid->setColumnWidth(0, 90);
    // The last column is hidden, as the lists hide their ID column. The export must leave it out.
    grid->setColumnHidden(grid->columnCount() - 1, true);
    return grid;
}

// A BIFF8 Workbook stream made by hand: one sheet "s" whose cell A1 uses shared
// string 0 (or the given index), with the SST record and its CONTINUE records
// given as their bodies.
QByteArray one_cell_book(const std::vector<QByteArray>& sst_records, quint32 string_index = 0)
{
    QByteArray out;
    // The globals' BOF record. The sheet's own BOF further on differs only in its second field.
    const QByteArray bof_globals = Biff().u16(0x0600).u16(0x0005).u16(0x0DBB).u16(0x07CC).u32(0).u32(6).d;
    put_record(out, 0x0809, bof_globals);
    put_record(out, 0x0042, Biff().u16(1200).d);
    // The sheet record's first field is the byte offset of the sheet's BOF in the stream, 4 bytes
    // past the record header. That offset is unknown until the globals are complete, so it is
    // written as 0 here and patched afterwards.
    const qsizetype offset_field = out.size() + 4;
    // Sheet "s": the offset placeholder, two option bytes, a name length of 1 and a flag byte of
    // 1, which marks the name's characters as UTF-16 units.
    put_record(out, 0x0085, Biff().u32(0).u8(0).u8(0).u8(1).u8(1).raw(utf16_bytes(QStringLiteral("s"))).d);
    // The first body becomes the SST record and every further body a CONTINUE record, so a test
    // can split one string across records wherever it likes.
    for (std::size_t i = 0; i < sst_records.size(); ++i)
        put_record(out, i == 0 ? 0x00FC : 0x003C, sst_records[i]);
    put_record(out, 0x000A, {});
    // The globals end here, so the current stream size is exactly where the sheet's BOF will
    // start.
    const QByteArray sheet_offset = Biff().u32(quint32(out.size())).d;
    out.replace(offset_field, 4, sheet_offset);
    put_record(out, 0x0809, Biff().u16(0x0600).u16(0x0010).u16(0x0DBB).u16(0x07CC).u32(0).u32(6).d);
    // Declares the sheet's used range as a single row and a single column, the one cell written
    // next.
    put_record(out, 0x0200, Biff().u32(0).u32(1).u16(0).u16(1).u16(0).d);
    // Row 0, column 0, then a format index, then the shared string index. An index past the
    // table's end is how the last SST case makes a dangling reference.
    put_record(out, 0x00FD, Biff().u16(0).u16(0).u16(15).u32(string_index).d);
    put_record(out, 0x000A, {});
    return out;
}

// The SST record's body up to the first character of its one string.
Biff sst_start(int length, int flags = 0x01)
{
    // Both string counts of the table are 1, then the string's character count and its flag byte.
    // Flag 0x01 marks UTF-16 units. 0x0D adds formatting runs and phonetic data, which then need a
    // run count and a phonetic size ahead of the characters.
    return Biff().u32(1).u32(1).u16(length).u8(flags);
}

} // namespace

TEST(SpreadsheetExport, column_letters_stop_after_sixty)
{
    // Letters are counted from column 1: 26 is "z", 27 wraps to "aa", and 53 is "ba" once the
    // second letter has passed "z". Column 60 ("bh") is the last one named, and 61 or 0 give an
    // empty string.
    const std::pair<int, const char*> cases[] = {{1, "a"},  {26, "z"}, {27, "aa"}, {52, "az"},
                                                 {53, "ba"}, {60, "bh"}, {61, ""},  {0, ""}};
    for (const auto& [column, letters] : cases)
        EXPECT_EQ(excel_column_letters(column), QString::fromLatin1(letters)) << column;
}

TEST_F(XlsFiles, workbook_keeps_sheet_names_texts_and_numbers)
{
    // Enough text to split the shared strings over CONTINUE records, in the middle of a text.
    const QString long_text = QString(5000, QChar(u'维')) + QStringLiteral("尾");
    XlsWorkbook book;
    XlsSheet& parts = book.add_sheet(QStringLiteral("配件清单"));
    parts.set_text(0, 0, QStringLiteral("编号"));
    parts.set_text(0, 1, QStringLiteral("单价"));
    parts.set_text(1, 0, QStringLiteral("007"));
    parts.set_number(1, 1, 12.5, 2);
    parts.set_text(2, 0, long_text);
    parts.set_number(2, 1, -3, 0);
    // Row 3 repeats a text and stores an empty one. The reader must give back the repeat whole,
    // and the empty text as an empty() cell, not as a Text cell.
    parts.set_text(3, 0, QStringLiteral("007"));  // the same text twice shares one string
    parts.set_text(3, 1, QString());              // an empty text reads back as an empty cell
    parts.set_column_width(0, 20);
    XlsSheet& notes = book.add_sheet(QStringLiteral("备注"));
    // Only column 2 is filled in rows 0 to 39, so columns 0 and 1 of those rows read back as empty
    // cells ahead of the text.
    for (int i = 0; i < 40; ++i)
        notes.set_text(i, 2, QStringLiteral("第%1行").arg(i));
    notes.set_number(40, 0, 0.125);
    ASSERT_TRUE(book.save(path("book.xls")));

    XlsReader reader;
    ASSERT_TRUE(reader.open(path("book.xls")));
    EXPECT_EQ(reader.sheet_names(), (QStringList{QStringLiteral("配件清单"), QStringLiteral("备注")}));
    XlsRows rows;
    ASSERT_TRUE(reader.read_sheet(0, rows));
    expect_rows(rows, {{text(QStringLiteral("编号")), text(QStringLiteral("单价"))},
                       {text(QStringLiteral("007")), number(12.5)},
                       {text(long_text), number(-3)},
                       {text(QStringLiteral("007")), empty()}});
    ASSERT_TRUE(reader.read_sheet(1, rows));
    // 41 rows: the 40 text rows plus the number in row 40.
    ASSERT_EQ(rows.size(), 41u);
    EXPECT_EQ(rows[39][2].text, QStringLiteral("第39行"));
    // to_text of the number 0.125 must give "0.125", with no rounding and no trailing zeros.
    EXPECT_EQ(rows[40][0].to_text(), QStringLiteral("0.125"));
}

TEST_F(XlsFiles, workbook_refuses_what_the_format_cannot_hold)
{
    // True when save refuses the workbook. The last check then proves that no refusal left a
    // partly written file.
    const auto refused = [&](auto fill) {
        XlsWorkbook book;
        fill(book);
        return !book.save(path("bad.xls"));
    };
    // A workbook without any sheet is refused.
    EXPECT_TRUE(refused([](XlsWorkbook&) {}));
    EXPECT_TRUE(refused([](XlsWorkbook& b) { b.add_sheet(QStringLiteral("a/b")); }));
    // A sheet name of 32 characters is refused.
    EXPECT_TRUE(refused([](XlsWorkbook& b) { b.add_sheet(QString(32, QChar(u'表'))); }));
    // Two sheet names that differ only in letter case count as the same name and are refused.
    EXPECT_TRUE(refused([](XlsWorkbook& b) {
        b.add_sheet(QStringLiteral("Sheet1"));
        b.add_sheet(QStringLiteral("SHEET1"));
    }));
    // Row 65536 and column 256 each lie one past the last index the format can hold.
    EXPECT_TRUE(refused([](XlsWorkbook& b) { b.add_sheet(QStringLiteral("s")).set_text(65536, 0, "x"); }));
    EXPECT_TRUE(refused([](XlsWorkbook& b) { b.add_sheet(QStringLiteral("s")).set_number(0, 256, 1); }));
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(XlsFiles, exported_grid_reads_back_cell_for_cell)
{
    auto grid = make_grid({
        {QStringLiteral("电话"), QStringLiteral("客户名称"), QStringLiteral("金额"), QStringLiteral("数量"),
         QStringLiteral("身份证号"), QStringLiteral("ID")},
        {QStringLiteral("0571-8888"), QStringLiteral("张三"), QStringLiteral("12.50"), QStringLiteral("3"),
         QStringLiteral("110101199003071234"), QStringLiteral("17")},
        {QStringLiteral("007"), QString(), QStringLiteral("-0.5"), QStringLiteral("1e5"), QStringLiteral("0.00"),
         QStringLiteral("18")},
    });
    // An item with empty text must export the same as a cell with no item, as an empty cell.
    grid->setItem(2, 1, new QTableWidgetItem(QString()));  // an item without text is empty too

    // The typed name has no extension. The file listing further down shows that the export adds
    // ".xls".
    prompts->accept(path("客户"));  // no extension typed: .xls is added
    export_grid_to_excel(grid.get());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("导出成功"));
    // The save dialog is the first prompt, and its filter offers both cases of the extension.
    ASSERT_EQ(prompts->shown.front().kind, PromptKind::SaveFile);
    EXPECT_EQ(prompts->shown.front().filter, QStringLiteral("EXCEL文件 (*.xls *.XLS)"));
    EXPECT_EQ(files(), QStringList{QStringLiteral("客户.xls")});

    // Expected reading: amounts such as "12.50" and "0.00" become the numbers 12.5 and 0, while
    // the phone number, the ID card number, "007" and "1e5" stay text.
    XlsReader reader;
    ASSERT_TRUE(reader.open(path("客户.xls")));
    EXPECT_EQ(reader.sheet_names(), QStringList{QStringLiteral("Sheet1")});
    XlsRows rows;
    ASSERT_TRUE(reader.read_sheet(0, rows));
    // The hidden ID column is no part of the export.
    expect_rows(rows, {{text(QStringLiteral("电话")), text(QStringLiteral("客户名称")), text(QStringLiteral("金额")),
                        text(QStringLiteral("数量")), text(QStringLiteral("身份证号"))},
                       {text(QStringLiteral("0571-8888")), text(QStringLiteral("张三")), number(12.5), number(3),
                        text(QStringLiteral("110101199003071234"))},
                       {text(QStringLiteral("007")), empty(), number(-0.5), text(QStringLiteral("1e5")), number(0)}});
}

TEST_F(XlsFiles, amounts_under_one_yuan_are_numbers_and_codes_with_leading_zeros_stay_text)
{
    struct Case {
        const char* shown;
        bool is_number;
        double value;
    } cases[] = {
        {"1005.50", true, 1005.5}, {"0.50", true, 0.5},       {"0", true, 0},
        {"0.5", true, 0.5},        {"-0.05", true, -0.05},    {"0.05", true, 0.05},
        {"250", true, 250},        {"00123", false, 0},       {"0755-8888", false, 0},
        {"007", false, 0},         {"00.5", false, 0},        {"013912345678", false, 0},
    };
    // Every row's ID is "9", in the hidden column that make_grid adds. That column must never
    // reach the file.
    std::vector<QStringList> grid_rows{{QStringLiteral("金额"), QStringLiteral("ID")}};
    double expected_sum = 0;
    for (const Case& c : cases) {
        grid_rows.push_back({QString::fromUtf8(c.shown), QStringLiteral("9")});
        expected_sum += c.value;
    }
    auto grid = make_grid(grid_rows);
    ASSERT_TRUE(write_grid_to_xls(*grid, path("money.xls")));

    XlsReader reader;
    ASSERT_TRUE(reader.open(path("money.xls")));
    XlsRows rows;
    ASSERT_TRUE(reader.read_sheet(0, rows));
    ASSERT_EQ(rows.size(), std::size(cases) + 1);
    // Only number cells are added up, as a spreadsheet's SUM would add them. The total must equal
    // the sum of every case's value, because text cases count 0.
    double sum = 0;  // what a SUM over the column adds up: its numbers
    for (size_t i = 0; i < std::size(cases); ++i) {
        const XlsValue& cell = rows[i + 1].at(0);
        // One cell per row: the hidden ID column was left out.
        ASSERT_EQ(rows[i + 1].size(), 1u) << "hidden column written";
        EXPECT_EQ(cell.type == XlsValue::Type::Number, cases[i].is_number) << cases[i].shown;
        if (cell.type == XlsValue::Type::Number) {
            EXPECT_DOUBLE_EQ(cell.number, cases[i].value) << cases[i].shown;
            sum += cell.number;
        } else {
            EXPECT_EQ(cell.text, QString::fromUtf8(cases[i].shown));
        }
    }
    EXPECT_NEAR(sum, expected_sum, 1e-9);
}

TEST_F(XlsFiles, export_follows_the_columns_in_the_order_shown)
{
    auto grid = make_grid({{QStringLiteral("单号"), QStringLiteral("保修"), QStringLiteral("金额"), QStringLiteral("ID")},
                           {QStringLiteral("W1"), QStringLiteral("保内"), QStringLiteral("30"), QStringLiteral("7")}});
    // A hidden column is dropped even when it is not the last one.
    grid->setColumnHidden(1, true);              // a column the window keeps for itself
    // moveSection changes only the visual order. The file follows what the operator sees: 金额
    // first, then 单号, with the hidden 保修 and ID left out.
    grid->horizontalHeader()->moveSection(2, 0);  // the operator dragged 金额 first
    ASSERT_TRUE(write_grid_to_xls(*grid, path("order.xls")));
    XlsReader reader;
    ASSERT_TRUE(reader.open(path("order.xls")));
    XlsRows rows;
    ASSERT_TRUE(reader.read_sheet(0, rows));
    expect_rows(rows, {{text(QStringLiteral("金额")), text(QStringLiteral("单号"))},
                       {number(30), text(QStringLiteral("W1"))}});
}

TEST_F(XlsFiles, header_only_grid_gives_one_row)
{
    // A grid with captions only still exports one row, the captions without the hidden ID column.
    auto grid = make_grid({{QStringLiteral("名称"), QStringLiteral("ID")}});
    prompts->accept(path("empty.xls"));
    export_grid_to_excel(grid.get());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("导出成功"));
    XlsReader reader;
    ASSERT_TRUE(reader.open(path("empty.xls")));
    XlsRows rows;
    ASSERT_TRUE(reader.read_sheet(0, rows));
    expect_rows(rows, {{text(QStringLiteral("名称"))}});  // the hidden ID column stays out
}

TEST_F(XlsFiles, unwritable_path_reports_failure)
{
    auto grid = make_grid({{QStringLiteral("名称"), QStringLiteral("ID")}, {QStringLiteral("甲"), QStringLiteral("1")}});
    prompts->accept(path("missing-folder/out.xls"));
    export_grid_to_excel(grid.get());
    // The box names the folder that is not there.
    EXPECT_EQ(prompts->last_text(),
              QStringLiteral("导出失败！") + file_write_fault_message(path("missing-folder/out.xls"), 0));
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("文件夹不存在：")
                                              + QDir::toNativeSeparators(path("missing-folder"))));
    // The failed export leaves no file behind.
    EXPECT_FALSE(QFile::exists(path("missing-folder/out.xls")));
}

TEST_F(XlsFiles, cancelled_dialog_writes_nothing)
{
    auto grid = make_grid({{QStringLiteral("名称"), QStringLiteral("ID")}});
    // Cancelling the save dialog ends the export. No box follows, so exactly one prompt was shown.
    prompts->reject();
    export_grid_to_excel(grid.get());
    ASSERT_EQ(prompts->shown.size(), 1u);  // the dialog only, no message
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(XlsFiles, long_and_supplementary_texts_come_back_whole_or_the_workbook_is_refused)
{
    // 2700 repeats of a BMP character and an emoji make 8100 UTF-16 units, so the string spans
    // several records.
    QString pairs;  // characters outside the BMP, one pair cut by the first CONTINUE record
    for (int i = 0; i < 2700; ++i)
        pairs += QStringLiteral("维😀");
    // 4105 single units put the surrogate pair that follows where the first record's end falls.
    // The trailing "b" shows whether reading resumed on the right unit.
    QString straddling = QString(4105, QChar(u'a')) + QStringLiteral("𠀀b");
    // 8000 and 9000 units of 修 lie on either side of a record's length in bytes. kXlsMaxTextLength
    // is the longest text allowed, tried once with ASCII characters and once with CJK ones.
    const QString cases[] = {pairs, straddling, QString(8000, QChar(u'修')), QString(9000, QChar(u'修')),
                             QString(kXlsMaxTextLength, QChar(u'x')), QString(kXlsMaxTextLength, QChar(u'修'))};
    for (const QString& c : cases) {
        XlsWorkbook book;
        XlsSheet& sheet = book.add_sheet(QStringLiteral("s"));
        sheet.set_text(0, 0, c);
        // The same text twice shares one table entry. The short third text shows that the strings
        // after a long one still line up.
        sheet.set_text(1, 0, c);
        sheet.set_text(2, 0, QStringLiteral("尾"));
        ASSERT_TRUE(book.save(path("long.xls")));
        XlsReader reader;
        ASSERT_TRUE(reader.open(path("long.xls"))) << c.size();
        XlsRows rows;
        ASSERT_TRUE(reader.read_sheet(0, rows));
        expect_rows(rows, {{text(c)}, {text(c)}, {text(QStringLiteral("尾"))}});
    }
}

TEST_F(XlsFiles, libreoffice_workbooks_give_formula_results_dates_empty_and_long_texts)
{
    const auto fixture = [](const char* name) {
        return QStringLiteral(KORVEL_XLS_FIXTURES "/") + QString::fromUtf8(name);
    };
    // The fixtures keep cached formula results, so an error result reads back as an Error cell
    // with the text spreadsheets show for it.
    const XlsValue error{XlsValue::Type::Error, QStringLiteral("#DIV/0!"), 0};
    const struct {
        const char* file;
        QStringList sheets;
        std::vector<std::vector<XlsValue>> rows;
    } cases[] = {
        {"formulas.xls",
         {QStringLiteral("工单")},
         {{text(QStringLiteral("客户名称")), text(QStringLiteral("检查费")), text(QStringLiteral("购机日期"))},
          {text(QStringLiteral("张三")), number(3), text(QStringLiteral("2026-03-05"))},
          {text(QStringLiteral("李四")), number(30), text(QStringLiteral("2026-03-06"))},
          {text(QStringLiteral("王五")), error, empty()},
          {number(1), number(4), empty()}}},
        {"empty_texts.xls",
         {QStringLiteral("工单"), QStringLiteral("Sheet2")},
         {{text(QStringLiteral("客户名称")), text(QStringLiteral("固定电话")), text(QStringLiteral("检查费"))},
          {text(QStringLiteral("甲")), text(QString()), number(5)},
          {text(QStringLiteral("乙")), text(QStringLiteral("0571-1")), number(6)},
          {text(QString()), text(QString()), number(7)}}},
        {"dates.xls",
         {QStringLiteral("日期")},
         {{text(QStringLiteral("日期")), text(QStringLiteral("时刻")), text(QStringLiteral("数")),
           text(QStringLiteral("真假"))},
          {text(QStringLiteral("2026-03-05")), text(QStringLiteral("2026-03-05 14:30:00")), number(12.5), number(1)},
          {text(QStringLiteral("1900-03-01")), text(QStringLiteral("1999-12-31 23:59:00")), number(-3), number(0)}}},
        {"long_texts.xls",
         {QStringLiteral("长")},
         {{text(QString(kXlsMaxTextLength, QLatin1Char('x')))},
          {text(QString(kXlsMaxTextLength, QLatin1Char('y')))},
          {text(QStringLiteral("尾"))}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        XlsReader reader;
        ASSERT_TRUE(reader.open(fixture(c.file)));
        EXPECT_EQ(reader.sheet_names(), c.sheets);
        XlsRows rows;
        // Only the first sheet is compared. The other sheets of empty_texts.xls are checked only
        // through sheet_names.
        ASSERT_TRUE(reader.read_sheet(0, rows));
        expect_rows(rows, c.rows);
    }
}

TEST_F(XlsFiles, cells_of_other_writers_give_their_values_and_formulas_their_results)
{
    // 5000 characters make 10000 bytes. The STRING record holds the first 8000 of them, and the
    // CONTINUE record after it holds the rest behind its own flag byte of 1.
    const QString long_text = QString(5000, QChar(u'式'));  // its STRING record runs on in a CONTINUE
    const QByteArray long_units = utf16_bytes(long_text);
    const int first_part = 8000;
    const std::vector<std::pair<int, QByteArray>> records = {
        {0x0006, formula(0, 0, Biff().f64(2.5))},
        {0x0006, formula(0, 1, special(0))},
        {0x0207, Biff().u16(2).u8(1).raw(utf16_bytes(QStringLiteral("张三"))).d},
        {0x0006, formula(0, 2, special(0))},  // no STRING record follows: no result
        {0x0006, formula(0, 3, special(1, 1))},
        {0x0006, formula(0, 4, special(2, 0x07))},
        {0x0006, formula(0, 5, special(3))},
        {0x027E, at(1, 0).u32((42u << 2) | 2).d},
        {0x027E, at(1, 1).u32((1234u << 2) | 3).d},
        {0x00BD, Biff().u16(1).u16(2).u16(15).u32((7u << 2) | 2).u16(15).u32(quint32(-1) << 2 | 2).u16(3).d},
        {0x0205, at(1, 4).u8(1).u8(0).d},
        {0x0205, at(1, 5).u8(0x2A).u8(1).d},
        {0x0204, at(2, 0).u16(2).u8(1).raw(utf16_bytes(QStringLiteral("标签"))).d},
        {0x0006, formula(2, 1, special(0))},
        {0x0207, Biff().u16(int(long_text.size())).u8(1).raw(long_units.left(first_part)).d},
        {0x003C, Biff().u8(1).raw(long_units.mid(first_part)).d},
        {0x0201, at(3, 6).d},  // a blank cell: a format, no value
    };
    const XlsRows rows = read_back(QStringLiteral("cells.xls"), records);
    const XlsValue no_result{XlsValue::Type::Error, QString(), 0};
    const XlsValue div0{XlsValue::Type::Error, QStringLiteral("#DIV/0!"), 0};
    const XlsValue na{XlsValue::Type::Error, QStringLiteral("#N/A"), 0};
    expect_rows(rows, {{number(2.5), text(QStringLiteral("张三")), no_result, number(1), div0, text(QString())},
                       {number(42), number(12.34), number(7), number(-1), number(1), na},
                       {text(QStringLiteral("标签")), text(long_text), empty(), empty(), empty(), empty()}});
}

// Writers that do not calculate (xlwt among them) store an empty text in place
// of every formula's result; a spreadsheet program shows the formula worked out.
TEST_F(XlsFiles, formulas_left_uncalculated_give_the_value_a_spreadsheet_shows)
{
    // Each part is one token byte followed by its operand bytes, appended in the order written:
    // reverse Polish, operands before their operator.
    const auto tokens = [](std::initializer_list<std::pair<int, Biff>> parts) {
        Biff b;
        for (const auto& [ptg, operand] : parts)
            b.u8(ptg).raw(operand.d);
        return b.d;
    };
    const auto integer = [](int v) { return std::pair<int, Biff>{0x1E, Biff().u16(v)}; };
    const auto op = [](int ptg) { return std::pair<int, Biff>{ptg, Biff()}; };
    // The column carries the two relative-reference bits, which the reader must mask off to find
    // the column.
    const auto ref = [](int row, int column) { return std::pair<int, Biff>{0x44, Biff().u16(row).u16(column | 0xC000)}; };
    const auto text_token = [](const QString& t) {
        return std::pair<int, Biff>{0x17, Biff().u8(int(t.size())).u8(1).raw(utf16_bytes(t))};
    };
    // Every formula stores the empty-text result that a writer leaves when it does not calculate,
    // so the reader has to work each one out itself.
    const auto cell = [](int row, int column, const QByteArray& expression) {
        return std::pair<int, QByteArray>{0x0006, formula(row, column, special(3), expression)};
    };
    const std::vector<std::pair<int, QByteArray>> records = {
        cell(0, 0, tokens({integer(2), integer(3), op(0x05)})),                                   // =2*3
        cell(0, 1, tokens({text_token(QStringLiteral("张")), text_token(QStringLiteral("三")), op(0x08)})),
        cell(0, 2, tokens({ref(1, 0), {0x1F, Biff().f64(1.5)}, op(0x05)})),                       // =A2*1.5
        cell(0, 3, tokens({{0x45, Biff().u16(1).u16(1).u16(0xC000).u16(0xC001)}, {0x42, Biff().u8(1).u16(4)}})),
        cell(0, 4, tokens({ref(3, 0), integer(1), op(0x03)})),                                     // =A4+1, ahead
        {0x0203, at(1, 0).f64(4).d},
        {0x0203, at(1, 1).f64(10).d},
        cell(2, 0, tokens({{0x1F, Biff().f64(2.5)}, integer(0), {0x41, Biff().u16(27)}})),        // =ROUND(2.5,0)
        cell(2, 1, tokens({ref(2, 1)})),                                                          // =B3 in B3
        cell(2, 2, tokens({integer(1), integer(0), op(0x06)})),                                   // =1/0
        cell(2, 3, tokens({integer(1), integer(0), op(0x0D)})),                                   // =1>0
        cell(2, 4, tokens({ref(2, 0), integer(1), op(0x03)})),                                    // =A3+1
        cell(3, 0, tokens({ref(0, 0), integer(2), op(0x05)})),                                    // =A1*2
        cell(3, 1, tokens({text_token(QStringLiteral("x")), integer(1), op(0x03)})),              // ="x"+1
    };
    const XlsRows rows = read_back(QStringLiteral("uncalculated.xls"), records);
    const XlsValue no_result{XlsValue::Type::Error, QString(), 0};
    // Worked: ROUND, the self-reference in B3 and =A3+1 (whose A3 has no result) give no result.
    // =1/0 gives #DIV/0!, =1>0 gives 1, and "x"+1 gives #VALUE!.
    expect_rows(rows, {{number(6), text(QStringLiteral("张三")), number(6), number(14), number(13)},
                       {number(4), number(10), empty(), empty(), empty()},
                       {no_result, no_result, XlsValue{XlsValue::Type::Error, QStringLiteral("#DIV/0!"), 0}, number(1),
                        no_result},
                       {number(12), XlsValue{XlsValue::Type::Error, QStringLiteral("#VALUE!"), 0}, empty(), empty(),
                        empty()}});
}

TEST_F(XlsFiles, formatted_empty_cells_count_for_nothing_and_a_sheet_too_large_says_so)
{
    // Six rows of values under formats that reach the last row and column of
    // the sheet, as spreadsheet programs write a formatted column filled down:
    // formatted rows, single and multiple blank cells.
    const auto values = [] {
        std::vector<std::pair<int, QByteArray>> records;
        for (int row = 0; row < 6; ++row) {
            // Row records over columns 0 to 1 carry a format for each of the six value rows, as
            // spreadsheet programs write them.
            records.push_back({0x0208, Biff().u16(row).u16(0).u16(2).u16(0x0120).u16(0).u16(0).u32(0x000F0180).d});
            records.push_back({0x0204, at(row, 0).u16(2).u8(1).raw(utf16_bytes(QStringLiteral("配件"))).d});
            records.push_back({0x0203, at(row, 1).f64(row + 0.5).d});
        }
        return records;
    };
    std::vector<std::pair<int, QByteArray>> formatted = values();
    // One run of blanks across the whole last row: columns 0 to 255, 256 format indexes, then the
    // last column.
    Biff wide_blanks = Biff().u16(65535).u16(0);
    for (int column = 0; column < 256; ++column)
        wide_blanks.u16(15);
    formatted.push_back({0x00BE, wide_blanks.u16(255).d});
    formatted.push_back({0x00BE, Biff().u16(3).u16(64).u16(15).u16(15).u16(65).d});
    formatted.push_back({0x0201, at(65535, 200).d});
    // A row record for the last row, spanning 256 columns. Like the blanks, it is formatting only
    // and must not widen the data range.
    formatted.push_back({0x0208, Biff().u16(65535).u16(0).u16(256).u16(0x0120).u16(0).u16(0).u32(0x000F0180).d});
    ASSERT_TRUE(write_workbook_stream(path("formatted.xls"), sheet_book(formatted)));
    // Under 16 KiB on disk: the sheet is large only in its formats, not in stored cells.
    EXPECT_LT(QFileInfo(path("formatted.xls")).size(), 16384);

    XlsReader reader;
    ASSERT_TRUE(reader.open(path("formatted.xls")));
    XlsRows rows;
    // A stale message shows that a successful read clears the message rather than leaving it as it
    // was.
    QString too_large = QStringLiteral("stale");
    ASSERT_TRUE(reader.read_sheet(0, rows, &too_large));
    EXPECT_TRUE(too_large.isEmpty());
    std::vector<std::vector<XlsValue>> expected;
    for (int row = 0; row < 6; ++row)
        expected.push_back({text(QStringLiteral("配件")), number(row + 0.5)});
    expect_rows(rows, expected);

    // A value in the last row past column 64 makes the values themselves span
    // more than the reader takes (65 536 x 65 cells): refused, saying so.
    std::vector<std::pair<int, QByteArray>> far = values();
    far.push_back({0x0203, at(65535, 64).f64(1).d});
    ASSERT_TRUE(write_workbook_stream(path("far.xls"), sheet_book(far)));
    ASSERT_TRUE(reader.open(path("far.xls")));
    EXPECT_FALSE(reader.read_sheet(0, rows, &too_large));
    EXPECT_EQ(too_large, QStringLiteral("工作表中有数据的区域太大：65536行×65列，超过了能读取的4194304个单元格。"
                                        "请把数据分到几个工作表后再导入！"));
    // A refused sheet leaves rows empty, not partly filled.
    EXPECT_TRUE(rows.empty());
}

TEST_F(XlsFiles, shared_strings_of_other_writers_come_back_whole_or_are_refused)
{
    const QString whole = QStringLiteral("维修ABCD");
    const QByteArray units = utf16_bytes(whole);
    const struct {
        const char* what;
        std::vector<QByteArray> sst;
        bool readable;
    } cases[] = {
        {"in one record", {sst_start(6).raw(units).d}, true},
        {"over two CONTINUE records",
         {sst_start(6).raw(units.left(4)).d, Biff().u8(1).raw(units.mid(4, 4)).d, Biff().u8(1).raw(units.mid(8)).d},
         true},
        {"continued as 8-bit characters", {sst_start(6).raw(units.left(4)).d, Biff().u8(0).raw("ABCD").d}, true},
        {"with formatting runs and phonetic data over the boundary",
         {sst_start(6, 0x0D).u16(1).u32(6).raw(units).u32(0x00010002).raw("ph").d, Biff().raw("onet").d}, true},
        {"a character cut by the record boundary",
         {sst_start(6).raw(units.left(5)).d, Biff().u8(1).raw(units.mid(5)).d}, false},
        {"a lone surrogate", {sst_start(2).raw(utf16_bytes(QString(QChar(0xD83D)) + QLatin1Char('x'))).d}, false},
        {"fewer characters than it counts", {sst_start(8).raw(units).d}, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(write_workbook_stream(path("other.xls"), one_cell_book(c.sst)));
        XlsReader reader;
        ASSERT_EQ(reader.open(path("other.xls")), c.readable) << c.what;
        if (!c.readable)
            continue;
        EXPECT_EQ(reader.sheet_names(), QStringList{QStringLiteral("s")});
        XlsRows rows;
        ASSERT_TRUE(reader.read_sheet(0, rows)) << c.what;
        expect_rows(rows, {{text(whole)}});
    }

    // A cell that names a shared string the table does not have.
    ASSERT_TRUE(write_workbook_stream(path("other.xls"), one_cell_book({sst_start(6).raw(units).d}, 1)));
    XlsReader reader;
    XlsRows rows;
    // Refusal is accepted either at open or at read_sheet.
    EXPECT_FALSE(reader.open(path("other.xls")) && reader.read_sheet(0, rows));
}

TEST_F(XlsFiles, grid_beyond_what_a_sheet_holds_says_why_and_writes_nothing)
{
    const auto too_many_rows = [] {
        // kXlsMaxRows + 1 rows, 65537 by the expected message. Only the caption cell is set, so
        // the size alone triggers the refusal.
        auto grid = std::make_unique<QTableWidget>(kXlsMaxRows + 1, 2);
        grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("名称")));
        return grid;
    };
    const auto long_cell = [] {
        auto grid = make_grid({{QStringLiteral("备注"), QStringLiteral("ID")}, {QStringLiteral("短"), QStringLiteral("1")}});
        // One character past kXlsMaxTextLength. The message names it as row 2, column 1, counted
        // from 1.
        grid->setItem(1, 0, new QTableWidgetItem(QString(kXlsMaxTextLength + 1, QChar(u'长'))));
        return grid;
    };
    const auto too_many_columns = [] { return std::make_unique<QTableWidget>(1, kXlsMaxColumns + 1); };
    const std::pair<std::function<std::unique_ptr<QTableWidget>()>, QString> cases[] = {
        {too_many_rows, QStringLiteral("导出失败！表格有65537行，EXCEL文件最多只能保存65536行。")},
        {long_cell, QStringLiteral("导出失败！第2行第1列的内容有32768个字符，EXCEL单元格最多只能保存32767个字符。")},
        {too_many_columns, QStringLiteral("导出失败！表格有257列，EXCEL文件最多只能保存256列。")},
    };
    for (const auto& [make, message] : cases) {
        auto grid = make();
        prompts->accept(path("big.xls"));
        export_grid_to_excel(grid.get());
        EXPECT_EQ(prompts->last_text(), message);
        // Each refusal comes before any file is created.
        EXPECT_TRUE(files().isEmpty());
    }

    // At the limits themselves the file is written.
    auto grid = long_cell();
    grid->item(1, 0)->setText(QString(kXlsMaxTextLength, QChar(u'长')));
    EXPECT_TRUE(write_grid_to_xls(*grid, path("limit.xls")));
}

namespace {

// The records (type, body) of the Workbook stream of an .xls file.
std::vector<std::pair<int, QByteArray>> workbook_records(const QString& path)
{
    // Reads the written file's raw records, so tests can check the cell kinds the writer chose and
    // not only what the reader makes of them.
    gsf_init();
    std::vector<std::pair<int, QByteArray>> records;
    GsfInput* input = gsf_input_stdio_new(QFile::encodeName(path).constData(), nullptr);
    if (!input)
        return records;
    GsfInfile* ole = gsf_infile_msole_new(input, nullptr);
    g_object_unref(input);
    if (!ole)
        return records;
    QByteArray stream;
    if (GsfInput* child = gsf_infile_child_by_name(ole, "Workbook")) {
        stream.resize(qsizetype(gsf_input_size(child)));
        gsf_input_read(child, std::size_t(stream.size()), reinterpret_cast<guint8*>(stream.data()));
        g_object_unref(child);
    }
    g_object_unref(ole);
    // Little-endian 16-bit field. The caller checks bounds before each read.
    const auto u16 = [&](qsizetype at) { return int(quint8(stream[at])) | int(quint8(stream[at + 1])) << 8; };
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const int type = u16(at), size = u16(at + 2);
        // Stops at a zero type or a record whose body would run past the stream. What was
        // collected so far is returned.
        if (type == 0 || at + 4 + size > stream.size())
            break;
        records.emplace_back(type, stream.mid(at + 4, size));
        at += 4 + size;
    }
    return records;
}

int u16_at(const QByteArray& b, qsizetype at)
{
    return int(quint8(b[at])) | int(quint8(b[at + 1])) << 8;
}

} // namespace

// Dates as the lists show them are written as date cells (numbers of a date
// format) and read back as dates; what no date cell can show stays text.
TEST_F(XlsFiles, dates_are_written_as_date_cells)
{
    // Valid dates and date-times become date cells. 1899-12-31, the impossible 02-30, the unpadded
    // 2026-1-5, 24:00 and second 60 stay text.
    auto grid = make_grid({{QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("ID")},
                           {QStringLiteral("2026-12-15"), QStringLiteral("2026-12-15 08:30"), QStringLiteral("1")},
                           {QStringLiteral("2026-12-15 08:30:45"), QStringLiteral("1899-12-31"), QStringLiteral("2")},
                           {QStringLiteral("2026-02-30"), QStringLiteral("2026-1-5"), QStringLiteral("3")},
                           {QStringLiteral("2026-12-15 24:00"), QStringLiteral("2026-12-15 08:30:60"), QStringLiteral("4")}});
    ASSERT_TRUE(write_grid_to_xls(*grid, path("dates.xls")));
    XlsReader reader;
    ASSERT_TRUE(reader.open(path("dates.xls")));
    XlsRows rows;
    ASSERT_TRUE(reader.read_sheet(0, rows));
    // A date-time without seconds reads back with ":00", since it was stored as a number and
    // formatted by the reader.
    expect_rows(rows, {{text(QStringLiteral("日期")), text(QStringLiteral("时间"))},
                       {text(QStringLiteral("2026-12-15")), text(QStringLiteral("2026-12-15 08:30:00"))},
                       {text(QStringLiteral("2026-12-15 08:30:45")), text(QStringLiteral("1899-12-31"))},
                       {text(QStringLiteral("2026-02-30")), text(QStringLiteral("2026-1-5"))},
                       {text(QStringLiteral("2026-12-15 24:00")), text(QStringLiteral("2026-12-15 08:30:60"))}});

    // The cells themselves: NUMBER records holding the day numbers, texts as shared strings.
    const double day = QDate(1899, 12, 30).daysTo(QDate(2026, 12, 15));
    std::map<std::pair<int, int>, double> numbers;
    std::set<std::pair<int, int>> texts;
    for (const auto& [type, body] : workbook_records(path("dates.xls"))) {
        if (type == 0x0203) {
            double v = 0;
            // A NUMBER body is row, column and format as 16-bit fields, then the double at byte 6.
            std::memcpy(&v, body.constData() + 6, sizeof v);
            numbers[{u16_at(body, 0), u16_at(body, 2)}] = v;
        } else if (type == 0x00FD) {
            texts.insert({u16_at(body, 0), u16_at(body, 2)});
        }
    }
    const std::map<std::pair<int, int>, double> expected = {
        {{1, 0}, day}, {{1, 1}, day + 8.5 / 24}, {{2, 0}, day + (8 * 3600 + 30 * 60 + 45) / 86400.0}};
    // Exactly three NUMBER records: every other cell, captions included, went to the shared
    // strings.
    ASSERT_EQ(numbers.size(), expected.size());
    for (const auto& [at, value] : expected)
        EXPECT_NEAR(numbers[at], value, 1e-9) << at.first << "," << at.second;
    for (const std::pair<int, int> at : {std::pair{2, 1}, std::pair{3, 0}, std::pair{3, 1}, std::pair{4, 0}, std::pair{4, 1}})
        EXPECT_TRUE(texts.count(at)) << at.first << "," << at.second;
}

// No part of a shared text ends inside a character: a surrogate pair (a
// character outside the BMP) is never cut by a CONTINUE record, whichever unit
// the record's end falls on.
TEST_F(XlsFiles, continue_records_never_cut_a_surrogate_pair)
{
    // Each extra leading "a" shifts every unit of the emoji string by one, so the record ends fall
    // on a high surrogate in some runs and on a low one in others.
    for (int lead = 0; lead < 4; ++lead) {
        XlsWorkbook book;
        XlsSheet& sheet = book.add_sheet(QStringLiteral("s"));
        QString pairs = QString(lead, QChar(u'a'));
        // 6000 emoji make 12000 units, 24000 bytes, so the string runs over several CONTINUE
        // records.
        for (int i = 0; i < 6000; ++i)
            pairs += QStringLiteral("😀");
        sheet.set_text(0, 0, QStringLiteral("前"));
        sheet.set_text(1, 0, pairs);
        sheet.set_text(2, 0, QStringLiteral("𠀀") + QString(4095, QChar(u'b')) + QStringLiteral("𠀁"));
        ASSERT_TRUE(book.save(path("pairs.xls")));

        // The SST and its CONTINUE records, read text by text.
        std::vector<QByteArray> parts;
        bool in_sst = false;
        for (const auto& [type, body] : workbook_records(path("pairs.xls"))) {
            if (type == 0x00FC) {
                in_sst = true;
                // The SST body starts with its two 32-bit string counts, which are skipped so
                // every part starts at string data.
                parts.push_back(body.mid(8));
            } else if (in_sst && type == 0x003C) {
                parts.push_back(body);
            } else {
                // Any other record ends the table, so later CONTINUE records are not taken as part
                // of it.
                in_sst = false;
            }
        }
        ASSERT_FALSE(parts.empty());
        QStringList strings;
        std::size_t part = 0;
        qsizetype at = 0;
        int cuts = 0;
        // Walks the strings as a reader would. Each string header (count, flag) must sit whole in
        // one part, and the writer must mark every string as UTF-16.
        while (part < parts.size() && at < parts[part].size()) {
            const int count = u16_at(parts[part], at);
            ASSERT_EQ(quint8(parts[part][at + 2]), 1);
            at += 3;
            QString s;
            while (s.size() < count) {
                // The part ended mid-string. The unit just taken must not be a high surrogate, and
                // the next part starts with a flag byte of 1, which at = 1 skips.
                if (at >= parts[part].size()) {
                    ++cuts;
                    ASSERT_FALSE(s.isEmpty());
                    EXPECT_FALSE(s.back().isHighSurrogate()) << "a pair cut after " << s.size() << " units";
                    ++part;
                    ASSERT_LT(part, parts.size());
                    ASSERT_EQ(quint8(parts[part][0]), 1);
                    at = 1;
                }
                s += QChar(char16_t(u16_at(parts[part], at)));
                at += 2;
            }
            strings << s;
            // A string that ends exactly at a part's end sends the next header to the start of the
            // next part, which has no flag byte before a header.
            if (at >= parts[part].size()) {
                ++part;
                at = 0;
            }
        }
        // At least one string was cut, so the pair check above ran.
        EXPECT_GE(cuts, 1);
        EXPECT_EQ(strings, QStringList({QStringLiteral("前"), pairs,
                                        QStringLiteral("𠀀") + QString(4095, QChar(u'b')) + QStringLiteral("𠀁")}));
        XlsReader reader;
        ASSERT_TRUE(reader.open(path("pairs.xls")));
        XlsRows rows;
        ASSERT_TRUE(reader.read_sheet(0, rows));
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[1][0].text, pairs);
    }
}

// A spreadsheet program that calculates writes an empty text result with the
// mark of an empty text (LibreOffice's =IF(A2="";"";A2*2) on an empty A2):
// the cell is empty, whatever its formula. Only a writer that calculated no
// formula of the sheet (xlwt) leaves them for the reader to work out, IF too.
TEST_F(XlsFiles, an_empty_text_result_is_empty_unless_the_writer_calculated_nothing)
{
    // =IF(A<row>="";"";A<row>*2)
    const auto doubled_unless_empty = [](int row) {
        // =IF(A<row>="";"";A<row>*2): the comparison, the empty text when the condition holds, and
        // the doubled value otherwise.
        return if_tokens(ref_token(row, 0) + text_token(QString()) + op_token(0x0B), text_token(QString()),
                         ref_token(row, 0) + integer_token(2) + op_token(0x05));
    };
    const auto empty_result = [](int row, int column, const QByteArray& tokens) {
        return std::pair<int, QByteArray>{0x0006, formula(row, column, special(3), tokens)};
    };
    const auto number_result = [](int row, int column, double value, const QByteArray& tokens) {
        return std::pair<int, QByteArray>{0x0006, formula(row, column, Biff().f64(value), tokens)};
    };
    const XlsValue value_error{XlsValue::Type::Error, QStringLiteral("#VALUE!"), 0};
    const XlsValue no_result{XlsValue::Type::Error, QString(), 0};

    // Calculated: the empty text stands, even where the formula would give
    // another value now.
    const XlsRows calculated = read_back(
        QStringLiteral("calculated.xls"),
        {{0x0203, at(0, 0).f64(5).d},
         number_result(0, 1, 10, doubled_unless_empty(0)),
         empty_result(1, 1, doubled_unless_empty(1)),
         empty_result(2, 0, integer_token(7)),
         empty_result(2, 1, integer_token(2) + QByteArray("\x41\x18\x00", 3))});
    expect_rows(calculated, {{number(5), number(10)}, {empty(), text(QString())}, {text(QString()), text(QString())}});

    // Nothing calculated: every formula is worked out.
    const XlsRows uncalculated = read_back(
        QStringLiteral("uncalculated.xls"),
        {{0x0203, at(0, 0).f64(5).d},
         empty_result(0, 1, doubled_unless_empty(0)),
         empty_result(1, 1, doubled_unless_empty(1)),
         {0x0204, at(2, 0).u16(1).u8(1).raw(utf16_bytes(QStringLiteral("x"))).d},
         empty_result(2, 1, if_tokens(ref_token(2, 0), integer_token(1), integer_token(2))),
         empty_result(3, 0, if_tokens(integer_token(0), integer_token(1), integer_token(2))),
         empty_result(3, 1, Biff().raw(text_token(QStringLiteral("true"))).raw(text_token(QStringLiteral("是")))
                                .u8(0x42).u8(2).u16(1).d),
         empty_result(3, 2, Biff().raw(integer_token(0)).raw(integer_token(1)).u8(0x42).u8(2).u16(1).d),
         empty_result(3, 3, integer_token(2) + QByteArray("\x41\x18\x00", 3))});  // =ABS(2): not worked out
    expect_rows(uncalculated, {{number(5), number(10), empty(), empty()},
                               {empty(), text(QString()), empty(), empty()},
                               {text(QStringLiteral("x")), value_error, empty(), empty()},
                               {number(2), text(QStringLiteral("是")), number(0), no_result}});
}

// A number reads as the sheet shows it where its format pads it with leading
// zeros or shows it as text; formulas still count with it as a number.
TEST_F(XlsFiles, a_number_padded_or_shown_as_text_by_its_format_reads_as_that_text)
{
    const struct {
        const char* code;  // nullptr: the built-in text format "@"
        double number;
        XlsValue read;
    } cases[] = {
        {"00000", 123, text(QStringLiteral("00123"))},
        {"00000", 123.6, text(QStringLiteral("00124"))},
        {"00000", 1234567, text(QStringLiteral("1234567"))},
        {"00000", -12, text(QStringLiteral("-00012"))},
        {"000-0000", 1234567, text(QStringLiteral("123-4567"))},
        {"\"A\"0000", 12, text(QStringLiteral("A0012"))},
        {"\\N0000", 7, text(QStringLiteral("N0007"))},
        {"00.0#", 5.5, text(QStringLiteral("05.5"))},
        {"00.00", 5.5, text(QStringLiteral("05.50"))},
        {"00;(00)", -7, text(QStringLiteral("(07)"))},
        {"@", 123, text(QStringLiteral("123"))},
        {nullptr, 13912345678, text(QStringLiteral("13912345678"))},
        // Formats that pad nothing keep the number.
        {"0.00", 12.5, number(12.5)},
        {"0", 3, number(3)},
        {"#,##0", 1234, number(1234)},
        {"0.00\"元\"", 3, number(3)},
        {"[Red]00000", 5, text(QStringLiteral("00005"))},
        {"[$¥-804]0000", 5, text(QStringLiteral("¥0005"))},
        {"[<100]000;0", 5, number(5)},
        {"0.00E+00", 5, number(5)},
    };
    std::vector<QString> codes;
    BiffRecords cells;
    std::vector<std::vector<XlsValue>> expected;
    for (const auto& c : cases) {
        const int row = int(expected.size());
        // A case with no code keeps format 0. Each custom code gets the next index from 16 upward,
        // in case order.
        int xf = 0;
        if (c.code) {
            xf = 16 + int(codes.size());
            codes.push_back(QString::fromUtf8(c.code));
        }
        cells.push_back({0x0203, at(row, 0, xf).f64(c.number).d});
        expected.push_back({c.read, empty()});
    }
    // The built-in text case is pointed, in a second pass, at the index just past every custom
    // code's, once their count is known.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        if (!cases[i].code)
            cells[i].second = at(int(i), 0, 16 + int(codes.size())).f64(cases[i].number).d;
    // =SUM(A1:A2) and =A1*2, left uncalculated: 123 + 123.6 and 246.
    cells.push_back({0x0006, formula(0, 1, special(3), sum_tokens(0, 1, 0, 0))});
    cells.push_back({0x0006, formula(1, 1, special(3), ref_token(0, 0) + integer_token(2) + op_token(0x05))});
    // The SUM adds the stored numbers 123 + 123.6 = 246.6 and A1*2 gives 246, although the cells
    // read as the texts "00123" and "00124".
    expected[0][1] = number(246.6);
    expected[1][1] = number(246);

    ASSERT_TRUE(write_workbook_stream(path("pictures.xls"),
                                      workbook_book(number_formats(codes, {49}), {{QStringLiteral("s"), 0, cells}})));
    XlsReader reader;
    ASSERT_TRUE(reader.open(path("pictures.xls")));
    XlsRows rows;
    ASSERT_TRUE(reader.read_sheet(0, rows));
    expect_rows(rows, expected);
}

// The sheet a workbook opens on is its active sheet, a hidden one never.
TEST_F(XlsFiles, the_active_sheet_and_hidden_sheets_are_read)
{
    // Each sheet is a name, a visibility and its cells. Visibilities 1 and 2 both read as hidden,
    // as the expected flags show.
    const std::vector<BiffSheet> sheets = {{QStringLiteral("参数"), 1, {}},
                                           {QStringLiteral("工单"), 0, {}},
                                           {QStringLiteral("备份"), 2, {}},
                                           {QStringLiteral("配件"), 0, {}}};
    const struct {
        BiffRecords globals;
        int active;
    } cases[] = {
        {{window_on_sheet(3)}, 3},
        {{window_on_sheet(1)}, 1},
        {{window_on_sheet(0)}, 1},   // a hidden sheet: the first shown
        {{window_on_sheet(9)}, 1},   // no such sheet
        {{}, 1},                     // no WINDOW1
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(write_workbook_stream(path("sheets.xls"), workbook_book(c.globals, sheets)));
        XlsReader reader;
        ASSERT_TRUE(reader.open(path("sheets.xls")));
        EXPECT_EQ(reader.sheet_names(), (QStringList{QStringLiteral("参数"), QStringLiteral("工单"),
                                                     QStringLiteral("备份"), QStringLiteral("配件")}));
        EXPECT_EQ(reader.active_sheet(), c.active);
        const std::vector<bool> hidden{reader.sheet_hidden(0), reader.sheet_hidden(1), reader.sheet_hidden(2),
                                       reader.sheet_hidden(3), reader.sheet_hidden(4)};
        // An index past the last sheet (4) reads as not hidden.
        EXPECT_EQ(hidden, (std::vector<bool>{true, false, true, false, false}));
    }
}

// A sheet as xlwt writes it, eight figures and their SUM in every row, the
// SUM left uncalculated: reading it takes time in step with its cells. A
// reading that looks through the whole sheet for every SUM takes a minute for
// 30 000 rows and minutes for a full sheet.
TEST_F(XlsFiles, a_sum_in_every_row_reads_in_step_with_the_rows)
{
    // Column 0 holds the row number, columns 1 to 7 one RK run of row % 1000, and column 8 the SUM
    // of columns 0 to 7.
    constexpr int kFigures = 8;
    for (const int count : {30000, 65535}) {
        BiffRecords cells;
        cells.reserve(std::size_t(count) * 3);
        for (int row = 0; row < count; ++row) {
            cells.push_back({0x0203, at(row, 0).f64(row).d});
            Biff figures = Biff().u16(row).u16(1);
            for (int column = 1; column < kFigures; ++column)
                figures.u16(15).u32((quint32(row % 1000) << 2) | 2);
            cells.push_back({0x00BD, figures.u16(kFigures - 1).d});
            cells.push_back({0x0006, formula(row, kFigures, special(3), sum_tokens(row, row, 0, kFigures - 1))});
        }
        const QString name = QStringLiteral("sums%1.xls").arg(count);
        ASSERT_TRUE(write_workbook_stream(path(name), sheet_book(cells)));
        XlsReader reader;
        ASSERT_TRUE(reader.open(path(name)));
        XlsRows rows;
        ASSERT_TRUE(reader.read_sheet(0, rows));
        // Each SUM looks at its own row and its cells only.
        EXPECT_LE(reader.formula_steps(), std::size_t(count) * (kFigures + 2)) << count << " rows";
        ASSERT_EQ(rows.size(), std::size_t(count));
        for (int row : {0, 1, count / 2, count - 1}) {
            ASSERT_EQ(rows[std::size_t(row)][kFigures].type, XlsValue::Type::Number) << row;
            // Row 1500 gives 1500 + 7 × 500 = 5000. Row 0 checks the first row and count - 1 the
            // last.
            EXPECT_DOUBLE_EQ(rows[std::size_t(row)][kFigures].number, row + (kFigures - 1) * (row % 1000)) << row;
        }
    }
}
