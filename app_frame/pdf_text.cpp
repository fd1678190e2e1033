#include "app_frame/pdf_text.h"

#include <QFile>
#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPrinter>
#include <QRawFont>
#include <QSaveFile>
#include <QString>

namespace {

constexpr char16_t kFirstRadical = 0x2E80;
constexpr char16_t kLastRadical = 0x2FDF;

// Radical -> the ideograph the font draws with the same glyph.
using IdeographMap = QHash<char16_t, char16_t>;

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
        // The lowest ideograph of each glyph, over the BMP's unified ideographs.
        QString ideographs;
        for (char16_t c = 0x3400; c <= 0x4DBF; ++c)
            ideographs += QChar(c);
        for (char16_t c = 0x4E00; c <= 0x9FFF; ++c)
            ideographs += QChar(c);
        const QList<quint32> glyphs = raw.glyphIndexesForString(ideographs);
        QHash<quint32, char16_t> ideograph_of;
        for (qsizetype i = 0; i < glyphs.size() && i < ideographs.size(); ++i)
            if (glyphs[i] != 0 && !ideograph_of.contains(glyphs[i]))
                ideograph_of.insert(glyphs[i], ideographs[i].unicode());

        QString radicals;
        for (char16_t c = kFirstRadical; c <= kLastRadical; ++c)
            radicals += QChar(c);
        const QList<quint32> radical_glyphs = raw.glyphIndexesForString(radicals);
        for (qsizetype i = 0; i < radical_glyphs.size() && i < radicals.size(); ++i)
            if (radical_glyphs[i] != 0 && ideograph_of.contains(radical_glyphs[i]))
                map.insert(radicals[i].unicode(), ideograph_of.value(radical_glyphs[i]));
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
