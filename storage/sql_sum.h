#pragma once
// A column's values added up as SQLite's sum() and total() add them, one row
// at a time in the order given, so that a walk of rows gives the statement's
// figure to the last bit: integers exactly while every value is one (a text
// that reads as an integer is one), and a double sum once any value is no
// integer or the integers overflow (sum() then fails, unless SQLite's own
// rule lets a later value clear it). SQLite 3.43 on adds the doubles with a
// compensation term (Kahan-Babuska-Neumaier); earlier ones add them plainly.
// The SQLite the program runs with decides which. NULLs are passed over;
// none but NULLs give NULL (total(): 0).

#include <QtGlobal>

struct sqlite3_stmt;
struct sqlite3_value;

// Whether the SQLite the program runs with adds its sums with a compensation
// term (3.43 on).
bool sqlite_sums_compensated();

class SqlSum {
public:
    SqlSum() : SqlSum(sqlite_sums_compensated()) {}
    explicit SqlSum(bool compensated) : compensated_(compensated) {}

    void add(sqlite3_stmt* stmt, int column);
    void add_integer(qint64 value);
    void add_real(double value);

    bool is_null() const { return count_ == 0; }
    // sum() would fail with "integer overflow".
    bool overflowed() const { return overflow_; }
    // sum()'s figure, as a double (its integer while no double was needed).
    double value() const;
    // total()'s figure.
    double total() const;

private:
    void step(double value);
    void step_integer(qint64 value);
    void start_approximating();

    bool compensated_;
    qint64 count_ = 0;
    qint64 integer_ = 0;
    double real_ = 0;
    double error_ = 0;  // the compensation term
    bool approximate_ = false;
    bool overflow_ = false;
};
