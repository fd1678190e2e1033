#include "posting_fixture.h"

#include "admin/operation_log_query.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_print.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/money.h"
#include "app_frame/session.h"
#include "documents/audit.h"
#include "formats/xls_reader.h"
#include "statistics/all_document_routines.h"
#include "statistics/analysis_charts.h"
#include "statistics/business_summary_window.h"
#include "statistics/document_query_window.h"
#include "statistics/repair_analysis.h"
#include "statistics/repair_analysis_window.h"
#include "statistics/statistics_report_window.h"
#include "statistics/statistics_reports.h"
#include "storage/database.h"
#include "storage/ini_file.h"
#include "storage/quick_search_index.h"
#include "storage/sliced_count.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QChart>
#include <QChartView>
#include <QValueAxis>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

template <typename T>
T* named(QWidget* window, const char16_t* name)
{
    T* w = window->findChild<T*>(QString::fromUtf16(name));
    EXPECT_TRUE(w) << QString::fromUtf16(name).toStdString();
    return w;
}

class StatisticsWindows : public PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        if (HasFatalFailure())
            return;
        g_config_path = home_path(QStringLiteral("sys.ini"));
        g_operator_rights = QStringLiteral("#899103=1#899104=1#");
    }
    // The window shown with the report (by default the first line report,
    // 货品物料往来明细) of 2026-03-01 .. 2026-03-05 run.
    static void run_line_report(StatisticsReportWindow& w, int report = 0)
    {
        w.resize(900, 600);
        w.show();
        QTreeWidgetItem* detail = w.report_tree()->topLevelItem(0)->child(report);
        w.report_tree()->setCurrentItem(detail);
        w.select_report_kind(detail);
        w.from_date()->setDate(QDate(2026, 3, 1));
        w.to_date()->setDate(QDate(2026, 3, 5));
        w.run_statistics_report();
        // What the run posted (the lines laid out for the grid's size) is done,
        // and the lines read between events are all read: the window's own
        // reading timer has stopped.
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(QTest::qWaitFor([&] { return reading_done(w); }, 30000));
    }
    // Whether the window's own reading timer has stopped: every line read,
    // the rows in view shown.
    static bool reading_done(StatisticsReportWindow& w)
    {
        const auto timers = w.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        return std::none_of(timers.begin(), timers.end(), [](const QTimer* t) { return t->isActive(); });
    }
    // The rows of the file an export wrote, as texts ("12.5" for a number).
    std::vector<QStringList> exported(const std::function<void()>& run_export)
    {
        const QString path = home_path(QStringLiteral("导出.xls"));
        QFile::remove(path);
        prompts->accept(path);
        run_export();
        EXPECT_EQ(prompts->last_text(), QStringLiteral("导出成功"));
        XlsReader reader;
        XlsRows rows;
        EXPECT_TRUE(reader.open(path) && reader.read_sheet(0, rows));
        std::vector<QStringList> texts;
        for (const auto& row : rows) {
            QStringList line;
            for (const XlsValue& v : row)
                line << v.to_text();
            texts.push_back(line);
        }
        return texts;
    }
};

TEST_F(StatisticsWindows, document_query_lists_pages_and_offers_its_menu)
{
    for (int i = 0; i < 3; ++i)
        add_document(kSale, QStringLiteral("10"), QStringLiteral("5"));
    exec(QStringLiteral("update wxsj set BY2='F'"));
    g_page_size = 2;
    DocumentQueryWindow w;
    for (const char16_t* name : {u"高级表格1", u"组合框1_类型", u"组合框_往来单位", u"组合框_审核", u"外形框1", u"状态条1"})
        EXPECT_TRUE(w.findChild<QWidget*>(QString::fromUtf16(name))) << QString::fromUtf16(name).toStdString();
    EXPECT_EQ(w.kinds()->itemText(0), QStringLiteral("所有单据"));
    w.to_date()->setDate(QDate(2026, 3, 5));
    w.build_document_query();
    EXPECT_EQ(w.grid()->rowCount(), 3);
    EXPECT_FALSE(w.previous_button()->isEnabled());
    EXPECT_TRUE(w.next_button()->isEnabled());
    EXPECT_EQ(w.page_label()->text(), QStringLiteral("共计： 3条  第 1/2页   每页显示： 2"));
    // Paging keeps the stored condition although the dates changed.
    w.from_date()->setDate(QDate(2030, 1, 1));
    w.next_page();
    EXPECT_EQ(w.grid()->rowCount(), 2);
    EXPECT_FALSE(w.next_button()->isEnabled());
    EXPECT_EQ(w.grid()->cell_text(1, 1), QStringLiteral("测试单据902"));
    w.grid()->setCurrentCell(1, 1);
    w.enable_query_menu();
    const QList<QAction*> actions = w.row_menu()->actions();
    EXPECT_TRUE(actions[1]->isEnabled());  // 删除
    EXPECT_TRUE(actions[2]->isVisible());  // 反审核 for a sale
    w.unaudit_current_document();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("未审核单据，不需反审核！"));
    g_page_size = 500;
}

// A remark and a number typed in the expanded panel, with the quick-search
// index up to date but for a document saved since: the condition is narrowed
// by the candidates of the rarer text, and its documents and count are those
// of the plain like tests of the period.
TEST_F(StatisticsWindows, document_query_narrows_a_remark_and_number_by_the_quick_search_index)
{
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 400) "
                        "insert into wxsj (KID, BH, RQ, SH, HJJE, BCJS, BY2, BZ) select case when i % 4 = 0 then '2' "
                        "else '3' end, 'D' || i, '2026-03-0' || (1 + i % 7), '3', i, 5, 'F', case when i % 97 = 0 "
                        "then '退货R77-' || i else '普通备注' end from n"));
    ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
    exec(QStringLiteral("update wxsj set BZ = 'R77补' where BH = 'D3'"));
    const struct {
        const char* remark;
        const char* number;
    } cases[] = {{"R77", ""}, {"R77", "D38"}, {"备注", "D29"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.remark) + " " + c.number);
        DocumentQueryFilter f;
        f.from_date = QStringLiteral("2026-03-01");
        f.to_date = QStringLiteral("2026-03-05");
        f.expanded = true;
        f.remark = QString::fromUtf8(c.remark);
        f.number = QString::fromUtf8(c.number);
        const std::optional<QString> condition = build_document_query(f);
        ASSERT_TRUE(condition);
        EXPECT_TRUE(condition->contains(QStringLiteral("wxsj_cx"))) << condition->toStdString();
        const QString plain = QStringLiteral("RQ>='2026-03-01' and RQ<='2026-03-05 23:59' and BZ like ")
                              + like_contains(f.remark)
                              + (f.number.isEmpty() ? QString() : QStringLiteral(" and BH like ") + like_contains(f.number));
        const auto ids = [](const QString& test) {
            RecordSet rs;
            QStringList found;
            if (rs.open(QStringLiteral("select ID from wxsj where ") + test + QStringLiteral(" order by ID")))
                while (rs.next())
                    found << rs.text(0);
            return found;
        };
        ASSERT_FALSE(ids(plain).isEmpty());
        EXPECT_EQ(ids(*condition), ids(plain));
        SlicedCount counter(g_database);
        ASSERT_TRUE(counter.start(QStringLiteral("wxsj"), QStringLiteral("where ") + *condition));
        ASSERT_TRUE(counter.read_to_end());
        EXPECT_EQ(counter.count(), ids(plain).size());
    }
}

