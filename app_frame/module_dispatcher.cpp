/*
 * Turns module codes into what they open. open_module sends codes starting with "913" through
 * document_families(). Any other code has its right checked and is then looked up in
 * module_table(), where the first matching entry is used. An entry may run a prepare function that
 * sets hand-over globals, and then runs its command or opens its registered window with its mode
 * and tag. Both tables are function-local statics, built on the first call and returned by
 * reference. install_module_dispatcher hands open_module to set_module_opener.
 */
#include "app_frame/module_dispatcher.h"

#include "app_frame/backup_commands.h"
#include "app_frame/document_kind.h"
#include "app_frame/operator_guard.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"
#include "storage/backup.h"

namespace {

constexpr const char16_t* kNew = u"新增";

// Used as the command of code 1111, so the restore can sit in the table's function-pointer slot.
void run_restore()
{
    restore_database_file();
}

} // namespace

const std::vector<ModuleEntry>& module_table()
{
    using M = WindowMode;
    // The unary + turns each captureless lambda into the plain function pointer that prepare
    // takes. A window can appear under several codes, and only what prepare sets tells them apart:
    // ApplianceCategoryWindow gets start page 1, 2 or 3. Entry 5201 has neither window nor
    // command, so it opens nothing.
    static const std::vector<ModuleEntry> table = {
        {"1101", nullptr, M::Modal, nullptr, nullptr, backup_database_command},
        {"1111", nullptr, M::Modal, nullptr, nullptr, run_restore},
        {"1131", u"RebuildWindow", M::Modal},
        {"1121", u"SettingsWindow", M::Modal},
        {"1141", u"ImportWizardWindow", M::Modal},
        {"2111", u"RepairManagementWindow", M::Modeless},
        {"2131", u"FollowUpListWindow", M::Modeless},
        {"2141", u"ComplaintWindow", M::Modal, kNew,
         +[] {
             // The two ComplaintWindow codes differ only in the kind set here. The ID is cleared
             // so that no earlier complaint is left in the global.
             g_complaint_kind = QStringLiteral("35");
             g_complaint_id.clear();
         }},
        {"2151", u"ComplaintWindow", M::Modal, kNew,
         +[] {
             g_complaint_kind = QStringLiteral("36");
             g_complaint_id.clear();
         }},
        {"3101", u"ClockInWindow", M::ModelessOwned},
        {"3111", u"AttendanceSheetWindow", M::Modeless},
        {"3141", u"StockListWindow", M::Modeless},
        {"3151", u"PartDetailStatsWindow", M::Modeless},
        {"4231", u"StaffLoanStockWindow", M::Modeless},
        {"2181", u"ComplaintListWindow", M::Modeless},
        {"2171", u"RepairAnalysisWindow", M::Modeless},
        {"4171", u"StatisticsReportWindow", M::ModelessOwned},
        {"4121", u"BusinessSummaryWindow", M::Modal},
        {"4101", u"PayrollWindow", M::Modal},
        {"4161", u"IncomeExpenseListWindow", M::Modeless},
        {"4151", u"PayrollQueryWindow", M::Modeless},
        {"4131", u"ReceivablePayableWindow", M::Modeless},
        {"5111", u"RightsWindow", M::Modal},
        {"5181", u"PartnerListWindow", M::Modeless},
        {"5171", u"PartsCatalogWindow", M::Modeless},
        {"5222", u"ApplianceCategoryWindow", M::Modal, nullptr, +[] { g_appliance_start_page = 1; }},
        {"5131", u"ApplianceCategoryWindow", M::Modal, nullptr, +[] { g_appliance_start_page = 2; }},
        {"5161", u"ApplianceCategoryWindow", M::Modal, nullptr, +[] { g_appliance_start_page = 3; }},
        {"5101", u"StaffListWindow", M::Modal},
        {"5151", u"ServiceItemWindow", M::Modal},
        {"5141", u"WarehouseWindow", M::Modal},
        {"5211", u"ChartOfAccountsWindow", M::Modal},
        {"5191", u"AccountListWindow", M::Modal},
        {"5201", nullptr},
        {"8991", u"DocumentQueryWindow", M::Modeless},
        {"5221", u"IncomeExpenseCategoryWindow", M::Modal},
        {"5121", u"DictionaryWindow", M::Modal},
        {"1151", u"CommissionSchemeWindow", M::Modal},
        {"4181", u"StocktakeWindow", M::ModelessOwned},
    };
    return table;
}

