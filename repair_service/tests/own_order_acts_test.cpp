// An operator limited to his own orders (90010) reaches no other repairman's
// order through the complaint windows and the contact cards: the complaint
// window neither shows nor writes it, nor lists it in a rework's history, and
// 返修投诉处理 lists only the records of his own orders. A row, a list or a
// form shown before another computer limited him asks again when it is used:
// nothing opens onto the other order and nothing is written on it.

#include "complaint_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/grid_print.h"
#include "app_frame/operator_guard.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/list_counts.h"
#include "app_frame/tests/support/window_recorder.h"
#include "repair_service/complaint_list_window.h"
#include "repair_service/complaint_record.h"
#include "repair_service/complaint_window.h"
#include "repair_service/contact_card_window.h"
#include "repair_service/repair_management_query.h"
#include "repair_service/repair_management_window.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>

#include <memory>

namespace {

const QString kOwnOnly = QStringLiteral("对不起，你只能修改自己的单据！");

// The row of the grid whose hidden last column holds the ID; -1 when none.
int row_of(DataGrid* grid, const QString& id)
{
    for (int r = 1; r <= grid->last_row(); ++r)
        if (grid->cell_text(r, grid->last_column()) == id)
            return r;
    return -1;
}

} // namespace

// 孙九 logged in with his rights stored in his row (not limited yet); his
// order MINE1 and 赵六's THEIRS1.
class OwnOrderActs : public ComplaintTest {
protected:
    void SetUp() override
    {
        ComplaintTest::SetUp();
        if (HasFatalFailure())
            return;
        g_page_size = 500;
        g_repair_list_order = QString::fromLatin1(kRepairOrderAscending);
        g_repair_list_sort_direction = 0;
        exec("update ztk set XS='真' where MC='待修'");
        me = log_in_new_operator(QStringLiteral("孙九"),
                                 QStringLiteral("#2141=1#2151=1#2201=1#2202=1#2203=1#2204=1#913102=1#"));
        mine = add_order("MINE1", me + QLatin1Char(' '), "5550001");
        theirs = add_order("THEIRS1", "7 ", "5550002");
        exec("update wxsj set HHZT='待修', WXYTC='80 '");
    }
    void TearDown() override
    {
        stop_operator_guard();
        ComplaintTest::TearDown();
    }
    // Another computer limits him to his own orders.
    void limit_elsewhere()
    {
        ASSERT_TRUE(execute_on_own_connection(home_path(QStringLiteral("qz_data.wdb")),
                                              QStringLiteral("update ygsj set QX=QX||'90010=1#' where ID=?"), {me}));
    }
    static std::unique_ptr<ComplaintWindow> complaint_window(const QString& kind, const QString& order,
                                                             const QString& tag = QStringLiteral("新增"),
                                                             const QString& id = QString())
    {
        g_complaint_kind = kind;
        g_complaint_order_id = order;
        g_complaint_id = id;
        return std::make_unique<ComplaintWindow>(tag);
    }
    static QString box(QWidget* w, const char16_t* name)
    {
        auto* edit = w->findChild<QLineEdit*>(QString::fromUtf16(name));
        return edit ? edit->text() : QStringLiteral("<no box>");
    }
    static QStringList history_numbers(QWidget* w)
    {
        QStringList numbers;
        auto* history = w->findChild<DataGrid*>(QStringLiteral("高级表格1"));
        for (int r = 1; r <= history->last_row(); ++r)
            numbers << history->cell_text(r, 1);
        return numbers;
    }

    QString me, mine, theirs;
};

