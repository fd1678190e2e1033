// What an operator may do is read as his row stands now: a document prints
// only with the rights of every warehouse and account it touches; the rights
// editor and the staff editor write no stale copy of a person over another
// computer's change; the stocktake, the opening balances, the import and the
// quick dispatch ask the rights their writes need.

#include "admin/import_records.h"
#include "admin/rights_window.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/login_window.h"
#include "app_frame/module_dispatcher.h"
#include "app_frame/operator_guard.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/shop/test_shop.h"
#include "app_frame/tests/support/test_support.h"
#include "documents/print_engine.h"
#include "documents/template_render.h"
#include "documents/template_table.h"
#include "finance/opening_balance_store.h"
#include "formats/xls_reader.h"
#include "repair_service/repair_management_query.h"
#include "staff/staff_edit_window.h"
#include "stock/stocktake.h"
#include "storage/database.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QTest>
#include <QTreeWidgetItem>

namespace {

const QString kWarehouseRefused = QStringLiteral("对不起，你无权使用该仓库！");
const QString kAccountRefused = QStringLiteral("对不起，你无权使用该帐户！");
const QString kStale = QStringLiteral("此记录已被其他电脑修改或删除，请重新打开！");

// The small shop with 李四 (staff 2) logged in as an ordinary operator whose
// rights are stored in his row.
class PeopleRights : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(test_shop::prepare(test_shop::Size{}));
        test_shop::start_session();
        log_in_with(full_rights_text());
    }
    void TearDown() override
    {
        stop_operator_guard();
        set_print_preview_handler({});
        KorvelTest::TearDown();
    }

    // His rights, as read at login and as stored.
    void log_in_with(const QString& rights)
    {
        stop_operator_guard();
        ASSERT_TRUE(g_database.execute(QStringLiteral("update ygsj set CZY='真', XS='假', XT='0', QX=? where ID=?"),
                                       {rights, test_shop::kStaff}));
        log_in_as(test_shop::kStaff, g_operator_name, rights);
    }
    // Another computer changes the row.
    void elsewhere(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(execute_on_own_connection(home_path(QStringLiteral("qz_data.wdb")), sql, params)) << sql.toStdString();
    }
    static QString value(const QString& sql, const QVariantList& params = {}) { return query_text(sql, params); }

    // A refusal of the operator as stored now went back to the login window
    // with its message: wait for it, then log him in again with the rights.
    void back_from_login(const QString& message, const QString& rights)
    {
        ASSERT_TRUE(QTest::qWaitFor([] { return LoginWindow::instance() != nullptr; }, 30000));
        EXPECT_EQ(prompts->last_text(), message);
        LoginWindow::instance()->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!g_database.is_open())
            ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
        test_shop::start_session();
        log_in_with(rights);
    }
};

const QString kRightChanged = QStringLiteral("当前操作员的权限已被修改，请重新登录！");

// --- prints

