#pragma once
// 权限设置: who may log in (ygsj.CZY) and what each operator may do (ygsj.QX).
// The operators in a grid, every right of the system as one tree with a check
// box per node. Opened modally by module code 5111.

#include "app_frame/rights.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>

class BalloonTip;
class DataGrid;
class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

// The rights text of an operator: the built-in full text for operator "1",
// otherwise the stored QX (empty when there is none).
QString operator_rights_text(const QString& operator_id);
// The codes of the tree that the rights text grants, judged by check_right.
QSet<QString> granted_rights_codes(const QList<RightsTreeEntry>& tree, const QString& rights);
// The rights text of the tree: "#" code "=" 1 or 0 for every node in tree order,
// then a closing "#".
QString rights_text_from_ticked(const QList<RightsTreeEntry>& tree, const QSet<QString>& ticked);

class RightsWindow : public QDialog {
    Q_OBJECT
public:
    explicit RightsWindow(QWidget* parent = nullptr);

    // Operators, candidates and the whole tree; then the first operator's rights.
    void load_rights_editor();
    // Sets every box from that operator's rights.
    void load_operator_rights(const QString& operator_id);
    // Writes the tree as the rights of the operator of the current row. False
    // when nothing was written (system person, an operator deleted meanwhile,
    // a failed write), after its message.
    bool save_operator_rights();
    // The ticks differ from the rights last loaded or saved for the operator.
    bool ticks_changed() const;
    // The candidate chosen in the combo becomes an operator.
    void grant_login();
    // The operator of the current row may no longer log in (QX kept).
    void revoke_login();
    void copy_rights();
    void paste_rights();
    // 新增员工: the staff editor for a new person (right 5101), then reload.
    void add_staff();
    void toggle_selected_node();

    DataGrid* operators() const { return operators_; }
    QComboBox* candidates() const { return candidates_; }
    QTreeWidget* tree() const { return tree_; }
    // The tree item of a code; nullptr when the tree has none.
    QTreeWidgetItem* node(const QString& code) const;
    // The codes the save writes as granted: every ticked box; a group box
    // stands for its own code (ticked, or partly ticked with the group on).
    QSet<QString> ticked_codes() const;
    // The operator ID of the current row; empty on none.
    QString current_operator() const;
    QString copied_operator() const { return copied_; }

    // Escape and the close box ask first when ticks are not saved.
    void reject() override;

private:
    // Writes the ticks as the rights of that operator.
    bool save_rights_of(const QString& operator_id);
    // Gives (真) or takes (假) the person's login (CZY); refused when another
    // computer changed his row since the editor read it.
    bool set_login_flag(const QString& operator_id, const QString& flag);
    // Unsaved ticks of the operator shown: saved, dropped or kept (cancel) as
    // the user answers; true when the window may go on.
    bool settle_unsaved_ticks();
    // Another row was made current: asks about the ticks of the one before.
    void operator_row_changed(int row, int previous_row);
    void show_row_menu(const QPoint& pos);
    // A box changed (a click or setCheckState): a group box sets all of its
    // members; the groups above show what their members hold.
    void node_changed(QTreeWidgetItem* item);
    // Sets a group, and every member under it, on or off.
    void set_group(QTreeWidgetItem* group, bool on);
    // A group's box: ticked when the group and all its members are on, empty
    // when all are off, partly ticked otherwise.
    static Qt::CheckState group_state(const QTreeWidgetItem* group);
    bool syncing_ = false;

    DataGrid* operators_ = nullptr;
    QComboBox* candidates_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    BalloonTip* balloon_ = nullptr;
    QList<RightsTreeEntry> entries_;
    QSet<QString> loaded_ticks_;   // the ticks as loaded or last saved
    QString shown_operator_;       // whose rights the tree shows
    QHash<QString, qint64> stamps_;  // each person's change stamp (XGBJ) as read
    QList<QTreeWidgetItem*> items_;
    QString copied_;
};

// Registers RightsWindow with the window registry.
void register_rights_window();
