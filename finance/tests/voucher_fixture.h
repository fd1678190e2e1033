#pragma once
// A shop for the money voucher tests: a partner and a salesman, a second cash
// account and a bank account, income and expense subjects, and helpers to read
// back what a save wrote.

#include "finance_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/picker_dialog.h"
#include "documents/posting_invariants.h"
#include "finance/income_expense_voucher.h"
#include "finance/transfer_voucher.h"
#include "storage/database.h"

#include <QApplication>
#include <QTimer>

#include <functional>

#define EXPECT_INVARIANTS_HOLD() EXPECT_EQ(check_posting_invariants(), QStringList())

class VoucherTest : public FinanceTest {
protected:
    static inline const QString kIncome = QStringLiteral("7");    // 其它收入
    static inline const QString kExpense = QStringLiteral("21");  // 费用支出
    static inline const QString kTransfer = QStringLiteral("17"); // 转账单
    static inline const QString kPartner = QStringLiteral("1");
    static inline const QString kHandler = QStringLiteral("2");

    void SetUp() override
    {
        FinanceTest::SetUp();
        exec(QStringLiteral("update ygsj set YWY='真', XS='假' where ID=2"));
        exec(QStringLiteral("update khsj set DWLX='其它收入', XS='假' where ID=1"));
        safe = add_subject(QStringLiteral("1001002"), QStringLiteral("保险柜"), QStringLiteral("1"));
        bank = add_subject(QStringLiteral("1002001"), QStringLiteral("工商银行"), QStringLiteral("2"));
        repair = add_subject(QStringLiteral("6051001"), QStringLiteral("维修收入"), QStringLiteral("3"));
        parts = add_subject(QStringLiteral("6051002"), QStringLiteral("配件收入"), QStringLiteral("3"));
        rent = add_subject(QStringLiteral("6402001"), QStringLiteral("房租"), QStringLiteral("4"));
        power = add_subject(QStringLiteral("6402002"), QStringLiteral("电费"), QStringLiteral("4"));
    }

    // Lines 100 and 50 on two subjects of the kind's class, settled on the cash account.
    IncomeExpenseVoucher income_voucher(const QString& kind, const QString& settled = QStringLiteral("120"))
    {
        const bool income = kind == kIncome;
        IncomeExpenseVoucher v;
        v.kind_id = kind;
        v.number = QStringLiteral("SR-1");
        v.date = QStringLiteral("2026-03-17");
        v.partner_id = kPartner;
        v.handler_id = kHandler;
        v.account_id = kCash;
        v.settlement_method = QStringLiteral("现金");
        v.settled = settled;
        v.remark = QStringLiteral("三月杂项");
        v.lines = {{income ? repair : rent, QStringLiteral("6051001"), QStringLiteral("维修收入"), QStringLiteral("100"),
                    QStringLiteral("上门")},
                   {},
                   {income ? parts : power, QStringLiteral("6051002"), QStringLiteral("配件收入"), QStringLiteral("50"),
                    QString()}};
        return v;
    }

    // 100 from the cash account to the safe (60) and the bank (40).
    TransferVoucher transfer_voucher()
    {
        TransferVoucher v;
        v.kind_id = kTransfer;
        v.number = QStringLiteral("ZZ-1");
        v.date = QStringLiteral("2026-03-17");
        v.handler_id = kHandler;
        v.account_id = kCash;
        v.amount = QStringLiteral("100");
        v.remark = QStringLiteral("存银行");
        v.spare_text = QStringLiteral("备用一");
        v.lines = {{safe, QStringLiteral("1001002"), QStringLiteral("保险柜"), QStringLiteral("60"), QStringLiteral("周转")},
                   {},
                   {bank, QStringLiteral("1002001"), QStringLiteral("工商银行"), QStringLiteral("40"), QString()}};
        return v;
    }

