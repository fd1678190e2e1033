// Every window with a print button (打印), walked from the window registry:
// a print to a file that cannot be written says so in one box naming the file
// and the cause and leaves no file, and a list's print states the condition
// the list was built with (a box changed after the search, without searching
// again, does not reach the printed condition line). The table at the end
// states, for the list windows whose condition is made of search boxes, the
// condition a search with a known value prints.

#include "admin/partner_list_window.h"
#include "app_frame/data_grid.h"
#include "app_frame/document_kind.h"
#include "app_frame/grid_print.h"
#include "app_frame/module_dispatcher.h"
#include "app_frame/main_menu.h"
#include "app_frame/module_registry.h"
#include "app_frame/login_window.h"
#include "app_frame/operator_guard.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/shop/test_shop.h"
#include "app_frame/tests/support/test_support.h"
#include "storage/database.h"
#include "apps/korvel/register_windows.h"
#include "print_control.h"
#include "program_sources.h"
#include "documents/template_render.h"
#include "staff/payroll_query_window.h"
#include "staff/staff_list_window.h"
#include "stock/parts_catalog_window.h"
#include "stock/staff_loan_stock_window.h"
#include "stock/stock_list_window.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

namespace {

struct ListPrintCase {
    const char* window;
    std::function<std::unique_ptr<QWidget>()> open;
    const char16_t* box;  // the search box's objectName
    const char16_t* searched;  // what the box holds at the search
    const char16_t* later;  // what it holds by the time 打印 is pressed
    std::function<void(QWidget*)> search;
    const char16_t* condition;  // what the printed condition line states
};

template <typename W>
std::unique_ptr<QWidget> make_window()
{
    return std::make_unique<W>();
}

class ListPrintConditionTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        g_operator_name = QStringLiteral("系统管理员");
        g_operator_id = QStringLiteral("1");
        g_business_date = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2025, 6, 12))) + 0.5;
        set_grid_preview_handler([this](DataGrid*, const GridPrintHeading& heading) {
            printed = heading.condition;
            ++prints;
        });
    }
    void TearDown() override
    {
        set_grid_preview_handler({});
        KorvelTest::TearDown();
    }

    QString printed;
    int prints = 0;
};

TEST_F(ListPrintConditionTest, every_list_prints_its_searched_condition_not_the_boxes)
{
    const ListPrintCase cases[] = {
        {"员工工资查询", make_window<PayrollQueryWindow>, u"统计年份", u"2025", u"2019",
         [](QWidget* w) { static_cast<PayrollQueryWindow*>(w)->search_payroll(); },
         u"统计年份：2025  统计月份：06"},
        {"员工信息", make_window<StaffListWindow>, u"编号编辑框", u"0601", u"0199",
         [](QWidget* w) { static_cast<StaffListWindow*>(w)->search_staff(); }, u"编号：0601"},
        {"单位信息 快速查询", make_window<PartnerListWindow>, u"编辑框_快速查询", u"华南", u"东北",
         [](QWidget* w) { static_cast<PartnerListWindow*>(w)->quick_search_partners(); }, u"快速查询：华南"},
        {"单位信息 查找", make_window<PartnerListWindow>, u"编辑框_关键字", u"华南", u"东北",
         [](QWidget* w) { static_cast<PartnerListWindow*>(w)->search_partners(); }, u"关键字：华南"},
        {"货品物料 快速搜索", make_window<PartsCatalogWindow>, u"编辑框_搜索", u"压缩机", u"电机",
         [](QWidget* w) { static_cast<PartsCatalogWindow*>(w)->quick_search_parts(); }, u"快速搜索：压缩机"},
        {"货品物料 关键字", make_window<PartsCatalogWindow>, u"编辑框2", u"压缩机", u"电机",
         [](QWidget* w) { static_cast<PartsCatalogWindow*>(w)->search_parts(); }, u"关键字：压缩机"},
        {"库存查询", make_window<StockListWindow>, u"配件编号", u"A-100", u"B-200",
         [](QWidget* w) { static_cast<StockListWindow*>(w)->build_stock_filter(0); }, u"配件编号：A-100"},
        {"员工借件库存", make_window<StaffLoanStockWindow>, u"配件名称", u"压缩机", u"电机",
         [](QWidget* w) { static_cast<StaffLoanStockWindow*>(w)->query_staff_stock(0); }, u"配件名称：压缩机"},
    };
    for (const ListPrintCase& c : cases) {
        SCOPED_TRACE(c.window);
        const std::unique_ptr<QWidget> window = c.open();
        auto* box = window->findChild<QLineEdit*>(QString::fromUtf16(c.box));
        ASSERT_NE(box, nullptr);
        box->setText(QString::fromUtf16(c.searched));
        c.search(window.get());
        box->setText(QString::fromUtf16(c.later));
        const int before = prints;
        ASSERT_TRUE(press_print(window.get()));
        ASSERT_EQ(prints, before + 1);
        EXPECT_TRUE(printed.contains(QString::fromUtf16(c.condition))) << printed.toStdString();
        EXPECT_FALSE(printed.contains(QString::fromUtf16(c.later))) << printed.toStdString();
    }
}


