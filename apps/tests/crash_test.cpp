// The crash test: a worker process runs the program's save, audit and import
// routines in a loop and is killed (SIGKILL) at random moments; after every
// kill the database must be whole, its books must agree, and every operation
// the worker reported as committed must be there.
//
// KORVEL_CRASH_KILLS sets the number of kills (30 by default), KORVEL_CRASH_SEED
// the seed of the random moments and operations (printed on failure).

#include "app_frame/session.h"
#include "app_frame/tests/support/test_support.h"
#include "documents/posting_invariants.h"
#include "staff/salary_document.h"
#include "storage/database.h"

#include "app_frame/tests/support/shop/test_shop.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <map>
#include <random>
#include <set>

namespace {

QString value(const QString& sql, const QVariantList& params = {})
{
    RecordSet rs;
    if (!rs.open(sql, params))
        return QStringLiteral("<error> ") + g_database.last_error();
    return rs.next() ? rs.text(0) : QStringLiteral("<none>");
}

// What the workers reported, and so what the database must hold.
struct Reported {
    std::map<QString, QString> orders;        // ID -> number
    std::map<QString, bool> order_audited;    // ID -> audited after its last reported audit or cancel-audit
    std::set<QString> goods, goods_audited;   // document IDs
    std::map<QString, QStringList> settlements;  // ID -> its orders
    std::set<QString> settlements_audited;
    std::set<QString> payroll_months;         // keys
    std::map<QString, int> imports;           // tag -> rows
    std::map<QString, int> imports_in_flight; // killed in the middle: all rows or none

