#pragma once
// Writes Excel 97-2003 workbooks (.xls, BIFF8 in an OLE2 compound file) without
// a spreadsheet program. Texts are stored as Unicode, so Chinese and leading
// zeros survive exactly.

#include <QDateTime>
#include <QString>

#include <deque>
#include <map>
#include <utility>

// What a sheet of the format can hold.
constexpr int kXlsMaxRows = 65536;
constexpr int kXlsMaxColumns = 256;
constexpr int kXlsMaxTextLength = 32767;  // UTF-16 units of one cell

class XlsSheet {
public:
    explicit XlsSheet(const QString& name) : name_(name) {}

    const QString& name() const { return name_; }

    // Rows and columns count from 0. A later value replaces an earlier one.
    // Texts carry the text format "@", so the spreadsheet never reads them as numbers.
    void set_text(int row, int column, const QString& text);
    // decimals < 0: the General format; otherwise a fixed number of decimals ("0", "0.00", ...).
    void set_number(int row, int column, double value, int decimals = -1);
    // A date, or a date and time, as a date cell: the day number the
    // spreadsheet counts (from 1899-12-30, the time of day its fraction),
    // shown in the number format given ("yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss").
    // False, and nothing set, for a moment the format's dates cannot show
    // (before 1900-03-01, where the spreadsheet's count is off by a day).
    bool set_date(int row, int column, const QDateTime& when, const QString& format);
    // Width in characters of the default font.
    void set_column_width(int column, double characters);

    struct Cell {
        bool is_text = true;
        QString text;
        double number = 0;
        int decimals = -1;
        QString date_format;  // a date cell: its number format
    };
    const std::map<std::pair<int, int>, Cell>& cells() const { return cells_; }
    const std::map<int, double>& column_widths() const { return widths_; }

private:
    QString name_;
    std::map<std::pair<int, int>, Cell> cells_;  // (row, column), in the order the file needs
    std::map<int, double> widths_;
};

class XlsWorkbook {
public:
    // Sheet names: 1 to 31 characters, none of []:*?/\, unique regardless of case.
    XlsSheet& add_sheet(const QString& name);

    // Writes the workbook atomically (temporary file, then rename). False when a
    // sheet name or cell is outside what the format can hold or the file cannot
    // be written (a disk without room for it is not begun); an existing file is
    // then left as it was. *file_bytes: the size of the file it writes or would
    // have written.
    bool save(const QString& path, quint64* file_bytes = nullptr) const;

private:
    std::deque<XlsSheet> sheets_;
};

// Writes an OLE2 compound file that holds the BIFF "Workbook" stream, atomically
// (temporary file, then rename). The writing half of XlsWorkbook::save, for
// streams made elsewhere.
bool write_workbook_stream(const QString& path, const QByteArray& stream, quint64* file_bytes = nullptr);
