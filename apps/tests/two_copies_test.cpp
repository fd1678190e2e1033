// Two copies of the program on one database at once, as two PCs on a shared
// folder run it: the test binary starts itself again as a copy ("--copy") and
// both run the real saves, audits and backups; afterwards the database and every
// backup are checked. The same copies hold the database while a restore is
// tried, and hold the single-copy lock when they are killed.

#include "app_frame/backup_commands.h"
#include "app_frame/datetime.h"
#include "app_frame/document_kind.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"
#include "app_frame/stored_records.h"
#include "app_frame/tests/support/test_support.h"
#include "app_frame/unreferenced_delete.h"
#include "documents/numbering.h"
#include "documents/posting_invariants.h"
#include "documents/settlement_hold.h"
#include "finance/batch_settlement_store.h"
#include "finance/income_expense_voucher.h"
#include "finance/receipt_payment.h"
#include "finance/transfer_voucher.h"
#include "repair_intake/repair_fees.h"
#include "repair_intake/repair_order_load.h"
#include "repair_intake/repair_order_save.h"
#include "repair_service/repair_management_query.h"
#include "statistics/document_query.h"
#include "stock/master_records.h"
#include "stock/stock_document.h"
#include "storage/backup.h"
#include "storage/database.h"
#include "storage/instance_lock.h"
#include "storage/program_folder.h"

#include "app_frame/tests/support/shop/test_shop.h"

#include <QApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <tuple>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

using namespace test_shop;

// Operations of each copy.
constexpr int kRounds = 48;          // each: a repair order and a goods document
constexpr int kSettlements = 10;     // each saved, then audited
constexpr int kBackupEvery = 12;     // rounds between backups
constexpr int kLastUnits = 12;       // of the part both copies try to sell at once
constexpr int kSharedOrders = 4 * kSettlements + 2;
constexpr int kStock = 100;          // of each part when the copies start
const QString kPart = kParts[0];

QString program_path_in(const QString& home, const QString& name)
{
    return QDir(home).filePath(name);
}

// ------------------------------------------------------------ a running copy

// Where the copies' settlements draw their orders from: overlapping runs of
// the warranty orders made before they start.
QStringList shared_orders(int copy, int settlement)
{
    QStringList ids;
    RecordSet rs;
    rs.open(QStringLiteral("select ID from wxsj where KID='1' and BX='保内' order by ID limit 4 offset ?"),
            {4 * settlement + 2 * copy});
    while (rs.next())
        ids << rs.text(0);
    return ids;
}

// Every other order brings a new customer, numbered in the same save.
RepairOrderForm repair_order(int copy, int round)
{
    if (round % 2 != 0)
        return test_shop::repair_order(QStringLiteral("客户%1-%2").arg(copy).arg(round), kPart, QStringLiteral("1"));
    RepairOrderForm form = test_shop::repair_order(QStringLiteral("王小明"), kPart, QStringLiteral("1"));
    form.customer_id = kCustomer;
    return form;
}

// A copy's run on the program folder: the copy opened (every question
// answered Yes), work done with its prompts, the database closed. work's exit
// status; 1 when the database cannot be opened.
int run_as_copy(const QString& home, const char* who,
                const std::function<int(const std::shared_ptr<YesPrompts>& prompts)>& work)
{
    const auto prompts = std::make_shared<YesPrompts>();
    if (!open_copy(home, prompts)) {
        std::fprintf(stderr, "%s: no database\n", who);
        return 1;
    }
    const int status = work(prompts);
    g_database.close();
    return status;
}

// Purchases and sales of the same part in the same warehouse, one after another.
StockDocument goods_document(int round)
{
    StockDocument doc = round % 2 == 0
                            ? test_shop::goods_document(kPurchaseKind, kPart, QStringLiteral("3"), QStringLiteral("50"))
                            : test_shop::goods_document(kSaleKind, kPart, QStringLiteral("2"), QStringLiteral("50"));
    doc.audit_on_save = true;
    return doc;
}

// Runs the operations of one copy; every failure goes to stderr. 0 when all
// went through.
int run_copy(int copy, const QString& home)
{
    return run_as_copy(home, "copy", [&](const std::shared_ptr<YesPrompts>& prompts) {
        int failures = 0;
        const auto failed = [&](const char* what, int n) {
            ++failures;
            std::fprintf(stderr, "copy %d: %s %d failed: %s\n", copy, what, n,
                         qPrintable(prompts->texts.join(QStringLiteral(" / "))));
        };
        int settlements = 0;
        for (int round = 0; round < kRounds; ++round) {
            prompts->texts.clear();
            RepairOrderForm form = repair_order(copy, round);
            if (!save_repair_order(form))
                failed("repair order", round);
            prompts->texts.clear();
            StockDocument doc = goods_document(round);
            if (!save_stock_document(doc))
                failed("goods document", round);
            if (round % 4 == copy * 2 && settlements < kSettlements) {
                prompts->texts.clear();
                BatchSettlement s =
                    settlement(next_document_number(kSettlementKind), shared_orders(copy, settlements++));
                // A save refused by its own rules (orders taken meanwhile by the
                // other copy) is no failure; one that met a database error is.
                const bool saved = save_batch_settlement(s);
                if (!saved && prompts->texts.join(QString()).contains(QStringLiteral("出错")))
                    failed("settlement save", settlements);
                if (saved && !audit_stored_batch_settlement(s.id))
                    failed("settlement audit", settlements);
            }
            if (round % kBackupEvery == kBackupEvery - 1) {
                prompts->texts.clear();
                const QString backup = program_path_in(home, QStringLiteral("backup-%1-%2.wak").arg(copy).arg(round));
                if (!backup_database_file(backup))
                    failed("backup", round);
            }
        }
        return failures == 0 ? 0 : 1;
    });
}

// Tries to sell one unit of the part kLastUnits times; a sale refused for want
// of stock is no failure, any other refusal is.
int sell_last_units(const QString& home)
{
    return run_as_copy(home, "seller", [&](const std::shared_ptr<YesPrompts>& prompts) {
        int failures = 0;
        for (int n = 0; n < kLastUnits; ++n) {
            prompts->texts.clear();
            StockDocument sale = goods_document(1);
            sale.lines.first().quantity = QStringLiteral("1");
            if (!save_stock_document(sale) && prompts->texts != QStringList{QStringLiteral("第1行：库存不足！")}) {
                ++failures;
                std::fprintf(stderr, "sale %d failed: %s\n", n, qPrintable(prompts->texts.join(QStringLiteral(" / "))));
            }
        }
        return failures == 0 ? 0 : 1;
    });
}

// ------------------------------------------------------------ money documents

constexpr int kMoneyRounds = 12;
const QString kReceiptKind = QStringLiteral("4");
const QString kIncomeKind = QStringLiteral("7");
const QString kTransferKind = QStringLiteral("17");
const QString kIncomeSubject = QStringLiteral("601");  // 6051001 维修收入
const QString kSafe = QStringLiteral("602");           // 1001002 保险柜
const QString kPayrollMonth = QStringLiteral("06");
// The stored documents both copies work on, by number: the open sale their
// receipts settle, two drafts both save and cancel-audit, and a draft one copy
// deletes while the other saves it.
const QString kOpenSale = QStringLiteral("XS-OPEN");
const QString kSharedIncome = QStringLiteral("SR-BOTH");
const QString kSharedTransfer = QStringLiteral("ZZ-BOTH");
const QString kDeletedIncome = QStringLiteral("SR-DELETE");
constexpr int kSaleTotal = 1000;  // settled 100 a receipt

