/*
 * Builds the shop the posting tests run on and the helpers they use to query it. SetUp sets the
 * operator and the business date, inserts warehouses, partners and a staff member, then registers
 * each test kind by writing its settings text into klb. Tests then add parts, opening stock and
 * document headers, and save_line writes lines through the same writers a document save uses. The
 * query helpers record a non-fatal failure on an SQL error, so the test goes on and can still
 * report what followed.
 */
#include "posting_fixture.h"

#include "documents/detail_lines.h"

#include "app_frame/money.h"
#include "app_frame/session.h"
#include "documents/posting_invariants.h"
#include "documents/stock_levels.h"
#include "storage/database.h"

#include <QDate>

const QString PostingTest::kWarehouse = QStringLiteral("1");
const QString PostingTest::kWarehouse2 = QStringLiteral("2");
const QString PostingTest::kPartner = QStringLiteral("1");
const QString PostingTest::kStaff = QStringLiteral("2");
const QString PostingTest::kAccount = QStringLiteral("1");
const QString PostingTest::kDate = QStringLiteral("2026-03-05");

QString kind_settings_text(const QString& name, const KindSpec& spec)
{
    // Booleans are written as the two flag words the settings text uses for true and false.
    const auto flag = [](bool on) { return on ? QStringLiteral("真") : QStringLiteral("假"); };
    const QStringList items{
        QStringLiteral("单据名称:") + name,
        QStringLiteral("保存表方向:") + spec.direction,
        QStringLiteral("财务方向:") + spec.money_direction,
        QStringLiteral("核算数量:") + flag(spec.quantity),
        QStringLiteral("旧件:") + flag(spec.old_part),
        QStringLiteral("核算成本:") + flag(spec.cost),
        QStringLiteral("核算账户金额:") + flag(spec.money),
        QStringLiteral("禁止零仓库出仓:") + flag(spec.forbid_empty),
        QStringLiteral("往来业务类别:") + spec.category,
        QStringLiteral("往来单位:") + spec.party,
        QStringLiteral("保存表:") + spec.main_table,
        QStringLiteral("联动表:") + spec.linked_table,
        QStringLiteral("启用单据:真"),
        QStringLiteral("保存自动审核:假"),
        QStringLiteral("单号不能修改:假"),
    };
    // Each item is wrapped in braces and the items are joined with no separator, as in
    // "{单据名称:测试单据901}{保存表方向:进}...", ending with three settings that are fixed for every test kind.
    QString text;
    for (const QString& item : items)
        text += QLatin1Char('{') + item + QLatin1Char('}');
    return text;
}

void PostingTest::SetUp()
{
    KorvelTest::SetUp();
    // A fatal failure in the base setup leaves no usable database, so the inserts below are
    // skipped.
    if (HasFatalFailure())
        return;
    g_operator_name = QStringLiteral("张三");
    // The business date is a whole-day count from the first QDate, so it names the same day as
    // kDate.
    g_business_date = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 5)));

    exec(QStringLiteral("insert or replace into kfsj (ID, MC) values (1, '总仓'), (2, '分仓')"));
    exec(QStringLiteral("insert into khsj (ID, MC, YE) values (1, '华联电器', 0), (5, '旧城商行', 0)"));
    exec(QStringLiteral("insert into ygsj (ID, MC) values (2, '李四')"));

    const QString in = QStringLiteral("进");
    const QString out = QStringLiteral("出");
    // Only the fields that differ from the KindSpec defaults are given; kSale takes every default:
    // goods out, money in, category 2102, with cost and money kept.
    add_kind(kPurchase, {.direction = in, .money_direction = out, .category = QStringLiteral("2101")});
    add_kind(kSale, {});
    add_kind(kStaffLoan, {.cost = false, .money = false, .category = QStringLiteral("2304"),
                          .party = QStringLiteral("3"), .linked_table = QStringLiteral("2")});
    add_kind(kNoQuantity, {.quantity = false, .category = QStringLiteral("9020")});
    add_kind(kOldPartIn, {.direction = in, .old_part = true, .money = false, .category = QStringLiteral("9020")});
    add_kind(kSaleNoMoney, {.money = false});
    add_kind(kReceipt, {.direction = in, .quantity = false, .cost = false, .category = QStringLiteral("4101"),
                        .main_table = QStringLiteral("0")});
    add_kind(kRepair, {.category = QStringLiteral("1100")});
}

void PostingTest::add_kind(int id, const KindSpec& spec)
{
    const QString name = QStringLiteral("测试单据") + QString::number(id);
    exec(QStringLiteral("insert into klb (ID, MC, SHWL) values (?, ?, ?)"),
         {id, name, kind_settings_text(name, spec)});
}

QString PostingTest::add_part(const QString& purchase_price)
{
    exec(QStringLiteral("insert into pjsj (MC, JHJ) values ('压缩机', ?)"), {purchase_price});
    // Read straight after the insert, last_insert_id gives the new part's ID, returned as text for
    // later SQL parameters.
    return QString::number(g_database.last_insert_id());
}

