// Every entry of the main menu, the main toolbar and the rolling menu reaches a
// window that some subsystem has registered (or a command of the frame), and
// every document family has its window.

#include "app_frame/main_menu.h"
#include "app_frame/module_dispatcher.h"
#include "app_frame/module_registry.h"
#include "app_frame/window_rights.h"
#include "apps/korvel/register_windows.h"
#include "program_sources.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace {

class KorvelWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        clear_window_registry();
        register_korvel_windows();
    }
    void TearDown() override { clear_window_registry(); }

    // The fixed codes that open a window, and those that run a command or,
    // as the dispatcher says, open nothing.
    static QSet<QString> table_codes()
    {
        QSet<QString> codes;
        for (const ModuleEntry& entry : module_table())
            codes << QString::fromLatin1(entry.code);
        return codes;
    }

    // A code reaches something: a document kind ("913" + kind) or a fixed code.
    static bool code_known(const QString& code)
    {
        return code.startsWith(QLatin1String("913")) || table_codes().contains(code);
    }
};

TEST_F(KorvelWindows, every_fixed_code_and_document_family_opens_a_registered_window)
{
    QStringList missing;
    for (const ModuleEntry& entry : module_table())
        if (entry.window && !window_registered(QString::fromUtf16(entry.window)))
            missing << QString::fromLatin1(entry.code) + QLatin1Char(' ') + QString::fromUtf16(entry.window);
    for (const DocumentFamily& family : document_families())
        if (!window_registered(QString::fromUtf16(family.window)))
            missing << QString::fromUtf16(family.window);
    for (const char16_t* name : {u"UpgradeWindow", u"RemindersWindow"})
        if (!window_registered(QString::fromUtf16(name)))
            missing << QString::fromUtf16(name);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
}

TEST_F(KorvelWindows, every_menu_toolbar_and_rolling_entry_reaches_a_window_or_command)
{
    QStringList missing;
    for (const MenuItem& item : main_menu_items()) {
        const QString caption = QString::fromUtf16(item.caption ? item.caption : u"");
        if ((item.action == MenuAction::Window || item.action == MenuAction::RightThenWindow)
            && !window_registered(QString::fromUtf16(item.window)))
            missing << caption;
        if (item.action == MenuAction::Module && !code_known(QString::fromLatin1(item.code)))
            missing << caption + QLatin1Char(' ') + QString::fromLatin1(item.code);
    }
    for (const ToolbarButton& button : main_toolbar_buttons())
        if (button.code && !code_known(QString::fromLatin1(button.code)))
            missing << QString::fromUtf16(button.caption);
    for (const RollingGroup& group : rolling_menu_groups())
        for (const RollingItem& item : group.items)
            if (item.code && !code_known(QString::fromLatin1(item.code)))
                missing << QString::fromUtf16(item.caption);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
}

// Every window the program's own code (not its tests) opens by name, with the
// file that opens it.
struct OpenedWindow {
    QString name;
    QString file;
};
QList<OpenedWindow> windows_opened_by_name()
{
    static const QRegularExpression opened(QStringLiteral("open_window\\(\\s*QStringLiteral\\(\"([^\"]+)\"\\)"));
    QList<OpenedWindow> found;
    for (const auto& [path, text] : program_sources())
        for (auto m = opened.globalMatch(text); m.hasNext();)
            found.append({m.next().captured(1), QFileInfo(path).fileName()});
    return found;
}

// Every window the program's code opens by name is one the program registers:
// an unknown name would open nothing but an error box.
TEST_F(KorvelWindows, every_window_the_code_opens_by_name_is_registered)
{
    QStringList missing;
    const QList<OpenedWindow> opened = windows_opened_by_name();
    for (const OpenedWindow& w : opened)
        if (!window_registered(w.name))
            missing << w.name + QStringLiteral(" (") + w.file + QLatin1Char(')');
    EXPECT_GT(opened.size(), 50);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
}

// The rights walk over the buttons: every window the code opens by name either
// asks the rights of its own menu road on the window-opening road (whoever
// opens it), or is one of the few below that have no menu road of their own.
// A new window a button opens cannot slip past its right unnoticed.
TEST_F(KorvelWindows, every_window_a_button_opens_asks_its_menu_right_or_has_none)
{
    // Window name and why it needs no right of its own.
    static const QHash<QString, const char*> kNoRightOfItsOwn = {
        {QStringLiteral("AccountLedgerWindow"), "a view inside the account list (5191)"},
        {QStringLiteral("CallerDisplayWindow"), "its menu entry needs no right"},
        {QStringLiteral("CustomerConflictDialog"), "a question of the repair order save"},
        {QStringLiteral("RemindersWindow"), "its menu entry needs no right"},
        {QStringLiteral("RepairAssistantWindow"), "its menu entry needs no right"},
        {QStringLiteral("StockLedgerWindow"), "a view inside the stock lists (3141, 3151)"},
    };
    const QStringList asked = windows_opened_through_a_right();
    QStringList unchecked;
    for (const OpenedWindow& w : windows_opened_by_name())
        if (!asked.contains(w.name) && !kNoRightOfItsOwn.contains(w.name))
            unchecked << w.name + QStringLiteral(" (") + w.file + QLatin1Char(')');
    EXPECT_TRUE(unchecked.isEmpty()) << unchecked.join(QStringLiteral(", ")).toStdString();
    for (const QString& name : asked)
        EXPECT_TRUE(window_registered(name)) << name.toStdString();
}

} // namespace
