/*
 * Writes a list of sheets as an Excel 97-2003 (BIFF8) workbook file. XlsSheet keeps cells in an
 * ordered map keyed by (row, column) and keeps column widths. XlsWorkbook::save checks every sheet
 * with valid_sheets before anything is built. workbook_stream then scans all cells once to collect
 * shared texts and the decimals and date formats in use, builds Formats from them, and writes the
 * globals, the shared string table and one substream per sheet, patching each sheet's offset into
 * its BOUNDSHEET afterwards. write_workbook_stream pads that stream, wraps it in an OLE2 compound
 * file in memory with libgsf and saves it through QSaveFile.
 */
#include "formats/xls_writer.h"

#include "formats/zip_archive.h"

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <QHash>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr int kMaxRows = kXlsMaxRows;
constexpr int kMaxColumns = kXlsMaxColumns;
constexpr int kMaxTextLength = kXlsMaxTextLength;
// set_number caps decimals here, so at most one number format can exist for each count from 0 to
// 30.
constexpr int kMaxDecimals = 30;
// write_sst flushes a record before its body would pass this size and carries the rest into
// CONTINUE records.
constexpr int kMaxRecordData = 8224;  // bytes of data in one BIFF8 record
// A Workbook stream below the 4096-byte cut-off would go to the OLE2 mini stream,
// which some readers mishandle; the stream is padded past it with zero bytes
// (a zero record reads as the end of the stream).
constexpr int kMinStreamSize = 4608;

namespace rec {
// Record type codes; put_record writes each as a 16-bit type and a 16-bit body length, then the
// body.
constexpr quint16 kBof = 0x0809, kEof = 0x000A, kInterfaceHdr = 0x00E1, kMms = 0x00C1, kInterfaceEnd = 0x00E2,
                  kCodePage = 0x0042, kWindowProtect = 0x0019, kProtect = 0x0012, kPassword = 0x0013,
                  kBackup = 0x0040, kHideObj = 0x008D, kWindow1 = 0x003D, kDateMode = 0x0022, kPrecision = 0x000E,
                  kBookBool = 0x00DA, kFont = 0x0031, kFormat = 0x041E, kXf = 0x00E0, kStyle = 0x0293,
                  kBoundSheet = 0x0085, kSst = 0x00FC, kContinue = 0x003C, kExtSst = 0x00FF, kDefColWidth = 0x0055,
                  kColInfo = 0x007D, kDimensions = 0x0200, kLabelSst = 0x00FD, kNumber = 0x0203, kWindow2 = 0x023E,
                  kBlank = 0x0201;
}

// Built-in number formats, which need no FORMAT record.
constexpr int kFormatGeneral = 0, kFormatInteger = 1, kFormatTwoDecimals = 2, kFormatText = 49;
// Format indexes from here up get FORMAT records: number formats other than 0 and 2 decimals come
// first, then date formats.
constexpr int kFirstCustomFormat = 164;
constexpr int kXfGeneral = 15;  // the default cell XF after the 15 style XFs
// Number XFs follow this one, then date XFs, in the order Formats::xf_of counts on.
constexpr int kXfText = 16;

// {00020820-0000-0000-C000-000000000046}, the class of an Excel workbook.
constexpr guint8 kExcelClassId[16] = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Little-endian byte builder whose methods append and return *this, so fields chain. u8 keeps only
// the low byte, so u16(0x12345) writes 0x45, 0x23.
struct Bytes {
    QByteArray d;
    Bytes& u8(int v)
    {
        d.append(char(v & 0xFF));
        return *this;
    }
    Bytes& u16(int v) { return u8(v).u8(v >> 8); }
    Bytes& u32(quint32 v) { return u16(int(v & 0xFFFF)).u16(int(v >> 16)); }
    // Copies the double's bits with memcpy, then writes the low word first, giving the 8-byte
    // little-endian value a NUMBER record holds.
    Bytes& f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        return u32(quint32(bits)).u32(quint32(bits >> 32));
    }
    // Writes each UTF-16 code unit, so a character outside the BMP takes two units and counts as
    // two in the count fields.
    Bytes& utf16(const QString& s)
    {
        for (QChar c : s)
            u16(c.unicode());
        return *this;
    }
    // Counted Unicode text: a 1-byte (short) or 2-byte count, then the flag of 16-bit characters.
    Bytes& short_string(const QString& s) { return u8(int(s.size())).u8(1).utf16(s); }
    // The long count is 2 bytes. The short count keeps only its low byte; it is used for the font
    // name and for sheet names, which valid_sheet_name holds to 31.
    Bytes& long_string(const QString& s) { return u16(int(s.size())).u8(1).utf16(s); }
};

