/*
 * Drives the program's main window through its public hooks and checks its start-up, menus,
 * toolbar, balloon tip, rolling menu, page docking, upgrade check and exit paths. MainWindowTest
 * resets the operator globals and the business date. It hands a WindowRecorder the names of the
 * windows a click may open, and after each test it deletes the main window and flushes deferred
 * deletes. Each test opens the window, acts through menu actions, toolbar buttons or direct calls,
 * then compares recorded openings, prompt texts, ini values or globals. Several tests depend on
 * the window building its parts in later event-loop turns. They check that early use, forced
 * completion and a log-off during building all match a fully built window.
 */
#include "app_frame/about_window.h"
#include "app_frame/balloon_tip.h"
#include "app_frame/login_window.h"
#include "app_frame/main_menu.h"
#include "app_frame/main_window.h"
#include "app_frame/session.h"
#include "storage/codec.h"
#include "storage/database.h"
#include "storage/ini_file.h"
#include "session_fixture.h"
#include "support/test_support.h"
#include "support/window_recorder.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolBox>
#include <QTimer>
#include <QUrl>

#include <optional>

// Catches what the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // URLs handed over by QDesktopServices, in the order they arrived; the help test reads them
    // back by index.
    QList<QUrl> urls;
public slots:
    // The slot name must stay "open", because setUrlHandler is given that name as a string and
    // calls the slot by it.
    void open(const QUrl& url) { urls << url; }
};

namespace {

// Fixture shared by every MainWindowTest: it resets the operator globals and a window recorder per
// test, and owns the window under test through a guarded pointer.
class MainWindowTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        // The recorder gets the dispatcher's window names plus the extra windows that tests in
        // this file expect to be opened by menus, toolbar or start-up.
        QStringList names = WindowRecorder::dispatcher_windows();
        names << QStringLiteral("ShortageRequestWindow") << QStringLiteral("RemindersWindow")
              << QStringLiteral("OperationLogWindow") << QStringLiteral("OpeningBalanceWindow")
              << QStringLiteral("CallerDisplayWindow") << QStringLiteral("CallLogWindow")
              << QStringLiteral("RepairAssistantWindow") << QStringLiteral("UpgradeWindow");
        recorder = std::make_unique<WindowRecorder>(names);
        g_operator_name = QStringLiteral("张三");
        g_operator_id = QStringLiteral("1");
        // Rights start empty; each test sets g_operator_rights itself right before the action
        // whose refusal or grant it checks.
        g_operator_rights.clear();
        // The business date is held as a day count in a double, counted from the start date in
        // this line; the splash test expects the status bar to show it back as a calendar date.
        g_business_date = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 5)));
    }
    void TearDown() override
    {
        // Deleting through data() is harmless when the pointer is already null, e.g. after
        // destroy_main_window or a log-off deleted the window.
        delete window.data();
        // Flushes deleteLater requests, such as a replaced docked page, before the recorder and
        // base fixture are torn down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        recorder.reset();
        KorvelTest::TearDown();
    }

    MainWindow* open_main_window()
    {
        // Only stored in the guarded pointer, so later deletion by the window itself leaves window
        // null instead of dangling.
        window = new MainWindow;
        return window;
    }
    // Destroying the main window closes the connection: open it again.
    void destroy_main_window()
    {
        delete window.data();
        // Tests that start the window a second time need the database connection back, because the
        // destructor closed it.
        ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
    }
    void set_settings_text(const QString& text)
    {
        // Overwrites the settings text in sysinfo row ID 1, which the window parses when it is
        // constructed; call it before open_main_window.
        ASSERT_TRUE(g_database.execute(QStringLiteral("update sysinfo set SZ = ? where ID = 1"), {text}));
    }
    // The entry of a menu, the menus opened as a click opens them.
    QAction* menu_action(const QString& caption) const
    {
        // Menus are filled only on aboutToShow, so without this the search below finds no entries
        // in a window not yet built.
        open_every_menu();
        // findChildren searches recursively, so sub-menu entries are found too; the first action
        // whose caption matches wins.
        for (QAction* a : window->menuBar()->findChildren<QAction*>())
            if (a->text() == caption)
                return a;
        return nullptr;
    }
    void open_every_menu() const
    {
        // Emitting aboutToShow on each top-level menu fills it just as a real click would.
        for (QAction* top : window->menuBar()->actions())
            emit top->menu()->aboutToShow();
    }
    // The entries of every menu and sub-menu: caption, shown, enabled.
    QStringList menu_entries() const
    {
        QStringList entries;
        // The lambda takes itself as a parameter so it can recurse into sub-menus; each entry is
        // written before its sub-menu's entries.
        const auto list = [&entries](QMenu* menu, const auto& self) -> void {
            for (QAction* a : menu->actions()) {
                // Same "caption shown enabled" layout as the state string built in the menu-item
                // loop of the turns test, so both can be compared as text.
                entries << QStringLiteral("%1 %2 %3").arg(a->text()).arg(a->isVisible()).arg(a->isEnabled());
                if (a->menu())
                    self(a->menu(), self);
            }
        };
        for (QAction* top : window->menuBar()->actions())
            list(top->menu(), list);
        return entries;
    }
    // Reads one key from the configuration ini the window writes at g_config_path.
    QString ini(const QString& section, const QString& key) const { return read_ini(g_config_path, section, key); }

    std::unique_ptr<WindowRecorder> recorder;
    QPointer<MainWindow> window;
};

