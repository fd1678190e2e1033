#include "repair_fixture.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/light_combo.h"
#include "app_frame/module_registry.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/session.h"
#include "documents/print_engine.h"
#include "documents/template_render.h"
#include "documents/template_table.h"
#include "documents/tests/query_plans.h"
#include "repair_intake/order_helpers.h"
#include "repair_intake/ready_order_form.h"
#include "repair_intake/repair_order_audit.h"
#include "repair_intake/repair_order_load.h"
#include "repair_intake/repair_order_save.h"
#include "repair_intake/repair_order_window.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <memory>

namespace {


void type_text(QLineEdit* box, const QString& text)
{
    box->setText(text);
    emit box->textEdited(text);
}

} // namespace

class OrderWindow : public RepairTest {
protected:
    void SetUp() override
    {
        RepairTest::SetUp();
        start_order_form_session();
        exec("update ygsj set YWY='真', QXZID='真', BH='G02', XS='' where ID=2");
        exec("insert into ygsj (ID, MC, BH, YWY, QXZID, XS) values (3, '周七', 'G03', '真', '真', ''),"
             " (4, '孙八', 'G04', '真', '真', '真'), (5, '钱九', 'G05', '真', '', '')");
        exec("insert into jcxx (MC, LBBM) values ('电话报修', '2015'), ('上门', '3045'), ('城东', '2040')");
        exec("update kfsj set XS=''");
        QDir().mkpath(home_path(QStringLiteral("RePort")));
    }
    void TearDown() override
    {
        windows.clear();
        set_print_preview_handler({});
        g_operator_rights.clear();
        RepairTest::TearDown();
    }
    RepairOrderWindow* open(const QString& tag = QStringLiteral("新增"), const QString& id = QString())
    {
        repair_order_hand_over_id() = id;
        windows.push_back(std::make_unique<RepairOrderWindow>(tag));
        return windows.back().get();
    }
    // The counter's typing of an order: customer, appliance, fault.
    static void take_in(RepairOrderWindow* w)
    {
        type_text(w->edit(QStringLiteral("客户名称编辑框1")), QStringLiteral("陈大文"));
        type_text(w->edit(QStringLiteral("手机编辑框")), QStringLiteral("13912345678"));
        type_text(w->edit(QStringLiteral("编辑框品牌")), QStringLiteral("海鸥"));
        type_text(w->edit(QStringLiteral("编辑框类别")), QStringLiteral("洗衣机"));
        type_text(w->edit(QStringLiteral("报修故障编辑框")), QStringLiteral("不脱水，有异响"));
        type_text(w->edit(QStringLiteral("机号编辑框")), QStringLiteral("SN-8808"));
    }
    // The first repairman of the staff list chosen for the order's first staff row.
    static void pick_first_repairman(RepairOrderWindow* w)
    {
        w->staff_grid()->setCurrentCell(0, 0);
        w->pick_repairman();
        w->choose_from_side_list(0);
    }
    // An order taken in, ready for its part lines: the first warehouse and the
    // first repairman chosen.
    static void take_in_for_parts(RepairOrderWindow* w)
    {
        take_in(w);
        w->combo(QStringLiteral("库房组合框"))->setCurrentIndex(0);
        pick_first_repairman(w);
    }
    // Saves through the toolbar's save button; true when it went through.
    static void set_switch(const char* key, const char* value)
    {
        exec(QStringLiteral("update sysinfo set SZ=? where BH=?"), {QString::fromUtf8(value), QString::fromUtf8(key)});
    }
    static bool save(RepairOrderWindow* w) { return w->save_order_with_habits(); }
    QString saved_id() const { return value("select max(ID) from wxsj where KID='1'"); }
    // 按编号查找: the number refused is not taken (the form stays new); the one
    // found loads its order with the customer named.
    void expect_find_refuses_then_loads(RepairOrderWindow* w, const QString& refused, const QString& found,
                                        const QString& customer)
    {
        prompts->accept(refused);
        w->find_order_by_number();
        EXPECT_EQ(prompts->last_text(), QStringLiteral("\r\n输入的不是唯一的编号信息！"));
        EXPECT_EQ(w->tag(), QStringLiteral("新增"));
        prompts->accept(found);
        w->find_order_by_number();
        EXPECT_EQ(w->tag(), QStringLiteral("修改"));
        EXPECT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), customer);
    }

    std::vector<std::unique_ptr<RepairOrderWindow>> windows;
};

TEST_F(OrderWindow, a_new_form_is_ready_for_intake)
{
    repair_order_hand_over_kind() = QStringLiteral("wxsj");  // the kind key opens the repair kind
    RepairOrderWindow* w = open();
    EXPECT_EQ(w->state().kind, QStringLiteral("1"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("工单信息－－新工单"));
    EXPECT_FALSE(w->edit(QStringLiteral("单号编辑框"))->text().isEmpty());
    EXPECT_EQ(w->edit(QStringLiteral("接修时间编辑框"))->text().left(10), QStringLiteral("2026-03-05"));
    for (const char16_t* name : {u"派工时间编辑框", u"预约时间编辑框", u"完工时间编辑框", u"发件时间编辑框"})
        EXPECT_EQ(w->edit(QString::fromUtf16(name))->text(), QStringLiteral("0000-00-00 00:00"));
    EXPECT_EQ(w->edit(QStringLiteral("购机时间编辑框"))->text(), QStringLiteral("0000-00-00"));
    EXPECT_EQ(w->combo(QStringLiteral("工单状态组合框"))->currentText(), QStringLiteral("待修"));
    EXPECT_EQ(w->combo(QStringLiteral("经手人组合框"))->currentData().toString(), QString());  // operator 9 takes no orders here
    EXPECT_EQ(w->combo(QStringLiteral("保修组合框"))->currentIndex(), -1);
    EXPECT_TRUE(w->check(QStringLiteral("选择框_自动提成"))->isChecked());
    EXPECT_EQ(w->state().modified, 0);
    EXPECT_EQ(w->state().audit_state, QString());
    // Only the shared subjects without a brand.
    EXPECT_EQ(w->fee_total_grid()->rowCount(), 2);

    // Renewing in place never doubles a dictionary entry.
    w->run_order_nav_toolbar(1);
    QComboBox* source = w->combo(QStringLiteral("信息来源组合框"));
    EXPECT_EQ(source->count(), 5);  // the four shipped entries and the shop's own
    EXPECT_EQ(source->itemText(4), QStringLiteral("电话报修"));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

// Shown, the form is laid out and marked for its paint at once: nothing is left
// for after its first paint that would move a box or paint the form again.
TEST_F(OrderWindow, a_shown_form_leaves_no_layout_or_repaint_for_after_its_first_paint)
{
    RepairOrderWindow* w = open();
    w->show();
    const QList<QWidget*> widgets = w->findChildren<QWidget*>();
    QList<QRect> placed;
    for (QWidget* widget : widgets)
        placed << widget->geometry();
    struct Counter : QObject {
        QWidget* form = nullptr;
        QStringList repainted;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::UpdateLater && watched->isWidgetType()
                && (watched == form || form->isAncestorOf(static_cast<QWidget*>(watched))))
                repainted << QString::fromLatin1(watched->metaObject()->className()) + QLatin1Char(' ') + watched->objectName();
            return false;
        }
    } counter;
    counter.form = w;
    qApp->installEventFilter(&counter);
    QCoreApplication::sendPostedEvents();
    qApp->removeEventFilter(&counter);
    EXPECT_TRUE(counter.repainted.isEmpty()) << counter.repainted.join(QStringLiteral(", ")).toStdString();
    QStringList moved;
    for (int i = 0; i < widgets.size(); ++i)
        if (widgets[i]->geometry() != placed[i])
            moved << QString::fromLatin1(widgets[i]->metaObject()->className()) + QLatin1Char(' ') + widgets[i]->objectName();
    EXPECT_TRUE(moved.isEmpty()) << moved.join(QStringLiteral(", ")).toStdString();
    w->hide();
}

// The form's boxes build their pop-ups only when opened: shown, none is
// built; opened, a box lists what it holds and the choice is the form's.
TEST_F(OrderWindow, the_boxes_build_their_popups_only_when_opened)
{
    RepairOrderWindow* w = open();
    w->show();
    QCoreApplication::sendPostedEvents();
    const auto popup_of = [](const QComboBox* box) {
        for (const QObject* child : box->children())
            if (qstrcmp(child->metaObject()->className(), "QComboBoxPrivateContainer") == 0)
                return true;
        return false;
    };
    int light = 0;
    for (LightCombo* box : w->findChildren<LightCombo*>()) {
        ++light;
        EXPECT_FALSE(popup_of(box)) << box->objectName().toStdString();
    }
    EXPECT_GE(light, 20);
    QComboBox* service = w->combo(QStringLiteral("组合框服务类型"));
    ASSERT_NE(qobject_cast<LightCombo*>(service), nullptr);
    const int items = service->count();
    ASSERT_GT(items, 0);
    service->showPopup();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(popup_of(service));
    EXPECT_EQ(service->view()->model()->rowCount(), items);
    const int last = service->findText(QStringLiteral("上门"));
    ASSERT_GE(last, 0);
    service->view()->setCurrentIndex(service->model()->index(last, 0));
    QTest::keyClick(service->view(), Qt::Key_Return);
    EXPECT_EQ(service->currentText(), QStringLiteral("上门"));
    EXPECT_EQ(w->collect_form().fields.value(QStringLiteral("FWLX")), QStringLiteral("上门"));
    EXPECT_EQ(w->state().modified, 1);
    w->hide();
}

// A form that opens with everything greyed says once which rights are
// missing; one right of them is enough to say nothing.
TEST_F(OrderWindow, a_form_opened_without_any_of_its_rights_says_which_are_missing)
{
    const QString rights = g_operator_rights;
    g_operator_rights = QStringLiteral("#2=1#2101=1#9131=1#");
    RepairOrderWindow* w = open();
    EXPECT_FALSE(w->edit(QStringLiteral("客户名称编辑框1"))->isEnabled());
    ASSERT_EQ(prompts->texts().size(), 1);
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("您没有以下权限，此窗口中的项目都不能使用：")));
    for (const char* label : {"接机登记（2109）", "派工权限（21010）", "财务结算（21019）"})
        EXPECT_TRUE(prompts->last_text().contains(QString::fromUtf8(label))) << label;
    w->run_order_nav_toolbar(1);  // a new form in place: nothing said again
    EXPECT_EQ(prompts->texts().size(), 1);

    g_operator_rights = QStringLiteral("#2109=1#");
    open();
    EXPECT_EQ(prompts->texts().size(), 1);
    g_operator_rights = rights;
}

