// The worker of the crash test: runs the program's own save, audit and import
// routines on the database of a program folder in an endless loop, until it is
// killed. Before each operation it writes "B <operation> <target>" to stdout,
// and after the routine has committed "D <operation> <target> [details]"; a
// routine that refuses writes "F <operation> <target>" and the worker stops.
// The test kills it at random moments and checks the database against what it
// reported.
//
//   korvel_crash_worker PROGRAM_FOLDER SEED RUN
//
// RUN (the worker's number in the test) makes the names it gives unique. With
// a mode after RUN the worker replaces files instead (crash_files_worker.h), or
// with "stock" moves stock and reads its value (stock_drift_worker.h).

#include "admin/import_records.h"
#include "app_frame/session.h"
#include "finance/batch_settlement_store.h"
#include "repair_intake/repair_order_audit.h"
#include "repair_intake/repair_order_save.h"
#include "staff/salary_document.h"
#include "stock/stock_document.h"
#include "storage/database.h"

#include "crash_files_worker.h"
#include "stock_drift_worker.h"
#include "app_frame/tests/support/shop/test_shop.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <random>

namespace {

// Every operation is chosen by draws from one mt19937 seeded from SEED, so a seed replays the same
// sequence of random draws; tag_ (RUN) and serial_ keep the names it gives distinct across runs
// and within one.
class Worker {
public:
    Worker(unsigned seed, const QString& run) : rng_(seed), tag_(run) {}

    void run()
    {
        // The test waits for this "R" line before it starts timing its kill, so no kill lands
        // while the database is still being opened.
        report_line(QStringLiteral("R"));
        for (;;) {
            // save_order is reached from cases 0, 1 and 7 (default), about three draws in eight;
            // the default case also flips the audit of a random known order, which may be the one
            // just saved.
            switch (rng_() % 8) {
            case 0:
            case 1:
                save_order();
                break;
            case 2:
                change_audit_of_an_order();
                break;
            case 3:
                save_and_audit_goods_document();
                break;
            case 4:
                save_and_audit_settlement();
                break;
            case 5:
                save_payroll_month();
                break;
            case 6:
                import_sheet();
                break;
            default:
                save_order();
                change_audit_of_an_order();
                break;
            }
        }
    }

private:
    // With RUN "5" this gives "5_1", "5_2", and so on; serial_ only grows, so no tag repeats
    // within one worker.
    QString next_tag() { return tag_ + QLatin1Char('_') + QString::number(++serial_); }

    // A refusal writes "F", the operation and the database error, then ends the process with code
    // 4 through _Exit; the test asserts a CrashExit, so it fails and prints this output.
    static void check(bool ok, const QString& what)
    {
        if (ok)
            return;
        report_line(QStringLiteral("F ") + what + QStringLiteral(" ") + g_database.last_error());
        std::_Exit(4);
    }

    // The B line can carry only the number, because form.order_id is filled by save_repair_order;
    // the D line carries ID and number, from which Reported::take maps each ID to its number.
    void save_order()
    {
        RepairOrderForm form = test_shop::repair_order(QStringLiteral("客户") + next_tag(),
                                                       test_shop::kParts[rng_() % 3], QStringLiteral("2"));
        const auto set = [&](const char* column, const QString& value) { form.set_field(column, value); };
        set("HHZT", QStringLiteral("已完工"));
        set("WGRQ", QStringLiteral("2026-03-06 16:00"));
        set("JSDWID", test_shop::kManufacturer);
        set("ZHID", test_shop::kCash);
        set("HJJE", QStringLiteral("150"));
        set("BCJS", QStringLiteral("100"));
        form.staff = {{test_shop::kStaff, QStringLiteral("李四"), QStringLiteral("10"), QStringLiteral("0")}};
        const QString number = form.field("BH");
        report_line(QStringLiteral("B order ") + number);
        check(save_repair_order(form), QStringLiteral("order ") + number);
        report_line(QStringLiteral("D order ") + form.order_id + QLatin1Char(' ') + number);
        // reload turns the form into an edit of the stored order; orders_ keeps every saved order
        // for change_audit_of_an_order to pick from.
        reload(form);
        orders_.push_back(form);
    }

