#pragma once
// Small helpers shared by the complaint, contact-card, assistant and caller
// windows.

#include <QString>

// Gives the widget the name its form knows it by and hands it back.
template <typename W>
W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

inline const QString kCareQueryFailed = QStringLiteral("数据查询出错啦！");
