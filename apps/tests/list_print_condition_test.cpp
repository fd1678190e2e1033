// A list's print states the condition the list was built with: a box changed
// after the search, without searching again, does not reach the printed
// condition line. One case for each list window with a print button whose
// condition is made of search boxes.

#include "admin/partner_list_window.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_print.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/test_support.h"
#include "staff/payroll_query_window.h"
#include "staff/staff_list_window.h"
#include "stock/parts_catalog_window.h"
#include "stock/staff_loan_stock_window.h"
#include "stock/stock_list_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QDate>
#include <QLineEdit>

#include <functional>
#include <memory>

namespace {

struct ListPrintCase {
    const char* window;
    std::function<std::unique_ptr<QWidget>()> open;
    const char16_t* box;  // the search box's objectName
    const char16_t* searched;  // what the box holds at the search
    const char16_t* later;  // what it holds by the time 打印 is pressed
    std::function<void(QWidget*)> search;
    const char16_t* condition;  // what the printed condition line states
};

template <typename W>
std::unique_ptr<QWidget> make_window()
{
    return std::make_unique<W>();
}

// 打印 as the operator presses it: the window's button, or its toolbar's action.
bool press_print(QWidget* window)
{
    for (auto* button : window->findChildren<QAbstractButton*>())
        if (button->text().trimmed() == QStringLiteral("打印") && button->isVisibleTo(window)) {
            button->click();
            return true;
        }
    for (auto* action : window->findChildren<QAction*>())
        if (action->text().trimmed() == QStringLiteral("打印")) {
            action->trigger();
            return true;
        }
    return false;
}

class ListPrintConditionTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        g_operator_name = QStringLiteral("系统管理员");
        g_operator_id = QStringLiteral("1");
        g_business_date = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2025, 6, 12))) + 0.5;
        set_grid_preview_handler([this](DataGrid*, const GridPrintHeading& heading) {
            printed = heading.condition;
            ++prints;
        });
    }
    void TearDown() override
    {
        set_grid_preview_handler({});
        KorvelTest::TearDown();
    }

    QString printed;
    int prints = 0;
};

TEST_F(ListPrintConditionTest, every_list_prints_its_searched_condition_not_the_boxes)
{
    const ListPrintCase cases[] = {
        {"员工工资查询", make_window<PayrollQueryWindow>, u"统计年份", u"2025", u"2019",
         [](QWidget* w) { static_cast<PayrollQueryWindow*>(w)->search_payroll(); },
         u"统计年份：2025  统计月份：06"},
        {"员工信息", make_window<StaffListWindow>, u"编号编辑框", u"0601", u"0199",
         [](QWidget* w) { static_cast<StaffListWindow*>(w)->search_staff(); }, u"编号：0601"},
        {"单位信息 快速查询", make_window<PartnerListWindow>, u"编辑框_快速查询", u"华南", u"东北",
         [](QWidget* w) { static_cast<PartnerListWindow*>(w)->quick_search_partners(); }, u"快速查询：华南"},
        {"单位信息 查找", make_window<PartnerListWindow>, u"编辑框_关键字", u"华南", u"东北",
         [](QWidget* w) { static_cast<PartnerListWindow*>(w)->search_partners(); }, u"关键字：华南"},
        {"货品物料 快速搜索", make_window<PartsCatalogWindow>, u"编辑框_搜索", u"压缩机", u"电机",
         [](QWidget* w) { static_cast<PartsCatalogWindow*>(w)->quick_search_parts(); }, u"快速搜索：压缩机"},
        {"货品物料 关键字", make_window<PartsCatalogWindow>, u"编辑框2", u"压缩机", u"电机",
         [](QWidget* w) { static_cast<PartsCatalogWindow*>(w)->search_parts(); }, u"关键字：压缩机"},
        {"库存查询", make_window<StockListWindow>, u"配件编号", u"A-100", u"B-200",
         [](QWidget* w) { static_cast<StockListWindow*>(w)->build_stock_filter(0); }, u"配件编号：A-100"},
        {"员工借件库存", make_window<StaffLoanStockWindow>, u"配件名称", u"压缩机", u"电机",
         [](QWidget* w) { static_cast<StaffLoanStockWindow*>(w)->query_staff_stock(0); }, u"配件名称：压缩机"},
    };
    for (const ListPrintCase& c : cases) {
        SCOPED_TRACE(c.window);
        const std::unique_ptr<QWidget> window = c.open();
        auto* box = window->findChild<QLineEdit*>(QString::fromUtf16(c.box));
        ASSERT_NE(box, nullptr);
        box->setText(QString::fromUtf16(c.searched));
        c.search(window.get());
        box->setText(QString::fromUtf16(c.later));
        const int before = prints;
        ASSERT_TRUE(press_print(window.get()));
        ASSERT_EQ(prints, before + 1);
        EXPECT_TRUE(printed.contains(QString::fromUtf16(c.condition))) << printed.toStdString();
        EXPECT_FALSE(printed.contains(QString::fromUtf16(c.later))) << printed.toStdString();
    }
}

} // namespace
