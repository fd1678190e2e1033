// A page opened through a right (a window left open beside the main window or
// docked in it) keeps needing that right: when another computer takes it away,
// the page's next write is refused however many clicks came between, nothing
// is written and the program goes back to the login window.

#include "admin/appliance_model_edit_window.h"
#include "admin/partner_edit_window.h"
#include "admin/partner_list_window.h"
#include "app_frame/code_tree.h"
#include "app_frame/data_grid.h"
#include "app_frame/module_dispatcher.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/session.h"
#include "documents/document_routines.h"
#include "finance/batch_settlement_store.h"
#include "finance/income_expense_voucher.h"
#include "finance/receipt_payment.h"
#include "finance/subject_edit_window.h"
#include "finance/transfer_voucher.h"
#include "print_control.h"
#include "program_session.h"
#include "app_frame/stored_records.h"
#include "repair_service/repair_management_query.h"
#include "statistics/all_document_routines.h"
#include "statistics/document_query.h"
#include "stock/parts_catalog_window.h"
#include "stock/stock_document.h"

#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QTreeWidgetItemIterator>

namespace {

const QString kRightChanged = QStringLiteral("当前操作员的权限已被修改，请重新登录！");

class PageRights : public ProgramSession {
protected:
    void SetUp() override
    {
        ProgramSession::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
        ASSERT_TRUE(g_database.execute(
            QStringLiteral("insert into ygsj (MC, MM, CZY, XS, QX) values ('录入员', 'a', '真', '假', '')")));
        clerk_ = QString::number(g_database.last_insert_id());
        g_database.close();
    }

    // The clerk logs in with these rights (at the login window the program is
    // at: the first, or the one a refusal went back to).
    void log_in(const QString& rights)
    {
        if (!g_database.is_open())
            ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
        ASSERT_TRUE(g_database.execute(QStringLiteral("update ygsj set QX=? where ID=?"), {rights, clerk_}));
        g_database.close();
        LoginWindow* login = LoginWindow::instance();
        if (!login)
            login = new LoginWindow;  // the main window's creation closes it
        login->connect_system_database();
        login->operator_combo()->setEditText(QStringLiteral("录入员"));
        login->password_edit()->setText(QStringLiteral("a"));
        login->log_in_operator();
        ASSERT_EQ(g_operator_id, clerk_);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(MainWindow::instance());
    }

    // Opens the module and returns the window it left open.
    QWidget* open_page(const QString& code)
    {
        return left_open_by([&] { EXPECT_TRUE(open_module(code)) << code.toStdString(); });
    }
    // Runs open and returns the window it left open (docked, or beside the
    // main window).
    static QWidget* left_open_by(const std::function<void()>& open)
    {
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        const QWidget* docked = g_open_pages.isEmpty() ? nullptr : g_open_pages.last().data();
        open();
        if (!g_open_pages.isEmpty() && g_open_pages.last() != docked)
            return g_open_pages.last();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w->isVisible())
                return w;
        return nullptr;
    }

    // Another computer takes the clerk's rights away.
    void take_rights_away(const QString& rights)
    {
        ASSERT_TRUE(execute_on_own_connection(home_path(QStringLiteral("qz_data.wdb")),
                                              QStringLiteral("update ygsj set QX=? where ID=?"), {rights, clerk_}));
    }

    // Another computer runs sql on the clerk's row (its one parameter).
    void take_rights_away_with(const QString& sql)
    {
        ASSERT_TRUE(execute_on_own_connection(home_path(QStringLiteral("qz_data.wdb")), sql, {clerk_}));
    }

    static void click(QWidget* widget, QPoint at = QPoint(3, 3))
    {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    }

    // The refusal has said why and gone back to the login window.
    void expect_back_at_login(const QString& what)
    {
        // The way back to the login runs from the event loop: wait for it.
        ASSERT_TRUE(QTest::qWaitFor([] { return LoginWindow::instance() != nullptr; }, 30000)) << what.toStdString();
        EXPECT_EQ(prompts->last_text(), kRightChanged) << what.toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(MainWindow::instance(), nullptr) << what.toStdString();
        EXPECT_NE(LoginWindow::instance(), nullptr) << what.toStdString();
    }

