#pragma once
// The record a document kind's klb row is turned into: 17 texts in fixed
// positions (name, directions, switches, business category, stock tables,
// settings text). An absent value is the empty text.

#include <QString>

#include <array>

struct DocumentKind {
    std::array<QString, 17> field;

    QString& operator[](int i) { return field.at(static_cast<size_t>(i)); }
    const QString& operator[](int i) const { return field.at(static_cast<size_t>(i)); }
    void clear() { field.fill(QString()); }
};

// The record of the klb row with that ID, read afresh. No row gives the empty
// record, with the box "传送数据出错!-单据类型" only when report_missing > 0; a
// failed query shows the database error box and gives the empty record.
DocumentKind load_document_kind(const QString& kind_id, int report_missing = 0);

// The record of a klb row already read: its MC, ID and SHWL.
DocumentKind document_kind_from_row(const QString& name, const QString& id, const QString& settings);
