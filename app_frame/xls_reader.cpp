#include "app_frame/xls_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <freexl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <utility>

// The workbook's own reading of its shared strings, and where each sheet's
// records begin.
struct XlsReader::SharedStrings {
    QByteArray stream;                     // the BIFF8 Workbook stream
    std::vector<QString> texts;            // the shared strings, in their order
    std::vector<quint32> sheet_offsets;    // the BOF of each sheet, in BOUNDSHEET order
};

namespace {

constexpr quint16 kBof = 0x0809, kEof = 0x000A, kBoundSheet = 0x0085, kSst = 0x00FC, kContinue = 0x003C,
                  kLabelSst = 0x00FD;
constexpr quint16 kBiff8 = 0x0600;

// The Workbook stream of an OLE2 file. ok is false when the file is no OLE2 file
// or the stream cannot be read; a file without the stream (older BIFF versions)
// gives an empty stream.
QByteArray read_workbook_stream(const QString& path, bool* ok)
{
    static const bool initialised = (gsf_init(), true);
    Q_UNUSED(initialised);
    *ok = false;
    GsfInput* file = gsf_input_stdio_new(QFile::encodeName(path).constData(), nullptr);
    if (!file)
        return {};
    GsfInfile* ole = gsf_infile_msole_new(file, nullptr);
    g_object_unref(file);
    if (!ole)
        return {};
    QByteArray data;
    GsfInput* stream = gsf_infile_child_by_name(ole, "Workbook");
    if (!stream) {
        *ok = true;
    } else {
        // A stream is never larger than its file, whatever the directory claims.
        const gsf_off_t size = gsf_input_size(stream);
        if (size >= 0 && size <= QFileInfo(path).size() && size < (gsf_off_t(1) << 31)) {
            data.resize(qsizetype(size));
            *ok = size == 0
                  || gsf_input_read(stream, std::size_t(size), reinterpret_cast<guint8*>(data.data())) != nullptr;
        }
        g_object_unref(stream);
    }
    g_object_unref(ole);
    return *ok ? data : QByteArray();
}

struct Record {
    quint16 type = 0;
    const char* body = nullptr;
    int size = 0;
    qsizetype next = 0;  // offset of the record after it
};

// The record at offset; false past the end or for a record cut short.
bool record_at(const QByteArray& stream, qsizetype offset, Record* r)
{
    if (offset < 0 || offset + 4 > stream.size())
        return false;
    const char* p = stream.constData() + offset;
    r->type = qFromLittleEndian<quint16>(p);
    r->size = qFromLittleEndian<quint16>(p + 2);
    if (offset + 4 + r->size > stream.size())
        return false;
    r->body = p + 4;
    r->next = offset + 4 + r->size;
    return true;
}

// The bytes of the SST record and its CONTINUE records, read as the format
// splits them: fixed fields run on over a record boundary, character data goes
// on after a flag byte that tells its width.
class SstReader {
public:
    void add(const char* data, int size) { pieces_.emplace_back(data, size); }

    bool bytes(int count, QByteArray* out = nullptr)
    {
        while (count > 0) {
            if (!next_piece_if_done())
                return false;
            const int take = std::min(count, pieces_[piece_].second - pos_);
            if (out)
                out->append(pieces_[piece_].first + pos_, take);
            pos_ += take;
            count -= take;
        }
        return true;
    }
    template <typename T>
    bool number(T* value)
    {
        QByteArray b;
        if (!bytes(int(sizeof(T)), &b))
            return false;
        *value = qFromLittleEndian<T>(b.constData());
        return true;
    }
    // count characters, 16-bit when wide; a character cut by a record boundary is an error.
    bool characters(int count, bool wide, QString* out)
    {
        out->reserve(count);
        while (out->size() < count) {
            if (pos_ == pieces_[piece_].second) {
                if (piece_ + 1 >= pieces_.size())
                    return false;
                ++piece_;
                pos_ = 0;
                quint8 flags = 0;
                if (!number(&flags))
                    return false;
                wide = flags & 0x01;
                continue;
            }
            const char* p = pieces_[piece_].first + pos_;
            if (wide) {
                if (pieces_[piece_].second - pos_ < 2)
                    return false;
                out->append(QChar(qFromLittleEndian<quint16>(p)));
                pos_ += 2;
            } else {
                out->append(QChar(static_cast<unsigned char>(*p)));
                pos_ += 1;
            }
        }
        return true;
    }
    qsizetype total() const
    {
        qsizetype n = 0;
        for (const auto& piece : pieces_)
            n += piece.second;
        return n;
    }

private:
    bool next_piece_if_done()
    {
        while (piece_ < pieces_.size() && pos_ == pieces_[piece_].second) {
            ++piece_;
            pos_ = 0;
        }
        return piece_ < pieces_.size();
    }

    std::vector<std::pair<const char*, int>> pieces_;
    std::size_t piece_ = 0;
    int pos_ = 0;
};

bool valid_utf16(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            return false;
    }
    return true;
}

bool read_shared_strings(SstReader& sst, std::vector<QString>* texts)
{
    quint32 uses = 0, count = 0;
    if (!sst.number(&uses) || !sst.number(&count) || count > sst.total() / 3)
        return false;
    texts->reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        quint16 length = 0;
        quint8 flags = 0;
        quint16 runs = 0;
        quint32 extra = 0;
        if (!sst.number(&length) || !sst.number(&flags) || ((flags & 0x08) && !sst.number(&runs))
            || ((flags & 0x04) && !sst.number(&extra)))
            return false;
        QString text;
        if (!sst.characters(length, flags & 0x01, &text) || !valid_utf16(text) || !sst.bytes(4 * int(runs))
            || extra > quint32(sst.total()) || !sst.bytes(int(extra)))
            return false;
        texts->push_back(std::move(text));
    }
    return true;
}

