#pragma once
// The print template designer (打印模板设置): edits one dylb template as a
// TemplateTable and stores it back into dylb.BZ and its working copy in RePort;
// copies a template under a new name, renames, deletes and imports templates.
// Opened modally by a document window's "样式设计" command for the template in
// g_print_template_id (open_print_template_designer does the opener's checks).
// Registered as "PrintTemplateWindow".

#include "documents/template_table.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QMenu;
class QStatusBar;
class QTableWidget;
class QToolBar;

// Designer state of the open template (g_print_template_id is in session.h,
// g_template_content_row in print_engine.h).
extern QString g_template_file_name;  // WJM; empty = no template open
extern QString g_template_kind_id;    // KID
extern QString g_template_class;      // LBBM
extern QString g_template_detail_kind;  // FKID
extern QByteArray g_template_bytes;   // BZ as last read
extern QString g_template_new_name;   // the name typed for save-as and rename
extern int g_template_modified;       // 1 = changed since opened or saved

class PrintTemplateWindow : public QDialog {
    Q_OBJECT
public:
    explicit PrintTemplateWindow(QWidget* parent = nullptr);

    // Window set-up (also after a rename): no template, the font faces, the
    // template of g_print_template_id, the template list of its class.
    void set_up_window();
    // Loads the dylb row into the working table through its working copy.
    bool open_print_template(const QString& id);
    // Opens the list's current entry (asks nothing about unsaved changes).
    void select_template_in_list();
    // Empties the table to one cell and locks (or unlocks) the editing controls;
    // locked, no template is open any more (nothing to save, nothing modified).
    void reset_template_designer(bool locked);
    // Row kind, field, style and size of the current cell.
    void show_cell_state();
    // The save protocol: question, working copy, HLX and BZ in one transaction.
    bool save_print_template();
    // Menu 保存 and toolbar button 2: saves and shows "保存成功！".
    void save_command();
    void save_as();
    void rename_template();
    void delete_template();
    void import_template();
    void print_setup();
    void print_preview();
    // Close requested: true when the window may close (asks when modified).
    bool confirm_close();

    // --- cell editing
    // Selects a range of the working table (rows and columns from 1); the
    // current cell is its first cell.
    void set_selection(int row, int column, int rows = 1, int columns = 1);
    void choose_free_field(int index);     // 单元格组合框
    void choose_content_field(int index);  // 内容行组合框
    void choose_system_field(int index);   // 字段组合框1
    void choose_row_kind(int index);       // 行类型组合框: 0 自由行, 1 内容行
    void choose_font_size(int index);      // 字号组合框
    void choose_zoom(int index);           // 缩放组合框
    // Toolbar 工具条1 / 工具条2 buttons by index.
    void format_button(int index);
    void table_button(int index);
    void set_row_height();
    void set_column_width();
    void add_rows();
    void add_columns();
    void delete_rows();
    void delete_columns();
    void insert_picture();
    // Delete key in the table.
    void clear_selection_texts();
    // Typing into a cell.
    void type_text(const QString& text);

    TemplateTable& table() { return table_; }
    // Shows the working table again after it was changed directly.
    void refresh_grid();
    QTableWidget* grid() const { return grid_; }
    QString status_text(int part) const;
    QAction* action(const QString& name) const;
    QComboBox* combo(const QString& name) const;

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Selection {
        int row = 1, column = 1, rows = 1, columns = 1;
    };
    Selection selection() const;
    void fill_field_boxes();
    void set_locked(bool locked);
    void set_status(int part, const QString& text);
    void apply_colour(bool background);
    // Row insertions and deletions keep the content-row mark on its row.
    void insert_rows(int before, int count);
    bool delete_selected_rows(const QString& refusal, const QString& title);
    bool delete_selected_columns(const QString& refusal, const QString& title);
    // Asks for a positive whole number and applies it to the selection.
    void with_count(const QString& prompt, const QString& title,
                    const std::function<void(int, const Selection&)>& apply);
    // Marks the template modified and shows the table again.
    void table_changed();
    void insert_field(QComboBox* box, int index);
    // Saves the working table to RePort\file name and reads the bytes back;
    // "文件保存失败！" and nothing on failure.
    std::optional<QByteArray> save_working_copy(const QString& file_name);

    TemplateTable table_;
    QTableWidget* grid_ = nullptr;
    QComboBox* list_ = nullptr;
    QComboBox* faces_ = nullptr;
    QComboBox* sizes_ = nullptr;
    QComboBox* zoom_ = nullptr;
    QComboBox* row_kind_ = nullptr;
    QComboBox* free_fields_ = nullptr;
    QComboBox* content_fields_ = nullptr;
    QComboBox* system_fields_ = nullptr;
    QComboBox* rows_per_page_ = nullptr;
    QToolBar* format_bar_ = nullptr;
    QToolBar* table_bar_ = nullptr;
    QToolBar* field_bar_ = nullptr;
    QStatusBar* status_ = nullptr;
    QString status_parts_[2];
    QMenu* edit_menu_ = nullptr;
    int zoom_percent_ = 100;
    bool filling_ = false;  // the grid is being refilled: its changes are not typing
};

// Index of the 字号组合框 entry whose text is the font size: entries compared
// from index 1 upward; a size found nowhere gives 0.
int font_size_index(int size);

// The "样式设计" command of a document window: checks the right (the window's
// "913" + kind ID + "07", "913108" for the repair order and batch dispatch
// windows; refusal "您无权操作此模块！"), refuses an unchosen template (empty or
// 0 id) with "选择报表名称！" unless check_choice is false, sets
// g_print_template_id and opens the designer modally. False when refused.
bool open_print_template_designer(const QString& right_code, const QString& template_id, bool check_choice = true);

// Registers PrintTemplateWindow with the window registry.
void register_print_template_window();
