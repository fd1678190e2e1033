#include "app_frame/pdf_text.h"

#include "app_frame/codec.h"

#include <QFile>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPrinter>
#include <QRawFont>
#include <QSaveFile>
#include <QString>

namespace {

// The code Qt names a glyph by -> the character the glyph is named by here.
using IdeographMap = QHash<char16_t, char16_t>;

// How much a character is preferred as the name of a glyph it shares with
// others: ASCII and the characters of GB2312 first, then the rest of GBK (the
// characters a shop types), then the others; lower is preferred.
int name_rank(char16_t c)
{
    if (c < 0x80)
        return 0;
    const quint16 code = gbk_code(c);
    if (code == 0)
        return 2;
    const int lead = code >> 8, trail = code & 0xFF;
    return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE ? 0 : 1;
}

IdeographMap shared_glyphs(const QFont& font)
{
    static QHash<QString, IdeographMap> cache;
    const QString key = font.family() + QLatin1Char('/') + QString::number(font.weight()) + QLatin1Char('/')
                        + QString::number(font.italic());
    const auto cached = cache.constFind(key);
    if (cached != cache.constEnd())
        return *cached;

    const QRawFont raw = QRawFont::fromFont(font);
    IdeographMap map;
    if (raw.isValid()) {
        // Every character of the BMP but the surrogates, in code order: Qt
        // names a glyph by the first of them the font draws with it.
        QString all;
        all.reserve(0x10000);
        for (char32_t c = 1; c < 0x10000; ++c)
            all += (c >= 0xD800 && c <= 0xDFFF) ? QChar(u' ') : QChar(char16_t(c));
        const QList<quint32> glyphs = raw.glyphIndexesForString(all);
        QHash<quint32, char16_t> named_by, preferred;
        for (qsizetype i = 0; i < glyphs.size() && i < all.size(); ++i) {
            const char16_t c = all[i].unicode();
            if (glyphs[i] == 0 || (c >= 0xD800 && c <= 0xDFFF))
                continue;
            if (!named_by.contains(glyphs[i])) {
                named_by.insert(glyphs[i], c);
                preferred.insert(glyphs[i], c);
            } else if (name_rank(c) < name_rank(preferred.value(glyphs[i]))) {
                preferred.insert(glyphs[i], c);
            }
        }
        for (auto it = named_by.constBegin(); it != named_by.constEnd(); ++it)
            if (preferred.value(it.key()) != it.value())
                map.insert(it.value(), preferred.value(it.key()));
    }
    cache.insert(key, map);
    return map;
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The four hex digits at i ("<XXXX>" without the brackets), or -1.
int code_at(const QByteArray& data, qsizetype i)
{
    if (i + 4 > data.size())
        return -1;
    int value = 0;
    for (int k = 0; k < 4; ++k) {
        const int digit = hex_value(data[i + k]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

void put_code(QByteArray& data, qsizetype i, char16_t code)
{
    static const char digits[] = "0123456789ABCDEF";
    for (int k = 3; k >= 0; --k, code >>= 4)
        data[i + k] = digits[code & 0xF];
}

// Rewrites the destinations of one "beginbfrange ... endbfrange" block in place.
// Its lines are "<first> <last> <code>" (consecutive glyphs named by consecutive
// codes from code on) or "<first> <last> [<code> ...]" (one code per glyph).
bool restore_range_block(QByteArray& data, qsizetype begin, qsizetype end, const IdeographMap& map)
{
    bool changed = false;
    qsizetype i = begin;
    while (i < end) {
        const qsizetype line_end = std::min(end, data.indexOf('\n', i) < 0 ? end : data.indexOf('\n', i));
        const QByteArray line = data.mid(i, line_end - i);
        // "<ffff> <llll> " is 14 characters; what follows is the destination.
        if (line.size() > 14 && line[0] == '<' && line[6] == ' ' && line[7] == '<') {
            const int first = code_at(data, i + 1), last = code_at(data, i + 8);
            if (line[14] == '[') {
                for (qsizetype k = i + 15; k + 5 < line_end; ++k) {
                    if (data[k] != '<')
                        continue;
                    const int code = code_at(data, k + 1);
                    if (code >= 0 && map.contains(char16_t(code))) {
                        put_code(data, k + 1, map.value(char16_t(code)));
                        changed = true;
                    }
                }
            } else if (line[14] == '<' && first >= 0 && first == last) {
                const int code = code_at(data, i + 15);
                if (code >= 0 && map.contains(char16_t(code))) {
                    put_code(data, i + 15, map.value(char16_t(code)));
                    changed = true;
                }
            }
            // A run of consecutive codes is left as it is: radicals never come
            // ten in code order, which is what Qt needs to write such a run.
        }
        i = line_end + 1;
    }
    return changed;
}

}  // namespace

bool restore_pdf_ideographs(const QString& path, const QList<QFont>& fonts)
{
    IdeographMap map;
    for (const QFont& font : fonts) {
        const IdeographMap shared = shared_glyphs(font);
        for (auto it = shared.constBegin(); it != shared.constEnd(); ++it)
            map.insert(it.key(), it.value());
    }
    if (map.isEmpty())
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = file.readAll();
    file.close();

    bool changed = false;
    qsizetype from = 0;
    for (;;) {
        const qsizetype cmap = data.indexOf("begincmap", from);
        if (cmap < 0)
            break;
        const qsizetype cmap_end = data.indexOf("endcmap", cmap);
        if (cmap_end < 0)
            break;
        qsizetype block = cmap;
        for (;;) {
            const qsizetype begin = data.indexOf("beginbfrange\n", block);
            if (begin < 0 || begin > cmap_end)
                break;
            const qsizetype end = data.indexOf("endbfrange", begin);
            if (end < 0 || end > cmap_end)
                break;
            changed = restore_range_block(data, begin + 13, end, map) || changed;
            block = end;
        }
        from = cmap_end;
    }
    if (!changed)
        return true;
    // Written beside and renamed over it: a failed write leaves the printout whole.
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(data) == data.size() && out.commit();
}

bool end_printing(QPainter& painter, const QPrinter& printer, const QList<QFont>& fonts)
{
    const bool ended = painter.end();
    if (ended && printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        restore_pdf_ideographs(printer.outputFileName(), fonts);
    return ended;
}
