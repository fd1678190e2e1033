#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/operator_guard.h"
#include "app_frame/rights.h"
#include "formats/pdf_text.h"
#include "formats/zip_archive.h"
#include "storage/codec.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

namespace {

// A list grid: row number, a name, a hidden ID column; rows data rows.
void fill_grid(DataGrid& grid, int rows, int name_width)
{
    set_up_grid(&grid, 22, 1, {60, name_width, 0}, {QStringLiteral("No"), QStringLiteral("单位名称"), QStringLiteral("ID")});
    for (int r = 1; r <= rows; ++r) {
        const int row = grid.append_row();
        grid.set_row_texts(row, {QString::number(r), QStringLiteral("客户%1").arg(r), QString::number(1000 + r)});
    }
}

struct PdfPages {
    int count = 0;
    bool landscape = false;
};

PdfPages pdf_pages(const QByteArray& pdf)
{
    PdfPages pages;
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
    static const QRegularExpression box(QStringLiteral("/MediaBox\\s*\\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)"));
    const QString text = QString::fromLatin1(pdf);
    pages.count = static_cast<int>(text.count(page));
    const QRegularExpressionMatch m = box.match(text);
    pages.landscape = m.hasMatch() && m.captured(1).toDouble() > m.captured(2).toDouble();
    return pages;
}

// A list of characters: one column 字符 wide enough for a row of the code
// table, beside the hidden ID.
void set_up_character_grid(DataGrid& grid)
{
    set_up_grid(&grid, 22, 1, {600, 0}, {QStringLiteral("字符"), QStringLiteral("ID")});
}

// The text of a printed list of characters without its title, the caption
// each page repeats and the page footers.
QString printed_characters(QString text, const QString& title)
{
    text.remove(QRegularExpression(QStringLiteral("第\\d+页/共\\d+页")));
    text.remove(title);
    text.remove(QStringLiteral("字符"));
    return text;
}

class GridPrintTest : public KorvelTest {};

TEST_F(GridPrintTest, a_long_list_prints_on_several_pages_and_a_wide_one_turns_landscape)
{
    struct Case {
        int rows;
        int name_width;
        int min_pages;
        int max_pages;
        bool landscape;
    };
    const Case cases[] = {{0, 200, 1, 1, false}, {5, 200, 1, 1, false}, {150, 200, 3, 4, false}, {5, 1400, 1, 1, true}};
    for (const Case& c : cases) {
        DataGrid grid;
        fill_grid(grid, c.rows, c.name_width);
        const QString path = home_path(QStringLiteral("list.pdf"));
        ASSERT_TRUE(render_grid_pdf(grid, path, QStringLiteral("企业往来对象")));
        const PdfPages pages = pdf_pages(read_file(path));
        EXPECT_GE(pages.count, c.min_pages) << c.rows;
        EXPECT_LE(pages.count, c.max_pages) << c.rows;
        EXPECT_EQ(pages.landscape, c.landscape) << c.name_width;
    }
}

// The printed list's PDF text is the grid's text, character for character: the
// ideographs that CJK fonts share with radicals, and digits after Latin letters.
TEST_F(GridPrintTest, pdf_text_reads_back_as_the_grid_text)
{
    DataGrid grid;
    set_up_grid(&grid, 22, 1, {140, 300, 0}, {QStringLiteral("日期"), QStringLiteral("金额"), QStringLiteral("ID")});
    grid.set_row_texts(grid.append_row(), {QStringLiteral("大手人"), QStringLiteral("风扇电机门KFR-35GW型号P0005"),
                                           QStringLiteral("7")});
    const QString path = home_path(QStringLiteral("list.pdf"));
    ASSERT_TRUE(render_grid_pdf(grid, path, QStringLiteral("日金报表")));
    const std::optional<QString> text = pdf_text(path);
    if (!text)
        GTEST_SKIP() << "poppler-utils not installed: PDF not read back";
    EXPECT_EQ(*text, QStringLiteral("日金报表日期金额大手人风扇电机门KFR-35GW型号P0005第1页/共1页"));
}

// Every character of GB2312 printed in a list reads back from the PDF as the
// character printed, row by row of the code table: CJK fonts draw some of them
// with glyphs they share with other characters (胶 with 㬵 U+3B35, 日 with the
// radical ⽇).
TEST_F(GridPrintTest, the_whole_gb2312_set_reads_back_from_the_pdf_exactly)
{
    DataGrid grid;
    set_up_character_grid(grid);
    QString expected;
    int hanzi = 0;
    for (int lead = 0xA1; lead <= 0xF7; ++lead) {
        QString row;
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const char bytes[] = {char(lead), char(trail)};
            const QString c = from_gbk(bytes, 2);
            const char16_t u = c.size() == 1 ? c.at(0).unicode() : 0;
            // Cells GB2312 leaves empty: private use, or nothing at all.
            if (u == 0 || (u >= 0xE000 && u <= 0xF8FF) || c.at(0).isSpace())
                continue;
            if (lead >= 0xB0)
                ++hanzi;
            row += c;
        }
        if (row.isEmpty())
            continue;
        grid.set_row_texts(grid.append_row(), {row, QString::number(lead)});
        expected += row;
    }
    ASSERT_GE(hanzi, 6763);
    const QString path = home_path(QStringLiteral("gb2312.pdf"));
    ASSERT_TRUE(render_grid_pdf(grid, path, QStringLiteral("GB2312")));
    const std::optional<QString> text = pdf_text(path);
    if (!text)
        GTEST_SKIP() << "poppler-utils not installed: PDF not read back";
    const QString body = printed_characters(*text, QStringLiteral("GB2312"));
    ASSERT_EQ(body.size(), expected.size());
    QStringList wrong;
    for (qsizetype i = 0; i < body.size(); ++i)
        if (body[i] != expected[i])
            wrong << QStringLiteral("%1→%2(U+%3)").arg(expected[i]).arg(body[i]).arg(body[i].unicode(), 4, 16);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " wrong: " << wrong.join(' ').left(2000).toStdString();
}