TEST_F(OrderWindow, refused_states_are_left_out_and_none_left_stops_the_save)
{
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select ID from ztk order by ID")));
    QString refused = kOrderFormRights;
    QString first_refused = kOrderFormRights;  // the others ticked
    while (rs.next()) {
        const bool first = first_refused == kOrderFormRights;
        refused += QStringLiteral("917") + rs.text(0) + QStringLiteral("=0#");
        first_refused += QStringLiteral("917") + rs.text(0) + (first ? QStringLiteral("=0#") : QStringLiteral("=1#"));
    }
    rs.close();
    g_operator_rights = first_refused;
    EXPECT_EQ(open()->combo(QStringLiteral("工单状态组合框"))->currentText(), QStringLiteral("在修"));

    g_operator_rights = refused;
    RepairOrderWindow* w = open();
    EXPECT_EQ(w->combo(QStringLiteral("工单状态组合框"))->count(), 0);
    take_in(w);
    EXPECT_FALSE(save(w));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请选择工单状态"));
    EXPECT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("陈大文"));
    EXPECT_FALSE(w->busy_overlay()->isVisible());
}

TEST_F(OrderWindow, a_caller_number_goes_into_the_phone_box_its_digits_name)
{
    const struct {
        const char* caller;
        const char* mobile;
        const char* phone;
    } cases[] = {{"-13800001111", "13800001111", ""}, {"-012345678901", "", "012345678901"}, {"-88886666", "", "88886666"}};
    for (const auto& c : cases) {
        g_caller_customer_id = QString::fromUtf8(c.caller);
        RepairOrderWindow* w = open(QStringLiteral("新增"));
        EXPECT_EQ(w->edit(QStringLiteral("手机编辑框"))->text(), QString::fromUtf8(c.mobile)) << c.caller;
        EXPECT_EQ(w->edit(QStringLiteral("电话编辑框"))->text(), QString::fromUtf8(c.phone)) << c.caller;
        EXPECT_EQ(w->state().order_id, QString());
    }
    // A registered caller fills the customer.
    exec("insert into khsj (ID, MC, GDDH, YDDH, LXDZ) values (8, '林小姐', '6688', '13700000000', '城西')");
    g_caller_customer_id = QStringLiteral("8");
    RepairOrderWindow* w = open();
    EXPECT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("林小姐"));
    EXPECT_EQ(w->state().customer_id, QStringLiteral("8"));
    windows.clear();  // closing forgets the hand-over
    EXPECT_EQ(g_caller_customer_id, QString());
}

TEST_F(OrderWindow, an_order_is_taken_in_with_a_part_and_a_repairman_saved_and_reloaded)
{
    const QString part = add_part(QStringLiteral("P-100"), QStringLiteral("10"), QStringLiteral("30"));
    RepairOrderWindow* w = open();
    take_in(w);
    // A repairman from the side list: the leaver and the non-repairman are never offered.
    w->staff_grid()->setCurrentCell(0, 0);
    w->pick_repairman();
    QTreeWidget* side = w->side_list();
    QStringList offered;
    for (int i = 0; i < side->topLevelItemCount(); ++i)
        offered.append(side->topLevelItem(i)->text(2));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("李四"), QStringLiteral("周七")}));
    w->choose_from_side_list(0);
    EXPECT_EQ(w->staff_grid()->cell_text(1, 1), QStringLiteral("李四"));
    EXPECT_EQ(w->edit(QStringLiteral("派工时间编辑框"))->text().left(10), QStringLiteral("2026-03-05"));
    EXPECT_EQ(w->combo(QStringLiteral("工单状态组合框"))->currentText(), QStringLiteral("在修"));
    EXPECT_EQ(w->combo(QStringLiteral("员工组合框"))->currentText(), QStringLiteral("李四"));
    w->pick_repairman();  // the one in the grid is left out
    EXPECT_EQ(side->topLevelItemCount(), 1);
    EXPECT_EQ(side->topLevelItem(0)->text(2), QStringLiteral("周七"));

    // A part into the first row.
    w->combo(QStringLiteral("库房组合框"))->setCurrentIndex(0);
    w->state().modified = 0;
    w->parts_grid()->setCurrentCell(1, 1);
    w->put_part_into_order_grid(part);
    EXPECT_EQ(w->state().modified, 1);
    const int sl = w->field_column(QStringLiteral("SL"));
    const int je = w->field_column(QStringLiteral("JE"));
    const int zt = w->field_column(QStringLiteral("ZT"));
    EXPECT_EQ(w->parts_grid()->cell_text(1, zt), QStringLiteral("已用"));
    w->parts_grid()->set_cell_text(1, w->field_column(QStringLiteral("DJ")), QStringLiteral("30"));
    w->parts_grid()->set_cell_text(1, sl, QStringLiteral("2"));
    w->put_part_into_order_grid(QString());
    EXPECT_EQ(text_to_number(w->parts_grid()->cell_text(1, je)), 60);
    EXPECT_EQ(w->edit(QStringLiteral("材料费编辑框"))->text(), QStringLiteral("60.00"));

    ASSERT_TRUE(save(w)) << prompts->texts().join('|').toStdString();
    const QString id = saved_id();
    EXPECT_EQ(value("select KHXM from wxsj where ID=?", {id}), QStringLiteral("陈大文"));
    EXPECT_EQ(value("select WXYXM from wxsj where ID=?", {id}), QStringLiteral("李四 "));
    EXPECT_EQ(count("select count(*) from wxmx where DJID=?", {id}), 1);
    // Without a habit the form reopens on the saved order.
    EXPECT_EQ(w->tag(), QStringLiteral("修改"));
    EXPECT_EQ(w->state().order_id, id);
    EXPECT_EQ(w->edit(QStringLiteral("报修故障编辑框"))->text(), QStringLiteral("不脱水，有异响"));
    EXPECT_EQ(w->staff_grid()->rowCount(), 2);
    EXPECT_EQ(w->parts_grid()->cell_text(1, w->parts_grid()->last_column()), part);
    EXPECT_EQ(w->state().modified, 0);
    EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("制单：张三"))) << w->windowTitle().toStdString();
}

TEST_F(OrderWindow, previous_and_next_step_through_the_kind_and_report_the_ends)
{
    RepairOrderWindow* w = open();
    for (const char* name : {"甲", "乙"}) {
        type_text(w->edit(QStringLiteral("客户名称编辑框1")), QString::fromUtf8(name));
        ASSERT_TRUE(save(w));
        w->run_order_nav_toolbar(1);
    }
    // From a new order previous shows the last one.
    w->run_order_nav_toolbar(3);
    EXPECT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("乙"));
    w->run_order_nav_toolbar(4);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("无记录了！"));
    w->run_order_nav_toolbar(3);
    EXPECT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("甲"));
    const int before = static_cast<int>(prompts->shown.size());
    w->run_order_nav_toolbar(3);
    EXPECT_EQ(static_cast<int>(prompts->shown.size()), before + 1);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("无记录了！"));
    EXPECT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("甲"));

    // Unsaved edits are offered for saving first; Cancel stays.
    type_text(w->edit(QStringLiteral("备注编辑框")), QStringLiteral("加急"));
    prompts->answers.push_back({});  // Cancel
    w->run_order_nav_toolbar(4);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("内容已改变，是否保存？"));
    EXPECT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("甲"));
    prompts->accept();  // Yes: saved, then the step
    w->run_order_nav_toolbar(4);
    EXPECT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("乙"));
    EXPECT_EQ(value("select BZ from wxsj where KHXM='甲'"), QStringLiteral("加急"));
}

// A step reads its neighbour by ID: from a recent order it costs the same
// however many orders of the kind come before it (a count of them would read
// every one).
TEST_F(OrderWindow, a_step_from_a_recent_order_costs_the_same_however_many_orders_precede_it)
{
    exec("insert into wxsj (ID, KID, BH, RQ, KHXM, SH, HHZT) values "
         "(9001, '1', 'WX9001', '2026-03-01 09:00', '甲', '2', '待修'),"
         "(9002, '1', 'WX9002', '2026-03-01 09:00', '乙', '2', '待修')");
    RepairOrderWindow* w = open();
    w->run_order_nav_toolbar(3);  // from a new order to the last one
    ASSERT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("乙"));
    const auto step_back = [&] {
        const qint64 steps = statement_steps([&] { w->run_order_nav_toolbar(3); });
        EXPECT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("甲"));
        w->run_order_nav_toolbar(4);
        EXPECT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("乙"));
        return steps;
    };
    const qint64 few = step_back();
    // 5000 earlier orders of the kind, and as many of another kind in between.
    exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) "
         "insert into wxsj (ID, KID, BH, RQ, SH, HHZT) select 1000 + i, '1', 'A' || i, '2025-01-01 09:00', '2', '待修' from n");
    exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
         "insert into wxsj (ID, KID, BH, RQ, SH, HHZT) select 8000 + i, '2', 'B' || i, '2025-01-01 09:00', '2', '待修' from n");
    const qint64 many = step_back();
    EXPECT_LT(many - few, 1000) << few << " steps before, " << many << " after";
    EXPECT_EQ(prompts->texts(), QStringList{});
}

// The form saves what its operator may save, whoever opened it: one who may
// only add orders (913101, the kind's other boxes unticked) saves new ones but
// no change to an order he stepped to.
TEST_F(OrderWindow, an_operator_who_may_only_add_orders_saves_no_change_to_a_stored_one)
{
    exec("insert into wxsj (ID, KID, BH, RQ, KHXM, SH, HHZT) values (40, '1', 'WX40', '2026-03-01 09:00', '老主顾', '2', "
         "'待修')");
    const QString kind_boxes = QStringLiteral("9131=1#913101=1#913102=0#913103=0#913104=0#913105=0#913106=0#913107=0#");
    g_operator_rights = kOrderFormRights + kind_boxes;
    RepairOrderWindow* w = open();
    take_in(w);
    ASSERT_TRUE(save(w));  // a new order
    const QString added = saved_id();
    w->run_order_nav_toolbar(3);  // back to the stored order
    ASSERT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("老主顾"));
    const QString before = dump();
    type_text(w->edit(QStringLiteral("备注编辑框")), QStringLiteral("改过"));
    EXPECT_FALSE(save(w));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("对不起，你无权修改单据！"));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(value("select count(*) from wxsj where KID='1' and ID>?", {added}), QStringLiteral("0"));
}

