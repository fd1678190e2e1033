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