// Every enabled goods and money kind of the shipped database: a document
// touching warehouse 1 and cash account 283 prints with neither refused, and
// nothing is rendered when either is.
TEST_F(PeopleRights, a_document_prints_only_with_the_rights_of_its_warehouse_and_account)
{
    RecordSet kinds;
    ASSERT_TRUE(kinds.open(QStringLiteral("select ID from klb where XT='1' order by ID")));
    QStringList goods_and_money;
    while (kinds.next()) {
        const DocumentKind kind = load_document_kind(kinds.text(0));
        const DocumentFamily* family = document_family(kind[9]);
        if (family && kind[16].contains(QStringLiteral("{启用单据:真}"))
            && QStringView(family->window) != QStringView(u"RepairOrderWindow")
            && QStringView(family->window) != QStringView(u"ComplaintWindow"))
            goods_and_money << kinds.text(0);
    }
    kinds.close();
    EXPECT_GE(goods_and_money.size(), 10);
    int rendered = 0;
    set_print_preview_handler([&rendered](TemplateTable&) { ++rendered; });
    for (const QString& kind : goods_and_money) {
        SCOPED_TRACE(kind.toStdString());
        ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (KID, BH, RQ, SH, DWID, KFID, ZHID, BY2) "
                                                      "values (?, 'P-1', '2026-03-05', '2', ?, ?, ?, 'F')"),
                                       {kind, test_shop::kCustomer, test_shop::kWarehouse, test_shop::kCash}));
        const QString id = QString::number(g_database.last_insert_id());
        const QString template_id = value(QStringLiteral("select coalesce(min(ID), 1) from dylb where KID=?"), {kind});
        const QString right = kind_action_right(kind, KindAction::Print);
        struct Refusal {
            QString code;
            QString message;
        };
        for (const Refusal& r : {Refusal{QStringLiteral("911") + test_shop::kWarehouse, kWarehouseRefused},
                                 Refusal{QStringLiteral("912") + test_shop::kCash, kAccountRefused}}) {
            log_in_with(full_rights_without({r.code}));
            TemplateTable table;
            prompts->shown.clear();
            EXPECT_FALSE(print_with_right(right, template_id, QStringLiteral("单据"), id, QStringLiteral("P-1"), table));
            EXPECT_EQ(prompts->texts(), QStringList{r.message});
            EXPECT_EQ(rendered, 0);
        }
        // Granted both, it prints.
        log_in_with(full_rights_text());
        TemplateTable table;
        EXPECT_TRUE(print_with_right(right, template_id, QStringLiteral("单据"), id, QStringLiteral("P-1"), table))
            << prompts->texts().join('|').toStdString();
        EXPECT_EQ(rendered, 1);
        rendered = 0;
    }
}

