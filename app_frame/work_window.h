#pragma once
// A window that names the work under way (a check or an upgrade of the
// database) while it runs on the main thread: each show() paints it and the
// windows under it, and input waits until the work is done.

#include <QString>

#include <memory>

class QDialog;
class QLabel;
class QWidget;

class WorkWindow {
public:
    WorkWindow(QWidget* parent, const QString& name);
    ~WorkWindow();
    WorkWindow(const WorkWindow&) = delete;
    WorkWindow& operator=(const WorkWindow&) = delete;

    bool shown() const { return window_ != nullptr; }
    // Shows the window the first time, sets its text and paints.
    void show(const QString& text);
    void close();

private:
    QWidget* parent_;
    QString name_;
    std::unique_ptr<QDialog> window_;
    QLabel* text_ = nullptr;
};
