/*
 * Defines the session and hand-over globals declared in session.h, the shop settings' defaults,
 * and the conversion of the settings to and from their stored text. init_globals closes the
 * database connection, stops the operator guard, empties every global and re-arms release_globals.
 * release_globals closes the connection and empties the globals once; later calls do nothing until
 * init_globals runs again. Settings are stored as their 26 values in order, each followed by "┞",
 * and parse_settings_text and settings_text convert between that text and the array.
 */
#include "app_frame/session.h"

#include "app_frame/operator_guard.h"

// The 26 values in stored order; parse_settings_text returns this whole array when the stored text
// holds fewer than 26 values.
const Settings kDefaultSettings = {
    QStringLiteral("Ombrin科技"),
    QStringLiteral("上海"),
    QStringLiteral("周经理"),
    QStringLiteral("021-55550123"),
    QString(),
    QStringLiteral("服务业"),
    QStringLiteral("自定义"),
    QStringLiteral("10"),
    QStringLiteral("安装维修质量如何？使用情况如何？"),
    QStringLiteral("有无乱收费现象？服务质量如何？"),
    QStringLiteral("是否留下联系方法？"),
    QStringLiteral("服务条款"),
    QStringLiteral("真"),
    QStringLiteral("假"),
    QStringLiteral("2"),
    QStringLiteral("13"),
    QString(),
    QStringLiteral("假"),
    QString(),
    QString(),
    QString(),
    QString(),
    QStringLiteral("500"),
    QString(),
    QStringLiteral("假"),
    QString(),
};

QString g_config_path;
Settings g_default_settings;
Settings g_settings;
int g_login_failures = 0;
QString g_operator_name;
QString g_operator_id;
QString g_operator_rights;
QString g_full_rights_text;
double g_business_date = 0;
int g_page_size = 0;
int g_money_decimals = 0;
QList<QPointer<QWidget>> g_open_pages;
int g_relogin_marker = 0;
int g_instance_count = 0;
int g_exit_choice = 0;
int g_settings_start_tab = 0;
QString g_date_range_from;
QString g_date_range_to;

QString g_repair_order_id, g_repair_order_kind;

// This accessor and repair_order_hand_over_kind return references to the globals g_repair_order_id
// and g_repair_order_kind themselves, so a write through either name is seen through the other.
QString& repair_order_hand_over_id()
{
    return g_repair_order_id;
}

QString& repair_order_hand_over_kind()
{
    return g_repair_order_kind;
}

QString g_stock_doc_id, g_stock_doc_kind;
DocumentKind g_stock_doc_kind_info;
QString g_income_expense_doc_id, g_income_expense_doc_kind;
DocumentKind g_income_expense_kind_info;
QString g_receipt_payment_doc_id, g_receipt_payment_doc_kind;
DocumentKind g_receipt_payment_kind_info;
QString g_transfer_doc_id, g_transfer_doc_kind;
DocumentKind g_transfer_kind_info;
QString g_batch_settlement_doc_id, g_batch_settlement_doc_kind;
DocumentKind g_batch_settlement_kind_info;
QString g_complaint_id, g_complaint_kind;
DocumentKind g_complaint_kind_info;

QString g_picker_result, g_picker_class, g_picker_filter_1, g_picker_filter_2, g_picker_quantity_mode;
int g_picker_fill_grid = 0, g_picker_tree_item = 0, g_picker_sort_direction = 0;

QString g_column_layout_key, g_column_layout_kind_id, g_column_layout_template;
QString g_column_layout_token;
QStringList g_move_ids;
QString g_move_mode, g_move_tree_table;
QStringList g_grid_column_widths, g_grid_column_titles;

QString g_part_edit_id, g_partner_edit_id, g_staff_edit_id, g_subject_edit_id, g_subject_brand;
QString g_appliance_edit_id, g_appliance_edit_table;
int g_appliance_start_page = 0;
QString g_document_kind_edit_id, g_print_template_id, g_followup_order_id;
QString g_contact_card_id, g_contact_card_order_id, g_assistant_search, g_log_order_id;
QString g_contact_card_list_order_id, g_complaint_order_id;
QString g_caller_customer_id, g_rework_note, g_shortage_source_order_id;
int g_rework_pending = 0;
QString g_multi_select_filter, g_multi_select_result, g_ledger_condition;

QString g_scratch_text, g_scratch_field;
int g_scratch_int = 0;
double g_scratch_sum = 0, g_scratch_quantity = 0;
QString g_store_id;

namespace {
// Counts release_globals runs since the last init_globals; only while it is 0 does release_globals
// do its work.
int g_release_count = 0;
}

