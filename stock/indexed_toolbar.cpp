#include "stock/indexed_toolbar.h"

#include <QAction>
#include <QToolBar>

QToolBar* make_indexed_toolbar(QWidget* owner, const QList<const char16_t*>& captions,
                               const std::function<void(int)>& clicked)
{
    auto* toolbar = new QToolBar(owner);
    toolbar->setObjectName(QStringLiteral("工具条1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (int i = 0; i < captions.size(); ++i) {
        if (!captions[i]) {
            toolbar->addSeparator();
            continue;
        }
        const QString caption = QString::fromUtf16(captions[i]);
        QAction* action = toolbar->addAction(caption, owner, [clicked, i] { clicked(i); });
        action->setObjectName(caption.trimmed());
        if (caption == QStringLiteral("导出"))
            action->setToolTip(QStringLiteral("导出数据"));
    }
    return toolbar;
}

QToolBar* make_query_print_export_toolbar(QWidget* owner, const std::function<void(int)>& clicked)
{
    QToolBar* toolbar = make_indexed_toolbar(owner, {nullptr, u"查询", nullptr, u"打印", u"导出"}, clicked);
    toolbar->actions()[1]->setToolTip(QStringLiteral("查询数据"));
    toolbar->actions()[3]->setToolTip(QStringLiteral("打印列表"));
    toolbar->actions()[4]->setToolTip(QStringLiteral("导出Excel"));
    return toolbar;
}