// An operator limited to his own orders (90010) steps through the orders that
// name him among their repairmen only, and saves no change to another's.
TEST_F(OrderWindow, an_operator_limited_to_his_own_orders_steps_and_saves_only_those)
{
    exec("insert into wxsj (ID, KID, BH, RQ, KHXM, SH, HHZT, WXYXM) values "
         "(41, '1', 'WX41', '2026-03-01 09:00', '甲', '2', '待修', '张三'),"
         "(42, '1', 'WX42', '2026-03-01 09:00', '乙', '2', '待修', '李四'),"
         "(43, '1', 'WX43', '2026-03-01 09:00', '丙', '2', '待修', '王五 张三')");
    g_operator_rights = kOrderFormRights + QStringLiteral("90010=1#");
    RepairOrderWindow* w = open();
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        w->run_order_nav_toolbar(3);
        seen << w->edit(QStringLiteral("客户名称编辑框1"))->text();
    }
    EXPECT_EQ(seen, QStringList({QStringLiteral("丙"), QStringLiteral("甲"), QStringLiteral("甲")}));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("无记录了！"));

    // Another's order opened by its ID is not shown, and nothing is saved.
    w->close();
    RepairOrderWindow* other = open(QStringLiteral("修改"), QStringLiteral("42"));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("无记录了！"));
    EXPECT_NE(other->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("乙"));
    const QString before = dump();
    type_text(other->edit(QStringLiteral("备注编辑框")), QStringLiteral("改过"));
    EXPECT_FALSE(save(other));
    EXPECT_EQ(dump(), before);
    // His own is.
    RepairOrderWindow* own = open(QStringLiteral("修改"), QStringLiteral("43"));
    type_text(own->edit(QStringLiteral("备注编辑框")), QStringLiteral("改过"));
    EXPECT_TRUE(save(own));
    EXPECT_EQ(value("select BZ from wxsj where ID=43"), QStringLiteral("改过"));
}

// An operator 李 limited to his own orders: 查询 finds no order of 李四 (李 is
// no part of 李四), and 取消审核 of one a form still holds is refused inside
// the write; his own order (王五 and 李) he finds.
TEST_F(OrderWindow, an_own_orders_operator_neither_finds_nor_takes_back_another_repairmans_order)
{
    exec("insert into wxsj (ID, KID, BH, RQ, KHXM, SH, SHYG, HHZT, WXYXM, KFID) values "
         "(44, '1', 'WX44', '2026-03-01 09:00', '丁', '3', '张三', '已修', '李四 ', ''),"
         "(45, '1', 'WX45', '2026-03-01 09:00', '戊', '2', '', '待修', '王五 李 ', '')");
    g_operator_name = QStringLiteral("李");
    const QString limited = kOrderFormRights + QStringLiteral("90010=1#");
    g_operator_rights = limited;
    RepairOrderWindow* w = open();
    expect_find_refuses_then_loads(w, QStringLiteral("WX44"), QStringLiteral("WX45"), QStringLiteral("戊"));

    // A form that loaded 李四's order before the limit.
    g_operator_rights = kOrderFormRights;
    RepairOrderForm form;
    ASSERT_EQ(load_stored_order(load_document_kind(QStringLiteral("1")), QStringLiteral("44"), form), OrderLoad::Loaded);
    g_operator_rights = limited;
    const QString before = dump();
    prompts->accept();  // 取消审核?
    EXPECT_FALSE(unaudit_repair_order(form).done);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("对不起，你只能修改自己的单据！"));
    EXPECT_EQ(dump(), before);
}

// An operator 李 limited to his own orders: the customer's repair history
// lists his orders only (李四's is not his), and another's order is not printed.
TEST_F(OrderWindow, an_own_orders_operator_sees_only_his_orders_in_the_history_and_prints_no_other)
{
    exec("insert into wxsj (ID, KID, BH, RQ, KHXM, GDDH, SH, HHZT, WXYXM) values "
         "(46, '1', 'WX46', '2026-03-01 09:00', '老客户', '5550001', '2', '待修', '李四 '),"
         "(47, '1', 'WX47', '2026-03-01 09:00', '老客户', '5550001', '2', '待修', '王五 李 ')");
    g_operator_name = QStringLiteral("李");
    g_operator_rights = kOrderFormRights + QStringLiteral("90010=1#");
    RepairOrderWindow* w = open();
    const auto listed = [w] {
        QStringList numbers;
        for (int i = 0; i < w->side_list()->topLevelItemCount(); ++i)
            numbers << w->side_list()->topLevelItem(i)->text(1);
        return numbers;
    };
    for (const SqlCondition& c : {history_by_name(QStringLiteral("老客户")), history_by_phone(QStringLiteral("5550001"))}) {
        w->show_repair_history(c.text, c.values);
        EXPECT_EQ(listed(), QStringList{QStringLiteral("WX47")});
    }
    TemplateTable table;
    EXPECT_FALSE(print_document(g_database, QStringLiteral("1"), QStringLiteral("46"), table));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("对不起，你只能修改自己的单据！"));

    g_operator_rights = kOrderFormRights;  // not limited: both
    const SqlCondition c = history_by_name(QStringLiteral("老客户"));
    w->show_repair_history(c.text, c.values);
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("WX46"), QStringLiteral("WX47")}));
}

// A warehouse or account added after the operator's rights were saved goes
// with its family: offered while he was given the whole family, neither offered
// nor accepted at save once the family was limited for him.
TEST_F(OrderWindow, a_warehouse_and_an_account_added_later_go_with_the_operators_family)
{
    exec("insert into kfsj (ID, MC, XS) values (2, '门市仓', '')");
    const auto ids_in = [](QComboBox* box) {
        QStringList ids;
        for (int i = 0; i < box->count(); ++i)
            ids << box->itemData(i).toString();
        return ids;
    };
    // The boxes the rights editor wrote for the records there were.
    const QStringList accounts = ids_in(open()->combo(QStringLiteral("帐户组合框")));
    ASSERT_GE(accounts.size(), 2);
    QString whole = kOrderFormRights + QStringLiteral("911=1#9111=1#9112=1#912=1#");
    for (const QString& id : accounts)
        whole += QStringLiteral("912") + id + QStringLiteral("=1#");
    QString limited = whole;
    limited.replace(QStringLiteral("#9112=1#"), QStringLiteral("#9112=0#"));
    limited.replace(QStringLiteral("#912") + accounts[0] + QStringLiteral("=1#"),
                    QStringLiteral("#912") + accounts[0] + QStringLiteral("=0#"));

    // Added since: 二楼仓 and a new bank account.
    exec("insert into kfsj (ID, MC, XS) values (3, '二楼仓', '')");
    exec("insert into kjkm (ID, BH, MC, XS) values (990, '1002990', '新开户行', '')");

    g_operator_rights = whole;
    RepairOrderWindow* w = open();
    EXPECT_TRUE(ids_in(w->combo(QStringLiteral("库房组合框"))).contains(QStringLiteral("3")));
    EXPECT_TRUE(ids_in(w->combo(QStringLiteral("帐户组合框"))).contains(QStringLiteral("990")));

    g_operator_rights = limited;
    w = open();
    EXPECT_EQ(ids_in(w->combo(QStringLiteral("库房组合框"))), QStringList{kWarehouse});
    EXPECT_FALSE(ids_in(w->combo(QStringLiteral("帐户组合框"))).contains(QStringLiteral("990")));
    EXPECT_TRUE(ids_in(w->combo(QStringLiteral("帐户组合框"))).contains(accounts[1]));

    // A form that holds them anyway is refused at save.
    const QString before = dump();
    const struct {
        const char* column;
        const char* id;
        const char* message;
    } cases[] = {{"KFID", "3", "对不起，你无权使用该仓库！"}, {"ZHID", "990", "对不起，你无权使用该帐户！"}};
    for (const auto& c : cases) {
        RepairOrderForm form = new_form();
        form.set_field(c.column, QString::fromLatin1(c.id));
        EXPECT_FALSE(save_repair_order(form)) << c.column;
        EXPECT_EQ(prompts->last_text(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(dump(), before);
    g_operator_rights = limited + QStringLiteral("9113=1#912990=1#");  // ticked for him since
    RepairOrderForm form = new_form();
    form.set_field("KFID", QStringLiteral("3"));
    form.set_field("ZHID", QStringLiteral("990"));
    EXPECT_TRUE(save_repair_order(form));
}

TEST_F(OrderWindow, stepping_from_a_warranty_order_leaves_only_the_next_customer_in_the_settlement_list)
{
    exec("insert into khsj (ID, BH, MC) values (30, 'K30', '王小明'), (31, 'K31', '李女士')");
    exec("insert into dqpp (ID, BH, MC, DWID) values (8, 'P08', '无名牌', '')");
    exec("insert into wxsj (KID, BH, RQ, KHXM, DWID, BX, DQPP, HHZT, SH) values "
         "('1', 'WX-A', '2026-03-05 09:00', '王小明', '30', '保内', '海鸥', '待修', '2'), "
         "('1', 'WX-B', '2026-03-06 09:00', '李女士', '31', '过保', '海鸥', '待修', '2'), "
         "('1', 'WX-C', '2026-03-07 09:00', '李女士', '31', '保内', '无名牌', '待修', '2')");
    const auto listed = [](RepairOrderWindow* w) {
        QComboBox* box = w->combo(QStringLiteral("往来单位组合框"));
        QStringList names;
        for (int i = 0; i < box->count(); ++i)
            names << box->itemText(i);
        return names;
    };
    const auto open_list = [](RepairOrderWindow* w) {
        QTest::mousePress(w->combo(QStringLiteral("往来单位组合框")), Qt::LeftButton);
        w->combo(QStringLiteral("往来单位组合框"))->hidePopup();
    };
    RepairOrderWindow* w = open(QStringLiteral("修改"), value("select ID from wxsj where BH='WX-A'"));
    ASSERT_TRUE(w->load_repair_order(w->state().order_id));
    open_list(w);
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("华联电器"), QStringLiteral("王小明")}));
    w->run_order_nav_toolbar(4);
    ASSERT_EQ(w->edit(QStringLiteral("单号编辑框"))->text(), QStringLiteral("WX-B"));
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("李女士")});
    open_list(w);
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("李女士")});
    EXPECT_EQ(w->combo(QStringLiteral("往来单位组合框"))->currentIndex(), -1);

    // A warranty order whose brand names no manufacturer says so in its place.
    w->run_order_nav_toolbar(4);
    ASSERT_EQ(w->edit(QStringLiteral("单号编辑框"))->text(), QStringLiteral("WX-C"));
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("（品牌“无名牌”未指定厂家，请在厂家品牌中设置）"),
                                      QStringLiteral("李女士")}));
    auto* model = qobject_cast<QStandardItemModel*>(w->combo(QStringLiteral("往来单位组合框"))->model());
    ASSERT_TRUE(model);
    EXPECT_FALSE(model->item(0)->isEnabled());  // it cannot be chosen
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(OrderWindow, a_stored_order_reached_with_next_keeps_its_commissions_and_fees)
{
    set_switch("9997_08", "真");
    exec("insert into wxsj (KID, BH, RQ, KHXM, HHZT, SH) values ('1', 'WX-A', '2026-03-05 09:00', '甲某某', '待修', '2')");
    const QString a = saved_id();
    // Stored with automatic commission ticked, commissions 5 and 6 that no
    // scheme gives, and fees by subject: 上门费 30 + 保内维修费 20.
    exec("insert into wxsj (KID, BH, RQ, KHXM, HHZT, SH, BX, PPID, DQPP, JCF, CLF, QTF, HJJE, BCJS, ZDSX,"
         " WXYID, WXYXM, WXYTC, WXYQTTC) values ('1', 'WX-B', '2026-03-05 09:30', '乙某某', '待修', '2', '保内',"
         " '7', '海鸥', '50.00', '0', '0.00', '50.00', '0.00', '真', '2 3 ', '李四 周七 ', '5 6 ', '0 0 ')");
    const QString b = saved_id();
    exec("insert into djfygl (DJID, KID, ZHID, DWID, YGID, KFID, RQ, BZ, JE) values (?, '1', '501', '7', '-1', '-1',"
         " '2026-03-05', '', 30), (?, '1', '502', '7', '-1', '-1', '2026-03-05', '', 20)",
         {b, b});
    const auto shows_b_as_stored = [&](RepairOrderWindow* w) {
        EXPECT_EQ(w->state().order_id, b);
        EXPECT_EQ(w->staff_grid()->cell_text(1, 2), QStringLiteral("5"));
        EXPECT_EQ(w->staff_grid()->cell_text(2, 2), QStringLiteral("6"));
        EXPECT_EQ(text_to_number(w->edit(QStringLiteral("应付金额编辑框"))->text()), 50);
        EXPECT_EQ(text_to_number(w->edit(QStringLiteral("检查费编辑框"))->text()), 50);
        EXPECT_EQ(w->fee_total_grid()->cell_text(1, 2), QStringLiteral("30.00"));
        EXPECT_EQ(w->fee_total_grid()->cell_text(2, 2), QStringLiteral("20.00"));
        EXPECT_EQ(w->state().modified, 0);
    };

    RepairOrderWindow* w = open(QStringLiteral("修改"), a);
    w->run_order_nav_toolbar(4);
    shows_b_as_stored(w);

    // Another change saved: the stored amounts stay as they were.
    type_text(w->edit(QStringLiteral("备注编辑框")), QStringLiteral("加急"));
    ASSERT_TRUE(save(w)) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(value("select BZ || '|' || WXYTC || '|' || HJJE || '|' || JCF from wxsj where ID=?", {b}),
              QStringLiteral("加急|5 6 |50|50"));
    EXPECT_EQ(value("select group_concat(WXYTC, ' ') from (select WXYTC from wxyg where DJID=? order by ID)", {b}),
              QStringLiteral("5 6"));
    EXPECT_EQ(value("select group_concat(JE, ' ') from (select JE from djfygl where DJID=? order by ZHID)", {b}),
              QStringLiteral("30 20"));
    // Opened straight on it the same.
    RepairOrderWindow* again = open(QStringLiteral("修改"), b);
    shows_b_as_stored(again);
}

