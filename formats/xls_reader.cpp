#include "formats/xls_reader.h"
#include "formats/number_text.h"

#include <QFile>
#include <QDate>
#include <QFileInfo>
#include <QTime>
#include <QtEndian>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <utility>

// The workbook as read from its Workbook stream.
struct XlsReader::Book {
    QByteArray stream;                   // the BIFF8 Workbook stream
    std::vector<QString> texts;          // the shared strings, in their order
    std::vector<quint32> sheet_offsets;  // the BOF of each sheet, in BOUNDSHEET order
    QStringList sheet_names;
    std::vector<quint16> cell_formats;   // the number format of each XF record
    std::map<quint16, int> format_kinds; // custom number formats that show dates or times
    bool base_1904 = false;
    std::vector<bool> sheet_hidden;      // hidden or very hidden, in BOUNDSHEET order
    int active_sheet = 0;                // the sheet the workbook opens on

    // A number format that shows a number as text a plain number would lose:
    // one that pads it with leading zeros ("00000", "000-0000", "\"A\"0000"),
    // or the text format "@".
    struct Picture {
        // A placeholder ('0', '#', '?'), the decimal point '.', or literal text (0).
        struct Token {
            char placeholder = 0;
            QString literal;
        };
        bool text = false;  // "@": the number as it reads in general form
        std::vector<std::vector<Token>> sections;  // positive (and zero), then negative
    };
    std::map<quint16, Picture> pictures;  // by number format
};