QString id_of_number(const QString& number)
{
    return read_field_by_key(QStringLiteral("wxsj"), QStringLiteral("ID"), number, QStringLiteral("BH"));
}

IncomeExpenseVoucher income_voucher(const QString& number)
{
    IncomeExpenseVoucher v;
    v.kind_id = kIncomeKind;
    v.number = number;
    v.date = QStringLiteral("2026-03-17");
    v.partner_id = kCustomer;
    v.handler_id = kStaff;
    v.account_id = kCash;
    v.settled = QStringLiteral("40");
    v.lines = {{kIncomeSubject, QStringLiteral("6051001"), QStringLiteral("维修收入"), QStringLiteral("40"), QString()}};
    return v;
}

TransferVoucher transfer_voucher(const QString& number)
{
    TransferVoucher v;
    v.kind_id = kTransferKind;
    v.number = number;
    v.date = QStringLiteral("2026-03-17");
    v.handler_id = kStaff;
    v.account_id = kCash;
    v.amount = QStringLiteral("40");
    v.lines = {{kSafe, QStringLiteral("1001002"), QStringLiteral("保险柜"), QStringLiteral("40"), QString()}};
    return v;
}

// One copy's work on the money documents. Every save or cancel-audit that
// reports success writes "OK <document ID> <change stamp it was loaded with>"
// to stdout, every receipt "RECEIPT"; a refusal other than the ones two copies
// must expect counts as a failure.
class MoneyCopy {
public:
    MoneyCopy(int copy, std::shared_ptr<YesPrompts> prompts) : copy_(copy), prompts_(std::move(prompts)) {}

    int run()
    {
        const QString deleted = id_of_number(kDeletedIncome);
        for (int round = 0; round < kMoneyRounds; ++round) {
            settle_the_open_sale();
            toggle<IncomeExpenseVoucher>(id_of_number(kSharedIncome), save_income_expense, load_income_expense,
                                         cancel_audit_income_expense);
            toggle<TransferVoucher>(id_of_number(kSharedTransfer), save_transfer, load_transfer, unaudit_transfer);
            save_the_month(round);
            if (copy_ == 0 && round >= kMoneyRounds / 2) {
                delete_the_draft(deleted);
            } else if (copy_ == 1) {
                toggle<IncomeExpenseVoucher>(deleted, save_income_expense, load_income_expense,
                                             cancel_audit_income_expense);
            }
        }
        // The other copy may have changed the draft between this copy's
        // reading it and its delete (then refused, as a second PC is): the
        // delete is tried again until it goes through.
        for (const QDeadlineTimer deadline(60000); copy_ == 0 && !deleted_ && !deadline.hasExpired();) {
            delete_the_draft(deleted);
            if (!deleted_)
                QThread::msleep(20);  // the other copy's turn
        }
        if (copy_ == 0 && !deleted_)
            failed("delete (never went through)");
        return failures_ == 0 ? 0 : 1;
    }

protected:
    void delete_the_draft(const QString& id)
    {
        if (deleted_)
            return;
        prompts_->texts.clear();
        if (delete_document_from_query(id, kIncomeKind))
            deleted_ = true;
        else if (!overtaken())
            failed("delete");
    }

    void failed(const char* what)
    {
        ++failures_;
        std::fprintf(stderr, "copy %d: %s failed: %s\n", copy_, what,
                     qPrintable(prompts_->texts.join(QStringLiteral(" / "))));
    }
    // A refusal two copies must expect: the other saved, audited or deleted
    // the record first.
    bool overtaken() const
    {
        return prompts_->texts.join(QString()).contains(QStringLiteral("此单已被其他电脑"));
    }
    static void report(const QString& line)
    {
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
    }

    // A receipt of 100 on the sale while it is open: refused only for the
    // open amount.
    void settle_the_open_sale()
    {
        prompts_->texts.clear();
        const QString sale = id_of_number(kOpenSale);
        bool ok = false;
        const QList<SettlementLine> open = list_open_documents(load_document_kind(kReceiptKind), kCustomer, &ok);
        if (!ok)
            return failed("open list");
        for (SettlementLine line : open) {
            if (line.settled_id != sale)
                continue;
            line.settled_now = QStringLiteral("100");
            ReceiptPayment doc;
            doc.kind_id = kReceiptKind;
            doc.number = next_document_number(kReceiptKind);
            doc.date = QStringLiteral("2026-03-17");
            doc.partner_id = kCustomer;
            doc.handler_id = kStaff;
            doc.account_id = kCash;
            doc.amount = QStringLiteral("100");
            doc.lines = {line};
            ReceiptField field;
            if (save_receipt_payment_record(doc, field))
                report(QStringLiteral("RECEIPT"));
            else if (prompts_->texts != QStringList{QStringLiteral("第1行：本次结算超过未结金额！")})
                failed("receipt");
        }
    }

    // Loads the voucher as a window would and saves the draft, or cancels the
    // audit of the audited one.
    template <typename Voucher>
    void toggle(const QString& id, bool (*save)(Voucher&), bool (*load)(const QString&, Voucher&),
                bool (*cancel)(const LoadedRecord&))
    {
        prompts_->texts.clear();
        Voucher v;
        if (!load(id, v))
            return;  // deleted
        const qint64 stamp = v.stamp;
        const bool done = v.state == QLatin1String("3") ? cancel(loaded_voucher(v)) : save(v);
        if (done)
            report(QStringLiteral("OK %1 %2").arg(id).arg(stamp));
        else if (!overtaken())
            failed("voucher");
    }

    void save_the_month(int round)
    {
        prompts_->texts.clear();
        SalarySheet sheet = salary_sheet(kPayrollMonth, 10 * round + copy_);
        if (save_payroll(sheet, [] { return true; }) != SalarySaveResult::Saved)
            failed("payroll");
    }

    int copy_;
    std::shared_ptr<YesPrompts> prompts_;
    int failures_ = 0;
    bool deleted_ = false;
};

// Runs one copy's work (MoneyCopy, DeletingCopy) on the program folder.
template <typename Work>
int run_copy_work(int copy, const QString& home)
{
    return run_as_copy(home, "copy",
                       [&](const std::shared_ptr<YesPrompts>& prompts) { return Work(copy, prompts).run(); });
}

// ------------------------------------------ documents deleted from the query

// An audited settlement of four warranty orders and an audited transfer of 40
// from the cash account into the safe. Both copies cancel-audit and audit (or
// save) them again in turn; copy 0 deletes both from the document query
// half-way, trying again while the other copy gets in first.
//
// Beside them a loan of 3 to the staff member of which 2 came back: copy 1
// saves the return again every round and deletes it from the query half-way;
// copy 0 tries to delete the loan from the query every round after that. While
// the return stands the loan is refused (he holds 1 of its 3); once the
// return is gone it goes through.
constexpr int kGoneRounds = 16;
const QString kGoneSettlement = QStringLiteral("JS-GONE");
const QString kGoneTransfer = QStringLiteral("ZZ-GONE");
const QString kGoneLoan = QStringLiteral("JC-GONE");
const QString kGoneReturn = QStringLiteral("HJ-GONE");
const QString kLoanKind = QStringLiteral("15");
const QString kReturnKind = QStringLiteral("16");

class DeletingCopy : public MoneyCopy {
public:
    using MoneyCopy::MoneyCopy;

