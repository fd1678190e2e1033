/*
 * Registers each finance window with the window registry in a single call. The windows can then be
 * opened by name, for example SubjectEditWindow and AccountLedgerWindow from the shared finance
 * helpers.
 */
#include "finance/finance_windows.h"

#include "finance/account_ledger_window.h"
#include "finance/account_list_window.h"
#include "finance/batch_settlement_window.h"
#include "finance/chart_of_accounts_window.h"
#include "finance/income_expense_category_window.h"
#include "finance/income_expense_list_window.h"
#include "finance/income_expense_window.h"
#include "finance/opening_balance_edit_window.h"
#include "finance/opening_balance_window.h"
#include "finance/receipt_payment_window.h"
#include "finance/receivable_payable_window.h"
#include "finance/subject_edit_window.h"
#include "finance/transfer_window.h"

// This must run before any of these windows is asked for by name, or open_window has nothing
// registered under that name.
void register_finance_windows()
{
    register_subject_edit_window();
    register_income_expense_category_window();
    register_account_list_window();
    register_chart_of_accounts_window();
    register_account_ledger_window();
    register_income_expense_list_window();
    register_receivable_payable_window();
    register_opening_balance_window();
    register_opening_balance_edit_window();
    register_receipt_payment_window();
    register_batch_settlement_window();
    register_income_expense_window();
    register_transfer_window();
}
