/*
 * Edits a zdylm column set in a read-only grid with one row per column, holding the caption, the
 * shown mark, the width and a hidden ID. The buttons swap rows, toggle the mark or prompt for new
 * text, and nothing reaches the database until save_column_layout. While the dialog is open, the
 * global g_column_layout_token holds the token of the view being edited, from the grid fill until
 * save. Save writes each row's caption, width, grid position as PX, and XS with that token moved
 * to the view's new token.
 */
#include "app_frame/column_layout_dialog.h"
#include "app_frame/stored_records.h"
#include "storage/text_rules.h"

#include "app_frame/column_definition.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/window_rights.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <QComboBox>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Grid columns. Grid row 0 holds the headers, so column rows start at 1 and edit_cell takes its
// prompt label from row 0.
enum Column { kOriginalName = 0, kCaption = 1, kShown = 2, kWidth = 3, kId = 4 };
const QString kShownMark = QStringLiteral("√");
const QString kTable = QStringLiteral("zdylm");

// Columns whose visibility the lists decide themselves.
bool keeps_visibility(const QString& field)
{
    return field.isEmpty() || field == QLatin1String("ZT") || field == QLatin1String("JJRK");
}

// Whether a column's XS holds the token of a view. An unnamed template's token
// ",," is no view: it would match the seam of two tokens (",A,,B,").
bool holds_view_token(const QString& xs, const QString& token)
{
    return token != view_token(QString()) && xs.contains(token);
}

// The view tokens of a column after the edit: the edited view's token moves to
// the new token when the column is shown, and goes when it is not.
QString edited_view_tokens(QString xs, bool shown, const QString& old_token, const QString& new_token)
{
    // For example, with old ",A," and new ",B,": XS ",1,A," becomes ",1,B," when shown and ",1,"
    // when hidden. XS ",1," without the token becomes ",1,,B," when shown, which is why
    // holds_view_token rejects ",,".
    if (!holds_view_token(xs, old_token))
        return shown ? xs + new_token : xs;
    return shown ? xs.replace(old_token, new_token) : xs.remove(old_token);
}

bool update_failed()
{
    // Shows the database error box and returns its result, which becomes the transaction body's
    // result.
    return show_db_error(kTable, QStringLiteral("数据更新出错啦！"));
}

QPushButton* add_button(const QString& caption, QLayout* layout, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    // The object name is the caption, so a button can be found by its caption.
    b->setObjectName(caption);
    layout->addWidget(b);
    return b;
}

} // namespace