// 4 000 characters of GBK's extension printed in code order read back whole:
// Qt's text map states fewer entries in a block than it holds, and a reader
// drops the text of the rest unless the block is counted again. A glyph two
// characters share reads back as the one the print drew (壿, not 墫).
TEST_F(GridPrintTest, four_thousand_characters_in_code_order_read_back_whole)
{
    QString printed;
    for (int lead = 0x81; lead <= 0xA0 && printed.size() < 4000; ++lead)
        for (int trail = 0x40; trail <= 0xFE && printed.size() < 4000; ++trail) {
            const char bytes[] = {char(lead), char(trail)};
            const QString c = from_gbk(bytes, 2);
            if (trail != 0x7F && c.size() == 1 && c.at(0).unicode() >= 0x4E00)
                printed += c;
        }
    ASSERT_EQ(printed.size(), 4000);
    DataGrid grid;
    set_up_character_grid(grid);
    for (qsizetype i = 0; i < printed.size(); i += 40)
        grid.set_row_texts(grid.append_row(), {printed.mid(i, 40), QString::number(i)});
    const QString path = home_path(QStringLiteral("gbk.pdf"));
    ASSERT_TRUE(render_grid_pdf(grid, path, QStringLiteral("GBK")));
    const QByteArray pdf = read_file(path);
    const QRegularExpression counted(QStringLiteral("(\\d+) beginbfrange\\n((?:<[^\\n]*\\n)*)endbfrange"));
    for (auto m = counted.globalMatch(QString::fromLatin1(pdf)); m.hasNext();) {
        const QRegularExpressionMatch block = m.next();
        EXPECT_EQ(block.captured(1).toInt(), block.captured(2).count(QLatin1Char('\n')));
        EXPECT_LE(block.captured(1).toInt(), 100);
    }
    const std::optional<QString> text = pdf_text(path);
    if (!text)
        GTEST_SKIP() << "poppler-utils not installed: PDF not read back";
    const QString body = printed_characters(*text, QStringLiteral("GBK"));
    ASSERT_EQ(body.size(), printed.size());

    for (const QString& shared : {QStringLiteral("壿"), QStringLiteral("墫")}) {
        DataGrid one;
        set_up_grid(&one, 22, 1, {200, 0}, {QStringLiteral("名称"), QStringLiteral("ID")});
        one.set_row_texts(one.append_row(), {shared, QStringLiteral("1")});
        ASSERT_TRUE(render_grid_pdf(one, path, QStringLiteral("配件")));
        EXPECT_EQ(pdf_text(path).value_or(QString()), QStringLiteral("配件名称") + shared + QStringLiteral("第1页/共1页"));
    }
}

