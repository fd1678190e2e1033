// The login and the first opening of every window of the main menu, in CPU
// time of the main thread (and wall time), driven through the program's own
// login window, main window and menu actions on a program folder of its own
// (a copy of the shipped database, a copy of the large shop):
// - the first login of a process of its own, as the program's: the process's
//   start up to the login window, the login window's start-up (database
//   opened and checked, operators listed, schema compared) and the accept
//   (登录 up to the main window shown and painted: the splash shown 300 ms
//   meanwhile, as in the program, while the window's parts are built);
//   median of a few processes;
// - later logins in one process (log-off, login);
// - the checks of the start-up and the login on their own: the password's hash
//   verified, PRAGMA quick_check, the schema comparison and the check of the
//   mark that spares a marked file the comparison;
// - every window the main menu opens, on the large shop, each in a process of
//   its own after the login (its first opening): the menu action up to the
//   window shown and painted with its first data; a modal window from the
//   action to its first paint in its own event loop, then closed; and an
//   audited order opened from the repair list's first page (编辑, as a
//   double-click opens it). Median of a few processes.
// - the clicks a clerk makes in the busiest windows, each scenario in a process
//   of its own after the login (BM_clicks): each click's main-thread CPU from
//   the click until the loop is quiet, its own turn and the longest turn and
//   the most CPU in one turn meanwhile (the scenarios: kClickScenarios).
// The longest turn of the event loop (wall, and the most CPU a turn took) of
// the first login and of every opening, from its start until the loop is
// quiet: what the login or the opening leaves to be read between events
// counts with it. Prints the windows over 0.1 s of CPU or with a turn over
// 50 ms at the end.

#include "app_frame/data_grid.h"
#include "app_frame/frame_windows.h"
#include "app_frame/login_window.h"
#include "app_frame/main_menu.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/quick_search_filler.h"
#include "app_frame/password.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"
#include "apps/korvel/register_windows.h"
#include "repair_intake/ready_order_form.h"
#include "repair_intake/repair_order_window.h"
#include "repair_service/follow_up_windows.h"
#include "repair_service/repair_management_window.h"
#include "staff/payroll_window.h"
#include "statistics/document_query.h"
#include "statistics/statistics_report_window.h"
#include "bench/bench_session.h"
#include "bench/large_shop.h"
#include "bench/ratio_reporter.h"
#include "storage/business_day_sums.h"
#include "storage/database.h"
#include "storage/instance_lock.h"
#include "storage/program_folder.h"
#include "storage/quick_search_index.h"
#include "storage/schema_upgrade.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QEventLoop>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const QString kAdministrator = QStringLiteral("系统管理员");
constexpr double kWindowGoalMs = 100;
constexpr double kTurnGoalMs = 50;

double wall_ms()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A span measured in both clocks.
struct Span {
    double cpu = 0;
    double wall = 0;
};

class Stopwatch {
public:
    Stopwatch() : cpu_(thread_cpu_ms()), wall_(wall_ms()) {}
    Span elapsed() const { return {thread_cpu_ms() - cpu_, wall_ms() - wall_}; }

private:
    double cpu_;
    double wall_;
};

// The application of the benchmark: every event handled at the top of the
// event loop is timed, so that the longest a window's opening held the main
// thread at once is known, however the turns fall into the benchmark's own
// processEvents calls. An event during which the benchmark ran an event loop
// of its own (a modal window waited for while open) is not counted.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth_ > 0) {
            ++depth_;
            const bool handled = QApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        ++depth_;
        const int loops = own_loops;
        // Named before it is handled: the event may delete its receiver (a
        // window closed, deleted later).
        const char* const class_name = receiver->metaObject()->className();
        const int type = static_cast<int>(event->type());
        const bool aside = set_aside(receiver);
        const double cpu = thread_cpu_ms();
        const double wall = wall_ms();
        const bool handled = QApplication::notify(receiver, event);
        const double took = wall_ms() - wall;
        --depth_;
        // An event that kept the thread busy (a slice read between events):
        // the loop is not quiet yet, whether or not it waited in between.
        if (const double cpu_now = thread_cpu_ms(); cpu_now - cpu > 1) {
            busy_wall = wall + took;
            busy_cpu = cpu_now;
            longest_busy = std::max(longest_busy, took);
        }
        if (aside) {
            const Span turn{thread_cpu_ms() - cpu, took};
            set_aside_cpu += turn.cpu;
            set_aside_longest = std::max(set_aside_longest, turn.wall);
        } else if (loops == own_loops) {
            const Span turn{thread_cpu_ms() - cpu, took};
            const auto what = [&] { return std::string(class_name) + " event " + std::to_string(type); };
            if (turn.wall > longest.wall) {
                longest = turn;
                longest_what = what();
            }
            if (turn.cpu > costliest.cpu) {
                costliest = turn;
                costliest_what = what();
            }
        }
        return handled;
    }
    // The depth at which the events that follow are handled, for the life of
    // the hold: 0 (timed one by one) or 1 (nested in a turn not timed here).
    class HeldDepth {
    public:
        explicit HeldDepth(int depth) : app_(instance()), depth_(app_->depth_) { app_->depth_ = depth; }
        ~HeldDepth() { app_->depth_ = depth_; }
        HeldDepth(const HeldDepth&) = delete;
        HeldDepth& operator=(const HeldDepth&) = delete;

    private:
        TimedApplication* app_;
        int depth_;
    };
    // Held while the benchmark handles events itself (processEvents, a loop
    // of its own): the events it handles are timed as the loop's own, and the
    // event it runs inside is not counted.
    class OwnLoop : HeldDepth {
    public:
        OwnLoop() : HeldDepth(0) { ++instance()->own_loops; }
    };
    // Held while the benchmark runs a menu action itself: the events the
    // action sends (a window built: thousands of child, font and polish
    // events) are its turn's own, as when a click runs it, and not timed one
    // by one.
    class ActionTurn : HeldDepth {
    public:
        ActionTurn() : HeldDepth(1) {}
    };
    // A turn that held the thread (the menu action's own), as a candidate
    // for the longest.
    void count_turn(const Span& turn, const char* what)
    {
        if (turn.wall > longest.wall) {
            longest = turn;
            longest_what = what;
        }
        if (turn.cpu > costliest.cpu) {
            costliest = turn;
            costliest_what = what;
        }
    }
    // Both forgotten, before what is measured next.
    void forget_turns()
    {
        longest = costliest = {};
        longest_what.clear();
        costliest_what.clear();
    }
    // The events of one object set aside (the quick-search filling's timer, a
    // member of its filler): not counted as the login's, their CPU and
    // their longest kept apart.
    void set_aside_object(const QObject* object, size_t size)
    {
        aside_begin_ = reinterpret_cast<const char*>(object);
        aside_end_ = aside_begin_ ? aside_begin_ + size : nullptr;
    }
    bool set_aside(const QObject* receiver) const
    {
        const auto* at = reinterpret_cast<const char*>(receiver);
        return aside_begin_ && at >= aside_begin_ && at < aside_end_;
    }
    double set_aside_cpu = 0;
    double set_aside_longest = 0;
    int own_loops = 0;
    // The longest turn or event (wall), and the one that took the most CPU.
    Span longest;
    Span costliest;
    std::string costliest_what;
    // The end of the last event that took over 1 ms of CPU, in both clocks,
    // and the longest such event (wall).
    double busy_wall = 0;
    double busy_cpu = 0;
    double longest_busy = 0;
    std::string longest_what;

    static TimedApplication* instance() { return static_cast<TimedApplication*>(qApp); }

private:
    int depth_ = 0;
    const char* aside_begin_ = nullptr;
    const char* aside_end_ = nullptr;
};

