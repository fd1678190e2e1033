/*
 * Gathers the four statistics windows' registrations into one call, run in this order: document
 * query, statistics report, business summary, repair analysis.
 */
#include "statistics/statistics_windows.h"

#include "statistics/business_summary_window.h"
#include "statistics/document_query_window.h"
#include "statistics/repair_analysis_window.h"
#include "statistics/statistics_report_window.h"

void register_statistics_windows()
{
    register_document_query_window();
    register_statistics_report_window();
    register_business_summary_window();
    register_repair_analysis_window();
}
