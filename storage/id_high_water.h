#pragma once
// Record IDs are never given twice within a table. SQLite gives a new row the
// highest ID of its table plus one, so deleting the newest row would hand its ID
// to the next record, and whatever still names the old record (an order's brand,
// a ledger row's party) would name the new one. Each table therefore keeps the
// highest ID it ever held:
//
// - the table idgw (BM = table name in lower case, ZDID = highest ID deleted);
// - an AFTER DELETE trigger idgw_<table> on every table whose ID is its INTEGER
//   PRIMARY KEY, which raises the mark to the deleted ID;
// - every insert of the program gives the new row its ID explicitly,
//   max(mark, highest ID) + 1 (insert_record, database.h), in the same statement.
//
// The shipped database carries all of it; ensure_id_high_water adds what an older
// database lacks, without rebuilding any table.

#include "storage/database.h"

#include <QString>
#include <QStringList>

#include <optional>

inline const QString kIdHighWaterTable = QStringLiteral("idgw");

// The query listing the tables whose ID is their INTEGER PRIMARY KEY (one column
// "name"), for a database open by this program or by the database builder.
extern const char* const kRecordIdTablesSql;

// The statements that create the mark table and the delete trigger of each of the
// tables; every one is "if not exists", so running them again changes nothing.
// Names that are not plain identifiers are left out.
QStringList id_high_water_statements(const QStringList& tables);

// The trigger statements of id_high_water_statements that the database still
// lacks (the table itself left out), in order; a trigger under one of their
// names whose text differs is dropped first and made again.
QStringList missing_id_high_water_triggers(Connection& db);

// Creates what is missing of the marks on an open database: the table and the
// trigger of every table with a record ID. Idempotent; runs in the caller's
// transaction when there is one. False (with the database's error text in
// db.last_error()) when a statement fails.
bool ensure_id_high_water(Connection& db);

// Inserts one row of (column, value) pairs into a table of g_database, binding
// every value. Unless the values name the ID, the new row's ID is drawn above
// every ID the table holds and ever held, in the same statement; a database
// without the mark table leaves the choice to SQLite. False on failure, without a
// box (the database's text in g_database.last_error()).
bool insert_record(const QString& table, const FieldValues& values);
// The ID insert_record gives the next new row of the table (a name the caller
// owns): above every ID it holds and ever held; at the end of the 64-bit range,
// the lowest ID above the mark no row holds. nullopt, with the reason in the
// connection's error text (the table has no free ID), when there is none.
std::optional<qint64> new_record_id(Connection& db, const QString& table);
