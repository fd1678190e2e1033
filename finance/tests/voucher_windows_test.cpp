/*
 * Drives the income/expense and transfer windows through their widgets, menus and toolbars, with
 * the receipt/payment and batch settlement windows joining only the menu and Enter checks. A
 * window reads its kind, its voucher ID and the operator from globals when it is constructed, so
 * each test sets them first and then builds the window with "新增" for a new voucher or "修改" for a
 * stored one. Pickers are answered from the event loop by the fixture's zero-delay timer. The
 * posted rows are then read back with the fixture's database helpers, and the posting invariants
 * are checked after every write.
 */
#include "voucher_fixture.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "finance/batch_settlement_window.h"
#include "finance/income_expense_window.h"
#include "finance/receipt_payment_window.h"
#include "finance/transfer_window.h"
#include "documents/template_render.h"
#include "documents/template_table.h"

#include <QDir>
#include <QFileInfo>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QToolBar>

namespace {

class VoucherWindows : public VoucherTest {
protected:
    void SetUp() override
    {
        VoucherTest::SetUp();
        g_operator_id = kHandler;
        g_income_expense_doc_id.clear();
        g_transfer_doc_id.clear();
    }

    static void choose(QComboBox* combo, const QString& id)
    {
        // The loop does not stop at a match, so with duplicate IDs the last one wins. A failed
        // ASSERT here returns only from this helper, and the calling test goes on.
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemData(i).toString() == id)
                combo->setCurrentIndex(i);
        ASSERT_EQ(combo->currentData().toString(), id);
    }

    // Runs the double-click handler and says which picker it opened ("<none>").
    QString pick(VoucherWindowBase& w, int row, int column, const QString& id)
    {
        // The count is taken before answering, so the wait below is satisfied only by this call's
        // answer and not by an older entry.
        const qsizetype answered = picker_keys.size();
        answer_picker(id);
        // When the cell opens a modal picker, the zero-delay timer fires inside that dialog's
        // event loop and answers it before pick_line returns.
        w.pick_line(row, column);
        // Without a picker the answer comes from the event loop: wait for it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return picker_keys.size() > answered; }, 30000));
        // takeLast keeps picker_keys from growing across calls. The isEmpty guard covers a wait
        // that timed out, which yields an empty string.
        return picker_keys.isEmpty() ? QString() : picker_keys.takeLast();
    }

    static QStringList column_texts(DataGrid* grid, int column)
    {
        QStringList texts;
        // Rows start at 1 because row 0 holds the column headers, as the header check in the
        // income test shows.
        for (int row = 1; row <= grid->last_row(); ++row)
            texts << grid->cell_text(row, column);
        return texts;
    }

    static QAction* menu_item(QWidget* w, const QString& text)
    {
        // Searches every menu of the window and returns the first action with that exact text, or
        // nullptr when there is none.
        for (QMenu* menu : w->findChildren<QMenu*>())
            for (QAction* a : menu->actions())
                if (a->text() == text)
                    return a;
        return nullptr;
    }
};

// The forms' menu "单据" with "选择单据" (no action), and 审核 of a voucher,
// whose click does nothing, opens its menu wherever it is clicked.
TEST_F(VoucherWindows, money_windows_hold_the_document_menu_and_a_menu_only_audit_button)
{
    // True only when a menu named "单据" exists and holds exactly one action, titled "选择单据".
    const auto document_menu = [](QWidget* w) {
        auto* menu = w->findChild<QMenu*>(QStringLiteral("单据"));
        return menu && menu->actions().size() == 1 && menu->actions().first()->text() == QStringLiteral("选择单据");
    };
    // The kind is set before construction because the window reads it only then.
    g_income_expense_doc_kind = kIncome;
    IncomeExpenseWindow voucher(QStringLiteral("新增"));
    EXPECT_TRUE(document_menu(&voucher));
    QToolButton* audit = nullptr;
    for (QToolBar* bar : voucher.findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->text() == QStringLiteral("审核"))
                audit = qobject_cast<QToolButton*>(bar->widgetForAction(a));
    ASSERT_TRUE(audit);
    EXPECT_EQ(audit->popupMode(), QToolButton::InstantPopup);

    g_receipt_payment_doc_kind = QStringLiteral("4");
    ReceiptPaymentWindow receipt(QStringLiteral("新增"));
    EXPECT_TRUE(document_menu(&receipt));
    g_batch_settlement_doc_kind = QStringLiteral("8");
    // Cleared so the settlement window opens a new voucher rather than a leftover one.
    g_batch_settlement_doc_id.clear();
    BatchSettlementWindow settlement(QStringLiteral("新增"));
    EXPECT_TRUE(document_menu(&settlement));
}