// Every window name the program's code registers, read from the registrations
// themselves, so that a window added later is walked without being named here.
QStringList registered_window_names()
{
    static const QRegularExpression registration(QStringLiteral(
        "register_(?:document_)?window(?:<[^>]*>)?\\(\\s*QStringLiteral\\(\"([^\"]+)\"\\)"));
    QSet<QString> names;
    for (const auto& [path, text] : program_sources())
        for (auto m = registration.globalMatch(text); m.hasNext();)
            names << m.next().captured(1);
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted;
}

// Closes whatever a step holds open past a generous deadline (a menu, a
// dialog the walk does not expect), so that the walk goes on and names the
// window; held tells that it had to.
class HeldOpenGuard {
public:
    HeldOpenGuard()
    {
        since_.start();
        timer_.setInterval(50);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (since_.elapsed() < 20000)
                return;
            if (QWidget* popup = QApplication::activePopupWidget()) {
                held = true;
                popup->close();
            } else if (QWidget* modal = QApplication::activeModalWidget()) {
                held = true;
                modal->close();
            }
        });
        timer_.start();
    }
    bool held = false;

private:
    QElapsedTimer since_;
    QTimer timer_;
};

bool is_document_window(const QString& name)
{
    for (const DocumentFamily& family : document_families())
        if (name == QStringView(family.window))
            return true;
    return false;
}

