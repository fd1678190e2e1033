// Builds the shipped database: runs every subsystem's schema.sql and seed.sql
// (UTF-8) into a new file, adds the ID high-water triggers of every table, then
// turns every stored text into the program's encoding. The file is marked as
// having the program's schema, which the program then need not compare at
// every start.
//
//   korvel_build_db OUTPUT FILE.sql...

#include "storage/codec.h"
#include "storage/database.h"
#include "storage/id_high_water.h"
#include "storage/schema_upgrade.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <cstdio>

namespace {

// Implements the SQL function to_gbk. A non-text argument is returned unchanged. Text is read as
// UTF-8, using the byte count that SQLite reports, and converted with to_gbk. SQLITE_TRANSIENT
// makes SQLite copy the result, because the local QByteArray is freed when the function returns.
void gbk_function(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QByteArray bytes = to_gbk(QString::fromUtf8(p, sqlite3_value_bytes(argv[0])));
    sqlite3_result_text(ctx, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// Runs every statement in sql. On failure it prints where with SQLite's message to stderr, frees
// that message, and returns false.
bool exec(sqlite3* db, const QByteArray& sql, const QString& where)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(where), error ? error : "error");
    sqlite3_free(error);
    return false;
}

// Returns the first column of each row as text. If the statement cannot be prepared, the list is
// empty; finalizing a null statement does nothing.
QStringList query_column(sqlite3* db, const char* sql)
{
    QStringList out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // At least one SQL file must follow OUTPUT; usage errors exit with 2.
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT FILE.sql...\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    // The build goes into OUTPUT.tmp, with any leftover removed first, so a failed build never
    // touches an existing OUTPUT.
    const QString tmp = out + QStringLiteral(".tmp");
    QFile::remove(tmp);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(tmp).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(tmp));
        return 1;
    }
    // page_size takes effect only before the first page is written. The scripts, the triggers, the
    // text conversion and the sjjg row all run in this one transaction.
    bool ok = exec(db, "PRAGMA page_size=4096; PRAGMA journal_mode=DELETE; BEGIN", QStringLiteral("start"));
    // Files run in argument order, and the first one that cannot be read or fails stops the build.
    for (int i = 2; ok && i < argc; ++i) {
        QFile f(QString::fromLocal8Bit(argv[i]));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            ok = false;
            break;
        }
        ok = exec(db, f.readAll(), f.fileName());
    }
    // Every table with a record ID keeps its high-water mark from the start.
    if (ok)
        for (const QString& sql : id_high_water_statements(query_column(db, kRecordIdTablesSql)))
            ok = ok && exec(db, sql.toUtf8(), QStringLiteral("idgw"));
    // The conversion runs after every script, so every text column of every table is rewritten
    // once. The typeof filter leaves numbers, blobs and NULLs alone, and to_gbk is registered on
    // this connection only.
    if (ok) {
        sqlite3_create_function(db, "to_gbk", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, gbk_function, nullptr,
                                nullptr);
        const QStringList tables =
            query_column(db, "select name from sqlite_master where type='table' and name not like 'sqlite_%'");
        for (const QString& table : tables) {
            const QStringList columns =
                query_column(db, QStringLiteral("select name from pragma_table_info('%1')").arg(table).toUtf8());
            for (const QString& c : columns) {
                const QString sql = QStringLiteral("update \"%1\" set \"%2\"=to_gbk(\"%2\") where typeof(\"%2\")='text'")
                                        .arg(table, c);
                ok = ok && exec(db, sql.toUtf8(), table);
            }
        }
    }
    // A new shop's file is of this schema generation and brought nothing from
    // earlier releases.
    ok = ok
         && exec(db,
                 QStringLiteral("INSERT INTO sjjg (SD, BB, JC) VALUES (%1, %2, 1)")
                     .arg(kSchemaGeneration)
                     .arg(sql_text(QString::fromLatin1(kProgramVersion)))
                     .toUtf8(),
                 QStringLiteral("sjjg"));
    // VACUUM cannot run inside a transaction, so it follows COMMIT.
    ok = ok && exec(db, "COMMIT", QStringLiteral("commit")) && exec(db, "VACUUM", QStringLiteral("vacuum"));
    // The raw handle is closed before the file is reopened through the program's own Connection.
    sqlite3_close(db);
    if (ok) {
        Connection built;
        // The file is marked only if mark_schema_if_current succeeds; a false result from either
        // call fails the build.
        ok = built.open(tmp) && mark_schema_if_current(built);
        if (!ok)
            std::fprintf(stderr, "%s does not have the program's schema: %s\n", qPrintable(tmp),
                         qPrintable(built.last_error()));
    }
    if (!ok) {
        QFile::remove(tmp);
        return 1;
    }
    // QFile::rename does not overwrite an existing file, so the old OUTPUT is removed first.
    QFile::remove(out);
    if (!QFile::rename(tmp, out)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
