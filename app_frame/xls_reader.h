#pragma once
// Reads Excel 97-2003 workbooks (.xls) through libfreexl: sheet names and the
// cell values of a sheet.

#include <QString>
#include <QStringList>

#include <vector>

struct XlsValue {
    enum class Type { Empty, Text, Number };
    Type type = Type::Empty;
    QString text;       // Text: the text; dates and times read as "YYYY-MM-DD", "HH:MM:SS"
    double number = 0;  // Number

    // The value as text: numbers without trailing zeros ("12.5", "100").
    QString to_text() const;
};

// Rows of a sheet from its first row, each as wide as the sheet's used columns.
using XlsRows = std::vector<std::vector<XlsValue>>;

class XlsReader {
public:
    XlsReader() = default;
    ~XlsReader();
    XlsReader(const XlsReader&) = delete;
    XlsReader& operator=(const XlsReader&) = delete;

    // False when the file cannot be read as a workbook.
    bool open(const QString& path);
    void close();

    QStringList sheet_names() const;
    // The cells of a sheet (0-based index); false when it cannot be read.
    bool read_sheet(int index, XlsRows& rows) const;

private:
    const void* handle_ = nullptr;
};
