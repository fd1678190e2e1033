#include "storage/page_prefetch.h"

#include "storage/database.h"

#include <QFile>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX

constexpr unsigned char kInteriorTablePage = 0x05;
constexpr unsigned char kLeafTablePage = 0x0d;
// No b-tree of a file this program can open is deeper than this.
constexpr int kDeepest = 20;

// Walks a table's interior pages, as the file format lays them out, down to
// the leaves that hold the rows of the runs.
class TableWalk {
public:
    TableWalk(int fd, int page_size, qint64 pages, const std::vector<std::pair<qint64, qint64>>& runs,
              const std::atomic<bool>* stop)
        : fd_(fd), page_size_(page_size), pages_(pages), runs_(runs), stop_(stop), page_(static_cast<size_t>(page_size))
    {
    }

    // The depth of the tree's leaves below the root (0: the root is a leaf),
    // from its leftmost pages; -1 when the file is not as expected.
    int leaf_depth(qint64 root)
    {
        qint64 page = root;
        for (int depth = 0; depth < kDeepest; ++depth) {
            if (!read(page))
                return -1;
            if (type() == kLeafTablePage)
                return depth;
            if (type() != kInteriorTablePage || cells() < 1)
                return -1;
            qint64 child = 0;
            qint64 key = 0;
            if (!cell(0, child, key))
                return -1;
            page = child;
        }
        return -1;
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
        if ((stop_ && stop_->load(std::memory_order_relaxed)) || ++interior_read_ > pages_ || !read(page)
            || type() != kInteriorTablePage)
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
        children.emplace_back(be32(header() + 8), high);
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
    static qint64 be32(const unsigned char* p)
    {
        return (qint64(p[0]) << 24) | (qint64(p[1]) << 16) | (qint64(p[2]) << 8) | qint64(p[3]);
    }

    // The i-th cell of an interior table page: its child and its key.
    bool cell(int i, qint64& child, qint64& key) const
    {
        const size_t pointer = header_at_ + 12 + 2 * static_cast<size_t>(i);
        if (pointer + 2 > page_.size())
            return false;
        size_t at = (size_t(page_[pointer]) << 8) | page_[pointer + 1];
        if (at + 5 > page_.size())
            return false;
        child = be32(page_.data() + at);
        at += 4;
        // The key is a varint: seven bits a byte, the ninth byte whole.
        quint64 value = 0;
        for (int b = 0;; ++b) {
            if (at >= page_.size())
                return false;
            const unsigned char c = page_[at++];
            if (b == 8) {
                value = (value << 8) | c;
                break;
            }
            value = (value << 7) | (c & 0x7f);
            if (!(c & 0x80))
                break;
        }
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

    int fd_;
    int page_size_;
    qint64 pages_;
    const std::vector<std::pair<qint64, qint64>>& runs_;
    const std::atomic<bool>* stop_;
    std::vector<unsigned char> page_;
    size_t header_at_ = 0;
    qint64 interior_read_ = 0;
    std::vector<qint64> leaves_;
};

#endif

}  // namespace

qsizetype prefetch_table_rows(const QString& path, int page_size, qint64 root,
                              const std::vector<std::pair<qint64, qint64>>& runs, const std::atomic<bool>* stop)
{
#ifdef Q_OS_UNIX
    if (runs.empty() || page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0 || root < 1)
        return 0;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    struct stat st {};
    std::vector<qint64> leaves;
    if (::fstat(fd, &st) == 0) {
        TableWalk walk(fd, page_size, static_cast<qint64>(st.st_size) / page_size, runs, stop);
        const int depth = walk.leaf_depth(root);
        if (depth >= 0 && walk.collect(root, depth, runs.front().first, runs.back().second))
            leaves = walk.leaves();
    }
    // Neighbouring leaves are named as one range.
    for (size_t i = 0; i < leaves.size() && !(stop && stop->load(std::memory_order_relaxed));) {
        size_t j = i + 1;
        while (j < leaves.size() && leaves[j] == leaves[j - 1] + 1)
            ++j;
        ::posix_fadvise(fd, static_cast<off_t>(leaves[i] - 1) * page_size,
                        static_cast<off_t>(j - i) * page_size, POSIX_FADV_WILLNEED);
        i = j;
    }
    ::close(fd);
    return static_cast<qsizetype>(leaves.size());
#else
    Q_UNUSED(path);
    Q_UNUSED(page_size);
    Q_UNUSED(root);
    Q_UNUSED(runs);
    Q_UNUSED(stop);
    return 0;
#endif
}

TablePages table_pages(Connection& db, const QString& table)
{
    TablePages pages;
    pages.path = db.path();
    RecordSet rs(db);
    if (rs.open(QStringLiteral("select (select page_size from pragma_page_size), (select rootpage from sqlite_master "
                               "where type = 'table' and name = ?)"),
                {table})
        && rs.next()) {
        pages.page_size = static_cast<int>(rs.integer(0));
        pages.root = rs.integer(1);
    }
    return pages;
}
