// The repair management list: its search condition, paging, columns, menu and
// the deletion of orders.

#include "repair_service_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_print.h"
#include "app_frame/module_registry.h"
#include "app_frame/money.h"
#include "app_frame/paged_list.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/list_counts.h"
#include "formats/xls_reader.h"
#include "repair_intake/repair_order_save.h"
#include "repair_intake/repair_order_window.h"
#include "repair_service/repair_management_query.h"
#include "repair_service/repair_management_window.h"
#include "storage/codec.h"
#include "storage/database.h"
#include "storage/gbk_like.h"
#include "storage/ini_file.h"
#include "storage/quick_search_index.h"
#include "storage/schema_upgrade.h"
#include "storage/sliced_count.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

const QString kAll = QStringLiteral("KHXM GDDH YDDH DQPP DQXH BH WXYXM BX JH1 LXDZ DQLB XXLY DJLX KHLX BZ");

// The IDs a condition of the repair list selects, in order.
QStringList selected_ids(QString condition)
{
    RecordSet rs;
    QStringList ids;
    if (!rs.open(QStringLiteral("select ID from wxsj") + normalize_condition(condition)))
        return {QStringLiteral("<query failed>")};
    while (rs.next())
        ids << rs.text(0);
    return ids;
}

void type_text(QWidget* widget, const QString& text)
{
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, ch, Qt::NoModifier);
}

class RepairListTest : public RepairServiceTest {
protected:
    std::unique_ptr<RepairManagementWindow> open_list()
    {
        return std::make_unique<RepairManagementWindow>();
    }
    template <class T>
    static T* child(QWidget* w, const QString& name)
    {
        T* found = w->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
};

} // namespace

TEST(RepairSearchCondition, quick_search_of_an_own_orders_operator_with_two_states)
{
    RepairSearch s;
    s.own_orders_only = true;
    s.operator_id = QStringLiteral("7");
    s.operator_name = QStringLiteral("张三");
    s.checked_states = {QStringLiteral("待修"), QStringLiteral("在修")};
    s.quick_text = QStringLiteral("王");
    QStringList group;
    for (const QString& column : kAll.split(' '))
        group << column + QStringLiteral(" like '%王%' escape '\\'");
    EXPECT_EQ(repair_search_condition(s),
              QLatin1Char('(') + group.join(QStringLiteral(" or ")) + QLatin1Char(')')
                  + QStringLiteral(" and names_person(WXYID, WXYXM, '7', '张三') and KID = '1'"
                                   " and (HHZT = '待修' or HHZT = '在修' ) ORDER BY ID"));
    s.quick_text.clear();
    // He is his staff ID among the order's repairmen (his name, whole, for
    // an order naming them by text only).
    EXPECT_EQ(repair_search_condition(s), QStringLiteral(" and names_person(WXYID, WXYXM, '7', '张三') and KID = '1'"
                                                         " and (HHZT = '待修' or HHZT = '在修' ) ORDER BY ID"));
}

TEST(RepairSearchCondition, date_range_on_the_chosen_column)
{
    RepairSearch s;
    s.date_range = true;
    s.from = make_datetime(QDate(2024, 5, 1));
    s.to = make_datetime(QDate(2024, 5, 3));
    s.date_field = QStringLiteral("wgrq");
    EXPECT_EQ(repair_search_condition(s),
              QStringLiteral(" and WGRQ>= '2024-05-01' and WGRQ<= '2024-05-03 23:59' and KID = '1' ORDER BY ID"));
    // The first-run default and anything unknown search the intake date.
    for (const QString& stored : {QStringLiteral("接修日期"), QStringLiteral("RQ; drop table wxsj"), QString()}) {
        s.date_field = stored;
        EXPECT_TRUE(repair_search_condition(s).startsWith(QStringLiteral(" and RQ>= '2024-05-01' and RQ<= ")));
        EXPECT_EQ(repair_date_caption(stored), QStringLiteral("接机日期"));
    }
    EXPECT_EQ(repair_date_caption(QStringLiteral("GJRQ")), QStringLiteral("购买日期"));
}

TEST_F(RepairServiceTest, every_search_field_matches_special_text_exactly)
{
    const QString big = QString(10240, QChar(u'长'));
    const QStringList values{QStringLiteral("a'b"), QStringLiteral("50%"), QStringLiteral("x_y"),
                             QStringLiteral("😀"), big, QStringLiteral("\\")};
    const QStringList decoys{QStringLiteral("ab"), QStringLiteral("500"), QStringLiteral("xzy"), QStringLiteral("?"),
                             QString(10239, QChar(u'长')), QStringLiteral("/")};
    struct Field {
        const char* column;
        std::function<void(RepairSearch&, FollowupSearch&, const QString&)> set;
        bool followup;
    };
    const std::vector<Field> fields = {
        {"KHXM", [](RepairSearch& r, FollowupSearch&, const QString& v) { r.quick_text = v; }, false},
        {"BZ", [](RepairSearch& r, FollowupSearch&, const QString& v) { r.quick_text = v; }, false},
        {"KHXM", [](RepairSearch& r, FollowupSearch&, const QString& v) { r.advanced = true; r.customer = v; }, false},
        {"YDDH", [](RepairSearch& r, FollowupSearch&, const QString& v) { r.advanced = true; r.phone = v; }, false},
        {"LXDZ", [](RepairSearch& r, FollowupSearch&, const QString& v) { r.advanced = true; r.address = v; }, false},
        {"KHLX", [](RepairSearch& r, FollowupSearch&, const QString& v) { r.advanced = true; r.service_type = v; }, false},
        {"JH1", [](RepairSearch& r, FollowupSearch&, const QString& v) {
             r.advanced = true;
             r.custom_column = QStringLiteral("JH1");
             r.custom_text = v;
         }, false},
        {"KHXM", [](RepairSearch&, FollowupSearch& f, const QString& v) { f.customer = v; }, true},
        {"YDDH", [](RepairSearch&, FollowupSearch& f, const QString& v) { f.mobile = v; }, true},
    };
    for (const Field& field : fields)
        for (int i = 0; i < values.size(); ++i) {
            exec(QStringLiteral("delete from wxsj"));
            const QString wanted = add_order({{QString::fromLatin1(field.column), QStringLiteral("<") + values[i] + QStringLiteral(">")}});
            add_order({{QString::fromLatin1(field.column), decoys[i]}});
            RepairSearch r;
            FollowupSearch f;
            f.results = {QStringLiteral("未回访")};
            field.set(r, f, values[i]);
            const QString condition =
                field.followup ? QStringLiteral(" where ") + followup_search_condition(f) : repair_search_condition(r);
            EXPECT_EQ(selected_ids(condition), QStringList{wanted}) << field.column << " " << i;
        }
}

TEST_F(RepairServiceTest, an_empty_search_field_adds_no_term)
{
    const QString bare = add_order({});
    RepairSearch quick;
    RepairSearch advanced;
    advanced.advanced = true;
    EXPECT_EQ(selected_ids(repair_search_condition(quick)), QStringList{bare});
    EXPECT_EQ(selected_ids(repair_search_condition(advanced)), QStringList{bare});
}

TEST_F(RepairServiceTest, the_custom_field_is_taken_only_from_a_column_wxsj_has)
{
    exec(QStringLiteral("insert into zdylm (KID, LM, SZMC, LPZXS) values ('1', 'JH2', '机号2', '*')"));
    const QString good = QString::number(g_database.last_insert_id());
    exec(QStringLiteral("insert into zdylm (KID, LM, SZMC, LPZXS) values ('1', 'NOPE', '无', '*')"));
    const QString missing = QString::number(g_database.last_insert_id());
    exec(QStringLiteral("insert into zdylm (KID, LM, SZMC, LPZXS) values ('1', '1=1 or KHXM', 'x', '*')"));
    const QString bad = QString::number(g_database.last_insert_id());
    EXPECT_EQ(custom_search_column(good), QStringLiteral("JH2"));
    EXPECT_EQ(custom_search_column(missing), QString());
    EXPECT_EQ(custom_search_column(bad), QString());
}

TEST_F(RepairListTest, window_search_builds_the_condition_from_its_controls)
{
    g_operator_name = QStringLiteral("张三");
    g_operator_rights = QStringLiteral("#90010=1#");
    exec(QStringLiteral("update ztk set XS = '真' where MC in ('待修', '在修')"));
    const QString mine = add_order({{"WXYXM", "张三 "}, {"HHZT", "待修"}, {"KHXM", "王五"}});
    add_order({{"WXYXM", "李四 "}, {"HHZT", "待修"}, {"KHXM", "王五"}});
    add_order({{"WXYXM", "张三 "}, {"HHZT", "已完工"}, {"KHXM", "王五"}});
    auto list = open_list();
    ASSERT_EQ(list->grid()->rowCount(), 2);
    type_text(child<QLineEdit>(list.get(), QStringLiteral("编辑框1")), QStringLiteral("王"));
    list->search_repair_orders();
    RepairSearch s;
    s.own_orders_only = true;
    s.operator_id = g_operator_id;
    s.operator_name = g_operator_name;
    s.checked_states = {QStringLiteral("待修"), QStringLiteral("在修")};
    s.quick_text = QStringLiteral("王");
    QString expected = repair_search_condition(s);
    EXPECT_EQ(g_repair_list_where, normalize_condition(expected));
    ASSERT_EQ(list->grid()->rowCount(), 2);
    EXPECT_EQ(list->grid()->cell_text(1, list->grid()->last_column()), mine);
}

// The print states the search the list was built with: a quick search typed
// afterwards without 搜索 does not reach the condition line.
TEST_F(RepairListTest, a_print_states_the_searched_condition_not_the_boxes)
{
    g_operator_rights = QStringLiteral("#913106=1#");
    exec(QStringLiteral("update ztk set XS = '真' where MC in ('待修', '在修')"));
    add_order({{"HHZT", "待修"}, {"KHXM", "王五"}});
    add_order({{"HHZT", "待修"}, {"KHXM", "赵六"}});
    auto list = open_list();
    auto* quick = child<QLineEdit>(list.get(), QStringLiteral("编辑框1"));
    quick->clear();
    type_text(quick, QStringLiteral("王五"));
    list->search_repair_orders();
    ASSERT_EQ(list->grid()->rowCount(), 2);
    quick->clear();
    type_text(quick, QStringLiteral("日期"));
    const QString pdf = home_path(QStringLiteral("list.pdf"));
    set_grid_preview_handler([&](DataGrid* g, const GridPrintHeading& heading) {
        EXPECT_TRUE(render_grid_pdf(*g, pdf, heading));
    });
    list->print_repair_list();
    set_grid_preview_handler({});
    const std::optional<QString> text = pdf_text(pdf);
    if (!text)
        GTEST_SKIP() << "poppler-utils not installed: PDF not read back";
    EXPECT_TRUE(text->contains(QStringLiteral("快速查询：王五"))) << text->toStdString();
    EXPECT_FALSE(text->contains(QStringLiteral("快速查询：日期"))) << text->toStdString();
    EXPECT_FALSE(text->contains(QStringLiteral("赵六")));
}

TEST_F(RepairListTest, state_boxes_follow_the_named_states)
{
    {
        auto list = open_list();
        EXPECT_EQ(list->state_boxes().size(), 5);
        // A click stores the box's state for every PC.
        QCheckBox* box = list->state_boxes().first();
        box->click();
        EXPECT_EQ(count(QStringLiteral("select count(*) from ztk where ID = ? and XS = '真'"), {box->property("tag")}), 1);
    }
    exec(QStringLiteral("update ztk set MC = ''"));
    add_order({{"HHZT", "待修"}});
    auto list = open_list();
    EXPECT_TRUE(list->state_boxes().isEmpty());
    EXPECT_EQ(list->grid()->rowCount(), 2);
    EXPECT_FALSE(g_repair_list_where.contains(QStringLiteral("HHZT")));
}