    int run()
    {
        const QString settlement = id_of_number(kGoneSettlement);
        const QString transfer = id_of_number(kGoneTransfer);
        const QString loan = id_of_number(kGoneLoan);
        const QString back = id_of_number(kGoneReturn);
        bool settlement_gone = false;
        bool transfer_gone = false;
        bool loan_gone = false;
        bool return_gone = false;
        for (int round = 0; round < kGoneRounds; ++round) {
            toggle_settlement(settlement);
            toggle<TransferVoucher>(transfer, save_transfer, load_transfer, unaudit_transfer);
            if (copy_ == 1 && !return_gone) {
                if (round < kGoneRounds / 2)
                    save_again(back);
                else
                    return_gone = delete_from_query(back, kReturnKind);
            }
            if (copy_ != 0 || round < kGoneRounds / 2)
                continue;
            if (!settlement_gone)
                settlement_gone = delete_from_query(settlement, kSettlementKind);
            if (!transfer_gone)
                transfer_gone = delete_from_query(transfer, kTransferKind);
            if (!loan_gone)
                loan_gone = delete_loan(loan);
        }
        // The other copy deletes the return in its own time.
        for (const QDeadlineTimer deadline(60000); copy_ == 0 && !loan_gone && !deadline.hasExpired();) {
            loan_gone = delete_loan(loan);
            if (!loan_gone)
                QThread::msleep(20);  // the other copy's turn
        }
        if (copy_ == 0 && !(settlement_gone && transfer_gone && loan_gone))
            failed("delete never went through");
        if (copy_ == 1 && !return_gone)
            failed("the return's delete never went through");
        return failures_ == 0 ? 0 : 1;
    }

private:
    // The loan goes only once its parts that came back are no longer his to
    // give back: refused while the return stands.
    bool delete_loan(const QString& id)
    {
        return delete_from_query(id, kLoanKind, "delete of the loan", QStringLiteral("第1行：员工持有数量不足！"));
    }

    // Loads the goods document as its window does and saves it unchanged.
    void save_again(const QString& id)
    {
        prompts_->texts.clear();
        StockDocument doc;
        if (!load_stock_document_record(id, doc))
            return;
        if (!save_stock_document(doc) && !overtaken())
            failed("save of the return");
    }

    // Deletes the document as the query does; refused because of the other
    // copy's work, or with the refusal the caller expects, it is no failure.
    bool delete_from_query(const QString& id, const QString& kind, const char* what = "delete from the query",
                           const QString& expected_refusal = QString())
    {
        prompts_->texts.clear();
        if (delete_document_from_query(id, kind)) {
            report(QStringLiteral("DELETED ") + id);
            return true;
        }
        if (!overtaken() && (expected_refusal.isEmpty() || !prompts_->texts.contains(expected_refusal)))
            failed(what);
        return false;
    }

    // Cancel-audits the audited settlement, audits the other.
    void toggle_settlement(const QString& id)
    {
        prompts_->texts.clear();
        BatchSettlement s;
        if (!load_batch_settlement_record(id, s))
            return;  // deleted
        LoadedRecord record = loaded_settlement(s);
        const bool done = s.state == QLatin1String("3") ? unaudit_batch_settlement(record)
                                                         : audit_stored_batch_settlement(record);
        if (!done && !overtaken())
            failed("settlement");
    }
};

// ------------------------------------------------------------ dispatch and open forms

const QString kDispatchTime = QStringLiteral("2026-03-17 08:30");
constexpr int kDispatchOrders = 16;

// The first column of every row the query gives.
QStringList ids_of(const QString& sql)
{
    QStringList ids;
    RecordSet rs;
    rs.open(sql);
    while (rs.next())
        ids << rs.text(0);
    return ids;
}

QStringList waiting_orders()
{
    return ids_of(QStringLiteral("select ID from wxsj where KID='1' and HHZT='待修' order by ID"));
}

// 批量派工 of every waiting order to the repairman, each read as the list
// reads it just before; one refused because an order form saved the order
// meanwhile is read again and dispatched again. Writes "DISPATCHED <ID>".
int run_dispatcher(const QString& home)
{
    return run_as_copy(home, "dispatcher", [&](const std::shared_ptr<YesPrompts>& prompts) {
        int failures = 0;
        for (const QString& id : waiting_orders()) {
            bool done = false;
            for (const QDeadlineTimer deadline(60000); !done && !deadline.hasExpired();) {
                prompts->texts.clear();
                done = dispatch_repair_order(read_loaded_record(QStringLiteral("wxsj"), id), kStaff,
                                             QStringLiteral("王师傅"), kDispatchTime);
                if (!done && !prompts->texts.join(QString()).contains(QStringLiteral("此单已被其他电脑")))
                    break;
            }
            if (done) {
                std::printf("DISPATCHED %s\n", qPrintable(id));
                std::fflush(stdout);
            } else {
                ++failures;
                std::fprintf(stderr, "dispatch %s failed: %s\n", qPrintable(id),
                             qPrintable(prompts->texts.join(QStringLiteral(" / "))));
            }
        }
        return failures == 0 ? 0 : 1;
    });
}

// The order form of every waiting order opened, then, once the test says
// "go", each saved with a remark typed in. A save refused because the order
// was dispatched since the form opened writes "STALE <ID>", one that went
// through "SAVED <ID>".
int run_order_forms(const QString& home)
{
    return run_as_copy(home, "order forms", [&](const std::shared_ptr<YesPrompts>& prompts) {
        std::vector<RepairOrderForm> forms;
        for (const QString& id : waiting_orders()) {
            RepairOrderForm form = test_shop::repair_order(QString(), kPart, QStringLiteral("1"));
            const QStringList line_fields = form.line_fields;
            if (load_stored_order(load_document_kind(kRepairKind), id, form) != OrderLoad::Loaded) {
                std::fprintf(stderr, "form %s: not loaded\n", qPrintable(id));
                return 1;
            }
            form.line_fields = line_fields;
            show_stored_fee_rows(form);
            forms.push_back(form);
        }
        std::printf("loaded\n");
        std::fflush(stdout);
        char buffer[16];
        if (!std::fgets(buffer, sizeof buffer, stdin))
            return 1;
        int failures = 0;
        for (RepairOrderForm& form : forms) {
            prompts->texts.clear();
            form.set_field("BZ", QStringLiteral("表单修改"));
            if (save_repair_order(form)) {
                std::printf("SAVED %s\n", qPrintable(form.order_id));
            } else if (prompts->texts == QStringList{QStringLiteral("此单已被其他电脑修改或删除，请重新打开！")}) {
                std::printf("STALE %s\n", qPrintable(form.order_id));
            } else {
                ++failures;
                std::fprintf(stderr, "form %s failed: %s\n", qPrintable(form.order_id),
                             qPrintable(prompts->texts.join(QStringLiteral(" / "))));
            }
            std::fflush(stdout);
        }
        return failures == 0 ? 0 : 1;
    });
}

// ------------------------------------------------------------ master records deleted under open editors

constexpr int kEditedPartners = 24;
const QString kGoneRepairman = QStringLiteral("9001");

// The partners the editors have open: every one added for the race.
QStringList raced_partners()
{
    return ids_of(QStringLiteral("select ID from khsj where MC like '编辑%' order by ID"));
}

// The other PC: deletes every other raced partner, then the repairman, each
// through the master delete. Writes "DELETED <ID>" for each.
int run_master_deleter(const QString& home)
{
    return run_as_copy(home, "master deleter", [&](const std::shared_ptr<YesPrompts>& prompts) {
        const QStringList partners = raced_partners();
        for (int n = 0; n < partners.size(); n += 2)
            if (delete_unreferenced_record(QStringLiteral("khsj"), QStringLiteral("DWID"), partners[n]))
                std::printf("DELETED %s\n", qPrintable(partners[n]));
        const bool staff_gone =
            delete_unreferenced_record(QStringLiteral("ygsj"), QStringLiteral("YGID"), kGoneRepairman);
        std::fflush(stdout);
        return staff_gone ? 0 : 1;
    });
}

