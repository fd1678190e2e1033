/*
 * Lets the logged-in operator change their own password. The dialog collects the old password, the
 * new one and a confirmation in masked boxes. Its 确定 button runs change_operator_password, which
 * checks that the two new entries agree, rereads the operator's stored MM from ygsj, verifies the
 * old password against it and writes a fresh hash of the new one. Each failure shows a message and
 * leaves the dialog open; only success accepts it.
 */
#include "app_frame/password_change_dialog.h"
#include "app_frame/stored_records.h"
#include "storage/text_rules.h"

#include "app_frame/password.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "storage/database.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* password_box(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

PasswordChangeDialog::PasswordChangeDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordChangeDialog"));
    setWindowTitle(QStringLiteral("操作员密码修改"));
    auto* header = new QLabel(QStringLiteral("当前将修改< ") + g_operator_name + QStringLiteral(" >的密码"), this);
    header->setObjectName(QStringLiteral("标签1"));
    old_ = password_box(QStringLiteral("旧密码编辑框"), this);
    new_ = password_box(QStringLiteral("新密码编辑框"), this);
    confirm_ = password_box(QStringLiteral("密码确认编辑框"), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("旧密码"), old_);
    form->addRow(QStringLiteral("新密码"), new_);
    form->addRow(QStringLiteral("密码确认"), confirm_);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("按钮1"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("按钮2"));
    connect(ok, &QPushButton::clicked, this, &PasswordChangeDialog::change_operator_password);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

bool PasswordChangeDialog::change_operator_password()
{
    // The new and confirmation entries are compared after remove_blanks, before anything is read
    // from the database.
    if (remove_blanks(new_->text()) != remove_blanks(confirm_->text())) {
        show_message(QStringLiteral("确认密码错误"));
        return false;
    }
    RecordSet rs;
    // The stored value is read afresh rather than taken from the login, so a password changed
    // elsewhere since then is the one checked.
    if (!rs.open(QStringLiteral("select MM from ygsj where ID=?"), {g_operator_id})) {
        show_db_error(QStringLiteral("ygsj"), QStringLiteral("数据查询出错啦！"));
        return false;
    }
    if (!rs.next()) {
        // Deleted on another computer since the login.
        show_message(QStringLiteral("当前操作员已不存在，不能修改密码！"));
        return false;
    }
    const QString stored = rs.text(0);
    rs.close();
    // check_password accepts either a hash or an old clear value. Its needs_hash flag is not
    // needed here, because the row is overwritten with a new hash either way.
    if (!check_password(stored, old_->text()).match) {
        show_message(QStringLiteral("旧密码错误"));
        return false;
    }
    const QString hash = hash_password(new_->text());
    // An empty hash means hashing failed; it is reported with the same update error box, so no
    // empty MM is written.
    if (hash.isEmpty() || !g_database.execute(QStringLiteral("update ygsj set MM=? where ID=?"), {hash, g_operator_id})) {
        show_db_error(QStringLiteral("ygsj"), QStringLiteral("数据更新出错啦！"));
        return false;
    }
    show_message(QStringLiteral("保存成功"));
    // The dialog closes only here, after the update has succeeded.
    accept();
    return true;
}
