#include "app_frame/grid_helpers.h"

#include "app_frame/column_definition.h"
#include "app_frame/data_grid.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "storage/codec.h"
#include "storage/database.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

constexpr double kTolerance = 1e-7;

// How a key compares with a key of the sorted list.
enum Order { Less, Equal, Greater, Unordered };

// Binary insertion over n sorted keys; compare(k) compares the new key with the
// k-th (1-based).
template <class Compare>
int insertion_position(int n, Compare compare)
{
    if (n == 0 || compare(1) == Less)
        return 1;
    if (compare(n) != Less)
        return n + 1;
    int lo = 1;
    int hi = n;
    while (lo < hi - 1) {
        const int mid = (lo + hi) / 2;
        const Order o = compare(mid);
        if (o == Equal)
            return mid + 1;
        if (o == Greater)
            lo = mid;
        else
            hi = mid;
    }
    return lo + 1;
}

// Sort keys of texts: numbers, or the encoded bytes with ASCII letters folded to
// lower case unless case matters (trail bytes are never folded).
struct SortKey {
    QString text;
    QByteArray bytes;
    double number = 0;
};

SortKey make_key(const QString& text, bool as_text, bool case_sensitive)
{
    SortKey k;
    k.text = text;
    if (!as_text) {
        k.number = text_to_number(text);
        return k;
    }
    k.bytes = to_gbk(text);
    if (!case_sensitive) {
        char* p = k.bytes.data();
        const qsizetype n = k.bytes.size();
        for (qsizetype i = 0; i < n;) {
            const int size = gbk_char_size(p + i, n - i);
            if (size == 1 && p[i] >= 'A' && p[i] <= 'Z')
                p[i] = static_cast<char>(p[i] + 32);
            i += size;
        }
    }
    return k;
}

Order compare_keys(const SortKey& v, const SortKey& s, bool as_text)
{
    if (!as_text) {
        const double d = v.number - s.number;
        return d < -kTolerance ? Less : (d > kTolerance ? Greater : Equal);
    }
    if (v.text == s.text)
        return Equal;
    const int c = v.bytes.compare(s.bytes);
    return c < 0 ? Less : (c > 0 ? Greater : Unordered);
}

int position_in(const std::vector<SortKey>& sorted, const SortKey& key, bool as_text)
{
    return insertion_position(static_cast<int>(sorted.size()),
                              [&](int k) { return compare_keys(key, sorted[static_cast<size_t>(k) - 1], as_text); });
}

// A list of numbers that gives its k-th entry and takes a new entry at any
// place in about log n steps: blocks of entries, with a Fenwick tree over their
// sizes to find the block of a place.
class RankedList {
public:
    int size() const { return size_; }

    int at(int place) const
    {
        const auto [block, offset] = locate(place);
        return blocks_[static_cast<size_t>(block)][static_cast<size_t>(offset)];
    }

    void insert(int place, int value)
    {
        if (blocks_.empty()) {
            blocks_.push_back({value});
            rebuild();
            ++size_;
            return;
        }
        // The end of the list goes into the last block.
        const auto [block, offset] = place == size_ ? std::pair<int, int>(static_cast<int>(blocks_.size()) - 1,
                                                                          static_cast<int>(blocks_.back().size()))
                                                    : locate(place);
        std::vector<int>& b = blocks_[static_cast<size_t>(block)];
        b.insert(b.begin() + offset, value);
        ++size_;
        if (b.size() > 2 * kBlock) {
            std::vector<int> upper(b.begin() + static_cast<std::ptrdiff_t>(kBlock), b.end());
            b.resize(kBlock);
            blocks_.insert(blocks_.begin() + block + 1, std::move(upper));
            rebuild();
        } else {
            for (size_t i = static_cast<size_t>(block) + 1; i < tree_.size(); i += i & (~i + 1))
                ++tree_[i];
        }
    }

    std::vector<int> entries() const
    {
        std::vector<int> all;
        all.reserve(static_cast<size_t>(size_));
        for (const std::vector<int>& b : blocks_)
            all.insert(all.end(), b.begin(), b.end());
        return all;
    }

private:
    static constexpr size_t kBlock = 512;

