// Several copies of the program on one file, each saving, saving again,
// auditing, cancelling audits of and deleting goods documents of every kind
// and repair orders on two parts that start with no stock, in two
// warehouses: after every operation each copy reads what the stock rows hold
// beyond the books, and it is never a cent; at the end every row holds what
// its lines and booked rows put in.
//
// KORVEL_STOCK_DRIFT_OPERATIONS sets each copy's operations (40 by default);
// KORVEL_STOCK_DRIFT_SECONDS runs them for that long instead (600 for ten
// minutes); KORVEL_STOCK_DRIFT_SEED repeats a run.

#include "app_frame/tests/support/test_support.h"
#include "documents/posting_invariants.h"
#include "storage/database.h"

#include "stock_drift_worker.h"
#include "app_frame/tests/support/shop/test_shop.h"

#include <QProcess>

#include <memory>
#include <random>
#include <vector>

class StockDrift : public KorvelTest {
protected:
    // The test shop with the two parts the steps move (no stock, purchase
    // price 25) and a second warehouse.
    void prepare_shop()
    {
        ASSERT_TRUE(test_shop::prepare()) << g_database.last_error().toStdString();
        for (const QString& part : kDriftParts)
            ASSERT_TRUE(g_database.execute(QStringLiteral("insert into pjsj (ID, BH, MC, JHJ) values (?, ?, ?, 25)"),
                                           {part, QStringLiteral("P") + part, QStringLiteral("配件") + part}));
        ASSERT_TRUE(g_database.execute(
            QStringLiteral("insert or replace into kfsj (ID, BH, MC) values (?, 'K2', '分仓')"), {kDriftWarehouse}));
        ASSERT_TRUE(g_database.execute(QStringLiteral("insert or ignore into dqpp (ID, MC) values (?, '格力')"), {kDriftMaker}));
    }
};

// The same steps in one copy, the whole checker after every one: goods
// documents of every kind and repair orders (taking parts the repairman
// holds), saved, saved again changed or unchanged, audited, cancelled and
// deleted; a document saved again unchanged moves nothing.
// KORVEL_STOCK_STEPS asks for more steps, KORVEL_STOCK_SEED for other
// sequences than the two kept here.
TEST_F(StockDrift, random_documents_and_repair_orders_keep_every_posting_invariant)
{
    prepare_shop();
    test_shop::start_session();
    const int steps = test_shop::environment_number("KORVEL_STOCK_STEPS", 150);
    const int other_seed = test_shop::environment_number("KORVEL_STOCK_SEED", 0);
    const std::vector<unsigned> seeds =
        other_seed > 0 ? std::vector<unsigned>{unsigned(other_seed)} : std::vector<unsigned>{11u, 66u};
    for (const unsigned seed : seeds) {
        SCOPED_TRACE(seed);
        int step = 0;
        const bool whole = run_stock_steps(seed, QString::number(seed), steps, 0, true, [&](const QString& what) {
            ++step;
            const QStringList problems = check_posting_invariants();
            EXPECT_EQ(problems, QStringList()) << "step " << step << ": " << what.toStdString();
            EXPECT_FALSE(what.startsWith(QStringLiteral("unchanged save moved"))) << what.toStdString();
            return problems.isEmpty() && !what.startsWith(QStringLiteral("unchanged save moved"));
        });
        ASSERT_TRUE(whole);
    }
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select count(*) from wxmx where KID='1' and KCB='ygpjkc'")));
    ASSERT_TRUE(rs.next());
    EXPECT_GT(rs.number(0), 0) << "no repair order took a held part";
}

TEST_F(StockDrift, copies_moving_stock_at_once_keep_the_stock_value_equal_to_the_books)
{
    prepare_shop();
    g_database.close();
    const int operations = test_shop::environment_number("KORVEL_STOCK_DRIFT_OPERATIONS", 40);
    const int seconds = test_shop::environment_number("KORVEL_STOCK_DRIFT_SECONDS", 0);
    const unsigned seed = static_cast<unsigned>(
        test_shop::environment_number("KORVEL_STOCK_DRIFT_SEED", int(std::random_device{}() >> 1)));
    SCOPED_TRACE("KORVEL_STOCK_DRIFT_SEED=" + std::to_string(seed));

    std::vector<std::unique_ptr<QProcess>> copies;
    for (int run = 1; run <= 4; ++run) {
        auto copy = std::make_unique<QProcess>();
        copy->start(QStringLiteral(KORVEL_CRASH_WORKER),
                    {home_path(), QString::number(seed + unsigned(run)), QString::number(run), QStringLiteral("stock"),
                     QString::number(operations), QString::number(seconds)});
        ASSERT_TRUE(copy->waitForStarted());
        copies.push_back(std::move(copy));
    }
    int readings = 0;
    for (auto& copy : copies) {
        ASSERT_TRUE(copy->waitForFinished(seconds > 0 ? (seconds + 120) * 1000 : 240000));
        const QByteArray output = copy->readAllStandardOutput();
        readings += static_cast<int>(output.count("V "));
        EXPECT_EQ(copy->exitStatus(), QProcess::NormalExit);
        // The readings where the rows and the books stood apart, with the
        // steps before them, then the last lines.
        QByteArray beyond;
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith("X "))
                beyond += line + '\n';
        EXPECT_EQ(copy->exitCode(), 0) << beyond.left(6000).toStdString() << output.right(3000).toStdString()
                                       << copy->readAllStandardError().right(2000).toStdString();
    }
    EXPECT_GE(readings, 4 * std::min(operations, 40));

    ASSERT_TRUE(g_database.open(database_file_path())) << g_database.last_error().toStdString();
    EXPECT_EQ(check_posting_invariants(), QStringList());
    // The parts crossed zero and stock moved both ways.
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select count(*) from wxmx where PJID in (?, ?)"), {kDriftParts[0], kDriftParts[1]}));
    ASSERT_TRUE(rs.next());
    EXPECT_GT(rs.number(0), 10);
}