// Many documents, counted in narrow slices between events: the page shows
// waiting for its rows with a "…" total, then the plain query's rows, and the
// count ends with the plain count; 下页 reads within the count's slices.
TEST_F(StatisticsWindows, document_query_counts_between_events_as_the_plain_count)
{
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 400) "
                        "insert into wxsj (KID, BH, RQ, SH, HJJE, BCJS, BY2) select case when i % 4 = 0 then '2' else '3' "
                        "end, 'D' || i, '2026-03-0' || (1 + i % 7), '3', i, 5, 'F' from n"));
    g_page_size = 40;
    SlicedCount::set_slice_width(37);
    SlicedCount::set_page_read_ms(0);
    const auto reset = qScopeGuard([] {
        SlicedCount::set_page_read_ms(-1);
        SlicedCount::set_slice_width(0);
        g_page_size = 500;
    });
    DocumentQueryWindow w;
    w.to_date()->setDate(QDate(2026, 3, 5));
    w.build_document_query();
    EXPECT_TRUE(w.page_label()->text().contains(QStringLiteral("…"))) << w.page_label()->text().toStdString();
    EXPECT_EQ(w.grid()->rowCount(), 1);
    const auto ids = [&w] {
        QStringList shown;
        for (int r = 1; r < w.grid()->rowCount(); ++r)
            shown << w.grid()->cell_text(r, w.grid()->last_column());
        return shown;
    };
    const auto plain_ids = [&w](int offset) {
        QStringList rows;
        for (const DocumentQueryRow& row : fill_document_query(offset, 40, w.condition()).rows)
            rows << row.texts.last();
        return rows;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.page_label()->text().contains(QStringLiteral("…")); }, 60000));
    const int total = fill_document_query(0, 40, w.condition()).total;
    EXPECT_GT(total, 200);
    EXPECT_EQ(w.page_label()->text(), log_page_label(total, 0, 40));
    EXPECT_EQ(ids(), plain_ids(0));
    // The status bar repeats the final page text, not the one the page was
    // shown with while it was counted.
    EXPECT_EQ(w.selection_label()->text(), log_page_label(total, 0, 40) + QStringLiteral("     选中：40/1"));
    w.next_page();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.grid()->rowCount() == 41; }, 60000));
    EXPECT_EQ(ids(), plain_ids(40));
    EXPECT_EQ(w.page_label()->text(), log_page_label(total, 40, 40));
}

// A page read one piece a turn over several turns shows once whole: every
// cell as the one statement reads it (names, marks, amounts), its totals and
// page text exact; 下页 likewise; for a period and for a remark text.
TEST_F(StatisticsWindows, document_query_reads_its_page_in_pieces_over_several_turns_as_one_statement)
{
    exec(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 400) "
        "insert into wxsj (KID, BH, RQ, SH, HJJE, BCJS, BY2, DWID, KHXM, YGID, ZDYG, BZ) select "
        "case i % 4 when 0 then '902' when 1 then '2' else '3' end, 'D' || i, '2026-03-0' || (1 + i % 7), "
        "case when i % 3 = 0 then '3' end, i + 0.25, i % 9, case when i % 50 = 0 then 'T' else 'F' end, "
        "case when i % 5 = 0 then '1' end, '散客' || i, case when i % 2 = 0 then '2' end, '制单' || (i % 3), "
        "case when i % 3 = 0 then '备注' || (i % 7) end from n"));
    g_page_size = 40;
    SlicedCount::set_slice_width(37);
    SlicedCount::set_page_read_ms(0);
    SlicedCount::set_page_cut_ms(0);
    const auto reset = qScopeGuard([] {
        SlicedCount::set_page_cut_ms(-1);
        SlicedCount::set_page_read_ms(-1);
        SlicedCount::set_slice_width(0);
        g_page_size = 500;
    });
    for (const char* remark : {"", "备注"}) {
        SCOPED_TRACE(remark);
        DocumentQueryWindow w;
        w.to_date()->setDate(QDate(2026, 3, 5));
        named<QLineEdit>(&w, u"编辑框_备注")->setText(QString::fromUtf8(remark));
        const qint64 pieces = SlicedCount::page_pieces_read();
        w.build_document_query();
        const int total = query_text(QStringLiteral("select count(*) from wxsj where ") + w.condition()).toInt();
        ASSERT_GT(total, 80);
        for (const int offset : {0, 40}) {
            SCOPED_TRACE(offset);
            if (offset > 0)
                w.next_page();
            EXPECT_EQ(w.grid()->rowCount(), 1);
            EXPECT_TRUE(w.page_label()->text().contains(QStringLiteral("…"))) << w.page_label()->text().toStdString();
            const DocumentQueryPage plain = fill_document_query(offset, 40, w.condition());
            ASSERT_EQ(plain.rows.size(), 40);
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return w.grid()->rowCount() == 41 && !w.page_label()->text().contains(QStringLiteral("…"));
                },
                60000));
            for (int r = 0; r < 40; ++r)
                for (int c = 0; c < plain.rows[r].texts.size(); ++c)
                    EXPECT_EQ(w.grid()->cell_text(r + 1, c), plain.rows[r].texts[c]) << r << ',' << c;
            EXPECT_EQ(w.page_label()->text(), log_page_label(total, offset, 40));
            EXPECT_EQ(w.selection_label()->text(), log_page_label(total, offset, 40) + QStringLiteral("     选中：40/1"));
            QStringList status;
            for (const QLabel* label : named<QWidget>(&w, u"状态条1")->findChildren<QLabel*>())
                status << label->text();
            EXPECT_TRUE(status.contains(QStringLiteral(" 合计金额：") + money_text(plain.amount_total))) << status.join('|').toStdString();
            EXPECT_TRUE(status.contains(QStringLiteral(" 本次结算：") + money_text(plain.settled_total)));
            EXPECT_TRUE(w.previous_button()->isEnabled() == (offset > 0));
            EXPECT_TRUE(w.next_button()->isEnabled());
        }
        // Read a piece a turn, not at once.
        EXPECT_GT(SlicedCount::page_pieces_read() - pieces, 4);
    }
}

