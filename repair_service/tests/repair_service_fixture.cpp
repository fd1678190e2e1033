/*
 * Sets up each repair test against shared session globals and the database. SetUp runs the base
 * SetUp first, then overwrites the operator, rights, business date, paging and list-order globals.
 * It also installs a preview handler that does nothing, and TearDown removes that handler before
 * the base teardown. The helpers insert rows with bound parameters, read one number, or print
 * whole tables so a test can compare database state.
 */
#include "repair_service_fixture.h"

#include "app_frame/datetime.h"
#include "app_frame/grid_print.h"
#include "app_frame/session.h"
#include "repair_service/repair_management_query.h"
#include "storage/database.h"

void RepairServiceTest::SetUp()
{
    KorvelTest::SetUp();
    g_operator_name = QStringLiteral("系统管理员");
    g_operator_id = QStringLiteral("1");
    g_operator_rights = QStringLiteral("#913101=1#");
    g_business_date = make_datetime(QDate(2024, 5, 10), QTime(0, 0));
    g_page_size = 500;
    g_repair_list_order = QString::fromLatin1(kRepairOrderAscending);
    g_repair_list_sort_direction = 0;
    // Any grid preview triggered by the code under test reaches this empty handler instead of the
    // previous one.
    set_grid_preview_handler([](DataGrid*, const QString&) {});
}

void RepairServiceTest::TearDown()
{
    // Cleared before the base TearDown so the test's handler does not outlive the test.
    set_grid_preview_handler(nullptr);
    KorvelTest::TearDown();
}

QString RepairServiceTest::add_order(const QMap<QString, QString>& columns)
{
    QMap<QString, QString> all = columns;
    // An explicit KID from the caller wins; otherwise every order gets KID 1.
    if (!all.contains(QStringLiteral("KID")))
        all[QStringLiteral("KID")] = QStringLiteral("1");
    QStringList names, marks;
    QVariantList values;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        // QMap iterates in key order, so {MC: "x"} plus the default gives "insert into wxsj
        // (KID,MC) values (?,?)". A null QString is bound as an invalid QVariant, which writes SQL
        // NULL.
        values << (it.value().isNull() ? QVariant() : QVariant(it.value()));
    }
    exec(QStringLiteral("insert into wxsj (%1) values (%2)").arg(names.join(','), marks.join(',')), values);
    return QString::number(g_database.last_insert_id());
}

QString RepairServiceTest::add_staff(const QString& name)
{
    exec(QStringLiteral("insert into ygsj (MC, QXZID, XS, YWY) values (?, '真', '假', '真')"), {name});
    return QString::number(g_database.last_insert_id());
}

void RepairServiceTest::exec(const QString& sql, const QVariantList& params)
{
    ASSERT_TRUE(g_database.execute(sql, params)) << sql.toStdString() << ": " << g_database.last_error().toStdString();
}

int RepairServiceTest::count(const QString& sql, const QVariantList& params)
{
    RecordSet rs;
    // Returns -1 when the query fails or yields no row, so a test can tell that apart from a real
    // count of 0.
    if (!rs.open(sql, params) || !rs.next())
        return -1;
    return static_cast<int>(rs.number(0));
}

QString RepairServiceTest::dump()
{
    QString text;
    for (const char* table : {"wxsj", "wxyg", "djfygl", "cg_djfygl", "cg_sfkmx", "wxmx", "czjl"}) {
        RecordSet rs;
        // A table that cannot be selected is skipped entirely, header included.
        if (!rs.open(QStringLiteral("select * from %1 order by ID").arg(QLatin1String(table))))
            continue;
        text += QLatin1String(table) + QLatin1Char('\n');
        while (rs.next()) {
            for (int c = 0; c < rs.column_count(); ++c)
                text += rs.text(c) + QLatin1Char('|');
            text += QLatin1Char('\n');
        }
    }
    return text;
}
