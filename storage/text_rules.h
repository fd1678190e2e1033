#pragma once
// Text rules every window shares.

#include <QString>

// The text without any blank, ordinary or full-width.
inline QString remove_blanks(QString text)
{
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x3000));
    return text;
}
