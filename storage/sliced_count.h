#pragma once
// The count behind a paged list: the rows a list's condition selects, counted
// in slices between events so that a page shows at once however large the
// table, and where the rows of a page lie in the table's IDs.

#include "storage/event_turn.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <functional>
#include <future>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "storage/database.h"
#include "storage/page_prefetch.h"
#include "storage/quick_search_index.h"

struct sqlite3;

// The CPU time of the calling thread, in microseconds (0 where unknown).
qint64 thread_cpu_us();

// How many ms of the clock a ms of the thread's own work has taken lately,
// over the statements it gave a time (SliceDeadline): 1 where it has a core
// to itself, up to 2 where it waits for one (a machine busy elsewhere) or for
// the disk. The times of a turn's reading are shared out by it (paced_ms),
// so that the turn, with what it shows after its reading, keeps within its
// time on a busy machine too.
double turn_pace();
// A turn's `ms` at the thread's pace: ms / turn_pace(), at least 1.
qint64 paced_ms(qint64 ms);
// A run of the thread's work that took `wall_us` of the clock and `cpu_us`
// of the thread's CPU time, told to its pace (runs under 2 ms tell nothing).
void note_turn_pace(qint64 wall_us, qint64 cpu_us);
// For tests: the pace as measured so far forgotten (1 until measured again).
void forget_turn_pace();

// Gives up the statement running on a connection once its time is out: its
// step then fails (SQLITE_INTERRUPT) and cut() tells why. The pages it read
// stay in the connection's cache, so that a later try gets further. Its time
// and the thread's CPU time meanwhile tell the thread's pace (turn_pace).
class SliceDeadline {
public:
    SliceDeadline(sqlite3* db, qint64 ms);
    ~SliceDeadline();
    SliceDeadline(const SliceDeadline&) = delete;
    SliceDeadline& operator=(const SliceDeadline&) = delete;
    bool cut() const { return cut_; }

private:
    static int check(void* self);
    sqlite3* db_;
    qint64 ms_;
    QElapsedTimer clock_;
    qint64 cpu_us_ = 0;
    // On the coarse clock (a few ms fine, a few ns to read): when the
    // statement is next looked at closely.
    qint64 next_look_ns_ = 0;
    bool cut_ = false;
};

// Where a word starts in the condition outside quotes and brackets, searching
// from the end; -1 when absent. Words are matched without regard to case and
// must stand alone.
qsizetype last_top_level_word(const QString& text, QLatin1String word);

// A condition as the count of its rows needs it: without its order clause.
QString condition_without_order(const QString& condition);

// The condition's test without its leading "where"; empty when it has none.
QString where_test(const QString& unordered);

// The order of a condition's rows when it is one of ID: oldest first or
// newest first (the list's documented orders), or neither.
enum class IdOrder { None, Ascending, Descending };
IdOrder id_order(const QString& condition);

// The kind (KID) every row the condition's test selects is of, as the
// database holds its text: a "KID = '...'" of the test's top-level "and";
// none when it has no such term, or an "or" beside it.
std::optional<QByteArray> tested_kind(const QString& test);

// The statement counting a condition's rows, its order clause left aside: the
// key of the count in the connection's cache.
QString count_statement(const QString& table, const QString& unordered);

// Counts the rows a list's condition selects, and the totals of chosen columns
// over them, in slices of the range of the table's integer ID, a slice each
// time the event loop is idle, so that the page shows at once however long the
// count takes. The first slice is read at once; a table no wider than it is
// counted at once. A count and sums already cached for the condition (Connection::cached_values)
// are taken as they are; a final one is cached. Any change of the database
// while counting (Connection::count_state) starts the count again, so that it
// ends with exactly what one count of the whole table reads. Closing the
// database stops it. It tells what it reads through its signals; showing it
// is the frame's (PagedCount, app_frame/paged_list.h).
class SlicedCount : public QObject {
    Q_OBJECT
public:
    explicit SlicedCount(Connection& db, QObject* parent = nullptr);
    ~SlicedCount() override;