// Opens the database as a copy after its login does, takes the single-copy
// lock, says "ready" and waits to be killed.
int hold_database(const QString& home)
{
    qputenv("KORVEL_HOME", QFile::encodeName(home));
    init_globals();
    set_prompt_backend(std::make_shared<YesPrompts>());
    if (!open_system_database() || !hold_instance_lock())
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    // Until the test kills it, or its input ends.
    char buffer[16];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
    }
    return 0;
}

// Every question answered Yes, every file dialog with the file given; the
// texts shown kept.
class PickingPrompts : public PromptBackend {
public:
    explicit PickingPrompts(const QString& file) : file_(file) {}
    PromptAnswer ask(const PromptRequest& request, QWidget*) override
    {
        texts << request.text;
        PromptAnswer answer;
        answer.accepted = true;
        answer.text = file_;
        return answer;
    }
    QStringList texts;

private:
    QString file_;
};

void print_boxes(const QStringList& texts)
{
    for (QString text : texts)
        std::printf("BOX %s\n", text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n")).toUtf8().constData());
    std::fflush(stdout);
}

// Another PC restores the backup while this one works: its boxes.
int restore_from(const QString& home, const QString& backup)
{
    const auto prompts = std::make_shared<PickingPrompts>(backup);
    if (!open_copy(home, prompts))
        return 1;
    prompts->texts.clear();
    restore_database_file();
    print_boxes(prompts->texts);
    return 0;
}

// A PC that ends its day: says "ready", waits for a line on its input so that
// the copies back up together, writes the day's exit backup and its boxes.
int back_up_on_exit(const QString& home)
{
    return run_as_copy(home, "exit backup", [&](const std::shared_ptr<YesPrompts>& prompts) {
        std::printf("ready\n");
        std::fflush(stdout);
        char buffer[16];
        if (!std::fgets(buffer, sizeof buffer, stdin))
            return 1;
        prompts->texts.clear();
        const bool ok = backup_to_exit_directory();
        print_boxes(prompts->texts);
        return ok ? 0 : 1;
    });
}

// The lines of a copy's output that begin "BOX ", line breaks back.
QStringList boxes_in(const QByteArray& out)
{
    QStringList boxes;
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith("BOX "))
            boxes << QString::fromUtf8(line.mid(4)).replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    return boxes;
}

// ------------------------------------------------------------ the tests

QString self_path;

class TwoCopies : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(prepare({kStock, kSharedOrders})) << g_database.last_error().toStdString();
        start_session();
    }

    static void exec(const char* sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(g_database.execute(QString::fromUtf8(sql), params)) << g_database.last_error().toStdString();
    }
    static QStringList rows(const QString& sql) { return query_rows(sql); }

    // A copy of the program in a process of its own (as another user of the
    // computer with other_user).
    std::unique_ptr<QProcess> start(const QStringList& arguments, bool other_user = false)
    {
        auto p = std::make_unique<QProcess>();
        p->setWorkingDirectory(home_path());
        if (other_user) {
            const auto [program, as_other] = as_other_user(self_path, arguments);
            p->start(program, as_other);
        } else {
            p->start(self_path, arguments);
        }
        EXPECT_TRUE(p->waitForStarted(10000)) << p->errorString().toStdString();
        return p;
    }

    // A copy that has ended, with all it wrote: what it wrote to stderr goes
    // with every assertion on it, so that a rare failure explains itself.
    struct Ended {
        bool finished = false;
        int code = -1;
        QByteArray out;
        std::string err;
    };
    static Ended wait_for(QProcess& p, int ms = 120000)
    {
        Ended e;
        e.finished = p.waitForFinished(ms);
        e.code = e.finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        e.out = p.readAllStandardOutput();
        e.err = p.readAllStandardError().toStdString();
        if (!e.finished)
            e.err += "\n(still running after " + std::to_string(ms) + " ms)";
        return e;
    }
    std::unique_ptr<QProcess> start_holder()
    {
        auto p = start({QStringLiteral("--hold"), home_path()});
        EXPECT_TRUE(p->waitForReadyRead(30000)) << p->readAllStandardError().toStdString();
        EXPECT_EQ(p->readLine().trimmed(), QByteArray("ready")) << p->readAllStandardError().toStdString();
        return p;
    }
    static void kill_hard(QProcess& p)
    {
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        EXPECT_TRUE(p.waitForFinished(10000)) << "state " << int(p.state());
    }

    // Checks a database file as the acceptance does: integrity, invariants.
    static void expect_sound(const QString& path, bool whole_check)
    {
        SCOPED_TRACE(path.toStdString());
        Connection& db = g_database;
        ASSERT_TRUE(db.open(path));
        EXPECT_EQ(rows(whole_check ? QStringLiteral("PRAGMA integrity_check") : QStringLiteral("PRAGMA quick_check")),
                  QStringList{QStringLiteral("ok")});
        EXPECT_EQ(check_posting_invariants(), QStringList());
    }
};

TEST_F(TwoCopies, save_audit_and_back_up_at_once_without_failures_or_repeated_numbers)
{
    g_database.close();
    auto a = start({QStringLiteral("--copy"), QStringLiteral("0"), home_path()});
    auto b = start({QStringLiteral("--copy"), QStringLiteral("1"), home_path()});
    const Ended ea = wait_for(*a);
    const Ended eb = wait_for(*b);
    ASSERT_TRUE(ea.finished && eb.finished) << "copy 0: " << ea.err << "\ncopy 1: " << eb.err;
    EXPECT_EQ(ea.code, 0) << "copy 0: " << ea.err;
    EXPECT_EQ(eb.code, 0) << "copy 1: " << eb.err;

    expect_sound(home_path(QStringLiteral("qz_data.wdb")), true);
    // Every save went in: the orders and documents of both copies.
    EXPECT_EQ(rows(QStringLiteral("select count(*) from wxsj where KID='1' and BX='过保'")),
              QStringList{QString::number(2 * kRounds)});
    EXPECT_EQ(rows(QStringLiteral("select count(*) from wxsj where KID in ('2','3')")),
              QStringList{QString::number(2 * kRounds)});
    // No number twice within a kind, nor among the customers.
    EXPECT_EQ(rows(QStringLiteral("select KID, BH from wxsj group by KID, BH having count(*) > 1")), QStringList());
    EXPECT_EQ(rows(QStringLiteral("select BH from khsj group by BH having count(*) > 1")), QStringList());
    // The part: 100 + 3 per purchase - 2 per sale - 1 per repair order, and the
    // invariant checker above agrees with its movements.
    EXPECT_EQ(rows(QStringLiteral("select Qty from pjkc where PJID=1 and KFID=1")),
              QStringList{QString::number(kStock + kRounds * 3 / 2 * 2 - kRounds / 2 * 2 * 2 - 2 * kRounds)});
    // Settlements: each audited one posted once; an audited order belongs to an
    // audited settlement; no order posted by a settlement that does not hold it.
    EXPECT_GT(rows(QStringLiteral("select count(*) from wxsj where KID='8' and SH='3'")).value(0).toInt(), 0);
    EXPECT_EQ(rows(QStringLiteral("select DJID from djfygl where KID='8' and ZHID='212' group by DJID "
                                  "having count(*) > 1")),
              QStringList());
    EXPECT_EQ(rows(QStringLiteral("select s.ID from wxsj s where s.KID='8' and s.SH='3' and "
                                  "(select count(*) from djfygl where DJID=s.ID and ZHID='212') <> 1")),
              QStringList());
    EXPECT_EQ(rows(QStringLiteral("select o.ID from wxsj o where o.BX='保内' and o.JSLB='厂家结算' and o.SH='3' and "
                                  "not exists (select 1 from wxsj s where s.ID=o.JSBH and s.KID='8' and s.SH='3')")),
              QStringList());
    g_database.close();

    // Every backup taken while the other copy wrote is sound.
    const QStringList backups = QDir(home_path()).entryList({QStringLiteral("backup-*.wak")}, QDir::Files);
    EXPECT_EQ(backups.size(), 2 * (kRounds / kBackupEvery));
    for (const QString& name : backups) {
        EXPECT_EQ(check_database_file(home_path(name)), DatabaseFileCheck::Ok) << name.toStdString();
        expect_sound(home_path(name), false);
        g_database.close();
    }
}