TEST_F(OrderWindow, a_new_order_with_untouched_money_boxes_logs_no_money)
{
    RepairOrderWindow* w = open();
    take_in(w);
    ASSERT_TRUE(save(w)) << prompts->texts().join('|').toStdString();
    const QString logged = value("select SZ from czjl where DJID=?", {saved_id()});
    EXPECT_TRUE(logged.startsWith(QStringLiteral("新增：维修单号{"))) << logged.toStdString();
    for (const char* label : {"收费金额", "检 查 费", "本次结算", "优    惠", ">>0"})
        EXPECT_FALSE(logged.contains(QString::fromUtf8(label))) << logged.toStdString();
}

TEST_F(OrderWindow, find_by_number_takes_only_numbers_of_the_kind)
{
    exec("insert into wxsj (KID, BH, KHXM) values ('2', 'JH-1', '进货'), ('1', 'WX-9', '老客户')");
    RepairOrderWindow* w = open();
    expect_find_refuses_then_loads(w, QStringLiteral("JH-1"), QStringLiteral("WX-9"), QStringLiteral("老客户"));
}

TEST_F(OrderWindow, habits_toggle_in_sys_ini_and_decide_what_follows_a_save)
{
    RepairOrderWindow* w = open();
    const auto habit = [] { return read_ini(g_config_path, QStringLiteral("单据操作_维修"), QStringLiteral("新增")); };
    w->toggle_save_then_new();
    EXPECT_EQ(habit(), QStringLiteral("新增"));
    EXPECT_TRUE(w->action(QStringLiteral("习惯:保存后新建"))->isChecked());
    w->toggle_save_then_new();  // ticked: switches to close
    EXPECT_EQ(habit(), QStringLiteral("关闭"));
    EXPECT_FALSE(w->action(QStringLiteral("习惯:保存后新建"))->isChecked());
    EXPECT_TRUE(w->action(QStringLiteral("习惯:保存后关闭"))->isChecked());

    take_in(w);
    w->show();
    ASSERT_TRUE(save(w));
    EXPECT_FALSE(w->isVisible());  // closed

    w = open();
    EXPECT_TRUE(w->action(QStringLiteral("习惯:保存后关闭"))->isChecked());
    w->toggle_save_then_close();  // ticked: both off, empty value
    EXPECT_EQ(habit(), QString());
    EXPECT_FALSE(w->action(QStringLiteral("习惯:保存后关闭"))->isChecked());
    w->toggle_save_before_print();
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("安装维修"), QStringLiteral("打印保存")), QStringLiteral("真"));
    w->toggle_save_before_print();
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("安装维修"), QStringLiteral("打印保存")), QStringLiteral("假"));
}

TEST_F(OrderWindow, closing_asks_for_changes_and_the_overlay_refuses)
{
    RepairOrderWindow* w = open();
    EXPECT_TRUE(w->confirm_order_form_close());
    take_in(w);
    w->busy_overlay()->show();
    EXPECT_FALSE(w->confirm_order_form_close());
    w->busy_overlay()->hide();
    prompts->answers.push_back({});  // Cancel
    EXPECT_FALSE(w->confirm_order_form_close());
    prompts->answers.push_back({false, QStringLiteral("No")});
    EXPECT_TRUE(w->confirm_order_form_close());
    EXPECT_EQ(count("select count(*) from wxsj where KID='1'"), 0);
    // Escape asks as closing does.
    w->show();
    prompts->answers.push_back({});  // Cancel
    w->reject();
    EXPECT_TRUE(w->isVisible());
    w->hide();

    // A failed save keeps every typed value and the form stays open.
    type_text(w->edit(QStringLiteral("接修时间编辑框")), QStringLiteral("2026-13-45 99:99"));
    prompts->accept();
    EXPECT_FALSE(w->confirm_order_form_close());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("接机日期错误，不能保存！"));
    EXPECT_EQ(w->edit(QStringLiteral("机号编辑框"))->text(), QStringLiteral("SN-8808"));
    EXPECT_EQ(w->edit(QStringLiteral("报修故障编辑框"))->text(), QStringLiteral("不脱水，有异响"));
}

TEST_F(OrderWindow, typed_dates_are_stored_in_the_one_form_the_date_ranges_compare)
{
    struct Case {
        const char* intake;
        const char* finished;
    } cases[] = {
        {"2026-3-5 9:30", "2026/3/6 14:05"},
        {"2026年3月5日9时30分", "2026年3月6日 14:05"},
    };
    for (const Case& c : cases) {
        RepairOrderWindow* w = open();
        take_in(w);
        type_text(w->edit(QStringLiteral("接修时间编辑框")), QString::fromUtf8(c.intake));
        type_text(w->edit(QStringLiteral("派工时间编辑框")), QStringLiteral("2026-3-5 10:00"));
        type_text(w->edit(QStringLiteral("预约时间编辑框")), QStringLiteral("2026年3月7日"));
        type_text(w->edit(QStringLiteral("完工时间编辑框")), QString::fromUtf8(c.finished));
        type_text(w->edit(QStringLiteral("发件时间编辑框")), QStringLiteral("2026/03/06"));
        type_text(w->edit(QStringLiteral("购机时间编辑框")), QStringLiteral("2025-7-1 8:00"));
        ASSERT_TRUE(save(w)) << c.intake << prompts->texts().join('|').toStdString();
        EXPECT_EQ(value("select RQ || '|' || PGRQ || '|' || YYRQ || '|' || WGRQ || '|' || FJRQ || '|' || GJRQ"
                        " from wxsj where ID=?",
                        {saved_id()}),
                  QStringLiteral("2026-03-05 09:30|2026-03-05 10:00|2026-03-07 00:00|2026-03-06 14:05|"
                                 "2026-03-06 00:00|2025-07-01"))
            << c.intake;
        // The range every list and statistic puts on the intake date.
        EXPECT_EQ(count("select count(*) from wxsj where ID=? and RQ >= '2026-03-01' and RQ <= '2026-03-31 23:59'",
                        {saved_id()}),
                  1)
            << c.intake;
    }
    // A text that is no date is still refused with the form's message.
    RepairOrderWindow* w = open();
    take_in(w);
    type_text(w->edit(QStringLiteral("接修时间编辑框")), QStringLiteral("2026/03-05"));
    EXPECT_FALSE(save(w));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("接机日期错误，不能保存！"));
}

// A date that cannot be stored with a four-digit year from 1900 on (2026 with
// a digit dropped) is refused with the box's message, never saved as "226-03-05".
TEST_F(OrderWindow, a_date_without_a_four_digit_year_is_refused)
{
    const struct {
        const char16_t* box;
        const char* message;
    } cases[] = {
        {u"接修时间编辑框", "接机日期错误，不能保存！"},
        {u"完工时间编辑框", "完工日期错误，不能保存！"},
        {u"派工时间编辑框", "派工日期错误，不能保存！"},
    };
    for (const auto& c : cases) {
        RepairOrderWindow* w = open();
        take_in(w);
        type_text(w->edit(QString::fromUtf16(c.box)), QStringLiteral("226-3-5 9:30"));
        EXPECT_FALSE(save(w));
        EXPECT_EQ(prompts->last_text(), QString::fromUtf8(c.message));
        EXPECT_EQ(count("select count(*) from wxsj where KID='1'"), 0);
    }
}

// 完工时间 given "2026-12-14 16:00" key by key over a selection, as the box
// shows dates: stored as typed.
TEST_F(OrderWindow, a_finish_time_typed_over_a_selection_is_stored_as_typed)
{
    set_switch("9997_05", "假");
    RepairOrderWindow* w = open();
    take_in(w);
    QLineEdit* finished = w->edit(QStringLiteral("完工时间编辑框"));
    ASSERT_EQ(finished->text(), QStringLiteral("0000-00-00 00:00"));
    finished->selectAll();
    for (const QChar c : QStringLiteral("2026-12-14 16:00"))
        QTest::keyClick(finished, c.toLatin1());
    EXPECT_EQ(finished->text(), QStringLiteral("2026-12-14 16:00"));
    ASSERT_TRUE(save(w)) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(value("select WGRQ from wxsj where ID=?", {saved_id()}), QStringLiteral("2026-12-14 16:00"));
}

