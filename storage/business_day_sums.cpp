/*
 * Fills the day sums from the documents in wxsj, either at once or in slices behind a mark kept in
 * the filling table. The fill-later statements empty both tables and set the mark one below the
 * lowest document ID. Slices run the ranged fill through fill_orders_slice, and the afresh fill
 * bounds the same ranged fill by the mark.
 */
#include "storage/business_day_sums.h"

#include "storage/database.h"
#include "storage/schema_upgrade.h"

#include <limits>

QStringList business_day_sums_fill_later_sql()
{
    // For example, a lowest document ID of 100 leaves a mark of 99, so the first slice, taken
    // after 99, includes document 100.
    const QString filling = QString::fromLatin1(kBusinessDaySumsFillingTable);
    // The mark stands below the first document (none: nothing to fill).
    return {QStringLiteral("DELETE FROM ") + QString::fromLatin1(kBusinessDaySumsTable),
            QStringLiteral("DELETE FROM ") + filling,
            QStringLiteral("INSERT INTO %1 (ID) SELECT ID - 1 FROM wxsj ORDER BY ID LIMIT 1").arg(filling)};
}

bool business_day_sums_whole(Connection& db)
{
    if (!db.table_exists(QString::fromLatin1(kBusinessDaySumsTable)))
        return false;
    // A missing filling table means no filling is under way, so the sums are whole.
    if (!db.table_exists(QString::fromLatin1(kBusinessDaySumsFillingTable)))
        return true;
    return !filling_under_way(db, QString::fromLatin1(kBusinessDaySumsFillingTable));
}

SliceFilling fill_business_day_sums_slice(Connection& db, qint64 documents)
{
    // The ranged form of the fill, bound per slice to the IDs after the mark through the slice's
    // end.
    const QString fill = business_day_sums_fill_sql(true);
    return fill_orders_slice(db, QString::fromLatin1(kBusinessDaySumsFillingTable), documents,
                             [&](qint64 after, qint64 through) { return db.execute(fill, {after, through}); });
}

bool fill_business_day_sums_afresh(Connection& db)
{
    if (!db.execute(QStringLiteral("DELETE FROM ") + QString::fromLatin1(kBusinessDaySumsTable)))
        return false;
    // With no filling table, every document is summed by the unranged fill.
    if (!db.table_exists(QString::fromLatin1(kBusinessDaySumsFillingTable)))
        return db.execute(business_day_sums_fill_sql());
    RecordSet rs(db);
    if (!rs.open(QStringLiteral("select ID from %1 order by ID desc limit 1")
                     .arg(QString::fromLatin1(kBusinessDaySumsFillingTable))))
        return false;
    // An empty filling table likewise means no mark bounds the fill.
    if (!rs.next())
        return db.execute(business_day_sums_fill_sql());
    const qint64 filled = rs.integer(0);
    rs.close();
    // Every document up to the mark, the lowest ID there may be included.
    return db.execute(business_day_sums_fill_sql(true), {-std::numeric_limits<double>::infinity(), filled});
}