// A one-page PDF whose font's text map holds the given blocks and whose page
// draws glyphs 1, 2 and 3, with a true cross-reference table.
QByteArray pdf_with_text_map(const QByteArray& blocks)
{
    const QByteArray content = "BT /F1 12 Tf 10 50 Td <000100020003> Tj ET";
    const QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CMapName /T def\n"
                           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
                           + blocks + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type0 /BaseFont /T /Encoding /Identity-H /DescendantFonts [6 0 R] "
        "/ToUnicode 7 0 R >>",
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /T /CIDSystemInfo << /Registry (Adobe) "
        "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R >>",
        "<< /Length " + QByteArray::number(map.size()) + " >>\nstream\n" + map + "endstream",
        "<< /Type /FontDescriptor /FontName /T /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 1000 "
        "/Descent 0 /CapHeight 1000 /StemV 80 >>"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype at : offsets)
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Qt at times writes stray bytes of its memory after a block's count line; the
// entry behind them on that line is still read, and the stray bytes go.
TEST_F(GridPrintTest, stray_bytes_in_the_text_map_lose_no_character)
{
    const QString path = home_path(QStringLiteral("stray.pdf"));
    const QByteArray stray("\0\xA9\x13V\n\x90n", 7);
    write_file(path, pdf_with_text_map("1 beginbfrange\n<0001> <0001> <65E5>\nendbfrange\n2 beginbfrange\n" + stray
                                       + "<0002> <0002> <671F>\n<0003> <0003> [<91D1> ]\nendbfrange\n"));
    const std::optional<QString> before = pdf_text(path);
    if (!before)
        GTEST_SKIP() << "poppler-utils not installed: PDF not read back";
    EXPECT_NE(*before, QStringLiteral("日期金"));  // a reader loses what follows the stray bytes
    ASSERT_TRUE(restore_pdf_ideographs(path, {}));
    EXPECT_EQ(pdf_text(path).value_or(QString()), QStringLiteral("日期金"));
    EXPECT_FALSE(read_file(path).contains(stray));
}

// A list's print states the search it was built with: boxes changed after it
// do not reach the condition line; the next search does.
TEST_F(GridPrintTest, a_list_prints_the_condition_its_search_kept)
{
    DataGrid grid;
    fill_grid(grid, 3, 200);
    QString box = QStringLiteral("2026-03");
    EXPECT_EQ(kept_list_condition(&grid), QString());
    set_list_condition(&grid, [&box] { return print_condition({{QStringLiteral("月份"), box}}); });
    EXPECT_EQ(kept_list_condition(&grid), QString());  // never searched
    keep_list_condition(&grid);
    box = QStringLiteral("2026-04");
    EXPECT_EQ(kept_list_condition(&grid), QStringLiteral("月份：2026-03"));
    keep_list_condition(&grid);
    EXPECT_EQ(kept_list_condition(&grid), QStringLiteral("月份：2026-04"));
    keep_list_condition(&grid, QStringLiteral("分类：品牌"));
    EXPECT_EQ(kept_list_condition(&grid), QStringLiteral("分类：品牌"));
}

