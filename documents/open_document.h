#pragma once
// Opening a stored document in the window of its kind, and the table that holds
// the counterparty of a kind's documents.

#include "app_frame/document_kind.h"

#include <QString>

// Opens the document named by "document ID|kind ID" modally in the window of
// its kind's family, with the tag "修改". The right "913" + kind ID is checked
// (with its message), then may_reach_stored_order at this moment. A text
// without "|", a kind without window family or an empty document ID opens
// nothing. Kinds switched off still open.
void open_document(const QString& handover);

// The counterparty table of a kind, by the second character of its business
// category: "3" ygsj, "2" dqpp, "5" kfsj, "1" khsj, otherwise empty.
QString party_table_for_kind(const DocumentKind& kind);
