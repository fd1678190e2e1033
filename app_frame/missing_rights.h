#pragma once
// A window that opens with every command greyed says why, once, as it opens.

#include <QList>
#include <QString>

class QWidget;

// A right a window's commands need, with the name the rights editor shows.
struct NamedRight {
    QString code;
    QString label;
};

// When the operator holds none of the rights, a message names them all. True
// when it said so.
bool tell_when_every_right_is_missing(const QList<NamedRight>& rights, QWidget* parent = nullptr);
