#include "voucher_fixture.h"

#include "app_frame/session.h"
#include "finance/transfer_voucher.h"

namespace {

class Transfer : public VoucherTest {
protected:
    QString balance(const QString& account) { return value(QStringLiteral("select YE from kjkm where ID=?"), {account}); }
};

TEST_F(Transfer, money_leaves_the_paying_account_for_the_line_accounts)
{
    const int counter = value(QStringLiteral("select NO from klb where ID=17")).toInt();
    TransferVoucher v = transfer_voucher();
    ASSERT_TRUE(save_transfer(v)) << prompts->texts().join(';').toStdString();
    EXPECT_EQ(rows_of(v.id), QStringList({kCash + ":-100", safe + ":60", bank + ":40"}));
    EXPECT_EQ(balance(kCash), QStringLiteral("-100"));
    EXPECT_EQ(balance(safe), QStringLiteral("60"));
    EXPECT_EQ(balance(bank), QStringLiteral("40"));
    EXPECT_EQ(value(QStringLiteral("select SH||'|'||HJJE||'|'||BCJS||'|'||DWID||'|'||GDBH||'|'||BY2 from wxsj where ID=?"),
                    {v.id}),
              QStringLiteral("3|100|100||备用一|F"));
    EXPECT_EQ(value(QStringLiteral("select NO from klb where ID=17")).toInt(), counter + 1);
    EXPECT_EQ(count(QStringLiteral("select ID from sfkmx")), 0);
    EXPECT_INVARIANTS_HOLD();

    // Loading shows the positive rows only.
    TransferVoucher shown;
    ASSERT_TRUE(load_transfer(v.id, shown));
    ASSERT_EQ(shown.lines.size(), 2);
    EXPECT_EQ(shown.lines[0].account_id + ":" + shown.lines[0].amount + ":" + shown.lines[0].remark,
              safe + QStringLiteral(":60.00:周转"));
    EXPECT_EQ(shown.lines[1].code, QStringLiteral("1002001"));
}

// Two accounts at the top of the 64-bit ID range, closer together than a
// double can tell: a transfer between them is saved and posts each by its own
// ID; a line on the paying account itself is still refused.
TEST_F(Transfer, accounts_at_the_top_of_the_id_range_are_told_apart)
{
    const QString top = QStringLiteral("9223372036854775807");
    const QString below = QStringLiteral("9223372036854775806");
    for (const auto& [id, code] : {std::pair{top, "1002008"}, std::pair{below, "1002009"}})
        exec(QStringLiteral("insert into kjkm (ID, BH, XMBH, FXMBH, PX, MC, XS, XT, QC) values (?, ?, ?, '2', 1, ?, '假', '', '')"),
             {id, QString::fromUtf8(code), id, QString::fromUtf8(code)});
    TransferVoucher v = transfer_voucher();
    v.account_id = top;
    v.lines = {{below, QStringLiteral("1002009"), QStringLiteral("1002009"), QStringLiteral("100"), QString()}};
    ASSERT_TRUE(save_transfer(v)) << prompts->texts().join(';').toStdString();
    EXPECT_EQ(rows_of(v.id), QStringList({top + ":-100", below + ":100"}));
    EXPECT_EQ(balance(top), QStringLiteral("-100"));
    EXPECT_EQ(balance(below), QStringLiteral("100"));
    EXPECT_INVARIANTS_HOLD();

    TransferVoucher same = transfer_voucher();
    same.number = QStringLiteral("ZZ-2");
    same.account_id = top;
    same.lines = {{top, QStringLiteral("1002008"), QStringLiteral("1002008"), QStringLiteral("100"), QString()}};
    prompts->shown.clear();
    EXPECT_FALSE(save_transfer(same));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("第1行：帐户名称和付款帐户名称不能相同！")});
}