TEST_F(StatisticsWindows, document_query_shows_a_document_unaudited_from_its_menu_at_once)
{
    register_all_document_routines();  // as the program does at its start
    add_document(kSale, QStringLiteral("10"), QStringLiteral("5"));
    const QString id = add_document(kSale, QStringLiteral("100"), QStringLiteral("60"));
    exec(QStringLiteral("update wxsj set BY2='F'"));
    ASSERT_TRUE(g_database.begin_transaction());
    ASSERT_TRUE(audit_document(audit_request(id, QStringLiteral("100"), QStringLiteral("0"), QString(), QString())));
    ASSERT_TRUE(g_database.commit_transaction());
    DocumentQueryWindow w;
    w.to_date()->setDate(QDate(2026, 3, 5));
    w.build_document_query();
    ASSERT_EQ(w.grid()->rowCount(), 3);
    EXPECT_EQ(w.grid()->cell_text(2, 0), QStringLiteral("审"));
    w.grid()->setCurrentCell(2, 1);
    prompts->accept();
    w.unaudit_current_document();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("反审核成功！"));
    EXPECT_EQ(w.grid()->cell_text(2, 0), QString());
    EXPECT_EQ(w.grid()->currentRow(), 2);
}

// A query whose condition took the turn's share on a large file shows its
// page in the turn after: the rows of the query before stay until then.
TEST_F(StatisticsWindows, a_slow_document_query_shows_its_page_in_a_turn_of_its_own)
{
    add_document(kSale, QStringLiteral("10"), QStringLiteral("5"));
    add_document(kSale, QStringLiteral("100"), QStringLiteral("60"));
    DocumentQueryWindow w;
    w.to_date()->setDate(QDate(2026, 3, 5));
    w.build_document_query();
    ASSERT_EQ(w.grid()->rowCount(), 3);
    set_page_turn_of_its_own(0, 0);
    const auto reset = qScopeGuard([] { set_page_turn_of_its_own(-1, -1); });
    w.to_date()->setDate(QDate(2020, 1, 1));
    w.build_document_query();
    EXPECT_EQ(w.grid()->rowCount(), 3);
    ASSERT_TRUE(w.page_to_come());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.page_to_come(); }, 60000));
    EXPECT_EQ(w.grid()->rowCount(), 1);
    w.to_date()->setDate(QDate(2026, 3, 5));
    w.build_document_query();
    EXPECT_EQ(w.grid()->rowCount(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.page_to_come(); }, 60000));
    EXPECT_EQ(w.grid()->rowCount(), 3);
}

TEST_F(StatisticsWindows, a_partner_and_a_brand_of_one_name_search_by_the_one_selected)
{
    exec(QStringLiteral("insert into dqpp (ID, MC) values (7, '华联电器')"));
    DocumentQueryWindow w;
    show_record_in_combo_by_name(QStringLiteral("khsj"), w.party(), kPartner, QueryPartyKind::Partner);
    show_record_in_combo_by_name(QStringLiteral("dqpp"), w.party(), QStringLiteral("7"), QueryPartyKind::Manufacturer);
    ASSERT_EQ(w.party()->count(), 2);
    EXPECT_EQ(w.party()->currentIndex(), 1);
    w.build_document_query();
    EXPECT_TRUE(w.condition().contains(QStringLiteral("DWID = '7'")));
    const QString brand_kinds = query_text(QStringLiteral("select group_concat(ID) from klb where SHWL like '%{往来单位:2%'"));
    EXPECT_TRUE(w.condition().contains(QStringLiteral("wxsj.KID = '%1'").arg(brand_kinds.section(',', 0, 0))));
    w.party()->setCurrentIndex(0);
    w.build_document_query();
    EXPECT_TRUE(w.condition().contains(QStringLiteral("DWID = '1'")));
    EXPECT_FALSE(w.condition().contains(QStringLiteral("wxsj.KID = '%1'").arg(brand_kinds.section(',', 0, 0))));
}

TEST_F(StatisticsWindows, report_tree_panels_statement_check_and_class_at_index_zero)
{
    exec(QStringLiteral("delete from sysinfo where BH='9998'"));
    exec(QStringLiteral("insert into sysinfo (BH, MC) values ('9998', '空调'), ('9998', '冰箱')"));
    g_operator_rights = QStringLiteral("#914=1#");
    exec(QStringLiteral("update klb set XT='1' where ID >= 900"));
    const QString aircon = add_part(QStringLiteral("5"));
    const QString fridge = add_part(QStringLiteral("5"));
    exec(QStringLiteral("update pjsj set PJFL='空调' where ID=?"), {aircon});
    exec(QStringLiteral("update pjsj set PJFL='冰箱' where ID=?"), {fridge});
    for (const QString& p : {aircon, fridge})
        exec(QStringLiteral("insert into wxmx (DJID, RQ, KID, PJID, SL, DJ) values ('1', ?, '902', ?, 1, 3)"), {kDate, p});
    StatisticsReportWindow w;
    EXPECT_TRUE(named<QTreeWidget>(&w, u"树型框列表"));
    QTreeWidgetItem* root = w.report_tree()->topLevelItem(0);
    w.report_tree()->setCurrentItem(root);
    w.select_report_kind(root);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("统计报表  "));
    EXPECT_FALSE(w.condition_panel()->isVisibleTo(&w));
    EXPECT_FALSE(w.result_page()->isVisibleTo(&w));

    QTreeWidgetItem* statement = root->child(4);
    w.report_tree()->setCurrentItem(statement);
    w.select_report_kind(statement);
    EXPECT_TRUE(w.customer_button()->isEnabled());
    w.customer()->setCurrentIndex(0);
    w.run_statistics_report();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请选择往来单位！"));

    QTreeWidgetItem* sales = root->child(2);
    w.report_tree()->setCurrentItem(sales);
    w.select_report_kind(sales);
    EXPECT_FALSE(w.customer_button()->isEnabled());
    ASSERT_EQ(w.system_class()->count(), 2);
    w.system_class()->setCurrentIndex(0);
    w.from_date()->setDate(QDate(2026, 3, 1));
    w.to_date()->setDate(QDate(2026, 3, 5));
    w.run_statistics_report();
    // The groups are found between events after the search's turn.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.row_count_label()->text() == QStringLiteral("总行数：1"); }, 30000))
        << w.row_count_label()->text().toStdString();
    EXPECT_TRUE(w.summary_label()->text().contains(QStringLiteral("货品系统分类：空调")));
    EXPECT_TRUE(w.result_page()->isVisibleTo(&w));
}

