#pragma once
// The logged-in operator changes the own password (main-menu entry 修改密码).

#include <QDialog>

class QLineEdit;

class PasswordChangeDialog : public QDialog {
    Q_OBJECT
public:
    explicit PasswordChangeDialog(QWidget* parent = nullptr);

    // 按钮1: checks the confirmation and the old password, stores the new one
    // (as a hash) and closes; otherwise the dialog stays.
    bool change_operator_password();

    QLineEdit* old_password() const { return old_; }
    QLineEdit* new_password() const { return new_; }
    QLineEdit* confirmation() const { return confirm_; }

private:
    QLineEdit* old_ = nullptr;
    QLineEdit* new_ = nullptr;
    QLineEdit* confirm_ = nullptr;
};
