#pragma once
// The statistics reports over document lines (wxmx joined with pjsj): which
// kinds a report counts, the conditions every report shares, and its four
// query shapes. No widgets.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "storage/sql_sum.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3_stmt;

enum class ReportShape { LineDetail, PartSummary, PartySummary, PartyDetail };

// A report of the tree: name, condition on klb, query shape, whether a customer
// must be chosen, whether the customer controls are usable.
struct ReportKind {
    QString name;
    QString kinds_condition;
    ReportShape shape;
    bool needs_customer = false;
    bool customer_enabled = false;
};
const QList<ReportKind>& report_kinds();
const ReportKind* find_report_kind(const QString& name);

// " and (prefix.KID = '1' or ...)" over the kinds the condition selects; when no
// kind matches, a condition that matches no line. A failed lookup shows the error
// box and gives the empty text.
QString kinds_filter_for_report(const QString& condition, const QString& prefix);

// The conditions of the report controls.
struct ReportFilter {
    QString from_date;      // yyyy-MM-dd
    QString to_date;        // yyyy-MM-dd, whole day
    QString customer_id;    // empty or "0": none
    QString category_code;  // XMBH of pjlbsj without leading zeros; empty: none
    QString system_class;   // PJFL; empty: none
    QString part_id;        // empty or "0": none
};
QString report_common_conditions(const ReportFilter& filter, ReportShape shape);

struct ReportResult {
    bool ok = false;
    QStringList titles;
    QList<int> widths;
    QList<QStringList> rows;  // one text per column, the last one hidden
};
// A partner's report with at least this many lines (0: any) reads its first
// rows and groups a slice at a time through the other indexes; one with
// fewer reads them through its own lines at once. The setter is for tests.
inline constexpr qint64 kPartnerLinesReadAtOnce = 5000;
void set_partner_lines_read_at_once(qint64 lines);

// The report's statement: the shape's columns over the period, the common
// conditions and the kinds condition, grouped and ordered.
QString report_query_sql(ReportShape shape, const ReportFilter& filter, const QString& kinds_condition);
ReportResult run_report_query(ReportShape shape, const ReportFilter& filter, QString& kinds_condition);

// Whether the shape's rows are the lines themselves (a line report) rather
// than sums of groups of them. Every report is read as it is shown.
bool is_line_report(ReportShape shape);

class ReportParts;
class PartnerWindows;

// A report read as it is shown: the order of its rows read a slice at a time,
// and the rows of any range of those known so far. Errors show the error box.
class ReportReader {
public:
    virtual ~ReportReader() = default;

    const ReportResult& layout() const { return layout_; }  // titles and widths
    bool failed() const { return failed_; }
    bool all_read() const { return all_read_; }
    // Reads the first rows shown at once, for about the time given (a
    // summary's first groups, at least one; what is left follows with
    // read_ids); false after an error.
    virtual bool read_first_rows(std::chrono::milliseconds time) = 0;
    // Reads up to count more lines of the report's order; false after an error.
    virtual bool read_ids(qsizetype count) = 0;
    // The rows known.
    virtual qsizetype size() const = 0;
    // The rows first .. first + count - 1 of those known (fewer at the end).
    virtual bool read_rows(qsizetype first, qsizetype count, QList<QStringList>& rows) = 0;
    // Reads those rows ahead, a few at a time for about the time given (at
    // least a few): true once read_rows gives them all without reading more,
    // false while some remain (or after an error, its box shown and failed()
    // then set).
    virtual bool prepare_rows(qsizetype first, qsizetype count, std::chrono::milliseconds time)
    {
        (void)first, (void)count, (void)time;
        return true;
    }
    // Every row's place read, puts the rows in the order sort_grid_rows would
    // put them in a grid holding them all, by the texts of one column (as
    // numbers unless as_text); false after an error.
    bool sort_lines(int column, bool as_text, bool ascending);
    // The same sort a slice at a time, as a window does it between events:
    // begun, then stepped until sorting() is false, each step reading up to
    // count lines (or groups). A sort begun again starts afresh.
    void begin_sort(int column, bool as_text, bool ascending);
    bool sorting() const { return sort_.has_value(); }
    // Whether the sort waits for its order, worked out in another thread: a
    // step then waits a few milliseconds for it at most.
    virtual bool ordering() const { return sorted_.valid(); }
    // False after an error (the sort given up, its box shown). Every line
    // (or group) is known first, a slice at a time as the search reads them.
    bool sort_step(qsizetype count);

