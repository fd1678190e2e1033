// What a newcomer sees on a 1 440 × 900 or 1 280 × 800 screen: every docked
// page leaves the main window no wider or taller than the screen, and the lists
// show their usual longest values whole, in the CJK font the program sets.

#include "admin/operation_log_window.h"
#include "admin/settings_window.h"
#include "app_frame/data_grid.h"
#include "app_frame/main_menu.h"
#include "app_frame/main_window.h"
#include "app_frame/module_dispatcher.h"
#include "app_frame/module_registry.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/list_counts.h"
#include "app_frame/tests/support/test_support.h"
#include "apps/korvel/register_windows.h"
#include "finance/batch_settlement_window.h"
#include "finance/multi_select_dialog.h"
#include "repair_service/batch_dispatch_window.h"
#include "repair_service/caller_display_window.h"
#include "repair_service/complaint_list_window.h"
#include "repair_service/complaint_window.h"
#include "repair_service/contact_card_window.h"
#include "staff/payroll_query_window.h"
#include "storage/database.h"

#include <QApplication>
#include <QDate>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QRadioButton>
#include <QPointer>
#include <QSet>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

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
            // An edit box in the cell shows its text inside its frame and text margins.
            const auto* edit = qobject_cast<const QLineEdit*>(grid->cellWidget(r, c));
            const QTableWidgetItem* item = grid->item(r, c);
            const QString text = edit ? edit->text() : item ? item->text() : QString();
            if (text.isEmpty())
                continue;
            const int frame = 2 * grid->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, grid) + 4;
            const int needed = metrics.horizontalAdvance(text) + (edit ? frame : margin) + grid_line;
            if (needed > grid->columnWidth(c))
                out << QStringLiteral("%1 \"%2\" needs %3 of %4")
                           .arg(grid->cell_text(0, c), text)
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
            // Asked for the screen's size until the layout has settled: the
            // geometry stays what the last try left.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    const QRect before = main_->geometry();
                    main_->setGeometry(QRect(QPoint(0, 0), screen));
                    QCoreApplication::processEvents();
                    return main_->geometry() == before;
                },
                30000));
            EXPECT_LE(main_->width(), screen.width()) << "page needs " << page->minimumSizeHint().width();
            EXPECT_LE(main_->height(), screen.height()) << "page needs " << page->minimumSizeHint().height();
            EXPECT_GE(page->width(), page->minimumSizeHint().width());
            EXPECT_GE(page->height(), page->minimumSizeHint().height());
        }
    }
    EXPECT_GE(docked, 16);
    EXPECT_TRUE(prompts->shown.empty()) << prompts->last_text().toStdString();
}

// The longest values a shop's lists usually hold: full order numbers, a
// company name, a landline and a mobile number, full dates with the time, the
// administrator's name, an operator with the PC's address, orders open for
// more than 100 days.
class ListWidthTest : public PageLayoutTest {
protected:
    void SetUp() override
    {
        PageLayoutTest::SetUp();
        exec(QStringLiteral("insert into khsj (ID, BH, MC, GDDH, YDDH, LXDZ, XS) values (7, 'KH00007', "
                            "'海尔电器售后服务中心', '021-55550123', '13800001111', '上海市中山北路1088号', '假')"));
        exec(QStringLiteral("insert into ygsj (ID, BH, MC, YWY, CZY) values (7, 'YG0007', '操作员甲', '真', '真')"));
        for (int i = 1; i <= 3; ++i) {
            order_ids << QString::number(500 + i);
            exec(QStringLiteral("insert into wxsj (ID, KID, BH, RQ, KHXM, GDDH, YDDH, LXDZ, DQPP, DQLB, DQXH, BXGZ, "
                                "HHZT, DJLX, WGRQ, WXYXM, DWID, HJJE, ZDYG, SH, CPBH) values (?, '1', ?, "
                                "'2026-08-01 09:30', '欧阳晓明', '021-55550123', '13800001111', "
                                "'上海市中山北路1088号', '海尔', '空调', 'KFR-35GW', '不制冷', '待修', '保修', "
                                "'2026-12-10 16:45', '维修员乙', '7', 1234.5, '系统管理员', '', 'CP-88')"),
                 {order_ids.last(), QStringLiteral("WX20261212-%1").arg(i, 4, 10, QLatin1Char('0'))});
        }
        exec(QStringLiteral("insert into wxsj (ID, KID, BH, RQ, HJJE, ZDRQ, ZDYG) values "
                            "(600, '39', '202612', '2026-12-12 10:30', 8800, '2026-12-12 10:30', '系统管理员')"));
        // Logged on the business date: the operation log opens on that day's rows.
        exec(QStringLiteral("insert into czjl (MC, SZ, RQ) values ('操作员甲(192.168.100.200)', '登录系统', "
                            "'2026-12-12 08:59')"));
    }

    // Every data grid of the window, and that each of the named ones holds
    // rows, once its lists have counted and shown their pages.
    void expect_whole_cells(QWidget* window, const QList<DataGrid*>& filled)
    {
        EXPECT_TRUE(wait_until_counted(window)) << window->objectName().toStdString();
        for (DataGrid* grid : filled)
            EXPECT_GT(grid->rowCount(), 1) << window->objectName().toStdString() << " "
                                           << grid->objectName().toStdString() << " has no rows";
        for (DataGrid* grid : window->findChildren<DataGrid*>()) {
            const QStringList cut = elided_cells(grid);
            EXPECT_TRUE(cut.isEmpty()) << window->objectName().toStdString() << " "
                                       << grid->objectName().toStdString() << ":\n"
                                       << cut.join(QLatin1Char('\n')).toStdString();
        }
    }

