#include "documents/template_render.h"

#include "documents/template_table.h"

#include "app_frame/grid_print.h"
#include "app_frame/operator_guard.h"
#include "app_frame/prompt.h"
#include "formats/pdf_text.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <memory>
#include <optional>
#include <utility>

namespace {

PrintPreviewHandler g_preview_handler;

// The preview shown of a table, and what its print asks.
struct ShownPreview {
    QPointer<QPrintPreviewDialog> dialog;
    std::shared_ptr<const PreviewPrint> print;
};

QHash<const TemplateTable*, ShownPreview>& shown_previews()
{
    static QHash<const TemplateTable*, ShownPreview> previews;
    return previews;
}

// Layout units (0.1 mm) to device pixels.
double to_pixels(double tenths_mm, const QPrinter& printer)
{
    return tenths_mm * printer.resolution() / 254.0;
}

Qt::Alignment cell_alignment(int code)
{
    switch (code) {
    case kAlignCentre:
    case kAlignPicture: return Qt::AlignHCenter | Qt::AlignVCenter;
    case kAlignRight: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

constexpr double kSmallestPoints = 4.0;

// The font of a cell's text at the template's size.
QFont cell_font(const TemplateCell& cell)
{
    QFont font(cell.font_face);
    // Shaping draws digits that follow Latin letters ("KFR-35GW") with
    // alternate glyphs that no character code names, so the PDF text layer
    // would lose them; the ideographs' names are restored after the print.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setBold(cell.font_style & 1);
    font.setItalic(cell.font_style & 2);
    font.setUnderline(cell.font_style & 4);
    font.setPointSizeF(std::max(cell.font_size, 1) / 10.0);
    return font;
}

// The room a cell's text has inside its rectangle: 1 mm clear of the cell's
// side lines, 0.3 mm of the row lines.
constexpr double kSidePad = 10, kRowPad = 3;  // 0.1 mm
QRectF text_area(const QRectF& rect, const QPrinter& printer)
{
    const double pad = to_pixels(kSidePad, printer), row_pad = to_pixels(kRowPad, printer);
    return rect.adjusted(pad, row_pad, -pad, -row_pad);
}

// How a cell's text wraps in a width: at its words, or anywhere when a word
// of it is wider than the cell at the smallest size.
int wrap_flags(const TemplateCell& cell, double width, const QPrinter& printer)
{
    const int align = int(cell_alignment(cell.alignment));
    QFont font = cell_font(cell);
    font.setPointSizeF(kSmallestPoints);
    const QRectF needed = QFontMetricsF(font, &printer)
                              .boundingRect(QRectF(0, 0, width, 1e9), align | Qt::TextWordWrap, cell.text);
    return align | (needed.width() <= width + 0.5 ? Qt::TextWordWrap : Qt::TextWrapAnywhere);
}

// The height a cell needs for its text wrapped at the smallest size, clear of
// the row lines above and below (text_area).
double text_height(const TemplateCell& cell, double width, int flags, const QPrinter& printer)
{
    QFont font = cell_font(cell);
    font.setPointSizeF(kSmallestPoints);
    return QFontMetricsF(font, &printer).boundingRect(QRectF(0, 0, width, 1e9), flags, cell.text).height()
        + 2 * to_pixels(kRowPad, printer);
}

// The template's size for the cell's text, or a smaller one (in half points,
// down to 4 pt) at which the wrapped text fits inside the cell, so that a long
// part name never runs over the row lines. A text that does not fit even at
// 4 pt has had its row grown (print_rows).
void fit_font_to_cell(QFont& font, double points, const QString& text, const QRectF& rect, int flags,
                      const QPrinter& printer)
{
    for (;;) {
        font.setPointSizeF(points);
        if (points <= kSmallestPoints)
            return;
        const QRectF needed = QFontMetricsF(font, &printer).boundingRect(rect, flags, text);
        if (needed.width() <= rect.width() + 0.5 && needed.height() <= rect.height() + 0.5)
            return;
        points = std::max(kSmallestPoints, points - 0.5);
    }
}

// Draws one cell; the font of its text joins fonts when it is new there.
void draw_cell(QPainter& p, const TemplateCell& cell, const QRectF& rect, const QPrinter& printer, QList<QFont>& fonts)
{
    const QColor background = QColor::fromRgba(cell.background);
    if (background.alpha() > 0)
        p.fillRect(rect, background);
    if (cell.kind == CellKind::Picture) {
        QImage image;
        if (image.loadFromData(cell.picture))
            p.drawImage(rect, image);
    } else if (!cell.text.isEmpty()) {
        QFont font = cell_font(cell);
        const QRectF text_rect = text_area(rect, printer);
        const int flags = wrap_flags(cell, text_rect.width(), printer);
        fit_font_to_cell(font, font.pointSizeF(), cell.text, text_rect, flags, printer);
        p.setFont(font);
        if (!fonts.contains(font))
            fonts.append(font);
        p.setPen(QColor::fromRgba(cell.text_colour));
        // Whatever still does not fit (a row that a page cannot hold, said
        // before the print was shown) stays inside its cell.
        p.save();
        p.setClipRect(rect);
        p.drawText(text_rect, flags, cell.text);
        p.restore();
    }
    QPen pen(Qt::black);
    pen.setWidthF(std::max(1.0, to_pixels(2, printer)));
    p.setPen(pen);
    if (cell.borders & BorderLeft) p.drawLine(rect.topLeft(), rect.bottomLeft());
    if (cell.borders & BorderTop) p.drawLine(rect.topLeft(), rect.topRight());
    if (cell.borders & BorderRight) p.drawLine(rect.topRight(), rect.bottomRight());
    if (cell.borders & BorderBottom) p.drawLine(rect.bottomLeft(), rect.bottomRight());
}

// The column edges of the table on the printer, from x[1] = 0.
QVector<double> column_edges(const TemplateTable& table, const QPrinter& printer)
{
    QVector<double> x(table.column_count() + 2, 0.0);
    for (int c = 1; c <= table.column_count(); ++c)
        x[c + 1] = x[c] + to_pixels(table.column_width(c), printer);
    return x;
}

// The printed height of every row (index 1 to row count), in device pixels:
// the template's height, grown where a text does not fit its cell at the
// smallest size (a cell over several rows grows its last one), so that no
// stored value is cut, as a tall row of a list print grows. A row no page can
// hold keeps a page's height: its cells whose text still does not fit go into
// cut (row, column, text).
struct CutCell {
    int row, column;
    QString text;
};
QVector<double> print_rows(const TemplateTable& table, const QPrinter& printer, QList<CutCell>* cut = nullptr)
{
    const QVector<double> x = column_edges(table, printer);
    const double page_height = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    QVector<double> heights(table.row_count() + 2, 0.0);
    for (int r = 1; r <= table.row_count(); ++r)
        heights[r] = to_pixels(table.row_height(r), printer);
    // The height a text cell drawn from (r, c) lacks in the rows as they
    // stand, and the last row of the cell; nothing for a cell that draws no text.
    const auto shortfall = [&](int r, int c) -> std::optional<std::pair<double, int>> {
        const MergedRange* m = table.merged_range_at(r, c);
        if (m && (m->row != r || m->column != c))
            return std::nullopt;
        const TemplateCell cell = table.cell(r, c);
        if (cell.kind != CellKind::Text || cell.text.isEmpty())
            return std::nullopt;
        const int last = m ? std::min(r + m->rows - 1, table.row_count()) : r;
        const int right = m ? std::min(c + m->columns, table.column_count() + 1) : c + 1;
        double height = 0;
        for (int k = r; k <= last; ++k)
            height += heights[k];
        const double width = text_area(QRectF(x[c], 0, x[right] - x[c], height), printer).width();
        return std::pair{text_height(cell, width, wrap_flags(cell, width, printer), printer) - height, last};
    };
    for (int r = 1; r <= table.row_count(); ++r) {
        for (int c = 1; c <= table.column_count(); ++c)
            if (const auto lack = shortfall(r, c); lack && lack->first > 0.5)
                heights[lack->second] += lack->first;
        heights[r] = std::min(heights[r], page_height);
    }
    // What a page could not hold, measured in the rows as printed.
    for (int r = 1; cut && r <= table.row_count(); ++r)
        for (int c = 1; c <= table.column_count(); ++c)
            if (const auto lack = shortfall(r, c); lack && lack->first > 0.5)
                cut->append({r, c, table.cell(r, c).text});
    return heights;
}

}  // namespace

void apply_page_settings(const TemplateTable& table, QPrinter& printer)
{
    const TemplatePageSettings page = table.page_settings();
    printer.setPageSize(QPageSize(page_size_of_paper(page.paper)));
    printer.setPageOrientation(page.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(page.margin_left / 10.0, page.margin_top / 10.0, page.margin_right / 10.0,
                                     page.margin_bottom / 10.0),
                           QPageLayout::Millimeter);
}

bool render_template(const TemplateTable& table, QPrinter& printer, QString* fault)
{
    apply_page_settings(table, printer);
    QPainter p;
    if (!begin_printing(p, printer, fault))
        return false;
    const double page_height = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    const QVector<double> x = column_edges(table, printer);
    const QVector<double> heights = print_rows(table, printer);

    QList<QFont> fonts;
    int first = 1;
    while (first <= table.row_count()) {
        // The rows of this page: at least one, then as many as fit.
        int last = first;
        double used = heights[first];
        while (last < table.row_count() && used + heights[last + 1] <= page_height)
            used += heights[++last];
        QHash<int, double> top;
        double y = 0;
        for (int r = first; r <= last + 1; ++r) {
            top[r] = y;
            y += heights[r];
        }
        auto row_top = [&](int r) {
            if (r <= last + 1) return top.value(std::max(r, first));
            return top.value(last + 1);
        };
        for (int r = first; r <= last; ++r)
            for (int c = 1; c <= table.column_count(); ++c) {
                const MergedRange* m = table.merged_range_at(r, c);
                QRectF rect;
                if (m) {
                    // Drawn from its top-left cell, or from the page's first row when it began on an earlier page.
                    if (m->column != c || (m->row != r && r != first))
                        continue;
                    const int end_row = std::min(m->row + m->rows, last + 1);
                    rect = QRectF(QPointF(x[c], row_top(r)), QPointF(x[c + m->columns], row_top(end_row)));
                    draw_cell(p, table.cell(m->row, m->column), rect, printer, fonts);
                } else {
                    rect = QRectF(QPointF(x[c], row_top(r)), QPointF(x[c + 1], row_top(r + 1)));
                    draw_cell(p, table.cell(r, c), rect, printer, fonts);
                }
            }
        first = last + 1;
        if (first <= table.row_count() && !printer.newPage())
            break;
    }
    // What the pages hold, for the names of the glyphs in the PDF's text layer.
    QString printed;
    for (int r = 1; r <= table.row_count(); ++r)
        for (int c = 1; c <= table.column_count(); ++c)
            if (table.cell(r, c).kind != CellKind::Picture)
                printed += table.cell(r, c).text;
    return end_printing(p, printer, fonts, printed, fault);
}

bool render_template_pdf(const TemplateTable& table, const QString& path, QString* fault)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return render_template(table, printer, fault);
}

void set_print_preview_handler(PrintPreviewHandler handler)
{
    g_preview_handler = std::move(handler);
}

void show_print_preview(TemplateTable& table, QWidget* owner, std::function<bool()> document_check)
{
    if (!may_print_now(owner))
        return;
    // A character no installed font draws is said before the print is shown.
    QHash<QString, QString> texts;  // by font face
    for (int r = 1; r <= table.row_count(); ++r)
        for (int c = 1; c <= table.column_count(); ++c) {
            const TemplateCell cell = table.cell(r, c);
            if (cell.kind == CellKind::Text)
                texts[cell.font_face] += cell.text;
        }
    QList<char32_t> characters;
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        for (const char32_t ch : characters_without_font(it.value(), QFont(it.key())).toUcs4())
            if (!characters.contains(ch))
                characters.append(ch);
    const QString missing = QString::fromUcs4(characters.constData(), characters.size());
    if (!missing.isEmpty())
        show_message(characters_without_font_message(missing), QString(), PromptIcon::None, owner);
    // So is a value whose cell a page cannot hold whole: which value, in which cell.
    QPrinter measure(QPrinter::HighResolution);
    measure.setOutputFormat(QPrinter::PdfFormat);
    apply_page_settings(table, measure);
    QList<CutCell> cut;
    print_rows(table, measure, &cut);
    if (!cut.isEmpty()) {
        QStringList cells;
        for (const CutCell& c : std::as_const(cut))
            cells << QStringLiteral("第%1行第%2列：%3").arg(c.row).arg(c.column)
                         .arg(c.text.size() > 20 ? c.text.left(20) + QStringLiteral("…") : c.text);
        show_message(QStringLiteral("以下内容一页纸放不下，打印出来会被截断：\r\n") + cells.join(QStringLiteral("\r\n")),
                     QString(), PromptIcon::Warning, owner);
    }
    if (g_preview_handler) {
        g_preview_handler(table);
        return;
    }
    ShownPreview& shown = shown_previews()[&table];
    // The preview prints what it shows now, asking what this print asked.
    shown.print = std::make_shared<const PreviewPrint>(owner, std::move(document_check));
    QPointer<QPrintPreviewDialog>& dialog = shown.dialog;
    if (!dialog) {
        // A preview asked for from a modal document window belongs to it;
        // otherwise that window's modality would keep the preview from input.
        if (!owner)
            owner = QApplication::activeModalWidget();
        auto* printer = new QPrinter(QPrinter::HighResolution);
        dialog = new QPrintPreviewDialog(printer, owner);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(QStringLiteral("打印预览"));
        QObject::connect(dialog, &QObject::destroyed, [printer] { delete printer; });
        QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, [&table, dialog = dialog.data()](QPrinter* target) {
            // Held while it draws: showing the table again meanwhile replaces it.
            const std::shared_ptr<const PreviewPrint> print = shown_previews().value(&table).print;
            draw_preview_request(dialog, *target, *print, [&table](QPrinter& on, QString* fault) {
                return render_template(table, on, fault);
            });
        });
        dialog->setModal(false);
        dialog->showMaximized();
    } else {
        // Rebuilds the pages from the table's new content.
        const auto widgets = dialog->findChildren<QPrintPreviewWidget*>();
        for (QPrintPreviewWidget* w : widgets)
            w->updatePreview();
        dialog->showMaximized();
    }
    dialog->raise();
    dialog->activateWindow();
}
