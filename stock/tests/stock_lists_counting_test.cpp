// The stock lists count in slices between events and read their pages within
// them: 缺件申请管理, 员工借还库存清单 (per part and per part and staff member)
// and 库存清单. Each window's count, followed until it is final, and each page
// it shows are what one plain statement reads; a search repeated pages
// through the slices its count kept.

#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/money.h"
#include "app_frame/paged_list.h"
#include "app_frame/session.h"
#include "stock/shortage_request_window.h"
#include "stock/staff_loan_stock_window.h"
#include "stock/stock_list_window.h"
#include "stock/stock_views.h"
#include "stock_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

namespace {

// 300 parts, each in two warehouses (every fifth part's rows summing to 0);
// the first 240 lent to some of 12 staff members; 2 400 lines over 60 days,
// every other one a shortage request's.
class StockListsCountingTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        g_business_date = make_datetime(QDate(2026, 3, 10));
        exec(QStringLiteral("insert into dqpp (BH, MC) values ('B1', '美的')"));
        exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 12) "
                            "insert into ygsj (MC, XS) select '员工' || i, '假' from n"));
        exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 300) "
                            "insert into pjsj (BH, MC, XH, PPID, XS) select printf('P%03d', i), '配件' || i, "
                            "'X' || i, (select max(ID) from dqpp), '假' from n"));
        const QString north = add_warehouse(QStringLiteral("01"), QStringLiteral("北库"));
        const QString south = add_warehouse(QStringLiteral("02"), QStringLiteral("南库"));
        exec(QStringLiteral("insert into pjkc (PJID, KFID, Qty, Price, JJSL) select ID, ?, ID % 7 + 1, 3, 0 from pjsj "
                            "where MC like '配件%'"),
             {north});
        exec(QStringLiteral("insert into pjkc (PJID, KFID, Qty, Price, JJSL) select ID, ?, "
                            "case when ID % 5 = 0 then -(ID % 7 + 1) else 2 end, 4, 1 from pjsj where MC like '配件%'"),
             {south});
        exec(QStringLiteral("insert into ygpjkc (PJID, YGID, KFID, Qty, Price) select p.ID, s.ID, ?, "
                            "case when (p.ID + s.ID) % 6 = 0 then 0 else 1 end, 2 from pjsj p join ygsj s "
                            "on (p.ID + s.ID) % 4 = 0 where p.MC like '配件%' and s.MC like '员工%' "
                            "and p.BH <= 'P240'"),
             {north});
        exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 2400) "
                            "insert into wxmx (DJID, KID, PJID, TYGID, XSL, RQ, GDBH) select i, "
                            "case when i % 2 = 0 then '12' else '3' end, (select min(ID) from pjsj) + i % 300, "
                            "(select min(ID) from ygsj where MC like '员工%') + i % 12, -(i % 9), "
                            "date('2026-01-10', '+' || (i / 40) || ' days') || ' 08:00', 'WX' || i from n"));
        slices_.emplace();
    }
    void TearDown() override
    {
        slices_.reset();
        StockTest::TearDown();
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(g_database.execute(sql, params)) << g_database.last_error().toStdString();
    }
    QList<QStringList> rows(const QString& sql, const QVariantList& params = {})
    {
        QList<QStringList> out;
        RecordSet rs;
        EXPECT_TRUE(rs.open(sql, params)) << g_database.last_error().toStdString();
        while (rs.next()) {
            QStringList row;
            for (int c = 0; c < rs.column_count(); ++c)
                row << rs.text(c);
            out << row;
        }
        return out;
    }
    static QList<QStringList> shown(const DataGrid* grid, const QList<int>& columns)
    {
        QList<QStringList> out;
        for (int r = 1; r <= grid->last_row(); ++r) {
            QStringList row;
            for (const int c : columns)
                row << grid->cell_text(r, c);
            out << row;
        }
        return out;
    }
    static bool counting(const QLabel* label) { return label->text().contains(QStringLiteral("…")); }
    static bool counted_to_the_end(const QLabel* label)
    {
        return QTest::qWaitFor([label] { return !counting(label); }, 60000);
    }

    std::optional<CountingInSlices> slices_;
};

