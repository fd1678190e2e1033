/*
 * Builds the stock lists' toolbars. Captions become ToolbarItems, and their positions, separators
 * included, are the indices passed to the single click handler. make_query_print_export_toolbar
 * then sets the tool tips of its three buttons by those same indices.
 */
#include "stock/indexed_toolbar.h"

#include "app_frame/numbered_toolbar.h"

#include <QAction>
#include <QToolBar>

QToolBar* make_indexed_toolbar(QWidget* owner, const QList<const char16_t*>& captions,
                               const std::function<void(int)>& clicked)
{
    QList<ToolbarItem> items;
    for (const char16_t* caption : captions) {
        // A null caption still takes a position, so every later button's index counts it.
        if (!caption) {
            items.append(ToolbarItem());
            continue;
        }
        const QString text = QString::fromUtf16(caption);
        items.append(ToolbarItem(text, text == QStringLiteral("导出") ? QStringLiteral("导出数据") : QString()));
    }
    return make_numbered_toolbar(owner, QStringLiteral("工具条1"), items, clicked);
}

QToolBar* make_query_print_export_toolbar(QWidget* owner, const std::function<void(int)>& clicked)
{
    QToolBar* toolbar = make_indexed_toolbar(owner, {nullptr, u"查询", nullptr, u"打印", u"导出"}, clicked);
    toolbar->actions()[1]->setToolTip(QStringLiteral("查询数据"));
    toolbar->actions()[3]->setToolTip(QStringLiteral("打印列表"));
    toolbar->actions()[4]->setToolTip(QStringLiteral("导出Excel"));
    return toolbar;
}
