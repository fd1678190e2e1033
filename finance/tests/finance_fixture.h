#pragma once
// A shop for the finance tests: the shipped chart of accounts, a partner and a
// staff member, helpers to post ledger and opening rows, and a recorder for the
// windows the finance windows open.

#include "app_frame/tests/support/test_support.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << "{\n  " << texts.join(QStringLiteral("\n  ")).toStdString() << "\n}";
}

class DataGrid;
class QWidget;

// The data rows of a grid, each as its cells of the column range joined by "|".
QStringList grid_rows(const DataGrid* grid, int first_column = 0, int last_column = -1);

// A named child widget of the window; a missing one fails the test.
template <typename T>
T* child(QWidget* window, const char16_t* name)
{
    T* w = window->findChild<T*>(QString::fromUtf16(name));
    EXPECT_TRUE(w) << QString::fromUtf16(name).toStdString();
    return w;
}

class FinanceTest : public KorvelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static const QString kCash;  // the shipped cash account 1001001, ID 283

    static void exec(const QString& sql, const QVariantList& params = {});
    // The first column of the first row, as text ("<none>" without a row).
    static QString value(const QString& sql, const QVariantList& params = {});
    static int count(const QString& sql, const QVariantList& params = {});
    // A kjkm row under a parent code; returns its ID.
    static QString add_subject(const QString& code, const QString& name, const QString& parent_id,
                               const QString& stopped = QStringLiteral("假"));
    // A ledger row of an account; the document is optional.
    static QString post(const QString& account, double amount, const QString& date,
                        const QString& document = QString(), const QString& kind = QString());
    static void set_opening(const QString& account, double amount);
    // Types text into a widget one key event a character.
    static void type_text(QWidget* widget, const QString& text);

    // Windows opened by name while the test runs: "name:tag:g_subject_edit_id"
    // or, for the ledger, "AccountLedgerWindow:account:opening:from:to".
    QStringList opened;
    // Records (opens nothing) every finance window name except the given ones.
    void record_windows(const QStringList& names);
    // The date range every ledger opener gets; empty for "cancelled".
    void answer_date_range(const QString& from, const QString& to);
};