TEST_F(RepairListTest, pages_totals_and_processing_time)
{
    g_page_size = 2;
    const QString started = datetime_to_qt(business_now() - 50.0 / 24).toString(QStringLiteral("yyyy-MM-dd hh:mm"));
    add_order({{"RQ", started}, {"HHZT", "在修"}, {"JCF", "10.5"}});
    add_order({{"RQ", "2024-05-01 08:00"}, {"HHZT", "取消"}, {"QJRQ", "2024-05-02"}, {"JCF", "2"}});
    write_ini(g_config_path, QStringLiteral("其它"), QStringLiteral("显示金额总计"), QStringLiteral("真"));
    {
        // Without 21015 the totals switch stays off whatever sys.ini says.
        auto list = open_list();
        auto* next = child<QPushButton>(list.get(), QStringLiteral("超级按钮_下页"));
        EXPECT_FALSE(next->isEnabled());
        EXPECT_FALSE(list->menu_action(QStringLiteral("显示金额总计"))->isEnabled());
        EXPECT_TRUE(list->status_part(1)->text().isEmpty());
        EXPECT_EQ(list->grid()->cell_text(1, 0), QStringLiteral("2/50小时"));
        EXPECT_EQ(list->grid()->cell_text(2, 0), QString());
    }
    g_operator_rights = QStringLiteral("#21015=1#");
    add_order({{"HHZT", "待修"}});
    auto list = open_list();
    EXPECT_TRUE(child<QPushButton>(list.get(), QStringLiteral("超级按钮_下页"))->isEnabled());
    EXPECT_EQ(list->status_part(1)->text(), QStringLiteral(" 检查费：12.50"));
    EXPECT_EQ(list->status_part(4)->text(), QStringLiteral(" 合计费：0.00"));
    list->next_page();
    EXPECT_EQ(list->grid()->rowCount(), 2);
    EXPECT_FALSE(child<QPushButton>(list.get(), QStringLiteral("超级按钮_下页"))->isEnabled());
}

// The count and sums wxsj_zt keeps for a set of states against the plain count
// and sums over wxsj, after each kind of write.
// The status bar lies at the window's foot whatever its size, below the
// grid; its texts change without laying the window out (and so without
// repainting it whole), however their widths change.
TEST_F(RepairListTest, the_status_bar_keeps_to_the_foot_and_its_texts_lay_nothing_out)
{
    auto list = open_list();
    list->show();
    auto* bar = child<QStatusBar>(list.get(), QStringLiteral("状态条1"));
    for (const QSize size : {QSize(900, 600), QSize(1300, 500), QSize(700, 800)}) {
        list->resize(size);
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->geometry(), QRect(0, list->height() - bar->height(), list->width(), bar->height()));
        EXPECT_GE(bar->height(), bar->sizeHint().height());
        EXPECT_LE(list->grid()->mapTo(list.get(), QPoint(0, list->grid()->height())).y(), bar->y());
    }
    struct Layouts : QObject {
        int requests = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            requests += event->type() == QEvent::LayoutRequest ? 1 : 0;
            return false;
        }
    } layouts;
    list->installEventFilter(&layouts);
    for (const QString& text : {QStringLiteral("共计：1…条"), QStringLiteral("共计：1234567…条   第1页   每页显示： 500条"),
                                QString()}) {
        list->status_part(0)->setText(text);
        list->status_part(4)->setText(QStringLiteral(" 合计费：") + text);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(layouts.requests, 0);
    EXPECT_EQ(list->status_part(0)->text(), QString());
}

TEST_F(RepairServiceTest, kept_totals_equal_the_plain_count_and_sums_after_every_write)
{
    const QList<QStringList> state_sets{{},
                                        {QStringLiteral("在修")},
                                        {QStringLiteral("在修"), QStringLiteral("已发件")},
                                        {QStringLiteral("待修")}};
    const auto expect_kept_equal_plain = [&](const char* after) {
        for (const QStringList& states : state_sets) {
            RecordSet rs;
            ASSERT_TRUE(rs.open(QStringLiteral("select count(*), sum(JCF), sum(CLF), sum(QTF), sum(HJJE) from wxsj "
                                               "where KID = '1'")
                                + repair_state_clause(states)));
            ASSERT_TRUE(rs.next());
            const std::optional<RepairTotals> kept = kept_repair_totals(states);
            ASSERT_TRUE(kept.has_value()) << after;
            EXPECT_EQ(kept->count, static_cast<qint64>(rs.number(0))) << after << " " << states.join(',').toStdString();
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(money_text(kept->sums[static_cast<size_t>(i)]), money_text(rs.number(i + 1)))
                    << after << " " << states.join(',').toStdString() << " sum " << i;
        }
    };
    expect_kept_equal_plain("an empty shop");
    const QString a = add_order({{"HHZT", "在修"}, {"JCF", "10.5"}, {"CLF", "0.1"}, {"QTF", "0.2"}, {"HJJE", "10.8"}});
    const QString b = add_order({{"HHZT", "已发件"}, {"JCF", "3"}, {"HJJE", "3"}});
    const QString c = add_order({{"HHZT", "待修"}});  // amounts NULL
    add_order({{"HJJE", "7.25"}});                     // no state
    exec(QStringLiteral("insert into wxsj (KID, HHZT, HJJE) values ('2', '在修', 99)"));
    exec(QStringLiteral("insert into wxsj (HHZT, HJJE) values ('在修', 5)"));
    expect_kept_equal_plain("inserts");
    exec(QStringLiteral("update wxsj set HHZT = '已发件' where ID = ?"), {a});
    exec(QStringLiteral("update wxsj set HHZT = '在修', JCF = 0.7, HJJE = '12abc' where ID = ?"), {c});
    exec(QStringLiteral("update wxsj set HJJE = 0.3, BZ = 'x' where ID = ?"), {b});
    exec(QStringLiteral("update wxsj set KID = '2' where HHZT is null"));
    expect_kept_equal_plain("state, amount and kind changes");
    exec(QStringLiteral("delete from wxsj where ID = ?"), {a});
    exec(QStringLiteral("delete from wxsj where ID = ?"), {c});
    expect_kept_equal_plain("deletes");
    // A file without the kept table gets it filled from its orders.
    exec(QStringLiteral("drop table wxsj_zt"));
    ASSERT_TRUE(upgrade_database_schema(g_database, compare_with_shipped_schema(g_database)));
    expect_kept_equal_plain("the schema upgrade");
    exec(QStringLiteral("delete from wxsj"));
    expect_kept_equal_plain("every order deleted");
}

TEST(RepairSearchCondition, totals_are_kept_for_the_kind_and_states_alone)
{
    RepairSearch s;
    s.checked_states = QStringList{QStringLiteral("在修"), QStringLiteral("已发件")};
    EXPECT_TRUE(repair_search_totals_kept(s, repair_search_condition(s)));
    s.order = QString::fromLatin1(kRepairOrderDescending);
    EXPECT_TRUE(repair_search_totals_kept(s, repair_search_condition(s)));
    RepairSearch dated = s;
    dated.date_range = true;
    EXPECT_FALSE(repair_search_totals_kept(dated, repair_search_condition(dated)));
    RepairSearch own = s;
    own.own_orders_only = true;
    own.operator_name = QStringLiteral("张三");
    EXPECT_FALSE(repair_search_totals_kept(own, repair_search_condition(own)));
    RepairSearch advanced = s;
    advanced.advanced = true;
    advanced.customer = QStringLiteral("王");
    EXPECT_FALSE(repair_search_totals_kept(advanced, repair_search_condition(advanced)));
}

// Two states ticked: the list's count and totals are those of the orders in
// them, and a page after a state change shows the new count.
TEST_F(RepairListTest, ticked_states_show_their_count_and_totals_after_a_change)
{
    g_page_size = 1;
    g_operator_rights = QStringLiteral("#21015=1#");
    write_ini(g_config_path, QStringLiteral("其它"), QStringLiteral("显示金额总计"), QStringLiteral("真"));
    add_order({{"HHZT", "在修"}, {"JCF", "1.25"}, {"HJJE", "1.25"}});
    add_order({{"HHZT", "已发件"}, {"JCF", "2"}, {"HJJE", "2"}});
    const QString waiting = add_order({{"HHZT", "待修"}, {"JCF", "4"}, {"HJJE", "4"}});
    auto list = open_list();
    for (QCheckBox* box : list->state_boxes())
        box->setChecked(box->text() == QStringLiteral("在修") || box->text() == QStringLiteral("已发件"));
    list->search_repair_orders();
    EXPECT_TRUE(list->status_part(0)->text().startsWith(QStringLiteral("共计：2条"))) << list->status_part(0)->text().toStdString();
    EXPECT_EQ(list->status_part(1)->text(), QStringLiteral(" 检查费：3.25"));
    EXPECT_EQ(list->status_part(4)->text(), QStringLiteral(" 合计费：3.25"));
    exec(QStringLiteral("update wxsj set HHZT = '在修' where ID = ?"), {waiting});
    list->next_page();
    EXPECT_TRUE(list->status_part(0)->text().startsWith(QStringLiteral("共计：3条"))) << list->status_part(0)->text().toStdString();
}

// Pages past the middle of a list whose count is kept are read from its end:
// the same orders in the same order as the plain page, either way round.
TEST_F(RepairListTest, pages_past_the_middle_show_the_plain_pages_orders)
{
    g_page_size = 2;
    for (int i = 0; i < 9; ++i)
        add_order({{"HHZT", i % 3 == 2 ? "待修" : (i % 2 ? "在修" : "已发件")}});
    for (const char* order : {kRepairOrderAscending, kRepairOrderDescending}) {
        SCOPED_TRACE(order);
        g_repair_list_order = QString::fromLatin1(order);
        auto list = open_list();
        for (QCheckBox* box : list->state_boxes())
            box->setChecked(box->text() == QStringLiteral("在修") || box->text() == QStringLiteral("已发件"));
        list->search_repair_orders();
        const QStringList all = selected_ids(g_repair_list_where);
        ASSERT_EQ(all.size(), 6);
        for (int offset = 0; offset < all.size(); offset += 2) {
            if (offset > 0)
                list->next_page();
            QStringList shown;
            for (int r = 1; r < list->grid()->rowCount(); ++r)
                shown << list->grid()->cell_text(r, list->grid()->columnCount() - 1);
            EXPECT_EQ(shown, all.mid(offset, 2)) << offset;
        }
    }
}

// Whatever 快速派工 did shows in the list once its window closes.
TEST_F(RepairListTest, the_page_is_read_again_after_a_quick_dispatch)
{
    const QString staff = add_staff(QStringLiteral("王师傅"));
    const QString id = add_order({{"HHZT", "待修"}});
    auto list = open_list();
    DataGrid* grid = list->grid();
    const auto row_texts = [grid](int row) {
        QStringList texts;
        for (int c = 0; c < grid->columnCount(); ++c)
            texts << grid->cell_text(row, c);
        return texts;
    };
    ASSERT_EQ(grid->cell_text(1, grid->columnCount() - 1), id);
    EXPECT_TRUE(row_texts(1).contains(QStringLiteral("待修")));
    g_operator_rights = QStringLiteral("#21012=1#");
    register_window(QStringLiteral("BatchDispatchWindow"), [&](const WindowRequest&) -> QWidget* {
        EXPECT_TRUE(dispatch_repair_order(id, staff, QStringLiteral("王师傅"), QStringLiteral("2026-03-05 10:00")));
        return nullptr;
    });
    grid->setCurrentCell(1, 1);
    list->open_batch_dispatch();
    ASSERT_EQ(grid->cell_text(1, grid->columnCount() - 1), id);
    EXPECT_TRUE(row_texts(1).contains(QStringLiteral("在修"))) << row_texts(1).join('|').toStdString();
    EXPECT_TRUE(row_texts(1).join('|').contains(QStringLiteral("王师傅"))) << row_texts(1).join('|').toStdString();
    EXPECT_EQ(grid->currentRow(), 1);
}

TEST_F(RepairListTest, menu_and_double_click_need_an_order_row)
{
    add_order({{"HHZT", "待修"}});
    auto list = open_list();
    DataGrid* grid = list->grid();
    grid->setCurrentCell(0, 0);
    list->prepare_repair_list_menu();
    for (const char* name : {"编辑", "客户联系卡", "多次维修"})
        EXPECT_FALSE(list->menu_action(QString::fromUtf8(name))->isEnabled()) << name;
    for (const char* name : {"新增", "快速派工", "导出"})
        EXPECT_TRUE(list->menu_action(QString::fromUtf8(name))->isEnabled()) << name;
    list->edit_repair_order_from_list();  // header row: nothing
    EXPECT_TRUE(prompts->shown.empty());

    const int empty_row = grid->append_row();
    grid->setCurrentCell(empty_row, 1);
    list->edit_repair_order_from_list();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("请按《搜索》后再进行双击操作！")});

    // A real row opens the order form by name, with the grid disabled meanwhile.
    g_operator_rights = QStringLiteral("#913102=1#");
    bool grid_was_enabled = true;
    register_window(QStringLiteral("RepairOrderWindow"), [&](const WindowRequest& request) -> QWidget* {
        grid_was_enabled = grid->isEnabled();
        EXPECT_EQ(request.tag, QStringLiteral("修改"));
        EXPECT_EQ(g_repair_order_kind, QStringLiteral("1"));
        return nullptr;
    });
    grid->setCurrentCell(1, 1);
    list->edit_repair_order_from_list();
    EXPECT_FALSE(grid_was_enabled);
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_EQ(g_repair_order_id, grid->cell_text(1, grid->last_column()));
    register_window(QStringLiteral("RepairOrderWindow"), {});
}