// A list printed from its preview to a PDF file on a full disk: one box that
// names the file and the room needed, no file left and an earlier print of
// that name whole; with room again the print is there and whole.
TEST_F(GridPrintTest, a_list_printed_to_a_file_on_a_full_disk_says_so_and_leaves_no_file)
{
    DataGrid grid;
    fill_grid(grid, 40, 200);
    const QString path = home_path(QStringLiteral("prints/客户.pdf"));
    const QString earlier = home_path(QStringLiteral("prints/earlier.pdf"));
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("prints"))));
    write_file(earlier, QByteArrayLiteral("%PDF-1.4 earlier print"));
    const auto print_from_preview = [&](const QString& to) {
        bool printed = false;
        QTimer::singleShot(0, [&] { printed = print_shown_preview_to_pdf(to); });
        show_grid_print_preview(&grid, {QStringLiteral("往来单位"), QStringLiteral("类别：客户")});
        EXPECT_TRUE(printed);
    };

    set_disk_free_bytes_for_tests(4096);
    for (const QString& to : {path, earlier}) {
        prompts->shown.clear();
        print_from_preview(to);
        ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join('|').toStdString();
        EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("打印失败！磁盘空间不足：") + QDir::toNativeSeparators(to)))
            << prompts->last_text().toStdString();
    }
    set_disk_free_bytes_for_tests(-1);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(read_file(earlier), QByteArrayLiteral("%PDF-1.4 earlier print"));
    EXPECT_EQ(QDir(home_path(QStringLiteral("prints"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("earlier.pdf")});

    // A folder that is not there: the folder and the file, nothing made.
    prompts->shown.clear();
    const QString nowhere = home_path(QStringLiteral("gone/list.pdf"));
    print_from_preview(nowhere);
    ASSERT_EQ(prompts->texts().size(), 1);
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("打印失败！文件夹不存在：")));
    EXPECT_TRUE(prompts->last_text().contains(QDir::toNativeSeparators(nowhere)));
    EXPECT_FALSE(QFileInfo::exists(home_path(QStringLiteral("gone"))));

    prompts->shown.clear();
    print_from_preview(path);
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(pdf_pages(read_file(path)).count, 2);
    EXPECT_TRUE(read_file(path).trimmed().endsWith("%%EOF"));
    if (const std::optional<QString> text = pdf_text(path))
        EXPECT_TRUE(text->contains(QStringLiteral("客户40"))) << text->toStdString();
}

// A PDF file is an export: for a logged-in operator it is written only inside
// the file gate, which a preview's print opens; a road that forgot the gate
// writes nothing and says why.
TEST_F(GridPrintTest, a_pdf_is_written_for_a_logged_in_operator_only_through_the_file_gate)
{
    DataGrid grid;
    fill_grid(grid, 3, 200);
    log_in_new_operator(QStringLiteral("张三"), full_rights_text());
    const QString path = home_path(QStringLiteral("客户.pdf"));
    QString fault;
    EXPECT_FALSE(render_grid_pdf(grid, path, QStringLiteral("往来单位"), &fault));
    EXPECT_EQ(fault, QStringLiteral("当前操作员已不能导出数据。"));
    EXPECT_FALSE(QFileInfo::exists(path));
    {
        const FileGate gate;
        ASSERT_TRUE(gate.passed());
        EXPECT_TRUE(render_grid_pdf(grid, path, QStringLiteral("往来单位"), &fault)) << fault.toStdString();
    }
    EXPECT_TRUE(read_file(path).trimmed().endsWith("%%EOF"));
    stop_operator_guard();
}

// The repair list as an operator sets it up: 处理, 18 shown columns and the
// hidden ID; 30 orders with long addresses and fault texts.
void fill_repair_list(DataGrid& grid, int rows)
{
    const QStringList captions = {
        QStringLiteral("处理"), QStringLiteral("单号"), QStringLiteral("状态"), QStringLiteral("接机日期"),
        QStringLiteral("客户名称"), QStringLiteral("固定电话"), QStringLiteral("移动电话"), QStringLiteral("联系地址"),
        QStringLiteral("品牌"), QStringLiteral("类别"), QStringLiteral("型号"), QStringLiteral("机号"),
        QStringLiteral("保修"), QStringLiteral("故障现象"), QStringLiteral("维修员"), QStringLiteral("完工日期"),
        QStringLiteral("合计金额"), QStringLiteral("审核"), QStringLiteral("ID")};
    set_up_grid(&grid, 22, 1, {100, 120, 60, 110, 90, 100, 100, 160, 70, 70, 90, 100, 50, 150, 70, 110, 70, 40, 0},
                captions);
    for (int r = 1; r <= rows; ++r)
        grid.set_row_texts(grid.append_row(),
                           {QStringLiteral("%1/%2小时").arg(r).arg(r * 24), QStringLiteral("WX2026120%1").arg(r, 3, 10, QLatin1Char('0')),
                            QStringLiteral("已完工"), QStringLiteral("2026-12-%1 09:30").arg(r % 28 + 1, 2, 10, QLatin1Char('0')),
                            QStringLiteral("欧阳客户%1").arg(r), QStringLiteral("021-5888%1").arg(r, 4, 10, QLatin1Char('0')),
                            QStringLiteral("1391234%1").arg(r, 4, 10, QLatin1Char('0')),
                            QStringLiteral("上海市浦东新区张江高科技园区碧波路%1弄%1号").arg(r),
                            QStringLiteral("海尔"), QStringLiteral("空调"), QStringLiteral("KFR-35GW/%1").arg(r),
                            QStringLiteral("SN8800%1").arg(r, 6, 10, QLatin1Char('0')), QStringLiteral("保内"),
                            QStringLiteral("开机后不制冷，外机风扇不转，遥控器无反应"), QStringLiteral("赵师傅"),
                            QStringLiteral("2026-12-%1 17:45").arg(r % 28 + 1, 2, 10, QLatin1Char('0')),
                            QStringLiteral("%1.50").arg(1000 + r * 5), QStringLiteral("是"), QString::number(r)});
}

