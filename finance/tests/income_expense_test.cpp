/*
 * Tests saving income and expense vouchers with save_income_expense, reading them back with
 * load_income_expense, and cancelling their audit with cancel_audit_income_expense, using the
 * VoucherTest fixture. Each test builds a voucher with income_voucher and saves it. It then
 * compares the rows written to the ledger, sfkmx, khsj.YE, wxsj, the klb counter and czjl with
 * expected strings, or compares whole-database dumps to show that a refused or failed call wrote
 * nothing. SQLite triggers that raise abort make single statements inside a call fail. A second
 * raw SQLite connection competes with a load to check that the load reads one state. A draft
 * exists only after cancel-audit has moved the line rows into cg_djfygl, and the draft tests rely
 * on that order.
 */
#include "voucher_fixture.h"

#include "app_frame/session.h"
#include "finance/income_expense_voucher.h"

#include <sqlite3.h>

namespace {

class IncomeExpense : public VoucherTest {
protected:
    // Returns khsj.YE of partner 1 as text. The loop compares its change, not its level, because
    // earlier cases have already moved it.
    QString partner_balance() { return value(QStringLiteral("select YE from khsj where ID=1")); }
};

TEST_F(IncomeExpense, income_and_expense_post_lines_money_partner_row_and_settle_themselves)
{
    struct Case {
        QString kind;
        QString money;     // the account row
        QString partner;   // the partner-side row
        QString settled;   // the sfkmx row
        QString balance;   // the move of khsj.YE
    };
    // Income and expense mirror each other. The account row and the sfkmx JE change sign, and the
    // partner-side row is booked on account 19 for income and 101 for expense. In both cases that
    // row is 30: the 150 total (100 + 50) minus the 120 settled.
    for (const Case& c : {Case{kIncome, "120", "19:30", "120", "30"}, Case{kExpense, "-120", "101:30", "-120", "-30"}}) {
        SCOPED_TRACE(c.kind.toStdString());
        const double balance_before = partner_balance().toDouble();
        // The kind's klb NO counter is read before the save, so the test can check that the save
        // raises it by exactly one.
        const int counter = value(QStringLiteral("select NO from klb where ID=?"), {c.kind}).toInt();
        IncomeExpenseVoucher v = income_voucher(c.kind);
        v.number = c.kind + QStringLiteral("-1");
        // On failure, the prompt texts are printed to show why the save refused.
        ASSERT_TRUE(save_income_expense(v)) << prompts->texts().join(';').toStdString();
        const QString lines0 = v.lines[0].account_id, lines2 = v.lines[2].account_id;
        // Expected rows as account:amount, in line order, then the account row, then the
        // partner-side row.
        EXPECT_EQ(rows_of(v.id), QStringList({lines0 + ":100", lines2 + ":50", kCash + ":" + c.money, c.partner}));
        // The voucher settles itself: its sfkmx row has the voucher as both DJID and SFKDID, the
        // kind as SFKDKID, and TYPE 进 for income or 出 for expense.
        EXPECT_EQ(value(QStringLiteral("select group_concat(DJID||'|'||SFKDID||'|'||SFKDKID||'|'||JE||'|'||TYPE) from sfkmx "
                                       "where DJID=?"),
                        {v.id}),
                  v.id + "|" + v.id + "|" + c.kind + "|" + c.settled + "|"
                      + (c.kind == kIncome ? QStringLiteral("进") : QStringLiteral("出")));
        EXPECT_DOUBLE_EQ(partner_balance().toDouble() - balance_before, c.balance.toDouble());
        // The wxsj header: total 150, settled 120, SH 3, account 283, the remark, and the operator
        // name that SetUp set.
        EXPECT_EQ(value(QStringLiteral("select HJJE||'|'||BCJS||'|'||SH||'|'||ZHID||'|'||BZ||'|'||ZDYG from wxsj where ID=?"),
                        {v.id}),
                  QStringLiteral("150|120|3|283|三月杂项|张三"));
        // The save writes the total back into the voucher with two decimals.
        EXPECT_EQ(v.total, QStringLiteral("150.00"));
        EXPECT_EQ(value(QStringLiteral("select NO from klb where ID=?"), {c.kind}).toInt(), counter + 1);
        // Exactly one czjl row whose SZ ends with the voucher number; the LIKE wildcard lets the
        // middle vary.
        EXPECT_EQ(count(QStringLiteral("select ID from czjl where SZ like '保存单据 <%> 单号：' || ?"), {v.number}), 1);
        EXPECT_INVARIANTS_HOLD();
    }
}

TEST_F(IncomeExpense, settled_zero_needs_no_account_and_settled_in_full_leaves_no_partner_row)
{
    IncomeExpenseVoucher v = income_voucher(kIncome, QStringLiteral("0"));
    // With 0 settled, account -1 (none chosen) is still accepted. The save posts no account row
    // and no sfkmx row, and the whole 150 goes to the partner-side row on 19.
    v.account_id = QStringLiteral("-1");
    ASSERT_TRUE(save_income_expense(v));
    EXPECT_EQ(rows_of(v.id), QStringList({repair + ":100", parts + ":50", "19:150"}));
    EXPECT_EQ(count(QStringLiteral("select ID from sfkmx")), 0);
    EXPECT_EQ(value(QStringLiteral("select ZHID from wxsj where ID=?"), {v.id}), QStringLiteral("-1"));

    // When the settled amount equals the total, no partner-side row is posted. khsj.YE stays at
    // the 150 the first voucher left unsettled.
    IncomeExpenseVoucher full = income_voucher(kIncome, QStringLiteral("150"));
    full.number = QStringLiteral("SR-2");
    ASSERT_TRUE(save_income_expense(full));
    EXPECT_EQ(rows_of(full.id), QStringList({repair + ":100", parts + ":50", kCash + ":150"}));
    EXPECT_EQ(partner_balance(), QStringLiteral("150"));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(IncomeExpense, bad_input_is_refused_and_writes_nothing)
{
    // A dump taken before any refusal; the final check compares against it.
    const QString before = dump();
    // 10240 nines, far beyond any amount the checks allow.
    const QString huge(10240, QLatin1Char('9'));
    struct Case {
        const char* name;
        std::function<void(IncomeExpenseVoucher&)> change;
        QString message;
    };
    const QList<Case> cases{
        {"subject without amount", [](IncomeExpenseVoucher& v) { v.lines[2].amount.clear(); },
         QStringLiteral("第3行：金额不能为空，收支失败")},
        {"amount without subject", [](IncomeExpenseVoucher& v) { v.lines[1].amount = "20"; },
         QStringLiteral("第2行：收支名称不能为空，收支失败")},
        {"subject without name", [](IncomeExpenseVoucher& v) { v.lines[0].name.clear(); },
         QStringLiteral("第1行：收支名称不能为空，收支失败")},
        {"total 0", [](IncomeExpenseVoucher& v) { v.lines[0].amount = "-50"; }, QStringLiteral("无保存明细资料")},
        {"letters settled", [](IncomeExpenseVoucher& v) { v.settled = "abc"; }, QStringLiteral("金额输入有误：本次结算（不是数字）")},
        {"quote settled", [](IncomeExpenseVoucher& v) { v.settled = "1'0"; }, QStringLiteral("金额输入有误：本次结算（不是数字）")},
        {"10 kB settled", [&](IncomeExpenseVoucher& v) { v.settled = huge; }, QStringLiteral("金额输入有误：本次结算（数值过大）")},
        {"emoji line", [](IncomeExpenseVoucher& v) { v.lines[2].amount = QStringLiteral("5😀"); },
         QStringLiteral("金额输入有误：第3行（不是数字）")},
        {"huge line", [](IncomeExpenseVoucher& v) { v.lines[0].amount = "1000000000"; },
         QStringLiteral("金额输入有误：第1行（数值过大）")},
        {"three decimals settled", [](IncomeExpenseVoucher& v) { v.settled = "10.005"; },
         QStringLiteral("金额输入有误：本次结算（小数位数过多）")},
        {"three decimals line", [](IncomeExpenseVoucher& v) { v.lines[0].amount = "50.001"; },
         QStringLiteral("金额输入有误：第1行（小数位数过多）")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IncomeExpenseVoucher v = income_voucher(kIncome);
        c.change(v);
        // Cleared so that each case sees only its own prompts.
        prompts->shown.clear();
        EXPECT_FALSE(save_income_expense(v));
        EXPECT_EQ(prompts->texts(), QStringList{c.message});
        // An empty id shows that the refused save assigned none.
        EXPECT_TRUE(v.id.isEmpty());
    }
    // Missing header values point at their box without a message.
    struct Missing {
        std::function<void(IncomeExpenseVoucher&)> change;
        VoucherField field;
    };
    // The overload taking a VoucherField reports which header box is missing. A partner, handler
    // or account of -1 is refused with no prompt. Here settled keeps its non-zero default, unlike
    // the settled-0 case above.
    for (const Missing& m : {Missing{[](IncomeExpenseVoucher& v) { v.partner_id = "-1"; }, VoucherField::Partner},
                             Missing{[](IncomeExpenseVoucher& v) { v.handler_id = "-1"; }, VoucherField::Handler},
                             Missing{[](IncomeExpenseVoucher& v) { v.account_id = "-1"; }, VoucherField::Account}}) {
        IncomeExpenseVoucher v = income_voucher(kIncome);
        m.change(v);
        VoucherField field;
        prompts->shown.clear();
        EXPECT_FALSE(save_income_expense(v, field));
        EXPECT_EQ(field, m.field);
        EXPECT_TRUE(prompts->texts().isEmpty());
    }
    // All the refusals together must leave the database exactly as the first dump.
    EXPECT_EQ(dump(), before);
}

TEST_F(IncomeExpense, a_statement_failing_midway_leaves_the_database_as_before)
{
    const QString before = dump();
    // Each trigger aborts a different statement of the save: the klb counter update, the
    // partner-side insert on account 19, the sfkmx insert, and the khsj balance update.
    for (const char* trigger :
         {"create trigger fail before update on klb begin select raise(abort, 'counter locked'); end",
          "create trigger fail before insert on djfygl when new.ZHID='19' begin select raise(abort, 'no'); end",
          "create trigger fail before insert on sfkmx begin select raise(abort, 'no'); end",
          "create trigger fail before update on khsj begin select raise(abort, 'no'); end"}) {
        SCOPED_TRACE(trigger);
        exec(QString::fromUtf8(trigger));
        IncomeExpenseVoucher v = income_voucher(kIncome);
        prompts->shown.clear();
        // Any one failing statement must leave one prompt, no id, and a dump equal to the one
        // taken before, so the save's earlier statements are undone as well.
        EXPECT_FALSE(save_income_expense(v));
        EXPECT_TRUE(v.id.isEmpty());
        EXPECT_EQ(prompts->shown.size(), 1u);
        // Every trigger is named fail, so each one is dropped before the next is created.
        exec(QStringLiteral("drop trigger fail"));
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(IncomeExpense, an_audited_voucher_takes_only_its_remark)
{
    IncomeExpenseVoucher v = income_voucher(kIncome);
    ASSERT_TRUE(save_income_expense(v));
    const QString before = dump();
    // The amount change is there to show that an audited voucher keeps its lines; only the remark
    // should be saved.
    v.lines[0].amount = QStringLiteral("999");
    v.remark = QStringLiteral("改过的摘要");

    // A save of an already saved voucher asks for confirmation first. Rejecting it writes nothing
    // at all.
    prompts->reject();
    EXPECT_FALSE(save_income_expense(v));
    EXPECT_EQ(dump(), before);

    prompts->accept();
    EXPECT_TRUE(save_income_expense(v));
    EXPECT_EQ(prompts->texts().last(), QStringLiteral("保存成功！"));
    EXPECT_EQ(value(QStringLiteral("select BZ from wxsj where ID=?"), {v.id}), QStringLiteral("改过的摘要"));
    EXPECT_EQ(rows_of(v.id), QStringList({repair + ":100", parts + ":50", kCash + ":120", "19:30"}));
}

TEST_F(IncomeExpense, cancel_audit_then_saving_the_unchanged_draft_restores_rows_and_balances)
{
    // Runs for both kinds, from the running figures before the save, through the audited figures,
    // to the figures after cancelling and saving the draft again.
    for (const QString& kind : {kIncome, kExpense}) {
        SCOPED_TRACE(kind.toStdString());
        const RunningFigures start = snapshot_running_figures();
        IncomeExpenseVoucher v = income_voucher(kind);
        v.number = kind + QStringLiteral("-1");
        ASSERT_TRUE(save_income_expense(v));
        const QStringList posted = rows_of(v.id);
        const RunningFigures audited = snapshot_running_figures();

        prompts->accept();
        ASSERT_TRUE(cancel_audit_income_expense(v.id));
        // The confirmation names the operator who audited the voucher.
        EXPECT_EQ(prompts->texts().last(), QStringLiteral("单据已经由【张三】审核过 ，确定取消审核吗？"));
        // SH becomes 1 and SHYG is emptied.
        EXPECT_EQ(value(QStringLiteral("select SH||'|'||SHYG from wxsj where ID=?"), {v.id}), QStringLiteral("1|"));
        EXPECT_TRUE(rows_of(v.id).isEmpty());
        EXPECT_EQ(count(QStringLiteral("select ID from sfkmx where DJID=?"), {v.id}), 0);
        // posted.mid(0, 2) is the two line rows. The account and partner-side rows are not kept in
        // the draft table and are derived again on saving.
        EXPECT_EQ(rows_of(v.id, QStringLiteral("cg_djfygl")), posted.mid(0, 2));
        // Cancelling returns every running figure to its value before the first save.
        EXPECT_EQ(compare_running_figures(start, snapshot_running_figures()), QStringList());
        EXPECT_INVARIANTS_HOLD();

        // The draft reads back with its lines and saves to the same postings.
        IncomeExpenseVoucher draft;
        ASSERT_TRUE(load_income_expense(v.id, draft));
        EXPECT_EQ(draft.state, QStringLiteral("1"));
        // Two lines, not three, because the blank middle line was never stored.
        ASSERT_EQ(draft.lines.size(), 2);
        EXPECT_EQ(draft.lines[0].remark, QStringLiteral("上门"));
        ASSERT_TRUE(save_income_expense(draft)) << prompts->texts().join(';').toStdString();
        // Saving a draft keeps its id instead of creating a new voucher.
        EXPECT_EQ(draft.id, v.id);
        EXPECT_EQ(rows_of(v.id), posted);
        EXPECT_TRUE(rows_of(v.id, QStringLiteral("cg_djfygl")).isEmpty());
        EXPECT_EQ(compare_running_figures(audited, snapshot_running_figures()), QStringList());
        EXPECT_INVARIANTS_HOLD();
    }
}

TEST_F(IncomeExpense, cancel_audit_refusals_change_nothing)
{
    IncomeExpenseVoucher v = income_voucher(kIncome);
    ASSERT_TRUE(save_income_expense(v));
    const QString before = dump();

    // Another document settles the voucher.
    exec(QStringLiteral("insert into sfkmx (DJID, JE, SFKDID, SFKDKID, KID) values ('999', 30, ?, '7', '4')"), {v.id});
    const QString settled = dump();
    prompts->accept();
    EXPECT_FALSE(cancel_audit_income_expense(v.id));
    EXPECT_EQ(prompts->texts().last(), QStringLiteral("此记录已有跟进操作，不能删除或反审核！"));
    EXPECT_EQ(dump(), settled);
    exec(QStringLiteral("delete from sfkmx where DJID='999'"));

    // No, then no right, then a draft line that cannot be written.
    prompts->reject();
    EXPECT_FALSE(cancel_audit_income_expense(v.id));
    g_operator_rights = QStringLiteral("#913704=0#");
    prompts->shown.clear();
    EXPECT_FALSE(cancel_audit_income_expense(v.id));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("对不起，你无权审核/取消单据！")});
    g_operator_rights = QStringLiteral("#");
    exec(QStringLiteral("create trigger fail before insert on cg_djfygl begin select raise(abort, 'no'); end"));
    prompts->accept();
    EXPECT_FALSE(cancel_audit_income_expense(v.id));
    exec(QStringLiteral("drop trigger fail"));
    EXPECT_EQ(dump(), before);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(IncomeExpense, a_draft_saved_from_two_loaded_copies_posts_once_and_stale_forms_write_nothing)
{
    // Passes a fresh voucher and the three voucher functions to the shared stale-form check.
    expect_stale_forms_write_nothing<IncomeExpenseVoucher>(income_voucher(kIncome), save_income_expense,
                                                           load_income_expense, cancel_audit_income_expense);
}

// Another computer audits the draft just as this one reads it: the head and
// the lines come from one state of the file, never a draft without its lines.
TEST_F(IncomeExpense, a_voucher_loads_its_head_and_lines_from_one_state_of_the_file)
{
    IncomeExpenseVoucher v = income_voucher(kIncome);
    ASSERT_TRUE(save_income_expense(v));
    prompts->accept();
    ASSERT_TRUE(cancel_audit_income_expense(v.id));

    // State shared with the trace callback: the second connection, the voucher id, whether it has
    // acted, and the result of its COMMIT.
    struct Other {
        sqlite3* db = nullptr;
        QString id;
        bool tried = false;
        int commit = SQLITE_OK;
    } other;
    other.id = v.id;
    // A second connection to the same database file plays the other computer.
    ASSERT_EQ(sqlite3_open_v2(g_database.path().toUtf8().constData(), &other.db, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // As the lines' statement starts, the other computer moves the lines out
    // of the draft table (what its audit does) and tries to commit at once.
    sqlite3_trace_v2(
        g_database.handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void*, void* sql) {
            // The trace runs as each statement starts on the main handle. Only the first statement
            // mentioning cg_djfygl makes the other connection act, and only once.
            auto* o = static_cast<Other*>(context);
            if (o->tried || !QByteArray(static_cast<const char*>(sql)).contains("cg_djfygl"))
                return 0;
            o->tried = true;
            // BEGIN IMMEDIATE takes the write reservation at once, so the only thing left to wait
            // on is the main connection's read.
            sqlite3_exec(o->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            sqlite3_exec(o->db, QStringLiteral("delete from cg_djfygl where DJID='%1'").arg(o->id).toUtf8().constData(),
                         nullptr, nullptr, nullptr);
            // This connection has no busy handler, so COMMIT returns SQLITE_BUSY straight away
            // while the load still holds its read. On BUSY the rollback discards the delete.
            o->commit = sqlite3_exec(o->db, "COMMIT", nullptr, nullptr, nullptr);
            if (o->commit != SQLITE_OK)
                sqlite3_exec(o->db, "ROLLBACK", nullptr, nullptr, nullptr);
            return 0;
        },
        &other);
    IncomeExpenseVoucher draft;
    const bool loaded = load_income_expense(v.id, draft);
    // The trace is removed before the other connection closes, so the callback can never use a
    // closed handle.
    sqlite3_trace_v2(g_database.handle(), 0, nullptr, nullptr);
    sqlite3_close(other.db);

    ASSERT_TRUE(loaded);
    EXPECT_TRUE(other.tried);
    // The other computer waits for the read to end.
    EXPECT_EQ(other.commit, SQLITE_BUSY);
    EXPECT_EQ(draft.state, QStringLiteral("1"));
    EXPECT_EQ(draft.lines.size(), 2);
    // The load must close its read before returning.
    EXPECT_FALSE(g_database.in_transaction());
}

TEST_F(IncomeExpense, a_deleted_subject_never_takes_draft_lines_with_it)
{
    IncomeExpenseVoucher v = income_voucher(kIncome);
    ASSERT_TRUE(save_income_expense(v));
    prompts->accept();
    ASSERT_TRUE(cancel_audit_income_expense(v.id));
    // Deletes the kjkm row that parts names, so one draft line points at a subject that no longer
    // exists.
    exec(QStringLiteral("delete from kjkm where ID=?"), {parts});

    IncomeExpenseVoucher draft;
    ASSERT_TRUE(load_income_expense(v.id, draft));
    ASSERT_EQ(draft.lines.size(), 2);
    // The load keeps the line but leaves its name empty.
    EXPECT_TRUE(draft.lines[1].name.isEmpty());
    prompts->shown.clear();
    EXPECT_FALSE(save_income_expense(draft));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("第2行：收支名称不能为空，收支失败")});
    // The refused save leaves both draft rows in cg_djfygl.
    EXPECT_EQ(rows_of(v.id, QStringLiteral("cg_djfygl")), QStringList({repair + ":100", parts + ":50"}));
}

// Runs once unaudit_document takes the partner balance back by the voucher's own
// '19' and '101' rows: a kind whose money direction differs from its stock
// direction, and a voucher settled beyond its total.
TEST_F(IncomeExpense, cancel_audit_is_the_exact_inverse_whatever_the_kind_settings)
{
    // Adds kind 50, whose settings string gives 保存表方向 进 but 财务方向 出.
    exec(QStringLiteral("insert into klb (ID, MC, DM, BMFS, FGF, FX, SHWL, XS, XT, NO, PX) values (50, '杂项收入', 'ZX', "
                        "'[0000]', '||[0000]', '进', '{单据名称:杂项收入}{保存表方向:进}{财务方向:出}{核算账户金额:真}"
                        "{往来业务类别:3101}{往来单位:4}{启用单据:真}', '真', '1', 0, 50)"));
    const RunningFigures start = snapshot_running_figures();
    // Settled 200 against the 150 total, which is 50 beyond the total.
    IncomeExpenseVoucher v = income_voucher(QStringLiteral("50"), QStringLiteral("200"));
    ASSERT_TRUE(save_income_expense(v));
    prompts->accept();
    ASSERT_TRUE(cancel_audit_income_expense(v.id));
    // Cancelling must still bring every running figure back to its value before the save.
    EXPECT_EQ(compare_running_figures(start, snapshot_running_figures()), QStringList());
    EXPECT_INVARIANTS_HOLD();
}

} // namespace
