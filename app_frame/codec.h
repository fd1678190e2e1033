#pragma once
// The one place where text changes encoding. Everything the program stores
// (database, sys.ini, template files) is GB18030, which is byte-for-byte GBK for
// every GBK character; characters GBK lacks keep their 4-byte GB18030 form.

#include <QByteArray>
#include <QString>

QByteArray to_gbk(const QString& text);
QString from_gbk(const char* data, qsizetype size);
QString from_gbk(const QByteArray& bytes);

// Size in bytes of the encoded character that starts at data (1, 2 or 4); never
// more than size, and 1 for a stray byte.
int gbk_char_size(const char* data, qsizetype size);

// The two-byte code (lead << 8 | trail) of a UTF-16 unit, or 0 when the unit
// encodes to one byte (ASCII) or to four (outside GBK, surrogates).
quint16 gbk_code(char16_t unit);

// Length of the text in encoded bytes.
qsizetype gbk_length(const QString& text);

// The longest start of the text that encodes to at most max_bytes bytes without
// cutting a character in two.
QString gbk_left(const QString& text, qsizetype max_bytes);

// The text padded with blanks on the right to at least width encoded bytes.
QString gbk_pad_right(const QString& text, qsizetype width);
