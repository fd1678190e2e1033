#include "storage/schema_upgrade.h"

#include "storage/outcome.h"

#include "storage/backup.h"
#include "storage/business_day_sums.h"
#include "storage/chart_subjects.h"
#include "storage/codec.h"
#include "storage/database.h"
#include "storage/disk_space.h"
#include "storage/environment_faults.h"
#include "storage/id_high_water.h"
#include "storage/page_prefetch.h"
#include "storage/quick_search_index.h"
#include "storage/sql_sum.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace {

struct ShippedColumn {
    QString name;
    QString type;
    QString default_sql;  // the default's SQL text; empty: none
    bool not_null = false;
    bool primary_key = false;
};

struct ShippedTable {
    QString name;
    QString sql;
    bool bookkeeping = false;
    std::vector<ShippedColumn> columns;
    // The rows the schema itself gives a table of the program's own (a list
    // its triggers join), each as SQL literals joined by ','.
    QStringList rows;
};

// "quote(A) || ',' || quote(B) ...": a row of the table as SQL literals.
QString row_literals_sql(const std::vector<ShippedColumn>& columns)
{
    QStringList parts;
    for (const ShippedColumn& column : columns)
        parts << QStringLiteral("quote(\"%1\")").arg(column.name);
    return parts.join(QStringLiteral(" || ',' || "));
}

// An index, view or trigger.
struct ShippedObject {
    QString type;
    QString name;
    QString table;
    QString sql;
};

struct ShippedSchema {
    std::vector<ShippedTable> tables;
    std::vector<ShippedObject> objects;  // in the order they were created
};

QString column_text(sqlite3_stmt* stmt, int column)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt, column)) : QString();
}

// The rows of a query on the in-memory schema, each row's columns as texts.
std::vector<QStringList> rows_of(sqlite3* db, const QString& sql)
{
    std::vector<QStringList> rows;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                row << column_text(stmt, c);
            rows.push_back(row);
        }
    sqlite3_finalize(stmt);
    return rows;
}

QSet<QString> table_names(sqlite3* db)
{
    QSet<QString> names;
    for (const QStringList& row : rows_of(db, QStringLiteral("select name from sqlite_master where type = 'table'")))
        names.insert(row[0].toLower());
    return names;
}

// A statement that creates a table only when it is missing: the schema's mark
// of a table of the program's own bookkeeping. SQLite keeps no trace of the
// clause, so it is read from the statement's own text.
bool creates_table_if_missing(const QByteArray& statement)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\s|--[^\n]*(\n|$)|/\*.*?\*/)*CREATE\s+TABLE\s+IF\s+NOT\s+EXISTS\s)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return pattern.match(QString::fromUtf8(statement)).hasMatch();
}

// Runs every schema file into the in-memory database, a statement at a time;
// the tables made "if not exists" go into bookkeeping (lower case). False when
// a statement fails (said on stderr).
bool run_schema_files(sqlite3* db, const std::vector<SchemaFile>& files, QSet<QString>& bookkeeping)
{
    for (const SchemaFile& file : files) {
        const char* sql = file.sql;
        while (sql && *sql) {
            sqlite3_stmt* stmt = nullptr;
            const char* tail = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, &tail) != SQLITE_OK) {
                std::fprintf(stderr, "%s: %s\n", file.name, sqlite3_errmsg(db));
                return false;
            }
            if (stmt) {
                const bool if_missing = creates_table_if_missing(QByteArray(sql, static_cast<qsizetype>(tail - sql)));
                const QSet<QString> before = if_missing ? table_names(db) : QSet<QString>();
                const int rc = sqlite3_step(stmt);
                sqlite3_finalize(stmt);
                if (rc != SQLITE_DONE) {
                    std::fprintf(stderr, "%s: %s\n", file.name, sqlite3_errmsg(db));
                    return false;
                }
                if (if_missing)
                    bookkeeping += table_names(db) - before;
            }
            sql = tail;
        }
    }
    return true;
}

ShippedSchema read_schema(const std::vector<SchemaFile>& files)
{
    ShippedSchema schema;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return schema;
    }
    QSet<QString> bookkeeping;
    if (run_schema_files(db, files, bookkeeping)) {
        for (const QStringList& t : rows_of(db, QStringLiteral("select name, sql from sqlite_master where type = "
                                                               "'table' and name not like 'sqlite\\_%' escape '\\' "
                                                               "order by rowid"))) {
            ShippedTable table{t[0], t[1], bookkeeping.contains(t[0].toLower()), {}};
            QString quoted = t[0];
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            // cid, name, type, notnull, dflt_value, pk
            for (const QStringList& c : rows_of(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(quoted)))
                table.columns.push_back({c[1], c[2], c[4], c[3] != QLatin1String("0"), c[5] != QLatin1String("0")});
            if (table.bookkeeping)
                for (const QStringList& row : rows_of(db, QStringLiteral("select %1 from \"%2\" order by 1")
                                                              .arg(row_literals_sql(table.columns), quoted)))
                    table.rows << row[0];
            schema.tables.push_back(table);
        }
        for (const QStringList& o : rows_of(db, QStringLiteral("select type, name, tbl_name, sql from sqlite_master "
                                                               "where type in ('index', 'view', 'trigger') and sql "
                                                               "is not null order by rowid")))
            schema.objects.push_back({o[0], o[1], o[2], o[3]});
    }
    sqlite3_close(db);
    return schema;
}

const ShippedSchema& shipped_schema()
{
    static const ShippedSchema schema = read_schema(shipped_schema_files());
    return schema;
}

QString quoted_name(QString name)
{
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString add_column_sql(const QString& table, const ShippedColumn& column)
{
    QString sql = QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoted_name(table), quoted_name(column.name));
    if (!column.type.isEmpty())
        sql += QLatin1Char(' ') + column.type;
    if (column.not_null)
        sql += QStringLiteral(" NOT NULL");
    if (!column.default_sql.isEmpty())
        sql += QStringLiteral(" DEFAULT ") + column.default_sql;
    return sql;
}

// The database's objects of each kind, by name in lower case, with their SQL.
QHash<QString, QHash<QString, QString>> objects_of(Connection& db)
{
    QHash<QString, QHash<QString, QString>> objects;
    RecordSet rs(db);
    if (rs.open(QStringLiteral("select type, name, sql from sqlite_master")))
        while (rs.next())
            objects[rs.text(0)].insert(rs.text(1).toLower(), rs.text(2));
    return objects;
}