// The shared strings and sheet offsets of a BIFF8 Workbook stream; false when
// they cannot be read exactly. An empty stream or another BIFF version has none.
bool read_globals(XlsReader::SharedStrings* book)
{
    const QByteArray& stream = book->stream;
    Record r;
    if (!record_at(stream, 0, &r) || r.type != kBof || r.size < 2 || qFromLittleEndian<quint16>(r.body) != kBiff8)
        return true;
    for (qsizetype at = r.next; record_at(stream, at, &r) && r.type != kEof; at = r.next) {
        if (r.type == kBoundSheet && r.size >= 4) {
            book->sheet_offsets.push_back(qFromLittleEndian<quint32>(r.body));
        } else if (r.type == kSst) {
            SstReader sst;
            sst.add(r.body, r.size);
            Record more;
            while (record_at(stream, r.next, &more) && more.type == kContinue) {
                sst.add(more.body, more.size);
                r = more;
            }
            if (!read_shared_strings(sst, &book->texts))
                return false;
        }
    }
    return true;
}

// Puts the shared strings into the cells of the sheet whose BOF is at offset;
// false when the sheet names a string that does not exist.
bool put_shared_strings(const XlsReader::SharedStrings& book, quint32 offset, XlsRows& rows)
{
    Record r;
    if (!record_at(book.stream, offset, &r) || r.type != kBof)
        return false;
    int depth = 1;  // charts inside a sheet bring their own BOF and EOF
    for (qsizetype at = r.next; depth > 0 && record_at(book.stream, at, &r); at = r.next) {
        if (r.type == kBof)
            ++depth;
        else if (r.type == kEof)
            --depth;
        else if (r.type == kLabelSst && depth == 1 && r.size >= 10) {
            const quint16 row = qFromLittleEndian<quint16>(r.body);
            const quint16 column = qFromLittleEndian<quint16>(r.body + 2);
            const quint32 index = qFromLittleEndian<quint32>(r.body + 6);
            if (index >= book.texts.size())
                return false;
            if (row < rows.size() && column < rows[row].size())
                rows[row][column] = {XlsValue::Type::Text, book.texts[index], 0};
        }
    }
    return depth == 0;
}

} // namespace

QString XlsValue::to_text() const
{
    switch (type) {
    case Type::Text: return text;
    case Type::Number: return QString::number(number, 'g', 15);
    case Type::Empty: break;
    }
    return QString();
}

XlsReader::XlsReader() = default;

XlsReader::~XlsReader()
{
    close();
}

bool XlsReader::open(const QString& path)
{
    close();
    const void* handle = nullptr;
    // libfreexl may answer success without a workbook (texts it cannot hold).
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK || !handle) {
        if (handle)
            freexl_close(handle);
        return false;
    }
    auto book = std::make_unique<SharedStrings>();
    bool read = false;
    book->stream = read_workbook_stream(path, &read);
    unsigned int sheets = 0;
    if (!read || !read_globals(book.get())
        || (!book->stream.isEmpty() && !book->sheet_offsets.empty()
            && (freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK
                || sheets != book->sheet_offsets.size()))) {
        freexl_close(handle);
        return false;
    }
    handle_ = handle;
    if (!book->sheet_offsets.empty())
        strings_ = std::move(book);
    return true;
}

void XlsReader::close()
{
    if (handle_)
        freexl_close(handle_);
    handle_ = nullptr;
    strings_.reset();
}

QStringList XlsReader::sheet_names() const
{
    QStringList names;
    unsigned int count = 0;
    if (!handle_ || freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return names;
    for (unsigned int i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name) != FREEXL_OK)
            return {};
        names << QString::fromUtf8(name);
    }
    return names;
}

bool XlsReader::read_sheet(int index, XlsRows& rows) const
{
    rows.clear();
    unsigned int row_count = 0;
    unsigned short column_count = 0;
    if (!handle_ || index < 0 || index > 0xFFFF
        || freexl_select_active_worksheet(handle_, static_cast<unsigned short>(index)) != FREEXL_OK
        || freexl_worksheet_dimensions(handle_, &row_count, &column_count) != FREEXL_OK)
        return false;
    rows.assign(row_count, std::vector<XlsValue>(column_count));
    for (unsigned int r = 0; r < row_count; ++r) {
        for (unsigned short c = 0; c < column_count; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(handle_, r, c, &cell) != FREEXL_OK) {
                rows.clear();
                return false;
            }
            XlsValue& value = rows[r][c];
            switch (cell.type) {
            case FREEXL_CELL_INT:
                value.type = XlsValue::Type::Number;
                value.number = cell.value.int_value;
                break;
            case FREEXL_CELL_DOUBLE:
                value.type = XlsValue::Type::Number;
                value.number = cell.value.double_value;
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                value.type = XlsValue::Type::Text;
                value.text = QString::fromUtf8(cell.value.text_value);
                break;
            default: break;
            }
        }
    }
    if (strings_ && std::size_t(index) < strings_->sheet_offsets.size()
        && !put_shared_strings(*strings_, strings_->sheet_offsets[std::size_t(index)], rows)) {
        rows.clear();
        return false;
    }
    return true;
}
