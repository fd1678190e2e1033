#pragma once
// Writing a list grid out to an Excel file (.xls).

#include <QString>

class QTableWidget;
class QWidget;

// Asks for a file name ("EXCEL文件", default extension .xls) and writes what
// the grid shows, header row 0 included, to the first sheet: its shown
// columns in the order shown, hidden columns left out; reports "导出成功"
// or "导出失败！", followed by the reason when the grid is more than the file can
// hold. Cancelling the dialog writes nothing. The caller checks its export
// right first; immediately before the file is written the export passes the
// file gate (operator_guard.h) with the rights of the window's command (its
// export right, or the right it was opened through) as stored now: refused,
// no file is written and the program goes back to the login window.
void export_grid_to_excel(QTableWidget* grid, QWidget* parent = nullptr);

// Writes the grid's shown cells to a new workbook at path; false when it cannot
// be written. A text of a plain decimal number ("0", "0.50", "-0.05", "1005.50";
// not "00123" or "0755-8888") becomes a number shown with the same decimals;
// every other text stays text. A grid with more
// rows or columns than a sheet holds, or a cell text longer than a cell holds,
// writes nothing and gives the reason (for the operator) in reason; so does a
// file the computer does not let it write (its folder missing or read-only,
// its disk full). For a logged-in operator it writes only inside a file gate
// that passed.
bool write_grid_to_xls(const QTableWidget& grid, const QString& path, QString* reason = nullptr);

// The letters of a cell address for a 1-based column: 1..26 "a".."z",
// 27..52 "aa".."az", 53..60 "ba".."bh"; any other number gives an empty text.
QString excel_column_letters(int column);