// Limited, the window shows his order, its staff and its history, and of
// another's order nothing: not its customer's phone, not its repairmen, and
// not the earlier order with its commission in the history of his rework.
TEST_F(OwnOrderActs, the_complaint_window_shows_only_his_own_orders_and_their_history)
{
    // THEIRS1 came back as MINE1: the rework record that created it.
    exec("insert into ts (BH, KID, RQ, WXID, LSID, XID, YGID, LB) values "
         "('F1', '36', '2026-03-02 10:00', ?, ?, ?, '3', '维修不彻底')",
         {theirs, theirs, mine});
    limit_elsewhere();

    auto other = complaint_window(kReworkKind, theirs);
    EXPECT_EQ(box(other.get(), u"维修单号编辑框"), QString());
    EXPECT_EQ(box(other.get(), u"联系电话编辑框"), QString());
    EXPECT_EQ(box(other.get(), u"客户名称组合框"), QString());
    EXPECT_EQ(other->findChild<DataGrid*>(QStringLiteral("服务人员高级表格"))->last_row(), 0);
    EXPECT_EQ(history_numbers(other.get()), QStringList());
    other.reset();

    auto own = complaint_window(kReworkKind, mine);
    EXPECT_EQ(box(own.get(), u"维修单号编辑框"), QStringLiteral("MINE1"));
    EXPECT_EQ(box(own.get(), u"联系电话编辑框"), QStringLiteral("5550001"));
    EXPECT_EQ(history_numbers(own.get()), QStringList{QStringLiteral("MINE1")});
}

// Windows opened onto 赵六's order before the limit came: a new complaint, a
// new rework with its new order, and a stored complaint. Each 保存 is refused
// inside its write; the rework's new order form is not even opened.
TEST_F(OwnOrderActs, a_complaint_window_opened_before_the_limit_writes_nothing_about_another_repairmans_order)
{
    stand_in_order_form(true);
    exec("insert into ts (BH, KID, RQ, WXID, YGID, LB, CSYY) values "
         "('C1', '35', '2026-03-02 10:00', ?, '3', '态度差', '原因')",
         {theirs});
    const QString stored = QString::number(g_database.last_insert_id());
    struct Case {
        const char* what;
        const char* kind;
        QString tag;
        QString id;
    };
    const Case cases[] = {
        {"a new complaint", kComplaintKind, QStringLiteral("新增"), QString()},
        {"a new rework with its new order", kReworkKind, QStringLiteral("新增"), QString()},
        {"a stored complaint", kComplaintKind, QStringLiteral("修改"), stored},
    };
    std::vector<std::unique_ptr<ComplaintWindow>> windows;
    for (const Case& c : cases) {
        windows.push_back(complaint_window(QString::fromLatin1(c.kind), theirs, c.tag, c.id));
        ASSERT_EQ(box(windows.back().get(), u"联系电话编辑框"), QStringLiteral("5550002")) << c.what;
        auto* receiver = windows.back()->findChild<QComboBox*>(QStringLiteral("经手人组合框"));
        receiver->setCurrentIndex(receiver->findText(QStringLiteral("王五")));
        windows.back()->findChild<QComboBox*>(QStringLiteral("返修类别组合框"))->setEditText(QStringLiteral("态度差"));
        windows.back()->findChild<QLineEdit*>(QStringLiteral("产生原因编辑框"))->setText(QStringLiteral("改过"));
    }
    const QStringList before = query_rows(QStringLiteral("select * from ts order by ID"));
    const QString orders = value("select count(*) from wxsj");
    limit_elsewhere();
    for (size_t i = 0; i < windows.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        prompts->shown.clear();
        EXPECT_FALSE(windows[i]->save_complaint());
        EXPECT_EQ(prompts->texts(), QStringList{kOwnOnly});
    }
    EXPECT_EQ(order_forms_opened, 0);
    EXPECT_EQ(query_rows(QStringLiteral("select * from ts order by ID")), before);
    EXPECT_EQ(value("select count(*) from wxsj"), orders);
}

