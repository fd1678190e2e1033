/*
 * Reads receivables and payables from the database without widgets. build_party_query turns a
 * party kind, an optional party ID and a balance filter into a table and a where clause;
 * read_party_rows reads a page of it in one statement, and read_party_page reads it in slices
 * through a SlicedCount. PartyLedgerReading walks one party's djfygl entries newest first, in
 * bounded stretches: start records the range, begin works out the balance at the end day,
 * read_stretch gathers the range's rows, and finish turns them oldest first with a running
 * balance. read_party_ledger drives the same reading to its end in one call, and a change of the
 * database's count state between slices sends the reading back to begin.
 */
#include "finance/receivable_ledger.h"

#include "app_frame/stored_records.h"
#include "documents/ledger.h"
#include "documents/posting_rules.h"
#include "storage/database.h"

#include <QElapsedTimer>

#include <cmath>
#include <limits>

namespace {

// Balances and signed amounts within this of zero count as zero, the same bound the SQL conditions
// of build_party_query write out.
constexpr double kTolerance = 0.0000001;

// "?,?,?" for n values.
QString placeholders(int n)
{
    // The marks must match the values bound after them one for one; n = 0 gives an empty string.
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

QString amount_text(double value)
{
    // The sign is dropped because the column a ledger row fills (increase or decrease) already
    // carries the direction, so -12.5 and 12.5 give the same text.
    return two_decimal_text(std::fabs(value));
}

} // namespace

QString party_table(PartyKind kind)
{
    switch (kind) {
    case PartyKind::Manufacturer:
        return QStringLiteral("dqpp");
    case PartyKind::Staff:
        return QStringLiteral("ygsj");
    case PartyKind::Partner:
        break;
    }
    // PartyKind::Partner, and any value outside the enum, falls through to khsj.
    return QStringLiteral("khsj");
}

PartyQuery build_party_query(PartyKind kind, const QString& party_id, BalanceFilter filter)
{
    // A party whose flag was never written is not stopped.
    QString condition = QStringLiteral("XS is not '真'");
    // An empty party ID lists every party of the table; otherwise the ID is quoted by sql_text
    // into the text, which is why the condition carries its values rather than binding them.
    if (!party_id.isEmpty())
        condition += QStringLiteral(" and ID =") + sql_text(party_id);
    // Balances within the tolerance count as settled.
    switch (filter) {
    case BalanceFilter::NonZero:
        condition += QStringLiteral(" and (YE >0.0000001 or YE <-0.0000001)");
        break;
    case BalanceFilter::ReceivableOnly:
        condition += QStringLiteral(" and YE >0.0000001");
        break;
    case BalanceFilter::PayableOnly:
        condition += QStringLiteral(" and YE <-0.0000001");
        break;
    case BalanceFilter::All:
        break;
    }
    // The readers append their own order by and limit, so the condition must stay a bare where
    // clause.
    return {party_table(kind), condition};
}

namespace {

// The columns of a listed party, in PartyRow's order; those its table lacks
// read empty. The balance last.
QString party_columns(const QString& table)
{
    QStringList columns;
    // The order fixes PartyRow's fields: ID, BH, MC go to id, code, name; GDDH, YDDH, LXDZ go to
    // phone, mobile, address; YE comes last as the balance. A column the table lacks is selected
    // as the literal '', so the positions never shift.
    for (const char* column : {"ID", "BH", "MC", "GDDH", "YDDH", "LXDZ", "YE"}) {
        const QString name = QString::fromLatin1(column);
        columns << (g_database.table_has_column(table, name) ? name : QStringLiteral("''"));
    }
    return columns.join(QLatin1Char(','));
}

// The party's texts (party_columns but the balance) and its balance.
PartyRow party_row(const QStringList& values, double ye)
{
    // Receivable and payable start empty; exactly one of them is filled from the balance below.
    PartyRow row{values[0], values[1], values[2], {}, {}, values[3], values[4], values[5]};
    (ye > kTolerance ? row.receivable : row.payable) = plain_number_text(std::fabs(ye));
    return row;
}

} // namespace

std::optional<QList<PartyRow>> read_party_rows(const PartyQuery& query, int offset, int count)
{
    QList<PartyRow> page;
    RecordSet rs;
    // The offset is clamped to zero before it is bound with the count into limit ?,?, so a
    // negative offset reads the first page.
    if (!rs.open(QStringLiteral("select ") + party_columns(query.table) + QStringLiteral(" from ") + query.table
                     + QStringLiteral(" where ") + query.condition + QStringLiteral(" order by ID limit ?,?"),
                 {std::max(offset, 0), count})) {
        show_db_error(QString(), QString());
        return std::nullopt;
    }
    // The balance is the last selected column (index 6 of 7); every column before it is read as
    // text.
    const int balance = rs.column_count() - 1;
    QStringList values;
    while (rs.next()) {
        values.clear();
        for (int c = 0; c < balance; ++c)
            values << rs.text(c);
        page.append(party_row(values, rs.number(balance)));
    }
    return page;
}

std::optional<PartyPage> read_party_page(SlicedCount& counter, const PartyQuery& query, int offset, int count,
                                         qint64 spent)
{
    PartyPage page;
    // The same clamped offset and the same column list as read_party_rows; spent lets the sliced
    // read account for time the turn has already used.
    page.read = read_sliced_page(g_database, counter, query.table,
                                 QStringLiteral("where ") + query.condition + QStringLiteral(" order by ID"),
                                 party_columns(query.table), std::max(offset, 0), count, spent);
    if (!page.read.ok) {
        show_db_error(QString(), QString());
        return std::nullopt;
    }
    for (const QStringList& values : std::as_const(page.read.rows))
        page.rows.append(party_row(values, text_to_number(values.last())));
    return page;
}

std::optional<QStringList> ledger_kind_ids(PartyKind kind)
{
    QStringList prefixes;
    switch (kind) {
    case PartyKind::Partner:
        prefixes = {QStringLiteral("11"), QStringLiteral("21"), QStringLiteral("41"), QStringLiteral("31"),
                    QStringLiteral("71")};
        break;
    case PartyKind::Manufacturer:
        prefixes = {QStringLiteral("22")};
        break;
    case PartyKind::Staff:
        prefixes = {QStringLiteral("23")};
        break;
    }
    QStringList tests;
    QVariantList patterns;
    // Each prefix becomes one like test on SHWL, joined by or: "21" matches any klb row whose SHWL
    // contains "{往来业务类别:21" anywhere, so partners give five tests and the other kinds one.
    for (const QString& p : prefixes) {
        tests << QStringLiteral("SHWL like ?");
        patterns << QStringLiteral("%{往来业务类别:") + p + QStringLiteral("%");
    }
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from klb where ") + tests.join(QStringLiteral(" or ")), patterns)) {
        show_db_error(QStringLiteral("klb"), QStringLiteral("数据查询出错啦！"));
        return std::nullopt;
    }
    QStringList ids;
    while (rs.next())
        ids << rs.text(0);
    return ids;
}