// The walk over every registered window, in the small shop.
class PrintWalk : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        if (HasFatalFailure())
            return;
        test_shop::Size size;
        size.stock_per_part = 10;
        size.warranty_orders = 2;
        ASSERT_TRUE(test_shop::prepare(size));
        test_shop::start_session();
        clear_window_registry();
        register_korvel_windows();
    }
    void TearDown() override
    {
        set_grid_preview_handler({});
        set_print_preview_handler({});
        clear_window_registry();
        KorvelTest::TearDown();
    }

    // Opens the window as its menu road would (a document window on a stored
    // document of its family) and gives it; nullptr when nothing opened.
    QWidget* open_walked(const QString& name)
    {
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        const QWidget* docked = g_open_pages.isEmpty() ? nullptr : g_open_pages.last().data();
        QString tag;
        for (const DocumentFamily& family : document_families())
            if (name == QStringView(family.window)) {
                const auto [kind, id] = stored_document(family.digit);
                *family.kind_global = kind;
                *family.id_global = id;
                tag = id.isEmpty() ? QStringLiteral("新增") : QStringLiteral("修改");
            }
        // The template designer opens on the first template, as its print
        // commands open it.
        if (name == QStringLiteral("PrintTemplateWindow"))
            g_print_template_id = query_text(QStringLiteral("select min(ID) from dylb"));
        const HeldOpenGuard guard;
        const bool opened = open_window(name, WindowMode::Modeless, tag);
        EXPECT_FALSE(guard.held) << name.toStdString() << ": its opening held a dialog open";
        if (!opened)
            return nullptr;
        if (!g_open_pages.isEmpty() && g_open_pages.last() != docked)
            return g_open_pages.last();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w->isVisible() && !qobject_cast<QMenu*>(w))
                return w;
        return nullptr;
    }

    // A stored, unaudited document of the first enabled kind of the family
    // (the kind and the ID); both empty when the family has no kind.
    static std::pair<QString, QString> stored_document(char16_t digit)
    {
        RecordSet kinds;
        EXPECT_TRUE(kinds.open(QStringLiteral("select ID from klb where XT='1' order by ID")));
        while (kinds.next()) {
            const QString kind = kinds.text(0);
            const DocumentKind record = load_document_kind(kind);
            if (!record[16].contains(QStringLiteral("{启用单据:真}")) || record[9].isEmpty()
                || record[9].at(0) != QChar(digit))
                continue;
            EXPECT_TRUE(g_database.execute(
                QStringLiteral("insert into wxsj (KID, BH, RQ, SH, DWID, KFID, ZHID, HJJE, BCJS, YHJE, BY2) "
                               "values (?, 'W-1', '2026-03-05', '2', ?, ?, ?, 0, 0, 0, 'F')"),
                {kind, test_shop::kCustomer, test_shop::kWarehouse, test_shop::kCash}));
            return {kind, QString::number(g_database.last_insert_id())};
        }
        return {};
    }

    static void close_walked(QWidget* window)
    {
        QPointer<QWidget> guard(window);
        if (guard)
            guard->close();
        if (guard)
            delete guard.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // 李四 (staff 2) logs in as an ordinary operator whose rights his row
    // holds, every right granted.
    void log_in_with_every_right()
    {
        stop_operator_guard();
        if (!g_database.is_open())
            ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
        ASSERT_TRUE(g_database.execute(QStringLiteral("update ygsj set CZY='真', XS='假', XT='0', QX=? where ID=?"),
                                       {full_rights_text(), test_shop::kStaff}));
        test_shop::start_session();
        start_operator_guard();
    }

    // The walk of another computer's takeaways over every window with a print
    // (control finds it). The window is opened as a page opened through a
    // right, as a menu leaves it, while 李四 holds every right, and a press in
    // it starts the command. print(press, take) presses the print with take,
    // the takeaway, run where the test puts it, and says whether anything was
    // printed. With nothing taken it prints, and the rights it was granted are
    // noted; then, in turn, those rights, the page's right, his login and, for
    // a document, the rights of its warehouse and account are taken: nothing is
    // printed and the program goes back to the login window. Gives the faults;
    // refused counts the refusals.
    QStringList walk_takeaways(const std::function<std::function<void()>(QWidget*)>& control,
                               const std::function<bool(const std::function<void()>& press,
                                                        const std::function<void()>& take)>& print,
                               int& refused)
    {
        const QString database = home_path(QStringLiteral("qz_data.wdb"));
        const QString page_right = QStringLiteral("4171");
        const QString row = QStringLiteral("update ygsj set QX=? where ID=?");
        const auto set_rights = [&](const QStringList& taken) {
            EXPECT_TRUE(execute_on_own_connection(database, row, {full_rights_without(taken), test_shop::kStaff}));
        };
        enum class Taken { Nothing, PrintRights, PageRight, Login, DocumentRecords };
        QStringList faults;
        for (const QString& name : registered_window_names()) {
            SCOPED_TRACE(name.toStdString());
            QStringList granted;  // the print's rights, with nothing taken
            for (const Taken taken :
                 {Taken::Nothing, Taken::PrintRights, Taken::PageRight, Taken::Login, Taken::DocumentRecords}) {
                if (taken == Taken::DocumentRecords && !is_document_window(name))
                    continue;
                // A print that asks no right of its own asks its page's (the pass after).
                if (taken == Taken::PrintRights && granted.isEmpty())
                    continue;
                log_in_with_every_right();
                prompts->shown.clear();
                // A refusal on its way back to the login may close the window.
                QPointer<QWidget> window;
                {
                    const PageOpeningRight opening(page_right);
                    window = open_walked(name);
                }
                const std::function<void()> press = window ? control(window) : std::function<void()>();
                if (!press) {
                    if (window)
                        close_walked(window.data());
                    break;
                }
                choose_print_entry(window);
                // A press in the page starts the command: it holds the page's
                // right, and the rights granted from then on are the print's.
                QMouseEvent start(QEvent::MouseButtonPress, QPointF(1, 1), window->mapToGlobal(QPointF(1, 1)),
                                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(window, &start);
                const auto take = [&] {
                    switch (taken) {
                    case Taken::Nothing: break;
                    case Taken::PrintRights: set_rights(granted); break;
                    case Taken::PageRight: set_rights({page_right}); break;
                    case Taken::Login:
                        EXPECT_TRUE(execute_on_own_connection(
                            database, QStringLiteral("update ygsj set CZY='假' where ID=?"), {test_shop::kStaff}));
                        break;
                    case Taken::DocumentRecords:
                        set_rights({QStringLiteral("911") + test_shop::kWarehouse, QStringLiteral("912") + test_shop::kCash});
                        break;
                    }
                };
                const HeldOpenGuard guard;
                const bool printed = print(press, take);
                EXPECT_FALSE(guard.held) << "its print held a dialog open";
                const QString taken_index = QString::number(static_cast<int>(taken));
                if (taken == Taken::Nothing) {
                    granted = rights_granted_to_command();
                    granted.removeAll(page_right);
                    if (!printed)
                        faults << name + QStringLiteral(": printed nothing with every right ") + prompts->texts().join('|');
                    close_walked(window.data());
                    continue;
                }
                if (printed)
                    faults << name + QStringLiteral(": printed after takeaway ") + taken_index;
                if (!QTest::qWaitFor([] { return LoginWindow::instance() != nullptr; }, 20000)) {
                    faults << name + QStringLiteral(": not back at the login after takeaway ") + taken_index
                                  + QLatin1Char(' ') + prompts->texts().join('|');
                    close_walked(window.data());
                    continue;
                }
                ++refused;
                const QString said = prompts->last_text();
                if (!said.startsWith(QStringLiteral("当前操作员")))
                    faults << name + QStringLiteral(": said ") + said;
                LoginWindow::instance()->deleteLater();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                close_walked(window.data());
            }
        }
        log_in_with_every_right();
        stop_operator_guard();
        return faults;
    }

    // Presses 打印 and prints the preview it shows to the file; true when a
    // preview was shown and printed.
    bool print_to(const std::function<void()>& press, const QString& path)
    {
        bool printed = false;
        // The list preview is modal: the print happens inside its own loop.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!printed && print_shown_preview_to_pdf(path)) {
                printed = true;
                poll.stop();
            }
        });
        poll.start();
        const HeldOpenGuard guard;
        press();
        EXPECT_FALSE(guard.held) << "its print held a dialog open";
        // A document's preview is not modal: it shows after the press.
        const bool answered = QTest::qWaitFor([&] { return printed || !prompts->shown.empty(); }, 20000);
        EXPECT_TRUE(answered) << "its print showed neither a preview nor a box";
        poll.stop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return printed;
    }
};

