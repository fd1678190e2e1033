#pragma once
// The main window of the program after login: the company panel and the toolbar
// in the top band, the rolling menu on the left, the page host with at most one
// docked module window, and the status bar with the notice marquee. Its creation
// destroys the login window; closing it asks the exit dialog.

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

class AboutWindow;
class BalloonTip;
class NoticeMarquee;
class QLabel;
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
    // Loaded hidden by the login; shows itself 300 ms later.
    MainWindow();
    // Closes the connection.
    ~MainWindow() override;

    // The main window while one exists.
    static MainWindow* instance();
    // Closes the window without asking the exit dialog (log-off, restore).
    void close_without_asking();

    // 时钟_显示主窗口: closes the splash and shows the frame.
    void show_main_window();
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

    // Units, for the tests and the windows that use them.
    QToolBar* main_toolbar() const { return toolbar_; }
    QToolBox* rolling_menu() const { return rolling_menu_; }
    QTabWidget* page_host() const { return page_host_; }
    QSplitter* title_splitter() const { return title_splitter_; }
    QLabel* status_part(int index) const;
    NoticeMarquee* marquee() const { return marquee_; }
    BalloonTip* balloon() const { return balloon_; }
    QAction* navigation_action() const { return navigation_action_; }
    AboutWindow* splash() const;
    QTimer* show_timer() { return &show_timer_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void set_up_main_window();
    void build_main_menu();
    void build_main_toolbar();
    void load_background_picture();
    void show_navigation(bool shown);
    void update_page_host();

    QTimer show_timer_;
    QSplitter* title_splitter_ = nullptr;
    QWidget* company_panel_ = nullptr;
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
    QPointer<AboutWindow> splash_;
    bool closing_quietly_ = false;
};

// Called by the creation handler of every module window that docks. Without a
// main window the window stays a window of its own.
void dock_page(QWidget* window);

// The address behind 访问网站 and the upgrade pass-code: sysinfo settings.
QString web_site_address();
QString upgrade_pass_code();