namespace {

constexpr quint16 kBof = 0x0809, kEof = 0x000A, kBoundSheet = 0x0085, kSst = 0x00FC, kContinue = 0x003C,
                  kWindow1 = 0x003D, kLabelSst = 0x00FD, kFormat = 0x041E, kXf = 0x00E0, kDateMode = 0x0022,
                  kNumber = 0x0203, kRk = 0x027E, kMulRk = 0x00BD, kLabel = 0x0204, kBoolErr = 0x0205, kFormula = 0x0006,
                  kString = 0x0207, kBlank = 0x0201, kMulBlank = 0x00BE;
constexpr quint16 kBiff8 = 0x0600;
constexpr int kMaxColumns = 256;

// What a number format shows.
enum FormatKind { kPlain = 0, kDate = 1, kTime = 2, kDateTime = 3 };

// The Workbook stream of an OLE2 file. ok is false when the file is no OLE2 file
// or has no Workbook stream (older BIFF versions keep a "Book" stream), or the
// stream cannot be read.
QByteArray read_workbook_stream(const QString& path, bool* ok)
{
    // A damaged container is refused; libgsf's complaints about it are no news.
    static const bool initialised = [] {
        gsf_init();
        g_log_set_handler("libgsf:msole", G_LOG_LEVEL_MASK, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {},
                          nullptr);
        return true;
    }();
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
    if (stream) {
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

// The bytes of a record and its CONTINUE records (the SST, a STRING), read as
// the format splits them: fixed fields run on over a record boundary,
// character data goes on after a flag byte that tells its width.
class ContinuedReader {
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

// An XLUnicodeString (or, with short_length, a ShortXLUnicodeString): length,
// flags, the counts of formatting runs and phonetic bytes when flagged, the
// characters, then the runs and phonetic bytes, which are skipped.
bool read_unicode_text(ContinuedReader& in, bool short_length, QString* text)
{
    quint16 length = 0;
    quint8 short_count = 0, flags = 0;
    quint16 runs = 0;
    quint32 extra = 0;
    if (short_length ? !in.number(&short_count) : !in.number(&length))
        return false;
    if (short_length)
        length = short_count;
    if (!in.number(&flags) || ((flags & 0x08) && !in.number(&runs)) || ((flags & 0x04) && !in.number(&extra)))
        return false;
    return in.characters(length, flags & 0x01, text) && valid_utf16(*text) && in.bytes(4 * int(runs))
           && extra <= quint32(in.total()) && in.bytes(int(extra));
}

// The text of a single record's body at offset.
bool record_text(const Record& r, int offset, bool short_length, QString* text)
{
    if (offset >= r.size)
        return false;
    ContinuedReader in;
    in.add(r.body + offset, r.size - offset);
    return read_unicode_text(in, short_length, text);
}

// A record's body and the CONTINUE records after it, as one ContinuedReader; r ends
// on the last of them.
ContinuedReader continued(const QByteArray& stream, Record* r)
{
    ContinuedReader in;
    in.add(r->body, r->size);
    Record more;
    while (record_at(stream, r->next, &more) && more.type == kContinue) {
        in.add(more.body, more.size);
        *r = more;
    }
    return in;
}

bool read_shared_strings(ContinuedReader& sst, std::vector<QString>* texts)
{
    quint32 uses = 0, count = 0;
    if (!sst.number(&uses) || !sst.number(&count) || count > sst.total() / 3)
        return false;
    texts->reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        QString text;
        if (!read_unicode_text(sst, false, &text))
            return false;
        texts->push_back(std::move(text));
    }
    return true;
}

// What a custom number format shows: quoted texts, escaped characters and
// bracketed parts (colours, locales; elapsed [h] [m] [s] count as time) aside,
// y or d shows a date, h or s a time, and m a month unless there is a time.
int format_kind_of(const QString& code)
{
    QString plain;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype close = code.indexOf(QLatin1Char('"'), i + 1);
            i = close < 0 ? code.size() : close;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            const qsizetype close = code.indexOf(QLatin1Char(']'), i + 1);
            const QString inner = code.mid(i + 1, close < 0 ? -1 : close - i - 1).toLower();
            if (!inner.isEmpty() && QStringLiteral("hms").contains(inner.at(0)))
                plain += inner;
            i = close < 0 ? code.size() : close;
        } else {
            plain += c.toLower();
        }
    }
    const bool time = plain.contains(QLatin1Char('h')) || plain.contains(QLatin1Char('s'));
    const bool date = plain.contains(QLatin1Char('y')) || plain.contains(QLatin1Char('d'))
                      || (plain.contains(QLatin1Char('m')) && !time);
    return (date ? kDate : kPlain) | (time ? kTime : kPlain);
}

using Picture = XlsReader::Book::Picture;

// The picture of a number format that pads a number with leading zeros (at
// least two '0' before the decimal point of its first section) or shows it as
// text ("@"); nothing for any other format, and for anything this reader does
// not lay out as the spreadsheet does (thousands, percent, exponents,
// conditions, fractions, dates).
std::optional<Picture> picture_of(const QString& code)
{
    Picture picture;
    if (code.trimmed() == QLatin1String("@")) {
        picture.text = true;
        return picture;
    }
    std::vector<Picture::Token> section;
    const auto literal = [&](const QString& text) {
        if (!section.empty() && section.back().placeholder == 0)
            section.back().literal += text;
        else
            section.push_back({0, text});
    };
    const auto close_section = [&]() {
        const int points = int(std::count_if(section.begin(), section.end(),
                                             [](const Picture::Token& t) { return t.placeholder == '.'; }));
        const bool digits = std::any_of(section.begin(), section.end(), [](const Picture::Token& t) {
            return t.placeholder != 0 && t.placeholder != '.';
        });
        picture.sections.push_back(std::move(section));
        section.clear();
        return points <= 1 && digits;
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == QLatin1Char('"')) {
            const qsizetype close = code.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0)
                return std::nullopt;
            literal(code.mid(i + 1, close - i - 1));
            i = close;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 < code.size())
                literal(code.at(++i));
        } else if (c == QLatin1Char('_') || c == QLatin1Char('*')) {
            ++i;  // a space as wide as the next character, a fill: no text of their own
        } else if (c == QLatin1Char(';')) {
            if (!close_section())
                return std::nullopt;
            if (picture.sections.size() == 2)
                break;  // a third section is for zero, which the first shows as well
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?') || c == QLatin1Char('.')) {
            section.push_back({char(c.unicode()), QString()});
        } else if (c == QLatin1Char('[')) {
            // A colour changes no text; a currency or locale shows its symbol;
            // a condition (or elapsed time) is beyond this picture.
            const qsizetype close = code.indexOf(QLatin1Char(']'), i + 1);
            const QString inner = code.mid(i + 1, close - i - 1);
            if (close < 0 || inner.isEmpty())
                return std::nullopt;
            if (inner.startsWith(QLatin1Char('$')))
                literal(inner.mid(1).section(QLatin1Char('-'), 0, 0));
            else if (!std::all_of(inner.begin(), inner.end(), [](QChar l) { return l.isLetterOrNumber(); })
                     || QStringLiteral("hms").contains(inner.at(0).toLower()))
                return std::nullopt;
            i = close;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('%') || c == QLatin1Char(',')
                   || c == QLatin1Char('@')) {
            return std::nullopt;
        } else {
            literal(c);
        }
    }
    if (!section.empty() && !close_section())
        return std::nullopt;
    if (picture.sections.empty()
        || std::any_of(picture.sections.begin(), picture.sections.end(), [](const auto& s) { return s.empty(); }))
        return std::nullopt;
    int leading_zeros = 0;
    for (const Picture::Token& t : picture.sections.front()) {
        if (t.placeholder == '.')
            break;
        leading_zeros += t.placeholder == '0';
    }
    if (leading_zeros < 2)
        return std::nullopt;
    return picture;
}

