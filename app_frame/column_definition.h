#pragma once
// Column definitions (table zdylm): which columns a grid shows, in which order,
// under which caption and how wide. Rows are grouped into column sets by KID:
// the klb ID of a table's klb row (its list columns), "1" the repair-order list
// with its named views, "@" the document detail lines, "$" the unit-price choices,
// and the print field sets of the document kinds.
//
// A row is shown in a view when its XS holds the view token "," + view + ",".

#include <QList>
#include <QString>
#include <QStringList>

class RecordSet;

struct ColumnDefinition {
    QString ID;
    QString KID;    // the column set
    QString YMC;    // built-in name; in edit-form sets also the label name
    QString LM;     // the database column shown
    QString SZMC;   // the caption the operator chose
    QString LK;     // width in pixels as text
    QString XS;     // view tokens
    QString PX;     // position within the set
    QString LPZXS;  // "*" for a column
    QString DYXS;   // "*" for a field offered to print templates
    QString FZ;     // print only: the column read instead of LM

    // LK as whole pixels; a text that is not a number is 0 (hidden).
    int width() const;

    // The row the record set stands on; false when one of ID, LM, SZMC, LK is
    // not a field of the result.
    static bool read(const RecordSet& rs, ColumnDefinition& out);
};

// "," + view + ",".
QString view_token(const QString& view);

// The klb ID of the row whose KMC is the table, as text; empty when none.
// Print field sets (klb XT "5") are not column sets and are never chosen.
QString column_set_key(const QString& table);

// The columns of a set shown in a view, in PX order (rows with LPZXS "*" only).
// A failed query shows the database error box (context "zdylm", "数据查询失败！");
// a row that lacks one of the fields shows it with empty context and message.
// Returns false on either.
bool read_column_definitions(const QString& set_key, const QString& view, QList<ColumnDefinition>& out);

// The column set of the repair-order list ("1") and its template-names row.
inline constexpr const char* kRepairListSet = "1";

// A named view of the repair-order list columns. The set "1" keeps up to six
// names, in order, in the XS of its row with YMC "ID" that is no column.
struct LayoutTemplate {
    QString name;
    QString token() const { return view_token(name); }
};
inline constexpr int kLayoutTemplateCount = 6;

// The six templates of the template-names row (names without blanks; missing
// names are empty).
QList<LayoutTemplate> read_layout_templates();
// The active template of the repair-order lists: sys.ini [列调整模板] 维修模板.
QString active_layout_template();
// The view a list of the table shows: the active template for wxsj when one is
// set, otherwise the set key itself.
QString list_view(const QString& table, const QString& set_key);