TEST_F(OrderWindow, an_audited_order_is_frozen_and_closing_asks_only_for_its_remark)
{
    exec("insert into wxsj (ID, KID, BH, KHXM, SH, BZ, WGRQ) values (40, '1', 'WX-40', '老客户', '3', '旧', '')");
    exec("insert into wxsj (ID, KID, BH, KHXM, SH) values (41, '1', 'WX-41', '新客户', '2')");
    RepairOrderWindow* w = open(QStringLiteral("修改"), QStringLiteral("40"));
    EXPECT_TRUE(w->control(QStringLiteral("图形按钮_审核图"))->isVisibleTo(w));
    EXPECT_FALSE(w->control(QStringLiteral("客户名称编辑框1"))->isEnabled());
    EXPECT_FALSE(w->action(QStringLiteral("缺件申请"))->isEnabled());
    const int rows = w->parts_grid()->rowCount();
    w->parts_grid()->setCurrentCell(rows - 1, 1);
    w->handle_parts_grid_key(Qt::Key_A);
    EXPECT_EQ(w->parts_grid()->rowCount(), rows);  // no row appended
    w->state().modified = 1;
    EXPECT_TRUE(w->confirm_order_form_close());  // audited: no question
    type_text(w->edit(QStringLiteral("备注编辑框")), QStringLiteral("已通知取机"));
    prompts->answers.push_back({false, QStringLiteral("No")});
    EXPECT_TRUE(w->confirm_order_form_close());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("内容已改变，是否保存？"));

    // Stepping to an open order opens the form again, but not the store boxes.
    w->state().modified = 0;
    w->run_order_nav_toolbar(4);
    EXPECT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("新客户"));
    EXPECT_TRUE(w->control(QStringLiteral("工单状态组合框"))->isEnabled());
    EXPECT_TRUE(w->action(QStringLiteral("缺件申请"))->isEnabled());
    for (const char16_t* name : {u"接单组合框", u"派单时间编辑框", u"接单时间编辑框"})
        EXPECT_FALSE(w->control(QString::fromUtf16(name))->isEnabled());
}

TEST_F(OrderWindow, fee_boxes_follow_the_page_the_shop_puts_them_on)
{
    RepairOrderWindow* w = open();
    w->show();
    QWidget* charge = w->control(QStringLiteral("应付金额编辑框"));
    w->pages()->setCurrentIndex(PageFeedback);
    EXPECT_FALSE(charge->isVisible());
    w->pages()->setCurrentIndex(PageSettlement);
    EXPECT_TRUE(charge->isVisible()) << w->pages()->currentIndex() << charge->parentWidget()->objectName().toStdString();
    set_switch("9997_09", "真");
    w->pages()->setCurrentIndex(PageFeedback);
    EXPECT_TRUE(charge->isVisible());
    w->pages()->setCurrentIndex(PageSettlement);
    EXPECT_FALSE(charge->isVisible());
    w->hide();
}

TEST_F(OrderWindow, printing_saves_first_only_when_asked_and_logs_number_and_template)
{
    int previews = 0;
    set_print_preview_handler([&](TemplateTable&) { ++previews; });
    RepairOrderWindow* w = open();
    ASSERT_GE(w->combo(QStringLiteral("打印组合框"))->count(), 1);
    w->combo(QStringLiteral("打印组合框"))->setCurrentIndex(0);
    EXPECT_FALSE(w->print_repair_order());  // new and unchanged
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请先保存数据！"));
    take_in(w);
    EXPECT_FALSE(w->print_repair_order());  // changed, but 打印时保存 is off
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请先保存数据！"));
    w->toggle_save_before_print();
    w->request_missing_parts();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请先保存!"));
    EXPECT_TRUE(w->print_repair_order());
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(w->tag(), QStringLiteral("修改"));
    const QString number = w->edit(QStringLiteral("单号编辑框"))->text();
    EXPECT_EQ(value("select SZ from czjl where SZ like '打印%' order by ID desc limit 1"),
              QStringLiteral("打印{") + number + QStringLiteral("}：") + w->combo(QStringLiteral("打印组合框"))->currentText());

    // The order kind's 打印 box decides, silently.
    g_operator_rights = kOrderFormRights + QStringLiteral("913106=0#");
    EXPECT_FALSE(w->print_repair_order());
    EXPECT_EQ(previews, 1);
}

// 样式设计 is the box of that name under the order's kind in the rights editor:
// unticked, the designer does not open, whatever else the operator holds.
TEST_F(OrderWindow, the_design_command_needs_the_kinds_design_box)
{
    int designers = 0;
    register_window(QStringLiteral("PrintTemplateWindow"), [&](const WindowRequest&) -> QWidget* {
        ++designers;
        return nullptr;
    });
    RepairOrderWindow* w = open();
    ASSERT_GE(w->combo(QStringLiteral("打印组合框"))->count(), 1);
    w->combo(QStringLiteral("打印组合框"))->setCurrentIndex(0);
    g_operator_rights = kOrderFormRights + QStringLiteral("913106=1#913107=0#");
    w->design_order_template();
    EXPECT_EQ(designers, 0);
    g_operator_rights = kOrderFormRights + QStringLiteral("913107=1#");
    w->design_order_template();
    EXPECT_EQ(designers, 1);
    register_window(QStringLiteral("PrintTemplateWindow"), {});
}

TEST_F(OrderWindow, the_shortage_request_opens_the_stock_document_for_the_saved_order)
{
    QString opened;
    register_window(QStringLiteral("StockDocumentWindow"), [&](const WindowRequest& r) -> QWidget* {
        opened = r.tag + QLatin1Char('|') + g_stock_doc_kind + QLatin1Char('|') + g_shortage_source_order_id;
        return nullptr;
    });
    exec("insert into wxsj (ID, KID, BH, KHXM, SH) values (50, '1', 'WX-50', '老客户', '3')");
    RepairOrderWindow* w = open(QStringLiteral("修改"), QStringLiteral("50"));
    w->request_missing_parts();
    EXPECT_EQ(opened, QStringLiteral("新增|qjsq|50"));
    register_window(QStringLiteral("StockDocumentWindow"), {});
}

TEST_F(OrderWindow, part_rows_count_by_state_and_keys_append_or_blank)
{
    const QString a = add_part(QStringLiteral("A1"), QStringLiteral("10"), QStringLiteral("10"));
    const QString b = add_part(QStringLiteral("B2"), QStringLiteral("10"), QStringLiteral("5"));
    set_switch("9997_03", "真");
    RepairOrderWindow* w = open();
    w->combo(QStringLiteral("库房组合框"))->setCurrentIndex(0);
    DataGrid* grid = w->parts_grid();
    const int zt = w->field_column(QStringLiteral("ZT"));
    const int dj = w->field_column(QStringLiteral("DJ"));
    grid->setCurrentCell(1, 1);
    w->put_part_into_order_grid(a);
    grid->set_cell_text(1, dj, QStringLiteral("10"));
    grid->setCurrentCell(2, 1);
    w->put_part_into_order_grid(b);
    grid->set_cell_text(2, dj, QStringLiteral("5"));
    EXPECT_EQ(grid->cell_text(1, zt), QStringLiteral("待用"));
    w->put_part_into_order_grid(QString());
    EXPECT_EQ(w->edit(QStringLiteral("材料费编辑框"))->text(), QStringLiteral("0.00"));  // 待用 is out of the fee

    EXPECT_EQ(w->line_states_offered(1), (QStringList{QStringLiteral("待用"), QStringLiteral("已用")}));
    w->state().modified = 0;
    w->choose_line_state(1, QStringLiteral("已用"));
    EXPECT_EQ(w->state().modified, 1);
    EXPECT_EQ(w->edit(QStringLiteral("材料费编辑框"))->text(), QStringLiteral("10.00"));
    EXPECT_TRUE(w->line_states_offered(5).isEmpty());  // no part

    // "刷新全部单价" prices every row again (here at the same cost).
    write_ini(g_config_path, QStringLiteral("单价名称"), QStringLiteral("1"), QStringLiteral("库存成本价"));
    const int je = w->field_column(QStringLiteral("JE"));
    const QString amount = grid->cell_text(1, je);
    w->run_price_link(QStringLiteral("刷新全部单价"));
    EXPECT_EQ(grid->cell_text(1, je), amount);
    EXPECT_EQ(w->edit(QStringLiteral("材料费编辑框"))->text(), QStringLiteral("10.00"));

    // A key on the last row appends exactly one row; on another row none.
    const int rows = grid->rowCount();
    grid->setCurrentCell(rows - 1, 1);
    w->handle_parts_grid_key(Qt::Key_A);
    EXPECT_EQ(grid->rowCount(), rows + 1);
    grid->setCurrentCell(3, 1);
    w->handle_parts_grid_key(Qt::Key_A);
    EXPECT_EQ(grid->rowCount(), rows + 1);
    // Delete blanks the row and takes it out of the fee at once.
    grid->setCurrentCell(1, 1);
    w->handle_parts_grid_key(46);
    EXPECT_EQ(grid->cell_text(1, grid->last_column()), QString());
    EXPECT_EQ(w->edit(QStringLiteral("材料费编辑框"))->text(), QStringLiteral("0.00"));

    // A confirmed row ignores keys and offers no state.
    grid->set_cell_text(2, zt, QStringLiteral("已确认"));
    EXPECT_TRUE(w->line_states_offered(2).isEmpty());
    grid->setCurrentCell(2, 1);
    w->handle_parts_grid_key(46);
    EXPECT_EQ(grid->cell_text(2, grid->last_column()), b);
}

// 李四 holds 2 of a part of which 总仓 holds 16 (at 30; his at 35.50). The
// picker names both figures; every row says which stock it takes from, and a
// quantity his holding no longer covers moves the row to the warehouse openly.
// A part number refused for want of a repairman, typed again into the same
// cell once he is chosen, is looked up: name and price.
TEST_F(OrderWindow, a_part_number_typed_again_after_the_repairman_was_chosen_is_looked_up)
{
    const QString part = add_part(QStringLiteral("P-1"), QStringLiteral("16"), QStringLiteral("30"));
    exec("update pjsj set WXJ='50' where ID=?", {part});
    RepairOrderWindow* w = open();
    take_in_for_parts(w);
    w->combo(QStringLiteral("员工组合框"))->setCurrentIndex(-1);
    DataGrid* grid = w->parts_grid();
    const auto type_code = [&] {
        grid->setCurrentCell(1, 1);
        grid->set_cell_text(1, 1, QStringLiteral("P-1"));
    };
    type_code();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请选择员工"));
    EXPECT_TRUE(grid->cell_text(1, grid->last_column()).isEmpty());
    w->combo(QStringLiteral("员工组合框"))->setCurrentIndex(0);
    type_code();
    EXPECT_EQ(grid->cell_text(1, grid->last_column()), part);
    EXPECT_FALSE(grid->cell_text(1, w->field_column(QStringLiteral("MC"))).isEmpty());
    EXPECT_FALSE(grid->cell_text(1, w->field_column(QStringLiteral("DJ"))).isEmpty());
}