    // The grid row whose last column holds the record's ID; -1 when none does.
    static int row_of(const DataGrid* grid, const QString& id)
    {
        int row = -1;
        for (int r = 1; r <= grid->last_row(); ++r)
            if (grid->cell_text(r, grid->last_column()) == id)
                row = r;
        return row;
    }

    static int rows_of(const QString& sql, const QVariantList& params = {})
    {
        return query_text(sql, params).toInt();
    }

    QString clerk_;
};

TEST_F(PageRights, partner_page_saves_and_deletes_nothing_once_its_right_is_gone)
{
    ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
    ASSERT_TRUE(g_database.execute(
        QStringLiteral("insert into khsj (BH, MC, LBBM, XS, XT) values ('T1', '老客户', '', '假', '假')")));
    const QString old_partner = QString::number(g_database.last_insert_id());
    const int partners = rows_of(QStringLiteral("select count(*) from khsj"));
    g_database.close();

    // The new partner's editor fills itself in and saves; the list waits for it.
    bool saved = true;
    register_window(QStringLiteral("PartnerEditWindow"), [&saved](const WindowRequest& r) -> QWidget* {
        PartnerEditWindow editor(r.tag);
        editor.box(QStringLiteral("MC"))->setText(QStringLiteral("新单位"));
        for (QTreeWidgetItemIterator it(editor.tree()); *it; ++it)
            if (tree_item_code(*it) == QStringLiteral("-1"))
                (*it)->setCheckState(0, Qt::Checked);
        saved = editor.save_partner();
        return nullptr;
    });

    // 新增 after a few clicks in the page.
    log_in(QStringLiteral("#5=1#5181=1#"));
    auto* page = qobject_cast<PartnerListWindow*>(open_page(QStringLiteral("5181")));
    ASSERT_TRUE(page);
    take_rights_away(QStringLiteral("#5=1#5181=0#"));
    click(page->grid()->viewport());
    click(page->tree()->viewport());
    click(page->grid()->viewport());
    page->run_partner_toolbar(QStringLiteral("新增"));
    EXPECT_FALSE(saved);
    expect_back_at_login(QStringLiteral("save"));
    ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
    EXPECT_EQ(rows_of(QStringLiteral("select count(*) from khsj")), partners);

    // 删除 of the row clicked on.
    log_in(QStringLiteral("#5=1#5181=1#"));
    page = qobject_cast<PartnerListWindow*>(open_page(QStringLiteral("5181")));
    ASSERT_TRUE(page);
    take_rights_away(QStringLiteral("#5=1#5181=0#"));
    DataGrid* grid = page->grid();
    const int row = row_of(grid, old_partner);
    ASSERT_GE(row, 1);
    click(grid->viewport(), grid->visualRect(grid->model()->index(row, 1)).center());
    grid->setCurrentCell(row, 1);
    prompts->accept();  // 是否确认删除数据？
    page->run_partner_toolbar(QStringLiteral("删除"));
    expect_back_at_login(QStringLiteral("delete"));
    ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
    EXPECT_EQ(rows_of(QStringLiteral("select count(*) from khsj where ID=?"), {old_partner}), 1);
    EXPECT_EQ(rows_of(QStringLiteral("select count(*) from khsj")), partners);
}