// Builds settings fields "x0", "x1", ... with field 22 holding the page size; e.g. count 26 gives
// 26 fields and field 22 is page_size.
QStringList parts(int count, const QString& page_size)
{
    QStringList values;
    for (int i = 0; i < count; ++i)
        values << (i == 22 ? page_size : QStringLiteral("x%1").arg(i));
    return values;
}

TEST_F(MainWindowTest, settings_are_read_at_start_with_defaults_for_a_short_text_and_a_bad_page_size)
{
    // Only 25 fields plus a trailing separator: too short, so every setting falls back to the
    // defaults, even the valid "30" at field 22.
    set_settings_text(parts(25, QStringLiteral("30")).join(QStringLiteral("┞")) + QStringLiteral("┞"));
    open_main_window();
    EXPECT_EQ(g_settings, kDefaultSettings);
    EXPECT_EQ(g_page_size, 500);
    EXPECT_EQ(g_money_decimals, 2);
    destroy_main_window();

    // With a full 26-field text, "30" is kept as the page size, while "0", "-5", "abc" and "" each
    // fall back to 500.
    const std::pair<const char*, int> sizes[] = {{"30", 30}, {"0", 500}, {"-5", 500}, {"abc", 500}, {"", 500}};
    for (const auto& [text, expected] : sizes) {
        set_settings_text(parts(26, QString::fromLatin1(text)).join(QStringLiteral("┞")) + QStringLiteral("┞"));
        open_main_window();
        // Field 0 being read proves this text was accepted, unlike the 25-field one.
        EXPECT_EQ(g_settings[0], QStringLiteral("x0"));
        EXPECT_EQ(g_page_size, expected) << text;
        destroy_main_window();
    }
}

TEST_F(MainWindowTest, start_shows_splash_then_the_frame_with_date_and_operator)
{
    MainWindow* w = open_main_window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Korvel家电维修管理系统"));
    // Right after construction only the splash shows; the frame waits for the show timer.
    EXPECT_FALSE(w->isVisible());
    ASSERT_TRUE(w->splash());
    EXPECT_TRUE(w->splash()->isVisible());
    EXPECT_TRUE(w->show_timer()->isActive());
    EXPECT_EQ(w->show_timer()->interval(), 300);
    EXPECT_EQ(w->status_part(0)->text(), QStringLiteral("系统日期：2026-03-05"));
    EXPECT_EQ(w->status_part(1)->text(), QStringLiteral("当前操作员：张三"));

    // Clicking the splash does nothing; the show timer closes it.
    QPointer<AboutWindow> splash = w->splash();
    // A click on the splash's transparent label must not close it here, unlike the about box in
    // about_box_closes_on_click.
    QTest::mouseClick(splash->findChild<QLabel*>(QStringLiteral("透明标签1")), Qt::LeftButton);
    EXPECT_TRUE(splash && splash->isVisible());
    EXPECT_EQ(splash->version_label()->text(), QStringLiteral("10.1. 10.1118"));
    w->show_main_window();
    // The guarded pointer going null shows show_main_window deleted the splash, not just hid it.
    EXPECT_FALSE(splash);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->windowState() & Qt::WindowMaximized);
}

// The show timer elapsed while parts still wait for their turns: the window
// shows once they have had them, not with the rest built in the timer's turn.
TEST_F(MainWindowTest, the_show_waits_for_the_parts_still_built_in_their_turns)
{
    open_main_window();
    // Building must still be pending, or the test below could not see the show wait for it.
    ASSERT_FALSE(window->built());
    std::optional<bool> shown_at_elapse;
    // Qt runs slots in the order they were connected, so this lambda sees the window's state after
    // any handler the window connected earlier has run.
    QObject::connect(window->show_timer(), &QTimer::timeout, window, [this, &shown_at_elapse] {
        shown_at_elapse = window->isVisible();
    });
    // Zero interval makes the timer fire at the next event-loop turn, while the parts still wait.
    window->show_timer()->start(0);
    ASSERT_TRUE(QTest::qWaitFor([&shown_at_elapse] { return shown_at_elapse.has_value(); }, 30000));
    // Visibility at the moment of timeout is false: the show is put off until building completes.
    EXPECT_FALSE(*shown_at_elapse);
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->isVisible(); }, 30000));
    EXPECT_TRUE(window->built());
    EXPECT_FALSE(window->splash());
}

