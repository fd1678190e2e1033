#include "storage/quick_search_index.h"

#include "storage/codec.h"
#include "storage/database.h"
#include "storage/gbk_like.h"

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The keys of a literal's runs of three characters, in order of the literal.
std::vector<qint64> literal_grams(const std::vector<qint64>& chars)
{
    std::vector<qint64> grams;
    for (size_t i = 0; i + 2 < chars.size(); ++i)
        grams.push_back((chars[i] << (2 * kTextGramBits)) | (chars[i + 1] << kTextGramBits) | chars[i + 2]);
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
    return grams;
}

// Hands `each` the distinct keys of the index from `from` up to `to` (not
// included) in order, each found by one seek of the index from the one
// before: the keys of a range are read one by one rather than the range of
// keys whole, which holds every order of each. False after an error, or when
// `each` says to stop.
template <typename Each>
bool for_each_key_in_range(sqlite3* db, qint64 from, qint64 to, Each each)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "select GRAM from wxsj_cx where GRAM >= ? and GRAM < ? order by GRAM limit 1", -1,
                           &stmt, nullptr)
        != SQLITE_OK)
        return false;
    bool ok = true;
    for (qint64 next = from; ok && next < to;) {
        sqlite3_bind_int64(stmt, 1, next);
        sqlite3_bind_int64(stmt, 2, to);
        const int rc = sqlite3_step(stmt);
        const qint64 key = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
        sqlite3_reset(stmt);
        if (rc != SQLITE_ROW) {
            ok = rc == SQLITE_DONE;
            break;
        }
        ok = each(key);
        next = key + 1;
    }
    sqlite3_finalize(stmt);
    return ok;
}

// The distinct keys of a key range: a slice then looks each up with its own
// range of IDs, where the range of keys would be read whole for every slice.
// Empty after an error (failed set).
std::vector<qint64> keys_in_range(Connection& db, qint64 from, qint64 to, bool& failed)
{
    std::vector<qint64> keys;
    failed = !for_each_key_in_range(db.handle(), from, to, [&keys](qint64 key) {
        keys.push_back(key);
        return true;
    });
    if (failed)
        keys.clear();
    return keys;
}

// The keys of the fifteen columns of the row aliased as alias, as the rows of
// json_each.
QString grams_of(const QString& alias)
{
    const QString prefix = alias + QLatin1Char('.');
    return QStringLiteral("json_each(text_grams(") + prefix
           + quick_search_columns().join(QStringLiteral(", ") + prefix) + QStringLiteral("))");
}

// The lists of candidates in a search's condition, as quick_search_candidates
// writes them: the orders of a key (the driving key, aliased a), those of a
// range of keys, and the orders noted since the index was last brought up to
// date, which a search tests whatever the index holds of them.
const QString kKeyList = QStringLiteral("from wxsj_cx a where ");
const QString kDrivingKey = QStringLiteral("a.GRAM = ");
const QString kRangeList = QStringLiteral("from wxsj_cx where ");
const QString kNotedList = QStringLiteral("from wxsj_cx_dd)");
const QString kNotedOrders = QStringLiteral(" union all select ID ") + kNotedList;
// Candidates tested order by order (quick_search_keys) rather than listed: the
// keys of a text held by a good share of the orders, whose lists would repeat
// most orders several times over. The range of IDs read is the call's.
const QString kKeysWhole = QStringLiteral("quick_search_keys(ID, -9223372036854775808, 9223372036854775807, ");
const QString kKeysRange = QStringLiteral("quick_search_keys(ID, ?1, ?2, ");
// A longer text's candidates are tested on their order number before the scan
// (which tests it again, in its place): the index of the orders by kind and ID
// holds the number, so an order whose number holds the text (a number's
// prefix is in most orders) is counted without reading its row.
const QString kNumberColumn = QStringLiteral("BH");
const QString kNumberFirst = QStringLiteral("((") + kNumberColumn + QStringLiteral(" like ");
const QString kNumberIndex = QString::fromLatin1(kKindOrderIndex);

// The orders holding every one of two or more keys, as the select of a
// recursive query that walks the keys' lists of IDs together: each step finds
// one key's first order at or past the place reached, and the place moves on
// to it; an order that every key finds in turn is one of them. Its steps are
// some for each order it passes over on the way, far fewer than the orders of
// each key when the keys seldom meet. The range of IDs walked is the first
// common table (kWalkRange), which quick_search_in_range narrows.
const QString kWalkRange = QStringLiteral("wr(lo, hi) as (select ");
const QString kWalkWhole = kWalkRange + QStringLiteral("0, 9223372036854775807)");
// Beyond this many steps the walk is left to the rarest key.
constexpr qint64 kWalkSteps = 2048;
// The index rows of a short text's keys per order from which its orders
// are scanned rather than read through the index.
constexpr double kScannedRowsPerOrder = 2.5;
// The orders of each key the race of the keys counts at most.
constexpr qint64 kRaceRows = 4096;
qint64 g_walk_steps = kWalkSteps;
// The index rows of a key past which the key counts as common (0: a quarter
// of the orders, at least 20 000).
qint64 g_common_key_rows = 0;

QString walked_orders(const std::vector<qint64>& keys, qint64 steps = 0)
{
    const qsizetype k = static_cast<qsizetype>(keys.size());
    QString key = QStringLiteral("case f.n % ") + QString::number(k);
    for (qsizetype i = 0; i < k; ++i)
        key += QStringLiteral(" when %1 then %2").arg(i).arg(keys[static_cast<size_t>(i)]);
    key += QStringLiteral(" end");
    // The place the step seeks from: on past an order every key found, to
    // the order the last key found, or where it stands when it found it.
    const QString place = QStringLiteral("case when f.s = f.t then f.t + (f.a + 1 = %1) else f.s end").arg(k);
    const QString found = QStringLiteral("case when f.s <> f.t then 1 when f.a + 1 = %1 then 0 else f.a + 1 end").arg(k);
    // t: the place sought from; s: the order the key found there; a: how
    // many keys in a row found t before this one; n: the steps so far.
    return QStringLiteral("with recursive ") + kWalkWhole
           + QStringLiteral(", f(t, s, n, a) as (select lo, (select c.ID from wxsj_cx c where c.GRAM = %1 and "
                            "c.ID >= lo order by c.ID limit 1), 1, 0 from wr union all select %2, (select c.ID from "
                            "wxsj_cx c where c.GRAM = %3 and c.ID >= %2 order by c.ID limit 1), f.n + 1, %4 from f, wr where f.s < wr.hi")
                 .arg(keys.front())
                 .arg(place, key, found)
           // A trial counts the steps, up to one past those allowed.
           + (steps > 0 ? QStringLiteral(" limit %1) select count(*) from f").arg(steps + 1)
                        : QStringLiteral(") select f.t from f, wr where f.s = f.t and f.a + 1 = %1 and f.t < wr.hi").arg(k));
}

