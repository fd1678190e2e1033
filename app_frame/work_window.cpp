/*
 * Builds a modal, title-only dialog with a label and a busy bar on the first show(), changes only
 * its text on later calls, and processes events so it paints; close() destroys the dialog, so the
 * next show() builds a new one.
 */
#include "app_frame/work_window.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

WorkWindow::WorkWindow(QWidget* parent, const QString& name) : parent_(parent), name_(name) {}

WorkWindow::~WorkWindow() = default;

void WorkWindow::show(const QString& text)
{
    if (!window_) {
        window_ = std::make_unique<QDialog>(parent_, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        window_->setObjectName(name_);
        window_->setWindowTitle(name_);
        window_->setModal(true);
        auto* layout = new QVBoxLayout(window_.get());
        text_ = new QLabel(window_.get());
        text_->setMinimumWidth(360);
        layout->addWidget(text_);
        auto* bar = new QProgressBar(window_.get());
        // A range of 0 to 0 makes the bar an endless busy indicator.
        bar->setRange(0, 0);
        layout->addWidget(bar);
        window_->show();
    }
    if (text_->text() != text)
        text_->setText(text);
    // Excluding user input lets the windows repaint while clicks and keys wait.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void WorkWindow::close()
{
    window_.reset();
    // The label was a child of the dialog just deleted.
    text_ = nullptr;
}