TEST_F(Transfer, bad_lines_and_totals_are_refused_and_write_nothing)
{
    const QString before = dump();
    struct Case {
        const char* name;
        std::function<void(TransferVoucher&)> change;
        QString message;
    };
    const QList<Case> cases{
        {"paying account in a line", [this](TransferVoucher& v) { v.lines[2].account_id = kCash; },
         QStringLiteral("第3行：帐户名称和付款帐户名称不能相同！")},
        {"60 + 30 against 100", [](TransferVoucher& v) { v.lines[2].amount = "30"; },
         QStringLiteral("收付款金额必须相同！")},
        {"total 0", [](TransferVoucher& v) { v.lines = {{}}; v.amount.clear(); },
         QStringLiteral("没有找到单据明细数据！")},
        {"amount without account", [](TransferVoucher& v) { v.lines[1].amount = "5"; },
         QStringLiteral("第2行：帐户编号不能为空！")},
        {"account without code", [](TransferVoucher& v) { v.lines[0].code.clear(); },
         QStringLiteral("第1行：帐户编号不能为空！")},
        {"account without amount", [](TransferVoucher& v) { v.lines[0].amount.clear(); },
         QStringLiteral("第1行：金额不能为空！")},
        {"letters in the amount box", [](TransferVoucher& v) { v.amount = "abc"; }, QStringLiteral("金额输入有误：结算（不是数字）")},
        {"10 kB amount", [](TransferVoucher& v) { v.amount = QString(10240, '9'); }, QStringLiteral("金额输入有误：结算（数值过大）")},
        {"emoji line", [](TransferVoucher& v) { v.lines[0].amount = QStringLiteral("6😀0"); },
         QStringLiteral("金额输入有误：第1行（不是数字）")},
        {"quote line", [](TransferVoucher& v) { v.lines[2].amount = "4'0"; }, QStringLiteral("金额输入有误：第3行（不是数字）")},
        {"three decimals", [](TransferVoucher& v) { v.amount = "60.005"; }, QStringLiteral("金额输入有误：结算（小数位数过多）")},
        {"three decimals line", [](TransferVoucher& v) { v.lines[0].amount = "60.001"; },
         QStringLiteral("金额输入有误：第1行（小数位数过多）")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransferVoucher v = transfer_voucher();
        c.change(v);
        prompts->shown.clear();
        EXPECT_FALSE(save_transfer(v));
        EXPECT_EQ(prompts->texts(), QStringList{c.message});
    }
    // A line account the operator may not use is refused with the rights box
    // (the paying account and the other line ticked for him).
    g_operator_rights = QStringLiteral("#912") + kCash + QStringLiteral("=1#912") + safe + QStringLiteral("=1#912") + bank
                        + QStringLiteral("=0#");
    TransferVoucher refused = transfer_voucher();
    prompts->shown.clear();
    EXPECT_FALSE(save_transfer(refused));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("您无权操作此模块！")});
    g_operator_rights = QStringLiteral("#");
    EXPECT_EQ(dump(), before);

    // Zeros after the second decimal change nothing.
    TransferVoucher close = transfer_voucher();
    close.lines[2].amount = QStringLiteral("40.000");
    EXPECT_TRUE(save_transfer(close)) << prompts->texts().join(';').toStdString();
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(Transfer, a_draft_saved_from_two_loaded_copies_posts_once_and_stale_forms_write_nothing)
{
    expect_stale_forms_write_nothing<TransferVoucher>(transfer_voucher(), save_transfer, load_transfer,
                                                      unaudit_transfer);
}

TEST_F(Transfer, cancel_audit_restores_every_account_and_the_draft_posts_afresh)
{
    exec(QStringLiteral("update kjkm set YE=500 where ID=?"), {kCash});
    set_opening(kCash, 500);
    const RunningFigures start = snapshot_running_figures();
    TransferVoucher v = transfer_voucher();
    ASSERT_TRUE(save_transfer(v));
    const QStringList posted = rows_of(v.id);
    const RunningFigures audited = snapshot_running_figures();

    prompts->accept();
    ASSERT_TRUE(unaudit_transfer(v.id));
    EXPECT_EQ(compare_running_figures(start, snapshot_running_figures()), QStringList());
    EXPECT_TRUE(rows_of(v.id).isEmpty());
    EXPECT_EQ(rows_of(v.id, QStringLiteral("cg_djfygl")), QStringList({safe + ":60", bank + ":40"}));
    EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {v.id}), QStringLiteral("1"));
    EXPECT_INVARIANTS_HOLD();

    TransferVoucher draft;
    ASSERT_TRUE(load_transfer(v.id, draft));
    EXPECT_EQ(draft.lines.size(), 2);
    ASSERT_TRUE(save_transfer(draft)) << prompts->texts().join(';').toStdString();
    EXPECT_EQ(rows_of(v.id), posted);
    EXPECT_TRUE(rows_of(v.id, QStringLiteral("cg_djfygl")).isEmpty());
    EXPECT_EQ(value(QStringLiteral("select BH||'|'||SH from wxsj where ID=?"), {v.id}), QStringLiteral("ZZ-1|3"));
    EXPECT_EQ(compare_running_figures(audited, snapshot_running_figures()), QStringList());
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(Transfer, failures_inside_save_and_cancel_audit_leave_the_database_as_before)
{
    const QString empty = dump();
    exec(QStringLiteral("create trigger fail before update of YE on kjkm when new.ID=") + bank
         + QStringLiteral(" begin select raise(abort, 'no'); end"));
    TransferVoucher v = transfer_voucher();
    EXPECT_FALSE(save_transfer(v));
    EXPECT_TRUE(v.id.isEmpty());
    exec(QStringLiteral("drop trigger fail"));
    EXPECT_EQ(dump(), empty);

    ASSERT_TRUE(save_transfer(v));
    const QString audited = dump();
    for (const char* trigger : {"create trigger fail before insert on cg_djfygl begin select raise(abort, 'no'); end",
                                "create trigger fail before update on kjkm begin select raise(abort, 'no'); end"}) {
        exec(QString::fromUtf8(trigger));
        prompts->accept();
        EXPECT_FALSE(unaudit_transfer(v.id));
        exec(QStringLiteral("drop trigger fail"));
        EXPECT_EQ(dump(), audited);
    }
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(Transfer, an_audited_voucher_takes_only_its_remark_and_stays_open)
{
    TransferVoucher v = transfer_voucher();
    ASSERT_TRUE(save_transfer(v));
    const QString before = dump();
    v.lines[0].amount = QStringLiteral("1");
    v.remark = QStringLiteral("改");
    prompts->reject();
    EXPECT_FALSE(save_transfer(v));
    EXPECT_EQ(dump(), before);
    prompts->accept();
    EXPECT_FALSE(save_transfer(v));
    EXPECT_EQ(prompts->texts().last(), QStringLiteral("保存成功！"));
    EXPECT_EQ(value(QStringLiteral("select BZ from wxsj where ID=?"), {v.id}), QStringLiteral("改"));
    EXPECT_EQ(rows_of(v.id), QStringList({kCash + ":-100", safe + ":60", bank + ":40"}));
}

} // namespace
