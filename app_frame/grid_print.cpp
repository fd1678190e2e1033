#include "app_frame/grid_print.h"

#include "app_frame/data_grid.h"
#include "app_frame/operator_guard.h"
#include "app_frame/prompt.h"
#include "formats/pdf_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetricsF>
#include <QHash>
#include <QLineEdit>
#include <QPageLayout>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

GridPreviewHandler& preview_handler()
{
    static GridPreviewHandler handler;
    return handler;
}

const QString kFontFamily = QStringLiteral("Noto Sans CJK SC");

// Rides on the grid: how its window makes the condition line, and the line its
// last search was built with.
class ListCondition : public QObject {
public:
    explicit ListCondition(QObject* grid) : QObject(grid) { setObjectName(name()); }
    static QString name() { return QStringLiteral("list_condition"); }
    std::function<QString()> make;
    QString kept;
};

ListCondition* list_condition(const DataGrid* grid)
{
    return grid ? grid->findChild<ListCondition*>(ListCondition::name(), Qt::FindDirectChildrenOnly) : nullptr;
}

constexpr double kScreenDpi = 96.0;
constexpr double kBodyPoints = 9.0;
constexpr double kSmallestPoints = 7.0;  // the smallest size a list prints legibly at
constexpr double kCellPadMm = 1.2;       // clear of the cell lines on either side
// A free text wider than this share of the line wraps inside its cell.
constexpr double kWidestTextShare = 0.4;

struct PrintColumn {
    int column = -1;      // the grid's column; -1 the print's own row numbers
    double natural = 0;   // the width the window gives it, device pixels
    double text = 0;      // its widest text at the body size, device pixels
    bool right = false;   // numbers and money: right-aligned, never wrapped
    double width = 0;     // the printed width
    bool empty = false;   // no row holds a value: as wide as its caption, never widened
};

// One line of a cell: line breaks of a stored text print as blanks.
QString cell_line(const DataGrid& grid, int row, int column)
{
    if (column < 0)
        return row == 0 ? QStringLiteral("No") : QString::number(row);
    QString text = grid.cell_text(row, column);
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

bool is_printed(const DataGrid& grid, int c)
{
    return grid.column_width(c) > 0 && !grid.isColumnHidden(c);
}

// Number columns, columns that sort as numbers and columns of amounts
// ("1005.50", "-60.00") print right-aligned.
bool is_number_column(const DataGrid& grid, int c)
{
    if (grid.column_kind(c) == ColumnKind::Number || grid.column_type(c) == 2)
        return true;
    static const QRegularExpression amount(QStringLiteral("^-?[0-9,]*\\.[0-9]+$"));
    bool any = false;
    for (int r = 1; r < grid.rowCount(); ++r) {
        const QString t = grid.cell_text(r, c).trimmed();
        if (t.isEmpty())
            continue;
        if (!amount.match(t).hasMatch())
            return false;
        any = true;
    }
    return any;
}

double widest_text(const DataGrid& grid, int column, const QFontMetricsF& body, const QFontMetricsF& bold)
{
    double widest = bold.horizontalAdvance(cell_line(grid, 0, column));
    for (int r = 1; r < grid.rowCount(); ++r)
        widest = std::max(widest, body.horizontalAdvance(cell_line(grid, r, column)));
    return widest;
}

bool is_empty_column(const DataGrid& grid, int c)
{
    for (int r = 1; r < grid.rowCount(); ++r)
        if (!grid.cell_text(r, c).trimmed().isEmpty())
            return false;
    return true;
}

// Spreads the free width of a line over its columns: first up to the widths
// the window gives them, then in proportion. Empty columns keep the width of
// their caption.
void widen_to(QList<PrintColumn*>& all, double line_width)
{
    double used = 0, surplus = 0;
    QList<PrintColumn*> columns;
    for (PrintColumn* c : all) {
        used += c->width;
        if (c->empty)
            continue;
        columns.append(c);
        surplus += std::max(0.0, c->natural - c->width);
    }
    if (columns.isEmpty())
        return;
    double free = line_width - used;
    if (free <= 0)
        return;
    if (surplus > 0) {
        const double share = std::min(1.0, free / surplus);
        for (PrintColumn* c : columns) {
            const double add = std::max(0.0, c->natural - c->width) * share;
            c->width += add;
            free -= add;
        }
    }
    if (free <= 0.5)
        return;
    double total = 0;
    for (const PrintColumn* c : columns)
        total += c->width;
    for (PrintColumn* c : columns)
        c->width += total > 0 ? free * c->width / total : free / columns.size();
}

QFont body_font(double points)
{
    QFont body(kFontFamily);
    // Unshaped glyphs keep digits after Latin letters searchable and copyable in
    // a PDF; the ideographs' names are restored once the print is written.
    body.setStyleStrategy(QFont::PreferNoShaping);
    body.setPointSizeF(points);
    return body;
}

QFont bold_font(QFont font)
{
    font.setBold(true);
    return font;
}

// The printed columns, measured in the printer's pixels at the body size.
QList<PrintColumn> measured_columns(const DataGrid& grid, const QPrinter& printer)
{
    const QFontMetricsF body(body_font(kBodyPoints), &printer);
    const QFontMetricsF bold(bold_font(body_font(kBodyPoints)), &printer);
    QList<PrintColumn> columns;
    for (int c = 0; c < grid.columnCount(); ++c)
        if (is_printed(grid, c))
            columns.append({c, grid.column_width(c) * printer.resolution() / kScreenDpi, widest_text(grid, c, body, bold),
                            is_number_column(grid, c), 0, is_empty_column(grid, c)});
    return columns;
}

// Margins of 12 mm, 15 at the bottom for the footer; landscape when the
// window's columns or the values at the body size are wider than a portrait page.
void apply_grid_page_layout(const DataGrid& grid, QPrinter& printer)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(12, 12, 12, 15), QPageLayout::Millimeter);
    printer.setPageOrientation(QPageLayout::Portrait);
    const double portrait = printer.pageLayout().paintRectPixels(printer.resolution()).width();
    double window = 0, values = 0;
    const double pad = printer.resolution() * kCellPadMm / 25.4;
    for (const PrintColumn& c : measured_columns(grid, printer)) {
        window += c.empty ? c.text + 2 * pad : c.natural;
        values += c.text + 2 * pad;
    }
    if (std::max(window, values) > portrait)
        printer.setPageOrientation(QPageLayout::Landscape);
}

}  // namespace

