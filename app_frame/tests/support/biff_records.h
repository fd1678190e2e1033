#pragma once
// Workbooks made record by record, for tests of what other writers put in a
// .xls file: a byte builder, workbooks without shared strings (of one sheet
// "s", or of sheets shown and hidden), number formats, cell and FORMULA
// records.

#include <QByteArray>
#include <QString>

#include <cstring>
#include <utility>
#include <vector>

// Little-endian bytes of BIFF records.
struct Biff {
    QByteArray d;
    Biff& u8(int v)
    {
        d.append(char(v & 0xFF));
        return *this;
    }
    Biff& u16(int v) { return u8(v).u8(v >> 8); }
    Biff& u32(quint32 v) { return u16(int(v & 0xFFFF)).u16(int(v >> 16)); }
    Biff& f64(double v)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof v);
        return u32(quint32(bits)).u32(quint32(bits >> 32));
    }
    Biff& raw(const QByteArray& b)
    {
        d += b;
        return *this;
    }
};

inline QByteArray utf16_bytes(const QString& s)
{
    Biff b;
    for (QChar c : s)
        b.u16(c.unicode());
    return b.d;
}

inline void put_record(QByteArray& out, int type, const QByteArray& body)
{
    out += Biff().u16(type).u16(int(body.size())).d + body;
}

using BiffRecords = std::vector<std::pair<int, QByteArray>>;

// A sheet of a workbook made by hand: its name, its visibility (0 shown, 1
// hidden, 2 very hidden) and its records (type, body).
struct BiffSheet {
    QString name;
    int hidden = 0;
    BiffRecords records;
};

// A workbook of the sheets, with no shared strings; the global records given
// (FORMAT, XF, WINDOW1 ...) come before the sheets' BOUNDSHEET records.
inline QByteArray workbook_book(const BiffRecords& globals, const std::vector<BiffSheet>& sheets)
{
    QByteArray out;
    put_record(out, 0x0809, Biff().u16(0x0600).u16(0x0005).u16(0x0DBB).u16(0x07CC).u32(0).u32(6).d);
    for (const auto& [type, body] : globals)
        put_record(out, type, body);
    std::vector<qsizetype> offset_fields;
    for (const BiffSheet& sheet : sheets) {
        offset_fields.push_back(out.size() + 4);
        put_record(out, 0x0085, Biff().u32(0).u8(sheet.hidden).u8(0).u8(int(sheet.name.size())).u8(1)
                                    .raw(utf16_bytes(sheet.name)).d);
    }
    put_record(out, 0x000A, {});
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        out.replace(offset_fields[i], 4, Biff().u32(quint32(out.size())).d);
        put_record(out, 0x0809, Biff().u16(0x0600).u16(0x0010).u16(0x0DBB).u16(0x07CC).u32(0).u32(6).d);
        for (const auto& [type, body] : sheets[i].records)
            put_record(out, type, body);
        put_record(out, 0x000A, {});
    }
    return out;
}

// A workbook of one sheet "s" holding the given records (type, body), with no
// shared strings.
inline QByteArray sheet_book(const BiffRecords& records)
{
    return workbook_book({}, {{QStringLiteral("s"), 0, records}});
}

// The global records of number formats: a FORMAT record for each code (IDs
// from 164), the sixteen XF records a workbook starts with (General), then one
// XF for each code in order (XF 16, 17 ...) and one for each built-in format
// given.
inline BiffRecords number_formats(const std::vector<QString>& codes, const std::vector<int>& built_in = {})
{
    BiffRecords out;
    for (std::size_t i = 0; i < codes.size(); ++i)
        out.push_back({0x041E, Biff().u16(164 + int(i)).u16(int(codes[i].size())).u8(1).raw(utf16_bytes(codes[i])).d});
    const auto xf = [](int format) { return Biff().u16(0).u16(format).raw(QByteArray(16, '\0')).d; };
    for (int i = 0; i < 16; ++i)
        out.push_back({0x00E0, xf(0)});
    for (std::size_t i = 0; i < codes.size(); ++i)
        out.push_back({0x00E0, xf(164 + int(i))});
    for (int format : built_in)
        out.push_back({0x00E0, xf(format)});
    return out;
}

// The WINDOW1 record of a workbook that opens on the sheet given.
inline std::pair<int, QByteArray> window_on_sheet(int active)
{
    return {0x003D, Biff().u16(0).u16(0).u16(12000).u16(8000).u16(0x0038).u16(active).u16(0).u16(1).u16(600).d};
}

// A cell record's row, column and XF.
inline Biff at(int row, int column, int xf = 15)
{
    return Biff().u16(row).u16(column).u16(xf);
}

// A LABEL record: the text of a cell.
inline std::pair<int, QByteArray> label_record(int row, int column, const QString& text)
{
    return {0x0204, at(row, column).u16(int(text.size())).u8(1).raw(utf16_bytes(text)).d};
}

// A FORMULA record whose result is the eight bytes given (a special result:
// type, then its value byte, then 0xFFFF in the last two), with the parsed
// expression given (none by default).
inline QByteArray formula(int row, int column, const Biff& result, const QByteArray& tokens = {})
{
    return at(row, column).raw(result.d).u16(0).u32(0).u16(int(tokens.size())).raw(tokens).d;
}
inline Biff special(int type, int value = 0)
{
    return Biff().u8(type).u8(0).u8(value).u8(0).u8(0).u8(0).u16(0xFFFF);
}


// Tokens of a parsed expression (RPN): a reference to a cell of the sheet, a
// whole number, a text, an operator (its ptg: 0x03 +, 0x05 *, 0x0B = ...).
inline QByteArray ref_token(int row, int column)
{
    return Biff().u8(0x44).u16(row).u16(column | 0xC000).d;
}
inline QByteArray integer_token(int value)
{
    return Biff().u8(0x1E).u16(value).d;
}
inline QByteArray text_token(const QString& text)
{
    return Biff().u8(0x17).u8(int(text.size())).u8(1).raw(utf16_bytes(text)).d;
}
inline QByteArray op_token(int ptg)
{
    return Biff().u8(ptg).d;
}
// IF(condition; then; otherwise) as spreadsheet programs and xlwt write it:
// the condition, tAttrIf, the first branch, tAttrSkip, the second, tAttrSkip
// and the function IF of three arguments.
inline QByteArray if_tokens(const QByteArray& condition, const QByteArray& then, const QByteArray& otherwise)
{
    return Biff()
        .raw(condition)
        .u8(0x19).u8(0x02).u16(int(then.size()) + 4)
        .raw(then)
        .u8(0x19).u8(0x08).u16(int(otherwise.size()) + 3)
        .raw(otherwise)
        .u8(0x19).u8(0x08).u16(3)
        .u8(0x42).u8(3).u16(1)
        .d;
}
// SUM over the range of the sheet: a ptgArea and the function SUM of one argument.
inline QByteArray sum_tokens(int first_row, int last_row, int first_column, int last_column)
{
    return Biff()
        .u8(0x25).u16(first_row).u16(last_row).u16(first_column | 0xC000).u16(last_column | 0xC000)
        .u8(0x42).u8(1).u16(4)
        .d;
}
