#pragma once
// 科目编辑: edits one subject or account of the chart, or creates a child under
// a parent. Opened modally with the tag "新增" or "修改" and g_subject_edit_id
// (and g_subject_brand for a brand-linked subject) by the category window, the
// account list, the chart, the record picker and the appliance window.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

class SubjectEditWindow : public QDialog {
    Q_OBJECT
public:
    explicit SubjectEditWindow(const QString& tag, QWidget* parent = nullptr);
    ~SubjectEditWindow() override;

    // Created handler; false when the editor has nothing to edit and closes.
    bool init_subject_editor();
    // Buttons 保存, 保存新增 and 取消.
    bool save_subject_and_close();
    bool save_subject_and_new();

    QString tag() const { return tag_; }

private:
    bool save();

    QString tag_;
    QLineEdit* code_ = nullptr;
    QLabel* dash_ = nullptr;
    QLineEdit* suffix_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QCheckBox* stopped_ = nullptr;
    QCheckBox* shared_ = nullptr;
};

void register_subject_edit_window();