TEST_F(TwoCopies, money_documents_post_once_and_no_stale_save_passes_as_saved)
{
    // The open sale, and the drafts: saved (posted), then cancel-audited.
    exec("insert into kjkm (ID, BH, MC, YE) values (601, '6051001', '维修收入', 0), (602, '1001002', '保险柜', 0)");
    StockDocument sale = test_shop::goods_document(kSaleKind, kPart, QString::number(kSaleTotal / 50), "50");
    sale.number = kOpenSale;
    sale.audit_on_save = true;
    ASSERT_TRUE(save_stock_document(sale)) << prompts->texts().join('|').toStdString();
    IncomeExpenseVoucher income = income_voucher(kSharedIncome);
    IncomeExpenseVoucher doomed = income_voucher(kDeletedIncome);
    TransferVoucher transfer = transfer_voucher(kSharedTransfer);
    ASSERT_TRUE(save_income_expense(income)) << prompts->texts().join('|').toStdString();
    ASSERT_TRUE(save_income_expense(doomed)) << prompts->texts().join('|').toStdString();
    ASSERT_TRUE(save_transfer(transfer)) << prompts->texts().join('|').toStdString();
    const auto rows_of = [this](const QString& id) {
        return rows(QStringLiteral("select count(*) from djfygl where DJID='%1'").arg(id)).value(0).toInt();
    };
    const int income_rows = rows_of(income.id);
    const int transfer_rows = rows_of(transfer.id);
    for (int i = 0; i < 3; ++i)
        prompts->accept();
    ASSERT_TRUE(cancel_audit_income_expense(income.id)) << prompts->texts().join('|').toStdString();
    ASSERT_TRUE(cancel_audit_income_expense(doomed.id)) << prompts->texts().join('|').toStdString();
    ASSERT_TRUE(unaudit_transfer(transfer.id)) << prompts->texts().join('|').toStdString();
    const auto stamp_of = [this](const QString& id) {
        return rows(QStringLiteral("select XGBJ from wxsj where ID=%1").arg(id)).value(0).toLongLong();
    };
    const qint64 income_stamp = stamp_of(income.id);
    const qint64 transfer_stamp = stamp_of(transfer.id);
    g_database.close();

    auto a = start({QStringLiteral("--money"), QStringLiteral("0"), home_path()});
    auto b = start({QStringLiteral("--money"), QStringLiteral("1"), home_path()});
    const Ended ea = wait_for(*a);
    const Ended eb = wait_for(*b);
    ASSERT_TRUE(ea.finished && eb.finished) << "copy 0: " << ea.err << "\ncopy 1: " << eb.err;
    EXPECT_EQ(ea.code, 0) << "copy 0: " << ea.err;
    EXPECT_EQ(eb.code, 0) << "copy 1: " << eb.err;
    const QList<QByteArray> reported = (ea.out + eb.out).split('\n');
    const std::string reported_text = (ea.out + eb.out).toStdString();

    // The books agree: nothing settled beyond its amount, one salary document
    // for the month, every balance its postings.
    expect_sound(home_path(QStringLiteral("qz_data.wdb")), true);
    // The sale settled in full by exactly the receipts reported.
    EXPECT_EQ(reported.count("RECEIPT"), kSaleTotal / 100) << reported_text;
    EXPECT_EQ(rows(QStringLiteral("select count(*) from wxsj where KID='4'")), QStringList{QString::number(kSaleTotal / 100)});
    EXPECT_DOUBLE_EQ(settled_amount_of_document(sale.id, kSaleKind), kSaleTotal) << reported_text;
    // Each success came from what the record was when it was loaded: no two
    // from one loaded state, and the stamp moved at least once per success.
    for (const auto& [id, first_stamp, posted_rows] :
         {std::tuple{income.id, income_stamp, income_rows}, std::tuple{transfer.id, transfer_stamp, transfer_rows}}) {
        SCOPED_TRACE(id.toStdString());
        QSet<QByteArray> loaded_stamps;
        int successes = 0;
        for (const QByteArray& line : reported) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 3 && f[0] == "OK" && f[1] == id.toUtf8()) {
                ++successes;
                EXPECT_FALSE(loaded_stamps.contains(f[2]))
                    << "two successes from stamp " << f[2].toStdString() << " in:\n" << reported_text;
                loaded_stamps.insert(f[2]);
            }
        }
        EXPECT_GT(successes, 0) << reported_text;
        EXPECT_GE(stamp_of(id), first_stamp + successes) << reported_text;
        const bool audited = rows(QStringLiteral("select SH from wxsj where ID=%1").arg(id)) == QStringList{"3"};
        EXPECT_EQ(rows_of(id), audited ? posted_rows : 0) << (audited ? "audited" : "not audited");
    }
    // The deleted draft left nothing behind, whatever the other copy saved.
    for (const char* table : {"wxsj where ID", "djfygl where DJID", "cg_djfygl where DJID", "sfkmx where DJID"})
        EXPECT_EQ(rows(QStringLiteral("select count(*) from %1='%2'").arg(QLatin1String(table), doomed.id)),
                  QStringList{"0"})
            << table << "\ncopy 0: " << ea.err << "\ncopy 1: " << eb.err;
    EXPECT_EQ(rows(QStringLiteral("select count(*) from gzmx where YF='2025%1'").arg(kPayrollMonth)), QStringList{"1"});
    g_database.close();
}