SchemaGap compare_with_schema(Connection& db, const ShippedSchema& schema)
{
    SchemaGap gap;
    const QHash<QString, QHash<QString, QString>> present = objects_of(db);
    const QHash<QString, QString> tables = present.value(QStringLiteral("table"));
    std::vector<SchemaGap::Step> columns;
    for (const ShippedTable& table : schema.tables) {
        if (!tables.contains(table.name.toLower())) {
            if (table.bookkeeping)
                gap.steps.push_back({table.name, table.sql});
            else
                gap.missing_business_tables << table.name;
            continue;
        }
        QSet<QString> have;
        for (const QString& c : db.table_columns(table.name))
            have.insert(c.toLower());
        for (const ShippedColumn& column : table.columns) {
            if (have.contains(column.name.toLower()))
                continue;
            // A key cannot be added to a table: it is not the program's table.
            if (column.primary_key)
                gap.missing_business_tables << table.name;
            else
                columns.push_back({table.name, add_column_sql(table.name, column)});
        }
    }
    gap.steps.insert(gap.steps.end(), columns.begin(), columns.end());
    // Indexes first: a view or trigger may rely on them, never the other way.
    for (const char* type : {"index", "view", "trigger"})
        for (const ShippedObject& object : schema.objects) {
            if (object.type != QLatin1String(type))
                continue;
            const QHash<QString, QString> of_type = present.value(object.type);
            const auto have = of_type.constFind(object.name.toLower());
            if (have == of_type.constEnd()) {
                gap.steps.push_back({object.table, object.sql});
            } else if (*have != object.sql) {
                // A trigger or view of an older program does what that program
                // did; an index another tool made again under the name, on other
                // columns, serves none of the look-ups it is there for.
                gap.steps.push_back({object.table, QStringLiteral("DROP %1 ").arg(object.type.toUpper())
                                                       + quoted_name(object.name)});
                gap.steps.push_back({object.table, object.sql});
            }
        }
    return gap;
}

// The subjects the postings find by their code that the file's chart lacks:
// each is added as the shipped chart holds it, a built-in row under no parent
// whose tree code is its own ID. The names go in as the file stores its texts
// (GBK bytes).
std::vector<SchemaGap::Step> missing_chart_subject_steps(Connection& db)
{
    std::vector<SchemaGap::Step> steps;
    if (!db.table_has_column(QStringLiteral("kjkm"), QStringLiteral("XMBH")))
        return steps;
    const auto text = [](const QString& value) {
        return QStringLiteral("CAST(X'%1' AS TEXT)").arg(QString::fromLatin1(to_gbk(value).toHex()));
    };
    // A new row's ID lies above every ID the table ever held (id_high_water.h).
    const QString high_water = db.table_exists(kIdHighWaterTable)
                                   ? QStringLiteral("ifnull((SELECT ZDID FROM idgw WHERE BM = 'kjkm'), 0)")
                                   : QStringLiteral("0");
    for (const ChartSubject& subject : subjects_found_by_code()) {
        RecordSet rs(db);
        if (!rs.open(QStringLiteral("select 1 from kjkm where BH=? limit 1"), {subject.code}) || rs.next())
            continue;
        const QString code = text(subject.code);
        steps.push_back({QStringLiteral("kjkm"),
                         QStringLiteral("INSERT INTO kjkm (ID, BH, FXMBH, PX, MC, QC, CSJE, YE, XT, XS, BZ) SELECT "
                                        "max(ifnull(max(ID), 0), %5) + 1, %1, '-1', %2, %3, '', 0, 0, '1', %4, '' "
                                        "FROM kjkm")
                             .arg(code, QString::number(subject.order), text(subject.name), text(QStringLiteral("假")),
                                  high_water)});
        steps.push_back({QStringLiteral("kjkm"),
                         QStringLiteral("UPDATE kjkm SET XMBH = CAST(ID AS TEXT) WHERE BH = %1").arg(code)});
    }
    return steps;
}

// The kept tables, each with the names by which a trigger keeps it: the quick
// search's index is kept through its notes.
std::vector<std::pair<QString, QStringList>> kept_table_names()
{
    std::vector<std::pair<QString, QStringList>> kept;
    for (const auto& fill : kept_table_fills())
        kept.push_back({fill.first, {fill.first}});
    for (auto& [table, names] : kept)
        if (table == QLatin1String(kQuickSearchIndexTable))
            names << QString::fromLatin1(kQuickSearchPendingTable);
    return kept;
}

bool names_word(const QString& sql, const QString& name)
{
    return QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name)),
                              QRegularExpression::CaseInsensitiveOption)
        .match(sql)
        .hasMatch();
}

// The kept tables a statement names.
QSet<QString> kept_tables_named(const QString& sql)
{
    QSet<QString> kept;
    for (const auto& [table, names] : kept_table_names())
        for (const QString& name : names)
            if (names_word(sql, name))
                kept.insert(table);
    return kept;
}

// The kept tables a trigger or view of the schema takes part in keeping: those
// it names, and through a table of the program's own or a view it names that is
// no kept table (the copy of a row about to be overwritten, the list of kinds
// summed), those of every trigger of the schema that names that one too.
QSet<QString> kept_through(const QString& sql, const ShippedSchema& schema)
{
    QSet<QString> kept = kept_tables_named(sql);
    QStringList helpers;
    for (const ShippedTable& table : schema.tables)
        if (table.bookkeeping && kept_tables_named(table.name).isEmpty())
            helpers << table.name;
    for (const ShippedObject& object : schema.objects)
        if (object.type == QLatin1String("view"))
            helpers << object.name;
    for (const QString& helper : helpers) {
        if (!names_word(sql, helper))
            continue;
        for (const ShippedObject& object : schema.objects)
            if (object.type == QLatin1String("trigger") && names_word(object.sql, helper))
                kept += kept_tables_named(object.sql);
    }
    return kept;
}

// The statements that leave a kept table to be filled a slice at a time after
// the login, in place of its fill; none for a table filled in the upgrade's
// transaction. The quick search's index and the business summary's day sums
// need not be whole before the first write: a search, a summary reads the
// orders themselves meanwhile, and the triggers note or keep what is written.
QStringList fill_later_sql(const QString& table)
{
    if (table == QLatin1String(kQuickSearchIndexTable))
        return quick_search_fill_later_sql();
    if (table == QLatin1String(kBusinessDaySumsTable))
        return business_day_sums_fill_later_sql();
    return {};
}

// The statements that fill a kept table the upgrade created or emptied (or
// leave it to be filled later).
std::vector<SchemaGap::Step> kept_table_fill_steps(const QString& table, const QString& fill)
{
    std::vector<SchemaGap::Step> steps;
    if (const QStringList later = fill_later_sql(table); !later.isEmpty()) {
        for (const QString& sql : later)
            steps.push_back({table, sql});
        return steps;
    }
    if (table != QLatin1String(kStampCounterTable))
        steps.push_back({table, QStringLiteral("DELETE FROM ") + table});
    steps.push_back({table, fill});
    return steps;
}

// Whether the gap's steps leave the kept table to be filled later.
bool fills_later(const SchemaGap& gap, const QString& table)
{
    const QStringList later = fill_later_sql(table);
    return !later.isEmpty() && std::any_of(gap.steps.begin(), gap.steps.end(), [&](const SchemaGap::Step& step) {
        return step.sql == later.constLast();
    });
}

// The kept tables filled afresh once the gap's statements have run: those a
// trigger or view the upgrade puts back or replaces takes part in keeping
// (what was written without it is mended), every one when the file comes from
// an earlier generation; not those the upgrade creates (and so fills). The
// stamp counters are only raised, the quick search rebuilt with its notes.
std::vector<SchemaGap::Step> refill_steps(const SchemaGap& gap, const ShippedSchema& schema, bool every_table)
{
    QSet<QString> refill;
    for (const SchemaGap::Step& step : gap.steps)
        if (step.sql.startsWith(QStringLiteral("CREATE TRIGGER"), Qt::CaseInsensitive)
            || step.sql.startsWith(QStringLiteral("CREATE VIEW"), Qt::CaseInsensitive)
            || step.sql.startsWith(QStringLiteral("INSERT INTO"), Qt::CaseInsensitive))
            refill += kept_through(step.sql, schema);
    std::vector<SchemaGap::Step> steps;
    for (const auto& [table, fill] : kept_table_fills()) {
        const bool created = std::any_of(gap.steps.begin(), gap.steps.end(), [&](const SchemaGap::Step& step) {
            return step.table.compare(table, Qt::CaseInsensitive) == 0
                   && step.sql.startsWith(QStringLiteral("CREATE TABLE"), Qt::CaseInsensitive);
        });
        if (created || (!every_table && !refill.contains(table)))
            continue;
        for (SchemaGap::Step& step : kept_table_fill_steps(table, fill))
            steps.push_back(std::move(step));
    }
    return steps;
}