// Events due now handled: posted events, zero timers, layouts, the paint of
// what was shown.
void settle()
{
    const TimedApplication::OwnLoop own;
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The program folders: the shipped database and the large shop, each a copy
// in a folder of its own, made once.
struct ProgramFolder {
    std::unique_ptr<QTemporaryDir> dir;
    bool ready = false;
};

ProgramFolder& folder(bool large)
{
    static ProgramFolder folders[2];
    ProgramFolder& f = folders[large ? 1 : 0];
    if (!f.dir) {
        f.dir = std::make_unique<QTemporaryDir>();
        const QString db = f.dir->filePath(QStringLiteral("qz_data.wdb"));
        f.ready = large ? copy_large_shop_database(db)
                        : QFile::copy(QStringLiteral(KORVEL_SHIPPED_DB_PATH), db)
                              && QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        if (!f.ready)
            std::fprintf(stderr, "cannot make the program folder of the %s\n", large ? "large shop" : "shipped database");
    }
    return f;
}

bool use_folder(bool large)
{
    ProgramFolder& f = folder(large);
    if (f.ready)
        qputenv("KORVEL_HOME", f.dir->path().toLocal8Bit());
    return f.ready;
}

struct LoginTimes {
    Span connect;  // the login window made and its start-up run
    Span accept;   // 登录 up to the main window shown
    // The start-up's longest turn (wall) and the most CPU one of its turns
    // took; the accept's are the application's when log_in returns.
    double connect_longest_turn = 0;
    double connect_costliest_turn_cpu = 0;
    // The CPU of the filling's slices during the accept (not in accept.cpu).
    double filling_cpu = 0;
    bool ok = false;
};

// The turns of a step the benchmark runs itself (a handler called, as an
// event would call it): from its start to the first wait of a loop it runs
// inside (a window painted while a check runs aside), from each waking to the
// next wait, and from the last waking to its end. Kept in the application's
// longest and costliest turns, with the events its settling handled.
template <typename Step>
void run_as_turn(const char* what, Step step)
{
    auto* dispatcher = QAbstractEventDispatcher::instance();
    Stopwatch segment;
    bool open = true;
    TimedApplication* app = TimedApplication::instance();
    const auto waits = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
        if (open)
            app->count_turn(segment.elapsed(), what);
        open = false;
    });
    const auto woke = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] {
        if (!open)
            segment = Stopwatch();
        open = true;
    });
    step();
    QObject::disconnect(waits);
    QObject::disconnect(woke);
    if (open)
        app->count_turn(segment.elapsed(), what);
}

// Logs the administrator in as the program does: the login window shown, its
// start-up (the 100 ms timer's work) run, the empty password accepted, and the
// main window shown by its own 300 ms splash timer.
LoginTimes log_in()
{
    LoginTimes times;
    settle();
    TimedApplication* app = TimedApplication::instance();
    app->forget_turns();
    Stopwatch connecting;
    run_as_turn("the login window made", [] { open_login_window(); });
    LoginWindow* login = LoginWindow::instance();
    if (!login)
        return times;
    settle();
    run_as_turn("the login window's start-up", [login] { login->connect_system_database(); });
    settle();
    times.connect = connecting.elapsed();
    times.connect_longest_turn = app->longest.wall;
    times.connect_costliest_turn_cpu = app->costliest.cpu;
    // The accept's turns apart from the start-up's.
    app->forget_turns();
    if (!g_database.is_open())
        return times;
    login->operator_combo()->setCurrentText(kAdministrator);
    login->password_edit()->clear();

    Stopwatch accepting;
    run_as_turn("登录", [login] { login->log_in_operator(); });
    QPointer<MainWindow> main = MainWindow::instance();
    if (!main)
        return times;
    // The filling of the kept tables an upgrade left (its slices on the
    // filler's timer) goes on after the login: its slices are its own, not
    // the login's.
    const double aside_before = app->set_aside_cpu;
    app->set_aside_object(main->findChild<QuickSearchFiller*>(), sizeof(QuickSearchFiller));
    // As in the program: the splash shows while the rest of the window is
    // built between events, and the window shows itself when its timer fires.
    {
        const TimedApplication::OwnLoop own;
        QElapsedTimer waited;
        waited.start();
        // Waiting for events, not polling for them (the window's own timers
        // wake the loop).
        while (main && !main->isVisible() && !waited.hasExpired(30000))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (!main || !main->isVisible())
        return times;
    settle();
    times.accept = accepting.elapsed();
    times.filling_cpu = app->set_aside_cpu - aside_before;
    times.accept.cpu -= times.filling_cpu;
    // A window opened after the login counts whatever runs meanwhile, as
    // before.
    app->set_aside_object(nullptr, 0);
    times.ok = g_operator_name == kAdministrator;
    return times;
}

// The main window and every window left open closed, and the connection with
// them.
void log_off()
{
    close_main_window();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() || qobject_cast<MainWindow*>(w) || qobject_cast<LoginWindow*>(w))
            w->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    g_open_pages.clear();
    g_database.close();
    release_instance_lock();
}

void BM_login(benchmark::State& state)
{
    const bool large = state.range(0) == 1;
    if (!use_folder(large)) {
        state.SkipWithError("no program folder");
        return;
    }
    Span connect, accept;
    for (auto _ : state) {
        const LoginTimes t = log_in();
        log_off();
        if (!t.ok) {
            state.SkipWithError("the administrator could not log in");
            return;
        }
        connect.cpu += t.connect.cpu;
        connect.wall += t.connect.wall;
        accept.cpu += t.accept.cpu;
        accept.wall += t.accept.wall;
        state.SetIterationTime((t.connect.cpu + t.accept.cpu) / 1e3);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["connect_cpu_ms"] = connect.cpu / n;
    state.counters["accept_cpu_ms"] = accept.cpu / n;
    state.counters["login_cpu_ms"] = (connect.cpu + accept.cpu) / n;
    state.counters["login_wall_ms"] = (connect.wall + accept.wall) / n;
}

// The checks of the start-up and the login, each on its own on an open
// connection: the password's hash verified (the administrator's empty
// password, hashed as the login stores it), quick_check (run at start-up on
// files up to 128 MB), the comparison with the shipped schema (its first run
// in the process apart: it builds the shipped schema in memory) and the check
// of the schema's mark that spares a marked file the comparison.
void BM_login_checks(benchmark::State& state)
{
    const bool large = state.range(0) == 1;
    if (!use_folder(large) || !g_database.open(program_path(QStringLiteral("qz_data.wdb")))) {
        state.SkipWithError("no program folder");
        return;
    }
    const QString stored = hash_password(QString());
    double password = 0, quick_check = 0, first_schema = -1, schema = 0, mark = 0;
    for (auto _ : state) {
        Stopwatch p;
        benchmark::DoNotOptimize(check_password(stored, QString()).match);
        password += p.elapsed().cpu;
        Stopwatch q;
        RecordSet rs;
        benchmark::DoNotOptimize(rs.open(QStringLiteral("PRAGMA quick_check(1)")) && rs.next());
        rs.close();
        quick_check += q.elapsed().cpu;
        Stopwatch s;
        benchmark::DoNotOptimize(compare_with_shipped_schema(g_database).up_to_date());
        if (first_schema < 0)
            first_schema = s.elapsed().cpu;
        else
            schema += s.elapsed().cpu;
        Stopwatch m;
        benchmark::DoNotOptimize(schema_marked_current(g_database));
        mark += m.elapsed().cpu;
    }
    state.counters["marked"] = schema_marked_current(g_database) ? 1 : 0;
    g_database.close();
    const double n = static_cast<double>(state.iterations());
    state.counters["password_cpu_ms"] = password / n;
    state.counters["quick_check_cpu_ms"] = quick_check / n;
    state.counters["first_schema_compare_cpu_ms"] = first_schema;
    state.counters["schema_compare_cpu_ms"] = n > 1 ? schema / (n - 1) : first_schema;
    state.counters["mark_check_cpu_ms"] = mark / n;
}

// A window entry of the main menu, by its place in the menu.
struct MenuWindow {
    std::string caption;
    int index;  // in main_menu_items()
};

// The menu entries that open a window (not the commands: backup, restore,
// compact, log-off, ...), the hidden ones left out.
std::vector<MenuWindow> menu_windows()
{
    // Modules that run a command rather than open a window.
    static const std::set<std::string> commands{"1101", "1111"};
    std::vector<MenuWindow> windows;
    const auto& items = main_menu_items();
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const MenuItem& item = items[i];
        if (item.depth == 0 || item.is_separator() || (item.flags & kMenuHidden))
            continue;
        const bool module = item.action == MenuAction::Module && !commands.count(item.code);
        if (module || item.action == MenuAction::Window || item.action == MenuAction::RightThenWindow
            || item.action == MenuAction::ChangePassword || item.action == MenuAction::AboutBox)
            windows.push_back({QString::fromUtf16(item.caption).toStdString(), i});
    }
    return windows;
}