// A preview shown while every right was held prints at a later press of its
// own, to paper or to a PDF file. By then another computer may have taken his
// login or his row, the print right, the document's warehouse, or limited him
// to his own orders: the print asks again, as stored at that moment, what the
// first press asked. It writes nothing, the preview closes, and where his
// standing or a right he used is gone the program goes back to the login
// window. A document's preview stays open beside its window; a list's is modal.
TEST_F(PeopleRights, a_shown_preview_prints_nothing_once_his_standing_or_a_right_is_gone)
{
    // A repair order of the warehouse that names no repairman.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (KID, BH, RQ, SH, KHXM, YDDH, KFID, BY2) "
                                                  "values (?, 'WX-PREVIEW', '2026-03-05', '2', '赵六', '13900001111', ?, 'F')"),
                                   {test_shop::kRepairKind, test_shop::kWarehouse}));
    const QString order = QString::number(g_database.last_insert_id());
    const QString template_id =
        value(QStringLiteral("select coalesce(min(ID), 1) from dylb where KID=?"), {test_shop::kRepairKind});
    const QString print_right = kind_action_right(test_shop::kRepairKind, KindAction::Print);
    DataGrid list;
    set_up_grid(&list, 22, 1, {60, 200, 0}, {QStringLiteral("No"), QStringLiteral("客户"), QStringLiteral("ID")});
    list.set_row_texts(list.append_row(), {QStringLiteral("1"), QStringLiteral("赵六 13900001111"), order});
    TemplateTable table;

    struct Preview {
        const char* name;
        bool of_a_document;
        std::function<void()> show;  // the first press of 打印, every right held
    };
    const Preview previews[] = {
        {"a document's preview", true,
         [&] {
             EXPECT_TRUE(print_with_right(print_right, template_id, QStringLiteral("维修单"), order,
                                          QStringLiteral("WX-PREVIEW"), table));
         }},
        {"a list's preview", false,
         [&] {
             if (check_right(print_right, true))
                 show_grid_print_preview(&list, QStringLiteral("维修单列表"));
         }},
    };
    const QString gone = QStringLiteral("当前操作员已不存在或已无登录系统的权力，请重新登录！");
    const QString row = QStringLiteral("update ygsj set QX=? where ID=?");
    QString limited = full_rights_text();
    limited.replace(QStringLiteral("#90010=0#"), QStringLiteral("#90010=1#"));
    struct Taken {
        const char* what;
        QString sql;
        QVariantList params;
        bool documents_only;  // a list touches no warehouse and no order of its own
        QString said;         // empty: it prints
        bool back_to_login;
    };
    const Taken cases[] = {
        {"nothing", QString(), {}, false, QString(), false},
        {"his login", QStringLiteral("update ygsj set CZY='假' where ID=?"), {test_shop::kStaff}, false, gone, true},
        {"his row", QStringLiteral("delete from ygsj where ID=?"), {test_shop::kStaff}, false, gone, true},
        {"the print right", row, {full_rights_without({print_right}), test_shop::kStaff}, false, kRightChanged, true},
        {"the warehouse", row, {full_rights_without({QStringLiteral("911") + test_shop::kWarehouse}), test_shop::kStaff},
         true, kRightChanged, true},
        {"own orders only", row, {limited, test_shop::kStaff}, true, QStringLiteral("对不起，你只能修改自己的单据！"), false},
    };
    // The staff row, for putting it back after another computer deleted it.
    ASSERT_TRUE(g_database.execute(QStringLiteral("create table ygsj_kept as select * from ygsj where ID=?"),
                                   {test_shop::kStaff}));
    int n = 0;
    for (const Preview& preview : previews)
        for (const Taken& taken : cases) {
            if (taken.documents_only && !preview.of_a_document)
                continue;
            SCOPED_TRACE(std::string(preview.name) + ", taken: " + taken.what);
            const QString pdf = home_path(QStringLiteral("prints/%1.pdf").arg(++n));
            ASSERT_TRUE(QDir().mkpath(QFileInfo(pdf).path()));
            prompts->shown.clear();
            ASSERT_TRUE(print_preview_after(preview.show, [&] {
                if (!taken.sql.isEmpty())
                    elsewhere(taken.sql, taken.params);
            }, pdf));
            if (taken.said.isEmpty()) {
                EXPECT_TRUE(read_file(pdf).trimmed().endsWith("%%EOF"));
                EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
                continue;
            }
            // Nothing written, not even an empty file; the preview is gone.
            EXPECT_FALSE(QFileInfo::exists(pdf));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            for (QWidget* w : QApplication::topLevelWidgets())
                EXPECT_FALSE(qobject_cast<QPrintPreviewDialog*>(w) && w->isVisible());
            if (taken.back_to_login) {
                back_from_login(taken.said, full_rights_text());
                if (value(QStringLiteral("select count(*) from ygsj where ID=?"), {test_shop::kStaff}) == "0") {
                    stop_operator_guard();  // nobody is logged in to write it
                    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into ygsj select * from ygsj_kept")));
                    log_in_with(full_rights_text());
                }
            } else {
                EXPECT_EQ(prompts->texts(), QStringList{taken.said});
                EXPECT_EQ(LoginWindow::instance(), nullptr);
                log_in_with(full_rights_text());
            }
        }
}

// --- the operator's row

