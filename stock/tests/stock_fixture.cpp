/*
 * Test helpers for the stock tests. They insert category, part and warehouse rows straight into
 * the shared g_database and hand back their IDs. They read query results back as text and install
 * triggers that make writes fail. They also drive widgets with key events. Each insert helper
 * checks its statement and then reads last_insert_id on the same connection, so the ID belongs to
 * the row just written.
 */
#include "stock_fixture.h"

#include <QTest>

// The code can only be set after the insert, because it copies the new row ID: a category stored
// with ID 5 gets XMBH "5".
QString StockTest::add_category(const QString& name, const QString& parent, int order)
{
    EXPECT_TRUE(g_database.execute(QStringLiteral("insert into pjlbsj (MC, FXMBH, PX) values (?,?,?)"),
                                   {name, parent, order}));
    const QString id = QString::number(g_database.last_insert_id());
    EXPECT_TRUE(g_database.execute(QStringLiteral("update pjlbsj set XMBH=? where ID=?"), {id, id}));
    return id;
}

QString StockTest::add_part(const QString& name, const QString& categories, bool stopped, const QString& number)
{
    // The stopped flag is stored as the text 真 or 假 in XS.
    EXPECT_TRUE(g_database.execute(QStringLiteral("insert into pjsj (BH, MC, LBBM, XS) values (?,?,?,?)"),
                                   {number, name, categories, stopped ? QStringLiteral("真") : QStringLiteral("假")}));
    return QString::number(g_database.last_insert_id());
}

QString StockTest::add_warehouse(const QString& number, const QString& name, bool stopped)
{
    EXPECT_TRUE(g_database.execute(QStringLiteral("insert into kfsj (BH, MC, XS) values (?,?,?)"),
                                   {number, name, stopped ? QStringLiteral("真") : QStringLiteral("假")}));
    return QString::number(g_database.last_insert_id());
}

QString StockTest::counter(const QString& key)
{
    // ifnull keeps rows whose XT is null; without it, null <> '5' would drop them.
    return field(QStringLiteral("select NO from klb where KMC=? and ifnull(XT,'')<>'5'"), {key});
}

QStringList StockTest::column(const QString& sql, const QVariantList& params)
{
    RecordSet rs;
    // On failure the message carries the statement and the last error, and the list comes back
    // empty.
    EXPECT_TRUE(rs.open(sql, params)) << sql.toStdString() << " " << g_database.last_error().toStdString();
    QStringList out;
    while (rs.next())
        out << rs.text(0);
    return out;
}

QString StockTest::field(const QString& sql, const QVariantList& params)
{
    const QStringList values = column(sql, params);
    return values.isEmpty() ? QStringLiteral("<none>") : values.first();
}

void StockTest::make_fail(const QString& table, const QString& event)
{
    // Trigger names are fail_<table>_<event>, e.g. fail_pjsj_insert for ("pjsj", "insert"). Making
    // the same pair fail twice fails this assertion.
    ASSERT_TRUE(g_database.execute(QStringLiteral("create trigger fail_%1_%2 before %2 on %1 begin select "
                                                  "raise(abort, 'refused'); end")
                                       .arg(table, event)));
}

void type_text(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, c, Qt::NoModifier);
}

void press_enter(QWidget* widget)
{
    QTest::keyClick(widget, Qt::Key_Return);
}

QString part_key(const QString& code)
{
    // The code is left-padded with zeros and cut to its last 8 characters: "12" gives "00000012#",
    // "123456789" gives "23456789#".
    return (QStringLiteral("00000000") + code).right(8) + QLatin1Char('#');
}
