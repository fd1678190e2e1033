#pragma once
// The text layer of the PDF files the program prints.
//
// Qt's PDF writer names each glyph of a font by the lowest character code the
// font draws with that glyph. CJK fonts draw the Kangxi and CJK radicals
// (U+2E80..U+2FDF) with the glyphs of their ideographs, so a printed 日期
// would be copied or searched as "⽇期" (U+2F47) and 风扇 as "⻛扇". After Qt has
// written the file, the glyphs that a drawn font shares between a radical and
// an ideograph are named by the ideograph, which is what the documents hold.

#include <QList>

class QFont;
class QPainter;
class QPrinter;
class QString;

// Names the shared glyphs of the fonts by their ideographs in the PDF file at
// path. Only the character names change: the file keeps its size and layout.
// False when the file cannot be read or written.
bool restore_pdf_ideographs(const QString& path, const QList<QFont>& fonts);

// Ends painting on the printer; when the printer wrote a PDF file, its text
// layer is then restored for the fonts that were drawn. The painter's end().
bool end_printing(QPainter& painter, const QPrinter& printer, const QList<QFont>& fonts);
