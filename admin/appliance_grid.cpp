/*
 * Writes one record into a list row and fills the code and combo controls of the appliance
 * editors. Database reads go through RecordSet on g_database, and name lookups for brands and
 * categories are built only when needed. make_save_buttons wires the editors' save, save-and-new
 * and cancel buttons.
 */
#include "admin/appliance_grid.h"

#include "admin/appliance_records.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "storage/database.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

void put_record_into_grid_row(const QString& table, DataGrid* grid, const QStringList& fields, const QString& id,
                              const QString& mode)
{
    // The wait cursor is held for the whole function and released on every return.
    const WaitCursor wait;
    RecordSet rs;
    // A missing table gets the same error box as a failed query, and the grid is left as it was.
    if (!g_database.table_exists(table)
        || !rs.open(QStringLiteral("select * from ") + table + QStringLiteral(" where ID=?"), {id})) {
        show_db_error(table, QStringLiteral("数据查询出错啦！"));
        return;
    }
    // When no record has this ID, the row is left unchanged and no message is shown.
    if (!rs.next())
        return;
    if (mode == kModeNew) {
        // Row 0 is the header, so a new record becomes the first data row and the current row, and
        // is written there below.
        grid->insertRow(1);
        grid->setCurrentCell(1, 1);
    }
    const int row = grid->currentRow();
    // When the current row is -1 or is the header row, there is no data row to write.
    if (row < 1)
        return;
    // Each lookup table is loaded only the first time its field occurs. Brand and category lists,
    // which have neither PPID nor LBID, load none.
    std::optional<NameLookup> brands, categories;
    QStringList texts;
    // The texts follow the order of fields. For a model, fields ID, BH, MC, SPYM, BZ, PPID, LBID,
    // ID give 8 cells, and the last ID fills the hidden column that current_id reads.
    for (const QString& field : fields) {
        const QString value = rs.text(field);
        if (field == QLatin1String("PPID")) {
            if (!brands)
                brands.emplace(QStringLiteral("dqpp"));
            texts << brands->name(value);
        } else if (field == QLatin1String("LBID")) {
            if (!categories)
                categories.emplace(QStringLiteral("dqlb"));
            texts << categories->name(value);
        } else if (field == QLatin1String("SH")) {
            texts << (value == QLatin1String("1") ? QStringLiteral("√") : QString());
        } else {
            texts << value;
        }
    }
    grid->set_row_texts(row, texts);
}

void select_record_by_code(const QString& table, QComboBox* combo, const QString& code)
{
    // The selection is cleared first, so an unknown code or a code held by several rows leaves
    // nothing selected.
    combo->setCurrentIndex(-1);
    RecordSet rs;
    if (g_database.table_exists(table)
        && rs.open(QStringLiteral("select ID from ") + table + QStringLiteral(" where BH=?"), {code})
        && rs.rewind_and_count() == 1 && rs.next())
        combo->setCurrentIndex(combo->findData(id_value(rs.text(0))));
}

void show_record_with_code(const QString& table, QComboBox* combo, QLineEdit* code_box, const QString& id)
{
    // The code box is read by ID from the table, independent of what the combo shows.
    show_record_in_combo(table, combo, id);
    code_box->setText(read_field_by_key(table, QStringLiteral("BH"), id));
}

void show_code_of_choice(const QString& table, QComboBox* combo, QLineEdit* code_box)
{
    code_box->setText(read_field_by_key(table, QStringLiteral("BH"), chosen_record_id(combo)));
}

QList<QPushButton*> make_save_buttons(QDialog* editor, const std::function<bool()>& save_and_close,
                                      const std::function<bool()>& save_and_new)
{
    // The button index follows this order: 0 is save, 1 is save-and-new, and 2 is cancel.
    const QStringList captions = {QStringLiteral("保存"), QStringLiteral("保存新增"), QStringLiteral("取消")};
    QList<QPushButton*> buttons;
    for (const QString& caption : captions) {
        auto* b = new QPushButton(caption, editor);
        b->setObjectName(QStringLiteral("按钮_") + caption);
        // With autoDefault off, Enter in a field never presses a save button.
        b->setAutoDefault(false);
        buttons << b;
    }
    // The handlers' bool results are dropped here, since a click has no use for them.
    QObject::connect(buttons[0], &QPushButton::clicked, editor, [save_and_close] { save_and_close(); });
    QObject::connect(buttons[1], &QPushButton::clicked, editor, [save_and_new] { save_and_new(); });
    // Cancel rejects the dialog without running either handler.
    QObject::connect(buttons[2], &QPushButton::clicked, editor, &QDialog::reject);
    return buttons;
}