    // The turn that shows a page begins now, or began `spent_ms` ago (a
    // search that works out its condition first): the page's reading of
    // slices counts from there, so that the turn stays short however long
    // the condition or the page's own reading took.
    void begin_page_turn(qint64 spent_ms = 0);
    // The turn since begin_page_turn, as the thread's pace goes
    // (turn_pace): a search that worked its condition out long enough tells
    // it before the first slice does.
    void note_page_turn_pace() const;
    // The ms since begin_page_turn (0 without), which it then forgets.
    qint64 take_page_turn_ms();
    // The ms since begin_page_turn (0 without), kept.
    qint64 page_turn_ms() const { return page_turn_.isValid() ? page_turn_spent_ms_ + page_turn_.elapsed() : 0; }
    // A page read within the turn that shows it: the slices the count reads
    // meanwhile (its first, those the page may read) count the turn from
    // `spent` ms before now; the page read, a later slice's turn is its own.
    class PageTurn {
    public:
        PageTurn(SlicedCount& count, qint64 spent) : count_(count) { count_.begin_page_turn(spent); }
        ~PageTurn() { count_.take_page_turn_ms(); }
        PageTurn(const PageTurn&) = delete;
        PageTurn& operator=(const PageTurn&) = delete;

    private:
        SlicedCount& count_;
    };

    // The columns whose totals come with the count, from the next start on.
    void set_sum_columns(const QStringList& columns);
    // Statements each giving the least and the largest ID of a part of the
    // condition's rows, the parts together holding them all (ranges an index
    // finds, such as the IDs of a period's rows by their date index, a week
    // at a time), read each time the count begins: the slices then run over
    // the range from the least to the largest alone, not the whole table.
    // The parts are read as the slices are, as many a turn as half a
    // slice's time allows, before the first slice. None: the table's range.
    // From the next start on.
    void set_id_bounds_sql(const QStringList& parts);
    // Where the rows dated outside a period lie, for a condition whose test
    // is a period's dates and further tests: statements each giving the
    // largest ID of a part of the rows dated before the period or not dated
    // (`below`), and the least ID of a part of those dated after it
    // (`above`), the rows those further tests may select among them. Read
    // as the ID bounds are, before them. Between the largest below and the
    // least above every row such a test selects lies in the period: the
    // slices there count through `undated` (the further tests alone), which
    // an index answers without reading the rows for their dates. None read
    // outside the period at all: the slices run over the whole table so,
    // the ID bounds left unread. Empty lists: the condition is counted as it
    // is. From the next start on.
    struct DatedEdges {
        QStringList below;
        QStringList above;
        QString undated;
        bool operator==(const DatedEdges&) const = default;
    };
    void set_dated_edges(const DatedEdges& edges);

    // A count of the groups a condition makes rather than of its rows: the
    // rows of `from` that the condition selects, grouped by the column `key`
    // of the counted table and kept by `having`. The sums are expressions
    // over a group's rows (SQL the caller owns), totalled over the groups.
    // The slices run in the order of the key's index, each holding every row
    // of its groups, so that a group is never split. From the next start on;
    // an empty key counts rows again.
    struct Grouping {
        QString from;     // the tables and joins after "from"
        QString key;      // a column of the counted table, with an index
        QString having;   // " having ..." or empty
        QStringList sums;
        // Further columns a group is made by, after the key (", <column>..."),
        // or empty: the groups still lie within one key each.
        QString by = {};
        bool operator==(const Grouping&) const = default;
    };
    void set_grouping(const Grouping& grouping);
    // Counts the condition's rows (its order clause left aside), unless the
    // same count is under way or done for an unchanged database. The slices
    // run from the end its order begins at: newest first (ORDER BY ID DESC)
    // from the largest ID down, so that its first pages are found first. A
    // count under way the other way round starts again; a final one serves
    // either order. False, with the database's error, when a query fails.
    bool start(const QString& table, const QString& condition);
    void stop();
    // Whether the count is under way (in the condition's order) or done for
    // the table and condition.
    bool counts(const QString& table, const QString& condition) const;
    bool counting() const { return timer_.isActive(); }
    // A count taken final as the connection kept it is final while its
    // slices are read again (rows_range): its count and sums are those kept.
    bool is_final() const { return final_ || recount_.has_value(); }
    // The rows counted so far, and the column totals over them.
    qint64 count() const { return recount_ ? recount_->count : count_; }
    const QList<double>& sums() const { return recount_ ? recount_->sums : sums_; }
    // Reads what is left at once. False when a query fails (after failed).
    bool read_to_end();