// The body length is written as 16 bits, so a body must stay within one record's size.
void put_record(QByteArray& out, quint16 type, const QByteArray& body = QByteArray())
{
    Bytes header;
    header.u16(type).u16(int(body.size()));
    out += header.d;
    out += body;
}

// BIFF8 BOF body with version 0x0600 and the substream type the caller gives: 0x0005 for the
// workbook globals and 0x0010 for a worksheet.
QByteArray bof(int substream)
{
    return Bytes().u16(0x0600).u16(substream).u16(0x0DBB).u16(0x07CC).u32(0).u32(6).d;
}

// 0 decimals give "0"; 3 give "0.000".
QString number_format(int decimals)
{
    return decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
}

// Number formats and their XF indexes, shared by all sheets of a workbook: General
// (the default cell XF), text, then one XF per number of decimals in use.
struct Formats {
    std::vector<std::pair<int, int>> numbers;  // (decimals, format index), in XF order after kXfText
    std::vector<std::pair<QString, int>> dates;  // (format, format index), in XF order after the numbers

    // The sets come sorted, so the indexes follow ascending order. Example: decimals {0, 1, 2, 3}
    // and one date format give numbers (0,1), (1,164), (2,2), (3,165), and the date format index
    // 166.
    Formats(const std::set<int>& decimals, const std::set<QString>& date_formats)
    {
        int custom = kFirstCustomFormat;
        for (int d : decimals)
            numbers.emplace_back(d, d == 0 ? kFormatInteger : d == 2 ? kFormatTwoDecimals : custom++);
        for (const QString& f : date_formats)
            dates.emplace_back(f, custom++);
    }
    // Precondition: the cell's decimals or date format is in the sets the constructor got, as
    // workbook_stream gathers them from the same cells. A text cell wins over a date, and a date
    // wins over decimals. With the example above, text gives 16, negative decimals give 15, 3
    // decimals give 16 + 1 + 3 = 20, and the date gives 16 + 1 + 4 + 0 = 21.
    int xf_of(const XlsSheet::Cell& cell) const
    {
        if (cell.is_text)
            return kXfText;
        if (!cell.date_format.isEmpty()) {
            const auto it = std::find_if(dates.begin(), dates.end(),
                                         [&](const auto& d) { return d.first == cell.date_format; });
            return kXfText + 1 + int(numbers.size()) + int(it - dates.begin());
        }
        if (cell.decimals < 0)
            return kXfGeneral;
        const auto it = std::find_if(numbers.begin(), numbers.end(),
                                     [&](const auto& n) { return n.first == cell.decimals; });
        return kXfText + 1 + int(it - numbers.begin());
    }
};

QByteArray xf(int format, int flags, int used_attributes)
{
    return Bytes()
        .u16(0)  // font
        .u16(format)
        .u16(flags)
        .u8(0x20)  // bottom aligned
        .u8(0)
        .u8(0)
        .u8(used_attributes)
        .u32(0)  // no borders
        .u32(0)
        .u16(0x20C0)  // default pattern colours
        .d;
}

