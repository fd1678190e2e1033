#pragma once
// The index of the repair list's quick search: wxsj_cx holds, for every order,
// the keys text_grams gives of the fifteen columns the quick search tests (the
// triggers of wxsj keep it on every write). A search asks it first for the
// orders that may hold the text; the like test over the columns then decides,
// so the search finds exactly what a scan of every order finds.

#include <QString>
#include <QStringList>

class Connection;

inline constexpr const char* kQuickSearchIndexTable = "wxsj_cx";

// The columns the quick search tests, in the order of its like terms.
const QStringList& quick_search_columns();

// A condition on wxsj's ID that holds for every order containing the text in
// one of the columns (and for few others), e.g. "ID in (select ...)"; empty
// when the index cannot narrow the search (no literal text to look for, or one
// so common that reading every order is as quick).
QString quick_search_candidates(Connection& db, const QString& text);

// The statement that fills an empty index from every row of wxsj.
QString quick_search_fill_sql();
