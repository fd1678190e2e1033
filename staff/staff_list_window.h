#pragma once
// 员工信息: the searchable, paged list of the staff (ygsj) with new, edit,
// delete, export, print and close. Opened modally by module code 5101.

#include <QDialog>
#include <QPointer>
#include <QStringList>

class DataGrid;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class StaffListWindow : public QDialog {
    Q_OBJECT
public:
    explicit StaffListWindow(QWidget* parent = nullptr);
    ~StaffListWindow() override;

    // The open list, if any (the edit window refreshes its row after a save).
    static StaffListWindow* instance();

    // Builds the condition from the search boxes and shows its first page;
    // returns the offset shown.
    int search_staff();
    void show_previous_page();
    void show_next_page();
    // A toolbar button by its caption: 新增, 修改, 删除, 导出, 打印, 关闭.
    void run_staff_toolbar(const QString& button);
    // Writes a saved person into the list: "新增" as a new first row, else the current row.
    void refresh_staff_row(const QString& id, const QString& mode);

    DataGrid* grid() const { return grid_; }
    QLineEdit* number_box() const { return number_; }
    QLineEdit* name_box() const { return name_; }
    QCheckBox* show_left_box() const { return show_left_; }
    QString condition() const { return condition_; }
    // The ID of the current data row; empty on none.
    QString current_id() const;

private:
    void open_editor(const QString& mode);
    void delete_current();
    void show_column_menu(const QPoint& pos);

    DataGrid* grid_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLineEdit* name_ = nullptr;
    QCheckBox* show_left_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* page_label_ = nullptr;
    QString condition_;
    int offset_ = 0;
    QStringList field_names_;
};
