#pragma once
// The spreadsheet import without a window: the target fields of a table, the
// pairing of sheet columns with them, the check of every sheet row and the
// writing of the rows into repair orders (wxsj), service items and phrases
// (wxxm) or parts (pjsj).

#include "formats/xls_reader.h"
#include "storage/database.h"

#include <QList>
#include <QString>

// A field a sheet column can be paired with: a zdylm row of the table's column
// set whose LM is a column of the table.
struct ImportField {
    QString id;       // zdylm ID
    QString caption;  // SZMC
    QString column;   // LM
};

// The offered fields of the table in ID order. Never offered: HHZT, SH, ID and
// the fixed fields the import writes itself (import_fixed_fields). set_rows is
// the number of rows the column set's query gave (the menu's layout counts
// them). False without a message when the table has no column set; false after
// the error box "zdylm" with "数据查询出错啦！" when the query fails.
bool read_import_fields(const QString& table, QList<ImportField>& fields, int* set_rows = nullptr);

// The balloon menu of the fields: "请选择配对字段名称：" and one link per field,
// its caption padded with blanks to 20 bytes; a new line before every link when
// the set has at most 20 rows, otherwise before every second one.
QString import_field_menu(const QList<ImportField>& fields, int set_rows);

// One column of the sheet as the column list shows it.
struct SheetColumn {
    int index = 0;     // 0-based column of the sheet
    QString title;     // the cell of the title row
    QString field_id;  // the paired field, empty when unpaired
};

// The columns of the sheet with their titles from the title row (1-based);
// columns titled "ID" or "No" are left out.
QList<SheetColumn> sheet_columns(const XlsRows& sheet, int title_row);

enum class PairResult { Paired, AlreadyUsed, Ignored };
// Pairs the column at position with the field: AlreadyUsed when another column
// holds that field (nothing changes), Ignored for a position or field that
// does not exist.
PairResult pair_column(QList<SheetColumn>& columns, int position, const QString& field_id,
                       const QList<ImportField>& fields);
// 同名自动对应: each column takes the first field of its title not yet taken in
// this pass; columns without one keep their pair.
void auto_pair_columns(QList<SheetColumn>& columns, const QList<ImportField>& fields);

// The values every imported row of the table gets: wxsj SH 假, KID 1, BY1 F,
// BY2 F, HHZT the state; wxxm PPID the brand, LBID the category, LBBM the class
// code; pjsj LBBM the category list, XS 假, PJFL the class name.
FieldValues import_fixed_fields(const QString& table, const QString& choice, const QString& brand = QString(),
                                const QString& category = QString(), const QString& part_categories = QString());
// The LBBM of a part in the given categories (tree order): each code padded to
// eight characters as the part editor does ("000000-1" for the root) and
// followed by "#", every later one put in front.
QString part_category_list(const QList<qint64>& codes);

struct ImportPlan {
    QString table;
    QList<ImportField> fields;
    QList<SheetColumn> columns;
    FieldValues fixed;
    int title_row = 1;
    int start_row = 2;  // first sheet row imported (1-based)
    int end_row = 0;    // last sheet row imported; 0 to the end
};

struct RefusedRow {
    int row = 0;  // sheet row, 1-based
    QString reason;
    QString text() const;  // "第7行：购机日期不是日期"
};

// The rows the plan makes of the sheet, each all offered fields (paired ones
// with the cell's value, the others '') and the fixed fields. Rows whose paired
// cells are blank or only "0" are skipped. Refused, with the reason: a paired
// cell holding a formula's error value or a formula without a cached value; a
// non-empty date cell (a field whose column ends in RQ) that is no date (a
// plain number is a date serial only above 1000, and a whole number of four
// digits is a year, no date); in a NUMERIC column a value the editors' boxes
// refuse (no plain decimal number, "NaN" and "inf" included, or beyond
// ±kLargestAmount), and in a repair order's NUMERIC columns, all money, one
// of more than two decimals that count ("12.345"); a part without a
// name; a part or repair order whose number (BH) an earlier row of the sheet or
// a record of its kind already holds. Dates are written "yyyy-MM-dd hh:mm", an
// empty date ''.
QList<FieldValues> build_import_rows(const XlsRows& sheet, const ImportPlan& plan, QList<RefusedRow>& refused);

// The whole import: checks every row; with a refused row lists them (the first
// twenty, then how many more) and writes nothing; without a paired column, or
// without a row to import, says so and writes nothing; otherwise inserts the
// rows in one transaction and shows "转换成功！" after COMMIT. A failed insert
// rolls everything back and shows the error box. True when the rows are written.
bool import_sheet_rows(const XlsRows& sheet, const ImportPlan& plan, int* written = nullptr);
