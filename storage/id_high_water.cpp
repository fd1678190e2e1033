#include "storage/id_high_water.h"

#include "storage/database.h"

#include <QHash>
#include <QRegularExpression>

// wxsj_cx_dd, the quick search's notes, holds orders' IDs, no records of its own.
const char* const kRecordIdTablesSql
    = "select m.name from sqlite_master m where m.type='table' and m.name not like 'sqlite\\_%' escape '\\' "
      "and m.name <> 'wxsj_cx_dd' "
      "and exists (select 1 from pragma_table_info(m.name) p where p.name='ID' and p.pk=1 "
      "and upper(p.type)='INTEGER') "
      "and (select count(*) from pragma_table_info(m.name) q where q.pk>0)=1 order by m.name";

QStringList id_high_water_statements(const QStringList& tables)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    QStringList statements{
        QStringLiteral("CREATE TABLE IF NOT EXISTS idgw (BM TEXT PRIMARY KEY, ZDID INTEGER NOT NULL DEFAULT 0)")};
    for (const QString& table : tables) {
        if (!plain.match(table).hasMatch() || table.compare(kIdHighWaterTable, Qt::CaseInsensitive) == 0)
            continue;
        const QString key = table.toLower();
        // The mark's row is made only where there is none: the table refuses
        // every write that would lower a mark, a write over a row too.
        statements << QStringLiteral("CREATE TRIGGER IF NOT EXISTS idgw_%1 AFTER DELETE ON %2 BEGIN "
                                     "INSERT INTO idgw (BM, ZDID) SELECT '%1', OLD.ID "
                                     "WHERE NOT EXISTS (SELECT 1 FROM idgw WHERE BM = '%1'); "
                                     "UPDATE idgw SET ZDID = OLD.ID WHERE BM = '%1' AND ZDID < OLD.ID; END")
                              .arg(key, table);
    }
    return statements;
}

namespace {

QStringList names_of(Connection& db, const QString& sql)
{
    QStringList names;
    RecordSet rs(db);
    if (rs.open(sql))
        while (rs.next())
            names << rs.text(0);
    return names;
}

} // namespace

QStringList missing_id_high_water_triggers(Connection& db)
{
    QHash<QString, QString> present;
    RecordSet rs(db);
    if (rs.open(QStringLiteral("select lower(name), sql from sqlite_master where type='trigger'")))
        while (rs.next())
            present.insert(rs.text(0), rs.text(1));
    rs.close();
    static const QString if_not_exists = QStringLiteral("IF NOT EXISTS ");
    QStringList missing;
    for (const QString& table : names_of(db, QString::fromLatin1(kRecordIdTablesSql))) {
        const QStringList statements = id_high_water_statements({table});
        if (statements.size() < 2)
            continue;
        const QString name = QStringLiteral("idgw_") + table.toLower();
        const auto have = present.constFind(name);
        // The trigger as the database keeps its text; one of an earlier
        // release (or another tool's) under the name is made again.
        if (have != present.constEnd() && *have == QString(statements.last()).remove(if_not_exists))
            continue;
        if (have != present.constEnd())
            missing << QStringLiteral("DROP TRIGGER \"%1\"").arg(name);
        missing << statements.last();
    }
    return missing;
}

bool ensure_id_high_water(Connection& db)
{
    if (!db.execute(id_high_water_statements({}).first()))
        return false;
    for (const QString& sql : missing_id_high_water_triggers(db))
        if (!db.execute(sql))
            return false;
    return true;
}