TEST_F(RepairListTest, a_save_refreshes_the_row_of_the_saved_order_and_no_other)
{
    const QString a = add_order({{"BH", "WX-A"}, {"KHXM", "甲某某"}, {"HHZT", "待修"}, {"RQ", "2024-05-01 08:00"},
                                 {"BXGZ", "不制冷"}});
    const QString b = add_order({{"BH", "WX-B"}, {"KHXM", "乙某某"}, {"HHZT", "待修"}, {"RQ", "2024-05-02 08:00"},
                                 {"BXGZ", "不开机"}});
    auto list = open_list();
    DataGrid* grid = list->grid();
    const int fault = static_cast<int>(g_repair_list_fields.indexOf(QStringLiteral("BXGZ")));
    ASSERT_GT(fault, 0);
    ASSERT_EQ(grid->rowCount(), 3);
    ASSERT_EQ(grid->cell_text(1, grid->last_column()), a);
    const auto row_texts = [&](int row) { return grid->cell_text(row, fault) + '|' + grid->cell_text(row, grid->last_column()); };

    // The counter opens A from the list, steps to B with 下一张 and saves a new fault.
    grid->setCurrentCell(1, 1);
    g_operator_rights = QStringLiteral("#913101=1#21010=1#21011=1#21012=1#21013=1#21014=1#21019=1#2106=1#2109=1#21021=1#");
    g_repair_order_kind = QStringLiteral("1");
    g_rework_pending = 0;
    g_caller_customer_id.clear();
    g_repair_order_id = a;
    {
        RepairOrderWindow order(QStringLiteral("修改"));
        order.run_order_nav_toolbar(4);
        ASSERT_EQ(g_repair_order_id, b);
        QLineEdit* box = order.edit(QStringLiteral("报修故障编辑框"));
        box->setText(QStringLiteral("不开机，有异味"));
        emit box->textEdited(box->text());
        ASSERT_TRUE(order.save_order_with_habits()) << prompts->texts().join('|').toStdString();
    }
    EXPECT_EQ(row_texts(1), QStringLiteral("不制冷|") + a);
    EXPECT_EQ(row_texts(2), QStringLiteral("不开机，有异味|") + b);
    EXPECT_EQ(grid->currentRow(), 1);

    // An order the list does not show changes no row.
    const QString c = add_order({{"BH", "WX-C"}, {"KHXM", "丙某某"}, {"HHZT", "待修"}, {"RQ", "2024-05-03 08:00"}});
    g_repair_order_id = c;
    {
        RepairOrderWindow order(QStringLiteral("修改"));
        QLineEdit* box = order.edit(QStringLiteral("报修故障编辑框"));
        box->setText(QStringLiteral("漏水"));
        emit box->textEdited(box->text());
        ASSERT_TRUE(order.save_order_with_habits()) << prompts->texts().join('|').toStdString();
    }
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(row_texts(1), QStringLiteral("不制冷|") + a);
    EXPECT_EQ(row_texts(2), QStringLiteral("不开机，有异味|") + b);
}

TEST_F(RepairListTest, seven_templates_offer_six_and_the_order_switch_flips_back)
{
    exec(QStringLiteral("update zdylm set XS = 'a, b,c,d,e,f,g' where YMC = 'ID' and KID = '1'"));
    write_ini(g_config_path, QStringLiteral("列调整模板"), QStringLiteral("维修模板"), QStringLiteral("c"));
    auto list = open_list();
    list->prepare_repair_list_menu();
    for (int i = 1; i <= 6; ++i) {
        QAction* a = list->menu_action(QStringLiteral("模板%1").arg(i));
        EXPECT_TRUE(a->isVisible());
        EXPECT_EQ(a->text(), QString(QChar('a' + i - 1)));
        EXPECT_EQ(a->isChecked(), i == 3);
    }
    list->menu_action(QStringLiteral("模板5"))->trigger();
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("列调整模板"), QStringLiteral("维修模板")), QStringLiteral("e"));

    // The i-th name goes to 模板i: an empty one leaves its item out.
    exec(QStringLiteral("update zdylm set XS = 'a,, ,d' where YMC = 'ID' and KID = '1'"));
    list->prepare_repair_list_menu();
    QStringList shown;
    for (int i = 1; i <= 6; ++i) {
        QAction* a = list->menu_action(QStringLiteral("模板%1").arg(i));
        shown << (a->isVisible() ? a->text() : QStringLiteral("-"));
    }
    EXPECT_EQ(shown, (QStringList{"a", "-", "-", "d", "-", "-"}));

    QAction* order = list->menu_action(QStringLiteral("排序(倒序)"));
    order->trigger();
    EXPECT_EQ(g_repair_list_order, QString::fromLatin1(kRepairOrderDescending));
    order->trigger();
    EXPECT_EQ(g_repair_list_order, QString::fromLatin1(kRepairOrderAscending));
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("其它"), QStringLiteral("排序(倒序)")), QStringLiteral("假"));
}

// --- delete

class DeleteOrderTest : public RepairServiceTest {
protected:
    // An unaudited order with its staff rows, fee postings, draft rows and an
    // empty old-part receipt; a second order with the same rows stays.
    QString order_with_rows(const QString& number)
    {
        const QString id = add_order({{"BH", number}, {"SH", "2"}, {"SHYG", ""}});
        exec(QStringLiteral("insert into wxyg (DJID, YGID) values (?, '1')"), {id});
        exec(QStringLiteral("insert into djfygl (DJID, KID, JE) values (?, '1', 5)"), {id});
        exec(QStringLiteral("insert into cg_djfygl (DJID, KID, JE) values (?, '1', 5)"), {id});
        exec(QStringLiteral("insert into cg_sfkmx (DJID, KID, JE) values (?, '1', 5)"), {id});
        exec(QStringLiteral("insert into wxsj (KID, ZDYGID, BH) values ('37', ?, 'JJ1')"), {id});
        return id;
    }
};

TEST_F(DeleteOrderTest, deleting_removes_every_row_of_the_order_and_logs_once)
{
    const QString gone = order_with_rows(QStringLiteral("WX001"));
    const QString kept = order_with_rows(QStringLiteral("WX002"));
    const int logs = count(QStringLiteral("select count(*) from czjl"));
    ASSERT_TRUE(delete_repair_order(gone));
    for (const char* sql : {"select count(*) from wxsj where ID = ?", "select count(*) from wxyg where DJID = ?",
                            "select count(*) from djfygl where DJID = ?", "select count(*) from cg_djfygl where DJID = ?",
                            "select count(*) from cg_sfkmx where DJID = ?", "select count(*) from wxsj where ZDYGID = ?"}) {
        EXPECT_EQ(count(QString::fromUtf8(sql), {gone}), 0) << sql;
        EXPECT_EQ(count(QString::fromUtf8(sql), {kept}), 1) << sql;
    }
    EXPECT_EQ(count(QStringLiteral("select count(*) from czjl")), logs + 1);
    EXPECT_EQ(query_text(QStringLiteral("select SZ from czjl order by ID desc")), QStringLiteral("单据{WX001}被删除"));
    EXPECT_TRUE(prompts->shown.empty());
    // The quick search's index took in the delete (and the orders written before).
    EXPECT_EQ(count(QStringLiteral("select count(*) from wxsj_cx_dd")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from wxsj_cx where ID = ?"), {gone}), 0);
    EXPECT_GT(count(QStringLiteral("select count(*) from wxsj_cx where ID = ?"), {kept}), 0);
}

TEST_F(DeleteOrderTest, posted_or_referenced_orders_are_refused_unchanged)
{
    struct Case {
        const char* what;
        std::function<QString()> make;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"own part line", [&] {
             const QString id = order_with_rows(QStringLiteral("A"));
             exec(QStringLiteral("insert into wxmx (DJID, KID, GDID) values (?, '1', ?)"), {id, id});
             return id;
         }, "单据有配件信息，不能删除！"},
        {"linked document's line", [&] {
             const QString id = order_with_rows(QStringLiteral("B"));
             exec(QStringLiteral("insert into wxmx (DJID, KID, GDID) values ('999', '5', ?)"), {id});
             return id;
         }, "单据有配件信息，不能删除！"},
        {"audited without auditor", [&] {
             const QString id = order_with_rows(QStringLiteral("C"));
             exec(QStringLiteral("update wxsj set SH = '3', SHYG = '' where ID = ?"), {id});
             return id;
         }, "删除失败，此记录已过账不可删除！"},
        {"auditor named", [&] {
             const QString id = order_with_rows(QStringLiteral("D"));
             exec(QStringLiteral("update wxsj set SHYG = '管理员' where ID = ?"), {id});
             return id;
         }, "删除失败，此记录已过账不可删除！"},
        {"in a batch settlement", [&] {
             const QString id = order_with_rows(QStringLiteral("E"));
             exec(QStringLiteral("insert into wxsj (KID, BH) values ('8', 'JS-HOLD')"));
             exec(QStringLiteral("update wxsj set JSBH = (select max(ID) from wxsj where KID = '8'),"
                                 " JSLB = '厂家结算' where ID = ?"),
                  {id});
             return id;
         }, "删除失败，此记录已过账不可删除！"},
    };
    for (const Case& c : cases) {
        const QString id = c.make();
        const QString before = dump();
        prompts->shown.clear();
        EXPECT_FALSE(delete_repair_order(id)) << c.what;
        EXPECT_EQ(prompts->texts(), QStringList{QString::fromUtf8(c.message)}) << c.what;
        EXPECT_EQ(dump(), before) << c.what;
    }
}

TEST_F(DeleteOrderTest, a_failure_midway_leaves_every_table_as_before)
{
    const QString id = order_with_rows(QStringLiteral("WX009"));
    exec(QStringLiteral("create trigger fail_delete before delete on cg_sfkmx begin select raise(abort, 'no'); end"));
    const QString before = dump();
    EXPECT_FALSE(delete_repair_order(id));
    EXPECT_EQ(dump(), before);
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据删除出错啦！")));
}

TEST_F(RepairListTest, the_list_deletes_after_the_question_and_drops_the_row)
{
    g_operator_rights = QStringLiteral("#913103=1#");
    add_order({{"BH", "A1"}});
    add_order({{"BH", "A2"}});
    auto list = open_list();
    ASSERT_EQ(list->grid()->rowCount(), 3);
    list->grid()->setCurrentCell(1, 1);
    prompts->reject();
    list->delete_repair_order_from_list();
    EXPECT_EQ(list->grid()->rowCount(), 3);
    prompts->accept();
    list->delete_repair_order_from_list();
    EXPECT_EQ(list->grid()->rowCount(), 2);
    EXPECT_EQ(count(QStringLiteral("select count(*) from wxsj where BH = 'A1'")), 0);
    // The count shown follows (it stayed at 2 with one row left), once counted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->status_part(0)->text().startsWith(QStringLiteral("共计：1条")); },
                                10000))
        << list->status_part(0)->text().toStdString();
}

// Another copy deleted the order after the list showed it: the list's delete
// writes nothing, says so, and never reports it done.
TEST_F(RepairListTest, the_list_deletes_nothing_of_an_order_another_copy_deleted)
{
    g_operator_rights = QStringLiteral("#913103=1#");
    add_order({{"BH", "B1"}});
    add_order({{"BH", "B2"}});
    auto list = open_list();
    ASSERT_EQ(list->grid()->rowCount(), 3);
    list->grid()->setCurrentCell(1, 1);
    exec(QStringLiteral("delete from wxsj where BH = 'B1'"));
    const QString before = dump();
    prompts->accept();
    list->delete_repair_order_from_list();
    EXPECT_EQ(dump(), before);
    EXPECT_GE(prompts->shown.size(), 2u);  // the question, then why nothing was deleted
    EXPECT_EQ(count(QStringLiteral("select count(*) from czjl where SZ like '%被删除%'")), 0);
}