// The number laid out by its picture as a spreadsheet shows it: the digits of
// the whole part right-aligned to its placeholders (the first takes any left
// over; '0' shows a zero where there is no digit, '?' a space, '#' nothing),
// the decimals rounded to the placeholders after the point (a '#' drops a
// trailing zero, a '?' shows it as a space).
QString picture_text(const Picture& picture, double number)
{
    if (picture.text)
        return plain_number_text(number, 15);
    const bool own_negative = number < 0 && picture.sections.size() > 1;
    const std::vector<Picture::Token>& tokens = picture.sections[own_negative ? 1 : 0];
    const double value = std::fabs(number);
    const auto is_digit = [](const Picture::Token& t) { return t.placeholder != 0 && t.placeholder != '.'; };
    const auto point =
        std::find_if(tokens.begin(), tokens.end(), [](const Picture::Token& t) { return t.placeholder == '.'; });
    const int decimals = int(std::count_if(point, tokens.end(), is_digit));
    const QString digits = QString::number(value, 'f', decimals);
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    QString whole = dot < 0 ? digits : digits.left(dot);
    QString fraction = dot < 0 ? QString() : digits.mid(dot + 1);
    if (whole == QLatin1String("0"))
        whole.clear();

    QStringList pieces;  // the whole part, from the right
    qsizetype left = whole.size();
    const auto first_placeholder = std::find_if(tokens.begin(), point, is_digit);
    for (auto it = point; it != tokens.begin();) {
        --it;
        if (it->placeholder == 0) {
            pieces.prepend(it->literal);
            continue;
        }
        QString shown;
        if (left > 0)
            shown = whole.at(--left);
        else if (it->placeholder == '0')
            shown = QStringLiteral("0");
        else if (it->placeholder == '?')
            shown = QStringLiteral(" ");
        if (it == first_placeholder) {
            shown.prepend(whole.left(left));
            left = 0;
        }
        pieces.prepend(shown);
    }
    // Trailing zeros under '#' are dropped, under '?' shown as spaces.
    std::vector<char> places;
    for (auto it = point; it != tokens.end(); ++it)
        if (is_digit(*it))
            places.push_back(it->placeholder);
    for (qsizetype i = fraction.size() - 1;
         i >= 0 && fraction.at(i) == QLatin1Char('0') && places[std::size_t(i)] != '0'; --i)
        fraction[i] = places[std::size_t(i)] == '?' ? QLatin1Char(' ') : QChar();
    qsizetype next = 0;
    for (auto it = point; it != tokens.end(); ++it) {
        if (it->placeholder == 0)
            pieces << it->literal;
        else if (it->placeholder == '.')
            pieces << QStringLiteral(".");
        else if (const QChar d = fraction.at(next++); !d.isNull())
            pieces << QString(d);
    }
    const bool negative = number < 0 && !own_negative
                          && std::any_of(digits.begin(), digits.end(), [](QChar d) { return d > u'0' && d <= u'9'; });
    return (negative ? QStringLiteral("-") : QString()) + pieces.join(QString());
}

// The shared strings, sheets, number formats and date base of a BIFF8 Workbook
// stream; false when the stream is no BIFF8 workbook or they cannot be read
// exactly.
bool read_globals(XlsReader::Book* book)
{
    const QByteArray& stream = book->stream;
    Record r;
    if (!record_at(stream, 0, &r) || r.type != kBof || r.size < 2 || qFromLittleEndian<quint16>(r.body) != kBiff8)
        return false;
    qsizetype at = r.next;
    for (; record_at(stream, at, &r) && r.type != kEof; at = r.next) {
        if (r.type == kBoundSheet) {
            QString name;
            if (r.size < 6 || !record_text(r, 6, true, &name))
                return false;
            book->sheet_offsets.push_back(qFromLittleEndian<quint32>(r.body));
            book->sheet_names << name;
            book->sheet_hidden.push_back((quint8(r.body[4]) & 0x03) != 0);
        } else if (r.type == kSst) {
            ContinuedReader sst = continued(stream, &r);
            if (!read_shared_strings(sst, &book->texts))
                return false;
        } else if (r.type == kFormat && r.size >= 2) {
            QString code;
            if (record_text(r, 2, false, &code)) {
                const quint16 id = qFromLittleEndian<quint16>(r.body);
                book->format_kinds[id] = format_kind_of(code);
                if (std::optional<XlsReader::Book::Picture> picture = picture_of(code))
                    book->pictures[id] = std::move(*picture);
                else
                    book->pictures.erase(id);
            }
        } else if (r.type == kXf && r.size >= 4) {
            book->cell_formats.push_back(qFromLittleEndian<quint16>(r.body + 2));
        } else if (r.type == kDateMode && r.size >= 2) {
            book->base_1904 = qFromLittleEndian<quint16>(r.body) == 1;
        } else if (r.type == kWindow1 && r.size >= 12) {
            book->active_sheet = qFromLittleEndian<quint16>(r.body + 10);
        }
    }
    return record_at(stream, at, &r) && r.type == kEof && !book->sheet_offsets.empty();
}

int format_kind(const XlsReader::Book& book, quint16 xf)
{
    if (xf >= book.cell_formats.size())
        return kPlain;
    const quint16 f = book.cell_formats[xf];
    // The built-in formats of dates and times, those of the Chinese locale included.
    if ((f >= 14 && f <= 17) || (f >= 27 && f <= 31) || (f >= 34 && f <= 36) || (f >= 50 && f <= 58))
        return kDate;
    if ((f >= 18 && f <= 21) || (f >= 32 && f <= 33) || (f >= 45 && f <= 47))
        return kTime;
    if (f == 22)
        return kDateTime;
    const auto it = book.format_kinds.find(f);
    return it == book.format_kinds.end() ? kPlain : it->second;
}

// The picture of the cell's number format, if it has one.
const Picture* cell_picture(const XlsReader::Book& book, quint16 xf)
{
    if (xf >= book.cell_formats.size())
        return nullptr;
    const quint16 f = book.cell_formats[xf];
    if (const auto it = book.pictures.find(f); it != book.pictures.end())
        return &it->second;
    static const Picture text_format{true, {}};  // the built-in "@"
    return f == 49 ? &text_format : nullptr;
}

