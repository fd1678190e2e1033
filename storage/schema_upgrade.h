#pragma once
// Bringing a database of the older program, or of an earlier release, up to the
// schema this program ships.
//
// The shipped schema is the schema.sql files of every subsystem, compiled in and
// run into a database in memory; what a file lacks of it is found by comparing
// the two (tables, PRAGMA table_info, indexes, views, triggers). Nothing is ever
// dropped or changed; what is missing is added:
// - a column, with the shipped type, default and NOT NULL;
// - an index, view or trigger, by its shipped CREATE statement;
// - a table of the program's own bookkeeping: one the schema creates with
//   "CREATE TABLE IF NOT EXISTS". Every other table is a business table the
//   older program already had: a file lacking one is no database of the program
//   and is refused.

#include <QString>
#include <QStringList>

#include "storage/outcome.h"

#include <functional>
#include <vector>

class Connection;

// One schema.sql file as it was compiled in (generated at build time, in the
// order the shipped database is built from them).
struct SchemaFile {
    const char* name;  // its path in the source tree
    const char* sql;   // its text, UTF-8
};
const std::vector<SchemaFile>& shipped_schema_files();

// The business summary's sums per day, kind and date column, kept by plain-SQL
// triggers of wxsj, wxmx and pjsj; the statement that fills the empty table
// from every document and line, or (range) adds the documents with IDs above
// ?1 up to ?2 (included) and their lines.
inline constexpr const char* kBusinessDaySumsTable = "wxsj_rhz";
QString business_day_sums_fill_sql(bool range = false);

// The bookkeeping tables that triggers keep from the rows of wxsj (and its
// lines), with the statement that fills each when it is new (or emptied).
std::vector<std::pair<QString, QString>> kept_table_fills();
// Empties the kept table and runs its fill (the stamp counters are raised
// only), inside the caller's transaction. The day sums, while they are being
// filled after an upgrade, get only the documents they hold so far.
bool fill_kept_table_afresh(Connection& db, const QString& table, const QString& fill);

// The change-stamp counters of wxsj and ts (the highest stamp each has given or
// seen leave an ID), kept by their triggers; raise_stamp_counters_sql lifts
// each to at least the highest stamp its table holds (never lowers it).
inline constexpr const char* kStampCounterTable = "xgbj_gw";
QString raise_stamp_counters_sql();

// The schema generation of this program, recorded in the file (table sjjg)
// by the upgrade that brings it up. A file of an earlier generation (or none
// recorded) has every kept table filled afresh when it is brought up; a file of
// a later one is not changed.
inline constexpr int kSchemaGeneration = 1;
// What a file records of the generation that last brought it up.
struct StoredGeneration {
    int generation = 0;  // 0: none recorded
    QString release;     // the version text of the release that recorded it
    bool inherited_recorded = false;
};
StoredGeneration stored_generation(Connection& db);
// "此数据库已由较新版本的程序（<release>）升级，……": what a release tells of a file of
// a later generation (release: its version text and generation).
QString later_generation_message(const QString& release);
// The message that refuses the file at path (opened read-only) when a later
// generation brought it up; empty for any other file.
QString later_generation_refusal(const QString& path);

// The business tables of the shipped schema: a database must hold every one.
QStringList shipped_business_tables();

// What a database lacks of the shipped schema.
struct SchemaGap {
    struct Step {
        QString table;  // the table the statement concerns
        QString sql;
    };
    QStringList missing_business_tables;
    // Non-empty: the file was brought up by a program of a later schema
    // generation (this release names it); nothing is to be changed.
    QString later_release;
    // The statements that bring the database up, in the order they run.
    std::vector<Step> steps;
    bool up_to_date() const { return missing_business_tables.isEmpty() && later_release.isEmpty() && steps.empty(); }
    // The database's schema cookie (PRAGMA schema_version) when it was compared.
    int schema_cookie = -1;
    // The file is of this generation but no longer carries the mark of its
    // schema as it is (schema_mark): something other than this program's
    // upgrade changed its schema since (another program dropped triggers,
    // wrote rows and put the same triggers back, say), or a release of
    // another schema brought it up. The upgrade then compares every kept table
    // its steps do not fill with a fresh fill and refills those that differ.
    // (A gap with nothing else is up_to_date(): nothing of the schema is missing.)
    bool compare_kept_tables = false;
};
SchemaGap compare_with_shipped_schema(Connection& db);
// The same against the schema the files describe.
SchemaGap compare_with_schema(Connection& db, const std::vector<SchemaFile>& files);

