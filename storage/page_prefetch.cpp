#include "storage/page_prefetch.h"

#include "storage/database.h"

#include <QFile>

#include <algorithm>
#include <optional>
#include <type_traits>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX

constexpr unsigned char kInteriorTablePage = 0x05;
constexpr unsigned char kLeafTablePage = 0x0d;
constexpr unsigned char kInteriorIndexPage = 0x02;
constexpr unsigned char kLeafIndexPage = 0x0a;
// No b-tree of a file this program can open is deeper than this.
constexpr int kDeepest = 20;

// A page of the file at a time, as the file format lays a b-tree page out.
class PageReader {
public:
    PageReader(int fd, int page_size, qint64 pages)
        : fd_(fd), page_size_(page_size), pages_(pages), page_(static_cast<size_t>(page_size))
    {
    }

    // The depth of the tree's leaves below the root (0: the root is a leaf),
    // from its rightmost pages, their kinds those given; -1 when the file is
    // not as expected.
    int leaf_depth(qint64 root, unsigned char interior, unsigned char leaf)
    {
        qint64 page = root;
        for (int depth = 0; depth < kDeepest; ++depth) {
            if (!read(page))
                return -1;
            if (type() == leaf)
                return depth;
            if (type() != interior || cells() < 1)
                return -1;
            page = rightmost();
        }
        return -1;
    }

protected:
    bool read(qint64 page)
    {
        if (page < 1 || page > pages_)
            return false;
        const off_t at = static_cast<off_t>(page - 1) * page_size_;
        size_t done = 0;
        while (done < page_.size()) {
            const ssize_t n = ::pread(fd_, page_.data() + done, page_.size() - done, at + static_cast<off_t>(done));
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        // Page 1 begins with the file's header.
        header_at_ = page == 1 ? 100 : 0;
        return true;
    }
    const unsigned char* header() const { return page_.data() + header_at_; }
    unsigned char type() const { return header()[0]; }
    int cells() const { return (header()[3] << 8) | header()[4]; }
    qint64 rightmost() const { return be32(header() + 8); }
    static qint64 be32(const unsigned char* p)
    {
        return (qint64(p[0]) << 24) | (qint64(p[1]) << 16) | (qint64(p[2]) << 8) | qint64(p[3]);
    }
    // Where the i-th cell of an interior page begins (its child's number);
    // 0 when the page does not hold it.
    size_t cell_at(int i) const
    {
        const size_t pointer = header_at_ + 12 + 2 * static_cast<size_t>(i);
        if (pointer + 2 > page_.size())
            return 0;
        const size_t at = (size_t(page_[pointer]) << 8) | page_[pointer + 1];
        return at + 5 > page_.size() || at < header_at_ + 12 ? 0 : at;
    }
    // A varint at `at`, which moves past it: seven bits a byte, the ninth
    // byte whole. False when the page ends first.
    bool varint(size_t& at, quint64& value) const
    {
        value = 0;
        for (int b = 0;; ++b) {
            if (at >= page_.size())
                return false;
            const unsigned char c = page_[at++];
            if (b == 8) {
                value = (value << 8) | c;
                return true;
            }
            value = (value << 7) | (c & 0x7f);
            if (!(c & 0x80))
                return true;
        }
    }
    // Stops early once the stop flag (when given) is set; each interior page
    // is read at most once for each page of the file, so that a loop in a
    // damaged file ends.
    bool may_read_interior(const std::atomic<bool>* stop)
    {
        return !(stop && stop->load(std::memory_order_relaxed)) && ++interior_read_ <= pages_;
    }

    const unsigned char* bytes() const { return page_.data(); }
    size_t page_bytes() const { return page_.size(); }

private:
    int fd_;
    int page_size_;
    qint64 pages_;
    std::vector<unsigned char> page_;
    size_t header_at_ = 0;
    qint64 interior_read_ = 0;
};

// Walks a table's interior pages, as the file format lays them out, down to
// the leaves that hold the rows of the runs.
class TableWalk : public PageReader {
public:
    TableWalk(int fd, int page_size, qint64 pages, const std::vector<std::pair<qint64, qint64>>& runs,
              const std::atomic<bool>* stop)
        : PageReader(fd, page_size, pages), runs_(runs), stop_(stop)
    {
    }

