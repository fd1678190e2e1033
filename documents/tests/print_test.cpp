/*
 * Tests for how stored print templates are filled from a document's records, checked through the
 * filled table, the prompts raised, the log and the PDFs rendered from it. Each test stores a
 * TemplateTable's bytes under a dylb row. It then calls print_document or print_with_right, and
 * the preview handler installed in SetUp copies the filled table into shown for the assertions.
 * The file-format tests use TemplateTable alone. The PDF tests read their output back with
 * poppler's pdftotext, pdfinfo and pdftoppm when those are installed, and skip the read-back
 * otherwise.
 */
#include "app_frame/column_definition.h"
#include "app_frame/datetime.h"
#include "app_frame/document_kind.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/tests/support/test_support.h"
#include "documents/numbering.h"
#include "documents/open_document.h"
#include "documents/print_engine.h"
#include "documents/template_render.h"
#include "documents/template_table.h"
#include "formats/zip_archive.h"
#include "storage/database.h"

#include <QDir>
#include <QFile>
#include <QDataStream>
#include <QImage>
#include <QPrinter>
#include <QFont>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace {

// Kinds of this fixture: 90 the detail kind (lines in wxmx), 91 a joined kind
// naming the parts table (pjsj), 92 a stocktake kind.
class PrintTest : public KorvelTest {
protected:
    // Every test starts from the same fixed shop settings, a business date of 5 March 2024, an
    // operator with a cleared rights string and one kind-3 document with ID 300, so the expected
    // texts below can be written out in full. The preview handler counts each preview and copies
    // the filled table into shown; that copy is what the assertions read.
    void SetUp() override
    {
        KorvelTest::SetUp();
        QDir().mkpath(home_path(QStringLiteral("RePort")));
        g_settings = kDefaultSettings;
        // Settings 0, 1, 3, 4 and 11 are the values the header test expects behind the shop name,
        // address, phone, fax and service-terms placeholders; the remaining entries keep their
        // defaults.
        g_settings[0] = QStringLiteral("鸿运家电维修");
        g_settings[1] = QStringLiteral("上海市中山路1号");
        g_settings[3] = QStringLiteral("021-5555");
        g_settings[4] = QStringLiteral("021-6666");
        g_settings[11] = QStringLiteral("保修三个月");
        g_business_date = make_datetime(QDate(2024, 3, 5));
        g_operator_rights.clear();
        g_operator_name = QStringLiteral("张三");
        set_print_preview_handler([this](TemplateTable& t) {
            previews++;
            shown = t;
        });
        exec(QStringLiteral("insert into klb (ID, MC, SHWL, KMC) values (90, '明细', '', 'wxmx'), "
                            "(91, '配件', '', 'pjsj'), (92, '盘点单', '{往来业务类别:2108}', '')"));
        exec(QStringLiteral("insert into khsj (ID, MC) values (7, '王五商行')"));
        exec(QStringLiteral("insert into pjsj (ID, MC) values (5, '压缩机')"));
        // Placeholders name these rows by ID, as in %数量_510%, which prints the SL column. Rows
        // 500–502 are header columns of kind 3 and 510–512 line columns of kind 90. Row 513 has FZ
        // set to PJID, so its MC is read from the parts table through each line's PJID.
        exec(QStringLiteral("insert into zdylm (ID, KID, LM, SZMC, DYXS, FZ) values "
                            "(500, '3', 'KHXM', '客户姓名', '*', ''), (501, '3', 'RQ', '日期', '*', ''), "
                            "(502, '3', 'DWID', '往来单位', '*', ''), (510, '90', 'SL', '数量', '*', ''), "
                            "(511, '90', 'JE', '金额', '*', ''), (512, '90', 'BH', '行号', '*', ''), "
                            "(513, '91', 'MC', '配件名称', '*', 'PJID')"));
        // Document 300: the all-zero RQ is expected to print empty, the empty CLF prints as 零 in
        // words, and HJJE 1234.56 and BCJS 20000.3 are the sums the header test spells out.
        exec(QStringLiteral("insert into wxsj (ID, BH, KID, KHXM, RQ, DWID, HJJE, CLF, BCJS) values "
                            "(300, 'XS-001', '3', '李四', '0000-00-00 00:00', '7', 1234.56, '', 20000.3)"));
    }
    void TearDown() override
    {
        // The handler's lambda captures this, so it is cleared before the base TearDown; a print
        // after the fixture is gone would otherwise write into a destroyed object.
        set_print_preview_handler({});
        KorvelTest::TearDown();
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        // An ASSERT in a void helper returns from this helper only, not from the test; the
        // database's last error is streamed so that a failing seed statement shows its cause.
        ASSERT_TRUE(g_database.execute(sql, params)) << g_database.last_error().toStdString();
    }
    // A template row holding the table's bytes.
    void add_template(const QString& id, const TemplateTable& t, const QString& hlx, const QString& fkid,
                      const QString& kid = QStringLiteral("3"))
    {
        // The file name is always xsdmb.frf, which the working-copy tests look for under RePort.
        // HLX is the content row and FKID the detail kind, as the shipped-template test checks
        // them.
        exec(QStringLiteral("insert into dylb (ID, MC, KID, WJM, LBBM, HLX, FKID) values (?, ?, ?, ?, '', ?, ?)"),
             {id, QStringLiteral("销售单模板"), kid, QStringLiteral("xsdmb.frf"), hlx, fkid});
        // The bytes are kept apart from the dylb row, keyed by its ID. The RePort tests show that
        // printing reads these stored bytes and not any file on disk.
        ASSERT_TRUE(save_template_bytes(id, t.to_bytes()));
    }
    void add_line(int id, const QString& kind, double sl, double xsl, double dj, double je, const QString& bh,
                  const QString& document = QStringLiteral("300"))
    {
        // Every line joins part 5 through PJID, so a joined part-name field always prints 压缩机
        // unless a test renames it.
        exec(QStringLiteral("insert into wxmx (ID, DJID, KID, SL, XSL, DJ, JE, BH, PJID) values (?,?,?,?,?,?,?,?,'5')"),
             {id, document, kind, sl, xsl, dj, je, bh});
    }
    // An 8 x 3 template: a title, content row 5 with a merge over columns 2..3, and rows below.
    TemplateTable line_template()
    {
        // With n matching lines, row 5 repeats n times and the table grows to 8 + n − 1 rows; with
        // none it stays 8 rows.
        TemplateTable t;
        t.resize(8, 3);
        for (int r = 1; r <= 8; ++r)
            t.set_text(r, 1, QStringLiteral("行%1").arg(r));
        t.set_text(5, 1, QStringLiteral("%数量_510%"));
        t.set_text(5, 2, QStringLiteral("%金额_511%"));
        t.merge(5, 2, 1, 2);
        // Row 5's borders over columns 1 to 3 are checked again on every repeated copy of the row
        // in the three-lines test.
        t.add_borders(5, 1, 63, 1, 3);
        return t;
    }
    int previews = 0;
    TemplateTable shown;
};

