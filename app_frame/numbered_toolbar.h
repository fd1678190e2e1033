#pragma once
// The text toolbars of the list windows: buttons numbered from 0 in toolbar
// order, separators included, every click handed to one handler with the
// button's number.

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QToolBar;
class QWidget;

// One toolbar item: caption and tip; an empty caption is a separator.
using ToolbarItem = QPair<QString, QString>;

// A toolbar whose items are numbered from 0, separators included; a click calls
// the handler with the item's number. Each action is named after its trimmed
// caption and gets the item's tip when there is one.
QToolBar* make_numbered_toolbar(QWidget* parent, const QString& name, const QList<ToolbarItem>& items,
                                const std::function<void(int)>& clicked);
