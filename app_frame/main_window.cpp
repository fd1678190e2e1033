/*
 * Builds and runs the program's main window: a title band with the company name and toolbar, and a
 * rolling menu beside a tab host that falls back to a background picture when no page is open. A
 * status bar with a marquee sits below. Construction sets up the fixed frame and the menu heads,
 * then queues the remaining parts as steps that a zero-delay single-shot timer runs one per turn,
 * so input and painting interleave with building. A 300 ms timer then shows the window, and
 * setVisible first finishes any steps left. Menu entries, toolbar buttons and rolling-menu items
 * all end in run_menu_item or open_module, and each docked page replaces the one before it in the
 * tab host.
 */
#include "app_frame/main_window.h"
#include "app_frame/backup_commands.h"
#include "app_frame/inherited_recording.h"
#include "app_frame/stored_records.h"
#include "storage/text_rules.h"

#include "app_frame/about_window.h"
#include "app_frame/balloon_tip.h"
#include "app_frame/datetime.h"
#include "app_frame/exit_dialog.h"
#include "app_frame/login_window.h"
#include "app_frame/main_menu.h"
#include "app_frame/module_dispatcher.h"
#include "app_frame/module_registry.h"
#include "app_frame/notice_marquee.h"
#include "app_frame/password.h"
#include "app_frame/password_change_dialog.h"
#include "app_frame/prompt.h"
#include "app_frame/quick_search_filler.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"
#include "storage/backup.h"
#include "storage/database.h"
#include "storage/ini_file.h"
#include "storage/program_folder.h"

#include <QAction>
#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStackedLayout>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Set by the constructor and cleared by the destructor. instance() and the free dock_page reach
// the window through it.
QPointer<MainWindow> g_main_window;

const QString kTitle = QStringLiteral("Korvel家电维修管理系统");
constexpr int kNavigationWidth = 136;
constexpr int kDefaultSplitter = 352;
constexpr int kDefaultPageSize = 500;
constexpr int kStatusParts = 6;

// sysinfo rows of the two settings of this window, and the pass-code of a
// database that has no row for it (the shipped value).
const QString kUpgradeCodeKey = QStringLiteral("9997_91");
const QString kWebAddressKey = QStringLiteral("9997_92");
const QString kDefaultUpgradeCode = QStringLiteral("korvel2010");

// 画板2: the skin icon and the company name.
class CompanyPanel : public QWidget {
public:
    explicit CompanyPanel(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("画板2"));
        setMinimumHeight(30);
    }
    // The skin icon, read once, not at every repaint.
    void load_icon()
    {
        // The icon is optional: without the file the panel paints only the name.
        const QString icon_path = program_path(QStringLiteral("Skins/wcolor.ico"));
        if (QFileInfo::exists(icon_path))
            icon_ = QIcon(icon_path).pixmap(22, 22);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (!icon_.isNull())
            p.drawPixmap(4, 2, icon_);
        QFont f = font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 2);
        p.setFont(f);
        // The text starts at x = 30, just right of the 22-pixel icon drawn at x = 4, in a bold
        // font two points larger.
        p.drawText(QRect(30, 4, width() - 30, height() - 4), Qt::AlignLeft | Qt::AlignVCenter, name_);
    }
public:
    void set_name(const QString& name)
    {
        name_ = name;
        update();
    }
    QString name() const { return name_; }

private:
    QPixmap icon_;
    QString name_;
};

// The picture box behind the page host: display mode 0 the picture as it is,
// 1 stretched over the box, 2 tiled, 3 centred.
class PictureBox : public QLabel {
public:
    explicit PictureBox(QWidget* parent) : QLabel(parent) { setObjectName(QStringLiteral("图片框1")); }
    // Dropping the cached stretched copy forces mode 1 to rescale the new picture on its next
    // paint.
    void set_picture(const QPixmap& picture, int mode)
    {
        picture_ = picture;
        mode_ = mode;
        stretched_ = QPixmap();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (picture_.isNull())
            return;
        QPainter p(this);
        switch (mode_) {
        case 1:
            // Scaled once for the box's size, not at every paint.
            if (stretched_.size() != size())
                stretched_ = picture_.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            p.drawPixmap(0, 0, stretched_);
            break;
        case 2:
            p.drawTiledPixmap(rect(), picture_);
            break;
        case 3:
            p.drawPixmap((width() - picture_.width()) / 2, (height() - picture_.height()) / 2, picture_);
            break;
        // Mode 0 and any value outside 1 to 3 draw the picture unscaled at the top-left.
        default:
            p.drawPixmap(0, 0, picture_);
        }
    }

private:
    QPixmap picture_;
    QPixmap stretched_;
    int mode_ = 1;
};

