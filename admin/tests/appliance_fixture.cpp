/*
 * Sets up the appliance and service-item tests: SetUp clears the sort directions and the edit ID,
 * grants page rights and empties the window registry, and TearDown undoes the rights and the
 * registry before the base teardown. The add_ helpers insert rows straight into the tables with
 * SQL and return each new ID as text, so a test can pass it on as the PPID, LBID or DWID of later
 * rows. The free functions read one query value, or a grid's cell texts, back for comparison.
 */
#include "appliance_fixture.h"

#include "admin/appliance_category_window.h"
#include "admin/service_item_window.h"
#include "app_frame/data_grid.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"

#include <QTest>

namespace {

QString insert(const QString& sql, const QVariantList& params)
{
    // A failed insert only marks the test failed and prints the database's error; the helper still
    // returns an ID.
    EXPECT_TRUE(g_database.execute(sql, params)) << g_database.last_error().toStdString();
    // The ID comes back as text because the records and filters under test keep their IDs as
    // strings.
    return QString::number(g_database.last_insert_id());
}

} // namespace

void ApplianceTest::SetUp()
{
    KorvelTest::SetUp();
    g_appliance_sort_direction = 0;
    g_service_item_sort_direction = 0;
    g_service_item_edit_id.clear();
    // The operator of the appliance and service item windows holds their pages'
    // rights, which the editors ask.
    g_operator_rights = QStringLiteral("#5222=1#5131=1#5161=1#5151=1#");
    // Emptying the registry here, and again in TearDown, keeps windows opened by one test from
    // reaching the next.
    clear_window_registry();
}

void ApplianceTest::TearDown()
{
    g_operator_rights.clear();
    clear_window_registry();
    KorvelTest::TearDown();
}

QString ApplianceTest::add_brand(const QString& name, const QString& code, const QString& after_sales,
                                 const QString& partner)
{
    // SPYM and BZ are stored empty; the defaults store a brand with no after-sales mark (0) and no
    // partner (-1).
    return insert(QStringLiteral("insert into dqpp (BH, MC, SPYM, SH, DWID, BZ) values (?,?,'',?,?,'')"),
                  {code, name, after_sales, partner});
}

QString ApplianceTest::add_category(const QString& name, const QString& code, const QString& brand)
{
    return insert(QStringLiteral("insert into dqlb (BH, MC, SPYM, BZ, PPID, DQCS) values (?,?,'','',?,'')"),
                  {code, name, brand});
}

QString ApplianceTest::add_model(const QString& name, const QString& code, const QString& brand,
                                 const QString& category)
{
    return insert(QStringLiteral("insert into dqxh (BH, MC, PPID, LBID, BZ) values (?,?,?,?,'')"),
                  {code, name, brand, category});
}

QString ApplianceTest::add_item(const QString& class_code, const QString& name, const QString& code,
                                const QString& brand, const QString& category)
{
    return insert(QStringLiteral("insert into wxxm (BH, MC, LBBM, PPID, LBID, BZ) values (?,?,?,?,?,'')"),
                  {code, name, class_code, brand, category});
}

QString ApplianceTest::add_partner(const QString& name)
{
    return insert(QStringLiteral("insert into khsj (BH, MC) values (?,?)"), {name, name});
}

QString value_of(const QString& sql, const QVariantList& params)
{
    RecordSet rs;
    if (!rs.open(sql, params) || !rs.next())
        return QStringLiteral("<none>");
    return rs.text(0);
}

QStringList column_texts(const DataGrid* grid, int column)
{
    QStringList out;
    // The loop starts at row 1, so row 0 of the grid is never read.
    for (int r = 1; r < grid->rowCount(); ++r)
        out << grid->cell_text(r, column);
    return out;
}

QStringList row_texts(const DataGrid* grid, int row)
{
    QStringList out;
    for (int c = 0; c < grid->columnCount(); ++c)
        out << grid->cell_text(row, c);
    return out;
}

void type_text(QWidget* widget, const QString& text)
{
    // Each character goes as its own key click carrying the character as its text, so the widget's
    // key handling sees it as typed.
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, ch, Qt::NoModifier);
}
