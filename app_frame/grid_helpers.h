#pragma once
// Helpers of every window with a data grid: fixed layouts, the header sort and the
// captions of edit forms. Lists laid out from column definitions: paged_list.h.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class DataGrid;
class QWidget;

// Lays out a grid with fixed titles and widths. Row count counts the header row.
// Column types (1..8) are given to the first columns; fit last column narrows the
// last column by the room of a vertical scroll bar (17 pixels) when the rows do
// not fit the grid's height; alternate colours colour the data rows white and
// RGB(231,239,231) in turn, rows added later too.
void set_up_grid(DataGrid* grid, int header_height, int row_count, const QList<int>& widths,
                 const QStringList& titles, const QList<int>& column_types = {}, bool fit_last_column = false,
                 bool alternate_colours = false);

// Finishes the edit the operator left pending in a window before a command
// reads its form: a grid's open cell editor is written into its cell and
// closed, and the focused box runs what leaving it runs (its editingFinished),
// as if the focus had moved on. Toolbar and menu commands call it first.
void finish_pending_edit(QWidget* window);

// Sorts rows first_row..last_row by the texts of one column (type 2 as numbers,
// other types 1..7 as text in GBK byte order), moving the cells of columns
// first_column..last_column with their colours, and marks the sort column's
// header with "△" (ascending) or "▽". Result: 0 sorted; 1 type outside 1..7;
// 2, 3 first or last row outside the grid; 4, 5 first or last column outside the
// grid; -1 first after last. Nothing changes unless the result is 0.
int sort_grid_rows(DataGrid* grid, int column, int column_type = 1, bool case_sensitive = false,
                   bool ascending = true, int first_row = 0, std::optional<int> last_row = std::nullopt,
                   int first_column = 0, std::optional<int> last_column = std::nullopt);

// The order sort_grid_rows puts texts in: the positions of the texts, each
// taken where find_sorted_position puts it among those before it, reversed when
// descending.
std::vector<int> sorted_order(const QStringList& texts, bool as_text, bool case_sensitive, bool ascending);
// sorted_order for texts given as places in a list of texts: the i-th text is
// distinct[text_of[i]] (a text may stand in the list more than once).
std::vector<int> sorted_order_of_texts(const QStringList& distinct, const std::vector<int>& text_of, bool as_text,
                                       bool case_sensitive, bool ascending);
// Marks the sort column's header with "△" (ascending) or "▽", taking the mark
// off the column that had it.
void mark_sorted_column(DataGrid* grid, int column, bool ascending);

// Empties the texts of a row's cells from column 1 to the last (the row-number
// column 0 keeps its text).
void clear_grid_row(DataGrid* grid, int row);

// Widens a column so that none of its texts is cut short; never narrows it. A
// negative column does nothing.
void widen_column_to_texts(DataGrid* grid, int column);

// The 1-based position at which a key goes into ascending sorted keys (binary
// insertion; a key equal to one met on the way goes right after it).
int find_sorted_position(const QStringList& sorted_keys, const QString& key, bool compare_as_text,
                         bool case_sensitive);

// Gives the labels of an edit form the captions the operator chose: for each row
// of the kind's column set with a YMC, the first label of the window whose name
// begins with "标签" + YMC + "_" takes the row's SZMC.
void apply_label_captions(const QString& kind_key, QWidget* window);