// The walks reach every window: each name read from the registrations is
// registered, and every window the menus, the dispatcher and the document
// families open is among them.
TEST_F(PrintWalk, the_walk_reaches_every_window_the_program_opens)
{
    const QStringList names = registered_window_names();
    EXPECT_GT(names.size(), 50);
    for (const QString& name : names)
        EXPECT_TRUE(window_registered(name)) << name.toStdString();
    QStringList missed;
    for (const ModuleEntry& entry : module_table())
        if (entry.window && !names.contains(QString::fromUtf16(entry.window)))
            missed << QString::fromUtf16(entry.window);
    for (const DocumentFamily& family : document_families())
        if (!names.contains(QString::fromUtf16(family.window)))
            missed << QString::fromUtf16(family.window);
    for (const MenuItem& item : main_menu_items())
        if (item.window && !names.contains(QString::fromUtf16(item.window)))
            missed << QString::fromUtf16(item.window);
    EXPECT_TRUE(missed.isEmpty()) << missed.join(QStringLiteral(", ")).toStdString();
}

// Windows that show no print button (打印) when opened as the walk opens them,
// and why.
const QHash<QString, const char*> kNoPrint = {
    {QStringLiteral("ApplianceModelEditWindow"), "an editor of one appliance record"},
    {QStringLiteral("AttendanceSettingsWindow"), "settings"},
    {QStringLiteral("AttendanceSheetWindow"), "a sheet filled and saved, exported"},
    {QStringLiteral("CallerDisplayWindow"), "the caller's record, no list"},
    {QStringLiteral("ChartOfAccountsWindow"), "a tree of subjects, exported"},
    {QStringLiteral("ClockInWindow"), "a punch"},
    {QStringLiteral("ColumnLayoutDialog"), "a dialog of columns"},
    {QStringLiteral("CommissionSchemeWindow"), "settings"},
    {QStringLiteral("ComplaintWindow"), "an editor of one record"},
    {QStringLiteral("ContactCardEditWindow"), "an editor of one card"},
    {QStringLiteral("CustomerConflictDialog"), "a question of the order's save"},
    {QStringLiteral("DocumentKindWindow"), "settings"},
    {QStringLiteral("FollowUpEditWindow"), "an editor of one visit"},
    {QStringLiteral("ImportWizardWindow"), "an import"},
    {QStringLiteral("MoveToDialog"), "a dialog of categories"},
    {QStringLiteral("OpeningBalanceEditWindow"), "an editor of one balance"},
    {QStringLiteral("OpeningBalanceWindow"), "balances entered, exported"},
    {QStringLiteral("PartEditWindow"), "an editor of one part"},
    {QStringLiteral("PartnerEditWindow"), "an editor of one partner"},
    {QStringLiteral("PayrollWindow"), "a payroll entered and saved"},
    {QStringLiteral("PrintTemplateWindow"), "the template designer: its preview is the template's own"},
    {QStringLiteral("RebuildWindow"), "a command"},
    {QStringLiteral("ReceivablePayableWindow"), "balances shown, exported"},
    {QStringLiteral("RepairAssistantWindow"), "a guide"},
    {QStringLiteral("RightsWindow"), "settings"},
    {QStringLiteral("ServiceItemEditWindow"), "an editor of one item"},
    {QStringLiteral("SettingsWindow"), "settings"},
    {QStringLiteral("StaffEditWindow"), "an editor of one staff member"},
    {QStringLiteral("StocktakeWindow"), "counts entered, exported"},
    {QStringLiteral("SubjectEditWindow"), "an editor of one subject"},
    {QStringLiteral("UpgradeWindow"), "a command"},
};

