#include "app_frame/main_window.h"

#include "app_frame/datetime.h"
#include "app_frame/exit_dialog.h"
#include "app_frame/login_window.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QStatusBar>

namespace {
QPointer<MainWindow> g_main_window;
}

MainWindow::MainWindow()
{
    g_main_window = this;
    setObjectName(QStringLiteral("MainWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    keep_program_running_while(this);
    auto* status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("状态条1"));
    date_part_ = new QLabel(status);
    operator_part_ = new QLabel(status);
    status->addWidget(date_part_);
    status->addWidget(operator_part_);
    setStatusBar(status);
    show_timer_.setObjectName(QStringLiteral("时钟_显示主窗口"));
    show_timer_.setSingleShot(true);
    connect(&show_timer_, &QTimer::timeout, this, &MainWindow::show_main_window);
    set_up_main_window();
}

MainWindow::~MainWindow()
{
    g_main_window = nullptr;
    g_database.close();
}

MainWindow* MainWindow::instance()
{
    return g_main_window;
}

void MainWindow::set_up_main_window()
{
    setWindowTitle(QStringLiteral("Korvel家电维修管理系统"));
    destroy_login_window();
    QString condition = QStringLiteral("ID='1'");
    g_settings = parse_settings_text(read_field_value(QStringLiteral("sysinfo"), QStringLiteral("SZ"), condition));
    date_part_->setText(QStringLiteral("系统日期：") + date_to_text(g_business_date, 0));
    operator_part_->setText(QStringLiteral("当前操作员：") + g_operator_name);
    g_page_size = static_cast<int>(text_to_number(g_settings[22]));
    g_money_decimals = 2;
    setWindowState(Qt::WindowMaximized);
    show_timer_.start(300);
}

void MainWindow::show_main_window()
{
    show_timer_.stop();
    setVisible(true);
}

void MainWindow::close_without_asking()
{
    closing_quietly_ = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closing_quietly_ || ask_exit_choice())
        event->accept();
    else
        event->ignore();
}

void close_main_window()
{
    if (MainWindow* w = MainWindow::instance())
        w->close_without_asking();
}
