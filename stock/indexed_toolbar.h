#pragma once
// The toolbars of the stock lists: text buttons numbered from 0 in toolbar
// order, separators included (a null caption), each click handed to one
// handler with the button's index. A caption's action is named after the
// caption without its blanks; 导出 has the tool tip "导出数据".

#include <QList>

#include <functional>

class QToolBar;
class QWidget;

QToolBar* make_indexed_toolbar(QWidget* owner, const QList<const char16_t*>& captions,
                               const std::function<void(int)>& clicked);

// The toolbar of the statistics lists: 查询 ("查询数据"), 打印 ("打印列表") and
// 导出 ("导出Excel") at the indices 1, 3 and 4.
QToolBar* make_query_print_export_toolbar(QWidget* owner, const std::function<void(int)>& clicked);
