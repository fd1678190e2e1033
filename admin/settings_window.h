#pragma once
// 系统设置: the shop's own data, the shop-wide switches, the work-order states
// and the order of the document kinds, on eight pages chosen from a navigation
// list. Opened modally by module code 1121; g_settings_start_tab picks the
// first page shown (5 from the exit dialog's link: 其它设置).

#include <QDialog>
#include <QString>

class DataGrid;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit SettingsWindow(QWidget* parent = nullptr);
    ~SettingsWindow() override;

    // Window created: controls from g_settings, the kind, state and option lists,
    // then the navigation.
    void load_settings();
    void build_settings_navigation();
    // The navigation row changed: caption strip and page.
    void show_settings_page();
    // 确定: everything in one transaction, "保存完毕" and close; on failure the
    // window stays open. Returns true when saved.
    bool save_settings();
    void move_kind_up();
    void move_kind_down();
    void new_document_kind();
    void edit_document_kind();
    void choose_backup_folder();

    DataGrid* navigation() const { return navigation_; }
    QStackedWidget* pages() const { return pages_; }
    DataGrid* kind_list() const { return kinds_; }
    DataGrid* state_list() const { return states_; }
    DataGrid* option_list() const { return options_; }
    QLabel* caption() const { return caption_text_; }
    // The colour shown by the picker of a state row (0x00BBGGRR).
    qint64 state_colour(int row) const;
    void set_state_colour(int row, qint64 colour);
    // The drop-down of column 转换时间 of a state row.
    QComboBox* state_switch_date(int row) const;
    // The edit box of a text row of page 详细设置; nullptr for a switch row.
    QLineEdit* option_text(int row) const;

private:
    QWidget* build_company_page();
    QWidget* build_basic_page();
    QWidget* build_repair_page();
    QWidget* build_state_page();
    QWidget* build_other_page();
    QWidget* build_terms_page();
    QWidget* build_kind_page();
    QWidget* build_option_page();
    QLineEdit* add_line(class QFormLayout* form, const QString& caption, int position);
    QCheckBox* add_check(const QString& caption, int position, QWidget* parent);
    void load_kinds();
    void load_states();
    void load_options();
    void move_kind(int step);
    void pick_state_colour(int row);
    void lenient_toggled(bool on);

    DataGrid* navigation_ = nullptr;
    QLabel* caption_icon_ = nullptr;
    QLabel* caption_text_ = nullptr;
    QStackedWidget* pages_ = nullptr;

    QLineEdit* lines_[27] = {};      // by position 1..26 (edit boxes only)
    QCheckBox* checks_[27] = {};     // by position
    QPlainTextEdit* terms_ = nullptr;
    QRadioButton* strict_ = nullptr;
    QRadioButton* lenient_ = nullptr;
    QButtonGroup* pay_period_ = nullptr;
    QRadioButton* pay_by_intake_ = nullptr;
    QRadioButton* pay_by_completion_ = nullptr;
    QRadioButton* pay_by_send_back_ = nullptr;
    QComboBox* font_size_ = nullptr;
    QComboBox* line_type_ = nullptr;
    QComboBox* cut_off_day_ = nullptr;

    DataGrid* kinds_ = nullptr;
    DataGrid* states_ = nullptr;
    DataGrid* options_ = nullptr;
};

// Registers SettingsWindow with the window registry.
void register_settings_window();