// An estimate of a number of orders, held below the largest 64-bit integer.
qint64 held(double estimate)
{
    return estimate >= 9.2e18 ? qint64(9.2e18) : static_cast<qint64>(estimate);
}

// A key and the orders of it counted so far (all of them once done).
struct KeyCount {
    qint64 rows = 0;
    qint64 key = 0;
    qint64 last = -1;  // the last ID counted
    bool done = false;
    qint64 sampled = -1;  // the orders told by windows over the table (sampled_orders)
    // The key's orders, as far as the part counted (or the windows) tell.
    qint64 estimate(qint64 orders) const
    {
        if (!done && sampled >= 0)
            return std::max(rows, sampled);
        // In doubles: the IDs may reach 2^63 (another program's).
        return done || last <= 0
                   ? rows
                   : std::max(rows, held(double(rows) * double(std::max<qint64>(orders, last)) / double(last)));
    }
};

// How many orders hold the key, told from four windows of IDs spread over the
// table: a key common in some stretches only (the number prefix of one kind of
// document) tells itself from one that every order holds, which its first
// orders alone do not. Below 0 after an error.
qint64 sampled_orders(Connection& db, qint64 key, qint64 orders)
{
    constexpr qint64 kWindows = 4;
    const qint64 width = std::clamp<qint64>(orders / 64, 1, 2048);
    qint64 rows = 0;
    for (qint64 w = 0; w < kWindows; ++w) {
        const qint64 from = held(double(orders) * double(2 * w + 1) / double(2 * kWindows));
        RecordSet rs(db);
        if (!rs.open(QStringLiteral("select count(*) from wxsj_cx where GRAM = ? and ID >= ? and ID < ?"),
                     {key, from, from + width})
            || !rs.next())
            return -1;
        rows += static_cast<qint64>(rs.number(0));
    }
    return held(double(rows) * double(orders) / double(kWindows * width));
}

// The index rows of a list of keys per order, told from the same four windows
// of IDs as sampled_orders: the keys of a short text that an order holds
// several of (the digits of its phone numbers) cost a count more to read
// than the orders' own texts. Below 0 after an error; 0 when the windows
// hold no order.
double sampled_rows_per_order(Connection& db, const std::vector<qint64>& keys, qint64 orders)
{
    constexpr qint64 kWindows = 4;
    // A few tens of orders a window at least: a small shop's are all read.
    const qint64 width = std::clamp<qint64>(orders / 64, 64, 2048);
    sqlite3* handle = db.handle();
    sqlite3_stmt* rows = nullptr;
    sqlite3_stmt* in_window = nullptr;
    const auto done = [&](double result) {
        sqlite3_finalize(rows);
        sqlite3_finalize(in_window);
        return result;
    };
    if (sqlite3_prepare_v2(handle, "select count(*) from wxsj_cx where GRAM = ?1 and ID >= ?2 and ID < ?3", -1, &rows,
                           nullptr) != SQLITE_OK
        || sqlite3_prepare_v2(handle, "select count(*) from wxsj where ID >= ?1 and ID < ?2", -1, &in_window, nullptr)
               != SQLITE_OK)
        return done(-1);
    // One count statement run once per key and window, its value read at
    // its one row.
    const auto count = [](sqlite3_stmt* stmt, std::initializer_list<qint64> values) -> qint64 {
        int i = 0;
        for (const qint64 v : values)
            sqlite3_bind_int64(stmt, ++i, v);
        const qint64 n = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
        sqlite3_reset(stmt);
        return n;
    };
    qint64 index_rows = 0;
    qint64 windows_orders = 0;
    for (qint64 w = 0; w < kWindows; ++w) {
        const qint64 from = held(double(orders) * double(2 * w + 1) / double(2 * kWindows));
        const qint64 to = id_add(from, width);
        const qint64 n = count(in_window, {from, to});
        if (n < 0)
            return done(-1);
        windows_orders += n;
        for (const qint64 key : keys) {
            const qint64 k = count(rows, {key, from, to});
            if (k < 0)
                return done(-1);
            index_rows += k;
        }
    }
    return done(windows_orders > 0 ? double(index_rows) / double(windows_orders) : 0.0);
}

// The candidates of a text tested order by order against keys (any of them),
// with the orders noted since the index was last brought up to date.
// "key,key,...".
QString key_list(const std::vector<qint64>& keys)
{
    QStringList listed;
    listed.reserve(static_cast<qsizetype>(keys.size()));
    for (const qint64 key : keys)
        listed << QString::number(key);
    return listed.join(QLatin1Char(','));
}

// A range of keys (from, to: not included), those that start with a short text.
using KeyRange = std::pair<qint64, qint64>;

// With a range of keys, the orders are tested against every key of the range
// the index holds when they are read (the listed ones were those it held when
// the search was made): an order saved since with a key new to the range is
// found as well.
QString tested_keys(const std::vector<qint64>& keys, std::optional<KeyRange> range = std::nullopt)
{
    const QString bounds = range ? QStringLiteral(", %1, %2").arg(range->first).arg(range->second) : QString();
    return QStringLiteral("(") + kKeysWhole + QLatin1Char('\'') + key_list(keys) + QLatin1Char('\'') + bounds
           + QStringLiteral(") or ID in (select ID ") + kNotedList + QLatin1Char(')');
}

// The orders of the keys of a range that were not listed when the search was
// made (new since), as a list of candidates: quick_search_unlisted_keys walks
// the keys the index holds in the range, one seek each, when the condition is
// read, and quick_search_in_range narrows the look-up of each key's orders.
// (A walk in SQL, a recursive query, costs its compiling in every statement a
// page or a count prepares, several times the statement's own.)
QString unlisted_keys_orders(const std::vector<qint64>& keys, const KeyRange& range)
{
    return QStringLiteral(" union all select ID ") + kRangeList
           + QStringLiteral("GRAM in (select value from json_each(quick_search_unlisted_keys(%1, %2, '%3')))")
                 .arg(range.first)
                 .arg(range.second)
                 .arg(key_list(keys));
}

