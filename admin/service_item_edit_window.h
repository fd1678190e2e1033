#pragma once
// 安装维修项目编辑: the editor of one phrase. The opener sets
// g_service_item_edit_id ("" for a new item) and hands the mode ("新增" or "修改")
// as the tag. A new item is filed under the class shown in ServiceItemWindow;
// after a save the list row there is refreshed. Registered as
// "ServiceItemEditWindow".

#include "admin/service_item_records.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;

class ServiceItemEditWindow : public QDialog {
    Q_OBJECT
public:
    explicit ServiceItemEditWindow(const QString& tag, QWidget* parent = nullptr);

    // Created: fills the combos, empties the code, name and remark, and in mode
    // "修改" shows the item; the brand and category code boxes keep their text.
    void set_up_service_item_editor();
    ServiceItemRecord form_record() const;
    bool save_service_item();
    bool save_and_close();
    bool save_and_new();

    void brand_chosen();
    void category_chosen();
    void brand_code_entered();
    void category_code_entered();

    const QString& mode() const { return tag_; }
    QLineEdit* code = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* remark = nullptr;
    QComboBox* brand = nullptr;
    QComboBox* category = nullptr;
    QLineEdit* brand_code = nullptr;     // 厂拼编辑框
    QLineEdit* category_code = nullptr;  // 编辑框2

private:
    void build();

    QString tag_;
};