// A line report of many rows counts every line at the search; its grid holds
// the rows in view, filled from the line the scroll bar beside it is at, the
// last line among them at the bar's end. Lines of one date come latest first;
// a line whose part is gone is no row, one naming its part by a text with a
// leading zero is. Before a sort the grid takes every row.
TEST_F(StatisticsWindows, line_report_fills_later_rows_on_scrolling_and_counts_every_line)
{
    const ReportKind* kind = find_report_kind(QStringLiteral("货品物料往来明细"));
    ASSERT_TRUE(kind);
    const QString kinds = kinds_filter_for_report(kind->kinds_condition, QStringLiteral("wxmx"));
    const QString sale = kinds.section(QLatin1Char('\''), 1, 1);
    ASSERT_FALSE(sale.isEmpty()) << kinds.toStdString();
    const QString part = add_part(QStringLiteral("5"));
    constexpr int kLines = 45000;  // more than a slice of the order
    // One line a second from midnight on: the latest first, the first line last.
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                        "insert into wxmx (DJID, RQ, BH, KID, PJID, SL, DJ) select '1', "
                        "printf('2026-03-05 %02d:%02d:%02d', i / 3600, i / 60 % 60, i % 60), 'XS' || i, ?, ?, i, 2 "
                        "from n"),
         {kLines, sale, part});
    for (const auto& [number, part_text] : {std::pair{"XS0a", part}, std::pair{"XS0b", QStringLiteral("0") + part},
                                            std::pair{"XS-gone", QStringLiteral("987654")}})
        exec(QStringLiteral("insert into wxmx (DJID, RQ, BH, KID, PJID, SL, DJ) values "
                            "('1', '2026-03-05 00:00:00', ?, ?, ?, 1, 2)"),
             {QString::fromLatin1(number), sale, part_text});
    constexpr int kRows = kLines + 2;
    StatisticsReportWindow w;
    ASSERT_EQ(w.report_tree()->topLevelItem(0)->child(0)->text(0), kind->name);
    run_line_report(w);
    DataGrid* grid = w.grid();
    QScrollBar* bar = w.line_scroll_bar();
    EXPECT_EQ(w.row_count_label()->text(), QStringLiteral("总行数：%1").arg(kRows));
    const int shown = grid->rowCount() - 1;
    ASSERT_GT(shown, 5);
    ASSERT_LT(shown, 100);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(grid->cell_text(1, 1), QStringLiteral("XS%1").arg(kLines));
    EXPECT_EQ(grid->cell_text(shown, 1), QStringLiteral("XS%1").arg(kLines - shown + 1));

    // At the bar's end the last line is in the last row, shown whole.
    bar->setValue(bar->maximum());
    const int last = grid->rowCount() - 1;
    EXPECT_EQ(grid->cell_text(last, 1), QStringLiteral("XS0a"));
    EXPECT_EQ(grid->cell_text(last - 1, 1), QStringLiteral("XS0b"));
    EXPECT_EQ(grid->cell_text(last - 2, 1), QStringLiteral("XS1"));
    EXPECT_LE(grid->visualRect(grid->model()->index(last, 1)).bottom(), grid->viewport()->height());
    bar->setValue(20000);
    EXPECT_EQ(grid->cell_text(1, 1), QStringLiteral("XS%1").arg(kLines - 20000));
    // The arrow key past the last row in view brings the next line up.
    grid->setFocus();
    grid->setCurrentCell(shown, 1);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(bar->value(), 20001);
    EXPECT_EQ(grid->currentRow(), shown);
    EXPECT_EQ(grid->cell_text(shown, 1), QStringLiteral("XS%1").arg(kLines - 20000 - shown));

    w.fill_all_rows();
    EXPECT_FALSE(bar->isVisible());
    ASSERT_EQ(grid->rowCount(), kRows + 1);
    EXPECT_EQ(grid->cell_text(kLines / 2, 1), QStringLiteral("XS%1").arg(kLines - kLines / 2 + 1));
    EXPECT_EQ(grid->cell_text(kRows, 1), QStringLiteral("XS0a"));
}

