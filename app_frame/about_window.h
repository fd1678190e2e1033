#pragma once
// The about box, which is also the splash shown while the main window starts.
// As the splash it ignores clicks; as the about box a click closes it.

#include <QDialog>

class QLabel;

// 1 while AboutWindow is shown as the about box (from the menu), 0 otherwise.
extern int g_about_box_mode;

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
    // end_about_mode
    ~AboutWindow() override;

    // set_up_about_window: the database version label from xt.
    void set_up_about_window();
    // close_about_on_click: closes the about box; the splash stays.
    void close_about_on_click();

    QLabel* version_label() const { return version_; }

    // Esc closes the about box only, like a click.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* version_ = nullptr;
    QLabel* click_label_ = nullptr;
};

// Menu entry 关于本系统...: the about box, modal.
void show_about_box(QWidget* parent = nullptr);