// The statements that give the program's own lists (the tables the schema
// gives rows) the rows the schema gives them, where a file's differ (another
// program deleted, changed or added one). The triggers on such a list refuse
// every change of its rows: they are dropped for the writes and made again,
// all in the upgrade's transaction.
std::vector<SchemaGap::Step> list_row_steps(Connection& db, const ShippedSchema& schema)
{
    std::vector<SchemaGap::Step> steps;
    for (const ShippedTable& table : schema.tables) {
        if (table.rows.isEmpty())
            continue;
        QStringList have;
        if (db.table_exists(table.name)) {
            RecordSet rs(db);
            if (rs.open(QStringLiteral("select %1 from %2 order by 1").arg(row_literals_sql(table.columns), quoted_name(table.name))))
                while (rs.next())
                    have << rs.text(0);
        }
        if (have == table.rows)
            continue;
        std::vector<const ShippedObject*> guards;
        for (const ShippedObject& object : schema.objects)
            if (object.type == QLatin1String("trigger") && object.table.compare(table.name, Qt::CaseInsensitive) == 0)
                guards.push_back(&object);
        for (const ShippedObject* guard : guards)
            steps.push_back({table.name, QStringLiteral("DROP TRIGGER IF EXISTS ") + quoted_name(guard->name)});
        steps.push_back({table.name, QStringLiteral("DELETE FROM ") + quoted_name(table.name)});
        steps.push_back({table.name, QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                         .arg(quoted_name(table.name), table.rows.join(QStringLiteral("), (")))});
        for (const ShippedObject* guard : guards)
            steps.push_back({table.name, guard->sql});
    }
    return steps;
}

// What this program's schema is made of: its schema files and the build of
// the database they make.
const QByteArray& schema_fingerprint()
{
    static const QByteArray fingerprint = [] {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(QByteArray(kDatabaseBuild));
        hash.addData(QByteArray(kProgramVersion));
        for (const SchemaFile& file : shipped_schema_files())
            hash.addData(QByteArray(file.sql));
        return hash.result();
    }();
    return fingerprint;
}

int pragma_number(Connection& db, const QString& pragma)
{
    RecordSet rs(db);
    return rs.open(QStringLiteral("PRAGMA ") + pragma) && rs.next() ? static_cast<int>(rs.number(0)) : -1;
}

int schema_cookie(Connection& db)
{
    return pragma_number(db, QStringLiteral("schema_version"));
}

// Writes the mark of the schema as it is now; inside a write transaction.
bool write_schema_mark(Connection& db)
{
    const int cookie = schema_cookie(db);
    // PRAGMA takes no parameters: the number is the program's own.
    return cookie >= 0 && db.execute(QStringLiteral("PRAGMA user_version = %1").arg(schema_mark(cookie)));
}

// How this release names itself to a file it brings up (plain ASCII: the
// file's texts are GBK).
QString this_release()
{
    return QString::fromLatin1(kProgramVersion);
}

} // namespace

std::vector<std::pair<QString, QString>> kept_table_fills()
{
    return {{QString::fromLatin1(kQuickSearchIndexTable), quick_search_fill_sql()},
            {QStringLiteral("wxsj_js"), QStringLiteral("INSERT INTO wxsj_js (KID, N) SELECT KID, count(*) FROM wxsj "
                                                       "WHERE KID IS NOT NULL GROUP BY KID")},
            {QStringLiteral("wxsj_zt"),
             QStringLiteral("INSERT INTO wxsj_zt (KID, HHZT, N, JCF, CLF, QTF, HJJE) SELECT KID, coalesce(HHZT, ''), "
                            "count(*), total(JCF), total(CLF), total(QTF), total(HJJE) FROM wxsj WHERE KID IS NOT NULL "
                            "GROUP BY 1, 2")},
            {QString::fromLatin1(kBusinessDaySumsTable), business_day_sums_fill_sql()},
            {QString::fromLatin1(kStampCounterTable), raise_stamp_counters_sql()}};
}

bool fill_kept_table_afresh(Connection& db, const QString& table, const QString& fill)
{
    if (table == QLatin1String(kBusinessDaySumsTable))
        return fill_business_day_sums_afresh(db);
    if (table == QLatin1String(kStampCounterTable))
        return db.execute(fill);
    return db.execute(QStringLiteral("DELETE FROM ") + quoted_name(table)) && db.execute(fill);
}

namespace {

// The stamp counters' raise, with the orders' highest stamp given as the SQL
// expression orders_highest.
QString raise_stamp_counters_sql_with(const QString& orders_highest)
{
    return QStringLiteral(
               "INSERT INTO xgbj_gw (BM, N) SELECT column1, max(column2, coalesce((SELECT N FROM xgbj_gw WHERE BM = "
               "column1), 0)) FROM (VALUES ('wxsj', %1), ('ts', (SELECT coalesce(max(CAST(XGBJ AS INTEGER)), 0) FROM "
               "ts)), ('ygsj', (SELECT coalesce(max(CAST(XGBJ AS INTEGER)), 0) FROM ygsj))) WHERE true ON CONFLICT "
               "(BM) DO UPDATE SET N = max(N, excluded.N)")
        .arg(orders_highest);
}

} // namespace

QString raise_stamp_counters_sql()
{
    return raise_stamp_counters_sql_with(QStringLiteral("(SELECT coalesce(max(CAST(XGBJ AS INTEGER)), 0) FROM wxsj)"));
}

StoredGeneration stored_generation(Connection& db)
{
    StoredGeneration stored;
    if (!db.table_exists(QStringLiteral("sjjg")))
        return stored;
    RecordSet rs(db);
    if (rs.open(QStringLiteral("select SD, BB, JC from sjjg order by SD desc limit 1")) && rs.next()) {
        stored.generation = static_cast<int>(rs.number(0));
        stored.release = rs.text(1);
        stored.inherited_recorded = rs.number(2) != 0;
    }
    return stored;
}

namespace {

// How a file of a later generation names the release it needs.
QString later_release_name(const StoredGeneration& stored)
{
    return QStringLiteral("%1，数据结构第%2代").arg(stored.release).arg(stored.generation);
}

} // namespace

QString later_generation_refusal(const QString& path)
{
    Connection db;
    if (!db.open(path, true))
        return QString();
    const StoredGeneration stored = stored_generation(db);
    return stored.generation > kSchemaGeneration ? later_generation_message(later_release_name(stored)) : QString();
}

QString later_generation_message(const QString& release)
{
    return QStringLiteral("此数据库已由较新版本的程序（%1）升级，本程序不能使用它，请使用该版本或更新版本的程序！")
        .arg(release);
}

