// Sums added up in the program as SQLite's sum() and total() add them.

#include "storage/sql_sum.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// "SELECT <what> FROM (VALUES (..), ..)" of the SQL literals.
QByteArray values_sql(const QByteArray& what, const QList<QByteArray>& literals)
{
    QByteArray sql = "SELECT " + what + " FROM (VALUES ";
    for (qsizetype i = 0; i < literals.size(); ++i)
        sql += (i ? ", (" : "(") + literals[i] + ")";
    return sql + ")";
}

// The values as SQL literals, added up by the SqlSum of one way in the order
// the statement gives them.
SqlSum added(sqlite3* db, const QList<QByteArray>& literals, bool compensated)
{
    SqlSum sum(compensated);
    const QByteArray sql = values_sql("column1", literals);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        sum.add(stmt, 0);
    sqlite3_finalize(stmt);
    return sum;
}

struct Statement {
    bool failed = false;
    bool null = false;
    double value = 0;
};

// The SQLite the program runs with, asked.
Statement asked(sqlite3* db, const QByteArray& aggregate, const QList<QByteArray>& literals)
{
    const QByteArray sql = values_sql(aggregate + "(column1)", literals);
    sqlite3_stmt* stmt = nullptr;
    Statement result;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK);
    const int rc = sqlite3_step(stmt);
    result.failed = rc != SQLITE_ROW;
    if (!result.failed) {
        result.null = sqlite3_column_type(stmt, 0) == SQLITE_NULL;
        result.value = sqlite3_column_double(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return result;
}

class SqlSumTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK); }
    void TearDown() override { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

constexpr double kOverflow = -1;  // sum() fails

// Each way's figures worked by hand: the plain sum of SQLite before 3.43 and
// the compensated one of 3.43 on. The order matters in both.
TEST_F(SqlSumTest, each_way_gives_the_figures_its_sqlite_gives)
{
    const double two53 = 9007199254740992.0;
    const struct {
        const char* what;
        QList<QByteArray> values;
        double plain_sum, plain_total, compensated_sum, compensated_total;
    } cases[] = {
        {"0.1 + 0.2 + 0.3", {"0.1", "0.2", "0.3"}, 0.6000000000000001, 0.6000000000000001, 0.6, 0.6},
        {"a large value cancelled", {"1e16", "1.0", "-1e16"}, 0, 0, 1, 1},
        {"integers exact past 2^53", {"9007199254740992", "1", "1"}, two53 + 2, two53, two53 + 2, two53 + 2},
        {"texts that read as numbers", {"'12'", "'0.5'", "'3abc'", "'x'"}, 15.5, 15.5, 15.5, 15.5},
        {"an overflow, then a double", {"9223372036854775807", "1", "0.5"}, kOverflow, 9223372036854775808.0,
         9223372036854775808.0, 9223372036854775808.0},
        {"an overflow", {"9223372036854775807", "1"}, kOverflow, 9223372036854775808.0, kOverflow,
         9223372036854775808.0},
        {"NULLs only", {"NULL", "NULL"}, std::nan(""), 0, std::nan(""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool compensated : {false, true}) {
            const SqlSum sum = added(db, c.values, compensated);
            const double expected_sum = compensated ? c.compensated_sum : c.plain_sum;
            const double expected_total = compensated ? c.compensated_total : c.plain_total;
            EXPECT_EQ(sum.is_null(), std::isnan(expected_sum)) << compensated;
            EXPECT_EQ(sum.overflowed(), expected_sum == kOverflow) << compensated;
            if (!std::isnan(expected_sum) && expected_sum != kOverflow)
                EXPECT_EQ(sum.value(), expected_sum) << compensated;
            EXPECT_EQ(sum.total(), expected_total) << compensated;
        }
        // The SQLite linked gives what its own way does.
        const SqlSum sum = added(db, c.values, sqlite_sums_compensated());
        const Statement sql_sum = asked(db, "sum", c.values);
        EXPECT_EQ(sql_sum.failed, sum.overflowed());
        if (!sql_sum.failed) {
            EXPECT_EQ(sql_sum.null, sum.is_null());
            if (!sql_sum.null)
                EXPECT_EQ(sql_sum.value, sum.value());
        }
        EXPECT_EQ(asked(db, "total", c.values).value, sum.total());
    }
}

} // namespace