    static constexpr qsizetype kFirstRows = 100;

protected:
    struct SortRequest {
        int column;
        bool as_text;
        bool ascending;
    };
    // A step of a sort with every line (or group) known.
    virtual bool sort_known(qsizetype count) = 0;
    // What a sort begun leaves of the last one's work is dropped.
    virtual void sort_begun() {}
    // The sort given up after an error: false.
    bool give_up_sort();
    // A busy partner's report reads its lines a window at a time for up to
    // half the time first: a partner with few of them in its windows has
    // then read them all, and its first rows are those (none are looked for
    // line by line down the dates' index, which passes over every line of
    // the period that is not the partner's). `time` is left with what
    // remains; false after an error.
    bool read_partner_lines_first(std::chrono::milliseconds& time);
    // An order still worked out in another thread waited for and dropped.
    void drop_order();
    // Whether the order worked out in another thread is there after a wait
    // of a few milliseconds at most (one deferred is worked out now): then
    // `keys` are put in it.
    template <typename Key>
    bool take_order(std::vector<Key>& keys)
    {
        return take_order(sorted_, keys);
    }
    // The same of another order.
    template <typename Key>
    static bool take_order(std::future<std::vector<int>>& order, std::vector<Key>& keys)
    {
        if (order.wait_for(std::chrono::milliseconds(5)) == std::future_status::timeout)
            return false;
        // The keys are moved, not copied: a copy touches every key's data
        // (one miss of the cache each, across the heap), and so does the
        // old list's release.
        std::vector<Key> sorted;
        sorted.reserve(keys.size());
        for (const int i : order.get())
            sorted.push_back(std::move(keys[static_cast<size_t>(i)]));
        keys.swap(sorted);
        return true;
    }
    std::optional<SortRequest> sort_;
    std::future<std::vector<int>> sorted_;  // the sort's order, worked out in another thread
    ReportResult layout_;
    bool all_read_ = false;
    bool failed_ = false;
};

// The reader of the shape's report.
std::unique_ptr<ReportReader> make_report_reader(ReportShape shape, const ReportFilter& filter,
                                                 const QString& kinds_condition);

// A summary report read as it is shown: its groups (the parts its lines
// name) in report order, found a slice of lines at a time through the lines'
// date index, and the sums of a range of them read by their parts' lines.
class ReportGroupReader : public ReportReader {
public:
    ReportGroupReader(ReportShape shape, const ReportFilter& filter, const QString& kinds_condition);
    ~ReportGroupReader() override;
    ReportGroupReader(const ReportGroupReader&) = delete;
    ReportGroupReader& operator=(const ReportGroupReader&) = delete;

    bool read_first_rows(std::chrono::milliseconds time) override;
    bool read_ids(qsizetype count) override;
    qsizetype size() const override;
    // Also while the keys of a report in order of its keys, every line read,
    // wait for their order.
    bool ordering() const override { return sorted_.valid() || keys_sorted_.valid(); }
    bool read_rows(qsizetype first, qsizetype count, QList<QStringList>& rows) override;
    // A group's sums are read through all its part's lines: a view of groups
    // from a file not read lately takes a few milliseconds a group.
    bool prepare_rows(qsizetype first, qsizetype count, std::chrono::milliseconds time) override;

private:
    struct Texts;
    bool sort_known(qsizetype count) override;
    // The rows of the groups of these keys, by key (a group whose lines are
    // gone is missing); false after the error box.
    bool read_group_rows(const std::vector<QByteArray>& keys, QHash<QByteArray, QStringList>& by_key);
    // A group's quantity and amount added up as SQL's sum adds them, in
    // the order its lines are read.
    struct Sum {
        SqlSum quantity;
        SqlSum amount;
    };
    void sort_begun() override;
    // Reads every group's row by the statement (its groups' keys last): each
    // row handed to `row` with its key; false after the error box.
    bool step_groups(const QString& sql, const std::vector<QByteArray>& binds,
                     const std::function<void(const QByteArray&, sqlite3_stmt*)>& row);
    // A step of the first groups' walk down the part index, key by key from
    // the highest: up to `count` keys whose parts the report does not take
    // passed over, and at most one group's row read whole (none when no line
    // of its key is the report's). False after the error box (failed set).
    bool read_first_group(qsizetype count);
    void end_first_groups();