double rk_number(quint32 rk)
{
    double value = 0;
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

// A number cell: dates and times (by the cell's format) as text, as
// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS".
XlsValue number_value(const XlsReader::Book& book, quint16 xf, double number)
{
    if (!std::isfinite(number))
        return {XlsValue::Type::Error, QStringLiteral("#NUM!"), 0};
    const int kind = format_kind(book, xf);
    if (kind == kPlain || number < 0 || number >= 2958466)
        return {XlsValue::Type::Number, QString(), number};
    qint64 days = qint64(std::floor(number));
    int seconds = int(std::lround((number - double(days)) * 86400));
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    // The 1900 system counts a 29 February 1900 that never was.
    const QDate date = book.base_1904 ? QDate(1904, 1, 1).addDays(days)
                                      : (days < 61 ? QDate(1899, 12, 31) : QDate(1899, 12, 30)).addDays(days);
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    const QString time = QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
    const QString text = kind == kDate ? day : kind == kTime ? time : day + QLatin1Char(' ') + time;
    return {XlsValue::Type::Text, text, 0};
}

QString error_text(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#ERROR!");
    }
}

struct SheetCell {
    quint16 row = 0, column = 0;
    XlsValue value;
    quint16 xf = 0;  // the cell's format
};

// A formula whose writer stored no result of its own (an empty text in its
// place, as writers that do not calculate leave it): its parsed expression and
// the format of its cell, worked out once every cell of the sheet is read.
struct UncalculatedFormula {
    std::size_t cell = 0;
    quint16 xf = 0;
    QByteArray tokens;
};

