#pragma once
// Drawing a TemplateTable on a printer, and the print preview of a table.

#include <functional>

#include <QString>

class QPrinter;
class QWidget;
class TemplateTable;

// Sets the printer's paper, orientation and margins from the table's page settings.
void apply_page_settings(const TemplateTable& table, QPrinter& printer);
// Draws the whole table on the printer (page settings applied first): rows go
// on a page while they fit, the next row starts a new page; merged cells are
// drawn once, over their whole range. A text too long for its cell is drawn
// smaller, down to 4 pt; one that does not fit even then grows its row (the
// last row of a merged cell) until it does: no stored value is cut. Only a row
// taller than a page keeps a page's height (show_print_preview says so). False when the printer cannot be painted
// on, or when a PDF file could not be written: fault then names the file and
// the cause, and no empty or half file is left (begin_printing).
bool render_template(const TemplateTable& table, QPrinter& printer, QString* fault = nullptr);
// Writes the table as a PDF file.
bool render_template_pdf(const TemplateTable& table, const QString& path, QString* fault = nullptr);

// The print preview "打印预览" of the table: maximised, not modal. Before it
// is shown, a character no installed font draws is said, and so is each value
// a page cannot hold whole (its row and column and its first characters). One preview
// per table; showing it again brings the open one to the front with the table's
// new content. A print that could not be written says so in one box. A table that lives in a window passes that window as owner, so
// the preview closes with it and never draws a table that is gone.
// The preview's print is an act of its own (draw_preview_request): it asks
// again, as stored at that moment, what the print that showed it asked: the
// operator, the rights that command was granted, the owner's page right and,
// for a stored document, document_check (may_print_stored_document). Refused,
// nothing is printed and the preview closes.
void show_print_preview(TemplateTable& table, QWidget* owner = nullptr, std::function<bool()> document_check = {});

// Replaces what show_print_preview does (tests); an empty function restores the window.
using PrintPreviewHandler = std::function<void(TemplateTable&)>;
void set_print_preview_handler(PrintPreviewHandler handler);
