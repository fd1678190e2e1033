/*
 * Prepares the shared state for the complaint tests. It sets the operator, rights and business
 * date, and clears the complaint and rework globals. It inserts three ygsj staff rows and two
 * extra jcxx rows. The helpers add orders directly to wxsj and run SQL with fatal checks. They
 * also register a RepairOrderWindow factory that checks the rework handoff and can save a copy of
 * the order.
 */
#include "complaint_fixture.h"

#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "repair_service/complaint_record.h"
#include "storage/database.h"

#include <QDate>

void ComplaintTest::SetUp()
{
    KorvelTest::SetUp();
    // If the base setup failed fatally, nothing more runs on top of it.
    if (HasFatalFailure())
        return;
    g_operator_name = QStringLiteral("张三");
    g_operator_id = QStringLiteral("1");
    // The complaint and rework records, and the partner editor the caller display opens.
    g_operator_rights = QStringLiteral("#2141=1#2151=1#5181=1#");
    g_business_date = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 5)));
    g_repair_order_id.clear();
    g_complaint_order_id.clear();
    g_complaint_id.clear();
    g_complaint_kind.clear();
    g_rework_pending = 0;
    exec("insert into ygsj (ID, BH, MC, YWY, XS) values (3, 'G03', '王五', '真', '假'), (7, 'G07', '赵六', '真', '假'), "
         "(8, 'G08', '钱七', '假', '真')");
    // 维修不彻底 (rework) comes with the shipped categories.
    exec("insert into jcxx (MC, LBBM) values ('态度差', '3030'), ('上门超时', '3030')");
}

void ComplaintTest::TearDown()
{
    // Clears the registry so window registrations made by a test do not carry over into the next
    // one.
    clear_window_registry();
    KorvelTest::TearDown();
}

QString ComplaintTest::add_order(const QString& number, const QString& staff, const QString& phone)
{
    exec("insert into wxsj (BH, KID, RQ, KHXM, GDDH, DQPP, DQLB, DQXH, JH1, WXYID, WXYXM, WXYTC, WXYQTTC, DJLX) "
         "values (?, '1', '2026-03-01 10:00', '刘备', ?, '海鸥', '空调', 'KF-25', 'SN1', ?, '', '', '', '保外')",
         {number, phone, staff});
    // Returns the new wxsj ID as text.
    return QString::number(g_database.last_insert_id());
}

void ComplaintTest::stand_in_order_form(bool save)
{
    register_window(QStringLiteral("RepairOrderWindow"), [this, save](const WindowRequest& r) -> QWidget* {
        ++order_forms_opened;
        last_form_tag = r.tag;
        // Opening the form without the rework handoff fails the test: the pending flag must be 1,
        // the kind wxsj, and the note must begin with 此单由.
        EXPECT_EQ(g_rework_pending, 1);
        EXPECT_EQ(g_repair_order_kind, QStringLiteral("wxsj"));
        EXPECT_TRUE(g_rework_note.startsWith(QStringLiteral("此单由")));
        if (save) {
            // Copies the handed order's customer, appliance and staff columns into a new order,
            // with BH set to R plus the open count and the note in BZ. Its ID replaces
            // g_repair_order_id and pending drops back to 0.
            const QString source = g_repair_order_id;
            exec("insert into wxsj (BH, KID, RQ, KHXM, GDDH, DQPP, DQLB, DQXH, WXYID, BZ) "
                 "select ?, '1', '2026-03-05 10:00', KHXM, GDDH, DQPP, DQLB, DQXH, WXYID, ? from wxsj where ID=?",
                 {QStringLiteral("R%1").arg(order_forms_opened), g_rework_note, source});
            g_repair_order_id = QString::number(g_database.last_insert_id());
            g_rework_pending = 0;
        }
        return nullptr;
    });
}

QString ComplaintTest::value(const QString& sql, const QVariantList& params)
{
    return query_text(sql, params);
}

int ComplaintTest::count(const QString& sql, const QVariantList& params)
{
    return query_text(sql, params).toInt();
}

void ComplaintTest::exec(const QString& sql, const QVariantList& params)
{
    // A fatal assertion here returns only from this helper, not from the calling test.
    ASSERT_TRUE(g_database.execute(sql, params)) << g_database.last_error().toStdString();
}