// The keys' orders counted together, a step at a time, each count going on
// from where it stopped: the first key to come to its end is the rarest (the
// others have read at least as many), and the counting stops there, or when
// every key has passed the limit. Sorted, the rarest first.
std::vector<KeyCount> race_keys(Connection& db, const std::vector<qint64>& keys, qint64 limit)
{
    std::vector<KeyCount> counted;
    for (const qint64 key : keys)
        counted.push_back({0, key, -1, false});
    const QString sql = QStringLiteral("select count(*), max(ID) from (select ID from wxsj_cx where GRAM = ? and ID > ? "
                                       "order by ID limit ?)");
    qint64 step = 256;
    bool ended = false;
    while (!ended) {
        for (KeyCount& c : counted) {
            RecordSet rs(db);
            if (!rs.open(sql, {c.key, c.last, step}) || !rs.next())
                return {};
            const qint64 n = static_cast<qint64>(rs.number(0));
            c.rows += n;
            if (n > 0)
                c.last = rs.integer(1);
            c.done = n < step;
            ended = ended || c.done;
        }
        if (counted.front().rows >= limit)
            break;
        // Grown by a quarter, so that the others read little past the rarest.
        step = std::min(step + step / 4, limit - counted.front().rows);
    }
    std::stable_sort(counted.begin(), counted.end(), [](const KeyCount& a, const KeyCount& b) {
        return a.done != b.done ? a.done : a.rows < b.rows;
    });
    return counted;
}

// The orders of a range of IDs that hold one of a list of keys, as one bit
// each: the keys' lists are read once, each through its own range of IDs, and
// an order that several keys hold is marked once (a list of candidates in SQL
// would sort every key's orders into one, most of them several times over).
struct KeyOrders {
    // A range of IDs wider than this (IDs another program wrote far apart)
    // keeps the orders' IDs in a sorted list instead of a bit each.
    static constexpr qint64 kMostBits = qint64(1) << 26;
    qint64 from = 0;
    qint64 to = 0;
    qint64 base = 0;  // the ID of the first bit
    std::vector<quint64> bits;
    bool listed = false;
    std::vector<qint64> ids;  // when listed
    void mark(qint64 id)
    {
        if (listed) {
            ids.push_back(id);
            return;
        }
        if (id >= base && quint64(id) - quint64(base) < quint64(bits.size()) * 64) {
            const quint64 at = quint64(id) - quint64(base);
            bits[size_t(at / 64)] |= quint64(1) << (at % 64);
        }
    }
    bool holds(qint64 id) const
    {
        if (listed)
            return std::binary_search(ids.begin(), ids.end(), id);
        if (id < base || quint64(id) - quint64(base) >= quint64(bits.size()) * 64)
            return false;
        const quint64 at = quint64(id) - quint64(base);
        return (bits[size_t(at / 64)] >> (at % 64) & 1) != 0;
    }
};

// The keys of a list written "key,key,...".
std::vector<qint64> listed_keys(const QByteArray& list)
{
    std::vector<qint64> keys;
    for (const QByteArray& key : list.split(','))
        if (!key.trimmed().isEmpty())
            keys.push_back(key.trimmed().toLongLong());
    return keys;
}

// The aggregate that marks the IDs it is given in the KeyOrders bound as its
// second argument: SQLite walks the index and hands each ID over without
// making a row of it.
constexpr const char* kKeyOrdersType = "korvel_key_orders";

void mark_ids_step(sqlite3_context*, int, sqlite3_value** argv)
{
    if (auto* orders = static_cast<KeyOrders*>(sqlite3_value_pointer(argv[1], kKeyOrdersType)))
        orders->mark(sqlite3_value_int64(argv[0]));
}

void mark_ids_final(sqlite3_context* ctx)
{
    sqlite3_result_null(ctx);
}

bool read_key_orders(sqlite3* db, const QByteArray& keys, std::optional<KeyRange> range, KeyOrders& orders)
{
    // The bits span the range asked for (the largest `to` there is: up to the
    // end), within the orders there are; first and last are included.
    const std::optional<IdRange> ids = read_id_range(db, QStringLiteral("wxsj"));
    if (!ids)
        return false;
    if (!ids->any)
        return true;  // no orders: none holds a key
    const qint64 first = std::max(orders.from, ids->first);
    const qint64 last = orders.to == std::numeric_limits<qint64>::max() ? ids->last : std::min(orders.to - 1, ids->last);
    sqlite3_stmt* stmt = nullptr;
    if (last < first)
        return true;
    orders.base = first;
    qint64 span = 0;
    orders.listed = __builtin_sub_overflow(last, first, &span) || span >= KeyOrders::kMostBits;
    if (!orders.listed)
        orders.bits.assign(size_t(span / 64 + 1), 0);
    if (sqlite3_prepare_v2(db, "select quick_search_mark(ID, ?4) from wxsj_cx where GRAM = ?1 and ID >= ?2 and ID <= ?3",
                           -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    const auto mark = [&](qint64 key) {
        sqlite3_bind_int64(stmt, 1, key);
        sqlite3_bind_int64(stmt, 2, first);
        sqlite3_bind_int64(stmt, 3, last);
        sqlite3_bind_pointer(stmt, 4, &orders, kKeyOrdersType, nullptr);
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        sqlite3_reset(stmt);
        return rc == SQLITE_DONE;
    };
    bool ok = true;
    if (range) {
        // Every key of the range there is now, those new since the search too.
        ok = for_each_key_in_range(db, range->first, range->second, mark);
    } else {
        for (const qint64 key : listed_keys(keys))
            if (!(ok = mark(key)))
                break;
    }
    sqlite3_finalize(stmt);
    if (orders.listed) {
        std::sort(orders.ids.begin(), orders.ids.end());
        orders.ids.erase(std::unique(orders.ids.begin(), orders.ids.end()), orders.ids.end());
    }
    return ok;
}

// quick_search_keys(ID, from, to, 'key,key,...'[, low, high]): whether the order
// holds one of the keys, for the orders of IDs from `from` up to `to` (not
// included; the largest `to` there is reads to the end) that a statement
// reads; the keys' orders are read once for each range. Given the keys' range
// (low up to high, not included), every key the index holds in it then is
// read, the listed ones or not. SQLite lets what it keeps for a call
// go when the statement is reset, so each run of a statement reads the index
// as it then is.
void quick_search_keys_function(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const qint64 id = sqlite3_value_int64(argv[0]);
    const qint64 from = sqlite3_value_int64(argv[1]);
    const qint64 to = sqlite3_value_int64(argv[2]);
    auto* orders = static_cast<KeyOrders*>(sqlite3_get_auxdata(ctx, 3));
    if (!orders || orders->from != from || orders->to != to) {
        auto read = std::make_unique<KeyOrders>();
        read->from = from;
        read->to = to;
        const QByteArray keys(reinterpret_cast<const char*>(sqlite3_value_text(argv[3])), sqlite3_value_bytes(argv[3]));
        const std::optional<KeyRange> range =
            argc == 6 ? std::optional(KeyRange{sqlite3_value_int64(argv[4]), sqlite3_value_int64(argv[5])}) : std::nullopt;
        if (!read_key_orders(sqlite3_context_db_handle(ctx), keys, range, *read)) {
            sqlite3_result_error(ctx, sqlite3_errmsg(sqlite3_context_db_handle(ctx)), -1);
            return;
        }
        orders = read.release();
        sqlite3_set_auxdata(ctx, 3, orders, [](void* p) { delete static_cast<KeyOrders*>(p); });
        orders = static_cast<KeyOrders*>(sqlite3_get_auxdata(ctx, 3));
        if (!orders) {
            sqlite3_result_error(ctx, "quick_search_keys: out of memory", -1);
            return;
        }
    }
    sqlite3_result_int(ctx, orders->holds(id) ? 1 : 0);
}

// quick_search_unlisted_keys(low, high, 'key,key,...'): the keys the index
// holds from low up to high (not included) that the list lacks, as a JSON
// array, each found by one seek of the index.
void unlisted_keys_function(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sqlite3* db = sqlite3_context_db_handle(ctx);
    std::vector<qint64> listed = listed_keys(
        QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(argv[2])), sqlite3_value_bytes(argv[2])));
    std::sort(listed.begin(), listed.end());
    QByteArray unlisted = "[";
    const bool ok = for_each_key_in_range(db, sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]), [&](qint64 key) {
        if (!std::binary_search(listed.begin(), listed.end(), key))
            unlisted += (unlisted.size() > 1 ? "," : "") + QByteArray::number(key);
        return true;
    });
    if (!ok) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        return;
    }
    unlisted += ']';
    sqlite3_result_text(ctx, unlisted.constData(), static_cast<int>(unlisted.size()), SQLITE_TRANSIENT);
}