TEST_F(PageRights, parts_page_deletes_nothing_once_its_right_is_gone)
{
    ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into pjsj (BH, MC, JLDW, LBBM, XS) "
                                                  "values ('P1', '风扇电机', '个', '000000-1#', '假')")));
    const QString part = QString::number(g_database.last_insert_id());
    g_database.close();

    log_in(QStringLiteral("#5=1#5171=1#"));
    auto* page = qobject_cast<PartsCatalogWindow*>(open_page(QStringLiteral("5171")));
    ASSERT_TRUE(page);
    DataGrid* grid = page->grid();
    page->search_parts();
    const int row = row_of(grid, part);
    ASSERT_GE(row, 1);
    // With the right the page writes; a click on the main window is another
    // command, which the page's right does not concern.
    take_rights_away(QStringLiteral("#5=1#5171=0#"));
    click(MainWindow::instance());
    EXPECT_TRUE(run_checked_transaction(QStringLiteral("czjl"), QString(), [] {
        return g_database.execute(QStringLiteral("insert into czjl (SZ) values ('main window')"));
    }));
    click(grid->viewport(), grid->visualRect(grid->model()->index(row, 1)).center());
    grid->setCurrentCell(row, 1);
    prompts->accept();  // 是否确认删除数据？
    page->run_part_toolbar(3);
    expect_back_at_login(QStringLiteral("delete"));
    ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
    EXPECT_EQ(rows_of(QStringLiteral("select count(*) from pjsj where ID=?"), {part}), 1);
}

// The rights walk: every module code that leaves its window open. With its one
// right the page writes; once the right is taken away, a write after a click in
// the page is refused and nothing is written.
TEST_F(PageRights, every_page_opened_through_a_right_refuses_writes_once_the_right_is_gone)
{
    int walked = 0;
    for (const ModuleEntry& entry : module_table()) {
        if (!entry.window || entry.mode == WindowMode::Modal)
            continue;
        const QString code = QString::fromLatin1(entry.code);
        SCOPED_TRACE(code.toStdString());
        log_in(QStringLiteral("#") + code + QStringLiteral("=1#"));
        prompts->answers.clear();
        QWidget* page = open_page(code);
        ASSERT_TRUE(page) << "no page opened";
        const auto write = [&code] {
            return run_checked_transaction(QStringLiteral("czjl"), QString(), [&code] {
                return g_database.execute(QStringLiteral("insert into czjl (SZ) values (?)"), {code});
            });
        };
        click(page);
        EXPECT_TRUE(write());
        take_rights_away(QStringLiteral("#") + code + QStringLiteral("=0#"));
        click(page);
        click(page, QPoint(page->width() / 2, page->height() / 2));
        EXPECT_FALSE(write());
        expect_back_at_login(code);
        ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
        EXPECT_EQ(rows_of(QStringLiteral("select count(*) from czjl where SZ=?"), {code}), 1);
        ++walked;
    }
    EXPECT_EQ(walked, 17);  // 2111 … 4181: every page of the module table
}