TEST_F(PeopleRights, the_rights_editor_writes_nothing_over_another_computers_change)
{
    // Another operator, 王五, whose rights the editor shows.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into ygsj (BH, MC, MM, CZY, XS, XT, QX) "
                                                  "values ('009', '王五', '', '真', '假', '0', ?)"),
                                   {full_rights_text()}));
    const QString person = QString::number(g_database.last_insert_id());
    RightsWindow w;
    int row = -1;
    for (int r = 1; r <= w.operators()->last_row(); ++r)
        if (w.operators()->cell_text(r, w.operators()->last_column()) == person)
            row = r;
    ASSERT_GE(row, 1);
    w.operators()->setCurrentCell(row, 1);
    ASSERT_EQ(w.current_operator(), person);
    // Another computer takes his warehouse away while the editor shows him.
    const QString taken = full_rights_without({QStringLiteral("9111")});
    elsewhere(QStringLiteral("update ygsj set QX=? where ID=?"), {taken, person});
    QTreeWidgetItem* box = w.node(QStringLiteral("90012"));
    ASSERT_NE(box, nullptr);
    box->setCheckState(0, box->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    prompts->shown.clear();
    EXPECT_FALSE(w.save_operator_rights());
    EXPECT_EQ(prompts->texts(), QStringList{kStale});
    EXPECT_EQ(value(QStringLiteral("select QX from ygsj where ID=?"), {person}), taken);

    // Nor is his login taken away over another change.
    w.load_operator_rights(person);
    elsewhere(QStringLiteral("update ygsj set BZ='改过' where ID=?"), {person});
    prompts->shown.clear();
    prompts->accept();  // 确定取消此员工的登录权限吗？
    w.revoke_login();
    EXPECT_EQ(prompts->last_text(), kStale);
    EXPECT_EQ(value(QStringLiteral("select CZY from ygsj where ID=?"), {person}), QStringLiteral("真"));

    // Read again, his rights save.
    w.load_operator_rights(person);
    box->setCheckState(0, box->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    prompts->shown.clear();
    EXPECT_TRUE(w.save_operator_rights()) << prompts->texts().join('|').toStdString();
    EXPECT_NE(value(QStringLiteral("select QX from ygsj where ID=?"), {person}), taken);
    // The other computer's editor, which read him before, is refused in turn.
    EXPECT_GT(value(QStringLiteral("select XGBJ from ygsj where ID=?"), {person}).toLongLong(), 0);
}

TEST_F(PeopleRights, the_staff_editor_writes_nothing_over_another_computers_change)
{
    struct Change {
        const char* what;
        const char* sql;
    };
    const Change changes[] = {
        {"his login taken", "update ygsj set CZY='假' where ID=?"},
        {"he left", "update ygsj set XS='真' where ID=?"},
        {"renamed", "update ygsj set MC='王五二' where ID=?"},
    };
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into ygsj (BH, MC, MM, CZY, XS, XT, QX) "
                                                  "values ('009', '王五', '', '真', '假', '0', '')")));
    const QString person = QString::number(g_database.last_insert_id());
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(g_database.execute(QStringLiteral("update ygsj set CZY='真', XS='假', MC='王五' where ID=?"),
                                       {person}));
        g_staff_edit_id = person;
        StaffEditWindow w(QStringLiteral("修改"));
        const QString before = value(QStringLiteral("select CZY||XS||MC from ygsj where ID=?"), {person});
        elsewhere(QString::fromLatin1(c.sql), {person});
        const QString changed = value(QStringLiteral("select CZY||XS||MC from ygsj where ID=?"), {person});
        ASSERT_NE(before, changed);
        prompts->shown.clear();
        EXPECT_FALSE(w.save_staff_form());
        EXPECT_EQ(prompts->texts(), QStringList{kStale});
        EXPECT_EQ(value(QStringLiteral("select CZY||XS||MC from ygsj where ID=?"), {person}), changed);
    }
    // Opened again, the form saves, and a second save of the same form too.
    g_staff_edit_id = person;
    StaffEditWindow w(QStringLiteral("修改"));
    prompts->shown.clear();
    EXPECT_TRUE(w.save_staff_form()) << prompts->texts().join('|').toStdString();
    EXPECT_TRUE(w.save_staff_form()) << prompts->texts().join('|').toStdString();
}

// --- the stocktake