TEST_F(PrintWalk, every_print_to_an_unwritable_file_says_so_once_and_leaves_no_file)
{
    // The folder the file is printed into is a file: nothing can be written there.
    const QString folder = home_path(QStringLiteral("prints"));
    const QString blocker = folder + QStringLiteral("/占位");
    write_file(blocker, QByteArrayLiteral("not a folder"));
    QStringList faults;
    int walked = 0;
    for (const QString& name : registered_window_names()) {
        SCOPED_TRACE(name.toStdString());
        prompts->shown.clear();
        QWidget* window = open_walked(name);
        const std::function<void()> press = window ? print_control(window) : std::function<void()>();
        if (!press) {
            if (!kNoPrint.contains(name))
                faults << name + QStringLiteral(": no print button found ") + prompts->texts().join('|');
            if (window)
                close_walked(window);
            continue;
        }
        if (kNoPrint.contains(name))
            faults << name + QStringLiteral(": has a print button, but is listed as having none");
        ++walked;
        choose_print_entry(window);
        prompts->shown.clear();
        const QString path = blocker + QLatin1Char('/') + name + QStringLiteral(".pdf");
        const bool printed = print_to(press, path);
        const QStringList texts = prompts->texts();
        if (!printed)
            faults << name + QStringLiteral(": no preview printed ") + texts.join('|');
        else if (texts.size() != 1 || !texts.first().startsWith(QStringLiteral("打印失败！文件夹不存在："))
                 || !texts.first().contains(QDir::toNativeSeparators(path)))
            faults << name + QStringLiteral(": ") + texts.join('|');
        close_walked(window);
        if (QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
            != QStringList{QStringLiteral("占位")})
            faults << name + QStringLiteral(": left a file");
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(read_file(blocker), QByteArrayLiteral("not a folder"));
    EXPECT_GT(walked, 20);
}

// The boxes of a list window that an operator may change after its search:
// line edits and date boxes of its own (not a combo's, not a grid's editor).
void change_search_boxes(QWidget* window, const QString& text, const QDate& date)
{
    const auto inside = [window](const QWidget* w, const auto* kind) {
        for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<decltype(kind)>(p))
                return true;
        return false;
    };
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        if (edit->isVisibleTo(window) && edit->isEnabled() && !edit->isReadOnly()
            && !inside(edit, static_cast<const QComboBox*>(nullptr))
            && !inside(edit, static_cast<const QAbstractSpinBox*>(nullptr))
            && !inside(edit, static_cast<const DataGrid*>(nullptr)))
            edit->setText(text);
    for (QDateEdit* box : window->findChildren<QDateEdit*>())
        if (box->isVisibleTo(window) && box->isEnabled() && !inside(box, static_cast<const DataGrid*>(nullptr)))
            box->setDate(date);
}