QString print_condition(const QList<std::pair<QString, QString>>& parts)
{
    QStringList set;
    for (const auto& [caption, value] : parts)
        if (!value.trimmed().isEmpty())
            set << (caption.isEmpty() ? value.trimmed() : caption + QStringLiteral("：") + value.trimmed());
    return set.join(QStringLiteral("  "));
}

void set_list_condition(DataGrid* grid, std::function<QString()> condition)
{
    if (!grid)
        return;
    ListCondition* c = list_condition(grid);
    if (!c)
        c = new ListCondition(grid);
    c->make = std::move(condition);
}

void keep_list_condition(DataGrid* grid)
{
    if (ListCondition* c = list_condition(grid))
        c->kept = c->make ? c->make() : QString();
}

void keep_list_condition(DataGrid* grid, const QString& condition)
{
    if (!grid)
        return;
    ListCondition* c = list_condition(grid);
    if (!c)
        c = new ListCondition(grid);
    c->kept = condition;
}

QString kept_list_condition(const DataGrid* grid)
{
    const ListCondition* c = list_condition(grid);
    return c ? c->kept : QString();
}

QString print_value(const QWidget* box)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(box))
        return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(box))
        return combo->currentText();
    if (const auto* date = qobject_cast<const QDateEdit*>(box))
        return date->date().toString(QStringLiteral("yyyy-MM-dd"));
    if (const auto* check = qobject_cast<const QCheckBox*>(box))
        return check->isChecked() ? check->text() : QString();
    return {};
}

QString print_period(const QString& from, const QString& to)
{
    return from + QStringLiteral(" 至 ") + to;
}