QString business_day_sums_fill_sql(bool range)
{
    // The lines are costed in one pass at their stored cost (0 included),
    // grouped by the document they belong to (l);
    // each document, read in the table's order, takes its lines' cost (h), and
    // its sums go to the day of each date column it is kept by, added into the
    // day's row: no sort of a row per document and date column. The kinds,
    // their date columns and whether their cost is kept come from the list
    // the triggers join (wxsj_rhz_lm). The table is empty when it runs, or,
    // for a range of documents, holds none of theirs: those with IDs above ?1
    // up to ?2, their lines found by the documents' IDs.
    const QString documents = range ? QStringLiteral("s.ID > ?1 AND s.ID <= ?2 AND ") : QString();
    const QString lines = range ? QStringLiteral("m.DJID IN (SELECT CAST(ID AS TEXT) FROM wxsj WHERE ID > ?1 AND "
                                                 "ID <= ?2) AND ")
                                : QString();
    return QStringLiteral(
        "WITH l AS MATERIALIZED (SELECT m.DJID AS DJID, total(CAST(m.SL AS REAL) * ifnull(CAST(m.CBDJ AS REAL), 0)) "
        "AS CBJE FROM wxmx m WHERE %1ifnull(m.ZT, '') <> CAST(X'B4FDD3C3' AS TEXT) GROUP BY m.DJID), "
        "h AS (SELECT s.KID AS KID, s.RQ AS RQ, s.PGRQ AS PGRQ, s.WGRQ AS WGRQ, s.FJRQ AS FJRQ, "
        "s.GJRQ AS GJRQ, ifnull(CAST(s.HJJE AS REAL), 0) AS HJJE, ifnull(CAST(s.QTF AS REAL), 0) AS QTF, "
        "CASE WHEN s.KID IN (SELECT KID FROM wxsj_rhz_lm WHERE CB = 1) THEN ifnull(l.CBJE, 0) ELSE 0 END AS CBJE "
        "FROM wxsj s LEFT JOIN l ON l.DJID = CAST(s.ID AS TEXT) WHERE %2+s.KID IN (SELECT KID FROM wxsj_rhz_lm)) "
        "INSERT INTO wxsj_rhz (KID, LM, RQ, HJJE, QTF, CBJE) "
        "SELECT KID, LM, CAST(substr(CAST(V AS BLOB), 1, 10) AS TEXT), HJJE, QTF, CBJE "
        "FROM (SELECT h.KID AS KID, c.LM AS LM, CASE c.LM WHEN 'RQ' THEN h.RQ WHEN 'PGRQ' THEN h.PGRQ "
        "WHEN 'WGRQ' THEN h.WGRQ WHEN 'FJRQ' THEN h.FJRQ ELSE h.GJRQ END AS V, h.HJJE AS HJJE, h.QTF AS QTF, "
        "h.CBJE AS CBJE FROM h JOIN wxsj_rhz_lm c ON c.KID = h.KID) WHERE typeof(V) || V > 'text' "
        "ON CONFLICT (KID, LM, RQ) DO UPDATE SET HJJE = HJJE + excluded.HJJE, QTF = QTF + excluded.QTF, "
        "CBJE = CBJE + excluded.CBJE")
        .arg(lines, documents);
}

QStringList shipped_business_tables()
{
    QStringList names;
    for (const ShippedTable& table : shipped_schema().tables)
        if (!table.bookkeeping)
            names << table.name;
    return names;
}

SchemaGap compare_with_shipped_schema(Connection& db)
{
    const int cookie = schema_cookie(db);
    const StoredGeneration stored = stored_generation(db);
    if (stored.generation > kSchemaGeneration) {
        SchemaGap later;
        later.schema_cookie = cookie;
        later.later_release = later_release_name(stored);
        return later;
    }
    SchemaGap gap = compare_with_schema(db, shipped_schema());
    gap.schema_cookie = cookie;
    if (!gap.missing_business_tables.isEmpty())
        return gap;
    // Indexes an earlier program made that a wider one of this release serves
    // in their place: dropped once that one is made (kept, they would cost
    // every write and could lead the planner off the wider one). Triggers of earlier
    // releases that keep what this one no longer keeps (the day sums' cost of
    // a line by its part's purchase price, with the index they found the
    // lines by): dropped, so that they write nothing more.
    struct Retired {
        const char* type;
        const char* name;
        const char* table;
    };
    static const Retired retired[] = {{"index", "wxsj_KID_ID_HHZT", "wxsj"},
                                      {"index", "wxsj_KID_ID_HHZT_BH", "wxsj"},
                                      {"index", "wxmx_PJID_odd", "wxmx"},
                                      {"trigger", "wxsj_rhz_pjsj_insert", "pjsj"},
                                      {"trigger", "wxsj_rhz_pjsj_update", "pjsj"},
                                      {"trigger", "wxsj_rhz_pjsj_delete", "pjsj"},
                                      {"trigger", "pjsj_th_insert_before", "pjsj"},
                                      {"trigger", "pjsj_th_insert", "pjsj"},
                                      {"trigger", "pjsj_th_renumber_before", "pjsj"},
                                      {"trigger", "pjsj_th_renumber", "pjsj"}};
    const QHash<QString, QHash<QString, QString>> present = objects_of(db);
    for (const Retired& r : retired)
        if (present.value(QString::fromLatin1(r.type)).contains(QString::fromLatin1(r.name).toLower()))
            gap.steps.push_back({QString::fromLatin1(r.table), QStringLiteral("DROP %1 ").arg(QString::fromLatin1(r.type).toUpper())
                                                                   + quoted_name(QString::fromLatin1(r.name))});
    // The delete triggers that keep record IDs unique are made by the database
    // builder for every table with a record ID, not by a schema file.
    for (const QString& sql : missing_id_high_water_triggers(db))
        gap.steps.push_back({kIdHighWaterTable, sql});
    // The rows the schema gives the program's own lists, as it gives them:
    // before the fills, which read them (the kinds the day sums keep).
    for (SchemaGap::Step& step : list_row_steps(db, shipped_schema()))
        gap.steps.push_back(std::move(step));
    // The tables kept by triggers from the rows of wxsj, new to the file, are
    // filled from its rows.
    for (const auto& [table, fill] : kept_table_fills()) {
        const bool created = std::any_of(gap.steps.begin(), gap.steps.end(), [&](const SchemaGap::Step& step) {
            return step.table.compare(table, Qt::CaseInsensitive) == 0
                   && step.sql.startsWith(QStringLiteral("CREATE TABLE"), Qt::CaseInsensitive);
        });
        if (created)
            for (SchemaGap::Step& step : kept_table_fill_steps(table, fill))
                gap.steps.push_back(std::move(step));
    }
    const bool earlier = stored.generation < kSchemaGeneration;
    gap.compare_kept_tables = !earlier && !schema_marked_current(db);
    for (SchemaGap::Step& step : refill_steps(gap, shipped_schema(), earlier))
        gap.steps.push_back(std::move(step));
    for (SchemaGap::Step& step : missing_chart_subject_steps(db))
        gap.steps.push_back(std::move(step));
    if (earlier) {
        const QString generation = QString::number(kSchemaGeneration);
        const QString release = sql_text(this_release());
        gap.steps.push_back({QStringLiteral("sjjg"), QStringLiteral("UPDATE sjjg SET SD = %1, BB = %2").arg(generation, release)});
        gap.steps.push_back({QStringLiteral("sjjg"), QStringLiteral("INSERT INTO sjjg (SD, BB, JC) SELECT %1, %2, 0 "
                                                                    "WHERE NOT EXISTS (SELECT 1 FROM sjjg)")
                                                         .arg(generation, release)});
    }
    return gap;
}

