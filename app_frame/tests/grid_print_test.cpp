#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "support/test_support.h"

#include <QRegularExpression>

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
    const Case cases[] = {{5, 200, 1, 1, false}, {150, 200, 3, 4, false}, {5, 1400, 1, 1, true}};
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

}  // namespace