// The pickers' 新增 asks the right of the editor's own menu road, whoever opens
// the picker, and each editor's save asks it again itself, whoever opened the
// editor: a clerk with the rights of the windows the pickers open from, without
// the editors' own rights, adds no record through any picker's 新增.
TEST_F(PageRights, pickers_new_entries_write_nothing_without_the_editors_rights)
{
    log_in(QStringLiteral("#2=1#2101=1#9131=1#913101=1#913102=1#4=1#4111=1#5=1#5211=0#"));
    const auto written = [] {
        return query_text(QStringLiteral("select (select count(*) from dqpp) || ':' || (select count(*) from jcxx)"
                                         " || ':' || (select count(*) from kjkm) || ':' || (select count(*) from pjsj)"
                                         " || ':' || (select count(*) from khsj) || ':' || (select count(*) from dqxh)"
                                         " || ':' || (select count(*) from dqlb)"));
    };
    const QString before = written();
    g_picker_class = QStringLiteral("2035");
    // Every picker that offers 新增: parts, partners, models, brands,
    // categories, expense and income categories, dictionary entries.
    for (const char* key : {"dqpp", "jcxx", "6402", "6051", "pjsj", "khsj", "dqxh", "dqlb"}) {
        SCOPED_TRACE(key);
        prompts->shown.clear();
        prompts->accept(QStringLiteral("新条目"));  // a name, were one asked
        PickerDialog picker(QString::fromLatin1(key));
        picker.toolbar_clicked(0);
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("您无权操作此模块！")});
        prompts->answers.clear();
        EXPECT_EQ(written(), before);
        EXPECT_NE(MainWindow::instance(), nullptr);
    }

    // The editors opened by any other road save nothing either.
    prompts->shown.clear();
    g_appliance_edit_table = QStringLiteral("dqpp");
    g_appliance_edit_id.clear();
    {
        ApplianceModelEditWindow brand(QStringLiteral("新增"));
        brand.brand_name->setText(QStringLiteral("新厂家"));
        EXPECT_FALSE(brand.save_appliance_record());
    }
    g_subject_edit_id = QStringLiteral("-4");  // under 6402 支出类别
    {
        SubjectEditWindow category(QStringLiteral("新增"));
        ASSERT_TRUE(category.init_subject_editor());
        category.findChild<QLineEdit*>(QStringLiteral("项目名编辑框"))->setText(QStringLiteral("新支出"));
        EXPECT_FALSE(category.save_subject_and_close());
    }
    EXPECT_EQ(prompts->texts(), QStringList(2, QStringLiteral("您无权操作此模块！")));
    EXPECT_EQ(written(), before);

    // With the editors' rights the same roads write.
    take_rights_away(QStringLiteral("#5222=1#5121=1#5221=1#5211=0#"));
    g_operator_rights = QStringLiteral("#5222=1#5121=1#5221=1#5211=0#");
    {
        ApplianceModelEditWindow brand(QStringLiteral("新增"));
        brand.brand_name->setText(QStringLiteral("新厂家"));
        EXPECT_TRUE(brand.save_appliance_record());
    }
    prompts->accept(QStringLiteral("新条目"));
    g_picker_class = QStringLiteral("2035");
    PickerDialog(QStringLiteral("jcxx")).toolbar_clicked(0);
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from jcxx where MC='新条目' and LBBM='2035'")),
              QStringLiteral("1"))
        << prompts->texts().join(QLatin1Char('|')).toStdString();
}

// An export is a copy of the shop's data: immediately before the file is
// written it checks, as stored now, that the clerk may still log in and holds
// the page's right. Taken away on another computer: no file, back to login.
TEST_F(PageRights, export_writes_no_file_once_the_right_or_the_login_is_gone)
{
    const QString folder = home_path(QStringLiteral("exports"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        const char* what;
        const char* sql;
        QString message;
    } takings[] = {
        {"right", "update ygsj set QX='#5=1#5181=0#' where ID=?", kRightChanged},
        {"login", "update ygsj set CZY='假' where ID=?",
         QStringLiteral("当前操作员已不存在或已无登录系统的权力，请重新登录！")},
    };
    // With the right, the list is exported.
    log_in(QStringLiteral("#5=1#5181=1#"));
    auto* page = qobject_cast<PartnerListWindow*>(open_page(QStringLiteral("5181")));
    ASSERT_TRUE(page);
    const QString kept = folder + QStringLiteral("/kept.xls");
    prompts->accept(kept);
    click(page->grid()->viewport());
    page->run_partner_toolbar(QStringLiteral("导出"));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("导出成功"));
    EXPECT_TRUE(QFileInfo::exists(kept));

    for (const auto& taking : takings) {
        SCOPED_TRACE(taking.what);
        if (!MainWindow::instance()) {
            log_in(QStringLiteral("#5=1#5181=1#"));
            page = qobject_cast<PartnerListWindow*>(open_page(QStringLiteral("5181")));
            ASSERT_TRUE(page);
        }
        click(page->grid()->viewport());
        ASSERT_TRUE(
            execute_on_own_connection(home_path(QStringLiteral("qz_data.wdb")), QString::fromUtf8(taking.sql), {clerk_}));
        const QString path = folder + QLatin1Char('/') + QString::fromLatin1(taking.what) + QStringLiteral(".xls");
        prompts->accept(path);
        page->run_partner_toolbar(QStringLiteral("导出"));
        // The way back to the login runs from the event loop: wait for it.
        ASSERT_TRUE(QTest::qWaitFor([] { return LoginWindow::instance() != nullptr; }, 30000));
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_EQ(prompts->last_text(), taking.message);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(MainWindow::instance(), nullptr);
        EXPECT_NE(LoginWindow::instance(), nullptr);
        ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
        ASSERT_TRUE(g_database.execute(QStringLiteral("update ygsj set CZY='真' where ID=?"), {clerk_}));
        g_database.close();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("kept.xls")});
}

