#pragma once
// 考勤设置: the shifts (kqsz LX '0') and the late-arrival, early-leave and leave
// brackets (LX '1'), one tab each. Opened modally by the clock's 考勤 button;
// every save or delete refreshes the shifts of an open clock.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QTabBar;
class QToolBar;
class QTreeWidget;

class AttendanceSettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit AttendanceSettingsWindow(QWidget* parent = nullptr);

    void show_attendance_settings_tab();
    // 1 新增, 2 保存, 3 删除, 5 关闭; any other index reloads.
    void run_attendance_settings_command(int index);
    void load_attendance_settings();
    void edit_attendance_setting();

    QString mode() const { return mode_; }
    QTabBar* tabs() const { return tabs_; }
    QComboBox* name_box() const { return name_; }
    QLineEdit* from_box() const { return from_; }
    QLineEdit* to_box() const { return to_; }
    QLineEdit* third_box() const { return third_; }
    QLabel* third_label() const { return third_label_; }
    QTreeWidget* list() const { return list_; }

private:
    void new_entry();
    void save_entry();
    void delete_entry();
    void reload_after_change();
    QString selected_id() const;

    QToolBar* toolbar_ = nullptr;
    QTabBar* tabs_ = nullptr;
    QComboBox* name_ = nullptr;
    QLineEdit* from_ = nullptr;
    QLineEdit* to_ = nullptr;
    QLineEdit* third_ = nullptr;
    QLabel* third_label_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QString mode_;
};
