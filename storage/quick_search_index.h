#pragma once
// The index of the repair list's quick search: wxsj_cx holds, for every order,
// the keys text_grams gives of the fifteen columns the quick search tests, as
// they were when the program last brought it up to date. Between times the
// plain-SQL triggers of wxsj note every order written (by this program or any
// other) in wxsj_cx_dd, with the texts the index still holds keys of. A search
// asks the index for the orders that may hold the text, adds the noted ones,
// and the like test over the columns then decides; so the search finds exactly
// what a scan of every order finds, and never writes.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "storage/slice_filling.h"

class Connection;
struct sqlite3;

// Registers quick_search_keys(ID, from, to, keys[, low, high]) on a connection:
// whether the order holds one of the keys (written "key,key,..."), or given a
// range of keys (low up to high, not included) one of those the index holds in
// it when read, reading the keys' orders of IDs from `from` up to `to` (not
// included) once per range; and quick_search_unlisted_keys(low, high, keys):
// the keys the index holds from low up to high (not included) that the list
// lacks, as a JSON array.
void register_quick_search_functions(sqlite3* db);

inline constexpr const char* kQuickSearchIndexTable = "wxsj_cx";
inline constexpr const char* kQuickSearchPendingTable = "wxsj_cx_dd";
// While the index is filled a slice at a time: the highest order ID filled.
inline constexpr const char* kQuickSearchFillingTable = "wxsj_cx_tc";
// The keys an upgrade set aside, deleted in slices once the index is whole.
inline constexpr const char* kQuickSearchSetAsideTable = "wxsj_cx_jj";
// The index of the orders by kind and ID, then state, number and the visit's
// result: a count of a kind tests those in it without reading the rows.
inline constexpr const char* kKindOrderIndex = "wxsj_KID_ID_HHZT_BH_HFJG";

// The columns the quick search tests, in the order of its like terms.
const QStringList& quick_search_columns();

// A condition on wxsj's ID that holds for every order containing the text in
// one of the columns (and for few others, the noted orders among them), e.g.
// "ID in (select ...)", however many orders hold the text; empty when the
// index cannot narrow the search (no literal text to look for) or a query
// fails. A text of one or two characters reads the orders of each key that
// starts with them, the keys listed, and of those keys the index holds when
// the condition is read that start with them and were not listed (new since:
// the condition, kept, stays exact); a longer one those of the keys of all
// its runs of three (walked together, or the rarest key's tested for others).
// Where the keys are held by a good share of the orders (a short text's keys
// a thirty-second of the orders' worth of index rows, the rarest key of a
// longer one a quarter of the orders, as windows over the table tell it), no
// list is made: each order read is tested against the keys
// (quick_search_keys), whose orders are read once for the range of IDs read;
// a short text whose keys the orders hold several of each (windows over the
// table tell it: a digit, in every phone number) gets none, its orders are
// scanned.
// While the index is being filled (`filling`), those of the orders it holds
// already: the caller reads only the orders up to the highest filled through
// them (quick_search_split).
// `orders`, when given, is told about how many orders the candidates are
// (counted as far as the choice of them did: the rows of the keys listed,
// the steps of a walk, the driving key's orders), to tell which of several
// texts narrows a search most.
QString quick_search_candidates(Connection& db, const QString& text, bool filling = false, qint64* orders = nullptr);

// A search's test (`scan`) holding, among its terms joined by "and", like
// tests of the texts on columns the index holds (any of them: the index holds
// the keys of the fifteen together), narrowed by the candidates of the text
// of fewest: "(candidates and test)", `test` the candidates' test (empty: the
// scan itself; the quick search's own makes more of the index). While the
// index is being filled it is read as the quick search reads it: the orders
// up to the highest filled through the candidates, those past it by the scan
// (quick_search_split). The scan as it is where no text narrows (no index
// ready or filled yet, every text too short or too common: the quick search
// would scan). The like tests still decide, so the orders are the scan's.
QString quick_search_narrowed(Connection& db, const QStringList& texts, const QString& scan, const QString& test = {});

// The test the candidates of quick_search_candidates still need to be the
// orders whose texts hold the text: the like scan of the columns (`scan`);
// for a text of one to three characters, whose keys the index holds exactly
// for every order it is up to date with, only the orders noted since it was
// last brought up to date are scanned, so that a count of a common word reads
// no text of the others; a longer text is looked for in the order number
// first.
QString quick_search_candidate_test(const QString& text, const QString& scan);

// How many steps the candidates' walk of every key together may take before
// the search is left to the rarest key (0: never walked; below 0: the
// program's own allowance). For tests.
void set_quick_search_walk_steps(qint64 steps);
// The index rows past which a key counts as common, so that its count stops
// there and it is not tested on each candidate (0: the program's own, a
// quarter of the orders; set, a short text's keys are tested on each order
// however many of them the orders hold). For tests.
void set_quick_search_common_rows(qint64 rows);

// The condition with every candidate list of the quick search in it narrowed
// to the IDs from the statement's first parameter (?1) up to its second (?2,
// not included): a count or a page of that range of IDs then reads only the
// candidates inside it, rather than every candidate of the text each time,
// and one statement serves every range. A condition without one comes back
// as it is.
QString quick_search_in_range(const QString& condition);

// The bounds of a range of IDs (?1, ?2) to go with the condition that
// quick_search_in_range narrowed to it: written so that a list of candidates
// drives the read ("+ID >= ?1 and +ID < ?2"), or, for candidates tested order
// by order, so that the range does ("ID >= ?1 and ID < ?2").
QString quick_search_id_bounds(const QString& condition);

