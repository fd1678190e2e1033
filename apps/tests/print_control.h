#pragma once
// 打印 as the operator presses it in a window, for the tests that walk the
// program's prints.

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <functional>

// 打印 as the operator presses it: the window's button, or its toolbar's or
// menu's action; a 打印 that drops a menu down takes the menu's 打印预览.
inline QAction* preview_in(const QMenu* menu)
{
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions())
        if (action->text().trimmed() == QStringLiteral("打印预览") && action->isEnabled())
            return action;
    return nullptr;
}

inline std::function<void()> print_control(QWidget* window)
{
    for (auto* button : window->findChildren<QAbstractButton*>()) {
        if (button->text().trimmed() != QStringLiteral("打印") || !button->isVisibleTo(window))
            continue;
        const QMenu* menu = nullptr;
        bool drops_down = false;  // a click only drops the menu down
        if (auto* tool = qobject_cast<QToolButton*>(button)) {
            menu = tool->menu() ? tool->menu() : tool->defaultAction() ? tool->defaultAction()->menu() : nullptr;
            drops_down = tool->popupMode() == QToolButton::InstantPopup;
        } else if (auto* push = qobject_cast<QPushButton*>(button)) {
            menu = push->menu();
            drops_down = true;
        }
        if (QAction* preview = preview_in(menu))
            return [preview] { preview->trigger(); };
        if (menu && drops_down)
            continue;
        return [button] { button->click(); };
    }
    for (auto* action : window->findChildren<QAction*>()) {
        if (action->text().trimmed() != QStringLiteral("打印"))
            continue;
        if (action->menu()) {
            if (QAction* preview = preview_in(action->menu()))
                return [preview] { preview->trigger(); };
            continue;
        }
        return [action] { action->trigger(); };
    }
    return {};
}

inline bool press_print(QWidget* window)
{
    const std::function<void()> press = print_control(window);
    if (press)
        press();
    return bool(press);
}

// A window that prints the list or a template asks the operator to choose
// first (打印组合框): the walk chooses its first entry, as he would.
inline void choose_print_entry(QWidget* window)
{
    for (QComboBox* box : window->findChildren<QComboBox*>(QStringLiteral("打印组合框")))
        if (box->currentIndex() < 0 && box->count() > 0)
            box->setCurrentIndex(0);
}

// What shows a window's preview: its 打印, or else its own 打印预览 (the
// template designer's).
inline std::function<void()> preview_control(QWidget* window)
{
    if (std::function<void()> press = print_control(window))
        return press;
    for (QAction* action : window->findChildren<QAction*>())
        if (action->text().trimmed() == QStringLiteral("打印预览"))
            return [action] { action->trigger(); };
    return {};
}