// A settlement and a transfer deleted from the document query while the other
// copy cancel-audits and audits them: whoever comes first, no order is left
// held by the deleted settlement and every account balance is its postings.
TEST_F(TwoCopies, a_settlement_and_a_transfer_deleted_from_the_query_strand_no_order_and_move_no_balance)
{
    exec("insert into kjkm (ID, BH, MC, YE) values (602, '1001002', '保险柜', 0)");
    const QString balances = QStringLiteral("select ID||':'||printf('%.2f', YE) from kjkm where ID in (283, 602) order by ID");
    const QStringList balances_before = rows(balances);
    const QStringList orders = shared_orders(0, 0);
    ASSERT_EQ(orders.size(), 4);
    BatchSettlement s = settlement(kGoneSettlement, orders);
    ASSERT_TRUE(save_batch_settlement(s, true)) << prompts->texts().join('|').toStdString();
    TransferVoucher t = transfer_voucher(kGoneTransfer);
    ASSERT_TRUE(save_transfer(t)) << prompts->texts().join('|').toStdString();
    const QString stock = QStringLiteral("select Qty||'@'||Price from pjkc where PJID=%1 and KFID=%2").arg(kPart, kWarehouse);
    const QStringList stock_before = rows(stock);
    for (const auto& [kind, number, quantity] :
         {std::tuple{kLoanKind, kGoneLoan, QStringLiteral("3")}, std::tuple{kReturnKind, kGoneReturn, QStringLiteral("2")}}) {
        StockDocument doc = test_shop::goods_document(kind, kPart, quantity, QStringLiteral("0"));
        doc.number = number;
        doc.counterparty_id = kStaff;
        ASSERT_TRUE(save_stock_document(doc)) << prompts->texts().join('|').toStdString();
    }
    g_database.close();

    auto a = start({QStringLiteral("--gone"), QStringLiteral("0"), home_path()});
    auto b = start({QStringLiteral("--gone"), QStringLiteral("1"), home_path()});
    const Ended ea = wait_for(*a);
    const Ended eb = wait_for(*b);
    ASSERT_TRUE(ea.finished && eb.finished) << ea.err << eb.err;
    EXPECT_EQ(ea.code, 0) << "the deleting copy met a failure: " << ea.err;
    EXPECT_EQ(eb.code, 0) << "the other copy met a failure: " << eb.err;
    const QByteArray output = ea.out;
    const QList<QByteArray> reported = output.split('\n');
    EXPECT_TRUE(reported.contains("DELETED " + s.id.toUtf8())) << "copy 0 reported: " << output.toStdString();
    EXPECT_TRUE(reported.contains("DELETED " + t.id.toUtf8())) << "copy 0 reported: " << output.toStdString();

    // Sound books: the checker names stranded orders and balances its rows do not give.
    expect_sound(home_path(QStringLiteral("qz_data.wdb")), true);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from wxsj where BH in ('%1', '%2')").arg(kGoneSettlement, kGoneTransfer)),
              QStringList{"0"});
    const QString stranded = QStringLiteral("select ID||' JSBH '||ifnull(JSBH,'')||' JSLB '||ifnull(JSLB,'') from wxsj o "
                                            "where (ifnull(JSBH,'')<>'' or ifnull(JSLB,'')<>'') and not ")
                             + held_by_settlement_condition(QStringLiteral("o"));
    EXPECT_EQ(rows(stranded), QStringList()) << "orders held by the deleted settlement";
    // The four orders are free and unstamped, as before the settlement.
    EXPECT_EQ(rows(QStringLiteral("select ID||' SH '||ifnull(SH,'')||' SHYG '||ifnull(SHYG,'') from wxsj where ID in (%1) "
                                  "and (SH='3' or ifnull(SHYG,'')<>'' or ifnull(JSBH,'')<>'')")
                       .arg(orders.join(QLatin1Char(',')))),
              QStringList());
    // Cash and safe hold what they held before the transfer and the settlement's money.
    EXPECT_EQ(rows(balances), balances_before);
    // Loan and return are gone: the staff member holds nothing, the warehouse
    // what it held before them (no parts put back twice).
    EXPECT_EQ(rows(QStringLiteral("select count(*) from wxsj where BH in ('%1', '%2')").arg(kGoneLoan, kGoneReturn)),
              QStringList{"0"});
    EXPECT_EQ(rows(QStringLiteral("select Qty from ygpjkc where PJID=%1 and Qty<>0").arg(kPart)), QStringList());
    EXPECT_EQ(rows(stock), stock_before);
    g_database.close();
}

TEST_F(TwoCopies, the_last_units_of_a_part_are_sold_once_whoever_asks_first)
{
    // Sales may not empty the warehouse below zero; both copies sell the last units.
    ASSERT_TRUE(g_database.execute(QStringLiteral("update klb set SHWL=replace(SHWL, ?, ?) where ID=?"),
                                   {QStringLiteral("{禁止零仓库出仓:假}"), QStringLiteral("{禁止零仓库出仓:真}"), kSaleKind}));
    exec("update pjkc set Qty=?, Total=? where PJID=1 and KFID=1", {kLastUnits, kLastUnits * 30});
    exec("update qc set SL=? where PJID=1 and KFID=1", {kLastUnits});
    g_database.close();
    auto a = start({QStringLiteral("--sell"), home_path()});
    auto b = start({QStringLiteral("--sell"), home_path()});
    const Ended ea = wait_for(*a);
    const Ended eb = wait_for(*b);
    ASSERT_TRUE(ea.finished && eb.finished) << "copy 0: " << ea.err << "\ncopy 1: " << eb.err;
    EXPECT_EQ(ea.code, 0) << "copy 0: " << ea.err;
    EXPECT_EQ(eb.code, 0) << "copy 1: " << eb.err;

    expect_sound(home_path(QStringLiteral("qz_data.wdb")), true);
    EXPECT_EQ(rows(QStringLiteral("select count(*) from wxsj where KID='3'")), QStringList{QString::number(kLastUnits)});
    EXPECT_EQ(rows(QStringLiteral("select Qty from pjkc where PJID=1 and KFID=1")), QStringList{QStringLiteral("0")});
}

TEST_F(TwoCopies, restore_is_refused_while_another_copy_has_the_database)
{
    const QString backup = home_path(QStringLiteral("older.wak"));
    ASSERT_TRUE(copy_database_file(home_path(QStringLiteral("qz_data.wdb")), backup));
    exec("insert into kfsj (BH, MC) values ('K9', '新建之后')");
    std::optional<int> ended;
    set_end_program_handler([&](int code) { ended = code; });
    // The restore makes the program folder the current one; it goes with the test.
    const QString current = QDir::currentPath();

    auto other = start_holder();
    prompts->accept(backup);
    EXPECT_FALSE(restore_database_file());
    EXPECT_EQ(prompts->last_text(),
              QStringLiteral("其他电脑正在使用数据库，不能恢复！\r\n\r\n请先退出其他电脑上正在运行的本程序，再进行恢复。"));
    EXPECT_FALSE(ended.has_value());
    // Nothing changed: the program goes on with its data.
    EXPECT_TRUE(g_database.is_open());
    EXPECT_EQ(rows(QStringLiteral("select count(*) from kfsj where BH='K9'")), QStringList{QStringLiteral("1")});

    // The other copy dies without closing anything: the system drops its lock.
    kill_hard(*other);
    prompts->accept(backup);
    EXPECT_TRUE(restore_database_file());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("恢复成功！"));
    EXPECT_EQ(ended, 0);
    set_end_program_handler(nullptr);
    QDir::setCurrent(current);
    ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from kfsj where BH='K9'")), QStringList{QStringLiteral("0")});
}

// A restore on a PC whose user may not write the lock file another user's
// copy made, while that copy is logged in and saving: refused with the box
// naming the lock file, and the other copy saves on into its file.
TEST_F(TwoCopies, a_restore_that_cannot_take_the_lock_alone_is_refused_while_another_copy_saves)
{
    if (!can_start_as_other_user())
        GTEST_SKIP() << "copies cannot be started as another user here";
    const QString backup = home_path(QStringLiteral("older.wak"));
    ASSERT_TRUE(copy_database_file(home_path(QStringLiteral("qz_data.wdb")), backup));
    exec("insert into kfsj (BH, MC) values ('K9', '新建之后')");
    // This copy is logged in, as its login leaves it: the use lock held.
    ASSERT_TRUE(hold_database_use_lock());
    open_folder_to_other_users(home_path());
    const QString lock = database_use_lock_path();
    QFile::setPermissions(lock, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    auto other = start({QStringLiteral("--restore"), home_path(), backup}, true);
    const Ended e = wait_for(*other);
    ASSERT_EQ(e.code, 0) << e.err;
    const QStringList boxes = boxes_in(e.out);
    ASSERT_FALSE(boxes.isEmpty()) << e.err;
    EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("无法锁定文件 ") + QDir::toNativeSeparators(lock)))
        << boxes.join(QStringLiteral("\n----\n")).toStdString();
    EXPECT_FALSE(boxes.contains(QStringLiteral("恢复成功！")));
    // This copy goes on: its file is the one it saved into.
    EXPECT_FALSE(g_database.file_replaced());
    exec("insert into kfsj (BH, MC) values ('K10', '恢复之后')");
    EXPECT_EQ(rows(QStringLiteral("select count(*) from kfsj where BH in ('K9', 'K10')")), QStringList{QStringLiteral("2")});
}