bool render_grid(const DataGrid& grid, QPrinter& printer, const GridPrintHeading& heading, QString* fault)
{
    QPainter p;
    if (!begin_printing(p, printer, fault))
        return false;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const double dpi = printer.resolution();
    const double pad = dpi * kCellPadMm / 25.4;
    const double widest_text_cell = page.width() * kWidestTextShare;

    QFont body = body_font(kBodyPoints);
    QFont bold = bold_font(body);

    // Every column is as wide as its widest value; free texts wider than a share
    // of the line wrap instead.
    QList<PrintColumn> columns = measured_columns(grid, printer);
    const auto needed = [&](const PrintColumn& c, double scale) {
        // 2 % spare for the rounding of smaller glyphs.
        const double w = c.text * scale * 1.02 + 2 * pad;
        return c.right ? w : std::min(w, widest_text_cell);
    };
    const auto needed_total = [&](const QList<PrintColumn>& cs, double scale) {
        double total = 0;
        for (const PrintColumn& c : cs)
            total += needed(c, scale);
        return total;
    };
    // The font shrinks with the columns, down to the smallest legible size.
    double scale = 1.0;
    const double smallest = kSmallestPoints / kBodyPoints;
    if (needed_total(columns, 1.0) > page.width()) {
        double low = smallest, high = 1.0;
        if (needed_total(columns, low) <= page.width()) {
            for (int i = 0; i < 24; ++i) {
                const double mid = (low + high) / 2;
                (needed_total(columns, mid) <= page.width() ? low : high) = mid;
            }
        }
        scale = low;
    }
    body.setPointSizeF(kBodyPoints * scale);
    bold.setPointSizeF(kBodyPoints * scale);
    QFont title_font = body;
    title_font.setPointSizeF(13);
    title_font.setBold(true);
    QFont line_font = body;
    line_font.setPointSizeF(kBodyPoints);
    const QFontMetricsF body_metrics(body, &printer), bold_metrics(bold, &printer);
    for (PrintColumn& c : columns) {
        c.text = widest_text(grid, c.column, body_metrics, bold_metrics);
        c.width = needed(c, 1.0);
    }

    // Column bands: all columns when they fit the line; otherwise each band
    // repeats the row number and the first text column ahead of the columns it
    // goes on with.
    QList<QList<PrintColumn>> bands;
    double band_total = 0;
    for (const PrintColumn& c : columns)
        band_total += c.width;
    if (band_total <= page.width() + 0.5 || columns.size() <= 1) {
        bands.append(columns);
    } else {
        static const QStringList row_number_captions = {QStringLiteral("No"), QStringLiteral("序号"),
                                                        QStringLiteral("序")};
        QList<PrintColumn> keys, rest = columns;
        if (row_number_captions.contains(grid.cell_text(0, rest.first().column).trimmed())) {
            keys.append(rest.takeFirst());
        } else {
            PrintColumn numbers{-1, 0, 0, true};
            numbers.text = bold_metrics.horizontalAdvance(QStringLiteral("No"));
            numbers.text = std::max(numbers.text, body_metrics.horizontalAdvance(QString::number(grid.rowCount())));
            numbers.width = numbers.text + 2 * pad;
            keys.append(numbers);
        }
        // The first text column after a row-marker column (the repair list's 处理).
        const bool marker = grid.cell_text(0, rest.first().column).trimmed() == QStringLiteral("处理");
        for (int i = marker ? 1 : 0; i < rest.size(); ++i)
            if (!rest[i].right) {
                keys.append(rest.takeAt(i));
                break;
            }
        double keys_width = 0;
        for (const PrintColumn& c : keys)
            keys_width += c.width;
        while (!rest.isEmpty()) {
            QList<PrintColumn> band = keys;
            double used = keys_width;
            do {
                used += rest.first().width;
                band.append(rest.takeFirst());
            } while (!rest.isEmpty() && used + rest.first().width <= page.width());
            bands.append(band);
        }
    }
    for (QList<PrintColumn>& band : bands) {
        QList<PrintColumn*> line;
        for (PrintColumn& c : band)
            line.append(&c);
        widen_to(line, page.width());
    }

    // Row heights: one line, or the lines a wrapped text takes in any band.
    QTextOption wrap_option;
    wrap_option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const auto text_height = [&](const QString& text, const QFont& font, double width) {
        QTextLayout layout(text, font, &printer);
        layout.setTextOption(wrap_option);
        layout.beginLayout();
        double height = 0;
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(width);
            height += l.height();
        }
        layout.endLayout();
        return height;
    };
    const double line_height = body_metrics.height();
    const double one_line_row = line_height * 1.35;
    const double vpad = one_line_row - line_height;
    const auto wraps = [&](const PrintColumn& c, const QString& text, const QFontMetricsF& m) {
        return !c.right && m.horizontalAdvance(text) > c.width - 2 * pad + 0.5;
    };
    // A grid without rows still prints its captions (row 0).
    const int rows = std::max(1, grid.rowCount());
    QList<double> row_heights(rows, one_line_row);
    for (int r = 0; r < rows; ++r)
        for (const QList<PrintColumn>& band : bands)
            for (const PrintColumn& c : band) {
                const QString text = cell_line(grid, r, c.column);
                const QFontMetricsF& m = r == 0 ? bold_metrics : body_metrics;
                if (wraps(c, text, m))
                    row_heights[r] = std::max(row_heights[r],
                                              text_height(text, r == 0 ? bold : body, c.width - 2 * pad) + vpad);
            }

    // The lines around the grid, in the line font, wrapped to the page.
    const QFontMetricsF line_metrics(line_font, &printer);
    const auto block_height = [&](const QString& text) {
        return text.isEmpty() ? 0.0
                              : line_metrics.boundingRect(QRectF(0, 0, page.width(), 1e9), int(Qt::TextWordWrap), text)
                                        .height()
                                    + line_metrics.height() * 0.4;
    };
    const double title_height =
        heading.title.isEmpty() ? 0 : QFontMetricsF(title_font, &printer).height() * 1.8;
    const double condition_height = block_height(heading.condition);
    const double total_height = block_height(heading.total);
    const double footer_height = line_metrics.height() * 1.35;
    const double bottom = page.height() - footer_height;

    // The lines of a cell as the print wraps them (one line when it does not
    // wrap): each line's text and height.
    struct CellLine {
        QString text;
        double height;
    };
    const auto cell_lines = [&](const PrintColumn& c, int row) {
        const QString text = cell_line(grid, row, c.column);
        QList<CellLine> lines;
        if (!wraps(c, text, body_metrics)) {
            lines.append({text, line_height});
            return lines;
        }
        QTextLayout layout(text, body, &printer);
        layout.setTextOption(wrap_option);
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(c.width - 2 * pad);
            lines.append({text.mid(l.textStart(), l.textLength()), l.height()});
        }
        layout.endLayout();
        return lines;
    };

    // A data row taller than a page is cut into slices at its lines: each
    // slice holds, of every cell in every band, the lines from the one the
    // slice before ended at, as many as the room it is given takes.
    struct Slice {
        double height = 0;
        QList<QList<std::pair<int, int>>> lines;  // per band, per column: lines [first, second)
    };
    QHash<int, QList<QList<QList<CellLine>>>> cut_lines;  // per cut row: per band, per column
    QHash<int, QList<Slice>> slices;
    // The next slice of the row into room; false when not a line fits (and
    // nothing is taken) unless forced, which takes a line of each cell.
    const auto take_slice = [&](int row, double room, bool force, bool& finished) {
        if (!cut_lines.contains(row)) {
            QList<QList<QList<CellLine>>> all;
            for (const QList<PrintColumn>& band : bands) {
                QList<QList<CellLine>> columns_lines;
                for (const PrintColumn& c : band)
                    columns_lines.append(cell_lines(c, row));
                all.append(columns_lines);
            }
            cut_lines.insert(row, all);
        }
        const QList<QList<QList<CellLine>>>& all = cut_lines[row];
        QList<Slice>& done = slices[row];
        Slice slice;
        double tallest = 0;
        bool any = false;
        finished = true;
        for (int b = 0; b < all.size(); ++b) {
            QList<std::pair<int, int>> ranges;
            for (int i = 0; i < all[b].size(); ++i) {
                const QList<CellLine>& lines = all[b][i];
                const int from = done.isEmpty() ? 0 : done.last().lines[b][i].second;
                int to = from;
                double used = 0;
                while (to < lines.size() && (used + lines[to].height + vpad <= room || (force && to == from))) {
                    used += lines[to].height;
                    ++to;
                }
                any = any || to > from;
                finished = finished && to == lines.size();
                tallest = std::max(tallest, used);
                ranges.append({from, to});
            }
            slice.lines.append(ranges);
        }
        if (!any && !finished)
            return false;
        slice.height = tallest + vpad;
        done.append(slice);
        return true;
    };

    // Row blocks: the rows (or a slice of a row) of one page of each band.
    struct Piece {
        int row;
        int slice;  // -1: the whole row
    };
    struct Block {
        QList<Piece> pieces;
        bool total;
    };
    QList<Block> blocks;
    const int data_rows = rows - 1;
    const double page_room = bottom - row_heights[0];  // a page without the title for rows
    {
        int row = 1;
        bool cutting = false;
        double top = title_height + condition_height;
        for (;;) {
            Block block{{}, false};
            double y = top + row_heights[0];
            while (row <= data_rows) {
                const double room = bottom - y;
                if (!cutting) {
                    if (row_heights[row] <= room) {
                        block.pieces.append({row, -1});
                        y += row_heights[row++];
                        continue;
                    }
                    // A row that fits a page goes whole onto the next one.
                    if (row_heights[row] <= page_room && !block.pieces.isEmpty())
                        break;
                    cutting = true;
                }
                bool finished = false;
                if (!take_slice(row, room, block.pieces.isEmpty() && top == 0, finished))
                    break;
                block.pieces.append({row, int(slices[row].size()) - 1});
                y += slices[row].last().height;
                if (!finished)
                    break;
                cutting = false;
                ++row;
            }
            const bool last = row > data_rows;
            if (last && y + total_height <= bottom) {
                block.total = true;
                blocks.append(block);
                break;
            }
            blocks.append(block);
            if (last) {
                blocks.append({{}, true});  // the total line alone
                break;
            }
            top = 0;
        }
    }
    const int page_count = int(blocks.size() * bands.size());

    QPen pen(QColor(96, 96, 96));
    pen.setWidthF(std::max(1.0, dpi / 300.0));
    QTextOption wrapped_left = wrap_option;
    wrapped_left.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const auto draw_row = [&](const QList<PrintColumn>& band, int row, double y) {
        double x = 0;
        const bool header = row == 0;
        for (const PrintColumn& c : band) {
            const QRectF cell(x, y, c.width, row_heights[row]);
            if (header) {
                p.fillRect(cell, QColor(225, 225, 225));
            } else if (c.column >= 0) {
                const QColor background = grid.cell_background(row, c.column);
                if (background.isValid() && background != Qt::white)
                    p.fillRect(cell, background);
            }
            p.setPen(Qt::black);
            p.setFont(header ? bold : body);
            const QRectF text_rect = cell.adjusted(pad, 0, -pad, 0);
            const QString text = cell_line(grid, row, c.column);
            if (wraps(c, text, header ? bold_metrics : body_metrics)) {
                p.drawText(text_rect, text, wrapped_left);
            } else {
                const Qt::Alignment align = !header && c.right ? Qt::AlignRight : Qt::AlignLeft;
                // Wide enough for the text: drawn whole, never elided.
                p.drawText(text_rect, int(align | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip), text);
            }
            p.setPen(pen);
            p.drawRect(cell);
            x += cell.width();
        }
    };
    // A slice of a cut row: each cell its lines of the slice, from the top.
    const auto draw_slice = [&](int band_index, const QList<PrintColumn>& band, int row, const Slice& slice,
                                double y) {
        double x = 0;
        for (int i = 0; i < band.size(); ++i) {
            const PrintColumn& c = band[i];
            const QRectF cell(x, y, c.width, slice.height);
            if (c.column >= 0) {
                const QColor background = grid.cell_background(row, c.column);
                if (background.isValid() && background != Qt::white)
                    p.fillRect(cell, background);
            }
            p.setPen(Qt::black);
            p.setFont(body);
            const QList<CellLine>& lines = cut_lines[row][band_index][i];
            const auto [from, to] = slice.lines[band_index][i];
            double line_top = y + vpad / 2;
            const Qt::Alignment align = c.right ? Qt::AlignRight : Qt::AlignLeft;
            for (int k = from; k < to; ++k) {
                p.drawText(QRectF(x + pad, line_top, c.width - 2 * pad, lines[k].height),
                           int(align | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip), lines[k].text);
                line_top += lines[k].height;
            }
            p.setPen(pen);
            p.drawRect(cell);
            x += cell.width();
        }
    };
    const auto draw_lines = [&](const QString& text, double y, Qt::Alignment align) {
        p.setFont(line_font);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, y, page.width(), block_height(text)), int(align | Qt::AlignVCenter | Qt::TextWordWrap),
                   text);
    };

    // What the pages hold, for the names of the glyphs in the PDF's text layer.
    QString printed = heading.title + heading.condition + heading.total + QStringLiteral("第页共/0123456789");
    for (const QList<PrintColumn>& band : bands)
        for (const PrintColumn& c : band)
            for (int row = 0; row < grid.rowCount(); ++row)
                printed += cell_line(grid, row, c.column);
    const QList<QFont> fonts{body, bold, title_font, line_font};

    int page_number = 0;
    for (int b = 0; b < blocks.size(); ++b)
        for (int band_index = 0; band_index < bands.size(); ++band_index) {
            const QList<PrintColumn>& band = bands[band_index];
            if (page_number++ > 0 && !printer.newPage())
                return end_printing(p, printer, fonts, printed, fault);
            double y = 0;
            if (b == 0) {
                if (!heading.title.isEmpty()) {
                    p.setFont(title_font);
                    p.setPen(Qt::black);
                    p.drawText(QRectF(0, 0, page.width(), title_height), int(Qt::AlignHCenter | Qt::AlignVCenter),
                               heading.title);
                    y = title_height;
                }
                if (!heading.condition.isEmpty()) {
                    draw_lines(heading.condition, y, Qt::AlignLeft);
                    y += condition_height;
                }
            }
            const Block& block = blocks[b];
            if (!block.pieces.isEmpty() || b == 0) {
                draw_row(band, 0, y);
                y += row_heights[0];
                for (const Piece& piece : block.pieces) {
                    if (piece.slice < 0) {
                        draw_row(band, piece.row, y);
                        y += row_heights[piece.row];
                    } else {
                        const Slice& slice = slices[piece.row][piece.slice];
                        draw_slice(band_index, band, piece.row, slice, y);
                        y += slice.height;
                    }
                }
            }
            if (block.total && !heading.total.isEmpty())
                draw_lines(heading.total, y, Qt::AlignRight);
            p.setFont(line_font);
            p.setPen(Qt::black);
            p.drawText(QRectF(0, bottom, page.width(), footer_height), int(Qt::AlignHCenter | Qt::AlignBottom),
                       QStringLiteral("第 %1 页 / 共 %2 页").arg(page_number).arg(page_count));
        }
    return end_printing(p, printer, fonts, printed, fault);
}