// A summary's rows in view are read ahead of the grid, a few groups a
// statement: the grid shows the report's rows from wherever the bar stands.
// A click on a column header while the rows in view are still being read
// (each statement slower than a turn) sorts the groups all the same.
TEST_F(StatisticsWindows, a_summary_report_shows_the_statements_rows_in_view)
{
    const ReportKind* kind = find_report_kind(QStringLiteral("货品物料往来汇总"));
    ASSERT_TRUE(kind);
    const QString kinds = kinds_filter_for_report(kind->kinds_condition, QStringLiteral("wxmx"));
    const QString sale = kinds.section(QLatin1Char('\''), 1, 1);
    ASSERT_FALSE(sale.isEmpty()) << kinds.toStdString();
    for (int i = 0; i < 90; ++i) {
        const QString part = add_part(QStringLiteral("5"));
        for (int k = 0; k <= i % 3; ++k)
            exec(QStringLiteral("insert into wxmx (DJID, RQ, BH, KID, PJID, SL, DJ) values ('1', ?, ?, ?, ?, ?, 2.5)"),
                 {QStringLiteral("2026-03-0%1 %2:%3").arg(1 + k).arg(10 + i / 60).arg(i % 60, 2, 10, QLatin1Char('0')),
                  QStringLiteral("XS%1").arg(i), sale, part, k + 1});
    }
    ReportFilter f{QStringLiteral("2026-03-01"), QStringLiteral("2026-03-05")};
    QString kinds_text = kinds;
    const ReportResult whole = run_report_query(kind->shape, f, kinds_text);
    ASSERT_TRUE(whole.ok);
    ASSERT_EQ(whole.rows.size(), 90);
    StatisticsReportWindow w;
    ASSERT_EQ(w.report_tree()->topLevelItem(0)->child(1)->text(0), kind->name);
    run_line_report(w, 1);
    EXPECT_EQ(w.row_count_label()->text(), QStringLiteral("总行数：90"));
    DataGrid* grid = w.grid();
    const auto shows_from = [&](int first) {
        const int shown = grid->rowCount() - 1;
        ASSERT_GT(shown, 5);
        for (int r = 1; r <= shown; ++r)
            for (int c = 0; c < 6; ++c)
                EXPECT_EQ(grid->cell_text(r, c), whole.rows.value(first + r - 1).value(c)) << first << "," << r << "," << c;
    };
    shows_from(0);
    QScrollBar* bar = w.line_scroll_bar();
    bar->setValue(bar->maximum());
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->cell_text(1, 0) == whole.rows.value(bar->maximum()).value(0); }, 30000));
    shows_from(bar->maximum());

    // A sort clicked while the rows in view are still being read (a turn
    // reading one group's row) goes on, every group counted: the count
    // comes out final, the reading stops and the view shows the sorted rows.
    StatisticsReportWindow::set_event_reading(std::chrono::milliseconds(0));
    const auto own_time = qScopeGuard([] { StatisticsReportWindow::set_event_reading(std::chrono::milliseconds(-1)); });
    bar->setValue(bar->maximum() / 2);
    const auto reading = [&] {
        const auto timers = w.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        return std::any_of(timers.begin(), timers.end(), [](const QTimer* t) { return t->isActive(); });
    };
    ASSERT_TRUE(reading()) << "the rows in view are not all read yet";
    emit grid->header_clicked(5);  // 金额, ascending
    EXPECT_TRUE(QTest::qWaitFor([&] { return !reading() && w.row_count_label()->text() == QStringLiteral("总行数：90"); },
                                30000))
        << w.row_count_label()->text().toStdString();
    QList<QStringList> sorted = whole.rows;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QStringList& a, const QStringList& b) { return a[5].toDouble() < b[5].toDouble(); });
    EXPECT_EQ(bar->value(), 0);
    const int shown = grid->rowCount() - 1;
    ASSERT_GT(shown, 5);
    for (int r = 1; r <= shown; ++r)
        EXPECT_EQ(grid->cell_text(r, 5), sorted.value(r - 1).value(5)) << r;
}

// Lines another computer deleted, or moved out of the period, after the
// search are left out and counted out: never an empty row, never a line of
// another date.
TEST_F(StatisticsWindows, a_line_report_leaves_out_lines_deleted_or_moved_after_its_search)
{
    const ReportKind* kind = find_report_kind(QStringLiteral("货品物料往来明细"));
    ASSERT_TRUE(kind);
    const QString kinds = kinds_filter_for_report(kind->kinds_condition, QStringLiteral("wxmx"));
    const QString sale = kinds.section(QLatin1Char('\''), 1, 1);
    const QString part = add_part(QStringLiteral("5"));
    constexpr int kLines = 150;  // more than the rows read with the search
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) "
                        "insert into wxmx (DJID, RQ, BH, KID, PJID, SL, DJ) select '1', "
                        "printf('2026-03-05 %02d:%02d:00', i / 60, i % 60), 'XS' || i, ?, ?, i, 2 from n"),
         {kLines, sale, part});
    StatisticsReportWindow w;
    run_line_report(w);
    // The last lines in the order (the earliest), after the rows the search showed.
    exec(QStringLiteral("delete from wxmx where BH = 'XS1'"));
    exec(QStringLiteral("update wxmx set RQ = '2026-04-01 10:00' where BH = 'XS2'"));
    w.fill_all_rows();
    DataGrid* grid = w.grid();
    ASSERT_EQ(grid->rowCount(), kLines - 2 + 1);
    EXPECT_EQ(w.row_count_label()->text(), QStringLiteral("总行数：%1").arg(kLines - 2));
    for (int row = 1; row < grid->rowCount(); ++row)
        ASSERT_FALSE(grid->cell_text(row, 1).isEmpty()) << "row " << row;
    EXPECT_EQ(grid->cell_text(grid->rowCount() - 1, 1), QStringLiteral("XS3"));
}

// A click on a column header of a line report sorts its lines as a grid
// holding every row sorts them (equal texts, texts equal but for case, no
// text, numbers, parts' and kinds' names, both ways), and the grid goes on
// holding the rows in view. A report of one part sorts its lines so too.
TEST_F(StatisticsWindows, a_line_report_sorted_by_a_column_shows_the_order_of_the_whole_grid_sorted)
{
    const ReportKind* kind = find_report_kind(QStringLiteral("货品物料往来明细"));
    ASSERT_TRUE(kind);
    const QString kinds = kinds_filter_for_report(kind->kinds_condition, QStringLiteral("wxmx"));
    const QString sale = kinds.section(QLatin1Char('\''), 1, 1);
    const QString other_kind = kinds.section(QLatin1Char('\''), 3, 3);
    ASSERT_FALSE(other_kind.isEmpty());
    const QString part = add_part(QStringLiteral("5"));
    exec(QStringLiteral("insert into pjsj (MC) values ('LED灯')"));
    const QString led = QString::number(g_database.last_insert_id());
    exec(QStringLiteral("insert into pjsj (MC) values ('led灯')"));
    const QString small_led = QString::number(g_database.last_insert_id());
    // Some lines name a part by a number with a leading zero, which still names it.
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                        "insert into wxmx (DJID, RQ, BH, KID, PJID, SL, DJ) select '1', "
                        "printf('2026-03-05 %02d:%02d:%02d', i / 3600, i / 60 % 60, i % 60), "
                        "case when i % 13 = 0 then null when i % 11 = 0 then 'xs' || (i * 7919 % 211) "
                        "else 'XS' || (i * 7919 % 211) end, case when i % 5 = 0 then ? else ? end, "
                        "case when i % 17 = 0 then '0' || ? when i % 3 = 0 then ? when i % 3 = 1 then ? else ? end, "
                        "(i * 104729 % 97) - 40, case when i % 7 = 0 then '2.0' else 2 + i % 4 end from n"),
         {other_kind, sale, led, part, led, small_led});
    const auto texts = [](DataGrid* grid) {
        QStringList all;
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < grid->columnCount(); ++c)
                row << grid->cell_text(r, c);
            all << row.join(QLatin1Char('|'));
        }
        return all;
    };
    for (const int column : {1, 7, 0, 2, 5, 8}) {
        StatisticsReportWindow sorted;
        run_line_report(sorted);
        emit sorted.grid()->header_clicked(column);  // ascending
        EXPECT_TRUE(sorted.line_scroll_bar()->isVisible());
        EXPECT_LT(sorted.grid()->rowCount(), 100);
        emit sorted.grid()->header_clicked(column);  // descending
        // The sort goes on between events (its order worked out in another
        // thread): the count loses its "…" once it is done.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return sorted.row_count_label()->text() == QStringLiteral("总行数：3000"); }, 30000))
            << sorted.row_count_label()->text().toStdString();
        sorted.fill_all_rows();

        StatisticsReportWindow whole;
        run_line_report(whole);
        whole.fill_all_rows();
        ASSERT_EQ(sort_grid_rows(whole.grid(), column, whole.grid()->column_type(column), false, true, 1), 0);
        ASSERT_EQ(sort_grid_rows(whole.grid(), column, whole.grid()->column_type(column), false, false, 1), 0);
        EXPECT_EQ(texts(sorted.grid()), texts(whole.grid())) << column;
    }

    const ReportFilter one_part{QStringLiteral("2026-03-01"), QStringLiteral("2026-03-05"), {}, {}, {}, led};
    for (const int column : {1, 5}) {
        ReportLineReader lines(kind->shape, one_part, kinds);
        ASSERT_TRUE(lines.read_ids(5000));
        ASSERT_TRUE(lines.all_read());
        QList<QStringList> rows;
        ASSERT_TRUE(lines.read_rows(0, lines.size(), rows));
        ASSERT_EQ(rows.size(), 1117);  // the 1000 of i % 3 = 1 but 59 of them, and the 176 of i % 17 = 0
        QStringList column_texts;
        for (const QStringList& row : rows)
            column_texts << row[column];
        QStringList expected;
        for (const int i : sorted_order(column_texts, true, false, false))
            expected << rows[i].join(QLatin1Char('|'));
        ASSERT_TRUE(lines.sort_lines(column, true, false));
        ASSERT_TRUE(lines.read_rows(0, lines.size(), rows));
        QStringList read;
        for (const QStringList& row : rows)
            read << row.join(QLatin1Char('|'));
        EXPECT_EQ(read, expected) << column;
    }
}

