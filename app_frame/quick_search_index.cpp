#include "app_frame/quick_search_index.h"

#include "app_frame/codec.h"
#include "app_frame/database.h"
#include "app_frame/gbk_like.h"

#include <algorithm>
#include <limits>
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

// The index rows of a key range, counted up to limit.
qint64 rows_in_range(Connection& db, qint64 from, qint64 to, qint64 limit)
{
    RecordSet rs(db);
    if (!rs.open(QStringLiteral("select count(*) from (select 1 from wxsj_cx where GRAM >= ? and GRAM < ? limit ?)"),
                 {from, to, limit})
        || !rs.next())
        return limit;
    return static_cast<qint64>(rs.number(0));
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

// Where the token starts in the text outside quotes, from `from` on; -1 when
// absent.
qsizetype find_outside_quotes(const QString& text, const QString& token, qsizetype from = 0)
{
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (QStringView(text).mid(i).startsWith(token)) {
            return i;
        }
    }
    return -1;
}

} // namespace

const QStringList& quick_search_columns()
{
    static const QStringList columns{QStringLiteral("KHXM"), QStringLiteral("GDDH"), QStringLiteral("YDDH"),
                                     QStringLiteral("DQPP"), QStringLiteral("DQXH"), QStringLiteral("BH"),
                                     QStringLiteral("WXYXM"), QStringLiteral("BX"),  QStringLiteral("JH1"),
                                     QStringLiteral("LXDZ"), QStringLiteral("DQLB"), QStringLiteral("XXLY"),
                                     QStringLiteral("DJLX"), QStringLiteral("KHLX"), QStringLiteral("BZ")};
    return columns;
}

QString quick_search_candidates(Connection& db, const QString& text)
{
    const QByteArray pattern = to_gbk(QLatin1Char('%') + like_escape(text) + QLatin1Char('%'));
    const std::optional<std::vector<qint64>> chars = contains_literal_characters(pattern, '\\');
    if (!chars || chars->empty())
        return {};
    // Past a quarter of the orders' worth of index rows, reading the orders
    // themselves is as quick.
    RecordSet rs(db);
    const qint64 orders = rs.open(QStringLiteral("select max(ID) from wxsj")) && rs.next()
                              ? static_cast<qint64>(rs.number(0)) : 0;
    const qint64 limit = std::max<qint64>(20000, orders / 4);
    const qint64 one = qint64(1) << kTextGramBits;
    if (chars->size() <= 2) {
        // Every key that starts with the one or two characters.
        const qint64 from = chars->size() == 1 ? (*chars)[0] << (2 * kTextGramBits)
                                               : ((*chars)[0] << (2 * kTextGramBits)) | ((*chars)[1] << kTextGramBits);
        const qint64 to = chars->size() == 1 ? from + (one << kTextGramBits) : from + one;
        if (rows_in_range(db, from, to, limit) >= limit)
            return {};
        return QStringLiteral("ID in (select ID ") + kRangeList
               + QStringLiteral("GRAM >= %1 and GRAM < %2").arg(from).arg(to) + kNotedOrders;
    }
    // Orders holding every key of the literal: those of its rarest key, each
    // tested for a few more. The keys are counted only so far as to tell a
    // rare one (a number's or a phone's own digits) from common ones; when
    // every key is common, those tied at the cap are counted further, so that
    // the rarest drives whatever the numbers of the keys.
    qint64 cap = 2000;
    std::vector<std::pair<qint64, qint64>> counted;  // rows, key
    for (const qint64 gram : literal_grams(*chars))
        counted.emplace_back(rows_in_range(db, gram, gram + 1, cap), gram);
    std::sort(counted.begin(), counted.end());
    while (counted.front().first >= cap && cap < limit) {
        const qint64 reached = cap;
        cap = std::min(cap * 8, limit);
        for (auto& [rows, gram] : counted)
            if (rows >= reached)
                rows = rows_in_range(db, gram, gram + 1, cap);
        std::sort(counted.begin(), counted.end());
    }
    if (counted.front().first >= limit)
        return {};
    QString sql = QStringLiteral("ID in (select a.ID ") + kKeyList + kDrivingKey + QString::number(counted.front().second);
    // A key in more than the limit's worth of orders (one that every order
    // number holds, say) would cost its look-up for each candidate and leave
    // out few.
    int tested = 0;
    for (size_t i = 1; i < counted.size() && tested < 3; ++i) {
        if (counted[i].first >= limit)
            continue;
        sql += QStringLiteral(" and exists (select 1 from wxsj_cx b where b.GRAM = %1 and b.ID = a.ID)")
                   .arg(counted[i].second);
        ++tested;
    }
    return sql + kNotedOrders;
}

QString quick_search_in_range(const QString& condition, qint64 from, qint64 to)
{
    const QString range = QStringLiteral("ID >= %1 and ID < %2").arg(from).arg(to);
    const std::pair<QString, QString> lists[] = {
        {kKeyList, kKeyList + QStringLiteral("a.ID >= %1 and a.ID < %2 and ").arg(from).arg(to)},
        {kRangeList, kRangeList + range + QStringLiteral(" and ")},
        {kNotedList, kNotedList.chopped(1) + QStringLiteral(" where ") + range + QLatin1Char(')')},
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

std::optional<qint64> quick_search_range_end(Connection& db, const QString& condition, qint64 from,
                                             qint64 candidates)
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
    RecordSet rs(db);
    if (!rs.open(QStringLiteral("select ID from wxsj_cx where GRAM = ? and ID >= ? order by ID limit 1 offset ?"),
                 {gram, from, std::max<qint64>(candidates, 1)}))
        return std::nullopt;
    return rs.next() ? static_cast<qint64>(rs.number(0)) : std::numeric_limits<qint64>::max();
}

QString quick_search_fill_sql()
{
    return QStringLiteral("INSERT OR IGNORE INTO wxsj_cx (GRAM, ID) SELECT j.value, w.ID FROM wxsj w, %1 j ORDER BY 1, 2")
        .arg(grams_of(QStringLiteral("w")));
}

bool sync_quick_search_index(Connection& db)
{
    {
        RecordSet rs(db);
        if (!rs.open(QStringLiteral("select exists (select 1 from wxsj_cx_dd)")) || !rs.next())
            return false;
        if (rs.number(0) == 0)
            return true;
    }
    // The keys of a noted order's old texts (those the index holds keys of)
    // that its present texts lack go; every key of its present texts is made
    // sure of. (A compound select inside the IN would cost the key's use.)
    const QString present = QStringLiteral("SELECT k.value, w.ID FROM wxsj_cx_dd e JOIN wxsj w ON w.ID = e.ID, %1 k")
                                .arg(grams_of(QStringLiteral("w")));
    const QString statements[] = {
        QStringLiteral("DELETE FROM wxsj_cx WHERE (GRAM, ID) IN (SELECT j.value, d.ID FROM wxsj_cx_dd d, %1 j "
                       "WHERE (j.value, d.ID) NOT IN (%2))")
            .arg(grams_of(QStringLiteral("d")), present),
        QStringLiteral("INSERT OR IGNORE INTO wxsj_cx (GRAM, ID) ") + present,
        QStringLiteral("DELETE FROM wxsj_cx_dd"),
    };
    const bool own = !db.in_transaction();
    if (own && !db.begin_transaction())
        return false;
    bool ok = std::all_of(std::begin(statements), std::end(statements), [&db](const QString& sql) {
        return db.execute(sql);
    });
    if (own && ok)
        ok = db.commit_transaction();
    if (own && !ok)
        db.rollback_keeping_error();
    return ok;
}
