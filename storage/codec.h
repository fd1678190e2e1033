#pragma once
// The one place where text changes encoding. Everything the program stores
// (database, sys.ini, template files) is GB18030, which is byte-for-byte GBK for
// every GBK character; characters GBK lacks keep their 4-byte GB18030 form.
//
// Stored bytes that are not a character (a stray 0x80 or 0xFF, a lead byte
// followed by an ASCII character, a broken four-byte sequence) are not lost:
// each such byte b decodes to the private-use code point U+F700 + b
// (U+F780..U+F7FF), and the encoder turns those code points back into the single
// byte. So decoding then encoding gives back the very bytes read, and a stray
// lead byte never swallows the character after it. GB18030 gives these 128
// code points four-byte forms that no GBK program writes; a text that really
// holds one of them is stored as the single byte instead.

#include <QByteArray>
#include <QString>

constexpr char16_t kEscapedByteFirst = 0xF780;  // stands for the byte 0x80
constexpr char16_t kEscapedByteLast = 0xF7FF;   // stands for the byte 0xFF

// True for a code point that stands for a stored byte that was not a character.
bool is_escaped_byte(char16_t unit);

QByteArray to_gbk(const QString& text);
QString from_gbk(const char* data, qsizetype size);
QString from_gbk(const QByteArray& bytes);

// Size in bytes of the encoded character that starts at data (1, 2 or 4); never
// more than size, and 1 for a stray byte (a lead byte whose next byte cannot
// follow it).
int gbk_char_size(const char* data, qsizetype size);

// The two-byte code (lead << 8 | trail) of a UTF-16 unit, or 0 when the unit
// encodes to one byte (ASCII, an escaped byte) or to four (outside GBK, surrogates).
quint16 gbk_code(char16_t unit);

// Length of the text in encoded bytes.
qsizetype gbk_length(const QString& text);

// The longest start of the text that encodes to at most max_bytes bytes without
// cutting a character in two.
QString gbk_left(const QString& text, qsizetype max_bytes);

// The text padded with blanks on the right to at least width encoded bytes.
QString gbk_pad_right(const QString& text, qsizetype width);