SchemaGap compare_with_schema(Connection& db, const std::vector<SchemaFile>& files)
{
    return compare_with_schema(db, read_schema(files));
}


namespace {

std::vector<UpgradeRecorder>& upgrade_recorders()
{
    static std::vector<UpgradeRecorder> recorders;
    return recorders;
}

} // namespace

void add_upgrade_recorder(UpgradeRecorder recorder)
{
    upgrade_recorders().push_back(std::move(recorder));
}

namespace {

// Calls the progress with the step under way while a statement runs, at most
// every 50 ms, through SQLite's progress handler; from the start of the step
// it is given.
class ProgressWhileRunning {
public:
    ProgressWhileRunning(Connection& db, const UpgradeProgress& progress) : db_(db), progress_(progress)
    {
        if (progress_)
            sqlite3_progress_handler(db_.handle(), 10000, &ProgressWhileRunning::tick, this);
    }
    ~ProgressWhileRunning()
    {
        if (progress_)
            sqlite3_progress_handler(db_.handle(), 0, nullptr, nullptr);
    }
    void step(const QString& name)
    {
        step_ = name;
        if (progress_)
            progress_(step_);
        shown_.start();
    }

private:
    static int tick(void* self)
    {
        auto* p = static_cast<ProgressWhileRunning*>(self);
        if (p->shown_.isValid() && p->shown_.elapsed() >= 50) {
            p->progress_(p->step_);
            p->shown_.start();
        }
        return 0;
    }

    Connection& db_;
    const UpgradeProgress& progress_;
    QString step_;
    QElapsedTimer shown_;
};

} // namespace

bool inherited_recording_needed()
{
    return !upgrade_recorders().empty() && g_database.is_open() && !stored_generation(g_database).inherited_recorded;
}

Outcome record_inherited_once(const UpgradeProgress& progress)
{
    const auto failed = [] {
        return database_error_outcome(g_database, QStringLiteral("sjjg"), QStringLiteral("数据更新出错啦！"),
                                      kWriteRoomBytes);
    };
    if (!inherited_recording_needed())
        return done_outcome();
    if (!g_database.begin_transaction())
        return failed();
    // Another copy of the program may have recorded it while this one waited.
    if (stored_generation(g_database).inherited_recorded) {
        g_database.rollback_transaction();
        return done_outcome();
    }
    // The whole check of the file runs here: the window says so, and is
    // painted while its statements run.
    ProgressWhileRunning running(g_database, progress);
    running.step(QStringLiteral("正在检查数据库，请稍候……"));
    for (const UpgradeRecorder& record : upgrade_recorders())
        if (!record(g_database)) {
            g_database.rollback_keeping_error();
            return failed();
        }
    if (!g_database.execute(QStringLiteral("UPDATE sjjg SET JC = 1")) || !g_database.commit_transaction()) {
        g_database.rollback_keeping_error();
        return failed();
    }
    return done_outcome();
}