// The icon of a rolling menu group, read once in the process.
QIcon rolling_image(int image)
{
    // A cache keyed by image number and kept for the life of the process. queue_build_steps reads
    // each group's icon in its own step, so build_rolling_menu later only hits the cache.
    static QHash<int, QIcon> icons;
    if (const auto found = icons.constFind(image); found != icons.constEnd())
        return *found;
    QStyle::StandardPixmap pixmap = QStyle::SP_FileIcon;
    switch (image) {
    case 2:
        pixmap = QStyle::SP_FileDialogNewFolder;
        break;
    case 3:
        pixmap = QStyle::SP_DirIcon;
        break;
    case 4:
        pixmap = QStyle::SP_FileDialogDetailedView;
        break;
    // -1 and any unlisted number use the plain file icon.
    default:
        break;
    }
    const QIcon icon = QApplication::style()->standardIcon(pixmap);
    icons.insert(image, icon);
    return icon;
}

} // namespace

MainWindow::MainWindow()
{
    // The callback given to register_main_window closes the window without the exit question.
    // WA_DeleteOnClose makes an accepted close destroy the window, and the destructor then closes
    // the database.
    g_main_window = this;
    register_main_window(this, [this] { close_without_asking(); });
    setObjectName(QStringLiteral("MainWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    keep_program_running_while(this);
    set_window_owner(this);
    install_module_dispatcher();

    // Top band: 画板2 | 分隔条2 | 画板3 with 工具条_主.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    title_splitter_ = new QSplitter(Qt::Horizontal, central);
    title_splitter_->setObjectName(QStringLiteral("分隔条2"));
    title_splitter_->setChildrenCollapsible(false);
    company_panel_ = new CompanyPanel(title_splitter_);
    toolbar_panel_ = new QWidget(title_splitter_);
    toolbar_panel_->setObjectName(QStringLiteral("画板3"));
    auto* toolbar_layout = new QVBoxLayout(toolbar_panel_);
    toolbar_layout->setContentsMargins(0, 0, 0, 0);
    title_splitter_->addWidget(company_panel_);
    title_splitter_->addWidget(toolbar_panel_);
    title_splitter_->setStretchFactor(1, 1);
    // Each drag is written to the config at once through move_title_splitter, so the next start
    // restores it.
    connect(title_splitter_, &QSplitter::splitterMoved, this, [this](int pos, int) { move_title_splitter(pos); });
    column->addWidget(title_splitter_);

    // Body: 卷帘式菜单1 | 分隔条1 | 高级选择夹1 over 图片框1.
    body_splitter_ = new QSplitter(Qt::Horizontal, central);
    body_splitter_->setObjectName(QStringLiteral("分隔条1"));
    rolling_menu_ = new QToolBox(body_splitter_);
    rolling_menu_->setObjectName(QStringLiteral("卷帘式菜单1"));
    rolling_menu_->setMinimumWidth(kNavigationWidth);
    auto* page_area = new QWidget(body_splitter_);
    // The stack holds the picture and the tab host. update_page_host switches between them
    // according to the tab count.
    page_stack_ = new QStackedLayout(page_area);
    picture_ = new PictureBox(page_area);
    page_host_ = new QTabWidget(page_area);
    page_host_->setObjectName(QStringLiteral("高级选择夹1"));
    page_host_->setDocumentMode(true);
    page_stack_->addWidget(picture_);
    page_stack_->addWidget(page_host_);
    body_splitter_->addWidget(rolling_menu_);
    body_splitter_->addWidget(page_area);
    body_splitter_->setStretchFactor(1, 1);
    // 1000 is only a starting share; stretch factor 1 gives the page area all later growth.
    body_splitter_->setSizes({kNavigationWidth, 1000});
    column->addWidget(body_splitter_, 1);
    setCentralWidget(central);

    // 状态条1: parts 0 to 2, the marquee over part 3, parts 4 and 5.
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("状态条1"));
    // All six labels are made so that the indices stay 0 to 5, but the label for part 3 is never
    // added. The marquee takes its slot with stretch 1.
    for (int i = 0; i < kStatusParts; ++i) {
        auto* part = new QLabel(status);
        part->setObjectName(QStringLiteral("状态条1_%1").arg(i));
        status_parts_ << part;
    }
    marquee_ = new NoticeMarquee(status);
    for (int i = 0; i < kStatusParts; ++i) {
        if (i == 3)
            status->addWidget(marquee_, 1);
        else
            status->addWidget(status_parts_[i]);
    }
    setStatusBar(status);
    // The status bar's sixth part names the page in front, whichever road
    // brought it there (docked, hosted, or a tab chosen).
    connect(page_host_, &QTabWidget::currentChanged, this, [this](int index) {
        if (QWidget* page = page_host_->widget(index))
            status_parts_[5]->setText(page->windowTitle());
    });

    build_main_menu();

    show_timer_.setObjectName(QStringLiteral("时钟_显示主窗口"));
    show_timer_.setSingleShot(true);
    connect(&show_timer_, &QTimer::timeout, this, &MainWindow::show_when_built);
    // set_up_main_window needs status_parts_ and the splitter built above, and it starts the 300
    // ms show timer. queue_build_steps comes after it so its steps see the open_reminders_ value
    // read there.
    set_up_main_window();
    // An upgrade left the quick search's index to be filled: it fills while
    // the shop works, its progress in the status bar's fifth part.
    new QuickSearchFiller(status_parts_[4], this);
    // The first start on an older file: what it brought is recorded beside the
    // program (the filling waits for it).
    start_inherited_recording(this);
    queue_build_steps();
}

MainWindow::~MainWindow()
{
    // splash_ is a guarded pointer, so this delete does nothing when show_main_window has already
    // removed the splash.
    delete splash_.data();
    g_main_window = nullptr;
    g_database.close();
}

MainWindow* MainWindow::instance()
{
    return g_main_window;
}

AboutWindow* MainWindow::splash() const
{
    return splash_;
}

QLabel* MainWindow::status_part(int index) const
{
    // value() gives nullptr for an index outside 0 to 5 instead of failing.
    return status_parts_.value(index);
}

void MainWindow::queue_build_steps()
{
    // The toolbar and the menus first (what a click of the first moments
    // reaches), the reminders, then the rolling menu (its icons read a step
    // each), the pictures, the polish and the layout last.
    build_steps_.push_back([this] { build_main_toolbar(); });
    // One step per bar menu, in bar order. When a menu has already been filled by being opened,
    // its step does nothing.
    for (int m = 0; m < menus_.size(); ++m)
        build_steps_.push_back([this, m] { fill_menu(m); });
    if (open_reminders_)
        build_steps_.push_back([] { open_window(QStringLiteral("RemindersWindow"), WindowMode::Modeless); });
    for (const RollingGroup& group : rolling_menu_groups())
        build_steps_.push_back([image = group.image] { rolling_image(image); });
    build_steps_.push_back([this] { ensure_rolling_menu(); });
    build_steps_.push_back([this] { load_skin_icon(); });
    build_steps_.push_back([this] { load_background_picture(); });
    // The styles and fonts of every part, then its layout: the showing then
    // has them.
    build_steps_.push_back([this] { ensurePolished(); });
    build_steps_.push_back([this] { layout()->activate(); });
    // Its first frame painted ahead into its buffer (the window itself is
    // made when it is maximised), a band a step: the glyphs and styles of
    // every part are then ready, and the buffer's memory handed over by the
    // system, when it is shown.
    for (int band = 0; band < kFirstFrameBands; ++band)
        build_steps_.push_back([this, band] { paint_band_ahead(band); });
    build_timer_.setObjectName(QStringLiteral("时钟_建造主窗口"));
    build_timer_.setSingleShot(true);
    connect(&build_timer_, &QTimer::timeout, this, &MainWindow::run_build_step);
    // Zero delay puts the first step after the events already queued.
    build_timer_.start(0);
}

bool MainWindow::build_next_part()
{
    if (build_steps_.empty())
        return false;
    // The step is taken off the queue before it runs, so a step that itself calls finish_building
    // or build_next_part cannot run twice.
    const std::function<void()> step = std::move(build_steps_.front());
    build_steps_.pop_front();
    step();
    return true;
}

void MainWindow::run_build_step()
{
    // Input and painting come between the steps, and the other work done
    // between events (the index's filling after an upgrade).
    if (!build_turn_.takes_turn() || (build_next_part() && !build_steps_.empty()))
        build_timer_.start(0);
    else if (show_when_built_)
        show_main_window();
}

void MainWindow::paint_band_ahead(int band)
{
    // Once the window is shown, real painting takes over, so steps left after showing do nothing.
    if (isVisible())
        return;
    QBackingStore* store = backingStore();
    if (!store)
        return;
    if (store->size() != size())
        store->resize(size());
    // Rounding up makes the bands cover the whole height. For example, a height of 700 split into
    // 3 bands gives 234 rows each, and the last band reaches past the bottom.
    const int band_height = (height() + kFirstFrameBands - 1) / kFirstFrameBands;
    const QRect area(0, band * band_height, width(), band_height);
    store->beginPaint(QRegion(area));
    if (QPaintDevice* device = store->paintDevice())
        render(device, area.topLeft(), QRegion(area));
    store->endPaint();
}

void MainWindow::finish_building()
{
    // Runs all remaining steps now, in order. setVisible uses it so that no part is missing when
    // the window appears.
    build_timer_.stop();
    while (build_next_part()) {
    }
}

QToolBar* MainWindow::main_toolbar()
{
    // Both accessors build their part on demand, so callers get a complete object even before its
    // build step has run.
    build_main_toolbar();
    return toolbar_;
}

QToolBox* MainWindow::rolling_menu()
{
    ensure_rolling_menu();
    return rolling_menu_;
}

BalloonTip* MainWindow::balloon()
{
    // Made on first use. Its link clicks carry a kind ID to open_balloon_kind.
    if (!balloon_) {
        balloon_ = new BalloonTip(this);
        balloon_->setObjectName(QStringLiteral("气球提示框1"));
        connect(balloon_, &BalloonTip::link_clicked, this, &MainWindow::open_balloon_kind);
    }
    return balloon_;
}

QAction* MainWindow::navigation_action()
{
    // Fills menus in bar order until the one holding the ToggleNavigation entry sets
    // navigation_action_. The pointer stays nullptr if no menu has that entry.
    if (!navigation_action_)
        for (int m = 0; m < menus_.size() && !navigation_action_; ++m)
            fill_menu(m);
    return navigation_action_;
}

void MainWindow::set_up_main_window()
{
    setWindowTitle(kTitle);
    // The login window is closed as soon as the main window exists.
    destroy_login_window();

    // g_settings must be parsed before the company name and page size below read its entries 0 and
    // 22.
    g_settings = parse_settings_text(read_field_by_key(QStringLiteral("sysinfo"), QStringLiteral("SZ"),
                                                       QStringLiteral("1")));

    show_company_name();
    splash_ = new AboutWindow(this);
    splash_->show();

    status_parts_[0]->setText(QStringLiteral("系统日期：") + date_to_text(g_business_date, 0));
    status_parts_[1]->setText(QStringLiteral("当前操作员：") + g_operator_name);

    bool numeric = false;
    // A non-number, or a value of 0 or below, falls back to 500: "abc" and "0" both give 500.
    g_page_size = g_settings[22].trimmed().toInt(&numeric);
    if (!numeric || g_page_size <= 0)
        g_page_size = kDefaultPageSize;
    g_money_decimals = 2;

    show_navigation(read_ini(g_config_path, QStringLiteral("其它"), QStringLiteral("导航开关"))
                    == QStringLiteral("真"));

    // The reminders, when asked for, open in a turn of their own.
    open_reminders_ = read_ini(g_config_path, QStringLiteral("其它设置"), QStringLiteral("超期弹出"))
                      == QStringLiteral("真");

    bool ok = false;
    int position = read_ini(g_config_path, QStringLiteral("移动"), QStringLiteral("单位名称"),
                            QString::number(kDefaultSplitter))
                       .toInt(&ok);
    // An unreadable position becomes 0. With the default 352 the sizes are 352 and 1648, and the
    // second is never below 1.
    if (!ok)
        position = 0;
    title_splitter_->setSizes({position, qMax(1, 2000 - position)});
    // This writes the position back at once, so an unreadable value is stored as 0.
    move_title_splitter(position);

    resize(1100, 720);  // the size when the window is restored from maximised
    // The window is maximised before it is shown. It appears when show_timer_ fires, or when the
    // last build step runs.
    setWindowState(Qt::WindowMaximized);
    show_timer_.start(300);
}

void MainWindow::show_when_built()
{
    // Its parts still waiting for their turn are built in their turns first,
    // not all at once in this one.
    if (!built() && build_timer_.isActive()) {
        // When this flag is set, run_build_step shows the window after its last step.
        show_when_built_ = true;
        return;
    }
    show_main_window();
}

void MainWindow::show_main_window()
{
    show_timer_.stop();
    show_when_built_ = false;
    // The splash is removed before the window appears.
    delete splash_.data();
    setVisible(true);
}

void MainWindow::setVisible(bool visible)
{
    // Never shown with a part missing, whoever shows it.
    if (visible)
        finish_building();
    QMainWindow::setVisible(visible);
    // Then what the program builds ahead of the clerk's first clicks.
    if (visible && !built_work_begun_) {
        built_work_begun_ = true;
        run_main_window_built_work(this);
    }
}

void MainWindow::show_company_name()
{
    // Entry 0 of the settings is the name shown.
    static_cast<CompanyPanel*>(company_panel_)->set_name(g_settings[0]);
}

QString MainWindow::company_name_shown() const
{
    return static_cast<CompanyPanel*>(company_panel_)->name();
}

void MainWindow::move_title_splitter(int position)
{
    // Called on every splitter move, so each drag step writes the config.
    write_ini(g_config_path, QStringLiteral("移动"), QStringLiteral("单位名称"), QString::number(position));
    company_panel_->update();
}

void MainWindow::load_skin_icon()
{
    static_cast<CompanyPanel*>(company_panel_)->load_icon();
}

void MainWindow::load_background_picture()
{
    // The flag is set before the checks, so a missing or unreadable file is not tried again.
    if (picture_loaded_)
        return;
    picture_loaded_ = true;
    const QString path = program_path(QStringLiteral("bjtp.jpg"));
    if (!QFileInfo::exists(path))
        return;
    QPixmap picture;
    if (!picture.load(path))
        return;
    // The mode defaults to 1, stretched. An unparsable value becomes 0 and the picture draws
    // unscaled.
    const int mode = read_ini(g_config_path, QStringLiteral("其它设置"), QStringLiteral("bjtp"), QStringLiteral("1"))
                         .toInt();
    static_cast<PictureBox*>(picture_)->set_picture(picture, mode);
}

void MainWindow::show_navigation(bool shown)
{
    navigation_shown_ = shown;
    // Showing needs the rolling menu built; hiding does not build it.
    if (shown)
        ensure_rolling_menu();
    // Its menu may not be filled yet: the filling checks it then.
    if (navigation_action_)
        navigation_action_->setChecked(shown);
    rolling_menu_->setVisible(shown);
}

void MainWindow::toggle_navigation()
{
    // Stored as 真 or 假, the values set_up_main_window compares against on the next start.
    const bool shown = !navigation_shown_;
    show_navigation(shown);
    write_ini(g_config_path, QStringLiteral("其它"), QStringLiteral("导航开关"),
              shown ? QStringLiteral("真") : QStringLiteral("假"));
}

void MainWindow::dock_page(QWidget* window)
{
    if (!window)
        return;
    // The window becomes a child widget of the tab host and loses its own frame.
    window->setParent(page_host_);
    window->setWindowFlags(Qt::Widget);
    page_host_->addTab(window, window->windowTitle());
    page_host_->setCurrentWidget(window);
    g_open_pages.append(window);
    connect(window, &QObject::destroyed, this, &MainWindow::update_page_host, Qt::QueuedConnection);
    // A closed page's memory goes back to the system, not only to the allocator.
    give_memory_back_when_destroyed(window);

    // The head is the current title up to the first '-', with blanks removed. A title "A - [X]"
    // becomes "A - [Y]" when page Y docks.
    const QString head = remove_blanks(windowTitle().section(QLatin1Char('-'), 0, 0));
    if (!head.isEmpty())
        setWindowTitle(head + QStringLiteral(" - [") + window->windowTitle() + QStringLiteral("]"));

    // Docking a second page closes the first.
    g_open_pages.removeAll(nullptr);
    // Older pages are removed from the front until only the newest docked page remains. Pages
    // added by host_page never enter g_open_pages, so they are not closed here.
    while (g_open_pages.size() > 1) {
        QWidget* old = g_open_pages.takeFirst();
        page_host_->removeTab(page_host_->indexOf(old));
        old->hide();
        old->deleteLater();
    }
    update_page_host();
}

void MainWindow::host_page(QWidget* window)
{
    if (!window)
        return;
    // A page already hosted is only brought to the front, without a second tab or a second
    // connection.
    if (page_host_->indexOf(window) < 0) {
        page_host_->addTab(window, window->windowTitle());
        connect(window, &QObject::destroyed, this, &MainWindow::update_page_host, Qt::QueuedConnection);
    }
    page_host_->setCurrentWidget(window);
    update_page_host();
}

void MainWindow::update_page_host()
{
    g_open_pages.removeAll(nullptr);
    // With no tabs left, the background picture shows.
    page_stack_->setCurrentWidget(page_host_->count() > 0 ? static_cast<QWidget*>(page_host_) : picture_);
}

void MainWindow::open_help()
{
    const QString path = program_path(QStringLiteral("help.chm"));
    if (QFileInfo::exists(path))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString web_site_address()
{
    const QString address = read_setting(kWebAddressKey).trimmed();
    // A blank setting falls back to kDefaultWebAddress.
    return address.isEmpty() ? QString::fromUtf16(kDefaultWebAddress) : address;
}

QString upgrade_pass_code()
{
    // A database without the setting row gets kDefaultUpgradeCode.
    return read_setting(kUpgradeCodeKey, kDefaultUpgradeCode);
}

void MainWindow::visit_web_site()
{
    QDesktopServices::openUrl(QUrl(web_site_address()));
}

void MainWindow::ask_upgrade_pass_code()
{
    // Right 1181 is checked, with its message, before anything is asked.
    if (!check_right(QStringLiteral("1181"), true))
        return;
    const std::optional<QString> typed =
        ask_input(QStringLiteral("请输入升级口令"), QStringLiteral("请输入"), QString(), true, this);
    // An empty optional means the input was cancelled, and nothing more happens.
    if (!typed)
        return;
    // An empty pass-code setting opens nothing: no typed text matches it.
    const QString code = upgrade_pass_code();
    if (!code.isEmpty() && same_secret(*typed, code))
        open_window(QStringLiteral("UpgradeWindow"), WindowMode::Modal);
    else
        show_message(QStringLiteral("操作失败"));
}

void MainWindow::exit_program()
{
    // close() returns false when the exit question is declined, and the program then keeps
    // running.
    if (close())
        end_program(0);
}

void MainWindow::close_without_asking()
{
    // The flag makes closeEvent skip the exit question.
    closing_quietly_ = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closing_quietly_ || ask_exit_choice()) {
        // Nothing more is built for a window on its way out (a log-off
        // closes the connection and clears the operator first).
        build_timer_.stop();
        build_steps_.clear();
        event->accept();
    } else {
        // Ignoring the event keeps the window open, and exit_program then sees close() return
        // false.
        event->ignore();
    }
}

void MainWindow::build_main_menu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("主菜单"));
    const std::vector<MenuItem>& items = main_menu_items();
    // Only depth-0 entries become bar menus here. Each one stores the index after it as its first
    // item and is filled later, either in its build step or when it is about to show.
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        if (items[i].depth != 0)
            continue;
        QMenu* menu = bar->addMenu(QString::fromUtf16(items[i].caption));
        const int m = static_cast<int>(menus_.size());
        menus_.append({menu, i + 1, false});
        // Opened before its turn (a click, Alt and its letter): filled first.
        connect(menu, &QMenu::aboutToShow, this, [this, m] { fill_menu(m); });
    }
}

