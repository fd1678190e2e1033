#pragma once
// 单位信息编辑: one business partner. The opener sets the tag ("新增" or "修改")
// and g_partner_edit_id (empty for a new partner) before it opens the window
// modally. A partner belongs to the categories ticked in the tree.

#include "app_frame/form_snapshot.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;

class PartnerEditWindow : public QDialog {
    Q_OBJECT
public:
    explicit PartnerEditWindow(const QString& tag, QWidget* parent = nullptr);

    QString tag() const { return tag_; }

    // Created: combos, category tree, then a new number or the stored partner.
    void load_partner_form();
    // The name changed: the pinyin box follows it.
    void update_partner_pinyin();
    // Checks the form and writes the partner in one transaction; "保存成功" after
    // COMMIT. False when nothing was stored.
    bool save_partner();
    // 保存新增: after a successful save, a new partner with the same categories,
    // account holder, lock and stop settings.
    bool save_partner_and_new();
    // 保存: after a successful save the window closes.
    bool save_partner_and_close();

    QTreeWidget* tree() const { return tree_; }
    // The edit box of a khsj column (MC, BH, LXR, GDDH, ...; BZ is the remark page).
    QLineEdit* box(const QString& column) const { return boxes_.value(column); }
    QPlainTextEdit* remark_box() const { return remark_; }
    QComboBox* grade_combo() const { return grade_; }
    QComboBox* kind_combo() const { return kind_; }
    QCheckBox* locked_box() const { return locked_; }
    QCheckBox* stopped_box() const { return stopped_; }

    // Escape and 取消: asks first when something was typed and not saved.
    void reject() override;

private:
    void build();
    void load_category_tree();
    void show_stored_partner();
    QLineEdit* add_box(const QString& column);

    QString tag_;
    QTreeWidget* tree_ = nullptr;
    QHash<QString, QLineEdit*> boxes_;
    QPlainTextEdit* remark_ = nullptr;
    QComboBox* grade_ = nullptr;
    QComboBox* kind_ = nullptr;
    QCheckBox* locked_ = nullptr;
    QCheckBox* stopped_ = nullptr;
    FormSnapshot snapshot_;
};

void register_partner_edit_window();
