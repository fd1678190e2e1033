/*
 * Shows the version row of the system database and installs an upgrade package chosen from disk.
 * The constructor builds the form, fills 版本号 and 更新目期 from the first xt row and starts with the
 * local option chosen, so 浏览 is enabled. 浏览 only puts the chosen path into the path box. 立即升级 goes
 * through the operator's file gate, removes the old hand-over note, and installs only when the
 * local option is chosen. After a successful install it tells the operator, closes the dialog and
 * ends the program. register_upgrade_window makes the dialog available under its object name.
 */
#include "admin/upgrade_window.h"

#include "admin/setting_key.h"
#include "admin/upgrade_package.h"
#include "app_frame/backup_commands.h"
#include "app_frame/datetime.h"
#include "app_frame/module_registry.h"
#include "app_frame/operator_guard.h"
#include "app_frame/prompt.h"
#include "app_frame/startup.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The edit belongs to parent, so the dialog deletes it; read_only is true for every box except the
// package path.
QLineEdit* edit_box(const QString& name, QWidget* parent, bool read_only)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(read_only);
    return e;
}

} // namespace

UpgradeWindow::UpgradeWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UpgradeWindow"));
    setWindowTitle(QStringLiteral("系统升级"));

    version_ = edit_box(QStringLiteral("编辑框1"), this, true);
    date_ = edit_box(QStringLiteral("编辑框2"), this, true);
    download_ = new QRadioButton(QStringLiteral("最新版下载位置"), this);
    download_->setObjectName(QStringLiteral("单选框1"));
    address_ = edit_box(QStringLiteral("编辑框3"), this, true);
    // Setting 9997_92 fills the download address; cursor position 0 keeps the start of a long
    // address in view.
    address_->setText(read_setting_key(QStringLiteral("9997_92")));
    address_->setCursorPosition(0);
    local_ = new QRadioButton(QStringLiteral("最新版本地位置"), this);
    local_->setObjectName(QStringLiteral("单选框2"));
    path_ = edit_box(QStringLiteral("编辑框4"), this, false);
    browse_ = new QPushButton(QStringLiteral("浏览"), this);
    browse_->setObjectName(QStringLiteral("浏览"));
    connect(browse_, &QPushButton::clicked, this, &UpgradeWindow::browse_package);
    // 浏览 follows the local option. The two radio buttons share this parent, so choosing the
    // download option unchecks local and disables 浏览.
    connect(local_, &QRadioButton::toggled, browse_, &QWidget::setEnabled);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("图片框1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* start = new QPushButton(QStringLiteral("立即升级"), this);
    start->setObjectName(QStringLiteral("立即升级"));
    auto* close_button = new QPushButton(QStringLiteral("关闭"), this);
    close_button->setObjectName(QStringLiteral("关闭"));
    connect(start, &QPushButton::clicked, this, &UpgradeWindow::start_upgrade);
    connect(close_button, &QPushButton::clicked, this, &QDialog::close);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("版本号"), this), 0, 0);
    form->addWidget(version_, 0, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("更新目期"), this), 1, 0);
    form->addWidget(date_, 1, 1, 1, 2);
    form->addWidget(download_, 2, 0);
    form->addWidget(address_, 2, 1, 1, 2);
    form->addWidget(local_, 3, 0);
    form->addWidget(path_, 3, 1);
    form->addWidget(browse_, 3, 2);
    form->setColumnMinimumWidth(1, 300);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(form, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(start);
    buttons->addWidget(close_button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addStretch(1);
    layout->addLayout(buttons);

    show_version();
    // Local starts unchecked, so this change emits toggled and enables 浏览; the next line enables
    // it either way.
    local_->setChecked(true);
    browse_->setEnabled(true);
}

void UpgradeWindow::show_version()
{
    RecordSet rs;
    // When the query fails, the database error is shown and both boxes stay empty; a table with no
    // row also leaves them empty.
    if (!rs.open(QStringLiteral(" select * from xt"))) {
        show_db_error(QString(), QString());
        return;
    }
    if (!rs.next())
        return;
    // XTBB and Build are joined by a dot: 10 and 1 give "10.1".
    version_->setText(rs.text(QStringLiteral("XTBB")) + QLatin1Char('.') + rs.text(QStringLiteral("Build")));
    const QDate day = datetime_date(text_to_datetime(rs.text(QStringLiteral("YXRQ"))));
    // Year, month and day are written as plain numbers, without leading zeros.
    date_->setText(QStringLiteral("%1-%2-%3").arg(day.year()).arg(day.month()).arg(day.day()));
}

void UpgradeWindow::browse_package()
{
    // The dialog has no start folder and lists only .nnp files; cancelling leaves the path box as
    // it was.
    const QString path = ask_open_file(QString::fromUtf16(kBackupDialogTitle), QString(),
                                       QStringLiteral("升级文件(*.nnp)"), this);
    if (!path.isEmpty())
        path_->setText(path);
}

void UpgradeWindow::start_upgrade()
{
    // Even the note is removed only for an operator who may still upgrade.
    const FileGate gate(QStringLiteral("1181"));
    if (!gate.passed())
        return;
    remove_upgrade_note();
    // With the download option chosen, removing the note is all that happens.
    if (!local_->isChecked())
        return;
    // run_upgrade shows its own failure message, so nothing more is said here.
    if (!run_upgrade(path_->text()))
        return;
    // The program ends at once (no exit dialog, no backup at exit), but not
    // without a word.
    show_message(QStringLiteral("升级已安装，请重新启动程序！"), QStringLiteral("系统升级"), PromptIcon::Information,
                 this);
    close();
    // end_program runs after close(), so the program ends at once with exit code 0.
    end_program(0);
}

void register_upgrade_window()
{
    // The request is not used; each call makes a new window without a parent.
    register_window(QStringLiteral("UpgradeWindow"), [](const WindowRequest&) { return new UpgradeWindow; });
}