    // Sets mode to "修改", reads SH back into audit_state (empty if the row cannot be read) and
    // copies fields into loaded.
    static void reload(RepairOrderForm& form)
    {
        form.mode = QStringLiteral("修改");
        RecordSet rs;
        form.audit_state = rs.open(QStringLiteral("select SH from wxsj where ID=?"), {form.order_id}) && rs.next()
                               ? rs.text(0)
                               : QString();
        form.loaded = form.fields;
    }

    // Does nothing until an order has been saved. SH "3" means audited, so the order is unaudited;
    // any other state is audited. reload afterwards refreshes audit_state, so the next pick of the
    // same order goes the other way.
    void change_audit_of_an_order()
    {
        if (orders_.empty())
            return;
        RepairOrderForm& form = orders_[rng_() % orders_.size()];
        const bool audited = form.audit_state == QLatin1String("3");
        const QString op = audited ? QStringLiteral("unaudit") : QStringLiteral("audit");
        report_line(QStringLiteral("B ") + op + QLatin1Char(' ') + form.order_id);
        const AuditOutcome outcome = audited ? unaudit_repair_order(form) : audit_repair_order(form);
        check(outcome.done, op + QLatin1Char(' ') + form.order_id);
        report_line(QStringLiteral("D ") + op + QLatin1Char(' ') + form.order_id);
        reload(form);
    }

    // Two lines, three of the first part at 20 and one of the second at 7.5, matching the two part
    // lines the test counts. Save and audit have separate B/D pairs, so a kill between them leaves
    // a document the test expects saved but not audited.
    void save_and_audit_goods_document()
    {
        StockDocument doc = test_shop::goods_document(test_shop::kPurchaseKind, test_shop::kParts[0],
                                                      QStringLiteral("3"), QStringLiteral("20"));
        doc.lines << StockLine{test_shop::kParts[1], QStringLiteral("P") + test_shop::kParts[1], QStringLiteral("1"),
                               QStringLiteral("7.5")};
        report_line(QStringLiteral("B goods ") + doc.number);
        check(save_stock_document(doc), QStringLiteral("goods ") + doc.number);
        report_line(QStringLiteral("D goods ") + doc.id);
        report_line(QStringLiteral("B goodsaudit ") + doc.id);
        check(audit_stored_stock_document(doc.id), QStringLiteral("goodsaudit ") + doc.id);
        report_line(QStringLiteral("D goodsaudit ") + doc.id);
    }

    // Takes the two lowest-ID "BN" repair orders not yet in a settlement (JSBH empty or null);
    // with fewer than two left it returns without writing any line.
    void save_and_audit_settlement()
    {
        QStringList orders;
        RecordSet rs;
        if (rs.open(QStringLiteral("select ID from wxsj where KID=? and BH like 'BN%' and coalesce(JSBH,'')='' "
                                   "order by ID limit 2"),
                    {test_shop::kRepairKind}))
            while (rs.next())
                orders << rs.text(0);
        rs.close();
        if (orders.size() < 2)
            return;
        BatchSettlement s = test_shop::settlement(QStringLiteral("JS-") + next_tag(), orders);
        report_line(QStringLiteral("B settle ") + s.number);
        check(save_batch_settlement(s), QStringLiteral("settle ") + s.number);
        // The orders are listed in ID order, the same order the test's group_concat uses when it
        // reads back the orders carrying this settlement's ID.
        report_line(QStringLiteral("D settle ") + s.id + QLatin1Char(' ') + orders.join(QLatin1Char(',')));
        report_line(QStringLiteral("B settleaudit ") + s.id);
        check(audit_batch_settlement(s), QStringLiteral("settleaudit ") + s.id);
        report_line(QStringLiteral("D settleaudit ") + s.id);
    }