    // Takes the lines of one worker's stdout.
    void take(const QByteArray& output)
    {
        QStringList begun;
        for (const QByteArray& raw : output.split('\n')) {
            const QStringList f = QString::fromUtf8(raw).split(QLatin1Char(' '));
            if (f.size() < 3)
                continue;
            if (f[0] == QLatin1String("B")) {
                begun = f;
                continue;
            }
            if (f[0] != QLatin1String("D"))
                continue;
            begun.clear();
            const QString& op = f[1];
            const QString& id = f[2];
            if (op == QLatin1String("order") && f.size() > 3)
                orders[id] = f[3];
            else if (op == QLatin1String("audit") || op == QLatin1String("unaudit"))
                order_audited[id] = op == QLatin1String("audit");
            else if (op == QLatin1String("goods"))
                goods.insert(id);
            else if (op == QLatin1String("goodsaudit"))
                goods_audited.insert(id);
            else if (op == QLatin1String("settle") && f.size() > 3)
                settlements[id] = f[3].split(QLatin1Char(','));
            else if (op == QLatin1String("settleaudit"))
                settlements_audited.insert(id);
            else if (op == QLatin1String("payroll"))
                payroll_months.insert(id);
            else if (op == QLatin1String("import") && f.size() > 3)
                imports[id] = f[3].toInt();
        }
        // The operation the kill interrupted may or may not have committed.
        if (begun.size() >= 3) {
            if (begun[1] == QLatin1String("audit") || begun[1] == QLatin1String("unaudit"))
                order_audited.erase(begun[2]);
            else if (begun[1] == QLatin1String("import") && begun.size() > 3)
                imports_in_flight[begun[2]] = begun[3].toInt();
        }
    }
};

// The failures of the database against what was reported.
QStringList check_database(const Reported& r)
{
    QStringList failures;
    const auto expect = [&](const QString& what, const QString& got, const QString& wanted) {
        if (got != wanted)
            failures << what + QStringLiteral(": ") + got + QStringLiteral(" instead of ") + wanted;
    };
    expect(QStringLiteral("integrity_check"), value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    failures += check_posting_invariants();
    for (const auto& [id, number] : r.orders) {
        const QString order = QStringLiteral("repair order ") + id;
        expect(order, value(QStringLiteral("select BH from wxsj where ID=? and KID=?"), {id, test_shop::kRepairKind}),
               number);
        expect(order + QStringLiteral(" part lines"),
               value(QStringLiteral("select count(*) from wxmx where DJID=? and KID=?"), {id, test_shop::kRepairKind}),
               QStringLiteral("1"));
        expect(order + QStringLiteral(" repairmen"), value(QStringLiteral("select count(*) from wxyg where DJID=?"), {id}),
               QStringLiteral("1"));
    }
    for (const auto& [id, audited] : r.order_audited)
        expect(QStringLiteral("audit of repair order ") + id,
               value(QStringLiteral("select SH='3' from wxsj where ID=?"), {id}),
               audited ? QStringLiteral("1") : QStringLiteral("0"));
    for (const QString& id : r.goods)
        expect(QStringLiteral("goods document ") + id,
               value(QStringLiteral("select count(*) from wxmx where DJID=? and KID=?"), {id, test_shop::kPurchaseKind}),
               QStringLiteral("2"));
    for (const QString& id : r.goods_audited)
        expect(QStringLiteral("audit of goods document ") + id, value(QStringLiteral("select SH from wxsj where ID=?"), {id}),
               QStringLiteral("3"));
    for (const auto& [id, orders] : r.settlements)
        expect(QStringLiteral("batch settlement ") + id,
               value(QStringLiteral("select KID from wxsj where ID=?"), {id}), test_shop::kSettlementKind);
    for (const QString& id : r.settlements_audited) {
        expect(QStringLiteral("audit of batch settlement ") + id,
               value(QStringLiteral("select SH from wxsj where ID=?"), {id}), QStringLiteral("3"));
        expect(QStringLiteral("orders of batch settlement ") + id,
               value(QStringLiteral("select group_concat(ID) from (select ID from wxsj where JSBH=? and KID=? order by ID)"),
                     {id, test_shop::kRepairKind}),
               r.settlements.at(id).join(QLatin1Char(',')));
    }
    for (const QString& key : r.payroll_months) {
        const QString document = salary_document_id(key);
        expect(QStringLiteral("payroll ") + key, document.isEmpty() ? QStringLiteral("none") : QStringLiteral("saved"),
               QStringLiteral("saved"));
        expect(QStringLiteral("payroll lines ") + key,
               value(QStringLiteral("select count(*) from gzmx where YF=? and DJID=?"), {key, document}),
               QStringLiteral("1"));
    }
    const auto imported = [](const QString& tag) {
        return value(QStringLiteral("select count(*) from wxxm where BH like ? escape '\\'"),
                     {like_escape(tag) + QLatin1Char('%')});
    };
    for (const auto& [tag, rows] : r.imports)
        expect(QStringLiteral("import ") + tag, imported(tag), QString::number(rows));
    for (const auto& [tag, rows] : r.imports_in_flight) {
        const QString n = imported(tag);
        if (n != QLatin1String("0"))
            expect(QStringLiteral("interrupted import ") + tag, n, QString::number(rows));
    }
    return failures;
}

// Repair orders (not the warranty orders the shop started with) whose "新增"
// log row is missing.
QStringList orders_without_their_log_row()
{
    QStringList missing;
    RecordSet rs;
    rs.open(QStringLiteral("select ID from wxsj w where KID=? and BH not like 'BN%' and not exists "
                           "(select 1 from czjl where DJID=w.ID and SZ like '新增：%')"),
            {test_shop::kRepairKind});
    while (rs.next())
        missing << rs.text(0);
    return missing;
}

class CrashTest : public KorvelTest {};

TEST_F(CrashTest, killed_worker_leaves_a_whole_database_with_every_reported_commit)
{
    ASSERT_TRUE(test_shop::prepare()) << g_database.last_error().toStdString();
    g_database.close();
    const int kills = test_shop::environment_number("KORVEL_CRASH_KILLS", 30);
    const unsigned seed = static_cast<unsigned>(
        test_shop::environment_number("KORVEL_CRASH_SEED", int(std::random_device{}() >> 1)));
    SCOPED_TRACE("KORVEL_CRASH_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    Reported reported;
    int operations = 0;
    int interrupted = 0;
    for (int kill = 1; kill <= kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        QProcess worker;
        worker.start(QStringLiteral(KORVEL_CRASH_WORKER), {home_path(), QString::number(rng()), QString::number(kill)});
        ASSERT_TRUE(worker.waitForStarted());
        QByteArray output;
        while (!output.startsWith("R\n")) {
            ASSERT_TRUE(worker.waitForReadyRead(60000)) << worker.readAllStandardError().toStdString();
            output += worker.readAllStandardOutput();
        }
        // A random moment of its work: most kills land inside a transaction.
        QThread::msleep(rng() % 400);
        worker.kill();
        ASSERT_TRUE(worker.waitForFinished(60000));
        output += worker.readAllStandardOutput();
        const QByteArray errors = worker.readAllStandardError();
        ASSERT_EQ(worker.exitStatus(), QProcess::CrashExit)
            << "the worker stopped by itself:\n" << output.right(2000).toStdString() << errors.right(2000).toStdString();
        operations += static_cast<int>(output.count("\nD "));
        // Killed inside a transaction: the next open rolls it back.
        if (QFile::exists(database_file_path() + QStringLiteral("-journal")))
            ++interrupted;
        reported.take(output);

        ASSERT_TRUE(g_database.open(database_file_path())) << g_database.last_error().toStdString();
        const QStringList failures = check_database(reported);
        // Every committed repair order has its "新增" row in the operation log.
        const QStringList unlogged = orders_without_their_log_row();
        g_database.close();
        ASSERT_TRUE(failures.isEmpty()) << failures.join(QLatin1Char('\n')).toStdString() << '\n'
                                        << errors.right(2000).toStdString();
        ASSERT_TRUE(unlogged.isEmpty()) << "repair orders without their log row: "
                                        << unlogged.join(QLatin1Char(' ')).toStdString();
    }
    // The workers got work done between the kills.
    EXPECT_GT(operations, kills);
    RecordProperty("committed_operations", operations);
    RecordProperty("kills_inside_a_transaction", interrupted);
}

} // namespace