    // A draft (saved, then cancel-audited) loaded into two forms: the first
    // save posts, the second is refused and posts nothing. Then forms another
    // PC has overtaken: a cancel-audit and a remark of a voucher cancel-audited
    // and saved again since, and the save of a draft deleted since; each is
    // refused, writes nothing and keeps what the form holds.
    template <typename Voucher>
    void expect_stale_forms_write_nothing(Voucher v, bool (*save)(Voucher&), bool (*load)(const QString&, Voucher&),
                                          bool (*cancel)(const LoadedRecord&))
    {
        const QString audited_since = QStringLiteral("此单已被其他电脑审核！");
        const QString changed = QStringLiteral("此单已被其他电脑修改或删除，请重新打开！");
        ASSERT_TRUE(save(v));
        const auto cancel_now = [&] {
            prompts->accept();
            Voucher now;
            return load(v.id, now) && cancel(loaded_voucher(now));
        };
        ASSERT_TRUE(cancel_now());
        Voucher first;
        Voucher second;
        ASSERT_TRUE(load(v.id, first));
        ASSERT_TRUE(load(v.id, second));
        ASSERT_TRUE(save(first));
        const QString posted = dump();
        prompts->shown.clear();
        EXPECT_FALSE(save(second));
        EXPECT_EQ(prompts->texts(), QStringList{audited_since});
        EXPECT_EQ(dump(), posted);
        EXPECT_EQ(second.state, QStringLiteral("1"));

        Voucher stale;
        ASSERT_TRUE(load(v.id, stale));
        ASSERT_TRUE(cancel_now());
        Voucher again;
        ASSERT_TRUE(load(v.id, again));
        ASSERT_TRUE(save(again));
        const QString resaved = dump();
        prompts->shown.clear();
        EXPECT_FALSE(cancel(loaded_voucher(stale)));
        EXPECT_EQ(prompts->texts(), QStringList{changed});
        stale.remark = QStringLiteral("改过的摘要");
        prompts->accept();
        save(stale);
        EXPECT_EQ(prompts->last_text(), changed);
        EXPECT_EQ(dump(), resaved);

        ASSERT_TRUE(cancel_now());
        Voucher gone;
        ASSERT_TRUE(load(v.id, gone));
        exec(QStringLiteral("delete from cg_djfygl where DJID=?"), {v.id});
        exec(QStringLiteral("delete from wxsj where ID=?"), {v.id});
        const QString deleted = dump();
        prompts->shown.clear();
        EXPECT_FALSE(save(gone));
        EXPECT_EQ(prompts->texts(), QStringList{changed});
        EXPECT_EQ(dump(), deleted);
        EXPECT_EQ(gone.id, v.id);
        EXPECT_EQ(check_posting_invariants(), QStringList());
    }

    // Every row of the tables a voucher save or cancel-audit touches.
    static QString dump()
    {
        QStringList rows;
        for (const char* table : {"wxsj", "djfygl", "cg_djfygl", "sfkmx", "khsj", "kjkm", "klb", "czjl"}) {
            QStringList quoted;
            for (const QString& c : g_database.table_columns(QLatin1String(table)))
                quoted << QStringLiteral("quote(%1)").arg(c);
            RecordSet rs;
            rs.open(QStringLiteral("select %1 from %2 order by ID").arg(quoted.join(QStringLiteral("||','||")),
                                                                       QLatin1String(table)));
            while (rs.next())
                rows << rs.text(0);
        }
        return rows.join(QLatin1Char('\n'));
    }

    // "ZHID:JE" of the voucher's rows in a table, in the order written.
    static QStringList rows_of(const QString& id, const QString& table = QStringLiteral("djfygl"))
    {
        QStringList rows;
        RecordSet rs;
        rs.open(QStringLiteral("select ZHID||':'||JE from %1 where DJID=? order by ID").arg(table), {id});
        while (rs.next())
            rows << rs.text(0);
        return rows;
    }

    // Makes the next picker choose the record of that ID (cancel when it is not
    // listed) and notes its list key.
    void answer_picker(const QString& id)
    {
        QTimer::singleShot(0, [this, id] {
            auto* picker = qobject_cast<PickerDialog*>(QApplication::activeModalWidget());
            if (!picker) {
                picker_keys << QStringLiteral("<none>");
                return;
            }
            picker_keys << picker->list_key();
            DataGrid* grid = picker->grid();
            for (int row = 1; row <= grid->last_row(); ++row)
                if (grid->cell_text(row, grid->last_column()) == id) {
                    grid->setCurrentCell(row, 1);
                    picker->return_picker_selection();
                    return;
                }
            picker->reject();
        });
    }
    QStringList picker_keys;

    QString safe, bank, repair, parts, rent, power;
};
