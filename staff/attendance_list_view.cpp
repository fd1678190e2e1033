/*
 * Builds and fills the read-only, report-style QTreeWidget lists of the attendance windows.
 * make_attendance_list creates a list with whole-row single selection and no editing.
 * set_attendance_list_columns resets it for a new set of titles, and add_attendance_list_line
 * appends one top-level line per call.
 */
#include "staff/attendance_list_view.h"

#include <QHeaderView>
#include <QTreeWidget>

QTreeWidget* make_attendance_list(QWidget* parent, const QString& name)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->header()->setStretchLastSection(true);
    return list;
}

void set_attendance_list_columns(QTreeWidget* list, const QStringList& titles, int width)
{
    list->clear();
    list->setColumnCount(static_cast<int>(titles.size()));
    list->setHeaderLabels(titles);
    for (int i = 0; i < titles.size(); ++i)
        list->setColumnWidth(i, width);
}

void add_attendance_list_line(QTreeWidget* list, const QStringList& texts, const QVariant& data)
{
    auto* item = new QTreeWidgetItem(list, texts);
    // An invalid QVariant stores nothing, so the line's column-0 UserRole data stays null.
    if (data.isValid())
        item->setData(0, Qt::UserRole, data);
}
