/*
 * Builds a text-only toolbar in which an item's index in the list, separators included, is its
 * number. Each click first finishes any pending edit in the toolbar's window, then calls the one
 * handler with that number.
 */
#include "app_frame/numbered_toolbar.h"

#include "app_frame/grid_helpers.h"

#include <QAction>
#include <QToolBar>

QToolBar* make_numbered_toolbar(QWidget* parent, const QString& name, const QList<ToolbarItem>& items,
                                const std::function<void(int)>& clicked)
{
    auto* toolbar = new QToolBar(parent);
    toolbar->setObjectName(name);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].first.isEmpty()) {
            toolbar->addSeparator();
            // A separator still uses index i, so later buttons keep their list positions.
            continue;
        }
        // Each action captures its own i by value.
        QAction* action = toolbar->addAction(items[i].first, parent, [toolbar, clicked, i] {
            finish_pending_edit(toolbar->window());
            clicked(i);
        });
        action->setObjectName(items[i].first.trimmed());
        if (!items[i].second.isEmpty())
            action->setToolTip(items[i].second);
    }
    return toolbar;
}