    bool by_last_date_;           // groups in order of their latest line, else by key descending
    bool whole_at_once_ = false;  // the first rows' statement gives every group (its rows kept in prepared_)
    QString keys_sql_;            // the lines' keys, in date order when by_last_date_
    QString first_rows_sql_;      // the first groups by key, their rows whole (a report of one part)
    QString group_sql_;           // the row of the group of one key
    QString rows_sql_;            // the rows of the groups whose keys follow, unordered
    QString sums_sql_;            // each line's key, quantity and amount, in no order
    std::unique_ptr<ReportParts> parts_;
    sqlite3_stmt* keys_ = nullptr;
    // A busy partner's lines walked a window at a time (none for another
    // report): its groups' keys found and their sums added up, the lines in
    // the order of their IDs, the order the report's statement reads them
    // in through the partner's index too. Every line read, a group's row is
    // its part's texts and those sums.
    std::unique_ptr<PartnerWindows> windows_;
    struct WalkedGroup {
        QStringList part;  // the part's four texts, read with the group's first line
        Sum sum;
    };
    QHash<QByteArray, WalkedGroup> walked_groups_;
    // The rows of the groups of these keys made from the groups walked;
    // false after the error box.
    bool make_walked_rows(const std::vector<QByteArray>& keys, QHash<QByteArray, QStringList>& by_key);
    std::vector<QByteArray> keys_read_;  // the groups' keys (stored PJID bytes), in report order once known
    // Their order by key, worked out in another thread once every line is
    // read (keys_read_ then read there, left as they are here).
    std::future<std::vector<int>> keys_sorted_;
    QHash<QByteArray, bool> known_;
    QList<QStringList> first_rows_;
    // The first groups' walk (a report of every part in order of its keys):
    // the keys of the first rows, the next key's statement and the group's,
    // open while it goes on.
    std::vector<QByteArray> first_keys_;
    bool walking_ = false;
    std::optional<QByteArray> walked_;  // the last key the walk met
    sqlite3_stmt* next_key_ = nullptr;
    sqlite3_stmt* group_ = nullptr;
    std::unique_ptr<Texts> texts_;
    // The rows read ahead for the view (by prepare_rows), an empty list for a
    // group gone; only those of the range last prepared are kept (all of
    // them when whole_at_once_).
    QHash<QByteArray, QStringList> prepared_;
    // A sort under way: the sums of the groups met so far (a sum column), or
    // the texts of the groups looked up so far (a part column) among the
    // keys as they stood when the lookups began.
    sqlite3_stmt* sums_ = nullptr;
    bool sums_read_ = false;
    QHash<QByteArray, Sum> sums_of_;
    std::vector<QByteArray> keys_to_look_up_;
    size_t looked_up_ = 0;
    QHash<QByteArray, QString> sort_texts_;
    QStringList texts_made_;          // of the groups in keys_to_look_up_, so far
    bool sort_texts_made_ = false;
};

class ReportLineReader : public ReportReader {
public:
    ReportLineReader(ReportShape shape, const ReportFilter& filter, const QString& kinds_condition);
    ~ReportLineReader() override;
    ReportLineReader(const ReportLineReader&) = delete;
    ReportLineReader& operator=(const ReportLineReader&) = delete;

    // Reads the first kFirstRows rows, shown at once; false after an error.
    bool read_first_rows(std::chrono::milliseconds time) override;
    // Reads up to count more line IDs; false after an error.
    bool read_ids(qsizetype count) override;
    // The lines known: those of the IDs read, or at first the first rows.
    qsizetype size() const override
    {
        return std::max(static_cast<qsizetype>(ids_read_.size()), static_cast<qsizetype>(first_rows_.size()));
    }
    // The rows of the known lines first .. first + count - 1 (fewer at the end).
    bool read_rows(qsizetype first, qsizetype count, QList<QStringList>& rows) override;
    bool ordering() const override { return sorted_ids_.valid(); }

private:
    struct Texts;
    class ColumnTexts;
    // Reads the sort column's texts of count more lines (or parts); with
    // every text read, waits a moment for their order, worked out in another
    // thread, and puts the lines in it.
    bool sort_known(qsizetype count) override;
    void sort_begun() override;
    // Steps the rows' statement over the known lines first .. end - 1 (read
    // by their IDs), handing it to `row` at each; false after the error box.
    bool step_rows(qsizetype first, qsizetype end, const std::function<void(sqlite3_stmt*)>& row);
    // The line's ID is the last shown column's.
    int id_column() const { return static_cast<int>(layout_.titles.size()) - 1; }

    QString report_sql_;
    QList<QStringList> first_rows_;
    // The first groups' walk (a report of every part in order of its keys):
    // the keys of the first rows, the next key's statement and the group's,
    // open while it goes on.
    std::vector<QByteArray> first_keys_;
    bool walking_ = false;
    std::optional<QByteArray> walked_;  // the last key the walk met
    sqlite3_stmt* next_key_ = nullptr;
    sqlite3_stmt* group_ = nullptr;
    QString ids_sql_;              // the lines' IDs in report order (and their parts, with parts_)
    QString column_from_;           // the lines' statement from its from on, in no order
    QString runs_from_;             // the same over the lines of IDs ?1 to ?2, by their IDs
    std::unique_ptr<ReportParts> parts_;  // the parts the lines are tested against, when not joined
    sqlite3_stmt* ids_ = nullptr;  // open while lines remain unread
    std::vector<qint64> ids_read_;
    // A report of one partner (not of one part): its lines are read through
    // the partner's own, with their dates (kept here), and put in report
    // order once all are read.
    bool by_partner_ = false;
    std::vector<std::pair<QByteArray, qint64>> dated_ids_;
    std::unique_ptr<PartnerWindows> windows_;  // the partner's lines walked a window at a time
    QString rows_sql_;
    std::unique_ptr<Texts> texts_;
    // A sort under way: the lines as they stood when their texts began to be
    // read, and the reading of their texts.
    struct SortRoom;
    std::future<std::unique_ptr<SortRoom>> room_;  // for ids_to_sort_ and their texts
    std::vector<qint64> ids_to_sort_;
    std::unique_ptr<ColumnTexts> column_texts_;
    // The lines in their new order, worked out in another thread.
    std::future<std::vector<qint64>> sorted_ids_;
};
