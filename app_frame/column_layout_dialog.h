#pragma once
// 调整: edits one column set of zdylm (captions, widths, order, which columns the
// current view shows) and, for the repair-order list, the names of its six
// layout templates. The opener sets g_column_layout_key (a table name or a klb
// ID), g_column_layout_kind_id (the set's KID) and, for the repair-order list,
// g_column_layout_template (the active template). Edits live in the grid until
// 确定 writes them all in one transaction.

#include <QDialog>

class DataGrid;
class QComboBox;
class QLabel;

class ColumnLayoutDialog : public QDialog {
    Q_OBJECT
public:
    explicit ColumnLayoutDialog(QWidget* parent = nullptr);

    // Created: turns a table name key into its klb ID, chooses plain or template
    // mode and fills the grid.
    void set_up_column_layout_dialog();
    // A template chosen in the combo: refills the grid for its view (unsaved
    // edits are dropped).
    void choose_layout_template();
    // Fills the grid with every column of the set; a failed query shows the
    // error box and keeps the rows.
    bool fill_column_layout_grid();

    void move_column_up();
    void move_column_down();
    // Shows or hides the current row's column in the view; the columns of ZT,
    // JJRK and rows without a field keep their visibility.
    void toggle_column_shown();
    void edit_column_caption();
    void edit_column_width();
    // 确定: writes the template names, captions, widths, view tokens and order in
    // one transaction, then closes. False (dialog stays open) on an empty
    // template name or a failed write.
    bool save_column_layout();

    bool template_mode() const { return template_mode_; }
    DataGrid* grid() const { return grid_; }
    QComboBox* template_combo() const { return combo_; }

private:
    void swap_with_row_above(int row);
    void edit_cell(int column);

    DataGrid* grid_ = nullptr;
    QComboBox* combo_ = nullptr;
    QLabel* combo_label_ = nullptr;
    QLabel* limit_label_ = nullptr;
    int template_index_ = 0;  // the combo item the grid was filled for
    bool template_mode_ = false;
};
