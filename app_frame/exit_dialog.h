#pragma once
// The exit dialog and the end of a session: back up then exit, exit, or stay.

#include <QDialog>

class QLabel;
class QPushButton;

class ExitDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExitDialog(QWidget* parent = nullptr);

    // The buttons: each sets g_exit_choice (1, 2, 3) and closes the dialog
    // without a close request.
    void choose_backup_then_exit();
    void choose_exit_without_backup();
    void choose_stay();
    // 超级按钮1: the settings window on its backup page.
    void open_backup_settings();

    // Esc is 取消: the program keeps running. Only the close box ends it
    // without asking.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void choose(int choice);

    QLabel* greeting_ = nullptr;
    QLabel* location_ = nullptr;
    QPushButton* settings_link_ = nullptr;
};

// The close request of the main window: the exit dialog, then finish_exit.
// True lets the main window close.
bool ask_exit_choice();
// Acts on g_exit_choice: 3 stays, 1 backs up first (a failed backup stays),
// otherwise closes the connection. True lets the program end.
bool finish_exit();