// Writes XF records in the fixed order xf_of relies on: style XFs 0 to 14, General at 15, text at
// 16, one per decimals count, then one per date format.
void write_formats_and_styles(QByteArray& out, const Formats& formats)
{
    // Font index 4 does not exist in the format, so five records give fonts 0-3 and 5.
    for (int i = 0; i < 5; ++i) {
        Bytes font;
        font.u16(240).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(134 /* GB2312 */).u8(0);
        font.short_string(QStringLiteral("宋体"));
        put_record(out, rec::kFont, font.d);
    }
    for (const auto& [decimals, format] : formats.numbers) {
        // Decimals 0 and 2 map to built-in formats and get no FORMAT record.
        if (format >= kFirstCustomFormat)
            put_record(out, rec::kFormat, Bytes().u16(format).long_string(number_format(decimals)).d);
    }
    for (const auto& [code, format] : formats.dates)
        put_record(out, rec::kFormat, Bytes().u16(format).long_string(code).d);
    put_record(out, rec::kXf, xf(kFormatGeneral, 0xFFF5, 0x00));
    for (int i = 1; i < 15; ++i)
        put_record(out, rec::kXf, xf(kFormatGeneral, 0xFFF5, 0xF4));
    put_record(out, rec::kXf, xf(kFormatGeneral, 0x0001, 0x00));
    put_record(out, rec::kXf, xf(kFormatText, 0x0001, 0x04));
    for (const auto& number : formats.numbers)
        put_record(out, rec::kXf, xf(number.second, 0x0001, 0x04));
    for (const auto& date : formats.dates)
        put_record(out, rec::kXf, xf(date.second, 0x0001, 0x04));
    put_record(out, rec::kStyle, Bytes().u16(0x8000).u8(0).u8(0xFF).d);  // "Normal"
}

// The shared string table with its CONTINUE records, and the index into it.
void write_sst(QByteArray& out, const QStringList& strings, quint32 uses)
{
    const int count = int(strings.size());
    // EXTSST indexes every per_bucket-th string, with at least 8 strings per bucket and at most
    // 128 buckets: 100 strings give 8 per bucket, and 2000 give 16 (125 buckets).
    const int per_bucket = std::max(8, (count + 127) / 128);
    Bytes index;
    index.u16(per_bucket);
    // The type starts as SST and becomes CONTINUE after the first flush, so each later record
    // carries the rest of the table.
    quint16 type = rec::kSst;
    Bytes body;
    // The number of text cells that use the table, then the number of distinct strings.
    body.u32(uses).u32(quint32(count));
    const auto flush = [&] {
        put_record(out, type, body.d);
        type = rec::kContinue;
        body.d.clear();
    };
    for (int i = 0; i < count; ++i) {
        const QString& s = strings[i];
        // The count and flag stay together with at least one character (both
        // halves of a surrogate pair).
        const int first_character = s.isEmpty() ? 0 : s.at(0).isHighSurrogate() && s.size() > 1 ? 4 : 2;
        // The 3 is the 2-byte count plus the flag byte.
        if (body.d.size() + 3 + first_character > kMaxRecordData)
            flush();
        if (i % per_bucket == 0)
            index.u32(quint32(out.size() + 4 + body.d.size())).u16(int(4 + body.d.size())).u16(0);
        body.u16(int(s.size())).u8(1);
        qsizetype done = 0;
        for (;;) {
            // Half the room left, since each character takes 2 bytes. An empty text takes 0 and
            // ends the loop at once.
            qsizetype take = std::min<qsizetype>((kMaxRecordData - body.d.size()) / 2, s.size() - done);
            // A character outside the BMP stays whole in one record: readers
            // decode each record's part of a text on its own.
            if (take > 0 && done + take < s.size() && s.at(done + take - 1).isHighSurrogate()
                && s.at(done + take).isLowSurrogate())
                --take;
            body.utf16(s.mid(done, take));
            done += take;
            if (done == s.size())
                break;
            // The record is full. The text goes on in a CONTINUE record that starts with the flag
            // byte alone, without the count.
            flush();
            body.u8(1);  // a split text goes on with its flag of 16-bit characters
        }
    }
    // Writes the last, partly filled record. With no strings this is an SST holding only its two
    // counts.
    flush();
    put_record(out, rec::kExtSst, index.d);
}