// Enter in a box of the form (one no box takes for itself) opens no partner
// picker: the "…" beside the partner is not the window's default button.
TEST_F(VoucherWindows, enter_in_the_form_opens_no_partner_picker)
{
    // Shows and activates the form so that Return goes through the dialog's default-button
    // handling.
    const auto enter_picks = [](QDialog& w) {
        w.show();
        QApplication::setActiveWindow(&w);
        auto* picker = w.findChild<QPushButton*>(QStringLiteral("客户选择超级按钮"));
        EXPECT_TRUE(picker);
        // Returning true when the button is missing also makes the caller's EXPECT_FALSE fail.
        if (!picker)
            return true;
        // The button's own handlers are removed so that a wrongly routed Return only counts a
        // press and opens no modal picker that would block the test.
        QObject::disconnect(picker, &QPushButton::clicked, nullptr, nullptr);
        int pressed = 0;
        QObject::connect(picker, &QPushButton::clicked, [&] { ++pressed; });
        QTest::keyClick(&w, Qt::Key_Return);
        w.close();
        return pressed > 0;
    };
    g_income_expense_doc_kind = kIncome;
    IncomeExpenseWindow voucher(QStringLiteral("新增"));
    EXPECT_FALSE(enter_picks(voucher));
    g_receipt_payment_doc_kind = QStringLiteral("4");
    ReceiptPaymentWindow receipt(QStringLiteral("新增"));
    EXPECT_FALSE(enter_picks(receipt));
    g_batch_settlement_doc_kind = QStringLiteral("8");
    g_batch_settlement_doc_id.clear();
    BatchSettlementWindow settlement(QStringLiteral("新增"));
    EXPECT_FALSE(enter_picks(settlement));
}

