#pragma once
// RepairAssistantWindow "维修资料": the shop's repair knowledge (wxzl) in three
// groups, searched by name and models, with a remark text, an attached file and,
// for integrated circuits, a pin table.

#include <QWidget>

class DataGrid;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QSplitter;
class QTextEdit;
class QToolBar;
class QToolBox;
class QTreeWidget;

class RepairAssistantWindow : public QWidget {
    Q_OBJECT
public:
    explicit RepairAssistantWindow(QWidget* parent = nullptr);
    ~RepairAssistantWindow() override;

    void group_changed(int index);
    void search_repair_data();
    void show_repair_data();
    void set_repair_data_mode();
    // True when the entry was written (the window is back in browse).
    bool save_repair_data();
    // 1 新增, 2 修改, 3 删除, 5 保存, 6 取消 (0 and 4 separators).
    void run_data_toolbar(int button);
    void choose_model(int index);
    void run_attached_file();
    void insert_pin_rows(int count);
    int category() const;
    QString mode() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void update_pin_controls();
    void update_pin_count();
    QList<QLineEdit*> fields() const;

    QLineEdit* search_ = nullptr;
    QToolBox* groups_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QToolBar* data_bar_ = nullptr;
    QFrame* entry_panel_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* models_ = nullptr;
    QLineEdit* file_ = nullptr;
    QComboBox* model_box_ = nullptr;
    QWidget* browse_button_ = nullptr;
    QToolBar* edit_bar_ = nullptr;
    QLabel* remark_label_ = nullptr;
    QTextEdit* remark_ = nullptr;
    QCheckBox* pin_box_ = nullptr;
    DataGrid* pins_ = nullptr;
    QLineEdit* pin_count_ = nullptr;
    bool hint_shown_ = false;
    int splitter_start_ = 300;  // placed when the window is first shown
};