    void rebuild()
    {
        tree_.assign(blocks_.size() + 1, 0);
        for (size_t i = 1; i < tree_.size(); ++i) {
            tree_[i] += static_cast<int>(blocks_[i - 1].size());
            const size_t parent = i + (i & (~i + 1));
            if (parent < tree_.size())
                tree_[parent] += tree_[i];
        }
    }

    // The block holding the place (0-based) and the place inside it.
    std::pair<int, int> locate(int place) const
    {
        size_t at = 0;
        int before = 0;
        size_t step = 1;
        while (step * 2 < tree_.size())
            step *= 2;
        for (; step > 0; step /= 2)
            if (at + step < tree_.size() && before + tree_[at + step] <= place) {
                at += step;
                before += tree_[at];
            }
        return {static_cast<int>(at), place - before};
    }

    std::vector<std::vector<int>> blocks_;
    std::vector<int> tree_;  // 1-based Fenwick tree of the blocks' sizes
    int size_ = 0;
};

// The places of n keys, each taken where the binary insertion over those
// before it puts it (find_sorted_position); the list of places gives its k-th
// entry in about log n steps, so that many keys take their places in n log n.
template <class KeyOf>
std::vector<int> insertion_order(int n, const KeyOf& key_of, bool as_text)
{
    RankedList sorted;
    for (int i = 0; i < n; ++i) {
        const SortKey& key = key_of(i);
        const int at = insertion_position(sorted.size(),
                                          [&](int k) { return compare_keys(key, key_of(sorted.at(k - 1)), as_text); });
        sorted.insert(at - 1, i);
    }
    return sorted.entries();
}

// Distinct keys by rank: rank[d] is the place of key d among the keys in
// order (keys that compare other than Less or Greater share it) and same[d]
// is equal for two keys of one rank exactly when they compare Equal.
struct KeyRanks {
    std::vector<int> rank;
    std::vector<int> same;
    std::vector<bool> mixed;  // by rank: whether its keys are not all Equal
    int count = 0;
};

// The ranks of the keys, or none when the keys have no such order: numbers
// closer than the tolerance but not equal are Equal to both their smaller and
// their greater neighbour.
std::optional<KeyRanks> rank_keys(const std::vector<SortKey>& keys, bool as_text)
{
    std::vector<int> by_key(keys.size());
    for (size_t d = 0; d < keys.size(); ++d)
        by_key[d] = static_cast<int>(d);
    // Texts by their bytes, equal texts side by side; numbers by value.
    std::sort(by_key.begin(), by_key.end(), [&](int x, int y) {
        const SortKey& a = keys[static_cast<size_t>(x)];
        const SortKey& b = keys[static_cast<size_t>(y)];
        if (!as_text)
            return a.number < b.number;
        const int c = a.bytes.compare(b.bytes);
        return c != 0 ? c < 0 : a.text < b.text;
    });
    KeyRanks ranks;
    ranks.rank.resize(keys.size());
    ranks.same.resize(keys.size());
    for (size_t j = 0; j < by_key.size(); ++j) {
        const size_t d = static_cast<size_t>(by_key[j]);
        const SortKey& key = keys[d];
        const SortKey* last = j > 0 ? &keys[static_cast<size_t>(by_key[j - 1])] : nullptr;
        if (!last || compare_keys(key, *last, as_text) == Greater) {
            ++ranks.count;
            ranks.mixed.push_back(false);
            ranks.same[d] = static_cast<int>(d);
        } else if (!as_text && key.number != last->number) {
            return std::nullopt;
        } else if (!as_text || key.text == last->text) {
            ranks.same[d] = ranks.same[static_cast<size_t>(by_key[j - 1])];
        } else {
            ranks.same[d] = static_cast<int>(d);
            ranks.mixed.back() = true;
        }
        ranks.rank[d] = ranks.count - 1;
    }
    return ranks;
}

