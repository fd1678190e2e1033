#pragma once
// Combos whose items are table rows: each item shows a field of its row and
// carries the row's ID as its item data, so a window reads the chosen record's
// ID straight from the combo. Row IDs are 1 or more: item data 0 marks an added
// first item such as "--全部--".

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

class QComboBox;
class QTimer;

// The items of a combo of thousands of rows (every partner): a text and a
// record ID a row, kept in two lists rather than an item object each. It
// takes what a QComboBox asks of its model (adding, removing and changing
// items by role), so the combo's own functions work on it unchanged; its
// item data is the ID as a qint64, as fill_combo gives.
class ComboRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    // Adds rows at the end, in one step.
    void append(const QList<QString>& texts, const QList<qint64>& ids);
    // Room for rows to come, taken at once rather than a slice at a time.
    void reserve(qsizetype rows);

private:
    QList<QString> texts_;
    QList<QVariant> ids_;  // invalid: an item added without data
};

// Fills the combo with the field of every row of the table for the condition
// (normalised in place; a condition starting with "and" works as a where clause).
// With an ID to select, that row's item is selected; without one, the only item
// when there is exactly one; otherwise none. A failed query shows the database
// error box (the table, "数据查询失败！") and leaves the combo empty.
bool fill_combo(const QString& table, QComboBox* combo, const QString& field, QString& condition,
                std::optional<qint64> id_to_select = std::nullopt);
bool fill_combo(const QString& table, QComboBox* combo, const QString& field, const QString& condition = QString(),
                std::optional<qint64> id_to_select = std::nullopt);

// Fills the combo as fill_combo does (no ID to select), for a table of
// thousands of rows: the items go into a ComboRowsModel of the combo's own,
// read in slices of the table's IDs in ID order (the order a plain read of
// the table gives), the first slice at once and the rest between events, so
// that the combo is usable at once with what is read. The condition is a
// where clause without an order clause (one with an order, a grouping or a
// limit is read at once). With select_single_item, a combo that holds one
// item when the reading ends, and still shows none, shows it. A new filling,
// a clear() or finish_combo_filling ends the one under way; show_record_in_combo
// finishes it first. A failed query shows the database error box (the table,
// "数据查询失败！") and keeps what was read.
bool fill_combo_in_slices(const QString& table, QComboBox* combo, const QString& field, const QString& condition,
                          bool select_single_item);
// Reads at once what a combo filled in slices has still to read (nothing for
// any other combo). False when a query failed.
bool finish_combo_filling(QComboBox* combo);
// Whether the combo's filling in slices still has rows to read.
bool combo_filling(const QComboBox* combo);

// Fills the combo with the MC of the rows of kfsj (warehouses), kjkm (accounts)
// or sysinfo (part system classes) that the operator may use (rights 911, 912,
// 914 + ID) and that have no child codes (leaf accounts only), in ID order. A
// first item text, when given, goes on top with item data 0; it is selected only
// when it is the combo's only item and no ID to select was given. A failed query
// shows the database error box (the table, "数据查询出错啦！").
bool fill_rights_filtered_combo(const QString& table, QComboBox* combo, const QString& condition = QString(),
                                const QString& first_item = QString(),
                                std::optional<qint64> id_to_select = std::nullopt);

// Selects the item of the record (typically one just picked in the record
// picker), adding the record's MC when the combo lacks it; selects nothing when
// the table has no such record.
bool show_record_in_combo(const QString& table, QComboBox* combo, const QString& id);

// The record ID (item data) of the chosen item as text; "-1" when no item is
// chosen or the item carries no record.
QString chosen_record_id(const QComboBox* combo);

// Escape pressed in a combo whose list is not open (an empty list never opens)
// closes nothing: the operator meant the list, not the window. Installed once
// for the whole program.
void keep_escape_in_combos();