TEST_F(MainWindowTest, about_box_closes_on_click)
{
    // A mode of 1 is set before construction; deleting the box resets it to 0.
    g_about_box_mode = 1;
    auto* about = new AboutWindow;
    QPointer<AboutWindow> guard(about);
    about->show();
    QTest::mouseClick(about->findChild<QLabel*>(QStringLiteral("透明标签1")), Qt::LeftButton);
    EXPECT_FALSE(about->isVisible());
    delete about;
    EXPECT_EQ(g_about_box_mode, 0);
}

TEST_F(MainWindowTest, docking_a_second_page_closes_the_first_and_names_it_in_the_title)
{
    MainWindow* w = open_main_window();
    QPointer<QWidget> first = new QWidget;
    first->setWindowTitle(QStringLiteral("库存清单"));
    // The first dock puts the page title in brackets after the program title.
    dock_page(first);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Korvel家电维修管理系统 - [库存清单]"));

    QPointer<QWidget> second = new QWidget;
    second->setWindowTitle(QStringLiteral("单据查询"));
    dock_page(second);
    // The replaced page goes through deleteLater, so deferred deletes are flushed before checking
    // that it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    // Only the newest docked page is kept in g_open_pages and in the tab host.
    EXPECT_EQ(g_open_pages.size(), 1);
    EXPECT_EQ(g_open_pages.front().data(), second.data());
    EXPECT_EQ(w->page_host()->count(), 1);
    EXPECT_EQ(w->page_host()->widget(0), second.data());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Korvel家电维修管理系统 - [单据查询]"));
    EXPECT_EQ(w->status_part(5)->text(), QStringLiteral("单据查询"));

    // A page hosted beside the docked one (the reminder board) and a click
    // back on the other tab: the status bar names the page in front.
    auto* board = new QWidget;
    board->setWindowTitle(QStringLiteral("超期信息"));
    // host_page adds a tab beside the docked page without replacing it; the status part follows
    // whichever tab is current.
    w->host_page(board);
    EXPECT_EQ(w->status_part(5)->text(), QStringLiteral("超期信息"));
    w->page_host()->setCurrentWidget(second);
    EXPECT_EQ(w->status_part(5)->text(), QStringLiteral("单据查询"));

    dock_page(new QWidget);
    // A page without a title still gets the brackets, empty.
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Korvel家电维修管理系统 - []"));
}

TEST_F(MainWindowTest, navigation_menu_follows_its_switch)
{
    MainWindow* w = open_main_window();
    EXPECT_FALSE(w->navigation_action()->isChecked());
    // isVisibleTo checks visibility relative to the window, which is itself still hidden here.
    EXPECT_FALSE(w->rolling_menu()->isVisibleTo(w));

    w->navigation_action()->trigger();
    EXPECT_TRUE(w->navigation_action()->isChecked());
    EXPECT_TRUE(w->rolling_menu()->isVisibleTo(w));
    // The switch is saved at once in section 其它, key 导航开关, as 真 or 假, and read again at the next
    // start.
    EXPECT_EQ(ini(QStringLiteral("其它"), QStringLiteral("导航开关")), QStringLiteral("真"));
    destroy_main_window();

    open_main_window();
    EXPECT_TRUE(window->navigation_action()->isChecked());
    window->navigation_action()->trigger();
    EXPECT_FALSE(window->rolling_menu()->isVisibleTo(window));
    EXPECT_EQ(ini(QStringLiteral("其它"), QStringLiteral("导航开关")), QStringLiteral("假"));
}

TEST_F(MainWindowTest, title_splitter_position_is_stored_and_used_at_the_next_start)
{
    MainWindow* w = open_main_window();
    // 352 is the stored default at first start.
    EXPECT_EQ(ini(QStringLiteral("移动"), QStringLiteral("单位名称")), QStringLiteral("352"));
    w->move_title_splitter(200);
    EXPECT_EQ(ini(QStringLiteral("移动"), QStringLiteral("单位名称")), QStringLiteral("200"));
    destroy_main_window();

    open_main_window();
    // The window is shown at a known size so the splitter has room for the stored 200 pixels; an
    // unshown splitter reports no real sizes.
    window->resize(1000, 600);
    window->show();
    EXPECT_EQ(window->title_splitter()->sizes().value(0), 200);
}

TEST_F(MainWindowTest, reminders_open_at_start_when_asked)
{
    // With this ini flag set to 真, the window opens the reminders on its own after start.
    write_ini(g_config_path, QStringLiteral("其它设置"), QStringLiteral("超期弹出"), QStringLiteral("真"));
    open_main_window();
    // The opening happens in a later event-loop turn, so the test waits for it up to 30 seconds.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !recorder->opened.empty(); }, 30000));
    ASSERT_EQ(recorder->opened.size(), 1u);
    EXPECT_EQ(recorder->opened.front().name, QStringLiteral("RemindersWindow"));
    EXPECT_EQ(recorder->opened.front().mode, WindowMode::Modeless);
}