// Builds one worksheet substream: BOF, column widths, DIMENSIONS, one record per cell in the map's
// row-then-column order, WINDOW2, then EOF. string_index and formats must come from the same
// workbook_stream scan.
QByteArray sheet_stream(const XlsSheet& sheet, bool first, const QHash<QString, int>& string_index,
                        const Formats& formats)
{
    QByteArray out;
    put_record(out, rec::kBof, bof(0x0010));
    put_record(out, rec::kDefColWidth, Bytes().u16(8).d);
    for (const auto& [column, characters] : sheet.column_widths()) {
        // Width is in 1/256 of a character: 8.5 characters give 2176, and larger values clamp to
        // 0xFFFF.
        const int width = std::clamp(int(characters * 256), 0, 0xFFFF);
        put_record(out, rec::kColInfo, Bytes().u16(column).u16(column).u16(width).u16(kXfGeneral).u16(0).u16(0).d);
    }
    // The used range: first row and column, and one past the last.
    int rows[2] = {0, 0}, columns[2] = {kMaxColumns, 0};
    // Cells are ordered by row first, so the first and last entries bound the rows. Columns need
    // the full scan below.
    if (!sheet.cells().empty()) {
        rows[0] = sheet.cells().begin()->first.first;
        rows[1] = sheet.cells().rbegin()->first.first + 1;
    }
    for (const auto& cell : sheet.cells()) {
        columns[0] = std::min(columns[0], cell.first.second);
        columns[1] = std::max(columns[1], cell.first.second + 1);
    }
    // With no cells the columns stay {kMaxColumns, 0}. This lowers the first to 0, so the range
    // comes out empty rather than reversed.
    columns[0] = std::min(columns[0], columns[1]);
    put_record(out, rec::kDimensions,
               Bytes().u32(quint32(rows[0])).u32(quint32(rows[1])).u16(columns[0]).u16(columns[1]).u16(0).d);
    for (const auto& [at, cell] : sheet.cells()) {
        Bytes body;
        body.u16(at.first).u16(at.second).u16(formats.xf_of(cell));
        if (cell.is_text && cell.text.isEmpty()) {
            // An empty text is a blank cell of the text format: some readers
            // give no workbook for an empty shared string.
            put_record(out, rec::kBlank, body.d);
        } else if (cell.is_text) {
            // workbook_stream indexed every non-empty text of these same cells, so the lookup
            // finds it.
            body.u32(quint32(string_index.value(cell.text)));
            put_record(out, rec::kLabelSst, body.d);
        } else {
            body.f64(cell.number);
            put_record(out, rec::kNumber, body.d);
        }
    }
    const int options = first ? 0x06B6 : 0x00B6;  // grid, headings, zeros, outline; the first is the active sheet
    put_record(out, rec::kWindow2, Bytes().u16(options).u16(0).u16(0).u16(0x40).u16(0).u16(0).u16(0).u32(0).d);
    put_record(out, rec::kEof);
    return out;
}

// Refuses names that are empty, longer than 31 units, start or end with an apostrophe, or hold any
// of []:*?/\.
bool valid_sheet_name(const QString& name)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    if (name.isEmpty() || name.size() > 31 || name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); });
}

