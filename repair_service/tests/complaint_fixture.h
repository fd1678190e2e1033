#pragma once
// A small shop for the complaint tests: two salesmen, a repairman who has left,
// the two category lists, and repair orders written straight into wxsj. A
// stand-in RepairOrderWindow behaves as the order form's rework save does.

#include "app_frame/tests/support/test_support.h"

#include <QString>
#include <QVariantList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

class ComplaintTest : public KorvelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A repair order of kind 1 served by the blank-separated staff IDs.
    QString add_order(const QString& number, const QString& staff = QString(), const QString& phone = QString());

    // The stand-in order form: when save is true it saves a copy of the handed
    // order (number "R" + count) as the order form's rework save does; otherwise
    // the operator closes it without saving.
    void stand_in_order_form(bool save);
    int order_forms_opened = 0;
    QString last_form_tag;

    static QString value(const QString& sql, const QVariantList& params = {});
    static int count(const QString& sql, const QVariantList& params = {});
    static void exec(const QString& sql, const QVariantList& params = {});
};