// A sort reads its column over runs of the lines' IDs (and of their parts'):
// lines of the period lie in blocks among lines of other dates, their parts
// far apart, some named by a text that is no plain number. Each sort gives
// the order of the report's rows sorted by their texts.
TEST_F(StatisticsWindows, a_line_report_sorts_lines_spread_among_other_dates_and_their_parts_far_apart)
{
    const ReportKind* kind = find_report_kind(QStringLiteral("货品物料往来明细"));
    ASSERT_TRUE(kind);
    const QString kinds = kinds_filter_for_report(kind->kinds_condition, QStringLiteral("wxmx"));
    const QString sale = kinds.section(QLatin1Char('\''), 1, 1);
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 400) "
                        "insert into pjsj (BH, MC) select 'P' || (i * 7919 % 401), '件' || (i * 31 % 97) from n"));
    const qint64 first_part = query_text(QStringLiteral("select min(ID) from pjsj where BH like 'P%'")).toLongLong();
    // 40 lines of the period, then 60 of May, and so on; every 50th part.
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
                        "insert into wxmx (DJID, RQ, BH, KID, PJID, SL, DJ) select '1', "
                        "case when i % 100 < 40 then printf('2026-03-0%d %02d:%02d', 1 + i % 5, i / 60 % 24, i % 60) "
                        "else '2026-05-01' end, 'XS' || (i * 7919 % 307), ?, "
                        "case when i % 100 = 7 then '0' || ? else ? + (i * 53 % 8) * 50 end, i % 9 - 4, 2 + i % 3 "
                        "from n"),
         {sale, first_part, first_part});
    const ReportFilter filter{QStringLiteral("2026-03-01"), QStringLiteral("2026-03-05")};
    for (const int column : {1, 3, 5, 7}) {
        ReportLineReader lines(kind->shape, filter, kinds);
        ASSERT_TRUE(lines.read_ids(5000));
        ASSERT_TRUE(lines.all_read());
        QList<QStringList> rows;
        ASSERT_TRUE(lines.read_rows(0, lines.size(), rows));
        ASSERT_EQ(rows.size(), 800);
        QStringList column_texts;
        for (const QStringList& row : rows)
            column_texts << row[column];
        QStringList expected;
        for (const int i : sorted_order(column_texts, column != 7, false, true))
            expected << rows[i].join(QLatin1Char('|'));
        ASSERT_TRUE(lines.sort_lines(column, column != 7, true));
        ASSERT_TRUE(lines.read_rows(0, lines.size(), rows));
        QStringList read;
        for (const QStringList& row : rows)
            read << row.join(QLatin1Char('|'));
        EXPECT_TRUE(read == expected) << column;
    }

    // By 单号 (numbers not in the order of their lines' IDs, each shared by
    // several lines), both ways: the numbers in the plain statement's order,
    // and equal ones where the grid's own sort puts them.
    QStringList by_sql;
    sqlite3_stmt* stmt = g_database.prepare(
        QStringLiteral("select BH from wxmx where RQ >= '2026-03-01' and RQ <= '2026-03-05 23:59' and KID = ? "
                       "ORDER BY BH"),
        {sale});
    ASSERT_TRUE(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        by_sql << QString::fromLatin1(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    ASSERT_EQ(by_sql.size(), 800);
    ASSERT_LT(QSet<QString>(by_sql.begin(), by_sql.end()).size(), 400);
    for (const bool ascending : {true, false}) {
        ReportLineReader lines(kind->shape, filter, kinds);
        ASSERT_TRUE(lines.read_ids(5000));
        QList<QStringList> rows;
        ASSERT_TRUE(lines.read_rows(0, lines.size(), rows));
        QStringList numbers;
        for (const QStringList& row : rows)
            numbers << row[1];
        QStringList expected;
        for (const int i : sorted_order(numbers, true, false, ascending))
            expected << rows[i].join(QLatin1Char('|'));
        ASSERT_TRUE(lines.sort_lines(1, true, ascending));
        ASSERT_TRUE(lines.read_rows(0, lines.size(), rows));
        QStringList read;
        numbers.clear();
        for (const QStringList& row : rows) {
            read << row.join(QLatin1Char('|'));
            numbers << row[1];
        }
        EXPECT_TRUE(read == expected) << ascending;
        QStringList sql_numbers = by_sql;
        if (!ascending)
            std::reverse(sql_numbers.begin(), sql_numbers.end());
        EXPECT_EQ(numbers, sql_numbers) << ascending;
    }
}

TEST_F(StatisticsWindows, business_summary_shows_its_rows_and_applies_the_date_field_at_refresh)
{
    exec(QStringLiteral("insert into wxsj (KID, RQ, WGRQ, HJJE) values ('1', '2026-03-05 09:00', '', 120)"));
    BusinessSummaryWindow w;
    EXPECT_EQ(w.grid()->rowCount(), 17);
    EXPECT_EQ(w.grid()->cell_text(16, 0), QStringLiteral("16"));
    EXPECT_EQ(w.grid()->cell_text(16, 1), QStringLiteral("【利润】"));
    // The header is blue like every other cell.
    for (int c = 0; c < w.grid()->columnCount(); ++c) {
        ASSERT_TRUE(w.grid()->horizontalHeaderItem(c));
        EXPECT_EQ(w.grid()->horizontalHeaderItem(c)->foreground().color(), QColor(0, 0, 255)) << c;
    }
    EXPECT_EQ(w.grid()->item(5, 1)->foreground().color(), QColor(0, 0, 255));
    w.tabs()->setCurrentIndex(1);
    w.year()->setText(QStringLiteral("2026"));
    w.month()->setText(QStringLiteral("3"));
    w.refresh_business_summary();
    EXPECT_EQ(w.grid()->cell_text(2, 2), QStringLiteral("120.00"));
    w.choose_summary_date_field(QStringLiteral("WGRQ"));
    EXPECT_EQ(w.date_label()->text(), QStringLiteral("完工日期"));
    EXPECT_EQ(w.grid()->cell_text(2, 2), QStringLiteral("120.00"));
    w.refresh_business_summary();
    EXPECT_EQ(w.grid()->cell_text(2, 2), QStringLiteral("0.00"));
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("查询日期"), QStringLiteral("经营状况查询日期")), QStringLiteral("WGRQ"));
    w.grid()->setCurrentCell(2, 1);
    w.open_row_ledger();  // no account code: nothing opens
}

