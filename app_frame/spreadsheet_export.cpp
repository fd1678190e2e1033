#include "app_frame/spreadsheet_export.h"

#include "app_frame/data_grid.h"
#include "app_frame/operator_guard.h"
#include "app_frame/prompt.h"
#include "app_frame/wait_cursor.h"
#include "formats/xls_writer.h"
#include "storage/database.h"
#include "storage/environment_faults.h"
#include "storage/program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableWidget>

#include <algorithm>

namespace {

constexpr double kPixelsPerCharacter = 8;  // the digit width of the workbook font (宋体 12 pt)
constexpr int kMaxExactDigits = 15;        // digits a double keeps exactly

// A grid text as the spreadsheet cell it becomes. A plain decimal number
// becomes a number that keeps the decimals it is shown with, "0", "0.50" and
// "-0.05" among them; a text with a leading zero before its first digit that
// is not the units ("00123", "0755-8888", codes and telephone numbers) stays
// text so the zero survives, and so does every text that is not a plain
// decimal number or has more digits than a number keeps (ID card numbers).
// A date as the program shows it ("2026-12-15", "2026-12-15 08:30",
// "2026-12-15 08:30:00") becomes a date cell shown the same way when it is a
// valid date and time; any other stays text as shown.
void put_grid_text(XlsSheet& sheet, int row, int column, const QString& text)
{
    static const QRegularExpression plain_number(QStringLiteral("^-?(?:[1-9][0-9]*|0)(?:\\.([0-9]+))?$"));
    static const QRegularExpression date(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}( [0-9]{2}:[0-9]{2}(:[0-9]{2})?)?$"));
    if (text.isEmpty())
        return;
    if (const QRegularExpressionMatch m = date.match(text); m.hasMatch()) {
        const bool seconds = m.capturedLength(2) > 0, time = m.capturedLength(1) > 0;
        const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        const QTime at = time ? QTime::fromString(m.captured(1).mid(1), seconds ? QStringLiteral("HH:mm:ss")
                                                                                : QStringLiteral("HH:mm"))
                              : QTime(0, 0);
        // A moment of the calendar, as shown: no time zone moves it. Only a
        // real day and time of day becomes one ("2026-12-15 24:00" is no
        // moment: a date cell would make it that day's midnight).
        const QDateTime when(day, at, Qt::UTC);
        const QString format = seconds ? QStringLiteral("yyyy-mm-dd hh:mm:ss")
                                       : time ? QStringLiteral("yyyy-mm-dd hh:mm") : QStringLiteral("yyyy-mm-dd");
        if (day.isValid() && at.isValid() && sheet.set_date(row, column, when, format))
            return;
    }
    const QRegularExpressionMatch match = plain_number.match(text);
    const qsizetype digits = std::count_if(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!match.hasMatch() || digits > kMaxExactDigits)
        sheet.set_text(row, column, text);
    else
        sheet.set_number(row, column, text.toDouble(), int(match.capturedLength(1)));
}

// The columns the window shows, in the order it shows them: hidden columns
// (record IDs, counts a list keeps for itself) are no part of an export.
QList<int> shown_columns(const QTableWidget& grid)
{
    QList<int> columns;
    const QHeaderView* header = grid.horizontalHeader();
    for (int visual = 0; visual < grid.columnCount(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (column >= 0 && !grid.isColumnHidden(column) && grid.columnWidth(column) > 0)
            columns.append(column);
    }
    return columns;
}

// Why the grid does not fit into a sheet; empty when it does.
QString beyond_sheet_limits(const QTableWidget& grid, const QList<int>& columns)
{
    if (grid.rowCount() > kXlsMaxRows)
        return QStringLiteral("表格有%1行，EXCEL文件最多只能保存%2行。").arg(grid.rowCount()).arg(kXlsMaxRows);
    if (columns.size() > kXlsMaxColumns)
        return QStringLiteral("表格有%1列，EXCEL文件最多只能保存%2列。").arg(columns.size()).arg(kXlsMaxColumns);
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (int i = 0; i < columns.size(); ++i) {
            const QTableWidgetItem* item = grid.item(row, columns[i]);
            if (item && item->text().size() > kXlsMaxTextLength)
                return QStringLiteral("第%1行第%2列的内容有%3个字符，EXCEL单元格最多只能保存%4个字符。")
                    .arg(row + 1)
                    .arg(i + 1)
                    .arg(item->text().size())
                    .arg(kXlsMaxTextLength);
        }
    }
    return QString();
}

} // namespace

bool write_grid_to_xls(const QTableWidget& grid, const QString& path, QString* reason)
{
    const QList<int> columns = shown_columns(grid);
    if (const QString why = beyond_sheet_limits(grid, columns); !why.isEmpty()) {
        if (reason)
            *reason = why;
        return false;
    }
    XlsWorkbook book;
    XlsSheet& sheet = book.add_sheet(QStringLiteral("Sheet1"));
    for (int i = 0; i < columns.size(); ++i) {
        sheet.set_column_width(i, grid.columnWidth(columns[i]) / kPixelsPerCharacter);
        for (int row = 0; row < grid.rowCount(); ++row) {
            if (const QTableWidgetItem* item = grid.item(row, columns[i]))
                put_grid_text(sheet, row, i, item->text());
        }
    }
    if (!file_writes_allowed()) {  // a logged-in operator's road that passed no gate
        if (reason)
            *reason = QStringLiteral("当前操作员已不能导出数据。");
        return false;
    }
    // Never over the database itself, nor begun where it cannot be written.
    if (const QString why = file_write_fault_message(path, 0, resolved_database_path()); !why.isEmpty()) {
        if (reason)
            *reason = why;
        return false;
    }
    quint64 bytes = 0;
    if (book.save(path, &bytes))
        return true;
    if (reason)
        *reason = file_write_fault_message(path, bytes, resolved_database_path());
    return false;
}

void export_grid_to_excel(QTableWidget* grid, QWidget* parent)
{
    // A list's rows still being written are all written first.
    if (auto* list = qobject_cast<DataGrid*>(grid))
        list->finish_filling();
    QString path = ask_save_file(QString(), QString(), QStringLiteral("EXCEL文件 (*.xls *.XLS)"), parent);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xls");
    QString reason;
    bool written = false;
    {
        // An export is a copy of the shop's data: the operator must still hold
        // the window's rights as stored now, as for a backup.
        const FileGate gate;
        if (!gate.passed())
            return;  // told, and on the way back to the login window
        WaitCursor wait;
        written = grid && write_grid_to_xls(*grid, path, &reason);
    }
    show_message(written ? QStringLiteral("导出成功") : QStringLiteral("导出失败！") + reason, QString(),
                 PromptIcon::None, parent);
    QDir::setCurrent(program_folder());
}

QString excel_column_letters(int column)
{
    if (column < 1 || column > 60)
        return QString();
    const auto letter = [](int i) { return QChar(u'a' + i); };
    if (column <= 26)
        return QString(letter(column - 1));
    return QString(letter((column - 1) / 26 - 1)) + letter((column - 1) % 26);
}