    // The page shown of the condition, `rows` rows at the offset: its total
    // is told by page_total_changed until the count is final. A page still
    // waiting for its rows is told by page_ready once the count has read them
    // all, or has ended; one that shows the rows found so far (`grows`) is
    // told too whenever the count has found more of them.
    void follow_page(int offset, int rows, int page_size, bool waiting = false, bool grows = false);
    void leave_page();
    // The rows shown of the page at the offset of the condition, followed
    // while it waits for the rest and the database unchanged since it was
    // shown: a prefix of the page, which a later showing adds rows to; 0 for
    // any other page.
    int page_rows_shown(const QString& table, const QString& condition, int offset);

    // The rows offset .. offset + rows - 1 (in ID order) of the condition
    // counted: the range of IDs that holds them, and how many of the
    // condition's rows in the range come before them. Slices not read yet are
    // read at once up to the last of those rows, for at most `ms` (below 0:
    // however long it takes); when the time is up first, the range holds
    // those of the rows read so far and is not complete. The rows are
    // counted in the condition's order (newest first: from the largest ID
    // down); a final count read the other way round finds them from its
    // other end. A count taken as the connection kept it, whose slices it
    // no longer keeps, reads its slices again from the page's end on (its
    // count and sums still those kept). Nothing for another condition, or a
    // database changed since. A page read within the range reads only its
    // candidates (quick_search_in_range).
    struct RowsRange {
        qint64 from = 0;
        qint64 to = 0;
        qint64 skip = 0;
        bool complete = true;
    };
    std::optional<RowsRange> rows_range(const QString& table, const QString& condition, qint64 offset, qint64 rows,
                                        qint64 ms = -1);

    // The groups offset .. offset + rows - 1 (in the order of the key) of a
    // grouped count: the range of keys that holds them, as a test of the
    // key (" and <table>.<key> > ? and <table>.<key> <= ?", either bound
    // left out at the list's ends) with its values, and how many of the
    // groups in the range come before them. As rows_range: slices not read
    // yet are read at once for at most `ms` (below 0: however long it
    // takes), and a range the time ran out on holds the groups read so far
    // and is not complete; a count taken as the connection kept it, whose
    // slices it no longer keeps, reads them again (its count and sums still
    // those kept). Nothing for another condition or grouping, a count of
    // rows, or a database changed since.
    struct KeysRange {
        QString test;
        QVariantList values;
        qint64 skip = 0;
        bool complete = true;
    };
    std::optional<KeysRange> groups_range(const QString& table, const QString& condition, qint64 offset,
                                          qint64 rows, qint64 ms = -1);

    // The IDs of the rows offset .. offset + rows - 1 of the condition (in
    // its order), when the count has noted them as its slices read them:
    // a count notes the IDs of its first rows (those of the pages asked for
    // through rows_range, two pages' worth at least), so that a page of a
    // search of few matches, spread over the whole table, is read by its
    // IDs rather than by reading the table's slices again. `complete`: the
    // count has read every row of the page (else those found so far).
    // Nothing for another condition, a changed database, or rows it has not
    // noted.
    struct PageIds {
        QList<qint64> ids;
        bool complete = false;
    };
    std::optional<PageIds> page_ids(const QString& table, const QString& condition, qint64 offset, qint64 rows);

    // What the slices of the count under way (or final) read the table
    // through: the table, or the table read by ID alone or through a chosen
    // index (quick_search_slice_table); empty for a count taken as it was
    // cached. A page read within the count's range through the same reads
    // the pages its slices have just read.
    const QString& slice_table() const { return slice_table_; }

