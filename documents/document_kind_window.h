#pragma once
// The document kind editor (单据类型设置): edits one klb row, its name, prefix,
// numbering pattern and settings text. Opened modally by the settings window's
// kind list with the tag "新增" (g_document_kind_edit_id empty) or "修改"
// (g_document_kind_edit_id = the kind's ID). Registered as "DocumentKindWindow".

#include <QDialog>
#include <QString>

class DataGrid;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

class DocumentKindWindow : public QDialog {
    Q_OBJECT
public:
    explicit DocumentKindWindow(const QString& tag, QWidget* parent = nullptr);

    // Window created: fills the lists, disables the fixed settings and, in mode
    // "修改", shows the kind's row.
    void load_document_kind_form();
    // 确定: checks the name and prefix, writes the row in one transaction, shows
    // "保存成功", refreshes the settings window's kind list row and closes. On
    // any failure the window stays open; returns false.
    bool save_document_kind();
    // Preview box = the pattern of the three numbering lists expanded with the
    // prefix and serial 1.
    void refresh_number_preview();
    // 编号计数器复位: after the question, NO of the kind becomes 0 at once.
    void reset_number_counter();
    // 将规则应用到所有单据: asks, then changes nothing.
    void apply_numbering_to_all_kinds();
    // 明细表格显示列设置 ("@") / 单价显示方式设置 ("$"): the column layout dialog
    // of the kind, opened through the window registry.
    void open_column_layout(const QString& set_marker);

    const QString& mode() const { return tag_; }
    QMenu* advanced_menu() const { return advanced_menu_; }

private:
    QString tag_;
    QLineEdit* prefix_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* direction_ = nullptr;
    QComboBox* date_part_ = nullptr;
    QComboBox* separator_ = nullptr;
    QComboBox* counter_ = nullptr;
    QRadioButton* period_single_ = nullptr;
    QRadioButton* period_year_ = nullptr;
    QRadioButton* period_month_ = nullptr;
    QRadioButton* period_day_ = nullptr;
    QLineEdit* preview_ = nullptr;
    QCheckBox* counts_quantity_ = nullptr;
    QCheckBox* counts_cost_ = nullptr;
    QCheckBox* posts_account_ = nullptr;
    QCheckBox* empty_warehouse_ = nullptr;
    QRadioButton* new_part_ = nullptr;
    QRadioButton* old_part_ = nullptr;
    QComboBox* category_ = nullptr;
    QComboBox* counterparty_ = nullptr;
    QComboBox* stock_table_ = nullptr;
    QComboBox* linked_table_ = nullptr;
    QCheckBox* number_locked_ = nullptr;
    QCheckBox* enabled_ = nullptr;
    QCheckBox* audit_on_save_ = nullptr;
    QPushButton* advanced_ = nullptr;
    QMenu* advanced_menu_ = nullptr;
};

// The settings window hands its kind list here while it is open (nullptr when
// it closes); after a save the editor refreshes that list's current row.
void set_document_kind_list(DataGrid* grid);
// Re-reads the klb row whose ID stands in the last column of the grid's current
// row and shows DM, MC, FX and the example number in columns 1 to 4. False after
// a failed read (the error box has been shown).
bool refresh_document_kind_list_row(DataGrid* grid);

// Registers DocumentKindWindow with the window registry.
void register_document_kind_window();