// Counts at places 0 .. n - 1: the sum of those below a place, and the place
// of the k-th unit counted, in about log n steps (a Fenwick tree).
class CountTree {
public:
    // n places, each counting `each`.
    void reset(int n, int each)
    {
        tree_.assign(static_cast<size_t>(n) + 1, 0);
        for (int i = 1; i <= n; ++i)
            tree_[static_cast<size_t>(i)] = each * (i & -i);
    }
    void add(int place, int d)
    {
        for (size_t i = static_cast<size_t>(place) + 1; i < tree_.size(); i += i & (~i + 1))
            tree_[i] += d;
    }
    int below(int place) const
    {
        int sum = 0;
        for (int i = place; i > 0; i -= i & -i)
            sum += tree_[static_cast<size_t>(i)];
        return sum;
    }
    // The place of unit k (0-based) among the units counted.
    int place_of(int k) const
    {
        size_t at = 0;
        size_t step = 1;
        while (step * 2 < tree_.size())
            step *= 2;
        for (; step > 0; step /= 2)
            if (at + step < tree_.size() && tree_[at + step] <= k) {
                at += step;
                k -= tree_[at];
            }
        return static_cast<int>(at);
    }

private:
    std::vector<int> tree_;
};

// insertion_order for keys known by rank (key i is key text_of[i] of the
// ranks). The list stays in order of rank, so the keys of lower rank before a
// new key and those of its rank say where the binary insertion goes without
// looking at the list: only among keys of its own rank that are not all Equal
// does it need to know which key stands where. Each rank's keys are kept by
// the places they were put at among their rank, and laid out at the end.
std::vector<int> order_by_ranks(const KeyRanks& ranks, const std::vector<int>& text_of)
{
    const int n = static_cast<int>(text_of.size());
    CountTree lower;
    lower.reset(ranks.count, 0);
    std::vector<int> in_rank(static_cast<size_t>(ranks.count), 0);
    std::unordered_map<int, RankedList> mixed;  // the keys of a mixed rank as they stand
    std::vector<int> put_at(static_cast<size_t>(n));  // the key's place among its rank's when put
    for (int i = 0; i < n; ++i) {
        const int d = text_of[static_cast<size_t>(i)];
        const int rank = ranks.rank[static_cast<size_t>(d)];
        const int first = lower.below(rank) + 1;  // 1-based, as the insertion counts
        const int last = first + in_rank[static_cast<size_t>(rank)] - 1;
        RankedList* run = ranks.mixed[static_cast<size_t>(rank)] ? &mixed[rank] : nullptr;
        const int same = ranks.same[static_cast<size_t>(d)];
        const int at = insertion_position(i, [&](int k) {
            if (k < first)
                return Greater;
            if (k > last)
                return Less;
            if (!run)
                return Equal;
            const int other = text_of[static_cast<size_t>(run->at(k - first))];
            return ranks.same[static_cast<size_t>(other)] == same ? Equal : Unordered;
        });
        put_at[static_cast<size_t>(i)] = at - first;
        if (run)
            run->insert(at - first, i);
        lower.add(rank, 1);
        ++in_rank[static_cast<size_t>(rank)];
    }
    // Each rank's keys in the order they were put.
    std::vector<int> start(static_cast<size_t>(ranks.count) + 1, 0);
    for (int r = 0; r < ranks.count; ++r)
        start[static_cast<size_t>(r) + 1] = start[static_cast<size_t>(r)] + in_rank[static_cast<size_t>(r)];
    std::vector<int> by_rank(static_cast<size_t>(n));
    {
        std::vector<int> next(start.begin(), start.end() - 1);
        for (int i = 0; i < n; ++i) {
            const int rank = ranks.rank[static_cast<size_t>(text_of[static_cast<size_t>(i)])];
            by_rank[static_cast<size_t>(next[static_cast<size_t>(rank)]++)] = i;
        }
    }
    // A key put at place p among its rank's stands at the p-th place left
    // free by the keys put after it.
    std::vector<int> order(static_cast<size_t>(n));
    CountTree free_places;
    for (int r = 0; r < ranks.count; ++r) {
        const int from = start[static_cast<size_t>(r)];
        const int count = in_rank[static_cast<size_t>(r)];
        if (ranks.mixed[static_cast<size_t>(r)]) {
            const std::vector<int> entries = mixed[r].entries();
            std::copy(entries.begin(), entries.end(), order.begin() + from);
            continue;
        }
        free_places.reset(count, 1);
        for (int j = count - 1; j >= 0; --j) {
            const int i = by_rank[static_cast<size_t>(from + j)];
            const int place = free_places.place_of(put_at[static_cast<size_t>(i)]);
            free_places.add(place, -1);
            order[static_cast<size_t>(from + place)] = i;
        }
    }
    return order;
}

} // namespace