    // A page read within the count's range (rows_range) is read in pieces:
    // ranges of IDs each ending where one of the count's slices ends (so
    // that a piece costs about what a slice did), narrower where one runs
    // past its time, as many as `ms` allows in a turn (below 0: all at once).
    // The rows found so far are kept between turns, with the next ID to read
    // from; a page not whole yet (Pending) is shown waiting for its rows and
    // read on in a later turn (follow_page, page_ready), until it is whole:
    // exactly the rows of one read of the range. Each piece reads the
    // `columns` (SQL the caller owns) of the condition's rows in its range
    // through what the count's slices there read (slice_table, the part of a
    // split search, quick_search_split), ordered by `order` (the condition's
    // order clause, ID ascending or descending: the pieces then run down
    // from the range's end); the rows wanted are `rows` from the range's
    // `skip`th on in that order. Another page, columns or range, or a change of the
    // database, begins again.
    enum class PageRead { Whole, Pending, Failed };
    PageRead read_page(const QString& columns, const QString& order, const RowsRange& range, qint64 rows, qint64 ms,
                       QList<QStringList>& read);
    // The time a page's pieces may take in the turn (`spent` the ms the turn
    // has taken before them): what the turn has left of a page's share of it,
    // leaving the rows' showing and painting their time; below 0
    // (no limit) while the page is wanted whole at once (read_to_end). A
    // test's time (set_page_cut_ms) in its place.
    qint64 page_cut_ms(qint64 spent) const;
    // The pieces read of the pages so far (for tests).
    static qint64 page_pieces_read();

    // Each slice that many IDs wide, or holding that many orders of the key
    // that drives a quick search's candidates (0: slices sized to a few tens
    // of ms).
    static void set_slice_width(qint64 ids);
    // The IDs a count's first slice spans (the width set, or else its own).
    static qint64 first_slice_width();

    // The time a page may spend reading slices of the count before it shows
    // (below 0: the program's own). For tests.
    static void set_page_read_ms(qint64 ms);
    // The time a page whose loading has taken `spent` ms so far may still
    // read slices of its count before it shows (rows_range).
    static qint64 page_read_ms(qint64 spent);

    // Whether the rows of a quick search's candidates are named to the system
    // ahead of the slices from the first slice on, rather than once a slice
    // has waited for them. For tests.
    static void set_rows_hinted_always(bool always);
    // Whether the index pages a count of a quick search reads (the
    // quick-search index's, and those of the kind index its candidates are
    // looked up in) are named to the system ahead of it (on by default). For
    // tests and benchmarks.
    static void set_index_hinted(bool hinted);
    // Whether, those on, the kind index's pages are among them (on by
    // default). For benchmarks, to tell its share.
    static void set_kind_index_hinted(bool hinted);

    // The time a page's pieces may take in a turn (below 0: the program's
    // own, what its turn has left of a slice's; set, every page is read in
    // pieces, none by the IDs its count noted). For tests.
    static void set_page_cut_ms(qint64 ms);

