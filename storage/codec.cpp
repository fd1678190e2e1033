#include "storage/codec.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <cerrno>
#include <mutex>
#include <vector>

namespace {

// Two-byte GBK area: lead 0x81..0xFE, trail 0x40..0xFE.
constexpr int kLeadCount = 0xFE - 0x81 + 1;
constexpr int kTrailCount = 0xFE - 0x40 + 1;

struct Tables {
    std::vector<char16_t> decode;  // [lead][trail] -> UTF-16 unit, 0 = not a 2-byte character
    std::vector<quint16> encode;   // UTF-16 unit -> GBK code (lead << 8 | trail), 0 = none
};

QByteArray iconv_convert(const char* to, const char* from, const QByteArray& in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray out(in.size() * 4 + 8, Qt::Uninitialized);
    char* src = const_cast<char*>(in.constData());
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    while (src_left > 0) {
        if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                break;
            // Skip one unconvertible input unit.
            const size_t step = std::min<size_t>(src_left, std::string_view(from) == "UTF-16LE" ? 2 : 1);
            src += step;
            src_left -= step;
        }
    }
    iconv_close(cd);
    out.resize(out.size() - static_cast<qsizetype>(dst_left));
    return out;
}

const Tables& tables()
{
    static Tables t;
    static std::once_flag once;
    std::call_once(once, [] {
        t.decode.assign(kLeadCount * kTrailCount, 0);
        t.encode.assign(0x10000, 0);
        iconv_t cd = iconv_open("UTF-16LE", "GB18030");
        for (int lead = 0x81; lead <= 0xFE; ++lead) {
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                char outbuf[8];
                char* src = in;
                size_t src_left = 2;
                char* dst = outbuf;
                size_t dst_left = sizeof outbuf;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) || dst_left != 6)
                    continue;
                const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(outbuf[0])
                                                            | (static_cast<unsigned char>(outbuf[1]) << 8));
                if (unit >= 0xD800 && unit <= 0xDFFF)
                    continue;
                t.decode[(lead - 0x81) * kTrailCount + (trail - 0x40)] = unit;
                if (t.encode[unit] == 0)
                    t.encode[unit] = static_cast<quint16>(lead << 8 | trail);
            }
        }
        iconv_close(cd);
    });
    return t;
}

} // namespace

bool is_escaped_byte(char16_t unit)
{
    return unit >= kEscapedByteFirst && unit <= kEscapedByteLast;
}

int gbk_char_size(const char* data, qsizetype size)
{
    if (size <= 0)
        return 0;
    const auto b0 = static_cast<unsigned char>(data[0]);
    if (b0 < 0x81 || b0 == 0xFF || size < 2)
        return 1;
    const auto b1 = static_cast<unsigned char>(data[1]);
    if (b1 >= 0x40 && b1 <= 0xFE && b1 != 0x7F)
        return 2;
    if (b1 >= 0x30 && b1 <= 0x39 && size >= 4) {
        const auto b2 = static_cast<unsigned char>(data[2]);
        const auto b3 = static_cast<unsigned char>(data[3]);
        if (b2 >= 0x81 && b2 <= 0xFE && b3 >= 0x30 && b3 <= 0x39)
            return 4;
    }
    return 1;
}

quint16 gbk_code(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xD800 && unit <= 0xDFFF))
        return 0;
    return tables().encode[unit];
}

QByteArray to_gbk(const QString& text)
{
    const Tables& t = tables();
    QByteArray out;
    out.reserve(text.size() * 2);
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            out.append(static_cast<char>(c));
            continue;
        }
        if (is_escaped_byte(c)) {
            out.append(static_cast<char>(c - kEscapedByteFirst + 0x80));
            continue;
        }
        if (c < 0xD800 || c > 0xDFFF) {
            if (const quint16 code = t.encode[c]) {
                out.append(static_cast<char>(code >> 8));
                out.append(static_cast<char>(code & 0xFF));
                continue;
            }
        }
        // Four-byte GB18030 (characters outside GBK, surrogate pairs).
        qsizetype len = 1;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF)
            len = 2;
        const QByteArray utf16(reinterpret_cast<const char*>(p + i), len * 2);
        out.append(iconv_convert("GB18030", "UTF-16LE", utf16));
        i += len - 1;
    }
    return out;
}