void set_up_grid(DataGrid* grid, int header_height, int row_count, const QList<int>& widths,
                 const QStringList& titles, const QList<int>& column_types, bool fit_last_column,
                 bool alternate_colours)
{
    grid->setRowCount(std::max(row_count, 0));
    grid->reset_columns(static_cast<int>(titles.size()));
    grid->set_header_height(header_height);
    for (int i = 0; i < widths.size() && i < titles.size(); ++i) {
        grid->set_column_width(i, widths[i]);
        grid->set_cell_text(0, i, titles[i]);
        if (i < column_types.size())
            grid->set_column_type(i, column_types[i]);
    }
    grid->set_alternating_colours(alternate_colours);
    if (fit_last_column && grid->columnCount() > 0) {
        const int rows = grid->rowCount();
        const double needed = static_cast<double>(rows - 1) * grid->verticalHeader()->defaultSectionSize()
                              + header_height + 4;
        if (needed - grid->height() > kTolerance) {
            const int last = grid->last_column();
            grid->set_column_width(last, grid->column_width(last) - 17);
        }
    }
}

int find_sorted_position(const QStringList& sorted_keys, const QString& key, bool compare_as_text,
                         bool case_sensitive)
{
    std::vector<SortKey> sorted;
    sorted.reserve(static_cast<size_t>(sorted_keys.size()));
    for (const QString& k : sorted_keys)
        sorted.push_back(make_key(k, compare_as_text, case_sensitive));
    return position_in(sorted, make_key(key, compare_as_text, case_sensitive), compare_as_text);
}

std::vector<int> sorted_order(const QStringList& texts, bool as_text, bool case_sensitive, bool ascending)
{
    QStringList distinct;
    std::vector<int> text_of;
    text_of.reserve(static_cast<size_t>(texts.size()));
    QHash<QString, int> seen;
    for (const QString& text : texts) {
        // A text like the one before it (the lines of one document, say) is
        // not looked up again.
        if (!text_of.empty() && distinct[text_of.back()] == text) {
            text_of.push_back(text_of.back());
            continue;
        }
        auto at = seen.constFind(text);
        if (at == seen.constEnd()) {
            at = seen.insert(text, static_cast<int>(distinct.size()));
            distinct << text;
        }
        text_of.push_back(*at);
    }
    return sorted_order_of_texts(distinct, text_of, as_text, case_sensitive, ascending);
}

std::vector<int> sorted_order_of_texts(const QStringList& distinct, const std::vector<int>& text_of, bool as_text,
                                       bool case_sensitive, bool ascending)
{
    std::vector<SortKey> keys;
    keys.reserve(static_cast<size_t>(distinct.size()));
    for (const QString& text : distinct)
        keys.push_back(make_key(text, as_text, case_sensitive));
    const auto key_of = [&](int i) -> const SortKey& {
        return keys[static_cast<size_t>(text_of[static_cast<size_t>(i)])];
    };
    std::optional<KeyRanks> ranks = rank_keys(keys, as_text);
    std::vector<int> order = ranks ? order_by_ranks(*ranks, text_of)
                                   : insertion_order(static_cast<int>(text_of.size()), key_of, as_text);
    if (!ascending)
        std::reverse(order.begin(), order.end());
    return order;
}