// The QAction of the main menu's entry.
QAction* menu_action(MainWindow* main, int index)
{
    const QString caption = QString::fromUtf16(main_menu_items()[index].caption);
    const auto find = [&caption](QMenu* menu, const auto& self) -> QAction* {
        for (QAction* a : menu->actions()) {
            if (a->menu())
                if (QAction* found = self(a->menu(), self))
                    return found;
            if (!a->menu() && a->text() == caption)
                return a;
        }
        return nullptr;
    };
    for (QAction* top : main->menuBar()->actions())
        if (top->menu())
            if (QAction* a = find(top->menu(), find))
                return a;
    return nullptr;
}

// The time of the menu action up to the window shown with its first data. A
// modal window's loop runs inside the action: it is timed from the action to
// its first paint in its own loop, then closed (hidden, should it refuse to
// close).
// After a window's opening: the event loop run until the main thread is
// quiet (no turn or event of over 1 ms of CPU for 300 ms; 10 s at most), for
// what the opening left to be read between events. The CPU from the
// opening's end to its last busy turn or event, and the longest turn (wall
// time from the loop's waking to its next wait) or event. A zero timer (a
// count's slices) keeps the loop from waiting: its events are timed one by
// one (TimedApplication), the turns alone would miss them.
struct Quiet {
    double cpu = 0;
    double longest_turn = 0;
    double costliest_turn_cpu = 0;  // the most CPU a turn took
    double busy_wall = 0;           // from the start to the last busy turn or event
};

Quiet run_until_quiet()
{
    const TimedApplication::OwnLoop own;
    Quiet q;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    const double start_wall = wall_ms();
    const double start_cpu = thread_cpu_ms();
    double woke_wall = start_wall;
    double woke_cpu = start_cpu;
    double last_busy = start_wall;
    double last_busy_cpu = start_cpu;
    TimedApplication* app = TimedApplication::instance();
    app->busy_wall = 0;
    app->longest_busy = 0;
    QEventLoop loop;
    const auto woke = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] {
        woke_wall = wall_ms();
        woke_cpu = thread_cpu_ms();
    });
    const auto waits = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
        const double now = wall_ms();
        const double cpu = thread_cpu_ms();
        q.longest_turn = std::max(q.longest_turn, now - woke_wall);
        q.costliest_turn_cpu = std::max(q.costliest_turn_cpu, cpu - woke_cpu);
        if (cpu - woke_cpu > 1) {
            last_busy = now;
            last_busy_cpu = cpu;
        }
        if (app->busy_wall > last_busy) {
            last_busy = app->busy_wall;
            last_busy_cpu = app->busy_cpu;
        }
        if (now - last_busy > 300 || now - start_wall > 10000)
            loop.quit();
    });
    QTimer look;  // wakes the loop to see whether it is quiet
    look.start(50);
    loop.exec();
    QObject::disconnect(woke);
    QObject::disconnect(waits);
    q.cpu = last_busy_cpu - start_cpu;
    q.busy_wall = last_busy - start_wall;
    q.longest_turn = std::max(q.longest_turn, app->longest_busy);
    q.costliest_turn_cpu = std::max(q.costliest_turn_cpu, app->costliest.cpu);
    return q;
}

// run_until_quiet inside a modal window's own loop, before it is closed.
Quiet g_modal_quiet;

// The menu action's own turn (the window built and set up, before any of the
// events it posted), kept by open_by_menu.
Span g_trigger;

Span open_by_menu(QAction* action)
{
    struct Watch {
        Stopwatch since_action;
        Span shown;
        Span before_loop;  // the action up to its modal window's loop
        bool modal = false;
    };
    const auto watch = std::make_shared<Watch>();
    const auto look = std::make_shared<std::function<void(int)>>();
    *look = [watch, next = std::weak_ptr(look)](int tries) {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            if (const auto again = next.lock(); again && tries > 0 && !watch->modal)
                QTimer::singleShot(0, qApp, [again, tries] { (*again)(tries - 1); });
            return;
        }
        if (!watch->modal) {
            watch->modal = true;
            // The action's turn: the window built and shown, up to the first
            // timer of its own loop.
            watch->before_loop = watch->since_action.elapsed();
            // Its first paint and whatever its show posted.
            settle();
            watch->shown = watch->since_action.elapsed();
            // What it reads between events, before it is closed.
            g_modal_quiet = run_until_quiet();
        }
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->done(QDialog::Rejected);
        else if (!w->close())
            w->hide();
    };
    QTimer::singleShot(0, qApp, [look] { (*look)(5); });
    *watch = Watch{};
    TimedApplication::instance()->forget_turns();
    Stopwatch opening;
    {
        const TimedApplication::ActionTurn turn;
        action->trigger();
    }
    g_trigger = opening.elapsed();
    TimedApplication::instance()->count_turn(watch->modal ? watch->before_loop : g_trigger,
                                             watch->modal ? "the menu action up to its window's loop"
                                                          : "the menu action");
    settle();
    const Span shown = opening.elapsed();
    return watch->modal ? watch->shown : shown;
}


// The figures a child run prints on its last line, after "RESULT".
std::vector<double> run_child(const QString& what, bool large)
{
    if (!use_folder(large))
        return {};
    return run_bench_child(what);
}

// The median of each figure over the runs.
std::vector<double> medians(std::vector<std::vector<double>> runs)
{
    std::vector<double> result;
    for (size_t i = 0; !runs.empty() && i < runs.front().size(); ++i) {
        std::vector<double> v;
        for (const auto& r : runs)
            v.push_back(r[i]);
        std::sort(v.begin(), v.end());
        result.push_back(v[v.size() / 2]);
    }
    return result;
}

constexpr int kChildRuns = 3;

// The medians of a few child runs, each printing `figures` figures; none
// (the state skipped with `failure`) when a run fails.
std::vector<double> child_medians(benchmark::State& state, const QString& what, size_t figures, bool large = true,
                                  const char* failure = "the child run failed")
{
    std::vector<std::vector<double>> runs;
    for (int i = 0; i < kChildRuns; ++i) {
        std::vector<double> r = run_child(what, large);
        if (r.size() != figures) {
            state.SkipWithError(failure);
            return {};
        }
        runs.push_back(r);
    }
    return medians(runs);
}

// The program's first login in a process of its own: its start (process start
// to the login window), the login window's start-up and the accept, median of
// a few runs.
void BM_first_login(benchmark::State& state)
{
    const bool large = state.range(0) == 1;
    for (auto _ : state) {
        const std::vector<double> m = child_medians(state, QStringLiteral("login"), 9, large, "the child login failed");
        if (m.empty())
            return;
        state.SetIterationTime((m[0] + m[1] + m[2]) / 1e3);
        set_bench_counters(state, m,
                           {"process_start_cpu_ms", "connect_cpu_ms", "accept_cpu_ms", "login_wall_ms",
                            "longest_turn_ms", "costliest_turn_cpu_ms", "after_cpu_ms", "connect_longest_turn_ms",
                            "connect_costliest_turn_cpu_ms"});
        state.counters["total_cpu_ms"] = m[0] + m[1] + m[2];
        state.counters["login_cpu_ms"] = m[1] + m[2];
    }
}

// A window's first opening: in a process of its own, after the login, median
// of a few runs.
// The CPU and wall time of the opening; the longest turn from the action
// until the loop is quiet, and the most CPU a turn took.
void BM_window_open(benchmark::State& state, const QString& child)
{
    for (auto _ : state) {
        const std::vector<double> m = child_medians(state, child, 4);
        if (m.empty())
            return;
        state.SetIterationTime(m[0] / 1e3);
        set_bench_counters(state, m, {"cpu_ms", "wall_ms", "longest_turn_ms", "costliest_turn_cpu_ms"});
    }
}