TEST_F(VoucherWindows, income_window_picks_subjects_totals_lines_and_saves_from_the_toolbar)
{
    // The class is renamed and the global is given that name. The window resolves it and writes
    // the ID "7" back into the global, as the next check shows.
    exec(QStringLiteral("update klb set KMC='qtsr' where ID=7"));
    g_income_expense_doc_kind = QStringLiteral("qtsr");
    IncomeExpenseWindow w(QStringLiteral("新增"));
    EXPECT_EQ(g_income_expense_doc_kind, kIncome);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("其它收入 -新建"));
    EXPECT_FALSE(w.number_box()->text().isEmpty());
    EXPECT_EQ(w.date_box()->date(), QDate(2026, 3, 17));
    EXPECT_EQ(w.handler_combo()->currentData().toString(), kHandler);
    EXPECT_TRUE(w.audit_box()->isChecked());
    DataGrid* grid = w.findChild<DataGrid*>(QStringLiteral("高级表格1"));
    ASSERT_EQ(grid, w.grid());
    // A new form starts with 16 grid rows, row 0 being the header.
    EXPECT_EQ(grid->rowCount(), 16);
    EXPECT_EQ(grid->cell_text(0, 2), QStringLiteral("收支名称"));

    // The amount and remark columns open no picker; the others the income subjects.
    EXPECT_EQ(pick(w, 1, 3, repair), QStringLiteral("<none>"));
    // "6051" is the shared prefix of the two income subject codes, 6051001 and 6051002.
    EXPECT_EQ(pick(w, 1, 1, repair), QStringLiteral("6051"));
    EXPECT_EQ(pick(w, 2, 2, parts), QStringLiteral("6051"));
    // A pick fills the name in column 2 and the subject ID in column 5; joining them checks both
    // at once.
    EXPECT_EQ(grid->cell_text(1, 2) + grid->cell_text(1, 5), QStringLiteral("维修收入") + repair);
    EXPECT_TRUE(grid->is_read_only(1, 2));
    EXPECT_FALSE(grid->is_read_only(1, 3));
    grid->set_cell_text(1, 3, QStringLiteral("100"));
    grid->set_cell_text(2, 3, QStringLiteral("50"));
    // 100 + 50 gives 150, shown with two decimals.
    EXPECT_EQ(w.total_box()->text(), QStringLiteral("150.00"));
    EXPECT_EQ(column_texts(grid, 0).mid(0, 3), QStringList({"1", "2", "3"}));

    // Any key on the last row adds one; Delete blanks a row and keeps it.
    grid->setCurrentCell(grid->last_row(), 3);
    grid->setFocus();
    // Row 15 is the last of the 16 rows, so Down there appends a row, making 17.
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->rowCount(), 17);
    grid->set_cell_text(5, 3, QStringLiteral("9"));
    grid->setCurrentCell(5, 3);
    w.handle_grid_key(Qt::Key_Delete);
    EXPECT_EQ(grid->cell_text(5, 3), QString());
    EXPECT_EQ(grid->rowCount(), 17);
    // The total follows at the next cell edit.
    EXPECT_EQ(w.total_box()->text(), QStringLiteral("159.00"));
    // Any cell edit, even a remark, recounts. The 159 was 100 + 50 + 9, left over from before the
    // Delete; row 5 is now blank and adds nothing, which gives 150.00.
    grid->set_cell_text(1, 4, QStringLiteral("上门"));
    EXPECT_EQ(w.total_box()->text(), QStringLiteral("150.00"));

    QComboBox* settled = w.findChild<QComboBox*>(QStringLiteral("本次结算编辑框"));
    // The quick values are found by their list texts. The total value copies 150.00 and the zero
    // value gives 0; the 120 entered afterwards leaves 30 unsettled.
    w.apply_settled_quick_value(settled->findText(QStringLiteral("＝货款合计")));
    EXPECT_EQ(settled->currentText(), QStringLiteral("150.00"));
    w.apply_settled_quick_value(settled->findText(QStringLiteral("＝零")));
    EXPECT_EQ(settled->currentText(), QStringLiteral("0"));
    settled->setEditText(QStringLiteral("120"));

    // Without an account the balloon points at the account box and names it.
    w.run_document_toolbar(2);
    EXPECT_EQ(w.last_balloon(), QStringLiteral("帐户：此信息不能为空,请输入！"));
    // The refused save leaves the cover hidden.
    EXPECT_TRUE(w.cover()->isHidden());
    choose(w.findChild<QComboBox*>(QStringLiteral("往来单位组合框")), kPartner);
    choose(w.account_combo(), kCash);
    w.run_document_toolbar(2);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const QString id = value(QStringLiteral("select ID from wxsj where KID='7'"));
    // The two subject lines come first, then the cash account with the 120 settled, then 30 on
    // ZHID 19, which is the 150 total less the 120 settled.
    EXPECT_EQ(rows_of(id), QStringList({repair + ":100", parts + ":50", kCash + ":120", "19:30"}));
    EXPECT_INVARIANTS_HOLD();

    // The expense kind offers the expense subjects.
    g_income_expense_doc_kind = kExpense;
    IncomeExpenseWindow expense(QStringLiteral("新增"));
    // "6402" is the prefix of the expense subject codes, 6402001 and 6402002.
    EXPECT_EQ(pick(expense, 1, 1, rent), QStringLiteral("6402"));
}