    // Collects the leaves below page (depth levels above them) whose rows
    // lie within low..high and meet a run; false when the file is not as
    // expected.
    bool collect(qint64 page, int depth, qint64 low, qint64 high)
    {
        if (depth == 0) {
            leaves_.push_back(page);
            return true;
        }
        if (!may_read_interior(stop_) || !read(page) || type() != kInteriorTablePage)
            return false;
        // The children with the rows they hold: a child holds the keys up to
        // its cell's key; the rightmost one those past the last.
        std::vector<std::pair<qint64, qint64>> children;  // page, highest key held
        const int count = cells();
        children.reserve(static_cast<size_t>(count) + 1);
        for (int i = 0; i < count; ++i) {
            qint64 child = 0;
            qint64 key = 0;
            if (!cell(i, child, key))
                return false;
            children.emplace_back(child, key);
        }
        children.emplace_back(rightmost(), high);
        qint64 from = low;
        for (const auto& [child, key] : children) {
            const qint64 to = std::min(key, high);
            if (from <= to && meets_run(from, to) && !collect(child, depth - 1, from, to))
                return false;
            if (key >= high)
                break;
            from = key + 1;
        }
        return true;
    }

    const std::vector<qint64>& leaves() const { return leaves_; }

private:
    // The i-th cell of an interior table page: its child and its key.
    bool cell(int i, qint64& child, qint64& key) const
    {
        size_t at = cell_at(i);
        if (at == 0)
            return false;
        child = be32(bytes() + at);
        at += 4;
        quint64 value = 0;
        if (!varint(at, value))
            return false;
        key = static_cast<qint64>(value);
        return true;
    }

    // Whether a run meets low..high.
    bool meets_run(qint64 low, qint64 high) const
    {
        const auto run = std::lower_bound(runs_.begin(), runs_.end(), low,
                                          [](const std::pair<qint64, qint64>& r, qint64 id) { return r.second < id; });
        return run != runs_.end() && run->first <= high;
    }

    const std::vector<std::pair<qint64, qint64>>& runs_;
    const std::atomic<bool>* stop_;
    std::vector<qint64> leaves_;
};

// Walks the interior pages of an index down to the leaves that hold the
// entries of the ranges (IndexRange or TextIndexRange), comparing the
// entries as SQLite orders them (a text by its bytes, then its length). Any
// other record (for an integer key another column, a text, an overflow; for
// a text key, a first column of another type or a second that is no
// integer) ends the walk: the file is not as expected.
template <typename Range>
class IndexWalk : public PageReader {
public:
    // An entry's first two columns: (key, ID).
    using Key = decltype(Range::key);
    using Entry = std::pair<Key, qint64>;

    IndexWalk(int fd, int page_size, qint64 pages, const std::vector<Range>& ranges, const std::atomic<bool>* stop)
        : PageReader(fd, page_size, pages), ranges_(ranges), stop_(stop)
    {
    }

    // Collects the leaves below page (depth levels above them) whose entries
    // lie between the bounds (those of its parents' cells around it) and
    // meet a range, each with the ID the count reaches it at.
    bool collect(qint64 page, int depth, const std::optional<Entry>& low, const std::optional<Entry>& high)
    {
        if (depth == 0) {
            // The count reaches the leaf at the first ID of its key that it
            // holds, or at the start of the first range it meets.
            const auto range = first_meeting(low, high);
            if (range != ranges_.end())
                leaves_.emplace_back(low && low->first == range->key ? std::max(low->second, range->from) : range->from,
                                     page);
            return true;
        }
        if (!may_read_interior(stop_) || !read(page) || type() != kInteriorIndexPage)
            return false;
        // A child holds the entries between the cells around it; the
        // rightmost one those past the last.
        std::vector<std::pair<qint64, Entry>> children;
        const int count = cells();
        children.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            qint64 child = 0;
            Entry entry;
            if (!cell(i, child, entry) || (!children.empty() && !(children.back().second < entry)))
                return false;
            children.emplace_back(child, entry);
        }
        const qint64 last = rightmost();
        std::optional<Entry> from = low;
        for (size_t i = 0; i <= children.size(); ++i) {
            const std::optional<Entry> to = i < children.size() ? std::optional<Entry>(children[i].second) : high;
            if (first_meeting(from, to) != ranges_.end()
                && !collect(i < children.size() ? children[i].first : last, depth - 1, from, to))
                return false;
            if (i < children.size() && ranges_.back().key < children[i].second.first)
                break;
            from = to;
        }
        return true;
    }