// Choosing a tab shows that tab's own period at once: the month's figures under
// the month's heading, the day's back under the day's, each print saying which.
TEST_F(StatisticsWindows, business_summary_shows_the_chosen_tab_s_own_period_at_once)
{
    g_business_date = make_datetime(QDate(2026, 3, 20));
    exec(QStringLiteral("insert into wxsj (KID, RQ, WGRQ, HJJE) values ('1', '2026-03-05 09:00', '', 120)"));
    exec(QStringLiteral("insert into wxsj (KID, RQ, WGRQ, HJJE) values ('1', '2026-03-20 10:00', '', 30)"));
    BusinessSummaryWindow w;
    EXPECT_EQ(w.grid()->cell_text(2, 2), QStringLiteral("30.00"));
    w.tabs()->setCurrentIndex(1);
    EXPECT_EQ(w.grid()->cell_text(2, 2), QStringLiteral("150.00"));
    EXPECT_TRUE(kept_list_condition(w.grid()).contains(QStringLiteral("2026年3月"))) << kept_list_condition(w.grid()).toStdString();
    w.tabs()->setCurrentIndex(0);
    EXPECT_EQ(w.grid()->cell_text(2, 2), QStringLiteral("30.00"));
    EXPECT_TRUE(kept_list_condition(w.grid()).contains(QStringLiteral("2026-03-20"))) << kept_list_condition(w.grid()).toStdString();
}

// Two years of months on the trend chart, in a view as low as the window lets
// it be: every month's label and every count is drawn whole, none cut to "…".
TEST_F(StatisticsWindows, trend_chart_draws_every_month_label_whole)
{
    const QFont saved = QApplication::font();
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));  // the program's font
    RepairAnalysisWindow w;
    w.resize(900, 600);
    w.show();
    w.from_date()->setDate(QDate(2024, 1, 1));
    w.to_date()->setDate(QDate(2025, 12, 31));
    w.repair_monthly_trend();
    QChartView* view = w.line_chart();
    view->resize(600, view->minimumHeight());
    const auto drawn_texts = [view] {
        QStringList texts;
        for (QGraphicsItem* item : view->scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
                texts << text->toPlainText();
        return texts;
    };
    // The chart lays its axes out from the event loop: wait until both ends
    // of the month axis and the value axis's top are drawn.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList texts = drawn_texts();
            return texts.contains(QStringLiteral("2024-1")) && texts.contains(QStringLiteral("2025-12"))
                   && texts.contains(QStringLiteral("10"));
        },
        30000));
    const QStringList drawn = drawn_texts();
    EXPECT_TRUE(drawn.contains(QStringLiteral("2024-1"))) << drawn.join(' ').toStdString();
    EXPECT_TRUE(drawn.contains(QStringLiteral("2025-12"))) << drawn.join(' ').toStdString();
    EXPECT_TRUE(drawn.contains(QStringLiteral("10"))) << "the value axis's top: " << drawn.join(' ').toStdString();
    for (const QString& text : drawn)
        EXPECT_FALSE(text.contains(QChar(0x2026))) << text.toStdString();
    w.hide();
    QApplication::setFont(saved);
}

TEST_F(StatisticsWindows, repair_analysis_charts_and_options)
{
    exec(QStringLiteral("insert into wxsj (KID, RQ, WGRQ, HHZT, DQPP) values ('1', '2026-03-02 09:00', '2026-04-02 09:00', '已修', '格力')"));
    RepairAnalysisWindow w;
    for (const char16_t* name : {u"曲线图控件1", u"柱状图控件1", u"高级表格1", u"卷帘式菜单1", u"组合框1"})
        EXPECT_TRUE(w.findChild<QWidget*>(QString::fromUtf16(name))) << QString::fromUtf16(name).toStdString();
    w.from_date()->setDate(QDate(2026, 2, 1));
    w.to_date()->setDate(QDate(2026, 3, 5));
    w.choose_date_field(QStringLiteral("WGRQ"), QStringLiteral("完工日期"));
    w.repair_monthly_trend();
    ChartContent line = chart_content(w.line_chart());
    EXPECT_EQ(line.title, QStringLiteral("维修数量统计"));
    EXPECT_EQ(line.labels, (QStringList{"2026-2", "2026-3"}));
    EXPECT_EQ(line.values, (QList<double>{0, 1})) << "the trend always goes by RQ";
    EXPECT_EQ(line.axis_maximum, 10);
    // Ticks stand on whole numbers from 0: 0, 2, 4 … 10, never 2.5.
    const auto ticks = [](QChartView* view) {
        for (QAbstractAxis* axis : view->chart()->axes())
            if (auto* y = qobject_cast<QValueAxis*>(axis))
                return y->tickType() == QValueAxis::TicksDynamic && y->tickAnchor() == 0
                           ? y->tickInterval() : -1.0;
        return -1.0;
    };
    EXPECT_EQ(ticks(w.line_chart()), 2);
    show_bar_chart(w.bar_chart(), QStringLiteral("t"), {QStringLiteral("a")}, {13}, 13);
    EXPECT_EQ(ticks(w.bar_chart()), 3);

    w.repair_state_statistics();
    ChartContent bars = chart_content(w.bar_chart());
    EXPECT_EQ(bars.title, QStringLiteral("维修月盘点"));
    EXPECT_EQ(bars.labels, QStringList{QStringLiteral("总数")});
    EXPECT_EQ(bars.values, QList<double>{0});
    EXPECT_EQ(bars.axis_maximum, 10);

    w.choose_date_field(QStringLiteral("RQ"), QStringLiteral("接机日期"));
    w.repair_grouped_statistics(QStringLiteral("DQPP"));
    bars = chart_content(w.bar_chart());
    EXPECT_EQ(bars.title, QStringLiteral("维修分类统计"));
    EXPECT_EQ(bars.labels, QStringList{QStringLiteral("格力 ")});
    EXPECT_EQ(w.grid()->cell_text(1, 1), QStringLiteral("格力 "));

    w.by_brand()->setChecked(false);
    w.by_warranty()->setChecked(false);
    w.show_analysis_page(2);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("未选择条件！"));
    w.show_analysis_page(4);
    EXPECT_EQ(w.grid()->cell_text(0, 0), QStringLiteral("员工姓名"));
}