TEST_F(VoucherWindows, an_audited_income_voucher_is_locked_until_its_audit_is_cancelled)
{
    IncomeExpenseVoucher v = income_voucher(kIncome);
    v.date = QStringLiteral("2026-03-10");
    // The fixture's save audits the voucher, so the window below opens it locked.
    ASSERT_TRUE(save_income_expense(v));

    g_income_expense_doc_kind = kIncome;
    g_income_expense_doc_id = v.id;
    IncomeExpenseWindow w(QStringLiteral("修改"));
    // A stored voucher's title shows its maker instead of the " -新建" suffix.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("其它收入   制单：张三"));
    EXPECT_EQ(w.stamp()->text(), QStringLiteral("审核"));
    EXPECT_FALSE(w.partner_combo()->isEnabled());
    EXPECT_EQ(w.date_box()->date(), QDate(2026, 3, 10));
    DataGrid* grid = w.grid();
    // A header and two lines. The empty middle line of the fixture voucher was not stored, so it
    // comes back as no row.
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->cell_text(1, 4), QStringLiteral("上门"));
    EXPECT_TRUE(grid->is_read_only(1, 3));
    // On a locked voucher, double-clicking opens no picker and the Down key adds no row.
    EXPECT_EQ(pick(w, 1, 1, rent), QStringLiteral("<none>"));
    grid->setCurrentCell(2, 3);
    w.handle_grid_key(Qt::Key_Down);
    EXPECT_EQ(grid->rowCount(), 3);

    // The cancel-audit asks for confirmation first, and the prompt fake is set to accept it.
    prompts->accept();
    menu_item(&w, QStringLiteral("取消审核"))->trigger();
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("        <草稿单>")));
    EXPECT_TRUE(w.partner_combo()->isEnabled());
    EXPECT_TRUE(w.stamp()->text().isEmpty());
    // The amount reloads as 100.00, two decimals, now editable again.
    EXPECT_EQ(grid->cell_text(1, 3), QStringLiteral("100.00"));
    EXPECT_FALSE(grid->is_read_only(1, 3));
    EXPECT_EQ(w.total_box()->text(), QStringLiteral("150.00"));

    // Previous from the first voucher: no query, the voucher stays.
    prompts->shown.clear();
    w.run_navigation_toolbar(3);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("无记录了！")});
    w.run_navigation_toolbar(4);
    EXPECT_EQ(w.number_box()->text(), QStringLiteral("SR-1"));
}

// 审核单据 saves the voucher shown and audits it, a new one or a draft alike;
// an audited one is left as it is.
TEST_F(VoucherWindows, audit_from_the_menu_saves_and_audits_the_voucher)
{
    g_income_expense_doc_kind = kIncome;
    IncomeExpenseWindow w(QStringLiteral("新增"));
    EXPECT_EQ(pick(w, 1, 1, repair), QStringLiteral("6051"));
    w.grid()->set_cell_text(1, 3, QStringLiteral("80"));
    choose(w.findChild<QComboBox*>(QStringLiteral("往来单位组合框")), kPartner);
    choose(w.account_combo(), kCash);
    w.findChild<QComboBox*>(QStringLiteral("本次结算编辑框"))->setEditText(QStringLiteral("80"));
    // Triggered on a form that was never saved: the menu item saves and audits in one step.
    menu_item(&w, QStringLiteral("审核单据"))->trigger();
    const QString id = value(QStringLiteral("select ID from wxsj where KID=?"), {kIncome});
    ASSERT_NE(id, QStringLiteral("<none>")) << prompts->texts().join('|').toStdString() << w.last_balloon().toStdString();
    // After the audit, SH holds "3", the value every audit check in these tests expects.
    EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {id}), QStringLiteral("3"));
    EXPECT_TRUE(w.cover()->isHidden());
    EXPECT_INVARIANTS_HOLD();

    // Its audit cancelled, the draft is audited again from the menu.
    prompts->accept();
    menu_item(&w, QStringLiteral("取消审核"))->trigger();
    ASSERT_NE(value(QStringLiteral("select SH from wxsj where ID=?"), {id}), QStringLiteral("3"));
    menu_item(&w, QStringLiteral("审核单据"))->trigger();
    EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {id}), QStringLiteral("3"));
    // Auditing the draft updated the same record; it did not write a second voucher of the kind.
    EXPECT_EQ(value(QStringLiteral("select count(*) from wxsj where KID=?"), {kIncome}), QStringLiteral("1"));
    EXPECT_INVARIANTS_HOLD();

    prompts->shown.clear();
    // On an already audited voucher the item only prompts and writes nothing.
    menu_item(&w, QStringLiteral("审核单据"))->trigger();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此单已审核！")});
}

