#pragma once
// 员工编辑: the form of one person (ygsj). Tag "新增" creates a person with a
// fresh number from the staff counter, "修改" edits the person g_staff_edit_id.
// Opened modally by the staff list and, for a new person, by the rights editor.
// After a successful save g_staff_edit_id holds the saved row's ID.

#include "app_frame/form_snapshot.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
struct StaffRecord;

class StaffEditWindow : public QDialog {
    Q_OBJECT
public:
    explicit StaffEditWindow(const QString& tag, QWidget* parent = nullptr);

    QString tag() const { return tag_; }
    // The form as a record.
    StaffRecord form_record() const;
    // Validates and stores the form; refreshes the open staff list; "保存成功".
    bool save_staff_form();
    // 保存: save and close; 保存新增: save and start the next new person.
    void save_and_close();
    void save_and_new();
    // The double click on the password label: operator "1" sets a saved
    // person's password, typed twice in password boxes.
    void change_password();
    // The ".." button: the scheme window, then the schemes again, the remembered
    // scheme selected by its ID.
    void edit_schemes();

    QLabel* password_label() const { return password_label_; }

    // Escape and 取消: asks first when something was typed and not saved.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fill_lists();
    void load_person();
    void clear_for_new();
    void set_date(QCheckBox* tick, QDateEdit* box, const QString& stored);

    QString tag_;
    QLineEdit* number_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* category_ = nullptr;
    QComboBox* post_ = nullptr;
    QComboBox* department_ = nullptr;
    QComboBox* scheme_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* mobile_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* email_ = nullptr;
    QLineEdit* education_ = nullptr;
    QLineEdit* base_pay_ = nullptr;
    QPlainTextEdit* remark_ = nullptr;
    QCheckBox* hire_tick_ = nullptr;
    QDateEdit* hire_date_ = nullptr;
    QCheckBox* birth_tick_ = nullptr;
    QDateEdit* birth_date_ = nullptr;
    QCheckBox* operator_ = nullptr;
    QCheckBox* handler_ = nullptr;
    QCheckBox* repairman_ = nullptr;
    QCheckBox* has_left_ = nullptr;
    QLabel* password_label_ = nullptr;
    FormSnapshot snapshot_;
    qint64 stamp_ = 0;  // the change stamp (XGBJ) of the person as loaded or last saved
};