// The clerk types a part number into the code cell and leaves it by a key or
// by clicking another cell: the cell he typed into is looked up, wherever the
// cursor went. Refused for want of a chosen repairman, the same number typed
// again is looked up; a number that matches no part opens the picker with it.
TEST_F(OrderWindow, a_part_number_typed_and_left_either_resolves_or_opens_the_picker_with_it)
{
    const QString part = add_part(QStringLiteral("P-1"), QStringLiteral("16"), QStringLiteral("30"));
    exec("update pjsj set WXJ='50' where ID=?", {part});
    RepairOrderWindow* w = open();
    w->show();
    QApplication::setActiveWindow(w);
    take_in_for_parts(w);
    w->combo(QStringLiteral("员工组合框"))->setCurrentIndex(-1);
    DataGrid* grid = w->parts_grid();
    const int sl = w->field_column(QStringLiteral("SL"));
    const int mc = w->field_column(QStringLiteral("MC"));
    const int source = w->field_column(QStringLiteral("KCB"));
    const auto type_into_code_cell = [&](int row, const QString& text, const std::function<void()>& leave) {
        grid->setCurrentCell(row, 1);
        grid->editItem(grid->item(row, 1));
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
        ASSERT_TRUE(editor);
        editor->setText(text);
        leave();
    };
    const auto down_key = [&] { QTest::keyClick(grid->indexWidget(grid->currentIndex()), Qt::Key_Down); };

    type_into_code_cell(1, QStringLiteral("P-1"), down_key);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("请选择员工")});
    EXPECT_TRUE(grid->cell_text(1, grid->last_column()).isEmpty());
    w->combo(QStringLiteral("员工组合框"))->setCurrentIndex(0);
    type_into_code_cell(1, QStringLiteral("P-1"), down_key);
    EXPECT_EQ(grid->cell_text(1, grid->last_column()), part);
    EXPECT_EQ(grid->cell_text(1, mc), QStringLiteral("配件P-1"));
    EXPECT_FALSE(grid->cell_text(1, w->field_column(QStringLiteral("DJ"))).isEmpty());
    EXPECT_EQ(grid->cell_text(1, source), QStringLiteral("总仓"));

    // Left by a click on the quantity cell of its own row.
    type_into_code_cell(2, QStringLiteral("P-1"), [&] {});
    grid->set_cell_text(1, grid->last_column(), QString());  // row 1 no longer holds it
    grid->setCurrentCell(2, sl);
    EXPECT_EQ(grid->cell_text(2, grid->last_column()), part);

    // No part has the number: the picker opens with it; closed, the text stays.
    QStringList searched;
    PickerAnswers answer([&](PickerDialog* picker) {
        searched << picker->search_box()->text();
        picker->reject();
    });
    type_into_code_cell(3, QStringLiteral("X-9"), down_key);
    answer.stop();
    EXPECT_EQ(searched, QStringList{QStringLiteral("X-9")});
    EXPECT_EQ(grid->cell_text(3, 1), QStringLiteral("X-9"));
    EXPECT_TRUE(grid->cell_text(3, grid->last_column()).isEmpty());
}

// A second line of a part already on the order: the move is offered once; 否,
// and the picker closed after it, leave the line to the clerk, and the save
// names it rather than drop it. 是 goes to the part's line and takes the typed
// number out.
TEST_F(OrderWindow, a_part_already_on_the_order_is_offered_once_and_its_second_line_is_never_dropped)
{
    const QString part = add_part(QStringLiteral("P-1"), QStringLiteral("16"), QStringLiteral("30"));
    RepairOrderWindow* w = open();
    take_in_for_parts(w);
    DataGrid* grid = w->parts_grid();
    grid->setCurrentCell(1, 1);
    w->put_part_into_order_grid(part);
    ASSERT_EQ(grid->cell_text(1, grid->last_column()), part);
    prompts->shown.clear();

    const QString question = QStringLiteral("此配件信息已存在！\r\n\r\n是否移动到此配件位置？");
    prompts->reject();
    grid->setCurrentCell(2, 1);
    grid->set_cell_text(2, 1, QStringLiteral("P-1"));
    EXPECT_EQ(prompts->texts(), QStringList{question});
    EXPECT_EQ(grid->cell_text(2, 1), QStringLiteral("P-1"));
    EXPECT_TRUE(grid->cell_text(2, grid->last_column()).isEmpty());

    // The picker opened on the line and closed without a choice asks nothing more.
    PickerAnswers answer([](PickerDialog* picker) { picker->reject(); });
    grid->setCurrentCell(2, 1);
    w->pick_part_for_order();
    answer.stop();
    EXPECT_EQ(prompts->texts(), QStringList{question});

    // The save refuses the unfinished line by its number and stores nothing.
    EXPECT_FALSE(save(w));
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("第2行"))) << prompts->last_text().toStdString();
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("P-1"))) << prompts->last_text().toStdString();
    EXPECT_EQ(count("select count(*) from wxsj"), 0);

    // 是 on another row: the cursor goes to the part's line, the typed number goes.
    prompts->accept();
    grid->setCurrentCell(3, 1);
    grid->set_cell_text(3, 1, QStringLiteral("P-1"));
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->cell_text(3, 1), QString());

    // Deleted, the second line is gone and the order saves its one line.
    grid->setCurrentCell(2, 1);
    w->handle_parts_grid_key(46);
    ASSERT_TRUE(save(w)) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(count("select count(*) from wxmx where DJID=?", {saved_id()}), 1);
}

TEST_F(OrderWindow, part_rows_show_the_stock_they_take_from_and_the_picker_shows_the_holding)
{
    const QString part = add_part(QStringLiteral("P-1"), QStringLiteral("16"), QStringLiteral("30"));
    exec("update pjsj set XS='假' where ID=?", {part});  // listed by the picker
    exec("insert into ygpjkc (PJID, KFID, YGID, Qty, Price) values (?, ?, ?, 2, 35.5)", {part, kWarehouse, kRepairman});
    RepairOrderWindow* w = open();
    take_in(w);
    w->combo(QStringLiteral("库房组合框"))->setCurrentIndex(0);
    DataGrid* grid = w->parts_grid();
    const int code = 1;
    const int sl = w->field_column(QStringLiteral("SL"));
    const int source = w->field_column(QStringLiteral("KCB"));
    ASSERT_GT(source, 0);
    EXPECT_EQ(grid->cell_text(0, source), QStringLiteral("取自"));
    const auto type_code = [&] {
        grid->setCurrentCell(1, code);
        grid->set_cell_text(1, code, QStringLiteral("P-1"));
    };

    // Nobody dispatched; then dispatched but no 员工 chosen on the tab.
    type_code();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请先派工， 再选择员工!"));
    pick_first_repairman(w);
    w->combo(QStringLiteral("员工组合框"))->setCurrentIndex(-1);
    grid->set_cell_text(1, code, QString());
    type_code();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请选择员工"));
    EXPECT_TRUE(grid->cell_text(1, grid->last_column()).isEmpty());
    w->combo(QStringLiteral("员工组合框"))->setCurrentIndex(0);

    // The picker: the warehouse's 16 and his 2, each under its name; the pick fills row 1.
    QStringList titles;
    QStringList shown;
    PickerAnswers answer([&](PickerDialog* picker) {
        DataGrid* list = picker->grid();
        for (int c = 0; c < list->last_column(); ++c)
            titles << list->cell_text(0, c);
        for (int r = 1; r <= list->last_row(); ++r) {
            if (list->cell_text(r, list->last_column()) != part)
                continue;
            for (int c = 0; c < list->last_column(); ++c)
                shown << list->cell_text(r, c);
            list->setCurrentCell(r, 0);
        }
        picker->return_picker_selection();
        if (picker->isVisible())
            picker->accept();
    });
    grid->set_cell_text(1, code, QString());
    grid->setCurrentCell(1, code);
    w->pick_part_for_order();
    answer.stop();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("编号"), QStringLiteral("配件名称"), QStringLiteral("型号"),
                                   QStringLiteral("库存数量"), QStringLiteral("李四持有")}));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("P-1"), QStringLiteral("配件P-1"), QString(), QStringLiteral("16"),
                                  QStringLiteral("2")}));
    ASSERT_EQ(grid->cell_text(1, grid->last_column()), part);
    EXPECT_EQ(grid->cell_text(1, source), QStringLiteral("李四持有"));

    // 3 is more than he holds: the row goes to the warehouse, and says so; 2 brings it back.
    prompts->shown.clear();
    grid->setCurrentCell(1, sl);
    grid->set_cell_text(1, sl, QStringLiteral("3"));
    EXPECT_EQ(grid->cell_text(1, source), QStringLiteral("总仓"));
    grid->set_cell_text(1, sl, QStringLiteral("2"));
    EXPECT_EQ(grid->cell_text(1, source), QStringLiteral("李四持有"));
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("第1行改为取自总仓！"), QStringLiteral("第1行改为取自李四持有！")}));

    // Saved, the line has left his holding, and the reloaded row still says so.
    ASSERT_TRUE(save(w)) << prompts->texts().join('|').toStdString();
    const QString id = saved_id();
    EXPECT_EQ(value("select KCB from wxmx where DJID=?", {id}), QStringLiteral("ygpjkc"));
    EXPECT_EQ(number("select Qty from ygpjkc where PJID=?", {part}), 0);
    EXPECT_EQ(number("select Qty from pjkc where PJID=?", {part}), 16);
    EXPECT_EQ(grid->cell_text(1, source), QStringLiteral("李四持有"));
}

