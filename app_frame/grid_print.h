#pragma once
// Printing a list grid as it is shown: the window's title and condition line,
// the visible columns with their captions and the data rows, the window's
// total line, margins and a page footer. Every list window's 打印 shows this
// preview.

#include "app_frame/operator_guard.h"

#include <functional>
#include <utility>

#include <QList>
#include <QPointer>
#include <QString>

class DataGrid;
class QDialog;
class QPrinter;
class QWidget;

// What a list window shows around its grid, printed around it: the title heads
// the first page, the condition line (period, warehouse, state, search text as
// set) goes under it, the total line (共计, 合计, 总金额) follows the last row.
// Empty parts are left out. A title alone converts from and to a QString.
struct GridPrintHeading {
    GridPrintHeading() = default;
    GridPrintHeading(const QString& title, const QString& condition = QString(), const QString& total = QString())
        : title(title), condition(condition), total(total)
    {
    }
    operator const QString&() const { return title; }

    QString title;
    QString condition;
    QString total;
};

// A condition line: "caption：value" for every part whose value is set,
// separated by blanks ("日期：2026-12-01 至 2026-12-12  仓库：总仓").
QString print_condition(const QList<std::pair<QString, QString>>& parts);
// The value a filter box shows, for a condition line: a line edit's text, a
// combo box's current text, a date box's date (2026-12-01), a ticked check
// box's caption; empty for anything else.
QString print_value(const QWidget* box);
// A period as a condition shows it: "2026-12-01 至 2026-12-12".
QString print_period(const QString& from, const QString& to);

// A list's print states the condition its list was built with, not what the
// boxes show by the time 打印 is pressed. The window names once how its
// condition line is made of its boxes; its search keeps that line each time it
// builds the list (paging and sorting keep it too); its print takes the kept
// line (show_grid_print_preview takes it when the heading names no condition).
// A list never searched prints no condition.
void set_list_condition(DataGrid* grid, std::function<QString()> condition);
void keep_list_condition(DataGrid* grid);
// Keeps a line made at the search itself (a window whose line depends on which
// of its lists was built).
void keep_list_condition(DataGrid* grid, const QString& condition);
QString kept_list_condition(const DataGrid* grid);

// Draws the grid on the printer. No value is ever cut: the columns take the
// width of their longest value, and when that is wider than the page the font
// and the columns shrink together down to 7 pt; a list still wider goes on with
// its remaining columns on following pages, each repeating the row number and
// the first text column. A list narrower than the page widens its columns to
// the paper; a long text (a remark, an address) wraps inside its cell. Number
// and money columns are right-aligned. False when the printer cannot be painted
// on, or when a PDF file could not be written: fault then names the file and
// the cause, and no empty or half file is left (begin_printing).
bool render_grid(const DataGrid& grid, QPrinter& printer, const GridPrintHeading& heading = GridPrintHeading(),
                 QString* fault = nullptr);
// Writes the grid as a PDF file.
bool render_grid_pdf(const DataGrid& grid, const QString& path, const GridPrintHeading& heading = GridPrintHeading(),
                     QString* fault = nullptr);

// The print preview "打印预览" of the grid, modal; the operator prints or closes
// from there. A print that could not be written says so in one box
// (print_fault_message). A list that prints a stored document (a settlement's
// orders) passes the check its first press made of that document
// (may_print_stored_document); its preview asks it again when it prints.
void show_grid_print_preview(DataGrid* grid, const GridPrintHeading& heading = GridPrintHeading(),
                             QWidget* owner = nullptr, std::function<bool()> document_check = {});

// --- the print of a shown preview
// A shown preview prints at a later press of its own, perhaps after another
// computer took the operator's login, his row or a right away: an act that asks
// again, at that moment, what the first press asked. It keeps the command that
// showed it (the operator and the rights it was granted), the page it was shown
// from and the check of the document it shows.
class PreviewPrint {
public:
    PreviewPrint(QWidget* page, std::function<bool()> document_check);
    // Resumes the kept command and asks, as stored now, the document's check
    // (its warehouses, accounts and 90010) and may_print_now of the page (the
    // operator, the rights the command was granted, the page's right). False
    // after the refusal (on its way back to the login window where the
    // operator's standing is gone), or without a word when another operator,
    // or none, is logged in now.
    bool allowed() const;

private:
    KeptCommand command_;
    QPointer<QWidget> page_;
    std::function<bool()> document_check_;
};

// What a preview dialog draws when it asks for pages: its own pages on screen
// as they are; a print, to paper or to a PDF file, only when print.allowed(),
// and a PDF file inside the file gate, as an export. Refused, nothing is drawn
// and the preview closes. A print that could not be written says so in one box
// (print_fault_message).
void draw_preview_request(QDialog* preview, QPrinter& printer, const PreviewPrint& print,
                          const std::function<bool(QPrinter&, QString*)>& draw);

// The box of a print that did not reach its printer or file: "打印失败！" and
// the fault, or the printer's plain refusal when no fault was named.
QString print_fault_message(const QString& fault);

// Replaces what show_grid_print_preview does (tests); an empty function restores
// the preview. A handler that only needs the title may take it as a QString.
using GridPreviewHandler = std::function<void(DataGrid* grid, const GridPrintHeading& heading)>;
void set_grid_preview_handler(GridPreviewHandler handler);