std::optional<PartyLedger> read_party_ledger(PartyKind kind, const QString& party_id, const QString& from,
                                             const QString& to, bool receivable_side)
{
    PartyLedgerReading reading;
    reading.start(kind, party_id, from, to, receivable_side);
    // read(-1) keeps going until the reading leaves its Started and Reading states; the ledger is
    // returned only when it ended in Done.
    if (!reading.read(-1) || !reading.done())
        return std::nullopt;
    return reading.ledger();
}

namespace {

// The party's ledger entries one statement of the reading walks (entries of
// every account and kind: the range's few are found among them).
constexpr int kLedgerStretch = 256;
// A file-level value shared by every reading; 0 means kLedgerStretch.
int g_ledger_stretch = 0;

} // namespace

void PartyLedgerReading::set_stretch(int entries)
{
    g_ledger_stretch = entries;
}

void PartyLedgerReading::start(PartyKind kind, const QString& party_id, const QString& from, const QString& to,
                               bool receivable_side)
{
    state_ = State::Started;
    kind_ = kind;
    party_id_ = party_id;
    from_ = from;
    to_ = to;
    // RQ values are compared as strings, so RQ <= end_ takes in the end day up to that minute, and
    // begin's RQ > end_ finds what was posted after it.
    end_ = to + QStringLiteral(" 23:59");
    receivable_side_ = receivable_side;
}

bool PartyLedgerReading::read(qint64 ms)
{
    QElapsedTimer took;
    took.start();
    do {
        if (state_ == State::Reading && !(g_database.count_state() == file_state_))
            state_ = State::Started;  // written since the reading began: from the start again
        bool ok = true;
        if (state_ == State::Started)
            ok = begin();
        else if (state_ == State::Reading)
            ok = read_stretch();
        if (!ok) {
            // Idle makes both under_way and done false, so neither caller shows a half-read
            // ledger.
            state_ = State::Idle;
            return false;
        }
    } while (under_way() && (ms < 0 || took.elapsed() < ms));
    return true;
}

