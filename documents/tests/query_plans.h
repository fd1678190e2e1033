#pragma once
// The query plans of the statements a routine runs, for tests that make sure a
// lookup goes through an index instead of reading a whole table.

#include "storage/database.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <sqlite3.h>

#include <functional>
#include <map>

// The SQL texts of the statements the code runs on g_database, in order.
inline QList<QByteArray> statements_run(const std::function<void()>& run)
{
    QList<QByteArray> statements;
    const auto trace = [](unsigned, void* context, void* statement, void*) -> int {
        if (const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement)))
            static_cast<QList<QByteArray>*>(context)->append(QByteArray(sql));
        return 0;
    };
    sqlite3* db = g_database.handle();
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, trace, &statements);
    run();
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return statements;
}

// Runs the code and returns one text per step of the plan of every statement it
// ran on g_database, such as "SEARCH wxsj USING COVERING INDEX wxsj_KID (KID=?)".
inline QStringList query_plans(const std::function<void()>& run)
{
    const QList<QByteArray> statements = statements_run(run);
    sqlite3* db = g_database.handle();
    QStringList plans;
    for (const QByteArray& sql : statements) {
        sqlite3_stmt* explain = nullptr;
        const QByteArray text = "EXPLAIN QUERY PLAN " + sql;
        if (sqlite3_prepare_v2(db, text.constData(), -1, &explain, nullptr) != SQLITE_OK) {
            plans << QStringLiteral("cannot explain: ") + QString::fromLatin1(sql);
            sqlite3_finalize(explain);
            continue;
        }
        while (sqlite3_step(explain) == SQLITE_ROW)
            plans << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(explain, 3)));
        sqlite3_finalize(explain);
    }
    return plans;
}

// The plan steps that read a whole table.
inline QStringList table_scans(const QStringList& plans)
{
    QStringList scans;
    for (const QString& step : plans)
        if (step.startsWith(QLatin1String("SCAN")))
            scans << step;
    return scans;
}

// The steps of SQLite's virtual machine the statements the code runs on
// g_database take in all (their triggers' included): a statement that walks
// a table takes steps in proportion to its rows, one that looks rows up by
// key about as many whatever the table's size.
inline qint64 statement_steps(const std::function<void()>& run)
{
    struct Steps {
        std::map<sqlite3_stmt*, int> started;
        qint64 total = 0;
    } steps;
    const auto trace = [](unsigned type, void* context, void* p, void* x) -> int {
        auto* counted = static_cast<Steps*>(context);
        auto* stmt = static_cast<sqlite3_stmt*>(p);
        if (type == SQLITE_TRACE_STMT) {
            // A trigger's program starts within its statement's run.
            const char* text = static_cast<const char*>(x);
            if (!(text && text[0] == '-' && text[1] == '-'))
                counted->started[stmt] = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 0);
        } else if (const auto at = counted->started.find(stmt); at != counted->started.end()) {
            counted->total += sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_VM_STEP, 0) - at->second;
            counted->started.erase(at);
        }
        return 0;
    };
    sqlite3* db = g_database.handle();
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, trace, &steps);
    run();
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return steps.total;
}
