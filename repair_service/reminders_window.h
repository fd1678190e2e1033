#pragma once
// 超期信息: the reminder board. A tree of reminder kinds on the left (orders
// overdue in a state, due follow-up visits, today's appointments, stock alarms);
// the chosen node's list on the right. Reads only.

#include <QWidget>

class DataGrid;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class RemindersWindow : public QWidget {
    Q_OBJECT
public:
    // The list a node opens.
    enum class ReminderList { Overdue = 1, DueFollowups = 101, Appointments = 201, StockAlarms = 301 };

    explicit RemindersWindow(QWidget* parent = nullptr);

    void build_reminder_tree();
    void show_reminder_list();
    void list_overdue_orders();
    void list_due_followups();
    void list_today_appointments(int offset = 0);
    void list_stock_alarms();
    // Makes the node at the depth-first position current (nothing past the end).
    void choose_position(int position);
    int current_position() const;

    QTreeWidget* tree() const { return tree_; }
    DataGrid* grid() const { return grid_; }
    QLabel* count_label() const { return label_; }
    QPushButton* previous_button() const { return previous_; }
    QPushButton* next_button() const { return next_; }

private:
    QStringList set_up_reminder_columns();
    bool fill_order_rows(const QString& sql, const QVariantList& params, const QStringList& fields,
                         const std::function<bool(const class RecordSet&)>& keep);
    void update_count_label();
    QList<QTreeWidgetItem*> nodes_in_order() const;

    QTreeWidget* tree_ = nullptr;
    DataGrid* grid_ = nullptr;
    QLabel* label_ = nullptr;
    QCheckBox* popup_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    int appointment_offset_ = 0;
};

void register_reminders_window();