// A window at rest: its first text box given the cursor, then the event loop
// run with no input. The main thread's CPU per second, the area painted per
// second (in pixels) and the paints of the text box itself per second (its
// cursor's blink), the paints of every widget counted by an event filter;
// and the ticks per second of every timer but the box's own blink.
struct IdleFigures {
    double cpu_per_second = 0;
    double painted_per_second = 0;
    double blinks_per_second = 0;
    double ticks_per_second = 0;
};

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* box) : box_(box) {}
    double painted = 0;
    double box_paints = 0;
    double ticks = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Timer && watched != box_ && watched->parent() != box_)
            ++ticks;
        if (event->type() == QEvent::Timer && qEnvironmentVariableIsSet("KORVEL_BENCH_PAINTS")) {
            const QObject* owner = watched->parent() ? watched->parent() : watched;
            const auto* timer = qobject_cast<const QTimer*>(watched);
            std::fprintf(stderr, "timer %d %s %s <- %s %s\n", timer ? timer->interval() : -1, watched->metaObject()->className(),
                         qPrintable(watched->objectName()), owner->metaObject()->className(),
                         qPrintable(owner->objectName()));
        }
        if (event->type() == QEvent::Paint) {
            const QRect r = static_cast<QPaintEvent*>(event)->rect();
            painted += static_cast<double>(r.width()) * r.height();
            if (watched == box_)
                ++box_paints;
            if (qEnvironmentVariableIsSet("KORVEL_BENCH_PAINTS"))
                std::fprintf(stderr, "paint %s %s %dx%d\n", watched->metaObject()->className(),
                             qPrintable(watched->objectName()), r.width(), r.height());
        }
        return false;
    }

private:
    QWidget* box_;
};

IdleFigures rest_with_cursor_in_first_box()
{
    IdleFigures figures;
    QWidget* window = QApplication::activeWindow();
    if (!window && !g_open_pages.isEmpty())
        window = g_open_pages.last();
    if (!window)
        return figures;
    // The page opened last holds the box, when the window shows pages.
    QWidget* page = !g_open_pages.isEmpty() && g_open_pages.last() ? g_open_pages.last().data() : window;
    QLineEdit* box = nullptr;
    for (QLineEdit* edit : page->findChildren<QLineEdit*>())
        if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly()) {
            box = edit;
            break;
        }
    if (!box)
        return figures;
    // The day sums and the quick-search index filled after the login (on a
    // file an upgrade left them to) are work, not rest: finished first (their
    // slices between events would outlast the child on a busy machine), and
    // their filler's next tick, which finds them whole and stops, let pass.
    if (!finish_filling([] { return fill_business_day_sums_slice(g_database, 8192); }))
        return figures;
    if (!quick_search_index_ready(g_database) && !finish_quick_search_filling(g_database, 8192))
        return figures;
    for (QElapsedTimer waited; !waited.isValid() || !waited.hasExpired(200);) {
        if (!waited.isValid())
            waited.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    window->activateWindow();
    QApplication::setActiveWindow(page->window());
    box->setFocus(Qt::OtherFocusReason);
    settle();
    PaintCounter counter(box);
    qApp->installEventFilter(&counter);
    // Longer than a cycle of the notice marquee (a text risen, held 4 s, gone).
    constexpr int kRestMs = 10000;
    QEventLoop loop;
    QTimer::singleShot(kRestMs, &loop, &QEventLoop::quit);
    const Stopwatch resting;
    loop.exec();
    const Span rest = resting.elapsed();
    qApp->removeEventFilter(&counter);
    figures.cpu_per_second = rest.cpu * 1000 / rest.wall;
    figures.painted_per_second = counter.painted * 1000 / rest.wall;
    figures.blinks_per_second = counter.box_paints * 1000 / rest.wall;
    figures.ticks_per_second = counter.ticks * 1000 / rest.wall;
    return figures;
}

// A window left at rest after its first opening, in a process of its own:
// main-thread CPU per second (median of a few processes).
void BM_window_idle(benchmark::State& state, MenuWindow window)
{
    // The quick-search index left to fill after the login is filled first,
    // in child runs of its own (the filling kept from one to the next).
    for (int i = 0; i < 30; ++i)
        if (const std::vector<double> r = run_child(QStringLiteral("fill"), true); r.size() == 1 && r[0] == 1)
            break;
    for (auto _ : state) {
        const std::vector<double> m = child_medians(state, QStringLiteral("idle:%1").arg(window.index), 4);
        if (m.empty())
            return;
        state.SetIterationTime(m[0] / 1e3);
        set_bench_counters(state, m, {"idle_cpu_ms_per_s", "painted_px_per_s", "box_paints_per_s", "ticks_per_s"});
    }
}

// The repair list's 编辑, its current row an audited order of its page; none
// when the page holds none.
QAction* audited_order_opener()
{
    QWidget* page = g_open_pages.isEmpty() ? nullptr : g_open_pages.last().data();
    auto* grid = page ? page->findChild<DataGrid*>(QStringLiteral("高级表格1")) : nullptr;
    if (!grid)
        return nullptr;
    for (int row = 1; row < grid->rowCount(); ++row) {
        RecordSet rs;
        if (rs.open(QStringLiteral("select SH from wxsj where ID = ?"), {grid->cell_text(row, grid->last_column())})
            && rs.next() && rs.text(0) == QLatin1String("3")) {
            grid->setCurrentCell(row, 1);
            return page->findChild<QAction*>(QStringLiteral("编辑"));
        }
    }
    std::fprintf(stderr, "no audited order on the repair list's first page\n");
    return nullptr;
}


// ------------------------------------------------------------------ clicks

// A click's figures: the main thread's CPU and the wall time from the click
// to its last busy turn or event before the loop is quiet, the longest turn (wall) and the most CPU a turn
// took from the click on (its own turn included).
struct ClickFigures {
    double cpu = 0;
    double wall = 0;
    double longest_turn = 0;
    double costliest_turn_cpu = 0;
};

// The worse of two clicks' figures, each figure on its own.
ClickFigures worst(const ClickFigures& a, const ClickFigures& b)
{
    return {std::max(a.cpu, b.cpu), std::max(a.wall, b.wall), std::max(a.longest_turn, b.longest_turn),
            std::max(a.costliest_turn_cpu, b.costliest_turn_cpu)};
}

// A click (a button's, an action's, as the event of a click runs it), then
// the event loop until it is quiet: what the click left to be read between
// events counts with it.
ClickFigures time_click(const char* what, const std::function<void()>& click)
{
    TimedApplication* app = TimedApplication::instance();
    app->forget_turns();
    const Stopwatch clicking;
    {
        const TimedApplication::ActionTurn turn;
        click();
    }
    const Span own = clicking.elapsed();
    app->count_turn(own, what);
    const Quiet after = run_until_quiet();
    ClickFigures f;
    f.cpu = own.cpu + after.cpu;
    f.wall = own.wall + after.busy_wall;
    f.longest_turn = std::max({app->longest.wall, after.longest_turn});
    f.costliest_turn_cpu = std::max({app->costliest.cpu, after.costliest_turn_cpu});
    if (qEnvironmentVariableIsSet("KORVEL_BENCH_CLICK_LOG"))
        std::fprintf(stderr, "%s: %.1f ms CPU, own turn %.1f ms, longest turn %.1f ms (%s), most CPU %.1f ms (%s)\n",
                     what, f.cpu, own.wall, f.longest_turn, app->longest_what.c_str(), f.costliest_turn_cpu,
                     app->costliest_what.c_str());
    return f;
}

// A click of the window's button of that name; nothing when it is missing or
// disabled (the scenario then fails).
bool click_button(QWidget* window, const char* name, const char* what, ClickFigures& figures)
{
    auto* button = window ? window->findChild<QPushButton*>(QString::fromUtf8(name)) : nullptr;
    if (!button || !button->isEnabled()) {
        std::fprintf(stderr, "%s: no button %s to click\n", what, name);
        return false;
    }
    figures = time_click(what, [button] { button->click(); });
    return true;
}

// The window of that class shown, a page of the main window or a window of
// its own.
template <typename Window>
Window* shown_window()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        if (auto* w = qobject_cast<Window*>(top))
            return w;
        for (Window* w : top->findChildren<Window*>())
            if (w->isVisible())
                return w;
    }
    return nullptr;
}

// The main menu's window of that caption opened, and the loop run until what
// it reads between events is read.
bool open_menu_window(const char* caption)
{
    for (const MenuWindow& w : menu_windows())
        if (w.caption == caption)
            if (QAction* action = menu_action(MainWindow::instance(), w.index)) {
                open_by_menu(action);
                run_until_quiet();
                return true;
            }
    std::fprintf(stderr, "no menu entry %s\n", caption);
    return false;
}