namespace {

// The character a multi-byte sequence stands for, when it has one that encodes
// back to exactly these bytes; empty otherwise.
QString decode_sequence(const char* data, int len)
{
    const QByteArray bytes(data, len);
    const QByteArray u = iconv_convert("UTF-16LE", "GB18030", bytes);
    if (u.size() < 2)
        return QString();
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(u.constData()), u.size() / 2);
    return to_gbk(text) == bytes ? text : QString();
}

} // namespace

QString from_gbk(const char* data, qsizetype size)
{
    // Most stored texts (numbers, dates, codes) are ASCII throughout.
    qsizetype ascii = 0;
    while (ascii < size && static_cast<unsigned char>(data[ascii]) < 0x80)
        ++ascii;
    if (ascii == size)
        return QString::fromLatin1(data, size);
    const Tables& t = tables();
    // Never more UTF-16 units than bytes: written in place, then cut to size.
    QString out(size, Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* o = begin;
    for (qsizetype k = 0; k < ascii; ++k)
        *o++ = static_cast<unsigned char>(data[k]);
    qsizetype i = ascii;
    while (i < size) {
        const auto b0 = static_cast<unsigned char>(data[i]);
        if (b0 < 0x80) {
            *o++ = b0;
            ++i;
            continue;
        }
        // The common case, a two-byte character of the table: written directly.
        if (b0 >= 0x81 && b0 <= 0xFE && i + 1 < size) {
            const auto b1 = static_cast<unsigned char>(data[i + 1]);
            if (b1 >= 0x40 && b1 <= 0xFE && b1 != 0x7F) {
                if (const char16_t unit = t.decode[(b0 - 0x81) * kTrailCount + (b1 - 0x40)]) {
                    *o++ = unit;
                    i += 2;
                    continue;
                }
            }
        }
        const int len = gbk_char_size(data + i, size - i);
        QString decoded;
        if (len == 2) {
            decoded = decode_sequence(data + i, 2);
        } else if (len == 4) {
            decoded = decode_sequence(data + i, 4);
        }
        if (decoded.isEmpty()) {
            // Not a character: the byte alone, kept so that it is written back as it was.
            *o++ = static_cast<char16_t>(kEscapedByteFirst + b0 - 0x80);
            ++i;
            continue;
        }
        // A sequence of len bytes decodes to at most len / 2 units.
        for (const QChar c : std::as_const(decoded))
            *o++ = c.unicode();
        i += len;
    }
    out.truncate(o - begin);
    return out;
}

QString from_gbk(const QByteArray& bytes)
{
    return from_gbk(bytes.constData(), bytes.size());
}

namespace {

// Encoded bytes of the character that starts at unit i; units gets the UTF-16
// units it takes (2 for a surrogate pair). A lone surrogate encodes to nothing.
int encoded_size(const QString& text, qsizetype i, int* units)
{
    const char16_t c = text.at(i).unicode();
    *units = 1;
    if (c < 0x80 || is_escaped_byte(c))
        return 1;
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return 4;
    }
    if (QChar::isSurrogate(c))
        return 0;
    return tables().encode[c] ? 2 : 4;
}

} // namespace

qsizetype gbk_length(const QString& text)
{
    qsizetype n = 0;
    int units = 1;
    for (qsizetype i = 0; i < text.size(); i += units)
        n += encoded_size(text, i, &units);
    return n;
}

QString gbk_left(const QString& text, qsizetype max_bytes)
{
    // Counted on the characters, not on re-read bytes: an escaped byte next to a
    // character would read back as another character.
    qsizetype n = 0;
    qsizetype i = 0;
    int units = 1;
    for (; i < text.size(); i += units) {
        const int size = encoded_size(text, i, &units);
        if (n + size > max_bytes)
            break;
        n += size;
    }
    return text.left(i);
}

QString gbk_pad_right(const QString& text, qsizetype width)
{
    const qsizetype len = gbk_length(text);
    return len >= width ? text : text + QString(width - len, QLatin1Char(' '));
}
