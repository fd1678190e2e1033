#include "app_frame/pinyin.h"

#include "storage/codec.h"

namespace {

// The stored (GBK) two-byte units the search code treats specially.
constexpr quint16 kFullWidthBlank = 0xA1A1;
constexpr quint16 kFullWidthAsciiFirst = 0xA3A1;  // ！ = full-width "!"
constexpr quint16 kFullWidthAsciiLast = 0xA3FE;   // ￣ = full-width "~"
constexpr quint16 kAlpha = 0xA6C1;
constexpr quint16 kBeta = 0xA6C2;

// The full-width two-byte unit of a character: printable ASCII and the blank
// become their GBK full-width forms; any other character its own two-byte
// code, or 0 when it has none (control characters, characters outside GBK).
quint16 full_width_unit(char16_t c)
{
    if (c == u' ')
        return kFullWidthBlank;
    if (c > 0x20 && c < 0x7F)
        return static_cast<quint16>(0xA300 | (c + 0x80));
    return gbk_code(c);
}

} // namespace

QString pinyin_initials(const QString& text)
{
    // Every character is taken to its full-width stored unit and then read back
    // unit by unit: a unit with a half-width form gives that form, α and β stay,
    // a GB2312 hanzi gives its letter, anything else nothing. Characters without
    // a two-byte unit give nothing either, so the walk never loses its step.
    QString out;
    out.reserve(text.size());
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        const quint16 unit = full_width_unit(c);
        if (unit == 0)
            continue;
        if (unit == kFullWidthBlank) {
            out += QLatin1Char(' ');
        } else if (unit >= kFullWidthAsciiFirst && unit <= kFullWidthAsciiLast) {
            out += QLatin1Char(static_cast<char>(unit & 0x7F));
        } else if (unit == kAlpha || unit == kBeta) {
            out += qc;
        } else {
            const int lead = unit >> 8;
            const int trail = unit & 0xFF;
            if (lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE) {
                if (const char letter = kPinyinInitials[(lead - 0xB0) * 94 + (trail - 0xA1)])
                    out += QLatin1Char(letter);
            }
        }
    }
    return out;
}