// The order's part left 李四's holding. Handed over on the form (周七 added,
// then 李四 removed), the row shows the shelf, as 周七 holds none of it, and a
// row added for a part 周七 holds shows his holding; the save gives 李四 his
// part back and takes each row from the stock it showed.
TEST_F(OrderWindow, after_a_hand_over_each_row_shows_the_stock_the_save_takes_it_from)
{
    const QString part = add_part(QStringLiteral("P-1"), QStringLiteral("16"), QStringLiteral("30"));
    const QString other = add_part(QStringLiteral("Q-1"), QStringLiteral("5"), QStringLiteral("30"));
    // 李四 holds one P-1, 周七 one Q-1.
    exec("insert into ygpjkc (PJID, KFID, YGID, Qty, Price, Total) values "
         "(?, ?, '2', 1, 30, 30), (?, ?, '3', 1, 30, 30)",
         {part, kWarehouse, other, kWarehouse});
    RepairOrderWindow* w = open();
    take_in_for_parts(w);
    const int source = w->field_column(QStringLiteral("KCB"));
    ASSERT_GT(source, 0);
    w->parts_grid()->setCurrentCell(1, 1);
    w->parts_grid()->set_cell_text(1, 1, QStringLiteral("P-1"));
    ASSERT_EQ(w->parts_grid()->cell_text(1, source), QStringLiteral("李四持有"));
    ASSERT_TRUE(save(w)) << prompts->texts().join('|').toStdString();
    const QString id = saved_id();

    RepairOrderWindow* again = open(QStringLiteral("修改"), id);
    DataGrid* grid = again->parts_grid();
    ASSERT_EQ(grid->cell_text(1, source), QStringLiteral("李四持有"));
    again->staff_grid()->setCurrentCell(0, 0);
    again->pick_repairman();
    again->choose_from_side_list(0);
    again->staff_grid()->setCurrentCell(1, 0);
    prompts->accept();
    again->remove_repairman(46);
    ASSERT_EQ(again->combo(QStringLiteral("员工组合框"))->currentText(), QStringLiteral("周七"));
    EXPECT_EQ(grid->cell_text(1, source), QStringLiteral("总仓"));
    grid->setCurrentCell(2, 1);
    grid->set_cell_text(2, 1, QStringLiteral("Q-1"));
    ASSERT_EQ(grid->cell_text(2, grid->last_column()), other);
    EXPECT_EQ(grid->cell_text(1, source), QStringLiteral("总仓"));
    EXPECT_EQ(grid->cell_text(2, source), QStringLiteral("周七持有"));

    ASSERT_TRUE(save(again)) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(query_rows("select PJID, ifnull(KCB, ''), TYGID from wxmx where DJID=? order by ID", {id}),
              (QStringList{part + QStringLiteral("||3"), other + QStringLiteral("|ygpjkc|3")}));
    EXPECT_EQ(query_rows("select PJID, YGID, Qty from ygpjkc order by PJID, YGID"),
              (QStringList{part + QStringLiteral("|2|1"), other + QStringLiteral("|3|0")}));
    EXPECT_EQ(query_rows("select PJID, Qty from pjkc order by PJID"),
              (QStringList{part + QStringLiteral("|15"), other + QStringLiteral("|5")}));
    EXPECT_EQ(grid->cell_text(1, source), QStringLiteral("总仓"));
    EXPECT_EQ(grid->cell_text(2, source), QStringLiteral("周七持有"));
}

TEST_F(OrderWindow, a_double_click_in_the_staff_list_takes_one_repairman)
{
    RepairOrderWindow* w = open();
    take_in(w);
    w->staff_grid()->setCurrentCell(0, 0);
    w->pick_repairman();
    QTreeWidget* side = w->side_list();
    ASSERT_EQ(side->topLevelItemCount(), 2);
    // The clicks' timing is set by the double-click interval, not by how fast
    // the machine runs them.
    const int interval = QApplication::doubleClickInterval();
    const auto restore_interval = qScopeGuard([interval] { QApplication::setDoubleClickInterval(interval); });
    QApplication::setDoubleClickInterval(600000);
    // A double-click: the first click takes 李四 and 周七 moves up under the
    // pointer, where the rest of the double-click lands.
    emit side->itemClicked(side->topLevelItem(0), 1);
    emit side->itemActivated(side->topLevelItem(0), 1);
    emit side->itemClicked(side->topLevelItem(0), 1);
    EXPECT_EQ(w->staff_grid()->rowCount(), 2);  // the header and 李四
    EXPECT_EQ(w->staff_grid()->cell_text(1, 1), QStringLiteral("李四"));
    EXPECT_EQ(side->topLevelItemCount(), 1);
    // A click of its own later (the interval over) takes the next one.
    QApplication::setDoubleClickInterval(0);
    emit side->itemClicked(side->topLevelItem(0), 1);
    EXPECT_EQ(w->staff_grid()->cell_text(2, 1), QStringLiteral("周七"));
}

TEST_F(OrderWindow, fees_add_up_when_a_part_is_priced_after_the_charge_and_when_its_row_is_deleted)
{
    const QString part = add_part(QStringLiteral("P-7"), QStringLiteral("10"), QStringLiteral("30"));
    exec("update pjsj set WXJ='50' where ID=?", {part});
    RepairOrderWindow* w = open();
    take_in(w);
    pick_first_repairman(w);
    w->combo(QStringLiteral("库房组合框"))->setCurrentIndex(0);
    QLineEdit* inspection = w->edit(QStringLiteral("检查费编辑框"));
    QLineEdit* material = w->edit(QStringLiteral("材料费编辑框"));
    const auto stored_fees = [&] {
        return value("select printf('%.2f+%.2f+%.2f=%.2f', JCF, CLF, QTF, HJJE) from wxsj where ID=?", {saved_id()});
    };

    // The charge is typed first: all of it is inspection fee.
    QLineEdit* charge = w->edit(QStringLiteral("应付金额编辑框"));
    type_text(charge, QStringLiteral("130"));
    emit charge->editingFinished();
    EXPECT_EQ(inspection->text(), QStringLiteral("130.00"));

    // A part typed in takes the order form's own price kind (维修价) ...
    w->parts_grid()->setCurrentCell(1, 1);
    w->put_part_into_order_grid(part);
    EXPECT_EQ(material->text(), QStringLiteral("50.00"));
    EXPECT_EQ(inspection->text(), QStringLiteral("80.00"));
    // ... and priced again from the 价格选择 balloon.
    w->parts_grid()->setCurrentCell(1, w->field_column(QStringLiteral("DJ")));
    w->run_balloon_link(QStringLiteral("进货价"));
    EXPECT_EQ(material->text(), QStringLiteral("30.00"));
    EXPECT_EQ(inspection->text(), QStringLiteral("100.00"));
    ASSERT_TRUE(save(w)) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(stored_fees(), QStringLiteral("100.00+30.00+0.00=130.00"));

    // The row deleted: its material goes back into the inspection fee.
    w->parts_grid()->setCurrentCell(1, 1);
    w->handle_parts_grid_key(46);
    EXPECT_EQ(material->text(), QStringLiteral("0.00"));
    EXPECT_EQ(inspection->text(), QStringLiteral("130.00"));
    ASSERT_TRUE(save(w)) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(stored_fees(), QStringLiteral("130.00+0.00+0.00=130.00"));

    // An inspection fee typed by itself: the charge follows it.
    type_text(inspection, QStringLiteral("60"));
    emit inspection->editingFinished();
    EXPECT_EQ(charge->text(), QStringLiteral("60.00"));
    ASSERT_TRUE(save(w)) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(stored_fees(), QStringLiteral("60.00+0.00+0.00=60.00"));
}

// The charge the parts line filled ("0.00") is selected by the click or the
// Tab that enters it, so "80" typed is 80; a figure the clerk typed is not.
TEST_F(OrderWindow, a_figure_the_form_put_in_a_money_box_is_replaced_by_what_is_typed)
{
    RepairOrderWindow* w = open();
    w->pages()->setCurrentIndex(PageSettlement);
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    QLineEdit* charge = w->edit(QStringLiteral("应付金额编辑框"));
    QLineEdit* discount = w->edit(QStringLiteral("优惠编辑框"));
    charge->setText(QStringLiteral("0.00"));
    discount->setFocus();
    QTest::mouseClick(charge, Qt::LeftButton, {}, QPoint(charge->width() / 2, charge->height() / 2));
    ASSERT_TRUE(charge->hasFocus());
    QTest::keyClicks(charge, QStringLiteral("80"));
    EXPECT_EQ(charge->text(), QStringLiteral("80"));

    // Typed by the clerk: a click back in places the caret as usual.
    discount->setFocus();
    QTest::mouseClick(charge, Qt::LeftButton, {}, QPoint(charge->width() - 4, charge->height() / 2));
    QTest::keyClicks(charge, QStringLiteral("5"));
    EXPECT_EQ(charge->text(), QStringLiteral("805"));

    // Entered by the keyboard.
    charge->setText(QStringLiteral("130.00"));
    discount->setText(QStringLiteral("0.00"));
    charge->setFocus();
    discount->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return discount->selectedText() == QStringLiteral("0.00"); }, 10000));
    QTest::keyClicks(discount, QStringLiteral("7"));
    EXPECT_EQ(discount->text(), QStringLiteral("7"));
    w->hide();
}

TEST_F(OrderWindow, an_order_finished_by_a_double_click_and_audited_from_the_toolbar_is_stored_finished)
{
    RepairOrderWindow* w = open();
    take_in(w);
    pick_first_repairman(w);
    show_record_in_combo(QStringLiteral("khsj"), w->combo(QStringLiteral("往来单位组合框")), kPartner);
    QComboBox* account = w->combo(QStringLiteral("帐户组合框"));
    ASSERT_GE(account->count(), 1);
    account->setCurrentIndex(0);
    ASSERT_TRUE(save(w)) << prompts->texts().join('|').toStdString();
    ASSERT_EQ(value("select HHZT from wxsj where ID=?", {saved_id()}), QStringLiteral("在修"));

    w->show();
    QApplication::setActiveWindow(w);
    QLineEdit* finished = w->edit(QStringLiteral("完工时间编辑框"));
    finished->setFocus();
    QTest::mouseDClick(finished, Qt::LeftButton);
    EXPECT_EQ(finished->text().left(10), QStringLiteral("2026-03-05"));
    auto* bar = w->findChild<QToolBar*>(QStringLiteral("工具条_维修单1"));
    ASSERT_TRUE(bar);
    QAction* audit = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == QStringLiteral("审核"))
            audit = a;
    ASSERT_TRUE(audit);
    prompts->accept();  // 数据已改变，是否保存？
    QTest::mouseClick(bar->widgetForAction(audit), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(value("select HHZT || '|' || SH from wxsj where ID=?", {saved_id()}), QStringLiteral("已完工|3"))
        << prompts->texts().join('|').toStdString();
    w->hide();
}