namespace {

// A shop of a few thousand orders, a third of them with "王" in the customer's
// name, fees on every order, and some orders of another kind in between; the
// list's page small, the count read in narrow slices, the totals shown.
class CountingListTest : public RepairListTest {
protected:
    void SetUp() override
    {
        RepairListTest::SetUp();
        g_page_size = 40;
        g_operator_rights = QStringLiteral("#21015=1#913106=1#");
        write_ini(g_config_path, QStringLiteral("其它"), QStringLiteral("显示金额总计"), QStringLiteral("真"));
        exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                            "insert into wxsj (KID, KHXM, HHZT, JCF, CLF, QTF, HJJE) select "
                            "case when i % 10 = 0 then '2' else '1' end, "
                            "case when i % 3 = 0 then '王' || i else '李' || i end, '在修', "
                            "(i % 7) * 0.5, (i % 5) * 0.1, i % 3, (i % 7) * 0.5 + (i % 5) * 0.1 + i % 3 from n"));
        SlicedCount::set_slice_width(97);
        // However long a page takes to read its narrow slices, and its rows
        // within them (a loaded machine), it reads them before it shows,
        // unless a test says otherwise.
        SlicedCount::set_page_read_ms(kWholePage);
        SlicedCount::set_page_cut_ms(kWholePage);
    }
    void TearDown() override
    {
        SlicedCount::set_page_cut_ms(-1);
        SlicedCount::set_page_read_ms(-1);
        SlicedCount::set_slice_width(0);
        SlicedCount::set_slice_cut_ms(-1);
        RepairListTest::TearDown();
    }

    std::unique_ptr<RepairManagementWindow> search_for(const QString& text)
    {
        auto list = open_list();
        for (QCheckBox* box : list->state_boxes())
            box->setChecked(false);
        list->findChild<QLineEdit*>(QStringLiteral("编辑框1"))->setText(text);
        list->search_repair_orders();
        return list;
    }
    // A search whose count starts afresh, keys past `common_rows` index rows
    // counting as common (0: the program's own limit).
    std::unique_ptr<RepairManagementWindow> fresh_search_for(const QString& text, qint64 common_rows)
    {
        g_database.forget_counts();
        set_quick_search_common_rows(common_rows);
        auto list = search_for(text);
        set_quick_search_common_rows(0);
        return list;
    }
    // A search for "王1" (more than two pages of the scan's orders, in `all`)
    // whose page is given no time to read its count: it shows waiting.
    std::unique_ptr<RepairManagementWindow> waiting_search(QStringList& all)
    {
        EXPECT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
        const QString text = QStringLiteral("王1");
        all = scan_ids(text);
        EXPECT_GT(all.size(), 80);
        SlicedCount::set_page_read_ms(0);
        auto list = search_for(text);
        SlicedCount::set_page_read_ms(kWholePage);
        return list;
    }
    // Whether "共计" or a fee sum is still being counted.
    static bool counting(RepairManagementWindow* list)
    {
        for (int i = 0; i <= 4; ++i)
            if (list->status_part(i)->text().contains(QStringLiteral("…")))
                return true;
        return false;
    }
    // Runs the event loop until the count is final; false when it never is.
    static bool count_to_the_end(RepairManagementWindow* list)
    {
        return QTest::qWaitFor([list] { return !counting(list); }, 60000);
    }
    // "共计：N条" and the four fee sums of the shown search (or of another
    // condition), as one plain query over every order reads them.
    static QStringList plain_totals(const QString& condition = condition_without_order(g_repair_list_where))
    {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select count(*), sum(JCF), sum(CLF), sum(QTF), sum(HJJE) from wxsj ") + condition)
            || !rs.next())
            return {QStringLiteral("<query failed>")};
        QStringList texts{QStringLiteral("共计：%1条").arg(rs.text(0))};
        for (int i = 1; i <= 4; ++i)
            texts << money_text(rs.number(i));
        return texts;
    }
    static QStringList shown_totals(RepairManagementWindow* list)
    {
        QStringList texts{list->status_part(0)->text().section(QStringLiteral("   "), 0, 0)};
        for (int i = 1; i <= 4; ++i)
            texts << list->status_part(i)->text().section(QStringLiteral("："), 1);
        return texts;
    }
    // The IDs of the rows shown.
    static QStringList shown_ids(RepairManagementWindow* list)
    {
        QStringList ids;
        for (int r = 1; r < list->grid()->rowCount(); ++r)
            ids << list->grid()->cell_text(r, list->grid()->columnCount() - 1);
        return ids;
    }
    // The orders holding the text, and their IDs, as the like scan of every
    // order finds them.
    static QString scan_of(const QString& text)
    {
        return any_column_contains(quick_search_columns(), text) + QStringLiteral(" and KID = '1'");
    }
    static QStringList scan_ids(const QString& text)
    {
        RecordSet rs;
        QStringList ids;
        if (rs.open(QStringLiteral("select ID from wxsj where ") + scan_of(text) + QStringLiteral(" order by ID")))
            while (rs.next())
                ids << rs.text(0);
        return ids;
    }
};

} // namespace

TEST_F(CountingListTest, a_common_text_shows_its_page_at_once_and_ends_with_the_plain_count_and_sums)
{
    auto list = search_for(QStringLiteral("王"));
    ASSERT_EQ(list->grid()->rowCount(), 41);
    ASSERT_TRUE(counting(list.get()));
    EXPECT_TRUE(list->status_part(0)->text().contains(QRegularExpression(QStringLiteral("^共计：\\d+…条   第1页   每页显示： 40条"))))
        << list->status_part(0)->text().toStdString();
    EXPECT_TRUE(list->status_part(1)->text().endsWith(QStringLiteral("…")));
    EXPECT_TRUE(child<QPushButton>(list.get(), QStringLiteral("超级按钮_下页"))->isEnabled());

    // Thirty slices and more, one statement: the bounds are its parameters,
    // and the connection keeps no text of a single slice.
    const qsizetype kept = g_database.kept_statement_count();
    ASSERT_TRUE(count_to_the_end(list.get()));
    EXPECT_LE(g_database.kept_statement_count() - kept, 1);
    EXPECT_EQ(shown_totals(list.get()), plain_totals());
    EXPECT_TRUE(list->status_part(0)->text().startsWith(QStringLiteral("共计：900条   第1页   每页显示： 40条")));
    EXPECT_TRUE(child<QPushButton>(list.get(), QStringLiteral("超级按钮_下页"))->isEnabled());

    // The same search again: counted already.
    list->search_repair_orders();
    EXPECT_FALSE(counting(list.get()));
    EXPECT_EQ(shown_totals(list.get()), plain_totals());
    // Another text starts its own count.
    list->findChild<QLineEdit*>(QStringLiteral("编辑框1"))->setText(QStringLiteral("李"));
    list->search_repair_orders();
    EXPECT_TRUE(counting(list.get()));
    ASSERT_TRUE(count_to_the_end(list.get()));
    EXPECT_EQ(shown_totals(list.get()), plain_totals());
}

// A search whose condition took the turn's share on a large file shows its
// page in the turn after: the rows of the search before stay until then, and
// the page and its count are then the plain scan's. A page asked for in
// between (下页) follows the search's first page, and an export in between
// writes the search's rows, not those shown before it.
TEST_F(CountingListTest, a_slow_condition_leaves_the_page_to_a_turn_of_its_own)
{
    ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
    auto list = search_for(QStringLiteral("王1"));
    const QStringList first = scan_ids(QStringLiteral("王1"));
    ASSERT_EQ(shown_ids(list.get()), first.mid(0, 40));
    ASSERT_TRUE(count_to_the_end(list.get()));

    set_page_turn_of_its_own(0, 0);
    const auto reset = qScopeGuard([] { set_page_turn_of_its_own(-1, -1); });
    auto* quick = list->findChild<QLineEdit*>(QStringLiteral("编辑框1"));
    for (const QString& text : {QStringLiteral("王2"), QStringLiteral("李1")}) {
        quick->setText(text);
        list->search_repair_orders();
        EXPECT_EQ(shown_ids(list.get()), first.mid(0, 40)) << text.toStdString();
        ASSERT_TRUE(list->page_to_come());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->page_to_come(); }, 60000));
        EXPECT_EQ(shown_ids(list.get()), scan_ids(text).mid(0, 40)) << text.toStdString();
        ASSERT_TRUE(count_to_the_end(list.get()));
        EXPECT_EQ(shown_totals(list.get()), plain_totals()) << text.toStdString();
        // Back to the first search's rows for the next text.
        quick->setText(QStringLiteral("王1"));
        set_page_turn_of_its_own(-1, -1);
        list->search_repair_orders();
        set_page_turn_of_its_own(0, 0);
        ASSERT_EQ(shown_ids(list.get()), first.mid(0, 40));
    }

    const QStringList third = scan_ids(QStringLiteral("李2"));
    ASSERT_GT(third.size(), 80);
    quick->setText(QStringLiteral("李2"));
    list->search_repair_orders();
    list->next_page();
    EXPECT_FALSE(list->page_to_come());
    EXPECT_EQ(shown_ids(list.get()), third.mid(40, 40));
    // The page's turn, which its count's slices read in took their time
    // from, ended with it: the slices after it take their own.
    auto* counter = list->findChild<SlicedCount*>();
    ASSERT_TRUE(counter);
    EXPECT_EQ(counter->page_turn_ms(), 0);
    // The count's turns run the search's own posted turn too.
    ASSERT_TRUE(count_to_the_end(list.get()));
    EXPECT_EQ(shown_ids(list.get()), third.mid(40, 40));
    EXPECT_TRUE(list->status_part(0)->text().contains(QStringLiteral("第2页"))) << list->status_part(0)->text().toStdString();

    quick->setText(QStringLiteral("王2"));
    list->search_repair_orders();
    ASSERT_EQ(shown_ids(list.get()), third.mid(40, 40));
    const QString path = home_path(QStringLiteral("维修单.xls"));
    prompts->accept(path);
    list->export_repair_list();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("导出成功"));
    const QStringList second = scan_ids(QStringLiteral("王2"));
    EXPECT_EQ(shown_ids(list.get()), second.mid(0, 40));
    XlsReader reader;
    XlsRows rows;
    ASSERT_TRUE(reader.open(path) && reader.read_sheet(0, rows));
    ASSERT_EQ(rows.size(), 41u);  // the heading and the page's rows
    QStringList cells;
    for (const auto& cell : rows[1])
        cells << cell.to_text();
    EXPECT_TRUE(cells.contains(QStringLiteral("王") + second.first())) << cells.join(QLatin1Char('|')).toStdString();
}

TEST_F(CountingListTest, a_write_by_another_connection_while_counting_counts_again)
{
    auto list = search_for(QStringLiteral("王"));
    for (int turns = 0; turns < 5; ++turns)
        QCoreApplication::processEvents();
    ASSERT_TRUE(counting(list.get()));
    {
        // An order already counted loses the text and one gains it; a new one
        // comes after the highest ID the count began with.
        Connection other;
        ASSERT_TRUE(other.open(g_database.path()));
        ASSERT_TRUE(other.execute(QStringLiteral("update wxsj set KHXM = '赵' where ID = 3")));
        ASSERT_TRUE(other.execute(QStringLiteral("update wxsj set KHXM = '王', JCF = 1000 where ID = 4")));
        ASSERT_TRUE(other.execute(QStringLiteral("insert into wxsj (KID, KHXM, JCF, HJJE) values ('1', '老王', 7, 7)")));
    }
    ASSERT_TRUE(count_to_the_end(list.get()));
    EXPECT_EQ(shown_totals(list.get()), plain_totals());
    EXPECT_EQ(shown_totals(list.get()).first(), QStringLiteral("共计：901条"));
}

TEST_F(CountingListTest, paging_and_printing_while_counting_show_the_right_rows_and_total)
{
    auto list = search_for(QStringLiteral("王"));
    ASSERT_TRUE(counting(list.get()));
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select ID from wxsj ") + g_repair_list_where));
    QStringList all;
    while (rs.next())
        all << rs.text(0);
    // Forward to the last page while the count goes on: it comes back short
    // and so gives the total.
    for (int offset = 40; offset < all.size(); offset += 40) {
        list->next_page();
        QStringList shown;
        for (int r = 1; r < list->grid()->rowCount(); ++r)
            shown << list->grid()->cell_text(r, list->grid()->columnCount() - 1);
        ASSERT_EQ(shown, all.mid(offset, 40)) << offset;
    }
    EXPECT_TRUE(list->status_part(0)->text().startsWith(QStringLiteral("共计：900条   第23页")))
        << list->status_part(0)->text().toStdString();
    EXPECT_FALSE(child<QPushButton>(list.get(), QStringLiteral("超级按钮_下页"))->isEnabled());

    // The print states the final count and sums, counted at once first.
    list->findChild<QLineEdit*>(QStringLiteral("编辑框1"))->setText(QStringLiteral("李"));
    list->search_repair_orders();
    ASSERT_TRUE(counting(list.get()));
    GridPrintHeading printed;
    set_grid_preview_handler([&](DataGrid*, const GridPrintHeading& heading) { printed = heading; });
    list->print_repair_list();
    const QStringList plain = plain_totals();
    EXPECT_TRUE(printed.total.startsWith(plain.first())) << printed.total.toStdString();
    EXPECT_TRUE(printed.total.endsWith(QStringLiteral("合计费：") + plain.last())) << printed.total.toStdString();
    EXPECT_FALSE(counting(list.get()));
}

