/*
 * Registers the document routines of every subsystem that owns documents: repair intake, finance
 * and staff. It then finishes the registration.
 */
#include "statistics/all_document_routines.h"

#include "documents/document_routines.h"
#include "finance/finance_document_routines.h"
#include "repair_intake/repair_order_audit.h"
#include "staff/salary_document.h"

void register_all_document_routines()
{
    register_repair_intake_document_routines();
    register_finance_document_routines();
    register_staff_document_routines();
    finish_document_routine_registration();
}
