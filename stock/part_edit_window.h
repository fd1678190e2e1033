#pragma once
// 配件信息编辑: the modal form that creates or changes one part. The mode comes
// in the tag ("新增" or "修改"), the part's ID in g_part_edit_id (empty for a new
// part). Opened by the parts catalogue and by the picker's add button.

#include "stock/part_records.h"

#include "app_frame/form_snapshot.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

class PartEditWindow : public QDialog {
    Q_OBJECT
public:
    explicit PartEditWindow(const QString& tag, QWidget* parent = nullptr);

    // Created: tree, captions, combos, the remembered class, then the number of a
    // new part or the stored record. False when the record to edit is gone
    // ("数据读取失败" has been shown; the window is not to be shown).
    bool load_part_form();
    // The record as the form holds it.
    PartRecord form_record() const;
    // save_part on the form; on success the catalogue's row follows and
    // "保存成功！" is shown. The number box takes an automatic number when the
    // operator accepted one.
    bool save_part_form();
    // 保存新增: saves, then empties the form for the next new part.
    bool save_and_start_new();
    // 保存: saves, then closes.
    bool save_and_close();

    QString mode() const { return tag_; }
    QTreeWidget* category_tree() const { return tree_; }
    // Ticks the node of the code (tests and the catalogue's current category).
    void tick_category(const QString& code, bool ticked = true);

    // What the form holds now counts as unchanged (after loading).
    void remember_form();
    // Escape and 取消: asks first when something was typed and not saved.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* add_line(const QString& column, const QString& source_name, const QString& caption);
    void start_next_part();

    QString tag_;
    QTreeWidget* tree_ = nullptr;
    QHash<QString, QLineEdit*> lines_;   // by column
    QHash<QString, QLabel*> labels_;     // by column
    QComboBox* brand_ = nullptr;
    QComboBox* appliance_category_ = nullptr;
    QComboBox* unit_ = nullptr;
    QComboBox* class_ = nullptr;
    QCheckBox* stopped_ = nullptr;
    class QGridLayout* form_ = nullptr;
    int form_row_ = 0;
    FormSnapshot snapshot_;
};

void register_part_edit_window();