// A table using cell text, font size and style, alignment, colours, borders, a picture cell, row
// heights, column widths, a merge and page settings must survive to_bytes and from_bytes
// unchanged.
TEST(TemplateTableFile, every_part_of_a_table_reads_back_as_written)
{
    TemplateTable t;
    t.resize(3, 4);
    t.set_text(1, 1, QStringLiteral("维修单 %单位名称%"));
    t.set_font_size(1, 1, 180, 1, 4);
    t.set_font_style(2, 2, 5);
    t.set_alignment(2, 3, kAlignRight);
    t.set_text_colour(3, 1, 0xFFFF0000u);
    t.set_background(3, 2, 0xFF00FF00u);
    t.add_borders(2, 1, 63, 2, 4);
    t.set_cell_kind(1, 4, CellKind::Picture);
    t.set_picture(1, 4, QByteArray("\x00\x01\xff", 3));
    t.set_row_heights(2, 123, 2);
    t.set_column_widths(1, 77);
    t.merge(1, 1, 1, 3);
    t.set_page_settings({5, 1, 10, 20, 30, 40});

    TemplateTable back;
    ASSERT_TRUE(back.from_bytes(t.to_bytes()));
    EXPECT_EQ(back, t);
    // Cell (2, 2) lies inside the bordered block of rows 2 and columns 1 to 4, and it must keep
    // both its top and bottom lines.
    EXPECT_TRUE(back.has_border(2, 2, BorderTop) && back.has_border(2, 2, BorderBottom));

    // Not a template, another format, a cut file: refused, table unchanged.
    const QByteArray bytes = t.to_bytes();
    // The last bad input overwrites the four bytes after the five-byte magic, which is the format
    // field in the header the next test builds, with 3.
    for (const QByteArray& bad : {QByteArray(), QByteArray("hello"), bytes.left(bytes.size() / 2),
                                  QByteArray(bytes).replace(5, 4, QByteArray("\0\0\0\3", 4))})
        EXPECT_FALSE(back.from_bytes(bad));
    // Each refused load must leave the table as the last good load left it.
    EXPECT_EQ(back, t);
}

// The grid a header claims must fit in the file (and stay a template's size);
// the paper reads back as the page size it names, 0 and unknown codes as A4.
TEST(TemplateTableFile, header_claims_and_paper_codes)
{
    // The header is the magic, the format, the paper code, a zero, four 100s and the grid size,
    // followed by body zero bytes.
    auto file = [](qint32 rows, qint32 columns, qsizetype body, qint32 format = 2, qint32 paper = 0) {
        QByteArray bytes("KVFRF");
        QDataStream s(&bytes, QIODevice::WriteOnly | QIODevice::Append);
        s << format << paper << qint32(0) << qint32(100) << qint32(100) << qint32(100) << qint32(100)
          << rows << columns;
        bytes.append(QByteArray(body, '\0'));
        return bytes;
    };
    struct Case {
        qint32 rows, columns;
        qsizetype body;
        bool loads;
    };
    // 40 bytes per empty cell, 4 per row height and column width, 4 for the merge count.
    const QList<Case> cases{{10, 10, 100 * 40 + 80 + 4, true},  {10, 10, 100 * 40, false},
                            {2000, 2000, 1 << 20, false},       {500, 501, 500 * 501 * 41, false},
                            {100000, 1, 1 << 20, false}};
    // For 10 × 10 the body needs 100 × 40 = 4000 cell bytes, (10 + 10) × 4 = 80 bytes of sizes and
    // a 4-byte merge count: 4084, so it loads, while 4000 bytes fall 84 short. The 500 × 501 case
    // has every byte it needs but is still refused for its size. A refused load leaves the default
    // one-row table.
    for (const Case& c : cases) {
        TemplateTable t;
        EXPECT_EQ(t.from_bytes(file(c.rows, c.columns, c.body)), c.loads) << c.rows << "x" << c.columns;
        EXPECT_EQ(t.row_count(), c.loads ? c.rows : 1);
    }

    EXPECT_EQ(TemplatePageSettings().paper, int(TemplatePaper::A4));
    // Files of the first format held Qt's page size number, 0 standing for A4.
    struct Legacy {
        qint32 format, stored;
        TemplatePaper paper;
    };
    for (const Legacy& l : {Legacy{1, 0, TemplatePaper::A4}, Legacy{1, QPageSize::A5, TemplatePaper::A5},
                            Legacy{1, QPageSize::Letter + 1000, TemplatePaper::A4}, Legacy{2, 2, TemplatePaper::A5},
                            Legacy{2, 4, TemplatePaper::Letter}}) {
        TemplateTable t;
        // A 1 × 1 grid needs 40 + 4 + 4 + 4 = 52 body bytes: one cell, one row height, one column
        // width and the merge count.
        ASSERT_TRUE(t.from_bytes(file(1, 1, 52, l.format, l.stored))) << l.format << " " << l.stored;
        EXPECT_EQ(t.page_settings().paper, int(l.paper)) << l.format << " " << l.stored;
    }
    // Code 0 and the unknown 999 both fall back to A4, and the four sizes below must map to a
    // paper code and back to the same size.
    EXPECT_EQ(page_size_of_paper(0), QPageSize::A4);
    EXPECT_EQ(page_size_of_paper(999), QPageSize::A4);
    for (const QPageSize::PageSizeId size : {QPageSize::A4, QPageSize::A3, QPageSize::A5, QPageSize::Letter})
        EXPECT_EQ(page_size_of_paper(paper_of_page_size(size)), size);
    QPrinter printer(QPrinter::HighResolution);
    TemplateTable a4;
    // A table with default page settings must put the printer on A4.
    apply_page_settings(a4, printer);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
}

TEST(TemplateTableFile, inserting_and_deleting_rows_moves_merges_with_their_rows)
{
    TemplateTable t;
    t.resize(4, 3);
    t.set_row_heights(2, 90);
    t.merge(3, 1, 1, 3);
    t.insert_rows(3, 2);  // new rows take the height of the row above
    EXPECT_EQ(t.row_count(), 6);
    EXPECT_EQ(t.row_height(3), 90);
    // The merge that began at row 3 now begins at row 5, and the two new rows 3 and 4 hold no
    // merge.
    ASSERT_NE(t.merged_range_at(5, 2), nullptr);
    EXPECT_EQ(t.merged_range_at(3, 2), nullptr);
    // Deleting the merge's only row drops the merge as well; splitting a cell that has no merge
    // returns false.
    t.delete_rows(5);
    EXPECT_TRUE(t.merged_ranges().isEmpty());
    EXPECT_TRUE(t.split(1, 1) == false);
}

TEST(CapitalNumerals, amounts_in_words)
{
    const struct {
        double value;
        const char16_t* words;
    } cases[] = {
        {0, u"零"},
        {10, u"壹拾"},
        {100.05, u"壹佰点零伍"},
        {-1001, u"负壹仟零壹"},
        {-0.5, u"负零点伍"},
        {1234.56, u"壹仟贰佰叁拾肆点伍陆"},
        {1001, u"壹仟零壹"},
        {100100, u"壹拾万零壹佰"},
        {100000, u"壹拾万"},
        {10000, u"壹万"},
        {20000.3, u"贰万点叁"},
        {0.05, u"零点零伍"},
        {0.5, u"零点伍"},
        {99.999, u"壹佰"},
        {2.675, u"贰点陆捌"},
        {1.005, u"壹点零壹"},
        {-3.2, u"负叁点贰"},
        {100000000, u"壹亿"},
        {100010000, u"壹亿零壹万"},
        {1010000, u"壹佰零壹万"},
        {9999999999999, u"玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖"},
        // The 亿 mark of amounts of 万亿.
        {1000000000000, u"壹万亿"},
        {1000000000000.01, u"壹万亿点零壹"},
        {1000100000000, u"壹万零壹亿"},
        {1200000000000, u"壹万贰仟亿"},
        {1000000010000, u"壹万亿零壹万"},
        {120000000000, u"壹仟贰佰亿"},
        {10000000000000, u"溢出"},
    };
    // The cases pin the rules: two decimal places after rounding (99.999 gives 壹佰, 2.675 gives
    // 贰点陆捌), decimals read digit by digit, a run of zeros read as one 零, 万亿 kept as 万…亿, and 10^13
    // reported as overflow, 9999999999999 being the largest amount spelled out.
    for (const auto& c : cases)
        EXPECT_EQ(to_capital_numerals(c.value), QString::fromUtf16(c.words)) << c.value;
}

