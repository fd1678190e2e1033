#pragma once
// The settings text of a document kind (klb.SHWL): fifteen items in a fixed
// order, each "{" key ":" value "}", booleans always written "真" or "假".
// Readers find an item by a plain search for "{key:value" (with or without the
// closing brace); the kind record (load_document_kind) covers the common tests.

#include <QList>
#include <QString>

// The items in their stored order.
enum class KindSettingItem {
    Name,                       // 单据名称: the kind name (same as klb.MC)
    StockDirection,             // 保存表方向: 进 / 出 in the main stock table
    MoneyDirection,             // 财务方向: derived, see money_direction()
    CountsQuantity,             // 核算数量
    OldPart,                    // 旧件
    CountsCost,                 // 核算成本
    PostsAccountAmounts,        // 核算账户金额
    NoIssueFromEmptyWarehouse,  // 禁止零仓库出仓
    BusinessCategory,           // 往来业务类别: four-digit code
    Counterparty,               // 往来单位: CounterpartyKind code
    StockTable,                 // 保存表: StockTableCode
    LinkedTable,                // 联动表: StockTableCode, moved the opposite way
    Enabled,                    // 启用单据
    AuditOnSave,                // 保存自动审核
    NumberLocked,               // 单号不能修改
};
inline constexpr int kKindSettingCount = 15;

QString kind_setting_key(KindSettingItem item);
// One item as stored: "{" key ":" value "}".
QString kind_setting_item(KindSettingItem item, const QString& value);

// 往来单位 codes; the second digit of a business category uses the same numbers
// for the table of the kind's party field.
enum class CounterpartyKind { Partner = 1, Manufacturer = 2, Staff = 3, Other = 4, Warehouse = 5 };
// 保存表 / 联动表 codes: the position in the editor's list.
enum class StockTableCode { None = 0, Stock = 1, StaffStock = 2, ManufacturerLoan = 3, PartnerLoan = 4 };

// An entry of one of the kind editor's lists.
struct KindListEntry {
    int code;
    QString text;
};

// The fifteen business categories the kind editor offers, in its list order.
// First digit: 1 repair order, 2 stock document, 3 income/expense voucher,
// 4 receipt/payment, 5 account transfer, 7 factory batch settlement, 6 and 9 no
// window (salary sheets carry 6401, which the editor does not offer).
const QList<KindListEntry>& business_categories();
// 往来单位 list: 往来单位, 厂家, 员工, 其他, 仓库 (codes 1 to 5).
const QList<KindListEntry>& counterparty_kinds();
// 保存表 / 联动表 list: 无, 帐面库存, 员工借还库存, 厂家借还库存, 往来单位借还库存 (0 to 4).
const QList<KindListEntry>& stock_table_codes();

// The table behind a counterparty code (or a category's second digit): khsj,
// dqpp, ygsj, kfsj; empty for 4 and anything else.
QString counterparty_table(int code);
// The stock table a StockTableCode names: pjkc, ygpjkc; empty for 0, 3, 4.
QString stock_table_name(int code);

// 财务方向: for categories of the families 3, 4 and 7 the chosen direction,
// for all others the opposite of the stock direction.
QString money_direction(const QString& business_category, const QString& stock_direction);

// The values a kind editor writes; a list without selection gives -1.
struct KindSettings {
    QString name;
    QString stock_direction = QStringLiteral("进");
    bool counts_quantity = false;
    bool old_part = false;
    bool counts_cost = false;
    bool posts_account_amounts = false;
    bool no_issue_from_empty_warehouse = false;
    int business_category = -1;
    int counterparty = -1;
    int stock_table = -1;
    int linked_table = -1;
    bool enabled = false;
    bool audit_on_save = false;
    bool number_locked = false;

    // All fifteen items in their order, 财务方向 derived.
    QString text() const;
};

// The lowest klb ID from 1 to kHighestDocumentKindId (rights.h) that no row uses,
// for a new kind; 0 when every one is taken. False when the table cannot be read.
bool lowest_free_kind_id(int& id);