// The first place of the text outside quotes, from `from` on, that `at`
// holds for; -1 when none.
template <typename At>
qsizetype first_outside_quotes(const QString& text, qsizetype from, At at)
{
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (at(i)) {
            return i;
        }
    }
    return -1;
}

// Where the token starts in the text outside quotes, from `from` on; -1 when
// absent.
qsizetype find_outside_quotes(const QString& text, const QString& token, qsizetype from = 0)
{
    return first_outside_quotes(text, from, [&](qsizetype i) { return QStringView(text).mid(i).startsWith(token); });
}

// The numbered characters of the text as the quick search's like reads it;
// nothing when it holds no literal.
std::optional<std::vector<qint64>> literal_characters(const QString& text)
{
    const QByteArray pattern = to_gbk(QLatin1Char('%') + like_escape(text) + QLatin1Char('%'));
    std::optional<std::vector<qint64>> chars = contains_literal_characters(pattern, '\\');
    if (chars && chars->empty())
        return std::nullopt;
    return chars;
}

} // namespace

void register_quick_search_functions(sqlite3* db)
{
    // None may serve a view or a trigger of the file: they read the index.
    for (const int arguments : {4, 6})
        sqlite3_create_function(db, "quick_search_keys", arguments, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                quick_search_keys_function, nullptr, nullptr);
    sqlite3_create_function(db, "quick_search_unlisted_keys", 3, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                            unlisted_keys_function, nullptr, nullptr);
    sqlite3_create_function(db, "quick_search_mark", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr,
                            mark_ids_step, mark_ids_final);
}

const QStringList& quick_search_columns()
{
    static const QStringList columns{QStringLiteral("KHXM"), QStringLiteral("GDDH"), QStringLiteral("YDDH"),
                                     QStringLiteral("DQPP"), QStringLiteral("DQXH"), QStringLiteral("BH"),
                                     QStringLiteral("WXYXM"), QStringLiteral("BX"),  QStringLiteral("JH1"),
                                     QStringLiteral("LXDZ"), QStringLiteral("DQLB"), QStringLiteral("XXLY"),
                                     QStringLiteral("DJLX"), QStringLiteral("KHLX"), QStringLiteral("BZ")};
    return columns;
}