// The program as it runs: the clerk logs in at the login window and shows a
// preview, the list's of 维修检测 (its 打印) or a stored repair order's (the
// order window's 打印). With nothing taken its print writes the PDF file;
// when another computer takes his login or the print right away while it is
// up, its print writes nothing and the program goes back to the login window.
TEST_F(PageRights, a_shown_preview_prints_nothing_after_another_computer_took_his_login_or_right)
{
    ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (KID, BH, RQ, SH, KHXM, YDDH, BY2) "
                                                  "values ('1', 'WX-0094', '2026-03-05', '2', '赵六', '13900001111', 'F')")));
    const QString order = QString::number(g_database.last_insert_id());
    g_database.close();
    const QString rights = QStringLiteral("#2=1#2111=1#");
    const struct {
        const char* name;
        std::function<QWidget*()> open;
    } previews[] = {
        {"维修检测", [this] { return open_page(QStringLiteral("2111")); }},
        {"repair order",
         [order] {
             g_repair_order_id = order;
             g_repair_order_kind = QStringLiteral("1");
             return left_open_by([] {
                 EXPECT_TRUE(open_window(QStringLiteral("RepairOrderWindow"), WindowMode::Modeless, QStringLiteral("修改")));
             });
         }},
    };
    const struct {
        const char* what;
        QString sql;
        QString message;
    } takings[] = {
        {"nothing", QString(), QString()},
        {"the login", QStringLiteral("update ygsj set CZY='假' where ID=?"),
         QStringLiteral("当前操作员已不存在或已无登录系统的权力，请重新登录！")},
        {"the print right", QStringLiteral("update ygsj set QX='#2=1#2111=1#913106=0#' where ID=?"), kRightChanged},
    };
    const QString folder = home_path(QStringLiteral("prints"));
    ASSERT_TRUE(QDir().mkpath(folder));
    int n = 0;
    for (const auto& preview : previews)
        for (const auto& taking : takings) {
            SCOPED_TRACE(std::string(preview.name) + ", taken: " + taking.what);
            if (!MainWindow::instance())
                log_in(rights);
            QPointer<QWidget> window = preview.open();
            ASSERT_TRUE(window);
            choose_print_entry(window);
            const std::function<void()> press = print_control(window);
            ASSERT_TRUE(press);
            click(window);
            const QString path = folder + QStringLiteral("/%1.pdf").arg(++n);
            prompts->shown.clear();
            ASSERT_TRUE(print_preview_after(press, [&] {
                if (!taking.sql.isEmpty())
                    take_rights_away_with(taking.sql);
            }, path));
            if (taking.sql.isEmpty()) {
                EXPECT_TRUE(read_file(path).trimmed().endsWith("%%EOF"));
                EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
                QFile::remove(path);
                delete window.data();
                continue;
            }
            EXPECT_FALSE(QFileInfo::exists(path));
            // The way back to the login runs from the event loop: wait for it.
            ASSERT_TRUE(QTest::qWaitFor([] { return LoginWindow::instance() != nullptr; }, 30000));
            EXPECT_EQ(prompts->last_text(), taking.message);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(MainWindow::instance(), nullptr);
            if (window)
                delete window.data();
            ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
            ASSERT_TRUE(g_database.execute(QStringLiteral("update ygsj set CZY='真' where ID=?"), {clerk_}));
            g_database.close();
        }
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