// Every list window with a print: printed again after its search boxes and
// date boxes were changed without searching, it states what it stated before
// (the condition the list was built with), never what the boxes hold now.
TEST_F(PrintWalk, every_list_prints_the_condition_it_was_built_with_not_the_boxes)
{
    QString printed;
    int prints = 0;
    set_grid_preview_handler([&](DataGrid*, const GridPrintHeading& heading) {
        printed = heading.condition;
        ++prints;
    });
    set_print_preview_handler([](TemplateTable&) {});
    const QString changed = QStringLiteral("改过9");
    const QDate changed_date(2001, 2, 3);
    int lists = 0;
    for (const QString& name : registered_window_names()) {
        SCOPED_TRACE(name.toStdString());
        prompts->shown.clear();
        QWidget* window = open_walked(name);
        if (!window)
            continue;
        const std::function<void()> press = print_control(window);
        // A document window prints the document it shows, not a searched list.
        if (!press || is_document_window(name)) {
            close_walked(window);
            continue;
        }
        choose_print_entry(window);
        const int before = prints;
        const HeldOpenGuard guard;
        press();
        if (prints == before) {
            ADD_FAILURE() << "its print printed no list: " << prompts->texts().join('|').toStdString();
            close_walked(window);
            continue;
        }
        ++lists;
        const QString built = printed;
        change_search_boxes(window, changed, changed_date);
        press();
        EXPECT_FALSE(guard.held) << "its print held a dialog open";
        EXPECT_EQ(prints, before + 2);
        EXPECT_EQ(printed, built);
        EXPECT_FALSE(printed.contains(changed) || printed.contains(QStringLiteral("2001-02-03")))
            << printed.toStdString();
        close_walked(window);
    }
    EXPECT_GT(lists, 20);
}

// A print is an export on paper. Every print the program registers, pressed
// after another computer took away in turn the rights the print was granted,
// the right of the page it is printed from, the operator's login and, for a
// document, the rights of its warehouse and account, renders nothing: the
// operator is told and goes back to the login window.
TEST_F(PrintWalk, every_print_asks_the_operator_as_stored_now_before_anything_is_rendered)
{
    int rendered = 0;
    set_grid_preview_handler([&](DataGrid*, const GridPrintHeading&) { ++rendered; });
    set_print_preview_handler([&](TemplateTable&) { ++rendered; });
    int refused = 0;
    const QStringList faults = walk_takeaways(print_control, [&](const std::function<void()>& press,
                                                                 const std::function<void()>& take) {
        take();
        rendered = 0;
        press();
        return rendered != 0;
    }, refused);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(refused, 60);
}

// A shown preview prints at a later press of its own. Every print the program
// registers shows its preview while every right is held; then, before the
// preview's print, another computer takes away in turn the rights the print
// was granted, the right of the page it was shown from, the operator's login
// and, for a document, the rights of its warehouse and account. The preview's
// print to a PDF file writes nothing and the program goes back to the login
// window; with nothing taken away it prints.
TEST_F(PrintWalk, every_shown_preview_asks_the_operator_as_stored_now_when_it_prints)
{
    const QString prints = home_path(QStringLiteral("prints"));
    ASSERT_TRUE(QDir().mkpath(prints));
    int n = 0;
    int refused = 0;
    const QStringList faults = walk_takeaways(preview_control, [&](const std::function<void()>& press,
                                                                   const std::function<void()>& take) {
        const QString pdf = prints + QStringLiteral("/%1.pdf").arg(++n);
        const bool shown = print_preview_after(press, take, pdf);
        EXPECT_TRUE(shown) << "no preview shown";
        return shown && QFileInfo::exists(pdf);
    }, refused);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(refused, 60);
}

} // namespace
