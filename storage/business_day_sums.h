#pragma once
// The business summary's day sums (wxsj_rhz) filled after the login: an
// upgrade that would fill them afresh empties them instead and leaves a mark
// (wxsj_rhz_tc: the highest document ID they hold the sums of). While the
// mark is there the triggers keep only the documents up to it, and slices
// add the rest (fill_orders_slice); the last slice deletes the mark. A reader
// of the sums reads the documents themselves until they are whole.

#include <QStringList>

#include "storage/slice_filling.h"

class Connection;

inline constexpr const char* kBusinessDaySumsFillingTable = "wxsj_rhz_tc";

// The statements that empty the day sums and leave them to be filled later,
// from the first document on: what an upgrade runs in place of the fill.
QStringList business_day_sums_fill_later_sql();

// Whether the day sums hold every document (the table is there and no
// filling is under way); false also when it cannot be read.
bool business_day_sums_whole(Connection& db);

// Adds the sums of up to `documents` more documents past the mark, in one
// short transaction that raises the mark (or deletes it, with the last).
// Done at once when no filling is under way.
SliceFilling fill_business_day_sums_slice(Connection& db, qint64 documents);

// Empties the day sums and fills them afresh with the documents they hold so
// far (every one when no filling is under way), inside the caller's
// transaction: what a check compares them with.
bool fill_business_day_sums_afresh(Connection& db);
