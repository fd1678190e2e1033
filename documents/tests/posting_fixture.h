#pragma once
// A small shop for the posting tests: two warehouses, a partner, a staff member,
// three parts, and document kinds whose settings the tests control.

#include "app_frame/tests/support/test_support.h"
#include "documents/audit.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <ostream>

// Readable texts in test failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << "{\n  " << texts.join(QStringLiteral("\n  ")).toStdString() << "\n}";
}

// Kinds of the tests (IDs of their own, away from the shipped kinds).
enum TestKind {
    kPurchase = 901,     // 进 into pjkc, money out, category 2101, cost and money kept
    kSale = 902,         // 出 from pjkc, money in, category 2102, cost and money kept
    kStaffLoan = 903,    // 出 from pjkc into ygpjkc (linked), category 2304
    kNoQuantity = 904,   // lines do not count quantity
    kOldPartIn = 905,    // old parts into pjkc (JJSL)
    kSaleNoMoney = 906,  // a sale that does not post account amounts
    kReceipt = 907,      // category 4101, money in
    kRepair = 908,       // 出 from pjkc, money in, category 1100
};

struct KindSpec {
    QString direction = QStringLiteral("出");        // 保存表方向
    QString money_direction = QStringLiteral("进");  // 财务方向
    bool quantity = true;
    bool old_part = false;
    bool cost = true;
    bool money = true;
    bool forbid_empty = false;  // 禁止零仓库出仓
    QString category = QStringLiteral("2102");
    QString party = QStringLiteral("1");
    QString main_table = QStringLiteral("1");
    QString linked_table = QStringLiteral("0");
};

// The settings text of a kind as the kind editor writes it.
QString kind_settings_text(const QString& name, const KindSpec& spec);

class PostingTest : public KorvelTest {
protected:
    void SetUp() override;

    static const QString kWarehouse;   // "1"
    static const QString kWarehouse2;  // "2"
    static const QString kPartner;     // khsj "1"
    static const QString kStaff;       // ygsj "2"
    static const QString kAccount;     // kjkm "1", cash
    static const QString kDate;        // "2026-03-05"

    void add_kind(int id, const KindSpec& spec);
    QString add_part(const QString& purchase_price);
    // Opening stock of a part in a warehouse: the pjkc row and its qc row.
    void set_opening_stock(const QString& part, const QString& warehouse, const QString& quantity,
                           const QString& price);
    // A saved document header (SH "2").
    QString add_document(int kind, const QString& amount_due = QString(), const QString& settled = QString(),
                         const QString& partner = kPartner);
    // Writes one line as a document save does: the wxmx row with its signed
    // quantity and unit cost, then the stock of the kind's main and linked tables.
    bool save_line(const QString& document, int kind, const QString& part, const QString& quantity,
                   const QString& price, const QString& warehouse = kWarehouse, const QString& staff = kStaff);

    // The first column of the first row, as text ("<none>" without a row).
    static QString value(const QString& sql, const QVariantList& params = {});
    static double number(const QString& sql, const QVariantList& params = {});
    static int count(const QString& sql, const QVariantList& params = {});
    static void exec(const QString& sql, const QVariantList& params = {});
    // Every row of the tables a posting touches, for before/after comparisons.
    static QString dump();

    // Stock row figures: Qty, Price, Total of pjkc.
    static QString stock_text(const QString& part, const QString& warehouse = kWarehouse);
    static double partner_balance(const QString& partner = kPartner);
    // What a document window hands to the audit for the partner, the staff
    // member, the warehouse and the date of the shop.
    static AuditRequest audit_request(const QString& document, const QString& due, const QString& settled,
                                      const QString& discount, const QString& account = kAccount);
};

// Fails the test with the checker's list when the postings disagree.
#define EXPECT_INVARIANTS_HOLD() EXPECT_EQ(check_posting_invariants(), QStringList())
