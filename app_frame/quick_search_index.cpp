#include "app_frame/quick_search_index.h"

#include "app_frame/codec.h"
#include "app_frame/database.h"
#include "app_frame/gbk_like.h"

#include <algorithm>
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
        return QStringLiteral("ID in (select ID from wxsj_cx where GRAM >= %1 and GRAM < %2)").arg(from).arg(to);
    }
    // Orders holding every key of the literal: those of its rarest key, each
    // tested for a few more. The keys are counted only so far as to tell a
    // rare one (a number's or a phone's own digits) from common ones.
    constexpr qint64 kRare = 2000;
    std::vector<std::pair<qint64, qint64>> counted;  // rows, key
    for (const qint64 gram : literal_grams(*chars))
        counted.emplace_back(rows_in_range(db, gram, gram + 1, kRare), gram);
    std::sort(counted.begin(), counted.end());
    if (counted.front().first >= kRare && rows_in_range(db, counted.front().second, counted.front().second + 1, limit)
                                              >= limit)
        return {};
    QString sql = QStringLiteral("ID in (select a.ID from wxsj_cx a where a.GRAM = %1").arg(counted.front().second);
    for (size_t i = 1; i < counted.size() && i <= 3; ++i)
        sql += QStringLiteral(" and exists (select 1 from wxsj_cx b where b.GRAM = %1 and b.ID = a.ID)")
                   .arg(counted[i].second);
    return sql + QLatin1Char(')');
}

QString quick_search_fill_sql()
{
    return QStringLiteral("INSERT OR IGNORE INTO wxsj_cx (GRAM, ID) SELECT j.value, w.ID FROM wxsj w, "
                          "json_each(text_grams(%1)) j ORDER BY 1, 2")
        .arg(QStringLiteral("w.") + quick_search_columns().join(QStringLiteral(", w.")));
}
