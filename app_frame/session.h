#pragma once
// Session and hand-over state shared by every window. Everything starts empty
// (texts empty, numbers 0, lists without elements) and lives for the whole process.

#include "app_frame/document_kind.h"
#include "storage/database.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

inline constexpr int kSettingCount = 26;
using Settings = std::array<QString, kSettingCount>;

// The shop settings in the order they are stored, each followed by "┞".
extern const Settings kDefaultSettings;
inline constexpr const char16_t* kSettingSeparator = u"┞";

// --- session
extern QString g_config_path;
extern Settings g_default_settings;
extern Settings g_settings;
extern int g_login_failures;
extern QString g_operator_name;
extern QString g_operator_id;
extern QString g_operator_rights;
extern QString g_full_rights_text;
extern double g_business_date;
extern int g_page_size;
extern int g_money_decimals;
extern QList<QPointer<QWidget>> g_open_pages;
extern int g_relogin_marker;
extern int g_instance_count;
extern int g_exit_choice;
extern int g_settings_start_tab;
extern QString g_date_range_from;
extern QString g_date_range_to;

// --- document windows: document ID, kind ID, kind record
extern QString g_repair_order_id, g_repair_order_kind;
// The repair order form's hand-over: an opener names the order (ID; "" for a
// new one) and the kind (ID or name) the form opens with; the form names back
// the order it shows, for the opener to read once it closed.
QString& repair_order_hand_over_id();
QString& repair_order_hand_over_kind();
extern QString g_stock_doc_id, g_stock_doc_kind;
extern DocumentKind g_stock_doc_kind_info;
extern QString g_income_expense_doc_id, g_income_expense_doc_kind;
extern DocumentKind g_income_expense_kind_info;
extern QString g_receipt_payment_doc_id, g_receipt_payment_doc_kind;
extern DocumentKind g_receipt_payment_kind_info;
extern QString g_transfer_doc_id, g_transfer_doc_kind;
extern DocumentKind g_transfer_kind_info;
extern QString g_batch_settlement_doc_id, g_batch_settlement_doc_kind;
extern DocumentKind g_batch_settlement_kind_info;
extern QString g_complaint_id, g_complaint_kind;
extern DocumentKind g_complaint_kind_info;

// --- record picker
extern QString g_picker_result, g_picker_class, g_picker_filter_1, g_picker_filter_2, g_picker_quantity_mode;
extern int g_picker_fill_grid, g_picker_tree_item, g_picker_sort_direction;

// --- column layout, move-to dialog, grid set-up scratch
extern QString g_column_layout_key, g_column_layout_kind_id, g_column_layout_template;
// The view token "," + view + "," the column layout dialog filled its grid with.
extern QString g_column_layout_token;
extern QStringList g_move_ids;  // the category code to move, or the IDs of the records to move
extern QString g_move_mode;     // "树" moves a category; anything else files records
extern QString g_move_tree_table;
extern QStringList g_grid_column_widths, g_grid_column_titles;

// --- edit and detail windows of the other subsystems
extern QString g_part_edit_id, g_partner_edit_id, g_staff_edit_id, g_subject_edit_id, g_subject_brand;
extern QString g_appliance_edit_id, g_appliance_edit_table;
extern int g_appliance_start_page;
extern QString g_document_kind_edit_id, g_print_template_id, g_followup_order_id;
extern QString g_contact_card_id, g_contact_card_order_id, g_assistant_search, g_log_order_id;
extern QString g_contact_card_list_order_id, g_complaint_order_id;
extern QString g_caller_customer_id, g_rework_note, g_shortage_source_order_id;
extern int g_rework_pending;
extern QString g_multi_select_filter, g_multi_select_result, g_ledger_condition;

// --- scratch values and the store filter (never assigned)
extern QString g_scratch_text, g_scratch_field;
extern int g_scratch_int;
extern double g_scratch_sum, g_scratch_quantity;
extern QString g_store_id;

// The seven document-kind records of the windows, for code that walks them.
std::array<DocumentKind*, 6> window_kind_records();

// Creates the connection object (closed) and empties every global.
void init_globals();
// Closes the connection and frees every global; runs once, at process end.
void release_globals();

// Splits the stored settings text (each value followed by "┞"); fewer than 26
// parts gives the defaults. Values are kept as stored.
Settings parse_settings_text(const QString& stored);
// The stored form of the settings, each value followed by "┞".
QString settings_text(const Settings& settings);
