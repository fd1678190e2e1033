#pragma once
// The appliance master data without windows: brands (dqpp), categories (dqlb)
// and models (dqxh). The stored sort clauses of the lists, the list queries,
// the parameter names of a category (DQCS), the code derived from a name, and
// the save and delete of one record.
//
// A missing choice of brand, category or partner is stored as '-1'.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// --- stored sort clauses (sys.ini [排序], one key per list)

// A column a list may be ordered by in the database: its field and header title.
struct SortField {
    QString field;
    QString caption;
};

// The order a list is filled in: the clause appended to its query (with its
// leading blank) and the header title that carries the mark ("名称▽"), empty when
// no column is marked.
struct ListOrder {
    QString clause;
    QString header_mark;
};

inline const QString kSortSection = QStringLiteral("排序");

// The stored clause with every blank removed is matched against "orderby" +
// field and "orderby" + field + "desc" of the fields; the match gives the fixed
// clause and the header mark. Anything else (an empty, foreign or tampered text)
// gives the default clause and no mark: the stored text never reaches SQL.
ListOrder list_order_from_stored(const QString& stored, const QList<SortField>& fields,
                                 const QString& default_clause);
// The text a header click stores: "order by " + field, descending with " desc "
// after it; empty without a field.
QString stored_sort_clause(const QString& field, bool descending);
// The field of a header title whose last character (the mark) is cut off; empty
// when the column is not one of the fields.
QString sort_field_of_header(const QString& header_text, const QList<SortField>& fields);

// The order of a list from sys.ini (a missing key reads as empty).
ListOrder read_list_order(const QString& key, const QList<SortField>& fields, const QString& default_clause);
void write_list_order(const QString& key, const QString& clause);

// 编号, 名称, 首拼代码 and 售后 of the appliance lists.
const QList<SortField>& appliance_sort_fields();
// " order by SH DESC " for brands (after-sales brands first), " order by ID" otherwise.
QString default_appliance_order(const QString& table);

// --- the lists

// Columns, widths and the caption of the filter label of one appliance list.
struct ListLayout {
    QStringList titles;
    QList<int> widths;
    QString filter_label;
};
// dqpp, dqlb or dqxh; an unknown key gives an empty layout.
ListLayout appliance_list_layout(const QString& table);

// The MC of a brand or category by its ID; empty for '-1' or a missing row.
class NameLookup {
public:
    explicit NameLookup(const QString& table);
    QString name(const QString& id) const { return names_.value(id); }

private:
    QHash<QString, QString> names_;
};

// The rows of an appliance list in the columns of its layout: No (1, 2, ...),
// BH, MC, SPYM, BZ, then for brands 售后 ("√" when SH is "1"), for models the
// brand's and the category's names, and the ID last. Names containing the
// filter text (taken literally); in the order given. False after a failed query
// (the error box has been shown, with the table as context).
bool query_appliance_list(const QString& table, const QString& filter, const QString& order_clause,
                          QList<QStringList>& rows);

// --- the record editor's values

// The parameter names of a category: the texts that are not blank, in order,
// joined by "|"; the texts themselves are kept as typed.
QString join_category_parameters(const QStringList& texts);
QStringList split_category_parameters(const QString& stored);

// The code a record is saved with: the typed code, or when it is blank the
// pinyin initials of the name.
QString code_or_initials(const QString& code, const QString& name);

inline const QString kModeNew = QStringLiteral("新增");
inline const QString kModeEdit = QStringLiteral("修改");
inline const QString kNoChoice = QStringLiteral("-1");

// A stored brand, category or partner ID; an empty one counts as no choice.
QString id_or_no_choice(const QString& stored);

// The values of the editor's page for one table.
struct ApplianceRecord {
    QString table;            // dqpp, dqlb or dqxh
    QString mode = kModeNew;  // 新增 or 修改
    QString id;               // the record edited; set to the new row's ID by an insert
    QString code;             // BH; a derived code is written back here
    QString name;             // MC
    QString initials;         // SPYM (brands and categories)
    QString remark;           // BZ
    bool after_sales = false;              // brands: SH '1' / '0'
    QString partner_id = kNoChoice;        // brands: DWID
    QString brand_id = kNoChoice;          // categories and models: PPID
    QString category_id = kNoChoice;       // models: LBID
    QStringList parameters;                // categories: the parameter grid's texts
};

// Tells whether another model holds the code; may put a generated number into
// the code and has then shown its question. True ends the save.
using ModelCodeCheck = std::function<bool(QString& code)>;

// Validates and writes the record in one transaction: the messages "品牌名称不能为空！",
// "网点编号不能重复！", "名称不能为空！", "类别编号不能重复！", "请输入型号！" and
// the question "此型号已存在，是否继续添加" end or continue it as the lists of
// checks say. A blank brand or category code becomes the name's initials first
// (kept in the record when a later check fails). True when the row was written;
// for a new record its ID is then in record.id.
bool save_appliance_record(ApplianceRecord& record, const ModelCodeCheck& model_code_taken);

// Reads the record of the table into the editor's values; false when it is not
// there or the query failed (no message: the caller reports).
bool load_appliance_record(const QString& table, const QString& id, ApplianceRecord& record);

// True when a document whose kind has the manufacturer as its party (往来单位 2)
// names the brand: wxsj DWID or JSDWID, or the ledger or settlement rows of such
// a kind. A failed query counts as named.
bool brand_named_by_documents(const QString& brand_id);

// Deletes the row of the table in one transaction; false when nothing was deleted.
bool delete_record_by_id(const QString& table, const QString& id);

// Deletes one row of dqpp, dqlb or dqxh in one transaction. A brand named by
// manufacturer documents is refused with "此记录还有相关数据，不能删除或设置期初！".
// Other references are not checked (documents keep the names). False when
// nothing was deleted.
bool delete_appliance_record(const QString& table, const QString& id);
