/*
 * Shows one information message naming every listed right with its code when the operator holds
 * none of them, and returns whether it showed it.
 */
#include "app_frame/missing_rights.h"

#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"

#include <QStringList>

bool tell_when_every_right_is_missing(const QList<NamedRight>& rights, QWidget* parent)
{
    QStringList missing;
    for (const NamedRight& r : rights) {
        // A single held right ends the check at once, with no message.
        if (check_right(r.code, false, g_operator_rights))
            return false;
        missing << r.label + QStringLiteral("（") + r.code + QStringLiteral("）");
    }
    // An empty list also returns false.
    if (missing.isEmpty())
        return false;
    show_message(QStringLiteral("您没有以下权限，此窗口中的项目都不能使用：\r\n\r\n") + missing.join(QStringLiteral("、"))
                     + QStringLiteral("\r\n\r\n请系统管理员在〔权限设置〕中勾选。"),
                 QString(), PromptIcon::Information, parent);
    return true;
}