void MainWindow::fill_menu(int m)
{
    // An out-of-range index or an already filled menu returns at once, so the build step and
    // aboutToShow never add entries twice.
    if (m < 0 || m >= menus_.size() || menus_[m].filled)
        return;
    menus_[m].filled = true;
    const std::vector<MenuItem>& items = main_menu_items();
    QMenu* top = menus_[m].menu;
    QMenu* sub = nullptr;
    // The loop stops at the next depth-0 entry, which is the head of the following menu.
    for (int i = menus_[m].first_item; i < static_cast<int>(items.size()) && items[i].depth != 0; ++i) {
        const MenuItem& item = items[i];
        const QString caption = QString::fromUtf16(item.caption);
        // Depth-2 entries go into the sub-menu opened by the latest SubMenu entry of this menu.
        QMenu* into = item.depth == 2 ? sub : top;
        // Each entry in its final state before the menu can show it.
        const auto set_state = [&item](QAction* action) {
            action->setEnabled(!(item.flags & kMenuGrayed));
            action->setVisible(!(item.flags & kMenuHidden));
        };
        if (item.is_separator()) {
            set_state(into->addSeparator());
        } else if (item.action == MenuAction::SubMenu) {
            sub = new QMenu(caption, into);
            set_state(sub->menuAction());
            into->addMenu(sub);
        } else {
            auto* action = new QAction(caption, into);
            set_state(action);
            // A pointer into the static table stays valid for the life of the process, so the
            // lambdas can keep it.
            const MenuItem* entry = &item;
            if (item.flags & kMenuChecked) {
                action->setCheckable(true);
                action->setChecked(true);
                // The handler decides the check mark: undo the flip of the click.
                connect(action, &QAction::triggered, this, [this, action, entry](bool checked) {
                    // Example: with navigation shown, a click flips the mark off and this line
                    // puts it back on. toggle_navigation then clears it through show_navigation.
                    action->setChecked(!checked);
                    run_menu_item(*entry);
                });
            } else {
                connect(action, &QAction::triggered, this, [this, entry] { run_menu_item(*entry); });
            }
            if (item.action == MenuAction::ToggleNavigation) {
                navigation_action_ = action;
                // The state comes from navigation_shown_, since show_navigation may have run
                // before this menu was filled.
                action->setChecked(navigation_shown_);
            }
            into->addAction(action);
        }
    }
}

