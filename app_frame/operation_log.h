#pragma once
// The operation log: one row of czjl per action that matters.

#include <QString>

#include <functional>

// Writes the log row: operator and this PC's address, the action, the business
// date with the present hour and minute, and the document concerned (may be
// empty). A failed insert shows the database error box and gives false. A save
// writes its row inside its own transaction, so that the two stand or fall
// together; other callers' actions stand whatever the log did.
bool write_operation_log(const QString& action, const QString& document_id = QString());

// The row of a failed login: no operator is logged in, so the row names the
// name typed in the login window, marked as typed, made safe for a log line
// (typed_name_for_log).
bool write_failed_login_log(const QString& typed_name, const QString& what);
// A name typed in the login window as a log row carries it: without control
// characters and line breaks, cut to kOperatorNameLength characters.
QString typed_name_for_log(const QString& typed);
// The most of a typed name a log row keeps (the login window's name box takes
// any name the staff editor stores).
inline constexpr int kOperatorNameLength = 32;

// Writes the log row of the logged-in operator into the database file at
// path (a restored database before it takes its place); false with nothing
// written when the file cannot be written.
bool write_operation_log_into(const QString& path, const QString& action);

// The address that goes into the log rows: the host's first IPv4 address that
// is not a loopback one, empty when there is none.
QString host_address();

// Replaces where host_address() takes the address from (tests); an empty
// function restores the host's own.
using HostAddressSource = std::function<QString()>;
void set_host_address_source(HostAddressSource source);
