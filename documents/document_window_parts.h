#pragma once
// The parts every document window shows the same way: the 审核 stamp, the
// cover over the form while a save runs and the navigation toolbar's new /
// previous / next / close buttons, and the named controls their forms are
// built of.

#include "app_frame/module_registry.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <utility>

class BalloonTip;
class DocumentCommands;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPoint;
class QPushButton;
class QToolBar;
class QWidget;
struct DocumentPlace;

// A toolbar of text buttons with that object name.
QToolBar* make_document_toolbar(QWidget* window, const QString& name);
// The first buttons of the navigation toolbar: 1 新建 (输入新单据) with its
// menu, a separator, 3 上一张 and 4 下一张.
void add_navigation_buttons(QToolBar* bar, QMenu* new_menu, const std::function<void(int)>& clicked);
// The buttons of the print/save toolbar: 0 打印 (打印单据), a separator, 2 保存
// (保存单据) and 3 审核 with its hint, each with its menu. The audit button's
// click goes to audit_clicked when given (none: a click opens its menu).
void add_print_save_buttons(QToolBar* bar, QMenu* print_menu, QMenu* save_menu, QMenu* audit_menu,
                            const QString& audit_hint, const std::function<void(int)>& clicked);
void add_print_save_buttons(QToolBar* bar, QMenu* print_menu, QMenu* save_menu, QMenu* audit_menu,
                            const QString& audit_hint, const std::function<void(int)>& clicked,
                            const std::function<void(int)>& audit_clicked);
// The row under the grid: the print/save toolbar, then at the right the
// caption 打印样式, the template combo and the audit box.
QHBoxLayout* make_print_row(QToolBar* bar, QLabel* caption, QComboBox* template_combo, QCheckBox* audit_box);

// The named boxes of a document's header: a combo of at least that width, a
// line edit, the date box 日期框 (yyyy-MM-dd, calendar pop-up) and the "…"
// button that opens a picker.
QComboBox* make_document_combo(QWidget* window, const QString& name, int min_width, bool editable = false);
QLineEdit* make_document_line_edit(QWidget* window, const QString& name);
QDateEdit* make_document_date_box(QWidget* window);
QPushButton* make_picker_button(QWidget* window, const QString& name);
// A caption named "标签_" + its trimmed text.
QLabel* make_caption_label(const QString& text, QWidget* parent);
// No item chosen in the combos, and no record kept in their "tag".
void clear_choices(std::initializer_list<QComboBox*> combos);

// The stamp beside the header, empty until a document is shown.
QLabel* make_audit_stamp(QWidget* window, const QString& name);
// The stamp beside the header: "审核" in a red ring on an audited document,
// blank otherwise.
void show_audit_stamp(QLabel* stamp, bool audited);

// The cover (透明标签_关闭) of a document window: a named label, hidden until a
// save raises it over the whole window.
QLabel* make_document_cover(QWidget* window);
// Raises the cover over its whole window.
void cover_document_window(QWidget* cover);

// The start of a save: the focus goes to the audit box (an open cell editor
// hands its text to the grid), the cover goes over the window and is painted
// before the save runs, and the last balloon text is forgotten.
void begin_document_save(QWidget* audit_box, QWidget* cover, QString& last_balloon);

// "此信息不能为空,请输入！" beside an empty field the save needs, after the
// field's caption ("业务员：此信息不能为空,请输入！"; the message alone for a box
// without a caption): the balloon at `at` (global), its text kept in
// last_balloon, the focus in the field.
void show_empty_field_balloon(BalloonTip* balloon, QString& last_balloon, QWidget* field, const QPoint& at);

// The box of the field a save found empty, from the window's pairs of field
// and box; nullptr for a field without one.
template <typename Field>
QWidget* box_of_field(Field field, std::initializer_list<std::pair<Field, QWidget*>> boxes)
{
    for (const auto& [f, box] : boxes)
        if (f == field)
            return box;
    return nullptr;
}

// The navigation toolbar by index: 1 a new document through the commands, 3
// previous and 4 next from the window's place (past the first or last document
// "无记录了！"; `load` gets the neighbour's ID), 23 closes the window.
void run_document_navigation(int index, DocumentCommands& commands, const DocumentPlace& place, QWidget* window,
                             const std::function<void(const QString&)>& load);

// Registers a document window under its name: the window is built with the
// request's tag and dropped again when its set-up refused (no right, no kind),
// so that nothing is shown.
template <typename Window>
void register_document_window(const QString& name)
{
    register_window(name, [](const WindowRequest& request) -> QWidget* {
        auto* window = new Window(request.tag);
        if (window->refused()) {
            delete window;
            return nullptr;
        }
        return window;
    });
}
