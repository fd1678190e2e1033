#pragma once
// A shop for the repair management tests: an operator with chosen rights, the
// business date, and repair orders inserted column by column.

#include "app_frame/tests/support/test_support.h"

#include <QMap>
#include <QString>
#include <QVariantList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

class RepairServiceTest : public KorvelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A repair order (KID 1) with the given columns; returns its ID.
    static QString add_order(const QMap<QString, QString>& columns);
    static QString add_staff(const QString& name);
    static void exec(const QString& sql, const QVariantList& params = {});
    static int count(const QString& sql, const QVariantList& params = {});
    // Every row of the tables a delete or a dispatch touches.
    static QString dump();
};