// Each list as its window shows it: the window, its grid, its 共计 label, its
// 查询 and 下页, the grid columns compared and the plain statement of a page
// of them (the offset and the page's size its parameters) and of the count.
struct ListCase {
    const char* name;
    std::function<QWidget*()> open;
    std::function<DataGrid*(QWidget*)> grid;
    std::function<QLabel*(QWidget*)> label;
    std::function<void(QWidget*)> search;
    std::function<void(QWidget*)> next;
    QList<int> columns;
    QString page_sql;
    QString count_sql;
};

TEST_F(StockListsCountingTest, each_list_counts_to_a_plain_scan_and_shows_its_pages_in_the_same_order)
{
    const QString staff_from = QStringLiteral(" from ygpjkc INNER JOIN pjsj on ygpjkc.pjid = pjsj.id where 1=1");
    const QString stock_groups = QStringLiteral(" from pjkc INNER JOIN pjsj on pjsj.id = pjkc.pjid where 1=1 "
                                                "group by pjkc.pjid having sum(pjkc.qty) <> 0");
    const QString shortage = QStringLiteral(" from wxmx m left join ygsj y on y.ID = m.TYGID where m.RQ >= "
                                            "'2026-02-18' and m.RQ <= '2026-03-10 23:59' and m.KID = '12'");
    const QString by_staff = QStringLiteral(" group by ygpjkc.pjid, ygpjkc.ygid having sum(ygpjkc.qty) <> 0");
    const QString by_part = QStringLiteral(" group by ygpjkc.pjid having sum(ygpjkc.qty) <> 0");
    const ListCase cases[] = {
        {"缺件申请管理", [] { return new ShortageRequestWindow; },
         [](QWidget* w) { return static_cast<ShortageRequestWindow*>(w)->grid(); },
         [](QWidget* w) { return static_cast<ShortageRequestWindow*>(w)->count_label(); },
         [](QWidget* w) { static_cast<ShortageRequestWindow*>(w)->run_shortage_toolbar(1); },
         [](QWidget* w) { static_cast<ShortageRequestWindow*>(w)->next_button()->click(); },
         {1, 2, 6, 8},
         QStringLiteral("select y.MC, m.RQ, cast(abs(m.XSL) as integer), m.ID") + shortage + QStringLiteral(" order by m.ID limit ?, ?"),
         QStringLiteral("select count(*)") + shortage},
        {"员工借还库存清单 by part", [] { return new StaffLoanStockWindow; },
         [](QWidget* w) { return static_cast<StaffLoanStockWindow*>(w)->grid(); },
         [](QWidget* w) { return static_cast<StaffLoanStockWindow*>(w)->page_label(); },
         [](QWidget* w) { static_cast<StaffLoanStockWindow*>(w)->query_staff_stock(0); },
         [](QWidget* w) { static_cast<StaffLoanStockWindow*>(w)->next_button()->click(); },
         {0, 6, 8},
         QStringLiteral("select pjsj.BH, sum(ygpjkc.Qty), ygpjkc.PJID") + staff_from + by_part
             + QStringLiteral(" order by ygpjkc.PJID limit ?, ?"),
         QStringLiteral("select count(*) from (select 1") + staff_from + by_part + QLatin1Char(')')},
        {"员工借还库存清单 by staff",
         [] {
             auto* w = new StaffLoanStockWindow;
             w->group_box()->setChecked(true);
             return w;
         },
         [](QWidget* w) { return static_cast<StaffLoanStockWindow*>(w)->grid(); },
         [](QWidget* w) { return static_cast<StaffLoanStockWindow*>(w)->page_label(); },
         [](QWidget* w) { static_cast<StaffLoanStockWindow*>(w)->query_staff_stock(0); },
         [](QWidget* w) { static_cast<StaffLoanStockWindow*>(w)->next_button()->click(); },
         {0, 6, 7, 8},
         QStringLiteral("select pjsj.BH, sum(ygpjkc.Qty), (select MC from ygsj where ygsj.ID = ygpjkc.YGID), "
                        "ygpjkc.PJID")
             + staff_from + by_staff + QStringLiteral(" order by ygpjkc.YGID, ygpjkc.PJID limit ?, ?"),
         QStringLiteral("select count(*) from (select 1") + staff_from + by_staff + QLatin1Char(')')},
        {"库存清单", [] { return new StockListWindow; },
         [](QWidget* w) { return static_cast<StockListWindow*>(w)->grid(); },
         [](QWidget* w) { return static_cast<StockListWindow*>(w)->info_label(); },
         [](QWidget* w) { static_cast<StockListWindow*>(w)->build_stock_filter(0); },
         [](QWidget* w) { static_cast<StockListWindow*>(w)->next_button()->click(); },
         {2, 8, 13},
         QStringLiteral("select pjsj.BH, sum(pjkc.Qty), pjkc.PJID") + stock_groups + QStringLiteral(" limit ?, ?"),
         QStringLiteral("select count(*) from (select 1") + stock_groups + QLatin1Char(')')},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 total = rows(c.count_sql).value(0).value(0).toLongLong();
        ASSERT_GT(total, 100);
        const auto plain = [&](int offset) { return rows(c.page_sql, {offset, 40}); };
        const std::unique_ptr<QWidget> w(c.open());
        c.search(w.get());
        QLabel* label = c.label(w.get());
        DataGrid* grid = c.grid(w.get());
        // Counted between events: the total grows with "…" until it is final.
        EXPECT_TRUE(counting(label)) << label->text().toStdString();
        ASSERT_TRUE(counted_to_the_end(label));
        EXPECT_EQ(label->text(), count_label_text(total, 40));
        EXPECT_EQ(shown(grid, c.columns), plain(0));
        // 下页 twice: pages beyond the count's first slices.
        for (const int offset : {40, 80}) {
            c.next(w.get());
            ASSERT_TRUE(counted_to_the_end(label)) << offset;
            EXPECT_EQ(shown(grid, c.columns), plain(offset)) << offset;
        }
        // Searched again, its count kept with its slices: at once, the same.
        c.search(w.get());
        EXPECT_FALSE(counting(label)) << label->text().toStdString();
        EXPECT_EQ(label->text(), count_label_text(total, 40));
        EXPECT_EQ(shown(grid, c.columns), plain(0));
    }
}