QString quick_search_candidates(Connection& db, const QString& text, bool filling, qint64* estimate)
{
    qint64 told = 0;
    if (!estimate)
        estimate = &told;
    const std::optional<std::vector<qint64>> chars = literal_characters(text);
    // An index still being filled holds some orders only: the plain road,
    // unless the caller reads only those through it.
    if (!chars || (!filling && !quick_search_index_ready(db)))
        return {};
    // The index is asked hundreds of times for a short text (each key in
    // each window): in one read transaction, rather than a lock taken and
    // let go around every statement.
    const Connection::ReadAsOne one_read(db);
    // A key in more than a quarter of the orders is common: its count is
    // not finished when racing the others, nor is it tested on each candidate.
    const std::optional<IdRange> ids = read_id_range(db.handle(), QStringLiteral("wxsj"));
    const qint64 orders = ids && ids->any ? std::max<qint64>(ids->last, 0) : 0;
    const qint64 limit = g_common_key_rows > 0 ? g_common_key_rows : std::max<qint64>(20000, orders / 4);
    const qint64 one = qint64(1) << kTextGramBits;
    if (chars->size() <= 2) {
        // Every key that starts with the one or two characters, however
        // many orders hold them (a count must visit each anyway).
        const qint64 from = chars->size() == 1 ? (*chars)[0] << (2 * kTextGramBits)
                                               : ((*chars)[0] << (2 * kTextGramBits)) | ((*chars)[1] << kTextGramBits);
        const qint64 to = chars->size() == 1 ? from + (one << kTextGramBits) : from + one;
        bool failed = false;
        const std::vector<qint64> keys = keys_in_range(db, from, to, failed);
        if (failed)
            return {};
        // Keys held by a good share of the orders (a thirty-second) are tested
        // order by order: listed, most orders would come several times over.
        const qint64 many_rows = std::max<qint64>(limit / 8, 1);
        RecordSet many(db);
        if (!many.open(QStringLiteral("select count(*) from (select 1 from wxsj_cx where GRAM >= ? and GRAM < ? limit ?)"),
                       {from, to, many_rows})
            || !many.next())
            return {};
        // The keys an order saved later gives may be new to the range: either
        // form reads the range's keys as the index holds them then.
        if (static_cast<qint64>(many.number(0)) >= many_rows) {
            // Keys that the orders hold several of each (a digit, in every
            // phone number and order number) cost more to read for a count
            // than the like test of every order's texts, which stops at the
            // first text holding it: the orders are then scanned.
            // (A limit set by a test keeps them tested.)
            const double per_order = g_common_key_rows > 0 ? 0.0 : sampled_rows_per_order(db, keys, orders);
            if (per_order < 0 || per_order >= kScannedRowsPerOrder)
                return {};
            *estimate = orders;
            return tested_keys(keys, KeyRange{from, to});
        }
        *estimate = static_cast<qint64>(many.number(0));
        return QStringLiteral("ID in (select ID ") + kRangeList + QStringLiteral("GRAM in (") + key_list(keys)
               + QLatin1Char(')') + unlisted_keys_orders(keys, {from, to}) + kNotedOrders;
    }
    const std::vector<qint64> grams = literal_grams(*chars);
    std::vector<KeyCount> counted;
    if (grams.size() >= 2 && g_walk_steps > 0) {
        // A key of few orders drives the candidates for less than the walk
        // below costs (each of its steps several times a key's row): the
        // race then ends within those few rows of each key (never past the
        // limit of a common key).
        counted = race_keys(db, grams, std::min(limit, std::max<qint64>(g_walk_steps / 2, 1)));
        if (counted.empty())
            return {};
        if (!counted.front().done) {
            counted.clear();
            // Few orders holding every key, however common each key is alone
            // (an order number's digits): the keys' lists walked together
            // find them.
            RecordSet trial(db);
            if (!trial.open(walked_orders(grams, g_walk_steps)) || !trial.next())
                return {};
            if (static_cast<qint64>(trial.number(0)) <= g_walk_steps) {
                *estimate = static_cast<qint64>(trial.number(0));
                return QStringLiteral("ID in (") + walked_orders(grams) + kNotedOrders;
            }
        }
    }
    // Orders holding every key of the literal: those of its rarest key, each
    // tested for a few more. The race goes as far as the limit or kRaceRows,
    // whichever is less: a key past that many orders is told by how far into
    // the table its orders counted so far reach; a single key needs no race.
    if (counted.empty())
        counted = grams.size() == 1 ? std::vector<KeyCount>{{0, grams.front(), -1, false}}
                                    : race_keys(db, grams, std::min(limit, kRaceRows));
    if (counted.empty())
        return {};
    // Every key common: the one whose orders counted so far reach least far
    // into the table is likely the rarest (the text's orders are counted
    // through the index however many there are).
    if (!counted.front().done) {
        for (KeyCount& c : counted)
            if ((c.sampled = sampled_orders(db, c.key, orders)) < 0)
                return {};
        std::stable_sort(counted.begin(), counted.end(), [orders](const KeyCount& a, const KeyCount& b) {
            return a.estimate(orders) < b.estimate(orders);
        });
        // Even the rarest key in a good share of the orders: its orders are
        // tested one by one rather than listed.
        if (counted.front().estimate(orders) >= limit) {
            *estimate = counted.front().estimate(orders);
            return tested_keys({counted.front().key});
        }
    }
    *estimate = counted.front().estimate(orders);
    QString sql = QStringLiteral("ID in (select a.ID ") + kKeyList + kDrivingKey + QString::number(counted.front().key);
    // A key in more than the limit's worth of orders (one that every order
    // number holds, say) would cost its look-up for each candidate and leave
    // out few; so would one whose orders counted so far are the driving
    // key's own (as many, ending at the same order: the runs of an address
    // that every order holding one holds whole).
    const KeyCount& driving = counted.front();
    int tested = 0;
    for (size_t i = 1; i < counted.size() && tested < 3; ++i) {
        if (counted[i].estimate(orders) >= limit)
            continue;
        if (counted[i].rows == driving.rows && counted[i].last == driving.last
            && counted[i].done == driving.done)
            continue;
        sql += QStringLiteral(" and exists (select 1 from wxsj_cx b where b.GRAM = %1 and b.ID = a.ID)")
                   .arg(counted[i].key);
        ++tested;
    }
    return sql + kNotedOrders;
}

QString quick_search_narrowed(Connection& db, const QStringList& texts, const QString& scan, const QString& test)
{
    // While the index is being filled, the orders it holds already are
    // searched through it, and only those past them by the scan: the bound
    // is taken now and kept by the search's count and pages.
    const bool whole = quick_search_index_ready(db);
    const std::optional<qint64> filled = whole ? std::nullopt : quick_search_filled_through(db);
    if (!whole && !filled)
        return scan;
    QString narrowest;
    qint64 fewest = std::numeric_limits<qint64>::max();
    QStringList asked;
    for (const QString& text : texts) {
        if (text.isEmpty() || asked.contains(text))
            continue;
        asked << text;
        qint64 orders = std::numeric_limits<qint64>::max();
        const QString candidates = quick_search_candidates(db, text, !whole, &orders);
        if (!candidates.isEmpty() && (narrowest.isEmpty() || orders < fewest)) {
            narrowest = candidates;
            fewest = orders;
        }
    }
    if (narrowest.isEmpty())
        return scan;
    // A search whose only text term stands elsewhere in its condition.
    const QString plain = scan.isEmpty() ? QStringLiteral("1") : scan;
    const QString indexed = QLatin1Char('(') + narrowest + QStringLiteral(" and ") + (test.isEmpty() ? plain : test)
                            + QLatin1Char(')');
    return whole ? indexed : quick_search_split(*filled, indexed, plain);
}

QString quick_search_candidate_test(const QString& text, const QString& scan)
{
    const std::optional<std::vector<qint64>> chars = literal_characters(text);
    if (!chars)
        return scan;
    if (chars->size() > 3)
        return QLatin1Char('(') + any_column_contains({kNumberColumn}, text) + QStringLiteral(" or ") + scan
               + QLatin1Char(')');
    return QStringLiteral("(ID not in (select ID ") + kNotedList + QStringLiteral(" or ") + scan + QLatin1Char(')');
}

void set_quick_search_walk_steps(qint64 steps)
{
    g_walk_steps = steps < 0 ? kWalkSteps : steps;
}

void set_quick_search_common_rows(qint64 rows)
{
    g_common_key_rows = std::max<qint64>(rows, 0);
}

