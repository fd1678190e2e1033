// The walk over the roads that open a window onto a stored repair order from a
// listed row, a menu entry, a balloon or a form made from the order: each asks
// the operator's standing at its press, not when its row, balloon or form was
// shown. Another computer takes his login in between: nothing opens, nothing is
// shown or copied, and the program goes back to the login window. With his
// standing whole, the same press opens what it opens.

#include "app_frame/data_grid.h"
#include "app_frame/login_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/operator_guard.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/list_counts.h"
#include "app_frame/tests/support/shop/test_shop.h"
#include "app_frame/tests/support/test_support.h"
#include "documents/open_document.h"
#include "program_sources.h"
#include "repair_intake/repair_order_window.h"
#include "repair_service/complaint_list_window.h"
#include "repair_service/complaint_window.h"
#include "repair_service/contact_card_window.h"
#include "repair_service/follow_up_windows.h"
#include "repair_service/repair_management_window.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString kStandingGone = QStringLiteral("当前操作员已不存在或已无登录系统的权力，请重新登录！");

// The windows a road opens onto a stored repair order.
const QStringList kOrderWindows{QStringLiteral("RepairOrderWindow"), QStringLiteral("ComplaintWindow"),
                                QStringLiteral("ContactCardWindow"), QStringLiteral("ContactCardEditWindow"),
                                QStringLiteral("FollowUpEditWindow")};

// What a road shows before its press: the press itself, and whether it did
// what it does (opened its window, showed or copied the order).
struct Shown {
    std::function<void()> press;
    std::function<bool()> acted;
};

class OrderActs : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        if (HasFatalFailure())
            return;
        test_shop::Size size;
        size.warranty_orders = 0;
        ASSERT_TRUE(test_shop::prepare(size));
        test_shop::start_session();
        log_in();
        // 李四's own order, finished, with a complaint about it and a card.
        ASSERT_TRUE(g_database.execute(
            QStringLiteral("insert into wxsj (KID, BH, RQ, SH, HHZT, KHXM, DWID, GDDH, LXDZ, JH1, WXYID, WXYXM, "
                           "WGRQ, KFID, ZHID, BY2) values ('1', 'ACT-1', '2026-03-10 09:00', '2', '待修', '王小明', ?, "
                           "'5550001', '中山路1号', 'SN-1', ?, '李四 ', '2026-03-12 10:00', ?, ?, 'F')"),
            {test_shop::kCustomer, test_shop::kStaff + QLatin1Char(' '), test_shop::kWarehouse, test_shop::kCash}));
        order = QString::number(g_database.last_insert_id());
        ASSERT_TRUE(g_database.execute(QStringLiteral("insert into ts (BH, KID, RQ, WXID, YGID, LB) values "
                                                      "('TS-1', '35', '2026-03-15 10:00', ?, ?, '态度差')"),
                                       {order, test_shop::kStaff}));
        ASSERT_TRUE(g_database.execute(QStringLiteral("insert into khlx (DJID, TZRQ, TZNR, HFRQ, HFNR, YGID) values "
                                                      "(?, '2026-03-12 11:00', '可取机', '0000-00-00 00:00', '', ?)"),
                                       {order, test_shop::kStaff}));
        ASSERT_TRUE(g_database.execute(QStringLiteral("update ztk set XS='真' where MC='待修'")));
        // He takes in complaints too.
        ASSERT_TRUE(g_database.execute(QStringLiteral("update ygsj set YWY='真' where ID=?"), {test_shop::kStaff}));
        for (const QString& name : kOrderWindows)
            register_window(name, [this](const WindowRequest& r) -> QWidget* {
                opened << r.name;
                return nullptr;
            });
    }
    void TearDown() override
    {
        stop_operator_guard();
        clear_window_registry();
        KorvelTest::TearDown();
    }

    // 李四 (the shop's staff member) logged in with every right, his rights
    // stored in his row.
    void log_in()
    {
        stop_operator_guard();
        ASSERT_TRUE(g_database.execute(QStringLiteral("update ygsj set CZY='真', XS='假', XT='0', QX=? where ID=?"),
                                       {full_rights_text(), test_shop::kStaff}));
        log_in_as(test_shop::kStaff, g_operator_name, full_rights_text());
        g_repair_order_kind = QStringLiteral("1");
        g_rework_pending = 0;
        g_caller_customer_id.clear();
    }
    // The refusal went back to the login window: wait for it, then log in again.
    void back_from_login()
    {
        ASSERT_TRUE(QTest::qWaitFor([] { return LoginWindow::instance() != nullptr; }, 30000));
        EXPECT_EQ(prompts->last_text(), kStandingGone);
        LoginWindow::instance()->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!g_database.is_open())
            ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
        test_shop::start_session();
        log_in();
    }

