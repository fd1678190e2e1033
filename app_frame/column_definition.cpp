/*
 * Reads the column layout stored in zdylm and the repair-order layout templates, and decides which
 * view a list shows. column_set_key finds a table's set through klb, and read_column_definitions
 * returns the set's columns whose XS holds the view's token. read_layout_templates splits the
 * template names out of the set "1" row, and active_layout_template reads the active one from
 * sys.ini. list_view chooses between that active template and the set key.
 */
#include "app_frame/column_definition.h"
#include "app_frame/stored_records.h"
#include "storage/text_rules.h"

#include "app_frame/session.h"
#include "storage/database.h"
#include "storage/ini_file.h"

int ColumnDefinition::width() const
{
    return static_cast<int>(text_to_number(LK));
}

bool ColumnDefinition::read(const RecordSet& rs, ColumnDefinition& out)
{
    // Reset first, so that fields missing from this row come back empty instead of keeping values
    // from an earlier row.
    out = ColumnDefinition();
    // The checks stop at the first missing field, so the required fields after it stay empty in
    // out.
    if (!rs.read(QStringLiteral("ID"), out.ID) || !rs.read(QStringLiteral("LM"), out.LM)
        || !rs.read(QStringLiteral("SZMC"), out.SZMC) || !rs.read(QStringLiteral("LK"), out.LK))
        return false;
    // These fields are read without a presence check, so a missing one does not fail the row.
    out.KID = rs.text(QStringLiteral("KID"));
    out.YMC = rs.text(QStringLiteral("YMC"));
    out.XS = rs.text(QStringLiteral("XS"));
    out.PX = rs.text(QStringLiteral("PX"));
    out.LPZXS = rs.text(QStringLiteral("LPZXS"));
    out.DYXS = rs.text(QStringLiteral("DYXS"));
    out.FZ = rs.text(QStringLiteral("FZ"));
    return true;
}

QString view_token(const QString& view)
{
    // For example, view "A" gives ",A,", which matches inside ",1,A," but not inside ",1,AB,".
    return QLatin1Char(',') + view + QLatin1Char(',');
}

QString column_set_key(const QString& table)
{
    // Print field sets (XT "5") name a table too, but they are no list's column set.
    QString condition = QStringLiteral("KMC =") + sql_text(table) + QStringLiteral(" and ifnull(XT,'')<>'5'");
    return read_field_value(QStringLiteral("klb"), QStringLiteral("ID"), condition);
}

bool read_column_definitions(const QString& set_key, const QString& view, QList<ColumnDefinition>& out)
{
    out.clear();
    RecordSet rs;
    // like_escape makes % or _ in a view name match literally, and the wrapping % finds the token
    // anywhere: view "A" gives the pattern "%,A,%".
    if (!rs.open(QStringLiteral("select * from zdylm where LPZXS ='*' and XS like ? escape '\\' and KID = ? ORDER BY PX"),
                 {QLatin1Char('%') + like_escape(view_token(view)) + QLatin1Char('%'), set_key})) {
        show_db_error(QStringLiteral("zdylm"), QStringLiteral("数据查询失败！"));
        return false;
    }
    while (rs.next()) {
        ColumnDefinition d;
        if (!ColumnDefinition::read(rs, d)) {
            // Cleared so that a failed read never hands back only part of the set.
            out.clear();
            show_db_error(QString(), QString());
            return false;
        }
        out << d;
    }
    return true;
}

QList<LayoutTemplate> read_layout_templates()
{
    QString condition = QStringLiteral("YMC='ID' and KID=") + sql_text(QLatin1String(kRepairListSet));
    const QStringList parts = read_field_value(QStringLiteral("zdylm"), QStringLiteral("XS"), condition)
                                  .split(QLatin1Char(','));
    QList<LayoutTemplate> out;
    // The result always has exactly six entries. For XS "A,B" it is "A", "B" and four empty names,
    // and any parts past the sixth are dropped.
    for (int i = 0; i < kLayoutTemplateCount; ++i) {
        out << LayoutTemplate{remove_blanks(i < parts.size() ? parts[i] : QString())};
    }
    return out;
}

QString active_layout_template()
{
    return read_ini(g_config_path, QStringLiteral("列调整模板"), QStringLiteral("维修模板"));
}

QString list_view(const QString& table, const QString& set_key)
{
    // Only wxsj lists use the templates, and an empty active template falls back to the set key.
    if (table == QLatin1String("wxsj")) {
        const QString t = active_layout_template();
        if (!t.isEmpty())
            return t;
    }
    return set_key;
}
