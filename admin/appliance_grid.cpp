#include "admin/appliance_grid.h"

#include "admin/appliance_records.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/database.h"
#include "app_frame/wait_cursor.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <optional>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

GridPrintHandler& print_handler()
{
    static GridPrintHandler handler;
    return handler;
}

// Draws the shown columns of the grid, header first, as many rows per page as fit.
void paint_grid(QTableWidget* grid, const QString& title, QPrinter* printer)
{
    QPainter p(printer);
    const QRectF page = printer->pageLayout().paintRectPixels(printer->resolution());
    const double scale = printer->resolution() / 96.0;
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSizeF(9);
    p.setFont(font);
    const double row_height = 22 * scale;
    QList<int> columns;
    QList<double> widths;
    double total = 0;
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (grid->isColumnHidden(c) || grid->columnWidth(c) <= 0)
            continue;
        columns << c;
        widths << grid->columnWidth(c) * scale;
        total += widths.back();
    }
    // Narrow the columns in proportion when the list is wider than the page.
    const double fit = total > page.width() ? page.width() / total : 1.0;
    auto* data_grid = qobject_cast<DataGrid*>(grid);
    auto text_of = [&](int row, int column) {
        if (data_grid)
            return data_grid->cell_text(row, column);
        const QTableWidgetItem* it = grid->item(row, column);
        return it ? it->text() : QString();
    };
    auto draw_row = [&](int row, double y, bool header) {
        double x = 0;
        for (int i = 0; i < columns.size(); ++i) {
            const QRectF cell(x, y, widths[i] * fit, row_height);
            if (header)
                p.fillRect(cell, QColor(230, 230, 230));
            p.drawRect(cell);
            p.drawText(cell.adjusted(3 * scale, 0, -2 * scale, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       text_of(row, columns[i]));
            x += widths[i] * fit;
        }
    };
    const double title_height = 30 * scale;
    double y = 0;
    auto start_page = [&] {
        QFont big = font;
        big.setPointSizeF(13);
        p.setFont(big);
        p.drawText(QRectF(0, 0, page.width(), title_height), Qt::AlignCenter, title);
        p.setFont(font);
        y = title_height;
        draw_row(0, y, true);
        y += row_height;
    };
    start_page();
    for (int r = 1; r < grid->rowCount(); ++r) {
        if (y + row_height > page.height()) {
            printer->newPage();
            start_page();
        }
        draw_row(r, y, false);
        y += row_height;
    }
}

} // namespace

void put_record_into_grid_row(const QString& table, DataGrid* grid, const QStringList& fields, const QString& id,
                              const QString& mode)
{
    const WaitCursor wait;
    RecordSet rs;
    if (!g_database.table_exists(table)
        || !rs.open(QStringLiteral("select * from ") + table + QStringLiteral(" where ID=?"), {id})) {
        show_db_error(table, QStringLiteral("数据查询出错啦！"));
        return;
    }
    if (!rs.next())
        return;
    if (mode == kModeNew) {
        grid->insertRow(1);
        grid->setCurrentCell(1, 1);
    }
    const int row = grid->currentRow();
    if (row < 1)
        return;
    std::optional<NameLookup> brands, categories;
    QStringList texts;
    for (const QString& field : fields) {
        const QString value = rs.text(field);
        if (field == QLatin1String("PPID")) {
            if (!brands)
                brands.emplace(QStringLiteral("dqpp"));
            texts << brands->name(value);
        } else if (field == QLatin1String("LBID")) {
            if (!categories)
                categories.emplace(QStringLiteral("dqlb"));
            texts << categories->name(value);
        } else if (field == QLatin1String("SH")) {
            texts << (value == QLatin1String("1") ? QStringLiteral("√") : QString());
        } else {
            texts << value;
        }
    }
    grid->set_row_texts(row, texts);
}

void preview_grid_print(QTableWidget* grid, const QString& title, QWidget* parent)
{
    if (print_handler()) {
        print_handler()(grid, title);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [grid, title](QPrinter* p) { paint_grid(grid, title, p); });
    dialog.exec();
}

void set_grid_print_handler(GridPrintHandler handler)
{
    print_handler() = std::move(handler);
}

QString combo_choice(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? kNoChoice : QString::number(combo->currentData().toLongLong());
}

void select_record_by_code(const QString& table, QComboBox* combo, const QString& code)
{
    combo->setCurrentIndex(-1);
    RecordSet rs;
    if (g_database.table_exists(table)
        && rs.open(QStringLiteral("select ID from ") + table + QStringLiteral(" where BH=?"), {code})
        && rs.rewind_and_count() == 1 && rs.next())
        combo->setCurrentIndex(combo->findData(static_cast<qint64>(text_to_number(rs.text(0)))));
}

void show_record_with_code(const QString& table, QComboBox* combo, QLineEdit* code_box, const QString& id)
{
    show_record_in_combo(table, combo, id);
    code_box->setText(read_field_by_key(table, QStringLiteral("BH"), id));
}

void show_code_of_choice(const QString& table, QComboBox* combo, QLineEdit* code_box)
{
    code_box->setText(read_field_by_key(table, QStringLiteral("BH"), combo_choice(combo)));
}

QList<QPushButton*> make_save_buttons(QDialog* editor, const std::function<bool()>& save_and_close,
                                      const std::function<bool()>& save_and_new)
{
    const QStringList captions = {QStringLiteral("保存"), QStringLiteral("保存新增"), QStringLiteral("取消")};
    QList<QPushButton*> buttons;
    for (const QString& caption : captions) {
        auto* b = new QPushButton(caption, editor);
        b->setObjectName(QStringLiteral("按钮_") + caption);
        b->setAutoDefault(false);
        buttons << b;
    }
    QObject::connect(buttons[0], &QPushButton::clicked, editor, [save_and_close] { save_and_close(); });
    QObject::connect(buttons[1], &QPushButton::clicked, editor, [save_and_new] { save_and_new(); });
    QObject::connect(buttons[2], &QPushButton::clicked, editor, &QDialog::reject);
    return buttons;
}
