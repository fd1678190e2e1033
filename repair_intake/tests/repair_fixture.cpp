/*
 * Builds a small shop that the repair order tests run against, plus the helpers that build forms
 * and read the database. SetUp runs the base fixture first. It then sets the operator and business
 * date and seeds a warehouse, customer, staff, fee subjects and a brand. Forms are built in
 * layers: new_form, then parts_form adds the warehouse and repairman, and finish adds settlement.
 * reopen is meant to follow a committed save, so the next save sees the stored audit state and
 * stamp. The SQL helpers record a test failure on an error instead of aborting the test.
 */
#include "repair_fixture.h"

#include "app_frame/document_kind.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/shop/new_repair_order.h"
#include "documents/numbering.h"
#include "repair_intake/repair_order_save.h"
#include "storage/database.h"

#include <QDate>

const QString RepairTest::kWarehouse = QStringLiteral("1");
const QString RepairTest::kRepairman = QStringLiteral("2");
const QString RepairTest::kPartner = QStringLiteral("1");
const QString RepairTest::kAccount = QStringLiteral("1");
const QString RepairTest::kSubjectA = QStringLiteral("501");
const QString RepairTest::kSubjectB = QStringLiteral("502");
const QString RepairTest::kOrderFormRights =
    QStringLiteral("#21010=1#21011=1#21012=1#21013=1#21014=1#21019=1#2106=1#2109=1#21021=1#");

void RepairTest::start_order_form_session()
{
    // The rights string is stored whole in the session global, and the repair kind is set to "1"
    // as kind ID. No rework or caller customer is left pending from an earlier test.
    g_operator_rights = kOrderFormRights;
    repair_order_hand_over_kind() = QStringLiteral("1");
    g_rework_pending = 0;
    g_caller_customer_id.clear();
}

void RepairTest::SetUp()
{
    KorvelTest::SetUp();
    // If the base setup failed fatally, the seeding below would run on a database that is not
    // ready.
    if (HasFatalFailure())
        return;
    g_operator_name = QStringLiteral("张三");
    g_operator_id = QStringLiteral("9");
    // The business date is a day count from 1899-12-30, which is day 0, so 2026-03-05 gives 46086.
    g_business_date = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 5)));
    repair_order_hand_over_id().clear();
    // Using insert or replace lets this succeed even if a warehouse with ID 1 already exists.
    exec("insert or replace into kfsj (ID, MC) values (1, '总仓')");
    exec("insert into khsj (ID, BH, MC, YE) values (1, 'K0001', '华联电器', 0)");
    // The operator is a staff member too: the documents a save makes name him.
    exec("insert into ygsj (ID, MC) values (2, '李四'), (9, '张三')");
    exec("insert into kjkm (ID, MC, QC) values (501, '上门费', '<共用品牌会计科目>'), (502, '保内维修费', '<7>')");
    exec("insert into dqpp (ID, BH, MC, DWID) values (7, 'P07', '海鸥', '1')");
    // An empty handler means the conflict dialog is answered only when a test calls
    // answer_conflict_with.
    register_window(QStringLiteral("CustomerConflictDialog"), {});
}

void RepairTest::TearDown()
{
    set_repair_list_refresh_hook({});
    register_window(QStringLiteral("CustomerConflictDialog"), {});
    KorvelTest::TearDown();
}

QString RepairTest::add_part(const QString& code, const QString& stock, const QString& cost)
{
    exec("insert into pjsj (BH, MC, JHJ) values (?, ?, ?)", {code, QStringLiteral("配件") + code, cost});
    // The part's new row ID becomes the key for its stock and opening-balance rows.
    const QString part = QString::number(g_database.last_insert_id());
    exec("insert into pjkc (PJID, KFID, Qty, JJSL, Price, Total) values (?, ?, ?, 0, ?, ?)",
         {part, kWarehouse, stock, cost, text_to_number(stock) * text_to_number(cost)});
    exec("insert into qc (PJID, KFID, SL, JE, DJ) values (?, ?, ?, 0, ?)", {part, kWarehouse, stock, cost});
    return part;
}

