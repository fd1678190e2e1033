#pragma once
// Service items and repair phrases (wxxm) without windows: the six phrase
// classes, the list query of one class and the save of one item.

#include "admin/appliance_records.h"

#include <QList>
#include <QString>
#include <QStringList>

// One class of phrases: its navigation caption and its LBBM code.
struct PhraseClass {
    QString caption;
    QString code;
};
// 报修故障 1010, 故障现象 1030, 故障原因 1015, 维修措施 1020, 故障部位 1025,
// 超期原因 1035, in the order of the navigation grid.
const QList<PhraseClass>& phrase_classes();

// 代码, 项目名称 and 类别 of the phrase lists; the default order is " order by ID".
const QList<SortField>& phrase_sort_fields();
inline const QString kDefaultPhraseOrder = QStringLiteral(" order by ID");

// The search panel: the name text, and the brand and category item data
// (above 0 filters; 0 for the empty top item, -1 for no selection).
struct ServiceItemFilter {
    QString name;
    qint64 brand_id = -1;
    qint64 category_id = -1;
};

// The rows of one class as the list shows them: BH, MC, the category's name,
// BZ, ID. False after a failed query (the error box "wxxm" has been shown).
bool query_service_items(const QString& class_code, const ServiceItemFilter& filter, const QString& order_clause,
                         QList<QStringList>& rows);

// The editor's values.
struct ServiceItemRecord {
    QString mode = kModeNew;  // 新增 or 修改
    QString id;               // set to the new row's ID by an insert
    QString class_code;       // LBBM of a new item; an edit keeps the stored one
    QString code;             // BH, free text
    QString name;             // MC, required
    QString remark;           // BZ
    QString brand_id = kNoChoice;     // PPID
    QString category_id = kNoChoice;  // LBID
};

// "请添写名称！" for an empty name; otherwise inserts (with the class) or updates
// (without touching the class) in one transaction. True when written; a new
// item's ID is then in record.id.
bool save_service_item(ServiceItemRecord& record);
// Reads an item into the editor's values; false when missing or on a failed query.
bool load_service_item(const QString& id, ServiceItemRecord& record);
// Deletes the item in one transaction; nothing refers to items.
bool delete_service_item(const QString& id);