// A stored value prints as it is, though it begins and ends with "%" or looks
// like a placeholder: only the template's own marks are read as fields, and
// only those left unfilled print empty.
TEST_F(PrintTest, values_that_look_like_placeholders_print_as_stored)
{
    exec(QStringLiteral("update wxsj set KHXM=? where ID=300"), {QStringLiteral("%急件，下午送到%")});
    exec(QStringLiteral("update pjsj set MC=? where ID=5"), {QStringLiteral("%数量_510%")});
    g_settings[0] = QStringLiteral("%鸿运%");
    TemplateTable t = line_template();
    t.set_text(1, 2, QStringLiteral("%客户姓名_500%"));
    t.set_text(1, 3, QStringLiteral("%单位名称%"));
    t.set_text(5, 3, QString());
    // Splitting row 5's merge frees column 3 for the joined part name. That name's stored value is
    // itself the text of the quantity placeholder.
    t.split(5, 2);
    t.set_text(5, 3, QStringLiteral("%配件名称_513%"));
    t.set_text(2, 2, QStringLiteral("%不认识%"));
    t.set_text(8, 2, QStringLiteral("%未知_999%"));
    // Content row 5 and detail kind 90, so the two kind-3 lines below fill rows 5 and 6.
    add_template(QStringLiteral("101"), t, QStringLiteral("5"), QStringLiteral("90"));
    add_line(1, QStringLiteral("3"), 2, 0, 0, 10, QStringLiteral("A"));
    add_line(2, QStringLiteral("3"), 4, 0, 0, 20, QStringLiteral("B"));
    ASSERT_TRUE(print_document(g_database, QStringLiteral("101"), QStringLiteral("300"), shown));
    EXPECT_EQ(shown.text(1, 2), QStringLiteral("%急件，下午送到%"));
    EXPECT_EQ(shown.text(1, 3), QStringLiteral("%鸿运%"));
    // Column 1 shows the quantities 2 and 4 of the two lines, and column 3 shows the part name
    // exactly as stored, not read as a field.
    for (int r : {5, 6}) {
        EXPECT_EQ(shown.text(r, 3), QStringLiteral("%数量_510%")) << r;
        EXPECT_EQ(shown.text(r, 1), QString::number(r == 5 ? 2 : 4)) << r;
    }
    // The template's own marks that nothing filled print empty.
    EXPECT_EQ(shown.text(2, 2), QString());
    // Template row 8 moves to row 9 (8 + 2 − 1). Its unknown mark prints empty while column 1
    // keeps its literal text.
    EXPECT_EQ(shown.text(9, 2), QString());
    EXPECT_EQ(shown.text(9, 1), QStringLiteral("行8"));
}

// A stored character that no installed font draws is said before the
// preview; the print still shows.
TEST_F(PrintTest, a_character_no_font_draws_is_said_before_the_preview)
{
    // A private-use code point, so that no installed font is expected to draw it.
    const QString nowhere = QString::fromUcs4(U"\U0010FFFD");
    exec(QStringLiteral("update wxsj set KHXM=? where ID=300"), {QStringLiteral("李") + nowhere});
    TemplateTable t;
    t.resize(2, 2);
    t.set_text(1, 1, QStringLiteral("%客户姓名_500%"));
    // The template's own rare ideograph and emoji are expected to draw, since the only character
    // reported is the stored one.
    t.set_text(1, 2, QStringLiteral("㐀😀"));
    add_template(QStringLiteral("101"), t, QStringLiteral("0"), QString());
    ASSERT_TRUE(print_document(g_database, QStringLiteral("101"), QStringLiteral("300"), shown));
    // One prompt naming the missing character comes before the preview, and the preview still
    // shows the value unchanged.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("以下字符没有可用的字体，打印出来是空框：") + nowhere});
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(shown.text(1, 1), QStringLiteral("李") + nowhere);
}

TEST_F(PrintTest, header_placeholders_take_settings_date_amounts_and_document_fields)
{
    TemplateTable t;
    t.resize(4, 4);
    // Blanks of either width inside the marks are ignored, so this cell reads as the shop-name
    // field.
    t.set_text(1, 1, QStringLiteral("% 单 位　名 称 %"));  // half- and full-width blanks
    t.set_text(1, 2, QStringLiteral("本店%单位名称%"));
    t.set_text(1, 3, QStringLiteral("%系统时间%"));
    t.set_text(1, 4, QStringLiteral("%合计金额大写%"));
    t.set_text(2, 1, QStringLiteral("%客户姓名_500%"));
    t.set_text(2, 2, QStringLiteral("%日期_501%"));
    t.set_text(2, 3, QStringLiteral("%往来单位_502%"));
    t.set_text(2, 4, QStringLiteral("%合计_金额_500%"));
    t.set_text(3, 1, QStringLiteral("%材料费大写%"));
    t.set_text(3, 2, QStringLiteral("%本次结算大写%"));
    t.set_text(3, 3, QStringLiteral("%"));
    t.set_text(3, 4, QStringLiteral("%不存在_9999%"));
    t.set_text(4, 1, QStringLiteral("%单位电话%"));
    t.set_text(4, 2, QStringLiteral("%单位传真%"));
    t.set_text(4, 3, QStringLiteral("%单位地址%"));
    t.set_text(4, 4, QStringLiteral("%服务条款%"));
    add_template(QStringLiteral("101"), t, QStringLiteral("0"), QString());

    print_document(g_database, QStringLiteral("101"), QStringLiteral("300"), shown);
    ASSERT_EQ(previews, 1);
    EXPECT_TRUE(prompts->shown.empty()) << prompts->last_text().toStdString();
    // Cell i is at row i / 4 + 1 and column i % 4 + 1; for example i = 9 is row 3, column 2, BCJS
    // 20000.3 in words. A mark with text around it stays literal. The zero date, the extra-part
    // mark, the lone % and the unknown ID all print empty, and the empty CLF prints 零.
    const QStringList expected = {
        QStringLiteral("鸿运家电维修"), QStringLiteral("本店%单位名称%"), QStringLiteral("2024-3-5"),
        QStringLiteral("壹仟贰佰叁拾肆点伍陆"), QStringLiteral("李四"), QString(), QStringLiteral("王五商行"),
        QString(), QStringLiteral("零"), QStringLiteral("贰万点叁"), QString(), QString(),
        QStringLiteral("021-5555"), QStringLiteral("021-6666"), QStringLiteral("上海市中山路1号"),
        QStringLiteral("保修三个月")};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(shown.text(i / 4 + 1, i % 4 + 1), expected[i]) << "cell " << i;
}

TEST_F(PrintTest, three_lines_repeat_the_content_row_and_push_later_rows_down)
{
    add_template(QStringLiteral("101"), line_template(), QStringLiteral("5"), QStringLiteral("90"));
    add_line(601, QStringLiteral("3"), 0, 12, 2, 30, QStringLiteral("a"));   // SL 0 prints XSL
    add_line(602, QStringLiteral("3"), 4, 3, 2.5, 0, QStringLiteral("b"));   // JE 0 prints XSL x DJ
    add_line(603, QStringLiteral("3"), -2, 0, 1, -9, QStringLiteral("c"));   // a stored -2 prints 2
    add_line(604, QStringLiteral("5"), 1, 1, 1, 1, QStringLiteral("x"));     // another kind's line

    print_document(g_database, QStringLiteral("101"), QStringLiteral("300"), shown);
    ASSERT_EQ(shown.row_count(), 10);
    const QStringList first = {QStringLiteral("行1"), QStringLiteral("行2"), QStringLiteral("行3"),
                               QStringLiteral("行4"), QStringLiteral("12"), QStringLiteral("4"),
                               QStringLiteral("2"), QStringLiteral("行6"), QStringLiteral("行7"),
                               QStringLiteral("行8")};
    const QStringList amounts = {QStringLiteral("30"), QStringLiteral("7.5"), QStringLiteral("9")};
    for (int r = 1; r <= 10; ++r)
        EXPECT_EQ(shown.text(r, 1), first[r - 1]) << "row " << r;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(shown.text(5 + k, 2), amounts[k]);
        // Each repeated row gets its own copy of the merge over columns 2 and 3, and row 8, the
        // first row pushed down, has none.
        const MergedRange* m = shown.merged_range_at(5 + k, 3);
        ASSERT_NE(m, nullptr) << "line " << k;
        EXPECT_EQ(*m, (MergedRange{5 + k, 2, 1, 2}));
        EXPECT_TRUE(shown.has_border(5 + k, 1, BorderLeft) && shown.has_border(5 + k, 1, BorderBottom));
    }
    EXPECT_EQ(shown.merged_range_at(8, 2), nullptr);
    // The content row used by the last print is left in this global for later readers.
    EXPECT_EQ(g_template_content_row, 5);
}

