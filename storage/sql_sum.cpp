/*
 * Replays SQLite's sum() and total() over rows a caller steps through. add passes integer columns
 * to add_integer and other columns to add_real. Integers sum exactly in integer_ until one
 * overflows or a non-integer arrives; from then on the figure is a double. With compensation, that
 * double is real_ plus the term error_, which step keeps in Neumaier's way. Without compensation,
 * the double is real_ alone, which add_integer keeps alongside integer_ from the first row.
 */
#include "storage/sql_sum.h"

#include <sqlite3.h>

#include <cmath>

namespace {

// 2^52: from here on a double no longer holds every integer near it, and an
// integer is added in two parts, its low 14 bits apart.
constexpr qint64 kWholeDoubles = 4503599627370496LL;

bool beyond_whole_doubles(qint64 value)
{
    return value <= -kWholeDoubles || value >= kWholeDoubles;
}

} // namespace

bool sqlite_sums_compensated()
{
    // Read once from the linked library; 3043000 is 3.43.0.
    static const bool compensated = sqlite3_libversion_number() >= 3043000;
    return compensated;
}

void SqlSum::add(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        return;
    case SQLITE_INTEGER:
        add_integer(sqlite3_column_int64(stmt, column));
        return;
    case SQLITE_FLOAT:
        add_real(sqlite3_column_double(stmt, column));
        return;
    default: {
        // A text or blob as sum() takes it: a text that reads as a number is
        // that number, an integer among them; anything else the number it
        // begins with.
        sqlite3_value* value = sqlite3_value_dup(sqlite3_column_value(stmt, column));
        // A dup that fails gives null, which still counts as a row and adds 0.0 as a real.
        if (value && sqlite3_value_numeric_type(value) == SQLITE_INTEGER)
            add_integer(sqlite3_value_int64(value));
        else
            add_real(value ? sqlite3_value_double(value) : 0.0);
        sqlite3_value_free(value);
    }
    }
}

void SqlSum::add_integer(qint64 value)
{
    ++count_;
    if (!compensated_) {
        real_ += static_cast<double>(value);
        if (!approximate_ && !overflow_ && __builtin_add_overflow(integer_, value, &integer_))
            approximate_ = overflow_ = true;
        return;
    }
    if (approximate_) {
        step_integer(value);
        return;
    }
    qint64 sum;
    if (!__builtin_add_overflow(integer_, value, &sum)) {
        integer_ = sum;
        return;
    }
    // The overflowing value is not yet in integer_, so the sum so far moves into real_ and error_
    // before the value is stepped in.
    overflow_ = true;
    start_approximating();
    step_integer(value);
}

void SqlSum::add_real(double value)
{
    ++count_;
    if (!compensated_) {
        real_ += value;
        approximate_ = true;
        return;
    }
    if (!approximate_)
        start_approximating();
    else
        overflow_ = false;
    step(value);
}

double SqlSum::value() const
{
    if (!approximate_)
        return static_cast<double>(integer_);
    return total();
}

double SqlSum::total() const
{
    if (!compensated_)
        return real_;
    if (!approximate_)
        return static_cast<double>(integer_);
    // A non-finite error term, as infinities leave it, is dropped, so the plain sum is returned.
    return std::isfinite(error_) ? real_ + error_ : real_;
}

void SqlSum::step(double value)
{
    // volatile keeps sum and next rounded as stored doubles, so the lost part, (sum - next) +
    // value, is the true rounding error.
    const volatile double sum = real_;
    const volatile double next = sum + value;
    if (std::fabs(sum) > std::fabs(value))
        error_ += (sum - next) + value;
    else
        error_ += (value - next) + sum;
    real_ = next;
}

void SqlSum::step_integer(qint64 value)
{
    if (!beyond_whole_doubles(value)) {
        step(static_cast<double>(value));
        return;
    }
    // low keeps value's sign, and value - low is a multiple of 2^14, exact as a double. For
    // example, 2^53 + 1 splits into 2^53 and 1.
    const qint64 low = value % 16384;
    step(static_cast<double>(value - low));
    step(static_cast<double>(low));
}

void SqlSum::start_approximating()
{
    approximate_ = true;
    if (beyond_whole_doubles(integer_)) {
        const qint64 low = integer_ % 16384;
        real_ = static_cast<double>(integer_ - low);
        error_ = static_cast<double>(low);
    } else {
        real_ = static_cast<double>(integer_);
        error_ = 0;
    }
}