// A database whose schema this program found complete (or made so) carries in
// its user_version the mark of this program's schema and of the file's schema
// cookie then: any later change of the file's schema changes the cookie, and
// another program's schema gives another mark, and either voids it. Never 0.
int schema_mark(int schema_cookie);
// Whether the database carries the mark of its schema as it is.
bool schema_marked_current(Connection& db);
// Marks the database when it is up to date (in a write transaction of its own,
// its schema unchanged since the comparison); false when it is not, or the
// write failed. The shipped database is built marked.
bool mark_schema_if_current(Connection& db);

// Runs the gap's statements (and the comparison of compare_kept_tables) and
// records the program's version in xt, in one
// transaction (BEGIN and COMMIT checked, rolled back on any failure). On
// failure, failed_table names the table of the statement that failed and the
// connection's last error says why. The upgraded file is marked (schema_mark)
// in the same transaction when its schema is still the one compared. A gap
// with missing business tables is refused without a change.
// What an upgrade is doing, for the window that shows it: called with the
// step's name as each step begins, and again while a long statement runs
// (every 50 ms or so, the same name), so that the caller keeps its window
// painted (input events are for after the upgrade).
using UpgradeProgress = std::function<void(const QString& step)>;

bool upgrade_database_schema(Connection& db, const SchemaGap& gap, QString* failed_table = nullptr,
                             const UpgradeProgress& progress = {});
// The tables the upgrade of the gap makes an index on, each once, in the order
// its steps build on them: an index's build reads its table whole, so the
// upgrade has the system read their rows' pages ahead of the steps (a hint:
// what the steps build is the same without it).
QStringList tables_read_ahead(const SchemaGap& gap);

// A step a subsystem adds to the first start of this program on a file (an
// older file brought up at the start, or a restored backup of one): it runs on
// the system database, inside a transaction of its own, once the schema is
// up, and records what the file brought from earlier releases (what the
// posting checker then names as inherited). It runs once per file: the file
// then records that it ran (sjjg.JC), and no later start or upgrade runs it
// again. False fails the start (the connection's last error says why).
using UpgradeRecorder = std::function<bool(Connection& db)>;
void add_upgrade_recorder(UpgradeRecorder recorder);
// A recorder is registered and the open system database has not had what it
// brought recorded yet.
bool inherited_recording_needed();
// Runs the recorders on the system database in one write transaction and marks
// the file (sjjg.JC), once: nothing when it is not needed, or when another
// copy of the program recorded it meanwhile. The start-up upgrade does not
// call it: the frame runs it, before the shop's first write
// (app_frame/inherited_recording.h). progress is told the check's step
// ("正在检查数据库，请稍候……") while it runs. Failed with the database's error.
Outcome record_inherited_once(const UpgradeProgress& progress = {});

// Restore: brings the database file at path (the restored copy, not yet in
// place) up to the shipped schema. Refused (a later generation's file) or
// Failed when it cannot be.
Outcome upgrade_database_file(const QString& path);

// Start-up: brings the open system database up to the shipped schema, after a
// dated backup beside it (数据库升级前 + date and time). Nothing is written when
// it is up to date. A file of this generation that carries the mark of its
// schema as it is (schema_mark) is not compared again. A trigger or view put
// back or replaced has the kept tables it keeps filled afresh in the same
// transaction; a file of an earlier generation has every one. The recorders
// (add_upgrade_recorder) are left to record_inherited_once. Shows the message of a
// failure and returns false: the file lacks a business table or is of a later
// generation (later_generation_message), the backup or the upgrade failed.
// progress, when given, is first called once it is known that the file needs
// the backup and upgrade (a large file takes a while: the caller shows each
// step on screen), then through the backup and every step.
// A file whose schema changed since this program last marked it has its
// kept tables compared (and refilled where they differ) in the same way,
// without the backup when nothing else is to be done; the program's lists
// (the kinds the day sums keep) are compared at every start and put back.
// Before any of it, the disk must have the room the upgrade needs
// (upgrade_room_needed); NoRoom names it. The frame shows the outcome
// (upgrade_system_database, app_frame/keeping_roads.h).
// Given meanwhile, the comparison of a file's schema (which a file marked
// current needs not) runs on a connection of its own on a thread of its own,
// while this thread calls meanwhile at once and then every 20 ms: the caller's
// windows keep being painted before the upgrade's window first shows.
Outcome bring_system_database_up(const UpgradeProgress& progress = {}, const std::function<void()>& meanwhile = {});

// The room on the database's disk the start-up upgrade of the gap needs,
// from what it writes: the backup (a copy of the file, when it makes one),
// the transaction's journal (the pages it changes: at most the file) and the
// pages it adds (a kept table filled afresh or from nothing, above all the
// quick search's keys of every order, may take about as much again as the
// file: the index of an upgraded file about doubles it).
quint64 upgrade_room_needed(Connection& db, const SchemaGap& gap, bool with_backup);
