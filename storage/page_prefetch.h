#pragma once
// Telling the system which pages of a table a read is about to visit, so
// that it fetches them together ahead of SQLite, which reads one page at a
// time and waits for each. A hint only: what SQLite reads and finds is the
// same whatever this does, and a file not laid out as expected (or changed
// meanwhile) costs at most a few pages read for nothing.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <utility>
#include <vector>

class Connection;

// Where a table's rows lie in the connection's file: its path, its page size
// and the root page of the table's b-tree (0 when unknown: the table is no
// table, or the query failed, its error left on the connection).
struct TablePages {
    QString path;
    int page_size = 0;
    qint64 root = 0;
};
TablePages table_pages(Connection& db, const QString& table);
// The same for an index.
TablePages index_pages(Connection& db, const QString& index);

// The leaf pages of the table whose b-tree has its root at page `root` that
// hold the rows of the rowid runs (first, last; ascending, not overlapping),
// found through the table's interior pages read from the file at `path`
// (page size `page_size`), handed to the system to read ahead, in the order
// of their rows. Uses no SQLite connection, so it may run in any thread.
// Stops early once `stop` (when given) is set. Returns how many leaf pages
// were named (0 when nothing was done).
qsizetype prefetch_table_rows(const QString& path, int page_size, qint64 root,
                              const std::vector<std::pair<qint64, qint64>>& runs,
                              const std::atomic<bool>* stop = nullptr);
// The runs of consecutive rowids (first, last) of the IDs given in any order,
// ascending and not overlapping, as prefetch_table_rows takes them.
std::vector<std::pair<qint64, qint64>> id_runs(std::vector<qint64> ids);

// The entries (key, from) .. (key, to) of an index of two integer columns.
struct IndexRange {
    qint64 key = 0;
    qint64 from = 0;
    qint64 to = 0;
};
// The same for an index of two integer columns (key, ID), or a table WITHOUT
// ROWID of that key, whose b-tree has its root at page `root`: the leaf pages
// holding the entries of the ranges (in order, not overlapping), named in the
// order of the IDs a read of the keys' entries a range of IDs at a time
// reaches them. Gives up (0) on any page or record it does not expect.
qsizetype prefetch_index_ranges(const QString& path, int page_size, qint64 root,
                                const std::vector<IndexRange>& ranges, const std::atomic<bool>* stop = nullptr);

// The entries (key, from) .. (key, to) of an index whose first column is a
// text of the BINARY collation (`key` its bytes as the file holds them) and
// whose second is an integer, whatever columns follow.
struct TextIndexRange {
    QByteArray key;
    qint64 from = 0;
    qint64 to = 0;
};
// The same for such an index: the leaf pages holding the entries whose first
// two columns lie in the ranges (in order, not overlapping). Gives up (0) on
// a first column of another type, a second that is no integer, a record that
// runs on to other pages or any page it does not expect.
qsizetype prefetch_index_ranges(const QString& path, int page_size, qint64 root,
                                const std::vector<TextIndexRange>& ranges, const std::atomic<bool>* stop = nullptr);