QString quick_search_in_range(const QString& condition)
{
    const QString range = QStringLiteral("ID >= ?1 and ID < ?2");
    const std::pair<QString, QString> lists[] = {
        {kKeyList, kKeyList + QStringLiteral("a.ID >= ?1 and a.ID < ?2 and ")},
        {kRangeList, kRangeList + range + QStringLiteral(" and ")},
        {kNotedList, kNotedList.chopped(1) + QStringLiteral(" where ") + range + QLatin1Char(')')},
        {kWalkWhole, kWalkRange + QStringLiteral("?1, ?2)")},
        {kKeysWhole, kKeysRange},
    };
    QString narrowed;
    qsizetype done = 0;
    for (;;) {
        qsizetype next = -1;
        const std::pair<QString, QString>* found = nullptr;
        for (const auto& list : lists) {
            const qsizetype at = find_outside_quotes(condition, list.first, done);
            if (at >= 0 && (next < 0 || at < next)) {
                next = at;
                found = &list;
            }
        }
        if (!found)
            break;
        narrowed += QStringView(condition).mid(done, next - done);
        narrowed += found->second;
        done = next + found->first.size();
    }
    if (done == 0)
        return condition;
    narrowed += QStringView(condition).mid(done);
    return narrowed;
}

QString quick_search_id_bounds(const QString& condition)
{
    // A list of candidates drives the read, each looked up by its ID: the
    // bounds are then no index's range (written +ID), which would walk every
    // order of the range. Candidates tested order by order are read through
    // the range.
    const bool listed = find_outside_quotes(condition, kKeyList) >= 0 || find_outside_quotes(condition, kRangeList) >= 0
                        || find_outside_quotes(condition, kWalkRange) >= 0;
    return listed ? QStringLiteral("+ID >= ?1 and +ID < ?2") : QStringLiteral("ID >= ?1 and ID < ?2");
}

namespace {

std::optional<qint64> driving_key(const QString& condition);

// The SQL text literal that starts at `at` ('...', quotes doubled); empty
// when none starts there.
QString sql_literal_at(const QString& text, qsizetype at)
{
    if (at < 0 || at >= text.size() || text[at] != QLatin1Char('\''))
        return {};
    for (qsizetype i = at + 1; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\''))
            continue;
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\''))
            ++i;
        else
            return text.mid(at, i - at + 1);
    }
    return {};
}

// Whether the file has the index of the orders by kind and ID as this
// program makes it (another's of that name could not serve the read).
bool has_number_index(Connection& db)
{
    RecordSet rs(db);
    return rs.open(QStringLiteral("select (select tbl_name from sqlite_master where type = 'index' and name = ?1), "
                                  "(select group_concat(name, ',') from (select name from pragma_index_info(?1) "
                                  "order by seqno))"),
                   {kNumberIndex})
           && rs.next() && rs.text(0) == QLatin1String("wxsj") && rs.text(1) == QLatin1String("KID,ID,HHZT,BH,HFJG");
}

// The driving key's orders a count samples, from the first on.
constexpr qint64 kSampledOrders = 256;

// Whether nearly every candidate of the condition's driving key needs its
// row read all the same (of the kind, its number not holding the text), as
// the first of them tell: the kind's index, read first for each, then only
// adds its own look-up.
bool rows_needed_anyway(Connection& db, const QString& condition)
{
    const std::optional<qint64> key = driving_key(condition);
    const QString kind_is = QStringLiteral("KID = ");
    const qsizetype number = find_outside_quotes(condition, kNumberFirst);
    const qsizetype kind = find_outside_quotes(condition, kind_is);
    if (!key || number < 0 || kind < 0)
        return false;
    const QString pattern = sql_literal_at(condition, number + kNumberFirst.size());
    const QString kind_text = sql_literal_at(condition, kind + kind_is.size());
    if (pattern.isEmpty() || kind_text.isEmpty()
        || !QStringView(condition).mid(number + kNumberFirst.size() + pattern.size()).startsWith(QLatin1String(" escape '\\')"))
        || !has_number_index(db))
        return false;
    // Read through the kind's index: the sample costs no row.
    RecordSet rs(db);
    if (!rs.open(QStringLiteral("select (select count(*) from (select ID from wxsj_cx where GRAM = ?1 order by ID limit ?2)), "
                                "count(*), total(BH like %1 escape '\\') from wxsj INDEXED BY %2 where KID = %3 and ID in "
                                "(select ID from wxsj_cx where GRAM = ?1 order by ID limit ?2)")
                     .arg(pattern, kNumberIndex, kind_text),
                 {*key, kSampledOrders})
        || !rs.next()) {
        db.take_error();
        return false;
    }
    const double sampled = rs.number(0), of_kind = rs.number(1), numbered = rs.number(2);
    return sampled > 0 && (of_kind - numbered) * 10 >= sampled * 9;
}

} // namespace

QString quick_search_slice_table(Connection& db, const QString& table, const QString& condition)
{
    if (table != QLatin1String("wxsj") || find_outside_quotes(condition, kNumberFirst) < 0
        || find_outside_quotes(condition, QStringLiteral("KID = ")) < 0)
        return table;
    // SQLite would read the orders through the kind's own index (smaller, the
    // same range), and so read the row of every candidate for its number.
    const bool tested = find_outside_quotes(condition, kKeysWhole) >= 0 || find_outside_quotes(condition, kKeysRange) >= 0;
    if (tested)
        return has_number_index(db) ? table + QStringLiteral(" INDEXED BY ") + kNumberIndex : table;
    // Candidates of a driving key whose rows are read all the same are read
    // by their ID alone.
    return rows_needed_anyway(db, condition) ? table + QStringLiteral(" NOT INDEXED") : table;
}

bool quick_search_reads_rows(const QString& condition)
{
    return find_outside_quotes(condition, kNumberFirst) >= 0;
}

bool quick_search_walks(const QString& condition)
{
    return find_outside_quotes(condition, kWalkWhole) >= 0;
}

namespace {

// The key that drives the condition's list of candidates (quick_search_candidates);
// nothing when it has none.
std::optional<qint64> driving_key(const QString& condition)
{
    const qsizetype list = find_outside_quotes(condition, kKeyList);
    const qsizetype key = list < 0 ? -1 : find_outside_quotes(condition, kDrivingKey, list);
    if (key < 0)
        return std::nullopt;
    qsizetype end = key + kDrivingKey.size();
    while (end < condition.size() && condition[end].isDigit())
        ++end;
    bool number = false;
    const qint64 gram = QStringView(condition).mid(key + kDrivingKey.size(), end - key - kDrivingKey.size()).toLongLong(&number);
    if (!number)
        return std::nullopt;
    return gram;
}

} // namespace