// Works out the formulas their writers left uncalculated, as a spreadsheet
// program shows them on opening: numbers, texts, booleans and error values,
// the arithmetic, comparison and joining operators, references to cells of
// the same sheet, IF, and SUM over cells and ranges. A formula of anything else
// (other functions, other sheets, names) has no value this reader can give.
class FormulaCalculator {
public:
    FormulaCalculator(const XlsReader::Book& book, std::vector<SheetCell>& cells,
                      const std::vector<UncalculatedFormula>& formulas)
        : book_(book), cells_(cells), formulas_(formulas)
    {
        // Each row's cells by column, the last of a cell written twice.
        std::map<quint16, std::vector<std::pair<quint16, std::size_t>>> rows;
        for (std::size_t i = 0; i < cells.size(); ++i)
            rows[cells[i].row].emplace_back(cells[i].column, i);
        for (auto& [row, in_row] : rows) {
            std::stable_sort(in_row.begin(), in_row.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            std::vector<std::pair<quint16, std::size_t>> once;
            for (const auto& c : in_row) {
                if (!once.empty() && once.back().first == c.first)
                    once.back() = c;
                else
                    once.push_back(c);
            }
            row_numbers_.push_back(row);
            row_cells_.push_back(std::move(once));
        }
        for (std::size_t i = 0; i < formulas.size(); ++i)
            pending_[formulas[i].cell] = i;
    }

    // Works every formula out; the steps it took: each row of a range looked
    // at and each cell visited.
    std::size_t run()
    {
        for (const UncalculatedFormula& f : formulas_)
            cell_value(f.cell, 0);
        return steps_;
    }

private:
    // A value while calculating: booleans are kept apart from numbers, as the
    // comparison and SUM of a spreadsheet program treat them.
    struct Value {
        enum Kind { Empty, Number, Text, Boolean, Error, Unknown } kind = Empty;
        double number = 0;
        QString text;
    };
    static constexpr int kMaxDepth = 64;

    static Value error(const char* code) { return {Value::Error, 0, QString::fromLatin1(code)}; }
    static Value unknown() { return {Value::Unknown, 0, QString()}; }

    // The value of a cell of the sheet, working out a formula left uncalculated.
    Value cell_value(std::size_t cell, int depth)
    {
        if (const auto it = pending_.find(cell); it != pending_.end()) {
            if (depth > kMaxDepth || busy_.count(cell))
                return unknown();  // a circle of references: no value
            busy_.insert(cell);
            const UncalculatedFormula& f = formulas_[it->second];
            const Value v = evaluate(f.tokens, depth + 1);
            busy_.erase(cell);
            pending_.erase(it);
            cells_[cell].value = to_cell(v, f.xf);
        }
        const XlsValue& v = cells_[cell].value;
        switch (v.type) {
        case XlsValue::Type::Number: return {Value::Number, v.number, QString()};
        case XlsValue::Type::Text: return {Value::Text, 0, v.text};
        case XlsValue::Type::Error: return v.text.isEmpty() ? unknown() : Value{Value::Error, 0, v.text};
        case XlsValue::Type::Empty: break;
        }
        return {};
    }
    // The cells of the sheet within rows first..last and columns first..last,
    // row by row: as many steps as the rows of the range that hold cells, and
    // the cells found.
    template <typename Visit>
    bool each_cell(quint16 first_row, quint16 last_row, quint16 first_column, quint16 last_column, Visit visit)
    {
        auto row = std::lower_bound(row_numbers_.begin(), row_numbers_.end(), first_row);
        for (; row != row_numbers_.end() && *row <= last_row; ++row) {
            ++steps_;
            const auto& in_row = row_cells_[std::size_t(row - row_numbers_.begin())];
            auto c = std::lower_bound(in_row.begin(), in_row.end(), first_column,
                                      [](const auto& cell, quint16 column) { return cell.first < column; });
            for (; c != in_row.end() && c->first <= last_column; ++c) {
                ++steps_;
                if (!visit(c->second))
                    return false;
            }
        }
        return true;
    }
    Value reference(quint16 row, quint16 column, int depth)
    {
        Value v;
        each_cell(row, row, column, column, [&](std::size_t cell) {
            v = cell_value(cell, depth);
            return false;
        });
        return v;
    }

    XlsValue to_cell(const Value& v, quint16 xf) const
    {
        switch (v.kind) {
        case Value::Number: return number_value(book_, xf, v.number);
        case Value::Boolean: return {XlsValue::Type::Number, QString(), v.number};
        case Value::Text: return {XlsValue::Type::Text, v.text, 0};
        case Value::Empty: return {XlsValue::Type::Number, QString(), 0};
        case Value::Error: return {XlsValue::Type::Error, v.text, 0};
        case Value::Unknown: break;
        }
        return {XlsValue::Type::Error, QString(), 0};
    }

    // A value as a number for arithmetic: an empty cell is 0, a text that
    // reads as a number is that number, any other text #VALUE!.
    static bool as_number(const Value& v, double* out, Value* fault)
    {
        switch (v.kind) {
        case Value::Empty: *out = 0; return true;
        case Value::Number:
        case Value::Boolean: *out = v.number; return true;
        case Value::Text: {
            bool ok = false;
            *out = v.text.trimmed().toDouble(&ok);
            if (ok && std::isfinite(*out))
                return true;
            *fault = error("#VALUE!");
            return false;
        }
        case Value::Error:
        case Value::Unknown: *fault = v; return false;
        }
        return false;
    }
    static QString as_text(const Value& v)
    {
        switch (v.kind) {
        case Value::Number: return plain_number_text(v.number, 15);
        case Value::Boolean: return v.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case Value::Text: return v.text;
        default: return QString();
        }
    }
    static Value arithmetic(quint8 op, const Value& a, const Value& b)
    {
        double x = 0, y = 0;
        Value fault;
        if (!as_number(a, &x, &fault) || !as_number(b, &y, &fault))
            return fault;
        double r = 0;
        switch (op) {
        case 0x03: r = x + y; break;
        case 0x04: r = x - y; break;
        case 0x05: r = x * y; break;
        case 0x06:
            if (y == 0)
                return error("#DIV/0!");
            r = x / y;
            break;
        default: r = std::pow(x, y); break;
        }
        return std::isfinite(r) ? Value{Value::Number, r, QString()} : error("#NUM!");
    }
    // Numbers below texts below booleans; texts without regard to case; an
    // empty cell as 0 or the empty text, as the other side is.
    static Value compare(quint8 op, Value a, Value b)
    {
        for (const Value* v : {&a, &b})
            if (v->kind == Value::Error || v->kind == Value::Unknown)
                return *v;
        const auto rank = [](const Value& v) { return v.kind == Value::Number ? 0 : v.kind == Value::Text ? 1 : 2; };
        // An empty cell is the empty text, FALSE or 0, as the other side is.
        const auto empty_as = [](const Value& other) {
            return Value{other.kind == Value::Empty ? Value::Number : other.kind, 0, QString()};
        };
        if (a.kind == Value::Empty)
            a = empty_as(b);
        if (b.kind == Value::Empty)
            b = empty_as(a);
        int order = 0;
        if (rank(a) != rank(b))
            order = rank(a) < rank(b) ? -1 : 1;
        else if (a.kind == Value::Text)
            order = a.text.compare(b.text, Qt::CaseInsensitive);
        else
            order = a.number < b.number ? -1 : a.number > b.number ? 1 : 0;
        bool r = false;
        switch (op) {
        case 0x09: r = order < 0; break;
        case 0x0A: r = order <= 0; break;
        case 0x0B: r = order == 0; break;
        case 0x0C: r = order >= 0; break;
        case 0x0D: r = order > 0; break;
        default: r = order != 0; break;
        }
        return {Value::Boolean, r ? 1.0 : 0.0, QString()};
    }

    // An operand of SUM: a value, or a range of the sheet.
    struct Operand {
        Value value;
        bool range = false;
        quint16 first_row = 0, last_row = 0, first_column = 0, last_column = 0;
    };
    Value resolve(const Operand& o, int depth)
    {
        if (!o.range)
            return o.value;
        if (o.first_row != o.last_row || o.first_column != o.last_column)
            return error("#VALUE!");
        return reference(o.first_row, o.first_column, depth);
    }
    // SUM: numbers and booleans given directly count, texts given directly as
    // numbers; within ranges only numbers count; any error decides.
    Value sum(const std::vector<Operand>& args, int depth)
    {
        double total = 0;
        for (const Operand& o : args) {
            if (o.range) {
                std::vector<std::size_t> inside;
                each_cell(o.first_row, o.last_row, o.first_column, o.last_column, [&](std::size_t cell) {
                    inside.push_back(cell);
                    return true;
                });
                for (std::size_t cell : inside) {
                    const Value v = cell_value(cell, depth);
                    if (v.kind == Value::Error || v.kind == Value::Unknown)
                        return v;
                    if (v.kind == Value::Number)
                        total += v.number;
                }
                continue;
            }
            double x = 0;
            Value fault;
            if (!as_number(o.value, &x, &fault))
                return fault;
            total += x;
        }
        return std::isfinite(total) ? Value{Value::Number, total, QString()} : error("#NUM!");
    }

    // IF: the second argument when the first is true (a number other than 0),
    // else the third, FALSE without one; a text condition other than TRUE or
    // FALSE is #VALUE!.
    Value choose(const std::vector<Operand>& args, int depth)
    {
        const Value condition = resolve(args[0], depth);
        bool yes = false;
        switch (condition.kind) {
        case Value::Error:
        case Value::Unknown: return condition;
        case Value::Empty: break;
        case Value::Number:
        case Value::Boolean: yes = condition.number != 0; break;
        case Value::Text:
            if (condition.text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
                yes = true;
            else if (condition.text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) != 0)
                return error("#VALUE!");
            break;
        }
        if (yes)
            return resolve(args[1], depth);
        if (args.size() > 2)
            return resolve(args[2], depth);
        return {Value::Boolean, 0, QString()};
    }

    Value evaluate(const QByteArray& tokens, int depth)
    {
        std::vector<Operand> stack;
        const char* p = tokens.constData();
        const int size = int(tokens.size());
        int at = 0;
        const auto need = [&](int n) { return at + n <= size; };
        const auto pop = [&]() {
            Operand o = std::move(stack.back());
            stack.pop_back();
            return o;
        };
        while (at < size) {
            const quint8 ptg = quint8(p[at++]);
            const quint8 base = ptg < 0x20 ? ptg : quint8((ptg & 0x1F) | 0x20);
            switch (base) {
            case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08:
            case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x0E: {
                if (stack.size() < 2)
                    return unknown();
                const Value b = resolve(pop(), depth);
                const Value a = resolve(pop(), depth);
                Value r;
                if (base == 0x08) {
                    if (a.kind == Value::Error || a.kind == Value::Unknown)
                        r = a;
                    else if (b.kind == Value::Error || b.kind == Value::Unknown)
                        r = b;
                    else
                        r = {Value::Text, 0, as_text(a) + as_text(b)};
                } else if (base >= 0x09) {
                    r = compare(base, a, b);
                } else {
                    r = arithmetic(base, a, b);
                }
                stack.push_back({r});
                break;
            }
            case 0x12: case 0x13: case 0x14: {
                if (stack.empty())
                    return unknown();
                const Value a = resolve(pop(), depth);
                double x = 0;
                Value fault;
                if (!as_number(a, &x, &fault))
                    stack.push_back({fault});
                else
                    stack.push_back({Value{Value::Number, base == 0x13 ? -x : base == 0x14 ? x / 100 : x, QString()}});
                break;
            }
            case 0x15:  // parentheses: the value is already in place
                break;
            case 0x17: {  // a text
                if (!need(2))
                    return unknown();
                const int length = quint8(p[at]);
                const bool wide = quint8(p[at + 1]) & 0x01;
                at += 2;
                if (!need(length * (wide ? 2 : 1)))
                    return unknown();
                QString text;
                for (int i = 0; i < length; ++i)
                    text += wide ? QChar(qFromLittleEndian<quint16>(p + at + 2 * i)) : QChar(quint8(p[at + i]));
                at += length * (wide ? 2 : 1);
                stack.push_back({Value{Value::Text, 0, text}});
                break;
            }
            case 0x19: {  // attributes: spaces and volatility change nothing, a one-range SUM sums;
                          // IF's jumps are skipped, both branches lying in order before it
                if (!need(3))
                    return unknown();
                const quint8 flags = quint8(p[at]);
                at += 3;
                if (flags & 0x10) {
                    if (stack.empty())
                        return unknown();
                    const Operand o = pop();
                    stack.push_back({sum({o}, depth)});
                } else if (flags & ~quint8(0x4B)) {
                    return unknown();  // CHOOSE and its jumps
                }
                break;
            }
            case 0x1C:
                if (!need(1))
                    return unknown();
                stack.push_back({Value{Value::Error, 0, error_text(quint8(p[at++]))}});
                break;
            case 0x1D:
                if (!need(1))
                    return unknown();
                stack.push_back({Value{Value::Boolean, p[at++] ? 1.0 : 0.0, QString()}});
                break;
            case 0x1E:
                if (!need(2))
                    return unknown();
                stack.push_back({Value{Value::Number, double(qFromLittleEndian<quint16>(p + at)), QString()}});
                at += 2;
                break;
            case 0x1F:
                if (!need(8))
                    return unknown();
                stack.push_back({Value{Value::Number, qFromLittleEndian<double>(p + at), QString()}});
                at += 8;
                break;
            case 0x22: {  // a function of a variable number of arguments: SUM, IF
                if (!need(3))
                    return unknown();
                const int count = quint8(p[at]);
                const quint16 function = qFromLittleEndian<quint16>(p + at + 1) & 0x7FFF;
                at += 3;
                if ((function != 4 && function != 1) || int(stack.size()) < count
                    || (function == 1 && (count < 2 || count > 3)))
                    return unknown();
                std::vector<Operand> args(stack.end() - count, stack.end());
                stack.resize(stack.size() - std::size_t(count));
                stack.push_back({function == 4 ? sum(args, depth) : choose(args, depth)});
                break;
            }
            case 0x24: {  // a cell of the sheet
                if (!need(4))
                    return unknown();
                Operand o;
                o.range = true;
                o.first_row = o.last_row = qFromLittleEndian<quint16>(p + at);
                o.first_column = o.last_column = qFromLittleEndian<quint16>(p + at + 2) & 0x3FFF;
                at += 4;
                stack.push_back(o);
                break;
            }
            case 0x25: {  // a range of the sheet
                if (!need(8))
                    return unknown();
                Operand o;
                o.range = true;
                o.first_row = qFromLittleEndian<quint16>(p + at);
                o.last_row = qFromLittleEndian<quint16>(p + at + 2);
                o.first_column = qFromLittleEndian<quint16>(p + at + 4) & 0x3FFF;
                o.last_column = qFromLittleEndian<quint16>(p + at + 6) & 0x3FFF;
                at += 8;
                if (o.first_row > o.last_row || o.first_column > o.last_column)
                    return unknown();
                stack.push_back(o);
                break;
            }
            default:
                return unknown();
            }
        }
        if (stack.size() != 1)
            return unknown();
        return resolve(stack.back(), depth);
    }

    const XlsReader::Book& book_;
    std::vector<SheetCell>& cells_;
    const std::vector<UncalculatedFormula>& formulas_;
    std::vector<quint16> row_numbers_;  // the rows that hold cells, ascending
    std::vector<std::vector<std::pair<quint16, std::size_t>>> row_cells_;  // (column, cell) of each
    std::size_t steps_ = 0;
    std::map<std::size_t, std::size_t> pending_;
    std::set<std::size_t> busy_;
};

// Every cell of the sheet whose BOF is at offset, in file order; false when the
// sheet cannot be read (a record cut short, a shared string that does not
// exist, a text that cannot be read exactly).
bool read_cells(const XlsReader::Book& book, quint32 offset, std::vector<SheetCell>& cells, std::size_t& formula_steps)
{
    const QByteArray& stream = book.stream;
    Record r;
    if (!record_at(stream, offset, &r) || r.type != kBof)
        return false;
    std::optional<std::size_t> awaiting_text;  // a formula whose text follows in a STRING record
    // Formulas holding an empty text as their result: the empty text a
    // spreadsheet program calculated (LibreOffice's =IF(...;"";...)), unless
    // the writer calculated nothing at all (xlwt marks every formula so).
    std::vector<UncalculatedFormula> empty_results;
    bool calculated = false;  // a formula of the sheet holds a result of another kind
    const auto at_cell = [&](const Record& rec, XlsValue value) {
        cells.push_back({qFromLittleEndian<quint16>(rec.body), qFromLittleEndian<quint16>(rec.body + 2),
                         std::move(value), qFromLittleEndian<quint16>(rec.body + 4)});
    };
    int depth = 1;  // charts inside a sheet bring their own BOF and EOF
    for (qsizetype at = r.next; depth > 0 && record_at(stream, at, &r); at = r.next) {
        if (r.type == kBof) {
            ++depth;
            continue;
        }
        if (r.type == kEof) {
            --depth;
            continue;
        }
        if (depth != 1)
            continue;
        const char* b = r.body;
        const quint16 xf = r.size >= 6 ? qFromLittleEndian<quint16>(b + 4) : 0;
        switch (r.type) {
        case kLabelSst: {
            if (r.size < 10)
                return false;
            const quint32 index = qFromLittleEndian<quint32>(b + 6);
            if (index >= book.texts.size())
                return false;
            at_cell(r, {XlsValue::Type::Text, book.texts[index], 0});
            break;
        }
        case kLabel: {
            QString text;
            if (r.size < 8 || !record_text(r, 6, false, &text))
                return false;
            at_cell(r, {XlsValue::Type::Text, text, 0});
            break;
        }
        case kNumber:
            if (r.size < 14)
                return false;
            at_cell(r, number_value(book, xf, qFromLittleEndian<double>(b + 6)));
            break;
        case kRk:
            if (r.size < 10)
                return false;
            at_cell(r, number_value(book, xf, rk_number(qFromLittleEndian<quint32>(b + 6))));
            break;
        case kMulRk: {
            if (r.size < 6 || (r.size - 6) % 6 != 0)
                return false;
            const quint16 row = qFromLittleEndian<quint16>(b);
            const quint16 first = qFromLittleEndian<quint16>(b + 2);
            for (int i = 0; i < (r.size - 6) / 6; ++i) {
                const char* item = b + 4 + 6 * i;
                if (first + i >= kMaxColumns)
                    return false;
                const quint16 item_xf = qFromLittleEndian<quint16>(item);
                cells.push_back({row, quint16(first + i),
                                 number_value(book, item_xf, rk_number(qFromLittleEndian<quint32>(item + 2))),
                                 item_xf});
            }
            break;
        }
        case kBlank:
        case kMulBlank:
            // A format without a value: spreadsheet programs write them down
            // to the last row of a formatted column; they hold nothing.
            if (r.size < 6)
                return false;
            break;
        case kBoolErr:
            if (r.size < 8)
                return false;
            at_cell(r, b[7] ? XlsValue{XlsValue::Type::Error, error_text(quint8(b[6])), 0}
                                : XlsValue{XlsValue::Type::Number, QString(), double(quint8(b[6]) != 0)});
            break;
        case kFormula: {
            if (r.size < 20)
                return false;
            const char* result = b + 6;
            if (quint8(result[6]) != 0xFF || quint8(result[7]) != 0xFF) {
                at_cell(r, number_value(book, xf, qFromLittleEndian<double>(result)));
                calculated = true;
                break;
            }
            calculated = calculated || quint8(result[0]) != 3;
            switch (quint8(result[0])) {
            case 0:  // the text follows in a STRING record
                at_cell(r, {XlsValue::Type::Error, QString(), 0});
                awaiting_text = cells.size() - 1;
                continue;
            case 1: at_cell(r, {XlsValue::Type::Number, QString(), double(quint8(result[2]) != 0)}); break;
            case 2: at_cell(r, {XlsValue::Type::Error, error_text(quint8(result[2])), 0}); break;
            case 3: {
                at_cell(r, {XlsValue::Type::Text, QString(), 0});
                const int length = r.size >= 22 ? qFromLittleEndian<quint16>(b + 20) : 0;
                if (length > 0) {
                    if (22 + length > r.size)
                        return false;
                    empty_results.push_back({cells.size() - 1, xf, QByteArray(b + 22, length)});
                }
                break;
            }
            default: at_cell(r, {XlsValue::Type::Error, QString(), 0}); break;
            }
            break;
        }
        case kString: {
            if (!awaiting_text)
                break;
            ContinuedReader in = continued(stream, &r);
            QString text;
            if (!read_unicode_text(in, false, &text))
                return false;
            cells[*awaiting_text].value = {XlsValue::Type::Text, text, 0};
            break;
        }
        default:
            continue;  // records that hold no value leave a waiting formula waiting
        }
        awaiting_text.reset();
    }
    if (depth != 0)
        return false;
    // A writer that calculated nothing left every formula for the reader to
    // work out, as a spreadsheet program shows it on opening.
    if (!calculated)
        formula_steps = FormulaCalculator(book, cells, empty_results).run();
    // Numbers whose format shows them as text come as that text, once the
    // formulas have counted with them as numbers.
    for (SheetCell& c : cells)
        if (c.value.type == XlsValue::Type::Number)
            if (const Picture* picture = cell_picture(book, c.xf))
                c.value = {XlsValue::Type::Text, picture_text(*picture, c.value.number), 0};
    return true;
}

} // namespace