TEST_F(PrintTest, stocktake_lines_keep_their_sign_and_joined_fields_follow_fz)
{
    TemplateTable t;
    t.resize(2, 3);
    t.set_text(2, 1, QStringLiteral("%数量_510%"));
    t.set_text(2, 2, QStringLiteral("%配件名称_513%"));
    t.set_text(2, 3, QStringLiteral("%客户姓名_500%"));  // a header field in the content row is not filled
    add_template(QStringLiteral("101"), t, QStringLiteral("2"), QStringLiteral("90"), QStringLiteral("92"));
    exec(QStringLiteral("insert into wxsj (ID, KID) values (301, '92')"));
    add_line(611, QStringLiteral("92"), -2, 0, 0, 0, QString(), QStringLiteral("301"));

    print_document(g_database, QStringLiteral("101"), QStringLiteral("301"), shown);
    // One line replacing content row 2 of a 2-row table keeps the row count at 2.
    EXPECT_EQ(shown.row_count(), 2);
    // Kind 3 printed a stored −2 as 2; this stocktake kind keeps the minus sign.
    EXPECT_EQ(shown.text(2, 1), QStringLiteral("-2"));
    EXPECT_EQ(shown.text(2, 2), QStringLiteral("压缩机"));
    EXPECT_EQ(shown.text(2, 3), QString());
}

TEST_F(PrintTest, no_lines_are_printed_without_a_detail_kind_a_content_row_or_lines)
{
    add_line(601, QStringLiteral("3"), 1, 0, 1, 1, QStringLiteral("a"));
    add_line(602, QStringLiteral("3"), 2, 0, 1, 1, QStringLiteral("b"));
    const struct {
        const char* hlx;
        const char* fkid;
        const char* document;
    } cases[] = {{"5", "", "300"}, {"5", "0", "300"}, {"0", "90", "300"}, {"5", "90", "999"},
                 {"9", "90", "300"}};  // a content row past the table's end
    int id = 101;
    for (const auto& c : cases) {
        const QString tid = QString::number(id++);
        add_template(tid, line_template(), QString::fromLatin1(c.hlx), QString::fromLatin1(c.fkid));
        print_document(g_database, tid, QString::fromLatin1(c.document), shown);
        // In every case the table keeps its 8 rows, the row-5 placeholders print empty, and no
        // prompt is raised.
        EXPECT_EQ(shown.row_count(), 8) << c.hlx << "/" << c.fkid;
        EXPECT_EQ(shown.text(5, 1), QString());  // the placeholders are blanked
        EXPECT_EQ(shown.text(6, 1), QStringLiteral("行6"));
    }
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(PrintTest, damaged_or_missing_template_is_refused_with_the_file_message)
{
    exec(QStringLiteral("insert into dylb (ID, MC, KID, BZ) values (101, '坏模板', '3', ?)"),
         {QByteArray("not a template")});
    exec(QStringLiteral("insert into dylb (ID, MC, KID, BZ) values (103, '空模板', '3', ?)"), {QByteArray()});
    add_template(QStringLiteral("102"), line_template(), QStringLiteral("0"), QString());
    // A good template left in RePort by an earlier print changes nothing.
    write_file(home_path(QStringLiteral("RePort/bb.frf")), line_template().to_bytes());
    // A row with bad bytes, a row with empty bytes and an ID with no row must each give the same
    // file message and no preview.
    for (const char* id : {"101", "103", "42"})  // 42: no such row
        EXPECT_FALSE(print_document(g_database, QString::fromLatin1(id), QStringLiteral("300"), shown)) << id;
    EXPECT_EQ(prompts->texts(), QStringList(3, QStringLiteral("读取文件出错,可能外部数据被改名或删除！")));
    EXPECT_EQ(previews, 0);
}

// The print reads the template's own stored bytes: what RePort holds, or
// whether the program may write there, makes no difference.
TEST_F(PrintTest, missing_or_unwritable_report_folder_prints_the_stored_template)
{
    TemplateTable t = line_template();
    t.set_text(1, 1, QStringLiteral("收款单"));
    add_template(QStringLiteral("102"), t, QStringLiteral("0"), QString());
    TemplateTable other = line_template();
    other.set_text(1, 1, QStringLiteral("销售单"));
    const QString folder = home_path(QStringLiteral("RePort"));
    // The setups run in order on one folder, each starting from what the previous one left behind.
    const std::function<void()> cases[] = {
        [&] { QDir(folder).removeRecursively(); },
        // Read-only, holding another template's scratch copy.
        [&] {
            write_file(folder + QStringLiteral("/bb.frf"), other.to_bytes());
            QFile::setPermissions(folder + QStringLiteral("/bb.frf"), QFileDevice::ReadOwner);
            // The folder is made read-only with a scratch file inside, so nothing can be written
            // there during the print.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        },
        // A file where the folder belongs: nothing can be written there.
        [&] {
            // Write permission comes back first so that the folder can be removed and a plain file
            // put at its path.
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QDir(folder).removeRecursively();
            write_file(folder, other.to_bytes());
        },
    };
    for (const auto& set_up : cases) {
        set_up();
        // shown is reset each time, so a table left by the earlier case cannot pass the check.
        shown = TemplateTable();
        EXPECT_TRUE(print_document(g_database, QStringLiteral("102"), QStringLiteral("300"), shown));
        EXPECT_EQ(shown.text(1, 1), QStringLiteral("收款单"));
    }
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(previews, 3);
    // The template's working copy makes the folder when it is missing.
    QFile::remove(folder);
    ASSERT_TRUE(write_template_working_copy(QStringLiteral("102")));
    EXPECT_TRUE(QFile::exists(home_path(QStringLiteral("RePort/xsdmb.frf"))));
}

// Two PCs sharing the program folder print at once: while another writer keeps
// replacing RePort's scratch file with its template, every print here still
// comes out on its own.
TEST_F(PrintTest, print_keeps_its_template_while_another_writer_replaces_the_scratch_file)
{
    TemplateTable mine = line_template();
    mine.set_text(1, 1, QStringLiteral("收款单"));
    add_template(QStringLiteral("102"), mine, QStringLiteral("0"), QString());
    TemplateTable other = line_template();
    other.set_text(1, 1, QStringLiteral("销售单"));
    other.resize(3, 3);
    const QByteArray other_bytes = other.to_bytes();
    const QString scratch = home_path(QStringLiteral("RePort/bb.frf"));
    std::atomic<bool> stop = false;
    // The writer rewrites the scratch file without pause, with a 3-row template titled
    // differently, until stop is set.
    std::thread writer([&] {
        while (!stop) {
            QFile f(scratch);
            if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                f.write(other_bytes);
        }
    });
    int wrong = 0;
    // A print counts as wrong if it fails, shows the other title or has other than the 8 rows of
    // this template; 150 tries give the writer many chances to interleave.
    for (int i = 0; i < 150; ++i) {
        wrong += !print_document(g_database, QStringLiteral("102"), QStringLiteral("300"), shown)
                 || shown.text(1, 1) != QStringLiteral("收款单") || shown.row_count() != 8;
    }
    // The thread is stopped and joined before the checks, so it no longer touches the scratch file
    // while they run.
    stop = true;
    writer.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('/')).toStdString();
}

TEST_F(PrintTest, print_command_checks_the_right_and_the_choice_then_logs)
{
    add_template(QStringLiteral("101"), line_template(), QStringLiteral("0"), QString());
    // log_rows lists the SZ text of every czjl row kept for document 300.
    auto log_rows = [] {
        RecordSet rs;
        EXPECT_TRUE(rs.open(QStringLiteral("select SZ from czjl where DJID='300'")));
        QStringList rows;
        while (rs.next())
            rows << rs.text(0);
        return rows;
    };
    // With this rights string, module 913306 is refused before any template is read.
    g_operator_rights = QStringLiteral("#913306=0#");
    EXPECT_FALSE(print_with_right(QStringLiteral("913306"), QStringLiteral("101"), QStringLiteral("销售单模板"),
                                  QStringLiteral("300"), QStringLiteral("XS-001"), shown));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("您无权操作此模块！"));
    g_operator_rights.clear();
    // An empty template ID and name get the choice prompt.
    EXPECT_FALSE(print_with_right(QStringLiteral("913306"), QString(), QString(), QStringLiteral("300"),
                                  QStringLiteral("XS-001"), shown));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("选择报表名称！"));
    exec(QStringLiteral("insert into dylb (ID, MC, KID, BZ) values (102, '坏模板', '3', ?)"),
         {QByteArray("not a template")});
    EXPECT_FALSE(print_with_right(QStringLiteral("913306"), QStringLiteral("102"), QStringLiteral("坏模板"),
                                  QStringLiteral("300"), QStringLiteral("XS-001"), shown));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("读取文件出错,可能外部数据被改名或删除！"));
    EXPECT_EQ(previews, 0);
    // Refusals and failed reads make no preview and write no log row.
    EXPECT_TRUE(log_rows().isEmpty());  // nothing printed, nothing logged

    EXPECT_TRUE(print_with_right(QStringLiteral("913306"), QStringLiteral("101"), QStringLiteral("销售单模板"),
                                 QStringLiteral("300"), QStringLiteral("XS-001"), shown));
    EXPECT_EQ(previews, 1);
    // A successful print logs one row built from the template name and the document number.
    EXPECT_EQ(log_rows(), QStringList{QStringLiteral("打印{销售单模板}：XS-001")});
}