TEST_F(MainWindowTest, hidden_menu_items_are_not_shown_and_entries_reach_their_windows)
{
    open_main_window();
    QStringList menus;
    for (QAction* a : window->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("&F 系统管理 "), QStringLiteral("&I 维修业务"),
                                  QStringLiteral("&C 备件业务"), QStringLiteral("&B 财务管理"),
                                  QStringLiteral("&S 员工"), QStringLiteral("&T 统计查询"),
                                  QStringLiteral("&D 基础数据"), QStringLiteral("&T 辅助功能"),
                                  QStringLiteral("&H 帮助")}));
    // Hidden entries still exist as actions, so they can be found, but are not visible.
    for (const char16_t* hidden : {u"多次维修", u"员工借还统计", u"打印设置备份", u"申请到货单"}) {
        QAction* a = menu_action(QString::fromUtf16(hidden));
        ASSERT_TRUE(a) << QString::fromUtf16(hidden).toStdString();
        EXPECT_FALSE(a->isVisible()) << QString::fromUtf16(hidden).toStdString();
    }
    // The master data every document needs is reachable from the menu.
    for (const char16_t* shown : {u"收缩数据库", u"仓库信息", u"会计科目", u"银行帐户", u"货品物料", u"单位信息",
                                  u"安装维修设置", u"收支类别设置", u"数据字典"}) {
        QAction* a = menu_action(QString::fromUtf16(shown));
        ASSERT_TRUE(a) << QString::fromUtf16(shown).toStdString();
        EXPECT_TRUE(a->isVisible()) << QString::fromUtf16(shown).toStdString();
    }

    // A refused kind keeps its menu entry, which answers with the refusal.
    g_operator_rights = QStringLiteral("#9133=0#");
    // Rights "#9133=0#" make 销售单 answer with the refusal prompt and open nothing.
    menu_action(QStringLiteral("销售单"))->trigger();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("无权操作此单据！"));

    menu_action(QStringLiteral("其它单据"))->trigger();
    g_operator_rights = QStringLiteral("#9133=0#91312=1#");  // 缺件申请单's kind
    menu_action(QStringLiteral("缺件申请单"))->trigger();
    // The second entry of the 财务统计 sub-menu; it is refused with the module prompt under these
    // rights.
    menu_action(QStringLiteral("财务统计"))->menu()->actions().value(1)->trigger();  // 经营情况报表, refused
    EXPECT_EQ(prompts->last_text(), QStringLiteral("您无权操作此模块！"));
    menu_action(QStringLiteral("期初设置"))->trigger();  // refused: nothing opens
    g_operator_rights = QStringLiteral("#5224=1#");
    menu_action(QStringLiteral("期初设置"))->trigger();
    menu_action(QStringLiteral("维修资料"))->trigger();

    // Trace: 销售单 refused, 其它单据 opened, 缺件申请单 opened, the report refused, the first 期初设置 refused
    // silently, then 期初设置 with "#5224=1#" and 维修资料 opened; four windows in all.
    ASSERT_EQ(recorder->opened.size(), 4u);
    EXPECT_EQ(recorder->opened[0].name, QStringLiteral("StockDocumentWindow"));
    EXPECT_EQ(recorder->opened[0].tag, QStringLiteral("新增"));
    // 其它单据 opens a new stock document with kind "-1" and no document id.
    EXPECT_EQ(recorder->opened[0].stock_doc_kind, QStringLiteral("-1"));
    EXPECT_EQ(recorder->opened[0].stock_doc_id, QString());
    EXPECT_EQ(recorder->opened[1].stock_doc_kind, QStringLiteral("qjsq"));
    EXPECT_EQ(recorder->opened[2].name, QStringLiteral("OpeningBalanceWindow"));
    EXPECT_EQ(recorder->opened[3].name, QStringLiteral("RepairAssistantWindow"));
    // The repair assistant is opened with the main window as its owner.
    EXPECT_EQ(recorder->opened[3].owner, window.data());
}

TEST_F(MainWindowTest, toolbar_buttons_run_their_codes_and_hide_the_last_two)
{
    open_main_window();
    const QList<QAction*> buttons = window->main_toolbar()->actions();
    // Eight toolbar actions exist; the last two are hidden but kept.
    ASSERT_EQ(buttons.size(), 8);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral(" 录  单 "));
    EXPECT_FALSE(buttons[6]->isVisible());
    EXPECT_FALSE(buttons[7]->isVisible());
    EXPECT_TRUE(buttons[5]->isVisible());

    g_operator_rights = QStringLiteral("#8991=1#");
    buttons[1]->trigger();
    // Index 6 is one of the hidden buttons and index 9 lies past the eight, so neither adds a
    // recording, as the count of one below shows.
    window->run_main_toolbar_button(6);
    window->run_main_toolbar_button(9);
    ASSERT_EQ(recorder->opened.size(), 1u);
    EXPECT_EQ(recorder->opened[0].name, QStringLiteral("DocumentQueryWindow"));
}