// Runs before any byte is built, so save returns false instead of writing a file. Names compare
// case-folded, so "Sheet1" and "SHEET1" clash. A cell or width outside the row and column limits,
// or a text over kMaxTextLength, refuses the whole workbook.
bool valid_sheets(const std::deque<XlsSheet>& sheets)
{
    if (sheets.empty())
        return false;
    QSet<QString> names;
    for (const XlsSheet& sheet : sheets) {
        if (!valid_sheet_name(sheet.name()) || names.contains(sheet.name().toCaseFolded()))
            return false;
        names.insert(sheet.name().toCaseFolded());
        for (const auto& [at, cell] : sheet.cells()) {
            if (at.first < 0 || at.first >= kMaxRows || at.second < 0 || at.second >= kMaxColumns
                || cell.text.size() > kMaxTextLength)
                return false;
        }
        for (const auto& [column, width] : sheet.column_widths()) {
            if (column < 0 || column >= kMaxColumns)
                return false;
        }
    }
    return true;
}

// The BIFF8 Workbook stream: the workbook globals, then one substream per sheet.
QByteArray workbook_stream(const std::deque<XlsSheet>& sheets)
{
    QStringList strings;
    QHash<QString, int> string_index;
    quint32 uses = 0;
    std::set<int> decimals;
    std::set<QString> date_formats;
    // One pass over all sheets collects distinct texts in first-seen order, plus the decimals and
    // date formats in use. Cells with negative decimals use General and need no format.
    for (const XlsSheet& sheet : sheets) {
        for (const auto& [at, cell] : sheet.cells()) {
            if (!cell.is_text) {
                if (!cell.date_format.isEmpty())
                    date_formats.insert(cell.date_format);
                else if (cell.decimals >= 0)
                    decimals.insert(cell.decimals);
                continue;
            }
            // Empty texts are written as BLANK cells, so they are neither stored in the table nor
            // counted.
            if (cell.text.isEmpty())
                continue;
            ++uses;
            if (!string_index.contains(cell.text)) {
                string_index.insert(cell.text, int(strings.size()));
                strings << cell.text;
            }
        }
    }
    const Formats formats(decimals, date_formats);

    QByteArray out;
    put_record(out, rec::kBof, bof(0x0005));
    put_record(out, rec::kInterfaceHdr, Bytes().u16(1200).d);
    put_record(out, rec::kMms, Bytes().u16(0).d);
    put_record(out, rec::kInterfaceEnd);
    put_record(out, rec::kCodePage, Bytes().u16(1200).d);  // UTF-16
    put_record(out, rec::kWindowProtect, Bytes().u16(0).d);
    put_record(out, rec::kProtect, Bytes().u16(0).d);
    put_record(out, rec::kPassword, Bytes().u16(0).d);
    put_record(out, rec::kBackup, Bytes().u16(0).d);
    put_record(out, rec::kHideObj, Bytes().u16(0).d);
    put_record(out, rec::kWindow1,
               Bytes().u16(0x01E0).u16(0x005A).u16(0x3FCF).u16(0x2A4E).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258).d);
    put_record(out, rec::kDateMode, Bytes().u16(0).d);
    put_record(out, rec::kPrecision, Bytes().u16(1).d);
    put_record(out, rec::kBookBool, Bytes().u16(0).d);
    write_formats_and_styles(out, formats);
    // Sheet offsets are known only once the globals end. Each BOUNDSHEET's first 4 bytes start as
    // 0, and their positions, past the 4-byte record header, are kept for patching.
    std::vector<qsizetype> position_fields;
    for (const XlsSheet& sheet : sheets) {
        position_fields.push_back(out.size() + 4);
        put_record(out, rec::kBoundSheet, Bytes().u32(0).u8(0).u8(0).short_string(sheet.name()).d);
    }
    write_sst(out, strings, uses);
    put_record(out, rec::kEof);

    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // Writes the sheet's absolute offset in the stream into its BOUNDSHEET. Sheet 0 is made
        // the active sheet.
        qToLittleEndian<quint32>(quint32(out.size()), out.data() + position_fields[i]);
        out += sheet_stream(sheets[i], i == 0, string_index, formats);
    }
    return out;
}

