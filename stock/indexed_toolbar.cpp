#include "stock/indexed_toolbar.h"

#include "app_frame/numbered_toolbar.h"

QToolBar* make_indexed_toolbar(QWidget* owner, const QList<const char16_t*>& captions,
                               const std::function<void(int)>& clicked)
{
    QList<ToolbarItem> items;
    for (const char16_t* caption : captions) {
        if (!caption) {
            items.append(ToolbarItem());
            continue;
        }
        const QString text = QString::fromUtf16(caption);
        items.append(ToolbarItem(text, text == QStringLiteral("导出") ? QStringLiteral("导出数据") : QString()));
    }
    return make_numbered_toolbar(owner, QStringLiteral("工具条1"), items, clicked);
}