TEST_F(MainWindowTest, balloon_and_rolling_menu_list_the_kinds_the_operator_may_create)
{
    // The kinds limited: those ticked, 接机登记 with its 新增 box, and 进货单.
    g_operator_rights = QStringLiteral("#9131=1#913101=1#9132=1#9133=0#");
    open_main_window();

    // Button 0 shows the balloon listing the kinds the operator may create.
    window->run_main_toolbar_button(0);
    const QString markup = window->balloon()->markup();
    EXPECT_TRUE(markup.startsWith(QStringLiteral("<image index=0><a event=1> 接机登记")));
    EXPECT_TRUE(markup.contains(QStringLiteral("<a event=2> 进货单")));
    // Event 3 is absent because its kind is refused by the rights above.
    EXPECT_FALSE(markup.contains(QStringLiteral("<a event=3>")));
    EXPECT_FALSE(markup.contains(QStringLiteral("<a event=35>")));  // complaint kinds are not XT '1'

    QStringList rolling;
    // Page 1 of the rolling menu is the kind list, in the same order as the balloon.
    auto* kinds = qobject_cast<QListWidget*>(window->rolling_menu()->widget(1));
    ASSERT_TRUE(kinds);
    EXPECT_EQ(window->rolling_menu()->itemText(1), QStringLiteral("录  单"));
    for (int i = 0; i < kinds->count(); ++i)
        rolling << kinds->item(i)->text();
    EXPECT_EQ(rolling.value(0), QStringLiteral("接机登记"));
    EXPECT_EQ(rolling.value(1), QStringLiteral("进货单"));
    EXPECT_FALSE(rolling.contains(QStringLiteral("销售单")));

    // A click on a balloon link or a rolling item opens a new document of that kind.
    emit window->balloon()->link_clicked(QStringLiteral("2"));
    // Page 1, item 0 is 接机登记, which opens a repair order.
    window->open_rolling_menu_item(1, 0);
    window->open_rolling_menu_item(3, 4);  // 员工信息, refused
    ASSERT_EQ(recorder->opened.size(), 2u);
    EXPECT_EQ(recorder->opened[0].name, QStringLiteral("StockDocumentWindow"));
    EXPECT_EQ(recorder->opened[0].document_kind, QStringLiteral("2"));
    EXPECT_EQ(recorder->opened[1].name, QStringLiteral("RepairOrderWindow"));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("您无权操作此模块！"));
}

