#pragma once
// CallerDisplayWindow "来电显示": logs the handed call, lists the day's calls,
// shows the caller's partner card, repair history and earlier calls with their
// messages, and starts a repair order, a complaint or the partner editor.

#include <QPointer>
#include <QWidget>

class DataGrid;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class CallerDisplayWindow : public QWidget {
    Q_OBJECT
public:
    explicit CallerDisplayWindow(QWidget* parent = nullptr);
    ~CallerDisplayWindow() override;

    // The window while it is open (one at a time).
    static CallerDisplayWindow* open_window_instance();

    // Logs the number when it is not empty, then lists the calls of the range.
    void list_calls(const QString& number);
    void show_caller_card(const QString& number);
    void list_calls_of_number();
    void show_call_message();
    // 工具条_留言: 0 此次留言, 2 删 除, 4 保 存 (separators between).
    void run_message_toolbar(int button);
    void start_repair_order();   // 业务
    void start_complaint();      // 投诉
    void new_partner();          // 新增
    void edit_partner();         // 修改

private:
    void call_selected(int row);

    DataGrid* calls_ = nullptr;
    QPlainTextEdit* card_ = nullptr;
    DataGrid* history_ = nullptr;
    QPushButton* edit_partner_ = nullptr;
    QTreeWidget* messages_ = nullptr;
    QLineEdit* message_ = nullptr;
    QDateEdit* first_ = nullptr;
    QDateEdit* last_ = nullptr;
    bool filling_ = false;

    static QPointer<CallerDisplayWindow> instance_;
};