const std::vector<DocumentFamily>& document_families()
{
    // Each family holds pointers to its globals so that open_module can write the window's ID and
    // kind before opening it. Digits 6, 8, 9 and 0 have no entry.
    static const std::vector<DocumentFamily> families = {
        {u'1', u"RepairOrderWindow", &g_repair_order_id, &g_repair_order_kind},
        {u'2', u"StockDocumentWindow", &g_stock_doc_id, &g_stock_doc_kind},
        {u'3', u"IncomeExpenseWindow", &g_income_expense_doc_id, &g_income_expense_doc_kind},
        {u'4', u"ReceiptPaymentWindow", &g_receipt_payment_doc_id, &g_receipt_payment_doc_kind},
        {u'5', u"TransferWindow", &g_transfer_doc_id, &g_transfer_doc_kind},
        {u'7', u"BatchSettlementWindow", &g_batch_settlement_doc_id, &g_batch_settlement_doc_kind},
    };
    return families;
}

const DocumentFamily* document_family(const QString& business_category)
{
    // Guards the at(0) below.
    if (business_category.isEmpty())
        return nullptr;
    // Only the first character counts: a category of "21" matches '2' and picks
    // StockDocumentWindow.
    for (const DocumentFamily& f : document_families())
        if (business_category.at(0) == QChar(f.digit))
            return &f;
    return nullptr;
}

bool open_module(const QString& code)
{
    if (code.left(3) == QLatin1String("913")) {
        // Example: for code "91307", kind_id is "07" and the right checked is "91307", the whole
        // code again.
        const QString kind_id = code.mid(3);
        if (!check_right(QStringLiteral("913") + kind_id, false)) {
            show_message(QStringLiteral("无权操作此单据！"));
            return false;
        }
        const DocumentKind kind = load_document_kind(kind_id);
        // Field 16 of the kind record must carry the enable flag, or the kind is refused.
        if (!kind[16].contains(QStringLiteral("{启用单据:真}"))) {
            show_message(QStringLiteral("此单据已被关闭，不能打开！"));
            return false;
        }
        // A kind whose family has no window still returns true, though nothing opens.
        if (const DocumentFamily* family = document_family(kind[9])) {
            // Both globals are written before open_window, so the window reads a cleared ID and
            // the new kind.
            family->id_global->clear();
            *family->kind_global = kind_id;
            open_window(QString::fromUtf16(family->window), WindowMode::Modal, QString::fromUtf16(kNew));
        }
        return true;
    }

    // A refused right returns false before the table is searched.
    if (!check_right(code, true))
        return false;
    // A page it opens keeps the right: its writes need it as long as it is open.
    const PageOpeningRight opening(code);
    // The break stops at the first match. An unknown code matches nothing and still returns true.
    for (const ModuleEntry& entry : module_table()) {
        if (code != QLatin1String(entry.code))
            continue;
        // Runs first so that the window or command sees the globals it sets.
        if (entry.prepare)
            entry.prepare();
        // A command takes precedence over a window in the same entry.
        if (entry.command)
            entry.command();
        else if (entry.window)
            open_window(QString::fromUtf16(entry.window), entry.mode,
                        entry.tag ? QString::fromUtf16(entry.tag) : QString());
        break;
    }
    return true;
}

void install_module_dispatcher()
{
    // The bool result is dropped, because the opener takes a callable returning nothing.
    set_module_opener([](const QString& code) { open_module(code); });
}