std::vector<qint64> quick_search_index_keys(const QString& condition)
{
    std::vector<qint64> keys;
    // The numbers from `at` on, up to the first character none of them may
    // hold past `end`.
    const auto numbers_at = [&](qsizetype at, QChar end) {
        QString number;
        for (; at < condition.size() && condition[at] != end; ++at) {
            const QChar c = condition[at];
            if (c.isDigit() || c == QLatin1Char('-')) {
                number += c;
                continue;
            }
            if (!number.isEmpty())
                keys.push_back(number.toLongLong());
            number.clear();
            if (c != QLatin1Char(',') && c != QLatin1Char(' '))
                return;
        }
        if (!number.isEmpty())
            keys.push_back(number.toLongLong());
    };
    if (const std::optional<qint64> driving = driving_key(condition)) {
        keys.push_back(*driving);
        // The keys each candidate is looked up in.
        const QString tested = QStringLiteral("b.GRAM = ");
        for (qsizetype at = find_outside_quotes(condition, tested); at >= 0;
             at = find_outside_quotes(condition, tested, at + 1))
            numbers_at(at + tested.size(), QLatin1Char(' '));
    }
    const QString listed = kRangeList + QStringLiteral("GRAM in (");
    if (const qsizetype at = find_outside_quotes(condition, listed); at >= 0)
        numbers_at(at + listed.size(), QLatin1Char(')'));
    for (const QString& whole : {kKeysWhole, kKeysRange})
        if (const qsizetype at = find_outside_quotes(condition, whole); at >= 0 && at + whole.size() < condition.size()
                                                                         && condition[at + whole.size()] == QLatin1Char('\''))
            numbers_at(at + whole.size() + 1, QLatin1Char('\''));
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

namespace {

// The ID of the order of the condition's driving key `offset` orders on from
// the bound, upwards from it (included) or downwards from it (not included);
// `none` when fewer follow.
std::optional<qint64> driving_order_from(Connection& db, const QString& condition, qint64 bound, bool down,
                                         qint64 offset, qint64 none)
{
    const std::optional<qint64> gram = driving_key(condition);
    if (!gram)
        return std::nullopt;
    RecordSet rs(db);
    if (!rs.open(down ? QStringLiteral("select ID from wxsj_cx where GRAM = ? and ID < ? order by ID desc limit 1 offset ?")
                      : QStringLiteral("select ID from wxsj_cx where GRAM = ? and ID >= ? order by ID limit 1 offset ?"),
                 {*gram, down ? id_range_end_value(bound) : QVariant(bound), offset}))
        return std::nullopt;
    return rs.next() ? rs.integer(0) : none;
}

} // namespace

std::optional<qint64> quick_search_range_end(Connection& db, const QString& condition, qint64 from,
                                             qint64 candidates)
{
    return driving_order_from(db, condition, from, false, std::max<qint64>(candidates, 1),
                              std::numeric_limits<qint64>::max());
}

std::optional<qint64> quick_search_range_start(Connection& db, const QString& condition, qint64 to,
                                               qint64 candidates)
{
    return driving_order_from(db, condition, to, true, std::max<qint64>(candidates, 1) - 1,
                              std::numeric_limits<qint64>::min());
}

std::optional<std::vector<qint64>> quick_search_driving_orders(Connection& db, const QString& condition, qint64 from,
                                                               qint64 most)
{
    const std::optional<qint64> gram = driving_key(condition);
    if (!gram)
        return std::nullopt;
    const QString sql = QStringLiteral("select ID from wxsj_cx where GRAM = ? and ID >= ? order by ID limit ?");
    sqlite3_stmt* stmt = db.take_statement(sql, {*gram, from, std::max<qint64>(most, 1)});
    if (!stmt)
        return std::nullopt;
    std::vector<qint64> ids;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int64(stmt, 0));
    db.release_statement(sql, stmt);
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return ids;
}

QString quick_search_fill_sql()
{
    return QStringLiteral("INSERT OR IGNORE INTO wxsj_cx (GRAM, ID) SELECT j.value, w.ID FROM wxsj w, %1 j ORDER BY 1, 2")
        .arg(grams_of(QStringLiteral("w")));
}

QStringList quick_search_fill_later_sql()
{
    const QString filling = QString::fromLatin1(kQuickSearchFillingTable);
    const QString index = QString::fromLatin1(kQuickSearchIndexTable);
    const QString aside = QString::fromLatin1(kQuickSearchSetAsideTable);
    // Renamed, the index's pages are untouched: deleting its keys would read
    // and free every one of them (1.7-5 s for the 1x shop's 16 million).
    const QString trading = index + QStringLiteral("_x");
    return {QStringLiteral("DELETE FROM ") + aside,
            QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(index, trading),
            QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(aside, index),
            QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(trading, aside),
            QStringLiteral("DELETE FROM ") + QString::fromLatin1(kQuickSearchPendingTable),
            QStringLiteral("DELETE FROM ") + filling,
            QStringLiteral("INSERT INTO %1 (ID) VALUES (%2)").arg(filling).arg(std::numeric_limits<qint64>::min())};
}

bool quick_search_index_ready(Connection& db)
{
    RecordSet rs(db);
    return rs.open(QStringLiteral("select not exists (select 1 from wxsj_cx_tc)")) && rs.next() && rs.number(0) != 0;
}

std::optional<qint64> quick_search_filled_through(Connection& db)
{
    RecordSet rs(db);
    // Short of the first order, none is filled.
    if (!rs.open(QStringLiteral("select max(ID) from wxsj_cx_tc where ID >= (select min(ID) from wxsj)")) || !rs.next()
        || rs.text(0).isEmpty())
        return std::nullopt;
    return rs.integer(0);
}

namespace {

const QString kSplitBelow = QStringLiteral("((ID <= ");
const QString kSplitAbove = QStringLiteral(" or (ID > ");
const QString kSplitAnd = QStringLiteral(" and ");

// Where the bracket opened at `open` closes, outside quotes; -1 when it
// does not.
qsizetype closing_bracket(const QString& text, qsizetype open)
{
    int depth = 0;
    return first_outside_quotes(text, open, [&](qsizetype i) {
        if (text[i] == QLatin1Char('('))
            ++depth;
        return text[i] == QLatin1Char(')') && --depth == 0;
    });
}

} // namespace

QString quick_search_split(qint64 filled, const QString& indexed, const QString& scan)
{
    const QString bound = QString::number(filled);
    return kSplitBelow + bound + kSplitAnd + indexed + QLatin1Char(')') + kSplitAbove + bound + kSplitAnd + scan
           + QStringLiteral("))");
}

