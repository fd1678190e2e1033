#include "app_frame/startup.h"

#include "app_frame/database.h"
#include "app_frame/program_folder.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"

#include <QApplication>
#include <QFont>

#include <cstdlib>

namespace {
void release_at_exit()
{
    release_globals();
}
} // namespace

int run_program(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Chinese must never be drawn with Japanese glyph forms.
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    init_globals();
    std::atexit(release_at_exit);

    g_config_path = program_path(QStringLiteral("sys.ini"));
    g_default_settings = kDefaultSettings;
    if (!open_system_database())
        return 0;
    if (!database_version_ok(g_database)) {
        show_message(QStringLiteral("连接数据库版本错误!"));
        g_database.close();
        return 0;
    }
    g_database.close();
    release_globals();
    return 0;
}
