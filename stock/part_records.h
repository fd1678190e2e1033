#pragma once
// Part records (pjsj) and their categories (pjlbsj) without any window: the
// category keys parts are filed under, the conditions of the catalogue's lists
// and searches, the checks of a typed part and its save.

#include <QHash>
#include <QString>

// The key of a part category: "00000000" and the category code, cut to the last
// 8 characters (37 gives "00000037", the root's -1 gives "000000-1").
QString part_category_key(const QString& code);

// The list of one category: its active parts; the root (code below 1) lists
// every part, stopped ones included (an empty condition).
QString category_parts_condition(const QString& code);
// Enter in the quick-search box: the text anywhere in number, name, code, model
// or size (GG); stopped parts are always left out.
QString quick_search_condition(const QString& text);
// The keyword search: the same columns and the remark, within the category when
// asked and the code is a category's (1 or more), stopped parts only when asked.
QString keyword_search_condition(const QString& text, const QString& category_code, bool in_category,
                                 bool include_stopped);

// One part as the edit form writes it; every value is the text typed or chosen.
struct PartRecord {
    QString number;       // BH
    QString code;         // PJCB
    QString brand_id;     // PPID, "-1" when none is chosen
    QString category_id;  // LBID (appliance category), "-1" when none is chosen
    QString name;         // MC
    QString model;        // XH
    QString spec;         // GG
    QString unit;         // JLDW
    QString models;       // SYJX
    QString grade;        // PJDJ
    QString warranty;     // BXQ
    QString purchase_price;  // JHJ
    QString repair_price;    // WXJ
    QString retail_price;    // XSJ
    QString maximum;         // ZDKC
    QString minimum;         // ZXKC
    QString remark;          // BZ
    QString categories;      // LBBM: a key and "#" per category
    QString part_class;      // PJFL
    bool stopped = false;    // XS
};

// The captions the amount checks name, by column (JHJ, WXJ, XSJ, ZDKC, ZXKC):
// the form's own label texts.
QHash<QString, QString> default_part_amount_labels();

// An amount box: empty, or a number within ±999 999 999.99.
bool amount_text_ok(const QString& text);

// Stores the part: checks the name, the categories and the amounts (each with
// its message), refuses a number another part holds (number_is_duplicate's
// question; on OK the record receives the automatic number), then in one
// transaction inserts the row and raises the pjsj counter, or updates the row of
// part_id. An empty part_id means a new part and receives its ID. Nothing is
// written unless everything is. Labels name the amount boxes in the messages.
bool save_part(PartRecord& part, QString& part_id,
               const QHash<QString, QString>& amount_labels = default_part_amount_labels());

