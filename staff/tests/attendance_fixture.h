/*
 * Gives the attendance tests a clean database to build on. After the base setup it empties kqsz,
 * and its helpers insert staff (ygsj), shifts and brackets (kqsz, LX '0' and '1') and punches
 * (kqdk). Each helper returns the new row's ID where one is needed.
 */
#pragma once
// What the attendance tests share: staff, shifts, brackets and punches put
// straight into the test's database.

#include "app_frame/datetime.h"
#include "app_frame/tests/support/test_support.h"
#include "storage/database.h"

#include <QDate>
#include <QTime>

class AttendanceTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        // If the base setup failed fatally, the later statements are skipped.
        if (HasFatalFailure())
            return;
        // Each test puts in the shifts it works with: the shipped day shift goes.
        exec(QStringLiteral("delete from kqsz"));
    }
    void exec(const QString& sql, const QVariantList& params = {})
    {
        // A failed statement fails the test fatally and reports both the SQL and the database's
        // error text.
        ASSERT_TRUE(g_database.execute(sql, params)) << sql.toStdString() << " " << g_database.last_error().toStdString();
    }
    QString add_staff(const QString& number, const QString& name, const QString& left = QStringLiteral("假"))
    {
        exec(QStringLiteral("insert into ygsj (BH, MC, XS, CZY) values (?, ?, ?, '假')"), {number, name, left});
        // The new staff member's ID is returned as text, ready to be used as a punch's YGID.
        return QString::number(g_database.last_insert_id());
    }
    void add_shift(const QString& name, const QString& start, const QString& end, const QString& grace)
    {
        exec(QStringLiteral("insert into kqsz (LX, MC, RQ, RQ1, YCSJ) values ('0', ?, ?, ?, ?)"), {name, start, end, grace});
    }
    void add_bracket(const QString& reason, const QString& from, const QString& to, const QString& amount)
    {
        exec(QStringLiteral("insert into kqsz (LX, MC, RQ, RQ1, YCSJ) values ('1', ?, ?, ?, ?)"), {reason, from, to, amount});
    }
    QString add_punch(const QString& employee, const QString& day, const QString& time, const QString& type,
                      const QString& shift)
    {
        exec(QStringLiteral("insert into kqdk (YGID, RQ, SJ, LX, BC, JE) values (?, ?, ?, ?, ?, '')"),
             {employee, day, time, type, shift});
        return QString::number(g_database.last_insert_id());
    }
    // A day and a time of day combined into the app's DateTime type.
    static DateTime at(const QDate& day, int hour, int minute) { return make_datetime(day, QTime(hour, minute)); }
};