TEST_F(PeopleRights, the_stocktake_writes_nothing_once_the_warehouse_right_went)
{
    const QString date = QStringLiteral("2026-03-17");
    const QString number = open_stocktake(test_shop::kWarehouse, date);
    ASSERT_FALSE(number.isEmpty());
    RecordSet parts;
    ASSERT_TRUE(parts.open(QStringLiteral("select ID from pjsj order by ID limit 1")) && parts.next());
    const QString part = parts.text(0);
    parts.close();
    ASSERT_TRUE(store_counted_rows(number, test_shop::kWarehouse, date, {CountedEntry{1, part, QStringLiteral("3")}}));
    const auto kctz = [this] { return value(QStringLiteral("select group_concat(ID||KFID||PJID||ZDYGID) from kctz")); };
    const QString before = kctz();

    for (const QString& code : {QStringLiteral("911"), QStringLiteral("911") + test_shop::kWarehouse}) {
        SCOPED_TRACE(code.toStdString());
        // Taken by another computer: the write goes back to the login.
        elsewhere(QStringLiteral("update ygsj set QX=? where ID=?"), {full_rights_without({code}), test_shop::kStaff});
        EXPECT_TRUE(open_stocktake(test_shop::kWarehouse, QStringLiteral("2026-03-18")).isEmpty());
        back_from_login(kRightChanged, full_rights_text());
        elsewhere(QStringLiteral("update ygsj set QX=? where ID=?"), {full_rights_without({code}), test_shop::kStaff});
        EXPECT_FALSE(close_stocktake(test_shop::kWarehouse, date));
        back_from_login(kRightChanged, full_rights_text());
        EXPECT_EQ(kctz(), before);
        // Refused at his login: the box says why.
        log_in_with(full_rights_without({code}));
        prompts->shown.clear();
        EXPECT_TRUE(open_stocktake(test_shop::kWarehouse, QStringLiteral("2026-03-18")).isEmpty());
        EXPECT_EQ(prompts->texts(), QStringList{kWarehouseRefused});
        prompts->shown.clear();
        EXPECT_FALSE(close_stocktake(test_shop::kWarehouse, date));
        EXPECT_EQ(prompts->texts(), QStringList{kWarehouseRefused});
        EXPECT_EQ(kctz(), before);
        log_in_with(full_rights_text());
    }
    EXPECT_TRUE(close_stocktake(test_shop::kWarehouse, date));
    EXPECT_NE(kctz(), before);
}

// --- opening balances, the import, the quick dispatch

TEST_F(PeopleRights, opening_balances_ask_the_right_of_their_account_and_warehouse)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into pjsj (BH, MC, JLDW, LBBM, XS) "
                                                  "values ('NEW-1', '新配件', '个', '000000-1#', '假')")));
    const QString part = QString::number(g_database.last_insert_id());
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into kjkm (BH, FXMBH, MC, YE, XS) values ('100299', '-1', "
                                                  "'新银行', 0, '假')")));
    const QString account = QString::number(g_database.last_insert_id());
    const auto books = [] { return query_text(QStringLiteral("select (select group_concat(ID||YE) from kjkm)||'/'||"
                                                             "(select group_concat(ID||Qty) from pjkc)||'/'||"
                                                             "(select count(*) from qc)")); };
    const QString before = books();

    OpeningEntry money;
    money.kind = OpeningKind::Account;
    money.record_id = account;
    money.amount = QStringLiteral("100");
    log_in_with(full_rights_without({QStringLiteral("912") + account}));
    prompts->shown.clear();
    EXPECT_EQ(save_opening_balance(money).outcome, OpeningOutcome::Refused);
    EXPECT_EQ(prompts->texts(), QStringList{kAccountRefused});
    {
        OpeningEntry stock;
        stock.kind = OpeningKind::Part;
        stock.record_id = part;
        stock.warehouse_id = test_shop::kWarehouse;
        stock.new_quantity = QStringLiteral("2");
        stock.old_quantity = QStringLiteral("0");
        stock.cost_price = QStringLiteral("5");
        log_in_with(full_rights_without({QStringLiteral("911") + test_shop::kWarehouse}));
        prompts->shown.clear();
        EXPECT_NE(save_opening_balance(stock).outcome, OpeningOutcome::Saved);
        EXPECT_EQ(prompts->texts(), QStringList{kWarehouseRefused});
    }
    EXPECT_EQ(books(), before);
    // Taken by another computer after the login: nothing either.
    log_in_with(full_rights_text());
    elsewhere(QStringLiteral("update ygsj set QX=? where ID=?"),
              {full_rights_without({QStringLiteral("912") + account}), test_shop::kStaff});
    EXPECT_NE(save_opening_balance(money).outcome, OpeningOutcome::Saved);
    back_from_login(kRightChanged, full_rights_text());
    EXPECT_EQ(books(), before);
    // Granted, it is set.
    EXPECT_EQ(save_opening_balance(money).outcome, OpeningOutcome::Saved) << prompts->texts().join('|').toStdString();
}

