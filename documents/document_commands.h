#pragma once
// The commands every document window offers in its menus, written once and
// configured per window: print preview through the chosen template, the
// template designer ("样式设计"), the save-then-new habit ("习惯:保存后新建"),
// a direct new document and save-and-new.
//
// A window fills a DocumentCommandsConfig with its own parts (kind, document
// ID, template combo, cover label, habit menu item, sys.ini section, save
// routine and set-up) and calls the commands from its menus and toolbars. The
// rights are "913" + kind ID + "06" (print) and "07" (template design).

#include <QString>

#include <functional>

class QAction;
class QComboBox;
class QMenu;
class QToolBar;
class QWidget;

struct DocumentCommandsConfig {
    std::function<QString()> kind_id;          // the kind of the shown document
    std::function<QString()> document_id;      // the shown document's wxsj ID, empty while new
    std::function<QString()> document_number;  // for the print log row
    std::function<QString()> tag;              // "新增" (not saved yet) or "修改"
    QComboBox* template_combo = nullptr;       // 打印组合框: dylb rows, item data dylb.ID
    QWidget* cover = nullptr;                  // 透明标签_关闭, hidden after save-and-new
    QAction* habit_action = nullptr;           // checkable "习惯:保存后新建"
    QString ini_section;                       // "jxd", "szd", "sfkd", "zzd", "cjjsd"
    std::function<bool()> save;                // the window's save routine
    // Makes the window a new document: tag "新增", grid cut to its header row,
    // document ID empty; then runs the window's set-up.
    std::function<void()> reset_for_new;
    // Button 1 of the window's navigation toolbar (normally start_new_document).
    std::function<void()> press_new_button;
};

class DocumentCommands {
public:
    DocumentCommands() = default;
    explicit DocumentCommands(DocumentCommandsConfig config) : config_(std::move(config)) {}
    void configure(DocumentCommandsConfig config) { config_ = std::move(config); }

    // 打印预览: right 06 (standard refusal box), a chosen template ("选择报表名称！"),
    // a saved document ("请先保存数据！"), then the template's print preview.
    // True when the preview was shown.
    bool preview_document_print();
    // 样式设计: right 07, a chosen template, then the designer, modal. Works on an
    // unsaved document too.
    bool open_template_designer();
    // Flips the habit menu item and stores "真" or "假" under kind ID + ":保存新增".
    void toggle_save_then_new();
    // Checks the habit menu item from sys.ini ("真" checks it); the set-up calls it.
    void read_save_then_new();
    bool save_then_new() const;
    // Direct new: reset_for_new (tag, grid, ID, set-up).
    void start_new_document();
    // Save, then on success press the new button; the cover is hidden either
    // way. Never closes the window and ignores the habit.
    bool save_and_start_new();
    // The toolbar's save button: save, then on success with the habit checked
    // press the new button; the cover is hidden. True when the document was
    // saved without the habit: the window is then done and closes.
    bool save_from_toolbar();

    // The template chosen in the combo as text; empty when none is chosen.
    QString chosen_template_id() const;

private:
    QString habit_key() const;
    QString right_code(const char* action) const;

    DocumentCommandsConfig config_;
};

// The drop-down menus of a document window's toolbars, wired to its commands:
// 新建 (直接输入新单据), 打印 (打印预览, 样式设计), 保存 (直接保存并新建 and the
// checkable habit item 习惯:保存后新建), 审核 (审核单据, 取消审核 calling the
// window's audit and cancel-audit).
struct DocumentMenus {
    QMenu* new_document = nullptr;
    QMenu* print = nullptr;
    QMenu* save = nullptr;
    QMenu* audit = nullptr;
    QAction* habit = nullptr;
};
// The 打印 menu of a document window: 打印预览 and 样式设计 through the commands.
QMenu* make_document_print_menu(QWidget* owner, DocumentCommands& commands);

// Adds the checkable habit item "习惯:保存后新建" to a save menu; a click has the
// commands flip it and store it.
QAction* add_save_then_new_item(QMenu* save_menu, QWidget* owner, DocumentCommands& commands);

DocumentMenus make_document_menus(QWidget* owner, DocumentCommands& commands, const std::function<void()>& audit,
                                  const std::function<void()>& unaudit);

// The menu "单据" of a document window, named so: "选择单据" (no action).
QMenu* make_choose_document_menu(QWidget* owner);

// A text button of a document window's toolbar: named and captioned, with its
// tool tip (the caption when empty), the index its click hands to the handler,
// and an optional drop-down menu beside it. Without a handler the button only
// pops its menu up.
QAction* add_document_toolbar_button(QToolBar* bar, int index, const QString& caption, const QString& hint,
                                     QMenu* menu, const std::function<void(int)>& clicked);
