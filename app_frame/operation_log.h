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

// The address that goes into the log rows: the host's first IPv4 address that
// is not a loopback one, empty when there is none.
QString host_address();

// Replaces where host_address() takes the address from (tests); an empty
// function restores the host's own.
using HostAddressSource = std::function<QString()>;
void set_host_address_source(HostAddressSource source);
