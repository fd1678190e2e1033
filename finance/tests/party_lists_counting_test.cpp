#include "finance_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/session.h"
#include "finance/opening_balance_window.h"
#include "finance/receivable_payable_window.h"
#include "storage/database.h"
#include "storage/sliced_count.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Three thousand partners (some stopped, some settled) and as many parts; the
// count read in narrow slices and the page given no time of its own to read
// slices: it waits between events for those that hold its rows.
class PartyListCounting : public FinanceTest {
protected:
    void SetUp() override
    {
        FinanceTest::SetUp();
        exec(QStringLiteral("with recursive n(i) as (select 2 union all select i + 1 from n where i < 3000) "
                            "insert into khsj (ID, BH, MC, YE, XS) select i, 'K' || i, '单位' || i, "
                            "case when i % 4 = 0 then 0 else i % 7 - 3 end, "
                            "case when i % 11 = 0 then '真' else '' end from n"));
        exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                            "insert into pjsj (BH, MC) select 'P' || i, '配件' || i from n"));
        slices_.emplace();
    }
    void TearDown() override
    {
        slices_.reset();
        FinanceTest::TearDown();
    }
    std::optional<CountingInSlices> slices_;
    static QStringList plain_ids(const QString& sql)
    {
        QStringList ids;
        RecordSet rs;
        EXPECT_TRUE(rs.open(sql));
        while (rs.next())
            ids << rs.text(0);
        return ids;
    }
    static QStringList listed_ids(const DataGrid* grid)
    {
        QStringList ids;
        for (int r = 1; r <= grid->last_row(); ++r)
            ids << grid->cell_text(r, grid->last_column());
        return ids;
    }
};

// A list of parties or parts, as its window shows it: the window opened on
// it, its grid and next-page button, whether its count goes on, and a page
// shown at an offset.
struct CountedList {
    const char* name;
    const char* plain;  // the IDs listed, as one query finds them
    std::function<std::unique_ptr<QWidget>()> open;
    std::function<DataGrid*(QWidget*)> grid;
    std::function<QPushButton*(QWidget*)> next;
    std::function<bool(QWidget*)> counting;
    std::function<void(QWidget*, int)> show_page;
    // The total shown, where the window shows one.
    std::function<QString(QWidget*)> total_text = {};
};

ReceivablePayableWindow* receivables(QWidget* w)
{
    return static_cast<ReceivablePayableWindow*>(w);
}

OpeningBalanceWindow* opening(QWidget* w)
{
    return static_cast<OpeningBalanceWindow*>(w);
}

std::unique_ptr<QWidget> opening_on(int tab)
{
    auto w = std::make_unique<OpeningBalanceWindow>();
    w->tabs()->setCurrentIndex(tab);
    return w;
}

// Oldest first: the list counts between events (no turn counts every row),
// and ends with the plain query's pages; the next page stays open while the
// count goes on.
TEST_F(PartyListCounting, the_count_goes_on_between_events_and_pages_as_the_plain_query)
{
    const CountedList lists[] = {
        {"应收应付",
         "select ID from khsj where XS is not '真' and (YE > 0.0000001 or YE < -0.0000001) order by ID",
         [] { return std::make_unique<ReceivablePayableWindow>(); },
         [](QWidget* w) { return receivables(w)->party_grid(); },
         [](QWidget* w) { return child<QPushButton>(w, u"按钮_下页"); },
         [](QWidget* w) { return child<QLabel>(w, u"标签_分页")->text().contains(QStringLiteral("…")); },
         [](QWidget* w, int offset) { receivables(w)->fill_party_page(offset, 40); },
         [](QWidget* w) { return child<QLabel>(w, u"标签_分页")->text(); }},
        {"库存期初", "select ID from pjsj order by ID", [] { return opening_on(0); },
         [](QWidget* w) { return opening(w)->grid(); }, [](QWidget* w) { return opening(w)->next_button(); },
         [](QWidget* w) { return opening(w)->counting(); },
         [](QWidget* w, int offset) { opening(w)->fill_opening_balance_page(offset, 40); }},
        {"单位应收应付期初", "select ID from khsj where XS is not '真' order by ID", [] { return opening_on(1); },
         [](QWidget* w) { return opening(w)->grid(); }, [](QWidget* w) { return opening(w)->next_button(); },
         [](QWidget* w) { return opening(w)->counting(); },
         [](QWidget* w, int offset) { opening(w)->fill_opening_balance_page(offset, 40); }},
    };
    for (const CountedList& list : lists) {
        SCOPED_TRACE(list.name);
        g_database.forget_counts();
        const QStringList all = plain_ids(QString::fromUtf8(list.plain));
        ASSERT_GT(all.size(), 1000);
        const std::unique_ptr<QWidget> w = list.open();
        QWidget* window = w.get();
        const auto to_the_end = [&] { return QTest::qWaitFor([&] { return !list.counting(window); }, 60000); };
        EXPECT_TRUE(list.counting(window));
        EXPECT_TRUE(list.next(window)->isEnabled());
        ASSERT_TRUE(to_the_end());
        EXPECT_EQ(listed_ids(list.grid(window)), all.mid(0, 40));
        if (list.total_text)
            EXPECT_EQ(list.total_text(window), QStringLiteral("共计： %1 条  每页显示： 40 条").arg(all.size()));
        EXPECT_TRUE(list.next(window)->isEnabled());
        list.show_page(window, 40);
        ASSERT_TRUE(to_the_end());
        EXPECT_EQ(listed_ids(list.grid(window)), all.mid(40, 40));
        const int last = static_cast<int>((all.size() - 1) / 40 * 40);
        list.show_page(window, last);
        ASSERT_TRUE(to_the_end());
        EXPECT_EQ(listed_ids(list.grid(window)), all.mid(last));
        EXPECT_FALSE(list.next(window)->isEnabled());
    }
}

} // namespace
