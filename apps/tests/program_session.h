#pragma once
// The whole program on a test's program folder: every window registered, the
// login and main windows opened as the program opens them, and the program's
// end recorded instead of done. Nobody is logged in yet and the database is
// closed: the login window opens it.

#include "app_frame/frame_windows.h"
#include "app_frame/login_window.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/password.h"
#include "app_frame/startup.h"
#include "app_frame/tests/support/test_support.h"
#include "apps/korvel/register_windows.h"
#include "storage/database.h"
#include "storage/instance_lock.h"

#include <QApplication>
#include <QCoreApplication>

class ProgramSession : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        if (HasFatalFailure())
            return;
        use_minimal_password_hash_cost();  // the logins hash their passwords
        clear_window_registry();
        register_korvel_windows();
        install_session_windows();
        set_end_program_handler([](int) {});
        g_database.close();
    }
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<MainWindow*>(w) || qobject_cast<LoginWindow*>(w))
                w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!g_database.is_open())
            g_database.open(home_path(QStringLiteral("qz_data.wdb")));
        set_end_program_handler(nullptr);
        set_session_window_openers(nullptr, nullptr);
        release_instance_lock();
        clear_window_registry();
        KorvelTest::TearDown();
    }
};