// The six kind records in a fixed order; clear_globals empties each of them through these
// pointers.
std::array<DocumentKind*, 6> window_kind_records()
{
    return {&g_stock_doc_kind_info, &g_income_expense_kind_info,
            &g_receipt_payment_kind_info, &g_transfer_kind_info, &g_batch_settlement_kind_info,
            &g_complaint_kind_info};
}

namespace {

// Every listed text becomes empty, every listed int and double becomes 0, and the lists, settings
// arrays and kind records are emptied. The constant kDefaultSettings is not touched.
void clear_globals()
{
    for (QString* t : {&g_config_path, &g_operator_name, &g_operator_id, &g_operator_rights, &g_full_rights_text,
                       &g_date_range_from, &g_date_range_to, &g_repair_order_id, &g_repair_order_kind,
                       &g_stock_doc_id, &g_stock_doc_kind, &g_income_expense_doc_id, &g_income_expense_doc_kind,
                       &g_receipt_payment_doc_id, &g_receipt_payment_doc_kind, &g_transfer_doc_id,
                       &g_transfer_doc_kind, &g_batch_settlement_doc_id, &g_batch_settlement_doc_kind,
                       &g_complaint_id, &g_complaint_kind, &g_picker_result, &g_picker_class, &g_picker_filter_1,
                       &g_picker_filter_2, &g_picker_quantity_mode, &g_column_layout_key, &g_column_layout_kind_id,
                       &g_column_layout_template, &g_column_layout_token, &g_move_mode, &g_move_tree_table,
                       &g_part_edit_id,
                       &g_partner_edit_id, &g_staff_edit_id, &g_subject_edit_id, &g_subject_brand,
                       &g_appliance_edit_id, &g_appliance_edit_table, &g_document_kind_edit_id,
                       &g_print_template_id, &g_followup_order_id, &g_contact_card_id, &g_contact_card_order_id,
                       &g_assistant_search, &g_log_order_id, &g_caller_customer_id, &g_rework_note,
                       &g_shortage_source_order_id, &g_multi_select_filter, &g_multi_select_result,
                       &g_ledger_condition, &g_contact_card_list_order_id, &g_complaint_order_id, &g_scratch_text, &g_scratch_field, &g_store_id})
        t->clear();
    for (int* n : {&g_login_failures, &g_page_size, &g_money_decimals, &g_relogin_marker, &g_instance_count,
                   &g_exit_choice, &g_settings_start_tab, &g_picker_fill_grid, &g_picker_tree_item,
                   &g_picker_sort_direction, &g_appliance_start_page, &g_rework_pending, &g_scratch_int})
        *n = 0;
    g_business_date = 0;
    g_scratch_sum = 0;
    g_scratch_quantity = 0;
    // Both arrays get 26 empty strings rather than the defaults; the default values come back only
    // through parse_settings_text.
    g_default_settings.fill(QString());
    g_settings.fill(QString());
    g_open_pages.clear();
    g_grid_column_widths.clear();
    g_move_ids.clear();
    g_grid_column_titles.clear();
    for (DocumentKind* k : window_kind_records())
        k->clear();
}

} // namespace

void init_globals()
{
    // The connection is closed and the guard stopped before any global is emptied.
    g_database.close();
    stop_operator_guard();
    clear_globals();
    // Re-arms release_globals, so the next call to it does its work again.
    g_release_count = 0;
}

void release_globals()
{
    // A second call with no init_globals in between returns here without closing or clearing
    // anything.
    if (g_release_count > 0)
        return;
    ++g_release_count;
    g_database.close();
    clear_globals();
}

Settings parse_settings_text(const QString& stored)
{
    // Worked example: "a┞b┞" splits into "a", "b" and "", and the empty last piece is dropped,
    // leaving 2 values. An empty last value survives: "x┞┞" gives "x", "", "", and only the final
    // "" goes.
    QStringList parts = stored.split(QString::fromUtf16(kSettingSeparator));
    // Every value is followed by the separator: the piece after the last one is
    // not a value.
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    // Empty text splits into one empty piece, which is dropped, leaving 0 values, so the defaults
    // are returned. Pieces beyond the 26th are ignored.
    if (parts.size() < kSettingCount)
        return kDefaultSettings;
    Settings s;
    for (int i = 0; i < kSettingCount; ++i)
        s[static_cast<size_t>(i)] = parts[i];
    return s;
}

// The last value also gets a separator. For example, 26 empty values give 26 separators, which
// parse_settings_text reads back as 26 empty values.
QString settings_text(const Settings& settings)
{
    QString out;
    for (const QString& v : settings)
        out += v + QString::fromUtf16(kSettingSeparator);
    return out;
}
