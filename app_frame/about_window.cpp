/*
 * The about box, which also serves as the splash. A transparent label sits on top of the panel in
 * an all-visible stack and catches mouse presses through the event filter. A click or Esc closes
 * the window only while g_about_box_mode is 1. show_about_box sets the flag before the modal run,
 * and the destructor resets it to 0, so a splash built later ignores clicks. Building the window
 * also reads the version from xt and destroys the login window.
 */
#include "app_frame/about_window.h"

#include "app_frame/login_window.h"
#include "storage/database.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

// Read only in close_about_on_click. Only show_about_box sets it to 1, and any AboutWindow's
// destructor sets it back to 0.
int g_about_box_mode = 0;

namespace {

QLabel* about_label(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // White text, readable on the black window background the constructor sets.
    label->setStyleSheet(QStringLiteral("color: white;"));
    return label;
}

} // namespace

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("AboutWindow"));
    setWindowTitle(QStringLiteral("关于本系统"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    // 画板1 with the labels; 透明标签1 lies over everything and takes the clicks.
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("画板1"));
    panel->setFrameShape(QFrame::Box);
    panel->setStyleSheet(QStringLiteral("#画板1 { border: 1px solid #606060; }"));
    auto* title = about_label(QStringLiteral("标签1"), QStringLiteral("Korvel家电维修管理系统(2010.11.18)"), panel);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    auto* code = about_label(QStringLiteral("标签2"), QStringLiteral("Korvel 10.1"), panel);
    version_ = about_label(QStringLiteral("标签5"), QStringLiteral("[数据库]"), panel);
    auto* maker = about_label(QStringLiteral("标签3"), QStringLiteral("Ombrin软件之《Dovrin》"), panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(24, 20, 24, 16);
    column->addWidget(title);
    column->addWidget(code);
    column->addStretch();
    column->addWidget(version_);
    column->addWidget(maker);

    click_label_ = new QLabel(this);
    click_label_->setObjectName(QStringLiteral("透明标签1"));
    click_label_->setAttribute(Qt::WA_TranslucentBackground);
    click_label_->installEventFilter(this);

    // StackAll shows every widget at once, and setCurrentWidget raises 透明标签1 over the panel so it
    // receives the presses.
    auto* stack = new QStackedLayout(this);
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(1, 1, 1, 1);
    stack->addWidget(panel);
    stack->addWidget(click_label_);
    stack->setCurrentWidget(click_label_);
    resize(460, 240);

    set_up_about_window();
}

AboutWindow::~AboutWindow()
{
    g_about_box_mode = 0;
}

void AboutWindow::set_up_about_window()
{
    // The click label must stay empty so the labels under it show through.
    click_label_->clear();
    RecordSet rs;
    // With no xt row the label keeps "[数据库]". The text joins XTBB and build with ". ", a dot and a
    // space.
    if (rs.open(QStringLiteral(" select * from xt")) && rs.next())
        version_->setText(rs.text(QStringLiteral("XTBB")) + QStringLiteral(". ") + rs.text(QStringLiteral("build")));
    // This runs on every construction, splash or about box alike.
    destroy_login_window();
}

void AboutWindow::close_about_on_click()
{
    // In splash mode (0) the click is ignored and the window stays.
    if (g_about_box_mode == 1)
        done(QDialog::Accepted);
}

void AboutWindow::reject()
{
    // QDialog::reject is never called; in about mode the window closes through done(Accepted).
    close_about_on_click();
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == click_label_ && event->type() == QEvent::MouseButtonPress)
        close_about_on_click();
    // The press is still passed on; the filter never consumes it.
    return QDialog::eventFilter(watched, event);
}

void show_about_box(QWidget* parent)
{
    // The flag is set before the window exists. The destructor at the end of this scope resets it.
    g_about_box_mode = 1;
    AboutWindow about(parent);
    about.exec();
}