    // The leaves, in the order of the IDs the count reaches them at.
    std::vector<qint64> leaves()
    {
        std::stable_sort(leaves_.begin(), leaves_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<qint64> pages;
        pages.reserve(leaves_.size());
        for (const auto& leaf : leaves_)
            pages.push_back(leaf.second);
        return pages;
    }

private:
    // The first range meeting the entries between the bounds (either
    // included: a bound's own entry lies on the page above).
    typename std::vector<Range>::const_iterator first_meeting(const std::optional<Entry>& low,
                                                              const std::optional<Entry>& high) const
    {
        auto range = ranges_.begin();
        if (low)
            range = std::lower_bound(ranges_.begin(), ranges_.end(), *low, [](const Range& r, const Entry& e) {
                return Entry(r.key, r.to) < e;
            });
        if (range == ranges_.end() || (high && *high < Entry(range->key, range->from)))
            return ranges_.end();
        return range;
    }

    // The i-th cell of an interior index page: its child and its entry.
    bool cell(int i, qint64& child, Entry& entry) const
    {
        size_t at = cell_at(i);
        if (at == 0)
            return false;
        child = be32(bytes() + at);
        at += 4;
        quint64 payload = 0;
        // A record longer than a page keeps on its own part of the page
        // (whatever bytes the file reserves) runs on to other pages.
        const quint64 most = quint64((page_bytes() - 255 - 12) * 64 / 255 - 23);
        if (!varint(at, payload) || payload > most || at + payload > page_bytes())
            return false;
        // The record: its header's size, the columns' types, their values.
        const size_t record = at;
        const size_t end = record + static_cast<size_t>(payload);
        quint64 header_size = 0;
        quint64 types[2] = {};
        if (!varint(at, header_size) || !varint(at, types[0]) || !varint(at, types[1]) || at > record + header_size
            || header_size > payload)
            return false;
        // An index of two integer columns has no other.
        constexpr bool integer_key = std::is_same_v<Key, qint64>;
        if (integer_key && at != record + header_size)
            return false;
        at = record + static_cast<size_t>(header_size);
        if (!value(at, end, types[0], entry.first) || !value(at, end, types[1], entry.second))
            return false;
        return !integer_key || at == end;
    }

    // A column's value of the type given at `at`, which moves past it; false
    // for another type or past the record's end.
    bool value(size_t& at, size_t end, quint64 type, qint64& integer) const
    {
        static constexpr int kBytes[] = {0, 1, 2, 3, 4, 6, 8};
        if (type == 8 || type == 9) {
            integer = static_cast<qint64>(type - 8);
            return true;
        }
        if (type < 1 || type > 6)
            return false;
        const int n = kBytes[type];
        if (at + static_cast<size_t>(n) > end)
            return false;
        // Big-endian, two's complement, as wide as the type says.
        quint64 v = (bytes()[at] & 0x80) ? ~quint64(0) : 0;
        for (int b = 0; b < n; ++b)
            v = (v << 8) | bytes()[at++];
        integer = static_cast<qint64>(v);
        return true;
    }
    bool value(size_t& at, size_t end, quint64 type, QByteArray& text) const
    {
        // A text: an odd type from 13, its length (type - 13) / 2.
        if (type < 13 || type % 2 == 0)
            return false;
        const size_t n = static_cast<size_t>((type - 13) / 2);
        if (at + n > end)
            return false;
        text = QByteArray(reinterpret_cast<const char*>(bytes()) + at, static_cast<qsizetype>(n));
        at += n;
        return true;
    }

    const std::vector<Range>& ranges_;
    const std::atomic<bool>* stop_;
    std::vector<std::pair<qint64, qint64>> leaves_;  // the ID reached at, the page
};

// Names the pages to the system to read ahead, neighbours as one range.
void name_pages(int fd, int page_size, const std::vector<qint64>& pages, const std::atomic<bool>* stop)
{
    for (size_t i = 0; i < pages.size() && !(stop && stop->load(std::memory_order_relaxed));) {
        size_t j = i + 1;
        while (j < pages.size() && pages[j] == pages[j - 1] + 1)
            ++j;
        ::posix_fadvise(fd, static_cast<off_t>(pages[i] - 1) * page_size, static_cast<off_t>(j - i) * page_size,
                        POSIX_FADV_WILLNEED);
        i = j;
    }
}

// Opens the file, has `walk` (given the file and its number of pages) find
// the leaves and names them; how many (0 when the file cannot be read).
template <typename Walk>
qsizetype name_leaves(const QString& path, int page_size, const std::atomic<bool>* stop, Walk&& walk)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st {};
    std::vector<qint64> leaves;
    if (::fstat(fd, &st) == 0)
        leaves = walk(fd, static_cast<qint64>(st.st_size) / page_size);
    name_pages(fd, page_size, leaves, stop);
    ::close(fd);
    return static_cast<qsizetype>(leaves.size());
}