void mark_sorted_column(DataGrid* grid, int column, bool ascending)
{
    const QString up = QStringLiteral("△");
    const QString down = QStringLiteral("▽");
    for (int c = 0; c < grid->columnCount(); ++c) {
        QString title = grid->cell_text(0, c);
        if (title.contains(up))
            title.remove(up);
        else if (title.contains(down))
            title.remove(down);
        else
            continue;
        grid->set_cell_text(0, c, title);
    }
    grid->set_cell_text(0, column, grid->cell_text(0, column) + (ascending ? up : down));
}

int sort_grid_rows(DataGrid* grid, int column, int column_type, bool case_sensitive, bool ascending, int first_row,
                   std::optional<int> last_row, int first_column, std::optional<int> last_column)
{
    if (column_type < 1 || column_type > 7)
        return 1;
    const int rows = grid->rowCount();
    const int columns = grid->columnCount();
    const int lr = last_row.value_or(rows - 1);
    const int lc = last_column.value_or(columns - 1);
    if (first_row < 0 || first_row >= rows)
        return 2;
    if (lr < 0 || lr >= rows)
        return 3;
    if (first_column < 0 || first_column >= columns)
        return 4;
    if (lc < 0 || lc >= columns)
        return 5;
    if (first_row > lr || first_column > lc)
        return -1;

    WaitCursor wait;
    QStringList texts;
    texts.reserve(lr - first_row + 1);
    for (int r = first_row; r <= lr; ++r)
        texts << grid->cell_text(r, column);
    const std::vector<int> order = sorted_order(texts, column_type != 2, case_sensitive, ascending);
    QList<int> rows_in_order;
    rows_in_order.reserve(static_cast<qsizetype>(order.size()));
    for (const int i : order)
        rows_in_order << first_row + i;
    grid->permute_rows(first_row, first_column, lc, rows_in_order);
    mark_sorted_column(grid, column, ascending);
    return 0;
}

void apply_label_captions(const QString& kind_key, QWidget* window)
{
    const QString set_key = column_set_key(kind_key);
    RecordSet rs;
    if (!rs.open(QStringLiteral("select * from zdylm where KID=? ORDER BY PX"), {set_key})) {
        show_db_error(QStringLiteral("zdylm"), QString());
        return;
    }
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    while (rs.next()) {
        const QString name = rs.text(QStringLiteral("YMC"));
        if (name.isEmpty())
            continue;
        const QString prefix = QStringLiteral("标签") + name + QLatin1Char('_');
        for (QLabel* label : labels) {
            if (label->objectName().startsWith(prefix)) {
                label->setText(rs.text(QStringLiteral("SZMC")));
                break;
            }
        }
    }
}

void clear_grid_row(DataGrid* grid, int row)
{
    for (int c = 1; c <= grid->last_column(); ++c)
        grid->set_cell_text(row, c, QString());
}

void finish_pending_edit(QWidget* window)
{
    QWidget* focus = window ? window->focusWidget() : nullptr;
    if (!focus)
        return;
    // An open cell editor is a child of its view's viewport (a box inside it, such
    // as a date box's line, may hold the focus); nothing else of the view takes it.
    for (QWidget* editor = focus; editor && editor != window; editor = editor->parentWidget()) {
        QWidget* viewport = editor->parentWidget();
        auto* view = viewport ? qobject_cast<QAbstractItemView*>(viewport->parentWidget()) : nullptr;
        if (!view || view->viewport() != viewport)
            continue;
        // The view writes and closes only an editor of its own.
        QAbstractItemDelegate* delegate = view->itemDelegate();
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        return;
    }
    if (auto* box = qobject_cast<QLineEdit*>(focus); box && box->hasAcceptableInput())
        emit box->editingFinished();
}

void widen_column_to_texts(DataGrid* grid, int column)
{
    if (!grid || column < 0 || column >= grid->columnCount())
        return;
    const int width = grid->column_width(column);
    if (width <= 0)
        return;  // a hidden column stays hidden
    grid->resizeColumnToContents(column);
    if (grid->column_width(column) < width)
        grid->set_column_width(column, width);
}