// The totals of 库存清单 are the plain sums of the parts it lists, shown once
// the count is final with the page read; a page shown while the count goes on
// waits for its parts rather than reading them at once.
TEST_F(StockListsCountingTest, stock_list_totals_follow_the_count_and_a_far_page_waits_for_its_parts)
{
    StockListWindow w;
    EXPECT_TRUE(w.totals_label()->text().isEmpty());
    EXPECT_TRUE(w.info_label()->text().contains(QStringLiteral("…")));
    // A page far beyond what the count has read: read once it has.
    w.query_stock(200);
    EXPECT_EQ(w.grid()->last_row(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.grid()->last_row() > 0; }, 60000));
    ASSERT_TRUE(counted_to_the_end(w.info_label()));
    const QList<QStringList> sums = rows(QStringLiteral(
        "select count(*), total(q), total(v) from (select sum(pjkc.Qty) as q, total(pjkc.Qty * pjkc.Price) as v "
        "from pjkc INNER JOIN pjsj on pjsj.id = pjkc.pjid group by pjkc.pjid having sum(pjkc.qty) <> 0)"));
    EXPECT_EQ(w.totals_label()->text(), QStringLiteral("合计新件：") + quantity_text(sums[0][1].toDouble())
                                            + QStringLiteral(" 条      总金额：") + money_text(sums[0][2].toDouble()));
    EXPECT_EQ(w.grid()->cell_text(1, 13),
              rows(QStringLiteral("select pjkc.PJID from pjkc INNER JOIN pjsj on pjsj.id = pjkc.pjid group by "
                                  "pjkc.pjid having sum(pjkc.qty) <> 0 limit 200, 1"))
                  .value(0)
                  .value(0));
}

} // namespace