// Every store that audits, cancels an audit or deletes a document, walked with
// each right the document needs refused in turn: its kind's box for the
// action, every warehouse it touches (a transfer's receiving one included) and
// every account. Each refusal writes nothing; with every right the same store
// goes through.
TEST_F(PageRights, every_store_audits_cancels_and_deletes_only_with_the_rights_of_what_the_document_touches)
{
    ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert or replace into kfsj (ID, MC) values (1, '总仓'), (2, '二楼仓')")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into khsj (ID, MC, YE) values (1, '王小明', 0)")));
    // A header as its window leaves it: kind, warehouse, the other warehouse
    // (a transfer's receiving one), account and audit state.
    const auto document = [](const char* kind, const char* warehouse, const char* other, const char* account,
                             const char* state) {
        EXPECT_TRUE(g_database.execute(
            QStringLiteral("insert into wxsj (KID, BH, RQ, SH, DWID, KFID, ZHID, HJJE, BCJS, YHJE, BY2) "
                           "values (?, 'R-1', '2026-03-05', ?, ?, ?, ?, 0, 0, 0, 'F')"),
            {QString::fromLatin1(kind), QString::fromLatin1(state), QString::fromLatin1(other),
             QString::fromLatin1(warehouse), QString::fromLatin1(account)}));
        return QString::number(g_database.last_insert_id());
    };
    const QString purchase = document("2", "1", "1", "283", "3");
    const QString new_purchase = document("2", "1", "1", "283", "2");
    const QString transfer = document("11", "1", "2", "", "3");
    const QString new_transfer = document("11", "1", "2", "", "2");
    const QString receipt = document("4", "", "1", "283", "3");
    const QString income = document("7", "", "1", "283", "3");
    const QString money_transfer = document("17", "", "", "283", "3");
    const QString order = document("1", "1", "1", "283", "3");
    const QString new_order = document("1", "1", "1", "283", "2");
    const QString settlement = document("8", "", "1", "283", "3");
    const QString new_settlement = document("8", "", "1", "283", "2");
    g_database.close();

    enum class Act { Audit, Cancel, Delete };
    struct Store {
        const char* name;
        QString document;
        QString kind;
        Act act;
        QStringList warehouses;
        QStringList accounts;
        std::function<bool(const QString&)> run;
    };
    const auto in_write = [](const std::function<bool(const QString&)>& routine) {
        return [routine](const QString& id) {
            return run_checked_transaction(QStringLiteral("wxsj"), QString(), [&] { return routine(id); });
        };
    };
    const auto query_delete = [](const QString& kind) {
        return [kind](const QString& id) { return delete_document_from_query(id, kind); };
    };
    const auto stock_audit = [](const QString& id) { return audit_stored_stock_document(id); };
    const auto stock_cancel = [](const QString& id) { return unaudit_stored_stock_document(id); };
    const QStringList one{QStringLiteral("1")};
    const QStringList both{QStringLiteral("1"), QStringLiteral("2")};
    const QStringList cash{QStringLiteral("283")};
    const QList<Store> stores{
        {"audit_stored_stock_document", new_purchase, "2", Act::Audit, one, cash, stock_audit},
        {"unaudit_stored_stock_document", purchase, "2", Act::Cancel, one, cash, stock_cancel},
        {"audit_stored_stock_document (transfer)", new_transfer, "11", Act::Audit, both, {}, stock_audit},
        {"unaudit_stored_stock_document (transfer)", transfer, "11", Act::Cancel, both, {}, stock_cancel},
        {"unaudit_receipt_payment_record", receipt, "4", Act::Cancel, {}, cash,
         [](const QString& id) { return unaudit_receipt_payment_record(id); }},
        {"cancel_audit_income_expense", income, "7", Act::Cancel, {}, cash,
         [](const QString& id) { return cancel_audit_income_expense(id); }},
        {"unaudit_transfer", money_transfer, "17", Act::Cancel, {}, cash,
         [](const QString& id) { return unaudit_transfer(id); }},
        {"unaudit_document_from_query", purchase, "2", Act::Cancel, one, cash,
         [](const QString& id) { return unaudit_document_from_query(id); }},
        {"unaudit_document_from_query (order)", order, "1", Act::Cancel, one, cash,
         [](const QString& id) { return unaudit_document_from_query(id); }},
        {"delete_document_from_query", purchase, "2", Act::Delete, one, cash, query_delete(QStringLiteral("2"))},
        {"delete_document_from_query (transfer)", transfer, "11", Act::Delete, both, {}, query_delete(QStringLiteral("11"))},
        {"delete_document_from_query (receipt)", receipt, "4", Act::Delete, {}, cash, query_delete(QStringLiteral("4"))},
        {"delete_document_from_query (order)", order, "1", Act::Delete, one, cash, query_delete(QStringLiteral("1"))},
        {"audit_stored_batch_settlement", new_settlement, "8", Act::Audit, {}, cash,
         [](const QString& id) { return audit_stored_batch_settlement(id); }},
        {"unaudit_batch_settlement", settlement, "8", Act::Cancel, {}, cash,
         [](const QString& id) { return unaudit_batch_settlement(id); }},
        {"delete_repair_order", new_order, "1", Act::Delete, one, cash,
         [](const QString& id) { return delete_repair_order(id); }},
        {"cancel_audit_stored_document", income, "7", Act::Cancel, {}, cash, in_write(cancel_audit_stored_document)},
        {"delete_stored_document", money_transfer, "17", Act::Delete, {}, cash, in_write(delete_stored_document)},
    };
    const auto shop_rows = [] {
        QString rows;
        for (const char* table : {"wxsj", "wxmx", "djfygl", "cg_djfygl", "sfkmx", "pjkc", "khsj", "kjkm", "czjl"}) {
            RecordSet rs;
            EXPECT_TRUE(rs.open(QStringLiteral("select * from %1 order by rowid").arg(QLatin1String(table))));
            while (rs.next())
                for (int c = 0; c < rs.column_count(); ++c)
                    rows += rs.text(c) + QLatin1Char('|');
            rows += QLatin1Char('\n');
        }
        return rows;
    };
    register_all_document_routines();
    const QString granted = QStringLiteral("#899103=1#899104=1#");
    // Logged in once; each case then holds its rights as stored and as read
    // at login, as a new login would.
    log_in(granted);
    const auto hold_rights = [this](const QString& rights) {
        take_rights_away(rights);
        g_operator_rights = rights;
        click(MainWindow::instance());  // a new command
    };
    int refusals = 0;
    for (const Store& store : stores) {
        const QString action = store.act == Act::Delete ? QStringLiteral("03") : QStringLiteral("04");
        QStringList refused{QStringLiteral("913") + store.kind + action};
        for (const QString& w : store.warehouses)
            refused << QStringLiteral("911") + w;
        for (const QString& a : store.accounts)
            refused << QStringLiteral("912") + a;
        for (const QString& code : refused) {
            SCOPED_TRACE((QLatin1String(store.name) + QLatin1Char(' ') + code).toStdString());
            hold_rights(granted + code + QStringLiteral("=0#"));
            const QString before = shop_rows();
            const qsizetype seen = prompts->texts().size();
            for (int i = 0; i < 3; ++i)
                prompts->accept();  // the questions before the write
            EXPECT_FALSE(store.run(store.document));
            const QString said = prompts->texts().mid(seen).join(QLatin1Char('|'));
            EXPECT_TRUE(said.contains(QStringLiteral("无权"))) << said.toStdString();
            prompts->answers.clear();
            EXPECT_EQ(shop_rows(), before);
            ++refusals;
        }
    }
    EXPECT_EQ(refusals, 46);

    // With every right each store passes (in an order that leaves every
    // document there for the next one).
    hold_rights(granted);
    for (const char* name : {"audit_stored_stock_document", "unaudit_stored_stock_document",
                             "unaudit_receipt_payment_record", "delete_document_from_query (transfer)"}) {
        SCOPED_TRACE(name);
        const auto store = std::find_if(stores.begin(), stores.end(),
                                        [&](const Store& s) { return QLatin1String(s.name) == QLatin1String(name); });
        ASSERT_NE(store, stores.end());
        for (int i = 0; i < 3; ++i)
            prompts->accept();
        EXPECT_TRUE(store->run(store->document)) << prompts->texts().join(QLatin1Char('|')).toStdString();
        prompts->answers.clear();
    }
}

} // namespace
