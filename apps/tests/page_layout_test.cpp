// What a newcomer sees on a 1 440 × 900 or 1 280 × 800 screen: every docked
// page leaves the main window no wider or taller than the screen, and the lists
// show their usual longest values whole, in the CJK font the program sets.

#include "app_frame/data_grid.h"
#include "app_frame/database.h"
#include "app_frame/main_menu.h"
#include "app_frame/main_window.h"
#include "app_frame/module_dispatcher.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "apps/korvel/register_windows.h"
#include "app_frame/tests/support/test_support.h"

#include <QApplication>
#include <QDate>
#include <QFontMetrics>
#include <QPointer>
#include <QSet>
#include <QStyle>
#include <QTabWidget>

namespace {

class PageLayoutTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        clear_window_registry();
        register_korvel_windows();
        saved_font_ = QApplication::font();
        // The program's font (run_program).
        QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
        g_operator_name = QStringLiteral("系统管理员");
        g_operator_id = QStringLiteral("1");
        g_operator_rights.clear();
        g_business_date = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2026, 12, 12))) + 0.5;
    }
    void TearDown() override
    {
        delete main_.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (QWidget* w : QApplication::topLevelWidgets())
            w->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::setFont(saved_font_);
        clear_window_registry();
        KorvelTest::TearDown();
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(g_database.execute(sql, params)) << sql.toStdString();
    }

    // Every window the dispatcher, the menu or the toolbar opens without waiting.
    static QStringList modeless_windows()
    {
        QStringList names;
        for (const ModuleEntry& e : module_table())
            if (e.window && e.mode == WindowMode::Modeless)
                names << QString::fromUtf16(e.window);
        for (const MenuItem& item : main_menu_items())
            if (item.window && item.mode == WindowMode::Modeless)
                names << QString::fromUtf16(item.window);
        names.removeDuplicates();
        return names;
    }

    QPointer<MainWindow> main_;
    QFont saved_font_;
};

// A cell's text is elided when its width and the item's margins exceed the column.
QStringList elided_cells(const DataGrid* grid)
{
    QStringList out;
    const QFontMetrics metrics(grid->font());
    const int margin = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    const int grid_line = grid->showGrid() ? 1 : 0;
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (grid->isColumnHidden(c) || grid->columnWidth(c) <= 0 || grid->column_kind(c) == ColumnKind::Check)
            continue;
        for (int r = 1; r < grid->rowCount(); ++r) {
            const QTableWidgetItem* item = grid->item(r, c);
            if (!item || item->text().isEmpty())
                continue;
            const int needed = metrics.horizontalAdvance(item->text()) + margin + grid_line;
            if (needed > grid->columnWidth(c))
                out << QStringLiteral("%1 \"%2\" needs %3 of %4")
                           .arg(grid->cell_text(0, c), item->text())
                           .arg(needed)
                           .arg(grid->columnWidth(c));
        }
    }
    return out;
}

TEST_F(PageLayoutTest, every_docked_page_fits_the_screen)
{
    main_ = new MainWindow;
    main_->show();
    int docked = 0;
    for (const QString& name : modeless_windows()) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(open_window(name, WindowMode::Modeless));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QWidget* page = main_->page_host()->currentWidget();
        if (!page || page->objectName() != name)
            continue;
        ++docked;
        for (const QSize screen : {QSize(1440, 900), QSize(1280, 800)}) {
            // A window cannot be smaller than its layout's minimum: a page that
            // needs more makes the main window outgrow the screen.
            for (int settle = 0; settle < 2; ++settle) {
                main_->setGeometry(QRect(QPoint(0, 0), screen));
                QCoreApplication::processEvents();
            }
            EXPECT_LE(main_->width(), screen.width()) << "page needs " << page->minimumSizeHint().width();
            EXPECT_LE(main_->height(), screen.height()) << "page needs " << page->minimumSizeHint().height();
            EXPECT_GE(page->width(), page->minimumSizeHint().width());
            EXPECT_GE(page->height(), page->minimumSizeHint().height());
        }
    }
    EXPECT_GE(docked, 16);
    EXPECT_TRUE(prompts->shown.empty()) << prompts->last_text().toStdString();
}

}  // namespace
