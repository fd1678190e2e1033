/*
 * Sets up each session test with cheap password hashes, a program end that is only recorded in
 * ended, and the session windows installed. TearDown undoes this, first destroying leftover login
 * and main windows. answer_exit_dialog answers a dialog the test opens afterwards.
 */
#include "session_fixture.h"

#include "app_frame/exit_dialog.h"
#include "app_frame/frame_windows.h"
#include "app_frame/login_window.h"
#include "app_frame/main_window.h"
#include "app_frame/password.h"
#include "app_frame/startup.h"
#include "storage/instance_lock.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

void SessionTest::SetUp()
{
    KorvelTest::SetUp();
    use_minimal_password_hash_cost();
    // The program end only stores its code, so the test process keeps running and can check how it
    // would have ended.
    set_end_program_handler([this](int code) { ended = code; });
    install_session_windows();
}

void SessionTest::TearDown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<LoginWindow*>(w) || qobject_cast<MainWindow*>(w))
            w->deleteLater();
    // deleteLater only posts deletion events, so sending them here destroys the windows before the
    // handlers, openers and instance lock below are reset.
    flush_deletes();
    set_end_program_handler(nullptr);
    set_module_opener(nullptr);
    set_session_window_openers(nullptr, nullptr);
    release_instance_lock();
    KorvelTest::TearDown();
}

void SessionTest::flush_deletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void SessionTest::answer_exit_dialog(const QString& button)
{
    // A zero-delay timer runs only once an event loop next processes events, so the search happens
    // after the caller has gone on to show the dialog; dialogs not visible then are ignored.
    QTimer::singleShot(0, [button] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ExitDialog*>(w); d && d->isVisible())
                d->findChild<QPushButton*>(button)->click();
    });
}