// 维修员业务统计 computed in slices between events: the grid stays empty
// until it is final; a period changed meanwhile computes it again, and
// closing the window stops it.
TEST_F(StatisticsWindows, repair_analysis_computes_between_events)
{
    for (int i = 0; i < 12; ++i)
        exec(QStringLiteral("insert into wxsj (KID, RQ, HHZT, WXYID, WXYTC, PGRQ, WGRQ) values ('1', ?, '已修', '2', "
                            "'3', '2026-03-01 08:00', '2026-03-01 10:00')"),
             {QStringLiteral("2026-03-0%1 09:00").arg(1 + i % 5)});
    SlicedCount::set_slice_width(2);
    const auto wide = qScopeGuard([] { SlicedCount::set_slice_width(0); });
    RepairAnalysisWindow w;
    w.from_date()->setDate(QDate(2026, 3, 1));
    w.to_date()->setDate(QDate(2026, 3, 3));
    w.repairman_statistics();
    EXPECT_TRUE(w.computing());
    EXPECT_EQ(w.grid()->rowCount(), 1);
    EXPECT_EQ(w.grid()->cell_text(0, 0), QStringLiteral("员工姓名"));
    w.to_date()->setDate(QDate(2026, 3, 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.computing(); }, 30000));
    const auto expected = repairman_statistics({QStringLiteral("2026-03-01"), QStringLiteral("2026-03-05 23:59")});
    ASSERT_TRUE(expected && expected->size() == 1);
    ASSERT_EQ(w.grid()->rowCount(), 2);
    EXPECT_EQ(w.grid()->cell_text(1, 0), QStringLiteral("李四"));
    EXPECT_EQ(w.grid()->cell_text(1, 2), QString::number(expected->at(0).orders));
    EXPECT_GE(expected->at(0).orders, 12);

    w.repairman_statistics();
    EXPECT_TRUE(w.computing());
    w.close();
    EXPECT_FALSE(w.computing());
    EXPECT_EQ(w.grid()->rowCount(), 1);

    // The file closed under it (a restore, say): it ends, the wait cursor gone.
    w.show();
    w.repairman_statistics();
    EXPECT_TRUE(w.computing());
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    const QString path = database_file_path();
    g_database.close();
    EXPECT_FALSE(w.computing());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(g_database.open(path));
}

TEST_F(StatisticsWindows, exports_of_the_repair_analysis_and_the_document_query_hold_the_shown_columns_only)
{
    // Five orders out of warranty and one in: grouped by brand alone, the
    // hidden 保修 column holds one order's value and must not go out.
    for (const char* warranty : {"保外", "保外", "保内", "保外", "保外", "保外"})
        exec(QStringLiteral("insert into wxsj (KID, RQ, HHZT, DQPP, BX, HJJE) values ('1', '2026-03-02 09:00', '已修',"
                            " '格力', ?, '100')"),
             {QString::fromUtf8(warranty)});
    RepairAnalysisWindow analysis;
    analysis.from_date()->setDate(QDate(2026, 3, 1));
    analysis.to_date()->setDate(QDate(2026, 3, 5));
    analysis.by_brand()->setChecked(true);
    analysis.by_warranty()->setChecked(false);
    analysis.work_order_statistics();
    ASSERT_EQ(analysis.grid()->rowCount(), 2);
    const auto rows = exported([&] { named<QPushButton>(&analysis, u"超级按钮_导出")->click(); });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (QStringList{"No", "厂家品牌", "数量", "合计费", "材料费", "其它费", "利润"}));
    EXPECT_EQ(rows[1].mid(0, 3), (QStringList{"1", "格力", "6"}));
    EXPECT_EQ(rows[1].size(), 7);

    // The document query: the kind and record IDs it keeps in hidden columns stay out.
    add_document(kSale, QStringLiteral("10"), QStringLiteral("5"));
    DocumentQueryWindow query;
    query.to_date()->setDate(QDate(2026, 3, 5));
    query.build_document_query();
    ASSERT_GE(query.grid()->rowCount(), 2);
    QStringList shown;
    for (int c = 0; c < query.grid()->columnCount(); ++c)
        if (query.grid()->column_width(c) > 0)
            shown << query.grid()->cell_text(0, c);
    ASSERT_LT(shown.size(), query.grid()->columnCount()) << "the query keeps hidden columns";
    QAction* export_action = nullptr;
    for (QAction* a : query.row_menu()->actions())
        if (a->text() == QStringLiteral("导出"))
            export_action = a;
    ASSERT_TRUE(export_action);
    const auto query_rows = exported([&] { export_action->trigger(); });
    ASSERT_EQ(query_rows.size(), size_t(query.grid()->rowCount()));
    EXPECT_EQ(query_rows[0], shown);
    for (const QStringList& row : query_rows) {
        EXPECT_LE(row.size(), shown.size());
        for (const QString& cell : row)
            EXPECT_FALSE(cell.contains(QLatin1Char('|'))) << cell.toStdString();
    }
}

}  // namespace