// No value of a wide list is cut: every order number, phone and amount of 30
// rows x 18 columns is on paper whole, and nothing is elided.
TEST_F(GridPrintTest, a_wide_repair_list_prints_every_value_whole)
{
    DataGrid grid;
    fill_repair_list(grid, 30);
    const QString path = home_path(QStringLiteral("repairs.pdf"));
    ASSERT_TRUE(render_grid_pdf(grid, path, QStringLiteral("维修单管理")));
    if (const QByteArray keep = qgetenv("KORVEL_KEEP_PRINT_DIR"); !keep.isEmpty())
        QFile::copy(path, QDir(QString::fromLocal8Bit(keep)).filePath(QStringLiteral("repair-list.pdf")));
    const std::optional<QStringList> words = pdf_words(path);
    const std::optional<QString> text = pdf_text(path);
    if (!words || !text)
        GTEST_SKIP() << "poppler-utils not installed: PDF not read back";
    EXPECT_FALSE(text->contains(QChar(0x2026))) << text->toStdString();
    EXPECT_FALSE(text->contains(QStringLiteral("...")));
    for (int r = 1; r <= 30; ++r)
        for (const int c : {1, 5, 6, 11, 16}) {
            const QString value = grid.cell_text(r, c);
            EXPECT_TRUE(words->contains(value)) << "row " << r << ": " << value.toStdString();
        }
    // Wrapped or not, the long texts are all there.
    for (int r = 1; r <= 30; ++r)
        EXPECT_TRUE(text->contains(grid.cell_text(r, 7))) << grid.cell_text(r, 7).toStdString();
}

// When even the smallest legible size leaves the list wider than the page, the
// remaining columns go on following pages, each repeating the row number and
// the first text column.
TEST_F(GridPrintTest, columns_beyond_the_page_continue_with_the_row_number_and_first_text_column)
{
    DataGrid grid;
    QList<int> widths;
    QStringList captions{QStringLiteral("No"), QStringLiteral("配件名称")};
    for (int c = 0; c < 26; ++c)
        captions << QStringLiteral("仓库%1数量").arg(QChar(u'A' + c));
    captions << QStringLiteral("ID");
    for (int c = 0; c < captions.size() - 1; ++c)
        widths << 70;
    widths << 0;
    set_up_grid(&grid, 22, 1, widths, captions);
    for (int r = 1; r <= 3; ++r) {
        QStringList row{QString::number(r), QStringLiteral("压缩机%1").arg(r)};
        for (int c = 0; c < 26; ++c)
            row << QString::number(1000 * r + c);
        row << QString::number(r);
        grid.set_row_texts(grid.append_row(), row);
    }
    const QString path = home_path(QStringLiteral("wide.pdf"));
    ASSERT_TRUE(render_grid_pdf(grid, path, QStringLiteral("库存分布")));
    if (const QByteArray keep = qgetenv("KORVEL_KEEP_PRINT_DIR"); !keep.isEmpty())
        QFile::copy(path, QDir(QString::fromLocal8Bit(keep)).filePath(QStringLiteral("wide-list.pdf")));
    const PdfPages pages = pdf_pages(read_file(path));
    EXPECT_GE(pages.count, 2);
    EXPECT_TRUE(pages.landscape);
    const std::optional<QStringList> words = pdf_words(path);
    if (!words)
        GTEST_SKIP() << "poppler-utils not installed: PDF not read back";
    EXPECT_EQ(words->count(QStringLiteral("压缩机2")), pages.count);
    EXPECT_EQ(words->count(QStringLiteral("配件名称")), pages.count);
    for (int c = 0; c < 26; ++c)
        EXPECT_TRUE(words->contains(QString::number(3000 + c))) << c;
}

