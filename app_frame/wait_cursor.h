#pragma once
// The wait cursor for as long as the object lives. A routine of the frame run
// without a GUI application (a backup from a command-line tool or a
// benchmark) has no cursor to change: there the object does nothing, where
// the override would write into state only a GUI application holds.

#include <QCoreApplication>
#include <QGuiApplication>

class WaitCursor {
public:
    WaitCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (shown_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (shown_)
            QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
};
