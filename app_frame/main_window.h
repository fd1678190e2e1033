#pragma once
// The main window of the program after login: the company panel and the toolbar
// in the top band, the rolling menu on the left, the page host with at most one
// docked module window, and the status bar with the notice marquee. Its creation
// destroys the login window; closing it asks the exit dialog.

#include "storage/event_turn.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>

class AboutWindow;
class BalloonTip;
class NoticeMarquee;
class QLabel;
class QMenu;
class QSplitter;
class QStackedLayout;
class QTabWidget;
class QToolBar;
class QToolBox;
struct MenuItem;

// The default of the 访问网站 address setting.
inline constexpr const char16_t* kDefaultWebAddress = u"http://www.example.com/korvel";

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Loaded hidden by the login; shows itself 300 ms later. What the login's
    // turn needs is built at once (the frame, the status bar, the settings,
    // the splash); the menus, the toolbar, the rolling menu and the pictures
    // are built a part a turn while the splash shows, and whatever is used
    // before its turn builds itself first.
    MainWindow();
    // Closes the connection.
    ~MainWindow() override;

    // The main window while one exists.
    static MainWindow* instance();
    // Closes the window without asking the exit dialog (log-off, restore).
    void close_without_asking();

    // 时钟_显示主窗口: closes the splash and shows the frame, whole.
    void show_main_window();
    // The timer's elapse: shows the frame once its parts have had their
    // turns (at once when they have).
    void show_when_built();
    // Builds at once the parts still waiting for their turn.
    void finish_building();
    // True once every part is built.
    bool built() const { return build_steps_.empty(); }
    // Draws the company name of g_settings again (after 系统设置 saved it).
    void show_company_name();
    QString company_name_shown() const;
    // 分隔条2 moved: the company panel's width, stored in [移动] 单位名称.
    void move_title_splitter(int position);
    // Places a module window as the one page of the page host.
    void dock_page(QWidget* window);
    // Shows a window in the page area beside the docked page, without counting
    // as it (the reminder board): added once, then brought to the front.
    void host_page(QWidget* window);

    // Menu entries and their helpers.
    void run_menu_item(const MenuItem& item);
    void toggle_navigation();
    void open_help();
    void visit_web_site();
    void ask_upgrade_pass_code();
    void exit_program();
    void run_main_toolbar_button(int index);
    void show_kind_balloon();
    void open_balloon_kind(const QString& kind_id);
    void build_rolling_menu();
    void open_rolling_menu_item(int group, int item);

    // Units, for the tests and the windows that use them (built first when
    // their turn has not come yet).
    QToolBar* main_toolbar();
    QToolBox* rolling_menu();
    QTabWidget* page_host() const { return page_host_; }
    QSplitter* title_splitter() const { return title_splitter_; }
    QLabel* status_part(int index) const;
    NoticeMarquee* marquee() const { return marquee_; }
    BalloonTip* balloon();
    QAction* navigation_action();
    AboutWindow* splash() const;
    QTimer* show_timer() { return &show_timer_; }

    // Shown whole: the parts still waiting are built first.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void set_up_main_window();
    // The bar's menus, each empty until it is filled (in its turn, or when it
    // is about to be shown).
    void build_main_menu();
    void fill_menu(int menu);
    void build_main_toolbar();
    void load_background_picture();
    void load_skin_icon();
    void ensure_rolling_menu();
    void show_navigation(bool shown);
    void update_page_host();
    // The parts left to build, one a turn.
    void queue_build_steps();
    void run_build_step();
    // Runs the next part left to build; false when none is left.
    bool build_next_part();
    // Paints band `band` of the hidden window into its buffer.
    void paint_band_ahead(int band);
    static constexpr int kFirstFrameBands = 4;

    QTimer show_timer_;
    QSplitter* title_splitter_ = nullptr;
    QWidget* company_panel_ = nullptr;
    QWidget* toolbar_panel_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QSplitter* body_splitter_ = nullptr;
    QToolBox* rolling_menu_ = nullptr;
    QStackedLayout* page_stack_ = nullptr;
    QLabel* picture_ = nullptr;
    QTabWidget* page_host_ = nullptr;
    QList<QLabel*> status_parts_;
    NoticeMarquee* marquee_ = nullptr;
    BalloonTip* balloon_ = nullptr;
    QAction* navigation_action_ = nullptr;
    bool navigation_shown_ = false;
    // The bar's menus, the first item of each in main_menu_items(), and
    // whether each has been filled.
    struct BarMenu {
        QMenu* menu = nullptr;
        int first_item = 0;  // its first entry in main_menu_items()
        bool filled = false;
    };
    QList<BarMenu> menus_;
    bool rolling_built_ = false;
    bool open_reminders_ = false;
    bool picture_loaded_ = false;
    std::deque<std::function<void()>> build_steps_;
    QTimer build_timer_;
    TurnTaker build_turn_;  // a step takes a turn of its own
    QPointer<AboutWindow> splash_;
    bool closing_quietly_ = false;
    bool built_work_begun_ = false;
    bool show_when_built_ = false;
};

// Called by the creation handler of every module window that docks. Without a
// main window the window stays a window of its own.
void dock_page(QWidget* window);

// The address behind 访问网站 and the upgrade pass-code: sysinfo settings.
QString web_site_address();
QString upgrade_pass_code();