// 费用支出's 审核单据 on a new voucher: saved and audited, then shown as an
// audited document: the save's message, the stamp, the caption of the stored
// voucher, every box locked.
TEST_F(VoucherWindows, an_expense_audited_from_the_menu_shows_as_audited)
{
    g_income_expense_doc_kind = kExpense;
    IncomeExpenseWindow w(QStringLiteral("新增"));
    EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral(" -新建")));
    EXPECT_EQ(pick(w, 1, 1, rent), QStringLiteral("6402"));
    w.grid()->set_cell_text(1, 3, QStringLiteral("30"));
    // The partner as the picker puts it in.
    show_record_in_combo(QStringLiteral("khsj"), w.partner_combo(), kPartner);
    choose(w.account_combo(), kCash);
    w.findChild<QComboBox*>(QStringLiteral("本次结算编辑框"))->setEditText(QStringLiteral("30"));
    menu_item(&w, QStringLiteral("审核单据"))->trigger();
    const QString id = value(QStringLiteral("select ID from wxsj where KID=?"), {kExpense});
    ASSERT_NE(id, QStringLiteral("<none>")) << prompts->texts().join('|').toStdString() << w.last_balloon().toStdString();
    EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {id}), QStringLiteral("3"));
    // Exactly one prompt appears, the save message; the audit adds none of its own.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("数据保存成功！")});
    EXPECT_EQ(w.stamp()->text(), QStringLiteral("审核"));
    // After the audit the form switches from the new-voucher caption to the stored voucher's
    // caption.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("费用支出   制单：张三"));
    EXPECT_FALSE(w.partner_combo()->isEnabled());
    EXPECT_FALSE(w.account_combo()->isEnabled());
    EXPECT_TRUE(w.grid()->is_read_only(1, 3));
    EXPECT_TRUE(w.cover()->isHidden());
    EXPECT_INVARIANTS_HOLD();
}

// 转账单 without a handler: the balloon names 业务员 and stands under its box.
TEST_F(VoucherWindows, the_empty_field_balloon_names_its_field_and_points_at_it)
{
    g_transfer_doc_kind = kTransfer;
    g_operator_id = QStringLiteral("1");  // no handler preselected
    TransferWindow w(QStringLiteral("新增"));
    QComboBox* handler = w.findChild<QComboBox*>(QStringLiteral("经手人组合框"));
    ASSERT_TRUE(handler);
    // Clears the preselection so the handler field is empty when the save runs.
    handler->setCurrentIndex(-1);
    choose(w.findChild<QComboBox*>(QStringLiteral("帐户组合框")), kCash);
    w.grid()->set_cell_text(1, 3, QStringLiteral("60"));
    // The transfer lines pick from the subject table itself, whose name is the list key "kjkm".
    EXPECT_EQ(pick(w, 1, 1, safe), QStringLiteral("kjkm"));
    // Shown because the balloon's visibility and screen position below need an on-screen window.
    w.show();
    w.run_document_toolbar(2);
    EXPECT_EQ(w.last_balloon(), QStringLiteral("业务员：此信息不能为空,请输入！"));
    auto* tip = w.findChild<BalloonTip*>();
    ASSERT_TRUE(tip);
    // The tip appears asynchronously, so the test waits for it before reading its position.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isVisible(); }, 10000));
    // Right under the handler box, not over the grid's header.
    EXPECT_EQ(tip->pos(), handler->mapToGlobal(QPoint(20, handler->height())));
    // Focus goes to the handler box; it may be null when the application is not the active one.
    EXPECT_TRUE(handler->hasFocus() || QApplication::focusWidget() == nullptr);
    w.hide();
}