TEST_F(PrintTest, working_copy_is_rebuilt_from_the_stored_bytes)
{
    TemplateTable t = line_template();
    add_template(QStringLiteral("101"), t, QStringLiteral("5"), QStringLiteral("90"));
    const QString copy = home_path(QStringLiteral("RePort/xsdmb.frf"));
    ASSERT_TRUE(write_template_working_copy(QStringLiteral("101")));
    // Deleting the copy and asking again must rebuild it from the stored bytes alone.
    QFile::remove(copy);
    ASSERT_TRUE(write_template_working_copy(QStringLiteral("101")));
    TemplateTable back;
    ASSERT_TRUE(back.load_file(copy));
    EXPECT_EQ(back, t);
    EXPECT_EQ(read_template_bytes(QStringLiteral("101")), t.to_bytes());
    // Saving bytes under an ID with no dylb row is refused.
    EXPECT_FALSE(save_template_bytes(QStringLiteral("77"), t.to_bytes()));
}

// A document printed from its preview to a PDF file on a full disk: one box
// that names the file and the room needed, and no file; with room the same
// preview prints it whole.
TEST_F(PrintTest, a_document_printed_to_a_file_on_a_full_disk_says_so_and_leaves_no_file)
{
    TemplateTable t = line_template();
    t.set_text(1, 1, QStringLiteral("%单位名称%"));
    add_template(QStringLiteral("101"), t, QStringLiteral("5"), QStringLiteral("90"));
    add_line(601, QStringLiteral("3"), 2, 0, 5, 10, QStringLiteral("a"));
    print_document(g_database, QStringLiteral("101"), QStringLiteral("300"), shown);
    // The preview handler is cleared so that show_print_preview is not taken over by the fixture's
    // handler.
    set_print_preview_handler({});
    const QString pdf = home_path(QStringLiteral("单据/销售单.pdf"));
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("单据"))));

    // Only 4096 free bytes are reported for the PDF's disk, which is too little for the file.
    set_disk_free_bytes_for_tests(4096);
    show_print_preview(shown);
    // The call returns true even on the full disk; the failure is expected only as the single
    // prompt naming the file.
    ASSERT_TRUE(print_shown_preview_to_pdf(pdf));
    // -1 stops the reported free space and returns to the real figure.
    set_disk_free_bytes_for_tests(-1);
    ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join('|').toStdString();
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("打印失败！磁盘空间不足：") + QDir::toNativeSeparators(pdf)))
        << prompts->last_text().toStdString();
    // Hidden files are listed too, so a half-written hidden file would also fail this check.
    EXPECT_TRUE(QDir(home_path(QStringLiteral("单据"))).entryList(QDir::Files | QDir::Hidden).isEmpty());

    prompts->shown.clear();
    show_print_preview(shown);
    ASSERT_TRUE(print_shown_preview_to_pdf(pdf));
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
    EXPECT_TRUE(read_file(pdf).trimmed().endsWith("%%EOF"));
    // The text is read back only when the reader is available; otherwise the check is passed over.
    if (const std::optional<QString> text = pdf_text(pdf))
        EXPECT_TRUE(text->contains(QStringLiteral("鸿运家电维修"))) << text->toStdString();
}

TEST_F(PrintTest, filled_document_renders_to_a_pdf)
{
    TemplateTable t = line_template();
    t.set_text(1, 1, QStringLiteral("%单位名称%"));
    t.merge(1, 1, 1, 3);
    t.set_alignment(1, 1, kAlignCentre);
    t.set_font_size(1, 1, 180);
    t.set_font_style(1, 1, 1);
    t.set_text(2, 1, QStringLiteral("%客户姓名_500%"));
    t.set_text(3, 1, QStringLiteral("%合计金额大写%"));
    t.merge(3, 1, 1, 3);
    add_template(QStringLiteral("101"), t, QStringLiteral("5"), QStringLiteral("90"));
    add_line(601, QStringLiteral("3"), 2, 0, 5, 10, QStringLiteral("a"));
    add_line(602, QStringLiteral("3"), 1, 0, 7.5, 7.5, QStringLiteral("b"));
    print_document(g_database, QStringLiteral("101"), QStringLiteral("300"), shown);
    ASSERT_EQ(shown.text(1, 1), QStringLiteral("鸿运家电维修"));

    const QString pdf = home_path(QStringLiteral("print.pdf"));
    ASSERT_TRUE(render_template_pdf(shown, pdf));
    const QByteArray bytes = read_file(pdf);
    ASSERT_GT(bytes.size(), 1000);
    EXPECT_TRUE(bytes.startsWith("%PDF"));

    // With poppler's pdftoppm at hand the first page becomes a picture with ink on it.
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm not installed: page not converted";
    const QString png = home_path(QStringLiteral("page"));
    // With -singlefile, pdftoppm writes the first page to the given prefix plus .png, at 50 dpi to
    // keep the scan small.
    ASSERT_EQ(QProcess::execute(pdftoppm, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"),
                                           QStringLiteral("-singlefile"), pdf, png}),
              0);
    QImage page(png + QStringLiteral(".png"));
    ASSERT_FALSE(page.isNull());
    if (const QByteArray keep = qgetenv("KORVEL_KEEP_PRINT"); !keep.isEmpty())
        page.save(QString::fromLocal8Bit(keep));
    int dark = 0;
    // Only the top third is scanned, where the title, customer and total rows lie; a gray value
    // under 128 counts as ink.
    for (int y = 0; y < page.height() / 3; ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    EXPECT_GT(dark, 50);
}

}  // namespace

