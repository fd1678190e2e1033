#pragma once
// Reads Excel 97-2003 workbooks (.xls) through libfreexl: sheet names and the
// cell values of a sheet.
//
// libfreexl reads texts of the shared string table wrongly in some files (a text
// continued over more than one CONTINUE record comes back cut short, a record
// boundary inside a character shifts the rest), and gives no workbook at all for
// texts longer than about 8 200 characters. So the reader also reads the shared
// strings itself from the workbook stream and puts them into the cells that use
// them: a text comes back whole, or the workbook is refused as unreadable.

#include <QString>
#include <QStringList>

#include <memory>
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
    XlsReader();
    ~XlsReader();
    XlsReader(const XlsReader&) = delete;
    XlsReader& operator=(const XlsReader&) = delete;

    // False when the file cannot be read as a workbook, or holds texts that
    // cannot be read exactly.
    bool open(const QString& path);
    void close();

    QStringList sheet_names() const;
    // The cells of a sheet (0-based index); false when it cannot be read.
    bool read_sheet(int index, XlsRows& rows) const;

    struct SharedStrings;

private:
    const void* handle_ = nullptr;
    std::unique_ptr<SharedStrings> strings_;
};
