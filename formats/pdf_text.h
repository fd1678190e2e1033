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
#include <QString>

class QFont;
class QPainter;
class QPrinter;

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

// Whether painting on the printer writes a PDF file (a print to a file, not a
// printer's queue nor a preview's pages on screen).
bool writes_pdf_file(QPrinter& printer);

// Begins painting on the printer. A print to a PDF file is drawn into a
// scratch file of its own and put in place by end_printing only whole: a file
// that cannot be written there (its folder missing or read-only, the file
// read-only, the database itself, a disk without room, a write the disk
// refused) leaves no empty or half file and no earlier file changed, and
// fault names the file and the cause. False when nothing can be painted.
bool begin_printing(QPainter& painter, QPrinter& printer, QString* fault = nullptr);

// Ends painting on the printer begun by begin_printing; when the printer wrote
// a PDF file, its text layer is restored for the fonts that were drawn and the
// text printed, and the file is put in place. False, with fault set when a
// file could not be written, when the print did not reach its printer.
bool end_printing(QPainter& painter, QPrinter& printer, const QList<QFont>& fonts,
                  const QString& printed = QString(), QString* fault = nullptr);

// The characters of text that neither the font nor any font the system falls
// back on draws (they would print as empty boxes), each once, in text order;
// empty when every character can be printed.
QString characters_without_font(const QString& text, const QFont& font);

// What a print says of such characters before it is shown:
// "以下字符没有可用的字体，打印出来是空框：" and the characters.
QString characters_without_font_message(const QString& characters);
