/*
 * Gives each finance test a prepared database and session on top of KorvelTest. SetUp fills the
 * session globals, clears the window registry before registering the finance windows, and seeds
 * khsj row 1 and ygsj row 2. TearDown removes the date-range chooser and the registry before the
 * base teardown runs. The static helpers run SQL through g_database and fail the test on a
 * statement that cannot run, and the insert helpers return the new row's ID. record_windows and
 * answer_date_range put in closures where the window opener and the date-range dialog would be,
 * and the tests then read what those closures record.
 */
#include "finance_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "finance/account_books.h"
#include "finance/finance_ui.h"
#include "finance/finance_windows.h"
#include "finance/subject_editing.h"
#include "storage/database.h"

#include <QTest>
#include <QWidget>

// Skips row 0 and starts at row 1, so only data rows are returned. A negative last_column means up
// to the final column. For a grid whose one data row holds "A", "B", "C", the default gives
// {"A|B|C"}, and first_column 1 gives {"B|C"}.
QStringList grid_rows(const DataGrid* grid, int first_column, int last_column)
{
    QStringList rows;
    const int last = last_column < 0 ? grid->columnCount() - 1 : last_column;
    for (int r = 1; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = first_column; c <= last; ++c)
            cells << grid->cell_text(r, c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

const QString FinanceTest::kCash = QStringLiteral("283");

void FinanceTest::SetUp()
{
    // When the base setup fails fatally, the early return stops the statements below from running.
    KorvelTest::SetUp();
    if (HasFatalFailure())
        return;
    g_operator_name = QStringLiteral("张三");
    // The master-data roads whose subject and opening-balance editors the tests
    // open: 会计科目, 收支类别, 账户, 期初设置, 厂家(品牌).
    g_operator_rights = QStringLiteral("#5211=1#5221=1#5191=1#5224=1#5222=1#");
    // The business date is stored as a whole count of days from a fixed epoch, kept as a double.
    g_business_date = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 17)));
    // These globals are written by the subject editors and the ledger opener. Clearing them means
    // a value left over from an earlier test cannot satisfy an assertion.
    g_subject_saved = 0;
    g_subject_record_id.clear();
    g_ledger_account_id.clear();
    g_ledger_opening_amount.clear();
    // Clearing first gives the finance registrations, and any record_windows overrides, an empty
    // table in every test.
    clear_window_registry();
    register_finance_windows();
    // Partner row 1 starts with YE 0, so the tests can read balance changes directly from it.
    exec(QStringLiteral("insert into khsj (ID, MC, YE) values (1, '华联电器', 0)"));
    exec(QStringLiteral("insert into ygsj (ID, MC) values (2, '李四')"));
    // The tests add the income and expense categories they work with.
    exec(QStringLiteral("delete from kjkm where FXMBH in ('3', '4')"));
}

void FinanceTest::TearDown()
{
    // Removes any chooser that answer_date_range installed, because its closure would otherwise
    // carry over into the next test.
    set_date_range_chooser(nullptr);
    clear_window_registry();
    KorvelTest::TearDown();
}

void FinanceTest::exec(const QString& sql, const QVariantList& params)
{
    // An ASSERT inside a void helper only returns from the helper. The test is still marked
    // failed, and the message gives the SQL and the database's last error.
    ASSERT_TRUE(g_database.execute(sql, params)) << sql.toStdString() << ": " << g_database.last_error().toStdString();
}

QString FinanceTest::value(const QString& sql, const QVariantList& params)
{
    RecordSet rs;
    // EXPECT is used instead of ASSERT because the function must still return a value.
    EXPECT_TRUE(rs.open(sql, params)) << sql.toStdString();
    return rs.next() ? rs.text(0) : QStringLiteral("<none>");
}

int FinanceTest::count(const QString& sql, const QVariantList& params)
{
    return value(QStringLiteral("select count(*) from (") + sql + QLatin1Char(')'), params).toInt();
}

QString FinanceTest::add_subject(const QString& code, const QString& name, const QString& parent_id,
                                 const QString& stopped)
{
    exec(QStringLiteral("insert into kjkm (BH, FXMBH, PX, MC, XS, XT, QC) values (?, ?, 1, ?, ?, '', '')"),
         {code, parent_id, name, stopped});
    const QString id = QString::number(g_database.last_insert_id());
    // XMBH gets the row's own ID. That ID is known only after the insert, so a second statement is
    // needed.
    exec(QStringLiteral("update kjkm set XMBH=ID where ID=?"), {id});
    return id;
}

QString FinanceTest::post(const QString& account, double amount, const QString& date, const QString& document,
                          const QString& kind)
{
    // DWID is fixed at '1', the partner row that SetUp inserts.
    exec(QStringLiteral("insert into djfygl (DJID, ZHID, DWID, KID, RQ, JE) values (?, ?, '1', ?, ?, ?)"),
         {document, account, kind, date, amount});
    return QString::number(g_database.last_insert_id());
}

void FinanceTest::set_opening(const QString& account, double amount)
{
    exec(QStringLiteral("insert into qc (ZHID, SL) values (?, ?)"), {account, amount});
}

void FinanceTest::type_text(QWidget* widget, const QString& text)
{
    widget->setFocus();
    // Sends one key event per character, with Key_unknown and the character as its text. The
    // widget's key handling sees real typing, which setText would skip.
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, ch, Qt::NoModifier);
}

void FinanceTest::record_windows(const QStringList& names)
{
    // Registers a recorder for each name passed in. Each recorder returns nullptr, so nothing
    // opens.
    for (const QString& name : names)
        register_window(name, [this](const WindowRequest& r) -> QWidget* {
            // A ledger request records the ledger and date-range globals as they are at request
            // time. Every other name records the request's tag and g_subject_edit_id.
            if (r.name == QStringLiteral("AccountLedgerWindow"))
                opened << QStringList{r.name, g_ledger_account_id, g_ledger_opening_amount, g_date_range_from,
                                      g_date_range_to}
                              .join(QLatin1Char(':'));
            else
                opened << QStringList{r.name, r.tag, g_subject_edit_id}.join(QLatin1Char(':'));
            return nullptr;
        });
}

void FinanceTest::answer_date_range(const QString& from, const QString& to)
{
    // Captures from and to by value. Each call writes them into the date-range globals and reports
    // acceptance only when from is non-empty, so answer_date_range("", "") behaves as a cancelled
    // dialog.
    set_date_range_chooser([from, to](QWidget*) {
        g_date_range_from = from;
        g_date_range_to = to;
        return !from.isEmpty();
    });
}
