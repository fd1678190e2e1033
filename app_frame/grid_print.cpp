#include "app_frame/grid_print.h"

#include "app_frame/data_grid.h"
#include "app_frame/pdf_text.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace {

GridPreviewHandler& preview_handler()
{
    static GridPreviewHandler handler;
    return handler;
}

const QString kFontFamily = QStringLiteral("Noto Sans CJK SC");
constexpr double kScreenDpi = 96.0;

struct PrintColumn {
    int column;
    double width;  // screen pixels
    bool number;
};

QList<PrintColumn> printed_columns(const DataGrid& grid)
{
    QList<PrintColumn> columns;
    for (int c = 0; c < grid.columnCount(); ++c)
        if (grid.column_width(c) > 0 && !grid.isColumnHidden(c))
            columns.append({c, double(grid.column_width(c)), grid.column_kind(c) == ColumnKind::Number});
    return columns;
}

double total_width(const QList<PrintColumn>& columns)
{
    double total = 0;
    for (const PrintColumn& c : columns)
        total += c.width;
    return total;
}

// Margins of 12 mm, 15 at the bottom for the footer; landscape when the columns
// are wider than a portrait page.
void apply_grid_page_layout(const DataGrid& grid, QPrinter& printer)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(12, 12, 12, 15), QPageLayout::Millimeter);
    printer.setPageOrientation(QPageLayout::Portrait);
    const double portrait_mm = printer.pageLayout().paintRect(QPageLayout::Millimeter).width();
    const double columns_mm = total_width(printed_columns(grid)) * 25.4 / kScreenDpi;
    if (columns_mm > portrait_mm)
        printer.setPageOrientation(QPageLayout::Landscape);
}

}  // namespace

bool render_grid(const DataGrid& grid, QPrinter& printer, const QString& title)
{
    QPainter p;
    if (!p.begin(&printer))
        return false;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double dpi = printer.resolution();
    const QList<PrintColumn> columns = printed_columns(grid);
    const double natural = total_width(columns) * dpi / kScreenDpi;
    const double scale = natural > page.width() && natural > 0 ? page.width() / natural : 1.0;
    const auto column_width = [&](const PrintColumn& c) { return c.width * dpi / kScreenDpi * scale; };

    QFont body(kFontFamily);
    body.setPointSizeF(9);
    // Unshaped glyphs keep digits after Latin letters searchable and copyable in
    // a PDF; the ideographs' names are restored once the print is written.
    body.setStyleStrategy(QFont::PreferNoShaping);
    QFont bold = body;
    bold.setBold(true);
    QFont heading = body;
    heading.setPointSizeF(13);
    heading.setBold(true);
    // Fonts in points follow the printer's resolution once set on its painter.
    p.setFont(body);
    const double row_height = QFontMetricsF(body, &printer).height() * 1.35;
    const double footer_height = row_height;
    const double title_height = title.isEmpty() ? 0 : QFontMetricsF(heading, &printer).height() * 1.8;
    const double pad = dpi * 1.5 / 25.4;  // 1.5 mm inside each cell

    const int data_rows = std::max(0, grid.rowCount() - 1);
    const auto rows_fitting = [&](double top) {
        return std::max(1, int(std::floor((page.height() - footer_height - top - row_height) / row_height)));
    };
    int page_count = 1;
    for (int shown = rows_fitting(title_height); shown < data_rows; shown += rows_fitting(0))
        ++page_count;

    QPen line(QColor(96, 96, 96));
    line.setWidthF(std::max(1.0, dpi / 300.0));
    const auto draw_row = [&](int row, double y, bool header) {
        double x = 0;
        for (const PrintColumn& c : columns) {
            const QRectF cell(x, y, column_width(c), row_height);
            if (header) {
                p.fillRect(cell, QColor(225, 225, 225));
            } else {
                const QColor background = grid.cell_background(row, c.column);
                if (background.isValid() && background != Qt::white)
                    p.fillRect(cell, background);
            }
            p.setPen(Qt::black);
            p.setFont(header ? bold : body);
            const QRectF text_rect = cell.adjusted(pad, 0, -pad, 0);
            const QString text =
                QFontMetricsF(p.font(), &printer)
                    .elidedText(grid.cell_text(row, c.column), Qt::ElideRight, std::max(0.0, text_rect.width()));
            const Qt::Alignment align = !header && c.number ? Qt::AlignRight : Qt::AlignLeft;
            p.drawText(text_rect, int(align | Qt::AlignVCenter), text);
            p.setPen(line);
            p.drawRect(cell);
            x += cell.width();
        }
    };

    int row = 1;
    for (int page_number = 1; page_number <= page_count; ++page_number) {
        if (page_number > 1 && !printer.newPage())
            break;
        double y = 0;
        if (page_number == 1 && !title.isEmpty()) {
            p.setFont(heading);
            p.setPen(Qt::black);
            p.drawText(QRectF(0, 0, page.width(), title_height), int(Qt::AlignHCenter | Qt::AlignVCenter), title);
            y = title_height;
        }
        draw_row(0, y, true);
        y += row_height;
        for (int n = rows_fitting(page_number == 1 ? title_height : 0); n > 0 && row <= data_rows; --n, ++row) {
            draw_row(row, y, false);
            y += row_height;
        }
        p.setFont(body);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, page.height() - footer_height, page.width(), footer_height),
                   int(Qt::AlignHCenter | Qt::AlignBottom),
                   QStringLiteral("第 %1 页 / 共 %2 页").arg(page_number).arg(page_count));
    }
    return end_printing(p, printer, {body, bold, heading});
}

bool render_grid_pdf(const DataGrid& grid, const QString& path, const QString& title)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    apply_grid_page_layout(grid, printer);
    return render_grid(grid, printer, title);
}

void show_grid_print_preview(DataGrid* grid, const QString& title, QWidget* owner)
{
    if (!grid)
        return;
    if (preview_handler()) {
        preview_handler()(grid, title);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    apply_grid_page_layout(*grid, printer);
    QPrintPreviewDialog dialog(&printer, owner);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested,
                     [grid, &title](QPrinter* target) { render_grid(*grid, *target, title); });
    dialog.resize(1000, 760);
    dialog.exec();
}

void set_grid_preview_handler(GridPreviewHandler handler)
{
    preview_handler() = std::move(handler);
}
