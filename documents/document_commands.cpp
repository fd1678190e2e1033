/*
 * Runs the shared document-window commands over the callbacks and widgets a window puts in its
 * DocumentCommandsConfig, and builds the toolbar buttons and drop-down menus that call them.
 * Rights come from right_code and the window's kind ID. The habit is kept in the ini file under
 * the window's section. Saving always goes through the window's own save routine before any
 * new-document step. Menu lambdas hold the DocumentCommands by reference, so the commands object
 * must outlive every menu made from it.
 */
#include "documents/document_commands.h"

#include "app_frame/grid_helpers.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "documents/print_engine.h"
#include "documents/print_template_window.h"
#include "documents/template_table.h"
#include "storage/ini_file.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace {

const QString kTrue = QStringLiteral("真");
const QString kFalse = QStringLiteral("假");

} // namespace

QString DocumentCommands::right_code(const char* action) const
{
    // Example: kind ID "12" with action "06" gives "9131206".
    return QStringLiteral("913") + config_.kind_id() + QLatin1String(action);
}

QString DocumentCommands::habit_key() const
{
    // One key per kind in the window's ini section, e.g. "12:保存新增".
    return config_.kind_id() + QStringLiteral(":保存新增");
}

QString DocumentCommands::chosen_template_id() const
{
    QComboBox* combo = config_.template_combo;
    // No combo or no selection yields an empty ID, which the callers treat as no template chosen.
    if (!combo || combo->currentIndex() < 0)
        return {};
    const QVariant data = combo->currentData();
    return data.isValid() ? data.toString() : QString();
}

bool DocumentCommands::preview_document_print()
{
    if (!check_right(right_code("06"), true))
        return false;
    const QString template_id = chosen_template_id();
    if (template_id.isEmpty()) {
        show_message(QStringLiteral("选择报表名称！"));
        return false;
    }
    // A document still tagged "新增" has no stored rows to print yet.
    if (config_.tag() == QStringLiteral("新增")) {
        show_message(QStringLiteral("请先保存数据！"));
        return false;
    }
    // The preview keeps the table it shows.
    static TemplateTable table;
    // The static table above is shared by every preview from every window and lives until the
    // program ends.
    return print_with_right(right_code("06"), template_id, config_.template_combo->currentText(),
                            config_.document_id(), config_.document_number ? config_.document_number() : QString(),
                            table);
}

bool DocumentCommands::open_template_designer()
{
    return open_print_template_designer(right_code("07"), chosen_template_id());
}

void DocumentCommands::toggle_save_then_new()
{
    if (!config_.habit_action)
        return;
    // The item is flipped first and its new state is written, so the ini value matches what the
    // item shows.
    config_.habit_action->setChecked(!config_.habit_action->isChecked());
    write_ini(g_config_path, config_.ini_section, habit_key(), config_.habit_action->isChecked() ? kTrue : kFalse);
}

void DocumentCommands::read_save_then_new()
{
    // Only the exact text kTrue checks the item; any other value, including a missing key, leaves
    // it unchecked.
    if (config_.habit_action)
        config_.habit_action->setChecked(read_ini(g_config_path, config_.ini_section, habit_key()) == kTrue);
}

bool DocumentCommands::save_then_new() const
{
    return config_.habit_action && config_.habit_action->isChecked();
}

void DocumentCommands::start_new_document()
{
    if (config_.reset_for_new)
        config_.reset_for_new();
}

bool DocumentCommands::save_and_start_new()
{
    // With no save routine configured this counts as a failed save, and the new button is not
    // pressed.
    const bool saved = config_.save && config_.save();
    if (saved && config_.press_new_button)
        config_.press_new_button();
    if (config_.cover)
        config_.cover->hide();
    return saved;
}

QMenu* make_document_print_menu(QWidget* owner, DocumentCommands& commands)
{
    auto* menu = new QMenu(QStringLiteral("打印"), owner);
    menu->addAction(QStringLiteral("打印预览"), owner, [&commands] { commands.preview_document_print(); });
    menu->addAction(QStringLiteral("样式设计"), owner, [&commands] { commands.open_template_designer(); });
    return menu;
}

QAction* add_save_then_new_item(QMenu* save_menu, QWidget* owner, DocumentCommands& commands)
{
    QAction* habit = save_menu->addAction(QStringLiteral("习惯:保存后新建"));
    habit->setCheckable(true);
    // The command flips the item itself.
    QObject::connect(habit, &QAction::triggered, owner, [habit, &commands] {
        // Qt toggles a checkable action before emitting triggered. Flipping it back here leaves
        // the single flip in toggle_save_then_new as the one that counts, which holds only when
        // the config's habit_action is this same item.
        habit->setChecked(!habit->isChecked());
        commands.toggle_save_then_new();
    });
    return habit;
}

bool DocumentCommands::save_from_toolbar()
{
    const bool saved = config_.save && config_.save();
    // done is true only when the save succeeded and the habit is off; with the habit on, the
    // window stays open for a new document.
    const bool done = saved && !save_then_new();
    if (saved && !done && config_.press_new_button)
        config_.press_new_button();
    if (config_.cover)
        config_.cover->hide();
    return done;
}

DocumentMenus make_document_menus(QWidget* owner, DocumentCommands& commands, const std::function<void()>& audit,
                                  const std::function<void()>& unaudit)
{
    DocumentMenus menus;
    menus.new_document = new QMenu(QStringLiteral("新建"), owner);
    menus.new_document->addAction(QStringLiteral("直接输入新单据"), owner, [&commands] { commands.start_new_document(); });
    menus.print = make_document_print_menu(owner, commands);
    menus.save = new QMenu(QStringLiteral("保存"), owner);
    menus.save->addAction(QStringLiteral("直接保存并新建"), owner, [&commands] { commands.save_and_start_new(); });
    menus.habit = add_save_then_new_item(menus.save, owner, commands);
    menus.audit = new QMenu(QStringLiteral("审核"), owner);
    menus.audit->addAction(QStringLiteral("审核单据"), owner, audit);
    menus.audit->addAction(QStringLiteral("取消审核"), owner, unaudit);
    return menus;
}

QMenu* make_choose_document_menu(QWidget* owner)
{
    auto* menu = new QMenu(QStringLiteral("单据"), owner);
    menu->setObjectName(QStringLiteral("单据"));
    menu->addAction(QStringLiteral("选择单据"));
    return menu;
}

QAction* add_document_toolbar_button(QToolBar* bar, int index, const QString& caption, const QString& hint,
                                     QMenu* menu, const std::function<void(int)>& clicked)
{
    QAction* action = bar->addAction(caption);
    action->setObjectName(caption);
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setData(index);
    if (clicked)
        QObject::connect(action, &QAction::triggered, bar, [bar, clicked, index] {
            // A click first calls finish_pending_edit on the toolbar's window, then hands the
            // button's index to the handler.
            finish_pending_edit(bar->window());
            clicked(index);
        });
    if (menu) {
        // Opening the drop-down runs the same finish_pending_edit first.
        QObject::connect(menu, &QMenu::aboutToShow, bar, [bar] { finish_pending_edit(bar->window()); });
        action->setMenu(menu);
        // With a handler the button splits into a click part and a menu arrow; without one, any
        // press opens the menu. If the toolbar gives no button widget, the popup mode is left as
        // it is.
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
            button->setPopupMode(clicked ? QToolButton::MenuButtonPopup : QToolButton::InstantPopup);
    }
    return action;
}