// 返修投诉处理 lists orders: limited, the records of his own order and those
// about no order; a record about 赵六's order listed before the limit opens
// nothing.
TEST_F(OwnOrderActs, the_complaint_list_lists_his_own_orders_records_and_opens_none_listed_before_the_limit)
{
    exec("insert into ts (BH, KID, RQ, WXID, YGID, LB, CHYGID, CHMX) values "
         "('N1', '35', '2026-03-02 10:00', ?, '3', '态度差', '7 ', '50 '),"
         "('N2', '36', '2026-03-02 11:00', ?, '3', '维修不彻底', ?, '10 '),"
         "('N3', '35', '2026-03-02 12:00', '', '3', '上门超时', '', '')",
         {theirs, mine, me + QLatin1Char(' ')});
    WindowRecorder recorder({QStringLiteral("ComplaintWindow")});
    ComplaintListWindow list;
    list.findChild<QDateEdit*>(QStringLiteral("日期框1"))->setDate(QDate(2026, 3, 1));
    list.findChild<QDateEdit*>(QStringLiteral("日期框2"))->setDate(QDate(2026, 3, 5));
    const auto listed = [&list] {
        QStringList numbers;
        for (int r = 1; r <= list.grid()->last_row(); ++r)
            numbers << list.grid()->cell_text(r, 0);
        return numbers;
    };
    list.run_complaint_list_toolbar(1);
    ASSERT_EQ(listed(), (QStringList{"N1", "N2", "N3"}));

    limit_elsewhere();
    list.grid()->setCurrentCell(1, 0);
    list.open_complaint_record();
    EXPECT_TRUE(recorder.opened.empty());
    EXPECT_EQ(prompts->texts(), QStringList{kOwnOnly});
    list.grid()->setCurrentCell(2, 0);
    list.open_complaint_record();
    ASSERT_EQ(recorder.opened.size(), 1u);
    EXPECT_EQ(recorder.opened[0].complaint_id, value("select ID from ts where BH='N2'"));

    list.run_complaint_list_toolbar(1);
    EXPECT_EQ(listed(), (QStringList{"N2", "N3"}));
}

// 维修检测's rows listed before the limit: 多次维修, 客户联系卡 and 编辑 open
// nothing onto 赵六's order, and open his own.
TEST_F(OwnOrderActs, a_row_listed_before_the_limit_opens_no_window_onto_another_repairmans_order)
{
    WindowRecorder recorder(
        {QStringLiteral("ComplaintWindow"), QStringLiteral("ContactCardWindow"), QStringLiteral("RepairOrderWindow")});
    RepairManagementWindow list;
    list.search_repair_orders();
    ASSERT_TRUE(wait_until_counted(&list));
    const int their_row = row_of(list.grid(), theirs);
    const int my_row = row_of(list.grid(), mine);
    ASSERT_GT(their_row, 0);
    ASSERT_GT(my_row, 0);
    limit_elsewhere();
    struct Act {
        const char* entry;
        void (RepairManagementWindow::*run)();
        const char* window;
    };
    const Act acts[] = {
        {"多次维修", &RepairManagementWindow::open_rework, "ComplaintWindow"},
        {"客户联系卡", &RepairManagementWindow::open_contact_cards, "ContactCardWindow"},
        {"编辑", &RepairManagementWindow::edit_repair_order_from_list, "RepairOrderWindow"},
    };
    for (const Act& a : acts) {
        SCOPED_TRACE(a.entry);
        recorder.opened.clear();
        prompts->shown.clear();
        list.grid()->setCurrentCell(their_row, 1);
        (list.*a.run)();
        EXPECT_TRUE(recorder.opened.empty());
        EXPECT_EQ(prompts->texts(), QStringList{kOwnOnly});
        list.grid()->setCurrentCell(my_row, 1);
        (list.*a.run)();
        ASSERT_EQ(recorder.opened.size(), 1u);
        EXPECT_EQ(recorder.opened[0].name, QString::fromLatin1(a.window));
    }
    EXPECT_EQ(g_contact_card_list_order_id, mine);
}

