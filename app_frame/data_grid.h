#pragma once
// The data grid of every list and document window.
//
// Row 0 is the header row: a real row of the grid that holds the column captions,
// so callers address captions as cells (0, column) and data rows from 1. The row
// itself is kept out of sight; the grid's own header shows its texts and stays in
// place while the data rows scroll, and a click on it is a click on row 0.
//
// Each cell holds text, a background and a text colour, and may be read-only;
// a cell the program never wrote is read-only. Columns have a width in pixels
// (0 hides the column, as the last `ID` column of every list), a column type
// 1..8 that the header sort uses (2 compares as numbers) and a kind: text, number
// with a fixed number of decimals, or check box. One column may be an amount
// column that the grid keeps equal to quantity times price of the same row.

#include "storage/event_turn.h"

#include <QColor>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <vector>

class QTimer;

enum class ColumnKind { Text, Number, Check };

// A row as a list shows it: the texts of its cells from column 0 on, and the
// background of the whole row (invalid: none).
struct GridRow {
    QStringList texts;
    QColor background;
};

class DataGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // --- cells
    QString cell_text(int row, int column) const;
    void set_cell_text(int row, int column, const QString& text);
    // A whole row's texts from column 0 on; one item per text, one change signal.
    void set_row_texts(int row, const QStringList& texts, const QColor& background = QColor());

    // The background the cell shows: its own colour, else the alternating colour
    // of its row when alternating colours are on, else an invalid colour.
    QColor cell_background(int row, int column) const;
    void set_cell_background(int row, int column, const QColor& colour);
    void set_row_background(int row, const QColor& colour);
    QColor cell_foreground(int row, int column) const;  // invalid when never set
    void set_cell_foreground(int row, int column, const QColor& colour);
    void set_range_foreground(int first_row, int first_column, int last_row, int last_column, const QColor& colour);

    bool is_read_only(int row, int column) const;
    void set_read_only(int first_row, int first_column, int last_row, int last_column, bool read_only = true);

    bool is_checked(int row, int column) const;
    void set_checked(int row, int column, bool checked);

    // Rows first .. first + rows.size() - 1 written as set_row_texts writes
    // them, the grid holding exactly that many rows from now on (rows before
    // `first` kept). The rows the grid shows are written at once, the others
    // in short steps between events, from the top; whatever reads or changes
    // a row not written yet (its cells, rows inserted, removed or moved, the
    // rows painted) has the writing finished first, so that it sees the
    // rows given. Rows still to be written from `first` on are replaced;
    // those before it are written first.
    void set_rows(int first, QList<GridRow> rows);
    // Whether rows given to set_rows are still to be written.
    bool filling() const { return !pending_.isEmpty(); }
    // Writes the rows still to be written, at once.
    void finish_filling();
    // Forgets the rows still to be written: those rows keep what they held
    // (a caller about to write every row anew).
    void cancel_filling();
    // The time a step between events writes rows for (below 0: the
    // program's own; 0: one row a step). For tests.
    static void set_fill_step_ms(qint64 ms);

    // --- columns
    // Sets the column count and forgets every column's type, kind and width.
    void reset_columns(int count);
    void set_column_width(int column, int width);
    int column_width(int column) const;
    void set_column_type(int column, int type);
    int column_type(int column) const;  // 1 unless set
    ColumnKind column_kind(int column) const;
    int column_decimals(int column) const;
    void set_text_column(int column);
    // Texts written to the column are shown with that many decimals; an empty text
    // stays empty. The column compares as numbers (type 2).
    void set_number_column(int column, int decimals);
    void set_check_column(int column);
    // The amount column follows quantity × price of its row whenever either is set.
    void set_amount_column(int amount, int quantity, int price);
    void clear_amount_column();
    int amount_column() const { return amount_column_; }

    // --- rows
    void set_header_height(int height);
    int header_height() const { return header_height_; }
    int append_row();  // index of the new row
    void set_alternating_colours(bool on);
    bool alternating_colours() const { return alternating_; }
    // The background of a data row under alternating colours: odd rows white,
    // even rows RGB(231,239,231).
    static QColor alternate_colour(int row);
    // Moves the cells of columns first_column..last_column so that row
    // first_row + i holds what row source_rows[i] held, colours and all. Rows that
    // showed the alternating colour keep it as their own colour.
    void permute_rows(int first_row, int first_column, int last_column, const QList<int>& source_rows);
    int last_row() const { return rowCount() - 1; }
    // A cell being typed into takes what was typed (a toolbar button that
    // saves takes no focus, so the cell's editor would not close by itself).
    void commit_edit();
    bool is_editing() const { return state() == QAbstractItemView::EditingState; }
    int last_column() const { return columnCount() - 1; }

signals:
    // The rows given to set_rows are all written.
    void filled();
    // A click on the header row 0 of a column.
    void header_clicked(int column);
    // A double click on a data cell (row 1 or below).
    void double_clicked(int row, int column);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    // The rows about to be shown are written first.
    void paintEvent(QPaintEvent* event) override;
    // Escape on a cell that takes typing leaves the cell alone and the window
    // open; elsewhere it goes on to the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class DataGridDelegate;
    struct ColumnFormat {
        int type = 1;
        ColumnKind kind = ColumnKind::Text;
        int decimals = 0;
    };
    QTableWidgetItem* cell(int row, int column);  // created when missing
    QTableWidgetItem* new_item(int column, const QString& text) const;
    QString formatted(int column, const QString& text) const;
    const ColumnFormat& format(int column) const
    {
        static const ColumnFormat plain;
        return column >= 0 && static_cast<size_t>(column) < formats_.size() ? formats_[static_cast<size_t>(column)]
                                                                             : plain;
    }
    ColumnFormat& format_to_set(int column);  // the column's own, made when missing
    void cell_edited(int row, int column);  // after the operator changed a cell
    void update_amount(int row);
    void rows_inserted(int first, int last);
    void mirror_header(int first_column, int last_column);
    void set_header_caption(int column, const QString& text);
    void hide_header_row();
    // Writes the rows still to be written up to `last_row` (all of them:
    // -1), or for `ms` at most (a step between events).
    void write_pending_rows(int last_row, qint64 ms = -1);
    // The pending write finished first when the row is still to be written.
    void written_up_to(int row) const;
    void write_row(int row, const GridRow& values);

    // The columns' formats by column (a row's every cell reads its own):
    // those never set are plain text.
    std::vector<ColumnFormat> formats_;
    int header_height_ = 22;
    bool alternating_ = false;
    int amount_column_ = -1;
    int quantity_column_ = -1;
    int price_column_ = -1;
    // Rows given to set_rows still to be written, the first of them row
    // pending_row_.
    QList<GridRow> pending_;
    qsizetype pending_done_ = 0;  // written of pending_
    int pending_row_ = 0;
    bool resizing_ = false;  // the grid's own change of its rows
    QTimer* fill_timer_ = nullptr;
    TurnTaker fill_turn_;  // a step of the writing takes a turn of its own
};

// Paints the alternating row colours under cells without a colour of their own
// and gives number cells an editor that takes numbers only.
class DataGridDelegate : public QStyledItemDelegate {
public:
    explicit DataGridDelegate(DataGrid* grid);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    DataGrid* grid_;
};

// A colour stored the Windows way: red in the low byte, then green, then blue.
QColor windows_colour(qint64 value);

// Every grid of a window takes what is being typed into it (before a save
// reads the grids).
void commit_grid_edits(QWidget* window);
