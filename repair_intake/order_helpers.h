#pragma once
// The typing helpers of the repair order form without their widgets: the
// customer look-up, the repair history conditions, the master-record lists of
// the appliance and phrase fields, and the details of an earlier order.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// A where-condition with its values bound in order.
struct SqlCondition {
    QString text;
    QVariantList values;
};

// One entry of a helper list: its text and the record's ID.
struct HelperEntry {
    QString text;
    QString id;
    QString name;  // the record's name, where the text shows more
};

// One typing helper of the order form: its field, helper list, source key,
// table and list condition, code box and the field Enter moves to.
struct HelperMember {
    const char16_t* field;
    const char16_t* list;
    const char16_t* key;
    const char16_t* table;
    const char16_t* phrase_class;  // LBBM of wxxm; null for a master table
    bool brand_filter;             // phrase lists may be limited to the brand and category
    const char16_t* code_box;      // null: no code box
    const char16_t* next;
};
extern const QList<HelperMember> kHelperMembers;

// The helper list of the customer name box: the name cut or padded to 10
// bytes, two blanks, the landline, "," and the mobile.
QString customer_helper_text(const QString& name, const QString& landline, const QString& mobile);
// At most 100 customers whose name contains the text; false when the query failed.
bool customer_helper_entries(const QString& typed, QList<HelperEntry>& entries);


// The history conditions on wxsj.
SqlCondition history_by_name(const QString& name);
SqlCondition history_by_phone(const QString& number);
// Orders of the serial (JH1, or JH2 when second) since the start date, other
// than the shown order's number.
SqlCondition history_by_serial(bool second, const QString& serial, const QString& shown_number, const QString& start_date);
// The first day of the serial history: the business date minus the days of
// the setting 机号天数; a setting that is not a number counts as 0 days.
QString serial_history_start(double business_date, const QString& days_setting);

// The list condition of a helper member for the typed text; the phrase lists
// are limited to the brand and category IDs the switches allow.
SqlCondition helper_condition(const HelperMember& member, const QString& typed, const QString& brand_id = QString(),
                              const QString& category_id = QString(), bool by_brand = false, bool by_category = false);
// At most 100 entries (MC, ID) of the table for the condition; false when the query failed.
bool helper_entries(const QString& table, const SqlCondition& condition, QList<HelperEntry>& entries);

// Brand and category of a model, each with its name and number; empty IDs
// where a record is missing.
struct ModelOrigin {
    QString brand_id, brand_name, brand_code;
    QString category_id, category_name, category_code;
};
bool model_origin(const QString& model_id, ModelOrigin& origin);

// The parameter items of a category: its DQCS split at "|".
QStringList category_parameter_items(const QString& category_id);

// The details of an earlier order as rich text: the wxsj layout fields in
// their order, five to a line, YGID as the staff member's name. False when the
// order could not be read (the heading only comes back).
bool order_details_text(const QString& order_id, QString& text);
