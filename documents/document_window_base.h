#pragma once
// What every document window (goods document, receipt/payment, income/expense
// and transfer voucher, batch settlement) holds the same way: its tag and
// state, the place among its kind, the commands of its menus, the boxes of the
// header every document has (number, date, handler, method, account, remark),
// the lines grid, the print template combo, the audit box and stamp, the cover
// and the balloon. Each window builds these in its own order and layout; the
// base keeps them, answers for them and keeps the cover over the whole window.

#include "documents/document_commands.h"
#include "documents/document_position.h"

#include <QDialog>

#include <functional>

class BalloonTip;
class DataGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;
class QVBoxLayout;

class DocumentWindowBase : public QDialog {
    Q_OBJECT
public:
    DocumentCommands& commands() { return commands_; }
    QString tag() const { return tag_; }
    // The shown document's ID, empty while it is new.
    QString document_id() const { return id_; }
    QString state() const { return state_; }
    // True when the set-up refused the kind (right, incomplete kind) and closed.
    bool refused() const { return refused_; }
    QString last_balloon() const { return last_balloon_; }

    DataGrid* grid() const { return grid_; }
    QLineEdit* number_box() const { return number_; }
    QDateEdit* date_box() const { return date_; }
    QComboBox* handler_combo() const { return handler_; }
    QComboBox* method_combo() const { return method_; }
    QComboBox* account_combo() const { return account_; }
    QComboBox* template_combo() const { return template_; }
    QLineEdit* remark_box() const { return remark_; }
    QCheckBox* audit_box() const { return audit_box_; }
    QLabel* stamp() const { return stamp_; }
    QLabel* cover() const { return cover_; }
    QAction* habit_action() const { return habit_; }
    // Changed by the operator since the document was shown or saved.
    bool modified() const { return modified_; }

protected:
    DocumentWindowBase(const QString& tag, QWidget* parent);

    // Wires the commands to this window: its number box, tag, template combo,
    // cover and habit item, with the kind, the document ID, the sys.ini
    // section and the window's save, reset and new button.
    void configure_commands(std::function<QString()> kind_id, std::function<QString()> document_id,
                            const QString& ini_section, std::function<bool()> save,
                            std::function<void()> reset_for_new, std::function<void()> press_new_button);
    // The print/save toolbar's common buttons: 0 print preview, 2 save (the
    // window is done and accepted when saved without the habit).
    void run_print_save_button(int index);
    // A key on a line of the grid: Delete blanks the row; another key (or
    // Delete as well, when delete_adds_row) on the last row of an unaudited
    // document adds a row, handed to row_added. False on the header row.
    bool handle_line_key(int key, bool delete_adds_row, const std::function<void(int)>& row_added);
    // Puts the grid, taking the room left, and the bottom row under the
    // window's column, then lays the cover (hidden) over the window.
    void finish_document_layout(QVBoxLayout* column, QLayout* bottom);
    // A new document: its ID (and the global mirroring it) empty, the next
    // number of the kind, placed at the end of its kind.
    void show_blank_document(const QString& kind, QString& global_id);
    // The document stored by a save: ID (and its global), state, its place,
    // tag "修改".
    void show_saved_document(const QString& id, const QString& state, QString& global_id);
    // Places the window on the shown document of its kind (the steps start
    // from its ID).
    void place_at(const QString& kind, const QString& id);
    // The set-up's last step: the stored document global_id when `stored`
    // (a document that loads places the window on itself; one that does not
    // leaves the window at the end of the kind), else a new one. True when a
    // stored document was asked for.
    bool show_stored_or_blank(const QString& kind, bool stored, QString& global_id,
                              const std::function<bool(const QString&)>& load);

    // The operator changed the form (nothing while the window fills it).
    void mark_modified()
    {
        if (!filling_)
            modified_ = true;
    }
    // Every edit the operator makes marks the form changed: typing in a box,
    // a choice in a combo, a date, a tick, an edited cell of the grid. Run once
    // the window's controls are built; pickers and row commands that change
    // the form mark it themselves.
    void watch_operator_edits();
    // Whether closing has changes to offer for saving (the base: any change).
    virtual bool has_unsaved_changes() const { return modified_; }
    // False while the window may not close at all (a command still runs).
    virtual bool may_close() const { return true; }
    // Closing by any road (关闭, Escape, the window frame), or leaving the
    // document for another kind: a changed form asks "内容已改变，是否保存？";
    // Yes saves (a failed save keeps the form), No drops the changes, Cancel
    // keeps the form. True when the form may be left.
    bool settle_unsaved_changes();
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    // Enables or disables header_boxes_, the boxes an audited document locks.
    void set_header_enabled(bool enabled);
    // "此信息不能为空,请输入！" beside the box a save found empty, `down` pixels
    // below its top (its height when negative); nothing without a box.
    void show_box_balloon(QWidget* box, int down);

    // What the header boxes every document has say, for a document record.
    struct HeaderValues {
        QString number;  // trimmed
        QString date;    // yyyy-MM-dd
        QString handler_id;
        QString account_id;
        QString remark;
    };
    HeaderValues header_values() const;
    // Fills the fields every document record has (id, kind, number, date,
    // handler, account, remark, state) from the window.
    template <typename Document>
    void read_header(Document& doc, const QString& kind) const
    {
        const HeaderValues h = header_values();
        doc.id = id_;
        doc.kind_id = kind;
        doc.number = h.number;
        doc.date = h.date;
        doc.handler_id = h.handler_id;
        doc.account_id = h.account_id;
        doc.remark = h.remark;
        doc.state = state_;
    }
    // Shows a stored document's ID (into global_id too), number and date.
    template <typename Document>
    void show_stored_header(const Document& doc, QString& global_id)
    {
        show_number_and_date(doc.id, doc.number, doc.date, global_id);
    }
    void show_number_and_date(const QString& id, const QString& number, const QString& date, QString& global_id);

    // The cover follows the window's size.
    void resizeEvent(QResizeEvent* event) override;

    QString tag_;
    QString id_;  // the shown document's ID; the batch settlement keeps it in its global
    QString state_;
    bool refused_ = false;
    bool filling_ = false;
    bool modified_ = false;
    DocumentPlace place_;
    DocumentCommands commands_;
    QString last_balloon_;

    // The controls, made by each window's build.
    DataGrid* grid_ = nullptr;
    QLineEdit *number_ = nullptr, *remark_ = nullptr;
    QDateEdit* date_ = nullptr;
    QComboBox *handler_ = nullptr, *method_ = nullptr, *account_ = nullptr, *template_ = nullptr;
    QCheckBox* audit_box_ = nullptr;
    QLabel *stamp_ = nullptr, *cover_ = nullptr;
    QAction* habit_ = nullptr;
    BalloonTip* balloon_ = nullptr;
    QList<QWidget*> header_boxes_;

private:
    std::function<bool()> save_;  // the window's save, for the question on closing
};
