#include "formats/pdf_text.h"

#include "storage/codec.h"
#include "storage/database.h"
#include "storage/environment_faults.h"
#include "storage/file_gate.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QRawFont>
#include <QRegularExpression>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include <algorithm>

namespace {

// The code Qt names a glyph by -> the character the glyph is named by here.
using IdeographMap = QHash<char16_t, char16_t>;

// The most entries a "beginbfrange" block may hold.
constexpr qsizetype kMostRangesPerBlock = 100;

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

// The characters the font draws with one glyph, under the lowest of them (the
// code Qt names the glyph by); glyphs of one character are left out.
using GlyphSharers = QHash<char16_t, QString>;

GlyphSharers shared_glyphs(const QFont& font)
{
    static QHash<QString, GlyphSharers> cache;
    const QString key = font.family() + QLatin1Char('/') + QString::number(font.weight()) + QLatin1Char('/')
                        + QString::number(font.italic());
    const auto cached = cache.constFind(key);
    if (cached != cache.constEnd())
        return *cached;

    const QRawFont raw = QRawFont::fromFont(font);
    GlyphSharers sharers;
    if (raw.isValid()) {
        // Every character of the BMP but the surrogates, in code order: Qt
        // names a glyph by the first of them the font draws with it.
        QString all;
        all.reserve(0x10000);
        for (char32_t c = 1; c < 0x10000; ++c)
            all += (c >= 0xD800 && c <= 0xDFFF) ? QChar(u' ') : QChar(char16_t(c));
        const QList<quint32> glyphs = raw.glyphIndexesForString(all);
        QHash<quint32, QString> by_glyph;
        for (qsizetype i = 0; i < glyphs.size() && i < all.size(); ++i) {
            const char16_t c = all[i].unicode();
            if (glyphs[i] == 0 || (c >= 0xD800 && c <= 0xDFFF))
                continue;
            by_glyph[glyphs[i]] += QChar(c);
        }
        for (const QString& chars : std::as_const(by_glyph))
            if (chars.size() > 1)
                sharers.insert(chars.at(0).unicode(), chars);
    }
    cache.insert(key, sharers);
    return sharers;
}

// The character a shared glyph is named by: of those the print drew, else of
// all that share it, the one a shop writes (name_rank), the lowest code first.
char16_t glyph_name(const QString& sharers, const QString& printed)
{
    const auto best = [](const QString& chars, bool only_printed, const QString& printed_chars) {
        char16_t chosen = 0;
        for (const QChar c : chars) {
            if (only_printed && !printed_chars.contains(c))
                continue;
            if (chosen == 0 || name_rank(c.unicode()) < name_rank(chosen))
                chosen = c.unicode();
        }
        return chosen;
    };
    const char16_t drawn = best(sharers, true, printed);
    return drawn != 0 ? drawn : best(sharers, false, printed);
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

// Renames the shared glyphs of one entry of a "beginbfrange" block. An entry is
// "<first> <last> <code>" (consecutive glyphs named by consecutive codes from
// code on) or "<first> <last> [<code> ...]" (one code per glyph).
void rename_entry(QByteArray& entry, const IdeographMap& map)
{
    // "<ffff> <llll> " is 14 characters; what follows is the destination.
    if (entry[14] == '[') {
        for (qsizetype k = 15; k + 5 < entry.size(); ++k) {
            if (entry[k] != '<')
                continue;
            const int code = code_at(entry, k + 1);
            if (code >= 0 && map.contains(char16_t(code)))
                put_code(entry, k + 1, map.value(char16_t(code)));
        }
    } else if (code_at(entry, 1) == code_at(entry, 8)) {
        const int code = code_at(entry, 15);
        if (code >= 0 && map.contains(char16_t(code)))
            put_code(entry, 15, map.value(char16_t(code)));
    }
    // A run of consecutive codes is left as it is: radicals never come ten in
    // code order, which is what Qt needs to write such a run.
}

// The entries of every "beginbfrange" block of one CMap, from the first block's
// count line to the last block's end, and where that stretch lies. An entry is
// taken wherever it stands: Qt at times writes stray bytes of its memory after
// a block's count line, and the entry that follows them on the same line would
// be lost to a reader (its characters read back as nothing).
struct RangeBlocks {
    qsizetype from = -1;  // start of the first "N beginbfrange" line
    qsizetype to = -1;    // just after the last "endbfrange" line
    QList<QByteArray> entries;
};

RangeBlocks range_blocks(const QByteArray& data, qsizetype cmap, qsizetype cmap_end)
{
    static const QRegularExpression entry(QStringLiteral(
        "<[0-9A-Fa-f]{4}> <[0-9A-Fa-f]{4}> (?:<[0-9A-Fa-f]{4,8}>|\\[(?:<[0-9A-Fa-f]{4,8}> ?)*\\])"));
    RangeBlocks blocks;
    qsizetype at = cmap;
    for (;;) {
        const qsizetype begin = data.indexOf("beginbfrange\n", at);
        if (begin < 0 || begin > cmap_end)
            break;
        const qsizetype end = data.indexOf("endbfrange", begin);
        if (end < 0 || end > cmap_end)
            break;
        if (blocks.from < 0)
            blocks.from = data.lastIndexOf('\n', begin) + 1;
        const QString block = QString::fromLatin1(data.mid(begin + 13, end - begin - 13));
        for (auto m = entry.globalMatch(block); m.hasNext();)
            blocks.entries.append(m.next().captured().toLatin1());
        at = end + 10;
        blocks.to = at < data.size() && data[at] == '\n' ? at + 1 : at;
    }
    return blocks;
}

// The blocks written again, at most 100 entries each, each stating its count.
QByteArray counted_blocks(const QList<QByteArray>& entries)
{
    QByteArray out;
    for (qsizetype i = 0; i < entries.size(); i += kMostRangesPerBlock) {
        const qsizetype n = std::min<qsizetype>(kMostRangesPerBlock, entries.size() - i);
        out += QByteArray::number(n) + " beginbfrange\n";
        for (qsizetype k = i; k < i + n; ++k)
            out += entries[k] + '\n';
        out += "endbfrange\n";
    }
    return out;
}

// One change of the file: the bytes at [at, at + length) become text.
struct Edit {
    qsizetype at;
    qsizetype length;
    QByteArray text;
};

// The file with the edits made (in order of position, none overlapping), its
// cross-reference table and "startxref" moved with the bytes they point at.
// Empty when the file has no table of the form the writer makes.
QByteArray with_edits(const QByteArray& data, QList<Edit> edits)
{
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
    const auto moved = [&edits](qsizetype offset) {
        qsizetype shift = 0;
        for (const Edit& e : edits)
            if (e.at < offset)
                shift += e.text.size() - e.length;
        return offset + shift;
    };
    const qsizetype startxref = data.lastIndexOf("startxref\n");
    if (startxref < 0)
        return {};
    bool ok = false;
    const qsizetype xref = data.mid(startxref + 10, data.indexOf('\n', startxref + 10) - startxref - 10).trimmed().toLongLong(&ok);
    if (!ok || !data.mid(xref).startsWith("xref\n"))
        return {};
    // "xref\n0 N\n", then N entries of 20 bytes: "oooooooooo ggggg n \n".
    const qsizetype header_end = data.indexOf('\n', xref + 5);
    const QList<QByteArray> header = data.mid(xref + 5, header_end - xref - 5).trimmed().split(' ');
    const qsizetype count = header.size() == 2 ? header[1].toLongLong() : -1;
    const qsizetype table = header_end + 1;
    if (count <= 0 || table + count * 20 > startxref)
        return {};
    QList<Edit> all = edits;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype entry = table + i * 20;
        if (data[entry + 17] != 'n')
            continue;
        const qsizetype offset = data.mid(entry, 10).toLongLong(&ok);
        if (!ok)
            return {};
        all.append({entry, 10, QByteArray::number(moved(offset)).rightJustified(10, '0')});
    }
    const qsizetype number_at = startxref + 10;
    const qsizetype number_end = data.indexOf('\n', number_at);
    all.append({number_at, number_end - number_at, QByteArray::number(moved(xref))});
    std::sort(all.begin(), all.end(), [](const Edit& a, const Edit& b) { return a.at < b.at; });
    QByteArray out;
    out.reserve(data.size() + 1024);
    qsizetype from = 0;
    for (const Edit& e : all) {
        out += data.mid(from, e.at - from);
        out += e.text;
        from = e.at + e.length;
    }
    out += data.mid(from);
    return out;
}

// The "/Length N" of the stream that holds position at: where N is, or -1.
qsizetype stream_length_at(const QByteArray& data, qsizetype at, qsizetype* digits)
{
    const qsizetype stream = data.lastIndexOf("stream\n", at);
    const qsizetype length = data.lastIndexOf("/Length ", stream);
    const qsizetype object = data.lastIndexOf(" obj", stream);
    if (stream < 0 || length < 0 || length < object)
        return -1;
    qsizetype end = length + 8;
    while (end < data.size() && data[end] >= '0' && data[end] <= '9')
        ++end;
    *digits = end - length - 8;
    return *digits > 0 ? length + 8 : -1;
}

}  // namespace

