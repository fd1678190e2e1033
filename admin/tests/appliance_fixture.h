#pragma once
// What the appliance and service-item tests share: rows of dqpp, dqlb, dqxh,
// wxxm and khsj put in directly, and a grid's texts read back.

#include "app_frame/tests/support/test_support.h"
#include "storage/database.h"

#include <QString>
#include <QStringList>

class DataGrid;

class ApplianceTest : public KorvelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static QString add_brand(const QString& name, const QString& code, const QString& after_sales = QStringLiteral("0"),
                             const QString& partner = QStringLiteral("-1"));
    static QString add_category(const QString& name, const QString& code, const QString& brand = QStringLiteral("-1"));
    static QString add_model(const QString& name, const QString& code, const QString& brand = QStringLiteral("-1"),
                             const QString& category = QStringLiteral("-1"));
    static QString add_item(const QString& class_code, const QString& name, const QString& code = QString(),
                            const QString& brand = QStringLiteral("-1"), const QString& category = QStringLiteral("-1"));
    static QString add_partner(const QString& name);
};

// The first column of the first row, or "<none>".
QString value_of(const QString& sql, const QVariantList& params = {});
// Column c of every data row.
QStringList column_texts(const DataGrid* grid, int column);
// Every cell of a data row.
QStringList row_texts(const DataGrid* grid, int row);
// Types text into a widget one character at a time.
void type_text(QWidget* widget, const QString& text);