    // How long a slice sized to its time may run before it is given up and
    // read again narrower in a later turn (below 0: the program's own). For
    // tests.
    static void set_slice_cut_ms(qint64 ms);

signals:
    // After each slice read between events; is_final() tells the last.
    void progressed();
    // The total of the page followed, the rows counted so far (final: the
    // count is done), told just before progressed.
    void page_total_changed(qint64 total, bool final, int offset, int rows, int page_size);
    // A query of the count failed (the connection holds its error): the count
    // has stopped. Told before progressed.
    void failed(const QString& table);
    // The page followed, shown while waiting for its rows, can now be read
    // whole.
    void page_ready();

private:
    bool begin_count();
    // The slices begin, from next_id_ on.
    void begin_slices();
    // Whether parts of the ID bounds are still to be read before the slices.
    bool bounding() const { return !bounds_left_.isEmpty(); }
    // Reads parts of the ID bounds for half a slice's time; after the last, the
    // slices begin. False when a query fails.
    bool read_id_bounds();
    // The slices from next_id_ on read the test of the part of the condition
    // they lie in (the whole condition, or one part of a split search).
    void begin_part();
    // The part of the condition an ID lies in (0, or 1 from a split search's
    // first scanned ID on), its test, the end of its IDs (not included) and
    // their start.
    int part_of(qint64 id) const;
    QString part_test(qint64 id) const;
    qint64 part_end(qint64 id) const;
    qint64 part_start(qint64 id) const;
    // The ID the next slice reads first (newest first: the one below
    // next_id_), and whether any is left to read.
    qint64 cursor() const { return descending_ ? id_add(next_id_, -1) : next_id_; }
    bool slices_left() const { return descending_ ? next_id_ > first_id_ : next_id_ < end_id_; }
    // The nearest start of a slice above the ID (the least greater), and
    // below it (the largest less), in whichever order the slices were read.
    std::optional<qint64> slice_start_above(qint64 id) const;
    std::optional<qint64> slice_start_below(qint64 id) const;
    // The range of IDs holding the rows offset .. offset + rows - 1 in the
    // order the slices were read, which they all lie within (counted), with
    // the rows of the range before them and those of the range in all.
    RowsRange counted_range(qint64 offset, qint64 rows, qint64& in_range) const;
    // The statement of a page's piece from the ID on (read_page).
    QString piece_sql(qint64 id) const;
    bool read_slice();
    void read_between_events();
    // Stops after the database error box.
    void fail();
    void show_on_page();
    // Tells the page waiting for its rows once the count has read them.
    void show_page_when_read();
    bool page_rows_read() const;
    // The page due after the final slice, and the final count with it.
    void show_due_page();
    // The slices of a final count are kept with its connection, condition and
    // the state of the database they were read in, and taken again with the
    // count (by any list of the process).
    void keep_slices();
    bool take_kept_slices();
    // Those of the connection, which closes.
    void forget_kept_slices();
    // Whether the connection still keeps the final count (and sums).
    bool still_kept();
    // Names to the system, in another thread, the rows of the quick search's
    // candidates the next slices read, and the pages of the kind index they
    // look the candidates up in, once a slice has waited on the disk for
    // them (a file not read lately): the system then reads them together
    // rather than one at a time as each slice asks. A hint only.
    void hint_rows_ahead(bool slice_waited);
    void stop_hints();
    // Names to the system, in another thread, the pages of the quick-search
    // index holding the orders of the keys the count reads, from where it
    // starts, in the order it reads them: on a file not read lately SQLite
    // would wait for each page in turn. A hint only.
    void hint_index_ahead();
    QString count_sql() const;
    QString sums_sql() const;
    // "select count(*), total(..) from <table>" of the count under way, or
    // from `from` in the table's place.
    QString counted_columns(const QString& from = {}, bool ids = false) const;
    bool grouped() const { return !grouped_.key.isEmpty(); }
    // Whether the final count is kept with its sums (Connection::cached_values).
    bool keeps_values() const { return !summed_.isEmpty() || grouped(); }
    // The statement counting the groups of the condition, and totalling them,
    // with `range` added to its test.
    QString grouped_sql(const QString& range = {}) const;
    // The next slice of a grouped count.
    bool read_group_slice();
    // Reads slices at once until `counted` rows (groups) are counted, the
    // count is final or `ms` is up (below 0: never), then goes on between
    // events; false when a query fails.
    bool read_slices_up_to(qint64 counted, qint64 ms);
    // After a slice that took `ms`: the width the next one aims at.
    void aim_width(qint64 ms);
    // How long the slice about to be read may run before it is given up.
    qint64 cut_ms() const;
    // Opens a slice's statement and reads its row; one that may be cut is
    // given up once its time is out (`cut` then true).
    bool read_slice_row(RecordSet& rs, const QString& sql, const QVariantList& params, bool cuttable, bool& cut);
    // The count and sums of the slice read.
    void add_slice(const RecordSet& rs);
    // After the last slice: final, and kept, unless the database changed
    // meanwhile (the count then starts again).
    bool end_count();