// A text whose orders sit together in one range of IDs (a year's order
// numbers), the quick-search index up to date: its count reads slices of its
// candidates and its pages read through them, before the count is final and
// after, and both give what the plain scan of every order gives.
TEST_F(CountingListTest, a_text_of_orders_together_counts_and_pages_as_the_plain_scan)
{
    exec(QStringLiteral("update wxsj set BH = case when ID between 1801 and 2400 then 'WX2024-' else 'WX2023-' end "
                        "|| printf('%05d', ID)"));
    ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
    const QString text = QStringLiteral("wx2024");
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select ID from wxsj where ") + any_column_contains(quick_search_columns(), text)
                        + QStringLiteral(" and KID = '1' order by ID")));
    QStringList all;
    while (rs.next())
        all << rs.text(0);
    ASSERT_EQ(all.size(), 540);
    const auto shown = shown_ids;
    // Walked through every key together, driven by the rarest key, or, every
    // key common (past the limit), by the key likely rarest: the count still
    // reads its candidates through the index.
    for (const int road : {0, 1, 2}) {
        const bool counted_first = road > 0;
        g_database.forget_counts();
        set_quick_search_walk_steps(road == 1 ? -1 : 0);
        set_quick_search_common_rows(road == 2 ? 50 : 0);
        auto list = search_for(text);
        set_quick_search_walk_steps(-1);
        set_quick_search_common_rows(0);
        EXPECT_TRUE(g_repair_list_where.contains(QStringLiteral("wxsj_cx"))) << road;
        ASSERT_TRUE(counting(list.get()));
        ASSERT_EQ(shown(list.get()), all.mid(0, 40));
        if (counted_first) {
            ASSERT_TRUE(count_to_the_end(list.get()));
            EXPECT_EQ(shown_totals(list.get()), plain_totals());
        }
        for (int offset = 40; offset < all.size(); offset += 40) {
            list->next_page();
            ASSERT_EQ(shown(list.get()), all.mid(offset, 40)) << offset << " " << counted_first;
        }
        for (int offset = (static_cast<int>(all.size()) - 1) / 40 * 40 - 40; offset >= 0; offset -= 40) {
            list->previous_page();
            ASSERT_EQ(shown(list.get()), all.mid(offset, 40)) << offset << " " << counted_first;
        }
        // The last page gave the total; the sums go on to the end.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !list->status_part(1)->text().endsWith(QStringLiteral("…")); }, 60000));
        EXPECT_EQ(shown_totals(list.get()), plain_totals());
        EXPECT_TRUE(list->status_part(0)->text().startsWith(QStringLiteral("共计：540条")));
    }
    // The window searching another text and then this one again takes the
    // count as the connection kept it, and reads its pages through the slices
    // kept with it.
    auto list = search_for(text);
    ASSERT_TRUE(count_to_the_end(list.get()));
    auto* box = list->findChild<QLineEdit*>(QStringLiteral("编辑框1"));
    box->setText(QStringLiteral("wx2023"));
    list->search_repair_orders();
    ASSERT_TRUE(count_to_the_end(list.get()));
    box->setText(text);
    list->search_repair_orders();
    // So does the list window opened again for it.
    for (const bool reopened : {false, true}) {
        if (reopened) {
            list.reset();
            list = search_for(text);
        }
        EXPECT_FALSE(counting(list.get())) << reopened;
        ASSERT_EQ(shown(list.get()), all.mid(0, 40)) << reopened;
        for (int offset = 40; offset < all.size(); offset += 40) {
            list->next_page();
            ASSERT_EQ(shown(list.get()), all.mid(offset, 40)) << offset << " " << reopened;
        }
    }
}

// The index up to date but for a few orders written since (one losing "王",
// one gaining a text in another column, a new one): texts of one, two and
// three characters (whose keys the index holds exactly), longer ones, and
// texts whose keys are past the limit (their orders tested one by one against
// the keys; a longer one found in the order number of most, in another column
// of some whose number is empty) each count, sum and show their first page as
// the like scan of every order does.
TEST_F(CountingListTest, short_long_and_common_texts_count_and_page_as_the_like_scan)
{
    exec(QStringLiteral("update wxsj set LXDZ = '中山路' || ID"));
    exec(QStringLiteral("update wxsj set BH = 'WX' || (2020 + ID % 3) || '-' || ID where ID % 4 <> 0"));
    exec(QStringLiteral("update wxsj set BZ = 'x wx2021' where ID % 4 = 0 and ID % 3 = 0"));
    ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
    exec(QStringLiteral("update wxsj set KHXM = '赵' where KHXM = '王123'"));
    exec(QStringLiteral("update wxsj set BZ = '府井王12号', JCF = 100 where KHXM = '李124'"));
    exec(QStringLiteral("insert into wxsj (KID, KHXM, LXDZ, HJJE) values ('1', '老王', '王府井1号', 9)"));
    // tested: the orders are tested one by one against the keys.
    const struct {
        const char* text;
        qint64 common_rows;
        bool tested;
    } cases[] = {{"王", 0, false},       {"王1", 0, false},     {"王12", 0, false},    {"府井", 0, false},
                 {"王1号", 0, false},    {"王123", 0, false},   {"王1234", 0, false},  {"王", 50, true},
                 {"府井", 50, false},    {"王123", 50, false},  {"井王12", 50, false}, {"中山路", 50, true},
                 {"山路1", 50, true},    {"中山路1号", 50, false}, {"wx202", 50, true},
                 {"wx2021", 50, true}};
    // With the index's pages named ahead of the count (each key the count
    // reads, every one a key of the condition, none for a walk of the keys
    // together or a text no key of the index starts with), and the rows of
    // the candidates with the pages of the kind index they are looked up in
    // (the list's own kind) from the first slice on, and without either.
    for (const bool index_hinted : {true, false})
        for (const auto& c : cases) {
            const QString text = QString::fromUtf8(c.text);
            SlicedCount::set_index_hinted(index_hinted);
            SlicedCount::set_rows_hinted_always(index_hinted);
            auto list = fresh_search_for(text, c.common_rows);
            EXPECT_EQ(tested_kind(where_test(condition_without_order(g_repair_list_where))), QByteArray("1")) << c.text;
            EXPECT_TRUE(g_repair_list_where.contains(QStringLiteral("wxsj_cx"))) << c.text;
            const std::vector<qint64> keys = quick_search_index_keys(g_repair_list_where);
            EXPECT_EQ(keys.empty(), g_repair_list_where.contains(QStringLiteral("with recursive wr("))
                                        || g_repair_list_where.contains(QStringLiteral("GRAM in ()")))
                << c.text;
            for (const qint64 key : keys)
                EXPECT_TRUE(g_repair_list_where.contains(QString::number(key))) << c.text << " " << key;
            if (c.tested)
                EXPECT_TRUE(g_repair_list_where.contains(QStringLiteral("quick_search_keys"))) << c.text;
            // A longer text's tested orders are read through the index that holds
            // their numbers.
            EXPECT_EQ(quick_search_slice_table(g_database, QStringLiteral("wxsj"), g_repair_list_where)
                          .contains(QStringLiteral("INDEXED BY")),
                      c.tested && text.size() > 3)
                << c.text;
            ASSERT_TRUE(count_to_the_end(list.get())) << c.text;
            EXPECT_EQ(shown_totals(list.get()), plain_totals(QStringLiteral("where ") + scan_of(text))) << c.text;
            EXPECT_EQ(shown_ids(list.get()), scan_ids(text).mid(0, 40)) << c.text;
            SlicedCount::set_index_hinted(true);
            SlicedCount::set_rows_hinted_always(false);
        }
    // An index of that name on other columns (another program's) serves no
    // slice: the count reads through what SQLite chooses, as much.
    exec(QStringLiteral("drop index wxsj_KID_ID_HHZT_BH_HFJG"));
    exec(QStringLiteral("create index wxsj_KID_ID_HHZT_BH_HFJG on wxsj(KID, BH)"));
    const QString text = QStringLiteral("wx2021");
    auto list = fresh_search_for(text, 50);
    EXPECT_EQ(quick_search_slice_table(g_database, QStringLiteral("wxsj"), g_repair_list_where), QStringLiteral("wxsj"));
    ASSERT_TRUE(count_to_the_end(list.get()));
    EXPECT_EQ(shown_totals(list.get()), plain_totals(QStringLiteral("where ") + scan_of(text)));
}

// A longer text's candidates of one driving key: read by their IDs alone when
// nearly every one needs its row all the same (the text in no order's number),
// through the kind's index when the numbers hold it (counted without rows) or
// when most are of another kind (left out without rows); each counts and
// shows its first page as the like scan.
TEST_F(CountingListTest, a_long_text_reads_its_candidates_rows_by_id_only_when_they_are_needed_anyway)
{
    exec(QStringLiteral("update wxsj set LXDZ = '上海市新华街' || ID, BH = 'WX2021-' || ID"));
    exec(QStringLiteral("update wxsj set BZ = '和平街九号' where ID % 10 = 0 or ID % 100 = 1"));
    ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
    set_quick_search_walk_steps(0);
    const struct {
        const char* text;
        bool by_id;
    } cases[] = {{"上海市新华街", true}, {"wx2021-", false}, {"和平街九号", false}};
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        auto list = fresh_search_for(text, 0);
        EXPECT_TRUE(g_repair_list_where.contains(QStringLiteral("a.GRAM = "))) << c.text;
        EXPECT_EQ(quick_search_slice_table(g_database, QStringLiteral("wxsj"), g_repair_list_where),
                  c.by_id ? QStringLiteral("wxsj NOT INDEXED") : QStringLiteral("wxsj"))
            << c.text;
        ASSERT_TRUE(count_to_the_end(list.get())) << c.text;
        EXPECT_EQ(shown_totals(list.get()), plain_totals(QStringLiteral("where ") + scan_of(text))) << c.text;
        EXPECT_EQ(shown_ids(list.get()), scan_ids(text).mid(0, 40)) << c.text;
    }
    set_quick_search_walk_steps(-1);
}

// An address whose every key the same orders hold as far as the race of the
// keys counts them (so that no other key is tested on the driving key's
// orders) but not further on, where orders hold three of its four keys, or
// all four apart: the like scan of the rows decides, with the index's own
// limit and with one that makes every key common, and with the rows of the
// candidates named to the system ahead of the slices.
TEST_F(CountingListTest, an_address_whose_keys_part_after_their_race_counts_as_the_like_scan)
{
    // More orders of the address than the race of the keys counts (4 096),
    // then orders holding three of its four keys, or all four apart.
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 5400) "
                        "insert into wxsj (KID, HHZT, LXDZ, BZ) select '1', '在修', case when i <= 5000 then "
                        "'上海市新华街' || i else case i % 4 when 0 then '海市新华街' when 1 then '上海市新华' "
                        "when 2 then '上海市新' end end, case when i > 5000 and i % 4 = 2 then '市新华街' "
                        "when i > 5000 and i % 4 = 3 then '在上海市新华街' end from n"));
    ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
    const QString text = QStringLiteral("上海市新华街");
    const QStringList all = scan_ids(text);
    ASSERT_GT(all.size(), 5000);
    set_quick_search_walk_steps(0);
    for (const bool hinted : {false, true})
        for (const qint64 common_rows : {qint64(0), qint64(50)}) {
            SlicedCount::set_rows_hinted_always(hinted);
            auto list = fresh_search_for(text, common_rows);
            ASSERT_TRUE(count_to_the_end(list.get())) << common_rows;
            SlicedCount::set_rows_hinted_always(false);
            EXPECT_TRUE(g_repair_list_where.contains(QStringLiteral("wxsj_cx"))) << common_rows;
            EXPECT_EQ(shown_totals(list.get()), plain_totals(QStringLiteral("where ") + scan_of(text)))
                << common_rows << " " << hinted;
            EXPECT_EQ(shown_ids(list.get()), all.mid(0, 40)) << common_rows << " " << hinted;
        }
    set_quick_search_walk_steps(-1);
    // A window closed while its count goes on, the rows hinted, stops both.
    SlicedCount::set_rows_hinted_always(true);
    auto list = fresh_search_for(text, 0);
    SlicedCount::set_rows_hinted_always(false);
    EXPECT_TRUE(counting(list.get()));
    list.reset();
}

