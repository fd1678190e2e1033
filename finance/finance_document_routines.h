#pragma once
// The money documents' rows of the document routine table: income and expense
// (3), receipts and payments (4), transfers (5) and batch settlements (7).

void register_finance_document_routines();