// A modal window opened by `open` (which returns once it is closed): once it
// shows and what it reads between events is read, `inside` runs within its
// own loop; then it is closed, unless `inside` closed it, and `closed` runs
// as soon as `open` has returned. False when no modal window showed within
// 30 s.
bool with_modal_window(const std::function<void()>& open, const std::function<void(QWidget*)>& inside,
                       const std::function<void()>& closed = {})
{
    bool shown = false;
    QElapsedTimer waited;
    waited.start();
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            if (waited.hasExpired(30000))
                look.stop();
            return;
        }
        look.stop();
        shown = true;
        settle();
        run_until_quiet();
        const QPointer<QWidget> window(w);
        inside(w);
        if (window && window->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(window.data()))
                dialog->done(QDialog::Rejected);
            else if (!window->close())
                window->hide();
        }
    });
    look.start();
    {
        const TimedApplication::ActionTurn turn;
        open();
    }
    if (closed)
        closed();
    settle();
    return shown;
}

// The first text of the query's first row (SQL the benchmark owns).
QString first_text(const QString& sql)
{
    RecordSet rs;
    return rs.open(sql) && rs.next() ? rs.text(0) : QString();
}

// The repair management list shown after 维修检测.
RepairManagementWindow* repair_list()
{
    if (!open_menu_window("维修检测"))
        return nullptr;
    return shown_window<RepairManagementWindow>();
}

// A scenario's clicks, by name, in order.
using Clicks = std::vector<std::pair<std::string, ClickFigures>>;

// 客户回访: 未回访 alone ticked, no date range; 查询, 查询 again and 下页.
bool followup_clicks(Clicks& clicks)
{
    if (!open_menu_window("客户回访"))
        return false;
    auto* w = shown_window<FollowUpListWindow>();
    auto* dates = w ? w->findChild<QCheckBox*>(QStringLiteral("选择框5")) : nullptr;
    if (!dates)
        return false;
    dates->setChecked(false);
    for (QCheckBox* box : w->findChildren<QCheckBox*>())
        if (box->objectName().startsWith(QStringLiteral("选择框")) && box != dates)
            box->setChecked(box->text() == QStringLiteral("未回访"));
    ClickFigures f;
    for (const char* what : {"查询", "查询 again"}) {
        if (!click_button(w, "超级按钮_搜索_回访", what, f))
            return false;
        clicks.emplace_back(what, f);
    }
    if (w->grid()->rowCount() <= 1) {
        std::fprintf(stderr, "客户回访 listed no order\n");
        return false;
    }
    if (!click_button(w, "超级按钮_下页", "下页", f))
        return false;
    clicks.emplace_back("下页", f);
    return true;
}

// 单位对帐汇总表 and 单位对帐明细表 of the partner with the most documents
// in the last whole year of the shop: the report chosen, the year and the
// partner set, then 查看.
bool reconciliation_clicks(Clicks& clicks)
{
    const int year = first_text(QStringLiteral("select substr(max(RQ), 1, 4) from wxsj")).toInt() - 1;
    const QString from = QStringLiteral("%1-01-01").arg(year), to = QStringLiteral("%1-12-31 23:59").arg(year);
    RecordSet busiest;
    if (!busiest.open(QStringLiteral("select w.DWID from wxsj w join khsj k on k.ID = w.DWID "
                                     "where w.RQ >= ? and w.RQ <= ? group by w.DWID order by count(*) desc limit 1"),
                      {from, to})
        || !busiest.next())
        return false;
    const QString partner = busiest.text(0);
    busiest.close();
    if (!open_menu_window("统计报表"))
        return false;
    auto* w = shown_window<StatisticsReportWindow>();
    if (!w)
        return false;
    for (const char* report : {"单位对帐汇总表", "单位对帐明细表"}) {
        QTreeWidgetItem* item = nullptr;
        const QList<QTreeWidgetItem*> found =
            w->report_tree()->findItems(QString::fromUtf8(report), Qt::MatchExactly | Qt::MatchRecursive);
        if (found.isEmpty()) {
            std::fprintf(stderr, "no report %s\n", report);
            return false;
        }
        item = found.first();
        w->report_tree()->setCurrentItem(item);
        w->select_report_kind(item);
        run_until_quiet();
        w->from_date()->setDate(QDate(year, 1, 1));
        w->to_date()->setDate(QDate(year, 12, 31));
        show_record_in_combo_by_name(QStringLiteral("khsj"), w->customer(), partner);
        ClickFigures f;
        const std::string what = std::string(report) + " 查看";
        if (!click_button(w, "按钮_查看", what.c_str(), f))
            return false;
        if (w->row_count_label()->text().endsWith(QStringLiteral("…"))) {
            std::fprintf(stderr, "%s not final: %s\n", report, qPrintable(w->row_count_label()->text()));
            return false;
        }
        clicks.emplace_back(what, f);
        // Back to the conditions for the next report, as its button does.
        w->back_to_conditions();
        run_until_quiet();
    }
    return true;
}

// 检测维修管理 newest first: 排序(倒序) ticked and 搜索, 下页 to page 40 (the
// worst click and page 40's own), then 高级搜索 机号 "SN5555" and 搜索.
bool newest_first_clicks(Clicks& clicks)
{
    RepairManagementWindow* w = repair_list();
    if (!w)
        return false;
    QAction* order = w->menu_action(QStringLiteral("排序(倒序)"));
    if (!order)
        return false;
    if (order->isChecked())
        order->trigger();
    order->trigger();
    ClickFigures f;
    if (!click_button(w, "超级按钮_搜索", "newest first, 搜索", f))
        return false;
    clicks.emplace_back("newest first, 搜索", f);
    ClickFigures pages, last;
    int page = 1;
    for (; page < 40; ++page) {
        const int offset = g_repair_list_offset;
        if (!click_button(w, "超级按钮_下页", "下页", last) || g_repair_list_offset == offset)
            break;
        pages = worst(pages, last);
    }
    std::printf("下页 reached page %d\n", page);
    if (page < 2)
        return false;
    clicks.emplace_back("下页 to page 40, the worst", pages);
    clicks.emplace_back("下页 to page 40, the last", last);
    // The advanced area opened (a run before may have left it open: the
    // window keeps it so).
    auto* advanced = w->findChild<QWidget*>(QStringLiteral("外形框2"));
    if (!advanced)
        return false;
    if (!advanced->property("open").toBool() && !click_button(w, "按钮_高级搜索", "高级搜索", f))
        return false;
    if (!advanced->property("open").toBool())
        return false;
    auto* serial = w->findChild<QLineEdit*>(QStringLiteral("机号编辑框"));
    if (!serial)
        return false;
    serial->setText(QStringLiteral("SN5555"));
    if (!click_button(w, "按钮_搜索", "高级搜索 机号", f))
        return false;
    clicks.emplace_back("高级搜索 机号 SN5555", f);
    return true;
}

// A quick search repeated after nine others in 检测维修管理, in the list's
// either order: the first search of the text, the worst of the nine, and the
// text again.
bool repeated_search_clicks(Clicks& clicks)
{
    RepairManagementWindow* w = repair_list();
    auto* box = w ? w->findChild<QLineEdit*>(QStringLiteral("编辑框1")) : nullptr;
    QAction* order = w ? w->menu_action(QStringLiteral("排序(倒序)")) : nullptr;
    if (!box || !order)
        return false;
    // The quick search's box, not the advanced search's fields (the window
    // opens with its search area as the scenario before it left it).
    auto* advanced = w->findChild<QWidget*>(QStringLiteral("外形框2"));
    if (!advanced)
        return false;
    if (advanced->property("open").toBool()) {
        ClickFigures closing;
        if (!click_button(w, "按钮_高级搜索", "简便搜索", closing) || advanced->property("open").toBool())
            return false;
    }
    const QString text = QStringLiteral("WX202503");
    const char* const others[] = {"王伟", "王", "1391", "kf-3", "街", "维修", "空调", "冰箱", "海尔"};
    // In the list's either order (the order is kept from one start to the
    // next): oldest first, the text searched first of all, then newest first.
    for (const bool newest : {false, true}) {
        if (order->isChecked() != newest)
            order->trigger();
        const std::string in = newest ? "newest first, " : "oldest first, ";
        ClickFigures f, nine;
        box->setText(text);
        if (!click_button(w, "超级按钮_搜索", (in + "WX202503").c_str(), f))
            return false;
        clicks.emplace_back(in + (newest ? "WX202503" : "WX202503, first"), f);
        for (const char* other : others) {
            box->setText(QString::fromUtf8(other));
            if (!click_button(w, "超级按钮_搜索", (in + other).c_str(), f))
                return false;
            nine = worst(nine, f);
        }
        clicks.emplace_back(in + "nine others, the worst", nine);
        box->setText(text);
        if (!click_button(w, "超级按钮_搜索", (in + "again").c_str(), f))
            return false;
        clicks.emplace_back(in + "WX202503 again after nine others", f);
    }
    return true;
}