void MainWindow::run_menu_item(const MenuItem& item)
{
    switch (item.action) {
    case MenuAction::None:
    case MenuAction::SubMenu:
        break;
    case MenuAction::Module:
        open_module(QString::fromLatin1(item.code));
        break;
    case MenuAction::RightThenWindow:
        // A refused right stops here; a granted one falls through to open the window.
        if (!check_right(QString::fromLatin1(item.code), true))
            break;
        [[fallthrough]];
    case MenuAction::Window:
        if (item.prepare)
            item.prepare();
        // An empty QString stands for a missing tag.
        open_window(QString::fromUtf16(item.window), item.mode, item.tag ? QString::fromUtf16(item.tag) : QString());
        break;
    case MenuAction::ChangePassword: {
        PasswordChangeDialog dialog;
        dialog.exec();
        break;
    }
    case MenuAction::RestoreDatabase:
        confirm_restore_with_password();
        break;
    case MenuAction::BackupTemplates:
        backup_print_templates();
        break;
    case MenuAction::RestoreTemplates:
        restore_print_templates();
        break;
    case MenuAction::CompactDatabase:
        compact_database();
        break;
    case MenuAction::UpgradeSystem:
        ask_upgrade_pass_code();
        break;
    case MenuAction::LogOff:
        log_out_operator();
        break;
    case MenuAction::ExitProgram:
        exit_program();
        break;
    case MenuAction::ToggleNavigation:
        toggle_navigation();
        break;
    case MenuAction::OpenHelp:
        open_help();
        break;
    case MenuAction::VisitWebSite:
        visit_web_site();
        break;
    case MenuAction::AboutBox:
        show_about_box(this);
        break;
    }
}

