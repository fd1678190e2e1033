#pragma once
// A kept table an upgrade leaves to be filled after the login (the quick
// search's index, the business summary's day sums): it is filled a slice of
// the orders (wxsj, by ID) at a time, each slice in one short transaction of
// its own. A progress table of one row holds the highest order ID filled so
// far; the slice that reaches the last order deletes that row in its own
// transaction. So a filling cut short (the program killed, the computer off)
// loses nothing and goes on from there at the next start.

#include <QString>

#include <functional>
#include <optional>

class Connection;

// How far a filling has come.
struct SliceFilling {
    bool failed = false;  // the connection's error says why
    bool done = false;    // nothing is left to do
    int percent = 0;      // of the orders' IDs filled, roughly; 100: the table is whole
};

// Fills the orders with IDs above `after` up to `through` (included), inside
// the slice's transaction; false with the connection's error.
using FillOrders = std::function<bool(qint64 after, qint64 through)>;
// What is left once the table is whole, inside the slice's transaction: a
// slice of it done, whether more is left (nothing: a failure).
using AfterWhole = std::function<std::optional<bool>()>;

// One slice: the next `orders` orders past the ID the progress table holds,
// the ID raised to the last of them (never lowered: another copy of the
// program may be ahead), or when none is left beyond them every order that
// follows and the row deleted. Once the table is whole (no row), after_whole
// runs instead, if given; done when it leaves nothing.
SliceFilling fill_orders_slice(Connection& db, const QString& progress, qint64 orders, const FillOrders& fill,
                               const AfterWhole& after_whole = {});

// Whether the progress table holds a row, that is a filling is under way
// (true also when it cannot be read: the slices then tell the failure).
bool filling_under_way(Connection& db, const QString& progress);

// How long a slice of a filling after the login aims at, past what the next
// ones are cut at once, and past what a slice that can be given up is (its
// transaction rolled back): well inside a turn the user would notice (50 ms),
// with room for a loaded machine's pauses in between and a commit's syncs.
inline constexpr qint64 kFillingSliceMs = 20;
inline constexpr qint64 kFillingSliceMostMs = 25;
inline constexpr qint64 kFillingSliceCutMs = 35;

// The size of a filling's slices (orders, or what stands for them), kept so
// that a slice takes about kFillingSliceMs: after a slice over
// kFillingSliceMostMs cut at once in proportion to its time; after one under
// kFillingSliceMs grown towards it, gently (a quarter at most, or by one), so
// that a machine busy for a moment does not find slices grown past it; never
// below one. A filling starts small: its first slice reads pages no slice has
// read yet.
struct SliceSizing {
    static constexpr qint64 kFirst = 8;
    static constexpr qint64 kMost = 8192;
    qint64 size = kFirst;
    // The last slice of `size` took `ms`.
    void took(qint64 ms);
    // The last slice of `size` was given up after `ms`, its work undone: at
    // most half of it next.
    void given_up(qint64 ms);
};

// The slices run one after the other to the end; false after a failure.
bool finish_filling(const std::function<SliceFilling()>& slice);