public:
    // The roads' showings, for the walk's table.
    std::function<bool()> opened_window() const
    {
        return [this] { return !opened.isEmpty(); };
    }
    // The listed row of the order becomes the list's current row.
    void make_order_row_current(DataGrid* grid) const
    {
        for (int r = 1; r <= grid->last_row(); ++r)
            if (grid->cell_text(r, grid->last_column()) == order)
                grid->setCurrentCell(r, 1);
        EXPECT_GT(grid->currentRow(), 0) << "the order is listed";
    }
    // The repair management list searched for the order, its row current.
    Shown management_row(void (RepairManagementWindow::*press)())
    {
        auto list = std::make_shared<RepairManagementWindow>();
        list->search_repair_orders();
        EXPECT_TRUE(wait_until_counted(list.get()));
        make_order_row_current(list->grid());
        return {[list, press] { (list.get()->*press)(); }, opened_window()};
    }
    // The order form of a new order with the order in its repair history,
    // the history item chosen (its balloon up).
    Shown history_balloon(const QString& link)
    {
        repair_order_hand_over_id().clear();
        auto form = std::make_shared<RepairOrderWindow>(QStringLiteral("新增"));
        form->show_repair_history(QStringLiteral("ID = ?"), {order});
        form->choose_from_side_list(0);
        return {[form, link] { form->run_balloon_link(link); },
                [form] {
                    return !form->details_box()->isHidden()
                           || !form->edit(QStringLiteral("客户名称编辑框1"))->text().isEmpty();
                }};
    }
    // The order shown in its form.
    Shown order_form_button(int button)
    {
        repair_order_hand_over_id() = order;
        auto form = std::make_shared<RepairOrderWindow>(QStringLiteral("修改"));
        EXPECT_EQ(form->edit(QStringLiteral("单号编辑框"))->text(), QStringLiteral("ACT-1"));
        return {[form, button] { form->run_second_toolbar(button); }, opened_window()};
    }
    Shown contact_card_list(int button)
    {
        g_contact_card_list_order_id = order;
        auto list = std::make_shared<ContactCardWindow>();
        list->grid()->setCurrentCell(1, 0);
        return {[list, button] { list->run_contact_card_toolbar(button); }, opened_window()};
    }
    Shown complaint_list_row()
    {
        auto list = std::make_shared<ComplaintListWindow>();
        list->findChild<QDateEdit*>(QStringLiteral("日期框1"))->setDate(QDate(2026, 3, 1));
        list->findChild<QDateEdit*>(QStringLiteral("日期框2"))->setDate(QDate(2026, 3, 17));
        list->run_complaint_list_toolbar(1);
        list->grid()->setCurrentCell(1, 0);
        EXPECT_EQ(list->grid()->cell_text(1, 0), QStringLiteral("TS-1"));
        return {[list] { list->open_complaint_record(); }, opened_window()};
    }
    Shown follow_up_row()
    {
        auto list = std::make_shared<FollowUpListWindow>();
        // The orders not visited yet, whenever finished.
        list->findChild<QCheckBox*>(QStringLiteral("选择框5"))->setChecked(false);
        for (int i = 0; i < 5; ++i)
            list->result_box(i)->setChecked(list->result_box(i)->text() == QStringLiteral("未回访"));
        list->search_followups();
        make_order_row_current(list->grid());
        return {[list] { list->run_followup_toolbar(1); }, opened_window()};
    }
    // A new rework record of the order whose 保存 opens the new order's form,
    // made from the order.
    Shown rework_save()
    {
        g_complaint_kind = QStringLiteral("36");
        g_complaint_order_id = order;
        g_complaint_id.clear();
        auto form = std::make_shared<ComplaintWindow>(QStringLiteral("新增"));
        auto* receiver = form->findChild<QComboBox*>(QStringLiteral("经手人组合框"));
        receiver->setCurrentIndex(receiver->count() > 0 ? 0 : -1);
        form->findChild<QComboBox*>(QStringLiteral("返修类别组合框"))->setEditText(QStringLiteral("维修不彻底"));
        // The stand-in form saves no order; asked whether to go on without
        // it, the operator says no.
        return {[this, form] {
                    prompts->reject();  // 返修新工单未保存，是否继续保存返修信息？
                    form->save_complaint();
                    prompts->answers.clear();
                },
                opened_window()};
    }

    QString order;
    QStringList opened;
};

