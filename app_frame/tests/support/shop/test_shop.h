#pragma once
// The small shop the program-wide tests work in (the crash test and its worker,
// the two-copy test and its copies): what goes into a fresh database before the
// first copy starts, the session every copy runs, and the forms they save.
// It needs every subsystem, so it is a library of its own beside the test
// support (korvel_test_shop), linked by the whole program's tests only.

#include "app_frame/prompt.h"
#include "finance/batch_settlement_store.h"
#include "repair_intake/repair_order_form.h"
#include "staff/salary_document.h"
#include "stock/stock_document.h"

#include <QString>
#include <QStringList>

namespace test_shop {

inline const QString kRepairKind = QStringLiteral("1");
inline const QString kPurchaseKind = QStringLiteral("2");
inline const QString kSaleKind = QStringLiteral("3");
inline const QString kSettlementKind = QStringLiteral("8");
inline const QString kWarehouse = QStringLiteral("1");
inline const QString kCustomer = QStringLiteral("1");      // 王小明: buys, sells and brings repair orders
inline const QString kManufacturer = QStringLiteral("2");  // settles the warranty orders in batches
inline const QString kStaff = QStringLiteral("2");         // repairman and handler
inline const QString kCash = QStringLiteral("283");        // the shipped cash account
inline const QString kParts[3] = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};

// How much of the shop there is.
struct Size {
    int stock_per_part = 1000000;  // at a cost of 30 in the warehouse
    int warranty_orders = 400;     // "BN0001" ...: finished, unaudited, inspection fee 100
};

// The positive whole number in the environment variable, else the fallback
// (how the crash tests take their number of kills and their seed).
int environment_number(const char* name, int fallback);

// Writes the shop into the open g_database in one transaction; false with its
// error. Settlements total the warranty orders' inspection fees.
bool prepare(const Size& size = {});
// The operator (full rights), business date and settings of a copy.
void start_session();

// Every question is answered Yes; every text shown is kept and, with echo, goes
// to stderr.
class YesPrompts : public PromptBackend {
public:
    explicit YesPrompts(bool echo = false) : echo_(echo) {}
    PromptAnswer ask(const PromptRequest& request, QWidget*) override;
    QStringList texts;

private:
    bool echo_;
};

// A copy of the program started on the program folder: the globals, sys.ini,
// the prompts and the database, then start_session. False when the database
// cannot be opened.
bool open_copy(const QString& home, const std::shared_ptr<PromptBackend>& prompts);

// A new repair order as the window holds it when it opens: its drawn number,
// the customer's name, out of warranty, one used part row of the quantity at
// 50 from the warehouse. Callers add state, fees and staff.
RepairOrderForm repair_order(const QString& customer_name, const QString& part, const QString& quantity);

// A goods document of the kind with the customer, one line of the part, under
// the next number of its kind.
StockDocument goods_document(const QString& kind, const QString& part, const QString& quantity,
                             const QString& price);
// A batch settlement of the orders with the manufacturer: 200 due, 150 paid in
// cash.
BatchSettlement settlement(const QString& number, const QStringList& orders);
// The payroll of a month of 2025 ("06") for the staff member: base pay 3000
// and the commission, paid from the cash account.
SalarySheet salary_sheet(const QString& month, int commission);

} // namespace test_shop