TEST_F(OrderWindow, a_typed_commission_switches_automatic_commission_off_unless_empty_or_the_same)
{
    RepairOrderWindow* w = open();
    w->pick_repairman();
    w->choose_from_side_list(0);
    DataGrid* staff = w->staff_grid();
    QCheckBox* automatic = w->check(QStringLiteral("选择框_自动提成"));
    ASSERT_TRUE(automatic->isChecked());
    w->remember_staff_cell(1, 2);
    const QString same = staff->cell_text(1, 2);
    w->note_commission_edit(1, 2);  // unchanged
    EXPECT_TRUE(automatic->isChecked());
    staff->set_cell_text(1, 3, QString());
    w->remember_staff_cell(1, 3);
    w->note_commission_edit(1, 3);  // empty
    EXPECT_TRUE(automatic->isChecked());
    w->remember_staff_cell(1, 2);
    staff->set_cell_text(1, 2, same + QStringLiteral("9"));
    EXPECT_FALSE(automatic->isChecked());

    // Removing asks, then the staff combo selects its first item or none.
    staff->setCurrentCell(1, 1);
    prompts->accept();
    w->remove_repairman(46);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("确定移除维修员李四吗？"));
    EXPECT_EQ(staff->rowCount(), 1);
    EXPECT_EQ(w->combo(QStringLiteral("员工组合框"))->count(), 0);
}

TEST_F(OrderWindow, a_rework_copy_carries_customer_and_appliance_into_a_new_number)
{
    exec("insert into wxsj (ID, KID, BH, KHXM, YDDH, DQPP, JH1, GJRQ, SH, WGRQ) values"
         " (60, '1', 'WX-60', '吴先生', '13600000000', '海鸥', 'SN-1', '', '3', '2026-03-01 10:00')");
    g_rework_pending = 1;
    g_rework_note = QStringLiteral("返修：同一故障");
    repair_order_hand_over_kind() = QStringLiteral("wxsj");
    RepairOrderWindow* w = open(QStringLiteral("新增"), QStringLiteral("60"));
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("维修工单返修信息——")));
    EXPECT_NE(w->edit(QStringLiteral("单号编辑框"))->text(), QStringLiteral("WX-60"));
    EXPECT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("吴先生"));
    EXPECT_EQ(w->edit(QStringLiteral("机号编辑框"))->text(), QStringLiteral("SN-1"));
    EXPECT_EQ(w->edit(QStringLiteral("购机时间编辑框"))->text(), QStringLiteral("0000-00-00 00:00"));
    EXPECT_EQ(w->edit(QStringLiteral("备注编辑框"))->text(), QStringLiteral("返修：同一故障"));
    EXPECT_EQ(w->edit(QStringLiteral("完工时间编辑框"))->text(), QStringLiteral("0000-00-00 00:00"));
    EXPECT_EQ(w->state().order_id, QString());
    EXPECT_EQ(w->state().audit_state, QString());

    // The save closes the form and ends the rework.
    w->show();
    ASSERT_TRUE(save(w)) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(g_rework_pending, 0);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(count("select count(*) from wxsj where KID='1'"), 2);
}

TEST_F(OrderWindow, save_and_copy_starts_an_order_waiting_for_the_same_appliance)
{
    RepairOrderWindow* w = open();
    take_in(w);
    w->combo(QStringLiteral("工单状态组合框"))->setCurrentIndex(1);
    w->save_and_copy_repair_order();
    EXPECT_EQ(count("select count(*) from wxsj where KID='1'"), 1);
    EXPECT_EQ(w->tag(), QStringLiteral("新增"));
    EXPECT_EQ(w->edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("陈大文"));
    EXPECT_EQ(w->edit(QStringLiteral("编辑框品牌"))->text(), QStringLiteral("海鸥"));
    EXPECT_EQ(w->edit(QStringLiteral("机号编辑框"))->text(), QString());
    EXPECT_EQ(w->combo(QStringLiteral("工单状态组合框"))->currentText(), QStringLiteral("待修"));
    EXPECT_NE(w->edit(QStringLiteral("单号编辑框"))->text(), value("select BH from wxsj where KID='1'"));
    // An empty serial asks first; No saves nothing.
    prompts->reject();
    w->save_and_copy_repair_order();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("机号为空，是否继续保存?"));
    EXPECT_EQ(count("select count(*) from wxsj where KID='1'"), 1);
}

namespace {

// What a clerk finds in a form shown: every widget's kind, name, state and
// text, the grids' cells, and the order Tab moves through the boxes.
QStringList form_as_found(RepairOrderWindow* w)
{
    w->show();
    QCoreApplication::sendPostedEvents();
    const auto hidden = qScopeGuard([w] { w->hide(); });
    QStringList found{w->windowTitle()};
    for (QWidget* widget : w->findChildren<QWidget*>()) {
        QString line = QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName()
                       + (widget->isEnabled() ? QStringLiteral(" on") : QStringLiteral(" off"))
                       + (widget->isVisibleTo(w) ? QStringLiteral(" seen") : QStringLiteral(" hidden"));
        if (auto* e = qobject_cast<QLineEdit*>(widget))
            line += QLatin1Char(' ') + e->text() + (e->isReadOnly() ? QStringLiteral(" ro") : QString());
        else if (auto* c = qobject_cast<QComboBox*>(widget))
            line += QStringLiteral(" %1 of %2 ").arg(c->currentIndex()).arg(c->count()) + c->currentText();
        else if (auto* b = qobject_cast<QCheckBox*>(widget))
            line += b->isChecked() ? QStringLiteral(" checked") : QStringLiteral(" unchecked");
        else if (auto* l = qobject_cast<QLabel*>(widget))
            line += QLatin1Char(' ') + l->text();
        else if (auto* g = qobject_cast<DataGrid*>(widget))
            for (int r = 0; r < g->rowCount(); ++r)
                for (int c = 0; c < g->columnCount(); ++c)
                    line += QLatin1Char('|') + g->cell_text(r, c);
        else if (auto* t = qobject_cast<QTabWidget*>(widget))
            line += QStringLiteral(" page %1").arg(t->currentIndex());
        found << line;
    }
    // Which of two widgets apart was raised last does not show.
    std::sort(found.begin() + 1, found.end());
    QStringList tab_order;
    QWidget* next = w->nextInFocusChain();
    for (int i = 0; next && next != w && i < 1000; ++i, next = next->nextInFocusChain())
        tab_order << next->objectName();
    found << tab_order.join(QLatin1Char(','));
    return found;
}

} // namespace

// A form built ahead a piece at a time and readied for its first frame opens
// as one built at once: the same boxes, states, texts, grids and Tab order,
// new or an audited order; and it saves at once.
TEST_F(OrderWindow, a_form_built_ahead_and_readied_opens_as_one_built_at_once)
{
    exec("insert into wxsj (ID, KID, BH, KHXM, SH, BZ, WGRQ) values (40, '1', 'WX-40', '老客户', '3', '旧', '')");
    for (const auto& [tag, id] : {std::pair{QStringLiteral("修改"), QStringLiteral("40")},
                                  std::pair{QStringLiteral("新增"), QString()}}) {
        SCOPED_TRACE(tag.toStdString());
        RepairOrderWindow* at_once = open(tag, id);
        const QStringList expected = form_as_found(at_once);
        windows.clear();  // its number drawn again by the next form

        windows.push_back(std::make_unique<RepairOrderWindow>(RepairOrderWindow::BuiltAhead{}));
        RepairOrderWindow* ahead = windows.back().get();
        int pieces = 1;
        while (ahead->build_next_piece())
            ++pieces;
        EXPECT_EQ(pieces, 9);
        EXPECT_TRUE(ahead->whole());
        int steps = 1;
        while (ahead->warm_up_next_step())
            ++steps;
        EXPECT_EQ(steps, 18);
        EXPECT_FALSE(ahead->isVisible());
        EXPECT_FALSE(ahead->warm_up_next_step());
        repair_order_hand_over_id() = id;
        ahead->open_as(tag);
        const QStringList found = form_as_found(ahead);
        ASSERT_EQ(found.size(), expected.size());
        for (int i = 0; i < found.size(); ++i)
            EXPECT_EQ(found[i], expected[i]) << i;
    }
    RepairOrderWindow* w = windows.back().get();
    take_in(w);
    EXPECT_EQ(w->state().modified, 1);  // its boxes wired to it
    ASSERT_TRUE(save(w));
    EXPECT_EQ(value("select KHXM from wxsj where ID=?", {saved_id()}), QStringLiteral("陈大文"));

    // Opened before it was whole, a form finishes its building first.
    windows.push_back(std::make_unique<RepairOrderWindow>(RepairOrderWindow::BuiltAhead{}));
    RepairOrderWindow* half = windows.back().get();
    half->build_next_piece();
    half->build_next_piece();
    repair_order_hand_over_id().clear();
    half->open_as(QStringLiteral("新增"));
    EXPECT_TRUE(half->whole());
    EXPECT_EQ(half->combo(QStringLiteral("工单状态组合框"))->currentText(), QStringLiteral("待修"));
}

// The program keeps one form ready once a main window is built: built between
// events, taken by an opening, built again only after the one taken closed,
// and gone with the main window, unopened, leaving the caller's number for
// the form that opens.
TEST_F(OrderWindow, the_form_kept_ready_is_built_between_events_and_again_after_the_one_taken_closed)
{
    const auto cleared = qScopeGuard([] { clear_window_registry(); });
    keep_an_order_form_ready();
    auto main = std::make_unique<QWidget>();
    EXPECT_EQ(take_ready_order_form(), nullptr);
    run_main_window_built_work(main.get());
    const auto built = [&main] {
        auto* step = main->findChild<QTimer*>(QStringLiteral("时钟_备好工单窗口"));
        for (int i = 0; step && step->isActive() && i < 200; ++i)
            QTest::qWait(5);
        return step && !step->isActive();
    };
    ASSERT_TRUE(built());
    std::unique_ptr<RepairOrderWindow> taken(take_ready_order_form());
    ASSERT_NE(taken, nullptr);
    EXPECT_TRUE(taken->whole());
    EXPECT_FALSE(taken->isVisible());
    EXPECT_TRUE(taken->testAttribute(Qt::WA_WState_Created));  // its window made ahead
    EXPECT_EQ(taken->tag(), QString());
    ASSERT_TRUE(built());
    EXPECT_EQ(take_ready_order_form(), nullptr);  // none built while one is out

    repair_order_hand_over_id().clear();
    taken->open_as(QStringLiteral("新增"));
    EXPECT_EQ(taken->windowTitle(), QStringLiteral("工单信息－－新工单"));
    taken.reset();
    ASSERT_TRUE(built());
    QPointer<RepairOrderWindow> next = take_ready_order_form();
    ASSERT_FALSE(next.isNull());
    delete next.data();

    ASSERT_TRUE(built());
    g_caller_customer_id = QStringLiteral("13900001111");
    main.reset();
    EXPECT_EQ(take_ready_order_form(), nullptr);
    EXPECT_EQ(g_caller_customer_id, QStringLiteral("13900001111"));
    g_caller_customer_id.clear();
}

TEST_F(OrderWindow, the_main_menu_code_opens_the_registered_form)
{
    register_repair_order_window();
    EXPECT_TRUE(window_registered(QStringLiteral("RepairOrderWindow")));
}