// The parts built after the login's turn: one used before its turn builds
// itself first and checks the operator's right as it always does; the window
// built in turns has the entries, states and rights of one built at once.
TEST_F(MainWindowTest, parts_used_before_their_turn_build_first_and_keep_their_rights)
{
    g_operator_rights = QStringLiteral("#9131=1#9132=1#9133=0#8991=1#");
    open_main_window();
    ASSERT_FALSE(window->built());
    // The menus are the bar's titles alone until they are filled.
    for (QAction* top : window->menuBar()->actions())
        EXPECT_TRUE(top->menu()->actions().isEmpty()) << top->text().toStdString();

    // A menu opened at once: filled before it shows, a refused entry refused.
    QMenu* first_menu = nullptr;
    for (QAction* top : window->menuBar()->actions())
        if (top->text() == QStringLiteral("&C 备件业务"))
            first_menu = top->menu();
    ASSERT_TRUE(first_menu);
    // aboutToShow fills this one menu ahead of the building turns.
    emit first_menu->aboutToShow();
    ASSERT_FALSE(first_menu->actions().isEmpty());
    const auto entry = [first_menu](const QString& caption) -> QAction* {
        for (QAction* a : first_menu->findChildren<QAction*>())
            if (a->text() == caption)
                return a;
        return nullptr;
    };
    ASSERT_TRUE(entry(QStringLiteral("销售单")));
    entry(QStringLiteral("销售单"))->trigger();
    // The early-filled menu still applies rights: 销售单 is refused under 9133=0.
    EXPECT_EQ(prompts->last_text(), QStringLiteral("无权操作此单据！"));
    entry(QStringLiteral("进货单"))->trigger();
    ASSERT_EQ(recorder->opened.size(), 1u);
    EXPECT_EQ(recorder->opened[0].name, QStringLiteral("StockDocumentWindow"));

    // The toolbar and the rolling menu before their turn.
    window->run_main_toolbar_button(1);
    ASSERT_EQ(recorder->opened.size(), 2u);
    EXPECT_EQ(recorder->opened[1].name, QStringLiteral("DocumentQueryWindow"));
    window->open_rolling_menu_item(3, 4);  // 员工信息, refused
    EXPECT_EQ(prompts->last_text(), QStringLiteral("您无权操作此模块！"));
    // The refused rolling item adds no recording; the count stays 2.
    EXPECT_EQ(recorder->opened.size(), 2u);
    QStringList kinds;
    auto* list = qobject_cast<QListWidget*>(window->rolling_menu()->widget(1));
    ASSERT_TRUE(list);
    for (int i = 0; i < list->count(); ++i)
        kinds << list->item(i)->text();
    EXPECT_EQ(kinds.mid(0, 2), (QStringList{QStringLiteral("接机登记"), QStringLiteral("进货单")}));
    EXPECT_FALSE(kinds.contains(QStringLiteral("销售单")));

    // The rest in its turns: the same entries in the same states as a window
    // whose menus were all filled at once.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->built(); }, 30000));
    // Snapshot of every entry after building in turns, compared below with a window whose building
    // was forced to finish at once.
    const QStringList in_turns = menu_entries();
    EXPECT_GT(in_turns.size(), 100);
    destroy_main_window();
    open_main_window();
    // finish_building completes all pending parts in one call.
    window->finish_building();
    EXPECT_TRUE(window->built());
    EXPECT_EQ(menu_entries(), in_turns);
    // The grayed entries are never enabled, the hidden never shown (nor
    // enabled).
    for (const MenuItem& item : main_menu_items()) {
        // Depth 0 items are the bar titles themselves, and separators have no caption to check.
        if (item.depth == 0 || item.is_separator())
            continue;
        const QString line = QString::fromUtf16(item.caption) + QLatin1Char(' ');
        const bool shown = !(item.flags & kMenuHidden);
        // Expected state: shown unless hidden, enabled only if shown and not grayed, so a hidden
        // entry is never enabled.
        const QString state = QStringLiteral("%1 %2").arg(shown).arg(shown && !(item.flags & kMenuGrayed));
        EXPECT_TRUE(in_turns.contains(line + state)) << (line + state).toStdString();
    }
}

TEST_F(MainWindowTest, shown_whole_though_its_parts_had_no_turn_yet)
{
    write_ini(g_config_path, QStringLiteral("其它"), QStringLiteral("导航开关"), QStringLiteral("真"));
    open_main_window();
    ASSERT_FALSE(window->built());
    // show_main_window completes the build first, so a window shown early is whole, including the
    // toolbar and the navigation state read from the ini.
    window->show_main_window();
    EXPECT_TRUE(window->built());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->navigation_action()->isChecked());
    EXPECT_TRUE(window->rolling_menu()->isVisibleTo(window));
    EXPECT_GT(window->rolling_menu()->count(), 3);
    EXPECT_EQ(window->main_toolbar()->actions().size(), 8);
    EXPECT_TRUE(window->main_toolbar()->isVisibleTo(window));
}

TEST_F(MainWindowTest, balloon_text_pads_kind_names_to_twenty_bytes)
{
    // An empty kind list gives no text at all.
    EXPECT_EQ(balloon_kind_text({}), QString());
    const QString long_name = QStringLiteral("一二三四五六七八九十十二");  // 24 bytes
    // gbk_length counts GBK bytes; twelve Chinese characters take two bytes each, 24 bytes.
    ASSERT_EQ(gbk_length(long_name), 24);
    // 销售单 is 6 bytes and is padded with 14 spaces to 20; the 24-byte name is longer than 20 and
    // gets no padding. Entries are joined by a break, a white rule and a break.
    EXPECT_EQ(balloon_kind_text({{QStringLiteral("3"), QStringLiteral("销售单")}, {QStringLiteral("9"), long_name}}),
              QStringLiteral("<image index=0><a event=3> 销售单              </a>"
                             "<br><hr color=white><br><image index=0><a event=9> ")
                  + long_name + QStringLiteral("</a>"));
    // Names are shown as text, never as mark-up of the label.
    EXPECT_EQ(BalloonTip::to_html(QStringLiteral("<a event=4> a<b </a>")),
              QStringLiteral("<a href=\"4\">&nbsp;a&lt;b&nbsp;</a>"));
}

