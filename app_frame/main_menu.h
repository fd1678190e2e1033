#pragma once
// The main menu tree, the main toolbar and the rolling menu as data, and the list
// of document kinds the operator may create (balloon list and rolling menu).
// Almost every entry hands a module code to open_module; the few that open a
// window or run a command themselves say so by their action.

#include "app_frame/module_registry.h"

#include <QList>
#include <QString>

#include <vector>

// Design flags of a menu item.
inline constexpr unsigned kMenuHidden = 0x1;
inline constexpr unsigned kMenuGrayed = 0x2;
inline constexpr unsigned kMenuChecked = 0x4;

enum class MenuAction {
    None,              // no action (hidden placeholders, separators)
    SubMenu,           // head of a sub-menu
    Module,            // open_module(code)
    Window,            // open the window directly, without right check
    RightThenWindow,   // check_right(code, with message), then open the window
    ChangePassword,    // PasswordChangeDialog, modal
    RestoreDatabase,   // the protected restore entry
    BackupTemplates,   // print-settings archive backup
    RestoreTemplates,  // print-settings archive restore
    CompactDatabase,
    UpgradeSystem,     // ask_upgrade_pass_code
    LogOff,
    ExitProgram,
    ToggleNavigation,
    OpenHelp,
    VisitWebSite,
    AboutBox,
};

// One line of the menu tree. depth 0 is a menu of the bar, 1 an item of it, 2 an
// item of the sub-menu whose head is the nearest depth-1 item above. An empty
// caption is a separator.
struct MenuItem {
    int depth;
    const char16_t* caption;
    unsigned flags = 0;
    MenuAction action = MenuAction::None;
    const char* code = nullptr;        // Module: module code; RightThenWindow: right code
    const char16_t* window = nullptr;  // Window, RightThenWindow
    WindowMode mode = WindowMode::Modal;
    const char16_t* tag = nullptr;
    void (*prepare)() = nullptr;       // hand-over set before the window opens

    bool is_separator() const { return depth > 0 && (!caption || !*caption); }
};

// The whole tree in display order.
const std::vector<MenuItem>& main_menu_items();

// Buttons of 工具条_主, by index.
struct ToolbarButton {
    const char16_t* caption;
    bool hidden = false;
    bool drop_down = false;      // button 0: the balloon list of document kinds
    const char* code = nullptr;  // module code, or none
};
const std::vector<ToolbarButton>& main_toolbar_buttons();

// Groups of 卷帘式菜单1. The group of document kinds has no fixed items; it is
// filled from enabled_document_kinds().
struct RollingItem {
    const char16_t* caption;
    const char* code;
};
struct RollingGroup {
    const char16_t* caption;
    int image;  // -1: the default image
    bool document_kinds = false;
    std::vector<RollingItem> items;
};
const std::vector<RollingGroup>& rolling_menu_groups();

// A document kind offered for a new document.
struct KindEntry {
    QString id;
    QString name;
};
// The kinds with XT '1' switched on by {启用单据:真}, in PX order, that the
// operator's rights grant ("913" + ID). A failed query gives no kinds.
QList<KindEntry> enabled_document_kinds();

// The balloon mark-up of the kind list: each kind as a link whose event is its ID,
// the name padded with blanks to 20 bytes, kinds parted by a white rule.
QString balloon_kind_text(const QList<KindEntry>& kinds);
