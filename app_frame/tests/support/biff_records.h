#pragma once
// Workbooks made record by record, for tests of what other writers put in a
// .xls file: a byte builder, the records of one sheet "s" without shared
// strings, cell and FORMULA records.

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

// A workbook of one sheet "s" holding the given records (type, body), with no
// shared strings.
inline QByteArray sheet_book(const std::vector<std::pair<int, QByteArray>>& records)
{
    QByteArray out;
    put_record(out, 0x0809, Biff().u16(0x0600).u16(0x0005).u16(0x0DBB).u16(0x07CC).u32(0).u32(6).d);
    const qsizetype offset_field = out.size() + 4;
    put_record(out, 0x0085, Biff().u32(0).u8(0).u8(0).u8(1).u8(1).raw(utf16_bytes(QStringLiteral("s"))).d);
    put_record(out, 0x000A, {});
    out.replace(offset_field, 4, Biff().u32(quint32(out.size())).d);
    put_record(out, 0x0809, Biff().u16(0x0600).u16(0x0010).u16(0x0DBB).u16(0x07CC).u32(0).u32(6).d);
    for (const auto& [type, body] : records)
        put_record(out, type, body);
    put_record(out, 0x000A, {});
    return out;
}

// A cell record's row, column and XF.
inline Biff at(int row, int column)
{
    return Biff().u16(row).u16(column).u16(15);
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