// Orders another program wrote at the largest ID there is, at 2^53 + 1 (which
// a double cannot hold) and at -2^53 - 1: the whole list, a common text, a
// rare one and the far orders' own count and page, to the last page, as the
// plain scan of every order finds them.
TEST_F(CountingListTest, orders_at_ids_a_double_cannot_hold_count_and_page_as_the_plain_scan)
{
    exec(QStringLiteral("insert into wxsj (ID, KID, KHXM, HHZT, JCF, HJJE) values (9223372036854775807, '1', '王远', "
                        "'在修', 1, 1), (9007199254740993, '1', '王远', '在修', 2, 2), (-9007199254740993, '1', '王远', "
                        "'在修', 4, 4)"));
    ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
    // Slices sized to their time: a set width would step through 2^64 IDs.
    SlicedCount::set_slice_width(0);
    for (const char* text : {"", "王", "王远", "远"}) {
        SCOPED_TRACE(text);
        auto list = fresh_search_for(QString::fromUtf8(text), 0);
        ASSERT_TRUE(count_to_the_end(list.get()));
        EXPECT_EQ(shown_totals(list.get()), plain_totals());
        RecordSet rs;
        ASSERT_TRUE(rs.open(QStringLiteral("select ID from wxsj ") + g_repair_list_where));
        QStringList all;
        while (rs.next())
            all << QString::number(rs.integer(0));
        rs.close();
        ASSERT_TRUE(all.contains(QStringLiteral("9223372036854775807")));
        ASSERT_TRUE(all.contains(QStringLiteral("-9007199254740993")));
        EXPECT_EQ(shown_ids(list.get()), all.mid(0, 40));
        for (int offset = 40; offset < all.size(); offset += 40) {
            list->next_page();
            ASSERT_EQ(shown_ids(list.get()), all.mid(offset, 40)) << offset;
        }
    }
}

// Slices sized to their time, each given up as soon as it may be (rows read
// from the disk, a machine busy elsewhere): every one is read again narrower
// in a later turn, down to the narrowest, which is read whole; the count of
// the whole list, of a text's listed candidates and of candidates tested
// order by order still ends with the plain count, sums and first page.
TEST_F(CountingListTest, slices_given_up_for_their_time_are_read_again_narrower_and_count_the_same)
{
    ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
    SlicedCount::set_slice_width(0);
    SlicedCount::set_slice_cut_ms(0);
    const struct {
        const char* text;
        qint64 common_rows;
    } cases[] = {{"", 0}, {"王1", 0}, {"王12", 0}, {"王", 50}};
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        auto list = fresh_search_for(text, c.common_rows);
        ASSERT_TRUE(count_to_the_end(list.get())) << c.text;
        EXPECT_EQ(shown_totals(list.get()), plain_totals()) << c.text;
        if (!text.isEmpty())
            EXPECT_EQ(shown_ids(list.get()), scan_ids(text).mid(0, 40)) << c.text;
    }
}

// A slice read between events has a turn of the event loop to itself: not a
// turn a widget painted in (the page just filled, the count's texts, a
// scroll), which would hold the window for both, nor another slice's. Here a
// widget paints every third turn; the count still ends with the plain count.
TEST_F(CountingListTest, a_slice_takes_a_turn_without_a_paint_or_another_slice)
{
    // The turns by the dispatcher's signals, the paints by a filter, the
    // slices by the statement trace (a slice's statement takes its bounds).
    struct Turns : QObject {
        int turn = 0;
        int painted = -1;
        int sliced = -1;
        int slices = 0;
        int paints = 0;
        int shared = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                shared += sliced == turn ? 1 : 0;
                paints += painted == turn ? 0 : 1;
                painted = turn;
            }
            return false;
        }
    } turns;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const auto next_turn = [&turns] { ++turns.turn; };
    const QMetaObject::Connection blocking = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, next_turn);
    const QMetaObject::Connection awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, next_turn);
    QCoreApplication::instance()->installEventFilter(&turns);
    sqlite3_trace_v2(
        g_database.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void*, void* sql) {
            auto* t = static_cast<Turns*>(context);
            if (std::strstr(static_cast<const char*>(sql), "?2")) {
                t->shared += t->painted == t->turn || t->sliced == t->turn ? 1 : 0;
                t->sliced = t->turn;
                ++t->slices;
            }
            return 0;
        },
        &turns);
    const auto untrace = qScopeGuard([&] {
        sqlite3_trace_v2(g_database.handle(), 0, nullptr, nullptr);
        QCoreApplication::instance()->removeEventFilter(&turns);
        QObject::disconnect(blocking);
        QObject::disconnect(awake);
    });

    auto list = open_list();
    for (QCheckBox* box : list->state_boxes())
        box->setChecked(false);
    list->show();
    // Shown and painted before the search, so no paint of the showing is counted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get(), 30000));
    QCoreApplication::sendPostedEvents();
    list->findChild<QLineEdit*>(QStringLiteral("编辑框1"))->setText(QStringLiteral("王"));
    list->search_repair_orders();
    // The page's own slices, read in the search's turn, are not between events.
    turns.shared = 0;
    turns.slices = 0;
    // Turn by turn until the count ends, however slow the machine.
    const QDeadlineTimer deadline(60000);
    for (int n = 0; counting(list.get()) && !deadline.hasExpired(); ++n) {
        if (n % 3 == 0)
            list->grid()->viewport()->update();
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(counting(list.get()));
    EXPECT_GT(turns.slices, 20);
    EXPECT_GT(turns.paints, 5);
    EXPECT_EQ(turns.shared, 0);
    EXPECT_EQ(shown_totals(list.get()), plain_totals());
}

TEST_F(CountingListTest, an_export_of_a_page_still_waiting_for_its_rows_holds_them)
{
    QStringList all;
    auto list = waiting_search(all);
    ASSERT_LT(shown_ids(list.get()).size(), 40);
    const QString path = home_path(QStringLiteral("维修单.xls"));
    prompts->accept(path);
    list->export_repair_list();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("导出成功"));
    EXPECT_EQ(shown_ids(list.get()), all.mid(0, 40));
    XlsReader reader;
    XlsRows rows;
    ASSERT_TRUE(reader.open(path) && reader.read_sheet(0, rows));
    EXPECT_EQ(rows.size(), 41u);  // the heading and the page's rows
}

// Orders changed while a page is read in pieces (one the page had read,
// one it had not, a new one): the page begins again and shows the plain
// scan's rows of the database as it is then, with its count.
TEST_F(CountingListTest, a_change_between_a_pages_pieces_reads_it_again)
{
    ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
    SlicedCount::set_page_cut_ms(0);
    const auto uncut = qScopeGuard([] { SlicedCount::set_page_cut_ms(-1); });
    const QString text = QStringLiteral("王1");
    const QStringList before = scan_ids(text);
    auto list = fresh_search_for(text, 0);
    ASSERT_TRUE(shown_ids(list.get()).isEmpty());
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown_ids(list.get()).isEmpty());
    exec(QStringLiteral("update wxsj set KHXM = '李' where ID = ") + before[1]);
    exec(QStringLiteral("update wxsj set KHXM = '王1' where ID = 7"));
    add_order({{"KHXM", "王1新"}});
    const QStringList after = scan_ids(text);
    ASSERT_NE(after.mid(0, 40), before.mid(0, 40));
    ASSERT_TRUE(count_to_the_end(list.get()));
    EXPECT_EQ(shown_ids(list.get()), after.mid(0, 40));
    EXPECT_EQ(shown_totals(list.get()), plain_totals(QStringLiteral("where ") + scan_of(text)));
}

// A page whose rows the count has not read within the page's time shows the
// rows found so far, its next page closed while it waits, more rows as the
// count between events finds them (each time the final page's first rows,
// added after those shown, the current row left where it was), and is whole
// as soon as the count has reached them all: the search holds the window for
// the count's first slice, not for every slice up to the page's last row.
TEST_F(CountingListTest, a_page_shows_its_rows_as_they_are_counted_and_fills_when_all_are)
{
    QStringList all;
    auto list = waiting_search(all);
    ASSERT_TRUE(counting(list.get()));
    EXPECT_LT(shown_ids(list.get()).size(), 40);
    EXPECT_FALSE(child<QPushButton>(list.get(), QStringLiteral("超级按钮_下页"))->isEnabled());
    // Turn by turn (the count must still be under way when the page fills),
    // however slow the machine; each showing given no time of its own to
    // read the count's slices, as on a busy machine.
    SlicedCount::set_page_read_ms(0);
    QList<qsizetype> grown;
    bool current = false;
    for (const QDeadlineTimer deadline(60000); shown_ids(list.get()).size() < 40 && !deadline.hasExpired();) {
        QCoreApplication::processEvents();
        const QStringList shown = shown_ids(list.get());
        ASSERT_EQ(shown, all.mid(0, shown.size()));
        if (grown.isEmpty() || grown.back() != shown.size())
            grown << shown.size();
        if (!shown.isEmpty() && !current) {
            list->grid()->setCurrentCell(1, 2);
            current = true;
        }
        ASSERT_EQ(list->grid()->currentRow(), current ? 1 : list->grid()->currentRow());
        if (shown.size() < 40)
            ASSERT_TRUE(counting(list.get()));
    }
    SlicedCount::set_page_read_ms(kWholePage);
    EXPECT_TRUE(std::is_sorted(grown.begin(), grown.end()));
    EXPECT_TRUE(std::any_of(grown.begin(), grown.end(), [](qsizetype n) { return n > 0 && n < 40; }));
    EXPECT_EQ(list->grid()->currentRow(), 1);
    EXPECT_EQ(shown_ids(list.get()), all.mid(0, 40));
    EXPECT_TRUE(counting(list.get()));
    EXPECT_TRUE(child<QPushButton>(list.get(), QStringLiteral("超级按钮_下页"))->isEnabled());

    // 下页 while counting waits the same way, then shows the plain scan's
    // second page; the count ends with the scan's total.
    SlicedCount::set_page_read_ms(0);
    list->next_page();
    SlicedCount::set_page_read_ms(kWholePage);
    ASSERT_TRUE(count_to_the_end(list.get()));
    EXPECT_EQ(shown_ids(list.get()), all.mid(40, 40));
    EXPECT_TRUE(list->status_part(0)->text().startsWith(QStringLiteral("共计：%1条   第2页").arg(all.size())))
        << list->status_part(0)->text().toStdString();
}

// A search the index cannot serve (it is being filled, as after an upgrade)
// reads its page within its count's slices as the index's searches do: the
// page shows empty while the count reaches its rows between events, then the
// plain scan's rows; 下页 reads within the count's kept slices; the count
// ends with the scan's.
TEST_F(CountingListTest, a_search_before_the_index_is_whole_reads_its_page_within_its_counts_slices)
{
    exec(QStringLiteral("insert into wxsj_cx_tc (ID) values (0)"));
    ASSERT_FALSE(quick_search_index_ready(g_database));
    const QString text = QStringLiteral("王1");
    const QStringList all = scan_ids(text);
    ASSERT_GT(all.size(), 80);
    SlicedCount::set_page_read_ms(0);
    auto list = search_for(text);
    SlicedCount::set_page_read_ms(kWholePage);
    EXPECT_TRUE(quick_search_in_range(g_repair_list_where) == g_repair_list_where);
    ASSERT_TRUE(counting(list.get()));
    EXPECT_EQ(shown_ids(list.get()), all.mid(0, shown_ids(list.get()).size()));
    for (const QDeadlineTimer deadline(60000); shown_ids(list.get()).size() < 40 && !deadline.hasExpired();)
        QCoreApplication::processEvents();
    EXPECT_EQ(shown_ids(list.get()), all.mid(0, 40));
    EXPECT_TRUE(counting(list.get()));
    ASSERT_TRUE(count_to_the_end(list.get()));
    EXPECT_EQ(shown_totals(list.get()), plain_totals());
    EXPECT_EQ(shown_totals(list.get()).first(), QStringLiteral("共计：%1条").arg(all.size()));
    list->next_page();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown_ids(list.get()).size() == 40; }, 60000));
    EXPECT_EQ(shown_ids(list.get()), all.mid(40, 40));
}