// The kinds, the balance and what was posted after the end day. False after
// the database error box.
bool PartyLedgerReading::begin()
{
    // Taken first, so any write after this point sends the next read call back to begin.
    file_state_ = g_database.count_state();
    entries_.clear();
    ledger_ = PartyLedger{};
    ledger_.title = receivable_side_ ? QStringLiteral("应收金额") : QStringLiteral("应付金额");
    const std::optional<QStringList> kinds = ledger_kind_ids(kind_);
    if (!kinds)
        return false;
    // No kinds: the reading ends with no rows, zero balances and the title already set.
    if (kinds->isEmpty()) {
        state_ = State::Done;
        return true;
    }
    // Kept for every later statement; its placeholders come last in each, matching kind_ids_ bound
    // after the other values.
    kind_test_ = QStringLiteral(" and d.KID in (") + placeholders(kinds->size()) + QStringLiteral(")");
    kind_ids_.clear();
    for (const QString& id : *kinds)
        kind_ids_ << id;

    const double balance = text_to_number(read_field_by_key(party_table(kind_), QStringLiteral("YE"), party_id_));

    // What was posted after the end day: the balance then was YE less it.
    const QString owes = fixed_account_id(FixedAccount::PartnerIn);
    const QString owed = fixed_account_id(FixedAccount::PartnerOut);
    RecordSet rs;
    // SQLite's total() gives 0.0 when no row matches, so a party with nothing after the end day
    // gives later = 0. Entries on the owes account add JE and those on the owed account subtract
    // it.
    if (!rs.open(QStringLiteral("select total(case when d.ZHID=? then d.JE else -d.JE end) from djfygl d "
                                "where d.DWID=? and d.RQ>? and d.ZHID in (?,?)")
                     + kind_test_,
                 QVariantList{owes, party_id_, end_, owes, owed} + kind_ids_)
        || !rs.next()) {
        show_db_error(QStringLiteral("djfygl"), QStringLiteral("数据查询出错啦！"));
        return false;
    }
    const double later = rs.number(0);
    // With YE 500 and 120 posted after the end day, the receivable side starts at 380 and the
    // payable side at 120 - 500 = -380.
    balance_at_end_ = round_two_decimals(receivable_side_ ? balance - later : later - balance);
    // No end yet: the largest ID there is is read too (id_range_end_value).
    below_id_ = std::numeric_limits<qint64>::max();
    state_ = State::Reading;
    return true;
}

// The next stretch of the party's entries, newest first: where it ends, then
// the range's rows within it. False after the database error box.
bool PartyLedgerReading::read_stretch()
{
    qint64 lowest = 0;
    {
        RecordSet rs;
        // The inner select takes the newest stretch of the party's entries below below_id_;
        // min(ID) is where the stretch ends. If the party's entries below it are IDs 1 to 1000 and
        // the stretch is 256, lowest becomes 745.
        if (!rs.open(QStringLiteral("select min(ID), count(*) from (select ID from djfygl "
                                    "where DWID=? and ID<? order by ID desc limit ?)"),
                     {party_id_, id_range_end_value(below_id_), g_ledger_stretch > 0 ? g_ledger_stretch : kLedgerStretch})
            || !rs.next()) {
            show_db_error(QStringLiteral("djfygl"), QStringLiteral("数据查询出错啦！"));
            return false;
        }
        // No entry left below below_id_: every stretch has been read.
        if (rs.integer(1) == 0) {
            finish();
            return true;
        }
        lowest = rs.integer(0);
    }
    const QString owes = fixed_account_id(FixedAccount::PartnerIn);
    const QString owed = fixed_account_id(FixedAccount::PartnerOut);
    RecordSet rs;
    // Only the range's rows inside [lowest, below_id_) on the two accounts and the kinds. The
    // inner join to wxsj leaves out entries without a wxsj row; the left join to ygsj keeps rows
    // without a staff member, with an empty handler.
    if (!rs.open(QStringLiteral("select d.RQ, w.BH, d.BZ, y.MC, d.ZHID, d.JE, d.DJID, d.KID from djfygl d "
                                "inner join wxsj w on d.DJID=w.ID left join ygsj y on y.ID=d.YGID "
                                "where d.DWID=? and d.ID>=? and d.ID<? and d.RQ>=? and d.RQ<=? and d.ZHID in (?,?)")
                     + kind_test_ + QStringLiteral(" order by d.ID desc"),
                 QVariantList{party_id_, lowest, id_range_end_value(below_id_), from_, end_, owes, owed} + kind_ids_)) {
        show_db_error(QStringLiteral("djfygl"), QStringLiteral("数据查询出错啦！"));
        return false;
    }
    while (rs.next()) {
        Entry e;
        // The date part of RQ.
        e.row.date = rs.text(0).left(10);
        e.row.number = rs.text(1);
        e.row.note = rs.text(2);
        e.row.handler = rs.text(3);
        // Passed to open_document by the window when the row is double-clicked.
        e.row.handover = rs.text(6) + QLatin1Char('|') + rs.text(7);
        // Which of the two accounts the entry is on decides its sign in finish.
        e.on_owes = rs.text(4) == owes;
        e.amount = rs.number(5);
        entries_.append(e);
    }
    // The next stretch starts below this one's lowest ID, so no entry is read twice and each
    // stretch continues the newest-first order of entries_.
    below_id_ = lowest;
    return true;
}

void PartyLedgerReading::finish()
{
    // Newest first: each row shows the balance after itself, then the balance
    // is taken back across it.
    double e = balance_at_end_;
    ledger_.balance_at_end = e;
    for (const Entry& entry : std::as_const(entries_)) {
        PartyLedgerRow row = entry.row;
        row.balance = two_decimal_text(e);
        // Seen from the side shown, the row moves the balance by `signed`.
        const double signed_amount = (entry.on_owes == receivable_side_) ? entry.amount : -entry.amount;
        (signed_amount > kTolerance ? row.increase : row.decrease) = amount_text(entry.amount);
        e = round_two_decimals(e - signed_amount);
        // Prepending the newest-first entries leaves the rows oldest first.
        ledger_.rows.prepend(row);
    }
    // What remains after every row is taken back is the balance before the range's first row.
    ledger_.balance_before = e;
    entries_.clear();
    state_ = State::Done;
}
