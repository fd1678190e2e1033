#pragma once
// What the finance windows share: the master-list toolbar, the date range
// asked before a ledger opens, and the ledger hand-over.

#include "app_frame/datetime.h"
#include "app_frame/numbered_toolbar.h"

#include <QString>

#include <functional>

class DataGrid;
class QDate;
class QDateEdit;
class QToolBar;
class QWidget;

// The toolbar of the master-data lists: 1 " 新增 ", 2 the edit caption, 3 " 删除",
// 5 导出, 6 打印, 8 关闭; 0, 4 and 7 are separators.
QToolBar* make_master_list_toolbar(QWidget* parent, const QString& edit_caption,
                                   const std::function<void(int)>& clicked);
// Runs 5 导出, 6 打印 or 8 关闭 of that toolbar on the window's grid; false for
// any other index.
bool run_master_list_command(int index, DataGrid* grid, QWidget* window);

// A date box of a period (yyyy-MM-dd, calendar pop-up) with that object name.
QDateEdit* make_date_box(QWidget* parent, const QString& name);

// A read-only list grid: whole rows selected, one at a time, no row numbers.
DataGrid* make_list_grid(QWidget* parent, const QString& name);

// Opens SubjectEditWindow modally with the tag and g_subject_edit_id.
void open_subject_editor(const QString& tag, const QString& edit_id);
// Opens it to add a child under the row of that code; false when there is no
// such row.
bool open_subject_editor_under(const QString& parent_code);

// Asks a date range with DateRangeDialog; false when cancelled. Tests replace
// the way it is asked.
bool choose_date_range(QWidget* parent);
void set_date_range_chooser(std::function<bool(QWidget*)> chooser);

// Asks a date range and opens the ledger of the account (kjkm.ID) for it;
// nothing when the range was cancelled.
void open_ledger_of_account(const QString& account_id, QWidget* parent);
