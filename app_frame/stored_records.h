#pragma once
// The record helpers of the windows over g_database, and the database's error
// box. The connection and its statements are storage's (storage/database.h);
// these read and write for a window and show the one box of a failure.

#include "storage/database.h"

#include <QString>
#include <QVariantList>

#include <functional>

// Opens g_database on the system database after moving aside a log beside it
// that is not its own (set_aside_foreign_logs); false after a message.
bool open_system_database();

// The error box of a failed query or statement; when another computer held the
// database past the busy timeout, the busy message instead.
bool show_db_error(const QString& context, const QString& message);

// The same for a command that knows the room it needs on the database's disk
// (a compact, the start-up upgrade): a full disk names that figure.
bool show_db_error(const QString& context, const QString& message, quint64 room_needed);

// Runs the statement; on failure shows show_db_error(context, message) and
// returns false.
bool execute_or_show_error(const QString& sql, const QVariantList& params, const QString& context,
                           const QString& message);

// "数据库正被其他电脑使用，请稍后再试！"
void show_database_busy();

// True, after telling the operator to restart, when the database file was
// replaced under g_database (a restore on another computer).
bool database_replaced_refused();

// Runs the writes in one write transaction (BEGIN IMMEDIATE: it waits for
// another computer's write within the busy timeout): BEGIN and COMMIT checked,
// any failure rolled back. Every check that reads what the writes then write
// belongs inside, so that nothing can change in between. Message boxes shown
// inside appear after the transaction has ended. A database file replaced under
// the connection refuses before BEGIN. A failing write has shown its own box;
// a failed BEGIN or COMMIT shows the database error box with the context and
// message. True only after COMMIT.
bool run_checked_transaction(const QString& context, const QString& message, const std::function<bool()>& writes);

QString read_field_value(const QString& table, const QString& field, QString& condition);

QString read_field_by_key(const QString& table, const QString& field, const QString& value,
                          const QString& key = QStringLiteral("ID"));

// SZ of the sysinfo setting row whose BH is key; the fallback when the database
// has no such row (databases of the older program lack the newer settings).
QString read_setting(const QString& key, const QString& fallback = QString());

// True when the sysinfo switch of that key is set ("真"); any other value, and
// a missing row, is off.
bool setting_is_on(const QString& key);

bool save_record(const QString& table, const FieldValues& values, const QString& id);

bool has_child_codes(const QString& table, const QString& code);

int count_other_records(const QString& table, const QString& own_id, QString& condition);

QString sum_quantity_or_amount(const QString& table, const QString& condition, int which = 0);

bool check_record_unreferenced(const QString& field, const QString& id);

// Whether the disk of the database's file has `needed` bytes free; when not,
// after the message that names the file and that figure.
bool database_disk_has_room(Connection& db, quint64 needed);

void compact_database();

// An update of a stored record (or records): like execute_or_show_error, and
// when it changed no row shows record_deleted_message() and returns false.
// save_record's update goes through it.
bool update_stored_record(const QString& sql, const QVariantList& params, const QString& context,
                          const QString& message);