std::optional<QuickSearchSplit> quick_search_split_parts(const QString& test)
{
    const qsizetype at = find_outside_quotes(test, kSplitBelow);
    if (at < 0)
        return std::nullopt;
    const qsizetype end = closing_bracket(test, at);
    const qsizetype below_end = closing_bracket(test, at + 1);
    if (end < 0 || below_end < 0)
        return std::nullopt;
    const qsizetype bound_at = at + kSplitBelow.size();
    const qsizetype bound_end = test.indexOf(kSplitAnd, bound_at);
    if (bound_end < 0 || bound_end > below_end)
        return std::nullopt;
    bool number = false;
    const qint64 filled = QStringView(test).mid(bound_at, bound_end - bound_at).toLongLong(&number);
    const QString above_head = kSplitAbove + QString::number(filled) + kSplitAnd;
    if (!number || filled == std::numeric_limits<qint64>::max()
        || QStringView(test).mid(below_end + 1, above_head.size()) != above_head)
        return std::nullopt;
    const qsizetype below_at = bound_end + kSplitAnd.size();
    const qsizetype above_at = below_end + 1 + above_head.size();
    if (above_at >= end || closing_bracket(test, below_end + 1 + kSplitAbove.indexOf(QLatin1Char('('))) != end - 1)
        return std::nullopt;
    const QString before = test.left(at);
    const QString after = test.mid(end + 1);
    QuickSearchSplit split;
    split.first_scanned = filled + 1;
    split.below = before + QLatin1Char('(') + test.mid(below_at, below_end - below_at) + QLatin1Char(')') + after;
    // The scan's part ends with the bracket of its own group, then the split's.
    split.above = before + QLatin1Char('(') + test.mid(above_at, end - 1 - above_at) + QLatin1Char(')') + after;
    return split;
}

bool quick_search_filling_left(Connection& db)
{
    RecordSet rs(db);
    return !rs.open(QStringLiteral("select exists (select 1 from wxsj_cx_tc) or exists (select 1 from wxsj_cx_jj)"))
           || !rs.next() || rs.number(0) != 0;
}

namespace {

// Deletes up to `keys` of the keys set aside (in their order), in the
// caller's transaction; whether any are left.
std::optional<bool> delete_set_aside_keys(Connection& db, qint64 keys)
{
    if (!db.table_exists(QString::fromLatin1(kQuickSearchSetAsideTable)))
        return false;
    if (!db.execute(QStringLiteral("DELETE FROM wxsj_cx_jj WHERE (GRAM, ID) IN (SELECT GRAM, ID FROM wxsj_cx_jj "
                                   "ORDER BY GRAM, ID LIMIT ?)"),
                    {std::max<qint64>(keys, 1)}))
        return std::nullopt;
    RecordSet rs(db);
    if (!rs.open(QStringLiteral("select exists (select 1 from wxsj_cx_jj)")) || !rs.next())
        return std::nullopt;
    return rs.number(0) != 0;
}

// About as many keys as an order holds, for a slice of the keys set aside
// to take about as long as a slice of orders filled.
constexpr qint64 kKeysPerOrder = 50;

} // namespace

QString quick_search_fill_orders_sql(const QString& into)
{
    return QStringLiteral("INSERT OR IGNORE INTO %1 (GRAM, ID) SELECT j.value, w.ID FROM wxsj w, %2 j "
                          "WHERE w.ID > ?1 AND w.ID <= ?2 AND w.ID NOT IN (SELECT ID FROM wxsj_cx_dd) ORDER BY 1, 2")
        .arg(into, grams_of(QStringLiteral("w")));
}

QuickSearchFilling fill_quick_search_slice(Connection& db, qint64 orders)
{
    const QString fill = quick_search_fill_orders_sql(QString::fromLatin1(kQuickSearchIndexTable));
    return fill_orders_slice(
        db, QString::fromLatin1(kQuickSearchFillingTable), orders,
        [&](qint64 after, qint64 through) { return db.execute(fill, {after, through}); },
        // The index is whole; what an upgrade set aside goes.
        [&] { return delete_set_aside_keys(db, orders * kKeysPerOrder); });
}

bool sync_quick_search_index(Connection& db)
{
    // While the index is being filled, an order past the highest filled keeps
    // its note, and the index nothing of its present texts: a filling may have
    // read its texts before it was written, and write their keys later (in a
    // slice of its own, or after a kill, again). Noted, those keys are of the
    // old texts, and go once the filling has passed the order.
    qint64 filled = std::numeric_limits<qint64>::max();
    if (db.table_exists(QString::fromLatin1(kQuickSearchFillingTable))) {
        RecordSet rs(db);
        if (!rs.open(QStringLiteral("select ID from wxsj_cx_tc order by ID desc limit 1")))
            return false;
        if (rs.next())
            filled = rs.integer(0);
    }
    {
        RecordSet rs(db);
        if (!rs.open(QStringLiteral("select exists (select 1 from wxsj_cx_dd where ID <= ?)"), {filled}) || !rs.next())
            return false;
        if (rs.number(0) == 0)
            return true;
    }
    // The keys of a noted order's old texts (those the index holds keys of)
    // that its present texts lack go; every key of its present texts is made
    // sure of. (A compound select inside the IN would cost the key's use.)
    // The noted rows drive, each order looked up by its ID: a plain join lets
    // SQLite carry the bound over to the orders and walk every order up to it
    // (the whole table when no filling is under way), which CROSS JOIN's
    // fixed order rules out whatever the planner estimates.
    const QString present =
        QStringLiteral("SELECT k.value, w.ID FROM wxsj_cx_dd e CROSS JOIN wxsj w CROSS JOIN %1 k "
                       "WHERE w.ID = e.ID AND e.ID <= ?1")
            .arg(grams_of(QStringLiteral("w")));
    const QString statements[] = {
        QStringLiteral("DELETE FROM wxsj_cx WHERE (GRAM, ID) IN (SELECT j.value, d.ID FROM wxsj_cx_dd d, %1 j "
                       "WHERE d.ID <= ?1 AND (j.value, d.ID) NOT IN (%2))")
            .arg(grams_of(QStringLiteral("d")), present),
        QStringLiteral("INSERT OR IGNORE INTO wxsj_cx (GRAM, ID) ") + present,
        QStringLiteral("DELETE FROM wxsj_cx_dd WHERE ID <= ?1"),
    };
    const bool own = !db.in_transaction();
    if (own && !db.begin_transaction())
        return false;
    bool ok = std::all_of(std::begin(statements), std::end(statements), [&db, filled](const QString& sql) {
        return db.execute(sql, {filled});
    });
    if (own && ok)
        ok = db.commit_transaction();
    if (own && !ok)
        db.rollback_keeping_error();
    return ok;
}