namespace {

// The shipped print field sets name the tables of their fields (9 parts, 20
// accounts), yet the parts list and the part numbering keep their own klb row 41.
TEST_F(PrintTest, print_field_sets_are_neither_column_sets_nor_numbering_rows)
{
    EXPECT_EQ(read_field_by_key(QStringLiteral("klb"), QStringLiteral("KMC"), QStringLiteral("9")), QStringLiteral("pjsj"));
    EXPECT_EQ(column_set_key(QStringLiteral("pjsj")), QStringLiteral("41"));
    EXPECT_EQ(column_set_key(QStringLiteral("kjkm")), QString());
    exec(QStringLiteral("update klb set NO=6 where ID=41"));
    // With NO at 6 on row 41, the next part number is PJ00007.
    EXPECT_EQ(next_document_number(QStringLiteral("pjsj")), QStringLiteral("PJ00007"));
    ASSERT_TRUE(advance_number_counter(QStringLiteral("pjsj")));
    EXPECT_EQ(read_field_by_key(QStringLiteral("klb"), QStringLiteral("NO"), QStringLiteral("41")), QStringLiteral("7"));
    // Advancing moves row 41 to 7 and leaves row 9's counter at 0.
    EXPECT_EQ(read_field_by_key(QStringLiteral("klb"), QStringLiteral("NO"), QStringLiteral("9")), QStringLiteral("0"));
}

// A goods transfer stores each line again for the receiving warehouse (ZT
// 'DB'); the printout lists every part once.
TEST_F(PrintTest, transfer_prints_each_part_once)
{
    TemplateTable t = line_template();
    add_template(QStringLiteral("101"), t, QStringLiteral("5"), QStringLiteral("90"), QStringLiteral("11"));
    exec(QStringLiteral("update wxsj set KID='11' where ID=300"));
    exec(QStringLiteral("insert into wxmx (ID, DJID, KID, SL, JE, ZT) values (1, '300', '11', -2, 10, ''), "
                        "(2, '300', '11', -3, 15, null), (3, '300', '11', 2, 10, 'DB'), (4, '300', '11', 3, 15, 'DB')"));
    ASSERT_TRUE(print_document(g_database, QStringLiteral("101"), QStringLiteral("300"), shown));
    // 8 template rows plus 2 lines, less the content row, make 9.
    EXPECT_EQ(shown.row_count(), 9);
    EXPECT_EQ(shown.text(5, 1), QStringLiteral("2"));
    EXPECT_EQ(shown.text(6, 1), QStringLiteral("3"));
    EXPECT_EQ(shown.text(7, 1), QStringLiteral("行6"));
}

// The page count and size of a PDF through poppler's pdfinfo; empty when it is missing.
std::optional<QString> pdf_info(const QString& pdf)
{
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(pdfinfo, {pdf});
    // The wait is capped at 30 seconds, and whatever output exists by then is returned.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The PDF's text layer is the table's text, character for character: ideographs
// that CJK fonts share with radicals (日 金 大 手 人 风 门), and digits after
// Latin letters, in plain and bold cells.
TEST_F(PrintTest, pdf_text_reads_back_as_the_printed_text)
{
    const QString line = QStringLiteral("日期金额大手人风扇电机门KFR-35GW型号P0005共1234.56元");
    TemplateTable t;
    // Inserting one row gives two rows; the 1800-wide column holds the whole line in one cell.
    t.insert_rows(1, 1);
    t.set_column_widths(1, 1800);
    t.set_text(1, 1, line);
    t.set_text(2, 1, line);
    // The second row is bold, so the text layer is checked for both plain and bold cells.
    t.set_font_style(2, 1, 1);
    const QString pdf = home_path(QStringLiteral("text.pdf"));
    ASSERT_TRUE(render_template_pdf(t, pdf));
    const std::optional<QString> text = pdf_text(pdf);
    if (!text)
        GTEST_SKIP() << "poppler-utils not installed: PDF not read back";
    // The expected text is just the two lines joined, with nothing else from the page.
    EXPECT_EQ(*text, line + line);
}

// Every shipped system template printed with a sample document of its kind: the
// page is one A4 sheet whose text, as pdftotext reads it back, holds the
// captions 日期 and 金额, the number, the party, every line and the total as typed.
TEST_F(PrintTest, every_shipped_template_prints_its_sample_document_on_one_a4_page)
{
    exec(QStringLiteral("insert into pjsj (ID, BH, MC) values (6, 'P0006', '风扇电机')"));
    exec(QStringLiteral("update pjsj set BH='P0005' where ID=5"));
    // The same ID in every counterparty table: the kind decides which one the print names.
    exec(QStringLiteral("insert into dqpp (ID, MC) values (7, '海尔厂家')"));
    exec(QStringLiteral("insert into ygsj (ID, MC) values (7, '赵师傅')"));
    exec(QStringLiteral("insert into kfsj (ID, MC) values (7, '二号仓库'), (8, '总仓')"));
    exec(QStringLiteral("insert into kjkm (ID, BH, MC) values (301, '605101', '上门服务费')"));

    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select ID, MC, KID, HLX, FKID from dylb where XT='1' order by ID")));
    int templates = 0, id = 1000;
    while (rs.next()) {
        ++templates;
        const QString name = rs.text(1), kind_id = rs.text(2);
        SCOPED_TRACE(name.toStdString());
        // Every shipped template must name a content row and a detail kind of at least 1.
        EXPECT_GE(text_to_number(rs.text(3)), 1) << "content row";
        EXPECT_GE(text_to_number(rs.text(4)), 1) << "detail kind";
        const DocumentKind kind = load_document_kind(kind_id);
        // A category starting with 2 means the document has part lines; the others are money
        // documents.
        const QString category = kind[9];  // business category
        const QString document = QString::number(++id), number = QStringLiteral("NO-%1-0001").arg(kind_id);
        // Each expected string has its spaces removed before the search below, so the date is
        // written here without its blank.
        QStringList expected{number, QStringLiteral("鸿运家电维修"), name, QStringLiteral("2024-03-0110:30"),
                             QStringLiteral("日期"), QStringLiteral("金额")};
        if (kind_id == QStringLiteral("1")) {
            exec(QStringLiteral("insert into wxsj (ID, BH, KID, RQ, KHXM, YDDH, DQPP, DQXH, BXGZ, CLF, HJJE) values "
                                "(?, ?, '1', '2024-03-01 10:30', '王女士', '13800001111', '海尔', 'KFR-35GW', '不制冷', "
                                "335.5, 415.5)"),
                 {document, number});
            expected << QStringLiteral("王女士") << QStringLiteral("13800001111") << QStringLiteral("KFR-35GW")
                     << QStringLiteral("不制冷") << QStringLiteral("415.5") << QStringLiteral("肆佰壹拾伍点伍");
        } else {
            exec(QStringLiteral("insert into wxsj (ID, BH, KID, RQ, DWID, KFID, ZHID, HJJE) "
                                "values (?, ?, ?, '2024-03-01 10:30', '7', '8', '1', ?)"),
                 {document, number, kind_id, category.startsWith(QLatin1Char('2')) ? 335.5 : 200});
            const QString party_table = party_table_for_kind(kind);
            // The counterparty name comes from whichever table the kind names, always for ID 7.
            if (!party_table.isEmpty())
                expected << read_field_by_key(party_table, QStringLiteral("MC"), QStringLiteral("7"));
        }
        if (kind_id == QStringLiteral("1") || category.startsWith(QLatin1Char('2'))) {
            // Two parts: 2 × 150 = 300 for part 5 and 1 × 35.5 for part 6.
            add_line(++id, kind_id, 2, 0, 150, 300, QString(), document);
            exec(QStringLiteral("insert into wxmx (ID, DJID, KID, SL, DJ, JE, PJID) values (?, ?, ?, 1, 35.5, 35.5, '6')"),
                 {++id, document, kind_id});
            expected << QStringLiteral("P0005") << QStringLiteral("压缩机") << QStringLiteral("300")
                     << QStringLiteral("风扇电机") << QStringLiteral("35.5");
            if (kind_id != QStringLiteral("1"))
                expected << QStringLiteral("335.5") << QStringLiteral("150");
        } else {
            // Money documents get one expense line of 200 against account 301, which must print
            // with its name and the amount in words.
            exec(QStringLiteral("insert into djfygl (DJID, KID, ZHID, JE) values (?, ?, '301', 200)"),
                 {document, kind_id});
            expected << QStringLiteral("上门服务费") << QStringLiteral("200") << QStringLiteral("贰佰");
        }

        ASSERT_TRUE(print_document(g_database, rs.text(0), document, shown));
        const QString pdf = home_path(QStringLiteral("print-%1.pdf").arg(rs.text(0)));
        ASSERT_TRUE(render_template_pdf(shown, pdf));
        if (const QByteArray keep = qgetenv("KORVEL_KEEP_PRINT_DIR"); !keep.isEmpty())
            QFile::copy(pdf, QDir(QString::fromLocal8Bit(keep)).filePath(QStringLiteral("%1.pdf").arg(rs.text(0))));
        const std::optional<QString> text = pdf_text(pdf);
        const std::optional<QString> info = pdf_info(pdf);
        if (!text || !info)
            GTEST_SKIP() << "poppler-utils not installed: PDF not read back";
        // e is a copy, so removing its spaces leaves the expected list unchanged.
        for (QString e : expected)
            EXPECT_TRUE(text->contains(e.remove(QLatin1Char(' ')))) << e.toStdString() << " missing in:\n" << text->toStdString();
        // The page must have no radical look-alikes, no leftover % mark, exactly one page and an
        // A4 size of 595 × 842 points, with 841.x also accepted.
        EXPECT_EQ(radicals_in(*text), QString()) << text->toStdString();
        EXPECT_FALSE(text->contains(QLatin1Char('%'))) << text->toStdString();
        EXPECT_TRUE(info->contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
        EXPECT_TRUE(info->contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84(2|1\\.\\d+) pts"))))
            << info->toStdString();
    }
    EXPECT_GE(templates, 5);
    EXPECT_TRUE(prompts->shown.empty()) << prompts->last_text().toStdString();
}

}  // namespace

namespace {

// The page area of cell (row, column) of a printed table at dpi, in pixels:
// its merged range's, when it has one.
QRect cell_pixels(const TemplateTable& t, int row, int column, int dpi)
{
    int rows = 1, columns = 1;
    if (const MergedRange* m = t.merged_range_at(row, column)) {
        row = m->row;
        column = m->column;
        rows = m->rows;
        columns = m->columns;
    }
    const TemplatePageSettings page = t.page_settings();
    // Top and left start at the page margins and add the sizes of the rows and columns before the
    // cell; height and width add those the cell or its merge spans.
    double top = page.margin_top, left = page.margin_left, height = 0, width = 0;
    for (int r = 1; r < row; ++r)
        top += t.row_height(r);
    for (int c = 1; c < column; ++c)
        left += t.column_width(c);
    for (int r = row; r < row + rows; ++r)
        height += t.row_height(r);
    for (int c = column; c < column + columns; ++c)
        width += t.column_width(c);
    // Sizes are in tenths of a millimetre, and 254 of them make an inch, so at 200 dpi a width of
    // 100 becomes 78.7, rounded to 79 pixels.
    const auto px = [dpi](double tenths_mm) { return int(std::lround(tenths_mm * dpi / 254.0)); };
    return QRect(QPoint(px(left), px(top)), QPoint(px(left + width), px(top + height)));
}

// A part name too long for its cell is drawn smaller inside it: on every
// shipped document with part lines, the ink the name adds to the page stays
// within its cell, never over the row lines or into the next row.
TEST_F(PrintTest, long_part_name_stays_inside_its_cell_on_every_shipped_document)
{
    const QString name = QStringLiteral("格力KFR-35GW变频空调室外机主控板总成驱动模块");
    // Twenty-six characters is longer than any shipped part-name cell is expected to hold at its
    // normal size.
    ASSERT_EQ(name.size(), 26);
    exec(QStringLiteral("insert into pjsj (ID, BH, MC) values (6, 'P0006', ?)"), {name});
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select ID, MC, KID from dylb where XT='1' order by ID")));
    constexpr int kDpi = 200;
    int checked = 0, id = 2000;
    while (rs.next()) {
        const QString kind_id = rs.text(2);
        const QString category = load_document_kind(kind_id)[9];
        if (kind_id != QStringLiteral("1") && !category.startsWith(QLatin1Char('2')))
            continue;  // money documents have no part lines
        SCOPED_TRACE(rs.text(1).toStdString());
        const QString document = QString::number(++id);
        exec(QStringLiteral("insert into wxsj (ID, BH, KID, RQ) values (?, 'NO-1', ?, '2024-03-01 10:30')"),
             {document, kind_id});
        exec(QStringLiteral("insert into wxmx (ID, DJID, KID, SL, DJ, JE, PJID) values (?, ?, ?, 1, 35.5, 35.5, '6')"),
             {++id, document, kind_id});
        ASSERT_TRUE(print_document(g_database, rs.text(0), document, shown));
        int row = 0, column = 0;
        // The first cell holding the name exactly is taken, scanning row by row from the top.
        for (int r = 1; r <= shown.row_count() && !row; ++r)
            for (int c = 1; c <= shown.column_count(); ++c)
                if (shown.text(r, c) == name) {
                    row = r;
                    column = c;
                    break;
                }
        ASSERT_GT(row, 0) << "no part name on the print";
        // The same table with the name cleared gives a page that differs only by the name's ink.
        TemplateTable without = shown;
        without.set_text(row, column, QString());
        const QString with_pdf = home_path(QStringLiteral("with.pdf")), without_pdf = home_path(QStringLiteral("without.pdf"));
        ASSERT_TRUE(render_template_pdf(shown, with_pdf));
        ASSERT_TRUE(render_template_pdf(without, without_pdf));
        const std::optional<QImage> a = pdf_page_image(with_pdf, 1, kDpi), b = pdf_page_image(without_pdf, 1, kDpi);
        if (!a || !b)
            GTEST_SKIP() << "pdftoppm not installed: page not drawn";
        ASSERT_EQ(a->size(), b->size());
        if (const QByteArray keep = qgetenv("KORVEL_KEEP_PRINT_DIR"); !keep.isEmpty())
            a->save(QDir(QString::fromLocal8Bit(keep)).filePath(QStringLiteral("long-name-%1.png").arg(rs.text(0))));
        // Inside the cell's lines: ink on a line or beyond it crosses it.
        const QRect cell = cell_pixels(shown, row, column, kDpi).adjusted(2, 2, -2, -2);
        int inside = 0, outside = 0;
        for (int y = 0; y < a->height(); ++y)
            for (int x = 0; x < a->width(); ++x)
                if (std::abs(qGray(a->pixel(x, y)) - qGray(b->pixel(x, y))) > 64)
                    ++(cell.contains(x, y) ? inside : outside);
        EXPECT_GT(inside, 20) << "the name is not drawn";
        EXPECT_EQ(outside, 0) << "the name runs out of its cell";
        if (const std::optional<QString> text = pdf_text(with_pdf))
            EXPECT_TRUE(text->contains(name)) << text->toStdString();
        ++checked;
    }
    // At least six shipped documents with part lines must have been checked.
    EXPECT_GE(checked, 6);
}

TEST_F(PrintTest, id_field_without_a_lookup_table_shows_the_lookup_error_and_prints_empty)
{
    // GDID is given no FZ, so its stored ID 12 has no table to look up.
    exec(QStringLiteral("insert into zdylm (ID, KID, LM, SZMC, DYXS, FZ) values (520, '3', 'GDID', '工单', '*', '')"));
    exec(QStringLiteral("update wxsj set GDID='12' where ID=300"));
    TemplateTable t;
    t.set_text(1, 1, QStringLiteral("%工单_520%"));
    add_template(QStringLiteral("101"), t, QStringLiteral("0"), QString());
    print_document(g_database, QStringLiteral("101"), QStringLiteral("300"), shown);
    EXPECT_EQ(shown.text(1, 1), QString());
    // One prompt with the query-failure text comes before the preview, and the cell prints empty.
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据查询失败！")));
    EXPECT_EQ(previews, 1);
}

// The words of a PDF's text with their boxes, as pdftotext -bbox places them
// (points from the page's top left); nullopt when pdftotext is missing.
struct PdfWord {
    int page;
    QRectF box;
    QString text;
};
std::optional<QList<PdfWord>> pdf_word_boxes(const QString& path)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // The alternation also matches page tags. Each one raises the page number, so words on the
    // first page get page 1. The four captures are xMin, yMin, xMax and yMax, followed by the
    // word's text.
    static const QRegularExpression tag(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> words;
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++page;
            continue;
        }
        words.append({page, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                      m.captured(5)});
    }
    return words;
}

// A value of pieces numbered 01, 02, …, each ten characters long.
QString numbered_pieces(int pieces)
{
    static const QString words = QStringLiteral("压缩机启动后外机风扇不转内机出风不凉请上门检查更换电容并清洗滤网");
    QString text;
    for (int k = 1; k <= pieces; ++k)
        text += QStringLiteral("第%1句").arg(k, 2, 10, QLatin1Char('0')) + words.mid((k * 3) % 26, 6);
    return text;
}

// A long value (a remark, a fault description, an address) printed with the
// shipped template of its document: every piece of it is in the PDF's text,
// and no word of it lies under a row line (the page drawn with the lines
// alone has no ink inside any of its words' boxes).
TEST_F(PrintTest, a_long_value_prints_whole_on_the_shipped_documents)
{
    struct Case {
        QString kind, column;
        int pieces;
    };
    // A remark on a kind-2 document, and a remark, a fault description and an address on a kind-1
    // document, from 250 to 680 characters long.
    const QList<Case> cases = {{QStringLiteral("2"), QStringLiteral("BZ"), 30},
                               {QStringLiteral("1"), QStringLiteral("BZ"), 25},
                               {QStringLiteral("1"), QStringLiteral("BXGZ"), 68},
                               {QStringLiteral("1"), QStringLiteral("LXDZ"), 60}};
    constexpr int kDpi = 150;
    int id = 3000;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.kind + QLatin1Char(' ') + c.column).toStdString());
        const QString value = numbered_pieces(c.pieces);
        ASSERT_EQ(value.size(), c.pieces * 10);
        // The lowest-numbered shipped template of the kind is the one printed.
        const QString template_id =
            query_text(QStringLiteral("select min(ID) from dylb where XT='1' and KID=?"), {c.kind});
        ASSERT_FALSE(template_id.isEmpty());
        const QString document = QString::number(++id);
        exec(QStringLiteral("insert into wxsj (ID, BH, KID, RQ, %1) values (?, 'NO-1', ?, '2024-03-01 10:30', ?)")
                 .arg(c.column),
             {document, c.kind, value});
        ASSERT_TRUE(print_document(g_database, template_id, document, shown));
        const QString pdf = home_path(QStringLiteral("long.pdf")), lines_pdf = home_path(QStringLiteral("lines.pdf"));
        ASSERT_TRUE(render_template_pdf(shown, pdf));
        // The same pages with every text invisible: the row lines alone, where the print draws them.
        TemplateTable lines = shown;
        // Drawing all text in a colour with zero alpha leaves only the lines on the page.
        lines.set_text_colour(1, 1, 0x00000000u, lines.row_count(), lines.column_count());
        ASSERT_TRUE(render_template_pdf(lines, lines_pdf));
        const std::optional<QString> text = pdf_text(pdf);
        const std::optional<QList<PdfWord>> words = pdf_word_boxes(pdf);
        if (!text || !words)
            GTEST_SKIP() << "poppler-utils not installed: PDF not read back";
        for (int k = 1; k <= c.pieces; ++k)
            EXPECT_TRUE(text->contains(value.mid((k - 1) * 10, 10))) << "piece " << k << " missing in:\n"
                                                                      << text->toStdString();
        QHash<int, QImage> pages;
        int checked = 0;
        for (const PdfWord& w : *words) {
            // Short words and words not taken from the value, such as captions, are skipped.
            if (w.text.size() < 3 || !value.contains(w.text))
                continue;
            if (!pages.contains(w.page)) {
                const std::optional<QImage> image = pdf_page_image(lines_pdf, w.page, kDpi);
                if (!image)
                    GTEST_SKIP() << "pdftoppm not installed: page not drawn";
                pages.insert(w.page, *image);
            }
            const QImage& image = pages[w.page];
            // pdftotext boxes are in points, 72 to the inch, so at 150 dpi a coordinate of 72
            // becomes 150 pixels. The box shrinks by one pixel so that anti-aliased edges do not
            // count.
            const QRect box = QRectF(w.box.topLeft() * kDpi / 72.0, w.box.bottomRight() * kDpi / 72.0)
                                  .toAlignedRect()
                                  .adjusted(1, 1, -1, -1);
            int ink = 0;
            // The box is clamped to the page image, so a word at the page edge does not read
            // outside it.
            for (int y = std::max(0, box.top()); y <= std::min(image.height() - 1, box.bottom()); ++y)
                for (int x = std::max(0, box.left()); x <= std::min(image.width() - 1, box.right()); ++x)
                    ink += qGray(image.pixel(x, y)) < 128;
            EXPECT_EQ(ink, 0) << "a row line runs under \"" << w.text.toStdString() << "\"";
            ++checked;
        }
        EXPECT_GT(checked, 0);
    }
    EXPECT_TRUE(prompts->shown.empty()) << prompts->last_text().toStdString();
}