bool restore_pdf_ideographs(const QString& path, const QList<QFont>& fonts, const QString& printed)
{
    IdeographMap map;
    for (const QFont& font : fonts) {
        const GlyphSharers shared = shared_glyphs(font);
        for (auto it = shared.constBegin(); it != shared.constEnd(); ++it)
            if (const char16_t name = glyph_name(it.value(), printed); name != it.key())
                map.insert(it.key(), name);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray data = file.readAll();
    file.close();

    QList<Edit> edits;
    qsizetype from = 0;
    for (;;) {
        const qsizetype cmap = data.indexOf("begincmap", from);
        if (cmap < 0)
            break;
        const qsizetype cmap_end = data.indexOf("endcmap", cmap);
        if (cmap_end < 0)
            break;
        // Each block states the entries it holds, at most 100: a reader stops
        // at the count a block states and would drop the text of the rest.
        RangeBlocks blocks = range_blocks(data, cmap, cmap_end);
        for (QByteArray& entry : blocks.entries)
            rename_entry(entry, map);
        const QByteArray counted = counted_blocks(blocks.entries);
        qsizetype digits = 0;
        const qsizetype length_at = blocks.from < 0 ? -1 : stream_length_at(data, blocks.from, &digits);
        if (length_at >= 0 && counted != data.mid(blocks.from, blocks.to - blocks.from)) {
            const qsizetype length = data.mid(length_at, digits).toLongLong();
            const qsizetype grown = counted.size() - (blocks.to - blocks.from);
            edits.append({blocks.from, blocks.to - blocks.from, counted});
            edits.append({length_at, digits, QByteArray::number(length + grown)});
        }
        from = cmap_end;
    }
    if (edits.isEmpty())
        return true;
    data = with_edits(data, edits);
    if (data.isEmpty())
        return true;
    // Written beside and renamed over it: a failed write leaves the printout whole.
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(data) == data.size() && out.commit();
}

namespace {

// A print to a PDF file under way: the file it is for, and the scratch folder
// the printer writes into meanwhile.
struct PendingFile {
    QString target;
    std::shared_ptr<QTemporaryDir> scratch;
};

QHash<const QPrinter*, PendingFile>& pending_files()
{
    static QHash<const QPrinter*, PendingFile> files;
    return files;
}

void set_fault(QString* fault, const QString& text)
{
    if (fault)
        *fault = text;
}

} // namespace

// Not the pages of a preview, which paints on the same printer through an
// engine of its own.
bool writes_pdf_file(QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()
           && printer.paintEngine() && printer.paintEngine()->type() == QPaintEngine::Pdf;
}

bool begin_printing(QPainter& painter, QPrinter& printer, QString* fault)
{
    if (!writes_pdf_file(printer))
        return painter.begin(&printer);
    const QString target = printer.outputFileName();
    // A PDF file is an export: for a logged-in operator, only a print that
    // passed the file gate writes one.
    if (!file_writes_allowed()) {
        set_fault(fault, QStringLiteral("当前操作员已不能导出数据。"));
        return false;
    }
    // Never begun where the file cannot be written.
    if (const QString why = file_write_fault_message(target, 0, resolved_database_path()); !why.isEmpty()) {
        set_fault(fault, why);
        return false;
    }
    auto scratch = std::make_shared<QTemporaryDir>();
    if (!scratch->isValid()) {
        set_fault(fault, file_not_written_message(target, 0));
        return false;
    }
    printer.setOutputFileName(scratch->filePath(QStringLiteral("print.pdf")));
    if (!painter.begin(&printer)) {
        printer.setOutputFileName(target);
        set_fault(fault, file_not_written_message(target, 0));
        return false;
    }
    pending_files().insert(&printer, {target, scratch});
    return true;
}

bool end_printing(QPainter& painter, QPrinter& printer, const QList<QFont>& fonts, const QString& printed,
                  QString* fault)
{
    const bool ended = painter.end();
    const auto pending = pending_files().find(&printer);
    if (pending == pending_files().end()) {
        if (ended && printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
            restore_pdf_ideographs(printer.outputFileName(), fonts, printed);
        return ended;
    }
    const PendingFile file = pending.value();
    pending_files().erase(pending);
    const QString drawn = printer.outputFileName();
    printer.setOutputFileName(file.target);
    if (ended)
        restore_pdf_ideographs(drawn, fonts, printed);
    QFile in(drawn);
    const QByteArray data = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    in.close();
    // A file the scratch disk cut short is no print.
    if (!ended || !data.trimmed().endsWith("%%EOF")) {
        set_fault(fault, file_not_written_message(file.target, quint64(std::max<qsizetype>(data.size(), 0))));
        return false;
    }
    if (const QString why = file_write_fault_message(file.target, quint64(data.size()), resolved_database_path());
        !why.isEmpty()) {
        set_fault(fault, why);
        return false;
    }
    // Written beside and renamed over it: a failed write leaves no half file
    // and an earlier print whole.
    QSaveFile out(file.target);
    if (!(out.open(QIODevice::WriteOnly) && out.write(data) == data.size() && out.commit())) {
        set_fault(fault, file_not_written_message(file.target, quint64(data.size())));
        return false;
    }
    return true;
}

QString characters_without_font(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    QString missing;
    for (const char32_t c : text.toUcs4()) {
        // Controls, format characters and variation selectors draw nothing of their own.
        const QChar::Category kind = QChar::category(c);
        const bool selector = (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
        if (kind == QChar::Other_Control || kind == QChar::Other_Format || selector || QChar::isSpace(c)
            || metrics.inFontUcs4(c))
            continue;
        const QString character = QString::fromUcs4(&c, 1);
        if (!missing.contains(character))
            missing += character;
    }
    return missing;
}

QString characters_without_font_message(const QString& characters)
{
    return QStringLiteral("以下字符没有可用的字体，打印出来是空框：") + characters;
}
