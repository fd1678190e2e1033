/*
 * Builds the condition strings the parts catalogue lists and searches with, and checks and writes
 * one PartRecord. A part belongs to a category when its LBBM text contains that category's
 * eight-character key. Stopped parts are kept out by appending a test on XS. save_part checks, in
 * order, the name, the categories, the five amounts and the number. The first failure ends the
 * save with its message; otherwise the fields go to store_numbered_record together.
 */
#include "stock/part_records.h"

#include "app_frame/money.h"
#include "app_frame/prompt.h"
#include "stock/master_records.h"
#include "storage/database.h"

#include <cmath>

namespace {

const QString kParts = QStringLiteral("pjsj");
// Starts with " and " so it can be appended to any non-empty condition.
const QString kStopped = QStringLiteral(" and XS <> '真'");

QString category_like(const QString& code)
{
    return QStringLiteral("LBBM like ") + like_contains(part_category_key(code));
}

// Stored categories have codes of 1 or more; the root's -1 or non-numeric text fails.
bool is_category_code(const QString& code)
{
    return text_to_number(code) >= 1;
}

const QStringList kSearchColumns{QStringLiteral("BH"), QStringLiteral("MC"), QStringLiteral("PJCB"),
                                 QStringLiteral("XH"), QStringLiteral("GG")};

} // namespace

QString part_category_key(const QString& code)
{
    // The left-padding keeps keys equal in length, so "5" becomes "00000005". A code longer than
    // eight characters keeps only its last eight: "123456789" gives "23456789".
    return (QStringLiteral("00000000") + code).right(8);
}

QString category_parts_condition(const QString& code)
{
    // For the root, the empty condition means no filter at all, so stopped parts are listed as
    // well.
    if (!is_category_code(code))
        return {};
    return category_like(code) + kStopped;
}

QString quick_search_condition(const QString& text)
{
    return any_column_contains(kSearchColumns, text) + kStopped;
}

QString keyword_search_condition(const QString& text, const QString& category_code, bool in_category,
                                 bool include_stopped)
{
    // The category restriction applies only when asked for and the code is a real category;
    // otherwise the search covers every category.
    QString condition = in_category && is_category_code(category_code)
                            ? category_like(category_code) + QStringLiteral(" and ")
                            : QString();
    condition += any_column_contains(kSearchColumns + QStringList{QStringLiteral("BZ")}, text);
    if (!include_stopped)
        condition += kStopped;
    return condition;
}

QHash<QString, QString> default_part_amount_labels()
{
    return {{QStringLiteral("JHJ"), QStringLiteral("采 购 价")},
            {QStringLiteral("WXJ"), QStringLiteral("维 修 价")},
            {QStringLiteral("XSJ"), QStringLiteral("零 售 价")},
            {QStringLiteral("ZDKC"), QStringLiteral("最大存量")},
            {QStringLiteral("ZXKC"), QStringLiteral("最小存量")}};
}

bool amount_text_ok(const QString& text)
{
    return parse_number_input(text).has_value();
}

bool save_part(PartRecord& part, QString& part_id, const QHash<QString, QString>& amount_labels)
{
    // The checks run in this order, and the first failure returns false before anything is
    // written.
    if (part.name.isEmpty()) {
        show_message(QStringLiteral("请输入配件名称!"));
        return false;
    }
    if (part.categories.isEmpty()) {
        show_message(QStringLiteral("请选择配件类别!"));
        return false;
    }
    const std::pair<const char*, const QString*> amounts[] = {{"JHJ", &part.purchase_price},
                                                              {"WXJ", &part.repair_price},
                                                              {"XSJ", &part.retail_price},
                                                              {"ZDKC", &part.maximum},
                                                              {"ZXKC", &part.minimum}};
    for (const auto& [column, text] : amounts) {
        // An amount that read_number_input refuses stops the save; the column's caption from
        // amount_labels names the box.
        if (!read_number_input(*text, amount_labels.value(QLatin1String(column))))
            return false;
    }
    // This check may replace part.number with an automatic number, which the caller then shows.
    if (master_number_refused(kParts, part.number, part_id))
        return false;

    const FieldValues values{
        {QStringLiteral("BH"), part.number},
        {QStringLiteral("PJCB"), part.code},
        {QStringLiteral("PPID"), part.brand_id},
        {QStringLiteral("LBID"), part.category_id},
        {QStringLiteral("MC"), part.name},
        {QStringLiteral("XH"), part.model},
        {QStringLiteral("GG"), part.spec},
        {QStringLiteral("JLDW"), part.unit},
        {QStringLiteral("SYJX"), part.models},
        {QStringLiteral("PJDJ"), part.grade},
        {QStringLiteral("BXQ"), part.warranty},
        {QStringLiteral("JHJ"), part.purchase_price.trimmed()},
        {QStringLiteral("WXJ"), part.repair_price.trimmed()},
        {QStringLiteral("XSJ"), part.retail_price.trimmed()},
        {QStringLiteral("ZDKC"), part.maximum.trimmed()},
        {QStringLiteral("ZXKC"), part.minimum.trimmed()},
        {QStringLiteral("BZ"), part.remark},
        {QStringLiteral("LBBM"), part.categories},
        {QStringLiteral("PJFL"), part.part_class},
        {QStringLiteral("XS"), part.stopped ? QStringLiteral("真") : QStringLiteral("假")},
    };
    // An empty part_id inserts a new row and receives its ID; otherwise the row with that ID is
    // updated.
    return store_numbered_record(kParts, values, part_id, part.number);
}