namespace {

// The orders' figures two kept tables are filled or compared from, read in
// one pass of wxsj in the table's own order: each kind and state's count and
// charges as the state totals' fill gives them (added as total() adds them,
// in the order read), and the highest stamp as the stamp
// counters' raise takes it. Their statements read the orders twice, the
// state totals' through the kinds' index and a sort of every order.
class OrderFigures {
public:
    // Reads the orders unless they were read since the last forget(): false
    // after a failure (the connection's error says it). A kind or state
    // stored as a number, which a group by compares as a number, leaves the
    // figures unusable: the statements then decide.
    bool read(Connection& db)
    {
        if (read_ != Read::Not)
            return true;
        states_.clear();
        highest_stamp_ = 0;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db.handle(),
                               "SELECT KID, coalesce(HHZT, ''), JCF, CLF, QTF, HJJE, CAST(XGBJ AS INTEGER) FROM wxsj",
                               -1, &stmt, nullptr)
            != SQLITE_OK)
            return failed(db, stmt);
        std::unordered_map<std::string, size_t> found;
        std::string key;
        bool stamped = false;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (sqlite3_column_type(stmt, 6) != SQLITE_NULL) {
                const qint64 stamp = sqlite3_column_int64(stmt, 6);
                highest_stamp_ = stamped ? std::max(highest_stamp_, stamp) : stamp;
                stamped = true;
            }
            const int kid_type = sqlite3_column_type(stmt, 0);
            if (kid_type == SQLITE_NULL)
                continue;
            const int state_type = sqlite3_column_type(stmt, 1);
            if (kid_type == SQLITE_INTEGER || kid_type == SQLITE_FLOAT || state_type == SQLITE_INTEGER
                || state_type == SQLITE_FLOAT) {
                sqlite3_finalize(stmt);
                read_ = Read::Unusable;
                return true;
            }
            const std::string_view kid = bytes(stmt, 0, kid_type);
            const std::string_view state = bytes(stmt, 1, state_type);
            key.clear();
            append_key(key, kid_type, kid);
            append_key(key, state_type, state);
            auto at = found.find(key);
            if (at == found.end()) {
                at = found.emplace(key, states_.size()).first;
                states_.push_back({kid_type, QByteArray(kid.data(), static_cast<qsizetype>(kid.size())), state_type,
                                   QByteArray(state.data(), static_cast<qsizetype>(state.size()))});
            }
            State& figures = states_[at->second];
            ++figures.n;
            for (int i = 0; i < 4; ++i)
                figures.sums[i].add(stmt, 2 + i);
        }
        if (rc != SQLITE_DONE)
            return failed(db, stmt);
        sqlite3_finalize(stmt);
        read_ = Read::Usable;
        return true;
    }
    bool usable() const { return read_ == Read::Usable; }
    // The orders changed since they were read.
    void forget() { read_ = Read::Not; }

    // The state totals' rows, put into the table (empty) as its fill would.
    bool write_states(Connection& db, const QString& table) const
    {
        sqlite3_stmt* stmt = nullptr;
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (KID, HHZT, N, JCF, CLF, QTF, HJJE) VALUES (?, ?, ?, ?, "
                                              "?, ?, ?)")
                                   .arg(table)
                                   .toUtf8();
        if (sqlite3_prepare_v2(db.handle(), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return failed(db, stmt);
        for (const State& figures : states_) {
            bind(stmt, 1, figures.kid_type, figures.kid);
            bind(stmt, 2, figures.state_type, figures.state);
            sqlite3_bind_int64(stmt, 3, figures.n);
            for (int i = 0; i < 4; ++i)
                sqlite3_bind_double(stmt, 4 + i, figures.sums[i].total());
            if (sqlite3_step(stmt) != SQLITE_DONE)
                return failed(db, stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        return true;
    }
    // The stamp counters raised as raise_stamp_counters_sql() raises them.
    bool raise_stamp_counters(Connection& db) const
    {
        return db.execute(raise_stamp_counters_sql_with(QStringLiteral("?")), {highest_stamp_});
    }

private:
    struct State {
        int kid_type;
        QByteArray kid;
        int state_type;
        QByteArray state;
        qint64 n = 0;
        SqlSum sums[4];  // JCF, CLF, QTF, HJJE
    };

    // The value's bytes, valid until the next step.
    static std::string_view bytes(sqlite3_stmt* stmt, int column, int type)
    {
        const void* data = type == SQLITE_BLOB ? sqlite3_column_blob(stmt, column) : sqlite3_column_text(stmt, column);
        const int size = sqlite3_column_bytes(stmt, column);
        return data ? std::string_view(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string_view();
    }
    static void append_key(std::string& key, int type, std::string_view value)
    {
        key.push_back(static_cast<char>(type));
        const auto size = static_cast<quint32>(value.size());
        key.append(reinterpret_cast<const char*>(&size), sizeof size);
        key.append(value);
    }
    static void bind(sqlite3_stmt* stmt, int at, int type, const QByteArray& value)
    {
        if (type == SQLITE_BLOB)
            sqlite3_bind_blob(stmt, at, value.constData(), static_cast<int>(value.size()), SQLITE_STATIC);
        else
            sqlite3_bind_text(stmt, at, value.constData(), static_cast<int>(value.size()), SQLITE_STATIC);
    }
    static bool failed(Connection& db, sqlite3_stmt* stmt)
    {
        db.set_error(QString::fromUtf8(sqlite3_errmsg(db.handle())), sqlite3_extended_errcode(db.handle()));
        sqlite3_finalize(stmt);
        return false;
    }

    enum class Read { Not, Usable, Unusable };
    std::vector<State> states_;
    qint64 highest_stamp_ = 0;
    Read read_ = Read::Not;
};

// The kept tables the upgrade compares with a fresh fill (compare_kept_tables):
// those its steps neither create nor fill.
std::vector<std::pair<QString, QString>> kept_tables_to_compare(const SchemaGap& gap)
{
    std::vector<std::pair<QString, QString>> compared;
    if (!gap.compare_kept_tables)
        return compared;
    for (const auto& [table, fill] : kept_table_fills())
        if (std::none_of(gap.steps.begin(), gap.steps.end(), [&](const SchemaGap::Step& step) { return step.sql == fill; })
            && !fills_later(gap, table))
            compared.push_back({table, fill});
    return compared;
}

// The state totals' table, filled from the orders' figures.
constexpr const char* kStateTotalsTable = "wxsj_zt";

// The fill kept_table_fills() gives the table.
QString kept_table_fill(const QString& table)
{
    for (const auto& [kept, fill] : kept_table_fills())
        if (kept == table)
            return fill;
    return {};
}

// The statements of the kept tables' fills (their emptying, their fills,
// their fills left for later): none changes an order.
QSet<QString> kept_table_statements()
{
    QSet<QString> statements;
    for (const auto& [table, fill] : kept_table_fills()) {
        statements << fill << QStringLiteral("DELETE FROM ") + table;
        for (const QString& later : fill_later_sql(table))
            statements << later;
    }
    return statements;
}

// Fills the kept table afresh inside a savepoint and keeps the fill only when
// it differs from what the table held: figures to six decimals (the kept sums
// gather rounding dust in another order than the fill's), a row of nothing
// but zeros (a kind whose last order went) as no row. The state totals are
// compared with the orders' figures, and filled only when they differ. The
// stamp counters are only ever raised. False after a failure (the
// connection's error says it).
bool refill_kept_table_if_it_differs(Connection& db, const QString& table, const QString& fill, OrderFigures& orders)
{
    const bool from_orders = table == QLatin1String(kStampCounterTable) || table == QLatin1String(kStateTotalsTable);
    if (from_orders && !orders.read(db))
        return false;
    if (table == QLatin1String(kStampCounterTable))
        return orders.usable() ? orders.raise_stamp_counters(db) : fill_kept_table_afresh(db, table, fill);
    QStringList columns, zeros;
    {
        RecordSet rs(db);
        if (!rs.open(QStringLiteral("PRAGMA table_info(%1)").arg(quoted_name(table))))
            return false;
        // cid, name, type, notnull, dflt_value, pk
        while (rs.next()) {
            const QString name = quoted_name(rs.text(1));
            columns << (rs.text(2).compare(QLatin1String("REAL"), Qt::CaseInsensitive) == 0
                            ? QStringLiteral("round(%1, 6)").arg(name)
                            : name);
            if (rs.number(5) == 0)
                zeros << name + QStringLiteral(" = 0");
        }
    }
    const auto rows_of = [&](const QString& from) {
        return QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), from)
               + (zeros.isEmpty() ? QString() : QStringLiteral(" WHERE NOT (%1)").arg(zeros.join(QStringLiteral(" AND "))));
    };
    const QString before = QStringLiteral("temp.kept_before");
    const QString kept = QStringLiteral("main.") + quoted_name(table);
    if (!db.execute(QStringLiteral("SAVEPOINT kept_compare")))
        return false;
    bool differs = false;
    const bool fresh_from_orders = table == QLatin1String(kStateTotalsTable) && orders.usable();
    // The fresh rows: the fill's in the table (what it held set aside), or
    // the orders' figures beside it.
    const QString fresh = fresh_from_orders ? before : kept;
    const QString held = fresh_from_orders ? kept : before;
    bool ok = db.execute(QStringLiteral("CREATE TEMP TABLE kept_before AS SELECT * FROM %1%2")
                             .arg(kept, fresh_from_orders ? QStringLiteral(" WHERE false") : QString()))
              && (fresh_from_orders ? orders.write_states(db, before) : fill_kept_table_afresh(db, table, fill));
    if (ok) {
        RecordSet rs(db);
        ok = rs.open(QStringLiteral("SELECT EXISTS (%1 EXCEPT %2) OR EXISTS (%2 EXCEPT %1)")
                         .arg(rows_of(held), rows_of(fresh)))
             && rs.next();
        differs = ok && rs.number(0) != 0;
    }
    if (ok && differs && fresh_from_orders)
        ok = fill_kept_table_afresh(db, table, fill);
    if (ok && differs) {
        ok = db.execute(QStringLiteral("RELEASE kept_compare"))
             && db.execute(QStringLiteral("DROP TABLE temp.kept_before"));
        return ok;
    }
    // The same (or a failure): as it was.
    const QString error = db.last_error();
    const int code = db.last_error_code();
    db.execute(QStringLiteral("ROLLBACK TO kept_compare"));
    db.execute(QStringLiteral("RELEASE kept_compare"));
    if (!ok)
        db.set_error(error, code);
    return ok;
}

// The tables the gap makes an index on (tables_read_ahead), each read whole
// by the index's build (a large shop's orders: 430 MB at 800 000), have their
// rows' pages named to the system ahead of it on a thread of their own
// (page_prefetch.h), in the order the steps build on them: a file the backup's copy has
// pushed out of the system's cache is read in large pieces, not a page at a
// time behind the build. A hint only: the steps read and build the same.
class TablesReadAhead {
public:
    TablesReadAhead(Connection& db, const SchemaGap& gap)
    {
        const QStringList tables = tables_read_ahead(gap);
        std::vector<TablePages> pages;
        for (const QString& table : tables)
            if (const TablePages p = table_pages(db, table); p.root > 0)
                pages.push_back(p);
        if (pages.empty())
            return;
        reading_ = std::thread([this, pages = std::move(pages)] {
            const std::vector<std::pair<qint64, qint64>> every_row{
                {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}};
            for (const TablePages& p : pages)
                if (!stop_)
                    prefetch_table_rows(p.path, p.page_size, p.root, every_row, &stop_);
        });
    }
    ~TablesReadAhead()
    {
        stop_ = true;
        if (reading_.joinable())
            reading_.join();
    }
    TablesReadAhead(const TablesReadAhead&) = delete;
    TablesReadAhead& operator=(const TablesReadAhead&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread reading_;
};

// The name of a step of the upgrade, as its window shows it.
QString upgrade_step_name(qsizetype index, qsizetype steps, const QString& table)
{
    return QStringLiteral("正在升级数据库：第%1步，共%2步（%3）").arg(index + 1).arg(steps).arg(table);
}

} // namespace

bool upgrade_database_schema(Connection& db, const SchemaGap& gap, QString* failed_table,
                             const UpgradeProgress& progress)
{
    ProgressWhileRunning running(db, progress);
    const auto fail = [&](const QString& table) {
        db.rollback_keeping_error();
        if (failed_table)
            *failed_table = table;
        return false;
    };
    if (!gap.missing_business_tables.isEmpty()) {
        db.set_error(QStringLiteral("no such table: ") + gap.missing_business_tables.join(QStringLiteral(", ")));
        if (failed_table)
            *failed_table = gap.missing_business_tables.first();
        return false;
    }
    if (!gap.later_release.isEmpty()) {
        db.set_error(later_generation_message(gap.later_release));
        if (failed_table)
            *failed_table = QStringLiteral("sjjg");
        return false;
    }
    const std::vector<std::pair<QString, QString>> compared = kept_tables_to_compare(gap);
    const qsizetype steps = static_cast<qsizetype>(gap.steps.size() + 1 + compared.size());
    // The first step is named before the transaction begins: another
    // program's write is waited for under its name.
    running.step(upgrade_step_name(
        0, steps, gap.steps.empty() ? QString::fromLatin1(kQuickSearchIndexTable) : gap.steps.front().table));
    if (!db.begin_transaction())
        return fail(QStringLiteral("xt"));
    // The steps bring up the schema that was compared, not one another process
    // changed meanwhile: only then is the result known to be complete.
    const bool as_compared = gap.schema_cookie >= 0 && schema_cookie(db) == gap.schema_cookie;
    const TablesReadAhead read_ahead(db, gap);
    // The state totals' fill and the stamp counters' raise take the orders'
    // figures, read once between them; any other step but a kept table's
    // fill may change the orders.
    OrderFigures orders;
    const QString state_totals_fill = kept_table_fill(QString::fromLatin1(kStateTotalsTable));
    const QString stamps_raise = raise_stamp_counters_sql();
    const QSet<QString> kept_statements = kept_table_statements();
    for (size_t i = 0; i < gap.steps.size(); ++i) {
        const SchemaGap::Step& step = gap.steps[i];
        running.step(upgrade_step_name(static_cast<qsizetype>(i), steps, step.table));
        const bool from_orders = step.sql == state_totals_fill || step.sql == stamps_raise;
        if (from_orders && !orders.read(db))
            return fail(step.table);
        const bool done_from_orders =
            from_orders && orders.usable()
            && (step.sql == stamps_raise ? orders.raise_stamp_counters(db)
                                         : orders.write_states(db, QString::fromLatin1(kStateTotalsTable)));
        if (from_orders && orders.usable() && !done_from_orders)
            return fail(step.table);
        if (!done_from_orders && !db.execute(step.sql))
            return fail(step.table);
        if (!kept_statements.contains(step.sql))
            orders.forget();
    }
    qsizetype done = static_cast<qsizetype>(gap.steps.size());
    running.step(upgrade_step_name(done++, steps, QString::fromLatin1(kQuickSearchIndexTable)));
    // The index takes in the orders noted before the upgrade (by other programs).
    if (db.table_exists(QString::fromLatin1(kQuickSearchPendingTable)) && !sync_quick_search_index(db))
        return fail(QString::fromLatin1(kQuickSearchIndexTable));
    // Then it, like every other kept table, is what a fresh fill gives.
    for (const auto& [table, fill] : compared) {
        running.step(upgrade_step_name(done++, steps, table));
        // The quick search's index or the day sums compared with a fresh fill
        // would cost the fill itself: they are filled again after the login
        // instead.
        if (!fill_later_sql(table).isEmpty()) {
            for (const SchemaGap::Step& step : kept_table_fill_steps(table, fill))
                if (!db.execute(step.sql))
                    return fail(table);
            continue;
        }
        if (!refill_kept_table_if_it_differs(db, table, fill, orders))
            return fail(table);
    }
    // The version row: the file now has this program's schema.
    if (!db.execute(QStringLiteral("update xt set XTBB=?"), {QString::fromLatin1(kProgramVersion)})
        || (as_compared && !write_schema_mark(db)) || !db.commit_transaction())
        return fail(QStringLiteral("xt"));
    return true;
}

Outcome upgrade_database_file(const QString& path)
{
    Connection db;
    if (!db.open(path))
        return outcome(OutcomeKind::Failed, QString(), path);
    const SchemaGap gap = compare_with_shipped_schema(db);
    if (!gap.later_release.isEmpty())
        return outcome(OutcomeKind::Refused, later_generation_message(gap.later_release), path);
    if (gap.up_to_date() || upgrade_database_schema(db, gap))
        return done_outcome();
    Outcome o = outcome(OutcomeKind::Failed, QString(), path);
    o.cause = db.last_error();
    return o;
}

bool schema_marked_current(Connection& db)
{
    const int cookie = schema_cookie(db);
    return cookie >= 0 && pragma_number(db, QStringLiteral("user_version")) == schema_mark(cookie);
}

int schema_mark(int schema_cookie)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(schema_fingerprint());
    hash.addData(QByteArray::number(schema_cookie));
    const QByteArray digest = hash.result();
    const int mark = (quint8(digest[0]) & 0x7f) << 24 | quint8(digest[1]) << 16 | quint8(digest[2]) << 8
                     | quint8(digest[3]);
    // 0 is every file's user_version until it is marked.
    return mark == 0 ? 1 : mark;
}

bool mark_schema_if_current(Connection& db)
{
    const SchemaGap gap = compare_with_shipped_schema(db);
    if (!gap.up_to_date() || !db.begin_transaction())
        return false;
    if (schema_cookie(db) == gap.schema_cookie && write_schema_mark(db) && db.commit_transaction())
        return true;
    db.rollback_keeping_error();
    return false;
}

QStringList tables_read_ahead(const SchemaGap& gap)
{
    static const QRegularExpression create_index(QStringLiteral(R"(^\s*CREATE\s+(UNIQUE\s+)?INDEX\s)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    QStringList tables;
    for (const SchemaGap::Step& step : gap.steps)
        if (create_index.match(step.sql).hasMatch() && !tables.contains(step.table, Qt::CaseInsensitive))
            tables << step.table;
    return tables;
}

namespace {

// Runs the work on a thread of its own while this thread calls tell at once
// and then every 20 ms until the work is done: a window that tell paints
// keeps being painted, however long one step of the work holds its thread
// (a sort, a commit's syncs, another program's lock waited for).
void run_aside(const std::function<void()>& work, const std::function<void()>& tell)
{
    std::future<void> done = std::async(std::launch::async, work);
    do
        tell();
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready);
    done.get();
}

// The steps an upgrade on another thread has begun, for this thread to tell
// in their order; the step under way told again while no other has begun.
class StepsBegun {
public:
    // shown: what the window shows until the first step begins.
    explicit StepsBegun(const QString& shown) : last_(shown) {}
    // On the upgrade's thread: a step begun (its name told again while it
    // runs is no new step).
    void begin(const QString& step)
    {
        const std::lock_guard lock(mutex_);
        if (step != last_) {
            last_ = step;
            waiting_ << step;
        }
    }
    // On this thread: each step begun since, or the one under way again.
    void tell(const UpgradeProgress& progress)
    {
        QStringList steps;
        {
            const std::lock_guard lock(mutex_);
            steps = std::exchange(waiting_, {});
            if (steps.isEmpty() && !last_.isEmpty())
                steps << last_;
        }
        for (const QString& step : steps)
            progress(step);
    }

private:
    std::mutex mutex_;
    QString last_;
    QStringList waiting_;
};

// Runs the work on a connection of its own to the system database, opened on
// a thread of its own while this thread tells (run_aside). False when that
// connection could not be opened: the work did not run.
bool run_on_aside_connection(Connection& aside, const std::function<void(Connection&)>& work,
                             const std::function<void()>& tell)
{
    const QString path = g_database.path();
    bool opened = false;
    run_aside(
        [&] {
            opened = aside.open(path);
            if (opened)
                work(aside);
        },
        tell);
    return opened;
}

// The start-up upgrade of the system database. Told, its steps run on a
// connection of their own on a thread of their own, while this thread tells
// the progress which step is under way every 20 ms (what the window shows
// meanwhile: shown, until the first step): the window is painted all along.
// g_database then reads the schema afresh. The failure's error is
// g_database's.
bool upgrade_system_database_schema(const SchemaGap& gap, QString* table, const UpgradeProgress& progress,
                                    const QString& shown)
{
    if (!progress)
        return upgrade_database_schema(g_database, gap, table);
    Connection aside;
    bool upgraded = false;
    StepsBegun steps(shown);
    if (!run_on_aside_connection(
            aside,
            [&](Connection& db) {
                upgraded = upgrade_database_schema(db, gap, table, [&steps](const QString& step) { steps.begin(step); });
            },
            [&] { steps.tell(progress); }))
        return upgrade_database_schema(g_database, gap, table, progress);
    steps.tell(progress);
    // A statement of the schema, which changes nothing: the connection then
    // reads its column lists and statements afresh, as after its own change.
    g_database.execute(QStringLiteral("DROP TABLE IF EXISTS temp.schema_changed_aside"));
    if (!upgraded)
        g_database.set_error(aside.last_error(), aside.last_error_code());
    return upgraded;
}

// The comparison of the system database's schema with the shipped one, on a
// connection of its own on a thread of its own when told meanwhile.
SchemaGap compare_system_database(const std::function<void()>& meanwhile)
{
    SchemaGap gap;
    Connection aside;
    if (!meanwhile
        || !run_on_aside_connection(aside, [&](Connection& db) { gap = compare_with_shipped_schema(db); }, meanwhile))
        return compare_with_shipped_schema(g_database);
    return gap;
}

} // namespace

Outcome bring_system_database_up(const UpgradeProgress& progress, const std::function<void()>& meanwhile)
{
    // Orders other programs wrote meanwhile: brought into the quick search's
    // index now rather than by the next save. Should another computer hold the
    // database, the search still finds them (it tests the noted orders).
    // A file whose schema this program found complete, unchanged since, needs
    // no comparison; the chart's coded subjects are rows, looked for each time.
    // A file a later generation brought up is left as it is: its triggers are
    // not this program's to put back.
    // The program's lists are read each time too (a few rows): another program
    // may have changed their rows without a change of the schema.
    if (stored_generation(g_database).generation == kSchemaGeneration && schema_marked_current(g_database)
        && missing_chart_subject_steps(g_database).empty() && list_row_steps(g_database, shipped_schema()).empty()) {
        sync_quick_search_index(g_database);
        return done_outcome();
    }
    const SchemaGap gap = compare_system_database(meanwhile);
    if (!gap.later_release.isEmpty())
        return outcome(OutcomeKind::Refused, later_generation_message(gap.later_release), resolved_database_path());
    if (!gap.missing_business_tables.isEmpty())
        return outcome(OutcomeKind::Refused, QStringLiteral("连接数据库版本错误!"), resolved_database_path());
    if (gap.up_to_date() && !gap.compare_kept_tables) {
        sync_quick_search_index(g_database);
        return done_outcome();
    }
    // A comparison of the kept tables alone changes nothing but what a fill
    // gives again: no backup is made for it.
    const bool with_backup = !gap.up_to_date();
    const quint64 needed = upgrade_room_needed(g_database, gap, with_backup);
    if (Outcome room = database_room_outcome(g_database, needed); !room.done())
        return room;
    if (!with_backup) {
        const BusyWhile busy;
        QString table;
        if (!upgrade_system_database_schema(gap, &table, progress, QString()))
            return database_error_outcome(g_database, table, QStringLiteral("数据更新出错啦！"), needed);
        return done_outcome();
    }
    const QString backing_up = QStringLiteral("正在备份数据库，请稍候……");
    if (progress)
        progress(backing_up);
    const BusyWhile busy;
    const QString backup = dated_backup_path(QStringLiteral("数据库升级前"), QDateTime::currentDateTime());
    // The copy reads through connections of its own: on a thread of its own,
    // while the window that shows the upgrade keeps being painted.
    // The window shows how much of the file is copied (then the copy's check).
    bool copied = false;
    std::atomic<int> percent = 0;
    const auto copy_shown = [&] { return backing_up + QStringLiteral("%1%").arg(percent.load()); };
    if (progress)
        run_aside(
            [&] { copied = copy_database_file(database_file_path(), backup, CopySource::Live, nullptr, &percent); },
            [&] { progress(copy_shown()); });
    else
        copied = copy_database_file(database_file_path(), backup);
    if (!copied)
        return backup_failure_outcome(database_file_path(), backup);
    QString table;
    if (!upgrade_system_database_schema(gap, &table, progress, copy_shown()))
        return database_error_outcome(g_database, table, QStringLiteral("数据更新出错啦！"), needed);
    return done_outcome();
}

quint64 upgrade_room_needed(Connection& db, const SchemaGap& gap, bool with_backup)
{
    const quint64 file = database_file_bytes(db);
    const auto fills = kept_table_fills();
    const bool grows = gap.compare_kept_tables
                       || std::any_of(gap.steps.begin(), gap.steps.end(), [&](const SchemaGap::Step& step) {
                              return step.sql.startsWith(QStringLiteral("CREATE"), Qt::CaseInsensitive)
                                     || std::any_of(fills.begin(), fills.end(),
                                                    [&](const auto& fill) { return fill.second == step.sql; });
                          });
    return (with_backup ? file : 0) + file + (grows ? file : 0) + kWriteRoomBytes;
}