bool render_grid_pdf(const DataGrid& grid, const QString& path, const GridPrintHeading& heading, QString* fault)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    apply_grid_page_layout(grid, printer);
    return render_grid(grid, printer, heading, fault);
}

QString print_fault_message(const QString& fault)
{
    return QStringLiteral("打印失败！")
           + (fault.isEmpty() ? QStringLiteral("打印机无法打印，请检查打印机后再试。") : fault);
}

void show_grid_print_preview(DataGrid* grid, const GridPrintHeading& heading, QWidget* owner,
                             std::function<bool()> document_check)
{
    if (!grid || !may_print_now(grid))
        return;
    // A list whose window names no condition of its own prints the one its
    // search kept: every list print states the search it was built with.
    GridPrintHeading shown = heading;
    if (shown.condition.isEmpty())
        shown.condition = kept_list_condition(grid);
    // A character no installed font draws is said before the print is shown.
    QString printed = shown.title + shown.condition + shown.total;
    for (int c = 0; c < grid->columnCount(); ++c)
        if (is_printed(*grid, c))
            for (int row = 0; row < grid->rowCount(); ++row)
                printed += cell_line(*grid, row, c);
    if (const QString missing = characters_without_font(printed, body_font(kBodyPoints)); !missing.isEmpty())
        show_message(characters_without_font_message(missing), QString(), PromptIcon::None, owner);
    if (preview_handler()) {
        preview_handler()(grid, shown);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    apply_grid_page_layout(*grid, printer);
    QPrintPreviewDialog dialog(&printer, owner);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    const PreviewPrint print(grid, std::move(document_check));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, [grid, &shown, &dialog, &print](QPrinter* target) {
        draw_preview_request(&dialog, *target, print, [grid, &shown](QPrinter& on, QString* fault) {
            return render_grid(*grid, on, shown, fault);
        });
    });
    dialog.resize(1000, 760);
    dialog.exec();
}

PreviewPrint::PreviewPrint(QWidget* page, std::function<bool()> document_check)
    : command_(KeptCommand::current()), page_(page), document_check_(std::move(document_check))
{
}

bool PreviewPrint::allowed() const
{
    if (!command_.resume())
        return false;
    if (document_check_ && !document_check_())
        return false;
    return may_print_now(page_);
}

void draw_preview_request(QDialog* preview, QPrinter& printer, const PreviewPrint& print,
                          const std::function<bool(QPrinter&, QString*)>& draw)
{
    // The preview draws its own pages into pictures; anything else is a print.
    const bool on_screen = printer.paintEngine() && printer.paintEngine()->type() == QPaintEngine::Picture;
    std::optional<FileGate> gate;
    if (!on_screen && (!print.allowed() || (writes_pdf_file(printer) && !gate.emplace().passed()))) {
        preview->close();
        return;
    }
    QString fault;
    if (!draw(printer, &fault))
        show_message(print_fault_message(fault), QString(), PromptIcon::None, preview);
}

void set_grid_preview_handler(GridPreviewHandler handler)
{
    preview_handler() = std::move(handler);
}