TEST_F(VoucherWindows, transfer_window_totals_picks_accounts_and_saves)
{
    // Turns the flag inside SHWL from 假 to 真, which is why the number box below is disabled.
    exec(QStringLiteral("update klb set SHWL=replace(SHWL, '{单号不能修改:假}', '{单号不能修改:真}') where ID=17"));
    g_transfer_doc_kind = kTransfer;
    TransferWindow w(QStringLiteral("新增"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("转账单 [自动审核] "));
    EXPECT_FALSE(w.number_box()->isEnabled());
    EXPECT_FALSE(w.number_box()->text().isEmpty());
    DataGrid* grid = w.grid();
    EXPECT_EQ(grid->rowCount(), 15);

    grid->setCurrentCell(2, 3);
    grid->set_cell_text(2, 3, QStringLiteral("60"));
    // Rows 1 to 14 are numbered, the 15 rows including the header.
    EXPECT_EQ(column_texts(grid, 0), QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"}));
    EXPECT_EQ(w.total_box()->text(), QStringLiteral("60.00"));
    // In this window the settled box is a line edit that follows the total, 60.00.
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("本次结算编辑框"))->text(), QStringLiteral("60.00"));
    grid->setCurrentCell(14, 1);
    // Row 14 is the last row, so Return there appends one, giving 16.
    w.handle_grid_key(Qt::Key_Return);
    EXPECT_EQ(grid->rowCount(), 16);

    EXPECT_EQ(pick(w, 2, 4, safe), QStringLiteral("<none>"));
    EXPECT_EQ(pick(w, 2, 1, safe), QStringLiteral("kjkm"));
    EXPECT_EQ(pick(w, 3, 2, bank), QStringLiteral("kjkm"));
    grid->setCurrentCell(3, 3);
    grid->set_cell_text(3, 3, QStringLiteral("40"));
    // The amount follows the lines: 60 + 40 gives 100.00.
    EXPECT_EQ(w.amount_box()->text(), QStringLiteral("100.00"));
    choose(w.findChild<QComboBox*>(QStringLiteral("帐户组合框")), kCash);
    w.run_document_toolbar(2);
    EXPECT_EQ(w.result(), QDialog::Accepted) << prompts->texts().join(';').toStdString();
    const QString id = value(QStringLiteral("select ID from wxsj where KID='17'"));
    // The cash account is written as -100 against +60 and +40, so the rows sum to zero; unlike the
    // income voucher, no row is written for an unsettled rest.
    EXPECT_EQ(rows_of(id), QStringList({kCash + ":-100", safe + ":60", bank + ":40"}));
    EXPECT_INVARIANTS_HOLD();

    // Stored: only the positive rows, locked; a cancel-audit makes it a draft.
    g_transfer_doc_id = id;
    TransferWindow stored(QStringLiteral("修改"));
    // Column 5 holds the subject IDs. The -100 cash row is not shown; only the two positive lines
    // load.
    EXPECT_EQ(column_texts(stored.grid(), 5), QStringList({safe, bank}));
    EXPECT_FALSE(stored.findChild<QComboBox*>(QStringLiteral("帐户组合框"))->isEnabled());
    EXPECT_TRUE(stored.findChild<QLabel*>(QStringLiteral("冲红标签"))->isHidden());
    EXPECT_TRUE(stored.findChild<QCheckBox*>(QStringLiteral("选择框2"))->isChecked());
    prompts->accept();
    menu_item(&stored, QStringLiteral("取消审核"))->trigger();
    EXPECT_EQ(stored.windowTitle(), QStringLiteral("转账单   制单：张三        <草稿单>"));
    EXPECT_EQ(column_texts(stored.grid(), 3), QStringList({"60.00", "40.00"}));
    EXPECT_TRUE(stored.findChild<QComboBox*>(QStringLiteral("帐户组合框"))->isEnabled());
    EXPECT_INVARIANTS_HOLD();

    // A red-reversed voucher shows its mark and no toolbar works.
    exec(QStringLiteral("update wxsj set BY2='T' where ID=?"), {id});
    // g_transfer_doc_id still holds the saved ID, so this window opens the same voucher, now
    // marked through BY2.
    TransferWindow reversed(QStringLiteral("修改"));
    EXPECT_FALSE(reversed.findChild<QLabel*>(QStringLiteral("冲红标签"))->isHidden());
    EXPECT_FALSE(reversed.findChild<QToolBar*>(QStringLiteral("工具条_转账"))->isEnabled());
    EXPECT_FALSE(reversed.findChild<QToolBar*>(QStringLiteral("工具条_转账1"))->isEnabled());
}