    void save_payroll_month()
    {
        // Month is zero-padded: a draw of 2 gives "03" and key "202503". Months repeat across
        // calls, and the test still expects exactly one gzmx line per key.
        const QString month = QStringLiteral("%1").arg(1 + rng_() % 12, 2, 10, QLatin1Char('0'));
        SalarySheet sheet = test_shop::salary_sheet(month, static_cast<int>(rng_() % 500));
        const QString key = QStringLiteral("2025") + month;
        report_line(QStringLiteral("B payroll ") + key);
        // The callback given to save_payroll always returns true.
        check(save_payroll(sheet, [] { return true; }) == SalarySaveResult::Saved, QStringLiteral("payroll ") + key);
        report_line(QStringLiteral("D payroll ") + key);
    }

    void import_sheet()
    {
        // With serial 3 and 2 rows, codes "I5_3_1" and "I5_3_2" follow the header row; the
        // trailing underscore keeps "I5_3_" from being a prefix of "I5_31_" codes, which the test
        // counts with an escaped LIKE on the tag.
        const QString tag = QStringLiteral("I") + next_tag() + QLatin1Char('_');
        const int rows = 1 + static_cast<int>(rng_() % 6);
        XlsRows sheet{{XlsValue{XlsValue::Type::Text, QStringLiteral("代码"), 0},
                       XlsValue{XlsValue::Type::Text, QStringLiteral("项目名称"), 0}}};
        for (int r = 1; r <= rows; ++r)
            sheet.push_back({XlsValue{XlsValue::Type::Text, tag + QString::number(r), 0},
                             XlsValue{XlsValue::Type::Text, QStringLiteral("项目%1").arg(r), 0}});
        ImportPlan plan;
        plan.table = QStringLiteral("wxxm");
        // Fields, column pairing and fixed values are set up before the B line, so a failure here
        // ends the worker without an import the test must account for.
        check(read_import_fields(plan.table, plan.fields), QStringLiteral("import fields"));
        plan.columns = sheet_columns(sheet, 1);
        auto_pair_columns(plan.columns, plan.fields);
        plan.fixed = import_fixed_fields(plan.table, QStringLiteral("1030"));
        report_line(QStringLiteral("B import ") + tag + QLatin1Char(' ') + QString::number(rows));
        int written = 0;
        // A partial write (written different from rows) counts as a refusal even when the routine
        // reports success.
        check(import_sheet_rows(sheet, plan, &written) && written == rows, QStringLiteral("import ") + tag);
        report_line(QStringLiteral("D import ") + tag + QLatin1Char(' ') + QString::number(rows));
    }

    std::mt19937 rng_;
    QString tag_;
    int serial_ = 0;
    std::vector<RepairOrderForm> orders_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s PROGRAM_FOLDER SEED RUN\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The stock mode needs OPERATIONS and SECONDS as well (argc above 6); with fewer arguments
    // "stock" falls through to the file worker below.
    if (argc > 6 && QByteArray(argv[4]) == "stock") {
        // The stock-drift runs: KORVEL_CRASH_WORKER HOME SEED RUN stock OPERATIONS SECONDS.
        if (!test_shop::open_copy(QString::fromLocal8Bit(argv[1]), std::make_shared<test_shop::YesPrompts>()))
            return 2;
        return run_stock_drift_worker(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)),
                                      QString::fromLocal8Bit(argv[3]), std::atoi(argv[5]), std::atoi(argv[6]));
    }
    // Any other word after RUN selects a file worker, given the remaining arguments, with
    // KORVEL_HOME and the config path set but no database opened.
    if (argc > 4) {
        // Upgrade and restore runs: the program folder without an open database.
        qputenv("KORVEL_HOME", argv[1]);
        init_globals();
        g_config_path = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/sys.ini");
        return run_file_worker(QString::fromLocal8Bit(argv[4]), QCoreApplication::arguments().mid(5));
    }
    if (!test_shop::open_copy(QString::fromLocal8Bit(argv[1]), std::make_shared<test_shop::YesPrompts>(true))) {
        std::fprintf(stderr, "cannot open the database: %s\n", g_database.last_error().toUtf8().constData());
        return 2;
    }
    // run loops until the process is killed or check ends it, so the return below is not reached
    // in normal use.
    Worker(static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)), QString::fromLocal8Bit(argv[3])).run();
    return 0;
}
