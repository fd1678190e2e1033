#pragma once
// Receivables and payables without widgets: the parties of one kind with their
// balances (paged), and the ledger of one party on the two partner-side
// accounts ('19' what the party owes, '101' what the shop owes) walked back
// from its balance.

#include "storage/database.h"
#include "storage/sliced_page.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class SlicedCount;

// Whose balances are listed.
enum class PartyKind { Partner, Manufacturer, Staff };

// The table of a party kind: khsj, dqpp or ygsj.
QString party_table(PartyKind kind);

// The balance filter of the list, in the order of its items.
enum class BalanceFilter { NonZero, ReceivableOnly, PayableOnly, All };

// The list of one party kind: its table and condition (values quoted), used by
// every page. Stopped parties are left out; a party ID narrows it to that row.
struct PartyQuery {
    QString table;
    QString condition;
};
PartyQuery build_party_query(PartyKind kind, const QString& party_id, BalanceFilter filter);

// One listed party.
struct PartyRow {
    QString id, code, name, receivable, payable, phone, mobile, address;
};

// The rows of one page of the query (offset, count) in one statement, the
// number of its parties not counted. A failed query shows the database error
// box and gives nothing.
std::optional<QList<PartyRow>> read_party_rows(const PartyQuery& query, int offset, int count);

// One page of the list as its window reads it: the parties counted by
// `counter` in slices between events, the page read within them
// (read_sliced_page); `spent` the ms the turn had taken before.
struct PartyPage {
    SlicedPage read;  // its total, whether final, whether it waits for its rows
    QList<PartyRow> rows;
};
// A failed query shows the database error box and gives nothing.
std::optional<PartyPage> read_party_page(SlicedCount& counter, const PartyQuery& query, int offset, int count,
                                         qint64 spent);

// One row of a party's ledger.
struct PartyLedgerRow {
    QString date;       // the first ten characters of djfygl.RQ
    QString number;     // BH of the document
    QString note;       // djfygl.BZ
    QString handler;    // name of the staff member of the row
    QString increase;   // |JE| with two decimals, or empty
    QString decrease;
    QString balance;    // the balance after this row, two decimals
    QString handover;   // document ID "|" kind ID
};

struct PartyLedger {
    QList<PartyLedgerRow> rows;  // oldest first
    double balance_at_end = 0;   // at the end of the end day
    double balance_before = 0;   // before the first row of the range
    QString title;               // "应收金额" or "应付金额"
};

// The kinds whose ledger rows count for a party kind (by their business
// category: partners 11, 21, 41, 31, 71; manufacturers 22; staff 23). A failed
// query shows the database error box and gives nothing.
std::optional<QStringList> ledger_kind_ids(PartyKind kind);

// The ledger of a party from the start day to the end day (both yyyy-mm-dd,
// the end day counted to 23:59), on the receivable side (what the party owes
// grows) or the payable side. The balance at the end is the party's YE less
// what was posted after the end day (payable side: its negation); each row
// shows the balance after itself. A kind without document kinds gives an
// empty ledger. A failed query shows the database error box and gives nothing.
std::optional<PartyLedger> read_party_ledger(PartyKind kind, const QString& party_id, const QString& from,
                                             const QString& to, bool receivable_side);

// The same ledger read a stretch of the party's ledger entries at a time, so
// that a window can read it between events: a partner of a busy shop has
// thousands of entries on every account, read newest first through the
// party's index to find the range's few. The first slice reads the kinds, the
// balance and what was posted after the end day. A write between slices (this
// connection's or another's) starts the reading again, so the rows and their
// balances are those of one state of the file.
class PartyLedgerReading {
public:
    // Forgets any reading under way; nothing is read until read().
    void start(PartyKind kind, const QString& party_id, const QString& from, const QString& to,
               bool receivable_side);
    // Ends the reading under way, if any.
    void stop() { state_ = State::Idle; }
    // Reads stretches while under `ms` (one at least; to the end when ms < 0).
    // False after the database error box (the reading has ended).
    bool read(qint64 ms);
    bool under_way() const { return state_ == State::Reading || state_ == State::Started; }
    bool done() const { return state_ == State::Done; }
    // The ledger, once done.
    const PartyLedger& ledger() const { return ledger_; }
    // The range it is read for (yyyy-mm-dd).
    const QString& from() const { return from_; }
    const QString& to() const { return to_; }

    // The party's ledger entries one statement reads (0: the program's own).
    // For tests.
    static void set_stretch(int entries);

private:
    enum class State { Idle, Started, Reading, Done };
    struct Entry {
        PartyLedgerRow row;
        bool on_owes = false;
        double amount = 0;
    };
    bool begin();
    bool read_stretch();
    void finish();

    State state_ = State::Idle;
    PartyKind kind_ = PartyKind::Partner;
    QString party_id_, from_, to_, end_;
    bool receivable_side_ = true;
    QVariantList kind_ids_;
    QString kind_test_;
    qint64 below_id_ = 0;  // the entries below this ID are still to read
    double balance_at_end_ = 0;
    QList<Entry> entries_;  // newest first
    PartyLedger ledger_;
    Connection::CountState file_state_;  // the file's state the reading began in
};