// Two PCs end the day at once and write the day's exit backup into the same
// folder: each copy works under a name of its own; both are told the backup
// succeeded, and the day's backup is a whole copy, no working file left.
TEST_F(TwoCopies, two_exit_backups_at_once_both_succeed)
{
    g_database.close();
    const QString folder = home_path(QStringLiteral("backup"));
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto a = start({QStringLiteral("--exit-backup"), home_path()});
        auto b = start({QStringLiteral("--exit-backup"), home_path()});
        for (QProcess* p : {a.get(), b.get()}) {
            ASSERT_TRUE(p->waitForReadyRead(30000)) << p->readAllStandardError().toStdString();
            ASSERT_EQ(p->readLine().trimmed(), QByteArray("ready")) << p->readAllStandardError().toStdString();
        }
        a->write("go\n");
        b->write("go\n");
        const Ended ea = wait_for(*a);
        const Ended eb = wait_for(*b);
        for (const Ended* e : {&ea, &eb}) {
            EXPECT_EQ(e->code, 0) << e->err;
            EXPECT_EQ(boxes_in(e->out), QStringList{QStringLiteral("备份成功！")}) << e->err;
        }
        const QStringList left = QDir(folder).entryList(QDir::Files);
        ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(check_database_file(QDir(folder).filePath(left.first())), DatabaseFileCheck::Ok);
    }
}

TEST_F(TwoCopies, a_killed_copy_leaves_no_single_copy_lock_behind)
{
    auto other = start_holder();
    // A second start while it runs is refused.
    EXPECT_FALSE(hold_instance_lock());
    kill_hard(*other);
    // The lock file is still there; the lock is not.
    EXPECT_TRUE(QFile::exists(instance_lock_path()));
    EXPECT_TRUE(hold_instance_lock());
    release_instance_lock();
}

TEST_F(TwoCopies, a_database_busy_past_the_wait_says_so_and_keeps_the_input)
{
    RepairOrderForm form = repair_order(0, 0);
    const QString number = form.field("BH");
    g_database.set_busy_timeout(200);
    {
        // The other computer writes for longer than this copy waits: until
        // the save has tried.
        OtherWriter other(home_path(QStringLiteral("qz_data.wdb")), "update xt set YXRQ=YXRQ",
                          OtherWriter::until_released, "BEGIN IMMEDIATE");
        ASSERT_TRUE(other.holding());
        EXPECT_FALSE(save_repair_order(form));
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("数据库正被其他电脑使用，请稍后再试！")});
    }
    // The form is as typed and nothing was written; once the other computer is
    // done the same form saves.
    EXPECT_EQ(form.field("BH"), number);
    EXPECT_EQ(form.field("KHXM"), QStringLiteral("王小明"));
    EXPECT_TRUE(form.order_id.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("select count(*) from wxsj where BH='%1'").arg(number)),
              QStringList{QStringLiteral("0")});
    EXPECT_TRUE(save_repair_order(form));
    EXPECT_EQ(rows(QStringLiteral("select count(*) from wxsj where BH='%1'").arg(number)),
              QStringList{QStringLiteral("1")});
}

TEST_F(TwoCopies, a_number_another_copy_saved_meanwhile_gives_way_to_the_next_free_one)
{
    // Both copies drew the same number; the other one saved first.
    RepairOrderForm form = repair_order(0, 0);
    const QString drawn = form.field("BH");
    exec("insert into wxsj (KID, BH, KHXM) values ('1', ?, '别的电脑')", {drawn});
    EXPECT_TRUE(save_repair_order(form));
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_NE(form.field("BH"), drawn);
    EXPECT_EQ(rows(QStringLiteral("select BH from wxsj where ID=%1").arg(form.order_id)),
              QStringList{form.field("BH")});

    // A number typed by hand that is taken is still asked about.
    RepairOrderForm typed = repair_order(0, 2);
    typed.set_field("BH", drawn);
    prompts->reject();
    EXPECT_FALSE(save_repair_order(typed));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("编号不能重复，请重新输入唯一的编号！\r\n\r\n是否使用系统自动编号功能？"));
}

TEST_F(TwoCopies, a_document_another_copy_audited_meanwhile_is_neither_saved_over_nor_audited_again)
{
    StockDocument doc = goods_document(0);
    doc.audit_on_save = false;
    ASSERT_TRUE(save_stock_document(doc));
    // This copy still shows it saved; the other one audits it.
    const StockDocument shown = doc;
    ASSERT_TRUE(audit_stored_stock_document(doc.id));
    const QStringList stock = rows(QStringLiteral("select Qty from pjkc where PJID=1 and KFID=1"));

    doc.lines.first().quantity = QStringLiteral("7");
    doc.audit_on_save = true;
    EXPECT_FALSE(save_stock_document(doc));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("此单已被其他电脑审核！"));
    EXPECT_EQ(rows(QStringLiteral("select Qty from pjkc where PJID=1 and KFID=1")), stock);
    EXPECT_EQ(rows(QStringLiteral("select SL from wxmx where DJID=%1").arg(shown.id)), QStringList{QStringLiteral("3")});
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

TEST_F(TwoCopies, a_database_file_replaced_under_a_copy_asks_for_a_restart)
{
    const QString database = home_path(QStringLiteral("qz_data.wdb"));
    const QString other = home_path(QStringLiteral("other.wdb"));
    ASSERT_TRUE(copy_database_file(database, other));
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(database).constData()), 0);
    RepairOrderForm form = repair_order(0, 0);
    EXPECT_FALSE(save_repair_order(form));
    EXPECT_EQ(prompts->texts(),
              QStringList{QStringLiteral("数据库文件已被替换（可能在其他电脑上恢复了备份），请退出并重新启动本程序！")});
}


