#include "app_frame/frame_windows.h"

#include "app_frame/column_layout_dialog.h"
#include "app_frame/login_window.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/move_to_dialog.h"
#include "app_frame/startup.h"

void register_frame_windows()
{
    // The opener sets the column layout globals before asking for it.
    register_window(QStringLiteral("ColumnLayoutDialog"),
                    [](const WindowRequest& request) { return new ColumnLayoutDialog(request.owner); });
    // The opener sets g_move_tree_table, g_move_ids and g_move_mode first.
    register_window(QStringLiteral("MoveToDialog"),
                    [](const WindowRequest& request) { return new MoveToDialog(request.owner); });
    install_session_windows();
}

void install_session_windows()
{
    set_session_window_openers([] { (new LoginWindow)->show(); }, [] { new MainWindow; });
}
