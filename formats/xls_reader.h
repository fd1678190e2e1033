#pragma once
// Reads Excel 97-2003 workbooks (.xls, BIFF8): sheet names and the cell values
// of a sheet. The OLE2 container is opened with libgsf; the Workbook stream is
// read here, every record and text bounds-checked: a text comes back whole, or
// the workbook (or sheet) is refused as unreadable. Any file, however damaged,
// is read or refused, never more.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct XlsValue {
    // Error: a formula's error value ("#DIV/0!" ...), or a formula without a
    // value (empty text): one without a cached value, or one its writer left
    // uncalculated that uses more than the reader works out. Formulas
    // otherwise give their cached value (an empty text is empty), or the
    // value worked out where the writer calculated no formula of the sheet;
    // booleans read as the numbers 1 and 0. A number whose format pads it
    // with leading zeros ("00000") or shows it as text ("@") reads as the
    // text the sheet shows ("00123").
    enum class Type { Empty, Text, Number, Error };
    Type type = Type::Empty;
    QString text;       // Text: the text; dates and times read as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS", "HH:MM:SS"
    double number = 0;  // Number

    // The value as text: numbers without trailing zeros ("12.5", "100").
    QString to_text() const;
};

// Rows of a sheet from its first row to the last that holds a value, each as
// wide as the columns that hold values reach. Cells without a value (blank
// cells that only carry a format, and formatted rows) do not count.
using XlsRows = std::vector<std::vector<XlsValue>>;

// The most cells (rows times columns) a sheet's values may span.
inline constexpr long long kXlsMaxSheetCells = 4ll << 20;

class XlsReader {
public:
    XlsReader();
    ~XlsReader();
    XlsReader(const XlsReader&) = delete;
    XlsReader& operator=(const XlsReader&) = delete;

    // False when the file cannot be read as a BIFF8 workbook, or holds shared
    // texts that cannot be read exactly.
    bool open(const QString& path);
    void close();

    QStringList sheet_names() const;
    // Whether the workbook hides the sheet (hidden or very hidden).
    bool sheet_hidden(int index) const;
    // The sheet the workbook opens on (its active sheet); where that is no
    // sheet or a hidden one, the first sheet shown; -1 without a workbook.
    int active_sheet() const;
    // The cells of a sheet (0-based index); false when it cannot be read. A
    // sheet whose values span more than kXlsMaxSheetCells is refused with the
    // reason in *too_large (for the operator); otherwise that stays empty.
    bool read_sheet(int index, XlsRows& rows, QString* too_large = nullptr) const;
    // The steps the last sheet read took to work out the formulas its writer
    // left uncalculated (each row of a range looked at, each cell visited):
    // a SUM over its own row costs a few, whatever the sheet's height.
    std::size_t formula_steps() const { return formula_steps_; }

    struct Book;

private:
    std::unique_ptr<Book> book_;
    mutable std::size_t formula_steps_ = 0;
};