bool valid_page_size(int page_size)
{
    return page_size >= 512 && page_size <= 65536 && (page_size & (page_size - 1)) == 0;
}

#endif

}  // namespace

std::vector<std::pair<qint64, qint64>> id_runs(std::vector<qint64> ids)
{
    std::sort(ids.begin(), ids.end());
    std::vector<std::pair<qint64, qint64>> runs;
    for (const qint64 id : ids) {
        if (!runs.empty() && runs.back().second >= id - 1)
            runs.back().second = std::max(runs.back().second, id);
        else
            runs.emplace_back(id, id);
    }
    return runs;
}

qsizetype prefetch_table_rows(const QString& path, int page_size, qint64 root,
                              const std::vector<std::pair<qint64, qint64>>& runs, const std::atomic<bool>* stop)
{
#ifdef Q_OS_UNIX
    if (runs.empty() || !valid_page_size(page_size) || root < 1)
        return 0;
    return name_leaves(path, page_size, stop, [&](int fd, qint64 pages) {
        TableWalk walk(fd, page_size, pages, runs, stop);
        const int depth = walk.leaf_depth(root, kInteriorTablePage, kLeafTablePage);
        return depth >= 0 && walk.collect(root, depth, runs.front().first, runs.back().second) ? walk.leaves()
                                                                                                 : std::vector<qint64>();
    });
#else
    Q_UNUSED(path);
    Q_UNUSED(page_size);
    Q_UNUSED(root);
    Q_UNUSED(runs);
    Q_UNUSED(stop);
    return 0;
#endif
}

namespace {

// The leaves of the index's ranges named (prefetch_index_ranges).
template <typename Range>
qsizetype prefetch_ranges(const QString& path, int page_size, qint64 root, const std::vector<Range>& ranges,
                          const std::atomic<bool>* stop)
{
#ifdef Q_OS_UNIX
    using Entry = typename IndexWalk<Range>::Entry;
    if (ranges.empty() || !valid_page_size(page_size) || root < 1)
        return 0;
    for (size_t i = 0; i < ranges.size(); ++i)
        if (ranges[i].to < ranges[i].from
            || (i > 0 && !(Entry(ranges[i - 1].key, ranges[i - 1].to) < Entry(ranges[i].key, ranges[i].from))))
            return 0;
    return name_leaves(path, page_size, stop, [&](int fd, qint64 pages) {
        IndexWalk<Range> walk(fd, page_size, pages, ranges, stop);
        const int depth = walk.leaf_depth(root, kInteriorIndexPage, kLeafIndexPage);
        return depth >= 0 && walk.collect(root, depth, std::nullopt, std::nullopt) ? walk.leaves()
                                                                                   : std::vector<qint64>();
    });
#else
    Q_UNUSED(path);
    Q_UNUSED(page_size);
    Q_UNUSED(root);
    Q_UNUSED(ranges);
    Q_UNUSED(stop);
    return 0;
#endif
}

}  // namespace

qsizetype prefetch_index_ranges(const QString& path, int page_size, qint64 root,
                                const std::vector<IndexRange>& ranges, const std::atomic<bool>* stop)
{
    return prefetch_ranges(path, page_size, root, ranges, stop);
}

qsizetype prefetch_index_ranges(const QString& path, int page_size, qint64 root,
                                const std::vector<TextIndexRange>& ranges, const std::atomic<bool>* stop)
{
    return prefetch_ranges(path, page_size, root, ranges, stop);
}

namespace {

// Where the b-tree of the table or index `name` (of the kind `type`) lies.
TablePages b_tree_pages(Connection& db, const QString& name, const QString& type)
{
    TablePages pages;
    pages.path = db.path();
    RecordSet rs(db);
    if (rs.open(QStringLiteral("select (select page_size from pragma_page_size), (select rootpage from sqlite_master "
                               "where type = ? and name = ?)"),
                {type, name})
        && rs.next()) {
        pages.page_size = static_cast<int>(rs.integer(0));
        pages.root = rs.integer(1);
    }
    return pages;
}

}  // namespace

TablePages table_pages(Connection& db, const QString& table)
{
    return b_tree_pages(db, table, QStringLiteral("table"));
}

TablePages index_pages(Connection& db, const QString& index)
{
    return b_tree_pages(db, index, QStringLiteral("index"));
}