// A two-character search is made while no order holds a key its text starts
// that another character follows; an order saved afterwards (the index
// brought up to date) comes to hold such a key, and a new one is saved with
// another. The count, the sums and every page of the kept search, its keys
// listed or its orders tested against them, are the plain scan's.
TEST_F(CountingListTest, a_short_search_counts_and_pages_orders_saved_later_with_keys_new_to_it)
{
    ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
    const QString text = QStringLiteral("王1");
    const struct {
        qint64 common_rows;
        const char* changed;  // the name an order of "李" comes to have
        const char* added;  // the name of a new order
    } cases[] = {{0, "王1号", "老王1"}, {50, "王1室", "王1甲"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.common_rows);
        auto list = fresh_search_for(text, c.common_rows);
        EXPECT_EQ(g_repair_list_where.contains(QStringLiteral("quick_search_keys(")), c.common_rows > 0);
        // An order of the second page.
        RecordSet second;
        ASSERT_TRUE(second.open(QStringLiteral("select min(ID) from wxsj where KID = '1' and KHXM like '李%' and ID > ?"),
                                {scan_ids(text).at(50)})
                    && second.next());
        const QString changed = second.text(0);
        exec(QStringLiteral("update wxsj set KHXM = ? where ID = ?"), {QString::fromUtf8(c.changed), changed});
        exec(QStringLiteral("insert into wxsj (KID, KHXM, JCF, HJJE) values ('1', ?, 5, 5)"), {QString::fromUtf8(c.added)});
        ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
        const QStringList all = scan_ids(text);
        ASSERT_TRUE(all.mid(40, 40).contains(changed));
        ASSERT_TRUE(count_to_the_end(list.get()));
        EXPECT_EQ(shown_totals(list.get()), plain_totals(QStringLiteral("where ") + scan_of(text)));
        // (The first page showed as the search was made, before the saves.)
        for (int offset = 40; offset < all.size(); offset += 40) {
            list->next_page();
            ASSERT_TRUE(count_to_the_end(list.get()));
            ASSERT_EQ(shown_ids(list.get()), all.mid(offset, 40)) << offset;
        }
        EXPECT_TRUE(list->status_part(0)->text().startsWith(QStringLiteral("共计：%1条").arg(all.size())))
            << list->status_part(0)->text().toStdString();
    }
}

// While the index is being filled, a search reads the orders up to the
// highest filled through the index and those past it by the scan, the bound
// taken as it begins: its count and every page (read in pieces over several
// turns, one of them across the bound) are the plain scan's, through a save on
// each side of the bound and the filling moving on between pages.
TEST_F(CountingListTest, a_search_while_the_index_fills_counts_and_pages_through_its_filled_part_as_the_scan)
{
    ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
    for (const QString& sql : quick_search_fill_later_sql())
        exec(sql);
    while (quick_search_filled_through(g_database).value_or(0) < 1500)
        ASSERT_FALSE(fill_quick_search_slice(g_database, 256).failed) << g_database.last_error().toStdString();
    const qint64 filled = *quick_search_filled_through(g_database);
    ASSERT_FALSE(quick_search_index_ready(g_database));
    SlicedCount::set_page_cut_ms(0);
    const auto uncut = qScopeGuard([] { SlicedCount::set_page_cut_ms(-1); });
    const QString text = QStringLiteral("王1");
    QStringList all = scan_ids(text);
    const auto below = std::count_if(all.begin(), all.end(), [&](const QString& id) { return id.toLongLong() <= filled; });
    ASSERT_GT(below, 80);
    ASSERT_GT(all.size() - below, 80);

    auto list = fresh_search_for(text, 0);
    EXPECT_TRUE(g_repair_list_where.contains(QStringLiteral("((ID <= %1 and ").arg(filled)));
    ASSERT_TRUE(count_to_the_end(list.get()));
    EXPECT_EQ(shown_ids(list.get()), all.mid(0, 40));
    EXPECT_EQ(shown_totals(list.get()), plain_totals(QStringLiteral("where ") + scan_of(text)));
    for (int page = 1; page * 40 < all.size(); ++page) {
        SCOPED_TRACE(page);
        if (page == 3) {
            // An order below the bound comes to hold the text (saved: the
            // index brought up to date; a name with a key no order held when
            // the search was made), the last one above no longer does, and
            // the filling moves on.
            RecordSet first;
            ASSERT_TRUE(first.open(QStringLiteral("select min(ID) from wxsj where KID = '1' and KHXM like '李%'")) && first.next());
            const QString gained = first.text(0);
            ASSERT_LE(gained.toLongLong(), filled);
            exec(QStringLiteral("update wxsj set KHXM = '王1号' where ID = ?"), {gained});
            ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
            exec(QStringLiteral("update wxsj set KHXM = '李' where ID = ?"), {all.last()});
            ASSERT_FALSE(fill_quick_search_slice(g_database, 256).failed) << g_database.last_error().toStdString();
            ASSERT_GT(*quick_search_filled_through(g_database), filled);
            all = scan_ids(text);
            ASSERT_TRUE(all.contains(gained));
        }
        list->next_page();
        ASSERT_TRUE(count_to_the_end(list.get()));
        EXPECT_EQ(shown_ids(list.get()), all.mid(page * 40, 40));
        EXPECT_TRUE(list->status_part(0)->text().startsWith(
            QStringLiteral("共计：%1条   第%2页").arg(all.size()).arg(page + 1)))
            << list->status_part(0)->text().toStdString();
    }
}

// A page read within its count's range is read in pieces, as many as its
// turn has time for (here one a turn): it shows empty, its total not final,
// and is read on in later turns until it is whole, then shows exactly the
// plain scan's rows; so do 下页 and a repeated search (its count kept), on
// the index's road and on the plain road (the index being filled). An export
// while the page waits reads it whole at once.
TEST_F(CountingListTest, a_page_is_read_in_pieces_over_several_turns_as_the_plain_scan)
{
    ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
    SlicedCount::set_page_cut_ms(0);
    const auto uncut = qScopeGuard([] { SlicedCount::set_page_cut_ms(-1); });
    const struct {
        const char* text;
        qint64 common_rows;
        bool filling;
    } cases[] = {{"王1", 0, false}, {"李12", 0, false}, {"王", 50, false}, {"王1", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.filling ? " (filling)" : ""));
        if (c.filling)
            exec(QStringLiteral("insert into wxsj_cx_tc (ID) values (0)"));
        const auto filled = qScopeGuard([] { exec(QStringLiteral("delete from wxsj_cx_tc")); });
        ASSERT_EQ(quick_search_index_ready(g_database), !c.filling);
        const QString text = QString::fromUtf8(c.text);
        const QStringList all = scan_ids(text);
        ASSERT_GT(all.size(), 40);
        const qint64 pieces = SlicedCount::page_pieces_read();
        auto list = fresh_search_for(text, c.common_rows);
        EXPECT_TRUE(shown_ids(list.get()).isEmpty());
        EXPECT_TRUE(counting(list.get()));
        ASSERT_TRUE(count_to_the_end(list.get()));
        EXPECT_EQ(shown_ids(list.get()), all.mid(0, 40));
        EXPECT_GT(SlicedCount::page_pieces_read() - pieces, 2);
        EXPECT_EQ(shown_totals(list.get()), plain_totals(QStringLiteral("where ") + scan_of(text)));

        list->next_page();
        EXPECT_TRUE(shown_ids(list.get()).isEmpty());
        EXPECT_TRUE(counting(list.get()));
        ASSERT_TRUE(count_to_the_end(list.get()));
        EXPECT_EQ(shown_ids(list.get()), all.mid(40, 40));
        EXPECT_TRUE(list->status_part(0)->text().startsWith(QStringLiteral("共计：%1条   第2页").arg(all.size())))
            << list->status_part(0)->text().toStdString();

        // Searched again, its count kept: the same road.
        list->search_repair_orders();
        EXPECT_TRUE(shown_ids(list.get()).isEmpty());
        ASSERT_TRUE(count_to_the_end(list.get()));
        EXPECT_EQ(shown_ids(list.get()), all.mid(0, 40));
        EXPECT_TRUE(list->status_part(0)->text().startsWith(QStringLiteral("共计：%1条   第1页").arg(all.size())))
            << list->status_part(0)->text().toStdString();
    }

    const QString text = QStringLiteral("王1");
    auto list = fresh_search_for(text, 0);
    ASSERT_TRUE(shown_ids(list.get()).isEmpty());
    prompts->accept(home_path(QStringLiteral("维修单.xls")));
    list->export_repair_list();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("导出成功"));
    EXPECT_EQ(shown_ids(list.get()), scan_ids(text).mid(0, 40));
}

// Newest first (排序(倒序)) a search counts from the largest ID down and
// reads its page within the count's slices, in pieces over several turns as
// oldest first does: on the index's road, for a text tested order by order,
// and on the plain road (the index being filled); 下页 and 上页 show the plain
// scan's pages in that order, before the count is final and after. The count
// final, the list turned round reads its pages (either way) through the
// slices the count kept, from their other end.
TEST_F(CountingListTest, newest_first_counts_and_pages_within_its_slices_as_the_plain_scan)
{
    ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
    SlicedCount::set_page_cut_ms(0);
    const auto uncut = qScopeGuard([] { SlicedCount::set_page_cut_ms(-1); });
    const struct {
        const char* text;
        qint64 common_rows;
        bool filling;
    } cases[] = {{"王1", 0, false}, {"王", 50, false}, {"王1", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.filling ? " (filling)" : ""));
        if (c.filling)
            exec(QStringLiteral("insert into wxsj_cx_tc (ID) values (0)"));
        const auto filled = qScopeGuard([] { exec(QStringLiteral("delete from wxsj_cx_tc")); });
        const QString text = QString::fromUtf8(c.text);
        QStringList oldest = scan_ids(text);
        QStringList newest = oldest;
        std::reverse(newest.begin(), newest.end());
        ASSERT_GT(newest.size(), 120);
        // The window takes its order from the settings as it opens.
        write_ini(g_config_path, QStringLiteral("其它"), QStringLiteral("排序(倒序)"), QStringLiteral("真"));
        const qint64 pieces = SlicedCount::page_pieces_read();
        auto list = fresh_search_for(text, c.common_rows);
        ASSERT_EQ(g_repair_list_order, QString::fromLatin1(kRepairOrderDescending));
        // Not read in the search's turn: in pieces, as the count finds its rows.
        EXPECT_TRUE(shown_ids(list.get()).isEmpty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown_ids(list.get()).size() == 40; }, 60000));
        EXPECT_EQ(shown_ids(list.get()), newest.mid(0, 40));
        EXPECT_GT(SlicedCount::page_pieces_read() - pieces, 2);
        // 下页 while the count may still go on, and back.
        for (const int offset : {40, 80}) {
            list->next_page();
            ASSERT_TRUE(QTest::qWaitFor([&] { return shown_ids(list.get()).size() == 40; }, 60000)) << offset;
            EXPECT_EQ(shown_ids(list.get()), newest.mid(offset, 40)) << offset;
        }
        list->previous_page();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown_ids(list.get()).size() == 40; }, 60000));
        EXPECT_EQ(shown_ids(list.get()), newest.mid(40, 40));
        ASSERT_TRUE(count_to_the_end(list.get()));
        EXPECT_EQ(shown_totals(list.get()), plain_totals(QStringLiteral("where ") + scan_of(text)));

        // Turned round, final: its pages through the kept slices, in pieces.
        for (const char* order : {kRepairOrderAscending, kRepairOrderDescending}) {
            SCOPED_TRACE(order);
            g_repair_list_order = QString::fromLatin1(order);
            const QStringList& all = g_repair_list_order == QLatin1String(kRepairOrderAscending) ? oldest : newest;
            for (int offset = 0; offset < std::min<qsizetype>(all.size(), 160); offset += 40) {
                const qint64 before = SlicedCount::page_pieces_read();
                if (offset > 0)
                    list->next_page();
                else
                    list->search_repair_orders();
                const qsizetype rows = std::min<qsizetype>(40, all.size() - offset);
                ASSERT_TRUE(QTest::qWaitFor([&] { return shown_ids(list.get()).size() == rows && !counting(list.get()); },
                                            60000))
                    << offset;
                ASSERT_EQ(shown_ids(list.get()), all.mid(offset, 40)) << offset;
                EXPECT_GT(SlicedCount::page_pieces_read(), before) << offset;
            }
            EXPECT_TRUE(list->status_part(0)->text().startsWith(QStringLiteral("共计：%1条").arg(all.size())))
                << list->status_part(0)->text().toStdString();
        }
        g_repair_list_order = QString::fromLatin1(kRepairOrderAscending);
    }
}

// A search of few orders spread over the whole list (a serial number) reads
// its page by the IDs its count noted as its slices found them, oldest and
// newest first: no piece of the list is read again, and the page and the
// totals are the plain scan's.
TEST_F(CountingListTest, a_page_of_few_orders_is_read_by_the_ids_its_count_noted)
{
    SlicedCount::set_page_cut_ms(-1);
    exec(QStringLiteral("update wxsj set JH1 = 'SN' || ID where ID % 97 = 5"));
    ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
    const QString text = QStringLiteral("SN");
    const QStringList oldest = scan_ids(text);
    ASSERT_GT(oldest.size(), 20);
    ASSERT_LT(oldest.size(), 40);
    for (const bool newest_first : {false, true}) {
        SCOPED_TRACE(newest_first ? "newest first" : "oldest first");
        write_ini(g_config_path, QStringLiteral("其它"), QStringLiteral("排序(倒序)"),
                  newest_first ? QStringLiteral("真") : QStringLiteral("假"));
        QStringList all = oldest;
        if (newest_first)
            std::reverse(all.begin(), all.end());
        const qint64 pieces = SlicedCount::page_pieces_read();
        auto list = fresh_search_for(text, 0);
        ASSERT_TRUE(count_to_the_end(list.get()));
        EXPECT_EQ(shown_ids(list.get()), all);
        EXPECT_EQ(shown_totals(list.get()), plain_totals(QStringLiteral("where ") + scan_of(text)));
        EXPECT_EQ(SlicedCount::page_pieces_read(), pieces);
    }
    write_ini(g_config_path, QStringLiteral("其它"), QStringLiteral("排序(倒序)"), QStringLiteral("假"));
}

