#include "finance/finance_ui.h"

#include "app_frame/date_range_dialog.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "finance/account_books.h"

#include <QAction>
#include "app_frame/data_grid.h"
#include <QToolBar>

// The shared print preview of list grids comes with the partner windows.
#if __has_include("app_frame/grid_print.h")
#include "app_frame/grid_print.h"
#define KORVEL_HAS_GRID_PRINT 1
#endif

namespace {

std::function<bool(QWidget*)>& chooser()
{
    static std::function<bool(QWidget*)> f;
    return f;
}

} // namespace

QToolBar* make_numbered_toolbar(QWidget* parent, const QString& name, const QList<ToolbarItem>& items,
                                const std::function<void(int)>& clicked)
{
    auto* toolbar = new QToolBar(parent);
    toolbar->setObjectName(name);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].first.isEmpty()) {
            toolbar->addSeparator();
            continue;
        }
        QAction* action = toolbar->addAction(items[i].first, parent, [clicked, i] { clicked(i); });
        action->setObjectName(items[i].first.trimmed());
        if (!items[i].second.isEmpty())
            action->setToolTip(items[i].second);
    }
    return toolbar;
}

void print_list_grid(DataGrid* grid, const QString& title, QWidget* parent)
{
#ifdef KORVEL_HAS_GRID_PRINT
    show_grid_print_preview(grid, title, parent);
#else
    Q_UNUSED(grid);
    Q_UNUSED(title);
    Q_UNUSED(parent);
#endif
}

bool choose_date_range(QWidget* parent)
{
    if (chooser())
        return chooser()(parent);
    DateRangeDialog dialog(parent);
    dialog.exec();
    return !g_date_range_from.isEmpty();
}

void set_date_range_chooser(std::function<bool(QWidget*)> f)
{
    chooser() = std::move(f);
}

void open_ledger_of_account(const QString& account_id, QWidget* parent)
{
    if (!choose_date_range(parent))
        return;
    hand_over_ledger(account_id);
    open_window(QStringLiteral("AccountLedgerWindow"), WindowMode::Modal);
}