TEST_F(PeopleRights, the_import_and_the_quick_dispatch_ask_what_the_orders_save_asks)
{
    const QString orders = QStringLiteral("select count(*)||'/'||group_concat(coalesce(WXYID,'')||HHZT) from wxsj");
    // The import writes new orders: the kind's 新增.
    XlsRows sheet{{XlsValue{XlsValue::Type::Text, QStringLiteral("客户名称"), 0}},
                  {XlsValue{XlsValue::Type::Text, QStringLiteral("导入客户"), 0}}};
    ImportPlan plan;
    plan.table = QStringLiteral("wxsj");
    ASSERT_TRUE(read_import_fields(plan.table, plan.fields));
    plan.columns = sheet_columns(sheet, 1);
    auto_pair_columns(plan.columns, plan.fields);
    plan.fixed = import_fixed_fields(plan.table, QStringLiteral("在修"));
    const QString before = value(orders);
    log_in_with(full_rights_without({kind_action_right(QStringLiteral("1"), KindAction::New)}));
    prompts->shown.clear();
    EXPECT_FALSE(import_sheet_rows(sheet, plan));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("对不起，你无权新增单据！")});
    EXPECT_EQ(value(orders), before);
    log_in_with(full_rights_text());
    EXPECT_TRUE(import_sheet_rows(sheet, plan)) << prompts->texts().join('|').toStdString();
    EXPECT_NE(value(orders), before);

    // 快速派工 changes a stored order: the kind's 修改, its warehouse's and
    // account's rights.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (KID, BH, RQ, SH, SHYG, HHZT, KFID, ZHID, BY2) "
                                                  "values ('1', 'Q-1', '2026-03-05 09:00', '2', '', '待修', ?, ?, 'F')"),
                                   {test_shop::kWarehouse, test_shop::kCash}));
    const QString order = QString::number(g_database.last_insert_id());
    struct Refusal {
        QString code;
        QString message;
    };
    const Refusal refusals[] = {
        {kind_action_right(QStringLiteral("1"), KindAction::Edit), QStringLiteral("对不起，你无权修改单据！")},
        {QStringLiteral("911") + test_shop::kWarehouse, kWarehouseRefused},
        {QStringLiteral("912") + test_shop::kCash, kAccountRefused},
    };
    const QString waiting = value(orders);
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.code.toStdString());
        log_in_with(full_rights_without({r.code}));
        prompts->shown.clear();
        EXPECT_FALSE(dispatch_repair_order(order, test_shop::kStaff, QStringLiteral("李四"),
                                           QStringLiteral("2026-03-17 10:00")));
        EXPECT_EQ(prompts->texts(), QStringList{r.message});
        EXPECT_EQ(value(orders), waiting);
    }
    log_in_with(full_rights_text());
    EXPECT_TRUE(dispatch_repair_order(order, test_shop::kStaff, QStringLiteral("李四"), QStringLiteral("2026-03-17 10:00")))
        << prompts->texts().join('|').toStdString();
    EXPECT_EQ(value(QStringLiteral("select HHZT from wxsj where ID=?"), {order}), QStringLiteral("在修"));
}

} // namespace