ColumnLayoutDialog::ColumnLayoutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ColumnLayoutDialog"));
    setWindowTitle(QStringLiteral("调整"));

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("高级表格1"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click does the same as the 显示切换 button.
    connect(grid_, &DataGrid::double_clicked, this, &ColumnLayoutDialog::toggle_column_shown);

    combo_ = new QComboBox(this);
    combo_->setObjectName(QStringLiteral("组合框1"));
    combo_->setEditable(true);
    // NoInsert keeps typed text from adding an item, so the combo keeps the six template slots and
    // the typed name only replaces the current slot on save.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    connect(combo_, &QComboBox::activated, this, &ColumnLayoutDialog::choose_layout_template);
    combo_label_ = new QLabel(QStringLiteral("模板名称"), this);
    limit_label_ = new QLabel(QStringLiteral("模板最多为六个"), this);
    auto* template_row = new QHBoxLayout;
    template_row->addWidget(combo_label_);
    template_row->addWidget(combo_, 1);
    template_row->addWidget(limit_label_);

    auto* buttons = new QVBoxLayout;
    connect(add_button(QStringLiteral("向上"), buttons, this), &QPushButton::clicked, this,
            &ColumnLayoutDialog::move_column_up);
    connect(add_button(QStringLiteral("向下"), buttons, this), &QPushButton::clicked, this,
            &ColumnLayoutDialog::move_column_down);
    connect(add_button(QStringLiteral("显示切换"), buttons, this), &QPushButton::clicked, this,
            &ColumnLayoutDialog::toggle_column_shown);
    connect(add_button(QStringLiteral("修改名称"), buttons, this), &QPushButton::clicked, this,
            &ColumnLayoutDialog::edit_column_caption);
    connect(add_button(QStringLiteral("修改列宽"), buttons, this), &QPushButton::clicked, this,
            &ColumnLayoutDialog::edit_column_width);
    buttons->addStretch();
    connect(add_button(QStringLiteral("确定"), buttons, this), &QPushButton::clicked, this,
            &ColumnLayoutDialog::save_column_layout);
    connect(add_button(QStringLiteral("取消"), buttons, this), &QPushButton::clicked, this, &QDialog::reject);

    auto* body = new QHBoxLayout;
    body->addWidget(grid_, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(template_row);
    layout->addLayout(body);
    resize(460, 420);

    // Set-up runs in the constructor, so the opener must set the g_column_layout globals before
    // creating the dialog.
    set_up_column_layout_dialog();
}

void ColumnLayoutDialog::set_up_column_layout_dialog()
{
    combo_->hide();
    combo_label_->hide();
    limit_label_->hide();
    template_mode_ = false;

    // A key that reads as the number zero, such as a table name, is replaced by its klb ID, which
    // is empty when there is none.
    if (is_zero(text_to_number(g_column_layout_key)))
        g_column_layout_key = column_set_key(g_column_layout_key);

    // Template mode needs both the key and the KID to be the repair-order set "1".
    if (g_column_layout_key == QLatin1String(kRepairListSet)
        && g_column_layout_kind_id == QLatin1String(kRepairListSet)) {
        template_mode_ = true;
        combo_->clear();
        for (const LayoutTemplate& t : read_layout_templates())
            combo_->addItem(t.name);
        combo_->show();
        combo_label_->show();
        limit_label_->show();
        // Matching is by prefix, so a stored name "A" picks the first item starting with "A",
        // which may be "AB". When nothing matches, the first item is used.
        const int found = combo_->findText(g_column_layout_template, Qt::MatchStartsWith);
        combo_->setCurrentIndex(found >= 0 ? found : 0);
        // setCurrentIndex does not emit activated, so the fill is started by a direct call.
        choose_layout_template();
        return;
    }
    // In plain mode the view is the key itself, the same as list_view gives for tables other than
    // wxsj.
    g_column_layout_token = view_token(g_column_layout_key);
    fill_column_layout_grid();
}

void ColumnLayoutDialog::choose_layout_template()
{
    template_index_ = combo_->currentIndex();
    g_column_layout_token = view_token(combo_->currentText());
    fill_column_layout_grid();
}

bool ColumnLayoutDialog::fill_column_layout_grid()
{
    RecordSet rs;
    // Every column of the KID is loaded, hidden ones too, so that any of them can be switched on.
    if (!rs.open(QStringLiteral("select * from zdylm where LPZXS='*' and KID=? ORDER BY PX"),
                 {g_column_layout_kind_id})) {
        show_db_error(kTable, QStringLiteral("数据查询出错啦！"));
        return false;
    }
    set_up_grid(grid_, 22, 1, {120, 120, 60, 60, 0},
                {QStringLiteral("原显示名称"), QStringLiteral("修改显示名称"), QStringLiteral("显示"),
                 QStringLiteral("列宽"), QStringLiteral("ID")});
    while (rs.next()) {
        // A row gets the shown mark only when its XS holds the edited view's token.
        const int row = grid_->append_row();
        grid_->set_row_texts(row, {rs.text(QStringLiteral("YMC")), rs.text(QStringLiteral("SZMC")),
                                   holds_view_token(rs.text(QStringLiteral("XS")), g_column_layout_token)
                                       ? kShownMark
                                       : QString(),
                                   rs.text(QStringLiteral("LK")), rs.text(QStringLiteral("ID"))});
    }
    // The rows change through the buttons only.
    grid_->set_read_only(1, 0, grid_->last_row(), grid_->last_column());
    for (int row = 1; row <= grid_->last_row(); ++row)
        grid_->item(row, kShown)->setTextAlignment(Qt::AlignCenter);
    return true;
}

void ColumnLayoutDialog::swap_with_row_above(int row)
{
    // Both moves go through this swap: moving down swaps the next row with the current one.
    grid_->permute_rows(row - 1, 0, grid_->last_column(), {row, row - 1});
}

void ColumnLayoutDialog::move_column_up()
{
    const int row = grid_->currentRow();
    // Row 0 is the header row and -1 means no current row, so only rows 2 and below can move up.
    if (row <= 1) {
        show_message(QStringLiteral("无法移动了！"));
        return;
    }
    const int column = grid_->currentColumn();
    swap_with_row_above(row);
    // The cursor follows the moved row, so repeated clicks keep moving the same column.
    grid_->setCurrentCell(row - 1, column);
}

void ColumnLayoutDialog::move_column_down()
{
    const int row = grid_->currentRow();
    if (row < 1 || row >= grid_->last_row()) {
        show_message(QStringLiteral("无法移动了！"));
        return;
    }
    const int column = grid_->currentColumn();
    swap_with_row_above(row + 1);
    grid_->setCurrentCell(row + 1, column);
}

void ColumnLayoutDialog::toggle_column_shown()
{
    const int row = grid_->currentRow();
    if (row < 1)
        return;
    // LM is looked up in the database by the row's ID on every toggle.
    if (keeps_visibility(read_field_by_key(kTable, QStringLiteral("LM"), grid_->cell_text(row, kId))))
        return;
    grid_->set_cell_text(row, kShown, grid_->cell_text(row, kShown) == kShownMark ? QString() : kShownMark);
}

void ColumnLayoutDialog::edit_cell(int column)
{
    const int row = grid_->currentRow();
    if (row < 1)
        return;
    // The prompt is titled with the column header and prefilled with the cell. Cancelling leaves
    // the cell as it was, and a width that is not a number is saved as is and later read as 0.
    if (const auto text = ask_input(QStringLiteral("请输入新的内容："), grid_->cell_text(0, column), grid_->cell_text(row, column),
                                    false, this))
        grid_->set_cell_text(row, column, *text);
}

void ColumnLayoutDialog::edit_column_caption()
{
    edit_cell(kCaption);
}

void ColumnLayoutDialog::edit_column_width()
{
    edit_cell(kWidth);
}

bool ColumnLayoutDialog::save_column_layout()
{
    // The set is the shop's: its right, whoever opened the dialog.
    if (!window_rights_granted(QStringLiteral("ColumnLayoutDialog"), QString()))
        return false;
    // In plain mode this equals the token the grid was filled with, so only the shown marks move
    // tokens.
    QString new_token = view_token(g_column_layout_key);
    QString template_name;
    QStringList template_names;
    if (template_mode_) {
        // A name keeps no blanks: the names are read back without them, and the
        // columns must stay under the name that is read.
        template_name = remove_blanks(combo_->currentText());
        if (template_name.isEmpty()) {
            show_message(QStringLiteral("请输入模板名称！"));
            return false;
        }
        // The names are stored joined by ",": one inside a name would shift the rest.
        if (template_name.contains(QLatin1Char(','))) {
            show_message(QStringLiteral("模板名称不能包含“,”！"));
            return false;
        }
        // Every combo item is kept in its place, and only the slot the grid was filled for takes
        // the edited name.
        for (int i = 0; i < combo_->count(); ++i)
            template_names << (i == template_index_ ? template_name : combo_->itemText(i));
        new_token = view_token(template_name);
    }

    // Template names and columns go in together, so that a failure leaves the
    // names matching the tokens of the columns.
    const bool written = run_checked_transaction(kTable, QStringLiteral("数据更新出错啦！"), [&] {
        if (template_mode_
            && !g_database.execute(QStringLiteral("update zdylm set XS=? where YMC='ID' and KID=?"),
                                   {template_names.join(QLatin1Char(',')), QString::fromLatin1(kRepairListSet)}))
            return update_failed();
        // The view tokens as they stand now (after the template name update above),
        // read in one query: each row's update below writes its own XS only.
        QHash<QString, QString> current_xs;
        {
            RecordSet current;
            // One query for the whole KID, looked up by ID below.
            if (!current.open(QStringLiteral("select ID, XS from zdylm where KID=?"), {g_column_layout_kind_id}))
                return update_failed();
            while (current.next())
                current_xs.insert(current.text(0), current.text(1));
        }
        // PX is written as the grid row number, so the saved order is the displayed order counted
        // from 1.
        for (int row = 1; row <= grid_->last_row(); ++row) {
            const QString id = grid_->cell_text(row, kId);
            // An ID no longer in the table gives an empty XS, so a shown row ends with just the
            // new token.
            const QString tokens = edited_view_tokens(current_xs.value(id), grid_->cell_text(row, kShown) == kShownMark,
                                                      g_column_layout_token, new_token);
            if (!g_database.execute(QStringLiteral("update zdylm set SZMC=?,XS=?,LK=?,PX=? where ID=?"),
                                    {grid_->cell_text(row, kCaption), tokens, grid_->cell_text(row, kWidth), row, id}))
                return update_failed();
        }
        return true;
    });
    // On failure the grid and the combo keep their edits and the dialog stays open.
    if (!written)
        return false;

    if (template_mode_) {
        // The combo slot is renamed only after the write succeeded.
        combo_->setItemText(template_index_, template_name);
        combo_->setCurrentIndex(template_index_);
        // The active template follows its new name.
        if (view_token(active_layout_template()) == g_column_layout_token)
            write_ini(g_config_path, QStringLiteral("列调整模板"), QStringLiteral("维修模板"), template_name);
    }
    // From here on, the global names the view under its saved name.
    g_column_layout_token = new_token;
    accept();
    return true;
}