    QStringList order_ids;
};

TEST_F(ListWidthTest, docked_lists_show_their_longest_usual_values_whole)
{
    main_ = new MainWindow;
    for (const QString& name : {QStringLiteral("RepairManagementWindow"), QStringLiteral("DocumentQueryWindow")}) {
        ASSERT_TRUE(open_window(name, WindowMode::Modeless));
        QWidget* page = main_->page_host()->currentWidget();
        ASSERT_TRUE(page);
        expect_whole_cells(page, {page->findChild<DataGrid*>(QStringLiteral("高级表格1"))});
    }
    ASSERT_TRUE(open_window(QStringLiteral("PayrollQueryWindow"), WindowMode::Modeless));
    auto* payroll = qobject_cast<PayrollQueryWindow*>(main_->page_host()->currentWidget());
    ASSERT_TRUE(payroll);
    payroll->summary_button()->setChecked(true);
    payroll->search_payroll();
    expect_whole_cells(payroll, {payroll->staff_grid()});

    // A complaint about an order, received on the business date (the list's default range).
    const QString today = QStringLiteral("2026-12-12");
    exec(QStringLiteral("insert into ts (ID, BH, RQ, WXID, KID, YGID, LB, CLRQ, CHYGID, CHMX) values "
                        "(1, 'TS20261212-0001', ?, '501', '35', '7', '服务态度', ?, '7', '50')"),
         {today + QStringLiteral(" 10:30"), today + QStringLiteral(" 16:45")});
    ASSERT_TRUE(open_window(QStringLiteral("ComplaintListWindow"), WindowMode::Modeless));
    auto* complaints = qobject_cast<ComplaintListWindow*>(main_->page_host()->currentWidget());
    ASSERT_TRUE(complaints);
    complaints->query_complaints();
    expect_whole_cells(complaints, {complaints->grid()});
    EXPECT_TRUE(prompts->shown.empty()) << prompts->last_text().toStdString();
}

TEST_F(ListWidthTest, dialog_lists_show_their_longest_usual_values_whole)
{
    {
        BatchDispatchWindow w;
        w.brand()->setCurrentText(QStringLiteral("_显示全部"));
        w.list_waiting_orders();
        expect_whole_cells(&w, {w.waiting()});
    }
    {
        g_batch_settlement_doc_kind = QStringLiteral("8");
        g_batch_settlement_doc_id.clear();
        BatchSettlementWindow w(QStringLiteral("新增"));
        w.add_orders_to_settlement(order_ids, 0, false);
        expect_whole_cells(&w, {w.grid()});
    }
    {
        MultiSelectDialog w(QStringLiteral("厂家结算"));
        w.fill_selection_list({QStringLiteral("KID = '1'"), {}});
        expect_whole_cells(&w, {w.grid()});
    }
    {
        OperationLogWindow w;
        expect_whole_cells(&w, {w.grid()});
    }
    {
        SettingsWindow w;
        expect_whole_cells(&w, {w.findChild<DataGrid*>(QStringLiteral("选项列表"))});
    }
    for (const QString& key : {QStringLiteral("khsj"), QStringLiteral("ts")}) {
        PickerDialog w(key);
        expect_whole_cells(&w, key == QStringLiteral("khsj") ? QList<DataGrid*>{w.grid()} : QList<DataGrid*>{});
    }
    {
        // Contact cards noted and answered with their time.
        exec(QStringLiteral("insert into khlx (DJID, TZRQ, TZNR, YGID, HFRQ, HFNR) values "
                            "(?, '2026-12-12 10:30', '请带保修卡', '7', '2026-12-12 16:45', '已联系')"),
             {order_ids[0]});
        SCOPED_TRACE("contact cards");
        g_contact_card_list_order_id = order_ids[0];
        ContactCardWindow w;
        expect_whole_cells(&w, {w.grid()});
    }
    {
        // The second order reworks the first: the rework record lists the chain.
        exec(QStringLiteral("insert into ts (ID, BH, RQ, WXID, LSID, XID, KID) values "
                            "(2, 'FX20261212-0001', '2026-12-10 16:45', ?, ?, ?, '36')"),
             {order_ids[0], order_ids[0], order_ids[1]});
        SCOPED_TRACE("rework history");
        g_complaint_kind = QStringLiteral("36");
        g_complaint_id.clear();
        g_complaint_order_id = order_ids[1];
        ComplaintWindow w(QStringLiteral("新增"));
        w.load_complaint_order();
        expect_whole_cells(&w, {w.findChild<DataGrid*>(QStringLiteral("高级表格1"))});
    }
    {
        // The caller's earlier orders.
        SCOPED_TRACE("caller history");
        CallerDisplayWindow w;
        w.show_caller_card(QStringLiteral("021-55550123"));
        expect_whole_cells(&w, {w.findChild<DataGrid*>(QStringLiteral("高级表格1"))});
    }
    EXPECT_TRUE(prompts->shown.empty()) << prompts->last_text().toStdString();
}

}  // namespace