// 批量派工 on one computer, the order forms opened before it on another: a
// dispatch refused for a form saved meanwhile is read again and done; a form
// opened before a dispatch is refused its save. No dispatch is lost, and no
// form save either.
TEST_F(TwoCopies, a_dispatch_is_never_lost_to_an_order_form_opened_before_it)
{
    for (int n = 0; n < kDispatchOrders; ++n) {
        RepairOrderForm form = repair_order(0, 2 * n);
        ASSERT_TRUE(save_repair_order(form)) << prompts->texts().join('|').toStdString();
    }
    const QStringList waiting = waiting_orders();
    ASSERT_EQ(waiting.size(), kDispatchOrders);
    g_database.close();

    auto forms = start({QStringLiteral("--forms"), home_path()});
    ASSERT_TRUE(forms->waitForReadyRead(60000)) << forms->readAllStandardError().toStdString();
    ASSERT_EQ(forms->readLine().trimmed(), QByteArray("loaded")) << forms->readAllStandardError().toStdString();
    auto dispatcher = start({QStringLiteral("--dispatch"), home_path()});
    forms->write("go\n");
    forms->closeWriteChannel();
    const Ended ed = wait_for(*dispatcher);
    const Ended ef = wait_for(*forms);
    ASSERT_TRUE(ed.finished && ef.finished) << "dispatch: " << ed.err << "\nforms: " << ef.err;
    EXPECT_EQ(ed.code, 0) << "dispatch: " << ed.err;
    EXPECT_EQ(ef.code, 0) << "forms: " << ef.err;
    const std::string reported = (ed.out + ef.out).toStdString();

    ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
    EXPECT_EQ(check_posting_invariants(), QStringList()) << reported;
    QStringList dispatched, saved;
    for (const QByteArray& line : (ed.out + ef.out).split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        if (f.size() == 2 && f[0] == "DISPATCHED")
            dispatched << QString::fromLatin1(f[1]);
        else if (f.size() == 2 && f[0] == "SAVED")
            saved << QString::fromLatin1(f[1]);
    }
    EXPECT_EQ(dispatched.size(), kDispatchOrders) << reported;
    // Every dispatch is there: state, time, repairman and his service row.
    for (const QString& id : dispatched)
        EXPECT_EQ(rows(QStringLiteral("select HHZT||'|'||PGRQ||'|'||WXYID||'|'||(select group_concat(YGID) from wxyg "
                                      "where DJID=wxsj.ID) from wxsj where ID=%1").arg(id)),
                  QStringList{QStringLiteral("在修|%1|%2 |%2").arg(kDispatchTime, kStaff)})
            << "order " << id.toStdString() << " in:\n" << reported;
    // Every form save that said so is there too.
    for (const QString& id : saved)
        EXPECT_EQ(rows(QStringLiteral("select BZ from wxsj where ID=%1").arg(id)), QStringList{QStringLiteral("表单修改")})
            << "order " << id.toStdString() << " in:\n" << reported;
    g_database.close();
}

// The same on one computer, step by step: the order form stays open while
// the order is dispatched; its save is refused and the dispatch stays.
TEST_F(TwoCopies, an_order_form_opened_before_a_dispatch_is_refused_its_save)
{
    RepairOrderForm saved = repair_order(0, 0);
    ASSERT_TRUE(save_repair_order(saved)) << prompts->texts().join('|').toStdString();
    // The order form open on it, as the window loads it.
    RepairOrderForm form = saved;
    ASSERT_EQ(load_stored_order(load_document_kind(kRepairKind), saved.order_id, form), OrderLoad::Loaded);
    form.line_fields = saved.line_fields;
    show_stored_fee_rows(form);
    ASSERT_TRUE(dispatch_repair_order(form.order_id, kStaff, QStringLiteral("王师傅"), kDispatchTime))
        << prompts->texts().join('|').toStdString();
    const QStringList dispatch = rows(QStringLiteral("select HHZT||'|'||PGRQ||'|'||WXYID||'|'||WXYXM from wxsj where ID=%1")
                                          .arg(form.order_id));
    EXPECT_EQ(dispatch, QStringList{QStringLiteral("在修|%1|%2 |王师傅 ").arg(kDispatchTime, kStaff)});
    form.set_field("BZ", QStringLiteral("表单修改"));
    EXPECT_FALSE(save_repair_order(form));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("此单已被其他电脑修改或删除，请重新打开！"));
    EXPECT_EQ(rows(QStringLiteral("select HHZT||'|'||PGRQ||'|'||WXYID||'|'||WXYXM from wxsj where ID=%1").arg(form.order_id)),
              dispatch);
    EXPECT_EQ(rows(QStringLiteral("select YGID from wxyg where DJID='%1'").arg(form.order_id)), QStringList{kStaff});
}

// An editor of every partner open while the other copy deletes every other
// one: each save either stores the edit or says the record is gone; none is
// reported saved that is missing. A dispatch to the repairman the other copy
// deleted is refused and names him.
TEST_F(TwoCopies, an_edit_saved_after_the_other_copy_deleted_the_record_is_never_reported_saved)
{
    for (int n = 0; n < kEditedPartners; ++n)
        exec("insert into khsj (BH, MC, YE) values (?, ?, 0)",
             {QStringLiteral("ED%1").arg(n), QStringLiteral("编辑%1").arg(n)});
    exec("insert into ygsj (ID, BH, MC, XS, QXZID) values (?, 'G1', '李师傅', '假', '真')", {kGoneRepairman});
    RepairOrderForm order = repair_order(0, 0);
    ASSERT_TRUE(save_repair_order(order)) << prompts->texts().join('|').toStdString();
    const QStringList partners = raced_partners();
    ASSERT_EQ(partners.size(), kEditedPartners);
    g_database.close();

    auto deleter = start({QStringLiteral("--delete-masters"), home_path()});
    ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
    // Edits racing the deletes, then once more after them: each either stores
    // the edit or says the record is gone.
    QStringList saved_after;
    Ended ed;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            ed = wait_for(*deleter);
        for (const QString& id : partners) {
            prompts->shown.clear();
            QString number = QStringLiteral("ED") + id;
            QString saved_id = id;
            if (store_numbered_record(QStringLiteral("khsj"),
                                      {{QStringLiteral("MC"), QStringLiteral("编辑%1").arg(id)},
                                       {QStringLiteral("LXR"), QStringLiteral("改%1").arg(pass)}},
                                      saved_id, number)) {
                if (pass == 1)
                    saved_after << id;
            } else {
                EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此记录已被其他电脑删除，不能保存！")});
            }
        }
    }
    ASSERT_TRUE(ed.finished) << ed.err;
    EXPECT_EQ(ed.code, 0) << ed.err;
    EXPECT_EQ(ed.out.count("DELETED"), kEditedPartners / 2) << ed.out.toStdString();

    // 0 edits reported saved after the deletes that are missing; the kept half all saved.
    int missing = 0;
    for (const QString& id : saved_after)
        if (rows(QStringLiteral("select LXR from khsj where ID=%1").arg(id)) != QStringList{QStringLiteral("改1")})
            ++missing;
    EXPECT_EQ(missing, 0) << saved_after.join(' ').toStdString();
    EXPECT_EQ(saved_after.size(), kEditedPartners / 2);

    prompts->shown.clear();
    EXPECT_FALSE(dispatch_repair_order(order.order_id, kGoneRepairman, QStringLiteral("李师傅"), kDispatchTime));
    EXPECT_EQ(prompts->texts(),
              QStringList{QStringLiteral("维修员（ID=%1）已被其他电脑删除，不能保存！").arg(kGoneRepairman)});
    EXPECT_EQ(rows(QStringLiteral("select HHZT from wxsj where ID=%1").arg(order.order_id)), QStringList{QStringLiteral("待修")});
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    self_path = QCoreApplication::applicationFilePath();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("--copy"))
        return run_copy(args[2].toInt(), args[3]);
    if (args.size() >= 4 && args[1] == QLatin1String("--money"))
        return run_copy_work<MoneyCopy>(args[2].toInt(), args[3]);
    if (args.size() >= 4 && args[1] == QLatin1String("--gone"))
        return run_copy_work<DeletingCopy>(args[2].toInt(), args[3]);
    if (args.size() >= 3 && args[1] == QLatin1String("--sell"))
        return sell_last_units(args[2]);
    if (args.size() >= 4 && args[1] == QLatin1String("--restore"))
        return restore_from(args[2], args[3]);
    if (args.size() >= 3 && args[1] == QLatin1String("--exit-backup"))
        return back_up_on_exit(args[2]);
    if (args.size() >= 3 && args[1] == QLatin1String("--hold"))
        return hold_database(args[2]);
    if (args.size() >= 3 && args[1] == QLatin1String("--dispatch"))
        return run_dispatcher(args[2]);
    if (args.size() >= 3 && args[1] == QLatin1String("--delete-masters"))
        return run_master_deleter(args[2]);
    if (args.size() >= 3 && args[1] == QLatin1String("--forms"))
        return run_order_forms(args[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