// A narrow list widens its columns to the paper: its grid ends at the right
// margin, not where the window's widths end.
TEST_F(GridPrintTest, a_narrow_list_widens_to_the_paper)
{
    DataGrid grid;
    fill_grid(grid, 3, 80);
    grid.set_cell_text(2, 1, QStringLiteral("压缩机电容器总成（格力KFR-35GW专用，含安装支架）"));
    const QString path = home_path(QStringLiteral("narrow.pdf"));
    ASSERT_TRUE(render_grid_pdf(grid, path));
    const std::optional<QImage> page = pdf_page_image(path, 1, 50);
    const std::optional<QStringList> words = pdf_words(path);
    if (!page || !words)
        GTEST_SKIP() << "poppler-utils not installed: PDF not read back";
    EXPECT_TRUE(words->contains(grid.cell_text(2, 1)));
    int right = 0;
    for (int y = 0; y < page->height() / 2; ++y)
        for (int x = 0; x < page->width(); ++x)
            if (qGray(page->pixel(x, y)) < 160)
                right = std::max(right, x);
    // 12 mm margins on an A4 page 210 mm wide.
    EXPECT_NEAR(right * 25.4 / 50, 210 - 12, 2.0);
}

// The lines the window shows around its grid are printed around it.
TEST_F(GridPrintTest, condition_and_total_lines_frame_the_grid)
{
    DataGrid grid;
    fill_grid(grid, 60, 200);
    const QString path = home_path(QStringLiteral("framed.pdf"));
    ASSERT_TRUE(render_grid_pdf(grid, path,
                                {QStringLiteral("库存流水帐"), QStringLiteral("日期：2026-12-01 至 2026-12-12  仓库：总仓"),
                                 QStringLiteral("合计：1005.50")}));
    if (const QByteArray keep = qgetenv("KORVEL_KEEP_PRINT_DIR"); !keep.isEmpty())
        QFile::copy(path, QDir(QString::fromLocal8Bit(keep)).filePath(QStringLiteral("framed-list.pdf")));
    const std::optional<QString> text = pdf_text(path);
    if (!text)
        GTEST_SKIP() << "poppler-utils not installed: PDF not read back";
    const qsizetype condition = text->indexOf(QStringLiteral("日期：2026-12-01至2026-12-12仓库：总仓"));
    const qsizetype total = text->indexOf(QStringLiteral("合计：1005.50"));
    EXPECT_GT(condition, 0);
    EXPECT_GT(total, text->indexOf(QStringLiteral("客户60")));
    EXPECT_LT(condition, text->indexOf(QStringLiteral("客户1")));
}

}  // namespace

namespace {

// The words of every page of a PDF file with the top and bottom of each
// (pdftotext -bbox, in points); nullopt when pdftotext is missing.
struct PlacedWord {
    QString text;
    double top, bottom;
};
std::optional<QList<QList<PlacedWord>>> pdf_placed_words(const QString& path)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                        QStringLiteral("-")});
    if (!p.waitForFinished(120000))
        return std::nullopt;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<QList<PlacedWord>> pages;
    static const QRegularExpression tag(QStringLiteral(
        "<page |<word xMin=\"[0-9.]+\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto m = tag.globalMatch(html); m.hasNext();) {
        const QRegularExpressionMatch w = m.next();
        if (w.captured(0).startsWith(QStringLiteral("<page")))
            pages.append(QList<PlacedWord>());
        else if (!pages.isEmpty())
            pages.last().append({w.captured(3), w.captured(1).toDouble(), w.captured(2).toDouble()});
    }
    return pages;
}

} // namespace

