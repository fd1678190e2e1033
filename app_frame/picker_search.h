#pragma once
// The searches of the record picker, free of widgets: the query of each list key
// and the rows it puts into the picker's grid. The search text and every filter
// value enter the SQL through sql_text(); search texts are LIKE-escaped, so a
// quote, "%" or "_" in them is sought as itself.

#include <QList>
#include <QString>
#include <QStringList>

// The placeholder of the picker's search box; a box holding exactly it searches
// for everything.
inline const QString kPickerPlaceholder = QStringLiteral("输入搜索内容...");
// Grid rows (the header row counted) at which the long lists stop reading.
inline constexpr int kPickerRowCap = 3000;

// The quantity mode of the part picker a repair order opens for a staff member
// (filter_1) and its warehouse (filter_2): the warehouse's stock under this
// title, and what the staff member holds of each part (all his holdings) in a
// column of its own; a part either of them has is listed.
inline const QString kPickerOrderStockMode = QStringLiteral("库存数量");
// The title of that holding column: the staff member's name and "持有".
QString picker_holding_title(const QString& staff_name);

// What one search reads from the picker and the hand-over globals.
struct PickerSearchInput {
    QString list_key;
    QString text;              // the search box's content (the placeholder means none)
    QString category;          // the category box's tag: a category code, or -1 / -6 for a root
    int class_index = 0;       // selected entry of the part class combo (0 or -1: no class filter)
    QString class_text;        // its text
    QString brand;             // data of the selected brand entry
    QString picker_class;      // g_picker_class
    QString filter_1;          // g_picker_filter_1
    QString filter_2;          // g_picker_filter_2
    QString quantity_mode;     // g_picker_quantity_mode
    QString store_id;          // g_store_id
    // The two switches of sysinfo that filter service phrases by brand (9997_01)
    // and by category (9997_02); read by run_picker_search.
    bool phrase_brand_filter = false;
    bool phrase_category_filter = false;
};

// The query of a list key.
struct PickerQuery {
    QString sql;        // empty for an unknown list key
    QString context;    // the error box's context
    QString message;    // the error box's message (empty: the box's default)
    bool capped = false;  // stops at kPickerRowCap grid rows
};

// An input for the list key with the hand-over globals filled in.
PickerSearchInput picker_input_from_globals(const QString& list_key);

// True when the text reads as a number above 1e-7.
bool is_positive_text(const QString& text);
// The search text of a search box content: up to a NUL character, if it holds one.
QString picker_search_text(const QString& content);
// " and LBBM like '%<code padded to 8 digits>%' escape '\'" for a positive category.
QString picker_category_condition(const QString& category);
PickerQuery picker_query(const PickerSearchInput& input);

struct PickerSearchResult {
    bool ok = true;
    QList<QStringList> rows;  // the grid's data rows; the last cell holds the ID
                              // (the holding before it in kPickerOrderStockMode)
    bool more = false;        // rows were left out at the cap
};

// Runs the list key's query and builds the rows. A failed query shows the
// database error box with the list's context and returns no rows.
PickerSearchResult run_picker_search(PickerSearchInput input);

// The count label for a grid of that many rows (the header row counted).
QString picker_count_text(int grid_rows, bool more);