// The kind list stays on the screen's free area whatever its length and wherever
// the pointer is: one line per kind, and columns once one column is too tall.
TEST_F(MainWindowTest, balloon_kind_list_stays_on_the_screen_without_tall_gaps)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto kinds = [](int n) {
        QList<KindEntry> list;
        for (int i = 1; i <= n; ++i)
            list.append({QString::number(i), QStringLiteral("单据") + QString::number(i)});
        return list;
    };
    BalloonTip balloon;
    // Heights below are compared against multiples of one line's spacing in the balloon's own
    // font.
    const int line = balloon.label()->fontMetrics().lineSpacing();

    // Eight kinds: one column, each line little more than a line of text.
    EXPECT_EQ(BalloonTip::to_lines(balloon_kind_text(kinds(8))).size(), 8);
    // Near the top-left corner there is room, so the balloon sits exactly at the pointer given.
    balloon.show_text(balloon_kind_text(kinds(8)), area.topLeft() + QPoint(40, 40));
    EXPECT_EQ(balloon.columns(), 1);
    EXPECT_LT(balloon.height(), 8 * 2 * line);
    EXPECT_EQ(balloon.pos(), area.topLeft() + QPoint(40, 40));

    struct Case {
        int kinds;
        QPoint pointer;
    };
    // Three stress cases: a pointer at the bottom-right corner, 80 kinds near the top, 200 kinds
    // at the centre; each must fit in the available area.
    for (const Case& c : {Case{8, area.bottomRight()}, Case{80, area.topLeft() + QPoint(300, 30)},
                          Case{200, area.center()}}) {
        balloon.show_text(balloon_kind_text(kinds(c.kinds)), c.pointer);
        ASSERT_TRUE(balloon.isVisible());
        EXPECT_TRUE(area.contains(balloon.frameGeometry())) << c.kinds << " kinds";
        if (c.kinds > 8) {
            EXPECT_GT(balloon.columns(), 1) << c.kinds;
            // Every link is laid out within the balloon: no column runs past its foot.
            EXPECT_LE(balloon.label()->sizeHint().height(), balloon.height()) << c.kinds;
        }
    }
    // Empty text hides the balloon instead of showing an empty frame.
    balloon.show_text(QString(), area.center());
    EXPECT_FALSE(balloon.isVisible());

    // A one-line message after a long list is sized to its own text.
    const QString message = QStringLiteral("此信息不能为空,请输入！");
    balloon.show_text(message, area.center());
    const int text_width = balloon.label()->fontMetrics().horizontalAdvance(message);
    EXPECT_GE(balloon.width(), text_width);
    // The width must not be kept from the earlier wide list: it stays within 60 pixels of the
    // text's width.
    EXPECT_LT(balloon.width(), text_width + 60);
    EXPECT_LT(balloon.height(), 4 * line);

    // Kept inside a window's frame when one is given.
    const QRect form(area.topLeft() + QPoint(100, 100), QSize(500, 400));
    // With a frame rectangle given, a pointer near the frame's corner still yields a balloon
    // wholly inside the frame.
    balloon.show_text(balloon_kind_text(kinds(3)), form.bottomRight() - QPoint(5, 5), form);
    EXPECT_TRUE(form.contains(balloon.frameGeometry())) << balloon.frameGeometry().x() << ',' << balloon.frameGeometry().y();
}

