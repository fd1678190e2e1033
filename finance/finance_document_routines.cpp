#include "finance/finance_document_routines.h"

#include "documents/document_routines.h"
#include "finance/batch_settlement_store.h"
#include "finance/income_expense_voucher.h"
#include "finance/receipt_payment.h"
#include "finance/transfer_voucher.h"

void register_finance_document_routines()
{
    // The vouchers' deletes are the common one: their cancel-audit through the
    // table, then their rows (the drafts it wrote go with them).
    register_document_routines(QLatin1Char('3'), {take_back_income_expense, {}});
    register_document_routines(QLatin1Char('4'), {take_back_receipt_payment, {}});
    register_document_routines(QLatin1Char('5'), {take_back_transfer, {}});
    register_document_routines(QLatin1Char('7'), {take_back_batch_settlement, delete_batch_settlement_rows});
}