// Wraps the Workbook stream in an OLE2 compound file, in memory.
QByteArray compound_file(const QByteArray& workbook)
{
    // The static's initialiser runs gsf_init only once, on the first call.
    static const bool initialised = (gsf_init(), true);
    Q_UNUSED(initialised);
    QByteArray result;
    GsfOutput* sink = gsf_output_memory_new();
    if (!sink)
        return result;
    if (GsfOutfile* ole = gsf_outfile_msole_new(sink)) {
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole), kExcelClassId);
        bool ok = false;
        if (GsfOutput* stream = gsf_outfile_new_child(ole, "Workbook", FALSE)) {
            ok = gsf_output_write(stream, std::size_t(workbook.size()),
                                  reinterpret_cast<const guint8*>(workbook.constData()));
            // Closing the child and then the outfile flushes them into sink. ok collects every
            // step, so any failure leaves result empty.
            ok = gsf_output_close(stream) && ok;
            g_object_unref(stream);
        }
        ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
        g_object_unref(ole);
        // The bytes are read only after the outfile is closed, so they include the finished
        // compound file.
        const guint8* bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink));
        if (ok && bytes)
            result = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(gsf_output_size(sink)));
    }
    if (!gsf_output_is_closed(sink))
        gsf_output_close(sink);
    g_object_unref(sink);
    return result;
}

} // namespace

// Replaces any earlier cell at this position. is_text keeps its default here, while set_number and
// set_date set it to false.
void XlsSheet::set_text(int row, int column, const QString& text)
{
    Cell& cell = cells_[{row, column}];
    cell = Cell();
    cell.text = text;
}

void XlsSheet::set_number(int row, int column, double value, int decimals)
{
    Cell& cell = cells_[{row, column}];
    cell = Cell();
    cell.is_text = false;
    cell.number = value;
    // Decimals above kMaxDecimals are capped. A negative count is kept and gives the General
    // format.
    cell.decimals = std::min(decimals, kMaxDecimals);
}

bool XlsSheet::set_date(int row, int column, const QDateTime& when, const QString& format)
{
    // Dates count as days since this base plus the fraction of the day: 1900-03-01 gives 61, and
    // noon adds 0.5. Earlier dates are refused because Excel counts 1900 as a leap year, so its
    // serials before March 1900 are off by one.
    static const QDate base(1899, 12, 30);
    if (!when.isValid() || when.date() < QDate(1900, 3, 1) || format.isEmpty())
        return false;
    Cell& cell = cells_[{row, column}];
    cell = Cell();
    cell.is_text = false;
    cell.number = double(base.daysTo(when.date())) + when.time().msecsSinceStartOfDay() / 86400000.0;
    cell.date_format = format;
    return true;
}

void XlsSheet::set_column_width(int column, double characters)
{
    // Widths are checked against the column limits only when the workbook is saved.
    widths_[column] = characters;
}

XlsSheet& XlsWorkbook::add_sheet(const QString& name)
{
    // sheets_ is a deque, so the returned reference stays valid as more sheets are added.
    return sheets_.emplace_back(name);
}

bool XlsWorkbook::save(const QString& path, quint64* file_bytes) const
{
    return valid_sheets(sheets_) && write_workbook_stream(path, workbook_stream(sheets_), file_bytes);
}

bool write_workbook_stream(const QString& path, const QByteArray& stream, quint64* file_bytes)
{
    QByteArray padded = stream;
    // A stream shorter than kMinStreamSize is zero-filled up to it.
    if (padded.size() < kMinStreamSize)
        padded.append(kMinStreamSize - padded.size(), '\0');
    const QByteArray bytes = compound_file(padded);
    if (bytes.isEmpty())
        return false;
    // file_bytes is set even when the save then fails for lack of space or a write error.
    if (file_bytes)
        *file_bytes = quint64(bytes.size());
    // A file the disk cannot hold is not begun.
    if (const qint64 free = disk_free_bytes(QFileInfo(path).absolutePath()); free >= 0 && free < bytes.size())
        return false;
    // QSaveFile replaces path only on commit, so a failed write leaves any existing file
    // unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