QString XlsValue::to_text() const
{
    switch (type) {
    case Type::Text:
    case Type::Error: return text;
    case Type::Number: return plain_number_text(number, 15);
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
    auto book = std::make_unique<Book>();
    bool read = false;
    book->stream = read_workbook_stream(path, &read);
    if (!read || !read_globals(book.get()))
        return false;
    book_ = std::move(book);
    return true;
}

void XlsReader::close()
{
    book_.reset();
}

QStringList XlsReader::sheet_names() const
{
    return book_ ? book_->sheet_names : QStringList();
}

bool XlsReader::sheet_hidden(int index) const
{
    return book_ && index >= 0 && std::size_t(index) < book_->sheet_hidden.size()
           && book_->sheet_hidden[std::size_t(index)];
}

int XlsReader::active_sheet() const
{
    if (!book_)
        return -1;
    const int count = int(book_->sheet_names.size());
    if (book_->active_sheet < count && !sheet_hidden(book_->active_sheet))
        return book_->active_sheet;
    for (int i = 0; i < count; ++i)
        if (!sheet_hidden(i))
            return i;
    return count > 0 ? 0 : -1;
}

bool XlsReader::read_sheet(int index, XlsRows& rows, QString* too_large) const
{
    rows.clear();
    if (too_large)
        too_large->clear();
    std::vector<SheetCell> cells;
    formula_steps_ = 0;
    if (!book_ || index < 0 || std::size_t(index) >= book_->sheet_offsets.size()
        || !read_cells(*book_, book_->sheet_offsets[std::size_t(index)], cells, formula_steps_))
        return false;
    int height = 0, width = 0;
    for (const SheetCell& c : cells) {
        if (c.column >= kMaxColumns)
            return false;
        height = std::max(height, c.row + 1);
        width = std::max(width, c.column + 1);
    }
    if (qint64(height) * width > kXlsMaxSheetCells) {
        if (too_large)
            *too_large = QStringLiteral("工作表中有数据的区域太大：%1行×%2列，超过了能读取的%3个单元格。"
                                        "请把数据分到几个工作表后再导入！")
                             .arg(height)
                             .arg(width)
                             .arg(kXlsMaxSheetCells);
        return false;
    }
    rows.assign(std::size_t(height), std::vector<XlsValue>(std::size_t(width)));
    for (SheetCell& c : cells)
        rows[c.row][c.column] = std::move(c.value);
    return true;
}
