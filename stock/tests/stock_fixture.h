#pragma once
// What the stock tests share: a fresh program folder per test and small rows.

#include "app_frame/session.h"
#include "app_frame/tests/support/test_support.h"
#include "storage/database.h"

#include <QString>
#include <QStringList>

class StockTest : public KorvelTest {
public:
    void SetUp() override
    {
        KorvelTest::SetUp();
        g_operator_rights = QStringLiteral("#5171=1#");  // 货品物料, which the part editor's save asks
    }
    void TearDown() override
    {
        g_operator_rights.clear();
        KorvelTest::TearDown();
    }
    // A category under the parent code ("-1" for a top one); returns its code.
    QString add_category(const QString& name, const QString& parent = QStringLiteral("-1"), int order = 1);
    // A part row as other windows may have stored it; returns its ID.
    QString add_part(const QString& name, const QString& categories, bool stopped = false,
                     const QString& number = QString());
    QString add_warehouse(const QString& number, const QString& name, bool stopped = false);
    // The klb counter of a numbered master table.
    QString counter(const QString& key);
    // Every value of the first column of the query, in order.
    QStringList column(const QString& sql, const QVariantList& params = {});
    QString field(const QString& sql, const QVariantList& params = {});
    // Makes every statement of that kind on the table fail from now on.
    void make_fail(const QString& table, const QString& event);
};

// Sends one key event per character (keyClicks aborts on Chinese).
void type_text(class QWidget* widget, const QString& text);
void press_enter(class QWidget* widget);

// The LBBM entry of a category: its key and "#".
QString part_key(const QString& code);