    Connection& db_;
    int listener_ = 0;
    QTimer timer_;
    QStringList sum_columns_;
    QStringList id_bounds_sql_;
    DatedEdges dated_edges_;
    // The parts of the dated edges and ID bounds of the count under way
    // still to read, and the least and largest ID of the bounds read (none
    // while they hold no row).
    enum class BoundKind { Below, Above, Range };
    struct BoundPart {
        BoundKind kind;
        QString sql;
    };
    QList<BoundPart> bounds_left_;
    // The largest ID of the rows dated before the period and the least of
    // those after it, of the edges read so far (none while they hold no row).
    std::optional<qint64> below_edge_;
    std::optional<qint64> above_edge_;
    // The IDs whose slices count through the undated test: from .. to (not
    // included); none while the edges are not read, or without them.
    std::optional<std::pair<qint64, qint64>> undated_;
    QString undated_sql_;
    QString undated_noting_sql_;
    bool last_slice_undated_ = false;
    bool bounds_cut_ = false;  // the first part left was given up at its time
    std::optional<std::pair<qint64, qint64>> bounds_;
    QString table_;
    QString condition_;  // without its order clause
    QStringList summed_;  // the columns of the count under way
    Grouping grouping_;
    Grouping grouped_;    // the grouping of the count under way
    // The key of the last group a grouped count has read (none before the
    // first slice).
    std::optional<QString> after_key_;
    // Where each slice of a grouped count starts (after the key of the
    // slice before; none for the first) and the groups counted before it.
    std::vector<std::pair<std::optional<QString>, qint64>> group_slices_;
    Connection::CountState state_;
    // The slices are read newest first: from end_id_ down to first_id_,
    // next_id_ the end (not included) of those not read yet.
    bool descending_ = false;
    qint64 first_id_ = 0;
    qint64 next_id_ = 0;
    qint64 end_id_ = 0;
    // A final count taken as the connection kept it whose slices are read
    // again: what the count and sums are meanwhile.
    struct Recount {
        qint64 count = 0;
        QList<double> sums;
    };
    std::optional<Recount> recount_;
    qint64 width_ = 0;
    // The orders of the driving key a slice holds, when the count reads a
    // quick search's candidates; 0 for slices of a width in IDs.
    qint64 candidates_ = 0;
    // Where each slice read starts and the rows counted before it, and where
    // the next one starts with the rows counted so far.
    std::vector<std::pair<qint64, qint64>> slices_;
    qint64 slice_ms_ = 0;  // the time a slice aims at; 0 before the first
    // The statement of a slice of the count (its range ?1, ?2), made when
    // the count begins.
    QString slice_sql_;
    // The same, with the IDs of the slice's rows (group_concat): a slice
    // read while the count has noted every row before it and fewer than
    // noted_rows_.
    QString noting_sql_;
    qint64 noted_rows_ = 0;
    // The IDs of the count's first rows, in the order its slices read them;
    // every row counted so far while their number equals the count.
    QList<qint64> noted_ids_;
    QString slice_table_;
    // A search split at the filled part of the quick-search index: its
    // parts, each counted (and its pages read) through its own statement.
    std::optional<QuickSearchSplit> split_;
    // What the slices of each part read the table through (empty: not
    // known, the table).
    QString part_tables_[2];
    QElapsedTimer shown_;  // since the progress was last shown
    QElapsedTimer page_turn_;
    qint64 page_turn_cpu_us_ = 0;
    qint64 page_turn_spent_ms_ = 0;
    // A slice between events takes a turn of its own.
    TurnTaker turn_taker_;
    qint64 count_ = 0;
    QList<double> sums_;
    bool final_ = false;
    bool following_ = false;
    int offset_ = 0;
    int rows_ = 0;
    int page_size_ = 0;
    bool waiting_ = false;
    bool grows_ = false;
    Connection::CountState shown_state_;
    // The page's rows are read: the page is read in the next turn.
    bool page_due_ = false;
    // What the hints of a quick search's count (hint_rows_ahead) need that
    // stays the same while it counts: worked out as the count begins, the
    // trees' roots at its first hint (most counts never hint).
    enum class KindLookUp { None, Each, Range };
    struct RowHints {
        QString test;             // the condition's test
        bool reads_rows = false;  // the count reads the candidates' rows
        // The kind the test selects, and how the slice's statement looks
        // each candidate's kind up.
        std::optional<QByteArray> kind;
        KindLookUp look_up = KindLookUp::None;
        std::optional<TablePages> rows;   // the counted table's tree
        std::optional<TablePages> kinds;  // the kind index's
    };
    RowHints row_hints_;
    // The rows hinted so far lie below this ID (hint_rows_ahead).
    bool hinting_ = false;
    qint64 hinted_to_ = 0;
    std::future<void> hints_;
    std::future<void> index_hints_;
    // The page read in pieces (read_page): what it reads, and how far it
    // has come.
    struct PageReading {
        bool active = false;
        bool descending = false;  // the pieces run down from the range's end
        QString columns;
        QString order;
        RowsRange range;
        qint64 rows = 0;
        Connection::CountState state;
        qint64 next = 0;       // the ID the next piece reads from
        qint64 skip_left = 0;  // rows of the range still to pass over
        qint64 width = std::numeric_limits<qint64>::max();  // the widest piece, in IDs
        QList<QStringList> read;
        bool whole() const;
    };
    // Reads the next piece, for at most `ms` (below 0: whole); false when
    // the query fails.
    bool read_page_piece(qint64 ms);
    PageReading page_reading_;
    bool page_wanted_whole_ = false;
    std::atomic<bool> stop_hints_{false};
};

