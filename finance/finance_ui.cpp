/*
 * Helpers shared by the finance windows: a numbered master-list toolbar and a handler for its
 * export, print and close entries, preset date boxes and list grids, and the ways into the subject
 * editor and the account ledger. The subject editor gets its row through the global
 * g_subject_edit_id, so that global must be set before open_window runs. A ledger opens only after
 * choose_date_range succeeds. That function asks through an installed chooser when there is one,
 * and otherwise through DateRangeDialog, whose result it reads from g_date_range_from.
 */
#include "finance/finance_ui.h"

#include "app_frame/date_range_dialog.h"
#include "app_frame/datetime.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/stored_records.h"
#include "finance/account_books.h"
#include "storage/database.h"

#include "app_frame/data_grid.h"
#include "app_frame/grid_print.h"

#include <QAction>
#include <QDateEdit>
#include <QHeaderView>
#include <QToolBar>

namespace {

// A function-local static, so the holder exists on first use; it stays empty until
// set_date_range_chooser installs a function.
std::function<bool(QWidget*)>& chooser()
{
    static std::function<bool(QWidget*)> f;
    return f;
}

} // namespace

QToolBar* make_master_list_toolbar(QWidget* parent, const QString& edit_caption,
                                   const std::function<void(int)>& clicked)
{
    // Entries are numbered by their place in this list, and the empty ones (separators) take an
    // index too; adding or removing an entry shifts every index that the windows switch on.
    return make_numbered_toolbar(parent, QStringLiteral("工具条1"),
                                 {{}, {QStringLiteral(" 新增 "), {}}, {edit_caption, {}}, {QStringLiteral(" 删除"), {}}, {},
                                  {QStringLiteral("导出"), QStringLiteral("导出数据")}, {QStringLiteral("打印"), {}}, {},
                                  {QStringLiteral("关闭"), {}}},
                                 clicked);
}

bool run_master_list_command(int index, DataGrid* grid, QWidget* window)
{
    // Only the generic entries are handled here; for 1 to 3 the caller gets false back and must
    // act itself.
    switch (index) {
    case 5:
        export_grid_to_excel(grid, window);
        return true;
    case 6:
        show_grid_print_preview(grid, window->windowTitle(), window);
        return true;
    case 8:
        window->close();
        return true;
    default:
        return false;
    }
}

QDateEdit* make_date_box(QWidget* parent, const QString& name)
{
    auto* box = new QDateEdit(parent);
    box->setObjectName(name);
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return box;
}

DataGrid* make_list_grid(QWidget* parent, const QString& name)
{
    auto* grid = new DataGrid(parent);
    grid->setObjectName(name);
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return grid;
}

void open_subject_editor(const QString& tag, const QString& edit_id)
{
    // The id travels in this global rather than in the request, so it has to be in place before
    // the modal window is built.
    g_subject_edit_id = edit_id;
    open_window(QStringLiteral("SubjectEditWindow"), WindowMode::Modal, tag);
}

bool open_subject_editor_under(const QString& parent_code)
{
    // Finds the kjkm ID of the row whose BH equals parent_code. The editor then gets "-" followed
    // by that ID with the tag 新增, so an add under 6051 passes "-" plus the ID of the 6051 row.
    const QString id = read_field_by_key(QStringLiteral("kjkm"), QStringLiteral("ID"), parent_code, QStringLiteral("BH"));
    if (id.isEmpty())
        return false;
    open_subject_editor(QStringLiteral("新增"), QLatin1Char('-') + id);
    return true;
}

bool choose_date_range(QWidget* parent)
{
    // An installed chooser decides alone, and the dialog is not shown.
    if (chooser())
        return chooser()(parent);
    DateRangeDialog dialog(parent);
    dialog.exec();
    // A range counts as cancelled when the dialog leaves g_date_range_from empty.
    return !g_date_range_from.isEmpty();
}

void set_date_range_chooser(std::function<bool(QWidget*)> f)
{
    chooser() = std::move(f);
}

void open_ledger_of_account(const QString& account_id, QWidget* parent)
{
    // When the range is cancelled, no account is handed over and no ledger opens.
    if (!choose_date_range(parent))
        return;
    hand_over_ledger(account_id);
    open_window(QStringLiteral("AccountLedgerWindow"), WindowMode::Modal);
}