RepairOrderForm RepairTest::new_form() const
{
    RepairOrderForm form = new_repair_order(kRepairman);
    form.set_field("LXDZ", QStringLiteral("长安路1号"));
    form.set_field("BXKH", QStringLiteral("BX-001"));
    form.fee_rows = {{kSubjectA, QStringLiteral("上门费"), QString()}};
    return form;
}

RepairOrderForm RepairTest::parts_form() const
{
    RepairOrderForm form = new_form();
    form.set_field("KFID", kWarehouse);
    form.set_field("YJYGID", kRepairman);
    return form;
}

void RepairTest::finish(RepairOrderForm& form, const QString& finish_time)
{
    form.set_field("WGRQ", finish_time);
    form.set_field("JSDWID", kPartner);
    form.set_field("ZHID", kAccount);
}

OrderPartRow RepairTest::part_row(const QString& part, const QString& code, const QString& quantity,
                                  const QString& price, const QString& state, bool old_part)
{
    OrderPartRow row;
    row.part_id = part;
    row.cells = {{QStringLiteral("BH"), code},
                 {QStringLiteral("MC"), QStringLiteral("配件") + code},
                 {QStringLiteral("SL"), quantity},
                 {QStringLiteral("DJ"), price},
                 {QStringLiteral("ZT"), state}};
    row.old_part = old_part;
    return row;
}

void RepairTest::reopen(RepairOrderForm& form)
{
    form.mode = QStringLiteral("修改");
    // The audit state and change stamp are reread from the stored row, so a save after this
    // compares against what is committed now.
    form.audit_state = value("select SH from wxsj where ID=?", {form.order_id});
    form.stamp = value("select XGBJ from wxsj where ID=?", {form.order_id}).toLongLong();
    // The current fields become the form's loaded snapshot.
    form.loaded = form.fields;
}

void RepairTest::answer_conflict_with(const QString& customer_id)
{
    // Each time the dialog is requested, this bumps the counter and sets the chosen customer. It
    // returns nullptr, so no window is shown.
    register_window(QStringLiteral("CustomerConflictDialog"), [this, customer_id](const WindowRequest&) -> QWidget* {
        ++conflict_dialogs;
        g_conflict_customer_id = customer_id;
        return nullptr;
    });
}

QString RepairTest::value(const QString& sql, const QVariantList& params)
{
    RecordSet rs;
    if (!rs.open(sql, params)) {
        ADD_FAILURE() << sql.toStdString() << ": " << g_database.last_error().toStdString();
        return {};
    }
    return rs.next() ? rs.text(0) : QStringLiteral("<none>");
}

int RepairTest::count(const QString& sql, const QVariantList& params)
{
    return value(sql, params).toInt();
}

double RepairTest::number(const QString& sql, const QVariantList& params)
{
    return text_to_number(value(sql, params));
}

void RepairTest::exec(const QString& sql, const QVariantList& params)
{
    if (!g_database.execute(sql, params))
        ADD_FAILURE() << sql.toStdString() << ": " << g_database.last_error().toStdString();
}

QString RepairTest::dump()
{
    QString out;
    // A table that cannot be opened is skipped. Rows are ordered by ID, so two dumps of the same
    // data compare equal.
    for (const char* table : {"wxsj", "wxmx", "wxyg", "djfygl", "sfkmx", "khsj", "klb", "pjkc", "jggl", "czjl"}) {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select * from %1 order by ID").arg(QLatin1String(table))))
            continue;
        out += QLatin1String(table) + QLatin1Char('\n');
        while (rs.next()) {
            for (int c = 0; c < rs.column_count(); ++c)
                out += rs.text(c) + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
    }
    return out;
}
