#pragma once
// The frame the appliance and service-item list windows share: a toolbar on
// top, a navigation grid on the left whose rows carry a key in their hidden last
// column, a search panel above the list grid, and the list routines both lists
// use (header sort with its stored clause, header marks, delete, export, print).

#include "admin/appliance_records.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class DataGrid;
class QToolBar;
class QVBoxLayout;

class ApplianceListFrame : public QDialog {
    Q_OBJECT
public:
    DataGrid* navigation() const { return navigation_; }
    DataGrid* list() const { return list_; }
    QToolBar* toolbar() const { return toolbar_; }
    // The key in the hidden column of the current navigation row, or "".
    QString navigation_key() const;

    void export_list();
    // The preview of the list under the caption of the navigation row.
    void print_list();

protected:
    // The toolbar gets one button per caption (an empty caption is a separator;
    // "导出" carries the tip "导出数据"), each calling the action of its index.
    ApplianceListFrame(const QString& title, const QStringList& toolbar_captions,
                       const QList<std::function<void()>>& toolbar_actions, QWidget* parent);

    // Puts the search panel above the list.
    void set_search_panel(QWidget* panel);
    // The navigation grid: the header caption merged over the row, then one row
    // per (caption, key). Selects no row.
    void build_navigation(const QString& header, const QList<QPair<QString, QString>>& rows);
    // Runs when another navigation row becomes current.
    virtual void navigation_row_changed() = 0;

    // The hidden ID of the current list row, or "" without a current data row.
    QString current_id() const;
    // Shows the header mark on the column whose title followed by "△" or "▽"
    // is the mark; nothing for an empty mark.
    void show_header_mark(const QString& mark);
    // The list keeps its header row and shows these rows.
    void show_list_rows(const QList<QStringList>& rows);
    // A header click: sorts the data rows in memory in the direction, flips it,
    // and stores the clause of the column's field under the navigation key.
    void sort_and_store(int column, int& direction, const QList<SortField>& fields);
    // "确定删除吗?" with OK and Cancel, then the removal of the current row's
    // record; the row leaves the list when it succeeded.
    bool delete_current(const std::function<bool(const QString& id)>& remove);

private:
    DataGrid* navigation_ = nullptr;
    DataGrid* list_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QVBoxLayout* right_ = nullptr;
};
