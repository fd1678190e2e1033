#pragma once
// The report-style list views of the attendance windows: a header of column
// titles, one line per row, whole lines selected one at a time.

#include <QStringList>

class QTreeWidget;
class QWidget;

QTreeWidget* make_attendance_list(QWidget* parent, const QString& name);
// Removes every line and column and sets the titles, each column that wide.
void set_attendance_list_columns(QTreeWidget* list, const QStringList& titles, int width);
// Adds a line of texts; data, when given, is kept as the line's item data.
void add_attendance_list_line(QTreeWidget* list, const QStringList& texts, const QVariant& data = QVariant());
