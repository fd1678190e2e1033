#pragma once
// The parts every document window shows the same way: the 审核 stamp, the
// cover over the form while a save runs and the navigation toolbar's new /
// previous / next / close buttons.

#include "app_frame/module_registry.h"

#include <QString>

#include <functional>

class BalloonTip;
class DocumentCommands;
class QLabel;
class QPoint;
class QWidget;
struct DocumentPlace;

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

// "此信息不能为空,请输入！" beside an empty field the save needs: the balloon at
// `at` (global), its text kept in last_balloon, the focus in the field.
void show_empty_field_balloon(BalloonTip* balloon, QString& last_balloon, QWidget* field, const QPoint& at);

// The navigation toolbar by index: 1 a new document through the commands, 3
// previous and 4 next from the window's place (before the first document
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
