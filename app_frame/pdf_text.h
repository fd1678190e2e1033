#pragma once
// The text layer of the PDF files the program prints.
//
// Qt's PDF writer names each glyph of a font by the lowest character code the
// font draws with that glyph. CJK fonts draw several characters with one
// glyph: the Kangxi and CJK radicals (U+2E80..U+2FDF) with the glyphs of their
// ideographs, and rare ideographs of Extension A with those of common ones
// (㬵 U+3B35 with 胶), so a printed 日期 would be copied or searched as "⽇期"
// and 胶管 as "㬵管". After Qt has written the file, every glyph that a drawn
// font shares between characters is named by the one the print drew, else by
// the one a shop writes: ASCII or a GB2312 character first, then another GBK
// character, else the lowest code.

#include <QList>

class QFont;
class QPainter;
class QPrinter;
class QString;

// Names the shared glyphs of the fonts in the PDF file at path: by the
// character the print drew where printed holds one of those sharing a glyph
// (壿, not 墫 that shares its glyph), else by the one a shop writes. Qt also
// writes blocks of its text map whose count line states fewer entries than they
// hold, or stray bytes after a block's count line, and a reader then drops the
// text of the rest: every block is written again with its true count, at most
// 100 entries, without the stray bytes, and the file's cross-reference table
// follows the bytes. The pages do not change.
// False when the file cannot be read or written.
bool restore_pdf_ideographs(const QString& path, const QList<QFont>& fonts, const QString& printed = QString());

// Ends painting on the printer; when the printer wrote a PDF file, its text
// layer is then restored for the fonts that were drawn and the text printed.
// The painter's end().
bool end_printing(QPainter& painter, const QPrinter& printer, const QList<QFont>& fonts,
                  const QString& printed = QString());
