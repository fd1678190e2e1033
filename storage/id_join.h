#pragma once
// Rows name other rows by their ID held as text (wxmx.PJID, pjkc.PJID,
// zdylm.KID ...), while each table's own ID is its integer key. Compared as
// they are, the text column is read as a number, so an index on it cannot find
// the rows of an ID: a statement that runs from the integer side reads every
// row of the text side for each of its rows. These conditions compare each side
// in its own type.

#include <QString>

// The integer ID as the text a text column holds it in: "cast(<column> as text)".
inline QString id_as_text(const QString& id_column)
{
    return QStringLiteral("cast(") + id_column + QStringLiteral(" as text)");
}

// The join of a text column holding an ID with the integer ID of its table,
// written for either side to lead: the integer key finds the row of a text ID,
// the text column's index the rows of an ID.
inline QString id_join(const QString& text_column, const QString& id_column)
{
    return id_column + QStringLiteral(" = ") + text_column + QStringLiteral(" and ") + text_column
           + QStringLiteral(" = ") + id_as_text(id_column);
}