// The statement counting the groups a condition's rows make (its order
// clause left aside) and totalling their sums, with `range` added to its
// test: the key of a grouped count in the connection's cache.
QString grouped_count_statement(const QString& table, const QString& unordered, const SlicedCount::Grouping& grouping,
                                const QString& range = {});

// The `columns` (SQL the caller owns) of the table's rows of those IDs, in
// the order given (SlicedCount::page_ids); false when the query fails (its
// error taken).
bool read_rows_by_ids(Connection& db, const QString& table, const QString& columns, const QList<qint64>& ids,
                      QList<QStringList>& read);

// Reads the rows of a table whose key lies in a range in slices between
// events, for a statistic over more rows than a turn may read. The slices run
// in the order of the key's index (one led by the range's test), each holding
// every row of its keys and sized to a few tens of ms (SlicedCount's width
// for tests, in rows); the rows arrive as one statement over the whole range
// would read them through that index. The first slice is read at once: a
// range no wider than it is read whole at once. Any change of the database
// while reading (Connection::count_state) reads the range again from its
// start, so that it ends with exactly what one statement reads. Closing the
// database stops it.
class SlicedRange : public QObject {
    Q_OBJECT
public:
    struct Range {
        QString table;
        QString test;  // a test the index leads with ("KID = '1'"), SQL the caller owns
        QString key;   // a text column: the slices run along it
        std::optional<QString> from;  // key >= from; none: from the rows with no key on
        std::optional<QString> to;    // key <= to; none: to the last
        QString filter;               // a further test of the rows, or empty
        QVariantList filter_values;
    };
    // Reads the rows of one slice, those `where` (without the word) selects,
    // its values in `values`. False when its statement failed: what it read
    // of the slice then counts for nothing.
    using Reader = std::function<bool(const QString& where, const QVariantList& values)>;

    explicit SlicedRange(Connection& db, QObject* parent = nullptr);
    ~SlicedRange() override;
    // Stops what is under way and reads the range: `begin` before its first
    // slice (and before it is read again from its start), `read` for each
    // slice. False when a slice read at once failed (reading has stopped).
    bool start(const Range& range, std::function<void()> begin, Reader read);
    void stop();
    bool reading() const { return timer_.isActive(); }
    bool is_final() const { return final_; }

signals:
    // The last slice read between events (not for a range start read whole).
    void finished();
    // A slice's statement failed (the connection holds its error): reading
    // has stopped.
    void failed();

private:
    void begin_range();
    bool read_slice();
    void read_between_events();

    Connection& db_;
    int listener_ = 0;
    QTimer timer_;
    Range range_;
    std::function<void()> begin_;
    Reader read_;
    Connection::CountState state_;
    bool nulls_read_ = false;
    std::optional<QString> after_;  // the last key read
    qint64 width_ = 0;              // the rows a slice aims at holding
    qint64 slice_ms_ = 0;           // the time a slice aims at; 0 before the first
    bool final_ = false;
    TurnTaker turn_taker_;
};