struct Road {
    const char* where;  // the window and its entry
    const char* file;   // the source file whose code opens it
    std::function<Shown(OrderActs&)> show;
};

TEST_F(OrderActs, every_road_onto_a_stored_order_asks_the_standing_at_its_press)
{
    const Road roads[] = {
        {"维修检测 右键 编辑", "repair_management_window.cpp",
         [](OrderActs& t) { return t.management_row(&RepairManagementWindow::edit_repair_order_from_list); }},
        {"维修检测 右键 客户联系卡", "repair_management_window.cpp",
         [](OrderActs& t) { return t.management_row(&RepairManagementWindow::open_contact_cards); }},
        {"维修检测 右键 多次维修", "repair_management_window.cpp",
         [](OrderActs& t) { return t.management_row(&RepairManagementWindow::open_rework); }},
        {"客户联系卡 新增", "contact_card_window.cpp", [](OrderActs& t) { return t.contact_card_list(1); }},
        {"客户联系卡 修改", "contact_card_window.cpp", [](OrderActs& t) { return t.contact_card_list(2); }},
        {"返修投诉处理 双击", "complaint_list_window.cpp", [](OrderActs& t) { return t.complaint_list_row(); }},
        {"客户回访 回访", "follow_up_windows.cpp", [](OrderActs& t) { return t.follow_up_row(); }},
        {"接机登记 维修历史 显示详细信息", "repair_order_typing.cpp",
         [](OrderActs& t) { return t.history_balloon(QStringLiteral("显示详细信息")); }},
        {"接机登记 维修历史 填写接机信息", "repair_order_typing.cpp",
         [](OrderActs& t) { return t.history_balloon(QStringLiteral("填写接机信息")); }},
        {"接机登记 维修历史 填写客户信息", "repair_order_typing.cpp",
         [](OrderActs& t) { return t.history_balloon(QStringLiteral("填写客户信息")); }},
        {"接机登记 工具条2 客户回访", "repair_order_typing.cpp", [](OrderActs& t) { return t.order_form_button(0); }},
        {"接机登记 工具条2 客户联系卡", "repair_order_typing.cpp", [](OrderActs& t) { return t.order_form_button(5); }},
        {"多次维修 保存 新建维修工单", "complaint_window.cpp", [](OrderActs& t) { return t.rework_save(); }},
        {"综合单据查询、帐户明细、往来对帐 双击", "open_document.cpp",
         [](OrderActs& t) -> Shown {
             const QString handover = t.order + QStringLiteral("|1");
             return {[handover] { open_document(handover); }, t.opened_window()};
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.where);
        // Whole, the press does what it does.
        opened.clear();
        {
            const Shown shown = road.show(*this);
            shown.press();
            EXPECT_TRUE(shown.acted()) << prompts->texts().join('|').toStdString();
        }
        // Shown, then the login taken elsewhere: nothing.
        opened.clear();
        const Shown shown = road.show(*this);
        ASSERT_TRUE(execute_on_own_connection(home_path(QStringLiteral("qz_data.wdb")),
                                              QStringLiteral("update ygsj set CZY='假' where ID=?"), {test_shop::kStaff}));
        prompts->shown.clear();
        shown.press();
        EXPECT_FALSE(shown.acted());
        back_from_login();
        if (HasFatalFailure())
            return;
    }

    // Every file of the program that opens one of these windows by name is on
    // the walk, or opens it onto no stored order.
    static const QHash<QString, const char*> kOntoNoStoredOrder = {
        {QStringLiteral("caller_display_window.cpp"), "a new order or complaint for the calling customer"},
    };
    QSet<QString> walked;
    for (const Road& road : roads)
        walked << QString::fromLatin1(road.file);
    static const QRegularExpression opens(QStringLiteral("open_window\\(\\s*QStringLiteral\\(\"([^\"]+)\"\\)"));
    QStringList missing;
    for (const auto& [path, text] : program_sources())
        for (auto m = opens.globalMatch(text); m.hasNext();) {
            const QString file = QFileInfo(path).fileName();
            if (kOrderWindows.contains(m.next().captured(1)) && !walked.contains(file)
                && !kOntoNoStoredOrder.contains(file))
                missing << file;
        }
    missing.removeDuplicates();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
}

} // namespace