// The newest repair order opened (as 编辑 opens it from the list), then 上一张
// three times.
bool previous_order_clicks(Clicks& clicks)
{
    const QString newest = first_text(QStringLiteral("select max(ID) from wxsj where KID = '1'"));
    bool ok = false;
    const bool shown = with_modal_window(
        [&] {
            g_repair_order_id = newest;
            g_repair_order_kind = QStringLiteral("1");
            open_window(QStringLiteral("RepairOrderWindow"), WindowMode::Modal, QStringLiteral("修改"));
        },
        [&](QWidget* window) {
            auto* form = qobject_cast<RepairOrderWindow*>(window);
            auto* bar = form ? form->findChild<QToolBar*>(QStringLiteral("工具条_维修单")) : nullptr;
            QAction* previous = nullptr;
            for (QAction* a : bar ? bar->actions() : QList<QAction*>())
                if (a->data().toInt() == 3)
                    previous = a;
            if (!previous)
                return;
            for (int i = 1; i <= 3; ++i) {
                const std::string what = "上一张 " + std::to_string(i);
                clicks.emplace_back(what, time_click(what.c_str(), [previous] { previous->trigger(); }));
            }
            ok = true;
        });
    return shown && ok;
}

// 员工工资结算 for the last whole month of the shop: 开始核算.
bool payroll_clicks(Clicks& clicks)
{
    const QDate last = QDate::fromString(first_text(QStringLiteral("select substr(max(WGRQ), 1, 10) from wxsj")),
                                         Qt::ISODate);
    const QDate month = last.isValid() ? last.addMonths(-1) : QDate(2025, 11, 1);
    bool ok = false;
    const bool shown = with_modal_window(
        [] {
            for (const MenuWindow& w : menu_windows())
                if (w.caption == "员工工资结算")
                    menu_action(MainWindow::instance(), w.index)->trigger();
        },
        [&](QWidget* window) {
            auto* payroll = qobject_cast<PayrollWindow*>(window);
            if (!payroll)
                return;
            payroll->year_box()->setText(QString::number(month.year()));
            payroll->month_box()->setText(QString::number(month.month()));
            ClickFigures f;
            if (!click_button(payroll, "加入按钮1", "开始核算", f))
                return;
            clicks.emplace_back("开始核算", f);
            ok = !payroll->building() && payroll->grid()->rowCount() > 1;
        });
    return shown && ok;
}

// 接机登记 opened (the form kept ready), then its first close: 关闭 clicked
// in its loop up to the menu action's return, and the loop until quiet.
bool ready_form_close_clicks(Clicks& clicks)
{
    QAction* action = nullptr;
    for (const MenuWindow& w : menu_windows())
        if (w.caption == "接机登记")
            action = menu_action(MainWindow::instance(), w.index);
    if (!action)
        return false;
    TimedApplication* app = TimedApplication::instance();
    std::optional<Stopwatch> closing;
    // The close's turn: 关闭 up to the form's loop ended and the menu
    // action returned.
    Span own;
    const bool shown = with_modal_window(
        [action] { action->trigger(); },
        [&](QWidget* window) {
            auto* bar = window->findChild<QToolBar*>(QStringLiteral("工具条_维修单"));
            QAction* close = nullptr;
            for (QAction* a : bar ? bar->actions() : QList<QAction*>())
                if (a->data().toInt() == 23)
                    close = a;
            if (!close)
                return;
            app->forget_turns();
            closing.emplace();
            const TimedApplication::ActionTurn turn;
            close->trigger();
        },
        [&] {
            if (closing)
                own = closing->elapsed();
        });
    if (!shown || !closing)
        return false;
    app->count_turn(own, "the form's close");
    const Quiet after = run_until_quiet();
    ClickFigures f;
    f.cpu = own.cpu + after.cpu;
    f.wall = own.wall + after.busy_wall;
    f.longest_turn = std::max(app->longest.wall, after.longest_turn);
    f.costliest_turn_cpu = std::max(app->costliest.cpu, after.costliest_turn_cpu);
    clicks.emplace_back("the first close of the ready form", f);
    return true;
}

// The login's own figures (登录 up to the main window shown), for the scenario
// that times the login, and what its longest turn and costliest turn were.
ClickFigures g_login_accept;
std::string g_login_accept_turns;

// The repair order form kept ready is prepared: built whole and warmed up,
// its steps' timer at rest.
bool ready_order_form_prepared()
{
    auto* main = MainWindow::instance();
    auto* step = main ? main->findChild<QTimer*>(QStringLiteral("时钟_备好工单窗口")) : nullptr;
    if (!step || step->isActive())
        return false;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(),
                       [](QWidget* w) { return qobject_cast<RepairOrderWindow*>(w) != nullptr; });
}

// The login: 登录 up to the main window shown (as log_in timed it), then what
// it leaves to be done between events until the repair order form kept ready
// is prepared and the loop quiet. The filling an upgrade left goes on
// meanwhile, its slices its own.
bool login_clicks(Clicks& clicks)
{
    clicks.emplace_back("登录", g_login_accept);
    std::printf("登录: %s\n", g_login_accept_turns.c_str());
    TimedApplication* app = TimedApplication::instance();
    app->forget_turns();
    app->set_aside_object(MainWindow::instance()->findChild<QuickSearchFiller*>(), sizeof(QuickSearchFiller));
    const double aside_before = app->set_aside_cpu;
    const Stopwatch preparing;
    QElapsedTimer waited;
    waited.start();
    bool prepared = false;
    ClickFigures f;
    while (!prepared && !waited.hasExpired(60000)) {
        const Quiet q = run_until_quiet();
        f.cpu += q.cpu;
        prepared = ready_order_form_prepared();
    }
    f.cpu -= app->set_aside_cpu - aside_before;
    f.wall = preparing.elapsed().wall;
    f.longest_turn = app->longest.wall;
    f.costliest_turn_cpu = app->costliest.cpu;
    std::printf("after the login: its longest event %.1f ms (%s), the most CPU %.1f ms (%s)\n", app->longest.wall,
                app->longest_what.c_str(), app->costliest.cpu, app->costliest_what.c_str());
    app->set_aside_object(nullptr, 0);
    clicks.emplace_back("after 登录 until the form kept ready is prepared", f);
    return prepared;
}

struct ClickScenario {
    const char* name;
    const char* title;
    bool (*run)(Clicks&);
    // Run right after the login, before the loop has settled.
    bool at_login = false;
};

const ClickScenario kClickScenarios[] = {
    {"followup", "客户回访 未回访, no date range", followup_clicks},
    {"reconciliation", "单位对帐 of the busiest partner of a year", reconciliation_clicks},
    {"newest_first", "检测维修管理 newest first", newest_first_clicks},
    {"repeated_search", "检测维修管理 quick search", repeated_search_clicks},
    {"previous_order", "维修单 from the newest", previous_order_clicks},
    {"payroll", "员工工资结算 for a month", payroll_clicks},
    {"ready_form_close", "接机登记", ready_form_close_clicks},
    {"login", "登录 with the form kept ready", login_clicks, true},
};

// The child of a scenario: after the login (and the second a clerk takes
// before the first click), its clicks. Prints "CLICK <name>" lines for a
// reader and "RESULT" with four figures a click.
int run_click_child(const QString& name)
{
    for (const ClickScenario& scenario : kClickScenarios) {
        if (name != QLatin1String(scenario.name))
            continue;
        // The day sums and the quick-search index an upgrade left to fill
        // between events are filled first: their slices are no click's.
        if (!scenario.at_login && !finish_filling([] { return fill_business_day_sums_slice(g_database, 8192); })
            || (!quick_search_index_ready(g_database) && !finish_quick_search_filling(g_database, 8192)))
            return 1;
        if (!scenario.at_login)
            run_until_quiet();
        Clicks clicks;
        if (!scenario.run(clicks)) {
            std::fprintf(stderr, "the clicks of %s failed\n", scenario.name);
            return 1;
        }
        QString result = QStringLiteral("RESULT");
        for (const auto& [what, f] : clicks) {
            std::printf("CLICK %s: %.1f ms CPU, %.1f ms wall, longest turn %.1f ms, most CPU in a turn %.1f ms\n",
                        what.c_str(), f.cpu, f.wall, f.longest_turn, f.costliest_turn_cpu);
            result += QStringLiteral(" %1 %2 %3 %4").arg(f.cpu).arg(f.wall).arg(f.longest_turn).arg(f.costliest_turn_cpu);
        }
        std::printf("NAMES");
        for (const auto& click : clicks)
            std::printf("|%s", click.first.c_str());
        std::printf("\n%s\n", qPrintable(result));
        std::fflush(stdout);
        log_off();
        return 0;
    }
    return 1;
}