// What a count's slice of the condition reads: the table, or for candidates
// tested order by order whose rows the text is looked for in, the table read
// through the index that holds their order numbers (so that an order whose
// number holds the text is counted without its row), when the file has it;
// for the candidates of a driving key of which nearly all need their rows
// all the same (of the list's kind, the number not holding the text, as the
// first of them tell), the rows read by ID alone ("NOT INDEXED").
QString quick_search_slice_table(Connection& db, const QString& table, const QString& condition);

// Whether the condition's candidates are those few orders that every key of
// the text holds, walked through the keys together: a count reads them all in
// about the time the search took to find them, so needs no narrow slices.
bool quick_search_walks(const QString& condition);

// Where a range of IDs starting at `from` ends (not included) so that it holds
// `candidates` orders of the key that drives the condition's candidate list;
// the end of the table (max(ID) + 1 or more) when fewer follow. Nothing when
// the condition has no such key (no candidate list, or one of a one- or
// two-character text), or when the query fails.
std::optional<qint64> quick_search_range_end(Connection& db, const QString& condition, qint64 from,
                                             qint64 candidates);

// Where a range of IDs ending at `to` (not included) starts so that it holds
// `candidates` orders of that key: the slices of a count newest first. The
// least ID there is when fewer come before; nothing as above.
std::optional<qint64> quick_search_range_start(Connection& db, const QString& condition, qint64 to,
                                               qint64 candidates);

// The orders of the key that drives the condition's candidate list, from
// the ID `from` on, at most `most` of them, in ID order: the orders whose rows
// a count of the condition reads. Nothing when the condition has no such key,
// or when the query fails.
std::optional<std::vector<qint64>> quick_search_driving_orders(Connection& db, const QString& condition, qint64 from,
                                                               qint64 most);

// The keys of the index whose orders a count of the condition reads, a range
// of IDs at a time: the driving key and those its candidates are looked up
// in, a short text's listed keys, or the keys its orders are tested against;
// sorted. None for a condition without such a list (or a walk of the keys
// together, which reads few of each key's orders).
std::vector<qint64> quick_search_index_keys(const QString& condition);

// Whether a count of the condition reads the row of each candidate (a text
// longer than the index's keys, looked for in the columns) rather than the
// index alone.
bool quick_search_reads_rows(const QString& condition);

// The statement that fills an empty index from every row of wxsj.
QString quick_search_fill_sql();

// The statements that empty the index and its notes and leave it to be filled
// later, a slice at a time from the first order on (fill_quick_search_slice):
// what an upgrade runs in place of the fill. The index's keys are not deleted
// there but set aside whole: the index and the empty wxsj_cx_jj trade names
// (anything wxsj_cx_jj still held of an earlier upgrade is deleted first).
QStringList quick_search_fill_later_sql();

// While the index is being filled: the highest order ID it holds every order
// up to (each either with its present texts' keys or noted in wxsj_cx_dd).
// Nothing when no filling is under way, when no order is filled yet, or when
// it cannot be read.
std::optional<qint64> quick_search_filled_through(Connection& db);

// A search while the index is being filled: the orders up to `filled` (the
// highest filled when the search began) tested by `indexed` (candidates of
// the index and their test), those past it by `scan`. One condition, exact
// whatever SQL reads it; a count or a page reads its two parts each through
// its own statement (quick_search_split_parts). The bound stays that of the
// search: the filling moving on meanwhile counts no order twice nor misses one.
QString quick_search_split(qint64 filled, const QString& indexed, const QString& scan);
struct QuickSearchSplit {
    qint64 first_scanned = 0;  // the first ID the scan reads (filled + 1)
    QString below;  // the test of the orders below first_scanned
    QString above;  // and of those from it on
};
// The two tests of a test holding a split search (quick_search_split), each
// the whole test with the split in it replaced by its part; nothing for any
// other test.
std::optional<QuickSearchSplit> quick_search_split_parts(const QString& test);

// Whether the index holds every order (no filling under way). A search asks
// it before it uses the index; false also when it cannot be read.
bool quick_search_index_ready(Connection& db);
// Whether a filling, or the deletion of the keys set aside, is left to do
// (true also when it cannot be read: the slices then tell the failure).
bool quick_search_filling_left(Connection& db);

// The statement that puts into `into` (a table of GRAM and ID) the keys of
// the orders with IDs above ?1 up to ?2 (included), in key order, leaving out
// the orders noted in wxsj_cx_dd (sync_quick_search_index brings those in).
QString quick_search_fill_orders_sql(const QString& into);

// How far a filling of the index has come (done: the index is whole and no
// key set aside is left).
using QuickSearchFilling = SliceFilling;
// Fills the index with the keys of up to `orders` more orders past the highest
// filled, in one short transaction of its own (the progress kept in
// wxsj_cx_tc, so that a filling cut short goes on at the next start). An
// order noted in wxsj_cx_dd is left to sync_quick_search_index, which brings
// it in with its present texts; the index's key rows make an order filled
// twice no matter. Once the index is whole, each slice deletes about as many
// keys as `orders` orders hold of those set aside (wxsj_cx_jj). Done at once
// when neither is under way.
QuickSearchFilling fill_quick_search_slice(Connection& db, qint64 orders);
// The filling run to its end (QuickSearchIndexFilling, batches and slices
// of `orders` orders), then the keys set aside deleted in slices of as many
// orders' worth; false after a failure.
bool finish_quick_search_filling(Connection& db, qint64 orders = 4096);

// Brings wxsj_cx up to date with the orders noted in wxsj_cx_dd and empties
// that: the keys of the noted old texts go, those of the orders' present texts
// come. While the index is being filled, the orders noted past the highest
// order filled stay noted, the index left as it is for them. Runs inside the
// caller's transaction, or in one of its own outside any; nothing noted, it
// only looks. False with the database's error.
bool sync_quick_search_index(Connection& db);