void PostingTest::set_opening_stock(const QString& part, const QString& warehouse, const QString& quantity,
                                    const QString& price)
{
    // Total is computed here as quantity times price, so "5" at "20" gives 100, and JJSL starts at
    // 0; the qc row repeats the quantity and price as the opening figures.
    exec(QStringLiteral("insert into pjkc (PJID, KFID, Qty, JJSL, Price, Total) values (?, ?, ?, 0, ?, ?)"),
         {part, warehouse, quantity, price, text_to_number(quantity) * text_to_number(price)});
    exec(QStringLiteral("insert into qc (PJID, KFID, SL, JE, DJ) values (?, ?, ?, 0, ?)"),
         {part, warehouse, quantity, price});
}

QString PostingTest::add_document(int kind, const QString& amount_due, const QString& settled,
                                  const QString& partner)
{
    // Every header gets the same number D0001 and status SH '2', with the partner as both its
    // party and its settling party.
    exec(QStringLiteral("insert into wxsj (BH, KID, RQ, SH, DWID, JSDWID, KFID, HJJE, BCJS) "
                        "values ('D0001', ?, ?, '2', ?, ?, ?, ?, ?)"),
         {QString::number(kind), kDate, partner, partner, kWarehouse, amount_due, settled});
    return QString::number(g_database.last_insert_id());
}

bool PostingTest::save_line(const QString& document, int kind_number, const QString& part,
                            const QString& quantity, const QString& price, const QString& warehouse,
                            const QString& staff)
{
    // One line written as a document save writes it, its stock moved by the
    // line writer and the document's cost adjustment booked.
    DocumentKind kind = load_document_kind(QString::number(kind_number));
    // The party text joins partner and staff with '|' and ends in "||", which gives "1|2||" for
    // the defaults.
    const DetailLineTarget target{document, kDate, kPartner + QLatin1Char('|') + staff + QStringLiteral("||"),
                                  staff,    kAccount, warehouse, QString(), QString(), QString::number(kind_number)};
    // finish_document_lines runs only when the line write succeeded, so a failed write returns
    // false without booking the cost adjustment.
    return write_detail_rows({DetailRow{part, quantity, price}}, target, kind, 1) && finish_document_lines(document);
}

QString PostingTest::value(const QString& sql, const QVariantList& params)
{
    RecordSet rs;
    if (!rs.open(sql, params)) {
        ADD_FAILURE() << sql.toStdString() << ": " << g_database.last_error().toStdString();
        return {};
    }
    return rs.next() ? rs.text(0) : QStringLiteral("<none>");
}

double PostingTest::number(const QString& sql, const QVariantList& params)
{
    return text_to_number(value(sql, params));
}

int PostingTest::count(const QString& sql, const QVariantList& params)
{
    RecordSet rs;
    if (!rs.open(sql, params)) {
        ADD_FAILURE() << sql.toStdString() << ": " << g_database.last_error().toStdString();
        // A failed query returns -1, which no real row count can equal.
        return -1;
    }
    return rs.rewind_and_count();
}

void PostingTest::exec(const QString& sql, const QVariantList& params)
{
    if (!g_database.execute(sql, params))
        ADD_FAILURE() << sql.toStdString() << ": " << g_database.last_error().toStdString();
}

QString PostingTest::dump()
{
    QString out;
    // Rows are ordered by ID and each becomes one '|'-joined line under its table name, so two
    // dumps compare line by line; a table that fails to open is recorded as a failure and skipped.
    for (const char* table : {"wxsj", "wxmx", "djfygl", "sfkmx", "pjkc", "ygpjkc", "jggl", "khsj", "kjkm"}) {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select * from %1 order by ID").arg(QLatin1String(table)))) {
            ADD_FAILURE() << table;
            continue;
        }
        out += QLatin1String(table) + QLatin1Char('\n');
        while (rs.next()) {
            QStringList cells;
            for (int c = 0; c < rs.column_count(); ++c)
                cells << rs.text(c);
            out += cells.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return out;
}

QString PostingTest::stock_text(const QString& part, const QString& warehouse)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select Qty, Price, Total from pjkc where PJID=? and KFID=?"), {part, warehouse})
        || !rs.next())
        return QStringLiteral("<none>");
    // Qty is shown to two decimals, Price with up to ten significant digits so unrounded unit
    // costs stay visible, and Total as money text.
    return QStringLiteral("%1 / %2 / %3")
        .arg(decimal_text(rs.number(0), 2), QString::number(rs.number(1), 'g', 10), money_text(rs.number(2)));
}

double PostingTest::partner_balance(const QString& partner)
{
    return number(QStringLiteral("select YE from khsj where ID=?"), {partner});
}

AuditRequest PostingTest::audit_request(const QString& document, const QString& due, const QString& settled,
                                        const QString& discount, const QString& account)
{
    AuditRequest r;
    r.document_id = document;
    r.date = kDate;
    r.partner_id = kPartner;
    r.staff_id = kStaff;
    r.account_id = account;
    r.warehouse_id = kWarehouse;
    r.amount_due = due;
    r.settled_now = settled;
    r.discount = discount;
    // khsj is the table that holds kPartner's row, so the audit reads and moves that partner's
    // balance.
    r.party_table = QStringLiteral("khsj");
    return r;
}