// The counter of a figure of a scenario's click, by the click's place.
std::string click_counter(size_t click, const char* figure)
{
    char name[32];
    std::snprintf(name, sizeof name, "%02zu_%s", click, figure);
    return name;
}

// The machine's load averages, as /proc/loadavg gives them.
QString load_average()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2)
                                          : QString();
}

// The names of a scenario's clicks, as its child printed them last.
std::map<std::string, std::vector<std::string>> g_click_names;

// A scenario's clicks in a process of its own after the login, median of a
// few processes (KORVEL_BENCH_CLICK_RUNS, 3 by default): per click, its CPU
// (ms CPU until quiet), wall, longest turn and most CPU in a turn.
void BM_clicks(benchmark::State& state, const ClickScenario* scenario)
{
    const int runs = std::max(1, qEnvironmentVariableIsSet("KORVEL_BENCH_CLICK_RUNS")
                                     ? qEnvironmentVariableIntValue("KORVEL_BENCH_CLICK_RUNS")
                                     : 3);
    // The quick-search index left to fill after the login is filled first,
    // in child runs of its own (the filling kept from one to the next).
    static bool filled = false;
    for (int i = 0; i < 30 && !filled; ++i)
        if (const std::vector<double> r = run_child(QStringLiteral("fill"), true); r.size() == 1 && r[0] == 1)
            filled = true;
    for (auto _ : state) {
        std::vector<std::vector<double>> results;
        for (int i = 0; i < runs; ++i) {
            if (!use_folder(true)) {
                state.SkipWithError("no program folder");
                return;
            }
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KORVEL_BENCH_CHILD"), QStringLiteral("clicks:") + QLatin1String(scenario->name));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {});
            // Generous: the slowest clicks of a 4x shop under load.
            if (!child.waitForFinished(600000) || child.exitCode() != 0) {
                child.kill();
                child.waitForFinished();
                state.SkipWithError("the child's clicks failed");
                return;
            }
            const QStringList lines =
                QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            std::vector<double> figures;
            for (const QString& line : lines) {
                if (line.startsWith(QLatin1String("NAMES|"))) {
                    std::vector<std::string> names;
                    for (const QString& n : line.mid(6).split(QLatin1Char('|')))
                        names.push_back(n.toStdString());
                    g_click_names[scenario->name] = names;
                } else if (line.startsWith(QLatin1String("RESULT "))) {
                    for (const QString& f : line.mid(7).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                        figures.push_back(f.toDouble());
                }
            }
            if (figures.empty() || figures.size() != 4 * g_click_names[scenario->name].size()) {
                state.SkipWithError("the child printed no figures");
                return;
            }
            results.push_back(figures);
        }
        const std::vector<double> m = medians(results);
        state.SetIterationTime(m[0] / 1e3);
        static const char* const kinds[] = {"cpu_ms", "wall_ms", "turn_ms", "turn_cpu_ms"};
        for (size_t i = 0; i < m.size(); ++i)
            state.counters[click_counter(i / 4, kinds[i % 4])] = m[i];
    }
}

// A child run in the program folder KORVEL_HOME names: the login, or the login
// and then the opening of one window of the main menu, or a scenario of
// clicks. Prints its figures.
int run_as_child(const QString& what)
{
    const double process_start = thread_cpu_ms();
    const LoginTimes login = log_in();
    if (!login.ok)
        return 1;
    if (what == QLatin1String("login")) {
        // The turns right after the login, until the loop is quiet (what
        // the login left to be done between events), count with the accept's.
        // Until quiet, what the login left is timed event by event (its
        // turns are its events: nothing else runs but the filling's slices,
        // set aside).
        TimedApplication* app = TimedApplication::instance();
        const double aside_before = app->set_aside_cpu;
        app->set_aside_object(MainWindow::instance()->findChild<QuickSearchFiller*>(), sizeof(QuickSearchFiller));
        const Quiet after = run_until_quiet();
        const double after_cpu = after.cpu - (app->set_aside_cpu - aside_before);
        std::printf("the accept: %.3f ms CPU; its longest event %.3f ms (%s), the most CPU %.3f ms (%s), then "
                    "%.3f ms CPU until quiet; the filling meanwhile %.3f ms CPU (%.3f ms after the accept), its "
                    "longest slice %.3f ms, the loop's longest turn with it %.3f ms; the start-up's longest turn "
                    "%.3f ms, the most CPU in one of its turns %.3f ms\n",
                    login.accept.cpu, app->longest.wall, app->longest_what.c_str(), app->costliest.cpu,
                    app->costliest_what.c_str(), after_cpu, login.filling_cpu + app->set_aside_cpu - aside_before,
                    app->set_aside_cpu - aside_before, app->set_aside_longest, after.longest_turn,
                    login.connect_longest_turn, login.connect_costliest_turn_cpu);
        std::printf("RESULT %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", process_start, login.connect.cpu,
                    login.accept.cpu, login.connect.wall + login.accept.wall, app->longest.wall, app->costliest.cpu,
                    after_cpu, login.connect_longest_turn, login.connect_costliest_turn_cpu);
        app->set_aside_object(nullptr, 0);
        log_off();
        return 0;
    }
    if (what == QLatin1String("fill")) {
        // As far as a minute and a half goes (the child's time is two).
        QuickSearchFilling filling;
        for (QElapsedTimer took; !took.isValid() || (!filling.done && !filling.failed && !took.hasExpired(90000));) {
            if (!took.isValid())
                took.start();
            filling = fill_quick_search_slice(g_database, 8192);
        }
        std::printf("RESULT %d\n", filling.done ? 1 : 0);
        std::fflush(stdout);
        log_off();
        return filling.failed ? 1 : 0;
    }
    g_login_accept = {login.accept.cpu, login.accept.wall, TimedApplication::instance()->longest.wall,
                      TimedApplication::instance()->costliest.cpu};
    g_login_accept_turns = "its longest turn " + TimedApplication::instance()->longest_what + ", the most CPU "
                           + TimedApplication::instance()->costliest_what;
    for (const ClickScenario& scenario : kClickScenarios)
        if (scenario.at_login && what == QLatin1String("clicks:") + QLatin1String(scenario.name))
            return run_click_child(QLatin1String(scenario.name));
    // A clerk's first click comes a second or more after the main window
    // showed, once it has settled: what it builds ahead between events (the
    // repair order form kept ready) is built by then. The filling an upgrade
    // left goes on meanwhile, its slices its own.
    {
        TimedApplication* app = TimedApplication::instance();
        app->set_aside_object(MainWindow::instance()->findChild<QuickSearchFiller*>(), sizeof(QuickSearchFiller));
        {
            const TimedApplication::OwnLoop own;
            QEventLoop loop;
            QTimer::singleShot(1000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        run_until_quiet();
        app->set_aside_object(nullptr, 0);
    }
    if (what.startsWith(QLatin1String("clicks:")))
        return run_click_child(what.section(QLatin1Char(':'), 1));
    const bool idle = what.startsWith(QLatin1String("idle:"));
    const int index = what.section(QLatin1Char(':'), 1).toInt();
    QAction* action = menu_action(MainWindow::instance(), index);
    if (!action)
        return 1;
    if (what.startsWith(QLatin1String("audited:"))) {
        // The repair list opened and left to read what it reads between
        // events; then an audited order of its page opened as 编辑 (a
        // double-click) opens it.
        open_by_menu(action);
        run_until_quiet();
        action = audited_order_opener();
        if (!action)
            return 1;
    }
    const Span t = open_by_menu(action);
    if (idle) {
        const IdleFigures f = rest_with_cursor_in_first_box();
        std::printf("RESULT %.3f %.3f %.3f %.3f\n", f.cpu_per_second, f.painted_per_second, f.blinks_per_second,
                    f.ticks_per_second);
        std::fflush(stdout);
        log_off();
        return 0;
    }
    // What the opening left for later (the line is for a reader: the parent
    // reads RESULT only).
    const Quiet after = run_until_quiet();
    std::printf("QUIET %.3f %.3f TRIGGER %.3f %.3f MODAL %.3f %.3f\n", after.cpu, after.longest_turn, g_trigger.cpu,
                g_trigger.wall, g_modal_quiet.cpu, g_modal_quiet.longest_turn);
    // The longest event handled from the action on, or the action's own
    // turn (for a modal window: up to its loop) when it is longer.
    const TimedApplication* app = TimedApplication::instance();
    std::printf("LONGEST_EVENT %.3f %.3f %s; the most CPU %.3f %s\n", app->longest.cpu, app->longest.wall,
                app->longest_what.c_str(), app->costliest.cpu, app->costliest_what.c_str());
    std::printf("RESULT %.3f %.3f %.3f %.3f\n", t.cpu, t.wall,
                std::max({app->longest.wall, after.longest_turn, g_modal_quiet.longest_turn}),
                std::max({app->costliest.cpu, after.costliest_turn_cpu, g_modal_quiet.costliest_turn_cpu}));
    std::fflush(stdout);
    log_off();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Offscreen, but a child started by hand keeps the platform it is given
    // (xcb, to time what a real display paints).
    if (qEnvironmentVariableIsEmpty("KORVEL_BENCH_CHILD") || qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    // As the program: its font, windows kept while the login closes.
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    QApplication::setQuitOnLastWindowClosed(false);
    init_globals();
    register_korvel_windows();
    keep_an_order_form_ready();
    install_session_windows();
    set_end_program_handler([](int) {});
    set_prompt_backend(std::make_shared<PrintedPrompts>());
    const QString child = qEnvironmentVariable("KORVEL_BENCH_CHILD");
    if (child == QLatin1String("windows")) {
        // The windows measured, by their index in the menu (for a child run
        // started by hand on a program folder of one's own).
        for (const MenuWindow& w : menu_windows())
            std::printf("%d %s\n", w.index, w.caption.c_str());
        return 0;
    }
    if (!child.isEmpty())
        return run_as_child(child);
    benchmark::Initialize(&argc, argv);

    // The checks first: the first schema comparison of the process is theirs.
    for (const auto& [name, large] : {std::pair{"shipped", 0}, std::pair{"large_shop", 1}})
        benchmark::RegisterBenchmark((std::string("BM_login_checks/") + name).c_str(), BM_login_checks)
            ->Arg(large)->Iterations(large ? 2 : 4)->Unit(benchmark::kMillisecond);
    for (const auto& [name, large] : {std::pair{"shipped", 0}, std::pair{"large_shop", 1}}) {
        benchmark::RegisterBenchmark((std::string("BM_first_login/") + name).c_str(), BM_first_login)
            ->Arg(large)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_login/") + name).c_str(), BM_login)
            ->Arg(large)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
    }
    const std::vector<MenuWindow> windows = menu_windows();
    for (const MenuWindow& w : windows) {
        benchmark::RegisterBenchmark(("BM_window_open/" + w.caption).c_str(), BM_window_open,
                                     QStringLiteral("window:%1").arg(w.index))
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        if (w.caption == "维修检测")
            benchmark::RegisterBenchmark(("BM_window_open/" + w.caption + "/audited_order").c_str(),
                                         BM_window_open, QStringLiteral("audited:%1").arg(w.index))
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
    }

    // The clicks of the busiest windows.
    for (const ClickScenario& scenario : kClickScenarios)
        benchmark::RegisterBenchmark((std::string("BM_clicks/") + scenario.name).c_str(), BM_clicks, &scenario)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);

    // The windows whose first box takes the cursor, left at rest.
    for (const MenuWindow& w : windows)
        if (w.caption == "帐面库存" || w.caption == "单据查询")
            benchmark::RegisterBenchmark(("BM_window_idle/" + w.caption).c_str(), BM_window_idle, w)
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);

    const BenchCounters counters = run_benchmarks_for_ratios();
    for (const auto& [name, c] : counters) {
        if (name.rfind("BM_first_login/", 0) == 0)
            std::printf("%s: %.0f ms CPU (process start %.0f + login window start-up %.0f + accept to main window "
                        "%.0f; the login %.0f ms wall; the accept's longest turn %.0f ms, at most %.0f ms CPU in a "
                        "turn, then %.0f ms CPU in slices between events; the start-up's longest turn %.0f ms, "
                        "at most %.0f ms CPU in a turn)\n",
                        name.c_str(), c.at("total_cpu_ms").value, c.at("process_start_cpu_ms").value,
                        c.at("connect_cpu_ms").value, c.at("accept_cpu_ms").value, c.at("login_wall_ms").value,
                        c.at("longest_turn_ms").value, c.at("costliest_turn_cpu_ms").value,
                        c.at("after_cpu_ms").value, c.at("connect_longest_turn_ms").value,
                        c.at("connect_costliest_turn_cpu_ms").value);
        else if (name.rfind("BM_login/", 0) == 0)
            std::printf("%s: a later login %.0f ms CPU (start-up %.0f + accept to main window %.0f), %.0f ms wall\n",
                        name.c_str(), c.at("login_cpu_ms").value, c.at("connect_cpu_ms").value,
                        c.at("accept_cpu_ms").value, c.at("login_wall_ms").value);
        else if (name.rfind("BM_window_idle/", 0) == 0)
            std::printf("%s: at rest %.1f ms CPU a second, %.0f pixels painted a second, the box painted %.1f "
                        "times a second, other timers %.1f ticks a second\n",
                        name.c_str(), c.at("idle_cpu_ms_per_s").value, c.at("painted_px_per_s").value,
                        c.at("box_paints_per_s").value, c.at("ticks_per_s").value);
        else if (name.rfind("BM_login_checks/", 0) == 0)
            std::printf("%s: password hash %.0f ms, quick_check %.1f ms, schema comparison %.1f ms (%.1f ms the "
                        "first in a process), its mark checked %.2f ms CPU; the file %s marked\n",
                        name.c_str(), c.at("password_cpu_ms").value, c.at("quick_check_cpu_ms").value,
                        c.at("schema_compare_cpu_ms").value, c.at("first_schema_compare_cpu_ms").value,
                        c.at("mark_check_cpu_ms").value, c.at("marked").value > 0 ? "is" : "is not");
    }
    std::printf("windows over %.0f ms of CPU at their first opening, or with a turn over %.0f ms (large shop "
                "x%g):\n",
                kWindowGoalMs, kTurnGoalMs, large_shop_scale());
    int over = 0;
    for (const auto& [name, c] : counters) {
        if (name.rfind("BM_window_open/", 0) != 0)
            continue;
        const double cpu = c.at("cpu_ms").value;
        const double turn = c.at("longest_turn_ms").value;
        if (cpu > kWindowGoalMs || turn > kTurnGoalMs) {
            std::printf("  %s: %.0f ms CPU (%.0f ms wall), its longest turn %.0f ms, at most %.0f ms CPU in a turn\n",
                        name.substr(15, name.find("/iterations") - 15).c_str(), cpu, c.at("wall_ms").value, turn,
                        c.at("costliest_turn_cpu_ms").value);
            ++over;
        }
    }
    if (over == 0)
        std::printf("  none\n");
    std::printf("clicks (large shop x%g; load %s):\n", large_shop_scale(), qPrintable(load_average()));
    for (const ClickScenario& scenario : kClickScenarios) {
        const auto found = std::find_if(counters.begin(), counters.end(), [&scenario](const auto& entry) {
            return entry.first.rfind(std::string("BM_clicks/") + scenario.name + "/", 0) == 0;
        });
        if (found == counters.end()) {
            std::printf("  %s: failed\n", scenario.title);
            continue;
        }
        const std::vector<std::string>& names = g_click_names[scenario.name];
        for (size_t i = 0; i < names.size(); ++i) {
            const auto figure = [&](const char* what) { return found->second.at(click_counter(i, what)).value; };
            const bool is_over = figure("cpu_ms") > kWindowGoalMs || figure("turn_ms") > kTurnGoalMs;
            std::printf("  %s, %s: %.0f ms CPU (%.0f ms wall), longest turn %.0f ms, at most %.0f ms CPU in a "
                        "turn%s\n",
                        scenario.title, names[i].c_str(), figure("cpu_ms"), figure("wall_ms"), figure("turn_ms"),
                        figure("turn_cpu_ms"), is_over ? "  OVER" : "");
        }
    }
    return 0;
}