// A count the connection keeps whose slices are not kept with it (searched
// again after many others, or counted by another road) reads its page in
// pieces within its slices, read again from the page's end on, never in one
// statement in the search's turn: its total stays the one kept, and the
// page is the plain scan's, oldest and newest first.
TEST_F(CountingListTest, a_kept_count_without_its_slices_reads_its_page_within_a_turns_time)
{
    ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
    SlicedCount::set_page_cut_ms(0);
    const auto uncut = qScopeGuard([] { SlicedCount::set_page_cut_ms(-1); });
    const QString text = QStringLiteral("王1");
    QStringList oldest = scan_ids(text);
    ASSERT_GT(oldest.size(), 80);

    // Searched again after nine others, each counted to its end.
    auto list = fresh_search_for(text, 0);
    ASSERT_TRUE(count_to_the_end(list.get()));
    auto* box = list->findChild<QLineEdit*>(QStringLiteral("编辑框1"));
    for (int i = 0; i < 9; ++i) {
        box->setText(QStringLiteral("李%1").arg(i + 1));
        list->search_repair_orders();
        ASSERT_TRUE(count_to_the_end(list.get())) << i;
    }
    box->setText(text);
    qint64 pieces = SlicedCount::page_pieces_read();
    list->search_repair_orders();
    EXPECT_TRUE(shown_ids(list.get()).isEmpty());
    ASSERT_TRUE(count_to_the_end(list.get()));
    EXPECT_EQ(shown_ids(list.get()), oldest.mid(0, 40));
    EXPECT_GT(SlicedCount::page_pieces_read() - pieces, 0);

    // Counted by another road, the database changed since the slices were
    // read: the connection keeps the count alone (no sums beside it).
    list.reset();
    write_ini(g_config_path, QStringLiteral("其它"), QStringLiteral("显示金额总计"), QStringLiteral("假"));
    list = search_for(text);
    box = list->findChild<QLineEdit*>(QStringLiteral("编辑框1"));
    ASSERT_TRUE(g_database.execute(QStringLiteral("create temp table elsewhere (x)")));
    for (const char* order : {kRepairOrderAscending, kRepairOrderDescending}) {
        SCOPED_TRACE(order);
        g_repair_list_order = QString::fromLatin1(order);
        QStringList all = oldest;
        if (g_repair_list_order == QLatin1String(kRepairOrderDescending))
            std::reverse(all.begin(), all.end());
        list->search_repair_orders();
        ASSERT_TRUE(count_to_the_end(list.get()));
        const QString counted = count_statement(QStringLiteral("wxsj"), condition_without_order(g_repair_list_where));
        ASSERT_TRUE(g_database.execute(QStringLiteral("insert into elsewhere values (1)")));
        g_database.remember_count(counted, all.size());
        pieces = SlicedCount::page_pieces_read();
        list->search_repair_orders();
        EXPECT_TRUE(shown_ids(list.get()).isEmpty());
        // The total shown is the one kept while the slices are read again.
        EXPECT_TRUE(list->status_part(0)->text().startsWith(QStringLiteral("共计：%1").arg(all.size())))
            << list->status_part(0)->text().toStdString();
        ASSERT_TRUE(count_to_the_end(list.get()));
        EXPECT_EQ(shown_ids(list.get()), all.mid(0, 40));
        EXPECT_GT(SlicedCount::page_pieces_read() - pieces, 0);
        EXPECT_EQ(shown_totals(list.get()).first(), plain_totals(QStringLiteral("where ") + scan_of(text)).first());
        list->next_page();
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown_ids(list.get()).size() == 40 && !counting(list.get()); }, 60000));
        EXPECT_EQ(shown_ids(list.get()), all.mid(40, 40));
        qint64 kept = 0;
        EXPECT_TRUE(g_database.cached_count(counted, kept));
        EXPECT_EQ(kept, all.size());
    }
    g_repair_list_order = QString::fromLatin1(kRepairOrderAscending);
}

namespace {

// A shop whose serial numbers (JH1) the quick-search index holds: "SN" and a
// number in every order, a rare one in two orders (and in the note, BZ, of a
// few others, which the serial's term does not find), "AB77" in sixty.
class AdvancedSearchTest : public CountingListTest {
protected:
    void SetUp() override
    {
        CountingListTest::SetUp();
        exec(QStringLiteral("update wxsj set JH1 = 'SN' || (ID * 7 % 1000), BZ = case when ID % 500 = 7 then "
                            "'SN5555' end"));
        exec(QStringLiteral("update wxsj set JH1 = 'SN5555-' || ID where ID in (1234, 2468)"));
        exec(QStringLiteral("update wxsj set JH1 = JH1 || 'AB77' where ID % 50 = 1"));
        ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString();
    }
    void TearDown() override
    {
        g_repair_list_order = QString::fromLatin1(kRepairOrderAscending);
        CountingListTest::TearDown();
    }
    // 高级搜索 with the fields given (object name, text), its count afresh.
    std::unique_ptr<RepairManagementWindow> advanced_search(const std::vector<std::pair<QString, QString>>& fields)
    {
        g_database.forget_counts();
        auto list = open_list();
        for (QCheckBox* box : list->state_boxes())
            box->setChecked(false);
        if (list->findChild<QWidget*>(QStringLiteral("外形框2"))->height() == 0)
            list->toggle_advanced_search();
        for (const auto& [name, text] : fields)
            list->findChild<QLineEdit*>(name)->setText(text);
        list->search_repair_orders();
        return list;
    }
    // The orders of kind 1 whose serial holds the text, in the list's order.
    static QStringList serial_ids(const QString& text, bool newest_first)
    {
        RecordSet rs;
        QStringList ids;
        if (rs.open(QStringLiteral("select ID from wxsj where JH1 like ") + like_contains(text)
                    + QStringLiteral(" and KID = '1' order by ID") + (newest_first ? " desc" : "")))
            while (rs.next())
                ids << rs.text(0);
        return ids;
    }
};

// Counts the like tests of one pattern the connection makes, the others
// answered as ever: one for each row a count or a page reads the serial of.
class LikeTestsCounted {
public:
    explicit LikeTestsCounted(const QString& text)
        : pattern_(to_gbk(QLatin1Char('%') + text + QLatin1Char('%')))
    {
        sqlite3_create_function(g_database.handle(), "like", 3, SQLITE_UTF8, this, &LikeTestsCounted::like, nullptr,
                                nullptr);
    }
    ~LikeTestsCounted() { register_gbk_like(g_database.handle()); }
    qint64 tests() const { return tests_; }

private:
    static void like(sqlite3_context* ctx, int, sqlite3_value** argv)
    {
        auto* self = static_cast<LikeTestsCounted*>(sqlite3_user_data(ctx));
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
            return;
        const auto bytes = [](sqlite3_value* v) {
            return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        };
        const QByteArray pattern = bytes(argv[0]);
        self->tests_ += pattern == self->pattern_;
        const QByteArray escape = bytes(argv[2]);
        sqlite3_result_int(ctx, gbk_like_match(pattern, bytes(argv[1]), escape.isEmpty() ? -1 : escape[0]));
    }
    QByteArray pattern_;
    qint64 tests_ = 0;
};

} // namespace

// 高级搜索 机号, oldest first and newest first, for a rare serial, one of
// sixty orders, a common one, and texts too short for the index (a digit
// in every serial several times over): with the index up to date, with
// orders saved since (noted, one gaining the rare serial, a new one holding
// it), and while it is filled (half the orders). Each count, its sums and
// its first two pages are those of the plain scan of the serials.
TEST_F(AdvancedSearchTest, a_serial_counts_and_pages_as_the_plain_scan_however_the_index_stands)
{
    const char* const texts[] = {"SN5555", "AB77", "SN1", "SN", "5"};
    for (const char* state : {"up to date", "noted", "half filled"}) {
        if (QLatin1String(state) == QLatin1String("noted")) {
            exec(QStringLiteral("update wxsj set JH1 = 'x-SN5555' where ID = 101"));
            exec(QStringLiteral("insert into wxsj (KID, HHZT, JH1, JCF, HJJE) values ('1', '在修', 'SN5555AB77', 3, 3)"));
            ASSERT_EQ(count(QStringLiteral("select count(*) from wxsj_cx_dd")), 2);
        } else if (QLatin1String(state) == QLatin1String("half filled")) {
            for (const QString& sql : quick_search_fill_later_sql())
                exec(sql);
            while (quick_search_filled_through(g_database).value_or(0) < 1500)
                ASSERT_FALSE(fill_quick_search_slice(g_database, 256).failed) << g_database.last_error().toStdString();
            ASSERT_FALSE(quick_search_index_ready(g_database));
        }
        for (const bool newest_first : {false, true}) {
            write_ini(g_config_path, QStringLiteral("其它"), QStringLiteral("排序(倒序)"),
                      newest_first ? QStringLiteral("真") : QString());
            for (const char* text : texts) {
                SCOPED_TRACE(std::string(state) + ", " + text + (newest_first ? ", newest first" : ""));
                const QStringList all = serial_ids(QString::fromUtf8(text), newest_first);
                ASSERT_FALSE(all.isEmpty());
                auto list = advanced_search({{QStringLiteral("机号编辑框"), QString::fromUtf8(text)}});
                if (QLatin1String(text) == QLatin1String("SN5555"))
                    EXPECT_TRUE(g_repair_list_where.contains(QStringLiteral("wxsj_cx")));
                ASSERT_TRUE(count_to_the_end(list.get()));
                EXPECT_EQ(shown_totals(list.get()),
                          plain_totals(QStringLiteral("where JH1 like ") + like_contains(QString::fromUtf8(text))
                                       + QStringLiteral(" and KID = '1'")));
                EXPECT_EQ(shown_ids(list.get()), all.mid(0, 40));
                if (all.size() > 40) {
                    list->next_page();
                    ASSERT_TRUE(count_to_the_end(list.get()));
                    EXPECT_EQ(shown_ids(list.get()), all.mid(40, 40));
                }
            }
        }
    }
}

// A rare serial with a common name (a third of the orders): the count and
// the page read the rows of the serial's candidates alone (the orders whose
// texts hold it), not those of every order nor of the name's candidates; the
// follow-up list's search of the serial reads them alone too.
TEST_F(AdvancedSearchTest, a_rare_serials_count_reads_only_its_candidates_rows)
{
    const QString text = QStringLiteral("SN5555");
    const qint64 candidates = count(QStringLiteral("select count(*) from wxsj where ")
                                    + any_column_contains(quick_search_columns(), text));
    ASSERT_LT(candidates, 20);
    qint64 read = 0;
    {
        LikeTestsCounted tests(text);
        auto list = advanced_search({{QStringLiteral("客户名称编辑框"), QStringLiteral("王")},
                                     {QStringLiteral("机号编辑框"), text}});
        ASSERT_TRUE(count_to_the_end(list.get()));
        EXPECT_EQ(shown_totals(list.get()).first(), QStringLiteral("共计：%1条").arg(count(
            QStringLiteral("select count(*) from wxsj where KID = '1' and KHXM like '%王%' and JH1 like '%SN5555%'"))));
        read = tests.tests();
    }
    EXPECT_GT(read, 0);
    EXPECT_LE(read, 2 * candidates);

    FollowupSearch f;
    f.serial = text;
    f.results = {QStringLiteral("未回访")};
    const QString condition = followup_search_condition(f);
    EXPECT_TRUE(condition.contains(QStringLiteral("wxsj_cx")));
    LikeTestsCounted tests(text);
    SlicedCount counter(g_database);
    ASSERT_TRUE(counter.start(QStringLiteral("wxsj"), QStringLiteral("where ") + condition));
    ASSERT_TRUE(counter.read_to_end());
    EXPECT_EQ(counter.count(), count(QStringLiteral("select count(*) from wxsj where KID = '1' and JH1 like "
                                                    "'%SN5555%' and coalesce(HHZT, '') <> '取消'")));
    EXPECT_LE(tests.tests(), 2 * candidates);
}