void MainWindow::build_main_toolbar()
{
    // Built only once; later calls from main_toolbar or the build step return here.
    if (toolbar_)
        return;
    toolbar_ = new QToolBar(toolbar_panel_);
    toolbar_->setObjectName(QStringLiteral("工具条_主"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbar_panel_->layout()->addWidget(toolbar_);
    const auto& buttons = main_toolbar_buttons();
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i) {
        QAction* action = toolbar_->addAction(QString::fromUtf16(buttons[i].caption));
        action->setObjectName(QStringLiteral("工具条_主_%1").arg(i));
        action->setVisible(!buttons[i].hidden);
        connect(action, &QAction::triggered, this, [this, i] { run_main_toolbar_button(i); });
        if (buttons[i].drop_down) {
            // Only the drop-down button gets the arrow.
            if (auto* button = qobject_cast<QToolButton*>(toolbar_->widgetForAction(action))) {
                button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                button->setArrowType(Qt::DownArrow);
            }
        }
    }
}

void MainWindow::run_main_toolbar_button(int index)
{
    const auto& buttons = main_toolbar_buttons();
    if (index < 0 || index >= static_cast<int>(buttons.size()))
        return;
    // A button with neither a drop-down nor a code, such as the hidden 借还库存, does nothing.
    if (buttons[index].drop_down)
        show_kind_balloon();
    else if (buttons[index].code)
        open_module(QString::fromLatin1(buttons[index].code));
}

void MainWindow::show_kind_balloon()
{
    balloon()->show_text(balloon_kind_text(enabled_document_kinds()), QCursor::pos());
}

void MainWindow::open_balloon_kind(const QString& kind_id)
{
    // Replaces the balloon's text with empty text, then opens the module code 913 followed by the
    // kind's ID. For example, ID 12 gives 91312.
    balloon()->show_text(QString(), QCursor::pos());
    open_module(QStringLiteral("913") + kind_id);
}

void MainWindow::ensure_rolling_menu()
{
    if (!rolling_built_)
        build_rolling_menu();
}

void MainWindow::build_rolling_menu()
{
    // The flag is set first, and any existing pages are deleted before the groups are added again.
    rolling_built_ = true;
    while (rolling_menu_->count() > 0) {
        QWidget* page = rolling_menu_->widget(0);
        rolling_menu_->removeItem(0);
        delete page;
    }
    const auto& groups = rolling_menu_groups();
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
        auto* list = new QListWidget(rolling_menu_);
        list->setObjectName(QStringLiteral("卷帘式菜单1_%1").arg(g));
        list->setFrameShape(QFrame::NoFrame);
        const QIcon icon = rolling_image(groups[g].image);
        auto add = [&](const QString& caption, const QString& code) {
            auto* entry = new QListWidgetItem(icon, caption, list);
            // Codes are stored as numbers and turned back into text by open_rolling_menu_item;
            // 9131 comes back unchanged.
            entry->setData(Qt::UserRole, code.toLongLong());
        };
        // The document-kind group gets one entry per kind the operator may create, with the code
        // 913 followed by the kind's ID, ahead of any fixed items.
        if (groups[g].document_kinds)
            for (const KindEntry& kind : enabled_document_kinds())
                add(kind.name, QStringLiteral("913") + kind.id);
        for (const RollingItem& item : groups[g].items)
            add(QString::fromUtf16(item.caption), QString::fromLatin1(item.code));
        connect(list, &QListWidget::itemClicked, this,
                [this, g, list](QListWidgetItem* item) { open_rolling_menu_item(g, list->row(item)); });
        rolling_menu_->addItem(list, QString::fromUtf16(groups[g].caption));
    }
}

void MainWindow::open_rolling_menu_item(int group, int item)
{
    // Builds the menu if needed, then ignores a group or row that does not exist.
    ensure_rolling_menu();
    auto* list = qobject_cast<QListWidget*>(rolling_menu_->widget(group));
    if (!list || !list->item(item))
        return;
    open_module(QString::number(list->item(item)->data(Qt::UserRole).toLongLong()));
}

void dock_page(QWidget* window)
{
    // Does nothing when no main window exists.
    if (MainWindow* main = MainWindow::instance())
        main->dock_page(window);
}

