#pragma once
// The login window: opens the system database, lists the operators, checks the
// password and hands over to the main window. Also the window a log-off returns
// to.

#include <QTimer>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class LoginWindow : public QWidget {
    Q_OBJECT
public:
    // prepare_login_window: closes a main window left by a log-off, sets the
    // defaults and starts the 100 ms start-up.
    LoginWindow();
    // Closes the connection unless the main window took over.
    ~LoginWindow() override;

    static LoginWindow* instance();

    // 时钟1: opens the database, fills the operators, checks the version and a
    // second running copy.
    void connect_system_database();
    // False when another copy runs and the program was ended.
    bool ensure_single_instance();
    // 按钮1, and Enter in 密码编辑框.
    void log_in_operator();
    // 按钮2.
    void cancel_login();

    QComboBox* operator_combo() const { return operators_; }
    QLineEdit* password_edit() const { return password_; }
    QDateEdit* date_edit() const { return date_; }

protected:
    // Closed while the password is checked: nobody logs in; the window goes
    // once the check is over, never under the handler that runs it. Closed
    // during an accepted login's steps: the main window's creation closes it.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Moves the name box's completion list off 系统密码.
    void keep_password_uncovered(QWidget* names) const;

private:
    void read_first_icons_aside();

    bool checking_ = false;
    bool closed_while_checking_ = false;
    // The log row of an accepted login was refused (another computer took
    // the operator's standing): hidden until a new login window replaces it.
    bool refused_at_its_end_ = false;
    QComboBox* operators_ = nullptr;
    QLineEdit* password_ = nullptr;
    QDateEdit* date_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* link_ = nullptr;
    QTimer startup_timer_;
};

// Closes the login window, if there is one (the main window's creation).
void destroy_login_window();
// Main-menu entry 注销/登录: back to a new login window.
void log_out_operator();
// Back to a new login window after the text is shown, without a question: the
// operator may no longer work (deleted, no login right, a right taken away).
// Modal windows still open are closed first. Runs once the current event has
// been handled.
void return_to_login_window(const QString& message);

// The file of this computer's user (his own settings folder, never the shared
// program folder) that remembers who last logged in here: section 登录, key
// 操作员. Several computers working on one program folder each propose their
// own last operator.
QString last_operator_file();