TEST_F(VoucherWindows, the_dispatcher_opens_both_windows_and_refuses_a_closed_right)
{
    for (const QString& name : {QStringLiteral("IncomeExpenseWindow"), QStringLiteral("TransferWindow")})
        EXPECT_TRUE(window_registered(name)) << name.toStdString();
    // The rights string is set before the window is built; the window then refuses itself during
    // construction and shows the no-right prompt.
    g_operator_rights = QStringLiteral("#91317=0#");
    g_transfer_doc_kind = kTransfer;
    TransferWindow w(QStringLiteral("新增"));
    EXPECT_TRUE(w.refused());
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("您无权操作此模块！")});
}

TEST_F(VoucherWindows, print_preview_fills_the_templates_with_the_voucher_lines)
{
    IncomeExpenseVoucher income = income_voucher(kIncome);
    ASSERT_TRUE(save_income_expense(income));
    TransferVoucher transfer = transfer_voucher();
    ASSERT_TRUE(save_transfer(transfer));
    QDir().mkpath(home_path(QStringLiteral("RePort")));

    // Installs a preview handler that collects every template cell and renders the table to the
    // given PDF.
    const auto printed = [&](VoucherWindowBase& w, const QString& pdf) {
        QStringList cells;
        set_print_preview_handler([&](TemplateTable& table) {
            for (int r = 0; r < table.row_count(); ++r)
                for (int c = 0; c < table.column_count(); ++c)
                    cells << table.text(r, c);
            render_template_pdf(table, pdf);
        });
        EXPECT_GE(w.template_combo()->count(), 1);
        w.template_combo()->setCurrentIndex(0);
        EXPECT_TRUE(w.commands().preview_document_print());
        // The handler captures locals by reference, so it is cleared before they go out of scope.
        set_print_preview_handler({});
        EXPECT_GT(QFileInfo(pdf).size(), 0);
        return cells;
    };
    g_income_expense_doc_kind = kIncome;
    g_income_expense_doc_id = income.id;
    // Opened as a stored voucher, so the preview prints its saved lines.
    IncomeExpenseWindow iw(QStringLiteral("修改"));
    const QStringList income_cells = printed(iw, home_path(QStringLiteral("income.pdf")));
    EXPECT_TRUE(income_cells.contains(QStringLiteral("维修收入"))) << income_cells.join('|').toStdString();
    EXPECT_FALSE(income_cells.contains(QStringLiteral("应收账款")));

    g_transfer_doc_kind = kTransfer;
    g_transfer_doc_id = transfer.id;
    TransferWindow tw(QStringLiteral("修改"));
    const QStringList transfer_cells = printed(tw, home_path(QStringLiteral("transfer.pdf")));
    EXPECT_TRUE(transfer_cells.contains(QStringLiteral("工商银行"))) << transfer_cells.join('|').toStdString();
    // The pattern ends with ZZ-1, the transfer's number, so only the transfer's print log is
    // counted, and it must appear exactly once.
    EXPECT_EQ(count(QStringLiteral("select ID from czjl where SZ like '打印{%}：ZZ-1'")), 1);
}

} // namespace