// A row taller than a page (a 故障现象 of 4 761 characters in 90 notes) goes
// on over the following pages: every character is printed, and nothing is
// drawn where the page footer stands.
TEST_F(GridPrintTest, a_row_taller_than_a_page_goes_on_over_the_next_pages_under_no_footer)
{
    QString notes;
    for (int i = 1; notes.size() < 4761; ++i)
        notes += QStringLiteral("第%1条：压缩机启动后有异响，更换启动电容并紧固接线，试机正常后交客户确认签字。").arg(i);
    notes.truncate(4761);
    ASSERT_GE(notes.count(QStringLiteral("条：")), 90);
    DataGrid grid;
    set_up_grid(&grid, 22, 1, {60, 120, 500, 0},
                {QStringLiteral("No"), QStringLiteral("工单号"), QStringLiteral("故障现象"), QStringLiteral("ID")});
    grid.set_row_texts(grid.append_row(), {QStringLiteral("1"), QStringLiteral("WX-0001"), QStringLiteral("不制冷"),
                                           QStringLiteral("1")});
    grid.set_row_texts(grid.append_row(), {QStringLiteral("2"), QStringLiteral("WX-0002"), notes, QStringLiteral("2")});
    grid.set_row_texts(grid.append_row(), {QStringLiteral("3"), QStringLiteral("WX-0003"), QStringLiteral("漏水"),
                                           QStringLiteral("3")});
    const QString path = home_path(QStringLiteral("tall.pdf"));
    ASSERT_TRUE(render_grid_pdf(grid, path, QStringLiteral("维修检测")));
    const std::optional<QString> text = pdf_text(path);
    if (!text)
        GTEST_SKIP() << "poppler-utils not installed: PDF not read back";
    QString body = *text;
    body.remove(QRegularExpression(QStringLiteral("第\\d+页/共\\d+页")));
    body.remove(QStringLiteral("维修检测"));
    body.remove(QStringLiteral("No工单号故障现象"));
    EXPECT_EQ(body, QStringLiteral("1WX-0001不制冷2WX-0002") + notes + QStringLiteral("3WX-0003漏水"));

    const auto pages = pdf_placed_words(path);
    ASSERT_TRUE(pages.has_value());
    ASSERT_GE(pages->size(), 2);
    for (int i = 0; i < pages->size(); ++i) {
        const QList<PlacedWord>& words = (*pages)[i];
        // The footer is the page's lowest line, 第 n 页 / 共 m 页.
        double footer_top = 0;
        for (const PlacedWord& w : words)
            footer_top = std::max(footer_top, w.top);
        int under = 0;
        for (const PlacedWord& w : words)
            if (w.top < footer_top - 1 && w.bottom > footer_top)
                ++under;
        EXPECT_EQ(under, 0) << "page " << i + 1;
        QStringList footer;
        for (const PlacedWord& w : words)
            if (w.top >= footer_top - 1)
                footer << w.text;
        EXPECT_EQ(footer.join(QString()), QStringLiteral("第%1页/共%2页").arg(i + 1).arg(pages->size()))
            << "page " << i + 1;
    }
}

// A character that a font the system falls back on draws (an ideograph of
// Extension A, an emoji) prints, and so do those that draw nothing of their
// own (a variation selector, a zero-width space, a soft hyphen); one that no
// font draws is said before the preview, each once.
TEST_F(GridPrintTest, characters_no_font_draws_are_said_before_the_preview)
{
    int previews = 0;
    set_grid_preview_handler([&](DataGrid*, const GridPrintHeading&) { ++previews; });
    const QString nowhere = QString::fromUcs4(U"\U0010FFFD");
    struct Case {
        QString text;
        QString missing;  // empty: no message
    };
    const QList<Case> cases = {{QStringLiteral("压缩机㐀😀\uFE0F€\u200B\u00AD"), QString()},
                               {QStringLiteral("配件") + nowhere + QStringLiteral("甲") + nowhere, nowhere}};
    for (const Case& c : cases) {
        prompts->shown.clear();
        DataGrid grid;
        set_up_grid(&grid, 22, 1, {200, 0}, {QStringLiteral("名称"), QStringLiteral("ID")});
        grid.set_row_texts(grid.append_row(), {c.text, QStringLiteral("1")});
        show_grid_print_preview(&grid, QStringLiteral("配件"));
        if (c.missing.isEmpty())
            EXPECT_TRUE(prompts->shown.empty()) << prompts->texts().join('|').toStdString();
        else
            EXPECT_EQ(prompts->texts(),
                      QStringList{QStringLiteral("以下字符没有可用的字体，打印出来是空框：") + c.missing});
    }
    EXPECT_EQ(previews, 2);
    set_grid_preview_handler({});
}
