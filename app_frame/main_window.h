#pragma once
// The main window of the program after login. Its creation destroys the login
// window; closing it asks the exit dialog.

#include <QMainWindow>
#include <QTimer>

class QLabel;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Loaded hidden by the login; shows itself 300 ms later.
    MainWindow();
    ~MainWindow() override;

    // The main window while one exists.
    static MainWindow* instance();
    // Closes the window without asking the exit dialog (log-off, restore).
    void close_without_asking();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void set_up_main_window();
    void show_main_window();

    QTimer show_timer_;
    QLabel* date_part_ = nullptr;
    QLabel* operator_part_ = nullptr;
    bool closing_quietly_ = false;
};

// Closes the main window, if there is one, without asking.
void close_main_window();