// 客户联系卡 of 赵六's order, its list and a new card's form opened before the
// limit: 新增 and 修改 open no form, 删除 and the form's 保存 write nothing.
TEST_F(OwnOrderActs, a_contact_card_list_opened_before_the_limit_writes_no_card_on_another_repairmans_order)
{
    exec("insert into khlx (DJID, TZRQ, TZNR, HFRQ, HFNR, YGID) values "
         "(?, '2026-03-01 08:00', '配件已到', '0000-00-00 00:00', '', '3')",
         {theirs});
    g_contact_card_list_order_id = theirs;
    ContactCardWindow list;
    ASSERT_EQ(list.grid()->last_row(), 1);
    g_contact_card_id.clear();
    g_contact_card_order_id = theirs;
    ContactCardEditWindow form(QStringLiteral("新增"));
    form.findChild<QPlainTextEdit*>(QStringLiteral("编辑框2"))->setPlainText(QStringLiteral("请来取机"));
    WindowRecorder recorder({QStringLiteral("ContactCardEditWindow")});
    const QStringList before = query_rows(QStringLiteral("select * from khlx order by ID"));
    limit_elsewhere();

    list.run_contact_card_toolbar(1);  // 新增
    list.grid()->setCurrentCell(1, 0);
    list.run_contact_card_toolbar(2);  // 修改
    EXPECT_TRUE(recorder.opened.empty());
    prompts->accept();                 // 此操作将在信息库中删除一条记录，您确认吗？
    list.run_contact_card_toolbar(3);  // 删除
    EXPECT_FALSE(form.save_contact_card());
    EXPECT_EQ(prompts->texts(), (QStringList{kOwnOnly, kOwnOnly, QStringLiteral("此操作将在信息库中删除一条记录，您确认吗？"),
                                             kOwnOnly, kOwnOnly}));
    EXPECT_EQ(query_rows(QStringLiteral("select * from khlx order by ID")), before);
    EXPECT_EQ(list.grid()->last_row(), 1);
}

// 维修检测's list filled before the limit: its print and export search again
// first and hold his own order alone (also when that search's page comes in
// a turn of its own, its condition slow on a large file); a preview shown
// before the limit prints nothing once it came.
TEST_F(OwnOrderActs, a_list_filled_before_the_limit_prints_and_exports_only_his_own_orders)
{
    exec("update ygsj set QX=QX||'913106=1#' where ID=?", {me});
    QStringList printed;
    set_grid_preview_handler([&](DataGrid* grid, const GridPrintHeading&) {
        for (int r = 1; r <= grid->last_row(); ++r)
            printed << grid->cell_text(r, grid->last_column());
    });
    for (const bool own_turn : {false, true}) {
        SCOPED_TRACE(own_turn ? "the page in a turn of its own" : "the page in the search's turn");
        exec("update ygsj set QX=replace(QX,'90010=1#','') where ID=?", {me});
        printed.clear();
        RepairManagementWindow list;
        list.search_repair_orders();
        ASSERT_TRUE(wait_until_counted(&list));
        ASSERT_GT(row_of(list.grid(), theirs), 0);
        limit_elsewhere();
        if (own_turn)
            set_page_turn_of_its_own(0, 0);
        const auto reset = qScopeGuard([] { set_page_turn_of_its_own(-1, -1); });
        list.print_repair_list();
        EXPECT_EQ(printed, QStringList{mine});
        EXPECT_EQ(row_of(list.grid(), theirs), -1);
    }
    set_grid_preview_handler({});

    RepairManagementWindow list;
    list.search_repair_orders();
    ASSERT_TRUE(wait_until_counted(&list));
    ASSERT_TRUE(execute_on_own_connection(home_path(QStringLiteral("qz_data.wdb")),
                                          QStringLiteral("update ygsj set QX=replace(QX,'90010=1#','') where ID=?"),
                                          {me}));
    list.search_repair_orders();
    ASSERT_TRUE(wait_until_counted(&list));
    ASSERT_GT(row_of(list.grid(), theirs), 0);
    const QString pdf = home_path(QStringLiteral("list.pdf"));
    prompts->shown.clear();
    EXPECT_TRUE(print_preview_after([&] { list.print_repair_list(); }, [&] { limit_elsewhere(); }, pdf));
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(prompts->texts().contains(kOwnOnly)) << prompts->texts().join('|').toStdString();
}
