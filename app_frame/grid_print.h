#pragma once
// Printing a list grid as it is shown: the visible columns with their captions
// and the data rows, the captions repeated on every page, margins and a page
// footer. Every list window's 打印 shows this preview.

#include <functional>

#include <QString>

class DataGrid;
class QPrinter;
class QWidget;

// Draws the grid on the printer. Columns keep their proportions and shrink
// together when they are wider than the page; the page turns to landscape when
// that keeps them wider. A title, when given, heads the first page. False when
// the printer cannot be painted on.
bool render_grid(const DataGrid& grid, QPrinter& printer, const QString& title = QString());
// Writes the grid as a PDF file.
bool render_grid_pdf(const DataGrid& grid, const QString& path, const QString& title = QString());

// The print preview "打印预览" of the grid, modal; the operator prints or closes
// from there.
void show_grid_print_preview(DataGrid* grid, const QString& title = QString(), QWidget* owner = nullptr);

// Replaces what show_grid_print_preview does (tests); an empty function restores
// the preview.
using GridPreviewHandler = std::function<void(DataGrid* grid, const QString& title)>;
void set_grid_preview_handler(GridPreviewHandler handler);
