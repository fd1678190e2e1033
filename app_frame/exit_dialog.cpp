/*
 * Builds the modal exit dialog and hands its outcome to the end of the session through the global
 * g_exit_choice. Each button stores 1, 2 or 3 and accepts the dialog. finish_exit then acts on
 * whatever value is stored: it stays for 3, backs up to the exit folder first for 1, and closes
 * g_database otherwise. ask_exit_choice runs the dialog and then finish_exit.
 */
#include "app_frame/exit_dialog.h"

#include "app_frame/backup_commands.h"
#include "app_frame/datetime.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"
#include "storage/backup.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ExitDialog::ExitDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ExitDialog"));
    setWindowTitle(QStringLiteral("退出系统"));
    setModal(true);

    greeting_ = new QLabel(this);
    greeting_->setObjectName(QStringLiteral("标签1"));
    greeting_->setWordWrap(true);
    auto* advice = new QLabel(
        QStringLiteral("为了您的数据安全，请选择“备份后退出”。数据将会以您设定的路径备份（详见系统设置）。"
                       "如果要做更灵活的备份，请点击系统菜单，备份数据。"),
        this);
    advice->setObjectName(QStringLiteral("标签2"));
    advice->setWordWrap(true);
    location_ = new QLabel(QStringLiteral("备份位置："), this);
    location_->setObjectName(QStringLiteral("标签3"));
    location_->setWordWrap(true);
    settings_link_ = new QPushButton(QStringLiteral("设置备份目录"), this);
    settings_link_->setObjectName(QStringLiteral("超级按钮1"));
    settings_link_->setFlat(true);
    settings_link_->setCursor(Qt::PointingHandCursor);
    settings_link_->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    // The link is shown below only when no usable backup folder is found.
    settings_link_->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // This table gives the buttons' order and captions. Each caption doubles as the button's
    // object name, and autoDefault is off so that Enter presses none of them.
    const std::pair<const char16_t*, void (ExitDialog::*)()> actions[] = {
        {u"备份后退出", &ExitDialog::choose_backup_then_exit},
        {u"不备份退出", &ExitDialog::choose_exit_without_backup},
        {u"取消", &ExitDialog::choose_stay},
    };
    for (const auto& [caption, slot] : actions) {
        auto* b = new QPushButton(QString::fromUtf16(caption), this);
        b->setObjectName(b->text());
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    }
    connect(settings_link_, &QPushButton::clicked, this, &ExitDialog::open_backup_settings);

    auto* location_row = new QHBoxLayout;
    location_row->addWidget(location_, 1);
    location_row->addWidget(settings_link_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(greeting_);
    layout->addWidget(advice);
    layout->addLayout(location_row);
    layout->addLayout(buttons);

    // Created: greeting and where the exit backup goes.
    resize(520, 190);
    greeting_->setText(QStringLiteral("    感谢您使用☆Dovrin！☆\r\n为了您数据的安全，我们建议您每次退出时备份数据，"
                                      "备份路径见[系统设置]。每隔2-3天利用[系统管理]－[系统数据备份]"
                                      "可以更灵活的备份。"));
    const QString folder = exit_backup_folder();
    // An empty setting and a path that is not an existing directory both show the warning with the
    // link. Otherwise the label shows the path exit_backup_path builds from the folder and the
    // business day.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        location_->setText(QStringLiteral("备份目录不存在！请在[系统管理][系统设置]里设置退出备份目录"));
        settings_link_->show();
    } else {
        location_->setText(QStringLiteral("备份位置：")
                           + exit_backup_path(folder, business_day()));
    }
}

void ExitDialog::choose(int choice)
{
    g_exit_choice = choice;
    done(QDialog::Accepted);
}

void ExitDialog::choose_backup_then_exit()
{
    choose(1);
}

void ExitDialog::choose_exit_without_backup()
{
    choose(2);
}

void ExitDialog::choose_stay()
{
    choose(3);
}

void ExitDialog::open_backup_settings()
{
    // The start tab is stored before module 1121 is requested.
    g_settings_start_tab = 5;
    request_module(QStringLiteral("1121"));
}

void ExitDialog::reject()
{
    choose_stay();
}

void ExitDialog::closeEvent(QCloseEvent* event)
{
    // The close box runs finish_exit with whatever choice is stored. If that refuses (choice 3, or
    // a failed backup), the window stays open.
    if (!finish_exit()) {
        event->ignore();
        return;
    }
    event->accept();
    // done() is called directly rather than reject(), because reject() would overwrite the stored
    // choice with 3.
    done(QDialog::Rejected);
}

bool ask_exit_choice()
{
    ExitDialog dialog;
    dialog.exec();
    // The result of exec is ignored; only g_exit_choice decides.
    return finish_exit();
}

bool finish_exit()
{
    if (g_exit_choice == 3)
        return false;
    if (g_exit_choice == 1 && !backup_to_exit_directory())
        return false;
    g_database.close();
    return true;
}