// Runs of breaks end a line; a coloured rule is drawn, a white one only separates.
TEST_F(MainWindowTest, balloon_mark_up_lines_and_rules)
{
    const QString rule = BalloonTip::kRuleLine;
    struct Case {
        QString markup;
        QStringList lines;
    };
    const Case cases[] = {
        {QStringLiteral("a<br><hr color=white><br>b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("a<br><br><br>b<br>"), {QStringLiteral("a"), QStringLiteral("b")}},
        {QStringLiteral("价格：<br><br><hr color=red><br><a event=JHJ>x y</a><br><br><hr color=red><br>z<br>"),
         {QStringLiteral("价格："), rule, QStringLiteral("<a href=\"JHJ\">x&nbsp;y</a>"), rule, QStringLiteral("z")}},
        {QStringLiteral("<br><image index=0>c"), {QStringLiteral("&#9670;c")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BalloonTip::to_lines(c.markup), c.lines) << c.markup.toStdString();
    // Two columns for three lines: column one gets a and b, column two gets c and an empty cell,
    // with a 12-pixel gap column between them.
    const QString two = BalloonTip::to_html(QStringLiteral("a<br>b<br>c"), 2);
    EXPECT_EQ(two, QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\"><tr><td>a</td><td width=\"12\"></td>"
                                  "<td>c</td></tr><tr><td>b</td><td width=\"12\"></td><td></td></tr></table>"));
}

TEST_F(MainWindowTest, upgrade_needs_its_right_and_the_pass_code_of_the_settings)
{
    open_main_window();
    // Without the right nothing is asked.
    window->ask_upgrade_pass_code();
    // Without right 1181, only the refusal prompt appears; no pass code is asked.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("您无权操作此模块！")});
    g_operator_rights = QStringLiteral("#1181=1#");

    prompts->reject();
    window->ask_upgrade_pass_code();
    // With the right, a password-style prompt asks for the code; the rejected prompt opens
    // nothing.
    EXPECT_TRUE(prompts->shown.back().password);
    EXPECT_EQ(prompts->shown.back().text, QStringLiteral("请输入升级口令"));
    EXPECT_EQ(prompts->shown.back().title, QStringLiteral("请输入"));

    prompts->accept(QStringLiteral("wrong"));
    window->ask_upgrade_pass_code();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("操作失败"));
    EXPECT_TRUE(recorder->opened.empty());

    // The expected pass code comes from the sysinfo row with BH 9997_91.
    ASSERT_TRUE(g_database.execute(QStringLiteral("update sysinfo set SZ = 'neu' where BH = '9997_91'")));
    prompts->accept(QStringLiteral("neu"));
    window->ask_upgrade_pass_code();
    ASSERT_EQ(recorder->opened.size(), 1u);
    EXPECT_EQ(recorder->opened[0].name, QStringLiteral("UpgradeWindow"));

    // An empty pass-code setting matches nothing, not even an empty text.
    ASSERT_TRUE(g_database.execute(QStringLiteral("update sysinfo set SZ = '' where BH = '9997_91'")));
    prompts->accept(QString());
    window->ask_upgrade_pass_code();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("操作失败"));
    EXPECT_EQ(recorder->opened.size(), 1u);

    // A database of the older program has no row: the shipped pass-code holds.
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from sysinfo where BH = '9997_91'")));
    // With the row deleted, the code built into the program is accepted.
    prompts->accept(QStringLiteral("korvel2010"));
    window->ask_upgrade_pass_code();
    EXPECT_EQ(recorder->opened.size(), 2u);
}

TEST_F(MainWindowTest, help_and_web_site_go_to_the_desktop)
{
    UrlCatcher catcher;
    // Both schemes are routed to the catcher, so no real viewer or browser is started.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    open_main_window();

    window->open_help();  // no help file: nothing
    EXPECT_TRUE(catcher.urls.isEmpty());
    // An empty file is enough; open_help only needs it to exist.
    QFile help(home_path(QStringLiteral("help.chm")));
    ASSERT_TRUE(help.open(QIODevice::WriteOnly));
    help.close();
    window->open_help();
    window->visit_web_site();
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(home_path(QStringLiteral("help.chm"))));
    EXPECT_EQ(catcher.urls[1], QUrl(QStringLiteral("http://www.example.com/korvel")));

    // The handlers are removed so later tests use the desktop's defaults again.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

// The exit and log-off entries go through the exit dialog and the log-off question.
class MainWindowExitTest : public SessionTest {};

TEST_F(MainWindowExitTest, exit_entry_ends_the_program_only_when_the_window_closes)
{
    // This fixture gives the window a real session; the exit dialog's button is chosen before each
    // call.
    QPointer<MainWindow> w = new MainWindow;
    answer_exit_dialog(QStringLiteral("取消"));
    // 取消 keeps the window and the program running.
    w->exit_program();
    // Deletion goes through deferred deletes, so they are flushed before checking the pointer.
    flush_deletes();
    EXPECT_TRUE(w);
    EXPECT_FALSE(ended.has_value());

    answer_exit_dialog(QStringLiteral("不备份退出"));
    w->exit_program();
    flush_deletes();
    EXPECT_FALSE(w);
    // 不备份退出 closes the window, and the program ends with code 0.
    EXPECT_EQ(ended, 0);
}

// A log-off while the window is still being built: the window goes with the
// rest of its parts unbuilt, nothing is read on the closed connection or for
// the operator gone.
TEST_F(MainWindowExitTest, log_off_while_the_window_is_built_in_turns)
{
    QPointer<MainWindow> w = new MainWindow;
    ASSERT_FALSE(w->built());
    // One pass of the event loop runs at most a building step or so, so building is still pending
    // when the log-off comes.
    QCoreApplication::processEvents();  // a step or so
    ASSERT_FALSE(w->built());
    // The log-off question will be answered yes.
    prompts->accept();
    for (const MenuItem& item : main_menu_items())
        if (item.action == MenuAction::LogOff)
            w->run_menu_item(item);
    // Log-off deletes the window and brings up the login window, both in later turns.
    ASSERT_TRUE(QTest::qWaitFor([&w] { return !w && LoginWindow::instance(); }, 30000));
    EXPECT_TRUE(g_operator_name.isEmpty());
    // The question alone: no error of a read on the closed connection.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("是否注销系统？")});
    // The login window is deleted here because nothing else in the test frees it.
    delete LoginWindow::instance();
}

TEST_F(MainWindowExitTest, log_off_entry_asks_first)
{
    QPointer<MainWindow> w = new MainWindow;
    // No to the question: the session and its database connection stay open.
    prompts->reject();
    for (const MenuItem& item : main_menu_items())
        if (item.action == MenuAction::LogOff)
            w->run_menu_item(item);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("是否注销系统？"));
    EXPECT_TRUE(g_database.is_open());
    // The window is still alive after the refusal, so the test deletes it itself.
    delete w.data();
}

} // namespace

#include "main_window_test.moc"