// A cell whose value no page can hold even at the smallest size is said
// before the print is shown: its row, its column and how the value begins.
TEST_F(PrintTest, a_value_no_page_can_hold_is_named_before_the_preview)
{
    TemplateTable t;
    t.resize(2, 2);
    // Columns 100 and 400 wide are far too narrow to hold the value below on one page.
    t.set_column_widths(1, 100);
    t.set_text(2, 2, QStringLiteral("%客户姓名_500%"));
    t.set_column_widths(2, 400);
    add_template(QStringLiteral("101"), t, QStringLiteral("0"), QString());
    // Ninety-nine ten-character pieces and 501 eleven-character pieces make 6501 characters.
    const QString value = numbered_pieces(600);
    exec(QStringLiteral("update wxsj set KHXM=? where ID=300"), {value});
    ASSERT_TRUE(print_document(g_database, QStringLiteral("101"), QStringLiteral("300"), shown));
    ASSERT_EQ(prompts->shown.size(), 1u);
    // The message names row 2, column 2 after a CRLF and shows the first 20 characters followed by
    // an ellipsis; the preview still follows.
    EXPECT_EQ(prompts->last_text(),
              QStringLiteral("以下内容一页纸放不下，打印出来会被截断：\r\n第2行第2列：") + value.left(20) + QStringLiteral("…"));
    EXPECT_EQ(previews, 1);

    // A value a page holds is printed whole without a word.
    prompts->shown.clear();
    // Thirty pieces make 300 characters, which is expected to fit with no prompt.
    exec(QStringLiteral("update wxsj set KHXM=? where ID=300"), {numbered_pieces(30)});
    ASSERT_TRUE(print_document(g_database, QStringLiteral("101"), QStringLiteral("300"), shown));
    EXPECT_TRUE(prompts->shown.empty()) << prompts->last_text().toStdString();
}

}  // namespace
